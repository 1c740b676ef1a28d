#include "base/dstruct.h"

#include "base/streams.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

namespace vrk {

namespace {

constexpr char kNoHeapMemory[] = "not enough memory on heap";

[[noreturn]] void RaiseFor(const TComponent& component, const char* text)
{
  throw EVRKDStructError("Component \"" + component.Name() + "\": " + text);
}

// Runs an allocating step and turns its failure into the unit's error.
template <typename Step>
void Allocate(const TComponent& component, const char* text, Step step)
{
  try {
    step();
  } catch (const std::bad_alloc&) {
    RaiseFor(component, text);
  } catch (const std::length_error&) {
    RaiseFor(component, text);
  }
}

std::uint8_t Combine(std::uint8_t mine, std::uint8_t other, TLogicOp op)
{
  switch (op) {
  case loAND: return mine & other;
  case loOR: return mine | other;
  case loXOR: return mine ^ other;
  case loANDNot: return mine & ~other;
  case loORNot: return mine | static_cast<std::uint8_t>(~other);
  case loXORNot: return mine ^ static_cast<std::uint8_t>(~other);
  }
  return mine;
}

constexpr std::array<std::uint8_t, 256> MakePopCounts()
{
  std::array<std::uint8_t, 256> counts{};
  for (int i = 1; i < 256; ++i)
    counts[i] = static_cast<std::uint8_t>(counts[i / 2] + (i & 1));
  return counts;
}
constexpr std::array<std::uint8_t, 256> kPopCount = MakePopCounts();

}  // namespace

// ---- TBitFld -----------------------------------------------------------------

namespace {
std::size_t BitBytes(int size) { return static_cast<std::size_t>(size / 8 + 2); }
}  // namespace

TBitFld::TBitFld(TComponent* owner) : TComponent(owner)
{
  Allocate(*this, kNoHeapMemory, [&] { bits_.assign(BitBytes(size_), 0); });
}

void TBitFld::SetSize(int n)
{
  if (n < 1 || n == size_)
    return;
  const int oldSize = size_;
  Allocate(*this, kNoHeapMemory, [&] { bits_.resize(BitBytes(n), 0); });
  size_ = n;
  // Bits above the old size may be set (Invert, RandomFill, an earlier
  // shrink); growing must not bring them into the field.
  for (int i = oldSize + 1; i <= n && i < (oldSize / 8 + 2) * 8; ++i)
    bits_[i / 8] &= static_cast<std::uint8_t>(~(1u << (i % 8)));
}

bool TBitFld::GetBit(int i) const
{
  if (i < 0 || i > size_)
    return false;
  return (bits_[i / 8] >> (i % 8)) & 1u;
}

void TBitFld::SetBit(int i, bool value)
{
  if (i < 0 || i > size_)
    return;
  const auto mask = static_cast<std::uint8_t>(1u << (i % 8));
  if (value)
    bits_[i / 8] |= mask;
  else
    bits_[i / 8] &= static_cast<std::uint8_t>(~mask);
}

void TBitFld::ToggleBit(int i)
{
  if (i < 0 || i > size_)
    return;
  bits_[i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
}

void TBitFld::Clear()
{
  std::fill(bits_.begin(), bits_.end(), 0);
}

void TBitFld::Invert()
{
  for (int k = 0; k <= size_ / 8; ++k)
    bits_[k] = static_cast<std::uint8_t>(~bits_[k]);
}

int TBitFld::CountTrueBits() const
{
  const int lastByte = size_ / 8;
  int count = 0;
  for (int k = 0; k < lastByte; ++k)
    count += kPopCount[bits_[k]];
  for (int bit = 0; bit <= size_ % 8; ++bit)
    count += (bits_[lastByte] >> bit) & 1;
  return count;
}

int TBitFld::FirstTrueBit() const
{
  for (int k = 0; k <= size_ / 8; ++k) {
    if (bits_[k] == 0)
      continue;
    for (int bit = 0; bit < 8; ++bit) {
      const int i = k * 8 + bit;
      if (i > size_)
        return -1;
      if ((bits_[k] >> bit) & 1)
        return i;
    }
  }
  return -1;
}

void TBitFld::RandomFill(double percent)
{
  percent = std::clamp(percent, 0.0, 100.0);
  const int wanted = static_cast<int>(Round(percent / 100.0 * size_));
  // Draw the smaller share of bits against a uniform background.
  const bool setMost = wanted > size_ / 2;
  std::fill(bits_.begin(), bits_.end(), setMost ? 0xFF : 0x00);
  const int draws = setMost ? size_ - wanted : wanted;
  for (int n = 0; n < draws; ++n) {
    int i;
    do {
      i = static_cast<int>(Round(Random() * size_));
    } while (GetBit(i) != setMost);
    SetBit(i, !setMost);
  }
}

void TBitFld::CombineWith(const TBitFld* other, TLogicOp op)
{
  if (!other || other->size_ != size_)
    return;
  for (int k = 0; k <= size_ / 8; ++k)
    bits_[k] = Combine(bits_[k], other->bits_[k], op);
}

// ---- TByteMatrix -------------------------------------------------------------

TByteMatrix::TByteMatrix(TComponent* owner) : TComponent(owner), data_(1, 0) {}

void TByteMatrix::SetNrCols(int n)
{
  Resize(std::max(n, 1), rows_);
}

void TByteMatrix::SetNrRows(int n)
{
  Resize(cols_, std::max(n, 1));
}

std::size_t TByteMatrix::Offset(int c, int r) const
{
  return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_) +
         static_cast<std::size_t>(c - 1);
}

bool TByteMatrix::Resize(int columns, int rows)
{
  if (columns < 1 || rows < 1 || (columns == cols_ && rows == rows_))
    return false;
  std::vector<std::uint8_t> resized;
  Allocate(*this, kNoHeapMemory, [&] {
    resized.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
  });
  const int keepCols = std::min(columns, cols_);
  const int keepRows = std::min(rows, rows_);
  for (int r = 1; r <= keepRows; ++r) {
    const auto from = data_.begin() + static_cast<std::ptrdiff_t>(Offset(1, r));
    std::copy(from, from + keepCols,
              resized.begin() + static_cast<std::ptrdiff_t>(r - 1) * columns);
  }
  data_ = std::move(resized);
  cols_ = columns;
  rows_ = rows;
  Changed();
  return true;
}

std::uint8_t TByteMatrix::GetByte(int c, int r) const
{
  return Inside(c, r) ? data_[Offset(c, r)] : 0;
}

void TByteMatrix::SetByte(int c, int r, std::uint8_t b)
{
  if (!Inside(c, r))
    return;
  data_[Offset(c, r)] = b;
  Changed();
}

bool TByteMatrix::GetBit(int c, int r, int bit) const
{
  if (!Inside(c, r) || bit < 0 || bit > 7)
    return false;
  return (data_[Offset(c, r)] >> bit) & 1u;
}

void TByteMatrix::SetBit(int c, int r, int bit, bool value)
{
  if (!Inside(c, r) || bit < 0 || bit > 7)
    return;
  const auto mask = static_cast<std::uint8_t>(1u << bit);
  std::uint8_t& cell = data_[Offset(c, r)];
  cell = value ? (cell | mask) : (cell & static_cast<std::uint8_t>(~mask));
  Changed();
}

void TByteMatrix::ToggleBit(int c, int r, int bit)
{
  if (!Inside(c, r) || bit < 0 || bit > 7)
    return;
  data_[Offset(c, r)] ^= static_cast<std::uint8_t>(1u << bit);
  Changed();
}

void TByteMatrix::Fill(std::uint8_t b)
{
  std::fill(data_.begin(), data_.end(), b);
  Changed();
}

void TByteMatrix::CombineWith(const TByteMatrix* other, TLogicOp op)
{
  if (!other || other->cols_ != cols_ || other->rows_ != rows_)
    return;
  for (std::size_t k = 0; k < data_.size(); ++k)
    data_[k] = Combine(data_[k], other->data_[k], op);
}

void TByteMatrix::Changed()
{
  if (OnChange)
    OnChange(this);
}

// ---- TFifo -------------------------------------------------------------------

namespace {
constexpr char kFifoTooLarge[] = "FIFO structure too large";
}  // namespace

TFifo::TFifo(TComponent* owner) : TComponent(owner)
{
  Allocate(*this, kFifoTooLarge, [&] { buffer_.assign(256, 0); });
}

// The content survives a resize; when it no longer fits, the oldest bytes are
// dropped as ForceByte would drop them. A ring of fewer than two bytes could
// hold nothing and is refused.
void TFifo::SetSize(int n)
{
  if (n < 2 || n == Size())
    return;
  std::vector<std::uint8_t> resized;
  Allocate(*this, kFifoTooLarge, [&] { resized.assign(static_cast<std::size_t>(n), 0); });
  int count = CountBytes();
  int from = readIx_;
  for (; count > n - 1; --count)
    from = Next(from);
  for (int k = 0; k < count; ++k, from = Next(from))
    resized[k] = buffer_[from];
  buffer_ = std::move(resized);
  readIx_ = 0;
  writeIx_ = count;
}

bool TFifo::PutByte(std::uint8_t b)
{
  if (Full())
    return false;
  buffer_[writeIx_] = b;
  writeIx_ = Next(writeIx_);
  return true;
}

bool TFifo::ForceByte(std::uint8_t b)
{
  const bool dropped = Full();
  if (dropped)
    readIx_ = Next(readIx_);
  PutByte(b);
  return dropped;
}

bool TFifo::GetByte(std::uint8_t& b)
{
  if (readIx_ == writeIx_)
    return false;
  b = buffer_[readIx_];
  readIx_ = Next(readIx_);
  return true;
}

bool TFifo::SenseByte(int i, std::uint8_t& b) const
{
  if (i < 0 || i >= CountBytes())
    return false;
  b = buffer_[(readIx_ + i) % Size()];
  return true;
}

// On a full ring the read index would step onto the write index and the whole
// content would read as empty, so the byte is refused.
bool TFifo::LoadBack(std::uint8_t b)
{
  if (Full())
    return false;
  readIx_ = (readIx_ + Size() - 1) % Size();
  buffer_[readIx_] = b;
  return true;
}

int TFifo::CountBytes() const
{
  return (writeIx_ - readIx_ + Size()) % Size();
}

void TFifo::Clear()
{
  readIx_ = 0;
  writeIx_ = 0;
}

// ---- TRLEncoder --------------------------------------------------------------

namespace {
constexpr std::uint8_t kLeadIn = 0xA5;
}  // namespace

TRLEncoder::TRLEncoder(TComponent* owner) : TComponent(owner)
{
  Allocate(*this, kNoHeapMemory, [&] { buffer_.reserve(4 * static_cast<std::size_t>(bufLeng_)); });
}

// The buffer grows as needed, so 4 x BufLeng is only its starting capacity: a
// large Encode call or one long decoded run never writes past it.
void TRLEncoder::SetBufLeng(int n)
{
  if (n < 1 || n == bufLeng_)
    return;
  Allocate(*this, kNoHeapMemory, [&] {
    std::vector<std::uint8_t> fresh;
    fresh.reserve(4 * static_cast<std::size_t>(n));
    buffer_.swap(fresh);
  });
  bufLeng_ = n;
}

void TRLEncoder::WriteTriple(std::uint8_t count, std::uint8_t value)
{
  buffer_.push_back(kLeadIn);
  buffer_.push_back(count);
  buffer_.push_back(value);
}

void TRLEncoder::WritePendingRun()
{
  if (runByte_ != kLeadIn && (runCount_ == 1 || runCount_ == 2)) {
    buffer_.insert(buffer_.end(), static_cast<std::size_t>(runCount_), runByte_);
    return;
  }
  WriteTriple(static_cast<std::uint8_t>(runCount_), runByte_);
}

void TRLEncoder::EncodeByte(std::uint8_t b)
{
  if (runCount_ == 0) {
    runCount_ = 1;
    runByte_ = b;
    return;
  }
  if (b == runByte_) {
    if (++runCount_ == 255) {
      WriteTriple(255, runByte_);
      runCount_ = 0;
    }
    return;
  }
  WritePendingRun();
  runCount_ = 1;
  runByte_ = b;
}

bool TRLEncoder::Encode(std::span<const std::uint8_t> data, int numBytes)
{
  const auto n = std::min(data.size(), static_cast<std::size_t>(std::max(numBytes, 0)));
  Allocate(*this, kNoHeapMemory, [&] {
    for (std::size_t k = 0; k < n; ++k)
      EncodeByte(data[k]);
  });
  closePending_ = true;
  return BlockReady();
}

void TRLEncoder::TakeBlock(std::vector<std::uint8_t>& dest, std::size_t count)
{
  dest.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
}

void TRLEncoder::GetResult(std::vector<std::uint8_t>& dest)
{
  if (BlockReady())
    TakeBlock(dest, static_cast<std::size_t>(bufLeng_));
}

// Only the first Finish after encoding writes the closing triple: draining
// the rest block by block must not append an empty triple each time (with a
// block length of 3 or less that never ends), and a decoder drained by Finish
// must not get a triple appended to its decoded data.
int TRLEncoder::Finish(std::vector<std::uint8_t>& dest)
{
  if (closePending_) {
    WriteTriple(static_cast<std::uint8_t>(runCount_), runByte_);
    runCount_ = 0;
    closePending_ = false;
  }
  const std::size_t count = std::min(buffer_.size(), static_cast<std::size_t>(bufLeng_));
  TakeBlock(dest, count);
  return static_cast<int>(count);
}

bool TRLEncoder::Decode(std::uint8_t b)
{
  switch (decodeState_) {
  case rlData:
    if (b == kLeadIn)
      decodeState_ = rlLeadin;
    else
      buffer_.push_back(b);
    break;
  case rlLeadin:
    decodeCount_ = b;
    decodeState_ = rlCnt;
    break;
  case rlCnt:
    Allocate(*this, kNoHeapMemory, [&] { buffer_.insert(buffer_.end(), decodeCount_, b); });
    decodeState_ = rlData;
    break;
  }
  return BlockReady();
}

void TRLEncoder::Reset()
{
  buffer_.clear();
  runCount_ = 0;
  closePending_ = false;
  decodeState_ = rlData;
}

// ---- TStringArray ------------------------------------------------------------

namespace {

constexpr int kPoolSize = 32768;
constexpr int kMaxPools = 0xFFFF;
constexpr int kMaxCellChars = 255;
constexpr int kLengthBytes = 2;  // a cell of 255 characters may take up to 1020 bytes

constexpr char kStringArrayPrefix[] = "Class TStringArray: ";

[[noreturn]] void RaiseStringArray(const std::string& text)
{
  throw EVRKDStructError(kStringArrayPrefix + text);
}

std::uint32_t MakeHandle(int pool, int offset)
{
  return (static_cast<std::uint32_t>(pool) << 16) | static_cast<std::uint32_t>(offset);
}
int PoolOf(std::uint32_t handle) { return static_cast<int>(handle >> 16); }
int OffsetOf(std::uint32_t handle) { return static_cast<int>(handle & 0xFFFF); }

bool OnlyBlanks(std::string_view s)
{
  return s.find_first_not_of(' ') == std::string_view::npos;
}

enum StrArrayTag { saNumCols, saNumRows, saCell, saEnd, saOther };
constexpr std::string_view kStrArrayTags[] = {"numcols", "numrows", "cell", "/strarray", ""};

}  // namespace

TStringArray::TStringArray(TComponent* owner) : TComponent(owner)
{
  try {
    pools_.resize(1);
    pools_[0].bytes.assign(kPoolSize, 0);
    if (!Reallocate(1, 1))
      throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    RaiseStringArray("failed to initialize (out of memory)");
  }
}

std::size_t TStringArray::Slot(int c, int physRow) const
{
  return static_cast<std::size_t>(physRow - 1) * static_cast<std::size_t>(cols_ + 1) +
         static_cast<std::size_t>(c);
}

int TStringArray::AllocationFor(int rows) const
{
  // A step below 1 would divide by zero; the property itself is stored as given.
  const int by = std::max(allocRowsBy_, 1);
  return by * ((rows - 1) / by + 1);
}

std::string_view TStringArray::TextAt(std::uint32_t handle) const
{
  if (handle == 0)
    return {};
  const char* at = pools_[PoolOf(handle) - 1].bytes.data() + OffsetOf(handle) - 1;
  const int length = StoredLength(handle);
  return {at + kLengthBytes, static_cast<std::size_t>(length)};
}

int TStringArray::StoredLength(std::uint32_t handle) const
{
  if (handle == 0)
    return -1;
  const auto* at = reinterpret_cast<const unsigned char*>(pools_[PoolOf(handle) - 1].bytes.data()) +
                   OffsetOf(handle) - 1;
  return at[0] | (at[1] << 8);
}

void TStringArray::WriteAt(std::uint32_t handle, std::string_view s)
{
  char* at = pools_[PoolOf(handle) - 1].bytes.data() + OffsetOf(handle) - 1;
  at[0] = static_cast<char>(s.size() & 0xFF);
  at[1] = static_cast<char>(s.size() >> 8);
  std::copy(s.begin(), s.end(), at + kLengthBytes);
}

std::uint32_t TStringArray::Store(std::string_view s)
{
  const int length = static_cast<int>(s.size());
  for (std::size_t i = 0; i < pools_.size(); ++i) {
    Pool& pool = pools_[i];
    if (kPoolSize - pool.nextFree <= length)
      continue;
    const std::uint32_t handle = MakeHandle(static_cast<int>(i) + 1, pool.nextFree);
    pool.nextFree += length + kLengthBytes;
    WriteAt(handle, s);
    return handle;
  }
  if (static_cast<int>(pools_.size()) >= kMaxPools)
    RaiseStringArray("not enough memory (string pools exhausted)");
  try {
    pools_.emplace_back();
    pools_.back().bytes.assign(kPoolSize, 0);
  } catch (const std::bad_alloc&) {
    if (!pools_.empty() && pools_.back().bytes.empty())
      pools_.pop_back();
    RaiseStringArray("not enough memory");
  }
  Pool& pool = pools_.back();
  const std::uint32_t handle = MakeHandle(static_cast<int>(pools_.size()), pool.nextFree);
  pool.nextFree += length + kLengthBytes;
  WriteAt(handle, s);
  return handle;
}

void TStringArray::StoreCell(int c, int physRow, std::string_view s)
{
  std::uint32_t& handle = Handle(c, physRow);
  if (StoredLength(handle) >= static_cast<int>(s.size())) {
    WriteAt(handle, s);
    return;
  }
  // The old storage, if any, is garbage from here on.
  handle = s.empty() ? 0 : Store(s);
}

std::string TStringArray::GetString(int c, int r) const
{
  if (c < 0 || c > cols_ || r < 1 || r > rows_)
    return {};
  return std::string(TextAt(Handle(c, sortOrder_[r])));
}

void TStringArray::SetString(int c, int r, std::string_view s)
{
  if (c < 0 || c > cols_ || r < 1 || r > rows_)
    return;
  const std::string cut = Utf8Length(s) > kMaxCellChars ? Utf8Copy(s, 1, kMaxCellChars) : std::string(s);
  StoreCell(c, sortOrder_[r], cut);
  Changed();
}

double TStringArray::GetAsNumber(int c, int r) const
{
  const std::string text = GetString(c, r);
  std::string number = Trim(text);
  if (number.empty())
    return 0;
  std::replace(number.begin(), number.end(), ',', '.');
  double value = 0;
  if (!TryStrToFloat(number, value))
    RaiseStringArray("invalid numeric string: [" + IntToStr(c) + "," + IntToStr(r) + "]: " + text);
  return value;
}

std::uint8_t TStringArray::GetRowAttrib(int r) const
{
  if (r < 1 || r > rows_)
    return 0;
  return rowAttribs_[sortOrder_[r]];
}

void TStringArray::SetRowAttrib(int r, std::uint8_t b)
{
  if (r < 1 || r > rows_)
    return;
  rowAttribs_[sortOrder_[r]] = b;
  Changed();
}

std::uint8_t TStringArray::GetColAttrib(int c) const
{
  if (c < 1 || c > cols_)
    return 0;
  return colAttribs_[c];
}

void TStringArray::SetColAttrib(int c, std::uint8_t b)
{
  if (c < 1 || c > cols_)
    return;
  colAttribs_[c] = b;
  Changed();
}

int TStringArray::GetSortOrder(int r) const
{
  if (r < 1 || r > rows_)
    return -1;
  return sortOrder_[r];
}

void TStringArray::SetSortOrder(int r, int p)
{
  if (r < 1 || r > rows_ || p < 1 || p > rows_)
    return;
  sortOrder_[r] = p;
}

void TStringArray::SetNrCols(int n) { Resize(n, rows_); }
void TStringArray::SetNrRows(int n) { Resize(cols_, n); }

void TStringArray::Fill(std::string_view s)
{
  if (s.empty()) {
    Clear();
    return;
  }
  for (int c = 0; c <= cols_; ++c)
    for (int r = 1; r <= rows_; ++r)
      SetString(c, r, s);
}

void TStringArray::Clear()
{
  std::fill(handles_.begin(), handles_.end(), 0);
  std::fill(rowAttribs_.begin(), rowAttribs_.end(), 0);
  std::fill(colAttribs_.begin(), colAttribs_.end(), 0);
  ResetSortOrder();
  pools_.resize(1);
  pools_[0].nextFree = 1;
}

bool TStringArray::RowEmpty(int r) const
{
  for (int c = 1; c <= cols_; ++c)
    if (!OnlyBlanks(GetString(c, r)))
      return false;
  return true;
}

bool TStringArray::ColumnEmpty(int c) const
{
  for (int r = 1; r <= rows_; ++r)
    if (!OnlyBlanks(GetString(c, r)))
      return false;
  return true;
}

bool TStringArray::FindCellWith(std::string_view s, bool caseSensitive, bool exact, int colLow,
                                int colHigh, int rowLow, int rowHigh, int& col, int& row) const
{
  if (colLow == -1 || colHigh == -1) {
    colLow = 0;
    colHigh = cols_;
  }
  if (rowLow == -1 && rowHigh == -1) {
    rowLow = 1;
    rowHigh = rows_;
  }
  colLow = std::clamp(colLow, 0, cols_);
  colHigh = std::clamp(colHigh, 0, cols_);
  rowLow = std::clamp(rowLow, 1, rows_);
  rowHigh = std::clamp(rowHigh, 1, rows_);
  if (colLow > colHigh)
    std::swap(colLow, colHigh);
  if (rowLow > rowHigh)
    std::swap(rowLow, rowHigh);
  const std::string wanted = caseSensitive ? std::string(s) : AnsiLowerCase(s);
  for (int r = rowLow; r <= rowHigh; ++r)
    for (int c = colLow; c <= colHigh; ++c) {
      const std::string text = caseSensitive ? GetString(c, r) : AnsiLowerCase(GetString(c, r));
      if (exact ? text == wanted : text.find(wanted) != std::string::npos) {
        col = c;
        row = r;
        return true;
      }
    }
  return false;
}

bool TStringArray::FindCell(std::string_view s, bool caseSensitive, int colLow, int colHigh,
                            int rowLow, int rowHigh, int& col, int& row) const
{
  return FindCellWith(s, caseSensitive, false, colLow, colHigh, rowLow, rowHigh, col, row);
}

bool TStringArray::FindCellExact(std::string_view s, bool caseSensitive, int colLow, int colHigh,
                                 int rowLow, int rowHigh, int& col, int& row) const
{
  return FindCellWith(s, caseSensitive, true, colLow, colHigh, rowLow, rowHigh, col, row);
}

bool TStringArray::FindCellInSortedColumn(std::string_view s, bool caseSensitive, int rowLow,
                                          int rowHigh, int col, bool ascending, int& row) const
{
  // Lower-cased the way Sort compares, so that the order searched is the order sorted.
  auto key = [&](std::string_view text) {
    return caseSensitive ? std::string(text) : LowerCase(text);
  };
  if (rowLow == -1 && rowHigh == -1) {
    rowLow = 1;
    rowHigh = rows_;
  }
  col = std::clamp(col, 0, cols_);
  int lo = std::clamp(rowLow, 1, rows_);
  int hi = std::clamp(rowHigh, 1, rows_);
  if (lo > hi)
    std::swap(lo, hi);
  const int first = lo;
  const std::string wanted = key(s);
  bool found = false;
  while (!found) {
    const int mid = (lo + hi) / 2;
    row = mid;
    const std::string text = key(GetString(col, mid));
    if (text == wanted) {
      found = true;
      break;
    }
    if (lo >= hi)
      break;
    const bool below = ascending ? wanted < text : wanted > text;
    if (below)
      hi = mid;
    else
      lo = mid + 1;
  }
  if (!found)
    return false;
  while (row > first && key(GetString(col, row - 1)) == wanted)
    --row;
  return true;
}

void TStringArray::ResetSortOrder()
{
  sortOrder_.resize(static_cast<std::size_t>(rows_) + 1);
  for (int r = 0; r <= rows_; ++r)
    sortOrder_[r] = r;
}

bool TStringArray::Reallocate(int columns, int rows)
{
  const int allocRows = AllocationFor(rows);
  std::vector<std::uint32_t> handles;
  std::vector<std::uint8_t> rowAttribs, colAttribs;
  std::vector<int> sortOrder;
  try {
    handles.assign(static_cast<std::size_t>(allocRows) * static_cast<std::size_t>(columns + 1), 0);
    rowAttribs.assign(static_cast<std::size_t>(allocRows) + 1, 0);
    colAttribs.assign(static_cast<std::size_t>(columns) + 1, 0);
    sortOrder.reserve(static_cast<std::size_t>(rows) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  const int keepRows = std::min(std::min(rows, rows_), allocRows_);
  const int keepCols = std::min(columns, cols_);
  for (int r = 1; r <= keepRows; ++r) {
    for (int c = 0; c <= keepCols; ++c)
      handles[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(columns + 1) + c] =
          Handle(c, r);
    rowAttribs[r] = rowAttribs_[r];
  }
  for (int c = 1; c <= keepCols && c < static_cast<int>(colAttribs_.size()); ++c)
    colAttribs[c] = colAttribs_[c];
  handles_.swap(handles);
  rowAttribs_.swap(rowAttribs);
  colAttribs_.swap(colAttribs);
  sortOrder_.swap(sortOrder);
  cols_ = columns;
  rows_ = rows;
  allocRows_ = allocRows;
  ResetSortOrder();
  return true;
}

void TStringArray::EmptyPhysicalRow(int physRow)
{
  for (int c = 0; c <= cols_; ++c)
    Handle(c, physRow) = 0;
  rowAttribs_[physRow] = 0;
}

bool TStringArray::Resize(int columns, int rows)
{
  if (columns == cols_ && rows == rows_)
    return true;
  if (columns < 1 || rows < 1)
    return false;
  if (columns != cols_ || rows > allocRows_) {
    if (!Reallocate(columns, rows))
      return false;
    Changed();
    return true;
  }
  for (int r = std::min(rows, rows_) + 1; r <= std::max(rows, rows_); ++r)
    EmptyPhysicalRow(r);
  rows_ = rows;
  ResetSortOrder();
  Changed();
  return true;
}

int TStringArray::AddRow()
{
  Resize(cols_, rows_ + 1);
  return rows_;
}

void TStringArray::MovePhysicalRow(int from, int to)
{
  for (int c = 0; c <= cols_; ++c)
    Handle(c, to) = Handle(c, from);
  rowAttribs_[to] = rowAttribs_[from];
}

void TStringArray::InsertRow(int r)
{
  if (r < 1 || r > rows_)
    return;
  const int p = sortOrder_[r];
  // The order shown is kept: the resize below resets it.
  std::vector<int> order = sortOrder_;
  if (!Resize(cols_, rows_ + 1))
    return;
  for (int q = rows_; q > p; --q)
    MovePhysicalRow(q - 1, q);
  EmptyPhysicalRow(p);
  for (int i = 1; i < static_cast<int>(order.size()); ++i)
    if (order[i] >= p)
      ++order[i];
  order.insert(order.begin() + r, p);
  sortOrder_ = std::move(order);
}

void TStringArray::RemoveRow(int r)
{
  if (r < 1 || r > rows_)
    return;
  if (rows_ == 1) {
    EmptyPhysicalRow(1);
    Changed();
    return;
  }
  const int p = sortOrder_[r];
  for (int q = p; q < rows_; ++q)
    MovePhysicalRow(q + 1, q);
  std::vector<int> order = sortOrder_;
  order.erase(order.begin() + r);
  for (int& entry : order)
    if (entry > p)
      --entry;
  Resize(cols_, rows_ - 1);  // shrinking within the allocation cannot fail
  sortOrder_ = std::move(order);
}

std::string TStringArray::BeforeSortExchange(const std::string& inString)
{
  if (!OnBeforeSortExchange)
    return inString;
  std::string out = inString;
  OnBeforeSortExchange(this, inString, out);
  return out;
}

std::string TStringArray::SortKey(int c, int r)
{
  return LowerCase(BeforeSortExchange(GetString(c, r)));
}

void TStringArray::Sort(int col, int col2, bool ascending)
{
  if (OnPercentDone)
    OnPercentDone(this, 0);
  if (rows_ > 1) {
    std::int64_t total = rows_;
    for (int gap = rows_;;) {
      gap = std::max(static_cast<int>(gap / 1.3), 1);
      total += rows_ - gap;
      if (gap == 1)
        break;
    }
    auto compare = [&](int r1, int r2) {
      const int order = SortKey(col, r1).compare(SortKey(col, r2));
      if (order != 0 || col2 < 1)
        return order;
      return SortKey(col2, r1).compare(SortKey(col2, r2));
    };
    std::int64_t done = 0;
    int gap = rows_;
    bool exchanged = true;
    while (gap > 1 || exchanged) {
      gap = std::max(static_cast<int>(gap / 1.3), 1);
      exchanged = false;
      for (int d = 1; d <= rows_ - gap; ++d) {
        const int order = compare(d, d + gap);
        if (ascending ? order > 0 : order < 0) {
          std::swap(sortOrder_[d], sortOrder_[d + gap]);
          exchanged = true;
        }
      }
      done += rows_ - gap;
      // The estimate counts one closing pass; more of them must not push past 100.
      if (OnPercentDone)
        OnPercentDone(this, static_cast<int>(std::min<std::int64_t>(
                                Round(static_cast<double>(done) / static_cast<double>(total) * 100), 100)));
    }
    Changed();
  }
  if (OnPercentDone)
    OnPercentDone(this, 100);
}

void TStringArray::UnSort()
{
  ResetSortOrder();
  Changed();
}

void TStringArray::CommitSorting()
{
  std::vector<std::uint32_t> handles(handles_.size(), 0);
  std::vector<std::uint8_t> rowAttribs(rowAttribs_.size(), 0);
  std::vector<bool> taken(static_cast<std::size_t>(rows_) + 1, false);
  auto target = [&](int c, int r) -> std::uint32_t& { return handles[Slot(c, r)]; };
  for (int r = 1; r <= rows_; ++r) {
    const int p = sortOrder_[r];
    // SetSortOrder does not check for a permutation; a row shown twice gets
    // a copy of its texts, so that the two cells never share storage.
    for (int c = 0; c <= cols_; ++c) {
      const std::uint32_t handle = Handle(c, p);
      target(c, r) = taken[p] && handle != 0 ? Store(TextAt(handle)) : handle;
    }
    rowAttribs[r] = rowAttribs_[p];
    taken[p] = true;
  }
  handles_.swap(handles);
  rowAttribs_.swap(rowAttribs);
  ResetSortOrder();
}

void TStringArray::GarbageCollection()
{
  std::vector<char> fresh(kPoolSize, 0);
  for (std::size_t i = 0; i < pools_.size(); ++i) {
    const int poolNumber = static_cast<int>(i) + 1;
    int next = 1;
    for (int c = 0; c <= cols_; ++c)
      for (int r = 1; r <= rows_; ++r) {
        std::uint32_t& handle = Handle(c, r);
        if (handle == 0 || PoolOf(handle) != poolNumber)
          continue;
        const std::string_view text = TextAt(handle);
        const char* from = text.data() - kLengthBytes;
        std::copy(from, from + kLengthBytes + text.size(), fresh.data() + next - 1);
        handle = MakeHandle(poolNumber, next);
        next += static_cast<int>(text.size()) + kLengthBytes;
      }
    pools_[i].bytes.swap(fresh);
    pools_[i].nextFree = next;
  }
}

void TStringArray::Changed()
{
  if (OnChange)
    OnChange(this);
}

void TStringArray::WriteToOpenXMLFile(TextFile& f, bool createHeader, std::string_view dataID) const
{
  WriteXMLStateHeader(f, createHeader, "", "TStringArray", "strarray", "1.0", dataID);
  f.WriteLn("  <numcols>" + IntToStr(cols_) + "</numcols>");
  f.WriteLn("  <numrows>" + IntToStr(rows_) + "</numrows>");
  for (int r = 1; r <= rows_; ++r)
    for (int c = 0; c <= cols_; ++c) {
      const std::string text = GetString(c, r);
      if (!text.empty())
        f.WriteLn("  <cell col=" + IntToStr(c) + " row=" + IntToStr(r) + ">" + EscapeXMLText(text) +
                  "</cell>");
    }
  f.WriteLn("</strarray>");
}

bool TStringArray::ReadFromOpenXMLFile(TextFile& f, std::string_view dataID)
{
  if (!FindXMLStateRoot(f, "strarray", dataID))
    return false;
  Clear();
  int columns = cols_, rows = rows_;
  std::string attributes, contents;
  while (true) {
    const int tag = ReadNextTagInTextFile(f, kStrArrayTags, attributes, contents);
    switch (tag) {
    case saNumCols:
      columns = StrToIntDef(Trim(contents), columns);
      Resize(columns, rows_);
      break;
    case saNumRows:
      rows = StrToIntDef(Trim(contents), rows);
      Resize(cols_, rows);
      break;
    case saCell:
      SetString(StrToIntDef(ScanForXMLAttrib(attributes, "col"), -1),
                StrToIntDef(ScanForXMLAttrib(attributes, "row"), -1), ResolveXMLEntities(contents));
      break;
    case saEnd:
      return true;
    default:
      return false;
    }
  }
}

void TStringArray::SaveAsXMLFile(const std::string& fileName, std::string_view dataID) const
{
  TextFile f(fileName);
  f.Rewrite();
  WriteToOpenXMLFile(f, true, dataID);
  f.Close();
}

bool TStringArray::LoadFromXMLFile(const std::string& fileName, std::string_view dataID)
{
  TextFile f(fileName);
  try {
    f.Reset();
  } catch (const EInOutError&) {
    return false;
  }
  return ReadFromOpenXMLFile(f, dataID);
}

}  // namespace vrk

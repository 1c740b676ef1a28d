#include "base/dstruct.h"

#include "base/streams.h"
#include "base/univconst.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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
constexpr int kMaxCellBytes = 4 * kMaxCellChars;
constexpr int kLengthBytes = 2;  // enough for kMaxCellBytes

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


constexpr std::int64_t kMaxXMLCells = 1 << 24;

enum StrArrayTag { saNumCols, saNumRows, saCell, saEnd, saOther };
constexpr std::string_view kStrArrayTags[] = {"numcols", "numrows", "cell", "/strarray", ""};

}  // namespace

std::string_view CutToChars(std::string_view s, int count)
{
  std::size_t at = 0;
  for (int chars = 0; chars < count && at < s.size(); ++chars) {
    const auto lead = static_cast<unsigned char>(s[at]);
    const std::size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC0 && lead < 0xE0 ? 2 : 1;
    std::size_t k = 1;
    while (k < length && at + k < s.size() && (static_cast<unsigned char>(s[at + k]) & 0xC0) == 0x80)
      ++k;
    at += k == length ? length : 1;
  }
  return s.substr(0, at);
}

TStringArray::TStringArray(TComponent* owner) : TComponent(owner)
{
  try {
    pools_.resize(1);
    pools_[0].bytes.assign(kPoolSize, 0);
    firstFit_.assign(kMaxCellBytes + 1, 0);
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

std::int64_t TStringArray::AllocationFor(int rows) const
{
  // A step below 1 would divide by zero; the property itself is stored as given.
  const std::int64_t by = std::max(allocRowsBy_, 1);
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

void TStringArray::ForgetFirstFits()
{
  std::fill(firstFit_.begin(), firstFit_.end(), 0);
}

std::uint32_t TStringArray::Store(std::string_view s)
{
  const int length = static_cast<int>(s.size());
  // The first pool with room, as a search from the first pool finds it. Pools
  // only fill up between compactions, so a pool without room for a length
  // keeps having none: the search for a length resumes where it last ended,
  // and storing many texts stays linear in their number.
  std::size_t scratch = 0;
  std::size_t& from = length < static_cast<int>(firstFit_.size()) ? firstFit_[length] : scratch;
  for (std::size_t i = from; i < pools_.size(); ++i) {
    Pool& pool = pools_[i];
    if (kPoolSize - pool.nextFree <= length)
      continue;
    from = i;
    const std::uint32_t handle = MakeHandle(static_cast<int>(i) + 1, pool.nextFree);
    pool.nextFree += length + kLengthBytes;
    WriteAt(handle, s);
    return handle;
  }
  from = pools_.size();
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
  StoreCell(c, sortOrder_[r], CutToChars(s, kMaxCellChars));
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
  orderIsIdentity_ = orderIsIdentity_ && r == p;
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
  ForgetFirstFits();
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
  // An order that is the identity already only changes at its end, so that
  // resizing row by row stays linear.
  const std::size_t from = orderIsIdentity_ ? std::min(sortOrder_.size(), static_cast<std::size_t>(rows_) + 1) : 0;
  sortOrder_.resize(static_cast<std::size_t>(rows_) + 1);
  for (std::size_t r = from; r < sortOrder_.size(); ++r)
    sortOrder_[r] = static_cast<int>(r);
  orderIsIdentity_ = true;
}

bool TStringArray::Reallocate(int columns, int rows)
{
  const std::int64_t allocation = AllocationFor(rows);
  // Every cell must be countable by an int; larger requests would only fail
  // later, or bring the process down where allocation failures are fatal.
  if (allocation > INT_MAX || columns == INT_MAX || allocation * (std::int64_t{columns} + 1) > INT_MAX)
    return false;
  const int allocRows = static_cast<int>(allocation);
  if (columns == cols_ && !handles_.empty())
    return GrowRows(rows, allocRows);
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

bool TStringArray::GrowRows(int rows, int allocRows)
{
  // In place: the vectors grow by a share of their size, so that adding rows
  // one by one copies every cell only a few times in all.
  const std::size_t width = static_cast<std::size_t>(cols_) + 1;
  try {
    if (sortOrder_.capacity() < static_cast<std::size_t>(rows) + 1)
      sortOrder_.reserve(std::max(static_cast<std::size_t>(rows) + 1, 2 * sortOrder_.capacity()));
    handles_.resize(static_cast<std::size_t>(allocRows) * width, 0);
    try {
      rowAttribs_.resize(static_cast<std::size_t>(allocRows) + 1, 0);
    } catch (...) {
      handles_.resize(static_cast<std::size_t>(allocRows_) * width);
      throw;
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  // Rows allocated before but not in use come back empty, as from a new allocation.
  for (int r = rows_ + 1; r <= std::min(allocRows_, rows); ++r)
    EmptyPhysicalRow(r);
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
  orderIsIdentity_ = false;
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
  orderIsIdentity_ = false;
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
    auto compare = [&](int r1, int r2) {
      const int order = SortKey(col, r1).compare(SortKey(col, r2));
      if (order != 0 || col2 < 1)
        return order;
      return SortKey(col2, r1).compare(SortKey(col2, r2));
    };
    auto exchange = [&](int a, int b) {
      std::swap(sortOrder_[a], sortOrder_[b]);
      orderIsIdentity_ = false;
    };
    CombSort(rows_, ascending, compare, exchange, [&](int p) {
      if (OnPercentDone)
        OnPercentDone(this, p);
    });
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
  ForgetFirstFits();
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
  // Read into a table of its own that replaces this one only when whole.
  TStringArray loaded(nullptr);
  loaded.allocRowsBy_ = allocRowsBy_;
  int columns = cols_, rows = rows_;
  // The size is only a number in the file, and empty cells are not written:
  // no more cells than a report list can use are taken on its word.
  auto resize = [&]() {
    if ((static_cast<std::int64_t>(columns) + 1) * rows > kMaxXMLCells)
      return false;
    loaded.Resize(columns, rows);
    columns = loaded.cols_;
    rows = loaded.rows_;
    return true;
  };
  if (!resize())
    return false;
  std::string attributes, contents;
  while (true) {
    const int tag = ReadNextTagInTextFile(f, kStrArrayTags, attributes, contents);
    switch (tag) {
    case saNumCols:
      columns = StrToIntDef(Trim(contents), columns);
      if (!resize())
        return false;
      break;
    case saNumRows:
      rows = StrToIntDef(Trim(contents), rows);
      if (!resize())
        return false;
      break;
    case saCell:
      loaded.SetString(StrToIntDef(ScanForXMLAttrib(attributes, "col"), -1),
                       StrToIntDef(ScanForXMLAttrib(attributes, "row"), -1), ResolveXMLEntities(contents));
      break;
    case saEnd:
      std::swap(cols_, loaded.cols_);
      std::swap(rows_, loaded.rows_);
      std::swap(allocRows_, loaded.allocRows_);
      handles_.swap(loaded.handles_);
      rowAttribs_.swap(loaded.rowAttribs_);
      colAttribs_.swap(loaded.colAttribs_);
      sortOrder_.swap(loaded.sortOrder_);
      std::swap(orderIsIdentity_, loaded.orderIsIdentity_);
      pools_.swap(loaded.pools_);
      firstFit_.swap(loaded.firstFit_);
      Changed();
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

// ---- TVariant ----------------------------------------------------------------

namespace {

constexpr std::string_view kVarTypeNames[] = {"empty",    "null",    "smallint", "integer", "single",
                                              "double",   "currency", "boolean", "shortint", "byte",
                                              "word",     "longword", "int64",   "string"};

std::string SingleText(float v)
{
  char buffer[64];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, v);
  double shortest = 0;
  // The shortest text of the single, shown the way every real is shown.
  if (!TryStrToFloat(std::string_view(buffer, static_cast<std::size_t>(res.ptr - buffer)), shortest))
    return FloatToStr(v);
  return FloatToStr(shortest);
}

std::string CurrencyText(std::int64_t scaled)
{
  const bool negative = scaled < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string text = std::to_string(magnitude / 10000);
  std::string fraction = std::to_string(magnitude % 10000);
  fraction.insert(0, 4 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0')
    fraction.pop_back();
  if (!fraction.empty())
    text += "." + fraction;
  return negative ? "-" + text : text;
}

bool ParseCurrency(std::string_view text, std::int64_t& scaled)
{
  const std::string t = Trim(text);
  const std::size_t point = t.find('.');
  std::string whole = t.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : t.substr(point + 1);
  if (fraction.size() > 4 || fraction.find_first_not_of("0123456789") != std::string::npos)
    return false;
  fraction.append(4 - fraction.size(), '0');
  const bool negative = !whole.empty() && whole[0] == '-';
  std::int64_t units = 0;
  if (!TryStrToInt64(whole, units) || whole.find('$') != std::string::npos)
    return false;
  const std::int64_t part = std::stoll(fraction);
  // The scaled value must fit the 64-bit store.
  std::int64_t value = 0;
  if (__builtin_mul_overflow(units, 10000, &value) ||
      __builtin_add_overflow(value, negative ? -part : part, &value))
    return false;
  scaled = value;
  return true;
}

bool InRange(std::int64_t v, std::int64_t low, std::int64_t high) { return v >= low && v <= high; }

}  // namespace

TVariant TVariant::Null()
{
  TVariant v;
  v.type_ = varNull;
  return v;
}

bool TVariant::IsNumeric() const
{
  switch (type_) {
  case varSmallint:
  case varInteger:
  case varSingle:
  case varDouble:
  case varCurrency:
  case varShortInt:
  case varByte:
  case varWord:
  case varLongWord:
  case varInt64: return true;
  default: return false;
  }
}

double TVariant::AsNumber() const
{
  if (!IsNumeric())
    return 0;
  if (type_ == varSingle || type_ == varDouble)
    return real_;
  if (type_ == varCurrency)
    return static_cast<double>(int_) / 10000.0;
  return static_cast<double>(int_);
}

std::string TVariant::AsString() const
{
  switch (type_) {
  case varEmpty:
  case varNull: return {};
  case varSingle: return SingleText(static_cast<float>(real_));
  case varDouble: return FloatToStr(real_);
  case varCurrency: return CurrencyText(int_);
  case varBoolean: return int_ != 0 ? "True" : "False";
  case varString: return text_;
  default: return IntToStr(int_);
  }
}

bool TVariant::SetFromString(TVarType type, std::string_view text)
{
  TVariant v;
  v.type_ = type;
  std::int64_t i = 0;
  double d = 0;
  switch (type) {
  case varEmpty:
  case varNull: break;
  case varString: v.text_ = std::string(text); break;
  case varBoolean:
    if (!SameText(Trim(text), "True") && !SameText(Trim(text), "False"))
      return false;
    v.int_ = SameText(Trim(text), "True") ? 1 : 0;
    break;
  case varSingle:
  case varDouble:
    if (!TryStrToFloat(text, d))
      return false;
    v.real_ = type == varSingle ? static_cast<double>(static_cast<float>(d)) : d;
    break;
  case varCurrency:
    if (!ParseCurrency(text, v.int_))
      return false;
    break;
  default: {
    if (!TryStrToInt64(text, i))
      return false;
    static constexpr std::int64_t kLimits[][2] = {
        {-32768, 32767}, {INT32_MIN, INT32_MAX}, {-128, 127}, {0, 255}, {0, 65535}, {0, UINT32_MAX}};
    const int row = type == varSmallint ? 0 : type == varInteger ? 1 : type == varShortInt ? 2
                  : type == varByte ? 3 : type == varWord ? 4 : type == varLongWord ? 5 : -1;
    if (row >= 0 && !InRange(i, kLimits[row][0], kLimits[row][1]))
      return false;
    v.int_ = i;
  }
  }
  *this = std::move(v);
  return true;
}

bool TVariant::operator==(const TVariant& other) const
{
  return type_ == other.type_ && int_ == other.int_ &&
         (real_ == other.real_ || (real_ != real_ && other.real_ != other.real_)) &&
         text_ == other.text_;
}

// ---- TAssocArray -------------------------------------------------------------

namespace {

enum AssocTag { atNumEntries, atAssoc, atEnd, atOther };
constexpr std::string_view kAssocTags[] = {"numentries", "assoc", "/assocarray", ""};

void WriteLine(TStream& stream, const std::string& line) { WriteLnStream(stream, line); }

// Splits an attribute list into its name=value pairs; values may be quoted.
std::vector<std::pair<std::string, std::string>> SplitAttributes(std::string_view s)
{
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ')
      ++i;
  };
  while (true) {
    skipBlanks();
    if (i >= s.size())
      break;
    const std::size_t nameStart = i;
    while (i < s.size() && s[i] != '=' && static_cast<unsigned char>(s[i]) > ' ')
      ++i;
    std::string name(s.substr(nameStart, i - nameStart));
    skipBlanks();
    std::string value;
    if (i < s.size() && s[i] == '=') {
      ++i;
      skipBlanks();
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        const char quote = s[i++];
        const std::size_t end = std::min(s.find(quote, i), s.size());
        value = std::string(s.substr(i, end - i));
        i = end + 1;
      } else {
        const std::size_t start = i;
        while (i < s.size() && static_cast<unsigned char>(s[i]) > ' ')
          ++i;
        value = std::string(s.substr(start, i - start));
      }
    }
    if (!name.empty() && name != "/")
      pairs.emplace_back(ResolveXMLEntities(name), ResolveXMLEntities(value));
  }
  return pairs;
}

}  // namespace

TAssocArray::TAssocArray(TComponent* owner) : TComponent(owner)
{
  Reserve();
}

void TAssocArray::SetGranularity(int n)
{
  // A step of 0 would never make room.
  granularity_ = std::max(n, 1);
}

void TAssocArray::Reserve()
{
  const std::size_t wanted = keys_.size() + static_cast<std::size_t>(granularity_);
  keys_.reserve(wanted);
  values_.reserve(wanted);
}

int TAssocArray::IndexOf(const std::string& key) const
{
  const std::string wanted = ignoreCase_ ? AnsiLowerCase(key) : key;
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if ((ignoreCase_ ? AnsiLowerCase(keys_[i]) : keys_[i]) == wanted)
      return static_cast<int>(i);
  return -1;
}

void TAssocArray::Add(const std::string& key, const TVariant& value)
{
  const int index = IndexOf(key);
  if (index >= 0) {
    values_[index] = value;
    return;
  }
  if (keys_.size() == keys_.capacity())
    Reserve();
  keys_.push_back(ignoreCase_ ? AnsiLowerCase(key) : key);
  values_.push_back(value);
}

TVariant TAssocArray::Resolve(const std::string& key) const
{
  const int index = IndexOf(key);
  return index < 0 ? TVariant::Null() : values_[index];
}

std::string TAssocArray::ResolveAsString(const std::string& key) const
{
  return Resolve(key).AsString();
}

double TAssocArray::ResolveAsNumber(const std::string& key) const
{
  const TVariant value = Resolve(key);
  if (value.VarType() != varString)
    return value.AsNumber();
  int pos = 1;
  return ScanFPNum(value.AsString(), true, dsBoth, pos);
}

bool TAssocArray::Remove(const std::string& key)
{
  const int index = IndexOf(key);
  if (index < 0)
    return false;
  keys_[index] = std::move(keys_.back());
  values_[index] = std::move(values_.back());
  keys_.pop_back();
  values_.pop_back();
  return true;
}

void TAssocArray::Clear()
{
  std::vector<std::string>().swap(keys_);
  std::vector<TVariant>().swap(values_);
  Reserve();
}

std::string TAssocArray::GetKeys(int i) const
{
  if (i < 1 || i > NumEntries())
    return {};
  return keys_[i - 1];
}

void TAssocArray::SetKeys(int i, const std::string& key)
{
  if (i >= 1 && i <= NumEntries())
    keys_[i - 1] = key;
}

TVariant TAssocArray::GetValues(int i) const
{
  if (i < 1 || i > NumEntries())
    return TVariant(std::string());
  return values_[i - 1];
}

void TAssocArray::SetValues(int i, const TVariant& value)
{
  if (i >= 1 && i <= NumEntries())
    values_[i - 1] = value;
}

void TAssocArray::WriteToXMLStream(TStream& stream, bool createHeader, std::string_view dataID) const
{
  if (createHeader)
    WriteLine(stream, "<?xml version=\"1.0\"?>");
  WriteLine(stream, "");
  WriteLine(stream, "<!-- TAssocArray / VRK Component Suite -->");
  WriteLine(stream, "<assocarray sig=\"DARAVoriz\" vers=\"1.0\" id=\"" + EscapeXMLText(dataID) + "\">");
  WriteLine(stream, "  <numentries>" + IntToStr(NumEntries()) + "</numentries>");
  for (std::size_t i = 0; i < keys_.size(); ++i)
    WriteLine(stream, "  <assoc key=\"" + EscapeXMLText(keys_[i]) + "\" type=" +
                          std::string(kVarTypeNames[values_[i].VarType()]) + ">" +
                          EscapeXMLText(values_[i].AsString()) + "</assoc>");
  WriteLine(stream, "</assocarray>");
}

bool TAssocArray::ReadFromXMLStream(TStream& stream, std::string_view dataID)
{
  const std::string wantedID = AnsiLowerCase(Trim(dataID));
  std::string attributes, contents;
  while (ScanStreamForXMLTag(stream, "assocarray", attributes, contents)) {
    if (!SameText(ScanForXMLAttrib(attributes, "sig"), "DARAVoriz"))
      continue;
    if (!wantedID.empty() &&
        AnsiLowerCase(Trim(ResolveXMLEntities(ScanForXMLAttrib(attributes, "id")))) != wantedID)
      continue;
    Clear();
    int pos = 1;
    std::string elementAttributes, value;
    while (true) {
      const int tag = ReadNextTagInString(contents, pos, kAssocTags, elementAttributes, value);
      if (tag == atOther && pos > static_cast<int>(contents.size()))
        return true;
      if (tag != atAssoc)
        continue;
      const std::string text = ResolveXMLEntities(value);
      const auto type = std::find(std::begin(kVarTypeNames), std::end(kVarTypeNames),
                                  ScanForXMLAttrib(elementAttributes, "type"));
      TVariant v(text);  // a value of an unknown type, or not fitting its type, is kept as text
      if (type != std::end(kVarTypeNames))
        v.SetFromString(static_cast<TVarType>(type - std::begin(kVarTypeNames)), text);
      Add(ResolveXMLEntities(ScanForXMLAttrib(elementAttributes, "key")), v);
    }
  }
  return false;
}

void TAssocArray::AddXMLAttributes(std::string_view attributes)
{
  for (const auto& [name, value] : SplitAttributes(attributes))
    Add(name, TVariant(value));
}

// ---- Combinations and permutations -------------------------------------------

bool NextCombination(TBytes& comb, int n)
{
  if (comb.empty())
    return false;
  const int k = comb[0];
  if (k < 1 || k > n || n > 255 || static_cast<int>(comb.size()) <= k)
    return false;
  for (int p = k; p >= 1; --p) {
    if (comb[p] >= n - k + p)
      continue;
    ++comb[p];
    for (int q = p + 1; q <= k; ++q)
      comb[q] = static_cast<std::uint8_t>(comb[q - 1] + 1);
    return true;
  }
  return false;
}

namespace {

// One level of the permutation step: moves the value n - a + 1 within 1..a.
bool PermutationStep(TBytes& perm, int n, int a)
{
  if (a <= 1)
    return false;
  const std::uint8_t v = static_cast<std::uint8_t>(n - a + 1);
  int at = 0;
  for (int i = 1; i <= a; ++i)
    if (perm[i] == v)
      at = i;
  if (at == 0)
    return false;  // not the members 1..n
  if (at != a) {
    std::swap(perm[at], perm[at + 1]);
    return true;
  }
  if (!PermutationStep(perm, n, a - 1))
    return false;
  for (int i = a; i > 1; --i)
    perm[i] = perm[i - 1];
  perm[1] = v;
  return true;
}

}  // namespace

bool NextPermutation(TBytes& perm)
{
  if (perm.empty())
    return false;
  const int n = perm[0];
  if (n <= 1 || static_cast<int>(perm.size()) <= n)
    return false;
  // A failing step may have moved nothing, but check the members first so
  // that foreign values never leave perm half changed.
  std::vector<bool> seen(static_cast<std::size_t>(n) + 1, false);
  for (int i = 1; i <= n; ++i) {
    if (perm[i] < 1 || perm[i] > n || seen[perm[i]])
      return false;
    seen[perm[i]] = true;
  }
  return PermutationStep(perm, n, n);
}

// ---- Checksums ---------------------------------------------------------------

namespace {

constexpr std::array<std::uint16_t, 256> MakeCRC16Table()
{
  std::array<std::uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    table[i] = crc;
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> kCRC16Table = MakeCRC16Table();

constexpr std::array<std::uint32_t, 256> MakeCRC32Table()
{
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    table[i] = crc;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCRC32Table = MakeCRC32Table();

std::size_t Count(std::span<const std::uint8_t> buffer, int numBytes)
{
  return std::min(buffer.size(), static_cast<std::size_t>(std::max(numBytes, 0)));
}

}  // namespace

std::uint16_t CalcNextCRC16(std::uint8_t b, std::uint16_t crc)
{
  return static_cast<std::uint16_t>(kCRC16Table[((crc >> 8) ^ b) & 0xFF] ^ (crc << 8));
}

std::uint16_t CRC16ofBuffer(std::span<const std::uint8_t> buffer, int numBytes, TCRC16Mode mode)
{
  std::uint16_t crc = mode == crcCCITT ? 0xFFFF : 0;
  for (std::size_t i = 0; i < Count(buffer, numBytes); ++i)
    crc = CalcNextCRC16(buffer[i], crc);
  return crc;
}

std::uint32_t CalcNextCRC32(std::uint8_t b, std::uint32_t crc)
{
  return kCRC32Table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

std::uint32_t CRC32ofBuffer(std::span<const std::uint8_t> buffer, int numBytes)
{
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < Count(buffer, numBytes); ++i)
    crc = CalcNextCRC32(buffer[i], crc);
  return ~crc;
}

std::uint32_t CalcCRC32ofFile(const std::string& fileName)
{
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    std::uint32_t crc = 0xFFFFFFFFu;
    std::uint8_t block[4096];
    for (std::int64_t n; (n = file.Read(block, sizeof block)) > 0;)
      for (std::int64_t i = 0; i < n; ++i)
        crc = CalcNextCRC32(block[i], crc);
    return ~crc;
  } catch (const Exception&) {
    return 0;
  }
}

// ---- ASCII85 -----------------------------------------------------------------

namespace {

void WriteText(TStream& stream, std::string_view text)
{
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// count bytes of value (big-endian) as count + 1 digits.
void WriteASCII85Group(TStream& out, std::uint32_t value, int count)
{
  if (count == 4 && value == 0) {
    WriteText(out, "z");
    return;
  }
  char digits[5];
  for (int i = count; i >= 0; --i) {
    digits[i] = static_cast<char>('!' + value % 85);
    value /= 85;
  }
  WriteText(out, std::string_view(digits, static_cast<std::size_t>(count) + 1));
}

// The last digits - 1 bytes of the group's value, most significant first.
void WriteDecodedGroup(TStream& out, std::uint64_t value, int digits)
{
  std::uint8_t bytes[4];
  const int count = digits - 1;
  for (int i = count - 1; i >= 0; --i) {
    bytes[i] = static_cast<std::uint8_t>(value & 0xFF);
    value >>= 8;
  }
  if (count > 0)
    out.WriteBuffer(bytes, count);
}

}  // namespace

void EncodeASCII85(TStream& inStream, TStream& outStream)
{
  std::uint8_t group[4];
  while (true) {
    const auto count = static_cast<int>(inStream.Read(group, 4));
    if (count > 0) {
      std::uint32_t value = 0;
      for (int i = 0; i < count; ++i)
        value = (value << 8) | group[i];
      WriteASCII85Group(outStream, value, count);
    }
    if (count < 4)
      break;
  }
  WriteText(outStream, "~>");
}

int DecodeASCII85(TStream& inStream, TStream& outStream)
{
  std::uint64_t value = 0;
  int digits = 0;
  std::uint8_t c = 0;
  while (inStream.Read(&c, 1) == 1) {
    if (c == '\r' || c == '\n')
      continue;
    if (c == '~')
      break;
    if (c == 'z') {
      if (digits > 0)
        return -2;
      WriteDecodedGroup(outStream, 0, 5);
      continue;
    }
    if (c < '!' || c > 'u')
      return -1;
    value = value * 85 + static_cast<std::uint64_t>(c - '!');
    if (++digits == 5) {
      WriteDecodedGroup(outStream, value, 5);
      value = 0;
      digits = 0;
    }
  }
  WriteDecodedGroup(outStream, value, digits);
  return 0;
}

// ---- SHA-1 -------------------------------------------------------------------

namespace {

class SHA1Context {
public:
  void Update(const std::uint8_t* data, std::size_t size)
  {
    for (std::size_t i = 0; i < size; ++i) {
      block_[fill_++] = data[i];
      if (fill_ == 64)
        Compress();
    }
    bitLength_ += static_cast<std::uint64_t>(size) * 8;
  }

  TSHA1Digest Finish()
  {
    const std::uint64_t bits = bitLength_;
    block_[fill_++] = 0x80;
    if (fill_ > 56) {
      std::fill(block_.begin() + fill_, block_.end(), 0);
      Compress();
    }
    std::fill(block_.begin() + fill_, block_.begin() + 56, 0);
    for (int i = 0; i < 8; ++i)
      block_[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    Compress();
    TSHA1Digest digest{};
    for (int i = 0; i < 20; ++i)
      digest[i] = static_cast<std::uint8_t>(h_[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
  }

private:
  static std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

  void Compress()
  {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
      w[i] = (std::uint32_t{block_[4 * i]} << 24) | (std::uint32_t{block_[4 * i + 1]} << 16) |
             (std::uint32_t{block_[4 * i + 2]} << 8) | block_[4 * i + 3];
    for (int i = 16; i < 80; ++i)
      w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const std::uint32_t t = Rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = Rotl(b, 30);
      b = a;
      a = t;
    }
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    fill_ = 0;
  }

  std::uint32_t h_[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::uint64_t bitLength_ = 0;
  std::array<std::uint8_t, 64> block_{};
  std::size_t fill_ = 0;
};

}  // namespace

TSHA1Digest SHA1FromString(std::string_view s)
{
  SHA1Context context;
  context.Update(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  return context.Finish();
}

TSHA1Digest SHA1FromStream(TStream& stream)
{
  SHA1Context context;
  std::uint8_t block[1024];
  for (std::int64_t n; (n = stream.Read(block, sizeof block)) > 0;)
    context.Update(block, static_cast<std::size_t>(n));
  return context.Finish();
}

TSHA1Digest SHA1FromFile(const std::string& fileName)
{
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  return SHA1FromStream(file);
}

std::string SHA1DigestToHex(const TSHA1Digest& digest)
{
  std::string hex;
  for (const std::uint8_t b : digest)
    hex += IntToHex(b, 2);
  return hex;
}

// ---- Nearest array value -------------------------------------------------------

int IndexOfNearestArrayValue(double x, std::span<const double> data)
{
  int best = -1;
  double bestDistance = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const double distance = std::fabs(x - data[i]);
    if (!(distance < uc_MaxDouble) || (best >= 0 && distance >= bestDistance))
      continue;
    best = static_cast<int>(i);
    bestDistance = distance;
  }
  return best;
}

int IndexOfNearestArrayValue(int x, std::span<const int> data)
{
  int best = -1;
  std::int64_t bestDistance = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    // In 64 bits: the distance of two ints may not fit in one.
    const std::int64_t distance = std::llabs(std::int64_t{x} - data[i]);
    if (best >= 0 && distance >= bestDistance)
      continue;
    best = static_cast<int>(i);
    bestDistance = distance;
  }
  return best;
}

}  // namespace vrk

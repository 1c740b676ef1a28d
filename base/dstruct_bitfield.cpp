/*
 * Provides a bit field and a 1-based byte matrix that share the byte-wise Combine helper for
 * logical merging. TBitFld stores bits 0 through size_ inclusive in bits_, least significant first
 * within each byte. TByteMatrix keeps a row-major grid in data_; its setters, Fill and Resize call
 * Changed, which fires OnChange.
 */
#include "base/dstruct.h"
#include "base/dstruct_p.h"

#include "base/streams.h"
#include "base/univconst.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vrk {

using namespace dstruct_detail;

namespace {

// The Not variants complement other first, so loANDNot clears every bit in mine that is set in
// other.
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

// Each count is the count of i shifted right once plus its low bit: 6 gives count(3)+0 = 2.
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
// Bits 0..size need size/8+1 bytes and one more is allocated, so size 16 uses bytes 0..2 of 4.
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
  // resize zero-fills added bytes, so only bits inside the old bytes need clearing: growing from
  // 10 to 20 clears bits 11..20, all below 24.
  Allocate(*this, kNoHeapMemory, [&] { bits_.resize(BitBytes(n), 0); });
  size_ = n;
  // Bits above the old size may be set (Invert, RandomFill, an earlier
  // shrink); growing must not bring them into the field.
  for (int i = oldSize + 1; i <= n && i < (oldSize / 8 + 2) * 8; ++i)
    bits_[i / 8] &= static_cast<std::uint8_t>(~(1u << (i % 8)));
}

// Index size_ itself is valid; outside 0..size_ reads give false and writes are ignored.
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
  // Full bytes come from the table and the last byte is counted only up to bit size_%8, so size 10
  // counts bits 8..10 and skips stray higher bits.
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
      // A set bit above size_ lies outside the field, so no true bit exists in range.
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
      // Redrawing until a bit still holds the background value makes each draw flip a distinct
      // bit.
      i = static_cast<int>(Round(Random() * size_));
    } while (GetBit(i) != setMost);
    SetBit(i, !setMost);
  }
}

void TBitFld::CombineWith(const TBitFld* other, TLogicOp op)
{
  // A null other or a different size leaves this field unchanged.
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

// Maps 1-based (c, r) to a row-major index: c=2, r=3 with 5 columns gives 2*5+1 = 11.
std::size_t TByteMatrix::Offset(int c, int r) const
{
  return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_) +
         static_cast<std::size_t>(c - 1);
}

// Returns false for a non-positive or unchanged shape; otherwise the overlapping top-left block is
// copied row by row into a zeroed grid.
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

// Bits are 0..7 within a cell; bad cells or bits read false and are not written.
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

}  // namespace vrk

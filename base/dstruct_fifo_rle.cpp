#include "base/dstruct.h"
#include "base/dstruct_p.h"

#include "base/streams.h"
#include "base/univconst.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <cstdint>

namespace vrk {

using namespace dstruct_detail;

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

}  // namespace vrk

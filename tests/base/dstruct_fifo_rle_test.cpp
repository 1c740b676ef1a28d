/*
 * Tests TFifo, a byte ring that holds one less byte than its size, and TRLEncoder, a run-length
 * coder that hands its output out in blocks of BufLeng bytes. The fifo tests fill and empty the
 * ring through PutByte and GetByte, then cover ForceByte, SenseByte, LoadBack, resizing and Clear.
 * The coder tests call Encode or Decode, take full blocks with GetResult, and then take the rest
 * by calling Finish until it returns a short block. EncodeAll and DecodeAll wrap that order, so
 * each case can compare the exact coded bytes and check that decoding restores the data.
 */
#include "base/dstruct.h"

#include "platform/sysutils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vrk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- TFifo -------------------------------------------------------------------

Bytes Drain(TFifo& fifo)
{
  // Reads until GetByte fails, so the fifo is empty afterwards and the bytes come out oldest
  // first.
  Bytes out;
  std::uint8_t b;
  while (fifo.GetByte(b))
    out.push_back(b);
  return out;
}

TEST(Fifo, HoldsSizeLessOneAndForceDropsTheOldest)
{
  TFifo fifo(nullptr);
  // A new fifo has size 256.
  EXPECT_EQ(fifo.Size(), 256);
  fifo.SetSize(4);
  EXPECT_TRUE(fifo.PutByte(1));
  EXPECT_TRUE(fifo.PutByte(2));
  EXPECT_TRUE(fifo.PutByte(3));
  // Size 4 holds three bytes, so the fourth PutByte is refused.
  EXPECT_FALSE(fifo.PutByte(4));
  EXPECT_EQ(fifo.CountBytes(), 3);
  // On a full fifo ForceByte drops the oldest byte (1) and returns true because it dropped one.
  EXPECT_TRUE(fifo.ForceByte(5));
  EXPECT_EQ(Drain(fifo), (Bytes{2, 3, 5}));
  EXPECT_FALSE(fifo.ForceByte(6));  // room was there: nothing dropped
  EXPECT_EQ(Drain(fifo), (Bytes{6}));
  // A failed GetByte leaves its output byte untouched.
  std::uint8_t b = 99;
  EXPECT_FALSE(fifo.GetByte(b));
  EXPECT_EQ(b, 99);
}

TEST(Fifo, WrapsAroundTheRing)
{
  TFifo fifo(nullptr);
  fifo.SetSize(5);
  Bytes expected, got;
  // Each round puts two bytes and takes one, and takes a second whenever three are held, so at
  // most 4 bytes are ever held (the capacity of size 5) while the indices wrap the ring many
  // times.
  for (int k = 0; k < 50; ++k) {
    ASSERT_TRUE(fifo.PutByte(static_cast<std::uint8_t>(k)));
    ASSERT_TRUE(fifo.PutByte(static_cast<std::uint8_t>(k + 100)));
    expected.push_back(static_cast<std::uint8_t>(k));
    expected.push_back(static_cast<std::uint8_t>(k + 100));
    std::uint8_t b;
    ASSERT_TRUE(fifo.GetByte(b));
    got.push_back(b);
    if (fifo.CountBytes() == 3) {
      ASSERT_TRUE(fifo.GetByte(b));
      got.push_back(b);
    }
  }
  const Bytes rest = Drain(fifo);
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_EQ(got, expected);
}

TEST(Fifo, SenseByteLooksWithoutTaking)
{
  TFifo fifo(nullptr);
  fifo.SetSize(4);
  std::uint8_t first;
  fifo.PutByte(9);
  fifo.GetByte(first);  // moves the read index off 0
  for (std::uint8_t b : {10, 11, 12})
    fifo.PutByte(b);
  struct Case {
    int i;
    bool found;
    std::uint8_t value;
  };
  // The index counts from the oldest byte: 0 is 10 and 2 is the newest, 12. Both -1 and 3 (equal
  // to the count) are out of range, return false and leave b at 0.
  const Case cases[] = {{-1, false, 0}, {0, true, 10}, {2, true, 12}, {3, false, 0}};
  for (const auto& c : cases) {
    std::uint8_t b = 0;
    EXPECT_EQ(fifo.SenseByte(c.i, b), c.found) << c.i;
    EXPECT_EQ(b, c.value) << c.i;
  }
  EXPECT_EQ(fifo.CountBytes(), 3);
}

TEST(Fifo, LoadBackPutsInFrontAndRefusesWhenFull)
{
  struct Case {
    const char* name;
    Bytes before;
    bool accepted;
    Bytes after;
  };
  // LoadBack puts 7 in front of the oldest byte so it is read first. With 3 bytes held at size 4
  // the fifo is full, so it is refused and the content is unchanged.
  const Case cases[] = {
      {"empty", {}, true, {7}},
      {"one held", {1}, true, {7, 1}},
      {"two held", {1, 2}, true, {7, 1, 2}},
      {"full", {1, 2, 3}, false, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    TFifo fifo(nullptr);
    fifo.SetSize(4);
    for (auto b : c.before)
      fifo.PutByte(b);
    EXPECT_EQ(fifo.LoadBack(7), c.accepted) << c.name;
    EXPECT_EQ(Drain(fifo), c.after) << c.name;
  }
}

TEST(Fifo, ResizeKeepsTheNewestThatFit)
{
  struct Case {
    const char* name;
    int size;
    Bytes kept;
  };
  // The content starts as 3, 4, 5, 6 wrapped around the ring. Sizes 10 and 5 keep all four, since
  // size 5 holds 4. Size 3 holds only 2, so the two newest, 5 and 6, stay. Size 1 is refused and
  // nothing changes.
  const Case cases[] = {
      {"grow", 10, {3, 4, 5, 6}},
      {"shrink to fit exactly", 5, {3, 4, 5, 6}},
      {"shrink below content", 3, {5, 6}},
      {"refused below two", 1, {3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    TFifo fifo(nullptr);
    fifo.SetSize(6);
    for (std::uint8_t b = 1; b <= 5; ++b)
      fifo.PutByte(b);
    std::uint8_t b;
    fifo.GetByte(b);
    fifo.GetByte(b);
    fifo.PutByte(6);  // content 3..6 wraps the ring's end
    fifo.SetSize(c.size);
    EXPECT_EQ(Drain(fifo), c.kept) << c.name;
    // After the fifo is drained, each case still has room for a new byte, whatever size was
    // chosen.
    EXPECT_TRUE(fifo.PutByte(42)) << c.name;
  }
}

TEST(Fifo, ClearEmpties)
{
  TFifo fifo(nullptr);
  fifo.PutByte(1);
  fifo.PutByte(2);
  fifo.Clear();
  EXPECT_EQ(fifo.CountBytes(), 0);
  EXPECT_TRUE(Drain(fifo).empty());
}

// ---- TRLEncoder --------------------------------------------------------------

// Takes every complete block the coder holds.
void TakeBlocks(TRLEncoder& coder, Bytes& out)
{
  // Collects blocks until GetResult gives an empty one, and checks that each block it hands out is
  // exactly BufLeng bytes.
  for (;;) {
    // The block is made fresh on each pass because GetResult leaves it as it was when no full
    // block is ready, as BlocksComeOutOnlyWhenFull checks.
    Bytes block;
    coder.GetResult(block);
    if (block.empty())
      return;
    EXPECT_EQ(static_cast<int>(block.size()), coder.BufLeng());
    out.insert(out.end(), block.begin(), block.end());
  }
}

void FinishInto(TRLEncoder& coder, Bytes& out)
{
  Bytes block;
  int n;
  // Finish returns the number of bytes it put in the block. A return equal to BufLeng means more
  // may follow, so it is called again until a shorter block, possibly empty, comes back.
  do {
    n = coder.Finish(block);
    ASSERT_EQ(static_cast<int>(block.size()), n);
    out.insert(out.end(), block.begin(), block.end());
  } while (n == coder.BufLeng());
}

Bytes EncodeAll(const Bytes& data, int bufLeng = 256)
{
  TRLEncoder coder(nullptr);
  coder.SetBufLeng(bufLeng);
  Bytes out;
  // The encoder gets all the data in one call, while DecodeAll feeds the coder one byte at a time
  // and collects blocks whenever Decode returns true.
  coder.Encode(data, static_cast<int>(data.size()));
  TakeBlocks(coder, out);
  FinishInto(coder, out);
  return out;
}

Bytes DecodeAll(const Bytes& coded, int bufLeng = 256)
{
  TRLEncoder coder(nullptr);
  coder.SetBufLeng(bufLeng);
  Bytes out;
  for (auto b : coded)
    if (coder.Decode(b))
      TakeBlocks(coder, out);
  FinishInto(coder, out);
  return out;
}

TEST(RLEncoder, CodesTheMarkerByteAndShortRuns)
{
  struct Case {
    const char* name;
    Bytes data;
    Bytes coded;
  };
  // Runs of three or more, and any run of the marker 0xA5, become the triple marker, count, value,
  // while shorter runs of other bytes stay literal. The run still pending at Finish is always
  // written as a triple, so empty input gives 0xA5, 0, 0 and a run of exactly 255 ends with a
  // zero-count triple. Counts stop at 255, so 300 splits into 255 + 45.
  const Case cases[] = {
      {"mixed runs", {1, 1, 1, 1, 2, 0xA5, 3}, {0xA5, 4, 1, 2, 0xA5, 1, 0xA5, 0xA5, 1, 3}},
      {"pairs stay literal", {7, 7, 8, 9}, {7, 7, 8, 0xA5, 1, 9}},
      {"marker pair", {0xA5, 0xA5, 0}, {0xA5, 2, 0xA5, 0xA5, 1, 0}},
      {"marker last", {4, 0xA5}, {4, 0xA5, 1, 0xA5}},
      {"run of 255 closes with an empty triple", Bytes(255, 9), {0xA5, 255, 9, 0xA5, 0, 9}},
      {"run of 300", Bytes(300, 9), {0xA5, 255, 9, 0xA5, 45, 9}},
      {"nothing", {}, {0xA5, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeAll(c.data), c.coded) << c.name;
    EXPECT_EQ(DecodeAll(c.coded), c.data) << c.name;
  }
}

Bytes RandomBytes(int n, int alphabet)
{
  Bytes data;
  for (int k = 0; k < n; ++k) {
    // Values start at 0xA3, so a small alphabet reaches the marker byte 0xA5, and each value is
    // repeated to make short runs.
    const auto b = static_cast<std::uint8_t>(0xA3 + Random(alphabet));
    data.insert(data.end(), static_cast<std::size_t>(1 + Random(4)), b);
  }
  return data;
}

TEST(RLEncoder, RoundTripsWithAnyBlockLength)
{
  // A fixed seed makes the random cases the same on every run.
  SetRandSeed(1234);
  Bytes longRuns;
  for (int k = 0; k < 20; ++k)
    longRuns.insert(longRuns.end(), static_cast<std::size_t>(200 + Random(2000)),
                    static_cast<std::uint8_t>(k % 3 == 0 ? 0xA5 : k));
  Bytes noise;
  for (int k = 0; k < 5000; ++k)
    noise.push_back(static_cast<std::uint8_t>(Random(256)));
  struct Case {
    const char* name;
    Bytes data;
    int bufLeng;
  };
  // Block lengths of 1, 2 and 3 split triples across blocks, and the same block length is used for
  // encoding and decoding.
  const Case cases[] = {
      {"short runs around the marker", RandomBytes(3000, 5), 256},
      {"noise", noise, 256},
      {"long runs in one call, small blocks", longRuns, 16},
      {"long runs, one-byte blocks", longRuns, 1},
      {"markers only", Bytes(1000, 0xA5), 3},
      {"noise, block of two", noise, 2},
  };
  for (const auto& c : cases) {
    const Bytes coded = EncodeAll(c.data, c.bufLeng);
    EXPECT_EQ(DecodeAll(coded, c.bufLeng), c.data) << c.name;
  }
}

TEST(RLEncoder, BlocksComeOutOnlyWhenFull)
{
  TRLEncoder coder(nullptr);
  coder.SetBufLeng(4);
  const Bytes data = {1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(coder.Encode(data, 3));  // 1, 2 written; 3 pending
  // The 42 shows that GetResult leaves the block untouched while no full block is ready.
  Bytes block = {42};
  coder.GetResult(block);
  EXPECT_EQ(block, Bytes{42});
  EXPECT_TRUE(coder.Encode(data, 99));  // count beyond the data is cut
  coder.GetResult(block);
  // The second call sends all six bytes again after the pending 3, so the first 4-byte block is 1,
  // 2, 3, 1.
  EXPECT_EQ(block, (Bytes{1, 2, 3, 1}));
  EXPECT_EQ(coder.Finish(block), 4);  // 2 3 4 5, then the closing triple
  EXPECT_EQ(block, (Bytes{2, 3, 4, 5}));
  EXPECT_EQ(coder.Finish(block), 3);
  EXPECT_EQ(block, (Bytes{0xA5, 1, 6}));
  EXPECT_EQ(coder.Finish(block), 0);  // drained: no further closing triple
  EXPECT_TRUE(block.empty());
}

TEST(RLEncoder, ResetForgetsRunAndDecoderState)
{
  TRLEncoder coder(nullptr);
  const Bytes data = {1, 1};
  coder.Encode(data, 2);
  coder.Decode(0xA5);  // the decoder now expects a count
  // Reset drops both the pending run of 1s and the decoder's wait for a count, so the 5 that
  // follows is a plain literal.
  coder.Reset();
  coder.Decode(5);
  Bytes block;
  EXPECT_EQ(coder.Finish(block), 1);
  EXPECT_EQ(block, Bytes{5});
}

TEST(RLEncoder, SetBufLengClearsAndRefusesBelowOne)
{
  TRLEncoder coder(nullptr);
  EXPECT_EQ(coder.BufLeng(), 256);
  coder.Decode(1);
  // A length of 0 is refused and 256 stays. The accepted SetBufLeng(8) drops what Decode(1) left,
  // so Finish has nothing to return.
  coder.SetBufLeng(0);
  EXPECT_EQ(coder.BufLeng(), 256);
  coder.SetBufLeng(8);
  EXPECT_EQ(coder.BufLeng(), 8);
  Bytes block;
  EXPECT_EQ(coder.Finish(block), 0);
}

}  // namespace
}  // namespace vrk

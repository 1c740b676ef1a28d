#include "base/dstruct.h"

#include "platform/sysutils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vrk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- TBitFld -----------------------------------------------------------------

TEST(BitFld, BoundsOfADefaultField)
{
  TBitFld field(nullptr);
  EXPECT_EQ(field.Size(), 1000);
  EXPECT_FALSE(field.GetBit(1000));
  field.SetBit(1000, true);
  EXPECT_TRUE(field.GetBit(1000));
  field.SetBit(1001, true);
  field.SetBit(-1, true);
  EXPECT_FALSE(field.GetBit(1001));
  EXPECT_FALSE(field.GetBit(-1));
  field.SetBit(0, true);
  EXPECT_EQ(field.CountTrueBits(), 2);
  EXPECT_EQ(field.FirstTrueBit(), 0);
  field.ToggleBit(0);
  field.ToggleBit(1001);
  EXPECT_EQ(field.FirstTrueBit(), 1000);
  field.SetBit(1000, false);
  EXPECT_EQ(field.FirstTrueBit(), -1);
  EXPECT_EQ(field.CountTrueBits(), 0);
}

TEST(BitFld, QueriesIgnoreBitsAboveSize)
{
  TBitFld field(nullptr);
  field.SetSize(10);
  field.Invert();  // sets bits 0..15
  EXPECT_EQ(field.CountTrueBits(), 11);
  field.RandomFill(100);  // every byte of the storage
  for (int i = 0; i <= 10; ++i)
    field.SetBit(i, false);
  EXPECT_EQ(field.CountTrueBits(), 0);
  EXPECT_EQ(field.FirstTrueBit(), -1);
}

TEST(BitFld, GrowingDoesNotExposeStaleBits)
{
  struct Case {
    const char* name;
    int from, via, to;
  };
  const Case cases[] = {
      {"grow within the spare byte", 10, 10, 20},
      {"grow far", 10, 10, 1000},
      {"shrink then grow back", 100, 10, 100},
  };
  for (const auto& c : cases) {
    TBitFld field(nullptr);
    field.SetSize(c.from);
    field.RandomFill(100);
    field.SetSize(c.via);
    field.SetSize(c.to);
    EXPECT_EQ(field.CountTrueBits(), c.via + 1) << c.name;
    EXPECT_FALSE(field.GetBit(c.via + 1)) << c.name;
  }
}

TEST(BitFld, SetSizeKeepsBitsAndRefusesBelowOne)
{
  TBitFld field(nullptr);
  field.SetBit(7, true);
  field.SetBit(900, true);
  for (int n : {0, -5}) {
    field.SetSize(n);
    EXPECT_EQ(field.Size(), 1000);
  }
  field.SetSize(5000);
  EXPECT_TRUE(field.GetBit(7));
  EXPECT_TRUE(field.GetBit(900));
  EXPECT_EQ(field.CountTrueBits(), 2);
  field.SetSize(8);
  EXPECT_TRUE(field.GetBit(7));
  EXPECT_EQ(field.CountTrueBits(), 1);
}

TEST(BitFld, RandomFillSetsTheAskedShare)
{
  struct Case {
    double percent;
    int count;
  };
  // Above half the field starts full (Size + 1 bits) and Size - n are cleared.
  const Case cases[] = {{0, 0}, {-5, 0}, {50, 500}, {12.34, 123}, {75, 751}, {100, 1001}, {250, 1001}};
  SetRandSeed(4711);
  for (const auto& c : cases) {
    TBitFld field(nullptr);
    field.RandomFill(c.percent);
    EXPECT_EQ(field.CountTrueBits(), c.count) << c.percent;
  }
}

TEST(BitFld, CombineWithEachOperation)
{
  struct Case {
    TLogicOp op;
    std::vector<int> set;  // bits set in 0..15 afterwards
  };
  // self has bits 0 and 1, other has bits 1 and 2 (and bit 12 for the high byte)
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  auto without = [&](std::vector<int> drop) {
    std::vector<int> r;
    for (int b : all)
      if (std::find(drop.begin(), drop.end(), b) == drop.end())
        r.push_back(b);
    return r;
  };
  const Case cases[] = {
      {loAND, {1}},
      {loOR, {0, 1, 2, 12}},
      {loXOR, {0, 2, 12}},
      {loANDNot, {0}},
      {loORNot, without({2, 12})},
      {loXORNot, without({0, 2, 12})},
  };
  for (const auto& c : cases) {
    TBitFld self(nullptr), other(nullptr);
    self.SetSize(15);
    other.SetSize(15);
    self.SetBit(0, true);
    self.SetBit(1, true);
    other.SetBit(1, true);
    other.SetBit(2, true);
    other.SetBit(12, true);
    self.CombineWith(&other, c.op);
    std::vector<int> got;
    for (int i = 0; i <= 15; ++i)
      if (self.GetBit(i))
        got.push_back(i);
    EXPECT_EQ(got, c.set) << int(c.op);
  }
}

TEST(BitFld, CombineWithDifferentSizeOrNothingChangesNothing)
{
  TBitFld self(nullptr), other(nullptr);
  other.SetSize(999);
  self.SetBit(3, true);
  self.CombineWith(&other, loAND);
  self.CombineWith(nullptr, loAND);
  EXPECT_TRUE(self.GetBit(3));
}

// ---- TByteMatrix -------------------------------------------------------------

struct MatrixFixture : ::testing::Test {
  MatrixFixture()
  {
    matrix.OnChange = [this](TObject* sender) {
      EXPECT_EQ(sender, &matrix);
      ++changes;
    };
  }
  TByteMatrix matrix{nullptr};
  int changes = 0;
};

TEST_F(MatrixFixture, ResizeKeepsBytesAndReportsChange)
{
  EXPECT_EQ(matrix.NrOfColumns(), 1);
  EXPECT_EQ(matrix.NrOfRows(), 1);
  ASSERT_TRUE(matrix.Resize(3, 2));
  matrix.SetByte(2, 2, 22);
  matrix.SetByte(3, 1, 31);
  changes = 0;

  struct Case {
    const char* name;
    int cols, rows;
    bool result;
  };
  const Case cases[] = {
      {"same size", 3, 2, false},
      {"no columns", 0, 2, false},
      {"negative rows", 3, -1, false},
      {"grow both", 5, 4, true},
      {"shrink columns", 2, 4, true},
  };
  int expectedChanges = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(matrix.Resize(c.cols, c.rows), c.result) << c.name;
    expectedChanges += c.result;
    EXPECT_EQ(changes, expectedChanges) << c.name;
  }
  EXPECT_EQ(matrix.NrOfColumns(), 2);
  EXPECT_EQ(matrix.NrOfRows(), 4);
  EXPECT_EQ(matrix.GetByte(2, 2), 22);
  EXPECT_EQ(matrix.GetByte(3, 1), 0);  // column 3 went away
  EXPECT_EQ(matrix.GetByte(2, 4), 0);
}

TEST_F(MatrixFixture, SettersRaiseSizeBelowOneToOne)
{
  matrix.SetNrCols(4);
  matrix.SetNrRows(3);
  EXPECT_EQ(matrix.NrOfColumns(), 4);
  EXPECT_EQ(matrix.NrOfRows(), 3);
  matrix.SetNrCols(0);
  matrix.SetNrRows(-7);
  EXPECT_EQ(matrix.NrOfColumns(), 1);
  EXPECT_EQ(matrix.NrOfRows(), 1);
}

TEST_F(MatrixFixture, OutsideAccessIsIgnoredWithoutEvent)
{
  matrix.Resize(2, 2);
  changes = 0;
  struct Pos {
    int c, r, bit;
  };
  const Pos outside[] = {{0, 1, 0}, {3, 1, 0}, {1, 0, 0}, {1, 3, 0}, {1, 1, -1}, {1, 1, 8}};
  for (const auto& p : outside) {
    if (p.bit == 0)
      matrix.SetByte(p.c, p.r, 0xFF);
    matrix.SetBit(p.c, p.r, p.bit, true);
    matrix.ToggleBit(p.c, p.r, p.bit);
    EXPECT_FALSE(matrix.GetBit(p.c, p.r, p.bit));
    EXPECT_EQ(matrix.GetByte(p.c, p.r), 0);
  }
  EXPECT_EQ(changes, 0);
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 2; ++r)
      EXPECT_EQ(matrix.GetByte(c, r), 0);
}

TEST_F(MatrixFixture, BitsAndFill)
{
  matrix.Resize(2, 3);
  changes = 0;
  matrix.SetBit(2, 3, 7, true);
  matrix.SetBit(2, 3, 0, true);
  matrix.ToggleBit(2, 3, 0);
  matrix.ToggleBit(2, 3, 1);
  EXPECT_EQ(matrix.GetByte(2, 3), 0x82);
  EXPECT_TRUE(matrix.GetBit(2, 3, 7));
  EXPECT_FALSE(matrix.GetBit(2, 3, 0));
  EXPECT_EQ(changes, 4);
  matrix.Fill(0x5A);
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(matrix.GetByte(1, 1), 0x5A);
  EXPECT_EQ(matrix.GetByte(2, 3), 0x5A);
}

TEST_F(MatrixFixture, CombineWithNeedsTheSameShapeAndFiresNothing)
{
  matrix.Resize(2, 2);
  matrix.Fill(0x0F);
  TByteMatrix other(nullptr);
  other.Resize(2, 2);
  other.Fill(0x3C);
  other.SetByte(2, 2, 0xFF);
  changes = 0;
  matrix.CombineWith(&other, loXOR);
  EXPECT_EQ(matrix.GetByte(1, 1), 0x33);
  EXPECT_EQ(matrix.GetByte(2, 2), 0xF0);
  EXPECT_EQ(changes, 0);

  TByteMatrix transposed(nullptr);
  transposed.Resize(4, 1);
  matrix.CombineWith(&transposed, loAND);
  matrix.CombineWith(nullptr, loAND);
  EXPECT_EQ(matrix.GetByte(1, 1), 0x33);
}

// ---- TFifo -------------------------------------------------------------------

Bytes Drain(TFifo& fifo)
{
  Bytes out;
  std::uint8_t b;
  while (fifo.GetByte(b))
    out.push_back(b);
  return out;
}

TEST(Fifo, HoldsSizeLessOneAndForceDropsTheOldest)
{
  TFifo fifo(nullptr);
  EXPECT_EQ(fifo.Size(), 256);
  fifo.SetSize(4);
  EXPECT_TRUE(fifo.PutByte(1));
  EXPECT_TRUE(fifo.PutByte(2));
  EXPECT_TRUE(fifo.PutByte(3));
  EXPECT_FALSE(fifo.PutByte(4));
  EXPECT_EQ(fifo.CountBytes(), 3);
  EXPECT_TRUE(fifo.ForceByte(5));
  EXPECT_EQ(Drain(fifo), (Bytes{2, 3, 5}));
  EXPECT_FALSE(fifo.ForceByte(6));  // room was there: nothing dropped
  EXPECT_EQ(Drain(fifo), (Bytes{6}));
  std::uint8_t b = 99;
  EXPECT_FALSE(fifo.GetByte(b));
  EXPECT_EQ(b, 99);
}

TEST(Fifo, WrapsAroundTheRing)
{
  TFifo fifo(nullptr);
  fifo.SetSize(5);
  Bytes expected, got;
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
  for (;;) {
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
    const auto b = static_cast<std::uint8_t>(0xA3 + Random(alphabet));
    data.insert(data.end(), static_cast<std::size_t>(1 + Random(4)), b);
  }
  return data;
}

TEST(RLEncoder, RoundTripsWithAnyBlockLength)
{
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
  Bytes block = {42};
  coder.GetResult(block);
  EXPECT_EQ(block, Bytes{42});
  EXPECT_TRUE(coder.Encode(data, 99));  // count beyond the data is cut
  coder.GetResult(block);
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
  coder.SetBufLeng(0);
  EXPECT_EQ(coder.BufLeng(), 256);
  coder.SetBufLeng(8);
  EXPECT_EQ(coder.BufLeng(), 8);
  Bytes block;
  EXPECT_EQ(coder.Finish(block), 0);
}

}  // namespace
}  // namespace vrk

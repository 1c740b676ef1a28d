/*
 * Tests TBitFld, a bit field addressed 0..Size inclusive, and TByteMatrix, a 1-based column-by-row
 * grid of bytes that reports edits through OnChange. For the field, the tests check that
 * out-of-range access is ignored and that counts and searches skip storage bits above Size. They
 * also check that resizing neither loses kept bits nor exposes old ones, that random fills follow
 * a percentage, and that fields of equal size combine. The matrix tests use a fixture that counts
 * OnChange calls to check which operations fire it and that off-grid access changes nothing.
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

// ---- TBitFld -----------------------------------------------------------------

TEST(BitFld, BoundsOfADefaultField)
{
  // A default field holds bits 0..1000, which is 1001 bits. Writes outside that range are ignored
  // and reads there give false, so ToggleBit(1001) has no effect.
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
  // Size 10 covers bits 0..10, but the storage spans 16 bits. Random bits in 11..15 must not be
  // counted or found once bits 0..10 are cleared.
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

// Filling at 100% sets every bit 0..via before the field grows again. Exactly via + 1 bits must
// remain, with nothing above via reappearing.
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

// Sizes below 1 are ignored. Growing keeps set bits, and shrinking to 8 drops bit 900 but keeps
// bit 7, which lies inside 0..8.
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

// At or below half, trunc(percent × Size / 100) bits are set: 12.34 gives 123.4, so 123 bits. At
// 75 that value is 750, and clearing 1000 - 750 of the 1001 bits leaves 751. Percentages below 0
// set nothing, and those above 100 set all.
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

// The Not operations invert the other field before combining, across all 16 bits 0..15. Bit 12 in
// other checks that the second storage byte is combined too.
TEST(BitFld, CombineWithEachOperation)
{
  struct Case {
    TLogicOp op;
    std::vector<int> set;  // bits set in 0..15 afterwards
  };
  // self has bits 0 and 1, other has bits 1 and 2 (and bit 12 for the high byte)
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // Returns every bit of 0..15 that is not listed in drop.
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

// The sizes 1000 and 999 differ, so combining is skipped, as it is for a null field. Bit 3 must
// survive both calls.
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
  // Every OnChange call must name this matrix as its sender. Tests reset the counter after their
  // setup steps.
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

// The matrix starts at 1×1. Resize returns false and fires nothing for an unchanged size or a
// dimension below 1; each real resize fires once. Bytes keep their column and row, so dropping
// column 3 loses 31, and new cells read 0.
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

// Unlike Resize, which refuses sizes below 1, these setters raise them to 1.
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

// The positions lie just past each edge, or use bit numbers -1 and 8. SetByte is tried only on the
// bit-0 rows. None of these calls may alter a cell or fire OnChange.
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

// Each SetBit and ToggleBit fires one event, and Fill fires one. Bit 7 gives 0x80, bit 0 is set
// then toggled off, and toggling bit 1 adds 0x02, making 0x82.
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

// XOR gives 0x0F ^ 0x3C = 0x33 and 0x0F ^ 0xFF = 0xF0, without any OnChange. A 4×1 matrix has the
// same cell count but a different shape, so it is ignored, as is null.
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


}  // namespace
}  // namespace vrk

/*
 * Tests of the chart's item list, each on its own chart from MakeChart with the default 100 by 100
 * range on layer 1. The current stamps (colour, fill, pen, width, class, tag, layer, transparency)
 * are set first, items are added, and everything is read back through ItemAt, which copies one
 * item out with GetItem. Whether a field came through is judged only by what ItemAt returns, and
 * doubles are compared bit for bit where NaN or negative zero must survive. Further tests check
 * refused stamps, capacity growth, removals, index checks, nearest-item search and sharing a list
 * between two charts.
 */
#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/univconst.h"
#include "base/vrkcolors.h"

#include "dadive_fixture.h"

using namespace vrk;
using vrk::test::ItemAt;
using vrk::test::MakeChart;

// Every stamp set before the additions lands on all twelve items; only the coordinates, the fill
// and the transparency vary by kind, as the table below lists.
TEST(DAdiveModel, OperationsStampTheirItems)
{
  auto chart = MakeChart();
  chart->SetDataColor(clRed);
  chart->SetFillColor(clBlue);
  chart->SetPenStyle(psDash);
  chart->SetLineWidth(3);
  chart->SetClassDefault(7);
  chart->SetItemTag(42);
  chart->SetCurrentLayer(5);
  chart->SetTransparentItems(true);

  chart->MoveTo(1, 2);
  chart->DrawTo(3, 4);
  chart->AddLine(1, 2, 3, 4);
  chart->AddRectangle(1, 2, 3, 4);
  chart->AddEllipse(0, 0, 2, 1);
  chart->AddMark(5, 6, 9);
  chart->AddText(7, 8, 12, "hello");
  chart->AddFramedRect(1, 2, 3, 4, fsRaised, clGray, clWhite);
  chart->AddBar3D(1, 2, 3, 4, 45, 10);
  // The relative moves keep the offsets as given in X1 and Y1, here (-3, 4) and (5, -6), not a
  // position added to the previous point.
  chart->MoveRel(-3, 4);
  chart->DrawRel(5, -6);
  chart->AddArrow(1, 2, 3, 4, 8, true);

  struct Case {
    int kind;
    double x1, y1, x2, y2;
    bool hasFill;
    bool transparent;
  };
  // In call order: MoveTo 8, DrawTo 3, AddLine 2, AddRectangle 4, AddEllipse 9, AddMark 1, AddText
  // 7, AddFramedRect 5, AddBar3D 6, MoveRel 12, DrawRel 13, AddArrow 14. Point-like kinds keep X2
  // and Y2 at 0.
  const Case cases[] = {
      {8, 1, 2, 0, 0, false, false},  {3, 3, 4, 0, 0, true, false},   {2, 1, 2, 3, 4, true, false},
      {4, 1, 2, 3, 4, true, true},    {9, 0, 0, 2, 1, true, true},    {1, 5, 6, 0, 0, false, false},
      {7, 7, 8, 0, 0, false, false},  {5, 1, 2, 3, 4, true, false},   {6, 1, 2, 3, 4, true, false},
      {12, -3, 4, 0, 0, false, false}, {13, 5, -6, 0, 0, true, false}, {14, 1, 2, 3, 4, true, true},
  };
  ASSERT_EQ(chart->NumItems(), 12);
  for (int i = 0; i < 12; ++i) {
    const Case& c = cases[i];
    const TDAdiveItem it = ItemAt(*chart, i);
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(it.Kind, c.kind);
    EXPECT_EQ(it.X1, c.x1);
    EXPECT_EQ(it.Y1, c.y1);
    EXPECT_EQ(it.X2, c.x2);
    EXPECT_EQ(it.Y2, c.y2);
    EXPECT_EQ(it.Color, clRed);
    EXPECT_EQ(it.PenStyle, psDash);
    EXPECT_EQ(it.LineWidth, 3);
    EXPECT_EQ(it.ClassNo, 7);
    EXPECT_EQ(it.Tag, 42);
    EXPECT_EQ(it.Layer, 5);
    // Kinds that take no fill report 0 rather than the blue that was set; only rectangle, ellipse
    // and arrow report the transparency.
    EXPECT_EQ(it.FillColor, c.hasFill ? clBlue : 0);
    EXPECT_EQ(it.Transparent, c.transparent);
  }
  // Kind-specific extras: the mark number, the text size 12 in KindValue, the bar's 45 and 10, and
  // the arrow's head size 8 in KindValue.
  EXPECT_EQ(ItemAt(*chart, 5).Mark, 9);
  EXPECT_EQ(ItemAt(*chart, 6).KindValue, 12);
  EXPECT_EQ(ItemAt(*chart, 6).Text, "hello");
  EXPECT_EQ(ItemAt(*chart, 7).FrameStyle, fsRaised);
  EXPECT_EQ(ItemAt(*chart, 7).FrameColorDark, clGray);
  EXPECT_EQ(ItemAt(*chart, 7).FrameColorLight, clWhite);
  EXPECT_EQ(ItemAt(*chart, 8).KindValue, 45);
  EXPECT_EQ(ItemAt(*chart, 8).KindValue2, 10);
  EXPECT_EQ(ItemAt(*chart, 11).KindValue, 8);
  // LastItemKind gives the kind of the newest item, here the arrow's 14.
  EXPECT_EQ(chart->LastItemKind(), 14);
}

TEST(DAdiveModel, TextKeepsFifteenCharacters)
{
  auto chart = MakeChart();
  // Twenty ASCII characters come back as their first fifteen.
  chart->AddText(0, 0, 10, "abcdefghijklmnopqrst");
  chart->AddText(0, 0, 10, "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC"
                           "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4");
  EXPECT_EQ(ItemAt(*chart, 0).Text, "abcdefghijklmno");
  // Fifteen two-byte characters, not fifteen bytes.
  EXPECT_EQ(ItemAt(*chart, 1).Text.size(), 30u);
}

// A refused value leaves the previous stamp in place: class 255 keeps 3, and layers 17 and 0 both
// leave the default layer 1.
TEST(DAdiveModel, RefusedStampsAreIgnored)
{
  auto chart = MakeChart();
  chart->SetClassDefault(3);
  chart->SetClassDefault(255);
  EXPECT_EQ(chart->ClassDefault(), 3);
  // Alloc sizes of 0, below 0 and above 1000000 are refused and the default 1000 stays; 1000000
  // itself is accepted.
  for (int bad : {0, -5, 1000001}) {
    chart->SetAllocSize(bad);
    EXPECT_EQ(chart->AllocSize(), 1000) << bad;
  }
  chart->SetAllocSize(1000000);
  EXPECT_EQ(chart->AllocSize(), 1000000);
  chart->SetCurrentLayer(17);
  chart->SetCurrentLayer(0);
  EXPECT_EQ(chart->CurrentLayer(), 1);
}

// Points added one by one take a short way only where nothing else is owed:
// tagged, under a limit, added through a chart sharing another's list, or at
// a capacity step, each still lands as a whole item, across the boundaries
// of the blocks the items are kept in.
TEST(DAdiveModel, PointsAddedOneByOneLandWhole)
{
  struct Case {
    const char* what;
    std::int32_t tag;
    // tag, keep and allocSize are set on the adding chart before the first point; shared makes it
    // append into the owner's list.
    int keep;  // 0: no limit
    bool shared;
    int allocSize;
  };
  constexpr int kPoints = 5000;
  for (const Case& c : {Case{"plain", 0, 0, false, 1000}, Case{"tagged", 5, 0, false, 1000},
                        Case{"kept", 0, 1500, false, 1000}, Case{"shared", 0, 0, true, 1000},
                        Case{"capacity step every item", 0, 0, false, 1}}) {
    SCOPED_TRACE(c.what);
    auto owner = MakeChart();
    auto chart = MakeChart();
    // With a shared list the owner's count equals the adding chart's, which the check below relies
    // on; otherwise the owner stays empty.
    if (c.shared)
      chart->SetUseDataOf(owner.get());
    chart->SetItemTag(c.tag);
    chart->SetAllocSize(c.allocSize);
    if (c.keep > 0)
      chart->KeepLastItems(c.keep);
    chart->MoveTo(0, 0);
    for (int i = 1; i < kPoints; ++i)
      chart->DrawTo(i, i * 0.5);
    // With keep 1500 only points 3500 to 4999 remain, so index k holds point 3500 + k, e.g. k = 16
    // holds x 3516 and y 1758.
    const int kept = c.keep > 0 ? c.keep : kPoints;
    ASSERT_EQ(chart->NumItems(), kept);
    EXPECT_EQ(owner->NumItems(), c.shared ? kept : 0);
    EXPECT_GE(chart->ItemCapacity(), kept);
    for (const int k : {0, 1, 15, 16, 47, 48, 111, 112, kept - 1}) {
      const TDAdiveItem item = ItemAt(*chart, k);
      const int i = kPoints - kept + k;
      EXPECT_EQ(item.X1, i) << k;
      EXPECT_EQ(item.Y1, i * 0.5) << k;
      EXPECT_EQ(item.Tag, c.tag) << k;
      // The oldest kept point was added by DrawTo as kind 3 but reads back as kind 8 once the
      // items before it are dropped.
      EXPECT_EQ(item.Kind, k == 0 ? 8 : 3) << k;  // the first kept starts the curve
    }
  }
}

// The first item allocates one alloc step of 1000. Item 1001 grows capacity to 2000; after the
// step is set to 7, the 1000 further items make 2001, one past 2000, so capacity grows by 7 to
// 2007.
TEST(DAdiveModel, CapacityGrowsInAllocSizeSteps)
{
  auto chart = MakeChart();
  chart->DrawTo(0, 0);
  EXPECT_EQ(chart->ItemCapacity(), 1000);
  for (int i = 1; i < 1000; ++i)
    chart->DrawTo(i, i);
  EXPECT_EQ(chart->ItemCapacity(), 1000);
  chart->DrawTo(0, 0);
  EXPECT_EQ(chart->NumItems(), 1001);
  EXPECT_EQ(chart->ItemCapacity(), 2000);

  chart->SetAllocSize(7);
  for (int i = 0; i < 1000; ++i)
    chart->DrawTo(i, i);
  EXPECT_EQ(chart->ItemCapacity(), 2007);  // the 2001st item needs one more step
}

TEST(DAdiveModel, RemovingItems)
{
  auto chart = MakeChart();
  // On an empty list RemoveLastItem does nothing and does not throw.
  chart->RemoveLastItem();  // nothing to remove
  EXPECT_EQ(chart->NumItems(), 0);

  // Classes alternate 0, 1, 0, 1, 0, 1 for x 0 to 5, so removing class 1 drops x 1, 3 and 5 and
  // leaves x 0, 2, 4 at indices 0 to 2.
  for (int i = 0; i < 6; ++i) {
    chart->SetClassDefault(static_cast<std::uint8_t>(i % 2));
    chart->DrawTo(i, 0);
  }
  EXPECT_EQ(chart->RemoveItemsOfClass(9), 0);
  EXPECT_EQ(chart->NumItems(), 6);
  EXPECT_EQ(chart->RemoveItemsOfClass(1), 3);
  ASSERT_EQ(chart->NumItems(), 3);
  // Removal by class keeps the capacity; emptying the list with RemoveLastItem or ClearItems
  // brings it to 0.
  EXPECT_EQ(chart->ItemCapacity(), 1000);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(ItemAt(*chart, i).X1, 2.0 * i);  // order kept

  chart->RemoveLastItem();
  EXPECT_EQ(chart->NumItems(), 2);
  EXPECT_EQ(chart->ItemCapacity(), 1000);
  chart->RemoveLastItem();
  chart->RemoveLastItem();
  EXPECT_EQ(chart->NumItems(), 0);
  EXPECT_EQ(chart->ItemCapacity(), 0);

  chart->DrawTo(1, 1);
  chart->ClearItems();
  EXPECT_EQ(chart->NumItems(), 0);
  EXPECT_EQ(chart->ItemCapacity(), 0);
  // An empty list reports kind 0 as the last kind.
  EXPECT_EQ(chart->LastItemKind(), 0);
}

TEST(DAdiveModel, GetItemChecksItsIndex)
{
  auto chart = MakeChart();
  chart->DrawTo(1, 1);
  TDAdiveItem item;
  // With one item only index 0 is valid. Each bad index throws EVRKDAdiveError whose message names
  // the component, "Chart1" as MakeChart names it.
  for (int bad : {-1, 1, 1000}) {
    try {
      chart->GetItem(bad, item);
      ADD_FAILURE() << bad;
    } catch (const EVRKDAdiveError& e) {
      EXPECT_EQ(e.Message(), "Component \"Chart1\": invalid index into item list");
    }
  }
  EXPECT_NO_THROW(chart->GetItem(0, item));
}

// From (10, 10) the distances are 0 for item 0, 10 for item 1, 4 for items 2 and 4, and sqrt(18),
// about 4.24, for item 3.
TEST(DAdiveModel, FindNearestItem)
{
  auto chart = MakeChart();
  chart->MoveTo(10, 10);   // 0
  chart->DrawTo(20, 10);   // 1
  chart->SetClassDefault(4);
  chart->AddMark(10, 14, 1);  // 2
  chart->AddMark(13, 13, 1);  // 3
  chart->AddMark(10, 6, 1);   // 4: as near as item 2

  struct Case {
    const char* what;
    std::uint8_t kind;
    std::uint8_t classNo;
    int expected;
    double dist;
  };
  // Kind 10 matches every kind and 11 every kind but the move-to; class 255 matches every class.
  // Without a match the result is -1 and the distance is the square root of uc_MaxDouble.
  const Case cases[] = {
      {"any kind finds the move-to", 10, 255, 0, 0},
      {"kind 11 skips the move-to", 11, 255, 2, 4},
      {"kind filter", 3, 255, 1, 10},
      {"class filter", 10, 4, 2, 4},
      {"class 0", 10, 0, 0, 0},
      {"no match", 9, 255, -1, std::sqrt(static_cast<double>(uc_MaxDouble))},
      {"kind 0", 0, 255, -1, std::sqrt(static_cast<double>(uc_MaxDouble))},
  };
  for (const Case& c : cases) {
    double dist = -1;
    EXPECT_EQ(chart->FindNearestItem(10, 10, c.kind, c.classNo, dist), c.expected) << c.what;
    EXPECT_DOUBLE_EQ(dist, c.dist) << c.what;
  }
  // Equally near items: the first in the list wins.
  double dist = 0;
  // Kind 1 matches the three marks; items 2 and 4 both lie at distance 4, and the earlier, 2, is
  // returned.
  EXPECT_EQ(chart->FindNearestItem(10, 10, 1, 255, dist), 2);
}

// The list keeps points per item, attributes per run and the rarer fields
// only for the items that set them; every record must come back whole, in
// order, after items around it are removed.
TEST(DAdiveModel, EveryFieldSurvivesRemovals)
{
  auto chart = MakeChart();
  chart->SetTransparentItems(true);
  // step % 9 picks the kind; the colour changes with each step so every item differs, and steps
  // with step % 3 == 1 go to class 1.
  const auto add = [&](std::uint8_t classNo, int step) {
    chart->SetClassDefault(classNo);
    chart->SetDataColor(static_cast<TColor>(0x102030 + step));
    switch (step % 9) {
      case 0: chart->MoveTo(step, -step); break;
      case 1: chart->DrawTo(step, 0.5 * step); break;
      case 2: chart->AddMark(step, 1, static_cast<std::uint8_t>(step % 50)); break;
      case 3: chart->AddText(step, 2, 12, "label " + std::to_string(step)); break;
      // Negative zero and NaN are compared through bits below, since == would call NaN unequal to
      // itself and -0.0 equal to 0.0.
      case 4: chart->AddEllipse(step, 3, -0.0, std::nan("")); break;
      case 5: chart->AddFramedRect(step, 4, step + 1, 5, fsLowered, clRed, clWhite); break;
      case 6: chart->AddBar3D(step, 0, step + 2, 6, 30, 5); break;
      case 7: chart->AddArrow(step, 1, step + 3, 2, 7, true); break;
      default: chart->AddRectangle(step, 1, step + 4, 9); break;
    }
  };
  // Thirteen of the forty steps (1, 4, ..., 37) are class 1, leaving 27 items; removing the last
  // leaves 26.
  for (int step = 0; step < 40; ++step)
    add(static_cast<std::uint8_t>(step % 3 == 1 ? 1 : 0), step);

  std::vector<TDAdiveItem> expected;
  for (int i = 0; i < chart->NumItems(); ++i)
    if (ItemAt(*chart, i).ClassNo != 1)
      expected.push_back(ItemAt(*chart, i));
  EXPECT_EQ(chart->RemoveItemsOfClass(1), 40 - static_cast<int>(expected.size()));
  chart->RemoveLastItem();
  expected.pop_back();

  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  ASSERT_EQ(chart->NumItems(), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const TDAdiveItem got = ItemAt(*chart, static_cast<int>(i));
    const TDAdiveItem& want = expected[i];
    EXPECT_EQ(bits(got.X1), bits(want.X1));
    EXPECT_EQ(bits(got.Y1), bits(want.Y1));
    EXPECT_EQ(bits(got.X2), bits(want.X2));
    EXPECT_EQ(bits(got.Y2), bits(want.Y2));
    EXPECT_EQ(got.Color, want.Color);
    EXPECT_EQ(got.FillColor, want.FillColor);
    EXPECT_EQ(got.FrameColorDark, want.FrameColorDark);
    EXPECT_EQ(got.FrameColorLight, want.FrameColorLight);
    EXPECT_EQ(got.PenStyle, want.PenStyle);
    EXPECT_EQ(got.Tag, want.Tag);
    EXPECT_EQ(got.LineWidth, want.LineWidth);
    EXPECT_EQ(got.ClassNo, want.ClassNo);
    EXPECT_EQ(got.Kind, want.Kind);
    EXPECT_EQ(got.Layer, want.Layer);
    EXPECT_EQ(got.Transparent, want.Transparent);
    EXPECT_EQ(got.FrameStyle, want.FrameStyle);
    EXPECT_EQ(got.Text, want.Text);
    EXPECT_EQ(got.KindValue, want.KindValue);
    EXPECT_EQ(got.KindValue2, want.KindValue2);
    EXPECT_EQ(got.Mark, want.Mark);
  }
  // The fields the kinds set are there, not only equal to what was read before.
  const TDAdiveItem text = ItemAt(*chart, 2);  // step 3, after steps 0 and 2
  EXPECT_EQ(text.Kind, 7);
  EXPECT_EQ(text.Text, "label 3");
  EXPECT_EQ(chart->LastItemKind(), expected.back().Kind);
}

// Thousands of items, most of them points added one by one, stay in order
// with every field through growth, removals from the end and by class,
// copies for a chart that leaves a group, and clearing.
TEST(DAdiveModel, LongListsKeepEveryItemThroughGrowthRemovalsAndCopies)
{
  struct Want {
    int kind;
    double x, y, x2;
    std::uint8_t classNo, mark;
    std::int32_t tag;
  };
  const double nan = std::nan("");
  // Item n: runs of points broken now and then by other kinds, tags, classes
  // and undefined or negative-zero values.
  const auto add = [&](TDAdive& chart, std::vector<Want>& wants, int n) {
    // The class changes every 97 items, cycling 0 to 2, and tag 5 marks the first three of every
    // 500. y is NaN every 211th item, else -0.0 every 13th, else 0.25 n; n = 0 is therefore a mark
    // with a NaN y.
    const auto classNo = static_cast<std::uint8_t>(n / 97 % 3);
    const std::int32_t tag = n % 500 < 3 ? 5 : 0;
    chart.SetClassDefault(classNo);
    chart.SetItemTag(tag);
    const double y = n % 211 == 0 ? nan : n % 13 == 0 ? -0.0 : 0.25 * n;
    if (n % 401 == 0) {
      chart.AddMark(n, y, static_cast<std::uint8_t>(1 + n % 40));
      wants.push_back({1, double(n), y, 0, classNo, static_cast<std::uint8_t>(1 + n % 40), tag});
    } else if (n % 307 == 0) {
      chart.AddLine(n, y, n + 1, 2);
      wants.push_back({2, double(n), y, n + 1.0, classNo, 0, tag});
    } else if (n % 50 == 0) {
      chart.MoveTo(n, y);
      wants.push_back({8, double(n), y, 0, classNo, 0, tag});
    } else {
      chart.DrawTo(n, y);
      wants.push_back({3, double(n), y, 0, classNo, 0, tag});
    }
  };
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  const auto check = [&](TDAdive& chart, const std::vector<Want>& wants, const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(chart.NumItems(), static_cast<int>(wants.size()));
    for (std::size_t i = 0; i < wants.size(); ++i) {
      const TDAdiveItem got = ItemAt(chart, static_cast<int>(i));
      const Want& w = wants[i];
      const bool same = got.Kind == w.kind && bits(got.X1) == bits(w.x) && bits(got.Y1) == bits(w.y) &&
                        bits(got.X2) == bits(w.x2) && got.ClassNo == w.classNo && got.Mark == w.mark &&
                        got.Tag == w.tag;
      // ASSERT_TRUE stops at the first differing item, so one fault gives one message rather than
      // thousands.
      ASSERT_TRUE(same) << "item " << i << " of kind " << int(got.Kind) << " at " << got.X1;
    }
    if (!wants.empty()) {
      EXPECT_EQ(chart.LastItemKind(), wants.back().kind);
    }
  };

  auto a = MakeChart("A");
  std::vector<Want> wants;
  int n = 0;
  for (; n < 5000; ++n)
    add(*a, wants, n);
  check(*a, wants, "after adding");

  // 2990 removals leave 2010 items; n keeps counting from 5000, so the 1500 re-added items differ
  // from those removed.
  for (int k = 0; k < 2990; ++k) {
    a->RemoveLastItem();
    wants.pop_back();
  }
  for (int k = 0; k < 1500; ++k, ++n)
    add(*a, wants, n);
  check(*a, wants, "after removing from the end and adding again");

  const int removed = a->RemoveItemsOfClass(1);
  std::erase_if(wants, [](const Want& w) { return w.classNo == 1; });
  EXPECT_GT(removed, 0);
  for (int k = 0; k < 700; ++k, ++n)
    add(*a, wants, n);
  check(*a, wants, "after removing a class and adding again");

  auto b = MakeChart("B");
  // Joining A's list and leaving it again leaves B with its own copy of A's items; the checks
  // after adding 300 to B show that A keeps its own 3410 items apart.
  b->SetUseDataOf(a.get());
  b->SetUseDataOf(nullptr);
  check(*b, wants, "a copy");
  std::vector<Want> bWants = wants;
  for (int k = 0; k < 300; ++k, ++n)
    add(*b, bWants, n);
  check(*b, bWants, "a copy after adding");
  check(*a, wants, "the original beside its copy");

  // After clearing, 40 items from the current n must read back from index 0.
  a->ClearItems();
  wants.clear();
  for (int k = 0; k < 40; ++k, ++n)
    add(*a, wants, n);
  check(*a, wants, "after clearing");
}

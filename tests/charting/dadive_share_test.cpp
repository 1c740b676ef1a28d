#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/vrkcolors.h"
#include "platform/forms.h"

#include "dadive_fixture.h"

using namespace vrk;
using vrk::test::MakeChart;

namespace {

// Records the texts of the message boxes shown while it lives.
struct Messages {
  std::vector<std::string> texts;
  TMessageBoxHookScope hook{[this](const TMessageBoxRequest& r) {
    texts.push_back(r.Text);
    return mrOk;
  }};
};

}  // namespace

TEST(DAdiveShare, FourChartsShareOneListAndRepaintTogether)
{
  std::vector<std::unique_ptr<TDAdive>> charts;
  for (int n = 0; n < 6; ++n)
    charts.push_back(MakeChart("C" + std::to_string(n)));
  TDAdive& owner = *charts[0];
  std::array<int, 6> paints{};
  for (int n = 0; n < 6; ++n)
    charts[n]->OnDataRendered = [&paints, n](TObject*, TCanvas*&, int, int) { ++paints[n]; };
  Messages messages;
  for (int n = 1; n <= 4; ++n)
    charts[n]->SetUseDataOf(&owner);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(owner.SharerCount(), 4);
  charts[5]->SetUseDataOf(charts[2].get());
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0], "DAdive: Max. number of data shares exceeded");
  EXPECT_EQ(charts[5]->UseDataOf(), nullptr);

  charts[3]->AddLine(10, 10, 90, 90);
  owner.AddMark(50, 50, 1);
  for (int n = 0; n <= 4; ++n)
    EXPECT_EQ(charts[n]->NumItems(), 2) << n;
  EXPECT_EQ(charts[5]->NumItems(), 0);

  paints.fill(0);
  charts[2]->ShowItems();
  for (int n = 0; n <= 4; ++n)
    EXPECT_GE(paints[n], 1) << n;
  EXPECT_EQ(paints[5], 0);
  // Each chart draws the shared items with its own ranges.
  charts[4]->SetRange(1, 0, 0, 200, 200);
  TDAdiveItem item;
  charts[4]->GetItem(0, item);
  EXPECT_EQ(item.X2, 90);

  charts[1]->ClearItems();
  for (int n = 0; n <= 4; ++n)
    EXPECT_EQ(charts[n]->NumItems(), 0) << n;
}

TEST(DAdiveShare, RefusedAndIgnoredShares)
{
  auto a = MakeChart("A");
  auto b = MakeChart("B");
  auto c = MakeChart("C");
  Messages messages;
  a->SetUseDataOf(a.get());
  b->SetUseDataOf(a.get());
  a->SetUseDataOf(c.get());
  ASSERT_EQ(messages.texts.size(), 2u);
  EXPECT_EQ(messages.texts[0], "DAdive: Cannot share data with myself");
  EXPECT_EQ(messages.texts[1], "DAdive: Cannot use foreign data. Other DAdives are using my own data.");
  EXPECT_EQ(a->UseDataOf(), nullptr);

  // A sharer named as the source leads to its owner.
  c->SetUseDataOf(b.get());
  EXPECT_EQ(c->UseDataOf(), a.get());
  EXPECT_EQ(a->SharerCount(), 2);

  // Nothing to leave: nothing happens, nothing is painted.
  auto d = MakeChart("D");
  int paints = 0;
  d->OnDataRendered = [&](TObject*, TCanvas*&, int, int) { ++paints; };
  d->SetUseDataOf(nullptr);
  EXPECT_EQ(paints, 0);
}

TEST(DAdiveShare, LeavingKeepsTheItemsAsAnOwnCopy)
{
  auto a = MakeChart("A");
  auto b = MakeChart("B");
  auto c = MakeChart("C");
  b->SetUseDataOf(a.get());
  a->AddLine(0, 0, 1, 1);
  b->SetUseDataOf(nullptr);
  EXPECT_EQ(b->NumItems(), 1);
  b->AddMark(5, 5, 1);
  a->RemoveLastItem();
  EXPECT_EQ(a->NumItems(), 0);
  EXPECT_EQ(b->NumItems(), 2);

  // Moving to another group.
  b->SetUseDataOf(a.get());
  c->AddMark(1, 1, 1);
  b->SetUseDataOf(c.get());
  EXPECT_EQ(a->SharerCount(), 0);
  EXPECT_EQ(c->SharerCount(), 1);
  EXPECT_EQ(b->NumItems(), 1);
  a->AddMark(2, 2, 1);
  EXPECT_EQ(b->NumItems(), 1);
}

// A list that dropped its oldest items keeps their room until it compacts:
// the copy a leaving chart takes starts its blocks afresh, so its pieces
// fall elsewhere than the original's, and its summary is built anew. The
// copy holds every item and draws the original's picture, also where
// thousands of points share a pixel column.
TEST(DAdiveShare, LeavingAfterOldItemsWereDroppedCopiesTheRest)
{
  struct Case {
    const char* what;
    int keep;
    int points;
  };
  for (const Case& c : {Case{"dropped, not yet compacted", 3000, 4000},
                        Case{"compacted, then dropped again", 5000, 16000},
                        Case{"thousands of points a column", 200000, 260000}}) {
    SCOPED_TRACE(c.what);
    auto a = MakeChart("A");
    auto b = MakeChart("B");
    b->SetUseDataOf(a.get());
    a->SetDataColor(clRed);
    a->KeepLastItems(c.keep);
    unsigned seed = 11;
    double y = 50;
    for (int i = 0; i < c.points; ++i) {
      seed = seed * 1103515245u + 12345u;
      y = std::clamp(y + (static_cast<int>((seed >> 16) % 9) - 4) * 0.7, 5.0, 95.0);
      a->DrawTo(i * 100.0 / c.points, i % 1009 == 0 ? 97.0 : y);
    }
    b->SetUseDataOf(nullptr);
    ASSERT_EQ(b->NumItems(), c.keep);
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (int i = 0; i < c.keep; ++i) {
      const TDAdiveItem want = vrk::test::ItemAt(*a, i);
      const TDAdiveItem got = vrk::test::ItemAt(*b, i);
      ASSERT_TRUE(got.Kind == want.Kind && bits(got.X1) == bits(want.X1) && bits(got.Y1) == bits(want.Y1)) << i;
    }
    a->ShowItems();
    b->ShowItems();
    EXPECT_EQ(vrk::test::DevicePixels(*b), vrk::test::DevicePixels(*a));
  }
}

TEST(DAdiveShare, DestroyingAnyChartOfAGroupLeavesTheOthersWorking)
{
  // Charts 0 (owner), 1 and 2 (sharers), destroyed in every order.
  std::array<int, 3> order{0, 1, 2};
  do {
    std::array<std::unique_ptr<TDAdive>, 3> charts{MakeChart("A"), MakeChart("B"), MakeChart("C")};
    charts[1]->SetUseDataOf(charts[0].get());
    charts[2]->SetUseDataOf(charts[0].get());
    charts[0]->AddLine(0, 0, 10, 10);
    int items = 1;
    const std::string name = std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
    for (int k = 0; k < 3; ++k) {
      charts[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])].reset();
      for (auto& survivor : charts) {
        if (!survivor)
          continue;
        EXPECT_EQ(survivor->NumItems(), items) << name;
        survivor->AddMark(1, 1, 1);
        survivor->ShowItems();
        survivor->ClearItems();
        survivor->AddMark(2, 2, 1);
        survivor->RemoveLastItem();
        survivor->AddLine(0, 0, 10, 10);
        survivor->RemoveLastItem();
        survivor->AddLine(0, 0, 10, 10);
        // Items reach whoever still shares with this chart.
        for (auto& other : charts) {
          if (other && (other->UseDataOf() == survivor.get() || survivor->UseDataOf() == other.get())) {
            EXPECT_EQ(other->NumItems(), 1) << name;
          }
        }
      }
      items = 1;
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

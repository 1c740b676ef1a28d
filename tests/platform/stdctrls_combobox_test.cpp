/*
 * Tests the combo box's drop-down list as it is opened, moved through and closed by mouse and
 * keys, and the order of its OnDropDown, OnCloseUp, OnClick and OnChange events. Program changes
 * (SetItemIndex, SetText) select without firing events; an unknown text clears the choice in the
 * drop-down-list style. In the editable style, typing updates the chosen item, and the list height
 * is capped by DropDownCount. An owner-drawn subclass records each DrawItem call, so the tests can
 * check which items are drawn, in which rows and states, and on which bitmap.
 */
#include "platform/stdctrls.h"

#include "stdctrls_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vrk;
using namespace vrk::testsupport;

// ---- Combo box -------------------------------------------------------------------------------

namespace {

// An owner-drawn combo box that records what it is asked to draw.
class TDrawnCombo : public TCustomComboBox {
public:
  // The owner-drawn fixed style is set in the constructor, so every item, on the face and in the
  // list, goes through DrawItem.
  explicit TDrawnCombo(TComponent* owner) : TCustomComboBox(owner) { SetStyle(csOwnerDrawFixed); }
  std::vector<std::pair<int, TOwnerDrawState>> drawn;
  std::vector<TRect> rects;

protected:
  // Records the index, state and rectangle, then paints a 5-pixel red strip at the row's left edge
  // so the test can find where the drawing landed.
  void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override
  {
    drawn.emplace_back(index, state);
    rects.push_back(rect);
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(Rect(rect.Left, rect.Top, rect.Left + 5, rect.Bottom));
  }
};

}  // namespace

TEST(ComboBox, ChoosingFromTheListClicksThenChanges)
{
  TFixture f;
  TCustomComboBox* combo = ComboWithItems(f, csDropDownList);
  TEventLog log;
  combo->OnClick = log.Note("click");
  combo->OnChange = log.Note("change");
  // Starts true so the check fails unless the hook ran and found no list yet: OnDropDown fires
  // before the list exists.
  bool listWasOpenInHook = true;
  combo->OnDropDown = [&](TObject*) {
    log.seen.push_back("dropdown");
    listWasOpenInHook = combo->DropDownList() != nullptr;
  };
  combo->OnCloseUp = log.Note("closeup");

  combo->HandleMouseDown(mbLeft, ssLeft, 10, 10);
  combo->HandleMouseUp(mbLeft, 0, 10, 10);
  ASSERT_TRUE(combo->DroppedDown());
  EXPECT_FALSE(listWasOpenInHook);
  TWinControl* list = combo->DropDownList();
  ASSERT_NE(list, nullptr);
  // Four items at ItemHeight each plus 2; with 16-pixel items that is 66.
  EXPECT_EQ(list->Height(), 4 * combo->ItemHeight() + 2);
  // Rows start at y 1, so the third item spans 1 + 2h to 1 + 3h; adding 2 gives a point inside it,
  // 35 when h is 16.
  const int row = 1 + 2 * combo->ItemHeight() + 2;  // third item
  list->HandleMouseMove(ssLeft, 10, row);
  list->HandleMouseDown(mbLeft, ssLeft, 10, row);
  list->HandleMouseUp(mbLeft, 0, 10, row);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "Cos2");
  // Choosing with the mouse closes the list first, then fires click, then change.
  EXPECT_EQ(log.seen, (std::vector<std::string>{"dropdown", "closeup", "click", "change"}));

  log.seen.clear();
  Key(*combo, VK_DOWN);
  EXPECT_EQ(combo->ItemIndex(), 3);
  // Down at the last item changes nothing and fires nothing, so the log holds just one click and
  // change.
  Key(*combo, VK_DOWN);  // already the last
  EXPECT_EQ(combo->ItemIndex(), 3);
  EXPECT_EQ(log.seen, (std::vector<std::string>{"click", "change"}));

  log.seen.clear();
  combo->SetItemIndex(0);
  // SetText picks the item with that text; the program's calls leave the log empty.
  combo->SetText("Gauss");
  EXPECT_EQ(combo->ItemIndex(), 3);
  combo->SetText("None");  // no such item: nothing chosen
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "");
  EXPECT_TRUE(log.seen.empty());
}

TEST(ComboBox, KeysOpenAndCloseTheList)
{
  TFixture f;
  TCustomComboBox* combo = ComboWithItems(f, csDropDownList);
  combo->SetItemIndex(0);
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  // Alt+Down opens the list; Down then only moves within the open list, and Escape closes it
  // without choosing.
  Key(*combo, VK_DOWN, ssAlt);
  ASSERT_TRUE(combo->DroppedDown());
  Key(*combo, VK_DOWN);
  Key(*combo, VK_ESCAPE);  // closes without choosing
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(changes, 0);
  // F4 opens the list, Down moves to item 1, and Return chooses it, giving one change.
  Key(*combo, VK_F4);
  Key(*combo, VK_DOWN);
  Key(*combo, VK_RETURN);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(changes, 1);

  combo->SetEnabled(false);
  // A disabled combo box refuses to open.
  combo->SetDroppedDown(true);
  EXPECT_FALSE(combo->DroppedDown());
}

TEST(ComboBox, TheEditPartTakesTypingAndTheListIsLimited)
{
  TFixture f;
  TCustomComboBox* combo = ComboWithItems(f, csDropDown);
  for (int i = 0; i < 10; ++i)
    combo->Items()->Add("more " + std::to_string(i));
  combo->SetDropDownCount(5);
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->SetText("Tri");
  Type(*combo, U"angle");
  EXPECT_EQ(combo->Text(), "Triangle");
  EXPECT_EQ(combo->ItemIndex(), 1);
  // Only the five typed characters count; the program's SetText("Tri") fired no change. "Triangle"
  // matches item 1, so it is selected.
  EXPECT_EQ(changes, 5);
  Type(*combo, U"\b");
  // Backspace leaves "Triangl", which matches no item, so the choice is cleared.
  EXPECT_EQ(combo->ItemIndex(), -1);

  combo->HandleMouseDown(mbLeft, ssLeft, 5, 5);  // the edit part does not open the list
  EXPECT_FALSE(combo->DroppedDown());
  // In this style only a press near the right edge, not the edit part, opens the list.
  combo->HandleMouseDown(mbLeft, ssLeft, combo->Width() - 5, 5);
  ASSERT_TRUE(combo->DroppedDown());
  // Fourteen items, but the list shows only DropDownCount (5) rows plus 2.
  EXPECT_EQ(combo->DropDownList()->Height(), 5 * combo->ItemHeight() + 2);

  combo->Items()->Clear();  // the list follows its items
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetDroppedDown(false);
}

TEST(ComboBox, OwnerDrawnItemsAreDrawnInFixedRows)
{
  TFixture f;
  auto* combo = new TDrawnCombo(&f.form);
  combo->SetParent(&f.form);
  combo->SetItemHeight(16);
  combo->Items()->SetCommaText("red,green,blue");
  combo->SetItemIndex(1);
  combo->Repaint();
  ASSERT_EQ(combo->drawn.size(), 1u);
  EXPECT_EQ(combo->drawn[0].first, 1);
  // Repainting the face draws just the chosen item, flagged odComboBoxEdit.
  EXPECT_TRUE(combo->drawn[0].second & odComboBoxEdit);

  combo->drawn.clear();
  combo->rects.clear();
  combo->SetDroppedDown(true);
  TWinControl* list = combo->DropDownList();
  list->Repaint();
  ASSERT_EQ(combo->drawn.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(combo->drawn[i].first, i);
    EXPECT_EQ(combo->rects[i].Height(), 16);
    // Rows start one pixel down and are 16 high: tops 1, 17 and 33.
    EXPECT_EQ(combo->rects[i].Top, 1 + 16 * i);
  }
  EXPECT_TRUE(combo->drawn[1].second & odSelected);  // the chosen item is lit
  EXPECT_FALSE(combo->drawn[0].second & odSelected);
  // The drawing landed in the list's picture, not the face's.
  EXPECT_EQ(list->ControlBitmap()->Canvas()->Pixels(2, 1 + 16 * 2 + 8), clRed);
  combo->SetDroppedDown(false);
}


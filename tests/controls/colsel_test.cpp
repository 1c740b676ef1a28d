/*
 * Tests the colour selector: the extended palette it starts with, the palettes it can load, how
 * setting a colour either finds an offered entry or recolours the selected one, and the range
 * rules of its entry accessors. Probe draws single owner-drawn items and reads them pixel by
 * pixel, and Counted counts OnChange and OnDropDown through key presses and clicks. The array
 * accessors number entries from 1, while Items and ItemIndex count from 0, so ItemText(s, 4) is
 * entry 5. Dialogs are answered through TDialogHookScope, so no test waits for a user.
 */
#include "controls/colsel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/dialogs.h"

using namespace vrk;

namespace {

// Lets a test draw one item where it chooses.
struct Probe : TColSel {
  // Without an owner, the probe draws only into its own ControlBitmap.
  Probe() : TColSel(nullptr) {}
  using TColSel::DrawItem;
  // Reads the bitmap as it stands, without painting first, so it sees exactly what Draw left
  // there.
  TColor At(int x, int y) { return ControlBitmap()->Canvas()->Pixels(x, y); }
  // Draws the item of entry into the top of the control's picture.
  void Draw(int entry)
  {
    // The picture is cleared to clWindow first so that pixels outside the item cannot hold an
    // earlier drawing.
    ControlBitmap()->Canvas()->Brush()->SetColor(clWindow);
    ControlBitmap()->Canvas()->FillRect(Rect(0, 0, Width(), Height()));
    // DrawItem takes an item index from 0, hence entry - 1; the 20 rows of the rect are the rows
    // HasInk searches.
    DrawItem(entry - 1, Rect(0, 0, 145, 20), 0);
  }
  // Scans the item's 20 rows from column fromX to the control's width; the drawing tests pass 36
  // to look past the bar, where only the name can leave ink.
  bool HasInk(TColor colour, int fromX)
  {
    for (int x = fromX; x < Width(); ++x)
      for (int y = 0; y < 20; ++y)
        if (At(x, y) == colour)
          return true;
    return false;
  }
};

std::string ItemText(const TColSel& s, int index) { return s.Items()->Strings(index); }

TEST(ColSel, NewSelectorOffersTheExtendedColoursWithBlackSelected)
{
  TColSel s(nullptr);
  EXPECT_EQ(s.NumColors(), 20);
  EXPECT_EQ(s.ColorBarWidth(), 30);
  EXPECT_EQ(s.Style(), csOwnerDrawFixed);
  EXPECT_EQ(s.DropDownCount(), 8);
  ASSERT_EQ(s.Items()->Count(), 20);
  EXPECT_EQ(ItemText(s, 0), "clBlack");
  EXPECT_EQ(ItemText(s, 19), "clMedGray");
  EXPECT_EQ(s.ItemIndex(), 0);
  EXPECT_EQ(s.GetSelColor(), clBlack);
  EXPECT_EQ(s.GetSelColorID(), "clBlack");
}

// Every case selects clRed before loading, so the checks show that a load moves the selection to
// the first entry whatever was chosen.
TEST(ColSel, PalettesSetTheirSizeAndSelectTheFirstEntry)
{
  struct Case {
    const char* name;
    std::function<void(TColSel&)> load;
    int count;
    const char* first;
    const char* last;
    TColor firstColor;
  };
  const Case cases[] = {
      {"basic", [](TColSel& s) { s.LoadBasicVGAPalette(); }, 16, "clBlack", "clWhite", clBlack},
      {"extended", [](TColSel& s) { s.LoadExtendedPalette(); }, 20, "clBlack", "clMedGray", clBlack},
      {"standard", [](TColSel& s) { s.LoadStandardPalette(); }, 47, "clBlack", "clWindowText", clBlack},
      {"system", [](TColSel& s) { s.LoadWindowsSystemPalette(); }, 27, "clActiveBorder", "clWindowText",
       clActiveBorder},
  };
  for (const Case& c : cases) {
    TColSel s(nullptr);
    s.SetSelColor(clRed);
    c.load(s);
    EXPECT_EQ(s.NumColors(), c.count) << c.name;
    ASSERT_EQ(s.Items()->Count(), c.count) << c.name;
    EXPECT_EQ(ItemText(s, 0), c.first) << c.name;
    EXPECT_EQ(ItemText(s, c.count - 1), c.last) << c.name;
    EXPECT_EQ(s.ItemIndex(), 0) << c.name;
    EXPECT_EQ(s.GetSelColor(), c.firstColor) << c.name;
  }

  // Entries beyond a palette keep their values.
  TColSel s(nullptr);
  s.LoadWindowsSystemPalette();
  // Widening the offered range after a load makes entries 28 to 47 readable without reloading
  // them.
  s.SetNumColors(47);
  EXPECT_EQ(s.GetArrayColor(28), clBtnText);
  EXPECT_EQ(s.GetArrayColor(47), clWindowText);
}

// clNavy is offered as entry 5, item 4; 0x123456 is not offered, so it overwrites entry 5 and
// renames its item with the hex form.
TEST(ColSel, SelColorFindsAnOfferedEntryOrRecoloursTheSelectedOne)
{
  TColSel s(nullptr);
  s.SetSelColor(clNavy);
  EXPECT_EQ(s.ItemIndex(), 4);
  EXPECT_EQ(s.GetSelColorID(), "clNavy");

  s.SetSelColor(0x123456);
  EXPECT_EQ(s.ItemIndex(), 4);
  EXPECT_EQ(s.GetSelColor(), 0x123456);
  EXPECT_EQ(s.GetArrayColorName(5), "$00123456");
  EXPECT_EQ(ItemText(s, 4), "$00123456");
  EXPECT_EQ(s.GetArrayColor(5), 0x123456);

  // Only the offered entries are searched: clWindow (entry 45) is not offered.
  s.SetSelColor(clLime);
  s.SetSelColor(clWindowText);  // resolves to black, found as entry 1
  EXPECT_EQ(s.ItemIndex(), 0);
}

// 256 and 0 are both refused and leave the count and selection alone; 100 is accepted.
TEST(ColSel, NumColorsOutsideItsRangeChangesNothing)
{
  TColSel s(nullptr);
  s.SetSelColor(clRed);
  s.SetNumColors(256);
  s.SetNumColors(0);
  EXPECT_EQ(s.NumColors(), 20);
  EXPECT_EQ(s.GetSelColor(), clRed);

  // Widening to 100 moves the selection back to black, and entries 48 to 100 read clBlack, while
  // entry 101 lies outside and reads 0.
  s.SetNumColors(100);
  EXPECT_EQ(s.Items()->Count(), 100);
  EXPECT_EQ(s.GetSelColor(), clBlack);
  EXPECT_EQ(s.GetArrayColor(48), clBlack);
  EXPECT_EQ(s.GetArrayColor(100), clBlack);
  EXPECT_EQ(s.GetArrayColor(101), 0);
}

// SetArrayColor renames the item after the colour, whereas SetArrayColorName changes only the
// text.
TEST(ColSel, EntryAccessorsHonourTheOfferedRange)
{
  TColSel s(nullptr);
  s.SetArrayColor(3, clFuchsia);
  EXPECT_EQ(s.GetArrayColor(3), clFuchsia);
  EXPECT_EQ(s.GetArrayColorName(3), "clFuchsia");
  EXPECT_EQ(ItemText(s, 2), "clFuchsia");
  s.SetArrayColorName(3, "pink");
  EXPECT_EQ(ItemText(s, 2), "pink");

  // Both writes to entry 21 happen while only 20 entries are offered and have no effect: once it
  // is offered, it holds clActiveBorder and is not editable.
  s.SetArrayColor(21, clRed);  // not offered
  s.SetArrayAllowEdit(21, true);
  s.SetNumColors(21);
  EXPECT_EQ(s.GetArrayColor(21), clActiveBorder);
  EXPECT_FALSE(s.GetArrayAllowEdit(21));
  // Entry 0 and entry 22 lie outside 1..21, so their colour reads 0 and their name reads empty.
  EXPECT_EQ(s.GetArrayColor(0), 0);
  EXPECT_EQ(s.GetArrayColorName(22), "");

  s.SetAllColorEditFlags();
  EXPECT_TRUE(s.GetArrayAllowEdit(1));
  // With 21 entries offered, the flags reach entry 21 as well.
  EXPECT_TRUE(s.GetArrayAllowEdit(21));
  s.ResetAllColorEditFlags();
  EXPECT_FALSE(s.GetArrayAllowEdit(1));

  s.SetColorBarWidth(-4);
  // A negative bar width is refused, and the width stays at 30.
  EXPECT_EQ(s.ColorBarWidth(), 30);
}

// ---- Drawing --------------------------------------------------------------------------

TEST(ColSelDrawing, ItemShowsBarOutlineAndName)
{
  struct Case {
    int entry;
    bool editable;
    TColor bar;
    TColor outline;  // -1: no outline
  };
  const Case cases[] = {
      {12, true, clYellow, clBlack},
      {5, true, clNavy, clWhite},
      {16, true, clWhite, clBlack},
      {10, false, clRed, -1},
  };
  // In each case, column 3 is the bar's black edge and column 20 its colour. Pixels (5, 10) and
  // (11, 12) show the outline of an editable entry, white around navy and black around the others;
  // a non-editable entry shows the bar colour there.
  for (const Case& c : cases) {
    Probe p;
    p.SetArrayAllowEdit(c.entry, c.editable);
    p.Draw(c.entry);
    EXPECT_EQ(p.At(3, 10), clBlack) << c.entry;  // bar edge
    EXPECT_EQ(p.At(20, 10), c.bar) << c.entry;
    EXPECT_EQ(p.At(5, 10), c.outline == -1 ? c.bar : c.outline) << c.entry;
    EXPECT_EQ(p.At(11, 12), c.outline == -1 ? c.bar : c.outline) << c.entry;
    EXPECT_TRUE(p.HasInk(clBlack, 36)) << "name of entry " << c.entry;
  }
}

// Although the entry is editable, a disabled control draws it without an outline, on silver, with
// a grey edge and a grey name and no black ink.
TEST(ColSelDrawing, DisabledItemIsSilverAndGrey)
{
  Probe p;
  p.SetArrayAllowEdit(10, true);
  p.SetEnabled(false);
  p.Draw(10);
  EXPECT_EQ(p.At(0, 0), clSilver);
  EXPECT_EQ(p.At(3, 10), clGray);
  EXPECT_EQ(p.At(20, 10), clSilver);
  EXPECT_EQ(p.At(5, 10), clSilver);  // no edit outline
  EXPECT_TRUE(p.HasInk(clGray, 36));
  EXPECT_FALSE(p.HasInk(clBlack, 36));
}

// Entry 10's bar would be red at column 20. Black ink in columns 6 to 13 shows that the name now
// starts where the bar stood.
TEST(ColSelDrawing, WithoutABarTheNameMovesLeft)
{
  Probe p;
  p.SetColorBarWidth(0);
  p.Draw(10);
  EXPECT_NE(p.At(20, 10), clRed);
  EXPECT_TRUE(p.HasInk(clBlack, 0));
  bool early = false;
  for (int x = 6; x < 14; ++x)
    for (int y = 0; y < 20; ++y)
      early = early || p.At(x, y) == clBlack;
  EXPECT_TRUE(early);
}

TEST(ColSelDrawing, OpenListAndFaceShowEveryEntryAsItsColour)
{
  TColSel s(nullptr);
  s.SetSelColor(clTeal);
  s.SetDroppedDown(true);
  TWinControl* list = s.DropDownList();
  ASSERT_NE(list, nullptr);
  list->Repaint();
  // Samples one pixel per visible row at half the item height and compares it with ColorToRGB of
  // entry i + 1, so system colours are compared resolved.
  const int ih = s.ItemHeight();
  for (int i = 0; i < s.DropDownCount(); ++i) {
    const TColor shown = list->ControlBitmap()->Canvas()->Pixels(1 + 3 + 15, 1 + i * ih + ih / 2);
    EXPECT_EQ(shown, ColorToRGB(s.GetArrayColor(i + 1))) << "row " << i;
  }
  s.SetDroppedDown(false);

  // Once the list is closed, the face must show the selected teal over more than 20 pixels of its
  // first 40 columns.
  s.Repaint();
  int teal = 0;
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < s.Height(); ++y)
      teal += s.ControlBitmap()->Canvas()->Pixels(x, y) == clTeal;
  EXPECT_GT(teal, 20);
}

// ---- User actions ---------------------------------------------------------------------

struct Counted {
  // A selector whose OnChange and OnDropDown calls are counted for the action tests.
  TColSel s{nullptr};
  int changes = 0;
  int dropDowns = 0;
  Counted()
  {
    s.OnChange = [this](TObject*) { ++changes; };
    s.OnDropDown = [this](TObject*) { ++dropDowns; };
  }
  // A left press and release at height 5, after a move to the same point. Here x decides whether
  // the press lands on the bar (5) or on the name (60). The list the click opened is then closed.
  void OpenAt(int x)
  {
    s.HandleMouseMove(0, x, 5);
    s.HandleMouseDown(mbLeft, 0, x, 5);
    s.HandleMouseUp(mbLeft, 0, x, 5);
    s.SetDroppedDown(false);
  }
};

TEST(ColSelActions, ChoosingAnEntryFiresOneChange)
{
  Counted c;
  // Starting from black, one Down gives clMaroon; after the program selects clRed, the next Down
  // gives clLime, so keys move from the current selection.
  std::uint16_t down = VK_DOWN;
  c.s.HandleKeyDown(down, 0);
  EXPECT_EQ(c.s.GetSelColor(), clMaroon);
  EXPECT_EQ(c.changes, 1);
  c.s.SetSelColor(clRed);  // the program's choice is not reported
  EXPECT_EQ(c.changes, 1);
  // down is set again because HandleKeyDown takes it by reference and may change it.
  down = VK_DOWN;
  c.s.HandleKeyDown(down, 0);
  EXPECT_EQ(c.s.GetSelColor(), clLime);
  EXPECT_EQ(c.changes, 2);
}

TEST(ColSelActions, EditableEntryTakesTheDialogsColour)
{
  struct Case {
    const char* name;
    bool editable;
    int x;
    bool confirm;
    TColor answer;
    bool asked;
    TColor result;
  };
  // The dialog opens only when the press falls on the bar of an editable selected entry. Only a
  // confirmed colour that differs from clNavy changes the selection and fires one OnChange, while
  // every click fires one OnDropDown.
  const Case cases[] = {
      {"confirmed over the bar", true, 5, true, 0x123456, true, 0x123456},
      {"cancelled", true, 5, false, 0x123456, true, clNavy},
      {"same colour confirmed", true, 5, true, clNavy, true, clNavy},
      {"pointer over the name", true, 60, true, 0x123456, false, clNavy},
      {"entry not editable", false, 5, true, 0x123456, false, clNavy},
  };
  for (const Case& c : cases) {
    Counted k;
    k.s.SetSelColor(clNavy);
    k.s.SetArrayAllowEdit(5, c.editable);
    int asked = 0;
    TColor shown = -1;
    // Answers the colour dialog in the user's place, counting the calls and noting the colour it
    // opened with.
    TDialogHookScope hook([&](TCommonDialog& d) {
      auto& dialog = dynamic_cast<TColorDialog&>(d);
      ++asked;
      shown = dialog.Color();
      dialog.SetColor(c.answer);
      return c.confirm;
    });
    k.OpenAt(c.x);
    EXPECT_EQ(asked, c.asked ? 1 : 0) << c.name;
    if (c.asked) {
      EXPECT_EQ(shown, clNavy) << c.name;
    }
    EXPECT_EQ(k.s.GetSelColor(), c.result) << c.name;
    EXPECT_EQ(k.s.GetSelColorID(), ColorToString(c.result)) << c.name;
    EXPECT_EQ(k.dropDowns, 1) << c.name;
    EXPECT_EQ(k.changes, c.result != clNavy ? 1 : 0) << c.name;
  }
}

}  // namespace

/*
 * Tests a picker that shows 48 symbol codes, 0 to 47, in a grid. It checks the defaults, how
 * setters reject out-of-range input, how the mouse and keys pick the nearest visible symbol, how
 * highlight and selection are painted, and the minimum size. Picker builds a bare control of 8 by
 * 6 cells, each 30 pixels, so cell centres sit 15 pixels from the cell's edge and 30 pixels apart.
 * FocusedPicker puts the picker in a shown form next to an edit, so focus can move away. Pixel
 * checks read the control's own bitmap, so a test calls Update before it reads a change.
 */
#include "controls/marksel.h"
#include "platform/forms.h"
#include "platform/stdctrls.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vrk;

namespace {

// This background differs from the highlight and selection colours, so a pixel check can tell
// untouched background from painted cells.
constexpr TColor kMarkBack = 0x102030;

// Reads the control's bitmap, not the screen, so it needs no shown window.
TColor BitmapPixel(TControl& c, int x, int y)
{
  return c.ControlBitmap()->Canvas()->Pixels(x, y);
}

// A picker with 30-pixel cells (centres at 15, 45, 75, ...) on a known background.
struct Picker {
  TMarkSel m{nullptr};
  Picker()
  {
    m.SetBounds(0, 0, 4 + 8 * 30, 4 + 6 * 30);
    m.SetColorBackGnd(kMarkBack);
    m.Update();
  }
  // Press and release at one point. Selected is read after the release, so it shows what the click
  // chose; OnMarkClick fires in between.
  int Click(int x, int y)
  {
    m.HandleMouseDown(mbLeft, 0, x, y);
    m.HandleMouseUp(mbLeft, 0, x, y);
    return m.Selected();
  }
};

// A fresh picker is 236 by 178 with an 8 by 6 grid, nothing selected (-1), and every code from 0
// to 47 visible.
TEST(MarkSel, NewPickerHasItsDefaults)
{
  TMarkSel m(nullptr);
  EXPECT_EQ(m.Width(), 236);
  EXPECT_EQ(m.Height(), 178);
  EXPECT_EQ(m.NrOfColumns(), 8);
  EXPECT_EQ(m.NrOfRows(), 6);
  EXPECT_EQ(m.Selected(), -1);
  EXPECT_EQ(m.FrameStyle(), fsEngraved);
  EXPECT_EQ(m.ColorSelFG(), clNavy);
  EXPECT_EQ(m.ColorHiLiteBG(), clRed);
  for (int code = 0; code <= 47; ++code)
    EXPECT_TRUE(m.GetVis(code)) << code;
}

// Each rejected call leaves the old value. Code 0 can never be hidden, even by HideAllMarks.
// GetVis with a code out of range reads code 0, so 100 and -1 answer as code 0 does.
TEST(MarkSel, RejectsValuesOutOfRange)
{
  TMarkSel m(nullptr);
  m.SetSelected(48);
  m.SetSelected(-2);
  EXPECT_EQ(m.Selected(), -1);
  m.SetSelected(47);
  EXPECT_EQ(m.Selected(), 47);
  m.SetNrCols(0);
  m.SetNrCols(48);
  m.SetNrRows(0);
  EXPECT_EQ(m.NrOfColumns(), 8);
  EXPECT_EQ(m.NrOfRows(), 6);
  m.SetVis(0, false);
  m.SetVis(48, false);
  m.SetVis(5, false);
  EXPECT_TRUE(m.GetVis(0));
  EXPECT_FALSE(m.GetVis(5));
  m.HideAllMarks();
  EXPECT_TRUE(m.GetVis(0));
  EXPECT_FALSE(m.GetVis(47));
  m.SetVis(0, true);
  EXPECT_TRUE(m.GetVis(100));  // reads code 0
  EXPECT_TRUE(m.GetVis(-1));
  m.ShowAllMarks();
  EXPECT_TRUE(m.GetVis(47));
}

// Code = row * 8 + column, so centre (45, 45) is row 1, column 1, code 9. At x 60, exactly between
// the centres 45 and 75, the lower code 1 wins; at 61, code 2 wins. A point far outside goes to
// the nearest code, 47. Hidden codes give up their cells, so the visible codes close up.
TEST(MarkSel, ClickSelectsTheNearestVisibleSymbol)
{
  struct Case {
    const char* what;
    std::vector<int> hidden;
    int x, y, mark;
  };
  const std::vector<Case> cases = {
      {"first cell", {}, 15, 15, 0},
      {"second row, second column", {}, 45, 45, 9},
      {"last cell", {}, 225, 165, 47},
      {"exactly between 1 and 2", {}, 60, 15, 1},
      {"just right of the middle", {}, 61, 15, 2},
      {"far outside", {}, 1000, 1000, 47},
      {"code 1 hidden: 2 moves into cell two", {1}, 45, 15, 2},
      {"all hidden but 0", {}, 200, 150, 0},
  };
  for (const Case& c : cases) {
    Picker p;
    for (int h : c.hidden)
      p.m.SetVis(h, false);
    // This case uses HideAllMarks, because code 0 stays visible whatever is hidden, leaving it the
    // only choice.
    if (std::string(c.what) == "all hidden but 0")
      p.m.HideAllMarks();
    // -2 is a value the handler never reports, so an event that does not fire shows up.
    int reported = -2, rx = 0, ry = 0;
    p.m.OnMarkClick = [&](TObject* s, int x, int y, int mark) {
      EXPECT_EQ(s, &p.m);
      reported = mark;
      rx = x;
      ry = y;
    };
    EXPECT_EQ(p.Click(c.x, c.y), c.mark) << c.what;
    EXPECT_EQ(reported, c.mark) << c.what;
    EXPECT_EQ(rx, c.x) << c.what;
    EXPECT_EQ(ry, c.y) << c.what;
  }
}

// (75, 45) is column 2 of row 1, code 10. A double click selects it and fires only OnMarkDblClick,
// not OnMarkClick.
TEST(MarkSel, DoubleClickReportsTheSymbol)
{
  Picker p;
  int clicked = -1, dbl = -1;
  p.m.OnMarkClick = [&](TObject*, int, int, int mark) { clicked = mark; };
  p.m.OnMarkDblClick = [&](TObject*, int, int, int mark) { dbl = mark; };
  p.m.HandleDblClick(mbLeft, 0, 75, 45);
  EXPECT_EQ(dbl, 10);
  EXPECT_EQ(clicked, -1);
  EXPECT_EQ(p.m.Selected(), 10);
}

// Unlike (1000, 1000), which selects 47, the point (-1, -1) fires nothing and selects nothing.
TEST(MarkSel, ClickAtMinusOneIsIgnored)
{
  Picker p;
  int fired = 0;
  p.m.OnMarkClick = [&](TObject*, int, int, int) { ++fired; };
  p.Click(-1, -1);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(p.m.Selected(), -1);
}

// Code 9's cell is centred at (45, 45). Moving to (75, 45) highlights code 10 and paints code 9's
// area back to the background.
TEST(MarkSel, MouseMoveHighlightsTheCellAndRestoresTheOldOne)
{
  Picker p;
  // Top left corner inside the highlight rectangle of code 9: (45-15+4, 45-15+4).
  EXPECT_EQ(BitmapPixel(p.m, 35, 35), kMarkBack);
  p.m.HandleMouseMove(0, 44, 46);
  EXPECT_EQ(BitmapPixel(p.m, 35, 35), clRed);
  EXPECT_EQ(BitmapPixel(p.m, 61, 61), clRed);  // right/bottom end at centre + 15 + 2, excluded
  EXPECT_EQ(BitmapPixel(p.m, 62, 62), kMarkBack);
  p.m.HandleMouseMove(0, 75, 45);
  EXPECT_EQ(BitmapPixel(p.m, 35, 35), kMarkBack);
  EXPECT_EQ(BitmapPixel(p.m, 65, 35), clRed);
}

// The outline is one pixel wide, at 33, in ColorSelFG (navy by default). Inside, from 34, the cell
// takes the ColorSelBG set here.
TEST(MarkSel, SelectedCellIsDrawnInTheSelectionColours)
{
  Picker p;
  p.m.SetColorSelBG(0x00AA00);
  p.m.SetSelected(9);
  p.m.Update();
  // Rectangle from (45-15+3) to (45+15+3): outline in ColorSelFG, inside ColorSelBG.
  EXPECT_EQ(BitmapPixel(p.m, 33, 40), clNavy);
  EXPECT_EQ(BitmapPixel(p.m, 34, 40), 0x00AA00);
  EXPECT_EQ(BitmapPixel(p.m, 34, 60), 0x00AA00);
  EXPECT_EQ(BitmapPixel(p.m, 47, 47), clNavy);  // the symbol's centre
}

TEST(MarkSel, TinyPickerDrawsWithoutCrashing)
{
  for (int size : {0, 1, 3, 5}) {
    TMarkSel m(nullptr);
    m.SetBounds(0, 0, size, size);
    m.SetNrCols(47);
    m.SetNrRows(47);
    m.Update();
    m.HandleMouseMove(0, 1, 1);
    m.HandleMouseDown(mbLeft, 0, 1, 1);
    m.HandleMouseUp(mbLeft, 0, 1, 1);
    EXPECT_EQ(m.Selected(), 0) << size;  // zero-size cells: all centres coincide, the first code wins
  }
}

// A picker in a shown form, with an edit to take the focus away.
struct FocusedPicker {
  // The picker and the edit are created with the form as owner, and this fixture never deletes
  // them.
  TForm form{nullptr};
  TMarkSel* m = new TMarkSel(&form);
  TEdit* edit = new TEdit(&form);
  std::vector<int> clicks;
  std::vector<int> chosen;
  FocusedPicker()
  {
    m->SetParent(&form);
    m->SetBounds(0, 0, 4 + 8 * 30, 4 + 6 * 30);
    edit->SetParent(&form);
    edit->SetBounds(0, 200, 80, 24);
    edit->SetTabStop(true);
    // When the event fires, the selection has already moved to the reported mark.
    m->OnMarkClick = [this](TObject*, int x, int y, int mark) {
      // Reported at the cell's centre, as a click there would be.
      EXPECT_EQ(m->Selected(), mark);
      EXPECT_EQ((x - 15) % 30, 0);
      EXPECT_EQ((y - 15) % 30, 0);
      clicks.push_back(mark);
    };
    m->OnMarkDblClick = [this](TObject*, int, int, int mark) { chosen.push_back(mark); };
    form.SetClientWidth(260);
    form.SetClientHeight(240);
    form.Show();
  }
  // Hides the form, so each case that builds its own FocusedPicker starts with a fresh window.
  ~FocusedPicker() { form.Hide(); }
  // HandleKeyDown sets the key to 0 when it uses it, so this returns true only for keys the picker
  // consumed.
  bool Press(std::uint16_t key)
  {
    m->HandleKeyDown(key, 0);
    return key == 0;
  }
};

// With nothing selected, the first key of any direction lands on code 0. Up from 47 gives 39, one
// row of 8 back. Left from 8 wraps to 7. With code 1 hidden, down from 0 gives 9, since a row
// counts 8 visible codes. Every move consumes the key and fires OnMarkClick, never OnMarkDblClick.
TEST(MarkSel, ArrowsHomeAndEndMoveTheSelectionAmongTheVisibleSymbols)
{
  struct Case {
    const char* what;
    std::vector<int> hidden;
    std::vector<std::uint16_t> keys;
    int selected;
  };
  const std::vector<Case> cases = {
      {"any move starts at the first", {}, {VK_DOWN}, 0},
      {"right", {}, {VK_RIGHT, VK_RIGHT}, 1},
      {"down a row", {}, {VK_HOME, VK_DOWN}, 8},
      {"up a row", {}, {VK_END, VK_UP}, 39},
      {"end", {}, {VK_END}, 47},
      {"no further than the last", {}, {VK_END, VK_RIGHT, VK_DOWN}, 47},
      {"no further than the first", {}, {VK_HOME, VK_LEFT, VK_UP}, 0},
      {"left wraps to the row above", {}, {VK_HOME, VK_DOWN, VK_LEFT}, 7},
      {"hidden symbols are skipped", {1, 2}, {VK_HOME, VK_RIGHT}, 3},
      {"rows count visible symbols", {1}, {VK_HOME, VK_DOWN}, 9},
  };
  for (const Case& c : cases) {
    FocusedPicker p;
    ASSERT_TRUE(p.m->Focused()) << "the form opens with the picker focused";
    for (int h : c.hidden)
      p.m->SetVis(h, false);
    for (std::uint16_t key : c.keys)
      EXPECT_TRUE(p.Press(key)) << c.what;
    EXPECT_EQ(p.m->Selected(), c.selected) << c.what;
    ASSERT_FALSE(p.clicks.empty()) << c.what;
    EXPECT_EQ(p.clicks.back(), c.selected) << c.what;
    EXPECT_TRUE(p.chosen.empty()) << c.what;
  }
}

// Without a selection, Return is not consumed, so the form can use it. With code 9 selected,
// Return fires OnMarkDblClick once with 9.
TEST(MarkSel, EnterChoosesTheSelectedSymbolAndIsLeftToTheFormWithoutOne)
{
  FocusedPicker p;
  EXPECT_FALSE(p.Press(VK_RETURN));
  EXPECT_TRUE(p.chosen.empty());
  p.m->SetSelected(9);
  EXPECT_TRUE(p.Press(VK_RETURN));
  EXPECT_EQ(p.chosen, std::vector<int>{9});
  // Escape and letters are the form's.
  EXPECT_FALSE(p.Press(VK_ESCAPE));
  EXPECT_FALSE(p.Press('A'));
}

// While the picker has focus, the red frame covers pixels 33 and 34, and the inside at 35 is
// white. Once the edit takes focus, the outline drops to one navy pixel.
TEST(MarkSel, TheFocusedPickerFramesItsSelectedCell)
{
  FocusedPicker p;
  p.m->SetSelected(9);
  p.m->Update();
  // Cell 9 spans (33, 33) to (63, 63): its outline in the focus colour, two
  // pixels thick, while the picker holds the focus.
  EXPECT_EQ(BitmapPixel(*p.m, 33, 40), clRed);
  EXPECT_EQ(BitmapPixel(*p.m, 34, 40), clRed);
  EXPECT_EQ(BitmapPixel(*p.m, 35, 40), clWhite);
  p.edit->SetFocus();
  ASSERT_FALSE(p.m->Focused());
  p.m->Update();
  EXPECT_EQ(BitmapPixel(*p.m, 33, 40), clNavy);
  EXPECT_EQ(BitmapPixel(*p.m, 34, 40), clWhite);
  // Nothing selected: the first cell shows where the keys start.
  p.m->SetFocus();
  p.m->SetSelected(-1);
  p.m->Update();
  EXPECT_EQ(BitmapPixel(*p.m, 3, 10), clRed);
}

// Going from 8 by 6 to 12 by 4, the minimum width grows and the minimum height shrinks; each
// column needs at least 8 pixels.
TEST(MarkSel, MinimumSizeHoldsEveryCell)
{
  TMarkSel m(nullptr);
  const TPoint least = m.MinimumSize();
  m.SetNrCols(12);
  m.SetNrRows(4);
  EXPECT_GT(m.MinimumSize().X, least.X);
  EXPECT_LT(m.MinimumSize().Y, least.Y);
  EXPECT_GE(m.MinimumSize().X, 12 * 8);
}

}  // namespace

/*
 * Drives page controls, tabbed notebooks, date-time pickers and spin edits through simulated
 * clicks and keys. The tests check which changes ask first through OnChanging and which announce
 * through OnChange. A value set by the program fires nothing, while user input notifies. TPages
 * builds a 300x200 page control with three sheets added in order, and the first added sheet
 * becomes the active page.
 */
#include "platform/comctrls.h"

#include "platform/spin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// Clicks the centre of a rectangle; a tab rect of (10,2,70,20) would be clicked at (40,11).
void ClickIn(TControl& control, const TRect& r)
{
  const int x = (r.Left + r.Right) / 2;
  const int y = (r.Top + r.Bottom) / 2;
  control.HandleMouseDown(mbLeft, ssLeft, x, y);
  control.HandleMouseUp(mbLeft, 0, x, y);
}

// The key is a by-value copy, so a handler that zeroes it changes nothing for the caller.
void PressKey(TWinControl& control, std::uint16_t key)
{
  control.HandleKeyDown(key, 0);
}

struct TPages {
  TPageControl pc{nullptr};
  std::vector<TTabSheet*> sheets;
  TPages()
  {
    pc.SetBounds(0, 0, 300, 200);
    for (const char* caption : {"Data Input", "Color Map", "3D Plot"}) {
      // Each sheet is owned by the page control and joined to it with SetPageControl, which gives
      // it the next page index.
      auto* sheet = new TTabSheet(&pc);
      sheet->SetCaption(caption);
      sheet->SetPageControl(&pc);
      sheets.push_back(sheet);
    }
  }
};

}  // namespace

// ---- Page control ------------------------------------------------------------------

TEST(PageControl, TheFirstPageShowsAndAClickedTabAsksBeforeChanging)
{
  TPages p;
  EXPECT_EQ(p.pc.PageCount(), 3);
  EXPECT_EQ(p.pc.ActivePage(), p.sheets[0]);
  EXPECT_TRUE(p.sheets[0]->Visible());
  EXPECT_FALSE(p.sheets[1]->Visible());
  // A page fills the area under the tabs.
  EXPECT_GT(p.sheets[0]->Top(), 10);
  EXPECT_GT(p.sheets[0]->Width(), 280);

  std::vector<std::string> log;
  bool allow = false;
  p.pc.OnChanging = [&](TObject*, bool& a) {
    log.push_back("changing");
    // The handler's answer decides whether the switch happens; false keeps the current page.
    a = allow;
  };
  p.pc.OnChange = [&](TObject*) { log.push_back("change"); };
  ClickIn(p.pc, p.pc.TabRect(2));
  EXPECT_EQ(p.pc.ActivePageIndex(), 0);  // refused
  allow = true;
  ClickIn(p.pc, p.pc.TabRect(2));
  EXPECT_EQ(p.pc.ActivePageIndex(), 2);
  ClickIn(p.pc, p.pc.TabRect(2));  // already there
  // The refused click logs only "changing". The allowed one logs "changing" then "change". The
  // click on the tab already active logs nothing at all.
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "changing", "change"}));
  EXPECT_TRUE(p.sheets[2]->Visible());
  EXPECT_FALSE(p.sheets[0]->Visible());

  log.clear();
  p.pc.SetActivePageIndex(1);  // the program's choice fires nothing
  EXPECT_EQ(p.pc.ActivePage(), p.sheets[1]);
  EXPECT_TRUE(log.empty());
  // The arrow key goes through the same asking path as a click, so both events fire.
  PressKey(p.pc, VK_RIGHT);
  EXPECT_EQ(p.pc.ActivePageIndex(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "change"}));
}

TEST(PageControl, PagesComeAndGo)
{
  TPages p;
  // A sheet with a hidden tab gets an empty tab rectangle and is skipped by the arrow keys. It
  // keeps its page index, so sheet 2 is still index 2.
  p.sheets[1]->SetTabVisible(false);
  EXPECT_TRUE(IsRectEmpty(p.pc.TabRect(1)));
  PressKey(p.pc, VK_RIGHT);  // skips the hidden tab
  EXPECT_EQ(p.pc.ActivePageIndex(), 2);
  EXPECT_EQ(p.sheets[2]->PageIndex(), 2);

  delete p.sheets[2];  // the shown page goes: another one shows
  EXPECT_EQ(p.pc.PageCount(), 2);
  EXPECT_EQ(p.pc.ActivePage(), p.sheets[0]);
  // Detaching a sheet takes it out of the pages and off its parent, and its page index becomes -1.
  // With one page left, index 1 is out of range.
  p.sheets[0]->SetPageControl(nullptr);
  EXPECT_EQ(p.pc.PageCount(), 1);
  EXPECT_EQ(p.sheets[0]->Parent(), nullptr);
  EXPECT_EQ(p.sheets[0]->PageIndex(), -1);
  EXPECT_THROW(p.pc.Pages(1), EListError);
  delete p.sheets[0];
}

TEST(TabbedNotebook, NamedPagesAndTheirChange)
{
  // The notebook's pages are named by strings, and its active page is read and set by name.
  TTabbedNotebook book(nullptr);
  book.Pages()->Add("Data Matrix");
  book.Pages()->Add("Kohonen Map");
  ASSERT_NE(book.Page(1), nullptr);
  EXPECT_EQ(book.Page(1)->Caption(), "Kohonen Map");
  EXPECT_EQ(book.ActivePage(), "Data Matrix");
  book.SetActivePage("Kohonen Map");
  EXPECT_EQ(book.PageIndex(), 1);
  // An unknown name is ignored and the current page is kept.
  book.SetActivePage("no such page");
  EXPECT_EQ(book.PageIndex(), 1);

  int asked = -1;
  // OnChange receives the requested tab index and may refuse through allow; refused, the notebook
  // stays on page 1.
  book.OnChange = [&](TObject*, int newTab, bool& allow) {
    asked = newTab;
    allow = false;
  };
  ClickIn(*book.TabControl(), book.TabControl()->TabRect(0));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(book.PageIndex(), 1);

  // Deleting the active last page moves the notebook to page 0.
  book.Pages()->Delete(1);
  EXPECT_EQ(book.TabControl()->PageCount(), 1);
  EXPECT_EQ(book.PageIndex(), 0);
}

// ---- Date and time picker -------------------------------------------------------------

TEST(DateTimePicker, ShowsTheDateInItsFormat)
{
  const TDateTime t = EncodeDateTime(2004, 1, 31, 15, 30, 5, 0);
  struct Case {
    std::string format;
    std::string text;
  };
  // Tokens exercised: padded and unpadded day, month and year, 12-hour hh with tt, 24-hour H and
  // HH, quoted literals with '' for an apostrophe, and month and day names. For example, 15 h in
  // "hh:mm tt" gives "03:30 PM".
  const std::vector<Case> cases = {
      {"yyyy-MM-dd", "2004-01-31"},
      {"d.M.yy", "31.1.04"},
      {"hh:mm tt", "03:30 PM"},
      {"H:m:s", "15:30:5"},
      {"'Day' dd 'o''clock' HH", "Day 31 o'clock 15"},
      {"MMM", ShortMonthName(1)},
      {"dddd", LongDayName(DayOfWeek(t))},
  };
  TDateTimePicker picker(nullptr);
  picker.SetDateTime(t);
  for (const Case& c : cases) {
    picker.SetFormat(c.format);
    EXPECT_EQ(picker.Text(), c.text) << c.format;
  }
  // An empty format falls back to yyyy-MM-dd for a date. The time kind shows HH:mm:ss, so the 5
  // seconds become "05".
  picker.SetFormat("");
  EXPECT_EQ(picker.Text(), "2004-01-31");
  picker.SetKind(dtkTime);
  EXPECT_EQ(picker.Text(), "15:30:05");
}

TEST(DateTimePicker, ArrowKeysStepTheChosenFieldAndEveryChangeNotifies)
{
  TDateTimePicker picker(nullptr);
  picker.SetFormat("yyyy-MM-dd");
  picker.SetDateTime(EncodeDateTime(2004, 1, 31, 10, 0, 0, 0));
  int changes = 0;
  picker.OnChange = [&](TObject*) { ++changes; };
  // The first field is selected at the start, and VK_RIGHT moves the selection to the next field.
  PressKey(picker, VK_UP);  // the year
  EXPECT_EQ(picker.Text(), "2005-01-31");
  PressKey(picker, VK_RIGHT);
  // 2005 is not a leap year, so stepping January 31 to February clamps the day to 28.
  PressKey(picker, VK_UP);  // the month: February has no 31st
  EXPECT_EQ(picker.Text(), "2005-02-28");
  PressKey(picker, VK_RIGHT);
  // From the last day of February the day wraps to 1 instead of moving into March.
  PressKey(picker, VK_UP);  // the day wraps round within the month
  EXPECT_EQ(picker.Text(), "2005-02-01");
  EXPECT_EQ(changes, 3);
  EXPECT_NEAR(picker.Time(), EncodeTime(10, 0, 0, 0), 1e-9);  // the time stays

  picker.SetDate(EncodeDate(1990, 6, 1));
  EXPECT_EQ(picker.Text(), "1990-06-01");
  EXPECT_EQ(changes, 4);
  // Setting the same date again is not a change and fires no OnChange.
  picker.SetDate(EncodeDate(1990, 6, 1));
  EXPECT_EQ(changes, 4);
  // A NaN date-time is rejected with EConvertError.
  EXPECT_THROW(picker.SetDateTime(std::nan("")), EConvertError);
}

// ---- Spin edit -------------------------------------------------------------------------------

TEST(SpinEdit, ValueStaysWithinItsLimits)
{
  TSpinEdit spin(nullptr);
  spin.SetMinValue(1);
  spin.SetMaxValue(8);
  // The value is raised to the new minimum of 1.
  EXPECT_EQ(spin.Value(), 1);
  int changes = 0;
  spin.OnChange = [&](TObject*) { ++changes; };
  PressKey(spin, VK_UP);
  PressKey(spin, VK_UP);
  EXPECT_EQ(spin.Value(), 3);
  // The value is clamped to the maximum of 8. This counts as the third change, after the two key
  // steps.
  spin.SetValue(20);
  EXPECT_EQ(spin.Text(), "8");
  PressKey(spin, VK_UP);  // already at the top
  EXPECT_EQ(changes, 3);
  // The spin arrows sit at the right edge, with the down arrow in the lower half and the up arrow
  // in the upper half.
  spin.HandleMouseDown(mbLeft, ssLeft, spin.Width() - 8, spin.Height() - 4);  // down button
  EXPECT_EQ(spin.Value(), 7);
  spin.HandleMouseDown(mbLeft, ssLeft, spin.Width() - 8, 3);  // up button
  EXPECT_EQ(spin.Value(), 8);

  spin.SelectAll();
  // With all text selected, 'x' is refused and '5' replaces the selection.
  for (char32_t c : std::u32string(U"x5")) {
    char32_t key = c;
    spin.HandleKeyPress(key);
  }
  EXPECT_EQ(spin.Text(), "5");  // letters are refused
  spin.SetText("42");
  // Typed text above the maximum reads back clamped.
  EXPECT_EQ(spin.Value(), 8);
  // Lowering the maximum below the value clamps the shown text too.
  spin.SetMaxValue(3);
  EXPECT_EQ(spin.Text(), "3");
  spin.SetMaxValue(1);  // equal limits: no limits
  spin.SetText("-12");
  EXPECT_EQ(spin.Value(), -12);
  spin.SetText("abc");
  // Text with no number reads as the minimum, here 1.
  EXPECT_EQ(spin.Value(), 1);  // no number reads as the minimum
}

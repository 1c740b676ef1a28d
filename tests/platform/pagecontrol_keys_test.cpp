// Pages chosen from the keyboard, and where the focus goes as they change.
#include "platform/comctrls.h"
#include "common/placed_control.h"
#include "platform/forms.h"
#include "platform/grids.h"
#include "platform/stdctrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vrk;

namespace {

// A form with a field before a page control of four pages and a button after
// it: "Data Input" holds a field and a button, "Color Map" a grid, "3D Plot"
// a button, and "Notes" nothing that takes the focus.
struct TPagedForm {
  TForm form{nullptr};
  TEdit* before;
  TPageControl* pages;
  TEdit* dataField;
  TButton* dataButton;
  TDrawGrid* grid;
  TButton* plotButton;
  TButton* after;
  std::vector<std::string> log;

  // Places a control of type T under parent at vertical position top, with the form as the
  // helper's first argument.
  template <class T>
  T* Put(TWinControl* parent, int top)
  {
    return testsupport::PlaceControl<T>(form, parent, top, 24);
  }

  TPagedForm()
  {
    form.SetBounds(0, 0, 400, 360);
    before = Put<TEdit>(&form, 4);
    pages = Put<TPageControl>(&form, 32);
    // Widens and heightens the page control after placement so it spans the form and leaves room
    // for the grid.
    pages->SetBounds(0, 32, 400, 280);
    std::vector<TTabSheet*> sheets;
    for (const char* caption : {"Data Input", "Color Map", "3D Plot", "Notes"}) {
      auto* sheet = new TTabSheet(&form);
      sheet->SetCaption(caption);
      // Sheets join the page control in caption order, which gives the indexes 0 to 3 that the
      // tests use.
      sheet->SetPageControl(pages);
      sheets.push_back(sheet);
    }
    dataField = Put<TEdit>(sheets[0], 8);
    dataButton = Put<TButton>(sheets[0], 40);
    grid = Put<TDrawGrid>(sheets[1], 8);
    grid->SetBounds(8, 8, 300, 150);
    plotButton = Put<TButton>(sheets[2], 8);
    after = Put<TButton>(&form, 320);
    // Logs the field losing focus and each page change, so tests can check both and their order.
    dataField->OnExit = [this](TObject*) { log.push_back("field exit"); };
    pages->OnChange = [this](TObject*) { log.push_back("change " + std::to_string(pages->ActivePageIndex())); };
    form.Show();
  }
  ~TPagedForm() { form.Hide(); }

  // Presses key on the focused control, as the window hands it on: a Tab
  // past the last control the window takes round to the first.
  void Press(std::uint16_t key, TShiftState shift = 0)
  {
    // ASSERT in a void function returns early, so no key is sent when nothing has the focus.
    TWinControl* focused = form.FocusedControl();
    ASSERT_NE(focused, nullptr);
    focused->HandleKeyDown(key, shift);
    // After a plain or Shift+Tab, SelectFirst is called with true for forward and false for
    // backward. Ctrl or Alt with Tab skip it, leaving the key to the focused control.
    if (key == VK_TAB && !(shift & (ssCtrl | ssAlt)))
      form.SelectFirst(!(shift & ssShift));
  }
};

TEST(PageControlKeys, TheTabsChooseAPageWhileTheyHaveTheFocus)
{
  struct Case {
    const char* keys;
    int from;
    std::uint16_t key;
    TShiftState shift;
    int to;
  };
  // Arrows, Home and End stop at the ends. Ctrl+Tab and Ctrl+PgDn/PgUp wrap round.
  const Case cases[] = {
      {"Right", 0, VK_RIGHT, 0, 1},
      {"Right at the last tab stays", 3, VK_RIGHT, 0, 3},
      {"Left", 2, VK_LEFT, 0, 1},
      {"Left at the first tab stays", 0, VK_LEFT, 0, 0},
      {"Home", 2, VK_HOME, 0, 0},
      {"End", 1, VK_END, 0, 3},
      {"Ctrl+Tab", 1, VK_TAB, ssCtrl, 2},
      {"Ctrl+Tab wraps round", 3, VK_TAB, ssCtrl, 0},
      {"Ctrl+Shift+Tab wraps round", 0, VK_TAB, ssCtrl | ssShift, 3},
      {"Ctrl+PgDn", 0, VK_NEXT, ssCtrl, 1},
      {"Ctrl+PgUp wraps round", 0, VK_PRIOR, ssCtrl, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TPagedForm f;
    f.pages->SetActivePageIndex(c.from);
    f.pages->SetFocus();
    f.Press(c.key, c.shift);
    EXPECT_EQ(f.pages->ActivePageIndex(), c.to);
    EXPECT_TRUE(f.pages->Focused());
    // OnChange is expected only when the index actually changed, so the cases that stay at their
    // page expect an empty log.
    const std::vector<std::string> changes =
        c.to == c.from ? std::vector<std::string>{} : std::vector<std::string>{"change " + std::to_string(c.to)};
    EXPECT_EQ(f.log, changes);
  }
}

TEST(PageControlKeys, HiddenTabsAndARefusedChangeAreKeptTo)
{
  TPagedForm f;
  f.pages->Pages(1)->SetTabVisible(false);
  f.pages->SetFocus();
  // With tab 1 hidden, Ctrl+Tab from page 0 skips to 2, and Ctrl+PgUp from 2 goes straight back to
  // 0.
  f.Press(VK_TAB, ssCtrl);
  EXPECT_EQ(f.pages->ActivePageIndex(), 2);
  f.Press(VK_PRIOR, ssCtrl);
  EXPECT_EQ(f.pages->ActivePageIndex(), 0);
  f.pages->Pages(3)->SetTabVisible(false);
  // With tab 3 hidden too, End stops at page 2.
  f.Press(VK_END);
  EXPECT_EQ(f.pages->ActivePageIndex(), 2);

  // Refusing in OnChanging keeps page 2 even though the keys would move it.
  f.pages->OnChanging = [](TObject*, bool& allow) { allow = false; };
  f.Press(VK_TAB, ssCtrl);
  EXPECT_EQ(f.pages->ActivePageIndex(), 2);
}

TEST(PageControlKeys, CtrlTabWorksFromEveryControlOnAPageAndTheFocusMovesToTheNewPage)
{
  struct Case {
    const char* where;
    int from;
    std::uint16_t key;
    TShiftState shift;
    int to;
    const char* focusAfter;  // "tabs", "field", "grid", "plot"
  };
  // After a page change, focus goes to the new page's first focusable control. A page without one
  // leaves focus on the tabs.
  const Case cases[] = {
      {"field, Ctrl+Tab to the grid's page", 0, VK_TAB, ssCtrl, 1, "grid"},
      {"grid, Ctrl+PgDn (not a page of rows)", 1, VK_NEXT, ssCtrl, 2, "plot"},
      {"grid, Ctrl+Shift+Tab back to the field", 1, VK_TAB, ssCtrl | ssShift, 0, "field"},
      {"plot button, Ctrl+Tab to a page without a Tab stop", 2, VK_TAB, ssCtrl, 3, "tabs"},
      {"field, Ctrl+PgUp round to the last page", 0, VK_PRIOR, ssCtrl, 3, "tabs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    TPagedForm f;
    f.pages->SetActivePageIndex(c.from);
    TWinControl* start = c.from == 0 ? static_cast<TWinControl*>(f.dataField)
                         : c.from == 1 ? static_cast<TWinControl*>(f.grid)
                                       : f.plotButton;
    start->SetFocus();
    const int gridRow = f.grid->Row();
    f.Press(c.key, c.shift);
    EXPECT_EQ(f.pages->ActivePageIndex(), c.to);
    // The row must stay put: Ctrl+PgDn changes the page, not the grid's row.
    EXPECT_EQ(f.grid->Row(), gridRow);
    const std::string focus = f.form.FocusedControl() == f.pages        ? "tabs"
                              : f.form.FocusedControl() == f.dataField  ? "field"
                              : f.form.FocusedControl() == f.grid       ? "grid"
                              : f.form.FocusedControl() == f.plotButton ? "plot"
                                                                        : "elsewhere";
    EXPECT_EQ(focus, c.focusAfter);
    // The control losing its page heard the focus go.
    if (start == f.dataField) {
      EXPECT_EQ(f.log.front(), "field exit");
    }
  }
}

// A change made by the program moves the focus only when the focus was inside the page being left.
TEST(PageControlKeys, ThePagesChoiceByTheProgramTakesTheFocusAlong)
{
  TPagedForm f;
  f.dataButton->SetFocus();
  f.pages->SetActivePageIndex(2);
  EXPECT_EQ(f.form.FocusedControl(), f.plotButton);
  f.pages->SetActivePageIndex(3);
  EXPECT_EQ(f.form.FocusedControl(), f.pages);
  // Focus elsewhere stays where it is.
  f.after->SetFocus();
  f.pages->SetActivePageIndex(0);
  EXPECT_EQ(f.form.FocusedControl(), f.after);
}

TEST(PageControlKeys, TabGoesFromTheTabsIntoTheShownPageAndRoundTheWindow)
{
  struct Case {
    int page;
    std::vector<const char*> lap;  // from the field before, Tab by Tab
  };
  const Case cases[] = {
      {0, {"before", "tabs", "field", "data button", "after", "before"}},
      {1, {"before", "tabs", "grid", "after", "before"}},
      {3, {"before", "tabs", "after", "before"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page));
    TPagedForm f;
    const std::pair<TWinControl*, const char*> names[] = {
        {f.before, "before"}, {f.pages, "tabs"},          {f.dataField, "field"}, {f.dataButton, "data button"},
        {f.grid, "grid"},     {f.plotButton, "plot button"}, {f.after, "after"}};
    auto name = [&] {
      for (auto [control, n] : names)
        if (f.form.FocusedControl() == control)
          return std::string(n);
      return std::string("none");
    };
    // The page is chosen before focusing the field before, so each lap walks only the shown page's
    // controls.
    f.pages->SetActivePageIndex(c.page);
    f.before->SetFocus();
    std::vector<std::string> forward{name()};
    for (std::size_t i = 1; i < c.lap.size(); ++i) {
      f.Press(VK_TAB);
      forward.push_back(name());
    }
    EXPECT_EQ(forward, std::vector<std::string>(c.lap.begin(), c.lap.end()));
    std::vector<std::string> back{name()};
    for (std::size_t i = 1; i < c.lap.size(); ++i) {
      f.Press(VK_TAB, ssShift);
      back.push_back(name());
    }
    // Shift+Tab must visit the same controls in reverse order.
    EXPECT_EQ(back, std::vector<std::string>(c.lap.rbegin(), c.lap.rend()));
  }
}

TEST(PageControlKeys, WithOnePageCtrlTabIsLeftToTheWindow)
{
  TPagedForm f;
  // Deletes pages 3 down to 1, leaving only the first page.
  for (int i = 3; i >= 1; --i)
    delete f.pages->Pages(i);
  f.dataField->SetFocus();
  std::uint16_t key = VK_TAB;
  f.dataField->HandleKeyDown(key, ssCtrl);
  // The key is expected back unchanged and the page unchanged, since with one page there is
  // nothing to switch to.
  EXPECT_EQ(key, VK_TAB);
  EXPECT_EQ(f.pages->ActivePageIndex(), 0);
}

TEST(PageControlKeys, TheTabsShowTheFocus)
{
  TPagedForm f;
  auto picture = [&] {
    // Repaints first so ControlBitmap shows the current focus state. Then the raw scan lines are
    // compared byte for byte.
    f.pages->Update();
    const TBitmap& b = *f.pages->ControlBitmap();
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < b.Height(); ++y)
      bytes.insert(bytes.end(), b.ScanLine(y), b.ScanLine(y) + b.BytesPerLine());
    return bytes;
  };
  f.before->SetFocus();
  const auto unfocused = picture();
  f.pages->SetFocus();
  EXPECT_NE(picture(), unfocused);
  f.after->SetFocus();
  EXPECT_EQ(picture(), unfocused);
}

}  // namespace

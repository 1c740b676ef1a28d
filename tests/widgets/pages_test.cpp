// A page control in a window: Ctrl+Tab through Qt's key events, and what a
// screen reader learns of its tabs.
#include "platform/comctrls.h"
#include "platform/controlhost.h"
#include "common/hosted_widget.h"
#include "platform/forms.h"
#include "platform/stdctrls.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vrk;
using testsupport::WidgetOf;

namespace {

// A window of a field and a page control of three pages, each with a button.
struct TPagedWindow {
  // The field and the page control below are created with the form as owner, so the form has to
  // stay declared first.
  TForm form{nullptr};
  TEdit* field = new TEdit(&form);
  TPageControl* pages = new TPageControl(&form);
  std::vector<TButton*> buttons;

  TPagedWindow()
  {
    form.SetBounds(0, 0, 360, 260);
    field->SetParent(&form);
    field->SetBounds(8, 4, 120, 22);
    pages->SetParent(&form);
    pages->SetBounds(0, 30, 360, 220);
    // Each sheet and its button are owned by the form, but the sheet joins the page control and
    // the button sits on the sheet. The index in buttons therefore matches the page index the
    // tests read.
    for (const char* caption : {"Data Input", "Color Map", "3D Plot"}) {
      auto* sheet = new TTabSheet(&form);
      sheet->SetCaption(caption);
      sheet->SetPageControl(pages);
      auto* button = new TButton(&form);
      button->SetParent(sheet);
      button->SetBounds(8, 8, 90, 25);
      button->SetCaption(std::string("On ") + caption);
      buttons.push_back(button);
    }
    form.Show();
    QWidget* window = WidgetOf(&form);
    EXPECT_TRUE(window && QTest::qWaitForWindowActive(window));
  }
  ~TPagedWindow() { form.Hide(); }

  // An ASSERT in this void helper returns only from Press, so the calling test goes on after a
  // failure.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers)
  {
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
};

TEST(PagesInAWindow, CtrlTabAndCtrlPageKeysGoRoundThePagesAndTheFocusFollows)
{
  TPagedWindow w;
  w.buttons[0]->SetFocus();
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int page;
  };
  // Starting on page 0, Ctrl+Tab steps to 1 and 2 and then wraps to 0. Ctrl+Shift+Backtab wraps
  // back to 2, Ctrl+PageUp moves to 1 and Ctrl+PageDown moves to 2.
  const Step steps[] = {
      {Qt::Key_Tab, Qt::ControlModifier, 1},
      {Qt::Key_Tab, Qt::ControlModifier, 2},
      {Qt::Key_Tab, Qt::ControlModifier, 0},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
      {Qt::Key_PageUp, Qt::ControlModifier, 1},
      {Qt::Key_PageDown, Qt::ControlModifier, 2},
  };
  for (const Step& s : steps) {
    w.Press(s.key, s.modifiers);
    EXPECT_EQ(w.pages->ActivePageIndex(), s.page);
    // The focus went into the page shown, in the tree and in the window.
    EXPECT_EQ(w.form.FocusedControl(), w.buttons[static_cast<std::size_t>(s.page)]);
    EXPECT_EQ(QApplication::focusWidget(), WidgetOf(w.buttons[static_cast<std::size_t>(s.page)]));
  }
}

TEST(PagesInAWindow, TheTabsAreOneStopAndArrowsChooseThePage)
{
  TPagedWindow w;
  w.field->SetFocus();
  w.Press(Qt::Key_Tab, Qt::NoModifier);
  EXPECT_EQ(w.form.FocusedControl(), w.pages);
  // Two Right presses from page 0 reach page 2. Home returns to page 0 and End goes back to page
  // 2, so the next Tab lands on the button of the last page.
  w.Press(Qt::Key_Right, Qt::NoModifier);
  w.Press(Qt::Key_Right, Qt::NoModifier);
  EXPECT_EQ(w.pages->ActivePageIndex(), 2);
  w.Press(Qt::Key_Home, Qt::NoModifier);
  EXPECT_EQ(w.pages->ActivePageIndex(), 0);
  w.Press(Qt::Key_End, Qt::NoModifier);
  w.Press(Qt::Key_Tab, Qt::NoModifier);
  EXPECT_EQ(w.form.FocusedControl(), w.buttons[2]);
  // The last page's button is the final stop before the window wraps to the field.
  w.Press(Qt::Key_Tab, Qt::NoModifier);  // round the window
  EXPECT_EQ(w.form.FocusedControl(), w.field);
}

QAccessibleInterface* AccessOfControl(const TControl* control)
{
  return QAccessible::queryAccessibleInterface(WidgetOf(control));
}

TEST(PagesInAWindow, ScreenReadersSeeTheTabsWithTheirNamesAndTheOneChosen)
{
  TPagedWindow w;
  QAccessibleInterface* list = AccessOfControl(w.pages);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::PageTabList);
  ASSERT_GE(list->childCount(), 3);
  // Children that are not tabs are skipped, so the pages listed after the tabs do not show up.
  // Each tab's name gets " (chosen)" when it is selected and " (focused)" when it has the focus.
  auto tabs = [&] {
    std::vector<std::string> seen;
    for (int i = 0; i < list->childCount(); ++i) {
      QAccessibleInterface* tab = list->child(i);
      if (!tab || tab->role() != QAccessible::PageTab)
        continue;
      EXPECT_EQ(list->indexOfChild(tab), i);
      EXPECT_EQ(tab->parent(), list);
      EXPECT_FALSE(tab->rect().isEmpty());
      seen.push_back(tab->text(QAccessible::Name).toStdString() + (tab->state().selected ? " (chosen)" : "") +
                     (tab->state().focused ? " (focused)" : ""));
    }
    return seen;
  };
  EXPECT_EQ(tabs(), (std::vector<std::string>{"Data Input (chosen)", "Color Map", "3D Plot"}));
  w.pages->SetFocus();
  // The key code is passed as a modifiable uint16_t straight to the control's own key handler, not
  // through Qt's key events.
  std::uint16_t key = VK_END;
  w.pages->HandleKeyDown(key, 0);
  EXPECT_EQ(tabs(), (std::vector<std::string>{"Data Input", "Color Map", "3D Plot (chosen) (focused)"}));
  // The pages follow the tabs, each named by its caption.
  QAccessibleInterface* page = list->child(3);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->text(QAccessible::Name).toStdString(), "Data Input");
}

}  // namespace

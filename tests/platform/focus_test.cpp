// The keyboard's way through a form: where a form starts, focus leaving and
// coming back, the default and cancel buttons, labels naming controls, and
// the steps of bars and spin edits.
#include "platform/forms.h"
#include "platform/spin.h"
#include "platform/stdctrls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// A dialog: a hint label, a read-only field, two fields, OK and Cancel.
struct TDialog {
  // The tests expect the tab order to follow this order of creation: first is the earliest control
  // that can take focus, since hint is a label and readOnly is disabled, and cancel is the last.
  TForm form{nullptr};
  TLabel* hint = new TLabel(&form);
  TEdit* readOnly = new TEdit(&form);
  TEdit* first = new TEdit(&form);
  TEdit* second = new TEdit(&form);
  TButton* ok = new TButton(&form);
  TButton* cancel = new TButton(&form);
  std::vector<std::string> log;

  TDialog()
  {
    for (TControl* c : std::initializer_list<TControl*>{hint, readOnly, first, second, ok, cancel})
      c->SetParent(&form);
    readOnly->SetEnabled(false);
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(mrCancel);
    for (TEdit* e : {first, second}) {
      // Only first and second get these handlers, which is why Which can name any other sender
      // "second".
      e->OnEnter = [this](TObject* s) { log.push_back("enter " + Which(s)); };
      e->OnExit = [this](TObject* s) { log.push_back("exit " + Which(s)); };
    }
  }

  std::string Which(TObject* s) const { return s == first ? "first" : "second"; }

  // The key is a copy, so a handler that zeroes it changes nothing for the caller.
  static void Press(TWinControl* control, std::uint16_t key)
  {
    control->HandleKeyDown(key, 0);
  }
};

TEST(FormFocus, OpensAtItsFirstFieldEveryTime)
{
  TDialog d;
  TModalResult seen = mrNone;
  TWinControl* focusedAtOpen = nullptr;
  // The hook takes the place of the modal loop: it records where focus started, moves focus to
  // second and returns mrOk as the result.
  TShowModalHookScope hook([&](TForm& form) {
    focusedAtOpen = form.FocusedControl();
    d.second->SetFocus();
    return mrOk;
  });
  seen = d.form.ShowModal();
  EXPECT_EQ(seen, mrOk);
  EXPECT_EQ(focusedAtOpen, d.first);  // the disabled field is passed over
  focusedAtOpen = nullptr;
  // Focus was left on second, yet the next ShowModal has to start at first again.
  d.form.ShowModal();
  EXPECT_EQ(focusedAtOpen, d.first) << "shown again, the dialog starts at the top once more";
}

TEST(FormFocus, EscapeCancelsAndEnterWorksTheDefaultButton)
{
  struct Case {
    const char* what;
    bool defaultOk;
    bool cancelButton;
    std::uint16_t key;
    TModalResult expected;
  };
  // The hook returns mrNone, so each result comes from the key alone. Escape clicks a Cancel
  // button when there is one; without one the modal form still ends with mrCancel and no click is
  // counted.
  const Case cases[] = {
      {"Escape with a Cancel button", false, true, VK_ESCAPE, mrCancel},
      {"Escape without one cancels the modal form", false, false, VK_ESCAPE, mrCancel},
      {"Enter works the Default button", true, false, VK_RETURN, mrOk},
  };
  for (const Case& c : cases) {
    TDialog d;
    d.ok->SetDefault(c.defaultOk);
    d.cancel->SetCancel(c.cancelButton);
    int cancelClicks = 0;
    d.cancel->OnClick = [&](TObject*) { ++cancelClicks; };
    TShowModalHookScope hook([&](TForm& form) {
      TDialog::Press(form.FocusedControl(), c.key);
      return mrNone;
    });
    EXPECT_EQ(d.form.ShowModal(), c.expected) << c.what;
    EXPECT_EQ(cancelClicks, c.cancelButton ? 1 : 0) << c.what;
  }
}

TEST(FormFocus, AFieldThatTakesEnterKeepsItAndTheFormsKeyTypesNothing)
{
  TDialog d;
  d.ok->SetDefault(true);
  int okClicks = 0;
  d.ok->OnClick = [&](TObject*) { ++okClicks; };
  std::vector<char32_t> typed;
  d.first->OnKeyPress = [&](TObject*, char32_t& ch) { typed.push_back(ch); };
  d.form.Show();
  ASSERT_EQ(d.form.FocusedControl(), d.first);

  // Enter goes to the default button and makes no character in the field.
  TDialog::Press(d.first, VK_RETURN);
  // Enter already reached the default button at key-down, so the '\r' key press after it must not
  // reach the field's OnKeyPress.
  char32_t ch = U'\r';
  d.first->HandleKeyPress(ch);
  EXPECT_EQ(okClicks, 1);
  EXPECT_TRUE(typed.empty());

  // A field that consumes Enter itself keeps it; the next key types again.
  d.first->OnKeyDown = [](TObject*, std::uint16_t& key, TShiftState) {
    if (key == VK_RETURN)
      key = 0;
  };
  TDialog::Press(d.first, VK_RETURN);
  // The handler zeroed the key, so the default button stays unclicked and the next key press types
  // normally.
  EXPECT_EQ(okClicks, 1);
  ch = U'x';
  d.first->HandleKeyPress(ch);
  EXPECT_EQ(typed, std::vector<char32_t>{U'x'});

  // A memo that breaks lines keeps its Enter.
  auto* memo = new TMemo(&d.form);
  memo->SetParent(&d.form);
  // With WantReturns the memo keeps Enter, so the default button is not clicked.
  memo->SetWantReturns(true);
  memo->SetFocus();
  TDialog::Press(memo, VK_RETURN);
  EXPECT_EQ(okClicks, 1);

  // Enter on a focused push button works that button.
  int cancelClicks = 0;
  d.cancel->OnClick = [&](TObject*) { ++cancelClicks; };
  d.cancel->SetFocus();
  // A focused push button takes Enter itself, ahead of the default button.
  TDialog::Press(d.cancel, VK_RETURN);
  EXPECT_EQ(cancelClicks, 1);
  EXPECT_EQ(okClicks, 1);
  d.form.Hide();
}

TEST(FormFocus, FocusLeavingTheTreeIsToldAndComingBackEntersAgain)
{
  TDialog d;
  d.form.Show();
  d.log.clear();
  // Show focused first before the log was cleared, so the first entry logged is first's exit when
  // second takes the focus.
  d.second->SetFocus();
  // Focus leaving the form clears FocusedControl while LastFocusedControl still remembers second;
  // each return of the focus logs a fresh enter.
  d.form.HandleFocusOut();
  EXPECT_FALSE(d.second->Focused());
  EXPECT_EQ(d.form.FocusedControl(), nullptr);
  EXPECT_EQ(d.form.LastFocusedControl(), d.second);
  d.second->HandleFocusIn();
  d.form.HandleFocusOut();
  d.second->HandleFocusIn();
  EXPECT_TRUE(d.second->Focused());
  EXPECT_EQ(d.log, (std::vector<std::string>{"exit first", "enter second", "exit second", "enter second",
                                             "exit second", "enter second"}));
  // A hidden control cannot take the focus back.
  d.form.HandleFocusOut();
  // Once hidden, the remembered control can no longer take the focus back, so LastFocusedControl
  // drops it.
  d.second->Hide();
  EXPECT_EQ(d.form.LastFocusedControl(), nullptr);
  d.form.Hide();
}

TEST(FormFocus, SelectFirstFindsEitherEndOfTheTabOrder)
{
  TDialog d;
  d.form.Show();
  // SelectFirst(false) searches from the end of the tab order and finds cancel; true searches from
  // the start and passes the label and the disabled field to reach first. A form with nothing
  // focusable returns false.
  EXPECT_TRUE(d.form.SelectFirst(false));
  EXPECT_EQ(d.form.FocusedControl(), d.cancel);
  EXPECT_TRUE(d.form.SelectFirst(true));
  EXPECT_EQ(d.form.FocusedControl(), d.first);
  TForm empty(nullptr);
  empty.Show();
  EXPECT_FALSE(empty.SelectFirst(true));
  empty.Hide();
  d.form.Hide();
}

TEST(LabelNames, ALabelNamesItsFocusControlForScreenReaders)
{
  TDialog d;
  // The accessible name is the caption without the '&' that marks its accelerator.
  d.hint->SetCaption("&Frequency");
  d.hint->SetFocusControl(d.first);
  EXPECT_EQ(d.first->AccessibleName(), "Frequency");
  EXPECT_EQ(d.second->AccessibleName(), "");
  d.first->SetAccessibleName("Given");
  EXPECT_EQ(d.first->AccessibleName(), "Given");  // the program's own name wins
  // A label outliving its control forgets it.
  delete d.second;
  d.second = nullptr;
  d.hint->SetFocusControl(nullptr);
  auto* field = new TEdit(&d.form);
  field->SetParent(&d.form);
  d.hint->SetFocusControl(field);
  // Deleting the named field while the label still points at it leaves FocusControl null.
  delete field;
  EXPECT_EQ(d.hint->FocusControl(), nullptr);
}

TEST(KeyboardSteps, APageIsATenthOfTheRangeUnlessSet)
{
  struct Case {
    int min, max, largeChange, expected;
  };
  // The page defaults to a tenth of max minus min, at least 1: 1..1024 gives 1023 / 10 = 102 in
  // integer division, and 0..5 gives 0, raised to 1. Page Down adds one page, Right one step.
  const Case cases[] = {
      {1, 1024, 0, 102},  // a 1..1024 bar
      {0, 100, 0, 10},
      {0, 5, 0, 1},  // at least 1
      {0, 1000, 7, 7},  // the program's own page
  };
  for (const Case& c : cases) {
    TScrollBar bar(nullptr);
    // The minimum is passed as the starting position as well, so each bar starts at c.min.
    bar.SetParams(c.min, c.min, c.max);
    if (c.largeChange > 0)
      bar.SetLargeChange(c.largeChange);
    EXPECT_EQ(bar.LargeChange(), c.expected) << c.min << ".." << c.max;
    std::uint16_t key = VK_NEXT;
    bar.HandleKeyDown(key, 0);
    EXPECT_EQ(bar.Position(), c.min + c.expected) << c.min << ".." << c.max;
    key = VK_RIGHT;
    bar.HandleKeyDown(key, 0);
    EXPECT_EQ(bar.Position(), c.min + c.expected + 1);
  }

  TSpinEdit spin(nullptr);
  spin.SetMinValue(0);
  spin.SetMaxValue(50);
  spin.SetValue(20);
  // For 0..50 the page is 5: Page Up takes 20 to 25, and two Page Downs bring it to 15.
  std::uint16_t key = VK_PRIOR;
  spin.HandleKeyDown(key, 0);
  EXPECT_EQ(spin.Value(), 25);
  for (int i = 0; i < 2; ++i) {
    key = VK_NEXT;
    spin.HandleKeyDown(key, 0);
  }
  EXPECT_EQ(spin.Value(), 15);
}

}  // namespace

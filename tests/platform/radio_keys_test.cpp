// Radio buttons from the keyboard: a group is one Tab stop, and the arrow
// keys move and check within it.
#include "platform/extctrls.h"
#include "common/placed_control.h"
#include "platform/forms.h"
#include "platform/stdctrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vrk;

namespace {

// A field, a group box of three radio buttons, a radio button of the form's
// own, and a button.
struct TRadioForm {
  // The form has no owner and is the first member, so it exists before the constructor places
  // controls on it.
  TForm form{nullptr};
  TEdit* before;
  TGroupBox* box;
  std::vector<TRadioButton*> radios;
  TRadioButton* loose;
  TButton* after;
  // Holds the captions of the group box's radio buttons whose OnClick ran, in order; tests clear
  // it before the key press they check.
  std::vector<std::string> clicks;

  template <class T>
  T* Put(TWinControl* parent, int top)
  {
    // Every control goes through the shared placing helper with this form as its first argument
    // and the given parent and top.
    return testsupport::PlaceControl<T>(form, parent, top, 20);
  }

  TRadioForm()
  {
    form.SetBounds(0, 0, 300, 260);
    before = Put<TEdit>(&form, 4);
    box = Put<TGroupBox>(&form, 30);
    // The box gets explicit bounds after placing, so its radios at tops 20, 42 and 64 (20 + 22 *
    // i) fit inside its 100-pixel height.
    box->SetBounds(8, 30, 200, 100);
    for (const char* caption : {"No Bounding Box", "Wire Frame", "Transparent Cube"}) {
      auto* radio = Put<TRadioButton>(box, 20 + 22 * static_cast<int>(radios.size()));
      radio->SetCaption(caption);
      // Each handler captures its own caption, a string literal that outlives the form.
      radio->OnClick = [this, caption](TObject*) { clicks.push_back(caption); };
      radios.push_back(radio);
    }
    loose = Put<TRadioButton>(&form, 140);
    after = Put<TButton>(&form, 170);
    form.Show();
  }
  ~TRadioForm() { form.Hide(); }

  std::string Name(const TWinControl* c) const
  {
    for (std::size_t i = 0; i < radios.size(); ++i)
      if (c == radios[i])
        return "radio " + std::to_string(i);
    // Matches by pointer; a control that is none of the named ones, or null, reads "none".
    return c == before ? "before" : c == loose ? "loose" : c == after ? "after" : "none";
  }

  // Tab pressed `presses` times (Shift+Tab going back); past the last
  // control the window takes the focus round to the first.
  std::vector<std::string> Walk(bool forward, int presses)
  {
    std::vector<std::string> seen;
    for (int i = 0; i < presses; ++i) {
      // The key is passed by reference. If it still reads VK_TAB afterwards, no control moved the
      // focus, so SelectFirst(forward) wraps round to the first stop, or the last when going back.
      std::uint16_t key = VK_TAB;
      // Relies on some control holding the focus, which each test sets before walking.
      form.FocusedControl()->HandleKeyDown(key, forward ? TShiftState{0} : TShiftState{ssShift});
      if (key == VK_TAB)
        form.SelectFirst(forward);
      seen.push_back(Name(form.FocusedControl()));
    }
    return seen;
  }
};

TEST(RadioKeys, AGroupIsOneTabStopAtItsCheckedButton)
{
  struct Case {
    int checked;  // -1 for none
    const char* stop;
  };
  // With no button checked, the group's Tab stop is its first button; otherwise it is the checked
  // one.
  const Case cases[] = {{-1, "radio 0"}, {1, "radio 1"}, {2, "radio 2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    TRadioForm f;
    if (c.checked >= 0)
      f.radios[static_cast<std::size_t>(c.checked)]->SetChecked(true);
    f.before->SetFocus();
    // Forward from before, the stops are the group, loose and after, then a wrap back to before.
    // Going back from before mirrors this.
    EXPECT_EQ(f.Walk(true, 4), (std::vector<std::string>{c.stop, "loose", "after", "before"}));
    EXPECT_EQ(f.Walk(false, 4), (std::vector<std::string>{"after", "loose", c.stop, "before"}));
  }
}

TEST(RadioKeys, AGroupWhoseFirstButtonIsDisabledStopsAtTheNext)
{
  TRadioForm f;
  // A disabled first button is passed over, so the group's stop becomes the next enabled one.
  f.radios[0]->SetEnabled(false);
  f.before->SetFocus();
  EXPECT_EQ(f.Walk(true, 1), (std::vector<std::string>{"radio 1"}));
}

TEST(RadioKeys, ArrowsMoveAndCheckWithinTheGroupWrappingRound)
{
  struct Case {
    int from;
    std::uint16_t key;
    int to;
  };
  // Down and Right move forward and Up and Left move back, each wrapping at the ends: Down from 2
  // reaches 0 and Up from 0 reaches 2.
  const Case cases[] = {
      {0, VK_DOWN, 1}, {1, VK_RIGHT, 2}, {2, VK_DOWN, 0}, {2, VK_LEFT, 1}, {0, VK_UP, 2}, {1, VK_UP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
    TRadioForm f;
    f.radios[static_cast<std::size_t>(c.from)]->SetChecked(true);
    f.radios[static_cast<std::size_t>(c.from)]->SetFocus();
    // Cleared after the setup calls, so only clicks caused by the arrow key are compared.
    f.clicks.clear();
    std::uint16_t key = c.key;
    f.form.FocusedControl()->HandleKeyDown(key, 0);
    // A handled arrow is zeroed, so it goes no further.
    EXPECT_EQ(key, 0);
    TRadioButton* to = f.radios[static_cast<std::size_t>(c.to)];
    EXPECT_EQ(f.form.FocusedControl(), to);
    // Exactly one button in the group is checked afterwards: the one the focus moved to.
    for (TRadioButton* r : f.radios)
      EXPECT_EQ(r->Checked(), r == to) << r->Caption();
    // As a click on it would: its OnClick once, and no other.
    EXPECT_EQ(f.clicks, std::vector<std::string>{to->Caption()});
  }
}

TEST(RadioKeys, ArrowsPassOverADisabledButtonAndStayInTheirGroup)
{
  TRadioForm f;
  f.radios[1]->SetEnabled(false);
  f.radios[0]->SetFocus();
  std::uint16_t key = VK_DOWN;
  // radios[0] is focused but not checked here; Down skips the disabled radios[1] and lands on
  // radios[2], which it checks.
  f.radios[0]->HandleKeyDown(key, 0);
  EXPECT_EQ(f.form.FocusedControl(), f.radios[2]);
  // The form's own radio button is a group of one: arrows leave it checked.
  f.loose->SetFocus();
  // The key is reassigned because the previous call zeroed it.
  f.loose->HandleKeyDown(key = VK_DOWN, 0);
  EXPECT_EQ(f.form.FocusedControl(), f.loose);
  EXPECT_TRUE(f.loose->Checked());
  // Checking the form's own button leaves radios[2] checked, because they have different parents.
  EXPECT_TRUE(f.radios[2]->Checked());
}

TEST(RadioKeys, ARadioGroupsArrowsWrapRound)
{
  TForm form(nullptr);
  auto* group = new TRadioGroup(&form);
  group->SetParent(&form);
  group->SetBounds(0, 0, 160, 90);
  group->Items()->SetCommaText("Cartesian,Cylindrical,Spherical");
  form.Show();
  group->SetFocus();
  int clicks = 0;
  // The handler is attached after setup, and the counter is reset for each case.
  group->OnClick = [&](TObject*) { ++clicks; };
  struct Case {
    int from;
    std::uint16_t key;
    int to;
  };
  // With no item chosen (-1), Up goes to the last item and Down to the first.
  const Case cases[] = {{2, VK_DOWN, 0}, {0, VK_UP, 2}, {1, VK_RIGHT, 2}, {1, VK_LEFT, 0}, {-1, VK_UP, 2},
                        {-1, VK_DOWN, 0}};
  for (const Case& c : cases) {
    group->SetItemIndex(c.from);
    clicks = 0;
    std::uint16_t key = c.key;
    group->HandleKeyDown(key, 0);
    EXPECT_EQ(group->ItemIndex(), c.to) << c.from << " key " << c.key;
    // Every arrow, wrapping or not, fires exactly one OnClick.
    EXPECT_EQ(clicks, 1);
  }
  form.Hide();
}

}  // namespace

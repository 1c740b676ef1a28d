/*
 * Tests the push button, check box and radio button as both the user and the program drive them,
 * counting OnClick. Each button case builds a fresh TFixture form so that earlier changes, such as
 * disabling, do not carry over. Other tests check that a button's ModalResult reaches the form
 * before its OnClick runs, and that a check box clicks on every real change and cycles three
 * states. A pixel map compares the check box tick at ratio 1 with ratio 2.
 */
#include "platform/stdctrls.h"

#include "stdctrls_fixture.h"
#include "common/ratio_picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vrk;
using namespace vrk::testsupport;

// ---- Buttons -----------------------------------------------------------------------

TEST(Button, ClicksAsThePlatformDoes)
{
  struct Case {
    const char* name;
    std::function<void(TButton&)> act;
    int clicks;
  };
  // Moving the pressed mouse to x 200, off the button, before release cancels the click. A double
  // click counts as a second press, so that case ends with two clicks.
  const std::vector<Case> cases = {
      {"press and release inside", [](TButton& b) { Click(b); }, 1},
      {"release outside", [](TButton& b) {
         b.HandleMouseDown(mbLeft, ssLeft, 5, 5);
         b.HandleMouseMove(ssLeft, 200, 5);
         b.HandleMouseUp(mbLeft, 0, 200, 5);
       }, 0},
      {"double click is two clicks", [](TButton& b) {
         Click(b);
         b.HandleDblClick(mbLeft, ssLeft, 5, 5);
         b.HandleMouseUp(mbLeft, 0, 5, 5);
       }, 2},
      {"space bar", [](TButton& b) { Key(b, VK_SPACE); }, 1},
      {"right button", [](TButton& b) {
         b.HandleMouseDown(mbRight, ssRight, 5, 5);
         b.HandleMouseUp(mbRight, 0, 5, 5);
       }, 0},
      {"disabled", [](TButton& b) {
         b.SetEnabled(false);
         Click(b);
         Key(b, VK_SPACE);
       }, 0},
      {"program's Click", [](TButton& b) { b.Click(); }, 1},
  };
  for (const Case& c : cases) {
    TFixture f;
    auto* button = f.Add<TButton>();
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    c.act(*button);
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
}

TEST(Button, ModalResultReachesTheFormBeforeOnClick)
{
  TFixture f;
  auto* ok = f.Add<TButton>();
  ok->SetModalResult(mrOk);
  // -1 is a starting value that differs from mrOk, so the check shows the handler ran and read the
  // form.
  TModalResult seen = -1;
  ok->OnClick = [&](TObject*) { seen = f.form.ModalResult(); };
  Click(*ok);
  EXPECT_EQ(seen, mrOk);
  EXPECT_EQ(f.form.ModalResult(), mrOk);

  auto* plain = f.Add<TButton>();
  // The form is reset first; a button without a modal result must leave mrNone unchanged.
  f.form.SetModalResult(mrNone);
  Click(*plain);
  EXPECT_EQ(f.form.ModalResult(), mrNone);
}

TEST(CheckBox, EveryChangeClicksOnce)
{
  TFixture f;
  auto* box = f.Add<TCheckBox>();
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  Click(*box);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(clicks, 1);
  // Setting the value the box already has fires nothing.
  box->SetChecked(true);  // no change
  EXPECT_EQ(clicks, 1);
  box->SetChecked(false);  // the program's change clicks too
  EXPECT_EQ(clicks, 2);
  Key(*box, VK_SPACE);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(clicks, 3);

  // With grayed allowed, clicks from checked step to grayed, then unchecked, then checked again.
  box->SetAllowGrayed(true);
  std::vector<TCheckBoxState> states;
  for (int i = 0; i < 3; ++i) {
    Click(*box);
    states.push_back(box->State());
  }
  EXPECT_EQ(states, (std::vector<TCheckBoxState>{cbGrayed, cbUnchecked, cbChecked}));
}

// The tick is three pixels thick, down two and up four; at ratio 2 its slopes
// step in device pixels instead of doubled pixels.
TEST(CheckBox, TickIsSharpAtRatioTwoAndUnchangedAtOne)
{
  const auto paint = [](double ratio, TCheckBoxState state) {
    // The box has no owner and is held by unique_ptr, so it is freed when the lambda's result goes
    // out of scope.
    auto box = std::make_unique<TCheckBox>(nullptr);
    box->SetBounds(0, 0, 20, 17);
    box->ControlBitmap()->SetDevicePixelRatio(ratio);
    box->SetState(state);
    box->Repaint();
    return box;
  };
  const auto empty = paint(1, cbUnchecked), one = paint(1, cbChecked), two = paint(2, cbChecked);
  std::string tick;
  // A 9 by 9 window, x 2 to 10 and y 4 to 12; a pixel that differs from the unchecked box is part
  // of the tick and shows as '#'.
  for (int y = 4; y <= 12; ++y) {
    for (int x = 2; x <= 10; ++x)
      tick += one->ControlBitmap()->Canvas()->Pixels(x, y) == empty->ControlBitmap()->Canvas()->Pixels(x, y) ? '.' : '#';
    tick += '\n';
  }
  EXPECT_EQ(tick,
            ".........\n"
            ".......#.\n"
            "......##.\n"
            ".#...###.\n"
            ".##.###..\n"
            ".#####...\n"
            "..###....\n"
            "...#.....\n"
            ".........\n");
  EXPECT_TRUE(test::DrawnAtRatioTwo(*one->ControlBitmap(), *two->ControlBitmap(), 8));
}

TEST(RadioButton, CheckingOneUnchecksItsSiblingsOnly)
{
  TFixture f;
  auto* a = f.Add<TRadioButton>();
  auto* b = f.Add<TRadioButton>();
  auto* group = f.Add<TGroupBox>();
  // other lives in the group box and is checked before a and b are clicked.
  auto* other = new TRadioButton(&f.form);
  other->SetParent(group);
  other->SetChecked(true);
  TEventLog log;
  a->OnClick = log.Note("a");
  b->OnClick = log.Note("b");
  Click(*a);
  Click(*b);
  // Clicking a button that is already checked fires no OnClick, so b appears once.
  Click(*b);  // already checked
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(other->Checked());  // another parent, another group
  EXPECT_EQ(log.seen, (std::vector<std::string>{"a", "b"}));
}


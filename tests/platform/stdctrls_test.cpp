/*
 * Exercises labels, the group box and focus painting through a TFixture that hosts controls on a
 * form. The label tests resize through AutoSize, WordWrap and ShowAccelChar and look for black ink
 * in the painted bitmap. The group box test checks the area an alClient child receives. The focus
 * test moves focus between each control and an edit and compares the saved bitmap bytes.
 */
#include "platform/stdctrls.h"

#include "stdctrls_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vrk;
using namespace vrk::testsupport;

// ---- Labels ------------------------------------------------------------------------

TEST(Label, AutoSizeFollowsTheCaptionAndWordWrapKeepsTheWidth)
{
  TFixture f;
  auto* label = f.Add<TLabel>();
  label->SetCaption("Resolution");
  const int oneLine = label->Height();
  const int wide = label->Width();
  EXPECT_GT(wide, 20);
  label->SetCaption("Res");
  EXPECT_LT(label->Width(), wide);
  EXPECT_EQ(label->Height(), oneLine);

  // While accelerator characters are shown, a doubled ampersand paints as one, so turning them off
  // makes the caption one character wider.
  label->SetCaption("a&&b");
  const int withAccel = label->Width();
  label->SetShowAccelChar(false);  // both ampersands show now
  EXPECT_GT(label->Width(), withAccel);

  // AutoSize is switched off before WordWrap and the width are set, so the 60 sticks. Once
  // AutoSize is back on, it keeps that width and only grows the height, here to at least three
  // single-line heights.
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  label->SetWidth(60);
  label->SetAutoSize(true);
  label->SetCaption("several words that cannot fit on one line");
  EXPECT_EQ(label->Width(), 60);
  EXPECT_GE(label->Height(), 3 * oneLine);

  label->SetAutoSize(false);
  label->SetBounds(0, 0, 200, 20);
  label->SetCaption("x");
  EXPECT_EQ(label->Width(), 200);  // fixed without AutoSize
}

TEST(Label, PaintsItsTextAlignedAndMouseEnterAndLeaveArrive)
{
  TFixture f;
  auto* label = f.Add<TLabel>();
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 100, 20);
  label->SetColor(clWhite);
  label->SetCaption("XXXX");
  label->SetAlignment(taRightJustify);
  label->Repaint();
  TCanvas& canvas = *label->ControlBitmap()->Canvas();
  // Scans the x range [from, to) over the full 20-pixel height for black text pixels. Right
  // justification should put ink in the last 30 pixels and none in the first 40, while the corner
  // keeps the background colour.
  auto inkBetween = [&](int from, int to) {
    for (int x = from; x < to; ++x)
      for (int y = 0; y < 20; ++y)
        if (canvas.Pixels(x, y) == clBlack)
          return true;
    return false;
  };
  EXPECT_TRUE(inkBetween(70, 100));
  EXPECT_FALSE(inkBetween(0, 40));
  EXPECT_EQ(canvas.Pixels(1, 1), clWhite);

  TEventLog log;
  label->OnMouseEnter = log.Note("enter");
  label->OnMouseLeave = log.Note("leave");
  label->HandleMouseEnter();
  label->HandleMouseLeave();
  EXPECT_EQ(log.seen, (std::vector<std::string>{"enter", "leave"}));
}

TEST(Label, FollowsItsFormBeingDisabledAndEnabledAgain)
{
  TFixture f;
  auto* label = f.Add<TLabel>();
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 100, 20);
  label->SetColor(clWhite);
  label->SetCaption("XXXX");
  // PaintIfStale repaints only when needed, so the count reflects the state after the form
  // changes. A greyed rendering changes the number of pure black pixels, and re-enabling must
  // restore the exact count.
  auto blackPixels = [&] {
    label->PaintIfStale();
    TCanvas& canvas = *label->ControlBitmap()->Canvas();
    int n = 0;
    for (int x = 0; x < 100; ++x)
      for (int y = 0; y < 20; ++y)
        n += canvas.Pixels(x, y) == clBlack;
    return n;
  };
  const int enabled = blackPixels();
  ASSERT_GT(enabled, 0);
  f.form.SetEnabled(false);
  EXPECT_NE(blackPixels(), enabled);  // greyed with its form
  f.form.SetEnabled(true);
  EXPECT_EQ(blackPixels(), enabled);
}

// ---- Group box -----------------------------------------------------------------------

TEST(GroupBox, AlignedChildrenStayBelowTheCaption)
{
  TFixture f;
  auto* group = f.Add<TGroupBox>();
  group->SetCaption("Colors");
  group->SetBounds(0, 0, 200, 100);
  // The label is owned by the form but parented by the group box, so alClient lays it out inside
  // the box: below the caption (top above 5), above the bottom edge and right of the left frame.
  auto* inner = new TLabel(&f.form);
  inner->SetParent(group);
  inner->SetAlign(alClient);
  EXPECT_GT(inner->Top(), 5);
  EXPECT_LT(inner->Top() + inner->Height(), 100);
  EXPECT_GT(inner->Left(), 0);
}

// ---- Focus ----------------------------------------------------------------------------------

TEST(Focus, ControlsShowGainingAndLosingTheFocusAtOnce)
{
  TFixture f;
  auto* button = f.Add<TButton>(10, 10);
  auto* box = f.Add<TCheckBox>(10, 40);
  box->SetCaption("Show Data");
  TCustomComboBox* combo = ComboWithItems(f, csDropDownList);
  combo->SetTop(70);
  combo->SetItemIndex(1);
  auto* bar = f.Add<TScrollBar>(10, 100);
  auto* other = f.Add<TEdit>(200, 200);
  f.form.Show();
  const std::vector<TWinControl*> controls = {button, box, combo, bar};
  // For each control, the bitmap saved while another control holds focus is the baseline. Taking
  // focus must change the bytes after Update, and losing it must give back identical bytes, so the
  // focus look is drawn and fully erased at once.
  for (TWinControl* c : controls) {
    other->SetFocus();
    c->Update();
    const std::vector<std::uint8_t> unfocused = c->ControlBitmap()->SaveToBytes();
    c->SetFocus();
    c->Update();
    EXPECT_NE(c->ControlBitmap()->SaveToBytes(), unfocused) << c->ClassName();
    other->SetFocus();
    c->Update();
    EXPECT_EQ(c->ControlBitmap()->SaveToBytes(), unfocused) << c->ClassName();
  }
}

/*
 * Exercises speed buttons and bit buttons through simulated mouse and key input. It covers group
 * exclusivity and the AllowAllUp rule, Down written by code, releases outside the button, disabled
 * buttons, glyph cell choice and transparency, a BitBtn's modal result, keyboard focus and
 * pressing, and drawn focus. TGroup builds three speed buttons on one panel with a shared group
 * index, counts each button's OnClick, and reads their Down states as a string such as "010".
 * Pixel checks read the control's off-screen ControlBitmap after Repaint or Update has drawn into
 * it.
 */
#include "platform/buttons.h"

#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/stdctrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vrk;

namespace {

// Coordinates are local to the control, so (5,5) lies inside any control at least 6 pixels square,
// and a press and release at the same point count as one left click.
void ClickButton(TControl& control)
{
  control.HandleMouseDown(mbLeft, ssLeft, 5, 5);
  // The release passes an empty shift state because no button is held any more.
  control.HandleMouseUp(mbLeft, 0, 5, 5);
}

// The panel is each button's owner, so the buttons are freed with the group. Buttons sit 30 pixels
// apart, and each OnClick captures this and its own index.
struct TGroup {
  TPanel panel{nullptr};
  std::vector<TSpeedButton*> buttons;
  std::vector<int> clicks;
  explicit TGroup(bool allowAllUp, int groupIndex = 99)
  {
    // The counts are sized before any handler is attached, because each handler indexes them by
    // button position.
    clicks.assign(3, 0);
    for (int i = 0; i < 3; ++i) {
      auto* b = new TSpeedButton(&panel);
      b->SetParent(&panel);
      b->SetLeft(30 * i);
      b->SetGroupIndex(groupIndex);
      b->OnClick = [this, i](TObject*) { ++clicks[static_cast<std::size_t>(i)]; };
      buttons.push_back(b);
    }
    buttons[0]->SetAllowAllUp(allowAllUp);  // shared by the group
  }
  // One character per button in creation order, '1' when down, so "010" means only the middle
  // button is down.
  std::string Downs() const
  {
    std::string s;
    for (const TSpeedButton* b : buttons)
      s += b->Down() ? '1' : '0';
    return s;
  }
};

// A 2-cell glyph: red up picture, blue disabled picture, white transparent corner.
void PaintTwoCellGlyph(TBitmap& glyph)
{
  // Two 4x4 cells side by side: red on the left for the up picture and blue on the right for the
  // disabled picture.
  glyph.SetSize(8, 4);
  glyph.Canvas()->Brush()->SetColor(clRed);
  glyph.Canvas()->FillRect(Rect(0, 0, 4, 4));
  glyph.Canvas()->Brush()->SetColor(clBlue);
  glyph.Canvas()->FillRect(Rect(4, 0, 8, 4));
  glyph.Canvas()->SetPixels(0, 3, clWhite);
}

// Scans every pixel of the control's drawn bitmap and stops at the first match. A control with no
// width or height yields false.
bool HasColor(TControl& control, TColor color)
{
  TCanvas& canvas = *control.ControlBitmap()->Canvas();
  for (int y = 0; y < control.Height(); ++y)
    for (int x = 0; x < control.Width(); ++x)
      if (canvas.Pixels(x, y) == color)
        return true;
  return false;
}

}  // namespace

TEST(SpeedButton, AGroupKeepsOneButtonDown)
{
  struct Case {
    const char* name;
    bool allowAllUp;
    std::vector<int> clicked;
    std::string downs;
    std::vector<int> clicks;
  };
  // Trace of "another releases the first": clicking 1 gives "010", then clicking 2 lifts 1, giving
  // "001" and clicks {0,1,1}. In "the down one stays down" the second click still fires OnClick
  // but the button stays down.
  const std::vector<Case> cases = {
      {"first click", false, {1}, "010", {0, 1, 0}},
      {"another releases the first", false, {1, 2}, "001", {0, 1, 1}},
      {"the down one stays down", false, {1, 1}, "010", {0, 2, 0}},
      {"with all up allowed it goes up", true, {1, 1}, "000", {0, 2, 0}},
      {"all up allowed, still exclusive", true, {0, 2}, "001", {1, 0, 1}},
  };
  for (const Case& c : cases) {
    // A fresh group per case, so neither down states nor click counts carry across cases.
    TGroup g(c.allowAllUp);
    for (int i : c.clicked)
      ClickButton(*g.buttons[static_cast<std::size_t>(i)]);
    EXPECT_EQ(g.Downs(), c.downs) << c.name;
    EXPECT_EQ(g.clicks, c.clicks) << c.name;
  }
}

TEST(SpeedButton, WritingDownFiresNothingAndObeysTheGroup)
{
  TGroup g(false);
  // SetDown fires no OnClick, yet it still releases the group's other buttons.
  g.buttons[0]->SetDown(true);
  g.buttons[2]->SetDown(true);
  EXPECT_EQ(g.Downs(), "001");
  g.buttons[2]->SetDown(false);  // the last one down cannot be released
  EXPECT_EQ(g.Downs(), "001");
  // Setting AllowAllUp through button 1 lets button 2 go up, so the flag acts for the whole group.
  g.buttons[1]->SetAllowAllUp(true);
  g.buttons[2]->SetDown(false);
  EXPECT_EQ(g.Downs(), "000");
  EXPECT_EQ(g.clicks, (std::vector<int>{0, 0, 0}));

  // With group index 0, a click releases even a button set down by code, and still fires OnClick
  // once.
  TGroup plain(false, 0);  // without a group a button never stays down
  plain.buttons[0]->SetDown(true);
  ClickButton(*plain.buttons[0]);
  EXPECT_EQ(plain.Downs(), "000");
  EXPECT_EQ(plain.clicks[0], 1);

  // Buttons on another parent are another group.
  TGroup other(false);
  other.buttons[0]->SetDown(true);
  // Both groups use index 99, but they sit on different panels, so this leaves the other group's
  // button down.
  g.buttons[0]->SetDown(true);
  EXPECT_TRUE(other.buttons[0]->Down());
}

TEST(SpeedButton, ReleaseOutsideAndDisabledButtonsDoNotClick)
{
  TGroup g(true);
  TSpeedButton& b = *g.buttons[0];
  b.HandleMouseDown(mbLeft, ssLeft, 5, 5);
  // The drag to x 100 leaves the button before the release. The release therefore neither clicks
  // nor leaves the button down.
  b.HandleMouseMove(ssLeft, 100, 5);
  b.HandleMouseUp(mbLeft, 0, 100, 5);
  // Once disabled, even a full click inside the button fires nothing.
  b.SetEnabled(false);
  ClickButton(b);
  EXPECT_EQ(g.clicks[0], 0);
  EXPECT_EQ(g.Downs(), "000");
}

TEST(SpeedButton, GlyphShowsItsPictureForTheStateWithoutTheTransparentColour)
{
  TPanel panel(nullptr);
  panel.SetColor(clWhite);
  auto* b = new TSpeedButton(&panel);
  b->SetParent(&panel);
  b->SetFlat(true);
  TBitmap glyph;
  PaintTwoCellGlyph(glyph);
  b->SetGlyph(&glyph);
  // With two glyph cells, an enabled button draws only the left (red) cell and a disabled one
  // draws only the right (blue) cell.
  b->SetNumGlyphs(2);
  b->Repaint();
  EXPECT_TRUE(HasColor(*b, clRed));
  EXPECT_FALSE(HasColor(*b, clBlue));
  // The transparent corner shows the parent through.
  TCanvas& canvas = *b->ControlBitmap()->Canvas();
  // The 4x4 cell is centred in the button; a 24-wide button would give left = (24-4)/2 = 10.
  const int left = (b->Width() - 4) / 2;
  const int top = (b->Height() - 4) / 2;
  // This is the glyph's pixel (0,3), the white corner; its right neighbour is still red.
  EXPECT_EQ(canvas.Pixels(left, top + 3), clWhite);
  EXPECT_EQ(canvas.Pixels(left + 1, top + 3), clRed);
  b->SetEnabled(false);
  b->Repaint();
  EXPECT_TRUE(HasColor(*b, clBlue));
  EXPECT_FALSE(HasColor(*b, clRed));
}

TEST(BitBtn, GlyphBesideTheCaptionAndAClickSetsTheModalResult)
{
  TForm form(nullptr);
  auto* b = new TBitBtn(&form);
  b->SetParent(&form);
  TBitmap glyph;
  PaintTwoCellGlyph(glyph);
  b->SetGlyph(&glyph);
  b->SetCaption("OK");
  b->SetModalResult(mrOk);
  b->Repaint();
  EXPECT_TRUE(HasColor(*b, clRed));
  // Glyph and caption are drawn together on a BitBtn.
  EXPECT_TRUE(HasColor(*b, clBlue));  // one picture: both cells show
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  ClickButton(*b);
  EXPECT_EQ(clicks, 1);
  // The click sets the owning form's ModalResult to the button's mrOk, as well as firing OnClick
  // once.
  EXPECT_EQ(form.ModalResult(), mrOk);
}

namespace {

TEST(SpeedButton, TabReachesItSpaceAndEnterPressItAndAClickLeavesTheFocus)
{
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  auto* button = new TSpeedButton(&form);
  button->SetParent(&form);
  button->SetBounds(0, 40, 80, 25);
  button->SetGroupIndex(99);
  button->SetAllowAllUp(true);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  // Showing the form focuses the edit, the first control created, as the assert checks.
  form.Show();
  ASSERT_TRUE(edit->Focused());
  ClickButton(*button);  // a toolbar button leaves the typing where it was
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(clicks, 1);
  // HandleKeyDown takes the key by reference, so a named variable is needed.
  std::uint16_t tab = VK_TAB;
  edit->HandleKeyDown(tab, 0);
  ASSERT_TRUE(button->Focused());
  // Each press goes up or down as a click does.
  for (std::uint16_t key : {VK_SPACE, VK_RETURN}) {
    const bool wasDown = button->Down();
    button->HandleKeyDown(key, 0);
    // A handled key is set to 0, so the key goes no further.
    EXPECT_EQ(key, 0);
    EXPECT_NE(button->Down(), wasDown);
  }
  // One mouse click plus the two key presses. With group 99 and AllowAllUp each press toggles
  // Down.
  EXPECT_EQ(clicks, 3);
  EXPECT_TRUE(button->Down());  // down, up, down again
  // Disabled, it presses nothing.
  button->SetEnabled(false);
  std::uint16_t space = VK_SPACE;
  // Disabled, the button ignores Space, and the count stays at 3.
  button->HandleKeyDown(space, 0);
  EXPECT_EQ(clicks, 3);
  form.Hide();
}

TEST(FocusShown, SpeedButtonsAndRadioButtonsDrawTheirFocus)
{
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  auto* speed = new TSpeedButton(&form);
  speed->SetParent(&form);
  speed->SetBounds(0, 40, 80, 25);
  speed->SetCaption("Auto");
  auto* radio = new TRadioButton(&form);
  radio->SetParent(&form);
  radio->SetBounds(0, 80, 120, 20);
  radio->SetCaption("Wire Frame");
  form.Show();
  // Update runs any pending repaint before the pixels are copied, so the snapshot matches the
  // current focus.
  auto picture = [](TControl& c) {
    c.Update();
    std::vector<TColor> pixels;
    TCanvas& canvas = *c.ControlBitmap()->Canvas();
    for (int y = 0; y < c.Height(); ++y)
      for (int x = 0; x < c.Width(); ++x)
        pixels.push_back(canvas.Pixels(x, y));
    return pixels;
  };
  // For each control, focus must change the picture, and moving focus back to the edit must
  // restore the unfocused picture pixel for pixel.
  for (TWinControl* c : std::vector<TWinControl*>{speed, radio}) {
    const std::vector<TColor> plain = picture(*c);
    c->SetFocus();
    EXPECT_NE(picture(*c), plain) << c->ClassName();
    edit->SetFocus();
    EXPECT_EQ(picture(*c), plain) << c->ClassName();
  }
  form.Hide();
}

}  // namespace

/*
 * Paints and drives two picture buttons. TBitBtn keeps TButton's behaviour and only paints its
 * glyph and caption. TSpeedButton handles the mouse and keyboard itself, with tracking_, pressed_
 * and hot_ holding the drag and hover state. Grouped speed buttons coordinate through their
 * siblings under the same parent, found by ForEachInGroup. Both paint through PaintGlyphAndCaption
 * with a cell chosen by GlyphCell, and each repaints when its owned glyph changes.
 */
#include "platform/buttons.h"

#include "platform/stdctrls_p.h"

#include <algorithm>

namespace vrk {

namespace {

// Glyph and caption laid out together, centred in rect.
void PaintGlyphAndCaption(TCanvas& canvas, const TRect& rect, const TBitmap& glyph, int numGlyphs, int cell,
                          const std::string& caption, TButtonLayout layout, int spacing, bool enabled)
{
  // A glyph holds numGlyphs cells side by side, so one cell's width is the total divided by that
  // count: 64 pixels with 4 cells gives 16.
  const int gw = glyph.Empty() ? 0 : glyph.Width() / std::max(numGlyphs, 1);
  const int gh = glyph.Empty() ? 0 : glyph.Height();
  const std::string text = DisplayCaption(caption, true);
  const int tw = text.empty() ? 0 : canvas.TextWidth(text);
  const int th = text.empty() ? 0 : canvas.TextHeight("Wg");
  // The spacing counts only when both a picture and text are shown.
  const int gap = gw > 0 && tw > 0 ? spacing : 0;
  const bool across = layout == blGlyphLeft || layout == blGlyphRight;
  const int totalW = across ? gw + gap + tw : std::max(gw, tw);
  const int totalH = across ? std::max(gh, th) : gh + gap + th;
  // Centres the block: with a rect 75 wide and totalW = 16 + 4 + 30 = 50, left is rect.Left + 12.
  const int left = rect.Left + (rect.Width() - totalW) / 2;
  const int top = rect.Top + (rect.Height() - totalH) / 2;
  TPoint g{};
  TPoint t{};
  switch (layout) {
  case blGlyphLeft:
    g = Point(left, top + (totalH - gh) / 2);
    t = Point(left + gw + gap, top + (totalH - th) / 2);
    break;
  case blGlyphRight:
    t = Point(left, top + (totalH - th) / 2);
    g = Point(left + tw + gap, top + (totalH - gh) / 2);
    break;
  case blGlyphTop:
    g = Point(left + (totalW - gw) / 2, top);
    t = Point(left + (totalW - tw) / 2, top + gh + gap);
    break;
  case blGlyphBottom:
    t = Point(left + (totalW - tw) / 2, top);
    g = Point(left + (totalW - gw) / 2, top + th + gap);
    break;
  }
  if (gw > 0)
    // A state without a picture of its own shows the up picture.
    DrawGlyph(canvas, g.X, g.Y, glyph, numGlyphs, cell < numGlyphs ? cell : 0);
  if (tw > 0)
    DrawTextLines(canvas, {text}, Rect(t.X, t.Y, t.X + tw, t.Y + th), taLeftJustify, tlTop, enabled);
}

// Which picture of the glyph to show: up, disabled, pressed, down.
int GlyphCell(bool enabled, bool pressed, bool down)
{
  // Disabled outranks down, and down outranks pressed: a disabled down button shows cell 1.
  if (!enabled)
    return 1;
  if (down)
    return 3;
  return pressed ? 2 : 0;
}

}  // namespace

// ---- TBitBtn ------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), glyph_(std::make_unique<TBitmap>())
{
  // The hook captures this; the destructor clears it so that a change to the bitmap while it is
  // being destroyed cannot call back into the button.
  glyph_->OnChange = [this](TObject*) { Invalidate(); };
}

TBitBtn::~TBitBtn()
{
  glyph_->OnChange = nullptr;
}

void TBitBtn::SetGlyph(const TBitmap* glyph)
{
  // A null argument empties the picture by sizing it to 0 x 0 instead of releasing it, so Glyph
  // never returns null.
  if (glyph)
    glyph_->Assign(glyph);
  else
    glyph_->SetSize(0, 0);
  Invalidate();
}

void TBitBtn::SetNumGlyphs(int count)
{
  // Clamped to 1..4: 0 becomes 1 and 6 becomes 4.
  numGlyphs_ = std::clamp(count, 1, 4);
  Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout layout)
{
  layout_ = layout;
  Invalidate();
}

void TBitBtn::SetSpacing(int spacing)
{
  spacing_ = spacing;
  Invalidate();
}

void TBitBtn::PaintContent(const TRect& rect)
{
  // A single picture serves for every state.
  const int cell = numGlyphs_ > 1 ? GlyphCell(IsEnabledInTree(), Pressed(), false) : 0;
  PaintGlyphAndCaption(*Canvas(), rect, *glyph_, numGlyphs_, cell, Caption(), layout_, spacing_, IsEnabledInTree());
}

// ---- TSpeedButton ----------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* owner) : TCustomControl(owner), glyph_(std::make_unique<TBitmap>())
{
  // Defaults to a focusable 23 x 22 button and clears csClickEvents and csDoubleClicks from the
  // style; the clicks it fires come from Press.
  SetTabStop(true);
  SetBounds(0, 0, 23, 22);
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
  glyph_->OnChange = [this](TObject*) { Invalidate(); };
}

TSpeedButton::~TSpeedButton()
{
  glyph_->OnChange = nullptr;
}

void TSpeedButton::SetCaption(const std::string& caption)
{
  caption_ = caption;
  Invalidate();
}

void TSpeedButton::SetGlyph(const TBitmap* glyph)
{
  if (glyph)
    glyph_->Assign(glyph);
  else
    glyph_->SetSize(0, 0);
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(int count)
{
  numGlyphs_ = std::clamp(count, 1, 4);
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout layout)
{
  layout_ = layout;
  Invalidate();
}

void TSpeedButton::SetSpacing(int spacing)
{
  spacing_ = spacing;
  Invalidate();
}

void TSpeedButton::SetFlat(bool flat)
{
  flat_ = flat;
  Invalidate();
}

template <class F>
void TSpeedButton::ForEachInGroup(F&& action)
{
  // Does nothing without a parent or with group 0, and visits only sibling speed buttons of the
  // same group, never this one.
  TWinControl* parent = Parent();
  if (!parent || groupIndex_ == 0)
    return;
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i));
        other && other != this && other->groupIndex_ == groupIndex_)
      action(*other);
}

void TSpeedButton::UpdateExclusive()
{
  // When this button is down, any other down button of the group is released; in every case each
  // member takes this button's AllowAllUp, so the group shares one value.
  ForEachInGroup([this](TSpeedButton& other) {
    if (down_ && other.down_) {
      other.down_ = false;
      other.Invalidate();
    }
    other.allowAllUp_ = allowAllUp_;
  });
}

void TSpeedButton::SetGroupIndex(int index)
{
  groupIndex_ = index;
  // Leaving every group releases the button, since an ungrouped button is never down.
  if (index == 0 && down_) {
    down_ = false;
    Invalidate();
  }
  UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool allow)
{
  allowAllUp_ = allow;
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool down)
{
  // Ungrouped, SetDown(true) becomes false, which matches the current state, so nothing happens.
  if (groupIndex_ == 0)
    down = false;
  if (down == down_)
    return;
  // Only a release reaches this check, and it is refused unless the group allows every button to
  // be up.
  if (down_ && !allowAllUp_)
    return;
  down_ = down;
  Invalidate();
  UpdateExclusive();
}

void TSpeedButton::Click()
{
  TCustomControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft)
    return;
  // Only the left button starts a drag; pressed_ then follows whether the pointer is inside,
  // through MouseMove.
  tracking_ = true;
  pressed_ = true;
  Invalidate();
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y)
{
  TCustomControl::MouseMove(shift, x, y);
  if (!tracking_)
    return;
  const bool inside = PtInRect(ClientRect(), Point(x, y));
  if (inside != pressed_) {
    pressed_ = inside;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  // A release inside completes the click through Press, which repaints; a release outside only
  // repaints the raised face and fires nothing. The base handler runs after the drag state is
  // reset.
  if (button == mbLeft && tracking_) {
    tracking_ = false;
    pressed_ = false;
    if (PtInRect(ClientRect(), Point(x, y)))
      Press();
    else
      Invalidate();
  }
  TCustomControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::MouseEnter()
{
  // Hover changes the look of flat buttons only, so only they repaint.
  hot_ = true;
  if (flat_)
    Invalidate();
  TCustomControl::MouseEnter();
}

void TSpeedButton::MouseLeave()
{
  hot_ = false;
  if (flat_)
    Invalidate();
  TCustomControl::MouseLeave();
}

void TSpeedButton::CMEnabledChanged()
{
  // Drops any hover or drag in progress, so a button disabled in mid-press does not click on
  // release.
  hot_ = false;
  tracking_ = false;
  pressed_ = false;
}

void TSpeedButton::Paint()
{
  TCanvas& canvas = *Canvas();
  TRect r = ClientRect();
  const bool enabled = IsEnabledInTree();
  const bool sunken = pressed_ || down_;
  if (down_ && !pressed_) {
    // The checked look: a lighter face.
    canvas.Brush()->SetColor(cl3DLight);
    canvas.FillRect(r);
  }
  // A sunken button gets a frame in the reverse colour order of a hot flat one; a raised button
  // that is not flat gets the bevel; a flat button that is neither hot nor sunken gets no frame.
  if (sunken)
    DrawFrame(canvas, r, clBtnShadow, clBtnHighlight);
  else if (!flat_)
    DrawBevel(canvas, r, true);
  else if (hot_ && enabled)
    DrawFrame(canvas, r, clBtnHighlight, clBtnShadow);
  if (sunken)
    OffsetRect(r, 1, 1);
  const int cell = numGlyphs_ > 1 ? GlyphCell(enabled, pressed_, down_) : 0;
  PaintGlyphAndCaption(canvas, r, *glyph_, numGlyphs_, cell, caption_, layout_, spacing_, enabled);
  if (Focused()) {
    // The focus rectangle lies 3 pixels inside the client area.
    TRect focus = ClientRect();
    InflateRect(focus, -3, -3);
    canvas.Brush()->SetColor(clGray);
    canvas.FrameRect(focus);
  }
}

void TSpeedButton::Press()
{
  // An ungrouped button only clicks. A grouped button going down releases the others first.
  if (groupIndex_ != 0) {
    // A press of the down button releases it only where all may be up.
    if (!down_) {
      down_ = true;
      UpdateExclusive();
    } else if (allowAllUp_) {
      down_ = false;
    }
  }
  Invalidate();
  Click();
}

void TSpeedButton::KeyDown(std::uint16_t& key, TShiftState shift)
{
  TCustomControl::KeyDown(key, shift);
  // Space or Enter without Ctrl or Alt presses an enabled button; key is set to 0 so the key
  // counts as handled.
  if ((key == VK_SPACE || key == VK_RETURN) && !(shift & (ssCtrl | ssAlt)) && IsEnabledInTree()) {
    key = 0;
    Press();
  }
}

TColor TSpeedButton::BackgroundColor() const { return Parent() ? Parent()->Color() : Color(); }

TPoint TSpeedButton::MinimumSize() const
{
  int w = 0, h = 0;
  // Uses a fixed 4-pixel gap, not Spacing. Example: a 64 x 16 glyph with 4 cells and a 30 x 13
  // caption laid across give w = 16 + 4 + 30 = 50 and h = 16, so the result is 54 x 20.
  if (glyph_ && !glyph_->Empty()) {
    w = glyph_->Width() / std::max(1, numGlyphs_);
    h = glyph_->Height();
  }
  if (!caption_.empty()) {
    const TPoint text = TextExtent(DisplayCaption(caption_, true));
    const bool across = layout_ == blGlyphLeft || layout_ == blGlyphRight;
    w = across ? w + (w > 0 ? 4 : 0) + text.X : std::max(w, text.X);
    h = across ? std::max(h, text.Y) : h + (h > 0 ? 4 : 0) + text.Y;
  }
  return Point(std::max(w, 8) + 4, std::max(h, 8) + 4);  // the bevel, 2 pixels a side
}

}  // namespace vrk

/*
 * Implements the push button, check box and radio button controls, all built on one base that
 * turns a mouse or space-bar press into a single Activate call. The base keeps two flags:
 * mouseDown_ for a left press that began on the control, and pressed_ for whether it is drawn
 * pushed in. The mouse, key and focus handlers update these flags, and each Paint reads Pressed().
 * Check boxes cycle their state on Activate. Radio buttons uncheck their siblings and move the
 * check with the arrow keys. Helpers in an unnamed namespace lay out the box and caption, draw the
 * tick and draw the focus frame.
 */
#include "platform/stdctrls.h"

#include "platform/stdctrls_p.h"

#include <algorithm>
#include <vector>

namespace vrk {

// ---- Buttons -----------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* owner) : TCustomControl(owner)
{
  // Presses are counted here, so that a double click is a second click.
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks | csAcceptsControls));
  SetTabStop(true);
}

void TButtonControl::SetCaption(const std::string& caption)
{
  // Repaints the control and reports a name change, so assistive tools pick up the new caption.
  caption_ = caption;
  Invalidate();
  AccessibilityChanged(aeNameChanged);
}

TPoint TButtonControl::MinimumSize() const
{
  // Room for a check box beside the caption, or a push button's bevel and
  // focus frame round it.
  const TPoint text = TextExtent(DisplayCaption(caption_, true));
  // Example: a 40x15 caption needs 59x19 beside a box (40+13+6, max(15,13)+4) and 46x19 on a push
  // button.
  constexpr int kBox = 13;
  const bool box = AccessibleRole() == arCheckBox || AccessibleRole() == arRadioButton;
  return Point(text.X + (box ? kBox + 6 : 6), std::max(text.Y, box ? kBox : 0) + 4);
}

void TButtonControl::SetPressed(bool pressed)
{
  // Returns early when nothing changes, so repeated mouse moves do not trigger a repaint each
  // time.
  if (pressed == pressed_)
    return;
  pressed_ = pressed;
  Invalidate();
}

void TButtonControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  // Only the left button presses the control; focus is taken first so that the focus frame shows
  // while it is held.
  if (button == mbLeft) {
    if (CanFocus() && !Focused())
      SetFocus();
    mouseDown_ = true;
    SetPressed(true);
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TButtonControl::MouseMove(TShiftState shift, int x, int y)
{
  // While a press is held, the control pops up when the pointer is dragged out and goes back in
  // when the pointer returns.
  if (mouseDown_)
    SetPressed(PtInRect(ClientRect(), Point(x, y)));
  TCustomControl::MouseMove(shift, x, y);
}

void TButtonControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  if (button == mbLeft) {
    // A press completes only if it started here and is released inside the client area; releasing
    // outside cancels it without calling Activate.
    const bool complete = mouseDown_ && PtInRect(ClientRect(), Point(x, y));
    mouseDown_ = false;
    SetPressed(false);
    if (complete)
      Activate();
  }
  TCustomControl::MouseUp(button, shift, x, y);
}

void TButtonControl::KeyDown(std::uint16_t& key, TShiftState shift)
{
  // The base handler runs first, so if it sets key to 0 the space press is dropped.
  TCustomControl::KeyDown(key, shift);
  if (key == VK_SPACE)
    SetPressed(true);
}

void TButtonControl::KeyUp(std::uint16_t& key, TShiftState shift)
{
  TCustomControl::KeyUp(key, shift);
  // A space release activates the control only while it is drawn pressed, so a release with no
  // press before it does nothing.
  if (key != VK_SPACE || !pressed_)
    return;
  SetPressed(false);
  Activate();
}

void TButtonControl::DoEnter()
{
  Invalidate();  // the focus frame
  TCustomControl::DoEnter();
}

void TButtonControl::DoExit()
{
  Invalidate();
  // Losing focus cancels a press in progress, so a later mouse release cannot activate the control
  // and it is not left drawn pushed in.
  mouseDown_ = false;
  SetPressed(false);
  TCustomControl::DoExit();
}

TButton::TButton(TComponent* owner) : TButtonControl(owner)
{
  SetBounds(0, 0, 75, 25);
  SetColor(clBtnFace);
}

void TButton::Click()
{
  // A non-zero modal result is passed to the parent form before the base Click handlers run.
  if (modalResult_ != mrNone)
    if (TForm* form = GetParentForm(this))
      form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::Paint()
{
  TCanvas& canvas = *Canvas();
  TRect r = ClientRect();
  if (Focused())
    DrawFrame(canvas, r, clBlack, clBlack);
  if (Pressed())
    DrawFrame(canvas, r, clBtnShadow, clBtnShadow);
  else
    DrawBevel(canvas, r, true);
  // The caption moves one pixel right and down while the button is pressed, so it looks pushed in.
  if (Pressed())
    OffsetRect(r, 1, 1);
  PaintContent(r);
}

void TButton::PaintContent(const TRect& rect)
{
  DrawTextLines(*Canvas(), {DisplayCaption(Caption(), true)}, rect, taCenter, tlCenter, IsEnabledInTree());
}

// ---- Check box and radio button -------------------------------------------------

namespace {

constexpr int kBoxSize = 13;

TRect BoxRect(const TControl& control, TAlignment alignment)
{
  // The box is centred vertically and sits on the right when the caption is left-justified. For
  // example, with a 97x17 control, top is 2 and left is 84.
  const int top = (control.Height() - kBoxSize) / 2;
  const int left = alignment == taLeftJustify ? control.Width() - kBoxSize : 0;
  return Bounds(left, top, kBoxSize, kBoxSize);
}

TRect CaptionRect(const TControl& control, TAlignment alignment)
{
  if (alignment == taLeftJustify)
    return Rect(0, 0, control.Width() - kBoxSize - 4, control.Height());
  return Rect(kBoxSize + 4, 0, control.Width(), control.Height());
}

void DrawCheckMark(TCanvas& canvas, const TRect& box, TColor color)
{
  // A tick three pixels thick: down two, then up four.
  const int x = box.Left + 3;
  const int y = box.Top + 5;
  if (canvas.DevicePixelRatio() == 1.0) {
    for (int i = 0; i < 7; ++i) {
      // For i = 0..6, dy is 0,1,2,1,0,-1,-2. Each column is a 3-pixel-tall slice starting at y+dy.
      const int dy = i < 2 ? i : 4 - i;
      FillColor(canvas, Rect(x + i, y + dy, x + i + 1, y + dy + 3), color);
    }
    return;
  }
  // Above ratio 1 the same band as one wide stroke through its pixels'
  // centres, so that its slopes step in device pixels, not doubled pixels.
  TPen saved;
  // The caller's pen is saved here and restored after the stroke.
  saved.Assign(canvas.Pen());
  TPen& pen = *canvas.Pen();
  pen.SetColor(color);
  pen.SetWidth(2);
  pen.SetStyle(psSolid);
  pen.SetMode(pmCopy);
  // The points are the centres of columns 0, 2 and 6 of the band drawn above: y+1, y+3 and y-1.
  canvas.Polyline(std::vector<TPoint>{{x, y + 1}, {x + 2, y + 3}, {x + 6, y - 1}});
  pen.Assign(&saved);
}

// The focus of a check or radio box: a grey frame round its caption, which
// runs from left to at most right.
void FrameCaption(TCanvas& canvas, const std::string& caption, int left, int right, int height)
{
  canvas.Brush()->SetColor(clGray);
  // The frame is the caption width plus 2, but never wider than the space given to the caption.
  const int w = std::min(canvas.TextWidth(caption) + 2, right - left);
  const int lh = LineHeight(canvas);
  const int top = (height - lh) / 2;
  canvas.FrameRect(Rect(left - 1, top - 1, left + w, top + lh + 1));
}

}  // namespace

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner)
{
  SetBounds(0, 0, 97, 17);
  SetParentColor(true);
}

// Any real state change, whether from code or from Activate, repaints the box, reports a value
// change and fires Click.
void TCheckBox::SetState(TCheckBoxState state)
{
  if (state == state_)
    return;
  state_ = state;
  Invalidate();
  AccessibilityChanged(aeValueChanged);
  Click();
}

void TCheckBox::SetAlignment(TAlignment alignment)
{
  alignment_ = alignment;
  Invalidate();
}

void TCheckBox::Activate()
{
  // The cycle is unchecked, checked, then grayed (only when allowGrayed_ is set) or unchecked;
  // grayed goes back to unchecked.
  switch (state_) {
  case cbUnchecked:
    SetState(cbChecked);
    break;
  case cbChecked:
    SetState(allowGrayed_ ? cbGrayed : cbUnchecked);
    break;
  case cbGrayed:
    SetState(cbUnchecked);
    break;
  }
}

void TCheckBox::Paint()
{
  TCanvas& canvas = *Canvas();
  TRect box = BoxRect(*this, alignment_);
  DrawBevel(canvas, box, false);
  const bool enabled = IsEnabledInTree();
  // The box is filled with the face colour when grayed, pressed or disabled, and with the window
  // colour otherwise.
  FillColor(canvas, box, state_ == cbGrayed || Pressed() || !enabled ? clBtnFace : clWindow);
  if (state_ != cbUnchecked)
    DrawCheckMark(canvas, BoxRect(*this, alignment_), state_ == cbGrayed || !enabled ? clBtnShadow : clWindowText);
  const TRect text = CaptionRect(*this, alignment_);
  DrawTextLines(canvas, {DisplayCaption(Caption(), true)}, text, taLeftJustify, tlCenter, enabled);
  if (Focused())
    FrameCaption(canvas, DisplayCaption(Caption(), true), text.Left, text.Right, Height());
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner)
{
  SetBounds(0, 0, 113, 17);
  SetParentColor(true);
}

void TRadioButton::SetChecked(bool checked)
{
  if (checked == checked_)
    return;
  checked_ = checked;
  Invalidate();
  AccessibilityChanged(aeValueChanged);
  // Unchecking never fires Click. Checking unchecks every other radio button with the same parent,
  // and each of those calls returns at the first or second early exit, so there is no further
  // recursion.
  if (!checked)
    return;
  if (TWinControl* parent = Parent())
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i)); sibling && sibling != this)
        sibling->SetChecked(false);
  Click();
}

// Collects the sibling radio buttons that are tab stops and can take focus, ordered by TabOrder.
// Sorting is stable, so equal tab orders keep their control order.
std::vector<TRadioButton*> TRadioButton::Group() const
{
  std::vector<TRadioButton*> group;
  if (TWinControl* parent = Parent()) {
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (auto* radio = dynamic_cast<TRadioButton*>(parent->Controls(i));
          radio && radio->TabStop() && radio->CanFocus())
        group.push_back(radio);
    std::stable_sort(group.begin(), group.end(),
                     [](const TRadioButton* a, const TRadioButton* b) { return a->TabOrder() < b->TabOrder(); });
  }
  return group;
}

bool TRadioButton::StopsTab() const
{
  // Tab lands on the checked button of a group. If none is checked it lands on the group's first
  // button, or on this button when the group is empty.
  if (!TabStop())
    return false;
  if (checked_)
    return true;
  const std::vector<TRadioButton*> group = Group();
  if (std::any_of(group.begin(), group.end(), [](const TRadioButton* r) { return r->checked_; }))
    return false;
  return group.empty() || group.front() == this;
}

void TRadioButton::KeyDown(std::uint16_t& key, TShiftState shift)
{
  TButtonControl::KeyDown(key, shift);
  // Only plain or Shift-modified arrow keys move the check.
  if ((key != VK_UP && key != VK_DOWN && key != VK_LEFT && key != VK_RIGHT) || (shift & (ssCtrl | ssAlt)))
    return;
  const std::vector<TRadioButton*> group = Group();
  const auto at = std::find(group.begin(), group.end(), this);
  // A button that is not in its own group (no tab stop or cannot take focus) ignores the arrows.
  if (at == group.end())
    return;
  const int n = static_cast<int>(group.size());
  // Adding n-1 modulo n is one step back with wrap-around. For example, with n=3 at index 0, Up
  // gives (0+2)%3 = 2, the last button.
  const int step = key == VK_UP || key == VK_LEFT ? n - 1 : 1;
  TRadioButton* next = group[static_cast<std::size_t>((at - group.begin() + step) % n)];
  key = 0;
  if (next != this)
    next->SetFocus();
  // Moving focus also checks the target. With a single-button group the target is this button,
  // which is checked if it was not already.
  next->SetChecked(true);
}

void TRadioButton::Paint()
{
  TCanvas& canvas = *Canvas();
  const std::string caption = DisplayCaption(Caption(), true);
  DrawRadioItem(canvas, ClientRect(), caption, checked_, IsEnabledInTree(), Pressed());
  if (Focused())
    FrameCaption(canvas, caption, ClientRect().Left + kBoxSize + 4, ClientRect().Right, Height());
}

void DrawRadioItem(TCanvas& canvas, const TRect& rect, const std::string& caption, bool checked, bool enabled,
                   bool pressed)
{
  const int top = rect.Top + (rect.Height() - kBoxSize) / 2;
  // The circle is 12x12 and centred vertically; the checked dot is inset 3 pixels on each side.
  const TRect box = Bounds(rect.Left, top, kBoxSize - 1, kBoxSize - 1);
  canvas.Pen()->SetColor(clBtnShadow);
  canvas.Brush()->SetColor(pressed || !enabled ? clBtnFace : clWindow);
  canvas.Ellipse(box);
  if (checked) {
    canvas.Pen()->SetColor(enabled ? clWindowText : clBtnShadow);
    canvas.Brush()->SetColor(enabled ? clWindowText : clBtnShadow);
    canvas.Ellipse(box.Left + 3, box.Top + 3, box.Right - 3, box.Bottom - 3);
  }
  // The pen is reset to black after the circles are drawn.
  canvas.Pen()->SetColor(clBlack);
  DrawTextLines(canvas, {caption}, Rect(rect.Left + kBoxSize + 4, rect.Top, rect.Right, rect.Bottom), taLeftJustify,
                tlCenter, enabled);
}

}  // namespace vrk

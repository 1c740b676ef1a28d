/*
 * Stores the number only as the edit's text, so Value parses it back on every read. Each write
 * passes through Checked to stay within the limits. The buttons, the arrow keys and the page keys
 * all step from Value and write the result through SetValue.
 */
#include "platform/spin.h"

#include "platform/stdctrls_p.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <climits>

namespace vrk {

namespace {
constexpr int kButtonWidth = 15;
}  // namespace

TSpinEdit::TSpinEdit(TComponent* owner) : TCustomEdit(owner)
{
  SetText("0");
}

// Equal limits mean no limits. Otherwise the clamp accepts the limits in either order, so MinValue
// 10 with MaxValue 0 turns 15 into 10.
int TSpinEdit::Checked(int value) const
{
  if (maxValue_ == minValue_)
    return value;
  return std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
}

void TSpinEdit::SetMinValue(int value)
{
  minValue_ = value;
  // Re-clamps the text at once: if the range is 0..100 and the text is 80, SetMaxValue(50) makes
  // the text 50.
  SetValue(Value());
}

void TSpinEdit::SetMaxValue(int value)
{
  maxValue_ = value;
  SetValue(Value());
}

int TSpinEdit::Value() const
{
  int value = 0;
  if (!TryStrToInt(Trim(Text()), value))
    return minValue_;
  return Checked(value);
}

void TSpinEdit::SetValue(int value)
{
  SetText(std::to_string(Checked(value)));
}

TRect TSpinEdit::ButtonRect(bool up) const
{
  const TRect r = ClientRect();
  // A 100 by 24 client area gives the up button (83,2,98,12) and the down button (83,12,98,22).
  const int middle = (r.Top + r.Bottom) / 2;
  return up ? Rect(r.Right - kButtonWidth - 2, r.Top + 2, r.Right - 2, middle)
            : Rect(r.Right - kButtonWidth - 2, middle, r.Right - 2, r.Bottom - 2);
}

TRect TSpinEdit::TextArea() const
{
  TRect r = TCustomEdit::TextArea();
  r.Right -= kButtonWidth;
  return r;
}

void TSpinEdit::Paint()
{
  TCustomEdit::Paint();
  TCanvas& canvas = *Canvas();
  const bool enabled = IsEnabledInTree();
  for (bool up : {true, false}) {
    const TRect button = ButtonRect(up);
    TRect face = button;
    // DrawBevel shrinks face by two pixels, so the arrow is centred on the whole button.
    DrawBevel(canvas, face, true);
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FillRect(face);
    DrawArrow(canvas, button, up ? TArrow::Up : TArrow::Down, enabled ? clBtnText : clGrayText);
  }
}

int TSpinEdit::PageIncrement() const
{
  if (minValue_ == maxValue_)
    return 10 * increment_;
  return std::max((maxValue_ - minValue_) / 10, 1);
}

void TSpinEdit::KeyDown(std::uint16_t& key, TShiftState shift)
{
  if (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT) {
    // Calls TWinControl rather than TCustomEdit, so the caret does not move. If that handler
    // zeroes key, no step is taken.
    TWinControl::KeyDown(key, shift);
    const int step = key == VK_UP || key == VK_DOWN ? increment_ : PageIncrement();
    if (key != 0 && !ReadOnly())
      SetValue(Value() + (key == VK_UP || key == VK_PRIOR ? step : -step));
    key = 0;
    return;
  }
  TCustomEdit::KeyDown(key, shift);
}

void TSpinEdit::KeyPress(char32_t& key)
{
  // Codes below 32 pass, so Ctrl+A, Ctrl+C, Ctrl+V and Ctrl+X still work.
  const bool allowed = key < 32 || (key >= U'0' && key <= U'9') || key == U'-' || key == U'+';
  if (allowed) {
    TCustomEdit::KeyPress(key);
    return;
  }
  TWinControl::KeyPress(key);  // OnKeyPress still hears it, but nothing is typed
  key = 0;
}

void TSpinEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  for (bool up : {true, false})
    if (button == mbLeft && PtInRect(ButtonRect(up), Point(x, y))) {
      if (CanFocus() && !Focused())
        SetFocus();
      if (!ReadOnly())
        SetValue(Value() + (up ? increment_ : -increment_));
      // Skips TCustomEdit, so clicking a button does not move the caret.
      TWinControl::MouseDown(button, shift, x, y);
      return;
    }
  TCustomEdit::MouseDown(button, shift, x, y);
}

void TSpinEdit::DoExit()
{
  const std::string wanted = std::to_string(Value());
  // Comparing first means a text that is already valid is not rewritten, and so Change does not
  // fire.
  if (Text() != wanted)
    SetText(wanted);
  TCustomEdit::DoExit();
}

}  // namespace vrk

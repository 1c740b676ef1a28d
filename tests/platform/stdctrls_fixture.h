#pragma once

// What the standard controls' tests share: a form to put controls on, the
// user's clicks and keys, and a log of the events that arrive.

#include "platform/forms.h"
#include "platform/stdctrls.h"

#include <string>
#include <vector>

namespace vrk::testsupport {

// A form to put the controls on; it frees them.
struct TFixture {
  TForm form{nullptr};
  TFixture() { form.SetBounds(0, 0, 400, 300); }
  template <class T>
  T* Add(int left = 10, int top = 10)
  {
    auto* control = new T(&form);
    control->SetParent(&form);
    control->SetLeft(left);
    control->SetTop(top);
    return control;
  }
};

inline void ClickAt(TControl& control, int x, int y)
{
  control.HandleMouseDown(mbLeft, ssLeft, x, y);
  control.HandleMouseUp(mbLeft, 0, x, y);
}

inline void Click(TControl& control)
{
  ClickAt(control, control.Width() / 2, control.Height() / 2);
}

inline void Type(TWinControl& control, const std::u32string& text)
{
  for (char32_t c : text) {
    char32_t key = c;
    control.HandleKeyPress(key);
  }
}

inline void Key(TWinControl& control, std::uint16_t key, TShiftState shift = 0)
{
  control.HandleKeyDown(key, shift);
  control.HandleKeyUp(key, shift);
}

// Counts the events a control fires, in order.
struct TEventLog {
  std::vector<std::string> seen;
  TNotifyEvent Note(const std::string& name)
  {
    return [this, name](TObject*) { seen.push_back(name); };
  }
};

// A combo box of the given style holding four items.
inline TCustomComboBox* ComboWithItems(TFixture& f, TComboBoxStyle style)
{
  auto* combo = f.Add<TComboBox>();
  combo->SetStyle(style);
  for (const char* item : {"Rectangle", "Triangle", "Cos2", "Gauss"})
    combo->Items()->Add(item);
  return combo;
}

}  // namespace vrk::testsupport

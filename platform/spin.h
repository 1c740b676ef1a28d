#pragma once

#include "platform/stdctrls.h"

#include <string>

namespace vrk {

// An edit for whole numbers with up and down buttons. Value reads the text
// (MinValue when it is no number) kept within MinValue..MaxValue (no limits
// while both are equal); the buttons and the Up and Down keys step by
// Increment, PageUp and PageDown by a tenth of the range (at least 1; ten
// increments without limits). Only digits and signs can be typed. Leaving the control puts a
// value outside the limits back inside.
class TSpinEdit : public TCustomEdit {
public:
  // A spin edit owned by owner, which deletes it.
  explicit TSpinEdit(TComponent* owner);
  std::string ClassName() const override { return "TSpinEdit"; }

  // Lowest value.
  int MinValue() const { return minValue_; }
  void SetMinValue(int value);
  // Highest value.
  int MaxValue() const { return maxValue_; }
  void SetMaxValue(int value);
  // The value, kept in MinValue..MaxValue.
  int Value() const;
  void SetValue(int value);
  // Step of the arrows.
  int Increment() const { return increment_; }
  void SetIncrement(int increment) { increment_ = increment; }
  int PageIncrement() const;

protected:
  TRect TextArea() const override;
  void Paint() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char32_t& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void DoExit() override;

private:
  int Checked(int value) const;
  TRect ButtonRect(bool up) const;

  int minValue_ = 0;
  int maxValue_ = 0;
  int increment_ = 1;
};

}  // namespace vrk

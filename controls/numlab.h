#pragma once

// TNumLab: a read-only number in a framed field, with optional texts to its
// left (a caption) and right (a unit), in one of fifteen display forms.

#include <cstdint>
#include <functional>
#include <string>

#include "base/vrkbase.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

// How the number is written: real, fixed point, exponent, hexadecimal, integers, date and time, a state text, binary, octal, degrees (decimal, minutes, seconds) and engineering notation.
enum TDisplay : std::uint8_t {
  dtFloat,
  dtFixP,
  dtExp,
  dtHex,
  dtZeroInt,
  dtInt,
  dtDateTime,
  dtState,
  dtBin,
  dtOct,
  dtDeg,
  dtDegMin,
  dtDegMinSec,
  dtEEng,
  dtEEngNoDP
};

// Lets the application change the text after it was formatted.
using TBeforeDisplayEvent = std::function<void(TObject* sender, std::string& text)>;

// An angle in degrees as text with `decimals` (clamped into 0..8) on its last
// part: kind 0 "12.50°", 1 "12° 30.0'", 2 "12° 30' 0.0\"", 3 "12.50". Empty
// for values that are not finite or too large to split.
std::string DegreeStr(int kind, int decimals, double value);

// A read-only number in a framed field with optional caption and unit texts; LabValue,
// Precision and the display form are its main properties.
class TNumLab : public TGraphicControl {
public:
  // A label showing 0, owned by owner, which deletes it; ClassName gives "TNumLab".
  explicit TNumLab(TComponent* owner);
  std::string ClassName() const override { return "TNumLab"; }
  TAccessibleRole AccessibleRole() const override { return arLabel; }
  std::string AccessibleValue() const override;
  // As wide as the left text's space and the framed field beside it.
  TPoint MinimumSize() const override;
  void Assign(const TPersistent* source) override;

  // The number shown.
  double Value() const { return value_; }
  // Sets Value.
  void SetLabValue(double value);
  // How the number is written.
  TDisplay DisplayType() const { return displayType_; }
  void SetDisplayType(TDisplay value);
  // Negative values are ignored; above 15 counts as 15.
  int Precision() const { return precision_; }
  void SetPrecision(int value);
  // A decimal comma instead of the point.
  bool Comma() const { return comma_; }
  void SetComma(bool value);
  // A plus sign before positive numbers.
  bool ForcePlusSign() const { return forcePlusSign_; }
  void SetForcePlusSign(bool value);
  // Format of dtDateTime.
  const std::string& DTFormat() const { return dtFormat_; }
  void SetDTFormat(const std::string& value);
  // The text dtState shows.
  const std::string& StateText() const { return stateText_; }
  void SetStateText(const std::string& value);
  // The text shown when the number does not fit.
  const std::string& OverflowIndicator() const { return overflowIndicator_; }
  void SetOverflowIndicator(const std::string& value);
  // Shows no number while set.
  bool Empty() const { return empty_; }
  void SetEmpty(bool value);
  // Text before the field, such as a name.
  const std::string& LeftText() const { return leftText_; }
  void SetLeftText(const std::string& value);
  // Text after the field, such as a unit.
  const std::string& RightText() const { return rightText_; }
  void SetRightText(const std::string& value);
  // Negative values are ignored; more than the width counts as the width.
  int LeftSpace() const { return leftSpace_; }
  void SetLeftSpace(int value);
  // Width of the number field in pixels.
  int LabelWidth() const { return labelWidth_; }
  void SetLabelWidth(int value);
  // Alignment of the number in its field.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  // Alignment of LeftText in its space.
  TAlignment LeftTextAlignment() const { return leftTextAlignment_; }
  void SetLeftTextAlignment(TAlignment value);
  // Alignment of RightText in its space.
  TAlignment RightTextAlignment() const { return rightTextAlignment_; }
  void SetRightTextAlignment(TAlignment value);
  // Frame of the number field.
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // Colour scheme of the control's parts.
  TColorScheme ColorScheme() const { return colorScheme_; }
  void SetColorScheme(TColorScheme value);
  // Background and text colour of the number field.
  TColor ColorLabBakG() const { return colorLabBakG_; }
  void SetColorLabBakG(TColor value);
  TColor ColorLabText() const { return colorLabText_; }
  void SetColorLabText(TColor value);
  // Background and text colour outside the field.
  TColor ColorOutBakG() const { return colorOutBakG_; }
  void SetColorOutBakG(TColor value);
  TColor ColorOutText() const { return colorOutText_; }
  void SetColorOutText(TColor value);
  // White in the control's picture lets the parent show through.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  void SetEnabled(bool enabled) override;

  // The text the number field shows (empty while Empty is set).
  std::string NumberText();
  // The part under the pointer at its last move: 0 the left text, 1 the
  // number field, 2 the right text.
  int MouseArea() const { return mouseArea_; }

  // Fired with the formatted text before it is shown.
  TBeforeDisplayEvent OnBeforeDisplay;

protected:
  void AssignTo(TPersistent* dest) const override;
  void Paint() override;
  void MouseMove(TShiftState shift, int x, int y) override;

private:
  std::string FormattedValue() const;
  void DrawSideTexts(TCanvas& canvas, int textTop) const;
  void DrawField(TCanvas& canvas) const;
  void DrawNumber(TCanvas& canvas, int textTop, const std::string& text) const;
  template <typename T>
  void Store(T& field, const T& value);

  double value_ = 0;
  TDisplay displayType_ = dtFixP;
  int precision_ = 2;
  bool comma_ = false;
  bool forcePlusSign_ = false;
  std::string dtFormat_ = "mmm-dd, yyyy";
  std::string stateText_ = "undefined";
  std::string overflowIndicator_ = "*********";
  bool empty_ = false;
  std::string leftText_;
  std::string rightText_;
  int leftSpace_ = 35;
  int labelWidth_ = 80;
  TAlignment alignment_ = taCenter;
  TAlignment leftTextAlignment_ = taRightJustify;
  TAlignment rightTextAlignment_ = taLeftJustify;
  TFrameStyle frameStyle_ = fsLowered;
  TColorScheme colorScheme_ = csBWG;
  TColor colorLabBakG_ = clBtnFace;
  TColor colorLabText_ = clBlack;
  TColor colorOutBakG_ = clBtnFace;
  TColor colorOutText_ = clBlack;
  TColor frameDark_ = clBlack;
  TColor frameShadow_ = clGray;
  TColor frameHighlight_ = clWhite;
  bool transparent_ = false;
  int mouseArea_ = 0;
};

}  // namespace vrk

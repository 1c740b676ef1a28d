#pragma once

// The number grammar shared by the numeric inputs, the report list's row
// editor and the numeric label, and TNumIO, a single-line edit that only
// ever holds a number: every change of its text is read again, and a text
// that is not a number in range gives way to the last accepted one.
// TNumIO2 is the self-drawn sibling: left text, input box, optional spin
// buttons and right text in one row, with its own caret and selection.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/vrkbase.h"
#include "platform/stdctrls.h"

namespace vrk {

// itDynamic lets the first character choose: "$" hexadecimal, "%" binary,
// "&" octal, anything else as itExp.
enum TInFormat : std::uint8_t { itExp, itFloat, itFixPoint, itInt, itHex, itOct, itBin, itDynamic };

// ---- Number grammar -------------------------------------------------------------
// Scanners take a 1-based position, skip blanks before the number (never past
// the last character) and leave the position on the first character that does
// not belong to it. Values accumulate in 32 bits: 32 binary ones read as -1.
int ScanBinary(std::string_view s, int& pos);
int ScanOctal(std::string_view s, int& pos);

// Not empty, and every character a digit of the base (hex: 0-9, a-f, A-F).
bool IsValidBinary(std::string_view s);
bool IsValidOctal(std::string_view s);
bool IsValidHex(std::string_view s);
// Not empty, a leading "+", "-" or digit, then digits only; a lone sign passes.
bool IsValidInteger(std::string_view s);
// True when the text starts with a complete real number; what follows the
// character that ends it is not looked at ("12AB" passes). Exponents above
// 4200 fail.
bool IsValidFloat(std::string_view s, bool allowExponent, TDecPSep decPSep);
// The whole text is an optional sign, digits and at most one separator, with
// no digit required after it; "-", "." and "12." pass.
bool IsValidFixPoint(std::string_view s, TDecPSep decPSep);

// Exactly `digits` digits of the value's low 32 bits (octal at most 11,
// binary at most 32; fewer than 1 counts as 1), leading zeros kept and
// higher digits dropped.
std::string OctStr(std::int64_t value, int digits);
std::string BinStr(std::int64_t value, int digits);

// The separator characters a TDecPSep accepts, dsSystem resolved through the
// user's decimal separator: the comma when it is a comma, else the point.
// Returns the scanners' separator code: 1 point, 2 comma, 3 both.
int AcceptedSeparators(TDecPSep decPSep);

// Reads a whole text as a number of the format, the way the edit does: empty
// text fails and leaves value alone; leading blanks are dropped, any other
// blank fails; blanks only, a lone sign, a lone separator, a lone prefix and
// an exponent still being typed ("1.5e", "1.5e-") read as far as they go.
// Integers that do not fit in 32 bits (signed for itInt, unsigned for the
// other bases) fail; the unsigned bases give the 32-bit pattern as a signed
// value, as the hexadecimal scanner does ("FFFFFFFF" is -1).
bool ConvertNumString(std::string_view text, TInFormat format, TDecPSep decPSep, double& value);

// ---- TNumIO ------------------------------------------------------------------------
// A control created by code accepts only 0 until its range is set; at design
// time the range starts at +-1.7e308. Zero always passes the range test.
class TNumIO : public TCustomEdit {
public:
  // An empty edit that takes numbers only, owned by owner, which deletes it.
  explicit TNumIO(TComponent* owner);
  std::string ClassName() const override { return "TNumIO"; }
  // The value and range as numbers for screen readers.
  bool AccessibleRange(double& low, double& high) const override
  {
    low = rangeLow_;
    high = rangeHigh_;
    return true;
  }
  // From another TNumIO: format, beep, range and separator (not the decimals
  // or the text), and the text is checked again.
  void Assign(const TPersistent* source) override;

  // Number grammar the edit accepts (integers of a base, fixed point, real).
  TInFormat InputFormat() const { return inputFormat_; }
  void SetInputFormat(TInFormat value);
  // Decimals of itFixPoint, kept in 1..8.
  int FixPointDecPlaces() const { return fixPointDecPlaces_; }
  void SetFixPDecPl(int value);
  // A refused edit sounds the message beep.
  bool Beep() const { return beep_; }
  void SetBeep(bool value) { beep_ = value; }
  // Setting one end beyond the other swaps them.
  double RangeLow() const { return rangeLow_; }
  void SetRangeLow(double value);
  double RangeHigh() const { return rangeHigh_; }
  void SetRangeHigh(double value);
  // Decimal separators the edit accepts: point, comma or both.
  TDecPSep DecPlaceSep() const { return decPSep_; }
  void SetDecPSep(TDecPSep value);

  // Writes the text without checking it and without OnChange.
  void SetEditText(const std::string& text);
  // Shows x in the input format, with the separator the edit accepts, so
  // that the user can edit it; the text becomes the one a refused edit restores.
  void SetLabValue(double x);
  // The text's value whatever the separator mode (a comma reads as a point);
  // 0 for a text that is not a number.
  double GetLabValue() const;
  // The number grammar of the input format and separator.
  bool ConvertNumString(const std::string& text, double& value) const;

protected:
  // Copies the settings to another TNumIO.
  void AssignTo(TPersistent* dest) const override;
  // Checks the new text: a number in range is accepted (OnChange fires),
  // anything else gives way to the last accepted text.
  void Change() override;

private:
  void Revalidate();
  std::string WithAcceptedSeparator(std::string text) const;
  void CutFixPoint(std::string& current, int& caret, std::string& replacement, bool& replace) const;

  TInFormat inputFormat_ = itDynamic;
  int fixPointDecPlaces_ = 2;
  std::string lastAccepted_;
  bool internalChange_ = false;
  bool beep_ = false;
  double rangeLow_ = 0;
  double rangeHigh_ = 0;
  TDecPSep decPSep_ = dsSystem;
};

// ---- TNumIO2 -----------------------------------------------------------------------
class TTimer;

class EVRKNumIO2Error : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// Every edit is checked against the grammar of InputFormat and a refused one
// is undone; a value outside RangeLow..RangeHigh is still accepted and shows
// the box in the warning colours. Typed characters, not key codes, are
// inserted. Each press of a spin button is one step and one edit (OnChange,
// none when ReadOnly). The caret blinks every 500 ms while the control has the
// focus.
class TNumIO2 : public TCustomControl {
public:
  // An input with spin buttons, owned by owner, which deletes it.
  explicit TNumIO2(TComponent* owner);
  ~TNumIO2() override;
  std::string ClassName() const override { return "TNumIO2"; }
  // Smallest size: the left space, the text box, its buttons and the right text.
  TPoint MinimumSize() const override;
  TAccessibleRole AccessibleRole() const override { return arEdit; }
  std::string AccessibleValue() const override { return Text(); }
  bool DrawsFocus() const override { return true; }
  // From another TNumIO2: layout, texts, colours, format, range and the edit
  // state; not the spin buttons, Enabled or OnChange.
  void Assign(const TPersistent* source) override;
  void SetEnabled(bool enabled) override;
  void SetBounds(int left, int top, int width, int height) override;
  // Focuses the control and restarts the caret unless ReadOnly.
  void SetFocus() override;

  // The text read in InputFormat; what follows the number is ignored and a
  // text that holds no number reads as 0.
  double Value() const;
  // Shows x in InputFormat; fires no OnChange.
  void SetValue(double x);
  // The text shown.
  const std::string& Text() const { return text_; }
  // A non-empty text that CheckValidity refuses is ignored.
  void SetText(const std::string& text);
  bool CheckValidity(const std::string& text) const;

  // Pixels before the text box, for LeftText.
  int LeftSpace() const { return leftSpace_; }
  void SetLeftSpace(int value);  // negative ignored, cut to the width
  // Width of the text box in pixels.
  int TextBoxWidth() const { return textBoxWidth_; }
  void SetTextBoxWidth(int value);  // negative ignored
  // Decimals of itFixPoint.
  int FixPointDecPlaces() const { return fixPointDecPlaces_; }
  void SetFixPointDecPlaces(int value);  // <= 0 ignored, at most 15
  // Width of the spin buttons in pixels.
  int ButWidth() const { return butWidth_; }
  void SetButWidth(int value);  // clamped to 8..50
  // Gap between the text box and the spin buttons in pixels.
  int ButSpace() const { return butSpace_; }
  void SetButSpace(int value);  // clamped to 0..50
  // Step of a spin button click.
  double ButIncrem() const { return butIncrem_; }
  void SetButIncrem(double value) { butIncrem_ = value; }
  // Whether the spin buttons are shown.
  bool ButVisible() const { return butVisible_; }
  void SetButVisible(bool value);
  // Spin buttons drawn raised.
  bool But3D() const { return but3D_; }
  void SetBut3D(bool value);
  // Colour of the spin buttons.
  TColor ButColor() const { return butColor_; }
  void SetButColor(TColor value);
  // Text before the box, such as a name.
  const std::string& LeftText() const { return leftText_; }
  void SetLeftText(const std::string& value);
  // Text after the box, such as a unit.
  const std::string& RightText() const { return rightText_; }
  void SetRightText(const std::string& value);
  // Frame of the text box.
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // Alignment of the number in the box.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  // Alignment of LeftText in its space.
  TAlignment LeftTextAlignment() const { return leftTextAlignment_; }
  void SetLeftTextAlignment(TAlignment value);
  // Alignment of RightText in its space.
  TAlignment RightTextAlignment() const { return rightTextAlignment_; }
  void SetRightTextAlignment(TAlignment value);
  // Background and text colour of the box.
  TColor ColorBoxBG() const { return colorBoxBG_; }
  void SetColorBoxBG(TColor value);
  TColor ColorBoxText() const { return colorBoxText_; }
  void SetColorBoxText(TColor value);
  // Background and text colour outside the box.
  TColor ColorOutBG() const { return colorOutBG_; }
  void SetColorOutBG(TColor value);
  TColor ColorOutText() const { return colorOutText_; }
  void SetColorOutText(TColor value);
  // Background and text colour of the box while the text is not a valid number in range.
  TColor ColorWarnBG() const { return colorWarnBG_; }
  void SetColorWarnBG(TColor value);
  TColor ColorWarnText() const { return colorWarnText_; }
  void SetColorWarnText(TColor value);
  // Colour scheme of the control's parts.
  TColorScheme ColorScheme() const { return colorScheme_; }
  void SetColorScheme(TColorScheme value);
  // Changing it converts the separators of the text (not to dsBoth).
  TDecPSep DecPlaceSep() const { return decPSep_; }
  void SetDecPlaceSep(TDecPSep value);
  // The value is kept and shown again in the new format.
  TInFormat InputFormat() const { return inputFormat_; }
  void SetInputFormat(TInFormat value);
  // Whether the selection is hidden while the input has no focus.
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  // Setting one end beyond the other moves the other along.
  double RangeLow() const { return rangeLow_; }
  void SetRangeLow(double value);
  double RangeHigh() const { return rangeHigh_; }
  void SetRangeHigh(double value);
  // A refused edit sounds the message beep.
  bool Beep() const { return beep_; }
  void SetBeep(bool value) { beep_ = value; }
  // A read-only input takes no edits, no spin steps and shows no caret;
  // Ctrl+C still copies.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  // The height follows the font: text height plus 6.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);

  // Characters before the caret, and the selected characters begin+1..end.
  int CaretPos() const { return caret_; }
  // Bounds of the selection.
  int SelBegin() const { return selBegin_; }
  // End of the selection.
  int SelEnd() const { return selEnd_; }
  // Whether the caret is drawn now.
  bool CaretShown() const { return caretShown_; }
  // Both clamp n to 0..length and move the caret there.
  void SetSelBegin(int n);
  void SetSelEnd(int n);
  // Pixel x of the gap before character n (0-based), and the gap nearest to x.
  int CharPosToXCoords(int n);
  // The gap nearest to pixel x.
  int XCoordsToCharPos(int x);

  // Fires OnChange.
  void Changed();
  // Restarts the caret blinking; EVRKNumIO2Error when no timer is available.
  void UpdateTimer();
  // One blink: toggles the caret while focused, else stops the blinking.
  void CaretTimerEvent();

  // Fired after the text changes.
  TNotifyEvent OnChange;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void Click() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char32_t& key) override;
  void KeyUp(std::uint16_t& key, TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;
  void CMFontChanged() override;
  void AssignTo(TPersistent* dest) const override;
  // The refusal sound, when Beep is on.
  virtual void RefusalBeep();

private:
  int SpinDirection(int x, int y) const;
  void SpinStep(int direction);
  void Redraw();
  void FinishEdit(const std::string& savedText, int savedCaret, bool changed);
  bool DeleteSelection(bool zeroWhenEmpty);
  void InsertAtCaret(const std::string& s);
  void CopySelection();
  char WrittenSeparator() const;
  int AutoHeight();
  TCanvas& Measure() { return *ControlBitmap()->Canvas(); }

  std::unique_ptr<TTimer> caretTimer_;
  int leftSpace_ = 35;
  int textBoxWidth_ = 80;
  int fixPointDecPlaces_ = 2;
  bool enabled_ = true;
  int butWidth_ = 18;
  int butSpace_ = 3;
  double butIncrem_ = 1.0;
  bool butVisible_ = false;
  bool but3D_ = true;
  TColor butColor_ = clSilver;
  std::string text_;
  int caret_ = 0;
  bool caretShown_ = true;
  std::string leftText_;
  std::string rightText_;
  TFrameStyle frameStyle_ = fsLowered;
  TAlignment alignment_ = taCenter;
  TAlignment leftTextAlignment_ = taRightJustify;
  TAlignment rightTextAlignment_ = taLeftJustify;
  TColor colorBoxBG_ = clWhite;
  TColor colorBoxText_ = clBlack;
  TColor colorOutBG_ = clBtnFace;
  TColor colorOutText_ = clBlack;
  TColor colorDark_ = clBlack;
  TColor colorShadow_ = clGray;
  TColor colorHiLight_ = clWhite;
  TColor colorWarnBG_ = static_cast<TColor>(0x6088FFF0);
  TColor colorWarnText_ = clRed;
  TColorScheme colorScheme_ = csBWG;
  int selBegin_ = 0;
  int selEnd_ = 0;
  TDecPSep decPSep_ = dsBoth;
  TInFormat inputFormat_ = itFloat;
  bool hideSelection_ = true;
  double rangeHigh_;
  double rangeLow_;
  bool beep_ = false;
  bool readOnly_ = false;
  bool autoSize_ = false;
  bool ctrlHeld_ = false;  // the character of a Ctrl chord is no input
};

}  // namespace vrk

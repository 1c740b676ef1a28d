// TNumIO2: the self-drawn numeric input of the numio unit.

#include "controls/numio.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "base/streams.h"
#include "base/stringl.h"
#include "base/univconst.h"
#include "platform/clipbrd.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// Each tick of the caret timer toggles the caret, so the caret shows and hides once per this
// interval.
constexpr unsigned kCaretInterval = 500;
constexpr unsigned kBeepType = 0xFFFF;

// The sample whose height centres every text of the control vertically.
const char* const kHeightSample = "(8g]}\u00dc\u00c4\u00a7";

// Gives an int length, so that lengths compare and clamp directly with the int caret and selection
// positions.
int Len(const std::string& s) { return static_cast<int>(s.size()); }

// The characters KeyPress lets into the text: digits, hex letters (which include e/E of an
// exponent), signs, both separators and the $ % & prefixes of itDynamic. Whether the resulting
// text is kept is decided afterwards by FinishEdit through CheckValidity.
bool IsInputChar(char32_t c)
{
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '+' || c == ',' ||
         c == '-' || c == '.' || c == '$' || c == '%' || c == '&';
}

// Keys after which the platform delivers a typed character (KeyPress).
bool TypesACharacter(std::uint16_t key)
{
  // KeyDown returns silently for these keys; without this test every digit key would beep in
  // KeyDown before its character arrives in KeyPress.
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == VK_SPACE ||
         (key >= VK_NUMPAD0 && key <= VK_DIVIDE) || (key >= VK_OEM_1 && key <= VK_OEM_3) ||
         (key >= VK_OEM_4 && key <= VK_OEM_7);
}

// The separator character a TDecPSep writes: the comma where only the comma
// is accepted, the point otherwise.
char SeparatorOf(TDecPSep sep) { return AcceptedSeparators(sep) == 2 ? ',' : '.'; }

// The integer formats show 32-bit patterns; values beyond them are held at
// the nearest end rather than wrapped into another number.
std::int64_t Pattern32(double x)
{
  // For example, 5e9 is held at 4294967295 and -3e9 at -2147483648; inside the range, negative
  // numbers keep their two's-complement pattern.
  return std::clamp<std::int64_t>(Round(x), std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::uint32_t>::max());
}

// An exponent still being typed ("1.5e", "1.5e-") is left out, so that it
// neither reads as 0 nor refuses the text.
std::string WithoutOpenExponent(std::string t)
{
  // For example, "1.5e" and "1.5e-" become "1.5", while "1.5e3" and "1.5" are returned unchanged.
  const std::size_t e = t.find_first_of("eE");
  if (e == std::string::npos)
    return t;
  // The exponent counts as open only when nothing follows the e, or when only a sign follows it.
  const bool last = e + 1 == t.size();
  const bool signLast = e + 2 == t.size() && (t.back() == '+' || t.back() == '-');
  if (last || signLast)
    t.erase(e);
  return t;
}

// The scanners take a 1-based start position, so 1 starts at the first character; Value passes 2
// to step over a prefix.
int DecimalOf(const std::string& s)
{
  int pos = 1;
  return ScanDecimal(s, pos);
}

// Leaves the pen in the given colour, so later drawing that relies on the pen colour must set it
// again.
void Line(TCanvas& c, TColor colour, int x0, int y0, int x1, int y1)
{
  c.Pen()->SetColor(colour);
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
}

}  // namespace

// The range starts at ±uc_MaxDouble, so no value is shown as out of range until a bound is set.
// The caret timer has no owner and lives as long as the unique_ptr.
TNumIO2::TNumIO2(TComponent* owner)
    : TCustomControl(owner),
      caretTimer_(std::make_unique<TTimer>(nullptr)),
      rangeHigh_(static_cast<double>(uc_MaxDouble)),
      rangeLow_(-static_cast<double>(uc_MaxDouble))
{
  SetControlStyle(ControlStyle() | csOpaque);
  SetTabStop(true);
  caretTimer_->SetEnabled(false);
  // The timer calls back into this control, so it must not outlive it; the unique_ptr member ends
  // it together with the control.
  caretTimer_->OnTimer = [this](TObject*) { CaretTimerEvent(); };
  SetBounds(Left(), Top(), 160, 28);
  // Starts the caret blinking at once; it throws when the timer cannot be enabled.
  UpdateTimer();
}

TNumIO2::~TNumIO2() = default;

void TNumIO2::Redraw() { Repaint(); }

// Only user edits (FinishEdit) and spin steps call this; SetValue and SetText change the text
// without firing OnChange.
void TNumIO2::Changed()
{
  if (OnChange)
    OnChange(this);
}

// Silent unless the beep_ flag is set; every refused key or edit goes through here.
void TNumIO2::RefusalBeep()
{
  if (beep_)
    MessageBeep(kBeepType);
}

// ---- Value and text -------------------------------------------------------------------

double TNumIO2::Value() const
{
  // Reads the text in the current input format. Only itDynamic reads the empty text as 0; the
  // fixed formats pass it to their scanner.
  int pos = 1;
  switch (inputFormat_) {
    case itExp: return ScanFPNum(WithoutOpenExponent(text_), true, 3, pos);
    case itFloat:
    case itFixPoint: return ScanFPNum(text_, true, 3, pos);
    case itInt: return DecimalOf(text_);
    case itHex: return ScanHex(text_, pos);
    case itOct: return ScanOctal(text_, pos);
    case itBin: return ScanBinary(text_, pos);
    case itDynamic: break;
  }
  if (text_.empty())
    return 0;
  // Skips the prefix, so that for "$1F" ScanHex starts at the 1, and the first character chooses
  // the radix; text without a prefix is read as decimal.
  pos = 2;
  switch (text_[0]) {
    case '$': return ScanHex(text_, pos);
    case '%': return ScanBinary(text_, pos);
    case '&': return ScanOctal(text_, pos);
    default: return DecimalOf(text_);
  }
}

// The real formats write the separator the input accepts, so that the shown
// value can be edited in every separator mode.
char TNumIO2::WrittenSeparator() const { return SeparatorOf(decPSep_); }

// Rewrites the whole text from x in the current format, without firing OnChange.
void TNumIO2::SetValue(double x)
{
  std::string t;
  switch (inputFormat_) {
    case itExp: t = strff(x, 10, -2); break;
    case itFloat:
    case itFixPoint: t = strff(x, 1, fixPointDecPlaces_); break;
    case itInt:
    case itDynamic:
      // Decimal formats hold the value in 32 signed bits: 3e9 shows as 2147483647. itDynamic
      // writes plain decimal, without a prefix.
      t = std::to_string(std::clamp<std::int64_t>(Round(x), std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()));
      break;
    // -1 becomes the pattern FFFFFFFF; values outside the 32-bit span are first held at its ends
    // by Pattern32.
    case itHex: t = Hex(static_cast<int>(static_cast<std::uint32_t>(Pattern32(x))), 8); break;
    case itOct: t = OctStr(Pattern32(x), 11); break;
    case itBin: t = BinStr(Pattern32(x), 32); break;
  }
  if (inputFormat_ == itExp || inputFormat_ == itFloat || inputFormat_ == itFixPoint)
    std::replace(t.begin(), t.end(), '.', WrittenSeparator());
  text_ = t;
  // The new text may be shorter than the positions that pointed into the old one.
  const int len = Len(text_);
  caret_ = std::clamp(caret_, 0, len);
  selBegin_ = std::clamp(selBegin_, 0, len);
  selEnd_ = std::clamp(selEnd_, 0, len);
  Redraw();
}

// Invalid non-empty text is dropped silently: no beep, no change, no OnChange. The empty text is
// always taken, and the caret and selection move to the start.
void TNumIO2::SetText(const std::string& text)
{
  if (!text.empty() && !CheckValidity(text))
    return;
  text_ = text;
  caret_ = 0;
  selBegin_ = 0;
  selEnd_ = 0;
  Redraw();
}

// Decides whether a whole text may stand in the current format. FinishEdit and SetText call it
// only for non-empty text.
bool TNumIO2::CheckValidity(const std::string& text) const
{
  switch (inputFormat_) {
    case itExp: {
      // The whole text must be the number; a lone sign or separator and an
      // exponent still being typed pass, so that a number can be typed from
      // its first character.
      double v = 0;
      // Only the success of the conversion counts; the converted number is thrown away.
      return ConvertNumString(text, itExp, decPSep_, v);
    }
    case itFloat: return IsValidFixPoint(text, decPSep_);
    case itFixPoint: {
      if (!IsValidFixPoint(text, decPSep_))
        return false;
      // Exactly FixPointDecPlaces characters behind the first separator.
      const std::size_t sep = text.find_first_of(AcceptedSeparators(decPSep_) == 2   ? ","
                                                 : AcceptedSeparators(decPSep_) == 1 ? "."
                                                                                     : ".,");
      // With 2 places, "12.34" gives 3 == 5 - 2 and passes, while "12.3" is refused. Text without
      // a separator passes only when its length equals the number of places.
      const int pos = sep == std::string::npos ? 0 : static_cast<int>(sep) + 1;
      return pos == Len(text) - fixPointDecPlaces_;
    }
    case itInt: return IsValidInteger(text);
    case itHex: return IsValidHex(text);
    case itOct: return IsValidOctal(text);
    case itBin: return IsValidBinary(text);
    case itDynamic: break;
  }
  if (text.empty())
    return false;
  // The digits after the prefix are checked in the prefix's radix; in the default case the whole
  // text, including any sign, must be an integer.
  const std::string_view rest = std::string_view(text).substr(1);
  switch (text[0]) {
    case '$': return IsValidHex(rest);
    case '%': return IsValidBinary(rest);
    case '&': return IsValidOctal(rest);
    default: return IsValidInteger(text);
  }
}

// ---- Properties -------------------------------------------------------------------------

#define VRK_NUMIO2_SETTER(Name, field, Type) \
  void TNumIO2::Set##Name(Type value)        \
  {                                          \
    if (value == field)                      \
      return;                                \
    field = value;                           \
    Redraw();                                \
  }
// Each generated setter returns at once when the value is unchanged, so that equal assignments
// cause no repaint.
VRK_NUMIO2_SETTER(ButVisible, butVisible_, bool)
VRK_NUMIO2_SETTER(But3D, but3D_, bool)
VRK_NUMIO2_SETTER(ButColor, butColor_, TColor)
VRK_NUMIO2_SETTER(LeftText, leftText_, const std::string&)
VRK_NUMIO2_SETTER(RightText, rightText_, const std::string&)
VRK_NUMIO2_SETTER(FrameStyle, frameStyle_, TFrameStyle)
VRK_NUMIO2_SETTER(Alignment, alignment_, TAlignment)
VRK_NUMIO2_SETTER(LeftTextAlignment, leftTextAlignment_, TAlignment)
VRK_NUMIO2_SETTER(RightTextAlignment, rightTextAlignment_, TAlignment)
VRK_NUMIO2_SETTER(ColorBoxBG, colorBoxBG_, TColor)
VRK_NUMIO2_SETTER(ColorBoxText, colorBoxText_, TColor)
VRK_NUMIO2_SETTER(ColorOutBG, colorOutBG_, TColor)
VRK_NUMIO2_SETTER(ColorOutText, colorOutText_, TColor)
VRK_NUMIO2_SETTER(HideSelection, hideSelection_, bool)
#undef VRK_NUMIO2_SETTER

void TNumIO2::SetColorWarnBG(TColor value)
{
  // Unlike the generated setters, this one repaints even when the colour is unchanged.
  colorWarnBG_ = value;
  Redraw();
}

void TNumIO2::SetColorWarnText(TColor value)
{
  colorWarnText_ = value;
  Redraw();
}

// Negative widths are ignored, and larger ones are capped at the control's current width; a later
// change of width does not cap the value again.
void TNumIO2::SetLeftSpace(int value)
{
  if (value < 0)
    return;
  leftSpace_ = std::min(value, Width());
  Redraw();
}

void TNumIO2::SetTextBoxWidth(int value)
{
  if (value < 0 || value == textBoxWidth_)
    return;
  textBoxWidth_ = value;
  Redraw();
}

// Values of 0 or less are ignored, and the maximum is 15. Reading the value and writing it back
// reformats the text with the new number of decimals.
void TNumIO2::SetFixPointDecPlaces(int value)
{
  if (value <= 0)
    return;
  fixPointDecPlaces_ = std::min(value, 15);
  SetValue(Value());
}

void TNumIO2::SetButWidth(int value)
{
  // The value is held to 8..50 before the comparison, so 60 stores 50 and a repeated 60 does
  // nothing.
  value = std::clamp(value, 8, 50);
  if (value == butWidth_)
    return;
  butWidth_ = value;
  Redraw();
}

void TNumIO2::SetButSpace(int value)
{
  value = std::clamp(value, 0, 50);
  if (value == butSpace_)
    return;
  butSpace_ = value;
  Redraw();
}

// Shadow and highlight follow the scheme; colorDark_ keeps its own value.
void TNumIO2::SetColorScheme(TColorScheme value)
{
  colorScheme_ = value;
  colorShadow_ = SchemeShadowColor(value);
  colorHiLight_ = SchemeHighlightColor(value);
  Redraw();
}

// Rewrites the separators already in the text, so that it stays valid in the new mode. Switching
// from dsBoth to point-only turns "1,5" into "1.5"; switching to dsBoth leaves the text unchanged,
// since both separators pass there.
void TNumIO2::SetDecPlaceSep(TDecPSep value)
{
  if (value == decPSep_)
    return;
  if (value != dsBoth) {
    const char to = SeparatorOf(value);
    if (decPSep_ == dsBoth) {
      for (char& c : text_)
        if (c == '.' || c == ',')
          c = to;
    } else {
      std::replace(text_.begin(), text_.end(), SeparatorOf(decPSep_), to);
    }
  }
  decPSep_ = value;
  Redraw();
}

void TNumIO2::SetInputFormat(TInFormat value)
{
  if (value == inputFormat_)
    return;
  // The number is read in the old format before the switch and written anew in the new one; 255 in
  // itInt, for example, becomes eight hex digits in itHex.
  const double x = Value();
  inputFormat_ = value;
  SetValue(x);
}

// Keeps low ≤ high by moving the other end: with 0..10, SetRangeLow(20) gives 20..20.
void TNumIO2::SetRangeLow(double value)
{
  rangeLow_ = value;
  if (rangeHigh_ < value)
    rangeHigh_ = value;
  Redraw();
}

void TNumIO2::SetRangeHigh(double value)
{
  rangeHigh_ = value;
  if (rangeLow_ > value)
    rangeLow_ = value;
  Redraw();
}

// Leaving read-only restarts the caret through UpdateTimer, which also repaints. Entering it stops
// the timer and hides the caret.
void TNumIO2::SetReadOnly(bool value)
{
  if (value == readOnly_)
    return;
  readOnly_ = value;
  if (!readOnly_) {
    UpdateTimer();
    return;
  }
  caretTimer_->SetEnabled(false);
  caretShown_ = false;
  Redraw();
}

// Measured with the Measure canvas, so the height follows the current font.
int TNumIO2::AutoHeight() { return Measure().TextHeight("E0") + 6; }

void TNumIO2::SetAutoSize(bool value)
{
  if (value == autoSize_)
    return;
  autoSize_ = value;
  if (autoSize_)
    SetHeight(AutoHeight());
  Redraw();
}

// While autoSize_ is set, every resize keeps the automatic height, whatever height is asked for.
void TNumIO2::SetBounds(int left, int top, int width, int height)
{
  if (autoSize_)
    height = AutoHeight();
  TCustomControl::SetBounds(left, top, width, height);
}

// A new font changes the automatic height, so the height is recomputed before the repaint.
void TNumIO2::CMFontChanged()
{
  if (autoSize_)
    SetHeight(AutoHeight());
  Redraw();
}

void TNumIO2::SetEnabled(bool enabled)
{
  // Paint reads enabled_ to choose between the silver/grey look and the normal colours.
  enabled_ = enabled;
  TCustomControl::SetEnabled(enabled);
  Redraw();
}

// ---- Caret, selection, positions ------------------------------------------------------

void TNumIO2::SetSelBegin(int n)
{
  // Moves the caret and the selection start to n and pushes the selection end up when needed: a
  // selection of 2..3 becomes 5..5 after SetSelBegin(5).
  n = std::clamp(n, 0, Len(text_));
  caret_ = n;
  selBegin_ = n;
  selEnd_ = std::max(selEnd_, n);
  Redraw();
}

// Mirrors SetSelBegin: the start is pulled down, so that begin ≤ end still holds.
void TNumIO2::SetSelEnd(int n)
{
  n = std::clamp(n, 0, Len(text_));
  caret_ = n;
  selEnd_ = n;
  selBegin_ = std::min(selBegin_, n);
  Redraw();
}

// Returns the x of the gap before character n. It adds the width of the first n characters to the
// same start that Paint uses for each alignment: left-justified with leftSpace_ 10 and a prefix 14
// pixels wide, this gives 28.
int TNumIO2::CharPosToXCoords(int n)
{
  TCanvas& c = Measure();
  n = std::clamp(n, 0, Len(text_));
  const int tw = c.TextWidth(text_);
  const int tc = c.TextWidth(text_.substr(0, static_cast<std::size_t>(n)));
  switch (alignment_) {
    case taLeftJustify: return tc + leftSpace_ + 4;
    case taRightJustify: return tc + leftSpace_ + textBoxWidth_ - tw - 2;
    case taCenter: break;
  }
  return tc + leftSpace_ + (textBoxWidth_ - tw) / 2 + 2;
}

// Estimates the character under x from the mean character width rather than from each character's
// width, and rounds to the nearest gap.
int TNumIO2::XCoordsToCharPos(int x)
{
  const int len = Len(text_);
  if (len == 0)
    return 0;
  const int tw = Measure().TextWidth(text_);
  // A font too small for one pixel per character has a mean width of 0.
  const int m = std::max(1, tw / len);
  int c = 0;
  switch (alignment_) {
    case taLeftJustify: c = x - leftSpace_ - 3; break;
    case taRightJustify: c = x + tw - leftSpace_ - textBoxWidth_ + 3; break;
    case taCenter: c = x - leftSpace_ - (textBoxWidth_ - tw) / 2 - 1; break;
  }
  c = std::clamp(c, 0, tw);
  // With left justification, leftSpace_ 0 and "1234" 28 pixels wide, m is 7; x = 20 gives c = 17
  // and position (17 + 3) / 7 = 2.
  return std::clamp((c + m / 2) / m, 0, len);
}

// ---- Timers ------------------------------------------------------------------------------

void TNumIO2::UpdateTimer()
{
  // Restarting from off with the caret shown makes each focus or edit show the caret at once,
  // rather than mid-blink.
  caretTimer_->SetEnabled(false);
  caretShown_ = true;
  caretTimer_->SetInterval(kCaretInterval);
  caretTimer_->SetEnabled(true);
  // If the platform could not enable the timer, the caret is hidden and construction or focusing
  // fails with this error.
  if (!caretTimer_->Enabled()) {
    caretShown_ = false;
    throw EVRKNumIO2Error("Component \"" + Name() + "\": no timer available");
  }
  Redraw();
}

// Blinks only while focused; on the first tick after the focus is lost, the timer stops itself and
// the caret hides. SetFocus and DoEnter start it again.
void TNumIO2::CaretTimerEvent()
{
  if (Focused()) {
    caretShown_ = !caretShown_;
  } else {
    caretTimer_->SetEnabled(false);
    caretShown_ = false;
  }
  Redraw();
}

// Returns +1 for the upper half and -1 for the lower half of the spin button, and 0 elsewhere, on
// its border or while the button is hidden. With a height of 28, y = 20 gives -1.
int TNumIO2::SpinDirection(int x, int y) const
{
  if (!butVisible_)
    return 0;
  const int bx = leftSpace_ + textBoxWidth_ + butSpace_;
  if (x <= bx || x >= bx + butWidth_ || y <= 0 || y >= Height())
    return 0;
  return y > Height() / 2 ? -1 : 1;
}

// One step of the spin buttons is one edit: it respects ReadOnly and fires OnChange.
void TNumIO2::SpinStep(int direction)
{
  if (readOnly_)
    return;
  SetValue(Value() + direction * butIncrem_);
  Changed();
}

// ---- Mouse and focus ------------------------------------------------------------------

void TNumIO2::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  // Every click, including one on the spin button, first puts the caret at the nearest character
  // and empties the selection; clicks right of the text clamp to its end.
  if (!readOnly_)
    caretShown_ = true;
  const int n = XCoordsToCharPos(x);
  caret_ = n;
  selBegin_ = n;
  SetSelEnd(n);
  const int direction = SpinDirection(x, y);
  if (direction != 0)
    SpinStep(direction);
  TCustomControl::MouseDown(button, shift, x, y);
}

// Dragging with the left button grows the selection on the side of the pointer. Positions right of
// selBegin_ move the end; others move the start. The caret stays where it is.
void TNumIO2::MouseMove(TShiftState shift, int x, int y)
{
  TCustomControl::MouseMove(shift, x, y);
  if (!(shift & ssLeft))
    return;
  const int n = XCoordsToCharPos(x);
  if (n > selBegin_)
    selEnd_ = n;
  else
    selBegin_ = n;
  Redraw();
}

void TNumIO2::Click()
{
  // Takes the focus before the base handler runs, so that OnClick sees a focused control.
  if (CanFocus())
    SetFocus();
  TCustomControl::Click();
}

void TNumIO2::SetFocus()
{
  TCustomControl::SetFocus();
  if (!readOnly_)
    UpdateTimer();
}

void TNumIO2::DoEnter()
{
  TCustomControl::DoEnter();
  if (!readOnly_)
    UpdateTimer();
}

void TNumIO2::DoExit()
{
  // Repaints so that a selection under HideSelection disappears; the caret hides on the timer's
  // next tick.
  TCustomControl::DoExit();
  Redraw();
}

// ---- Keys -----------------------------------------------------------------------------------

void TNumIO2::CopySelection()
{
  // Copies nothing when the selection is empty.
  if (selBegin_ < selEnd_)
    Clipboard().SetAsText(text_.substr(static_cast<std::size_t>(selBegin_),
                                       static_cast<std::size_t>(selEnd_ - selBegin_)));
}

// Returns whether anything was removed. With zeroWhenEmpty, a text emptied by the deletion is
// replaced through SetValue(0) by the zero of the current format. KeyPress passes false because a
// typed character follows at once.
bool TNumIO2::DeleteSelection(bool zeroWhenEmpty)
{
  const int len = Len(text_);
  const int b = std::clamp(selBegin_, 0, len);
  const int e = std::clamp(selEnd_, 0, len);
  if (b >= e)
    return false;
  text_.erase(static_cast<std::size_t>(b), static_cast<std::size_t>(e - b));
  caret_ = b;
  selBegin_ = b;
  selEnd_ = b;
  if (zeroWhenEmpty && text_.empty())
    SetValue(0);
  return true;
}

// Inserts without checking; FinishEdit checks the result and rolls it back when it is invalid.
void TNumIO2::InsertAtCaret(const std::string& s)
{
  caret_ = std::clamp(caret_, 0, Len(text_));
  text_.insert(static_cast<std::size_t>(caret_), s);
  caret_ += Len(s);
}

void TNumIO2::KeyDown(std::uint16_t& key, TShiftState shift)
{
  // KeyPress and KeyUp read this, so that characters produced with Ctrl held are not typed into
  // the text.
  ctrlHeld_ = (shift & ssCtrl) != 0;
  TCustomControl::KeyDown(key, shift);
  // Key 0 means that the base handler or an event consumed the key; a bare Shift or Ctrl changes
  // nothing.
  if (key == 0 || key == VK_SHIFT || key == VK_CONTROL)
    return;
  // In read-only mode only Ctrl+C does anything.
  if (readOnly_) {
    if (ctrlHeld_ && key == 'C')
      CopySelection();
    return;
  }
  // The text and caret before the key are kept, so that FinishEdit can restore them if the edit
  // leaves invalid text.
  const std::string saved = text_;
  const int savedCaret = caret_;
  const int len = Len(text_);
  bool changed = false;
  if (ctrlHeld_) {
    switch (key) {
      case 'C': CopySelection(); break;
      case 'V':
        // The clipboard text goes in at the caret without replacing the selection, and the whole
        // paste is refused if the result is invalid.
        if (const std::string t = Clipboard().AsText(); !t.empty()) {
          InsertAtCaret(t);
          changed = true;
        }
        break;
      case 'X':
        if (selBegin_ < selEnd_) {
          CopySelection();
          changed = DeleteSelection(true);
        }
        break;
      // Any other Ctrl combination is refused with a beep.
      default: RefusalBeep(); break;
    }
    FinishEdit(saved, savedCaret, changed);
    return;
  }
  switch (key) {
    case VK_BACK:
      if (selBegin_ < selEnd_) {
        changed = DeleteSelection(true);
      } else if (caret_ > 0) {
        text_.erase(static_cast<std::size_t>(caret_ - 1), 1);
        --caret_;
        changed = true;
      }
      break;
    case VK_TAB: return;  // the platform moves the focus on
    case VK_END: caret_ = len; break;
    case VK_HOME: caret_ = 0; break;
    case VK_LEFT:
    // Up and Down move the caret like Left and Right; stepping the value is left to the spin
    // button.
    case VK_UP: caret_ = std::max(0, caret_ - 1); break;
    case VK_RIGHT:
    case VK_DOWN: caret_ = std::min(len, caret_ + 1); break;
    case VK_DELETE:
      if (selBegin_ < selEnd_) {
        changed = DeleteSelection(true);
      } else if (caret_ < len) {
        text_.erase(static_cast<std::size_t>(caret_), 1);
        changed = true;
      }
      break;
    default:
      // The character the key types arrives through KeyPress, whatever the
      // keyboard layout or the key pad makes of the key code.
      if (TypesACharacter(key))
        return;
      RefusalBeep();
      break;
  }
  FinishEdit(saved, savedCaret, changed);
}

// Control characters, read-only mode and Ctrl combinations leave the text alone. An accepted
// character replaces the selection before it is inserted.
void TNumIO2::KeyPress(char32_t& key)
{
  TCustomControl::KeyPress(key);
  if (key < 32 || key == 127 || readOnly_ || ctrlHeld_)
    return;
  const std::string saved = text_;
  const int savedCaret = caret_;
  bool changed = false;
  if (IsInputChar(key)) {
    DeleteSelection(false);
    InsertAtCaret(std::string(1, static_cast<char>(key)));
    changed = true;
  } else {
    RefusalBeep();
  }
  FinishEdit(saved, savedCaret, changed);
}

void TNumIO2::KeyUp(std::uint16_t& key, TShiftState shift)
{
  // Releasing Ctrl itself clears the flag even when the shift state still reports Ctrl.
  ctrlHeld_ = (shift & ssCtrl) != 0 && key != VK_CONTROL;
  TCustomControl::KeyUp(key, shift);
}

// Ends every key edit: invalid non-empty text is replaced by the saved text and caret with a beep,
// and OnChange fires only when the edit was kept. Empty text is always accepted.
void TNumIO2::FinishEdit(const std::string& savedText, int savedCaret, bool changed)
{
  if (!text_.empty() && !CheckValidity(text_)) {
    text_ = savedText;
    caret_ = savedCaret;
    RefusalBeep();
    changed = false;
  }
  const int len = Len(text_);
  caret_ = std::clamp(caret_, 0, len);
  selEnd_ = std::clamp(selEnd_, 0, len);
  // Typing in the decimals of a fixed-point number overwrites them.
  if (inputFormat_ == itFixPoint && caret_ > len - fixPointDecPlaces_ - 1) {
    selBegin_ = caret_;
    selEnd_ = std::min(caret_ + 1, len);
  } else {
    // In every other case the selection collapses, so that typing inserts at the caret.
    selBegin_ = selEnd_;
  }
  caretShown_ = true;
  if (changed)
    Changed();
  Redraw();
}

// ---- Painting -------------------------------------------------------------------------------

void TNumIO2::Paint()
{
  // Nothing is drawn for a hidden control, except at design time.
  if (!Visible() && !IsDesigning())
    return;
  TCanvas& c = *Canvas();
  const int w = Width();
  const int h = Height();
  // The text top is centred on the height of the sample, so every text keeps the same baseline
  // whatever characters it holds.
  const int th = c.TextHeight(kHeightSample);
  const int ty = (h - th) / 2;
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetMode(pmCopy);
  c.Pen()->SetWidth(1);
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(colorOutBG_);
  // The whole control is filled first, so that the side texts and the buttons draw on the outside
  // background.
  c.FillRect(Rect(0, 0, w, h));

  // Disabled texts beside the box are embossed: white one pixel down right, grey on top.
  auto outerText = [&](int x, const std::string& s) {
    c.Brush()->SetStyle(bsClear);
    if (enabled_) {
      c.Font()->SetColor(colorOutText_);
      c.TextOut(x, ty, s);
      return;
    }
    c.Font()->SetColor(clWhite);
    c.TextOut(x + 1, ty + 1, s);
    c.Brush()->SetStyle(bsClear);
    c.Font()->SetColor(clGray);
    c.TextOut(x, ty, s);
  };
  if (!leftText_.empty()) {
    const int lw = c.TextWidth(leftText_);
    // Left text: 7 pixels from the control's edge, ending 5 pixels before the box, or centred in
    // the left space.
    const int x = leftTextAlignment_ == taLeftJustify    ? 7
                  : leftTextAlignment_ == taRightJustify ? leftSpace_ - lw - 5
                                                         : (leftSpace_ - lw) / 2;
    outerText(x, leftText_);
  }
  // r is the width the spin button and its gap take beside the box; the right text is placed after
  // it.
  const int r = butVisible_ ? butWidth_ + butSpace_ : 0;
  if (!rightText_.empty()) {
    const int rw = c.TextWidth(rightText_);
    const int x = rightTextAlignment_ == taLeftJustify ? leftSpace_ + r + textBoxWidth_ + 7
                  : rightTextAlignment_ == taRightJustify
                      ? w - rw - 6
                      : (w - (leftSpace_ + r + textBoxWidth_ + rw)) / 2 + leftSpace_ + r + textBoxWidth_ + 1;
    outerText(x, rightText_);
  }

  if (butVisible_) {
    const int bx = leftSpace_ + textBoxWidth_ + butSpace_;
    const int h2 = h / 2;
    const int cx = bx + butWidth_ / 2;
    c.Pen()->SetColor(clGray);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(butColor_);
    // Both halves are drawn as one rectangle and split by the grey line at h2 - 1.
    c.Rectangle(bx, 0, bx + butWidth_ + 1, 2 * h2 - 1);
    Line(c, clGray, bx, h2 - 1, bx + butWidth_, h2 - 1);
    if (but3D_) {
      c.Pen()->SetColor(clWhite);
      c.Polyline({{bx + 1, 2 * h2 - 3}, {bx + 1, h2}, {bx + butWidth_, h2}});
      c.Polyline({{bx + 1, h2 - 2}, {bx + 1, 1}, {bx + butWidth_, 1}});
    }
    const int yu = h2 / 2;
    const int yd = h2 + h2 / 2;
    // Each arrow is three lines that grow by one pixel on each side per step: the upper one widens
    // downwards and so points up, the lower one widens upwards and so points down.
    for (int i = 0; i < 3; ++i) {
      Line(c, clBlack, cx - i, yu - 1 + i, cx + 2 + i, yu - 1 + i);
      Line(c, clBlack, cx - i, yd + 1 - i, cx + 2 + i, yd + 1 - i);
    }
  }

  const double value = Value();
  // Values outside rangeLow_..rangeHigh_ switch the box to the warning colours, unless the control
  // is disabled.
  const bool outOfRange = value < rangeLow_ || value > rangeHigh_;
  const int boxRight = leftSpace_ + textBoxWidth_ + 2;
  switch (frameStyle_) {
    // With fsNone the pen takes the fill colour, so the border merges into the box.
    case fsNone: c.Pen()->SetColor(!enabled_ ? clSilver : outOfRange ? colorWarnBG_ : colorBoxBG_); break;
    case fsEmbossed: c.Pen()->SetColor(colorHiLight_); break;
    default: c.Pen()->SetColor(colorShadow_); break;
  }
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(!enabled_ ? clSilver : outOfRange ? colorWarnBG_ : colorBoxBG_);
  // Flat styles are a single rectangle; the other styles draw two-tone bevel lines inside a
  // rectangle one pixel shorter.
  if (frameStyle_ == fsNone || frameStyle_ == fsSimple) {
    c.Rectangle(leftSpace_, 0, boxRight, h);
  } else {
    c.Rectangle(leftSpace_, 0, boxRight, h - 1);
    const int q = h - 4;
    TColor topLeft = colorDark_;
    TColor bottomRight = colorHiLight_;
    switch (frameStyle_) {
      case fsRaised:
        topLeft = colorHiLight_;
        bottomRight = colorDark_;
        break;
      case fsEmbossed: topLeft = bottomRight = colorShadow_; break;
      case fsEngraved: topLeft = bottomRight = colorHiLight_; break;
      default: break;
    }
    c.Pen()->SetColor(topLeft);
    c.Polyline({{leftSpace_ + 1, q + 1}, {leftSpace_ + 1, 1}, {boxRight - 1, 1}});
    c.Pen()->SetColor(bottomRight);
    c.Polyline({{leftSpace_ + 1, q + 3}, {boxRight, q + 3}, {boxRight, 0}});
  }

  // tx is where the text starts; co is the caret's offset from leftSpace_, using the same
  // alignment rules as CharPosToXCoords.
  const int tw = c.TextWidth(text_);
  const int tc = c.TextWidth(text_.substr(0, static_cast<std::size_t>(std::clamp(caret_, 0, Len(text_)))));
  int tx = 0;
  int co = 0;
  switch (alignment_) {
    case taLeftJustify:
      tx = leftSpace_ + 4;
      co = tc + 3;
      break;
    case taRightJustify:
      tx = leftSpace_ + textBoxWidth_ - tw - 2;
      co = textBoxWidth_ + tc - tw - 3;
      break;
    case taCenter:
      tx = leftSpace_ + (textBoxWidth_ - tw) / 2 + 2;
      co = tc + (textBoxWidth_ - tw) / 2 + 1;
      break;
  }
  c.Brush()->SetStyle(bsClear);
  c.Font()->SetColor(!enabled_ ? clGray : outOfRange ? colorWarnText_ : colorBoxText_);
  // TextRect clips the text to the inside of the box, so long text is cut off rather than drawn
  // over the frame.
  c.TextRect(Rect(leftSpace_ + 3, 2, leftSpace_ + textBoxWidth_ - 1, h - 3), tx, ty, text_);

  // The caret is drawn only while its offset lies inside the box and the blink phase shows it.
  if (co > 0 && co < textBoxWidth_ && caretShown_)
    Line(c, clBlack, leftSpace_ + co, 3, leftSpace_ + co, h - 3);

  // The selection is inverted over the text, clamped to the box, and shown when unfocused only if
  // HideSelection is off.
  if (selBegin_ < selEnd_ && (Focused() || !hideSelection_)) {
    const int x0 = std::clamp(CharPosToXCoords(selBegin_), leftSpace_, leftSpace_ + textBoxWidth_);
    const int x1 = std::clamp(CharPosToXCoords(selEnd_), leftSpace_, leftSpace_ + textBoxWidth_);
    c.InvertRect(Rect(x0, 3, x1, h - 3));
  }
}

// ---- Assign -----------------------------------------------------------------------------------

void TNumIO2::Assign(const TPersistent* source)
{
  // Copies the fields directly, without the setters' limits or repaints, and repaints once at the
  // end; assigning a control to itself does nothing.
  const auto* o = dynamic_cast<const TNumIO2*>(source);
  if (!o) {
    TCustomControl::Assign(source);
    return;
  }
  if (o == this)
    return;
  leftSpace_ = o->leftSpace_;
  textBoxWidth_ = o->textBoxWidth_;
  fixPointDecPlaces_ = o->fixPointDecPlaces_;
  leftText_ = o->leftText_;
  rightText_ = o->rightText_;
  frameStyle_ = o->frameStyle_;
  alignment_ = o->alignment_;
  leftTextAlignment_ = o->leftTextAlignment_;
  rightTextAlignment_ = o->rightTextAlignment_;
  colorBoxBG_ = o->colorBoxBG_;
  colorBoxText_ = o->colorBoxText_;
  colorOutBG_ = o->colorOutBG_;
  colorOutText_ = o->colorOutText_;
  colorDark_ = o->colorDark_;
  colorShadow_ = o->colorShadow_;
  colorHiLight_ = o->colorHiLight_;
  colorScheme_ = o->colorScheme_;
  inputFormat_ = o->inputFormat_;
  text_ = o->text_;
  caret_ = o->caret_;
  caretShown_ = o->caretShown_;
  colorWarnBG_ = o->colorWarnBG_;
  colorWarnText_ = o->colorWarnText_;
  selBegin_ = o->selBegin_;
  selEnd_ = o->selEnd_;
  decPSep_ = o->decPSep_;
  hideSelection_ = o->hideSelection_;
  rangeLow_ = o->rangeLow_;
  rangeHigh_ = o->rangeHigh_;
  beep_ = o->beep_;
  readOnly_ = o->readOnly_;
  // The copied read-only state stops the caret timer; it is not started again when read-only is
  // off.
  if (readOnly_)
    caretTimer_->SetEnabled(false);
  autoSize_ = o->autoSize_;
  if (autoSize_)
    SetHeight(AutoHeight());
  Redraw();
}

// Another TNumIO2 takes the copy through its own Assign; other targets go to the base class.
void TNumIO2::AssignTo(TPersistent* dest) const
{
  if (auto* other = dynamic_cast<TNumIO2*>(dest)) {
    other->Assign(this);
    return;
  }
  TCustomControl::AssignTo(dest);
}

TPoint TNumIO2::MinimumSize() const
{
  // With leftSpace_ 0, a box of 100, a gap of 2 and a button of 16, the width is 118 + 1 = 119
  // when there is no right text; the height matches AutoHeight.
  int w = leftSpace_ + textBoxWidth_ + (butVisible_ ? butSpace_ + butWidth_ : 0);
  if (!rightText_.empty())
    w += TextExtent(rightText_).X + 8;
  return Point(w + 1, TextExtent("E0").Y + 6);
}

}  // namespace vrk

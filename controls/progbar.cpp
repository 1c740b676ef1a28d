/*
 * Draws a progress bar for a value between Min and Max by building an off-screen bitmap and
 * copying it to the control's canvas in one step. Most setters store a field and repaint: Store
 * skips the repaint when nothing changed, while Put always repaints. Colours come from ramp_:
 * ColorMin and ColorMax set its two end entries, and RebuildRamp blends the entries between them.
 * Paint works out a Geometry once and passes it to the bar and grid helpers. It then draws the
 * bevels and the value text on top.
 */
#include "controls/progbar.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/stringl.h"
#include "base/vrkcolors.h"
#include "platform/sysutils.h"

namespace vrk {

// Where the bar lies: the bar area, the direction's full length F, the
// bar's length n (never negative) and how many of its pixels, counted from
// its start, fall inside the bitmap at all.
struct TProgBar::Geometry {
  int w = 0;
  int h = 0;
  TRect area;
  int full = 0;
  int length = 0;
  // Never more than length, because Paint clamps length to the pixels left between the bar's start
  // and the bitmap's far edge.
  int shown = 0;
};

namespace {

// Index of the ramp's last entry, which holds ColorMax; entry 0 holds ColorMin.
constexpr int kLastEntry = TProgBar::kRampSize - 1;

// Upward and downward bars grow along the height; the other directions grow along the width.
bool Vertical(TDirection d) { return d == dirUpward || d == dirDownward; }

// Stores value and repaints, changed or not.
template <typename T>
void Put(TProgBar& bar, T& field, const T& value)
{
  field = value;
  bar.Repaint();
}

}  // namespace

// The end colours are set before RebuildRamp so that the inner entries blend blue into red. The
// picture gets a blank 10x10 bitmap, so backGround_ holds a graphic before any file is loaded. The
// size changes to 300x28 and the position stays as it is.
TProgBar::TProgBar(TComponent* owner) : TGraphicControl(owner), backGround_(std::make_unique<TPicture>())
{
  ramp_[0] = clBlue;
  ramp_[kLastEntry] = clRed;
  RebuildRamp();
  const TBitmap blank(10, 10);
  backGround_->SetGraphic(&blank);
  SetBounds(Left(), Top(), 300, 28);
}

TProgBar::~TProgBar() = default;

// Unlike Put, this skips the repaint when the field already holds the value.
template <typename T>
void TProgBar::Store(T& field, const T& value)
{
  if (field == value)
    return;
  field = value;
  Repaint();
}

void TProgBar::SetPBarValue(double value) { Store(value_, value); }
void TProgBar::SetPBarMin(double value) { Store(min_, value); }
void TProgBar::SetPBarMax(double value) { Store(max_, value); }

// The order of the arguments does not matter: SetRange(10, 0) gives Min 0 and Max 10. It repaints
// even when nothing changed.
void TProgBar::SetRange(double a, double b)
{
  min_ = std::min(a, b);
  max_ = std::max(a, b);
  Repaint();
}

void TProgBar::SetDirection(TDirection value) { Store(direction_, value); }
void TProgBar::SetShowColorGradient(bool value) { Put(*this, showColorGradient_, value); }
void TProgBar::SetColorMapMode(TColorMapping value) { Put(*this, colorMapMode_, value); }

// Entry i gets the blend fraction i / kLastEntry, so the middle entry is half way between the two
// ends. The two end entries are kept, and any inner entry set through SetBarColorElem is
// overwritten.
void TProgBar::RebuildRamp()
{
  for (int i = 1; i < kLastEntry; ++i)
    ramp_[i] = InterpolateColor(ramp_[0], ramp_[kLastEntry], i / static_cast<double>(kLastEntry));
}

// Rebuilding the ramp discards any custom inner entries; SetColorMax does the same.
void TProgBar::SetColorMin(TColor value)
{
  ramp_[0] = value;
  RebuildRamp();
  Repaint();
}

void TProgBar::SetColorMax(TColor value)
{
  ramp_[kLastEntry] = value;
  RebuildRamp();
  Repaint();
}

// An index outside 0..kLastEntry gives clNone instead of reading past the ramp.
TColor TProgBar::GetBarColorElem(int index) const
{
  if (index < 0 || index > kLastEntry)
    return clNone;
  return ramp_[index];
}

// Does not repaint, so the change first shows at the next paint. A later SetColorMin or
// SetColorMax overwrites it if the index is an inner one.
void TProgBar::SetBarColorElem(int index, TColor value)
{
  if (index < 0 || index > kLastEntry)
    return;
  ramp_[index] = value;
}

void TProgBar::SetColorBackGnd(TColor value) { Put(*this, colorBackGnd_, value); }
void TProgBar::SetColorMargin(TColor value) { Put(*this, colorMargin_, value); }
void TProgBar::SetMarginLeft(int value) { Put(*this, marginLeft_, value); }
void TProgBar::SetMarginRight(int value) { Put(*this, marginRight_, value); }
void TProgBar::SetMarginTop(int value) { Put(*this, marginTop_, value); }
void TProgBar::SetMarginBottom(int value) { Put(*this, marginBottom_, value); }
void TProgBar::SetColorGrid(TColor value) { Put(*this, colorGrid_, value); }
void TProgBar::SetGridDist(int value) { Put(*this, gridDist_, value); }
void TProgBar::SetFrameStyleOuter(TFrameStyle value) { Put(*this, frameStyleOuter_, value); }
void TProgBar::SetFrameStyleInner(TFrameStyle value) { Put(*this, frameStyleInner_, value); }

// Only the shadow and highlight follow the scheme; frameDark_ keeps its value.
void TProgBar::SetColorScheme(TColorScheme value)
{
  colorScheme_ = value;
  frameShadow_ = SchemeShadowColor(value);
  frameHighlight_ = SchemeHighlightColor(value);
  Repaint();
}

// An empty name keeps the picture but clears backGroundImg_, and Paint draws the picture only
// while that name is set. A new file is loaded into a fresh picture and swapped in only after the
// load succeeds, so a failed load keeps both the old picture and the old name.
void TProgBar::SetBakGndFile(const std::string& fileName)
{
  if (fileName.empty()) {
    backGroundImg_.clear();
  } else {
    try {
      auto picture = std::make_unique<TPicture>();
      picture->LoadFromFile(fileName);
      backGround_ = std::move(picture);
      backGroundImg_ = fileName;
    } catch (const Exception&) {
      // An unreadable file leaves the picture shown so far.
    }
  }
  Repaint();
}

void TProgBar::SetShowValue(bool value) { Put(*this, textVisible_, value); }
// Clamped to the size at the time of the call; a later resize does not clamp it again.
void TProgBar::SetTextPosX(int value) { Put(*this, textPosX_, std::clamp(value, 0, Width())); }
void TProgBar::SetTextPosY(int value) { Put(*this, textPosY_, std::clamp(value, 0, Height())); }
void TProgBar::SetTextAlignment(TAlignment value) { Put(*this, textAlignment_, value); }
void TProgBar::SetTextAngle(int value) { Put(*this, textAngle_, std::clamp(value, 0, 360)); }
// DrawValueText swaps -1 and -2 before formatting.
void TProgBar::SetTextDecPlaces(int value) { Put(*this, textDecPlaces_, std::clamp(value, -2, 10)); }

// The picture's contents are copied into this bar's own picture, so the two bars do not share one.
// The whole ramp is copied, custom entries included, without calling RebuildRamp.
void TProgBar::Assign(const TPersistent* source)
{
  const auto* src = dynamic_cast<const TProgBar*>(source);
  if (!src) {
    TGraphicControl::Assign(source);
    return;
  }
  frameStyleOuter_ = src->frameStyleOuter_;
  frameStyleInner_ = src->frameStyleInner_;
  value_ = src->value_;
  min_ = src->min_;
  max_ = src->max_;
  colorMargin_ = src->colorMargin_;
  frameDark_ = src->frameDark_;
  frameShadow_ = src->frameShadow_;
  frameHighlight_ = src->frameHighlight_;
  colorScheme_ = src->colorScheme_;
  direction_ = src->direction_;
  ramp_ = src->ramp_;
  backGround_->Assign(src->backGround_.get());
  colorBackGnd_ = src->colorBackGnd_;
  showColorGradient_ = src->showColorGradient_;
  colorGrid_ = src->colorGrid_;
  gridDist_ = src->gridDist_;
  colorMapMode_ = src->colorMapMode_;
  marginLeft_ = src->marginLeft_;
  marginRight_ = src->marginRight_;
  marginTop_ = src->marginTop_;
  marginBottom_ = src->marginBottom_;
  backGroundImg_ = src->backGroundImg_;
  textPosX_ = src->textPosX_;
  textPosY_ = src->textPosY_;
  textDecPlaces_ = src->textDecPlaces_;
  textAngle_ = src->textAngle_;
  textAlignment_ = src->textAlignment_;
  OnShowValue = src->OnShowValue;
  textVisible_ = src->textVisible_;
  Repaint();
}

// Hands the copy to the target's Assign, so the copying happens in one place.
void TProgBar::AssignTo(TPersistent* dest) const
{
  if (auto* target = dynamic_cast<TProgBar*>(dest)) {
    target->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(dest);
}

// ---- Drawing ------------------------------------------------------------------

void TProgBar::Paint()
{
  // At design time the bar is drawn even while it is hidden.
  if (!Visible() && !IsDesigning())
    return;
  Geometry g;
  g.w = Width();
  g.h = Height();
  // The area is the control minus its margins. It is empty when the margins add up to more than
  // the size.
  g.area = Rect(marginLeft_, marginTop_, g.w - marginRight_, g.h - marginBottom_);
  const bool vertical = Vertical(direction_);
  g.full = vertical ? g.area.Height() : g.area.Width();
  // An empty range or bar area, a value that is not a number or one below
  // Min leave the bar empty instead of drawing it backwards.
  const double f = (value_ - min_) / (max_ - min_);
  if (g.full > 0 && max_ != min_ && !std::isnan(f))
    g.length = std::max(0, RoundInt(g.full * f));
  // room counts the pixels from the bar's start to the bitmap's far edge. Example: width 300 and
  // 5-pixel margins give full 290 and room 295, so a value of 110 out of 100 (length 319) is drawn
  // over 295 pixels and runs into the far margin.
  int room = 0;
  switch (direction_) {
    case dirRightward: room = g.w - g.area.Left; break;
    case dirLeftward: room = g.area.Right; break;
    case dirUpward: room = g.area.Bottom; break;
    case dirDownward: room = g.h - g.area.Top; break;
  }
  g.shown = std::clamp(g.length, 0, std::max(room, 0));

  TBitmap bitmap(g.w, g.h);
  // At the screen's ratio, or the value's text would be enlarged.
  bitmap.SetDevicePixelRatio(Canvas()->DevicePixelRatio());
  TCanvas& c = *bitmap.Canvas();
  // The whole bitmap is filled with the margin colour, then the bar area is filled with the
  // background colour.
  c.Pen()->SetColor(colorMargin_);
  c.Brush()->SetColor(colorMargin_);
  c.Brush()->SetStyle(bsSolid);
  c.Rectangle(0, 0, g.w, g.h);
  c.Pen()->SetColor(colorBackGnd_);
  c.Brush()->SetColor(colorBackGnd_);
  c.Rectangle(g.area);
  if (!backGroundImg_.empty() && backGround_->Graphic() && !backGround_->Graphic()->Empty())
    c.StretchDraw(g.area, backGround_->Graphic());

  // The drawing order sets what covers what: the grid lies over the bar, the bevels lie over its
  // edges, and the text comes last.
  DrawBar(c, g);
  // A step of 0 or less would never move the grid loop forward.
  if (gridDist_ > 1)
    DrawGrid(c, g);
  DrawBevel(c, frameStyleInner_, g.area.Left, g.area.Top, g.area.Right, g.area.Bottom);
  DrawBevel(c, frameStyleOuter_, 0, 0, g.w, g.h);
  if (textVisible_)
    DrawValueText(c);
  Canvas()->Draw(0, 0, &bitmap);
}

void TProgBar::DrawBar(TCanvas& c, const Geometry& g) const
{
  if (showColorGradient_) {
    DrawGradientBar(c, g);
    return;
  }
  // Only the gradient is drawn without this check; a solid bar of 0 pixels draws nothing.
  if (g.shown == 0)
    return;
  TRect bar = g.area;
  switch (direction_) {
    case dirRightward: bar.Right = bar.Left + g.shown; break;
    case dirLeftward: bar.Left = bar.Right - g.shown; break;
    case dirUpward: bar.Top = bar.Bottom - g.shown; break;
    case dirDownward: bar.Bottom = bar.Top + g.shown; break;
  }
  // A solid bar always uses ColorMin, ramp entry 0.
  c.Pen()->SetColor(ramp_[0]);
  c.Brush()->SetColor(ramp_[0]);
  c.Rectangle(bar);
}

// One line per bar pixel from the bar's start. The stretched ramp is laid
// from the first line to the last, so that the bar ends in ColorMax as
// promised; a bar of one line shows ColorMax, like the moving ramp does.
void TProgBar::DrawGradientBar(TCanvas& c, const Geometry& g) const
{
  const int n = g.length;
  const double full = g.full;
  // Example for cgmMove: with full 200 and n 50, the last line e = 49 gives k = kLastEntry, so the
  // ramp's end follows the bar's end and earlier lines fall back toward entry 0.
  const double moveShift = std::round((n - 1.0) * kLastEntry / full);
  const TRect& a = g.area;
  for (int e = 0; e < g.shown; ++e) {
    double k = 0;
    switch (colorMapMode_) {
      case cgmCover: k = std::round(e * kLastEntry / full); break;
      // The n > 1 test avoids dividing by zero for a one-line bar.
      case cgmStretch: k = n > 1 ? std::round(e * static_cast<double>(kLastEntry) / (n - 1)) : kLastEntry; break;
      case cgmMove: k = std::round(e * kLastEntry / full) - moveShift + kLastEntry; break;
    }
    // The clamp catches the negative k values of cgmMove and the k values above kLastEntry that
    // lines past full produce when the value is above Max.
    c.Pen()->SetColor(ramp_[static_cast<int>(std::clamp(k, 0.0, static_cast<double>(kLastEntry)))]);
    switch (direction_) {
      case dirRightward: c.MoveTo(a.Left + e, a.Top); c.LineTo(a.Left + e, a.Bottom); break;
      // The -1 keeps the line inside the area, because Right and Bottom lie one pixel beyond it.
      case dirLeftward: c.MoveTo(a.Right - e - 1, a.Top); c.LineTo(a.Right - e - 1, a.Bottom); break;
      case dirUpward: c.MoveTo(a.Left, a.Bottom - e - 1); c.LineTo(a.Right, a.Bottom - e - 1); break;
      case dirDownward: c.MoveTo(a.Left, a.Top + e); c.LineTo(a.Right, a.Top + e); break;
    }
  }
}

// Lines every GridDist pixels from the bar's start; the rightward grid
// reaches one pixel past the bar's end, the others stay on the bar, and
// the mirrored directions mirror them.
void TProgBar::DrawGrid(TCanvas& c, const Geometry& g) const
{
  c.Pen()->SetColor(colorGrid_);
  const TRect& a = g.area;
  const bool horizontal = !Vertical(direction_);
  // Horizontal bars take d up to shown, and vertical bars only up to shown - 1. So a horizontal
  // bar of 0 pixels still gets a line at its start, while a vertical one gets none.
  const int last = horizontal ? std::min(g.length, g.shown) : g.shown - 1;
  for (int d = 0; d <= last; d += gridDist_) {
    switch (direction_) {
      case dirRightward: c.MoveTo(a.Left + d, a.Top); c.LineTo(a.Left + d, a.Bottom); break;
      case dirLeftward: c.MoveTo(a.Right - 1 - d, a.Top); c.LineTo(a.Right - 1 - d, a.Bottom); break;
      case dirUpward: c.MoveTo(a.Left, a.Bottom - 1 - d); c.LineTo(a.Right, a.Bottom - 1 - d); break;
      case dirDownward: c.MoveTo(a.Left, a.Top + d); c.LineTo(a.Right, a.Top + d); break;
    }
  }
}

// The brush is cleared so that the rectangles draw only outlines. For a style other than fsSimple,
// the bottom-left and top-right corner pixels then take the margin colour, and this happens for
// the inner bevel too.
void TProgBar::DrawBevel(TCanvas& c, TFrameStyle style, int left, int top, int right, int bottom) const
{
  if (style == fsNone)
    return;
  c.Brush()->SetStyle(bsClear);
  auto rectangle = [&](TColor color, int l, int t, int r, int b) {
    c.Pen()->SetColor(color);
    c.Rectangle(l, t, r, b);
  };
  auto corner = [&](TColor color, int x0, int y0, int x1, int y1, int x2, int y2) {
    c.Pen()->SetColor(color);
    c.MoveTo(x0, y0);
    c.LineTo(x1, y1);
    c.LineTo(x2, y2);
  };
  switch (style) {
    case fsSimple: rectangle(frameShadow_, left, top, right, bottom); break;
    case fsLowered:
    case fsRaised: {
      const TColor upperLeft = style == fsLowered ? frameDark_ : frameHighlight_;
      const TColor lowerRight = style == fsLowered ? frameHighlight_ : frameDark_;
      corner(upperLeft, left + 1, bottom - 3, left + 1, top + 1, right - 1, top + 1);
      corner(lowerRight, left + 1, bottom - 1, right - 1, bottom - 1, right - 1, top);
      rectangle(frameShadow_, left, top, right - 1, bottom - 1);
      break;
    }
    case fsEmbossed:
    case fsEngraved: {
      const TColor outer = style == fsEmbossed ? frameShadow_ : frameHighlight_;
      const TColor inner = style == fsEmbossed ? frameHighlight_ : frameShadow_;
      rectangle(outer, left + 1, top + 1, right, bottom);
      rectangle(inner, left, top, right - 1, bottom - 1);
      break;
    }
    default: break;
  }
  c.Brush()->SetStyle(bsSolid);
  if (style == fsSimple)
    return;
  c.SetPixels(left, bottom - 1, colorMargin_);
  c.SetPixels(right - 1, top, colorMargin_);
}

void TProgBar::DrawValueText(TCanvas& c)
{
  TFont font;
  font.Assign(Font());
  // The orientation is given in tenths of a degree.
  font.SetOrientation(textAngle_ * 10);
  c.SetFont(&font);
  c.Brush()->SetStyle(bsClear);
  // -1 asks for the short exponent form, which strff calls -2, and back.
  const int decimals = textDecPlaces_ == -1 ? -2 : textDecPlaces_ == -2 ? -1 : textDecPlaces_;
  std::string text = strff(value_, 1, decimals);
  // The handler may replace the text; an empty result draws nothing.
  if (OnShowValue)
    OnShowValue(this, text);
  if (text.empty())
    return;
  const double a = textAngle_ * std::numbers::pi / 180.0;
  const int w2 = c.TextWidth(text) / 2;
  const int h2 = c.TextHeight(text) / 2;
  // Any alignment other than left or centre counts as right.
  const int k = textAlignment_ == taLeftJustify ? 0 : textAlignment_ == taCenter ? 1 : 2;
  // (TextPosX, TextPosY) is the anchor: the text's left end, middle or right end, half way up its
  // height, with the offset turned by the angle. Example: at angle 0, centred text 40 wide and 14
  // high starts at TextPosX - 20, TextPosY - 7.
  const int x = textPosX_ + RoundInt(-k * w2 * std::cos(a) - h2 * std::sin(a));
  const int y = textPosY_ + RoundInt(k * w2 * std::sin(a) - h2 * std::cos(a));
  c.TextOut(x, y, text);
}

}  // namespace vrk

namespace vrk {

// Reports the raw value, so OnShowValue and the decimal setting have no effect on it.
std::string TProgBar::AccessibleValue() const
{
  return FloatToStr(value_);
}

// 24 pixels along the direction the bar grows and 8 across it.
TPoint TProgBar::MinimumSize() const
{
  const bool across = direction_ == dirLeftward || direction_ == dirRightward;
  return across ? Point(24, 8) : Point(8, 24);
}

}  // namespace vrk

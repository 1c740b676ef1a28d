/*
 * Implements the thumbnail strip. Geometry comes from Pitch and a fractional scroll position,
 * setters clamp their value and repaint, and the selection is a bit field indexed by slide minus
 * Min. Paint fills the background and re-derives the column count, keeping the top-left slide when
 * the width changes it. It then asks DrawSlide (and through it OnImageRequest) for each visible
 * slide, covers the top and bottom bands, and draws the frame and the focus outline. Mouse
 * movement maps points to slides through CalcSlideIndex to move the outline. A left release
 * selects by SlideSelectMode and fires OnImageClick.
 */
#include "controls/thumbnails.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "base/dstruct.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// The frame colours of every frame the strip draws.
constexpr TColor kFrameHiLight = clWhite;
constexpr TColor kFrameLight = clSilver;
constexpr TColor kFrameShadow = clGray;
constexpr TColor kFrameDark = clBlack;
// Room above and below the slides, where the bands hide rows scrolled partly out.
constexpr int kBand = 10;

// Rounds the quotient toward negative infinity, where C++ division truncates. FloorDiv(-1, 3) is
// -1 (C++ gives 0) and FloorMod(-1, 3) is 2. CalcSlidePos needs this because a slide before
// TopSlide gives a negative offset, which must fall in the row above.
int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
int FloorMod(int a, int b) { return a - FloorDiv(a, b) * b; }

void Frame(TCanvas& c, TFrameStyle style, int left, int top, int right, int bottom)
{
  DrawFrame(c, style, left, top, right, bottom, kFrameHiLight, kFrameLight, kFrameShadow, kFrameDark, kFrameDark);
}

// The slide's number centred on (cx, cy).
void NumberAt(TCanvas& c, int s, int cx, int cy)
{
  const std::string text = std::to_string(s);
  c.Brush()->SetStyle(bsClear);
  c.Font()->SetColor(clBlack);
  c.TextOut(cx - c.TextWidth(text) / 2, cy - c.TextHeight(text) / 2, text);
}

}  // namespace

// Defaults give a 260x400 control and a 100-bit selection for slides 1..100, all cleared.
TThumbnails::TThumbnails(TComponent* owner) : TGraphicControl(owner), selection_(std::make_unique<TBitFld>(nullptr))
{
  SetControlStyle(ControlStyle() | csOpaque);
  SetBounds(Left(), TControl::Top(), 260, 400);
  ResizeSelection();
  selection_->Clear();
}

TThumbnails::~TThumbnails() = default;

// ---- Geometry -------------------------------------------------------------------------

int TThumbnails::Pitch() const { return slideSize_ + slideDistance_ + 2 * slideMargin_; }

// Never below 1, even when one slide is wider than the control. Example with the defaults: width
// 260 and Pitch 136 give (260 + 2 - 20) / 136 = 1 column.
int TThumbnails::Columns() const { return std::max(1, (Width() + slideDistance_ - 20) / Pitch()); }

// scrollPos_ is a row's first slide plus a fraction of a row, so its floor is the top row's first
// slide.
int TThumbnails::TopSlide() const { return static_cast<int>(std::floor(scrollPos_)); }

double TThumbnails::Fraction() const { return scrollPos_ - std::floor(scrollPos_); }

// Rows whose top lies above the lower band, so that a row scrolled partly up
// does not leave the bottom of the strip empty.
int TThumbnails::VisibleRows() const
{
  const int p = Pitch();
  // Example: height 400, distance 2, pitch 136. At fraction 0 the room is 378 and rounding up
  // gives 3 rows. At fraction 0.5 the room grows by 68 to 446, which gives 4 rows.
  const int room = Height() - 2 * kBand - slideDistance_ + RoundInt(Fraction() * p);
  return std::max(0, (room + p - 1) / p);
}

void TThumbnails::CalcSlidePos(int s, int& x0, int& y0) const
{
  const int n = Columns();
  const int p = Pitch();
  const int k = s - TopSlide();
  // Example: 2 columns, pitch 136, top slide 5, fraction 0.25 (offset 34). Slide 8 has k = 3, so
  // x0 = 146 and y0 = 136 + 2 - 34 + 10 = 114.
  x0 = FloorMod(k, n) * p + kBand;
  y0 = FloorDiv(k, n) * p + slideDistance_ - RoundInt(Fraction() * p) + kBand;
}

int TThumbnails::CalcSlideIndex(int x, int y) const
{
  // Points in the bands or beyond give 0. That value is never a slide, because SetMin keeps Min at
  // least 1.
  if (x < kBand || x > Width() - kBand || y < kBand || y > Height() - kBand)
    return 0;
  const int p = Pitch();
  const int n = Columns();
  const int side = slideSize_ + 2 * slideMargin_;
  const int c = (x - kBand) / p;
  // Rejects columns past the last one and the gap to the right of a box.
  if (c >= n || x > c * p + kBand + side)
    return 0;
  const int offset = RoundInt(Fraction() * p);
  // A point in the gap above the first row makes the numerator negative, which truncates to row 0.
  // The y0 test below then rejects it.
  const int r = (y + offset - slideDistance_ - kBand) / p;
  const int y0 = r * p + slideDistance_ - offset + kBand;
  if (y < y0 || y > y0 + side)
    return 0;
  const int s = TopSlide() + r * n + c;
  // Boxes past Max in the last row, or before Min, hit nothing.
  return s >= min_ && s <= max_ ? s : 0;
}

void TThumbnails::SetFirstThumbIx(double x)
{
  if (!std::isfinite(x))
    return;
  // NaN and infinities were dropped above; the clamp keeps the slide in Min..Max.
  x = std::clamp(x, static_cast<double>(min_), static_cast<double>(max_));
  const int n = Columns();
  const int rowStart = FloorDiv(static_cast<int>(std::floor(x)) - min_, n) * n + min_;
  // Example: Min 1, 3 columns, x = 8.5. The row starts at 7, and pos = 7 + 1.5 / 3 = 7.5. TopSlide
  // + Fraction * Columns turns this back into 8.5, and other callers rely on that.
  const double pos = rowStart + (x - rowStart) / n;
  // Recording the column count stops Paint re-mapping the position it just set.
  columns_ = n;
  if (pos == scrollPos_)
    return;
  scrollPos_ = pos;
  Repaint();
}

// ---- Properties -----------------------------------------------------------------------

void TThumbnails::ResizeSelection()
{
  // Bits 0..top-1 stand for slides Min..Max.
  const int top = max_ - min_ + 1;
  selection_->SetSize(top);
  // Bit Size exists in the field but belongs to no slide.
  selection_->SetBit(top, false);
}

void TThumbnails::SetMin(int value)
{
  // 0 stands for "no slide" in the focus, the clicks and the slide index.
  value = std::clamp(value, 1, max_);
  if (value == min_)
    return;
  min_ = value;
  ResizeSelection();
  selection_->Clear();
  lastClicked_ = 0;
  // Lifts the position to the new Min first, then SetFirstThumbIx aligns row starts to the new
  // Min.
  scrollPos_ = std::max(scrollPos_, static_cast<double>(min_));
  SetFirstThumbIx(TopSlide() + Fraction() * Columns());
  Repaint();
}

void TThumbnails::SetMax(int value)
{
  value = std::max({value, 1, min_});
  if (value == max_)
    return;
  max_ = value;
  ResizeSelection();
  // The focused slide and the scroll position are pulled back into the shrunken range.
  if (focusedSlide_ > max_)
    focusedSlide_ = 0;
  if (scrollPos_ > max_)
    SetFirstThumbIx(max_);
  Repaint();
}

void TThumbnails::SetSlideSize(int value)
{
  // The lower bound wins: on a control 40 pixels wide, min(value, 40) is 40, and max(50, 40) gives
  // 50.
  value = std::max(50, std::min(value, Width()));
  if (value == slideSize_)
    return;
  slideSize_ = value;
  Repaint();
}

void TThumbnails::SetSlideMargin(int value)
{
  value = std::clamp(value, 0, 100);
  if (value == slideMargin_)
    return;
  slideMargin_ = value;
  Repaint();
}

void TThumbnails::SetSlideDistance(int value)
{
  value = std::clamp(value, 0, 100);
  if (value == slideDistance_)
    return;
  slideDistance_ = value;
  Repaint();
}

void TThumbnails::SetSlideSelectMode(TSlideSelectMode value)
{
  if (value == slideSelectMode_)
    return;
  slideSelectMode_ = value;
  selection_->Clear();
  lastClicked_ = 0;
  Repaint();
}

void TThumbnails::SetFocusLinewidth(int value)
{
  value = std::clamp(value, 0, 10);
  if (value == focusLinewidth_)
    return;
  focusLinewidth_ = value;
  Repaint();
}

// Each generated setter repaints only when the value changes. SetAntiAlias and SetColorScheme
// below repaint on every call.
#define VRK_THUMBNAILS_SETTER(Name, field, Type) \
  void TThumbnails::Set##Name(Type value)        \
  {                                              \
    if (value == field)                          \
      return;                                    \
    field = value;                               \
    Repaint();                                   \
  }
VRK_THUMBNAILS_SETTER(ColorBackGnd, colorBackGnd_, TColor)
VRK_THUMBNAILS_SETTER(ColorCover, colorCover_, TColor)
VRK_THUMBNAILS_SETTER(ColorSelected, colorSelected_, TColor)
VRK_THUMBNAILS_SETTER(ColorFocus, colorFocus_, TColor)
VRK_THUMBNAILS_SETTER(ColorMark, colorMark_, TColor)
VRK_THUMBNAILS_SETTER(FrameStyle, frameStyle_, TFrameStyle)
VRK_THUMBNAILS_SETTER(OuterFrameStyle, outerFrameStyle_, TFrameStyle)
VRK_THUMBNAILS_SETTER(InnerFrameStyle, innerFrameStyle_, TFrameStyle)
#undef VRK_THUMBNAILS_SETTER

void TThumbnails::SetAntiAlias(bool value)
{
  antiAlias_ = value;
  Repaint();
}

void TThumbnails::SetColorScheme(TColorScheme value)
{
  colorScheme_ = value;
  // The shadow and highlight colours follow the scheme, not separate settings.
  colorShadow_ = SchemeShadowColor(value);
  colorHiLight_ = SchemeHighlightColor(value);
  Repaint();
}

// ---- Selection ------------------------------------------------------------------------

bool TThumbnails::GetSelectedSlide(int s) const { return s >= min_ && s <= max_ && selection_->GetBit(s - min_); }

void TThumbnails::SetSelectedSlide(int s, bool on)
{
  if (s < min_ || s > max_)
    return;
  selection_->SetBit(s - min_, on);
  Repaint();
}

void TThumbnails::ResetAllSelections()
{
  selection_->Clear();
  Repaint();
}

// The bit index goes back to a slide number by adding Min.
int TThumbnails::FirstSelectedSlide() const { return selection_->FirstTrueBit() + min_; }

int TThumbnails::NumSlidesSelected() const { return selection_->CountTrueBits(); }

// ---- Painting ---------------------------------------------------------------------------

void TThumbnails::DrawSlide(TCanvas& c, int s)
{
  int x0 = 0;
  int y0 = 0;
  CalcSlidePos(s, x0, y0);
  const int x1 = x0 + slideSize_ + 2 * slideMargin_;
  const int y1 = y0 + slideSize_ + 2 * slideMargin_;

  // Each request gets a fresh bitmap, so a slide that fails never shows the
  // previous slide's picture; a bitmap the handler substitutes stays its own.
  auto owned = std::make_unique<TBitmap>();
  TBitmap* picture = owned.get();
  // With no handler every slide shows as an empty frame. A mark of -1 means no mark.
  TImageRequestProcessing how = irpShowEmpty;
  int mark = -1;
  bool failed = false;
  if (OnImageRequest) {
    try {
      OnImageRequest(this, s, how, mark, picture);
    } catch (const std::exception&) {
      failed = true;
    }
  }
  // A null or zero-sized bitmap cannot be drawn.
  const bool usable = picture != nullptr && picture->Width() > 0 && picture->Height() > 0;
  if (how == irpShowSlide && !usable)
    failed = true;
  // Any failure shows as the inner frame plus the number, through the failed branch of
  // irpShowSlide.
  if (failed)
    how = irpShowSlide;

  if (how != irpShowNothing) {
    // Selected slides get the selection colour as their face. ResetLastHiLite uses the same choice
    // to erase an outline.
    const TColor face = GetSelectedSlide(s) ? colorSelected_ : colorCover_;
    c.Pen()->SetColor(face);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(face);
    c.Rectangle(x0, y0, x1 + 1, y1 + 1);
    Frame(c, outerFrameStyle_, x0, y0, x1, y1);
  }
  switch (how) {
    case irpShowEmpty:
      c.Pen()->SetColor(clBlack);
      c.Brush()->SetStyle(bsSolid);
      c.Brush()->SetColor(clWhite);
      // A white card inset by the margin and a further 20 pixels top and bottom, with the slide
      // number on it.
      c.Rectangle(x0 + slideMargin_, y0 + slideMargin_ + 20, x1 - slideMargin_, y1 - slideMargin_ - 20);
      NumberAt(c, s, (x0 + x1) / 2, (y0 + y1) / 2);
      break;
    case irpShowSlide: {
      if (failed) {
        Frame(c, innerFrameStyle_, x0 + slideMargin_, y0 + slideMargin_, x1 - slideMargin_, y1 - slideMargin_);
        NumberAt(c, s, (x0 + x1) / 2, (y0 + y1) / 2);
        break;
      }
      const int w = picture->Width();
      const int h = picture->Height();
      TRect dest;
      // Fits the picture inside the square, keeping its shape. Example: a 300x600 picture at
      // SlideSize 120 is drawn 60 wide and centred with 30 pixels on each side. Square and wide
      // pictures fill the width instead.
      if (w < h) {
        const int width = RoundInt(static_cast<double>(w) * slideSize_ / h);
        const int left = x0 + slideMargin_ + (slideSize_ - width) / 2;
        dest = Rect(left, y0 + slideMargin_, left + width, y1 - slideMargin_);
      } else {
        const int height = RoundInt(static_cast<double>(h) * slideSize_ / w);
        const int top = y0 + slideMargin_ + (slideSize_ - height) / 2;
        dest = Rect(x0 + slideMargin_, top, x1 - slideMargin_, top + height);
      }
      c.SetStretchMode(antiAlias_ ? TCanvas::smHalftone : TCanvas::smColorOnColor);
      c.SetCopyMode(cmSrcCopy);
      c.StretchDraw(dest, picture);
      Frame(c, innerFrameStyle_, dest.Left, dest.Top, dest.Right, dest.Bottom);
      break;
    }
    case irpShowFrameOnly:
    case irpShowNothing: break;
  }
  if (mark != -1) {
    c.Pen()->SetColor(colorMark_);
    // Only the low byte of the mark is passed on.
    DrawMarkOnCanvas(c, static_cast<std::uint8_t>(mark & 0xFF), x0 + 10, y0 + 12);
  }
  if (OnSlideRendered)
    OnSlideRendered(this, c, x0, y0, s);
}

void TThumbnails::Paint()
{
  if ((!Visible() && !IsDesigning()) || painting_)
    return;
  // Blocks a repaint triggered from inside the handlers. The Done guard clears the flag on every
  // exit, exceptions included.
  painting_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{painting_};

  TCanvas& c = *Canvas();
  const int w = Width();
  const int h = Height();
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetMode(pmCopy);
  c.Pen()->SetWidth(1);
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(colorBackGnd_);
  c.FillRect(Rect(0, 0, w, h));

  const int n = Columns();
  if (n != columns_) {
    // Keep the slide at the top left where it was.
    const double topSlide = TopSlide() + Fraction() * columns_;
    columns_ = n;
    const double x = std::clamp(topSlide, static_cast<double>(min_), static_cast<double>(max_));
    const int rowStart = FloorDiv(static_cast<int>(std::floor(x)) - min_, n) * n + min_;
    scrollPos_ = rowStart + (x - rowStart) / n;
  }
  visibleRows_ = VisibleRows();
  if (OnFirstImageRequest)
    OnFirstImageRequest(this);
  const int t = TopSlide();
  // Only slides inside Min..Max are drawn, so a short last row leaves background.
  for (int col = 0; col < n; ++col)
    for (int row = 0; row < visibleRows_; ++row) {
      const int s = t + row * n + col;
      if (s >= min_ && s <= max_)
        DrawSlide(c, s);
    }
  if (OnLastImageRequest)
    OnLastImageRequest(this);

  // The bands are painted after the slides so they cover rows scrolled partly out.
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(colorBackGnd_);
  c.FillRect(Rect(0, 0, w, kBand));
  c.FillRect(Rect(0, h - kBand, w, h));
  Frame(c, frameStyle_, 0, 0, w - 2, h - 2);
  // A repaint under a resting pointer keeps its outline.
  if (focusLinewidth_ > 0)
    DrawOutline(focusedSlide_, colorFocus_);
}

void TThumbnails::DrawOutline(int s, TColor colour)
{
  if (s < min_ || s > max_ || focusLinewidth_ <= 0)
    return;
  TCanvas& c = *Canvas();
  const int w = Width();
  const int h = Height();
  int x0 = 0;
  int y0 = 0;
  CalcSlidePos(s, x0, y0);
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetMode(pmCopy);
  c.Pen()->SetWidth(1);
  c.Pen()->SetColor(colour);
  // The outline sits 2 pixels inside the slide's box and is clipped to 2..h-3 vertically, clear of
  // the frame.
  const int right = x0 + 2 * slideMargin_ + slideSize_ - 2;
  const int top = std::max(y0 + 2, 2);
  const int bottom = std::min(y0 + 2 * slideMargin_ + slideSize_ - 2, h - 3);
  // A slide scrolled out of view has no outline: its sides would run over the frame.
  for (int i = 0; i < focusLinewidth_ && top + i <= bottom - i; ++i)
    DrawRectangle(c, x0 + 2 + i, top + i, right - i, bottom - i);
  // Refilling the bands inside the frame removes any outline part drawn over them.
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(colorBackGnd_);
  c.FillRect(Rect(2, 2, w - 2, kBand));
  c.FillRect(Rect(2, h - kBand, w - 2, h - 2));
}

void TThumbnails::HiLite(int s) { DrawOutline(s, colorFocus_); }

void TThumbnails::ResetLastHiLite()
{
  // Erases by redrawing the outline in the slide's face colour.
  DrawOutline(focusedSlide_, GetSelectedSlide(focusedSlide_) ? colorSelected_ : colorCover_);
}

// ---- Mouse ----------------------------------------------------------------------------------

void TThumbnails::MouseMove(TShiftState shift, int x, int y)
{
  TGraphicControl::MouseMove(shift, x, y);
  if (focusLinewidth_ <= 0)
    return;
  SetFocusedSlide(CalcSlideIndex(x, y));
}

void TThumbnails::SetFocusedSlide(int s)
{
  if (s == focusedSlide_)
    return;
  // The old outline must be erased while focusedSlide_ still names it. For s = 0, HiLite draws
  // nothing.
  ResetLastHiLite();
  HiLite(s);
  focusedSlide_ = s;
  if (OnFocusChange)
    OnFocusChange(this);
}

void TThumbnails::MouseLeave()
{
  TGraphicControl::MouseLeave();
  SetFocusedSlide(0);
}

bool TThumbnails::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
  if (TGraphicControl::DoMouseWheel(shift, wheelDelta, mousePos))
    return true;
  const int n = Columns();
  const double top = TopSlide() + Fraction() * n;
  // Example: one notch (120) with 3 columns moves from 8.5 to 5.5, one row up. The clamp in
  // SetFirstThumbIx stops it at the ends.
  SetFirstThumbIx(top - static_cast<double>(wheelDelta) / 120 * n);
  return true;
}

void TThumbnails::ClickSlide(int s, TShiftState shift)
{
  switch (slideSelectMode_) {
    case ssmDisabled: return;
    case ssmSingle:
      selection_->Clear();
      // In single mode, a click off the slides clears the selection.
      if (s != 0)
        selection_->SetBit(s - min_, true);
      break;
    case ssmMultiple:
      if (s == 0)
        return;
      // Shift sets the whole run between the two clicks on. It does not toggle them.
      if ((shift & ssShift) && lastClicked_ >= min_ && lastClicked_ <= max_) {
        for (int i = std::min(s, lastClicked_); i <= std::max(s, lastClicked_); ++i)
          selection_->SetBit(i - min_, true);
      } else {
        selection_->ToggleBit(s - min_);
      }
      break;
  }
  // Reached for single-mode clicks off a slide too, but not for multiple-mode clicks off a slide,
  // which returned above.
  lastClicked_ = s;
  Repaint();
}

void TThumbnails::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  TGraphicControl::MouseUp(button, shift, x, y);
  // A release at (-1,-1) would map to slide 0. Skipping it stops a single-mode clear and a
  // spurious OnImageClick.
  if (button != mbLeft || (x == -1 && y == -1))
    return;
  const int s = CalcSlideIndex(x, y);
  ClickSlide(s, shift);
  if (OnImageClick)
    OnImageClick(this, x, y, s);
}

void TThumbnails::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button == mbLeft && (shift & ssDouble) && OnImageDblClick)
    OnImageDblClick(this, x, y, CalcSlideIndex(x, y));
}

// ---- Assign ---------------------------------------------------------------------------------

void TThumbnails::Assign(const TPersistent* source)
{
  const auto* o = dynamic_cast<const TThumbnails*>(source);
  if (!o) {
    TGraphicControl::Assign(source);
    return;
  }
  if (o == this)
    return;
  frameStyle_ = o->frameStyle_;
  outerFrameStyle_ = o->outerFrameStyle_;
  innerFrameStyle_ = o->innerFrameStyle_;
  colorBackGnd_ = o->colorBackGnd_;
  colorCover_ = o->colorCover_;
  colorSelected_ = o->colorSelected_;
  colorFocus_ = o->colorFocus_;
  colorMark_ = o->colorMark_;
  colorScheme_ = o->colorScheme_;
  colorShadow_ = o->colorShadow_;
  colorHiLight_ = o->colorHiLight_;
  scrollPos_ = o->scrollPos_;
  min_ = o->min_;
  max_ = o->max_;
  columns_ = o->columns_;
  visibleRows_ = o->visibleRows_;
  slideSize_ = o->slideSize_;
  slideDistance_ = o->slideDistance_;
  slideMargin_ = o->slideMargin_;
  OnImageRequest = o->OnImageRequest;
  OnImageClick = o->OnImageClick;
  OnImageDblClick = o->OnImageDblClick;
  OnFocusChange = o->OnFocusChange;
  OnFirstImageRequest = o->OnFirstImageRequest;
  OnLastImageRequest = o->OnLastImageRequest;
  antiAlias_ = o->antiAlias_;
  focusedSlide_ = o->focusedSlide_;
  focusLinewidth_ = o->focusLinewidth_;
  // Fits the bit field to the copied range.
  ResizeSelection();
  Repaint();
}

void TThumbnails::AssignTo(TPersistent* dest) const
{
  // Copying into another strip goes through Assign, so both directions copy the same fields.
  if (auto* other = dynamic_cast<TThumbnails*>(dest)) {
    other->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(dest);
}

TPoint TThumbnails::MinimumSize() const
{
  // Example with the defaults: 120 + 2 * 7 + 2 = 136 on each side.
  const int side = slideSize_ + 2 * slideMargin_;
  return Point(side + 2, side + 2);
}

}  // namespace vrk

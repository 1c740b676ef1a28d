/*
 * Draws an analogue meter into an off-screen bitmap and copies it to the control in Paint:
 * background, coloured range bands, a ticked and labelled scale, a caption, one or two needles,
 * the rims with a pivot cover, two limit lamps and a frame. TNeedleLayout holds one needle's look
 * and calls OnChange on each real change; the meter wires both layouts to a repaint. The value
 * writers clamp into minValue_..maxValue_, keep the low threshold at or below the high one, and
 * set the over and under lamps, firing the overflow, underflow or normal-range event. While
 * loading, the writers only store; Loaded then repairs the bounds, clamps, loads the pictures and
 * recomputes the geometry. CalcMeterLayoutParams derives the centre, radius and span from the size
 * and rims, and Alpha and At turn a value into a point on the dial.
 */
#include "controls/meter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <vector>

#include "base/stringl.h"
#include "numerics/math1.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// Degrees to radians: multiply a count of degrees by this.
constexpr double kDeg = std::numbers::pi / 180.0;
// Bounds the tick loops whatever the tick spacing comes out as.
constexpr int kMaxTicks = 1000;

// Loads a picture file; nullptr when it is missing or cannot be read.
std::unique_ptr<TPicture> LoadPicture(const std::string& fileName)
{
  // Passing ec keeps is_regular_file from throwing; a filesystem error counts as "not a regular
  // file" and gives nullptr.
  std::error_code ec;
  if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec))
    return nullptr;
  auto picture = std::make_unique<TPicture>();
  // A load that throws Exception gives nullptr instead of letting the exception leave the
  // function.
  try {
    picture->LoadFromFile(fileName);
  } catch (const Exception&) {
    return nullptr;
  }
  // A file that loads but yields no graphic, or an empty one, is treated as unreadable too.
  if (!picture->Graphic() || picture->Graphic()->Empty())
    return nullptr;
  return picture;
}

// White where the picture shows colour 0, black elsewhere: ANDed under the
// picture and the picture ORed over it, colour-0 pixels let the dial show.
// Indexed pictures test the index, the others the colour black, as a
// byte-wise test of deeper pixels would split them into channels.
void BuildMask(TBitmap& picture, TBitmap& mask)
{
  const int w = picture.Width();
  const int h = picture.Height();
  // The mask is always 24-bit and exactly the picture's size, whatever format the picture has.
  mask.SetPixelFormat(pf24bit);
  mask.SetSize(w, h);
  const bool indexed = picture.PixelFormat() == pf4bit || picture.PixelFormat() == pf8bit;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // Non-indexed pixels are read through the canvas, and only pure black (RGB 0) counts as
      // transparent.
      const bool zero = indexed ? row[x] == 0 : ColorToRGB(picture.Canvas()->Pixels(x, y)) == 0;
      mask.Canvas()->SetPixels(x, y, zero ? clWhite : clBlack);
    }
  }
}

// x + direction, or the next double that way where one unit is lost in
// rounding, so that the bounds never meet.
double OneUnitAway(double x, double direction)
{
  const double y = x + direction;
  // Example: x = 5, direction 1 gives 6; x = 1e20 gives x again after rounding, so nextafter
  // returns the next double above 1e20.
  return y != x ? y : std::nextafter(x, direction * std::numeric_limits<double>::infinity());
}

}  // namespace

// ---- TNeedleLayout ------------------------------------------------------------------

TNeedleLayout::TNeedleLayout() = default;
TNeedleLayout::~TNeedleLayout() = default;

// Writes only on a real change and then notifies OnChange, so setting an equal value triggers no
// repaint in an owning meter.
template <typename T>
void TNeedleLayout::Store(T& field, const T& value)
{
  if (field == value)
    return;
  field = value;
  if (OnChange)
    OnChange(this);
}

void TNeedleLayout::Assign(const TPersistent* source)
{
  // A source that is not a TNeedleLayout goes to the base Assign. The fields are copied directly,
  // not through Store, so OnChange is not called; the meter's SetNeedleLayout writers repaint
  // after Assign for that reason.
  const auto* src = dynamic_cast<const TNeedleLayout*>(source);
  if (!src) {
    TPersistent::Assign(source);
    return;
  }
  colorBody_ = src->colorBody_;
  colorOutline_ = src->colorOutline_;
  headSize_ = src->headSize_;
  headAngle_ = src->headAngle_;
  headMidLeng_ = src->headMidLeng_;
  thickness_ = src->thickness_;
  percentNeedleLength_ = src->percentNeedleLength_;
  shadowDx_ = src->shadowDx_;
  shadowDy_ = src->shadowDy_;
  shadowColor_ = src->shadowColor_;
  visible_ = src->visible_;
}

void TNeedleLayout::SetColorBody(TColor value) { Store(colorBody_, value); }
void TNeedleLayout::SetColorOutline(TColor value) { Store(colorOutline_, value); }
void TNeedleLayout::SetHeadSize(int value) { Store(headSize_, value); }
// Clamped before Store, so the comparison uses the clamped value: with 180 stored, setting 250
// changes nothing and notifies no one.
void TNeedleLayout::SetHeadAngle(int value) { Store(headAngle_, std::clamp(value, 0, 180)); }
void TNeedleLayout::SetHeadMidLeng(int value) { Store(headMidLeng_, value); }
void TNeedleLayout::SetThickness(int value) { Store(thickness_, value); }
void TNeedleLayout::SetPercentNeedleLength(int value) { Store(percentNeedleLength_, std::clamp(value, 0, 100)); }
void TNeedleLayout::SetShadowDx(int value) { Store(shadowDx_, value); }
void TNeedleLayout::SetShadowDy(int value) { Store(shadowDy_, value); }
void TNeedleLayout::SetShadowColor(TColor value) { Store(shadowColor_, value); }
void TNeedleLayout::SetVisible(bool value) { Store(visible_, value); }

// ---- TMeter: state ------------------------------------------------------------------

// The background picture, the pivot picture and the pivot's mask.
struct TMeter::Pictures {
  // Never null: the constructor gives it a blank 10x10 graphic, so Graphic() can be read before
  // any file is loaded.
  std::unique_ptr<TPicture> background = std::make_unique<TPicture>();
  // 10x10 until LoadAnchor replaces the picture and BuildMask rebuilds the mask at the picture's
  // size.
  TBitmap anchor{10, 10};
  TBitmap mask{10, 10};
};

TMeter::TMeter(TComponent* owner)
    : TGraphicControl(owner),
      fontCaption_(std::make_unique<TFont>()),
      needle_(std::make_unique<TNeedleLayout>()),
      needleSec_(std::make_unique<TNeedleLayout>()),
      pictures_(std::make_unique<Pictures>())
{
  const TBitmap blank(10, 10);
  pictures_->background->SetGraphic(&blank);
  // The caption font starts as a copy of the control's font and is changed only through
  // SetFontCaption.
  fontCaption_->Assign(Font());
  // The second needle starts hidden, so SetValue2 neither repaints nor touches the lamps until it
  // is shown.
  needleSec_->SetVisible(false);
  // Any change to either needle's look repaints the meter.
  needle_->OnChange = [this](TObject* sender) { StyleChanged(sender); };
  needleSec_->OnChange = [this](TObject* sender) { StyleChanged(sender); };
  // Goes through the overridden SetBounds, so radius_ and the centre are set before the first
  // Paint.
  SetBounds(Left(), Top(), 297, 209);
}

TMeter::~TMeter() = default;

void TMeter::SetBounds(int left, int top, int width, int height)
{
  // Every move or resize recomputes the dial geometry, which depends on Width and Height.
  TGraphicControl::SetBounds(left, top, width, height);
  CalcMeterLayoutParams();
}

// Unlike the TNeedleLayout version it repaints instead of notifying, and it does not clamp; the
// callers clamp first.
template <typename T>
void TMeter::Store(T& field, const T& value)
{
  if (field == value)
    return;
  field = value;
  Repaint();
}

void TMeter::Loaded()
{
  TGraphicControl::Loaded();
  // The writers only stored while loading, so the bounds may have crossed.
  if (!(maxValue_ > minValue_))
    maxValue_ = OneUnitAway(minValue_, 1);
  // Example: min 0, max 10, low 12, high 5 gives low 10, then high clamp(5, 10, 10) = 10.
  thresholdLow_ = std::clamp(thresholdLow_, minValue_, maxValue_);
  thresholdHigh_ = std::clamp(thresholdHigh_, thresholdLow_, maxValue_);
  // The stored values were written raw during loading and are brought into the repaired range
  // here.
  ClampToRange();
  // The pictures load only now, because SetBackGroundImg and SetAnchorImage skip loading while
  // IsLoading.
  LoadBackground();
  LoadAnchor();
  CalcMeterLayoutParams();
  Repaint();
}

void TMeter::ClampToRange()
{
  value_ = std::clamp(value_, minValue_, maxValue_);
  valueSec_ = std::clamp(valueSec_, minValue_, maxValue_);
}

void TMeter::SetValue(double value)
{
  // NaN is ignored; infinities are clamped to the bounds.
  if (std::isnan(value))
    return;
  if (IsLoading()) {
    value_ = value;
    return;
  }
  if (value == value_)
    return;
  value_ = std::clamp(value, minValue_, maxValue_);
  // Both lamps are cleared first; WatchLimits then lights at most one of them.
  over_ = false;
  under_ = false;
  // With the main needle hidden, the lamps stay dark and no limit event fires.
  if (needle_->Visible())
    WatchLimits(value_);
  Repaint();
}

// The lamps and events for value, with both lamps dark before.
void TMeter::WatchLimits(double value)
{
  // Example with low 20 and high 80: 80 and above lights the over lamp, 50 fires the normal-range
  // event, 20 and below lights the under lamp.
  if (value >= thresholdHigh_) {
    over_ = true;
    DoOverFlowEvent();
  } else if (value > thresholdLow_) {
    DoNormalRangeEvent();
  } else {
    under_ = true;
    DoUnderFlowEvent();
  }
}

// A hidden second needle leaves the lamps to the main one.
void TMeter::SetValue2(double value)
{
  if (std::isnan(value))
    return;
  if (IsLoading()) {
    valueSec_ = value;
    return;
  }
  if (value == valueSec_)
    return;
  valueSec_ = std::clamp(value, minValue_, maxValue_);
  // The stored value appears once the needle is made visible, since that change repaints through
  // OnChange.
  if (!needleSec_->Visible())
    return;
  over_ = false;
  under_ = false;
  WatchLimits(valueSec_);
  Repaint();
}

void TMeter::SetMinValue(double value)
{
  // NaN and infinities are rejected, so the range stays finite.
  if (!std::isfinite(value))
    return;
  if (IsLoading()) {
    minValue_ = value;
    return;
  }
  if (value == minValue_)
    return;
  minValue_ = value;
  // Keeps max above min: min 0, max 10 and SetMinValue(10) gives max 11; SetMinValue(15) gives max
  // 16.
  if (maxValue_ <= value)
    maxValue_ = OneUnitAway(value, 1);
  // The values and thresholds are raised to at least the new minimum; the lamps are not
  // re-evaluated here.
  value_ = std::max(value_, value);
  valueSec_ = std::max(valueSec_, value);
  thresholdLow_ = std::max(thresholdLow_, value);
  thresholdHigh_ = std::max(thresholdHigh_, value);
  Repaint();
}

void TMeter::SetMaxValue(double value)
{
  if (!std::isfinite(value))
    return;
  if (IsLoading()) {
    maxValue_ = value;
    return;
  }
  if (value == maxValue_)
    return;
  maxValue_ = value;
  // Mirror of SetMinValue: min 0, max 10 and SetMaxValue(-5) gives min -6.
  if (minValue_ >= value)
    minValue_ = OneUnitAway(value, -1);
  value_ = std::min(value_, value);
  valueSec_ = std::min(valueSec_, value);
  thresholdLow_ = std::min(thresholdLow_, value);
  thresholdHigh_ = std::min(thresholdHigh_, value);
  Repaint();
}

void TMeter::SetLowThreshold(double value)
{
  if (std::isnan(value))
    return;
  if (IsLoading()) {
    thresholdLow_ = value;
    return;
  }
  if (value == thresholdLow_)
    return;
  // Clamped to the range; a low threshold above the high one drags the high one up with it.
  thresholdLow_ = std::clamp(value, minValue_, maxValue_);
  if (thresholdLow_ > thresholdHigh_)
    thresholdHigh_ = thresholdLow_;
  // Only the under lamp is recomputed, and only from the main value; the over lamp keeps its
  // state.
  under_ = false;
  if (value_ <= thresholdLow_) {
    under_ = true;
    DoUnderFlowEvent();
  }
  Repaint();
}

void TMeter::SetHighThreshold(double value)
{
  if (std::isnan(value))
    return;
  if (IsLoading()) {
    thresholdHigh_ = value;
    return;
  }
  if (value == thresholdHigh_)
    return;
  // Clamped to the range; a high threshold below the low one drags the low one down.
  thresholdHigh_ = std::clamp(value, minValue_, maxValue_);
  if (thresholdHigh_ < thresholdLow_)
    thresholdLow_ = thresholdHigh_;
  over_ = false;
  // A value at or above the new threshold relights the over lamp and fires the overflow event.
  if (value_ >= thresholdHigh_) {
    over_ = true;
    DoOverFlowEvent();
  }
  Repaint();
}

void TMeter::SetMeterLayout(TMeterLayout value)
{
  if (value == meterLayout_)
    return;
  meterLayout_ = value;
  // Span and radius depend on the layout, so the geometry is recomputed before the repaint.
  CalcMeterLayoutParams();
  Repaint();
}

// Major tick count 2..21 and label decimals 0..4, clamped before Store compares.
void TMeter::SetMeterNrTicks(int value) { Store(meterNrTicks_, std::clamp(value, 2, 21)); }
void TMeter::SetMeterDecPlaces(int value) { Store(meterDecPlaces_, std::clamp(value, 0, 4)); }
void TMeter::SetMeterShortTicks(bool value) { Store(meterShortTicks_, value); }
void TMeter::SetMeterScaleLine(bool value) { Store(meterScaleLine_, value); }

void TMeter::SetScaleVisible(bool value)
{
  // Repaints even when the value is unchanged, unlike the Store-based writers.
  scaleVisible_ = value;
  Repaint();
}

void TMeter::SetScaleBkVisible(bool value)
{
  scaleBkVisible_ = value;
  Repaint();
}

void TMeter::SetScaleBkWidth(double value)
{
  if (std::isnan(value))
    return;
  // Ring width as a percentage of the radius; DrawRangeBands blanks everything inside that ring.
  scaleBkWidth_ = std::clamp(value, 0.0, 100.0);
  Repaint();
}

void TMeter::SetColorSclBkLow(TColor value) { Store(colorSclBkLow_, value); }
void TMeter::SetColorSclBkNorm(TColor value) { Store(colorSclBkNorm_, value); }
void TMeter::SetColorSclBkHigh(TColor value) { Store(colorSclBkHigh_, value); }
void TMeter::SetColorBakG(TColor value) { Store(colorBakG_, value); }
void TMeter::SetColorCover(TColor value) { Store(colorCover_, value); }
void TMeter::SetColorScale(TColor value) { Store(colorScale_, value); }

void TMeter::SetColorScheme(TColorScheme value)
{
  if (value == colorScheme_)
    return;
  colorScheme_ = value;
  // The scheme fixes the two colours that DrawOuterFrame uses for every frame style except
  // fsSimple.
  frameShadow_ = SchemeShadowColor(value);
  frameHighlight_ = SchemeHighlightColor(value);
  Repaint();
}

void TMeter::SetFrameStyle(TFrameStyle value) { Store(frameStyle_, value); }

// The rims bound the dial, so the geometry follows them.
void TMeter::SetRim(int& rim, int value)
{
  if (value == rim)
    return;
  rim = value;
  CalcMeterLayoutParams();
  Repaint();
}

void TMeter::SetRimTop(int value) { SetRim(rimTop_, value); }
void TMeter::SetRimBottom(int value) { SetRim(rimBottom_, value); }
void TMeter::SetRimSide(int value) { SetRim(rimSide_, value); }

void TMeter::SetUnitLabel(const std::string& value)
{
  caption_ = value;
  Repaint();
}

void TMeter::SetFontCaption(const TFont* value)
{
  // A null font is ignored; otherwise the font's settings are copied into the meter's own font
  // object.
  if (!value)
    return;
  fontCaption_->Assign(value);
  Repaint();
}

void TMeter::SetLimWatchHighOn(bool value) { Store(limWatchHighOn_, value); }
void TMeter::SetLimWatchLowOn(bool value) { Store(limWatchLowOn_, value); }
void TMeter::SetLimWatchActColor(TColor value) { Store(limWatchActColor_, value); }
void TMeter::SetLimWatchPsvColor(TColor value) { Store(limWatchPsvColor_, value); }

void TMeter::LoadBackground()
{
  auto picture = LoadPicture(backGroundImg_);
  // On failure the file name is cleared and the earlier picture is kept; an empty name makes
  // DrawBackground use the plain colour.
  if (!picture) {
    backGroundImg_.clear();
    return;
  }
  pictures_->background = std::move(picture);
}

void TMeter::LoadAnchor()
{
  auto picture = LoadPicture(anchorImage_);
  // On failure the name is cleared, so DrawRimAndPivot falls back to the drawn pivot cap.
  if (!picture) {
    anchorImage_.clear();
    return;
  }
  TBitmap& anchor = pictures_->anchor;
  anchor.Assign(picture->Graphic());
  if (anchor.Empty()) {
    anchorImage_.clear();
    return;
  }
  // The mask is rebuilt for each new anchor picture, so the two always have the same size.
  BuildMask(anchor, pictures_->mask);
}

void TMeter::SetBackGroundImg(const std::string& fileName)
{
  backGroundImg_ = fileName;
  // While loading, only the name is stored; Loaded does the load.
  if (IsLoading())
    return;
  LoadBackground();
  Repaint();
}

void TMeter::SetBkgndFillMode(TBkgFill value)
{
  bkgndFillMode_ = value;
  Repaint();
}

void TMeter::SetAnchorImage(const std::string& fileName)
{
  anchorImage_ = fileName;
  if (IsLoading())
    return;
  LoadAnchor();
  Repaint();
}

void TMeter::SetAnchorCovered(bool value) { Store(anchorCovered_, value); }
void TMeter::SetAnchorSize(int value) { Store(anchorSize_, value); }

void TMeter::SetNeedleLayout(const TNeedleLayout* value)
{
  // Assign does not notify OnChange, so this writer repaints itself; a null layout only causes a
  // repaint.
  if (value)
    needle_->Assign(value);
  Repaint();
}

void TMeter::SetNeedleLayoutSec(const TNeedleLayout* value)
{
  if (value)
    needleSec_->Assign(value);
  Repaint();
}

// ---- TMeter: geometry -------------------------------------------------------------------

void TMeter::CalcMeterLayoutParams()
{
  // a is the bottom of the dial window and b the usable height with 8 px margins. For spans up to
  // 180 degrees the centre sits 8 px above the bottom rim, and the arc's ends lie
  // radius·sin(span/2) to either side: 1.414 = 1/sin 45°, 1.1547 = 1/sin 60°. Example, rims 0 and
  // 297x209: a 209, b 193, cx 148, cy 201, side 140, so mlCirc180 gives radius 140.
  const int a = Height() - rimBottom_;
  const double b = a - rimTop_ - 16;
  cx_ = Width() / 2;
  cy_ = a - 8;
  const double halfWidth = Width() / 2.0 - rimSide_ - 8;
  const double side = cx_ - rimSide_ - 8;
  switch (meterLayout_) {
    case mlCirc90: span_ = 90; radius_ = std::min(b, halfWidth * 1.414); return;
    case mlCirc120: span_ = 120; radius_ = std::min(b, halfWidth * 1.1547); return;
    case mlCirc180: span_ = 180; radius_ = std::min(b, side); return;
    // Wider spans reach below the centre: the dial is r(1 + sin 45°) = 1.7071r tall at 270, r(1 +
    // cos 30°) = 1.866r at 300 and 2r at 360; these cases then move the centre one radius below
    // the top margin.
    case mlCirc270: span_ = 270; radius_ = std::min(b / 1.7071, side); break;
    case mlCirc300: span_ = 300; radius_ = std::min(b / 1.866, side); break;
    case mlCirc360: span_ = 360; radius_ = std::min(b / 2, side); break;
  }
  cy_ = RoundInt(rimTop_ + 8 + radius_);
}

// Share of the range up to value; the bounds cannot meet through the
// writers, but they can in a stored form or at the limits of double.
double TMeter::Fraction(double value) const
{
  const double range = maxValue_ - minValue_;
  if (!(range > 0) || !std::isfinite(range))
    return 0;
  // Example: min 0, max 200 and value 50 give 0.25.
  return (value - minValue_) / range;
}

// Example: span 180 and fraction 0.25 give 180 - (90 - 45) = 135.
double TMeter::CalcNeedleAngle(double value) const { return 180 - (span_ / 2 - Fraction(value) * span_); }

void TMeter::ConvertToPixelCoords(double value, double percent, int& x, int& y) const
{
  const double phi = (-90 - CalcNeedleAngle(value)) * kDeg;
  const double r = percent / 100 * radius_;
  x = RoundInt(cx_ + std::cos(phi) * r);
  y = RoundInt(cy_ - std::sin(phi) * r);
}

bool TMeter::ConvertPixelToValue(int x, int y, double& value) const
{
  // atan2 with the y axis pointing down gives a clockwise angle from the +x axis; after the shift,
  // g is measured clockwise from straight down, so straight up is 180.
  double g = std::atan2(static_cast<double>(y - cy_), static_cast<double>(x - cx_)) / kDeg;
  if (g < 0)
    g += 360;
  g -= 90;
  if (g < 0)
    g += 360;
  // The scale spans e..f around 180. Example, span 180: left of the centre gives g 90 = min,
  // straight up gives 180 = mid, right gives 270 = max.
  const double e = 180 - span_ / 2;
  const double f = 180 + span_ / 2;
  if (g < e || g > f) {
    // Points off the arc report false with value 0.
    value = 0;
    return false;
  }
  value = minValue_ + (g - e) / (f - e) * (maxValue_ - minValue_);
  return true;
}

int TMeter::CalcM(int decimals, double a, double b)
{
  // -2 asks for an automatic count; anything else is returned unchanged.
  if (decimals != -2)
    return decimals;
  const double d = std::fabs(a - b);
  if (d >= 1000000 || d <= 0.0001)
    return -1;
  if (d >= 100)
    return 0;
  // Example: d 10 gives 2 - round(2.30 / 2.5) = 1; d 1 gives 2; d 0.01 gives 2 - round(-1.84) = 4.
  return 2 - RoundInt(std::log(d) / 2.5);
}

// Degrees counter-clockwise from +x: min maps to 90 + span/2 and max to 90 - span/2, so span 180
// puts min at 180 (left) and max at 0 (right).
double TMeter::Alpha(double value) const { return span_ / 2 + 90 - Fraction(value) * span_; }

TPoint TMeter::At(double alphaDeg, double distance) const
{
  const double a = alphaDeg * kDeg;
  // y is subtracted because screen y grows downward.
  return {RoundInt(cx_ + std::cos(a) * distance), RoundInt(cy_ - std::sin(a) * distance)};
}

// ---- TMeter: events ---------------------------------------------------------------------

void TMeter::DoOverFlowEvent()
{
  if (OnOverFlow)
    OnOverFlow(this);
}

void TMeter::DoUnderFlowEvent()
{
  if (OnUnderFlow)
    OnUnderFlow(this);
}

void TMeter::DoNormalRangeEvent()
{
  if (OnNormalRange)
    OnNormalRange(this);
}

void TMeter::MouseMoveInMeter(bool withinRange, TShiftState shift, double value)
{
  if (OnMouseMoveInMeter)
    OnMouseMoveInMeter(this, withinRange, shift, value);
}

void TMeter::StyleChanged(TObject*) { Repaint(); }

void TMeter::MouseMove(TShiftState shift, int x, int y)
{
  TGraphicControl::MouseMove(shift, x, y);
  double value = 0;
  // Every move is reported; outside the scale arc, within is false and the value is 0.
  const bool within = ConvertPixelToValue(x, y, value);
  MouseMoveInMeter(within, shift, value);
}

// ---- TMeter: drawing ----------------------------------------------------------------------

void TMeter::Paint()
{
  // Nothing is drawn until the geometry gives a positive radius, for example when the rims leave
  // no room.
  if (radius_ <= 0)
    return;
  const int w = Width();
  const int h = Height();
  TBitmap bitmap(w, h);
  // At the screen's ratio, or scale, needle and texts would be enlarged.
  bitmap.SetDevicePixelRatio(Canvas()->DevicePixelRatio());
  TCanvas& c = *bitmap.Canvas();
  c.SetFont(Font());
  DrawBackground(c);
  if (scaleBkVisible_)
    DrawRangeBands(c);
  if (scaleVisible_)
    DrawScale(c);
  DrawCaption(c);

  bool needleDrawn = false;
  // A handler that sets needleDrawn to true replaces both needles with its own drawing.
  if (OnBeforeDrawNeedle)
    OnBeforeDrawNeedle(this, &c, needleDrawn);
  if (!needleDrawn) {
    // The second needle is drawn first, so the main needle lies on top of it.
    if (needleSec_->Visible())
      DrawNeedle(c, *needleSec_, valueSec_);
    DrawNeedle(c, *needle_, value_);
  }

  // The rims and pivot cover the needles' bases; the lamps come after, so they sit on the top rim.
  DrawRimAndPivot(c);
  if (limWatchHighOn_)
    DrawLamp(c, w - rimSide_ - 18, rimTop_ + 8, over_);
  if (limWatchLowOn_)
    DrawLamp(c, rimSide_ + 8, rimTop_ + 8, under_);
  // The handler sees everything except the outer frame, which is drawn last.
  if (OnMeterRendered)
    OnMeterRendered(this, &c);
  DrawOuterFrame(c);
  Canvas()->Draw(0, 0, &bitmap);
}

void TMeter::DrawBackground(TCanvas& c) const
{
  const int w = Width();
  const int h = Height();
  const TGraphic* picture = pictures_->background->Graphic();
  c.Brush()->SetStyle(bsSolid);
  // With no file name or an empty graphic, the whole control is filled with colorBakG_.
  if (backGroundImg_.empty() || !picture || picture->Empty()) {
    c.Pen()->SetColor(colorBakG_);
    c.Brush()->SetColor(colorBakG_);
    c.Rectangle(0, 0, w, h);
    return;
  }
  switch (bkgndFillMode_) {
    case bfSimple:
      c.Pen()->SetColor(clBlack);
      c.Brush()->SetColor(clWhite);
      c.Rectangle(0, 0, w, h);
      c.Draw(0, 0, picture);
      break;
    case bfStretch: c.StretchDraw(Rect(0, 0, w, h), picture); break;
    case bfTile: {
      const int pw = picture->Width();
      const int ph = picture->Height();
      if (pw <= 0 || ph <= 0)
        break;
      // (w - 1) / pw + 1 columns: w 297 and pw 100 give i = 0..2, three tiles covering 300 px;
      // rows likewise.
      for (int i = 0; i <= (w - 1) / pw; ++i)
        for (int j = 0; j <= (h - 1) / ph; ++j)
          c.Draw(i * pw, j * ph, picture);
      break;
    }
  }
}

void TMeter::DrawRangeBands(TCanvas& c) const
{
  const int r = RoundInt(radius_ + 4);
  // Each band is a pie slice of radius r between the angles of two values; a band whose ends
  // coincide is skipped.
  auto band = [&](TColor color, double fromDeg, double toDeg) {
    if (std::fabs(fromDeg - toDeg) * kDeg <= 1e-6)
      return;
    const TPoint p = At(fromDeg, radius_);
    const TPoint q = At(toDeg, radius_);
    c.Pen()->SetColor(color);
    c.Brush()->SetColor(color);
    c.Pie(cx_ - r, cy_ - r, cx_ + r + 1, cy_ + r, p.X, p.Y, q.X, q.Y);
  };
  c.Brush()->SetStyle(bsSolid);
  // Alpha decreases as the value rises, so each band runs from its upper value's angle to its
  // lower value's angle.
  band(colorSclBkLow_, Alpha(thresholdLow_), Alpha(minValue_));
  band(colorSclBkNorm_, Alpha(thresholdHigh_), Alpha(thresholdLow_));
  band(colorSclBkHigh_, Alpha(maxValue_), Alpha(thresholdHigh_));
  // The disc in the background colour leaves only the outer ring: width 20 and radius 140 give r2
  // 112.
  const int r2 = RoundInt((100 - scaleBkWidth_) * radius_ / 100);
  c.Pen()->SetColor(colorBakG_);
  c.Brush()->SetColor(colorBakG_);
  c.Ellipse(cx_ - r2, cy_ - r2, cx_ + r2 + 1, cy_ + r2);
}

void TMeter::DrawScale(TCanvas& c)
{
  c.Pen()->SetColor(colorScale_);
  c.Brush()->SetStyle(bsClear);
  if (meterScaleLine_) {
    const int ri = RoundInt(radius_);
    const TPoint p = At(Alpha(maxValue_), radius_);
    const TPoint q = At(Alpha(minValue_), radius_);
    c.Arc(cx_ - ri, cy_ - ri, cx_ + ri + 1, cy_ + ri, p.X, p.Y, q.X, q.Y);
  }
  long double first = 0;
  long double step = 0;
  int minor = 1;
  // CalcTickSpacing supplies the first major tick, the major step and the number of minor steps
  // per major step.
  CalcTickSpacing(minValue_, maxValue_, meterNrTicks_, first, step, minor);
  const double t0 = static_cast<double>(first);
  const double dt = static_cast<double>(step);
  // A degenerate spacing draws no ticks or labels and only restores the brush style.
  if (!(dt > 0) || !std::isfinite(dt) || !std::isfinite(t0) || minor < 1) {
    c.Brush()->SetStyle(bsSolid);
    return;
  }
  auto tick = [&](double v, double inner) {
    const double a = Alpha(v);
    const TPoint p = At(a, radius_);
    const TPoint q = At(a, radius_ - inner);
    c.MoveTo(p.X, p.Y);
    c.LineTo(q.X, q.Y);
  };

  if (meterShortTicks_) {
    // Minor ticks start one major step below the first major one, so those between min and the
    // first major tick are drawn too; the 0.001·s tolerance keeps a tick that lands on max after
    // rounding.
    const double s = dt / minor;
    for (int k = 0; k < kMaxTicks; ++k) {
      const double v = (t0 - dt) + k * s;
      if (k > 0 && v > maxValue_ + 0.001 * s)
        break;
      const double pos = (v - t0) / dt;
      // Those on a major tick are left to it.
      if (v >= minValue_ && std::fabs(pos - std::round(pos)) > 1e-5)
        tick(v, 4);
    }
  }

  const int d = CalcM(meterDecPlaces_, maxValue_, minValue_);
  const std::string widest = strff(maxValue_, 1, d);
  // Labels are pulled inward by half the width and height of the label for maxValue_, plus 15 px,
  // so they clear the 8 px major ticks.
  const int ox = c.TextWidth(widest) / 2 + 15;
  const int oy = c.TextHeight(widest) / 2 + 15;
  for (int k = 0; k < kMaxTicks; ++k) {
    const double v = t0 + k * dt;
    if (k > 0 && v > maxValue_ + 0.001 * dt)
      break;
    tick(v, 8);
    const double a = Alpha(v) * kDeg;
    const int lx = RoundInt(cx_ + std::cos(a) * (radius_ - ox));
    const int ly = RoundInt(cy_ - std::sin(a) * (radius_ - oy));
    std::string label = strff(v, 1, d);
    // The handler receives the label and its intended position; an empty label it leaves behind is
    // not drawn.
    if (OnBeforeDrawScaleLabel)
      OnBeforeDrawScaleLabel(this, &c, label, lx - c.TextWidth(label) / 2, ly - c.TextHeight(label) / 2);
    if (!label.empty())
      c.TextOut(lx - c.TextWidth(label) / 2, ly - c.TextHeight(label) / 2, label);
  }
  c.Brush()->SetStyle(bsSolid);
}

void TMeter::DrawCaption(TCanvas& c) const
{
  if (caption_.empty())
    return;
  c.SetFont(fontCaption_.get());
  c.Brush()->SetStyle(bsClear);
  // The caption is centred horizontally, with its middle a third of the radius above the pivot;
  // the scale font is restored afterwards.
  const int top = cy_ - (RoundInt(radius_ / 3) + c.TextHeight(caption_) / 2);
  c.TextOut(cx_ - c.TextWidth(caption_) / 2, top, caption_);
  c.Brush()->SetStyle(bsSolid);
  c.SetFont(Font());
}

void TMeter::DrawNeedle(TCanvas& c, const TNeedleLayout& layout, double value) const
{
  const double theta = Alpha(value) * kDeg;
  const double length = (radius_ - 4) * layout.PercentNeedleLength() / 100.0;
  const double tx = RoundInt(cx_ + std::cos(theta) * length);
  const double ty = RoundInt(cy_ - std::sin(theta) * length);
  const double h = layout.HeadAngle() / 2.0 * kDeg;
  const double hs = layout.HeadSize();
  const double mid = layout.HeadMidLeng();
  // Half the thickness, perpendicular to the needle: at theta 90 degrees (straight up) kx is the
  // half thickness and ky 0, so the base corners lie left and right of the centre.
  const double kx = std::sin(theta) * layout.Thickness() / 2.0;
  const double ky = std::cos(theta) * layout.Thickness() / 2.0;
  auto pt = [](double x, double y) { return TPoint{RoundInt(x), RoundInt(y)}; };
  // In order: one barb, the tip, the other barb, a shoulder mid px back from the tip, the two base
  // corners at the pivot, and the other shoulder.
  std::vector<TPoint> poly = {
      pt(tx - std::cos(theta + h) * hs, ty + std::sin(theta + h) * hs),
      pt(tx, ty),
      pt(tx - std::cos(theta - h) * hs, ty + std::sin(theta - h) * hs),
      pt(tx - kx - std::cos(theta) * mid, ty - ky + std::sin(theta) * mid),
      pt(cx_ - kx, cy_ - ky),
      pt(cx_ + kx, cy_ + ky),
      pt(tx + kx - std::cos(theta) * mid, ty + ky + std::sin(theta) * mid),
  };
  c.Brush()->SetStyle(bsSolid);
  // The shadow is the same polygon moved by minus (dx, dy) and drawn first, beneath the needle.
  if (layout.ShadowDx() != 0 || layout.ShadowDy() != 0) {
    std::vector<TPoint> shadow = poly;
    for (TPoint& p : shadow) {
      p.X -= layout.ShadowDx();
      p.Y -= layout.ShadowDy();
    }
    c.Pen()->SetColor(layout.ShadowColor());
    c.Brush()->SetColor(layout.ShadowColor());
    c.Polygon(shadow);
  }
  c.Pen()->SetColor(layout.ColorOutline());
  c.Brush()->SetColor(layout.ColorBody());
  c.Polygon(poly);
}

void TMeter::DrawWindowEdge(TCanvas& c) const
{
  const int w = Width();
  const int bottom = Height() - rimBottom_;
  // White along the bottom and right and gray along the top and left frame the dial window.
  c.Pen()->SetColor(clWhite);
  c.MoveTo(rimSide_ - 1, bottom);
  c.LineTo(w - rimSide_, bottom);
  c.LineTo(w - rimSide_, rimTop_);
  c.Pen()->SetColor(clGray);
  c.LineTo(rimSide_ - 1, rimTop_);
  c.LineTo(rimSide_ - 1, bottom);
}

void TMeter::DrawRimAndPivot(TCanvas& c) const
{
  const int w = Width();
  const int h = Height();
  const int bottom = h - rimBottom_;
  c.Pen()->SetColor(colorCover_);
  c.Brush()->SetColor(colorCover_);
  c.Brush()->SetStyle(bsSolid);
  // The four rims are filled with the cover colour, which hides anything drawn outside the window.
  c.Rectangle(0, 0, rimSide_ - 1, h);
  c.Rectangle(0, 0, w, rimTop_);
  c.Rectangle(w - rimSide_, 0, w, h);
  c.Rectangle(0, bottom, w, h);
  DrawWindowEdge(c);
  if (!anchorCovered_)
    return;

  // A loaded picture is centred on the pivot: the mask is ANDed to cut a hole, then the picture is
  // ORed into it, and the copy mode is restored afterwards.
  if (!anchorImage_.empty()) {
    const TBitmap& anchor = pictures_->anchor;
    const int x = cx_ - anchor.Width() / 2;
    const int y = cy_ - anchor.Height() / 2;
    const TCopyMode mode = c.CopyMode();
    c.SetCopyMode(cmSrcAnd);
    c.Draw(x, y, &pictures_->mask);
    c.SetCopyMode(cmSrcPaint);
    c.Draw(x, y, &anchor);
    c.SetCopyMode(mode);
    return;
  }

  const int s = anchorSize_;
  const int cx = cx_;
  const int cy = cy_;
  // Relies on the enum's order: from mlCirc270 on the dial surrounds the pivot, so the cap is a
  // round disc with a two-tone rim.
  if (meterLayout_ >= mlCirc270) {
    c.Ellipse(cx - s, cy - s, cx + s, cy + s);
    DrawWindowEdge(c);
    c.Brush()->SetStyle(bsClear);
    c.Pen()->SetColor(clWhite);
    c.Arc(cx - s, cy - s, cx + s, cy + s, cx + s, cy - s, cx - s, cy + s);
    c.Pen()->SetColor(clGray);
    c.Arc(cx - s, cy - s, cx + s, cy + s, cx - s, cy + s, cx + s, cy - s);
    c.Brush()->SetStyle(bsSolid);
    return;
  }
  // The cover joins the bottom rim.
  c.Pie(cx - s, cy - s, cx + s, cy + s, cx + s, cy, cx - s, cy);
  c.Rectangle(cx - s, cy, cx + s, bottom);
  c.Pen()->SetColor(clGray);
  c.MoveTo(cx + s - 1, cy);
  c.LineTo(cx + s - 1, bottom);
  c.Pen()->SetColor(clWhite);
  c.LineTo(w - rimSide_, bottom);
  c.LineTo(w - rimSide_, rimTop_);
  c.Pen()->SetColor(clGray);
  c.LineTo(rimSide_ - 1, rimTop_);
  c.LineTo(rimSide_ - 1, bottom);
  c.Pen()->SetColor(clWhite);
  c.LineTo(cx - s, bottom);
  c.LineTo(cx - s, cy - 1);
  c.Brush()->SetStyle(bsClear);
  c.Arc(cx - s, cy - s, cx + s, cy + s, cx + s, cy, cx - s, cy);
  c.Pen()->SetColor(clGray);
  c.Arc(cx - s, cy - s, cx + s, cy + s, cx + s, cy, cx + s, cy - s);
  c.Brush()->SetStyle(bsSolid);
}

void TMeter::DrawLamp(TCanvas& c, int x0, int y0, bool lit) const
{
  c.Pen()->SetColor(clBlack);
  // A 10x10 square in the active colour when lit, with bevel lines giving a raised look.
  c.Brush()->SetColor(lit ? limWatchActColor_ : limWatchPsvColor_);
  c.Brush()->SetStyle(bsSolid);
  c.Rectangle(x0, y0, x0 + 10, y0 + 10);
  auto edge = [&](TColor color, int xa, int ya, int xb, int yb, int xc, int yc) {
    c.Pen()->SetColor(color);
    c.MoveTo(x0 + xa, y0 + ya);
    c.LineTo(x0 + xb, y0 + yb);
    c.LineTo(x0 + xc, y0 + yc);
  };
  edge(clWhite, 1, 9, 9, 9, 9, 0);
  edge(clSilver, 2, 8, 8, 8, 8, 1);
  edge(clGray, 1, 8, 1, 1, 9, 1);
}

void TMeter::DrawOuterFrame(TCanvas& c) const
{
  const int w = Width();
  const int h = Height();
  // Draws a polyline through the points; the list must hold at least one point.
  auto line = [&](TColor color, std::initializer_list<TPoint> points) {
    c.Pen()->SetColor(color);
    const TPoint* p = points.begin();
    c.MoveTo(p->X, p->Y);
    for (++p; p != points.end(); ++p)
      c.LineTo(p->X, p->Y);
  };
  switch (frameStyle_) {
    case fsNone: return;
    case fsSimple: c.Pen()->SetColor(colorBakG_); DrawRectangle(c, 0, 0, w - 1, h - 1); return;
    case fsLowered:
    case fsRaised: {
      // Lowered puts the shadow colour top-left and the highlight bottom-right; raised swaps them.
      const TColor upperLeft = frameStyle_ == fsLowered ? frameShadow_ : frameHighlight_;
      const TColor lowerRight = frameStyle_ == fsLowered ? frameHighlight_ : frameShadow_;
      line(upperLeft, {{0, h - 1}, {0, 0}, {w - 1, 0}});
      line(lowerRight, {{w - 1, 0}, {w - 1, h - 1}, {-1, h - 1}});
      return;
    }
    case fsEmbossed:
    case fsEngraved: {
      // An outer rectangle and inner lines one pixel in, in the opposite colour, give the embossed
      // or engraved edge.
      const TColor outer = frameStyle_ == fsEmbossed ? frameHighlight_ : frameShadow_;
      const TColor inner = frameStyle_ == fsEmbossed ? frameShadow_ : frameHighlight_;
      c.Pen()->SetColor(outer);
      DrawRectangle(c, 0, 0, w - 2, h - 2);
      line(inner, {{1, h - 3}, {1, 1}, {w - 2, 1}});
      line(inner, {{1, h - 1}, {w - 1, h - 1}, {w - 1, 0}});
      return;
    }
  }
}

}  // namespace vrk

namespace vrk {

std::string TMeter::AccessibleValue() const
{
  // Only the main value is given; the second needle's value is not included.
  return FloatToStr(value_);
}

TPoint TMeter::MinimumSize() const
{
  const TPoint caption = caption_.empty() ? Point(0, 0) : TextExtent(caption_);
  // Example: "100" 21 px wide and a caption of 80x15 give dial 63 and a minimum size of (88, 78).
  const int dial = std::max(48, 3 * TextExtent("100").X);
  return Point(std::max(dial, caption.X + 8), dial + caption.Y);
}

}  // namespace vrk

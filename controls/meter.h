#pragma once

// TMeter: an analogue instrument with a circular scale over 90 to 360
// degrees, ticks and labels, coloured range bands, one or two needles, limit
// lamps, a unit caption, a background picture and a pivot picture.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/vrkbase.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

// The angle the scale spans.
enum TMeterLayout : std::uint8_t { mlCirc90, mlCirc120, mlCirc180, mlCirc270, mlCirc300, mlCirc360 };

// Fired on mouse moves with whether the mouse lies over the scale and the value there.
using TMouseMoveInMeterEvent =
    std::function<void(TObject* sender, bool withinRange, TShiftState shift, double meterValue)>;
// The label text may be changed; (chartX, chartY) is where its top left will go.
using TmtBeforeDrawScaleLabelEvent =
    std::function<void(TObject* sender, TCanvas* canvas, std::string& currentTickLabel, int chartX, int chartY)>;
// Fired after the meter is drawn.
using TMeterRenderedEvent = std::function<void(TObject* sender, TCanvas* canvas)>;
// Setting needleDrawn keeps the meter from drawing its needles.
using TBeforeDrawNeedleEvent = std::function<void(TObject* sender, TCanvas* canvas, bool& needleDrawn)>;

// How a needle looks. Every accepted change fires OnChange.
class TNeedleLayout : public TPersistent {
public:
  TNeedleLayout();
  ~TNeedleLayout() override;
  // "TNeedleLayout".
  std::string ClassName() const override { return "TNeedleLayout"; }
  // Copies every setting but OnChange, without firing it.
  void Assign(const TPersistent* source) override;

  // Fill of the needle.
  TColor ColorBody() const { return colorBody_; }
  void SetColorBody(TColor value);
  // Outline of the needle.
  TColor ColorOutline() const { return colorOutline_; }
  void SetColorOutline(TColor value);
  // Length of the arrow head's sides in pixels.
  int HeadSize() const { return headSize_; }
  void SetHeadSize(int value);
  // Opening of the head in degrees, clamped into 0..180.
  int HeadAngle() const { return headAngle_; }
  void SetHeadAngle(int value);
  // From the tip back to where the head meets the shaft.
  int HeadMidLeng() const { return headMidLeng_; }
  void SetHeadMidLeng(int value);
  // Width of the shaft at the pivot.
  int Thickness() const { return thickness_; }
  void SetThickness(int value);
  // Percent of the scale radius less 4 pixels, clamped into 0..100.
  int PercentNeedleLength() const { return percentNeedleLength_; }
  void SetPercentNeedleLength(int value);
  // The shadow lies at (-ShadowDx, -ShadowDy) from the needle.
  int ShadowDx() const { return shadowDx_; }
  void SetShadowDx(int value);
  int ShadowDy() const { return shadowDy_; }
  void SetShadowDy(int value);
  TColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(TColor value);
  // Whether the needle is drawn.
  bool Visible() const { return visible_; }
  void SetVisible(bool value);

  // Fired after an accepted change.
  TNotifyEvent OnChange;

private:
  template <typename T>
  void Store(T& field, const T& value);

  TColor colorBody_ = clSilver;
  TColor colorOutline_ = clBlack;
  int headSize_ = 20;
  int headAngle_ = 30;
  int headMidLeng_ = 20;
  int thickness_ = 0;
  int percentNeedleLength_ = 100;
  int shadowDx_ = 0;
  int shadowDy_ = 0;
  TColor shadowColor_ = clGray;
  bool visible_ = true;
};

// An analogue meter with a circular scale, range bands, one or two needles and limit lamps;
// Value, MeterMinValue and MeterMaxValue are its main properties, OnOverFlow, OnUnderFlow and
// OnNormalRange report the range the value is in.
class TMeter : public TGraphicControl {
public:
  // A meter owned by owner, which deletes it; ClassName gives "TMeter".
  explicit TMeter(TComponent* owner);
  ~TMeter() override;
  std::string ClassName() const override { return "TMeter"; }
  // Smallest size: a dial one can read and the caption under it.
  TPoint MinimumSize() const override;
  TAccessibleRole AccessibleRole() const override { return arMeter; }
  std::string AccessibleValue() const override;
  std::string CaptionForAccessibility() const override { return Caption(); }
  void SetBounds(int left, int top, int width, int height) override;

  // Clamped into the range; a value that is not a number is ignored. Each
  // change of Value sets the lamps and fires OnOverFlow, OnNormalRange or
  // OnUnderFlow while the main needle is visible.
  double Value() const { return value_; }
  void SetValue(double value);
  // The second needle's value; it sets the lamps only while that needle is visible.
  double ValueSec() const { return valueSec_; }
  void SetValue2(double value);
  // A bound moved onto or across the other pushes it one unit away.
  double MeterMinValue() const { return minValue_; }
  // Sets MeterMinValue.
  void SetMinValue(double value);
  // Top of the scale.
  double MeterMaxValue() const { return maxValue_; }
  // Sets MeterMaxValue.
  void SetMaxValue(double value);
  // The low threshold counts as under, the high one as over.
  double ThresholdLow() const { return thresholdLow_; }
  // Sets ThresholdLow.
  void SetLowThreshold(double value);
  // Upper threshold.
  double ThresholdHigh() const { return thresholdHigh_; }
  // Sets ThresholdHigh.
  void SetHighThreshold(double value);

  // The angle the scale spans.
  TMeterLayout MeterLayout() const { return meterLayout_; }
  void SetMeterLayout(TMeterLayout value);
  // Approximate number of major ticks, clamped into 2..21.
  int MeterNrTicks() const { return meterNrTicks_; }
  void SetMeterNrTicks(int value);
  // Decimals of the labels, clamped into 0..4.
  int MeterDecPlaces() const { return meterDecPlaces_; }
  void SetMeterDecPlaces(int value);
  bool MeterShortTicks() const { return meterShortTicks_; }
  void SetMeterShortTicks(bool value);
  bool MeterScaleLine() const { return meterScaleLine_; }
  void SetMeterScaleLine(bool value);
  // Whether the scale is drawn.
  bool ScaleVisible() const { return scaleVisible_; }
  void SetScaleVisible(bool value);
  // Whether the coloured range bands behind the scale are drawn.
  bool ScaleBkVisible() const { return scaleBkVisible_; }
  void SetScaleBkVisible(bool value);
  // Width of the range bands in percent of the radius, clamped into 0..100.
  double ScaleBkWidth() const { return scaleBkWidth_; }
  void SetScaleBkWidth(double value);
  // Colours of the range bands below ThresholdLow, between the thresholds and above ThresholdHigh.
  TColor ColorSclBkLow() const { return colorSclBkLow_; }
  void SetColorSclBkLow(TColor value);
  TColor ColorSclBkNorm() const { return colorSclBkNorm_; }
  void SetColorSclBkNorm(TColor value);
  TColor ColorSclBkHigh() const { return colorSclBkHigh_; }
  void SetColorSclBkHigh(TColor value);
  // Background of the dial.
  TColor ColorBakG() const { return colorBakG_; }
  void SetColorBakG(TColor value);
  // Colour of the cover rim around the dial.
  TColor ColorCover() const { return colorCover_; }
  void SetColorCover(TColor value);
  // Colour of the ticks, the scale line and the labels.
  TColor ColorScale() const { return colorScale_; }
  void SetColorScale(TColor value);
  // Colour scheme of the meter's parts.
  TColorScheme ColorScheme() const { return colorScheme_; }
  void SetColorScheme(TColorScheme value);
  // Frame of the control.
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // Widths of the cover rim in pixels.
  int RimTop() const { return rimTop_; }
  void SetRimTop(int value);
  // Width of the bottom rim in pixels.
  int RimBottom() const { return rimBottom_; }
  void SetRimBottom(int value);
  // Width of the side rims in pixels.
  int RimSide() const { return rimSide_; }
  void SetRimSide(int value);
  // Caption under the dial, also the text screen readers name the meter by.
  const std::string& Caption() const { return caption_; }
  // Sets Caption.
  void SetUnitLabel(const std::string& value);
  // Font of the caption (owned).
  TFont* FontCaption() const { return fontCaption_.get(); }
  void SetFontCaption(const TFont* value);  // copies the font
  // Whether the lamps for values over ThresholdHigh and under ThresholdLow are shown.
  bool LimWatchHighOn() const { return limWatchHighOn_; }
  void SetLimWatchHighOn(bool value);
  bool LimWatchLowOn() const { return limWatchLowOn_; }
  void SetLimWatchLowOn(bool value);
  // Colours of a lamp when lit and when not.
  TColor LimWatchActColor() const { return limWatchActColor_; }
  void SetLimWatchActColor(TColor value);
  TColor LimWatchPsvColor() const { return limWatchPsvColor_; }
  void SetLimWatchPsvColor(TColor value);
  // A file that is missing or cannot be read clears the name.
  const std::string& BackGroundImg() const { return backGroundImg_; }
  void SetBackGroundImg(const std::string& fileName);
  // How the background picture fills the dial.
  TBkgFill BkgndFillMode() const { return bkgndFillMode_; }
  void SetBkgndFillMode(TBkgFill value);
  // A picture over the pivot; its pixels of colour 0 (index 0 of an indexed
  // picture, black otherwise) stay transparent.
  const std::string& AnchorImage() const { return anchorImage_; }
  void SetAnchorImage(const std::string& fileName);
  bool AnchorCovered() const { return anchorCovered_; }
  void SetAnchorCovered(bool value);
  int AnchorSize() const { return anchorSize_; }
  void SetAnchorSize(int value);
  // The meter keeps its own layouts; the writers copy from the one given.
  TNeedleLayout* NeedleLayout() const { return needle_.get(); }
  void SetNeedleLayout(const TNeedleLayout* value);
  TNeedleLayout* NeedleLayoutSec() const { return needleSec_.get(); }
  void SetNeedleLayoutSec(const TNeedleLayout* value);

  // Span, radius and centre from the size, the rims and the layout.
  void CalcMeterLayoutParams();
  // Direction of the needle for value in degrees from straight down,
  // clockwise on screen.
  double CalcNeedleAngle(double value) const;
  // The point at percent of the radius in the needle's direction for value.
  void ConvertToPixelCoords(double value, double percent, int& x, int& y) const;
  // The scale value in the direction of (x, y) from the centre; false and 0
  // outside the scale's arc.
  bool ConvertPixelToValue(int x, int y, double& value) const;
  // decimals, except that -2 picks them from the range a..b (-1: exponent form).
  static int CalcM(int decimals, double a, double b);

  // Fire OnOverFlow, OnUnderFlow and OnNormalRange; Value calls them.
  void DoOverFlowEvent();
  // Fire OnUnderFlow and OnNormalRange.
  void DoUnderFlowEvent();
  // Fires OnNormalRange.
  void DoNormalRangeEvent();
  // Fires OnMouseMoveInMeter.
  void MouseMoveInMeter(bool withinRange, TShiftState shift, double value);
  // Both needle layouts report their changes here.
  void StyleChanged(TObject* sender);

  // Fired when Value passes into the range above ThresholdHigh, below ThresholdLow, or between them.
  TNotifyEvent OnOverFlow;
  TNotifyEvent OnUnderFlow;
  TNotifyEvent OnNormalRange;
  // Fired on mouse moves over the meter.
  TMouseMoveInMeterEvent OnMouseMoveInMeter;
  // Fired before each scale label, after the meter is drawn, and before the needles are drawn.
  TmtBeforeDrawScaleLabelEvent OnBeforeDrawScaleLabel;
  TMeterRenderedEvent OnMeterRendered;
  TBeforeDrawNeedleEvent OnBeforeDrawNeedle;

protected:
  void Loaded() override;
  void Paint() override;
  void MouseMove(TShiftState shift, int x, int y) override;

private:
  struct Pictures;
  double Fraction(double value) const;
  double Alpha(double value) const;  // drawing angle in degrees, counter-clockwise
  TPoint At(double alphaDeg, double distance) const;
  void ClampToRange();
  void WatchLimits(double value);
  void SetRim(int& rim, int value);
  void LoadBackground();
  void LoadAnchor();
  void DrawBackground(TCanvas& c) const;
  void DrawRangeBands(TCanvas& c) const;
  void DrawScale(TCanvas& c);
  void DrawCaption(TCanvas& c) const;
  void DrawNeedle(TCanvas& c, const TNeedleLayout& layout, double value) const;
  void DrawWindowEdge(TCanvas& c) const;
  void DrawRimAndPivot(TCanvas& c) const;
  void DrawLamp(TCanvas& c, int x0, int y0, bool lit) const;
  void DrawOuterFrame(TCanvas& c) const;
  template <typename T>
  void Store(T& field, const T& value);

  double value_ = 0;
  double valueSec_ = 0;
  double minValue_ = 0;
  double maxValue_ = 1;
  double thresholdLow_ = 0;
  double thresholdHigh_ = 1;
  TMeterLayout meterLayout_ = mlCirc90;
  int meterNrTicks_ = 3;
  int meterDecPlaces_ = 1;
  bool meterShortTicks_ = true;
  bool meterScaleLine_ = true;
  bool scaleVisible_ = true;
  bool scaleBkVisible_ = false;
  double scaleBkWidth_ = 0;
  TColor colorSclBkLow_ = clLime;
  TColor colorSclBkNorm_ = 0x0080FF;
  TColor colorSclBkHigh_ = clRed;
  TColor colorBakG_ = clWhite;
  TColor colorCover_ = clBtnFace;
  TColor colorScale_ = clNavy;
  TColorScheme colorScheme_ = csBWG;
  TFrameStyle frameStyle_ = fsRaised;
  int rimTop_ = 8;
  int rimBottom_ = 10;
  int rimSide_ = 10;
  std::string caption_;
  std::unique_ptr<TFont> fontCaption_;
  bool limWatchHighOn_ = true;
  bool limWatchLowOn_ = true;
  TColor limWatchActColor_ = clRed;
  TColor limWatchPsvColor_ = clGray;
  std::string backGroundImg_;
  TBkgFill bkgndFillMode_ = bfSimple;
  std::string anchorImage_;
  bool anchorCovered_ = true;
  int anchorSize_ = 24;
  std::unique_ptr<TNeedleLayout> needle_;
  std::unique_ptr<TNeedleLayout> needleSec_;
  std::unique_ptr<Pictures> pictures_;

  double span_ = 90;
  double radius_ = 0;
  int cx_ = 0;
  int cy_ = 0;
  bool over_ = false;
  bool under_ = false;
  TColor frameDark_ = clBlack;
  TColor frameShadow_ = clGray;
  TColor frameHighlight_ = clWhite;
};

}  // namespace vrk

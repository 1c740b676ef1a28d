#pragma once

// TProgBar: a value between Min and Max shown as a bar inside a margin, in one
// colour or through a ramp of 1024 colours, with an optional grid, a
// background picture, frames round the control and the bar area, and the
// value as rotatable text.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/vrkbase.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

// How the colour ramp lies on the bar: fixed to the bar area (the bar
// uncovers it), stretched over the bar, or fixed to the bar's moving end.
enum TColorMapping : std::uint8_t { cgmCover, cgmStretch, cgmMove };

// Lets the application change the value text before it is drawn.
using TBeforeShowValueEvent = std::function<void(TObject* sender, std::string& valueText)>;

// A progress bar: Value between Min and Max as a bar in one colour or a colour ramp;
// OnShowValue formats the shown value.
class TProgBar : public TGraphicControl {
public:
  // Entries of the colour ramp.
  static constexpr int kRampSize = 1024;

  // A bar owned by owner, which deletes it; ClassName gives "TProgBar".
  explicit TProgBar(TComponent* owner);
  ~TProgBar() override;
  std::string ClassName() const override { return "TProgBar"; }
  // Smallest size: a bar with its frame, longer along its direction.
  TPoint MinimumSize() const override;
  TAccessibleRole AccessibleRole() const override { return arProgressBar; }
  std::string AccessibleValue() const override;
  // From another bar every setting, the ramp and the picture; repaints.
  void Assign(const TPersistent* source) override;

  // Value is not clamped: beyond Max the bar runs on into the margin, below
  // Min (or with Min equal to Max) no bar is drawn.
  double Value() const { return value_; }
  // Sets Value.
  void SetPBarValue(double value);
  // Value at the bar's start.
  double Min() const { return min_; }
  // Sets Min.
  void SetPBarMin(double value);
  // Value at the bar's end.
  double Max() const { return max_; }
  // Sets Max.
  void SetPBarMax(double value);
  // The smaller of a and b becomes Min, the larger Max.
  void SetRange(double a, double b);
  // Direction the bar grows in.
  TDirection Direction() const { return direction_; }
  void SetDirection(TDirection value);

  // Whether the bar shows the ramp's colours along its length rather than one colour.
  bool ShowColorGradient() const { return showColorGradient_; }
  void SetShowColorGradient(bool value);
  // How values map onto the ramp.
  TColorMapping ColorMapMode() const { return colorMapMode_; }
  void SetColorMapMode(TColorMapping value);
  // The ramp's ends; setting either rebuilds the entries between them.
  TColor ColorMin() const { return ramp_[0]; }
  void SetColorMin(TColor value);
  TColor ColorMax() const { return ramp_[kRampSize - 1]; }
  void SetColorMax(TColor value);
  // Entry 0..1023 of the ramp; clNone for other indexes. Writing does not
  // repaint and ignores other indexes.
  TColor GetBarColorElem(int index) const;
  void SetBarColorElem(int index, TColor value);

  // Background of the bar area.
  TColor ColorBackGnd() const { return colorBackGnd_; }
  void SetColorBackGnd(TColor value);
  // Colour of the margin around the bar area.
  TColor ColorMargin() const { return colorMargin_; }
  void SetColorMargin(TColor value);
  // Margins between the control's edges and the bar area, in pixels.
  int MarginLeft() const { return marginLeft_; }
  void SetMarginLeft(int value);
  int MarginRight() const { return marginRight_; }
  void SetMarginRight(int value);
  int MarginTop() const { return marginTop_; }
  void SetMarginTop(int value);
  int MarginBottom() const { return marginBottom_; }
  void SetMarginBottom(int value);
  // Colour of the grid lines.
  TColor ColorGrid() const { return colorGrid_; }
  void SetColorGrid(TColor value);
  // Grid spacing in pixels; a grid is drawn only above 1.
  int GridDist() const { return gridDist_; }
  void SetGridDist(int value);
  // Frames of the control and of the bar area.
  TFrameStyle FrameStyleOuter() const { return frameStyleOuter_; }
  void SetFrameStyleOuter(TFrameStyle value);
  TFrameStyle FrameStyleInner() const { return frameStyleInner_; }
  void SetFrameStyleInner(TFrameStyle value);
  // Colour scheme of the control's parts.
  TColorScheme ColorScheme() const { return colorScheme_; }
  void SetColorScheme(TColorScheme value);
  // A picture stretched over the bar area. A file that cannot be read
  // leaves name and picture as they were; an empty name drops the picture.
  const std::string& BackGroundImg() const { return backGroundImg_; }
  // Sets BackGroundImg.
  void SetBakGndFile(const std::string& fileName);

  // Whether the value is written on the bar.
  bool TextVisible() const { return textVisible_; }
  // Sets TextVisible.
  void SetShowValue(bool value);
  // Anchor of the value text, clamped into the control.
  int TextPosX() const { return textPosX_; }
  void SetTextPosX(int value);
  int TextPosY() const { return textPosY_; }
  void SetTextPosY(int value);
  TAlignment TextAlignment() const { return textAlignment_; }
  void SetTextAlignment(TAlignment value);
  // Degrees counter-clockwise, clamped into 0..360.
  int TextAngle() const { return textAngle_; }
  void SetTextAngle(int value);
  // Decimals 0..10; -1 exponent form with a two-digit exponent, -2 with a
  // four-digit one.
  int TextDecPlaces() const { return textDecPlaces_; }
  void SetTextDecPlaces(int value);

  // Fired with the value's text before it is written; the text may be changed.
  TBeforeShowValueEvent OnShowValue;

protected:
  void AssignTo(TPersistent* dest) const override;
  void Paint() override;

private:
  struct Geometry;
  void RebuildRamp();
  void DrawBar(TCanvas& c, const Geometry& g) const;
  void DrawGradientBar(TCanvas& c, const Geometry& g) const;
  void DrawGrid(TCanvas& c, const Geometry& g) const;
  void DrawBevel(TCanvas& c, TFrameStyle style, int left, int top, int right, int bottom) const;
  void DrawValueText(TCanvas& c);
  template <typename T>
  void Store(T& field, const T& value);

  double value_ = 10;
  double min_ = 0;
  double max_ = 100;
  TDirection direction_ = dirRightward;
  bool showColorGradient_ = false;
  TColorMapping colorMapMode_ = cgmStretch;
  std::array<TColor, kRampSize> ramp_{};
  TColor colorBackGnd_ = clSilver;
  TColor colorMargin_ = clSilver;
  int marginLeft_ = 4;
  int marginRight_ = 4;
  int marginTop_ = 4;
  int marginBottom_ = 4;
  TColor colorGrid_ = clBlack;
  int gridDist_ = 0;
  TFrameStyle frameStyleOuter_ = fsRaised;
  TFrameStyle frameStyleInner_ = fsLowered;
  TColorScheme colorScheme_ = csBWG;
  TColor frameDark_ = clBlack;
  TColor frameShadow_ = clGray;
  TColor frameHighlight_ = clWhite;
  std::string backGroundImg_;
  std::unique_ptr<TPicture> backGround_;
  bool textVisible_ = true;
  int textPosX_ = 14;
  int textPosY_ = 14;
  TAlignment textAlignment_ = taCenter;
  int textAngle_ = 0;
  int textDecPlaces_ = 0;
};

}  // namespace vrk

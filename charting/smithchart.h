#pragma once

// TSmithChart: the chart showing a Smith diagram. Clients of dadive.h get it
// from there as well.

#include <array>
#include <cstdint>
#include <string>

#include "charting/dadive.h"

namespace vrk {

// A chart whose data area shows a Smith diagram: the unit circle of reflection
// coefficients with circles of constant normalised resistance and arcs of
// constant normalised reactance. Items are placed at reflection coefficients
// (real part x, imaginary part y) on layer 1.
class TSmithChart : public TCustomDAdive {
public:
  // An empty Smith chart showing the unit disc, owned by owner.
  explicit TSmithChart(TComponent* owner);
  std::string ClassName() const override { return "TSmithChart"; }
  std::string AccessibleDescription() const override;

  // Colours of the light and dark grid circles.
  TColor GridColorLight() const { return gridColorLight_; }
  void SetGridColorLight(TColor value);
  TColor GridColorDark() const { return gridColorDark_; }
  void SetGridColorDark(TColor value);
  // Colour of the diagram's outline.
  TColor DiagramColor() const { return diagramColor_; }
  void SetDiagramColor(TColor value);
  // The chart's first crosshair; the setter copies the given settings.
  using TCustomDAdive::CrossHair;
  // The chart's first crosshair; the setter copies the given settings.
  TCrossHair* CrossHair() const { return TCustomDAdive::CrossHair(1); }
  void SetCrossHair(const TCrossHair* value) { CrossHair()->Assign(value); }

  // Layer 1's ranges; a written x or y low end keeps the diagram circular.
  double RangeXLow() const;
  void SetRangeXLow(double value);
  double RangeXHigh() const;
  void SetRangeXHigh(double value);
  double RangeYLow() const;
  void SetRangeYLow(double value);
  double RangeYHigh() const;
  // Keeps the current spans, centred on the origin.
  void CenterRanges();

  // A marker at (x, y) of layer 1, the reflection coefficient's plane.
  void AddMark(double x, double y, std::uint8_t mark) { TCustomDAdive::AddMark(x, y, mark); }
  // Text of up to 15 characters at (x, y) on layer 1.
  void AddText(double x, double y, int size, const std::string& text) { TCustomDAdive::AddText(x, y, size, text); }
  // The text labels and item removal of TCustomDAdive, public here.
  using TCustomDAdive::GetTextLabel;
  using TCustomDAdive::PlaceTextLabel;
  using TCustomDAdive::RemoveLastItem;
  // Control pixels of a point of layer 1 (see TCustomDAdive::WorldToScreen).
  void WorldToScreen(double x, double y, int& xPix, int& yPix) const
  {
    TCustomDAdive::WorldToScreen(1, x, y, xPix, yPix);
  }
  // Sets layer 1's ranges and repaints.
  void SetRange(double xLow, double yLow, double xHigh, double yHigh)
  {
    TCustomDAdive::SetRange(1, xLow, yLow, xHigh, yHigh);
  }

  // Normalised resistance and reactance of the reflection coefficient u + jv;
  // uc_MaxReal at u + jv = 1, where the load is an open circuit.
  static double ReflToResistance(double u, double v);
  static double ReflToReactance(double u, double v);

  // A new size keeps the view's middle and shows at least what was shown, so
  // that the diagram is never cut by a larger window.
  void SetBounds(int left, int top, int width, int height) override;

protected:
  void DrawBackground(TCanvas& canvas, int left, int top) override;

private:
  // The diagram drawn finer than a pixel (DrawBackground where the canvas allows it).
  void DrawDiagramF(TCanvas& canvas, int shiftX, int shiftY);
  // Sets the ranges to show view_ whole in the present size, its middle kept.
  void ShowView();

  TColor gridColorLight_ = 0xDBDBDB;
  TColor gridColorDark_ = 0xA7A7A7;
  TColor diagramColor_ = 0xF8E8E8;
  // The view a new size is to show whole (x low, y low, x high, y high), and
  // the ranges the last new size left: while nothing else has changed them,
  // the next size starts again from the view and not from their cut.
  std::array<double, 4> view_{-1.2, -1.2, 1.2, 1.2};
  std::array<double, 4> sized_{};
};

}  // namespace vrk

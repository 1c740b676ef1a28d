#pragma once

// TPlot3D: a function z(x, y) on a regular grid drawn as a shaded,
// colour-coded surface of quadrilateral cells inside an optional bounding
// box with three axis scales; the mouse turns, zooms and shifts the view.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/vrkbase.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

class TMatrix;
class TIntMatrix;

// ---- View box ------------------------------------------------------------------
// An angle in degrees brought into 0..360 by whole turns.
double ReduceViewAngle(double degrees);

// The 3 x 3 rotation for the two view angles (degrees): row 0 gives screen x,
// row 1 screen y, row 2 the depth (larger is nearer the viewer).
struct TViewMatrix {
  // Rows of the rotation.
  double M[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  // Sets the rotation for the view angles in degrees.
  void SetAngles(double angleX, double angleZ);
  // The unit-cube corner's depth and screen x (signs from the corner bits).
  double CornerDepth(int corner) const;
  double CornerScreenX(int corner) const;
  // The first corner of smallest depth, whose edges are hidden; 7 minus it
  // is the corner nearest the viewer.
  int BackCorner() const;
  // Screen point of (x, y, z), rounded half to even, kept within a range
  // the canvas can walk.
  TPoint Project(double x, double y, double z, double magnification, int centX, int centY) const;
  // Project without the rounding, for drawing finer than a pixel (within the same range).
  TPointF ProjectF(double x, double y, double z, double magnification, int centX, int centY) const;
};

// Painter's order of grid cells, far to near: whether rows and columns run
// ascending for the given view angles.
bool CellRowsAscending(double angleX, double angleZ);
bool CellColumnsAscending(double angleX, double angleZ);

// ---- TPlot3D -------------------------------------------------------------------
// How the surface is drawn: a mesh, waterfalls in one direction, or a grid.
enum TMeshKind : std::uint8_t { mkMesh, mkWaterfallHorz, mkWaterfallVert, mkWaterfallDiag, mkGrid };
// Colour coding with two or three colours.
enum TColorCodingMode : std::uint8_t { ccmTwoColors, ccmThreeColors };
// The three scales.
enum TP3ScaleKind : std::uint8_t { p3skX, p3skY, p3skZ };

// The four screen corners of one cell.
using TQuad = std::array<TPoint, 4>;

// Fired before each cell's polygon is drawn; set handled to draw it yourself.
using TBeforeRenderPolygonEvent = std::function<void(TObject* sender, TCanvas*& canvas, bool& handled, int cellX,
                                                     int cellY, const TQuad& quad, TColor& color)>;
// Fired on a mouse drag with the centre, angles and magnification it would set.
using TMouseActionEvent = std::function<void(TObject* sender, int& centerX, int& centerY, double& rotXAngle,
                                             double& rotZAngle, double& magnification, TShiftState shift)>;
// Fired on mouse moves with the cell under the mouse.
using TMouseMoveOverPlotEvent =
    std::function<void(TObject* sender, bool overPlot, TShiftState shift, int mouseCellX, int mouseCellY)>;
// Fired before a scale label is drawn.
using Tp3BeforeDrawScaleLabelEvent = std::function<void(TObject* sender, TCanvas*& canvas, TP3ScaleKind scaleType,
                                                        std::string& currentTickLabel, int chartX, int chartY)>;

// A shaded, colour-coded surface z(x, y) over a regular grid inside a bounding box with three
// scales; the mouse turns, zooms and shifts it (OnMouseAction), OnDataRendered draws over it.
class TPlot3D : public TCustomControl {
public:
  // The chart unit has its own TRenderEvent of another shape.
  using TRenderEvent = std::function<void(TObject* sender, TCanvas*& canvas)>;

  // An empty plot owned by owner, which deletes it.
  explicit TPlot3D(TComponent* owner);
  ~TPlot3D() override;
  std::string ClassName() const override { return "TPlot3D"; }
  // Smallest size: a box with tick labels on its axes.
  TPoint MinimumSize() const override;

  // Element [c, r] is the value at column c and row r; the application
  // resizes and fills it. Never null.
  TMatrix* GridMat() const { return grid_; }

  // While on, changes do not repaint.
  bool SuppressPaint() const { return suppressPaint_; }
  void SetSuppressPaint(bool value);
  // Equal ends are widened by 0.5 each side; non-finite values are refused.
  void SetRange(double xLow, double xHigh, double yLow, double yHigh, double zLow, double zHigh);
  void Paint() override;
  // Antialiased lines, marks and text (off: every pixel follows the exact rules).
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool value);

  // Style of the bounding box.
  TBoundingBox BoundBoxStyle() const { return boundBoxStyle_; }
  void SetBoundBoxStyle(TBoundingBox value);
  // Centre of the plot in control pixels.
  int CentX() const { return centX_; }
  void SetCentX(int value);
  int CentY() const { return centY_; }
  void SetCentY(int value);
  // Colour of the control's frame.
  TColor ColorFrame() const { return colorFrame_; }
  void SetColorFrame(TColor value);
  // Background colour.
  TColor ColorBakGnd() const { return colorBakGnd_; }
  void SetColorBakGnd(TColor value);
  // Whether a cell's colour codes the mean of its corners rather than one corner.
  bool ColorCodeAvg() const { return colorCodeAvg_; }
  void SetColorCodeAvg(bool value);
  // Colours of the bounding cube: edges, hidden lines, low and high faces.
  TColor ColorCubeFrame() const { return colorCubeFrame_; }
  void SetColorCubeFrame(TColor value);
  TColor ColorCubeHidLin() const { return colorCubeHidLin_; }
  void SetColorCubeHidLin(TColor value);
  TColor ColorCubeFaceLow() const { return colorCubeFaceLow_; }
  void SetColorCubeFaceLow(TColor value);
  TColor ColorCubeFaceHigh() const { return colorCubeFaceHigh_; }
  void SetColorCubeFaceHigh(TColor value);
  // Colours of the x, y and z coordinate labels.
  TColor ColorXCoords() const { return colorXCoords_; }
  void SetColorXCoords(TColor value);
  TColor ColorYCoords() const { return colorYCoords_; }
  void SetColorYCoords(TColor value);
  TColor ColorZCoords() const { return colorZCoords_; }
  void SetColorZCoords(TColor value);
  // Colour of the mesh lines.
  TColor ColorMesh() const { return colorMesh_; }
  void SetColorMesh(TColor value);
  // Colours of the colour coding at the high end, the middle and the low end.
  TColor ColorHigh() const { return colorHigh_; }
  void SetColorHigh(TColor value);
  TColor ColorMid() const { return colorMid_; }
  void SetColorMid(TColor value);
  TColor ColorLow() const { return colorLow_; }
  void SetColorLow(TColor value);
  // Values at the low and high ends of the colour coding.
  double ColorScaleLow() const { return colorScaleLow_; }
  void SetColorScaleLow(double value);
  double ColorScaleHigh() const { return colorScaleHigh_; }
  void SetColorScaleHigh(double value);
  // Two- or three-colour coding.
  TColorCodingMode ColorCodingMode() const { return colorCodingMode_; }
  void SetColorCodingMode(TColorCodingMode value);
  // Colour scheme of the plot's parts.
  TColorScheme ColorScheme() const { return colorScheme_; }
  void SetColorScheme(TColorScheme value);
  // -2..12; -2 chooses the decimals from the range.
  int DecPlaceX() const { return decPlace_[0]; }
  void SetDecPlaceX(int value);
  int DecPlaceY() const { return decPlace_[1]; }
  void SetDecPlaceY(int value);
  int DecPlaceZ() const { return decPlace_[2]; }
  void SetDecPlaceZ(int value);
  // Frame of the control.
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // Whether the mesh lines are drawn.
  bool MeshVisible() const { return meshVisible_; }
  void SetMeshVisible(bool value);
  // How the surface is drawn.
  TMeshKind MeshKind() const { return meshKind_; }
  void SetMeshKind(TMeshKind value);
  // Zoom factor of the plot.
  double Magnification() const { return magnification_; }
  void SetMagnification(double value);
  // What dragging with the mouse does.
  TMouseActMode MouseAction() const { return mouseAction_; }
  void SetMouseAction(TMouseActMode value) { mouseAction_ = value; }
  // Fewest ticks of the x, y and z scales.
  int MinTickX() const { return minTick_[0]; }
  void SetMinTickX(int value);
  int MinTickY() const { return minTick_[1]; }
  void SetMinTickY(int value);
  int MinTickZ() const { return minTick_[2]; }
  void SetMinTickZ(int value);
  // Ranges of the three axes.
  double RangeXLow() const { return rangeLow_[0]; }
  void SetRangeXLow(double value);
  double RangeXHigh() const { return rangeHigh_[0]; }
  void SetRangeXHigh(double value);
  double RangeYLow() const { return rangeLow_[1]; }
  void SetRangeYLow(double value);
  double RangeYHigh() const { return rangeHigh_[1]; }
  void SetRangeYHigh(double value);
  double RangeZLow() const { return rangeLow_[2]; }
  void SetRangeZLow(double value);
  double RangeZHigh() const { return rangeHigh_[2]; }
  void SetRangeZHigh(double value);
  // Scale factors of the three axes.
  double ScaleFactX() const { return scaleFact_[0]; }
  void SetScaleFactX(double value);
  double ScaleFactY() const { return scaleFact_[1]; }
  void SetScaleFactY(double value);
  double ScaleFactZ() const { return scaleFact_[2]; }
  void SetScaleFactZ(double value);
  // View angles in degrees about x and z.
  double ViewAngleX() const { return viewAngleX_; }
  void SetViewAngleX(double value);
  double ViewAngleZ() const { return viewAngleZ_; }
  void SetViewAngleZ(double value);
  // Whether the x, y and z coordinates are labelled.
  bool VisibleXCoords() const { return visibleCoords_[0]; }
  void SetVisibleXCoords(bool value);
  bool VisibleYCoords() const { return visibleCoords_[1]; }
  void SetVisibleYCoords(bool value);
  bool VisibleZCoords() const { return visibleCoords_[2]; }
  void SetVisibleZCoords(bool value);

  // Events of drawing and of the mouse.
  TBeforeRenderPolygonEvent OnBeforeRenderPolygon;
  TMouseActionEvent OnMouseAction;
  TMouseMoveOverPlotEvent OnMouseMoveOverPlot;
  Tp3BeforeDrawScaleLabelEvent OnBeforeDrawScaleLabel;
  TRenderEvent OnDataRendered;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  bool smooth_ = false;
  struct Drawing;
  struct Anchor {
    int x = 0, y = 0, centX = 0, centY = 0;
    double magnification = 1, angleX = 0, angleZ = 0;
  };

  void AdoptGrid(TMatrix* grid);
  void GridChanged();
  void ResetBoxCorners();
  void CalcZMapping();
  void Changed();
  void SetRangeEnd(int axis, bool high, double value);
  void SetDecPlace(int axis, int value);
  void SetMinTick(int axis, int value);
  void SetScaleFact(int axis, double value);
  void SetViewAngle(double& angle, double value);
  void TakeAnchor(int x, int y);
  void ApplyView(int centX, int centY, double angleX, double angleZ, double magnification);
  void DragView(TShiftState shift, int x, int y);
  void ReportCellUnderMouse(TShiftState shift, int x, int y);
  TQuad CellQuad(int c, int r) const;  // corners as last drawn

  TMatrix* grid_ = nullptr;
  std::unique_ptr<TIntMatrix> screenX_;
  std::unique_ptr<TIntMatrix> screenY_;
  std::unique_ptr<TIntMatrix> order_;
  std::vector<bool> cellDrawn_;  // cells whose stored corners the mouse may hit

  TBoundingBox boundBoxStyle_ = bbFaces;
  int centX_ = 325;
  int centY_ = 250;
  TColor colorFrame_ = clBlack;
  TColor colorBakGnd_ = clWhite;
  bool colorCodeAvg_ = false;
  TColor colorCubeFrame_ = 0x404040;
  TColor colorCubeHidLin_ = 0xB0B0B0;
  TColor colorCubeFaceLow_ = 0xC0C0C0;
  TColor colorCubeFaceHigh_ = 0xFEEEEE;
  TColor colorXCoords_ = clRed;
  TColor colorYCoords_ = clBlue;
  TColor colorZCoords_ = clBlack;
  TColor colorMesh_ = clBlack;
  TColor colorHigh_ = clYellow;
  TColor colorMid_ = 0xFF0000;
  TColor colorLow_ = clBlack;
  double colorScaleLow_ = 0;
  double colorScaleHigh_ = 100;
  TColorCodingMode colorCodingMode_ = ccmTwoColors;
  TColorScheme colorScheme_ = csSystem;
  TColor bevelDark_ = clBtnShadow;
  TColor bevelLight_ = clBtnHighlight;
  int decPlace_[3] = {1, 1, 2};
  TFrameStyle frameStyle_ = fsLowered;
  bool meshVisible_ = true;
  TMeshKind meshKind_ = mkMesh;
  double magnification_ = 1;
  TMouseActMode mouseAction_ = maRotate;
  int minTick_[3] = {3, 3, 3};
  double rangeLow_[3] = {-1, -1, -1};
  double rangeHigh_[3] = {1, 1, 1};
  double scaleFact_[3] = {1, 1, 1};
  double viewAngleX_ = 60;
  double viewAngleZ_ = 15;
  bool visibleCoords_[3] = {true, true, true};
  bool suppressPaint_ = true;

  TViewMatrix view_;
  double zFactor_ = 150;
  double zOffset_ = 0;
  double boxCorners_[8][3] = {};
  Anchor anchor_;
};

}  // namespace vrk

#pragma once

// TRot3D: a cloud of three-dimensional marks, lines and polylines that the
// user turns, zooms and shifts with the mouse, inside an optional bounding
// box with three axes. Records are kept as reals; MakeDisplayList turns them
// into a list of integer points that every drawing projects with an integer
// view matrix. The picture goes to the clipboard, a bitmap file, an enhanced
// metafile or the printer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/vrkbase.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

class EVRKRot3DError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// Handedness of the axes.
enum TAxDir : std::uint8_t { adLeftHanded, adRightHanded };

// Kind 1 a mark at the point, 2 a line from the previous entry to the point,
// 3 a line from (X, Y, Z) to (X2, Y2, Z2), 4 a move to the point; other kinds
// draw nothing. Mark is a marker code (DrawMarkOnCanvas; 48 and up a character).
struct TRot3DPoint {
  // Position, colour and kind of the record.
  double X = 0;
  double Y = 0;
  double Z = 0;
  // Colour of the record.
  TColor Color = clBlack;
  // Unused; kept for the file layout.
  std::int32_t Reserved = 0;
  // Kind of the record (above).
  std::uint8_t Kind = 0;
  // End point and marker of line records.
  double X2 = 0;
  double Y2 = 0;
  double Z2 = 0;
  std::uint8_t Mark = 0;
};

// Kind given to FindNearestPoint to accept records of every kind.
inline constexpr std::uint8_t kRot3DAnyKind = 5;

// A cloud of three-dimensional marks and lines that the user turns, zooms and shifts with the
// mouse; records are added, MakeDisplayList prepares them for drawing. Magnification, IsoMetric
// and AutoScale set the view; OnDataRendered draws over it.
class TRot3D : public TCustomControl {
public:
  // The chart and the surface plot have their own TRenderEvent.
  using TRenderEvent = std::function<void(TObject* sender, TCanvas*& canvas)>;

  // An empty display owned by owner, which deletes it.
  explicit TRot3D(TComponent* owner);
  ~TRot3D() override;
  std::string ClassName() const override { return "TRot3D"; }
  // Smallest size: a box with tick labels on its axes.
  TPoint MinimumSize() const override;

  void Paint() override;
  // Antialiased lines, marks and text (off: every pixel follows the exact rules).
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool value);
  // The view matrix from ViewAngleX and ViewAngleZ, or from all three angles.
  virtual void CalcRotMatrix();
  virtual void CalcRotMatrix3Axes();

  // ---- Records and display list ----
  // Colour of the records added next.
  void SetDrawColor(TColor color) { drawColor_ = color; }
  TColor DrawColor() const { return drawColor_; }
  // Adds a mark record at (x, y, z).
  void AddMark(double x, double y, double z, std::uint8_t mark);
  // Number of records.
  int RecordCount() const { return static_cast<int>(records_.size()); }
  // Index from 0; out of range leaves point (or the records) as they were.
  void GetDataPoint(int index, TRot3DPoint& point) const;
  // Records of kind 0 and 5 are refused.
  void SetDataPoint(int index, const TRot3DPoint& point);
  // Takes the records into the display (origin, scale, palette) and repaints;
  // EVRKRot3DError when memory runs out, leaving the previous list.
  void MakeDisplayList();
  // Sets the three view angles in degrees.
  void SetViewAngles(double x, double y, double z);
  // The record whose display entry lies nearest to the pixel, among records
  // of the kind (kRot3DAnyKind for all); -1, and dist the square root of the
  // largest double, when none matches.
  int FindNearestPoint(int x, int y, double& dist, std::uint8_t kind) const;

  // ---- Output ----
  // Files are named from fileName's folder and its name up to the first dot,
  // with ".bmp" or ".wmf" (the metafile is an enhanced metafile all the same).
  void CopyToBMP(const std::string& fileName, bool withFrame);
  void CopyToWMF(const std::string& fileName, bool withFrame);
  void CopyToClipboard(bool withFrame);
  // A page of the platform's printer titled with the component's name: one
  // screen pixel prints scale / (screen pixels per inch) inches, centred
  // across the sheet half an inch below its top. EPrinter when printing cannot
  // start; the document is dropped when the drawing fails.
  void PrintIt(bool blackWhite, bool withFrame, double scale);
  // The name CopyToBMP and CopyToWMF write for fileName.
  static std::string ExportFileName(const std::string& fileName, const std::string& extension);

  // ---- Properties ----
  // Records reserved per growth step.
  int AllocSize() const { return allocSize_; }
  void SetAllocSize(int value);
  // Centre of the display in control pixels.
  int CentX() const { return centX_; }
  void SetCentX(int value);
  int CentY() const { return centY_; }
  void SetCentY(int value);
  // Colour of the control's frame.
  TColor ColorFrame() const { return colorFrame_; }
  void SetColorFrame(TColor value);
  // Background colour of the display.
  TColor ColodAdive() const { return colodAdive_; }
  void SetColodAdive(TColor value);
  // Colour scheme of the display's parts.
  TColorScheme ColorScheme() const { return colorScheme_; }
  void SetColorScheme(TColorScheme value);
  // Colours of the bounding cube: edges, hidden lines, low and high faces.
  TColor ColorCubeFrame() const { return colorCubeFrame_; }
  void SetColorCubeFrame(TColor value);
  TColor ColorCubeHidLin() const { return colorCubeHidLin_; }
  void SetColorCubeHidLin(TColor value);
  TColor ColorCubeFaceLow() const { return colorCubeFaceLow_; }
  void SetColorCubeFaceLow(TColor value);
  TColor ColorCubeFaceHigh() const { return colorCubeFaceHigh_; }
  void SetColorCubeFaceHigh(TColor value);
  // Same scale on all three axes.
  bool IsoMetric() const { return isoMetric_; }
  void SetIsoMetric(bool value);
  // Whether the origin follows the records' mean.
  bool AutoOrigin() const { return autoOrigin_; }
  void SetAutoOrigin(bool value);
  // Whether the scale follows the records' extent.
  bool AutoScale() const { return autoScale_; }
  void SetAutoScale(bool value);
  // Frame of the control.
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // 0.1..5; kept as the viewing distance D = nint(4000 / magnification).
  double Magnification() const { return 4000.0 / distance_; }
  void SetMagnification(double value);
  // Viewing distance, 4000 / Magnification.
  int Distance() const { return distance_; }
  // What dragging with the mouse does.
  TMouseActMode MouseAction() const { return mouseAction_; }
  void SetMouseAction(TMouseActMode value) { mouseAction_ = value; }
  // Whether the mouse rotates about all three axes.
  bool MouseRot3Axes() const { return mouseRot3Axes_; }
  void SetMouseRot3Axes(bool value);
  // Style of the bounding box.
  TBoundingBox BoundBoxStyle() const { return boundBoxStyle_; }
  void SetBoundBoxStyle(TBoundingBox value);
  // 0..4000, kept halved.
  int BoundBoxSize() const { return 2 * halfBoxSize_; }
  void SetBoundBoxSize(int value);
  // Handedness of the axes.
  TAxDir AxDir() const { return axDir_; }
  void SetAxDir(TAxDir value);
  // Length of the drawn axes in pixels.
  int AxSize() const { return axSize_; }
  void SetAxSize(int value);
  // Names of the three axes.
  const std::string& AxNameX() const { return axName_[0]; }
  void SetAxNameX(const std::string& value);
  const std::string& AxNameY() const { return axName_[1]; }
  void SetAxNameY(const std::string& value);
  const std::string& AxNameZ() const { return axName_[2]; }
  void SetAxNameZ(const std::string& value);
  // Whether the axes are drawn.
  bool ShowAxes() const { return showAxes_; }
  void SetShowAxes(bool value);
  // Font style of texts.
  TFontStyles TextFontStyle() const { return textFontStyle_; }
  void SetTextFontStyle(TFontStyles value);
  // Size of texts and marks.
  std::uint8_t TextMarkSize() const { return textMarkSize_; }
  void SetTextMarkSize(std::uint8_t value);
  // Degrees, not reduced to one turn.
  double ViewAngleX() const { return viewAngle_[0]; }
  void SetViewAngleX(double value);
  double ViewAngleY() const { return viewAngle_[1]; }
  void SetViewAngleY(double value);
  double ViewAngleZ() const { return viewAngle_[2]; }
  void SetViewAngleZ(double value);
  // Taken by the next MakeDisplayList when AutoOrigin is off; with it on,
  // that build sets them to the mean of the records.
  double OriginX() const { return origin_[0]; }
  void SetOriginX(double value);
  double OriginY() const { return origin_[1]; }
  void SetOriginY(double value);
  double OriginZ() const { return origin_[2]; }
  void SetOriginZ(double value);

  // The integer view matrix: 1000 times the rotation, rounded.
  int RotMatrix(int row, int column) const { return rot_[row][column]; }
  // The display list's palette (32 colours) as of the last build.
  TColor PaletteColor(int index) const;
  // Entries of the display list.
  int DisplayEntryCount() const { return static_cast<int>(entries_.size()); }

  // Fired before and after the records are drawn.
  TRenderEvent OnBeforeRenderData;
  TRenderEvent OnDataRendered;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

  // What CalcRotMatrix and CalcRotMatrix3Axes fill: row 0 gives screen x,
  // row 1 screen y, row 2 the depth; entries are 1000 times the rotation.
  int rot_[3][3] = {};

private:
  bool smooth_ = false;
  // Drawn coordinates are kept within this many pixels of the origin.
  static constexpr int kCoordLimit = 30000;
  struct Drawing;
  class MarkStamper;
  struct Entry {
    std::int32_t x, y, z;
    std::uint8_t command;  // bits 5, 6: 1 move, 2 draw, 3 mark; bits 0..4 colour index
    std::uint8_t mark;
    std::int32_t record;
  };
  struct Anchor {
    int x = 0, y = 0, centX = 0, centY = 0, distance = 5000;
    double angle[3] = {0, 0, 0};
  };
  struct DrawOptions {
    bool blackWhite = false;
    // The picture whose own canvas is drawn on, when it is one: shape marks
    // are then stamped into its pixels instead of drawn one call at a time.
    TBitmap* raster = nullptr;
  };

  void Changed();
  void RebuildMatrix();
  void SetAxName(int axis, const std::string& value);
  void SetViewAngle(int axis, double value);
  void SetOrigin(int axis, double value);
  // Screen point of a display-list point, as drawn.
  TPoint ProjectEntry(std::int64_t x, std::int64_t y, std::int64_t z) const;
  // ProjectEntry without the rounding, for drawing finer than a pixel.
  TPointF ProjectEntryF(std::int64_t x, std::int64_t y, std::int64_t z) const;
  void TakeAnchor(int x, int y);
  void DragView(TShiftState shift, int x, int y);
  // The whole picture (background not included) onto canvas.
  void Draw(TCanvas& canvas, const DrawOptions& options);
  void DrawExportFrame(TCanvas& canvas, bool withFrame, TColor edge);
  void RenderToBitmap(TBitmap& bitmap, bool withFrame);

  std::vector<TRot3DPoint> records_;
  std::vector<Entry> entries_;
  TColor palette_[32] = {};
  double factor_[3] = {1, 1, 1};
  TColor drawColor_ = clBlack;

  int allocSize_ = 1000;
  int centX_ = 225;
  int centY_ = 150;
  TColor colorFrame_ = clBlack;
  TColor colodAdive_ = clWhite;
  TColorScheme colorScheme_ = csSystem;
  TColor colorCubeFrame_ = 0x404040;
  TColor colorCubeHidLin_ = 0xB0B0B0;
  TColor colorCubeFaceLow_ = 0xC0C0C0;
  TColor colorCubeFaceHigh_ = 0xEEEEEE;
  bool isoMetric_ = false;
  bool autoOrigin_ = true;
  bool autoScale_ = true;
  TFrameStyle frameStyle_ = fsLowered;
  int distance_ = 5000;
  TMouseActMode mouseAction_ = maRotate;
  bool mouseRot3Axes_ = false;
  TBoundingBox boundBoxStyle_ = bbFaces;
  int halfBoxSize_ = 400;
  TAxDir axDir_ = adLeftHanded;
  int axSize_ = 700;
  std::string axName_[3] = {"X", "Y", "Z"};
  bool showAxes_ = true;
  TFontStyles textFontStyle_ = 0;
  std::uint8_t textMarkSize_ = 8;
  double viewAngle_[3] = {110, 150, 210};
  double origin_[3] = {0, 0, 0};
  Anchor anchor_;
};

}  // namespace vrk

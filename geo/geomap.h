#pragma once

// Calibrated map images. A calibration relates the pixels of a map image
// (column X to the right, row Y downwards, origin at the top-left corner) to
// latitude and longitude in degrees (north and east positive) through
// reference points and one of four models; it is kept as an XML file
// (element set "geomap") beside the image. An image that carries its
// coordinate system may instead convert exactly, through PROJ.
//
// Pixel convention: integer map pixel (x, y) names the top-left corner of
// the image pixel in column x, row y, as GDAL's pixel/line coordinates do;
// that pixel's centre is (x + 0.5, y + 0.5) and the image spans 0..MapWidth by
// 0..MapHeight, so the corner positions of CalibData are those of (0, 0) and
// (MapWidth, MapHeight). CalcPixelCoords rounds to the nearest corner.
// Example: an image of 600 x 400 pixels whose corners are 50 N 5 E and
// 40 N 15 E (linear in both) puts pixel (300, 200) at 45 N 10 E, and the
// centre of pixel (0, 0) at 49.9875 N 5.0083 E, half a pixel inside both edges.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/vrkbase.h"
#include "platform/classes.h"
#include "platform/controls.h"
#include "platform/graphics.h"
#include "platform/textfile.h"

namespace vrk {

class TTimer;

class EVRKGeoMapError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// Calibration models: a parabolic interpolation between graticule lines, a
// biquadratic polynomial, a conformal conic projection and Miller's cylindrical
// projection fit the calibration points; cmGeoreference converts exactly
// through the image's coordinate system (TCalibData::CoordSystem).
enum TCalibModel : std::uint8_t {
  cmParabolicIp, cmBiquadraticPn, cmConicConformal, cmMillerCylindrical, cmGeoreference
};
// A graticule line runs along a meridian or a parallel.
enum TGratLineKind : std::uint8_t { gtlMeridian, gtlParallel };
// The corners of a map image, as CalibData lists them.
enum TCorners : std::uint8_t { gcoTopLeft, gcoBottomLeft, gcoBottomRight, gcoTopRight };

// The model names of the calibration file, in TCalibModel order.
inline constexpr std::string_view CalibModelNames[5] = {"parabolicip", "biquadraticpn", "conicconformal",
                                                        "millercylindrical", "georeference"};

// The affine transform of a georeferenced image: a pixel corner (px, py)
// lies at x = T[0] + px T[1] + py T[2], y = T[3] + px T[4] + py T[5] in the
// image's coordinate system.
using TGeoTransform = std::array<double, 6>;

// Most graticule lines, points on one line, and calibration points a calibration holds.
inline constexpr int kMaxGratLines = 25;
inline constexpr int kMaxGratLinePoints = 10;
inline constexpr int kMaxCalQuads = 200;

// A fixed number of entries indexed 1..N; an index outside raises std::out_of_range.
template <typename T, int N>
class TOneBasedArray {
public:
  // Number of entries.
  static constexpr int Capacity = N;
  // Entry i, 1..N.
  T& operator[](int i) { return items_.at(static_cast<std::size_t>(i - 1)); }
  const T& operator[](int i) const { return items_.at(static_cast<std::size_t>(i - 1)); }

private:
  std::array<T, N> items_{};
};

// A position as latitude and longitude in degrees.
struct TLatLong {
  // Latitude and longitude in degrees.
  double Lat = 0;
  double Long = 0;
  // Equal in both.
  friend bool operator==(const TLatLong&, const TLatLong&) = default;
};
// Indexed by TCorners.
using TCoords = std::array<TLatLong, 4>;

// A graticule calibration line: a meridian (Value is its longitude) or a
// parallel (its latitude) through up to 10 image pixels.
struct TGratLine {
  // Meridian or parallel.
  TGratLineKind Kind = gtlMeridian;
  // Its longitude or latitude in degrees.
  double Value = 0;
  // Number of points.
  int NumPoints = 0;
  // The image pixels on the line.
  TOneBasedArray<TPoint, kMaxGratLinePoints> Points;
};

// A calibration point ("calquad"): a position and its image pixel.
struct TCalQuad {
  // Latitude and longitude in degrees.
  double Lat = 0;
  double Long = 0;
  // The image pixel.
  int X = 0;
  int Y = 0;
  // Equal in all four.
  friend bool operator==(const TCalQuad&, const TCalQuad&) = default;
};

// The calibration of a map image: its image file, the calibration points and what the map
// covers.
struct TCalibData {
  // File name of the map image.
  std::string MapImageName;
  // Title of the map.
  std::string Caption;
  // Positions of the image's corners (see the pixel convention above).
  TCoords Corners{};
  double Resolution = 0;  // metres per pixel along the middle row
  // The graticule lines, 1..NumGratLines.
  int NumGratLines = 0;
  TOneBasedArray<TGratLine, kMaxGratLines> GratLines;
  // The calibration points, 1..NumCalQuads.
  int NumCalQuads = 0;
  TOneBasedArray<TCalQuad, kMaxCalQuads> CalQuads;
  // The image's coordinate system (WKT; empty for none) and transform, which
  // the exact model converts through.
  std::string CoordSystem;
  TGeoTransform GeoTransform{};
  // The size of the image the georeference belongs to: PROJ chooses the
  // conversion that serves the whole of it.
  int GeoWidth = 0;
  int GeoHeight = 0;
  // The largest error of the model in pixels over the whole image, where it
  // could be measured (against the exact conversion, or at the image's ground
  // control points); negative when not known, as for a hand calibration.
  double FitError = -1;
};
// Equal in everything in use: entries beyond the counts are not compared.
bool operator==(const TCalibData& a, const TCalibData& b);

// Draws over a generated blank map before it is saved.
using TDrawEmptyMapProc =
    std::function<void(TObject* sender, TCanvas& canvas, double latLow, double longLow,
                       double latHigh, double longHigh, int width, int height)>;

// Whether the position lies strictly inside the quadrilateral of the corners.
bool PositionInMap(double lat, double lon, const TCoords& corners);

// Writes the whole calibration file content to an open text file.
void WriteRawCalDataToOpenXMLFile(TextFile& f, bool withHeader, const std::string& id,
                                  const TCalibData& calData, TCalibModel model);
// Reads the calibration of the root with the given id (the first root when id
// is empty) into calData and model, which change only when the whole element
// was read. False when the file cannot be opened, the stream is null or no
// such root exists; malformed content raises EVRKGeoMapError.
bool ParseCalibData(const std::string& fileName, const std::string& id, TCalibData& calData,
                    TCalibModel& model);
bool ParseCalibData(TMemoryStream* stream, const std::string& id, TCalibData& calData,
                    TCalibModel& model);

// The calibration of one map image: its points, the model in force and the
// fits of all four models. Conversions never raise and never report a place
// that is not a finite number; a model without a usable fit converts nothing.
class TGeoCalibration {
public:
  // owner, when given, names the component in messages.
  explicit TGeoCalibration(const TComponent* owner = nullptr);
  ~TGeoCalibration();
  TGeoCalibration(const TGeoCalibration&) = delete;
  TGeoCalibration& operator=(const TGeoCalibration&) = delete;

  // The calibration record.
  const TCalibData& CalibData() const { return data_; }
  // Takes the record (counts clamped to the tables) and refits every model.
  void SetCalibData(const TCalibData& value);
  // Takes a record and its model at once, as a reader does.
  void Assign(const TCalibData& value, TCalibModel model);
  // Sets the image file's name in the record.
  void SetMapImageName(const std::string& name) { data_.MapImageName = name; }
  // Sets the map's title in the record.
  void SetCaption(const std::string& caption) { data_.Caption = caption; }

  // The model in force.
  TCalibModel CalibModel() const { return model_; }
  void SetCalibModel(TCalibModel value);

  // Size of the map image in pixels; the extents and the conic fit's start depend on it.
  int MapWidth() const { return mapWidth_; }
  // Height of the map image in pixels.
  int MapHeight() const { return mapHeight_; }
  // Sets the image size the extents refer to.
  void SetMapSize(int width, int height);

  // Adds a point of a graticule line; false when the tables are full.
  bool AddCalibPoint(TGratLineKind kind, double value, int x, int y);
  // Adds a calibration point; false when the table is full.
  bool AddCalibPoint(double lat, double lon, int x, int y);
  // Removes a point of a graticule line; false when there is none.
  bool RemoveCalibPoint(TGratLineKind kind, double value, int x, int y);
  // Removes the calibration point at the pixel; false when there is none.
  bool RemoveCalibPoint(int x, int y);
  // Puts the point removed last back.
  void RestoreLastDeletedCalPoint();
  // Drops every point and line.
  void ClearCalibData();
  // Refits every model to the points.
  void RecalcCalibration();

  // Whether the model in force has a usable fit.
  bool CalibrationValid() const;

  // The position of map pixel (x, y), that is of its top-left corner; valid
  // false (and 0) while the model has no usable fit.
  double CalcLatitude(int x, int y, bool& valid) const;
  double CalcLatitude(const TPoint& p, bool& valid) const { return CalcLatitude(p.X, p.Y, valid); }
  double CalcLongitude(int x, int y, bool& valid) const;
  double CalcLongitude(const TPoint& p, bool& valid) const { return CalcLongitude(p.X, p.Y, valid); }
  // The map pixel (corner) nearest to the position, halves to even; false (x
  // and y 0) when the model cannot place the position.
  bool CalcPixelCoords(double lat, double lon, int& x, int& y) const;
  // The position unrounded, as CalcPixelCoords finds it.
  bool CalcPixelPosition(double lat, double lon, double& x, double& y) const;

  // The largest error in pixels of the model in force over the whole image:
  // measured against the exact conversion when the record holds a coordinate
  // system, otherwise as recorded (TCalibData::FitError); negative when not known.
  double FitError() const;

  // Root mean square of the calibration points' misfit along x and y, in pixels (0 for
  // the graticule model).
  void CalibQuality(double& qualX, double& qualY) const;
  // Computes the corner positions and the resolution of CalibData.
  void CalcExtentsAndResolution();
  // Whether the position lies inside the map's corners.
  bool IsPositionWithinMap(double lat, double lon) const;

  // Refits the graticule model; false when it cannot be fitted.
  bool RecalcGratMat();
  // Refit the biquadratic, conic and Miller models.
  void CalcBiquadraticCalibration();
  void CalcConicCalibration();
  void CalcMillerCylCalibration();

  // The calibration file. Writers recompute the extents first; file names are
  // written through a temporary file that replaces the target when complete.
  void WriteCalDataToOpenXMLFile(TextFile& f, bool withHeader, const std::string& id);
  // Writes the calibration as XML to a file or a stream.
  void SaveCalDataAsXML(const std::string& fileName, const std::string& id);
  void SaveCalDataAsXML(TStream& stream, const std::string& id);
  // Readers take the calibration only when the whole element was read; false
  // (nothing changed) when the file cannot be opened or has no such root.
  bool LoadCalDataFromXML(const std::string& fileName, const std::string& id);
  bool LoadCalDataFromXML(TMemoryStream& stream, const std::string& id);
  // Reads the calibration of that identifier from an open file.
  bool ReadCalDataFromOpenXMLFile(TextFile& f, const std::string& id);

  // Draws a blank graticule map, saves it as a 16-colour bitmap and its
  // calibration beside it (the file name's extension replaced by ".bmp" and
  // ".xml"), takes the map size and loads the calibration. Returns the name
  // of the calibration file.
  std::string CreateAndLoadEmptyMap(const std::string& fileName, double latLow, double longLow,
                                    double latHigh, double longHigh, double latStep,
                                    double longStep, int width, int height,
                                    const TDrawEmptyMapProc& drawProc, TObject* sender = nullptr);

  // "Component "<Name>": ", the start of every message.
  std::string MessagePrefix() const;

  // Called after every change of the points, the model or the record.
  std::function<void()> OnChange;

private:
  struct Fits;

  // CalcPixelPosition's position and its pixel, rounded once for both callers.
  bool PixelPosition(double lat, double lon, double& x, double& y, int& ix, int& iy) const;
  void RefitAll();
  void Changed();
  void Raise(const std::string& text) const;

  const TComponent* owner_;
  TCalibData data_;
  TCalibModel model_ = cmBiquadraticPn;
  int mapWidth_ = 0;
  int mapHeight_ = 0;
  std::unique_ptr<Fits> fits_;
};


// ==== Landmarks ==========================================================================

// Symbols of landmarks.
enum TLandMarkElement : std::uint8_t {
  lmCross, lmSquare, lmTriangle, lmCircle, lmArrowFrom, lmArrowTo, lmCrossBox, lmSpade, lmUserDef
};
// Names of the symbols, in TLandMarkElement order.
inline constexpr std::string_view LMTypeNames[9] = {"Cross",   "Square",   "Triangle",
                                                    "Circle",  "ArrowFrom", "ArrowTo",
                                                    "CrossBox", "Spade",   "User-Defined"};
// What a landmark action does.
enum TLandMarkAction : std::uint8_t { lmaAdd, lmaRemove };

// A landmark name of at most 15 characters; longer names are cut when stored.
using TLMIdentifier = std::string;
// Longest landmark name.
inline constexpr int kMaxLMNameLength = 15;

// A named place shown on a map with a symbol.
struct TLandMark {
  // Position in degrees and height in metres.
  double Lat = 0;
  double Long = 0;
  double Height = 0;
  // Class 0..255, which can be shown or hidden.
  std::uint8_t Class = 0;
  // A tag of the program's.
  std::int32_t UserTag = 0;
  // Symbol.
  TLandMarkElement Element = lmCross;
  std::int32_t Size = 7;  // half the symbol's width in pixels
  // Colours of the symbol.
  TColor ColorFg = static_cast<TColor>(0xFF0000);
  TColor ColorBg = static_cast<TColor>(0xFFFFFF);
  bool Transp = false;  // outline only
  std::int32_t Dir = 0;  // degrees clockwise from north
  std::int32_t Leng = 10;  // arrow length in pixels
  // Name shown beside the symbol.
  TLMIdentifier Name;
  double Date = 0;  // TDateTime
  // Equal in every field.
  friend bool operator==(const TLandMark&, const TLandMark&) = default;
};

// Asked before a landmark is added or removed; clear allowed to refuse.
using TLandMarkActionEvent = std::function<void(TObject* sender, bool& allowed, TLandMarkAction action,
                                                const TLandMark& landMarkData)>;
// Asked to draw a landmark at aPoint; set handled when drawn.
using TDrawLandMarkEvent = std::function<void(TObject* sender, bool& handled, TCanvas& canvas,
                                              TPoint aPoint, const TLandMark& landMarkData)>;

// Draws a landmark symbol centred on (x, y).
void DrawLandMarkSymbolOnCanvas(TCanvas& canvas, int x, int y, TLandMarkElement element,
                                TColor colorFg, TColor colorBg, int size, int dir, int leng,
                                bool transp);
// The symbol about a position between pixels: where the canvas draws finer
// than a pixel (SubPixel) its shape there, else rounded to the form above.
void DrawLandMarkSymbolOnCanvasF(TCanvas& canvas, double x, double y, TLandMarkElement element,
                                 TColor colorFg, TColor colorBg, int size, int dir, int leng, bool transp);

// ==== Landmark symbol repository ===========================================================

// A landmark symbol style: what DrawLandMarkSymbolOnCanvas needs, a name of
// at most 40 characters and a category.
struct TSymbol {
  // Symbol and its half width in pixels.
  TLandMarkElement Element = lmCross;
  std::int32_t Size = 8;
  // Colours of the symbol.
  TColor ColorFg = clBlack;
  TColor ColorBg = static_cast<TColor>(0x0000FF);
  // Outline only.
  bool Transp = false;
  // Direction in degrees clockwise from north, and arrow length in pixels.
  std::int32_t Dir = 90;
  std::int32_t Leng = 40;
  // Name of the style.
  std::string Name;
  // Category of the style.
  std::int32_t Category = 0;
  // Equal in every field.
  friend bool operator==(const TSymbol&, const TSymbol&) = default;
};
// Longest style name.
inline constexpr int kMaxSymbolNameLength = 40;

// The style a new entry takes.
TSymbol DefaultSymbolRecord();

// A numbered list (1..NumEntries) of symbol styles with a backup copy, kept
// as an XML file (element set "lmsymbols").
class TSymbolRepository : public TComponent {
public:
  // An empty repository owned by owner, which deletes it.
  explicit TSymbolRepository(TComponent* owner);
  ~TSymbolRepository() override;
  std::string ClassName() const override { return "TSymbolRepository"; }
  void Assign(const TPersistent* source) override;

  // Number of styles.
  int NumEntries() const { return static_cast<int>(entries_.size()); }
  // New entries are the default style; a negative count is ignored.
  void SetNEntries(int n);
  // The default style outside 1..NumEntries.
  TSymbol GetValues(int index) const;
  void SetValues(int index, const TSymbol& symbol);
  // Removes every style.
  void Clear();
  // Keeps a copy of the styles, and takes the copy back.
  void Backup();
  // Takes the backup copy back.
  void Restore();
  // Number of styles in the copy.
  int BackupCount() const { return static_cast<int>(backup_.size()); }

  // Written through a temporary file that replaces the target when complete.
  void StoreOnFile(const std::string& fileName, const std::string& id) const;
  // The entries are replaced only by a whole, well-formed element; false
  // (nothing changed) for a missing file or root or malformed content.
  bool LoadFromFile(const std::string& fileName, const std::string& id);
  // Reads the styles of that identifier from an open file.
  bool ReadFromOpenXMLFile(TextFile& f, const std::string& id);

protected:
  void AssignTo(TPersistent* dest) const override;

private:
  std::vector<TSymbol> entries_;
  std::vector<TSymbol> backup_;
};

// ==== Country table ====================================================================

// A country or territory and its capital. Codes are lower case: FIPS 10-4,
// ISO 3166-1 alpha-2 and alpha-3. Positions in degrees, north and east
// positive; a country without a capital has an empty Capital placed at its
// centre. CapElev is in metres, 0 where unknown.
struct TCountryRec {
  std::string_view Name;  // at most 40 characters
  // Codes.
  std::string_view FIPS;
  std::string_view ISO2;
  std::string_view ISO3;
  // Position of the country's centre.
  double Lat;
  double Long;
  std::string_view Capital;  // at most 31 characters
  // Position of the capital and its elevation.
  double CapLat;
  double CapLong;
  std::int32_t CapElev;
};

// The countries and territories by English name, "Afghanistan" to "Zimbabwe".
extern const std::array<TCountryRec, 231> CountryData;

// ==== The map control ==================================================================

// What of the graticule is drawn: nothing, its points, its lines, or both.
enum TShowGrat : std::uint8_t { sgNone, sgPoints, sgLines, sgPointsAndLines };

// One slot of the zoom history.
struct TZoomStackEntry {
  // Top-left map pixel shown.
  std::int32_t X = 0;
  std::int32_t Y = 0;
  // Magnification then.
  double Magnification = 0;
  // Equal in all three.
  friend bool operator==(const TZoomStackEntry&, const TZoomStackEntry&) = default;
};

using TZoomPanEvent = std::function<void(TObject* sender)>;
// How a load begun by TGeoMap::BeginLoadGeoMapImage ended.
struct TMapLoadResult {
  // The new map was taken, and whether calibrated by its georeference.
  bool Loaded = false;
  // The new map came calibrated by its georeference.
  bool Calibrated = false;
  // CancelMapLoad ended it.
  bool Cancelled = false;
  // Why the map was not taken.
  std::string Error;
};
// Told on the GUI thread when a load begun by BeginLoadGeoMapImage ends.
using TMapLoadedEvent = std::function<void(TObject* sender, const TMapLoadResult& result)>;
// Not the chart's TRenderEvent, which hands over a canvas pointer and an origin.
using TMapRenderEvent = std::function<void(TObject* sender, TCanvas& canvas)>;
using TMapImgRequestEvent = std::function<void(TObject* sender, std::string& fileName)>;
// APoint is a map-image pixel.
using TOnRubberBandActionEvent = std::function<void(TObject* sender, TPoint aPoint)>;

// The largest map image the control takes by default, in pixels.
inline constexpr long long kMaxMapImagePixels = 38000000;

namespace detail {
class MapTiles;
struct TMapDecode;
}

// Shows a map image at a magnification and scroll position with the
// graticule of its calibration, its calibration points and a frame, and
// pans, zooms and selects with the mouse. Positions are control pixels
// unless called map pixels (the map image's own).
class TGeoMap : public TCustomControl {
public:
  // An empty map control owned by owner, which deletes it.
  explicit TGeoMap(TComponent* owner);
  ~TGeoMap() override;
  std::string ClassName() const override { return "TGeoMap"; }
  TAccessibleRole AccessibleRole() const override { return arGraphic; }
  std::string CaptionForAccessibility() const override;
  // The image, its calibration and the area in view.
  std::string AccessibleDescription() const override;
  TPoint MinimumSize() const override;

  // ---- Published properties ----
  // Whether dragging pans the map (MouseAction maPan).
  bool AllowPan() const { return GetAllowPan(); }
  bool GetAllowPan() const { return mouseAction_ == maPan; }
  void SetAllowPan(bool value);
  // Smooths the scaled picture.
  bool AntiAlias() const { return antiAlias_; }
  void SetAntiAlias(bool value);
  // Draws the overlays (graticule, calibration points, landmarks and what
  // OnDataRendered draws) smoothly, lines and points where their positions
  // lie between pixels; off by default, so that they keep to whole pixels.
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool value);
  // Magnification below which the map is drawn from reduced copies of the image.
  double CacheMagLimit() const { return cacheMagLimit_; }
  void SetCacheMagLimit(double value);
  // Colour around the map image.
  TColor ColorBackGnd() const { return colorBackGnd_; }
  void SetColorBakGnd(TColor value);
  // Colour of the graticule lines.
  TColor ColorGraticule() const { return colorGraticule_; }
  void SetColorGratLine(TColor value);
  // Colour of the calibration points.
  TColor ColorCalibPoints() const { return colorCalibPoints_; }
  void SetColorGratPoints(TColor value);
  // Colour of the frame.
  TColor ColorFrame() const { return colorFrame_; }
  void SetColorFrame(TColor value);
  // Keeps panning inside the map image.
  bool ConfinePanToMapImage() const { return confinePan_; }
  void SetConfinePan(bool value);
  // Text shown while no map is loaded.
  const std::string& EmptyMsg() const { return emptyMsg_; }
  void SetEmptyMsg(const std::string& value);
  // Frame of the control.
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // Spacing of the drawn graticule in degrees.
  double GratLineDist() const { return gratLineDist_; }
  void SetGratLineDist(double value);
  // What dragging with the mouse does.
  TMouseActMode MouseAction() const { return mouseAction_; }
  void SetMouseAction(TMouseActMode value);
  // What of the graticule is drawn.
  TShowGrat ShowGraticule() const { return showGrat_; }
  void SetShowGrat(TShowGrat value);

  // Fired after a zoom or pan, while a map loads, after the map is drawn, when an image file is needed, and as a rubber band starts, moves and ends.
  TZoomPanEvent OnZoomPan;
  TProgressEvent OnDataLoading;
  TMapRenderEvent OnDataRendered;
  TMapImgRequestEvent OnMapImageRequest;
  TOnRubberBandActionEvent OnBeginRubberBand;
  TOnRubberBandActionEvent OnContinueRubberBand;
  TOnRubberBandActionEvent OnEndRubberBand;

  // ---- View state ----
  // Control pixels per map pixel.
  double Magnification() const { return magnification_; }
  void SetMagnification(double value);
  // The map pixel at the control's top left.
  TPoint TopLeft() const { return topLeft_; }
  void SetTopLeft(const TPoint& p);
  // While on, changes do not repaint.
  bool SuppressPaint() const { return suppressPaint_; }
  void SetSuppressPaint(bool value);
  // With more landmarks than this in view, a random sample of about this many is drawn,
  // the same for every repaint of one view.
  int RandSampleLimit() const { return randSampleLimit_; }
  void SetRandSampleLimit(int value);
  // Pans so that the map pixel lies in the middle of the control.
  void BringMapPixelToCenter(const TPoint& p);
  // Pans so that the position lies in the middle of the control.
  void BringLocationToCenter(double lat, double lon);
  // Pans so that the map fills the control where it can.
  void PanMapToFillWindow();
  // Zooms so that the whole map fits the control.
  void ZoomFitPage();
  // Fires OnZoomPan.
  void DoZoomPanEvent();

  // ---- Map image ----
  // The largest map image taken, in pixels (checked from a file's header
  // before it is decoded); a program that has the memory raises it. The
  // picture readers' own limit does not apply to map images.
  long long MaxMapPixels() const { return maxMapPixels_; }
  void SetMaxMapPixels(long long value);
  // The memory the map image and its reduced copies may hold, in bytes; what
  // is beyond waits in a scratch file. 0, the default: all in memory.
  std::int64_t MapMemoryBudget() const { return memoryBudget_; }
  void SetMapMemoryBudget(std::int64_t bytes);
  // The folder of that scratch file; empty, the default: TMPDIR, or /tmp
  // without it. Taken by the next load.
  const std::string& MapScratchFolder() const { return scratchFolder_; }
  void SetMapScratchFolder(const std::string& folder) { scratchFolder_ = folder; }
  // The reduced copies are made while a load runs and are all there when it
  // has ended; this returns at once, and stays for programs that waited.
  void WaitForMapLevels();
  // Name of the map image file.
  const std::string& MapImgName() const { return mapImgName_; }
  // Width of the map image in pixels.
  int MapWidth() const { return mapWidth_; }
  // Height of the map image in pixels.
  int MapHeight() const { return mapHeight_; }
  // Loads a ".bmp", ".jpg" or ".jpeg" file; a load either succeeds whole or
  // raises and leaves the previous map and view as they were. A missing file
  // empties the map.
  void SetMapImgName(const std::string& fileName);
  // Loads a map image of any kind the map reads (also TIFF, PNG and JPEG
  // 2000) as a new map captioned by its file name. An image that carries a
  // georeference (GeoTIFF, or a world file beside it) opens calibrated: with
  // the point model that fits it best, or with the exact model where no
  // point model is within half a pixel everywhere; ground control points
  // become calibration points. Others open with no calibration points.
  // Raises and changes nothing when the file cannot be used. True when calibrated.
  bool LoadGeoMapImage(const std::string& fileName);
  // LoadGeoMapImage on a worker thread: returns at once, and the map, its
  // calibration and its view stay as they were until the load has ended.
  // Meanwhile the control shows the new image whole, its rows as they are
  // decoded (the map shown before until the first are there), with the
  // progress beneath; OnDataLoading reports the progress from the event
  // loop, and OnMapLoaded tells how the load ended. A load begun while
  // another runs cancels that one first.
  void BeginLoadGeoMapImage(const std::string& fileName);
  // Whether a load begun by BeginLoadGeoMapImage has not yet been taken.
  bool MapLoading() const { return load_ != nullptr; }
  // Its progress, 0..100.
  int MapLoadProgress() const;
  // Waits for that load to end and takes it, as the event loop would.
  void FinishMapLoad();
  // Fired on the program's thread when a load begun by BeginLoadGeoMapImage has ended.
  TMapLoadedEvent OnMapLoaded;
  // Ends the load under way: a BeginLoadGeoMapImage load ends as cancelled,
  // and a blocking one (CancelMapLoad called from OnDataLoading, or from an
  // event the program handles there) raises EVRKGeoMapError; either way the
  // map shown before stays.
  void CancelMapLoad();
  // The largest error, in pixels, that a calibration from ground control
  // points may have (CalibFitError); a worse one makes LoadGeoMapImage raise,
  // naming the error. Infinity opens every such map with its error stated.
  double MaxGeorefError() const { return maxGeorefError_; }
  void SetMaxGeorefError(double pixels);
  // Shows a copy of bitmap as the map image.
  void SetMapBitMap(const TBitmap& bitmap);
  // Renames the map image file; false when it cannot.
  bool RenameMapImg(const std::string& newName);
  // Drops the map image and its calibration points.
  void Clear();
  // The whole map image as one 32-bit bitmap, put together when asked for.
  const TBitmap& MapImage() const;

  // ---- Conversions ----
  // The map pixel (corner) nearest to a control pixel, and the control pixel of a map pixel.
  TPoint ControlToMapImage(const TPoint& p) const;
  TPoint MapImageToControl(const TPoint& p) const;
  // The map pixel of the last click.
  TPoint LastMClickPos() const { return lastMClick_; }
  // Position of the last click.
  double GetLastMClickLatitude() const;
  double GetLastMClickLongitude() const;

  // ---- Zoom history ----
  // Pushes the current zoom and pan onto the history.
  void ZoomStateOnStack();
  // Goes back to history entry index.
  void ZoomHistory(int index);
  // History entry index.
  TZoomStackEntry GetZoomStackEntry(int index) const;
  // Empties the history.
  void ClearZoomHistory();

  // ---- Drawing ----
  // Builds the bitmap the map is drawn from.
  void ConstructInternalMapImg();
  // The map and its overlays onto c, at the control's size.
  void DrawMap(TCanvas& c, TBitmap* picture);
  // The control's picture on the clipboard.
  void CopyToClipboard();
  // The whole map image on the clipboard.
  void CopyEntireMapToClipboard();
  // Draws the map with its graticule scaled by scale with its top-left
  // corner at origin; a, b, c, d give the part of the map in map pixels
  // (left, top, right, bottom; all 0 for the whole map).
  void CopyToBMP(TBitmap& bitmap, const TPoint& origin, double scale, int a, int b, int c, int d);

  // ---- Printing (on the platform's printer) ----
  // Prints the view, scaled by scale, as a document of one page.
  void PrintIt(double scale);
  // Draws the view scaled by scale at (x, y) of the open printer's page; y
  // moves below what was drawn.
  void CopyToOpenPrinter(int& x, int& y, double scale);
  // Draws the map part area (map pixels) at (a, b) of the page, scaled by c percent.
  void CopyToOpenPrinter(const TRect& area, int a, int b, int c);
  // Draws the map part (a, b)-(c, d) at origin of the page, scaled by e percent.
  void CopyToOpenPrinter(const TPoint& origin, int a, int b, int c, int d, int e);
  // The size in printer pixels of the map part area printed at a percent.
  void CalcExtentsOfPrint(const TRect& area, int a, int& w, int& h) const;

  // ---- Box selection ----
  // Waits, with the program's events running, until the user has drawn a box
  // with the mouse; false when it was aborted (right button, Escape,
  // MouseBoxAbort, the control's destruction or the program's end).
  bool MouseBox(int& left, int& top, int& right, int& bottom);
  void MouseBoxAbort();

  // ---- Calibration (the control's own; changes repaint the map) ----
  // The calibration (owned).
  TGeoCalibration& Calibration() { return *calib_; }
  const TGeoCalibration& Calibration() const { return *calib_; }
  // The calibration record; the setter refits every model.
  const TCalibData& CalibData() const { return calib_->CalibData(); }
  void SetCalibData(const TCalibData& value) { calib_->SetCalibData(value); }
  // The model in force.
  TCalibModel CalibModel() const { return calib_->CalibModel(); }
  void SetCalibModel(TCalibModel value) { calib_->SetCalibModel(value); }
  // Calibration points and lines, as TGeoCalibration handles them.
  bool AddCalibPoint(TGratLineKind kind, double value, int x, int y) { return calib_->AddCalibPoint(kind, value, x, y); }
  bool AddCalibPoint(double lat, double lon, int x, int y) { return calib_->AddCalibPoint(lat, lon, x, y); }
  bool RemoveCalibPoint(TGratLineKind kind, double value, int x, int y) { return calib_->RemoveCalibPoint(kind, value, x, y); }
  bool RemoveCalibPoint(int x, int y) { return calib_->RemoveCalibPoint(x, y); }
  // Puts the point removed last back.
  void RestoreLastDeletedCalPoint() { calib_->RestoreLastDeletedCalPoint(); }
  // Drops every point and line.
  void ClearCalibData() { calib_->ClearCalibData(); }
  // Refits every model.
  void RecalcCalibration() { calib_->RecalcCalibration(); }
  // Position of a map pixel's top-left corner (see the pixel convention above).
  double CalcLatitude(int x, int y, bool& valid) const { return calib_->CalcLatitude(x, y, valid); }
  double CalcLatitude(const TPoint& p, bool& valid) const { return calib_->CalcLatitude(p, valid); }
  double CalcLongitude(int x, int y, bool& valid) const { return calib_->CalcLongitude(x, y, valid); }
  double CalcLongitude(const TPoint& p, bool& valid) const { return calib_->CalcLongitude(p, valid); }
  // The map pixel nearest to a position.
  bool CalcPixelCoords(double lat, double lon, int& x, int& y) const { return calib_->CalcPixelCoords(lat, lon, x, y); }
  // Root mean square misfit of the calibration points, in pixels.
  void CalibQuality(double& qualX, double& qualY) const { calib_->CalibQuality(qualX, qualY); }
  // The largest error of the calibration model in pixels, over the whole image.
  double CalibFitError() const { return calib_->FitError(); }
  // Computes the corners and the resolution.
  void CalcExtentsAndResolution() { calib_->CalcExtentsAndResolution(); }
  // Whether the position lies inside the map.
  bool IsPositionWithinMap(double lat, double lon) const { return calib_->IsPositionWithinMap(lat, lon); }
  // Refit single models.
  bool RecalcGratMat() { return calib_->RecalcGratMat(); }
  // Refits the biquadratic model.
  void CalcBiquadraticCalibration() { calib_->CalcBiquadraticCalibration(); }
  // Refits the conic model.
  void CalcConicCalibration() { calib_->CalcConicCalibration(); }
  // Refits the Miller model.
  void CalcMillerCylCalibration() { calib_->CalcMillerCylCalibration(); }

  // ---- Calibration file ----
  // The calibration file's name.
  const std::string& CalDatName() const { return calDatName_; }
  void SetCalDatName(const std::string& fileName);
  // Writes the calibration as XML to an open file, a file or a stream.
  void WriteCalDataToOpenXMLFile(TextFile& f, bool withHeader, const std::string& id);
  // Writes the calibration as XML to a file or a stream.
  void SaveCalDataAsXML(const std::string& fileName, const std::string& id);
  void SaveCalDataAsXML(TStream& stream, const std::string& id);
  // The calibration and the image it names are taken together or not at all.
  bool LoadCalDataFromXML(const std::string& fileName, const std::string& id);
  bool LoadCalDataFromXML(TMemoryStream& stream, const std::string& id);
  // Reads the calibration of that identifier from an open file.
  bool ReadCalDataFromOpenXMLFile(TextFile& f, const std::string& id);
  // Draws a blank map with a graticule, saves it with its calibration and loads it.
  void CreateAndLoadEmptyMap(const std::string& fileName, double latLow, double longLow,
                             double latHigh, double longHigh, double latStep, double longStep,
                             int width, int height, const TDrawEmptyMapProc& drawProc);

  // ---- Landmarks ----
  // Asked before a landmark is added or removed, and to draw one.
  TLandMarkActionEvent OnLandMarkAction;
  TDrawLandMarkEvent OnDrawLandmark;
  // Number of landmarks.
  int NumLandMarks() const { return static_cast<int>(landmarks_.size()); }
  // Room held for landmarks: steps of 1000.
  int LandMarkCapacity() const { return lmCapacity_; }
  // Adds a landmark with the default attributes, with a name and date, or with every attribute.
  void AddLandMark(double lat, double lon, double height);
  void AddLandMark(double lat, double lon, double height, TLMIdentifier& name, double date);
  void AddLandMark(double lat, double lon, double height, TLandMarkElement element,
                   std::uint8_t lmClass, TLMIdentifier& name, double date, int userTag,
                   TColor colorFg, TColor colorBg, int size, bool transp, int dir, int leng);
  // A class of -1, below -1 or above 255 means every class.
  int RemoveLandMark(double lat, double lon, int lmClass, double radius);
  int RemoveLandMark(const TRectDouble& area, int lmClass);
  int RemoveLandMark(double lat, double lon, int lmClass);
  void RemoveLastLandMark();
  void RemoveAllLandMarks(std::uint8_t lmClass);
  void RemoveAllLandMarks();
  // Index of the landmark at the position of that class, 0 when none.
  int FindLandMark(double lat, double lon, int lmClass) const;
  // An index outside 1..NumLandMarks gives the landmark defaults.
  TLandMark GetLandMarkData(int index) const;
  void SetLandMarkData(int index, const TLandMark& lm);
  // Whether the landmarks of a class are drawn.
  bool GetClassVisibility(std::uint8_t lmClass) const { return classVisible_[lmClass]; }
  void SetClassVisibility(std::uint8_t lmClass, bool visible);
  // Index of the highlighted landmark, 0 for none.
  int HighLM() const { return highLM_; }
  void SetHighLM(int index);
  // Colours and outline mode of the highlighted landmark.
  void SetHighLightProperties(TColor colorFg, TColor colorBg, bool transp);
  // The attributes the short AddLandMark forms take.
  const TLandMark& LandMarkDefaults() const { return lmDefaults_; }
  // Writes the landmarks to a file.
  void SaveLandmarks(const std::string& fileName, const std::string& id);
  // Writes the landmarks to an open file.
  void WriteLandMarksToOpenXMLFile(TextFile& f, bool withHeader, const std::string& id);
  // The landmarks are replaced only by a whole, well-formed element; false
  // (nothing changed) for a missing file or root or malformed content.
  bool LoadLandMarks(const std::string& fileName, const std::string& id);
  // Reads the landmarks of that identifier from an open file.
  bool ReadLandMarksFromOpenXMLFile(TextFile& f, const std::string& id);
  // The landmarks drawn at the last paint.
  int LandMarksDrawn() const { return lmDrawn_; }

protected:
  void Paint() override;
  void PaintFigure(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;

private:
  struct BoxState;
  struct LoadJob;

  void RequestPaint();
  void TakeCalibration(const TCalibData& data, TCalibModel model);
  // Parses into a temporary, taken only when whole.
  using TCalibParser = std::function<bool(TCalibData& data, TCalibModel& model)>;
  bool TakeParsedCalibration(const TCalibParser& parse);
  // No image: the map shows its empty message.
  void DropMapImage();
  void TakeMapImage(std::shared_ptr<detail::MapTiles> tiles, const std::string& name);
  detail::TMapDecode DecodeSettings() const;
  std::shared_ptr<detail::MapTiles> TilesFromFile(const std::string& fileName);
  // fileName, when given, is named in the message.
  void CheckMapSize(long long width, long long height, const std::string& fileName = "") const;
  void DrawGraticule(TCanvas& canvas);
  void DrawCalibMarker(TCanvas& canvas, int x, int y);
  void DrawCalibMarkerF(TCanvas& canvas, TPointF at);
  // The control position of a map position, unrounded: MapImageToControl rounds it.
  TPointF MapImageToControlF(double x, double y) const;
  // Composes the view into picture (32-bit, at least the control's size).
  void Compose(TBitmap& picture);
  // Draws the map's part of the view; returns the control pixels it covers.
  TRect DrawMapPart(TBitmap& picture, int width, int height);
  // A load begun by BeginLoadGeoMapImage: looked at from the event loop,
  // ended (taken or not) once its thread is done.
  void PollMapLoad();
  void EndMapLoad();
  // The image being loaded, as far as it came, in place of the map; false
  // while it has nothing to show.
  bool DrawLoadingImage(TBitmap& picture);
  void DrawLoadProgress(TCanvas& canvas);
  void XorRect(const TPoint& a, const TPoint& b);
  void XorLine(const TPoint& a, const TPoint& b);
  void BeginXor();
  void EndXor();
  void SetZoomPan(double magnification, const TPoint& topLeft);


  void AppendLandMark(const TLandMark& lm, bool ask);
  int RemoveMarked(const std::function<bool(const TLandMark&)>& matches);
  void ResetLandMarks();
  void DrawLandMarks(TCanvas& canvas);
  void DrawHighLM(TCanvas& canvas);
  bool OfferLandMark(const TLandMark& lm, TPointF at, TColor fg, TColor bg, bool transp, TCanvas& canvas);
  bool PlaceLandMark(const TLandMark& lm, const TCanvas& canvas, TPointF& at) const;

  std::vector<TLandMark> landmarks_;
  int lmCapacity_ = 1000;
  std::array<bool, 256> classVisible_;
  TLandMark lmDefaults_;
  int highLM_ = 0;
  TColor highFg_ = static_cast<TColor>(0xFF0000);
  TColor highBg_ = static_cast<TColor>(0x00FFFF);
  bool highTransp_ = false;
  int lmDrawn_ = 0;

  std::unique_ptr<TGeoCalibration> calib_;
  std::shared_ptr<detail::MapTiles> tiles_;
  mutable std::unique_ptr<TBitmap> wholeImage_;
  std::unique_ptr<TBitmap> drawImage_;
  long long maxMapPixels_ = kMaxMapImagePixels;
  std::int64_t memoryBudget_ = 0;
  double maxGeorefError_ = 0.5;
  bool cancelLoad_ = false;
  std::shared_ptr<LoadJob> load_;
  std::unique_ptr<TTimer> loadTimer_;
  std::string scratchFolder_;

  bool antiAlias_ = true;
  bool smooth_ = false;
  double cacheMagLimit_ = 2.0 / 3.0;
  TColor colorBackGnd_ = static_cast<TColor>(0xC0C0C0);
  TColor colorGraticule_ = static_cast<TColor>(0xFF0000);
  TColor colorCalibPoints_ = static_cast<TColor>(0x0000FF);
  TColor colorFrame_ = clBlack;
  bool confinePan_ = true;
  std::string emptyMsg_ = "GeoMap: empty";
  TFrameStyle frameStyle_ = fsSimple;
  double gratLineDist_ = 0;
  TMouseActMode mouseAction_ = maPan;
  TShowGrat showGrat_ = sgNone;

  double magnification_ = 1.0;
  TPoint topLeft_;
  bool suppressPaint_ = false;
  int randSampleLimit_ = 20000;
  std::string mapImgName_;
  int mapWidth_ = 0;
  int mapHeight_ = 0;
  std::string calDatName_;

  std::array<TZoomStackEntry, 16> zoomStack_{};
  int zoomPointer_ = 1;

  // Mouse state.
  TPoint lastMClick_;
  std::shared_ptr<BoxState> box_;
  bool zoomWindow_ = false;
  TPoint zoomAnchor_, zoomCorner_;
  bool dragging_ = false;
  TPoint dragStart_, dragStartTopLeft_;
  bool rubberBand_ = false;
  TPoint bandStart_, bandEnd_;
};

namespace detail {
// The readers behind the public ones, raising with the given message prefix.
bool ParseCalibFile(const std::string& fileName, const std::string& id, const std::string& prefix,
                    TCalibData& calData, TCalibModel& model);
bool ParseCalibStream(TStream& stream, const std::string& id, const std::string& prefix,
                      TCalibData& calData, TCalibModel& model);
bool ParseCalibTextFile(TextFile& f, const std::string& id, const std::string& prefix,
                        TCalibData& calData, TCalibModel& model);
// ParseCalibFile for a map that loads the image: when imageRequired, an image
// that is found nowhere raises, naming the folders searched; otherwise the
// name is left as stored, for the program's OnMapImageRequest to find.
bool ParseMapCalibFile(const std::string& fileName, const std::string& id, const std::string& prefix,
                       bool imageRequired, TCalibData& calData, TCalibModel& model);
// The name a calibration file stores for an image: relative to the file's
// folder when the image exists, otherwise as given.
std::string StoredMapImageName(const std::string& calFileName, const std::string& imageName);
// The image a calibration file names (relative to its folder, or absolute;
// an absolute one that has gone is looked for beside the file); empty, with
// the folders searched, when it is nowhere.
std::string FindMapImage(const std::string& calFileName, const std::string& storedName,
                         std::vector<std::string>& searched);
// Draws the blank map, writes its bitmap and calibration files and returns
// the calibration file's name; raises EVRKGeoMapError (with prefix) for an
// empty area or a size beyond the map image limit.
std::string WriteEmptyMap(const std::string& fileName, double latLow, double longLow,
                          double latHigh, double longHigh, double latStep, double longStep,
                          int width, int height, const TDrawEmptyMapProc& drawProc,
                          TObject* sender, const std::string& prefix);
// The element of a name of LMTypeNames (case ignored); lmCross for any other.
TLandMarkElement LandMarkElementFromName(std::string_view name);
}  // namespace detail

}  // namespace vrk

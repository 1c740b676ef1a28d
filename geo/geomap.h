#pragma once

// Calibrated map images. A calibration relates the pixels of a map image
// (column X to the right, row Y downwards, origin at the top-left corner) to
// latitude and longitude in degrees (north and east positive) through
// reference points and one of four models; it is kept as an XML file
// (element set "geomap") beside the image.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/vrkbase.h"
#include "platform/classes.h"
#include "platform/graphics.h"
#include "platform/textfile.h"

namespace vrk {

class EVRKGeoMapError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

enum TCalibModel : std::uint8_t { cmParabolicIp, cmBiquadraticPn, cmConicConformal, cmMillerCylindrical };
enum TGratLineKind : std::uint8_t { gtlMeridian, gtlParallel };
enum TCorners : std::uint8_t { gcoTopLeft, gcoBottomLeft, gcoBottomRight, gcoTopRight };

// The model names of the calibration file, in TCalibModel order.
inline constexpr std::string_view CalibModelNames[4] = {"parabolicip", "biquadraticpn",
                                                        "conicconformal", "millercylindrical"};

inline constexpr int kMaxGratLines = 25;
inline constexpr int kMaxGratLinePoints = 10;
inline constexpr int kMaxCalQuads = 200;

// A fixed number of entries indexed 1..N; an index outside raises std::out_of_range.
template <typename T, int N>
class TOneBasedArray {
public:
  static constexpr int Capacity = N;
  T& operator[](int i) { return items_.at(static_cast<std::size_t>(i - 1)); }
  const T& operator[](int i) const { return items_.at(static_cast<std::size_t>(i - 1)); }

private:
  std::array<T, N> items_{};
};

struct TLatLong {
  double Lat = 0;
  double Long = 0;
  friend bool operator==(const TLatLong&, const TLatLong&) = default;
};
// Indexed by TCorners.
using TCoords = std::array<TLatLong, 4>;

// A graticule calibration line: a meridian (Value is its longitude) or a
// parallel (its latitude) through up to 10 image pixels.
struct TGratLine {
  TGratLineKind Kind = gtlMeridian;
  double Value = 0;
  int NumPoints = 0;
  TOneBasedArray<TPoint, kMaxGratLinePoints> Points;
};

// A calibration point ("calquad"): a position and its image pixel.
struct TCalQuad {
  double Lat = 0;
  double Long = 0;
  int X = 0;
  int Y = 0;
  friend bool operator==(const TCalQuad&, const TCalQuad&) = default;
};

struct TCalibData {
  std::string MapImageName;
  std::string Caption;
  TCoords Corners{};
  double Resolution = 0;  // metres per pixel along the middle row
  int NumGratLines = 0;
  TOneBasedArray<TGratLine, kMaxGratLines> GratLines;
  int NumCalQuads = 0;
  TOneBasedArray<TCalQuad, kMaxCalQuads> CalQuads;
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

  const TCalibData& CalibData() const { return data_; }
  // Takes the record (counts clamped to the tables) and refits every model.
  void SetCalibData(const TCalibData& value);
  // Takes a record and its model at once, as a reader does.
  void Assign(const TCalibData& value, TCalibModel model);
  void SetMapImageName(const std::string& name) { data_.MapImageName = name; }

  TCalibModel CalibModel() const { return model_; }
  void SetCalibModel(TCalibModel value);

  // Size of the map image in pixels; the extents and the conic fit's start depend on it.
  int MapWidth() const { return mapWidth_; }
  int MapHeight() const { return mapHeight_; }
  void SetMapSize(int width, int height);

  bool AddCalibPoint(TGratLineKind kind, double value, int x, int y);
  bool AddCalibPoint(double lat, double lon, int x, int y);
  bool RemoveCalibPoint(TGratLineKind kind, double value, int x, int y);
  bool RemoveCalibPoint(int x, int y);
  void RestoreLastDeletedCalPoint();
  void ClearCalibData();
  void RecalcCalibration();

  // Whether the model in force has a usable fit.
  bool CalibrationValid() const;

  double CalcLatitude(int x, int y, bool& valid) const;
  double CalcLatitude(const TPoint& p, bool& valid) const { return CalcLatitude(p.X, p.Y, valid); }
  double CalcLongitude(int x, int y, bool& valid) const;
  double CalcLongitude(const TPoint& p, bool& valid) const { return CalcLongitude(p.X, p.Y, valid); }
  // False (x and y 0) when the model cannot place the position.
  bool CalcPixelCoords(double lat, double lon, int& x, int& y) const;

  void CalibQuality(double& qualX, double& qualY) const;
  void CalcExtentsAndResolution();
  bool IsPositionWithinMap(double lat, double lon) const;

  bool RecalcGratMat();
  void CalcBiquadraticCalibration();
  void CalcConicCalibration();
  void CalcMillerCylCalibration();

  // The calibration file. Writers recompute the extents first; file names are
  // written through a temporary file that replaces the target when complete.
  void WriteCalDataToOpenXMLFile(TextFile& f, bool withHeader, const std::string& id);
  void SaveCalDataAsXML(const std::string& fileName, const std::string& id);
  void SaveCalDataAsXML(TStream& stream, const std::string& id);
  // Readers take the calibration only when the whole element was read; false
  // (nothing changed) when the file cannot be opened or has no such root.
  bool LoadCalDataFromXML(const std::string& fileName, const std::string& id);
  bool LoadCalDataFromXML(TMemoryStream& stream, const std::string& id);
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

namespace detail {
// The readers behind the public ones, raising with the given message prefix.
bool ParseCalibFile(const std::string& fileName, const std::string& id, const std::string& prefix,
                    TCalibData& calData, TCalibModel& model);
bool ParseCalibStream(TStream& stream, const std::string& id, const std::string& prefix,
                      TCalibData& calData, TCalibModel& model);
bool ParseCalibTextFile(TextFile& f, const std::string& id, const std::string& prefix,
                        TCalibData& calData, TCalibModel& model);
// Draws the blank map, writes its bitmap and calibration files and returns
// the calibration file's name; raises EVRKGeoMapError (with prefix) for an
// empty area or a size beyond the map image limit.
std::string WriteEmptyMap(const std::string& fileName, double latLow, double longLow,
                          double latHigh, double longHigh, double latStep, double longStep,
                          int width, int height, const TDrawEmptyMapProc& drawProc,
                          TObject* sender, const std::string& prefix);
}  // namespace detail

}  // namespace vrk

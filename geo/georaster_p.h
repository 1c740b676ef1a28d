#pragma once

// Map images that carry their georeference (GeoTIFF, or any image with a
// world file beside it), read through GDAL. The map's own, not installed:
// GDAL stays behind these few calls.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geo/geomap.h"
#include "geo/geomap_tiles_p.h"

namespace vrk::detail {

// The six numbers of a world file in file order: x size of a pixel, the two
// rotation terms, y size of a pixel, x and y of the centre of the top-left pixel.
using TWorldFile = std::array<double, 6>;

// Reads a world file's text (six numbers, one a line; anything after the
// sixth is ignored). A missing or malformed number (the whole line must be
// one, "5e" is none), a non-finite one or a zero pixel size raises
// EVRKGeoMapError: prefix, then a message naming fileName.
TWorldFile ParseWorldFile(std::string_view text, const std::string& fileName, const std::string& prefix);

// The world file beside an image (".tfw", ".pgw", ".jgw", ".bpw", their
// four-letter forms, or ".wld"); empty when there is none.
std::string FindWorldFile(const std::string& imageName);

// Converts exactly between the pixels of an image and latitude and longitude
// through its coordinate system (PROJ): the affine transform gives the
// coordinates of a pixel's top-left corner, PROJ turns them into degrees.
class ExactGeoref {
public:
  // Raises EVRKGeoMapError (prefix, then a message naming what) when the
  // coordinate system (WKT) cannot be converted to latitude and longitude or
  // the transform has no inverse. Where an image of width x height pixels
  // has places in more than one datum's area, the conversion is the one for
  // the whole image, as GDAL's transformer chooses it.
  ExactGeoref(const std::string& wkt, const TGeoTransform& transform, int width, int height,
              const std::string& what, const std::string& prefix);
  ~ExactGeoref();
  ExactGeoref(const ExactGeoref&) = delete;
  ExactGeoref& operator=(const ExactGeoref&) = delete;

  // False where PROJ gives no finite place or a latitude beyond the poles.
  bool ToLatLong(double x, double y, double& lat, double& lon) const;
  bool ToPixel(double lat, double lon, double& x, double& y) const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Size and georeference of a map image.
struct TGeoRaster {
  int Width = 0;
  int Height = 0;
  bool Georeferenced = false;
  // The coordinate system (WKT) and transform, when the image or its world
  // file has them; then Exact converts.
  std::string CoordSystem;
  TGeoTransform Transform{};
  std::shared_ptr<ExactGeoref> Exact;
  // Positions (latitude, longitude) of a grid of image pixels, including the
  // image's corners, or of the image's ground control points moved to the
  // nearest whole pixels; empty without a georeference.
  std::vector<TCalQuad> Grid;
  // For control points: where the file puts them, in Grid's order.
  struct TControlPoint {
    double Lat, Long, X, Y;
  };
  bool FromControlPoints = false;
  std::vector<TControlPoint> ControlPoints;
};

// Reads the size and the georeference of an image through GDAL (a world
// file beside it rules; its coordinates are longitude and latitude in
// degrees unless a ".prj" beside it or the image itself names another
// coordinate system; ground control points serve where the image has no
// transform). Only TIFF, PNG, JPEG, JPEG 2000 and BMP files are opened, and
// neither they nor a ".prj" may make GDAL or PROJ read another file or the
// network. Raises EVRKGeoMapError (prefix, then a message naming the file
// and the reason) for a file that cannot be used.
TGeoRaster ReadGeoRaster(const std::string& fileName, const std::string& prefix);

// The picture of a map image: its size, then its rows (0xFFRRGGBB words, top
// down) a strip at a time, so that no more than a strip is held besides
// what row keeps. Images of more than 8 bits a sample are stretched from
// their smallest to their largest value (no-data values left out); paletted
// ones keep their palette. progress gets 0..100; stop, when it answers true,
// ends the reading early (ReadMapRows then returns false).
struct TRowSink {
  std::function<void(int width, int height)> Size;
  std::function<void(int y, const std::uint32_t* row)> Row;
  std::function<void(int percent)> Progress;
  std::function<bool()> Stop;
};
// Raises EVRKGeoMapError naming the file when it cannot be read, and for an
// image of more than maxPixels pixels (checked before anything is decoded).
bool ReadMapRows(const std::string& fileName, const std::string& prefix, long long maxPixels,
                 const TRowSink& sink);

// The same picture a band of tiles at a time (kTileSide rows, the last
// maybe fewer), decoded straight into tiles from NewTile (called from worker
// threads too; clear for the tiles at the right and bottom edges): what the
// map's store keeps, with no row copied on the way. Size hears the size and,
// for a file whose tiles can be decoded again at any time, the source that
// does it (null otherwise). Band gets tile row ty (the tiles are its to keep),
// in order. Progress, Stop and the errors as for ReadMapRows.
struct TBandSink {
  std::function<void(int width, int height, const std::shared_ptr<TileSource>& source)> Size;
  std::function<TilePixels(bool clear)> NewTile;
  std::function<void(int ty, std::vector<TilePixels>& tiles)> Band;
  std::function<void(int percent)> Progress;
  std::function<bool()> Stop;
};
bool ReadMapBands(const std::string& fileName, const std::string& prefix, long long maxPixels,
                  const TBandSink& sink);

// The calibration of a raster: its grid goes into data (with the
// georeference), and the model is the point model that reproduces the exact
// conversion best over the whole image, or the exact model where the best
// point model is off by more than errorLimit pixels. data.FitError is the
// model's largest error in pixels (against the exact conversion, or at the
// control points where there is none). Where no exact model exists and the
// best error is beyond errorLimit, raises EVRKGeoMapError naming the file and
// the error.
TCalibModel FitGrid(const TGeoRaster& raster, const std::string& fileName, const std::string& prefix,
                    double errorLimit, TCalibData& data);

// The largest distance in pixels between the exact conversion and what cal
// makes of it, both ways, over a grid of width x height pixels (edges included).
double LargestError(const TGeoCalibration& cal, const ExactGeoref& exact, int width, int height);

}  // namespace vrk::detail

// Georeferenced map images: TGeoMap::LoadGeoMapImage of a GeoTIFF through
// GDAL (its georeference, the fitted calibration and the picture).
#include "fuzz.h"

#include <cmath>

#include "geo/geomap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::fuzz::EnsurePlatform();
  vrk::TGeoMap map(nullptr);
  const std::string name = vrk::fuzz::ScratchFile(data, size, ".tif");
  bool calibrated = false;
  try {
    calibrated = map.LoadGeoMapImage(name);
  } catch (const vrk::EVRKGeoMapError&) {
    vrk::fuzz::Require(map.MapWidth() == 0 && map.CalibData().NumCalQuads == 0);
    return 0;
  }
  vrk::fuzz::Require(map.MapWidth() > 0 && map.MapHeight() > 0);
  vrk::fuzz::Require(calibrated == (map.CalibData().NumCalQuads > 0));
  // Conversions never give a place that is not a number.
  bool valid = false;
  const double lat = map.CalcLatitude(map.MapWidth() / 2, map.MapHeight() / 2, valid);
  vrk::fuzz::Require(!valid || std::isfinite(lat));
  return 0;
}

#pragma once

// Map images that carry their georeference (GeoTIFF, or any image with a
// world file beside it), read through GDAL. The map's own, not installed:
// GDAL stays behind these few calls.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "geo/geomap.h"

namespace vrk::detail {

// The six numbers of a world file in file order: x size of a pixel, the two
// rotation terms, y size of a pixel, x and y of the centre of the top-left pixel.
using TWorldFile = std::array<double, 6>;

// Reads a world file's text (six numbers, one a line; anything after the
// sixth is ignored). A missing or malformed number, a non-finite one or a
// zero pixel size raises EVRKGeoMapError: prefix, then a message naming fileName.
TWorldFile ParseWorldFile(std::string_view text, const std::string& fileName, const std::string& prefix);

// The world file beside an image (".tfw", ".pgw", ".jgw", ".bpw", their
// four-letter forms, or ".wld"); empty when there is none.
std::string FindWorldFile(const std::string& imageName);

// Size and georeference of a map image.
struct TGeoRaster {
  int Width = 0;
  int Height = 0;
  bool Georeferenced = false;
  // Positions (latitude, longitude) of a grid of image pixels, including the
  // image's corners; empty without a georeference.
  std::vector<TCalQuad> Grid;
  // Positions between those of the grid, to judge a fit by.
  std::vector<TCalQuad> Check;
};

// Reads the size and the georeference of an image through GDAL (a world
// file beside it rules; its coordinates are longitude and latitude in
// degrees unless a ".prj" beside it or the image itself names another
// coordinate system). Raises
// EVRKGeoMapError (prefix, then a message naming the file) for a file GDAL
// cannot read, a bad world file or a coordinate system that cannot be
// converted to latitude and longitude.
TGeoRaster ReadGeoRaster(const std::string& fileName, const std::string& prefix);

// Reads the picture of an image file GDAL knows into image (32 bits a
// pixel); raises EVRKGeoMapError naming the file when it cannot.
void ReadMapPicture(const std::string& fileName, const std::string& prefix, TBitmap& image);

// The calibration of a raster's grid: its points go into data, and the
// result is the model that reproduces the grid and the check positions best
// (the smallest largest distance, in pixels, between a position and the one
// the model gives for its pixel).
TCalibModel FitGrid(const TGeoRaster& raster, TCalibData& data);

}  // namespace vrk::detail

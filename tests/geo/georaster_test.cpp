// Georeferenced map images: GeoTIFFs and world files made by gdal_translate
// (tests/geo/make_georef_fixtures.py), checked against GDAL's own positions.

#include "geo/geomap.h"
#include "geo/georaster_p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/errormessage.h"
#include "geomap_fixture.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

// Every fixture, positions file and companion below is looked up in this folder, so
// VRK_TEST_DATA_DIR must be defined when the file is compiled.
const fs::path kData = fs::path(VRK_TEST_DATA_DIR) / "georef";

using vrk::test::Message;

// A pixel position with GDAL's place of it and of its right and lower neighbours.
struct Expected {
  // The pixel whose place GDAL gave; its neighbours are (x + 1, y) and (x, y + 1).
  int x, y;
  double lat, lon, latRight, lonRight, latBelow, lonBelow;
};

// Reads records of eight whitespace-separated numbers until one fails to parse, so a trailing
// partial record is dropped. A missing file gives an empty vector, which the caller's check for
// 1000 entries catches.
std::vector<Expected> ReadPositions(const std::string& name)
{
  std::ifstream f(kData / name);
  std::vector<Expected> v;
  // One record is reused for every line; each push_back stores a copy of it.
  Expected e{};
  while (f >> e.x >> e.y >> e.lat >> e.lon >> e.latRight >> e.lonRight >> e.latBelow >> e.lonBelow)
    v.push_back(e);
  return v;
}

// How far, in pixels, (lat, lon) lies from GDAL's place of the pixel: the
// difference in degrees through the inverse of the local derivative.
double PixelsOff(const Expected& e, double lat, double lon)
{
  // a and c are the change in latitude and longitude for one pixel to the right, b and d for one
  // pixel down. Together they form the 2x2 matrix taking a pixel step to a step in degrees, and
  // the lines below apply its inverse. Example: a = 0, b = -0.01, c = 0.01, d = 0 gives det =
  // 1e-4. Then dLat = -0.005 and dLon = 0.01 give dx = 1 and dy = 0.5, about 1.118 pixels off.
  const double a = e.latRight - e.lat, b = e.latBelow - e.lat;
  const double c = e.lonRight - e.lon, d = e.lonBelow - e.lon;
  const double det = a * d - b * c;
  const double dLat = lat - e.lat, dLon = lon - e.lon;
  const double dx = (d * dLat - b * dLon) / det;
  const double dy = (-c * dLat + a * dLon) / det;
  return std::hypot(dx, dy);
}

// Gives each test a map and a scratch folder through MapFixture. The helpers put fixtures and
// hand-made files into that folder.
class GeoRaster : public test::MapFixture {
protected:
  GeoRaster() : MapFixture("vrk_georaster_") {}
  void Copy(const std::string& fixture, const std::string& as) const
  {
    // Overwriting lets a loop copy a name again, or lets a test replace a file it copied earlier.
    fs::copy_file(kData / fixture, dir / as, fs::copy_options::overwrite_existing);
  }
  void Write(const std::string& name, const std::string& text) const
  {
    // Binary mode writes "\n" unchanged, so a world file gets exactly the line ends given.
    std::ofstream(dir / name, std::ios::binary) << text;
  }

};

TEST_F(GeoRaster, GeoreferencedImagesOpenCalibratedAndAgreeWithGDAL)
{
  const struct {
    const char* image;
    std::vector<const char*> companions;
    const char* positions;
  } cases[] = {
      {"equirect.tif", {}, "equirect.positions"},
      {"utm.tif", {}, "utm.positions"},
      {"lcc.tif", {}, "lcc.positions"},
      {"degrees.png", {"degrees.pgw"}, "equirect.positions"},
      {"utm.jpg", {"utm.jgw", "utm.prj"}, "utm.positions"},
      {"lcc.jp2", {}, "lcc.positions"},
  };
  // All cases load into the same map in turn, so each load must fully replace the previous image
  // and calibration.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    Copy(c.image, c.image);
    // World files and .prj files must sit beside the image under their own names to be found.
    for (const char* companion : c.companions)
      Copy(companion, companion);
    ASSERT_TRUE(map->LoadGeoMapImage(Path(c.image)));
    EXPECT_EQ(map->MapImgName(), Path(c.image));
    EXPECT_EQ(map->MapWidth(), 240);
    EXPECT_EQ(map->MapHeight(), 180);
    EXPECT_EQ(map->CalibData().Caption, fs::path(c.image).stem().string());
    EXPECT_EQ(map->CalibData().NumCalQuads, 49);
    ASSERT_TRUE(map->Calibration().CalibrationValid());
    // Its quality reads as a hand calibration's: a fraction of a pixel.
    double qualX = 0, qualY = 0;
    map->CalibQuality(qualX, qualY);
    EXPECT_LT(qualX, 1);
    EXPECT_LT(qualY, 1);

    const std::vector<Expected> expected = ReadPositions(c.positions);
    // 1000 positions per file; an unreadable or missing positions file fails here rather than
    // passing with no checks.
    ASSERT_EQ(expected.size(), 1000u);
    double worst = 0;
    for (const Expected& e : expected) {
      bool validLat = false, validLong = false;
      const double lat = map->CalcLatitude(e.x, e.y, validLat);
      const double lon = map->CalcLongitude(e.x, e.y, validLong);
      ASSERT_TRUE(validLat && validLong) << e.x << ", " << e.y;
      worst = std::max(worst, PixelsOff(e, lat, lon));
    }
    // No pixel may be placed more than half a pixel from GDAL's place for it.
    EXPECT_LE(worst, 0.5);
    RecordProperty(std::string(c.image) + "_worst_pixels", std::to_string(worst));

    // Stored and read back like any calibrated map.
    map->SaveCalDataAsXML(Path("stored.xml"), "");
    // The model and one place are recorded before Clear, so that the reloaded calibration can be
    // compared with them.
    const TCalibModel model = map->CalibModel();
    bool valid = false;
    const double lat = map->CalcLatitude(100, 50, valid);
    const double lon = map->CalcLongitude(100, 50, valid);
    map->Clear();
    ASSERT_TRUE(map->LoadCalDataFromXML(Path("stored.xml"), ""));
    EXPECT_EQ(map->MapImgName(), Path(c.image));
    EXPECT_EQ(map->MapWidth(), 240);
    EXPECT_EQ(map->CalibModel(), model);
    EXPECT_EQ(map->CalibData().NumCalQuads, 49);
    EXPECT_NEAR(map->CalcLatitude(100, 50, valid), lat, 1e-9);
    EXPECT_NEAR(map->CalcLongitude(100, 50, valid), lon, 1e-9);
  }
}

TEST_F(GeoRaster, PicturesOfOtherFormatsAreReadWhole)
{
  // Each pair holds one picture, which GDAL reads for the map (the PNG and
  // the JPEG 2000 losslessly).
  const std::pair<const char*, const char*> pairs[] = {{"equirect.tif", "degrees.png"}, {"lcc.tif", "lcc.jp2"}};
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(second);
    Copy(first, std::string("a") + fs::path(first).extension().string());
    Copy(second, std::string("b") + fs::path(second).extension().string());
    // A second map, so that both pictures stay loaded side by side for the comparison.
    TGeoMap other(nullptr);
    map->SetMapImgName(Path(std::string("a") + fs::path(first).extension().string()));
    other.SetMapImgName(Path(std::string("b") + fs::path(second).extension().string()));
    ASSERT_EQ(map->MapWidth(), 240);
    ASSERT_EQ(other.MapWidth(), 240);
    // MapImage returns a const reference; the cast is only to reach Canvas, and its pixels are
    // only read.
    TCanvas* a = const_cast<TBitmap&>(map->MapImage()).Canvas();
    TCanvas* b = const_cast<TBitmap&>(other.MapImage()).Canvas();
    for (const TPoint p : {TPoint{0, 0}, TPoint{239, 179}, TPoint{30, 100}, TPoint{117, 61}})
      EXPECT_EQ(a->Pixels(p.X, p.Y), b->Pixels(p.X, p.Y)) << p.X << ", " << p.Y;
    // A gradient with grid lines: not one colour.
    EXPECT_NE(a->Pixels(0, 1), a->Pixels(200, 170));
  }
}

TEST_F(GeoRaster, AnImageWithoutGeoreferenceOpensUncalibrated)
{
  Copy("degrees.png", "plain.png");
  // A model is set before loading to show that an image without georeference leaves it untouched.
  map->SetCalibModel(cmConicConformal);
  // The load reports false, yet the picture is still opened with its size and caption.
  EXPECT_FALSE(map->LoadGeoMapImage(Path("plain.png")));
  EXPECT_EQ(map->MapWidth(), 240);
  EXPECT_EQ(map->CalibData().NumCalQuads, 0);
  EXPECT_EQ(map->CalibData().Caption, "plain");
  EXPECT_EQ(map->CalibModel(), cmConicConformal);
}

TEST_F(GeoRaster, BadGeoreferencesAreNamedAndTheMapShownStays)
{
  Copy("utm.tif", "shown.tif");
  // The map shown before each bad load; every case below must leave its name, calibration and
  // model as they were.
  ASSERT_TRUE(map->LoadGeoMapImage(Path("shown.tif")));
  const TCalibData before = map->CalibData();
  const TCalibModel model = map->CalibModel();

  Copy("degrees.png", "flat.png");
  // The fourth number, the pixel height, is zero.
  Write("flat.pgw", "0.0166666667\n0\n0\n0\n5.0083333333\n47.9916666667\n");
  Copy("degrees.png", "endless.png");
  Write("endless.pgw", "0.0166666667\n0\n0\n-inf\n5.0083333333\n47.9916666667\n");
  Copy("degrees.png", "nan.png");
  Write("nan.pgw", "nan\n0\n0\n-0.0166666667\n5.0083333333\n47.9916666667\n");
  Copy("degrees.png", "short.png");
  Write("short.pgw", "0.0166666667\n0\n0\n-0.0166666667\n");
  Copy("degrees.png", "metres.png");
  Write("metres.pgw", "30\n0\n0\n-30\n500015\n5299985\n");
  // A world file in metres with a .prj naming a projection that does not exist.
  Copy("utm.jpg", "unknown.jpg");
  Copy("utm.jgw", "unknown.jgw");
  Write("unknown.prj", "PROJCS[\"nowhere\",GEOGCS[\"none\",DATUM[\"x\"]]],PROJECTION[\"No_Such_Projection\"]]");
  Copy("local.tif", "local.tif");
  // The length 4 is needed because the literal holds a NUL; without it the string would stop after
  // "II*". The TIFF header bytes are followed by junk.
  Write("cut.tif", std::string("II*\0", 4) + "broken");
  const struct {
    const char* file;
    std::string message;
  } cases[] = {
      {"flat.png", "world file \"" + Path("flat.pgw") + "\" gives the pixels no size"},
      {"endless.png", "world file \"" + Path("endless.pgw") + "\": line 4 is"},
      {"nan.png", "world file \"" + Path("nan.pgw") + "\": line 1 is"},
      {"short.png", "world file \"" + Path("short.pgw") + "\" holds 4 numbers where it needs six"},
      {"metres.png", "the georeference of \"" + Path("metres.png") + "\" holds no longitudes and latitudes"},
      {"unknown.jpg", "the coordinate system in \"" + Path("unknown.prj") + "\" is not known"},
      {"local.tif", "the coordinate system of \"" + Path("local.tif") +
                        "\" cannot be converted to latitude and longitude"},
      {"cut.tif", "cannot read map image \"" + Path("cut.tif") + "\""},
      {"missing.tif", "the map image \"" + Path("missing.tif") + "\" does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = Message([&] { map->LoadGeoMapImage(Path(c.file)); });
    EXPECT_EQ(text.rfind("Component \"Map1\": " + c.message, 0), 0u) << text;
    EXPECT_EQ(map->MapImgName(), Path("shown.tif"));
    EXPECT_TRUE(map->CalibData() == before);
    EXPECT_EQ(map->CalibModel(), model);
  }
}

TEST(WorldFile, ReadsSixNumbersWhateverTheLineEnds)
{
  // The six numbers in world-file order, compared as a whole through TWorldFile's equality.
  const detail::TWorldFile expected{2.5, 0.125, -0.25, -2.5, 1e6, -4.5e1};
  // LF with exponents, CRLF with no final line end, and padding with a blank line and trailing
  // text: all must give the same six numbers.
  for (const char* text : {"2.5\n0.125\n-0.25\n-2.5\n1E+06\n-4.5e1\n", "2.5\r\n0.125\r\n-0.25\r\n-2.5\r\n1000000\r\n-45",
                           "  2.5\n\n0.125 \n-0.25\n-2.5\n1000000.0\n-45\nignored\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(detail::ParseWorldFile(text, "w.tfw", ""), expected);
  }
}

TEST(WorldFile, IsFoundBesideItsImage)
{
  // The folder is emptied first so that world files left from an earlier run cannot satisfy the
  // first, empty expectation.
  const fs::path dir = fs::temp_directory_path() / "vrk_georaster_worldfiles";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const struct {
    const char* image;
    const char* world;
  } cases[] = {{"a.tif", "a.tfw"}, {"b.png", "b.pgw"}, {"c.jpg", "c.jgw"}, {"d.jpeg", "d.jgw"},
               {"e.tiff", "e.tiffw"}, {"f.png", "f.wld"}, {"g.TIF", "g.TFW"}, {"h.bmp", "h.bpw"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    // Before its world file is written, the lookup must find nothing and return an empty string.
    EXPECT_EQ(detail::FindWorldFile((dir / c.image).string()), "");
    std::ofstream(dir / c.world) << "1\n0\n0\n-1\n0\n0\n";
    EXPECT_EQ(detail::FindWorldFile((dir / c.image).string()), (dir / c.world).string());
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vrk

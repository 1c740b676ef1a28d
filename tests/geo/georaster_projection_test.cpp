// Maps in projections the point models cannot follow: GeoTIFFs written with
// GDAL's Python API (tests/geo/make_projection_fixtures.py) and checked
// against GDAL's own transformer, both ways.

#include "geo/geomap.h"
#include "geo/georaster_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/errormessage.h"
#include "geomap_fixture.h"
#include "numerics/math2.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

const fs::path kProjData = fs::path(VRK_TEST_DATA_DIR) / "georef";

// GDAL's answers: a pixel and its place, or a place and its (fractional) pixel.
struct Reference {
  std::vector<TCalQuad> pixels;
  struct Place {
    double lat, lon, x, y;
  };
  std::vector<Place> places;
};

Reference ReadReference(const std::string& name)
{
  std::ifstream f(kProjData / (name + ".reference"));
  Reference r;
  std::string kind;
  while (f >> kind) {
    if (kind == "p") {
      TCalQuad q;
      f >> q.X >> q.Y >> q.Lat >> q.Long;
      r.pixels.push_back(q);
    } else {
      Reference::Place p{};
      f >> p.lat >> p.lon >> p.x >> p.y;
      r.places.push_back(p);
    }
  }
  return r;
}

// The calibration a map takes from a file, without decoding its picture.
struct Calibrated {
  TGeoCalibration cal;
  explicit Calibrated(const std::string& file, double limit = 0.5)
  {
    const detail::TGeoRaster raster = detail::ReadGeoRaster(file, "");
    TCalibData data;
    const TCalibModel model = detail::FitGrid(raster, file, "", limit, data);
    cal.SetMapSize(raster.Width, raster.Height);
    cal.Assign(data, model);
  }
};

// How far (lat, lon) lies from GDAL's place of pixel q, in pixels: metres on
// the ground over the ground size of the pixel there, so that longitudes
// near the pole or the date line need no care.
double QuadPixelsOff(const TGeoCalibration& cal, const TCalQuad& q, double lat, double lon)
{
  constexpr double kRadius = 6378000;
  bool v1 = false, v2 = false, v3 = false, v4 = false;
  const double latR = cal.CalcLatitude(q.X + 1, q.Y, v1), lonR = cal.CalcLongitude(q.X + 1, q.Y, v2);
  const double latB = cal.CalcLatitude(q.X, q.Y + 1, v3), lonB = cal.CalcLongitude(q.X, q.Y + 1, v4);
  const double pixel = std::min(SphereGreatCircleDist(kRadius, lat, lon, latR, lonR),
                                SphereGreatCircleDist(kRadius, lat, lon, latB, lonB));
  return SphereGreatCircleDist(kRadius, lat, lon, q.Lat, q.Long) / pixel;
}

// Largest misfits against GDAL: pixel to place and place to pixel.
struct Misfit {
  double toPlace = 0, toPixel = 0;
};

Misfit Compare(const TGeoCalibration& cal, const Reference& ref)
{
  Misfit m;
  for (const TCalQuad& q : ref.pixels) {
    bool validLat = false, validLong = false;
    const double lat = cal.CalcLatitude(q.X, q.Y, validLat);
    const double lon = cal.CalcLongitude(q.X, q.Y, validLong);
    EXPECT_TRUE(validLat && validLong) << q.X << ", " << q.Y;
    m.toPlace = std::max(m.toPlace, validLat && validLong ? QuadPixelsOff(cal, q, lat, lon) : HUGE_VAL);
  }
  for (const Reference::Place& p : ref.places) {
    double x = 0, y = 0;
    const bool valid = cal.CalcPixelPosition(p.lat, p.lon, x, y);
    EXPECT_TRUE(valid) << p.lat << ", " << p.lon;
    m.toPixel = std::max(m.toPixel, valid ? std::hypot(x - p.x, y - p.y) : HUGE_VAL);
    // The whole pixel is the rounded position.
    int ix = 0, iy = 0;
    EXPECT_TRUE(cal.CalcPixelCoords(p.lat, p.lon, ix, iy));
    EXPECT_EQ(ix, RoundInt(x));
    EXPECT_EQ(iy, RoundInt(y));
  }
  return m;
}

TEST(ProjectedMaps, AgreeWithGDALEverywhereAndTellTheirError)
{
  const struct {
    const char* name;
    bool exact;  // whether no point model is within half a pixel
  } cases[] = {
      {"polar3413", true}, {"polar3031", true}, {"merc3857", true}, {"swiss2056", true},
      {"laea3035", true},  {"utm33", false},    {"gcp", false},      {"gcp_frac", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reference ref = ReadReference(c.name);
    ASSERT_EQ(ref.pixels.size(), 100u);
    ASSERT_EQ(ref.places.size(), 100u);
    Calibrated m((kProjData / (std::string(c.name) + ".tif")).string());
    ASSERT_TRUE(m.cal.CalibrationValid());
    EXPECT_EQ(m.cal.CalibModel() == cmGeoreference, c.exact);

    const Misfit misfit = Compare(m.cal, ref);
    EXPECT_LE(misfit.toPlace, 0.5);
    EXPECT_LE(misfit.toPixel, 0.5);
    RecordProperty(std::string(c.name) + "_pixels_off", std::to_string(std::max(misfit.toPlace, misfit.toPixel)));

    // The error told is the true largest one: never below what GDAL shows,
    // and for a point model found where GDAL's sample finds it.
    const double told = m.cal.FitError();
    EXPECT_EQ(m.cal.CalibData().FitError, told);
    if (c.exact) {
      EXPECT_EQ(told, 0);
      EXPECT_LT(std::max(misfit.toPlace, misfit.toPixel), 1e-3);
    } else {
      EXPECT_GE(told + 0.01, std::max(misfit.toPlace, misfit.toPixel));
      EXPECT_LE(told, 0.5);
      // A smooth map fitted from points, control points between whole
      // pixels among them, loses nothing against GDAL's own fit.
      EXPECT_LT(std::max(misfit.toPlace, misfit.toPixel), 0.02);
    }
  }
}

TEST(ProjectedMaps, APointModelOnAProjectedMapTellsHowFarOffItIs)
{
  // The figures a new user met: the model fitted best to the grid, and how
  // far it is off somewhere on the map (the pole labelled 24 degrees off).
  const struct {
    const char* name;
    double atLeast;
  } cases[] = {{"polar3413", 100}, {"polar3031", 5}, {"merc3857", 1}, {"swiss2056", 0.6}, {"laea3035", 0.6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Calibrated m((kProjData / (std::string(c.name) + ".tif")).string());
    double best = HUGE_VAL;
    for (const TCalibModel model : {cmBiquadraticPn, cmConicConformal, cmMillerCylindrical}) {
      m.cal.SetCalibModel(model);
      best = std::min(best, m.cal.FitError());
    }
    EXPECT_GE(best, c.atLeast);
    RecordProperty(std::string(c.name) + "_best_point_model_pixels", std::to_string(best));
    // Back to the exact model: nothing lost.
    m.cal.SetCalibModel(cmGeoreference);
    EXPECT_EQ(m.cal.FitError(), 0);
  }
}

class ProjectedMapFile : public test::MapFixture {
protected:
  ProjectedMapFile() : MapFixture("vrk_projected_") {}
  void Copy(const std::string& fixture, const std::string& as) const
  {
    fs::copy_file(kProjData / fixture, dir / as, fs::copy_options::overwrite_existing);
  }
  std::string Read(const std::string& name) const
  {
    std::ifstream f(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  void Write(const std::string& name, const std::string& text) const
  {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
};

TEST_F(ProjectedMapFile, AnExactMapOpensTheSameWayFromItsCalibrationFile)
{
  Copy("polar3413.tif", "arctic.tif");
  ASSERT_TRUE(map->LoadGeoMapImage(Path("arctic.tif")));
  EXPECT_EQ(map->CalibModel(), cmGeoreference);
  EXPECT_EQ(map->CalibFitError(), 0);
  // The pole is the middle of the map, and its corners where GDAL has them.
  int x = 0, y = 0;
  ASSERT_TRUE(map->CalcPixelCoords(90, 0, x, y));
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 120);
  bool valid = false;
  EXPECT_NEAR(map->CalcLatitude(120, 120, valid), 90, 1e-9);
  EXPECT_NEAR(map->CalibData().Corners[gcoTopLeft].Lat, 52.2117499, 1e-6);
  EXPECT_NEAR(map->CalibData().Corners[gcoTopRight].Long, 90, 1e-6);

  map->SaveCalDataAsXML(Path("arctic.xml"), "");
  const std::string text = Read("arctic.xml");
  EXPECT_NE(text.find("vers=\"2.0\""), std::string::npos);
  EXPECT_NE(text.find("model=\"georeference\""), std::string::npos);
  // What a reader from before the exact model meets first: a graticule line
  // of a type it refuses by name, instead of grid points it would misread.
  const std::size_t root = text.find("<geomap");
  EXPECT_EQ(text.find("<calline type=\"georeference (a newer version of the program reads this map)\""),
            text.find('\n', root) + 1);

  map->Clear();
  ASSERT_TRUE(map->LoadCalDataFromXML(Path("arctic.xml"), ""));
  EXPECT_EQ(map->CalibModel(), cmGeoreference);
  EXPECT_EQ(map->MapWidth(), 240);
  ASSERT_TRUE(map->CalcPixelCoords(90, 0, x, y));
  EXPECT_EQ(x, 120);
  const Misfit misfit = Compare(map->Calibration(), ReadReference("polar3413"));
  EXPECT_LT(std::max(misfit.toPlace, misfit.toPixel), 1e-3);

  // A user still calibrates by hand: the grid points are there for the point models.
  map->SetCalibModel(cmBiquadraticPn);
  EXPECT_TRUE(map->Calibration().CalibrationValid());
  EXPECT_GT(map->CalibFitError(), 100);
}

TEST_F(ProjectedMapFile, TheGraticuleOfAPolarMapCirclesThePole)
{
  Copy("polar3413.tif", "arctic.tif");
  ASSERT_TRUE(map->LoadGeoMapImage(Path("arctic.tif")));
  map->SetBounds(0, 0, 240, 240);
  map->SetFrameStyle(fsNone);
  map->SetShowGrat(sgLines);
  map->SetColorGratLine(clRed);
  map->Repaint();
  TCanvas& shown = *map->ControlBitmap()->Canvas();
  // The corners all lie at 52 N: the lines come from the places the map
  // holds, parallels every 10 degrees round the pole and meridians every 10.
  int onLine = 0;
  for (const TLatLong p : {TLatLong{80, 0}, TLatLong{70, 45}, TLatLong{60, 0}, TLatLong{75, 10}, TLatLong{65, -60}}) {
    int x = 0, y = 0;
    ASSERT_TRUE(map->CalcPixelCoords(p.Lat, p.Long, x, y));
    bool near = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        near = near || shown.Pixels(x + dx, y + dy) == clRed;
    onLine += near;
  }
  EXPECT_EQ(onLine, 5);
  // Between the lines the picture shows.
  int x = 0, y = 0;
  ASSERT_TRUE(map->CalcPixelCoords(67, 5, x, y));
  EXPECT_NE(shown.Pixels(x, y), clRed);
}

TEST_F(ProjectedMapFile, ThePolarGraticuleStopsAtTheImageEdge)
{
  // The map's places reach every longitude round the pole, so its parallels
  // would run on past the image over the background of a larger control.
  Copy("polar3413.tif", "arctic.tif");
  ASSERT_TRUE(map->LoadGeoMapImage(Path("arctic.tif")));
  map->SetBounds(0, 0, 400, 400);
  map->SetFrameStyle(fsNone);
  map->SetColorBakGnd(clWhite);
  map->SetShowGrat(sgLines);
  map->SetColorGratLine(clRed);
  for (const bool smooth : {false, true})
    for (const double ratio : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(smooth ? "smooth" : "whole pixels") + ", ratio " + std::to_string(ratio));
      map->SetSmooth(smooth);
      map->ControlBitmap()->SetDevicePixelRatio(ratio);
      map->Repaint();
      const TBitmap& shown = *map->ControlBitmap();
      const int edge = static_cast<int>(240 * ratio), size = static_cast<int>(400 * ratio);
      // Blue, green, red.
      auto pixel = [&](int col, int row) { return shown.ScanLine(row) + 4 * col; };
      int outside = 0;
      for (int row = 0; row < size; ++row)
        for (int col = 0; col < size; ++col) {
          const std::uint8_t* p = pixel(col, row);
          outside += (row >= edge || col >= edge) && (p[0] != 255 || p[1] != 255 || p[2] != 255);
        }
      EXPECT_EQ(outside, 0);
      // Inside, the lines still reach each edge (the picture there is black).
      const int band = static_cast<int>(2 * ratio);
      auto reddish = [&](int col, int row) { return pixel(col, row)[2] > 100 && pixel(col, row)[1] < 100; };
      int left = 0, top = 0, right = 0, bottom = 0;
      for (int i = 0; i < edge; ++i)
        for (int k = 0; k < band; ++k) {
          left += reddish(k, i);
          top += reddish(i, k);
          right += reddish(edge - 1 - k, i);
          bottom += reddish(i, edge - 1 - k);
        }
      EXPECT_GT(std::min({left, top, right, bottom}), 10) << left << " " << top << " " << right << " " << bottom;
    }
}

TEST_F(ProjectedMapFile, ALoadCancelledHalfwayKeepsTheMapShown)
{
  Copy("utm33.tif", "shown.tif");
  ASSERT_TRUE(map->LoadGeoMapImage(Path("shown.tif")));
  const TCalibData before = map->CalibData();
  Copy("strips.tif", "long.tif");
  std::vector<int> seen;
  map->OnDataLoading = [&](TObject*, TProgressStage, int percent, bool, const TRect&, const std::string&) {
    seen.push_back(percent);
    if (percent >= 50)
      map->CancelMapLoad();
  };
  EXPECT_EQ(test::Message([&] { map->LoadGeoMapImage(Path("long.tif")); }),
            "Component \"Map1\": loading the map image \"" + Path("long.tif") + "\" was cancelled");
  EXPECT_EQ(map->MapImgName(), Path("shown.tif"));
  EXPECT_EQ(map->MapWidth(), 600);
  EXPECT_TRUE(map->CalibData() == before);
  ASSERT_FALSE(seen.empty());
  EXPECT_LT(seen.back(), 100);
  // The next load is not cancelled by the last one's request.
  seen.clear();
  map->OnDataLoading = [&](TObject*, TProgressStage, int percent, bool, const TRect&, const std::string&) {
    seen.push_back(percent);
  };
  EXPECT_FALSE(map->LoadGeoMapImage(Path("long.tif")));
  EXPECT_EQ(map->MapHeight(), 2000);
  EXPECT_EQ(seen.back(), 100);
}

TEST_F(ProjectedMapFile, CalibrationFilesTheReaderCannotUseAreRefused)
{
  Copy("polar3413.tif", "arctic.tif");
  ASSERT_TRUE(map->LoadGeoMapImage(Path("arctic.tif")));
  map->SaveCalDataAsXML(Path("good.xml"), "");
  const std::string good = Read("good.xml");
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const std::size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  const std::size_t wktStart = good.find("\n", good.find("<georef")) + 1;
  const std::string wkt = good.substr(wktStart, good.find("\r\n</georef>") - wktStart);
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"newer.xml", edited("vers=\"2.0\"", "vers=\"3.1\""),
       "the calibration data is of version 3.1, newer than this program reads"},
      {"nosystem.xml", edited(good.substr(good.find("<georef"), good.find("</geomap>") - good.find("<georef")), ""),
       "the calibration uses the exact model but names no coordinate system"},
      {"badsystem.xml", edited(wkt, "PROJCRS[&quot;nothing&quot;]"), "the coordinate system of \"the calibration data\" is not known"},
      {"flat.xml", edited(",25000,0,", ",0,0,"),
       "the georeference of \"the calibration data\" gives the pixels no size"},
  };
  map->Clear();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.text);
    EXPECT_EQ(test::Message([&] { map->LoadCalDataFromXML(Path(c.name), ""); }), "Component \"Map1\": " + c.message);
    EXPECT_EQ(map->MapWidth(), 0);
  }
}

TEST_F(ProjectedMapFile, ControlPointsBecomeCalibrationPoints)
{
  Copy("gcp.tif", "gcp.tif");
  ASSERT_TRUE(map->LoadGeoMapImage(Path("gcp.tif")));
  EXPECT_EQ(map->CalibData().NumCalQuads, 16);
  EXPECT_NE(map->CalibModel(), cmGeoreference);
  EXPECT_TRUE(map->CalibData().CoordSystem.empty());
  EXPECT_GE(map->CalibFitError(), 0);
  EXPECT_LE(map->CalibFitError(), 0.5);
  // Stored with the map: the error read back, until the user moves a point.
  map->SaveCalDataAsXML(Path("gcp.xml"), "");
  const double told = map->CalibFitError();
  map->Clear();
  ASSERT_TRUE(map->LoadCalDataFromXML(Path("gcp.xml"), ""));
  EXPECT_DOUBLE_EQ(map->CalibFitError(), told);
  map->AddCalibPoint(46.9, 14.0, 10, 10);
  EXPECT_LT(map->CalibFitError(), 0);

  // Points no model fits: refused with the error, or opened with it when asked.
  Copy("gcp_bad.tif", "bad.tif");
  const std::string text = test::Message([&] { map->LoadGeoMapImage(Path("bad.tif")); });
  EXPECT_EQ(text.rfind("Component \"Map1\": the ground control points of \"" + Path("bad.tif") +
                           "\" fit no calibration model: the best is off by ",
                       0),
            0u)
      << text;
  EXPECT_EQ(map->CalibData().NumCalQuads, 17);
  map->SetMaxGeorefError(std::numeric_limits<double>::infinity());
  ASSERT_TRUE(map->LoadGeoMapImage(Path("bad.tif")));
  EXPECT_GT(map->CalibFitError(), 5);
}

TEST(WidePictures, AreStretchedFromTheirSmallestToTheirLargestValue)
{
  auto read = [](const std::string& name) {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    detail::TRowSink sink;
    sink.Size = [&](int w, int h) {
      width = w;
      pixels.resize(static_cast<std::size_t>(w) * h);
    };
    sink.Row = [&](int y, const std::uint32_t* row) { std::copy(row, row + width, pixels.begin() + y * width); };
    EXPECT_TRUE(detail::ReadMapRows((kProjData / name).string(), "", 1 << 20, sink));
    return std::make_pair(width, pixels);
  };
  {
    // Heights 103..2900 in a ramp; the no-data corner is black, not the lowest height.
    const auto [w, px] = read("elevation.tif");
    ASSERT_EQ(w, 64);
    EXPECT_EQ(px[0], 0xFF000000u);
    EXPECT_EQ(px[63 + 47 * 64], 0xFFFFFFFFu);
    EXPECT_EQ(px[4], 0xFF000000u);  // 103, the lowest
    const std::uint32_t middle = px[32 + 24 * 64] & 0xFF;
    EXPECT_GT(middle, 100u);
    EXPECT_LT(middle, 160u);
  }
  {
    const auto [w, px] = read("heat.tif");
    ASSERT_EQ(w, 32);
    EXPECT_EQ(px.front(), 0xFF000000u);
    EXPECT_EQ(px.back(), 0xFFFFFFFFu);
  }
  {
    // A palette keeps its colours.
    const auto [w, px] = read("palette.png");
    ASSERT_EQ(w, 40);
    EXPECT_EQ(px[0], 0xFFC81E1Eu);
    EXPECT_EQ(px[15], 0xFF1EA028u);
    EXPECT_EQ(px[39 + 29 * 40], 0xFFFAFA0Au);
  }
}

TEST(WidePictures, StripsDecodedOnWorkersComeInOrderAndWhole)
{
  // 2000 rows in strips of 16: several strips decoded at once for the TIFF,
  // one worker ahead for the PNG; each row must land where it belongs. Wider,
  // a band of tiles takes several reads of rows, and strips of 300 rows
  // (band by band) are read in parts across bands.
  const std::pair<const char*, int> pictures[] = {
      {"strips.tif", 2000}, {"strips.png", 2000}, {"wide.png", 700}, {"tallstrips.tif", 700}};
  for (const auto& [name, height] : pictures) {
    SCOPED_TRACE(name);
    int rows = 0, width = 0, wrong = 0, progress = -1;
    detail::TRowSink sink;
    sink.Size = [&](int w, int) { width = w; };
    sink.Row = [&](int y, const std::uint32_t* row) {
      EXPECT_EQ(y, rows);
      ++rows;
      for (int x = 0; x < width; ++x)
        wrong += row[x] != (0xFF000000u | std::uint32_t(y % 251) << 16 | std::uint32_t(x % 256) << 8 | std::uint32_t(y / 251));
    };
    sink.Progress = [&](int percent) {
      EXPECT_GE(percent, progress);
      progress = percent;
    };
    ASSERT_TRUE(detail::ReadMapRows((kProjData / name).string(), "", 1 << 20, sink));
    EXPECT_EQ(rows, height);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(progress, 100);
    // Stopped halfway: the reading ends early and says so.
    int seen = 0;
    sink.Row = [&](int, const std::uint32_t*) { ++seen; };
    sink.Progress = nullptr;
    sink.Stop = [&] { return seen >= height / 2; };
    EXPECT_FALSE(detail::ReadMapRows((kProjData / name).string(), "", 1 << 20, sink));
    EXPECT_LT(seen, height);
  }
}

// Every level of a map image drawn whole, row by row.
std::vector<std::vector<std::uint32_t>> Levels(detail::MapTiles& tiles)
{
  std::vector<std::vector<std::uint32_t>> levels;
  for (int level = 0; level < tiles.Levels(); ++level) {
    const int w = tiles.Width(level), h = tiles.Height(level);
    TBitmap picture(w, h);
    picture.SetPixelFormat(pf32bit);
    const TRect all = Rect(0, 0, w, h);
    detail::DrawTiles(tiles, level, picture, all, all, all, false);
    std::vector<std::uint32_t>& pixels = levels.emplace_back();
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(picture.ScanLine(y));
      pixels.insert(pixels.end(), row, row + w);
    }
  }
  return levels;
}

// Tiles beyond the budget come back as they were: every level as with no
// budget, after one eviction and after another. A TIFF's are dropped, not
// written out (there is no scratch folder), and decoded again when drawn:
// tiles read straight into the store, strips (parts of strips taller than a
// band too), and wide samples stretched. A PNG's go to the scratch file.
TEST(WidePictures, TilesBeyondTheBudgetComeBackAsTheyWere)
{
  struct Case {
    const char* name;
    std::int64_t budget;
    bool scratch;
  };
  for (const Case c : {Case{"tiles.tif", 6 * detail::kTileBytes, false},
                       Case{"strips.tif", 8 * detail::kTileBytes, false}, Case{"elevation.tif", 1, false},
                       Case{"heat.tif", 1, false}, Case{"strips.png", 8 * detail::kTileBytes, true},
                       // Five tiles a band: the bands filling on every level hold more than eight.
                       Case{"tallstrips.tif", 12 * detail::kTileBytes, false},
                       Case{"wide.png", 12 * detail::kTileBytes, true}}) {
    SCOPED_TRACE(c.name);
    const std::string file = (kProjData / c.name).string();
    detail::TMapDecode how;
    how.MaxPixels = 1 << 24;
    const auto expected = Levels(*detail::DecodeMapImage(file, how));
    if (c.name == std::string("tiles.tif")) {
      // Read tile by tile: each pixel in its place, opaque.
      int wrong = 0;
      for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 1000; ++x)
          wrong += expected[0][static_cast<std::size_t>(y) * 1000 + x] !=
                   (0xFF000000u | std::uint32_t(y % 251) << 16 | std::uint32_t(x % 251) << 8 |
                    std::uint32_t(x / 251 * 16 + y / 251));
      EXPECT_EQ(wrong, 0);
    }
    how.Budget = c.budget;
    if (!c.scratch)
      how.ScratchFolder = (fs::temp_directory_path() / "vrk-no-such-folder").string();
    const auto tiles = detail::DecodeMapImage(file, how);
    EXPECT_LE(tiles->ResidentBytes(), c.budget);
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(Levels(*tiles), expected) << "round " << round;
      EXPECT_LE(tiles->ResidentBytes(), c.budget);
    }
  }
}

// Decoded again from the handle opened with the load: a file replaced
// since still gives the picture loaded; one written over in place gives
// none, and the drawing says so naming the file.
TEST(WidePictures, ATiffChangedWhileShownIsNotTakenForThePictureLoaded)
{
  const fs::path copy = fs::temp_directory_path() / ("vrk_redecode_" + std::to_string(::getpid()) + ".tif");
  const fs::path other = copy.string() + ".new";
  detail::TMapDecode how;
  how.MaxPixels = 1 << 24;
  const auto expected = Levels(*detail::DecodeMapImage((kProjData / "tiles.tif").string(), how));
  how.Budget = 6 * detail::kTileBytes;

  fs::copy_file(kProjData / "tiles.tif", copy, fs::copy_options::overwrite_existing);
  const auto replaced = detail::DecodeMapImage(copy.string(), how);
  fs::copy_file(kProjData / "strips.tif", other, fs::copy_options::overwrite_existing);
  fs::rename(other, copy);
  EXPECT_EQ(Levels(*replaced), expected);

  fs::copy_file(kProjData / "tiles.tif", copy, fs::copy_options::overwrite_existing);
  const auto overwritten = detail::DecodeMapImage(copy.string(), how);
  {
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out << "written over";
  }
  std::string message = "nothing raised";
  try {
    Levels(*overwritten);
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("\"" + copy.string() + "\""), std::string::npos) << message;
  // Told once: the next drawings show the unreadable tiles blank, so that a
  // window repainting does not report the same file again and again.
  EXPECT_NO_THROW(Levels(*overwritten));
  EXPECT_NO_THROW(Levels(*overwritten));
  fs::remove(copy);
}

}  // namespace
}  // namespace vrk

// Georeferenced map images through GDAL: the world file, the image's
// coordinate system, and the grid of positions a calibration is fitted to.

#include "geo/georaster_p.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "base/streams.h"
#include "base/stringl.h"
#include "numerics/math1.h"
#include "platform/fileutils.h"
#include "platform/sysutils.h"

namespace vrk::detail {

namespace {

// 7 x 7 fitted positions: few enough for a user to see and edit, and more
// than a smooth projection needs on any map sheet.
constexpr int kGridSteps = 6;

void RegisterDrivers()
{
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
}

// GDAL's messages go into ours instead of standard error.
class QuietGDAL {
public:
  QuietGDAL()
  {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
  }
  ~QuietGDAL() { CPLPopErrorHandler(); }
  QuietGDAL(const QuietGDAL&) = delete;
  QuietGDAL& operator=(const QuietGDAL&) = delete;
  static std::string Last()
  {
    const char* msg = CPLGetLastErrorMsg();
    return msg && *msg ? std::string(": ") + msg : std::string();
  }
};

[[noreturn]] void Fail(const std::string& prefix, const std::string& text)
{
  throw EVRKGeoMapError(prefix + text);
}

std::string ReadWholeFile(const std::string& fileName)
{
  std::ifstream f(fileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// "a.b.tif" -> "a.b"
std::string WithoutExtension(const std::string& fileName)
{
  const std::string ext = ExtractFileExt(fileName);
  return fileName.substr(0, fileName.size() - ext.size());
}

std::string ExistingVariant(const std::string& base, const std::string& ext)
{
  for (const std::string& e : {LowerCase(ext), UpperCase(ext)})
    if (FileExists(base + e))
      return base + e;
  return {};
}

// Latitudes and longitudes: what a world file without a coordinate system must hold.
bool PlausibleDegrees(const std::array<double, 6>& gt, int width, int height)
{
  for (const int x : {0, width})
    for (const int y : {0, height}) {
      const double lon = gt[0] + x * gt[1] + y * gt[2];
      const double lat = gt[3] + x * gt[4] + y * gt[5];
      if (!(std::fabs(lat) <= 90.0 && lon >= -180.0 && lon <= 360.0))
        return false;
    }
  return true;
}

// The distance in metres between two nearby places.
double Metres(double lat1, double lon1, double lat2, double lon2)
{
  constexpr double kMetresPerDegree = 6378000.0 * 3.14159265358979323846 / 180.0;
  const double dy = (lat2 - lat1) * kMetresPerDegree;
  const double dx = (lon2 - lon1) * kMetresPerDegree * std::cos((lat1 + lat2) / 2 * 3.14159265358979323846 / 180.0);
  return std::hypot(dx, dy);
}

void ReadPicture(GDALDataset& ds, const std::string& fileName, const std::string& prefix, TBitmap& image)
{
  const int w = ds.GetRasterXSize(), h = ds.GetRasterYSize();
  const int bands = ds.GetRasterCount();
  if (bands < 1)
    Fail(prefix, "cannot read map image \"" + fileName + "\": it holds no picture");
  GDALRasterBand* first = ds.GetRasterBand(1);
  const GDALColorTable* palette =
      bands < 3 && first->GetColorInterpretation() == GCI_PaletteIndex ? first->GetColorTable() : nullptr;
  // B, G, R from the bands that hold them; one band is grey or a palette.
  const int sources[3] = {bands >= 3 ? 3 : 1, bands >= 3 ? 2 : 1, 1};
  image.SetPixelFormat(pf32bit);
  image.SetSize(w, h);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    std::uint8_t* line = image.ScanLine(y);
    for (int c = 0; c < 3; ++c) {
      if (c > 0 && sources[c] == sources[c - 1] && !palette) {
        for (int x = 0; x < w; ++x)
          line[4 * x + c] = line[4 * x + c - 1];
        continue;
      }
      if (ds.GetRasterBand(sources[c])->RasterIO(GF_Read, 0, y, w, 1, row.data(), w, 1, GDT_Byte, 0, 0) != CE_None)
        Fail(prefix, "cannot read map image \"" + fileName + "\"" + QuietGDAL::Last());
      for (int x = 0; x < w; ++x) {
        std::uint8_t v = row[static_cast<std::size_t>(x)];
        if (palette) {
          const GDALColorEntry* e = palette->GetColorEntry(v);
          v = e ? static_cast<std::uint8_t>(c == 0 ? e->c3 : c == 1 ? e->c2 : e->c1) : 0;
        }
        line[4 * x + c] = v;
      }
    }
    for (int x = 0; x < w; ++x)
      line[4 * x + 3] = 255;
  }
}

GDALDatasetUniquePtr Open(const std::string& fileName, const std::string& prefix)
{
  GDALDatasetUniquePtr ds(GDALDataset::Open(fileName.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds)
    Fail(prefix, "cannot read map image \"" + fileName + "\"" + QuietGDAL::Last());
  if (ds->GetRasterXSize() < 1 || ds->GetRasterYSize() < 1 || ds->GetRasterCount() < 1)
    Fail(prefix, "cannot read map image \"" + fileName + "\": it holds no picture");
  return ds;
}

}  // namespace

TWorldFile ParseWorldFile(std::string_view text, const std::string& fileName, const std::string& prefix)
{
  TWorldFile v{};
  int count = 0;
  while (count < 6 && !text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty())
      continue;
    int pos = 1;
    const double number = ScanFPNum(line, true, dsDot, pos);
    const bool hasDigit = std::any_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!hasDigit || pos <= static_cast<int>(line.size()))
      Fail(prefix, "world file \"" + fileName + "\": line " + IntToStr(count + 1) + " is no number: \"" + line + "\"");
    if (!std::isfinite(number))
      Fail(prefix, "world file \"" + fileName + "\": line " + IntToStr(count + 1) + " is not a finite number");
    v[static_cast<std::size_t>(count++)] = number;
  }
  if (count < 6)
    Fail(prefix, "world file \"" + fileName + "\" holds " + IntToStr(count) + " numbers where it needs six");
  // A pixel of no size: the image would cover no ground.
  const double area = v[0] * v[3] - v[1] * v[2];
  if (!(area != 0) || !std::isfinite(area))
    Fail(prefix, "world file \"" + fileName + "\" gives the pixels no size (scale " + FloatToStr(v[0]) + " x " +
                     FloatToStr(v[3]) + ")");
  return v;
}

std::string FindWorldFile(const std::string& imageName)
{
  const std::string ext = LowerCase(ExtractFileExt(imageName));
  const std::string base = WithoutExtension(imageName);
  std::vector<std::string> candidates;
  if (ext.size() >= 3) {
    candidates.push_back(std::string(".") + ext[1] + ext.back() + "w");  // .tif -> .tfw
    candidates.push_back(ext + "w");                                        // .tif -> .tifw
  }
  candidates.push_back(".wld");
  for (const std::string& c : candidates) {
    std::string found = ExistingVariant(base, c);
    if (!found.empty())
      return found;
  }
  return {};
}

void ReadMapPicture(const std::string& fileName, const std::string& prefix, TBitmap& image)
{
  RegisterDrivers();
  QuietGDAL quiet;
  GDALDatasetUniquePtr ds = Open(fileName, prefix);
  // The limit is checked from the header, before anything is decoded.
  const int w = ds->GetRasterXSize(), h = ds->GetRasterYSize();
  if (static_cast<long long>(w) * h > kMaxMapImagePixels)
    Fail(prefix, "Cannot use map image, maximum of " + IntToStr(kMaxMapImagePixels) +
                     " pixels exceeded (size of map is " + IntToStr(w) + " x " + IntToStr(h) + ")");
  ReadPicture(*ds, fileName, prefix, image);
}

TGeoRaster ReadGeoRaster(const std::string& fileName, const std::string& prefix)
{
  RegisterDrivers();
  QuietGDAL quiet;
  GDALDatasetUniquePtr ds = Open(fileName, prefix);
  TGeoRaster r;
  r.Width = ds->GetRasterXSize();
  r.Height = ds->GetRasterYSize();

  // A world file beside the image rules over what the image holds.
  std::array<double, 6> gt{};
  bool haveTransform = false;
  const std::string worldName = FindWorldFile(fileName);
  if (!worldName.empty()) {
    const TWorldFile w = ParseWorldFile(ReadWholeFile(worldName), worldName, prefix);
    // The world file places the centre of the top-left pixel; the transform its corner.
    gt = {w[4] - w[0] / 2 - w[2] / 2, w[0], w[2], w[5] - w[1] / 2 - w[3] / 2, w[1], w[3]};
    haveTransform = true;
  } else if (ds->GetGeoTransform(gt.data()) == CE_None) {
    haveTransform = std::all_of(gt.begin(), gt.end(), [](double v) { return std::isfinite(v); }) &&
                    gt[1] * gt[5] - gt[2] * gt[4] != 0;
  }

  if (haveTransform) {
    OGRSpatialReference srs;
    const std::string prjName = ExistingVariant(WithoutExtension(fileName), ".prj");
    if (!prjName.empty()) {
      if (srs.SetFromUserInput(Trim(ReadWholeFile(prjName)).c_str()) != OGRERR_NONE)
        Fail(prefix, "the coordinate system in \"" + prjName + "\" is not known" + QuietGDAL::Last());
    } else if (const OGRSpatialReference* own = ds->GetSpatialRef(); own && !own->IsEmpty()) {
      srs = *own;
    } else {
      if (!PlausibleDegrees(gt, r.Width, r.Height))
        Fail(prefix, "the georeference of \"" + fileName +
                         "\" holds no longitudes and latitudes, and no \".prj\" file names its coordinate system");
      srs.SetWellKnownGeogCS("WGS84");
    }
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> ct;
    if (!srs.IsLocal())
      ct.reset(OGRCreateCoordinateTransformation(&srs, &wgs84));
    if (!ct)
      Fail(prefix, "the coordinate system of \"" + fileName + "\" cannot be converted to latitude and longitude" +
                       QuietGDAL::Last());
    auto place = [&](int x, int y) {
      double gx = gt[0] + x * gt[1] + y * gt[2];
      double gy = gt[3] + x * gt[4] + y * gt[5];
      if (!ct->Transform(1, &gx, &gy) || !std::isfinite(gx) || !std::isfinite(gy))
        Fail(prefix, "the georeference of \"" + fileName + "\" places pixel (" + IntToStr(x) + ", " + IntToStr(y) +
                         ") nowhere on the earth" + QuietGDAL::Last());
      return TCalQuad{gy, gx, x, y};
    };
    for (int j = 0; j <= kGridSteps; ++j)
      for (int i = 0; i <= kGridSteps; ++i)
        r.Grid.push_back(place(RoundInt(static_cast<double>(i) * r.Width / kGridSteps),
                               RoundInt(static_cast<double>(j) * r.Height / kGridSteps)));
    for (int j = 0; j < kGridSteps; ++j)
      for (int i = 0; i < kGridSteps; ++i)
        r.Check.push_back(place(RoundInt((i + 0.5) * r.Width / kGridSteps),
                                RoundInt((j + 0.5) * r.Height / kGridSteps)));
    r.Georeferenced = true;
  }
  return r;
}

TCalibModel FitGrid(const TGeoRaster& raster, TCalibData& data)
{
  data.NumGratLines = 0;
  data.NumCalQuads = 0;
  for (const TCalQuad& q : raster.Grid)
    if (data.NumCalQuads < kMaxCalQuads)
      data.CalQuads[++data.NumCalQuads] = q;
  if (raster.Grid.empty())
    return cmBiquadraticPn;
  // Metres per pixel along the middle row, to weigh a misfit in pixels.
  const TCalQuad& left = raster.Grid[static_cast<std::size_t>(kGridSteps / 2 * (kGridSteps + 1))];
  const TCalQuad& right = raster.Grid[static_cast<std::size_t>(kGridSteps / 2 * (kGridSteps + 1) + kGridSteps)];
  const double metresPerPixel =
      std::max(Metres(left.Lat, left.Long, right.Lat, right.Long) / std::max(right.X - left.X, 1), 1e-9);
  TCalibModel best = cmBiquadraticPn;
  double bestMisfit = HUGE_VAL;
  for (const TCalibModel model : {cmBiquadraticPn, cmConicConformal, cmMillerCylindrical}) {
    TGeoCalibration cal;
    cal.SetMapSize(raster.Width, raster.Height);
    cal.Assign(data, model);
    double misfit = 0;
    for (const std::vector<TCalQuad>* points : {&raster.Grid, &raster.Check})
      for (const TCalQuad& q : *points) {
        bool validLat = false, validLong = false;
        const double lat = cal.CalcLatitude(q.X, q.Y, validLat);
        const double lon = cal.CalcLongitude(q.X, q.Y, validLong);
        const double d = validLat && validLong ? Metres(q.Lat, q.Long, lat, lon) / metresPerPixel : HUGE_VAL;
        misfit = std::max(misfit, std::isfinite(d) ? d : HUGE_VAL);
      }
    if (misfit < bestMisfit) {
      bestMisfit = misfit;
      best = model;
    }
  }
  return best;
}

}  // namespace vrk::detail

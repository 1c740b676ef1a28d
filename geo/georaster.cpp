// Georeferenced map images through GDAL: the world file, the image's
// coordinate system, the exact conversion through PROJ, the grid of
// positions a calibration is fitted to, and the picture read by strips.

#include "geo/georaster_p.h"

#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include <sched.h>
#include <sys/stat.h>

#include "base/stringl.h"
#include "numerics/math1.h"
#include "platform/fileutils.h"
#include "platform/sysutils.h"

namespace vrk::detail {

namespace {

// 7 x 7 fitted positions: few enough for a user to see and edit, and more
// than a smooth projection needs on any map sheet.
constexpr int kGridSteps = 6;
// The grid the error of a model is measured on, edges included.
constexpr int kErrorSteps = 40;
// A ".prj" is a line or two of WKT; anything far larger is no coordinate system.
constexpr std::uintmax_t kMaxPrjBytes = 1 << 16;

// The formats the README names. Any other driver would open files by their
// content: a VRT names other files, a WMS description a server.
const char* const kAllowedDrivers[] = {"GTiff", "PNG", "JPEG", "JP2OpenJPEG", "BMP", nullptr};

void RegisterDrivers()
{
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    // Grids for datum shifts come from the installed files only.
    OSRSetPROJEnableNetwork(FALSE);
  });
}

// GDAL's messages go into ours instead of standard error, and for the
// duration GDAL on this thread reads no file beside the image (no ".aux.xml",
// overviews, masks or its own search for world files) and writes none.
class GDALScope {
public:
  GDALScope()
  {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
    Set("GDAL_PAM_ENABLED", "NO");
    Set("GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR");
    Set("GDAL_HTTP_TIMEOUT", "1");
  }
  ~GDALScope()
  {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      CPLSetThreadLocalConfigOption(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    CPLPopErrorHandler();
  }
  GDALScope(const GDALScope&) = delete;
  GDALScope& operator=(const GDALScope&) = delete;

private:
  void Set(const char* key, const char* value)
  {
    const char* old = CPLGetThreadLocalConfigOption(key, nullptr);
    saved_.emplace_back(key, old ? std::optional<std::string>(old) : std::nullopt);
    CPLSetThreadLocalConfigOption(key, value);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

[[noreturn]] void Fail(const std::string& prefix, const std::string& text)
{
  throw EVRKGeoMapError(prefix + text);
}

std::string CannotRead(const std::string& fileName)
{
  return "cannot read map image \"" + fileName + "\": ";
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
bool PlausibleDegrees(const TGeoTransform& gt, int width, int height)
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

bool UsableTransform(const TGeoTransform& gt)
{
  return std::all_of(gt.begin(), gt.end(), [](double v) { return std::isfinite(v); }) &&
         gt[1] * gt[5] - gt[2] * gt[4] != 0;
}

// Opens a map image with the allowed drivers only; the driver is chosen by
// content first so that each gets the options that keep its georeference
// inside the file.
GDALDatasetUniquePtr Open(const std::string& fileName, const std::string& prefix)
{
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(fileName, ec);
  if (ec)
    Fail(prefix, CannotRead(fileName) + "the file cannot be opened");
  if (size == 0)
    Fail(prefix, CannotRead(fileName) + "the file is empty");
  GDALDriverH driver = GDALIdentifyDriverEx(fileName.c_str(), GDAL_OF_RASTER, kAllowedDrivers, nullptr);
  if (!driver)
    Fail(prefix, CannotRead(fileName) + "it is no TIFF, PNG, JPEG, JPEG 2000 or BMP image");
  const std::string name = GDALGetDriverShortName(driver);
  CPLStringList options;
  if (name == "GTiff")
    options.AddString("GEOREF_SOURCES=INTERNAL");
  else if (name == "JP2OpenJPEG")
    // Its GML box may name coordinate systems by URL; the GeoTIFF box cannot.
    options.AddString("GEOREF_SOURCES=GEOJP2");
  const char* const only[] = {name.c_str(), nullptr};
  GDALDatasetUniquePtr ds(GDALDataset::Open(fileName.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, only,
                                            options.List()));
  if (!ds)
    Fail(prefix, CannotRead(fileName) + "the file is damaged or incomplete");
  if (ds->GetRasterXSize() < 1 || ds->GetRasterYSize() < 1 || ds->GetRasterCount() < 1)
    Fail(prefix, CannotRead(fileName) + "it holds no picture");
  return ds;
}

// Bands of an image decoded ahead on worker threads, each with a dataset
// of its own, and taken in order by the thread that places them.
template <class Item>
class StripPipeline {
public:
  using Opener = std::function<GDALDatasetUniquePtr()>;
  using Decoder = std::function<bool(GDALDataset& ds, int index, Item& into)>;

  StripPipeline(int workers, int strips, const Opener& open, const Decoder& decode)
      : strips_(strips), ahead_(workers + 1), alive_(workers)
  {
    for (int i = 0; i < workers; ++i)
      threads_.emplace_back([this, open, decode] { Work(open, decode); });
  }
  ~StripPipeline()
  {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_)
      t.join();
  }
  StripPipeline(const StripPipeline&) = delete;
  StripPipeline& operator=(const StripPipeline&) = delete;

  // Waits for the band; false when it could not be decoded.
  bool Take(int index, Item& into)
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ready_.count(index) || failed_.count(index) || alive_ == 0; });
    taken_ = index + 1;
    changed_.notify_all();
    const auto it = ready_.find(index);
    if (it == ready_.end())
      return false;
    std::swap(into, it->second);
    ready_.erase(it);
    return true;
  }
  // A band taken before, its buffers for the next.
  void Give(Item&& buffer)
  {
    const std::lock_guard lock(mutex_);
    spare_.push_back(std::move(buffer));
  }

private:
  void Work(const Opener& open, const Decoder& decode)
  {
    GDALScope scope;
    GDALDatasetUniquePtr ds;
    try {
      ds = open();
    } catch (const EVRKGeoMapError&) {
      // The strips go to the other workers, or are reported as not decoded.
    }
    while (ds) {
      Item buffer{};
      int index = 0;
      {
        std::unique_lock lock(mutex_);
        // No further ahead than a few strips: the memory stays bounded.
        changed_.wait(lock, [&] { return stop_ || next_ >= strips_ || next_ < taken_ + ahead_; });
        if (stop_ || next_ >= strips_)
          break;
        index = next_++;
        if (!spare_.empty()) {
          buffer = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      const bool ok = decode(*ds, index, buffer);
      {
        const std::lock_guard lock(mutex_);
        if (ok)
          ready_.emplace(index, std::move(buffer));
        else
          failed_.insert(index);
      }
      changed_.notify_all();
    }
    {
      const std::lock_guard lock(mutex_);
      --alive_;
    }
    changed_.notify_all();
  }

  const int strips_, ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, Item> ready_;
  std::set<int> failed_;
  std::vector<Item> spare_;
  int next_ = 0, taken_ = 0, alive_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// A coordinate system from a ".prj": WKT, a PROJ string or an authority
// code, but never a URL or a file name for GDAL to follow.
bool ParseCoordSystem(const std::string& text, OGRSpatialReference& srs)
{
  const char* const options[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};
  return !text.empty() && srs.SetFromUserInput(text.c_str(), options) == OGRERR_NONE && !srs.IsEmpty();
}

std::string ToWkt(const OGRSpatialReference& srs)
{
  char* wkt = nullptr;
  const char* const options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
  std::string text;
  if (srs.exportToWkt(&wkt, options) == OGRERR_NONE && wkt)
    text = wkt;
  CPLFree(wkt);
  return text;
}

double PixelDistance(double x1, double y1, double x2, double y2)
{
  const double d = std::hypot(x1 - x2, y1 - y2);
  return std::isfinite(d) ? d : HUGE_VAL;
}

// The largest distance in pixels between the control points and where cal places them.
double ControlPointError(const TGeoCalibration& cal, const std::vector<TGeoRaster::TControlPoint>& points)
{
  double worst = 0;
  for (const TGeoRaster::TControlPoint& p : points) {
    double x = 0, y = 0;
    const bool ok = cal.CalcPixelPosition(p.Lat, p.Long, x, y);
    worst = std::max(worst, ok ? PixelDistance(x, y, p.X, p.Y) : HUGE_VAL);
  }
  return worst;
}

// Calibration points sit on whole pixels, control points anywhere inside
// them: each point moves to its nearest whole pixel, and its place by what
// GDAL's own polynomial through all the points says that step is worth, so
// that the points keep their misfits and lose none of their precision.
// Without such a polynomial (fewer than three points, or all on a line)
// they are only rounded.
void MoveToWholePixels(GDAL_GCP* gcps, int count)
{
  void* poly = GDALCreateGCPTransformer(count, gcps, 0, FALSE);
  if (poly == nullptr)
    return;
  for (int i = 0; i < count; ++i) {
    double x[2] = {gcps[i].dfGCPPixel, std::nearbyint(gcps[i].dfGCPPixel)};
    double y[2] = {gcps[i].dfGCPLine, std::nearbyint(gcps[i].dfGCPLine)};
    double z[2] = {0, 0};
    int ok[2] = {FALSE, FALSE};
    if (!GDALGCPTransform(poly, FALSE, 2, x, y, z, ok) || !ok[0] || !ok[1] ||
        !std::isfinite(x[1] - x[0]) || !std::isfinite(y[1] - y[0]))
      continue;
    gcps[i].dfGCPX += x[1] - x[0];
    gcps[i].dfGCPY += y[1] - y[0];
    gcps[i].dfGCPPixel = std::nearbyint(gcps[i].dfGCPPixel);
    gcps[i].dfGCPLine = std::nearbyint(gcps[i].dfGCPLine);
  }
  GDALDestroyGCPTransformer(poly);
}

}  // namespace

// ---- The exact conversion ---------------------------------------------------------------

struct ExactGeoref::Impl {
  OGRSpatialReference srs, wgs84;
  std::unique_ptr<OGRCoordinateTransformation> toDegrees, fromDegrees;
  TGeoTransform gt{}, inverse{};
  // OGR's transformations keep state between calls.
  mutable std::mutex mutex;
};

ExactGeoref::ExactGeoref(const std::string& wkt, const TGeoTransform& transform, int width, int height,
                         const std::string& what, const std::string& prefix)
    : impl_(std::make_unique<Impl>())
{
  RegisterDrivers();
  GDALScope scope;
  Impl& m = *impl_;
  m.gt = transform;
  if (!UsableTransform(transform) || !GDALInvGeoTransform(m.gt.data(), m.inverse.data()))
    Fail(prefix, "the georeference of \"" + what + "\" gives the pixels no size");
  if (m.srs.importFromWkt(wkt.c_str()) != OGRERR_NONE || m.srs.IsEmpty())
    Fail(prefix, "the coordinate system of \"" + what + "\" is not known");
  m.srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  m.wgs84.SetWellKnownGeogCS("WGS84");
  m.wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  if (!m.srs.IsLocal()) {
    OGRCoordinateTransformationOptions options;
    // The image's area, found with the conversion PROJ picks for each place.
    std::unique_ptr<OGRCoordinateTransformation> probe(OGRCreateCoordinateTransformation(&m.srs, &m.wgs84));
    if (probe && width > 0 && height > 0) {
      double west = HUGE_VAL, east = -HUGE_VAL, south = HUGE_VAL, north = -HUGE_VAL;
      for (int j = 0; j <= kErrorSteps; ++j)
        for (int i = 0; i <= kErrorSteps; ++i) {
          const double px = static_cast<double>(i) * width / kErrorSteps, py = static_cast<double>(j) * height / kErrorSteps;
          double gx = m.gt[0] + px * m.gt[1] + py * m.gt[2], gy = m.gt[3] + px * m.gt[4] + py * m.gt[5];
          if (!probe->Transform(1, &gx, &gy) || !std::isfinite(gx) || !std::isfinite(gy))
            continue;
          west = std::min(west, gx);
          east = std::max(east, gx);
          south = std::min(south, gy);
          north = std::max(north, gy);
        }
      // Across the date line or around a pole: all longitudes.
      if (east - west > 180) {
        west = -180;
        east = 180;
      }
      if (west <= east && south <= north)
        options.SetAreaOfInterest(std::max(west, -180.0), std::max(south, -90.0), std::min(east, 180.0),
                                  std::min(north, 90.0));
    }
    m.toDegrees.reset(OGRCreateCoordinateTransformation(&m.srs, &m.wgs84, options));
    m.fromDegrees.reset(OGRCreateCoordinateTransformation(&m.wgs84, &m.srs, options));
  }
  if (!m.toDegrees || !m.fromDegrees)
    Fail(prefix, "the coordinate system of \"" + what + "\" cannot be converted to latitude and longitude");
}

ExactGeoref::~ExactGeoref() = default;

bool ExactGeoref::ToLatLong(double x, double y, double& lat, double& lon) const
{
  const Impl& m = *impl_;
  double gx = m.gt[0] + x * m.gt[1] + y * m.gt[2];
  double gy = m.gt[3] + x * m.gt[4] + y * m.gt[5];
  {
    const std::lock_guard lock(m.mutex);
    if (!m.toDegrees->Transform(1, &gx, &gy))
      return false;
  }
  if (!std::isfinite(gx) || !std::isfinite(gy) || std::fabs(gy) > 90.0)
    return false;
  lat = gy;
  lon = gx;
  return true;
}

bool ExactGeoref::ToPixel(double lat, double lon, double& x, double& y) const
{
  const Impl& m = *impl_;
  if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0)
    return false;
  double gx = lon, gy = lat;
  {
    const std::lock_guard lock(m.mutex);
    if (!m.fromDegrees->Transform(1, &gx, &gy))
      return false;
  }
  const double px = m.inverse[0] + gx * m.inverse[1] + gy * m.inverse[2];
  const double py = m.inverse[3] + gx * m.inverse[4] + gy * m.inverse[5];
  if (!std::isfinite(px) || !std::isfinite(py))
    return false;
  x = px;
  y = py;
  return true;
}

// ---- World files --------------------------------------------------------------------------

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
    // The whole line is one number in the C locale's form; what stops short
    // ("5e", "1,5", "12 m") would place the map elsewhere.
    const char* first = line.data();
    const char* last = line.data() + line.size();
    if (*first == '+' && last - first > 1 && first[1] != '-')
      ++first;
    double number = 0;
    const auto [ptr, ec] = std::from_chars(first, last, number, std::chars_format::general);
    if (ec == std::errc::result_out_of_range)
      Fail(prefix, "world file \"" + fileName + "\": line " + IntToStr(count + 1) + " is not a finite number");
    if (ec != std::errc() || ptr != last)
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

// ---- The picture --------------------------------------------------------------------------

namespace {

// How a map image's samples become 0xFFRRGGBB words: fixed when the image
// is opened, so that a tile decoded again comes out as it did at the load.
struct PixelRecipe {
  int width = 0, height = 0, blockWidth = 0, blockHeight = 0;
  int colourBands = 1;
  bool bytes = false, words = false, palette = false;
  std::int64_t sampleBytes = 1;
  double low[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
  bool hasNoData[3] = {false, false, false};
  double noData[3] = {0, 0, 0};
  std::uint32_t lut[256] = {};

  std::int64_t PixelBytes() const { return words ? 4 : colourBands * sampleBytes; }
  // Blocks that tile a tile: each tile is read on its own, straight into it.
  bool Tiled() const
  {
    return blockWidth < width && kTileSide % blockWidth == 0 && kTileSide % blockHeight == 0;
  }

  // The window x0, y0, w x n into lines lineBytes apart. Words get their
  // bytes B, G, R; the opaque byte is left as it is.
  bool Read(GDALDataset& ds, int x0, int y0, int w, int n, std::uint8_t* into, std::int64_t lineBytes) const
  {
    // Pixel-interleaved, so that an interleaved file is decoded once for all bands.
    int bandMap[3] = {1, 2, 3}, wordBands[3] = {3, 2, 1};
    return ds.RasterIO(GF_Read, x0, y0, w, n, into, w, n, sampleBytes == 1 ? GDT_Byte : GDT_Float32, colourBands,
                       words ? wordBands : bandMap, PixelBytes(), lineBytes, sampleBytes, nullptr) == CE_None;
  }

  // Rows y0..y0+rows-1 as Read gives them, a row of blocks at a time; the
  // block cache lets go of each row of blocks once it is read: it never holds
  // much, and the allocator hands the same memory back for the next.
  bool ReadRows(GDALDataset& ds, int x0, int w, int y0, int rows, std::uint8_t* into, std::int64_t lineBytes) const
  {
    for (int y = y0; y < y0 + rows;) {
      const int next = std::min(y0 + rows, (y / blockHeight + 1) * blockHeight);
      if (!Read(ds, x0, y, w, next - y, into + lineBytes * (y - y0), lineBytes))
        return false;
      if (next % blockHeight == 0 || next == height)
        ds.FlushCache(false);
      y = next;
    }
    return true;
  }

  // count pixels as Read gave them, into words (not for three byte bands,
  // which are decoded into the tiles).
  void Convert(const std::uint8_t* src, int count, std::uint32_t* out) const
  {
    if (palette) {
      for (int x = 0; x < count; ++x)
        out[x] = lut[src[x]];
    } else if (bytes) {
      for (int x = 0; x < count; ++x)
        out[x] = 0xFF000000u | std::uint32_t{src[x]} * 0x010101u;
    } else {
      const float* f = reinterpret_cast<const float*>(src);
      for (int x = 0; x < count; ++x) {
        std::uint32_t rgb[3] = {0, 0, 0};
        for (int c = 0; c < colourBands; ++c) {
          const double v = f[x * colourBands + c];
          if (!std::isfinite(v) || (hasNoData[c] && static_cast<float>(noData[c]) == static_cast<float>(v)))
            continue;
          rgb[c] = static_cast<std::uint32_t>(std::clamp(std::lround((v - low[c]) * scale[c]), 0L, 255L));
        }
        out[x] = colourBands == 3 ? 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2]
                                  : 0xFF000000u | rgb[0] * 0x010101u;
      }
    }
  }

  // Rows of a strip read from tile column tx0 on (lines lineBytes apart)
  // into the tiles tx0..tx1-1 of its tile row.
  void StripToTiles(const std::uint8_t* strip, std::int64_t lineBytes, int rows, int tx0, int tx1,
                    std::uint32_t* const* tiles) const
  {
    for (int tx = tx0; tx < tx1; ++tx) {
      const int count = std::min(kTileSide, width - tx * kTileSide);
      const std::uint8_t* from = strip + static_cast<std::int64_t>(tx - tx0) * kTileSide * PixelBytes();
      std::uint32_t* to = tiles[tx - tx0];
      for (int k = 0; k < rows; ++k)
        Convert(from + lineBytes * k, count, to + static_cast<std::size_t>(k) * kTileSide);
    }
  }

  // The tiles tx0..tx1-1 of tile row ty; buffer serves a strip where one is needed.
  bool DecodeTiles(GDALDataset& ds, int ty, int tx0, int tx1, std::uint32_t* const* tiles,
                   std::vector<std::uint8_t>& buffer) const
  {
    const int y0 = ty * kTileSide, rows = std::min(kTileSide, height - y0);
    bool ok = true;
    if (words && Tiled()) {
      for (int tx = tx0; tx < tx1 && ok; ++tx) {
        const int count = std::min(kTileSide, width - tx * kTileSide);
        std::uint32_t* to = tiles[tx - tx0];
        for (int k = 0; k < rows; ++k)
          std::fill_n(to + static_cast<std::size_t>(k) * kTileSide, count, 0xFF000000u);
        ok = Read(ds, tx * kTileSide, y0, count, rows, reinterpret_cast<std::uint8_t*>(to), kTileSide * 4);
        // A tile's blocks at a time, as ReadRows does.
        ds.FlushCache(false);
      }
      return ok;
    }
    if (words)
      return RowsToTiles(ds, y0, rows, tx0, tx1, tiles, buffer);
    const int x0 = tx0 * kTileSide, w = std::min(width, tx1 * kTileSide) - x0;
    const std::int64_t lineBytes = w * PixelBytes();
    buffer.resize(static_cast<std::size_t>(lineBytes * rows));
    ok = ReadRows(ds, x0, w, y0, rows, buffer.data(), lineBytes);
    if (ok)
      StripToTiles(buffer.data(), lineBytes, rows, tx0, tx1, tiles);
    return ok;
  }

  // Rows y0..y0+rows-1 of an image of three byte bands whose blocks are rows
  // or strips, into the tiles tx0..tx1-1: a few rows at a time as the file
  // holds them (R, G, B), which GDAL copies out whole, into a buffer that
  // stays in the cache, then made words straight in the tiles. No strip of a
  // whole band goes through memory, and no pass spreads samples four bytes
  // apart. Each row of blocks is decoded once, as ReadRows reads them.
  bool RowsToTiles(GDALDataset& ds, int y0, int rows, int tx0, int tx1, std::uint32_t* const* tiles,
                   std::vector<std::uint8_t>& buffer) const
  {
    constexpr std::int64_t kBufferBytes = 256 << 10;
    const int x0 = tx0 * kTileSide, w = std::min(width, tx1 * kTileSide) - x0;
    const std::int64_t lineBytes = std::int64_t{w} * 3;
    const int chunk = static_cast<int>(std::clamp<std::int64_t>(kBufferBytes / lineBytes, 1, rows));
    buffer.resize(static_cast<std::size_t>(lineBytes * chunk));
    int bandMap[3] = {1, 2, 3};
    for (int y = y0; y < y0 + rows;) {
      // Whole rows of blocks, or part of one: a row of blocks is let go of
      // once read to its end.
      int next = std::min(y0 + rows, y + chunk);
      if (const int blockEnd = (y / blockHeight + 1) * blockHeight; next > blockEnd)
        next = std::max(blockEnd, next / blockHeight * blockHeight);
      const int n = next - y;
      if (ds.RasterIO(GF_Read, x0, y, w, n, buffer.data(), w, n, GDT_Byte, 3, bandMap, 3, lineBytes, 1, nullptr) !=
          CE_None)
        return false;
      if (next % blockHeight == 0 || next == height)
        ds.FlushCache(false);
      for (int k = 0; k < n; ++k) {
        const std::uint8_t* from = buffer.data() + lineBytes * k;
        const std::size_t at = static_cast<std::size_t>(y - y0 + k) * kTileSide;
        for (int tx = tx0; tx < tx1; ++tx) {
          const int count = std::min(kTileSide, width - tx * kTileSide);
          RgbToWords(from + static_cast<std::int64_t>(tx - tx0) * kTileSide * 3, count, tiles[tx - tx0] + at);
        }
      }
      y = next;
    }
    return true;
  }

  static void RgbToWords(const std::uint8_t* rgb, int count, std::uint32_t* out)
  {
    int x = 0;
    if constexpr (std::endian::native == std::endian::little)
      // Four bytes a load, R, G, B and the next pixel's R: reversed and
      // shifted they are the word. The last pixel has no fourth byte after it.
      for (; x + 1 < count; ++x, rgb += 3) {
        std::uint32_t v;
        std::memcpy(&v, rgb, 4);
        out[x] = 0xFF000000u | __builtin_bswap32(v) >> 8;
      }
    for (; x < count; ++x, rgb += 3)
      out[x] = 0xFF000000u | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
  }
};

PixelRecipe RecipeOf(GDALDataset& ds)
{
  PixelRecipe r;
  r.width = ds.GetRasterXSize();
  r.height = ds.GetRasterYSize();
  const int bands = ds.GetRasterCount();
  GDALRasterBand* first = ds.GetRasterBand(1);
  first->GetBlockSize(&r.blockWidth, &r.blockHeight);
  r.blockWidth = std::clamp(r.blockWidth, 1, r.width);
  r.blockHeight = std::clamp(r.blockHeight, 1, r.height);
  const GDALColorTable* palette =
      bands < 3 && first->GetColorInterpretation() == GCI_PaletteIndex ? first->GetColorTable() : nullptr;
  // R, G, B from the bands that hold them; one band is grey or a palette.
  r.colourBands = bands >= 3 ? 3 : 1;
  r.bytes = first->GetRasterDataType() == GDT_Byte &&
            (r.colourBands == 1 || (ds.GetRasterBand(2)->GetRasterDataType() == GDT_Byte &&
                                    ds.GetRasterBand(3)->GetRasterDataType() == GDT_Byte));
  r.palette = palette != nullptr;
  r.sampleBytes = r.bytes || r.palette ? 1 : 4;
  // Three bands of bytes decode straight into words (bytes B, G, R, then an
  // opaque one the decoding leaves alone): no pass converts them.
  r.words = r.bytes && r.colourBands == 3;
  if (palette)
    for (int i = 0; i < 256; ++i) {
      const GDALColorEntry* e = palette->GetColorEntry(i);
      r.lut[i] = e ? 0xFF000000u | static_cast<std::uint32_t>(std::clamp<short>(e->c1, 0, 255)) << 16 |
                         static_cast<std::uint32_t>(std::clamp<short>(e->c2, 0, 255)) << 8 |
                         static_cast<std::uint32_t>(std::clamp<short>(e->c3, 0, 255))
                   : 0xFF000000u;
    }
  // Wider samples are stretched over 0..255 from each band's range.
  if (!r.bytes && !r.palette)
    for (int c = 0; c < r.colourBands; ++c) {
      GDALRasterBand* band = ds.GetRasterBand(c + 1);
      int got = 0;
      r.noData[c] = band->GetNoDataValue(&got);
      r.hasNoData[c] = got != 0;
      double range[2] = {0, 0};
      if (band->ComputeRasterMinMax(FALSE, range) != CE_None)
        range[0] = range[1] = 0;  // nothing but no-data: all black
      r.low[c] = range[0];
      r.scale[c] = range[1] > range[0] ? 255.0 / (range[1] - range[0]) : 0;
      band->FlushCache(false);
    }
  return r;
}

// The processors this thread may run on.
int UsableProcessors()
{
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    return std::max(CPU_COUNT(&set), 1);
  return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

// A TIFF's tiles decoded again, through a handle of its own opened with the
// load, so that a file replaced since still gives the picture loaded.
class GdalTileSource : public TileSource {
public:
  GdalTileSource(const std::string& fileName, const std::string& prefix, const PixelRecipe& recipe)
      : fileName_(fileName), recipe_(recipe)
  {
    GDALScope scope;
    ds_ = Open(fileName, prefix);
    struct stat st {};
    if (stat(fileName.c_str(), &st) == 0)
      stat_ = st;
  }

  void DecodeTiles(int ty, int tx0, int tx1, std::uint32_t* const* tiles) override
  {
    const std::lock_guard lock(mutex_);
    // Written over in place (not replaced): what it gives now is another picture.
    struct stat st {};
    if (stat(fileName_.c_str(), &st) == 0 && st.st_dev == stat_.st_dev && st.st_ino == stat_.st_ino &&
        (st.st_size != stat_.st_size || st.st_mtim.tv_sec != stat_.st_mtim.tv_sec ||
         st.st_mtim.tv_nsec != stat_.st_mtim.tv_nsec))
      throw std::runtime_error("the map image \"" + fileName_ + "\" was changed while it was shown");
    GDALScope scope;
    if (!recipe_.DecodeTiles(*ds_, ty, tx0, tx1, tiles, buffer_))
      throw std::runtime_error(CannotRead(fileName_) + "the file is damaged or incomplete (at row " +
                               IntToStr(ty * kTileSide) + ")");
  }

private:
  std::string fileName_;
  PixelRecipe recipe_;
  GDALDatasetUniquePtr ds_;
  struct stat stat_ {};
  std::vector<std::uint8_t> buffer_;
  std::mutex mutex_;
};

}  // namespace

bool ReadMapBands(const std::string& fileName, const std::string& prefix, long long maxPixels,
                  const TBandSink& sink)
{
  RegisterDrivers();
  GDALScope scope;
  GDALDatasetUniquePtr ds = Open(fileName, prefix);
  // The limit is checked from the header, before anything is decoded.
  const int w = ds->GetRasterXSize(), h = ds->GetRasterYSize();
  if (static_cast<long long>(w) * h > maxPixels)
    Fail(prefix, "Cannot use map image, maximum of " + IntToStr(maxPixels) + " pixels exceeded (size of map is " +
                     IntToStr(w) + " x " + IntToStr(h) + "): \"" + fileName + "\"");
  const PixelRecipe recipe = RecipeOf(*ds);
  const std::string driverName = ds->GetDriver() ? ds->GetDriver()->GetDescription() : "";
  // A TIFF reads any block at any time: its tiles beyond the budget are
  // decoded again rather than written out, where a block is no more than a
  // few bands of tiles.
  std::shared_ptr<TileSource> source;
  if (driverName == "GTiff" && recipe.blockHeight <= 4 * kTileSide)
    source = std::make_shared<GdalTileSource>(fileName, prefix, recipe);
  sink.Size(w, h, source);

  const int cols = (w + kTileSide - 1) / kTileSide, bands = (h + kTileSide - 1) / kTileSide;
  // A worker's band: its tiles filled (three byte bands), or its strip, put
  // into tiles by this thread while the worker reads on.
  struct Decoded {
    std::vector<TilePixels> tiles;
    std::vector<std::uint8_t> strip;
  };
  const bool direct = recipe.words;
  auto newTiles = [&](int ty) {
    std::vector<TilePixels> tiles(static_cast<std::size_t>(cols));
    for (int tx = 0; tx < cols; ++tx)
      tiles[tx] = sink.NewTile((tx + 1) * kTileSide > w || (ty + 1) * kTileSide > h);
    return tiles;
  };
  const std::int64_t lineBytes = std::int64_t{w} * recipe.PixelBytes();
  auto decode = [&](GDALDataset& d, int ty, Decoded& into) {
    if (direct) {
      into.tiles = newTiles(ty);
      std::vector<std::uint32_t*> to;
      for (const TilePixels& t : into.tiles)
        to.push_back(t.get());
      return recipe.DecodeTiles(d, ty, 0, cols, to.data(), into.strip);
    }
    const int y0 = ty * kTileSide, rows = std::min(kTileSide, h - y0);
    into.strip.resize(static_cast<std::size_t>(lineBytes * kTileSide));
    return recipe.ReadRows(d, 0, w, y0, rows, into.strip.data(), lineBytes);
  };
  auto damaged = [&](int ty) {
    Fail(prefix, CannotRead(fileName) + "the file is damaged or incomplete (at row " + IntToStr(ty * kTileSide) + ")");
  };
  // Bands are decoded on workers with handles of their own while this
  // thread hands them on: a TIFF's apart on several, the others (read front
  // to back) on one.
  // Blocks taller than a band are read by one worker, so that each is decoded once.
  const int workers = bands < 2                                                        ? 0
                      : driverName == "GTiff" && recipe.blockHeight <= kTileSide ? std::clamp(UsableProcessors(), 1, 4)
                                                                                       : 1;
  StripPipeline<Decoded> pipeline(workers, bands, [&] { return Open(fileName, prefix); }, decode);
  if (sink.Progress)
    sink.Progress(0);
  Decoded band;
  for (int ty = 0; ty < bands; ++ty) {
    if (sink.Stop && sink.Stop())
      return false;
    const int y0 = ty * kTileSide, rows = std::min(kTileSide, h - y0);
    if (workers == 0) {
      if (!decode(*ds, ty, band))
        damaged(ty);
    } else if (!pipeline.Take(ty, band)) {
      damaged(ty);
    }
    if (!direct) {
      band.tiles = newTiles(ty);
      std::vector<std::uint32_t*> to;
      for (const TilePixels& t : band.tiles)
        to.push_back(t.get());
      recipe.StripToTiles(band.strip.data(), lineBytes, rows, 0, cols, to.data());
    }
    sink.Band(ty, band.tiles);
    band.tiles.clear();
    if (workers > 0)
      pipeline.Give(std::move(band));
    if (sink.Progress)
      sink.Progress(static_cast<int>(std::int64_t{y0 + rows} * 100 / h));
  }
  return true;
}

bool ReadMapRows(const std::string& fileName, const std::string& prefix, long long maxPixels,
                 const TRowSink& sink)
{
  int width = 0, height = 0;
  std::vector<std::uint32_t> row;
  TBandSink bands;
  bands.Size = [&](int w, int h, const std::shared_ptr<TileSource>&) {
    width = w;
    height = h;
    row.resize(static_cast<std::size_t>(w));
    sink.Size(w, h);
  };
  bands.NewTile = [](bool) { return TilePixels(new std::uint32_t[static_cast<std::size_t>(kTileSide) * kTileSide]()); };
  bands.Band = [&](int ty, const std::vector<TilePixels>& tiles) {
    const int y0 = ty * kTileSide, rows = std::min(kTileSide, height - y0);
    for (int k = 0; k < rows; ++k) {
      for (std::size_t tx = 0; tx < tiles.size(); ++tx) {
        const int x0 = static_cast<int>(tx) * kTileSide;
        std::memcpy(row.data() + x0, tiles[tx].get() + static_cast<std::size_t>(k) * kTileSide,
                    static_cast<std::size_t>(std::min(kTileSide, width - x0)) * 4);
      }
      sink.Row(y0 + k, row.data());
    }
  };
  bands.Progress = sink.Progress;
  bands.Stop = sink.Stop;
  return ReadMapBands(fileName, prefix, maxPixels, bands);
}

// ---- The georeference ---------------------------------------------------------------------

TGeoRaster ReadGeoRaster(const std::string& fileName, const std::string& prefix)
{
  RegisterDrivers();
  GDALScope scope;
  GDALDatasetUniquePtr ds = Open(fileName, prefix);
  TGeoRaster r;
  r.Width = ds->GetRasterXSize();
  r.Height = ds->GetRasterYSize();

  // A world file beside the image rules over what the image holds.
  TGeoTransform gt{};
  bool haveTransform = false;
  const std::string worldName = FindWorldFile(fileName);
  if (!worldName.empty()) {
    const TWorldFile w = ParseWorldFile(ReadWholeFile(worldName), worldName, prefix);
    // The world file places the centre of the top-left pixel; the transform its corner.
    gt = {w[4] - w[0] / 2 - w[2] / 2, w[0], w[2], w[5] - w[1] / 2 - w[3] / 2, w[1], w[3]};
    haveTransform = true;
  } else if (ds->GetGeoTransform(gt.data()) == CE_None) {
    haveTransform = UsableTransform(gt);
  }

  std::string srsName = fileName;  // where the coordinate system came from, for messages
  if (haveTransform) {
    OGRSpatialReference srs;
    const std::string prjName = ExistingVariant(WithoutExtension(fileName), ".prj");
    if (!prjName.empty()) {
      srsName = prjName;
      std::error_code ec;
      if (std::filesystem::file_size(prjName, ec) > kMaxPrjBytes || ec ||
          !ParseCoordSystem(Trim(ReadWholeFile(prjName)), srs))
        Fail(prefix, "the coordinate system in \"" + prjName + "\" is not known");
    } else if (const OGRSpatialReference* own = ds->GetSpatialRef(); own && !own->IsEmpty()) {
      srs = *own;
    } else {
      if (!PlausibleDegrees(gt, r.Width, r.Height))
        Fail(prefix, "the georeference of \"" + fileName +
                         "\" holds no longitudes and latitudes, and no \".prj\" file names its coordinate system");
      srs.SetWellKnownGeogCS("WGS84");
    }
    if (srs.IsLocal())
      Fail(prefix, "the coordinate system of \"" + fileName + "\" cannot be converted to latitude and longitude");
    r.CoordSystem = ToWkt(srs);
    r.Transform = gt;
    r.Exact = std::make_shared<ExactGeoref>(r.CoordSystem, gt, r.Width, r.Height, srsName, prefix);
    auto place = [&](int x, int y) {
      double lat = 0, lon = 0;
      if (!r.Exact->ToLatLong(x, y, lat, lon))
        Fail(prefix, "the georeference of \"" + srsName + "\" places pixel (" + IntToStr(x) + ", " + IntToStr(y) +
                         ") nowhere on the earth (beyond the poles or outside the coordinate system)");
      return TCalQuad{lat, lon, x, y};
    };
    for (int j = 0; j <= kGridSteps; ++j)
      for (int i = 0; i <= kGridSteps; ++i)
        r.Grid.push_back(place(RoundInt(static_cast<double>(i) * r.Width / kGridSteps),
                               RoundInt(static_cast<double>(j) * r.Height / kGridSteps)));
    // Every pixel of the image must lie on the earth, not only the grid's.
    for (int j = 0; j <= kErrorSteps; ++j)
      for (int i = 0; i <= kErrorSteps; ++i)
        place(RoundInt(static_cast<double>(i) * r.Width / kErrorSteps),
              RoundInt(static_cast<double>(j) * r.Height / kErrorSteps));
    r.Georeferenced = true;
    return r;
  }

  // Ground control points: their places become calibration points.
  const int count = ds->GetGCPCount();
  if (count > 0) {
    const OGRSpatialReference* own = ds->GetGCPSpatialRef();
    OGRSpatialReference srs;
    if (own && !own->IsEmpty())
      srs = *own;
    else
      srs.SetWellKnownGeogCS("WGS84");
    if (srs.IsLocal())
      Fail(prefix, "the coordinate system of \"" + fileName + "\" cannot be converted to latitude and longitude");
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&srs, &wgs84));
    if (!ct)
      Fail(prefix, "the coordinate system of \"" + fileName + "\" cannot be converted to latitude and longitude");
    const int used = std::min(count, kMaxCalQuads);
    const GDAL_GCP* gcps = ds->GetGCPs();
    auto toDegrees = [&](int i, double& gx, double& gy) {
      const double px = gcps[i].dfGCPPixel, py = gcps[i].dfGCPLine;
      if (!ct->Transform(1, &gx, &gy) || !std::isfinite(gx) || !std::isfinite(gy) || std::fabs(gy) > 90 ||
          !std::isfinite(px) || !std::isfinite(py) || std::fabs(px) > 1e9 || std::fabs(py) > 1e9)
        Fail(prefix, "ground control point " + IntToStr(i + 1) + " of \"" + fileName + "\" lies nowhere on the earth");
    };
    for (int i = 0; i < used; ++i) {
      double gx = gcps[i].dfGCPX, gy = gcps[i].dfGCPY;
      toDegrees(i, gx, gy);
      r.ControlPoints.push_back({gy, gx, gcps[i].dfGCPPixel, gcps[i].dfGCPLine});
    }
    const auto release = [used](GDAL_GCP* p) {
      GDALDeinitGCPs(used, p);
      CPLFree(p);
    };
    const std::unique_ptr<GDAL_GCP, decltype(release)> moved(GDALDuplicateGCPs(used, gcps), release);
    MoveToWholePixels(moved.get(), used);
    for (int i = 0; i < used; ++i) {
      const GDAL_GCP& m = moved.get()[i];
      double gx = m.dfGCPX, gy = m.dfGCPY;
      toDegrees(i, gx, gy);
      r.Grid.push_back(TCalQuad{gy, gx, RoundInt(m.dfGCPPixel), RoundInt(m.dfGCPLine)});
    }
    r.FromControlPoints = true;
    r.Georeferenced = true;
  }
  return r;
}

double LargestError(const TGeoCalibration& cal, const ExactGeoref& exact, int width, int height)
{
  double worst = 0;
  for (int j = 0; j <= kErrorSteps; ++j)
    for (int i = 0; i <= kErrorSteps; ++i) {
      const int x = RoundInt(static_cast<double>(i) * width / kErrorSteps);
      const int y = RoundInt(static_cast<double>(j) * height / kErrorSteps);
      // The model's place of the pixel, as a pixel of the exact conversion ...
      bool validLat = false, validLong = false;
      const double lat = cal.CalcLatitude(x, y, validLat);
      const double lon = cal.CalcLongitude(x, y, validLong);
      double px = 0, py = 0;
      worst = std::max(worst, validLat && validLong && exact.ToPixel(lat, lon, px, py)
                                  ? PixelDistance(px, py, x, y) : HUGE_VAL);
      // ... and the model's pixel of the pixel's exact place.
      double eLat = 0, eLon = 0;
      if (exact.ToLatLong(x, y, eLat, eLon))
        worst = std::max(worst, cal.CalcPixelPosition(eLat, eLon, px, py) ? PixelDistance(px, py, x, y) : HUGE_VAL);
    }
  return worst;
}

TCalibModel FitGrid(const TGeoRaster& raster, const std::string& fileName, const std::string& prefix,
                    double errorLimit, TCalibData& data)
{
  data.NumGratLines = 0;
  data.NumCalQuads = 0;
  data.CoordSystem.clear();
  data.GeoTransform = {};
  data.GeoWidth = data.GeoHeight = 0;
  data.FitError = -1;
  for (const TCalQuad& q : raster.Grid)
    if (data.NumCalQuads < kMaxCalQuads)
      data.CalQuads[++data.NumCalQuads] = q;
  if (raster.Grid.empty())
    return cmBiquadraticPn;
  if (raster.Exact) {
    data.CoordSystem = raster.CoordSystem;
    data.GeoTransform = raster.Transform;
    data.GeoWidth = raster.Width;
    data.GeoHeight = raster.Height;
  }
  TCalibModel best = cmBiquadraticPn;
  double bestError = HUGE_VAL;
  for (const TCalibModel model : {cmBiquadraticPn, cmConicConformal, cmMillerCylindrical}) {
    TGeoCalibration cal;
    cal.SetMapSize(raster.Width, raster.Height);
    cal.Assign(data, model);
    if (!cal.CalibrationValid())
      continue;
    const double error = raster.Exact ? LargestError(cal, *raster.Exact, raster.Width, raster.Height)
                                      : ControlPointError(cal, raster.ControlPoints);
    if (error < bestError) {
      bestError = error;
      best = model;
    }
  }
  if (bestError <= std::min(errorLimit, 0.5) || (!raster.Exact && bestError <= errorLimit)) {
    data.FitError = bestError;
    return best;
  }
  if (raster.Exact) {
    data.FitError = 0;
    return cmGeoreference;
  }
  Fail(prefix, "the ground control points of \"" + fileName + "\" fit no calibration model: the best is off by " +
                   (std::isfinite(bestError) ? strff(bestError, 1, 2) + " pixels" : std::string("everywhere")) +
                   ", more than the limit of " + strff(errorLimit, 1, 2));
}

}  // namespace vrk::detail

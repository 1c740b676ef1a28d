// The map control: properties, the map image, the view and the zoom history.

#include "geo/geomap.h"
#include "geo/georaster_p.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/filesys.h"
#include "base/stringl.h"
#include "geo/geomap_tiles_p.h"
#include "platform/clipbrd.h"
#include "platform/extctrls.h"
#include "platform/fileutils.h"
#include "platform/jpeg.h"
#include "platform/printers.h"
#include "platform/sysutils.h"

namespace vrk {

// Builds the control with a calibration object it owns and a 32-bit picture for drawing. Any
// change to the calibration asks for a repaint. The zoom history is emptied and the starting view
// is stored as its first entry.
TGeoMap::TGeoMap(TComponent* owner)
    : TCustomControl(owner),
      calib_(std::make_unique<TGeoCalibration>(this)),
      drawImage_(std::make_unique<TBitmap>())
{
  // Paint covers the whole picture, and with SuppressPaint leaves it alone.
  SetControlStyle(ControlStyle() | csOpaque);
  // A stop of the Tab chain as a chart is: its keys, popup menu and what a
  // screen reader reads of it are reachable.
  SetTabStop(true);
  drawImage_->SetPixelFormat(pf32bit);
  SetBounds(0, 0, 500, 400);
  calib_->OnChange = [this] { RequestPaint(); };
  classVisible_.fill(true);
  landmarks_.reserve(lmCapacity_);
  ClearZoomHistory();
}

// Every setter below paints through here, so while SuppressPaint is set, changes pile up unseen.
// SetSuppressPaint(false) then paints once.
void TGeoMap::RequestPaint()
{
  if (!suppressPaint_)
    Repaint();
}

// ---- Properties -------------------------------------------------------------------------

void TGeoMap::SetAllowPan(bool value)
{
  // Turning panning off sets the mode to maNone. This ends any other mouse action too, not just
  // panning.
  SetMouseAction(value ? maPan : maNone);
}

void TGeoMap::SetMouseAction(TMouseActMode value)
{
  mouseAction_ = value;
  // Ends any drag that began under the previous mode.
  dragging_ = false;
  RequestPaint();
}

void TGeoMap::SetAntiAlias(bool value)
{
  antiAlias_ = value;
  RequestPaint();
}

void TGeoMap::SetCacheMagLimit(double value)
{
  // A non-finite value keeps the old limit. A finite one is clamped to 0..2/3, so 0.9 becomes
  // 0.667 and -1 becomes 0. A repaint is asked for only while the current magnification is below
  // 2/3.
  cacheMagLimit_ = std::isfinite(value) ? std::clamp(value, 0.0, 2.0 / 3.0) : cacheMagLimit_;
  if (magnification_ < 2.0 / 3.0)
    RequestPaint();
}

void TGeoMap::SetColorBakGnd(TColor value)
{
  colorBackGnd_ = value;
  RequestPaint();
}

void TGeoMap::SetColorGratLine(TColor value)
{
  colorGraticule_ = value;
  RequestPaint();
}

void TGeoMap::SetColorGratPoints(TColor value)
{
  colorCalibPoints_ = value;
  RequestPaint();
}

void TGeoMap::SetColorFrame(TColor value)
{
  colorFrame_ = value;
  RequestPaint();
}

void TGeoMap::SetConfinePan(bool value)
{
  confinePan_ = value;
  // On enabling, the current view is pulled back inside the map at once rather than at the next
  // pan.
  if (value)
    PanMapToFillWindow();
  RequestPaint();
}

void TGeoMap::SetEmptyMsg(const std::string& value)
{
  emptyMsg_ = value;
  RequestPaint();
}

void TGeoMap::SetFrameStyle(TFrameStyle value)
{
  // Setting the same style again does not repaint.
  if (value == frameStyle_)
    return;
  frameStyle_ = value;
  RequestPaint();
}

void TGeoMap::SetGratLineDist(double value)
{
  // Unlike the cache limit, a non-finite distance becomes 0 instead of keeping the old value. A
  // finite one is clamped to 0..60, so 90 gives 60.
  gratLineDist_ = std::isfinite(value) ? std::clamp(value, 0.0, 60.0) : 0.0;
  RequestPaint();
}

void TGeoMap::SetShowGrat(TShowGrat value)
{
  if (value == showGrat_)
    return;
  showGrat_ = value;
  RequestPaint();
}

void TGeoMap::SetRandSampleLimit(int value)
{
  // Values of 1000 or less are ignored and the previous limit stays: 1000 is refused and 1001 is
  // taken. The same value again skips the repaint.
  if (value <= 1000 || value == randSampleLimit_)
    return;
  randSampleLimit_ = value;
  RequestPaint();
}

void TGeoMap::SetSuppressPaint(bool value)
{
  if (value == suppressPaint_)
    return;
  suppressPaint_ = value;
  // Only switching suppression off paints, to show what changed meanwhile. Switching it on paints
  // nothing.
  if (!value)
    Repaint();
}

// ---- The map image ---------------------------------------------------------------------------

namespace {

void CheckPixels(long long width, long long height, long long maxPixels, const std::string& prefix,
                 const std::string& fileName)
{
  // The product is taken in long long, so large sides do not overflow int. A size exactly at the
  // limit passes. For example, a limit of 100000000 rejects 10000 x 10001.
  if (width * height <= maxPixels)
    return;
  // The file name is added only when one is given, as in the bitmap path, which passes none.
  throw EVRKGeoMapError(prefix + "Cannot use map image, maximum of " + IntToStr(maxPixels) +
                        " pixels exceeded (size of map is " + IntToStr(width) + " x " + IntToStr(height) + ")" +
                        (fileName.empty() ? "" : ": \"" + fileName + "\""));
}

}  // namespace

void TGeoMap::CheckMapSize(long long width, long long height, const std::string& fileName) const
{
  // Uses the calibration's message prefix so size errors read like its other errors.
  CheckPixels(width, height, maxMapPixels_, calib_->MessagePrefix(), fileName);
}

void TGeoMap::SetMaxMapPixels(long long value)
{
  // Keeps the limit at one pixel or more: 0 or -5 become 1.
  maxMapPixels_ = std::max(value, 1LL);
}

void TGeoMap::SetMapMemoryBudget(std::int64_t bytes)
{
  // A negative budget becomes 0. A loaded store gets it at once, and stores built later take
  // memoryBudget_ when they are created.
  memoryBudget_ = std::max<std::int64_t>(bytes, 0);
  if (tiles_)
    tiles_->SetBudget(memoryBudget_);
}

void TGeoMap::WaitForMapLevels()
{
  // Returns at once when no map is loaded.
  if (tiles_)
    tiles_->WaitUntilBuilt();
}

// Puts the whole map together into one bitmap on first use and keeps it in wholeImage_ until the
// tiles are replaced or dropped. The cost is a full-size 32-bit picture. Without a map, an empty
// bitmap is built and kept the same way.
const TBitmap& TGeoMap::MapImage() const
{
  if (wholeImage_)
    return *wholeImage_;
  auto whole = std::make_unique<TBitmap>();
  whole->SetPixelFormat(pf32bit);
  if (tiles_) {
    whole->SetSize(mapWidth_, mapHeight_);
    const TRect all = Rect(0, 0, mapWidth_, mapHeight_);
    // Source, target and map area are all the whole map, so pixels are copied one to one.
    detail::DrawTiles(*tiles_, 0, *whole, all, all, all, false);
  }
  wholeImage_ = std::move(whole);
  return *wholeImage_;
}

namespace {

// The bitmap's pixels as the 32-bit words the canvas would copy them as.
std::unique_ptr<detail::MapTiles> TilesFromBitmap(const TBitmap& bitmap, std::int64_t budget,
                                                  const std::string& scratchFolder)
{
  const int w = bitmap.Width(), h = bitmap.Height();
  auto tiles = std::make_unique<detail::MapTiles>(w, h, budget, scratchFolder);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
  const TPixelFormat format = bitmap.PixelFormat();
  if (format == pf24bit || format == pf32bit || format == pfDevice) {
    // Rows are read straight from memory: 3 bytes per pixel for 24-bit, and 4 for 32-bit and
    // device formats.
    const int bytes = format == pf24bit ? 3 : 4;
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* p = bitmap.ScanLine(y);
      for (int x = 0; x < w; ++x, p += bytes)
        row[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
      tiles->PutRow(y, row.data());
    }
  } else {
    // Other formats through the canvas, a band at a time, so that their
    // colours come out exactly as a copy onto a 32-bit picture gives them.
    TBitmap source;
    source.Assign(&bitmap);
    TBitmap band;
    band.SetPixelFormat(pf32bit);
    // The band is never taller than the map, so a map shorter than one tile gets a band of its own
    // height.
    band.SetSize(w, std::min(h, detail::kTileSide));
    for (int y0 = 0; y0 < h; y0 += detail::kTileSide) {
      // The last band may be short. For example, with a side of 256 and a height of 1000, the
      // bands are 256, 256, 256 and 232 rows.
      const int n = std::min(detail::kTileSide, h - y0);
      band.Canvas()->CopyRect(Rect(0, 0, w, n), *source.Canvas(), Rect(0, y0, w, y0 + n));
      for (int y = 0; y < n; ++y) {
        // Each 32-bit band row is w words, which is 4*w bytes.
        std::memcpy(row.data(), band.ScanLine(y), row.size() * 4);
        tiles->PutRow(y0 + y, row.data());
      }
    }
  }
  // Called once, after the last row has been stored.
  tiles->Finish();
  return tiles;
}

// The size a BMP file's header gives, or false when it has no header of a
// kind the reader knows (the reader then says what is wrong).
bool BmpHeaderSize(const std::string& fileName, long long& width, long long& height)
{
  std::ifstream in(fileName, std::ios::binary);
  unsigned char h[26] = {};
  // Fewer than 26 bytes, or no leading "BM", means no size is known.
  if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[0] != 'B' || h[1] != 'M')
    return false;
  // The header fields are little-endian, and the 32-bit ones are read as signed.
  auto u16 = [&](int at) { return static_cast<long long>(h[at] | h[at + 1] << 8); };
  auto i32 = [&](int at) {
    return static_cast<long long>(static_cast<std::int32_t>(
        static_cast<std::uint32_t>(h[at]) | static_cast<std::uint32_t>(h[at + 1]) << 8 |
        static_cast<std::uint32_t>(h[at + 2]) << 16 | static_cast<std::uint32_t>(h[at + 3]) << 24));
  };
  // The size of the info header at offset 14 selects the layout. A size of 12 has 16-bit width and
  // height at 18 and 20. The larger known sizes have 32-bit values at 18 and 22.
  const long long header = i32(14);
  if (header == 12) {
    width = u16(18);
    height = u16(20);
  } else if (header == 40 || header == 52 || header == 56 || header == 64 || header == 108 || header == 124) {
    width = i32(18);
    // A negative height marks rows stored top-down, so only its magnitude is the size.
    height = std::llabs(i32(22));
  } else {
    return false;
  }
  // A zero or negative width, or a zero height, counts as no usable header.
  return width > 0 && height > 0;
}

// The picture readers' own limit, raised to the map's for one load.
class RaisedPictureLimit {
public:
  // Only ever raises the readers' limit, to the larger of the current one and the map's. The
  // destructor puts the old value back, even when the load throws.
  explicit RaisedPictureLimit(long long pixels) : saved_(TGraphic::MaxPixels())
  {
    TGraphic::SetMaxPixels(std::max<std::int64_t>(saved_, pixels));
  }
  ~RaisedPictureLimit() { TGraphic::SetMaxPixels(saved_); }
  RaisedPictureLimit(const RaisedPictureLimit&) = delete;
  RaisedPictureLimit& operator=(const RaisedPictureLimit&) = delete;

private:
  std::int64_t saved_;
};

}  // namespace

// Forgets the map image and its size and gives the calibration a size of 0. The calibration points
// and the view stay as they are; Clear removes the points as well.
void TGeoMap::DropMapImage()
{
  mapImgName_.clear();
  tiles_.reset();
  wholeImage_.reset();
  mapWidth_ = mapHeight_ = 0;
  calib_->SetMapSize(0, 0);
}

// The tiles must not be null, since their size is read at once. The cached whole picture is
// discarded, and the view goes back to the map's corner while the magnification is kept.
void TGeoMap::TakeMapImage(std::shared_ptr<detail::MapTiles> tiles, const std::string& name)
{
  tiles_ = std::move(tiles);
  wholeImage_.reset();
  mapImgName_ = name;
  mapWidth_ = tiles_->Width();
  mapHeight_ = tiles_->Height();
  calib_->SetMapSize(mapWidth_, mapHeight_);
  topLeft_ = TPoint{0, 0};
}

detail::TMapDecode TGeoMap::DecodeSettings() const
{
  detail::TMapDecode how;
  how.Prefix = calib_->MessagePrefix();
  how.MaxPixels = maxMapPixels_;
  how.Budget = memoryBudget_;
  how.ScratchFolder = scratchFolder_;
  return how;
}

std::shared_ptr<detail::MapTiles> TGeoMap::TilesFromFile(const std::string& fileName)
{
  detail::TMapDecode how = DecodeSettings();
  // Decoder progress goes to OnDataLoading with an empty rectangle and message.
  how.Progress = [this](TProgressStage stage, int percent) {
    if (OnDataLoading)
      OnDataLoading(this, stage, percent, false, TRect{}, std::string());
  };
  // Reset before each load so that a cancel from an earlier load does not stop this one. The
  // decoder reads the flag each time it checks Stop.
  cancelLoad_ = false;
  how.Stop = [this] { return cancelLoad_; };
  return detail::DecodeMapImage(fileName, how);
}

namespace detail {

namespace {

// Ends a JPEG's decoding from its progress report.
struct LoadStopped {};

}  // namespace

// Decoded into a store of its own, so that a failure keeps the map shown;
// the size is checked from the header before anything is decoded.
std::shared_ptr<MapTiles> DecodeMapImage(const std::string& fileName, const TMapDecode& how)
{
  // Lower-cased so that ".JPG" and ".jpg" take the same path.
  const std::string ext = AnsiLowerCase(ExtractFileExt(fileName));
  const std::string what = how.Prefix + "cannot read map image \"" + fileName + "\": ";
  const std::string cancelled = how.Prefix + "loading the map image \"" + fileName + "\" was cancelled";
  auto progress = [&](TProgressStage stage, int percent) {
    if (how.Progress)
      how.Progress(stage, percent);
  };
  // Without a Stop callback, loading never stops early.
  auto stopped = [&] { return how.Stop && how.Stop(); };
  // Reports the new store through Started before any rows are put in.
  auto start = [&](int w, int h) {
    auto tiles = std::make_shared<MapTiles>(w, h, how.Budget, how.ScratchFolder);
    if (how.Started)
      how.Started(tiles);
    return tiles;
  };
  try {
    if (ext == ".jpg" || ext == ".jpeg") {
      const TSize size = JPEGFileSize(fileName);
      // The size comes from the JPEG header, so an oversized map is refused before a store is
      // made.
      CheckPixels(size.cx, size.cy, how.MaxPixels, how.Prefix, fileName);
      auto tiles = start(size.cx, size.cy);
      progress(psStarting, 0);
      try {
        // Throwing LoadStopped from the progress callback is how a stop request leaves the JPEG
        // reader. It is caught just below and turned into the cancellation error.
        ReadJPEGFileRows(fileName, [&](int y, const std::uint32_t* row) { tiles->PutRow(y, row); },
                         [&](int percent) {
                           if (stopped())
                             throw LoadStopped{};
                           progress(psRunning, percent);
                         });
      } catch (const LoadStopped&) {
        throw EVRKGeoMapError(cancelled);
      }
      progress(psEnding, 100);
      tiles->Finish();
      return tiles;
    }
    if (ext == ".bmp") {
      long long w = 0, h = 0;
      // When the header cannot be read, the early check is skipped, and the check after loading
      // catches an oversized picture.
      if (BmpHeaderSize(fileName, w, h))
        CheckPixels(w, h, how.MaxPixels, how.Prefix, fileName);
      TBitmap image;
      image.OnProgress = [&](TObject*, TProgressStage stage, int percent, bool, const TRect&, const std::string&) {
        progress(stage, percent);
      };
      {
        // Scoped so the readers' limit is restored as soon as the file is read, before the pixels
        // are copied.
        const RaisedPictureLimit raised(how.MaxPixels);
        image.LoadFromFile(fileName);
      }
      // Reports through the bitmap end here; the copy into tiles sends none.
      image.OnProgress = nullptr;
      CheckPixels(image.Width(), image.Height(), how.MaxPixels, how.Prefix, fileName);
      // For BMP files a stop request is seen only after the whole file has been read.
      if (stopped())
        throw EVRKGeoMapError(cancelled);
      std::shared_ptr<MapTiles> tiles = TilesFromBitmap(image, how.Budget, how.ScratchFolder);
      // Unlike the JPEG path, Started receives a store that is already filled.
      if (how.Started)
        how.Started(tiles);
      return tiles;
    }
  } catch (const EInvalidGraphic& e) {
    // Read and open errors are raised again with the same type, prefixed with the file name.
    // Errors raised as EVRKGeoMapError pass through unchanged.
    throw EInvalidGraphic(what + e.what());
  } catch (const EFOpenError& e) {
    throw EFOpenError(what + e.what());
  }
  // TIFF, PNG, JPEG 2000 through GDAL, whose reader checks the limit from
  // the header; bands of tiles are decoded straight into the store.
  std::shared_ptr<MapTiles> tiles;
  TBandSink sink;
  // The reader must call Size before NewTile or Band, since tiles stays null until the store is
  // made here.
  sink.Size = [&](int w, int h, const std::shared_ptr<TileSource>& source) {
    tiles = std::make_shared<MapTiles>(w, h, how.Budget, how.ScratchFolder);
    tiles->SetSource(source);
    if (how.Started)
      how.Started(tiles);
  };
  sink.NewTile = [&](bool clear) { return tiles->NewTile(clear); };
  sink.Band = [&](int ty, std::vector<TilePixels>& band) { tiles->PutBand(ty, std::move(band)); };
  // A report of 0 percent counts as the start stage, and any other value as running.
  sink.Progress = [&](int percent) { progress(percent == 0 ? psStarting : psRunning, percent); };
  sink.Stop = stopped;
  // A false result means the reader was stopped, and it is reported as a cancellation.
  if (!ReadMapBands(fileName, how.Prefix, how.MaxPixels, sink))
    throw EVRKGeoMapError(cancelled);
  progress(psEnding, 100);
  tiles->Finish();
  return tiles;
}

}  // namespace detail

void TGeoMap::SetMapImgName(const std::string& fileName)
{
  std::string loadName = fileName;
  // The handler may change the path that is loaded, but the map keeps the name it was given.
  if (OnMapImageRequest)
    OnMapImageRequest(this, loadName);
  // A missing file drops the current map without an error. A failed load throws before
  // TakeMapImage runs, so the shown map stays.
  if (!FileExists(loadName)) {
    DropMapImage();
    RequestPaint();
    return;
  }
  TakeMapImage(TilesFromFile(loadName), fileName);
  RequestPaint();
}

void TGeoMap::SetMapBitMap(const TBitmap& bitmap)
{
  CheckMapSize(bitmap.Width(), bitmap.Height());
  // A map that comes from a bitmap gets a fixed name in place of a file path.
  TakeMapImage(TilesFromBitmap(bitmap, memoryBudget_, scratchFolder_), "$unknown$");
  RequestPaint();
}

bool TGeoMap::RenameMapImg(const std::string& newName)
{
  // The new name is passed through ReduceStringToFN83CompliantChars, then loses its folder and
  // extension. The file keeps its own folder and extension. For example, "x\new.png" renames
  // "maps\old.jpg" to "maps\new.jpg".
  const std::string reduced =
      StripExtension(ExtractFileName(ReduceStringToFN83CompliantChars(newName)));
  if (mapImgName_.empty() || reduced.empty() || !FileExists(mapImgName_))
    return false;
  const std::string target = ExtractFilePath(mapImgName_) + reduced + ExtractFileExt(mapImgName_);
  // Renaming to the current name succeeds without touching the file.
  if (target == mapImgName_)
    return true;
  if (!RenameFile(mapImgName_, target))
    return false;
  mapImgName_ = target;
  return true;
}

void TGeoMap::Clear()
{
  calib_->ClearCalibData();
  DropMapImage();
  RequestPaint();
}

// ---- View -------------------------------------------------------------------------------------

void TGeoMap::SetMagnification(double value)
{
  // A non-finite value is ignored. Others are clamped to 0.1..10, so 25 gives 10.
  if (!std::isfinite(value))
    return;
  magnification_ = std::clamp(value, 0.1, 10.0);
  RequestPaint();
}

void TGeoMap::SetTopLeft(const TPoint& p)
{
  topLeft_ = p;
  RequestPaint();
}

void TGeoMap::SetZoomPan(double magnification, const TPoint& topLeft)
{
  // No clamping here, so restoring from the history brings back the stored values exactly.
  magnification_ = magnification;
  topLeft_ = topLeft;
  RequestPaint();
}

TPoint TGeoMap::ControlToMapImage(const TPoint& p) const
{
  // Control pixels are divided by the magnification and offset by the view's corner. With
  // magnification 2 and a corner at (100,50), control (30,40) maps to (115,70), and
  // MapImageToControl turns that back into (30,40).
  return TPoint{ClampToInt(Round(p.X / magnification_) + topLeft_.X),
                ClampToInt(Round(p.Y / magnification_) + topLeft_.Y)};
}

TPoint TGeoMap::MapImageToControl(const TPoint& p) const
{
  return TPoint{RoundInt((static_cast<double>(p.X) - topLeft_.X) * magnification_),
                RoundInt((static_cast<double>(p.Y) - topLeft_.Y) * magnification_)};
}

void TGeoMap::PanMapToFillWindow()
{
  // The visible area in map pixels. For a 500x400 control at magnification 2 it is 250x200, so on
  // a 1000x800 map a corner at (900,700) moves to (750,600).
  const double visibleW = Width() / magnification_, visibleH = Height() / magnification_;
  if (topLeft_.X > mapWidth_ - visibleW)
    topLeft_.X = RoundInt(mapWidth_ - visibleW);
  if (topLeft_.Y > mapHeight_ - visibleH)
    topLeft_.Y = RoundInt(mapHeight_ - visibleH);
  // A map smaller than the window gives a negative limit above. The corner is raised to 0, so the
  // map sits at the top left.
  topLeft_.X = std::max(topLeft_.X, 0);
  topLeft_.Y = std::max(topLeft_.Y, 0);
}

void TGeoMap::BringMapPixelToCenter(const TPoint& p)
{
  topLeft_ = TPoint{p.X - RoundInt(Width() / magnification_ / 2),
                    p.Y - RoundInt(Height() / magnification_ / 2)};
  // The result is confined to the map whether or not ConfinePan is set.
  PanMapToFillWindow();
  RequestPaint();
}

void TGeoMap::BringLocationToCenter(double lat, double lon)
{
  int px = 0, py = 0;
  // If the calibration cannot turn the position into a pixel, the view does not change.
  if (!calib_->CalcPixelCoords(lat, lon, px, py))
    return;
  const int cx = RoundInt(Width() / magnification_ / 2);
  const int cy = RoundInt(Height() / magnification_ / 2);
  int x = px - cx, y = py - cy;
  // Keeps the corner between 0 and the map size minus twice the half-window. For example, with a
  // map 1000 wide, a half-window of 125 and a pixel at 950, x is 825 and becomes 750.
  x = std::max(std::min(x, mapWidth_ - 2 * cx), 0);
  y = std::max(std::min(y, mapHeight_ - 2 * cy), 0);
  topLeft_ = TPoint{x, y};
  RequestPaint();
}

void TGeoMap::ZoomFitPage()
{
  // Without a map there is nothing to fit.
  if (mapWidth_ > 0 && mapHeight_ > 0)
    magnification_ = std::min(static_cast<double>(Height()) / mapHeight_,
                              static_cast<double>(Width()) / mapWidth_);
  SetTopLeft(TPoint{0, 0});
}

void TGeoMap::DoZoomPanEvent()
{
  if (OnZoomPan)
    OnZoomPan(this);
}

double TGeoMap::GetLastMClickLatitude() const
{
  bool valid = false;
  const double v = calib_->CalcLatitude(lastMClick_, valid);
  // Gives 0 whenever the calibration reports the value as not valid.
  return valid ? v : 0;
}

double TGeoMap::GetLastMClickLongitude() const
{
  bool valid = false;
  const double v = calib_->CalcLongitude(lastMClick_, valid);
  return valid ? v : 0;
}

// ---- Zoom history ------------------------------------------------------------------------------

void TGeoMap::ZoomStateOnStack()
{
  // Nothing is recorded while the component is still loading.
  if (ComponentState() & csLoading)
    return;
  // The pointer counts slots 1..16 and marks the next slot to write. After writing it wraps from
  // 16 back to 1, so the 17th entry overwrites the oldest.
  zoomStack_[zoomPointer_ - 1] = TZoomStackEntry{topLeft_.X, topLeft_.Y, magnification_};
  zoomPointer_ = zoomPointer_ == 16 ? 1 : zoomPointer_ + 1;
}

namespace {
// The slot (1..16) of history index -15..0 for a pointer to the next slot.
int ZoomSlot(int pointer, int index)
{
  // Index 0 is the newest entry. With the pointer at 3, index 0 is slot 2, -1 is slot 1, -2 is
  // slot 16 and -15 is slot 3, the oldest.
  const int s = pointer + index;
  return s >= 2 ? s - 1 : s + 15;
}
}  // namespace

void TGeoMap::ZoomHistory(int index)
{
  if (index < -15 || index > 0)
    return;
  const TZoomStackEntry& e = zoomStack_[ZoomSlot(zoomPointer_, index) - 1];
  // An entry whose position and magnification are all zero is treated as empty and skipped.
  if (e.X == 0 && e.Y == 0 && e.Magnification == 0)
    return;
  // Restoring a view does not add a new history entry.
  SetZoomPan(e.Magnification, TPoint{e.X, e.Y});
}

TZoomStackEntry TGeoMap::GetZoomStackEntry(int index) const
{
  if (index < -15 || index > 0)
    return {};
  return zoomStack_[ZoomSlot(zoomPointer_, index) - 1];
}

void TGeoMap::ClearZoomHistory()
{
  zoomStack_.fill(TZoomStackEntry{});
  zoomPointer_ = 1;
  // The current view becomes the first entry.
  ZoomStateOnStack();
}

// ---- Calibration file ---------------------------------------------------------------------

void TGeoMap::TakeCalibration(const TCalibData& data, TCalibModel model)
{
  // The image first: when it cannot be loaded, the calibration stays too.
  if (!data.MapImageName.empty())
    SetMapImgName(data.MapImageName);
  calib_->Assign(data, model);
}

bool TGeoMap::TakeParsedCalibration(const TCalibParser& parse)
{
  TCalibData d;
  // The model starts as cmBiquadraticPn for any parser that leaves it unset.
  TCalibModel m = cmBiquadraticPn;
  // A parser returning false leaves the map and the calibration unchanged.
  if (!parse(d, m))
    return false;
  TakeCalibration(d, m);
  return true;
}

void TGeoMap::SetCalDatName(const std::string& fileName)
{
  // An existing file is remembered and loaded with an empty id. A missing one drops only the map
  // image and keeps the old name and calibration.
  if (FileExists(fileName)) {
    calDatName_ = fileName;
    LoadCalDataFromXML(fileName, "");
  } else {
    DropMapImage();
  }
  RequestPaint();
}

void TGeoMap::WriteCalDataToOpenXMLFile(TextFile& f, bool withHeader, const std::string& id)
{
  // Writes the name of the image that is shown, including after RenameMapImg.
  calib_->SetMapImageName(mapImgName_);
  calib_->WriteCalDataToOpenXMLFile(f, withHeader, id);
}

void TGeoMap::SaveCalDataAsXML(const std::string& fileName, const std::string& id)
{
  calib_->SetMapImageName(mapImgName_);
  calib_->SaveCalDataAsXML(fileName, id);
}

void TGeoMap::SaveCalDataAsXML(TStream& stream, const std::string& id)
{
  calib_->SetMapImageName(mapImgName_);
  calib_->SaveCalDataAsXML(stream, id);
}

bool TGeoMap::LoadCalDataFromXML(const std::string& fileName, const std::string& id)
{
  return TakeParsedCalibration([&](TCalibData& d, TCalibModel& m) {
    // The flag passed in is true exactly when no OnMapImageRequest handler is set.
    return detail::ParseMapCalibFile(fileName, id, calib_->MessagePrefix(), !OnMapImageRequest, d, m);
  });
}

bool TGeoMap::LoadCalDataFromXML(TMemoryStream& stream, const std::string& id)
{
  return TakeParsedCalibration([&](TCalibData& d, TCalibModel& m) {
    return detail::ParseCalibStream(stream, id, calib_->MessagePrefix(), d, m);
  });
}

bool TGeoMap::ReadCalDataFromOpenXMLFile(TextFile& f, const std::string& id)
{
  return TakeParsedCalibration([&](TCalibData& d, TCalibModel& m) {
    return detail::ParseCalibTextFile(f, id, calib_->MessagePrefix(), d, m);
  });
}

void TGeoMap::CreateAndLoadEmptyMap(const std::string& fileName, double latLow, double longLow,
                                    double latHigh, double longHigh, double latStep,
                                    double longStep, int width, int height,
                                    const TDrawEmptyMapProc& drawProc)
{
  // The XML file that is written is then loaded under that fixed id.
  const std::string xmlName =
      detail::WriteEmptyMap(fileName, latLow, longLow, latHigh, longHigh, latStep, longStep,
                            width, height, drawProc, this, calib_->MessagePrefix());
  LoadCalDataFromXML(xmlName, "VRK_geomap_caldata");
  RequestPaint();
}

// ---- Clipboard -------------------------------------------------------------------------------

void TGeoMap::CopyToClipboard()
{
  const int w = Width(), h = Height();
  ConstructInternalMapImg();
  TBitmap bmp(w, h);
  TCanvas& c = *bmp.Canvas();
  // Copies the current view but leaves a 2-pixel margin. A black 1-pixel frame is then drawn one
  // pixel in from the edge, and the outer ring keeps the new bitmap's colour.
  c.CopyRect(Rect(2, 2, w - 2, h - 2), *drawImage_->Canvas(), Rect(2, 2, w - 2, h - 2));
  c.Pen()->SetColor(clBlack);
  c.Pen()->SetStyle(psSolid);
  const TPoint border[] = {{1, 1}, {w - 2, 1}, {w - 2, h - 2}, {1, h - 2}, {1, 1}};
  c.Polyline(border, 5);
  Clipboard().Assign(&bmp);
}

void TGeoMap::CopyEntireMapToClipboard()
{
  TBitmap bmp;
  // Zero bounds mean the whole map, at scale 1.
  CopyToBMP(bmp, TPoint{0, 0}, 1.0, 0, 0, 0, 0);
  Clipboard().Assign(&bmp);
}

void TGeoMap::CopyToBMP(TBitmap& bitmap, const TPoint& origin, double scale, int a, int b, int c,
                        int d)
{
  // A scale that is zero, negative or NaN becomes 1.
  if (!(scale > 0) || !std::isfinite(scale))
    scale = 1;
  if (a == 0 && b == 0 && c == 0 && d == 0) {
    c = mapWidth_;
    d = mapHeight_;
  }
  // a, b, c, d are left, top, right and bottom in map pixels, clipped so that right is at least
  // left. With a map 1000 wide, a=900 and c=1200 give 900..1000, and at scale 0.5 the width is 50.
  a = std::clamp(a, 0, mapWidth_);
  c = std::clamp(c, a, mapWidth_);
  b = std::clamp(b, 0, mapHeight_);
  d = std::clamp(d, b, mapHeight_);
  const int w = RoundInt((c - a) * scale), h = RoundInt((d - b) * scale);
  if (bitmap.Width() < origin.X + w || bitmap.Height() < origin.Y + h)
    bitmap.SetSize(std::max(bitmap.Width(), origin.X + w), std::max(bitmap.Height(), origin.Y + h));
  // An empty area, or no map at all, returns here before the tiles are read.
  if (w <= 0 || h <= 0)
    return;
  // The part first as it is, then scaled as the canvas scales.
  TBitmap part;
  part.SetPixelFormat(pf32bit);
  part.SetSize(c - a, d - b);
  const TRect all = Rect(0, 0, c - a, d - b);
  detail::DrawTiles(*tiles_, 0, part, all, all, Rect(a, b, c, d), false);
  TCanvas& canvas = *bitmap.Canvas();
  canvas.SetStretchMode(antiAlias_ ? TCanvas::smHalftone : TCanvas::smColorOnColor);
  // Halftone when AntiAlias is set, plain colour-on-colour scaling otherwise.
  canvas.CopyRect(Bounds(origin.X, origin.Y, w, h), *part.Canvas(), all);
}

}  // namespace vrk

// ---- Printing ----------------------------------------------------------------------------------

namespace vrk {

// Must be called between the printer's BeginDoc and EndDoc. It prints the current view at x,y and
// moves y down by the printed height, so that successive calls stack.
void TGeoMap::CopyToOpenPrinter(int& x, int& y, double scale)
{
  if (!(scale > 0) || !std::isfinite(scale))
    scale = 1;
  ConstructInternalMapImg();
  const int w = RoundInt(Width() * scale), h = RoundInt(Height() * scale);
  TCanvas& c = *Printer().Canvas();
  c.SetStretchMode(TCanvas::smHalftone);
  c.CopyRect(Bounds(x, y, w, h), *drawImage_->Canvas(), Rect(0, 0, Width(), Height()));
  y += h;
}

void TGeoMap::CopyToOpenPrinter(const TRect& area, int a, int b, int c)
{
  TBitmap part;
  CopyToBMP(part, TPoint{0, 0}, 1.0, area.Left, area.Top, area.Right, area.Bottom);
  int w = 0, h = 0;
  // c is a percentage of the clipped area's size.
  CalcExtentsOfPrint(area, c, w, h);
  if (part.Empty() || w <= 0 || h <= 0)
    return;
  TCanvas& canvas = *Printer().Canvas();
  canvas.SetStretchMode(TCanvas::smHalftone);
  canvas.CopyRect(Bounds(a, b, w, h), *part.Canvas(), Rect(0, 0, part.Width(), part.Height()));
}

void TGeoMap::CopyToOpenPrinter(const TPoint& origin, int a, int b, int c, int d, int e)
{
  // a..d give the map area, origin is the place on the page, and e is the percentage.
  CopyToOpenPrinter(Rect(a, b, c, d), origin.X, origin.Y, e);
}

void TGeoMap::CalcExtentsOfPrint(const TRect& area, int a, int& w, int& h) const
{
  const int left = std::clamp(area.Left, 0, mapWidth_), right = std::clamp(area.Right, left, mapWidth_);
  const int top = std::clamp(area.Top, 0, mapHeight_), bottom = std::clamp(area.Bottom, top, mapHeight_);
  // For example, a 300x200 area at 150 percent prints as 450x300.
  w = RoundInt((right - left) * (a / 100.0));
  h = RoundInt((bottom - top) * (a / 100.0));
}

void TGeoMap::PrintIt(double scale)
{
  TPrinter& printer = Printer();
  printer.BeginDoc();
  try {
    int x = 0, y = 0;
    CopyToOpenPrinter(x, y, scale);
  } catch (...) {
    printer.Abort();
    throw;
  }
  printer.EndDoc();
}

}  // namespace vrk

// The map control's georeferenced images: a picture and the calibration its
// georeference gives, taken together, at once or from a worker thread while
// the control shows the picture coming in.

#include "geo/geomap.h"
#include "geo/georaster_p.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

#include "base/filesys.h"
#include "geo/geomap_tiles_p.h"
#include "numerics/math2.h"
#include "platform/extctrls.h"
#include "platform/fileutils.h"

namespace vrk {

namespace {

// The calibration an image's georeference gives, read and fitted before
// anything of the map changes.
struct TImageCalibration {
  TCalibData data;
  TCalibModel model = cmBiquadraticPn;
  bool georeferenced = false;
};

TImageCalibration CalibrationOfImage(const std::string& fileName, const std::string& prefix, double maxError)
{
  if (!FileExists(fileName))
    throw EVRKGeoMapError(prefix + "the map image \"" + fileName + "\" does not exist");
  const detail::TGeoRaster raster = detail::ReadGeoRaster(fileName, prefix);
  TImageCalibration c;
  c.data.MapImageName = fileName;
  c.data.Caption = StripExtension(ExtractFileName(fileName));
  c.model = detail::FitGrid(raster, fileName, prefix, maxError, c.data);
  c.georeferenced = raster.Georeferenced;
  return c;
}

// How often the event loop looks at a load under way.
constexpr unsigned kLoadPollMs = 50;

}  // namespace

void TGeoMap::SetMaxGeorefError(double pixels)
{
  if (pixels >= 0)
    maxGeorefError_ = pixels;
}

bool TGeoMap::LoadGeoMapImage(const std::string& fileName)
{
  // The picture is taken last, so that a failure keeps the map shown.
  const TImageCalibration c = CalibrationOfImage(fileName, calib_->MessagePrefix(), maxGeorefError_);
  SetMapImgName(fileName);
  // A map without a georeference keeps the model the user chose.
  calib_->Assign(c.data, c.georeferenced ? c.model : calib_->CalibModel());
  calib_->CalcExtentsAndResolution();
  RequestPaint();
  return c.georeferenced;
}

// ---- Loading on a worker thread ----------------------------------------------------------

// Shared by the worker, which fills it, and the event loop, which draws what
// the tiles hold so far and takes the whole when the worker is done.
struct TGeoMap::LoadJob {
  std::string fileName;
  std::atomic<bool> cancel{false}, done{false};
  std::atomic<int> percent{0};
  std::mutex mutex;
  std::shared_ptr<detail::MapTiles> tiles;  // under mutex until done
  TImageCalibration calibration;
  std::exception_ptr error;
  // What the event loop last showed.
  int shownPercent = -1, shownRows = -1;
  std::thread worker;

  std::shared_ptr<detail::MapTiles> Tiles()
  {
    const std::lock_guard lock(mutex);
    return tiles;
  }
  ~LoadJob()
  {
    cancel = true;
    if (worker.joinable())
      worker.join();
  }
};

void TGeoMap::BeginLoadGeoMapImage(const std::string& fileName)
{
  if (load_) {
    load_->cancel = true;
    FinishMapLoad();
  }
  auto job = std::make_shared<LoadJob>();
  job->fileName = fileName;
  detail::TMapDecode how = DecodeSettings();
  LoadJob* j = job.get();
  how.Progress = [j](TProgressStage, int percent) { j->percent = percent; };
  how.Stop = [j] { return j->cancel.load(); };
  how.Started = [j](const std::shared_ptr<detail::MapTiles>& tiles) {
    const std::lock_guard lock(j->mutex);
    j->tiles = tiles;
  };
  const double maxError = maxGeorefError_;
  job->worker = std::thread([j, how, maxError] {
    try {
      j->calibration = CalibrationOfImage(j->fileName, how.Prefix, maxError);
      if (j->cancel)
        throw EVRKGeoMapError(how.Prefix + "loading the map image \"" + j->fileName + "\" was cancelled");
      std::shared_ptr<detail::MapTiles> tiles = detail::DecodeMapImage(j->fileName, how);
      const std::lock_guard lock(j->mutex);
      j->tiles = std::move(tiles);
    } catch (...) {
      j->error = std::current_exception();
    }
    j->done = true;
  });
  load_ = std::move(job);
  if (!loadTimer_) {
    loadTimer_ = std::make_unique<TTimer>(nullptr);
    loadTimer_->SetInterval(kLoadPollMs);
    loadTimer_->OnTimer = [this](TObject*) { PollMapLoad(); };
  }
  loadTimer_->SetEnabled(true);
  if (OnDataLoading)
    OnDataLoading(this, psStarting, 0, false, TRect{}, std::string());
  RequestPaint();
}

int TGeoMap::MapLoadProgress() const
{
  return load_ ? load_->percent.load() : 0;
}

void TGeoMap::CancelMapLoad()
{
  cancelLoad_ = true;
  if (load_)
    load_->cancel = true;
}

void TGeoMap::FinishMapLoad()
{
  if (!load_)
    return;
  if (load_->worker.joinable())
    load_->worker.join();
  EndMapLoad();
}

void TGeoMap::PollMapLoad()
{
  if (!load_) {
    loadTimer_->SetEnabled(false);
    return;
  }
  if (load_->done) {
    FinishMapLoad();
    return;
  }
  const std::shared_ptr<detail::MapTiles> tiles = load_->Tiles();
  const int percent = load_->percent, rows = tiles ? tiles->FilledRows(0) : 0;
  if (percent == load_->shownPercent && rows == load_->shownRows)
    return;
  load_->shownPercent = percent;
  load_->shownRows = rows;
  if (OnDataLoading)
    OnDataLoading(this, psRunning, percent, false, TRect{}, std::string());
  RequestPaint();
}

void TGeoMap::EndMapLoad()
{
  const std::shared_ptr<LoadJob> job = std::move(load_);
  if (loadTimer_)
    loadTimer_->SetEnabled(false);
  TMapLoadResult result;
  result.Cancelled = job->cancel;
  if (job->error) {
    try {
      std::rethrow_exception(job->error);
    } catch (const std::exception& e) {
      result.Error = e.what();
    }
  } else if (job->cancel) {
    result.Error = calib_->MessagePrefix() + "loading the map image \"" + job->fileName + "\" was cancelled";
  } else {
    TakeMapImage(job->Tiles(), job->fileName);
    const TImageCalibration& c = job->calibration;
    calib_->Assign(c.data, c.georeferenced ? c.model : calib_->CalibModel());
    calib_->CalcExtentsAndResolution();
    result.Loaded = true;
    result.Calibrated = c.georeferenced;
  }
  if (OnDataLoading)
    OnDataLoading(this, psEnding, 100, false, TRect{}, std::string());
  RequestPaint();
  if (OnMapLoaded)
    OnMapLoaded(this, result);
}

// The new image fitted whole into the control and centred, as far as its
// rows came, from the smallest level still at least that size: a user sees
// at once what is coming, and a map image many times the screen costs
// little more to show than a small one.
bool TGeoMap::DrawLoadingImage(TBitmap& picture)
{
  const std::shared_ptr<detail::MapTiles> tiles = load_->Tiles();
  if (!tiles || tiles->FilledRows(0) == 0)
    return false;
  TCanvas& c = *picture.Canvas();
  const int w = Width(), h = Height();
  const double mag = std::min(static_cast<double>(w) / tiles->Width(), static_cast<double>(h) / tiles->Height());
  const int cw = std::max(RoundInt(tiles->Width() * mag), 1), ch = std::max(RoundInt(tiles->Height() * mag), 1);
  int level = 0;
  while (level + 1 < tiles->Levels() && tiles->Width(level + 1) >= cw && tiles->Height(level + 1) >= ch)
    ++level;
  // The reduced levels follow level 0 band by band: a finer one serves
  // while the chosen one lags far behind.
  const double lead = static_cast<double>(tiles->FilledRows(0)) / tiles->Height(0);
  while (level > 0 && tiles->FilledRows(level) < lead * tiles->Height(level) / 2)
    --level;
  const int filled = tiles->FilledRows(level);
  const int ox = (w - cw) / 2, oy = (h - ch) / 2;
  const TRect to = Rect(ox, oy, ox + cw, oy + static_cast<int>(static_cast<long long>(ch) * filled / tiles->Height(level)));
  c.ResetClip();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(colorBackGnd_);
  c.FillRect(Rect(0, 0, w, h));
  const double r = picture.DevicePixelRatio();
  const auto dev = [r](const TRect& a) {
    return Rect(RoundInt(a.Left * r), RoundInt(a.Top * r), RoundInt(a.Right * r), RoundInt(a.Bottom * r));
  };
  detail::DrawTiles(*tiles, level, picture, dev(Rect(0, 0, w, h)), dev(to), Rect(0, 0, tiles->Width(level), filled),
                    true);
  DrawFrame(c, frameStyle_, 0, 0, w - 1, h - 1, static_cast<TColor>(0xFFFFFF), static_cast<TColor>(0xC0C0C0),
            static_cast<TColor>(0x808080), clBlack, clBlack);
  return true;
}

// A bar along the bottom with the file's name and the percentage.
void TGeoMap::DrawLoadProgress(TCanvas& c)
{
  const int w = Width(), h = Height();
  const int barH = std::max(c.TextHeight("0%") + 6, 12);
  const TRect bar = Rect(8, h - 8 - barH, std::max(w - 8, 9), h - 8);
  const int percent = std::clamp(MapLoadProgress(), 0, 100);
  c.ResetClip();
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetMode(pmCopy);
  c.Pen()->SetColor(colorFrame_);
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(clWhite);
  c.Rectangle(bar);
  c.Brush()->SetColor(static_cast<TColor>(0xE0B070));
  const int done = bar.Left + 1 + (bar.Width() - 2) * percent / 100;
  if (done > bar.Left + 1)
    c.FillRect(Rect(bar.Left + 1, bar.Top + 1, done, bar.Bottom - 1));
  c.Brush()->SetStyle(bsClear);
  c.Font()->SetColor(clBlack);
  c.TextOut(bar.Left + 6, bar.Top + 3, "Loading \"" + ExtractFileName(load_->fileName) + "\": " + IntToStr(percent) + " %");
}

}  // namespace vrk

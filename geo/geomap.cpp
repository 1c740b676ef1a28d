// The map control: properties, the map image, the view and the zoom history.

#include "geo/geomap.h"
#include "geo/georaster_p.h"

#include <algorithm>
#include <cmath>

#include "base/filesys.h"
#include "base/stringl.h"
#include "platform/clipbrd.h"
#include "platform/fileutils.h"
#include "platform/jpeg.h"
#include "platform/printers.h"
#include "platform/sysutils.h"

namespace vrk {

TGeoMap::TGeoMap(TComponent* owner)
    : TCustomControl(owner),
      calib_(std::make_unique<TGeoCalibration>(this)),
      mapImage_(std::make_unique<TBitmap>()),
      drawImage_(std::make_unique<TBitmap>()),
      cache_(std::make_unique<TBitmap>())
{
  // Paint covers the whole picture, and with SuppressPaint leaves it alone.
  SetControlStyle(ControlStyle() | csOpaque);
  drawImage_->SetPixelFormat(pf32bit);
  cache_->SetPixelFormat(pf32bit);
  SetBounds(0, 0, 500, 400);
  calib_->OnChange = [this] { RequestPaint(); };
  classVisible_.fill(true);
  landmarks_.reserve(lmCapacity_);
  ClearZoomHistory();
}

void TGeoMap::RequestPaint()
{
  if (!suppressPaint_)
    Repaint();
}

// ---- Properties -------------------------------------------------------------------------

void TGeoMap::SetAllowPan(bool value)
{
  SetMouseAction(value ? maPan : maNone);
}

void TGeoMap::SetMouseAction(TMouseActMode value)
{
  mouseAction_ = value;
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
  if (value == frameStyle_)
    return;
  frameStyle_ = value;
  RequestPaint();
}

void TGeoMap::SetGratLineDist(double value)
{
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
  if (!value)
    Repaint();
}

// ---- The map image ---------------------------------------------------------------------------

namespace {
void CheckMapSize(const TGeoCalibration& calib, int width, int height)
{
  if (static_cast<long long>(width) * height > kMaxMapImagePixels)
    throw EVRKGeoMapError(calib.MessagePrefix() + "Cannot use map image, maximum of " +
                          IntToStr(kMaxMapImagePixels) + " pixels exceeded (size of map is " +
                          IntToStr(width) + " x " + IntToStr(height) + ")");
}
}  // namespace

void TGeoMap::DropMapImage()
{
  mapImgName_.clear();
  mapImage_ = std::make_unique<TBitmap>();
  mapWidth_ = mapHeight_ = 0;
  calib_->SetMapSize(0, 0);
  cache_->SetSize(0, 0);
  cacheMag_ = 0;
}

void TGeoMap::TakeMapImage(std::unique_ptr<TBitmap> image, const std::string& name)
{
  CheckMapSize(*calib_, image->Width(), image->Height());
  mapImage_ = std::move(image);
  mapImgName_ = name;
  mapWidth_ = mapImage_->Width();
  mapHeight_ = mapImage_->Height();
  calib_->SetMapSize(mapWidth_, mapHeight_);
  cache_->SetSize(0, 0);
  cacheMag_ = 0;
  topLeft_ = TPoint{0, 0};
}

void TGeoMap::SetMapImgName(const std::string& fileName)
{
  std::string loadName = fileName;
  if (OnMapImageRequest)
    OnMapImageRequest(this, loadName);
  if (!FileExists(loadName)) {
    DropMapImage();
    RequestPaint();
    return;
  }
  // Decoded into a picture of its own, so that a failure keeps the map shown.
  auto image = std::make_unique<TBitmap>();
  const std::string ext = AnsiLowerCase(ExtractFileExt(loadName));
  if (ext == ".jpg" || ext == ".jpeg") {
    TJPEGImage jpeg;
    jpeg.OnProgress = OnDataLoading;
    jpeg.LoadFromFile(loadName);
    image->Assign(&jpeg);
  } else if (ext == ".bmp") {
    image->OnProgress = OnDataLoading;
    image->LoadFromFile(loadName);
    image->OnProgress = nullptr;
  } else {
    detail::ReadMapPicture(loadName, calib_->MessagePrefix(), *image);  // TIFF, PNG, JPEG 2000 through GDAL
  }
  TakeMapImage(std::move(image), fileName);
  RequestPaint();
}

void TGeoMap::SetMapBitMap(const TBitmap& bitmap)
{
  CheckMapSize(*calib_, bitmap.Width(), bitmap.Height());
  auto image = std::make_unique<TBitmap>();
  image->Assign(&bitmap);
  TakeMapImage(std::move(image), "$unknown$");
  RequestPaint();
}

bool TGeoMap::RenameMapImg(const std::string& newName)
{
  const std::string reduced =
      StripExtension(ExtractFileName(ReduceStringToFN83CompliantChars(newName)));
  if (mapImgName_.empty() || reduced.empty() || !FileExists(mapImgName_))
    return false;
  const std::string target = ExtractFilePath(mapImgName_) + reduced + ExtractFileExt(mapImgName_);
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
  magnification_ = magnification;
  topLeft_ = topLeft;
  RequestPaint();
}

TPoint TGeoMap::ControlToMapImage(const TPoint& p) const
{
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
  const double visibleW = Width() / magnification_, visibleH = Height() / magnification_;
  if (topLeft_.X > mapWidth_ - visibleW)
    topLeft_.X = RoundInt(mapWidth_ - visibleW);
  if (topLeft_.Y > mapHeight_ - visibleH)
    topLeft_.Y = RoundInt(mapHeight_ - visibleH);
  topLeft_.X = std::max(topLeft_.X, 0);
  topLeft_.Y = std::max(topLeft_.Y, 0);
}

void TGeoMap::BringMapPixelToCenter(const TPoint& p)
{
  topLeft_ = TPoint{p.X - RoundInt(Width() / magnification_ / 2),
                    p.Y - RoundInt(Height() / magnification_ / 2)};
  PanMapToFillWindow();
  RequestPaint();
}

void TGeoMap::BringLocationToCenter(double lat, double lon)
{
  int px = 0, py = 0;
  if (!calib_->CalcPixelCoords(lat, lon, px, py))
    return;
  const int cx = RoundInt(Width() / magnification_ / 2);
  const int cy = RoundInt(Height() / magnification_ / 2);
  int x = px - cx, y = py - cy;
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
  if (ComponentState() & csLoading)
    return;
  zoomStack_[zoomPointer_ - 1] = TZoomStackEntry{topLeft_.X, topLeft_.Y, magnification_};
  zoomPointer_ = zoomPointer_ == 16 ? 1 : zoomPointer_ + 1;
}

namespace {
// The slot (1..16) of history index -15..0 for a pointer to the next slot.
int ZoomSlot(int pointer, int index)
{
  const int s = pointer + index;
  return s >= 2 ? s - 1 : s + 15;
}
}  // namespace

void TGeoMap::ZoomHistory(int index)
{
  if (index < -15 || index > 0)
    return;
  const TZoomStackEntry& e = zoomStack_[ZoomSlot(zoomPointer_, index) - 1];
  if (e.X == 0 && e.Y == 0 && e.Magnification == 0)
    return;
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
  TCalibModel m = cmBiquadraticPn;
  if (!parse(d, m))
    return false;
  TakeCalibration(d, m);
  return true;
}

void TGeoMap::SetCalDatName(const std::string& fileName)
{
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
  CopyToBMP(bmp, TPoint{0, 0}, 1.0, 0, 0, 0, 0);
  Clipboard().Assign(&bmp);
}

void TGeoMap::CopyToBMP(TBitmap& bitmap, const TPoint& origin, double scale, int a, int b, int c,
                        int d)
{
  if (!(scale > 0) || !std::isfinite(scale))
    scale = 1;
  if (a == 0 && b == 0 && c == 0 && d == 0) {
    c = mapWidth_;
    d = mapHeight_;
  }
  a = std::clamp(a, 0, mapWidth_);
  c = std::clamp(c, a, mapWidth_);
  b = std::clamp(b, 0, mapHeight_);
  d = std::clamp(d, b, mapHeight_);
  const int w = RoundInt((c - a) * scale), h = RoundInt((d - b) * scale);
  if (bitmap.Width() < origin.X + w || bitmap.Height() < origin.Y + h)
    bitmap.SetSize(std::max(bitmap.Width(), origin.X + w), std::max(bitmap.Height(), origin.Y + h));
  if (w <= 0 || h <= 0)
    return;
  TCanvas& canvas = *bitmap.Canvas();
  canvas.SetStretchMode(antiAlias_ ? TCanvas::smHalftone : TCanvas::smColorOnColor);
  canvas.CopyRect(Bounds(origin.X, origin.Y, w, h), *mapImage_->Canvas(), Rect(a, b, c, d));
}

}  // namespace vrk

// ---- Printing ----------------------------------------------------------------------------------

namespace vrk {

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
  CalcExtentsOfPrint(area, c, w, h);
  if (part.Empty() || w <= 0 || h <= 0)
    return;
  TCanvas& canvas = *Printer().Canvas();
  canvas.SetStretchMode(TCanvas::smHalftone);
  canvas.CopyRect(Bounds(a, b, w, h), *part.Canvas(), Rect(0, 0, part.Width(), part.Height()));
}

void TGeoMap::CopyToOpenPrinter(const TPoint& origin, int a, int b, int c, int d, int e)
{
  CopyToOpenPrinter(Rect(a, b, c, d), origin.X, origin.Y, e);
}

void TGeoMap::CalcExtentsOfPrint(const TRect& area, int a, int& w, int& h) const
{
  const int left = std::clamp(area.Left, 0, mapWidth_), right = std::clamp(area.Right, left, mapWidth_);
  const int top = std::clamp(area.Top, 0, mapHeight_), bottom = std::clamp(area.Bottom, top, mapHeight_);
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

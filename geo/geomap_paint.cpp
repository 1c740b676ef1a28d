// The map control's drawing: the visible part of the map image from its
// tiles, the graticule, the calibration points and the frame.

#include "geo/geomap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "geo/geomap_tiles_p.h"
#include "numerics/math2.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// Control pixels far outside the picture are pulled in so that drawing never
// meets coordinates the canvas cannot take; lines keep their direction
// closely enough for what shows.
TPoint Clamped(const TPoint& p)
{
  constexpr int kFar = 1 << 20;
  return TPoint{std::clamp(p.X, -kFar, kFar), std::clamp(p.Y, -kFar, kFar)};
}

constexpr int kMaxGratLinesDrawn = 1000;

}  // namespace

void TGeoMap::SetSmooth(bool value)
{
  if (value == smooth_)
    return;
  smooth_ = value;
  RequestPaint();
}

TPointF TGeoMap::MapImageToControlF(double x, double y) const
{
  return TPointF{(x - topLeft_.X) * magnification_, (y - topLeft_.Y) * magnification_};
}

void TGeoMap::Paint()
{
  if (suppressPaint_)
    return;
  TCanvas& canvas = *Canvas();
  TBitmap& picture = *ControlBitmap();
  const int w = Width(), h = Height();
  const bool words = picture.PixelFormat() == pf32bit || picture.PixelFormat() == pfDevice;
  if (!words || canvas.CopyMode() != cmSrcCopy || picture.Width() < w || picture.Height() < h) {
    ConstructInternalMapImg();
    const TRect all = Rect(0, 0, w, h);
    canvas.CopyRect(all, *drawImage_->Canvas(), all);
    return;
  }
  // Composed straight into the control's picture, which a copy of the
  // drawing image would give pixel for pixel; in the drawing image's font
  // (the control's own does not change it), changes kept for the next paint.
  TFont controlFont;
  controlFont.Assign(canvas.Font());
  canvas.Font()->Assign(drawImage_->Canvas()->Font());
  auto restore = [&] {
    drawImage_->Canvas()->Font()->Assign(canvas.Font());
    canvas.Font()->Assign(&controlFont);
  };
  try {
    Compose(picture);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// The view of the map pixels as the canvas would copy them: from
// CacheMagLimit up, the part under the control scaled from the full image;
// below it, the map scaled whole to round(size * magnification) and placed
// at round(magnification * TopLeft), drawn only where visible. Averaged
// views below the limit come from the smallest reduced level that is still
// at least that size, once it is built.
TRect TGeoMap::DrawMapPart(TBitmap& picture, int w, int h)
{
  const TRect view = Rect(0, 0, w, h);
  TRect to, src;
  int level = 0;
  if (magnification_ >= cacheMagLimit_) {
    const double scale = magnification_;
    const double x0 = std::max<double>(topLeft_.X, 0.0), y0 = std::max<double>(topLeft_.Y, 0.0);
    const double x1 = std::min(topLeft_.X + w / scale, static_cast<double>(mapWidth_));
    const double y1 = std::min(topLeft_.Y + h / scale, static_cast<double>(mapHeight_));
    if (!(x1 > x0) || !(y1 > y0))
      return TRect{};
    const int sx0 = static_cast<int>(std::floor(x0)), sy0 = static_cast<int>(std::floor(y0));
    const int sx1 = static_cast<int>(std::ceil(x1)), sy1 = static_cast<int>(std::ceil(y1));
    to = Rect(RoundInt((sx0 - topLeft_.X) * scale), RoundInt((sy0 - topLeft_.Y) * scale),
              RoundInt((sx1 - topLeft_.X) * scale), RoundInt((sy1 - topLeft_.Y) * scale));
    src = Rect(sx0, sy0, sx1, sy1);
  } else {
    const int cw = std::max(RoundInt(mapWidth_ * magnification_), 1);
    const int ch = std::max(RoundInt(mapHeight_ * magnification_), 1);
    const int ox = RoundInt(magnification_ * topLeft_.X), oy = RoundInt(magnification_ * topLeft_.Y);
    to = Rect(-ox, -oy, cw - ox, ch - oy);
    if (antiAlias_)
      while (level + 1 < tiles_->ReadyLevels() && tiles_->Width(level + 1) >= cw &&
             tiles_->Height(level + 1) >= ch)
        ++level;
    src = Rect(0, 0, tiles_->Width(level), tiles_->Height(level));
  }
  // The tiles go straight into the picture's device pixels: at a ratio
  // above 1 the map lands at that ratio's resolution.
  const double r = picture.DevicePixelRatio();
  const auto dev = [r](const TRect& a) {
    return Rect(RoundInt(a.Left * r), RoundInt(a.Top * r), RoundInt(a.Right * r), RoundInt(a.Bottom * r));
  };
  detail::DrawTiles(*tiles_, level, picture, dev(view), dev(to), src, antiAlias_);
  TRect covered;
  return IntersectRect(covered, to, view) ? covered : TRect{};
}

void TGeoMap::ConstructInternalMapImg()
{
  const int w = Width(), h = Height();
  if (drawImage_->Width() < w || drawImage_->Height() < h)
    drawImage_->SetSize(std::max(w, drawImage_->Width()), std::max(h, drawImage_->Height()));
  Compose(*drawImage_);
}

void TGeoMap::Compose(TBitmap& picture)
{
  if (!load_ || !DrawLoadingImage(picture))
    DrawMap(*picture.Canvas(), &picture);
  if (load_)
    DrawLoadProgress(*picture.Canvas());
}

// On a figure's canvas the map image lands as one picture and every overlay
// above it as paths and text.
void TGeoMap::PaintFigure(TCanvas& canvas)
{
  if (suppressPaint_)
    return;
  DrawMap(canvas, nullptr);
}

// The map's tiles are copied straight into picture, the bitmap behind c; a
// figure's canvas has none, so its map part is composed apart and drawn whole.
void TGeoMap::DrawMap(TCanvas& c, TBitmap* picture)
{
  const int w = Width(), h = Height();
  c.ResetClip();
  c.SetClipRect(Rect(0, 0, w, h));
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetMode(pmCopy);
  c.Brush()->SetStyle(bsSolid);
  if ((ComponentState() & csDesigning) || mapImgName_.empty() || !tiles_) {
    c.Brush()->SetColor(colorBackGnd_);
    c.Pen()->SetColor(colorBackGnd_);
    c.FillRect(Rect(0, 0, w, h));
    c.Font()->SetColor(colorFrame_);
    c.TextOut(10, 10, emptyMsg_);
  } else if (Visible()) {
    // The background only where the map leaves room: the map covers the rest.
    TRect m;
    if (picture) {
      m = DrawMapPart(*picture, w, h);
    } else {
      TBitmap part;
      part.SetPixelFormat(pf32bit);
      part.SetSize(w, h);
      m = DrawMapPart(part, w, h);
      if (!IsRectEmpty(m))
        c.CopyRect(m, *part.Canvas(), m);
    }
    c.Brush()->SetColor(colorBackGnd_);
    if (IsRectEmpty(m)) {
      c.FillRect(Rect(0, 0, w, h));
    } else {
      for (const TRect& strip : {Rect(0, 0, w, m.Top), Rect(0, m.Bottom, w, h),
                                 Rect(0, m.Top, m.Left, m.Bottom), Rect(m.Right, m.Top, w, m.Bottom)})
        if (!IsRectEmpty(strip))
          c.FillRect(strip);
    }
    const bool wasSmooth = c.Smooth();
    c.SetSmooth(smooth_);
    if (showGrat_ != sgNone)
      DrawGraticule(c);
    c.Pen()->SetStyle(psSolid);
    c.Pen()->SetMode(pmCopy);
    c.Brush()->SetStyle(bsSolid);
    DrawLandMarks(c);
    c.Pen()->SetStyle(psSolid);
    c.Pen()->SetMode(pmCopy);
    c.Brush()->SetStyle(bsSolid);
    if (OnDataRendered)
      OnDataRendered(this, c);
    DrawHighLM(c);
    c.SetSmooth(wasSmooth);
  }
  DrawFrame(c, frameStyle_, 0, 0, w - 1, h - 1, static_cast<TColor>(0xFFFFFF),
            static_cast<TColor>(0xC0C0C0), static_cast<TColor>(0x808080), clBlack, clBlack);
  c.ResetClip();
}

void TGeoMap::DrawCalibMarker(TCanvas& c, int x, int y)
{
  auto diamond = [&](int r) {
    const TPoint d[] = {{x - r, y}, {x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}};
    c.Polyline(d, 5);
  };
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetColor(colorCalibPoints_);
  c.MoveTo(x - 8, y);
  c.LineTo(x + 8, y);
  c.MoveTo(x, y - 8);
  c.LineTo(x, y + 8);
  diamond(8);
  c.Pen()->SetColor(clWhite);
  diamond(9);
  c.Pen()->SetColor(colorCalibPoints_);
  diamond(10);
}

void TGeoMap::DrawCalibMarkerF(TCanvas& c, TPointF at)
{
  const double x = at.X, y = at.Y;
  auto diamond = [&](double r) { c.PolylineF({{x - r, y}, {x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}}); };
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetColor(colorCalibPoints_);
  c.PolylineF({{x - 8, y}, {x + 8, y}});
  c.PolylineF({{x, y - 8}, {x, y + 8}});
  diamond(8);
  c.Pen()->SetColor(clWhite);
  diamond(9);
  c.Pen()->SetColor(colorCalibPoints_);
  diamond(10);
}

void TGeoMap::DrawGraticule(TCanvas& c)
{
  // Where the canvas draws between pixels, positions stay unrounded from
  // the calibration to the canvas.
  const bool fine = c.SubPixel();
  auto calibMarker = [&](TPoint mapPixel) {
    if (fine) {
      DrawCalibMarkerF(c, MapImageToControlF(mapPixel.X, mapPixel.Y));
      return;
    }
    const TPoint p = Clamped(MapImageToControl(mapPixel));
    DrawCalibMarker(c, p.X, p.Y);
  };
  // Lines stop at the image's edge, as the picture does: round a pole the
  // exact model's parallels would otherwise run on over the background. The
  // canvas is clipped to the control (DrawMap) and returns to that.
  const TRect control = Rect(0, 0, Width(), Height());
  TRect image = Rect(RoundInt(-topLeft_.X * magnification_), RoundInt(-topLeft_.Y * magnification_),
                     RoundInt((mapWidth_ - topLeft_.X) * magnification_),
                     RoundInt((mapHeight_ - topLeft_.Y) * magnification_));
  if (!IntersectRect(image, image, control))
    image = TRect{};
  auto linesOnly = [&](bool on) { c.SetClipRect(on ? image : control); };
  const TCalibData& d = calib_->CalibData();
  const TCalibModel model = calib_->CalibModel();
  const bool lines = showGrat_ == sgLines || showGrat_ == sgPointsAndLines;
  const bool points = showGrat_ == sgPoints || showGrat_ == sgPointsAndLines;
  c.Brush()->SetStyle(bsClear);

  if (model == cmParabolicIp) {
    TRegressor reg(nullptr);
    for (int i = 1; i <= d.NumGratLines; ++i) {
      const TGratLine& l = d.GratLines[i];
      if (lines && l.NumPoints >= 3) {
        linesOnly(true);
        const bool parallel = l.Kind == gtlParallel;
        reg.Init();
        for (int k = 1; k <= l.NumPoints; ++k)
          reg.EnterStatValue(parallel ? l.Points[k].X : l.Points[k].Y,
                             parallel ? l.Points[k].Y : l.Points[k].X);
        double k0 = 0, k1 = 0, k2 = 0, r2 = 0;
        reg.CalcParabolFit(k0, k1, k2, r2);
        if (std::isfinite(k0) && std::isfinite(k1) && std::isfinite(k2)) {
          const int from = parallel ? topLeft_.X : topLeft_.Y;
          const int to = from + RoundInt((parallel ? Width() : Height()) / magnification_);
          std::vector<TPoint> curve;
          std::vector<TPointF> curveF;
          for (int t = from; t <= to; ++t) {
            const double v = k0 + k1 * t + k2 * static_cast<double>(t) * t;
            if (!std::isfinite(v) || std::fabs(v) > 1e9)
              continue;
            if (fine) {
              curveF.push_back(parallel ? MapImageToControlF(t, v) : MapImageToControlF(v, t));
              continue;
            }
            const int iv = RoundInt(v);
            curve.push_back(Clamped(MapImageToControl(parallel ? TPoint{t, iv} : TPoint{iv, t})));
          }
          c.Pen()->SetColor(colorGraticule_);
          if (curve.size() >= 2)
            c.Polyline(curve);
          if (curveF.size() >= 2)
            c.PolylineF(curveF);
        }
        linesOnly(false);
      }
      if (points)
        for (int k = 1; k <= l.NumPoints; ++k)
          calibMarker(l.Points[k]);
    }
    return;
  }

  const int needed = model == cmBiquadraticPn ? 5 : 2;
  const bool exact = model == cmGeoreference;
  if ((d.NumCalQuads > needed || exact) && lines && calib_->CalibrationValid()) {
    const TCoords& k = d.Corners;
    double latMin = std::min(k[gcoBottomLeft].Lat, k[gcoBottomRight].Lat);
    double latMax = std::max(k[gcoTopLeft].Lat, k[gcoTopRight].Lat);
    double lonMin = std::min(k[gcoTopLeft].Long, k[gcoBottomLeft].Long);
    double lonMax = std::max(k[gcoTopRight].Long, k[gcoBottomRight].Long);
    if (exact) {
      // The corners say little of a polar or rotated map: the range of all its
      // places, with every longitude where it holds a pole or the date line.
      latMin = lonMin = HUGE_VAL;
      latMax = lonMax = -HUGE_VAL;
      constexpr int kSteps = 24;
      for (int j = 0; j <= kSteps; ++j)
        for (int i = 0; i <= kSteps; ++i) {
          bool validLat = false, validLong = false;
          const int x = mapWidth_ * i / kSteps, y = mapHeight_ * j / kSteps;
          const double lat = calib_->CalcLatitude(x, y, validLat), lon = calib_->CalcLongitude(x, y, validLong);
          if (!validLat || !validLong)
            continue;
          latMin = std::min(latMin, lat);
          latMax = std::max(latMax, lat);
          lonMin = std::min(lonMin, lon);
          lonMax = std::max(lonMax, lon);
        }
      for (const double pole : {90.0, -90.0}) {
        int x = 0, y = 0;
        if (calib_->CalcPixelCoords(pole, 0, x, y) && x >= 0 && y >= 0 && x <= mapWidth_ && y <= mapHeight_) {
          (pole > 0 ? latMax : latMin) = pole;
          lonMin = -180;
          lonMax = 180;
        }
      }
      if (lonMax - lonMin > 180) {
        lonMin = -180;
        lonMax = 180;
      }
    }
    auto density = [&](double extent) {
      if (gratLineDist_ > 0)
        return 1 / gratLineDist_;
      // Whole maps of a continent or a pole: lines 10 or 5 degrees apart.
      if (exact && extent > 60)
        return 0.1;
      if (exact && extent > 20)
        return 0.2;
      double f = 1;
      for (int guard = 0; extent < 1 && extent > 0 && guard < 12; ++guard) {
        f *= 10;
        extent *= 10;
      }
      return f;
    };
    // A polyline through the pixels of the positions; a position the model
    // cannot place breaks it.
    auto drawPath = [&](auto position, int segments) {
      std::vector<TPoint> path;
      std::vector<TPointF> pathF;
      auto flush = [&] {
        if (path.size() >= 2)
          c.Polyline(path);
        if (pathF.size() >= 2)
          c.PolylineF(pathF);
        path.clear();
        pathF.clear();
      };
      for (int i = 0; i <= segments; ++i) {
        double lat = 0, lon = 0;
        position(i, lat, lon);
        int x = 0, y = 0;
        double fx = 0, fy = 0;
        if (fine ? calib_->CalcPixelPosition(lat, lon, fx, fy) : calib_->CalcPixelCoords(lat, lon, x, y)) {
          if (fine)
            pathF.push_back(MapImageToControlF(fx, fy));
          else
            path.push_back(Clamped(MapImageToControl(TPoint{x, y})));
        } else {
          flush();
        }
      }
      flush();
    };
    c.Pen()->SetColor(colorGraticule_);
    linesOnly(true);
    if (latMax > latMin && lonMax > lonMin) {
      double f = density(latMax - latMin);
      double h = std::trunc(latMin * f) / f;
      for (int n = 0; h < latMax && n < kMaxGratLinesDrawn; ++n, h = std::trunc(latMin * f) / f + n / f)
        drawPath([&](int i, double& lat, double& lon) {
          lat = h;
          lon = lonMin + (lonMax - lonMin) * i / (exact ? 360 : 100);
        }, exact ? 360 : 100);
      f = density(lonMax - lonMin);
      h = std::trunc(lonMin * f) / f;
      const int segments = model == cmConicConformal ? 1 : 100;
      for (int n = 0; h < lonMax && n < kMaxGratLinesDrawn; ++n, h = std::trunc(lonMin * f) / f + n / f)
        drawPath([&](int i, double& lat, double& lon) {
          lon = h;
          lat = latMin + (latMax - latMin) * i / segments;
        }, segments);
    }
    linesOnly(false);
  }
  if (points)
    for (int i = 1; i <= d.NumCalQuads; ++i)
      calibMarker(TPoint{d.CalQuads[i].X, d.CalQuads[i].Y});
}

}  // namespace vrk

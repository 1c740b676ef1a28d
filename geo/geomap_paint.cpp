// The map control's drawing: the map image through the scaled cache, the
// graticule, the calibration points and the frame.

#include "geo/geomap.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

void TGeoMap::Paint()
{
  if (suppressPaint_)
    return;
  ConstructInternalMapImg();
  const TRect all = Rect(0, 0, Width(), Height());
  Canvas()->CopyRect(all, *drawImage_->Canvas(), all);
}

// Draws the part of the map (or of the cache, at scale 1) that lies under
// dest: source pixel (srcLeft + x / scale, srcTop + y / scale) lands at
// dest's (x, y). Only the visible part of the source is touched.
void TGeoMap::DrawMapPart(TCanvas& canvas, const TRect& dest, double srcLeft, double srcTop,
                          double scale, bool useCache)
{
  TBitmap& source = useCache ? *cache_ : *mapImage_;
  const double sw = source.Width(), sh = source.Height();
  const double x0 = std::max(srcLeft, 0.0), y0 = std::max(srcTop, 0.0);
  const double x1 = std::min(srcLeft + dest.Width() / scale, sw);
  const double y1 = std::min(srcTop + dest.Height() / scale, sh);
  if (!(x1 > x0) || !(y1 > y0))
    return;
  const int sx0 = static_cast<int>(std::floor(x0)), sy0 = static_cast<int>(std::floor(y0));
  const int sx1 = static_cast<int>(std::ceil(x1)), sy1 = static_cast<int>(std::ceil(y1));
  const TRect to = Rect(dest.Left + RoundInt((sx0 - srcLeft) * scale),
                        dest.Top + RoundInt((sy0 - srcTop) * scale),
                        dest.Left + RoundInt((sx1 - srcLeft) * scale),
                        dest.Top + RoundInt((sy1 - srcTop) * scale));
  canvas.CopyRect(to, *source.Canvas(), Rect(sx0, sy0, sx1, sy1));
}

void TGeoMap::ConstructInternalMapImg()
{
  const int w = Width(), h = Height();
  if (drawImage_->Width() < w || drawImage_->Height() < h)
    drawImage_->SetSize(std::max(w, drawImage_->Width()), std::max(h, drawImage_->Height()));
  DrawMap(*drawImage_->Canvas());
}

// On a figure's canvas the map image lands as one picture and every overlay
// above it as paths and text.
void TGeoMap::PaintFigure(TCanvas& canvas)
{
  if (suppressPaint_)
    return;
  DrawMap(canvas);
}

void TGeoMap::DrawMap(TCanvas& c)
{
  const int w = Width(), h = Height();
  c.ResetClip();
  c.SetClipRect(Rect(0, 0, w, h));
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetMode(pmCopy);
  c.Brush()->SetStyle(bsSolid);
  if ((ComponentState() & csDesigning) || mapImgName_.empty()) {
    c.Brush()->SetColor(colorBackGnd_);
    c.Pen()->SetColor(colorBackGnd_);
    c.FillRect(Rect(0, 0, w, h));
    c.Font()->SetColor(colorFrame_);
    c.TextOut(10, 10, emptyMsg_);
  } else if (Visible()) {
    c.Brush()->SetColor(colorBackGnd_);
    c.FillRect(Rect(0, 0, w, h));
    const TCanvas::TStretchMode mode = antiAlias_ ? TCanvas::smHalftone : TCanvas::smColorOnColor;
    if ((cacheMag_ != magnification_ || cacheAntiAlias_ != antiAlias_) &&
        magnification_ < cacheMagLimit_) {
      const int cw = std::max(RoundInt(mapWidth_ * magnification_), 1);
      const int ch = std::max(RoundInt(mapHeight_ * magnification_), 1);
      cache_->SetSize(cw, ch);
      TCanvas& cc = *cache_->Canvas();
      cc.SetStretchMode(mode);
      cc.CopyRect(Rect(0, 0, cw, ch), *mapImage_->Canvas(), Rect(0, 0, mapWidth_, mapHeight_));
      cacheMag_ = magnification_;
      cacheAntiAlias_ = antiAlias_;
    }
    if (cacheMag_ != magnification_) {
      c.SetStretchMode(mode);
      DrawMapPart(c, Rect(0, 0, w, h), topLeft_.X, topLeft_.Y, magnification_, false);
    } else {
      c.SetStretchMode(TCanvas::smColorOnColor);
      DrawMapPart(c, Rect(0, 0, w, h), RoundInt(magnification_ * topLeft_.X),
                  RoundInt(magnification_ * topLeft_.Y), 1.0, true);
    }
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

void TGeoMap::DrawGraticule(TCanvas& c)
{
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
          for (int t = from; t <= to; ++t) {
            const double v = k0 + k1 * t + k2 * static_cast<double>(t) * t;
            if (!std::isfinite(v) || std::fabs(v) > 1e9)
              continue;
            const int iv = RoundInt(v);
            curve.push_back(Clamped(MapImageToControl(parallel ? TPoint{t, iv} : TPoint{iv, t})));
          }
          c.Pen()->SetColor(colorGraticule_);
          if (curve.size() >= 2)
            c.Polyline(curve);
        }
      }
      if (points)
        for (int k = 1; k <= l.NumPoints; ++k) {
          const TPoint p = Clamped(MapImageToControl(l.Points[k]));
          DrawCalibMarker(c, p.X, p.Y);
        }
    }
    return;
  }

  const int needed = model == cmBiquadraticPn ? 5 : 2;
  if (d.NumCalQuads > needed && lines && calib_->CalibrationValid()) {
    const TCoords& k = d.Corners;
    const double latMin = std::min(k[gcoBottomLeft].Lat, k[gcoBottomRight].Lat);
    const double latMax = std::max(k[gcoTopLeft].Lat, k[gcoTopRight].Lat);
    const double lonMin = std::min(k[gcoTopLeft].Long, k[gcoBottomLeft].Long);
    const double lonMax = std::max(k[gcoTopRight].Long, k[gcoBottomRight].Long);
    auto density = [&](double extent) {
      if (gratLineDist_ > 0)
        return 1 / gratLineDist_;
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
      auto flush = [&] {
        if (path.size() >= 2)
          c.Polyline(path);
        path.clear();
      };
      for (int i = 0; i <= segments; ++i) {
        double lat = 0, lon = 0;
        position(i, lat, lon);
        int x = 0, y = 0;
        if (calib_->CalcPixelCoords(lat, lon, x, y))
          path.push_back(Clamped(MapImageToControl(TPoint{x, y})));
        else
          flush();
      }
      flush();
    };
    c.Pen()->SetColor(colorGraticule_);
    if (latMax > latMin && lonMax > lonMin) {
      double f = density(latMax - latMin);
      double h = std::trunc(latMin * f) / f;
      for (int n = 0; h < latMax && n < kMaxGratLinesDrawn; ++n, h = std::trunc(latMin * f) / f + n / f)
        drawPath([&](int i, double& lat, double& lon) {
          lat = h;
          lon = lonMin + (lonMax - lonMin) * i / 100;
        }, 100);
      f = density(lonMax - lonMin);
      h = std::trunc(lonMin * f) / f;
      const int segments = model == cmConicConformal ? 1 : 100;
      for (int n = 0; h < lonMax && n < kMaxGratLinesDrawn; ++n, h = std::trunc(lonMin * f) / f + n / f)
        drawPath([&](int i, double& lat, double& lon) {
          lon = h;
          lat = latMin + (latMax - latMin) * i / segments;
        }, segments);
    }
  }
  if (points)
    for (int i = 1; i <= d.NumCalQuads; ++i) {
      const TPoint p = Clamped(MapImageToControl(TPoint{d.CalQuads[i].X, d.CalQuads[i].Y}));
      DrawCalibMarker(c, p.X, p.Y);
    }
}

}  // namespace vrk

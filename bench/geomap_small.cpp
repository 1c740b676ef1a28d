// A small map (2000 x 1500) in the map control, beside QPainter::drawImage of
// the same picture into a picture of the view's size (800 x 600).
//
// Repaint: the view at magnification 1 painted again, beside drawImage of
// the same rectangle. Zoom out: the first paint at magnification 1/8 right
// after the map was loaded, beside a smooth drawImage of the whole picture
// at 1/8; the load itself is not timed.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <string>

#include "bench_util.h"
#include "geo/geomap.h"

namespace {

constexpr int kMapW = 2000, kMapH = 1500;
constexpr int kViewW = 800, kViewH = 600;
constexpr double kZoomOut = 0.125;

// Gradients, a line every 100 pixels and fine texture: something in every part.
QImage Picture()
{
  QImage image(kMapW, kMapH, QImage::Format_RGB32);
  for (int y = 0; y < kMapH; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kMapW; ++x) {
      const bool grid = x % 100 == 0 || y % 100 == 0;
      const int texture = ((x * 7 + y * 13) % 17) * 3;
      line[x] = grid ? qRgb(20, 20, 200) : qRgb(x * 200 / kMapW + texture, y * 200 / kMapH + texture, 128 + texture);
    }
  }
  return image;
}

const QImage& Image()
{
  static const QImage image = Picture();
  return image;
}

// The picture as a BMP file, which the control loads.
const std::string& MapFile()
{
  static const std::string name = [] {
    const std::string file = (std::filesystem::temp_directory_path() / "vrk_bench_geomap_small.bmp").string();
    if (!Image().save(QString::fromStdString(file), "BMP"))
      std::abort();
    return file;
  }();
  return name;
}

void Load(vrk::TGeoMap& map)
{
  map.SetSuppressPaint(true);
  map.SetBounds(0, 0, kViewW, kViewH);
  map.SetMapImgName(MapFile());
  map.SetTopLeft(vrk::TPoint{600, 450});
  map.SetSuppressPaint(false);
}

void RepaintOurs(benchmark::State& state)
{
  vrk::TGeoMap map(nullptr);
  Load(map);
  map.Repaint();
  for (auto _ : state)
    map.Repaint();
}

void RepaintQt(benchmark::State& state)
{
  QImage target(kViewW, kViewH, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&target);
    p.drawImage(QPoint(0, 0), Image(), QRect(600, 450, kViewW, kViewH));
  }
}

void ZoomOutOurs(benchmark::State& state)
{
  MapFile();
  for (auto _ : state) {
    state.PauseTiming();
    {
      vrk::TGeoMap map(nullptr);
      Load(map);
      map.SetTopLeft(vrk::TPoint{0, 0});
      state.ResumeTiming();
      map.SetMagnification(kZoomOut);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

void ZoomOutQt(benchmark::State& state)
{
  QImage target(kViewW, kViewH, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, kMapW * kZoomOut, kMapH * kZoomOut), Image(), QRectF(0, 0, kMapW, kMapH));
  }
}

}  // namespace

BENCHMARK(RepaintOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(RepaintQt)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZoomOutOurs)->Unit(benchmark::kMicrosecond)->Iterations(30)->UseRealTime();
BENCHMARK(ZoomOutQt)->Unit(benchmark::kMicrosecond)->Iterations(30)->UseRealTime();

int main(int argc, char** argv)
{
  return RunBenchmarksOffscreen(argc, argv);
}

// The map control with large maps, beside Qt drawing the same pictures.
//
// Google Benchmark part: loading the 7500 x 5000 JPEG map beside decoding
// it with Qt's image reader; painting an 800 x 600 view at magnifications 1,
// 0.25 and 2 and panning by 100 pixels.
//
// Report (ours / peer, the peer being QPainter::drawImage of the same
// visible rectangle of a QImage of the whole map into an 800 x 600 picture):
// on the 7500 x 5000 map and a 20000 x 15000 one the benchmark writes from a
// generated picture: repaint and 100-pixel pan at magnification 1, the first
// paint after each step of a zoom sequence (averaged, smooth scaling on both
// sides); the peak memory a load of the 20000 x 15000 map adds, in copies of
// its pixels at 4 bytes each, without and with a memory budget; repaint time
// for maps of 10^7, 10^8 and 3 x 10^8 pixels.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench_util.h"
#include "geo/geomap.h"
#include "platform/jpeg.h"

namespace {

constexpr int kMapW = 7500, kMapH = 5000;
constexpr int kViewW = 800, kViewH = 600;

std::string TempName(const std::string& name)
{
  return (std::filesystem::temp_directory_path() / name).string();
}

// The generated blank map of the map program, as a JPEG file.
const std::string& MapFile()
{
  static const std::string name = [] {
    const std::string base = TempName("vrk_bench_geomap");
    vrk::TGeoCalibration cal;
    cal.CreateAndLoadEmptyMap(base, 40, 5, 50, 20, 0.5, 0.5, kMapW, kMapH, nullptr);
    vrk::TBitmap bmp;
    bmp.LoadFromFile(base + ".bmp");
    vrk::TJPEGImage jpeg;
    jpeg.Assign(&bmp);
    jpeg.SaveToFile(base + ".jpg");
    return base + ".jpg";
  }();
  return name;
}

// A picture with something in every part: colour gradients, a grid of
// lines every 100 pixels and fine texture.
void GeneratedRow(int y, int w, int h, unsigned char* rgb)
{
  for (int x = 0; x < w; ++x, rgb += 3) {
    const bool line = x % 100 == 0 || y % 100 == 0;
    const int texture = ((x * 7 + y * 13) % 17) * 3;
    rgb[0] = static_cast<unsigned char>(line ? 20 : static_cast<long long>(x) * 200 / w + texture);
    rgb[1] = static_cast<unsigned char>(line ? 20 : static_cast<long long>(y) * 200 / h + texture);
    rgb[2] = static_cast<unsigned char>(line ? 200 : 128 + texture);
  }
}

// Written row by row, so that a map larger than memory would allow whole
// can still be made.
std::string GeneratedJpeg(int w, int h)
{
  const std::string name = TempName("vrk_bench_geomap_" + std::to_string(w) + "x" + std::to_string(h) + ".jpg");
  if (std::filesystem::exists(name))
    return name;
  const std::string part = name + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (f == nullptr)
    std::abort();
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    GeneratedRow(y, w, h, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
  std::filesystem::rename(part, name);
  return name;
}

QImage GeneratedImage(int w, int h)
{
  QImage image(w, h, QImage::Format_RGB32);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    GeneratedRow(y, w, h, row.data());
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x)
      line[x] = qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
  }
  return image;
}

// The peak memory that loading the map file (and building its reduced
// levels) adds, in bytes, measured in a child process whose peak starts at
// its size.
double LoadPeakBytes(const std::string& file, std::int64_t budget)
{
  malloc_trim(0);
  int fds[2];
  if (pipe(fds) != 0)
    return -1;
  const pid_t child = fork();
  if (child == 0) {
    const double before = StatusBytes("VmRSS:");
    double added = -1;
    {
      vrk::TGeoMap map(nullptr);
      map.SetSuppressPaint(true);
      map.SetMaxMapPixels(1LL << 40);
      map.SetMapMemoryBudget(budget);
      map.SetMapImgName(file);
      map.WaitForMapLevels();
      map.SetBounds(0, 0, kViewW, kViewH);
      map.SetSuppressPaint(false);
      added = StatusBytes("VmHWM:") - before;
    }
    if (write(fds[1], &added, sizeof added) != sizeof added)
      _exit(1);
    _exit(0);
  }
  double added = -1;
  if (read(fds[0], &added, sizeof added) != sizeof added)
    added = -1;
  waitpid(child, nullptr, 0);
  close(fds[0]);
  close(fds[1]);
  return added;
}

void LoadOurs(benchmark::State& state)
{
  const std::string& file = MapFile();
  for (auto _ : state) {
    vrk::TGeoMap map(nullptr);
    map.SetSuppressPaint(true);
    map.SetMapImgName(file);
    benchmark::DoNotOptimize(map.MapWidth());
  }
}

// The platform's whole-picture JPEG decoding, as the map loaded before.
void DecodePlatformJpeg(benchmark::State& state)
{
  const std::string& file = MapFile();
  for (auto _ : state) {
    vrk::TJPEGImage jpeg;
    jpeg.LoadFromFile(file);
    benchmark::DoNotOptimize(jpeg.Width());
  }
}

void LoadQt(benchmark::State& state)
{
  const QString file = QString::fromStdString(MapFile());
  for (auto _ : state) {
    QImageReader reader(file);
    reader.setAllocationLimit(0);
    QImage image = reader.read();
    benchmark::DoNotOptimize(image.width());
  }
}

struct View {
  vrk::TGeoMap map{nullptr};
  explicit View(double mag, const std::string& file = MapFile())
  {
    map.SetSuppressPaint(true);
    map.SetMaxMapPixels(1LL << 40);
    map.SetMapImgName(file);
    map.WaitForMapLevels();
    map.SetBounds(0, 0, kViewW, kViewH);
    map.SetMagnification(mag);
    map.SetTopLeft(vrk::TPoint{1000, 1000});
    map.SetSuppressPaint(false);
  }
};

void Paint(benchmark::State& state)
{
  View v(state.range(0) / 100.0);
  v.map.SetAntiAlias(state.range(1) != 0);
  v.map.Repaint();
  for (auto _ : state)
    v.map.Repaint();
}

void Pan(benchmark::State& state)
{
  View v(state.range(0) / 100.0);
  v.map.Repaint();
  int step = 100;
  for (auto _ : state) {
    const vrk::TPoint p = v.map.TopLeft();
    v.map.SetTopLeft(vrk::TPoint{p.X + step, p.Y + step});
    step = -step;
  }
}

// ---- Ours / Qt ---------------------------------------------------------------------------

// Qt's side: the same rectangle of the whole map drawn into the view's
// picture, smooth scaling where the map control averages.
struct QtView {
  QImage map, target{kViewW, kViewH, QImage::Format_RGB32};
  void Draw(double mag, int left, int top)
  {
    QPainter p(&target);
    if (mag == 1) {
      p.drawImage(QPoint(0, 0), map, QRect(left, top, kViewW, kViewH));
      return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, mag < 1);
    p.drawImage(QRectF(0, 0, kViewW, kViewH), map, QRectF(left, top, kViewW / mag, kViewH / mag));
  }
};

constexpr int kRuns = 60;
const double kZoomSteps[] = {0.5, 0.25, 0.3, 0.125, 0.6, 0.8, 2, 1.5};

void Compare(const char* title, const std::string& file, const QImage& image)
{
  View ours(1, file);
  QtView qt{image};
  const int x0 = ours.map.MapWidth() / 3, y0 = ours.map.MapHeight() / 3;
  ours.map.SetTopLeft(vrk::TPoint{x0, y0});
  const double repaint = BestMs([&] { ours.map.Repaint(); }, kRuns);
  const double repaintQt = BestMs([&] { qt.Draw(1, x0, y0); }, kRuns);
  int step = 100;
  const double pan = BestMs([&] {
    ours.map.SetTopLeft(vrk::TPoint{ours.map.TopLeft().X + step, y0});
    step = -step;
  }, kRuns);
  int qx = x0;
  const double panQt = BestMs([&] {
    qx += step;
    step = -step;
    qt.Draw(1, qx, y0);
  }, kRuns);
  std::printf("%s: repaint at 1 %.3f ms / Qt %.3f ms = %.2f; 100-pixel pan %.3f / %.3f ms = %.2f\n", title,
              repaint, repaintQt, repaint / repaintQt, pan, panQt, pan / panQt);
  // Each step's first paint: the steps go round, none repeating the one
  // before, and each step's best round counts.
  const int steps = static_cast<int>(std::size(kZoomSteps));
  std::vector<double> best(steps, 1e300);
  auto placeFor = [&](double mag) {
    return vrk::TPoint{static_cast<int>(x0 - kViewW / mag / 2), static_cast<int>(y0 - kViewH / mag / 2)};
  };
  for (int round = 0; round < kRuns / 4; ++round)
    for (int i = 0; i < steps; ++i) {
      ours.map.SetSuppressPaint(true);
      ours.map.SetTopLeft(placeFor(kZoomSteps[i]));
      ours.map.SetSuppressPaint(false);  // a paint at the previous step, not timed
      const auto start = std::chrono::steady_clock::now();
      ours.map.SetMagnification(kZoomSteps[i]);
      best[i] = std::min(best[i], std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  double sum = 0, sumQt = 0, worst = 0;
  for (int i = 0; i < steps; ++i) {
    const double mag = kZoomSteps[i];
    const vrk::TPoint at = placeFor(mag);
    const double tq = BestMs([&] { qt.Draw(mag, at.X, at.Y); }, kRuns / 4);
    std::printf("  first paint at %.3f: %.3f ms / Qt %.3f ms = %.2f\n", mag, best[i], tq, best[i] / tq);
    sum += best[i];
    sumQt += tq;
    worst = std::max(worst, best[i] / tq);
  }
  std::printf("  zoom steps in all: %.2f ms / Qt %.2f ms = %.2f (worst step %.2f)\n", sum, sumQt, sum / sumQt, worst);
}

void Report()
{
  const std::string big = GeneratedJpeg(20000, 15000);
  const double pixels = 20000.0 * 15000;
  const double peak = LoadPeakBytes(big, 0);
  const std::int64_t budget = 256LL << 20;
  const double peakBudget = LoadPeakBytes(big, budget);
  std::printf("20000 x 15000 map: peak memory added %.0f MB = %.2f x its pixels at 4 bytes; with a budget of "
              "%lld MB: %.0f MB = %.2f x the budget\n",
              peak / 1e6, peak / (4 * pixels), static_cast<long long>(budget >> 20), peakBudget / 1e6,
              peakBudget / static_cast<double>(budget));

  {
    QImageReader reader(QString::fromStdString(MapFile()));
    reader.setAllocationLimit(0);
    Compare("7500 x 5000 map", MapFile(), reader.read().convertToFormat(QImage::Format_RGB32));
  }
  Compare("20000 x 15000 map", big, GeneratedImage(20000, 15000));

  std::printf("Repaint at magnification 1 by map size:");
  double first = 0, last = 0;
  for (const auto& [w, h] : {std::pair{3873, 2582}, std::pair{12248, 8165}, std::pair{20000, 15000}}) {
    View v(1, GeneratedJpeg(w, h));
    v.map.SetTopLeft(vrk::TPoint{w / 2, h / 2});
    const double t = BestMs([&] { v.map.Repaint(); }, kRuns);
    std::printf(" %.1e pixels %.3f ms;", static_cast<double>(w) * h, t);
    (first == 0 ? first : last) = t;
  }
  std::printf(" largest / smallest %.2f\n", last / first);
}

}  // namespace

BENCHMARK(LoadOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DecodePlatformJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LoadQt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Paint)->ArgsProduct({{100, 25, 200}, {0, 1}})->ArgNames({"mag%", "antialias"})->Unit(benchmark::kMillisecond);
BENCHMARK(Pan)->Arg(100)->Arg(25)->Arg(200)->ArgNames({"mag%"})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  return RunBenchmarksOffscreen(argc, argv, Report);
}

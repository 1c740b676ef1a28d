// The map control with a large map: loading a JPEG map beside decoding the
// same file with Qt's image reader; painting an 800 x 600 view at
// magnifications 1, 0.25 and 2; panning by 100 pixels; the peak memory of a
// loaded map in copies of its pixels.
//
// The map is 7500 x 5000 pixels, the largest of that shape the control
// takes (38,000,000 pixels at most).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "geo/geomap.h"
#include "platform/jpeg.h"
#include "platform/platforminit.h"

namespace {

constexpr int kMapW = 7500, kMapH = 5000;

const std::string& MapFile()
{
  static const std::string name = [] {
    const std::string base = (std::filesystem::temp_directory_path() / "vrk_bench_geomap").string();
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

// A field of /proc/self/status in bytes (VmRSS now, VmHWM the peak).
double StatusBytes(const std::string& field)
{
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == field) {
      double kb = 0;
      status >> kb;
      return kb * 1024;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// The peak memory that loading the map adds, in copies of its pixels at four
// bytes each, measured in a child process whose peak starts at its size.
double LoadPeakCopies()
{
  MapFile();
  malloc_trim(0);
  int fds[2];
  if (pipe(fds) != 0)
    return -1;
  const pid_t child = fork();
  if (child == 0) {
    const double before = StatusBytes("VmRSS:");
    double copies = -1;
    {
      vrk::TGeoMap map(nullptr);
      map.SetSuppressPaint(true);
      map.SetMapImgName(MapFile());
      copies = (StatusBytes("VmHWM:") - before) / (4.0 * kMapW * kMapH);
    }
    if (write(fds[1], &copies, sizeof copies) != sizeof copies)
      _exit(1);
    _exit(0);
  }
  double copies = -1;
  if (read(fds[0], &copies, sizeof copies) != sizeof copies)
    copies = -1;
  waitpid(child, nullptr, 0);
  close(fds[0]);
  close(fds[1]);
  return copies;
}

void LoadOurs(benchmark::State& state)
{
  const std::string& file = MapFile();
  state.counters["peak_copies"] = LoadPeakCopies();
  for (auto _ : state) {
    vrk::TGeoMap map(nullptr);
    map.SetSuppressPaint(true);
    map.SetMapImgName(file);
    benchmark::DoNotOptimize(map.MapWidth());
  }
}

// The platform's JPEG decoding alone, the larger part of LoadOurs.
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
  View(double mag)
  {
    map.SetSuppressPaint(true);
    map.SetMapImgName(MapFile());
    map.SetBounds(0, 0, 800, 600);
    map.SetMagnification(mag);
    map.SetTopLeft(vrk::TPoint{1000, 1000});
    map.SetSuppressPaint(false);
  }
};

void Paint(benchmark::State& state)
{
  View v(state.range(0) / 100.0);
  v.map.SetAntiAlias(state.range(1) != 0);
  v.map.Repaint();  // the scaled cache, where one is used, is built here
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

}  // namespace

BENCHMARK(LoadOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DecodePlatformJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LoadQt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Paint)->ArgsProduct({{100, 25, 200}, {0, 1}})->ArgNames({"mag%", "antialias"})->Unit(benchmark::kMillisecond);
BENCHMARK(Pan)->Arg(100)->Arg(25)->Arg(200)->ArgNames({"mag%"})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  vrk::InitPlatform(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vrk::ShutdownPlatform();
  return 0;
}

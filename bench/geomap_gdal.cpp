// Map images read through GDAL, beside GDAL reading the same image itself.
//
// Google Benchmark part: loading a 20000 x 15000 GeoTIFF (tiled, deflated,
// as gdal_translate writes one with -co TILED=YES -co COMPRESS=DEFLATE) and
// the same picture as a PNG into the map control with a memory budget of
// 256 MB, beside GDAL's own read of the whole image (RasterIO of all bands a
// strip of blocks at a time into one reused buffer, the fastest way through
// GDAL's API).
//
// Report: the peak memory a process reaches while loading each (a child
// process per load, so that nothing of the other loads counts), against the
// target of 600 MB with the 256 MB budget.

#include <benchmark/benchmark.h>

#include <gdal_priv.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "geo/geomap.h"

namespace {

constexpr int kW = 20000, kH = 15000;
constexpr std::int64_t kBudget = std::int64_t{256} << 20;

std::string TempName(const std::string& name)
{
  return (std::filesystem::temp_directory_path() / name).string();
}

// Gradients, a line every 100 pixels and fine texture: something in every part.
void GeneratedRow(int y, std::vector<std::uint8_t>& rgb)
{
  for (int x = 0; x < kW; ++x) {
    const bool line = x % 100 == 0 || y % 100 == 0;
    const int texture = ((x * 7 + y * 13) % 17) * 3;
    rgb[3 * x] = static_cast<std::uint8_t>(line ? 20 : static_cast<long long>(x) * 200 / kW + texture);
    rgb[3 * x + 1] = static_cast<std::uint8_t>(line ? 20 : static_cast<long long>(y) * 200 / kH + texture);
    rgb[3 * x + 2] = static_cast<std::uint8_t>(line ? 200 : 128 + texture);
  }
}

// Written once and kept in the temporary folder.
std::string MapFile(const char* driver, const char* ext)
{
  const std::string name = TempName(std::string("vrk_bench_geomap_gdal_") + std::to_string(kW) + "x" +
                                    std::to_string(kH) + ext);
  if (std::filesystem::exists(name))
    return name;
  GDALAllRegister();
  const std::string part = name + ".part" + ext;
  const char* tiffOptions[] = {"TILED=YES", "COMPRESS=DEFLATE", "INTERLEAVE=PIXEL", nullptr};
  const bool tiff = std::string(driver) == "GTiff";
  // A PNG is only written by a copy: from a GeoTIFF of the picture.
  const std::string source = tiff ? part : MapFile("GTiff", ".tif");
  if (tiff) {
    GDALDriver* d = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = d->Create(part.c_str(), kW, kH, 3, GDT_Byte, const_cast<char**>(tiffOptions));
    double gt[6] = {5.0, 10.0 / kW, 0, 50.0, 0, -7.5 / kH};
    ds->SetGeoTransform(gt);
    OGRSpatialReference srs;
    srs.SetWellKnownGeogCS("WGS84");
    ds->SetSpatialRef(&srs);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(kW) * 3);
    int bands[3] = {1, 2, 3};
    for (int y = 0; y < kH; ++y) {
      GeneratedRow(y, row);
      if (ds->RasterIO(GF_Write, 0, y, kW, 1, row.data(), kW, 1, GDT_Byte, 3, bands, 3, 0, 1, nullptr) != CE_None)
        std::abort();
    }
    GDALClose(ds);
  } else {
    GDALDataset* src = GDALDataset::Open(source.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    GDALDriver* d = GetGDALDriverManager()->GetDriverByName(driver);
    GDALClose(d->CreateCopy(part.c_str(), src, FALSE, nullptr, nullptr, nullptr));
    GDALClose(src);
    std::filesystem::remove(part + ".aux.xml");
  }
  std::filesystem::rename(part, name);
  return name;
}

const std::string& Tiff()
{
  static const std::string name = MapFile("GTiff", ".tif");
  return name;
}

const std::string& Png()
{
  static const std::string name = MapFile("PNG", ".png");
  return name;
}

void LoadOurs(const std::string& file)
{
  vrk::TGeoMap map(nullptr);
  map.SetSuppressPaint(true);
  map.SetMaxMapPixels(1LL << 40);
  map.SetMapMemoryBudget(kBudget);
  map.SetMapImgName(file);
  benchmark::DoNotOptimize(map.MapWidth());
}

void ReadGdal(const std::string& file)
{
  GDALAllRegister();
  GDALDatasetUniquePtr ds(GDALDataset::Open(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  int bw = 0, bh = 0;
  ds->GetRasterBand(1)->GetBlockSize(&bw, &bh);
  const int strip = std::max(bh, 256 / std::max(bh, 1) * bh);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kW) * 3 * strip);
  int bands[3] = {1, 2, 3};
  for (int y = 0; y < kH; y += strip) {
    const int n = std::min(strip, kH - y);
    if (ds->RasterIO(GF_Read, 0, y, kW, n, buffer.data(), kW, n, GDT_Byte, 3, bands, 3, 3 * kW, 1, nullptr) != CE_None)
      std::abort();
  }
  benchmark::DoNotOptimize(buffer.data());
}

void LoadTiffOurs(benchmark::State& state)
{
  for (auto _ : state)
    LoadOurs(Tiff());
}

void ReadTiffGdal(benchmark::State& state)
{
  for (auto _ : state)
    ReadGdal(Tiff());
}

void LoadPngOurs(benchmark::State& state)
{
  for (auto _ : state)
    LoadOurs(Png());
}

void ReadPngGdal(benchmark::State& state)
{
  for (auto _ : state)
    ReadGdal(Png());
}

// The peak memory of a fresh child process that loads the file.
double PeakBytes(const std::string& file)
{
  int fds[2];
  if (pipe(fds) != 0)
    return -1;
  const pid_t child = fork();
  if (child == 0) {
    LoadOurs(file);
    const double peak = StatusBytes("VmHWM:");
    if (write(fds[1], &peak, sizeof peak) != sizeof peak)
      _exit(1);
    _exit(0);
  }
  double peak = -1;
  if (read(fds[0], &peak, sizeof peak) != sizeof peak)
    peak = -1;
  waitpid(child, nullptr, 0);
  close(fds[0]);
  close(fds[1]);
  return peak;
}

void Report()
{
  for (const auto& [label, file] : {std::pair{"GeoTIFF", Tiff()}, std::pair{"PNG", Png()}})
    std::printf("%d x %d %s with a budget of %lld MB: peak memory of the process %.0f MB (target 600 MB)\n", kW, kH,
                label, static_cast<long long>(kBudget >> 20), PeakBytes(file) / 1e6);
}

}  // namespace

BENCHMARK(LoadTiffOurs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ReadTiffGdal)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(LoadPngOurs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ReadPngGdal)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
  // The pictures are made before anything is timed.
  Tiff();
  Png();
  return RunBenchmarksOffscreen(argc, argv, Report);
}

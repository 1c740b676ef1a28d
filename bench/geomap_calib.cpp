// Converting 10^6 map pixels to latitude and longitude and back with each
// calibration model; the Miller and conic conversions beside PROJ's Miller
// cylindrical and Lambert conformal conic doing the same round trip (pixel to
// projected metres, inverse projection, forward projection, back to pixels)
// on the same points. Counters: ratio = ours / PROJ (same model).

#include <benchmark/benchmark.h>

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "bench_util.h"
#include "geo/geomap.h"
#include "platform/sysutils.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRad = kPi / 180;
constexpr double kRadius = 6378000;
constexpr int kSide = 1000;  // a 1000 x 1000 pixel image: 10^6 conversions
// Each timing is the fastest pass of 10^6 conversions by the thread's CPU
// time over this stretch: on shared cores a burst of load slowed whole
// processes by half, which an average over the passes carried into the
// figure. Both sides are timed alike. The stretch is short so that a round's
// processes, ours and the peer's by turns (bench/geomap_calib.targets), come
// close in time: a core's speed under load changes over seconds, by up to
// 1.7x for either side, and a long process met a slow spell on one side only.
constexpr double kStretchSeconds = 0.4;
constexpr int kMinPasses = 5;
constexpr double kMetresPerPixel = 500;

// Pixel (x, y) <-> projected metres: the image's top-left corner at (x0, y0).
struct Georef {
  double x0 = 0, y0 = 0;
  double E(double x) const { return x0 + x * kMetresPerPixel; }
  double N(double y) const { return y0 - y * kMetresPerPixel; }
  double X(double e) const { return (e - x0) / kMetresPerPixel; }
  double Y(double n) const { return (y0 - n) / kMetresPerPixel; }
};

struct Setup {
  std::string proj;  // empty: no peer
  vrk::TCalibModel model;
};

const std::map<std::string, Setup>& Setups()
{
  static const std::map<std::string, Setup> setups = {
      {"Miller", {"+proj=mill +R=6378000 +lon_0=10", vrk::cmMillerCylindrical}},
      {"Conic", {"+proj=lcc +R=6378000 +lat_1=44 +lat_2=48 +lat_0=46 +lon_0=10", vrk::cmConicConformal}},
      {"Biquadratic", {"+proj=mill +R=6378000 +lon_0=10", vrk::cmBiquadraticPn}},
      {"Parabolic", {"+proj=lcc +R=6378000 +lat_1=44 +lat_2=48 +lat_0=46 +lon_0=10", vrk::cmParabolicIp}},
  };
  return setups;
}

// An image centred on 46 N, 10 E, calibrated from PROJ's own projection.
struct Fixture {
  PJ_CONTEXT* ctx = nullptr;
  PJ* pj = nullptr;
  Georef geo;
  vrk::TGeoCalibration cal;

  explicit Fixture(const Setup& s)
  {
    ctx = proj_context_create();
    pj = proj_create(ctx, s.proj.c_str());
    PJ_COORD c = proj_coord(10 * kRad, 46 * kRad, 0, 0);
    c = proj_trans(pj, PJ_FWD, c);
    geo.x0 = c.xy.x - kSide / 2.0 * kMetresPerPixel;
    geo.y0 = c.xy.y + kSide / 2.0 * kMetresPerPixel;
    cal.SetMapSize(kSide, kSide);
    cal.SetCalibModel(s.model);
    auto pixel = [&](double lat, double lon, int& x, int& y) {
      PJ_COORD p = proj_trans(pj, PJ_FWD, proj_coord(lon * kRad, lat * kRad, 0, 0));
      x = vrk::RoundInt(geo.X(p.xy.x));
      y = vrk::RoundInt(geo.Y(p.xy.y));
    };
    if (s.model == vrk::cmParabolicIp) {
      for (int lat = 44; lat <= 48; ++lat)
        for (int k = 0; k <= 6; ++k) {
          int x = 0, y = 0;
          pixel(lat, 3 + k * 14 / 6.0, x, y);
          cal.AddCalibPoint(vrk::gtlParallel, lat, x, y);
        }
      for (int lon = 4; lon <= 16; lon += 2)
        for (int k = 0; k <= 6; ++k) {
          int x = 0, y = 0;
          pixel(43.5 + k * 5 / 6.0, lon, x, y);
          cal.AddCalibPoint(vrk::gtlMeridian, lon, x, y);
        }
    } else {
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
          const double lat = 44 + i, lon = 5 + 2.5 * j;
          int x = 0, y = 0;
          pixel(lat, lon, x, y);
          cal.AddCalibPoint(lat, lon, x, y);
        }
    }
  }
  ~Fixture()
  {
    proj_destroy(pj);
    proj_context_destroy(ctx);
  }
};

std::map<std::string, double>& Timings()
{
  static std::map<std::string, double> t;
  return t;
}

template <typename Pass>
void TimePasses(benchmark::State& state, Pass&& pass)
{
  TimeFastestPass(state, kStretchSeconds, kMinPasses, pass);
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void Ours(benchmark::State& state, const std::string& which)
{
  Fixture f(Setups().at(which));
  long long wrong = 0, passes = 0;
  TimePasses(state, [&] {
    long long sum = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        bool v1 = false, v2 = false;
        const double lat = f.cal.CalcLatitude(x, y, v1);
        const double lon = f.cal.CalcLongitude(x, y, v2);
        int px = 0, py = 0;
        f.cal.CalcPixelCoords(lat, lon, px, py);
        sum += px + py;
        wrong += !(v1 && v2);
      }
    benchmark::DoNotOptimize(sum);
    ++passes;
  });
  state.counters["invalid"] = static_cast<double>(wrong) / static_cast<double>(std::max(passes, 1LL));
}

void Proj(benchmark::State& state, const std::string& which)
{
  Fixture f(Setups().at(which));
  std::vector<PJ_COORD> coords(static_cast<std::size_t>(kSide) * kSide);
  TimePasses(state, [&] {
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        coords[static_cast<std::size_t>(y) * kSide + x] = proj_coord(f.geo.E(x), f.geo.N(y), 0, 0);
    proj_trans_array(f.pj, PJ_INV, coords.size(), coords.data());
    proj_trans_array(f.pj, PJ_FWD, coords.size(), coords.data());
    long long sum = 0;
    for (const PJ_COORD& c : coords)
      sum += vrk::RoundInt(f.geo.X(c.xy.x)) + vrk::RoundInt(f.geo.Y(c.xy.y));
    benchmark::DoNotOptimize(sum);
  });
}

}  // namespace

int main(int argc, char** argv)
{
  for (const char* which : {"Miller", "Conic", "Biquadratic", "Parabolic"})
    benchmark::RegisterBenchmark((std::string("Ours/") + which).c_str(),
                                 [which](benchmark::State& s) { Ours(s, which); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
  for (const char* which : {"Miller", "Conic"})
    benchmark::RegisterBenchmark((std::string("PROJ/") + which).c_str(),
                                 [which](benchmark::State& s) { Proj(s, which); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);

  // Ratios from the reports' real times.
  class Reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
      for (const Run& r : runs)
        Timings()[r.run_name.function_name] = r.GetAdjustedRealTime();
      ConsoleReporter::ReportRuns(runs);
    }
  } reporter;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const char* which : {"Miller", "Conic"}) {
    const auto ours = Timings().find(std::string("Ours/") + which);
    const auto peer = Timings().find(std::string("PROJ/") + which);
    if (ours != Timings().end() && peer != Timings().end() && peer->second > 0)
      std::printf("%s: ours / PROJ = %.2f\n", which, ours->second / peer->second);
  }
  return 0;
}

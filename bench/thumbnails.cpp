// Thumbnail strip over 1000 JPEG pictures of 1600 x 1200: the time to show
// the first page and to scroll, with pictures decoded only when their slide
// becomes visible, at the eighth of their size libjpeg's scaled decoding
// allows. Beside it the same strip decoding every picture in full, and
// decoding one picture to thumbnail size against Qt's full decode and scale.
//
// Every slide has a picture of its own, held in memory so that the run
// measures decoding and drawing rather than the disk. Making 1000 pictures
// takes a while, and the runner starts this program many times: they are
// kept in the temporary folder between runs and made only when missing.
#include "bench_util.h"
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

#include "controls/thumbnails.h"
#include "platform/jpeg.h"
#include "platform/sysutils.h"

namespace {

constexpr int kSlides = 1000;
constexpr int kPictureWidth = 1600;
constexpr int kPictureHeight = 1200;
constexpr int kStripWidth = 800;
constexpr int kStripHeight = 600;
constexpr int kThumbWidth = 120;  // the default slide size; pictures are 4:3
constexpr int kThumbHeight = 90;

// Gradients with a grain of noise and some edges, so that the pictures
// compress about as photographs do; each seed gives another picture.
std::vector<std::uint8_t> MakePicture(int seed)
{
  vrk::TBitmap bitmap(kPictureWidth, kPictureHeight);
  bitmap.SetPixelFormat(vrk::pf24bit);
  std::uint32_t state = 0x9E3779B9u * static_cast<std::uint32_t>(seed) + 1;
  const int stripeWidth = 40 + 10 * (seed % 8), stripeHeight = 50 + 7 * (seed % 5);
  for (int y = 0; y < kPictureHeight; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < kPictureWidth; ++x) {
      state = state * 1664525u + 1013904223u;
      const int grain = static_cast<int>(state >> 29);  // 0..7
      const bool stripe = ((x / stripeWidth) + (y / stripeHeight) + seed) % 7 == 0;
      row[3 * x] = static_cast<std::uint8_t>((x * 255 / kPictureWidth + grain + seed * 30) & 0xFF);
      row[3 * x + 1] = static_cast<std::uint8_t>(stripe ? 240 : (y * 255 / kPictureHeight + grain + seed * 7) & 0xFF);
      row[3 * x + 2] = static_cast<std::uint8_t>(((x + y) * 128 / kPictureWidth + grain + seed * 50) & 0xFF);
    }
  }
  vrk::TJPEGImage jpeg;
  jpeg.SetCompressionQuality(90);
  jpeg.Assign(&bitmap);
  return jpeg.SaveToBytes();
}

// The picture of one seed from the folder of kept pictures, made and kept
// there (under a name of this process first, so that no run reads half a
// file) when missing.
std::vector<std::uint8_t> KeptPicture(int seed)
{
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "vrk_bench_thumbnails_1600x1200_q90_v2";
  const fs::path file = folder / (std::to_string(seed) + ".jpg");
  if (std::ifstream in{file, std::ios::binary})
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto bytes = MakePicture(seed);
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path part = folder / (std::to_string(seed) + ".jpg." + std::to_string(getpid()));
  if (std::ofstream out{part, std::ios::binary}) {
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    fs::rename(part, file, error);
  }
  return bytes;
}

const std::vector<std::vector<std::uint8_t>>& Pictures()
{
  static const auto pictures = [] {
    std::vector<std::vector<std::uint8_t>> p;
    for (int i = 1; i <= kSlides; ++i)
      p.push_back(KeptPicture(i));
    return p;
  }();
  return pictures;
}

const std::vector<std::uint8_t>& PictureOf(int slide) { return Pictures()[static_cast<std::size_t>(slide - 1)]; }

enum class Decode { Scaled, Full };

// A strip whose handler decodes each slide's picture when asked, keeping the
// decoded thumbnails of the slides on show (and dropping the rest) when cached.
struct Viewer {
  explicit Viewer(Decode decode, bool cached) : decode(decode), cached(cached)
  {
    strip.SetBounds(0, 0, kStripWidth, kStripHeight);
    strip.SetMax(kSlides);
    strip.OnFirstImageRequest = [this](vrk::TObject*) { shown.clear(); };
    strip.OnImageRequest = [this](vrk::TObject*, int id, vrk::TImageRequestProcessing& how, int&,
                                  vrk::TBitmap*& buffer) {
      how = vrk::irpShowSlide;
      shown.push_back(id);
      if (!this->cached) {
        Load(id, *buffer);
        return;
      }
      auto& slot = cache[id];
      if (!slot) {
        slot = std::make_unique<vrk::TBitmap>();
        Load(id, *slot);
      }
      buffer = slot.get();
    };
    strip.OnLastImageRequest = [this](vrk::TObject*) {
      for (auto it = cache.begin(); it != cache.end();)
        it = std::find(shown.begin(), shown.end(), it->first) == shown.end() ? cache.erase(it) : std::next(it);
    };
  }

  void Load(int id, vrk::TBitmap& into)
  {
    ++decoded;
    if (decode == Decode::Scaled) {
      vrk::LoadJPEGScaled(PictureOf(id), strip.SlideSize(), strip.SlideSize(), into);
      return;
    }
    vrk::TJPEGImage jpeg;
    jpeg.LoadFromBytes(PictureOf(id));
    into.Assign(&jpeg);
  }

  // Scrolls by rows of slides, back to the top after the last row.
  void ScrollRows(double rows)
  {
    const int n = strip.Columns();
    double top = strip.FirstThumbIx();
    top = std::floor(top) + (top - std::floor(top)) * n + rows * n;
    if (top > kSlides - n * strip.VisibleRows())
      top = 1;
    strip.SetFirstThumbIx(top);
  }

  Decode decode;
  bool cached;
  vrk::TThumbnails strip{nullptr};
  std::map<int, std::unique_ptr<vrk::TBitmap>> cache;
  std::vector<int> shown;
  long decoded = 0;
};

void BM_FirstPage(benchmark::State& state, Decode decode)
{
  Pictures();
  long slides = 0;
  for (auto _ : state) {
    Viewer v(decode, false);
    v.strip.Repaint();
    slides += v.decoded;
  }
  state.counters["slides"] = static_cast<double>(slides) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(slides);
}

void BM_Scroll(benchmark::State& state, double rows)
{
  Pictures();
  Viewer v(Decode::Scaled, true);
  v.strip.Repaint();
  v.decoded = 0;
  for (auto _ : state)
    v.ScrollRows(rows);
  state.counters["decoded/step"] = static_cast<double>(v.decoded) / static_cast<double>(state.iterations());
}

// Drawing alone: every thumbnail on show is decoded already.
void BM_RepaintCached(benchmark::State& state)
{
  Pictures();
  Viewer v(Decode::Scaled, true);
  v.strip.Repaint();
  v.decoded = 0;
  for (auto _ : state)
    v.strip.Repaint();
  state.counters["decoded/step"] = static_cast<double>(v.decoded) / static_cast<double>(state.iterations());
}

// One picture to a 120 x 90 thumbnail, the same output both ways.
void DecodeOurs(const std::vector<std::uint8_t>& bytes, vrk::TBitmap& thumb)
{
  vrk::TBitmap decoded;
  vrk::LoadJPEGScaled(bytes, kThumbWidth, kThumbHeight, decoded);
  thumb.Canvas()->StretchDraw(vrk::Rect(0, 0, kThumbWidth, kThumbHeight), &decoded);
}

QImage DecodePeer(const std::vector<std::uint8_t>& bytes)
{
  const QImage full = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG");
  return full.scaled(kThumbWidth, kThumbHeight, Qt::KeepAspectRatio, Qt::FastTransformation);
}

// Both go through the slides' pictures in the same order.
void BM_DecodeThumbOurs(benchmark::State& state)
{
  Pictures();
  vrk::TBitmap thumb(kThumbWidth, kThumbHeight);
  int slide = 0;
  for (auto _ : state)
    DecodeOurs(PictureOf(slide++ % kSlides + 1), thumb);
}

void BM_DecodeThumbPeer(benchmark::State& state)
{
  Pictures();
  int slide = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(DecodePeer(PictureOf(slide++ % kSlides + 1)));
}

// The first page with scaled decoding against full decoding; the decode
// beside Qt is a figure of thumbnails.targets.
void PrintRatios()
{
  const double scaledPage = BestMs<7>([] {
    Viewer v(Decode::Scaled, false);
    v.strip.Repaint();
  });
  const double fullPage = BestMs<7>([] {
    Viewer v(Decode::Full, false);
    v.strip.Repaint();
  });
  std::printf("First page of a %d x %d strip: %.1f ms with scaled decoding, %.1f ms decoding in full "
              "(scaled / full = %.2f)\n",
              kStripWidth, kStripHeight, scaledPage, fullPage, scaledPage / fullPage);
}

}  // namespace

BENCHMARK_CAPTURE(BM_FirstPage, scaled_decode, Decode::Scaled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPage, full_decode, Decode::Full)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scroll, one_row, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scroll, quarter_row, 0.25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scroll, one_page, 5.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeThumbOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeThumbPeer)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  return RunBenchmarksOffscreen(argc, argv, PrintRatios);
}

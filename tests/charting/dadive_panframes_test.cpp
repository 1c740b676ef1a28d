#include "charting/dadive.h"
#include "dadive_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vrk;
using vrk::test::MakeChart;

namespace {

// A walk with marks, labels and shapes among its points.
void PanWalk(TDAdive& chart)
{
  std::mt19937 rng(7);
  double y = 50;
  chart.MoveTo(0, y);
  for (int i = 1; i < 3000; ++i) {
    y += static_cast<double>(rng() % 21) - 10.0;
    chart.DrawTo(i * 0.1, y);
    if (i % 250 == 0) {
      chart.AddMark(i * 0.1, y, static_cast<std::uint8_t>(1 + i / 250 % 8));
      chart.AddText(i * 0.1, y + 5, 8, "p" + std::to_string(i));
      chart.AddEllipse(i * 0.1, y - 10, 2, 3);
      chart.MoveTo(i * 0.1, y);
    }
  }
}

// Every device pixel of the picture shown, frame and scales included.
std::vector<std::uint32_t> PanShown(TDAdive& chart)
{
  const TBitmap& b = *chart.ControlBitmap();
  const int rows = static_cast<int>(std::lround(b.Height() * b.DevicePixelRatio()));
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < rows; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(b.ScanLine(y));
    pixels.insert(pixels.end(), row, row + b.BytesPerLine() / 4);
  }
  return pixels;
}

}  // namespace

// A chart panned and zoomed frame after frame (each frame's fills skip what
// the last frame left in their colour) shows what a chart drawn afresh at
// that range shows, pixel for pixel.
TEST(DAdivePanFrames, EachFrameIsTheChartDrawnAfresh)
{
  for (const double ratio : {1.0, 2.0, 1.5}) {
    for (const bool smooth : {false, true}) {
      auto panned = MakeChart(260, 200);
      PanWalk(*panned);
      panned->ControlBitmap()->SetDevicePixelRatio(ratio);
      panned->SetSmooth(smooth);
      std::vector<std::uint32_t> last;
      for (int frame = 0; frame < 14; ++frame) {
        SCOPED_TRACE("ratio " + std::to_string(ratio) + (smooth ? " smooth" : "") + ", frame " +
                     std::to_string(frame));
        const double lo = frame * 13.7 - 20, hi = lo + 40 + frame % 4 * 30;
        const TColor background = frame == 9 ? clCream : clWhite;
        panned->SetChartColor(background);
        panned->SetRange(1, lo, -150, hi, 250);
        auto fresh = MakeChart(260, 200);
        PanWalk(*fresh);
        fresh->ControlBitmap()->SetDevicePixelRatio(ratio);
        fresh->SetSmooth(smooth);
        fresh->SetChartColor(background);
        fresh->SetRange(1, lo, -150, hi, 250);
        fresh->ShowItems();
        const std::vector<std::uint32_t> want = PanShown(*fresh);
        const std::vector<std::uint32_t> got = PanShown(*panned);
        ASSERT_EQ(got.size(), want.size());
        const auto first = std::mismatch(got.begin(), got.end(), want.begin()).first;
        EXPECT_TRUE(first == got.end()) << "device pixel " << first - got.begin() << " of the picture differs";
        EXPECT_NE(got, last);  // the range painted a frame
        last = got;
      }
    }
  }
}

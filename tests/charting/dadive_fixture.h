#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "charting/dadive.h"

namespace vrk::test {

// Margins 50, 20, 20, 40: the data area is (w - 70) x (h - 60) pixels from (50, 20), so at the
// default size layer ranges of 100 units map one unit to one pixel.
inline std::unique_ptr<TDAdive> MakeChart(int w = 170, int h = 160, const std::string& name = "Chart1")
{
  auto chart = std::make_unique<TDAdive>(nullptr);
  chart->SetName(name);
  chart->SetBounds(0, 0, w, h);
  chart->SetRange(1, 0, 0, 100, 100);
  return chart;
}

inline std::unique_ptr<TDAdive> MakeChart(const std::string& name)
{
  return MakeChart(170, 160, name);
}

// The data bitmap's device pixels, row by row.
inline std::vector<std::uint32_t> DevicePixels(TDAdive& chart)
{
  TBitmap& b = *chart.DataBitmap();
  const int rows = static_cast<int>(std::lround(b.Height() * b.DevicePixelRatio()));
  const int cols = b.BytesPerLine() / 4;
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < rows; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(b.ScanLine(y));
    pixels.insert(pixels.end(), row, row + cols);
  }
  return pixels;
}

// Pixels that differ between two pictures of the same size.
inline std::size_t DifferingPixels(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want)
{
  std::size_t differ = 0;
  for (std::size_t i = 0; i < want.size(); ++i)
    differ += got[i] != want[i];
  return differ;
}

// Point i of a curve, a move-to where `move`. With `walked` the runs break
// every 50 points (by class), too short to be searched, scanned or summed
// up: the chart draws every point, the picture a long run must match.
inline void AddCurvePoint(TDAdive& chart, std::size_t i, double x, double y, bool move, bool walked)
{
  if (walked)
    chart.SetClassDefault(static_cast<std::uint8_t>(i / 50 % 2));
  if (move)
    chart.MoveTo(x, y);
  else
    chart.DrawTo(x, y);
}

// Item index (from 0) of the chart, as GetItem gives it.
inline TDAdiveItem ItemAt(TDAdive& chart, int index)
{
  TDAdiveItem item;
  chart.GetItem(index, item);
  return item;
}

}  // namespace vrk::test

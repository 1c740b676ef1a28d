#pragma once

#include <memory>
#include <string>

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

// Item index (from 0) of the chart, as GetItem gives it.
inline TDAdiveItem ItemAt(TDAdive& chart, int index)
{
  TDAdiveItem item;
  chart.GetItem(index, item);
  return item;
}

}  // namespace vrk::test

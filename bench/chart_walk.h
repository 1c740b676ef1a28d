#pragma once

// The chart benchmarks' data: consecutive draw-to points, x rising and y a
// random walk from a fixed seed, in our chart and as one graph of the peer's.
#include <qcustomplot.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "charting/dadive.h"
#include "platform/sysutils.h"

struct Walk {
  std::vector<double> x, y;
  double yMin = 0, yMax = 0;
};

inline Walk MakeWalk(int points, int seed)
{
  Walk w;
  w.x.resize(static_cast<std::size_t>(points));
  w.y.resize(static_cast<std::size_t>(points));
  vrk::SetRandSeed(seed);
  double y = 0;
  for (std::size_t i = 0; i < w.x.size(); ++i) {
    y += vrk::Random() - 0.5;
    w.x[i] = static_cast<double>(i);
    w.y[i] = y;
  }
  const auto [lo, hi] = std::minmax_element(w.y.begin(), w.y.end());
  w.yMin = *lo;
  w.yMax = *hi;
  return w;
}

inline std::unique_ptr<vrk::TDAdive> WalkChart(const Walk& w, int width, int height, double ratio = 1.0)
{
  auto chart = std::make_unique<vrk::TDAdive>(nullptr);
  chart->SetBounds(0, 0, width, height);
  chart->ControlBitmap()->SetDevicePixelRatio(ratio);
  chart->SetRange(1, 0, w.yMin, static_cast<double>(w.x.size() - 1), w.yMax);
  chart->MoveTo(w.x[0], w.y[0]);
  for (std::size_t i = 1; i < w.x.size(); ++i)
    chart->DrawTo(w.x[i], w.y[i]);
  return chart;
}

inline std::unique_ptr<QCustomPlot> WalkPeer(const Walk& w, int width, int height)
{
  auto plot = std::make_unique<QCustomPlot>();
  plot->resize(width, height);
  QCPGraph* graph = plot->addGraph();
  graph->setData(QVector<double>(w.x.begin(), w.x.end()), QVector<double>(w.y.begin(), w.y.end()), true);
  plot->xAxis->setRange(0, static_cast<double>(w.x.size() - 1));
  plot->yAxis->setRange(w.yMin, w.yMax);
  return plot;
}

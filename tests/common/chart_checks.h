#pragma once

// Checks of a chart's picture shared by the chart and program tests.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "charting/dadive.h"

namespace vrk::test {

// Paints the chart and asks whether every tick label, message and caption
// its visible scales wrote lies wholly inside the control, so that none is
// cut at an edge.
inline ::testing::AssertionResult ScaleTextsInside(TCustomDAdive& chart)
{
  chart.Repaint();
  const TRect control = Rect(0, 0, chart.Width(), chart.Height());
  const auto inside = [&](const TRect& r) {
    return r.Left >= control.Left && r.Top >= control.Top && r.Right <= control.Right && r.Bottom <= control.Bottom;
  };
  std::ostringstream out;
  const auto report = [&](const TScale& scale, const std::string& text, const TRect& r) {
    out << "\n  " << scale.Name() << " \"" << text << "\" at (" << r.Left << ", " << r.Top << ")-(" << r.Right
        << ", " << r.Bottom << ") in a control of " << chart.Width() << " x " << chart.Height();
  };
  int scales = 0;
  for (int i = 0; i < chart.ComponentCount(); ++i) {
    const auto* scale = dynamic_cast<const TScale*>(chart.Components(i));
    if (!scale || !scale->Visible())
      continue;
    ++scales;
    const auto& texts = scale->DrawnTexts();
    const auto& rects = scale->DrawnTextRects();
    for (std::size_t k = 0; k < rects.size() && k < texts.size(); ++k)
      if (!inside(rects[k]))
        report(*scale, texts[k], rects[k]);
    if (!scale->Caption().empty() && !inside(scale->CaptionRect()))
      report(*scale, scale->Caption(), scale->CaptionRect());
  }
  if (!out.str().empty())
    return ::testing::AssertionFailure() << "scale texts outside the chart " << chart.Name() << ":" << out.str();
  return ::testing::AssertionSuccess() << scales << " visible scales, every text inside";
}

}  // namespace vrk::test

#include "charting/dadive.h"

#include "charting/dadive_p.h"

namespace vrk {

// ---- Figures ---------------------------------------------------------------------------

// The same drawing as Paint, on the figure's canvas instead of the layered
// bitmaps, so every line and label reaches it as a path or text.
void TCustomDAdive::PaintFigure(TCanvas& canvas)
{
  const auto target = [&](TCanvas* c) {
    for (int n = 1; n <= kDAdiveLayers; ++n) {
      xScales_[static_cast<std::size_t>(n)]->SetTargetCanvas(c, 0, 0);
      yScales_[static_cast<std::size_t>(n)]->SetTargetCanvas(c, 0, 0);
    }
  };
  target(&canvas);
  // A PNG figure is drawn as the screen draws it, smooth where the chart is.
  canvas.SetSmooth(smooth_);
  try {
    DrawControlFrame(canvas);
    canvas.SetClipRect(Bounds(marginLeft_, marginTop_, DataWidth() + 1, DataHeight() + 1));
    DrawBackground(canvas, marginLeft_, marginTop_);
    DrawItems(canvas, marginLeft_, marginTop_, false, false);
    canvas.ResetClip();
  } catch (...) {
    target(ctrlBmp_->Canvas());
    throw;
  }
  target(ctrlBmp_->Canvas());
}

}  // namespace vrk

#include "charting/dadive.h"

#include "charting/dadive_p.h"

namespace vrk {

// ---- Figures ---------------------------------------------------------------------------

// The same drawing as Paint, on the figure's canvas instead of the layered
// bitmaps, so every line and label reaches it as a path or text.
void TCustomDAdive::PaintFigure(TCanvas& canvas)
{
  TargetScales(&canvas);
  // A PNG figure is drawn as the screen draws it, smooth where the chart is.
  canvas.SetSmooth(smooth_);
  try {
    DrawControlFrame(canvas);
    canvas.SetClipRect(Bounds(marginLeft_, marginTop_, DataWidth() + 1, DataHeight() + 1));
    DrawBackground(canvas, marginLeft_, marginTop_);
    DrawItems(canvas, marginLeft_, marginTop_, false, false);
    canvas.ResetClip();
  } catch (...) {
    TargetScales(ctrlBmp_->Canvas());
    throw;
  }
  TargetScales(ctrlBmp_->Canvas());
}

}  // namespace vrk

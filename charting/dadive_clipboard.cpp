/*
 * Copies the chart to the clipboard as one bitmap, optionally recoloured black on white. The
 * control frame is drawn into ctrlBmp_. The background and items are drawn into a temporary bitmap
 * the size of the data bitmap, which is then placed at the margins, and ctrlBmp_ is assigned to
 * the clipboard. The colours and suspended_ are restored both on return and when an exception
 * passes through.
 */
#include "charting/dadive.h"

#include "base/vrkcolors.h"
#include "platform/clipbrd.h"

#include "charting/dadive_p.h"

namespace vrk {

// ---- Clipboard -------------------------------------------------------------------------

void TCustomDAdive::CopyToClipboard(bool blackAndWhite)
{
  struct TSavedColors {
    TColor wind, chart, frame, font, shadow, shadowBak;
    // Slots 2n and 2n + 1 hold layer n's x and y scale colours; slots 0 and 1 stay unused.
    std::array<TColor, 2 * (kDAdiveLayers + 1)> scales{};
  };
  TSavedColors saved{windColor_, chartColor_, chartFrameColor_, Font()->Color(), shadowColor_, shadowBakColor_, {}};
  const bool suspended = suspended_;
  suspended_ = true;  // the swaps must not show on screen
  // Restores only in black-and-white mode, because only that mode changed the colours and filled
  // saved.scales.
  const auto restore = [&] {
    if (!blackAndWhite)
      return;
    windColor_ = saved.wind;
    chartColor_ = saved.chart;
    chartFrameColor_ = saved.frame;
    shadowColor_ = saved.shadow;
    shadowBakColor_ = saved.shadowBak;
    Font()->SetColor(saved.font);
    for (int n = 1; n <= kDAdiveLayers; ++n) {
      xProps_[static_cast<std::size_t>(n)]->colorScale_ = saved.scales[static_cast<std::size_t>(2 * n)];
      yProps_[static_cast<std::size_t>(n)]->colorScale_ = saved.scales[static_cast<std::size_t>(2 * n + 1)];
    }
    // MirrorScales follows every change of the scale colours, both when they are swapped and when
    // they are put back.
    MirrorScales();
  };
  try {
    SizeDataBitmap(false);  // a chart never painted has no data bitmap yet
    TBitmap temp(dataBmp_->Width(), dataBmp_->Height());
    if (blackAndWhite) {
      windColor_ = clWhite;
      chartColor_ = clWhite;
      chartFrameColor_ = clBlack;
      shadowColor_ = clSilver;
      shadowBakColor_ = clWhite;
      Font()->SetColor(clBlack);
      for (int n = 1; n <= kDAdiveLayers; ++n) {
        TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
        TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
        saved.scales[static_cast<std::size_t>(2 * n)] = xs.colorScale_;
        saved.scales[static_cast<std::size_t>(2 * n + 1)] = ys.colorScale_;
        xs.colorScale_ = clBlack;
        ys.colorScale_ = clBlack;
      }
      MirrorScales();
    }
    ctrlBmp_->SetSize(Width(), Height());
    DrawControlFrame(*ctrlBmp_->Canvas());
    DrawBackground(*temp.Canvas(), 0, 0);
    DrawItems(*temp.Canvas(), 0, 0, blackAndWhite, false);
    ctrlBmp_->Canvas()->Draw(marginLeft_, marginTop_, &temp);
    Clipboard().Assign(ctrlBmp_.get());
    ctrlBmp_->SetSize(0, 0);  // only the clipboard's picture needs it
  } catch (...) {
    // On any exception, the colours and suspended_ are put back before the exception is rethrown.
    restore();
    suspended_ = suspended;
    throw;
  }
  restore();
  suspended_ = suspended;
}


}  // namespace vrk

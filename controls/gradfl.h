#pragma once

// TGradFill: a control filled with a banded gradient between two colours,
// in horizontal or vertical bands, or with the last colour in a middle band
// fading to the first colour at both edges.

#include <cstdint>

#include "base/vrkbase.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

// gtHoriz stacks the bands from top to bottom, gtVert sets them side by side
// from left to right; the mid-band forms put the last colour in the middle.
enum TGradType : std::uint8_t { gtHoriz, gtVert, gtMidBandHoriz, gtMidBandVert };
enum TGridMode : std::uint8_t { gmNone, gmHoriz, gmVert, gmBoth };

// A control filled with a banded gradient between two colours; NrColors sets the bands,
// ColorFlipped swaps the ends.
class TGradFill : public TGraphicControl {
public:
  // Owned by owner, which deletes it; ClassName gives "TGradFill".
  explicit TGradFill(TComponent* owner);
  std::string ClassName() const override { return "TGradFill"; }
  // Smallest size: a few bands of the gradient.
  TPoint MinimumSize() const override;

  // The colours as shown, that is after flipping.
  TColor ColorFirst() const { return colorFirst_; }
  void SetColorFirst(TColor value);
  TColor ColorLast() const { return colorLast_; }
  void SetColorLast(TColor value);
  // Exchanges the colours shown; flipping twice restores the first order.
  bool ColorFlipped() const { return colorFlipped_; }
  void SetColorFlipped(bool value);
  // How the bands are laid out.
  TGradType FillType() const { return fillType_; }
  // Sets FillType.
  void SeTGradType(TGradType value);
  // Frame drawn around the gradient.
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // Lines along the band borders: horizontal ones, vertical ones or both.
  TGridMode GridMode() const { return gridMode_; }
  void SetGridMode(TGridMode value);
  TColor GridColor() const { return gridColor_; }
  void SetGridColor(TColor value);
  // Number of bands; clamped into 1..255.
  int NrColors() const { return nrColors_; }
  void SetNrColors(int value);

  // Draws the gradient, grid and frame into bitmap, which has the control's size.
  void DrawGradient(TBitmap& bitmap) const;

  // Fired after every paint.
  TNotifyEvent OnPaint;

protected:
  void Paint() override;

private:
  int nrColors_ = 16;
  TGradType fillType_ = gtHoriz;
  TColor colorFirst_ = clMaroon;
  TColor colorLast_ = clYellow;
  TColor colorA_ = clMaroon;  // first and last in unflipped order
  TColor colorB_ = clYellow;
  bool colorFlipped_ = false;
  TFrameStyle frameStyle_ = fsNone;
  TGridMode gridMode_ = gmNone;
  TColor gridColor_ = clNavy;
};

}  // namespace vrk

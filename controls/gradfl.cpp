/*
 * Paints a control as a row or column of flat-coloured bands that step from one colour to another,
 * optionally back again, with optional grid lines and a frame. Both shown colours are kept next to
 * an unflipped pair (colorA_, colorB_): each setter writes the shown value and the pair slot it
 * maps to under the current flip, so SetColorFlipped can rebuild the shown pair from the stored
 * one. Paint draws through DrawGradient into an off-screen bitmap and then calls OnPaint.
 */
#include "controls/gradfl.h"

#include <algorithm>

namespace vrk {

namespace {

bool IsHorizontal(TGradType type) { return type == gtHoriz || type == gtMidBandHoriz; }
bool IsMidBand(TGradType type) { return type == gtMidBandHoriz || type == gtMidBandVert; }

// Share n of the way from first to last, per channel, in steps of 1/steps.
TColor StepColor(TColor first, TColor last, int n, int steps)
{
  // For example, channel 0 to 255 with n 5 of 16 steps gives 0 + 5·255/16, about 80; & 0xFF keeps
  // the result in one byte.
  auto channel = [&](int a, int b) { return (a + MulDiv(n, b - a, steps)) & 0xFF; };
  return RGB(channel(GetRValue(first), GetRValue(last)), channel(GetGValue(first), GetGValue(last)),
             channel(GetBValue(first), GetBValue(last)));
}

// Colour of band n of count. The mid-band forms climb to the last colour over
// half the bands and back; with a single band there is no half to climb
// over, so that band keeps the first colour rather than dividing by zero.
TColor BandColor(TGradType type, TColor first, TColor last, int n, int count)
{
  if (!IsMidBand(type))
    return StepColor(first, last, n, count);
  const int half = count / 2;
  if (half == 0)
    return first;
  // With 16 bands, half is 8: bands 0..8 climb to the last colour, band 9 maps to step 6, and band
  // 15 to step 0, the first colour. With 3 bands: first, last, first.
  return StepColor(first, last, n <= half ? n : count - n - 1, half);
}

}  // namespace

TGradFill::TGradFill(TComponent* owner) : TGraphicControl(owner)
{
  SetBounds(Left(), Top(), 121, 121);
}

void TGradFill::SetColorFirst(TColor value)
{
  colorFirst_ = value;
  (colorFlipped_ ? colorB_ : colorA_) = value;
  Repaint();
}

void TGradFill::SetColorLast(TColor value)
{
  colorLast_ = value;
  (colorFlipped_ ? colorA_ : colorB_) = value;
  Repaint();
}

void TGradFill::SetColorFlipped(bool value)
{
  colorFlipped_ = value;
  // Rebuilt from the unflipped pair, so setting the same flip twice changes nothing.
  colorFirst_ = value ? colorB_ : colorA_;
  colorLast_ = value ? colorA_ : colorB_;
  Repaint();
}

void TGradFill::SeTGradType(TGradType value)
{
  if (value == fillType_)
    return;
  fillType_ = value;
  Repaint();
}

void TGradFill::SetFrameStyle(TFrameStyle value)
{
  frameStyle_ = value;
  Repaint();
}

void TGradFill::SetGridMode(TGridMode value)
{
  gridMode_ = value;
  Repaint();
}

void TGradFill::SetGridColor(TColor value)
{
  gridColor_ = value;
  Repaint();
}

void TGradFill::SetNrColors(int value)
{
  // At least 1, so DrawGradient's divisions by the count never see zero.
  nrColors_ = std::clamp(value, 1, 255);
  Repaint();
}

void TGradFill::DrawGradient(TBitmap& bitmap) const
{
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  const int n = nrColors_;
  const TColor first = ColorToRGB(colorFirst_);
  const TColor last = ColorToRGB(colorLast_);
  const bool horizontal = IsHorizontal(fillType_);
  TCanvas& c = *bitmap.Canvas();
  c.Brush()->SetStyle(bsSolid);
  for (int band = 0; band < n; ++band) {
    c.Brush()->SetColor(BandColor(fillType_, first, last, band, n));
    // Edges come from MulDiv(band, size, n), so neighbouring bands share an edge and the last ends
    // exactly at the bitmap's edge, even when the size does not divide evenly.
    if (horizontal)
      c.FillRect(Rect(0, MulDiv(band, h, n), w, MulDiv(band + 1, h, n)));
    else
      c.FillRect(Rect(MulDiv(band, w, n), 0, MulDiv(band + 1, w, n), h));
  }

  c.Pen()->SetColor(gridColor_);
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetWidth(1);
  c.Pen()->SetMode(pmCopy);
  // Lines go only between bands, never on the outer edges, and GridMode picks their direction
  // regardless of FillType.
  for (int band = 1; band < n; ++band) {
    if (gridMode_ == gmHoriz || gridMode_ == gmBoth) {
      const int y = MulDiv(band, h, n);
      c.MoveTo(0, y);
      c.LineTo(w, y);
    }
    if (gridMode_ == gmVert || gridMode_ == gmBoth) {
      const int x = MulDiv(band, w, n);
      c.MoveTo(x, 0);
      c.LineTo(x, h);
    }
  }

  // Drawn last, so the frame sits over the bands and grid lines at the border.
  DrawFrame(c, frameStyle_, 0, 0, w - 1, h - 1, clWhite, clSilver, clGray, clBlack, clBlack);
}

void TGradFill::Paint()
{
  TBitmap bitmap(Width(), Height());
  // Matches the screen's pixel ratio, so the picture is not a 1x bitmap scaled up.
  bitmap.SetDevicePixelRatio(Canvas()->DevicePixelRatio());
  DrawGradient(bitmap);
  Canvas()->Draw(0, 0, &bitmap);
  if (OnPaint)
    OnPaint(this);
}

TPoint TGradFill::MinimumSize() const { return Point(16, 16); }

}  // namespace vrk

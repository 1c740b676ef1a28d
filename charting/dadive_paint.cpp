#include "charting/dadive.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "base/stringl.h"
#include "base/vrkcolors.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

#include "charting/dadive_p.h"

namespace vrk {

namespace {

bool RowCopyable(const TBitmap& a, const TBitmap& b)
{
  const TPixelFormat f = a.PixelFormat();
  const double r = a.DevicePixelRatio();
  return f == b.PixelFormat() && (f == pfDevice || f == pf32bit) && r == b.DevicePixelRatio() && r == std::floor(r);
}

// Device pixels per pixel of a row-copyable bitmap.
int RowScale(const TBitmap& b)
{
  return static_cast<int>(b.DevicePixelRatio());
}

// src onto dst at (x, y) row by row: the pixels of a plain block transfer,
// without its per-pixel work. False when the bitmaps do not allow it.
bool CopyRows(TBitmap& dst, int x, int y, const TBitmap& src)
{
  TCanvas& canvas = *dst.Canvas();
  if (!RowCopyable(dst, src) || canvas.HasClip() || canvas.CopyMode() != cmSrcCopy)
    return false;
  const int k = RowScale(dst);
  x *= k;
  y *= k;
  const int from = std::max(0, -x);
  const int to = std::min(src.Width() * k, dst.Width() * k - x);
  const int first = std::max(0, -y);
  const int end = std::min(src.Height() * k, dst.Height() * k - y);
  if (to <= from || end <= first)
    return true;
  // Rows lie a fixed stride apart: looking up the first and the last of
  // each (which checks the range) stands for looking up every row.
  dst.ScanLine(y + end - 1);
  src.ScanLine(end - 1);
  std::uint8_t* out = dst.ScanLine(y + first) + 4 * (x + from);
  const std::uint8_t* in = src.ScanLine(first) + 4 * from;
  const std::ptrdiff_t outStride = dst.BytesPerLine();
  const std::ptrdiff_t inStride = src.BytesPerLine();
  for (int r = first; r < end; ++r, out += outStride, in += inStride)
    std::memcpy(out, in, 4 * static_cast<std::size_t>(to - from));
  return true;
}

}  // namespace

// One row through the canvas, copied to the others.
void FillBitmap(TBitmap& bitmap)
{
  TCanvas& canvas = *bitmap.Canvas();
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  if (w <= 0 || h <= 0)
    return;
  if (!RowCopyable(bitmap, bitmap) || canvas.HasClip()) {
    canvas.FillRect(Rect(0, 0, w, h));
    return;
  }
  canvas.FillRect(Rect(0, 0, w, 1));
  const int k = RowScale(bitmap);
  bitmap.ScanLine(h * k - 1);  // checks the range of the rows written below
  const std::uint8_t* top = bitmap.ScanLine(0);
  const std::ptrdiff_t stride = bitmap.BytesPerLine();
  std::uint8_t* row = bitmap.ScanLine(0);
  for (int r = 1; r < h * k; ++r)
    std::memcpy(row += stride, top, 4 * static_cast<std::size_t>(w * k));
}


// ---- Painting --------------------------------------------------------------------------

void TCustomDAdive::SuspendRepaint(bool suspend)
{
  if (suspend == suspended_)
    return;
  if (!suspend)
    RepaintResuming();
  suspended_ = suspend;
  if (!suspend)
    Repaint();
}

void TCustomDAdive::Paint()
{
  if ((!Visible() && !IsDesigning()) || IsLoading() || suspended_)
    return;
  // Before the frame: building the items may change the labels it shows.
  ItemsNeeded();
  FollowControlBitmap();
  // The frame and scales go straight into the picture shown.
  TBitmap& picture = *TCustomControl::ControlBitmap();
  SizeDataBitmap(false);
  // The data area is copied over them afterwards, so they need not fill it.
  const bool covered = RowCopyable(picture, *dataBmp_) && !picture.Canvas()->HasClip();
  TargetScales(picture.Canvas());
  try {
    DrawControlFrame(*picture.Canvas(), covered);
  } catch (...) {
    TargetScales(ctrlBmp_->Canvas());
    throw;
  }
  TargetScales(ctrlBmp_->Canvas());
  DrawDataArea();
}

// The data area is drawn straight into the picture under a clip: filling a
// bitmap of its own and copying it would move every pixel twice more. Its
// pixels are those of its own bitmap moved by whole pixels, hatching too
// (the brush origin moves with it). A background picture, a clip or a copy
// mode of the caller's still take the bitmap of its own.
void TCustomDAdive::DrawDataArea()
{
  TBitmap& picture = *TCustomControl::ControlBitmap();
  SizeDataBitmap(false);
  if (!backGroundImg_->Name().empty() || !RowCopyable(picture, *dataBmp_) || picture.Canvas()->HasClip() ||
      picture.Canvas()->CopyMode() != cmSrcCopy) {
    dataInPicture_ = false;
    DrawBackground(*dataBmp_->Canvas(), 0, 0);
    DrawItems(*dataBmp_->Canvas(), 0, 0, false, false);
    NoteShown();
    CrossHairsAndCopy(*dataBmp_, marginLeft_, marginTop_);
    return;
  }
  dataInPicture_ = true;
  TCanvas& canvas = *picture.Canvas();
  // Its logical origin at the data area's corner, as on a bitmap of its own:
  // the render events' handlers see the offsets they would see there.
  const TPoint org = canvas.ViewportOrg();
  canvas.SetViewportOrg(org.X + marginLeft_, org.Y + marginTop_);
  const TDataAreaScope scope(canvas, Bounds(0, 0, DataWidth() + 1, DataHeight() + 1), {marginLeft_, marginTop_});
  try {
    DrawBackground(canvas, 0, 0);
    DrawItems(canvas, 0, 0, false, false);
  } catch (...) {
    canvas.SetViewportOrg(org.X, org.Y);
    throw;
  }
  canvas.SetViewportOrg(org.X, org.Y);
  NoteShown();
  CrossHairsAndCopy(picture, 0, 0);
}

TBitmap* TCustomDAdive::DataBitmap() const
{
  if (dataInPicture_) {
    dataInPicture_ = false;
    const TBitmap& picture = *const_cast<TCustomDAdive*>(this)->TCustomControl::ControlBitmap();
    if (RowCopyable(picture, *dataBmp_))
      CopyRows(*dataBmp_, -marginLeft_, -marginTop_, picture);
  }
  return dataBmp_.get();
}

// The working bitmaps draw at the ratio and smoothness of the picture shown.
void TCustomDAdive::FollowControlBitmap()
{
  const double ratio = ControlBitmap()->DevicePixelRatio();
  for (TBitmap* b : {dataBmp_.get(), ctrlBmp_.get()}) {
    b->SetDevicePixelRatio(ratio);
    b->Canvas()->SetSmooth(smooth_);
  }
  Canvas()->SetSmooth(smooth_);
}

void TCustomDAdive::SetSmooth(bool value)
{
  if (value == smooth_)
    return;
  smooth_ = value;
  Invalidate();
}

void TCustomDAdive::ShowItems()
{
  if (Visible()) {
    PropagateItems();
    // At a new device pixel ratio the frame and scales are drawn afresh too.
    if (!autoRedraw_ || dataBmp_->DevicePixelRatio() != ControlBitmap()->DevicePixelRatio()) {
      Repaint();
    } else if (!ShowAppended()) {
      FollowControlBitmap();
      DrawDataArea();
    }
  }
  RepaintGroup();
}

void TCustomDAdive::DrawControlFrame(TCanvas& canvas, bool dataCovered)
{
  const int w = Width();
  const int h = Height();
  const int s = shadowWidth_;
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetMode(pmCopy);
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetColor(windColor_);
  canvas.Brush()->SetColor(windColor_);
  const int right = marginLeft_ + DataWidth() + 1;
  const int bottom = marginTop_ + DataHeight() + 1;
  if (dataCovered && 0 <= marginLeft_ && marginLeft_ < right && right <= w && 0 <= marginTop_ &&
      marginTop_ < bottom && bottom <= h) {
    // Filling the data area too would write most of the picture twice.
    canvas.FillRect(Rect(0, 0, w, marginTop_));
    canvas.FillRect(Rect(0, bottom, w, h));
    canvas.FillRect(Rect(0, marginTop_, marginLeft_, bottom));
    canvas.FillRect(Rect(right, marginTop_, w, bottom));
  } else {
    canvas.FillRect(Rect(0, 0, w, h));
  }
  if (s > 0) {
    canvas.Brush()->SetColor(shadowBakColor_);
    canvas.FillRect(Rect(w - s, 0, w, s));
    canvas.FillRect(Rect(0, h - s, s, h));
    canvas.Brush()->SetColor(shadowColor_);
    const int e = shadowStyle_ == ssFlying ? s - 1 : 0;
    canvas.Pen()->SetColor(shadowStyle_ == ssFlying ? shadowColor_ : clBlack);
    canvas.Polygon({{e, h - s}, {s - 1, h - 1}, {w - 1, h - 1}, {w - s, h - s}});
    canvas.Polygon({{w - s, h - s}, {w - 1, h - 1}, {w - 1, s - 1}, {w - s, e}});
    canvas.Pen()->SetColor(clBlack);
    canvas.Polyline({{0, 0}, {w - s, 0}, {w - s, h - s}, {0, h - s}, {0, 0}});
  }
  canvas.Pen()->SetColor(chartFrameColor_);
  canvas.Brush()->SetStyle(bsClear);
  canvas.SetFont(Font());
  if (canvas.IsPrinter()) {
    canvas.Font()->SetPixelsPerInch(canvas.PixelsPerInch());
    canvas.Font()->SetSize(Font()->Size());
  }
  if (!caption_.empty()) {
    int x = captionPosX_;
    switch (captionAnchorHoriz_) {
      case cahControlLeft: break;
      case cahChartLeft: x += marginLeft_; break;
      case cahChartCenter: x += marginLeft_ + DataWidth() / 2; break;
      case cahChartRight: x += w - marginRight_ - s; break;
      case cahControlRight: x += w; break;
    }
    int y = captionPosY_;
    switch (captionAnchorVert_) {
      case cavControlTop: break;
      case cavChartTop: y += marginTop_; break;
      case cavChartCenter: y += marginTop_ + DataHeight() / 2; break;
      case cavChartBottom: y += h - marginBottom_; break;
      case cavControlBottom: y += h; break;
    }
    if (captionAlignment_ == taRightJustify)
      x -= canvas.TextWidth(caption_);
    else if (captionAlignment_ == taCenter)
      x -= canvas.TextWidth(caption_) / 2;
    canvas.TextOut(x, y, caption_);
  }
  canvas.Brush()->SetStyle(bsSolid);
  CalcCoefficients();
  PaintScales();
  if (OnScalesRendered) {
    TCanvas* target = &canvas;
    OnScalesRendered(this, target, 0, 0);
  }
}

void TCustomDAdive::SizeDataBitmap(bool printer)
{
  const int extra = printer ? 0 : 1;
  dataBmp_->SetSize(std::max(DataWidth() + extra, 0), std::max(DataHeight() + extra, 0));
}

void TCustomDAdive::CrossHairsAndCopy(TBitmap& bitmap, int a, int b)
{
  TCanvas& canvas = *bitmap.Canvas();
  TPen saved;
  saved.Assign(canvas.Pen());
  const int right = Width() - marginRight_ - shadowWidth_;
  const int bottom = Height() - marginBottom_ - shadowWidth_;
  for (int n = 1; n <= kDAdiveCrossHairs; ++n) {
    const TCrossHair& c = *crossHairs_[static_cast<std::size_t>(n)];
    if (c.Mode() == chOff)
      continue;
    int x = 0;
    int y = 0;
    WorldToScreen(c.Layer(), c.PosX(), c.PosY(), x, y);
    canvas.Pen()->SetColor(c.Color());
    canvas.Pen()->SetWidth(c.LineWid());
    canvas.Pen()->SetStyle(c.LineType());
    canvas.Brush()->SetColor(chartColor_);
    const int d = c.LineWid() / 2;
    if ((c.Mode() == chHoriz || c.Mode() == chBoth) && marginTop_ + d < y && y < bottom - d) {
      canvas.MoveTo(marginLeft_ + d + 1 - a, y - b);
      canvas.LineTo(right - d - a, y - b);
    }
    if ((c.Mode() == chVert || c.Mode() == chBoth) && marginLeft_ + d < x && x < right - d) {
      canvas.MoveTo(x - a, marginTop_ + d + 1 - b);
      canvas.LineTo(x - a, bottom - d - b);
    }
  }
  canvas.SetPen(&saved);
  TCanvas* screen = Canvas();  // also tells the host that the picture changes
  if (&bitmap != TCustomControl::ControlBitmap() && !CopyRows(*ControlBitmap(), a, b, bitmap))
    screen->Draw(a, b, &bitmap);
}

}  // namespace vrk

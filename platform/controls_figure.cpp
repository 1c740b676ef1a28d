#include "platform/controls.h"

#include "platform/controls_p.h"
#include "platform/sysutils.h"

#include <cmath>

namespace vrk {

namespace {

// Beyond this a figure is the control's own layout enlarged: laying it out
// anew would take the control's pictures to the figure's size too.
constexpr long long kMaxLaidOutPixels = 40'000'000;

void SaveOn(TControl& control, TExportCanvas::TFormat format, const std::string& fileName, int outWidth,
            int outHeight, const std::function<void(TCanvas&)>& paint)
{
  TExportCanvas canvas(format, control.Width(), control.Height(), outWidth, outHeight);
  paint(canvas);
  canvas.SaveToFile(fileName);
}

int ScaledSide(int side, double scale)
{
  if (!(scale > 0) || !std::isfinite(scale))
    throw EInvalidGraphicOperation("The picture scale must be a number above 0");
  const double scaled = std::round(side * scale);
  if (scaled > TExportCanvas::MaxExportSide)
    throw EInvalidGraphicOperation("A picture side of " + FloatToStr(scaled) + " pixels is outside 1 to " +
                                   IntToStr(TExportCanvas::MaxExportSide));
  return static_cast<int>(scaled);
}

void CheckSide(int side)
{
  if (side < 1 || side > TExportCanvas::MaxExportSide)
    throw EInvalidGraphicOperation("A picture side of " + IntToStr(side) + " pixels is outside 1 to " +
                                   IntToStr(TExportCanvas::MaxExportSide));
}

}  // namespace

// The screen, the parent's alignment and OnResize do not learn of a size
// that only a figure takes.
void TControl::LayOutForFigure(int width, int height)
{
  TControlHostLink* const host = host_;
  const TAlign align = align_;
  TNotifyEvent onResize = std::move(OnResize);
  OnResize = nullptr;
  host_ = nullptr;
  align_ = alNone;
  const auto restore = [&] {
    host_ = host;
    align_ = align;
    OnResize = std::move(onResize);
  };
  try {
    SetBounds(left_, top_, width, height);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TControl::PaintFigure(TCanvas& canvas)
{
  const bool wasPainting = painting_;
  painting_ = true;
  canvas.SetFont(font_.get());
  canvas.Brush()->SetColor(BackgroundColor());
  canvas.Brush()->SetStyle(bsSolid);
  canvas.FillRect(Rect(0, 0, width_, height_));
  figureCanvas_ = &canvas;
  try {
    Paint();
  } catch (...) {
    figureCanvas_ = nullptr;
    painting_ = wasPainting;
    throw;
  }
  figureCanvas_ = nullptr;
  painting_ = wasPainting;
}

namespace {

// A vector figure of another size than the control's is drawn by the control
// laid out at that size, then the control goes back to its own.
void SaveVector(TControl& control, TExportCanvas::TFormat format, const std::string& fileName, int width,
                int height, const std::function<void(int, int)>& layOut, const std::function<void(TCanvas&)>& paint)
{
  if (width == 0 && height == 0) {
    width = control.Width();
    height = control.Height();
  }
  CheckSide(width);
  CheckSide(height);
  const int ownWidth = control.Width(), ownHeight = control.Height();
  if ((width == ownWidth && height == ownHeight) || static_cast<long long>(width) * height > kMaxLaidOutPixels) {
    SaveOn(control, format, fileName, width, height, paint);
    return;
  }
  layOut(width, height);
  try {
    // A control may keep a least size of its own: the figure takes what it got.
    SaveOn(control, format, fileName, width, height, paint);
  } catch (...) {
    layOut(ownWidth, ownHeight);
    throw;
  }
  layOut(ownWidth, ownHeight);
}

// While a figure is drawn the screen does not paint the control (a program
// may handle events to show the figure's progress): the control may stand
// laid out at the figure's size, its drawing aimed at the figure.
template <typename Fn>
void WithoutScreenPaint(bool& painting, Fn save)
{
  const bool was = painting;
  painting = true;
  try {
    save();
  } catch (...) {
    painting = was;
    throw;
  }
  painting = was;
}

}  // namespace

void TControl::SaveToSvg(const std::string& fileName, int width, int height)
{
  try {
    WithoutScreenPaint(painting_, [&] {
      SaveVector(*this, TExportCanvas::efSvg, fileName, width, height,
                 [this](int w, int h) { LayOutForFigure(w, h); }, [this](TCanvas& c) { PaintFigure(c); });
    });
  } catch (...) {
    Invalidate();
    throw;
  }
  Invalidate();
}

void TControl::SaveToPdf(const std::string& fileName, int width, int height)
{
  try {
    WithoutScreenPaint(painting_, [&] {
      SaveVector(*this, TExportCanvas::efPdf, fileName, width, height,
                 [this](int w, int h) { LayOutForFigure(w, h); }, [this](TCanvas& c) { PaintFigure(c); });
    });
  } catch (...) {
    Invalidate();
    throw;
  }
  Invalidate();
}

void TControl::SaveToPng(const std::string& fileName, double scale)
{
  const int w = ScaledSide(width_, scale), h = ScaledSide(height_, scale);
  WithoutScreenPaint(painting_,
                     [&] { SaveOn(*this, TExportCanvas::efPng, fileName, w, h, [this](TCanvas& c) { PaintFigure(c); }); });
}

bool TControl::SaveFigure(const std::string& fileName)
{
  TExportCanvas::TFormat format{};
  if (!TExportCanvas::FormatOfFileName(fileName, format))
    return false;
  WithoutScreenPaint(painting_,
                     [&] { SaveOn(*this, format, fileName, width_, height_, [this](TCanvas& c) { PaintFigure(c); }); });
  return true;
}

}  // namespace vrk

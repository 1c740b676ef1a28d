#include "platform/controls.h"

#include "platform/controls_p.h"
#include "platform/sysutils.h"

#include <cmath>

namespace vrk {

namespace {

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

}  // namespace

void TControl::PaintFigure(TCanvas& canvas)
{
  TFlagScope painting(painting_);
  canvas.SetFont(font_.get());
  canvas.Brush()->SetColor(BackgroundColor());
  canvas.Brush()->SetStyle(bsSolid);
  canvas.FillRect(Rect(0, 0, width_, height_));
  figureCanvas_ = &canvas;
  try {
    Paint();
  } catch (...) {
    figureCanvas_ = nullptr;
    throw;
  }
  figureCanvas_ = nullptr;
}

void TControl::SaveToSvg(const std::string& fileName, int width, int height)
{
  SaveOn(*this, TExportCanvas::efSvg, fileName, width == 0 && height == 0 ? width_ : width,
         width == 0 && height == 0 ? height_ : height, [this](TCanvas& c) { PaintFigure(c); });
}

void TControl::SaveToPdf(const std::string& fileName, int width, int height)
{
  SaveOn(*this, TExportCanvas::efPdf, fileName, width == 0 && height == 0 ? width_ : width,
         width == 0 && height == 0 ? height_ : height, [this](TCanvas& c) { PaintFigure(c); });
}

void TControl::SaveToPng(const std::string& fileName, double scale)
{
  SaveOn(*this, TExportCanvas::efPng, fileName, ScaledSide(width_, scale), ScaledSide(height_, scale),
         [this](TCanvas& c) { PaintFigure(c); });
}

bool TControl::SaveFigure(const std::string& fileName)
{
  TExportCanvas::TFormat format{};
  if (!TExportCanvas::FormatOfFileName(fileName, format))
    return false;
  SaveOn(*this, format, fileName, width_, height_, [this](TCanvas& c) { PaintFigure(c); });
  return true;
}

}  // namespace vrk

#pragma once

// Private to the platform layer: the Qt images behind canvases and bitmaps.

#include "platform/graphics.h"
#include "platform/graphics_damage_p.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QStaticText>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vrk {

struct TCanvasData {
  TPen pen;
  TBrush brush;
  TFont font;
  QImage* image = nullptr;  // drawing target, not owned
  TPoint penPos;
  TCopyMode copyMode = cmSrcCopy;
  TCanvas::TStretchMode stretchMode = TCanvas::smColorOnColor;
  bool hasClip = false;
  TRect clip;
  TPoint brushOrigin;
  bool printer = false;
  TCanvas::TMapMode mapMode = TCanvas::mmText;
  TSize windowExt{1, 1};
  TSize viewportExt{1, 1};
  TPoint viewportOrg;
  int pixelsPerInch = 96;
  double pixelRatio = 1.0;  // device pixels per logical pixel
  bool smooth = false;
  bool vector = false;  // a vector figure: the F forms keep their positions
  // The outer quarters of square joins as Qt blended them, with the pixels
  // they were blended into: a frame drawn again over the same pixels (the
  // next frame) is copied. A few, the oldest replaced.
  struct KeptJoin {
    std::vector<double> key;  // corner, turn, pen width and colour, format, quarter
    std::vector<std::uint32_t> before, after;
  };
  std::vector<KeptJoin> joins;
  std::size_t nextJoin = 0;
  // The half-covered end pixels of upright or level strokes at odd ratios
  // as Qt blended them: a pixel of that colour blended at that end gives the
  // same pixel wherever the stroke lies. A few, the oldest replaced.
  struct KeptEnd {
    std::uint64_t key;  // pen colour, format, pen width, direction and end
    std::uint32_t before, after;
  };
  std::vector<KeptEnd> ends;
  std::size_t nextEnd = 0;
  // What a bitmap's canvas knows of its pixels (fills skip what holds their colour).
  Damage damage;
};

struct TBitmapData {
  QImage image;
  // A size with one side 0 holds no pixels but is still the size set, so that
  // SetWidth then SetHeight on an empty bitmap gives the size asked for.
  TSize emptySize{0, 0};
  TPixelFormat format = pfDevice;
  TCanvas canvas;
  TColor transparentColor = clDefault;
  TTransparentMode transparentMode = tmAuto;
};

// Binds canvas to image (nullptr unbinds); the image must outlive the binding.
void BindCanvas(TCanvas& canvas, QImage* image);
void SetCanvasPrinter(TCanvas& canvas, bool printer);
// Binds canvas to the bitmap's pixels at the bitmap's device pixel ratio.
void BindCanvasToBitmap(TCanvas& canvas, TBitmap& bitmap);

// The canvas's logical-to-device mapping as its drawing calls apply it.
TPoint CanvasToDevice(const TCanvas& canvas, const TPoint& logical);
int CanvasLengthToDevice(const TCanvas& canvas, int length);
// The same without rounding: where a pixel's top left corner lies on the device.
QPointF CanvasToDeviceF(const TCanvas& canvas, double x, double y);
// The image a canvas draws on (nullptr when unbound).
QImage* CanvasImage(const TCanvas& canvas);
// The bitmap's pixels; the canvas draws straight into this image.
QImage& BitmapImage(TBitmap& bitmap);
const QImage& BitmapImage(const TBitmap& bitmap);
// Replaces the bitmap's pixels by image (converted to the nearest pixel format).
void SetBitmapImage(TBitmap& bitmap, const QImage& image);
// Copies all of image onto deviceDest (device pixels, scaled to fit) with the
// canvas's copy and stretch modes; what TGraphic::Draw does for pixel pictures.
void DrawImage(TCanvas& canvas, const TRect& deviceDest, const QImage& image, bool transparent = false,
               TColor transparentColor = clNone);
// The picture as a 32-bit RGB image.
QImage GraphicToImage(const TGraphic& graphic);
// The bytes of a picture file; EFOpenError when it cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& fileName);

// The Qt font for a TFont at its own pixels per inch, without antialiasing;
// unknown families fall back to "DejaVu Sans".
QFont ToQFont(const TFont& font);

// A Qt font with its metrics and the widths of texts measured in it.
struct FontEntry {
  std::string name;
  int height;
  TFontStyles style;
  TFontPitch pitch;
  int ppi;
  QFont font;
  QFontMetrics metrics;
  std::unordered_map<std::string, int> widths;  // text -> advance, bounded
  std::unordered_map<std::string, int> smoothWidths;  // the same in the antialiased font
  // Unturned text as drawn without smoothing, its cell's ink and paper as
  // runs along the rows: it moves with the text unchanged, so a label drawn
  // again (a chart's tick labels, every frame) skips Qt's layout and a
  // scratch picture, and fills runs instead of testing each pixel. Keyed by
  // opacity and text, bounded.
  struct TextRun {
    int row, left, right;  // in the cell
    bool ink;              // else paper
  };
  struct TextCell {
    int width = 0, height = 0;
    std::vector<TextRun> runs;
  };
  std::unordered_map<std::string, TextCell> cells;
  // Texts laid out in the antialiased font, bounded.
  std::unordered_map<std::string, QStaticText> laid;
  // Unturned smooth text at a whole pixel as Qt blended it, its whole cell
  // before and after: over the same pixels again (a label beside the same
  // ticks, every frame) it gives the same pixels, copied without a painter.
  // Keyed by text, place, colours and pixel format, bounded.
  struct SmoothCell {
    int width = 0, height = 0;
    std::vector<std::uint32_t> before, after;
  };
  std::unordered_map<std::string, SmoothCell> smoothCells;
  double laidAscent = -1;  // LaidAscent, once measured
  // The metrics' ascent and descent, once asked: each answer takes Qt's font
  // cache lock, and every label asks.
  int ascent = -1, descent = -1;
  QFont smooth{};  // the antialiased form of font, once made
  bool smoothMade = false;

  int Ascent()
  {
    if (ascent < 0)
      ascent = metrics.ascent();
    return ascent;
  }
  int Descent()
  {
    if (descent < 0)
      descent = metrics.descent();
    return descent;
  }
  const QFont& Smooth()
  {
    if (!smoothMade) {
      smooth = font;
      smooth.setStyleStrategy(QFont::PreferAntialias);
      smoothMade = true;
    }
    return smooth;
  }

  int Width(const std::string& text)
  {
    return Memo(widths, text, [&](const QString& qs) { return metrics.horizontalAdvance(qs); });
  }
  // The advance of text in smooth, the antialiased form of the font.
  int SmoothWidth(const std::string& text, const QFont& smooth)
  {
    return Memo(smoothWidths, text, [&](const QString& qs) { return QFontMetrics(smooth).horizontalAdvance(qs); });
  }

  // The text laid out once in smooth, the antialiased form of the font.
  const QStaticText& Laid(const std::string& text, const QFont& smooth)
  {
    auto it = laid.find(text);
    if (it != laid.end())
      return it->second;
    constexpr std::size_t kLimit = 1024;
    if (laid.size() >= kLimit)
      laid.clear();
    QStaticText st(QString::fromStdString(text));
    st.setTextFormat(Qt::PlainText);
    st.prepare(QTransform(), smooth);
    return laid.emplace(text, std::move(st)).first->second;
  }
  // How far below its top left a laid-out text puts its baseline.
  double LaidAscent(const QFont& smooth)
  {
    if (laidAscent < 0)
      laidAscent = QFontMetricsF(smooth).ascent();
    return laidAscent;
  }

private:
  template <typename Measure>
  static int Memo(std::unordered_map<std::string, int>& memo, const std::string& text, Measure measure)
  {
    const auto it = memo.find(text);
    if (it != memo.end())
      return it->second;
    constexpr std::size_t kLimit = 4096;
    if (memo.size() >= kLimit)
      memo.clear();
    const int w = measure(QString::fromStdString(text));
    memo.emplace(text, w);
    return w;
  }
};

// The cached entry for font (shared, never freed before the application object).
FontEntry& CachedFont(const TFont& font);

// Cuts the segment a-b to r, false when none of it lies inside. Each end is
// found from the nearer given point, so that a point far outside (a value of
// 1e300 on a scale) still gives an exact cut.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& r);
// The runs of a polyline inside r: cut where it leaves r or meets a point
// that is not finite, each run at least two points.
std::vector<QPolygonF> ClipPolyline(const QPolygonF& points, const QRectF& r);
// The part of a polygon inside r (empty when none), non-finite points dropped.
QPolygonF ClipPolygon(const QPolygonF& points, const QRectF& r);

QRgb ToQRgb(TColor color);
TColor FromQRgb(QRgb rgb);

}  // namespace vrk

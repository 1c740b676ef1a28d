#include "platform/graphics.h"

#include "platform/fileutils.h"
#include "platform/graphics_p.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace vrk {

struct TExportData {
  TExportCanvas::TFormat format;
  QImage shadow;  // what a screen canvas of the picture's size would hold
  QBuffer buffer;
  std::unique_ptr<QSvgGenerator> svg;
  std::unique_ptr<QPdfWriter> pdf;
  QImage png;
  QPainter painter;
  std::vector<std::uint8_t> bytes;
  bool ended = false;
};

namespace {

void CheckSide(int side)
{
  if (side < 1 || side > TExportCanvas::MaxExportSide)
    throw EInvalidGraphicOperation("A picture side of " + IntToStr(side) + " pixels is outside 1 to " +
                                   IntToStr(TExportCanvas::MaxExportSide));
}

QColor ToQColor(TColor color) { return QColor::fromRgb(ToQRgb(color)); }

Qt::BrushStyle ToQtBrushStyle(TBrushStyle style)
{
  switch (style) {
    case bsSolid: return Qt::SolidPattern;
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
  }
  return Qt::SolidPattern;
}

Qt::PenStyle ToQtPenStyle(TPenStyle style)
{
  switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

// The device painter with the canvas's clip, and the pen and brush of one
// drawing call; nullopt once the file is ended.
class Shape {
public:
  Shape(TExportData& e, const TCanvas& c) : e_(e), c_(c)
  {
    if (e.ended)
      return;
    QPainter& p = e.painter;
    const TCanvasData& d = *c.Data();
    if (d.hasClip)
      p.setClipRect(QRect(d.clip.Left, d.clip.Top, d.clip.Width(), d.clip.Height()));
    else
      p.setClipping(false);
    valid_ = true;
  }
  bool Valid() const { return valid_; }
  QPainter& P() { return e_.painter; }
  int PenWidth() const { return std::max(1, CanvasLengthToDevice(c_, c_.Pen()->Width())); }
  bool PenVisible() const { return c_.Pen()->Style() != psClear && c_.Pen()->Mode() != pmNop; }
  bool BrushVisible() const { return c_.Brush()->Style() != bsClear; }

  // Pixel centres lie at half positions, as the screen canvas draws them.
  QPointF Centre(const TPoint& logical) const
  {
    const TPoint d = CanvasToDevice(c_, logical);
    return {d.X + 0.5, d.Y + 0.5};
  }
  TRect Box(int left, int top, int right, int bottom) const
  {
    const TPoint a = CanvasToDevice(c_, {left, top}), b = CanvasToDevice(c_, {right, bottom});
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
  }

  void UsePen()
  {
    if (!PenVisible()) {
      P().setPen(Qt::NoPen);
      return;
    }
    const int w = PenWidth();
    QPen pen(ToQColor(c_.Pen()->Color()), w, ToQtPenStyle(c_.Pen()->Style()),
             w > 1 ? Qt::RoundCap : Qt::FlatCap, w > 1 ? Qt::RoundJoin : Qt::MiterJoin);
    P().setPen(pen);
  }
  void UseBrush(bool fill)
  {
    if (!fill || !BrushVisible()) {
      P().setBrush(Qt::NoBrush);
      return;
    }
    P().setBrush(QBrush(ToQColor(c_.Brush()->Color()), ToQtBrushStyle(c_.Brush()->Style())));
  }
  void Fill(const QPainterPath& path)
  {
    if (!BrushVisible())
      return;
    P().setPen(Qt::NoPen);
    UseBrush(true);
    P().drawPath(path);
  }
  void Stroke(const QPainterPath& path)
  {
    if (!PenVisible())
      return;
    UsePen();
    P().setBrush(Qt::NoBrush);
    P().drawPath(path);
  }

private:
  TExportData& e_;
  const TCanvas& c_;
  bool valid_ = false;
};

// The edge of a shape drawn through pixel centres: a box's outline runs one
// pixel inside its right and bottom sides, which the box excludes.
QRectF OutlineRect(const TRect& box)
{
  return {box.Left + 0.5, box.Top + 0.5, box.Width() - 1.0, box.Height() - 1.0};
}

QRectF AreaRect(const TRect& box) { return {double(box.Left), double(box.Top), double(box.Width()), double(box.Height())}; }

// Degrees, counter-clockwise from three o'clock, of the ray from the box's
// centre through (x, y), the angle the screen canvas's arcs start and end at.
double RayDegrees(const TRect& box, const TPoint& at)
{
  const double cx = (box.Left + box.Right) / 2.0, cy = (box.Top + box.Bottom) / 2.0;
  if (at.X + 0.5 == cx && at.Y + 0.5 == cy)
    return 0;
  return std::atan2(-(at.Y + 0.5 - cy), at.X + 0.5 - cx) * 180 / std::numbers::pi;
}

enum class Curve { kArc, kPie, kChord };

QPainterPath CurvePath(const QRectF& r, double start, double span, Curve kind)
{
  QPainterPath path;
  if (kind == Curve::kPie)
    path.moveTo(r.center());
  else
    path.arcMoveTo(r, start);
  path.arcTo(r, start, span);
  if (kind != Curve::kArc)
    path.closeSubpath();
  return path;
}

QImage TransparentImage(const TGraphic& graphic)
{
  QImage image = GraphicToImage(graphic);
  const auto* bitmap = dynamic_cast<const TBitmap*>(&graphic);
  if (!graphic.Transparent() || bitmap == nullptr)
    return image;
  image = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = ToQRgb(bitmap->TransparentColor()) & 0xFFFFFFu;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] & 0xFFFFFFu) == key)
        line[x] = 0;
  }
  return image;
}

}  // namespace

TExportCanvas::TExportCanvas(TFormat format, int width, int height, int outWidth, int outHeight)
    : e_(std::make_unique<TExportData>())
{
  for (const int side : {width, height, outWidth, outHeight})
    CheckSide(side);
  e_->format = format;
  e_->shadow = QImage(width, height, QImage::Format_RGB32);
  if (e_->shadow.isNull())
    throw EOutOfMemory("Out of memory for a picture of " + IntToStr(width) + " x " + IntToStr(height));
  e_->shadow.fill(Qt::white);
  BindCanvas(*this, &e_->shadow);
  e_->buffer.open(QIODevice::WriteOnly);
  QPaintDevice* device = nullptr;
  switch (format) {
    case efSvg:
      e_->svg = std::make_unique<QSvgGenerator>();
      e_->svg->setOutputDevice(&e_->buffer);
      e_->svg->setSize(QSize(outWidth, outHeight));
      e_->svg->setViewBox(QRect(0, 0, outWidth, outHeight));
      e_->svg->setResolution(PixelsPerInch());
      device = e_->svg.get();
      break;
    case efPdf:
      e_->pdf = std::make_unique<QPdfWriter>(&e_->buffer);
      // One pixel of the picture is one point of the page.
      e_->pdf->setResolution(72);
      e_->pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
      e_->pdf->setPageSize(QPageSize(QSizeF(outWidth, outHeight), QPageSize::Point, QString(),
                                     QPageSize::ExactMatch));
      device = e_->pdf.get();
      break;
    case efPng:
      e_->png = QImage(outWidth, outHeight, QImage::Format_RGB32);
      if (e_->png.isNull())
        throw EOutOfMemory("Out of memory for a picture of " + IntToStr(outWidth) + " x " + IntToStr(outHeight));
      e_->png.fill(Qt::white);
      device = &e_->png;
      break;
  }
  if (!e_->painter.begin(device))
    throw EInvalidGraphicOperation("The picture cannot be drawn");
  e_->painter.setRenderHint(QPainter::Antialiasing, format == efPng);
  e_->painter.setRenderHint(QPainter::TextAntialiasing, true);
  e_->painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const double scale = std::min(double(outWidth) / width, double(outHeight) / height);
  e_->painter.translate((outWidth - width * scale) / 2, (outHeight - height * scale) / 2);
  e_->painter.scale(scale, scale);
}

TExportCanvas::~TExportCanvas()
{
  if (e_->painter.isActive())
    e_->painter.end();
  BindCanvas(*this, nullptr);
}

bool TExportCanvas::FormatOfFileName(const std::string& fileName, TFormat& format)
{
  const std::string ext = LowerCase(ExtractFileExt(fileName));
  if (ext == ".svg")
    format = efSvg;
  else if (ext == ".pdf")
    format = efPdf;
  else if (ext == ".png")
    format = efPng;
  else
    return false;
  return true;
}

void TExportCanvas::Polyline(const std::vector<TPoint>& points)
{
  TCanvas::Polyline(points);
  Shape s(*e_, *this);
  if (!s.Valid() || points.size() < 2 || !s.PenVisible())
    return;
  QPainterPath path(s.Centre(points[0]));
  for (std::size_t i = 1; i < points.size(); ++i)
    path.lineTo(s.Centre(points[i]));
  s.Stroke(path);
}

void TExportCanvas::Polygon(const std::vector<TPoint>& points)
{
  TCanvas::Polygon(points);
  Shape s(*e_, *this);
  if (!s.Valid() || points.empty())
    return;
  QPolygonF poly;
  for (const TPoint& pt : points)
    poly << s.Centre(pt);
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  path.addPolygon(poly);
  path.closeSubpath();
  s.Fill(path);
  s.Stroke(path);
}

void TExportCanvas::Rectangle(int left, int top, int right, int bottom)
{
  TCanvas::Rectangle(left, top, right, bottom);
  Shape s(*e_, *this);
  const TRect box = s.Box(left, top, right, bottom);
  if (!s.Valid() || IsRectEmpty(box))
    return;
  QPainterPath area;
  area.addRect(AreaRect(box));
  s.Fill(area);
  QPainterPath edge;
  edge.addRect(OutlineRect(box));
  s.Stroke(edge);
}

void TExportCanvas::FillRect(const TRect& rect)
{
  TCanvas::FillRect(rect);
  Shape s(*e_, *this);
  const TRect box = s.Box(rect.Left, rect.Top, rect.Right, rect.Bottom);
  if (!s.Valid() || IsRectEmpty(box))
    return;
  QPainterPath area;
  area.addRect(AreaRect(box));
  s.Fill(area);
}

void TExportCanvas::FrameRect(const TRect& rect)
{
  TCanvas::FrameRect(rect);
  Shape s(*e_, *this);
  const TRect box = s.Box(rect.Left, rect.Top, rect.Right, rect.Bottom);
  if (!s.Valid() || IsRectEmpty(box) || !s.BrushVisible())
    return;
  QPainterPath edge;
  edge.addRect(OutlineRect(box));
  s.P().setPen(QPen(ToQColor(Brush()->Color()), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  s.P().setBrush(Qt::NoBrush);
  s.P().drawPath(edge);
}

void TExportCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
  TCanvas::RoundRect(left, top, right, bottom, cornerWidth, cornerHeight);
  Shape s(*e_, *this);
  const TRect box = s.Box(left, top, right, bottom);
  if (!s.Valid() || IsRectEmpty(box))
    return;
  const double rx = std::min(std::abs(CanvasLengthToDevice(*this, cornerWidth)), box.Width()) / 2.0;
  const double ry = std::min(std::abs(CanvasLengthToDevice(*this, cornerHeight)), box.Height()) / 2.0;
  QPainterPath path;
  path.addRoundedRect(OutlineRect(box), rx, ry);
  s.Fill(path);
  s.Stroke(path);
}

void TExportCanvas::Ellipse(int left, int top, int right, int bottom)
{
  TCanvas::Ellipse(left, top, right, bottom);
  Shape s(*e_, *this);
  const TRect box = s.Box(left, top, right, bottom);
  if (!s.Valid() || IsRectEmpty(box))
    return;
  QPainterPath path;
  path.addEllipse(OutlineRect(box));
  s.Fill(path);
  s.Stroke(path);
}

namespace {

void ExportCurve(TExportData& e, const TCanvas& c, Curve kind, int x1, int y1, int x2, int y2, int sx, int sy,
                 int ex, int ey)
{
  Shape s(e, c);
  const TRect box = s.Box(x1, y1, x2, y2);
  if (!s.Valid() || IsRectEmpty(box))
    return;
  const double start = RayDegrees(box, CanvasToDevice(c, {sx, sy}));
  double span = RayDegrees(box, CanvasToDevice(c, {ex, ey})) - start;
  while (span <= 0)
    span += 360;
  const QPainterPath path = CurvePath(OutlineRect(box), start, span, kind);
  if (kind != Curve::kArc)
    s.Fill(path);
  s.Stroke(path);
}

}  // namespace

void TExportCanvas::Arc(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  TCanvas::Arc(x1, y1, x2, y2, startX, startY, endX, endY);
  ExportCurve(*e_, *this, Curve::kArc, x1, y1, x2, y2, startX, startY, endX, endY);
}

void TExportCanvas::Pie(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  TCanvas::Pie(x1, y1, x2, y2, startX, startY, endX, endY);
  ExportCurve(*e_, *this, Curve::kPie, x1, y1, x2, y2, startX, startY, endX, endY);
}

void TExportCanvas::Chord(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  TCanvas::Chord(x1, y1, x2, y2, startX, startY, endX, endY);
  ExportCurve(*e_, *this, Curve::kChord, x1, y1, x2, y2, startX, startY, endX, endY);
}

void TExportCanvas::SetPixels(int x, int y, TColor color)
{
  TCanvas::SetPixels(x, y, color);
  Shape s(*e_, *this);
  if (!s.Valid())
    return;
  const TPoint d = CanvasToDevice(*this, {x, y});
  s.P().fillRect(QRectF(d.X, d.Y, 1, 1), ToQColor(color));
}

namespace {

// Text with its cell's top left at device (x, y), turned by the font's
// orientation; an opaque cell is filled with the brush first.
void ExportText(Shape& s, const TCanvas& c, int x, int y, const std::string& text, bool opaque)
{
  TFont font;
  font.SetPixelsPerInch(c.Font()->PixelsPerInch());
  font.Assign(c.Font());
  font.SetHeight(CanvasLengthToDevice(c, c.Font()->Height()));
  FontEntry& entry = CachedFont(font);
  QFont qf = entry.font;
  qf.setStyleStrategy(QFont::PreferDefault);
  const QFontMetrics& fm = entry.metrics;
  QPainter& p = s.P();
  p.save();
  p.translate(x, y);
  p.rotate(-font.Orientation() / 10.0);
  if (opaque)
    p.fillRect(QRectF(0, 0, entry.Width(text), fm.ascent() + fm.descent()), ToQColor(c.Brush()->Color()));
  p.setFont(qf);
  p.setPen(ToQColor(font.Color()));
  p.drawText(QPointF(0, fm.ascent()), QString::fromStdString(text));
  p.restore();
}

}  // namespace

void TExportCanvas::TextOut(int x, int y, const std::string& text)
{
  TCanvas::TextOut(x, y, text);
  Shape s(*e_, *this);
  if (!s.Valid() || text.empty())
    return;
  const TPoint at = CanvasToDevice(*this, {x, y});
  ExportText(s, *this, at.X, at.Y, text, Brush()->Style() == bsSolid);
}

void TExportCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text)
{
  TCanvas::TextRect(rect, x, y, text);
  Shape s(*e_, *this);
  if (!s.Valid())
    return;
  const TRect box = s.Box(rect.Left, rect.Top, rect.Right, rect.Bottom);
  const bool opaque = Brush()->Style() == bsSolid;
  s.P().save();
  s.P().setClipRect(AreaRect(box), Qt::IntersectClip);
  if (opaque)
    s.P().fillRect(AreaRect(box), ToQColor(Brush()->Color()));
  if (!text.empty()) {
    const TPoint at = CanvasToDevice(*this, {x, y});
    ExportText(s, *this, at.X, at.Y, text, opaque);
  }
  s.P().restore();
}

void TExportCanvas::Draw(int x, int y, const TGraphic* graphic)
{
  if (graphic != nullptr && !graphic->Empty())
    StretchDraw(Rect(x, y, x + graphic->Width(), y + graphic->Height()), graphic);
}

void TExportCanvas::StretchDraw(const TRect& dest, const TGraphic* graphic)
{
  TCanvas::StretchDraw(dest, graphic);
  if (graphic == nullptr || graphic->Empty())
    return;
  Shape s(*e_, *this);
  if (!s.Valid())
    return;
  const TPoint a = CanvasToDevice(*this, {dest.Left, dest.Top}), b = CanvasToDevice(*this, {dest.Right, dest.Bottom});
  const QImage image = TransparentImage(*graphic);
  // A reversed rectangle mirrors, as on the screen canvas.
  s.P().drawImage(QRectF(a.X, a.Y, b.X - a.X, b.Y - a.Y).normalized(),
                  image.mirrored(b.X < a.X, b.Y < a.Y));
}

void TExportCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect)
{
  TCanvas::CopyRect(dest, source, srcRect);
  const QImage* image = CanvasImage(source);
  Shape s(*e_, *this);
  if (image == nullptr || !s.Valid())
    return;
  const TPoint a = CanvasToDevice(*this, {dest.Left, dest.Top}), b = CanvasToDevice(*this, {dest.Right, dest.Bottom});
  const TPoint sa = CanvasToDevice(source, {srcRect.Left, srcRect.Top});
  const TPoint sb = CanvasToDevice(source, {srcRect.Right, srcRect.Bottom});
  const QImage part = image->copy(QRect(QPoint(std::min(sa.X, sb.X), std::min(sa.Y, sb.Y)),
                                        QSize(std::abs(sb.X - sa.X), std::abs(sb.Y - sa.Y))));
  s.P().drawImage(QRectF(a.X, a.Y, b.X - a.X, b.Y - a.Y).normalized(),
                  part.mirrored((b.X < a.X) != (sb.X < sa.X), (b.Y < a.Y) != (sb.Y < sa.Y)));
}

std::vector<std::uint8_t> TExportCanvas::SaveToBytes()
{
  if (!e_->ended) {
    e_->ended = true;
    if (!e_->painter.end())
      throw EInvalidGraphicOperation("The picture could not be finished");
    if (e_->format == efPng && !e_->png.save(&e_->buffer, "PNG"))
      throw EInvalidGraphicOperation("The picture could not be encoded as PNG");
    const QByteArray& data = e_->buffer.data();
    e_->bytes.assign(data.begin(), data.end());
  }
  return e_->bytes;
}

void TExportCanvas::SaveToFile(const std::string& fileName)
{
  const std::vector<std::uint8_t> bytes = SaveToBytes();
  SaveFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vrk

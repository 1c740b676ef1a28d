#include "platform/graphics.h"

#include "platform/fileutils.h"
#include "platform/graphics_canvas_p.h"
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
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

namespace vrk {

struct TExportData {
  TExportCanvas::TFormat format;
  // What a screen canvas of the picture's size would hold; for PNG the
  // picture itself, drawn at the page's scale.
  QImage shadow;
  QBuffer buffer;
  std::unique_ptr<QSvgGenerator> svg;
  std::unique_ptr<QPdfWriter> pdf;
  QSize page;
  double scale = 1;
  QRectF area;  // the picture in device pixels
  QPainter painter;
  std::vector<std::uint8_t> bytes;
  bool ended = false;
  bool mute = false;  // a form that draws through another: only the outer one writes
  long long shapes = 0;
};

namespace {

TExportCanvas::TWatch& Watch()
{
  static TExportCanvas::TWatch watch;
  return watch;
}

// Every drawing call counts; the watch hears of every 64th.
void Tick(TExportData& e)
{
  if ((++e.shapes & 63) != 0 || !Watch() || e.ended)
    return;
  if (!Watch()(e.shapes))
    throw EFigureCancelled("The figure was cancelled");
}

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

// The device painter of one drawing call with its pen and brush. The
// canvas's clip cuts the geometry itself (SVG viewers are given no clip
// path to honour), and everything is cut to the picture, so that a point far
// off never reaches the file.
class Shape {
public:
  Shape(TExportData& e, const TCanvas& c) : e_(e), c_(c)
  {
    if (!e.mute)
      Tick(e);
    if (e.ended || e.mute || e.format == TExportCanvas::efPng)
      return;
    QPainter& p = e.painter;
    const TCanvasData& d = *c.Data();
    clip_ = e.area;
    if (d.hasClip) {
      clip_ = clip_.intersected(QRectF(d.clip.Left, d.clip.Top, d.clip.Width(), d.clip.Height()));
      p.setClipRect(QRect(d.clip.Left, d.clip.Top, d.clip.Width(), d.clip.Height()));
    } else {
      p.setClipping(false);
    }
    valid_ = !clip_.isEmpty();
  }
  bool Valid() const { return valid_; }
  QPainter& P() { return e_.painter; }
  const QRectF& Clip() const { return clip_; }
  int PenWidth() const { return std::max(1, CanvasLengthToDevice(c_, c_.Pen()->Width())); }
  bool PenVisible() const { return c_.Pen()->Style() != psClear && c_.Pen()->Mode() != pmNop; }
  bool BrushVisible() const { return c_.Brush()->Style() != bsClear; }

  // Pixel centres lie at half positions, as the screen canvas draws them.
  QPointF Centre(const TPoint& logical) const
  {
    const TPoint d = CanvasToDevice(c_, logical);
    return {d.X + 0.5, d.Y + 0.5};
  }
  QPointF CentreF(double x, double y) const { return CanvasToDeviceF(c_, x, y) + QPointF(0.5, 0.5); }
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
    // A thin styled pen keeps the runs the screen draws, in the figure's pixels.
    const std::vector<int>& runs = DashPattern(c_.Pen()->Style());
    if (w == 1 && !runs.empty()) {
      const double scale = CanvasLengthToDevice(c_, 1000) / 1000.0;
      QList<qreal> pattern;
      for (const int n : runs)
        pattern << n * std::max(scale, 1e-3);
      pen.setDashPattern(pattern);
    }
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
    UseBrush(true);
    FillCut(path);
  }
  void FillWith(const QPainterPath& path, const QColor& color)
  {
    P().setBrush(color);
    FillCut(path);
  }
  void FillCut(const QPainterPath& path)
  {
    const QRectF bounds = path.boundingRect();
    if (!bounds.intersects(clip_) && !bounds.isEmpty())
      return;
    P().setPen(Qt::NoPen);
    if (clip_.contains(bounds)) {
      P().drawPath(path);
      return;
    }
    QPainterPath box;
    box.addRect(clip_);
    P().drawPath(path.intersected(box));
  }
  // The polygon's inside, cut to the clip.
  void FillPolygon(const QPolygonF& poly)
  {
    if (!BrushVisible())
      return;
    const QPolygonF inside = ClipPolygon(poly, clip_);
    if (inside.size() < 3)
      return;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(inside);
    path.closeSubpath();
    P().setPen(Qt::NoPen);
    UseBrush(true);
    P().drawPath(path);
  }
  void Stroke(const QPainterPath& path)
  {
    if (!PenVisible())
      return;
    if (StrokeClip().contains(path.boundingRect())) {
      UsePen();
      P().setBrush(Qt::NoBrush);
      P().drawPath(path);
      return;
    }
    std::vector<QPolygonF> runs;
    for (const QPolygonF& poly : path.toSubpathPolygons())
      for (QPolygonF& run : ClipPolyline(poly, StrokeClip()))
        runs.push_back(std::move(run));
    StrokeRuns(runs);
  }
  // A polyline through device positions; one that is not finite breaks it.
  void StrokePolyline(const QPolygonF& points)
  {
    if (!PenVisible())
      return;
    StrokeRuns(ClipPolyline(points, StrokeClip()));
  }

private:
  // A pen's centre line cut half its width inside the clip keeps the pen's
  // ink within it; a line along the clip's last pixel row still shows whole.
  QRectF StrokeClip() const
  {
    const double h = PenWidth() / 2.0;
    return clip_.adjusted(h, h, -h, -h);
  }
  // An SVG file's numbers carry six significant digits, which far from the
  // origin leaves hundredths of a pixel out. There a run goes in pieces, each
  // drawn from a whole-pixel origin of its own (exact in the file), so that
  // every number of its path stays below 1000.
  void StrokeRuns(const std::vector<QPolygonF>& runs)
  {
    if (runs.empty())
      return;
    UsePen();
    P().setBrush(Qt::NoBrush);
    constexpr double kNear = 1000;
    const auto near = [&](const QPointF& p, const QPointF& o) {
      return std::abs(p.x() - o.x()) < kNear && std::abs(p.y() - o.y()) < kNear;
    };
    QPainterPath whole;
    for (const QPolygonF& run : runs) {
      if (e_.format != TExportCanvas::efSvg || near(run.boundingRect().bottomRight(), QPointF(0, 0))) {
        whole.addPolygon(run);
        continue;
      }
      for (qsizetype from = 0; from + 1 < run.size();) {
        const QPointF o(std::floor(run[from].x()), std::floor(run[from].y()));
        qsizetype to = from + 1;
        while (to + 1 < run.size() && near(run[to + 1], o))
          ++to;
        QPainterPath piece(run[from] - o);
        for (qsizetype i = from + 1; i <= to; ++i)
          piece.lineTo(run[i] - o);
        P().save();
        P().translate(o);
        P().drawPath(piece);
        P().restore();
        from = to;
      }
    }
    if (!whole.isEmpty())
      P().drawPath(whole);
  }

  TExportData& e_;
  const TCanvas& c_;
  QRectF clip_;
  bool valid_ = false;
};

// Runs a form of the screen canvas for the shadow picture, the vector forms
// it calls on the way writing nothing: the caller writes the shape once.
template <typename Fn>
void Shadowed(TExportData& e, Fn draw)
{
  const bool was = e.mute;
  e.mute = true;
  try {
    draw();
  } catch (...) {
    e.mute = was;
    throw;
  }
  e.mute = was;
}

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

std::string Fixed(double v)
{
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
  return std::string(text, r.ptr);
}

// Qt writes the SVG's size in millimetres to six digits, which for many sizes
// rounds up (800 pixels: 211.667 mm), and a renderer that takes the next
// whole pixel then draws a column or row more. The size is written again in
// CSS pixels (96 per inch, the same physical size), exact where it is whole.
void ExactSvgSize(QByteArray& svg, double width, double height)
{
  const qsizetype open = svg.indexOf("<svg");
  const qsizetype close = open < 0 ? -1 : svg.indexOf('>', open);
  if (close < 0)
    return;
  QByteArray tag = svg.mid(open, close - open);
  for (const auto& [name, value] : {std::pair{QByteArray(" width=\""), width}, {QByteArray(" height=\""), height}}) {
    const qsizetype from = tag.indexOf(name);
    const qsizetype to = from < 0 ? -1 : tag.indexOf('"', from + name.size());
    if (to < 0)
      return;
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value);
    tag.replace(from + name.size(), to - from - name.size(), QByteArray(text, r.ptr - text));
  }
  svg.replace(open, close - open, tag);
}

// Qt keeps a PDF page's size in whole points, so a page of w x h pixels at 96
// per inch came out up to half a point larger or smaller. Each page box is
// set to the exact size here, its top kept where Qt flips the drawing about
// (the box may start above or below 0), and the cross-reference table's
// offsets behind each change moved with it.
void ExactPdfPages(QByteArray& pdf, double width, double height)
{
  const QByteArray tag = "/MediaBox [";
  // Where each change was in the bytes Qt wrote, and the bytes it added.
  std::vector<std::pair<qsizetype, qsizetype>> moves;
  qsizetype added = 0;
  for (qsizetype at = pdf.indexOf(tag); at >= 0; at = pdf.indexOf(tag, at + 1)) {
    const qsizetype from = at + tag.size();
    const qsizetype to = pdf.indexOf(']', from);
    if (to < 0)
      return;
    const QList<QByteArray> box = pdf.mid(from, to - from).simplified().split(' ');
    bool ok = box.size() == 4;
    const double top = ok ? box[3].toDouble(&ok) : 0;
    if (!ok)
      return;
    const double bottom = top - height;
    const std::string exact =
        "0 " + (bottom == 0 ? std::string("0") : Fixed(bottom)) + " " + Fixed(width) + " " + Fixed(top);
    pdf.replace(from, to - from, QByteArray::fromStdString(exact));
    const qsizetype by = static_cast<qsizetype>(exact.size()) - (to - from);
    moves.emplace_back(from - added, by);
    added += by;
  }
  const auto moved = [&](qsizetype offset) {
    for (const auto& [where, by] : moves)
      if (offset > where)
        offset += by;
    return offset;
  };
  const qsizetype xref = pdf.lastIndexOf("\nxref\n");
  const qsizetype start = pdf.lastIndexOf("startxref\n");
  if (moves.empty() || xref < 0 || start < xref)
    return;
  // Entries of 20 bytes each after the line "0 count".
  qsizetype line = pdf.indexOf('\n', xref + 6) + 1;
  const QList<QByteArray> head = pdf.mid(xref + 6, line - xref - 7).split(' ');
  const int count = head.size() == 2 ? head[1].toInt() : 0;
  for (int n = 0; n < count && line + 20 <= pdf.size(); ++n, line += 20) {
    if (pdf[line + 17] != 'n')
      continue;
    bool ok = false;
    const qsizetype offset = pdf.mid(line, 10).toLongLong(&ok);
    if (ok)
      pdf.replace(line, 10, QByteArray::number(moved(offset)).rightJustified(10, '0'));
  }
  const qsizetype digits = start + 10;
  qsizetype end = digits;
  while (end < pdf.size() && pdf[end] >= '0' && pdf[end] <= '9')
    ++end;
  bool ok = false;
  const qsizetype offset = pdf.mid(digits, end - digits).toLongLong(&ok);
  if (ok)
    pdf.replace(digits, end - digits, QByteArray::number(moved(offset)));
}

}  // namespace

TExportCanvas::TExportCanvas(TFormat format, int width, int height, int outWidth, int outHeight)
    : e_(std::make_unique<TExportData>())
{
  for (const int side : {width, height, outWidth, outHeight})
    CheckSide(side);
  e_->format = format;
  e_->page = QSize(outWidth, outHeight);
  e_->scale = std::min(double(outWidth) / width, double(outHeight) / height);
  e_->area = QRectF(0, 0, width, height);
  e_->buffer.open(QIODevice::WriteOnly);
  const auto makeImage = [](QImage& image, int w, int h) {
    image = QImage(w, h, QImage::Format_RGB32);
    if (image.isNull())
      throw EOutOfMemory("Out of memory for a picture of " + IntToStr(w) + " x " + IntToStr(h));
    image.fill(Qt::white);
  };
  if (format == efPng) {
    // The screen canvas's own drawing at the page's scale: a PNG at scale 1
    // is the picture the control shows, smooth where the control draws smoothly.
    makeImage(e_->shadow, std::max(1, static_cast<int>(std::lround(width * e_->scale))),
              std::max(1, static_cast<int>(std::lround(height * e_->scale))));
    BindCanvas(*this, &e_->shadow);
    Data()->pixelRatio = e_->scale;
    return;
  }
  makeImage(e_->shadow, width, height);
  BindCanvas(*this, &e_->shadow);
  Data()->vector = true;
  // Both at the canvas's pixels per inch, so that an SVG and a PDF of one
  // size have one physical size.
  const int ppi = PixelsPerInch();
  QPaintDevice* device = nullptr;
  if (format == efSvg) {
    e_->svg = std::make_unique<QSvgGenerator>();
    e_->svg->setOutputDevice(&e_->buffer);
    e_->svg->setSize(QSize(outWidth, outHeight));
    e_->svg->setViewBox(QRect(0, 0, outWidth, outHeight));
    e_->svg->setResolution(ppi);
    device = e_->svg.get();
  } else {
    e_->pdf = std::make_unique<QPdfWriter>(&e_->buffer);
    e_->pdf->setResolution(ppi);
    e_->pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
    e_->pdf->setPageSize(QPageSize(QSizeF(outWidth * 72.0 / ppi, outHeight * 72.0 / ppi), QPageSize::Point,
                                   QString(), QPageSize::ExactMatch));
    device = e_->pdf.get();
  }
  if (!e_->painter.begin(device))
    throw EInvalidGraphicOperation("The picture cannot be drawn");
  e_->painter.setRenderHint(QPainter::Antialiasing, false);
  e_->painter.setRenderHint(QPainter::TextAntialiasing, true);
  e_->painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  e_->painter.translate((outWidth - width * e_->scale) / 2, (outHeight - height * e_->scale) / 2);
  e_->painter.scale(e_->scale, e_->scale);
}

TExportCanvas::~TExportCanvas()
{
  if (e_->painter.isActive())
    e_->painter.end();
  BindCanvas(*this, nullptr);
  Data()->pixelRatio = 1.0;
  Data()->vector = false;
}

TExportCanvas::TWatch TExportCanvas::SetWatch(TWatch watch)
{
  return std::exchange(Watch(), std::move(watch));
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
  Shadowed(*e_, [&] { TCanvas::Polyline(points); });
  Shape s(*e_, *this);
  if (!s.Valid() || points.size() < 2)
    return;
  QPolygonF poly;
  for (const TPoint& pt : points)
    poly << s.Centre(pt);
  s.StrokePolyline(poly);
}

void TExportCanvas::PolylineF(const std::vector<TPointF>& points)
{
  Shadowed(*e_, [&] { TCanvas::PolylineF(points); });
  Shape s(*e_, *this);
  if (!s.Valid() || points.size() < 2)
    return;
  QPolygonF poly;
  poly.reserve(static_cast<qsizetype>(points.size()));
  for (const TPointF& pt : points)
    poly << s.CentreF(pt.X, pt.Y);
  s.StrokePolyline(poly);
}

namespace {

void ExportPolygon(Shape& s, const QPolygonF& poly)
{
  if (!s.Valid() || poly.isEmpty())
    return;
  s.FillPolygon(poly);
  QPolygonF ring = poly;
  ring << poly.front();
  s.StrokePolyline(ring);
}

}  // namespace

void TExportCanvas::Polygon(const std::vector<TPoint>& points)
{
  Shadowed(*e_, [&] { TCanvas::Polygon(points); });
  Shape s(*e_, *this);
  QPolygonF poly;
  for (const TPoint& pt : points)
    poly << s.Centre(pt);
  ExportPolygon(s, poly);
}

void TExportCanvas::PolygonF(const std::vector<TPointF>& points)
{
  Shadowed(*e_, [&] { TCanvas::PolygonF(points); });
  Shape s(*e_, *this);
  QPolygonF poly;
  for (const TPointF& pt : points)
    poly << s.CentreF(pt.X, pt.Y);
  ExportPolygon(s, poly);
}

void TExportCanvas::Rectangle(int left, int top, int right, int bottom)
{
  Shadowed(*e_, [&] { TCanvas::Rectangle(left, top, right, bottom); });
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
  Shadowed(*e_, [&] { TCanvas::FillRect(rect); });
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
  Shadowed(*e_, [&] { TCanvas::FrameRect(rect); });
  Shape s(*e_, *this);
  const TRect box = s.Box(rect.Left, rect.Top, rect.Right, rect.Bottom);
  if (!s.Valid() || IsRectEmpty(box) || !s.BrushVisible())
    return;
  // The frame is a fill of the edge pixels, cut to the clip as fills are.
  QPainterPath edge;
  edge.addRect(AreaRect(box));
  QRectF inner = AreaRect(box).adjusted(1, 1, -1, -1);
  if (inner.width() > 0 && inner.height() > 0)
    edge.addRect(inner);
  edge.setFillRule(Qt::OddEvenFill);
  s.FillWith(edge, ToQColor(Brush()->Color()));
}

void TExportCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
  Shadowed(*e_, [&] { TCanvas::RoundRect(left, top, right, bottom, cornerWidth, cornerHeight); });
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
  Shadowed(*e_, [&] { TCanvas::Ellipse(left, top, right, bottom); });
  Shape s(*e_, *this);
  const TRect box = s.Box(left, top, right, bottom);
  if (!s.Valid() || IsRectEmpty(box))
    return;
  QPainterPath path;
  path.addEllipse(OutlineRect(box));
  s.Fill(path);
  s.Stroke(path);
}

void TExportCanvas::EllipseF(double left, double top, double right, double bottom)
{
  Shadowed(*e_, [&] { TCanvas::EllipseF(left, top, right, bottom); });
  Shape s(*e_, *this);
  const QRectF box = QRectF(CanvasToDeviceF(*this, left, top), CanvasToDeviceF(*this, right, bottom)).normalized();
  if (!s.Valid() || !(box.width() >= 1 && box.height() >= 1) || !box.intersects(s.Clip()) ||
      !(std::abs(box.left()) + std::abs(box.top()) + box.width() + box.height() < 1e9))
    return;
  QPainterPath path;
  path.addEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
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
  Shadowed(*e_, [&] { TCanvas::Arc(x1, y1, x2, y2, startX, startY, endX, endY); });
  ExportCurve(*e_, *this, Curve::kArc, x1, y1, x2, y2, startX, startY, endX, endY);
}

void TExportCanvas::Pie(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  Shadowed(*e_, [&] { TCanvas::Pie(x1, y1, x2, y2, startX, startY, endX, endY); });
  ExportCurve(*e_, *this, Curve::kPie, x1, y1, x2, y2, startX, startY, endX, endY);
}

void TExportCanvas::Chord(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  Shadowed(*e_, [&] { TCanvas::Chord(x1, y1, x2, y2, startX, startY, endX, endY); });
  ExportCurve(*e_, *this, Curve::kChord, x1, y1, x2, y2, startX, startY, endX, endY);
}

void TExportCanvas::SetPixels(int x, int y, TColor color)
{
  Shadowed(*e_, [&] { TCanvas::SetPixels(x, y, color); });
  Shape s(*e_, *this);
  if (!s.Valid())
    return;
  const TPoint d = CanvasToDevice(*this, {x, y});
  // Cut here: the SVG writer hands the painter's clip on to no viewer.
  const QRectF dot = QRectF(d.X, d.Y, 1, 1).intersected(s.Clip());
  if (!dot.isEmpty())
    s.P().fillRect(dot, ToQColor(color));
}

namespace {

// Text with its cell's top left at device (x, y), turned by the font's
// orientation; an opaque cell is filled with the brush first.
void ExportText(Shape& s, const TCanvas& c, double x, double y, const std::string& text, bool opaque)
{
  TFont font;
  font.SetPixelsPerInch(c.Font()->PixelsPerInch());
  font.Assign(c.Font());
  font.SetHeight(CanvasLengthToDevice(c, c.Font()->Height()));
  FontEntry& entry = CachedFont(font);
  QFont qf = entry.font;
  qf.setStyleStrategy(QFont::PreferDefault);
  const QFontMetrics& fm = entry.metrics;
  const QRectF cell = QTransform().translate(x, y).rotate(-font.Orientation() / 10.0)
                          .mapRect(QRectF(0, 0, entry.Width(text), fm.ascent() + fm.descent()));
  if (!cell.intersects(s.Clip()))
    return;
  if (!s.Clip().contains(cell)) {
    // Text across the clip's edge goes into the file as outlines cut there,
    // which every viewer shows as the screen does.
    const QTransform at = QTransform().translate(x, y).rotate(-font.Orientation() / 10.0);
    if (opaque) {
      QPainterPath back;
      back.addRect(QRectF(0, 0, entry.Width(text), fm.ascent() + fm.descent()));
      s.FillWith(at.map(back), ToQColor(c.Brush()->Color()));
    }
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, fm.ascent()), qf, QString::fromStdString(text));
    s.FillWith(at.map(glyphs), ToQColor(font.Color()));
    return;
  }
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
  Shadowed(*e_, [&] { TCanvas::TextOut(x, y, text); });
  Shape s(*e_, *this);
  if (!s.Valid() || text.empty())
    return;
  const TPoint at = CanvasToDevice(*this, {x, y});
  ExportText(s, *this, at.X, at.Y, text, Brush()->Style() == bsSolid);
}

void TExportCanvas::TextOutF(double x, double y, const std::string& text)
{
  Shadowed(*e_, [&] { TCanvas::TextOutF(x, y, text); });
  Shape s(*e_, *this);
  if (!s.Valid() || text.empty() || !(std::abs(x) < 1e9 && std::abs(y) < 1e9))
    return;
  const QPointF at = CanvasToDeviceF(*this, x, y);
  ExportText(s, *this, at.x(), at.y(), text, Brush()->Style() == bsSolid);
}

void TExportCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text)
{
  Shadowed(*e_, [&] { TCanvas::TextRect(rect, x, y, text); });
  Shape s(*e_, *this);
  if (!s.Valid())
    return;
  const TRect box = s.Box(rect.Left, rect.Top, rect.Right, rect.Bottom);
  const bool opaque = Brush()->Style() == bsSolid;
  const QRectF area = AreaRect(box).intersected(s.Clip());
  if (area.isEmpty())
    return;
  s.P().save();
  s.P().setClipRect(area, Qt::IntersectClip);
  if (opaque)
    s.P().fillRect(area, ToQColor(Brush()->Color()));
  if (!text.empty()) {
    const TPoint at = CanvasToDevice(*this, {x, y});
    ExportText(s, *this, at.X, at.Y, text, opaque);
  }
  s.P().restore();
}

namespace {

// Only the part of the image inside the clip reaches the file.
void DrawImageCut(Shape& s, const QRectF& dest, const QImage& image)
{
  if (dest.isEmpty() || image.isNull())
    return;
  if (s.Clip().contains(dest)) {
    s.P().drawImage(dest, image);
    return;
  }
  const QRectF shown = dest.intersected(s.Clip());
  if (shown.isEmpty())
    return;
  const double kx = image.width() / dest.width(), ky = image.height() / dest.height();
  const QRectF source((shown.left() - dest.left()) * kx, (shown.top() - dest.top()) * ky, shown.width() * kx,
                      shown.height() * ky);
  s.P().drawImage(shown, image, source);
}

}  // namespace

void TExportCanvas::Draw(int x, int y, const TGraphic* graphic)
{
  if (graphic != nullptr && !graphic->Empty())
    StretchDraw(Rect(x, y, x + graphic->Width(), y + graphic->Height()), graphic);
}

void TExportCanvas::StretchDraw(const TRect& dest, const TGraphic* graphic)
{
  Shadowed(*e_, [&] { TCanvas::StretchDraw(dest, graphic); });
  if (graphic == nullptr || graphic->Empty())
    return;
  Shape s(*e_, *this);
  if (!s.Valid())
    return;
  const TPoint a = CanvasToDevice(*this, {dest.Left, dest.Top}), b = CanvasToDevice(*this, {dest.Right, dest.Bottom});
  const QImage image = TransparentImage(*graphic);
  // A reversed rectangle mirrors, as on the screen canvas.
  DrawImageCut(s, QRectF(a.X, a.Y, b.X - a.X, b.Y - a.Y).normalized(), image.mirrored(b.X < a.X, b.Y < a.Y));
}

void TExportCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect)
{
  Shadowed(*e_, [&] { TCanvas::CopyRect(dest, source, srcRect); });
  const QImage* image = CanvasImage(source);
  Shape s(*e_, *this);
  if (image == nullptr || !s.Valid())
    return;
  const TPoint a = CanvasToDevice(*this, {dest.Left, dest.Top}), b = CanvasToDevice(*this, {dest.Right, dest.Bottom});
  const TPoint sa = CanvasToDevice(source, {srcRect.Left, srcRect.Top});
  const TPoint sb = CanvasToDevice(source, {srcRect.Right, srcRect.Bottom});
  const QImage part = image->copy(QRect(QPoint(std::min(sa.X, sb.X), std::min(sa.Y, sb.Y)),
                                        QSize(std::abs(sb.X - sa.X), std::abs(sb.Y - sa.Y))));
  DrawImageCut(s, QRectF(a.X, a.Y, b.X - a.X, b.Y - a.Y).normalized(),
               part.mirrored((b.X < a.X) != (sb.X < sa.X), (b.Y < a.Y) != (sb.Y < sa.Y)));
}

std::vector<std::uint8_t> TExportCanvas::SaveToBytes()
{
  if (!e_->ended) {
    e_->ended = true;
    if (e_->format == efPng) {
      QImage page = e_->shadow;
      if (page.size() != e_->page) {
        page = QImage(e_->page, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        p.drawImage((e_->page.width() - e_->shadow.width()) / 2, (e_->page.height() - e_->shadow.height()) / 2,
                    e_->shadow);
      }
      // The resolution the picture was drawn for, so that it prints at its size.
      const int dotsPerMeter = static_cast<int>(std::lround(PixelsPerInch() * e_->scale / 0.0254));
      page.setDotsPerMeterX(dotsPerMeter);
      page.setDotsPerMeterY(dotsPerMeter);
      if (!page.save(&e_->buffer, "PNG"))
        throw EInvalidGraphicOperation("The picture could not be encoded as PNG");
    } else if (!e_->painter.end()) {
      throw EInvalidGraphicOperation("The picture could not be finished");
    }
    QByteArray& data = e_->buffer.buffer();
    if (e_->format == efPdf)
      ExactPdfPages(data, e_->page.width() * 72.0 / PixelsPerInch(), e_->page.height() * 72.0 / PixelsPerInch());
    else if (e_->format == efSvg)
      ExactSvgSize(data, e_->page.width() * 96.0 / PixelsPerInch(), e_->page.height() * 96.0 / PixelsPerInch());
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

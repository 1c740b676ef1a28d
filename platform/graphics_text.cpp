#include "platform/graphics.h"

#include "platform/graphics_canvas_p.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace vrk {

int TCanvas::TextWidth(const std::string& text) const
{
  return TextExtent(text).cx;
}

int TCanvas::TextHeight(const std::string& text) const
{
  return TextExtent(text).cy;
}

TSize TCanvas::TextExtent(const std::string& text) const
{
  FontEntry& entry = CachedFont(d_->font);
  return {entry.Width(text), entry.metrics.ascent() + entry.metrics.descent()};
}

namespace {

constexpr QRgb kTextInk = 0xFF00FF00u;
constexpr QRgb kTextPaper = 0xFF0000FFu;

}  // namespace

// Text cell at (x, y) turned by the font's orientation about (x, y); the
// background paints the cell when opaque. bounds limits the pixels touched.
// Position and bounds are in device pixels; the font is scaled with the mapping.
void PaintText(Painter& p, const TFont& logicalFont, double x, double y, const std::string& text, bool opaque,
               const TRect& bounds)
{
  TFont font;
  font.SetPixelsPerInch(logicalFont.PixelsPerInch());
  font.Assign(&logicalFont);
  font.SetHeight(p.Map().Length(logicalFont.Height()));
  FontEntry& entry = CachedFont(font);
  QFont qf = entry.font;
  const QFontMetrics fm = entry.metrics;
  const QString qs = QString::fromStdString(text);
  QFont smooth = qf;
  smooth.setStyleStrategy(QFont::PreferAntialias);
  // Smoothed glyphs may advance further than the exact ones that TextWidth
  // measures (at ratio 1 by a few pixels a line): the box takes the longer,
  // so that the end of the text is not cut.
  int w = p.Smooth() ? std::max(entry.Width(text), entry.SmoothWidth(text, smooth)) : entry.Width(text);
  const int h = fm.ascent() + fm.descent();
  const double angle = font.Orientation() / 10.0;
  bool spaced = false;
  QTransform turn;
  turn.translate(x, y);
  turn.rotate(-angle);
  // Enlarged (a ratio above 1, a mapping mode), glyphs hinted at their new
  // size can take more room than TextWidth gave the text at its own size;
  // where that would cut the text at the edge it was given (a label sized
  // to its caption), the letters move closer, keeping their shapes, until
  // it fits the room it was measured to take.
  if (p.Map().Scale() != 1.0 && angle == 0 && !qs.isEmpty()) {
    const int room = p.Map().Length(CachedFont(logicalFont).Width(text));
    const TRect limit = p.Cut(bounds);
    const int target = std::max(room, static_cast<int>(limit.Right - x));
    QFont& drawn = p.Smooth() ? smooth : qf;
    for (int tries = 0; tries < 3 && room > 0 && w > target && x + w > limit.Right; ++tries) {
      drawn.setLetterSpacing(QFont::AbsoluteSpacing, drawn.letterSpacing() - static_cast<double>(w - target) / qs.size());
      w = QFontMetrics(drawn).horizontalAdvance(qs);
      spaced = true;
    }
  }
  const QRect cell = turn.mapRect(QRectF(0, 0, w, h)).toAlignedRect().adjusted(-2, -2, 2, 2);
  TRect box{cell.left(), cell.top(), cell.right() + 1, cell.bottom() + 1};
  IntersectRect(box, box, bounds);
  box = p.Cut(box);
  if (IsRectEmpty(box))
    return;
  if (p.Smooth()) {
    // Unturned at a whole pixel, the text laid out once gives the very pixels
    // of laying it out again (not so between pixels), and a chart draws the
    // same labels every frame.
    const QStaticText* laid =
        angle == 0 && !spaced && x == std::floor(x) && y == std::floor(y) ? &entry.Laid(text, smooth) : nullptr;
    // Each pixel Qt blends depends on nothing but the pixel it blends into,
    // and the laid text at any whole pixel is the same glyphs moved: kept
    // once, a label drawn again over what it was drawn over before, in its
    // place or moved (a scale's labels as the chart pans), is copied, its
    // part inside the clip.
    QImage& image = *p.d_.image;
    const TRect whole{cell.left(), cell.top(), cell.right() + 1, cell.bottom() + 1};
    std::string key;
    FontEntry::SmoothCell* kept = nullptr;
    if (laid != nullptr && image.depth() == 32) {
      const std::uint32_t fields[] = {static_cast<std::uint32_t>(image.format()), ToQRgb(font.Color()),
                                      opaque ? 0xFF000000u | ToQRgb(p.d_.brush.Color()) : 0u};
      key.assign(reinterpret_cast<const char*>(fields), sizeof fields);
      key += text;
      const auto it = entry.smoothCells.find(key);
      if (it != entry.smoothCells.end() && it->second.width == whole.Width() && it->second.height == whole.Height())
        kept = &it->second;
    }
    const qsizetype stride = image.bytesPerLine() / 4;
    const auto at = [&](int col, int row) { return (row - whole.Top) * whole.Width() + (col - whole.Left); };
    if (kept != nullptr) {
      auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
      bool same = true;
      for (int row = box.Top; row < box.Bottom && same; ++row)
        same = std::equal(bits + row * stride + box.Left, bits + row * stride + box.Right,
                          kept->before.data() + at(box.Left, row));
      if (same) {
        for (int row = box.Top; row < box.Bottom; ++row)
          std::copy_n(kept->after.data() + at(box.Left, row), box.Width(), bits + row * stride + box.Left);
        return;
      }
    }
    // The whole cell before Qt draws it, to be kept with what Qt makes of it.
    FontEntry::SmoothCell fresh;
    if (!key.empty() && box == whole) {
      fresh = {whole.Width(), whole.Height(), {}, {}};
      const auto* bits = reinterpret_cast<const std::uint32_t*>(image.constBits());
      fresh.before.reserve(static_cast<std::size_t>(fresh.width) * static_cast<std::size_t>(fresh.height));
      for (int row = whole.Top; row < whole.Bottom; ++row)
        fresh.before.insert(fresh.before.end(), bits + row * stride + whole.Left, bits + row * stride + whole.Right);
    }
    p.PaintSmooth([&](QPainter& qp) {
      qp.setClipRect(QRect(box.Left, box.Top, box.Width(), box.Height()));
      qp.setTransform(turn);
      if (opaque)
        qp.fillRect(QRect(0, 0, w, h), QColor::fromRgb(ToQRgb(p.d_.brush.Color())));
      qp.setFont(smooth);
      qp.setPen(QColor::fromRgb(ToQRgb(font.Color())));
      if (laid)
        qp.drawStaticText(QPointF(0, fm.ascent() - entry.LaidAscent(smooth)), *laid);
      else
        qp.drawText(QPointF(0, fm.ascent()), qs);
    });
    if (!fresh.before.empty()) {
      constexpr std::size_t kLimit = 128;
      if (entry.smoothCells.size() >= kLimit && entry.smoothCells.find(key) == entry.smoothCells.end())
        entry.smoothCells.clear();
      const auto* bits = reinterpret_cast<const std::uint32_t*>(image.constBits());
      fresh.after.reserve(fresh.before.size());
      for (int row = whole.Top; row < whole.Bottom; ++row)
        fresh.after.insert(fresh.after.end(), bits + row * stride + whole.Left, bits + row * stride + whole.Right);
      entry.smoothCells.insert_or_assign(std::move(key), std::move(fresh));
    }
    return;
  }
  // Whole pixels of the text in a scratch picture whose top left corner lies
  // at (left, top) of the device.
  const auto draw = [&](int width, int height, int left, int top) {
    QImage scratch(width, height, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(0);
    QPainter qp(&scratch);
    qp.setRenderHint(QPainter::Antialiasing, false);
    qp.setRenderHint(QPainter::TextAntialiasing, false);
    qp.translate(-left, -top);
    qp.setTransform(turn, true);
    if (opaque)
      qp.fillRect(QRect(0, 0, w, h), QColor::fromRgba(kTextPaper));
    qp.setFont(qf);
    qp.setPen(QColor::fromRgba(kTextInk));
    qp.drawText(QPointF(0, fm.ascent()), qs);
    qp.end();
    return scratch;
  };
  const std::uint32_t ink = p.T().EncodeColor(font.Color());
  const std::uint32_t paper = p.BrushRaw();
  const auto put = [&](std::uint8_t what, int col, int row) {
    if (what == 1)
      p.T().Put(col, row, ink);
    else if (what == 2)
      p.T().Put(col, row, paper);
  };
  const auto kind = [](QRgb pixel) -> std::uint8_t {
    return pixel == kTextInk ? 1 : pixel == kTextPaper ? 2 : 0;
  };
  if (angle == 0 && !spaced && x == std::floor(x) && y == std::floor(y)) {
    // The whole cell once, then the part of it inside the box.
    std::string key(1, opaque ? 'o' : 't');
    key += text;
    auto it = entry.cells.find(key);
    if (it == entry.cells.end()) {
      constexpr std::size_t kLimit = 1024;
      if (entry.cells.size() >= kLimit)
        entry.cells.clear();
      FontEntry::TextCell c{cell.width(), cell.height(), {}};
      const QImage scratch = draw(c.width, c.height, cell.left(), cell.top());
      c.pixels.reserve(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
      for (int row = 0; row < c.height; ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(row));
        for (int col = 0; col < c.width; ++col)
          c.pixels.push_back(kind(line[col]));
      }
      it = entry.cells.emplace(key, std::move(c)).first;
    }
    const FontEntry::TextCell& c = it->second;
    for (int row = box.Top; row < box.Bottom; ++row) {
      const std::uint8_t* line = c.pixels.data() + static_cast<std::ptrdiff_t>(row - cell.top()) * c.width;
      for (int col = box.Left; col < box.Right; ++col)
        put(line[col - cell.left()], col, row);
    }
    return;
  }
  const QImage scratch = draw(box.Width(), box.Height(), box.Left, box.Top);
  for (int row = 0; row < scratch.height(); ++row) {
    const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(row));
    for (int col = 0; col < scratch.width(); ++col)
      put(kind(line[col]), box.Left + col, box.Top + row);
  }
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
  Painter p(*d_);
  if (p.Valid() && !text.empty()) {
    Changing();
    const TPoint at = p.Map().Dev(Point(x, y));
    PaintText(p, d_->font, at.X, at.Y, text, d_->brush.Style() == bsSolid, p.Clip());
    Changed();
  }
  d_->penPos = {x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text)
{
  Painter p(*d_);
  if (!p.Valid())
    return;
  Changing();
  const bool opaque = d_->brush.Style() == bsSolid;
  const TRect dev = p.Map().Dev(rect);
  const TRect devRect = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
  if (opaque) {
    const TRect area = p.Cut(devRect);
    const std::uint32_t raw = p.BrushRaw();
    for (int row = area.Top; row < area.Bottom; ++row)
      for (int col = area.Left; col < area.Right; ++col)
        p.T().Put(col, row, raw);
  }
  const TPoint at = p.Map().Dev(Point(x, y));
  if (!text.empty())
    PaintText(p, d_->font, at.X, at.Y, text, opaque, devRect);
  Changed();
}

}  // namespace vrk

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
  return {entry.Width(text), entry.Ascent() + entry.Descent()};
}

namespace {

constexpr QRgb kTextInk = 0xFF00FF00u;
constexpr QRgb kTextPaper = 0xFF0000FFu;

// The kept cell's runs inside box, the cell's top left corner at (left, top):
// each run one fill on a 32-bit picture.
void PutRuns(Painter& p, const FontEntry::TextCell& c, int left, int top, const TRect& box, std::uint32_t ink,
             std::uint32_t paper)
{
  QImage& image = *p.d_.image;
  const bool direct = image.depth() == 32;
  uchar* bits = direct ? image.bits() : nullptr;
  const qsizetype bpl = image.bytesPerLine();
  for (const FontEntry::TextRun& run : c.runs) {
    const int row = top + run.row;
    if (row < box.Top || row >= box.Bottom)
      continue;
    const int from = std::max(left + run.left, box.Left), to = std::min(left + run.right, box.Right);
    if (from >= to)
      continue;
    const std::uint32_t v = run.ink ? ink : paper;
    if (direct)
      std::fill(reinterpret_cast<std::uint32_t*>(bits + row * bpl) + from,
                reinterpret_cast<std::uint32_t*>(bits + row * bpl) + to, 0xFF000000u | v);
    else
      for (int col = from; col < to; ++col)
        p.T().Put(col, row, v);
  }
}

// The runs of ink and paper in a scratch picture of a text cell.
std::vector<FontEntry::TextRun> RunsOf(const QImage& scratch)
{
  std::vector<FontEntry::TextRun> runs;
  for (int row = 0; row < scratch.height(); ++row) {
    const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(row));
    for (int col = 0; col < scratch.width();) {
      const QRgb kind = line[col];
      int end = col + 1;
      while (end < scratch.width() && line[end] == kind)
        ++end;
      if (kind == kTextInk || kind == kTextPaper)
        runs.push_back({row, col, end, kind == kTextInk});
      col = end;
    }
  }
  return runs;
}

// The unturned text's cell (two pixels round its w x h box), drawn once.
const FontEntry::TextCell& KeptCell(FontEntry& entry, const std::string& text, bool opaque, int w, int h)
{
  std::string key(1, opaque ? 'o' : 't');
  key += text;
  auto it = entry.cells.find(key);
  if (it != entry.cells.end())
    return it->second;
  constexpr std::size_t kLimit = 1024;
  if (entry.cells.size() >= kLimit)
    entry.cells.clear();
  QImage scratch(w + 4, h + 4, QImage::Format_ARGB32_Premultiplied);
  scratch.fill(0);
  QPainter qp(&scratch);
  qp.setRenderHint(QPainter::Antialiasing, false);
  qp.setRenderHint(QPainter::TextAntialiasing, false);
  qp.translate(2, 2);
  if (opaque)
    qp.fillRect(QRect(0, 0, w, h), QColor::fromRgba(kTextPaper));
  qp.setFont(entry.font);
  qp.setPen(QColor::fromRgba(kTextInk));
  qp.drawText(QPointF(0, entry.Ascent()), QString::fromStdString(text));
  qp.end();
  return entry.cells.emplace(std::move(key), FontEntry::TextCell{w + 4, h + 4, RunsOf(scratch)}).first->second;
}

// The key of a smooth cell kept on a 32-bit picture (empty on others): the
// pixel format, ink, paper when opaque, and text.
std::string SmoothKey(Painter& p, const TFont& font, bool opaque, const std::string& text)
{
  const QImage& image = *p.d_.image;
  if (image.depth() != 32)
    return {};
  const std::uint32_t fields[] = {static_cast<std::uint32_t>(image.format()), ToQRgb(font.Color()),
                                  opaque ? 0xFF000000u | ToQRgb(p.d_.brush.Color()) : 0u};
  std::string key(reinterpret_cast<const char*>(fields), sizeof fields);
  key += text;
  return key;
}

// Copies the part inside box of the smooth cell kept under key for a cell
// at whole, when the pixels under that part are those it was drawn over.
bool CopyKeptSmooth(Painter& p, FontEntry& entry, const std::string& key, const TRect& whole, const TRect& box)
{
  if (key.empty())
    return false;
  const auto it = entry.smoothCells.find(key);
  if (it == entry.smoothCells.end() || it->second.width != whole.Width() || it->second.height != whole.Height())
    return false;
  const FontEntry::SmoothCell& kept = it->second;
  QImage& image = *p.d_.image;
  const qsizetype stride = image.bytesPerLine() / 4;
  const auto at = [&](int col, int row) { return (row - whole.Top) * whole.Width() + (col - whole.Left); };
  auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
  for (int row = box.Top; row < box.Bottom; ++row)
    if (!std::equal(bits + row * stride + box.Left, bits + row * stride + box.Right,
                    kept.before.data() + at(box.Left, row)))
      return false;
  for (int row = box.Top; row < box.Bottom; ++row)
    std::copy_n(kept.after.data() + at(box.Left, row), box.Width(), bits + row * stride + box.Left);
  return true;
}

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
  const double angle = font.Orientation() / 10.0;
  const bool upright = angle == 0 && x == std::floor(x) && y == std::floor(y);
  const int h = entry.Ascent() + entry.Descent();
  bool keptTried = false;
  // Unturned at a whole pixel and not narrowed (below; only a text running
  // past the right of its bounds can be), a label drawn again (a chart's,
  // every frame) is a kept cell: without smoothing its ink and paper moved,
  // smoothed Qt's blend over the same pixels as before. Neither needs Qt's
  // layout nor a scratch picture.
  if (upright) {
    const int w = p.Smooth() ? std::max(entry.Width(text), entry.SmoothWidth(text, entry.Smooth())) : entry.Width(text);
    const int left = static_cast<int>(x), top = static_cast<int>(y);
    if (p.Map().Scale() == 1.0 || left + w <= p.Cut(bounds).Right) {
      const TRect whole{left - 2, top - 2, left + w + 2, top + h + 2};
      TRect box;
      IntersectRect(box, whole, bounds);
      box = p.Cut(box);
      if (IsRectEmpty(box))
        return;
      p.d_.damage.MarkRect(box);  // nothing below writes outside it
      if (!p.Smooth()) {
        PutRuns(p, KeptCell(entry, text, opaque, w, h), whole.Left, whole.Top, box, p.T().EncodeColor(font.Color()),
                p.BrushRaw());
        return;
      }
      if (CopyKeptSmooth(p, entry, SmoothKey(p, font, opaque, text), whole, box))
        return;
      keptTried = true;
    }
  }
  QFont qf = entry.font;
  const QString qs = QString::fromStdString(text);
  QFont smooth = entry.Smooth();
  // Smoothed glyphs may advance further than the exact ones that TextWidth
  // measures (at ratio 1 by a few pixels a line): the box takes the longer,
  // so that the end of the text is not cut.
  int w = p.Smooth() ? std::max(entry.Width(text), entry.SmoothWidth(text, smooth)) : entry.Width(text);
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
  p.d_.damage.MarkRect(box);  // nothing below writes outside it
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
    const std::string key = laid != nullptr ? SmoothKey(p, font, opaque, text) : std::string();
    if (!keptTried && CopyKeptSmooth(p, entry, key, whole, box))
      return;
    const qsizetype stride = image.bytesPerLine() / 4;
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
        qp.drawStaticText(QPointF(0, entry.Ascent() - entry.LaidAscent(smooth)), *laid);
      else
        qp.drawText(QPointF(0, entry.Ascent()), qs);
    });
    if (!fresh.before.empty()) {
      constexpr std::size_t kLimit = 128;
      if (entry.smoothCells.size() >= kLimit && entry.smoothCells.find(key) == entry.smoothCells.end())
        entry.smoothCells.clear();
      const auto* bits = reinterpret_cast<const std::uint32_t*>(image.constBits());
      fresh.after.reserve(fresh.before.size());
      for (int row = whole.Top; row < whole.Bottom; ++row)
        fresh.after.insert(fresh.after.end(), bits + row * stride + whole.Left, bits + row * stride + whole.Right);
      entry.smoothCells.insert_or_assign(key, std::move(fresh));
    }
    return;
  }
  const std::uint32_t ink = p.T().EncodeColor(font.Color());
  if (upright && !spaced) {
    PutRuns(p, KeptCell(entry, text, opaque, w, h), cell.left(), cell.top(), box, ink, p.BrushRaw());
    return;
  }
  // Turned, between pixels or narrowed: whole pixels of the text in a scratch
  // picture of the box.
  QImage scratch(box.Width(), box.Height(), QImage::Format_ARGB32_Premultiplied);
  scratch.fill(0);
  QPainter qp(&scratch);
  qp.setRenderHint(QPainter::Antialiasing, false);
  qp.setRenderHint(QPainter::TextAntialiasing, false);
  qp.translate(-box.Left, -box.Top);
  qp.setTransform(turn, true);
  if (opaque)
    qp.fillRect(QRect(0, 0, w, h), QColor::fromRgba(kTextPaper));
  qp.setFont(qf);
  qp.setPen(QColor::fromRgba(kTextInk));
  qp.drawText(QPointF(0, entry.Ascent()), qs);
  qp.end();
  PutRuns(p, FontEntry::TextCell{box.Width(), box.Height(), RunsOf(scratch)}, box.Left, box.Top, box, ink,
          p.BrushRaw());
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
  Painter p(*d_);
  if (p.Valid() && !text.empty()) {
    d_->damage.Precise();  // PaintText marks its box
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
    QImage& image = *p.d_.image;
    // A grid's cells are each one: rows filled, not pixels put.
    if (image.depth() == 32 && !IsRectEmpty(area))
      for (int row = area.Top; row < area.Bottom; ++row) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(row));
        std::fill(line + area.Left, line + area.Right, 0xFF000000u | raw);
      }
    else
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

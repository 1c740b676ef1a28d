#include "platform/graphics.h"

#include "platform/graphics_p.h"
#include "platform/jpeg.h"
#include "platform/safefile.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <numbers>
#include <optional>
#include <set>
#include <unordered_map>

namespace vrk {

// ---- Colours -------------------------------------------------------------------

namespace {

// One fixed scheme for the system colours (index -> $00BBGGRR).
constexpr std::array<TColor, 31> kSystemColors = {
    0xC8C8C8,  // scroll bar
    0x808000,  // desktop
    0x800000,  // active caption
    0x808080,  // inactive caption
    0xC0C0C0,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xC0C0C0,  // active border
    0xC0C0C0,  // inactive border
    0x808080,  // application workspace
    0x800000,  // highlight
    0xFFFFFF,  // highlight text
    0xC0C0C0,  // button face
    0x808080,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0xC0C0C0,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x000000,  // 3-D dark shadow
    0xE0E0E0,  // 3-D light
    0x000000,  // tooltip text
    0xE1FFFF,  // tooltip background
    0xB5B5B5,  // (unused index)
    0xCC6600,  // hot-tracked item
    0xD08410,  // gradient of the active caption
    0xB5B5B5,  // gradient of the inactive caption
    0x800000,  // menu highlight
    0xC0C0C0,  // menu bar
};

struct NamedColor {
  TColor color;
  const char* name;
};

// Order matters for colours with two names: the first is the one reported.
constexpr NamedColor kColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"}, {clLtGray, "clLtGray"}, {clDkGray, "clDkGray"},
    {clActiveBorder, "clActiveBorder"}, {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"}, {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"}, {clDefault, "clDefault"}, {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"}, {clInfoText, "clInfoText"},
    {clMenu, "clMenu"}, {clMenuBar, "clMenuBar"}, {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"}, {clNone, "clNone"}, {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
};

}  // namespace

TColor ColorToRGB(TColor color)
{
  const auto u = static_cast<std::uint32_t>(color);
  if ((u & 0x80000000u) != 0) {
    const std::uint32_t index = u & 0xFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : clBlack;
  }
  return static_cast<TColor>(u & 0x00FFFFFFu);
}

std::string ColorToString(TColor color)
{
  for (const NamedColor& nc : kColorNames) {
    if (nc.color == color)
      return nc.name;
  }
  return "$" + IntToHex(static_cast<std::uint32_t>(color), 8);
}

QRgb ToQRgb(TColor color)
{
  const TColor c = ColorToRGB(color);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQRgb(QRgb rgb)
{
  return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// ---- Geometry ------------------------------------------------------------------

bool PtInRect(const TRect& rect, const TPoint& p)
{
  return p.X >= rect.Left && p.X < rect.Right && p.Y >= rect.Top && p.Y < rect.Bottom;
}

bool IsRectEmpty(const TRect& rect)
{
  return rect.Right <= rect.Left || rect.Bottom <= rect.Top;
}

void InflateRect(TRect& rect, int dx, int dy)
{
  rect.Left -= dx;
  rect.Top -= dy;
  rect.Right += dx;
  rect.Bottom += dy;
}

void OffsetRect(TRect& rect, int dx, int dy)
{
  rect.Left += dx;
  rect.Top += dy;
  rect.Right += dx;
  rect.Bottom += dy;
}

bool IntersectRect(TRect& dest, const TRect& a, const TRect& b)
{
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (IsRectEmpty(r))
    r = TRect{};
  dest = r;
  return !IsRectEmpty(r);
}

int MulDiv(int a, int b, int c)
{
  if (c == 0)
    return -1;
  const std::int64_t num = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = std::abs(static_cast<std::int64_t>(c)) / 2;
  const bool negative = (num < 0) != (c < 0);
  const std::int64_t q = (std::abs(num) + half) / std::abs(static_cast<std::int64_t>(c));
  return ClampToInt(negative ? -q : q);
}

// ---- Pens, brushes, fonts ----------------------------------------------------

void TGraphicsObject::Changed()
{
  if (OnChange)
    OnChange(this);
}

void TPen::Assign(const TPersistent* source)
{
  const auto* pen = dynamic_cast<const TPen*>(source);
  if (pen == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  color_ = pen->color_;
  width_ = pen->width_;
  style_ = pen->style_;
  mode_ = pen->mode_;
  Changed();
}

void TPen::SetColor(TColor color)
{
  if (color == color_)
    return;
  color_ = color;
  Changed();
}

void TPen::SetWidth(int width)
{
  width = std::max(width, 1);
  if (width == width_)
    return;
  width_ = width;
  Changed();
}

void TPen::SetStyle(TPenStyle style)
{
  if (style == style_)
    return;
  style_ = style;
  Changed();
}

void TPen::SetMode(TPenMode mode)
{
  if (mode == mode_)
    return;
  mode_ = mode;
  Changed();
}

void TBrush::Assign(const TPersistent* source)
{
  const auto* brush = dynamic_cast<const TBrush*>(source);
  if (brush == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  color_ = brush->color_;
  style_ = brush->style_;
  Changed();
}

void TBrush::SetColor(TColor color)
{
  if (color == color_ && style_ != bsClear)
    return;
  color_ = color;
  if (style_ == bsClear)
    style_ = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle style)
{
  if (style == style_)
    return;
  style_ = style;
  Changed();
}

void TFont::Assign(const TPersistent* source)
{
  const auto* font = dynamic_cast<const TFont*>(source);
  if (font == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  name_ = font->name_;
  // The source's point size is kept when the resolutions differ.
  height_ = font->pixelsPerInch_ == pixelsPerInch_ ? font->height_ : -MulDiv(font->Size(), pixelsPerInch_, 72);
  color_ = font->color_;
  style_ = font->style_;
  orientation_ = font->orientation_;
  pitch_ = font->pitch_;
  Changed();
}

void TFont::SetName(const std::string& name)
{
  if (name.empty() || name == name_)
    return;
  name_ = name;
  Changed();
}

int TFont::Size() const
{
  return -MulDiv(height_, 72, pixelsPerInch_);
}

void TFont::SetSize(int points)
{
  SetHeight(-MulDiv(points, pixelsPerInch_, 72));
}

void TFont::SetHeight(int pixels)
{
  if (pixels == height_)
    return;
  height_ = pixels;
  Changed();
}

void TFont::SetColor(TColor color)
{
  if (color == color_)
    return;
  color_ = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style)
{
  if (style == style_)
    return;
  style_ = style;
  Changed();
}

void TFont::SetOrientation(int tenthsOfDegree)
{
  if (tenthsOfDegree == orientation_)
    return;
  orientation_ = tenthsOfDegree;
  Changed();
}

void TFont::SetPitch(TFontPitch pitch)
{
  if (pitch == pitch_)
    return;
  pitch_ = pitch;
  Changed();
}

void TFont::SetPixelsPerInch(int ppi)
{
  if (ppi <= 0 || ppi == pixelsPerInch_)
    return;
  pixelsPerInch_ = ppi;
  Changed();
}

namespace {

const char* const kFallbackFamily = "DejaVu Sans";

bool FamilyInstalled(const std::string& name)
{
  static std::mutex lock;
  static std::set<std::string> known;
  static bool loaded = false;
  std::lock_guard<std::mutex> guard(lock);
  if (!loaded) {
    for (const QString& family : QFontDatabase::families())
      known.insert(family.toLower().toStdString());
    loaded = true;
  }
  return known.count(QString::fromStdString(name).toLower().toStdString()) != 0;
}

}  // namespace

namespace {

QFont MakeQFont(const TFont& font)
{
  QFont qf(QString::fromStdString(FamilyInstalled(font.Name()) ? font.Name() : kFallbackFamily));
  qf.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  qf.setHintingPreference(QFont::PreferFullHinting);
  qf.setBold((font.Style() & fsBold) != 0);
  qf.setItalic((font.Style() & fsItalic) != 0);
  qf.setUnderline((font.Style() & fsUnderline) != 0);
  qf.setStrikeOut((font.Style() & fsStrikeOut) != 0);
  if (font.Pitch() == fpFixed)
    qf.setFixedPitch(true);
  int pixels = font.Height();
  if (pixels < 0) {
    pixels = -pixels;
  } else if (pixels > 0) {
    // A positive height is the whole cell: scale the em size to fit it.
    QFont probe(qf);
    probe.setPixelSize(100);
    const QFontMetricsF fm(probe);
    const double cell = fm.ascent() + fm.descent();
    pixels = cell > 0 ? static_cast<int>(std::lround(pixels * 100.0 / cell)) : pixels;
  } else {
    pixels = MulDiv(8, font.PixelsPerInch(), 72);
  }
  qf.setPixelSize(std::max(pixels, 1));
  return qf;
}

struct FontEntry {
  std::string name;
  int height;
  TFontStyles style;
  TFontPitch pitch;
  int ppi;
  QFont font;
  QFontMetrics metrics;
  std::unordered_map<std::string, int> widths;  // text -> advance, bounded

  int Width(const std::string& text)
  {
    const auto it = widths.find(text);
    if (it != widths.end())
      return it->second;
    constexpr std::size_t kLimit = 4096;
    if (widths.size() >= kLimit)
      widths.clear();
    const int w = metrics.horizontalAdvance(QString::fromStdString(text));
    widths.emplace(text, w);
    return w;
  }
};

// Text-heavy drawing (chart labels) asks for the same few fonts over and
// over; building a Qt font and its metrics each time costs far more than the text.
std::mutex fontCacheLock;
std::vector<std::unique_ptr<FontEntry>> fontCache;

// Qt fonts must go before the application object does.
void ClearFontCache()
{
  std::lock_guard<std::mutex> guard(fontCacheLock);
  fontCache.clear();
}

FontEntry& CachedFont(const TFont& font)
{
  static const bool registered = [] {
    qAddPostRoutine(ClearFontCache);
    return true;
  }();
  (void)registered;
  std::lock_guard<std::mutex> guard(fontCacheLock);
  auto& cache = fontCache;
  for (const auto& e : cache) {
    if (e->height == font.Height() && e->style == font.Style() && e->pitch == font.Pitch() &&
        e->ppi == font.PixelsPerInch() && e->name == font.Name())
      return *e;
  }
  constexpr std::size_t kLimit = 32;
  if (cache.size() >= kLimit)
    cache.erase(cache.begin());
  const QFont qf = MakeQFont(font);
  cache.push_back(std::make_unique<FontEntry>(
      FontEntry{font.Name(), font.Height(), font.Style(), font.Pitch(), font.PixelsPerInch(), qf, QFontMetrics(qf), {}}));
  return *cache.back();
}

}  // namespace

QFont ToQFont(const TFont& font)
{
  return CachedFont(font).font;
}

// ---- Raw pixels ------------------------------------------------------------------

namespace {

// Pixel values in the image's own format. Raster operations combine these raw
// values bit by bit, as the platform does, so an XOR twice restores any format.
class Target {
public:
  enum Kind { kMono, kIndex8, k555, k565, k888, k32 };

  // Writable access (detaches a shared image once).
  explicit Target(QImage& image) : Target(static_cast<const QImage&>(image)) { bits_ = image.bits(); }

  // Read-only access: Put must not be called.
  explicit Target(const QImage& image)
  {
    switch (image.format()) {
    case QImage::Format_Mono: kind_ = kMono; mask_ = 1; break;
    case QImage::Format_Indexed8: kind_ = kIndex8; mask_ = 0xFF; break;
    case QImage::Format_RGB555: kind_ = k555; mask_ = 0x7FFF; break;
    case QImage::Format_RGB16: kind_ = k565; mask_ = 0xFFFF; break;
    case QImage::Format_BGR888: kind_ = k888; mask_ = 0xFFFFFF; break;
    default: kind_ = k32; mask_ = 0xFFFFFF; break;
    }
    if (kind_ == kMono || kind_ == kIndex8)
      table_ = image.colorTable();
    bits_ = const_cast<uchar*>(image.constBits());
    bpl_ = image.bytesPerLine();
    width_ = image.width();
    height_ = image.height();
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint32_t Mask() const { return mask_; }
  bool Indexed() const { return kind_ == kMono || kind_ == kIndex8; }

  std::uint32_t Get(int x, int y) const
  {
    const uchar* row = bits_ + y * bpl_;
    switch (kind_) {
    case kMono: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case kIndex8: return row[x];
    case k555:
    case k565: return static_cast<std::uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
    case k888: return static_cast<std::uint32_t>(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
    case k32: return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
    }
    return 0;
  }

  void Put(int x, int y, std::uint32_t v)
  {
    uchar* row = bits_ + y * bpl_;
    switch (kind_) {
    case kMono: {
      const uchar bit = static_cast<uchar>(0x80u >> (x & 7));
      row[x >> 3] = (v & 1u) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case kIndex8: row[x] = static_cast<uchar>(v); break;
    case k555:
    case k565:
      row[2 * x] = static_cast<uchar>(v);
      row[2 * x + 1] = static_cast<uchar>(v >> 8);
      break;
    case k888:
      row[3 * x] = static_cast<uchar>(v);
      row[3 * x + 1] = static_cast<uchar>(v >> 8);
      row[3 * x + 2] = static_cast<uchar>(v >> 16);
      break;
    case k32: reinterpret_cast<std::uint32_t*>(row)[x] = 0xFF000000u | v; break;
    }
  }

  // Colour (QRgb, alpha ignored) to raw value; indexed formats take the nearest entry.
  std::uint32_t Encode(QRgb rgb) const
  {
    const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    switch (kind_) {
    case kMono:
    case kIndex8: return Nearest(r, g, b);
    case k555: return static_cast<std::uint32_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    case k565: return static_cast<std::uint32_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    default: return rgb & 0xFFFFFFu;
    }
  }

  QRgb Decode(std::uint32_t v) const
  {
    switch (kind_) {
    case kMono:
    case kIndex8: return v < static_cast<std::uint32_t>(table_.size()) ? table_[v] | 0xFF000000u : qRgb(0, 0, 0);
    case k555: {
      const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      return qRgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    case k565: {
      const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
      return qRgb((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
    }
    default: return 0xFF000000u | v;
    }
  }

  std::uint32_t EncodeColor(TColor color) const { return Encode(ToQRgb(color)); }

private:
  std::uint32_t Nearest(int r, int g, int b) const
  {
    std::uint32_t best = 0;
    long bestDist = -1;
    for (int i = 0; i < table_.size(); ++i) {
      const long dr = qRed(table_[i]) - r, dg = qGreen(table_[i]) - g, db = qBlue(table_[i]) - b;
      const long dist = dr * dr + dg * dg + db * db;
      if (bestDist < 0 || dist < bestDist) {
        bestDist = dist;
        best = static_cast<std::uint32_t>(i);
        if (dist == 0)
          break;
      }
    }
    return best;
  }

  Kind kind_ = k32;
  std::uint32_t mask_ = 0xFFFFFF;
  QList<QRgb> table_;
  uchar* bits_ = nullptr;
  qsizetype bpl_ = 0;
  int width_ = 0;
  int height_ = 0;
};

std::uint32_t Rop2(TPenMode mode, std::uint32_t p, std::uint32_t d)
{
  switch (mode) {
  case pmBlack: return 0;
  case pmWhite: return ~0u;
  case pmNop: return d;
  case pmNot: return ~d;
  case pmCopy: return p;
  case pmNotCopy: return ~p;
  case pmMergePenNot: return p | ~d;
  case pmMaskPenNot: return p & ~d;
  case pmMergeNotPen: return ~p | d;
  case pmMaskNotPen: return ~p & d;
  case pmMerge: return p | d;
  case pmNotMerge: return ~(p | d);
  case pmMask: return p & d;
  case pmNotMask: return ~(p & d);
  case pmXor: return p ^ d;
  case pmNotXor: return ~(p ^ d);
  }
  return p;
}

// Ternary raster operation: the code's bit (P S D read as a 3-bit number)
// gives the result for each combination of pattern, source and destination bits.
std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (((code >> i) & 1) == 0)
      continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

bool HatchAt(TBrushStyle style, int x, int y)
{
  switch (style) {
  case bsSolid: return true;
  case bsClear: return false;
  case bsHorizontal: return (y & 7) == 0;
  case bsVertical: return (x & 7) == 0;
  case bsFDiagonal: return ((x - y) & 7) == 0;
  case bsBDiagonal: return ((x + y) & 7) == 7;
  case bsCross: return (y & 7) == 0 || (x & 7) == 0;
  case bsDiagCross: return ((x - y) & 7) == 0 || ((x + y) & 7) == 7;
  }
  return true;
}

// A bit per pixel over a bounding box (already cut to the clip).
struct Mask {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<std::uint8_t> bits;

  Mask() = default;
  explicit Mask(const TRect& box)
      : x0(box.Left), y0(box.Top), w(std::max(box.Width(), 0)), h(std::max(box.Height(), 0)),
        bits(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0)
  {
  }
  bool Contains(int x, int y) const { return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h; }
  std::uint8_t At(int x, int y) const { return Contains(x, y) ? bits[Index(x, y)] : 0; }
  void Set(int x, int y, std::uint8_t v)
  {
    if (Contains(x, y))
      bits[Index(x, y)] = v;
  }
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y - y0) * w + (x - x0); }
  TRect Box() const { return {x0, y0, x0 + w, y0 + h}; }
};

// Rasterizes QPainter drawing (no antialiasing) into a mask of box.
template <typename PaintFn>
Mask PaintMask(const TRect& box, PaintFn paint)
{
  Mask m(box);
  if (m.w == 0 || m.h == 0)
    return m;
  QImage scratch(m.w, m.h, QImage::Format_ARGB32_Premultiplied);
  scratch.fill(0);
  {
    QPainter p(&scratch);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-m.x0, -m.y0);
    paint(p);
  }
  for (int y = 0; y < m.h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
    for (int x = 0; x < m.w; ++x)
      m.bits[static_cast<std::size_t>(y) * m.w + x] = qAlpha(row[x]) != 0 ? 1 : 0;
  }
  return m;
}

// On-off run lengths of the styled one-pixel pens.
const std::vector<int>& DashPattern(TPenStyle style)
{
  static const std::vector<int> none;
  static const std::vector<int> dash = {18, 6};
  static const std::vector<int> dot = {3, 3};
  static const std::vector<int> dashDot = {9, 6, 3, 6};
  static const std::vector<int> dashDotDot = {9, 3, 3, 3, 3, 3};
  switch (style) {
  case psDash: return dash;
  case psDot: return dot;
  case psDashDot: return dashDot;
  case psDashDotDot: return dashDotDot;
  default: return none;
  }
}

// Where a styled pen stands in its pattern; carried along a polyline.
struct DashState {
  const std::vector<int>* pattern = nullptr;
  int segment = 0;
  int left = 0;

  explicit DashState(TPenStyle style) : pattern(&DashPattern(style))
  {
    if (!pattern->empty())
      left = (*pattern)[0];
  }
  // True when the next pixel is drawn with the pen, false for a gap.
  bool Next()
  {
    if (pattern->empty())
      return true;
    const bool on = (segment % 2) == 0;
    if (--left == 0) {
      segment = (segment + 1) % static_cast<int>(pattern->size());
      left = (*pattern)[segment];
    }
    return on;
  }
};

constexpr std::uint8_t kPenPixel = 1;
constexpr std::uint8_t kGapPixel = 2;

// Ceiling of a / b for b > 0.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b)
{
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// Calls plot(x, y) for each pixel of the line from (x0, y0) to (x1, y1),
// leaving out the end point unless includeEnd. Along the major axis each step
// takes the pixel nearest the ideal line, a tie going to the smaller
// coordinate, so a line and its reverse light the same pixels.
template <typename PlotFn>
void WalkLine(int x0, int y0, int x1, int y1, bool includeEnd, PlotFn plot)
{
  const std::int64_t dx = static_cast<std::int64_t>(x1) - x0;
  const std::int64_t dy = static_cast<std::int64_t>(y1) - y0;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const std::int64_t major = xMajor ? std::abs(dx) : std::abs(dy);
  const std::int64_t minorDelta = xMajor ? dy : dx;
  const int step = (xMajor ? dx : dy) >= 0 ? 1 : -1;
  const std::int64_t steps = major + (includeEnd ? 1 : 0);
  for (std::int64_t i = 0; i < steps; ++i) {
    const std::int64_t offset = major == 0 ? 0 : CeilDiv(2 * i * minorDelta - major, 2 * major);
    if (xMajor)
      plot(static_cast<int>(x0 + step * i), static_cast<int>(y0 + offset));
    else
      plot(static_cast<int>(x0 + offset), static_cast<int>(y0 + step * i));
  }
}

QPainterPath PolylinePath(const std::vector<TPoint>& points, bool closed)
{
  QPainterPath path;
  if (points.empty())
    return path;
  path.moveTo(points[0].X + 0.5, points[0].Y + 0.5);
  for (std::size_t i = 1; i < points.size(); ++i)
    path.lineTo(points[i].X + 0.5, points[i].Y + 0.5);
  if (closed)
    path.closeSubpath();
  return path;
}

TRect PointsBox(const std::vector<TPoint>& points, int margin)
{
  TRect r{points[0].X, points[0].Y, points[0].X + 1, points[0].Y + 1};
  for (const TPoint& p : points) {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X + 1);
    r.Bottom = std::max(r.Bottom, p.Y + 1);
  }
  InflateRect(r, margin, margin);
  return r;
}

TRect Normalized(int l, int t, int r, int b)
{
  return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// Pixel-centre tests of the curved shapes over a bounding box.
struct EllipseShape {
  double cx, cy, a, b;
  int l, t, r, bt;

  explicit EllipseShape(const TRect& box)
      : cx((box.Left + box.Right) / 2.0), cy((box.Top + box.Bottom) / 2.0), a(box.Width() / 2.0),
        b(box.Height() / 2.0), l(box.Left), t(box.Top), r(box.Right), bt(box.Bottom)
  {
  }
  bool Inside(int x, int y) const
  {
    if (x < l || x >= r || y < t || y >= bt)
      return false;
    const double px = x + 0.5 - cx, py = y + 0.5 - cy;
    // The middle row and column always reach the bounds, so that thin
    // ellipses keep their full extent.
    if (std::abs(py) <= 0.5 || std::abs(px) <= 0.5)
      return true;
    const double u = px / a, v = py / b;
    return u * u + v * v <= 1.0 + 1e-9;
  }
};

struct RoundRectShape {
  int l, t, r, b;
  double rx, ry;
  bool Inside(int x, int y) const
  {
    if (x < l || x >= r || y < t || y >= b)
      return false;
    if (rx <= 0.5 || ry <= 0.5)
      return true;
    const double px = x + 0.5, py = y + 0.5;
    const double ccx = std::clamp(px, l + rx, r - rx), ccy = std::clamp(py, t + ry, b - ry);
    const double u = (px - ccx) / rx, v = (py - ccy) / ry;
    return u * u + v * v <= 1.0 + 1e-9;
  }
};

double RayAngle(double dx, double dy)
{
  // Screen y grows downwards; angles count counter-clockwise as seen.
  double a = std::atan2(-dy, dx);
  if (a < 0)
    a += 2 * std::numbers::pi;
  return a;
}

// The counter-clockwise sweep from a start ray to an end ray about a centre.
struct Sweep {
  double start = 0, span = 2 * std::numbers::pi;
  Sweep(double cx, double cy, int sx, int sy, int ex, int ey)
  {
    start = RayAngle(sx + 0.5 - cx, sy + 0.5 - cy);
    const double end = RayAngle(ex + 0.5 - cx, ey + 0.5 - cy);
    span = std::fmod(end - start + 4 * std::numbers::pi, 2 * std::numbers::pi);
    if (span < 1e-12)
      span = 2 * std::numbers::pi;
  }
  bool Contains(double angle) const
  {
    const double d = std::fmod(angle - start + 4 * std::numbers::pi, 2 * std::numbers::pi);
    return d <= span + 1e-12;
  }
};

// Where the ray from the ellipse's centre at angle meets the ellipse, as a pixel.
TPoint EllipsePoint(const EllipseShape& e, double angle)
{
  const double ea = std::max(e.a - 0.5, 0.0), eb = std::max(e.b - 0.5, 0.0);
  const double dx = std::cos(angle), dy = -std::sin(angle);
  const double den = std::sqrt((ea > 0 ? dx * dx / (ea * ea) : 0) + (eb > 0 ? dy * dy / (eb * eb) : 0));
  const double t = den > 0 ? 1.0 / den : 0.0;
  return {static_cast<int>(std::floor(e.cx + t * dx)), static_cast<int>(std::floor(e.cy + t * dy))};
}

}  // namespace

// ---- Canvas ---------------------------------------------------------------------

namespace {

void MarkFrame(Mask& m, const TRect& r)
{
  if (IsRectEmpty(r))
    return;
  for (int x = r.Left; x < r.Right; ++x) {
    m.Set(x, r.Top, kPenPixel);
    m.Set(x, r.Bottom - 1, kPenPixel);
  }
  for (int y = r.Top; y < r.Bottom; ++y) {
    m.Set(r.Left, y, kPenPixel);
    m.Set(r.Right - 1, y, kPenPixel);
  }
}

// Logical to device coordinates: the viewport origin always applies; the
// isotropic mode scales both axes by the smaller ratio of viewport to
// window extent, keeping each axis's sign.
struct Mapping {
  double sx = 1, sy = 1;
  int ox = 0, oy = 0;

  explicit Mapping(const TCanvasData& d) : ox(d.viewportOrg.X), oy(d.viewportOrg.Y)
  {
    if (d.mapMode != TCanvas::mmIsotropic || d.windowExt.cx == 0 || d.windowExt.cy == 0)
      return;
    sx = static_cast<double>(d.viewportExt.cx) / d.windowExt.cx;
    sy = static_cast<double>(d.viewportExt.cy) / d.windowExt.cy;
    const double m = std::min(std::abs(sx), std::abs(sy));
    sx = sx < 0 ? -m : m;
    sy = sy < 0 ? -m : m;
  }
  double Scale() const { return std::abs(sx); }
  int X(int x) const { return ox + static_cast<int>(std::lround(x * sx)); }
  int Y(int y) const { return oy + static_cast<int>(std::lround(y * sy)); }
  TPoint Dev(const TPoint& p) const { return {X(p.X), Y(p.Y)}; }
  TRect Dev(const TRect& r) const { return {X(r.Left), Y(r.Top), X(r.Right), Y(r.Bottom)}; }
  int Length(int v) const { return static_cast<int>(std::lround(v * Scale())); }
  int LogX(int x) const { return static_cast<int>(std::lround((x - ox) / sx)); }
  int LogY(int y) const { return static_cast<int>(std::lround((y - oy) / sy)); }
  TRect Log(const TRect& r) const { return {LogX(r.Left), LogY(r.Top), LogX(r.Right), LogY(r.Bottom)}; }
  std::vector<TPoint> Dev(const std::vector<TPoint>& pts) const
  {
    std::vector<TPoint> out;
    out.reserve(pts.size());
    for (const TPoint& p : pts)
      out.push_back(Dev(p));
    return out;
  }
};

// One drawing call: the image, its clip and the canvas state.
class Painter {
public:
  explicit Painter(TCanvasData& d) : d_(d), map_(d), penWidth_(std::max(1, map_.Length(d.pen.Width())))
  {
    if (d.image == nullptr || d.image->isNull())
      return;
    target_.emplace(*d.image);
    clip_ = {0, 0, d.image->width(), d.image->height()};
    if (d.hasClip)
      IntersectRect(clip_, clip_, d.clip);
  }

  bool Valid() const { return target_.has_value() && !IsRectEmpty(clip_); }
  Target& T() { return *target_; }
  const TRect& Clip() const { return clip_; }
  TRect Cut(const TRect& r) const
  {
    TRect out;
    IntersectRect(out, r, clip_);
    return out;
  }
  bool InClip(int x, int y) const { return PtInRect(clip_, {x, y}); }

  void Combine(int x, int y, std::uint32_t raw, TPenMode mode)
  {
    if (!InClip(x, y))
      return;
    if (mode == pmCopy) {
      target_->Put(x, y, raw);
      return;
    }
    if (target_->Indexed() && (mode == pmBlack || mode == pmWhite)) {
      target_->Put(x, y, target_->Encode(mode == pmBlack ? qRgb(0, 0, 0) : qRgb(255, 255, 255)));
      return;
    }
    target_->Put(x, y, Rop2(mode, raw, target_->Get(x, y)) & target_->Mask());
  }

  std::uint32_t PenRaw() const { return target_->EncodeColor(d_.pen.Color()); }
  std::uint32_t BrushRaw() const { return target_->EncodeColor(d_.brush.Color()); }
  TPenMode Mode() const { return d_.pen.Mode(); }
  bool PenVisible() const { return d_.pen.Style() != psClear; }
  bool BrushVisible() const { return d_.brush.Style() != bsClear; }
  bool WidePen() const { return penWidth_ > 1 && d_.pen.Style() != psInsideFrame; }
  int PenWidth() const { return penWidth_; }
  const Mapping& Map() const { return map_; }

  // Brush over fill (less the outline), then the pen over the outline.
  void Apply(const Mask* fill, const Mask* outline)
  {
    if (fill != nullptr && BrushVisible()) {
      const std::uint32_t raw = BrushRaw();
      const TBrushStyle style = d_.brush.Style();
      for (int y = fill->y0; y < fill->y0 + fill->h; ++y) {
        for (int x = fill->x0; x < fill->x0 + fill->w; ++x) {
          if (fill->bits[fill->Index(x, y)] == 0 || (outline != nullptr && outline->At(x, y) != 0))
            continue;
          if (HatchAt(style, x, y))
            Combine(x, y, raw, Mode());
        }
      }
    }
    if (outline == nullptr)
      return;
    const std::uint32_t pen = PenRaw();
    const bool opaqueGaps = d_.brush.Style() == bsSolid;
    const std::uint32_t gap = BrushRaw();
    for (int y = outline->y0; y < outline->y0 + outline->h; ++y) {
      for (int x = outline->x0; x < outline->x0 + outline->w; ++x) {
        const std::uint8_t v = outline->bits[outline->Index(x, y)];
        if (v == kPenPixel)
          Combine(x, y, pen, Mode());
        else if (v == kGapPixel && opaqueGaps)
          Combine(x, y, gap, Mode());
      }
    }
  }

  // One-pixel polyline straight onto the image (the hot path of charts).
  void ThinPolyline(const std::vector<TPoint>& pts, bool includeLast, DashState& dash)
  {
    const std::uint32_t pen = PenRaw();
    const std::uint32_t gap = BrushRaw();
    const bool opaqueGaps = d_.brush.Style() == bsSolid;
    const TPenMode mode = Mode();
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const bool last = includeLast && i + 1 == pts.size();
      WalkLine(pts[i - 1].X, pts[i - 1].Y, pts[i].X, pts[i].Y, last, [&](int x, int y) {
        if (dash.Next())
          Combine(x, y, pen, mode);
        else if (opaqueGaps)
          Combine(x, y, gap, mode);
      });
    }
  }

  // The pen's outline of a polyline or polygon into a mask.
  Mask OutlineMask(const std::vector<TPoint>& pts, bool closed)
  {
    if (!PenVisible() || pts.empty())
      return {};
    const int w = penWidth_;
    if (WidePen()) {
      const QPainterPath path = PolylinePath(pts, closed);
      return PaintMask(Cut(PointsBox(pts, w)), [&](QPainter& p) {
        p.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
      });
    }
    Mask m(Cut(PointsBox(pts, 1)));
    DashState dash(d_.pen.Style());
    std::vector<TPoint> ring = pts;
    if (closed)
      ring.push_back(pts[0]);
    for (std::size_t i = 1; i < ring.size(); ++i) {
      WalkLine(ring[i - 1].X, ring[i - 1].Y, ring[i].X, ring[i].Y, false,
               [&](int x, int y) { m.Set(x, y, dash.Next() ? kPenPixel : kGapPixel); });
    }
    if (ring.size() == 1)
      m.Set(ring[0].X, ring[0].Y, kPenPixel);
    return m;
  }

  TCanvasData& d_;

private:
  Mapping map_;
  int penWidth_;
  std::optional<Target> target_;
  TRect clip_;
};

}  // namespace

TCanvas::TCanvas() : d_(std::make_unique<TCanvasData>()) {}

TCanvas::~TCanvas() = default;

TPen* TCanvas::Pen() const { return &d_->pen; }
TBrush* TCanvas::Brush() const { return &d_->brush; }
TFont* TCanvas::Font() const { return &d_->font; }
void TCanvas::SetPen(const TPen* pen) { d_->pen.Assign(pen); }
void TCanvas::SetBrush(const TBrush* brush) { d_->brush.Assign(brush); }
void TCanvas::SetFont(const TFont* font) { d_->font.Assign(font); }
TCopyMode TCanvas::CopyMode() const { return d_->copyMode; }
void TCanvas::SetCopyMode(TCopyMode mode) { d_->copyMode = mode; }
TCanvas::TStretchMode TCanvas::StretchMode() const { return d_->stretchMode; }
void TCanvas::SetStretchMode(TStretchMode mode) { d_->stretchMode = mode; }
int TCanvas::Width() const { return d_->image != nullptr ? d_->image->width() : 0; }
int TCanvas::Height() const { return d_->image != nullptr ? d_->image->height() : 0; }
TPoint TCanvas::PenPos() const { return d_->penPos; }
void TCanvas::SetPenPos(const TPoint& p) { d_->penPos = p; }
void TCanvas::MoveTo(int x, int y) { d_->penPos = {x, y}; }
bool TCanvas::IsPrinter() const { return d_->printer; }
int TCanvas::PixelsPerInch() const { return d_->pixelsPerInch; }

void TCanvas::SetPixelsPerInch(int ppi)
{
  if (ppi <= 0)
    return;
  d_->pixelsPerInch = ppi;
  d_->font.SetPixelsPerInch(ppi);
}

void TCanvas::Changing()
{
  if (OnChanging)
    OnChanging(this);
}

void TCanvas::Changed()
{
  if (OnChange)
    OnChange(this);
}

void TCanvas::LineTo(int x, int y)
{
  const std::vector<TPoint> pts = {d_->penPos, {x, y}};
  d_->penPos = {x, y};
  Polyline(pts);
}

void TCanvas::Polyline(const TPoint* points, int count)
{
  if (points == nullptr || count <= 0)
    return;
  Polyline(std::vector<TPoint>(points, points + count));
}

void TCanvas::Polyline(const std::vector<TPoint>& logical)
{
  Painter p(*d_);
  if (!p.Valid() || logical.size() < 2 || !p.PenVisible())
    return;
  const std::vector<TPoint> points = p.Map().Dev(logical);
  Changing();
  if (p.WidePen()) {
    const Mask outline = p.OutlineMask(points, false);
    p.Apply(nullptr, &outline);
  } else {
    DashState dash(d_->pen.Style());
    p.ThinPolyline(points, false, dash);
  }
  Changed();
}

void TCanvas::Polygon(const TPoint* points, int count)
{
  if (points == nullptr || count <= 0)
    return;
  Polygon(std::vector<TPoint>(points, points + count));
}

void TCanvas::Polygon(const std::vector<TPoint>& logical)
{
  Painter p(*d_);
  if (!p.Valid() || logical.empty())
    return;
  const std::vector<TPoint> points = p.Map().Dev(logical);
  Changing();
  // The outline runs through pixel centres; the fill must follow the same path
  // or slanted edges leave holes inside the outline and spill outside it.
  QPolygonF poly;
  for (const TPoint& pt : points)
    poly << QPointF(pt.X + 0.5, pt.Y + 0.5);
  const Mask fill = PaintMask(p.Cut(PointsBox(points, 0)), [&](QPainter& qp) {
    qp.setPen(Qt::NoPen);
    qp.setBrush(Qt::white);
    qp.drawPolygon(poly, Qt::OddEvenFill);
  });
  const Mask outline = p.OutlineMask(points, true);
  p.Apply(&fill, &outline);
  Changed();
}

void TCanvas::Rectangle(const TRect& rect)
{
  Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
  Painter p(*d_);
  const TRect dev = p.Map().Dev(Rect(left, top, right, bottom));
  const TRect box = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
  if (!p.Valid() || IsRectEmpty(box))
    return;
  Changing();
  Mask fill(p.Cut(box));
  std::fill(fill.bits.begin(), fill.bits.end(), 1);
  Mask outline;
  if (p.PenVisible()) {
    const int w = p.PenWidth();
    if (d_->pen.Style() == psInsideFrame && w > 1) {
      outline = Mask(fill.Box());
      for (int i = 0; i < w; ++i)
        MarkFrame(outline, {box.Left + i, box.Top + i, box.Right - i, box.Bottom - i});
    } else {
      const std::vector<TPoint> ring = {{box.Left, box.Top}, {box.Right - 1, box.Top},
                                        {box.Right - 1, box.Bottom - 1}, {box.Left, box.Bottom - 1}};
      if (!p.WidePen() && DashPattern(d_->pen.Style()).empty()) {
        outline = Mask(fill.Box());
        MarkFrame(outline, box);
      } else {
        outline = p.OutlineMask(ring, true);
      }
    }
  }
  p.Apply(&fill, p.PenVisible() ? &outline : nullptr);
  Changed();
}


namespace {

// The shapes bounded by an ellipse: the region to fill, the pen's arc (the
// ellipse's edge within the sweep) and straight pen lines (pie radii, chord).
enum class Curve { kEllipse, kArc, kPie, kChord };

// box and the ray points are logical.
void DrawCurve(Painter& p, Curve kind, const TRect& logicalBox, int sx, int sy, int ex, int ey)
{
  const TRect dev = p.Map().Dev(logicalBox);
  const TRect box = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
  if (IsRectEmpty(box))
    return;
  const TPoint rayStart = p.Map().Dev(Point(sx, sy)), rayEnd = p.Map().Dev(Point(ex, ey));
  sx = rayStart.X;
  sy = rayStart.Y;
  ex = rayEnd.X;
  ey = rayEnd.Y;
  const EllipseShape e(box);
  const Sweep sweep(e.cx, e.cy, sx, sy, ex, ey);
  const bool full = kind == Curve::kEllipse;
  const TPoint startPt = EllipsePoint(e, sweep.start);
  const TPoint endPt = EllipsePoint(e, sweep.start + sweep.span);
  const TPoint centre{static_cast<int>(std::floor(e.cx)), static_cast<int>(std::floor(e.cy))};
  const double chordX = endPt.X - startPt.X, chordY = endPt.Y - startPt.Y;
  const double midAngle = sweep.start + sweep.span / 2;
  const TPoint midPt = EllipsePoint(e, midAngle);
  const double arcSide = chordX * (midPt.Y - startPt.Y) - chordY * (midPt.X - startPt.X);

  auto angleOf = [&](int x, int y) { return RayAngle(x + 0.5 - e.cx, y + 0.5 - e.cy); };
  auto inRegion = [&](int x, int y) {
    if (!e.Inside(x, y))
      return false;
    switch (kind) {
    case Curve::kEllipse: return true;
    case Curve::kArc: return false;
    case Curve::kPie: return (x == centre.X && y == centre.Y) || sweep.Contains(angleOf(x, y));
    case Curve::kChord: {
      if (sweep.span >= 2 * std::numbers::pi - 1e-9)
        return true;
      const double side = chordX * (y - startPt.Y) - chordY * (x - startPt.X);
      return side == 0 || (side > 0) == (arcSide > 0);
    }
    }
    return false;
  };
  auto onEdge = [&](int x, int y) {
    if (!e.Inside(x, y))
      return false;
    if (e.Inside(x - 1, y) && e.Inside(x + 1, y) && e.Inside(x, y - 1) && e.Inside(x, y + 1))
      return false;
    return full || sweep.Contains(angleOf(x, y));
  };

  const TRect area = p.Cut(box);
  Mask fill(area);
  if (kind != Curve::kArc) {
    for (int y = area.Top; y < area.Bottom; ++y)
      for (int x = area.Left; x < area.Right; ++x)
        fill.bits[fill.Index(x, y)] = inRegion(x, y) ? 1 : 0;
  }
  Mask outline;
  if (p.PenVisible()) {
    if (p.WidePen()) {
      const QRectF r(box.Left + 0.5, box.Top + 0.5, box.Width() - 1.0, box.Height() - 1.0);
      const double a0 = sweep.start * 180 / std::numbers::pi, span = sweep.span * 180 / std::numbers::pi;
      QPainterPath path;
      if (full) {
        path.addEllipse(r);
      } else {
        if (kind == Curve::kPie)
          path.moveTo(centre.X + 0.5, centre.Y + 0.5);
        else
          path.arcMoveTo(r, a0);
        path.arcTo(r, a0, span);
        if (kind != Curve::kArc)
          path.closeSubpath();
      }
      const int w = p.PenWidth();
      TRect wide = box;
      InflateRect(wide, w, w);
      outline = PaintMask(p.Cut(wide), [&](QPainter& qp) {
        qp.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        qp.drawPath(path);
      });
    } else {
      outline = Mask(area);
      for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
          if (onEdge(x, y))
            outline.bits[outline.Index(x, y)] = kPenPixel;
      auto mark = [&](int x, int y) { outline.Set(x, y, kPenPixel); };
      if (kind == Curve::kPie) {
        WalkLine(centre.X, centre.Y, startPt.X, startPt.Y, true, mark);
        WalkLine(centre.X, centre.Y, endPt.X, endPt.Y, true, mark);
      } else if (kind == Curve::kChord) {
        WalkLine(startPt.X, startPt.Y, endPt.X, endPt.Y, true, mark);
      }
    }
  }
  p.Apply(kind == Curve::kArc ? nullptr : &fill, p.PenVisible() ? &outline : nullptr);
}

}  // namespace

void TCanvas::Ellipse(const TRect& rect)
{
  Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom)
{
  Painter p(*d_);
  const TRect box = Normalized(left, top, right, bottom);
  if (!p.Valid() || IsRectEmpty(box))
    return;
  Changing();
  DrawCurve(p, Curve::kEllipse, box, 0, 0, 0, 0);
  Changed();
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  Painter p(*d_);
  const TRect box = Normalized(x1, y1, x2, y2);
  if (!p.Valid() || IsRectEmpty(box) || !p.PenVisible())
    return;
  Changing();
  DrawCurve(p, Curve::kArc, box, startX, startY, endX, endY);
  Changed();
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  Painter p(*d_);
  const TRect box = Normalized(x1, y1, x2, y2);
  if (!p.Valid() || IsRectEmpty(box))
    return;
  Changing();
  DrawCurve(p, Curve::kPie, box, startX, startY, endX, endY);
  Changed();
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  Painter p(*d_);
  const TRect box = Normalized(x1, y1, x2, y2);
  if (!p.Valid() || IsRectEmpty(box))
    return;
  Changing();
  DrawCurve(p, Curve::kChord, box, startX, startY, endX, endY);
  Changed();
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
  Painter p(*d_);
  const TRect dev = p.Map().Dev(Rect(left, top, right, bottom));
  const TRect box = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
  cornerWidth = p.Map().Length(cornerWidth);
  cornerHeight = p.Map().Length(cornerHeight);
  if (!p.Valid() || IsRectEmpty(box))
    return;
  Changing();
  const RoundRectShape shape{box.Left, box.Top, box.Right, box.Bottom,
                             std::min(std::abs(cornerWidth), box.Width()) / 2.0,
                             std::min(std::abs(cornerHeight), box.Height()) / 2.0};
  const TRect area = p.Cut(box);
  Mask fill(area);
  Mask outline(area);
  for (int y = area.Top; y < area.Bottom; ++y) {
    for (int x = area.Left; x < area.Right; ++x) {
      if (!shape.Inside(x, y))
        continue;
      fill.bits[fill.Index(x, y)] = 1;
      const bool edge = !shape.Inside(x - 1, y) || !shape.Inside(x + 1, y) || !shape.Inside(x, y - 1) ||
                        !shape.Inside(x, y + 1);
      if (edge)
        outline.bits[outline.Index(x, y)] = kPenPixel;
    }
  }
  if (p.PenVisible() && p.WidePen()) {
    const int w = p.PenWidth();
    TRect wide = box;
    InflateRect(wide, w, w);
    outline = PaintMask(p.Cut(wide), [&](QPainter& qp) {
      qp.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      qp.drawRoundedRect(QRectF(box.Left + 0.5, box.Top + 0.5, box.Width() - 1.0, box.Height() - 1.0),
                         shape.rx, shape.ry);
    });
  }
  p.Apply(&fill, p.PenVisible() ? &outline : nullptr);
  Changed();
}

void TCanvas::FillRect(const TRect& rect)
{
  Painter p(*d_);
  if (!p.Valid() || !p.BrushVisible())
    return;
  Changing();
  const TRect dev = p.Map().Dev(rect);
  const TRect area = p.Cut(Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom));
  const std::uint32_t raw = p.BrushRaw();
  const TBrushStyle style = d_->brush.Style();
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x)
      if (HatchAt(style, x, y))
        p.T().Put(x, y, raw);
  Changed();
}

void TCanvas::FrameRect(const TRect& rect)
{
  Painter p(*d_);
  const TRect dev = p.Map().Dev(rect);
  const TRect box = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
  if (!p.Valid() || !p.BrushVisible() || IsRectEmpty(box))
    return;
  Changing();
  Mask frame(p.Cut(box));
  MarkFrame(frame, box);
  const std::uint32_t raw = p.BrushRaw();
  for (int y = frame.y0; y < frame.y0 + frame.h; ++y)
    for (int x = frame.x0; x < frame.x0 + frame.w; ++x)
      if (frame.bits[frame.Index(x, y)] != 0)
        p.T().Put(x, y, raw);
  Changed();
}

void TCanvas::InvertRect(const TRect& rect)
{
  Painter p(*d_);
  if (!p.Valid())
    return;
  Changing();
  const TRect dev = p.Map().Dev(rect);
  const TRect area = p.Cut(Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom));
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x)
      p.T().Put(x, y, ~p.T().Get(x, y) & p.T().Mask());
  Changed();
}

TColor TCanvas::Pixels(int lx, int ly) const
{
  const Mapping map(*d_);
  const int x = map.X(lx), y = map.Y(ly);
  if (d_->image == nullptr || x < 0 || y < 0 || x >= d_->image->width() || y >= d_->image->height())
    return -1;
  const Target t(static_cast<const QImage&>(*d_->image));
  return FromQRgb(t.Decode(t.Get(x, y)));
}

void TCanvas::SetPixels(int lx, int ly, TColor color)
{
  Painter p(*d_);
  const int x = p.Map().X(lx), y = p.Map().Y(ly);
  if (!p.Valid() || !p.InClip(x, y))
    return;
  Changing();
  p.T().Put(x, y, p.T().EncodeColor(color));
  Changed();
}

// ---- Text ----------------------------------------------------------------------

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

// Text cell at (x, y) turned by the font's orientation about (x, y); the
// background paints the cell when opaque. bounds limits the pixels touched.
// Position and bounds are in device pixels; the font is scaled with the mapping.
void PaintText(Painter& p, const TFont& logicalFont, int x, int y, const std::string& text, bool opaque,
               const TRect& bounds)
{
  TFont font;
  font.SetPixelsPerInch(logicalFont.PixelsPerInch());
  font.Assign(&logicalFont);
  font.SetHeight(p.Map().Length(logicalFont.Height()));
  FontEntry& entry = CachedFont(font);
  const QFont qf = entry.font;
  const QFontMetrics fm = entry.metrics;
  const QString qs = QString::fromStdString(text);
  const int w = entry.Width(text);
  const int h = fm.ascent() + fm.descent();
  const double angle = font.Orientation() / 10.0;
  QTransform turn;
  turn.translate(x, y);
  turn.rotate(-angle);
  const QRect cell = turn.mapRect(QRectF(0, 0, w, h)).toAlignedRect().adjusted(-2, -2, 2, 2);
  TRect box{cell.left(), cell.top(), cell.right() + 1, cell.bottom() + 1};
  IntersectRect(box, box, bounds);
  box = p.Cut(box);
  if (IsRectEmpty(box))
    return;
  QImage scratch(box.Width(), box.Height(), QImage::Format_ARGB32_Premultiplied);
  scratch.fill(0);
  {
    QPainter qp(&scratch);
    qp.setRenderHint(QPainter::Antialiasing, false);
    qp.setRenderHint(QPainter::TextAntialiasing, false);
    qp.translate(-box.Left, -box.Top);
    qp.setTransform(turn, true);
    if (opaque)
      qp.fillRect(QRect(0, 0, w, h), QColor::fromRgba(kTextPaper));
    qp.setFont(qf);
    qp.setPen(QColor::fromRgba(kTextInk));
    qp.drawText(QPointF(0, fm.ascent()), qs);
  }
  const std::uint32_t ink = p.T().EncodeColor(font.Color());
  const std::uint32_t paper = p.BrushRaw();
  for (int row = 0; row < scratch.height(); ++row) {
    const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(row));
    for (int col = 0; col < scratch.width(); ++col) {
      if (line[col] == kTextInk)
        p.T().Put(box.Left + col, box.Top + row, ink);
      else if (line[col] == kTextPaper)
        p.T().Put(box.Left + col, box.Top + row, paper);
    }
  }
}

}  // namespace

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

// ---- Block transfers -----------------------------------------------------------

namespace {

struct BlitOptions {
  TCopyMode mode = cmSrcCopy;
  TCanvas::TStretchMode stretch = TCanvas::smColorOnColor;
  bool transparent = false;
  QRgb transparentColor = 0;
};

// Copies srcRect of src onto dest of the painter's image, scaled by pixel
// picking (or averaging with smHalftone); a reversed rectangle mirrors.
void Blit(Painter& p, const TRect& dest, const QImage& srcImage, const TRect& srcRect, const BlitOptions& opt)
{
  const int dw = std::abs(dest.Width()), dh = std::abs(dest.Height());
  const int sw = std::abs(srcRect.Width()), sh = std::abs(srcRect.Height());
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0)
    return;
  const bool flipX = (dest.Width() < 0) != (srcRect.Width() < 0);
  const bool flipY = (dest.Height() < 0) != (srcRect.Height() < 0);
  const TRect nd = Normalized(dest.Left, dest.Top, dest.Right, dest.Bottom);
  const TRect ns = Normalized(srcRect.Left, srcRect.Top, srcRect.Right, srcRect.Bottom);
  const TRect area = p.Cut(nd);
  if (IsRectEmpty(area))
    return;
  const Target src(srcImage);
  Target& dst = p.T();
  const auto code = static_cast<std::uint8_t>((opt.mode >> 16) & 0xFF);
  const bool plainCopy = code == 0xCC;
  const std::uint32_t pattern = p.BrushRaw();
  const bool average = opt.stretch == TCanvas::smHalftone && (sw > dw || sh > dh);

  auto sourceColor = [&](int u, int v, QRgb& out) {
    // u, v: position within the destination rectangle after mirroring.
    if (!average) {
      const int sx = ns.Left + static_cast<int>((2LL * u + 1) * sw / (2LL * dw));
      const int sy = ns.Top + static_cast<int>((2LL * v + 1) * sh / (2LL * dh));
      if (sx < 0 || sy < 0 || sx >= src.Width() || sy >= src.Height())
        return false;
      out = src.Decode(src.Get(sx, sy));
      return true;
    }
    const int x0 = ns.Left + static_cast<int>(static_cast<long long>(u) * sw / dw);
    const int x1 = std::max(x0 + 1, ns.Left + static_cast<int>(static_cast<long long>(u + 1) * sw / dw));
    const int y0 = ns.Top + static_cast<int>(static_cast<long long>(v) * sh / dh);
    const int y1 = std::max(y0 + 1, ns.Top + static_cast<int>(static_cast<long long>(v + 1) * sh / dh));
    long r = 0, g = 0, b = 0, n = 0;
    for (int yy = std::max(y0, 0); yy < std::min(y1, src.Height()); ++yy) {
      for (int xx = std::max(x0, 0); xx < std::min(x1, src.Width()); ++xx) {
        const QRgb c = src.Decode(src.Get(xx, yy));
        r += qRed(c);
        g += qGreen(c);
        b += qBlue(c);
        ++n;
      }
    }
    if (n == 0)
      return false;
    out = qRgb(static_cast<int>((r + n / 2) / n), static_cast<int>((g + n / 2) / n), static_cast<int>((b + n / 2) / n));
    return true;
  };

  for (int y = area.Top; y < area.Bottom; ++y) {
    const int v = flipY ? dh - 1 - (y - nd.Top) : y - nd.Top;
    for (int x = area.Left; x < area.Right; ++x) {
      const int u = flipX ? dw - 1 - (x - nd.Left) : x - nd.Left;
      QRgb c = 0;
      if (!sourceColor(u, v, c))
        continue;
      if (opt.transparent && (c & 0xFFFFFFu) == (opt.transparentColor & 0xFFFFFFu))
        continue;
      const std::uint32_t s = dst.Encode(c);
      if (plainCopy)
        dst.Put(x, y, s);
      else
        dst.Put(x, y, Rop3(code, pattern, s, dst.Get(x, y)) & dst.Mask());
    }
  }
}

}  // namespace

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect)
{
  Painter p(*d_);
  if (!p.Valid() || source.d_->image == nullptr)
    return;
  Changing();
  BlitOptions opt;
  opt.mode = d_->copyMode;
  opt.stretch = d_->stretchMode;
  // Copying within one image reads from a snapshot, so overlaps come out right.
  const QImage src = source.d_->image == d_->image ? d_->image->copy() : *source.d_->image;
  Blit(p, p.Map().Dev(dest), src, Mapping(*source.d_).Dev(srcRect), opt);
  Changed();
}

void TCanvas::Draw(int x, int y, const TGraphic* graphic)
{
  if (graphic == nullptr || graphic->Empty())
    return;
  const Mapping map(*d_);
  graphic->Draw(*this, map.Dev(Rect(x, y, x + graphic->Width(), y + graphic->Height())));
}

void TCanvas::StretchDraw(const TRect& dest, const TGraphic* graphic)
{
  if (graphic == nullptr || graphic->Empty())
    return;
  graphic->Draw(*this, Mapping(*d_).Dev(dest));
}

TRect TCanvas::ClipRect() const
{
  TRect r{0, 0, Width(), Height()};
  if (d_->hasClip)
    IntersectRect(r, r, d_->clip);
  const TRect log = Mapping(*d_).Log(r);
  return Normalized(log.Left, log.Top, log.Right, log.Bottom);
}

void TCanvas::SetClipRect(const TRect& rect)
{
  const TRect dev = Mapping(*d_).Dev(rect);
  d_->hasClip = true;
  d_->clip = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
}

TCanvas::TMapMode TCanvas::MapMode() const { return d_->mapMode; }
void TCanvas::SetMapMode(TMapMode mode) { d_->mapMode = mode; }
void TCanvas::SetWindowExt(int cx, int cy) { d_->windowExt = {cx, cy}; }
void TCanvas::SetViewportExt(int cx, int cy) { d_->viewportExt = {cx, cy}; }
void TCanvas::SetViewportOrg(int x, int y) { d_->viewportOrg = {x, y}; }
TPoint TCanvas::ViewportOrg() const { return d_->viewportOrg; }

void TCanvas::ResetMapping()
{
  d_->mapMode = mmText;
  d_->windowExt = {1, 1};
  d_->viewportExt = {1, 1};
  d_->viewportOrg = {0, 0};
}

void TCanvas::ResetClip()
{
  d_->hasClip = false;
}

bool TCanvas::HasClip() const
{
  return d_->hasClip;
}

void BindCanvas(TCanvas& canvas, QImage* image)
{
  canvas.Data()->image = image;
}

void SetCanvasPrinter(TCanvas& canvas, bool printer)
{
  canvas.Data()->printer = printer;
}

TPoint CanvasToDevice(const TCanvas& canvas, const TPoint& logical)
{
  return Mapping(*canvas.Data()).Dev(logical);
}

int CanvasLengthToDevice(const TCanvas& canvas, int length)
{
  return Mapping(*canvas.Data()).Length(length);
}

QImage* CanvasImage(const TCanvas& canvas)
{
  return canvas.Data()->image;
}

// ---- Graphics -----------------------------------------------------------------

namespace {

std::vector<std::uint8_t> ReadWholeFile(const std::string& fileName)
{
  std::ifstream in(fileName, std::ios::binary);
  if (!in)
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Through a temporary file: a failed save keeps the previous picture.
void WriteWholeFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes)
{
  SaveFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

void TGraphic::SetTransparent(bool transparent)
{
  if (transparent == transparent_)
    return;
  transparent_ = transparent;
  Changed();
}

void TGraphic::LoadFromFile(const std::string& fileName)
{
  LoadFromBytes(ReadWholeFile(fileName));
}

void TGraphic::SaveToFile(const std::string& fileName) const
{
  WriteWholeFile(fileName, SaveToBytes());
}

void TGraphic::LoadFromStream(TStream& stream)
{
  const std::int64_t count = std::max<std::int64_t>(stream.Size() - stream.Position(), 0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  if (count > 0)
    stream.ReadBuffer(bytes.data(), count);
  LoadFromBytes(bytes);
}

void TGraphic::SaveToStream(TStream& stream) const
{
  const std::vector<std::uint8_t> bytes = SaveToBytes();
  if (!bytes.empty())
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TGraphic::Changed()
{
  modified_ = true;
  if (OnChange)
    OnChange(this);
}

void TGraphic::Progress(TProgressStage stage, int percentDone)
{
  if (OnProgress)
    OnProgress(this, stage, percentDone, false, TRect{}, std::string());
}

// ---- Bitmaps -------------------------------------------------------------------

namespace {

QImage::Format QtFormat(TPixelFormat format)
{
  switch (format) {
  case pf1bit: return QImage::Format_Mono;
  case pf4bit:
  case pf8bit: return QImage::Format_Indexed8;
  case pf15bit: return QImage::Format_RGB555;
  case pf16bit: return QImage::Format_RGB16;
  case pf24bit: return QImage::Format_BGR888;
  default: return QImage::Format_RGB32;
  }
}

QList<QRgb> VgaPalette()
{
  static const TColor colors[16] = {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clSilver,
                                    clGray, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite};
  QList<QRgb> table;
  for (TColor c : colors)
    table.push_back(ToQRgb(c));
  return table;
}

// Sixteen basic colours, a 6 x 6 x 6 colour cube and a grey ramp.
QList<QRgb> DefaultPalette(TPixelFormat format)
{
  if (format == pf1bit)
    return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  QList<QRgb> table = VgaPalette();
  if (format == pf4bit)
    return table;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        table.push_back(qRgb(r * 51, g * 51, b * 51));
  for (int i = 1; table.size() < 256; ++i)
    table.push_back(qRgb(i * 10, i * 10, i * 10));
  return table;
}

// The pixels of src in the given format (indexed formats: the given table, or
// the default one when it is empty).
QImage ConvertTo(const QImage& src, TPixelFormat format, QList<QRgb> table = {})
{
  QImage out(src.width(), src.height(), QtFormat(format));
  if (out.format() == QImage::Format_Mono || out.format() == QImage::Format_Indexed8)
    out.setColorTable(table.isEmpty() ? DefaultPalette(format) : table);
  if (src.isNull())
    return out;
  const Target from(src);
  Target to(out);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x)
      to.Put(x, y, to.Encode(from.Decode(from.Get(x, y))));
  return out;
}

TPixelFormat FormatOf(const QImage& image)
{
  switch (image.format()) {
  case QImage::Format_Mono: return pf1bit;
  case QImage::Format_Indexed8: return pf8bit;
  case QImage::Format_RGB555: return pf15bit;
  case QImage::Format_RGB16: return pf16bit;
  case QImage::Format_BGR888: return pf24bit;
  default: return pf32bit;
  }
}

bool Supported(QImage::Format f)
{
  return f == QImage::Format_Mono || f == QImage::Format_Indexed8 || f == QImage::Format_RGB555 ||
         f == QImage::Format_RGB16 || f == QImage::Format_BGR888 || f == QImage::Format_RGB32;
}

}  // namespace

TBitmap::TBitmap() : d_(std::make_unique<TBitmapData>())
{
  BindCanvas(d_->canvas, &d_->image);
}

TBitmap::TBitmap(int width, int height) : TBitmap()
{
  SetSize(width, height);
}

TBitmap::~TBitmap() = default;

void TBitmap::Assign(const TPersistent* source)
{
  if (source == nullptr) {
    d_->image = QImage();
    Changed();
    return;
  }
  if (const auto* bmp = dynamic_cast<const TBitmap*>(source)) {
    if (bmp == this)
      return;
    d_->image = bmp->d_->image.copy();
    d_->format = bmp->d_->format;
    d_->transparentColor = bmp->d_->transparentColor;
    d_->transparentMode = bmp->d_->transparentMode;
    TGraphic::SetTransparent(bmp->Transparent());
    Changed();
    return;
  }
  if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
    SetBitmapImage(*this, GraphicToImage(*graphic));
    return;
  }
  TGraphic::Assign(source);
}

int TBitmap::Width() const { return d_->image.isNull() ? d_->emptySize.cx : d_->image.width(); }
int TBitmap::Height() const { return d_->image.isNull() ? d_->emptySize.cy : d_->image.height(); }
void TBitmap::SetWidth(int width) { SetSize(width, Height()); }
void TBitmap::SetHeight(int height) { SetSize(Width(), height); }
bool TBitmap::Empty() const { return d_->image.isNull(); }
TPixelFormat TBitmap::PixelFormat() const { return d_->format; }

void TBitmap::SetSize(int width, int height)
{
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == Width() && height == Height())
    return;
  if (width == 0 || height == 0) {
    d_->image = QImage();
    d_->emptySize = {width, height};
    Changed();
    return;
  }
  d_->emptySize = {0, 0};
  QImage fresh(width, height, QtFormat(d_->format));
  if (fresh.isNull())
    throw EOutOfMemory("Not enough memory for a bitmap of " + IntToStr(width) + " x " + IntToStr(height));
  if (fresh.format() == QImage::Format_Mono || fresh.format() == QImage::Format_Indexed8)
    fresh.setColorTable(d_->image.isNull() ? DefaultPalette(d_->format) : d_->image.colorTable());
  // New pixels take the canvas's brush colour; the old picture stays top left.
  Target t(fresh);
  const std::uint32_t paper = t.EncodeColor(d_->canvas.Brush()->Color());
  for (int x = 0; x < width; ++x)
    t.Put(x, 0, paper);
  for (int y = 1; y < height; ++y)
    std::memcpy(fresh.scanLine(y), fresh.constScanLine(0), static_cast<std::size_t>(fresh.bytesPerLine()));
  if (!d_->image.isNull()) {
    const int w = std::min(width, Width()), h = std::min(height, Height());
    const Target old(static_cast<const QImage&>(d_->image));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        t.Put(x, y, old.Get(x, y));
  }
  d_->image = fresh;
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
  if (format == pfCustom)
    throw EInvalidGraphicOperation("Invalid pixel format");
  if (format == d_->format)
    return;
  const bool sameStorage = QtFormat(format) == QtFormat(d_->format) && format != pf4bit && d_->format != pf4bit;
  d_->format = format;
  if (d_->image.isNull() || sameStorage)
    return;
  d_->image = ConvertTo(d_->image, format);
  Changed();
}

std::vector<TColor> TBitmap::Palette() const
{
  std::vector<TColor> colors;
  for (QRgb c : d_->image.colorTable())
    colors.push_back(FromQRgb(c));
  return colors;
}

void TBitmap::SetPalette(const std::vector<TColor>& colors)
{
  if (d_->format != pf1bit && d_->format != pf4bit && d_->format != pf8bit)
    return;
  const std::size_t limit = d_->format == pf1bit ? 2 : d_->format == pf4bit ? 16 : 256;
  QList<QRgb> table;
  for (std::size_t i = 0; i < colors.size() && i < limit; ++i)
    table.push_back(ToQRgb(colors[i]));
  if (table.isEmpty())
    return;
  if (d_->image.isNull())
    return;
  // Indexes stay; only their colours change (pixels beyond the table become 0).
  const int n = static_cast<int>(table.size());
  Target t(d_->image);
  for (int y = 0; y < Height(); ++y)
    for (int x = 0; x < Width(); ++x)
      if (static_cast<int>(t.Get(x, y)) >= n)
        t.Put(x, y, 0);
  d_->image.setColorTable(table);
  Changed();
}

TCanvas* TBitmap::Canvas() { return &d_->canvas; }

std::uint8_t* TBitmap::ScanLine(int row)
{
  if (row < 0 || row >= Height())
    throw EInvalidGraphicOperation("Scan line index out of range");
  return d_->image.scanLine(row);
}

const std::uint8_t* TBitmap::ScanLine(int row) const
{
  if (row < 0 || row >= Height())
    throw EInvalidGraphicOperation("Scan line index out of range");
  return d_->image.constScanLine(row);
}

int TBitmap::BytesPerLine() const
{
  return d_->image.isNull() ? 0 : static_cast<int>(d_->image.bytesPerLine());
}

TColor TBitmap::TransparentColor() const
{
  if (d_->transparentMode == tmFixed)
    return d_->transparentColor;
  if (Empty())
    return clDefault;
  return d_->canvas.Pixels(0, Height() - 1);
}

void TBitmap::SetTransparentColor(TColor color)
{
  d_->transparentColor = color;
  d_->transparentMode = color == clDefault ? tmAuto : tmFixed;
  Changed();
}

TTransparentMode TBitmap::TransparentMode() const { return d_->transparentMode; }

void TBitmap::SetTransparentMode(TTransparentMode mode)
{
  d_->transparentMode = mode;
  Changed();
}

void TBitmap::SaveToPngFile(const std::string& fileName) const
{
  const QImage rgb = ConvertTo(d_->image, pf32bit);
  QByteArray png;
  QBuffer buffer(&png);
  if (rgb.isNull() || !buffer.open(QIODevice::WriteOnly) || !rgb.save(&buffer, "PNG"))
    throw EFCreateError("Cannot create file \"" + fileName + "\"");
  SaveFileAtomically(fileName, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

void TBitmap::SaveToFile(const std::string& fileName) const
{
  const std::string ext = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : std::string();
  const bool png = ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'n' &&
                   (ext[3] | 0x20) == 'g';
  if (png)
    SaveToPngFile(fileName);
  else
    TGraphic::SaveToFile(fileName);
}

void TBitmap::LoadFromPngFile(const std::string& fileName)
{
  const std::vector<std::uint8_t> bytes = ReadWholeFile(fileName);
  QImage image;
  if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"))
    throw EInvalidGraphic("\"" + fileName + "\" is no PNG picture");
  SetBitmapImage(*this, image);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& dest) const
{
  if (!Empty())
    DrawImage(canvas, dest, d_->image, Transparent(), TransparentColor());
}

void DrawImage(TCanvas& canvas, const TRect& deviceDest, const QImage& image, bool transparent, TColor transparentColor)
{
  Painter p(*canvas.Data());
  if (!p.Valid() || image.isNull())
    return;
  BlitOptions opt;
  opt.mode = canvas.CopyMode();
  opt.stretch = canvas.StretchMode();
  opt.transparent = transparent;
  opt.transparentColor = ToQRgb(transparentColor);
  Blit(p, deviceDest, image, {0, 0, image.width(), image.height()}, opt);
}

QImage& BitmapImage(TBitmap& bitmap) { return bitmap.Data()->image; }
const QImage& BitmapImage(const TBitmap& bitmap) { return bitmap.Data()->image; }

void SetBitmapImage(TBitmap& bitmap, const QImage& image)
{
  TBitmapData& d = *bitmap.Data();
  if (image.isNull()) {
    d.image = QImage();
  } else if (Supported(image.format())) {
    d.image = image;
    d.format = FormatOf(image);
  } else {
    d.image = image.convertToFormat(QImage::Format_RGB32);
    d.format = pf32bit;
  }
  if (bitmap.OnChange)
    bitmap.OnChange(&bitmap);
}

QImage GraphicToImage(const TGraphic& graphic)
{
  if (const auto* bmp = dynamic_cast<const TBitmap*>(&graphic))
    return ConvertTo(bmp->Data()->image, pf32bit);
  if (graphic.Empty())
    return QImage();
  TBitmap canvasOwner(graphic.Width(), graphic.Height());
  canvasOwner.Canvas()->Draw(0, 0, &graphic);
  return canvasOwner.Data()->image;
}

// ---- BMP files -----------------------------------------------------------------

namespace {
std::atomic<std::int64_t> maxPicturePixels{100'000'000};
}

std::int64_t TGraphic::MaxPixels() { return maxPicturePixels.load(); }

void TGraphic::SetMaxPixels(std::int64_t pixels) { maxPicturePixels.store(std::max<std::int64_t>(pixels, 1)); }

namespace {

const char* const kBadBitmap = "Bitmap image is not valid";

class ByteReader {
public:
  explicit ByteReader(const std::vector<std::uint8_t>& bytes) : b_(bytes) {}
  bool Has(std::size_t offset, std::size_t count) const { return offset <= b_.size() && count <= b_.size() - offset; }
  std::uint32_t U8(std::size_t o) const { return At(o, 1)[0]; }
  std::uint32_t U16(std::size_t o) const
  {
    const std::uint8_t* p = At(o, 2);
    return p[0] | (p[1] << 8);
  }
  std::uint32_t U32(std::size_t o) const
  {
    const std::uint8_t* p = At(o, 4);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  std::int32_t I32(std::size_t o) const { return static_cast<std::int32_t>(U32(o)); }
  const std::uint8_t* At(std::size_t offset, std::size_t count) const
  {
    if (!Has(offset, count))
      throw EInvalidGraphic(kBadBitmap);
    return b_.data() + offset;
  }
  std::size_t Size() const { return b_.size(); }

private:
  const std::vector<std::uint8_t>& b_;
};

int MaskShift(std::uint32_t mask)
{
  int shift = 0;
  while (mask != 0 && (mask & 1u) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

int MaskBits(std::uint32_t mask)
{
  mask >>= MaskShift(mask);
  int bits = 0;
  while ((mask & 1u) != 0) {
    mask >>= 1;
    ++bits;
  }
  return bits;
}

int Channel(std::uint32_t value, std::uint32_t mask)
{
  if (mask == 0)
    return 0;
  const int bits = MaskBits(mask);
  const std::uint32_t v = (value & mask) >> MaskShift(mask);
  if (bits >= 8)
    return static_cast<int>(v >> (bits - 8));
  return static_cast<int>((v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}

// Expands run-length coded indexes (4 or 8 bits) into the rows of image, an
// 8-bit indexed picture; stored rows run bottom-up. A few bytes can skip over
// any number of pixels, so the picture's size is bounded by the pixel limit
// alone, and the decoder writes into it directly.
void DecodeRle(const ByteReader& in, std::size_t pos, int bpp, QImage& image)
{
  const int width = image.width(), height = image.height();
  image.fill(0);
  int x = 0, y = 0;
  auto put = [&](std::uint32_t index) {
    if (x < width)
      image.scanLine(height - 1 - y)[x++] = static_cast<uchar>(index);
  };
  while (in.Has(pos, 2) && y < height) {
    const std::uint32_t count = in.U8(pos), value = in.U8(pos + 1);
    pos += 2;
    if (count > 0) {
      for (std::uint32_t i = 0; i < count && x < width; ++i)
        put(bpp == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 15));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      x = std::min(x + static_cast<int>(in.U8(pos)), width);
      y += static_cast<int>(in.U8(pos + 1));
      pos += 2;
    } else {  // literal run
      const std::size_t bytes = bpp == 8 ? value : (value + 1) / 2;
      const std::uint8_t* p = in.At(pos, bytes);
      for (std::uint32_t i = 0; i < value && x < width; ++i)
        put(bpp == 8 ? p[i] : (i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 15));
      pos += (bytes + 1) & ~static_cast<std::size_t>(1);
    }
  }
}

// A picture of width x height pixels in format; EInvalidGraphic when the
// memory cannot be had.
QImage NewImage(int width, int height, QImage::Format format)
{
  QImage image(width, height, format);
  if (image.isNull())
    throw EInvalidGraphic(kBadBitmap);
  return image;
}

QImage DecodeBmp(const std::vector<std::uint8_t>& bytes, TPixelFormat& format)
{
  const ByteReader in(bytes);
  if (!in.Has(0, 26) || bytes[0] != 'B' || bytes[1] != 'M')
    throw EInvalidGraphic(kBadBitmap);
  const std::size_t bitsOffset = in.U32(10);
  const std::uint32_t headerSize = in.U32(14);
  int width = 0, height = 0, bpp = 0;
  std::uint32_t compression = 0, colorsUsed = 0;
  std::size_t paletteEntry = 4;
  if (headerSize == 12) {
    width = static_cast<int>(in.U16(18));
    height = static_cast<int>(in.U16(20));
    bpp = static_cast<int>(in.U16(24));
    paletteEntry = 3;
  } else if (headerSize >= 40) {
    width = in.I32(18);
    height = in.I32(22);
    bpp = static_cast<int>(in.U16(28));
    compression = in.U32(30);
    colorsUsed = in.U32(46);
  } else {
    throw EInvalidGraphic(kBadBitmap);
  }
  const bool topDown = height < 0;
  if (height == std::numeric_limits<std::int32_t>::min())
    throw EInvalidGraphic(kBadBitmap);
  height = std::abs(height);
  if (width <= 0 || height <= 0)
    throw EInvalidGraphic(kBadBitmap);
  if (static_cast<std::int64_t>(width) * height > TGraphic::MaxPixels())
    throw EInvalidGraphic("Bitmap image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is larger than the limit of " + std::to_string(TGraphic::MaxPixels()) +
                          " pixels");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    throw EInvalidGraphic(kBadBitmap);
  const bool rle = compression == 1 || compression == 2;
  if (compression > 3 || (compression == 1 && bpp != 8) || (compression == 2 && bpp != 4) ||
      (compression == 3 && bpp != 16 && bpp != 32) || (rle && topDown))
    throw EInvalidGraphic(kBadBitmap);

  std::size_t afterHeader = 14 + headerSize;
  std::uint32_t rMask = 0, gMask = 0, bMask = 0;
  if (compression == 3) {
    const std::size_t at = headerSize >= 52 ? 54 : afterHeader;
    rMask = in.U32(at);
    gMask = in.U32(at + 4);
    bMask = in.U32(at + 8);
    if (headerSize < 52)
      afterHeader += 12;
  } else if (bpp == 16) {
    rMask = 0x7C00;
    gMask = 0x03E0;
    bMask = 0x001F;
  } else if (bpp == 32) {
    rMask = 0xFF0000;
    gMask = 0xFF00;
    bMask = 0xFF;
  }

  QList<QRgb> table;
  if (bpp <= 8) {
    const std::uint32_t maxColors = 1u << bpp;
    const std::uint32_t n = colorsUsed == 0 || colorsUsed > maxColors ? maxColors : colorsUsed;
    const std::uint8_t* p = in.At(afterHeader, n * paletteEntry);
    for (std::uint32_t i = 0; i < n; ++i)
      table.push_back(qRgb(p[i * paletteEntry + 2], p[i * paletteEntry + 1], p[i * paletteEntry]));
  }

  const int w = width, h = height;
  auto rowOf = [&](int storedRow) { return topDown ? storedRow : h - 1 - storedRow; };
  QImage image;
  if (bpp <= 8) {
    format = bpp == 1 ? pf1bit : bpp == 4 ? pf4bit : pf8bit;
    // Every index the pixels can hold gets a colour.
    while (table.size() < (1 << bpp))
      table.push_back(qRgb(0, 0, 0));
    if (rle) {
      image = NewImage(w, h, QImage::Format_Indexed8);
      image.setColorTable(table);
      DecodeRle(in, bitsOffset, bpp, image);
      return image;
    }
    const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
    const std::uint8_t* data = in.At(bitsOffset, stride * h);
    image = NewImage(w, h, bpp == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
    image.setColorTable(table);
    for (int sr = 0; sr < h; ++sr) {
      const std::uint8_t* src = data + stride * sr;
      uchar* line = image.scanLine(rowOf(sr));
      if (bpp == 1) {
        std::memcpy(line, src, (static_cast<std::size_t>(w) + 7) / 8);
        continue;
      }
      for (int x = 0; x < w; ++x)
        line[x] = bpp == 8 ? src[x] : ((x % 2 == 0) ? src[x / 2] >> 4 : src[x / 2] & 15);
    }
    return image;
  }

  const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
  const std::uint8_t* data = in.At(bitsOffset, stride * h);
  if (bpp == 24) {
    format = pf24bit;
    image = NewImage(w, h, QImage::Format_BGR888);
    for (int sr = 0; sr < h; ++sr)
      std::memcpy(image.scanLine(rowOf(sr)), data + stride * sr, static_cast<std::size_t>(w) * 3);
    return image;
  }
  if (bpp == 16 && rMask == 0x7C00 && gMask == 0x03E0 && bMask == 0x001F) {
    format = pf15bit;
    image = NewImage(w, h, QImage::Format_RGB555);
  } else if (bpp == 16 && rMask == 0xF800 && gMask == 0x07E0 && bMask == 0x001F) {
    format = pf16bit;
    image = NewImage(w, h, QImage::Format_RGB16);
  }
  if (!image.isNull()) {
    for (int sr = 0; sr < h; ++sr)
      std::memcpy(image.scanLine(rowOf(sr)), data + stride * sr, static_cast<std::size_t>(w) * 2);
    return image;
  }
  format = pf32bit;
  image = NewImage(w, h, QImage::Format_RGB32);
  for (int sr = 0; sr < h; ++sr) {
    const std::uint8_t* src = data + stride * sr;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(rowOf(sr)));
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = bpp == 16 ? static_cast<std::uint32_t>(src[2 * x] | (src[2 * x + 1] << 8))
                                        : static_cast<std::uint32_t>(src[4 * x] | (src[4 * x + 1] << 8) |
                                                                     (src[4 * x + 2] << 16) |
                                                                     (static_cast<std::uint32_t>(src[4 * x + 3]) << 24));
      line[x] = qRgb(Channel(v, rMask), Channel(v, gMask), Channel(v, bMask));
    }
  }
  return image;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

std::vector<std::uint8_t> EncodeBmp(const QImage& image, TPixelFormat format)
{
  if (image.isNull())
    return {};
  const int w = image.width(), h = image.height();
  int bpp = 32;
  switch (format) {
  case pf1bit: bpp = 1; break;
  case pf4bit: bpp = 4; break;
  case pf8bit: bpp = 8; break;
  case pf15bit:
  case pf16bit: bpp = 16; break;
  case pf24bit: bpp = 24; break;
  default: bpp = 32; break;
  }
  const bool bitFields = format == pf16bit;
  QList<QRgb> table;
  if (bpp <= 8) {
    table = image.colorTable();
    const int limit = 1 << bpp;
    while (table.size() > limit)
      table.pop_back();
  }
  const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
  const std::size_t headerBytes = 14 + 40 + (bitFields ? 12 : 0) + table.size() * 4;
  const std::size_t total = headerBytes + stride * h;
  std::vector<std::uint8_t> out;
  out.reserve(total);
  out.push_back('B');
  out.push_back('M');
  PutU32(out, static_cast<std::uint32_t>(total));
  PutU32(out, 0);
  PutU32(out, static_cast<std::uint32_t>(headerBytes));
  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(w));
  PutU32(out, static_cast<std::uint32_t>(h));
  PutU16(out, 1);
  PutU16(out, static_cast<std::uint32_t>(bpp));
  PutU32(out, bitFields ? 3 : 0);
  PutU32(out, static_cast<std::uint32_t>(stride * h));
  PutU32(out, 3780);  // 96 pixels per inch
  PutU32(out, 3780);
  PutU32(out, static_cast<std::uint32_t>(table.size()));
  PutU32(out, 0);
  if (bitFields) {
    PutU32(out, 0xF800);
    PutU32(out, 0x07E0);
    PutU32(out, 0x001F);
  }
  for (QRgb c : table) {
    out.push_back(static_cast<std::uint8_t>(qBlue(c)));
    out.push_back(static_cast<std::uint8_t>(qGreen(c)));
    out.push_back(static_cast<std::uint8_t>(qRed(c)));
    out.push_back(0);
  }
  std::vector<std::uint8_t> row(stride);
  for (int y = h - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    const uchar* line = image.constScanLine(y);
    switch (bpp) {
    case 1: std::memcpy(row.data(), line, (static_cast<std::size_t>(w) + 7) / 8); break;
    case 4:
      for (int x = 0; x < w; ++x)
        row[x / 2] |= static_cast<std::uint8_t>((line[x] & 15) << (x % 2 == 0 ? 4 : 0));
      break;
    case 8: std::memcpy(row.data(), line, static_cast<std::size_t>(w)); break;
    case 16: std::memcpy(row.data(), line, static_cast<std::size_t>(w) * 2); break;
    case 24: std::memcpy(row.data(), line, static_cast<std::size_t>(w) * 3); break;
    default:
      for (int x = 0; x < w; ++x) {
        std::memcpy(row.data() + 4 * x, line + 4 * x, 3);
        row[4 * x + 3] = 0;
      }
      break;
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

void TBitmap::LoadFromBytes(const std::vector<std::uint8_t>& bytes)
{
  Progress(psStarting, 0);
  if (bytes.empty()) {
    d_->image = QImage();
  } else {
    TPixelFormat format = pf24bit;
    QImage image = DecodeBmp(bytes, format);
    d_->image = image;
    d_->format = format;
  }
  Progress(psEnding, 100);
  Changed();
}

std::vector<std::uint8_t> TBitmap::SaveToBytes() const
{
  return EncodeBmp(d_->image, d_->format);
}

// ---- Pictures ------------------------------------------------------------------

namespace {

std::string LowerExtension(const std::string& fileName)
{
  const std::size_t slash = fileName.find_last_of('/');
  const std::size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return std::string();
  std::string ext = fileName.substr(dot);
  for (char& c : ext)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::unique_ptr<TGraphic> CloneGraphic(const TGraphic* graphic)
{
  if (graphic == nullptr)
    return nullptr;
  std::unique_ptr<TGraphic> copy;
  if (dynamic_cast<const TJPEGImage*>(graphic) != nullptr)
    copy = std::make_unique<TJPEGImage>();
  else
    copy = std::make_unique<TBitmap>();
  copy->Assign(graphic);
  return copy;
}

}  // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Assign(const TPersistent* source)
{
  if (source == nullptr) {
    SetGraphic(nullptr);
    return;
  }
  if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
    if (picture != this)
      SetGraphic(picture->Graphic());
    return;
  }
  if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
    SetGraphic(graphic);
    return;
  }
  TPersistent::Assign(source);
}

void TPicture::SetGraphic(const TGraphic* graphic)
{
  graphic_ = CloneGraphic(graphic);
  Changed();
}

TBitmap* TPicture::Bitmap()
{
  if (dynamic_cast<TBitmap*>(graphic_.get()) == nullptr) {
    graphic_ = std::make_unique<TBitmap>();
    Changed();
  }
  return static_cast<TBitmap*>(graphic_.get());
}

int TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }
int TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

void TPicture::LoadFromFile(const std::string& fileName)
{
  const std::string ext = LowerExtension(fileName);
  std::unique_ptr<TGraphic> graphic;
  if (ext == ".bmp")
    graphic = std::make_unique<TBitmap>();
  else if (ext == ".jpg" || ext == ".jpeg")
    graphic = std::make_unique<TJPEGImage>();
  else
    throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
  graphic->LoadFromFile(fileName);
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::SaveToFile(const std::string& fileName) const
{
  if (graphic_)
    graphic_->SaveToFile(fileName);
}

void TPicture::Changed()
{
  if (OnChange)
    OnChange(this);
}

}  // namespace vrk

/*
 * Resolves colours, does rectangle arithmetic and rounded integer scaling, and keeps the pen,
 * brush and font settings of a canvas. It also turns a font's settings into a Qt font, kept in a
 * small cache. System colours come from a fixed table, never from the desktop theme. Most setters
 * return early when given the current value; otherwise they store it and call Changed, which fires
 * OnChange. CachedFont builds missing entries through MakeQFont, which looks up installed families
 * once, and it registers a post-routine that empties the cache before the application object is
 * destroyed.
 */
#include "platform/graphics.h"

#include "platform/graphics_p.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>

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

// Top bit set marks a system colour whose low byte indexes kSystemColors; an index past the table
// gives clBlack. Example: clHighlight is 0x8000000D, index 13, giving 0x800000. Plain colours lose
// their top byte, so clNone (0x1FFFFFFF) gives 0xFFFFFF and clDefault (0x20000000) gives 0.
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
  // Linear scan with the first match winning, so 0x808080 reports "clGray" rather than "clDkGray".
  for (const NamedColor& nc : kColorNames) {
    if (nc.color == color)
      return nc.name;
  }
  // Unnamed values show the full 32-bit value, so a flag in the top byte stays visible.
  return "$" + IntToHex(static_cast<std::uint32_t>(color), 8);
}

// System colours are resolved first, then the B, G, R components are repacked in Qt's order; qRgb
// makes the result opaque.
QRgb ToQRgb(TColor color)
{
  const TColor c = ColorToRGB(color);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQRgb(QRgb rgb)
{
  // Alpha is dropped; the result is always a plain colour.
  return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// ---- Geometry ------------------------------------------------------------------

bool PtInRect(const TRect& rect, const TPoint& p)
{
  // Right and Bottom are exclusive: for Rect(0, 0, 10, 10), (9, 9) is inside and (10, 0) is not.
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
  // Example: a = (0, 0, 5, 5) and b = (10, 10, 20, 20) give (10, 10, 5, 5), which is empty, so
  // dest becomes all zeros and the result is false.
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
  // The product is taken in 64 bits so a * b cannot overflow. Half the divisor is added to the
  // magnitude, which rounds halves away from zero. Example: MulDiv(8, 96, 72) is (768 + 36) / 72 =
  // 11, and MulDiv(-11, 72, 96) is -((792 + 48) / 96) = -8.
  const std::int64_t num = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = std::abs(static_cast<std::int64_t>(c)) / 2;
  const bool negative = (num < 0) != (c < 0);
  const std::int64_t q = (std::abs(num) + half) / std::abs(static_cast<std::int64_t>(c));
  return ClampToInt(negative ? -q : q);
}

// ---- Pens, brushes, fonts ----------------------------------------------------

void TGraphicsObject::Changed()
{
  // Does nothing when no handler is set.
  if (OnChange)
    OnChange(this);
}

void TPen::Assign(const TPersistent* source)
{
  // Sources of another class go to the base Assign. A pen copies all four fields and fires Changed
  // once, even when nothing differed; OnChange is not copied.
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
  // The clamp comes before the comparison, so SetWidth(0) on a pen of width 1 fires nothing.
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
  // On a clear brush, setting any colour, even the current one, makes it solid and fires Changed.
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
  // Example for the height rule below: a source of Height -11 at 96 ppi is 8 points; copied into a
  // font at 144 ppi it becomes -MulDiv(8, 144, 72) = -16.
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
  // An empty name is ignored, so Name is never empty through this setter.
  if (name.empty() || name == name_)
    return;
  name_ = name;
  Changed();
}

int TFont::Size() const
{
  // Example: height -11 at 96 ppi gives 8. A positive (cell) height gives a negative size.
  return -MulDiv(height_, 72, pixelsPerInch_);
}

void TFont::SetSize(int points)
{
  // Points always become a negative height, that is a character height.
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
  // Zero or negative resolutions are ignored. Height is kept, so Size changes with the new
  // resolution.
  if (ppi <= 0 || ppi == pixelsPerInch_)
    return;
  pixelsPerInch_ = ppi;
  Changed();
}

namespace {

const char* const kFallbackFamily = "DejaVu Sans";

// The family list is read once, lowercased, under the mutex, so matching ignores case. Families
// installed after the first call are not seen.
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
  // Antialiasing is off so text follows the canvas's exact pixel rules.
  qf.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  qf.setHintingPreference(QFont::PreferFullHinting);
  qf.setBold((font.Style() & fsBold) != 0);
  qf.setItalic((font.Style() & fsItalic) != 0);
  qf.setUnderline((font.Style() & fsUnderline) != 0);
  qf.setStrikeOut((font.Style() & fsStrikeOut) != 0);
  if (font.Pitch() == fpFixed)
    qf.setFixedPitch(true);
  // A negative height is used directly as the em size in pixels. Zero means 8 points at the font's
  // resolution.
  int pixels = font.Height();
  if (pixels < 0) {
    pixels = -pixels;
  } else if (pixels > 0) {
    // A positive height is the whole cell: scale the em size to fit it.
    QFont probe(qf);
    // The cell height is measured at a 100-pixel em and the requested cell is scaled from it.
    // Example: height 20 with a measured cell of 116 gives lround(2000 / 116) = 17 pixels.
    probe.setPixelSize(100);
    const QFontMetricsF fm(probe);
    const double cell = fm.ascent() + fm.descent();
    pixels = cell > 0 ? static_cast<int>(std::lround(pixels * 100.0 / cell)) : pixels;
  } else {
    pixels = MulDiv(8, font.PixelsPerInch(), 72);
  }
  // A pixel size below 1 becomes 1.
  qf.setPixelSize(std::max(pixels, 1));
  return qf;
}

// Text-heavy drawing (chart labels) asks for the same few fonts over and
// over; building a Qt font and its metrics each time costs far more than the text.
std::mutex fontCacheLock;
// Entries are held by pointer, so references returned by CachedFont stay valid while the vector
// grows; an entry evicted at the limit is destroyed.
std::vector<std::unique_ptr<FontEntry>> fontCache;

// Qt fonts must go before the application object does.
void ClearFontCache()
{
  std::lock_guard<std::mutex> guard(fontCacheLock);
  fontCache.clear();
}

}  // namespace

FontEntry& CachedFont(const TFont& font)
{
  // The static initialiser registers the cleanup exactly once, even with concurrent first calls.
  static const bool registered = [] {
    qAddPostRoutine(ClearFontCache);
    return true;
  }();
  (void)registered;
  std::lock_guard<std::mutex> guard(fontCacheLock);
  auto& cache = fontCache;
  // Colour and orientation are not part of the key because MakeQFont does not use them.
  for (const auto& e : cache) {
    if (e->height == font.Height() && e->style == font.Style() && e->pitch == font.Pitch() &&
        e->ppi == font.PixelsPerInch() && e->name == font.Name())
      return *e;
  }
  constexpr std::size_t kLimit = 32;
  // The oldest inserted entry is evicted; a hit does not move an entry, so eviction follows
  // insertion order.
  if (cache.size() >= kLimit)
    cache.erase(cache.begin());
  const QFont qf = MakeQFont(font);
  cache.push_back(std::make_unique<FontEntry>(
      FontEntry{font.Name(), font.Height(), font.Style(), font.Pitch(), font.PixelsPerInch(), qf, QFontMetrics(qf), {}, {}, {}, {}, {}}));
  return *cache.back();
}

QFont ToQFont(const TFont& font)
{
  // Returns a copy of the cached Qt font, built on first use.
  return CachedFont(font).font;
}

}  // namespace vrk

/*
 * Records drawing on a TMetafileCanvas as EMF records built with libuemf. The same drawing also
 * reaches the white backing QImage through the base TCanvas. Each override first brings
 * TMetafileData's copy of the player's state (clip, raster op, background, pen, brush, font and
 * text colour) up to date, emitting records only for what changed. It then appends its own record
 * in device coordinates and finally calls the base method to paint the raster. The records collect
 * back to back in body, and SaveToBytes wraps them in a header and an EOF record through libuemf's
 * tracker. Object handles all come from the one handle table made by the constructor.
 */
#include "platform/metafile.h"

#include "platform/graphics_p.h"
#include "platform/safefile.h"

#include <QImage>
#include <QString>

#include <uemf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace vrk {

namespace {

// One UTF-16 unit of the face array is left for the terminating zero.
constexpr int kMaxFaceChars = U_LF_FACESIZE - 1;

// The defaulted equality lets a comparison of optionals detect any change that needs a new object
// selected.
struct PenKey {
  TColor color;
  TPenStyle style;
  int width;
  friend bool operator==(const PenKey&, const PenKey&) = default;
};

struct BrushKey {
  TColor color;
  TBrushStyle style;
  friend bool operator==(const BrushKey&, const BrushKey&) = default;
};

struct FontKey {
  std::string name;
  int height;
  TFontStyles style;
  int orientation;
  TFontPitch pitch;
  friend bool operator==(const FontKey&, const FontKey&) = default;
};

U_COLORREF ColorRef(TColor color)
{
  const TColor rgb = ColorToRGB(color);
  return colorref3_set(static_cast<uint8_t>(GetRValue(rgb)), static_cast<uint8_t>(GetGValue(rgb)),
                       static_cast<uint8_t>(GetBValue(rgb)));
}

// The table is indexed by the TPenMode value, so its 16 entries must follow that enum's order.
uint32_t Rop2(TPenMode mode)
{
  static constexpr uint32_t codes[] = {U_R2_BLACK,       U_R2_WHITE,      U_R2_NOP,         U_R2_NOT,
                                       U_R2_COPYPEN,     U_R2_NOTCOPYPEN, U_R2_MERGEPENNOT, U_R2_MASKPENNOT,
                                       U_R2_MERGENOTPEN, U_R2_MASKNOTPEN, U_R2_MERGEPEN,    U_R2_NOTMERGEPEN,
                                       U_R2_MASKPEN,     U_R2_NOTMASKPEN, U_R2_XORPEN,      U_R2_NOTXORPEN};
  return codes[mode];
}

uint32_t PenStyle(TPenStyle style)
{
  switch (style) {
  case psSolid: return U_PS_SOLID;
  case psDash: return U_PS_DASH;
  case psDot: return U_PS_DOT;
  case psDashDot: return U_PS_DASHDOT;
  case psDashDotDot: return U_PS_DASHDOTDOT;
  case psClear: return U_PS_NULL;
  case psInsideFrame: return U_PS_INSIDEFRAME;
  }
  // A value outside the listed styles falls back to a solid pen.
  return U_PS_SOLID;
}

int32_t Hatch(TBrushStyle style)
{
  switch (style) {
  case bsHorizontal: return U_HS_HORIZONTAL;
  case bsVertical: return U_HS_VERTICAL;
  case bsFDiagonal: return U_HS_FDIAGONAL;
  case bsBDiagonal: return U_HS_BDIAGONAL;
  case bsCross: return U_HS_CROSS;
  case bsDiagCross: return U_HS_DIAGCROSS;
  default: return 0;
  }
}

U_RECTL RectL(const TRect& r) { return rectl_set(pointl_set(r.Left, r.Top), pointl_set(r.Right, r.Bottom)); }

// Inclusive device bounds of what a record touches, widened by the pen.
U_RECTL BoundsOf(const std::vector<U_POINTL>& pts, int margin)
{
  // pts must not be empty; the callers pass at least two, one or four points. For example, (10,5)
  // and (2,8) with margin 2 give (0,3)-(12,10).
  int32_t l = pts[0].x, t = pts[0].y, r = l, b = t;
  for (const U_POINTL& p : pts) {
    l = std::min(l, p.x);
    t = std::min(t, p.y);
    r = std::max(r, p.x);
    b = std::max(b, p.y);
  }
  return rectl_set(pointl_set(l - margin, t - margin), pointl_set(r + margin, b + margin));
}

TRect Normal(const TRect& r)
{
  // Swaps reversed edges: {10, 0, 2, 5} becomes {2, 0, 10, 5}.
  return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
          std::max(r.Top, r.Bottom)};
}

// The picture as 32-bit DIB pixels and their header, as libuemf makes them.
struct Dib {
  char* px = nullptr;
  uint32_t size = 0;
  PU_BITMAPINFO info = nullptr;
  Dib() = default;
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;
  ~Dib()
  {
    std::free(px);
    std::free(info);
  }
  // Rows are converted to RGBA8888 and passed to RGBA_to_DIB inverted, because DIB rows run
  // bottom-up. A 32-bit DIB needs no colour table, so the table is freed. The header's size is
  // that of px. Returns false on failure, and the destructor frees whatever was made.
  bool Make(const QImage& source)
  {
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    PU_RGBQUAD table = nullptr;
    int tableSize = 0;
    if (RGBA_to_DIB(&px, &size, &table, &tableSize, reinterpret_cast<const char*>(rgba.constBits()), rgba.width(),
                    rgba.height(), static_cast<int>(rgba.bytesPerLine()), U_BCBM_COLOR32, U_CT_NO,
                    U_ROW_ORDER_INVERT) != 0)
      return false;
    std::free(table);
    const U_BITMAPINFOHEADER header =
        bitmapinfoheader_set(rgba.width(), rgba.height(), 1, U_BCBM_COLOR32, U_BI_RGB, size, 0, 0, 0, 0);
    info = bitmapinfo_set(header, nullptr);
    return info != nullptr;
  }
};

}  // namespace

// The records so far and the drawing state they leave a player in, so that
// a pen, brush or font is only selected again when the canvas's changed.
struct TMetafileData {
  // image is the raster the base canvas draws into; body holds the records and records counts
  // them.
  QImage image;
  std::vector<char> body;
  int records = 0;
  EMFHANDLES* handles = nullptr;

  // Until the first selection a player has its own default pen and brush.
  bool penKnown = false;
  // penKnown is needed because nullopt already stands for the null pen, so it cannot also mean
  // that nothing has been selected yet.
  std::optional<PenKey> pen;  // nullopt: the stock null pen
  uint32_t penHandle = 0;
  bool brushKnown = false;
  std::optional<BrushKey> brush;  // nullopt: the stock null brush
  uint32_t brushHandle = 0;
  std::optional<FontKey> font;
  uint32_t fontHandle = 0;
  // These start unset, so the first use always emits a record.
  std::optional<TColor> textColor;
  std::optional<uint32_t> bkMode;
  std::optional<TColor> bkColor;
  // Starts at the player's default of copy-pen, so copy mode needs no record at first.
  uint32_t rop = U_R2_COPYPEN;
  std::optional<TRect> clip;  // nullopt: the whole picture

  ~TMetafileData()
  {
    if (handles != nullptr)
      emf_htable_free(&handles);
  }

  // Takes ownership of a malloc'd libuemf record: copies its nSize bytes and frees it. A null
  // record means libuemf could not allocate.
  void Put(char* record)
  {
    if (record == nullptr)
      throw EOutOfMemory("Out of memory while recording a metafile");
    const auto* emr = reinterpret_cast<const U_EMR*>(record);
    body.insert(body.end(), record, record + emr->nSize);
    std::free(record);
    ++records;
  }

  // Creates and selects the new object before deleting the old one, so a selected object is never
  // deleted. A handle of 0 means a stock object, which is not deleted.
  void Select(uint32_t& current, uint32_t fresh, char* create)
  {
    Put(create);
    Put(selectobject_set(fresh, handles));
    if (current != 0)
      Put(deleteobject_set(&current, handles));
    current = fresh;
  }

  // Stock objects have no table entry, so the current handle becomes 0.
  void SelectStock(uint32_t& current, uint32_t stock)
  {
    Put(U_EMRSELECTOBJECT_set(stock));
    if (current != 0)
      Put(deleteobject_set(&current, handles));
    current = 0;
  }

  void SyncPen(std::optional<PenKey> key)
  {
    if (penKnown && key == pen)
      return;
    penKnown = true;
    pen = key;
    if (!key) {
      SelectStock(penHandle, U_NULL_PEN);
      return;
    }
    uint32_t fresh = 0;
    char* create = createpen_set(&fresh, handles,
                                 logpen_set(PenStyle(key->style), point32_set(key->width, key->width), ColorRef(key->color)));
    Select(penHandle, fresh, create);
  }

  void SyncBrush(std::optional<BrushKey> key)
  {
    if (brushKnown && key == brush)
      return;
    brushKnown = true;
    brush = key;
    if (!key) {
      SelectStock(brushHandle, U_NULL_BRUSH);
      return;
    }
    // bsClear never reaches this point, because callers pass nullopt for it; any other non-solid
    // style is a hatch.
    const bool hatched = key->style != bsSolid;
    uint32_t fresh = 0;
    char* create = createbrushindirect_set(
        &fresh, handles, logbrush_set(hatched ? U_BS_HATCHED : U_BS_SOLID, ColorRef(key->color), Hatch(key->style)));
    Select(brushHandle, fresh, create);
  }

  // Opaque text backgrounds and pen gaps take the brush colour, as on the canvas.
  void SyncBackground(const TCanvas& c)
  {
    const bool opaque = c.Brush()->Style() == bsSolid;
    const uint32_t mode = opaque ? U_OPAQUE : U_TRANSPARENT;
    // An unset optional never equals mode, so the first call always emits a record.
    if (bkMode != mode) {
      Put(U_EMRSETBKMODE_set(mode));
      bkMode = mode;
    }
    // The colour is only set while opaque; transparent mode keeps the last colour sent.
    if (opaque && bkColor != c.Brush()->Color()) {
      Put(U_EMRSETBKCOLOR_set(ColorRef(c.Brush()->Color())));
      bkColor = c.Brush()->Color();
    }
  }

  void SyncRop(TPenMode mode)
  {
    if (Rop2(mode) == rop)
      return;
    rop = Rop2(mode);
    Put(U_EMRSETROP2_set(rop));
  }

  void SyncClip(const TCanvas& c)
  {
    const TCanvasData& d = *c.Data();
    const std::optional<TRect> wanted = d.hasClip ? std::optional<TRect>(d.clip) : std::nullopt;
    if (wanted == clip)
      return;
    // From no clip, intersecting with the player's whole-picture clip gives exactly the wanted
    // box. Otherwise the region is replaced outright, and going back to no clip selects the full
    // picture rectangle.
    if (!clip) {
      Put(U_EMRINTERSECTCLIPRECT_set(RectL(*wanted)));
    } else {
      const TRect r = wanted.value_or(TRect{0, 0, image.width(), image.height()});
      Region region(r);
      Put(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, region.data));
    }
    clip = wanted;
  }

  void SyncFont(const TCanvas& c)
  {
    const TFont& f = *c.Font();
    FontKey key{f.Name(), CanvasLengthToDevice(c, f.Height()), f.Style(), f.Orientation(), f.Pitch()};
    // A height that scales to 0 is kept at ±1, preserving the sign of the canvas height.
    if (key.height == 0)
      key.height = f.Height() < 0 ? -1 : 1;
    if (font != key) {
      // Zero-filled, and the name is cut to kMaxFaceChars UTF-16 units, so a terminator always
      // remains.
      uint16_t face[U_LF_FACESIZE] = {};
      const QString name = QString::fromStdString(key.name).left(kMaxFaceChars);
      std::memcpy(face, name.utf16(), static_cast<std::size_t>(name.size()) * sizeof(uint16_t));
      // Any other pitch is sent as 0.
      const uint8_t pitch = key.pitch == fpFixed ? U_FIXED_PITCH : key.pitch == fpVariable ? U_VARIABLE_PITCH : 0;
      const U_LOGFONT lf = logfont_set(key.height, 0, key.orientation, key.orientation,
                                       (key.style & fsBold) != 0 ? U_FW_BOLD : U_FW_NORMAL, (key.style & fsItalic) != 0,
                                       (key.style & fsUnderline) != 0, (key.style & fsStrikeOut) != 0,
                                       U_DEFAULT_CHARSET, U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS,
                                       U_DEFAULT_QUALITY, pitch, face);
      const U_LOGFONT_PANOSE elf = logfont_panose_set(lf, face, face, 0, panose_set(0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
      uint32_t fresh = 0;
      char* create = extcreatefontindirectw_set(&fresh, handles, nullptr, reinterpret_cast<const char*>(&elf));
      Select(fontHandle, fresh, create);
      font = key;
    }
    // Text colour is tracked apart from the font key, so a colour change alone needs no new font.
    if (textColor != f.Color()) {
      Put(U_EMRSETTEXTCOLOR_set(ColorRef(f.Color())));
      textColor = f.Color();
    }
  }

  // For lines and shapes: the canvas's pen (or none), its brush (or none).
  void PrepareShape(const TCanvas& c, bool withPen, bool withBrush)
  {
    // Clip, raster op, background, pen and brush are synced in turn. A pen or brush that is clear,
    // or not wanted for this shape, becomes the stock null object.
    SyncClip(c);
    SyncRop(c.Pen()->Mode());
    SyncBackground(c);
    const TPen& p = *c.Pen();
    SyncPen(withPen && p.Style() != psClear
                ? std::optional<PenKey>(PenKey{p.Color(), p.Style(), std::max(1, CanvasLengthToDevice(c, p.Width()))})
                : std::nullopt);
    const TBrush& b = *c.Brush();
    SyncBrush(withBrush && b.Style() != bsClear ? std::optional<BrushKey>(BrushKey{b.Color(), b.Style()})
                                                : std::nullopt);
  }

  // Half the device pen width plus one: width 5 gives 3, and width 0 counts as 1 and gives 1.
  int PenMargin(const TCanvas& c) const { return std::max(1, CanvasLengthToDevice(c, c.Pen()->Width())) / 2 + 1; }

  // Holds one-rectangle region data, freed at scope end; throws when it cannot be made.
  struct Region {
    PU_RGNDATA data = nullptr;
    explicit Region(const TRect& r)
    {
      U_RECTL rect = RectL(r);
      data = rgndata_set(rgndataheader_set(1, rect), &rect);
      if (data == nullptr)
        throw EOutOfMemory("Out of memory while recording a metafile");
    }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    ~Region() { std::free(data); }
  };

  void Picture(const TRect& dev, const QImage& source, const TRect& src, uint32_t rop, std::optional<TColor> transparent)
  {
    // Empty sources or areas record nothing.
    if (source.isNull() || src.Width() == 0 || src.Height() == 0 || dev.Width() == 0 || dev.Height() == 0)
      return;
    Dib dib;
    if (!dib.Make(source))
      throw EOutOfMemory("Out of memory while recording a metafile");
    const TRect box = Normal(dev);
    // Bounds are inclusive, hence the -1: dev {10, 10, 0, 0} normalises to {0, 0, 10, 10} and
    // gives bounds 0..9.
    const U_RECTL bounds = rectl_set(pointl_set(box.Left, box.Top), pointl_set(box.Right - 1, box.Bottom - 1));
    // destAt and destSize use dev as given, so a reversed rectangle keeps its negative extents.
    const U_POINTL destAt = pointl_set(dev.Left, dev.Top), destSize = pointl_set(dev.Width(), dev.Height());
    const U_POINTL srcAt = pointl_set(src.Left, src.Top), srcSize = pointl_set(src.Width(), src.Height());
    if (transparent) {
      const U_COLORREF key = ColorRef(*transparent);
      uint32_t keyValue = 0;
      // The COLORREF's bytes are copied as they are into the 32-bit key the record takes.
      std::memcpy(&keyValue, &key, sizeof keyValue);
      Put(U_EMRTRANSPARENTBLT_set(bounds, destAt, destSize, srcAt, srcSize, xform_set(1, 0, 0, 1, 0, 0),
                                  colorref3_set(255, 255, 255), U_DIB_RGB_COLORS, keyValue, dib.info, dib.size,
                                  dib.px));
      return;
    }
    // Without a key colour, the picture is stretched with the canvas's CopyMode as its raster op.
    Put(U_EMRSTRETCHDIBITS_set(bounds, destAt, destSize, srcAt, srcSize, U_DIB_RGB_COLORS, rop, dib.info, dib.size,
                               dib.px));
  }
};

TMetafileCanvas::TMetafileCanvas(int width, int height) : m_(std::make_unique<TMetafileData>())
{
  // The handle table must exist before any object is created.
  if (emf_htable_create(128, 128, &m_->handles) != 0)
    throw EOutOfMemory("Out of memory while recording a metafile");
  // The raster is at least 1x1, starts white, and is what the base canvas draws on once bound.
  m_->image = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  m_->image.fill(Qt::white);
  BindCanvas(*this, &m_->image);
  // The first record makes text positions mean the top-left corner and leaves the current position
  // unused.
  m_->Put(U_EMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT | U_TA_NOUPDATECP));
}

TMetafileCanvas::~TMetafileCanvas()
{
  // Unbound here, before m_ and its image are destroyed after the body runs.
  BindCanvas(*this, nullptr);
}

int TMetafileCanvas::RecordCount() const { return m_->records; }

namespace {

std::vector<U_POINTL> DevicePoints(const TCanvas& c, const std::vector<TPoint>& points)
{
  std::vector<U_POINTL> out;
  out.reserve(points.size());
  for (const TPoint& p : points) {
    const TPoint d = CanvasToDevice(c, p);
    out.push_back(pointl_set(d.X, d.Y));
  }
  return out;
}

TRect DeviceRect(const TCanvas& c, int left, int top, int right, int bottom)
{
  const TPoint a = CanvasToDevice(c, {left, top}), b = CanvasToDevice(c, {right, bottom});
  return {a.X, a.Y, b.X, b.Y};
}

}  // namespace

void TMetafileCanvas::Polyline(const std::vector<TPoint>& points)
{
  // Records only with two or more points and a visible pen; the base draws either way.
  if (points.size() >= 2 && Pen()->Style() != psClear) {
    m_->PrepareShape(*this, true, false);
    const std::vector<U_POINTL> pts = DevicePoints(*this, points);
    m_->Put(U_EMRPOLYLINE_set(BoundsOf(pts, m_->PenMargin(*this)), static_cast<uint32_t>(pts.size()), pts.data()));
  }
  TCanvas::Polyline(points);
}

void TMetafileCanvas::Polygon(const std::vector<TPoint>& points)
{
  if (!points.empty()) {
    m_->PrepareShape(*this, true, true);
    const std::vector<U_POINTL> pts = DevicePoints(*this, points);
    m_->Put(U_EMRPOLYGON_set(BoundsOf(pts, m_->PenMargin(*this)), static_cast<uint32_t>(pts.size()), pts.data()));
  }
  TCanvas::Polygon(points);
}

void TMetafileCanvas::Rectangle(int left, int top, int right, int bottom)
{
  // Recorded whatever the styles are; PrepareShape turns a clear pen or brush into a null object.
  m_->PrepareShape(*this, true, true);
  m_->Put(U_EMRRECTANGLE_set(RectL(DeviceRect(*this, left, top, right, bottom))));
  TCanvas::Rectangle(left, top, right, bottom);
}

void TMetafileCanvas::FillRect(const TRect& rect)
{
  if (Brush()->Style() != bsClear) {
    // A polygon without a pen fills exactly the rectangle, as FillRect does,
    // and like it ignores the pen mode.
    m_->PrepareShape(*this, false, true);
    // Overrides the raster op that PrepareShape took from the pen.
    m_->SyncRop(pmCopy);
    // Normalised, so a reversed rectangle such as {10, 0, 0, 10} still gives a four-corner polygon
    // from (0,0) to (10,10).
    const TRect d = Normal(DeviceRect(*this, rect.Left, rect.Top, rect.Right, rect.Bottom));
    const std::vector<U_POINTL> pts = {pointl_set(d.Left, d.Top), pointl_set(d.Right, d.Top),
                                       pointl_set(d.Right, d.Bottom), pointl_set(d.Left, d.Bottom)};
    m_->Put(U_EMRPOLYGON_set(BoundsOf(pts, 0), 4, pts.data()));
  }
  TCanvas::FillRect(rect);
}

void TMetafileCanvas::FrameRect(const TRect& rect)
{
  if (Brush()->Style() != bsClear) {
    // The frame is drawn in the brush colour: a one-pixel pen of that colour.
    m_->SyncClip(*this);
    m_->SyncRop(pmCopy);
    m_->SyncBackground(*this);
    // A fixed one-pixel solid pen in the brush colour with a null brush, so only the outline is
    // drawn.
    m_->SyncPen(PenKey{Brush()->Color(), psSolid, 1});
    m_->SyncBrush(std::nullopt);
    m_->Put(U_EMRRECTANGLE_set(RectL(DeviceRect(*this, rect.Left, rect.Top, rect.Right, rect.Bottom))));
  }
  TCanvas::FrameRect(rect);
}

void TMetafileCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
  m_->PrepareShape(*this, true, true);
  m_->Put(U_EMRROUNDRECT_set(RectL(DeviceRect(*this, left, top, right, bottom)),
                             sizel_set(CanvasLengthToDevice(*this, cornerWidth), CanvasLengthToDevice(*this, cornerHeight))));
  TCanvas::RoundRect(left, top, right, bottom, cornerWidth, cornerHeight);
}

void TMetafileCanvas::Ellipse(int left, int top, int right, int bottom)
{
  m_->PrepareShape(*this, true, true);
  m_->Put(U_EMRELLIPSE_set(RectL(DeviceRect(*this, left, top, right, bottom))));
  TCanvas::Ellipse(left, top, right, bottom);
}

void TMetafileCanvas::Arc(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  // An arc has no inside, so only the pen matters; a clear pen records nothing.
  if (Pen()->Style() != psClear) {
    m_->PrepareShape(*this, true, false);
    const TPoint s = CanvasToDevice(*this, {startX, startY}), e = CanvasToDevice(*this, {endX, endY});
    m_->Put(U_EMRARC_set(RectL(DeviceRect(*this, x1, y1, x2, y2)), pointl_set(s.X, s.Y), pointl_set(e.X, e.Y)));
  }
  TCanvas::Arc(x1, y1, x2, y2, startX, startY, endX, endY);
}

void TMetafileCanvas::Pie(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  m_->PrepareShape(*this, true, true);
  const TPoint s = CanvasToDevice(*this, {startX, startY}), e = CanvasToDevice(*this, {endX, endY});
  m_->Put(U_EMRPIE_set(RectL(DeviceRect(*this, x1, y1, x2, y2)), pointl_set(s.X, s.Y), pointl_set(e.X, e.Y)));
  TCanvas::Pie(x1, y1, x2, y2, startX, startY, endX, endY);
}

void TMetafileCanvas::Chord(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  m_->PrepareShape(*this, true, true);
  const TPoint s = CanvasToDevice(*this, {startX, startY}), e = CanvasToDevice(*this, {endX, endY});
  m_->Put(U_EMRCHORD_set(RectL(DeviceRect(*this, x1, y1, x2, y2)), pointl_set(s.X, s.Y), pointl_set(e.X, e.Y)));
  TCanvas::Chord(x1, y1, x2, y2, startX, startY, endX, endY);
}

void TMetafileCanvas::InvertRect(const TRect& rect)
{
  m_->SyncClip(*this);
  // Normalised because region rectangles must run from low to high.
  TMetafileData::Region region(Normal(DeviceRect(*this, rect.Left, rect.Top, rect.Right, rect.Bottom)));
  m_->Put(U_EMRINVERTRGN_set(region.data));
  TCanvas::InvertRect(rect);
}

void TMetafileCanvas::SetPixels(int x, int y, TColor color)
{
  m_->SyncClip(*this);
  const TPoint d = CanvasToDevice(*this, {x, y});
  // Needs only the clip; SetPixelV carries its own colour.
  m_->Put(U_EMRSETPIXELV_set(pointl_set(d.X, d.Y), ColorRef(color)));
  TCanvas::SetPixels(x, y, color);
}

namespace {

// One advance per UTF-16 unit, in device pixels, so that a player spaces the
// characters as the canvas does.
std::vector<uint32_t> Advances(const TCanvas& c, const QString& text)
{
  std::vector<uint32_t> dx(static_cast<std::size_t>(text.size()), 0);
  int before = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A high surrogate followed by another unit gets 0 here.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size())
      continue;  // the pair's advance goes on its second unit
    // Measured as whole prefixes, so rounding does not add up: prefix widths 7 and 13 give
    // advances 7 and 6. A prefix narrower than the last one gives 0.
    const int upTo = CanvasLengthToDevice(c, c.TextWidth(text.left(i + 1).toStdString()));
    dx[static_cast<std::size_t>(i)] = static_cast<uint32_t>(std::max(upTo - before, 0));
    before = upTo;
  }
  return dx;
}

void RecordText(TMetafileData& m, const TCanvas& c, int x, int y, const std::string& text, const TRect* clipTo)
{
  const QString qs = QString::fromStdString(text);
  // Empty text is still recorded when there is a box, since an opaque box paints its background.
  if (qs.isEmpty() && clipTo == nullptr)
    return;
  m.SyncClip(c);
  m.SyncBackground(c);
  m.SyncFont(c);
  const TPoint at = CanvasToDevice(c, {x, y});
  const TSize extent = c.TextExtent(text);
  TRect box{at.X, at.Y, at.X + CanvasLengthToDevice(c, extent.cx), at.Y + CanvasLengthToDevice(c, extent.cy)};
  uint32_t options = 0;
  // A rectangle with its right edge left of its left edge stands for no rectangle, for plain
  // TextOut.
  U_RECTL rect = rectl_set(pointl_set(0, 0), pointl_set(-1, -1));
  if (clipTo != nullptr) {
    const TRect r = Normal(DeviceRect(c, clipTo->Left, clipTo->Top, clipTo->Right, clipTo->Bottom));
    // The text is clipped to the box, which is filled too when the brush is solid.
    options = U_ETO_CLIPPED | (c.Brush()->Style() == bsSolid ? U_ETO_OPAQUE : 0);
    rect = RectL(r);
    box = r;
  }
  std::vector<uint32_t> dx = Advances(c, qs);
  std::vector<uint16_t> units(qs.utf16(), qs.utf16() + qs.size());
  const auto count = static_cast<U_NUM_STR>(units.size());
  // libuemf wants both arrays even for a box without text.
  dx.push_back(0);
  units.push_back(0);
  char* emrtext = emrtext_set(pointl_set(at.X, at.Y), count, 2, units.data(), options, rect, dx.data());
  if (emrtext == nullptr)
    throw EOutOfMemory("Out of memory while recording a metafile");
  char* record = U_EMREXTTEXTOUTW_set(RectL(Normal(box)), U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(emrtext));
  // The text block is copied into the record, so it is freed here.
  std::free(emrtext);
  m.Put(record);
}

}  // namespace

void TMetafileCanvas::TextOut(int x, int y, const std::string& text)
{
  RecordText(*m_, *this, x, y, text, nullptr);
  TCanvas::TextOut(x, y, text);
}

void TMetafileCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text)
{
  RecordText(*m_, *this, x, y, text, &rect);
  TCanvas::TextRect(rect, x, y, text);
}

void TMetafileCanvas::Draw(int x, int y, const TGraphic* graphic)
{
  // Draws at the graphic's own size through StretchDraw.
  if (graphic != nullptr && !graphic->Empty())
    StretchDraw(Rect(x, y, x + graphic->Width(), y + graphic->Height()), graphic);
}

void TMetafileCanvas::StretchDraw(const TRect& dest, const TGraphic* graphic)
{
  if (graphic == nullptr || graphic->Empty())
    return;
  const QImage image = GraphicToImage(*graphic);
  std::optional<TColor> transparent;
  // Only a TBitmap gets a key colour; other graphics are drawn opaquely even when Transparent.
  if (graphic->Transparent())
    if (const auto* bmp = dynamic_cast<const TBitmap*>(graphic))
      transparent = bmp->TransparentColor();
  m_->SyncClip(*this);
  m_->Picture(DeviceRect(*this, dest.Left, dest.Top, dest.Right, dest.Bottom), image,
              {0, 0, image.width(), image.height()}, static_cast<uint32_t>(CopyMode()), transparent);
  TCanvas::StretchDraw(dest, graphic);
}

void TMetafileCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect)
{
  // Without a raster image from the source, only the base canvas copies. The source rectangle is
  // converted with the source canvas's mapping.
  if (const QImage* image = CanvasImage(source)) {
    m_->SyncClip(*this);
    const TRect src = DeviceRect(source, srcRect.Left, srcRect.Top, srcRect.Right, srcRect.Bottom);
    m_->Picture(DeviceRect(*this, dest.Left, dest.Top, dest.Right, dest.Bottom), *image, src,
                static_cast<uint32_t>(CopyMode()), std::nullopt);
  }
  TCanvas::CopyRect(dest, source, srcRect);
}

std::vector<std::uint8_t> TMetafileCanvas::SaveToBytes() const
{
  // libuemf builds the file in memory but finishes it into the FILE it
  // opened; that FILE is swapped for a memory stream to collect the bytes.
  EMFTRACK* track = nullptr;
  // emf_start needs a file name; the FILE it opens is closed at once and replaced. The buffer
  // starts at the body's size plus room for the header and EOF.
  if (emf_start("/dev/null", static_cast<uint32_t>(m_->body.size() + 4096), 65536, &track) != 0)
    throw EOutOfMemory("Out of memory while writing a metafile");
  std::fclose(track->fp);
  char* memory = nullptr;
  std::size_t size = 0;
  track->fp = open_memstream(&memory, &size);
  // Releases the stream, the collected bytes and the tracker before throwing.
  auto fail = [&](const char* what) {
    if (track->fp != nullptr)
      std::fclose(track->fp);
    track->fp = nullptr;
    std::free(memory);
    emf_free(&track);
    throw EOutOfMemory(what);
  };
  if (track->fp == nullptr)
    fail("Out of memory while writing a metafile");

  const int w = m_->image.width(), h = m_->image.height();
  const int ppi = PixelsPerInch();
  const U_RECTL bounds = rectl_set(pointl_set(0, 0), pointl_set(w - 1, h - 1));
  // The frame is in hundredths of a millimetre: 960 pixels at 96 ppi give 25400.
  const U_RECTL frame = rectl_set(pointl_set(0, 0), pointl_set(w * 2540 / ppi, h * 2540 / ppi));
  // Two zero-ended strings and a final extra zero.
  std::u16string description = u"vrk";
  description += u'\0';
  description += u"picture";
  description += u'\0';
  description += u'\0';
  char* header = U_EMRHEADER_set(bounds, frame, nullptr, static_cast<U_CBSTR>(description.size()),
                                 reinterpret_cast<uint16_t*>(description.data()), sizel_set(10 * ppi, 10 * ppi),
                                 sizel_set(254, 254), 0);
  if (header == nullptr || emf_append(reinterpret_cast<PU_ENHMETARECORD>(header), track, U_REC_FREE) != 0)
    fail("Out of memory while writing a metafile");
  for (std::size_t at = 0; at < m_->body.size();) {
    auto* record = reinterpret_cast<PU_ENHMETARECORD>(const_cast<char*>(m_->body.data() + at));
    at += reinterpret_cast<const U_EMR*>(record)->nSize;
    // U_REC_KEEP, because body still owns these bytes.
    if (emf_append(record, track, U_REC_KEEP) != 0)
      fail("Out of memory while writing a metafile");
  }
  char* end = U_EMREOF_set(0, nullptr, track);
  if (end == nullptr || emf_append(reinterpret_cast<PU_ENHMETARECORD>(end), track, U_REC_FREE) != 0)
    fail("Out of memory while writing a metafile");
  if (emf_finish(track, m_->handles) != 0)
    fail("Cannot write the metafile");
  // The collected bytes are copied out and the malloc'd buffer is freed.
  std::vector<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(memory), reinterpret_cast<std::uint8_t*>(memory) + size);
  std::free(memory);
  emf_free(&track);
  return bytes;
}

void TMetafileCanvas::SaveToFile(const std::string& fileName) const
{
  const std::vector<std::uint8_t> bytes = SaveToBytes();
  // SaveFileAtomically writes the whole byte image to fileName.
  SaveFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vrk

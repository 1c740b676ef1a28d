#pragma once

#include "platform/classes.h"
#include "platform/sysutils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vrk {

class TStream;

// ---- Colours -----------------------------------------------------------------
// $00BBGGRR. System colours are $80000000 | index and resolve to one fixed
// scheme (ColorToRGB), so that drawings come out the same on every machine.
using TColor = std::int32_t;

// The system colour of an index.
constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<std::uint32_t>(index)); }

// The system colours, resolved by the fixed scheme.
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

// Named colours ($00BBGGRR).
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
// No colour (nothing drawn), and the control's default colour.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The colour of red, green and blue components 0..255.
constexpr TColor RGB(int r, int g, int b)
{
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// The red, green and blue components of a plain colour.
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

// The RGB value of a colour: system colours through the fixed scheme, plain
// colours with their top byte cleared.
TColor ColorToRGB(TColor color);

// "clRed" for a named colour (system colours included), "$00123456" otherwise.
std::string ColorToString(TColor color);

// ---- Geometry ------------------------------------------------------------------
// A point in pixels; integer pixel (X, Y) is the pixel whose top-left corner lies at X, Y.
struct TPoint {
  // Column and row.
  int X = 0;
  int Y = 0;
  // Equal in both.
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Left and Top belong to the rectangle, Right and Bottom do not.
struct TRect {
  // Edges; Left and Top inside, Right and Bottom just outside.
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  // Right - Left and Bottom - Top.
  int Width() const { return Right - Left; }
  // Bottom - Top.
  int Height() const { return Bottom - Top; }
  // The corners.
  TPoint TopLeft() const { return {Left, Top}; }
  // The bottom-right corner, just outside.
  TPoint BottomRight() const { return {Right, Bottom}; }
  // Equal in all four.
  friend bool operator==(const TRect&, const TRect&) = default;
};

// A position finer than a pixel, for the F forms of the canvas.
struct TPointF {
  // Column and row, in pixels.
  double X = 0;
  double Y = 0;
  // Equal in both.
  friend bool operator==(const TPointF&, const TPointF&) = default;
};

// A width and a height in pixels.
struct TSize {
  // Width and height.
  int cx = 0;
  int cy = 0;
  // Equal in both.
  friend bool operator==(const TSize&, const TSize&) = default;
};

// A point, a rectangle by its edges, and one by its top left and size.
inline TPoint Point(int x, int y) { return {x, y}; }
// A rectangle by its edges.
inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
// A rectangle by its top left and size.
inline TRect Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }
// Whether p lies in rect (Right and Bottom excluded).
bool PtInRect(const TRect& rect, const TPoint& p);
// Whether rect holds no pixel.
bool IsRectEmpty(const TRect& rect);
// Grows rect by dx and dy on each side.
void InflateRect(TRect& rect, int dx, int dy);
// Moves rect by dx and dy.
void OffsetRect(TRect& rect, int dx, int dy);
// dest becomes the common part (all zero when there is none); true when it is not empty.
bool IntersectRect(TRect& dest, const TRect& a, const TRect& b);

// a * b / c rounded to the nearest (halves away from zero); -1 when c is 0.
int MulDiv(int a, int b, int c);

// ---- Pens, brushes, fonts ----------------------------------------------------
// Line patterns; psClear draws nothing.
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

// Binary raster operations of the pen (and of the brush of filled shapes).
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

// Fill patterns; bsClear fills nothing.
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// Font style bits.
enum TFontStyle : unsigned { fsBold = 1u << 0, fsItalic = 1u << 1, fsUnderline = 1u << 2, fsStrikeOut = 1u << 3 };
// A set of TFontStyle bits.
using TFontStyles = unsigned;

// Fixed or variable character widths, or the font's own.
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// Base of pen, brush and font: a change fires OnChange.
class TGraphicsObject : public TPersistent {
public:
  // Fired after a change.
  TNotifyEvent OnChange;
  std::string ClassName() const override { return "TGraphicsObject"; }

protected:
  // Fires OnChange.
  void Changed();
};

// The pen of a canvas: colour, width and style of lines.
class TPen : public TGraphicsObject {
public:
  std::string ClassName() const override { return "TPen"; }
  void Assign(const TPersistent* source) override;

  // Line colour.
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // Line width in pixels.
  int Width() const { return width_; }
  void SetWidth(int width);  // below 1 counts as 1
  // Line pattern.
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);
  // How the line combines with the pixels under it.
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode mode);

private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
};

// The brush of a canvas: colour and style of fills.
class TBrush : public TGraphicsObject {
public:
  std::string ClassName() const override { return "TBrush"; }
  void Assign(const TPersistent* source) override;

  // Fill colour.
  TColor Color() const { return color_; }
  void SetColor(TColor color);  // a clear brush turns solid
  // Fill pattern.
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);

private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

// Size is in points, Height in pixels at PixelsPerInch (negative: character
// height without internal leading; positive: cell height). Unknown names draw
// in "DejaVu Sans". Orientation is the text angle in tenths of a degree,
// counter-clockwise.
class TFont : public TGraphicsObject {
public:
  std::string ClassName() const override { return "TFont"; }
  void Assign(const TPersistent* source) override;

  // Family name.
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  // Size in points.
  int Size() const;
  void SetSize(int points);
  // Height in pixels (see above).
  int Height() const { return height_; }
  void SetHeight(int pixels);
  // Text colour.
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // Bold, italic, underline, strike-out bits.
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  // Text angle in tenths of a degree.
  int Orientation() const { return orientation_; }
  void SetOrientation(int tenthsOfDegree);
  // Character width kind.
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch);
  // Resolution Size is converted at.
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int ppi);  // keeps Height; Size follows

private:
  std::string name_ = "DejaVu Sans";
  int height_ = -11;  // 8 points at 96 pixels per inch
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  int orientation_ = 0;
  TFontPitch pitch_ = fpDefault;
  int pixelsPerInch_ = 96;
};

// ---- Canvas --------------------------------------------------------------------
// Raster operations of block transfers (Draw, StretchDraw, CopyRect).
using TCopyMode = std::int32_t;
// The raster operations, as block transfers combine source, destination and brush.
constexpr TCopyMode cmBlackness = 0x00000042;
constexpr TCopyMode cmDstInvert = 0x00550009;
constexpr TCopyMode cmMergeCopy = 0x00C000CA;
constexpr TCopyMode cmMergePaint = 0x00BB0226;
constexpr TCopyMode cmNotSrcCopy = 0x00330008;
constexpr TCopyMode cmNotSrcErase = 0x001100A6;
constexpr TCopyMode cmPatCopy = 0x00F00021;
constexpr TCopyMode cmPatInvert = 0x005A0049;
constexpr TCopyMode cmPatPaint = 0x00FB0A09;
constexpr TCopyMode cmSrcAnd = 0x008800C6;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;
constexpr TCopyMode cmSrcErase = 0x00440328;
constexpr TCopyMode cmSrcInvert = 0x00660046;
constexpr TCopyMode cmSrcPaint = 0x00EE0086;
constexpr TCopyMode cmWhiteness = 0x00FF0062;

class TGraphic;
class TBitmap;
struct TCanvasData;

// Draws into an image with the platform's pixel rules and no antialiasing:
// lines leave out their end point; rectangles, ellipses, arcs, pies and chords
// take in their left and top bounds and leave out right and bottom; arcs run
// counter-clockwise from the start ray to the end ray. The pen mode applies to
// the pen and to the brush of filled shapes; text ignores it. The drawing
// calls are virtual so that a canvas can also record them (metafile.h);
// LineTo goes through Polyline, the TRect and pointer forms through the
// int and vector forms.
class TCanvas : public TPersistent {
public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  std::string ClassName() const override { return "TCanvas"; }

  // The canvas's pen, brush and font (owned).
  TPen* Pen() const;
  // The brush (owned).
  TBrush* Brush() const;
  // The font (owned).
  TFont* Font() const;
  // Copy the given pen, brush or font into the canvas's own.
  void SetPen(const TPen* pen);
  // Copy the given brush or font into the canvas's own.
  void SetBrush(const TBrush* brush);
  // Copies the given font into the canvas's own.
  void SetFont(const TFont* font);

  // The raster operation of block transfers.
  TCopyMode CopyMode() const;
  void SetCopyMode(TCopyMode mode);
  // How block transfers scale: pixel picking, or averaging (smoother when shrinking).
  enum TStretchMode { smColorOnColor, smHalftone };
  // How block transfers scale.
  TStretchMode StretchMode() const;
  void SetStretchMode(TStretchMode mode);

  // Drawing area in pixels of the bound bitmap's size (0 x 0 when nothing is bound).
  int Width() const;
  // Height in pixels.
  int Height() const;

  // Device pixels per pixel of the bound bitmap (its DevicePixelRatio): every
  // coordinate stays in the bitmap's own pixels, text is set at the finer
  // resolution and a pen of width 1 covers one whole pixel.
  double DevicePixelRatio() const;

  // Antialiased lines, polygons, ellipses and text on 32-bit pictures, off by
  // default so that the pixel rules above hold exactly; pen modes other than
  // pmCopy, hatched brushes and the other shapes keep the exact rules.
  bool Smooth() const;
  void SetSmooth(bool smooth);

  // The F forms take positions in the same pixels as doubles, a whole number
  // lying where the int forms put that pixel. Where SubPixel holds (Smooth on
  // a picture that smooths, or a vector figure) they are drawn where they
  // lie: a pen of width 1 is one device pixel wide at any ratio, the parts
  // outside the clip are cut off first and a point that is not finite
  // breaks the line. Otherwise they are rounded to whole pixels and drawn by
  // the int forms, so that every pixel rule holds.
  bool SubPixel() const;
  // A polyline through the points, the last one excluded as in Polyline.
  virtual void PolylineF(const std::vector<TPointF>& points);
  // A polygon filled with the brush and outlined with the pen.
  virtual void PolygonF(const std::vector<TPointF>& points);
  // An ellipse in the box, left/top included, right/bottom excluded.
  virtual void EllipseF(double left, double top, double right, double bottom);
  // Text with its top-left corner at (x, y).
  virtual void TextOutF(double x, double y, const std::string& text);
  // An arc of the ellipse about (cx, cy) with radii rx, ry, its line centred on
  // the true curve: from angle start through sweep (radians, counter-clockwise as seen).
  void ArcF(double cx, double cy, double rx, double ry, double start, double sweep);
  // The ellipse about (cx, cy) with radii rx, ry, filled, its outline centred on the true curve.
  void EllipseAboutF(double cx, double cy, double rx, double ry);

  // Sets the pen position without drawing.
  void MoveTo(int x, int y);
  // A line from the pen position to (x, y), that end point excluded; (x, y) becomes the pen position.
  void LineTo(int x, int y);
  // The pen position.
  TPoint PenPos() const;
  void SetPenPos(const TPoint& p);

  // Lines through the points, the last point excluded.
  void Polyline(const TPoint* points, int count);
  virtual void Polyline(const std::vector<TPoint>& points);
  // A closed polygon, filled with the brush and outlined with the pen.
  void Polygon(const TPoint* points, int count);
  virtual void Polygon(const std::vector<TPoint>& points);
  // A rectangle filled with the brush and outlined with the pen; left and top inside, right and bottom outside.
  virtual void Rectangle(int left, int top, int right, int bottom);
  void Rectangle(const TRect& rect);
  // Fills rect with the brush, no outline.
  virtual void FillRect(const TRect& rect);
  // Outlines rect with the brush colour.
  virtual void FrameRect(const TRect& rect);
  // A rectangle with rounded corners.
  virtual void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
  // An ellipse in the box, the box's right and bottom outside.
  virtual void Ellipse(int left, int top, int right, int bottom);
  void Ellipse(const TRect& rect);
  // An arc of the ellipse in the box from the direction of (startX, startY) to that of (endX, endY).
  virtual void Arc(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY);
  // The same, closed to a slice through the centre.
  virtual void Pie(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY);
  // The same, closed by the chord.
  virtual void Chord(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY);
  // Inverts the colours in rect.
  virtual void InvertRect(const TRect& rect);

  TColor Pixels(int x, int y) const;  // -1 outside the image
  // Sets one pixel.
  virtual void SetPixels(int x, int y, TColor color);

  // Text with its top left at (x, y); the background is filled with the brush
  // colour when the brush is solid and left alone when it is clear.
  virtual void TextOut(int x, int y, const std::string& text);
  // As TextOut, clipped to rect; a solid brush also fills rect.
  virtual void TextRect(const TRect& rect, int x, int y, const std::string& text);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;
  TSize TextExtent(const std::string& text) const;

  // Draws graphic with its top left at (x, y).
  virtual void Draw(int x, int y, const TGraphic* graphic);
  // Draws graphic scaled into dest.
  virtual void StretchDraw(const TRect& dest, const TGraphic* graphic);
  // Copies srcRect of source onto dest (scaled when the sizes differ) with CopyMode.
  virtual void CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect);

  // Current clip rectangle (the whole image when there is no clip).
  TRect ClipRect() const;
  // Limits drawing to rect (within the image); ResetClip lifts the limit.
  void SetClipRect(const TRect& rect);
  // Lifts the clip.
  void ResetClip();
  // Whether a clip is in force.
  bool HasClip() const;

  // Logical coordinates. Every position, size, pen width and font height
  // given to the canvas is logical: device = viewport origin + logical x
  // scale. mmText has scale 1; mmIsotropic takes viewport extent / window
  // extent, the smaller of the two axes' ratios for both. Text extents stay
  // logical; Width and Height are device pixels.
  enum TMapMode { mmText, mmIsotropic };
  // The mapping in force.
  TMapMode MapMode() const;
  void SetMapMode(TMapMode mode);
  // The logical extent that maps onto the viewport extent under mmIsotropic.
  void SetWindowExt(int cx, int cy);
  // The device extent of the mapping, and the device position of the logical origin.
  void SetViewportExt(int cx, int cy);
  void SetViewportOrg(int x, int y);
  // Device position of the logical origin.
  TPoint ViewportOrg() const;
  // Back to mmText at the origin.
  void ResetMapping();

  // Whether the canvas draws for a printer.
  bool IsPrinter() const;
  // Resolution of the device.
  int PixelsPerInch() const;
  void SetPixelsPerInch(int ppi);

  // Fired after and before each drawing operation.
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  // Internal state shared with the platform layer (graphics_p.h).
  TCanvasData* Data() const { return d_.get(); }

private:
  void Changing();
  void Changed();
  std::unique_ptr<TCanvasData> d_;
};

// ---- Graphics ------------------------------------------------------------------
// A picture file that a load cannot read.
class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

class EInvalidGraphicOperation : public Exception {
public:
  using Exception::Exception;
};

// Stages of a long operation.
enum TProgressStage { psStarting, psRunning, psEnding };
// Reports a stage and its percentage done.
using TProgressEvent = std::function<void(TObject* sender, TProgressStage stage, int percentDone,
                                          bool redrawNow, const TRect& rect, const std::string& message)>;

// The base of the picture classes (bitmaps, JPEG images, metafiles): loading, saving, size.
class TGraphic : public TPersistent {
public:
  std::string ClassName() const override { return "TGraphic"; }

  // Size in pixels.
  virtual int Width() const = 0;
  // Height in pixels.
  virtual int Height() const = 0;
  // Resize.
  virtual void SetWidth(int width) = 0;
  // Sets the height.
  virtual void SetHeight(int height) = 0;
  // Whether the picture holds nothing.
  virtual bool Empty() const = 0;
  // Whether a colour of the picture is drawn transparent.
  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool transparent);
  // Whether the picture changed since loading or saving.
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // Raise EInvalidGraphic when the file cannot be read as this kind of
  // picture, EFOpenError/EFCreateError when the file cannot be opened.
  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName) const;
  virtual void LoadFromBytes(const std::vector<std::uint8_t>& bytes) = 0;
  // The picture in its file format.
  virtual std::vector<std::uint8_t> SaveToBytes() const = 0;
  // Reads the stream from its position to its end; writes at its position.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

  // The most pixels a picture read from outside data may have; readers refuse
  // a larger one before allocating anything. 100 million by default (a map of
  // 10000 x 10000); a program that needs larger pictures raises it.
  static std::int64_t MaxPixels();
  static void SetMaxPixels(std::int64_t pixels);

  // Fired after a change.
  TNotifyEvent OnChange;
  // Fired while a picture loads: psStarting (0), psRunning, psEnding (100).
  TProgressEvent OnProgress;

protected:
  friend class TCanvas;
  // Fires OnProgress.
  void Progress(TProgressStage stage, int percentDone);
  // Paints the picture scaled onto dest of canvas.
  virtual void Draw(TCanvas& canvas, const TRect& dest) const = 0;
  // Fires OnChange.
  void Changed();

private:
  bool transparent_ = false;
  bool modified_ = false;
};

// Bits per pixel of the stored picture.
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
// Whether the transparent colour comes from the picture itself or is fixed.
enum TTransparentMode { tmAuto, tmFixed };

struct TBitmapData;

// Pixel memory in the format the PixelFormat names, rows top-down, each row
// padded to four bytes: 1 bit (most significant first), 4 and 8 bit indexes
// into the palette (4 bit is kept as one index byte per pixel), 15 bit
// x-R5-G5-B5 and 16 bit R5-G6-B5 little-endian words, 24 bit B, G, R bytes,
// 32 bit B, G, R, x bytes. pfDevice is 32 bit.
class TBitmap : public TGraphic {
public:
  TBitmap();
  // A bitmap of the given size.
  TBitmap(int width, int height);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  std::string ClassName() const override { return "TBitmap"; }
  void Assign(const TPersistent* source) override;

  // Size in pixels.
  int Width() const override;
  int Height() const override;
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  // Sets both sides at once.
  void SetSize(int width, int height);
  // Whether the bitmap has no pixels.
  bool Empty() const override;

  // Bits per pixel.
  TPixelFormat PixelFormat() const;
  // Converts the pixels; indexed formats take a fixed palette.
  void SetPixelFormat(TPixelFormat format);

  // Palette of the indexed formats as RGB colours (empty for the others).
  std::vector<TColor> Palette() const;
  void SetPalette(const std::vector<TColor>& colors);

  // Device pixels per pixel (1 to 8): at 2 a 100 x 50 bitmap holds 200 x 100
  // pixels and its canvas draws in the 100 x 50 coordinates. A change drops
  // the picture (the new pixels take the brush colour), for its owner redraws
  // it; a picture loaded or assigned from another graphic has ratio 1. Scan
  // lines, saved files and Draw onto another canvas use all the pixels.
  double DevicePixelRatio() const;
  void SetDevicePixelRatio(double ratio);

  // The canvas drawing on the bitmap.
  TCanvas* Canvas();
  // Bytes of row row (0-based). Once a writable row is out, fills write every pixel until new pixels come.
  std::uint8_t* ScanLine(int row);
  const std::uint8_t* ScanLine(int row) const;
  // Bytes per row.
  int BytesPerLine() const;

  // With tmAuto the transparent colour is that of the bottom-left pixel.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);
  TTransparentMode TransparentMode() const;
  void SetTransparentMode(TTransparentMode mode);

  // BMP files (1, 4, 8, 24 and 32 bit uncompressed, 4 and 8 bit run-length
  // encoded, 16 bit 5-5-5 and bit fields) read; the file is written in the
  // bitmap's own pixel format.
  void LoadFromBytes(const std::vector<std::uint8_t>& bytes) override;
  std::vector<std::uint8_t> SaveToBytes() const override;
  // Writes the bitmap as a PNG file.
  void SaveToPngFile(const std::string& fileName) const;
  // A name ending in ".png" (in any case) gets a PNG file, any other a BMP file.
  void SaveToFile(const std::string& fileName) const override;
  // EFOpenError when the file cannot be read, EInvalidGraphic when it is no PNG picture.
  void LoadFromPngFile(const std::string& fileName);

  // Internal state shared with the platform layer.
  TBitmapData* Data() const { return d_.get(); }

protected:
  void Draw(TCanvas& canvas, const TRect& dest) const override;

private:
  std::unique_ptr<TBitmapData> d_;
};

// Holds one graphic of any kind; loads by file extension.
class TPicture : public TPersistent {
public:
  TPicture();
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  std::string ClassName() const override { return "TPicture"; }
  void Assign(const TPersistent* source) override;

  // The picture held (owned).
  TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(const TGraphic* graphic);  // copies it
  // The graphic as a bitmap; a graphic of another kind is replaced by an
  // empty bitmap (as the platform does).
  TBitmap* Bitmap();

  // Size of the picture.
  int Width() const;
  // Height of the picture.
  int Height() const;

  // .bmp, .jpg, .jpeg (case-insensitive); other extensions raise
  // EInvalidGraphic ("Unknown picture file extension (.xyz)").
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  // Fired after a change.
  TNotifyEvent OnChange;

private:
  void Changed();
  std::unique_ptr<TGraphic> graphic_;
};

// ---- Canvases on other devices -----------------------------------------------
struct TExportData;

// A figure whose watch asked it to stop; no file is written.
class EFigureCancelled : public Exception {
public:
  using Exception::Exception;
};

// A canvas whose drawing leaves the program as a figure: the paths and text
// of an SVG or PDF file, or a PNG image at any scale. It takes the drawing of
// a width x height picture (the size Width and Height report) and puts it on
// an outWidth x outHeight page, enlarged evenly to fit and centred. SVG and
// PDF keep the F forms' positions whole (SubPixel holds), cut every shape to
// the clip in the file itself, and take PixelsPerInch (96) for their
// physical size; a bitmap of width x height takes the same drawing, so Pixels
// reads what a screen canvas would hold. A PNG is drawn by the screen canvas
// at the page's scale (as a screen of that device pixel ratio shows it, with
// Smooth as set) and records its resolution. InvertRect and the pen modes
// other than pmCopy have no vector form and only reach that bitmap.
class TExportCanvas : public TCanvas {
public:
  // The vector and raster formats a figure exports to.
  enum TFormat { efSvg, efPdf, efPng };
  // EInvalidGraphicOperation when a side of either size is below 1 or above
  // MaxExportSide.
  TExportCanvas(TFormat format, int width, int height, int outWidth, int outHeight);
  ~TExportCanvas() override;
  std::string ClassName() const override { return "TExportCanvas"; }
  // Longest side in pixels of an exported raster picture.
  static constexpr int MaxExportSide = 32768;
  // The format a file name's extension asks for (.svg, .pdf, .png in any case);
  // false for any other.
  static bool FormatOfFileName(const std::string& fileName, TFormat& format);

  // The canvas's other forms of these shapes.
  using TCanvas::Ellipse;
  using TCanvas::Polygon;
  using TCanvas::Polyline;
  using TCanvas::Rectangle;
  // The shapes drawn as vector paths.
  void PolylineF(const std::vector<TPointF>& points) override;
  void PolygonF(const std::vector<TPointF>& points) override;
  void EllipseF(double left, double top, double right, double bottom) override;
  void TextOutF(double x, double y, const std::string& text) override;
  void Polyline(const std::vector<TPoint>& points) override;
  void Polygon(const std::vector<TPoint>& points) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void FillRect(const TRect& rect) override;
  void FrameRect(const TRect& rect) override;
  void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void Arc(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY) override;
  void Pie(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY) override;
  void Chord(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY) override;
  void SetPixels(int x, int y, TColor color) override;
  void TextOut(int x, int y, const std::string& text) override;
  void TextRect(const TRect& rect, int x, int y, const std::string& text) override;
  void Draw(int x, int y, const TGraphic* graphic) override;
  void StretchDraw(const TRect& dest, const TGraphic* graphic) override;
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect) override;

  // Called now and then from the drawing calls of every figure while it is
  // set, with the shapes drawn so far: a program shows a long figure's
  // progress through it. Returning false cancels the figure (EFigureCancelled).
  using TWatch = std::function<bool(long long shapes)>;
  static TWatch SetWatch(TWatch watch);  // returns the previous watch

  // Ends the drawing (later calls reach only the bitmap) and returns the file.
  std::vector<std::uint8_t> SaveToBytes();
  // Through a temporary file beside the target (EFCreateError, EWriteError),
  // so a failure leaves a previous file as it was.
  void SaveToFile(const std::string& fileName);

private:
  std::unique_ptr<TExportData> e_;
};

}  // namespace vrk

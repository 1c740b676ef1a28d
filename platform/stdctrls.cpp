/*
 * Provides shared drawing helpers for one-pixel frames, bevels, arrows, wrapped text and glyph
 * strips, and builds the label and group box on top of them. A label turns its caption into
 * display text with DisplayCaption and breaks it into lines with WrapLines. When AutoSize is on,
 * it takes its size from those lines measured on its own bitmap's canvas, and it paints them
 * through DrawTextLines. A group box draws an etched frame whose top edge runs through the middle
 * of its caption.
 */
#include "platform/stdctrls.h"

#include "platform/graphics_p.h"
#include "platform/stdctrls_p.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <string>
#include <vector>

namespace vrk {

// ---- Shared drawing --------------------------------------------------------------

void FillColor(TCanvas& canvas, const TRect& rect, TColor color)
{
  // Sets the brush style to solid as well as the colour, so a fill still shows after DrawTextLines
  // or DrawFineArrow have left the brush in another state.
  canvas.Brush()->SetColor(color);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.FillRect(rect);
}

std::u32string ToU32(const std::string& s)
{
  // std::string is taken as UTF-8, so one char32_t is one character.
  return QString::fromStdString(s).toStdU32String();
}

std::string FromU32(const std::u32string& s)
{
  return QString::fromStdU32String(s).toStdString();
}

int LineHeight(const TCanvas& canvas)
{
  // "Wg" has both a tall letter and a descending letter, so the height covers a full line.
  return canvas.TextHeight("Wg");
}

void DrawFrame(TCanvas& canvas, TRect& rect, TColor topLeft, TColor bottomRight)
{
  // An empty rect draws nothing and is not shrunk.
  if (rect.Width() <= 0 || rect.Height() <= 0)
    return;
  // The bottom and right lines are drawn last, so they own the bottom-left and top-right corners.
  // For example, (0,0,10,10) draws rows 0 and 9 and columns 0 and 9, then becomes (1,1,9,9), ready
  // for a nested frame.
  FillColor(canvas, Rect(rect.Left, rect.Top, rect.Right, rect.Top + 1), topLeft);
  FillColor(canvas, Rect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom), topLeft);
  FillColor(canvas, Rect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom), bottomRight);
  FillColor(canvas, Rect(rect.Right - 1, rect.Top, rect.Right, rect.Bottom), bottomRight);
  InflateRect(rect, -1, -1);
}

void DrawBevel(TCanvas& canvas, TRect& rect, bool raised)
{
  // Two nested frames shrink rect by two pixels. Raised puts light on the top-left edges; sunken
  // swaps the colours.
  if (raised) {
    DrawFrame(canvas, rect, clBtnHighlight, cl3DDkShadow);
    DrawFrame(canvas, rect, cl3DLight, clBtnShadow);
    return;
  }
  DrawFrame(canvas, rect, clBtnShadow, clBtnHighlight);
  DrawFrame(canvas, rect, cl3DDkShadow, cl3DLight);
}

void DrawEtchedFrame(TCanvas& canvas, const TRect& rect)
{
  // The highlight frame is offset one pixel down and right and is drawn first. The shadow frame
  // drawn over it leaves a light line inside and below each dark one.
  TRect outer = Rect(rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1);
  TRect inner = Rect(rect.Left + 1, rect.Top + 1, rect.Right, rect.Bottom);
  canvas.Brush()->SetColor(clBtnHighlight);
  canvas.FrameRect(inner);
  canvas.Brush()->SetColor(clBtnShadow);
  canvas.FrameRect(outer);
}

namespace {

// Above ratio 1 the arrow's triangle is filled as one shape over the rows it
// covers at ratio 1, so that its slopes step in device pixels.
void DrawFineArrow(TCanvas& canvas, int cx, int cy, int size, TArrow direction, TColor color)
{
  const bool vertical = direction == TArrow::Up || direction == TArrow::Down;
  const int centre = vertical ? cx : cy;
  // The base and apex match the rows DrawArrow fills at ratio 1. For example, size 4 pointing down
  // with cy 10 gives base 8 and apex 12. The base spans cx-3..cx+4 and the apex spans cx..cx+1,
  // which is exactly the four rows 8 to 11 of the other path.
  int base = 0;
  switch (direction) {
  case TArrow::Down: base = cy - size / 2; break;
  case TArrow::Up: base = cy + size / 2 + 1; break;
  case TArrow::Right: base = cx - size / 2; break;
  case TArrow::Left: base = cx + size / 2 + 1; break;
  }
  const int apex = direction == TArrow::Down || direction == TArrow::Right ? base + size : base - size;
  const auto at = [&](int across, int along) { return vertical ? Point(across, along) : Point(along, across); };
  TPen saved;
  saved.Assign(canvas.Pen());
  // A clear pen keeps an outline from widening the triangle, and the saved pen is restored
  // afterwards.
  canvas.Pen()->SetStyle(psClear);
  canvas.Brush()->SetColor(color);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Polygon(std::vector<TPoint>{at(centre - size + 1, base), at(centre + size, base), at(centre + 1, apex),
                                     at(centre, apex)});
  canvas.Pen()->Assign(&saved);
}

}  // namespace

void DrawArrow(TCanvas& canvas, const TRect& rect, TArrow direction, TColor color)
{
  // The size is a quarter of the shorter side and at least 2, so a 15 by 10 button gets size 2.
  const int size = std::max(2, std::min(rect.Width(), rect.Height()) / 4);
  const int cx = (rect.Left + rect.Right) / 2;
  const int cy = (rect.Top + rect.Bottom) / 2;
  if (canvas.DevicePixelRatio() != 1.0) {
    DrawFineArrow(canvas, cx, cy, size, direction, color);
    return;
  }
  for (int i = 0; i < size; ++i) {
    // Row i is 2*half+1 pixels wide and shrinks to one pixel at the tip. The rows start size/2
    // before the centre, so the triangle sits centred on the rect.
    const int half = size - 1 - i;  // row i of the triangle, from its base
    switch (direction) {
    case TArrow::Down:
      FillColor(canvas, Rect(cx - half, cy - size / 2 + i, cx + half + 1, cy - size / 2 + i + 1), color);
      break;
    case TArrow::Up:
      FillColor(canvas, Rect(cx - half, cy + size / 2 - i, cx + half + 1, cy + size / 2 - i + 1), color);
      break;
    case TArrow::Right:
      FillColor(canvas, Rect(cx - size / 2 + i, cy - half, cx - size / 2 + i + 1, cy + half + 1), color);
      break;
    case TArrow::Left:
      FillColor(canvas, Rect(cx + size / 2 - i, cy - half, cx + size / 2 - i + 1, cy + half + 1), color);
      break;
    }
  }
}

std::string DisplayCaption(const std::string& caption, bool accelerators)
{
  if (!accelerators)
    return caption;
  std::string shown;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // A single "&" is dropped and "&&" becomes one "&", so "&Save && Exit" shows as "Save & Exit".
    // A trailing "&" is dropped.
    if (caption[i] != '&') {
      shown += caption[i];
      continue;
    }
    if (i + 1 < caption.size() && caption[i + 1] == '&') {
      shown += '&';
      ++i;
    }
  }
  return shown;
}

std::vector<std::string> WrapLines(const TCanvas& canvas, const std::string& text, int width)
{
  std::vector<std::string> paragraphs(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CR LF counts as one break, while a lone CR or LF each start a new paragraph. Empty text
    // gives one empty paragraph.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    if (text[i] == '\n' || text[i] == '\r')
      paragraphs.emplace_back();
    else
      paragraphs.back() += text[i];
  }
  // A width of zero or less returns the paragraphs unwrapped.
  if (width <= 0)
    return paragraphs;
  std::vector<std::string> lines;
  for (const std::string& paragraph : paragraphs) {
    std::string line;
    std::size_t pos = 0;
    do {
      std::size_t end = paragraph.find(' ', pos);
      if (end == std::string::npos)
        end = paragraph.size();
      const std::string word = paragraph.substr(pos, end - pos);
      const std::string candidate = line.empty() ? word : line + ' ' + word;
      // Words are fitted greedily. A word wider than width is not split; it stands alone on its
      // own line.
      if (!line.empty() && canvas.TextWidth(candidate) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      pos = end + 1;
    } while (pos <= paragraph.size());
    lines.push_back(line);
  }
  return lines;
}

void DrawTextLines(TCanvas& canvas, const std::vector<std::string>& lines, const TRect& rect, int alignment,
                   int layout, bool enabled)
{
  const int lh = LineHeight(canvas);
  const int total = lh * static_cast<int>(lines.size());
  int y = rect.Top;
  // Layout values 1 and 2 are tlCenter and tlBottom. For example, two lines of 13 pixels in a
  // 30-pixel rect start 2 pixels below the top when centred.
  if (layout == 1)
    y = rect.Top + (rect.Height() - total) / 2;
  else if (layout == 2)
    y = rect.Bottom - total;
  const TColor ink = canvas.Font()->Color();
  // A clear brush leaves the background behind the text untouched, and the style is set back to
  // solid at the end.
  canvas.Brush()->SetStyle(bsClear);
  for (const std::string& line : lines) {
    const int w = canvas.TextWidth(line);
    int x = rect.Left;
    if (alignment == taRightJustify)
      x = rect.Right - w;
    else if (alignment == taCenter)
      x = rect.Left + (rect.Width() - w) / 2;
    if (enabled) {
      canvas.TextOut(x, y, line);
    } else {
      // Disabled text is drawn in highlight one pixel down and right, then in gray over it, and
      // the font colour is restored.
      canvas.Font()->SetColor(clBtnHighlight);
      canvas.TextOut(x + 1, y + 1, line);
      canvas.Font()->SetColor(clGrayText);
      canvas.TextOut(x, y, line);
      canvas.Font()->SetColor(ink);
    }
    y += lh;
  }
  canvas.Brush()->SetStyle(bsSolid);
}

void DrawGlyph(TCanvas& canvas, int x, int y, const TBitmap& glyph, int numGlyphs, int cell)
{
  QImage* target = CanvasImage(canvas);
  if (!target || glyph.Empty())
    return;
  // The glyph is a strip of numGlyphs equal cells, and cell picks one. A 64-pixel strip of 4 gives
  // w 16, so cell 2 reads columns 32 to 47. The floor of 1 prevents a division by zero.
  numGlyphs = std::max(numGlyphs, 1);
  const int w = glyph.Width() / numGlyphs;
  const QImage source = GraphicToImage(glyph);
  const QRgb clear = ToQRgb(glyph.TransparentColor()) & 0xFFFFFF;
  const TRect clip = canvas.ClipRect();
  for (int row = 0; row < source.height(); ++row)
    for (int col = 0; col < w; ++col) {
      const QRgb pixel = source.pixel(cell * w + col, row);
      const int tx = x + col;
      const int ty = y + row;
      // Transparency compares RGB only and ignores alpha. Pixels outside ClipRect are also
      // skipped.
      if ((pixel & 0xFFFFFF) == clear || !PtInRect(clip, Point(tx, ty)))
        continue;
      // Above ratio 1 a glyph pixel covers a block of device pixels.
      if (canvas.DevicePixelRatio() != 1.0) {
        canvas.SetPixels(tx, ty, FromQRgb(pixel));
        continue;
      }
      if (tx >= target->width() || ty >= target->height())
        continue;
      // Written straight into the canvas image with full alpha.
      target->setPixel(tx, ty, pixel | 0xFF000000u);
    }
}

// ---- TCustomLabel ----------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner)
{
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
}

void TCustomLabel::SetCaption(const std::string& caption)
{
  // An unchanged caption skips the relayout and the accessibility notice.
  if (caption == caption_)
    return;
  caption_ = caption;
  AdjustBounds();
  Invalidate();
  AccessibilityChanged(aeNameChanged);
  // The focus control's accessible name comes from this caption, so it is told of the change too.
  if (focusControl_)
    focusControl_->AccessibilityChanged(aeNameChanged);
}

void TCustomLabel::SetFocusControl(TWinControl* control)
{
  if (control == focusControl_)
    return;
  // Drops the free notification from the old control. The new control is registered so that
  // Notification can clear the pointer when it is freed.
  if (focusControl_)
    focusControl_->RemoveFreeNotification(this);
  focusControl_ = control;
  if (focusControl_) {
    focusControl_->FreeNotification(this);
    focusControl_->AccessibilityChanged(aeNameChanged);
  }
}

const TControl* TCustomLabel::LabelledControl() const { return focusControl_; }

void TCustomLabel::Notification(TComponent* component, TOperation operation)
{
  TGraphicControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == focusControl_)
    focusControl_ = nullptr;
}

TPoint TCustomLabel::MinimumSize() const
{
  // A wrapping label needs a word per line; others their whole caption.
  const std::string text = DisplayCaption(caption_, showAccelChar_);
  if (!wordWrap_)
    return TextExtent(text);
  std::string longest;
  std::size_t start = 0;
  // Finds the longest word by byte count, then measures only that word.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos)
      end = text.size();
    if (end - start > longest.size())
      longest = text.substr(start, end - start);
    start = end + 1;
  }
  return TextExtent(longest);
}

void TCustomLabel::SetAlignment(TAlignment alignment)
{
  alignment_ = alignment;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout layout)
{
  layout_ = layout;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool wordWrap)
{
  wordWrap_ = wordWrap;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool autoSize)
{
  autoSize_ = autoSize;
  AdjustBounds();
}

void TCustomLabel::SetTransparent(bool transparent)
{
  transparent_ = transparent;
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool show)
{
  showAccelChar_ = show;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::CMFontChanged()
{
  AdjustBounds();
}

void TCustomLabel::Loaded()
{
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TCustomLabel::AdjustBounds()
{
  // Nothing happens while loading; Loaded calls this once loading ends. Measuring on
  // ControlBitmap's canvas works before any paint.
  if (!autoSize_ || IsLoading())
    return;
  const TCanvas& canvas = *ControlBitmap()->Canvas();
  const std::vector<std::string> lines =
      WrapLines(canvas, DisplayCaption(caption_, showAccelChar_), wordWrap_ ? Width() : 0);
  int w = 0;
  for (const std::string& line : lines)
    w = std::max(w, canvas.TextWidth(line));
  const int h = LineHeight(canvas) * static_cast<int>(lines.size());
  // With WordWrap the width is kept and only the height follows, so three lines of 15 pixels give
  // a height of 45.
  SetBounds(Left(), Top(), wordWrap_ ? Width() : w, h);
}

void TCustomLabel::Paint()
{
  TCanvas& canvas = *Canvas();
  if (!transparent_)
    FillColor(canvas, ClientRect(), Color());
  const std::vector<std::string> lines =
      WrapLines(canvas, DisplayCaption(caption_, showAccelChar_), wordWrap_ ? Width() : 0);
  DrawTextLines(canvas, lines, ClientRect(), alignment_, layout_, IsEnabledInTree());
}

// ---- Group box ---------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner)
{
  SetBounds(0, 0, 185, 105);
  SetParentColor(true);
}

void TCustomGroupBox::SetCaption(const std::string& caption)
{
  caption_ = caption;
  Invalidate();
  AccessibilityChanged(aeNameChanged);
}

TPoint TCustomGroupBox::MinimumSize() const
{
  const TPoint text = TextExtent(DisplayCaption(caption_, true));
  return Point(text.X + 20, text.Y + 8);
}

int TCustomGroupBox::CaptionHeight() const
{
  // The const_cast lets this const method reach the bitmap's canvas.
  return LineHeight(*const_cast<TCustomGroupBox*>(this)->ControlBitmap()->Canvas());
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) const
{
  // Children start below the caption and two pixels inside. With a caption height of 15,
  // (0,0,185,105) becomes (2,17,183,103).
  rect.Top += CaptionHeight();
  InflateRect(rect, -2, -2);
}

void TCustomGroupBox::Paint()
{
  TCanvas& canvas = *Canvas();
  const int h = CaptionHeight();
  // Starting the frame at half the caption's height makes its top line run through the middle of
  // the caption.
  DrawEtchedFrame(canvas, Rect(0, h / 2, Width(), Height()));
  const std::string text = DisplayCaption(caption_, true);
  if (text.empty())
    return;
  const int w = canvas.TextWidth(text);
  // Erases the frame line behind the caption, leaving two pixels of gap on each side of the text.
  FillColor(canvas, Rect(6, 0, 8 + w + 2, h), Color());
  DrawTextLines(canvas, {text}, Rect(8, 0, 8 + w, h), taLeftJustify, tlTop, IsEnabledInTree());
}

}  // namespace vrk

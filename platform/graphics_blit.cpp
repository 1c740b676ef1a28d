/*
 * Copies pixels onto a canvas, either from another canvas or from an image. CopyRect and DrawImage
 * both end in Blit. Blit walks the clipped destination in device pixels and maps each one back to
 * a source pixel or block. It skips the transparent colour, then either stores the source or
 * combines pattern, source and destination through Rop3. Draw and StretchDraw only turn a logical
 * rectangle into device pixels and let the graphic draw itself.
 */
#include "platform/graphics.h"

#include "platform/graphics_canvas_p.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace vrk {

namespace {

// Ternary raster operation: the code's bit (P S D read as a 3-bit number)
// gives the result for each combination of pattern, source and destination bits.
std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
  // Each set bit i adds the case where p, s and d equal i's three bits. For example, 0xCC sets
  // bits 2, 3, 6 and 7, all with the source bit set, so the result is s.
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (((code >> i) & 1) == 0)
      continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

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
  // Sizes are taken unsigned, and the signs only decide mirroring. A rectangle reversed on one
  // side flips the copy, while reversals on both sides cancel.
  const int dw = std::abs(dest.Width()), dh = std::abs(dest.Height());
  const int sw = std::abs(srcRect.Width()), sh = std::abs(srcRect.Height());
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0)
    return;
  const bool flipX = (dest.Width() < 0) != (srcRect.Width() < 0);
  const bool flipY = (dest.Height() < 0) != (srcRect.Height() < 0);
  const TRect nd = Normalized(dest.Left, dest.Top, dest.Right, dest.Bottom);
  const TRect ns = Normalized(srcRect.Left, srcRect.Top, srcRect.Right, srcRect.Bottom);
  // Only the part of the destination inside the painter's clip is walked.
  const TRect area = p.Cut(nd);
  if (IsRectEmpty(area))
    return;
  const RawPixels src(srcImage);
  RawPixels& dst = p.T();
  // The raster code is bits 16 to 23 of the copy mode, and the brush gives the pattern for every
  // pixel.
  const auto code = static_cast<std::uint8_t>((opt.mode >> 16) & 0xFF);
  const bool plainCopy = code == 0xCC;
  const std::uint32_t pattern = p.BrushRaw();
  // Averaging applies only when shrinking on at least one axis; enlarging always picks single
  // pixels.
  const bool average = opt.stretch == TCanvas::smHalftone && (sw > dw || sh > dh);

  auto sourceColor = [&](int u, int v, QRgb& out) {
    // u, v: position within the destination rectangle after mirroring.
    if (!average) {
      // Picks the source pixel under the centre of the destination pixel. With sw 4 and dw 2, u 0
      // reads column 1 and u 1 reads column 3.
      const int sx = ns.Left + static_cast<int>((2LL * u + 1) * sw / (2LL * dw));
      const int sy = ns.Top + static_cast<int>((2LL * v + 1) * sh / (2LL * dh));
      // A sample outside the source leaves the destination pixel unchanged.
      if (sx < 0 || sy < 0 || sx >= src.Width() || sy >= src.Height())
        return false;
      out = src.Decode(src.Get(sx, sy));
      return true;
    }
    // Averages the block each destination pixel covers, at least one pixel wide. With sw 4 and dw
    // 2, u 0 spans columns 0 and 1. The mean is rounded to nearest and alpha is dropped.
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
    // When mirrored, v and u count from the far edge, so the first row drawn reads the source's
    // last.
    const int v = flipY ? dh - 1 - (y - nd.Top) : y - nd.Top;
    for (int x = area.Left; x < area.Right; ++x) {
      const int u = flipX ? dw - 1 - (x - nd.Left) : x - nd.Left;
      QRgb c = 0;
      if (!sourceColor(u, v, c))
        continue;
      // The key compares RGB only and ignores the top byte.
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
  // Each rectangle is converted with its own canvas's mapping, so the two canvases may use
  // different scales.
  Blit(p, p.Map().Dev(dest), src, Mapping(*source.d_).Dev(srcRect), opt);
  Changed();
}

void TCanvas::Draw(int x, int y, const TGraphic* graphic)
{
  if (graphic == nullptr || graphic->Empty())
    return;
  const Mapping map(*d_);
  // The graphic's logical size is mapped to device pixels, and the graphic draws into that
  // rectangle.
  graphic->Draw(*this, map.Dev(Rect(x, y, x + graphic->Width(), y + graphic->Height())));
}

void TCanvas::StretchDraw(const TRect& dest, const TGraphic* graphic)
{
  if (graphic == nullptr || graphic->Empty())
    return;
  graphic->Draw(*this, Mapping(*d_).Dev(dest));
}

void DrawImage(TCanvas& canvas, const TRect& deviceDest, const QImage& image, bool transparent, TColor transparentColor)
{
  Painter p(*canvas.Data());
  if (!p.Valid() || image.isNull())
    return;
  canvas.Data()->damage.MarkAll();  // written without the canvas's Changing
  BlitOptions opt;
  opt.mode = canvas.CopyMode();
  opt.stretch = canvas.StretchMode();
  opt.transparent = transparent;
  opt.transparentColor = ToQRgb(transparentColor);
  // The whole image, in its own pixels, is scaled to deviceDest.
  Blit(p, deviceDest, image, {0, 0, image.width(), image.height()}, opt);
}

}  // namespace vrk

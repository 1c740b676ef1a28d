#pragma once

// Test helper: an enhanced metafile rendered by outside converters (emf2svg
// to SVG, rsvg-convert to PNG), and a comparison of two pictures that allows
// for the converters' placement of thin lines.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics.h"

namespace vrk::testing_emf {

inline bool ConvertersPresent()
{
  return std::system("command -v emf2svg-conv >/dev/null 2>&1 && command -v rsvg-convert >/dev/null 2>&1") == 0;
}

// Renders emfFile into bitmap at its own size on white; false when a
// converter fails. Shapes are rendered without antialiasing, so that every
// pixel has one of the drawing's colours.
inline bool RenderEmf(const std::string& emfFile, TBitmap& bitmap)
{
  const std::string svg = emfFile + ".svg", png = emfFile + ".png";
  if (std::system(("emf2svg-conv -i '" + emfFile + "' -o '" + svg + "' >/dev/null 2>&1").c_str()) != 0)
    return false;
  std::string text;
  {
    std::ifstream in(svg, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t at = text.find("<svg ");
  if (at == std::string::npos)
    return false;
  text.insert(at + 5, "shape-rendering=\"crispEdges\" ");
  {
    std::ofstream out(svg, std::ios::binary | std::ios::trunc);
    out << text;
  }
  if (std::system(("rsvg-convert -b white -o '" + png + "' '" + svg + "' >/dev/null 2>&1").c_str()) != 0)
    return false;
  bitmap.LoadFromPngFile(png);
  bitmap.SetPixelFormat(pf32bit);
  std::remove(svg.c_str());
  std::remove(png.c_str());
  return true;
}

inline TColor PixelAt(const TBitmap& b, int x, int y)
{
  const std::uint8_t* p = b.ScanLine(y) + 4 * x;
  return RGB(p[2], p[1], p[0]);
}

inline bool Near(TColor a, TColor b, int tolerance)
{
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

struct TCoverage {
  int drawn = 0;    // pixels of `from` that differ from the background
  int matched = 0;  // of those, how many find their colour in `in` within the radius
  double Fraction() const { return drawn == 0 ? 1.0 : static_cast<double>(matched) / drawn; }
};

// How much of what `from` draws over its background reappears in `in` in
// the same colour no farther than radius pixels away (both pf32bit; the
// overlapping area is compared).
inline TCoverage Cover(const TBitmap& from, const TBitmap& in, TColor background, int radius, int tolerance = 8)
{
  TCoverage c;
  const int w = std::min(from.Width(), in.Width()), h = std::min(from.Height(), in.Height());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const TColor want = PixelAt(from, x, y);
      if (Near(want, background, 0))
        continue;
      ++c.drawn;
      bool found = false;
      for (int dy = -radius; dy <= radius && !found; ++dy)
        for (int dx = -radius; dx <= radius && !found; ++dx) {
          const int u = x + dx, v = y + dy;
          found = u >= 0 && v >= 0 && u < w && v < h && Near(PixelAt(in, u, v), want, tolerance);
        }
      c.matched += found ? 1 : 0;
    }
  }
  return c;
}

}  // namespace vrk::testing_emf

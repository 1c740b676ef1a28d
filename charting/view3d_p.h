#pragma once

// What the surface plot and the rotating point display share about their
// view box: the cube's corners, faces and edges, the rotation for two view
// angles, the farthest corner, the shading of the faces and the pen they
// draw the box with. Not installed.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics.h"

namespace vrk::view3d {

// Corner k has x, y and z at the positive end when bit 2, 1 and 0 of k are
// set. Faces are corner cycles; each corner lists the faces and the corners
// it shares an edge with.
inline constexpr int kBoxFaceCorners[6][4] = {{1, 5, 7, 3}, {2, 3, 7, 6}, {2, 6, 4, 0},
                                              {0, 4, 5, 1}, {4, 5, 7, 6}, {0, 1, 3, 2}};
inline constexpr int kBoxCornerFaces[8][3] = {{5, 3, 2}, {0, 3, 5}, {1, 2, 5}, {0, 1, 5},
                                              {3, 4, 2}, {0, 3, 4}, {1, 2, 4}, {0, 4, 1}};
inline constexpr int kBoxCornerEdges[8][3] = {{1, 2, 4}, {0, 3, 5}, {0, 3, 6}, {1, 2, 7},
                                              {0, 5, 6}, {1, 4, 7}, {2, 4, 7}, {3, 5, 6}};

inline double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// +1 or -1 as the corner's bit is set or not.
inline int CornerSign(int corner, int bit) { return (corner >> bit) & 1 ? 1 : -1; }

// One row of a view matrix applied to the unit cube's corner.
template <typename T>
T CornerDot(const T (&row)[3], int corner)
{
  return CornerSign(corner, 2) * row[0] + CornerSign(corner, 1) * row[1] + CornerSign(corner, 0) * row[2];
}

// The first corner of smallest depth; its edges are the hidden ones.
template <typename DepthFn>
int FarthestCorner(DepthFn depth)
{
  int back = 0;
  for (int k = 1; k < 8; ++k)
    if (depth(k) < depth(back))
      back = k;
  return back;
}

// Rows for screen x, screen y and depth seen under the view angles about x
// and z (degrees).
inline void ViewRotation(double angleX, double angleZ, double (&m)[3][3])
{
  const double sx = std::sin(Radians(angleX)), cx = std::cos(Radians(angleX));
  const double sz = std::sin(Radians(angleZ)), cz = std::cos(Radians(angleZ));
  const double rows[3][3] = {{cz, -sz, 0}, {cx * sz, cx * cz, -sx}, {sx * sz, sx * cz, cx}};
  std::copy(&rows[0][0], &rows[0][0] + 9, &m[0][0]);
}

// Shade of a box face, share of full running from edge-on to facing the
// viewer. Channels are blended one by one, so a high colour darker than the
// low one in some channel neither borrows from nor carries into its
// neighbours.
inline TColor BoxFaceColor(TColor low, TColor high, int share, int full)
{
  low = ColorToRGB(low);
  high = ColorToRGB(high);
  auto channel = [&](int shift) {
    const int l = (low >> shift) & 0xFF, h = (high >> shift) & 0xFF;
    return std::clamp((h - l) * share / full + l, 0, 255);
  };
  return channel(0) | (channel(8) << 8) | (channel(16) << 16);
}

// The plain one-pixel pen the box, the axes and the scales are drawn with.
inline void ResetPen(TCanvas& canvas, TColor color)
{
  TPen& pen = *canvas.Pen();
  pen.SetColor(color);
  pen.SetStyle(psSolid);
  pen.SetWidth(1);
  pen.SetMode(pmCopy);
}

}  // namespace vrk::view3d

// A property writer that stores the value and shows it.
#define VRK_VIEW3D_PLAIN_WRITER(Class, Name, Type, field) \
  void Class::Set##Name(Type value)                       \
  {                                                       \
    field = value;                                        \
    Changed();                                            \
  }

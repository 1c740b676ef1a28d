#pragma once

// Whether a picture painted at device pixel ratio 2 was drawn at that
// resolution, or is its ratio-1 picture enlarged.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/graphics.h"

namespace vrk::test {

// `two` holds twice `one`'s pixels each way, and differs from `one` made
// 2 x 2 at no fewer than `least` device pixels, among them edges at odd
// device columns, which an enlarged picture never has.
inline ::testing::AssertionResult DrawnAtRatioTwo(const TBitmap& one, const TBitmap& two, int least = 20)
{
  const int w = one.Width(), h = one.Height();
  if (two.Width() != w || two.Height() != h)
    return ::testing::AssertionFailure() << "logical size " << two.Width() << " x " << two.Height() << ", not " << w
                                         << " x " << h;
  // Four bytes a pixel, as controls' pictures are kept.
  if (two.BytesPerLine() != 4 * 2 * w || one.BytesPerLine() != 4 * w)
    return ::testing::AssertionFailure() << "rows of " << two.BytesPerLine() / 4 << " and " << one.BytesPerLine() / 4
                                         << " device pixels for a width of " << w;
  int differing = 0, oddEdges = 0;
  for (int y = 0; y < 2 * h; ++y) {
    const auto* fine = reinterpret_cast<const std::uint32_t*>(two.ScanLine(y));
    const auto* coarse = reinterpret_cast<const std::uint32_t*>(one.ScanLine(y / 2));
    for (int x = 0; x < 2 * w; ++x) {
      differing += (fine[x] & 0xFFFFFFu) != (coarse[x / 2] & 0xFFFFFFu);
      oddEdges += x % 2 == 1 && (fine[x] & 0xFFFFFFu) != (fine[x - 1] & 0xFFFFFFu);
    }
  }
  if (differing < least || oddEdges == 0)
    return ::testing::AssertionFailure() << differing << " device pixels differ from the enlarged picture, "
                                         << oddEdges << " edges at odd columns";
  return ::testing::AssertionSuccess();
}

}  // namespace vrk::test

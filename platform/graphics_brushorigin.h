#pragma once

#include "platform/graphics.h"

namespace vrk {

// The pixel (of the bitmap at ratio 1) where a canvas's hatched brushes start
// their pattern, (0, 0) at first. A picture drawn into a larger one at an
// offset, with the origin moved by that offset, keeps the hatching it has
// when drawn on a bitmap of its own.
TPoint BrushOrigin(const TCanvas& canvas);
void SetBrushOrigin(TCanvas& canvas, const TPoint& origin);

}  // namespace vrk

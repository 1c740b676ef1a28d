#pragma once

#include "platform/graphics.h"

namespace vrk {

// Hatched brushes start their pattern at a canvas's brush origin: a pixel of
// the bitmap at ratio 1, (0, 0) at first. A picture drawn into a larger one
// at an offset, with the origin moved by that offset, keeps the hatching it
// has when drawn on a bitmap of its own.

// The brush origin of canvas.
TPoint BrushOrigin(const TCanvas& canvas);
// Moves the brush origin of canvas to origin.
void SetBrushOrigin(TCanvas& canvas, const TPoint& origin);

}  // namespace vrk

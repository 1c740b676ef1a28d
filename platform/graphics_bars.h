#pragma once

#include <vector>

#include "platform/graphics.h"

namespace vrk {

// Polyline of a thin solid pen whose segments all run along rows or columns,
// set as the bars of pixels it covers on a picture: the pixels Polyline walks
// dot by dot, at a fraction of the cost. False, with nothing drawn, where the
// bars would not be those pixels: a canvas of a figure's file, Smooth, a wide,
// dashed or combining pen, a fractional ratio or scaling map mode, a slanted segment.
bool PolylineAsBars(TCanvas& canvas, const std::vector<TPoint>& points);

}  // namespace vrk

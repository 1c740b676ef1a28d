#pragma once

// Points entered into a regressor, shared by the tests of its fits, its
// smoothing spline and its files.
#include <utility>
#include <vector>

#include "numerics/math2.h"

namespace vrk::testsupport {

using Points = std::vector<std::pair<double, double>>;

inline void Enter(TRegressor& reg, const Points& points)
{
  for (const auto& [x, y] : points)
    reg.EnterStatValue(x, y);
}

}  // namespace vrk::testsupport

#include "charting/plot3d.h"

#include <gtest/gtest.h>

using namespace vrk;

TEST(Plot3D, Builds) { TPlot3D p(nullptr); p.Repaint(); }

/*
 * Runs the grid-surface demo through RunDemo with its form and two chart classes.
 */
#include "charting/dadive.h"
#include "charting/plot3d.h"
#include "demos/common/demoapp.h"
#include "demos/gridsurface/mainfrm.h"

int main(int argc, char** argv)
{
  return vrk::RunDemo<vrk::TFrmDataVis, vrk::TCustomDAdive, vrk::TPlot3D>(argc, argv);
}

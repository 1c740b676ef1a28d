/*
 * Starts the surface-gap demo through the shared runner with TForm1 and TPlot3D.
 */
#include "charting/plot3d.h"
#include "demos/common/demoapp.h"
#include "demos/surfacegapdemo/mainform.h"

int main(int argc, char** argv)
{
  return vrk::RunDemo<vrk::TForm1, vrk::TPlot3D>(argc, argv);
}

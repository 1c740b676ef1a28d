/*
 * Starts the area-fill demo with TForm1 and TCustomDAdive drawn smoothly.
 */
#include "demos/areafilldemo/mainform.h"
#include "charting/dadive.h"
#include "demos/common/demoapp.h"

int main(int argc, char** argv)
{
  return vrk::RunDemo<vrk::TForm1, vrk::TCustomDAdive>(argc, argv);
}

/*
 * Starts the regression demo with TFrmMain as its main form and TCustomDAdive controls drawn
 * smoothly.
 */
#include "demos/Regressor/frmregress.h"
#include "charting/dadive.h"
#include "demos/common/demoapp.h"

int main(int argc, char** argv)
{
  return vrk::RunDemo<vrk::TFrmMain, vrk::TCustomDAdive>(argc, argv);
}

#include "demos/Regressor/frmregress.h"
#include "demos/common/demoapp.h"

int main(int argc, char** argv)
{
  return vrk::RunDemo<vrk::TFrmMain>(argc, argv);
}

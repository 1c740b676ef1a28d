#include "demos/common/demoapp.h"
#include "demos/gridsurface/mainfrm.h"

int main(int argc, char** argv)
{
  return vrk::RunDemo<vrk::TFrmDataVis>(argc, argv);
}

#include "demos/areafilldemo/mainform.h"
#include "demos/common/demoapp.h"

int main(int argc, char** argv)
{
  return vrk::RunDemo<vrk::TForm1>(argc, argv);
}

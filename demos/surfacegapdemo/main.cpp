#include "demos/common/demoapp.h"
#include "demos/surfacegapdemo/mainform.h"

int main(int argc, char** argv)
{
  return vrk::RunDemo<vrk::TForm1>(argc, argv);
}

/*
 * The dialog is declared first, so it outlives the map form that borrows it.
 */
#include "demos/common/demoapp.h"
#include "demos/landview/frmmap.h"
#include "demos/landview/graticule.h"

int main(int argc, char** argv)
{
  return vrk::RunDemo(argc, argv, [] {
    vrk::TFrmGratPoint dialog(nullptr);
    vrk::TFrmMap form(nullptr, &dialog);
    vrk::RunMainForm(form);
  });
}

/*
 * Runs the rotating-points demo: builds the main form and the coordinates window on the stack,
 * links them through FrmInfo and runs the main form.
 */
#include "charting/rot3d.h"
#include "demos/common/demoapp.h"
#include "demos/spindemo/frminfo.h"
#include "demos/spindemo/mainform.h"

int main(int argc, char** argv)
{
  return vrk::RunDemo(argc, argv, [] {
    vrk::TForm1 form(nullptr);
    vrk::TFrmInfo info(nullptr);
    form.FrmInfo = &info;
    vrk::SmoothDrawing<vrk::TRot3D>(form);
    vrk::RunMainForm(form);
  });
}

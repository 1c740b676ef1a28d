/*
 * Starts the SOM demo: the main form and its progress window are made together, linked, and the
 * main form is run with TCustomDAdive drawn smoothly.
 */
#include "demos/SomViewer/frmprogress.h"
#include "demos/SomViewer/frmsom.h"
#include "charting/dadive.h"
#include "demos/common/demoapp.h"

int main(int argc, char** argv)
{
  return vrk::RunDemo(argc, argv, [] {
    vrk::TFrmSOM form(nullptr);
    vrk::TFrmProgress progress(nullptr);
    form.SetProgressForm(&progress);
    vrk::SmoothDrawing<vrk::TCustomDAdive>(form);
    vrk::RunMainForm(form);
  });
}

/*
 * Runs the linked-axes demo with TFrmShared as its main form.
 */
#include "charting/dadive.h"
#include "demos/common/demoapp.h"
#include "demos/linkedaxesdemo/mainform.h"

int main(int argc, char** argv)
{
  return vrk::RunDemo<vrk::TFrmShared, vrk::TCustomDAdive>(argc, argv);
}

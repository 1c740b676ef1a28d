#include "demos/landview/frmmap.h"
#include "demos/landview/graticule.h"
#include "platform/forms.h"
#include "platform/platforminit.h"

int main(int argc, char** argv)
{
  vrk::InitPlatform(argc, argv);
  {
    vrk::TFrmGratPoint dialog(nullptr);
    vrk::TFrmMap form(nullptr, &dialog);
    vrk::Application().SetMainForm(&form);
    form.Show();
    vrk::Application().Run();
  }
  vrk::ShutdownPlatform();
  return 0;
}

#include "demos/gridsurface/mainfrm.h"
#include "platform/forms.h"
#include "platform/platforminit.h"

int main(int argc, char** argv)
{
  vrk::InitPlatform(argc, argv);
  {
    vrk::TFrmDataVis form(nullptr);
    vrk::Application().SetMainForm(&form);
    form.Show();
    vrk::Application().Run();
  }
  vrk::ShutdownPlatform();
  return 0;
}

#include "demos/SomViewer/frmprogress.h"
#include "demos/SomViewer/frmsom.h"
#include "platform/forms.h"
#include "platform/platforminit.h"

int main(int argc, char** argv)
{
  vrk::InitPlatform(argc, argv);
  {
    vrk::TFrmSOM form(nullptr);
    vrk::TFrmProgress progress(nullptr);
    form.SetProgressForm(&progress);
    vrk::Application().SetMainForm(&form);
    form.Show();
    vrk::Application().Run();
  }
  vrk::ShutdownPlatform();
  return 0;
}

#include "demos/spindemo/frminfo.h"
#include "demos/spindemo/mainform.h"
#include "platform/forms.h"
#include "platform/platforminit.h"

int main(int argc, char** argv)
{
  vrk::InitPlatform(argc, argv);
  {
    vrk::TForm1 form(nullptr);
    vrk::TFrmInfo info(nullptr);
    form.FrmInfo = &info;
    vrk::Application().SetMainForm(&form);
    form.Show();
    vrk::Application().Run();
  }
  vrk::ShutdownPlatform();
  return 0;
}

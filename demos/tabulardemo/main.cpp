/*
 * Initialises the platform, calls Randomize, runs the report-list form as main form, and destroys
 * it in the inner block before shutdown.
 */
#include "demos/tabulardemo/ureplist.h"
#include "platform/forms.h"
#include "platform/platforminit.h"
#include "platform/sysutils.h"

int main(int argc, char** argv)
{
  vrk::InitPlatform(argc, argv);
  vrk::Randomize();
  {
    vrk::TForm1 form(nullptr);
    vrk::Application().SetMainForm(&form);
    form.Show();
    vrk::Application().Run();
  }
  vrk::ShutdownPlatform();
  return 0;
}

/*
 * Initialises the platform, runs one TForm1 as main form, and frees it before platform shutdown.
 */
#include "demos/impedancedemo/mainform.h"
#include "platform/forms.h"
#include "platform/platforminit.h"

int main(int argc, char** argv)
{
  vrk::InitPlatform(argc, argv);
  {
    vrk::TForm1 form(nullptr);
    vrk::Application().SetMainForm(&form);
    form.Show();
    vrk::Application().Run();
  }
  vrk::ShutdownPlatform();
  return 0;
}

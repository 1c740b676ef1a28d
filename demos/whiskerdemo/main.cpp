/*
 * Runs the box-plot demonstration's main form in its own scope, so the form is destroyed before
 * the platform shuts down.
 */
#include "demos/whiskerdemo/mainfrm.h"
#include "platform/forms.h"
#include "platform/platforminit.h"

int main(int argc, char** argv)
{
  vrk::InitPlatform(argc, argv);
  {
    vrk::TForm1 form(nullptr);  // creates the symbol dialog after itself
    vrk::Application().SetMainForm(&form);
    form.Show();
    vrk::Application().Run();
  }
  vrk::ShutdownPlatform();
  return 0;
}

// The shortest program on the installed package: the platform set up, and
// main left without ShutdownPlatform.
#include <platform/platforminit.h>

int main(int argc, char** argv)
{
  vrk::InitPlatform(argc, argv);
  return 0;
}

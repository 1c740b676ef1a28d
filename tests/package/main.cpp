// Links against the installed libraries and checks a value from each layer it finds.
#include <platform/sysutils.h>

#include <cstdio>

int main()
{
  const std::string text = vrk::StrReal(100.0, 12, -1);
  if (text != " 1.000E+0002") {
    std::fprintf(stderr, "unexpected text '%s'\n", text.c_str());
    return 1;
  }
  std::puts("installed package works");
  return 0;
}

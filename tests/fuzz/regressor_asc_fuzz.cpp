// The curve fit's ASC import (two columns).
#include "fuzz.h"

#include "numerics/math2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::TRegressor fit(nullptr);
  try {
    // A zero result from the import is followed by a check that the count is not negative.
    // EVRKMath2Error is a clean refusal.
    if (fit.ImportASC(vrk::fuzz::ScratchFile(data, size, ".asc")) == 0)
      vrk::fuzz::Require(fit.NumData() >= 0);
  } catch (const vrk::EVRKMath2Error&) {
  }
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::TRegressor fit(nullptr);
  // Six values, 3.5 to 16.
  for (int i = 1; i <= 6; ++i)
    fit.EnterStatValue(i, 2.5 * i + 1);
  const std::string name = vrk::fuzz::ScratchName(".asc");
  fit.ExportAsASC(name, "", 3);
  vrk::fuzz::WriteSeed(dir, "export.asc", vrk::fuzz::FileBytes(name));
  // The second export writes over the same scratch file, with a comment that contains a line feed.
  fit.ExportAsASC(name, "comment\nwith a line feed", -2);
  vrk::fuzz::WriteSeed(dir, "export-exponents.asc", vrk::fuzz::FileBytes(name));
  std::remove(name.c_str());
}

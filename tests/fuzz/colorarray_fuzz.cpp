// Colour array files: TColorArray::LoadFromFile with and without AdjustSize.
#include "fuzz.h"

#include "base/vrkcolors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string name = vrk::fuzz::ScratchFile(data, size, ".col");
  // Each input is loaded twice, with AdjustSize off and then on, each time into a fresh array so
  // the first load leaves nothing behind.
  for (const bool adjust : {false, true}) {
    vrk::TColorArray colours(nullptr);
    colours.LoadFromFile(name, adjust);
  }
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::TColorArray colours(nullptr);
  colours.Resize(40);
  const vrk::TColor scale[] = {vrk::clBlue, vrk::clLime, vrk::clRed};
  colours.FillByInterpolation(0, scale);
  const std::string name = vrk::fuzz::ScratchName(".col");
  colours.StoreOnFile(1, 40, name);
  vrk::fuzz::WriteSeed(dir, "scale-1-40.col", vrk::fuzz::FileBytes(name));
  // The same scratch name is reused, so this call overwrites the file before FileBytes reads it,
  // and the second seed holds indexes 7 to 9 only.
  colours.StoreOnFile(7, 9, name);
  vrk::fuzz::WriteSeed(dir, "indexes-7-to-9.col", vrk::fuzz::FileBytes(name));
  std::remove(name.c_str());
}

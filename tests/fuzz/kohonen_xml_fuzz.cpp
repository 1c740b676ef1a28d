// Self-organizing map XML state files (TKohonen).
#include "fuzz.h"

#include "numerics/kohonen.h"
#include "platform/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::TKohonen map(nullptr);
  // A map that loads must have at least one cell in each direction and at least one input.
  if (map.LoadFromXMLFile(vrk::fuzz::ScratchFile(data, size, ".xml"), ""))
    vrk::fuzz::Require(map.SizeX() >= 1 && map.SizeY() >= 1 && map.NrOfInSens() >= 1);
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::TKohonen map(nullptr);
  map.SetSizeX(3);
  map.SetSizeY(2);
  map.SetNrOfInSens(2);
  // A comment with XML-special characters and a CR LF line break covers escaping in the seed.
  map.SetComment("seed <map> & \"weights\"\r\nsecond line");
  map.SetCyclic(true);
  map.RandomizeWeights();
  // Saved to a scratch file, copied into the seed and deleted.
  const std::string name = vrk::fuzz::ScratchName(".xml");
  map.SaveAsXMLFile(name, "seed");
  vrk::fuzz::WriteSeed(dir, "map-3x2x2.xml", vrk::fuzz::FileBytes(name));
  std::remove(name.c_str());
}

// Landmark files (TGeoMap::LoadLandMarks) on a calibrated blank map: what
// loads is drawn, saved, loaded again and saved the same.
#include "fuzz.h"

#include "geo/geomap.h"

#include <filesystem>

namespace {

// A small calibrated map, made once: 50..40 N, 5..15 E at 200 x 150.
vrk::TGeoMap& Map()
{
  // Created on the first call and never destroyed, so all inputs share one map. For that reason
  // each input clears the landmarks before it loads and again when it is done.
  static vrk::TGeoMap* map = [] {
    vrk::fuzz::EnsurePlatform();
    auto* m = new vrk::TGeoMap(nullptr);
    m->SetBounds(0, 0, 200, 150);
    m->CreateAndLoadEmptyMap(vrk::fuzz::ScratchName("-blank"), 50, 5, 40, 15, 1, 1, 200, 150, nullptr);
    return m;
  }();
  return *map;
}

// Saves the current landmarks to a scratch file, returns its bytes as a string and deletes the
// file.
std::string Saved(vrk::TGeoMap& map)
{
  const std::string name = vrk::fuzz::ScratchName("-lm.xml");
  map.SaveLandmarks(name, "fuzz");
  const auto bytes = vrk::fuzz::FileBytes(name);
  std::remove(name.c_str());
  return {bytes.begin(), bytes.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::TGeoMap& map = Map();
  // Clears landmarks that a previous input may have left when its load failed and it returned
  // early.
  map.RemoveAllLandMarks();
  if (!map.LoadLandMarks(vrk::fuzz::ScratchFile(data, size, ".xml"), ""))
    return 0;
  map.Repaint();
  const std::string first = Saved(map);
  map.RemoveAllLandMarks();
  const std::string name = vrk::fuzz::ScratchFile(reinterpret_cast<const std::uint8_t*>(first.data()), first.size(), ".xml");
  // A file saved from a loaded set must load again without refusal and save to exactly the same
  // bytes.
  vrk::fuzz::Require(map.LoadLandMarks(name, "fuzz"));
  vrk::fuzz::Require(Saved(map) == first);
  map.RemoveAllLandMarks();
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::TGeoMap& map = Map();
  const vrk::TLandMarkElement elements[] = {vrk::lmCross, vrk::lmSquare, vrk::lmTriangle, vrk::lmCircle, vrk::lmArrowFrom,
                                            vrk::lmArrowTo, vrk::lmCrossBox, vrk::lmSpade, vrk::lmUserDef};
  for (int i = 0; i < 9; ++i) {
    // Entry 3 gets a name with quotes, an ampersand and angle brackets, so the seed covers
    // escaping in the saved XML; the others are "LM 0" to "LM 8".
    vrk::TLMIdentifier name = i == 3 ? "<\"Town&x\">" : "LM " + std::to_string(i);
    // Each of the nine elements listed above is used once, at index i, with the other arguments
    // varied by i.
    map.AddLandMark(45.123456789 + i / 2.0, 6.5 + i, 100.5 * i, elements[i], static_cast<std::uint8_t>(i % 3), name,
                    45123.25 + i, -i, static_cast<vrk::TColor>(0x123456 + i), vrk::clWhite, 3 + i, i % 2 == 0,
                    45 * i, 3 * i);
  }
  vrk::fuzz::WriteSeed(dir, "landmarks-9.xml", Saved(map));
  map.RemoveAllLandMarks();
}

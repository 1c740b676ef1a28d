// Atlas files (TGeoAtlas): the input is registered as a calibration file
// beside a calibrated blank map, both are shown in turn with the other's
// outline, and the atlas zooms to and from the input's map.
#include "fuzz.h"

#include "geo/geoatlas.h"
#include "platform/textfile.h"

#include <filesystem>

namespace {

// The blank map, made once: 50..40 N, 5..15 E at 200 x 150.
const std::string& BlankMap()
{
  static const std::string name = [] {
    vrk::fuzz::EnsurePlatform();
    vrk::TGeoCalibration cal;
    return cal.CreateAndLoadEmptyMap(vrk::fuzz::ScratchName("-atlas"), 50, 5, 40, 15, 1, 1, 200, 150, nullptr);
  }();
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string& blank = BlankMap();
  const std::string name = vrk::fuzz::ScratchFile(data, size, ".xml");
  vrk::TGeoAtlas atlas(nullptr);
  atlas.SetBounds(0, 0, 260, 220);
  vrk::fuzz::Require(atlas.RegisterMap(blank));
  if (!atlas.RegisterMap(name))
    return 0;
  const vrk::TMapDefinition def = atlas.GetMapDef(2);
  for (int shown : {1, 2}) {
    atlas.SelectMap(shown);
    atlas.Map()->Repaint();
  }
  for (const vrk::TLatLong& corner : def.Corners) {
    atlas.ZoomIn(corner.Lat, corner.Long, def.Resolution * 2);
    atlas.ZoomOut(corner.Lat, corner.Long, def.Resolution / 2);
    atlas.Map()->Repaint();
  }
  atlas.UnregisterMap(2);
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::TGeoCalibration cal;
  cal.SetMapSize(200, 150);
  vrk::TCalibData d;
  d.Caption = "Seed <inner> map";
  d.NumCalQuads = 4;
  d.CalQuads[1] = vrk::TCalQuad{46, 9, 0, 0};
  d.CalQuads[2] = vrk::TCalQuad{46, 11, 199, 0};
  d.CalQuads[3] = vrk::TCalQuad{44, 9, 0, 149};
  d.CalQuads[4] = vrk::TCalQuad{44, 11, 199, 149};
  for (const vrk::TCalibModel model : {vrk::cmBiquadraticPn, vrk::cmConicConformal}) {
    cal.Assign(d, model);
    const std::string name = vrk::fuzz::ScratchName(".xml");
    {
      vrk::TextFile f(name);
      f.Rewrite();
      cal.WriteCalDataToOpenXMLFile(f, true, "");
      f.Close();
    }
    vrk::fuzz::WriteSeed(dir, "inner-" + std::string(vrk::CalibModelNames[model]) + ".xml", vrk::fuzz::FileBytes(name));
    std::remove(name.c_str());
  }
}

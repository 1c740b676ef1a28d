/*
 * Tests TGeoAtlas against real files in a fresh temporary folder per test. The folder holds one
 * blank 600 × 400 image calibrated three times at different resolutions. The tests register those
 * calibrations as maps and check the map list, selection by number and through the list box,
 * zooming by mouse clicks, unregistering, and the outlines the atlas draws for the other maps.
 * SetUp writes the files before it creates the atlas, and TearDown destroys the atlas before it
 * deletes the folder.
 */
#include "geo/geoatlas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/textfile.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

class GeoAtlas : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The test's own name is part of the folder name, so no two tests share files.
    dir = fs::temp_directory_path() /
          ("vrk_geoatlas_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // One image, 50..40 N and 5..15 E, calibrated three times with the
    // resolutions 100, 50 and 46 metres per pixel.
    TGeoCalibration cal;
    cal.CreateAndLoadEmptyMap(Path("Blank"), 50, 5, 40, 15, 1, 1, 600, 400, nullptr);
    // The blank map's calibration is copied and rewritten once per file with a new Resolution and
    // Caption. The Caption is the file name without its four-character extension, so Coarse.xml
    // gives Coarse.
    TCalibData d = cal.CalibData();
    for (const auto& [name, res] : {std::pair{"Coarse.xml", 100.0}, std::pair{"Fine.xml", 50.0},
                                    std::pair{"Finest.xml", 46.0}}) {
      d.Resolution = res;
      d.Caption = std::string(name).substr(0, std::string(name).size() - 4);
      TextFile f(Path(name));
      f.Rewrite();
      WriteRawCalDataToOpenXMLFile(f, true, "", d, cmBiquadraticPn);
      f.Close();
    }
    atlas = std::make_unique<TGeoAtlas>(nullptr);
  }
  void TearDown() override
  {
    // The atlas is destroyed before the folder it read from is removed.
    atlas.reset();
    fs::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Presses and releases the given button at a control point of the map. While the button is down,
  // the left button sends ssLeft and any other button sends ssRight; the release sends no shift
  // state.
  void Click(TMouseButton button, int x, int y)
  {
    atlas->Map()->HandleMouseDown(button, button == mbLeft ? ssLeft : ssRight, x, y);
    atlas->Map()->HandleMouseUp(button, 0, x, y);
  }

  fs::path dir;
  std::unique_ptr<TGeoAtlas> atlas;
};

TEST_F(GeoAtlas, Defaults)
{
  EXPECT_TRUE(atlas->CmdPanelVisible());
  EXPECT_EQ(atlas->MapOutlineColor(), static_cast<TColor>(0xFF0000));
  EXPECT_TRUE(atlas->MapOutlineVisible());
  EXPECT_EQ(atlas->MinResDiff(), 10);
  EXPECT_EQ(atlas->Left(), 100);
  EXPECT_EQ(atlas->Top(), 50);
  EXPECT_TRUE(atlas->PointerButton()->Down());
  EXPECT_EQ(atlas->Map()->EmptyMsg(), "TGeoAtlas: Empty");
  atlas->SetCPnlVis(false);
  EXPECT_FALSE(atlas->CmdPanelVisible());
}

TEST_F(GeoAtlas, RegisteringKeepsOneDefinitionPerFile)
{
  EXPECT_TRUE(atlas->RegisterMap(Path("Coarse.xml")));
  EXPECT_TRUE(atlas->RegisterMap(Path("Fine.xml")));
  // Registering a file a second time still returns true but adds no second entry, so the count
  // stays at 2.
  EXPECT_TRUE(atlas->RegisterMap(Path("Coarse.xml")));
  EXPECT_EQ(atlas->NumMaps(), 2);
  // Map numbers start at 1. Numbers outside 1..NumMaps, such as 0 or 201, give an empty definition
  // with no file name and a resolution of 0.
  const TMapDefinition def = atlas->GetMapDef(1);
  EXPECT_EQ(def.FileName, Path("Coarse.xml"));  // the name's case is kept
  EXPECT_EQ(def.Caption, "Coarse");
  EXPECT_EQ(def.Resolution, 100);
  EXPECT_EQ(def.Corners[gcoTopLeft], (TLatLong{50, 5}));
  EXPECT_EQ(atlas->MapList()->Items()->Count(), 2);
  EXPECT_EQ(atlas->GetMapDef(0).FileName, "");
  EXPECT_EQ(atlas->GetMapDef(201).Resolution, 0);

  std::ofstream(Path("other.xml")) << "no calibration here\n";
  // bad.xml has a geomap root, but its calquads element declares two points and holds none.
  // Neither this file, a file without XML, nor a missing file is registered.
  std::ofstream(Path("bad.xml")) << "<geomap sig=\"DARAVoriz\">\n<calquads npoints=\"2\"></calquads>\n</geomap>\n";
  for (const char* name : {"other.xml", "bad.xml", "missing.xml"})
    EXPECT_FALSE(atlas->RegisterMap(Path(name))) << name;
  EXPECT_EQ(atlas->NumMaps(), 2);
}

TEST_F(GeoAtlas, ZoomingPicksTheCoarsestMapThatIsFinerEnough)
{
  // The registration order makes map 1 the 100 m map, map 2 the 46 m map and map 3 the 50 m map.
  for (const char* name : {"Coarse.xml", "Finest.xml", "Fine.xml"})
    ASSERT_TRUE(atlas->RegisterMap(Path(name)));
  ASSERT_TRUE(atlas->SelectMap(1));
  EXPECT_EQ(atlas->MapList()->ItemIndex(), 0);
  EXPECT_EQ(atlas->Map()->MapImgName(), Path("Blank.bmp"));
  int zoomClicks = 0;
  atlas->OnZoomButClick = [&](TObject*) { ++zoomClicks; };
  atlas->ZoomButton()->HandleMouseDown(mbLeft, ssLeft, 5, 5);
  atlas->ZoomButton()->HandleMouseUp(mbLeft, 0, 5, 5);
  EXPECT_EQ(zoomClicks, 1);
  EXPECT_TRUE(atlas->ZoomButton()->Down());
  EXPECT_EQ(atlas->Map()->Cursor(), crAtlasZoom);
  EXPECT_FALSE(atlas->Map()->AllowPan());

  Click(mbLeft, 300, 200);  // 45 N 10 E on the 100 m map: the 50 m map, not the 46 m one
  EXPECT_EQ(atlas->SelectedMap(), 3);
  // After the zoom, the clicked image point 300,200 lies at the centre of the control, within one
  // pixel.
  const TPoint centre = atlas->Map()->ControlToMapImage(
      TPoint{atlas->Map()->Width() / 2, atlas->Map()->Height() / 2});
  EXPECT_NEAR(centre.X, 300, 1);
  EXPECT_NEAR(centre.Y, 200, 1);
  const TPoint p = atlas->Map()->MapImageToControl(TPoint{300, 200});
  // From 50 m the 46 m map is (50 − 46) / 50 = 8 % finer, which the test expects to be too small a
  // step to switch maps.
  Click(mbLeft, p.X, p.Y);  // only 8 % finer: stays
  EXPECT_EQ(atlas->SelectedMap(), 3);
  ASSERT_TRUE(atlas->SelectMap(2));
  // Zooming out from 46 m picks the 50 m map, the next coarser one, rather than jumping to 100 m.
  Click(mbRight, p.X, p.Y);  // from 46 m out to 50 m
  EXPECT_EQ(atlas->SelectedMap(), 3);
  // All three maps cover only 40..50 N, so no map covers 80 N 80 E.
  EXPECT_FALSE(atlas->ZoomIn(80, 80, 100));  // a place no map covers

  // Pressing the pointer button leaves zoom mode: panning is allowed again and clicks no longer
  // change the map.
  atlas->PointerButton()->HandleMouseDown(mbLeft, ssLeft, 5, 5);
  atlas->PointerButton()->HandleMouseUp(mbLeft, 0, 5, 5);
  EXPECT_TRUE(atlas->Map()->AllowPan());
  Click(mbLeft, p.X, p.Y);
  EXPECT_EQ(atlas->SelectedMap(), 3);
}

TEST_F(GeoAtlas, UnregisteringTheShownMapShowsTheNext)
{
  for (const char* name : {"Coarse.xml", "Fine.xml", "Finest.xml"})
    ASSERT_TRUE(atlas->RegisterMap(Path(name)));
  ASSERT_TRUE(atlas->SelectMap(2));
  // Removing the shown map 2 makes the former map 3 become number 2 and be shown, and the list's
  // 0-based index follows it to 1.
  atlas->UnregisterMap(2);
  EXPECT_EQ(atlas->NumMaps(), 2);
  EXPECT_EQ(atlas->SelectedMap(), 2);
  EXPECT_EQ(atlas->GetMapDef(2).Caption, "Finest");
  EXPECT_EQ(atlas->MapList()->ItemIndex(), 1);
  atlas->UnregisterMap(1);
  EXPECT_EQ(atlas->MapList()->ItemIndex(), 0);
  EXPECT_EQ(atlas->SelectedMap(), 1);
  // A number beyond the registered maps leaves the list as it is.
  atlas->UnregisterMap(5);
  EXPECT_EQ(atlas->NumMaps(), 1);
  EXPECT_FALSE(atlas->SelectMap(2));
}

TEST_F(GeoAtlas, OutlinesOfTheOtherMaps)
{
  for (const char* name : {"Coarse.xml", "Fine.xml"})
    ASSERT_TRUE(atlas->RegisterMap(Path(name)));
  ASSERT_TRUE(atlas->SelectMap(1));
  TGeoMap* map = atlas->Map();
  map->Repaint();
  // The other map's corners are the frame of the generated image.
  EXPECT_EQ(map->ControlBitmap()->Canvas()->Pixels(200, 30), static_cast<TColor>(0xFF0000));
  atlas->SetMapOLVisible(false);
  // With the outlines hidden, the same pixel no longer has the outline colour.
  EXPECT_NE(map->ControlBitmap()->Canvas()->Pixels(200, 30), static_cast<TColor>(0xFF0000));
  atlas->SetMapOLVisible(true);
  atlas->SetMapOLColor(clRed);
  EXPECT_EQ(map->ControlBitmap()->Canvas()->Pixels(200, 30), clRed);
}

TEST_F(GeoAtlas, TheListSelectsAndImagesAreFoundBesideTheirCalibration)
{
  // A calibration that names its image by file name only.
  TCalibData d;
  TCalibModel m = cmBiquadraticPn;
  ASSERT_TRUE(ParseCalibData(Path("Fine.xml"), "", d, m));
  d.MapImageName = "Blank.bmp";
  TextFile f(Path("Local.xml"));
  f.Rewrite();
  WriteRawCalDataToOpenXMLFile(f, true, "", d, m);
  f.Close();
  ASSERT_TRUE(atlas->RegisterMap(Path("Coarse.xml")));
  ASSERT_TRUE(atlas->RegisterMap(Path("Local.xml")));
  int changes = 0;
  atlas->OnCBoxMapsChange = [&](TObject*) { ++changes; };
  // Setting the list index does not select a map by itself. CBoxMapsChange does, and it calls the
  // OnCBoxMapsChange handler once. List index 1 is map number 2.
  atlas->MapList()->SetItemIndex(1);
  atlas->CBoxMapsChange(nullptr);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(atlas->SelectedMap(), 2);
  // The image name is kept bare as stored, while the width of 600 shows that the image was loaded
  // from the calibration's folder.
  EXPECT_EQ(atlas->Map()->MapImgName(), "Blank.bmp");
  EXPECT_EQ(atlas->Map()->MapWidth(), 600);
}

}  // namespace
}  // namespace vrk

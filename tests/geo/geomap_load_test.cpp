// Loading a map image on a worker thread: the control shows the new image as
// it comes, the map in force stays until the load is taken, and a cancelled
// or failed load leaves the map shown before.

#include "geo/geomap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "geomap_fixture.h"
#include "platform/forms.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

const fs::path kLoadData = fs::path(VRK_TEST_DATA_DIR) / "georef";

class MapLoad : public test::MapFixture {
protected:
  MapLoad() : MapFixture("vrk_mapload_") {}
  void SetUp() override
  {
    MapFixture::SetUp();
    for (const char* name : {"elevation.tif", "strips.tif"})
      fs::copy_file(kLoadData / name, dir / name);
    map->OnMapLoaded = [this](TObject*, const TMapLoadResult& r) { ended.push_back(r); };
  }
  // The control's picture at every 10th pixel.
  std::vector<TColor> Shown()
  {
    map->Repaint();
    std::vector<TColor> p;
    for (int y = 0; y < map->Height(); y += 10)
      for (int x = 0; x < map->Width(); x += 10)
        p.push_back(map->ControlBitmap()->Canvas()->Pixels(x, y));
    return p;
  }
  std::uint32_t Word(int x, int y)
  {
    return reinterpret_cast<const std::uint32_t*>(map->ControlBitmap()->ScanLine(y))[x];
  }

  std::vector<TMapLoadResult> ended;
};

TEST_F(MapLoad, ShowsTheImageAsItComesAndACancelKeepsTheMapShown)
{
  ASSERT_TRUE(map->LoadGeoMapImage(Path("elevation.tif")));
  const std::vector<TColor> before = Shown();

  // strips.tif: red is the row modulo 251, green the column modulo 256, blue the row / 251.
  map->BeginLoadGeoMapImage(Path("strips.tif"));
  EXPECT_TRUE(map->MapLoading());
  for (int i = 0; i < 20000 && map->MapLoadProgress() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(map->MapLoadProgress(), 0);
  // Until the load is taken, the map in force is the one before ...
  EXPECT_EQ(map->MapWidth(), 64);
  EXPECT_EQ(map->CalibData().MapImageName, Path("elevation.tif"));
  // ... while the control shows the new image whole (300 x 2000 in 500 x
  // 400: 60 pixels wide in the middle) from its first rows down.
  map->Repaint();
  // (Row 3: below the frame.)
  const std::uint32_t top = Word(250, 3);
  EXPECT_EQ(top & 0xFF, 0u);                  // blue: rows below 251
  EXPECT_LT((top >> 16) & 0xFF, 32u);         // red: the first rows
  EXPECT_NEAR((top >> 8) & 0xFF, 150, 10);    // green: the middle column
  EXPECT_EQ(map->ControlBitmap()->Canvas()->Pixels(100, 100), map->ColorBackGnd());
  // The progress bar along the bottom has begun to fill.
  EXPECT_EQ(Word(12, map->Height() - 12), 0xFF70B0E0u);

  map->CancelMapLoad();
  map->FinishMapLoad();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(ended[0].Cancelled);
  EXPECT_FALSE(ended[0].Loaded);
  EXPECT_NE(ended[0].Error.find("was cancelled"), std::string::npos);
  EXPECT_FALSE(map->MapLoading());
  EXPECT_EQ(map->MapWidth(), 64);
  EXPECT_EQ(map->CalibData().MapImageName, Path("elevation.tif"));
  EXPECT_TRUE(Shown() == before);

  // Through the event loop to the end: the new map is taken whole.
  map->BeginLoadGeoMapImage(Path("strips.tif"));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (map->MapLoading() && std::chrono::steady_clock::now() < until) {
    Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(map->MapLoading());
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_TRUE(ended[1].Loaded);
  EXPECT_FALSE(ended[1].Calibrated);
  EXPECT_TRUE(ended[1].Error.empty());
  EXPECT_EQ(map->MapWidth(), 300);
  EXPECT_EQ(map->MapHeight(), 2000);
  EXPECT_EQ(map->MapImgName(), Path("strips.tif"));
  const TBitmap& image = map->MapImage();
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(image.ScanLine(600))[7], 0xFF000000u | 98u << 16 | 7u << 8 | 2u);
}

TEST_F(MapLoad, AFailedLoadSaysWhyAndKeepsTheMap)
{
  ASSERT_TRUE(map->LoadGeoMapImage(Path("elevation.tif")));
  const std::vector<TColor> before = Shown();
  map->BeginLoadGeoMapImage(Path("missing.tif"));
  map->FinishMapLoad();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_FALSE(ended[0].Loaded);
  EXPECT_FALSE(ended[0].Cancelled);
  EXPECT_NE(ended[0].Error.find("\"" + Path("missing.tif") + "\" does not exist"), std::string::npos) << ended[0].Error;
  EXPECT_EQ(map->MapWidth(), 64);
  EXPECT_TRUE(Shown() == before);

  // A load begun over another ends that one as cancelled; a control gone
  // while it loads ends it too.
  map->BeginLoadGeoMapImage(Path("strips.tif"));
  map->BeginLoadGeoMapImage(Path("strips.tif"));
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_TRUE(ended[1].Cancelled);
  map.reset();
}

}  // namespace
}  // namespace vrk

/*
 * Builds a blank generated map with graticule lines and a landmark, then uses the shared figure
 * helpers to check the exported SVG and PDF. The map image must come before the last vector path
 * in the SVG, and both outputs must report a cover of at least 0.9.
 */
#include "geo/geomap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "common/figure_check.h"

using namespace vrk;
namespace fs = std::filesystem;

TEST(GeoMapFigure, TheMapImageLiesUnderVectorOverlays)
{
  if (!testing_figure::ConvertersPresent())
    GTEST_SKIP() << "rsvg-convert or poppler-utils is not installed";
  // The process id in the folder name keeps runs in parallel from sharing files.
  const fs::path dir = fs::temp_directory_path() / ("vrk_mapfigure_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    TGeoMap map(nullptr);
    map.SetName("Map1");
    map.CreateAndLoadEmptyMap((dir / "blank").string(), 50, 5, 40, 15, 1, 1, 600, 400, nullptr);
    map.SetShowGrat(sgLines);
    map.AddLandMark(45, 10, 0);
    map.Repaint();
    // The background colour is sampled at the map's centre after Repaint and handed to the figure
    // check.
    const TColor background = map.ControlBitmap()->Canvas()->Pixels(250, 200);
    const testing_figure::TFigure f = testing_figure::CheckFigure(map, dir.string(), background);
    EXPECT_NE(f.svg.find("<image"), std::string::npos);
    EXPECT_NE(f.svg.find("<path"), std::string::npos);
    EXPECT_LT(f.svg.find("<image"), f.svg.rfind("<path"));
    EXPECT_GE(f.svgCover, 0.9);
    EXPECT_GE(f.pdfCover, 0.9);
  }
  // The inner scope has already destroyed the map, so the folder is removed only after the map is
  // gone.
  fs::remove_all(dir);
}

/*
 * Builds a Smith chart, a box plot, a surface plot and a rotating 3D display, each at a fixed size
 * and some with sample data, and repaints each. For each control, the pixel at (1,1) of its bitmap
 * is taken as the background and passed to CheckFigure, which saves the figure into a fresh
 * temporary folder. The saved SVG must contain at least one path element and no image as large as
 * the control, and both the SVG and the PDF coverage figures must reach 0.9. The test is skipped
 * when the external converters are missing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "charting/boxplot.h"
#include "charting/plot3d.h"
#include "charting/rot3d.h"
#include "charting/smithchart.h"
#include "numerics/matrix.h"
#include "common/figure_check.h"

using namespace vrk;
namespace fs = std::filesystem;

namespace {

struct FigureCase {
  const char* name;
  std::function<std::unique_ptr<TControl>()> make;
  TColor background;
};

std::unique_ptr<TControl> Smith()
{
  auto c = std::make_unique<TSmithChart>(nullptr);
  c->SetBounds(0, 0, 300, 300);
  return c;
}

std::unique_ptr<TControl> Box()
{
  auto c = std::make_unique<TBoxPlot>(nullptr);
  c->SetBounds(0, 0, 300, 240);
  return c;
}

// Fills a 12 x 12 grid, indexed from 1, with a smooth sin-cos surface, then turns painting back
// on.
std::unique_ptr<TControl> Surface()
{
  auto c = std::make_unique<TPlot3D>(nullptr);
  c->SetBounds(0, 0, 320, 260);
  c->GridMat()->Resize(12, 12);
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j)
      c->GridMat()->SetVal(i, j, std::sin(i / 3.0) * std::cos(j / 4.0));
  c->SetSuppressPaint(false);
  return c;
}

// Adds 40 marks around the unit circle, with height rising from 0 to 0.975 and colors cycling
// through 0..7.
std::unique_ptr<TControl> Rotating()
{
  auto c = std::make_unique<TRot3D>(nullptr);
  c->SetBounds(0, 0, 300, 260);
  for (int i = 0; i < 40; ++i)
    c->AddMark(std::cos(i / 4.0), std::sin(i / 4.0), i / 40.0, static_cast<std::uint8_t>(i % 8));
  return c;
}

}  // namespace

TEST(ChartFigures, EachControlSavesPathsAndTextThatMatchItsPicture)
{
  if (!testing_figure::ConvertersPresent())
    GTEST_SKIP() << "rsvg-convert or poppler-utils is not installed";
  // The process id in the folder name keeps test runs that happen at the same time out of each
  // other's files.
  const fs::path dir = fs::temp_directory_path() / ("vrk_figures_" + std::to_string(::getpid()));
  const FigureCase cases[] = {
      {"Smith chart", Smith, clWhite},
      {"box plot", Box, clWhite},
      {"surface plot", Surface, clWhite},
      {"rotating display", Rotating, clWhite},
  };
  for (const FigureCase& c : cases) {
    // The folder is emptied before each control so that files left by the previous figure cannot
    // be checked again.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::unique_ptr<TControl> control = c.make();
    control->Repaint();
    // The background is read from the painted bitmap, not taken as a constant.
    const TColor background = control->ControlBitmap()->Canvas()->Pixels(1, 1);
    const testing_figure::TFigure f = testing_figure::CheckFigure(*control, dir.string(), background);
    EXPECT_NE(f.svg.find("<path"), std::string::npos) << c.name;
    EXPECT_FALSE(testing_figure::HasLargeImage(f.svg, control->Width(), control->Height())) << c.name;
    EXPECT_GE(f.svgCover, 0.9) << c.name;
    EXPECT_GE(f.pdfCover, 0.9) << c.name;
  }
  fs::remove_all(dir);
}

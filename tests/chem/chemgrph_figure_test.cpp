/*
 * Paints caffeine with heteroatom labels and passes the control to the shared figure checker. The
 * test then checks that the SVG holds vector paths and text rather than one large image, that both
 * the SVG and PDF cover scores reach 0.9, and that the PDF's text contains an N.
 */
#include "chem/chemgrph.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "chem_fixtures.h"
#include "common/figure_check.h"

using namespace vrk;
using namespace chemtest;
namespace fs = std::filesystem;

TEST(ChemGraphFigure, CaffeineSavesAsBondPathsAndAtomLabels)
{
  // The test is skipped when the converters are missing, before any folder is made.
  if (!testing_figure::ConvertersPresent())
    GTEST_SKIP() << "rsvg-convert or poppler-utils is not installed";
  // Each process gets its own folder, emptied before the test and removed after it.
  const fs::path dir = fs::temp_directory_path() / ("vrk_chemfigure_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  TChemGraph g(nullptr);
  g.SetColorBakG(clWhite);
  ASSERT_TRUE(ReadMolFile(*g.Structure(), FixtureDir() + "caffeine.mol"));
  g.SetDispMode(dmHeteroOnly);
  g.Repaint();
  const testing_figure::TFigure f = testing_figure::CheckFigure(g, dir.string(), clWhite);
  EXPECT_NE(f.svg.find("<path"), std::string::npos);
  EXPECT_NE(f.svg.find("<text"), std::string::npos);
  EXPECT_FALSE(testing_figure::HasLargeImage(f.svg, g.Width(), g.Height()));
  EXPECT_GE(f.svgCover, 0.9);
  EXPECT_GE(f.pdfCover, 0.9);
  EXPECT_NE(f.pdfText.find('N'), std::string::npos) << f.pdfText;
  fs::remove_all(dir);
}

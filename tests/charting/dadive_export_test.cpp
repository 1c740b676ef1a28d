#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "common/figure_check.h"

using namespace vrk;
namespace fs = std::filesystem;

namespace {

class DAdiveExport : public ::testing::Test {
protected:
  void SetUp() override
  {
    dir_ = fs::temp_directory_path() / ("vrk_dadive_export_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A chart of a sine wave, a filled box and a caption, painted.
  static std::unique_ptr<TDAdive> MakeChart()
  {
    auto chart = std::make_unique<TDAdive>(nullptr);
    chart->SetName("Figure");
    chart->SetBounds(0, 0, 400, 300);
    chart->SetRange(1, 0, -1.5, 10, 1.5);
    chart->SetCaption("Damped wave");
    chart->SetDataColor(clRed);
    chart->MoveTo(0, 0);
    for (int i = 1; i <= 200; ++i)
      chart->DrawTo(i / 20.0, std::exp(-i / 100.0) * std::sin(i / 5.0));
    chart->SetDataColor(clBlue);
    chart->AddRectangle(6, 0.5, 8, 1.2);
    chart->ShowItems();
    chart->Repaint();
    return chart;
  }

  fs::path dir_;
};

}  // namespace

TEST_F(DAdiveExport, SvgAndPdfShowTheChartAsPathsAndText)
{
  if (!testing_figure::ConvertersPresent())
    GTEST_SKIP() << "rsvg-convert or poppler-utils is not installed";
  auto chart = MakeChart();
  const testing_figure::TFigure f = testing_figure::CheckFigure(*chart, dir_.string(), chart->WindColor());
  EXPECT_NE(f.svg.find("<path"), std::string::npos);
  EXPECT_NE(f.svg.find("<text"), std::string::npos);
  EXPECT_FALSE(testing_figure::HasLargeImage(f.svg, chart->Width(), chart->Height()));
  EXPECT_GE(f.svgCover, 0.9);
  EXPECT_GE(f.pdfCover, 0.9);
  for (const char* label : {"Damped wave", "10.0", "-1.00"})
    EXPECT_NE(f.pdfText.find(label), std::string::npos) << label << " in\n" << f.pdfText;
}

TEST_F(DAdiveExport, PngAtAScaleAndAGivenVectorSize)
{
  auto chart = MakeChart();
  struct Case {
    double scale;
    int width, height;
  };
  for (const Case c : {Case{1, 400, 300}, Case{300.0 / 96, 1250, 938}}) {
    chart->SaveToPng(Path("chart.png"), c.scale);
    TBitmap png;
    png.LoadFromPngFile(Path("chart.png"));
    EXPECT_EQ(png.Width(), c.width) << c.scale;
    EXPECT_EQ(png.Height(), c.height) << c.scale;
  }
  chart->SaveToSvg(Path("wide.svg"), 800, 600);
  EXPECT_NE(testing_figure::ReadText(Path("wide.svg")).find("viewBox=\"0 0 800 600\""), std::string::npos);
}

TEST_F(DAdiveExport, BadSizesAndFoldersFailAndKeepTheOldFile)
{
  auto chart = MakeChart();
  const std::string kept = Path("kept.svg");
  std::ofstream(kept) << "old\n";
  struct Case {
    const char* what;
    std::function<void()> save;
  };
  const Case cases[] = {
      {"width 0", [&] { chart->SaveToSvg(kept, 0, 100); }},
      {"height above 32768", [&] { chart->SaveToPdf(kept, 100, 40000); }},
      {"scale 0", [&] { chart->SaveToPng(kept, 0); }},
      {"scale past 32768 pixels", [&] { chart->SaveToPng(kept, 100); }},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(c.save(), EInvalidGraphicOperation) << c.what;
    EXPECT_EQ(testing_figure::ReadText(kept), "old\n") << c.what;
  }
  EXPECT_THROW(chart->SaveToSvg(Path("no/such/folder/a.svg")), EFCreateError);
  EXPECT_TRUE(chart->SaveFigure(kept));
  EXPECT_NE(testing_figure::ReadText(kept).find("<svg"), std::string::npos);
  EXPECT_FALSE(chart->SaveFigure(Path("a.txt")));
}

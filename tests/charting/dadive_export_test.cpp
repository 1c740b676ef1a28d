#include "charting/boxplot.h"
#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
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

namespace {

// The area a chart's data are drawn in, frame included.
TRect PlotArea(const TCustomDAdive& c, int width, int height)
{
  return Rect(c.MarginLeft(), c.MarginTop(), width - c.MarginRight() - c.ShadowWidth() + 1,
              height - c.MarginBottom() - c.ShadowWidth() + 1);
}

std::unique_ptr<TBitmap> LoadPng(const std::string& png)
{
  auto b = std::make_unique<TBitmap>();
  b->LoadFromPngFile(png);
  b->SetPixelFormat(pf32bit);
  return b;
}

std::unique_ptr<TBitmap> Rendered(const std::string& svg, const std::string& png, int width, int height)
{
  EXPECT_TRUE(testing_figure::Run("rsvg-convert -b white -w " + std::to_string(width) + " -h " +
                                  std::to_string(height) + " -o '" + png + "' '" + svg + "'"));
  return LoadPng(png);
}

// The pixels where two pictures differ, as the rectangle around them.
TRect Changed(const TBitmap& a, const TBitmap& b, int& count)
{
  TRect r{a.Width(), a.Height(), 0, 0};
  count = 0;
  EXPECT_EQ(a.Width(), b.Width());
  EXPECT_EQ(a.Height(), b.Height());
  for (int y = 0; y < std::min(a.Height(), b.Height()); ++y) {
    const auto* ra = reinterpret_cast<const std::uint32_t*>(a.ScanLine(y));
    const auto* rb = reinterpret_cast<const std::uint32_t*>(b.ScanLine(y));
    for (int x = 0; x < std::min(a.Width(), b.Width()); ++x)
      if (((ra[x] ^ rb[x]) & 0xFFFFFFu) != 0) {
        ++count;
        r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
      }
  }
  return r;
}

// Pixels per inch of a PNG file's pHYs chunk (0 when it has none).
double PngPixelsPerInch(const std::string& bytes)
{
  const std::size_t at = bytes.find("pHYs");
  if (at == std::string::npos || at + 13 > bytes.size())
    return 0;
  const auto u = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const double perMetre = (u(at + 4) << 24) | (u(at + 5) << 16) | (u(at + 6) << 8) | u(at + 7);
  return u(at + 12) == 1 ? perMetre * 0.0254 : 0;
}

bool Within(const TRect& inner, const TRect& outer)
{
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

}  // namespace

// Data far outside the ranges (a sine five times too high, 1e300, infinite
// and NaN values) draw only inside the plot area, in the SVG as rendered by
// another program as in the PNG, and quickly.
TEST_F(DAdiveExport, DataFarOutsideTheRangeStayInsideThePlotArea)
{
  if (!testing_figure::ConvertersPresent())
    GTEST_SKIP() << "rsvg-convert or poppler-utils is not installed";
  const auto make = [](bool data, bool smooth) {
    auto chart = std::make_unique<TDAdive>(nullptr);
    chart->SetBounds(0, 0, 400, 300);
    chart->SetRange(1, 0, -1, 10, 1);
    chart->SetSmooth(smooth);
    chart->SetDataColor(clRed);
    if (data) {
      chart->MoveTo(-5, 0);
      for (int i = -100; i <= 300; ++i)
        chart->DrawTo(i / 20.0, 5 * std::sin(i / 9.0));
      const double inf = std::numeric_limits<double>::infinity();
      for (const double y : {1e300, -1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 0.5})
        chart->DrawTo(7.5, y);
      chart->DrawTo(1e300, 1e300);
      chart->AddLine(-1e300, -1e300, 1e300, 1e300);
      chart->AddEllipse(5, 0, 1e300, 1e300);
    }
    chart->ShowItems();
    chart->Repaint();
    return chart;
  };
  for (const bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smooth" : "exact");
    auto empty = make(false, smooth), full = make(true, smooth);
    const TRect area = PlotArea(*full, 400, 300);
    empty->SaveToSvg(Path("empty.svg"));
    full->SaveToSvg(Path("full.svg"));
    int count = 0;
    const TRect svg = Changed(*Rendered(Path("empty.svg"), Path("empty.png"), 400, 300),
                              *Rendered(Path("full.svg"), Path("full.png"), 400, 300), count);
    EXPECT_GT(count, 500);
    EXPECT_TRUE(Within(svg, area)) << svg.Left << "," << svg.Top << " - " << svg.Right << "," << svg.Bottom;
    empty->SaveToPng(Path("empty.png"));
    full->SaveToPng(Path("full.png"));
    const TRect png = Changed(*LoadPng(Path("empty.png")), *LoadPng(Path("full.png")), count);
    EXPECT_GT(count, 500);
    EXPECT_TRUE(Within(png, area)) << png.Left << "," << png.Top << " - " << png.Right << "," << png.Bottom;
  }
}

// The Smith chart and the box plot keep their data, and the Smith chart its
// diagram, inside the plot area of an SVG as rendered by another program:
// data far outside the range and a diagram zoomed far larger than the area.
// A dotted grid is dotted as on the screen, three pixels on and three off,
// in the SVG as in the PNG: not the finer dots of the vector formats' own style.
TEST_F(DAdiveExport, ADottedGridKeepsTheScreensDots)
{
  auto chart = MakeChart();
  chart->SetGridStyle(gsDotLines);
  chart->Repaint();
  chart->SaveToSvg(Path("grid.svg"));
  const std::string svg = testing_figure::ReadText(Path("grid.svg"));
  std::set<std::string> dashes;
  const std::regex dash("stroke-dasharray=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), dash); it != std::sregex_iterator(); ++it)
    dashes.insert((*it)[1]);
  EXPECT_EQ(dashes, (std::set<std::string>{"3,3"}));
}

// The Smith chart with the base's curves and ellipses, which it keeps to itself.
struct OpenSmith : TSmithChart {
  using TSmithChart::TSmithChart;
  using TCustomDAdive::AddEllipse;
  using TCustomDAdive::DrawTo;
  using TCustomDAdive::MoveTo;
};

TEST_F(DAdiveExport, SmithChartAndBoxPlotStayInsideThePlotArea)
{
  if (!testing_figure::ConvertersPresent())
    GTEST_SKIP() << "rsvg-convert or poppler-utils is not installed";
  const double inf = std::numeric_limits<double>::infinity();
  const auto smith = [&](bool data, bool smooth) -> std::unique_ptr<TCustomDAdive> {
    auto chart = std::make_unique<OpenSmith>(nullptr);
    chart->SetBounds(0, 0, 400, 300);
    chart->SetSmooth(smooth);
    chart->SetRange(0.1, -0.2, 0.5, 0.2);  // the unit disc far beyond the area
    chart->SetDataColor(clRed);
    if (data) {
      chart->MoveTo(-5, 0);
      for (int i = 0; i <= 200; ++i)
        chart->DrawTo(3 * std::cos(i / 20.0), 3 * std::sin(i / 13.0));
      for (const double v : {1e300, -1e300, inf, 0.3})
        chart->DrawTo(v, -v);
      chart->AddMark(1e300, 0.1, 1);
      chart->AddEllipse(0.3, 0, 1e300, 1e300);
    }
    chart->ShowItems();
    chart->Repaint();
    return chart;
  };
  std::unique_ptr<TDataTable> table;
  const auto boxes = [&](bool data, bool smooth) -> std::unique_ptr<TCustomDAdive> {
    auto plot = std::make_unique<TBoxPlot>(nullptr);
    plot->SetBounds(0, 0, 400, 300);
    plot->SetSmooth(smooth);
    if (data) {
      table = std::make_unique<TDataTable>(nullptr);
      table->Resize(2, 12);
      for (int r = 1; r <= 12; ++r) {
        table->SetElem(1, r, r <= 10 ? 1e6 * r : 1e300);
        table->SetElem(2, r, r <= 10 ? r : -1e300);
      }
      plot->SetDataTable(table.get());
    }
    plot->SetRange(0, 0, 3, 11);
    plot->Repaint();
    return plot;
  };
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TCustomDAdive>(bool, bool)> make;
  };
  const Case cases[] = {{"Smith chart", smith}, {"box plot", boxes}};
  for (const Case& c : cases)
    for (const bool smooth : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (smooth ? ", smooth" : ", exact"));
      auto empty = c.make(false, smooth), full = c.make(true, smooth);
      const TRect area = PlotArea(*full, 400, 300);
      empty->SaveToSvg(Path("empty.svg"));
      full->SaveToSvg(Path("full.svg"));
      const auto emptyPicture = Rendered(Path("empty.svg"), Path("empty.png"), 400, 300);
      int count = 0;
      const TRect svg = Changed(*emptyPicture, *Rendered(Path("full.svg"), Path("full.png"), 400, 300), count);
      EXPECT_GT(count, 100);
      EXPECT_TRUE(Within(svg, area)) << svg.Left << "," << svg.Top << " - " << svg.Right << "," << svg.Bottom;
      // Outside the area only the chart's own white and its text.
      int stray = 0;
      for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
          const std::uint8_t* p = emptyPicture->ScanLine(y) + 4 * x;
          const bool grey = std::abs(p[0] - p[1]) < 8 && std::abs(p[1] - p[2]) < 8;
          stray += !PtInRect(area, {x, y}) && !grey;
        }
      EXPECT_EQ(stray, 0);
    }
}

// A large SVG keeps the data's own positions: every vertex of a sine drawn at
// 4000 x 3000 lies within a hundredth of a pixel of the curve.
TEST_F(DAdiveExport, LargeSvgVerticesLieOnTheCurve)
{
  auto chart = std::make_unique<TDAdive>(nullptr);
  chart->SetBounds(0, 0, 400, 300);
  chart->SetRange(1, 0, -1.5, 10, 1.5);
  chart->SetDataColor(clRed);
  chart->MoveTo(0, 0);
  for (int i = 1; i <= 2000; ++i)
    chart->DrawTo(i / 200.0, std::sin(i / 200.0 * 1.7));
  chart->ShowItems();
  const int w = 4000, h = 3000;
  chart->SaveToSvg(Path("large.svg"), w, h);
  EXPECT_EQ(chart->Width(), 400);
  const std::string svg = testing_figure::ReadText(Path("large.svg"));
  // The curve's paths are the red ones, each in a group that may move it
  // (read by hand: a regular expression over a path this long runs out of stack).
  const auto attr = [&](std::size_t from, std::size_t to, const std::string& name) {
    const std::size_t a = svg.find(" " + name + "=\"", from);
    if (a == std::string::npos || a > to)
      return std::string();
    const std::size_t b = a + name.size() + 3;
    return svg.substr(b, svg.find('"', b) - b);
  };
  const double left = chart->MarginLeft(), right = w - chart->MarginRight() - chart->ShadowWidth();
  const double bottom = h - chart->MarginBottom() - chart->ShadowWidth(), top = chart->MarginTop();
  int n = 0;
  double worst = 0;
  bool red = false;
  double tx = 0, ty = 0;
  for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    const std::size_t end = svg.find('>', at);
    if (svg.compare(at, 3, "<g ") == 0) {
      red = attr(at, end, "stroke") == "#ff0000";
      double m[6] = {1, 0, 0, 1, 0, 0};
      const std::string t = attr(at, end, "transform");
      if (t.rfind("matrix(", 0) == 0)
        std::sscanf(t.c_str(), "matrix(%lf,%lf,%lf,%lf,%lf,%lf)", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
      tx = m[4];
      ty = m[5];
      continue;
    }
    if (!red || svg.compare(at, 5, "<path") != 0)
      continue;
    const std::string d = attr(at, end, "d");
    for (std::size_t i = 0; i < d.size(); ++i) {
      if (d[i] != 'M' && d[i] != 'L')
        continue;
      char* rest = nullptr;
      // Positions are pixel centres, half a pixel past the pixel's corner.
      const double px = tx + std::strtod(d.c_str() + i + 1, &rest) - 0.5;
      const double py = ty + std::strtod(rest + 1, nullptr) - 0.5;
      const double x = (px - left) / (right - left) * 10;
      const double y = bottom + (std::sin(x * 1.7) + 1.5) / 3 * (top - bottom);
      worst = std::max(worst, std::abs(py - y));
      ++n;
    }
  }
  EXPECT_GT(n, 1000);
  EXPECT_LT(worst, 0.01);
}

// A chart saved at twice its size is laid out again: its labels keep their
// size and it has at least as many of them; SVG and PDF of one size have one
// physical size; a PNG records the resolution it was drawn for.
TEST_F(DAdiveExport, ALargerFigureIsLaidOutAtItsSize)
{
  auto chart = MakeChart();
  chart->SaveToSvg(Path("own.svg"));
  chart->SaveToSvg(Path("twice.svg"), 800, 600);
  EXPECT_EQ(chart->Width(), 400);
  const auto labels = [](const std::string& svg) {
    std::multiset<std::string> sizes;
    const std::regex font(R"re(font-size="([0-9.]+)")re");
    const std::regex text(R"re(<text\b)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), font); it != std::sregex_iterator(); ++it)
      sizes.insert((*it)[1]);
    const auto count = std::distance(std::sregex_iterator(svg.begin(), svg.end(), text), std::sregex_iterator());
    return std::make_pair(std::set<std::string>(sizes.begin(), sizes.end()), count);
  };
  const auto own = labels(testing_figure::ReadText(Path("own.svg")));
  const auto twice = labels(testing_figure::ReadText(Path("twice.svg")));
  EXPECT_FALSE(own.first.empty());
  EXPECT_EQ(own.first, twice.first);
  EXPECT_GE(twice.second, own.second);
  EXPECT_GT(own.second, 5);
  EXPECT_EQ(testing_figure::ReadText(Path("twice.svg")).find("matrix(2,"), std::string::npos);

  // 400 x 300 pixels at 96 per inch: 105.83 x 79.38 mm, 300 x 225 points.
  const std::string svg = testing_figure::ReadText(Path("own.svg"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, std::regex(R"re(<svg[^>]* width="([0-9.]+)(mm|px|)" height="([0-9.]+)(mm|px|)")re")));
  // Millimetres, or CSS pixels (96 per inch) where no unit is written.
  const auto mm = [](const std::string& value, const std::string& unit) {
    return unit == "mm" ? std::stod(value) : std::stod(value) * 25.4 / 96;
  };
  EXPECT_NEAR(mm(m[1], m[2]), 400 * 25.4 / 96, 0.01);
  EXPECT_NEAR(mm(m[3], m[4]), 300 * 25.4 / 96, 0.01);
  chart->SaveToPdf(Path("own.pdf"));
  const std::string pdf = testing_figure::ReadText(Path("own.pdf"));
  ASSERT_TRUE(std::regex_search(pdf, m, std::regex(R"re(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])re")));
  EXPECT_NEAR(std::stod(m[1]), 300, 0.5);
  EXPECT_NEAR(std::stod(m[2]), 225, 0.5);

  for (const double scale : {1.0, 2.0, 300.0 / 96}) {
    chart->SaveToPng(Path("chart.png"), scale);
    EXPECT_NEAR(PngPixelsPerInch(testing_figure::ReadText(Path("chart.png"))), 96 * scale, 0.1) << scale;
  }
}

// A PDF of w x h pixels is a page of exactly w x h pixels at 96 per inch,
// also where that is no whole number of points, and its cross-reference
// table still finds every object: rendered back at 96 per inch it is that
// many pixels, and the reader has nothing to complain of.
TEST_F(DAdiveExport, PdfPageIsExactlyTheSizeAsked)
{
  auto chart = MakeChart();
  const std::pair<int, int> sizes[] = {{400, 300}, {401, 301}, {402, 299}, {403, 302}, {1333, 1001}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    chart->SaveToPdf(Path("sized.pdf"), w, h);
    const std::string pdf = testing_figure::ReadText(Path("sized.pdf"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        pdf, m, std::regex(R"re(/MediaBox \[([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\])re")));
    EXPECT_NEAR(std::stod(m[3]) - std::stod(m[1]), w * 0.75, 1e-6);
    EXPECT_NEAR(std::stod(m[4]) - std::stod(m[2]), h * 0.75, 1e-6);
    // Each object where the table says, and the table where the trailer says.
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex(R"re(startxref\s+([0-9]+))re")));
    const std::size_t xref = std::stoul(m[1]);
    ASSERT_EQ(pdf.compare(xref, 4, "xref"), 0);
    std::istringstream table(pdf.substr(xref + 4));
    int first = 0, count = 0;
    table >> first >> count;
    for (int k = first; k < first + count; ++k) {
      std::string offset, generation, kind;
      table >> offset >> generation >> kind;
      if (kind == "n") {
        EXPECT_EQ(pdf.compare(std::stoul(offset), std::to_string(k).size() + 6, std::to_string(k) + " 0 obj"), 0)
            << "object " << k;
      }
    }
    if (!testing_figure::ConvertersPresent())
      continue;
    EXPECT_TRUE(testing_figure::Run("pdftoppm -r 96 -singlefile -png '" + Path("sized.pdf") + "' '" +
                                    Path("sized") + "'"));
    TBitmap back;
    back.LoadFromPngFile(Path("sized.png"));
    EXPECT_EQ(back.Width(), w);
    EXPECT_EQ(back.Height(), h);
  }
}

// An SVG of w x h pixels renders back at its own size as exactly w x h, at
// the chart's own size and at others, whatever the screen's ratio: written
// in millimetres to six digits, 800 or 401 pixels came back a column wider.
TEST_F(DAdiveExport, SvgRendersAtExactlyTheSizeAsked)
{
  if (!testing_figure::ConvertersPresent())
    GTEST_SKIP() << "rsvg-convert or poppler-utils is not installed";
  const std::pair<int, int> sizes[] = {{0, 0}, {800, 600}, {401, 301}, {999, 777}, {1333, 1001}, {123, 45}};
  for (const double ratio : {1.0, 2.0}) {
    auto chart = MakeChart();
    chart->ControlBitmap()->SetDevicePixelRatio(ratio);
    chart->Repaint();
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " at ratio " + std::to_string(ratio));
      chart->SaveToSvg(Path("sized.svg"), w, h);
      ASSERT_TRUE(testing_figure::Run("rsvg-convert -b white -o '" + Path("sized.png") + "' '" + Path("sized.svg") +
                                      "'"));
      TBitmap back;
      back.LoadFromPngFile(Path("sized.png"));
      EXPECT_EQ(back.Width(), w == 0 ? chart->Width() : w);
      EXPECT_EQ(back.Height(), h == 0 ? chart->Height() : h);
    }
  }
}

// At scale 1 a PNG is the picture the chart shows, smooth or not.
TEST_F(DAdiveExport, PngAtScaleOneIsTheScreenPicture)
{
  for (const bool smooth : {false, true}) {
    auto chart = MakeChart();
    chart->SetSmooth(smooth);
    chart->Repaint();
    chart->SaveToPng(Path("screen.png"));
    TBitmap own;
    own.Assign(chart->ControlBitmap());
    own.SetPixelFormat(pf32bit);
    int count = 0;
    Changed(own, *LoadPng(Path("screen.png")), count);
    EXPECT_EQ(count, 0) << (smooth ? "smooth" : "exact");
  }
}

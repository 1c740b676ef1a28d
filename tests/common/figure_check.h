#pragma once

// Test helper: a control saved as SVG and PDF, rendered back by outside
// converters (rsvg-convert, pdftoppm) and compared with the control's own
// picture; pdftotext reads the PDF's text.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "common/emf_raster.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk::testing_figure {

inline bool ConvertersPresent()
{
  return std::system("command -v rsvg-convert >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1 && "
                     "command -v pdftotext >/dev/null 2>&1") == 0;
}

inline std::string ReadText(const std::string& fileName)
{
  std::ifstream in(fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool Run(const std::string& command)
{
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

struct TFigure {
  std::string svg;      // the SVG file's text
  double svgCover = 0;  // of the control's drawn pixels, the share the SVG shows within 2 pixels
  double pdfCover = 0;  // the same for the PDF
  std::string pdfText;  // what pdftotext reads from the PDF
};

// Saves control (painted already) as SVG and PDF under dir and renders both
// back at the control's size without smoothing, so colours stay exact.
inline TFigure CheckFigure(TControl& control, const std::string& dir, TColor background)
{
  TFigure f;
  TBitmap own;
  own.Assign(control.ControlBitmap());
  own.SetPixelFormat(pf32bit);
  const std::string w = std::to_string(control.Width()), h = std::to_string(control.Height());

  const std::string svg = dir + "/figure.svg", svgPng = dir + "/figure-svg.png";
  control.SaveToSvg(svg);
  f.svg = ReadText(svg);
  const std::size_t at = f.svg.find("<svg ");
  EXPECT_NE(at, std::string::npos);
  std::string crisp = f.svg;
  if (at != std::string::npos)
    crisp.insert(at + 5, "shape-rendering=\"crispEdges\" text-rendering=\"optimizeSpeed\" ");
  {
    std::ofstream out(dir + "/crisp.svg", std::ios::binary | std::ios::trunc);
    out << crisp;
  }
  EXPECT_TRUE(Run("rsvg-convert -b white -w " + w + " -h " + h + " -o '" + svgPng + "' '" + dir + "/crisp.svg'"))
      << "the SVG does not parse";
  TBitmap fromSvg;
  fromSvg.LoadFromPngFile(svgPng);
  fromSvg.SetPixelFormat(pf32bit);
  f.svgCover = testing_emf::Cover(own, fromSvg, background, 2, 48).Fraction();

  const std::string pdf = dir + "/figure.pdf";
  control.SaveToPdf(pdf);
  EXPECT_TRUE(Run("pdftoppm -r 96 -aa no -aaVector no -singlefile -png '" + pdf + "' '" + dir + "/figure-pdf'"));
  TBitmap fromPdf;
  fromPdf.LoadFromPngFile(dir + "/figure-pdf.png");
  fromPdf.SetPixelFormat(pf32bit);
  // A PDF page is whole points, three quarters of a pixel at 96 per inch:
  // its last row or column may be part of one.
  EXPECT_NEAR(fromPdf.Width(), control.Width(), 1);
  EXPECT_NEAR(fromPdf.Height(), control.Height(), 1);
  f.pdfCover = testing_emf::Cover(own, fromPdf, background, 2, 48).Fraction();
  EXPECT_TRUE(Run("pdftotext '" + pdf + "' '" + dir + "/figure.txt'"));
  f.pdfText = ReadText(dir + "/figure.txt");
  return f;
}

// An <image> at least half as wide and high as the picture: the plot drawn
// as one bitmap rather than as paths.
inline bool HasLargeImage(const std::string& svg, int width, int height)
{
  const std::regex image(R"re(<image[^>]*width="([0-9.]+)"[^>]*height="([0-9.]+)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), image); it != std::sregex_iterator(); ++it)
    if (std::stod((*it)[1]) * 2 >= width && std::stod((*it)[2]) * 2 >= height)
      return true;
  return false;
}

}  // namespace vrk::testing_figure

/*
 * Drives the printer object returned by Printer() through a two-page document and checks the PDF
 * it writes to a file in the temp folder. The PDF is checked by its header and by counting page
 * objects in the raw text. Misuse while idle and a machine with neither a printer nor an output
 * file are checked for the EPrinter messages they raise. TearDown aborts any open document and
 * clears the file name and title, so one test's settings do not carry into the next.
 */
#include "platform/graphics.h"
#include "platform/printers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vrk {
namespace {

std::string PdfPath(const std::string& name)
{
  // For example, PdfPath("twice") names vrk_printer_twice.pdf in the system temp folder.
  return (std::filesystem::temp_directory_path() / ("vrk_printer_" + name + ".pdf")).string();
}

std::string ReadPrinted(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as bytes; a file that cannot be opened gives an empty string, which the
  // size assertion then rejects.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int CountPages(const std::string& pdf)
{
  int pages = 0;
  // Each "/Type /Page" match is counted unless the 12 bytes there read "/Type /Pages", the page
  // tree node. Searching on from at + 1 finds every later match. For example, "/Type /Pages ...
  // /Type /Page ... /Type /Page" counts 2.
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0)
      ++pages;
  }
  return pages;
}

class PrinterTest : public testing::Test {
protected:
  void TearDown() override
  {
    // Abort is called only while a document is still open, because NewPage and EndDoc on an idle
    // printer raise.
    if (Printer().Printing())
      Printer().Abort();
    Printer().SetOutputFileName("");
    Printer().SetTitle("");
  }
};

TEST_F(PrinterTest, TwoPagesComeOutAsPdf)
{
  const std::string file = PdfPath("two_pages");
  TPrinter& p = Printer();
  p.SetOutputFileName(file);
  p.SetTitle("Test print");
  p.BeginDoc();
  EXPECT_TRUE(p.Printing());
  // Numbering starts at 1 as soon as BeginDoc returns.
  EXPECT_EQ(p.PageNumber(), 1);
  TCanvas& c = *p.Canvas();
  EXPECT_TRUE(c.IsPrinter());
  EXPECT_EQ(c.PixelsPerInch(), p.PixelsPerInchY());
  EXPECT_EQ(c.Width(), p.PageWidth());
  EXPECT_EQ(c.Height(), p.PageHeight());
  // A4 at the printer's resolution.
  EXPECT_NEAR(p.PageWidth() * 25.4 / p.PixelsPerInchX(), 210.0, 1.0);
  EXPECT_NEAR(p.PageHeight() * 25.4 / p.PixelsPerInchY(), 297.0, 1.0);
  EXPECT_GE(p.PhysicalWidth(), p.PageWidth());

  c.Rectangle(100, 100, 600, 400);
  c.TextOut(120, 120, "page one");
  // The canvas keeps a readable picture of the current page, so the rectangle's corner reads back
  // as black.
  EXPECT_EQ(c.Pixels(100, 100), clBlack);
  p.NewPage();
  EXPECT_EQ(p.PageNumber(), 2);
  EXPECT_EQ(c.Pixels(100, 100), clWhite);  // a fresh sheet
  c.TextOut(120, 120, "page two");
  p.EndDoc();
  EXPECT_FALSE(p.Printing());

  const std::string pdf = ReadPrinted(file);
  // The size check comes first so the header compare below never runs on an empty or truncated
  // file.
  ASSERT_GT(pdf.size(), 100u);
  EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  EXPECT_EQ(CountPages(pdf), 2);
  std::remove(file.c_str());
}

TEST_F(PrinterTest, MisuseIsReported)
{
  TPrinter& p = Printer();
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  };
  // While idle, each call must throw; ADD_FAILURE marks a call that returned normally, and the
  // loop goes on to the next case.
  const std::vector<Case> idle = {
      {"new page", [&p] { p.NewPage(); }, "Printer is not currently printing"},
      {"end", [&p] { p.EndDoc(); }, "Printer is not currently printing"},
  };
  for (const Case& tc : idle) {
    SCOPED_TRACE(tc.name);
    try {
      tc.call();
      ADD_FAILURE() << "no exception";
    } catch (const EPrinter& e) {
      EXPECT_EQ(e.Message(), tc.message);
    }
  }
  const std::string file = PdfPath("twice");
  p.SetOutputFileName(file);
  p.BeginDoc();
  EXPECT_THROW(p.BeginDoc(), EPrinter);
  p.Abort();
  EXPECT_TRUE(p.Aborted());
  EXPECT_FALSE(p.Printing());
  // Abort discards the output, so no file is left behind.
  EXPECT_FALSE(std::filesystem::exists(file));
  // Outside a document the canvas draws nowhere and does not fail.
  p.Canvas()->LineTo(10, 10);
  EXPECT_EQ(p.Canvas()->Pixels(0, 0), -1);
}

TEST_F(PrinterTest, NoPrinterAndNoFileSaysSo)
{
  // The message below is expected only when there is no printer, since TearDown has left the
  // output file name empty.
  if (Printer().HasPrinter())
    GTEST_SKIP() << "a printer is set up on this machine";
  try {
    Printer().BeginDoc();
    FAIL() << "no exception";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), "There is no default printer currently selected");
  }
  // A failed BeginDoc leaves the printer idle.
  EXPECT_FALSE(Printer().Printing());
}

}  // namespace
}  // namespace vrk

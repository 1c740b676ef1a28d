#pragma once

#include "platform/graphics.h"
#include "platform/sysutils.h"

#include <memory>
#include <string>
#include <vector>

namespace vrk {

class EPrinter : public Exception {
public:
  using Exception::Exception;
};

struct TPrinterData;

// The printer. Pages are drawn on Canvas (a printer canvas: IsPrinter() is
// true) at the printer's resolution and sent page by page. Without a printer
// set up, or with an output file name, the document goes into that PDF file.
class TPrinter {
public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Names of the printers set up on this machine (empty: "no printer").
  std::vector<std::string> Printers() const;
  // Whether a printer is installed.
  bool HasPrinter() const { return !Printers().empty(); }

  // A PDF file to print into; empty prints to the default printer.
  const std::string& OutputFileName() const;
  void SetOutputFileName(const std::string& fileName);

  // Title of the document.
  const std::string& Title() const;
  void SetTitle(const std::string& title);

  // Raise EPrinter: "Printing in progress" when a document is open, "There
  // is no default printer currently selected" when there is neither a
  // printer nor an output file, "Printer is not currently printing" for
  // NewPage/EndDoc outside a document.
  void BeginDoc();
  // Starts a new page.
  void NewPage();
  // Ends and prints the document.
  void EndDoc();
  void Abort();  // drops the document
  // Whether a document is open.
  bool Printing() const;
  // Whether the last document was dropped by Abort.
  bool Aborted() const;
  int PageNumber() const;  // 1-based while printing

  // The canvas of the current page.
  TCanvas* Canvas();
  // Printable area in pixels at the resolution, and the whole sheet.
  int PageWidth() const;
  int PageHeight() const;
  // Size of the whole sheet in pixels.
  int PhysicalWidth() const;
  int PhysicalHeight() const;
  // Resolution across and down.
  int PixelsPerInchX() const;
  int PixelsPerInchY() const;

private:
  std::unique_ptr<TPrinterData> d_;
};

// The process's printer object.
TPrinter& Printer();

}  // namespace vrk

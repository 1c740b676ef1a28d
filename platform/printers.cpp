/*
 * Each page is drawn into an in-memory white RGB32 image at 300 dpi that the printer canvas is
 * bound to. NewPage and EndDoc paint that image onto a paged device through a QPainter: a PDF
 * writer when an output file is set, otherwise the default system printer. BeginDoc must open a
 * document before NewPage or EndDoc, and Abort ends the painter, removes the output file if one is
 * named and marks the document aborted. Until BeginDoc, page sizes come from an A4 layout;
 * BeginDoc replaces them with the device's own layout.
 */
#include "platform/printers.h"

#include "platform/graphics_p.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace vrk {

namespace {

// Pages are composed as images; this keeps an A4 page near 35 MB.
constexpr int kResolution = 300;

// A4 portrait with zero margins, used for the sizes reported before any document and as the layout
// of every PDF.
QPageLayout DefaultLayout()
{
  return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

}  // namespace

struct TPrinterData {
  TCanvas canvas;
  QImage page;
  std::string outputFile;
  std::string title;
  // Set only while printing; painter is declared after device, so an implicit destruction ends the
  // painter before its device.
  std::unique_ptr<QPagedPaintDevice> device;
  std::unique_ptr<QPainter> painter;
  bool printing = false;
  bool aborted = false;
  int pageNumber = 0;
  QRect paintRect;  // printable area on the sheet, in pixels
  QSize sheet;
};

TPrinter::TPrinter() : d_(std::make_unique<TPrinterData>())
{
  SetCanvasPrinter(d_->canvas, true);
  d_->canvas.SetPixelsPerInch(kResolution);
  const QPageLayout layout = DefaultLayout();
  // A4 at 300 dpi is about 2480 x 3508 pixels; at 4 bytes each the page image is near 35 MB.
  d_->paintRect = layout.paintRectPixels(kResolution);
  d_->sheet = layout.fullRectPixels(kResolution).size();
}

TPrinter::~TPrinter()
{
  if (d_->printing)
    Abort();
}

std::vector<std::string> TPrinter::Printers() const
{
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames())
    names.push_back(name.toStdString());
  return names;
}

const std::string& TPrinter::OutputFileName() const { return d_->outputFile; }
void TPrinter::SetOutputFileName(const std::string& fileName) { d_->outputFile = fileName; }
const std::string& TPrinter::Title() const { return d_->title; }
void TPrinter::SetTitle(const std::string& title) { d_->title = title; }
bool TPrinter::Printing() const { return d_->printing; }
bool TPrinter::Aborted() const { return d_->aborted; }
// Outside a document this reports 0 even though the last count is kept.
int TPrinter::PageNumber() const { return d_->printing ? d_->pageNumber : 0; }
TCanvas* TPrinter::Canvas() { return &d_->canvas; }
int TPrinter::PageWidth() const { return d_->paintRect.width(); }
int TPrinter::PageHeight() const { return d_->paintRect.height(); }
int TPrinter::PhysicalWidth() const { return d_->sheet.width(); }
int TPrinter::PhysicalHeight() const { return d_->sheet.height(); }
int TPrinter::PixelsPerInchX() const { return kResolution; }
int TPrinter::PixelsPerInchY() const { return kResolution; }

void TPrinter::BeginDoc()
{
  if (d_->printing)
    throw EPrinter("Printing in progress");
  const QString title = QString::fromStdString(d_->title);
  std::unique_ptr<QPagedPaintDevice> device;
  if (!d_->outputFile.empty()) {
    auto pdf = std::make_unique<QPdfWriter>(QString::fromStdString(d_->outputFile));
    pdf->setResolution(kResolution);
    pdf->setPageLayout(DefaultLayout());
    pdf->setTitle(title);
    device = std::move(pdf);
  } else {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
      throw EPrinter("There is no default printer currently selected");
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setResolution(kResolution);
    printer->setDocName(title);
    device = std::move(printer);
  }
  auto painter = std::make_unique<QPainter>();
  // On failure the local device and painter are freed and no state has changed, so a later
  // BeginDoc can retry.
  if (!painter->begin(device.get()))
    throw EPrinter("Cannot start printing to \"" + (d_->outputFile.empty() ? std::string("the printer") : d_->outputFile) + "\"");
  // The device's layout replaces the default, so a real printer's margins shrink PageWidth,
  // PageHeight and the page image.
  const QPageLayout layout = device->pageLayout();
  d_->paintRect = layout.paintRectPixels(kResolution);
  d_->sheet = layout.fullRectPixels(kResolution).size();
  d_->device = std::move(device);
  d_->painter = std::move(painter);
  d_->page = QImage(PageWidth(), PageHeight(), QImage::Format_RGB32);
  d_->page.fill(Qt::white);
  BindCanvas(d_->canvas, &d_->page);
  // Clip and mapping are reset so settings from an earlier document do not carry over.
  d_->canvas.ResetClip();
  d_->canvas.ResetMapping();
  d_->canvas.SetPixelsPerInch(kResolution);
  d_->printing = true;
  d_->aborted = false;
  d_->pageNumber = 1;
}

namespace {

// Copies the whole composed page onto the device's current sheet; without this call the page's
// drawing would be lost.
void FlushPage(TPrinterData& d)
{
  // The painter's origin is the printable area's corner.
  d.painter->drawImage(QRect(0, 0, d.page.width(), d.page.height()), d.page);
}

}  // namespace

void TPrinter::NewPage()
{
  if (!d_->printing)
    throw EPrinter("Printer is not currently printing");
  FlushPage(*d_);
  d_->device->newPage();
  d_->page.fill(Qt::white);
  // Each new page starts with the pen at the printable area's corner.
  d_->canvas.MoveTo(0, 0);
  ++d_->pageNumber;
}

void TPrinter::EndDoc()
{
  if (!d_->printing)
    throw EPrinter("Printer is not currently printing");
  FlushPage(*d_);
  // The painter must end before the device is released, so that the last page is written out.
  d_->painter->end();
  d_->painter.reset();
  d_->device.reset();
  BindCanvas(d_->canvas, nullptr);
  d_->page = QImage();
  d_->printing = false;
}

void TPrinter::Abort()
{
  if (!d_->printing)
    return;
  d_->painter->end();
  d_->painter.reset();
  d_->device.reset();
  if (!d_->outputFile.empty())
    QFile::remove(QString::fromStdString(d_->outputFile));
  BindCanvas(d_->canvas, nullptr);
  d_->page = QImage();
  d_->printing = false;
  d_->aborted = true;
}

TPrinter& Printer()
{
  // Created on first call and shared by every caller.
  static TPrinter printer;
  return printer;
}

}  // namespace vrk

// What a library user writes first: a Qt program with its own application
// object and main window that shows a chart through its host widget, draws a
// curve, saves the chart as PNG and reads a few pixels of the file back. It
// returns from main without ShutdownPlatform.
#include <charting/dadive.h>
#include <platform/controlhost.h>
#include <platform/graphics.h>
#include <platform/platforminit.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr vrk::TColor kCurve = 0x0000FF;  // red, as the platform's colours are BGR

int Fail(const std::string& what)
{
  std::fprintf(stderr, "vrk_outside: %s\n", what.c_str());
  return 1;
}

bool IsCurve(QRgb p) { return qRed(p) == 255 && qGreen(p) == 0 && qBlue(p) == 0; }

}  // namespace

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  vrk::InitPlatform(argc, argv);  // finds the application object and keeps it

  QMainWindow window;
  window.setWindowTitle("Installed package");
  vrk::TDAdive chart(nullptr);
  chart.SetBounds(0, 0, 400, 300);
  QPointer<QWidget> host = vrk::CreateHostWidget(&chart, &window);
  window.setCentralWidget(host);
  window.resize(400, 300);
  window.show();
  QApplication::processEvents();

  // One period of a sine wave.
  chart.SetRange(1, 0, -1.5, 2 * M_PI, 1.5);
  chart.SetDataColor(kCurve);
  chart.SetLineWidth(2);
  chart.ClearItems();
  chart.MoveTo(0, 0);
  for (int i = 1; i <= 200; ++i) {
    const double x = 2 * M_PI * i / 200;
    chart.DrawTo(x, std::sin(x));
  }
  chart.ShowItems();
  QApplication::processEvents();

  const std::string file = (std::filesystem::temp_directory_path() / "vrk_outside_plot.png").string();
  chart.ControlBitmap()->SaveToFile(file);
  const QImage image(QString::fromStdString(file), "PNG");
  std::filesystem::remove(file);
  if (image.isNull())
    return Fail("the chart saved as \"" + file + "\" is no PNG file");
  if (image.width() != chart.Width() || image.height() != chart.Height())
    return Fail("the PNG file has another size than the chart");

  // The curve's pixels where the chart puts the sine's crest, trough and zero.
  const double xs[] = {M_PI / 2, M_PI, 3 * M_PI / 2};
  for (double x : xs) {
    int col = 0, row = 0;
    chart.WorldToScreen(1, x, std::sin(x), col, row);
    bool found = false;
    for (int dy = -2; dy <= 2 && !found; ++dy)
      for (int dx = -2; dx <= 2 && !found; ++dx)
        found = image.valid(col + dx, row + dy) && IsCurve(image.pixel(col + dx, row + dy));
    if (!found)
      return Fail("no curve pixel near (" + std::to_string(col) + ", " + std::to_string(row) + ")");
  }
  // Far from the curve, above the crest, the chart shows no curve colour.
  int col = 0, row = 0;
  chart.WorldToScreen(1, M_PI / 2, 1.4, col, row);
  if (IsCurve(image.pixel(col, row)))
    return Fail("curve colour where the curve is not");

  window.close();
  std::puts("installed package: a chart in a Qt window, saved as PNG");
  return 0;
}

// A chart in a Qt main window: a damped oscillation on layer 1 with captions
// on both axes. Drawing commands collect items; ShowItems puts them on screen.
#include <charting/dadive.h>
#include <platform/controlhost.h>
#include <platform/platforminit.h>

#include <QApplication>
#include <QMainWindow>

#include <cmath>
#include <cstring>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  vrk::InitPlatform(argc, argv);

  vrk::TDAdive chart(nullptr);
  chart.SetBounds(0, 0, 640, 400);
  chart.Scale1X()->SetCaption("time [s]");
  chart.Scale1Y()->SetCaption("amplitude");
  chart.SetRange(1, 0, -1, 10, 1);  // layer, x low, y low, x high, y high
  chart.SetDataColor(vrk::clBlue);
  chart.MoveTo(0, 1);
  for (int i = 1; i <= 500; ++i) {
    const double t = i * 0.02;
    chart.DrawTo(t, std::exp(-0.3 * t) * std::cos(2 * t));
  }
  chart.ShowItems();

  QMainWindow window;
  window.setWindowTitle("Chart");
  window.setCentralWidget(vrk::CreateHostWidget(&chart, &window));
  window.show();
  // "--save file.png" draws once into the file and ends (as the build's check does).
  if (argc == 3 && std::strcmp(argv[1], "--save") == 0) {
    QApplication::processEvents();
    chart.ControlBitmap()->SaveToFile(argv[2]);
    return 0;
  }
  return app.exec();
}

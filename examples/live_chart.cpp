// A chart that follows live data: an acquisition thread samples a noisy sine
// at 1 kHz and posts each sample to the chart, which takes them once per
// frame, keeps the last 10 s and moves its x range along with the newest
// sample. A numeric label shows the newest value; the title line the CPU
// time the program used. Zoom with the mouse to stop the range following;
// the right button goes back and following resumes.
#include <charting/dadive.h>
#include <controls/numlab.h>
#include <platform/controlhost.h>
#include <platform/extctrls.h>
#include <platform/platforminit.h>

#include <QApplication>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QWidget>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

namespace {

// User plus system CPU seconds of the whole program.
double CpuSeconds()
{
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  vrk::InitPlatform(argc, argv);
  const bool save = argc == 3 && std::strcmp(argv[1], "--save") == 0;

  vrk::TDAdive chart(nullptr);
  chart.SetBounds(0, 0, 720, 380);
  chart.Scale1X()->SetCaption("time [s]");
  chart.Scale1Y()->SetCaption("signal");
  chart.SetRange(1, 0, -1.5, 10, 1.5);
  chart.SetDataColor(vrk::clNavy);
  chart.SetMouseAction(vrk::maZoomWind);
  chart.KeepLastSpan(10);       // seconds of x
  chart.SetFollowNewest(true);  // until the user zooms
  chart.SetStreaming(true);     // take posted samples once per frame
  chart.OnMouseDown = [&chart](vrk::TObject*, vrk::TMouseButton button, vrk::TShiftState, int, int) {
    if (button == vrk::mbRight)
      chart.RestoreZoomHistory(1);
  };

  vrk::TNumLab value(nullptr);
  value.SetBounds(0, 0, 720, 28);
  value.SetLeftText("newest sample");
  value.SetLeftSpace(140);
  value.SetPrecision(4);
  value.SetDisplayType(vrk::dtFixP);

  // The acquisition thread: PostPoint is the one member it may call.
  std::atomic<bool> stop{false};
  std::atomic<double> newest{0};
  const auto start = std::chrono::steady_clock::now();
  std::thread acquisition([&] {
    std::mt19937 noise(1);
    std::normal_distribution<double> gauss(0, 0.08);
    auto next = start;
    for (long n = 0; !stop; ++n) {
      const double t = n * 1e-3;
      const double v = std::sin(2 * M_PI * 0.5 * t) + gauss(noise);
      chart.PostPoint(t, v);
      newest = v;
      next += std::chrono::microseconds(1000);
      std::this_thread::sleep_until(next);
    }
  });

  QMainWindow window;
  window.setWindowTitle("Live chart");
  auto* central = new QWidget(&window);
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(vrk::CreateHostWidget(&value, central));
  layout->addWidget(vrk::CreateHostWidget(&chart, central), 1);
  window.setCentralWidget(central);
  window.resize(740, 440);
  window.show();

  // Twice a second: the newest value, and the CPU share since the start.
  vrk::TTimer status(nullptr);
  status.SetInterval(500);
  status.OnTimer = [&](vrk::TObject*) {
    value.SetLabValue(newest);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds();
    char title[96];
    std::snprintf(title, sizeof title, "Live chart - CPU %.1f %% of one core", 100 * cpu / wall);
    window.setWindowTitle(title);
    std::printf("%.1f s: %d items, CPU %.1f %% of one core\n", wall, chart.NumItems(), 100 * cpu / wall);
    std::fflush(stdout);
  };

  int result = 0;
  if (save) {
    // "--save file.png": a second of data, then the picture into the file.
    const auto until = start + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < until)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    chart.DrainPosted();
    value.SetLabValue(newest);
    chart.ControlBitmap()->SaveToFile(argv[2]);
  } else {
    result = app.exec();
  }
  stop = true;
  acquisition.join();
  chart.SetStreaming(false);
  return result;
}

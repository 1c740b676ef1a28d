// A calibrated map: a blank graticule map of 40..50 N, 5..15 E is drawn and
// calibrated, then shown; the calibration turns positions into map pixels
// and back.
#include <geo/geomap.h>
#include <platform/controlhost.h>
#include <platform/platforminit.h>

#include <QApplication>
#include <QMainWindow>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  vrk::InitPlatform(argc, argv);

  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vrk_example_map";
  std::filesystem::create_directories(folder);
  vrk::TGeoMap map(nullptr);
  map.SetBounds(0, 0, 600, 400);
  // The map image (a BMP) and its calibration file (XML) are written beside each other.
  const std::string calibrationFile = map.Calibration().CreateAndLoadEmptyMap(
      (folder / "blank").string(), 50, 5, 40, 15, 1, 1, 600, 400, nullptr);
  map.SetCalDatName(calibrationFile);

  // Munich, and back from its pixel to latitude and longitude.
  int x = 0, y = 0;
  if (!map.CalcPixelCoords(48.14, 11.58, x, y))
    return 1;
  bool valid = false;
  const double lat = map.CalcLatitude(x, y, valid);
  const double lon = map.CalcLongitude(x, y, valid);
  std::printf("48.14 N 11.58 E is map pixel (%d, %d), which lies at %.2f N %.2f E\n", x, y, lat, lon);

  QMainWindow window;
  window.setWindowTitle("Calibrated map");
  window.setCentralWidget(vrk::CreateHostWidget(&map, &window));
  window.show();
  int result = std::abs(lat - 48.14) < 0.05 && std::abs(lon - 11.58) < 0.05 ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "--save") == 0) {
    QApplication::processEvents();
    map.ControlBitmap()->SaveToFile(argv[2]);
  } else {
    result = app.exec();
  }
  std::filesystem::remove_all(folder);
  return result;
}

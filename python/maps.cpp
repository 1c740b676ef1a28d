// Map calibration on NumPy arrays: pixels to positions and back in one call,
// calibration files, and georeferenced map images opened with their calibration.
#include <cmath>
#include <memory>
#include <string>

#include "geo/geomap.h"
#include "platform/fileutils.h"
#include "python/bindings.h"

namespace vrk::python {

namespace {

using py::arg;

// Binds the map calibration and the map view to Python. Calibration wraps TGeoCalibration: ModelOf
// and ModelName turn its model between a string and an enum index. Its batch conversions check
// whole arrays on the Python side, then run the per-point calls with the interpreter lock
// released. GeoMap wraps an offscreen TGeoMap and hands out its calibration by reference, so edits
// act on the map itself. EnsurePlatform has to run before a GeoMap is built, and every path goes
// through PathText before the lock is dropped.
TCalibModel ModelOf(const std::string& name)
{
  // A name's position in this table is its enumerator value, so this table and the one in
  // ModelName must keep the same order; "conic", for example, is index 2.
  static const char* const names[] = {"parabolic", "biquadratic", "conic", "miller"};
  for (int i = 0; i < 4; ++i)
    if (name == names[i])
      return static_cast<TCalibModel>(i);
  // Names match exactly and case-sensitively, so "Conic" ends up here.
  throw ArgumentError("model: unknown calibration model \"" + name + "\" (parabolic, biquadratic, conic, miller)");
}

std::string ModelName(TCalibModel model)
{
  static const char* const names[] = {"parabolic", "biquadratic", "conic", "miller"};
  // Any value from 4 up reads as "unknown" instead of indexing past the table.
  return model < 4 ? names[model] : "unknown";
}

using Ints = py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>;

// Pixels as whole numbers: integer arrays as they are, reals rounded half to even.
Ints PixelArray(const py::handle& obj, const char* name)
{
  // Converting to finite doubles first lets integer, boolean and real arrays arrive in one type,
  // and NaN or infinity is refused before any rounding.
  Doubles a = AsFiniteDoubles(obj, name, 1);
  Ints out(a.shape(0));
  for (py::ssize_t i = 0; i < a.shape(0); ++i) {
    // nearbyint rounds in the current rounding mode, which by default is to nearest with ties to
    // even: 2.5 gives 2, 3.5 gives 4 and -0.5 gives -0.
    const double v = std::nearbyint(a.data()[i]);
    // The range is tested before the cast because converting a double outside the int32 range to
    // int32 is undefined.
    if (v < -2147483648.0 || v > 2147483647.0)
      throw ArgumentError(std::string(name) + ": a pixel beyond the 32-bit range at index " + std::to_string(i));
    out.mutable_data()[i] = static_cast<std::int32_t>(v);
  }
  return out;
}

py::tuple ToPositions(const TGeoCalibration& c, const py::handle& x, const py::handle& y)
{
  // Both arrays are converted before their lengths are compared, so a bad value in y is reported
  // ahead of a length mismatch.
  Ints ax = PixelArray(x, "x"), ay = PixelArray(y, "y");
  if (ax.shape(0) != ay.shape(0))
    throw ArgumentError("y: " + std::to_string(ay.shape(0)) + " values for " + std::to_string(ax.shape(0)) +
                        " x values");
  const py::ssize_t n = ax.shape(0);
  // The output arrays are created while the lock is held; the loop below only writes into their
  // memory.
  py::array_t<double> lat(n), lon(n);
  py::array_t<bool> valid(n);
  {
    // With the lock released, the loop touches only arrays this call owns, so other Python threads
    // can run during a long batch.
    py::gil_scoped_release unlocked;
    for (py::ssize_t i = 0; i < n; ++i) {
      bool v1 = false, v2 = false;
      lat.mutable_data()[i] = c.CalcLatitude(ax.data()[i], ay.data()[i], v1);
      lon.mutable_data()[i] = c.CalcLongitude(ax.data()[i], ay.data()[i], v2);
      // A point is valid only when both the latitude call and the longitude call report success;
      // both values are still stored when it is not.
      valid.mutable_data()[i] = v1 && v2;
    }
  }
  return py::make_tuple(lat, lon, valid);
}

py::tuple ToPixels(const TGeoCalibration& c, const py::handle& lat, const py::handle& lon)
{
  Doubles a = AsFiniteDoubles(lat, "lat", 1), b = AsFiniteDoubles(lon, "lon", 1);
  if (a.shape(0) != b.shape(0))
    throw ArgumentError("lon: " + std::to_string(b.shape(0)) + " values for " + std::to_string(a.shape(0)) +
                        " latitudes");
  const py::ssize_t n = a.shape(0);
  // x and y are written for every position, valid or not, so only valid tells which pixels mean
  // anything.
  py::array_t<std::int32_t> x(n), y(n);
  py::array_t<bool> valid(n);
  {
    py::gil_scoped_release unlocked;
    for (py::ssize_t i = 0; i < n; ++i) {
      int px = 0, py_ = 0;
      // CalcPixelCoords returns success as its result and writes the pixel through its two out
      // parameters.
      valid.mutable_data()[i] = c.CalcPixelCoords(a.data()[i], b.data()[i], px, py_);
      x.mutable_data()[i] = px;
      y.mutable_data()[i] = py_;
    }
  }
  return py::make_tuple(x, y, valid);
}

std::unique_ptr<TGeoCalibration> LoadCalibration(const py::handle& path, const std::string& id)
{
  // PathText calls into Python, so it must run before the lock is released.
  const std::string name = PathText(path);
  auto c = std::make_unique<TGeoCalibration>();
  bool ok = false;
  {
    py::gil_scoped_release unlocked;
    // The id picks the root to read; an empty id is passed on unchanged.
    ok = c->LoadCalDataFromXML(name, id);
  }
  if (!ok)
    throw FormatError(name, id.empty() ? "no calibration could be read" : "no calibration \"" + id + "\" could be read");
  return c;
}

}  // namespace

void BindMaps(py::module_& m)
{
  py::class_<TGeoCalibration>(m, "Calibration",
      "Relates the pixels of a map image (x right, y down from the top-left corner) to latitude and "
      "longitude in degrees through one of four models fitted to calibration points.")
      .def(py::init([](int width, int height, const std::string& model) {
             // This check keeps an empty map size from ever reaching the calibration.
             if (width < 1 || height < 1)
               throw ArgumentError("width, height: the map needs at least one pixel each way");
             auto c = std::make_unique<TGeoCalibration>();
             c->SetMapSize(width, height);
             // If ModelOf throws after the size has been set, the unique_ptr frees the object.
             c->SetCalibModel(ModelOf(model));
             return c;
           }),
           arg("width"), arg("height"), arg("model") = "biquadratic",
           "An empty calibration of a map image of the given size in pixels.")
      .def_static("load", &LoadCalibration, arg("path"), arg("id") = "",
                  "Reads a calibration file (the root of that id, or the first).")
      .def("save", [](TGeoCalibration& c, const py::handle& path, const std::string& id) {
            const std::string name = PathText(path);
            // The lock is released only after the path text has been built, and it is taken back
            // when the lambda returns.
            py::gil_scoped_release unlocked;
            c.SaveCalDataAsXML(name, id);
          }, arg("path"), arg("id") = "", "Writes the calibration as XML under the root of that id.")
      .def_property("model", [](const TGeoCalibration& c) { return ModelName(c.CalibModel()); },
                    [](TGeoCalibration& c, const std::string& s) { c.SetCalibModel(ModelOf(s)); },
                    "parabolic, biquadratic, conic or miller.")
      .def_property_readonly("width", &TGeoCalibration::MapWidth, "Width of the map image in pixels.")
      .def_property_readonly("height", &TGeoCalibration::MapHeight, "Height of the map image in pixels.")
      .def_property_readonly("valid", &TGeoCalibration::CalibrationValid, "Whether the model has a usable fit.")
      .def("add_point", [](TGeoCalibration& c, double lat, double lon, int x, int y) {
            // pybind11 converts the pixels to int, so only the two reals need a finiteness check.
            if (!std::isfinite(lat) || !std::isfinite(lon))
              throw ArgumentError("lat, lon: must be finite");
            return c.AddCalibPoint(lat, lon, x, y);
          }, arg("lat"), arg("lon"), arg("x"), arg("y"), "Adds a calibration point; False when the table is full.")
      .def("add_line_point", [](TGeoCalibration& c, const std::string& kind, double value, int x, int y) {
            if (kind != "meridian" && kind != "parallel")
              throw ArgumentError("kind: \"meridian\" or \"parallel\", not \"" + kind + "\"");
            if (!std::isfinite(value))
              throw ArgumentError("value: must be finite");
            // The kind string picks the line type; value is the meridian's longitude or the
            // parallel's latitude.
            return c.AddCalibPoint(kind == "meridian" ? gtlMeridian : gtlParallel, value, x, y);
          }, arg("kind"), arg("value"), arg("x"), arg("y"),
          "Adds a pixel of a meridian (value its longitude) or parallel (its latitude).")
      .def("quality", [](const TGeoCalibration& c) {
            double qx = 0, qy = 0;
            // CalibQuality reports through out parameters, which come back here as the tuple (x,
            // y).
            c.CalibQuality(qx, qy);
            return py::make_tuple(qx, qy);
          }, "The fit's residual errors in x and y.")
      .def("to_positions", &ToPositions, arg("x"), arg("y"),
           "Latitudes, longitudes and validity of the pixels (x, y); reals are rounded to whole pixels.")
      .def("to_pixels", &ToPixels, arg("lat"), arg("lon"),
           "Pixels x, y and validity of the positions; False where the model cannot place one.")
      .def("contains", &TGeoCalibration::IsPositionWithinMap, arg("lat"), arg("lon"),
           "Whether the position lies inside the map's corners.");

  py::class_<TGeoMap>(m, "GeoMap", "A map image with its calibration, as the map control holds it (offscreen).")
      .def(py::init([](int width, int height) {
             // The 16-pixel minimum is checked before the platform is started or any control is
             // created.
             if (width < 16 || height < 16)
               throw ArgumentError("width, height: each must be at least 16");
             // The map is a platform control, so the platform has to be running before one is
             // constructed.
             EnsurePlatform();
             // No parent control is given, so the Python object alone owns the map.
             auto map = std::make_unique<TGeoMap>(nullptr);
             // The bounds set the view size that later figures are drawn at.
             map->SetBounds(0, 0, width, height);
             return map;
           }),
           arg("width") = 600, arg("height") = 400, "An empty map view of the given size in pixels.")
      .def("open", [](TGeoMap& map, const py::handle& path) {
            const std::string name = PathText(path);
            py::gil_scoped_release unlocked;
            // The map loader's boolean is returned as it is: true when the image opened
            // calibrated.
            return map.LoadGeoMapImage(name);
          }, arg("path"),
          "Opens a map image (BMP, JPEG, TIFF, PNG, ...); one with a georeference (GeoTIFF or a world file) "
          "opens calibrated. True when calibrated.")
      .def("load_calibration", [](TGeoMap& map, const py::handle& path) {
            const std::string name = PathText(path);
            bool ok = false;
            {
              py::gil_scoped_release unlocked;
              // The && makes the map's loader run only for a file that exists, so a missing file
              // never reaches it; the message below is chosen by checking again afterwards.
              ok = FileExists(name) && map.LoadCalDataFromXML(name, "");
            }
            // The map's own path drops the image on a missing file and keeps quiet on a bad one.
            if (!ok)
              throw FormatError(name, FileExists(name) ? "no calibration, or not the map image it names, could be read"
                                                       : "no such file");
          }, arg("path"),
          "Opens a calibration file and the map image it names, both or neither; FormatError naming the file.")
      .def_property_readonly("calibration", [](TGeoMap& map) -> TGeoCalibration& { return map.Calibration(); },
                             py::return_value_policy::reference_internal,
                             "The map's calibration, changed in place.")
      .def_property_readonly("map_width", &TGeoMap::MapWidth, "Width of the map image in pixels.")
      .def_property_readonly("map_height", &TGeoMap::MapHeight, "Height of the map image in pixels.")
      .def("to_svg", [](TGeoMap& map) { return ControlFigure(map, "svg"); }, "The view as SVG text.")
      .def("to_png", [](TGeoMap& map, double scale) { return py::bytes(ControlFigure(map, "png", scale)); },
           arg("scale") = 1.0, "The view as PNG bytes at its size times scale.")
      .def("_repr_png_", [](TGeoMap& map) { return py::bytes(ControlFigure(map, "png")); },
           "The view as PNG, shown inline by Jupyter.");
}

}  // namespace vrk::python

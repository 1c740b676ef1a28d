// The module's entry point: the exception hierarchy that carries the suite's
// messages to Python, the argument helpers, and the platform started lazily.
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <cstdlib>
#include <new>

#include "base/vrkbase.h"
#include "charting/dadive.h"
#include "geo/geodb.h"
#include "geo/geomap.h"
#include "numerics/datatable.h"
#include "numerics/fourier.h"
#include "numerics/math2.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"
#include "numerics/wavelet.h"
#include "platform/controls.h"
#include "platform/graphics.h"
#include "platform/platforminit.h"
#include "python/bindings.h"

namespace vrk::python {

namespace {

// Owned by the module for the interpreter's lifetime.
struct ErrorTypes {
  // Builds the Python module: it creates the vrk exception classes, translates the suite's C++
  // exceptions into them, and provides the helpers the binding files share. AsDoubles and
  // AsFiniteDoubles turn Python objects into double arrays with uniform error text. PathText,
  // ColorOf and ControlFigure convert paths, colours and rendered controls. BindErrors fills the
  // file-static errors record once, and the translator reads it later, so BindErrors runs before
  // the other binders at import. EnsurePlatform starts the graphics platform the first time it is
  // needed.
  PyObject* error = nullptr;
  // Each field is filled once by BindErrors and read afterwards by the exception translator.
  PyObject* argument = nullptr;
  PyObject* format = nullptr;
  PyObject* inOut = nullptr;
  PyObject* stream = nullptr;
  PyObject* convert = nullptr;
  PyObject* math = nullptr;
  PyObject* graphic = nullptr;
  PyObject* vector = nullptr;
  PyObject* matrix = nullptr;
  PyObject* dataTable = nullptr;
  PyObject* fourier = nullptr;
  PyObject* wavelet = nullptr;
  PyObject* math2 = nullptr;
  PyObject* geoMap = nullptr;
  PyObject* geoDB = nullptr;
  PyObject* chart = nullptr;
} errors;

PyObject* NewError(py::module_& m, const char* name, py::tuple bases, const char* doc)
{
  // The dotted name makes Python report the class as vrk.<name>, with vrk as its module.
  const std::string qualified = std::string("vrk.") + name;
  PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases.ptr(), nullptr);
  // A null result means Python has already set an error, which is rethrown as it is.
  if (type == nullptr)
    throw py::error_already_set();
  // The class becomes a module attribute under its short name, and its pointer is also returned so
  // the translator can raise it.
  m.add_object(name, py::handle(type));
  return type;
}

void BindErrors(py::module_& m)
{
  py::handle base(PyExc_Exception);
  // Error is created first because every class below takes it as a base.
  errors.error = NewError(m, "Error", py::make_tuple(base), "Root of every error the suite raises.");
  py::handle error(errors.error);
  // When a builtin is given, the class has two bases, so an except clause on either vrk.Error or
  // that builtin, such as ValueError, catches it.
  auto sub = [&](const char* name, const char* doc, PyObject* builtin = nullptr) {
    py::tuple bases = builtin ? py::make_tuple(error, py::handle(builtin)) : py::make_tuple(error);
    return NewError(m, name, bases, doc);
  };
  errors.argument = sub("ArgumentError", "An argument of the wrong shape, type or value.", PyExc_ValueError);
  errors.format = sub("FormatError", "A file whose contents the reader refused; filename names it.",
                      PyExc_ValueError);
  errors.inOut = sub("InOutError", "A failed file operation.", PyExc_OSError);
  errors.stream = sub("StreamError", "A stream or file that could not be opened, read or written.",
                      PyExc_OSError);
  errors.convert = sub("ConvertError", "Text that does not convert to the value asked for.", PyExc_ValueError);
  errors.math = sub("MathError", "An invalid argument of a math routine, overflow or division by zero.",
                    PyExc_ArithmeticError);
  errors.graphic = sub("GraphicError", "A picture or figure that cannot be made as asked.");
  errors.vector = sub("VectorError", "Raised by vectors.");
  errors.matrix = sub("MatrixError", "Raised by matrices.");
  errors.dataTable = sub("DataTableError", "Raised by data tables.");
  errors.fourier = sub("FourierError", "Raised by the fast Fourier transform.");
  errors.wavelet = sub("WaveletError", "Raised by the wavelet transform.");
  errors.math2 = sub("FitError", "Raised by curve fits, least squares and neighbour estimates.");
  errors.geoMap = sub("GeoMapError", "Raised by calibrated maps.");
  errors.geoDB = sub("GeoDBError", "Raised by the geographic database.");
  errors.chart = sub("ChartError", "Raised by charts.");

  // An exception that none of the catch clauses below matches leaves this lambda, and pybind11
  // then tries its other translators.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      // A null pointer means there is nothing to translate.
      if (p)
        std::rethrow_exception(p);
    } catch (const ArgumentError& e) {
      // These two are matched before the generic Exception clause, so each gets its own class.
      PyErr_SetString(errors.argument, e.what());
    } catch (const FormatError& e) {
      // The instance is built here, not left to PyErr_SetString, so that its filename attribute
      // can be set before it is raised.
      py::object instance = py::reinterpret_steal<py::object>(
          PyObject_CallFunction(errors.format, "s", e.what()));
      // If building the instance failed, the error Python set for that call stays set and is the
      // one that surfaces.
      if (!instance)
        return;
      instance.attr("filename") = py::str(e.FileName());
      PyErr_SetObject(errors.format, instance.ptr());
    } catch (const Exception& e) {
      // The most derived class the suite raised picks the Python class.
      PyObject* type = errors.error;
      // The first test that matches wins, so a class derived from two listed ones takes the
      // earlier one, and when none matches the error stays vrk.Error.
      if (dynamic_cast<const EInOutError*>(&e))
        type = errors.inOut;
      else if (dynamic_cast<const EStreamError*>(&e))
        type = errors.stream;
      else if (dynamic_cast<const EConvertError*>(&e))
        type = errors.convert;
      else if (dynamic_cast<const EMathError*>(&e))
        type = errors.math;
      else if (dynamic_cast<const EInvalidGraphic*>(&e) || dynamic_cast<const EInvalidGraphicOperation*>(&e))
        type = errors.graphic;
      else if (dynamic_cast<const EVRKVectorError*>(&e))
        type = errors.vector;
      else if (dynamic_cast<const EVRKMatrixError*>(&e))
        type = errors.matrix;
      else if (dynamic_cast<const EVRKDataTableError*>(&e))
        type = errors.dataTable;
      else if (dynamic_cast<const EVRKFourierError*>(&e))
        type = errors.fourier;
      else if (dynamic_cast<const EVRKWaveletError*>(&e))
        type = errors.wavelet;
      else if (dynamic_cast<const EVRKMath2Error*>(&e))
        type = errors.math2;
      else if (dynamic_cast<const EVRKGeoMapError*>(&e))
        type = errors.geoMap;
      else if (dynamic_cast<const EVRKGeoDBError*>(&e))
        type = errors.geoDB;
      else if (dynamic_cast<const EVRKDAdiveError*>(&e))
        type = errors.chart;
      // e.what() becomes the message of the chosen Python class.
      PyErr_SetString(type, e.what());
    }
  });
}

}  // namespace

std::string ShapeText(const py::array& array)
{
  std::string text = "(";
  for (py::ssize_t i = 0; i < array.ndim(); ++i) {
    if (i > 0)
      text += ", ";
    text += std::to_string(array.shape(i));
  }
  // A shape prints as Python prints a tuple: (3,) for one dimension, (2, 3) for two, and () for
  // none.
  return text + (array.ndim() == 1 ? ",)" : ")");
}

Doubles AsDoubles(const py::handle& obj, const char* name, int ndim)
{
  // Lists, tuples and anything with the buffer protocol become arrays as NumPy sees them.
  py::array raw = py::array::ensure(obj);
  // ensure gives a null array when NumPy cannot build one from obj, and the message then names
  // obj's Python type.
  if (!raw)
    throw ArgumentError(std::string(name) + ": expected an array of real numbers, got " +
                        py::str(py::type::of(obj)).cast<std::string>());
  // Kinds f, i, u and b are floats, signed integers, unsigned integers and booleans; complex,
  // object and string arrays are refused before any conversion.
  const char kind = raw.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b')
    throw ArgumentError(std::string(name) + ": expected an array of real numbers, got dtype " +
                        py::str(raw.dtype()).cast<std::string>());
  // The dimension count must match exactly, so a 2-D array with one row is not taken as 1-D.
  if (raw.ndim() != ndim)
    throw ArgumentError(std::string(name) + ": expected a " + std::to_string(ndim) + "-D array, got shape " +
                        ShapeText(raw));
  // The conversion to doubles runs only after every check has passed; if it fails, the Python
  // error it set is rethrown.
  Doubles result = Doubles::ensure(raw);
  if (!result)
    throw py::error_already_set();
  return result;
}

Doubles AsFiniteDoubles(const py::handle& obj, const char* name, int ndim)
{
  Doubles result = AsDoubles(obj, name, ndim);
  const double* data = result.data();
  // The array is scanned in flat order, and the index reported is that of the first non-finite
  // element.
  for (py::ssize_t i = 0, n = result.size(); i < n; ++i)
    if (!std::isfinite(data[i]))
      throw ArgumentError(std::string(name) + ": holds NaN or an infinity at flat index " + std::to_string(i));
  return result;
}

std::string PathText(const py::handle& path)
{
  // os.fspath accepts str, bytes and path-like objects and returns str or bytes; only str is let
  // through.
  py::object fspath = py::module_::import("os").attr("fspath")(path);
  if (!py::isinstance<py::str>(fspath))
    throw ArgumentError("a file name must be text, not bytes");
  // The cast yields the text as UTF-8.
  return fspath.cast<std::string>();
}

std::string ControlFigure(TControl& control, const std::string& format, double scale)
{
  // The test is written as !(scale > 0) so that NaN, for which every comparison is false, is
  // refused as well.
  if (!(scale > 0) || !std::isfinite(scale))
    throw ArgumentError("scale: must be a positive number");
  // The process id together with a counter shared by all threads gives each call its own file
  // name, apart from other calls in this or another process.
  static std::atomic<unsigned> serial{0};
  const auto file = std::filesystem::temp_directory_path() /
                    ("vrk-figure-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + "." + format);
  {
    // Only the rendering to file runs without the lock; reading the file back needs no Python.
    py::gil_scoped_release unlocked;
    // Any format other than svg or pdf is rendered as PNG, and scale is used only in that case.
    if (format == "svg")
      control.SaveToSvg(file.string());
    else if (format == "pdf")
      control.SaveToPdf(file.string());
    else
      control.SaveToPng(file.string(), scale);
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  // The whole file is copied into memory byte for byte.
  bytes << in.rdbuf();
  in.close();
  std::error_code ignored;
  // The temporary file is removed, and a failure to remove it is ignored, so the figure is still
  // returned.
  std::filesystem::remove(file, ignored);
  return bytes.str();
}

std::uint32_t ColorOf(const py::handle& color, const char* name)
{
  if (py::isinstance<py::int_>(color)) {
    // A number is taken as it stands, in 0x00bbggrr order with blue in the high byte: 0x0000ff is
    // red.
    const long long value = color.cast<long long>();
    if (value < 0 || value > 0xffffff)
      throw ArgumentError(std::string(name) + ": a colour number is 0x00bbggrr");
    return static_cast<std::uint32_t>(value);
  }
  if (!py::isinstance<py::str>(color))
    throw ArgumentError(std::string(name) + ": a colour is \"#rrggbb\", a name or a number");
  const std::string text = color.cast<std::string>();
  // The names use the same blue-green-red order: red is 0x0000ff and blue is 0xff0000.
  static const std::pair<const char*, std::uint32_t> names[] = {
      {"black", 0x000000}, {"white", 0xffffff}, {"red", 0x0000ff},   {"green", 0x008000},
      {"blue", 0xff0000},  {"yellow", 0x00ffff}, {"gray", 0x808080}, {"navy", 0x800000},
      {"maroon", 0x000080}, {"olive", 0x008080}, {"purple", 0x800080}, {"teal", 0x808000},
      {"orange", 0x00a5ff}, {"fuchsia", 0xff00ff}, {"aqua", 0xffff00}, {"lime", 0x00ff00}};
  for (const auto& [n, c] : names)
    if (text == n)
      return c;
  // "#rrggbb" is swapped into that order: "#ff8000" parses to 0xff8000 and returns 0x0080ff.
  if (text.size() == 7 && text[0] == '#') {
    unsigned rgb = 0;
    const auto end = text.data() + text.size();
    // from_chars must consume all six digits; "#12345g" stops early and falls through to the
    // error.
    if (std::from_chars(text.data() + 1, end, rgb, 16).ptr == end)
      return ((rgb >> 16) & 0xff) | (rgb & 0xff00) | ((rgb & 0xff) << 16);
  }
  throw ArgumentError(std::string(name) + ": unknown colour \"" + text + "\"");
}

void EnsurePlatform()
{
  static bool started = false;
  // The flag is set only after InitPlatform returns, so a call that throws leaves the platform to
  // be started on the next call.
  if (started)
    return;
  // A figure needs no screen; a process that chose a platform keeps it.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // These are static so that the argument vector stays valid after this call returns.
  static int argc = 1;
  static char name[] = "vrk";
  static char* argv[] = {name, nullptr};
  // Never shut down from Python: objects of the module may outlive any exit hook, and
  // the application object then goes as the process ends, after them.
  InitPlatform(argc, argv);
  started = true;
}

}  // namespace vrk::python

PYBIND11_MODULE(_vrk, m)
{
  namespace vp = vrk::python;
  m.doc() = "The suite's numerics, data tables, chemistry, map calibration and figures.";
  // Errors are bound first so the exception classes and the translator exist before the rest of
  // the module is built.
  vp::BindErrors(m);
  vp::BindNumerics(m);
  vp::BindChemistry(m);
  vp::BindFigures(m);
  vp::BindMaps(m);
}

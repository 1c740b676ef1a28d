#pragma once
// Shared by the translation units of the Python module: argument checking that
// names the argument, the platform started on first need, and one entry point
// per subsystem.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>

namespace vrk::python {

namespace py = pybind11;

// The binding's own refusals of an argument (shape, dtype, value); raised as
// vrk.ArgumentError, a ValueError.
class ArgumentError : public std::exception {
public:
  explicit ArgumentError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

private:
  std::string message_;
};

// A file whose contents the suite's reader refused; vrk.FormatError naming the file.
class FormatError : public std::exception {
public:
  FormatError(std::string fileName, std::string message)
      : fileName_(std::move(fileName)), message_(fileName_ + ": " + message) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& FileName() const { return fileName_; }

private:
  std::string fileName_;
  std::string message_;
};

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// obj as a C-ordered array of doubles of ndim dimensions (a copy only when it
// is not one already); ArgumentError naming `name` for anything else.
Doubles AsDoubles(const py::handle& obj, const char* name, int ndim);
// The same, also refusing NaN and infinities.
Doubles AsFiniteDoubles(const py::handle& obj, const char* name, int ndim);
// "(3, 2)" for error messages.
std::string ShapeText(const py::array& array);
// A path argument (str or os.PathLike) as UTF-8.
std::string PathText(const py::handle& path);

// Qt's application object, made on the first call that draws (offscreen
// unless the process chose a platform), so that numerics alone never start it.
void EnsurePlatform();

}  // namespace vrk::python
namespace vrk {
class TControl;
}
namespace vrk::python {

// What the control shows as an "svg", "pdf" or "png" file's bytes (PNG at the
// control's size times scale), through a temporary file.
std::string ControlFigure(TControl& control, const std::string& format, double scale = 1);
// A colour from "#rrggbb", a few names, or the suite's own 0x00bbggrr number.
std::uint32_t ColorOf(const py::handle& color, const char* name);

void BindNumerics(py::module_& m);
void BindChemistry(py::module_& m);
void BindFigures(py::module_& m);
void BindMaps(py::module_& m);

}  // namespace vrk::python

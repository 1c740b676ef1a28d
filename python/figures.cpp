// Figures from NumPy arrays without a window: the chart, the Smith chart and
// the box plot, saved as SVG, PDF or PNG and shown inline in notebooks.
#include <cmath>
#include <complex>
#include <memory>
#include <string>

#include "charting/boxplot.h"
#include "charting/dadive.h"
#include "charting/smithchart.h"
#include "numerics/datatable.h"
#include "python/bindings.h"

namespace vrk::python {

namespace {

using py::arg;

// The same upper limit as structure figures, but at least 16 pixels on each side.
void CheckSize(int width, int height)
{
  if (width < 16 || height < 16 || width > 32768 || height > 32768)
    throw ArgumentError("width, height: each must be in 16..32768");
}

// x and y of equal length, finite where drawn.
std::pair<Doubles, Doubles> Series(const py::handle& x, const py::handle& y)
{
  // AsDoubles rather than AsFiniteDoubles, because plot treats NaN as a gap and scatter skips it.
  Doubles ax = AsDoubles(x, "x", 1), ay = AsDoubles(y, "y", 1);
  // For example, x of length 4 with y of length 3 gives "y: 3 values for 4 x values".
  if (ax.shape(0) != ay.shape(0))
    throw ArgumentError("y: " + std::to_string(ay.shape(0)) + " values for " + std::to_string(ax.shape(0)) +
                        " x values");
  return {ax, ay};
}

void CheckLayer(int layer)
{
  // set_range also accepts 0, but it checks for that before calling this.
  if (layer < 1 || layer > 16)
    throw ArgumentError("layer: " + std::to_string(layer) + " is not in 1..16");
}

std::uint8_t MarkOf(int mark)
{
  // Checked so that the cast to the 8-bit mark number cannot wrap.
  if (mark < 0 || mark > 255)
    throw ArgumentError("mark: " + std::to_string(mark) + " is not in 0..255");
  return static_cast<std::uint8_t>(mark);
}

// The size is checked before EnsurePlatform, so a bad size never starts Qt. The returned
// unique_ptr becomes the Python object's holder through py::init.
template <class Chart>
std::unique_ptr<Chart> NewChart(int width, int height)
{
  CheckSize(width, height);
  EnsurePlatform();
  auto chart = std::make_unique<Chart>(nullptr);
  chart->SetBounds(0, 0, width, height);
  chart->SetSmooth(true);
  return chart;
}

// save, to_svg, to_png, to_pdf and the notebook's representations.
template <class Chart, class Class>
void Exports(Class& cls)
{
  // Each export calls ShowItems before rendering or saving, and a new export should follow the
  // same order.
  cls.def("to_svg", [](Chart& c) { c.ShowItems(); return ControlFigure(c, "svg"); }, "The figure as SVG text.")
      .def("to_pdf", [](Chart& c) { c.ShowItems(); return py::bytes(ControlFigure(c, "pdf")); },
           "The figure as PDF bytes.")
      .def("to_png", [](Chart& c, double scale) { c.ShowItems(); return py::bytes(ControlFigure(c, "png", scale)); },
           arg("scale") = 1.0, "The figure as PNG bytes at the chart's size times scale.")
      .def("save", [](Chart& c, const py::handle& path) {
            // Converted while the GIL is held; only SaveFigure runs without it.
            const std::string name = PathText(path);
            c.ShowItems();
            bool known = false;
            {
              py::gil_scoped_release unlocked;
              known = c.SaveFigure(name);
            }
            // SaveFigure reports false for an extension it does not know, which becomes an
            // ArgumentError naming the path.
            if (!known)
              throw ArgumentError("path: \"" + name + "\" ends in neither .svg, .pdf nor .png");
          }, arg("path"), "Saves the figure as SVG, PDF or PNG by the name's extension.")
      .def("_repr_svg_", [](Chart& c) { c.ShowItems(); return ControlFigure(c, "svg"); },
           "The figure as SVG, shown inline by Jupyter.")
      .def("_repr_png_", [](Chart& c) { c.ShowItems(); return py::bytes(ControlFigure(c, "png")); },
           "The figure as PNG, for front ends without SVG.")
      .def_property("caption", [](const Chart& c) { return c.Caption(); },
                    [](Chart& c, const std::string& s) { c.SetCaption(s); }, "The title over the figure.")
      .def_property_readonly("width", [](const Chart& c) { return c.Width(); }, "Width of the figure in pixels.")
      .def_property_readonly("height", [](const Chart& c) { return c.Height(); }, "Height of the figure in pixels.");
}

void BindChart(py::module_& m)
{
  py::class_<TDAdive> chart(m, "Chart",
      "A chart of sixteen layers drawn offscreen: lines, marks and text in world coordinates, "
      "saved as SVG, PDF or PNG.");
  chart.def(py::init(&NewChart<TDAdive>), arg("width") = 640, arg("height") = 400,
            "An empty chart of the given size in pixels.")
      .def("plot", [](TDAdive& c, const py::handle& x, const py::handle& y, const py::handle& color, int layer,
                      int width) {
            auto [ax, ay] = Series(x, y);
            CheckLayer(layer);
            // Checked so that the width fits the 8-bit value given to SetLineWidth.
            if (width < 1 || width > 255)
              throw ArgumentError("width: " + std::to_string(width) + " is not in 1..255");
            // Colour, line width and layer are set on the chart before the points are added, so
            // the line takes them.
            c.SetDataColor(ColorOf(color, "color"));
            c.SetLineWidth(static_cast<std::uint8_t>(width));
            c.SetCurrentLayer(layer);
            // A gap (NaN) ends the line; the next finite point starts a new one.
            bool drawing = false;
            for (py::ssize_t i = 0; i < ax.shape(0); ++i) {
              const double px = ax.data()[i], py_ = ay.data()[i];
              if (!std::isfinite(px) || !std::isfinite(py_)) {
                drawing = false;
                continue;
              }
              drawing ? c.DrawTo(px, py_) : c.MoveTo(px, py_);
              drawing = true;
            }
          }, arg("x"), arg("y"), arg("color") = "navy", arg("layer") = 1, arg("width") = 1,
          "Draws a line through the points; NaN leaves a gap.")
      .def("scatter", [](TDAdive& c, const py::handle& x, const py::handle& y, const py::handle& color, int mark,
                         int layer) {
            auto [ax, ay] = Series(x, y);
            CheckLayer(layer);
            c.SetDataColor(ColorOf(color, "color"));
            c.SetCurrentLayer(layer);
            const std::uint8_t k = MarkOf(mark);
            // Each point with a non-finite coordinate is skipped alone; the other marks are still
            // drawn.
            for (py::ssize_t i = 0; i < ax.shape(0); ++i)
              if (std::isfinite(ax.data()[i]) && std::isfinite(ay.data()[i]))
                c.AddMark(ax.data()[i], ay.data()[i], k);
          }, arg("x"), arg("y"), arg("color") = "navy", arg("mark") = 1, arg("layer") = 1,
          "A marker symbol at each point.")
      .def("text", [](TDAdive& c, double x, double y, const std::string& text, int size, const py::handle& color,
                      int layer) {
            CheckLayer(layer);
            c.SetDataColor(ColorOf(color, "color"));
            c.SetCurrentLayer(layer);
            c.AddText(x, y, size, text);
          }, arg("x"), arg("y"), arg("text"), arg("size") = 10, arg("color") = "black", arg("layer") = 1,
          "Writes text at a point in world coordinates, size in points.")
      .def("set_range", [](TDAdive& c, double xLow, double yLow, double xHigh, double yHigh, int layer) {
            // Layer 0 stands for all layers and so skips the 1..16 check.
            if (layer != 0)
              CheckLayer(layer);
            // Written as !(low < high) so that NaN ends are refused too, since any comparison with
            // NaN is false. Equal ends are refused as well.
            if (!(xLow < xHigh) || !(yLow < yHigh))
              throw ArgumentError("range: the low ends must lie below the high ends");
            c.SetRange(layer, xLow, yLow, xHigh, yHigh);
          }, arg("x_low"), arg("y_low"), arg("x_high"), arg("y_high"), arg("layer") = 1,
          "The ranges of one layer (all sixteen for 0).")
      .def("auto_range", [](TDAdive& c, double margin, int layer) { c.AutoRange(layer, margin); },
           arg("margin") = 5.0, arg("layer") = 1, "Ranges from the layer's items, widened by margin percent.")
      .def("clear", &TDAdive::ClearItems, "Removes every item.")
      .def_property_readonly("n_items", &TDAdive::NumItems, "The number of items drawn: line pieces, marks, texts.")
      .def_property("x_caption", [](const TDAdive& c) { return c.Scale1X()->Caption(); },
                    [](TDAdive& c, const std::string& s) { c.Scale1X()->SetCaption(s); }, "The x axis's caption.")
      .def_property("y_caption", [](const TDAdive& c) { return c.Scale1Y()->Caption(); },
                    [](TDAdive& c, const std::string& s) { c.Scale1Y()->SetCaption(s); }, "The y axis's caption.");
  // Added after the chart's own methods, so every figure class gets the same export and caption
  // members.
  Exports<TDAdive>(chart);

  py::class_<TSmithChart> smith(m, "SmithChart",
      "The reflection-coefficient plane with its circles of constant resistance and reactance.");
  smith.def(py::init([](int width, int height) {
             auto chart = NewChart<TSmithChart>(width, height);
             // Sets the range once at construction.
             chart->SetRange(-1.1, -1.1, 1.1, 1.1);  // the unit circle with a rim
             return chart;
           }),
           arg("width") = 400, arg("height") = 400, "An empty Smith chart of the given size in pixels.")
      .def("add_reflections", [](TSmithChart& c, const py::handle& gamma, const py::handle& color, int mark) {
            // ensure converts the argument to a C-ordered complex array, or yields a null array
            // when it cannot. That null is turned into an ArgumentError below.
            py::array_t<std::complex<double>, py::array::c_style | py::array::forcecast> g =
                py::array_t<std::complex<double>, py::array::c_style | py::array::forcecast>::ensure(gamma);
            if (!g || g.ndim() != 1)
              throw ArgumentError("gamma: expected a 1-D array of complex reflection coefficients");
            c.SetDataColor(ColorOf(color, "color"));
            const std::uint8_t k = MarkOf(mark);
            for (py::ssize_t i = 0; i < g.shape(0); ++i)
              if (std::isfinite(g.data()[i].real()) && std::isfinite(g.data()[i].imag()))
                c.AddMark(g.data()[i].real(), g.data()[i].imag(), k);
          }, arg("gamma"), arg("color") = "navy", arg("mark") = 1, "Marks the reflection coefficients u + jv.")
      .def("add_impedances", [](TSmithChart& c, const py::handle& z, double z0, const py::handle& color, int mark) {
            // !(z0 > 0) also refuses NaN, and isfinite refuses infinity.
            if (!(z0 > 0) || !std::isfinite(z0))
              throw ArgumentError("z0: the reference impedance must be a positive number");
            py::array_t<std::complex<double>, py::array::c_style | py::array::forcecast> a =
                py::array_t<std::complex<double>, py::array::c_style | py::array::forcecast>::ensure(z);
            if (!a || a.ndim() != 1)
              throw ArgumentError("z: expected a 1-D array of complex impedances");
            c.SetDataColor(ColorOf(color, "color"));
            const std::uint8_t k = MarkOf(mark);
            for (py::ssize_t i = 0; i < a.shape(0); ++i) {
              // For example, with z0 = 50: z = 50 gives g = 0 (the centre), z = 0 gives g = -1,
              // and z = 100 gives zn = 2 and g = 1/3.
              const std::complex<double> zn = a.data()[i] / z0;
              const std::complex<double> g = (zn - 1.0) / (zn + 1.0);
              // z = -z0 makes the denominator zero; that point gives no finite g and is skipped
              // here.
              if (std::isfinite(g.real()) && std::isfinite(g.imag()))
                c.AddMark(g.real(), g.imag(), k);
            }
          }, arg("z"), arg("z0") = 50.0, arg("color") = "navy", arg("mark") = 1,
          "Marks impedances, normalised to z0, at their reflection coefficients.")
      .def("text", [](TSmithChart& c, double x, double y, const std::string& text, int size) {
            // Unlike Chart.text there is no colour or layer; the chart's current colour stays in
            // effect.
            c.AddText(x, y, size, text);
          }, arg("x"), arg("y"), arg("text"), arg("size") = 10,
          "Writes text at a point of the reflection plane, size in points.");
  Exports<TSmithChart>(smith);

  py::class_<TBoxPlot> box(m, "BoxPlot", "Box-and-whisker plot of the columns of a 2-D array (rows, columns).");
  box.def(py::init([](const py::handle& data, const py::object& names, int width, int height, bool vertical) {
            Doubles a = AsDoubles(data, "data", 2);
            // An empty dimension is refused before any chart or Qt object is made.
            if (a.shape(0) < 1 || a.shape(1) < 1)
              throw ArgumentError("data: needs at least one row and one column, got shape " + ShapeText(a));
            auto plot = NewChart<TBoxPlot>(width, height);
            // The plot never frees an application's table: this one is freed with the plot's
            // component tree, which owns it.
            auto* table = new TDataTable(plot.get());
            const int rows = static_cast<int>(a.shape(0)), cols = static_cast<int>(a.shape(1));
            // The table is indexed (column, row) from 1, while the array is row-major from 0. For
            // example, in a 2x3 array, row 2, column 1 is element (2-1)*3 + 0 = 3.
            table->Resize(cols, rows);
            for (int r = 1; r <= rows; ++r)
              for (int c = 1; c <= cols; ++c) {
                const double v = a.data()[(r - 1) * cols + (c - 1)];
                // A non-finite value is marked missing rather than stored.
                if (std::isfinite(v))
                  table->SetElem(c, r, v);
                else
                  table->SetCellState(c, r, csMissing);
              }
            if (!names.is_none()) {
              // The name count must equal the column count. If this throws, the unique_ptr frees
              // the plot, and the table goes with it.
              auto list = names.cast<std::vector<std::string>>();
              if (static_cast<int>(list.size()) != cols)
                throw ArgumentError("names: " + std::to_string(list.size()) + " names for " + std::to_string(cols) +
                                    " columns");
              for (int c = 1; c <= cols; ++c)
                table->SetColName(c, list[static_cast<std::size_t>(c - 1)]);
            }
            plot->SetCaption("");  // not the control's own name over a figure
            plot->SetOrientation(vertical ? bpltVertical : bpltHorizontal);
            // The table is attached only once it is filled and named.
            plot->SetDataTable(table);
            plot->AutoRange(5);
            return plot;
          }),
          arg("data"), arg("names") = py::none(), arg("width") = 640, arg("height") = 400, arg("vertical") = true,
          "Missing values (NaN) are left out of their column's statistics.")
      .def_property("show_mean", &TBoxPlot::ShowMean, &TBoxPlot::SetShowMean, "Whether the mean is shown.")
      .def_property("show_median", &TBoxPlot::ShowMedian, &TBoxPlot::SetShowMedian, "Whether the median is shown.")
      .def_property("show_min_max", &TBoxPlot::ShowMinMax, &TBoxPlot::SetShowMinMax,
                    "Whether the minimum and maximum are marked.")
      .def_property("box_width", &TBoxPlot::BoxWidth, &TBoxPlot::SetBoxWidth,
                    "Width of the boxes in data units, clamped into 0..1; NaN is ignored.");
  // The box plot gets the same exports as the other two figures.
  Exports<TBoxPlot>(box);
}

}  // namespace

// BindChart registers all three figure classes: Chart, SmithChart and BoxPlot.
void BindFigures(py::module_& m)
{
  BindChart(m);
}

}  // namespace vrk::python

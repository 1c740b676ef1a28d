/*
 * Wraps library controls as Qt widgets for a form designer. Each TControlWidget owns one control,
 * hosts it in a child widget and exposes a list of named properties as Qt dynamic properties. A
 * change to one arrives as an event and is checked for kind and by the property's own check. The
 * value is then either applied to the control or written back to its last good value with a
 * warning. Bind and BindColor turn typed setters into such properties, Defaults supplies starting
 * values from a freshly made control, and WidgetClasses lists each widget type with a factory.
 */
#include "designer/controlwidgets.h"

#include "charting/boxplot.h"
#include "charting/dadive.h"
#include "charting/plot3d.h"
#include "charting/rot3d.h"
#include "charting/smithchart.h"
#include "charting/scale.h"
#include "chem/cform.h"
#include "chem/chemgrph.h"
#include "controls/colsel.h"
#include "controls/gradfl.h"
#include "controls/marksel.h"
#include "controls/meter.h"
#include "controls/ntabed.h"
#include "controls/numio.h"
#include "controls/numlab.h"
#include "controls/progbar.h"
#include "controls/rasterlab.h"
#include "controls/replist.h"
#include "controls/thumbnails.h"
#include "controls/urllab.h"
#include "geo/geoatlas.h"
#include "geo/geomap.h"

#include <QColor>
#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QVBoxLayout>

#include "platform/controlhost.h"

#include <algorithm>
#include <cmath>

namespace vrk {

namespace {

// TColor keeps red in its low byte.
QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Inverse of ToQColor: red goes in the low byte, green in the next, blue in the third; red 1,
// green 2, blue 3 pack to 0x030201.
TColor FromQColor(const QColor& c) { return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16)); }

// Why a value is not of the property's kind (empty when it is).
std::string KindProblem(const QVariant& initial, const QVariant& value)
{
  // The property's kind is the type of its Initial value; the new value is judged through its
  // text, so "12" passes for an Int and "1.5" does not.
  bool ok = true;
  switch (initial.typeId()) {
  case QMetaType::Int:
    value.toString().toInt(&ok);
    return ok ? std::string() : "not a whole number";
  case QMetaType::Double:
    // The number must parse and be finite, so text that parses to an infinity or NaN is refused as
    // well.
    ok = std::isfinite(value.toString().toDouble(&ok)) && ok;
    return ok ? std::string() : "not a finite number";
  case QMetaType::Bool:
    // A real bool passes, and so does exactly "true" or "false"; "1" or "yes" is refused.
    return value.typeId() == QMetaType::Bool || value.toString() == "true" || value.toString() == "false"
               ? std::string()
               : "not true or false";
  case QMetaType::QColor:
    return value.canConvert<QColor>() && value.value<QColor>().isValid() ? std::string() : "not a colour";
  // Strings and other kinds have no kind check; the property's own check, if any, still runs.
  default:
    return {};
  }
}

}  // namespace

TControlWidget::TControlWidget(QWidget* parent, std::unique_ptr<TControl> control,
                               std::vector<TWidgetProperty> properties)
    : QWidget(parent), control_(std::move(control)), properties_(std::move(properties))
{
  // Every widget gets a Color property on top of its own list, starting from the control's current
  // colour.
  properties_.push_back({"Color", ToQColor(control_->Color()),
                         [](TControl& c, const QVariant& v) { c.SetColor(FromQColor(v.value<QColor>())); },
                         {}});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The control is shown through a host widget that fills this one with no margins and takes its
  // focus.
  QWidget* host = CreateHostWidget(control_.get(), this);
  layout->addWidget(host);
  setFocusProxy(host);
  // The control has these values already: the form is only shown them.
  restoring_ = true;
  // Each property becomes a dynamic property; restoring_ keeps the change events from writing the
  // values back into the control.
  for (const TWidgetProperty& p : properties_)
    setProperty(p.Name, p.Initial);
  restoring_ = false;
}

// The control goes first and takes its host widget along.
TControlWidget::~TControlWidget() = default;

bool TControlWidget::event(QEvent* event)
{
  // Only dynamic property changes reach PropertyChanged, and not those this class makes itself;
  // every event still goes to QWidget.
  if (event->type() == QEvent::DynamicPropertyChange && !restoring_)
    PropertyChanged(static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName());
  return QWidget::event(event);
}

void TControlWidget::PropertyChanged(const QByteArray& name)
{
  // Qt's own bookkeeping properties start with "_q_".
  if (name.startsWith("_q_"))
    return;
  // Properties are found by exact name; the list is searched in order.
  const auto p = std::find_if(properties_.begin(), properties_.end(),
                              [&](const TWidgetProperty& q) { return name == q.Name; });
  const QString who = QStringLiteral("%1 \"%2\"").arg(metaObject()->className(), objectName());
  if (p == properties_.end()) {
    // An unknown name only warns; the dynamic property stays on the widget but reaches no control.
    qWarning("%s: no property \"%s\"; the value is ignored", qPrintable(who), name.constData());
    return;
  }
  const QVariant value = property(p->Name);
  std::string problem = KindProblem(p->Initial, value);
  // The property's own check runs only when the kind is right, so it can rely on the value
  // converting.
  if (problem.empty() && p->Check)
    problem = p->Check(*control_, value);
  if (problem.empty()) {
    QVariant converted = value;
    // The value is converted to Initial's type before Apply, so an Int property set from the text
    // "7" reaches the setter as 7.
    converted.convert(p->Initial.metaType());
    p->Apply(*control_, converted);
    p->Initial = converted;  // the value to go back to after a bad one
    return;
  }
  qWarning("%s: %s = \"%s\" is %s; it keeps \"%s\"", qPrintable(who), p->Name, qPrintable(value.toString()),
           problem.c_str(), qPrintable(p->Initial.toString()));
  // Writing the last good value back raises another property event; restoring_ keeps it from being
  // checked and applied again.
  restoring_ = true;
  setProperty(p->Name, p->Initial);
  restoring_ = false;
}

namespace {

// A control of type T at a size that shows it in a new form.
template <class T>
std::unique_ptr<TControl> Make()
{
  // Made without an owner; the widget's unique_ptr alone holds it.
  auto control = std::make_unique<T>(nullptr);
  // A control smaller than 20 pixels either way is enlarged to 200×120 so it can be seen and
  // grabbed.
  if (control->Width() < 20 || control->Height() < 20) control->SetBounds(0, 0, 200, 120);
  return control;
}

template <class T>
TWidgetProperty Bind(const char* name, QVariant initial, void (*apply)(T&, const QVariant&),
                     std::string (*check)(const T&, const QVariant&) = nullptr)
{
  // Wraps the typed setter for TControl; the cast holds because each property list is built for
  // the control Make<T> created in the same constructor.
  TWidgetProperty p{name, std::move(initial), [apply](TControl& c, const QVariant& v) { apply(static_cast<T&>(c), v); },
                    {}};
  if (check)
    p.Check = [check](const TControl& c, const QVariant& v) { return check(static_cast<const T&>(c), v); };
  return p;
}

// A control as it is made, for the values a new form shows; kept for the
// program's life.
template <class T>
const T& Defaults()
{
  // Made on first use for each T and never deleted, so every widget of a type starts from the same
  // values a new control has.
  static const T* defaults = new T(nullptr);
  return *defaults;
}

template <class T>
TWidgetProperty BindColor(const char* name, TColor initial, void (T::*set)(TColor))
{
  // Colours pass through Qt as QColor and reach the setter as TColor.
  return {name, ToQColor(initial),
          [set](TControl& c, const QVariant& v) { (static_cast<T&>(c).*set)(FromQColor(v.value<QColor>())); }, {}};
}

// A count of 1 or more passes; 0 gives "below 1".
std::string AtLeastOne(int value) { return value >= 1 ? std::string() : "below 1"; }

// A chart's range edge: the other edge of the same axis must stay on its side.
std::string ChartEdge(const TDAdive& chart, const QVariant& v, bool x, bool low)
{
  // With an x range of 0..10, XLow = 10 is refused because it is not below the high end, and XHigh
  // = 0 because it is not above the low end.
  const TScaleProps& axis = x ? static_cast<const TScaleProps&>(*chart.Scale1X()) : *chart.Scale1Y();
  const double value = v.toDouble();
  if (low ? value >= axis.RangeHigh() : value <= axis.RangeLow())
    return low ? "not below the high end of the range" : "not above the low end of the range";
  return {};
}

void SetChartEdge(TDAdive& chart, const QVariant& v, bool x, bool low)
{
  // All four edges are read and written back in one SetRange call, so only the edge being set
  // changes.
  double xLow = chart.Scale1X()->RangeLow();
  double xHigh = chart.Scale1X()->RangeHigh();
  double yLow = chart.Scale1Y()->RangeLow();
  double yHigh = chart.Scale1Y()->RangeHigh();
  (x ? (low ? xLow : xHigh) : (low ? yLow : yHigh)) = v.toDouble();
  chart.SetRange(1, xLow, yLow, xHigh, yHigh);
}

// Order matters twice: InputFormatIndex's result is cast to TInFormat, and Defaults' InputFormat
// indexes this array.
constexpr const char* kInputFormats[] = {"exp", "float", "fixpoint", "int", "hex", "oct", "bin", "dynamic"};

// Exact, case-sensitive match of a format name; -1 when none matches, which the InputFormat check
// refuses before any cast.
int InputFormatIndex(const QString& name)
{
  for (int i = 0; i < 8; ++i)
    if (name == kInputFormats[i])
      return i;
  return -1;
}

}  // namespace

// The range edges are checked against the opposite edge before SetChartEdge applies them; the
// other properties take any value of their kind.
TDAdiveWidget::TDAdiveWidget(QWidget* parent)
    : TControlWidget(
          parent, Make<TDAdive>(),
          {Bind<TDAdive>("Caption", QString(),
                         [](TDAdive& c, const QVariant& v) { c.SetCaption(v.toString().toStdString()); }),
           Bind<TDAdive>("XCaption", QString("x"),
                         [](TDAdive& c, const QVariant& v) { c.Scale1X()->SetCaption(v.toString().toStdString()); }),
           Bind<TDAdive>("YCaption", QString("y"),
                         [](TDAdive& c, const QVariant& v) { c.Scale1Y()->SetCaption(v.toString().toStdString()); }),
           Bind<TDAdive>(
               "XLow", Defaults<TDAdive>().Scale1X()->RangeLow(), [](TDAdive& c, const QVariant& v) { SetChartEdge(c, v, true, true); },
               [](const TDAdive& c, const QVariant& v) { return ChartEdge(c, v, true, true); }),
           Bind<TDAdive>(
               "XHigh", Defaults<TDAdive>().Scale1X()->RangeHigh(), [](TDAdive& c, const QVariant& v) { SetChartEdge(c, v, true, false); },
               [](const TDAdive& c, const QVariant& v) { return ChartEdge(c, v, true, false); }),
           Bind<TDAdive>(
               "YLow", Defaults<TDAdive>().Scale1Y()->RangeLow(), [](TDAdive& c, const QVariant& v) { SetChartEdge(c, v, false, true); },
               [](const TDAdive& c, const QVariant& v) { return ChartEdge(c, v, false, true); }),
           Bind<TDAdive>(
               "YHigh", Defaults<TDAdive>().Scale1Y()->RangeHigh(), [](TDAdive& c, const QVariant& v) { SetChartEdge(c, v, false, false); },
               [](const TDAdive& c, const QVariant& v) { return ChartEdge(c, v, false, false); }),
           Bind<TDAdive>("Smooth", Defaults<TDAdive>().Smooth(), [](TDAdive& c, const QVariant& v) { c.SetSmooth(v.toBool()); }),
           BindColor<TDAdive>("ChartColor", Defaults<TDAdive>().ChartColor(), &TDAdive::SetChartColor),
           BindColor<TDAdive>("GridColor", Defaults<TDAdive>().GridColor(), &TDAdive::SetGridColor)})
{
}

// Widgets with an empty list expose only the Color property added by TControlWidget.
TSmithChartWidget::TSmithChartWidget(QWidget* parent) : TControlWidget(parent, Make<TSmithChart>(), {}) {}

TBoxPlotWidget::TBoxPlotWidget(QWidget* parent)
    : TControlWidget(
          parent, Make<TBoxPlot>(),
          {Bind<TBoxPlot>("ShowMean", true, [](TBoxPlot& c, const QVariant& v) { c.SetShowMean(v.toBool()); }),
           Bind<TBoxPlot>("ShowMedian", true, [](TBoxPlot& c, const QVariant& v) { c.SetShowMedian(v.toBool()); })})
{
}

TPlot3DWidget::TPlot3DWidget(QWidget* parent) : TControlWidget(parent, Make<TPlot3D>(), {}) {}

TRot3DWidget::TRot3DWidget(QWidget* parent)
    : TControlWidget(
          parent, Make<TRot3D>(),
          {Bind<TRot3D>("IsoMetric", false, [](TRot3D& c, const QVariant& v) { c.SetIsoMetric(v.toBool()); })})
{
}

TScaleWidget::TScaleWidget(QWidget* parent)
    : TControlWidget(
          parent, Make<TScale>(),
          {Bind<TScale>("Caption", QString(),
                        [](TScale& c, const QVariant& v) { c.SetCaption(v.toString().toStdString()); }),
           Bind<TScale>("Logarithmic", false, [](TScale& c, const QVariant& v) { c.SetLogarithmic(v.toBool()); })})
{
}

TColSelWidget::TColSelWidget(QWidget* parent) : TControlWidget(parent, Make<TColSel>(), {}) {}

TGradFillWidget::TGradFillWidget(QWidget* parent) : TControlWidget(parent, Make<TGradFill>(), {}) {}

TMarkSelWidget::TMarkSelWidget(QWidget* parent) : TControlWidget(parent, Make<TMarkSel>(), {}) {}

TMeterWidget::TMeterWidget(QWidget* parent)
    : TControlWidget(parent, Make<TMeter>(),
                     {BindColor<TMeter>("ColorBakG", Defaults<TMeter>().ColorBakG(), &TMeter::SetColorBakG),
                      Bind<TMeter>("MinValue", 0.0, [](TMeter& c, const QVariant& v) { c.SetMinValue(v.toDouble()); }),
                      Bind<TMeter>("MaxValue", 1.0, [](TMeter& c, const QVariant& v) { c.SetMaxValue(v.toDouble()); }),
                      // The dial clamps what lies beyond its ends; a form is told so.
                      Bind<TMeter>(
                          "Value", 0.0, [](TMeter& c, const QVariant& v) { c.SetValue(v.toDouble()); },
                          [](const TMeter& c, const QVariant& v) {
                            // With MinValue 0 and MaxValue 1, a Value of 1.5 is refused and the
                            // property goes back to its last accepted value.
                            return v.toDouble() >= c.MeterMinValue() && v.toDouble() <= c.MeterMaxValue()
                                       ? std::string()
                                       : std::string("outside MinValue..MaxValue");
                          })})
{
}

TNTabEdWidget::TNTabEdWidget(QWidget* parent)
    : TControlWidget(
          parent, Make<TNTabEd>(),
          {Bind<TNTabEd>(
               "NrOfColumns", 3, [](TNTabEd& c, const QVariant& v) { c.SetNrOfColumns(v.toInt()); },
               [](const TNTabEd&, const QVariant& v) { return AtLeastOne(v.toInt()); }),
           Bind<TNTabEd>(
               "NrOfRows", 5, [](TNTabEd& c, const QVariant& v) { c.SetNrOfRows(v.toInt()); },
               [](const TNTabEd&, const QVariant& v) { return AtLeastOne(v.toInt()); }),
           Bind<TNTabEd>("AutoAdvance", false, [](TNTabEd& c, const QVariant& v) { c.SetAutoAdvance(v.toBool()); }),
           BindColor<TNTabEd>("ColorNormal", Defaults<TNTabEd>().ColorNormal(), &TNTabEd::SetColorNormal),
           BindColor<TNTabEd>("ColorFixed", Defaults<TNTabEd>().ColorFixed(), &TNTabEd::SetColorFixed)})
{
}

TNumIOWidget::TNumIOWidget(QWidget* parent)
    : TControlWidget(
          parent, Make<TNumIO>(),
          {Bind<TNumIO>(
               "InputFormat", QString(kInputFormats[Defaults<TNumIO>().InputFormat()]),
               [](TNumIO& c, const QVariant& v) {
                 // The value a form set before stays, written in the new format.
                 const double value = c.GetLabValue();
                 // The InputFormat check has already refused names not in the list, so the index
                 // is never -1 here.
                 c.SetInputFormat(static_cast<TInFormat>(InputFormatIndex(v.toString())));
                 c.SetLabValue(value);
               },
               [](const TNumIO&, const QVariant& v) {
                 return InputFormatIndex(v.toString()) >= 0
                            ? std::string()
                            : std::string("not one of exp, float, fixpoint, int, hex, oct, bin, dynamic");
               }),
           Bind<TNumIO>(
               "DecPlaces", Defaults<TNumIO>().FixPointDecPlaces(), [](TNumIO& c, const QVariant& v) { c.SetFixPDecPl(v.toInt()); },
               [](const TNumIO&, const QVariant& v) {
                 // Decimal places are limited to 1..8; 0 or 9 is refused.
                 return v.toInt() >= 1 && v.toInt() <= 8 ? std::string() : std::string("outside 1..8");
               }),
           // The edges in either order: the other edge moves out of the way
           // first, where TNumIO would swap them.
           Bind<TNumIO>("RangeLow", Defaults<TNumIO>().RangeLow(),
                        [](TNumIO& c, const QVariant& v) {
                          // With a range of 0..10, RangeLow = 20 first raises the high end to 20
                          // and then sets the low end, leaving 20..20.
                          c.SetRangeHigh(std::max(c.RangeHigh(), v.toDouble()));
                          c.SetRangeLow(v.toDouble());
                        }),
           Bind<TNumIO>("RangeHigh", Defaults<TNumIO>().RangeHigh(),
                        [](TNumIO& c, const QVariant& v) {
                          // With a range of 0..10, RangeHigh = -5 first lowers the low end to -5
                          // and then sets the high end, leaving -5..-5.
                          c.SetRangeLow(std::min(c.RangeLow(), v.toDouble()));
                          c.SetRangeHigh(v.toDouble());
                        }),
           Bind<TNumIO>(
               "Value", 0.0, [](TNumIO& c, const QVariant& v) { c.SetLabValue(v.toDouble()); },
               [](const TNumIO& c, const QVariant& v) {
                 // When the range is empty or inverted any value passes; otherwise with 0..10 a
                 // Value of 11 is refused.
                 return c.RangeLow() >= c.RangeHigh() || (v.toDouble() >= c.RangeLow() && v.toDouble() <= c.RangeHigh())
                            ? std::string()
                            : std::string("outside RangeLow..RangeHigh");
               })})
{
}

TNumIO2Widget::TNumIO2Widget(QWidget* parent) : TControlWidget(parent, Make<TNumIO2>(), {}) {}

TNumLabWidget::TNumLabWidget(QWidget* parent) : TControlWidget(parent, Make<TNumLab>(), {}) {}

TProgBarWidget::TProgBarWidget(QWidget* parent)
    : TControlWidget(
          parent, Make<TProgBar>(),
          {Bind<TProgBar>("Min", 0.0, [](TProgBar& c, const QVariant& v) { c.SetPBarMin(v.toDouble()); }),
           Bind<TProgBar>("Max", 100.0, [](TProgBar& c, const QVariant& v) { c.SetPBarMax(v.toDouble()); }),
           Bind<TProgBar>("Value", 10.0, [](TProgBar& c, const QVariant& v) { c.SetPBarValue(v.toDouble()); })})
{
}

TRasterLabWidget::TRasterLabWidget(QWidget* parent)
    : TControlWidget(parent, Make<TRasterLab>(),
                     {Bind<TRasterLab>("Text", QString("0"), [](TRasterLab& c, const QVariant& v) {
                       c.SetText(v.toString().toStdString());
                     })})
{
}

TReportListViewWidget::TReportListViewWidget(QWidget* parent)
    : TControlWidget(
          parent, Make<TReportListView>(),
          {Bind<TReportListView>(
               "NrCols", 3, [](TReportListView& c, const QVariant& v) { c.SetNrCols(v.toInt()); },
               [](const TReportListView&, const QVariant& v) { return AtLeastOne(v.toInt()); }),
           Bind<TReportListView>(
               "NrRows", 5, [](TReportListView& c, const QVariant& v) { c.SetNrRows(v.toInt()); },
               [](const TReportListView&, const QVariant& v) {
                 // A list may have no rows, so 0 passes; only negative counts are refused.
                 return v.toInt() >= 0 ? std::string() : std::string("below 0");
               }),
           Bind<TReportListView>("CommonHeader", QString(),
                                 [](TReportListView& c, const QVariant& v) {
                                   c.SetCommonHeader(v.toString().toStdString());
                                 }),
           BindColor<TReportListView>("ColorText", Defaults<TReportListView>().ColorText(),
                                      &TReportListView::SetColorText),
           BindColor<TReportListView>("ColorBkgdNormal", Defaults<TReportListView>().ColorBkgdNormal(),
                                      &TReportListView::SetColorBkgdNormal),
           BindColor<TReportListView>("ColorBkgdShaded", Defaults<TReportListView>().ColorBkgdShaded(),
                                      &TReportListView::SetColorBkgdShaded)})
{
}

TThumbnailsWidget::TThumbnailsWidget(QWidget* parent) : TControlWidget(parent, Make<TThumbnails>(), {}) {}

TUrlLabWidget::TUrlLabWidget(QWidget* parent)
    : TControlWidget(parent, Make<TUrlLab>(), {Bind<TUrlLab>("URL", QString(), [](TUrlLab& c, const QVariant& v) {
                       c.SetURL(v.toString().toStdString());
                     })})
{
}

TGeoAtlasWidget::TGeoAtlasWidget(QWidget* parent) : TControlWidget(parent, Make<TGeoAtlas>(), {}) {}

TGeoMapWidget::TGeoMapWidget(QWidget* parent)
    : TControlWidget(parent, Make<TGeoMap>(),
                     {Bind<TGeoMap>("AllowPan", true, [](TGeoMap& c, const QVariant& v) { c.SetAllowPan(v.toBool()); }),
                      Bind<TGeoMap>("EmptyMsg", QString(),
                                    [](TGeoMap& c, const QVariant& v) { c.SetEmptyMsg(v.toString().toStdString()); })})
{
}

TMolFormWidget::TMolFormWidget(QWidget* parent)
    : TControlWidget(parent, Make<TMolForm>(),
                     {Bind<TMolForm>(
                         "MolFormula", QString("C6H6"),
                         [](TMolForm& c, const QVariant& v) { c.SetMolFormula(v.toString().toStdString()); },
                         [](const TMolForm&, const QVariant& v) {
                           // Parsing would keep only the entries before the fault.
                           TMolForm probe(nullptr);
                           // An empty formula is accepted without parsing; any other text is
                           // parsed by a throwaway control, leaving the edited one untouched.
                           return v.toString().isEmpty() || probe.ScanMolFormula(v.toString().toStdString())
                                      ? std::string()
                                      : std::string("not a formula that reads to its end");
                         })})
{
}

TChemGraphWidget::TChemGraphWidget(QWidget* parent) : TControlWidget(parent, Make<TChemGraph>(), {}) {}

const std::vector<TWidgetClass>& WidgetClasses()
{
  // Built once on first call; each entry gives the widget's class name, its header, a description
  // and a factory that creates the widget with the given parent.
  static const std::vector<TWidgetClass> classes = {
      {"vrk::TDAdiveWidget", "designer/controlwidgets.h", "Layered 2-D chart",
       [](QWidget* parent) { return new TDAdiveWidget(parent); }},
      {"vrk::TSmithChartWidget", "designer/controlwidgets.h", "Smith chart of reflection coefficients",
       [](QWidget* parent) { return new TSmithChartWidget(parent); }},
      {"vrk::TBoxPlotWidget", "designer/controlwidgets.h", "Box-and-whisker chart",
       [](QWidget* parent) { return new TBoxPlotWidget(parent); }},
      {"vrk::TPlot3DWidget", "designer/controlwidgets.h", "Three-dimensional surface plot",
       [](QWidget* parent) { return new TPlot3DWidget(parent); }},
      {"vrk::TRot3DWidget", "designer/controlwidgets.h", "Rotating three-dimensional point display",
       [](QWidget* parent) { return new TRot3DWidget(parent); }},
      {"vrk::TScaleWidget", "designer/controlwidgets.h", "Scale (axis) control",
       [](QWidget* parent) { return new TScaleWidget(parent); }},
      {"vrk::TColSelWidget", "designer/controlwidgets.h", "Colour selector",
       [](QWidget* parent) { return new TColSelWidget(parent); }},
      {"vrk::TGradFillWidget", "designer/controlwidgets.h", "Colour gradient fill",
       [](QWidget* parent) { return new TGradFillWidget(parent); }},
      {"vrk::TMarkSelWidget", "designer/controlwidgets.h", "Marker-symbol picker",
       [](QWidget* parent) { return new TMarkSelWidget(parent); }},
      {"vrk::TMeterWidget", "designer/controlwidgets.h", "Analogue meter",
       [](QWidget* parent) { return new TMeterWidget(parent); }},
      {"vrk::TNTabEdWidget", "designer/controlwidgets.h", "Table editor of numeric data",
       [](QWidget* parent) { return new TNTabEdWidget(parent); }},
      {"vrk::TNumIOWidget", "designer/controlwidgets.h", "Numeric input edit",
       [](QWidget* parent) { return new TNumIOWidget(parent); }},
      {"vrk::TNumIO2Widget", "designer/controlwidgets.h", "Self-drawn numeric input",
       [](QWidget* parent) { return new TNumIO2Widget(parent); }},
      {"vrk::TNumLabWidget", "designer/controlwidgets.h", "Numeric label",
       [](QWidget* parent) { return new TNumLabWidget(parent); }},
      {"vrk::TProgBarWidget", "designer/controlwidgets.h", "Progress bar",
       [](QWidget* parent) { return new TProgBarWidget(parent); }},
      {"vrk::TRasterLabWidget", "designer/controlwidgets.h", "Dot-matrix label",
       [](QWidget* parent) { return new TRasterLabWidget(parent); }},
      {"vrk::TReportListViewWidget", "designer/controlwidgets.h", "Report list of text cells",
       [](QWidget* parent) { return new TReportListViewWidget(parent); }},
      {"vrk::TThumbnailsWidget", "designer/controlwidgets.h", "Thumbnail strip",
       [](QWidget* parent) { return new TThumbnailsWidget(parent); }},
      {"vrk::TUrlLabWidget", "designer/controlwidgets.h", "Hyperlink label",
       [](QWidget* parent) { return new TUrlLabWidget(parent); }},
      {"vrk::TGeoAtlasWidget", "designer/controlwidgets.h", "Atlas of calibrated maps",
       [](QWidget* parent) { return new TGeoAtlasWidget(parent); }},
      {"vrk::TGeoMapWidget", "designer/controlwidgets.h", "Calibrated map",
       [](QWidget* parent) { return new TGeoMapWidget(parent); }},
      {"vrk::TMolFormWidget", "designer/controlwidgets.h", "Molecular formula display",
       [](QWidget* parent) { return new TMolFormWidget(parent); }},
      {"vrk::TChemGraphWidget", "designer/controlwidgets.h", "Structure display",
       [](QWidget* parent) { return new TChemGraphWidget(parent); }},
  };
  return classes;
}

}  // namespace vrk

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

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QVBoxLayout>

#include "platform/controlhost.h"

namespace vrk {

TControlWidget::TControlWidget(QWidget* parent, std::unique_ptr<TControl> control,
                               std::vector<TWidgetProperty> properties)
    : QWidget(parent), control_(std::move(control)), properties_(std::move(properties))
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  QWidget* host = CreateHostWidget(control_.get(), this);
  layout->addWidget(host);
  setFocusProxy(host);
  for (const TWidgetProperty& p : properties_) setProperty(p.Name, p.Initial);
}

// The control goes first and takes its host widget along.
TControlWidget::~TControlWidget() = default;

bool TControlWidget::event(QEvent* event)
{
  if (event->type() == QEvent::DynamicPropertyChange) {
    const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
    for (const TWidgetProperty& p : properties_)
      if (name == p.Name) p.Apply(*control_, property(p.Name));
  }
  return QWidget::event(event);
}

namespace {

// A control of type T at a size that shows it in a new form.
template <class T>
std::unique_ptr<TControl> Make()
{
  auto control = std::make_unique<T>(nullptr);
  if (control->Width() < 20 || control->Height() < 20) control->SetBounds(0, 0, 200, 120);
  return control;
}

template <class T>
TWidgetProperty Bind(const char* name, QVariant initial, void (*apply)(T&, const QVariant&))
{
  return {name, std::move(initial), [apply](TControl& c, const QVariant& v) { apply(static_cast<T&>(c), v); }};
}

}  // namespace

TDAdiveWidget::TDAdiveWidget(QWidget* parent)
    : TControlWidget(
          parent, Make<TDAdive>(),
          {Bind<TDAdive>("XCaption", QString("x"),
                         [](TDAdive& c, const QVariant& v) { c.Scale1X()->SetCaption(v.toString().toStdString()); }),
           Bind<TDAdive>("YCaption", QString("y"),
                         [](TDAdive& c, const QVariant& v) { c.Scale1Y()->SetCaption(v.toString().toStdString()); })})
{
}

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
                     {Bind<TMeter>("MinValue", 0.0, [](TMeter& c, const QVariant& v) { c.SetMinValue(v.toDouble()); }),
                      Bind<TMeter>("MaxValue", 1.0, [](TMeter& c, const QVariant& v) { c.SetMaxValue(v.toDouble()); }),
                      Bind<TMeter>("Value", 0.0, [](TMeter& c, const QVariant& v) { c.SetValue(v.toDouble()); })})
{
}

TNTabEdWidget::TNTabEdWidget(QWidget* parent)
    : TControlWidget(
          parent, Make<TNTabEd>(),
          {Bind<TNTabEd>("NrOfColumns", 3, [](TNTabEd& c, const QVariant& v) { c.SetNrOfColumns(v.toInt()); }),
           Bind<TNTabEd>("NrOfRows", 5, [](TNTabEd& c, const QVariant& v) { c.SetNrOfRows(v.toInt()); }),
           Bind<TNTabEd>("AutoAdvance", false, [](TNTabEd& c, const QVariant& v) { c.SetAutoAdvance(v.toBool()); })})
{
}

TNumIOWidget::TNumIOWidget(QWidget* parent) : TControlWidget(parent, Make<TNumIO>(), {}) {}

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
          {Bind<TReportListView>("NrCols", 3, [](TReportListView& c, const QVariant& v) { c.SetNrCols(v.toInt()); }),
           Bind<TReportListView>("NrRows", 5, [](TReportListView& c, const QVariant& v) { c.SetNrRows(v.toInt()); }),
           Bind<TReportListView>("CommonHeader", QString(), [](TReportListView& c, const QVariant& v) {
             c.SetCommonHeader(v.toString().toStdString());
           })})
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
                     {Bind<TMolForm>("MolFormula", QString("C6H6"), [](TMolForm& c, const QVariant& v) {
                       c.SetMolFormula(v.toString().toStdString());
                     })})
{
}

TChemGraphWidget::TChemGraphWidget(QWidget* parent) : TControlWidget(parent, Make<TChemGraph>(), {}) {}

const std::vector<TWidgetClass>& WidgetClasses()
{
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

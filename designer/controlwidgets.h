#pragma once

// Qt widgets holding the suite's visual controls, for forms made in Qt
// Designer (the plugin in this folder offers them) and compiled by uic. Each
// widget owns its control and shows it through a host widget; the main
// properties are dynamic properties that reach the control when set. A
// property the widget does not have, or a value it cannot take, is reported
// as a Qt warning naming the widget, the property and the reason, and the
// control keeps the value it had.

#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vrk {

class TControl;

// A property a form sets: its name, its value in a new form, how it
// reaches the control, and why a value cannot (empty when it can).
struct TWidgetProperty {
  const char* Name;
  QVariant Initial;
  std::function<void(TControl&, const QVariant&)> Apply;
  std::function<std::string(const TControl&, const QVariant&)> Check;
};

class TControlWidget : public QWidget {
  Q_OBJECT
public:
  ~TControlWidget() override;
  TControl* Control() const { return control_.get(); }
  template <class T>
  T* ControlAs() const
  {
    return dynamic_cast<T*>(control_.get());
  }
  const std::vector<TWidgetProperty>& Properties() const { return properties_; }

protected:
  // Every widget also has the control's background Color.
  TControlWidget(QWidget* parent, std::unique_ptr<TControl> control, std::vector<TWidgetProperty> properties);
  bool event(QEvent* event) override;

private:
  void PropertyChanged(const QByteArray& name);

  std::unique_ptr<TControl> control_;
  std::vector<TWidgetProperty> properties_;
  bool restoring_ = false;
};

// Layered 2-D chart (TDAdive).
class TDAdiveWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TDAdiveWidget(QWidget* parent = nullptr);
};

// Smith chart of reflection coefficients (TSmithChart).
class TSmithChartWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TSmithChartWidget(QWidget* parent = nullptr);
};

// Box-and-whisker chart (TBoxPlot).
class TBoxPlotWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TBoxPlotWidget(QWidget* parent = nullptr);
};

// Three-dimensional surface plot (TPlot3D).
class TPlot3DWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TPlot3DWidget(QWidget* parent = nullptr);
};

// Rotating three-dimensional point display (TRot3D).
class TRot3DWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TRot3DWidget(QWidget* parent = nullptr);
};

// Scale (axis) control (TScale).
class TScaleWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TScaleWidget(QWidget* parent = nullptr);
};

// Colour selector (TColSel).
class TColSelWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TColSelWidget(QWidget* parent = nullptr);
};

// Colour gradient fill (TGradFill).
class TGradFillWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TGradFillWidget(QWidget* parent = nullptr);
};

// Marker-symbol picker (TMarkSel).
class TMarkSelWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TMarkSelWidget(QWidget* parent = nullptr);
};

// Analogue meter (TMeter).
class TMeterWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TMeterWidget(QWidget* parent = nullptr);
};

// Table editor of numeric data (TNTabEd).
class TNTabEdWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TNTabEdWidget(QWidget* parent = nullptr);
};

// Numeric input edit (TNumIO).
class TNumIOWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TNumIOWidget(QWidget* parent = nullptr);
};

// Self-drawn numeric input (TNumIO2).
class TNumIO2Widget : public TControlWidget {
  Q_OBJECT
public:
  explicit TNumIO2Widget(QWidget* parent = nullptr);
};

// Numeric label (TNumLab).
class TNumLabWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TNumLabWidget(QWidget* parent = nullptr);
};

// Progress bar (TProgBar).
class TProgBarWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TProgBarWidget(QWidget* parent = nullptr);
};

// Dot-matrix label (TRasterLab).
class TRasterLabWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TRasterLabWidget(QWidget* parent = nullptr);
};

// Report list of text cells (TReportListView).
class TReportListViewWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TReportListViewWidget(QWidget* parent = nullptr);
};

// Thumbnail strip (TThumbnails).
class TThumbnailsWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TThumbnailsWidget(QWidget* parent = nullptr);
};

// Hyperlink label (TUrlLab).
class TUrlLabWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TUrlLabWidget(QWidget* parent = nullptr);
};

// Atlas of calibrated maps (TGeoAtlas).
class TGeoAtlasWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TGeoAtlasWidget(QWidget* parent = nullptr);
};

// Calibrated map (TGeoMap).
class TGeoMapWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TGeoMapWidget(QWidget* parent = nullptr);
};

// Molecular formula display (TMolForm).
class TMolFormWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TMolFormWidget(QWidget* parent = nullptr);
};

// Structure display (TChemGraph).
class TChemGraphWidget : public TControlWidget {
  Q_OBJECT
public:
  explicit TChemGraphWidget(QWidget* parent = nullptr);
};

// Every widget class above, for the Designer plugin and its tests.
struct TWidgetClass {
  const char* Name;  // as uic writes it, with the namespace
  const char* Header;
  const char* ToolTip;
  std::function<TControlWidget*(QWidget* parent)> Create;
};
const std::vector<TWidgetClass>& WidgetClasses();

}  // namespace vrk

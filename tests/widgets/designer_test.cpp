// The Qt Designer plugin as Designer meets it: loaded by QPluginLoader, it
// offers every widget in one group, creates each, and its property defaults
// reach the control.
#ifdef VRK_DESIGNER_PLUGIN

#include "charting/boxplot.h"
#include "charting/dadive.h"
#include "chem/cform.h"
#include "controls/meter.h"
#include "controls/ntabed.h"
#include "controls/numio.h"
#include "controls/progbar.h"
#include "controls/replist.h"
#include "designer/controlwidgets.h"
#include "platform/controlhost.h"

#include <QColor>
#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// Runs only when VRK_DESIGNER_PLUGIN is defined. It loads the plugin from that path and checks
// each widget interface for group, include file, XML, the created widget and the widget's hosted
// control.
TEST(DesignerPlugin, LoadsAndCreatesEveryWidget)
{
  QPluginLoader loader(VRK_DESIGNER_PLUGIN);
  ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
  auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
  ASSERT_NE(collection, nullptr);
  const QList<QDesignerCustomWidgetInterface*> widgets = collection->customWidgets();
  // One interface for each entry in WidgetClasses().
  ASSERT_EQ(widgets.size(), static_cast<qsizetype>(WidgetClasses().size()));
  std::set<std::string> names;
  for (QDesignerCustomWidgetInterface* w : widgets) {
    const std::string name = w->name().toStdString();
    names.insert(name);
    EXPECT_EQ(w->group().toStdString(), "vrk components") << name;
    EXPECT_EQ(w->includeFile().toStdString(), "designer/controlwidgets.h") << name;
    // Designer takes the class name from domXml, so the XML must carry class="name".
    EXPECT_NE(w->domXml().indexOf("class=\"" + w->name() + "\""), -1) << name;
    std::unique_ptr<QWidget> widget(w->createWidget(nullptr));
    ASSERT_NE(widget, nullptr) << name;
    auto* controlWidget = qobject_cast<TControlWidget*>(widget.get());
    ASSERT_NE(controlWidget, nullptr) << name;
    // The class uic will write, so that Designer sees no mismatch.
    EXPECT_EQ(std::string(widget->metaObject()->className()), name) << name;
    ASSERT_NE(controlWidget->Control(), nullptr) << name;
    // The focus proxy hosts the same control, so focus given to the widget reaches the control.
    EXPECT_EQ(HostedControl(widget->focusProxy()), controlWidget->Control()) << name;
    for (const TWidgetProperty& p : controlWidget->Properties())
      EXPECT_NE(w->domXml().indexOf(QString("name=\"%1\" stdset=\"0\"").arg(p.Name)), -1) << name << " " << p.Name;
  }
  EXPECT_EQ(names.size(), WidgetClasses().size());  // no name twice
  // Spot-checks three names, written with their namespace.
  EXPECT_TRUE(names.count("vrk::TDAdiveWidget") && names.count("vrk::TNTabEdWidget") && names.count("vrk::TGeoMapWidget"));
}

TEST(DesignerPlugin, PropertiesSetOnTheWidgetReachTheControl)
{
  TMeterWidget widget;
  widget.setProperty("MaxValue", 10.0);
  widget.setProperty("Value", 6.5);
  EXPECT_EQ(widget.ControlAs<TMeter>()->MeterMaxValue(), 10.0);
  EXPECT_EQ(widget.ControlAs<TMeter>()->Value(), 6.5);

  TDAdiveWidget chart;
  chart.setProperty("Caption", QString("Decay"));
  chart.setProperty("XLow", -5.0);
  chart.setProperty("XHigh", 50.0);
  chart.setProperty("Smooth", true);
  chart.setProperty("Color", QColor(255, 0, 0));
  const auto* dadive = chart.ControlAs<TDAdive>();
  EXPECT_EQ(dadive->Caption(), "Decay");
  EXPECT_EQ(dadive->Scale1X()->RangeLow(), -5.0);
  EXPECT_EQ(dadive->Scale1X()->RangeHigh(), 50.0);
  EXPECT_TRUE(dadive->Smooth());
  EXPECT_EQ(dadive->Color(), 0x0000FF);  // red, in the platform's BGR

  TNumIOWidget number;
  number.setProperty("RangeLow", 1.0);
  number.setProperty("RangeHigh", 9.0);
  number.setProperty("Value", 4.0);
  number.setProperty("InputFormat", QString("int"));
  // The string "int" reaches the control as the enum value itInt.
  EXPECT_EQ(number.ControlAs<TNumIO>()->InputFormat(), itInt);
  EXPECT_EQ(number.ControlAs<TNumIO>()->GetLabValue(), 4.0);
}

// Warnings Qt's message handler receives while it lives.
struct TWarnings {
  // Static because the handler lambda captures nothing, which it must not do to convert to the
  // QtMessageHandler function pointer.
  static inline std::vector<std::string> messages;
  // Restored in the destructor, so handlers installed in nested scopes unwind in order.
  QtMessageHandler previous;
  TWarnings()
  {
    // Each instance starts empty, so it counts only the messages sent while it lives.
    messages.clear();
    previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { messages.push_back(text.toStdString()); });
  }
  ~TWarnings() { qInstallMessageHandler(previous); }
};

TEST(DesignerPlugin, BadPropertiesAreReportedAndTheControlKeepsItsValue)
{
  TNTabEdWidget table;
  table.setObjectName("table");
  // 7 is the value every refused setting below must leave in place.
  table.setProperty("NrOfRows", 7);
  struct Case {
    const char* property;
    QVariant value;
    const char* message;
  };
  const Case cases[] = {
      {"NrOfRows", 0, "vrk::TNTabEdWidget \"table\": NrOfRows = \"0\" is below 1; it keeps \"7\""},
      {"NrOfRows", QString("many"), "NrOfRows = \"many\" is not a whole number"},
      {"Rows", 3, "vrk::TNTabEdWidget \"table\": no property \"Rows\"; the value is ignored"},
      {"ColorNormal", QString("no colour"), "ColorNormal = \"no colour\" is not a colour"},
  };
  for (const Case& c : cases) {
    // A fresh collector per case, so exactly one message must come from one bad set.
    TWarnings warnings;
    table.setProperty(c.property, c.value);
    ASSERT_EQ(warnings.messages.size(), 1u) << c.property;
    EXPECT_NE(warnings.messages[0].find(c.message), std::string::npos) << warnings.messages[0];
    EXPECT_EQ(table.ControlAs<TNTabEd>()->NrOfRows(), 7) << c.property;
  }
  EXPECT_EQ(table.property("NrOfRows").toInt(), 7);  // the widget shows the value kept

  TDAdiveWidget chart;
  TWarnings warnings;
  chart.setProperty("XLow", 1e9);  // above the high end
  EXPECT_EQ(warnings.messages.size(), 1u);
  // The refused low end stays below the high end instead of taking 1e9.
  EXPECT_LT(chart.ControlAs<TDAdive>()->Scale1X()->RangeLow(), 1e9);
}

TEST(DesignerPlugin, ValuesOutOfRangeAreReportedForEveryWidgetWithRanges)
{
  // Each widget's property with a range or a kind, a value it refuses, and
  // the control's value read back, which must not change.
  struct Case {
    const char* widget;
    const char* property;
    QVariant value;
    const char* reason;
    std::function<std::string(TControl&)> read;
    // Empty by default. Only the Value case uses it, setting RangeHigh to 10 so that 1e300 falls
    // outside the range.
    std::function<void(QWidget&)> prepare = {};
  };
  // std::to_string writes six decimals, so doubles are compared by that text.
  auto number = [](double v) { return std::to_string(v); };
  const Case cases[] = {
      {"vrk::TNTabEdWidget", "NrOfColumns", 0, "is below 1",
       [](TControl& c) { return std::to_string(static_cast<TNTabEd&>(c).NrOfColumns()); }},
      {"vrk::TReportListViewWidget", "NrCols", -3, "is below 1",
       [](TControl& c) { return std::to_string(static_cast<TReportListView&>(c).NrOfColumns()); }},
      {"vrk::TReportListViewWidget", "NrRows", -1, "is below 0",
       [](TControl& c) { return std::to_string(static_cast<TReportListView&>(c).NrOfRows()); }},
      {"vrk::TNumIOWidget", "DecPlaces", 9, "is outside 1..8",
       [](TControl& c) { return std::to_string(static_cast<TNumIO&>(c).FixPointDecPlaces()); }},
      {"vrk::TNumIOWidget", "DecPlaces", 0, "is outside 1..8",
       [](TControl& c) { return std::to_string(static_cast<TNumIO&>(c).FixPointDecPlaces()); }},
      {"vrk::TNumIOWidget", "Value", 1e300, "is outside RangeLow..RangeHigh",
       [&](TControl& c) { return number(static_cast<TNumIO&>(c).GetLabValue()); },
       [](QWidget& w) { w.setProperty("RangeHigh", 10.0); }},
      {"vrk::TNumIOWidget", "InputFormat", QString("decimal"), "is not one of exp, float",
       [](TControl& c) { return std::to_string(static_cast<TNumIO&>(c).InputFormat()); }},
      {"vrk::TDAdiveWidget", "XHigh", -1e9, "is not above the low end of the range",
       [&](TControl& c) { return number(static_cast<TDAdive&>(c).Scale1X()->RangeHigh()); }},
      {"vrk::TDAdiveWidget", "YLow", 1e9, "is not below the high end of the range",
       [&](TControl& c) { return number(static_cast<TDAdive&>(c).Scale1Y()->RangeLow()); }},
      {"vrk::TDAdiveWidget", "XLow", QString("nan"), "is not a finite number",
       [&](TControl& c) { return number(static_cast<TDAdive&>(c).Scale1X()->RangeLow()); }},
      {"vrk::TMeterWidget", "Value", 5.0, "is outside MinValue..MaxValue",
       [&](TControl& c) { return number(static_cast<TMeter&>(c).Value()); }},
      {"vrk::TProgBarWidget", "Max", QString("inf"), "is not a finite number",
       [&](TControl& c) { return number(static_cast<TProgBar&>(c).Max()); }},
      {"vrk::TBoxPlotWidget", "ShowMean", QString("maybe"), "is not true or false",
       [](TControl& c) { return std::to_string(static_cast<TBoxPlot&>(c).ShowMean()); }},
      {"vrk::TMolFormWidget", "MolFormula", QString("C6H6(Xq"), "is not a formula that reads to its end",
       [](TControl& c) { return static_cast<TMolForm&>(c).FormulaText(); }},
  };
  for (const Case& c : cases) {
    // Widgets are made through their registered class, found by the full name the messages use.
    const auto made = std::find_if(WidgetClasses().begin(), WidgetClasses().end(),
                                   [&](const TWidgetClass& w) { return w.Name == std::string(c.widget); });
    ASSERT_NE(made, WidgetClasses().end()) << c.widget;
    std::unique_ptr<QWidget> widget(made->Create(nullptr));
    // The object name "w" appears in each expected message prefix.
    widget->setObjectName("w");
    if (c.prepare)
      c.prepare(*widget);
    auto& control = *static_cast<TControlWidget*>(widget.get())->Control();
    // Control value and widget property are both read before the bad set, so both can be shown
    // unchanged afterwards.
    const std::string before = c.read(control);
    const QVariant shown = widget->property(c.property);
    TWarnings warnings;
    widget->setProperty(c.property, c.value);
    ASSERT_EQ(warnings.messages.size(), 1u) << c.widget << " " << c.property;
    const std::string start = std::string(c.widget) + " \"w\": " + c.property + " = ";
    // rfind(start, 0) == 0 holds only when the message begins with the class, object name and
    // property.
    EXPECT_EQ(warnings.messages[0].rfind(start, 0), 0u) << warnings.messages[0];
    EXPECT_NE(warnings.messages[0].find(c.reason), std::string::npos) << warnings.messages[0];
    EXPECT_EQ(c.read(control), before) << c.widget << " " << c.property;
    // The widget must keep showing its old value, not the refused one.
    EXPECT_EQ(widget->property(c.property), shown) << c.widget << " " << c.property;
  }
}

TEST(DesignerPlugin, APropertyAWidgetDoesNotHaveIsReportedForEveryWidget)
{
  for (const TWidgetClass& made : WidgetClasses()) {
    std::unique_ptr<QWidget> widget(made.Create(nullptr));
    widget->setObjectName("w");
    TWarnings warnings;
    // A name no widget declares, sent to every registered class in turn.
    widget->setProperty("RangeHihg", 5);
    ASSERT_EQ(warnings.messages.size(), 1u) << made.Name;
    // Matched whole, so the wording is the same for every widget class.
    EXPECT_EQ(warnings.messages[0], std::string(made.Name) + " \"w\": no property \"RangeHihg\"; the value is ignored");
  }
}

}  // namespace

#endif

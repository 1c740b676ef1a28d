// The Qt Designer plugin as Designer meets it: loaded by QPluginLoader, it
// offers every widget in one group, creates each, and its property defaults
// reach the control.
#ifdef VRK_DESIGNER_PLUGIN

#include "controls/meter.h"
#include "designer/controlwidgets.h"
#include "platform/controlhost.h"

#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace vrk;

namespace {

TEST(DesignerPlugin, LoadsAndCreatesEveryWidget)
{
  QPluginLoader loader(VRK_DESIGNER_PLUGIN);
  ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
  auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
  ASSERT_NE(collection, nullptr);
  const QList<QDesignerCustomWidgetInterface*> widgets = collection->customWidgets();
  ASSERT_EQ(widgets.size(), static_cast<qsizetype>(WidgetClasses().size()));
  std::set<std::string> names;
  for (QDesignerCustomWidgetInterface* w : widgets) {
    const std::string name = w->name().toStdString();
    names.insert(name);
    EXPECT_EQ(w->group().toStdString(), "vrk components") << name;
    EXPECT_EQ(w->includeFile().toStdString(), "designer/controlwidgets.h") << name;
    EXPECT_NE(w->domXml().indexOf("class=\"" + w->name() + "\""), -1) << name;
    std::unique_ptr<QWidget> widget(w->createWidget(nullptr));
    ASSERT_NE(widget, nullptr) << name;
    auto* controlWidget = qobject_cast<TControlWidget*>(widget.get());
    ASSERT_NE(controlWidget, nullptr) << name;
    // The class uic will write, so that Designer sees no mismatch.
    EXPECT_EQ(std::string(widget->metaObject()->className()), name) << name;
    ASSERT_NE(controlWidget->Control(), nullptr) << name;
    EXPECT_EQ(HostedControl(widget->focusProxy()), controlWidget->Control()) << name;
    for (const TWidgetProperty& p : controlWidget->Properties())
      EXPECT_NE(w->domXml().indexOf(QString("name=\"%1\" stdset=\"0\"").arg(p.Name)), -1) << name << " " << p.Name;
  }
  EXPECT_EQ(names.size(), WidgetClasses().size());  // no name twice
  EXPECT_TRUE(names.count("vrk::TDAdiveWidget") && names.count("vrk::TNTabEdWidget") && names.count("vrk::TGeoMapWidget"));
}

TEST(DesignerPlugin, PropertiesSetOnTheWidgetReachTheControl)
{
  TMeterWidget widget;
  widget.setProperty("MaxValue", 10.0);
  widget.setProperty("Value", 6.5);
  EXPECT_EQ(widget.ControlAs<TMeter>()->MeterMaxValue(), 10.0);
  EXPECT_EQ(widget.ControlAs<TMeter>()->Value(), 6.5);
}

}  // namespace

#endif

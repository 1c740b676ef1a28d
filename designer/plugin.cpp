// The Qt Designer plugin: every widget of controlwidgets.h in a group of its
// own, with its main properties in the property editor.
#include "designer/controlwidgets.h"

#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <QColor>
#include <QIcon>
#include <QObject>

#include <memory>
#include <vector>

namespace vrk {

namespace {

// Writes a property value as the element Designer's .ui XML expects for it: bool, int, double and
// colour get their typed elements, and every other type goes out as text. Colours keep only red,
// green and blue, so any alpha is dropped.
QString XmlValue(const QVariant& value)
{
  switch (value.typeId()) {
  case QMetaType::Bool:
    return QStringLiteral("<bool>%1</bool>").arg(value.toBool() ? "true" : "false");
  case QMetaType::Int:
    return QStringLiteral("<number>%1</number>").arg(value.toInt());
  case QMetaType::Double:
    // Seventeen significant digits in 'g' form are enough to read the same double back, so an
    // initial value such as 0.1 keeps its exact bits in the form.
    return QStringLiteral("<double>%1</double>").arg(value.toDouble(), 0, 'g', 17);
  case QMetaType::QColor: {
    const QColor c = value.value<QColor>();
    return QStringLiteral("<color><red>%1</red><green>%2</green><blue>%3</blue></color>")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
  }
  default:
    // Escaping keeps characters such as < and & inside a string value from breaking the
    // surrounding XML.
    return QStringLiteral("<string>%1</string>").arg(value.toString().toHtmlEscaped());
  }
}

// Presents one TWidgetClass record to Designer: name, tool tip and header come from the record,
// and its Create function makes both the widgets placed on forms and the sample that domXml reads.
class TWidgetPlugin final : public QDesignerCustomWidgetInterface {
public:
  // Keeps only a reference, so the class record must outlive the plugin.
  explicit TWidgetPlugin(const TWidgetClass& widgetClass) : class_(widgetClass) {}

  QString name() const override { return QString::fromLatin1(class_.Name); }
  QString group() const override { return QStringLiteral("vrk components"); }
  QString toolTip() const override { return QString::fromLatin1(class_.ToolTip); }
  QString whatsThis() const override { return toolTip(); }
  QString includeFile() const override { return QString::fromLatin1(class_.Header); }
  QIcon icon() const override { return {}; }
  bool isContainer() const override { return false; }
  QWidget* createWidget(QWidget* parent) override { return class_.Create(parent); }
  bool isInitialized() const override { return initialized_; }
  // The form editor is not used; the call only records that initialisation happened.
  void initialize(QDesignerFormEditorInterface*) override { initialized_ = true; }

  // The main properties as dynamic ones (stdset="0"), so that the property
  // editor shows them and uic writes setProperty calls for them.
  QString domXml() const override
  {
    // A throwaway sample without a parent supplies the default geometry from its size hint and the
    // initial property values; the unique_ptr deletes it when domXml returns.
    std::unique_ptr<TControlWidget> sample(class_.Create(nullptr));
    const QSize size = sample->sizeHint();
    QString xml = QStringLiteral(
                      "<ui language=\"c++\"><widget class=\"%1\" name=\"%2\">"
                      "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>%3</width><height>%4</height></rect>"
                      "</property>")
                      .arg(name(), ObjectName())
                      .arg(size.width())
                      .arg(size.height());
    // Each property from the sample's Properties() becomes one dynamic property, its Initial value
    // converted by XmlValue.
    for (const TWidgetProperty& p : sample->Properties())
      xml += QStringLiteral("<property name=\"%1\" stdset=\"0\">%2</property>").arg(p.Name, XmlValue(p.Initial));
    return xml + QStringLiteral("</widget></ui>");
  }

private:
  // "vrk::TDAdiveWidget" becomes "dAdive".
  QString ObjectName() const
  {
    // Takes the part after the last "::", drops its first letter and the trailing "Widget", then
    // lower-cases the new first letter; the class name must therefore hold more than a prefix
    // letter and that suffix.
    QString object = name().section(QStringLiteral("::"), -1).mid(1);
    object.chop(static_cast<int>(QStringLiteral("Widget").size()));
    object[0] = object[0].toLower();
    return object;
  }

  const TWidgetClass& class_;
  bool initialized_ = false;
};

}  // namespace

// Designer's entry point; moc gives it the plugin's metadata.
class TWidgetCollection final : public QObject, public QDesignerCustomWidgetCollectionInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
  Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
  // Makes one plugin for each class that WidgetClasses() returns; the collection owns them through
  // plugins_.
  explicit TWidgetCollection(QObject* parent = nullptr) : QObject(parent)
  {
    for (const TWidgetClass& c : WidgetClasses())
      plugins_.push_back(std::make_unique<TWidgetPlugin>(c));
  }

  // The list hands out plain pointers while ownership stays in plugins_, so they are valid only as
  // long as this collection lives.
  QList<QDesignerCustomWidgetInterface*> customWidgets() const override
  {
    QList<QDesignerCustomWidgetInterface*> list;
    for (const auto& p : plugins_)
      list.append(p.get());
    return list;
  }

private:
  std::vector<std::unique_ptr<TWidgetPlugin>> plugins_;
};

}  // namespace vrk

#include "plugin.moc"

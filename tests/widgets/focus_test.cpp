// A Qt main window holding hosted controls among Qt's own widgets: the keyboard
// moves through all of them in the window's focus chain.
#include "charting/dadive.h"
#include "controls/ntabed.h"
#include "platform/controlhost.h"
#include "platform/grids.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// A line edit, a chart, a table editor and a button in a main window.
struct TFocusWindow {
  QMainWindow window;
  TDAdive chart{nullptr};
  TNTabEd table{nullptr};
  QLineEdit* edit = nullptr;
  QWidget* chartWidget = nullptr;
  QWidget* tableWidget = nullptr;
  QPushButton* button = nullptr;

  TFocusWindow()
  {
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    edit = new QLineEdit(central);
    chart.SetBounds(0, 0, 300, 200);
    chartWidget = CreateHostWidget(&chart, central);
    table.SetBounds(0, 0, 300, 150);
    table.SetNrOfColumns(3);
    table.SetNrOfRows(4);
    tableWidget = CreateHostWidget(&table, central);
    button = new QPushButton("OK", central);
    for (QWidget* w : {static_cast<QWidget*>(edit), chartWidget, tableWidget, static_cast<QWidget*>(button)})
      layout->addWidget(w);
    window.setCentralWidget(central);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus(Qt::OtherFocusReason);
  }

  std::string Focused() const
  {
    const QWidget* w = QApplication::focusWidget();
    if (w == edit)
      return "edit";
    if (w == chartWidget)
      return "chart";
    if (w == tableWidget)
      return "table";
    if (w == button)
      return "button";
    return w ? "other" : "none";
  }

  // Where the focus is after each press of key in turn.
  std::vector<std::string> Walk(Qt::Key key, int presses, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
  {
    std::vector<std::string> visited;
    for (int i = 0; i < presses; ++i) {
      QTest::keyClick(QApplication::focusWidget(), key, modifiers);
      visited.push_back(Focused());
    }
    return visited;
  }
};

TEST(FocusChain, TabGoesThroughEveryWidgetAndShiftTabComesBack)
{
  TFocusWindow w;
  ASSERT_EQ(w.Focused(), "edit");
  EXPECT_EQ(w.Walk(Qt::Key_Tab, 3), (std::vector<std::string>{"chart", "table", "button"}));
  EXPECT_TRUE(w.table.Focused() || w.table.FocusedControl() == nullptr);
  EXPECT_EQ(w.Walk(Qt::Key_Backtab, 3, Qt::ShiftModifier), (std::vector<std::string>{"table", "chart", "edit"}));
}

TEST(FocusChain, TableEditorKeepsTabForItsCellsOnlyWhenAsked)
{
  TFocusWindow w;
  w.table.SetOptions(w.table.Options() | goTabs);
  w.tableWidget->setFocus(Qt::TabFocusReason);
  const int col = w.table.Col();
  EXPECT_EQ(w.Walk(Qt::Key_Tab, 1), std::vector<std::string>{"table"});
  EXPECT_EQ(w.table.Col(), col + 1);
  // Ctrl+Tab leaves a control that keeps Tab, as in Qt's own widgets.
  EXPECT_EQ(w.Walk(Qt::Key_Tab, 1, Qt::ControlModifier), std::vector<std::string>{"button"});
  EXPECT_EQ(w.Walk(Qt::Key_Backtab, 1, Qt::ShiftModifier), std::vector<std::string>{"table"});
  EXPECT_EQ(w.Walk(Qt::Key_Backtab, 1, Qt::ControlModifier | Qt::ShiftModifier), std::vector<std::string>{"chart"});
}

TEST(FocusChain, ArrowKeysMoveTheCurrentCellAndEnterEdits)
{
  TFocusWindow w;
  w.table.SetOptions(w.table.Options() | goEditing);
  w.tableWidget->setFocus(Qt::TabFocusReason);
  const int col = w.table.Col();
  const int row = w.table.Row();
  QTest::keyClick(w.tableWidget, Qt::Key_Right);
  QTest::keyClick(w.tableWidget, Qt::Key_Down);
  EXPECT_EQ(w.table.Col(), col + 1);
  EXPECT_EQ(w.table.Row(), row + 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(w.table.EditorMode());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(w.table.EditorMode());
}

TEST(FocusChain, ContextMenuKeyAsksForTheContextMenu)
{
  TFocusWindow w;
  std::vector<TPoint> asked;
  w.chart.OnContextPopup = [&](TObject*, TPoint at, bool& handled) {
    asked.push_back(at);
    handled = true;
  };
  w.chartWidget->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w.chartWidget, Qt::Key_Menu);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].X, -1);  // from the keyboard
  EXPECT_EQ(asked[0].Y, -1);
}

// Pixels of the widget's top row in the highlight colour, as the focus frame draws them.
int HighlightOnTopRow(QWidget* widget)
{
  const QImage image = widget->grab().toImage();
  const QRgb highlight = widget->palette().color(QPalette::Highlight).rgb();
  int n = 0;
  for (int x = 0; x < image.width(); ++x)
    n += image.pixel(x, 0) == highlight;
  return n;
}

// A focused control shows a dotted frame; a control that is a window of its
// own shows its focus in the title bar, not round its edge.
TEST(FocusFrame, AFocusedControlShowsItAndAWindowDoesNot)
{
  TFocusWindow w;
  EXPECT_EQ(HighlightOnTopRow(w.chartWidget), 0);
  w.chartWidget->setFocus(Qt::TabFocusReason);
  EXPECT_GT(HighlightOnTopRow(w.chartWidget), 50);

  TDAdive alone(nullptr);
  alone.SetBounds(0, 0, 300, 200);
  std::unique_ptr<QWidget> window(CreateHostWidget(&alone, nullptr));
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(window->hasFocus());
  EXPECT_EQ(HighlightOnTopRow(window.get()), 0);
}

// The frame's pixels where the widget is drawn into a picture of the given
// ratio: one where the highlight is, zero elsewhere.
std::vector<std::uint8_t> FramePixels(QWidget* widget, double ratio, bool straight)
{
  const QColor highlight = widget->palette().color(QPalette::Highlight);
  QImage image(qCeil(widget->width() * ratio), qCeil(widget->height() * ratio), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  if (straight) {
    // The dotted rectangle as Qt draws it straight onto the widget.
    QPainter painter(&image);
    QPen pen(highlight, 1, Qt::DotLine);
    pen.setCosmetic(false);
    painter.setPen(pen);
    painter.drawRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  } else {
    widget->render(&image);
  }
  std::vector<std::uint8_t> marks;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      marks.push_back(image.pixel(x, y) == highlight.rgb());
  return marks;
}

// The frame is dotted once per size, ratio and colour and then copied: it
// has the pixels of the rectangle drawn straight, and follows each change.
TEST(FocusFrame, HasThePixelsOfTheDottedRectangleAfterEachChange)
{
  TDAdive chart(nullptr);
  chart.SetBounds(0, 0, 300, 200);
  QWidget top;
  top.resize(400, 300);
  QWidget* widget = CreateHostWidget(&chart, &top);
  top.show();
  top.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
  widget->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(widget->hasFocus());
  struct Case {
    int width, height;
    double ratio;
    QColor highlight;  // invalid: the palette's own
  };
  const std::vector<Case> cases = {
      {300, 200, 1, {}},    {300, 200, 2, {}},    {301, 97, 2, {}},         {301, 97, 1.5, {}},
      {17, 9, 1, {}},       {4, 4, 2, {}},        {3, 50, 3, {}},           {300, 200, 2, QColor(200, 30, 40)},
      {300, 200, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.ratio));
    widget->resize(c.width, c.height);
    QPalette palette = top.palette();
    if (c.highlight.isValid())
      palette.setColor(QPalette::Highlight, c.highlight);
    widget->setPalette(palette);
    const std::vector<std::uint8_t> shown = FramePixels(widget, c.ratio, false);
    const std::vector<std::uint8_t> straight = FramePixels(widget, c.ratio, true);
    EXPECT_GT(std::count(straight.begin(), straight.end(), 1), 0);
    EXPECT_EQ(shown, straight);
  }
}

}  // namespace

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
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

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

}  // namespace

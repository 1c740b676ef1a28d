// What a screen reader learns through Qt's accessibility interfaces.
#include "charting/boxplot.h"
#include "charting/dadive.h"
#include "charting/smithchart.h"
#include "chem/chemgrph.h"
#include "chem/cstruct.h"
#include "controls/colsel.h"
#include "controls/meter.h"
#include "controls/ntabed.h"
#include "controls/numio.h"
#include "controls/progbar.h"
#include "controls/replist.h"
#include "numerics/datatable.h"
#include "platform/controlhost.h"
#include "platform/stdctrls.h"
#include "platform/textfile.h"

#include <QAccessible>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace vrk;

namespace {

struct THosted {
  std::unique_ptr<QWidget> widget;
  // Qt is asked again on each call. Callers assert the result before relying on it, because it is
  // not checked here.
  QAccessibleInterface* Interface() const { return QAccessible::queryAccessibleInterface(widget.get()); }
  std::string Text(QAccessible::Text t) const { return Interface()->text(t).toStdString(); }
};

THosted Host(TControl& control)
{
  // The host widget is made without a parent, so the unique_ptr alone owns it and deletes it when
  // the THosted goes.
  return THosted{std::unique_ptr<QWidget>(CreateHostWidget(&control))};
}

TEST(Accessibility, ControlsTellTheirRoleNameAndValue)
{
  TButton button(nullptr);
  button.SetCaption("Start");
  TNumIO input(nullptr);
  input.SetLabValue(2.5);
  input.SetAccessibleName("Frequency");
  TMeter meter(nullptr);
  meter.SetMaxValue(100);
  meter.SetValue(42);
  TProgBar bar(nullptr);
  bar.SetPBarValue(30);
  TColSel colours(nullptr);
  colours.SetSelColor(clRed);

  struct Case {
    const char* what;
    TControl& control;
    QAccessible::Role role;
    std::string name;
    std::string value;
  };
  // The numeric input's value is taken from input.Text() and the colour's from GetSelColorID(), so
  // the test follows the controls' own formatting instead of fixing it.
  const Case cases[] = {
      {"button: its caption", button, QAccessible::Button, "Start", ""},
      {"numeric input: the name given, its number", input, QAccessible::EditableText, "Frequency", input.Text()},
      {"meter", meter, QAccessible::Indicator, "", "42"},
      {"progress bar", bar, QAccessible::ProgressBar, "", "30"},
      {"colour selector: the colour's name", colours, QAccessible::ComboBox, "", colours.GetSelColorID()},
  };
  for (const Case& c : cases) {
    THosted hosted = Host(c.control);
    ASSERT_NE(hosted.Interface(), nullptr) << c.what;
    EXPECT_EQ(hosted.Interface()->role(), c.role) << c.what;
    EXPECT_EQ(hosted.Text(QAccessible::Name), c.name) << c.what;
    EXPECT_EQ(hosted.Text(QAccessible::Value), c.value) << c.what;
  }
  // Guards the colour case from passing only because both sides are empty strings.
  EXPECT_FALSE(colours.GetSelColorID().empty());
}

TEST(Accessibility, TableEditorExposesItsCellsAndHeadings)
{
  TNTabEd table(nullptr);
  table.SetBounds(0, 0, 400, 200);
  // The control counts columns and rows from 1, while Qt's table interface counts from 0.
  table.SetNrOfColumns(2);
  table.SetNrOfRows(3);
  table.SetColName(1, "Mass");
  table.SetColName(2, "Charge");
  table.SetRowName(3, "Third");
  table.SetElem(2, 3, 1.5);
  THosted hosted = Host(table);
  QAccessibleInterface* iface = hosted.Interface();
  ASSERT_EQ(iface->role(), QAccessible::Table);
  QAccessibleTableInterface* cells = iface->tableInterface();
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->columnCount(), 2);
  EXPECT_EQ(cells->rowCount(), 3);
  // Control column 1 ("Mass") is Qt column 0.
  EXPECT_EQ(cells->columnDescription(0).toStdString(), "Mass");
  EXPECT_EQ(cells->rowDescription(2).toStdString(), "Third");
  // Qt row 2, column 1 is control row 3, column 2, the cell set to 1.5 above.
  QAccessibleInterface* cell = cells->cellAt(2, 1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->role(), QAccessible::Cell);
  EXPECT_EQ(cell->text(QAccessible::Value).toStdString(), table.CellText(2, 3));
  QAccessibleTableCellInterface* place = cell->tableCellInterface();
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->rowIndex(), 2);
  EXPECT_EQ(place->columnIndex(), 1);
  ASSERT_EQ(place->columnHeaderCells().size(), 1);
  // The header of Qt column 1 is control column 2, named "Charge".
  EXPECT_EQ(place->columnHeaderCells()[0]->text(QAccessible::Name).toStdString(), "Charge");
  EXPECT_EQ(place->columnHeaderCells()[0]->role(), QAccessible::ColumnHeader);
  // With three rows, row index 3 is one past the end and gives no cell.
  EXPECT_EQ(cells->cellAt(3, 0), nullptr);  // past the last row
}

TEST(Accessibility, ReportListExposesItsCells)
{
  TReportListView list(nullptr);
  list.SetBounds(0, 0, 400, 200);
  list.SetNrCols(2);
  list.SetNrRows(2);
  list.SetColName(1, "Sample");
  list.SetColName(2, "Result");
  list.SetElem(1, 2, "B-7");
  list.SetElem(2, 2, "positive");
  THosted hosted = Host(list);
  QAccessibleTableInterface* cells = hosted.Interface()->tableInterface();
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->columnCount(), 2);
  EXPECT_EQ(cells->rowCount(), 2);
  EXPECT_EQ(cells->columnDescription(1).toStdString(), "Result");
  // SetElem(1, 2, ...) is control column 1, row 2, which is Qt row 1, column 0.
  EXPECT_EQ(cells->cellAt(1, 0)->text(QAccessible::Name).toStdString(), "B-7");
  EXPECT_EQ(cells->cellAt(1, 1)->text(QAccessible::Name).toStdString(), "positive");
}

TEST(Accessibility, ChartsDescribeWhatTheyShow)
{
  TDAdive chart(nullptr);
  chart.SetBounds(0, 0, 400, 300);
  chart.SetCaption("Spectrum");
  chart.Scale1X()->SetCaption("f [Hz]");
  // The x range 0 to 500 and y range -1.5 to 2.5 are the numbers the description must report.
  chart.SetRange(1, 0, -1.5, 500, 2.5);
  chart.MoveTo(0, 0);
  chart.DrawTo(500, 1);
  TSmithChart smith(nullptr);
  smith.SetBounds(0, 0, 300, 300);
  TBoxPlot boxes(nullptr);
  boxes.SetBounds(0, 0, 300, 200);
  TDataTable table(nullptr);
  // Two named columns give the "2 columns: north, south" the box plot must describe exactly.
  table.Resize(2, 5);
  table.SetColName(1, "north");
  table.SetColName(2, "south");
  boxes.SetDataTable(&table);

  THosted chartHost = Host(chart);
  EXPECT_EQ(chartHost.Interface()->role(), QAccessible::Chart);
  const std::string description = chartHost.Text(QAccessible::Description);
  EXPECT_NE(description.find("Chart \"Spectrum\""), std::string::npos) << description;
  EXPECT_NE(description.find("x axis \"f [Hz]\" from 0 to 500"), std::string::npos) << description;
  EXPECT_NE(description.find("y axis from -1.5 to 2.5"), std::string::npos) << description;
  // The item count is read back from NumItems(), whatever the drawn line adds.
  EXPECT_NE(description.find(std::to_string(chart.NumItems()) + " item"), std::string::npos) << description;
  EXPECT_NE(Host(smith).Text(QAccessible::Description).find("Smith chart"), std::string::npos);
  EXPECT_EQ(Host(boxes).Text(QAccessible::Description), "Box plot of 2 columns: north, south");
}

TEST(SizeHints, HostWidgetOffersTheControlsMinimum)
{
  TDAdive chart(nullptr);
  chart.SetBounds(0, 0, 400, 300);
  std::unique_ptr<QWidget> widget(CreateHostWidget(&chart));
  const QSize minimum = widget->minimumSizeHint();
  // The minimum is the chart's margins plus a 40 by 30 plotting area.
  EXPECT_EQ(minimum.width(), chart.MarginLeft() + chart.MarginRight() + 40);
  EXPECT_EQ(minimum.height(), chart.MarginTop() + chart.MarginBottom() + 30);
  // The preferred size is the control's own, never below the minimum.
  EXPECT_EQ(widget->sizeHint(), QSize(400, 300));
  // Shrinks the control below its minimum, to show that sizeHint is raised to meet
  // minimumSizeHint.
  chart.SetBounds(0, 0, 20, 20);
  EXPECT_GE(widget->sizeHint().width(), widget->minimumSizeHint().width());
  EXPECT_GE(widget->sizeHint().height(), widget->minimumSizeHint().height());

  TNTabEd table(nullptr);
  table.SetBounds(0, 0, 400, 200);
  std::unique_ptr<QWidget> tableWidget(CreateHostWidget(&table));
  const QSize tableMinimum = tableWidget->minimumSizeHint();
  // The heading row and column, one data cell, and the scroll bars.
  EXPECT_GE(tableMinimum.width(), table.ColWidths(0) + 16);
  EXPECT_GE(tableMinimum.height(), table.RowHeights(0) * 2 + 16);
  // Stays below the 200 pixel height set above, so the minimum is not just the control's full
  // size.
  EXPECT_LT(tableMinimum.height(), 200);
}

TEST(Accessibility, StructureDisplayDescribesItsFormula)
{
  TChemGraph graph(nullptr);
  graph.SetBounds(0, 0, 200, 200);
  // VRK_TEST_SOURCE_DIR has to be defined by the build for this path to compile.
  const std::string path =
      (std::filesystem::path(VRK_TEST_SOURCE_DIR) / "chem" / "fixtures" / "benzene.mol").string();
  TextFile file(path);
  file.Reset();
  ASSERT_TRUE(graph.Structure()->ReadFromMDLMolFile(file));
  THosted hosted = Host(graph);
  EXPECT_EQ(hosted.Interface()->role(), QAccessible::Graphic);
  const std::string description = hosted.Text(QAccessible::Description);
  EXPECT_NE(description.find("formula C6H6"), std::string::npos) << description;
}

}  // namespace

// The table editor and the report list follow rows added at the end (and the
// table editor values changed in a few rows) by painting only those rows:
// the rows above are not drawn again, and the picture equals a whole repaint.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "controls/ntabed.h"
#include "controls/replist.h"
#include "numerics/datatable.h"

using namespace vrk;

namespace {

// Records the grid rows whose cells are drawn.
template <typename Base>
class Recording : public Base {
public:
  Recording() : Base(nullptr) {}
  std::set<int> rows;

protected:
  void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override
  {
    rows.insert(row);
    Base::DrawCell(col, row, rect, state);
  }
};

std::vector<std::uint32_t> Picture(TControl& c)
{
  TBitmap& b = *c.ControlBitmap();
  std::vector<std::uint32_t> p;
  for (int y = 0; y < b.Height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(b.ScanLine(y));
    p.insert(p.end(), row, row + b.BytesPerLine() / 4);
  }
  return p;
}

// Paints what is stale; returns the grid rows drawn (and in painted the
// area painted) and checks that the picture is what painting everything gives.
template <typename Grid>
std::set<int> PaintStale(Grid& g, TRect* painted = nullptr)
{
  g.rows.clear();
  g.Update();
  const std::set<int> drawn = g.rows;
  if (painted)
    *painted = g.PaintedRect();
  const std::vector<std::uint32_t> partial = Picture(g);
  g.Repaint();
  EXPECT_TRUE(Picture(g) == partial) << "the picture differs from a whole repaint";
  return drawn;
}

std::set<int> Range(int from, int to)
{
  std::set<int> s;
  for (int i = from; i <= to; ++i)
    s.insert(i);
  return s;
}

struct Editor {
  Recording<TNTabEd> ed;
  TDataTable& table = *ed.DataTable();
  Editor()
  {
    ed.SetBounds(0, 0, 400, 320);
    table.Resize(3, 4);
    for (int r = 1; r <= 4; ++r)
      for (int c = 1; c <= 3; ++c)
        table.SetElem(c, r, r * 10 + c);
    ed.Repaint();
  }
  // Appends rows with their values as a program that acquires them would.
  void Append(int rows)
  {
    const int first = table.NrOfRows() + 1;
    table.SetNrOfRows(table.NrOfRows() + rows);
    for (int r = first; r < first + rows; ++r)
      for (int c = 1; c <= 3; ++c)
        table.SetElem(c, r, r * 10 + c);
  }
};

}  // namespace

TEST(GridAppend, TableEditorPaintsOnlyAppendedRows)
{
  Editor e;
  ASSERT_EQ(e.ed.RowCount(), 5);  // heading row and four data rows
  const int oldBottom = e.ed.CellRect(1, 4).Bottom;
  e.Append(3);
  EXPECT_EQ(e.ed.RowCount(), 8);
  const std::set<int> drawn = PaintStale(e.ed);
  EXPECT_EQ(drawn, Range(5, 7));
  // What was stale: from the end of the former last row down.
  e.Append(1);
  e.ed.rows.clear();
  e.ed.Update();
  EXPECT_EQ(e.ed.rows, Range(8, 8));
  EXPECT_EQ(e.ed.PaintedRect().Top, e.ed.CellRect(1, 7).Bottom + e.ed.GridLineWidth());
  EXPECT_GT(e.ed.PaintedRect().Top, oldBottom);
  EXPECT_EQ(e.ed.PaintedRect().Bottom, e.ed.GridArea().Bottom);
}

TEST(GridAppend, TableEditorPaintsOnlyRowsWhoseValuesChanged)
{
  Editor e;
  e.table.SetElem(2, 3, -1.5);
  EXPECT_EQ(PaintStale(e.ed), Range(3, 3));
  e.table.SetRowName(1, "first");
  EXPECT_EQ(PaintStale(e.ed), Range(1, 1));
  e.table.SetElem(1, 2, 21);  // the value it had
  EXPECT_TRUE(PaintStale(e.ed).empty());
  // A heading or a setup of the columns changes every row.
  e.table.SetColName(2, "volts");
  EXPECT_EQ(PaintStale(e.ed), Range(0, 4));
}

// Rows past the view change only the scroll bar; a scroll bar that appears
// narrows the view, and everything is painted.
TEST(GridAppend, TableEditorBeyondTheViewAndNewScrollBars)
{
  Editor e;
  e.Append(20);  // past the view: the bar appears
  EXPECT_GE(PaintStale(e.ed).count(1), 1u);
  e.Append(5);  // all beyond the view
  EXPECT_TRUE(PaintStale(e.ed).empty());
}

TEST(GridAppend, ReportListPaintsOnlyAddedRows)
{
  Recording<TReportListView> v;
  v.SetBounds(0, 0, 400, 300);
  v.SetNrCols(3);
  v.SetNrRows(3);
  for (int r = 1; r <= 3; ++r)
    v.SetElem(1, r, "row " + std::to_string(r));
  v.Repaint();
  const int heads = v.CountHeadRows();
  const int r = v.AddRow();
  v.SetElem(1, r, "new");
  v.SetElem(2, r, "4");
  TRect painted;
  EXPECT_EQ(PaintStale(v, &painted), Range(heads + 3, heads + 3));
  EXPECT_EQ(painted.Top, v.CellRect(0, heads + 3).Top);
  EXPECT_EQ(painted.Bottom, v.GridArea().Bottom);
  // A row whose text changes is painted alone.
  v.SetElem(2, 2, "changed");
  EXPECT_EQ(PaintStale(v), Range(heads + 1, heads + 1));
  // The first row of an empty list replaces its blank: all is painted.
  Recording<TReportListView> empty;
  empty.SetBounds(0, 0, 400, 300);
  empty.SetNrRows(0);
  empty.Repaint();
  empty.AddRow();
  EXPECT_GE(PaintStale(empty).count(0), 1u);
}

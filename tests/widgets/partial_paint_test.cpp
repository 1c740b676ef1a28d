// A hosted report list or table editor that gains a row asks its widget to
// repaint only the new row's area, not the rows above.
#include "controls/ntabed.h"
#include "controls/replist.h"
#include "numerics/datatable.h"
#include "platform/controlhost.h"

#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vrk;

namespace {

class PaintLog : public QObject {
public:
  std::vector<QRect> painted;

protected:
  bool eventFilter(QObject*, QEvent* event) override
  {
    if (event->type() == QEvent::Paint)
      painted.push_back(static_cast<QPaintEvent*>(event)->region().boundingRect());
    return false;
  }
};

// The control in a widget of its own, shown and painted once; log hears its paints from then on.
std::unique_ptr<QWidget> Shown(TControl& control, PaintLog& log)
{
  std::unique_ptr<QWidget> widget(CreateHostWidget(&control));
  widget->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
  QTest::qWait(20);
  widget->installEventFilter(&log);
  return widget;
}

}  // namespace

TEST(PartialPaint, HostedReportListRepaintsOnlyTheAddedRow)
{
  TReportListView list(nullptr);
  list.SetBounds(0, 0, 300, 240);
  list.SetNrCols(2);
  list.SetNrRows(3);
  for (int r = 1; r <= 3; ++r)
    list.SetElem(1, r, "row " + std::to_string(r));
  PaintLog log;
  const auto widget = Shown(list, log);
  const int r = list.AddRow();
  list.SetElem(1, r, "new");
  QTest::qWait(50);
  ASSERT_FALSE(log.painted.empty());
  const TRect row = list.CellRect(0, list.CountHeadRows() + r - 1);
  for (const QRect& p : log.painted) {
    EXPECT_GE(p.top(), row.Top);
    EXPECT_LE(p.bottom() + 1, list.GridArea().Bottom);
  }
}

TEST(PartialPaint, HostedTableEditorRepaintsOnlyTheAppendedRow)
{
  TNTabEd ed(nullptr);
  ed.SetBounds(0, 0, 300, 240);
  TDataTable& table = *ed.DataTable();
  table.Resize(2, 3);
  PaintLog log;
  const auto widget = Shown(ed, log);
  table.SetNrOfRows(4);
  table.SetElem(1, 4, 2.5);
  QTest::qWait(50);
  ASSERT_FALSE(log.painted.empty());
  const TRect row = ed.CellRect(0, 4);
  for (const QRect& p : log.painted)
    EXPECT_GE(p.top(), row.Top);
}

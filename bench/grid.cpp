// The grid at 10^3, 10^5 and 10^6 rows: painting one page and jumping to the
// last row (which paints the page there), beside a Qt table view over a
// model of the same size drawing the same texts into a picture of the same
// size. Both times should stay flat as the rows grow.

#include "bench_util.h"
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/grids.h"

namespace {

// The grid's bounds and the peer's picture are both this size, so both sides paint the same area
// of cells.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kColumns = 8;
constexpr int kRowHeight = 24;
constexpr int kColWidth = 90;

// Gives "row,col" with row first; for example column 2 of row 7 gives "7,2". Both sides take their
// texts from here, so the same cell shows the same string.
std::string CellText(int col, int row)
{
  return std::to_string(row) + "," + std::to_string(col);
}

std::unique_ptr<vrk::TDrawGrid> MakeGrid(int rows)
{
  auto grid = std::make_unique<vrk::TDrawGrid>(nullptr);
  grid->SetBounds(0, 0, kWidth, kHeight);
  // One column and one row more than the peer model has, so that grid cells from 1 up match model
  // indices from 0 up, as data() below relies on.
  grid->SetColCount(kColumns + 1);
  grid->SetRowCount(rows + 1);
  grid->SetDefaultColWidth(kColWidth);
  grid->SetDefaultRowHeight(kRowHeight);
  // The callback holds a plain pointer, which lives as long as the grid that stores the callback.
  vrk::TDrawGrid* g = grid.get();
  grid->OnDrawCell = [g](vrk::TObject*, int col, int row, const vrk::TRect& r, vrk::TGridDrawState) {
    // The grid has filled the cell; the text goes on top, as the table editor draws.
    g->Canvas()->Brush()->SetStyle(vrk::bsClear);
    g->Canvas()->TextRect(r, r.Left + 3, r.Top + 2, CellText(col, row));
  };
  return grid;
}

class TPeerModel : public QAbstractTableModel {
public:
  explicit TPeerModel(int rows) : rows_(rows) {}
  // A valid parent gets no rows, so the model stays a flat table.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override
  {
    return parent.isValid() ? 0 : kColumns;
  }
  QVariant data(const QModelIndex& index, int role) const override
  {
    if (role != Qt::DisplayRole)
      return {};
    // Shifts the 0-based model index by one. Model index (0, 0) gives "1,1", the same text as grid
    // cell (1, 1).
    return QString::fromStdString(CellText(index.column() + 1, index.row() + 1));
  }

private:
  int rows_;
};

// The model is declared before the view, so it is destroyed after the view that points at it; keep
// this order.
struct TPeer {
  std::unique_ptr<TPeerModel> model;
  std::unique_ptr<QTableView> view;
  QImage image{kWidth, kHeight, QImage::Format_RGB32};
};

std::unique_ptr<TPeer> MakePeer(int rows)
{
  auto peer = std::make_unique<TPeer>();
  peer->model = std::make_unique<TPeerModel>(rows);
  peer->view = std::make_unique<QTableView>();
  peer->view->setModel(peer->model.get());
  peer->view->resize(kWidth, kHeight);
  // Fixed sizes, as the grid has: no measuring of contents.
  peer->view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  peer->view->verticalHeader()->setDefaultSectionSize(kRowHeight);
  peer->view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  peer->view->horizontalHeader()->setDefaultSectionSize(kColWidth);
  // show() gives the view its layout and makes it paintable, and this attribute keeps any window
  // off the screen.
  peer->view->setAttribute(Qt::WA_DontShowOnScreen);
  peer->view->show();
  return peer;
}

void PaintGrid(vrk::TDrawGrid& grid)
{
  grid.Repaint();
  benchmark::DoNotOptimize(grid.ControlBitmap());
}

void PaintPeer(TPeer& peer)
{
  // Paints the whole view into the 800 x 600 picture, the peer's counterpart of the grid's
  // repaint.
  peer.view->render(&peer.image);
  benchmark::DoNotOptimize(peer.image.bits());
}

void JumpGrid(vrk::TDrawGrid& grid, bool toEnd)
{
  // Row 1 is the first row of texts and RowCount() - 1 is the last. With 1000 rows, the row count
  // is 1001 and the jump goes to row 1000.
  grid.SetRow(toEnd ? grid.RowCount() - 1 : 1);
  PaintGrid(grid);
}

void JumpPeer(TPeer& peer, bool toEnd)
{
  // The same rows in model terms: 0 is the first and rowCount() - 1 is the last.
  const int row = toEnd ? peer.model->rowCount() - 1 : 0;
  peer.view->setCurrentIndex(peer.model->index(row, 0));
  peer.view->scrollTo(peer.model->index(row, 0));
  PaintPeer(peer);
}

void BM_GridPaintPage(benchmark::State& state)
{
  auto grid = MakeGrid(static_cast<int>(state.range(0)));
  for (auto _ : state)
    PaintGrid(*grid);
}

void BM_PeerPaintPage(benchmark::State& state)
{
  auto peer = MakePeer(static_cast<int>(state.range(0)));
  for (auto _ : state)
    PaintPeer(*peer);
}

// Alternately to the last row and back to the first, each with its paint.
void BM_GridJumpToLastRow(benchmark::State& state)
{
  auto grid = MakeGrid(static_cast<int>(state.range(0)));
  // Flips on each pass, so that no jump asks for the row that is already current.
  bool toEnd = true;
  for (auto _ : state) {
    JumpGrid(*grid, toEnd);
    toEnd = !toEnd;
  }
}

void BM_PeerJumpToLastRow(benchmark::State& state)
{
  auto peer = MakePeer(static_cast<int>(state.range(0)));
  bool toEnd = true;
  for (auto _ : state) {
    JumpPeer(*peer, toEnd);
    toEnd = !toEnd;
  }
}

void PrintRatios()
{
  std::printf("%10s %12s %12s %8s %12s %12s %8s\n", "rows", "paint ours", "paint peer", "ratio", "jump ours",
              "jump peer", "ratio");
  for (int rows : {1000, 100000, 1000000}) {
    auto grid = MakeGrid(rows);
    auto peer = MakePeer(rows);
    const double paintOurs = BestMs<15>([&] { PaintGrid(*grid); });
    const double paintPeer = BestMs<15>([&] { PaintPeer(*peer); });
    // Each side has its own flag, so each one starts its timed jumps with a jump to the last row.
    bool a = true;
    bool b = true;
    const double jumpOurs = BestMs<15>([&] { JumpGrid(*grid, a); a = !a; });
    const double jumpPeer = BestMs<15>([&] { JumpPeer(*peer, b); b = !b; });
    // A ratio above 1 means the grid took longer than the Qt table view.
    std::printf("%10d %9.3f ms %9.3f ms %8.2f %9.3f ms %9.3f ms %8.2f\n", rows, paintOurs, paintPeer,
                paintOurs / paintPeer, jumpOurs, jumpPeer, jumpOurs / jumpPeer);
  }
  std::printf("ratio = ours / peer\n");
}

}  // namespace

BENCHMARK(BM_GridPaintPage)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerPaintPage)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridJumpToLastRow)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerJumpToLastRow)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  return RunBenchmarksOffscreen(argc, argv, PrintRatios);
}

// The report list at 10^4 to 10^6 rows x 8 columns: filling the rows (sized
// first, or grown row by row as a program adds records), sorting by a column,
// painting a page after a scroll, saving and loading the XML state. The time
// per row of filling and loading must not grow with the number of rows. Loading and saving are compared with Qt's streaming XML reader
// and writer doing the same work: the same element set written from the same
// cells, and read back into a table of texts.

#include "bench_util.h"
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/replist.h"
#include "platform/platforminit.h"
#include "platform/sysutils.h"

namespace {

constexpr int kCols = 8;
const char* const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo & co", "foxtrot", "golf", "<hotel>"};

std::string Cell(int c, int r)
{
  // Mixed texts; column 3 has many equal keys, column 2 few.
  if (c == 3)
    return kWords[(r * 7) % 8];
  return std::string(kWords[(r + c) % 8]).substr(0, 4) + std::to_string((r * 2654435761u) % 1000003u);
}

void Fill(vrk::TRLData& d, int rows)
{
  d.SetNrCols(kCols);
  d.SetNrRows(rows);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= kCols; ++c)
      d.SetElem(c, r, Cell(c, r));
}

// As a program adds records: one more row, then its cells.
void FillRowByRow(vrk::TRLData& d, int rows)
{
  d.SetNrCols(kCols);
  for (int r = 1; r <= rows; ++r) {
    d.SetNrRows(r);
    for (int c = 1; c <= kCols; ++c)
      d.SetElem(c, r, Cell(c, r));
  }
}

std::unique_ptr<vrk::TRLData> MakeData(int rows)
{
  auto d = std::make_unique<vrk::TRLData>(nullptr);
  Fill(*d, rows);
  return d;
}

// The peer's save: the same elements and attributes from the same cells.
QByteArray PeerSave(const vrk::TRLData& d)
{
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.writeStartDocument();
  w.writeComment(" TRLData / VRK Component Suite ");
  w.writeStartElement("replist");
  w.writeAttribute("sig", "DARAVoriz");
  w.writeAttribute("vers", "950");
  w.writeAttribute("id", "bench");
  w.writeTextElement("comment", QString::fromStdString(d.Comment()));
  w.writeTextElement("numcols", QString::number(d.NrOfColumns()));
  w.writeTextElement("numrows", QString::number(d.NrOfRows()));
  w.writeTextElement("commonheader", QString::fromStdString(d.CommonHeader()));
  for (int c = 1; c <= d.NrOfColumns(); ++c) {
    w.writeStartElement("colname");
    w.writeAttribute("ix", QString::number(c));
    w.writeCharacters(QString::fromStdString(d.GetColName(c)));
    w.writeEndElement();
  }
  for (int r = 1; r <= d.NrOfRows(); ++r)
    for (int c = 0; c <= d.NrOfColumns(); ++c) {
      const std::string s = d.Cells()->GetString(c, r);
      if (s.empty())
        continue;
      w.writeStartElement("cell");
      w.writeAttribute("ix", QString::number(c));
      w.writeAttribute("iy", QString::number(r));
      w.writeCharacters(QString::fromStdString(s));
      w.writeEndElement();
    }
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

// The peer's load: every cell into a table of texts sized by the file.
std::vector<std::string> PeerLoad(const QByteArray& xml)
{
  QXmlStreamReader rd(xml);
  std::vector<std::string> cells;
  int cols = 1;
  while (!rd.atEnd()) {
    if (rd.readNext() != QXmlStreamReader::StartElement)
      continue;
    const auto name = rd.name();
    if (name == u"numcols") {
      cols = rd.readElementText().toInt();
    } else if (name == u"numrows") {
      cells.assign(static_cast<std::size_t>(rd.readElementText().toInt()) * (cols + 1), {});
    } else if (name == u"cell") {
      const int ix = rd.attributes().value("ix").toInt();
      const int iy = rd.attributes().value("iy").toInt();
      std::string text = rd.readElementText().toStdString();
      const std::size_t at = static_cast<std::size_t>(iy - 1) * (cols + 1) + ix;
      if (iy >= 1 && ix >= 0 && ix <= cols && at < cells.size())
        cells[at] = std::move(text);
    }
  }
  return cells;
}

void BM_FillRows(benchmark::State& state)
{
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    vrk::TRLData d(nullptr);
    Fill(d, rows);
    benchmark::DoNotOptimize(d.NrOfRows());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_FillRowByRow(benchmark::State& state)
{
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    vrk::TRLData d(nullptr);
    FillRowByRow(d, rows);
    benchmark::DoNotOptimize(d.NrOfRows());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_SortColumn(benchmark::State& state)
{
  auto d = MakeData(static_cast<int>(state.range(0)));
  const int col = static_cast<int>(state.range(1));
  for (auto _ : state) {
    d->UnSort();
    d->Sort(col, 0, true);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ScrollPage(benchmark::State& state)
{
  const int rows = static_cast<int>(state.range(0));
  vrk::TReportListView v(nullptr);
  v.SetBounds(0, 0, 800, 600);
  v.SetNrCols(kCols);
  v.SetNrRows(rows);
  v.Data()->Assign(MakeData(rows).get());
  int top = 1;
  for (auto _ : state) {
    top = top + 20 > rows - 30 ? 1 : top + 20;
    v.SetTopRow(top);
    v.Repaint();
  }
}

// A click on a row of a view of 10^6 rows: it must cost what the selection
// holds, not the rows (target under 0.1 ms).
void BM_ClickRow(benchmark::State& state)
{
  const int rows = static_cast<int>(state.range(0));
  vrk::TReportListView v(nullptr);
  v.SetBounds(0, 0, 800, 600);
  v.SetNrCols(kCols);
  v.SetNrRows(rows);
  v.Data()->Assign(MakeData(rows).get());
  v.SetTopRow(rows / 2);
  int i = 0;
  for (auto _ : state) {
    const vrk::TRect cell = v.CellRect(1, v.TopRow() + (i++ % 20));
    const int x = (cell.Left + cell.Right) / 2, y = (cell.Top + cell.Bottom) / 2;
    v.HandleMouseDown(vrk::mbLeft, vrk::ssLeft, x, y);
    v.HandleMouseUp(vrk::mbLeft, 0, x, y);
  }
  if (v.NumSelectedRows() != 1)
    state.SkipWithError("a click must leave one row selected");
}

// Select-all, then a click on a row, in a view of 10^6 rows: the click ends
// a selection of every row and must cost no more than any click (target under
// 0.1 ms for the two).
void BM_ClickAfterSelectAll(benchmark::State& state)
{
  const int rows = static_cast<int>(state.range(0));
  vrk::TReportListView v(nullptr);
  v.SetBounds(0, 0, 800, 600);
  v.SetNrCols(kCols);
  v.SetNrRows(rows);
  v.Data()->Assign(MakeData(rows).get());
  v.SetRowSelectMode(2);
  v.SetTopRow(rows / 2);
  int i = 0;
  for (auto _ : state) {
    v.SelectAllRows();
    const vrk::TRect cell = v.CellRect(1, v.TopRow() + (i++ % 20));
    const int x = (cell.Left + cell.Right) / 2, y = (cell.Top + cell.Bottom) / 2;
    v.HandleMouseDown(vrk::mbLeft, vrk::ssLeft, x, y);
    v.HandleMouseUp(vrk::mbLeft, 0, x, y);
  }
  if (v.NumSelectedRows() != 1)
    state.SkipWithError("a click after select-all must leave one row selected");
}

void BM_Save(benchmark::State& state)
{
  auto d = MakeData(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(d->XMLText(true, "bench").size());
}

void BM_PeerSave(benchmark::State& state)
{
  auto d = MakeData(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(PeerSave(*d).size());
}

void BM_Load(benchmark::State& state)
{
  auto d = MakeData(static_cast<int>(state.range(0)));
  const std::string xml = d->XMLText(true, "bench");
  for (auto _ : state) {
    vrk::TRLData back(nullptr);
    if (!back.ReadFromXMLString(xml, ""))
      state.SkipWithError("load failed");
  }
}

void BM_PeerLoad(benchmark::State& state)
{
  auto d = MakeData(static_cast<int>(state.range(0)));
  const QByteArray xml = PeerSave(*d);
  for (auto _ : state)
    benchmark::DoNotOptimize(PeerLoad(xml).size());
}

// The view grown as a program adds records to what it shows.
void ViewAddRows(int rows)
{
  vrk::TReportListView v(nullptr);
  v.SetBounds(0, 0, 800, 600);
  v.SetNrCols(kCols);
  v.SetNrRows(0);
  for (int r = 1; r <= rows; ++r) {
    const int n = v.AddRow();
    for (int c = 1; c <= kCols; ++c)
      v.SetElem(c, n, Cell(c, n));
  }
}

// Microseconds per row: flat from 10^4 to 10^6 rows when the work is linear.
void PrintPerRow()
{
  std::printf("\n%10s %14s %14s %14s %14s %14s  (us per row)\n", "rows", "fill sized", "fill by row",
              "view add row", "save", "load");
  for (int rows : {10000, 100000, 1000000}) {
    const int runs = rows >= 1000000 ? 2 : 5;
    const double fillSized = BestMs([&] {
      vrk::TRLData d(nullptr);
      Fill(d, rows);
    }, runs);
    const double fillByRow = BestMs([&] {
      vrk::TRLData d(nullptr);
      FillRowByRow(d, rows);
    }, runs);
    const double viewByRow = BestMs([&] { ViewAddRows(rows); }, runs);
    auto d = MakeData(rows);
    const std::string xml = d->XMLText(true, "bench");
    const double save = BestMs([&] { benchmark::DoNotOptimize(d->XMLText(true, "bench").size()); }, runs);
    const double load = BestMs([&] {
      vrk::TRLData back(nullptr);
      back.ReadFromXMLString(xml, "");
    }, runs);
    const double us = 1000.0 / rows;
    std::printf("%10d %14.3f %14.3f %14.3f %14.3f %14.3f\n", rows, fillSized * us, fillByRow * us, viewByRow * us,
                save * us, load * us);
  }
}

}  // namespace

BENCHMARK(BM_FillRows)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRowByRow)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortColumn)->Args({100000, 2})->Args({100000, 3})->Args({1000000, 2})->Args({1000000, 3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollPage)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// A fixed count: a view of 10^6 rows is made for each batch the library tries,
// and finding a count for clicks of a microsecond takes it seven batches.
BENCHMARK(BM_ClickRow)->Arg(10000)->Arg(1000000)->Iterations(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClickAfterSelectAll)->Arg(10000)->Arg(1000000)->Iterations(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerSave)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerLoad)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  return RunBenchmarksOffscreen(argc, argv, PrintPerRow);
}

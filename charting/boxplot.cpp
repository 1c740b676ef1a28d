#include "charting/boxplot.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "base/stringl.h"
#include "platform/graphics.h"
#include "numerics/math1.h"

namespace vrk {

namespace {

constexpr int kOwnRows = 100;
constexpr std::uint8_t kFirstRefusedMark = 48;

// Holds the chart's repainting for a batch of changes and gives back the
// state found, which paints when that was "not suspended".
class TRepaintHold {
public:
  explicit TRepaintHold(TCustomDAdive& chart) : chart_(chart), was_(chart.RepaintSuspended())
  {
    chart_.SuspendRepaint(true);
  }
  ~TRepaintHold() { chart_.SuspendRepaint(was_); }
  TRepaintHold(const TRepaintHold&) = delete;
  TRepaintHold& operator=(const TRepaintHold&) = delete;

private:
  TCustomDAdive& chart_;
  bool was_;
};

// The table's Percentile over values already sorted.
double Percentile(const std::vector<double>& sorted, double p)
{
  if (sorted.size() == 1 || p == 100)
    return sorted.back();
  return QuantileOfSorted(sorted, p / 100);
}

}  // namespace

// A table filled in steps and shown after each (a program repainting every
// thousand rows) would have every column sorted anew at every step. Each
// column's numbers are kept here in row order and sorted; a computation reads
// the column, and only the cells that changed leave and enter the sorted
// numbers, merged in one pass.
struct TBoxPlot::TSortedColumns {
  struct Column {
    std::vector<double> value;           // per row, as GetElem reads it
    std::vector<std::uint8_t> present;   // per row: the cell holds a number
    std::vector<double> sorted;          // the numbers that are not NaN, ascending
    int nans = 0;                        // numbers that are NaN: these have no order
  };

  const TDataTable* table = nullptr;
  int rows = 0;
  std::vector<Column> columns;
  std::vector<double> leaving, entering, merged;  // scratch, kept for their capacity

  // Forgets every column when the table or its shape is another.
  void Follow(const TDataTable* t, int columnCount, int rowCount)
  {
    if (t == table && rowCount == rows && columnCount == static_cast<int>(columns.size()))
      return;
    table = t;
    rows = rowCount;
    columns.assign(static_cast<std::size_t>(columnCount), {});
    for (Column& c : columns) {
      c.value.assign(static_cast<std::size_t>(rowCount), 0.0);
      c.present.assign(static_cast<std::size_t>(rowCount), 0);
    }
  }

  // Brings column `index` (1-based) up to the table's cells.
  Column& Update(int index)
  {
    Column& c = columns[static_cast<std::size_t>(index - 1)];
    leaving.clear();
    entering.clear();
    for (int r = 0; r < rows; ++r) {
      const bool number = table->GetIsNumber(index, r + 1);
      const double v = number ? table->GetElem(index, r + 1) : 0.0;
      const auto i = static_cast<std::size_t>(r);
      if (number == (c.present[i] != 0) &&
          (!number || std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(c.value[i])))
        continue;
      if (c.present[i])
        Leave(c, c.value[i]);
      if (number)
        Enter(c, v);
      c.present[i] = number;
      c.value[i] = v;
    }
    if (leaving.empty() && entering.empty())
      return c;
    // Many changes (the first reading among them) sort afresh.
    if (leaving.size() + entering.size() > c.sorted.size() / 8 + 64) {
      c.sorted.clear();
      for (std::size_t i = 0; i < c.value.size(); ++i)
        if (c.present[i] && !std::isnan(c.value[i]))
          c.sorted.push_back(c.value[i]);
      std::sort(c.sorted.begin(), c.sorted.end());
      return c;
    }
    std::sort(leaving.begin(), leaving.end());
    std::sort(entering.begin(), entering.end());
    merged.clear();
    merged.reserve(c.sorted.size() + entering.size());
    std::size_t l = 0, e = 0;
    for (double x : c.sorted) {
      // Sorted the same way, the numbers that left are met in order.
      if (l < leaving.size() && x == leaving[l]) {
        ++l;
        continue;
      }
      while (e < entering.size() && entering[e] < x)
        merged.push_back(entering[e++]);
      merged.push_back(x);
    }
    merged.insert(merged.end(), entering.begin() + static_cast<std::ptrdiff_t>(e), entering.end());
    c.sorted.swap(merged);
    return c;
  }

  void Leave(Column& c, double v)
  {
    if (std::isnan(v))
      --c.nans;
    else
      leaving.push_back(v);
  }
  void Enter(Column& c, double v)
  {
    if (std::isnan(v))
      ++c.nans;
    else
      entering.push_back(v);
  }
};

// ---- TBoxPlotLabel ----------------------------------------------------------------------

TBoxPlotLabel::TBoxPlotLabel()
{
  SetTxtLblColorBkg(0xC0C0C0);
  SetTxtLblColorBrd(clBlack);
  SetTxtLblColorShadow(0x808080);
  SetTxtLblShadowDx(3);
  SetTxtLblShadowDy(2);
  SetTxtLblTranspar(false);
  Font()->SetColor(clBlack);
}

void TBoxPlotLabel::SetPosition(int value)
{
  if (value == position_)
    return;
  position_ = value;
  Changed();
}

// Any text label gives its look; a box plot label also its position.
void TBoxPlotLabel::Assign(const TPersistent* source)
{
  const auto* other = dynamic_cast<const TCustomTextLabel*>(source);
  if (!other) {
    TCustomTextLabel::Assign(source);
    return;
  }
  if (other == this)
    return;
  // One report for the whole copy.
  const TNotifyEvent onChange = OnChange;
  OnChange = nullptr;
  SetTxtLblPosX(other->PosX());
  SetTxtLblPosY(other->PosY());
  SetTxtLblLayer(other->Layer());
  SetTxtLblShadowDx(other->ShadowDx());
  SetTxtLblShadowDy(other->ShadowDy());
  SetTxtLblColorShadow(other->ColorShadow());
  SetTxtLblAlignment(other->Alignment());
  SetTxtLblVertAlignment(other->VerticalAlignment());
  SetTxtLblScreenPos(other->AttachToData());
  SetTxtLblColorBkg(other->ColorBkg());
  SetTxtLblColorBrd(other->ColorBorder());
  SetTxtLblTranspar(other->Transparent());
  SetTxtLblFont(other->Font());
  SetTxtLblCaption(other->Caption());
  SetTxtLblMode(other->Mode());
  SetTxtLblVisible(other->Visible());
  if (const auto* boxLabel = dynamic_cast<const TBoxPlotLabel*>(source))
    position_ = boxLabel->position_;
  OnChange = onChange;
  Changed();
}

// ---- TBoxPlot: life ---------------------------------------------------------------------

TBoxPlot::TBoxPlot(TComponent* owner)
    : TCustomDAdive(owner), ownTable_(std::make_unique<TDataTable>(nullptr)),
      labels_(std::make_unique<TBoxPlotLabel>())
{
  sorted_ = std::make_unique<TSortedColumns>();
  ownTable_->Resize(1, kOwnRows);
  for (int row = 1; row <= kOwnRows; ++row)
    ownTable_->SetElem(1, row, GaussRandom());

  for (int i = 1; i <= kDAdiveTextLabels; ++i) {
    TTextLabel& l = *GetTextLabel(i);
    l.SetTxtLblPosX(i);
    l.SetTxtLblPosY(Height() - MarginBottom() - labels_->Position());
    l.SetTxtLblCaption(ProcessHexChars(ownTable_->GetColName(i)));
    l.SetTxtLblScreenPos(tlamXOnly);
    l.SetTxtLblColorBkg(labels_->ColorBkg());
    l.SetTxtLblColorBrd(labels_->ColorBorder());
    l.Font()->SetColor(labels_->Font()->Color());
    l.SetTxtLblVisible(labels_->Visible());
    l.SetTxtLblTranspar(labels_->Transparent());
    l.SetTxtLblAlignment(taCenter);
    l.SetTxtLblVertAlignment(vaBottom);
  }
  Listen(*ownTable_);
  labels_->OnChange = [this](TObject*) { CalcStatistics(); };

  Scale1X()->SetVisible(false);
  TCustomDAdive::SetRange(1, 0, -1, 2, 1);
  SetMarginBottom(24);
  SetCaption("BoxPlot");

  // The boxes are built now; the first picture waits until it is shown or
  // asked for, as a chart's does.
  constructed_ = true;
  ShowScalesAndLabels();
  CalcStatistics();
  ResumeUnpainted();
}

// The subscription unhooks itself from a table still alive; the template
// must not call back while the chart goes.
TBoxPlot::~TBoxPlot()
{
  subscription_.Reset();
  labels_->OnChange = nullptr;
}

void TBoxPlot::Listen(TDataTable& table)
{
  TDataTableListener listener;
  listener.OnChange = [this](TObject*) { TableChanged(); };
  // Columns added or removed count as much as changed values.
  listener.OnResize = [this](TObject*, int, int, int, int) { TableChanged(); };
  subscription_ = table.Subscribe(std::move(listener));
}

void TBoxPlot::SetDataTable(TDataTable* table)
{
  if (!table || table == DataTable())
    return;
  Listen(*table);
  ownTable_.reset();
  CalcStatistics();
}

TDataTable* TBoxPlot::DataTable() const { return subscription_.Table(); }

void TBoxPlot::SetBounds(int left, int top, int width, int height)
{
  TCustomDAdive::SetBounds(left, top, width, height);
  if (!constructed_)
    return;
  TRepaintHold hold(*this);
  ShowScalesAndLabels();
}

// ---- Statistics -------------------------------------------------------------------------

// A table filled cell by cell is one batch of changes: the statistics are
// computed once, when the boxes are next read or painted (with repainting
// suspended: as it resumes), not once per cell.
void TBoxPlot::TableChanged()
{
  statsStale_ = true;
  if (RepaintSuspended())
    return;
  // The names are cheap to follow at once: a renamed column is read back
  // from its label before anything else asks for the boxes.
  ShowColumnNames();
  Invalidate();
}

void TBoxPlot::ShowColumnNames()
{
  const TDataTable* table = DataTable();
  const int columns = table ? std::min(table->NrOfColumns(), kDAdiveTextLabels) : 0;
  for (int i = 1; i <= columns; ++i) {
    TTextLabel& l = *GetTextLabel(i);
    const TNotifyEvent onChange = l.OnChange;
    l.OnChange = nullptr;
    l.SetTxtLblCaption(ProcessHexChars(table->GetColName(i)));
    l.OnChange = onChange;
  }
}

void TBoxPlot::RepaintResuming()
{
  if (statsStale_)
    CalcStatistics();
}

// The boxes are a cache of the table's statistics, brought up to date by
// whoever reads them first.
void TBoxPlot::ItemsNeeded() const
{
  if (statsStale_ && !RepaintSuspended())
    const_cast<TBoxPlot*>(this)->CalcStatistics();
}

void TBoxPlot::CalcStatistics()
{
  if (!constructed_ || IsLoading())
    return;
  statsStale_ = false;
  const TDataTable* table = DataTable();
  const int columns = table ? table->NrOfColumns() : 0;
  stats_.assign(static_cast<std::size_t>(columns), {});
  const int rows = table ? table->NrOfRows() : 0;
  ShowColumnNames();
  sorted_->Follow(table, columns, rows);
  for (int i = 1; i <= columns; ++i) {
    TColumnStats& s = stats_[static_cast<std::size_t>(i - 1)];
    const TSortedColumns::Column& c = sorted_->Update(i);
    if (c.nans > 0) {
      // NaN among the numbers: the table's own statistics say what that gives.
      double min = 0, max = 0;
      if (table->MinMax(i, 1, i, rows, min, max) == 0)
        continue;
      s.hasNumbers = true;
      s.min = min;
      s.max = max;
      table->Quartiles(i, 1, i, rows, s.q1, s.median, s.q3);
      s.p10 = table->Percentile(i, 1, i, rows, 10);
      s.p90 = table->Percentile(i, 1, i, rows, 90);
      double variance = 0;
      table->MeanVar(i, 1, i, rows, s.mean, variance);
      continue;
    }
    if (c.sorted.empty())
      continue;
    s.hasNumbers = true;
    s.min = c.sorted.front();
    s.max = c.sorted.back();
    s.q1 = QuantileOfSorted(c.sorted, 0.25);
    s.median = QuantileOfSorted(c.sorted, 0.5);
    s.q3 = QuantileOfSorted(c.sorted, 0.75);
    s.p10 = Percentile(c.sorted, 10);
    s.p90 = Percentile(c.sorted, 90);
    // Summed in row order as the table's MeanVar sums.
    long double sum = 0;
    for (std::size_t r = 0; r < c.value.size(); ++r)
      if (c.present[r])
        sum += c.value[r];
    s.mean = static_cast<double>(sum / static_cast<long double>(c.sorted.size()));
  }
  Redraw();
}

// ---- Items ------------------------------------------------------------------------------

void TBoxPlot::Redraw()
{
  // A table that went away leaves nothing to show.
  if (!DataTable())
    stats_.clear();
  TRepaintHold hold(*this);
  ClearItems();
  static constexpr GridStyleType kGrid[3][2] = {
      {gsNone, gsNone}, {gsVertLines, gsHorizLines}, {gsVertDotLines, gsHorizDotLines}};
  TCustomDAdive::SetGridStyle(kGrid[gridStyle_][orientation_ == bpltVertical ? 1 : 0]);
  for (std::size_t i = 0; i < stats_.size(); ++i)
    if (stats_[i].hasNumbers)
      DrawBox(static_cast<int>(i) + 1, stats_[i]);
  PlaceLabels();
}

void TBoxPlot::DrawBox(int column, const TColumnStats& s)
{
  TColor lines = colorLines_, body = colorBody_, minMax = colorMinMax_;
  TColor perc = color90Perc_, mean = colorMean_, median = colorMedian_;
  if (OnBeforeBoxDraw)
    OnBeforeBoxDraw(this, column, lines, body, minMax, perc, mean, median);

  const bool vertical = orientation_ == bpltVertical;
  const double c = column;
  const double w = boxWidth_;
  // (position across the boxes, value) in chart coordinates.
  const auto line = [&](double c1, double v1, double c2, double v2) {
    if (vertical)
      AddLine(c1, v1, c2, v2);
    else
      AddLine(v1, c1, v2, c2);
  };
  const auto mark = [&](double value, std::uint8_t symbol) {
    if (vertical)
      AddMark(c, value, symbol);
    else
      AddMark(value, c, symbol);
  };
  const auto markOrBar = [&](double value, std::uint8_t symbol, double halfBar) {
    if (symbol == 0)
      line(c - halfBar, value, c + halfBar, value);
    else
      mark(value, symbol);
  };

  SetDataColor(minMax);
  line(c, s.min, c, s.q1);
  line(c, s.max, c, s.q3);
  if (showMinMax_) {
    mark(s.min, symbolMin_);
    mark(s.max, symbolMax_);
  }
  SetFillColor(body);
  SetDataColor(lines);
  if (vertical)
    AddRectangle(c - w / 2, s.q1, c + w / 2, s.q3);
  else
    AddRectangle(s.q1, c - w / 2, s.q3, c + w / 2);
  if (show90Perc_) {
    SetDataColor(perc);
    markOrBar(s.p10, symbol90Perc_, w / 4);
    markOrBar(s.p90, symbol90Perc_, w / 4);
  }
  if (showMedian_) {
    SetDataColor(median);
    markOrBar(s.median, symbolMedian_, w / 2);
  }
  if (showMean_) {
    SetDataColor(mean);
    markOrBar(s.mean, symbolMean_, w / 2);
  }
}

// Every label of a column, with numbers or without, goes to its place and
// takes the template's look; the others hide.
void TBoxPlot::PlaceLabels()
{
  const int columns = static_cast<int>(stats_.size());
  const int position = labels_->Position();
  for (int i = 1; i <= kDAdiveTextLabels; ++i) {
    TTextLabel& l = *GetTextLabel(i);
    const TNotifyEvent onChange = l.OnChange;
    l.OnChange = nullptr;
    if (orientation_ == bpltVertical) {
      l.SetTxtLblPosX(i);
      l.SetTxtLblScreenPos(tlamXOnly);
      l.SetTxtLblAlignment(taCenter);
      if (position < 0) {
        l.SetTxtLblPosY(MarginTop() + std::abs(position));
        l.SetTxtLblVertAlignment(vaTop);
      } else {
        l.SetTxtLblPosY(Height() - position - MarginBottom());
        l.SetTxtLblVertAlignment(vaBottom);
      }
    } else {
      l.SetTxtLblPosY(i);
      l.SetTxtLblScreenPos(tlamYOnly);
      l.SetTxtLblVertAlignment(vaCenter);
      if (position < 0) {
        l.SetTxtLblPosX(MarginLeft() + std::abs(position));
        l.SetTxtLblAlignment(taLeftJustify);
      } else {
        l.SetTxtLblPosX(Width() - position - MarginRight());
        l.SetTxtLblAlignment(taRightJustify);
      }
    }
    if (i <= columns) {
      l.SetTxtLblVisible(labels_->Visible());
      l.SetTxtLblTranspar(labels_->Transparent());
      l.SetTxtLblShadowDx(labels_->ShadowDx());
      l.SetTxtLblShadowDy(labels_->ShadowDy());
      l.SetTxtLblMode(labels_->Mode());
      l.SetTxtLblFont(labels_->Font());
      l.SetTxtLblColorBkg(labels_->ColorBkg());
      l.SetTxtLblColorBrd(labels_->ColorBorder());
      l.SetTxtLblColorShadow(labels_->ColorShadow());
    } else {
      l.SetTxtLblVisible(false);
    }
    l.OnChange = onChange;
  }
}

void TBoxPlot::AutoRange(double margin)
{
  TCustomDAdive::AutoRange(1, margin);
  KeepClearOfLabels();
}

void TBoxPlot::KeepClearOfLabels()
{
  double vmin = 0, vmax = 0;
  bool any = false;
  for (const TColumnStats& s : stats_) {
    if (!s.hasNumbers)
      continue;
    vmin = any ? std::min(vmin, s.min) : s.min;
    vmax = any ? std::max(vmax, s.max) : s.max;
    any = true;
  }
  if (!any || !labels_->Visible() || labels_->Mode() == tlOff)
    return;
  // The label box as the chart draws it: the text, 2 pixels above and below,
  // 4 beside it, the shadow's offset; and room for half a mark.
  constexpr int kMarkRoom = 5;
  TBitmap scratch(1, 1);
  TCanvas& canvas = *scratch.Canvas();
  canvas.SetFont(labels_->Font());
  int textWidth = 0, textHeight = 0;
  const int columns = std::min(static_cast<int>(stats_.size()), kDAdiveTextLabels);
  for (int i = 1; i <= columns; ++i) {
    const std::string& caption = GetTextLabel(i)->Caption();
    int lines = 0;
    for (std::size_t from = 0; from != std::string::npos; ++lines) {
      const std::size_t nl = caption.find('\n', from);
      textWidth = std::max(textWidth, canvas.TextWidth(caption.substr(from, nl == std::string::npos ? nl : nl - from)));
      from = nl == std::string::npos ? nl : nl + 1;
    }
    textHeight = std::max(textHeight, canvas.TextHeight(caption) * lines);
  }
  const bool shadow = labels_->Mode() == tlShadow;
  const int position = labels_->Position();
  const bool vertical = orientation_ == bpltVertical;
  const TScaleProps& across = vertical ? static_cast<const TScaleProps&>(*Scale1X()) : *Scale1Y();
  const TScaleProps& values = vertical ? static_cast<const TScaleProps&>(*Scale1Y()) : *Scale1X();
  double lo = values.RangeLow(), hi = values.RangeHigh();
  if (!(hi > lo))
    return;
  // Pixels of the value range's ends along the value axis.
  const auto pixel = [&](double v) {
    int px = 0, py = 0;
    if (vertical)
      WorldToScreen(1, across.RangeLow(), v, px, py);
    else
      WorldToScreen(1, v, across.RangeLow(), px, py);
    return static_cast<double>(vertical ? py : px);
  };
  const double pLo = pixel(lo), pHi = pixel(hi);
  if (pLo == pHi)
    return;
  // The labels lie at the low end of the values (bottom or left) or at the high end.
  const bool atLowEnd = vertical ? position >= 0 : position < 0;
  double target = 0;  // the pixel the extreme value on the labels' side may reach
  if (vertical && position >= 0)
    target = Height() - position - MarginBottom() - textHeight - 2 - kMarkRoom;
  else if (vertical)
    target = MarginTop() + std::abs(position) + textHeight + 2 + (shadow ? labels_->ShadowDy() : 0) + kMarkRoom;
  else if (position >= 0)
    target = Width() - position - MarginRight() - textWidth - 4 - kMarkRoom;
  else
    target = MarginLeft() + std::abs(position) + textWidth + 4 + (shadow ? labels_->ShadowDx() : 0) + kMarkRoom;
  if (atLowEnd) {
    const double t = (target - pLo) / (pHi - pLo);  // the share of the range the labels take
    if (t <= 0 || t >= 0.9 || (vmin - lo) / (hi - lo) >= t)
      return;
    lo = (vmin - t * hi) / (1 - t);
  } else {
    const double t = (target - pHi) / (pLo - pHi);
    if (t <= 0 || t >= 0.9 || (hi - vmax) / (hi - lo) >= t)
      return;
    hi = (vmax - t * lo) / (1 - t);
  }
  if (vertical)
    TCustomDAdive::SetRange(1, across.RangeLow(), lo, across.RangeHigh(), hi);
  else
    TCustomDAdive::SetRange(1, lo, across.RangeLow(), hi, across.RangeHigh());
}

// The value scale shows, the scale across the boxes does not.
void TBoxPlot::ShowScalesAndLabels()
{
  const bool vertical = orientation_ == bpltVertical;
  Scale1Y()->SetVisible(vertical);
  Scale1X()->SetVisible(!vertical);
  PlaceLabels();
}

// ---- Properties -------------------------------------------------------------------------

template <typename T>
void TBoxPlot::Store(T& field, T value)
{
  if (field == value)
    return;
  field = value;
  Redraw();
}

void TBoxPlot::SetOrientation(TBoxPlotOrientation value)
{
  if (value == orientation_)
    return;
  orientation_ = value;
  TRepaintHold hold(*this);
  const TScaleProps& x = *Scale1X();
  const TScaleProps& y = *Scale1Y();
  TCustomDAdive::SetRange(1, y.RangeLow(), x.RangeLow(), y.RangeHigh(), x.RangeHigh());
  ShowScalesAndLabels();
  Redraw();
}

void TBoxPlot::SetBoxWidth(double value)
{
  if (std::isnan(value))
    return;
  Store(boxWidth_, std::clamp(value, 0.0, 1.0));
}

void TBoxPlot::SetColorBody(TColor value) { Store(colorBody_, value); }
void TBoxPlot::SetColorLines(TColor value) { Store(colorLines_, value); }
void TBoxPlot::SetColorMedian(TColor value) { Store(colorMedian_, value); }
void TBoxPlot::SetColorMean(TColor value) { Store(colorMean_, value); }
void TBoxPlot::SetColor90Perc(TColor value) { Store(color90Perc_, value); }
void TBoxPlot::SetColorMinMax(TColor value) { Store(colorMinMax_, value); }
void TBoxPlot::SetShowMinMax(bool value) { Store(showMinMax_, value); }
void TBoxPlot::SetShowMean(bool value) { Store(showMean_, value); }
void TBoxPlot::SetShowMedian(bool value) { Store(showMedian_, value); }
void TBoxPlot::SetShow90Perc(bool value) { Store(show90Perc_, value); }
void TBoxPlot::SetGridStyle(TBoxPlotGridStyle value) { Store(gridStyle_, value); }

void TBoxPlot::SetSymbolMin(std::uint8_t value)
{
  if (value < kFirstRefusedMark)
    Store(symbolMin_, value);
}

void TBoxPlot::SetSymbolMax(std::uint8_t value)
{
  if (value < kFirstRefusedMark)
    Store(symbolMax_, value);
}

void TBoxPlot::SetSymbolMean(std::uint8_t value)
{
  if (value < kFirstRefusedMark)
    Store(symbolMean_, value);
}

void TBoxPlot::SetSymbolMedian(std::uint8_t value)
{
  if (value < kFirstRefusedMark)
    Store(symbolMedian_, value);
}

void TBoxPlot::SetSymbol90Perc(std::uint8_t value)
{
  if (value < kFirstRefusedMark)
    Store(symbol90Perc_, value);
}

void TBoxPlot::SetLabels(const TCustomTextLabel* value)
{
  if (value)
    labels_->Assign(value);
}

}  // namespace vrk

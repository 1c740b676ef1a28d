#include "numerics/datatable.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/filesys.h"
#include "base/stringl.h"
#include "numerics/datatable_asc.h"
#include "numerics/math1.h"
#include "platform/fileutils.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

constexpr int kNameChars = 50;
constexpr int kLabelChars = 10;
constexpr int kLabelCount = 25;
constexpr TMScaleType kNominal = 1;
constexpr TMScaleType kOrdinal = 2;
constexpr TMScaleType kInterval = 3;
constexpr TMScaleType kRatio = 4;
constexpr std::uint8_t kNotANumber = csMissing | csUndefined;
constexpr double kMinMaxStart = 1.7e38;
constexpr std::string_view kEmptyName = "(.;#;.)";

std::string DefaultName(char prefix, int index)
{
  char text[16] = {prefix, '-'};
  const auto end = std::to_chars(text + 2, text + sizeof text, index).ptr;
  return std::string(text, end);
}

std::string DefaultColName(int column)
{
  return DefaultName('C', column);
}

std::string DefaultRowName(int row)
{
  return DefaultName('R', row);
}

std::string CutName(const std::string& name)
{
  return Utf8Copy(name, 1, kNameChars);
}

struct ColumnScale {
  TMScaleType type = kInterval;
  std::vector<std::string> labels;  // empty, or kLabelCount entries
};

}  // namespace

double QuantileOfSorted(const std::vector<double>& sorted, double p)
{
  const auto n = static_cast<double>(sorted.size());
  const double position = (n + 1) * p;
  auto k = static_cast<std::size_t>(std::floor(position));
  double f = position - std::floor(position);
  if (k == 0) {
    k = 1;
    f = 0;
  }
  if (k >= sorted.size())
    return sorted.back();
  return sorted[k - 1] + (sorted[k] - sorted[k - 1]) * f;
}

// ---- Contents ---------------------------------------------------------------------------

struct TDataTable::Contents {
  int cols = 1;
  int rows = 1;
  std::vector<std::uint8_t, TUnfilledAllocator<std::uint8_t>> states;  // column after column, as the matrix
  std::vector<std::string> colNames;
  // Tables of many rows mostly keep the default row names: they are made
  // only when one of them changes or rows move.
  std::vector<std::string> rowNames;  // empty while every row has its default
  std::vector<std::uint8_t> colAttrib;
  std::vector<std::uint8_t> rowAttrib;
  std::vector<ColumnScale> scales;

  // Defaults for a table of this size; a reader that sets every state asks
  // for them unfilled.
  Contents(int columns, int rowCount, bool fillStates = true) : cols(columns), rows(rowCount)
  {
    const std::size_t cells = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
    if (fillStates)
      states.assign(cells, 0);
    else
      states.resize(cells);
    colNames.reserve(static_cast<std::size_t>(cols));
    for (int c = 1; c <= cols; ++c)
      colNames.push_back(DefaultColName(c));
    colAttrib.assign(static_cast<std::size_t>(cols), 0);
    rowAttrib.assign(static_cast<std::size_t>(rows), 0);
    scales.assign(static_cast<std::size_t>(cols), ColumnScale{});
  }

  std::string RowName(int row) const
  {
    return rowNames.empty() ? DefaultRowName(row) : rowNames[static_cast<std::size_t>(row - 1)];
  }

  std::vector<std::string>& OwnRowNames()
  {
    if (rowNames.empty()) {
      rowNames.reserve(static_cast<std::size_t>(rows));
      for (int r = 1; r <= rows; ++r)
        rowNames.push_back(DefaultRowName(r));
    }
    return rowNames;
  }

  std::size_t Cell(int column, int row) const
  {
    return static_cast<std::size_t>(column - 1) * static_cast<std::size_t>(rows) +
           static_cast<std::size_t>(row - 1);
  }

  // Contents of the new size where new column c comes from old column
  // colFrom[c - 1] (0: a new column with defaults), rows likewise.
  static Contents Remapped(const Contents& old, const std::vector<int>& colFrom,
                           const std::vector<int>& rowFrom)
  {
    Contents fresh(static_cast<int>(colFrom.size()), static_cast<int>(rowFrom.size()));
    for (int c = 1; c <= fresh.cols; ++c) {
      const int oc = colFrom[static_cast<std::size_t>(c - 1)];
      if (oc == 0)
        continue;
      fresh.colNames[static_cast<std::size_t>(c - 1)] = old.colNames[static_cast<std::size_t>(oc - 1)];
      fresh.colAttrib[static_cast<std::size_t>(c - 1)] = old.colAttrib[static_cast<std::size_t>(oc - 1)];
      fresh.scales[static_cast<std::size_t>(c - 1)] = old.scales[static_cast<std::size_t>(oc - 1)];
      for (int r = 1; r <= fresh.rows; ++r) {
        const int orow = rowFrom[static_cast<std::size_t>(r - 1)];
        if (orow != 0)
          fresh.states[fresh.Cell(c, r)] = old.states[old.Cell(oc, orow)];
      }
    }
    bool rowsStay = old.rowNames.empty();
    for (int r = 1; r <= fresh.rows && rowsStay; ++r)
      rowsStay = rowFrom[static_cast<std::size_t>(r - 1)] == r ||
                 rowFrom[static_cast<std::size_t>(r - 1)] == 0;
    for (int r = 1; r <= fresh.rows; ++r) {
      const int orow = rowFrom[static_cast<std::size_t>(r - 1)];
      if (orow == 0)
        continue;
      if (!rowsStay)
        fresh.OwnRowNames()[static_cast<std::size_t>(r - 1)] = old.RowName(orow);
      fresh.rowAttrib[static_cast<std::size_t>(r - 1)] = old.rowAttrib[static_cast<std::size_t>(orow - 1)];
    }
    return fresh;
  }
};

// ---- Construction and hooks ----------------------------------------------------------------

TDataTable::TDataTable(TComponent* owner) : TComponent(owner)
{
  try {
    matrix_ = std::make_unique<TMatrix>(nullptr);
    data_ = std::make_unique<Contents>(1, 1);
  } catch (const std::bad_alloc&) {
    matrix_.reset();
    throw EVRKDataTableError("Component \"" + Name() + "\": failed to initialize (out of memory)");
  } catch (const EVRKMatrixError&) {
    matrix_.reset();
    throw EVRKDataTableError("Component \"" + Name() + "\": failed to initialize (out of memory)");
  }
  HookMatrix();
}

// ---- Listeners -----------------------------------------------------------------------------

struct TDataTableSubscription::Slot {
  TDataTableListener listener;
  bool active = true;
};

struct TDataTableSubscription::Hub {
  TDataTable* table = nullptr;
  std::vector<std::shared_ptr<Slot>> slots;
  int notifying = 0;  // calls under way; slots are erased only outside them

  void Drop(const Slot* slot)
  {
    if (notifying > 0)
      return;
    std::erase_if(slots, [slot](const std::shared_ptr<Slot>& s) { return s.get() == slot || !s->active; });
  }

  template <typename Call>
  void Notify(Call call)
  {
    if (slots.empty())
      return;
    // A listener may unhook anyone or subscribe anew meanwhile: only the
    // slots present now are called, and only while still active.
    const std::size_t n = slots.size();
    ++notifying;
    struct Done {
      Hub& hub;
      ~Done()
      {
        if (--hub.notifying == 0)
          hub.Drop(nullptr);
      }
    } done{*this};
    // A listener that frees the table ends the round.
    for (std::size_t i = 0; i < n && i < slots.size() && table != nullptr; ++i) {
      const std::shared_ptr<Slot> slot = slots[i];
      if (slot->active)
        call(slot->listener);
    }
  }
};

TDataTableSubscription::TDataTableSubscription(TDataTableSubscription&& other) noexcept
    : hub_(std::move(other.hub_)), slot_(std::move(other.slot_))
{
}

TDataTableSubscription& TDataTableSubscription::operator=(TDataTableSubscription&& other) noexcept
{
  if (this != &other) {
    Reset();
    hub_ = std::move(other.hub_);
    slot_ = std::move(other.slot_);
  }
  return *this;
}

void TDataTableSubscription::Reset()
{
  if (slot_) {
    slot_->active = false;
    if (const auto hub = hub_.lock())
      hub->Drop(slot_.get());
  }
  hub_.reset();
  slot_.reset();
}

TDataTable* TDataTableSubscription::Table() const
{
  if (!slot_ || !slot_->active)
    return nullptr;
  const auto hub = hub_.lock();
  return hub ? hub->table : nullptr;
}

TDataTable::~TDataTable()
{
  if (hub_)
    hub_->table = nullptr;
}

TDataTableSubscription TDataTable::Subscribe(TDataTableListener listener)
{
  if (!hub_) {
    hub_ = std::make_shared<TDataTableSubscription::Hub>();
    hub_->table = this;
  }
  auto slot = std::make_shared<TDataTableSubscription::Slot>();
  slot->listener = std::move(listener);
  hub_->slots.push_back(slot);
  return TDataTableSubscription(hub_, std::move(slot));
}

void TDataTable::HookMatrix()
{
  matrix_->OnChange = [this](TObject*) { Changed(); };
  matrix_->OnSortExchange = [this](TObject*, std::uint8_t exchgWhat, int index1, int index2,
                                   int first, int last) {
    MatrixExchanged(exchgWhat, index1, index2, first, last);
  };
}

namespace {

// Keeps the matrix quiet while the table rearranges it; the hooks come back
// on every way out.
class MatrixHooksOff {
public:
  MatrixHooksOff(TMatrix& matrix, std::function<void()> rehook)
      : matrix_(matrix), rehook_(std::move(rehook))
  {
    matrix_.OnChange = nullptr;
    matrix_.OnSortExchange = nullptr;
  }
  ~MatrixHooksOff() { rehook_(); }
  MatrixHooksOff(const MatrixHooksOff&) = delete;
  MatrixHooksOff& operator=(const MatrixHooksOff&) = delete;

private:
  TMatrix& matrix_;
  std::function<void()> rehook_;
};

}  // namespace

void TDataTable::Changed()
{
  if (OnChange)
    OnChange(this);
  if (hub_) {
    const auto hub = hub_;  // kept while a listener might free the table
    hub->Notify([this](const TDataTableListener& l) {
      if (l.OnChange)
        l.OnChange(this);
    });
  }
}

void TDataTable::FireResize(int oldColumns, int oldRows)
{
  if (OnResize)
    OnResize(this, oldColumns, oldRows, cols_, rows_);
  if (hub_) {
    const auto hub = hub_;
    const int newColumns = cols_;
    const int newRows = rows_;
    hub->Notify([&](const TDataTableListener& l) {
      if (l.OnResize)
        l.OnResize(this, oldColumns, oldRows, newColumns, newRows);
    });
  }
}

void TDataTable::NoMemory() const
{
  throw EVRKDataTableError("Component \"" + Name() + "\": not enough memory on heap");
}

void TDataTable::MatrixExchanged(std::uint8_t exchgWhat, int index1, int index2, int first,
                                 int last)
{
  auto& states = data_->states;
  if (exchgWhat == 1) {
    if (index1 >= 1 && index1 <= cols_ && index2 >= 1 && index2 <= cols_)
      for (int r = std::max(first, 1); r <= std::min(last, rows_); ++r)
        std::swap(states[Cell(index1, r)], states[Cell(index2, r)]);
  } else if (index1 >= 1 && index1 <= rows_ && index2 >= 1 && index2 <= rows_) {
    for (int c = std::max(first, 1); c <= std::min(last, cols_); ++c)
      std::swap(states[Cell(c, index1)], states[Cell(c, index2)]);
  }
  if (OnSortExchange)
    OnSortExchange(this, exchgWhat, index1, index2, first, last);
  if (hub_) {
    const auto hub = hub_;
    hub->Notify([&](const TDataTableListener& l) {
      if (l.OnSortExchange)
        l.OnSortExchange(this, exchgWhat, index1, index2, first, last);
    });
  }
}

// ---- Size ------------------------------------------------------------------------------

void TDataTable::Rebuild(int columns, int rows, int columnAt, int columnCount, int rowAt,
                         int rowCount)
{
  // New index i comes from old index i, except around an inserted (count 1)
  // or removed (count -1) column or row at the given position.
  auto origins = [](int newCount, int oldCount, int at, int count) {
    std::vector<int> from(static_cast<std::size_t>(newCount));
    for (int i = 1; i <= newCount; ++i) {
      int o = i;
      if (count > 0 && i >= at)
        o = i == at ? 0 : i - 1;
      else if (count < 0 && i >= at)
        o = i + 1;
      from[static_cast<std::size_t>(i - 1)] = o <= oldCount ? o : 0;
    }
    return from;
  };
  try {
    const auto colFrom = origins(columns, cols_, columnAt, columnCount);
    const auto rowFrom = origins(rows, rows_, rowAt, rowCount);
    auto fresh = std::make_unique<Contents>(Contents::Remapped(*data_, colFrom, rowFrom));
    MatrixHooksOff quiet(*matrix_, [this] { HookMatrix(); });
    if (columnCount == 0 && rowCount == 0) {
      matrix_->Resize(columns, rows);  // keeps the overlapping block
    } else {
      TMatrix moved(nullptr);
      moved.Resize(columns, rows);
      for (int c = 1; c <= columns; ++c) {
        const int oc = colFrom[static_cast<std::size_t>(c - 1)];
        for (int r = 1; oc != 0 && r <= rows; ++r) {
          const int orow = rowFrom[static_cast<std::size_t>(r - 1)];
          if (orow != 0)
            moved.SetVal(c, r, matrix_->GetVal(oc, orow));
        }
      }
      matrix_->Clone(&moved);
    }
    data_ = std::move(fresh);
    cols_ = columns;
    rows_ = rows;
  } catch (const std::bad_alloc&) {
    NoMemory();
  } catch (const std::length_error&) {
    NoMemory();
  } catch (const EVRKMatrixError&) {
    NoMemory();
  }
}

void TDataTable::Resize(int columns, int rows)
{
  if (columns < 1 || rows < 1 || (columns == cols_ && rows == rows_))
    return;
  const int oldColumns = cols_;
  const int oldRows = rows_;
  Rebuild(columns, rows, 0, 0, 0, 0);
  FireResize(oldColumns, oldRows);
}

void TDataTable::SetNrOfColumns(int columns)
{
  Resize(columns, rows_);
}

void TDataTable::SetNrOfRows(int rows)
{
  Resize(cols_, rows);
}

void TDataTable::InsertRow(int index)
{
  if (index < 1 || index > rows_ + 1)
    return;
  const int oldRows = rows_;
  Rebuild(cols_, rows_ + 1, 0, 0, index, 1);
  FireResize(cols_, oldRows);
  Changed();
}

void TDataTable::InsertColumn(int index)
{
  if (index < 1 || index > cols_ + 1)
    return;
  const int oldColumns = cols_;
  Rebuild(cols_ + 1, rows_, index, 1, 0, 0);
  FireResize(oldColumns, rows_);
  Changed();
}

void TDataTable::RemoveRow(int index)
{
  if (rows_ < 2 || index < 1 || index > rows_)
    return;
  const int oldRows = rows_;
  Rebuild(cols_, rows_ - 1, 0, 0, index, -1);
  FireResize(cols_, oldRows);
  Changed();
}

void TDataTable::RemoveColumn(int index)
{
  if (cols_ < 2 || index < 1 || index > cols_)
    return;
  const int oldColumns = cols_;
  Rebuild(cols_ - 1, rows_, index, -1, 0, 0);
  FireResize(oldColumns, rows_);
  Changed();
}

void TDataTable::Clear()
{
  try {
    auto fresh = std::make_unique<Contents>(cols_, rows_);
    {
      MatrixHooksOff quiet(*matrix_, [this] { HookMatrix(); });
      matrix_->Fill(0);
    }
    data_ = std::move(fresh);
  } catch (const std::bad_alloc&) {
    NoMemory();
  }
  Changed();
}

// ---- Cells ---------------------------------------------------------------------------------

bool TDataTable::Contains(int column, int row) const
{
  return column >= 1 && column <= cols_ && row >= 1 && row <= rows_;
}

std::size_t TDataTable::Cell(int column, int row) const
{
  return data_->Cell(column, row);
}

bool TDataTable::IsCategorical(int column) const
{
  const TMScaleType t = GetMScaleType(column);
  return t == kNominal || t == kOrdinal;
}

double TDataTable::GetElem(int column, int row) const
{
  if (!Contains(column, row))
    return 0;
  const double v = matrix_->GetVal(column, row);
  return IsCategorical(column) ? RoundHalfEven(v) : v;
}

void TDataTable::SetElem(int column, int row, double value)
{
  if (!Contains(column, row))
    return;
  matrix_->SetVal(column, row, IsCategorical(column) ? RoundHalfEven(value) : value);
}

std::uint8_t TDataTable::GetCellState(int column, int row) const
{
  return Contains(column, row) ? data_->states[Cell(column, row)] : 0;
}

void TDataTable::SetCellState(int column, int row, std::uint8_t state)
{
  if (Contains(column, row))
    data_->states[Cell(column, row)] = state;
  Changed();
}

bool TDataTable::GetIsNumber(int column, int row) const
{
  return (GetCellState(column, row) & kNotANumber) == 0;
}

bool TDataTable::RowIsComplete(int row) const
{
  if (row < 1 || row > rows_)
    return false;
  for (int c = 1; c <= cols_; ++c)
    if (!GetIsNumber(c, row))
      return false;
  return true;
}

std::vector<int> TDataTable::CompleteRows() const
{
  std::vector<int> rows;
  for (int r = 1; r <= rows_; ++r)
    if (RowIsComplete(r))
      rows.push_back(r);
  return rows;
}

void TDataTable::UnmarkAllCells()
{
  for (std::uint8_t& s : data_->states)
    s &= static_cast<std::uint8_t>(~(csMarkA | csMarkB));
  Changed();
}

// ---- Names, attributes, scales -------------------------------------------------------------

namespace {

// One entry per column or row, reached by a one-based index.
template <typename T>
T Entry(const std::vector<T>& items, int index)
{
  return index >= 1 && index <= static_cast<int>(items.size())
             ? items[static_cast<std::size_t>(index - 1)]
             : T{};
}

template <typename T>
bool StoreEntry(std::vector<T>& items, int index, T value)
{
  if (index < 1 || index > static_cast<int>(items.size()))
    return false;
  items[static_cast<std::size_t>(index - 1)] = std::move(value);
  return true;
}

}  // namespace

std::string TDataTable::GetColName(int column) const
{
  return Entry(data_->colNames, column);
}

void TDataTable::SetColName(int column, const std::string& name)
{
  if (StoreEntry(data_->colNames, column, CutName(name)))
    Changed();
}

std::string TDataTable::GetRowName(int row) const
{
  return row >= 1 && row <= rows_ ? data_->RowName(row) : std::string();
}

void TDataTable::SetRowName(int row, const std::string& name)
{
  if (row < 1 || row > rows_)
    return;
  data_->OwnRowNames()[static_cast<std::size_t>(row - 1)] = CutName(name);
  Changed();
}

std::uint8_t TDataTable::GetRowAttrib(int row) const
{
  return Entry(data_->rowAttrib, row);
}

void TDataTable::SetRowAttrib(int row, std::uint8_t attrib)
{
  if (StoreEntry(data_->rowAttrib, row, attrib))
    Changed();
}

std::uint8_t TDataTable::GetColAttrib(int column) const
{
  return Entry(data_->colAttrib, column);
}

void TDataTable::SetColAttrib(int column, std::uint8_t attrib)
{
  if (StoreEntry(data_->colAttrib, column, attrib))
    Changed();
}

TMScaleType TDataTable::GetMScaleType(int column) const
{
  return column >= 1 && column <= cols_ ? data_->scales[static_cast<std::size_t>(column - 1)].type
                                        : 0;
}

void TDataTable::SetMScaleType(int column, TMScaleType scaleType)
{
  if (column < 1 || column > cols_)
    return;
  data_->scales[static_cast<std::size_t>(column - 1)].type = scaleType;
  Changed();
}

std::string TDataTable::GetNominalID(int column, int id) const
{
  if (!IsCategorical(column) || id < 1 || id > kLabelCount)
    return {};
  const auto& labels = data_->scales[static_cast<std::size_t>(column - 1)].labels;
  return labels.empty() ? std::string() : labels[static_cast<std::size_t>(id - 1)];
}

void TDataTable::SetNominalID(int column, int id, const std::string& label)
{
  if (!IsCategorical(column) || id < 1 || id > kLabelCount)
    return;
  auto& labels = data_->scales[static_cast<std::size_t>(column - 1)].labels;
  labels.resize(kLabelCount);
  labels[static_cast<std::size_t>(id - 1)] = Utf8Copy(label, 1, kLabelChars);
}

int TDataTable::OrdinalOfNominalID(int column, const std::string& label, bool ignoreCase) const
{
  const std::string wanted = Utf8Copy(label, 1, kLabelChars);
  if (wanted.empty() || !IsCategorical(column))
    return 0;
  const auto& labels = data_->scales[static_cast<std::size_t>(column - 1)].labels;
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (ignoreCase ? AnsiSameText(labels[i], wanted) : labels[i] == wanted)
      return static_cast<int>(i) + 1;
  return 0;
}

void TDataTable::SetComment(const std::string& comment)
{
  comment_ = RemoveControlChars(comment);
  Changed();
}

// ---- Statistics ----------------------------------------------------------------------------

namespace {

void OrderAndClamp(int& lo, int& hi, int count)
{
  lo = std::clamp(lo, 1, count);
  hi = std::clamp(hi, 1, count);
  if (lo > hi)
    std::swap(lo, hi);
}

}  // namespace

std::vector<double> TDataTable::NumericValues(int loCol, int loRow, int hiCol, int hiRow) const
{
  OrderAndClamp(loCol, hiCol, cols_);
  OrderAndClamp(loRow, hiRow, rows_);
  std::vector<double> values;
  for (int c = loCol; c <= hiCol; ++c)
    for (int r = loRow; r <= hiRow; ++r)
      if ((data_->states[Cell(c, r)] & kNotANumber) == 0)
        values.push_back(GetElem(c, r));
  return values;
}

int TDataTable::CountNumericCells(int loCol, int loRow, int hiCol, int hiRow) const
{
  OrderAndClamp(loCol, hiCol, cols_);
  OrderAndClamp(loRow, hiRow, rows_);
  int n = 0;
  for (int c = loCol; c <= hiCol; ++c)
    for (int r = loRow; r <= hiRow; ++r)
      n += (data_->states[Cell(c, r)] & kNotANumber) == 0;
  return n;
}

int TDataTable::MeanVar(int loCol, int loRow, int hiCol, int hiRow, double& mean,
                        double& variance) const
{
  const std::vector<double> values = NumericValues(loCol, loRow, hiCol, hiRow);
  const auto n = static_cast<long double>(values.size());
  mean = 0;
  variance = 1.0;
  if (values.empty())
    return 0;
  long double sum = 0;
  for (double x : values)
    sum += x;
  const long double m = sum / n;
  mean = static_cast<double>(m);
  if (values.size() <= 2)
    return static_cast<int>(values.size());
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  if (*lo == *hi) {
    variance = 0;
    return static_cast<int>(values.size());
  }
  // Deviations from the mean, corrected for its rounding, as the matrix does.
  long double dev = 0;
  long double devSq = 0;
  for (double x : values) {
    const long double d = x - m;
    dev += d;
    devSq += d * d;
  }
  variance = static_cast<double>((devSq - dev * dev / n) / (n - 1));
  return static_cast<int>(values.size());
}

bool TDataTable::Quartiles(int loCol, int loRow, int hiCol, int hiRow, double& q1, double& q2,
                           double& q3) const
{
  std::vector<double> values;
  try {
    values = NumericValues(loCol, loRow, hiCol, hiRow);
  } catch (const std::bad_alloc&) {
    NoMemory();
  }
  q1 = q2 = q3 = 0;
  if (values.empty())
    return true;
  SortArray(values, true);
  q1 = QuantileOfSorted(values, 0.25);
  q2 = QuantileOfSorted(values, 0.5);
  q3 = QuantileOfSorted(values, 0.75);
  return true;
}

double TDataTable::Percentile(int loCol, int loRow, int hiCol, int hiRow, double p) const
{
  std::vector<double> values;
  try {
    values = NumericValues(loCol, loRow, hiCol, hiRow);
  } catch (const std::bad_alloc&) {
    throw EVRKMatrixError("Component \"" + Name() + "\": not enough memory on heap");
  }
  if (values.empty())
    return 0;
  SortArray(values, true);
  p = std::isnan(p) ? 0 : std::clamp(p, 0.0, 100.0);
  if (values.size() == 1 || p == 100)
    return values.back();
  return QuantileOfSorted(values, p / 100);
}

int TDataTable::MinMax(int loCol, int loRow, int hiCol, int hiRow, double& min, double& max) const
{
  const std::vector<double> values = NumericValues(loCol, loRow, hiCol, hiRow);
  min = kMinMaxStart;
  max = -kMinMaxStart;
  for (double x : values) {
    min = std::min(min, x);
    max = std::max(max, x);
  }
  return static_cast<int>(values.size());
}

// ---- ASC reader -------------------------------------------------------------------------------

namespace {

// The bytes taken from the file at a time. A large file scanned through one
// mapping of it took twice as long per byte as through a buffer the system
// copies into: the buffer stays in cache, the mapping misses it page by page.
constexpr std::size_t kAscChunkBytes = std::size_t{256} << 10;
std::atomic<std::size_t> ascChunkBytes{kAscChunkBytes};

// The body of an ASC file, read front to back through a reused buffer as the
// text-file routines read it: any byte below "!" separates words. A regular
// file is taken as long as it was when opened; anything else is read whole.
class AscCursor {
public:
  explicit AscCursor(const std::string& fileName) : fileName_(fileName)
  {
    const std::string name = SetDirSeparators(fileName);
    file_.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (file_.fd < 0)
      throw EInOutError("Cannot open file \"" + fileName + "\": " + std::strerror(errno), errno);
    struct stat st {};
    const bool sized = ::fstat(file_.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    const std::size_t chunk = ascChunkBytes.load(std::memory_order_relaxed);
    capacity_ = sized ? std::min(chunk, static_cast<std::size_t>(st.st_size)) : chunk;
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    p_ = end_ = safe_ = buffer_.get();
    if (sized) {
      fileLeft_ = static_cast<std::size_t>(st.st_size);
    } else {
      fileLeft_ = SIZE_MAX;
      while (Fill()) {
      }
    }
  }
  AscCursor(const AscCursor&) = delete;
  AscCursor& operator=(const AscCursor&) = delete;

  bool AtEnd() { return p_ == end_ && !Fill(); }
  // The bytes not read yet.
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_) + fileLeft_; }

  void SkipLines(int count)
  {
    for (int i = 0; i < count; ++i) {
      const char* lf = FindLineEnd(p_);
      while (!lf) {
        p_ = end_;
        if (!Fill())
          return;
        lf = FindLineEnd(p_);
      }
      p_ = lf + 1;
    }
  }

  // The next run of bytes from "!" up; the byte ending it is consumed.
  std::string_view Word()
  {
    SkipSeparators();
    Complete();
    const char* start = p_;
    while (p_ != end_ && static_cast<unsigned char>(*p_) > ' ')
      ++p_;
    const std::string_view word(start, static_cast<std::size_t>(p_ - start));
    if (p_ != end_)
      ++p_;
    return word;
  }

  // The next word as a number, or as the state of a missing or undefined
  // value; false when it is neither.
  [[gnu::always_inline]] bool Value(double& value, std::uint8_t& state)
  {
    SkipSeparators();
    Complete();
    state = 0;
    if (p_ != end_ && *p_ != 'N' && *p_ != '#' && *p_ != '+' && PlainDecimal(value))
      return true;
    return OtherValue(value, state);
  }

  // A plain or double-quoted name, fed byte by byte to the quoted-name parser.
  std::string Name()
  {
    // Enough bytes for kNameChars characters; an unclosed quote must not
    // pull the rest of the file into one name.
    constexpr std::size_t kKeep = 4 * kNameChars;
    std::string name;
    TQuotedStrState state = vsStart;
    while (p_ != end_ || Fill()) {
      if (ParseQuotedName(*p_++, '"', name, state))
        break;
      if (name.size() > kKeep)
        name.resize(kKeep);
    }
    if (name == kEmptyName)
      return {};
    return CutName(name);
  }

  // The next line without its end (LF or CR LF); valid until the next read.
  std::string_view Line()
  {
    const char* lf = FindLineEnd(p_);
    while (!lf) {
      const auto searched = static_cast<std::size_t>(end_ - p_);
      if (!Fill())
        break;
      lf = FindLineEnd(p_ + searched);
    }
    const char* stop = lf ? lf : end_;
    std::string_view line(p_, static_cast<std::size_t>(stop - p_));
    p_ = lf ? stop + 1 : end_;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    return line;
  }

private:
  const char* FindLineEnd(const char* from) const
  {
    return static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end_ - from)));
  }

  // The words PlainDecimal leaves to the general conversion.
  [[gnu::noinline]] bool OtherValue(double& value, std::uint8_t& state)
  {
    if (p_ != end_ && *p_ != 'N' && *p_ != '#' && *p_ != '+') {
      // Most other words are numbers too: convert in place and check the word ends there.
      const auto r = std::from_chars(p_, end_, value);
      if (r.ec == std::errc() && (r.ptr == end_ || static_cast<unsigned char>(*r.ptr) <= ' ')) {
        p_ = r.ptr == end_ ? end_ : r.ptr + 1;
        return true;
      }
    }
    const std::string_view word = Word();
    value = 0;
    if (word == "NAN") {
      state = csMissing;
      return true;
    }
    if (word == "###") {
      state = csUndefined;
      return true;
    }
    return ToNumber(word, value);
  }

  // Keeps the unread bytes, moved to the front, and appends what the file
  // gives next, growing the buffer only when the unread bytes fill it. False
  // when the file has nothing more.
  [[gnu::noinline]] bool Fill()
  {
    if (fileLeft_ == 0)
      return false;
    const auto unread = static_cast<std::size_t>(end_ - p_);
    const std::size_t safeAt = safe_ > p_ ? static_cast<std::size_t>(safe_ - p_) : 0;
    if (unread == capacity_) {
      auto grown = std::make_unique_for_overwrite<char[]>(2 * capacity_);
      std::memcpy(grown.get(), p_, unread);
      buffer_ = std::move(grown);
      capacity_ *= 2;
    } else if (p_ != buffer_.get()) {
      std::memmove(buffer_.get(), p_, unread);
    }
    char* const tail = buffer_.get() + unread;
    p_ = buffer_.get();
    end_ = tail;
    safe_ = p_ + safeAt;
    const std::size_t want = std::min(capacity_ - unread, fileLeft_);
    ssize_t got = 0;
    do
      got = ::read(file_.fd, tail, want);
    while (got < 0 && errno == EINTR);
    if (got < 0)
      throw EInOutError("Cannot read file \"" + fileName_ + "\": " + std::strerror(errno), errno);
    const char* const fresh = end_;
    end_ += got;
    fileLeft_ = got == 0 ? 0 : fileLeft_ - static_cast<std::size_t>(got);
    if (fileLeft_ == 0) {
      safe_ = end_;
    } else {
      for (const char* q = end_; q != fresh; --q)
        if (static_cast<unsigned char>(q[-1]) <= ' ') {
          safe_ = q;
          break;
        }
    }
    return got > 0;
  }

  // Words are parsed in the buffer: the word at p_ and the byte ending it
  // must be there. A separator ends before safe_ every word begun before it.
  void Complete()
  {
    if (p_ >= safe_) [[unlikely]]
      while (Fill() && p_ >= safe_) {
      }
  }

  void SkipSeparators()
  {
    for (;;) {
      while (p_ != end_ && static_cast<unsigned char>(*p_) <= ' ')
        ++p_;
      if (p_ != end_ || !Fill())
        return;
    }
  }

  static bool ToNumber(std::string_view word, double& value)
  {
    const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
    if (r.ec == std::errc() && r.ptr == word.data() + word.size())
      return true;
    return TryStrToFloat(word, value);  // signs, underflow and the empty word
  }

  // A decimal without exponent of at most 15 digits: the digits and the
  // power of ten are exact doubles, so one division rounds correctly and
  // gives what the general conversion gives.
  bool PlainDecimal(double& value)
  {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* s = p_;
    const bool negative = *s == '-';
    if (negative)
      ++s;
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = 0;
    for (; s != end_ && *s >= '0' && *s <= '9'; ++s, ++count)
      digits = digits * 10 + static_cast<std::uint64_t>(*s - '0');
    if (s != end_ && *s == '.')
      for (++s; s != end_ && *s >= '0' && *s <= '9'; ++s, ++count, ++decimals)
        digits = digits * 10 + static_cast<std::uint64_t>(*s - '0');
    if (count == 0 || count > 15 || (s != end_ && static_cast<unsigned char>(*s) > ' '))
      return false;
    const double v = static_cast<double>(digits) / kPow10[decimals];
    value = negative ? -v : v;
    p_ = s == end_ ? end_ : s + 1;
    return true;
  }

  struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
      if (fd >= 0)
        ::close(fd);
    }
  };

  std::string fileName_;
  Descriptor file_;  // closed also when the constructor throws
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t fileLeft_ = 0;  // bytes of the file not yet in the buffer
  const char* p_ = nullptr;     // the next byte to read
  const char* end_ = nullptr;   // the end of what the buffer holds
  const char* safe_ = nullptr;  // a word begun before it ends in the buffer
};

// The cells gathered before they are written out column by column: a few
// tens of KiB, in the first level of cache.
constexpr std::size_t kStagedCells = 4096;

// What the body gives beside the values.
struct AscBody {
  std::vector<std::string> colNames;
  std::vector<std::string> rowNames;
  std::vector<std::uint8_t> rowAttrib;
};

struct AscLayout {
  // Where a value could not be read: row, and column (0 for the class number).
  int errorRow = 0;
  int errorColumn = 0;
  int cols = 0;
  int rows = 0;
  bool rowAttributes = false;
  bool columnNames = false;
  bool rowNames = false;

  std::size_t Cells() const
  {
    return static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  }
};

// Reads the names and rows. Values and states go to values and states
// (column after column, every cell written) when given; without them the body
// is only checked, for a file too short to hold its counts.
int ReadAscRows(AscCursor& in, AscLayout& layout, AscBody& body, double* values,
                std::uint8_t* states)
{
  if (layout.columnNames) {
    // Past the end every name would be empty; the first value then fails.
    for (int c = 1; c <= layout.cols && !in.AtEnd(); ++c)
      body.colNames.push_back(in.Name());
  }
  const auto rows = static_cast<std::size_t>(layout.rows);
  const auto cols = static_cast<std::size_t>(layout.cols);
  if (values) {
    if (layout.rowAttributes)
      body.rowAttrib.reserve(rows);
    if (layout.rowNames)
      body.rowNames.reserve(rows);
  }
  // Rows are gathered as they stand in the file and written out a block at a
  // time, each column in one run: a row written straight into the columns
  // touches as many distant places as it has columns.
  const std::size_t blockRows = values ? std::clamp<std::size_t>(kStagedCells / cols, 1, rows) : 0;
  std::vector<double, TUnfilledAllocator<double>> stagedValues(blockRows * cols);
  std::vector<std::uint8_t, TUnfilledAllocator<std::uint8_t>> stagedStates(blockRows * cols);
  std::size_t staged = 0;
  std::size_t blockStart = 0;
  auto flush = [&] {
    for (std::size_t c = 0; c < cols; ++c) {
      double* const to = values + c * rows + blockStart;
      std::uint8_t* const toStates = states + c * rows + blockStart;
      for (std::size_t k = 0; k < staged; ++k) {
        to[k] = stagedValues[k * cols + c];
        toStates[k] = stagedStates[k * cols + c];
      }
    }
    blockStart += staged;
    staged = 0;
  };
  for (int r = 1; r <= layout.rows; ++r) {
    if (layout.rowAttributes) {
      double attrib = 0;
      std::uint8_t state = 0;
      if (!in.Value(attrib, state) || state != 0) {
        layout.errorRow = r;
        return 251;
      }
      if (values)
        body.rowAttrib.push_back(static_cast<std::uint8_t>(Round(attrib)));
    }
    if (layout.rowNames) {
      std::string name = in.Name();
      if (values)
        body.rowNames.push_back(std::move(name));
    }
    if (!values) {
      for (std::size_t c = 0; c < cols; ++c) {
        double value = 0;
        std::uint8_t state = 0;
        if (!in.Value(value, state)) {
          layout.errorRow = r;
          layout.errorColumn = static_cast<int>(c) + 1;
          return 250;
        }
      }
      continue;
    }
    double* const rowValues = stagedValues.data() + staged * cols;
    std::uint8_t* const rowStates = stagedStates.data() + staged * cols;
    for (std::size_t c = 0; c < cols; ++c)
      if (!in.Value(rowValues[c], rowStates[c])) {
        layout.errorRow = r;
        layout.errorColumn = static_cast<int>(c) + 1;
        return 250;
      }
    if (++staged == blockRows)
      flush();
  }
  if (staged != 0)
    flush();
  return 0;
}

// The block between "<VARTYPES>" and "</VARTYPES>": "<column> <type> <labels>"
// per line. A column or label id that is no integer raises EConvertError.
void ReadVarTypes(AscCursor& in, std::vector<ColumnScale>& scales)
{
  bool inBlock = false;
  while (!in.AtEnd()) {
    const std::string_view line = in.Line();
    const std::string upper = UpperCase(line);
    if (upper.find("</VARTYPES>") != std::string::npos)
      return;
    if (!inBlock) {
      inBlock = upper.find("<VARTYPES>") != std::string::npos;
      continue;
    }
    if (Trim(line).empty())
      continue;  // a blank line declares nothing
    const auto blank = line.find(' ');
    const int column = StrToInt(line.substr(0, blank));
    std::string_view rest = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    const auto typeEnd = rest.find(' ');
    const std::string_view typeName = rest.substr(0, typeEnd);
    rest = typeEnd == std::string_view::npos ? std::string_view() : rest.substr(typeEnd + 1);
    TMScaleType type = kInterval;
    if (SameText(typeName, MScaleTypeNames[kOrdinal]))
      type = kOrdinal;
    else if (SameText(typeName, MScaleTypeNames[kNominal]))
      type = kNominal;
    else if (SameText(typeName, MScaleTypeNames[kRatio]))
      type = kRatio;
    if (type == kInterval)
      continue;
    const bool known = column >= 1 && column <= static_cast<int>(scales.size());
    ColumnScale dummy;
    ColumnScale& scale = known ? scales[static_cast<std::size_t>(column - 1)] : dummy;
    scale.type = type;
    while (!rest.empty()) {
      const auto close = rest.find('>');
      if (close == std::string_view::npos)
        break;
      const std::string_view piece = rest.substr(0, close + 1);
      rest.remove_prefix(close + 1);
      const auto eq = piece.find('=');
      if (eq == std::string_view::npos)
        continue;
      const int id = StrToInt(piece.substr(1, eq - 1));
      // Ratio columns take no labels; ids outside 1..25 have no slot.
      if (type == kRatio || id < 1 || id > kLabelCount)
        continue;
      scale.labels.resize(kLabelCount);
      scale.labels[static_cast<std::size_t>(id - 1)] =
          Utf8Copy(piece.substr(eq + 1, close - eq - 1), 1, kLabelChars);
    }
  }
}

}  // namespace

void asc_reading::SetChunkBytes(std::size_t bytes)
{
  ascChunkBytes.store(bytes != 0 ? bytes : kAscChunkBytes, std::memory_order_relaxed);
}

void TDataTable::Adopt(Contents& contents)
{
  std::swap(*data_, contents);
  cols_ = data_->cols;
  rows_ = data_->rows;
}

int TDataTable::LoadFromASCFile(const std::string& fileName)
{
  const int oldColumns = cols_;
  const int oldRows = rows_;
  loadErrorRow_ = loadErrorColumn_ = 0;
  std::string comment;
  AscLayout layout;
  bool varTypes = false;
  int result = ReadHeaderOfASC(fileName, comment, layout.cols, layout.rows, layout.rowAttributes,
                               layout.columnNames, layout.rowNames, varTypes);
  // A table has at least one column and one row.
  if (result == 0 && layout.cols < 1)
    result = 255;
  if (result == 0 && layout.rows < 1)
    result = 254;
  if (result != 0) {
    FireResize(oldColumns, oldRows);
    return result;
  }

  // Everything is built aside and swapped in only when the whole file read.
  try {
    AscCursor in(fileName);
    in.SkipLines(4);
    AscBody body;
    // Every value takes a byte and all but the last a separator: a body too
    // short for the counts is only checked, so that the counts cannot make
    // us allocate what the file does not hold.
    if (layout.Cells() > in.Left() / 2 + 1) {
      result = ReadAscRows(in, layout, body, nullptr, nullptr);
      loadErrorRow_ = layout.errorRow;
      loadErrorColumn_ = layout.errorColumn;
      FireResize(oldColumns, oldRows);
      return result != 0 ? result : 250;
    }
    Contents loaded(layout.cols, layout.rows, false);
    auto matrix = std::make_unique<TMatrix>(nullptr);
    double* values = matrix->ResizeUnfilled(layout.cols, layout.rows);
    result = ReadAscRows(in, layout, body, values, loaded.states.data());
    if (result != 0) {
      loadErrorRow_ = layout.errorRow;
      loadErrorColumn_ = layout.errorColumn;
      FireResize(oldColumns, oldRows);
      return result;
    }
    if (varTypes)
      ReadVarTypes(in, loaded.scales);
    for (std::size_t c = 0; c < body.colNames.size(); ++c)
      loaded.colNames[c] = std::move(body.colNames[c]);
    if (layout.rowNames)
      loaded.rowNames = std::move(body.rowNames);  // one per row
    if (!body.rowAttrib.empty())
      loaded.rowAttrib = std::move(body.rowAttrib);

    matrix_ = std::move(matrix);
    HookMatrix();
    Adopt(loaded);
    comment_ = std::move(comment);
  } catch (const std::bad_alloc&) {
    NoMemory();
  } catch (const std::length_error&) {
    NoMemory();
  } catch (const EVRKMatrixError&) {
    NoMemory();
  }
  Changed();
  FireResize(oldColumns, oldRows);
  return 0;
}

}  // namespace vrk

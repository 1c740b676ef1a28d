// What screen readers learn about a hosted control: Qt asks the interfaces
// here, which ask the control (its role, name, value and description, a
// grid's cells and a page control's tabs).

#include "platform/controlhost.h"

#include "platform/comctrls.h"
#include "platform/controls.h"
#include "platform/controls_p.h"
#include "platform/grids.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

#include <map>
#include <utility>

namespace vrk {

namespace {

// Maps the control's own role to Qt's role; any role not listed here, including one added later to
// TAccessibleRole, falls back to Client, the same answer given when no control is hosted.
QAccessible::Role QtRole(TAccessibleRole role)
{
  switch (role) {
  case arClient: return QAccessible::Client;
  case arButton: return QAccessible::Button;
  case arCheckBox: return QAccessible::CheckBox;
  case arRadioButton: return QAccessible::RadioButton;
  case arLabel: return QAccessible::StaticText;
  case arEdit: return QAccessible::EditableText;
  case arSpinBox: return QAccessible::SpinBox;
  case arComboBox: return QAccessible::ComboBox;
  case arGroup: return QAccessible::Grouping;
  case arScrollBar: return QAccessible::ScrollBar;
  case arPageTabs: return QAccessible::PageTabList;
  case arTable: return QAccessible::Table;
  case arChart: return QAccessible::Chart;
  case arGraphic: return QAccessible::Graphic;
  case arProgressBar: return QAccessible::ProgressBar;
  case arMeter: return QAccessible::Indicator;
  case arLink: return QAccessible::Link;
  }
  return QAccessible::Client;
}

QString FromUtf8(const std::string& text)
{
  // Passes the size explicitly, so the whole string is converted, including any bytes after an
  // embedded NUL.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class THostAccessible;

// A part of a control that Qt has no object for and that holds no parts of
// its own: a grid cell, a page tab.
class TLeafAccessible : public QAccessibleInterface {
public:
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// One cell of a grid. Rows and columns count from the grid's first scrolling
// cell, as Qt's table interface expects; fixed cells are the headers.
class TGridCellAccessible final : public TLeafAccessible, public QAccessibleTableCellInterface {
public:
  // col and row are grid coordinates that include the fixed cells, not the table indexes Qt uses;
  // columnIndex() and rowIndex() convert them.
  TGridCellAccessible(THostAccessible* table, int col, int row) : table_(table), col_(col), row_(row) {}

  bool isValid() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override
  {
    return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
  }

  bool isSelected() const override;
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override;
  int columnIndex() const override;
  int rowIndex() const override;
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override;

private:
  THostAccessible* table_;
  int col_;  // grid column
  int row_;  // grid row
};

// One tab of a page control, as Qt's own tab bars show theirs: named by its
// page, selected while its page shows.
class TPageTabAccessible final : public TLeafAccessible {
public:
  TPageTabAccessible(THostAccessible* tabs, int index) : tabs_(tabs), index_(index) {}

  // A tab stays registered after its page is removed, so validity is checked against the live page
  // count on each call.
  bool isValid() const override { return Page() != nullptr; }
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text t) const override
  {
    const TTabSheet* page = Page();
    return page && t == QAccessible::Name ? FromUtf8(page->AccessibleName()) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override;

private:
  TTabSheet* Page() const;
  THostAccessible* tabs_;
  int index_;
};

// The text of a Qt label anywhere in the window whose buddy is widget or a
// widget that hands widget its focus (a form's wrapper of the control),
// without its "&" marks. Qt itself looks at the widget's siblings only.
QString BuddyLabelText(const QWidget* widget)
{
  const QWidget* window = widget->window();
  for (const QLabel* label : window->findChildren<QLabel*>())
    if (label->buddy() && (label->buddy() == widget || label->buddy()->focusProxy() == widget)) {
      QString text = label->text();
      // Doubled ampersands are parked as \x01 while single mnemonic marks are stripped, then
      // restored as one literal ampersand; for example "Save && &Close" becomes "Save & Close".
      text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
      text.remove(QLatin1Char('&'));
      text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
      return text;
    }
  return {};
}

// Qt's interface for a host widget. It also serves as the table interface when a grid is hosted
// and as the value interface when the control reports a range. Grid cells and page tabs are
// created lazily and cached here.
class THostAccessible final : public QAccessibleWidget, public QAccessibleTableInterface,
                              public QAccessibleValueInterface {
public:
  explicit THostAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

  ~THostAccessible() override
  {
    // Cells and tabs are registered with QAccessible by Id, so they are released through Qt rather
    // than deleted directly.
    for (auto& [at, id] : cells_)
      QAccessible::deleteAccessibleInterface(id);
    for (auto& [at, id] : tabs_)
      QAccessible::deleteAccessibleInterface(id);
  }

  TControl* Control() const { return HostedControl(widget()); }
  TCustomGrid* Grid() const { return dynamic_cast<TCustomGrid*>(Control()); }
  TPageControl* Pages() const { return dynamic_cast<TPageControl*>(Control()); }

  // Turns invalid once the control is destroyed, even while its widget still exists.
  bool isValid() const override { return QAccessibleWidget::isValid() && Control(); }

  QAccessible::Role role() const override
  {
    const TControl* control = Control();
    return control ? QtRole(control->AccessibleRole()) : QAccessible::Client;
  }

  QAccessible::State state() const override
  {
    QAccessible::State s = QAccessibleWidget::state();
    // Reports focus when either Qt or the control says it has it.
    if (auto* win = dynamic_cast<TWinControl*>(Control()))
      s.focused = s.focused || win->Focused();
    // AccessibleChecked() below zero means the control cannot be checked; 1 means checked, and any
    // other non-negative value means unchecked.
    if (const TControl* control = Control(); control && control->AccessibleChecked() >= 0) {
      s.checkable = true;
      s.checked = control->AccessibleChecked() == 1;
    }
    return s;
  }

  QString text(QAccessible::Text t) const override
  {
    const TControl* control = Control();
    if (!control)
      return {};
    switch (t) {
    case QAccessible::Name: {
      // Name falls back in order: the control's own name, then Qt's usual widget text, then a
      // buddy label found anywhere in the window.
      QString name = FromUtf8(control->AccessibleName());
      if (name.isEmpty())
        name = QAccessibleWidget::text(t);
      return name.isEmpty() ? BuddyLabelText(widget()) : name;
    }
    case QAccessible::Value:
      return FromUtf8(control->AccessibleValue());
    case QAccessible::Description: {
      const QString description = FromUtf8(control->AccessibleDescription());
      return description.isEmpty() ? QAccessibleWidget::text(t) : description;
    }
    default:
      return QAccessibleWidget::text(t);
    }
  }

  void* interface_cast(QAccessible::InterfaceType type) override
  {
    // Screen readers see a table only for grids, and a value only when AccessibleRange() reports a
    // range, so plain controls expose neither.
    if (type == QAccessible::TableInterface && Grid())
      return static_cast<QAccessibleTableInterface*>(this);
    double low = 0;
    double high = 0;
    if (type == QAccessible::ValueInterface && Control() && Control()->AccessibleRange(low, high))
      return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // ---- Value: a bar's position within its range ----
  QVariant currentValue() const override
  {
    const TControl* control = Control();
    return control ? QVariant(QString::fromStdString(control->AccessibleValue()).toDouble()) : QVariant();
  }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return Range().second; }
  QVariant minimumValue() const override { return Range().first; }
  QVariant minimumStepSize() const override { return 1.0; }

  std::pair<double, double> Range() const
  {
    double low = 0;
    double high = 0;
    if (const TControl* control = Control())
      control->AccessibleRange(low, high);
    return {low, high};
  }

  // ---- Children: a grid's cells, row by row; a page control's tabs, then
  // its pages; else the child widgets ----
  int childCount() const override
  {
    // Counts fixed cells too, in grid coordinates; for example 3 rows by 4 columns gives 12
    // children.
    if (const TCustomGrid* grid = Grid())
      return grid->RowCount() * grid->ColCount();
    return TabCount() + QAccessibleWidget::childCount();
  }

  QAccessibleInterface* child(int index) const override
  {
    const TCustomGrid* grid = Grid();
    if (!grid) {
      if (index >= 0 && index < TabCount())
        return Tab(index);
      // Children after the tabs are shifted back to Qt's widget numbering; with 2 tabs, index 3 is
      // widget child 1.
      return QAccessibleWidget::child(index - TabCount());
    }
    if (index < 0 || index >= childCount())
      return nullptr;
    // Row-major split; with 5 columns, index 12 is column 2, row 2.
    return Cell(index % grid->ColCount(), index / grid->ColCount());
  }

  int indexOfChild(const QAccessibleInterface* child) const override
  {
    const TCustomGrid* grid = Grid();
    if (!grid) {
      for (const auto& [at, id] : tabs_)
        if (at < TabCount() && QAccessible::accessibleInterface(id) == child)
          return at;
      const int widget = QAccessibleWidget::indexOfChild(child);
      return widget < 0 ? -1 : widget + TabCount();
    }
    for (const auto& [at, id] : cells_)
      if (QAccessible::accessibleInterface(id) == child)
        return at.second * grid->ColCount() + at.first;
    return -1;
  }

  // ---- Table ----
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }

  QAccessibleInterface* cellAt(int row, int column) const override
  {
    const TCustomGrid* grid = Grid();
    if (!grid || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
      return nullptr;
    // Qt's indexes start after the fixed cells; with one fixed row and one fixed column, cellAt(0,
    // 0) is grid cell (1, 1).
    return Cell(column + grid->FixedCols(), row + grid->FixedRows());
  }

  int columnCount() const override
  {
    const TCustomGrid* grid = Grid();
    return grid ? grid->ColCount() - grid->FixedCols() : 0;
  }

  int rowCount() const override
  {
    const TCustomGrid* grid = Grid();
    return grid ? grid->RowCount() - grid->FixedRows() : 0;
  }

  // A column is described by its lowest heading cell (below a common
  // heading), a row by its first fixed cell (before attributes).
  QString columnDescription(int column) const override
  {
    const TCustomGrid* grid = Grid();
    if (!grid || grid->FixedRows() == 0)
      return {};
    // Uses the last fixed row, so with two heading rows the second one names the column.
    return FromUtf8(grid->AccessibleCellText(column + grid->FixedCols(), grid->FixedRows() - 1));
  }

  QString rowDescription(int row) const override
  {
    const TCustomGrid* grid = Grid();
    if (!grid || grid->FixedCols() == 0)
      return {};
    // Uses grid column 0, the first fixed column.
    return FromUtf8(grid->AccessibleCellText(0, row + grid->FixedRows()));
  }

  int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }

  QList<QAccessibleInterface*> selectedCells() const override
  {
    QList<QAccessibleInterface*> cells;
    const TCustomGrid* grid = Grid();
    if (!grid)
      return cells;
    // Selection is in grid coordinates; cells that fall in the fixed area give negative indexes,
    // so cellAt() returns null for them and they are left out.
    const TGridRect s = grid->Selection();
    for (int row = s.Top; row <= s.Bottom; ++row)
      for (int col = s.Left; col <= s.Right; ++col)
        if (QAccessibleInterface* cell = cellAt(row - grid->FixedRows(), col - grid->FixedCols()))
          cells.append(cell);
    return cells;
  }

  // Whole rows and columns are neither reported nor changed here; selectedCells() alone describes
  // the selection.
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

  // The cell at grid column col and row, made once and kept with the table.
  QAccessibleInterface* Cell(int col, int row) const
  {
    const auto at = std::make_pair(col, row);
    // Returns the same interface for the same cell every time, so indexOfChild() can find it by
    // identity. The cache lives in a mutable map so const queries can fill it.
    if (auto it = cells_.find(at); it != cells_.end())
      return QAccessible::accessibleInterface(it->second);
    auto* cell = new TGridCellAccessible(const_cast<THostAccessible*>(this), col, row);
    cells_[at] = QAccessible::registerAccessibleInterface(cell);
    return cell;
  }

  // Tabs of a page control (0 for other controls).
  int TabCount() const
  {
    const TPageControl* pages = Pages();
    return pages ? pages->PageCount() : 0;
  }

  // The tab of page index, made once and kept with the page control.
  QAccessibleInterface* Tab(int index) const
  {
    // Cached by page index, like cells, so repeated child() calls give the same object.
    if (auto it = tabs_.find(index); it != tabs_.end())
      return QAccessible::accessibleInterface(it->second);
    auto* tab = new TPageTabAccessible(const_cast<THostAccessible*>(this), index);
    tabs_[index] = QAccessible::registerAccessibleInterface(tab);
    return tab;
  }

private:
  // Keyed by (grid column, grid row). Entries are never removed while the table lives, even when
  // the grid shrinks.
  mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
  mutable std::map<int, QAccessible::Id> tabs_;
};

TTabSheet* TPageTabAccessible::Page() const
{
  const TPageControl* pages = tabs_->Pages();
  // An index past the current page count gives null, which makes the tab invalid and empties its
  // text.
  return pages && index_ < pages->PageCount() ? pages->Pages(index_) : nullptr;
}

QAccessibleInterface* TPageTabAccessible::parent() const { return tabs_; }

QRect TPageTabAccessible::rect() const
{
  const TPageControl* pages = tabs_->Pages();
  if (!pages || index_ >= pages->PageCount())
    return {};
  const TRect r = pages->TabRect(index_);
  // TabRect is relative to the control, so it is shifted by the host's rect, which Qt gives in
  // screen coordinates.
  const QPoint origin = tabs_->rect().topLeft();
  return QRect(origin.x() + r.Left, origin.y() + r.Top, r.Width(), r.Height());
}

QAccessible::State TPageTabAccessible::state() const
{
  QAccessible::State s;
  const TTabSheet* page = Page();
  if (!page) {
    // A tab whose page is gone reports only invalid, with no selection or focus.
    s.invalid = true;
    return s;
  }
  const bool shown = page->PageControl()->ActivePage() == page;
  s.selectable = true;
  s.focusable = true;
  s.selected = shown;
  // Only the shown page's tab can be focused, and only while the page control itself has focus.
  s.focused = shown && page->PageControl()->Focused();
  s.invisible = !page->TabVisible();
  return s;
}

bool TGridCellAccessible::isValid() const
{
  const TCustomGrid* grid = table_->Grid();
  // Cells made before the grid shrank stop being valid instead of reading outside the grid.
  return grid && col_ < grid->ColCount() && row_ < grid->RowCount();
}

QAccessibleInterface* TGridCellAccessible::parent() const { return table_; }
QAccessibleInterface* TGridCellAccessible::table() const { return table_; }

QString TGridCellAccessible::text(QAccessible::Text t) const
{
  const TCustomGrid* grid = table_->Grid();
  // Name and Value both give the cell's text; other text kinds are empty.
  if (!grid || (t != QAccessible::Name && t != QAccessible::Value))
    return {};
  return FromUtf8(grid->AccessibleCellText(col_, row_));
}

QRect TGridCellAccessible::rect() const
{
  const TCustomGrid* grid = table_->Grid();
  if (!grid)
    return {};
  const TRect r = grid->CellRect(col_, row_);
  const QPoint origin = table_->rect().topLeft();
  return QRect(origin.x() + r.Left, origin.y() + r.Top, r.Width(), r.Height());
}

QAccessible::Role TGridCellAccessible::role() const
{
  const TCustomGrid* grid = table_->Grid();
  // Fixed rows are tested first, so a corner cell in both a fixed row and a fixed column counts as
  // a column header.
  if (grid && row_ < grid->FixedRows())
    return QAccessible::ColumnHeader;
  if (grid && col_ < grid->FixedCols())
    return QAccessible::RowHeader;
  if (grid && grid->AccessibleCellChecked(col_, row_) >= 0)
    return QAccessible::CheckBox;
  return QAccessible::Cell;
}

QAccessible::State TGridCellAccessible::state() const
{
  QAccessible::State s;
  const TCustomGrid* grid = table_->Grid();
  if (!grid)
    return s;
  if (const int checked = grid->AccessibleCellChecked(col_, row_); checked >= 0) {
    s.checkable = true;
    s.checked = checked == 1;
  }
  s.selectable = true;
  s.selected = isSelected();
  s.focused = grid->Col() == col_ && grid->Row() == row_ && grid->Focused();
  // A cell whose rect has zero width is reported invisible.
  s.invisible = grid->CellRect(col_, row_).Width() == 0;
  return s;
}

bool TGridCellAccessible::isSelected() const
{
  const TCustomGrid* grid = table_->Grid();
  if (!grid)
    return false;
  const TGridRect s = grid->Selection();
  return col_ >= s.Left && col_ <= s.Right && row_ >= s.Top && row_ <= s.Bottom;
}

QList<QAccessibleInterface*> TGridCellAccessible::columnHeaderCells() const
{
  QList<QAccessibleInterface*> cells;
  if (const TCustomGrid* grid = table_->Grid())
    for (int row = 0; row < grid->FixedRows(); ++row)
      cells.append(table_->Cell(col_, row));
  return cells;
}

QList<QAccessibleInterface*> TGridCellAccessible::rowHeaderCells() const
{
  QList<QAccessibleInterface*> cells;
  if (const TCustomGrid* grid = table_->Grid())
    for (int col = 0; col < grid->FixedCols(); ++col)
      cells.append(table_->Cell(col, row_));
  return cells;
}

int TGridCellAccessible::columnIndex() const
{
  const TCustomGrid* grid = table_->Grid();
  // Header cells get negative indexes; with one fixed column, grid column 0 gives -1.
  return grid ? col_ - grid->FixedCols() : -1;
}

int TGridCellAccessible::rowIndex() const
{
  const TCustomGrid* grid = table_->Grid();
  return grid ? row_ - grid->FixedRows() : -1;
}

QAccessibleInterface* HostAccessibleFactory(const QString&, QObject* object)
{
  auto* widget = qobject_cast<QWidget*>(object);
  // Returning null for other widgets leaves them to Qt's other factories.
  if (!widget || !HostedControl(widget))
    return nullptr;
  return new THostAccessible(widget);
}

}  // namespace

void SendAccessibilityEvent(QWidget* widget, TAccessibleEvent what)
{
  // Does nothing while no assistive technology is listening, so callers may send events freely.
  if (!QAccessible::isActive() || !widget)
    return;
  switch (what) {
  case aeValueChanged: {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface)
      break;
    const QVariant value =
        iface->valueInterface() ? iface->valueInterface()->currentValue() : QVariant(iface->text(QAccessible::Value));
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
    break;
  }
  case aeSelectionChanged: {
    // A page control names the tab now chosen, and the reader follows the
    // focus to it when the tabs hold the focus.
    QAccessibleEvent event(widget, QAccessible::Selection);
    if (const auto* pages = dynamic_cast<const TPageControl*>(HostedControl(widget))) {
      const int index = pages->ActivePageIndex();
      // With no active page, no selection event is sent at all.
      if (index < 0)
        break;
      // The page index is also the child index, because tabs come first in the host's child order.
      event.setChild(index);
      if (pages->Focused()) {
        QAccessibleEvent focus(widget, QAccessible::Focus);
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
      }
    }
    QAccessible::updateAccessibility(&event);
    break;
  }
  case aeNameChanged: {
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    break;
  }
  case aeCurrentCellMoved: {
    const auto* grid = dynamic_cast<const TCustomGrid*>(HostedControl(widget));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    QAccessibleTableInterface* table = iface ? iface->tableInterface() : nullptr;
    // Cell focus is announced only when the grid widget itself has Qt focus.
    if (!grid || !table || !widget->hasFocus())
      break;
    // The reader follows the focus from cell to cell.
    if (QAccessibleInterface* cell = table->cellAt(grid->Row() - grid->FixedRows(), grid->Col() - grid->FixedCols())) {
      QAccessibleEvent event(cell, QAccessible::Focus);
      QAccessible::updateAccessibility(&event);
    }
    break;
  }
  }
}

void InstallHostAccessibility()
{
  // Because a local static is initialized only once, even across threads, repeated calls install
  // the factory a single time.
  static const bool installed = [] {
    QAccessible::installFactory(HostAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace vrk

/*
 * Keeps a per-row sum of what each row of a grid showed at its last paint, so that a later change
 * repaints only rows whose sum now differs. Note records the sums, the top row and the setup sum.
 * InvalidateChanged checks the grid still has that top row and setup, and returns false otherwise
 * so the caller repaints everything.
 */
#include "controls/shownrows_p.h"

namespace vrk {

void TShownRows::Note(const TCustomGrid& grid, const TRowSum& row, std::uint64_t setup)
{
  const TRect painted = grid.PaintedRect();
  const bool whole = painted == Rect(0, 0, grid.Width(), grid.Height());
  const int top = grid.TopRow();
  if (whole || top_ != top || setup_ != setup) {
    if (!whole) {
      top_ = -1;  // a part painted over another layout: nothing known
      return;
    }
    rows_.clear();
    top_ = top;
    setup_ = setup;
  }
  const int count = grid.VisibleRowCount() + 1;
  rows_.resize(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    const TRect cell = grid.CellRect(0, top + i);
    // On a partial paint with the same top row and setup, only rows crossing the painted rectangle
    // get new sums. The other rows keep the sums from the earlier paint.
    if (whole || (cell.Bottom > painted.Top && cell.Top < painted.Bottom))
      rows_[static_cast<std::size_t>(i)] = row(top + i);
  }
}

bool TShownRows::InvalidateChanged(TCustomGrid& grid, const TRowSum& row, std::uint64_t setup) const
{
  if (top_ < 0 || top_ != grid.TopRow() || setup_ != setup)
    return false;
  const int right = grid.GridArea().Right;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const int r = top_ + static_cast<int>(i);
    if (row(r) == rows_[i])
      continue;
    const TRect cell = grid.CellRect(0, r);
    if (!IsRectEmpty(cell))
      grid.InvalidateRect(Rect(0, cell.Top, right, cell.Bottom + grid.GridLineWidth()));
  }
  return true;
}

}  // namespace vrk

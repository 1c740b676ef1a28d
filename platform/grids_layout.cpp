#include "platform/grids.h"

#include <algorithm>

namespace vrk {

namespace {

// The breadth of the grid's scroll bars.
constexpr int kScrollBarBreadth = 16;

}  // namespace

TPoint TCustomGrid::MinimumSize() const
{
  // The fixed parts and the first scrolling column and row, each with its line.
  int width = 0;
  for (int col = 0; col <= std::min(FixedCols(), ColCount() - 1); ++col)
    width += ColWidths(col) + GridLineWidth();
  int height = 0;
  for (int row = 0; row <= std::min(FixedRows(), RowCount() - 1); ++row)
    height += RowHeights(row) + GridLineWidth();
  if (ScrollBars() == ssVertical || ScrollBars() == ssBoth)
    width += kScrollBarBreadth;
  if (ScrollBars() == ssHorizontal || ScrollBars() == ssBoth)
    height += kScrollBarBreadth;
  const int border = BorderStyle() == bsNone ? 0 : 2;
  return Point(width + border, height + border);
}

}  // namespace vrk

/*
 * Gives accessible text for a grid position: data cells give their cell text, grid row 0 gives
 * column names, grid column 0 gives row names, anything else nothing.
 */
#include "controls/ntabed.h"

namespace vrk {

std::string TNTabEd::AccessibleCellText(int col, int row) const
{
  const int c = col - h_;
  const int r = row - v_;
  const bool dataCol = c >= 1 && c <= NrOfColumns();
  const bool dataRow = r >= 1 && r <= NrOfRows();
  if (dataCol && dataRow)
    return CellText(c, r);
  if (dataCol && row == 0)
    return ColName(c);
  if (dataRow && col == 0)
    return RowName(r);
  return {};
}

}  // namespace vrk

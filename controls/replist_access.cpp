/*
 * Turns the accessible view's zero-based cell coordinates into the list's one-based data
 * coordinates, answering with header text, masked or plain cell text, or a check state. With two
 * head rows, row 2 gives data row 1.
 */
#include "controls/replist.h"

namespace vrk {

std::string TReportListView::AccessibleCellText(int col, int row) const
{
  const int dataCol = col + 1;
  if (commonHdVisible_ && row == 0)
    return CommonHeader();
  if (row == ColumnHeaderRow())
    return GetColName(dataCol);
  const int dataRow = row - CountHeadRows() + 1;
  if (dataRow < 1 || dataRow > NrOfRows())
    return {};
  // Cells of password columns always read as six asterisks, whatever they hold.
  return GetColumnIsPwd(dataCol) ? std::string("******") : GetElem(dataCol, dataRow);
}

int TReportListView::AccessibleCellChecked(int col, int row) const
{
  const int dataCol = col + 1;
  const int dataRow = row - CountHeadRows() + 1;
  // -1 means no check box: the cell lies outside the data or its column has none; 1 and 0 are
  // checked and unchecked.
  if (dataRow < 1 || dataRow > NrOfRows() || dataCol < 1 || dataCol > NrOfColumns() || !GetCheckedCol(dataCol))
    return -1;
  return GetElemChecked(dataCol, dataRow) ? 1 : 0;
}

}  // namespace vrk

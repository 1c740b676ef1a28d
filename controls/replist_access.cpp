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
  return GetColumnIsPwd(dataCol) ? std::string("******") : GetElem(dataCol, dataRow);
}

}  // namespace vrk

// Following the list's strings as a program adds rows and fills them: their
// change event does not say which cells changed, so the rows in view are
// summed up as painted (TShownRows).
#include "controls/replist.h"

#include "controls/shownrows_p.h"

namespace vrk {

// The texts and attribute of a data row in view; 0 for heading rows and past the last.
std::uint64_t TReportListView::RowSignature(int gridRow) const
{
  const int r = gridRow - CountHeadRows() + 1;
  if (r < 1 || r > NrOfRows())
    return 0;
  const TStringArray& cells = *data_->Cells();
  std::uint64_t h = TShownRows::Mix(0, cells.GetRowAttrib(r) + 1u);
  for (int c = 1; c <= NrOfColumns(); ++c)
    h = TShownRows::Mix(h, TShownRows::Text(cells.GetString(c, r)));
  return h;
}

// What every row shows alike: the columns, their headings and how they show.
std::uint64_t TReportListView::SetupSignature() const
{
  std::uint64_t h = TShownRows::Mix(TShownRows::Mix(static_cast<std::uint64_t>(LeftCol()),
                                                    static_cast<std::uint64_t>(NrOfColumns())),
                                    TShownRows::Text(GetCommonHeader()));
  for (int c = 1; c <= NrOfColumns(); ++c) {
    h = TShownRows::Mix(TShownRows::Mix(h, TShownRows::Text(GetColName(c))), TShownRows::Text(GetColumnFormat(c)));
    h = TShownRows::Mix(h, static_cast<std::uint64_t>(GetCheckedCol(c)) * 2 + GetColumnIsPwd(c));
  }
  return h;
}

void TReportListView::NoteShownRows()
{
  if (Canvas() != ControlBitmap()->Canvas())
    return;  // a figure: the picture on screen is another
  shownRows_->Note(*this, [this](int row) { return RowSignature(row); }, SetupSignature());
}

bool TReportListView::InvalidateChangedRows()
{
  return shownRows_->InvalidateChanged(*this, [this](int row) { return RowSignature(row); }, SetupSignature());
}

}  // namespace vrk

// Following a table that changes a few rows at a time (a program appending
// measurements, say): the table's change event does not say which cells
// changed, so the rows in view are summed up as painted (TShownRows).
#include "controls/ntabed.h"

#include <algorithm>
#include <bit>

#include "controls/shownrows_p.h"

namespace vrk {

// The values, states, name and attribute of a data row in view, over the
// columns in view; 0 past the last row.
std::uint64_t TNTabEd::RowSignature(int gridRow) const
{
  const int r = gridRow - v_;
  if (r < 1 || r > NrOfRows())
    return 0;
  std::uint64_t h = TShownRows::Mix(TShownRows::Text(RowName(r)), RowAttrib(r) + 1u);
  const int last = std::min(NrOfColumns(), LeftCol() - h_ + VisibleColCount() + 1);
  for (int c = std::max(LeftCol() - h_, 1); c <= last; ++c)
    h = TShownRows::Mix(TShownRows::Mix(h, std::bit_cast<std::uint64_t>(table_->Matrix()->GetVal(c, r))),
                        GetCellState(c, r));
  return h;
}

// What every row shows alike: the columns in view, their headings and formats.
std::uint64_t TNTabEd::SetupSignature() const
{
  std::uint64_t h = TShownRows::Mix(TShownRows::Mix(static_cast<std::uint64_t>(LeftCol()),
                                                    static_cast<std::uint64_t>(NrOfColumns())),
                                    static_cast<std::uint64_t>(numWidth_));
  const int last = std::min(NrOfColumns(), LeftCol() - h_ + VisibleColCount() + 1);
  for (int c = std::max(LeftCol() - h_, 1); c <= last; ++c) {
    h = TShownRows::Mix(TShownRows::Mix(h, TShownRows::Text(ColName(c))), ColAttrib(c));
    h = TShownRows::Mix(TShownRows::Mix(h, static_cast<std::uint64_t>(table_->GetMScaleType(c))),
                        static_cast<std::uint64_t>(DecPlaces(c) + 128));
  }
  return h;
}

void TNTabEd::NoteShownRows()
{
  if (Canvas() != ControlBitmap()->Canvas())
    return;  // a figure: the picture on screen is another
  shownRows_->Note(*this, [this](int row) { return RowSignature(row); }, SetupSignature());
}

bool TNTabEd::InvalidateChangedRows()
{
  return shownRows_->InvalidateChanged(*this, [this](int row) { return RowSignature(row); }, SetupSignature());
}

}  // namespace vrk

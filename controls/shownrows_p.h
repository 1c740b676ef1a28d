// What each row in view of a grid showed when it was last painted, summed
// up, so that a change event that does not say which cells changed (a data
// table's, a string array's) repaints only the rows whose sum differs.
#ifndef VRK_CONTROLS_SHOWNROWS_P_H
#define VRK_CONTROLS_SHOWNROWS_P_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/grids.h"

namespace vrk {

// The sum of one grid row as shown; 0 for a row past the last.
using TRowSum = std::function<std::uint64_t(int gridRow)>;

class TShownRows {
public:
  // After a paint of the grid's own picture: the rows it drew. setup sums
  // up what all rows show alike (headings, formats, the columns in view).
  void Note(const TCustomGrid& grid, const TRowSum& row, std::uint64_t setup);
  // Marks stale the rows in view whose sum changed; false when nothing is
  // known of what is shown or the setup changed (all is stale then).
  bool InvalidateChanged(TCustomGrid& grid, const TRowSum& row, std::uint64_t setup) const;

  static std::uint64_t Mix(std::uint64_t h, std::uint64_t v)
  {
    return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
  }
  static std::uint64_t Text(const std::string& s) { return std::hash<std::string>{}(s); }

private:
  std::vector<std::uint64_t> rows_;  // by grid row from top_ on
  int top_ = -1;
  std::uint64_t setup_ = 0;
};

}  // namespace vrk

#endif

#pragma once

// The events of the numeric containers recorded, for the tests of their
// sorts and changes.
#include <cstdint>
#include <vector>

#include "numerics/vector.h"

namespace vrk::testsupport {

// One exchange a sort reports through OnSortExchange.
struct Exchange {
  int what, index1, index2, first, last;
  bool operator==(const Exchange&) const = default;
};

// Counts a container's OnChange events and records the exchanges its sorts
// report; it must not move while it listens.
struct EventLog {
  int changes = 0;
  std::vector<Exchange> exchanges;

  template <class Container>
  void Listen(Container& container)
  {
    container.OnChange = [this](TObject*) { ++changes; };
    container.OnSortExchange = [this](TObject*, std::uint8_t what, int i1, int i2, int first, int last) {
      exchanges.push_back({what, i1, i2, first, last});
    };
  }
};

// The elements of a vector in order.
inline std::vector<double> Values(const TVector& v)
{
  std::vector<double> out;
  for (int i = 1; i <= v.NrOfElem(); ++i)
    out.push_back(v.GetVal(i));
  return out;
}

}  // namespace vrk::testsupport

// World files: the six numbers beside a map image, read by ParseWorldFile.
#include "fuzz.h"

#include <cmath>

#include "geo/georaster_p.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::detail::TWorldFile w{};
  try {
    w = vrk::detail::ParseWorldFile(vrk::fuzz::Text(data, size), "fuzz.tfw", "");
  } catch (const vrk::EVRKGeoMapError&) {
    return 0;
  }
  // What is taken places pixels of some size somewhere.
  for (const double v : w)
    vrk::fuzz::Require(std::isfinite(v));
  vrk::fuzz::Require(w[0] * w[3] - w[1] * w[2] != 0);
  return 0;
}

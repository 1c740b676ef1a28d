#pragma once

// What the readers of the map's calibration, landmark and symbol files share
// (the map's own, not installed).

#include <functional>
#include <string>
#include <string_view>

#include "platform/textfile.h"

namespace vrk::detail {

// The tags of the map's files; one list, so that each reader sees the
// elements of the others as known ones and passes over them.
enum GeoMapTag {
  tgGeoMap, tgGeoMapEnd, tgCalLine, tgCorners, tgResolution, tgLandmarks, tgLandmarksEnd,
  tgLandmark, tgCalQuads, tgSymbols, tgSymbolsEnd, tgSymbol, tgGeoRef, tgInvalid
};
inline constexpr std::string_view kGeoMapTags[] = {
    "geomap",   "/geomap",  "calline",   "corners",    "resolution", "gmlandmarks", "/gmlandmarks",
    "landmark", "calquads", "lmsymbols", "/lmsymbols", "symbol",     "georef",      "invalidtag"};

// Opens a text file for reading and hands it to read; false when the file is
// missing or cannot be opened.
bool ReadTextFile(const std::string& fileName, const std::function<bool(TextFile& f)>& read);

// Hands the attributes of each element tag up to the root's end tag to take,
// which answers false for a malformed element. False when take does, or when
// the file ends before the root's end tag; an unknown tag ends the list.
bool ReadStateElements(TextFile& f, GeoMapTag element, GeoMapTag end,
                       const std::function<bool(const std::string& attributes)>& take);

}  // namespace vrk::detail

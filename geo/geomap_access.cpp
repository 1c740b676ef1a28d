// What the map tells layouts (its smallest useful size) and screen readers
// (the image, its calibration and the area in view).
#include "geo/geomap.h"

#include "platform/fileutils.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <string>

namespace vrk {

namespace {

std::string Degrees(double value) { return FormatFloat("0.00", value); }

}  // namespace

std::string TGeoMap::CaptionForAccessibility() const
{
  return MapImgName().empty() ? std::string() : "Map " + ExtractFileName(MapImgName());
}

std::string TGeoMap::AccessibleDescription() const
{
  if (MapWidth() <= 0 || MapHeight() <= 0)
    return EmptyMsg().empty() ? std::string("No map") : EmptyMsg();
  std::string text = "Map image " + std::to_string(MapWidth()) + " x " + std::to_string(MapHeight()) + " pixels";
  if (!Calibration().CalibrationValid())
    return text + ", not calibrated";
  text += ", calibrated (" + std::string(CalibModelNames[CalibModel()]) + ")";
  // The corners of the control, as far as the model places them.
  const TPoint a = ControlToMapImage(Point(0, 0));
  const TPoint b = ControlToMapImage(Point(std::max(Width() - 1, 0), std::max(Height() - 1, 0)));
  bool v1 = false, v2 = false, v3 = false, v4 = false;
  const double lat1 = CalcLatitude(a.X, a.Y, v1);
  const double lon1 = CalcLongitude(a.X, a.Y, v2);
  const double lat2 = CalcLatitude(b.X, b.Y, v3);
  const double lon2 = CalcLongitude(b.X, b.Y, v4);
  if (v1 && v2 && v3 && v4)
    text += "; in view latitude " + Degrees(std::min(lat1, lat2)) + " to " + Degrees(std::max(lat1, lat2)) +
            ", longitude " + Degrees(std::min(lon1, lon2)) + " to " + Degrees(std::max(lon1, lon2));
  return text;
}

TPoint TGeoMap::MinimumSize() const
{
  // A small piece of the image, or a line of the empty map's message (which
  // wraps).
  const TPoint line = TextExtent("Mg");
  return Point(64, std::max(line.Y + 8, 48));
}

}  // namespace vrk

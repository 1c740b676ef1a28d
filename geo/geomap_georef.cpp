// The map control's georeferenced images: a picture and the calibration its
// georeference gives, taken together.

#include "geo/geomap.h"
#include "geo/georaster_p.h"

#include <cmath>

#include "base/filesys.h"
#include "platform/fileutils.h"

namespace vrk {

void TGeoMap::SetMaxGeorefError(double pixels)
{
  if (pixels >= 0)
    maxGeorefError_ = pixels;
}

bool TGeoMap::LoadGeoMapImage(const std::string& fileName)
{
  const std::string prefix = calib_->MessagePrefix();
  if (!FileExists(fileName))
    throw EVRKGeoMapError(prefix + "the map image \"" + fileName + "\" does not exist");
  // The georeference is read and fitted before the map changes, and the
  // picture taken last, so that a failure keeps the map shown.
  const detail::TGeoRaster raster = detail::ReadGeoRaster(fileName, prefix);
  TCalibData data;
  data.MapImageName = fileName;
  data.Caption = StripExtension(ExtractFileName(fileName));
  const TCalibModel model = detail::FitGrid(raster, fileName, prefix, maxGeorefError_, data);
  SetMapImgName(fileName);
  // A map without a georeference keeps the model the user chose.
  calib_->Assign(data, raster.Georeferenced ? model : calib_->CalibModel());
  calib_->CalcExtentsAndResolution();
  RequestPaint();
  return raster.Georeferenced;
}

}  // namespace vrk

// Map calibration files: ParseCalibData from a stream and from a file, and
// TGeoCalibration's reader, whose calibration is then fitted, used to convert
// places and written again; what it writes reads back and writes the same.
#include "fuzz.h"

#include "geo/geomap.h"

namespace {

// Writes the calibration as XML under the id "fuzz" and returns the stream's bytes as text, so
// that two calibrations can be compared by what they write.
std::string Saved(vrk::TGeoCalibration& cal)
{
  vrk::TMemoryStream out;
  cal.SaveCalDataAsXML(out, "fuzz");
  return {static_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::TMemoryStream stream;
  // Each input is parsed with an empty id and with "seed", the id the seeds are written under; the
  // stream is refilled each time because the previous parse moved its position.
  for (const char* id : {"", "seed"}) {
    vrk::TCalibData d;
    vrk::TCalibModel m = vrk::cmBiquadraticPn;
    try {
      vrk::fuzz::MemoryStreamOf(stream, data, size);
      // On success both counts must lie between 0 and their kMax limits.
      if (vrk::ParseCalibData(&stream, id, d, m))
        vrk::fuzz::Require(d.NumCalQuads >= 0 && d.NumCalQuads <= vrk::kMaxCalQuads &&
                           d.NumGratLines >= 0 && d.NumGratLines <= vrk::kMaxGratLines);
    } catch (const vrk::EVRKGeoMapError&) {
    }
  }
  // The file-name form of ParseCalibData is driven as well; a geo map error from either form ends
  // only that attempt.
  try {
    vrk::TCalibData d;
    vrk::TCalibModel m = vrk::cmBiquadraticPn;
    vrk::ParseCalibData(vrk::fuzz::ScratchFile(data, size, ".xml"), "", d, m);
  } catch (const vrk::EVRKGeoMapError&) {
  }

  vrk::TGeoCalibration cal;
  cal.SetMapSize(640, 480);
  bool loaded = false;
  try {
    vrk::fuzz::MemoryStreamOf(stream, data, size);
    loaded = cal.LoadCalDataFromXML(stream, "");
  } catch (const vrk::EVRKGeoMapError&) {
  }
  if (!loaded)
    return 0;
  // Every model is fitted and converts, whatever the points are.
  for (const vrk::TCalibModel model :
       {vrk::cmParabolicIp, vrk::cmBiquadraticPn, vrk::cmConicConformal, vrk::cmMillerCylindrical}) {
    cal.SetCalibModel(model);
    bool valid = false;
    // The three pixels are the top-left corner, the centre and the bottom-right corner of the 640
    // x 480 map; each latitude and longitude found goes back to pixels, whatever valid says.
    for (const vrk::TPoint p : {vrk::TPoint{0, 0}, vrk::TPoint{320, 240}, vrk::TPoint{639, 479}}) {
      const double lat = cal.CalcLatitude(p, valid);
      const double lon = cal.CalcLongitude(p, valid);
      int x = 0, y = 0;
      cal.CalcPixelCoords(lat, lon, x, y);
    }
    double qx = 0, qy = 0;
    cal.CalibQuality(qx, qy);
  }
  // The loop leaves cmMillerCylindrical set, so that model is the one written.
  const std::string first = Saved(cal);
  vrk::TGeoCalibration back;
  back.SetMapSize(640, 480);
  vrk::fuzz::MemoryStreamOf(stream, reinterpret_cast<const std::uint8_t*>(first.data()), first.size());
  // The written text must load again under the id it was written with.
  vrk::fuzz::Require(back.LoadCalDataFromXML(stream, "fuzz"));
  // The corners and the resolution are derived and written rounded; the rest reads back exactly.
  vrk::TCalibData expected = cal.CalibData();
  // Taking these two fields from the reloaded data makes the equality below cover every other
  // field.
  expected.Corners = back.CalibData().Corners;
  expected.Resolution = back.CalibData().Resolution;
  vrk::fuzz::Require(back.CalibData() == expected);
  // Writing the reloaded calibration must give the first text exactly, so the written form stays
  // stable after one round.
  vrk::fuzz::Require(Saved(back) == first);
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  for (const vrk::TCalibModel model :
       {vrk::cmParabolicIp, vrk::cmBiquadraticPn, vrk::cmConicConformal, vrk::cmMillerCylindrical}) {
    vrk::TGeoCalibration cal;
    cal.SetMapSize(640, 480);
    vrk::TCalibData d;
    // The name and caption hold &, quotes, < and >, so the seeds carry XML escapes.
    d.MapImageName = "Maps/Alps & \"Jura\".jpg";
    d.Caption = "Seed <1:50'000>";
    d.NumGratLines = 2;
    d.GratLines[1] = vrk::TGratLine{vrk::gtlParallel, 46.25, 3, {}};
    d.GratLines[1].Points[1] = {10, 20};
    d.GratLines[1].Points[2] = {300, 25};
    d.GratLines[1].Points[3] = {600, 21};
    d.GratLines[2] = vrk::TGratLine{vrk::gtlMeridian, 7.5, 2, {}};
    d.GratLines[2].Points[1] = {5, 0};
    d.GratLines[2].Points[2] = {7, 479};
    d.NumCalQuads = 5;
    for (int i = 1; i <= 5; ++i)
      d.CalQuads[i] = vrk::TCalQuad{45.1 + i * 0.123456789, 6.0 - i / 3.0, 40 * i, 470 - 31 * i * (i % 3)};
    // Each of the four models gives its own seed file, named after CalibModelNames.
    cal.Assign(d, model);
    vrk::TMemoryStream out;
    cal.SaveCalDataAsXML(out, "seed");
    vrk::fuzz::WriteSeed(dir, "calib-" + std::string(vrk::CalibModelNames[model]) + ".xml",
                         std::string_view(static_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size())));
  }
}

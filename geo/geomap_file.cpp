// The calibration file (element set "geomap") and the generated blank map.

#include "geo/geomap.h"
#include "geo/geomap_p.h"
#include "geo/georaster_p.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <vector>

#include "base/filesys.h"
#include "base/streams.h"
#include "base/stringl.h"
#include "numerics/math1.h"
#include "platform/fileutils.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

using enum detail::GeoMapTag;
using detail::kGeoMapTags;

constexpr char kCaldataID[] = "VRK_geomap_caldata";
constexpr long long kMaxEmptyMapPixels = 38000000;

// ---- Writing -----------------------------------------------------------------------------

// A latitude or longitude with five decimals where that reads back to the
// same number, otherwise with as many as it takes; never in exponent form,
// which the reader of calibration points does not take.
std::string DegreesText(double v)
{
  // Decimals are tried from five upward, and the first text that ScanFPNum reads back to exactly v
  // is returned. Exponents are refused here, as ReadCalQuads refuses them, so the check matches
  // the reader. For example, 12.5 becomes "12.50000" on the first try.
  for (int decimals = 5; decimals <= 20; ++decimals) {
    const std::string s = strff(v, 1, decimals);
    int pos = 1;
    if (ScanFPNum(s, false, dsDot, pos) == v)
      return s;
  }
  // No count of decimals up to 20 read back exactly, so the twenty-decimal text is used anyway.
  return strff(v, 1, 20);
}

// The shortest text that reads back to the same number (C locale).
std::string ExactText(double v)
{
  char buffer[32];
  // to_chars without a format gives the shortest text that reads back to the same value, and it
  // ignores the locale. If it fails, the text is "0".
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// What a reader of the exact model's files sees first: readers from before
// that model stop at this graticule line's type with their message naming
// it, instead of taking the file's grid points for a point model.
constexpr char kExactGuardType[] = "georeference (a newer version of the program reads this map)";

// Builds the whole calibration document as lines without line endings; JoinLines adds CRLF, and
// the text-file and stream writers use their own. The element order is: root, the optional guard
// calline, corners, resolution, graticule lines, calquads, and georef last.
std::vector<std::string> CalDataLines(bool withHeader, const std::string& id,
                                      const TCalibData& d, TCalibModel model)
{
  std::vector<std::string> lines;
  if (withHeader)
    lines.push_back("<?xml version=\"1.0\"?>");
  lines.push_back("");
  lines.push_back("<!-- TGeoMap Calibration / VRK Component Suite -->");
  // The exact model is written only when a coordinate system is present; otherwise a georeference
  // model falls back to the name chosen below.
  const bool exact = model == cmGeoreference && !d.CoordSystem.empty();
  // Any model after cmMillerCylindrical, other than an exact georeference, is written under
  // cmBiquadraticPn's name. This relies on the enum order matching CalibModelNames.
  const std::string_view modelName = CalibModelNames[model <= cmMillerCylindrical || exact ? model : cmBiquadraticPn];
  // A negative or non-finite fit error is left out, and FindRoot then reads it back as -1.
  const std::string fitError =
      d.FitError >= 0 && std::isfinite(d.FitError) ? " fiterror=\"" + ExactText(d.FitError) + "\"" : std::string();
  // Version "2.0" marks the exact layout. FindRoot refuses only major versions above 2, so both
  // layouts stay readable.
  lines.push_back(std::string("<geomap sig=\"DARAVoriz\" vers=\"") + (exact ? "2.0" : "1.0") + "\" id=\"" +
                  EscapeXMLText(id) + "\" model=\"" + std::string(modelName) + "\" map=\"" +
                  EscapeXMLText(d.MapImageName) + "\" caption=\"" + EscapeXMLText(d.Caption) + "\"" + fitError + ">");
  if (exact) {
    // The guard is written as the first child. ReadCalLine compares the lowercased type with
    // kExactGuardType and skips it; that works because the constant contains no capital letters.
    lines.push_back(std::string("<calline type=\"") + kExactGuardType + "\" value=\"0\" npoints=\"0\">");
    lines.push_back("</calline>");
  }
  lines.push_back("<corners>");
  std::string corners;
  // Corners always use five fixed decimals. ReadCorners accepts them with a dot, and also in
  // exponent form.
  for (const TLatLong& c : d.Corners)
    corners += "[" + strff(c.Lat, 1, 5) + "," + strff(c.Long, 1, 5) + "] ";
  lines.push_back(corners);
  lines.push_back("</corners>");
  lines.push_back("<resolution>" + strff(d.Resolution, 1, 3) + "</resolution>");
  // Graticule lines and their points are one-based, from 1 to NumGratLines and from 1 to
  // NumPoints.
  for (int i = 1; i <= d.NumGratLines; ++i) {
    const TGratLine& l = d.GratLines[i];
    // Any kind other than gtlParallel is written as "meridian".
    lines.push_back(std::string("<calline type=\"") +
                    (l.Kind == gtlParallel ? "parallel" : "meridian") + "\" value=\"" +
                    FloatToStr(l.Value) + "\" npoints=\"" + IntToStr(l.NumPoints) + "\">");
    std::string points;
    for (int k = 1; k <= l.NumPoints; ++k)
      points += "[" + IntToStr(l.Points[k].X) + "," + IntToStr(l.Points[k].Y) + "] ";
    lines.push_back(points);
    lines.push_back("</calline>");
  }
  lines.push_back("<calquads npoints=\"" + IntToStr(d.NumCalQuads) + "\">");
  std::string quads;
  // Calibration points are one-based as well. Latitude and longitude go through DegreesText,
  // because the reader takes these two fields without exponents.
  for (int i = 1; i <= d.NumCalQuads; ++i) {
    const TCalQuad& q = d.CalQuads[i];
    quads += "[" + DegreesText(q.Lat) + "," + DegreesText(q.Long) + "," + IntToStr(q.X) + "," +
             IntToStr(q.Y) + "] ";
  }
  lines.push_back(quads);
  lines.push_back("</calquads>");
  // Last, so that a reader that does not know it has read the rest.
  if (!d.CoordSystem.empty()) {
    std::string transform;
    // The six transform numbers are joined by commas with no leading comma; ReadGeoRef fails
    // unless it finds exactly six fields.
    for (const double v : d.GeoTransform)
      transform += (transform.empty() ? "" : ",") + ExactText(v);
    // The size is written as "width,height", which ReadGeoRef splits into exactly two integers.
    lines.push_back("<georef transform=\"" + transform + "\" size=\"" + IntToStr(d.GeoWidth) + "," +
                    IntToStr(d.GeoHeight) + "\">");
    lines.push_back(EscapeXMLText(d.CoordSystem));
    lines.push_back("</georef>");
  }
  lines.push_back("</geomap>");
  return lines;
}

// Every line, the last one included, is followed by CRLF.
std::string JoinLines(const std::vector<std::string>& lines)
{
  std::string text;
  for (const std::string& l : lines)
    text += l + "\r\n";
  return text;
}

// ---- Reading -----------------------------------------------------------------------------

// Where a reader takes its lines (the search for the root) and then its elements.
class CalSource {
public:
  virtual ~CalSource() = default;
  virtual bool ReadLine(std::string& line) = 0;  // false at the end
  // Returns a tag value from kGeoMapTags, or tgInvalid for an unknown element or the end of input,
  // and fills in the element's attribute text and contents.
  virtual int ReadTag(std::string& attributes, std::string& contents) = 0;
  // Lets Read tell an unknown element in mid-input apart from input that ran out before the root's
  // end tag.
  virtual bool AtEnd() = 0;
};

class TextFileSource : public CalSource {
public:
  // Holds a reference only: the file must stay open for reading for as long as the source is used.
  explicit TextFileSource(TextFile& f) : f_(f) {}
  bool ReadLine(std::string& line) override
  {
    if (f_.Eof())
      return false;
    line = f_.ReadLn();
    return true;
  }
  int ReadTag(std::string& attributes, std::string& contents) override
  {
    return ReadNextTagInTextFile(f_, kGeoMapTags, attributes, contents);
  }
  bool AtEnd() override { return f_.Eof(); }

private:
  TextFile& f_;
};

class StreamSource : public CalSource {
public:
  explicit StreamSource(TStream& s) : s_(s) {}
  bool ReadLine(std::string& line) override
  {
    // The end is judged by Position against Size before each read, so ReadLnStream's own end flag
    // is not needed.
    if (s_.Position() >= s_.Size())
      return false;
    bool end = false;
    line = ReadLnStream(s_, end, 0);
    return true;
  }
  int ReadTag(std::string& attributes, std::string& contents) override
  {
    return ReadNextTagInStream(s_, kGeoMapTags, attributes, contents);
  }
  bool AtEnd() override { return s_.Position() >= s_.Size(); }

private:
  TStream& s_;
};

// Reads one calibration: FindRoot scans lines for the matching root start tag, then ReadTag
// delivers element after element until "</geomap>". Every error throws EVRKGeoMapError with the
// caller's prefix in front.
class Reader {
public:
  // prefix is kept by reference; every caller builds the Reader as a temporary within one
  // expression, so the string outlives it.
  Reader(CalSource& source, const std::string& prefix) : src_(source), prefix_(prefix) {}

  // Fills data and model only when the root was found and read whole.
  bool Read(const std::string& id, TCalibData& data, TCalibModel& model)
  {
    // Parsing fills these locals, so a throw or a false result leaves the caller's data and model
    // as they were.
    TCalibData d;
    TCalibModel m = cmBiquadraticPn;
    // The wanted id is lowercased to match FindRoot's lowercased root id, so the id comparison
    // ignores case; an empty id takes the first root found.
    if (!FindRoot(AnsiLowerCase(id), d, m))
      return false;
    std::string attributes, contents;
    for (;;) {
      const int tag = src_.ReadTag(attributes, contents);
      if (tag == tgGeoMapEnd)
        break;
      // An unknown element ends the calibration; running out of input before
      // the root's end tag means the data was cut short.
      if (tag == tgInvalid) {
        if (src_.AtEnd())
          Fail("calibration data ends before \"</geomap>\"");
        break;
      }
      switch (tag) {
      case tgCalLine:
        ReadCalLine(attributes, contents, d);
        break;
      case tgCorners:
        ReadCorners(contents, d);
        break;
      case tgResolution:
        // The resolution accepts either decimal separator, as graticule values do; all other reals
        // take only a dot.
        d.Resolution = Real(Trim(contents), true, dsBoth);
        break;
      case tgCalQuads:
        ReadCalQuads(attributes, contents, d);
        break;
      case tgGeoRef:
        ReadGeoRef(attributes, contents, d);
        break;
      default:
        break;  // elements of the landmark and symbol files belong to their readers
      }
    }
    // The model is known from the root before any element is read; only at the end can it be seen
    // that no georef element supplied a coordinate system.
    if (m == cmGeoreference && d.CoordSystem.empty())
      Fail("the calibration uses the exact model but names no coordinate system");
    data = std::move(d);
    model = m;
    return true;
  }

private:
  // Marked noreturn, so callers may write a check followed by ordinary code without a separate
  // branch after the failure.
  [[noreturn]] void Fail(const std::string& text) const { throw EVRKGeoMapError(prefix_ + text); }

  void FailNumber(std::string_view text) const
  {
    Fail("invalid number in calibration data: \"" + std::string(text) + "\"");
  }

  // Accepts the number only if the whole trimmed text is consumed, it contains at least one digit,
  // and the value is finite. For example, "12.5x" stops at the x, with pos at 5, which is not past
  // the size of 5, so it fails; "-" has no digit and fails.
  double Real(std::string_view text, bool allowExponent, int decPSep) const
  {
    const std::string t = Trim(text);
    int pos = 1;
    const double v = ScanFPNum(t, allowExponent, decPSep, pos);
    const bool hasDigit = std::any_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (t.empty() || !hasDigit || pos <= static_cast<int>(t.size()) || !std::isfinite(v))
      FailNumber(text);
    return v;
  }

  // The text is trimmed before conversion; on failure the message quotes the untrimmed text.
  int Integer(std::string_view text) const
  {
    int v = 0;
    if (!TryStrToInt(Trim(text), v))
      FailNumber(text);
    return v;
  }

  // The texts of the bracketed groups in order: each between the first
  // opening and the first closing bracket of what is left; the list ends
  // where no opening bracket precedes a closing one.
  static std::vector<std::string> Groups(std::string_view contents)
  {
    // For example, "[1,2] [3,4] x" gives "1,2" and "3,4"; text between or after groups is ignored.
    // A closing bracket before any opening one ends the list, so "] [1,2]" gives no groups at all.
    std::vector<std::string> groups;
    for (;;) {
      const std::size_t close = contents.find(']');
      if (close == std::string_view::npos)
        break;
      const std::size_t open = contents.find('[');
      if (open == std::string_view::npos || open > close)
        break;
      groups.emplace_back(contents.substr(open + 1, close - open - 1));
      contents.remove_prefix(close + 1);
    }
    return groups;
  }

  // Splits on every comma and keeps empty fields: "1,,2" gives three fields, and "" gives one
  // empty field. The views point into group, so its string must outlive the result.
  static std::vector<std::string_view> Fields(std::string_view group)
  {
    std::vector<std::string_view> fields;
    for (;;) {
      const std::size_t comma = group.find(',');
      fields.push_back(group.substr(0, comma));
      if (comma == std::string_view::npos)
        break;
      group.remove_prefix(comma + 1);
    }
    return fields;
  }

  // A mismatch fails even when every point read well, so a truncated or padded list is never taken
  // silently.
  void CheckCount(int actual, int specified) const
  {
    if (actual != specified)
      Fail("specified number of calibration points and actual number does not match");
  }

  bool FindRoot(const std::string& wantedID, TCalibData& d, TCalibModel& m)
  {
    std::string line;
    while (src_.ReadLine(line)) {
      // A-Z only: the positions found must hold in line itself.
      const std::string lower = LowerCase(line);
      // The root must have "<geomap" and the signature on the same line. Only the rest of that
      // line up to its first '>' is searched for attributes, so the start tag must fit on one
      // line.
      const std::size_t at = lower.find("<geomap");
      if (at == std::string::npos || lower.find("daravoriz") == std::string::npos)
        continue;
      // 7 is the length of "<geomap", so the attribute text starts right after the element name.
      std::string attributes = line.substr(at + 7);
      attributes = attributes.substr(0, attributes.find('>'));
      const std::string rootID =
          AnsiLowerCase(StripLTBlanks(ResolveXMLEntities(ScanForXMLAttrib(attributes, "id"))));
      // A root with another id is skipped, and the search goes on through later lines for a
      // matching one.
      if (!wantedID.empty() && rootID != wantedID)
        continue;
      const std::string modelName = AnsiLowerCase(StripLTBlanks(ScanForXMLAttrib(attributes, "model")));
      // A later layout would be misread: refuse it by its version.
      const std::string version = StripLTBlanks(ScanForXMLAttrib(attributes, "vers"));
      // If "vers" is missing or unreadable, major stays 1; from_chars reads "2.0" as 2, stopping
      // at the dot.
      int major = 1;
      std::from_chars(version.data(), version.data() + version.size(), major);
      if (major > 2)
        Fail("the calibration data is of version " + version + ", newer than this program reads");
      // An unknown model name falls back to cmBiquadraticPn, the same model the writer uses for
      // names it does not write.
      m = cmBiquadraticPn;
      for (int i = 0; i < static_cast<int>(std::size(CalibModelNames)); ++i)
        if (modelName == CalibModelNames[i])
          m = static_cast<TCalibModel>(i);
      const std::string fitError = ScanForXMLAttrib(attributes, "fiterror");
      // A missing fiterror becomes -1, the value the writer leaves out.
      d.FitError = Trim(fitError).empty() ? -1 : Real(fitError, true, dsDot);
      d.MapImageName = ResolveXMLEntities(ScanForXMLAttrib(attributes, "map"));
      d.Caption = StripLTBlanks(ResolveXMLEntities(ScanForXMLAttrib(attributes, "caption")));
      return true;
    }
    return false;
  }

  void ReadCalLine(const std::string& attributes, const std::string& contents, TCalibData& d)
  {
    const std::string type = AnsiLowerCase(StripLTBlanks(ScanForXMLAttrib(attributes, "type")));
    if (type == kExactGuardType)
      return;
    TGratLine line;
    if (type == "parallel")
      line.Kind = gtlParallel;
    else if (type == "meridian")
      line.Kind = gtlMeridian;
    else
      Fail("invalid type of graticule line: type=\"" + type + "\"");
    line.Value = Real(ScanForXMLAttrib(attributes, "value"), true, dsBoth);
    const int specified = Integer(ScanForXMLAttrib(attributes, "npoints"));
    // The declared count is capped before any point is read. Points beyond the cap are still
    // counted but not stored, so CheckCount reports the mismatch instead of writing past the
    // array.
    if (specified > kMaxGratLinePoints)
      Fail("too many points in a graticule line (at most " + IntToStr(kMaxGratLinePoints) + ")");
    int count = 0;
    for (const std::string& g : Groups(contents)) {
      const std::vector<std::string_view> f = Fields(g);
      if (f.size() != 2)
        FailNumber(g);
      ++count;
      if (count <= kMaxGratLinePoints)
        line.Points[count] = TPoint{Integer(f[0]), Integer(f[1])};
    }
    CheckCount(count, specified);
    line.NumPoints = count;
    // A line with fewer than three points passes the count check but is dropped without an error.
    if (count < 3)
      return;
    // The count is increased before the store, which keeps GratLines one-based.
    if (d.NumGratLines >= kMaxGratLines)
      Fail("too many graticule lines (at most " + IntToStr(kMaxGratLines) + ")");
    d.GratLines[++d.NumGratLines] = line;
  }

  void ReadCorners(const std::string& contents, TCalibData& d)
  {
    // Corners fill indexes 0 to 3 in order. With fewer groups, the remaining corners keep whatever
    // d held.
    int i = 0;
    for (const std::string& g : Groups(contents)) {
      const std::vector<std::string_view> f = Fields(g);
      if (f.size() != 2)
        FailNumber(g);
      if (i >= 4)
        Fail("too many corners (at most 4)");
      d.Corners[i++] = TLatLong{Real(f[0], true, dsDot), Real(f[1], true, dsDot)};
    }
  }

  void ReadGeoRef(const std::string& attributes, const std::string& contents, TCalibData& d)
  {
    const std::string transform = ScanForXMLAttrib(attributes, "transform");
    // A missing transform attribute gives one empty field, so it fails the six-number check too.
    const std::vector<std::string_view> f = Fields(transform);
    if (f.size() != 6)
      Fail("the georeference needs six numbers in its transform");
    for (std::size_t i = 0; i < 6; ++i)
      d.GeoTransform[i] = Real(f[i], true, dsDot);
    const std::string size = ScanForXMLAttrib(attributes, "size");
    if (!Trim(size).empty()) {
      const std::vector<std::string_view> wh = Fields(size);
      if (wh.size() != 2)
        FailNumber(size);
      // Negative sizes are clamped to 0.
      d.GeoWidth = std::max(Integer(wh[0]), 0);
      d.GeoHeight = std::max(Integer(wh[1]), 0);
    }
    d.CoordSystem = Trim(ResolveXMLEntities(contents));
    // Checked here, so that a map never takes a record it cannot convert by.
    detail::ExactGeoref check(d.CoordSystem, d.GeoTransform, d.GeoWidth, d.GeoHeight, "the calibration data", prefix_);
  }

  void ReadCalQuads(const std::string& attributes, const std::string& contents, TCalibData& d)
  {
    // The points are gathered in a local array and assigned whole, so a second calquads element
    // replaces the first instead of adding to it.
    const int specified = Integer(ScanForXMLAttrib(attributes, "npoints"));
    if (specified > kMaxCalQuads)
      Fail("too many calibration points (at most " + IntToStr(kMaxCalQuads) + ")");
    int count = 0;
    TOneBasedArray<TCalQuad, kMaxCalQuads> quads;
    for (const std::string& g : Groups(contents)) {
      const std::vector<std::string_view> f = Fields(g);
      if (f.size() != 4)
        FailNumber(g);
      ++count;
      if (count <= kMaxCalQuads)
        quads[count] = TCalQuad{Real(f[0], false, dsDot), Real(f[1], false, dsDot), Integer(f[2]),
                                Integer(f[3])};
    }
    CheckCount(count, specified);
    d.NumCalQuads = count;
    d.CalQuads = quads;
  }

  CalSource& src_;
  const std::string& prefix_;
};

}  // namespace

// ---- Plain routines ---------------------------------------------------------------------

void WriteRawCalDataToOpenXMLFile(TextFile& f, bool withHeader, const std::string& id,
                                  const TCalibData& calData, TCalibModel model)
{
  // Writes through the open text file as given, without making the image name relative as
  // SaveCalDataAsXML does.
  for (const std::string& line : CalDataLines(withHeader, id, calData, model))
    f.WriteLn(line);
}

namespace detail {

bool ParseCalibTextFile(TextFile& f, const std::string& id, const std::string& prefix,
                        TCalibData& calData, TCalibModel& model)
{
  TextFileSource source(f);
  return Reader(source, prefix).Read(id, calData, model);
}

bool ParseCalibStream(TStream& stream, const std::string& id, const std::string& prefix,
                      TCalibData& calData, TCalibModel& model)
{
  StreamSource source(stream);
  return Reader(source, prefix).Read(id, calData, model);
}

// After a successful parse, the stored image name is replaced by the path where the image was
// found. If it is not found, the stored name is kept and no error is raised.
bool ParseCalibFile(const std::string& fileName, const std::string& id, const std::string& prefix,
                    TCalibData& calData, TCalibModel& model)
{
  TCalibData d;
  TCalibModel m = cmBiquadraticPn;
  if (!ReadTextFile(fileName, [&](TextFile& f) { return ParseCalibTextFile(f, id, prefix, d, m); }))
    return false;
  std::vector<std::string> searched;
  const std::string found = FindMapImage(fileName, d.MapImageName, searched);
  if (!found.empty())
    d.MapImageName = found;
  calData = std::move(d);
  model = m;
  return true;
}

bool ParseMapCalibFile(const std::string& fileName, const std::string& id, const std::string& prefix,
                       bool imageRequired, TCalibData& calData, TCalibModel& model)
{
  TCalibData d;
  TCalibModel m = cmBiquadraticPn;
  // Without imageRequired the program finds the image itself, from the name as stored.
  if (!imageRequired)
    return ReadTextFile(fileName, [&](TextFile& f) { return ParseCalibTextFile(f, id, prefix, calData, model); });
  // ParseCalibFile has already swapped in the found path if there was one, so the search below
  // fails only when no candidate exists.
  if (!ParseCalibFile(fileName, id, prefix, d, m))
    return false;
  std::vector<std::string> searched;
  if (!d.MapImageName.empty() && FindMapImage(fileName, d.MapImageName, searched).empty()) {
    std::string folders;
    // For example, folders "a" and "b" build "\"a\" or \"b", and the message adds the closing
    // quote.
    for (const std::string& folder : searched)
      folders += (folders.empty() ? "\"" : "\" or \"") + folder;
    throw EVRKGeoMapError(prefix + "the map image \"" + d.MapImageName + "\" named by \"" + fileName +
                          "\" was not found in " + folders + "\"");
  }
  calData = std::move(d);
  model = m;
  return true;
}

// Returns the image name relative to the calibration file's folder, with '/' separators. For
// example, file "C:/maps/x.xml" and image "C:/maps/img/m.bmp" give "img/m.bmp". Images on another
// root, such as another drive, keep their name.
std::string StoredMapImageName(const std::string& calFileName, const std::string& imageName)
{
  namespace fs = std::filesystem;
  // An empty name, or one whose file does not exist, is stored as it was given.
  if (imageName.empty() || !FileExists(imageName))
    return imageName;
  std::error_code ec;
  const fs::path image = fs::absolute(fs::path(imageName), ec).lexically_normal();
  const fs::path folder = fs::absolute(fs::path(calFileName), ec).lexically_normal().parent_path();
  if (ec || image.root_name() != folder.root_name())
    return imageName;
  const fs::path relative = image.lexically_relative(folder);
  return relative.empty() ? imageName : relative.generic_string();
}

// Tries two paths in order and returns the first one that exists, normalized. searched gathers the
// distinct absolute folders that were tried, for the error message in ParseMapCalibFile.
std::string FindMapImage(const std::string& calFileName, const std::string& storedName,
                         std::vector<std::string>& searched)
{
  namespace fs = std::filesystem;
  searched.clear();
  if (storedName.empty())
    return {};
  const fs::path stored(storedName);
  const fs::path calFolder = fs::path(calFileName).parent_path();
  // A relative name is the calibration file's own; an absolute one that has
  // gone is looked for beside the calibration file, where a moved folder took it.
  std::vector<fs::path> candidates;
  if (stored.is_absolute()) {
    candidates = {stored, calFolder / stored.filename()};
  } else {
    candidates = {calFolder / stored, stored};
  }
  for (const fs::path& c : candidates) {
    const std::string name = c.lexically_normal().string();
    if (!name.empty() && FileExists(name))
      return name;
    std::error_code ec;
    // Folders are added without duplicates, so two candidates in the same folder are named only
    // once.
    std::string folder = fs::absolute(c, ec).lexically_normal().parent_path().string();
    if (std::find(searched.begin(), searched.end(), folder) == searched.end())
      searched.push_back(std::move(folder));
  }
  return {};
}

// Returns false if the file is missing or cannot be opened for reading; otherwise it returns
// read's result. Exceptions thrown inside read are passed on to the caller.
bool ReadTextFile(const std::string& fileName, const std::function<bool(TextFile& f)>& read)
{
  if (!FileExists(fileName))
    return false;
  TextFile f(fileName);
  try {
    f.Reset();
  } catch (const EInOutError&) {
    return false;
  }
  return read(f);
}

// Reads elements until the end tag, calling take for each element of the wanted kind and skipping
// all others. It returns false when take refuses one or when the input ends before the end tag.
bool ReadStateElements(TextFile& f, GeoMapTag element, GeoMapTag end,
                       const std::function<bool(const std::string& attributes)>& take)
{
  std::string attributes, contents;
  for (;;) {
    const int tag = ReadNextTagInTextFile(f, kGeoMapTags, attributes, contents);
    if (tag == end)
      return true;
    if (tag == tgInvalid)
      return !f.Eof();  // at the end: cut short before the root's end tag
    if (tag == element && !take(attributes))
      return false;
  }
}

}  // namespace detail

bool ParseCalibData(const std::string& fileName, const std::string& id, TCalibData& calData,
                    TCalibModel& model)
{
  // Errors are reported with this function's name as the prefix.
  return detail::ParseCalibFile(fileName, id, "ParseCalibData: ", calData, model);
}

bool ParseCalibData(TMemoryStream* stream, const std::string& id, TCalibData& calData,
                    TCalibModel& model)
{
  // A null stream gives false without reading anything.
  return stream && detail::ParseCalibStream(*stream, id, "ParseCalibData: ", calData, model);
}

// ---- TGeoCalibration's file operations ------------------------------------------------

void TGeoCalibration::WriteCalDataToOpenXMLFile(TextFile& f, bool withHeader, const std::string& id)
{
  // Extents and resolution are recomputed first, so the written resolution fits the current
  // points.
  CalcExtentsAndResolution();
  WriteRawCalDataToOpenXMLFile(f, withHeader, id, data_, model_);
}

void TGeoCalibration::SaveCalDataAsXML(const std::string& fileName, const std::string& id)
{
  CalcExtentsAndResolution();
  // The image is named from the file's folder, so that the two move together.
  TCalibData d = data_;
  d.MapImageName = detail::StoredMapImageName(fileName, data_.MapImageName);
  SaveFileAtomically(fileName, JoinLines(CalDataLines(true, id, d, model_)));
}

void TGeoCalibration::SaveCalDataAsXML(TStream& stream, const std::string& id)
{
  CalcExtentsAndResolution();
  for (const std::string& line : CalDataLines(true, id, data_, model_))
    WriteLnStream(stream, line);
}

bool TGeoCalibration::LoadCalDataFromXML(const std::string& fileName, const std::string& id)
{
  TCalibData d;
  TCalibModel m = cmBiquadraticPn;
  if (!detail::ParseCalibFile(fileName, id, MessagePrefix(), d, m))
    return false;
  // Assign runs only after a whole, successful parse, so a failure leaves the calibration as it
  // was.
  Assign(d, m);
  return true;
}

bool TGeoCalibration::LoadCalDataFromXML(TMemoryStream& stream, const std::string& id)
{
  TCalibData d;
  TCalibModel m = cmBiquadraticPn;
  if (!detail::ParseCalibStream(stream, id, MessagePrefix(), d, m))
    return false;
  Assign(d, m);
  return true;
}

bool TGeoCalibration::ReadCalDataFromOpenXMLFile(TextFile& f, const std::string& id)
{
  TCalibData d;
  TCalibModel m = cmBiquadraticPn;
  if (!detail::ParseCalibTextFile(f, id, MessagePrefix(), d, m))
    return false;
  Assign(d, m);
  return true;
}

// ---- The generated blank map -------------------------------------------------------------

namespace detail {

// Draws a blank graticule map as a 4-bit bitmap, saves it, then writes a matching calibration with
// nine points and a fitted resolution next to it. It returns the calibration file's name.
std::string WriteEmptyMap(const std::string& fileName, double latLow, double longLow,
                          double latHigh, double longHigh, double latStep, double longStep,
                          int width, int height, const TDrawEmptyMapProc& drawProc,
                          TObject* sender, const std::string& prefix)
{
  if (latHigh < latLow)
    std::swap(latLow, latHigh);
  if (longHigh < longLow)
    std::swap(longLow, longHigh);
  // Written as "not greater than 0" so that NaN steps also fall back to 1.
  if (!(latStep > 0))
    latStep = 1;
  if (!(longStep > 0))
    longStep = 1;
  width = std::max(width, 100);
  height = std::max(height, 100);
  if (!std::isfinite(latLow) || !std::isfinite(latHigh) || !std::isfinite(longLow) ||
      !std::isfinite(longHigh) || !(latHigh > latLow) || !(longHigh > longLow))
    throw EVRKGeoMapError(prefix + "cannot generate a map of an empty area (latitudes " +
                          FloatToStr(latLow) + " to " + FloatToStr(latHigh) + ", longitudes " +
                          FloatToStr(longLow) + " to " + FloatToStr(longHigh) + ")");
  // The product is computed in long long so it cannot overflow int. For example, 10000 x 10000 =
  // 100,000,000 is refused before any bitmap is made.
  if (static_cast<long long>(width) * height > kMaxEmptyMapPixels)
    throw EVRKGeoMapError(prefix + "Cannot use map image, maximum of " +
                          IntToStr(kMaxEmptyMapPixels) + " pixels exceeded (size of map is " +
                          IntToStr(width) + " x " + IntToStr(height) + ")");

  // The calibration and image names come from fileName by swapping its extension, so both files
  // share a stem in one folder.
  const std::string xmlName = StripExtension(fileName) + ".xml";
  const std::string bmpName = StripExtension(xmlName) + ".bmp";

  TBitmap bmp;
  bmp.SetPixelFormat(pf4bit);
  bmp.SetSize(width, height);
  TCanvas& c = *bmp.Canvas();
  c.Brush()->SetColor(clWhite);
  c.Brush()->SetStyle(bsSolid);
  c.FillRect(Rect(0, 0, width, height));
  // The two frames are outlines: a filled outer one would cover the inner.
  c.Brush()->SetStyle(bsClear);
  // The map area runs from pixel 30 to size - 30, which leaves size - 60 pixels for the degree
  // range. The dotted frame is drawn 4 pixels outside it.
  c.Rectangle(30, 30, width - 30, height - 30);
  c.Pen()->SetStyle(psDot);
  c.Rectangle(26, 26, width - 26, height - 26);
  c.Brush()->SetStyle(bsSolid);
  c.Pen()->SetStyle(psDash);
  c.Pen()->SetColor(static_cast<TColor>(0xC0C0C0));

  // Steps of 0.06 degrees or less are labelled with seconds; larger steps use degrees and minutes.
  const TDegreeFormat format = latStep <= 0.06 ? dfDegMinSec : dfDegMin;
  // Positions are counted from the first line, so that long runs do not drift.
  const double latStart = std::trunc(latLow / latStep) * latStep;
  for (int k = 0;; ++k) {
    const double v = latStart + k * latStep;
    if (!(v < latHigh))
      break;
    // For example, with height 660, latitudes 40 to 50 and v = 45: 0.5 * 600 = 300, so y = 660 -
    // 300 - 30 = 330.
    const int y = height - RoundInt((v - latLow) / (latHigh - latLow) * (height - 60)) - 30;
    // Lines on or outside the frame are skipped rather than ending the loop, because later values
    // may still fall inside.
    if (!(y > 30 && y < height - 30))
      continue;
    c.MoveTo(30, y);
    c.LineTo(width - 30, y);
    // Labels show the absolute value followed by the hemisphere: negative latitudes get S, the
    // rest N.
    const std::string label = " " + DegreeToStr(std::fabs(v), format, 0) + (v < 0 ? " S " : " N ");
    const int ty = y - c.TextHeight(label) / 2;
    c.TextOut(36, ty, label);
    c.TextOut(width - c.TextWidth(label) - 36, ty, label);
  }
  const double longStart = std::trunc(longLow / longStep) * longStep;
  for (int k = 0;; ++k) {
    const double v = longStart + k * longStep;
    if (!(v < longHigh))
      break;
    // For example, with width 660, longitudes 10 to 20 and v = 15: 0.5 * 600 + 30 = 330.
    const int x = RoundInt((v - longLow) / (longHigh - longLow) * (width - 60)) + 30;
    if (!(x > 30 && x < width - 30))
      continue;
    c.MoveTo(x, 30);
    c.LineTo(x, height - 30);
    const std::string label = " " + DegreeToStr(std::fabs(v), format, 0) + (v < 0 ? " W " : " E ");
    const int tx = x - c.TextWidth(label) / 2;
    // Each longitude label is centred on its line, once above the top frame and once below the
    // bottom frame.
    c.TextOut(tx, 24 - c.TextHeight(label), label);
    c.TextOut(tx, height - 24, label);
  }
  // The callback draws after the graticule and before saving, so its drawing ends up in the
  // bitmap.
  if (drawProc)
    drawProc(sender, c, latLow, longLow, latHigh, longHigh, width, height);

  const std::vector<std::uint8_t> bytes = bmp.SaveToBytes();
  SaveFileAtomically(bmpName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

  TCalibData d;
  // Only the file name is stored, because the image is saved beside the calibration file.
  d.MapImageName = ExtractFileName(bmpName);  // beside the calibration file
  d.Caption = "Map generated by Roamlog";
  d.Corners[gcoTopLeft] = {latHigh, longLow};
  d.Corners[gcoBottomLeft] = {latLow, longLow};
  d.Corners[gcoBottomRight] = {latLow, longHigh};
  d.Corners[gcoTopRight] = {latHigh, longHigh};
  // A 3x3 grid: i steps through latitude from low to high, j through longitude, and the index
  // 3*(i-1)+j runs from 1 to 9. For example, i = 1, j = 1 puts latLow, longLow at (30, height -
  // 30), and i = 3, j = 3 puts latHigh, longHigh at (width - 30, 30).
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      d.CalQuads[3 * (i - 1) + j] =
          TCalQuad{latLow + (latHigh - latLow) * (i - 1) / 2, longLow + (longHigh - longLow) * (j - 1) / 2,
                   RoundInt((j - 1) * (width - 60) / 2.0 + 30),
                   RoundInt(height - 30 - (height - 60) * (i - 1) / 2.0)};
  d.NumCalQuads = 9;
  // The resolution of the fitted grid, so that the map is a zoom target of an atlas at once.
  TGeoCalibration fit;
  fit.SetMapSize(width, height);
  fit.Assign(d, cmBiquadraticPn);
  fit.CalcExtentsAndResolution();
  d.Resolution = fit.CalibData().Resolution;
  // The file is written under kCaldataID, the id CreateAndLoadEmptyMap loads it by.
  SaveFileAtomically(xmlName, JoinLines(CalDataLines(true, kCaldataID, d, cmBiquadraticPn)));
  return xmlName;
}

}  // namespace detail

std::string TGeoCalibration::CreateAndLoadEmptyMap(const std::string& fileName, double latLow,
                                                   double longLow, double latHigh, double longHigh,
                                                   double latStep, double longStep, int width,
                                                   int height, const TDrawEmptyMapProc& drawProc,
                                                   TObject* sender)
{
  const std::string xmlName =
      detail::WriteEmptyMap(fileName, latLow, longLow, latHigh, longHigh, latStep, longStep, width,
                            height, drawProc, sender, MessagePrefix());
  // The same 100-pixel minimum as WriteEmptyMap is applied, so the map size matches the generated
  // image.
  SetMapSize(std::max(width, 100), std::max(height, 100));
  LoadCalDataFromXML(xmlName, kCaldataID);
  return xmlName;
}

}  // namespace vrk

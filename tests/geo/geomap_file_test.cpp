/*
 * Tests the XML calibration files of TGeoCalibration and the free parser ParseCalibData: round
 * trips through files, streams and open text files, the exact byte layout, root selection by id,
 * error messages for malformed input, and the blank-map generator. A fixture gives each test its
 * own temporary folder, and Fill builds a calibration whose texts and numbers put escaping and
 * decimal precision to the test. The failure cases check that a calibration, or the data passed to
 * the parser, is left exactly as it was.
 */
#include "geo/geomap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/classes.h"
#include "platform/textfile.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& name)
{
  // Binary mode keeps the CR LF pairs, which FileLayout compares byte for byte.
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& name, const std::string& text)
{
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
}

// Returns the message of an EVRKGeoMapError, or "no error" if f returns normally. Any other
// exception passes through and fails the test.
std::string MapErrorMessage(const std::function<void()>& f)
{
  try {
    f();
  } catch (const EVRKGeoMapError& e) {
    return e.what();
  }
  return "no error";
}

class GeoMapFile : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The folder is named after the running test, so two tests never share files. remove_all
    // clears leftovers from an earlier aborted run.
    dir = fs::temp_directory_path() /
          ("vrk_geomap_file_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // A calibration with graticule lines, points whose degrees need more than
  // five decimals, and texts that need escaping.
  static void Fill(TGeoCalibration& cal, TCalibModel model)
  {
    // Calibration arrays are indexed from 1 here, as in every data set these tests build.
    cal.SetMapSize(640, 480);
    TCalibData d;
    d.MapImageName = "Maps/Alps & \"Jura\" <1>.JPG";
    d.Caption = "Höhen: 1:50'000 & mehr";
    d.NumGratLines = 2;
    d.GratLines[1] = TGratLine{gtlParallel, 46.25, 3, {}};
    d.GratLines[1].Points[1] = {10, 20};
    d.GratLines[1].Points[2] = {300, 25};
    d.GratLines[1].Points[3] = {600, 21};
    // A value of 1e-7 survives only if line values are written with more than five decimals.
    d.GratLines[2] = TGratLine{gtlMeridian, 1e-7, 3, {}};
    d.GratLines[2].Points[1] = {-5, 0};
    d.GratLines[2].Points[2] = {0, 200};
    d.GratLines[2].Points[3] = {7, 479};
    d.NumCalQuads = 7;
    for (int i = 1; i <= 7; ++i)
      d.CalQuads[i] = TCalQuad{45.1 + i * 0.123456789, 6.0 - i / 3.0, 40 * i, 470 - 31 * i * (i % 3)};
    // This tiny negative latitude reads as zero at five decimals, so it tests that quads keep
    // their full precision.
    d.CalQuads[7].Lat = -0.000001;
    cal.Assign(d, model);
  }

  fs::path dir;
};

TEST_F(GeoMapFile, SavedAndLoadedCalibrationIsIdentical)
{
  // All four models must round-trip, including the model attribute of the root.
  for (TCalibModel model : {cmParabolicIp, cmBiquadraticPn, cmConicConformal, cmMillerCylindrical}) {
    SCOPED_TRACE(static_cast<int>(model));
    TGeoCalibration a;
    Fill(a, model);
    const std::string name = Path("Cal File.XML");
    a.SaveCalDataAsXML(name, "Map-7");

    TGeoCalibration b;
    b.SetMapSize(640, 480);
    // The id is written as "Map-7" and requested as "map-7", so id matching ignores case.
    ASSERT_TRUE(b.LoadCalDataFromXML(name, "map-7"));
    EXPECT_EQ(b.CalibModel(), model);
    const TCalibData& x = a.CalibData();
    TCalibData y = b.CalibData();
    // Corners and resolution are written rounded (5 and 3 decimals).
    for (int i = 0; i < 4; ++i) {
      // The tolerance is half a unit of the fifth decimal, so only the rounding on writing is
      // allowed.
      EXPECT_NEAR(y.Corners[i].Lat, x.Corners[i].Lat, 5e-6);
      EXPECT_NEAR(y.Corners[i].Long, x.Corners[i].Long, 5e-6);
    }
    EXPECT_NEAR(y.Resolution, x.Resolution, 5e-4);
    // Copying the rounded fields from x lets the == below demand an exact match for everything
    // else.
    y.Corners = x.Corners;
    y.Resolution = x.Resolution;
    EXPECT_TRUE(y == x);
    EXPECT_EQ(y.MapImageName, "Maps/Alps & \"Jura\" <1>.JPG");
    EXPECT_EQ(y.Caption, "Höhen: 1:50'000 & mehr");
    EXPECT_EQ(y.CalQuads[7].Lat, -0.000001);
  }
}

TEST_F(GeoMapFile, StreamAndOpenFileFormsReadWhatTheyWrite)
{
  TGeoCalibration a;
  Fill(a, cmConicConformal);

  TMemoryStream stream;
  a.SaveCalDataAsXML(stream, "s");
  // The stream is rewound because writing leaves its position at the end.
  stream.Seek(0, TSeekOrigin::soBeginning);
  TGeoCalibration b;
  ASSERT_TRUE(b.LoadCalDataFromXML(stream, "S"));
  EXPECT_EQ(b.CalibData().NumCalQuads, 7);
  EXPECT_EQ(b.CalibModel(), cmConicConformal);

  // Two data sets in one open file, read back in turn.
  const std::string name = Path("two.xml");
  {
    TextFile f(name);
    f.Rewrite();
    // Only the first data set passes true. Per FileLayout, that call writes the XML declaration
    // and comment before the root.
    a.WriteCalDataToOpenXMLFile(f, true, "first");
    WriteRawCalDataToOpenXMLFile(f, false, "second", TCalibData{}, cmMillerCylindrical);
    f.Close();
  }
  TextFile f(name);
  f.Reset();
  TGeoCalibration c;
  // Each read continues from the file position the previous one left.
  ASSERT_TRUE(c.ReadCalDataFromOpenXMLFile(f, "first"));
  EXPECT_EQ(c.CalibData().NumGratLines, 2);
  ASSERT_TRUE(c.ReadCalDataFromOpenXMLFile(f, "second"));
  EXPECT_EQ(c.CalibData().NumGratLines, 0);
  EXPECT_EQ(c.CalibModel(), cmMillerCylindrical);
  // No root is left after "second", so the read fails and the model keeps its last value.
  EXPECT_FALSE(c.ReadCalDataFromOpenXMLFile(f, ""));
  EXPECT_EQ(c.CalibModel(), cmMillerCylindrical);
}

TEST_F(GeoMapFile, FileLayout)
{
  TCalibData d;
  d.MapImageName = "a.bmp";
  d.Caption = "C";
  d.Corners[gcoTopLeft] = {50, 5};
  d.Corners[gcoBottomLeft] = {40, 5};
  d.Corners[gcoBottomRight] = {40, 15.5};
  d.Corners[gcoTopRight] = {50, 15.5};
  // 1456.5061 is written with three decimals as 1456.506. Corners get five decimals, graticule
  // values their shortest form, and pixels plain integers.
  d.Resolution = 1456.5061;
  d.NumGratLines = 1;
  d.GratLines[1] = TGratLine{gtlMeridian, 7.5, 2, {}};
  d.GratLines[1].Points[1] = {1, 2};
  d.GratLines[1].Points[2] = {3, 4};
  d.NumCalQuads = 2;
  d.CalQuads[1] = {45, 10, 300, 200};
  d.CalQuads[2] = {-1.5, -2.25, 0, 1};
  const std::string name = Path("layout.xml");
  {
    TextFile f(name);
    f.Rewrite();
    WriteRawCalDataToOpenXMLFile(f, true, "ID", d, cmConicConformal);
    f.Close();
  }
  // Every line ends in CR LF, and each list of points ends with a space before the line end.
  EXPECT_EQ(ReadText(name),
            "<?xml version=\"1.0\"?>\r\n"
            "\r\n"
            "<!-- TGeoMap Calibration / VRK Component Suite -->\r\n"
            "<geomap sig=\"DARAVoriz\" vers=\"1.0\" id=\"ID\" model=\"conicconformal\" map=\"a.bmp\" caption=\"C\">\r\n"
            "<corners>\r\n"
            "[50.00000,5.00000] [40.00000,5.00000] [40.00000,15.50000] [50.00000,15.50000] \r\n"
            "</corners>\r\n"
            "<resolution>1456.506</resolution>\r\n"
            "<calline type=\"meridian\" value=\"7.5\" npoints=\"2\">\r\n"
            "[1,2] [3,4] \r\n"
            "</calline>\r\n"
            "<calquads npoints=\"2\">\r\n"
            "[45.00000,10.00000,300,200] [-1.50000,-2.25000,0,1] \r\n"
            "</calquads>\r\n"
            "</geomap>\r\n");
}

TEST_F(GeoMapFile, ReadsTheRootOfTheRequestedID)
{
  const std::string text =
      "<geomap sig=\"DARAVoriz\" vers=\"1.0\" id=\"a\" model=\"millercylindrical\">\n"
      "<calquads npoints=\"1\">[1,2,3,4] </calquads>\n</geomap>\n"
      "<GEOMAP SIG=\"daravoriz\" vers=\"1.0\" id=\" B \" model=\" ConicConformal \" caption=\"  x  \">\n"
      "<calquads npoints=\"2\">[5,6,7,8] [9,10,11,12] </calquads>\n</geomap>\n";
  const std::string name = Path("ab.xml");
  WriteText(name, text);
  TCalibData d;
  TCalibModel m = cmParabolicIp;
  ASSERT_TRUE(ParseCalibData(name, "b", d, m));
  EXPECT_EQ(m, cmConicConformal);
  ASSERT_EQ(d.NumCalQuads, 2);
  EXPECT_EQ(d.CalQuads[2], (TCalQuad{9, 10, 11, 12}));
  EXPECT_EQ(d.Caption, "x");
  // An empty id takes the first root in the file, here "a" with one quad.
  ASSERT_TRUE(ParseCalibData(name, "", d, m));
  EXPECT_EQ(m, cmMillerCylindrical);
  EXPECT_EQ(d.NumCalQuads, 1);

  TMemoryStream stream;
  stream.Write(text.data(), static_cast<std::int64_t>(text.size()));
  stream.Seek(0, TSeekOrigin::soBeginning);
  ASSERT_TRUE(ParseCalibData(&stream, "B", d, m));
  EXPECT_EQ(d.NumCalQuads, 2);
  // A null stream, a missing file, a folder and an unknown id all return false rather than
  // throwing.
  EXPECT_FALSE(ParseCalibData(nullptr, "B", d, m));
  EXPECT_FALSE(ParseCalibData(Path("missing.xml"), "", d, m));
  EXPECT_FALSE(ParseCalibData(dir.string(), "", d, m));  // a folder
  EXPECT_FALSE(ParseCalibData(name, "c", d, m));
  EXPECT_EQ(d.NumCalQuads, 2);  // untouched by the failures

  // Bytes that are no UTF-8 before the root: lower-casing them must not shift its attributes.
  WriteText(name, "\xff\xff\xff\xff" + text);
  ASSERT_TRUE(ParseCalibData(name, "a", d, m));
  EXPECT_EQ(m, cmMillerCylindrical);
  EXPECT_EQ(d.NumCalQuads, 1);
}

TEST_F(GeoMapFile, ModelAttribute)
{
  // An unknown or missing model gives cmBiquadraticPn. m starts as cmParabolicIp, so the test can
  // see that the parser set it.
  const struct {
    const char* attribute;
    TCalibModel model;
  } cases[] = {
      {" model=\"parabolicip\"", cmParabolicIp},
      {" model=\"biquadraticpn\"", cmBiquadraticPn},
      {" model=\"CONICCONFORMAL\"", cmConicConformal},
      {" model=\"millercylindrical\"", cmMillerCylindrical},
      {" model=\"mercator\"", cmBiquadraticPn},
      {"", cmBiquadraticPn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attribute);
    TMemoryStream s;
    const std::string text = std::string("<geomap sig=\"DARAVoriz\" id=\"x\"") + c.attribute + ">\n</geomap>\n";
    s.Write(text.data(), static_cast<std::int64_t>(text.size()));
    s.Seek(0, TSeekOrigin::soBeginning);
    TCalibData d;
    TCalibModel m = cmParabolicIp;
    ASSERT_TRUE(ParseCalibData(&s, "", d, m));
    EXPECT_EQ(m, c.model);
  }
}

TEST_F(GeoMapFile, ShortGraticuleLinesAreDropped)
{
  const std::string name = Path("short.xml");
  // The parallel announces only 2 points and is dropped. The meridian accepts the exponent "1E1"
  // as 10, a mixed-case type, and a space inside "[5, 6]".
  WriteText(name,
            "<geomap sig=\"DARAVoriz\" id=\"\" model=\"parabolicip\">\n"
            "<calline type=\"parallel\" value=\"45,5\" npoints=\"2\">[1,2] [3,4] </calline>\n"
            "<calline type=\"Meridian\" value=\"1E1\" npoints=\"3\">[1,2] [3,4] [5, 6] </calline>\n"
            "</geomap>\n");
  TGeoCalibration cal;
  ASSERT_TRUE(cal.LoadCalDataFromXML(name, ""));
  // The one line kept moves to index 1.
  ASSERT_EQ(cal.CalibData().NumGratLines, 1);
  EXPECT_EQ(cal.CalibData().GratLines[1].Kind, gtlMeridian);
  EXPECT_EQ(cal.CalibData().GratLines[1].Value, 10);
  EXPECT_EQ(cal.CalibData().GratLines[1].Points[3], (TPoint{5, 6}));
}

// Every malformed file raises its message and leaves the calibration as it was.
TEST_F(GeoMapFile, MalformedFilesLeaveTheCalibrationUntouched)
{
  auto calline = [](const std::string& attributes, int n) {
    // The i-th point is [i, i*i], so n sets the number of points actually present.
    std::string s = "<calline " + attributes + ">";
    for (int i = 0; i < n; ++i)
      s += "[" + std::to_string(i) + "," + std::to_string(i * i) + "] ";
    return s + "</calline>\n";
  };
  auto calquads = [](int specified, int n) {
    std::string s = "<calquads npoints=\"" + std::to_string(specified) + "\">";
    for (int i = 0; i < n; ++i)
      s += "[45.5,7.25," + std::to_string(i) + ",1] ";
    return s + "</calquads>\n";
  };
  std::string manyLines;
  // The loop runs from 0 to kMaxGratLines inclusive, one line more than the limit.
  for (int i = 0; i <= kMaxGratLines; ++i)
    manyLines += calline("type=\"parallel\" value=\"" + std::to_string(i) + "\" npoints=\"3\"", 3);
  const struct {
    const char* name;
    std::string body;
    std::string message;
  } cases[] = {
      {"unknown line type", calline("type=\"equator\" value=\"0\" npoints=\"3\"", 3),
       "invalid type of graticule line: type=\"equator\""},
      {"too few points in a line", calline("type=\"parallel\" value=\"1\" npoints=\"3\"", 2),
       "specified number of calibration points and actual number does not match"},
      {"too many points in a line", calline("type=\"parallel\" value=\"1\" npoints=\"11\"", 11),
       "too many points in a graticule line (at most 10)"},
      {"more points than announced", calline("type=\"parallel\" value=\"1\" npoints=\"10\"", 12),
       "specified number of calibration points and actual number does not match"},
      {"too many lines", manyLines, "too many graticule lines (at most 25)"},
      {"count mismatch of calquads", calquads(3, 2),
       "specified number of calibration points and actual number does not match"},
      {"too many calquads", calquads(201, 201), "too many calibration points (at most 200)"},
      {"more calquads than announced", calquads(200, 230),
       "specified number of calibration points and actual number does not match"},
      {"a letter for a number", "<calquads npoints=\"1\">[45.5,x,1,2] </calquads>\n",
       "invalid number in calibration data: \"x\""},
      {"a calquad of three values", "<calquads npoints=\"1\">[45.5,1,2] </calquads>\n",
       "invalid number in calibration data: \"45.5,1,2\""},
      {"a pixel that is no integer", "<calquads npoints=\"1\">[45.5,1,2.5,1] </calquads>\n",
       "invalid number in calibration data: \"2.5\""},
      {"an exponent in a calquad", "<calquads npoints=\"1\">[4E1,1,2,1] </calquads>\n",
       "invalid number in calibration data: \"4E1\""},
      {"an empty count", "<calquads npoints=\"\">[45.5,1,2,1] </calquads>\n",
       "invalid number in calibration data: \"\""},
      {"a bad line value", calline("type=\"parallel\" value=\"north\" npoints=\"3\"", 3),
       "invalid number in calibration data: \"north\""},
      {"five corners", "<corners>[1,2] [3,4] [5,6] [7,8] [9,10] </corners>\n",
       "too many corners (at most 4)"},
      {"a bad resolution", "<resolution>fine</resolution>\n",
       "invalid number in calibration data: \"fine\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = Path("bad.xml");
    WriteText(name, "<geomap sig=\"DARAVoriz\" id=\"x\">\n" + c.body + "</geomap>\n");
    // The owner's name becomes the prefix of the message raised by the calibration; the parser
    // uses its own function name instead.
    TComponent owner(nullptr);
    owner.SetName("Map");
    TGeoCalibration cal(&owner);
    Fill(cal, cmMillerCylindrical);
    const TCalibData before = cal.CalibData();
    bool valid = false;
    // A conversion taken before the failed load must give the same result afterwards, so the model
    // and data in use are unchanged.
    const double lat = cal.CalcLatitude(100, 100, valid);
    EXPECT_EQ(MapErrorMessage([&] { cal.LoadCalDataFromXML(name, "x"); }), "Component \"Map\": " + c.message);
    EXPECT_TRUE(cal.CalibData() == before);
    EXPECT_EQ(cal.CalibModel(), cmMillerCylindrical);
    EXPECT_EQ(cal.CalcLatitude(100, 100, valid), lat);

    TCalibData d = before;
    TCalibModel m = cmConicConformal;
    EXPECT_EQ(MapErrorMessage([&] { ParseCalibData(name, "x", d, m); }), "ParseCalibData: " + c.message);
    EXPECT_TRUE(d == before);
    EXPECT_EQ(m, cmConicConformal);
  }
}

TEST_F(GeoMapFile, CornersInExponentFormAreRead)
{
  const std::string name = Path("exp.xml");
  WriteText(name, "<geomap sig=\"DARAVoriz\" id=\"x\">\n<corners>\n"
                  "[1.5E+01,-2e1] [1.5e1,5E-1] [-0.25E1,1.2E+02] [4.5E0,.5]\n</corners>\n</geomap>\n");
  TCalibData d;
  TCalibModel m = cmBiquadraticPn;
  ASSERT_TRUE(ParseCalibData(name, "x", d, m));
  // Example of the forms read: 1.5E+01 is 15, -2e1 is -20, -0.25E1 is -2.5, 1.2E+02 is 120, and
  // ".5", with no leading digit, is 0.5.
  const TCoords expected{TLatLong{15, -20}, TLatLong{15, 0.5}, TLatLong{-2.5, 120}, TLatLong{4.5, 0.5}};
  EXPECT_EQ(d.Corners, expected);
}

TEST_F(GeoMapFile, CutShortFilesAreRefused)
{
  TGeoCalibration a;
  Fill(a, cmBiquadraticPn);
  const std::string name = Path("whole.xml");
  a.SaveCalDataAsXML(name, "x");
  const std::string whole = ReadText(name);
  // Cut inside the calquads element and before the root's end tag.
  for (std::size_t cut : {whole.find("[", whole.find("<calquads")) + 3, whole.find("</geomap>")}) {
    SCOPED_TRACE(cut);
    WriteText(name, whole.substr(0, cut));
    TGeoCalibration b;
    EXPECT_EQ(MapErrorMessage([&] { b.LoadCalDataFromXML(name, "x"); }),
              "Component \"\": calibration data ends before \"</geomap>\"");
    // The failed load leaves the new calibration empty.
    EXPECT_EQ(b.CalibData().NumCalQuads, 0);
  }
  // An unknown element ends the calibration like its end tag.
  std::string extended = whole;
  extended.insert(whole.find("</geomap>"), "<future>x</future>\r\n");
  WriteText(name, extended);
  TGeoCalibration c;
  EXPECT_TRUE(c.LoadCalDataFromXML(name, "x"));
  EXPECT_EQ(c.CalibData().NumCalQuads, 7);
}

TEST_F(GeoMapFile, AFailedSaveKeepsThePreviousFile)
{
  TGeoCalibration a;
  Fill(a, cmBiquadraticPn);
  const std::string name = Path("keep.xml");
  a.SaveCalDataAsXML(name, "x");
  const std::string before = ReadText(name);
  // Saving into a folder that does not exist throws, and the file written earlier at another path
  // is left as it was.
  EXPECT_ANY_THROW(a.SaveCalDataAsXML(Path("no/such/folder/keep.xml"), "x"));
  EXPECT_EQ(ReadText(name), before);
  // Loading from that missing path returns false rather than throwing.
  EXPECT_FALSE(a.LoadCalDataFromXML(Path("no/such/folder/keep.xml"), "x"));
}

// ---- The generated blank map ---------------------------------------------------------------

TEST_F(GeoMapFile, BlankMapOfCentralEurope)
{
  TGeoCalibration cal;
  int drawCalls = 0;
  TObject sender;
  const TDrawEmptyMapProc draw = [&](TObject* s, TCanvas& canvas, double latLow, double longLow,
                                     double latHigh, double longHigh, int width, int height) {
    ++drawCalls;
    EXPECT_EQ(s, &sender);
    EXPECT_EQ(latLow, 40);
    EXPECT_EQ(longLow, 5);
    EXPECT_EQ(latHigh, 50);
    EXPECT_EQ(longHigh, 15);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 400);
    // This pixel, read back from the saved bitmap later, shows that the drawing lands in the
    // stored image.
    canvas.SetPixels(1, 1, clRed);
  };
  const std::string xml =
      cal.CreateAndLoadEmptyMap(Path("Blank.Map.jpg"), 50, 5, 40, 15, 1, 1, 600, 400, draw, &sender);
  EXPECT_EQ(drawCalls, 1);
  // The extension is everything from the name's first dot.
  EXPECT_EQ(xml, Path("Blank.xml"));
  ASSERT_TRUE(fs::exists(Path("Blank.bmp")));

  const TCalibData& d = cal.CalibData();
  EXPECT_EQ(d.MapImageName, Path("Blank.bmp"));
  EXPECT_EQ(d.Caption, "Map generated by Roamlog");
  EXPECT_EQ(cal.CalibModel(), cmBiquadraticPn);
  // The nine quads form a 3 by 3 grid inside a 30-pixel margin. They run from the bottom row up,
  // and from west to east within a row. Quad 1 is (40, 5) at pixel (30, 370) and quad 6 is (45,
  // 15) at (570, 200).
  ASSERT_EQ(d.NumCalQuads, 9);
  EXPECT_EQ(d.CalQuads[1], (TCalQuad{40, 5, 30, 370}));
  EXPECT_EQ(d.CalQuads[6], (TCalQuad{45, 15, 570, 200}));
  EXPECT_EQ(d.CalQuads[9], (TCalQuad{50, 15, 570, 30}));
  EXPECT_EQ(d.Corners[gcoTopLeft], (TLatLong{50, 5}));
  EXPECT_EQ(d.Corners[gcoBottomRight], (TLatLong{40, 15}));

  bool valid = false;
  // The centre pixel (300, 200) lies midway between the quads, at 45° N and 10° E.
  EXPECT_NEAR(cal.CalcLatitude(300, 200, valid), 45, 1e-9);
  EXPECT_NEAR(cal.CalcLongitude(300, 200, valid), 10, 1e-9);
  EXPECT_NEAR(cal.CalcLatitude(30, 370, valid), 40, 1e-9);
  EXPECT_NEAR(cal.CalcLongitude(30, 370, valid), 5, 1e-9);
  // The file carries the resolution, so that an atlas can zoom to the map before it is stored again.
  EXPECT_NEAR(d.Resolution, 1456.506, 5e-4);
  cal.CalcExtentsAndResolution();
  EXPECT_NEAR(cal.CalibData().Resolution, 1456.506, 5e-4);

  // The calibration file reloads to the same conversions.
  TGeoCalibration again;
  again.SetMapSize(600, 400);
  // The id must be the one the generator writes; the check compares conversions, even at pixels
  // outside the frame such as (0, 0).
  ASSERT_TRUE(again.LoadCalDataFromXML(xml, "VRK_geomap_caldata"));
  for (const TPoint& p : {TPoint{0, 0}, TPoint{123, 321}, TPoint{599, 399}}) {
    bool v1 = false, v2 = false;
    EXPECT_DOUBLE_EQ(again.CalcLatitude(p, v1), cal.CalcLatitude(p, v2));
    EXPECT_DOUBLE_EQ(again.CalcLongitude(p, v1), cal.CalcLongitude(p, v2));
  }

  // The bitmap: 16 colours, the drawing procedure's pixel, and nine parallels
  // and nine meridians as dashed silver lines inside the frame.
  TBitmap bmp;
  bmp.LoadFromFile(Path("Blank.bmp"));
  EXPECT_EQ(bmp.Width(), 600);
  EXPECT_EQ(bmp.Height(), 400);
  EXPECT_EQ(bmp.PixelFormat(), pf4bit);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(bmp.Canvas()->Pixels(30, 190), clBlack);  // the solid inner frame
  const TColor silver = static_cast<TColor>(0xC0C0C0);
  std::vector<int> rows, columns;
  for (int y = 31; y < 369; ++y) {
    int n = 0;
    for (int x = 100; x < 500; ++x)
      n += bmp.Canvas()->Pixels(x, y) == silver;
    // More than 100 silver pixels in a span marks a dashed line and ignores scattered pixels, such
    // as labels.
    if (n > 100)
      rows.push_back(y);
  }
  for (int x = 31; x < 569; ++x) {
    int n = 0;
    for (int y = 50; y < 350; ++y)
      n += bmp.Canvas()->Pixels(x, y) == silver;
    if (n > 100)
      columns.push_back(x);
  }
  // Ten degrees over the 340-pixel inner height give 34 px per degree: 30 + 34 = 64 up to 30 +
  // 9*34 = 336. The meridians use 540 / 10 = 54 px: 84 up to 516.
  EXPECT_EQ(rows, (std::vector<int>{64, 98, 132, 166, 200, 234, 268, 302, 336}));
  EXPECT_EQ(columns, (std::vector<int>{84, 138, 192, 246, 300, 354, 408, 462, 516}));
}

TEST_F(GeoMapFile, BlankMapArgumentsAreMadeSound)
{
  TGeoCalibration cal;
  // Steps that are not positive become 1; sizes below 100 become 100.
  cal.CreateAndLoadEmptyMap(Path("small"), 0, 0, 2, 3, 0, -1, 10, 50, nullptr);
  TBitmap bmp;
  bmp.LoadFromFile(Path("small.bmp"));
  EXPECT_EQ(bmp.Width(), 100);
  EXPECT_EQ(bmp.Height(), 100);
  bool valid = false;
  EXPECT_NEAR(cal.CalcLatitude(30, 70, valid), 0, 1e-9);
  EXPECT_NEAR(cal.CalcLongitude(70, 30, valid), 3, 1e-9);

  for (const auto& [lat2, long2] : {std::pair{40.0, 15.0}, std::pair{50.0, 5.0}}) {
    SCOPED_TRACE(lat2);
    // The first pair repeats latitude 40 and the second repeats longitude 5, each an area of zero
    // size. Only the first 60 characters of the message are compared.
    EXPECT_EQ(MapErrorMessage([&] { cal.CreateAndLoadEmptyMap(Path("flat"), 40, 5, lat2, long2, 1, 1, 600, 400, nullptr); })
                  .substr(0, 60),
              "Component \"\": cannot generate a map of an empty area (latitu");
    EXPECT_FALSE(fs::exists(Path("flat.bmp")));
  }
  // 8000 x 5000 is 40 000 000 pixels, more than the 38 000 000 allowed.
  EXPECT_EQ(MapErrorMessage([&] { cal.CreateAndLoadEmptyMap(Path("huge"), 40, 5, 50, 15, 1, 1, 8000, 5000, nullptr); }),
            "Component \"\": Cannot use map image, maximum of 38000000 pixels exceeded (size of map is "
            "8000 x 5000)");
  EXPECT_NEAR(cal.CalcLongitude(70, 30, valid), 3, 1e-9);  // the previous map stays
}

TEST_F(GeoMapFile, BlankMapLabelsSouthAndWest)
{
  TGeoCalibration cal;
  // Both latitudes and longitudes are negative, so the labels are southern and western. The bottom
  // edge, y = 270, is -10, and the right edge, x = 370, is -17.
  cal.CreateAndLoadEmptyMap(Path("sw"), -10, -20, -8, -17, 0.05, 1, 400, 300, nullptr);
  bool valid = false;
  EXPECT_NEAR(cal.CalcLatitude(30, 270, valid), -10, 1e-9);
  EXPECT_NEAR(cal.CalcLongitude(370, 30, valid), -17, 1e-9);
  TBitmap bmp;
  bmp.LoadFromFile(Path("sw.bmp"));
  // Labels sit left of the frame's inner edge at x = 36 onwards: some dark pixels there.
  int dark = 0;
  for (int y = 31; y < 269; ++y)
    for (int x = 36; x < 80; ++x)
      dark += bmp.Canvas()->Pixels(x, y) == clBlack;
  EXPECT_GT(dark, 20);
}

}  // namespace
}  // namespace vrk

/*
 * Tests TGeoMap landmarks: how the array grows, adding with defaults, removal by radius, area,
 * class and nearest, vetoes from OnLandMarkAction, the XML file round trip, symbol rasterisation
 * and drawing on the map. The LandMarks fixture gives each test a fresh control and a temp folder
 * named after the test. Landmarks are read by 1-based index up to NumLandMarks; index 0 or past
 * the end returns LandMarkDefaults. Removal reorders storage, so Names() checks the resulting
 * order and not just the count. The symbol tests draw on plain bitmaps with no map at all.
 */
#include "geo/geomap.h"

#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vrk {
namespace {

namespace fs = std::filesystem;

constexpr TColor kLandmarkRed = static_cast<TColor>(0x0000FF);
constexpr TColor kGreen = static_cast<TColor>(0x00FF00);
constexpr TColor kYellow = static_cast<TColor>(0x00FFFF);

// Unlike MapFixture, the control here gets no name.
class LandMarks : public ::testing::Test {
protected:
  void SetUp() override
  {
    dir = fs::temp_directory_path() /
          ("vrk_geomap_lm_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clearing first means leftovers from an aborted earlier run of the same test cannot leak in.
    fs::remove_all(dir);
    fs::create_directories(dir);
    map = std::make_unique<TGeoMap>(nullptr);
  }
  void TearDown() override
  {
    // The control is destroyed before its folder is deleted.
    map.reset();
    fs::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Reads the control's painted view, not the map image, so it only shows something after a paint.
  TColor Pixel(int x, int y) { return map->ControlBitmap()->Canvas()->Pixels(x, y); }
  void LoadBlankMap()
  {
    // 50..40 N, 5..15 E at 600 x 400: 45 N 10 E at map pixel (300, 200).
    map->CreateAndLoadEmptyMap(Path("blank"), 50, 5, 40, 15, 1, 1, 600, 400, nullptr);
  }
  // Every landmark made here is a non-transparent black-on-white cross of size 7 and length 10;
  // only position, class and name vary.
  void Add(double lat, double lon, std::uint8_t lmClass, const std::string& name = "")
  {
    TLMIdentifier n = name;
    map->AddLandMark(lat, lon, 0, lmCross, lmClass, n, 0, 0, clBlack, clWhite, 7, false, 0, 10);
  }
  std::vector<std::string> Names()
  {
    std::vector<std::string> names;
    // Storage order, from index 1 to NumLandMarks.
    for (int i = 1; i <= map->NumLandMarks(); ++i)
      names.push_back(map->GetLandMarkData(i).Name);
    return names;
  }

  fs::path dir;
  std::unique_ptr<TGeoMap> map;
};

// Capacity moves in steps of 1000: 2500 landmarks need 3000, and emptying the array drops it back
// to the initial 1000.
TEST_F(LandMarks, TheArrayGrowsInThousandsAndShrinksWhenEmptied)
{
  // Keeps the 2500 adds from repainting one by one.
  map->SetSuppressPaint(true);
  EXPECT_EQ(map->LandMarkCapacity(), 1000);
  for (int i = 0; i < 2500; ++i)
    map->AddLandMark(i * 0.01, 0, 0);
  EXPECT_EQ(map->NumLandMarks(), 2500);
  EXPECT_EQ(map->LandMarkCapacity(), 3000);
  // The rectangle covers every landmark (latitudes 0 to 24.99 at longitude 0); class -1 matches
  // any class.
  EXPECT_EQ(map->RemoveLandMark(TRectDouble{-1, 100, 1, -1}, -1), 2500);
  EXPECT_EQ(map->NumLandMarks(), 0);
  EXPECT_EQ(map->LandMarkCapacity(), 1000);
}

TEST_F(LandMarks, AddingTakesDefaultsCutsNamesAndAsks)
{
  TLMIdentifier name = "Zürich Hauptbahnhof Süd";
  map->AddLandMark(47.4, 8.5, 408, name, 45000.5);
  const TLandMark lm = map->GetLandMarkData(1);
  // The cut counts characters, not bytes: ü and the other letters make 15, although the UTF-8 text
  // is longer.
  EXPECT_EQ(lm.Name, "Zürich Hauptbah");  // 15 characters
  EXPECT_EQ(lm.Date, 45000.5);
  EXPECT_EQ(lm.Height, 408);
  EXPECT_EQ(lm.Element, lmCross);
  EXPECT_EQ(lm.Size, 7);
  EXPECT_EQ(lm.ColorFg, static_cast<TColor>(0xFF0000));
  EXPECT_EQ(lm.ColorBg, static_cast<TColor>(0xFFFFFF));
  EXPECT_EQ(lm.Leng, 10);
  // Both index 0 and the first index past the end give the defaults.
  EXPECT_EQ(map->GetLandMarkData(0), map->LandMarkDefaults());
  EXPECT_EQ(map->GetLandMarkData(2), map->LandMarkDefaults());

  std::vector<TLandMarkAction> actions;
  map->OnLandMarkAction = [&](TObject*, bool& allowed, TLandMarkAction action, const TLandMark& l) {
    actions.push_back(action);
    allowed = l.Lat != 0;
  };
  // The handler is asked before each add and refuses latitude 0, so only the second add is stored;
  // the refused one is still reported.
  map->AddLandMark(0, 0, 0);
  map->AddLandMark(1, 0, 0);
  EXPECT_EQ(map->NumLandMarks(), 2);
  EXPECT_EQ(actions, (std::vector<TLandMarkAction>{lmaAdd, lmaAdd}));
}

// Initial order is a b c d e; a radius removal moves the highest kept landmark into the lowest
// freed index.
TEST_F(LandMarks, RemovalByRadiusAreaClassAndNearest)
{
  Add(10, 10, 1, "a");
  Add(10.5, 10, 2, "b");
  Add(11, 10, 1, "c");
  Add(20, 20, 3, "d");
  Add(10.2, 10.2, 4, "e");
  // Class 300 counts as every class; the radius bound is strict.
  EXPECT_EQ(map->RemoveLandMark(10, 10, 300, 0.5), 2);  // a and e
  // b lies exactly 0.5 from (10, 10) and stays because the bound is strict; e (about 0.28 away)
  // goes, and d moves into a's place.
  EXPECT_EQ(Names(), (std::vector<std::string>{"d", "b", "c"}));
  EXPECT_EQ(map->RemoveLandMark(10, 10, 1, 5), 1);  // c only
  EXPECT_EQ(Names(), (std::vector<std::string>{"d", "b"}));

  Add(15, 15, 5, "f");
  // The area is open: a landmark on its edge stays.
  EXPECT_EQ(map->RemoveLandMark(TRectDouble{15, 25, 25, 15}, -1), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"f", "b"}));
  // With no radius, FindLandMark returns the index of the nearest landmark of the class, or 0 if
  // there is none: f at distance about 1.4 beats b.
  EXPECT_EQ(map->FindLandMark(14, 14, -1), 1);
  EXPECT_EQ(map->FindLandMark(14, 14, 2), 2);
  EXPECT_EQ(map->FindLandMark(14, 14, 9), 0);
  // Without a radius, the nearest landmark of class 2 (b) is removed wherever it lies.
  EXPECT_EQ(map->RemoveLandMark(14, 14, 2), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"f"}));
  EXPECT_EQ(map->RemoveLandMark(14, 14, 2), 0);
  map->RemoveLastLandMark();
  EXPECT_EQ(map->NumLandMarks(), 0);
  // Removing from an empty array returns 0 and does nothing else.
  EXPECT_EQ(map->RemoveLandMark(14, 14, -1, 100), 0);
}

TEST_F(LandMarks, AVetoKeepsALandmarkAndIsNotCounted)
{
  for (const char* n : {"a", "b", "c", "d", "e"})
    Add(1, 1, 7, n);
  map->OnLandMarkAction = [](TObject*, bool& allowed, TLandMarkAction action, const TLandMark& lm) {
    EXPECT_EQ(action, lmaRemove);
    allowed = lm.Name != "c";
  };
  // Every removal asks the handler with lmaRemove; the refused landmark c stays.
  map->RemoveAllLandMarks(7);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c"}));
  map->OnLandMarkAction = nullptr;
  for (const char* n : {"a", "b", "d", "e"})
    Add(1, 1, 7, n);
  map->OnLandMarkAction = [](TObject*, bool& allowed, TLandMarkAction, const TLandMark& lm) {
    allowed = lm.Name != "b" && lm.Name != "d";
  };
  // c a b d e: c, a and e go; the highest kept (d) fills the lowest freed place.
  EXPECT_EQ(map->RemoveLandMark(1, 1, -1, 1), 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"d", "b"}));
  map->OnLandMarkAction = nullptr;
  // With no handler and no class argument, every landmark is removed.
  map->RemoveAllLandMarks();
  EXPECT_EQ(map->NumLandMarks(), 0);
}

TEST_F(LandMarks, FileRoundTripKeepsEveryField)
{
  map->SetSuppressPaint(true);
  const TLandMarkElement elements[] = {lmCross, lmSquare, lmTriangle, lmCircle, lmArrowFrom,
                                       lmArrowTo, lmCrossBox, lmSpade, lmUserDef};
  for (int i = 0; i < 9; ++i) {
    TLMIdentifier name = i == 3 ? "<\"Ö&x\">" : "LM " + std::to_string(i);
    // Classes run 250 to 255 and then wrap to 250 through 252; the user tag is negative and the
    // fractional coordinates test that precision survives the trip.
    map->AddLandMark(45.123456789 + i, 1.5 - 7.000001 * i, 1e-7 * i, elements[i], static_cast<std::uint8_t>(250 + i % 6),
                     name, 45123.25 + i, -i, static_cast<TColor>(0x123456 + i), clWhite, i, i % 2 == 0, 45 * i,
                     3 * i);
  }
  map->SaveLandmarks(Path("lm.xml"), "Trip");
  TGeoMap other(nullptr);
  // Loading replaces what the control held: the result is 9 landmarks, not 10.
  other.AddLandMark(1, 1, 1);
  // The id is saved as "Trip" and matched as "trip", so the match ignores case.
  ASSERT_TRUE(other.LoadLandMarks(Path("lm.xml"), "trip"));
  ASSERT_EQ(other.NumLandMarks(), 9);
  for (int i = 1; i <= 9; ++i)
    EXPECT_EQ(other.GetLandMarkData(i), map->GetLandMarkData(i)) << i;

  // Reading in binary keeps the CRLF line ends that the expected text spells out.
  std::ifstream in(Path("lm.xml"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("<!-- TGeoMap Landmarks / VRK Component Suite -->\r\n<gmlandmarks sig=\"DARAVoriz\" vers=\"1.0\" id=\"Trip\">\r\n"
                      "<landmark lat=\"45.123456789\" long=\"1.5\" height=\"0\" class=\"250\" usertag=\"0\" "
                      "colorfg=\"00123456\" colorbg=\"00FFFFFF\" size=\"0\" transp=\"TRUE\" element=\"Cross\" "
                      "dir=\"0\" leng=\"0\" name=\"LM 0\" date=\"45123.25\" />\r\n"),
            std::string::npos)
      << text.substr(0, 400);
}

TEST_F(LandMarks, ReadingTakesOnlyAWholeWellFormedSet)
{
  // After each rejected file, this landmark must still be the only one: a load replaces the set
  // only when the whole file parses.
  Add(1, 2, 3, "kept");
  auto load = [&](const std::string& text) {
    std::ofstream(Path("in.xml"), std::ios::binary) << text;
    return map->LoadLandMarks(Path("in.xml"), "");
  };
  const std::string root = "<gmlandmarks sig=\"DARAVoriz\" id=\"x\">\n";
  // Rejected files: a lat that is not a number, a fractional class, bad hex, a truncated file, a
  // missing closing tag, a size of 2^32+7, a dir below the int minimum, and a root without sig.
  for (const std::string& bad :
       {root + "<landmark lat=\"north\" />\n</gmlandmarks>\n",
        root + "<landmark lat=\"1\" class=\"2.5\" />\n</gmlandmarks>\n",
        root + "<landmark lat=\"1\" colorfg=\"12XY\" />\n</gmlandmarks>\n",
        root + "<landmark lat=\"1\" />\n<landmark lat=\"2\"",
        root + "<landmark lat=\"1\" />\n",
        // 32-bit fields do not wrap around: 4294967303 is no size 7.
        root + "<landmark lat=\"1\" size=\"4294967303\" />\n</gmlandmarks>\n",
        root + "<landmark lat=\"1\" dir=\"-2147483649\" />\n</gmlandmarks>\n",
        std::string("<gmlandmarks id=\"x\">\n</gmlandmarks>\n")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(load(bad));
    EXPECT_EQ(Names(), (std::vector<std::string>{"kept"}));
  }
  // Missing attributes read as 0, unknown elements as a cross, other elements are passed over.
  ASSERT_TRUE(load(root + "<calquads npoints=\"0\"></calquads>\n<landmark lat=\"1,5\" class=\"258\" "
                           "element=\"STAR\" transp=\"isTrue\" />\n</gmlandmarks>\n"));
  ASSERT_EQ(map->NumLandMarks(), 1);
  const TLandMark lm = map->GetLandMarkData(1);
  // The decimal comma is accepted: "1,5" reads as 1.5.
  EXPECT_EQ(lm.Lat, 1.5);
  // Class 258 is stored as 2 (258 - 256), unlike the 32-bit fields above, which reject values out
  // of range.
  EXPECT_EQ(lm.Class, 2);
  EXPECT_EQ(lm.Element, lmCross);
  EXPECT_TRUE(lm.Transp);
  EXPECT_EQ(lm.Size, 0);
  EXPECT_EQ(lm.ColorFg, 0);
  EXPECT_FALSE(map->LoadLandMarks(Path("missing.xml"), ""));
  // An empty set is valid and clears the array.
  EXPECT_TRUE(load(root + "</gmlandmarks>\n"));
  EXPECT_EQ(map->NumLandMarks(), 0);
  // The file's id is x, so asking for y fails.
  EXPECT_FALSE(map->LoadLandMarks(Path("in.xml"), "y"));
  // Bytes that are no UTF-8 before the root: lower-casing them must not shift its attributes.
  ASSERT_TRUE(load("\xff\xff\xff\xff" + root + "<landmark lat=\"7\" />\n</gmlandmarks>\n"));
  ASSERT_EQ(map->NumLandMarks(), 1);
  EXPECT_EQ(map->GetLandMarkData(1).Lat, 7);
}

// ---- Symbols ------------------------------------------------------------------------------------

TEST(LandMarkSymbols, PixelsOfEachElement)
{
  // Each case draws one element at (50, 50) with size 5, direction 0 and length 12, then checks
  // chosen pixels; opaque symbols fill their inside with bg, while transparent ones leave the
  // paper.
  const TColor fg = kLandmarkRed, bg = kYellow, paper = clWhite;
  const struct {
    TLandMarkElement element;
    bool transp;
    std::vector<std::pair<TPoint, TColor>> pixels;  // offsets from the centre (50, 50)
  } cases[] = {
      {lmCross, false, {{{0, 0}, fg}, {{0, 5}, fg}, {{1, 3}, bg}, {{5, 1}, bg}, {{3, 3}, paper}}},
      {lmCross, true, {{{0, 5}, fg}, {{1, 3}, paper}}},
      {lmSquare, false, {{{0, 0}, bg}, {{-4, 0}, fg}, {{4, 4}, fg}, {{-5, 0}, bg}, {{7, 7}, paper}}},
      {lmSquare, true, {{{0, 0}, paper}, {{-5, 0}, fg}, {{5, 5}, fg}}},
      {lmCircle, false, {{{0, 0}, bg}, {{-5, 0}, fg}, {{-6, 0}, paper}}},
      {lmCircle, true, {{{0, 0}, paper}, {{-5, 0}, fg}}},
      {lmSpade, false, {{{0, 0}, bg}, {{0, -5}, fg}, {{4, 4}, paper}}},
      {lmSpade, true, {{{0, 0}, paper}, {{0, -5}, fg}}},
      {lmCrossBox, true, {{{0, 0}, fg}, {{2, -2}, fg}, {{2, 0}, paper}}},
      {lmTriangle, false, {{{0, 0}, bg}, {{0, -5}, fg}, {{0, 4}, paper}}},
      {lmArrowFrom, false, {{{0, 0}, fg}, {{0, -5}, fg}, {{0, -12}, fg}, {{0, -13}, paper}, {{0, -9}, bg}}},
      {lmArrowTo, true, {{{0, 0}, fg}, {{0, -10}, fg}, {{0, 3}, paper}, {{0, -12}, fg}, {{3, 3}, paper}}},
      {lmUserDef, false, {{{0, 0}, paper}}},
  };
  for (const auto& c : cases) {
    // Labels the case with the element's name from LMTypeNames.
    SCOPED_TRACE(std::string(LMTypeNames[c.element]) + (c.transp ? " transparent" : ""));
    TBitmap bmp(100, 100);
    bmp.Canvas()->Brush()->SetColor(paper);
    // Pixels the symbol does not touch stay paper, which makes them distinguishable.
    bmp.Canvas()->FillRect(Rect(0, 0, 100, 100));
    DrawLandMarkSymbolOnCanvas(*bmp.Canvas(), 50, 50, c.element, fg, bg, 5, 0, 12, c.transp);
    for (const auto& [offset, color] : c.pixels)
      EXPECT_EQ(bmp.Canvas()->Pixels(50 + offset.X, 50 + offset.Y), color)
          << offset.X << "," << offset.Y;
  }
}

TEST(LandMarkSymbols, SizesFromAFileAtTheIntLimitsStillDraw)
{
  // A file may hold any 32-bit size and length; the point arithmetic must not overflow.
  const TColor fg = kLandmarkRed, bg = kYellow;
  // Runs each element value from lmCross to lmUserDef at both int extremes, opaque and
  // transparent; only the absence of a crash is checked.
  for (int e = lmCross; e <= lmUserDef; ++e)
    for (const int extent : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
      for (const bool transp : {false, true}) {
        TBitmap bmp(40, 40);
        DrawLandMarkSymbolOnCanvas(*bmp.Canvas(), 20, 20, static_cast<TLandMarkElement>(e), fg, bg, extent, 45, extent,
                                   transp);
      }
  // A square larger than the bitmap covers it.
  TBitmap bmp(40, 40);
  // The bg fill reaches both corners because the outline falls outside the 40 x 40 bitmap.
  DrawLandMarkSymbolOnCanvas(*bmp.Canvas(), 20, 20, lmSquare, fg, bg, std::numeric_limits<int>::max(), 0, 0, false);
  EXPECT_EQ(bmp.Canvas()->Pixels(0, 0), bg);
  EXPECT_EQ(bmp.Canvas()->Pixels(39, 39), bg);
}

// ---- Drawing on the map ----------------------------------------------------------------------

TEST_F(LandMarks, DrawnAtTheirPixelsUnlessHiddenOrHandled)
{
  LoadBlankMap();
  // The cross centre is black (fg); the pixel at (301, 197), beside the arm, is the white bg.
  Add(45, 10, 3);  // map pixel (300, 200)
  map->Repaint();
  EXPECT_EQ(Pixel(300, 200), clBlack);
  EXPECT_EQ(Pixel(301, 197), clWhite);  // the halo
  // Hiding the class takes effect without an explicit Repaint.
  map->SetClassVisibility(3, false);
  EXPECT_FALSE(map->GetClassVisibility(3));
  EXPECT_NE(Pixel(300, 197), clBlack);
  map->SetClassVisibility(3, true);

  std::vector<TPoint> offered;
  // Setting handled suppresses the built-in symbol; the handler receives the control pixel of the
  // landmark.
  map->OnDrawLandmark = [&](TObject*, bool& handled, TCanvas&, TPoint p, const TLandMark&) {
    offered.push_back(p);
    handled = true;
  };
  map->Repaint();
  EXPECT_EQ(offered, (std::vector<TPoint>{{300, 200}}));
  EXPECT_NE(Pixel(300, 197), clBlack);
  map->OnDrawLandmark = nullptr;

  // The highlighted landmark in the highlight colours over its own symbol.
  map->SetHighLightProperties(kLandmarkRed, kYellow, false);
  // Repaints at once, drawing the highlight colours over the landmark's own symbol.
  map->SetHighLM(1);
  EXPECT_EQ(Pixel(300, 197), kLandmarkRed);
  EXPECT_EQ(Pixel(301, 197), kYellow);
  // Index 5 does not exist, so the highlight is cleared to 0 and the normal colours return.
  map->SetHighLM(5);
  EXPECT_EQ(map->HighLM(), 0);
  EXPECT_EQ(Pixel(300, 197), clBlack);
}

TEST_F(LandMarks, RandomSamplingThinsACrowdedViewTheSameWayEachTime)
{
  LoadBlankMap();
  map->SetSuppressPaint(true);
  // The grid is 77 latitudes by 52 longitudes (4004 / 77), with classes alternating 0 and 1.
  for (int i = 0; i < 4004; ++i)
    Add(41 + (i % 77) / 10.0, 6 + (i / 77) / 6.0, static_cast<std::uint8_t>(i % 2));
  // With 4004 visible landmarks over the limit of 1001, about 1001 are drawn; the range 800 to
  // 1200 allows for randomness.
  map->SetRandSampleLimit(1001);
  map->SetSuppressPaint(false);
  const int drawn = map->LandMarksDrawn();
  EXPECT_GT(drawn, 800);
  EXPECT_LT(drawn, 1200);
  std::vector<TColor> first;
  for (int x = 0; x < 500; x += 3)
    first.push_back(Pixel(x, 150));
  map->Repaint();
  EXPECT_EQ(map->LandMarksDrawn(), drawn);
  std::vector<TColor> second;
  for (int x = 0; x < 500; x += 3)
    second.push_back(Pixel(x, 150));
  // The same row of pixels after a repaint shows the sample is reproducible.
  EXPECT_EQ(first, second);
  // Hiding a class halves the crowd: half of those left are drawn.
  map->SetClassVisibility(1, false);
  EXPECT_GT(map->LandMarksDrawn(), 800);
  EXPECT_LT(map->LandMarksDrawn(), 1200);
}

}  // namespace
}  // namespace vrk

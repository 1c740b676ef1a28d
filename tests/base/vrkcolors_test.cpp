/*
 * Tests the colour routines and the TColorArray container. The free functions are checked with
 * table-driven cases for interpolation, channel arithmetic, distance, random colours, and HSI,
 * CMY(K) and wavelength conversions. A grid round trip checks RGB to HSI and back. The fixture
 * gives each TColorArray test a fresh array that counts its OnChange events, plus a private
 * temporary directory. Those tests exercise the array's 1-based element access, resizing, filling
 * by interpolation, nearest-colour lookup, range copies and the text file format, including the
 * files it must refuse.
 */
#include "base/vrkcolors.h"

#include "platform/sysutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace vrk {
namespace {

// NaN compares false with every number, so an interpolation fraction of NaN slips past plain range
// checks. The expected clRed shows the first colour is returned unchanged.
constexpr double kColorNaN = std::numeric_limits<double>::quiet_NaN();

// ---- Colour routines -----------------------------------------------------------

TEST(ColorRoutines, InterpolateColorClampsAndTruncates)
{
  struct Case {
    const char* name;
    TColor c1, c2;
    double f;
    TColor expected;
  };
  // Worked channels: black to white at 0.5 gives 127.5, truncated to 0x7F. For "channels apart" at
  // 0.25, red 10+2.5=12.5 becomes 12, green 200-25=175, and blue 63.75 becomes 63. Fractions are
  // clamped to 0..1. System colours are resolved through ColorToRGB before mixing.
  const Case cases[] = {
      {"half way truncates", clBlack, clWhite, 0.5, 0x7F7F7F},
      {"f above 1", clBlack, clWhite, 2, clWhite},
      {"f below 0", clBlack, clWhite, -1, clBlack},
      {"f not a number", clRed, clWhite, kColorNaN, clRed},
      {"channels apart", RGB(10, 200, 0), RGB(20, 100, 255), 0.25, RGB(12, 175, 63)},
      {"downward truncates too", clWhite, clBlack, 0.5, 0x7F7F7F},
      {"system colour resolved", clBtnFace, clBtnFace, 0.5, ColorToRGB(clBtnFace)},
      {"system colour at 0", clWindowText, clWhite, 0, ColorToRGB(clWindowText)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InterpolateColor(c.c1, c.c2, c.f), c.expected) << c.name;
}

TEST(ColorRoutines, Interpolate3ColorsUsesBothHalves)
{
  struct Case {
    double f;
    TColor expected;
  };
  // Fractions 0..0.5 mix the first and second colour, and 0.5..1 mix the second and third. At
  // 0.25, red to lime halfway gives 127.5 per channel, truncated to 127. Values outside 0..1 stick
  // to the ends.
  const Case cases[] = {{-1, clRed},        {0, clRed},        {0.25, RGB(127, 127, 0)},
                        {0.5, clLime},      {0.75, RGB(0, 127, 127)}, {1, clBlue},
                        {3, clBlue}};
  for (const auto& c : cases)
    EXPECT_EQ(Interpolate3Colors(clRed, clLime, clBlue, c.f), c.expected) << c.f;
}

TEST(ColorRoutines, ChannelArithmetic)
{
  struct Case {
    const char* name;
    TColor got, expected;
  };
  const TColor face = ColorToRGB(clBtnFace);
  // Reverse swaps the low and high bytes: 0x123456 becomes 0x563412. Invert takes 255 minus each
  // byte: 0x12 becomes 0xED, 0x34 becomes 0xCB, 0x56 becomes 0xA9. The system-colour cases show
  // that each routine resolves clBtnFace first and gives the same result as for its RGB value.
  const Case cases[] = {
      {"reverse", ReverseRGBColor(0x123456), 0x563412},
      {"invert", InvertColor(0x123456), 0xEDCBA9},
      {"grey of red rounds half even", ColorToGrayColor(clRed), 0x4C4C4C},
      {"grey of white", RGBtoGrayColor(255, 255, 255), clWhite},
      {"grey out of range is clipped", RGBtoGrayColor(1000, 1000, 1000), clWhite},
      {"reverse system colour", ReverseRGBColor(clBtnFace), ReverseRGBColor(face)},
      {"invert system colour", InvertColor(clBtnFace), InvertColor(face)},
      {"grey of system colour", ColorToGrayColor(clBtnFace), ColorToGrayColor(face)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.got, c.expected) << c.name;
  EXPECT_EQ(RGBtoGray(10, 20, 30), 18);
}

TEST(ColorRoutines, DistanceRunsFromZeroToOne)
{
  // The distance is normalised so black to white is 1. Red to black differs by the full range in
  // one channel of three, so sqrt(1/3).
  EXPECT_DOUBLE_EQ(RGBColorDistance(clBlack, clWhite), 1);
  EXPECT_DOUBLE_EQ(RGBColorDistance(0x123456, 0x123456), 0);
  EXPECT_DOUBLE_EQ(RGBColorDistance(clRed, clBlack), std::sqrt(1.0 / 3));
  EXPECT_DOUBLE_EQ(RGBColorDistance(clBtnFace, ColorToRGB(clBtnFace)), 0);
}

TEST(ColorRoutines, RandomColorStaysInItsRanges)
{
  // A fixed seed makes the 5000 draws repeatable, and 5000 is enough to hit every value of each
  // range. Blue is asked for from 250 to 5, and the expected set shows that such a range wraps
  // round through 255 to 0, giving 12 values.
  SetRandSeed(99);
  std::set<int> reds, greens, blues;
  for (int k = 0; k < 5000; ++k) {
    const TColor c = RandomColor(10, 20, 0, 255, 250, 5);
    reds.insert(GetRValue(c));
    greens.insert(GetGValue(c));
    blues.insert(GetBValue(c));
    // The top byte must stay zero, so a random colour is never read as a system colour.
    EXPECT_EQ(c & 0xFF000000, 0);
  }
  EXPECT_EQ(reds.size(), 11u);
  EXPECT_EQ(*reds.begin(), 10);
  EXPECT_EQ(*reds.rbegin(), 20);
  EXPECT_EQ(greens.size(), 256u);  // the full byte range, not a single value
  EXPECT_EQ(blues, (std::set<int>{0, 1, 2, 3, 4, 5, 250, 251, 252, 253, 254, 255}));
  EXPECT_EQ(RandomColor(7, 7, 8, 8, 9, 9), RGB(7, 8, 9));

  std::set<int> anyReds;
  for (int k = 0; k < 5000; ++k) {
    const TColor c = RandomColor();
    anyReds.insert(GetRValue(c));
    EXPECT_EQ(c & 0xFF000000, 0);
  }
  EXPECT_EQ(anyReds.size(), 256u);
}

TEST(ColorRoutines, HSItoRGB)
{
  struct Case {
    const char* name;
    double h, s, i;
    int r, g, b;
  };
  const Case cases[] = {
      {"green", 120, 1, 1, 0, 255, 0},
      {"red", 0, 1, 1, 255, 0, 0},
      {"blue", 240, 1, 1, 0, 0, 255},
      {"magenta", 300, 1, 1, 255, 0, 255},
      {"orange rounds half even", 30, 1, 1, 255, 128, 0},
      {"dark yellow", 60, 1, 0.5, 128, 128, 0},
      {"half saturated", 180, 0.5, 1, 128, 255, 255},
      {"grey", 200, 0, 0.5, 128, 128, 128},
      {"hue 360 counts as 0", 360, 1, 1, 255, 0, 0},
      {"negative hue counts as 0", -10, 1, 1, 255, 0, 0},
      {"saturation clamped", 120, 2, 1, 0, 255, 0},
      {"intensity clamped", 120, 1, -1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Outputs start at -1 so a channel the routine left unwritten would fail the check.
    int r = -1, g = -1, b = -1;
    HSItoRGB(c.h, c.s, c.i, r, g, b);
    EXPECT_EQ(r, c.r) << c.name;
    EXPECT_EQ(g, c.g) << c.name;
    EXPECT_EQ(b, c.b) << c.name;
  }
}

TEST(ColorRoutines, RGBtoHSI)
{
  struct Case {
    const char* name;
    int r, g, b;
    double h, s, i;
  };
  // Intensity here is the largest channel over 255, and saturation is (max-min)/max. For "pale",
  // (200-100)/200 = 0.5 and 200/255. A grey has no hue and reports -1, while black reports hue 0.
  const Case cases[] = {
      {"green", 0, 255, 0, 120, 1, 1},
      {"grey has no hue", 128, 128, 128, -1, 0, 128 / 255.0},
      {"black", 0, 0, 0, 0, 0, 0},
      {"red", 255, 0, 0, 0, 1, 1},
      {"blue", 0, 0, 255, 240, 1, 1},
      {"red ties green", 255, 255, 0, 60, 1, 1},
      {"red ties blue", 255, 0, 255, 300, 1, 1},
      {"green ties blue", 0, 255, 255, 180, 1, 1},
      {"dark orange", 200, 100, 0, 30, 1, 200 / 255.0},
      {"pale", 200, 100, 150, 330, 0.5, 200 / 255.0},
  };
  for (const auto& c : cases) {
    double h = 0, s = 0, i = 0;
    RGBtoHSI(c.r, c.g, c.b, h, s, i);
    EXPECT_NEAR(h, c.h, 1e-9) << c.name;
    EXPECT_NEAR(s, c.s, 1e-12) << c.name;
    EXPECT_NEAR(i, c.i, 1e-12) << c.name;
  }
}

TEST(ColorRoutines, HSIRoundTripsEveryColourOfAGrid)
{
  // The steps 15, 17 and 51 all divide 255, so every loop ends on 255 and both extremes of each
  // channel are tried. ASSERT stops at the first mismatch instead of repeating it across the grid.
  for (int r = 0; r <= 255; r += 15)
    for (int g = 0; g <= 255; g += 17)
      for (int b = 0; b <= 255; b += 51) {
        double h, s, i;
        RGBtoHSI(r, g, b, h, s, i);
        int r2, g2, b2;
        HSItoRGB(h, s, i, r2, g2, b2);
        ASSERT_EQ(RGB(r2, g2, b2), RGB(r, g, b)) << r << " " << g << " " << b;
      }
}

TEST(ColorRoutines, CMYAndCMYK)
{
  double c, m, y, k;
  // Each CMY component is 1 minus the channel over 255: blue 51/255 = 0.2 gives yellow 0.8.
  RGBtoCMY(255, 0, 51, c, m, y);
  EXPECT_DOUBLE_EQ(c, 0);
  EXPECT_DOUBLE_EQ(m, 1);
  EXPECT_DOUBLE_EQ(y, 0.8);

  struct Case {
    double c, m, y;
    std::uint8_t r, g, b;
  };
  // Out-of-range inputs are clamped: cyan -1 becomes 0 and red 255, magenta 2 becomes 1 and green
  // 0. Yellow 0.5 gives 127.5, which rounds to 128 blue.
  const Case back[] = {{0, 1, 0.8, 255, 0, 51}, {-1, 2, 0.5, 255, 0, 128}};
  for (const auto& t : back) {
    std::uint8_t r, g, b;
    CMYtoRGB(t.c, t.m, t.y, r, g, b);
    EXPECT_EQ(r, t.r);
    EXPECT_EQ(g, t.g);
    EXPECT_EQ(b, t.b);
  }

  // Worked: yellow 1.5 is clamped to 1, and k is the smallest component, 0.5. Subtracting it
  // leaves c 0, m 0.2 and y 0.5. Adding k = 0.6 back gives 0.6, 0.8 and 1.1, which is clamped to
  // 1.
  c = 0.5, m = 0.7, y = 1.5;
  CMYtoCMYK(c, m, y, k);
  EXPECT_DOUBLE_EQ(k, 0.5);
  EXPECT_DOUBLE_EQ(c, 0);
  EXPECT_NEAR(m, 0.2, 1e-15);
  EXPECT_DOUBLE_EQ(y, 0.5);
  CMYKtoCMY(c, m, y, 0.6);
  EXPECT_DOUBLE_EQ(c, 0.6);
  EXPECT_NEAR(m, 0.8, 1e-15);
  EXPECT_DOUBLE_EQ(y, 1);
}

TEST(ColorRoutines, WavelengthToColor)
{
  struct Case {
    const char* name;
    int w;
    double gamma;
    TColor expected;
  };
  // The black cases put the visible range at 380 to 779 nm. Red keeps full strength up to 700 and
  // then fades, as 740 nm shows. A negative gamma does not give black: 600 nm comes out as yellow.
  const Case cases[] = {
      {"orange", 600, 1, RGB(255, 177, 0)},
      {"orange with gamma", 600, 0.8, RGB(255, 190, 0)},
      {"red edge", 645, 1, RGB(255, 0, 0)},
      {"full intensity up to 700", 700, 1, RGB(255, 0, 0)},
      {"fading red", 740, 1, RGB(166, 0, 0)},
      {"violet", 410, 1, RGB(105, 0, 210)},
      {"cyan green", 500, 1, RGB(0, 255, 128)},
      {"below the visible", 379, 1, clBlack},
      {"above the visible", 780, 1, clBlack},
      {"negative gamma stays a colour", 600, -1, RGB(255, 255, 0)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WavelengthToColor(c.w, c.gamma), c.expected) << c.name;
}

// ---- TColorArray ---------------------------------------------------------------

struct ColorArrayFixture : ::testing::Test {
  // Every change event is counted and must name this array as its sender, so tests can assert
  // exactly how many events a call fires.
  ColorArrayFixture()
  {
    colors.SetName("Scale");
    colors.OnChange = [this](TObject* sender) {
      EXPECT_EQ(sender, &colors);
      ++changes;
    };
    // The directory name carries the process id and test name, so concurrent test processes and
    // tests never share files. The destructor removes it.
    dir = std::filesystem::path(::testing::TempDir()) /
          ("vrkcolors_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  ~ColorArrayFixture() override { std::filesystem::remove_all(dir); }

  std::vector<TColor> Elements() const
  {
    std::vector<TColor> all;
    // Elements are numbered 1 to Size(), not from 0.
    for (int i = 1; i <= colors.Size(); ++i)
      all.push_back(colors.GetColorElem(i));
    return all;
  }
  void SetElements(const std::vector<TColor>& values)
  {
    colors.Resize(static_cast<int>(values.size()));
    for (std::size_t k = 0; k < values.size(); ++k)
      colors.SetColorElem(static_cast<int>(k) + 1, values[k]);
    // Filling the array fires events of its own; resetting here lets each test count only the
    // events of the call under test.
    changes = 0;
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }
  void Write(const std::string& name, const std::string& content) const
  {
    std::ofstream(File(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const
  {
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TColorArray colors{nullptr};
  int changes = 0;
  std::filesystem::path dir;
};

// The default 1000 elements are spread over the 11-entry rainbow table, element i sitting at
// position i/100. Element 1 lies at 0.01 between entries 0 and 1, element 500 on entry 5, and
// element 1000 on entry 10. Indexes outside 1..Size are clamped when read.
TEST_F(ColorArrayFixture, StartsAsARainbow)
{
  EXPECT_EQ(colors.Size(), 1000);
  EXPECT_EQ(colors.GetColorElem(1), InterpolateColor(ColorArray_Rainbow[0], ColorArray_Rainbow[1], 0.01));
  EXPECT_EQ(colors.GetColorElem(500), ColorArray_Rainbow[5]);
  EXPECT_EQ(colors.GetColorElem(1000), ColorArray_Rainbow[10]);
  EXPECT_EQ(colors.GetColorElem(0), colors.GetColorElem(1));
  EXPECT_EQ(colors.GetColorElem(5000), colors.GetColorElem(1000));
}

TEST_F(ColorArrayFixture, FillByInterpolation)
{
  struct Case {
    const char* name;
    int size, bands;
    std::vector<TColor> list;
    std::vector<TColor> expected;
  };
  // In "smooth", 3 elements between black and white sit at 1/3, 2/3 and 1: 85 (0x55), 170 (0xAA)
  // and 255, so the first colour itself is not used. A single system colour is stored unresolved.
  // Every fill fires exactly one change event.
  const Case cases[] = {
      {"smooth", 3, 0, {clBlack, clWhite}, {0x555555, 0xAAAAAA, clWhite}},
      {"one band", 3, 1, {clBlack, clWhite}, {clBlack, clWhite, clWhite}},
      {"two bands", 4, 2, {clBlack, clWhite}, {clBlack, 0x7F7F7F, clWhite, clWhite}},
      {"three colours", 4, 0, {clRed, clLime, clBlue}, {RGB(127, 127, 0), clLime, RGB(0, 127, 127), clBlue}},
      {"more colours than elements", 2, 0, {clRed, clLime, clBlue, clWhite, clGray}, {clLime, clGray}},
      {"one colour fills", 3, 0, {clTeal}, {clTeal, clTeal, clTeal}},
      {"one system colour", 2, 4, {clBtnFace}, {clBtnFace, clBtnFace}},
  };
  for (const auto& c : cases) {
    colors.Resize(c.size);
    changes = 0;
    colors.FillByInterpolation(c.bands, c.list);
    EXPECT_EQ(Elements(), c.expected) << c.name;
    EXPECT_EQ(changes, 1) << c.name;
  }
}

// With an empty colour list the fill leaves the elements as they were and reports no change.
TEST_F(ColorArrayFixture, FillWithoutColoursChangesNothing)
{
  SetElements({clRed, clBlue});
  colors.FillByInterpolation(0, {});
  EXPECT_EQ(Elements(), (std::vector<TColor>{clRed, clBlue}));
  EXPECT_EQ(changes, 0);
}

// Indexes 0 and 3 lie outside the two elements, so those writes are dropped with no event. Index 2
// stores clBtnFace as given, without resolving it.
TEST_F(ColorArrayFixture, ElementsAndResize)
{
  SetElements({clRed, clLime});
  colors.SetColorElem(0, clBlue);
  colors.SetColorElem(3, clBlue);
  EXPECT_EQ(changes, 0);
  colors.SetColorElem(2, clBtnFace);
  EXPECT_EQ(colors.GetColorElem(2), clBtnFace);  // stored as given
  EXPECT_EQ(changes, 1);

  struct Case {
    const char* name;
    int n;
    bool result;
    int size;
    int events;
  };
  // Resizing to the current size succeeds silently, and 0 is refused with false. Growing pads with
  // black, while element 1 survives every case.
  const Case cases[] = {
      {"same size", 2, true, 2, 0},
      {"zero", 0, false, 2, 0},
      {"grow", 4, true, 4, 1},
      {"shrink", 1, true, 1, 1},
  };
  for (const auto& c : cases) {
    changes = 0;
    EXPECT_EQ(colors.Resize(c.n), c.result) << c.name;
    EXPECT_EQ(colors.Size(), c.size) << c.name;
    EXPECT_EQ(changes, c.events) << c.name;
    EXPECT_EQ(colors.GetColorElem(1), clRed) << c.name;
    if (c.size == 4) {
      EXPECT_EQ(colors.GetColorElem(4), clBlack) << c.name;
    }
  }
  // SetSize with a negative count leaves a single element.
  colors.SetSize(-3);
  EXPECT_EQ(colors.Size(), 1);
  colors.SetSize(6);
  EXPECT_EQ(colors.Size(), 6);
}

TEST_F(ColorArrayFixture, ColorToIndexFindsTheFirstNearest)
{
  SetElements({clRed, clLime, clBlue, clLime});
  struct Case {
    const char* name;
    TColor c;
    int index;
    double distance;
  };
  // "near blue": (0,0,200) differs from blue by 55 in one channel, so sqrt(55² / (3·255²)), where
  // 3·65025 = 195075. White is two full channels from each of red, lime and blue, so sqrt(2/3) for
  // all three, and the tie goes to the first.
  const Case cases[] = {
      {"exact, first of two", clLime, 2, 0},
      {"near blue", RGB(0, 0, 200), 3, std::sqrt(55.0 * 55 / 195075)},
      {"equally far from all", clWhite, 1, std::sqrt(2.0 / 3)},
  };
  for (const auto& c : cases) {
    double d = -1;
    EXPECT_EQ(colors.ColorToIndex(c.c, d), c.index) << c.name;
    EXPECT_DOUBLE_EQ(d, c.distance) << c.name;
  }
  SetElements({clBlack, clBlack});
  double d = -1;
  EXPECT_EQ(colors.ColorToIndex(clWhite, d), 1);
  EXPECT_DOUBLE_EQ(d, 1);
}

TEST_F(ColorArrayFixture, CopyFromClampsAndOrdersTheRange)
{
  // The source holds the values 1 to 4 at indexes 1 to 4, so each copied value shows where it came
  // from.
  TColorArray source(nullptr);
  source.Resize(4);
  for (int i = 1; i <= 4; ++i)
    source.SetColorElem(i, i);
  struct Case {
    const char* name;
    int first, last, dest;
    std::vector<TColor> expected;
  };
  // CopyFrom(source, first, last, dest) swaps a reversed range and clamps it to the source. With
  // dest 3 only three values fit in five elements. With dest -1, values 1 and 2 would land at -1
  // and 0 and are dropped, so 3 and 4 land at 1 and 2.
  const Case cases[] = {
      {"middle", 2, 3, 1, {2, 3, 0, 0, 0}},
      {"turned round", 3, 2, 4, {0, 0, 0, 2, 3}},
      {"clamped to the source", -5, 10, 3, {0, 0, 1, 2, 3}},
      {"before the start", 1, 4, -1, {3, 4, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SetElements({0, 0, 0, 0, 0});
    colors.CopyFrom(&source, c.first, c.last, c.dest);
    EXPECT_EQ(Elements(), c.expected) << c.name;
    EXPECT_EQ(changes, 1) << c.name;
  }
  changes = 0;
  colors.CopyFrom(nullptr, 1, 2, 1);
  EXPECT_EQ(changes, 0);

  SetElements({1, 2, 3, 4, 5});
  // The overlapping copy gives 1,1,2,3,4 rather than 1,1,1,1,1, so values are read before they are
  // overwritten.
  colors.CopyFrom(&colors, 1, 4, 2);  // overlapping, within one array
  EXPECT_EQ(Elements(), (std::vector<TColor>{1, 1, 2, 3, 4}));
}

TEST_F(ColorArrayFixture, FileRoundTrips)
{
  SetElements({clRed, 0x123456, clBtnFace, clWhite});
  ASSERT_TRUE(colors.StoreOnFile(1, 3, File("scale.col")));
  // The file holds a header "first last", then one 8-digit hex value per element, each line ending
  // in CRLF. clBtnFace keeps its system-colour top byte as 8000000F.
  EXPECT_EQ(Read("scale.col"), "1 3\r\n000000FF\r\n00123456\r\n8000000F\r\n");

  TColorArray loaded(nullptr);
  int events = 0;
  loaded.OnChange = [&](TObject*) { ++events; };
  // With adjust set, the array takes the size of the stored range, here 3.
  ASSERT_TRUE(loaded.LoadFromFile(File("scale.col"), true));
  EXPECT_EQ(loaded.Size(), 3);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(loaded.GetColorElem(i), colors.GetColorElem(i)) << i;
  EXPECT_GE(events, 1);

  // without adjusting, the range lands in place and the rest stays
  SetElements({1, 2, 3, 4, 5});
  ASSERT_TRUE(colors.LoadFromFile(File("scale.col"), false));
  EXPECT_EQ(Elements(), (std::vector<TColor>{clRed, 0x123456, clBtnFace, 4, 5}));
}

TEST_F(ColorArrayFixture, StoreOnFileOrdersAndClampsTheRange)
{
  SetElements({clRed, clLime});
  // The range 9 to -3 is turned round and clamped to 1..2. A path whose directory does not exist
  // makes StoreOnFile return false.
  ASSERT_TRUE(colors.StoreOnFile(9, -3, File("all.col")));
  EXPECT_EQ(Read("all.col"), "1 2\r\n000000FF\r\n0000FF00\r\n");
  EXPECT_FALSE(colors.StoreOnFile(1, 2, File("missing/dir/x.col")));
}

TEST_F(ColorArrayFixture, LoadFromFileRefusesBadFilesAndChangesNothing)
{
  struct Case {
    const char* name;
    const char* content;
    bool adjust;
  };
  // Each file is refused as a whole: a missing or incomplete header, a first index below 1, a
  // reversed range, too few lines, or a range too large. 16777217 is one more than 2^24, the
  // number of 24-bit colours. Without adjust, a last index beyond the current size is refused too.
  const Case cases[] = {
      {"empty", "", true},
      {"no indexes", "colours\r\n000000FF\r\n", true},
      {"one index", "1\r\n000000FF\r\n", true},
      {"first below 1", "0 1\r\n000000FF\r\n000000FF\r\n", true},
      {"range turned round", "2 1\r\n000000FF\r\n000000FF\r\n", true},
      {"fewer lines than the range", "1 3\r\n000000FF\r\n000000FF\r\n", true},
      {"huge range", "1 2000000000\r\n000000FF\r\n", true},
      // 25 bytes once resized the array to 2e9 colours (8 GB).
      {"one colour at a huge index", "2000000000 2000000000\r\n0\r\n", true},
      {"more entries than 24-bit colours", "16777217 16777217\r\n000000FF\r\n", true},
      {"last beyond the size", "1 3\r\n000000FF\r\n000000FF\r\n000000FF\r\n", false},
  };
  for (const auto& c : cases) {
    SetElements({clLime, clLime});
    Write("bad.col", c.content);
    EXPECT_FALSE(colors.LoadFromFile(File("bad.col"), c.adjust)) << c.name;
    EXPECT_EQ(Elements(), (std::vector<TColor>{clLime, clLime})) << c.name;
    EXPECT_EQ(changes, 0) << c.name;
  }
  // A missing file and a directory path are refused the same way.
  EXPECT_FALSE(colors.LoadFromFile(File("nowhere.col"), true));
  EXPECT_FALSE(colors.LoadFromFile(dir.string(), true));
}

TEST_F(ColorArrayFixture, LoadFromFileSkipsUnreadableColourLines)
{
  SetElements({1, 2, 3, 4});
  // The header maps the lines to elements 2 to 4. "zz" and the empty line are skipped, keeping
  // elements 2 and 4, and "$ff" is read as hex 0xFF into element 3.
  Write("mixed.col", "2 4\nzz\n$ff\n\n");  // LF ends are accepted too
  ASSERT_TRUE(colors.LoadFromFile(File("mixed.col"), false));
  EXPECT_EQ(Elements(), (std::vector<TColor>{1, 2, 0xFF, 4}));
}

}  // namespace
}  // namespace vrk

/*
 * Exercises the dot-matrix label by painting it and reading pixels back, so most expectations are
 * positions on a dot pitch of 4 (dot size 3 plus spacing 1). Place removes the frame and puts the
 * text at (0, 0), so Dot turns glyph column and row indices into dot centres. TestLab calls the
 * timer step DoTimer directly, so scroll tests advance one step per Tick; one test drives the
 * platform timer through Application().ProcessMessages() instead. The tests cover defaults,
 * clamped settings, text length, glyph drawing, block modes, colours, frames, characters outside
 * the font, scrolling and Assign.
 */
#include "controls/rasterlab.h"

#include <gtest/gtest.h>

#include "common/control_pixel.h"

#include "platform/forms.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace vrk;

namespace {

// Default lit and unlit dot colours and the background that the pixel checks compare against.
constexpr TColor kOn = 0x00FF00;
constexpr TColor kOff = 0x404040;
constexpr TColor kBack = clBlack;

// Exposes the timer step that the platform timer runs.
class TestLab : public TRasterLab {
public:
  TestLab() : TRasterLab(nullptr) {}
  void Tick() { DoTimer(); }
};

using testsupport::Pixel;

// A frameless label with the text's top left at (0, 0), pitch 4.
void Place(TRasterLab& lab, const std::string& text, TRDBlockMode mode)
{
  lab.SetFrameStyle(fsNone);
  lab.SetPosX(0);
  lab.SetPosY(0);
  lab.SetCharBlockMode(mode);
  lab.SetText(text);
}

// Centre of the dot in glyph column c (counted from the glyph's first) and row r.
int Dot(int index) { return index * 4 + 1; }

TEST(RasterLab, NewLabelHasItsDefaults)
{
  TRasterLab lab(nullptr);
  EXPECT_EQ(lab.Width(), 400);
  EXPECT_EQ(lab.Height(), 68);
  EXPECT_EQ(lab.Text(), "Text");
  EXPECT_EQ(lab.DotSize(), 3);
  EXPECT_EQ(lab.DotSpacing(), 1);
  EXPECT_EQ(lab.ColorDotOn(), kOn);
  EXPECT_EQ(lab.ColorDotOff(), kOff);
  EXPECT_EQ(lab.CharBlockMode(), rdbmOn);
  EXPECT_EQ(lab.FrameStyle(), fsLowered);
  EXPECT_EQ(lab.ScrollInterval(), 100);
  EXPECT_TRUE(lab.ScrollLoop());
  EXPECT_EQ(lab.CharMatrix().width, 7);
  EXPECT_EQ(lab.CharMatrix().height, 12);
}

TEST(RasterLab, SettingsAreClamped)
{
  struct Case {
    void (TRasterLab::*set)(int);
    int (TRasterLab::*get)() const;
    int in, stored;
  };
  // The interval has a floor of 10; the increment takes the absolute value with a minimum of 1;
  // dot size clamps to 1..32 and spacing to 0..3.
  const std::vector<Case> cases = {
      {&TRasterLab::SetScrollInterval, &TRasterLab::ScrollInterval, 5, 10},
      {&TRasterLab::SetScrollIncrement, &TRasterLab::ScrollIncrement, -3, 3},
      {&TRasterLab::SetScrollIncrement, &TRasterLab::ScrollIncrement, 0, 1},
      {&TRasterLab::SetDotSize, &TRasterLab::DotSize, 0, 1},
      {&TRasterLab::SetDotSize, &TRasterLab::DotSize, 40, 32},
      {&TRasterLab::SetDotSpacing, &TRasterLab::DotSpacing, 5, 3},
      {&TRasterLab::SetDotSpacing, &TRasterLab::DotSpacing, -1, 0},
  };
  for (const Case& c : cases) {
    TRasterLab lab(nullptr);
    (lab.*c.set)(c.in);
    EXPECT_EQ((lab.*c.get)(), c.stored) << c.in;
  }
}

// Proportional spacing, the default, makes narrow glyphs shorter. Fixed spacing gives every glyph
// 8 columns of pitch 4, 32 pixels, so two glyphs are 64.
TEST(RasterLab, TextLengthFollowsProportionalSpacing)
{
  TRasterLab lab(nullptr);
  EXPECT_LT(lab.CalcTextBitLength("ii"), lab.CalcTextBitLength("WW"));
  EXPECT_EQ(lab.CalcTextBitLength(""), 0);
  lab.SetProportional(false);
  EXPECT_EQ(lab.CalcTextBitLength("ii"), 64);
  EXPECT_EQ(lab.CalcTextBitLength("WW"), 64);
}

TEST(RasterLab, EmptyGlyphTakesOnePitchAndCentresTheText)
{
  // A typeface glyph without a set pixel keeps first column 31 and last column 0.
  TRDCharMatrix m;
  m.width = 5;
  m.height = 7;
  m.firstColumn['x'] = 31;
  m.lastColumn['x'] = 0;
  m.firstColumn['I'] = 0;
  m.lastColumn['I'] = 0;
  m.rows['I'].fill(1);
  TestLab lab;
  lab.SetCharMatrix(m);
  lab.SetFrameStyle(fsNone);
  EXPECT_EQ(lab.CalcTextBitLength("x"), 4);
  EXPECT_EQ(lab.CalcTextBitLength("xIx"), 4 + 8 + 4);
  lab.SetText("xIx");
  lab.SetAutoCenter(true);
  EXPECT_EQ(lab.PosX(), (400 - 16) / 2 + 1);
  // The lit column of I lands one pitch after the empty glyph, where the length says.
  lab.SetCharBlockMode(rdbmOff);
  // I's column starts one pitch past PosX, plus 1 for the dot centre; PosX itself shows background
  // because the empty glyph draws nothing.
  EXPECT_EQ(Pixel(lab, lab.PosX() + 4 + 1, 1), kOn);
  EXPECT_EQ(Pixel(lab, lab.PosX() + 1, 1), kBack);
}

TEST(RasterLab, ItsErrorIsCaughtAsTheSuitesError)
{
  bool caught = false;
  try {
    throw EVRKRasterLabError("Component \"lab\": no timer available");
  } catch (const EVRKError&) {
    caught = true;
  } catch (const Exception&) {
  }
  EXPECT_TRUE(caught);
}

// Auto height is rows × pitch plus the frame: 12 × 4 = 48 without a frame, one pixel more for
// lowered and two for engraved.
TEST(RasterLab, AutoHeightAndAutoCenter)
{
  struct Case {
    TFrameStyle style;
    int height;
  };
  for (const Case& c : std::vector<Case>{{fsLowered, 49}, {fsEngraved, 50}, {fsNone, 48}}) {
    TRasterLab lab(nullptr);
    lab.SetFrameStyle(c.style);
    lab.SetAutoHeight(true);
    EXPECT_EQ(lab.Height(), c.height) << c.style;
  }
  TRasterLab lab(nullptr);
  lab.SetAutoHeight(true);
  lab.SetDotSize(1);  // re-applied: 1 + 2 * 12
  EXPECT_EQ(lab.Height(), 25);
  lab.SetProportional(false);
  lab.SetDotSize(3);
  lab.SetAutoCenter(true);
  // With fixed spacing "Text" is 4 × 32 = 128 pixels, so PosX = (400 − 128) / 2 + 1 + 1 = 138 with
  // the default lowered frame; turning centring off puts PosX back at 1.
  EXPECT_EQ(lab.PosX(), (400 - 4 * 32) / 2 + 1 + 1);
  lab.SetText("ab");
  EXPECT_EQ(lab.PosX(), (400 - 2 * 32) / 2 + 1 + 1);
  lab.SetAutoCenter(false);
  EXPECT_EQ(lab.PosX(), 1);
}

TEST(RasterLab, LitDotsOfBuiltInGlyphs)
{
  // The glyph's rows 2..8 hold the letter; columns count from its first used one.
  struct Case {
    const char* text;
    int column, row;
    bool lit;
  };
  const std::vector<Case> cases = {
      {"I", 0, 2, true},  {"I", 0, 3, false}, {"I", 1, 2, true}, {"I", 1, 5, true},
      {"I", 0, 8, true},  {"I", 1, 1, false}, {"I", 1, 9, false}, {"-", 0, 5, true},
      {"-", 0, 4, false}, {"-", 4, 5, true},  {"L", 0, 8, true}, {"L", 4, 8, true},
      {"L", 4, 7, false}, {" ", 0, 5, false},
  };
  for (const Case& c : cases) {
    TRasterLab lab(nullptr);
    // rdbmOff draws only lit dots, so an unlit dot reads as background.
    Place(lab, c.text, rdbmOff);
    EXPECT_EQ(Pixel(lab, Dot(c.column), Dot(c.row)), c.lit ? kOn : kBack)
        << c.text << " column " << c.column << " row " << c.row;
  }
}

TEST(RasterLab, BlockModesShowGapsUnlitDotsAndCellColumns)
{
  // "I" uses three columns, so the next cell starts 16 pixels on: the dot
  // column at 12..14 is the blank between cells.
  struct Case {
    TRDBlockMode mode;
    TColor unlitDot, gap, cellColumn;
  };
  // rdbmOff shows only lit dots; rdbmRaster also fills the blank column between cells with unlit
  // dots; rdbmOn shows unlit dots inside glyph cells but leaves that column as background. The
  // spacing pixel at x 3 is background in every mode.
  const std::vector<Case> cases = {
      {rdbmOff, kBack, kBack, kBack},
      {rdbmRaster, kOff, kBack, kOff},
      {rdbmOn, kOff, kBack, kBack},
  };
  for (const Case& c : cases) {
    TRasterLab lab(nullptr);
    Place(lab, "II", c.mode);
    EXPECT_EQ(Pixel(lab, Dot(0), Dot(4)), c.unlitDot) << int(c.mode);
    EXPECT_EQ(Pixel(lab, 3, Dot(4)), c.gap) << int(c.mode);
    EXPECT_EQ(Pixel(lab, 13, Dot(4)), c.cellColumn) << int(c.mode);
    EXPECT_EQ(Pixel(lab, 16 + Dot(1), Dot(4)), kOn) << int(c.mode);  // second I
  }
}

TEST(RasterLab, ColoursAreUsed)
{
  TRasterLab lab(nullptr);
  Place(lab, "I", rdbmRaster);
  lab.SetColorDotOn(clRed);
  lab.SetColorDotOff(clBlue);
  lab.SetColorLabBakG(clYellow);
  EXPECT_EQ(Pixel(lab, Dot(1), Dot(4)), clRed);
  EXPECT_EQ(Pixel(lab, Dot(0), Dot(4)), clBlue);
  EXPECT_EQ(Pixel(lab, 3, Dot(4)), clYellow);
}

TEST(RasterLab, FramesDrawnInTheColourScheme)
{
  TRasterLab lab(nullptr);
  lab.SetBounds(0, 0, 40, 30);
  // The default lowered frame on a 40×30 label; fsSimple draws its right edge in the shadow grey
  // instead of the highlight.
  EXPECT_EQ(Pixel(lab, 0, 10), clGray);   // shadow outline
  EXPECT_EQ(Pixel(lab, 1, 10), clBlack);  // dark line
  EXPECT_EQ(Pixel(lab, 39, 10), clWhite);  // highlight
  lab.SetFrameStyle(fsSimple);
  EXPECT_EQ(Pixel(lab, 39, 10), clGray);
}

TEST(RasterLab, CharactersOutsideTheFontShowAsQuestionMark)
{
  TRasterLab a(nullptr), b(nullptr);
  // A code point outside the font and a lone invalid byte both render as '?', checked by length
  // and over the first 24×48 pixels.
  Place(a, "\u20AC", rdbmOn);
  Place(b, "?", rdbmOn);
  EXPECT_EQ(a.CalcTextBitLength("\u20AC"), b.CalcTextBitLength("?"));
  EXPECT_EQ(a.CalcTextBitLength("\xFF"), b.CalcTextBitLength("?"));  // broken UTF-8
  for (int x = 0; x < 24; ++x)
    for (int y = 0; y < 48; ++y)
      ASSERT_EQ(Pixel(a, x, y), Pixel(b, x, y)) << x << "," << y;
}

TEST(RasterLab, ScrollsRightOneStepPerTickAndLoops)
{
  TestLab lab;
  Place(lab, "I", rdbmOff);
  lab.SetBounds(0, 0, 40, 48);
  int timerEvents = 0, restarts = 0;
  lab.SetOnScrollTimer([&](TObject*) { ++timerEvents; });
  lab.OnScrollLoopRestart = [&](TObject*) { ++restarts; };
  lab.SetScrollMode(rdsmRight);
  // Before the first tick, x 4 is inside the column-1 dot at row 2 and x 7 is the gap after it;
  // one tick shifts the text one pixel right and swaps them.
  EXPECT_EQ(Pixel(lab, 4, Dot(2)), kOn);
  EXPECT_EQ(Pixel(lab, 7, Dot(2)), kBack);
  lab.Tick();
  EXPECT_EQ(lab.ScrollOffsetX(), 1);
  EXPECT_EQ(Pixel(lab, 4, Dot(2)), kBack);
  EXPECT_EQ(Pixel(lab, 7, Dot(2)), kOn);
  EXPECT_EQ(timerEvents, 1);
  // The offset runs 1..40 across the 40-pixel width, and the 41st tick wraps it to −17, firing the
  // restart event once; the loop ends at the first negative offset.
  while (lab.ScrollOffsetX() >= 0 && timerEvents < 100)
    lab.Tick();
  EXPECT_EQ(timerEvents, 41);
  EXPECT_EQ(lab.ScrollOffsetX(), -17);  // minus the drawn length: 3 columns + 1 cell gap, plus one
  EXPECT_EQ(restarts, 1);
  // Switching scrolling off resets the offset to 0.
  lab.SetScrollMode(rdsmOff);
  EXPECT_EQ(lab.ScrollOffsetX(), 0);
}

TEST(RasterLab, ScrollWithoutLoopMovesOnAndOtherDirections)
{
  struct Case {
    TRDScrollMode mode;
    int dx, dy;
  };
  for (const Case& c : std::vector<Case>{{rdsmLeft, -2, 0}, {rdsmDown, 0, 2}, {rdsmUp, 0, -2}}) {
    TestLab lab;
    // Increment 2 moves the text 2 pixels per tick, with the sign of the direction: left and up
    // are negative.
    lab.SetScrollIncrement(2);
    lab.SetScrollMode(c.mode);
    lab.Tick();
    EXPECT_EQ(lab.ScrollOffsetX(), c.dx) << int(c.mode);
    EXPECT_EQ(lab.ScrollOffsetY(), c.dy) << int(c.mode);
  }
  TestLab lab;
  // Without looping, the offset keeps growing past the 20-pixel width.
  lab.SetScrollLoop(false);
  lab.SetBounds(0, 0, 20, 48);
  lab.SetScrollMode(rdsmRight);
  for (int i = 0; i < 30; ++i)
    lab.Tick();
  EXPECT_EQ(lab.ScrollOffsetX(), 30);
}

TEST(RasterLab, LoopsRoundInEveryDirectionWithEmptyText)
{
  for (TRDScrollMode mode : {rdsmLeft, rdsmRight, rdsmDown, rdsmUp}) {
    TestLab lab;
    // Empty text has no drawn length, but it still wraps within 200 ticks in every direction.
    lab.SetText("");
    lab.SetBounds(0, 0, 20, 20);
    int restarts = 0;
    lab.OnScrollLoopRestart = [&](TObject*) { ++restarts; };
    lab.SetScrollMode(mode);
    for (int i = 0; i < 200; ++i)
      lab.Tick();
    EXPECT_GE(restarts, 1) << int(mode);
  }
}

TEST(RasterLab, PlatformTimerDrivesTheScrollUntilSwitchedOff)
{
  TRasterLab lab(nullptr);
  int ticks = 0;
  lab.SetOnScrollTimer([&](TObject*) { ++ticks; });
  // 10 ms is the clamp floor. Messages are pumped every 5 ms until two timer events arrive or
  // about a second passes; with increment 1 the offset equals the tick count.
  lab.SetScrollInterval(10);
  lab.SetScrollMode(rdsmRight);
  for (int i = 0; i < 200 && ticks < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Application().ProcessMessages();
  }
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(lab.ScrollOffsetX(), ticks);
  lab.SetScrollMode(rdsmOff);
  const int stopped = ticks;
  // After scrolling is switched off, further pumping fires no timer events.
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Application().ProcessMessages();
  }
  EXPECT_EQ(ticks, stopped);
}

TEST(RasterLab, DefaultFontNameInAnyCaseKeepsTheBuiltInGlyphs)
{
  TRasterLab lab(nullptr);
  const TRDCharMatrix before = lab.CharMatrix();
  // The name "default" is matched without regard to case and keeps the built-in 7×12 glyphs.
  lab.Font()->SetName("DeFault");
  EXPECT_EQ(lab.CharMatrix().width, 7);
  EXPECT_EQ(lab.CharMatrix().height, 12);
  EXPECT_EQ(lab.CharMatrix().rows['A'], before.rows['A']);
}

TEST(RasterLab, TypefaceGlyphsGiveTheBlankHalfTheWidth)
{
  TFont font;
  font.SetName("Sans Serif");
  font.SetHeight(12);
  TRDCharMatrix m;
  // CreateBitFont renders a typeface into a matrix, and height 0 means nothing was rendered. The
  // blank glyph spans columns 0..width/2, that is width/2 + 1 columns plus one gap column, or
  // (width/2 + 2) × 4 pixels.
  TRasterLab::CreateBitFont(&font, m);
  if (m.height == 0)
    GTEST_SKIP() << "no typeface rendered";
  EXPECT_GT(m.width, 0);
  EXPECT_LE(m.height, 32);
  EXPECT_EQ(m.firstColumn[' '], 0);
  EXPECT_EQ(m.lastColumn[' '], m.width / 2);
  TRasterLab lab(nullptr);
  lab.SetCharMatrix(m);
  EXPECT_EQ(lab.CalcTextBitLength(" "), (m.width / 2 + 2) * 4);
}

TEST(RasterLab, AssignCopiesTheLook)
{
  TRasterLab a(nullptr), b(nullptr);
  a.SetText("abc");
  a.SetFrameStyle(fsRaised);
  a.SetColorDotOn(clRed);
  a.SetColorLabBakG(clBlue);
  a.SetColorScheme(csSystem);
  a.SetDotSize(5);
  // Assign copies text, frame, colours and scheme; the dot size is asserted to stay at the
  // target's default of 3.
  b.Assign(&a);
  EXPECT_EQ(b.Text(), "abc");
  EXPECT_EQ(b.FrameStyle(), fsRaised);
  EXPECT_EQ(b.ColorDotOn(), clRed);
  EXPECT_EQ(b.ColorLabBakG(), clBlue);
  EXPECT_EQ(b.ColorScheme(), csSystem);
  EXPECT_EQ(b.DotSize(), 3);
}

}  // namespace

/*
 * Tests TRot3D, a display of 3-D point records: how record kinds are drawn, box faces and axes,
 * render events, and output to bitmap file, clipboard, metafile and printer. Records enter through
 * AddMark and may be rewritten in place with SetDataPoint. MakeDisplayList builds the picture from
 * them, and pixel checks follow it or a Repaint. PlainPicture fixes a top view with manual origin
 * and scale, so a record at (X, Y, Z) lands at (X + 225, Y + 150). The output fixture works in a
 * temporary directory named per process, which it removes after each test along with any print job
 * still running.
 */
#include "charting/rot3d.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "common/emf_raster.h"
#include "platform/clipbrd.h"
#include "platform/printers.h"

using namespace vrk;

namespace {

namespace fs = std::filesystem;

// A background distinct from every colour the probes look for, so a missing mark cannot pass as a
// drawn one.
constexpr TColor kBackground = 0xF8F0E0;

// The kinds used here, as the drawing test's own comments show them: 1 a mark, 2 a line from the
// previous point, 3 a line from (X, Y) to (X2, Y2), 4 a move. Any other kind draws nothing.
TRot3DPoint OutputRecord(double x, double y, double z, std::uint8_t kind, TColor color, std::uint8_t mark = 0)
{
  TRot3DPoint p;
  p.X = x;
  p.Y = y;
  p.Z = z;
  p.Kind = kind;
  p.Color = color;
  p.Mark = mark;
  return p;
}

// AddMark appends a record and SetDataPoint overwrites it, so any record shape can be added
// through the public methods; RecordCount() − 1 is the record just added.
void AddToOutput(TRot3D& r, const TRot3DPoint& p)
{
  r.AddMark(0, 0, 0, 0);
  r.SetDataPoint(r.RecordCount() - 1, p);
}

// Straight from above at D = 1000, records unscaled about the zero origin:
// (X, Y, Z) is drawn at (X + 225, Y + 150). No box, no axes, no frame.
void PlainPicture(TRot3D& r)
{
  r.SetAutoOrigin(false);
  r.SetAutoScale(false);
  r.SetMagnification(4);
  r.SetViewAngles(0, 0, 0);
  r.SetBoundBoxStyle(bbNone);
  r.SetShowAxes(false);
  r.SetFrameStyle(fsNone);
  r.SetColodAdive(kBackground);
}

TColor Pixel(TRot3D& r, int x, int y) { return r.ControlBitmap()->Canvas()->Pixels(x, y); }

// Counts within the half-open area, Right and Bottom excluded.
int CountColour(TBitmap& b, TColor colour, const TRect& area)
{
  int n = 0;
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x)
      n += b.Canvas()->Pixels(x, y) == colour ? 1 : 0;
  return n;
}

// Every distinct colour in the whole bitmap.
std::set<TColor> Colours(TBitmap& b)
{
  std::set<TColor> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      out.insert(b.Canvas()->Pixels(x, y));
  return out;
}

// ---- Drawing ---------------------------------------------------------------------

TEST(Rot3DDrawing, EntriesDrawAtTheirPlacesInTheirColours)
{
  TRot3D r(nullptr);
  PlainPicture(r);
  r.SetDrawColor(clRed);
  r.AddMark(0, 0, 0, 9);                                 // a 7 x 7 square at (225, 150)
  AddToOutput(r, OutputRecord(40, 0, 0, 2, clBlue));                   // a line on from the mark
  TRot3DPoint line = OutputRecord(0, 50, 0, 3, clGreen);       // a line of its own
  line.X2 = 40;
  line.Y2 = 50;
  AddToOutput(r, line);
  AddToOutput(r, OutputRecord(-50, -50, 0, 4, clBlack));               // a move ...
  AddToOutput(r, OutputRecord(-10, -50, 0, 2, clPurple));              // ... and a line from there
  AddToOutput(r, OutputRecord(60, 60, 0, 7, clNavy, 9));               // an unknown kind draws nothing
  r.MakeDisplayList();
  struct Probe {
    int x, y;
    TColor colour;
  } probes[] = {{222, 147, clRed}, {228, 153, clRed},  {221, 147, kBackground}, {226, 150, clBlue},
                {264, 150, clBlue}, {265, 150, kBackground}, {230, 200, clGreen}, {195, 100, clPurple},
                {175, 100, clPurple}, {285, 210, kBackground}};
  for (const Probe& p : probes)
    EXPECT_EQ(Pixel(r, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(Rot3DDrawing, CharacterMarksAreWrittenNotBlocked)
{
  TRot3D r(nullptr);
  PlainPicture(r);
  r.SetTextMarkSize(20);
  r.SetDrawColor(clTeal);
  r.AddMark(0, 0, 0, 'W');
  r.MakeDisplayList();
  // Against the 40 × 40 area around the mark, the teal count must exceed 30 yet stay under half
  // the area: a glyph, not a filled block.
  const int teal = CountColour(*r.ControlBitmap(), clTeal, Rect(205, 130, 245, 170));
  EXPECT_GT(teal, 30);
  EXPECT_LT(teal, 40 * 40 / 2);
  // The mark no longer lands on a line that follows it.
  AddToOutput(r, OutputRecord(0, 100, 0, 2, clRed));
  // The red line from the 'W' at (225, 150) to (225, 250) must show at y 200, not be hidden under
  // the mark.
  r.MakeDisplayList();
  EXPECT_EQ(Pixel(r, 225, 200), clRed);
}

// The display stamps shape marks into its own picture; drawn on another
// canvas the same frame goes mark by mark through the canvas. Every shape,
// in several colours, over lines and a character, partly cut by the edges
// and by a clip the render event sets, must come out pixel for pixel alike.
TEST(Rot3DDrawing, StampedMarksSetTheSamePixelsAsMarksDrawnOneByOne)
{
  TRot3D r(nullptr);
  PlainPicture(r);
  const TColor colours[] = {clRed, 0x123456, clBlack, kBackground, clWhite};
  // 240 shape records with x spread over −236 to 235 and y over −158 to 157, so some are cut by
  // the edges. Every record with i % 7 == 3 is a line instead. Colours cycle through five,
  // background and white among them, and mark codes run through 0 to 47.
  for (int i = 0; i < 48 * 5; ++i) {
    const double x = -236 + (i * 37) % 472, y = -158 + (i * 23) % 316;
    const std::uint8_t kind = i % 7 == 3 ? 2 : 1;
    AddToOutput(r, OutputRecord(x, y, (i * 13) % 50 - 25, kind, colours[i % 5], static_cast<std::uint8_t>(i % 48)));
  }
  AddToOutput(r, OutputRecord(3, 4, 0, 1, clGreen, 'W'));
  AddToOutput(r, OutputRecord(-3, 40, 0, 1, clGreen, 16));
  r.MakeDisplayList();

  // Two top views, one clipped, and two rotated views with box and axes, one clipped.
  struct View {
    double x, y, z;
    bool box;
    TRect clip;
  } views[] = {{0, 0, 0, false, {}},
               {0, 0, 0, false, Rect(17, 21, 403, 268)},
               {110, 150, 210, true, {}},
               {37, 0, 300, true, Rect(100, 3, 300, 290)}};
  for (const View& v : views) {
    r.SetViewAngles(v.x, v.y, v.z);
    r.SetBoundBoxStyle(v.box ? bbFaces : bbNone);
    r.SetShowAxes(v.box);
    auto clipped = [&](TCanvas& c) {
      if (!IsRectEmpty(v.clip))
        c.SetClipRect(v.clip);
    };
    // In this pass the clip applies to the display's own canvas, so the stamped marks are clipped
    // too.
    r.OnBeforeRenderData = [&](TObject*, TCanvas*& c) { clipped(*c); };
    r.Repaint();
    std::vector<TColor> stamped;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 450; ++x)
        stamped.push_back(Pixel(r, x, y));

    // Same size, filled with the background. Redirecting the canvas here makes the display draw
    // mark by mark.
    TBitmap byHand(450, 300);
    byHand.Canvas()->Brush()->SetColor(kBackground);
    byHand.Canvas()->FillRect(Rect(0, 0, 450, 300));
    r.OnBeforeRenderData = [&](TObject*, TCanvas*& c) {
      c = byHand.Canvas();
      clipped(*c);
    };
    r.Repaint();
    r.OnBeforeRenderData = nullptr;

    // The display's frame is drawn over its edge afterwards; the rest must match.
    int differing = 0, drawn = 0;
    // A 2-pixel margin is skipped where the frame lies. Only the first difference is reported.
    // drawn > 2000 makes sure the comparison covers real ink.
    for (int y = 2; y < 298; ++y) {
      for (int x = 2; x < 448; ++x) {
        const TColor want = byHand.Canvas()->Pixels(x, y), got = stamped[static_cast<std::size_t>(y) * 450 + x];
        drawn += want != kBackground ? 1 : 0;
        if (want != got && differing++ == 0)
          ADD_FAILURE() << "first difference at " << x << "," << y << " in view " << v.z;
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(drawn, 2000);
  }
}

// A pen the application leaves on the canvas does not reach the frame.
TEST(Rot3DDrawing, FrameKeepsItsLinesWhateverPenTheHandlerLeaves)
{
  TRot3D r(nullptr);
  r.SetDrawColor(clRed);
  r.AddMark(1, 2, 3, 16);
  r.AddMark(-1, 0, 1, 12);
  r.MakeDisplayList();
  auto picture = [&] {
    r.Repaint();
    std::vector<TColor> out;
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x)
        out.push_back(Pixel(r, x, y));
    return out;
  };
  for (const TFrameStyle style : {fsLowered, fsSimple, fsEmbossed}) {
    r.SetFrameStyle(style);
    r.OnDataRendered = nullptr;
    const std::vector<TColor> plain = picture();
    // Pen width 9, dashes and xor mode are left on the canvas after rendering. Each frame style
    // must still match the picture drawn with no handler.
    r.OnDataRendered = [](TObject*, TCanvas*& canvas) {
      canvas->Pen()->SetWidth(9);
      canvas->Pen()->SetStyle(psDash);
      canvas->Pen()->SetMode(pmXor);
    };
    EXPECT_EQ(picture(), plain) << static_cast<int>(style);
  }
}

TEST(Rot3DDrawing, BoxFacesAreShadedByHowSquarelyTheyFaceTheViewer)
{
  struct Case {
    const char* what;
    TBoundingBox style;
    double angleX;
    TPoint at;
    TColor expected;
  } cases[] = {
      {"top face, full on", bbFaces, 0, {225, 150}, 0xC8C8C8},
      {"tilted, bottom face", bbFaces, 60, {225, 240}, 0x646464},
      {"tilted, side face", bbFaces, 60, {225, 100}, 0xADADAD},
      {"wire frame leaves faces open", bbFrame, 0, {225, 150}, kBackground},
      {"wire frame has edges", bbFrame, 0, {200, 50}, 0x404040},
      {"no box", bbNone, 0, {200, 50}, kBackground},
  };
  // Faces shade between low and high by how squarely they face the viewer. Full on gives 0xC8 =
  // 200 per channel; at a 60° tilt one face gets 200 × cos 60° = 100 (0x64) and the other 200 ×
  // sin 60° ≈ 173 (0xAD).
  for (const Case& c : cases) {
    TRot3D r(nullptr);
    PlainPicture(r);
    r.SetBoundBoxStyle(c.style);
    r.SetBoundBoxSize(200);
    r.SetColorCubeFaceLow(0x000000);
    r.SetColorCubeFaceHigh(0xC8C8C8);
    r.SetColorCubeFrame(0x404040);
    r.SetColorCubeHidLin(0x404040);
    r.SetViewAngles(c.angleX, 0, 0);
    EXPECT_EQ(Pixel(r, c.at.X, c.at.Y), c.expected) << c.what;
  }
}

TEST(Rot3DDrawing, AxesRunHiddenInsideTheBoxAndCarryTheirNames)
{
  TRot3D r(nullptr);
  PlainPicture(r);
  // The centre is moved to y 100, so the axes and names checked below sit around (225, 100).
  r.SetCentY(100);
  r.SetShowAxes(true);
  r.SetBoundBoxSize(200);
  r.SetAxSize(120);
  r.SetColorCubeHidLin(0xB0B0B0);
  r.SetColorCubeFrame(0x404040);
  r.Font()->SetColor(clFuchsia);
  r.SetAxNameX("East");
  r.Repaint();
  // Inside the 200-unit box, which spans 125 to 325, an axis takes the hidden-line colour; past
  // the box it takes the frame colour.
  EXPECT_EQ(Pixel(r, 280, 100), static_cast<TColor>(0xB0B0B0));  // x axis inside the box
  EXPECT_EQ(Pixel(r, 335, 100), static_cast<TColor>(0x404040));  // and beyond it
  EXPECT_EQ(Pixel(r, 225, 180), static_cast<TColor>(0xB0B0B0));  // y axis
  TBitmap& b = *r.ControlBitmap();
  EXPECT_GT(CountColour(b, clFuchsia, Rect(370, 90, 420, 110)), 10);  // "East" about (395, 100)
  EXPECT_GT(CountColour(b, clFuchsia, Rect(215, 260, 235, 280)), 5);   // "Y" about (225, 270)
  EXPECT_GT(CountColour(b, clFuchsia, Rect(215, 90, 235, 110)), 5);    // "Z" straight at the eye
  r.SetShowAxes(false);
  // Axis names are the only fuchsia, so hiding the axes must remove every fuchsia pixel.
  EXPECT_EQ(CountColour(b, clFuchsia, Rect(0, 0, 450, 300)), 0);
}

// An empty display used to divide by no records; it draws box and axes.
TEST(Rot3DDrawing, EmptyDisplayDrawsBoxAndAxesOnly)
{
  TRot3D r(nullptr);
  r.SetFrameStyle(fsNone);
  r.SetColodAdive(kBackground);
  r.Font()->SetColor(clFuchsia);
  r.SetColorCubeFaceLow(0xE0E0E0);
  r.SetColorCubeFaceHigh(0xE0E0E0);
  // With no records, only background, face, frame, hidden-line and font colours may appear, and
  // each must appear.
  r.MakeDisplayList();
  EXPECT_EQ(r.DisplayEntryCount(), 0);
  const std::set<TColor> seen = Colours(*r.ControlBitmap());
  const std::set<TColor> allowed = {kBackground, 0xE0E0E0, r.ColorCubeFrame(), r.ColorCubeHidLin(), clFuchsia};
  for (TColor c : seen)
    EXPECT_TRUE(allowed.count(c) == 1) << std::hex << c;
  for (TColor c : allowed)
    EXPECT_TRUE(seen.count(c) == 1) << std::hex << c;
}

TEST(Rot3DDrawing, RenderEventsFrameTheDrawingAndMayMoveItElsewhere)
{
  TRot3D r(nullptr);
  PlainPicture(r);
  r.SetDrawColor(clRed);
  r.AddMark(0, 0, 0, 9);
  r.MakeDisplayList();
  TBitmap elsewhere(450, 300);
  std::vector<std::string> calls;
  // The event order is before, then rendered. The canvas handed to OnDataRendered is the one the
  // handler put in place, and the drawing goes there instead of the display.
  r.OnBeforeRenderData = [&](TObject* sender, TCanvas*& canvas) {
    EXPECT_EQ(sender, &r);
    calls.push_back("before");
    canvas = elsewhere.Canvas();
  };
  r.OnDataRendered = [&](TObject*, TCanvas*& canvas) {
    calls.push_back(canvas == elsewhere.Canvas() ? "rendered elsewhere" : "rendered here");
  };
  r.Repaint();
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "rendered elsewhere"}));
  EXPECT_EQ(Pixel(r, 225, 150), kBackground);
  EXPECT_EQ(elsewhere.Canvas()->Pixels(225, 150), clRed);
  // A null canvas draws nothing and raises no fault.
  r.OnBeforeRenderData = [](TObject*, TCanvas*& canvas) { canvas = nullptr; };
  r.OnDataRendered = nullptr;
  r.Repaint();  // nothing to draw on: nothing drawn
  EXPECT_EQ(Pixel(r, 225, 150), kBackground);
}

// ---- Output ---------------------------------------------------------------------

class Rot3DOutput : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The process id keeps parallel test runs apart. The run.2 folder checks that export names
    // leave a dot in a folder alone.
    dir_ = fs::temp_directory_path() / ("vrk_rot3d_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "run.2" / "set");
  }
  void TearDown() override
  {
    // Aborts a job a failed test left open and clears the output name, so later tests do not print
    // into this directory.
    if (Printer().Printing())
      Printer().Abort();
    Printer().SetOutputFileName("");
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A cloud in the demonstration's manner: marks 16 and 12 in a faced box.
  static void Cloud(TRot3D& r)
  {
    // 40 marks of kind 16 in one colour and 20 of kind 12 in another, at positions from modular
    // arithmetic, inside an embossed frame.
    r.SetName("Cloud");
    r.SetColodAdive(0xFFF8E0);
    r.SetColorCubeFrame(clMaroon);
    r.SetColorCubeHidLin(0xDADADA);
    r.SetColorCubeFaceLow(0xEEEEFF);
    r.SetColorCubeFaceHigh(0xFCFCFF);
    r.SetFrameStyle(fsEmbossed);
    r.Font()->SetColor(clRed);
    r.SetViewAngles(170, 0, 15);
    r.SetDrawColor(0xFF0000);
    for (int i = 0; i < 40; ++i)
      r.AddMark(i * 5 % 37, i * 11 % 29, i * 7 % 23, 16);
    r.SetDrawColor(0x008000);
    for (int i = 0; i < 20; ++i)
      r.AddMark(i % 5 + 2, i % 3 + 10, i % 7 + 12, 12);
    r.MakeDisplayList();
  }

  fs::path dir_;
};

TEST_F(Rot3DOutput, ExportNamesAreCutAtTheFirstDotOfTheNameOnly)
{
  struct Case {
    std::string in, extension, out;
  } cases[] = {
      {"/data/run.2/pic.wmf.txt", ".bmp", "/data/run.2/pic.bmp"},
      {"/data/run.2/pic", ".wmf", "/data/run.2/pic.wmf"},
      {"pic.BMP", ".bmp", "pic.bmp"},
      {"/data/v1.0/Cloud.Final.emf", ".wmf", "/data/v1.0/Cloud.wmf"},
  };
  // Everything from the first dot of the last path part is replaced by the extension, including
  // the case of ".BMP". Dots in folder names stay.
  for (const Case& c : cases)
    EXPECT_EQ(TRot3D::ExportFileName(c.in, c.extension), c.out) << c.in;
}

TEST_F(Rot3DOutput, BitmapFileHoldsThePictureWithOrWithoutItsFrame)
{
  TRot3D r(nullptr);
  Cloud(r);
  r.Repaint();
  TBitmap& screen = *r.ControlBitmap();
  // "pic.wmf.txt" becomes "pic.bmp" in the same folder, and nothing is cut at "run.2". The framed
  // file matches the screen at every third pixel.
  r.CopyToBMP(Path("run.2/set/pic.wmf.txt"), true);
  ASSERT_TRUE(fs::exists(Path("run.2/set/pic.bmp")));
  EXPECT_FALSE(fs::exists(Path("run.bmp")));
  TBitmap framed;
  framed.LoadFromFile(Path("run.2/set/pic.bmp"));
  ASSERT_EQ(framed.Width(), 450);
  ASSERT_EQ(framed.Height(), 300);
  for (int y = 0; y < 300; y += 3)
    for (int x = 0; x < 450; x += 3)
      ASSERT_EQ(framed.Canvas()->Pixels(x, y), screen.Canvas()->Pixels(x, y)) << x << "," << y;

  // Without the frame, the corner pixel is the background, while on screen it is part of the
  // frame.
  r.CopyToBMP(Path("run.2/set/pic"), false);
  TBitmap bare;
  bare.LoadFromFile(Path("run.2/set/pic.bmp"));
  EXPECT_EQ(bare.Canvas()->Pixels(0, 0), r.ColodAdive());
  EXPECT_NE(screen.Canvas()->Pixels(0, 0), r.ColodAdive());
  EXPECT_EQ(bare.Canvas()->Pixels(200, 150), screen.Canvas()->Pixels(200, 150));
}

TEST_F(Rot3DOutput, ClipboardGetsThePicture)
{
  TRot3D r(nullptr);
  Cloud(r);
  r.Repaint();
  Clipboard().Clear();
  // The framed copy must equal the screen at every second pixel; the bare copy has background at
  // its corner.
  r.CopyToClipboard(true);
  TBitmap got;
  ASSERT_TRUE(Clipboard().GetBitmap(got));
  ASSERT_EQ(got.Width(), 450);
  TBitmap& screen = *r.ControlBitmap();
  for (int y = 0; y < 300; y += 2)
    for (int x = 0; x < 450; x += 2)
      ASSERT_EQ(got.Canvas()->Pixels(x, y), screen.Canvas()->Pixels(x, y)) << x << "," << y;
  r.CopyToClipboard(false);
  ASSERT_TRUE(Clipboard().GetBitmap(got));
  EXPECT_EQ(got.Canvas()->Pixels(0, 0), r.ColodAdive());
}

TEST_F(Rot3DOutput, MetafileShowsWhatTheDisplayShows)
{
  TRot3D r(nullptr);
  Cloud(r);
  r.SetFrameStyle(fsNone);
  r.Repaint();
  r.CopyToWMF(Path("run.2/set/pic.emf.bak"), false);
  const std::string file = Path("run.2/set/pic.wmf");
  ASSERT_TRUE(fs::exists(file));
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 100u);
  // An enhanced metafile carries " EMF" at byte 40 of its header, although the name ends in .wmf.
  EXPECT_EQ(bytes.substr(40, 4), " EMF");
  if (!testing_emf::ConvertersPresent())
    GTEST_SKIP() << "emf2svg-conv or rsvg-convert is not installed";
  TBitmap rendered;
  ASSERT_TRUE(testing_emf::RenderEmf(file, rendered));
  EXPECT_EQ(rendered.Width(), 450);
  EXPECT_EQ(rendered.Height(), 300);
  TBitmap& screen = *r.ControlBitmap();
  screen.SetPixelFormat(pf32bit);
  // Marks, lines, faces and edges in their colours within two pixels; the
  // converter's text is its own, so the axis names may differ a little.
  const auto there = testing_emf::Cover(screen, rendered, r.ColodAdive(), 2);
  const auto back = testing_emf::Cover(rendered, screen, r.ColodAdive(), 2);
  EXPECT_GT(there.drawn, 5000);
  EXPECT_GE(there.Fraction(), 0.99) << there.matched << " of " << there.drawn;
  EXPECT_GE(back.Fraction(), 0.99) << back.matched << " of " << back.drawn;
}

// What OnDataRendered saw on the printer canvas: whether it was a printer, the viewport origin,
// and two sample pixels.
struct PrintedPage {
  bool printer = false;
  TPoint origin;
  TColor background = clNone;
  TColor mark = clNone;
};

TEST_F(Rot3DOutput, PrintingPlacesThePictureOnAPdfPage)
{
  struct Case {
    const char* what;
    bool blackWhite;
    double scale;
    int printedWidth;  // 450 screen pixels at 300 printer pixels per inch
    TColor background, mark;
  } cases[] = {
      {"in colour", false, 1, 1406, 0xFFF8E0, clRed},
      {"black and white", true, 1, 1406, clWhite, clBlack},
      {"twice the size, wider than the sheet", false, 2, 2812, 0xFFF8E0, clRed},
  };
  for (const Case& c : cases) {
    TRot3D r(nullptr);
    PlainPicture(r);
    r.SetName("Rot3D7");
    r.SetColodAdive(0xFFF8E0);
    r.SetDrawColor(clRed);
    r.AddMark(0, 0, 0, 9);
    r.MakeDisplayList();
    PrintedPage page;
    r.OnDataRendered = [&](TObject*, TCanvas*& canvas) {
      page.printer = canvas->IsPrinter();
      page.origin = canvas->ViewportOrg();
      page.background = canvas->Pixels(300, 20);
      page.mark = canvas->Pixels(225, 150);
    };
    // The case's index in the table names its PDF.
    const std::string pdf = Path(std::string("print_") + std::to_string(&c - cases) + ".pdf");
    Printer().SetOutputFileName(pdf);
    r.PrintIt(c.blackWhite, false, c.scale);
    EXPECT_FALSE(Printer().Printing()) << c.what;
    EXPECT_EQ(Printer().Title(), "Rot3D7");
    EXPECT_TRUE(page.printer) << c.what;
    // Centred across the sheet, half an inch below its top.
    EXPECT_EQ(page.origin, TPoint((Printer().PhysicalWidth() - c.printedWidth) / 2, 150)) << c.what;
    EXPECT_EQ(page.background, c.background) << c.what;
    EXPECT_EQ(page.mark, c.mark) << c.what;
    ASSERT_TRUE(fs::exists(pdf)) << c.what;
    std::ifstream in(pdf, std::ios::binary);
    std::string got(5, '\0');
    in.read(got.data(), 5);
    EXPECT_EQ(got, "%PDF-") << c.what;
  }
}

TEST_F(Rot3DOutput, PrintingRefusesABadScaleAndReportsAMissingPrinter)
{
  TRot3D r(nullptr);
  r.SetName("Rot3D1");
  Printer().SetOutputFileName(Path("never.pdf"));
  // A zero, negative or NaN scale throws before any job starts, so no file is written.
  for (double scale : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_THROW(r.PrintIt(false, true, scale), EVRKRot3DError) << scale;
  EXPECT_FALSE(Printer().Printing());
  EXPECT_FALSE(fs::exists(Path("never.pdf")));
  if (Printer().HasPrinter())
    GTEST_SKIP() << "a printer is set up here";
  Printer().SetOutputFileName("");
  // With no printer and no output file, printing throws EPrinter and leaves no job open.
  EXPECT_THROW(r.PrintIt(false, true, 1), EPrinter);
  EXPECT_FALSE(Printer().Printing());
}

}  // namespace

namespace {

// RMS, in device pixels, of how far the ink of a circle of records (a line
// through 180 points about the display's centre) strays from round: per
// sixty-fourth of a turn, the ink-weighted radius against their mean.
double CircleBumps(double ratio, bool smooth)
{
  TRot3D r(nullptr);
  PlainPicture(r);
  // An eighth of a pixel a unit: the points, kept as whole units, project
  // between pixels.
  r.SetMagnification(0.5);
  r.SetSmooth(smooth);
  r.ControlBitmap()->SetDevicePixelRatio(ratio);
  r.SetDrawColor(clBlack);
  r.SetColodAdive(clWhite);
  // 181 records: a move to angle 0, then lines every 2°, back to the start. 720 units at an eighth
  // of a pixel each give a 90-pixel radius.
  for (int i = 0; i <= 180; ++i) {
    const double a = i * 2 * 3.14159265358979323846 / 180;
    AddToOutput(r, OutputRecord(720 * std::cos(a), 720 * std::sin(a), 0, i == 0 ? 4 : 2, clBlack));
  }
  r.MakeDisplayList();
  const TBitmap& picture = *r.ControlBitmap();
  // The display's centre, (225, 150), in device pixels, at the middle of its pixel.
  const double cx = 225 * ratio + ratio / 2, cy = 150 * ratio + ratio / 2;
  constexpr int kBins = 64;
  std::vector<double> ink(kBins), moment(kBins);
  const int cols = static_cast<int>(picture.Width() * ratio), rows = static_cast<int>(picture.Height() * ratio);
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col) {
      const double dx = col + 0.5 - cx, dy = row + 0.5 - cy, radius = std::hypot(dx, dy);
      // Only pixels within 4 logical pixels of the ring count.
      if (std::abs(radius - 90 * ratio) > 4 * ratio)
        continue;
      const std::uint8_t* px = picture.ScanLine(row) + 4 * col;
      // The ink weight, from all three channels, runs from 0 for white to 1 for black.
      const double w = (765.0 - px[0] - px[1] - px[2]) / 765.0;
      // atan2 is shifted into 0 to 2π and split into 64 bins; the modulo folds an angle of exactly
      // +π back into bin 0.
      const int bin = static_cast<int>((std::atan2(dy, dx) + 3.14159265358979323846) / (2 * 3.14159265358979323846) * kBins) % kBins;
      ink[bin] += w;
      moment[bin] += w * radius;
    }
  double mean = 0;
  // The mean of the 64 ink-weighted radii. The result is the RMS of each bin's radius against it.
  for (int b = 0; b < kBins; ++b)
    mean += moment[b] / ink[b] / kBins;
  double sum = 0;
  for (int b = 0; b < kBins; ++b)
    sum += std::pow(moment[b] / ink[b] - mean, 2);
  return std::sqrt(sum / kBins);
}

}  // namespace

// With Smooth the cloud's lines run through the points' true projections, not
// the nearest pixels: a circle of records stays round at ratio 1 and 2.
TEST(Rot3DDrawing, SmoothLinesKeepTheirPositionsFinerThanAPixel)
{
  for (const double ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    EXPECT_LT(CircleBumps(ratio, true), 0.1);
  }
  // Without Smooth at ratio 2 the bumps exceed 0.15, so the measure does tell the two modes apart.
  EXPECT_GT(CircleBumps(2.0, false), 0.15);
}

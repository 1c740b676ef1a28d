/*
 * Exercises the map control from end to end: property defaults and limits, loading images and
 * calibration files, conversion between control and map pixels, view changes and zoom history,
 * painting of frame, graticule and markers, clipboard and printing, and mouse-driven panning,
 * zooming, rubber band and box selection. The fixture supplies map, Path for files in a private
 * directory, and Message, which yields the error text a call raises. BlockMap paints an image
 * whose 10-pixel blocks each have their own colour, so a control pixel read back through Pixel
 * tells which map pixel it shows. Script feeds mouse and key steps from a timer while MouseBox
 * waits in its own event loop.
 */
#include "geo/geomap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/clipbrd.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/jpeg.h"
#include "platform/printers.h"

#include "common/errormessage.h"
#include "geomap_fixture.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

// TColor keeps red in its low byte, so 0xFF0000 is blue and 0x0000FF red.
constexpr TColor kBlue = static_cast<TColor>(0xFF0000);
constexpr TColor kRed = static_cast<TColor>(0x0000FF);
constexpr TColor kSilver = static_cast<TColor>(0xC0C0C0);

using vrk::test::Message;

// A map whose 10 x 10 blocks each have a colour of their own, so that a
// control pixel tells which map pixel it shows.
TColor BlockColor(int x, int y)
{
  // Red is the block column times 7 and green the block row times 5, both modulo 256, with blue
  // fixed at 0x40; pixel (125, 37) lies in block (12, 3) and gets red 84, green 15. Since 7 and 5
  // are odd, colours repeat only after 256 blocks, beyond every map used here.
  return static_cast<TColor>(((x / 10) * 7 % 256) | (((y / 10) * 5 % 256) << 8) | (0x40 << 16));
}

std::unique_ptr<TBitmap> BlockMap(int w, int h)
{
  auto bmp = std::make_unique<TBitmap>(w, h);
  bmp->SetPixelFormat(pf24bit);
  TCanvas& c = *bmp->Canvas();
  for (int y = 0; y < h; y += 10)
    for (int x = 0; x < w; x += 10) {
      c.Brush()->SetColor(BlockColor(x, y));
      c.FillRect(Rect(x, y, x + 10, y + 10));
    }
  return bmp;
}

class GeoMap : public test::MapFixture {
protected:
  GeoMap() : MapFixture("vrk_geomap_") {}
  // Reads the control's bitmap, so it shows what the last paint drew.
  TColor Pixel(int x, int y) { return map->ControlBitmap()->Canvas()->Pixels(x, y); }

  // The generated blank map of 50..40 N, 5..15 E at 600 x 400 pixels.
  void LoadBlankMap()
  {
    // The generated image has a 30-pixel margin: the map's limits lie on columns 30 and 570 and
    // rows 30 and 370, 34 pixels per degree vertically.
    map->CreateAndLoadEmptyMap(Path("blank"), 50, 5, 40, 15, 1, 1, 600, 400, nullptr);
  }

};

// ---- Properties --------------------------------------------------------------------------------

TEST_F(GeoMap, Defaults)
{
  // The 500 x 400 control size is what later tests divide by, e.g. 250 x 200 map pixels visible at
  // magnification 2.
  EXPECT_EQ(map->Width(), 500);
  EXPECT_EQ(map->Height(), 400);
  EXPECT_TRUE(map->AllowPan());
  EXPECT_TRUE(map->AntiAlias());
  EXPECT_EQ(map->CalibModel(), cmBiquadraticPn);
  EXPECT_DOUBLE_EQ(map->CacheMagLimit(), 2.0 / 3.0);
  EXPECT_EQ(map->ColorBackGnd(), kSilver);
  EXPECT_EQ(map->ColorGraticule(), kBlue);
  EXPECT_EQ(map->ColorCalibPoints(), kRed);
  EXPECT_EQ(map->ColorFrame(), clBlack);
  EXPECT_TRUE(map->ConfinePanToMapImage());
  EXPECT_EQ(map->EmptyMsg(), "GeoMap: empty");
  EXPECT_EQ(map->FrameStyle(), fsSimple);
  EXPECT_EQ(map->GratLineDist(), 0);
  EXPECT_EQ(map->MouseAction(), maPan);
  EXPECT_EQ(map->ShowGraticule(), sgNone);
  EXPECT_EQ(map->Magnification(), 1.0);
  EXPECT_EQ(map->TopLeft(), (TPoint{0, 0}));
  EXPECT_FALSE(map->SuppressPaint());
  EXPECT_EQ(map->RandSampleLimit(), 20000);
  EXPECT_EQ(map->MapImgName(), "");
  EXPECT_EQ(map->MapWidth(), 0);
}

TEST_F(GeoMap, WritersClampTheirValues)
{
  // Each row sets a value and reads it back on the same map, in order: magnification lies in
  // 0.1..10 and the graticule distance in 0..60, while a cache limit of 5 or a sample limit of
  // 1000 is refused and the old value kept.
  const struct {
    const char* name;
    std::function<void()> set;
    std::function<double()> get;
    double expected;
  } cases[] = {
      {"magnification above", [&] { map->SetMagnification(25); }, [&] { return map->Magnification(); }, 10},
      {"magnification below", [&] { map->SetMagnification(0.01); }, [&] { return map->Magnification(); }, 0.1},
      {"graticule distance", [&] { map->SetGratLineDist(75); }, [&] { return map->GratLineDist(); }, 60},
      {"negative distance", [&] { map->SetGratLineDist(-1); }, [&] { return map->GratLineDist(); }, 0},
      {"cache limit", [&] { map->SetCacheMagLimit(5); }, [&] { return map->CacheMagLimit(); }, 2.0 / 3.0},
      {"sample limit too small", [&] { map->SetRandSampleLimit(1000); }, [&] { return map->RandSampleLimit(); }, 20000},
      {"sample limit", [&] { map->SetRandSampleLimit(1001); }, [&] { return map->RandSampleLimit(); }, 1001},
  };
  for (const auto& c : cases) {
    c.set();
    EXPECT_DOUBLE_EQ(c.get(), c.expected) << c.name;
  }
  // Forbidding panning turns the mouse action off; choosing panning again allows it.
  map->SetAllowPan(false);
  EXPECT_EQ(map->MouseAction(), maNone);
  map->SetMouseAction(maPan);
  EXPECT_TRUE(map->AllowPan());
}

// ---- The empty map and the frame ------------------------------------------------------------

TEST_F(GeoMap, AnEmptyMapShowsItsMessageInItsFrame)
{
  // The frame is drawn in black on the control's edges and the empty message as black text near
  // the top left.
  map->Repaint();
  EXPECT_EQ(Pixel(0, 0), clBlack);
  EXPECT_EQ(Pixel(499, 200), clBlack);  // the frame's right edge
  EXPECT_EQ(Pixel(250, 200), kSilver);
  int text = 0;
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 110; ++x)
      text += Pixel(x, y) == clBlack;
  EXPECT_GT(text, 30);

  // Without a frame, the message takes the frame colour and the corner shows the background.
  map->SetColorFrame(kRed);
  map->SetFrameStyle(fsNone);
  text = 0;
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 110; ++x)
      text += Pixel(x, y) == kRed;
  EXPECT_GT(text, 30);
  EXPECT_EQ(Pixel(0, 0), kSilver);
}

// ---- Loading map images -------------------------------------------------------------------------

TEST_F(GeoMap, ControlPixelsShowTheMapPixelsOfTheView)
{
  // A bitmap given directly has no file, so the map reports the name "$unknown$".
  map->SetMapBitMap(*BlockMap(1200, 900));
  EXPECT_EQ(map->MapImgName(), "$unknown$");
  EXPECT_EQ(map->MapWidth(), 1200);
  EXPECT_EQ(map->MapHeight(), 900);
  // Without anti-aliasing scaled pixels are picked rather than averaged, so their colours match a
  // block exactly.
  map->SetAntiAlias(false);
  const struct {
    double mag;
    TPoint topLeft;
  } views[] = {{1, {0, 0}}, {1, {333, 121}}, {2, {100, 50}}, {4, {701, 803}}, {0.8, {40, 20}},
               {0.5, {10, 10}}, {0.25, {0, 0}}};
  for (const auto& v : views) {
    SCOPED_TRACE(v.mag);
    map->SetMagnification(v.mag);
    map->SetTopLeft(v.topLeft);
    for (const TPoint& c : {TPoint{25, 25}, TPoint{250, 200}, TPoint{470, 370}}) {
      // At magnification 2 and top left (100, 50), control (250, 200) shows map pixel (225, 150),
      // 5 pixels into its block and so tested.
      const TPoint m = map->ControlToMapImage(c);
      // Away from block edges, whichever way the scaling rounds.
      if (m.X % 10 < 2 || m.X % 10 > 7 || m.Y % 10 < 2 || m.Y % 10 > 7 || m.X >= 1200 || m.Y >= 900)
        continue;
      EXPECT_EQ(Pixel(c.X, c.Y), BlockColor(m.X, m.Y)) << c.X << "," << c.Y;
    }
  }
  // Beyond the map's right and bottom edges the background shows.
  map->SetMagnification(1);
  // Control (300, 200) shows map (1300, 1000), past the 1200 x 900 image, while (100, 50) shows
  // (1100, 850) inside it.
  map->SetTopLeft(TPoint{1000, 800});
  EXPECT_EQ(Pixel(300, 200), kSilver);
  EXPECT_EQ(Pixel(100, 50), BlockColor(1100, 850));
}

TEST_F(GeoMap, ConversionsBetweenControlAndMap)
{
  // Map pixel = top left + control / magnification, rounding half to even: (10, 21) at 2 gives 100
  // + 5 = 105 and 50 + 10.5, rounded to 10, = 60; at 0.5, (10, 20) gives 7 + 20 and 3 + 40.
  const struct {
    double mag;
    TPoint topLeft, control, mapPixel;
  } cases[] = {
      {1, {0, 0}, {10, 20}, {10, 20}},
      {2, {100, 50}, {10, 21}, {105, 60}},   // 10.5 rounds to even
      {0.5, {7, 3}, {10, 20}, {27, 43}},
      {3, {0, 0}, {-30, 9}, {-10, 3}},
  };
  for (const auto& c : cases) {
    map->SetMagnification(c.mag);
    map->SetTopLeft(c.topLeft);
    EXPECT_EQ(map->ControlToMapImage(c.control), c.mapPixel);
    const TPoint back = map->MapImageToControl(c.mapPixel);
    // One map pixel covers magnification control pixels, so the round trip may miss by up to that
    // many.
    EXPECT_LE(std::abs(back.X - c.control.X), c.mag);
    EXPECT_LE(std::abs(back.Y - c.control.Y), c.mag);
  }
}

TEST_F(GeoMap, ImageLimitAndFailedLoadsKeepTheMapAndView)
{
  map->SetMapBitMap(*BlockMap(800, 600));
  map->SetMagnification(2);
  map->SetTopLeft(TPoint{30, 40});
  // Checks name, size and view, and that a repaint still shows the old image's blocks.
  auto unchanged = [&] {
    EXPECT_EQ(map->MapImgName(), "$unknown$");
    EXPECT_EQ(map->MapWidth(), 800);
    EXPECT_EQ(map->MapHeight(), 600);
    EXPECT_EQ(map->Magnification(), 2);
    EXPECT_EQ(map->TopLeft(), (TPoint{30, 40}));
    map->Repaint();
    const TPoint m = map->ControlToMapImage(TPoint{45, 45});
    EXPECT_EQ(Pixel(45, 45), BlockColor(m.X, m.Y));
  };

  // 8000 x 5000 is 40,000,000 pixels, over the 38,000,000 limit; the error names the component.
  TBitmap huge(8000, 5000);
  EXPECT_EQ(Message([&] { map->SetMapBitMap(huge); }),
            "Component \"Map1\": Cannot use map image, maximum of 38000000 pixels exceeded (size of "
            "map is 8000 x 5000)");
  unchanged();

  // A JPEG cut short, a bitmap with garbage, a picture of another kind.
  TJPEGImage jpeg;
  jpeg.Assign(BlockMap(300, 200).get());
  jpeg.SaveToFile(Path("whole.jpg"));
  std::ifstream in(Path("whole.jpg"), std::ios::binary);
  // Reads the whole valid JPEG so its first 100 bytes can be written as a truncated copy.
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::ofstream(Path("cut.jpg"), std::ios::binary) << bytes.substr(0, 100);
  std::ofstream(Path("garbage.bmp"), std::ios::binary) << "BM this is no bitmap";
  std::ofstream(Path("picture.png"), std::ios::binary) << "\x89PNG";
  for (const char* name : {"cut.jpg", "garbage.bmp", "picture.png"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(Message([&] { map->SetMapImgName(Path(name)); }), "no error");
    unchanged();
  }

  // A good load replaces the image and moves the view back to the top left.
  map->SetMapImgName(Path("whole.jpg"));
  EXPECT_EQ(map->MapImgName(), Path("whole.jpg"));
  EXPECT_EQ(map->MapWidth(), 300);
  EXPECT_EQ(map->TopLeft(), (TPoint{0, 0}));

  // A missing file empties the map.
  map->SetMapImgName(Path("missing.bmp"));
  EXPECT_EQ(map->MapImgName(), "");
  EXPECT_EQ(map->MapWidth(), 0);
  EXPECT_EQ(map->MapHeight(), 0);
}

TEST_F(GeoMap, MapImageRequestMayRedirectTheLoad)
{
  BlockMap(120, 80)->SaveToFile(Path("real.bmp"));
  std::string asked;
  // The handler sees the stored name and may replace it: the map loads the replacement but still
  // reports the stored name.
  map->OnMapImageRequest = [&](TObject* sender, std::string& name) {
    EXPECT_EQ(sender, map.get());
    asked = name;
    name = Path("real.bmp");
  };
  map->SetMapImgName(Path("stored name.bmp"));
  EXPECT_EQ(asked, Path("stored name.bmp"));
  EXPECT_EQ(map->MapImgName(), Path("stored name.bmp"));
  EXPECT_EQ(map->MapWidth(), 120);
}

TEST_F(GeoMap, RenameMapImg)
{
  BlockMap(50, 40)->SaveToFile(Path("old.bmp"));
  EXPECT_FALSE(map->RenameMapImg("new"));  // no map yet
  map->SetMapImgName(Path("old.bmp"));
  EXPECT_FALSE(map->RenameMapImg(""));
  // Characters that do not belong in a short file name become underscores.
  EXPECT_TRUE(map->RenameMapImg("New Name.jpg"));
  EXPECT_EQ(map->MapImgName(), Path("New_Name.bmp"));
  EXPECT_TRUE(fs::exists(Path("New_Name.bmp")));
  EXPECT_FALSE(fs::exists(Path("old.bmp")));
}

TEST_F(GeoMap, ClearEmptiesMapAndCalibration)
{
  LoadBlankMap();
  // The blank map is calibrated from 9 points, which Clear removes together with the image.
  ASSERT_EQ(map->CalibData().NumCalQuads, 9);
  map->Clear();
  EXPECT_EQ(map->MapImgName(), "");
  EXPECT_EQ(map->MapWidth(), 0);
  EXPECT_EQ(map->CalibData().NumCalQuads, 0);
  EXPECT_EQ(Pixel(250, 200), kSilver);
}

// ---- Calibration files with their image -----------------------------------------------------------

TEST_F(GeoMap, ABlankMapLoadsWithItsImageAndReloadsTheSame)
{
  LoadBlankMap();
  EXPECT_EQ(map->MapImgName(), Path("blank.bmp"));
  EXPECT_EQ(map->MapWidth(), 600);
  EXPECT_EQ(map->MapHeight(), 400);
  bool valid = false;
  EXPECT_NEAR(map->CalcLatitude(300, 200, valid), 45, 1e-9);
  // Column 30 and row 370 are the south-west corner of the margin, so the longitude is exactly 5.
  EXPECT_NEAR(map->CalcLongitude(30, 370, valid), 5, 1e-9);

  map->SaveCalDataAsXML(Path("copy.xml"), "c");
  TGeoMap other(nullptr);
  ASSERT_TRUE(other.LoadCalDataFromXML(Path("copy.xml"), "c"));
  EXPECT_EQ(other.MapImgName(), Path("blank.bmp"));
  EXPECT_EQ(other.MapWidth(), 600);
  EXPECT_DOUBLE_EQ(other.CalcLatitude(123, 321, valid), map->CalcLatitude(123, 321, valid));

  // Setting the calibration file name loads it; a file that does not exist empties the map.
  other.SetCalDatName(Path("copy.xml"));
  EXPECT_EQ(other.CalDatName(), Path("copy.xml"));
  other.SetCalDatName(Path("none.xml"));
  EXPECT_EQ(other.MapImgName(), "");
  EXPECT_EQ(other.MapWidth(), 0);
}

TEST_F(GeoMap, ACalibrationWhoseImageFailsIsNotTaken)
{
  LoadBlankMap();
  // The same calibration naming an image that cannot be read.
  std::ofstream(Path("broken.bmp"), std::ios::binary) << "BM broken";
  // The same calibration with an unreadable image, 4 points and another model: the failing load
  // must leave image, point count and model as they were.
  TCalibData d = map->CalibData();
  d.MapImageName = Path("broken.bmp");
  d.NumCalQuads = 4;
  TextFile f(Path("broken.xml"));
  f.Rewrite();
  WriteRawCalDataToOpenXMLFile(f, true, "x", d, cmMillerCylindrical);
  f.Close();
  EXPECT_NE(Message([&] { map->LoadCalDataFromXML(Path("broken.xml"), "x"); }), "no error");
  EXPECT_EQ(map->MapImgName(), Path("blank.bmp"));
  EXPECT_EQ(map->CalibData().NumCalQuads, 9);
  EXPECT_EQ(map->CalibModel(), cmBiquadraticPn);
}

// ---- View operations ----------------------------------------------------------------------------

TEST_F(GeoMap, ViewOperations)
{
  map->SetMapBitMap(*BlockMap(1000, 800));
  map->SetMagnification(2);  // 250 x 200 map pixels visible
  // Centring (500, 400) with 250 x 200 visible gives (500 - 125, 400 - 100) = (375, 300).
  map->BringMapPixelToCenter(TPoint{500, 400});
  EXPECT_EQ(map->TopLeft(), (TPoint{375, 300}));
  // (990, 10) would give (865, -90); it is held to (1000 - 250, 0) = (750, 0).
  map->BringMapPixelToCenter(TPoint{990, 10});  // pushed back inside
  EXPECT_EQ(map->TopLeft(), (TPoint{750, 0}));

  map->SetTopLeft(TPoint{900, -20});
  map->PanMapToFillWindow();
  EXPECT_EQ(map->TopLeft(), (TPoint{750, 0}));

  // 1000 x 800 fits the 500 x 400 control at 0.5 either way, with the view back at the origin.
  map->ZoomFitPage();
  EXPECT_DOUBLE_EQ(map->Magnification(), 0.5);
  EXPECT_EQ(map->TopLeft(), (TPoint{0, 0}));

  TGeoMap none(nullptr);
  none.ZoomFitPage();  // no map: nothing to divide by
  EXPECT_EQ(none.Magnification(), 1.0);
  none.PanMapToFillWindow();
  EXPECT_EQ(none.TopLeft(), (TPoint{0, 0}));
}

TEST_F(GeoMap, BringLocationToCenter)
{
  LoadBlankMap();
  map->SetMagnification(2);  // 250 x 200 map pixels visible
  // Centring (300, 200) gives (175, 100); (570, 370) would give (445, 270) and is held to (600 -
  // 250, 400 - 200).
  map->BringLocationToCenter(45, 10);  // map pixel (300, 200)
  EXPECT_EQ(map->TopLeft(), (TPoint{175, 100}));
  map->BringLocationToCenter(40, 15);  // (570, 370): held inside
  EXPECT_EQ(map->TopLeft(), (TPoint{350, 200}));
  map->ClearCalibData();
  map->BringLocationToCenter(45, 10);  // not placeable: nothing happens
  EXPECT_EQ(map->TopLeft(), (TPoint{350, 200}));
}

// ---- Zoom history --------------------------------------------------------------------------------

TEST_F(GeoMap, ZoomHistoryKeepsSixteenStates)
{
  map->SetMapBitMap(*BlockMap(2000, 2000));
  map->SetTopLeft(TPoint{5, 6});
  map->ClearZoomHistory();  // pushes (5, 6) at 1
  map->SetTopLeft(TPoint{50, 60});
  map->ZoomHistory(0);
  EXPECT_EQ(map->TopLeft(), (TPoint{5, 6}));
  map->SetTopLeft(TPoint{50, 60});
  // Only entry 0 is stored, so neither -16 nor 1 addresses a state and the view stays at (50, 60).
  map->ZoomHistory(-16);
  map->ZoomHistory(1);
  EXPECT_EQ(map->TopLeft(), (TPoint{50, 60}));
  map->ZoomHistory(-1);  // an empty slot
  EXPECT_EQ(map->TopLeft(), (TPoint{50, 60}));

  // Twenty states pushed, only the last 16 are kept: entry 0 is i = 20 and entry -15 is i = 5,
  // while entry 1 above the top reads as an empty default.
  for (int i = 1; i <= 20; ++i) {
    map->SetMagnification(i / 4.0);
    map->SetTopLeft(TPoint{i, 2 * i});
    map->ZoomStateOnStack();
  }
  EXPECT_EQ(map->GetZoomStackEntry(0), (TZoomStackEntry{20, 40, 5}));
  EXPECT_EQ(map->GetZoomStackEntry(-15), (TZoomStackEntry{5, 10, 1.25}));
  EXPECT_EQ(map->GetZoomStackEntry(1), TZoomStackEntry{});
  // Three back from i = 20 is i = 17: top left (17, 34) at magnification 4.25.
  map->ZoomHistory(-3);
  EXPECT_EQ(map->TopLeft(), (TPoint{17, 34}));
  EXPECT_EQ(map->Magnification(), 17 / 4.0);
}

// ---- Painting ---------------------------------------------------------------------------------------

TEST_F(GeoMap, SuppressPaintHoldsBackDrawing)
{
  LoadBlankMap();
  int paints = 0;
  map->OnDataRendered = [&](TObject*, TCanvas&) { ++paints; };
  map->SetSuppressPaint(true);
  map->SetMagnification(2);
  map->SetTopLeft(TPoint{10, 10});
  map->SetColorBakGnd(clRed);
  map->SetShowGrat(sgLines);
  EXPECT_EQ(paints, 0);
  // Suppressing twice and releasing once paints once, so the suppression is a flag, not a count.
  map->SetSuppressPaint(true);
  map->SetSuppressPaint(false);
  EXPECT_EQ(paints, 1);
}

TEST_F(GeoMap, AntiAliasingChangesTheScaledCache)
{
  // A one-pixel checkerboard: picked pixels stay black or white, averaged ones turn grey.
  TBitmap board(400, 400);
  board.SetPixelFormat(pf24bit);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      board.Canvas()->SetPixels(x, y, (x + y) % 2 ? clWhite : clBlack);
  map->SetMapBitMap(board);
  map->SetMagnification(0.5);
  auto greys = [&] {
    int n = 0;
    for (int x = 20; x < 180; ++x) {
      const TColor c = Pixel(x, 100);
      n += c != clBlack && c != clWhite;
    }
    return n;
  };
  map->SetAntiAlias(false);
  EXPECT_EQ(greys(), 0);
  map->SetAntiAlias(true);
  EXPECT_GT(greys(), 100);
  map->Repaint();  // from the cache, the same
  EXPECT_GT(greys(), 100);
}

TEST_F(GeoMap, GraticuleLinesAndCalibrationMarkers)
{
  LoadBlankMap();
  map->SetShowGrat(sgPointsAndLines);
  // Parallels every degree: 45 N on row 200, 47 N on row 132 (at magnification 1).
  for (int row : {200, 132}) {
    // Over 300 of the 380 columns must be graticule blue along the parallel's row.
    int blue = 0;
    for (int x = 100; x < 480; ++x)
      blue += Pixel(x, row) == kBlue;
    EXPECT_GT(blue, 300) << row;
  }
  // The marker of the calibration point at (300, 200).
  EXPECT_EQ(Pixel(290, 200), kRed);  // the outer diamond, radius 10
  EXPECT_EQ(Pixel(291, 200), clWhite);
  EXPECT_EQ(Pixel(300, 195), kRed);  // the cross
  // Without markers the meridian under the cross shows; with no graticule neither does.
  map->SetShowGrat(sgLines);
  EXPECT_EQ(Pixel(300, 195), kBlue);  // the meridian of 10 E under it
  map->SetShowGrat(sgNone);
  EXPECT_NE(Pixel(300, 195), kBlue);
}

TEST_F(GeoMap, GraticuleDensityFollowsTheExtent)
{
  // 0.3 degrees of latitude: parallels every 0.1 degree.
  map->CreateAndLoadEmptyMap(Path("small"), 45, 5, 45.3, 5.3, 0.1, 0.1, 600, 400, nullptr);
  map->SetFrameStyle(fsNone);
  map->SetShowGrat(sgLines);
  auto blueRows = [&] {
    std::vector<int> rows;
    for (int y = 0; y < 400; ++y) {
      int n = 0;
      for (int x = 100; x < 480; ++x)
        n += Pixel(x, y) == kBlue;
      if (n > 300)
        rows.push_back(y);
    }
    return rows;
  };
  // Rows of 45.0 .. 45.2 (370, 370 - 340 / 3, ...); the generated map's
  // corners are its frame's, so its top parallel is the limit, not drawn.
  EXPECT_EQ(blueRows(), (std::vector<int>{143, 257, 370}));
  // With 0.15 degrees, 45.15 N lies at 370 - 170 = 200, and 45.3 N is again the undrawn limit.
  map->SetGratLineDist(0.15);
  EXPECT_EQ(blueRows(), (std::vector<int>{200, 370}));
}

TEST_F(GeoMap, ParabolicGraticuleIsDrawnAlongItsLines)
{
  // The parabolic model is calibrated from lines: 45 N on row 100, 44 N on row 300, 7 E on column
  // 100, 9 E on column 450, each given by three points.
  map->SetMapBitMap(*BlockMap(600, 400));
  map->SetCalibModel(cmParabolicIp);
  for (int x : {50, 300, 550}) {
    map->AddCalibPoint(gtlParallel, 45, x, 100);
    map->AddCalibPoint(gtlParallel, 44, x, 300);
  }
  for (int y : {50, 200, 350}) {
    map->AddCalibPoint(gtlMeridian, 7, 100, y);
    map->AddCalibPoint(gtlMeridian, 9, 450, y);
  }
  map->SetShowGrat(sgLines);
  EXPECT_EQ(Pixel(400, 100), kBlue);
  EXPECT_EQ(Pixel(400, 300), kBlue);
  // The meridians are drawn past their outermost points, at rows 20 and 380; row 200 between the
  // parallels is no line.
  EXPECT_EQ(Pixel(100, 20), kBlue);
  EXPECT_EQ(Pixel(450, 380), kBlue);
  EXPECT_NE(Pixel(400, 200), kBlue);
}

TEST_F(GeoMap, CopyToClipboardFramesTheView)
{
  LoadBlankMap();
  // The clipboard image is the whole control including its frame, pixel for pixel.
  map->CopyToClipboard();
  TBitmap bmp;
  ASSERT_TRUE(Clipboard().GetBitmap(bmp));
  EXPECT_EQ(bmp.Width(), 500);
  EXPECT_EQ(bmp.Height(), 400);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 1), clBlack);
  EXPECT_EQ(bmp.Canvas()->Pixels(498, 200), clBlack);
  EXPECT_EQ(bmp.Canvas()->Pixels(84, 100), Pixel(84, 100));
}

TEST_F(GeoMap, PrintingTheViewAndPartsOfTheMap)
{
  LoadBlankMap();
  int w = 0, h = 0;
  // A scale of 250 prints a 200 x 100 map-pixel rectangle at 2.5 times: 500 x 250. The second
  // rectangle is first cut to the 600 x 400 map, leaving 100 x 100.
  map->CalcExtentsOfPrint(Rect(100, 50, 300, 150), 250, w, h);
  EXPECT_EQ(w, 500);
  EXPECT_EQ(h, 250);
  map->CalcExtentsOfPrint(Rect(500, 300, 900, 900), 100, w, h);  // held to the map
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 100);

  Printer().SetOutputFileName(Path("view.pdf"));
  map->PrintIt(2);
  EXPECT_GT(fs::file_size(Path("view.pdf")), 1000u);
  Printer().SetOutputFileName(Path("parts.pdf"));
  Printer().BeginDoc();
  int x = 10, y = 20;
  // y moves down past what was printed: 20 + 400 x 0.5 = 220.
  map->CopyToOpenPrinter(x, y, 0.5);
  EXPECT_EQ(y, 220);
  map->CopyToOpenPrinter(Rect(0, 0, 300, 200), 10, 300, 100);
  map->CopyToOpenPrinter(TPoint{10, 600}, 300, 200, 600, 400, 50);
  Printer().EndDoc();
  EXPECT_GT(fs::file_size(Path("parts.pdf")), 1000u);
  // Resets the output file so that later printing does not land in this test's directory.
  Printer().SetOutputFileName("");
}

// ---- Mouse actions ----------------------------------------------------------------------------------

TEST_F(GeoMap, PanningDragsTheMapWithinItsImage)
{
  // Dragging from (200, 200) to (160, 170) moves the top left from (100, 100) by (40, 30); the
  // one-way modes keep only their own axis.
  const struct {
    TMouseActMode mode;
    TPoint expected;
  } cases[] = {{maPan, {140, 130}}, {maPanHoriz, {140, 100}}, {maPanVert, {100, 130}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    map->SetMapBitMap(*BlockMap(1000, 1000));
    map->SetMagnification(1);
    map->SetTopLeft(TPoint{100, 100});
    map->SetMouseAction(c.mode);
    int events = 0;
    map->OnZoomPan = [&](TObject*) { ++events; };
    map->HandleMouseDown(mbLeft, ssLeft, 200, 200);
    map->HandleMouseMove(ssLeft, 200, 200);  // the drag starts
    map->HandleMouseMove(ssLeft, 160, 170);
    EXPECT_EQ(map->TopLeft(), c.expected);
    map->HandleMouseMove(ssLeft, 600, 170);  // outside: the view stays
    EXPECT_EQ(map->TopLeft(), c.expected);
    map->HandleMouseUp(mbLeft, 0, 600, 170);
    // The release reports one zoom-or-pan event and pushes the final view on the zoom history.
    EXPECT_EQ(events, 1);
    map->OnZoomPan = nullptr;
    EXPECT_EQ(map->GetZoomStackEntry(0), (TZoomStackEntry{c.expected.X, c.expected.Y, 1}));
  }
  // Dragging past the image's corner stops at it.
  map->SetMouseAction(maPan);
  // The drag by (200, 200) would put the top left at (-190, -190); it stops at the image corner.
  map->SetTopLeft(TPoint{10, 10});
  map->HandleMouseDown(mbLeft, ssLeft, 100, 100);
  map->HandleMouseMove(ssLeft, 100, 100);
  map->HandleMouseMove(ssLeft, 300, 300);
  EXPECT_EQ(map->TopLeft(), (TPoint{0, 0}));
  map->HandleMouseUp(mbLeft, 0, 300, 300);
}

TEST_F(GeoMap, ZoomWindowShowsTheWholeWindowCentred)
{
  // A 100 x 50 window at magnification 1 fits the 500-wide control at 5, and 50 x 5 = 250 fits the
  // height too; centred on (150, 125), the 100 x 80 visible map pixels start at (100, 85). The
  // tall window gives 4 and 62.5, rounded to 62.
  const struct {
    const char* name;
    TPoint from, to;
    double mag;
    TPoint topLeft;
  } cases[] = {
      {"wide window: the width decides", {100, 100}, {200, 150}, 5, {100, 85}},
      {"tall window: the height decides", {100, 100}, {150, 200}, 4, {62, 100}},
      {"drawn backwards", {200, 150}, {100, 100}, 5, {100, 85}},
      {"no height: nothing", {100, 100}, {200, 100}, 1, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    map->SetMapBitMap(*BlockMap(1000, 1000));
    map->SetMagnification(1);
    map->SetTopLeft(TPoint{0, 0});
    map->SetMouseAction(maZoomWind);
    map->HandleMouseDown(mbLeft, ssLeft, c.from.X, c.from.Y);
    map->HandleMouseMove(ssLeft, c.to.X, c.to.Y);
    map->HandleMouseUp(mbLeft, 0, c.to.X, c.to.Y);
    EXPECT_DOUBLE_EQ(map->Magnification(), c.mag);
    EXPECT_EQ(map->TopLeft(), c.topLeft);
  }
  // The right button cancels the window.
  map->SetMagnification(1);
  map->HandleMouseDown(mbLeft, ssLeft, 10, 10);
  map->HandleMouseMove(ssLeft, 100, 100);
  // The right button's release cancels the window, so the left release zooms nothing.
  map->HandleMouseUp(mbRight, 0, 100, 100);
  map->HandleMouseUp(mbLeft, 0, 100, 100);
  EXPECT_EQ(map->Magnification(), 1);
}

TEST_F(GeoMap, ZoomDragCompoundsUpToTheLimit)
{
  map->SetMapBitMap(*BlockMap(1000, 1000));
  map->SetMouseAction(maZoomDrag);
  map->HandleMouseDown(mbLeft, ssLeft, 250, 300);
  map->HandleMouseMove(ssLeft, 250, 300);
  // Moving up by 200 of the 400 control rows multiplies the magnification by 1.5, and each further
  // move compounds it until 10 is reached.
  map->HandleMouseMove(ssLeft, 250, 100);  // up by half the height
  EXPECT_DOUBLE_EQ(map->Magnification(), 1.5);
  // The centre stays: 250 x 200 map pixels from the centre, then 166.67 x 133.33.
  EXPECT_EQ(map->TopLeft(), (TPoint{250 - 167, 200 - 133}));
  map->HandleMouseMove(ssLeft, 250, 100);
  EXPECT_DOUBLE_EQ(map->Magnification(), 2.25);
  for (int i = 0; i < 10; ++i)
    map->HandleMouseMove(ssLeft, 250, 100);
  EXPECT_DOUBLE_EQ(map->Magnification(), 10);
  map->HandleMouseUp(mbLeft, 0, 250, 100);
  // Releasing pushes the final magnification on the zoom history.
  EXPECT_EQ(map->GetZoomStackEntry(0).Magnification, 10);
}

TEST_F(GeoMap, RubberBandReportsItsMapPoints)
{
  map->SetMapBitMap(*BlockMap(1000, 1000));
  map->SetMagnification(2);
  map->SetTopLeft(TPoint{100, 100});
  map->SetMouseAction(maRubberBand);
  std::vector<std::string> events;
  auto record = [&](const char* what) {
    return [&, what](TObject*, TPoint p) {
      events.push_back(std::string(what) + " " + std::to_string(p.X) + "," + std::to_string(p.Y));
    };
  };
  map->OnBeginRubberBand = record("begin");
  map->OnContinueRubberBand = record("continue");
  map->OnEndRubberBand = record("end");
  // Press begins the band and Ctrl-press continues it; release and buttonless moves are not
  // reported; a plain press ends it. At magnification 2 from (100, 100), control (10, 20) is map
  // (105, 110).
  map->HandleMouseDown(mbLeft, ssLeft, 10, 20);
  map->HandleMouseUp(mbLeft, 0, 10, 20);
  map->HandleMouseMove(0, 50, 60);
  map->HandleMouseDown(mbLeft, ssLeft | ssCtrl, 50, 60);
  map->HandleMouseDown(mbLeft, ssLeft, 90, 100);
  EXPECT_EQ(events, (std::vector<std::string>{"begin 105,110", "continue 125,130", "end 145,150"}));
  EXPECT_EQ(map->LastMClickPos(), (TPoint{145, 150}));
}

TEST_F(GeoMap, LastClickPosition)
{
  LoadBlankMap();
  map->SetMouseAction(maNone);
  // Even with no mouse action the click is recorded and converted through the calibration; without
  // calibration it reads 0.
  map->HandleMouseDown(mbLeft, ssLeft, 300, 200);
  EXPECT_NEAR(map->GetLastMClickLatitude(), 45, 1e-9);
  EXPECT_NEAR(map->GetLastMClickLongitude(), 10, 1e-9);
  map->ClearCalibData();
  EXPECT_EQ(map->GetLastMClickLatitude(), 0);
}

// ---- Box selection ------------------------------------------------------------------------------------

// Runs the steps one per timer tick while MouseBox waits in the event loop.
class Script {
public:
  // Every 5 ms the timer runs the next step and does nothing once all have run; steps only run
  // while some event loop dispatches timer ticks.
  explicit Script(std::vector<std::function<void()>> steps) : steps_(std::move(steps))
  {
    timer_.SetInterval(5);
    timer_.OnTimer = [this](TObject*) {
      if (next_ < steps_.size())
        steps_[next_++]();
    };
    timer_.SetEnabled(true);
  }

private:
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
  // The timer belongs to the script and goes with it at the end of the test's scope.
  TTimer timer_{nullptr};
};

TEST_F(GeoMap, MouseBoxReturnsTheDrawnBox)
{
  map->SetMapBitMap(*BlockMap(600, 400));
  map->SetMouseAction(maZoomWind);
  TGeoMap* m = map.get();
  map->SetCursor(crHandPoint);
  TCursor during = crDefault;
  // The cursor read inside the wait shows the crosshair MouseBox sets; afterwards the earlier
  // cursor is back.
  Script script({[m, &during] {
                   during = m->Cursor();
                   m->HandleMouseDown(mbLeft, ssLeft, 300, 250);
                 },
                 [m] { m->HandleMouseMove(ssLeft, 200, 100); },
                 [m] { m->HandleMouseMove(ssLeft, 900, 120); },  // clamped to the control
                 [m] { m->HandleMouseUp(mbLeft, 0, 120, 80); }});
  int left = 0, top = 0, right = 0, bottom = 0;
  // The box spans the press at (300, 250) and the release at (120, 80), ordered so that left and
  // top are the smaller values; the move to x = 900 does not show in it.
  EXPECT_TRUE(map->MouseBox(left, top, right, bottom));
  EXPECT_EQ(left, 120);
  EXPECT_EQ(top, 80);
  EXPECT_EQ(right, 300);
  EXPECT_EQ(bottom, 250);
  EXPECT_EQ(map->MouseAction(), maZoomWind);
  EXPECT_EQ(map->Magnification(), 1);  // the zoom window was off meanwhile
  EXPECT_EQ(during, crCross);
  EXPECT_EQ(map->Cursor(), crHandPoint);
}

TEST_F(GeoMap, MouseBoxEndsWithoutABox)
{
  TGeoMap* m = map.get();
  const struct {
    const char* name;
    std::vector<std::function<void()>> steps;
  } cases[] = {
      {"right press", {[m] { m->HandleMouseDown(mbRight, 0, 10, 10); }}},
      {"right release", {[m] { m->HandleMouseDown(mbLeft, ssLeft, 10, 10); },
                         [m] { m->HandleMouseUp(mbRight, 0, 50, 50); }}},
      {"Escape while waiting", {[m] { std::uint16_t k = VK_ESCAPE; m->HandleKeyDown(k, 0); }}},
      {"Escape while dragging", {[m] { m->HandleMouseDown(mbLeft, ssLeft, 10, 10); },
                                 [m] { std::uint16_t k = VK_ESCAPE; m->HandleKeyDown(k, 0); }}},
      {"abort", {[m] { m->MouseBoxAbort(); }}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each way of ending must leave the outputs at -1 and restore the earlier mouse action.
    map->SetMouseAction(maPanVert);
    Script script(c.steps);
    int left = -1, top = -1, right = -1, bottom = -1;
    EXPECT_FALSE(map->MouseBox(left, top, right, bottom));
    EXPECT_EQ(left, -1);
    EXPECT_EQ(map->MouseAction(), maPanVert);
  }
}

TEST_F(GeoMap, MouseBoxEndsWhenTheControlGoes)
{
  TGeoMap* m = map.get();
  bool result = true;
  // The only step destroys the control while MouseBox waits; MouseBox must then return false.
  Script script({[this] { map.reset(); }});
  int left = 0, top = 0, right = 0, bottom = 0;
  result = m->MouseBox(left, top, right, bottom);
  EXPECT_FALSE(result);
  EXPECT_EQ(map, nullptr);
}

}  // namespace
}  // namespace vrk

/*
 * Tests TThumbnails, a scrolling strip of numbered slides that asks its owner for the picture of
 * each visible slide through OnImageRequest. The Strip fixture records every requested id and
 * passes the request on to an optional answer, which may choose how the slide is shown, set a mark
 * or hand over the bitmap to draw. Tests read pixels through testsupport::Pixel at positions taken
 * from CalcSlidePos and Centre. With the default 120-pixel slides, 7-pixel margin and 2-pixel
 * distance, slides lie 136 pixels apart, with the first box's top left at (10, 12).
 */
#include "controls/thumbnails.h"

#include <gtest/gtest.h>

#include "common/control_pixel.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/jpeg.h"

using namespace vrk;

namespace {

using testsupport::Pixel;

// Returns a w x h bitmap filled with one colour; the caller owns it.
std::unique_ptr<TBitmap> Filled(int w, int h, TColor colour)
{
  auto b = std::make_unique<TBitmap>(w, h);
  b->Canvas()->Brush()->SetColor(colour);
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  return b;
}

// The temporary bitmap lives until the Assign statement ends, which is as long as the encoder
// needs it.
std::vector<std::uint8_t> JpegOf(int w, int h, TColor colour)
{
  TJPEGImage jpeg;
  jpeg.Assign(Filled(w, h, colour).get());
  return jpeg.SaveToBytes();
}

// A strip of 400 x 400 pixels: two columns of slides 136 pixels apart.
struct Strip {
  // At 400 x 400 the strip shows two columns and rows starting at y 12, 148 and 284. The teal
  // background tells empty space apart from a slide's own colours.
  Strip()
  {
    strip.SetBounds(0, 0, 400, 400);
    strip.SetColorBackGnd(clTeal);
    // The handler captures this, so a Strip must stay where it was built: a copy would keep a
    // handler that writes into the original's members.
    strip.OnImageRequest = [this](TObject*, int id, TImageRequestProcessing& how, int& mark, TBitmap*& buffer) {
      requested.push_back(id);
      // Without an answer the request is only recorded, and the slide keeps the strip's defaults.
      if (answer)
        answer(id, how, mark, buffer);
    };
  }
  // Centre of slide s's picture area.
  TPoint Centre(int s) const
  {
    // The picture area starts one margin inside the box. With the defaults, half = 7 + 60 = 67, so
    // slide 1's centre is (77, 79).
    int x0 = 0, y0 = 0;
    strip.CalcSlidePos(s, x0, y0);
    const int half = strip.SlideMargin() + strip.SlideSize() / 2;
    return {x0 + half, y0 + half};
  }
  TThumbnails strip{nullptr};
  std::vector<int> requested;
  std::function<void(int, TImageRequestProcessing&, int&, TBitmap*&)> answer;
};

// ---- Defaults, geometry -------------------------------------------------------------------

TEST(Thumbnails, NewStripHasItsDefaults)
{
  // A new strip is 260 x 400, shows slides 1 to 100 and has nothing focused or selected.
  TThumbnails t(nullptr);
  EXPECT_EQ(t.Width(), 260);
  EXPECT_EQ(t.Height(), 400);
  EXPECT_EQ(t.Min(), 1);
  EXPECT_EQ(t.Max(), 100);
  EXPECT_EQ(t.SlideSize(), 120);
  EXPECT_EQ(t.SlideMargin(), 7);
  EXPECT_EQ(t.SlideDistance(), 2);
  EXPECT_EQ(t.SlideSelectMode(), ssmSingle);
  EXPECT_EQ(t.FocusLinewidth(), 1);
  EXPECT_EQ(t.FocusedSlide(), 0);
  EXPECT_EQ(t.ColorCover(), clSilver);
  EXPECT_EQ(t.ColorSelected(), clNavy);
  EXPECT_EQ(t.FrameStyle(), fsLowered);
  EXPECT_EQ(t.OuterFrameStyle(), fsRaised);
  EXPECT_EQ(t.InnerFrameStyle(), fsLowered);
  EXPECT_EQ(t.FirstThumbIx(), 1);
  EXPECT_EQ(t.FirstSelectedSlide(), 0);
  EXPECT_EQ(t.NumSlidesSelected(), 0);
}

TEST(Thumbnails, WritersClampTheirValues)
{
  TThumbnails t(nullptr);
  // Each setter clamps instead of rejecting: slide size to 50..260, focus line width to 0..10,
  // margin to at most 100, distance to at least 0, Max to at least 1 and Min into 1..Max.
  t.SetSlideSize(30);
  EXPECT_EQ(t.SlideSize(), 50);
  t.SetSlideSize(1000);
  EXPECT_EQ(t.SlideSize(), 260);
  t.SetFocusLinewidth(12);
  EXPECT_EQ(t.FocusLinewidth(), 10);
  t.SetFocusLinewidth(-1);
  EXPECT_EQ(t.FocusLinewidth(), 0);
  t.SetSlideMargin(101);
  EXPECT_EQ(t.SlideMargin(), 100);
  t.SetSlideDistance(-4);
  EXPECT_EQ(t.SlideDistance(), 0);
  t.SetMax(0);
  EXPECT_EQ(t.Max(), 1);
  t.SetMax(50);
  t.SetMin(60);
  EXPECT_EQ(t.Min(), 50);
  t.SetMin(-3);
  EXPECT_EQ(t.Min(), 1);
}

TEST(Thumbnails, ColumnsFollowTheWidth)
{
  struct Case {
    int width, columns;
  };
  // Widths of 260 and 289 give one column, 290 gives two and 700 gives five. A width too small for
  // one slide still gives one column.
  for (const Case& c : {Case{260, 1}, Case{400, 2}, Case{290, 2}, Case{289, 1}, Case{10, 1}, Case{700, 5}}) {
    TThumbnails t(nullptr);
    t.SetWidth(c.width);
    EXPECT_EQ(t.Columns(), c.columns) << c.width;
  }
}

TEST(Thumbnails, ScrollingPutsASlidesRowAtTheTop)
{
  Strip s;
  // Asking for slide 4 with two columns scrolls half a row, to 3.5. Slide 3's row then starts at
  // 12 - 68 = -56, and slide 6, one row lower in column 2, at (146, 80). The index clamps to 1
  // below and to 99.5 above.
  s.strip.SetFirstThumbIx(4);
  EXPECT_EQ(s.strip.FirstThumbIx(), 3.5);
  int x0 = 0, y0 = 0;
  s.strip.CalcSlidePos(3, x0, y0);
  EXPECT_EQ(x0, 10);
  EXPECT_EQ(y0, 2 - 68 + 10);  // half a row scrolled up
  s.strip.CalcSlidePos(6, x0, y0);
  EXPECT_EQ(x0, 146);
  EXPECT_EQ(y0, 136 + 2 - 68 + 10);
  s.strip.SetFirstThumbIx(0);
  EXPECT_EQ(s.strip.FirstThumbIx(), 1);
  s.strip.SetFirstThumbIx(1000);
  EXPECT_EQ(s.strip.FirstThumbIx(), 99.5);
}

TEST(Thumbnails, ResizingKeepsTheTopSlide)
{
  Strip s;
  // After the width grows to five columns, slide 11, the first of the third row, must sit in the
  // top left box at (10, 12).
  s.strip.SetFirstThumbIx(11);
  s.strip.SetWidth(700);  // five columns
  s.strip.Update();
  int x0 = 0, y0 = 0;
  s.strip.CalcSlidePos(11, x0, y0);
  EXPECT_EQ(x0, 10);
  EXPECT_EQ(y0, 12);
}

TEST(Thumbnails, SlideIndexOfAPoint)
{
  Strip s;
  struct Case {
    int x, y, slide;
  };
  // Box 1 covers x 10..144 and y 12..146, edges included. x 145 and y 147 fall in the 2-pixel
  // gaps, while x 146 starts slide 2 and y 148 starts slide 3. (300, 300) lies right of column 2,
  // which ends at 280.
  const Case cases[] = {
      {80, 80, 1},    {10, 12, 1},   {144, 146, 1},  // a box includes its edges
      {145, 80, 0},   {146, 80, 2},  {80, 147, 0},  {80, 148, 3},
      {9, 80, 0},     {391, 80, 0},  {80, 9, 0},    {80, 391, 0},
      {200, 200, 4},  {300, 300, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.strip.CalcSlideIndex(c.x, c.y), c.slide) << c.x << "," << c.y;
  // Slide 4 exists only while Max is at least 4. After scrolling to 3.5, rows start at -56, 80 and
  // 216, so (80, 80) is slide 5 and (80, 20) is slide 3.
  s.strip.SetMax(3);
  EXPECT_EQ(s.strip.CalcSlideIndex(200, 200), 0);
  s.strip.SetMax(100);
  s.strip.SetFirstThumbIx(4);  // rows start 68 pixels higher
  EXPECT_EQ(s.strip.CalcSlideIndex(80, 80), 5);
  EXPECT_EQ(s.strip.CalcSlideIndex(80, 20), 3);
}

// ---- Painting ----------------------------------------------------------------------------------

TEST(Thumbnails, PaintAsksForTheVisibleSlidesOnly)
{
  Strip s;
  int first = 0, last = 0;
  s.strip.OnFirstImageRequest = [&](TObject*) { ++first; };
  s.strip.OnLastImageRequest = [&](TObject*) { ++last; };
  // Rows at y 12, 148 and 284 reach into the 400-pixel height, so slides 1 to 6 are each asked for
  // once, with one first and one last request event around them.
  s.strip.Repaint();
  EXPECT_EQ(std::set<int>(s.requested.begin(), s.requested.end()), (std::set<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(s.requested.size(), 6u);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 1);

  // Half a row scrolled: the row entering at the bottom is drawn too.
  s.requested.clear();
  // Setting the scroll position repaints at once, and four rows are now in view, slides 3 to 10.
  // The row of 9 and 10 starts at -56 + 3 * 136 = 352, so y 360 shows slide 9, not teal.
  s.strip.SetFirstThumbIx(4);
  EXPECT_EQ(std::set<int>(s.requested.begin(), s.requested.end()),
            (std::set<int>{3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_NE(Pixel(s.strip, s.Centre(9).X, 360), clTeal);

  s.requested.clear();
  // Max 7 drops slides 8 to 10 from the requests.
  s.strip.SetMax(7);
  EXPECT_EQ(std::set<int>(s.requested.begin(), s.requested.end()), (std::set<int>{3, 4, 5, 6, 7}));
}

TEST(Thumbnails, EachAnswerDrawsItsKindOfSlide)
{
  Strip s;
  // Slide 1 keeps the default answer and draws an empty white card in a silver frame. Slide 2 asks
  // for the frame only, and slide 3 for nothing but its mark.
  s.answer = [](int id, TImageRequestProcessing& how, int& mark, TBitmap*&) {
    if (id == 2)
      how = irpShowFrameOnly;
    if (id == 3) {
      how = irpShowNothing;
      mark = 0x105;  // the low byte: mark 5
    }
  };
  std::vector<int> rendered;
  s.strip.OnSlideRendered = [&](TObject*, TCanvas&, int, int, int id) { rendered.push_back(id); };
  s.strip.Repaint();
  const TPoint c1 = s.Centre(1);
  EXPECT_EQ(Pixel(s.strip, c1.X - 40, c1.Y), clWhite);  // the empty card
  EXPECT_EQ(Pixel(s.strip, c1.X - 40, c1.Y - 50), clSilver);
  const TPoint c2 = s.Centre(2);
  EXPECT_EQ(Pixel(s.strip, c2.X, c2.Y), clSilver);  // a bare box
  const TPoint c3 = s.Centre(3);
  EXPECT_EQ(Pixel(s.strip, c3.X, c3.Y), clTeal);  // nothing but the mark
  int x0 = 0, y0 = 0;
  s.strip.CalcSlidePos(3, x0, y0);
  // The mark is drawn in black at offset (10, 12) from slide 3's box.
  EXPECT_EQ(Pixel(s.strip, x0 + 10, y0 + 12), clBlack);
  // OnSlideRendered runs for every visible slide, whatever was drawn.
  EXPECT_EQ(rendered.size(), 6u);
}

TEST(Thumbnails, PicturesKeepTheirAspectInsideTheSlide)
{
  Strip s;
  auto portrait = Filled(60, 120, clRed);
  auto landscape = Filled(120, 30, clBlue);
  s.answer = [&](int id, TImageRequestProcessing& how, int&, TBitmap*& buffer) {
    how = irpShowSlide;
    // The handler copies its own bitmap into the buffer the strip supplies.
    buffer->Assign(id == 1 ? portrait.get() : landscape.get());
  };
  // With no inner frame, each sampled pixel is either picture or cover colour. The 60 x 120
  // portrait fills the 120-pixel height, is 60 wide and is centred from left + 30 to left + 89.
  // The 120 x 30 landscape fills the width and starts (120 - 30) / 2 = 45 below the area's top.
  s.strip.SetInnerFrameStyle(fsNone);
  s.strip.Repaint();
  int x0 = 0, y0 = 0;
  s.strip.CalcSlidePos(1, x0, y0);
  const int left = x0 + 7;  // the margin
  EXPECT_EQ(Pixel(s.strip, left + 29, y0 + 60), clSilver);
  EXPECT_EQ(Pixel(s.strip, left + 30, y0 + 60), clRed);
  EXPECT_EQ(Pixel(s.strip, left + 89, y0 + 60), clRed);
  EXPECT_EQ(Pixel(s.strip, left + 90, y0 + 60), clSilver);
  EXPECT_EQ(Pixel(s.strip, left + 30, y0 + 7), clRed);
  s.strip.CalcSlidePos(2, x0, y0);
  const int top = y0 + 7 + 45;  // 30 pixels high, centred
  EXPECT_EQ(Pixel(s.strip, x0 + 60, top - 1), clSilver);
  EXPECT_EQ(Pixel(s.strip, x0 + 60, top), clBlue);
  EXPECT_EQ(Pixel(s.strip, x0 + 60, top + 29), clBlue);
  EXPECT_EQ(Pixel(s.strip, x0 + 60, top + 30), clSilver);
}

// A slide whose picture does not come shows an empty frame with its number,
// never the picture of the slide before it.
TEST(Thumbnails, FailedSlideShowsAnEmptyFrameNotThePreviousPicture)
{
  Strip s;
  auto red = Filled(100, 100, clRed);
  // Slide 2 leaves the buffer untouched, slide 3 throws and slide 4 hands back a null buffer. Each
  // must show the silver frame with a black number near its centre, and slide 1's red must not
  // carry into them.
  s.answer = [&](int id, TImageRequestProcessing& how, int&, TBitmap*& buffer) {
    how = irpShowSlide;
    switch (id) {
      case 1: buffer->Assign(red.get()); break;
      case 2: break;  // the load failed quietly
      case 3: throw std::runtime_error("cannot read slide 3");
      case 4: buffer = nullptr; break;
      default: break;
    }
  };
  s.strip.Repaint();
  EXPECT_EQ(Pixel(s.strip, s.Centre(1).X, s.Centre(1).Y - 20), clRed);
  for (int id : {2, 3, 4}) {
    const TPoint c = s.Centre(id);
    EXPECT_EQ(Pixel(s.strip, c.X - 40, c.Y - 40), clSilver) << id;
    bool number = false;
    // The number counts as found if any pixel within 6 pixels of the centre is black.
    for (int dx = -6; dx <= 6; ++dx)
      for (int dy = -6; dy <= 6; ++dy)
        number = number || Pixel(s.strip, c.X + dx, c.Y + dy) == clBlack;
    EXPECT_TRUE(number) << id;
  }
  EXPECT_EQ(s.requested.size(), 6u);  // the throw stopped nothing
}

// The strip frees only the bitmap it made; one the handler hands over stays the handler's.
TEST(Thumbnails, SubstitutedBitmapStaysTheHandlers)
{
  Strip s;
  std::vector<std::unique_ptr<TBitmap>> cache;
  // The handler keeps six bitmaps and points the buffer at them. Two paints in a row must draw
  // green and leave each bitmap at its 80-pixel width.
  for (int i = 0; i < 6; ++i)
    cache.push_back(Filled(80, 60, clGreen));
  s.answer = [&](int id, TImageRequestProcessing& how, int&, TBitmap*& buffer) {
    how = irpShowSlide;
    buffer = cache[static_cast<std::size_t>(id - 1)].get();
  };
  for (int round = 0; round < 2; ++round) {
    s.strip.Repaint();
    EXPECT_EQ(Pixel(s.strip, s.Centre(3).X, s.Centre(3).Y), clGreen);
  }
  for (const auto& b : cache)
    EXPECT_EQ(b->Width(), 80);
}

TEST(Thumbnails, PictureThatCannotBeDecodedFailsOnlyItsSlide)
{
  Strip s;
  const std::vector<std::uint8_t> good = JpegOf(320, 240, clBlue);
  // huge starts as a copy of the valid JPEG and is patched at the first frame header found; if
  // none is found, it stays a copy of good.
  std::vector<std::uint8_t> huge = good;
  // The frame header promises 60000 x 60000 pixels.
  for (std::size_t i = 0; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = huge[i + 7] = 0xEA;
      huge[i + 6] = huge[i + 8] = 0x60;
      break;
    }
  // Five bytes that are not a JPEG.
  const std::vector<std::uint8_t> notAPicture = {'B', 'M', 1, 2, 3};
  s.strip.SetMax(3);
  std::vector<std::string> errors;
  // Slide 1 decodes, slide 2 gets the non-picture and slide 3 the oversized header. A decode error
  // is recorded and then rethrown, so the strip sees the failure.
  s.answer = [&](int id, TImageRequestProcessing& how, int&, TBitmap*& buffer) {
    how = irpShowSlide;
    const auto& bytes = id == 1 ? good : id == 2 ? notAPicture : huge;
    try {
      LoadJPEGScaled(bytes, 120, 120, *buffer);
    } catch (const EInvalidGraphic& e) {
      errors.push_back(e.Message());
      throw;
    }
  };
  s.strip.Repaint();
  const TColor picture = Pixel(s.strip, s.Centre(1).X, s.Centre(1).Y);
  // JPEG is lossy, so the blue is checked within margins and not exactly.
  EXPECT_GT(GetBValue(picture), 240);
  EXPECT_LT(GetRValue(picture) + GetGValue(picture), 20);
  EXPECT_EQ(Pixel(s.strip, s.Centre(2).X - 40, s.Centre(2).Y - 40), clSilver);
  EXPECT_EQ(Pixel(s.strip, s.Centre(3).X - 40, s.Centre(3).Y - 40), clSilver);
  // Only slides 2 and 3 fail, and slide 1 still draws its picture.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("too large"), std::string::npos) << errors[0];  // slide 3 comes first, in column 1
}

// ---- Selection and mouse ---------------------------------------------------------------------

TEST(Thumbnails, ClickSelectsInSingleModeAndReportsTheSlide)
{
  Strip s;
  std::vector<int> clicked;
  s.strip.OnImageClick = [&](TObject*, int, int, int id) { clicked.push_back(id); };
  const TPoint c3 = s.Centre(3);
  // In single mode a release on slide 3 selects it and draws navy 4 pixels inside its box, and a
  // release in a gap clears the selection. The right-button release is ignored; across the
  // releases the handler records only slide 3 and a single 0.
  s.strip.HandleMouseDown(mbLeft, ssLeft, c3.X, c3.Y);
  s.strip.HandleMouseUp(mbLeft, 0, c3.X, c3.Y);
  EXPECT_TRUE(s.strip.GetSelectedSlide(3));
  EXPECT_EQ(s.strip.FirstSelectedSlide(), 3);
  int x0 = 0, y0 = 0;
  s.strip.CalcSlidePos(3, x0, y0);
  EXPECT_EQ(Pixel(s.strip, x0 + 4, y0 + 4), clNavy);
  s.strip.HandleMouseDown(mbLeft, ssLeft, 145, 80);  // between two slides
  s.strip.HandleMouseUp(mbLeft, 0, 145, 80);
  EXPECT_EQ(s.strip.NumSlidesSelected(), 0);
  s.strip.HandleMouseUp(mbRight, 0, c3.X, c3.Y);
  s.strip.HandleMouseUp(mbLeft, 0, -1, -1);
  EXPECT_EQ(clicked, (std::vector<int>{3, 0}));
}

TEST(Thumbnails, DisabledSelectionStillReportsClicks)
{
  Strip s;
  // Switching to ssmDisabled drops the selection already made. Later clicks select nothing, but
  // OnImageClick still receives slide 4.
  s.strip.SetSelectedSlide(2, true);
  s.strip.SetSlideSelectMode(ssmDisabled);
  EXPECT_EQ(s.strip.NumSlidesSelected(), 0);
  int clicks = 0;
  s.strip.OnImageClick = [&](TObject*, int, int, int id) { clicks += id; };
  s.strip.HandleMouseUp(mbLeft, 0, s.Centre(4).X, s.Centre(4).Y);
  EXPECT_EQ(s.strip.NumSlidesSelected(), 0);
  EXPECT_EQ(clicks, 4);
}

TEST(Thumbnails, MultipleModeTogglesAndShiftSelectsARun)
{
  Strip s;
  // A release alone is enough to act on. In multiple mode a plain click toggles one slide, and the
  // Shift click runs from the last plain click, slide 1, to slide 4 while keeping slide 5, five in
  // all.
  s.strip.SetSlideSelectMode(ssmMultiple);
  auto click = [&](int id, TShiftState shift) { s.strip.HandleMouseUp(mbLeft, shift, s.Centre(id).X, s.Centre(id).Y); };
  click(2, 0);
  click(5, 0);
  EXPECT_EQ(s.strip.NumSlidesSelected(), 2);
  click(2, 0);
  EXPECT_FALSE(s.strip.GetSelectedSlide(2));
  click(1, 0);
  click(4, ssShift);
  EXPECT_EQ(s.strip.NumSlidesSelected(), 5);  // 1..4 and 5
  EXPECT_EQ(s.strip.FirstSelectedSlide(), 1);
}

TEST(Thumbnails, SelectionFollowsTheRange)
{
  Strip s;
  // Slides outside Min..Max are ignored. Lowering Max to 50 drops slide 100 for good, and raising
  // Min to 5 leaves none selected. With nothing selected FirstSelectedSlide reads Min - 1 = 4, and
  // painting then starts its requests at slide 5.
  s.strip.SetSelectedSlide(0, true);
  s.strip.SetSelectedSlide(101, true);
  EXPECT_EQ(s.strip.NumSlidesSelected(), 0);
  s.strip.SetSelectedSlide(10, true);
  s.strip.SetSelectedSlide(100, true);
  s.strip.SetMax(50);
  EXPECT_EQ(s.strip.NumSlidesSelected(), 1);
  s.strip.SetMax(100);
  EXPECT_FALSE(s.strip.GetSelectedSlide(100));
  s.strip.SetMin(5);
  EXPECT_EQ(s.strip.NumSlidesSelected(), 0);
  EXPECT_EQ(s.strip.FirstSelectedSlide(), 4);
  s.strip.SetSelectedSlide(7, true);
  EXPECT_EQ(s.strip.FirstSelectedSlide(), 7);
  s.requested.clear();
  s.strip.Repaint();
  EXPECT_EQ(s.requested.front(), 5);
  s.strip.ResetAllSelections();
  EXPECT_EQ(s.strip.NumSlidesSelected(), 0);
}

TEST(Thumbnails, PointerOutlinesTheSlideUnderIt)
{
  Strip s;
  // With a 3-pixel outline, pixels 2 to 4 in from slide 1's left edge turn blue and pixel 5 does
  // not. A move within the same slide fires no focus event; moving to slide 2 and then off every
  // slide fires two more, three in all.
  s.strip.SetFocusLinewidth(3);
  int changes = 0;
  s.strip.OnFocusChange = [&](TObject*) { ++changes; };
  s.strip.Update();
  int x0 = 0, y0 = 0;
  s.strip.CalcSlidePos(1, x0, y0);
  s.strip.HandleMouseMove(0, s.Centre(1).X, s.Centre(1).Y);
  EXPECT_EQ(s.strip.FocusedSlide(), 1);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Pixel(s.strip, x0 + 2 + i, y0 + 60), clBlue) << i;
  EXPECT_NE(Pixel(s.strip, x0 + 5, y0 + 60), clBlue);
  s.strip.HandleMouseMove(0, s.Centre(1).X + 5, s.Centre(1).Y);
  EXPECT_EQ(changes, 1);

  s.strip.HandleMouseUp(mbLeft, 0, s.Centre(1).X, s.Centre(1).Y);  // the repaint keeps the outline
  EXPECT_EQ(Pixel(s.strip, x0 + 2, y0 + 60), clBlue);
  s.strip.HandleMouseMove(0, s.Centre(2).X, s.Centre(2).Y);
  EXPECT_EQ(s.strip.FocusedSlide(), 2);
  // The release on slide 1 selected it, so once the outline moves away its edge shows the navy
  // selection.
  EXPECT_EQ(Pixel(s.strip, x0 + 2, y0 + 60), clNavy);  // slide 1 is selected
  s.strip.HandleMouseMove(0, 5, 5);
  EXPECT_EQ(s.strip.FocusedSlide(), 0);
  EXPECT_EQ(changes, 3);

  // Width 0 turns the outline off, and FocusedSlide then stays 0.
  s.strip.SetFocusLinewidth(0);
  s.strip.HandleMouseMove(0, s.Centre(2).X, s.Centre(2).Y);
  EXPECT_EQ(s.strip.FocusedSlide(), 0);
}

TEST(Thumbnails, TheOutlineLeavesWithThePointer)
{
  Strip s;
  int changes = 0;
  s.strip.OnFocusChange = [&](TObject*) { ++changes; };
  int x0 = 0, y0 = 0;
  s.strip.CalcSlidePos(1, x0, y0);
  s.strip.HandleMouseMove(0, s.Centre(1).X, s.Centre(1).Y);
  ASSERT_EQ(Pixel(s.strip, x0 + 2, y0 + 60), clBlue);
  // Leaving the control clears the focus, fires the second event and restores the silver cover at
  // once, and a later repaint keeps it.
  s.strip.HandleMouseLeave();
  EXPECT_EQ(s.strip.FocusedSlide(), 0);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(Pixel(s.strip, x0 + 2, y0 + 60), clSilver);
  s.strip.Repaint();
  EXPECT_EQ(Pixel(s.strip, x0 + 2, y0 + 60), clSilver);
}

TEST(Thumbnails, TheWheelScrollsByRows)
{
  Strip s;
  const TPoint at = s.Centre(1);
  struct Step {
    int delta;
    double first;
  };
  // Two columns: a notch towards the user shows the next row; the ends hold.
  const Step steps[] = {{-120, 3}, {-240, 7}, {120, 5}, {360, 1}, {120, 1}, {-60, 1.5}};
  // Each call must report the wheel as handled. -120 and -240 move on one and two rows of two
  // slides, from 1 to 3 and then to 7. 360 would pass the start and stops at 1, and half a notch,
  // -60, moves to 1.5.
  for (const Step& step : steps) {
    EXPECT_TRUE(s.strip.HandleMouseWheel(0, step.delta, at.X, at.Y));
    EXPECT_DOUBLE_EQ(s.strip.FirstThumbIx(), step.first) << step.delta;
  }
  // At the end of the range, a further notch leaves the position unchanged.
  s.strip.SetFirstThumbIx(100);
  const double last = s.strip.FirstThumbIx();
  s.strip.HandleMouseWheel(0, -120, at.X, at.Y);
  EXPECT_DOUBLE_EQ(s.strip.FirstThumbIx(), last);
}

TEST(Thumbnails, AnOutlinedSlideScrolledOutOfViewLeavesNoMark)
{
  Strip s;
  // Slide 7 is outlined under the resting pointer. Scrolling it out of view in either direction
  // must leave no blue pixel anywhere in the bitmap.
  s.strip.SetFocusLinewidth(2);
  s.strip.SetFirstThumbIx(5);
  s.strip.HandleMouseMove(0, s.Centre(7).X, s.Centre(7).Y);
  ASSERT_EQ(s.strip.FocusedSlide(), 7);
  // Slide 7 moves below the view, slide 1 above it; the pointer rests.
  for (double first : {1.0, 9.0}) {
    s.strip.SetFirstThumbIx(first);
    s.strip.Update();
    const TCanvas& c = *s.strip.ControlBitmap()->Canvas();
    int blue = 0;
    for (int y = 0; y < s.strip.Height(); ++y)
      for (int x = 0; x < s.strip.Width(); ++x)
        blue += c.Pixels(x, y) == clBlue;
    EXPECT_EQ(blue, 0) << first;
  }
}

TEST(Thumbnails, DoubleClickReportsTheSlide)
{
  Strip s;
  std::vector<int> slides;
  s.strip.OnImageDblClick = [&](TObject*, int, int, int id) { slides.push_back(id); };
  // A left double click reports its slide, or 0 off any slide; a right one reports nothing.
  s.strip.HandleDblClick(mbLeft, ssLeft, s.Centre(4).X, s.Centre(4).Y);
  s.strip.HandleDblClick(mbLeft, ssLeft, 5, 5);
  s.strip.HandleDblClick(mbRight, ssRight, s.Centre(4).X, s.Centre(4).Y);
  EXPECT_EQ(slides, (std::vector<int>{4, 0}));
}

TEST(Thumbnails, AssignCopiesLayoutRangeAndImageEvents)
{
  Strip a;
  // Assign copies range, size, colours, frame styles and the scroll position but not the
  // selection. b then asks for pictures through a's handler, so a.requested fills.
  a.strip.SetMax(40);
  a.strip.SetSlideSize(80);
  a.strip.SetColorCover(clYellow);
  a.strip.SetOuterFrameStyle(fsEngraved);
  a.strip.SetFirstThumbIx(7);
  a.strip.SetSelectedSlide(3, true);
  TThumbnails b(nullptr);
  b.SetBounds(0, 0, 400, 400);
  b.Assign(&a.strip);
  EXPECT_EQ(b.Max(), 40);
  EXPECT_EQ(b.SlideSize(), 80);
  EXPECT_EQ(b.ColorCover(), clYellow);
  EXPECT_EQ(b.OuterFrameStyle(), fsEngraved);
  EXPECT_EQ(b.FirstThumbIx(), a.strip.FirstThumbIx());
  EXPECT_EQ(b.NumSlidesSelected(), 0);
  a.requested.clear();
  b.Repaint();
  EXPECT_FALSE(a.requested.empty());  // b asks through a's handler
}

}  // namespace

/*
 * Checks the scroll bar's position rules and its mouse and key input, and that scroll-bar and
 * combo-box arrows draw sharply at device pixel ratio 2. The position test drives one bar through
 * SetParams, SetPosition and SetMax and counts OnChange calls. The input table builds a fresh bar
 * per case, sizes it, sets position 50 of 0..100 with small change 2 and large change 10, and then
 * runs one action. The arrow test paints the same control at ratio 1 and at ratio 2 and compares
 * the two bitmaps.
 */
#include "platform/stdctrls.h"

#include "stdctrls_fixture.h"
#include "common/ratio_picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vrk;
using namespace vrk::testsupport;

// ---- Scroll bar ---------------------------------------------------------------------------

TEST(ScrollBar, PositionStaysInTheRangeAndEveryChangeNotifies)
{
  TFixture f;
  auto* bar = f.Add<TScrollBar>();
  int changes = 0;
  // OnChange fires only when the position actually moves. SetParams (0 to 50) is the first,
  // SetPosition(50) adds none, clamping 400 to 360 is the second, and SetMax(100) pulling 360 down
  // to 100 is the third.
  bar->OnChange = [&](TObject*) { ++changes; };
  bar->SetParams(50, 0, 360);
  EXPECT_EQ(changes, 1);
  bar->SetPosition(50);
  EXPECT_EQ(changes, 1);
  bar->SetPosition(400);
  EXPECT_EQ(bar->Position(), 360);
  bar->SetMax(100);  // the position follows the range
  EXPECT_EQ(bar->Position(), 100);
  EXPECT_EQ(changes, 3);
  // With max 3 below min 10, the maximum is raised to the minimum, so the range collapses to
  // 10..10 and position 5 is clamped up to 10.
  bar->SetParams(5, 10, 3);  // a maximum below the minimum
  EXPECT_EQ(bar->Min(), 10);
  EXPECT_EQ(bar->Max(), 10);
  EXPECT_EQ(bar->Position(), 10);
}

TEST(ScrollBar, MouseAndKeysStepAsThePlatformDoes)
{
  struct Case {
    const char* name;
    TScrollBarKind kind;
    std::function<void(TScrollBar&)> act;
    int position;
  };
  // The bar is 200 by 17 (or 17 by 200): arrows 17 wide, thumb at 50 of 0..100.
  const std::vector<Case> cases = {
      {"left arrow", sbHorizontal, [](TScrollBar& b) { ClickAt(b, 5, 8); }, 48},
      {"right arrow", sbHorizontal, [](TScrollBar& b) { ClickAt(b, 195, 8); }, 52},
      {"track before the thumb", sbHorizontal, [](TScrollBar& b) { ClickAt(b, 30, 8); }, 40},
      {"track after the thumb", sbHorizontal, [](TScrollBar& b) { ClickAt(b, 170, 8); }, 60},
      {"bottom arrow", sbVertical, [](TScrollBar& b) { ClickAt(b, 8, 195); }, 52},
      {"drag the thumb to the end", sbHorizontal, [](TScrollBar& b) {
         b.HandleMouseDown(mbLeft, ssLeft, 100, 8);
         b.HandleMouseMove(ssLeft, 300, 8);
         b.HandleMouseUp(mbLeft, 0, 300, 8);
       }, 100},
      {"arrow keys", sbHorizontal, [](TScrollBar& b) { Key(b, VK_RIGHT); Key(b, VK_RIGHT); Key(b, VK_LEFT); }, 52},
      {"down key on a vertical bar", sbVertical, [](TScrollBar& b) { Key(b, VK_DOWN); }, 52},
      {"page keys", sbHorizontal, [](TScrollBar& b) { Key(b, VK_NEXT); }, 60},
      {"home and end", sbHorizontal, [](TScrollBar& b) { Key(b, VK_END); }, 100},
      {"wheel", sbVertical, [](TScrollBar& b) { b.HandleMouseWheel(0, -240, 5, 5); }, 54},
  };
  // Each case gets its own fixture, so positions never carry over between cases. Arrows and arrow
  // keys move by 2 (50 to 48 or 52; right, right, left gives 52). Track clicks and page keys move
  // by 10 (40 or 60). Dragging past the end or pressing End pins 100. A wheel delta of -240 on the
  // vertical bar expects 54, twice the small change.
  for (const Case& c : cases) {
    TFixture f;
    auto* bar = f.Add<TScrollBar>(0, 0);
    bar->SetKind(c.kind);
    if (c.kind == sbHorizontal)
      bar->SetBounds(0, 0, 200, 17);
    else
      bar->SetBounds(0, 0, 17, 200);
    bar->SetParams(50, 0, 100);
    bar->SetSmallChange(2);
    bar->SetLargeChange(10);
    c.act(*bar);
    EXPECT_EQ(bar->Position(), c.position) << c.name;
  }
}


// The arrows of scroll bars and combo boxes keep their rows at ratio 1; at
// ratio 2 their slopes step in device pixels, not doubled pixels.
TEST(Arrows, AreSharpAtRatioTwo)
{
  struct Case {
    const char* name;
    std::function<TControl*(TFixture&)> add;
  };
  const Case cases[] = {
      {"horizontal scroll bar", [](TFixture& f) { return f.Add<TScrollBar>(); }},
      {"vertical scroll bar",
       [](TFixture& f) {
         auto* bar = f.Add<TScrollBar>();
         bar->SetKind(sbVertical);
         return bar;
       }},
      {"combo box", [](TFixture& f) { return f.Add<TComboBox>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFixture one, two;
    TControl* coarse = c.add(one);
    TControl* fine = c.add(two);
    // Only the second fixture's bitmap is doubled, so the ratio-1 paint is the reference for where
    // the arrow's rows fall.
    fine->ControlBitmap()->SetDevicePixelRatio(2);
    coarse->Repaint();
    fine->Repaint();
    EXPECT_TRUE(test::DrawnAtRatioTwo(*coarse->ControlBitmap(), *fine->ControlBitmap(), 8));
  }
}

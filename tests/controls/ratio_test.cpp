#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/ratio_picture.h"
#include "controls/marksel.h"
#include "controls/meter.h"
#include "controls/progbar.h"

using namespace vrk;

namespace {

// Controls that paint through a picture of their own draw it at the ratio of
// the screen they show on: their marks, needles and texts are set at full
// resolution, not their 1x picture enlarged.
TEST(ControlsAtRatioTwo, DrawTheirOwnPictureAtFullResolution)
{
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TControl>()> make;
  };
  const Case cases[] = {
      {"mark picker", []() -> std::unique_ptr<TControl> { return std::make_unique<TMarkSel>(nullptr); }},
      {"meter",
       [] {
         auto m = std::make_unique<TMeter>(nullptr);
         m->SetValue(37);
         return m;
       }},
      {"progress bar with its value",
       [] {
         auto b = std::make_unique<TProgBar>(nullptr);
         b->SetShowValue(true);
         b->SetPBarValue(42);
         return b;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto paint = [&](double ratio) {
      auto control = c.make();
      control->ControlBitmap()->SetDevicePixelRatio(ratio);
      control->Repaint();
      return control;
    };
    const auto one = paint(1), two = paint(2);
    EXPECT_TRUE(test::DrawnAtRatioTwo(*one->ControlBitmap(), *two->ControlBitmap()));
  }
}

}  // namespace

#pragma once

// A pixel of a control's own bitmap after the control has painted what is pending.

#include "platform/controls.h"

namespace vrk::testsupport {

inline TColor Pixel(TControl& c, int x, int y)
{
  c.Update();
  return c.ControlBitmap()->Canvas()->Pixels(x, y);
}

}  // namespace vrk::testsupport

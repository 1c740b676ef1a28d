#pragma once

// The small borderless window that shows the coordinates of the point the
// user picked in the display.

#include "controls/numlab.h"
#include "platform/forms.h"

namespace vrk {

class TFrmInfo : public TForm {
public:
  explicit TFrmInfo(TComponent* owner);
  std::string ClassName() const override { return "TFrmInfo"; }

  TNumLab* NLXCoord;
  TNumLab* NLYCoord;
  TNumLab* NLZCoord;
};

}  // namespace vrk

#pragma once

// The small form that shows the training progress and lets the user abort.

#include <string>

#include "controls/meter.h"
#include "platform/forms.h"
#include "platform/stdctrls.h"

namespace vrk {

class TFrmProgress : public TForm {
public:
  explicit TFrmProgress(TComponent* owner);
  std::string ClassName() const override { return "TFrmProgress"; }

  TMeter* Meter;
  TCheckBox* CBShowTraining;
  TButton* BButAbort;
};

}  // namespace vrk

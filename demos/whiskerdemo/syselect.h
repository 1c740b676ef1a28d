#pragma once

// The symbol dialog of the box-plot demonstration: a marker picker with OK
// and Cancel.

#include "controls/marksel.h"
#include "platform/buttons.h"
#include "platform/forms.h"

namespace vrk {

class TFrmSySelect : public TForm {
public:
  explicit TFrmSySelect(TComponent* owner);
  std::string ClassName() const override { return "TFrmSySelect"; }

  TMarkSel* MarkSel1;
  TSpeedButton* SBOK;
  TSpeedButton* SBCancel;

  void SBOKClick(TObject* sender);
  void SBCancelClick(TObject* sender);
  void MarkSel1MarkDblClick(TObject* sender, int x, int y, int mark);
};

}  // namespace vrk

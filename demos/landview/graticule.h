#pragma once

// The dialog that asks for the latitude and longitude of a calibration
// point, or for the kind and value of a graticule line.

#include "controls/numio.h"
#include "platform/buttons.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/stdctrls.h"

namespace vrk {

class TFrmGratPoint : public TForm {
public:
  explicit TFrmGratPoint(TComponent* owner);
  std::string ClassName() const override { return "TFrmGratPoint"; }

  TRadioGroup* RGGratType;
  TNumIO* NIOLat;
  TNumIO* NIOVal;
  TLabel* LblLatit;
  TLabel* LblLongLat;
  TLabel* LblHelpLong;
  TLabel* LblHelpLat;
  TButton* BButOK;
  TButton* BButCancel;

  void RGGratTypeClick(TObject* sender);
  void BButOKClick(TObject* sender);
  void BButCancelClick(TObject* sender);
  void NIOValKeyPress(TObject* sender, char32_t& key);
};

}  // namespace vrk

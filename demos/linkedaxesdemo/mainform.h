#pragma once

// One data set in three charts: an overview with four crosshairs and two
// detail charts showing the overview's items. Each pair of crosshairs sets
// the x range of one detail chart; panning a detail chart moves its pair.

#include "charting/dadive.h"
#include "platform/buttons.h"
#include "platform/dialogs.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/stdctrls.h"

namespace vrk {

class TFrmShared : public TForm {
public:
  explicit TFrmShared(TComponent* owner);
  std::string ClassName() const override { return "TFrmShared"; }

  TPanel* Panel1;
  TBitBtn* Exit;
  TScrollBar* SBNoise;
  TLabel* Label1;
  TPanel* Panel2;
  TDAdive* DAdive1;
  TPanel* Panel3;
  TDAdive* DAdive2;
  TSplitter* Splitter1;
  TDAdive* DAdive3;
  TSaveDialog* SaveDialog1;
  // In the popup menus of DAdive1, DAdive2 and DAdive3, each saving its own chart.
  TMenuItem* SaveFigure1;
  TMenuItem* SaveFigure2;
  TMenuItem* SaveFigure3;

  void FormShow(TObject* sender);
  void DAdive1CrossHairMove(TObject* sender, TCrossHair* whichCrossHair);
  void DAdive2ZoomPan(TObject* sender);
  void DAdive3ZoomPan(TObject* sender);
  void SBNoiseChange(TObject* sender);
  void ExitClick(TObject* sender);

  // Fills the overview chart anew; the detail charts show the same items.
  void GenerateData();
};

}  // namespace vrk

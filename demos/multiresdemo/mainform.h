#pragma once

// The wavelet demonstration: the Daubechies basis function that belongs to
// one coefficient of a 1024-point transform, for a chosen order.

#include "charting/dadive.h"
#include "controls/numlab.h"
#include "numerics/wavelet.h"
#include "platform/dialogs.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/stdctrls.h"

namespace vrk {

class TForm1 : public TForm {
public:
  explicit TForm1(TComponent* owner);
  std::string ClassName() const override { return "TForm1"; }

  TPanel* Panel1;
  TLabel* LblOrder;
  TScrollBar* SBarOrder;
  TNumLab* NLabOrder;
  TLabel* LblCoeff;
  TScrollBar* SBarCoeff;
  TNumLab* NLabCoeff;
  TButton* BButExit;
  TDAdive* RC1;
  TSaveDialog* SaveDialog1;
  TMenuItem* SaveFigure1;  // in the chart's popup menu
  TWavelet1D* DWT1;

  void FormShow(TObject* sender);
  void SBarOrderChange(TObject* sender);
  void SBarCoeffChange(TObject* sender);
  void BButExitClick(TObject* sender);

private:
  void Redraw();
};

}  // namespace vrk

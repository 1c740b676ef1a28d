#pragma once

// The spectrum demonstration: three sinusoids plus noise in the upper chart,
// one view of their windowed spectrum in the lower chart.

#include "charting/dadive.h"
#include "numerics/fourier.h"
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

  TDAdive* DAdive1;
  TDAdive* DAdive2;
  TLabel* LblNoise;
  TScrollBar* ScrollBar1;
  TLabel* LblFreq;
  TScrollBar* SBFreq1;
  TCheckBox* CBLogY;
  TLabel* LblWind;
  TComboBox* CBoxWind;
  TRadioGroup* RGSpecType;
  TButton* BButExit;
  TFastFourier* spectrumdemo1;
  TSaveDialog* SaveDialog1;
  // In the popup menus of DAdive1 and DAdive2, each saving its own chart.
  TMenuItem* SaveFigure1;
  TMenuItem* SaveFigure2;

  void FormActivate(TObject* sender);
  void ScrollBar1Change(TObject* sender);
  void SBFreq1Change(TObject* sender);
  void CBoxWindChange(TObject* sender);
  void RGSpecTypeClick(TObject* sender);
  void CBLogYClick(TObject* sender);
  void BButExitClick(TObject* sender);
  // Charts share the room left of the controls, which keep to the right edge.
  void FormResize(TObject* sender);

private:
  void ApplyLogRule();
  void Recompute();

  bool initialized_ = false;
};

}  // namespace vrk

#pragma once

// The rotating points demonstration: 150 random points in the rotating
// display, turned by mouse, scroll bars or by themselves, with a choice of
// box, axes and coordinate system, a coordinate lookup by click, and copies
// of the picture to the clipboard, a bitmap file, a metafile or the printer.

#include "charting/rot3d.h"
#include "controls/numlab.h"
#include "platform/buttons.h"
#include "platform/dialogs.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/stdctrls.h"

namespace vrk {

class TFrmInfo;

class TForm1 : public TForm {
public:
  explicit TForm1(TComponent* owner);
  ~TForm1() override;
  std::string ClassName() const override { return "TForm1"; }

  TRot3D* Rot3D1;
  TLabel* Label1;
  TLabel* Label2;
  TScrollBar* SBAngX;
  TScrollBar* SBAngY;
  TScrollBar* SBAngZ;
  TNumLab* NLabAlpha;
  TNumLab* NLabBeta;
  TNumLab* NLabGamma;
  TScrollBar* ScrollBar4;
  TNumLab* NumLab4;
  TSpeedButton* SBAutoRot;
  TButton* BButExit;
  TButton* BButPrintit;
  TGroupBox* RadioGroup1;
  TRadioButton* RadioButton1;
  TRadioButton* RadioButton2;
  TRadioButton* RadioButton3;
  TScrollBar* SBBBSize;
  TScrollBar* SBAxSize;
  TCheckBox* CheckBox1;
  TCheckBox* CBIsoMetric;
  TRadioGroup* RGCoordSystem;
  TPopupMenu* PopupMenu1;
  TMenuItem* Rotate1;
  TMenuItem* Zoom1;
  TMenuItem* Pan1;
  TMenuItem* Copy1;
  TMenuItem* ToClipboard1;
  TMenuItem* ToBMPFile1;
  TMenuItem* ToClipBdWMF;
  TMenuItem* ToFigure1;
  TMenuItem* Info1;
  TSaveDialog* SaveDialog1;
  TPrintDialog* PrintDialog1;
  // Turns the display while the auto-rotation button is down.
  TTimer* AutoRotTimer;
  // The coordinates window; the program sets it (none: no coordinates shown).
  TFrmInfo* FrmInfo = nullptr;

  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void SBAngXChange(TObject* sender);
  void SBAngYChange(TObject* sender);
  void SBAngZChange(TObject* sender);
  void ScrollBar4Change(TObject* sender);
  void Rot3D1MouseMove(TObject* sender, TShiftState shift, int x, int y);
  void Rot3D1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void Rot3D1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void SBAutoRotClick(TObject* sender);
  void AutoRotTimerTimer(TObject* sender);
  void BButExitClick(TObject* sender);
  void BButPrintitClick(TObject* sender);
  void RadioButton1Click(TObject* sender);
  void RadioButton2Click(TObject* sender);
  void RadioButton3Click(TObject* sender);
  void SBBBSizeChange(TObject* sender);
  void SBAxSizeChange(TObject* sender);
  void CheckBox1Click(TObject* sender);
  void CBIsoMetricClick(TObject* sender);
  void RGCoordSystemClick(TObject* sender);
  void Rotate1Click(TObject* sender);
  void Zoom1Click(TObject* sender);
  void Pan1Click(TObject* sender);
  void Info1Click(TObject* sender);
  void ToClipboard1Click(TObject* sender);
  void ToBMPFile1Click(TObject* sender);
  void ToClipBdWMFClick(TObject* sender);

  // The two angles the auto rotation turns, and the picked record.
  double AutoAngle1() const { return autoAngle1_; }
  double AutoAngle2() const { return autoAngle2_; }
  int SelectedRecord() const { return selected_; }

private:
  void StopAutoRotation();

  double autoAngle1_ = 0;
  double autoAngle2_ = 0;
  int selected_ = -1;
  TColor selectedColor_ = clBlack;
};

}  // namespace vrk

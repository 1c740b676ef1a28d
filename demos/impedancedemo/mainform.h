#pragma once

// The Smith chart demonstration: the reflection coefficient of a measured
// network over a frequency sweep, with a crosshair read out as reflection
// coefficient and as normalised impedance.

#include "charting/dadive.h"
#include "controls/numlab.h"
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
  TSmithChart* MySc;
  TPanel* Panel2;
  TLabel* Label4;
  TLabel* Label1;
  TNumLab* NLabX;
  TNumLab* NLabY;
  TLabel* Label2;
  TNumLab* NLabR;
  TNumLab* NLabImag;
  TButton* ButAddLabel;
  TEdit* EdLabel;
  TButton* ButRemoveItem;
  TRadioGroup* RGMouse;
  TLabel* Label3;
  TScrollBar* SBarZoom;
  TButton* ButZoom11;
  TPopupMenu* PopMenSc;
  TMenuItem* CopyToClipboard1;
  TMenuItem* SavePicture1;
  TSaveDialog* SaveDialog1;

  void FormShow(TObject* sender);
  void MyScCrossHairMove(TObject* sender, TCrossHair* whichCrossHair);
  void MyScDataRendered(TObject* sender, TCanvas*& canvas, int top, int left);
  void ButAddLabelClick(TObject* sender);
  void ButRemoveItemClick(TObject* sender);
  void RGMouseClick(TObject* sender);
  void SBarZoomChange(TObject* sender);
  void ButZoom11Click(TObject* sender);
  void CopyToClipboard1Click(TObject* sender);
  // Bound to no event; kept for a menu that offers the mouse actions.
  void Zoom1Click(TObject* sender);
  void Pan1Click(TObject* sender);
  void DragCrosshair1Click(TObject* sender);
  void DragText1Click(TObject* sender);

private:
  // Where a new label of this caption covers no earlier one: (-0.5, 0) when
  // that spot is free or nothing in the diagram's area is.
  void FreeLabelSpot(const std::string& caption, double& x, double& y) const;

  bool settingZoom_ = false;  // the bar follows the range: no new range
};

}  // namespace vrk

#pragma once

// Filled polygons in a chart: the application paints a yellow polygon given
// in world coordinates through the chart's rendering events, either below the
// chart's items or on top of them.

#include "charting/dadive.h"
#include "platform/buttons.h"
#include "platform/dialogs.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/menus.h"

namespace vrk {

class TForm1 : public TForm {
public:
  explicit TForm1(TComponent* owner);
  std::string ClassName() const override { return "TForm1"; }

  TPanel* Panel1;
  TBitBtn* BButExit;
  TRadioGroup* RadioGroup1;
  TRadioGroup* RGzPos;
  TDAdive* DAdive1;
  TSaveDialog* SaveDialog1;
  TMenuItem* SaveFigure1;  // in the chart's popup menu

  void FormShow(TObject* sender);
  void DAdive1BeforeRenderData(TObject* sender, TCanvas*& canvas, int top, int left);
  void DAdive1DataRendered(TObject* sender, TCanvas*& canvas, int top, int left);
  void RGzPosClick(TObject* sender);
  void RadioGroup1Click(TObject* sender);
  void BButExitClick(TObject* sender);

  // Fills the polygon on a canvas whose origin is (left, top) of the chart.
  void DrawPolygon(TCanvas& canvas, int top, int left);
};

}  // namespace vrk

#pragma once

// Random points, their convex hull and its area: the points are marked, the
// hull is outlined and its points numbered in their order.

#include "charting/dadive.h"
#include "controls/numlab.h"
#include "numerics/math2.h"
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
  TButton* ButNewPoints;
  TScrollBar* SBarNPoints;
  TNumLab* NLabPoints;
  TNumLab* NLabArea;
  TDAdive* DAdive1;
  TSaveDialog* SaveDialog1;
  TMenuItem* SaveFigure1;  // in the chart's popup menu

  void FormShow(TObject* sender);
  void SBarNPointsChange(TObject* sender);
  void ButNewPointsClick(TObject* sender);

private:
  // Adds the numbers of the hull points: a little outside the hull, away
  // from the square's centre, and further out where one would cover another.
  void NumberHull();

  TPDblArray hull_;
};

}  // namespace vrk

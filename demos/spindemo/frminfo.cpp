/*
 * Builds the borderless white coordinates window. A loop creates three fixed-point labels with two
 * decimals, stores each through a pointer to the X, Y or Z field, and then names them.
 */
#include "demos/spindemo/frminfo.h"

namespace vrk {

TFrmInfo::TFrmInfo(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("FrmInfo");
  SetBorderStyle(bsNone);
  SetClientWidth(118);
  SetClientHeight(86);
  SetColor(clWhite);
  TNumLab** labels[] = {&NLXCoord, &NLYCoord, &NLZCoord};
  const char* texts[] = {"X:", "Y:", "Z:"};
  for (int i = 0; i < 3; ++i) {
    TNumLab* label = new TNumLab(this);
    label->SetParent(this);
    // The rows start at y = 4, 31 and 58. Each is 24 high, so the last ends at 82, inside the
    // 86-pixel client height.
    label->SetBounds(4, 4 + 27 * i, 110, 24);
    label->SetDisplayType(dtFixP);
    label->SetPrecision(2);
    label->SetLeftText(texts[i]);
    label->SetLeftSpace(25);
    label->SetLabelWidth(80);
    *labels[i] = label;
  }
  NLXCoord->SetName("NLXCoord");
  NLYCoord->SetName("NLYCoord");
  NLZCoord->SetName("NLZCoord");
  EndLoading();
}

}  // namespace vrk

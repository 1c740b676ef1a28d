/*
 * Builds the progress window in code: a meter for percent done (up to 100 percent, shown without
 * decimals), a check box that lets the map redraw while training runs, and an Abort button.
 * TFrmSOM::SetProgressForm attaches the button's handler.
 */
#include "demos/SomViewer/frmprogress.h"

namespace vrk {

TFrmProgress::TFrmProgress(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("FrmProgress");
  SetCaption("working ....");
  SetPosition(poScreenCenter);
  SetClientWidth(220);
  SetClientHeight(230);
  Meter = new TMeter(this);
  Meter->SetParent(this);
  Meter->SetBounds(10, 10, 200, 150);
  Meter->SetUnitLabel("%");
  Meter->SetMaxValue(100);
  Meter->SetMeterDecPlaces(0);
  Meter->SetMeterNrTicks(3);
  CBShowTraining = new TCheckBox(this);
  CBShowTraining->SetParent(this);
  CBShowTraining->SetBounds(10, 168, 200, 20);
  CBShowTraining->SetCaption("show training");
  BButAbort = new TButton(this);
  BButAbort->SetParent(this);
  BButAbort->SetBounds(60, 196, 100, 26);
  BButAbort->SetCaption("Abort");
  EndLoading();
}

}  // namespace vrk

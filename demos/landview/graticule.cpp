/*
 * Builds the calibration-point dialog in code and wires its events. The radio group switches the
 * value field's label between longitude and latitude, and OK, Cancel or Enter in either number
 * field end the modal run with a result. The latitude label and field start hidden, and both
 * number fields share one setup.
 */
#include "demos/landview/graticule.h"
#include "demos/common/demoapp.h"

namespace vrk {

namespace {

// Float entry with a dot separator, two fixed decimals, a range close to the whole double range,
// and no beep.
void SetUpNumberInput(TNumIO& input)
{
  input.SetInputFormat(itFloat);
  input.SetDecPSep(dsDot);
  input.SetFixPDecPl(2);
  input.SetRangeLow(-1.7e308);
  input.SetRangeHigh(1.7e308);
  input.SetBeep(false);
}

}  // namespace

TFrmGratPoint::TFrmGratPoint(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("FrmGratPoint");
  SetCaption("Graticule Calibration Point");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(393);
  SetClientHeight(155);

  RGGratType = Place<TRadioGroup>(*this, this, 8, 8, 160, 70);
  RGGratType->SetCaption("Type of Graticule Line ");
  RGGratType->Items()->Add("Meridian");
  RGGratType->Items()->Add("Parallel");
  RGGratType->SetItemIndex(0);

  LblLatit = Place<TLabel>(*this, this, 176, 14, 70, 18);
  LblLatit->SetCaption("Latitude");
  LblLatit->SetAlignment(taRightJustify);
  // Hidden at construction; none of the dialog's own handlers shows them again.
  LblLatit->SetVisible(false);
  NIOLat = Place<TNumIO>(*this, this, 252, 10, 130, 24);
  SetUpNumberInput(*NIOLat);
  NIOLat->SetVisible(false);
  LblLongLat = Place<TLabel>(*this, this, 176, 46, 70, 18);
  LblLongLat->SetCaption("Longitude");
  LblLongLat->SetAlignment(taRightJustify);
  NIOVal = Place<TNumIO>(*this, this, 252, 42, 130, 24);
  SetUpNumberInput(*NIOVal);
  LblLatit->SetFocusControl(NIOLat);
  LblLongLat->SetFocusControl(NIOVal);

  LblHelpLong = Place<TLabel>(*this, this, 8, 84, 380, 16);
  LblHelpLong->SetCaption("Longitudes:  negative values = west, positive values = east");
  LblHelpLat = Place<TLabel>(*this, this, 8, 100, 380, 16);
  LblHelpLat->SetCaption("Latitudes: negative values = south, positive values = north");
  BButOK = Place<TButton>(*this, this, 208, 122, 84, 26);
  BButOK->SetCaption("OK");
  // Default and Cancel let Enter and Escape press OK and Cancel.
  BButOK->SetDefault(true);
  BButCancel = Place<TButton>(*this, this, 298, 122, 84, 26);
  BButCancel->SetCaption("Cancel");
  BButCancel->SetCancel(true);

  RGGratType->OnClick = [this](TObject* s) { RGGratTypeClick(s); };
  BButOK->OnClick = [this](TObject* s) { BButOKClick(s); };
  BButCancel->OnClick = [this](TObject* s) { BButCancelClick(s); };
  NIOLat->OnKeyPress = [this](TObject* s, char32_t& k) { NIOValKeyPress(s, k); };
  // Both number fields share one key handler.
  NIOVal->OnKeyPress = [this](TObject* s, char32_t& k) { NIOValKeyPress(s, k); };
  EndLoading();
}

void TFrmGratPoint::RGGratTypeClick(TObject*)
{
  // Item 1 is Parallel, whose value is a latitude; Meridian or no selection (-1) gives Longitude.
  LblLongLat->SetCaption(RGGratType->ItemIndex() == 1 ? "Latitude" : "Longitude");
}

void TFrmGratPoint::BButOKClick(TObject*)
{
  SetModalResult(mrOk);
}

void TFrmGratPoint::BButCancelClick(TObject*)
{
  SetModalResult(mrCancel);
}

void TFrmGratPoint::NIOValKeyPress(TObject*, char32_t& key)
{
  // Enter accepts the dialog from either number field; the key is set to 0 so the field does not
  // also handle it.
  if (key == U'\r') {
    key = 0;
    SetModalResult(mrOk);
  }
}

}  // namespace vrk

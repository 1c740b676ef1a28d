/*
 * Builds the symbol dialog: a TMarkSel grid of 8 columns by 6 rows above two glyph buttons. Every
 * way of choosing ends the modal loop: OK and a double click on a symbol both set mrOk, and Cancel
 * sets mrCancel. The caller then reads MarkSel1's selection.
 */
#include "demos/whiskerdemo/syselect.h"

namespace vrk {

namespace {

TSpeedButton* GlyphButton(TFrmSySelect& form, int left, const char* glyph, const std::string& hint)
{
  auto* button = new TSpeedButton(&form);
  button->SetParent(&form);
  // Both buttons are 60×28 on the row at y 194, just below the picker, which runs from y 8 to 188.
  button->SetBounds(left, 194, 60, 28);
  TBitmap picture(1, 1);
  // The glyph is loaded from a named bitmap resource, and the hint repeats what the button does.
  LoadBitmapResource(picture, glyph);
  button->SetGlyph(&picture);
  button->SetHint(hint);
  button->SetShowHint(true);
  return button;
}

}  // namespace

TFrmSySelect::TFrmSySelect(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("FrmSySelect");
  SetCaption("Select a Symbol");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(256);
  SetClientHeight(230);

  MarkSel1 = new TMarkSel(this);
  MarkSel1->SetName("MarkSel1");
  MarkSel1->SetParent(this);
  MarkSel1->SetBounds(8, 8, 240, 180);
  MarkSel1->SetNrOfColumns(8);
  MarkSel1->SetNrOfRows(6);
  MarkSel1->SetFrameStyle(fsEngraved);

  SBOK = GlyphButton(*this, 52, "CHECKMRK", "OK");
  SBOK->SetName("SBOK");
  SBCancel = GlyphButton(*this, 144, "CROSS", "Cancel");
  SBCancel->SetName("SBCancel");

  SBOK->OnClick = [this](TObject* s) { SBOKClick(s); };
  SBCancel->OnClick = [this](TObject* s) { SBCancelClick(s); };
  MarkSel1->OnMarkDblClick = [this](TObject* s, int x, int y, int mark) { MarkSel1MarkDblClick(s, x, y, mark); };
  // The picker opens focused: arrows choose a symbol, Enter takes it (as a
  // double click does), Escape cancels the modal form.
  EndLoading();
}

void TFrmSySelect::SBOKClick(TObject*) { SetModalResult(mrOk); }

void TFrmSySelect::SBCancelClick(TObject*) { SetModalResult(mrCancel); }

// A double click on a symbol accepts it just as OK does.
void TFrmSySelect::MarkSel1MarkDblClick(TObject*, int, int, int) { SetModalResult(mrOk); }

}  // namespace vrk

#pragma once

// The report list demonstration: a table of invented customers in a report
// list view, sorted by header clicks, edited row by row in the row editor,
// with a check-box column, colours and banding of the rows, grid lines, and
// saving and loading as XML.

#include <string>

#include "controls/colsel.h"
#include "controls/replist.h"
#include "demos/common/unsavedwork.h"
#include "platform/buttons.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/stdctrls.h"

namespace vrk {

class TForm1 : public TForm {
public:
  explicit TForm1(TComponent* owner);
  std::string ClassName() const override { return "TForm1"; }

  TReportListView* RL1;
  TLabel* Label5;
  TButton* BButAddRow;
  TButton* BButUnsort;
  TSpeedButton* SBCheckedCol1;
  TButton* BButLoadXML;
  TButton* ButStoreXML;
  TLabel* Label1;
  TColSel* CSText;
  TLabel* Label2;
  TColSel* CSBkg1;
  TSpeedButton* SpeedButton1;
  TLabel* Label3;
  TColSel* CSBkg2;
  TSpeedButton* SpeedButton2;
  TLabel* Label4;
  TScrollBar* SBarRowPat;
  TCheckBox* CBVertLines;
  TCheckBox* CBHorzLines;
  TButton* BButExit;
  TColorDialog* ColorDialog1;
  TOpenDialog* OpenDialog1;
  TSaveDialog* SaveDialog1;

  void FormShow(TObject* sender);
  void BButAddRowClick(TObject* sender);
  void BButUnsortClick(TObject* sender);
  void CSTextChange(TObject* sender);
  void CSBkg1Change(TObject* sender);
  void CSBkg2Change(TObject* sender);
  void SpeedButton1Click(TObject* sender);
  void SpeedButton2Click(TObject* sender);
  void SBarRowPatChange(TObject* sender);
  void CBVertLinesClick(TObject* sender);
  void CBHorzLinesClick(TObject* sender);
  void SBCheckedCol1Click(TObject* sender);
  void ButStoreXMLClick(TObject* sender);
  void BButLoadXMLClick(TObject* sender);
  void RL1DblClick(TObject* sender);
  void BButExitClick(TObject* sender);
  // In the shape of OnRequestEditFormat; not bound to the view.
  void RL1RequestEditOptions(TObject* sender, int col, int row, std::string& format);

  // Fills data row r with an invented customer numbered r.
  void SampleRow(int r);

  // The rows changed since they were shown, saved or loaded.
  TUnsavedWork& Work() { return work_; }

private:
  // Asks where and saves the list there; true when saved.
  bool SaveList();

  TUnsavedWork work_{"the edited rows", [this] { return SaveList(); }};
};

}  // namespace vrk

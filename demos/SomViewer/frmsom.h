#pragma once

// A self-organizing map trained on the rows of a table and shown as where
// each row lands on the map, coloured by its class.

#include <string>

#include "charting/dadive.h"
#include "controls/ntabed.h"
#include "controls/numio.h"
#include "controls/numlab.h"
#include "demos/common/unsavedwork.h"
#include "numerics/kohonen.h"
#include "numerics/vector.h"
#include "platform/buttons.h"
#include "platform/comctrls.h"
#include "platform/dialogs.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/stdctrls.h"

namespace vrk {

class TFrmProgress;

class TFrmSOM : public TForm {
public:
  explicit TFrmSOM(TComponent* owner);
  std::string ClassName() const override { return "TFrmSOM"; }

  TPanel* Panel1;
  TButton* BButExit;
  TButton* BButLoad;
  TButton* BButGenerate;
  TButton* BButLoadNet;
  TButton* BButStoreNet;
  TButton* BButContTrain;
  TButton* BButTrainIt;
  TLabel* LblXSize;
  TNumIO* NIOxsize;
  TLabel* LblYSize;
  TNumIO* NIOysize;
  TLabel* LblNeighb;
  TNumIO* NIONeighb;
  TScrollBar* SBAlpha;
  TNumLab* NLAlpha;
  TScrollBar* SBSteps;
  TNumLab* NLSteps;
  TTabbedNotebook* NoteBk;
  TNTabEd* TEData;
  TDAdive* RCSomViewer;
  TPopupMenu* PopupMenu1;
  TMenuItem* SavePicture1;
  TOpenDialog* OpenDialog1;
  TSaveDialog* SaveDialog1;
  TKohonen* SomViewer1;
  TVector* RowVect;

  // The progress form is a form of its own (the program makes both); without
  // one, training runs without showing progress.
  void SetProgressForm(TFrmProgress* progress);
  TFrmProgress* ProgressForm() const { return progress_; }

  void BButExitClick(TObject* sender);
  void BButLoadClick(TObject* sender);
  void BButGenerateClick(TObject* sender);
  void BButTrainItClick(TObject* sender);
  void BButContTrainClick(TObject* sender);
  void BButStoreNetClick(TObject* sender);
  void BButLoadNetClick(TObject* sender);
  void SBAlphaChange(TObject* sender);
  void SBStepsChange(TObject* sender);
  void SomViewer1Feedback(TObject* sender, int percentDone);
  void BButAbortClick(TObject* sender);
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);

  void DrawMap();
  bool Training() const { return training_; }
  // The network trained since it was stored or loaded.
  TUnsavedWork& Work() { return work_; }

  // The steps of each position 1..19 of SBSteps.
  static int StepsAt(int position);
  // The colour of a class number.
  static TColor ClassColor(int classNo);

private:
  // Shows the progress form and disables this one around train(); both are
  // restored whatever happens, an error reported. False when training failed.
  bool RunTraining(void (TKohonen::*train)());
  bool LoadTrainingData();
  // Asks where and stores the network there; true when stored.
  bool StoreNetwork();

  TFrmProgress* progress_ = nullptr;
  bool training_ = false;
  bool aborted_ = false;
  bool closing_ = false;
  int lastPercent_ = -1;
  std::uint64_t lastPump_ = 0;
  TUnsavedWork work_{"the trained network", [this] { return StoreNetwork(); }};
};

}  // namespace vrk

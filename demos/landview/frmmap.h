#pragma once

// Calibrates a map image and places landmarks on it: load a map image (a
// georeferenced one comes calibrated), add calibration points through a
// small dialog, pick one of the four calibration models or the image's own
// coordinate system, move and remove points, read the position under the
// mouse, add and remove landmarks, zoom and pan, and store and reload the
// calibrated map and the landmarks. Work not yet stored is offered for
// storing before it would be lost.

#include <cstdint>
#include <exception>
#include <string>

#include "controls/colsel.h"
#include "controls/numlab.h"
#include "demos/landview/graticule.h"
#include "geo/geomap.h"
#include "platform/buttons.h"
#include "platform/dialogs.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/stdctrls.h"

namespace vrk {

class TFrmMap : public TForm {
public:
  // dialog asks for the positions of calibration points; not owned.
  TFrmMap(TComponent* owner, TFrmGratPoint* dialog);
  std::string ClassName() const override { return "TFrmMap"; }

  TGeoMap* GM;
  TPanel* Panel1;
  TNumLab* NLabLat;
  TNumLab* NLabLong;
  TNumLab* NLabX;
  TNumLab* NLabY;
  TLabel* LblCaption;
  TEdit* EdCaption;
  TSpeedButton* SBAddLandmark;
  TSpeedButton* SBRemoveLM;
  TSpeedButton* SBAddCalib;
  TSpeedButton* SBRemoveCalib;
  TSpeedButton* SBMoveCalibPoint;
  TSpeedButton* SBOops;
  TButton* BButLoadMap;
  TButton* BButStoreMap;
  TButton* BButClearMap;
  TButton* BButLoadMapImg;
  TButton* BButLoadLM;
  TButton* BButSaveLM;
  TButton* BButExit;
  TRadioGroup* RGShowGrat;
  TComboBox* CBoxCalibModel;
  // The calibration's largest error in pixels, where it is known.
  TLabel* LblFitError;
  TComboBox* CBoxMouseAct;
  TRadioGroup* RGLMType;
  TScrollBar* SBarSize;
  TNumLab* NLabLMSize;
  TScrollBar* SBarHead;
  TNumLab* NLabHeadSize;
  TScrollBar* SBarAngle;
  TNumLab* NLabAngle;
  TCheckBox* CBoxTransp;
  TLabel* LblForegnd;
  TColSel* CSelForegnd;
  TLabel* LblBackGnd;
  TColSel* CSelBackGnd;
  TButton* SBZoomOut;
  TButton* SBZoomIn;
  TNumLab* NLabMag;
  TOpenDialog* OpenDialog1;
  TSaveDialog* SaveDialog1;
  TPopupMenu* PopupMenu1;
  TMenuItem* SavePicture1;

  void BButLoadMapImgClick(TObject* sender);
  void ButLoadMapClick(TObject* sender);
  void ButStoreMapClick(TObject* sender);
  void BButClearMapClick(TObject* sender);
  void BButExitClick(TObject* sender);
  void BButLoadLMClick(TObject* sender);
  void BButSaveLMClick(TObject* sender);
  void SBAddLandmarkClick(TObject* sender);
  void SBAddCalibClick(TObject* sender);
  void SBRemoveCalibClick(TObject* sender);
  void SBMoveCalibPointClick(TObject* sender);
  void SBOopsClick(TObject* sender);
  void SBZoomInClick(TObject* sender);
  void SBZoomOutClick(TObject* sender);
  void NLabMagClick(TObject* sender);
  void RGShowGratClick(TObject* sender);
  void RGLMTypeClick(TObject* sender);
  void SBarSizeChange(TObject* sender);
  void SBarHeadChange(TObject* sender);
  void SBarAngleChange(TObject* sender);
  void CBoxCalibModelChange(TObject* sender);
  void CBoxMouseActChange(TObject* sender);
  void EdCaptionChange(TObject* sender);
  void GMMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void GMMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void GMZoomPan(TObject* sender);
  void Exit1Click(TObject* sender);
  // Whether the window may close: unsaved calibration points and landmarks
  // are offered for storing first.
  void FormCloseQuery(TObject* sender, bool& canClose);

  // Unsaved work: calibration points changed since the map was loaded or
  // stored, landmarks since they were loaded or saved.
  bool CalibrationUnsaved() const { return calibUnsaved_; }
  bool LandmarksUnsaved() const { return landmarksUnsaved_; }

  // The largest map image landview opens, in pixels; its tiles beyond
  // kMapMemoryBudget wait in a scratch file (TMPDIR).
  static constexpr long long kMaxScanPixels = 1000000000;
  static constexpr std::int64_t kMapMemoryBudget = std::int64_t{512} << 20;

private:
  void Zoom(double magnification);
  void EnableCalibration();
  // The model list shows the map's model whatever changed it.
  void ShowModel();
  void ReportError(const std::string& text);
  // What an error says, without the component name that starts library messages.
  static std::string Reason(const std::exception& e);
  static std::string Reason(std::string text);
  // A map image load has ended: the map taken, or the reason told.
  void MapImageLoaded(const TMapLoadResult& result);
  // Offers unsaved calibration points (and, with landmarks, landmarks) for
  // storing before an action would drop them: false when the user cancels
  // or the storing did not happen.
  bool KeepWork(const std::string& action, bool landmarks);
  // After a map was shown anew: the controls that work on any shown map.
  void MapShown();
  void ShowFitError();
  void MoveNearestCalibPoint(const TPoint& p);
  // The position labels for map pixel p, or all empty.
  void ShowPosition(const TPoint& p);
  void ClearPosition();
  // The map's mouse action: none while a mode takes the clicks (its dialog
  // would otherwise swallow the release of a zoom window), else the list's.
  bool ModeTakesClicks() const;
  void ApplyMouseAction();

  TFrmGratPoint* dialog_;
  bool calibUnsaved_ = false;
  // A map image is loading: Load Map Image cancels it, the rest waits.
  bool loading_ = false;
  std::string loadingName_;
  bool clearWas_ = false, loadLMWas_ = false;
  bool landmarksUnsaved_ = false;
};

}  // namespace vrk

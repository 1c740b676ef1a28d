#pragma once

// Calibrates a map image and places landmarks on it: load a bitmap or JPEG
// map, add calibration points through a small dialog, pick one of the four
// calibration models, move and remove points, read the position under the
// mouse, add and remove landmarks, zoom and pan, and store and reload the
// calibrated map and the landmarks.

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

private:
  void Zoom(double magnification);
  void EnableCalibration();
  // The model list shows the map's model whatever changed it.
  void ShowModel();
  void ReportError(const std::string& text);
  void MoveNearestCalibPoint(const TPoint& p);
  // The position labels for map pixel p, or all empty.
  void ShowPosition(const TPoint& p);
  void ClearPosition();
  // The map's mouse action: none while a mode takes the clicks (its dialog
  // would otherwise swallow the release of a zoom window), else the list's.
  bool ModeTakesClicks() const;
  void ApplyMouseAction();

  TFrmGratPoint* dialog_;
};

}  // namespace vrk

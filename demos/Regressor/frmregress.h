#pragma once

// The regression demonstration: points clicked into a chart, fitted with one
// of thirteen models or a smoothing spline; the points live in "regress.asc"
// in the current folder.

#include <functional>
#include <string>

#include "charting/dadive.h"
#include "controls/numlab.h"
#include "numerics/math2.h"
#include "platform/buttons.h"
#include "platform/dialogs.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/spin.h"
#include "platform/stdctrls.h"

namespace vrk {

class TFrmMain : public TForm {
public:
  explicit TFrmMain(TComponent* owner);
  std::string ClassName() const override { return "TFrmMain"; }

  TPanel* Panel1;
  TSpeedButton* SBClear;
  TSpeedButton* SBNewPnts;
  TLabel* LblFormula;
  TLabel* LblParams;
  TNumLab* NLabFitQual;

  TPanel* Panel2;
  TSpeedButton* BButLinFit;
  TSpeedButton* BButCalcReciprLine;
  TSpeedButton* BButParabolFit;
  TSpeedButton* BButPolynomial;
  TSpeedButton* BButHyper;
  TSpeedButton* SBReciHyperbol;
  TSpeedButton* BButLogFit;
  TSpeedButton* SBRecipLog;
  TSpeedButton* SBPowerFit;
  TSpeedButton* SBExpo;
  TSpeedButton* SBHoerl;
  TSpeedButton* BButGaussFit;
  TSpeedButton* BButCircle;
  TSpeedButton* BButSpline;
  TSpeedButton* BButExit;
  TLabel* LblPolyOrder;
  TSpinEdit* SEPolyOrder;
  TLabel* LblSmoothSpline;
  TScrollBar* SBarSmoothSpline;

  TDAdive* DAdive1;
  TRegressor* Stats1;
  TSaveDialog* SaveDialog1;
  TMenuItem* SaveFigure1;  // in the chart's popup menu

  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void FormMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void SBClearClick(TObject* sender);
  void SBNewPntsClick(TObject* sender);
  void DAdive1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void BButExitClick(TObject* sender);
  void SEPolyOrderChange(TObject* sender);
  void SBarSmoothSplineChange(TObject* sender);

  void BButLinFitClick(TObject* sender);
  void BButCalcReciprLineClick(TObject* sender);
  void BButParabolFitClick(TObject* sender);
  void BButPolynomialClick(TObject* sender);
  void BButHyperClick(TObject* sender);
  void SBReciHyperbolClick(TObject* sender);
  void BButLogFitClick(TObject* sender);
  void SBRecipLogClick(TObject* sender);
  void SBPowerFitClick(TObject* sender);
  void SBExpoClick(TObject* sender);
  void SBHoerlClick(TObject* sender);
  void BButGaussFitClick(TObject* sender);
  void BButCircleClick(TObject* sender);
  void BButSplineClick(TObject* sender);

private:
  void DisableOptions();
  void RemoveCurve();
  void DrawSpline();
  // The common frame of a fit button: fit() computes the fit and draws the
  // curve, returning false when nothing more should happen.
  void RunFit(const std::function<bool()>& fit);
  void ShowFit(double r2, const std::string& formula, const std::string& params);
  // The highest polynomial order the points allow (1..8), set as the order box's maximum.
  int HighestPolyOrder() const;
  void LimitPolyOrder();

  // Reads the points of the file into the regressor and the chart; false,
  // with both empty and the reason in why, when it cannot be read.
  bool ReadPoints(const std::string& name, std::string& why);
  // Asks where and saves the points there; true when saved.
  bool SavePointsElsewhere();

  // Set when "regress.asc" exists but could not be read: it is then never
  // overwritten, and the points go to a file beside it (pointFile_).
  bool keepFile_ = false;
  std::string pointFile_;
  bool settingOrder_ = false;
};

// The file name beside `name` that the points go to when `name` could not be
// read: "regress-1.asc", "regress-2.asc"... the first that does not exist.
std::string FreeFileNameBeside(const std::string& name);
// The one of those files with the highest number; empty when there is none.
std::string NewestFileNameBeside(const std::string& name);

// What is wrong with a point file, by the result of the regressor's ImportASC:
// the line, or the point and its value, that could not be read.
std::string PointFileProblem(const std::string& fileName, int importResult);

}  // namespace vrk

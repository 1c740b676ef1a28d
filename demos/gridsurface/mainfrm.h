#pragma once

// Scattered (x, y, z) data interpolated onto a regular grid by nearest-
// neighbour estimation, shown as a colour map and as a surface.

#include <string>
#include <vector>

#include "charting/dadive.h"
#include "charting/plot3d.h"
#include "controls/colsel.h"
#include "controls/ntabed.h"
#include "controls/numio.h"
#include "controls/numlab.h"
#include "platform/buttons.h"
#include "platform/comctrls.h"
#include "platform/dialogs.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/stdctrls.h"

namespace vrk {

class TFrmDataVis : public TForm {
public:
  explicit TFrmDataVis(TComponent* owner);
  std::string ClassName() const override { return "TFrmDataVis"; }

  TPanel* PnlTop;
  TButton* BButExit;
  TButton* BButExecute;
  TCheckBox* CBoxAutoCalc;

  TPanel* PnlLeft;
  TGroupBox* GBColors;
  TColSel* CSHigh;
  TColSel* CSMid;
  TColSel* CSLow;
  TSpeedButton* SpeedButton1;
  TSpeedButton* SpeedButton2;
  TSpeedButton* SpeedButton3;
  TSpeedButton* SBLoadUsercolor;
  TSpeedButton* SBSaveUserColor;
  TSpeedButton* SBGrayScale;
  TSpeedButton* SBStandardColors;
  TRadioGroup* RGColorScale;
  TRadioGroup* RGWeighting;
  TLabel* LblResol;
  TNumIO* NIOResol;
  TLabel* LblNumNb;
  TNumIO* NIONumNb;
  TLabel* LblNumNbUsed;  // the neighbours the estimator really takes
  TLabel* LblSmooth;
  TNumIO* NIOSmooth;
  TLabel* LblLeftOut;    // rows without three numbers, left out of the estimate

  TPageControl* PageControl1;
  TTabSheet* TSData;
  TNTabEd* TEData;
  TPopupMenu* popMenEmpty;
  TButton* BButLoadData;
  TCheckBox* CBoxEditDataAllowed;

  TTabSheet* TSColorMap;
  TLabel* LblRecalcMap;
  TDAdive* RCCPlot;
  TPanel* PnlCoords;
  TLabel* LblXAxis;
  TNumLab* NLXCoord;
  TLabel* LblYAxis;
  TNumLab* NLYCoord;
  TLabel* LblZAxis;
  TNumLab* NLZCoord;
  TCheckBox* CBoxShowData;
  TMenuItem* SaveMap1;  // in the colour map's popup menu, saving it as a figure

  TTabSheet* TS3DPlot;
  TLabel* LblRecalc3D;
  TPlot3D* Plot3D1;
  TPopupMenu* popMenPlot3D;
  TMenuItem* Rotate1;
  TMenuItem* Pan1;
  TMenuItem* Zoom1;
  TMenuItem* RotateandZoom1;
  TMenuItem* RotXOnly1;
  TMenuItem* RotZOnly1;
  TMenuItem* SaveSurface1;  // saves the surface as a figure
  TPanel* Pnl3DSide;
  TNumLab* NLabZ;
  TScrollBar* ScrBarAngleZ;
  TNumLab* NLabX;
  TScrollBar* ScrBarAngleX;
  TNumLab* NLabMag;
  TScrollBar* ScrBarMagnif;
  TNumLab* NLabZScale;
  TScrollBar* ScrBarSclZ;
  TLabel* LblMeshColor;
  TColSel* CSelGrid;
  TCheckBox* CBoxMesh;
  TButton* SBReset;

  TDAdive* RCColCode;
  TOpenDialog* ODiag;
  TSaveDialog* SDiag;
  TColorDialog* ColorDialog1;

  void FormShow(TObject* sender);
  void FormResize(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void BButExitClick(TObject* sender);
  void BButExecuteClick(TObject* sender);
  void BButLoadDataClick(TObject* sender);
  void CBoxEditDataAllowedClick(TObject* sender);
  void CBoxShowDataClick(TObject* sender);
  void CBoxMeshClick(TObject* sender);
  void SpeedButton1Click(TObject* sender);
  void SpeedButton2Click(TObject* sender);
  void SpeedButton3Click(TObject* sender);
  void SBLoadUsercolorClick(TObject* sender);
  void SBSaveUserColorClick(TObject* sender);
  void SBGrayScaleClick(TObject* sender);
  void SBStandardColorsClick(TObject* sender);
  void SBResetClick(TObject* sender);
  void RGWeightingClick(TObject* sender);
  void ScrBarAngleXChange(TObject* sender);
  void ScrBarAngleZChange(TObject* sender);
  void ScrBarMagnifChange(TObject* sender);
  void ScrBarSclZChange(TObject* sender);
  void CSelGridChange(TObject* sender);
  void TEDataChange(TObject* sender);
  void RCCPlotMouseMoveInChart(TObject* sender, bool inChart, TShiftState shift, double x, double y);
  void Plot3D1MouseAction(TObject* sender, int& centerX, int& centerY, double& rotXAngle, double& rotZAngle,
                          double& magnification, TShiftState shift);
  void Plot3D1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void Plot3D1BeforeRenderPolygon(TObject* sender, TCanvas*& canvas, bool& handled, int cellX, int cellY,
                                  const TQuad& quad, TColor& color);
  void Plot3D1BeforeDrawScaleLabel(TObject* sender, TCanvas*& canvas, TP3ScaleKind scaleType,
                                   std::string& currentTickLabel, int chartX, int chartY);
  void Rotate1Click(TObject* sender);
  void Pan1Click(TObject* sender);
  void Zoom1Click(TObject* sender);
  void RotateandZoom1Click(TObject* sender);
  void RotXOnly1Click(TObject* sender);
  void RotZOnly1Click(TObject* sender);
  void NewCalcNeededAfterClick(TObject* sender);
  void CSelHighChange(TObject* sender);
  void CselMidChange(TObject* sender);
  void CSelLowChange(TObject* sender);

  // The colour of a value on the legend's range, low - middle - high.
  TColor ColorOfValue(double z) const;
  // Reads a colour file into the three selectors; false (a message shown,
  // the colours kept) when it is not three colour values.
  bool LoadColorFile(const std::string& fileName);
  void SaveColorFile(const std::string& fileName) const;

  int ColX() const { return colX_; }
  int ColY() const { return colY_; }
  int ColZ() const { return colZ_; }
  double ZMin() const { return zMin_; }
  double ZMax() const { return zMax_; }
  bool Calculating() const { return calculating_; }
  // Recalculations run so far (tests count them).
  int RecalcCount() const { return recalcCount_; }
  // The number of neighbours the estimator was last given.
  int NeighboursUsed() const { return neighboursUsed_; }
  // Rows of the last interpolation with a missing or undefined x, y or z.
  int RowsLeftOut() const { return rowsLeftOut_; }

private:
  void ChangeRule();
  void Recalculate();
  void Interpolate();
  void DrawLegend();
  void AddDataMarks();
  // The table rows whose x, y and z are all numbers.
  std::vector<int> CompleteRows() const;
  void CentrePlot3D();
  void ShowPlots(bool visible);
  // Every row misses x, y or z: the plots stay hidden behind the reason.
  void ShowNothingToDraw();
  void SetThreeColors(TColor low, TColor mid, TColor high);
  void SetZRangeFromScale();

  int colX_ = 1, colY_ = 2, colZ_ = 3;
  double xMin_ = 0, xMax_ = 1, yMin_ = 0, yMax_ = 1, zMin_ = 0, zMax_ = 1;
  double legendLo_ = 0, legendHi_ = 1;
  bool calculating_ = false;
  bool pending_ = false;   // a change arrived during a recalculation
  bool closing_ = false;   // the form closes: an interpolation under way stops
  bool quiet_ = false;     // the program sets controls: no change rule
  int recalcCount_ = 0;
  int neighboursUsed_ = 0;
  int rowsLeftOut_ = 0;
  // The share of the plot's size at the form's first size that the plot has
  // now (at most 1): "Size" 1 shows the whole cube with its labels at any size.
  double fit_ = 1;
};

}  // namespace vrk

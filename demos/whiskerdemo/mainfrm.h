/*
 * Declares the box-plot demonstration's main form. Its public fields are the controls the
 * constructor creates, and each handler copies one control's setting into BoxPlot1.
 * IndividualBodyColor supplies the per-column body colours used while the individual-colour check
 * box is on.
 */
#pragma once

// The box-plot demonstration: box-and-whisker plots of the five columns of an
// editable table of random numbers, with controls for orientation, grid,
// colours, the statistics shown and their symbols.

#include <string>

#include "charting/boxplot.h"
#include "controls/colsel.h"
#include "controls/ntabed.h"
#include "controls/numlab.h"
#include "controls/urllab.h"
#include "demos/whiskerdemo/syselect.h"
#include "platform/buttons.h"
#include "platform/dialogs.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/stdctrls.h"

namespace vrk {

// Body colours of the columns while "Use Individual Body Colors" is checked;
// columns outside 1..5 take the nearest.
TColor IndividualBodyColor(int column);

class TForm1 : public TForm {
public:
  explicit TForm1(TComponent* owner);
  std::string ClassName() const override { return "TForm1"; }

  TPanel* PnlTop;
  TBitBtn* BButExit;
  // Shows the data-axis coordinate under the mouse.
  TNumLab* NLabCursor;
  TUrlLab* UrlLab1;
  // Holds the data the plot draws; FormShow fills it with random values.
  TNTabEd* NTabEd1;
  TBoxPlot* BoxPlot1;
  TRadioGroup* RGOrient;
  TRadioGroup* RGGrid;
  TCheckBox* CBoxShortTicks;
  TCheckBox* CBoxLabels;
  TLabel* LblBoxWidth;
  TScrollBar* SBarBoxWid;
  TGroupBox* GBColors;
  TLabel* LblFrameColor;
  TColSel* CSelFrame;
  TLabel* LblBodyColor;
  TColSel* CSelBody;
  TLabel* LblBkgColor;
  TColSel* CSelBkg;
  TLabel* LblGridColor;
  TColSel* CSelGrid;
  // While checked, body colours come from IndividualBodyColor and CSelBody is disabled.
  TCheckBox* CBoxIndivColors;
  TCheckBox* CBoxPerc90;
  TBitBtn* BButSymb90Perc;
  TColSel* CSel90Perc;
  TCheckBox* CboxMean;
  TBitBtn* BButSymbMean;
  TColSel* CSelMean;
  TCheckBox* CBoxMedian;
  TBitBtn* BButSymbMedian;
  TColSel* CSelMedian;
  TCheckBox* CBoxMinMax;
  // Sets one symbol for both the minimum and the maximum.
  TBitBtn* BButSymbMinMax;
  TColSel* CSelMinMax;
  // Right-click menu of the plot.
  TPopupMenu* PopupMenu1;
  TMenuItem* Zoom111;
  TMenuItem* ZoomWindow1;
  TMenuItem* Pan1;
  TMenuItem* PanData1;
  TMenuItem* MoveCrosshair1;
  TMenuItem* MoveLabels1;
  TMenuItem* CopytoClipboard1;
  TMenuItem* SavePicture1;
  // Used by the Save Picture menu item.
  TSaveDialog* SaveDialog1;
  // The symbol dialog, created with the main form.
  TFrmSySelect* FrmSySelect;

  // Fills the table with random columns, gives it to the plot and draws the symbol glyphs.
  void FormShow(TObject* sender);
  void BButExitClick(TObject* sender);
  void SBarBoxWidChange(TObject* sender);
  void RGOrientClick(TObject* sender);
  void RGGridClick(TObject* sender);
  void CBoxPerc90Click(TObject* sender);
  void CboxMeanClick(TObject* sender);
  void CBoxMedianClick(TObject* sender);
  void CBoxMinMaxClick(TObject* sender);
  void CBoxShortTicksClick(TObject* sender);
  void CBoxLabelsClick(TObject* sender);
  void CBoxIndivColorsClick(TObject* sender);
  void BButSymb90PercClick(TObject* sender);
  void BButSymbMeanClick(TObject* sender);
  void BButSymbMedianClick(TObject* sender);
  void BButSymbMinMaxClick(TObject* sender);
  void CSel90PercChange(TObject* sender);
  void CSelMeanChange(TObject* sender);
  void CSelMedianChange(TObject* sender);
  void CSelMinMaxChange(TObject* sender);
  void CSelBodyChange(TObject* sender);
  void CSelFrameChange(TObject* sender);
  void CSelBkgChange(TObject* sender);
  void CSelGridChange(TObject* sender);
  void Zoom111Click(TObject* sender);
  void ZoomWindow1Click(TObject* sender);
  void Pan1Click(TObject* sender);
  void PanData1Click(TObject* sender);
  void MoveCrosshair1Click(TObject* sender);
  void MoveLabels1Click(TObject* sender);
  void CopytoClipboard1Click(TObject* sender);
  // Draw hook of the plot: replaces only colorBody, per column, while CBoxIndivColors is checked.
  void BoxPlot1BeforeBoxDraw(TObject* sender, int column, TColor& colorLines, TColor& colorBody,
                             TColor& colorMinMax, TColor& color90Perc, TColor& colorMean, TColor& colorMedian);
  // Puts the data-axis coordinate into NLabCursor.
  void BoxPlot1MouseMoveInChart(TObject* sender, bool inChart, TShiftState shift, double rMousePosX,
                                double rMousePosY);

private:
  // Shows the dialog preselecting `current`; true with the chosen symbol.
  bool ChooseSymbol(std::uint8_t current, std::uint8_t& chosen);
  // Draws symbol as the button's glyph.
  void SetSymbolGlyph(TBitBtn* button, std::uint8_t symbol);
  // The pan mode along the data axis for the current orientation.
  TMouseActMode DataAxisPan() const;
  // Sets the plot's mouse action and crosshair mode together.
  void SetMouseAction(TMouseActMode action, TCrossHMode crossHair);
};

}  // namespace vrk

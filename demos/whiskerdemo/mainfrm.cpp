/*
 * Builds the box-plot demonstration's main form in code and wires its controls to one TBoxPlot
 * that draws the columns of the TNTabEd table. The constructor places each control, reads its
 * starting state from the plot so the two agree, and binds every event to a member handler.
 * FormShow then fills the table with random columns and hands it to the plot. Each handler copies
 * one control's state into the plot, so the plot is where the settings live. Symbol buttons share
 * the TFrmSySelect dialog, and the popup menu switches the plot's mouse action and crosshair.
 */
#include "demos/whiskerdemo/mainfrm.h"

#include <algorithm>

#include "demos/common/demoapp.h"
#include "numerics/math1.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// Used both as the table's column count and as the size of IndividualBodyColor's colour table, so
// the two always match.
constexpr int kColumns = 5;
constexpr int kRows = 20;
constexpr int kGlyphSize = 4;  // a 15-pixel square
// Client width of the form; the top panel, the table's width and the link's right edge are all
// derived from it.
constexpr int kFormWidth = 1064;

// Creates a control with the form as owner, names it and places it inside parent at the given
// bounds; most controls of this form are made through it or the helpers below.
template <class T>
T* Place(TForm& form, TWinControl* parent, const char* name, int left, int top, int width, int height)
{
  auto* control = new T(&form);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

// Every label gets the same 70×16 box; only the name, position and caption differ.
TLabel* PlaceLabel(TForm& form, TWinControl* parent, const char* name, int left, int top, const std::string& caption)
{
  auto* label = Place<TLabel>(form, parent, name, left, top, 70, 16);
  label->SetCaption(caption);
  return label;
}

// Check boxes are 20 pixels high; the starting state is passed in so it can mirror the plot's
// setting.
TCheckBox* PlaceCheck(TForm& form, TWinControl* parent, const char* name, int left, int top, int width,
                      const std::string& caption, bool checked)
{
  auto* box = Place<TCheckBox>(form, parent, name, left, top, width, 20);
  box->SetCaption(caption);
  box->SetChecked(checked);
  return box;
}

// Colour selectors are 140×22, get the standard palette and then the given colour, which the
// callers read from the plot.
TColSel* PlaceColors(TForm& form, TWinControl* parent, const char* name, int left, int top, TColor color)
{
  auto* sel = Place<TColSel>(form, parent, name, left, top, 140, 22);
  sel->LoadStandardPalette();
  sel->SetSelColor(color);
  return sel;
}

// Appends a named item, owned by the form, to the end of menu, so items appear in call order.
TMenuItem* AddItem(TForm& form, TPopupMenu& menu, const char* name, const std::string& caption)
{
  auto* item = new TMenuItem(&form);
  item->SetName(name);
  item->SetCaption(caption);
  menu.Items()->Add(item);
  return item;
}

}  // namespace

TColor IndividualBodyColor(int column)
{
  static constexpr TColor kColors[kColumns] = {RGB(255, 0, 0), RGB(238, 238, 85), RGB(0, 255, 0), RGB(255, 255, 0),
                                               RGB(221, 238, 85)};
  // Columns are numbered from 1 and clamped into 1..5 before the index is taken: column 3 reads
  // kColors[2], column 0 reads kColors[0], column 9 reads kColors[4].
  return kColors[std::clamp(column, 1, kColumns) - 1];
}

// Builds every control between BeginLoading and EndLoading, then binds the handlers last, after
// every control they touch exists.
TForm1::TForm1(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("Form1");
  SetCaption("Box and Whisker Plot");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(kFormWidth);
  SetClientHeight(664);
  SetConstraints({kFormWidth, 664, 0, 0});

  // ---- Top panel ----
  PnlTop = Place<TPanel>(*this, this, "PnlTop", 0, 0, kFormWidth, 40);
  // Aligned to the top, so the panel spans the client width.
  PnlTop->SetAlign(alTop);
  BButExit = Place<TBitBtn>(*this, PnlTop, "BButExit", 8, 7, 80, 26);
  BButExit->SetCaption("Exit");
  // Shows the data-axis position of the mouse with two decimals; BoxPlot1MouseMoveInChart sets its
  // value.
  NLabCursor = Place<TNumLab>(*this, PnlTop, "NLabCursor", 110, 9, 170, 22);
  NLabCursor->SetLeftText("Cursor");
  NLabCursor->SetLeftSpace(50);
  NLabCursor->SetLabelWidth(100);
  NLabCursor->SetDisplayType(dtFixP);
  NLabCursor->SetPrecision(2);
  UrlLab1 = Place<TUrlLab>(*this, PnlTop, "UrlLab1", 700, 13, 280, 16);
  UrlLab1->SetCaption("background information on box plots");
  UrlLab1->SetURL("https://en.wikipedia.org/wiki/Box_plot");
  UrlLab1->SetCursor(crHandPoint);
  // One font object serves twice: first blue for the link's normal font, then underlined and red
  // for its active font.
  TFont link;
  link.Assign(UrlLab1->Font());
  link.SetColor(clBlue);
  UrlLab1->SetFont(&link);
  link.SetStyle(fsUnderline);
  link.SetColor(clRed);
  UrlLab1->SetFontActive(&link);
  // Right-aligns the link 8 pixels from the form's edge; with the 280-pixel width set above, the
  // left edge becomes 1064 - 8 - 280 = 776.
  UrlLab1->SetLeft(kFormWidth - 8 - UrlLab1->Width());

  // ---- Table ----
  NTabEd1 = Place<TNTabEd>(*this, this, "NTabEd1", 616, 48, kFormWidth - 616 - 8, 608);
  // Five columns of twenty rows; the grid is 1064 - 616 - 8 = 440 pixels wide and fills the right
  // side of the form.
  NTabEd1->Redimension(kColumns, kRows);
  // Adds editing to the options the grid already has, so cells can be typed into.
  NTabEd1->SetOptions(NTabEd1->Options() | goEditing);
  NTabEd1->SetClipboardUseFullPrec(true);
  NTabEd1->SetBoldMarks(true);

  // ---- Box plot ----
  BoxPlot1 = Place<TBoxPlot>(*this, this, "BoxPlot1", 8, 48, 600, 330);
  BoxPlot1->SetCaption("Box Plots of Data Matrix Columns");
  // These plot settings are mirrored by the controls below: vertical is item 1 of RGOrient, dotted
  // lines item 2 of RGGrid, and 0.4 the scroll bar's 40.
  BoxPlot1->SetOrientation(bpltVertical);
  BoxPlot1->SetBoxWidth(0.4);
  BoxPlot1->SetGridStyle(bpgsDotLines);
  BoxPlot1->SetShowMean(true);
  BoxPlot1->SetShowMedian(true);
  BoxPlot1->SetShowMinMax(true);
  BoxPlot1->SetShow90Perc(false);

  RGOrient = Place<TRadioGroup>(*this, this, "RGOrient", 8, 386, 140, 64);
  RGOrient->SetCaption(" Orientation ");
  RGOrient->Items()->Add("horizontal");
  RGOrient->Items()->Add("vertical");
  // Item 1 is vertical, matching the orientation set on the plot.
  RGOrient->SetItemIndex(1);
  RGGrid = Place<TRadioGroup>(*this, this, "RGGrid", 8, 456, 140, 84);
  RGGrid->SetCaption(" Grid Type ");
  // RGGridClick casts the item index straight to TBoxPlotGridStyle, so these captions must stay in
  // that enum's order.
  for (const char* item : {"None", "Lines", "Dotted Lines"})
    RGGrid->Items()->Add(item);
  RGGrid->SetItemIndex(2);
  CBoxShortTicks = PlaceCheck(*this, this, "CBoxShortTicks", 8, 548, 148, "Show Short Tickmarks", true);
  CBoxLabels = PlaceCheck(*this, this, "CBoxLabels", 8, 572, 148, "Show Labels", true);
  LblBoxWidth = PlaceLabel(*this, this, "LblBoxWidth", 8, 600, "Box Width");
  SBarBoxWid = Place<TScrollBar>(*this, this, "SBarBoxWid", 8, 620, 140, 17);
  // A position of 40 maps to a box width of 0.4 in SBarBoxWidChange.
  SBarBoxWid->SetParams(40, 0, 100);

  // ---- Colours and symbols ----
  GBColors = Place<TGroupBox>(*this, this, "GBColors", 160, 386, 448, 270);
  GBColors->SetCaption(" Box Plot Colors && Symbols ");
  LblFrameColor = PlaceLabel(*this, GBColors, "LblFrameColor", 12, 26, "Box Frame");
  // Each selector starts at the plot's current colour, so building the form changes nothing on the
  // plot.
  CSelFrame = PlaceColors(*this, GBColors, "CSelFrame", 84, 22, BoxPlot1->ColorLines());
  LblBodyColor = PlaceLabel(*this, GBColors, "LblBodyColor", 230, 26, "Box Body");
  CSelBody = PlaceColors(*this, GBColors, "CSelBody", 300, 22, BoxPlot1->ColorBody());
  LblBkgColor = PlaceLabel(*this, GBColors, "LblBkgColor", 12, 56, "Backgnd");
  CSelBkg = PlaceColors(*this, GBColors, "CSelBkg", 84, 52, BoxPlot1->ChartColor());
  LblGridColor = PlaceLabel(*this, GBColors, "LblGridColor", 230, 56, "Grid");
  CSelGrid = PlaceColors(*this, GBColors, "CSelGrid", 300, 52, BoxPlot1->GridColor());
  // Unchecked at start; checking it makes BoxPlot1BeforeBoxDraw override the body colour and
  // disables CSelBody.
  CBoxIndivColors = PlaceCheck(*this, GBColors, "CBoxIndivColors", 12, 84, 260, "Use Individual Body Colors", false);

  // One statistic's check box, symbol button and colour selector: the pointer members name the
  // form fields the loop fills, the rest give names, caption and starting state.
  struct Row {
    TCheckBox** check;
    const char* checkName;
    const char* caption;
    bool shown;
    TBitBtn** button;
    const char* buttonName;
    TColSel** colors;
    const char* colorsName;
    TColor color;
  };
  // Starting check states and colours come from the plot, so the plot's own settings decide what
  // the controls show.
  const Row rows[] = {
      {&CBoxPerc90, "CBoxPerc90", "show 90-percentiles", BoxPlot1->Show90Perc(), &BButSymb90Perc,
       "BButSymb90Perc", &CSel90Perc, "CSel90Perc", BoxPlot1->Color90Perc()},
      {&CboxMean, "CboxMean", "show mean", BoxPlot1->ShowMean(), &BButSymbMean, "BButSymbMean", &CSelMean,
       "CSelMean", BoxPlot1->ColorMean()},
      {&CBoxMedian, "CBoxMedian", "show median", BoxPlot1->ShowMedian(), &BButSymbMedian, "BButSymbMedian",
       &CSelMedian, "CSelMedian", BoxPlot1->ColorMedian()},
      {&CBoxMinMax, "CBoxMinMax", "show min/max", BoxPlot1->ShowMinMax(), &BButSymbMinMax, "BButSymbMinMax",
       &CSelMinMax, "CSelMinMax", BoxPlot1->ColorMinMax()},
  };
  // Rows start 122 pixels down and step by 36, giving 122, 158, 194 and 230; check boxes and
  // selectors sit 3 pixels lower than the 28-pixel buttons.
  int top = 122;
  for (const Row& r : rows) {
    *r.check = PlaceCheck(*this, GBColors, r.checkName, 12, top + 3, 150, r.caption, r.shown);
    *r.button = Place<TBitBtn>(*this, GBColors, r.buttonName, 170, top, 100, 28);
    (*r.button)->SetCaption("Symbol");
    *r.colors = PlaceColors(*this, GBColors, r.colorsName, 300, top + 3, r.color);
    top += 36;
  }

  // The plot's right-click menu; its items zoom, switch the mouse mode or export, each handled
  // further down.
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  Zoom111 = AddItem(*this, *PopupMenu1, "Zoom111", "Zoom 1:1");
  ZoomWindow1 = AddItem(*this, *PopupMenu1, "ZoomWindow1", "Zoom Window");
  Pan1 = AddItem(*this, *PopupMenu1, "Pan1", "Pan");
  PanData1 = AddItem(*this, *PopupMenu1, "PanData1", "Pan Data Axis");
  MoveCrosshair1 = AddItem(*this, *PopupMenu1, "MoveCrosshair1", "Move Crosshair");
  MoveLabels1 = AddItem(*this, *PopupMenu1, "MoveLabels1", "Move Labels");
  CopytoClipboard1 = AddItem(*this, *PopupMenu1, "CopytoClipboard1", "Copy to Clipboard");
  SavePicture1 = AddItem(*this, *PopupMenu1, "SavePicture1", "Save as SVG, PDF or PNG...");
  // Used only by the Save Picture item.
  SaveDialog1 = new TSaveDialog(this);
  BoxPlot1->SetPopupMenu(PopupMenu1);

  // Created once with the form as owner and reused by every symbol button through ChooseSymbol.
  FrmSySelect = new TFrmSySelect(this);

  // Turns a member handler into a callable capturing this; events with other signatures get their
  // own lambdas below.
  const auto bind = [this](void (TForm1::*handler)(TObject*)) {
    return [this, handler](TObject* s) { (this->*handler)(s); };
  };
  OnShow = bind(&TForm1::FormShow);
  BButExit->OnClick = bind(&TForm1::BButExitClick);
  SBarBoxWid->OnChange = bind(&TForm1::SBarBoxWidChange);
  RGOrient->OnClick = bind(&TForm1::RGOrientClick);
  RGGrid->OnClick = bind(&TForm1::RGGridClick);
  CBoxPerc90->OnClick = bind(&TForm1::CBoxPerc90Click);
  CboxMean->OnClick = bind(&TForm1::CboxMeanClick);
  CBoxMedian->OnClick = bind(&TForm1::CBoxMedianClick);
  CBoxMinMax->OnClick = bind(&TForm1::CBoxMinMaxClick);
  CBoxShortTicks->OnClick = bind(&TForm1::CBoxShortTicksClick);
  CBoxLabels->OnClick = bind(&TForm1::CBoxLabelsClick);
  CBoxIndivColors->OnClick = bind(&TForm1::CBoxIndivColorsClick);
  BButSymb90Perc->OnClick = bind(&TForm1::BButSymb90PercClick);
  BButSymbMean->OnClick = bind(&TForm1::BButSymbMeanClick);
  BButSymbMedian->OnClick = bind(&TForm1::BButSymbMedianClick);
  BButSymbMinMax->OnClick = bind(&TForm1::BButSymbMinMaxClick);
  CSel90Perc->OnChange = bind(&TForm1::CSel90PercChange);
  CSelMean->OnChange = bind(&TForm1::CSelMeanChange);
  CSelMedian->OnChange = bind(&TForm1::CSelMedianChange);
  CSelMinMax->OnChange = bind(&TForm1::CSelMinMaxChange);
  CSelBody->OnChange = bind(&TForm1::CSelBodyChange);
  CSelFrame->OnChange = bind(&TForm1::CSelFrameChange);
  CSelBkg->OnChange = bind(&TForm1::CSelBkgChange);
  CSelGrid->OnChange = bind(&TForm1::CSelGridChange);
  Zoom111->OnClick = bind(&TForm1::Zoom111Click);
  ZoomWindow1->OnClick = bind(&TForm1::ZoomWindow1Click);
  Pan1->OnClick = bind(&TForm1::Pan1Click);
  PanData1->OnClick = bind(&TForm1::PanData1Click);
  MoveCrosshair1->OnClick = bind(&TForm1::MoveCrosshair1Click);
  MoveLabels1->OnClick = bind(&TForm1::MoveLabels1Click);
  CopytoClipboard1->OnClick = bind(&TForm1::CopytoClipboard1Click);
  // Picture saving goes straight to a shared helper with this form's save dialog and plot; no
  // member handler is involved.
  SavePicture1->OnClick = [this](TObject*) { SaveFigureWithDialog(*SaveDialog1, *BoxPlot1); };
  BoxPlot1->OnBeforeBoxDraw = [this](TObject* s, int column, TColor& lines, TColor& body, TColor& minMax,
                                     TColor& perc, TColor& mean, TColor& median) {
    BoxPlot1BeforeBoxDraw(s, column, lines, body, minMax, perc, mean, median);
  };
  BoxPlot1->OnMouseMoveInChart = [this](TObject* s, bool inChart, TShiftState shift, double x, double y) {
    BoxPlot1MouseMoveInChart(s, inChart, shift, x, y);
  };
  EndLoading();
}

void TForm1::FormShow(TObject*)
{
  Randomize();
  TDataTable& table = *NTabEd1->DataTable();
  for (int c = 1; c <= table.NrOfColumns(); ++c) {
    // One uniform draw per column, subtracted from every value in it: for column 2 with u = 0.3
    // each value is GaussRandom() + 1.7, so the columns step up by about one from each other.
    const double u = Random();
    for (int r = 1; r <= table.NrOfRows(); ++r)
      table.SetElem(c, r, GaussRandom() + c - u);
  }
  // The plot gets the table only after it holds data, and AutoRange then fits the axes to it.
  BoxPlot1->SetDataTable(&table);
  BoxPlot1->AutoRange(10);
  // The glyphs show the plot's current symbols; the min/max button is drawn from the max symbol.
  SetSymbolGlyph(BButSymb90Perc, BoxPlot1->Symbol90Perc());
  SetSymbolGlyph(BButSymbMean, BoxPlot1->SymbolMean());
  SetSymbolGlyph(BButSymbMedian, BoxPlot1->SymbolMedian());
  SetSymbolGlyph(BButSymbMinMax, BoxPlot1->SymbolMax());
}

void TForm1::BButExitClick(TObject*) { Close(); }

// Maps the scroll position to a box width of position / 100, so 40 gives 0.4.
void TForm1::SBarBoxWidChange(TObject*) { BoxPlot1->SetBoxWidth(SBarBoxWid->Position() / 100.0); }

void TForm1::RGOrientClick(TObject*)
{
  // A negative index means nothing is selected, so there is nothing to apply.
  if (RGOrient->ItemIndex() < 0)
    return;
  // Item 0 is horizontal; any other item is vertical.
  BoxPlot1->SetOrientation(RGOrient->ItemIndex() == 0 ? bpltHorizontal : bpltVertical);
  // A data-axis pan already in effect is switched to the pan direction of the new orientation, so
  // panning keeps following the data axis.
  if (BoxPlot1->MouseAction() == maPanHoriz || BoxPlot1->MouseAction() == maPanVert)
    BoxPlot1->SetMouseAction(DataAxisPan());
}

void TForm1::RGGridClick(TObject*)
{
  // A negative index is ignored; otherwise the index doubles as the grid style value.
  if (RGGrid->ItemIndex() >= 0)
    BoxPlot1->SetGridStyle(static_cast<TBoxPlotGridStyle>(RGGrid->ItemIndex()));
}

// Each of these check boxes shows or hides one statistic on the plot directly.
void TForm1::CBoxPerc90Click(TObject*) { BoxPlot1->SetShow90Perc(CBoxPerc90->Checked()); }
void TForm1::CboxMeanClick(TObject*) { BoxPlot1->SetShowMean(CboxMean->Checked()); }
void TForm1::CBoxMedianClick(TObject*) { BoxPlot1->SetShowMedian(CBoxMedian->Checked()); }
void TForm1::CBoxMinMaxClick(TObject*) { BoxPlot1->SetShowMinMax(CBoxMinMax->Checked()); }

void TForm1::CBoxShortTicksClick(TObject*)
{
  // Short tick marks are set on both axes together, whichever one is the data axis.
  BoxPlot1->Scale1X()->SetShortTicks(CBoxShortTicks->Checked());
  BoxPlot1->Scale1Y()->SetShortTicks(CBoxShortTicks->Checked());
}

void TForm1::CBoxLabelsClick(TObject*) { BoxPlot1->Labels()->SetTxtLblVisible(CBoxLabels->Checked()); }

void TForm1::CBoxIndivColorsClick(TObject*)
{
  // The body colour selector and its label are disabled while individual colours are on, because
  // BoxPlot1BeforeBoxDraw then overrides the body colour.
  CSelBody->SetEnabled(!CBoxIndivColors->Checked());
  LblBodyColor->SetEnabled(!CBoxIndivColors->Checked());
  // No plot property changed, so the plot is told to redraw for the draw hook's new choice to
  // show.
  BoxPlot1->Redraw();
}

bool TForm1::ChooseSymbol(std::uint8_t current, std::uint8_t& chosen)
{
  // The dialog opens with the current symbol selected; chosen is written only when this returns
  // true.
  FrmSySelect->MarkSel1->SetSelected(current);
  if (FrmSySelect->ShowModal() != mrOk)
    return false;
  // OK without a symbol chosen changes nothing.
  const int selected = FrmSySelect->MarkSel1->Selected();
  if (selected < 0)
    return false;
  // The selection is known non-negative here and is stored in the 8-bit symbol type.
  chosen = static_cast<std::uint8_t>(selected);
  return true;
}

void TForm1::SetSymbolGlyph(TBitBtn* button, std::uint8_t symbol)
{
  // Renders the symbol in black on the button-face colour at size kGlyphSize; the bitmap is
  // released when this function returns.
  const std::unique_ptr<TBitmap> glyph = CreateMarkAsBitmap(symbol, clBlack, clBtnFace, kGlyphSize);
  button->SetGlyph(glyph.get());
}

void TForm1::BButSymb90PercClick(TObject*)
{
  std::uint8_t symbol = 0;
  // On Cancel, or OK with nothing selected, neither the glyph nor the plot changes.
  if (!ChooseSymbol(BoxPlot1->Symbol90Perc(), symbol))
    return;
  SetSymbolGlyph(BButSymb90Perc, symbol);
  BoxPlot1->SetSymbol90Perc(symbol);
}

void TForm1::BButSymbMeanClick(TObject*)
{
  std::uint8_t symbol = 0;
  if (!ChooseSymbol(BoxPlot1->SymbolMean(), symbol))
    return;
  SetSymbolGlyph(BButSymbMean, symbol);
  BoxPlot1->SetSymbolMean(symbol);
}

void TForm1::BButSymbMedianClick(TObject*)
{
  std::uint8_t symbol = 0;
  if (!ChooseSymbol(BoxPlot1->SymbolMedian(), symbol))
    return;
  SetSymbolGlyph(BButSymbMedian, symbol);
  BoxPlot1->SetSymbolMedian(symbol);
}

void TForm1::BButSymbMinMaxClick(TObject*)
{
  std::uint8_t symbol = 0;
  // Minimum and maximum share one button: the dialog preselects the min symbol and the choice is
  // set on both.
  if (!ChooseSymbol(BoxPlot1->SymbolMin(), symbol))
    return;
  SetSymbolGlyph(BButSymbMinMax, symbol);
  BoxPlot1->SetSymbolMin(symbol);
  BoxPlot1->SetSymbolMax(symbol);
}

// Each colour selector writes its colour straight to the matching plot colour.
void TForm1::CSel90PercChange(TObject*) { BoxPlot1->SetColor90Perc(CSel90Perc->GetSelColor()); }
void TForm1::CSelMeanChange(TObject*) { BoxPlot1->SetColorMean(CSelMean->GetSelColor()); }
void TForm1::CSelMedianChange(TObject*) { BoxPlot1->SetColorMedian(CSelMedian->GetSelColor()); }
void TForm1::CSelMinMaxChange(TObject*) { BoxPlot1->SetColorMinMax(CSelMinMax->GetSelColor()); }
void TForm1::CSelBodyChange(TObject*) { BoxPlot1->SetColorBody(CSelBody->GetSelColor()); }
void TForm1::CSelFrameChange(TObject*) { BoxPlot1->SetColorLines(CSelFrame->GetSelColor()); }
void TForm1::CSelBkgChange(TObject*) { BoxPlot1->SetChartColor(CSelBkg->GetSelColor()); }
void TForm1::CSelGridChange(TObject*) { BoxPlot1->SetGridColor(CSelGrid->GetSelColor()); }

TMouseActMode TForm1::DataAxisPan() const
{
  // The data axis lies horizontal in a horizontal plot, so panning it is horizontal panning;
  // otherwise it is vertical.
  return BoxPlot1->Orientation() == bpltHorizontal ? maPanHoriz : maPanVert;
}

void TForm1::SetMouseAction(TMouseActMode action, TCrossHMode crossHair)
{
  // Every popup mode goes through here, so the crosshair mode always changes together with the
  // mouse action.
  BoxPlot1->SetMouseAction(action);
  BoxPlot1->CrossHair1()->SetCrossHMode(crossHair);
}

// Zoom 1:1 refits the range to the data with the same call FormShow uses.
void TForm1::Zoom111Click(TObject*) { BoxPlot1->AutoRange(10); }
void TForm1::ZoomWindow1Click(TObject*) { SetMouseAction(maZoomWind, chOff); }
void TForm1::Pan1Click(TObject*) { SetMouseAction(maPan, chOff); }
void TForm1::PanData1Click(TObject*) { SetMouseAction(DataAxisPan(), chOff); }
// Only crosshair dragging turns the crosshair on, with both lines; every other mode turns it off.
void TForm1::MoveCrosshair1Click(TObject*) { SetMouseAction(maDragCrossH, chBoth); }
void TForm1::MoveLabels1Click(TObject*) { SetMouseAction(maDragLabel, chOff); }
void TForm1::CopytoClipboard1Click(TObject*) { BoxPlot1->CopyToClipboard(false); }

void TForm1::BoxPlot1BeforeBoxDraw(TObject*, int column, TColor&, TColor& colorBody, TColor&, TColor&, TColor&,
                                   TColor&)
{
  // Called by the plot before each box; only the body colour is replaced, and only while the box
  // is checked, so the other colours stay as the plot passed them.
  if (CBoxIndivColors->Checked())
    colorBody = IndividualBodyColor(column);
}

void TForm1::BoxPlot1MouseMoveInChart(TObject*, bool, TShiftState, double rMousePosX, double rMousePosY)
{
  // Shows the coordinate along the data axis: x in a horizontal plot, y in a vertical one.
  NLabCursor->SetLabValue(BoxPlot1->Orientation() == bpltHorizontal ? rMousePosX : rMousePosY);
}

}  // namespace vrk

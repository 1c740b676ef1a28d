/*
 * Builds a geographical-map window: a right-hand panel of controls beside a TGeoMap, all created
 * in code, with each control's event routed to a member handler. The handlers keep the panel's
 * enabled states in step with what the map holds. A map image loads on a worker, starting in
 * BeginLoadGeoMapImage and ending in MapImageLoaded; loading_ and the saved button states carry
 * the form across that gap. Calibrated maps and landmarks load and store through the map's XML
 * calls. Edits set calibUnsaved_ and landmarksUnsaved_, successful stores clear them, and KeepWork
 * checks them before anything replaces that work.
 */
#include "demos/landview/frmmap.h"
#include "demos/common/demoapp.h"
#include "demos/common/unsavedwork.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "base/filesys.h"
#include "base/stringl.h"
#include "platform/datetime.h"
#include "platform/fileutils.h"

namespace vrk {

namespace {

// Group index shared by the five mode speed buttons, so at most one is down at a time; AllowAllUp
// lets all of them be up.
constexpr int kModeGroup = 99;
// Indexed by CBoxMouseAct's item index, whose six items are listed in the same order; for example,
// index 2 gives maZoomWind.
const TMouseActMode kMouseActs[] = {maNone, maPan, maZoomWind, maZoomDrag, maPanHoriz, maPanVert};
// The fourth root of two, so four presses of + double the magnification: 1, about 1.189, 1.414,
// 1.682, then 2.
const double kZoomStep = std::pow(2.0, 0.25);

// Makes a fixed-point number label with its caption in a 110-pixel left area and the given count
// of decimals. Callers may narrow the left area afterwards, as the X and Y labels do.
TNumLab* NumLabel(TForm& form, TWinControl* parent, int left, int top, int width,
                  const std::string& text, int decimals)
{
  auto* label = Place<TNumLab>(form, parent, left, top, width, 22);
  label->SetLeftText(text);
  label->SetLeftSpace(110);
  // The field and its frame, three pixels past LabelWidth, fit the label.
  label->SetLabelWidth(std::min(label->LabelWidth(), width - 110 - 3));
  label->SetDisplayType(dtFixP);
  label->SetPrecision(decimals);
  return label;
}

}  // namespace

// Creates every control between BeginLoading and EndLoading, then wires the events, then brings
// the dependent labels and the map's model into line with the controls' first values. dialog_ is
// the point-entry dialog shown when a calibration point is added; the form only uses it.
TFrmMap::TFrmMap(TComponent* owner, TFrmGratPoint* dialog) : TForm(owner), dialog_(dialog)
{
  BeginLoading();
  SetName("FrmMap");
  SetCaption("Geographical Maps");
  SetPosition(poScreenCenter);
  SetClientWidth(945);
  SetClientHeight(682);

  // The right-aligned panel takes 345 pixels, and the alClient map fills whatever width is left.
  Panel1 = Place<TPanel>(*this, this, 600, 0, 345, 682);
  Panel1->SetAlign(alRight);
  GM = Place<TGeoMap>(*this, this, 0, 0, 600, 682);
  GM->SetName("GM");
  GM->SetAlign(alClient);
  GM->SetCursor(crHandPoint);
  GM->SetAllowPan(true);
  GM->SetAntiAlias(true);
  GM->SetCacheMagLimit(2.0 / 3.0);
  GM->SetColorBakGnd(clSilver);
  GM->SetColorGratLine(clAqua);
  GM->SetColorGratPoints(clRed);
  GM->SetColorFrame(clBlack);
  GM->SetConfinePan(true);
  // Short enough for the map's part of the window at its narrowest.
  GM->SetEmptyMsg("no map: click \"Load Map\"");
  // Large scans open too; what does not fit the budget waits on disk.
  GM->SetMaxMapPixels(kMaxScanPixels);
  GM->SetMapMemoryBudget(kMapMemoryBudget);
  GM->SetFrameStyle(fsLowered);
  GM->SetMouseAction(maPan);
  GM->SetShowGrat(sgPointsAndLines);

  // Rows are 24 pixels apart. X and Y share one row at half width, so their left area is cut to 70
  // pixels.
  NLabLat = NumLabel(*this, Panel1, 10, 8, 320, "Latitude", 5);
  NLabLong = NumLabel(*this, Panel1, 10, 32, 320, "Longitude", 5);
  NLabX = NumLabel(*this, Panel1, 10, 56, 160, "X (Pixel)", 0);
  NLabX->SetLeftSpace(70);
  NLabY = NumLabel(*this, Panel1, 175, 56, 160, "Y (Pixel)", 0);
  NLabY->SetLeftSpace(70);
  LblCaption = Place<TLabel>(*this, Panel1, 10, 84, 100, 18);
  LblCaption->SetCaption("Caption");
  EdCaption = Place<TEdit>(*this, Panel1, 120, 80, 215, 24);

  // The mode buttons are made from a table. Each entry holds the address of the member that
  // receives the new button.
  struct ModeButton {
    TSpeedButton** button;
    const char* caption;
    int left, top;
  };
  const ModeButton modes[] = {
      {&SBAddLandmark, "Add Landmark", 10, 112},       {&SBRemoveLM, "Remove Landmark", 175, 112},
      {&SBAddCalib, "Add Calibration Point", 10, 142}, {&SBRemoveCalib, "Remove Calib. Point", 175, 142},
      {&SBMoveCalibPoint, "Move Calib. Point", 10, 172},
  };
  // Every mode button starts disabled. MapShown, ShowPosition and the load handlers enable them as
  // the map gains an image and a calibration.
  for (const ModeButton& m : modes) {
    auto* b = Place<TSpeedButton>(*this, Panel1, m.left, m.top, 160, 26);
    b->SetCaption(m.caption);
    b->SetGroupIndex(kModeGroup);
    b->SetAllowAllUp(true);
    b->SetEnabled(false);
    *m.button = b;
  }
  // Not in the mode group: a plain press that restores the last deleted calibration point. It is
  // enabled only by a removal click.
  SBOops = Place<TSpeedButton>(*this, Panel1, 175, 172, 160, 26);
  SBOops->SetCaption("Oops");
  SBOops->SetEnabled(false);

  struct Button {
    TButton** button;
    const char* caption;
    int left, top;
    bool enabled;
  };
  // Only the two load buttons start enabled, because storing, clearing and landmark files need a
  // map first.
  const Button buttons[] = {
      {&BButLoadMap, "Load Map", 10, 206, true},
      {&BButStoreMap, "Store Map", 120, 206, false},
      {&BButClearMap, "Clear Map", 230, 206, false},
      {&BButLoadMapImg, "Load Map Image", 10, 236, true},
      {&BButLoadLM, "Load Landmarks", 120, 236, false},
      {&BButSaveLM, "Save Landmarks", 230, 236, false},
  };
  for (const Button& d : buttons) {
    auto* b = Place<TButton>(*this, Panel1, d.left, d.top, 105, 26);
    b->SetCaption(d.caption);
    b->SetEnabled(d.enabled);
    *d.button = b;
  }

  RGShowGrat = Place<TRadioGroup>(*this, Panel1, 10, 268, 160, 104);
  RGShowGrat->SetCaption(" Show Graticule ");
  // RGShowGratClick casts the item index straight to TShowGrat, so the items follow that order.
  // Index 3 matches the sgPointsAndLines set on the map above.
  for (const char* item : {"no graticule", "points only", "lines only ", "points and lines"})
    RGShowGrat->Items()->Add(item);
  RGShowGrat->SetItemIndex(3);
  RGShowGrat->SetEnabled(false);
  CBoxCalibModel = Place<TComboBox>(*this, Panel1, 180, 276, 155, 24);
  CBoxCalibModel->SetStyle(csDropDownList);
  // The index is cast to TCalibModel in CBoxCalibModelChange and set back from the map in
  // ShowModel, so the items follow the enum's order.
  for (const char* item :
       {"parabol. interpolation", "biquad. polynomial", "conic conformal", "Miller cylindrical", "exact projection"})
    CBoxCalibModel->Items()->Add(item);
  CBoxCalibModel->SetItemIndex(1);
  LblFitError = Place<TLabel>(*this, Panel1, 180, 344, 155, 20);
  LblFitError->SetCaption("");
  CBoxMouseAct = Place<TComboBox>(*this, Panel1, 180, 310, 155, 24);
  CBoxMouseAct->SetStyle(csDropDownList);
  // The items name the entries of kMouseActs in order. Index 1, maPan, matches the map's starting
  // action.
  for (const char* item : {"maNone", "maPan", "maZoomWind", "maZoomDrag", "maPanHoriz", "maPanVert"})
    CBoxMouseAct->Items()->Add(item);
  CBoxMouseAct->SetItemIndex(1);

  RGLMType = Place<TRadioGroup>(*this, Panel1, 10, 378, 325, 80);
  RGLMType->SetCaption(" Landmark Type ");
  RGLMType->SetColumns(2);
  for (const char* item : {"Cross", "Square", "Triangle", "Circle", "Arrow From", "Arrow To"})
    RGLMType->Items()->Add(item);
  RGLMType->SetItemIndex(0);

  // The size, head and angle labels get their first values from the change handlers called at the
  // end of the constructor.
  NLabLMSize = NumLabel(*this, Panel1, 10, 464, 165, "Landmark Size", 0);
  SBarSize = Place<TScrollBar>(*this, Panel1, 180, 467, 155, 17);
  SBarSize->SetParams(20, 1, 70);
  NLabHeadSize = NumLabel(*this, Panel1, 10, 488, 165, "Arrow Length", 0);
  SBarHead = Place<TScrollBar>(*this, Panel1, 180, 491, 155, 17);
  SBarHead->SetParams(40, 0, 80);
  NLabAngle = NumLabel(*this, Panel1, 10, 512, 165, "Angle", 0);
  SBarAngle = Place<TScrollBar>(*this, Panel1, 180, 515, 155, 17);
  SBarAngle->SetParams(0, 0, 360);
  CBoxTransp = Place<TCheckBox>(*this, Panel1, 10, 538, 200, 20);
  CBoxTransp->SetCaption("Transparent Landmark");

  LblForegnd = Place<TLabel>(*this, Panel1, 10, 568, 120, 18);
  LblForegnd->SetCaption("Foreground Color");
  CSelForegnd = Place<TColSel>(*this, Panel1, 180, 564, 155, 24);
  CSelForegnd->SetNumColors(20);
  CSelForegnd->SetSelColor(clRed);
  LblBackGnd = Place<TLabel>(*this, Panel1, 10, 598, 120, 18);
  LblBackGnd->SetCaption("Background Color");
  CSelBackGnd = Place<TColSel>(*this, Panel1, 180, 594, 155, 24);
  CSelBackGnd->SetNumColors(20);
  CSelBackGnd->SetSelColor(clWhite);

  SBZoomOut = Place<TButton>(*this, Panel1, 10, 634, 30, 26);
  SBZoomOut->SetCaption("-");
  SBZoomIn = Place<TButton>(*this, Panel1, 44, 634, 30, 26);
  SBZoomIn->SetCaption("+");
  NLabMag = Place<TNumLab>(*this, Panel1, 80, 636, 160, 22);
  NLabMag->SetLeftText("Magnification");
  NLabMag->SetLeftSpace(90);
  // The same fit as in NumLabel: the 160-pixel width, less the 90-pixel left area, less 3 for the
  // frame.
  NLabMag->SetLabelWidth(160 - 90 - 3);
  NLabMag->SetDisplayType(dtFixP);
  NLabMag->SetPrecision(3);
  NLabMag->SetFrameStyle(fsRaised);
  BButExit = Place<TButton>(*this, Panel1, 250, 634, 85, 26);
  BButExit->SetCaption("Exit");

  OpenDialog1 = new TOpenDialog(this);
  SaveDialog1 = new TSaveDialog(this);
  PopupMenu1 = new TPopupMenu(this);
  SavePicture1 = new TMenuItem(this);
  SavePicture1->SetCaption("Save as SVG, PDF or PNG...");
  PopupMenu1->Items()->Add(SavePicture1);
  GM->SetPopupMenu(PopupMenu1);

  BButLoadMapImg->OnClick = [this](TObject* s) { BButLoadMapImgClick(s); };
  BButLoadMap->OnClick = [this](TObject* s) { ButLoadMapClick(s); };
  BButStoreMap->OnClick = [this](TObject* s) { ButStoreMapClick(s); };
  BButClearMap->OnClick = [this](TObject* s) { BButClearMapClick(s); };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  BButLoadLM->OnClick = [this](TObject* s) { BButLoadLMClick(s); };
  BButSaveLM->OnClick = [this](TObject* s) { BButSaveLMClick(s); };
  SBAddLandmark->OnClick = [this](TObject* s) { SBAddLandmarkClick(s); };
  // Removing landmarks needs no handler of its own; only the map's mouse action has to change.
  SBRemoveLM->OnClick = [this](TObject*) { ApplyMouseAction(); };
  SBAddCalib->OnClick = [this](TObject* s) { SBAddCalibClick(s); };
  SBRemoveCalib->OnClick = [this](TObject* s) { SBRemoveCalibClick(s); };
  SBMoveCalibPoint->OnClick = [this](TObject* s) { SBMoveCalibPointClick(s); };
  SBOops->OnClick = [this](TObject* s) { SBOopsClick(s); };
  SBZoomIn->OnClick = [this](TObject* s) { SBZoomInClick(s); };
  SBZoomOut->OnClick = [this](TObject* s) { SBZoomOutClick(s); };
  NLabMag->OnClick = [this](TObject* s) { NLabMagClick(s); };
  RGShowGrat->OnClick = [this](TObject* s) { RGShowGratClick(s); };
  RGLMType->OnClick = [this](TObject* s) { RGLMTypeClick(s); };
  SBarSize->OnChange = [this](TObject* s) { SBarSizeChange(s); };
  SBarHead->OnChange = [this](TObject* s) { SBarHeadChange(s); };
  SBarAngle->OnChange = [this](TObject* s) { SBarAngleChange(s); };
  CBoxCalibModel->OnChange = [this](TObject* s) { CBoxCalibModelChange(s); };
  CBoxMouseAct->OnChange = [this](TObject* s) { CBoxMouseActChange(s); };
  EdCaption->OnChange = [this](TObject* s) { EdCaptionChange(s); };
  GM->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { GMMouseDown(s, b, sh, x, y); };
  GM->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { GMMouseMove(s, sh, x, y); };
  // Keeps the magnification label current when the map zooms or pans by itself, for example under
  // a mouse drag.
  GM->OnZoomPan = [this](TObject* s) { GMZoomPan(s); };
  // In the modes that place or remove points any button does so, and the
  // menu would open over the point just placed; the menu key still opens it.
  GM->OnContextPopup = [this](TObject*, TPoint at, bool& handled) { handled = at.X >= 0 && ModeTakesClicks(); };
  SavePicture1->OnClick = [this](TObject*) { SaveFigureWithDialog(*SaveDialog1, *GM); };
  OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
  // A map image loads on a worker thread while the window answers; the map
  // shows it coming in, and the title tells the progress.
  GM->OnDataLoading = [this](TObject*, TProgressStage stage, int percent, bool, const TRect&, const std::string&) {
    // psEnding brings back the plain title; every other stage shows the percent reported with it.
    SetCaption(stage == psEnding ? std::string("Geographical Maps")
                                 : "Geographical Maps - loading the map image: " + IntToStr(percent) +
                                       " % (\"Cancel Loading\" stops it)");
  };
  // The end of every image load comes back here: loaded, failed or cancelled.
  GM->OnMapLoaded = [this](TObject*, const TMapLoadResult& result) { MapImageLoaded(result); };
  // The error shown follows every change of the calibration.
  GM->Calibration().OnChange = [this, repaint = GM->Calibration().OnChange] {
    // repaint is the handler the calibration held before, captured before the assignment replaced
    // it. It still runs first, and the test skips it when it was empty.
    if (repaint)
      repaint();
    ShowFitError();
  };
  EndLoading();
  // The panel keeps all its controls in view, and the map some room.
  SetConstraints({Panel1->Width() + 200, SBZoomOut->Top() + SBZoomOut->Height() + 8, 0, 0});

  // The map starts in the model the list shows, so that the two never differ.
  GM->SetCalibModel(static_cast<TCalibModel>(CBoxCalibModel->ItemIndex()));
  // The handlers are called once by hand, so the enabled states and labels reflect the starting
  // positions without any user change.
  RGLMTypeClick(RGLMType);
  SBarSizeChange(SBarSize);
  SBarHeadChange(SBarHead);
  SBarAngleChange(SBarAngle);
  NLabMag->SetLabValue(GM->Magnification());
  ClearPosition();
}

void TFrmMap::ReportError(const std::string& text)
{
  MessageDlg(text, mtError, {mbOK}, 0);
}

std::string TFrmMap::Reason(const std::exception& e)
{
  return Reason(std::string(e.what()));
}

// Removes a leading prefix of the form Component "name": from a message, keeping only what
// follows. For example, Component "GM": bad header becomes bad header. Text without the prefix, or
// without the closing quote, colon and space, comes back unchanged.
std::string TFrmMap::Reason(std::string text)
{
  if (text.rfind("Component \"", 0) == 0)
    if (const std::size_t end = text.find("\": "); end != std::string::npos)
      text.erase(0, end + 3);
  return text;
}

// Returns true when the current work may be replaced. The unsaved calibration is offered to
// SaveOrDiscard first, then the landmarks if asked for, each with a question naming the action. A
// set whose flag is clear is not asked about.
bool TFrmMap::KeepWork(const std::string& action, bool landmarks)
{
  auto ask = [&](const std::string& what, bool& unsaved, void (TFrmMap::*store)(TObject*)) {
    // The save callback runs the store handler and reports success through the flag that handler
    // clears. A cancelled dialog or a thrown store leaves unsaved true.
    return !unsaved || SaveOrDiscard("Save " + what + " before " + action + "?", [&] {
             (this->*store)(nullptr);
             return !unsaved;  // the storing was cancelled or failed
           });
  };
  // The && short-circuits: landmarks are asked about only once the calibration step has returned
  // true.
  return ask("the changed calibration points of the map \"" + GM->CalibData().Caption + "\"", calibUnsaved_,
             &TFrmMap::ButStoreMapClick) &&
         (!landmarks || ask("the landmarks placed", landmarksUnsaved_, &TFrmMap::BButSaveLMClick));
}

// An image load in progress is cancelled and finished first. Whether the form closes then rests on
// KeepWork, which covers both calibration and landmarks.
void TFrmMap::FormCloseQuery(TObject*, bool& canClose)
{
  if (loading_) {
    GM->CancelMapLoad();
    GM->FinishMapLoad();
  }
  canClose = KeepWork("closing", true);
}

// Called after a map comes in, since the list must show the model the map now holds.
void TFrmMap::ShowModel()
{
  CBoxCalibModel->SetItemIndex(GM->CalibModel());
  ShowFitError();
}

void TFrmMap::ShowFitError()
{
  if (GM->MapImgName().empty() || !GM->Calibration().CalibrationValid()) {
    LblFitError->SetCaption("");
    return;
  }
  const double error = GM->CalibFitError();
  if (GM->CalibModel() == cmGeoreference)
    LblFitError->SetCaption("Error: none (exact)");
  else if (error < 0)
    LblFitError->SetCaption("Error: not known");
  else if (!std::isfinite(error) || error > 1e6)
    LblFitError->SetCaption("Error: far off");
  else
    LblFitError->SetCaption("Error: " + strff(error, 1, error < 10 ? 2 : 0) + " pixels");
}

// The shared step after an image or a calibrated map comes in. It resets the readout, enables the
// calibration modes, the graticule choice and the file buttons, marks the calibration saved and
// shows the model.
void TFrmMap::MapShown()
{
  ClearPosition();
  EnableCalibration();
  for (TControl* c : std::initializer_list<TControl*>{RGShowGrat, BButClearMap, BButLoadLM, BButSaveLM})
    c->SetEnabled(true);
  calibUnsaved_ = false;
  ShowModel();
}

void TFrmMap::ClearPosition()
{
  for (TNumLab* l : {NLabLat, NLabLong, NLabX, NLabY})
    l->SetEmpty(true);
}

// Pixel coordinates always show; latitude and longitude show only when the map reports each one
// valid.
void TFrmMap::ShowPosition(const TPoint& p)
{
  NLabX->SetEmpty(false);
  NLabX->SetLabValue(p.X);
  NLabY->SetEmpty(false);
  NLabY->SetLabValue(p.Y);
  bool validLat = false, validLong = false;
  // A value that shows as zero is zero: no "-0.00000" beside the meridian.
  auto shown = [](double v) { return std::fabs(v) < 0.5e-5 ? 0.0 : v; };
  const double lat = shown(GM->CalcLatitude(p, validLat));
  const double lon = shown(GM->CalcLongitude(p, validLong));
  NLabLat->SetEmpty(!validLat);
  if (validLat)
    NLabLat->SetLabValue(lat);
  NLabLong->SetEmpty(!validLong);
  if (validLong)
    NLabLong->SetLabValue(lon);
  // Only a valid longitude enables the landmark buttons. Adding or removing one in GMMouseDown
  // still needs both latitude and longitude valid.
  if (validLong) {
    SBAddLandmark->SetEnabled(true);
    SBRemoveLM->SetEnabled(true);
  }
}

// True while a mode that consumes map clicks is down. Moving a calibration point is not among
// them, because it works by dragging in GMMouseMove.
bool TFrmMap::ModeTakesClicks() const
{
  return SBAddCalib->Down() || SBRemoveCalib->Down() || SBAddLandmark->Down() || SBRemoveLM->Down();
}

// The map's own action is switched off while a click mode is down. Otherwise the list's choice
// applies, and an index outside 0 to 5, such as -1 for no selection, also gives maNone.
void TFrmMap::ApplyMouseAction()
{
  const int i = CBoxMouseAct->ItemIndex();
  GM->SetMouseAction(ModeTakesClicks() || i < 0 || i >= 6 ? maNone : kMouseActs[i]);
}

void TFrmMap::EnableCalibration()
{
  for (TSpeedButton* b : {SBAddCalib, SBRemoveCalib, SBMoveCalibPoint})
    b->SetEnabled(true);
}

// ---- Files -------------------------------------------------------------------------------

void TFrmMap::BButLoadMapImgClick(TObject*)
{
  // While a load runs, this button reads Cancel Loading and only asks the map to stop;
  // MapImageLoaded puts it back.
  if (loading_) {
    GM->CancelMapLoad();
    return;
  }
  if (!KeepWork("loading another map image", false))
    return;
  OpenDialog1->SetFilter("Map Images|*.bmp;*.jpg;*.jpeg;*.tif;*.tiff;*.png;*.jp2");
  if (!OpenDialog1->Execute())
    return;
  // A georeferenced image (GeoTIFF, world file) comes calibrated; any other
  // starts without points. Either is a new map under its own name until the
  // user gives another. Until it is in, the map before stays in force.
  loading_ = true;
  // Kept for the error message in MapImageLoaded.
  loadingName_ = OpenDialog1->FileName();
  // The enabled states of Clear Map and Load Landmarks are saved, so MapImageLoaded can restore
  // them after the three buttons are disabled for the load.
  clearWas_ = BButClearMap->Enabled();
  loadLMWas_ = BButLoadLM->Enabled();
  BButLoadMapImg->SetCaption("Cancel Loading");
  for (TControl* c : std::initializer_list<TControl*>{BButLoadMap, BButClearMap, BButLoadLM})
    c->SetEnabled(false);
  // Returns at once; progress arrives through OnDataLoading and the end through OnMapLoaded.
  GM->BeginLoadGeoMapImage(loadingName_);
}

// The loading state is undone before the result is read, whatever the outcome. On success the
// caption edit takes the map's caption, and Store Map and Add Landmark are enabled only for an
// image that came calibrated.
void TFrmMap::MapImageLoaded(const TMapLoadResult& result)
{
  loading_ = false;
  BButLoadMapImg->SetCaption("Load Map Image");
  BButLoadMap->SetEnabled(true);
  BButClearMap->SetEnabled(clearWas_);
  BButLoadLM->SetEnabled(loadLMWas_);
  SetCaption("Geographical Maps");
  if (!result.Loaded) {
    // The user who cancelled knows why.
    if (!result.Cancelled)
      ReportError("The map image \"" + loadingName_ + "\" cannot be loaded:\n" + Reason(result.Error));
    return;
  }
  EdCaption->SetText(GM->CalibData().Caption);
  MapShown();
  if (result.Calibrated)
    for (TControl* c : std::initializer_list<TControl*>{BButStoreMap, SBAddLandmark})
      c->SetEnabled(true);
}

void TFrmMap::ButLoadMapClick(TObject*)
{
  // Does nothing during an image load; the button is also disabled then.
  if (loading_)
    return;
  if (!KeepWork("loading another map", false))
    return;
  OpenDialog1->SetFilter("Calibrated Maps|*.xml");
  if (!OpenDialog1->Execute())
    return;
  bool loaded = false;
  // This reason stands when the load returns false without throwing.
  std::string reason = "it holds no calibration";
  try {
    loaded = GM->LoadCalDataFromXML(OpenDialog1->FileName(), "");
  } catch (const std::exception& e) {
    reason = Reason(e);
  }
  if (!loaded) {
    ReportError("The calibrated map \"" + OpenDialog1->FileName() + "\" cannot be loaded: " + reason);
    return;
  }
  EdCaption->SetText(GM->CalibData().Caption);
  MapShown();
  SBAddLandmark->SetEnabled(true);
}

void TFrmMap::ButStoreMapClick(TObject*)
{
  SaveDialog1->SetFilter("Calibrated Maps|*.xml");
  if (!SaveDialog1->Execute())
    return;
  // The stored name always ends in .xml, with StripExtension applied to the typed name first.
  const std::string name = StripExtension(SaveDialog1->FileName()) + ".xml";
  // Checked after the dialog, so the message can name the file chosen.
  if (GM->MapImgName().empty()) {
    ReportError("The calibrated map cannot be stored as \"" + name + "\": no map image is loaded.");
    return;
  }
  try {
    GM->SaveCalDataAsXML(name, "myDataID");
    // Cleared only when the store does not throw, which KeepWork's save callback relies on.
    calibUnsaved_ = false;
  } catch (const std::exception& e) {
    ReportError("The calibrated map cannot be stored as \"" + name + "\": " + Reason(e));
  }
}

void TFrmMap::BButSaveLMClick(TObject*)
{
  SaveDialog1->SetFilter("Landmark Data|*.xml");
  if (!SaveDialog1->Execute())
    return;
  const std::string name = StripExtension(SaveDialog1->FileName()) + ".xml";
  try {
    GM->SaveLandmarks(name, "");
    landmarksUnsaved_ = false;
  } catch (const std::exception& e) {
    ReportError("The landmarks cannot be stored as \"" + name + "\": " + Reason(e));
  }
}

// FileExists is checked first so the message can give a specific reason. landmarksUnsaved_ is
// cleared only on success, and the map repaints in every case.
void TFrmMap::BButLoadLMClick(TObject*)
{
  if (!KeepWork("loading other landmarks", true))
    return;
  OpenDialog1->SetFilter("Landmark Data|*.xml");
  if (!OpenDialog1->Execute())
    return;
  const std::string name = OpenDialog1->FileName();
  std::string reason = "it holds no landmarks";
  bool loaded = false;
  try {
    if (!FileExists(name))
      reason = "the file does not exist";
    else
      loaded = GM->LoadLandMarks(name, "");
  } catch (const std::exception& e) {
    reason = Reason(e);
  }
  if (loaded)
    landmarksUnsaved_ = false;
  else
    ReportError("The landmarks \"" + name + "\" cannot be loaded: " + reason + ".");
  GM->Repaint();
}

void TFrmMap::BButClearMapClick(TObject*)
{
  // Only the calibration flag is reset here. The modes and the Store button that need a map are
  // disabled, and the caption edit is emptied.
  calibUnsaved_ = false;
  GM->Clear();
  EdCaption->SetText("");
  ClearPosition();
  for (TControl* c : std::initializer_list<TControl*>{SBRemoveLM, SBAddLandmark, SBRemoveCalib, SBAddCalib,
                                                      BButStoreMap})
    c->SetEnabled(false);
}

void TFrmMap::BButExitClick(TObject*)
{
  Close();
}

void TFrmMap::Exit1Click(TObject*)
{
  Close();
}

// ---- Settings ---------------------------------------------------------------------------------

void TFrmMap::CBoxCalibModelChange(TObject*)
{
  // An index of -1, meaning no selection, is skipped rather than cast.
  if (CBoxCalibModel->ItemIndex() >= 0)
    GM->SetCalibModel(static_cast<TCalibModel>(CBoxCalibModel->ItemIndex()));
}

void TFrmMap::CBoxMouseActChange(TObject*)
{
  ApplyMouseAction();
}

void TFrmMap::EdCaptionChange(TObject*)
{
  GM->Calibration().SetCaption(EdCaption->Text());
}

void TFrmMap::RGShowGratClick(TObject*)
{
  if (RGShowGrat->ItemIndex() >= 0)
    GM->SetShowGrat(static_cast<TShowGrat>(RGShowGrat->ItemIndex()));
}

// Head length applies only to arrows (items 4 and 5). Angle applies to arrows and to the triangle
// (item 2).
void TFrmMap::RGLMTypeClick(TObject*)
{
  const int i = RGLMType->ItemIndex();
  const bool arrow = i == 4 || i == 5;
  SBarHead->SetEnabled(arrow);
  NLabHeadSize->SetEnabled(arrow);
  SBarAngle->SetEnabled(arrow || i == 2);
  NLabAngle->SetEnabled(arrow || i == 2);
}

// These labels only mirror the bars; GMMouseDown reads the bar positions themselves when a
// landmark is added.
void TFrmMap::SBarSizeChange(TObject*)
{
  NLabLMSize->SetLabValue(SBarSize->Position());
}

void TFrmMap::SBarHeadChange(TObject*)
{
  NLabHeadSize->SetLabValue(SBarHead->Position());
}

void TFrmMap::SBarAngleChange(TObject*)
{
  NLabAngle->SetLabValue(SBarAngle->Position());
}

// ---- Modes -----------------------------------------------------------------------------------

void TFrmMap::SBAddCalibClick(TObject*)
{
  // ApplyMouseAction reads the Down state as it is after this click. While adding, the cursor is a
  // cross and the graticule goes to points and lines through its own handler, so the radio group
  // and the map agree.
  ApplyMouseAction();
  if (SBAddCalib->Down()) {
    GM->SetCursor(crCross);
    RGShowGrat->SetItemIndex(3);
    RGShowGratClick(RGShowGrat);
  } else {
    GM->SetCursor(crDefault);
  }
}

void TFrmMap::SBRemoveCalibClick(TObject*)
{
  ApplyMouseAction();
  GM->SetCursor(crDefault);
}

void TFrmMap::SBMoveCalibPointClick(TObject*)
{
  // Moving works by dragging, so panning is turned off and the list shows maNone. Store Map is
  // enabled because a drag will change the calibration.
  ApplyMouseAction();
  if (!SBMoveCalibPoint->Down())
    return;
  // The list and the map are both set here; the map's action is not left to follow the list.
  CBoxMouseAct->SetItemIndex(0);
  GM->SetMouseAction(maNone);
  BButStoreMap->SetEnabled(true);
}

void TFrmMap::SBAddLandmarkClick(TObject*)
{
  ApplyMouseAction();
  SBRemoveLM->SetEnabled(true);
}

void TFrmMap::SBOopsClick(TObject*)
{
  // One restore per removal: the button disables itself until the next removal click enables it.
  calibUnsaved_ = true;
  GM->RestoreLastDeletedCalPoint();
  SBOops->SetEnabled(false);
}

// ---- Zoom -----------------------------------------------------------------------------------

void TFrmMap::Zoom(double magnification)
{
  // The image pixel under the control's centre is taken before the change and brought back to the
  // centre after, so zooming keeps the view's middle in place. Painting is suppressed between the
  // two steps, and the label reads the map's magnification back rather than the argument.
  const TPoint centre = GM->ControlToMapImage(TPoint{GM->Width() / 2, GM->Height() / 2});
  GM->SetSuppressPaint(true);
  GM->SetMagnification(magnification);
  GM->BringMapPixelToCenter(centre);
  GM->SetSuppressPaint(false);
  NLabMag->SetLabValue(GM->Magnification());
}

void TFrmMap::SBZoomInClick(TObject*)
{
  Zoom(GM->Magnification() * kZoomStep);
}

void TFrmMap::SBZoomOutClick(TObject*)
{
  Zoom(GM->Magnification() / kZoomStep);
}

void TFrmMap::NLabMagClick(TObject*)
{
  // Clicking the magnification label resets the view to 1.
  Zoom(1);
}

void TFrmMap::GMZoomPan(TObject*)
{
  NLabMag->SetLabValue(GM->Magnification());
}

// ---- The mouse on the map ----------------------------------------------------------------------

void TFrmMap::MoveNearestCalibPoint(const TPoint& p)
{
  // Edits a copy of the calibration data and writes it back, then recalculates. The nearest point
  // is found by squared distance. The parabolic model uses points on graticule lines, and every
  // other model uses the calibration quads; both arrays start at index 1.
  TCalibData d = GM->CalibData();
  auto dist2 = [&](const TPoint& q) {
    const double dx = static_cast<double>(q.X) - p.X, dy = static_cast<double>(q.Y) - p.Y;
    return dx * dx + dy * dy;
  };
  // The strict < keeps the first of equal distances. For example, with p at (10,10), a point at
  // (13,14) scores 25 and one at (7,10) scores 9, so the second is moved.
  double best = std::numeric_limits<double>::max();
  if (GM->CalibModel() == cmParabolicIp) {
    TPoint* nearest = nullptr;
    for (int i = 1; i <= d.NumGratLines; ++i)
      for (int k = 1; k <= d.GratLines[i].NumPoints; ++k)
        if (dist2(d.GratLines[i].Points[k]) < best) {
          best = dist2(d.GratLines[i].Points[k]);
          nearest = &d.GratLines[i].Points[k];
        }
    if (!nearest)
      return;  // no point to move
    *nearest = p;
  } else {
    TCalQuad* nearest = nullptr;
    for (int i = 1; i <= d.NumCalQuads; ++i)
      if (dist2(TPoint{d.CalQuads[i].X, d.CalQuads[i].Y}) < best) {
        best = dist2(TPoint{d.CalQuads[i].X, d.CalQuads[i].Y});
        nearest = &d.CalQuads[i];
      }
    if (!nearest)
      return;
    nearest->X = p.X;
    nearest->Y = p.Y;
  }
  calibUnsaved_ = true;
  GM->SetCalibData(d);
  GM->RecalcCalibration();
}

void TFrmMap::GMMouseMove(TObject*, TShiftState shift, int x, int y)
{
  // Mouse coordinates are converted to image pixels before any use.
  const TPoint p = GM->ControlToMapImage(TPoint{x, y});
  // The point moves first, so that the labels show the new calibration.
  if ((shift & ssLeft) && SBMoveCalibPoint->Down())
    MoveNearestCalibPoint(p);
  ShowPosition(p);
}

void TFrmMap::GMMouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
  // Uses the map's last click position, not the x and y arguments.
  const TPoint p = GM->LastMClickPos();
  if (SBAddCalib->Down()) {
    // The dialog asks for what the map's model takes.
    const bool graticule = GM->CalibModel() == cmParabolicIp;
    dialog_->NIOLat->SetVisible(!graticule);
    dialog_->LblLatit->SetVisible(!graticule);
    dialog_->RGGratType->SetVisible(graticule);
    if (graticule)
      dialog_->RGGratTypeClick(dialog_->RGGratType);
    else
      dialog_->LblLongLat->SetCaption("Longitude");
    // Each point is typed afresh, not appended to the last one's values.
    dialog_->NIOLat->SetEditText("");
    dialog_->NIOVal->SetEditText("");
    if (dialog_->ShowModal() != mrOk)
      return;
    // Item 1 of the dialog's type group adds a parallel, and any other item a meridian. The
    // clicked image pixel becomes the point's position.
    if (graticule)
      GM->AddCalibPoint(dialog_->RGGratType->ItemIndex() == 1 ? gtlParallel : gtlMeridian,
                        dialog_->NIOVal->GetLabValue(), p.X, p.Y);
    else
      GM->AddCalibPoint(dialog_->NIOLat->GetLabValue(), dialog_->NIOVal->GetLabValue(), p.X, p.Y);
    calibUnsaved_ = true;
    BButStoreMap->SetEnabled(true);
    return;
  }
  if (SBRemoveCalib->Down()) {
    // Only an actual removal marks the calibration unsaved, but Store Map and Oops are enabled
    // after every click in this mode.
    if (GM->RemoveCalibPoint(p.X, p.Y))
      calibUnsaved_ = true;
    BButStoreMap->SetEnabled(true);
    SBOops->SetEnabled(true);
    return;
  }
  bool validLat = false, validLong = false;
  const double lat = GM->CalcLatitude(p, validLat);
  const double lon = GM->CalcLongitude(p, validLong);
  if (SBAddLandmark->Down() && validLat && validLong) {
    // Every landmark placed here gets the identifier TEST and the current time. Its shape,
    // colours, size, transparency, angle and head length come from the panel.
    TLMIdentifier name = "TEST";
    GM->AddLandMark(lat, lon, 0, static_cast<TLandMarkElement>(RGLMType->ItemIndex()), 0, name, Now(),
                    0, CSelForegnd->GetSelColor(), CSelBackGnd->GetSelColor(), SBarSize->Position(),
                    CBoxTransp->Checked(), SBarAngle->Position(), SBarHead->Position());
    landmarksUnsaved_ = true;
    return;
  }
  if (SBRemoveLM->Down() && validLat && validLong) {
    // A result above zero counts as a removal. Once no landmarks remain, the remove mode is
    // released and the mouse action from the list comes back.
    if (GM->RemoveLandMark(lat, lon, -1) > 0)
      landmarksUnsaved_ = true;
    if (GM->NumLandMarks() == 0) {
      SBRemoveLM->SetDown(false);
      ApplyMouseAction();
    }
  }
}

}  // namespace vrk

/*
 * Builds and drives the rotating-points window. The constructor lays out the display, angle bars,
 * number labels, option controls, popup menu, dialogs and timer, then binds each event to a member
 * handler through a lambda. FormShow fills the display with two random clusters of marks. The
 * angle bars set the view and echo their value; a timer turns two angles onward from where the
 * last left-button drag left them. In the Info mouse mode a left click recolours the nearest point
 * and shows its coordinates in FrmInfo until the button is released.
 */
#include "demos/spindemo/mainform.h"
#include "demos/common/demoapp.h"

#include "demos/spindemo/frminfo.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// With steps of 0.97 and 0.67 degrees per tick, the nominal 50 ticks a second turn the first angle
// about 48.5 and the second about 33.5 degrees a second.
constexpr unsigned kAutoRotInterval = 20;  // milliseconds between steps
// A picked point shows this colour while the mouse button is held; its own colour is kept in
// selectedColor_ and put back on release.
constexpr TColor kPickedColor = 0x0000FF;

// Makes a horizontal bar 17 pixels high. SetParams takes the start position first, then min and
// max, so (…, 0, 360, 170) gives a 0..360 bar starting at 170.
TScrollBar* PlaceBar(TForm& form, TWinControl* parent, int left, int top, int width, int min, int max, int position)
{
  auto* bar = Place<TScrollBar>(form, parent, left, top, width, 17);
  bar->SetParams(position, min, max);
  return bar;
}

// Integer labels get a 25-pixel left text space, the others 50. The value field gets what is left
// less 3: a 96-wide integer label gets 96 - 25 - 3 = 68, and the 166-wide magnification label gets
// 166 - 50 - 3 = 113.
TNumLab* PlaceNumLab(TForm& form, int left, int top, int width, const std::string& leftText, TDisplay display,
                     double value)
{
  auto* label = Place<TNumLab>(form, &form, left, top, width, 22);
  label->SetDisplayType(display);
  label->SetLeftText(leftText);
  label->SetLeftSpace(display == dtInt ? 25 : 50);
  label->SetLabelWidth(width - label->LeftSpace() - 3);  // the field's frame lies past it
  label->SetLabValue(value);
  return label;
}

// The item is owned by the form and hung under parent. Parent is the popup's root item list for
// top-level entries, or Copy1 for the submenu entries.
TMenuItem* MenuItem(TForm& form, TMenuItem* parent, const std::string& name, const std::string& caption)
{
  auto* item = new TMenuItem(&form);
  item->SetName(name);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

// Each turn reduced by 360 once past a full turn.
double Advance(double angle, double step)
{
  // One subtraction is enough because each step is under one degree. For example 359.5 + 0.97 =
  // 360.47 becomes 0.47, while exactly 360 is kept as is.
  angle += step;
  return angle > 360 ? angle - 360 : angle;
}

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("Form1");
  SetCaption("3D Rotation of Data");
  SetClientWidth(674);
  SetClientHeight(507);
  // The controls keep their places: below their extent they would be cut.
  SetConstraints({674, 481, 0, 0});
  SetColor(clSilver);

  Label1 = Place<TLabel>(*this, this, 8, 8, 457, 16);
  Label1->SetCaption("left click and drag the mouse cursor in the image below");
  Label2 = Place<TLabel>(*this, this, 8, 26, 457, 16);
  Label2->SetCaption("right click into image below to change mouse options");

  Rot3D1 = Place<TRot3D>(*this, this, 8, 48, 457, 345);
  Rot3D1->SetName("Rot3D1");
  Rot3D1->Font()->SetName("Arial");
  Rot3D1->Font()->SetColor(clRed);
  Rot3D1->SetAllocSize(1000);
  Rot3D1->SetCentX(240);
  Rot3D1->SetCentY(170);
  Rot3D1->SetColorFrame(clOlive);
  Rot3D1->SetColodAdive(0xFFF8E0);
  Rot3D1->SetColorScheme(csBWG);
  Rot3D1->SetColorCubeFrame(clMaroon);
  Rot3D1->SetColorCubeHidLin(0xDADADA);
  Rot3D1->SetColorCubeFaceLow(0xEEEEFF);
  Rot3D1->SetColorCubeFaceHigh(0xFCFCFF);
  Rot3D1->SetIsoMetric(false);
  Rot3D1->SetAutoOrigin(true);
  Rot3D1->SetAutoScale(true);
  Rot3D1->SetFrameStyle(fsEmbossed);
  Rot3D1->SetMagnification(0.8);
  Rot3D1->SetMouseAction(maRotate);
  Rot3D1->SetMouseRot3Axes(true);
  Rot3D1->SetBoundBoxStyle(bbFaces);
  Rot3D1->SetBoundBoxSize(700);
  Rot3D1->SetAxDir(adLeftHanded);
  Rot3D1->SetAxSize(700);
  Rot3D1->SetAxNameX("F1");
  Rot3D1->SetAxNameY("F2");
  Rot3D1->SetAxNameZ("F3");
  Rot3D1->SetShowAxes(true);
  Rot3D1->SetTextFontStyle(fsBold | fsUnderline);
  Rot3D1->SetTextMarkSize(10);
  // The angle bars below start at 170, 350 and 15. 350 is -10 + 360, so bars, labels and view
  // agree on the 0..360 scale.
  Rot3D1->SetViewAngles(170, -10, 15);
  Rot3D1->SetOriginX(5);
  Rot3D1->SetOriginY(5);
  Rot3D1->SetOriginZ(1);

  SBAngX = PlaceBar(*this, this, 112, 404, 353, 0, 360, 170);
  SBAngY = PlaceBar(*this, this, 112, 430, 353, 0, 360, 350);
  SBAngZ = PlaceBar(*this, this, 112, 456, 353, 0, 360, 15);
  NLabAlpha = PlaceNumLab(*this, 8, 401, 96, "X:", dtInt, 170);
  NLabBeta = PlaceNumLab(*this, 8, 427, 96, "Y:", dtInt, 350);
  NLabGamma = PlaceNumLab(*this, 8, 453, 96, "Z:", dtInt, 15);

  // Position 20 gives a magnification of 1 - 20/100 = 0.8, the value set on the display above and
  // shown by NumLab4.
  ScrollBar4 = Place<TScrollBar>(*this, this, 473, 48, 17, 345);
  ScrollBar4->SetKind(sbVertical);
  ScrollBar4->SetBounds(473, 48, 17, 345);
  ScrollBar4->SetParams(20, 0, 100);
  NumLab4 = PlaceNumLab(*this, 500, 48, 166, "Magnf.", dtFixP, 0.8);
  NumLab4->SetPrecision(2);

  // GroupIndex with AllowAllUp lets the button stay down and come up again. Both SBAutoRotClick
  // and the timer read Down() to decide whether to turn.
  SBAutoRot = Place<TSpeedButton>(*this, this, 500, 80, 166, 26);
  SBAutoRot->SetCaption("Auto Rotation");
  SBAutoRot->SetGroupIndex(99);
  SBAutoRot->SetAllowAllUp(true);

  RadioGroup1 = Place<TGroupBox>(*this, this, 500, 114, 166, 112);
  RadioGroup1->SetCaption(" Bounding Box ");
  RadioButton1 = Place<TRadioButton>(*this, RadioGroup1, 10, 20, 150, 20);
  RadioButton1->SetCaption("No Bounding Box");
  RadioButton2 = Place<TRadioButton>(*this, RadioGroup1, 10, 42, 150, 20);
  RadioButton2->SetCaption("Wire Frame");
  RadioButton3 = Place<TRadioButton>(*this, RadioGroup1, 10, 64, 150, 20);
  RadioButton3->SetCaption("Transparent Cube");
  // Checked to match the bbFaces style set on the display.
  RadioButton3->SetChecked(true);
  SBBBSize = PlaceBar(*this, RadioGroup1, 10, 88, 146, 0, 1000, 400);
  SBBBSize->SetHint("size of the bounding box");
  SBBBSize->SetShowHint(true);

  CheckBox1 = Place<TCheckBox>(*this, this, 500, 236, 166, 20);
  CheckBox1->SetCaption("Axes Visible");
  CheckBox1->SetChecked(true);
  // Starts at 700, the axis size set on the display.
  SBAxSize = PlaceBar(*this, this, 500, 258, 166, 0, 1000, 700);
  SBAxSize->SetHint("length of the axes");
  SBAxSize->SetShowHint(true);
  CBIsoMetric = Place<TCheckBox>(*this, this, 500, 284, 166, 20);
  CBIsoMetric->SetCaption("Isometric Axes");

  RGCoordSystem = Place<TRadioGroup>(*this, this, 500, 312, 166, 72);
  RGCoordSystem->SetCaption(" Coordinate System ");
  RGCoordSystem->Items()->Add("Left Handed");
  RGCoordSystem->Items()->Add("Right Handed");
  RGCoordSystem->SetItemIndex(0);

  BButPrintit = Place<TButton>(*this, this, 500, 404, 80, 28);
  BButPrintit->SetCaption("Print It");
  BButExit = Place<TButton>(*this, this, 586, 404, 80, 28);
  BButExit->SetCaption("Exit");

  // Rotate, Zoom, Pan and Info set the display's mouse action. Copy holds a submenu of four export
  // items.
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  Rotate1 = MenuItem(*this, PopupMenu1->Items(), "Rotate1", "Rotate");
  Zoom1 = MenuItem(*this, PopupMenu1->Items(), "Zoom1", "Zoom");
  Pan1 = MenuItem(*this, PopupMenu1->Items(), "Pan1", "Pan");
  Copy1 = MenuItem(*this, PopupMenu1->Items(), "Copy1", "Copy");
  ToClipboard1 = MenuItem(*this, Copy1, "ToClipboard1", "To Clipboard");
  ToBMPFile1 = MenuItem(*this, Copy1, "ToBMPFile1", "To BMP File");
  ToClipBdWMF = MenuItem(*this, Copy1, "ToClipBdWMF", "To WMF");
  ToFigure1 = MenuItem(*this, Copy1, "ToFigure1", "To SVG, PDF or PNG File");
  Info1 = MenuItem(*this, PopupMenu1->Items(), "Info1", "Info");
  Rot3D1->SetPopupMenu(PopupMenu1);

  SaveDialog1 = new TSaveDialog(this);
  PrintDialog1 = new TPrintDialog(this);
  PrintDialog1->SetOptions(poPrintToFile);
  // Created disabled; only SBAutoRotClick switches it on.
  AutoRotTimer = new TTimer(this);
  AutoRotTimer->SetEnabled(false);
  AutoRotTimer->SetInterval(kAutoRotInterval);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& action) { FormClose(s, action); };
  SBAngX->OnChange = [this](TObject* s) { SBAngXChange(s); };
  SBAngY->OnChange = [this](TObject* s) { SBAngYChange(s); };
  SBAngZ->OnChange = [this](TObject* s) { SBAngZChange(s); };
  ScrollBar4->OnChange = [this](TObject* s) { ScrollBar4Change(s); };
  Rot3D1->OnMouseMove = [this](TObject* s, TShiftState shift, int x, int y) { Rot3D1MouseMove(s, shift, x, y); };
  Rot3D1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
    Rot3D1MouseDown(s, b, shift, x, y);
  };
  Rot3D1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
    Rot3D1MouseUp(s, b, shift, x, y);
  };
  SBAutoRot->OnClick = [this](TObject* s) { SBAutoRotClick(s); };
  AutoRotTimer->OnTimer = [this](TObject* s) { AutoRotTimerTimer(s); };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  BButPrintit->OnClick = [this](TObject* s) { BButPrintitClick(s); };
  RadioButton1->OnClick = [this](TObject* s) { RadioButton1Click(s); };
  RadioButton2->OnClick = [this](TObject* s) { RadioButton2Click(s); };
  RadioButton3->OnClick = [this](TObject* s) { RadioButton3Click(s); };
  SBBBSize->OnChange = [this](TObject* s) { SBBBSizeChange(s); };
  SBAxSize->OnChange = [this](TObject* s) { SBAxSizeChange(s); };
  CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
  CBIsoMetric->OnClick = [this](TObject* s) { CBIsoMetricClick(s); };
  RGCoordSystem->OnClick = [this](TObject* s) { RGCoordSystemClick(s); };
  Rotate1->OnClick = [this](TObject* s) { Rotate1Click(s); };
  Zoom1->OnClick = [this](TObject* s) { Zoom1Click(s); };
  Pan1->OnClick = [this](TObject* s) { Pan1Click(s); };
  Info1->OnClick = [this](TObject* s) { Info1Click(s); };
  ToClipboard1->OnClick = [this](TObject* s) { ToClipboard1Click(s); };
  ToBMPFile1->OnClick = [this](TObject* s) { ToBMPFile1Click(s); };
  // The only handler written inline; it goes through the shared SaveFigureWithDialog with the
  // display.
  ToFigure1->OnClick = [this](TObject*) { SaveFigureWithDialog(*SaveDialog1, *Rot3D1); };
  ToClipBdWMF->OnClick = [this](TObject* s) { ToClipBdWMFClick(s); };
  EndLoading();
}

// Stops the timer so no further tick turns the display while the form is being torn down.
TForm1::~TForm1() { AutoRotTimer->SetEnabled(false); }

void TForm1::FormShow(TObject*)
{
  Rot3D1->SetDrawColor(0xFF0000);
  for (int i = 0; i < 100; ++i) {
    const double x = 200 * Random();
    const double y = (50 * Random() + x) * 0.1;
    const double z = 30 * Random() + (x + y) * (x + y) / 1400;
    Rot3D1->AddMark(x, y, z, 16);
  }
  Rot3D1->SetDrawColor(0x008000);
  // The second cluster is a small block of 50 marks in size 12, with x from 2, y from 10 and z
  // from 120 upward.
  for (int i = 0; i < 50; ++i) {
    const double x = 7 * Random() + 2;
    const double y = 3 * Random() + 10;
    const double z = 30 * Random() + 120;
    Rot3D1->AddMark(x, y, z, 12);
  }
  // Called once after all 150 marks are added, the same order the mouse handlers keep after
  // changing a point's colour.
  Rot3D1->MakeDisplayList();
  // With no pick recorded, a mouse release changes nothing.
  selected_ = -1;
}

// The rotation must not outlive the window it turns.
void TForm1::FormClose(TObject*, TCloseAction&) { StopAutoRotation(); }

// The bar position is both the view angle and the label value; the Y and Z handlers below do the
// same for their axes.
void TForm1::SBAngXChange(TObject*)
{
  Rot3D1->SetViewAngleX(SBAngX->Position());
  NLabAlpha->SetLabValue(SBAngX->Position());
}

void TForm1::SBAngYChange(TObject*)
{
  Rot3D1->SetViewAngleY(SBAngY->Position());
  NLabBeta->SetLabValue(SBAngY->Position());
}

void TForm1::SBAngZChange(TObject*)
{
  Rot3D1->SetViewAngleZ(SBAngZ->Position());
  NLabGamma->SetLabValue(SBAngZ->Position());
}

void TForm1::ScrollBar4Change(TObject*)
{
  // The label shows the value read back from the display rather than the computed one; position 50
  // gives 1 - 0.5 = 0.5.
  Rot3D1->SetMagnification(1 - ScrollBar4->Position() / 100.0);
  NumLab4->SetLabValue(Rot3D1->Magnification());
}

void TForm1::Rot3D1MouseMove(TObject*, TShiftState shift, int, int)
{
  // Only a left-button drag updates the angles. Auto rotation then continues from the view that
  // drag produced instead of jumping back.
  if ((shift & ssLeft) == 0)
    return;
  autoAngle1_ = Rot3D1->ViewAngleX();
  autoAngle2_ = Rot3D1->ViewAngleY();
}

// On release the view returns to the angles on the three bars, which auto rotation never moves.
void TForm1::SBAutoRotClick(TObject*)
{
  if (SBAutoRot->Down()) {
    AutoRotTimer->SetEnabled(true);
    return;
  }
  AutoRotTimer->SetEnabled(false);
  Rot3D1->SetViewAngles(SBAngX->Position(), SBAngY->Position(), SBAngZ->Position());
}

void TForm1::AutoRotTimerTimer(TObject*)
{
  // A tick that finds the button up switches the timer off instead of turning the view.
  if (!SBAutoRot->Down()) {
    AutoRotTimer->SetEnabled(false);
    return;
  }
  autoAngle1_ = Advance(autoAngle1_, 0.97);
  autoAngle2_ = Advance(autoAngle2_, 0.67);
  // During auto rotation the third angle is held at 90 and only the first two advance.
  Rot3D1->SetViewAngles(autoAngle1_, autoAngle2_, 90);
}

// Switches off the timer and raises the button, so neither the next tick nor a click sees auto
// rotation as active.
void TForm1::StopAutoRotation()
{
  AutoRotTimer->SetEnabled(false);
  SBAutoRot->SetDown(false);
}

void TForm1::BButExitClick(TObject*)
{
  // Auto rotation is stopped before Close; FormClose does the same for other ways of closing.
  StopAutoRotation();
  Close();
}

void TForm1::BButPrintitClick(TObject*)
{
  // Printing happens only when the print dialog is confirmed.
  if (PrintDialog1->Execute())
    Rot3D1->PrintIt(false, false, 1);
}

void TForm1::RadioButton1Click(TObject*) { Rot3D1->SetBoundBoxStyle(bbNone); }
void TForm1::RadioButton2Click(TObject*) { Rot3D1->SetBoundBoxStyle(bbFrame); }
void TForm1::RadioButton3Click(TObject*) { Rot3D1->SetBoundBoxStyle(bbFaces); }
void TForm1::SBBBSizeChange(TObject*) { Rot3D1->SetBoundBoxSize(SBBBSize->Position()); }
void TForm1::SBAxSizeChange(TObject*) { Rot3D1->SetAxSize(SBAxSize->Position()); }
void TForm1::CheckBox1Click(TObject*) { Rot3D1->SetShowAxes(CheckBox1->Checked()); }
void TForm1::CBIsoMetricClick(TObject*) { Rot3D1->SetIsoMetric(CBIsoMetric->Checked()); }

void TForm1::RGCoordSystemClick(TObject*)
{
  // The item index is cast straight to TAxDir, so the items must stay in the order of TAxDir's
  // values. An index of -1, meaning no item is selected, is ignored.
  if (RGCoordSystem->ItemIndex() >= 0)
    Rot3D1->SetAxDir(static_cast<TAxDir>(RGCoordSystem->ItemIndex()));
}

void TForm1::Rotate1Click(TObject*) { Rot3D1->SetMouseAction(maRotate); }
void TForm1::Zoom1Click(TObject*) { Rot3D1->SetMouseAction(maZoom); }
void TForm1::Pan1Click(TObject*) { Rot3D1->SetMouseAction(maPan); }
// maNone is the only mode in which Rot3D1MouseDown picks points.
void TForm1::Info1Click(TObject*) { Rot3D1->SetMouseAction(maNone); }

void TForm1::ToClipboard1Click(TObject*) { Rot3D1->CopyToClipboard(false); }

void TForm1::ToBMPFile1Click(TObject*)
{
  // The pattern preselects bitmap files in the dialog; a cancelled dialog writes nothing.
  SaveDialog1->SetFileName("*.bmp");
  if (SaveDialog1->Execute())
    Rot3D1->CopyToBMP(SaveDialog1->FileName(), false);
}

void TForm1::ToClipBdWMFClick(TObject*)
{
  // The same dialog is reused, now preset to the metafile pattern.
  SaveDialog1->SetFileName("*.wmf");
  if (SaveDialog1->Execute())
    Rot3D1->CopyToWMF(SaveDialog1->FileName(), false);
}

void TForm1::Rot3D1MouseDown(TObject*, TMouseButton button, TShiftState, int x, int y)
{
  // Picking only works in the Info mode and with the left button; in the other modes the display's
  // own drag handling is left alone.
  if (Rot3D1->MouseAction() != maNone || button != mbLeft)
    return;
  double dist = 0;
  // A negative result means no point was found, and nothing changes. dist receives the distance
  // but is not used afterwards.
  const int found = Rot3D1->FindNearestPoint(x, y, dist, kRot3DAnyKind);
  if (found < 0)
    return;
  selected_ = found;
  TRot3DPoint point;
  Rot3D1->GetDataPoint(found, point);
  // The point's own colour is stored before it is overwritten, so Rot3D1MouseUp can put it back.
  selectedColor_ = point.Color;
  point.Color = kPickedColor;
  Rot3D1->SetDataPoint(found, point);
  // The display list is rebuilt so the new colour appears.
  Rot3D1->MakeDisplayList();
  // Without a coordinates window the point is still highlighted, but no coordinates are shown.
  if (FrmInfo == nullptr)
    return;
  // x and y are relative to the display. Adding the form's Left and Top plus 30 places the window
  // a little right of and below the clicked spot.
  FrmInfo->SetBounds(Left() + x + 30, Top() + y + 30, FrmInfo->Width(), FrmInfo->Height());
  FrmInfo->NLXCoord->SetLabValue(point.X);
  FrmInfo->NLYCoord->SetLabValue(point.Y);
  FrmInfo->NLZCoord->SetLabValue(point.Z);
  FrmInfo->Show();
}

// The colour saved at mouse down is put back and the display list rebuilt, undoing the highlight.
void TForm1::Rot3D1MouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
  if (selected_ < 0)
    return;
  TRot3DPoint point;
  Rot3D1->GetDataPoint(selected_, point);
  point.Color = selectedColor_;
  Rot3D1->SetDataPoint(selected_, point);
  Rot3D1->MakeDisplayList();
  if (FrmInfo != nullptr)
    FrmInfo->Hide();
}

}  // namespace vrk

/*
 * Tests the 3D rotation demo form, with a TFrmInfo window attached as its FrmInfo. The fixture
 * seeds the random generator, creates both forms, links them and calls FormShow, which fills the
 * display with its 150 points. It also makes a temporary folder per process for exports. RunUntil
 * pumps the platform's event loop so that real timers fire. ClickOn and ChooseFromPopup feed mouse
 * events straight into controls; the popup hook answers the menu with a given item instead of
 * showing it. Several tests call form handlers such as AutoRotTimerTimer directly to step the
 * rotation one tick at a time.
 */
#include "demos/spindemo/frminfo.h"
#include "demos/spindemo/mainform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "common/form_checks.h"
#include "platform/clipbrd.h"
#include "platform/printers.h"
#include "platform/sysutils.h"

using namespace vrk;

namespace {

namespace fs = std::filesystem;

// Handles events until done() or the time is up; false on time-out.
bool RunUntil(const std::function<bool()>& done, int milliseconds = 2000)
{
  // The deadline is fixed once. done() is checked before each round, so a condition that already
  // holds returns true without processing any events.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    // ProcessMessages lets queued events and timer ticks run, and the 2 ms sleep keeps the wait
    // from spinning the processor.
    Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A press and release of the left button in the middle of the control.
void ClickOn(TControl& control)
{
  const int x = control.Width() / 2, y = control.Height() / 2;
  control.HandleMouseDown(mbLeft, ssLeft, x, y);
  // The release carries an empty shift state, since the button is no longer held.
  control.HandleMouseUp(mbLeft, 0, x, y);
}

class SpinDemo : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A fixed seed makes the random clouds the same on every run.
    SetRandSeed(4711);
    form_ = std::make_unique<TForm1>(nullptr);
    info_ = std::make_unique<TFrmInfo>(nullptr);
    form_->FrmInfo = info_.get();
    form_->FormShow(form_.get());
    // The process id in the name keeps parallel runs apart, and remove_all clears anything a
    // crashed run left behind.
    dir_ = fs::temp_directory_path() / ("vrk_spindemo_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out.d");
  }
  void TearDown() override
  {
    // form_ goes first because it holds a raw pointer to info_.
    form_.reset();
    info_.reset();
    // The printer's output file is cleared so that later tests do not print into the folder that
    // is removed next.
    Printer().SetOutputFileName("");
    fs::remove_all(dir_);
  }
  TRot3D& Rot() { return *form_->Rot3D1; }
  TRot3DPoint Point(int index)
  {
    TRot3DPoint p;
    Rot().GetDataPoint(index, p);
    return p;
  }
  // Right click into the display, answered by choosing the item.
  void ChooseFromPopup(TMenuItem* item)
  {
    // The hook stands in for the shown menu: it checks that the menu is PopupMenu1 and returns
    // item as the user's choice. A null item means that nothing was chosen.
    TPopupMenuHookScope hook([&](TPopupMenu& menu, int, int) {
      EXPECT_EQ(&menu, form_->PopupMenu1);
      return item;
    });
    // 100,100 lies inside the display, so the right click opens its popup menu.
    Rot().HandleMouseDown(mbRight, ssRight, 100, 100);
    Rot().HandleMouseUp(mbRight, 0, 100, 100);
  }

  std::unique_ptr<TForm1> form_;
  std::unique_ptr<TFrmInfo> info_;
  fs::path dir_;
};

TEST_F(SpinDemo, FormComesUpWithItsSettings)
{
  TForm1& f = *form_;
  EXPECT_EQ(f.Caption(), "3D Rotation of Data");
  EXPECT_EQ(f.Width(), 674);
  EXPECT_EQ(f.Height(), 507);
  // The display is 457 by 345 pixels, the sizes that the clipboard copy and the drag arithmetic
  // below rely on.
  EXPECT_EQ(Rot().BoundsRect(), Bounds(8, 48, 457, 345));
  EXPECT_EQ(Rot().CentX(), 240);
  EXPECT_EQ(Rot().CentY(), 170);
  EXPECT_TRUE(Rot().MouseRot3Axes());
  EXPECT_EQ(Rot().BoundBoxSize(), 700);
  EXPECT_EQ(Rot().AxNameX() + Rot().AxNameY() + Rot().AxNameZ(), "F1F2F3");
  EXPECT_EQ(Rot().TextFontStyle(), static_cast<TFontStyles>(fsBold | fsUnderline));
  EXPECT_DOUBLE_EQ(Rot().ViewAngleY(), -10);
  EXPECT_EQ(f.SBAngX->Position(), 170);
  EXPECT_EQ(f.SBAngY->Position(), 350);
  EXPECT_EQ(f.SBAngZ->Position(), 15);
  EXPECT_DOUBLE_EQ(f.NLabBeta->Value(), 350);
  EXPECT_EQ(f.ScrollBar4->Position(), 20);
  EXPECT_DOUBLE_EQ(f.NumLab4->Value(), 0.8);
  EXPECT_TRUE(f.RadioButton3->Checked());
  EXPECT_TRUE(f.CheckBox1->Checked());
  EXPECT_EQ(f.RGCoordSystem->ItemIndex(), 0);
  EXPECT_EQ(Rot().PopupMenu(), f.PopupMenu1);
  EXPECT_EQ(f.PopupMenu1->Items()->Count(), 5);
  // Four entries sit under the Copy item.
  EXPECT_EQ(f.Copy1->Count(), 4);  // clipboard, BMP, WMF, and SVG, PDF or PNG
  EXPECT_FALSE(f.AutoRotTimer->Enabled());
  EXPECT_EQ(info_->Width(), 118);
  EXPECT_EQ(info_->BorderStyle(), bsNone);
}

TEST_F(SpinDemo, TabReachesAutoRotationAndTheBoxChoicesAndEachShowsItsFocus)
{
  TForm1& form = *form_;
  std::vector<TWinControl*> lap;
  EXPECT_TRUE(testsupport::EveryTabStopShowsItsFocus(form, lap));
  // Each of these controls must be met exactly once in one Tab lap.
  for (TWinControl* c : std::vector<TWinControl*>{form.Rot3D1, form.SBAutoRot, form.RadioButton3, form.CheckBox1,
                                                 form.CBIsoMetric, form.RGCoordSystem, form.BButExit})
    EXPECT_EQ(std::count(lap.begin(), lap.end(), c), 1) << c->ClassName();
  // Each radio group is one stop, at its checked button, as the coordinate
  // system's group is.
  for (TWinControl* c : std::vector<TWinControl*>{form.RadioButton1, form.RadioButton2})
    EXPECT_EQ(std::count(lap.begin(), lap.end(), c), 0) << c->Name();
  // Space starts the rotation as a click does.
  form.SBAutoRot->SetFocus();
  // HandleKeyDown takes the key by reference and may change it, so a variable is needed and is
  // reset to VK_SPACE before the second press.
  std::uint16_t space = VK_SPACE;
  form.SBAutoRot->HandleKeyDown(space, 0);
  EXPECT_TRUE(form.SBAutoRot->Down());
  EXPECT_TRUE(form.AutoRotTimer->Enabled());
  form.SBAutoRot->HandleKeyDown(space = VK_SPACE, 0);
  EXPECT_FALSE(form.AutoRotTimer->Enabled());
  form.Hide();
}

TEST_F(SpinDemo, ShowingTheFormMakesTheTwoClouds)
{
  ASSERT_EQ(Rot().RecordCount(), 150);
  EXPECT_EQ(Rot().DisplayEntryCount(), 150);
  for (int i = 0; i < 150; ++i) {
    const TRot3DPoint p = Point(i);
    // The first 100 points are the red cloud with mark 16, and the last 50 are the green block
    // with mark 12.
    if (i < 100) {
      EXPECT_EQ(p.Color, static_cast<TColor>(0xFF0000));
      EXPECT_EQ(p.Mark, 16);
      EXPECT_TRUE(p.X >= 0 && p.X < 200) << i;
      EXPECT_TRUE(p.Y >= 0.1 * p.X && p.Y < 0.1 * p.X + 5) << i;
      // For X = 100, Y = 12 the bowl is 112² / 1400 ≈ 8.96, so Z must lie in [8.96, 38.96).
      const double bowl = (p.X + p.Y) * (p.X + p.Y) / 1400;
      EXPECT_TRUE(p.Z >= bowl && p.Z < bowl + 30) << i;
    } else {
      EXPECT_EQ(p.Color, static_cast<TColor>(0x008000));
      EXPECT_EQ(p.Mark, 12);
      EXPECT_TRUE(p.X >= 2 && p.X < 9 && p.Y >= 10 && p.Y < 13 && p.Z >= 120 && p.Z < 150) << i;
    }
  }
  EXPECT_EQ(form_->SelectedRecord(), -1);
}

TEST_F(SpinDemo, ScrollBarsTurnAndZoomTheDisplayAndShowTheirValues)
{
  TForm1& f = *form_;
  f.SBAngX->SetPosition(200);
  f.SBAngY->SetPosition(45);
  f.SBAngZ->SetPosition(300);
  EXPECT_DOUBLE_EQ(Rot().ViewAngleX(), 200);
  EXPECT_DOUBLE_EQ(Rot().ViewAngleY(), 45);
  EXPECT_DOUBLE_EQ(Rot().ViewAngleZ(), 300);
  EXPECT_DOUBLE_EQ(f.NLabAlpha->Value(), 200);
  EXPECT_DOUBLE_EQ(f.NLabBeta->Value(), 45);
  EXPECT_DOUBLE_EQ(f.NLabGamma->Value(), 300);
  struct Case {
    int position;
    int distance;
  } zooms[] = {{50, 8000}, {0, 4000}, {100, 40000}, {97, 40000}};
  for (const Case& c : zooms) {
    f.ScrollBar4->SetPosition(c.position);
    EXPECT_EQ(Rot().Distance(), c.distance) << c.position;
    EXPECT_DOUBLE_EQ(f.NumLab4->Value(), Rot().Magnification()) << c.position;
  }
}

TEST_F(SpinDemo, AutoRotationTurnsOnATimerUntilTheButtonIsReleased)
{
  TForm1& f = *form_;
  ClickOn(*f.SBAutoRot);
  ASSERT_TRUE(f.SBAutoRot->Down());
  EXPECT_TRUE(f.AutoRotTimer->Enabled());
  // The platform's timer drives it from the event loop.
  ASSERT_TRUE(RunUntil([&] { return f.AutoAngle1() > 2; }));
  EXPECT_DOUBLE_EQ(Rot().ViewAngleZ(), 90);
  EXPECT_DOUBLE_EQ(Rot().ViewAngleX(), f.AutoAngle1());
  EXPECT_DOUBLE_EQ(Rot().ViewAngleY(), f.AutoAngle2());
  // The two angles advance in a fixed ratio of 0.67 to 0.97 per tick.
  EXPECT_NEAR(f.AutoAngle2() / f.AutoAngle1(), 0.67 / 0.97, 1e-9);

  ClickOn(*f.SBAutoRot);
  EXPECT_FALSE(f.SBAutoRot->Down());
  EXPECT_FALSE(f.AutoRotTimer->Enabled());
  // Stopping puts the view back to the scroll bars' angles of 170, 350 and 15.
  EXPECT_DOUBLE_EQ(Rot().ViewAngleX(), 170);
  EXPECT_DOUBLE_EQ(Rot().ViewAngleY(), 350);
  EXPECT_DOUBLE_EQ(Rot().ViewAngleZ(), 15);
  const double stopped = f.AutoAngle1();
  // A 100 ms pump that never finishes early shows that no tick runs after the stop.
  RunUntil([] { return false; }, 100);
  EXPECT_DOUBLE_EQ(f.AutoAngle1(), stopped);
}

TEST_F(SpinDemo, AutoRotationGoesOnFromADraggedViewAndWrapsRound)
{
  TForm1& f = *form_;
  Rot().SetViewAngles(359.5, 359.8, 0);
  // A move with the left button held copies the dragged view into the auto angles. The move
  // without it leaves them alone.
  f.Rot3D1MouseMove(&Rot(), ssLeft, 10, 10);
  f.Rot3D1MouseMove(&Rot(), 0, 10, 10);  // without the button nothing is taken
  ClickOn(*f.SBAutoRot);
  f.AutoRotTimerTimer(f.AutoRotTimer);
  // With steps of 0.97 and 0.67, one tick takes 359.5 and 359.8 to 360.47, which wraps to 0.47 for
  // both.
  EXPECT_NEAR(f.AutoAngle1(), 0.47, 1e-9);
  EXPECT_NEAR(f.AutoAngle2(), 0.47, 1e-9);
  EXPECT_NEAR(Rot().ViewAngleX(), 0.47, 1e-9);
  // The second click stops the timer before the fixture tears down.
  ClickOn(*f.SBAutoRot);
}

// The rotation used to be a loop inside the click that outlived the window.
TEST_F(SpinDemo, ClosingTheFormOrExitStopsTheRotation)
{
  struct Case {
    const char* what;
    std::function<void(TForm1&)> end;
  } cases[] = {
      {"exit button", [](TForm1& f) { f.BButExitClick(f.BButExit); }},
      {"closing the window", [](TForm1& f) { f.Close(); }},
  };
  for (const Case& c : cases) {
    // A local form shown with Show, not the fixture's form, so closing it does not touch the
    // fixture.
    TForm1 f(nullptr);
    f.Show();
    ClickOn(*f.SBAutoRot);
    ASSERT_TRUE(f.AutoRotTimer->Enabled()) << c.what;
    c.end(f);
    EXPECT_FALSE(f.Visible()) << c.what;
    EXPECT_FALSE(f.SBAutoRot->Down()) << c.what;
    EXPECT_FALSE(f.AutoRotTimer->Enabled()) << c.what;
    const double angle = f.Rot3D1->ViewAngleX();
    // Pumping for 60 ms must leave the angle where it was when the form was closed.
    RunUntil([] { return false; }, 60);
    EXPECT_DOUBLE_EQ(f.Rot3D1->ViewAngleX(), angle) << c.what;
  }
  // Freed while turning: the timer goes with the form.
  auto f = std::make_unique<TForm1>(nullptr);
  ClickOn(*f->SBAutoRot);
  f.reset();
  RunUntil([] { return false; }, 60);
}

TEST_F(SpinDemo, BoxAxesAndCoordinateControlsSetTheDisplay)
{
  TForm1& f = *form_;
  f.RadioButton1->SetChecked(true);
  EXPECT_EQ(Rot().BoundBoxStyle(), bbNone);
  f.RadioButton2->SetChecked(true);
  EXPECT_EQ(Rot().BoundBoxStyle(), bbFrame);
  f.RadioButton3->SetChecked(true);
  EXPECT_EQ(Rot().BoundBoxStyle(), bbFaces);
  f.SBBBSize->SetPosition(250);
  EXPECT_EQ(Rot().BoundBoxSize(), 250);
  f.SBAxSize->SetPosition(900);
  EXPECT_EQ(Rot().AxSize(), 900);
  f.CheckBox1->SetChecked(false);
  EXPECT_FALSE(Rot().ShowAxes());
  f.CheckBox1->SetChecked(true);
  EXPECT_TRUE(Rot().ShowAxes());
  f.CBIsoMetric->SetChecked(true);
  EXPECT_TRUE(Rot().IsoMetric());
  // After switching to right-handed axes, the old matrix entry (0,0) is expected at (0,1).
  const int before = Rot().RotMatrix(0, 0);
  f.RGCoordSystem->SetItemIndex(1);
  EXPECT_EQ(Rot().AxDir(), adRightHanded);
  EXPECT_EQ(Rot().RotMatrix(0, 1), before);
}

TEST_F(SpinDemo, ArrowKeysChooseTheBoxAndTheCoordinateSystem)
{
  TForm1& f = *form_;
  f.Show();
  f.RadioButton3->SetFocus();
  struct Step {
    std::uint16_t key;
    TBoundingBox box;
  };
  // Down from the last button wraps round to the first; Up goes back.
  const Step steps[] = {{VK_DOWN, bbNone}, {VK_DOWN, bbFrame}, {VK_UP, bbNone}, {VK_UP, bbFaces}};
  for (const Step& s : steps) {
    std::uint16_t key = s.key;
    f.FocusedControl()->HandleKeyDown(key, 0);
    EXPECT_EQ(Rot().BoundBoxStyle(), s.box);
  }
  // The arrows move the focus along with the choice, so four steps end back on RadioButton3.
  EXPECT_EQ(f.FocusedControl(), f.RadioButton3);
  f.RGCoordSystem->SetFocus();
  std::uint16_t key = VK_DOWN;
  f.RGCoordSystem->HandleKeyDown(key, 0);
  EXPECT_EQ(Rot().AxDir(), adRightHanded);
  f.RGCoordSystem->HandleKeyDown(key = VK_DOWN, 0);
  EXPECT_EQ(Rot().AxDir(), adLeftHanded);
  f.Hide();
}

TEST_F(SpinDemo, PopupChoosesTheMouseMode)
{
  struct Case {
    // A pointer to member lets the table be built before form_ is read; each item is fetched from
    // the current form in the loop.
    TMenuItem* TForm1::*item;
    TMouseActMode mode;
  } cases[] = {{&TForm1::Zoom1, maZoom}, {&TForm1::Pan1, maPan}, {&TForm1::Info1, maNone},
               {&TForm1::Rotate1, maRotate}};
  for (const Case& c : cases) {
    ChooseFromPopup(form_.get()->*c.item);
    EXPECT_EQ(Rot().MouseAction(), c.mode) << (form_.get()->*c.item)->Caption();
  }
}

TEST_F(SpinDemo, InfoModeShowsThePickedPointUntilTheButtonComesUp)
{
  TForm1& f = *form_;
  // With the form at 100,80, the info window is expected 30 pixels right of and below the click,
  // counted from the form's corner.
  f.SetBounds(100, 80, 674, 507);
  // Outside the info mode a click picks nothing.
  Rot().HandleMouseDown(mbLeft, ssLeft, 12, 20);
  Rot().HandleMouseUp(mbLeft, 0, 12, 20);
  EXPECT_EQ(f.SelectedRecord(), -1);

  ChooseFromPopup(f.Info1);
  double dist = 0;
  // Far from every point the nearest one is still picked.
  const int nearest = Rot().FindNearestPoint(12, 20, dist, kRot3DAnyKind);
  ASSERT_GE(nearest, 0);
  EXPECT_GT(dist, 20);
  const TRot3DPoint before = Point(nearest);
  Rot().HandleMouseDown(mbLeft, ssLeft, 12, 20);
  EXPECT_EQ(f.SelectedRecord(), nearest);
  // The picked point is coloured 0x0000FF while the button is held.
  EXPECT_EQ(Point(nearest).Color, static_cast<TColor>(0x0000FF));
  EXPECT_TRUE(info_->Visible());
  EXPECT_EQ(info_->Left(), 100 + 12 + 30);
  EXPECT_EQ(info_->Top(), 80 + 20 + 30);
  EXPECT_DOUBLE_EQ(info_->NLXCoord->Value(), before.X);
  EXPECT_DOUBLE_EQ(info_->NLYCoord->Value(), before.Y);
  EXPECT_DOUBLE_EQ(info_->NLZCoord->Value(), before.Z);
  EXPECT_EQ(info_->NLZCoord->NumberText(), FormatFloat("0.00", before.Z));

  Rot().HandleMouseUp(mbLeft, 0, 12, 20);
  EXPECT_FALSE(info_->Visible());
  // Releasing restores the point's colour and hides the info window, but SelectedRecord keeps the
  // index.
  EXPECT_EQ(Point(nearest).Color, before.Color);
  EXPECT_EQ(f.SelectedRecord(), nearest);

  // The right button opens the menu and picks nothing.
  ChooseFromPopup(nullptr);
  EXPECT_FALSE(info_->Visible());
}

TEST_F(SpinDemo, ExportsGoWhereTheDialogsSay)
{
  TForm1& f = *form_;
  std::string answer;
  bool confirm = true;
  // Save and print dialogs are filled with answer, and confirm decides whether the dialog counts
  // as accepted.
  TDialogHookScope hook([&](TCommonDialog& dialog) {
    if (auto* save = dynamic_cast<TSaveDialog*>(&dialog))
      save->SetFileName(answer);
    if (auto* print = dynamic_cast<TPrintDialog*>(&dialog)) {
      print->SetPrintToFile(true);
      print->SetFileName(answer);
    }
    return confirm;
  });

  // The file is written as cloud.bmp although the answer was cloud.v2.png. The name is cut at its
  // first dot, while the dot in the folder name out.d is kept.
  answer = (dir_ / "out.d" / "cloud.v2.png").string();
  ChooseFromPopup(f.ToBMPFile1);
  EXPECT_TRUE(fs::exists(dir_ / "out.d" / "cloud.bmp"));
  ChooseFromPopup(f.ToClipBdWMF);
  ASSERT_TRUE(fs::exists(dir_ / "out.d" / "cloud.wmf"));
  std::ifstream wmf(dir_ / "out.d" / "cloud.wmf", std::ios::binary);
  std::string head(44, '\0');
  wmf.read(head.data(), 44);
  // Bytes 40 to 43 hold " EMF", the signature of an enhanced metafile header.
  EXPECT_EQ(head.substr(40, 4), " EMF");

  Clipboard().Clear();
  ChooseFromPopup(f.ToClipboard1);
  TBitmap copied;
  ASSERT_TRUE(Clipboard().GetBitmap(copied));
  EXPECT_EQ(copied.Width(), 457);
  EXPECT_EQ(copied.Height(), 345);
  // The top left pixel has the display's background colour, so the copy has no frame.
  EXPECT_EQ(copied.Canvas()->Pixels(0, 0), Rot().ColodAdive());  // copied without the frame

  answer = (dir_ / "out.d" / "cloud.pdf").string();
  f.BButPrintitClick(f.BButPrintit);
  EXPECT_TRUE(fs::exists(dir_ / "out.d" / "cloud.pdf"));
  // The print job is titled with the display's component name.
  EXPECT_EQ(Printer().Title(), "Rot3D1");

  // With confirm false both dialogs are cancelled, and neither file may appear.
  confirm = false;
  answer = (dir_ / "out.d" / "never.bmp").string();
  ChooseFromPopup(f.ToBMPFile1);
  answer = (dir_ / "out.d" / "never.pdf").string();
  f.BButPrintitClick(f.BButPrintit);
  EXPECT_FALSE(fs::exists(dir_ / "out.d" / "never.bmp"));
  EXPECT_FALSE(fs::exists(dir_ / "out.d" / "never.pdf"));
}

TEST_F(SpinDemo, AtItsSmallestNothingIsCut)
{
  EXPECT_TRUE(testsupport::NothingCutAtMinimum(*form_, 674, 481));
}

TEST_F(SpinDemo, TheCopyMenuSavesTheDisplayAsAFigureAndTheBmpSaveOffersWhatItDid)
{
  // The BMP save shares the dialog: a figure saved between leaves its offer alone.
  const auto bmpOffer = [&] {
    std::string shown;
    TDialogHookScope hook([&](TCommonDialog& dialog) {
      auto& save = dynamic_cast<TSaveDialog&>(dialog);
      shown = save.FileName() + " " + save.Filter() + " " + save.DefaultExt();
      return false;
    });
    ChooseFromPopup(form_->ToBMPFile1);
    return shown;
  };
  const std::string before = bmpOffer();
  fs::create_directories(dir_ / "figures");
  testsupport::CheckFigureSaves([&] { ChooseFromPopup(form_->ToFigure1); }, Rot(), dir_ / "figures");
  // A figure save in between must leave the BMP dialog's offer unchanged.
  EXPECT_EQ(bmpOffer(), before);
}

TEST_F(SpinDemo, SavingTheOfferedPatternWritesNoFile)
{
  // The dialogs open with "*.bmp" and "*.wmf" as the name; confirming that is no file name.
  const fs::path before = fs::current_path();
  // The working directory is switched to dir_, so a relative file named after the pattern would
  // land there. It is restored right after the two choices.
  fs::current_path(dir_);
  std::vector<std::string> shown;
  TDialogHookScope hook([&](TCommonDialog& dialog) {
    auto& save = dynamic_cast<TSaveDialog&>(dialog);
    shown.push_back(save.FileName() + " " + save.Filter());
    return true;
  });
  ChooseFromPopup(form_->ToBMPFile1);
  ChooseFromPopup(form_->ToClipBdWMF);
  fs::current_path(before);
  // The offers that were confirmed unchanged; no file named after them may exist afterwards.
  EXPECT_EQ(shown, (std::vector<std::string>{" *.bmp|*.bmp", " *.wmf|*.wmf"}));
  EXPECT_FALSE(fs::exists(dir_ / "*.bmp"));
  EXPECT_FALSE(fs::exists(dir_ / "*.wmf"));
}

TEST_F(SpinDemo, DraggingTheMouseTurnsTheCloud)
{
  const double x = Rot().ViewAngleX(), y = Rot().ViewAngleY();
  // A plain move first sets the starting position; then a drag goes 50 pixels right and 20 down.
  Rot().HandleMouseMove(0, 200, 150);
  Rot().HandleMouseDown(mbLeft, ssLeft, 200, 150);
  Rot().HandleMouseMove(ssLeft, 250, 170);
  Rot().HandleMouseUp(mbLeft, 0, 250, 170);
  // Three-axis turning: across turns x, down turns y.
  EXPECT_DOUBLE_EQ(Rot().ViewAngleX(), x + (200 - 250) * 360.0 / 457);
  EXPECT_DOUBLE_EQ(Rot().ViewAngleY(), y + (345 + 170 - 150) * 360.0 / 345);
  // The drag also sets the auto angles, so an auto rotation would start from this view.
  EXPECT_DOUBLE_EQ(form_->AutoAngle1(), Rot().ViewAngleX());
  EXPECT_DOUBLE_EQ(form_->AutoAngle2(), Rot().ViewAngleY());
}

}  // namespace

/*
 * Tests the map viewer form and its calibration point dialog by driving click handlers and mouse
 * events on the GM control, then checking enabled states, calibration data, landmarks, messages
 * and stored files. The Landview fixture gives each test its own temporary folder, named after the
 * test, holding a generated blank map as blank.xml and blank.bmp, and creates the dialog before
 * the form that is given it. WithFile answers file dialogs and then finishes the map load that
 * runs on a worker thread. Messages counts the message boxes an action shows. PressMap clicks the
 * map while a hook answers the modal calibration dialog.
 */
#include "demos/landview/frmmap.h"
#include "demos/landview/graticule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/dialoganswers.h"
#include "common/form_checks.h"
#include "platform/dialogs.h"
#include "platform/forms.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

// A left press and release at (5, 5), a point inside any control at least 6 x 6 pixels, serving as
// a click for speed buttons and labels.
void Press(TControl* c)
{
  c->HandleMouseDown(mbLeft, ssLeft, 5, 5);
  c->HandleMouseUp(mbLeft, 0, 5, 5);
}

class Landview : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The test's own name keeps the tests apart on disk; remove_all first clears what an earlier
    // run left behind.
    dir = fs::temp_directory_path() /
          ("vrk_landview_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A generated blank map of 50..40 N, 5..15 E at 600 x 400 pixels.
    TGeoCalibration cal;
    // The 600 x 400 pixel map spans latitude 50 down to 40 and longitude 5 to 15, so pixel (300,
    // 200) lies at 45 N, 10 E, as the later tests rely on.
    cal.CreateAndLoadEmptyMap(Path("blank"), 50, 5, 40, 15, 1, 1, 600, 400, nullptr);
    // The dialog is created first because the form is handed a pointer to it.
    dialog = std::make_unique<TFrmGratPoint>(nullptr);
    form = std::make_unique<TFrmMap>(nullptr, dialog.get());
  }
  void TearDown() override
  {
    // The form goes first, since it still holds that pointer to the dialog.
    form.reset();
    dialog.reset();
    fs::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // Runs action with the file dialogs answering name (or cancelling for "").
  void WithFile(const std::string& name, const std::function<void()>& action)
  {
    // The hook lives to the end of the function, so every file dialog opened by action gets the
    // same answer.
    const auto hook = testsupport::AnswerFileDialogs(name);
    action();
    // A map image loads on a worker thread: taken here, as the event loop would.
    form->GM->FinishMapLoad();
  }
  // Message boxes shown while action runs.
  int Messages(const std::function<void()>& action)
  {
    // Created before action so that it records every message box shown during it.
    testsupport::TMessageLog shown;
    action();
    return static_cast<int>(shown.texts.size());
  }
  void LoadMap(const std::string& name)
  {
    WithFile(name, [&] { form->ButLoadMapClick(nullptr); });
  }
  // A press on the map at control pixel (x, y), the dialog answering with
  // the given values (or cancelled when ok is false).
  void PressMap(int x, int y, double lat = 0, double value = 0, int gratKind = 0, bool ok = true)
  {
    // Replaces the modal run of the dialog: the values are filled in as a user would type them,
    // and OK or Cancel comes back as the result.
    TShowModalHookScope hook([&](TForm& f) {
      EXPECT_EQ(&f, dialog.get());
      dialog->NIOLat->SetLabValue(lat);
      dialog->NIOVal->SetLabValue(value);
      dialog->RGGratType->SetItemIndex(gratKind);
      return ok ? mrOk : mrCancel;
    });
    // Press and release at the same pixel, so no drag takes place.
    form->GM->HandleMouseDown(mbLeft, ssLeft, x, y);
    form->GM->HandleMouseUp(mbLeft, 0, x, y);
  }

  fs::path dir;
  std::unique_ptr<TFrmGratPoint> dialog;
  std::unique_ptr<TFrmMap> form;
};

TEST_F(Landview, StartsEmptyWithTheModelListAndTheMapInStep)
{
  EXPECT_EQ(form->Caption(), "Geographical Maps");
  EXPECT_EQ(form->GM->MapImgName(), "");
  EXPECT_EQ(form->GM->EmptyMsg(), "no map: click \"Load Map\"");
  // Large scans open, their tiles beyond the budget on disk.
  EXPECT_EQ(form->GM->MaxMapPixels(), TFrmMap::kMaxScanPixels);
  EXPECT_EQ(form->GM->MapMemoryBudget(), TFrmMap::kMapMemoryBudget);
  // Item 1 of the model list matches cmBiquadraticPn; the later tests read the list index as the
  // model value.
  EXPECT_EQ(form->CBoxCalibModel->ItemIndex(), 1);
  EXPECT_EQ(form->GM->CalibModel(), cmBiquadraticPn);
  // Everything that needs a loaded map starts disabled; only the two load buttons can be used.
  for (TControl* c : std::initializer_list<TControl*>{form->SBAddLandmark, form->SBRemoveLM, form->SBAddCalib,
                                                      form->SBRemoveCalib, form->SBMoveCalibPoint, form->SBOops,
                                                      form->BButStoreMap, form->BButClearMap, form->BButLoadLM,
                                                      form->BButSaveLM, form->RGShowGrat})
    EXPECT_FALSE(c->Enabled());
  EXPECT_TRUE(form->BButLoadMap->Enabled());
  EXPECT_TRUE(form->BButLoadMapImg->Enabled());
  EXPECT_EQ(dialog->Caption(), "Graticule Calibration Point");
  EXPECT_EQ(form->NLabLMSize->Value(), 20);
  EXPECT_EQ(form->NLabHeadSize->Value(), 40);
  EXPECT_FALSE(form->SBarHead->Enabled());
}

TEST_F(Landview, TabReachesTheModeButtonsAndEachStopShowsItsFocus)
{
  // As once a map is calibrated: the mode buttons enabled.
  for (TControl* c : std::initializer_list<TControl*>{form->SBAddLandmark, form->SBAddCalib, form->SBRemoveCalib,
                                                      form->SBMoveCalibPoint})
    c->SetEnabled(true);
  std::vector<TWinControl*> lap;
  // lap receives the controls reached in tab order, checked below for each stop occurring once.
  EXPECT_TRUE(testsupport::EveryTabStopShowsItsFocus(*form, lap));
  for (TWinControl* c : std::initializer_list<TWinControl*>{form->BButLoadMap, form->BButLoadMapImg, form->SBAddLandmark,
                                                            form->SBAddCalib, form->SBMoveCalibPoint, form->GM})
    EXPECT_EQ(std::count(lap.begin(), lap.end(), c), 1) << c->ClassName();
  // Disabled ones are passed by.
  EXPECT_EQ(std::count(lap.begin(), lap.end(), form->SBOops), 0);
  form->Hide();
}

TEST_F(Landview, LoadingACalibratedMapAndReadingThePositionUnderTheMouse)
{
  LoadMap(Path("blank.xml"));
  EXPECT_EQ(form->GM->MapImgName(), Path("blank.bmp"));
  for (TControl* c : std::initializer_list<TControl*>{form->BButClearMap, form->BButLoadLM, form->BButSaveLM,
                                                      form->SBAddLandmark, form->SBAddCalib, form->SBRemoveCalib,
                                                      form->RGShowGrat, form->SBMoveCalibPoint})
    EXPECT_TRUE(c->Enabled());
  // The mouse at the map's centre pixel must read 45 N, 10 E.
  form->GM->HandleMouseMove(0, 300, 200);
  EXPECT_NEAR(form->NLabLat->Value(), 45, 1e-9);
  EXPECT_NEAR(form->NLabLong->Value(), 10, 1e-9);
  EXPECT_EQ(form->NLabX->Value(), 300);
  EXPECT_EQ(form->NLabY->Value(), 200);
  EXPECT_FALSE(form->NLabLat->Empty());
  EXPECT_FALSE(form->NLabX->Empty());

  // A map whose calibration cannot place anything shows empty labels.
  form->GM->ClearCalibData();
  form->GM->HandleMouseMove(0, 300, 200);
  EXPECT_TRUE(form->NLabLat->Empty());
  EXPECT_TRUE(form->NLabLong->Empty());
}

// Three failing loads (a malformed map file, text that is not XML, and a file that does not exist)
// each show one message and leave the form without a map.
TEST_F(Landview, AFailedLoadIsReportedAndChangesNothing)
{
  std::ofstream(Path("bad.xml")) << "<geomap sig=\"DARAVoriz\" id=\"\">\n<calquads npoints=\"5\">[1,2,3,4] </calquads>\n</geomap>\n";
  std::ofstream(Path("none.xml")) << "nothing here\n";
  for (const char* name : {"bad.xml", "none.xml", "missing.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Messages([&] { LoadMap(Path(name)); }), 1);
    EXPECT_EQ(form->GM->MapImgName(), "");
    EXPECT_FALSE(form->BButClearMap->Enabled());
  }
  std::ofstream(Path("broken.jpg")) << "not a picture";
  // An unreadable image gives one message, and calibration stays disabled.
  EXPECT_EQ(Messages([&] { WithFile(Path("broken.jpg"), [&] { form->BButLoadMapImgClick(nullptr); }); }), 1);
  EXPECT_FALSE(form->SBAddCalib->Enabled());
  // A cancelled dialog does nothing at all.
  EXPECT_EQ(Messages([&] { LoadMap(""); }), 0);
}

TEST_F(Landview, CalibratingAMapImageWithEachModel)
{
  WithFile(Path("blank.bmp"), [&] { form->BButLoadMapImgClick(nullptr); });
  ASSERT_EQ(form->GM->MapWidth(), 600);
  EXPECT_TRUE(form->SBAddCalib->Enabled());
  Press(form->SBAddCalib);
  ASSERT_TRUE(form->SBAddCalib->Down());
  EXPECT_EQ(form->GM->Cursor(), crCross);
  EXPECT_EQ(form->RGShowGrat->ItemIndex(), 3);
  // Right after loading, without choosing a model: the dialog asks for what
  // the map's model takes, so nothing raises.
  PressMap(30, 370, 40, 5);
  ASSERT_EQ(form->GM->CalibData().NumCalQuads, 1);
  EXPECT_EQ(form->GM->CalibData().CalQuads[1], (TCalQuad{40, 5, 30, 370}));
  EXPECT_TRUE(form->BButStoreMap->Enabled());
  PressMap(300, 200, 45, 10);
  PressMap(570, 30, 50, 15);
  PressMap(30, 30, 50, 5, 0, false);  // cancelled
  EXPECT_EQ(form->GM->CalibData().NumCalQuads, 3);

  // For each model the list index cast to TCalibModel must equal the model the map takes.
  for (int model : {3, 2, 1}) {
    form->CBoxCalibModel->SetItemIndex(model);
    form->CBoxCalibModelChange(nullptr);
    EXPECT_EQ(form->GM->CalibModel(), static_cast<TCalibModel>(model));
  }
  // Under the parabolic model the dialog asks for graticule lines.
  form->CBoxCalibModel->SetItemIndex(0);
  form->CBoxCalibModelChange(nullptr);
  // Under the parabolic model each press gives a graticule line instead: kind 0 is the meridian at
  // 6, kind 1 the line at latitude 41.
  PressMap(84, 100, 0, 6, 0);
  PressMap(30, 336, 0, 41, 1);
  // The dialog keeps the state of its last use, kind 1, which shows the line kind and labels the
  // value "Latitude".
  EXPECT_TRUE(dialog->RGGratType->Visible());
  EXPECT_FALSE(dialog->NIOLat->Visible());
  EXPECT_EQ(dialog->LblLongLat->Caption(), "Latitude");
  ASSERT_EQ(form->GM->CalibData().NumGratLines, 2);
  EXPECT_EQ(form->GM->CalibData().GratLines[1].Kind, gtlMeridian);
  EXPECT_EQ(form->GM->CalibData().GratLines[2].Value, 41);
}

TEST_F(Landview, MovingRemovingAndRestoringCalibrationPoints)
{
  WithFile(Path("blank.bmp"), [&] { form->BButLoadMapImgClick(nullptr); });
  // Moving when there is no point refuses quietly.
  Press(form->SBMoveCalibPoint);
  EXPECT_EQ(form->GM->MouseAction(), maNone);
  EXPECT_EQ(form->CBoxMouseAct->ItemIndex(), 0);
  form->GM->HandleMouseMove(ssLeft, 100, 100);
  EXPECT_EQ(form->GM->CalibData().NumCalQuads, 0);

  // blank.xml carries 9 points; the move mode is still on, so a held move carries the point at
  // (300, 200) with it.
  LoadMap(Path("blank.xml"));
  form->GM->HandleMouseMove(ssLeft, 310, 215);  // the point at (300, 200) follows
  EXPECT_EQ(form->GM->CalibData().CalQuads[5], (TCalQuad{45, 10, 310, 215}));
  // A second press turns the move mode off before removal is chosen.
  Press(form->SBMoveCalibPoint);

  Press(form->SBRemoveCalib);
  // The press lands nearest the point moved to (310, 215), leaving 8; the undo button puts it back
  // and disables itself.
  form->GM->HandleMouseDown(mbLeft, ssLeft, 305, 210);
  EXPECT_EQ(form->GM->CalibData().NumCalQuads, 8);
  EXPECT_TRUE(form->SBOops->Enabled());
  Press(form->SBOops);
  EXPECT_EQ(form->GM->CalibData().NumCalQuads, 9);
  EXPECT_FALSE(form->SBOops->Enabled());
}

TEST_F(Landview, LandmarksOfTheSixKindsAddRemoveStoreAndReload)
{
  LoadMap(Path("blank.xml"));
  Press(form->SBAddLandmark);
  form->CSelForegnd->SetSelColor(clBlue);
  form->SBarSize->SetPosition(9);
  form->SBarHead->SetPosition(30);
  form->SBarAngle->SetPosition(90);
  form->CBoxTransp->SetChecked(true);
  // The six presses fall at x = 100, 160, ..., 400 on row 200, one landmark of each kind.
  for (int kind = 0; kind < 6; ++kind) {
    form->RGLMType->SetItemIndex(kind);
    form->GM->HandleMouseDown(mbLeft, ssLeft, 100 + 60 * kind, 200);
    form->GM->HandleMouseUp(mbLeft, 0, 100 + 60 * kind, 200);
  }
  EXPECT_TRUE(form->SBarAngle->Enabled());  // arrows take a direction
  ASSERT_EQ(form->GM->NumLandMarks(), 6);
  for (int i = 1; i <= 6; ++i) {
    const TLandMark lm = form->GM->GetLandMarkData(i);
    EXPECT_EQ(lm.Element, static_cast<TLandMarkElement>(i - 1));
    EXPECT_EQ(lm.Name, "TEST");
    EXPECT_EQ(lm.ColorFg, clBlue);
    EXPECT_EQ(lm.ColorBg, clWhite);
    EXPECT_EQ(lm.Size, 9);
    EXPECT_EQ(lm.Leng, 30);
    EXPECT_EQ(lm.Dir, 90);
    EXPECT_TRUE(lm.Transp);
    EXPECT_NEAR(lm.Lat, 45, 1e-9);
  }
  // The calibration puts longitude 5 at x = 30 and 15 at x = 570, so 54 pixels per degree:
  // landmark 3 at x = 220 lies at 5 + 190/54, about 8.52.
  EXPECT_NEAR(form->GM->GetLandMarkData(3).Long, 5 + (220 - 30) / 54.0, 1e-9);

  // Saving under marks.txt writes marks.xml, so the extension is replaced.
  WithFile(Path("marks.txt"), [&] { form->BButSaveLMClick(nullptr); });
  ASSERT_TRUE(fs::exists(Path("marks.xml")));

  EXPECT_TRUE(form->SBRemoveLM->Enabled());
  Press(form->SBRemoveLM);
  // (165, 205) is nearest the landmark at x = 160, the second one placed.
  form->GM->HandleMouseDown(mbLeft, ssLeft, 165, 205);  // nearest: the second
  EXPECT_EQ(form->GM->NumLandMarks(), 5);
  // Each press removes the landmark nearest (300, 200), so five presses clear the rest, and the
  // mode button is released once none are left.
  for (int i = 0; i < 5; ++i)
    form->GM->HandleMouseDown(mbLeft, ssLeft, 300, 200);
  EXPECT_EQ(form->GM->NumLandMarks(), 0);
  EXPECT_FALSE(form->SBRemoveLM->Down());

  // The removals are not kept: the saved landmarks come back.
  EXPECT_EQ(Messages([&] {
              testsupport::TMessageLog discard;
              discard.answer = mrNo;
              WithFile(Path("marks.xml"), [&] { form->BButLoadLMClick(nullptr); });
              EXPECT_EQ(discard.texts.size(), 1u);
            }),
            0);
  ASSERT_EQ(form->GM->NumLandMarks(), 6);
  EXPECT_EQ(form->GM->GetLandMarkData(4).Element, lmCircle);
}

TEST_F(Landview, StoringTheCalibratedMapNamesItXml)
{
  LoadMap(Path("blank.xml"));
  // Removes the point at (30, 30), so 8 of the 9 are stored.
  Press(form->SBRemoveCalib);
  form->GM->HandleMouseDown(mbLeft, ssLeft, 30, 30);
  WithFile(Path("stored.txt"), [&] { form->ButStoreMapClick(nullptr); });
  ASSERT_TRUE(fs::exists(Path("stored.xml")));
  TCalibData d;
  // The model starts at another value, so the parse must set it from the file.
  TCalibModel m = cmParabolicIp;
  ASSERT_TRUE(ParseCalibData(Path("stored.xml"), "mydataid", d, m));
  EXPECT_EQ(d.NumCalQuads, 8);
  EXPECT_EQ(d.MapImageName, Path("blank.bmp"));
  EXPECT_EQ(m, cmBiquadraticPn);

  // Clearing the map disables the buttons that need one, and the stored file still loads with its
  // 8 points.
  form->BButClearMapClick(nullptr);
  EXPECT_EQ(form->GM->MapImgName(), "");
  EXPECT_FALSE(form->SBAddLandmark->Enabled());
  EXPECT_FALSE(form->BButStoreMap->Enabled());
  LoadMap(Path("stored.xml"));
  EXPECT_EQ(form->GM->CalibData().NumCalQuads, 8);
}

TEST_F(Landview, ZoomButtonsAndMouseActions)
{
  LoadMap(Path("blank.xml"));
  // Each press of the zoom in button multiplies by 2^(1/4), so four presses give 2; the
  // magnification stops at 10, and one press out divides by 2^(1/4).
  for (int i = 0; i < 4; ++i)
    Press(form->SBZoomIn);
  EXPECT_NEAR(form->GM->Magnification(), 2, 1e-12);
  EXPECT_NEAR(form->NLabMag->Value(), 2, 1e-12);
  for (int i = 0; i < 20; ++i)
    Press(form->SBZoomIn);
  EXPECT_EQ(form->GM->Magnification(), 10);
  Press(form->SBZoomOut);
  EXPECT_NEAR(form->GM->Magnification(), 10 / std::pow(2, 0.25), 1e-12);
  // Pressing the magnification label resets it to 1.
  Press(form->NLabMag);
  EXPECT_EQ(form->GM->Magnification(), 1);

  // The order of modes matches the items of the mouse action list.
  const TMouseActMode modes[] = {maNone, maPan, maZoomWind, maZoomDrag, maPanHoriz, maPanVert};
  for (int i = 0; i < 6; ++i) {
    form->CBoxMouseAct->SetItemIndex(i);
    form->CBoxMouseActChange(nullptr);
    EXPECT_EQ(form->GM->MouseAction(), modes[i]);
  }
  // A zoom window through the list's mode shows in the magnification label.
  form->CBoxMouseAct->SetItemIndex(2);
  form->CBoxMouseActChange(nullptr);
  // A zoom window dragged from (100, 100) to (200, 150) must show the new magnification in the
  // label too.
  form->GM->HandleMouseDown(mbLeft, ssLeft, 100, 100);
  form->GM->HandleMouseMove(ssLeft, 200, 150);
  form->GM->HandleMouseUp(mbLeft, 0, 200, 150);
  EXPECT_EQ(form->GM->Magnification(), 6);
  EXPECT_EQ(form->NLabMag->Value(), 6);

  form->RGShowGrat->SetItemIndex(0);
  EXPECT_EQ(form->GM->ShowGraticule(), sgNone);
  form->RGShowGrat->SetItemIndex(2);
  EXPECT_EQ(form->GM->ShowGraticule(), sgLines);
}

TEST_F(Landview, TheDialogClosesWithEnterAndFollowsTheLineKind)
{
  dialog->RGGratType->SetItemIndex(1);
  EXPECT_EQ(dialog->LblLongLat->Caption(), "Latitude");
  dialog->RGGratType->SetItemIndex(0);
  EXPECT_EQ(dialog->LblLongLat->Caption(), "Longitude");
  // Enter in the value field closes the dialog with OK; the cancel button sets mrCancel.
  char32_t key = U'\r';
  dialog->NIOValKeyPress(dialog->NIOVal, key);
  EXPECT_EQ(dialog->ModalResult(), mrOk);
  dialog->BButCancelClick(nullptr);
  EXPECT_EQ(dialog->ModalResult(), mrCancel);
}

// ---- The faults a user met ------------------------------------------------------------------

std::string FileText(const std::string& name)
{
  // Binary mode keeps the bytes exactly as stored, for the substring checks below.
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST_F(Landview, TheImageLinkSurvivesAMovedFolder)
{
  LoadMap(Path("blank.xml"));
  WithFile(Path("stored.xml"), [&] { form->ButStoreMapClick(nullptr); });
  EXPECT_NE(FileText(Path("stored.xml")).find(" map=\"blank.bmp\" "), std::string::npos);
  // A file of an earlier version names the image by its absolute path.
  std::string old = FileText(Path("stored.xml"));
  // 17 is the length of ` map="blank.bmp" `, which is swapped for the image's absolute path.
  old.replace(old.find(" map=\"blank.bmp\" "), 17, " map=\"" + Path("blank.bmp") + "\" ");
  std::ofstream(Path("absolute.xml"), std::ios::binary) << old;

  const fs::path moved = dir.string() + "_moved";
  fs::remove_all(moved);
  // Moving the whole folder breaks the absolute path, yet both files must still find their image.
  fs::rename(dir, moved);
  // dir follows the move, so Path and TearDown use the new folder.
  dir = moved;
  for (const char* name : {"stored.xml", "absolute.xml"}) {
    SCOPED_TRACE(name);
    form->BButClearMapClick(nullptr);
    EXPECT_EQ(Messages([&] { LoadMap(Path(name)); }), 0);
    EXPECT_EQ(form->GM->MapImgName(), Path("blank.bmp"));
    EXPECT_EQ(form->GM->MapWidth(), 600);
  }
}

TEST_F(Landview, AMissingImageIsNamedAndTheMapShownStays)
{
  LoadMap(Path("blank.xml"));
  fs::create_directories(dir / "other");
  // The copied file sits in a folder without the image, so its link cannot be resolved.
  fs::copy_file(Path("blank.xml"), dir / "other" / "lost.xml");
  testsupport::TMessageLog shown;
  LoadMap(Path("other/lost.xml"));
  ASSERT_EQ(shown.texts.size(), 1u);
  const std::string& text = shown.texts[0];
  // The message names the image and the folder searched, and not the component, while the map
  // shown before stays.
  EXPECT_NE(text.find(": the map image \"blank.bmp\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Component"), std::string::npos) << text;
  EXPECT_NE(text.find("\"" + (dir / "other").string() + "\""), std::string::npos) << text;
  EXPECT_EQ(form->GM->MapImgName(), Path("blank.bmp"));
  // Storing afterwards keeps the link to the map still shown.
  WithFile(Path("again.xml"), [&] { form->ButStoreMapClick(nullptr); });
  EXPECT_NE(FileText(Path("again.xml")).find(" map=\"blank.bmp\" "), std::string::npos);

  // With no image at all there is nothing to store a link to.
  form->BButClearMapClick(nullptr);
  // The button is enabled by hand to reach the store handler with no image; it must show one
  // message and write nothing.
  form->BButStoreMap->SetEnabled(true);
  EXPECT_EQ(Messages([&] { WithFile(Path("empty.xml"), [&] { form->ButStoreMapClick(nullptr); }); }), 1);
  EXPECT_FALSE(fs::exists(Path("empty.xml")));
}

TEST_F(Landview, ASecondImageIsStoredUnderItsOwnNameOrTheOneTheUserGives)
{
  LoadMap(Path("blank.xml"));
  EXPECT_EQ(form->EdCaption->Text(), "Map generated by Roamlog");
  fs::copy_file(Path("blank.bmp"), Path("Second Sheet.bmp"));
  // A second image takes its file name without the extension as caption; a caption the user types
  // is stored instead.
  WithFile(Path("Second Sheet.bmp"), [&] { form->BButLoadMapImgClick(nullptr); });
  EXPECT_EQ(form->GM->CalibData().Caption, "Second Sheet");
  EXPECT_EQ(form->EdCaption->Text(), "Second Sheet");
  form->EdCaption->SetText("Alps, north");
  WithFile(Path("second.xml"), [&] { form->ButStoreMapClick(nullptr); });
  TCalibData d;
  TCalibModel m = cmBiquadraticPn;
  ASSERT_TRUE(ParseCalibData(Path("second.xml"), "", d, m));
  EXPECT_EQ(d.Caption, "Alps, north");
  EXPECT_EQ(d.MapImageName, Path("Second Sheet.bmp"));
}

TEST_F(Landview, ModeClicksStartNoZoomWindow)
{
  LoadMap(Path("blank.xml"));
  form->CBoxMouseAct->SetItemIndex(2);
  form->CBoxMouseActChange(nullptr);
  // A calibration mode overrides the zoom window mode chosen in the list.
  Press(form->SBAddCalib);
  EXPECT_EQ(form->GM->MouseAction(), maNone);
  {
    TShowModalHookScope hook([&](TForm&) {
      dialog->NIOLat->SetLabValue(45);
      dialog->NIOVal->SetLabValue(10);
      return mrOk;
    });
    // The release goes to the dialog, as it does in a window.
    form->GM->HandleMouseDown(mbLeft, ssLeft, 100, 100);
  }
  EXPECT_EQ(form->GM->CalibData().NumCalQuads, 10);
  // The later move and release must not zoom, so the magnification stays at 1.
  form->GM->HandleMouseMove(ssLeft, 200, 150);
  form->GM->HandleMouseUp(mbLeft, 0, 200, 150);
  EXPECT_EQ(form->GM->Magnification(), 1);
  // Turning the mode off restores the list's zoom window mode; each mode button does the same on
  // two presses.
  Press(form->SBAddCalib);
  EXPECT_EQ(form->GM->MouseAction(), maZoomWind);
  for (TSpeedButton* mode : {form->SBRemoveCalib, form->SBAddLandmark, form->SBRemoveLM}) {
    Press(mode);
    EXPECT_EQ(form->GM->MouseAction(), maNone);
    Press(mode);
    EXPECT_EQ(form->GM->MouseAction(), maZoomWind);
  }
}

TEST_F(Landview, PositionLabelsNeverShowAnOldPosition)
{
  const auto shown = [&] {
    return !form->NLabLat->Empty() || !form->NLabLong->Empty() || !form->NLabX->Empty() ||
           !form->NLabY->Empty();
  };
  LoadMap(Path("blank.xml"));
  form->GM->HandleMouseMove(0, 300, 200);
  ASSERT_TRUE(shown());
  form->BButClearMapClick(nullptr);
  EXPECT_FALSE(shown());

  LoadMap(Path("blank.xml"));
  form->GM->HandleMouseMove(0, 300, 200);
  // Loading a new image clears the labels as clearing the map does.
  WithFile(Path("blank.bmp"), [&] { form->BButLoadMapImgClick(nullptr); });
  EXPECT_FALSE(shown());

  // While a point is dragged, the labels show the calibration it makes.
  LoadMap(Path("blank.xml"));
  Press(form->SBMoveCalibPoint);
  // While the move mode drags a point, the labels must equal what the calibration computes for the
  // pixel.
  form->GM->HandleMouseMove(ssLeft, 330, 230);
  bool valid = false;
  EXPECT_EQ(form->NLabLat->Value(), form->GM->CalcLatitude(330, 230, valid));
  EXPECT_EQ(form->NLabLong->Value(), form->GM->CalcLongitude(330, 230, valid));
}

TEST_F(Landview, EachCalibrationPointIsTypedAfresh)
{
  WithFile(Path("blank.bmp"), [&] { form->BButLoadMapImgClick(nullptr); });
  Press(form->SBAddCalib);
  for (int i = 0; i < 2; ++i) {
    // Each run of the dialog must start with empty fields rather than the last values.
    TShowModalHookScope hook([&](TForm&) {
      EXPECT_EQ(dialog->NIOLat->Text(), "");
      EXPECT_EQ(dialog->NIOVal->Text(), "");
      dialog->NIOLat->SetLabValue(40 + i);
      dialog->NIOVal->SetLabValue(5 + i);
      return mrOk;
    });
    form->GM->HandleMouseDown(mbLeft, ssLeft, 30 + 100 * i, 370);
    form->GM->HandleMouseUp(mbLeft, 0, 30 + 100 * i, 370);
  }
  EXPECT_EQ(form->GM->CalibData().CalQuads[2], (TCalQuad{41, 6, 130, 370}));
}

TEST_F(Landview, TheWindowKeepsThePanelWhole)
{
  // The window's minimum size must keep every control of the side panel whole.
  EXPECT_TRUE(testsupport::NothingCutAtMinimum(*form, 545, 668));
  const TSizeConstraints& limits = form->Constraints();
  EXPECT_GT(limits.MinWidth, form->Panel1->Width());
  for (int i = 0; i < form->Panel1->ControlCount(); ++i) {
    const TControl* c = form->Panel1->Controls(i);
    EXPECT_LE(c->Left() + c->Width(), form->Panel1->Width()) << c->ClassName();
    EXPECT_LE(c->Top() + c->Height(), limits.MinHeight) << c->ClassName();
  }
}

TEST_F(Landview, TheMapsPopupMenuSavesItAsAFigureOutsideTheModesThatPlacePoints)
{
  LoadMap(Path("blank.xml"));
  testsupport::SavesFiguresFromItsMenu(*form->GM, form->SavePicture1, dir / "figures");

  // A right click that adds a calibration point opens no menu over it; the
  // menu key still does.
  Press(form->SBAddCalib);
  ASSERT_TRUE(form->SBAddCalib->Down());
  // The dialog is cancelled, so the right click adds nothing; ChooseFromPopup returns false as no
  // menu appears.
  TShowModalHookScope cancelPoint([](TForm&) { return mrCancel; });
  EXPECT_FALSE(testsupport::ChooseFromPopup(*form->GM, nullptr));
  bool opened = false;
  TPopupMenuHookScope menu([&](TPopupMenu& m, int, int) {
    opened = &m == form->PopupMenu1;
    return nullptr;
  });
  // The context menu key must still open the map's menu while the point mode is on.
  form->GM->HandleContextMenuKey();
  EXPECT_TRUE(opened);
}

TEST_F(Landview, AGeoTIFFOpensCalibratedAndStoresLikeAnyMap)
{
  fs::copy_file(fs::path(VRK_TEST_DATA_DIR) / "georef" / "lcc.tif", dir / "lcc.tif");
  // The test GeoTIFF loads calibrated: 240 pixels wide with 49 points, named after the file, and
  // ready to store with a relative link.
  WithFile(Path("lcc.tif"), [&] { form->BButLoadMapImgClick(nullptr); });
  ASSERT_EQ(form->GM->MapWidth(), 240);
  EXPECT_EQ(form->GM->CalibData().NumCalQuads, 49);
  EXPECT_EQ(form->EdCaption->Text(), "lcc");
  // The list index and the model value must agree, as they are read interchangeably.
  EXPECT_EQ(form->CBoxCalibModel->ItemIndex(), form->GM->CalibModel());
  EXPECT_TRUE(form->BButStoreMap->Enabled());
  form->GM->HandleMouseMove(0, 120, 90);
  EXPECT_FALSE(form->NLabLat->Empty());
  WithFile(Path("lcc.xml"), [&] { form->ButStoreMapClick(nullptr); });
  EXPECT_NE(FileText(Path("lcc.xml")).find(" map=\"lcc.tif\" "), std::string::npos);
}

TEST_F(Landview, MessagesNameTheMapControl)
{
  form->GM->SetCalibModel(cmParabolicIp);
  try {
    // Under the parabolic model this call raises, and the message must start with the control's
    // name.
    form->GM->AddCalibPoint(45.0, 10.0, 1, 1);
    FAIL() << "no error raised";
  } catch (const EVRKGeoMapError& e) {
    // rfind from position 0 returns 0 only when the text starts with the prefix.
    EXPECT_EQ(std::string(e.what()).rfind("Component \"GM\": ", 0), 0u) << e.what();
  }
}

// ---- Work not stored, georeferenced maps, small faults ----------------------------------------

TEST_F(Landview, UnstoredCalibrationPointsAreOfferedForStoringBeforeTheyGo)
{
  LoadMap(Path("blank.xml"));
  EXPECT_FALSE(form->CalibrationUnsaved());
  Press(form->SBAddCalib);
  PressMap(100, 100, 48, 7);
  ASSERT_TRUE(form->CalibrationUnsaved());
  const int points = form->GM->CalibData().NumCalQuads;

  // Closing: Cancel keeps the window and the point, Discard lets it go unstored.
  {
    std::vector<TMessageBoxRequest> asked;
    TModalResult answer = mrCancel;
    TMessageBoxHookScope hook([&](const TMessageBoxRequest& r) {
      asked.push_back(r);
      return answer;
    });
    // Cancel keeps the window open; asked by the second call, No discards and lets it close.
    EXPECT_FALSE(form->CloseQuery());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text,
              "Save the changed calibration points of the map \"Map generated by Roamlog\" before closing?");
    EXPECT_TRUE(asked[0].Buttons == mbSaveDiscardCancel);
    answer = mrNo;
    EXPECT_TRUE(form->CloseQuery());
  }
  // Loading another map over them: Cancel loads nothing, the point stays.
  {
    testsupport::TMessageLog shown;
    shown.answer = mrCancel;
    // A cancelled question stops both the map load and the image load, so the points stay.
    LoadMap(Path("blank.xml"));
    EXPECT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(form->GM->CalibData().NumCalQuads, points);
    WithFile(Path("blank.bmp"), [&] { form->BButLoadMapImgClick(nullptr); });
    EXPECT_EQ(form->GM->CalibData().NumCalQuads, points);
  }
  // Save stores them first, through the dialog, and then the load goes on.
  {
    testsupport::TMessageLog shown;
    shown.answer = mrYes;
    // Yes saves through a file dialog; every file dialog here is answered with kept.xml.
    WithFile(Path("kept.xml"), [&] { form->ButLoadMapClick(nullptr); });
    EXPECT_EQ(shown.texts.size(), 1u);
  }
  TCalibData kept;
  TCalibModel model = cmParabolicIp;
  ASSERT_TRUE(ParseCalibData(Path("kept.xml"), "", kept, model));
  EXPECT_EQ(kept.NumCalQuads, points);
  EXPECT_FALSE(form->CalibrationUnsaved());
  // Stored work is not asked about.
  EXPECT_EQ(Messages([&] { EXPECT_TRUE(form->CloseQuery()); }), 0);
}

TEST_F(Landview, UnsavedLandmarksAreOfferedForSavingOnExitAndBeforeOthersLoad)
{
  LoadMap(Path("blank.xml"));
  Press(form->SBAddLandmark);
  form->GM->HandleMouseDown(mbLeft, ssLeft, 200, 200);
  form->GM->HandleMouseUp(mbLeft, 0, 200, 200);
  ASSERT_EQ(form->GM->NumLandMarks(), 1);
  EXPECT_TRUE(form->LandmarksUnsaved());
  {
    testsupport::TMessageLog shown;
    shown.answer = mrCancel;
    // Cancel on exit keeps the landmark; loading other landmarks, still answered Cancel, leaves it
    // in place.
    form->BButExitClick(nullptr);
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(shown.texts[0], "Save the landmarks placed before closing?");
    WithFile(Path("other.xml"), [&] { form->BButLoadLMClick(nullptr); });
    EXPECT_EQ(form->GM->NumLandMarks(), 1);
  }
  {
    testsupport::TMessageLog shown;
    shown.answer = mrYes;
    // Yes saves the landmarks through the file dialog answered with marks.xml, and the form may
    // then close.
    WithFile(Path("marks.xml"), [&] { EXPECT_TRUE(form->CloseQuery()); });
  }
  EXPECT_TRUE(fs::exists(Path("marks.xml")));
  EXPECT_FALSE(form->LandmarksUnsaved());
}

TEST_F(Landview, LandmarksLoadAndSaveOnAnyMapShown)
{
  // The image loads with no calibration points, yet the landmark buttons are enabled.
  WithFile(Path("blank.bmp"), [&] { form->BButLoadMapImgClick(nullptr); });
  ASSERT_EQ(form->GM->CalibData().NumCalQuads, 0);
  EXPECT_TRUE(form->BButLoadLM->Enabled());
  EXPECT_TRUE(form->BButSaveLM->Enabled());
  // A file that is not there is named with the reason.
  testsupport::TMessageLog shown;
  WithFile(Path("none.xml"), [&] { form->BButLoadLMClick(nullptr); });
  ASSERT_EQ(shown.texts.size(), 1u);
  EXPECT_EQ(shown.texts[0], "The landmarks \"" + Path("none.xml") + "\" cannot be loaded: the file does not exist.");
}

TEST_F(Landview, AMapInItsOwnProjectionTellsItsError)
{
  for (const char* name : {"polar3413.tif", "utm33.tif"})
    fs::copy_file(fs::path(VRK_TEST_DATA_DIR) / "georef" / name, dir / name);
  // The polar map loads with the georeference model, exact, and must put the pole at its centre
  // pixel.
  WithFile(Path("polar3413.tif"), [&] { form->BButLoadMapImgClick(nullptr); });
  EXPECT_EQ(form->CBoxCalibModel->ItemIndex(), cmGeoreference);
  EXPECT_EQ(form->LblFitError->Caption(), "Error: none (exact)");
  // The pole is where the map has it, not 24 degrees off.
  form->GM->HandleMouseMove(0, 120, 120);
  EXPECT_NEAR(form->NLabLat->Value(), 90, 1e-6);
  // Switching to the biquadratic model shows an error in pixels, here above 100.
  form->CBoxCalibModel->SetItemIndex(cmBiquadraticPn);
  form->CBoxCalibModelChange(nullptr);
  EXPECT_EQ(form->LblFitError->Caption().rfind("Error: ", 0), 0u);
  EXPECT_NE(form->LblFitError->Caption().find(" pixels"), std::string::npos);
  EXPECT_GT(form->GM->CalibFitError(), 100);

  testsupport::TMessageLog shown;
  // Whatever is asked while the UTM map loads is answered No; the biquadratic model stays with an
  // error of 0.00 pixels.
  shown.answer = mrNo;
  WithFile(Path("utm33.tif"), [&] { form->BButLoadMapImgClick(nullptr); });
  EXPECT_EQ(form->GM->CalibModel(), cmBiquadraticPn);
  EXPECT_EQ(form->LblFitError->Caption(), "Error: 0.00 pixels");
}

TEST_F(Landview, ALoadingImageCanBeCancelledAndTheMapShownStays)
{
  LoadMap(Path("blank.xml"));
  fs::copy_file(fs::path(VRK_TEST_DATA_DIR) / "georef" / "strips.tif", dir / "long.tif");
  testsupport::TMessageLog shown;
  {
    const auto hook = testsupport::AnswerFileDialogs(Path("long.tif"));
    form->BButLoadMapImgClick(nullptr);
  }
  // The image loads while the window answers.
  EXPECT_TRUE(form->GM->MapLoading());
  EXPECT_EQ(form->BButLoadMapImg->Caption(), "Cancel Loading");
  EXPECT_FALSE(form->BButLoadMap->Enabled());
  EXPECT_NE(form->Caption().find("loading the map image"), std::string::npos);
  // A second press of the button cancels it.
  form->BButLoadMapImgClick(nullptr);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (form->GM->MapLoading() && std::chrono::steady_clock::now() < until) {
    Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(form->GM->MapLoading());
  // Cancelling shows no message and restores the earlier map, caption and buttons.
  EXPECT_TRUE(shown.texts.empty());
  EXPECT_EQ(form->GM->MapImgName(), Path("blank.bmp"));
  EXPECT_EQ(form->BButLoadMapImg->Caption(), "Load Map Image");
  EXPECT_EQ(form->Caption(), "Geographical Maps");
  for (TControl* c : std::initializer_list<TControl*>{form->BButLoadMap, form->BButClearMap, form->BButLoadLM})
    EXPECT_TRUE(c->Enabled());
}

TEST_F(Landview, ImageErrorsNameTheFileAndTheReasonOnly)
{
  // A zero-byte file gives one message naming the file and the reason, and nothing else.
  std::ofstream(Path("empty.tif")).close();
  testsupport::TMessageLog shown;
  WithFile(Path("empty.tif"), [&] { form->BButLoadMapImgClick(nullptr); });
  ASSERT_EQ(shown.texts.size(), 1u);
  EXPECT_EQ(shown.texts[0], "The map image \"" + Path("empty.tif") + "\" cannot be loaded:\ncannot read map image \"" +
                                Path("empty.tif") + "\": the file is empty");
}

TEST_F(Landview, TheMeridianReadsAsZeroNotMinusZero)
{
  TGeoCalibration cal;
  // This map spans longitude -5 to 5, so the column x = 300 lies on the meridian 0.
  cal.CreateAndLoadEmptyMap(Path("across"), 50, -5, 40, 5, 1, 1, 600, 400, nullptr);
  LoadMap(Path("across.xml"));
  for (int y : {30, 200, 370}) {
    form->GM->HandleMouseMove(0, 300, y);
    bool valid = false;
    ASSERT_NEAR(form->GM->CalcLongitude(300, y, valid), 0, 1e-9);
    // The sign bit tells -0 from 0, which compare equal.
    EXPECT_FALSE(std::signbit(form->NLabLong->Value())) << y;
  }
}

TEST_F(Landview, TheEmptyMapsMessageFitsAtTheNarrowestWindow)
{
  // The map's width at the narrowest window is the minimum width minus the side panel's width.
  const int mapWidth = form->Constraints().MinWidth - form->Panel1->Width();
  EXPECT_LE(form->GM->Canvas()->TextWidth(form->GM->EmptyMsg()) + 10 + 4, mapWidth);
}

}  // namespace
}  // namespace vrk

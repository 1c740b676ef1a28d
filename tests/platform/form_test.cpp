/*
 * Builds forms and controls in code and feeds them synthetic mouse and key input through their
 * Handle methods, checking the resulting values and how often each event fires. TCounter counts
 * events by name, Put creates a control owned by the form and shown on a given parent, and hook
 * scopes answer modal forms, file dialogs and popup menus in place of a user. Modal runs without a
 * hook are ended from the event loop by QTimer callbacks. The last test builds one form with every
 * standard control and expects each piece of input to change one value and fire one event.
 */
#include "platform/forms.h"

#include "platform/buttons.h"
#include "platform/comctrls.h"
#include "platform/dialogs.h"
#include "platform/extctrls.h"
#include "platform/menus.h"
#include "platform/spin.h"
#include "platform/stdctrls.h"
#include "platform/stdctrls_p.h"

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// A click is a left button down followed by an up at the same point, in the control's own
// coordinates.
void MouseClickAt(TControl& control, int x, int y)
{
  control.HandleMouseDown(mbLeft, ssLeft, x, y);
  control.HandleMouseUp(mbLeft, 0, x, y);
}

void MouseClick(TControl& control)
{
  MouseClickAt(control, control.Width() / 2, control.Height() / 2);
}

// The form owns the control, while parent decides where it is shown, which may be a panel or page
// inside the form.
template <class T>
T* Put(TForm& form, TWinControl* parent, int left, int top)
{
  auto* control = new T(&form);
  control->SetParent(parent);
  control->SetLeft(left);
  control->SetTop(top);
  return control;
}

// Counts how often each event fired.
struct TCounter {
  std::map<std::string, int> fired;
  TNotifyEvent Note(const std::string& name)
  {
    // The name is copied into the handler and the map is reached through this, so the counter has
    // to outlive every control holding the handler.
    return [this, name](TObject*) { ++fired[name]; };
  }
};

class TLoadingLabel : public TLabel {
public:
  TLoadingLabel(TComponent* owner, std::vector<std::string>& log) : TLabel(owner), log_(log) {}

protected:
  // Logs after the base class has done its own loading, so the log shows when loading reached this
  // label.
  void Loaded() override
  {
    TLabel::Loaded();
    log_.push_back("label loaded");
  }

private:
  std::vector<std::string>& log_;
};

class TFreedForm : public TForm {
public:
  TFreedForm(bool& freed) : TForm(nullptr), freed_(freed) {}
  // Sets the caller's flag, so a test can see when a caFree close really deletes the form.
  ~TFreedForm() override { freed_ = true; }

private:
  bool& freed_;
};

}  // namespace

// ---- Form life -------------------------------------------------------------------------

TEST(Form, OnCreateComesAfterThePartsAreLoaded)
{
  std::vector<std::string> log;
  TForm form(nullptr);
  form.OnCreate = [&](TObject*) { log.push_back("create"); };
  // Controls created between BeginLoading and EndLoading get Loaded at EndLoading, and OnCreate
  // fires only after that.
  form.BeginLoading();
  auto* label = new TLoadingLabel(&form, log);
  label->SetParent(&form);
  label->SetCaption("built in code");
  form.EndLoading();
  EXPECT_EQ(log, (std::vector<std::string>{"label loaded", "create"}));
  EXPECT_FALSE(form.Visible());  // a form starts hidden
}

TEST(Form, ShowModalReturnsTheButtonsResultAndFiresEachEventOnce)
{
  TForm dialog(nullptr);
  dialog.SetCaption("Graticule Calibration Point");
  dialog.SetBorderStyle(bsDialog);
  auto* ok = Put<TButton>(dialog, &dialog, 10, 10);
  ok->SetModalResult(mrOk);
  auto* cancel = Put<TButton>(dialog, &dialog, 100, 10);
  cancel->SetModalResult(mrCancel);
  TCounter events;
  dialog.OnShow = events.Note("show");
  dialog.OnActivate = events.Note("activate");
  // A modal form's OnClose is handed caHide to start with.
  dialog.OnClose = [&](TObject*, TCloseAction& action) {
    ++events.fired["close"];
    EXPECT_EQ(action, caHide);
  };
  dialog.OnHide = events.Note("hide");
  ok->OnClick = events.Note("ok");
  {
    // The hook runs while the form is shown and returns mrNone, so the result comes from the
    // ModalResult of the button it clicks.
    TShowModalHookScope hook([&](TForm& shown) {
      EXPECT_EQ(&shown, &dialog);
      EXPECT_TRUE(shown.Visible());
      MouseClick(*ok);
      return mrNone;
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
  }
  EXPECT_FALSE(dialog.Visible());
  EXPECT_EQ(events.fired, (std::map<std::string, int>{
                              {"show", 1}, {"activate", 1}, {"ok", 1}, {"close", 1}, {"hide", 1}}));

  // A button clicked later from the event loop ends it too.
  QTimer::singleShot(1, [&] { MouseClick(*cancel); });
  // With no hook, ShowModal keeps running until the timer's click on Cancel ends it.
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  // Close on a modal form cancels it.
  dialog.OnShow = [&](TObject*) { dialog.Close(); };
  // Close called from OnShow ends the modal run with mrCancel.
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

TEST(Form, AModalFormCanRefuseToClose)
{
  TForm dialog(nullptr);
  int asked = 0;
  // The query refuses the first time and allows from then on: asked is 1 when OnShow's mrOk is
  // checked and 2 when the timer's mrYes is.
  dialog.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
  dialog.OnShow = [&](TObject*) { dialog.SetModalResult(mrOk); };
  // The first answer is refused; the loop goes on until the next one.
  QTimer::singleShot(1, [&] { dialog.SetModalResult(mrYes); });
  EXPECT_EQ(dialog.ShowModal(), mrYes);
  EXPECT_EQ(asked, 2);

  dialog.OnShow = nullptr;
  // A form that is already visible cannot be shown modally.
  dialog.Show();
  EXPECT_THROW(dialog.ShowModal(), EInvalidOperation);
  dialog.Hide();
}

TEST(Form, CloseAsksAndActsOnTheAction)
{
  struct Case {
    const char* name;
    bool canClose;
    TCloseAction action;
    bool visible;
  };
  // The form hides only with the query's consent and an action other than caNone.
  const std::vector<Case> cases = {
      {"hide", true, caHide, false},
      {"refused by the query", false, caHide, true},
      {"refused by the action", true, caNone, true},
  };
  for (const Case& c : cases) {
    TForm form(nullptr);
    form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = c.canClose; };
    form.OnClose = [&](TObject*, TCloseAction& action) { action = c.action; };
    form.Show();
    form.Close();
    EXPECT_EQ(form.Visible(), c.visible) << c.name;
    form.Hide();
  }

  bool freed = false;
  auto* form = new TFreedForm(freed);
  form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  form->Show();
  form->Close();
  // With caFree the deletion is queued and happens at ProcessMessages.
  EXPECT_FALSE(freed);  // not while its handlers may still run
  Application().ProcessMessages();
  EXPECT_TRUE(freed);
}

TEST(Form, WindowFollowsCaptionBorderSizeAndPosition)
{
  TForm form(nullptr);
  form.SetCaption("3D Interpolation of Data");
  // The constraint raises the width to 800 at once, and the smaller SetBounds is raised again, so
  // the client area stays 800 by 600.
  form.SetConstraints({800, 600, 0, 0});
  EXPECT_EQ(form.Width(), 800);  // the minimum holds at once
  form.SetBounds(0, 0, 300, 200);
  EXPECT_EQ(form.ClientWidth(), 800);
  EXPECT_EQ(form.ClientHeight(), 600);
  form.SetPosition(poScreenCenter);
  form.Show();
  // poScreenCenter centres the 800 by 600 form at Show, with 0 as the lowest position on a smaller
  // screen.
  EXPECT_EQ(form.Left(), std::max((Screen().Width() - 800) / 2, 0));
  EXPECT_EQ(form.Top(), std::max((Screen().Height() - 600) / 2, 0));
  QWidget* window = ControlWidget(&form);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QString("3D Interpolation of Data"));
  EXPECT_EQ(window->minimumSize(), QSize(800, 600));
  EXPECT_TRUE(window->isVisible());
  form.SetBorderStyle(bsDialog);
  // bsDialog fixes the maximum size at the current size.
  EXPECT_EQ(window->maximumSize(), QSize(800, 600));  // a dialog keeps its size
  form.SetCaption("renamed");
  EXPECT_EQ(window->windowTitle(), QString("renamed"));
  form.Hide();
  EXPECT_FALSE(window->isVisible());
}

TEST(Form, DisabledFormTakesNoInputAndKeyPreviewSeesKeysFirst)
{
  TForm form(nullptr);
  auto* button = Put<TButton>(form, &form, 10, 10);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  form.SetEnabled(false);
  // The click while disabled is dropped, so only one of the two clicks counts.
  MouseClick(*button);
  form.SetEnabled(true);
  MouseClick(*button);
  EXPECT_EQ(clicks, 1);

  form.OnKeyDown = [](TObject*, std::uint16_t& key, TShiftState) {
    if (key == VK_ESCAPE)
      key = 0;
  };
  std::uint16_t key = VK_ESCAPE;
  // PreviewKeyDown reports true only when KeyPreview is on and the form's OnKeyDown zeroed the
  // key; a key the handler leaves alone comes back unchanged with false.
  EXPECT_FALSE(form.PreviewKeyDown(key, 0));  // KeyPreview is off
  form.SetKeyPreview(true);
  EXPECT_TRUE(form.PreviewKeyDown(key, 0));
  key = VK_RETURN;
  EXPECT_FALSE(form.PreviewKeyDown(key, 0));
  EXPECT_EQ(key, VK_RETURN);
}

TEST(Form, KeyPreviewTakesKeysBeforeTheFocusedControl)
{
  TForm form(nullptr);
  auto* edit = Put<TEdit>(form, &form, 10, 10);
  form.OnKeyPress = [](TObject*, char32_t& key) {
    if (key == U'x')
      key = 0;
  };
  int editKeyDowns = 0;
  edit->OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { ++editKeyDowns; };
  form.OnKeyDown = [](TObject*, std::uint16_t& key, TShiftState) {
    if (key == VK_F2)
      key = 0;
  };

  // With KeyPreview the form sees each key first: its OnKeyPress eats 'x', giving "ab" instead of
  // "axb", and zeroing F2 keeps the edit's OnKeyDown from running.
  for (bool preview : {false, true}) {
    form.SetKeyPreview(preview);
    edit->SetText("");
    editKeyDowns = 0;
    for (char32_t c : {U'a', U'x', U'b'}) {
      char32_t key = c;
      edit->HandleKeyPress(key);
    }
    std::uint16_t key = VK_F2;
    edit->HandleKeyDown(key, 0);
    EXPECT_EQ(edit->Text(), preview ? "ab" : "axb") << "preview " << preview;
    EXPECT_EQ(editKeyDowns, preview ? 0 : 1) << "preview " << preview;
  }
}

// ---- Panels, splitter, radio group ---------------------------------------------------------

TEST(Panel, AlignedChildrenShareWhatTheBevelsLeave)
{
  TForm form(nullptr);
  auto* panel = Put<TPanel>(form, &form, 0, 0);
  panel->SetBounds(0, 0, 200, 100);
  panel->SetBorderWidth(3);
  auto* child = Put<TPanel>(form, panel, 0, 0);
  child->SetAlign(alClient);
  // The inset is the border width plus the outer bevel: 3 + 1 = 4 on each side of the 200 by 100
  // panel, and 3 once the bevel is gone.
  EXPECT_EQ(child->BoundsRect(), Rect(4, 4, 196, 96));
  panel->SetBevelOuter(bvNone);
  EXPECT_EQ(child->BoundsRect(), Rect(3, 3, 197, 97));
}

TEST(Splitter, DragResizesTheControlItIsAlignedAgainst)
{
  TForm form(nullptr);
  form.SetBounds(0, 0, 600, 200);
  auto* left = Put<TPanel>(form, &form, 0, 0);
  left->SetWidth(344);
  left->SetAlign(alLeft);
  auto* splitter = Put<TSplitter>(form, &form, 400, 0);
  auto* rest = Put<TPanel>(form, &form, 500, 0);
  rest->SetAlign(alClient);
  // Aligned left, the splitter sits at the left panel's right edge, 344, whatever Left it was put
  // at.
  ASSERT_EQ(splitter->Left(), 344);
  int moved = 0;
  splitter->OnMoved = [&](TObject*) { ++moved; };

  splitter->HandleMouseDown(mbLeft, ssLeft, 1, 50);
  // Moves are in the splitter's coordinates: from x 1 to -99 is 100 pixels left, so the panel
  // shrinks from 344 to 244.
  splitter->HandleMouseMove(ssLeft, -99, 50);  // 100 pixels to the left
  // The splitter has moved by then, so -99 is shifted by 344 minus its new Left, that is 100,
  // giving the same screen point, 1, in its new coordinates.
  splitter->HandleMouseUp(mbLeft, 0, -99 + (344 - splitter->Left()), 50);
  EXPECT_EQ(left->Width(), 244);
  EXPECT_EQ(splitter->Left(), 244);
  // rest starts right after the 3 pixels between 244 and 247.
  EXPECT_EQ(rest->Left(), 247);
  EXPECT_EQ(moved, 1);

  splitter->HandleMouseDown(mbLeft, ssLeft, 1, 50);
  // A drag past either end stops where the control on that side keeps MinSize.
  splitter->HandleMouseMove(ssLeft, 1000, 50);  // the rest keeps MinSize
  splitter->HandleMouseUp(mbLeft, 0, 1, 50);
  EXPECT_EQ(rest->Width(), splitter->MinSize());
  splitter->HandleMouseDown(mbLeft, ssLeft, 1, 50);
  splitter->HandleMouseMove(ssLeft, -2000, 50);
  splitter->HandleMouseUp(mbLeft, 0, 1, 50);
  EXPECT_EQ(left->Width(), splitter->MinSize());
}

TEST(RadioGroup, ItemsInColumnsAndEveryChangeClicks)
{
  TForm form(nullptr);
  auto* group = Put<TRadioGroup>(form, &form, 0, 0);
  group->SetBounds(0, 0, 200, 80);
  group->Items()->SetCommaText("Pan,Zoom,Rotate");
  group->SetColumns(2);
  // Filled by column: two rows, the third item at the top of the second column.
  EXPECT_EQ(group->ItemRect(2).Top, group->ItemRect(0).Top);
  EXPECT_GT(group->ItemRect(2).Left, group->ItemRect(1).Left);
  EXPECT_GT(group->ItemRect(1).Top, group->ItemRect(0).Top);

  int clicks = 0;
  group->OnClick = [&](TObject*) { ++clicks; };
  const TRect zoom = group->ItemRect(1);
  // A click 5 pixels into an item's row selects it and fires OnClick; the same click again and a
  // click between items fire nothing.
  MouseClickAt(*group, zoom.Left + 5, (zoom.Top + zoom.Bottom) / 2);
  EXPECT_EQ(group->ItemIndex(), 1);
  MouseClickAt(*group, zoom.Left + 5, (zoom.Top + zoom.Bottom) / 2);  // no change
  MouseClickAt(*group, 199, 79);  // between items
  EXPECT_EQ(clicks, 1);
  // Setting ItemIndex from code fires OnClick too; an index past the end selects the last item,
  // and deleting the selected item leaves none selected.
  group->SetItemIndex(0);  // the program's change clicks as well
  EXPECT_EQ(clicks, 2);
  group->SetItemIndex(7);
  EXPECT_EQ(group->ItemIndex(), 2);
  group->Items()->Delete(2);
  EXPECT_EQ(group->ItemIndex(), -1);
}

// ---- One form with every control -------------------------------------------------------------

namespace {

// The test form: every standard control, built in code as a program does.
struct TEveryControl {
  TForm form{nullptr};
  TPanel* top;
  TButton* exit;
  TBitBtn* execute;
  TCheckBox* autoCalc;
  TPageControl* pages;
  TTabSheet* dataPage;
  TTabSheet* plotPage;
  TGroupBox* colors;
  TRadioButton* noBox;
  TRadioButton* wireFrame;
  TRadioGroup* weighting;
  TLabel* resolutionLabel;
  TEdit* label;
  TMemo* comment;
  TComboBox* window;
  TScrollBar* angle;
  TSpinEdit* order;
  TSpeedButton* modes[3];
  TTabbedNotebook* book;
  TDateTimePicker* expires;
  TSplitter* splitter;
  TPopupMenu* menu;
  TOpenDialog* open;
  TCounter events;

  TEveryControl()
  {
    form.SetCaption("Every control");
    form.SetBounds(0, 0, 640, 480);
    // Everything below is built while loading, as a program's own form would be.
    form.BeginLoading();
    top = Put<TPanel>(form, &form, 0, 0);
    top->SetHeight(41);
    top->SetAlign(alTop);
    exit = Put<TButton>(form, top, 8, 8);
    exit->SetCaption("Exit");
    execute = Put<TBitBtn>(form, top, 90, 8);
    execute->SetCaption("Recalculation");
    execute->SetWidth(110);
    autoCalc = Put<TCheckBox>(form, top, 210, 12);
    autoCalc->SetCaption("automatic recalculation");
    autoCalc->SetWidth(170);
    for (int i = 0; i < 3; ++i) {
      modes[i] = Put<TSpeedButton>(form, top, 390 + 26 * i, 8);
      // Speed buttons sharing GroupIndex 99 work as one set, so pressing one lets the others up.
      modes[i]->SetGroupIndex(99);
      modes[i]->SetCaption(std::string(1, static_cast<char>('A' + i)));
      modes[i]->SetHint("mode");
    }
    modes[0]->SetDown(true);
    splitter = Put<TSplitter>(form, &form, 0, 41);
    pages = Put<TPageControl>(form, &form, 0, 0);
    pages->SetAlign(alClient);
    dataPage = new TTabSheet(&form);
    dataPage->SetCaption("Data Input");
    dataPage->SetPageControl(pages);
    plotPage = new TTabSheet(&form);
    plotPage->SetCaption("3D Plot");
    plotPage->SetPageControl(pages);
    colors = Put<TGroupBox>(form, dataPage, 8, 8);
    colors->SetCaption(" Bounding Box ");
    colors->SetBounds(8, 8, 180, 70);
    noBox = Put<TRadioButton>(form, colors, 10, 20);
    noBox->SetCaption("No Bounding Box");
    wireFrame = Put<TRadioButton>(form, colors, 10, 42);
    wireFrame->SetCaption("Wire Frame");
    weighting = Put<TRadioGroup>(form, dataPage, 8, 90);
    weighting->SetCaption("Weighting");
    weighting->SetBounds(8, 90, 180, 80);
    weighting->Items()->SetCommaText("Gaussian,Average,Median");
    weighting->SetItemIndex(0);
    resolutionLabel = Put<TLabel>(form, dataPage, 200, 12);
    resolutionLabel->SetCaption("Resolution");
    label = Put<TEdit>(form, dataPage, 280, 8);
    label->SetText("Text Label 1");
    comment = Put<TMemo>(form, dataPage, 200, 40);
    comment->Lines()->SetCommaText("first,second");
    window = Put<TComboBox>(form, dataPage, 200, 140);
    window->SetStyle(csDropDownList);
    window->Items()->SetCommaText("Rectangle,Triangle,Hamming");
    window->SetItemIndex(0);
    angle = Put<TScrollBar>(form, dataPage, 200, 175);
    angle->SetParams(160, 0, 360);
    order = Put<TSpinEdit>(form, dataPage, 400, 140);
    order->SetMinValue(1);
    order->SetMaxValue(8);
    order->SetValue(1);
    expires = Put<TDateTimePicker>(form, dataPage, 400, 175);
    expires->SetFormat("yyyy-MM-dd");
    expires->SetDateTime(EncodeDate(2009, 12, 28));
    book = Put<TTabbedNotebook>(form, dataPage, 8, 200);
    book->SetBounds(8, 200, 560, 160);
    book->Pages()->SetCommaText("\"Data Matrix\",\"Kohonen Map\"");
    auto* onPage = Put<TLabel>(form, book->Page(0), 10, 10);
    onPage->SetCaption("a label on the first page");
    menu = new TPopupMenu(&form);
    for (const char* caption : {"Rotate", "Zoom", "Pan"}) {
      auto* item = new TMenuItem(&form);
      item->SetCaption(caption);
      item->OnClick = events.Note(caption);
      menu->Items()->Add(item);
    }
    dataPage->SetPopupMenu(menu);
    open = new TOpenDialog(&form);
    open->SetFilter("Data (ASC Format)|*.asc");
    form.EndLoading();

    // Handlers are attached only after every starting value is set, so the counts start empty and
    // reflect only the test's input.
    exit->OnClick = events.Note("exit");
    execute->OnClick = events.Note("execute");
    autoCalc->OnClick = events.Note("autoCalc");
    noBox->OnClick = events.Note("noBox");
    wireFrame->OnClick = events.Note("wireFrame");
    weighting->OnClick = events.Note("weighting");
    label->OnChange = events.Note("label");
    comment->OnChange = events.Note("comment");
    window->OnChange = events.Note("window");
    angle->OnChange = events.Note("angle");
    order->OnChange = events.Note("order");
    expires->OnChange = events.Note("expires");
    pages->OnChange = events.Note("pages");
    for (TSpeedButton* b : modes)
      b->OnClick = events.Note("mode");
  }
};

void TypeInto(TWinControl& control, const std::u32string& text)
{
  // Each character goes in as a key press alone, with no key down before it.
  for (char32_t c : text) {
    char32_t key = c;
    control.HandleKeyPress(key);
  }
}

}  // namespace

TEST(EveryControl, SyntheticInputChangesValuesAndFiresEachEventOnce)
{
  TEveryControl f;
  f.form.Show();
  MouseClick(*f.exit);
  MouseClick(*f.execute);
  MouseClick(*f.autoCalc);
  MouseClick(*f.wireFrame);
  const TRect median = f.weighting->ItemRect(2);
  MouseClickAt(*f.weighting, median.Left + 4, (median.Top + median.Bottom) / 2);
  f.label->SetFocus();
  // Selecting all first makes the typed character replace the text, so the edit ends as "X" and
  // the memo's two lines become one.
  f.label->SelectAll();
  TypeInto(*f.label, U"X");
  f.comment->SetFocus();
  f.comment->SelectAll();
  TypeInto(*f.comment, U"Y");
  f.window->SetFocus();
  std::uint16_t down = VK_DOWN;
  // Down in the drop-down list moves from item 0 to "Triangle".
  f.window->HandleKeyDown(down, 0);
  // A click 3 pixels from the bar's right end steps the position by one, 160 to 161.
  MouseClickAt(*f.angle, f.angle->Width() - 3, 8);
  std::uint16_t up = VK_UP;
  f.order->HandleKeyDown(up, 0);
  up = VK_UP;
  // Up in the date picker raises the year by one, as the expected text shows.
  f.expires->HandleKeyDown(up, 0);
  MouseClick(*f.modes[2]);
  {
    // The hook picks item 1, "Zoom", in place of a user, so releasing the right button on the page
    // fires only that item's handler.
    TPopupMenuHookScope hook([](TPopupMenu& m, int, int) { return m.Items()->Items(1); });
    f.dataPage->HandleMouseUp(mbRight, 0, 20, 20);
  }

  EXPECT_EQ(f.events.fired, (std::map<std::string, int>{{"exit", 1},
                                                         {"execute", 1},
                                                         {"autoCalc", 1},
                                                         {"wireFrame", 1},
                                                         {"weighting", 1},
                                                         {"label", 1},
                                                         {"comment", 1},
                                                         {"window", 1},
                                                         {"angle", 1},
                                                         {"order", 1},
                                                         {"expires", 1},
                                                         {"mode", 1},
                                                         {"Zoom", 1}}));
  EXPECT_TRUE(f.autoCalc->Checked());
  EXPECT_TRUE(f.wireFrame->Checked());
  EXPECT_EQ(f.weighting->ItemIndex(), 2);
  EXPECT_EQ(f.label->Text(), "X");
  EXPECT_EQ(f.comment->Lines()->Count(), 1);
  EXPECT_EQ(f.window->Text(), "Triangle");
  EXPECT_EQ(f.angle->Position(), 161);
  EXPECT_EQ(f.order->Value(), 2);
  EXPECT_EQ(f.expires->Text(), "2010-12-28");
  EXPECT_FALSE(f.modes[0]->Down());
  EXPECT_TRUE(f.modes[2]->Down());

  // The other page, then a modal dialog of the program's.
  f.events.fired.clear();
  // Clicking inside the second tab shows the plot page and hides the data page's controls; the
  // page control's OnChange is the only event counted, since the file dialog fires none of the
  // form's.
  MouseClickAt(*f.pages, f.pages->TabRect(1).Left + 5, 8);
  EXPECT_EQ(f.pages->ActivePage(), f.plotPage);
  EXPECT_FALSE(f.label->IsShowing());
  {
    TDialogHookScope hook([](TCommonDialog& d) {
      dynamic_cast<TOpenDialog&>(d).SetFileName("/data/points");
      return true;
    });
    EXPECT_TRUE(f.open->Execute());
  }
  EXPECT_EQ(f.open->FileName(), "/data/points");
  EXPECT_EQ(f.events.fired, (std::map<std::string, int>{{"pages", 1}}));
  f.form.Hide();
}

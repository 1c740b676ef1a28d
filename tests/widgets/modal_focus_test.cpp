// The keyboard after a modal window closes, or a shown form that took it is
// hidden: the window under it is active again and the control that had the
// focus has it back, whatever the window was and however it was closed.
#include "platform/controlhost.h"
#include "common/hosted_widget.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/stdctrls.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vrk;
using testsupport::WidgetOf;

namespace {

// A window with two fields and a button, the second field holding the focus.
struct TOwner {
  TForm form{nullptr};
  TEdit* first = new TEdit(&form);
  TEdit* second = new TEdit(&form);
  TButton* button = new TButton(&form);
  std::vector<std::string> log;

  TOwner()
  {
    int top = 8;
    for (TWinControl* c : std::initializer_list<TWinControl*>{first, second, button}) {
      c->SetParent(&form);
      c->SetBounds(8, top, 120, 24);
      top += 32;
    }
    for (TEdit* e : {first, second}) {
      const std::string name = e == first ? "first" : "second";
      e->OnEnter = [this, name](TObject*) { log.push_back("enter " + name); };
      e->OnExit = [this, name](TObject*) { log.push_back("exit " + name); };
    }
    form.SetBounds(100, 100, 200, 140);
    form.Show();
    QWidget* window = WidgetOf(&form);
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    second->SetFocus();
    log.clear();
  }
  ~TOwner() { form.Hide(); }
};

// What a Qt dialog does to the keyboard while it is open: its own window takes it.
void ShowAnOtherWindow()
{
  QWidget dialog;
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.resize(120, 80);
  dialog.show();
  dialog.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

// A form shown modally with a field and OK (default) and Cancel buttons,
// closed by the key.
void RunForm(Qt::Key key)
{
  TForm dialog(nullptr);
  dialog.SetBounds(150, 150, 200, 120);
  auto* field = new TEdit(&dialog);
  field->SetParent(&dialog);
  field->SetBounds(8, 8, 100, 24);
  auto* ok = new TButton(&dialog);
  ok->SetParent(&dialog);
  ok->SetBounds(8, 40, 80, 24);
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  auto* cancel = new TButton(&dialog);
  cancel->SetParent(&dialog);
  cancel->SetBounds(96, 40, 80, 24);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  TShowModalHookScope hook([&](TForm& shown) {
    QWidget* window = WidgetOf(&shown);
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(HostedControl(QApplication::focusWidget()), field);
    QTest::keyClick(QApplication::focusWidget(), key);
    return mrNone;
  });
  EXPECT_EQ(dialog.ShowModal(), key == Qt::Key_Escape ? mrCancel : mrOk);
}

// A form shown without ShowModal (a progress window) that takes the keyboard
// and is then hidden, or closed, by the program.
void RunShownForm(bool close)
{
  TForm shown(nullptr);
  shown.SetBounds(150, 150, 200, 80);
  auto* field = new TEdit(&shown);
  field->SetParent(&shown);
  field->SetBounds(8, 8, 100, 24);
  shown.Show();
  EXPECT_TRUE(QTest::qWaitForWindowActive(WidgetOf(&shown)));
  EXPECT_EQ(HostedControl(QApplication::focusWidget()), field);
  if (close)
    shown.Close();
  else
    shown.Hide();
}

TEST(ModalFocus, TheControlThatHadTheKeyboardHasItBackWhenTheWindowOverItCloses)
{
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"a form closed by Escape", [] { RunForm(Qt::Key_Escape); }},
      {"a form closed by Enter", [] { RunForm(Qt::Key_Return); }},
      {"a file dialog",
       [] {
         TOpenDialog open(nullptr);
         TDialogHookScope hook([](TCommonDialog&) {
           ShowAnOtherWindow();
           return false;
         });
         EXPECT_FALSE(open.Execute());
       }},
      {"a form shown without ShowModal and hidden", [] { RunShownForm(false); }},
      {"a form shown without ShowModal and closed", [] { RunShownForm(true); }},
      {"a message box",
       [] {
         TMessageBoxHookScope hook([](const TMessageBoxRequest&) {
           ShowAnOtherWindow();
           return mrOk;
         });
         MessageDlg("Saved.", mtInformation, TMsgDlgButtons{mbOK});
       }},
  };
  for (const Case& c : cases) {
    TOwner owner;
    c.run();
    QWidget* window = WidgetOf(&owner.form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << c.what;
    EXPECT_EQ(HostedControl(QApplication::focusWidget()), owner.second) << c.what;
    EXPECT_TRUE(owner.second->Focused()) << c.what;
    // The focus never left the window's tree: no control was told it had.
    EXPECT_TRUE(owner.log.empty()) << c.what;
    // The next key goes to the field.
    if (QWidget* focused = QApplication::focusWidget())
      QTest::keyClicks(focused, "ab");
    EXPECT_EQ(owner.second->Text(), "ab") << c.what;
  }
}

}  // namespace

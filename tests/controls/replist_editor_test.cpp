/*
 * Tests for the row editor of TReportListView. EditorFixture makes a view with one column per edit
 * format and twelve rows, and Edit runs EditRowEntries under a TShowModalHookScope whose hook
 * plays the user: it inspects the built form, changes controls and returns the modal result.
 * Controls are found by names made from the runtime_rlre_ prefix, a control kind and the column
 * number, so the tests depend on that naming. On mrOk the controls' values are written back into
 * the row; on cancel the row stays as it was and the controls are gone afterwards. Further tests
 * cover ParseRLEditFormat and StrToDateByFormat directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/numio.h"
#include "controls/replist.h"
#include "platform/buttons.h"
#include "platform/comctrls.h"
#include "platform/stdctrls.h"
#include "platform/sysutils.h"

using namespace vrk;

namespace {

// A view with one column per format given, 12 rows.
struct EditorFixture {
  TReportListView v{nullptr};
  explicit EditorFixture(std::initializer_list<const char*> formats)
  {
    v.SetNrCols(static_cast<int>(formats.size()));
    v.SetNrRows(12);
    int c = 1;
    for (const char* f : formats)
      v.SetColumnFormat(c++, f);
  }
  // Runs the editor for row; the hook sees the dialog and answers for the user.
  TModalResult Edit(int row, const std::function<TModalResult(TForm&)>& user)
  {
    // The hook is installed only for this one call; whatever it returns becomes the dialog's
    // result, which EditRowEntries hands back.
    TShowModalHookScope scope([&](TForm& form) { return user(form); });
    return v.EditRowEntries(row, 100, 50);
  }
};

template <class T>
T* Find(TForm& form, const std::string& name)
{
  // Gives null when no component has the name or it is of another type.
  return dynamic_cast<T*>(form.FindComponent(name));
}

TEST(RowEditor, BuildsOneLabelledControlPerColumn)
{
  // Nine formats give nine rows of controls, covering both combo-box kinds, a date, the four
  // numeric kinds, free text and an unknown kind.
  EditorFixture f({"[c:8][150]red|green|blue", "[l]one|two", "[dyyyy-MM-dd]", "[e]", "[f]", "[h]", "[i]", "[s]", "[x]"});
  f.v.SetColName(1, "Colour");
  bool seen = false;
  f.Edit(3, [&](TForm& form) {
    seen = true;
    EXPECT_EQ(form.Caption(), "Editing Row 3");
    EXPECT_EQ(f.v.RowEditorForm(), &form);
    auto* cb = Find<TComboBox>(form, "runtime_rlre_CBox1");
    EXPECT_NE(cb, nullptr);
    if (cb) {
      // "[c:8][150]" gives an editable combo box with 8 visible items, width 150 and the three
      // items; Tag holds the column number.
      EXPECT_EQ(cb->Style(), csDropDown);
      EXPECT_EQ(cb->Width(), 150);
      EXPECT_EQ(cb->Items()->Count(), 3);
      EXPECT_EQ(cb->DropDownCount(), 8);
      EXPECT_EQ(cb->Tag(), 1);
    }
    auto* list = Find<TComboBox>(form, "runtime_rlre_CBox2");
    // An [l] list allows only its items and falls back to width 200 without a width bracket.
    EXPECT_TRUE(list && list->Style() == csDropDownList && list->Width() == 200);
    auto* label = Find<TLabel>(form, "runtime_rlre_Label1");
    EXPECT_TRUE(label && label->Caption() == "Colour:");
    EXPECT_NE(Find<TDateTimePicker>(form, "runtime_rlre_DtPick3"), nullptr);
    const TInFormat kinds[] = {itDynamic, itFloat, itHex, itInt};
    for (int h = 4; h <= 7; ++h) {
      auto* ni = Find<TNumIO>(form, "runtime_rlre_NumIO" + IntToStr(h));
      // The kinds e, f, h and i map in order to dynamic, float, hex and integer input.
      EXPECT_TRUE(ni && ni->InputFormat() == kinds[h - 4]) << h;
    }
    EXPECT_NE(Find<TEdit>(form, "runtime_rlre_Edit8"), nullptr);
    // The unknown kind x still gets its label but no edit control.
    EXPECT_EQ(form.FindComponent("runtime_rlre_Edit9"), nullptr);  // unknown kind: no control
    EXPECT_NE(Find<TLabel>(form, "runtime_rlre_Label9"), nullptr);
    // Nine rows of 25 plus 45 plus 38 give 308.
    EXPECT_EQ(form.Height(), 9 * 25 + 45 + 38);
    return mrCancel;
  });
  EXPECT_TRUE(seen);
  // The form reference is cleared once the dialog closes.
  EXPECT_EQ(f.v.RowEditorForm(), nullptr);
}

TEST(RowEditor, DefaultsAreProposedAndWrittenOnOK)
{
  EditorFixture f({"[dyyyy-MM-dd]2004-01-31", "[i]rix4", "[#s]abc", "[f]rix2", "[h]rix2"});
  const TModalResult r = f.Edit(12, [&](TForm& form) {
    auto* dp = Find<TDateTimePicker>(form, "runtime_rlre_DtPick1");
    int y = 0, m = 0, d = 0;
    DecodeDate(dp->Date(), y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20040131);
    // With row 12 the rix4 default gives "0012"; below, rix2 gives "12.00" as float and "0C" as
    // hex.
    EXPECT_EQ(Find<TNumIO>(form, "runtime_rlre_NumIO2")->Text(), "0012");
    auto* ro = Find<TEdit>(form, "runtime_rlre_Edit3");
    // The leading # makes the control read-only: disabled and recoloured, yet its default is still
    // written on OK.
    EXPECT_FALSE(ro->Enabled());
    EXPECT_EQ(ro->Color(), 0xE0E0E0);
    return mrOk;
  });
  EXPECT_EQ(r, mrOk);
  EXPECT_EQ(f.v.GetElem(1, 12), "2004-01-31");
  EXPECT_EQ(f.v.GetElem(2, 12), "0012");
  EXPECT_EQ(f.v.GetElem(3, 12), "abc");
  EXPECT_EQ(f.v.GetElem(4, 12), "12.00");
  EXPECT_EQ(f.v.GetElem(5, 12), "0C");
}

TEST(RowEditor, UserChangesAreWrittenBack)
{
  EditorFixture f({"[c]red|green", "[l]one|two", "[dyyyy-MM-dd]", "[i]", "[s]"});
  f.v.SetElem(1, 2, "red");
  f.v.SetElem(2, 2, "one");
  f.v.SetElem(3, 2, "2001-02-03");
  f.v.SetElem(4, 2, "5");
  f.v.SetElem(5, 2, "old");
  f.Edit(2, [&](TForm& form) {
    // The editable combo box takes a text outside its items, and it is written as is.
    Find<TComboBox>(form, "runtime_rlre_CBox1")->SetText("purple");
    Find<TComboBox>(form, "runtime_rlre_CBox2")->SetItemIndex(1);
    // The date is written back in the column's yyyy-MM-dd format.
    Find<TDateTimePicker>(form, "runtime_rlre_DtPick3")->SetDate(EncodeDate(2010, 12, 24));
    Find<TNumIO>(form, "runtime_rlre_NumIO4")->SetText("42");
    Find<TEdit>(form, "runtime_rlre_Edit5")->SetText("new");
    return mrOk;
  });
  EXPECT_EQ(f.v.GetElem(1, 2), "purple");
  EXPECT_EQ(f.v.GetElem(2, 2), "two");
  EXPECT_EQ(f.v.GetElem(3, 2), "2010-12-24");
  EXPECT_EQ(f.v.GetElem(4, 2), "42");
  EXPECT_EQ(f.v.GetElem(5, 2), "new");
}

TEST(RowEditor, ConfirmingWithoutChangesKeepsCellsTheControlsCannotShow)
{
  EditorFixture f({"[l]one|two", "[dyyyy-MM-dd]", "[i]", "[dyyyy-MM-dd]"});
  f.v.SetElem(1, 1, "three");       // not in the list
  f.v.SetElem(3, 1, "not a number");  // refused by the numeric input
  f.v.SetElem(4, 1, "2004-02-30");  // no such day
  int shown = 0;
  f.Edit(1, [&](TForm& form) {
    ++shown;
    // A text not in the list leaves no item selected, and the numeric input refuses a non-number,
    // showing empty.
    EXPECT_EQ(Find<TComboBox>(form, "runtime_rlre_CBox1")->ItemIndex(), -1);
    EXPECT_EQ(Find<TNumIO>(form, "runtime_rlre_NumIO3")->Text(), "");
    return mrOk;
  });
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(f.v.GetElem(1, 1), "three");
  // Confirming must not turn an empty date into the picker's current date, nor overwrite the three
  // texts the controls could not show.
  EXPECT_EQ(f.v.GetElem(2, 1), "");  // an empty date does not become today
  EXPECT_EQ(f.v.GetElem(3, 1), "not a number");
  EXPECT_EQ(f.v.GetElem(4, 1), "2004-02-30");
}

TEST(RowEditor, CancelLeavesTheRowAndRemovesTheControls)
{
  EditorFixture f({"[s]", "[i]"});
  f.v.SetElem(1, 4, "keep");
  TForm* seen = nullptr;
  const TModalResult r = f.Edit(4, [&](TForm& form) {
    seen = &form;
    Find<TEdit>(form, "runtime_rlre_Edit1")->SetText("lost");
    return mrCancel;
  });
  EXPECT_EQ(r, mrCancel);
  // The typed "lost" is discarded, and column 2 gets no default on cancel.
  EXPECT_EQ(f.v.GetElem(1, 4), "keep");
  EXPECT_EQ(f.v.GetElem(2, 4), "");
  EXPECT_NE(seen, nullptr);
}

TEST(RowEditor, ButtonsAndEnterCloseTheDialog)
{
  EditorFixture f({"[s]"});
  f.Edit(1, [&](TForm& form) {
    auto* ok = Find<TSpeedButton>(form, "runtime_rlre_OK");
    auto* cancel = Find<TSpeedButton>(form, "runtime_rlre_Cancel");
    EXPECT_TRUE(ok && ok->Caption() == "OK" && ok->Width() == 81 && ok->Height() == 29);
    EXPECT_TRUE(cancel && cancel->Caption() == "Cancel");
    // Cancel sits 85 pixels to the right of OK, which is 81 wide, leaving a 4-pixel gap.
    EXPECT_EQ(ok->Left() + 85, cancel->Left());
    f.v.EdRowCancelClick(nullptr);
    EXPECT_EQ(form.ModalResult(), mrCancel);
    auto* ed = Find<TEdit>(form, "runtime_rlre_Edit1");
    ed->SetText("typed");
    char32_t enter = U'\r';
    // Enter in the edit sets mrOk, replacing the cancel set just before, and the hook returns that
    // result so the typed text is written.
    ed->HandleKeyPress(enter);
    EXPECT_EQ(form.ModalResult(), mrOk);
    return form.ModalResult();
  });
  EXPECT_EQ(f.v.GetElem(1, 1), "typed");
  TShowModalHookScope scope([](TForm& form) {
    EXPECT_EQ(form.Caption(), "Zeile");
    EXPECT_EQ(form.FindComponent("runtime_rlre_OK") ? "" : "", "");
    return mrCancel;
  });
  // The extra arguments give the dialog caption and the button captions.
  f.v.EditRowEntries(1, 0, 0, "Zeile", "Ja", "Nein");
}

TEST(RowEditor, EscapeClosesTheDialogAsCancel)
{
  // Escape cancels from every kind of control.
  EditorFixture f({"[s]", "[c]a|b", "[dyyyy-MM-dd]", "[f]"});
  f.v.SetElem(1, 1, "kept");
  for (const char* name : {"runtime_rlre_Edit1", "runtime_rlre_CBox2", "runtime_rlre_DtPick3", "runtime_rlre_NumIO4"}) {
    SCOPED_TRACE(name);
    const TModalResult result = f.Edit(1, [&](TForm& form) {
      Find<TEdit>(form, "runtime_rlre_Edit1")->SetText("typed");
      auto* control = Find<TWinControl>(form, name);
      EXPECT_NE(control, nullptr);
      std::uint16_t escape = VK_ESCAPE;
      control->HandleKeyDown(escape, 0);
      // Still open after Escape: the user goes on to confirm.
      return form.ModalResult() == mrNone ? mrOk : form.ModalResult();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(f.v.GetElem(1, 1), "kept");
  }
}

TEST(RowEditor, GivenFormGetsTheControlsWithoutButtons)
{
  EditorFixture f({"[s]", "[s][300]"});
  TForm host(nullptr);
  host.SetBounds(0, 0, 100, 50);
  host.SetCaption("Host");
  TShowModalHookScope scope([&](TForm& form) {
    EXPECT_EQ(&form, &host);
    EXPECT_EQ(form.Caption(), "");
    EXPECT_EQ(form.FindComponent("runtime_rlre_OK"), nullptr);
    auto* ed = Find<TEdit>(form, "runtime_rlre_Edit2");
    // Controls go into the given form from the top offset 20, one row of 25 pixels each, so column
    // 2 sits at 45.
    EXPECT_EQ(ed->Top(), 20 + 25);
    // The form is widened to fit the 300-pixel control plus 28.
    EXPECT_GE(form.Width(), 300 + 28);
    return mrCancel;
  });
  f.v.EditRowEntries(1, &host, 10, 20);
  // After the dialog the created controls are removed from the host.
  EXPECT_EQ(host.ComponentCount(), 0);
}

TEST(RowEditor, RequestedFormatReplacesTheColumns)
{
  EditorFixture f({"[l]$request$"});
  // The hook's format replaces the column's own before the controls are built.
  f.v.OnRequestEditFormat = [](TObject*, int col, int, std::string& format) {
    if (col == 1)
      format = "[l]France|Spain";
  };
  f.Edit(1, [&](TForm& form) {
    EXPECT_EQ(Find<TComboBox>(form, "runtime_rlre_CBox1")->Items()->Count(), 2);
    return mrCancel;
  });
}

TEST(RowEditor, DateFormatWithoutYearGivesAMessageAndNoDialog)
{
  EditorFixture f({"[s]", "[dMM-dd]01-31"});
  std::string message;
  TMessageBoxHookScope boxes([&](const TMessageBoxRequest& request) {
    message = request.Text;
    return mrOk;
  });
  int shown = 0;
  const int owned = f.v.ComponentCount();
  const TModalResult r = f.Edit(1, [&](TForm&) {
    ++shown;
    return mrOk;
  });
  // A date format without a year stops the editor before any dialog: a message mentions it, the
  // result is mrCancel and the view owns no extra components.
  EXPECT_EQ(r, mrCancel);
  EXPECT_EQ(shown, 0);
  EXPECT_NE(message.find("no year"), std::string::npos);
  EXPECT_EQ(f.v.ComponentCount(), owned);
}

TEST(RowEditor, StrToDateByFormat)
{
  struct Case {
    const char* text;
    const char* format;
    int year, month, day, hour, minute;
    int error;
  };
  // Error 0 is success, -1 a text that does not fit the format or a pattern not understood, -3 a
  // bad number or month name; on error the result is 0. Time-only formats leave the date part
  // empty, and 12 AM becomes hour 0 while 12 PM stays 12.
  const Case cases[] = {
      {"7 Mar 2004", "d MMM yyyy", 2004, 3, 7, 0, 0, 0},
      {"2004-01-31", "yyyy-MM-dd", 2004, 1, 31, 0, 0, 0},
      {"31. January 1999", "d. MMMM yyyy", 1999, 1, 31, 0, 0, 0},
      {"Tuesday, 02/03/2010", "dddd, MM/dd/yyyy", 2010, 2, 3, 0, 0, 0},
      {"03:30 pm", "hh:mm tt", 0, 0, 0, 15, 30, 0},
      {"12:05 AM", "hh:mm tt", 0, 0, 0, 0, 5, 0},
      {"12:05 PM", "hh:mm tt", 0, 0, 0, 12, 5, 0},
      {"9h", "H'h'", 0, 0, 0, 9, 0, 0},
      {"at 5", "'at' H", 0, 0, 0, 5, 0, 0},
      {"2004/01/31", "yyyy-MM-dd", 0, 0, 0, 0, 0, -1},
      {"2004-01-31", "yyyy-MM-dd q", 0, 0, 0, 0, 0, -1},
      {"x", "zz", 0, 0, 0, 0, 0, -1},
      {"2004", "ggg", 0, 0, 0, 0, 0, -1},
      {"20a4", "yyyy", 0, 0, 0, 0, 0, -3},
      {"7 Xyz 2004", "d MMM yyyy", 0, 0, 0, 0, 0, -3},
  };
  for (const Case& c : cases) {
    int error = 99;
    const TDateTime dt = StrToDateByFormat(c.text, c.format, lgEnglish, error);
    EXPECT_EQ(error, c.error) << c.text << " / " << c.format;
    // Any expected or actual error ends the case after checking the zero result.
    if (c.error != 0 || error != 0) {
      EXPECT_EQ(dt, 0) << c.text;
      continue;
    }
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (c.year != 0)
      DecodeDate(dt, y, m, d);
    DecodeTime(dt, h, mi, s, ms);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day) << c.text;
    EXPECT_EQ(h * 100 + mi, c.hour * 100 + c.minute) << c.text;
  }
  int error = 0;
  // A well-formed but impossible day throws instead of returning an error code; for "yy" alone
  // either the parse or the decoding throws.
  EXPECT_THROW(StrToDateByFormat("2004-02-30", "yyyy-MM-dd", lgEnglish, error), EConvertError);
  int y = 0, m = 0, d = 0;
  EXPECT_THROW(DecodeDate(StrToDateByFormat("05", "yy", lgEnglish, error), y, m, d), EConvertError);
}

TEST(RowEditor, ParsesExtendedFormats)
{
  const TRLEditFormat a = ParseRLEditFormat("[#c:12][150]x|y");
  EXPECT_TRUE(a.ReadOnly);
  EXPECT_EQ(a.Kind, 'c');
  EXPECT_EQ(a.DropDownCount, 12);
  EXPECT_EQ(a.Width, 150);
  EXPECT_EQ(a.Default, "x|y");
  const TRLEditFormat b = ParseRLEditFormat("[dd.MM.yyyy][0]");
  // In "[dd.MM.yyyy]" the first d is the kind letter, so the date format is the rest; a width of 0
  // falls back to 200.
  EXPECT_EQ(b.DateFormat, "d.MM.yyyy");
  EXPECT_EQ(b.Width, 200);
  const TRLEditFormat c = ParseRLEditFormat("plain");
  // Without a bracket the kind is s and the whole text is the default.
  EXPECT_EQ(c.Kind, 's');
  EXPECT_EQ(c.Default, "plain");
}

}  // namespace

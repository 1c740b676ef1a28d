#include "platform/stdctrls.h"

#include "platform/clipbrd.h"
#include "platform/forms.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// A form to put the controls on; it frees them.
struct TFixture {
  TForm form{nullptr};
  TFixture() { form.SetBounds(0, 0, 400, 300); }
  template <class T>
  T* Add(int left = 10, int top = 10)
  {
    auto* control = new T(&form);
    control->SetParent(&form);
    control->SetLeft(left);
    control->SetTop(top);
    return control;
  }
};

void ClickAt(TControl& control, int x, int y)
{
  control.HandleMouseDown(mbLeft, ssLeft, x, y);
  control.HandleMouseUp(mbLeft, 0, x, y);
}

void Click(TControl& control)
{
  ClickAt(control, control.Width() / 2, control.Height() / 2);
}

void Type(TWinControl& control, const std::u32string& text)
{
  for (char32_t c : text) {
    char32_t key = c;
    control.HandleKeyPress(key);
  }
}

void Key(TWinControl& control, std::uint16_t key, TShiftState shift = 0)
{
  control.HandleKeyDown(key, shift);
  control.HandleKeyUp(key, shift);
}

// Counts the events a control fires, in order.
struct TEventLog {
  std::vector<std::string> seen;
  TNotifyEvent Note(const std::string& name)
  {
    return [this, name](TObject*) { seen.push_back(name); };
  }
};

// An edit that takes digits only, as a numeric input would.
class TDigitEdit : public TCustomEdit {
public:
  using TCustomEdit::TCustomEdit;

protected:
  void KeyPress(char32_t& key) override
  {
    if (key >= 32 && (key < U'0' || key > U'9'))
      key = 0;
    if (key == 22 && !allowPaste)
      key = 0;
    TCustomEdit::KeyPress(key);
  }

public:
  bool allowPaste = true;
};

}  // namespace

// ---- Labels ------------------------------------------------------------------------

TEST(Label, AutoSizeFollowsTheCaptionAndWordWrapKeepsTheWidth)
{
  TFixture f;
  auto* label = f.Add<TLabel>();
  label->SetCaption("Resolution");
  const int oneLine = label->Height();
  const int wide = label->Width();
  EXPECT_GT(wide, 20);
  label->SetCaption("Res");
  EXPECT_LT(label->Width(), wide);
  EXPECT_EQ(label->Height(), oneLine);

  label->SetCaption("a&&b");
  const int withAccel = label->Width();
  label->SetShowAccelChar(false);  // both ampersands show now
  EXPECT_GT(label->Width(), withAccel);

  label->SetAutoSize(false);
  label->SetWordWrap(true);
  label->SetWidth(60);
  label->SetAutoSize(true);
  label->SetCaption("several words that cannot fit on one line");
  EXPECT_EQ(label->Width(), 60);
  EXPECT_GE(label->Height(), 3 * oneLine);

  label->SetAutoSize(false);
  label->SetBounds(0, 0, 200, 20);
  label->SetCaption("x");
  EXPECT_EQ(label->Width(), 200);  // fixed without AutoSize
}

TEST(Label, PaintsItsTextAlignedAndMouseEnterAndLeaveArrive)
{
  TFixture f;
  auto* label = f.Add<TLabel>();
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 100, 20);
  label->SetColor(clWhite);
  label->SetCaption("XXXX");
  label->SetAlignment(taRightJustify);
  label->Repaint();
  TCanvas& canvas = *label->ControlBitmap()->Canvas();
  auto inkBetween = [&](int from, int to) {
    for (int x = from; x < to; ++x)
      for (int y = 0; y < 20; ++y)
        if (canvas.Pixels(x, y) == clBlack)
          return true;
    return false;
  };
  EXPECT_TRUE(inkBetween(70, 100));
  EXPECT_FALSE(inkBetween(0, 40));
  EXPECT_EQ(canvas.Pixels(1, 1), clWhite);

  TEventLog log;
  label->OnMouseEnter = log.Note("enter");
  label->OnMouseLeave = log.Note("leave");
  label->HandleMouseEnter();
  label->HandleMouseLeave();
  EXPECT_EQ(log.seen, (std::vector<std::string>{"enter", "leave"}));
}

TEST(Label, FollowsItsFormBeingDisabledAndEnabledAgain)
{
  TFixture f;
  auto* label = f.Add<TLabel>();
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 100, 20);
  label->SetColor(clWhite);
  label->SetCaption("XXXX");
  auto blackPixels = [&] {
    label->PaintIfStale();
    TCanvas& canvas = *label->ControlBitmap()->Canvas();
    int n = 0;
    for (int x = 0; x < 100; ++x)
      for (int y = 0; y < 20; ++y)
        n += canvas.Pixels(x, y) == clBlack;
    return n;
  };
  const int enabled = blackPixels();
  ASSERT_GT(enabled, 0);
  f.form.SetEnabled(false);
  EXPECT_NE(blackPixels(), enabled);  // greyed with its form
  f.form.SetEnabled(true);
  EXPECT_EQ(blackPixels(), enabled);
}

// ---- Buttons -----------------------------------------------------------------------

TEST(Button, ClicksAsThePlatformDoes)
{
  struct Case {
    const char* name;
    std::function<void(TButton&)> act;
    int clicks;
  };
  const std::vector<Case> cases = {
      {"press and release inside", [](TButton& b) { Click(b); }, 1},
      {"release outside", [](TButton& b) {
         b.HandleMouseDown(mbLeft, ssLeft, 5, 5);
         b.HandleMouseMove(ssLeft, 200, 5);
         b.HandleMouseUp(mbLeft, 0, 200, 5);
       }, 0},
      {"double click is two clicks", [](TButton& b) {
         Click(b);
         b.HandleDblClick(mbLeft, ssLeft, 5, 5);
         b.HandleMouseUp(mbLeft, 0, 5, 5);
       }, 2},
      {"space bar", [](TButton& b) { Key(b, VK_SPACE); }, 1},
      {"right button", [](TButton& b) {
         b.HandleMouseDown(mbRight, ssRight, 5, 5);
         b.HandleMouseUp(mbRight, 0, 5, 5);
       }, 0},
      {"disabled", [](TButton& b) {
         b.SetEnabled(false);
         Click(b);
         Key(b, VK_SPACE);
       }, 0},
      {"program's Click", [](TButton& b) { b.Click(); }, 1},
  };
  for (const Case& c : cases) {
    TFixture f;
    auto* button = f.Add<TButton>();
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    c.act(*button);
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
}

TEST(Button, ModalResultReachesTheFormBeforeOnClick)
{
  TFixture f;
  auto* ok = f.Add<TButton>();
  ok->SetModalResult(mrOk);
  TModalResult seen = -1;
  ok->OnClick = [&](TObject*) { seen = f.form.ModalResult(); };
  Click(*ok);
  EXPECT_EQ(seen, mrOk);
  EXPECT_EQ(f.form.ModalResult(), mrOk);

  auto* plain = f.Add<TButton>();
  f.form.SetModalResult(mrNone);
  Click(*plain);
  EXPECT_EQ(f.form.ModalResult(), mrNone);
}

TEST(CheckBox, EveryChangeClicksOnce)
{
  TFixture f;
  auto* box = f.Add<TCheckBox>();
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  Click(*box);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(clicks, 1);
  box->SetChecked(true);  // no change
  EXPECT_EQ(clicks, 1);
  box->SetChecked(false);  // the program's change clicks too
  EXPECT_EQ(clicks, 2);
  Key(*box, VK_SPACE);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(clicks, 3);

  box->SetAllowGrayed(true);
  std::vector<TCheckBoxState> states;
  for (int i = 0; i < 3; ++i) {
    Click(*box);
    states.push_back(box->State());
  }
  EXPECT_EQ(states, (std::vector<TCheckBoxState>{cbGrayed, cbUnchecked, cbChecked}));
}

TEST(RadioButton, CheckingOneUnchecksItsSiblingsOnly)
{
  TFixture f;
  auto* a = f.Add<TRadioButton>();
  auto* b = f.Add<TRadioButton>();
  auto* group = f.Add<TGroupBox>();
  auto* other = new TRadioButton(&f.form);
  other->SetParent(group);
  other->SetChecked(true);
  TEventLog log;
  a->OnClick = log.Note("a");
  b->OnClick = log.Note("b");
  Click(*a);
  Click(*b);
  Click(*b);  // already checked
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(other->Checked());  // another parent, another group
  EXPECT_EQ(log.seen, (std::vector<std::string>{"a", "b"}));
}

// ---- Group box -----------------------------------------------------------------------

TEST(GroupBox, AlignedChildrenStayBelowTheCaption)
{
  TFixture f;
  auto* group = f.Add<TGroupBox>();
  group->SetCaption("Colors");
  group->SetBounds(0, 0, 200, 100);
  auto* inner = new TLabel(&f.form);
  inner->SetParent(group);
  inner->SetAlign(alClient);
  EXPECT_GT(inner->Top(), 5);
  EXPECT_LT(inner->Top() + inner->Height(), 100);
  EXPECT_GT(inner->Left(), 0);
}

// ---- Edit ---------------------------------------------------------------------------------

TEST(Edit, EveryChangeNotifiesOnce)
{
  struct Case {
    const char* name;
    std::function<void(TEdit&)> act;
    std::string text;
    int changes;
  };
  const std::vector<Case> cases = {
      {"typing", [](TEdit& e) { Type(e, U"12.5"); }, "12.5", 4},
      {"backspace", [](TEdit& e) { Type(e, U"ab\b"); }, "a", 3},
      {"backspace at the start changes nothing", [](TEdit& e) { Type(e, U"\b"); }, "", 0},
      {"program's text", [](TEdit& e) { e.SetText("abc"); }, "abc", 1},
      {"same text again", [](TEdit& e) { e.SetText(""); }, "", 0},
      {"typing replaces the selection", [](TEdit& e) {
         e.SetText("hello");
         e.SetSelStart(1);
         e.SetSelLength(3);
         Type(e, U"X");
       }, "hXo", 2},
      {"delete key", [](TEdit& e) {
         e.SetText("abc");
         Key(e, VK_DELETE);
       }, "bc", 2},
      {"shift+arrows select", [](TEdit& e) {
         e.SetText("abcd");
         Key(e, VK_END);
         Key(e, VK_LEFT, ssShift);
         Key(e, VK_LEFT, ssShift);
         Type(e, U"\b");
       }, "ab", 2},
      {"control characters type nothing", [](TEdit& e) { Type(e, U"\t\x1b\r"); }, "", 0},
      {"characters, not bytes", [](TEdit& e) {
         e.SetText("\xC2\xB5m\xC2\xB2");
         Key(e, VK_END);
         Type(e, U"\b");
       }, "\xC2\xB5m", 2},
  };
  for (const Case& c : cases) {
    TFixture f;
    auto* edit = f.Add<TEdit>();
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    c.act(*edit);
    EXPECT_EQ(edit->Text(), c.text) << c.name;
    EXPECT_EQ(changes, c.changes) << c.name;
  }
}

TEST(Edit, ProgramTextPutsTheCaretAtTheStart)
{
  TFixture f;
  auto* edit = f.Add<TEdit>();
  Type(*edit, U"123");
  EXPECT_EQ(edit->SelStart(), 3);
  EXPECT_TRUE(edit->Modified());
  edit->SetText("45");
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 0);
  EXPECT_FALSE(edit->Modified());
  edit->SetSelStart(10);  // clamped to the end
  EXPECT_EQ(edit->SelStart(), 2);
  edit->SetSelStart(0);
  edit->SetSelLength(1);
  EXPECT_EQ(edit->SelText(), "4");
  edit->SetSelText("77");
  EXPECT_EQ(edit->Text(), "775");
}

TEST(Edit, ReadOnlyAndMaxLengthLimitTheUser)
{
  TFixture f;
  auto* edit = f.Add<TEdit>();
  edit->SetMaxLength(3);
  Type(*edit, U"12345");
  EXPECT_EQ(edit->Text(), "123");
  Clipboard().SetAsText("99");
  char32_t paste = 22;
  edit->HandleKeyPress(paste);
  EXPECT_EQ(edit->Text(), "123");
  edit->SetText("123456");  // the program is not limited
  EXPECT_EQ(edit->Text(), "123456");

  edit->SetReadOnly(true);
  Type(*edit, U"x\b");
  Key(*edit, VK_DELETE);
  EXPECT_EQ(edit->Text(), "123456");
  edit->SelectAll();
  char32_t copy = 3;
  edit->HandleKeyPress(copy);  // copying is allowed
  EXPECT_EQ(Clipboard().AsText(), "123456");
}

TEST(Edit, KeyPressOverrideFiltersTypingAndClipboardKeys)
{
  TFixture f;
  auto* edit = new TDigitEdit(&f.form);
  edit->SetParent(&f.form);
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  Type(*edit, U"1a2");
  EXPECT_EQ(edit->Text(), "12");
  EXPECT_EQ(changes, 2);

  // Cut, paste and copy are keys like any other and change the text like typing.
  edit->SelectAll();
  char32_t cut = 24;
  edit->HandleKeyPress(cut);
  EXPECT_EQ(edit->Text(), "");
  EXPECT_EQ(Clipboard().AsText(), "12");
  EXPECT_EQ(changes, 3);
  Clipboard().SetAsText("34\r\nsecond line");
  char32_t paste = 22;
  edit->HandleKeyPress(paste);
  EXPECT_EQ(edit->Text(), "34");  // one line only
  EXPECT_EQ(changes, 4);
  edit->allowPaste = false;
  paste = 22;
  edit->HandleKeyPress(paste);
  EXPECT_EQ(edit->Text(), "34");
  EXPECT_EQ(changes, 4);
}

TEST(Edit, ChangeHandlerMayRewriteTheText)
{
  // As a validating edit does: a refused text is put back from the handler.
  TFixture f;
  auto* edit = f.Add<TEdit>();
  std::string accepted;
  edit->OnChange = [&](TObject*) {
    if (edit->Text().find('x') != std::string::npos)
      edit->SetText(accepted);
    else
      accepted = edit->Text();
  };
  Type(*edit, U"12x");
  EXPECT_EQ(edit->Text(), "12");
  EXPECT_EQ(edit->SelStart(), 0);  // where the program's write leaves the caret
}

TEST(Edit, FocusSelectsAllAndMouseSetsTheCaret)
{
  TFixture f;
  auto* first = f.Add<TEdit>();
  auto* edit = f.Add<TEdit>(10, 50);
  edit->SetText("abcdef");
  f.form.Show();
  first->SetFocus();
  edit->SetFocus();
  EXPECT_EQ(edit->SelLength(), 6);
  edit->HandleMouseDown(mbLeft, ssLeft, 2, 10);  // left of the first character
  edit->HandleMouseUp(mbLeft, 0, 2, 10);
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 0);
  edit->HandleMouseDown(mbLeft, ssLeft, 2, 10);
  edit->HandleMouseMove(ssLeft, 110, 10);  // drag past the end
  edit->HandleMouseUp(mbLeft, 0, 110, 10);
  EXPECT_EQ(edit->SelLength(), 6);
  edit->SetAutoSelect(false);
  first->SetFocus();
  edit->SetFocus();
  EXPECT_EQ(edit->SelLength(), 6);  // the selection stays as it was
}

TEST(Memo, LinesMirrorTheTextAndEnterBreaksTheLine)
{
  TFixture f;
  auto* memo = f.Add<TMemo>();
  int changes = 0;
  memo->OnChange = [&](TObject*) { ++changes; };
  Type(*memo, U"ab\rc");
  EXPECT_EQ(memo->Text(), "ab\r\nc");
  ASSERT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(1), "c");
  EXPECT_EQ(changes, 4);
  Key(*memo, VK_UP);
  Type(*memo, U"X");
  EXPECT_EQ(memo->Text(), "aXb\r\nc");
  Key(*memo, VK_DOWN);
  Key(*memo, VK_HOME);
  Type(*memo, U"\b");  // joins the lines
  EXPECT_EQ(memo->Text(), "aXbc");

  memo->Lines()->Add("next");
  EXPECT_EQ(memo->Text(), "aXbc\r\nnext");

  memo->SetWantReturns(false);
  int enters = 0;
  memo->OnKeyPress = [&](TObject*, char32_t& key) { enters += key == 13; };
  Type(*memo, U"\r");
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(memo->Lines()->Count(), 2);
}

// ---- Combo box -------------------------------------------------------------------------------

namespace {

TCustomComboBox* ComboWithItems(TFixture& f, TComboBoxStyle style)
{
  auto* combo = f.Add<TComboBox>();
  combo->SetStyle(style);
  for (const char* item : {"Rectangle", "Triangle", "Cos2", "Gauss"})
    combo->Items()->Add(item);
  return combo;
}

// An owner-drawn combo box that records what it is asked to draw.
class TDrawnCombo : public TCustomComboBox {
public:
  explicit TDrawnCombo(TComponent* owner) : TCustomComboBox(owner) { SetStyle(csOwnerDrawFixed); }
  std::vector<std::pair<int, TOwnerDrawState>> drawn;
  std::vector<TRect> rects;

protected:
  void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override
  {
    drawn.emplace_back(index, state);
    rects.push_back(rect);
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(Rect(rect.Left, rect.Top, rect.Left + 5, rect.Bottom));
  }
};

}  // namespace

TEST(ComboBox, ChoosingFromTheListClicksThenChanges)
{
  TFixture f;
  TCustomComboBox* combo = ComboWithItems(f, csDropDownList);
  TEventLog log;
  combo->OnClick = log.Note("click");
  combo->OnChange = log.Note("change");
  bool listWasOpenInHook = true;
  combo->OnDropDown = [&](TObject*) {
    log.seen.push_back("dropdown");
    listWasOpenInHook = combo->DropDownList() != nullptr;
  };
  combo->OnCloseUp = log.Note("closeup");

  combo->HandleMouseDown(mbLeft, ssLeft, 10, 10);
  combo->HandleMouseUp(mbLeft, 0, 10, 10);
  ASSERT_TRUE(combo->DroppedDown());
  EXPECT_FALSE(listWasOpenInHook);
  TWinControl* list = combo->DropDownList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Height(), 4 * combo->ItemHeight() + 2);
  const int row = 1 + 2 * combo->ItemHeight() + 2;  // third item
  list->HandleMouseMove(ssLeft, 10, row);
  list->HandleMouseDown(mbLeft, ssLeft, 10, row);
  list->HandleMouseUp(mbLeft, 0, 10, row);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "Cos2");
  EXPECT_EQ(log.seen, (std::vector<std::string>{"dropdown", "closeup", "click", "change"}));

  log.seen.clear();
  Key(*combo, VK_DOWN);
  EXPECT_EQ(combo->ItemIndex(), 3);
  Key(*combo, VK_DOWN);  // already the last
  EXPECT_EQ(combo->ItemIndex(), 3);
  EXPECT_EQ(log.seen, (std::vector<std::string>{"click", "change"}));

  log.seen.clear();
  combo->SetItemIndex(0);
  combo->SetText("Gauss");
  EXPECT_EQ(combo->ItemIndex(), 3);
  combo->SetText("None");  // no such item: nothing chosen
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "");
  EXPECT_TRUE(log.seen.empty());
}

TEST(ComboBox, KeysOpenAndCloseTheList)
{
  TFixture f;
  TCustomComboBox* combo = ComboWithItems(f, csDropDownList);
  combo->SetItemIndex(0);
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  Key(*combo, VK_DOWN, ssAlt);
  ASSERT_TRUE(combo->DroppedDown());
  Key(*combo, VK_DOWN);
  Key(*combo, VK_ESCAPE);  // closes without choosing
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(changes, 0);
  Key(*combo, VK_F4);
  Key(*combo, VK_DOWN);
  Key(*combo, VK_RETURN);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(changes, 1);

  combo->SetEnabled(false);
  combo->SetDroppedDown(true);
  EXPECT_FALSE(combo->DroppedDown());
}

TEST(ComboBox, TheEditPartTakesTypingAndTheListIsLimited)
{
  TFixture f;
  TCustomComboBox* combo = ComboWithItems(f, csDropDown);
  for (int i = 0; i < 10; ++i)
    combo->Items()->Add("more " + std::to_string(i));
  combo->SetDropDownCount(5);
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->SetText("Tri");
  Type(*combo, U"angle");
  EXPECT_EQ(combo->Text(), "Triangle");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(changes, 5);
  Type(*combo, U"\b");
  EXPECT_EQ(combo->ItemIndex(), -1);

  combo->HandleMouseDown(mbLeft, ssLeft, 5, 5);  // the edit part does not open the list
  EXPECT_FALSE(combo->DroppedDown());
  combo->HandleMouseDown(mbLeft, ssLeft, combo->Width() - 5, 5);
  ASSERT_TRUE(combo->DroppedDown());
  EXPECT_EQ(combo->DropDownList()->Height(), 5 * combo->ItemHeight() + 2);

  combo->Items()->Clear();  // the list follows its items
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetDroppedDown(false);
}

TEST(ComboBox, OwnerDrawnItemsAreDrawnInFixedRows)
{
  TFixture f;
  auto* combo = new TDrawnCombo(&f.form);
  combo->SetParent(&f.form);
  combo->SetItemHeight(16);
  combo->Items()->SetCommaText("red,green,blue");
  combo->SetItemIndex(1);
  combo->Repaint();
  ASSERT_EQ(combo->drawn.size(), 1u);
  EXPECT_EQ(combo->drawn[0].first, 1);
  EXPECT_TRUE(combo->drawn[0].second & odComboBoxEdit);

  combo->drawn.clear();
  combo->rects.clear();
  combo->SetDroppedDown(true);
  TWinControl* list = combo->DropDownList();
  list->Repaint();
  ASSERT_EQ(combo->drawn.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(combo->drawn[i].first, i);
    EXPECT_EQ(combo->rects[i].Height(), 16);
    EXPECT_EQ(combo->rects[i].Top, 1 + 16 * i);
  }
  EXPECT_TRUE(combo->drawn[1].second & odSelected);  // the chosen item is lit
  EXPECT_FALSE(combo->drawn[0].second & odSelected);
  // The drawing landed in the list's picture, not the face's.
  EXPECT_EQ(list->ControlBitmap()->Canvas()->Pixels(2, 1 + 16 * 2 + 8), clRed);
  combo->SetDroppedDown(false);
}

// ---- Scroll bar ---------------------------------------------------------------------------

TEST(ScrollBar, PositionStaysInTheRangeAndEveryChangeNotifies)
{
  TFixture f;
  auto* bar = f.Add<TScrollBar>();
  int changes = 0;
  bar->OnChange = [&](TObject*) { ++changes; };
  bar->SetParams(50, 0, 360);
  EXPECT_EQ(changes, 1);
  bar->SetPosition(50);
  EXPECT_EQ(changes, 1);
  bar->SetPosition(400);
  EXPECT_EQ(bar->Position(), 360);
  bar->SetMax(100);  // the position follows the range
  EXPECT_EQ(bar->Position(), 100);
  EXPECT_EQ(changes, 3);
  bar->SetParams(5, 10, 3);  // a maximum below the minimum
  EXPECT_EQ(bar->Min(), 10);
  EXPECT_EQ(bar->Max(), 10);
  EXPECT_EQ(bar->Position(), 10);
}

TEST(ScrollBar, MouseAndKeysStepAsThePlatformDoes)
{
  struct Case {
    const char* name;
    TScrollBarKind kind;
    std::function<void(TScrollBar&)> act;
    int position;
  };
  // The bar is 200 by 17 (or 17 by 200): arrows 17 wide, thumb at 50 of 0..100.
  const std::vector<Case> cases = {
      {"left arrow", sbHorizontal, [](TScrollBar& b) { ClickAt(b, 5, 8); }, 48},
      {"right arrow", sbHorizontal, [](TScrollBar& b) { ClickAt(b, 195, 8); }, 52},
      {"track before the thumb", sbHorizontal, [](TScrollBar& b) { ClickAt(b, 30, 8); }, 40},
      {"track after the thumb", sbHorizontal, [](TScrollBar& b) { ClickAt(b, 170, 8); }, 60},
      {"bottom arrow", sbVertical, [](TScrollBar& b) { ClickAt(b, 8, 195); }, 52},
      {"drag the thumb to the end", sbHorizontal, [](TScrollBar& b) {
         b.HandleMouseDown(mbLeft, ssLeft, 100, 8);
         b.HandleMouseMove(ssLeft, 300, 8);
         b.HandleMouseUp(mbLeft, 0, 300, 8);
       }, 100},
      {"arrow keys", sbHorizontal, [](TScrollBar& b) { Key(b, VK_RIGHT); Key(b, VK_RIGHT); Key(b, VK_LEFT); }, 52},
      {"down key on a vertical bar", sbVertical, [](TScrollBar& b) { Key(b, VK_DOWN); }, 52},
      {"page keys", sbHorizontal, [](TScrollBar& b) { Key(b, VK_NEXT); }, 60},
      {"home and end", sbHorizontal, [](TScrollBar& b) { Key(b, VK_END); }, 100},
      {"wheel", sbVertical, [](TScrollBar& b) { b.HandleMouseWheel(0, -240, 5, 5); }, 54},
  };
  for (const Case& c : cases) {
    TFixture f;
    auto* bar = f.Add<TScrollBar>(0, 0);
    bar->SetKind(c.kind);
    if (c.kind == sbHorizontal)
      bar->SetBounds(0, 0, 200, 17);
    else
      bar->SetBounds(0, 0, 17, 200);
    bar->SetParams(50, 0, 100);
    bar->SetSmallChange(2);
    bar->SetLargeChange(10);
    c.act(*bar);
    EXPECT_EQ(bar->Position(), c.position) << c.name;
  }
}

// ---- Focus ----------------------------------------------------------------------------------

TEST(Focus, ControlsShowGainingAndLosingTheFocusAtOnce)
{
  TFixture f;
  auto* button = f.Add<TButton>(10, 10);
  auto* box = f.Add<TCheckBox>(10, 40);
  box->SetCaption("Show Data");
  TCustomComboBox* combo = ComboWithItems(f, csDropDownList);
  combo->SetTop(70);
  combo->SetItemIndex(1);
  auto* bar = f.Add<TScrollBar>(10, 100);
  auto* other = f.Add<TEdit>(200, 200);
  f.form.Show();
  const std::vector<TWinControl*> controls = {button, box, combo, bar};
  for (TWinControl* c : controls) {
    other->SetFocus();
    c->Update();
    const std::vector<std::uint8_t> unfocused = c->ControlBitmap()->SaveToBytes();
    c->SetFocus();
    c->Update();
    EXPECT_NE(c->ControlBitmap()->SaveToBytes(), unfocused) << c->ClassName();
    other->SetFocus();
    c->Update();
    EXPECT_EQ(c->ControlBitmap()->SaveToBytes(), unfocused) << c->ClassName();
  }
}

#pragma once

#include "platform/classes.h"
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/graphics.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vrk {

// Vertical placement of a label's text.
enum TTextLayout { tlTop, tlCenter, tlBottom };

// ---- Labels --------------------------------------------------------------------
// Text on the parent. AutoSize fits the bounds to the text (the height only,
// with WordWrap); ShowAccelChar shows "&x" as x and "&&" as "&".
class TCustomLabel : public TGraphicControl {
public:
  // An empty label owned by owner, which deletes it.
  explicit TCustomLabel(TComponent* owner);
  std::string ClassName() const override { return "TCustomLabel"; }
  TAccessibleRole AccessibleRole() const override { return arLabel; }
  std::string CaptionForAccessibility() const override { return Caption(); }

  // The text shown.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // Horizontal alignment of the text.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  // Vertical placement of the text.
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout layout);
  // Whether long text wraps at words.
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  // Whether the label takes the size of its text.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  // A transparent label leaves its background alone; otherwise it fills it
  // with Color (which follows the parent's while ParentColor is set).
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  // Whether "&" marks an accelerator key rather than showing.
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool show);
  // The control the label names: a screen reader announces the label's
  // caption as its name.
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* control);
  const TControl* LabelledControl() const override;
  TPoint MinimumSize() const override;

protected:
  void Paint() override;
  void CMFontChanged() override;
  void Loaded() override;
  // Forgets its FocusControl when that control is freed.
  void Notification(TComponent* component, TOperation operation) override;
  // Sizes the label to its text when AutoSize is on.
  void AdjustBounds();

private:
  std::string caption_;
  TWinControl* focusControl_ = nullptr;
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool autoSize_ = true;
  bool transparent_ = false;
  bool showAccelChar_ = true;
};

// A text on a form.
class TLabel : public TCustomLabel {
public:
  // A label owned by owner.
  explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
  std::string ClassName() const override { return "TLabel"; }
};

// ---- Buttons -------------------------------------------------------------------
// A control with a caption that a click or the space bar works.
class TButtonControl : public TCustomControl {
public:
  // A button-like control owned by owner, which deletes it.
  explicit TButtonControl(TComponent* owner);
  std::string ClassName() const override { return "TButtonControl"; }
  bool DrawsFocus() const override { return true; }
  std::string CaptionForAccessibility() const override { return Caption(); }
  // The caption and a box or the face's margins.
  TPoint MinimumSize() const override;

  // The text on the button.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

protected:
  // Whether the button is held down.
  bool Pressed() const { return pressed_; }
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyUp(std::uint16_t& key, TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;
  // A complete press: mouse released inside, or space released.
  virtual void Activate() = 0;

private:
  void SetPressed(bool pressed);
  std::string caption_;
  bool pressed_ = false;
  bool mouseDown_ = false;
};

// A push button. A click sets the parent form's ModalResult to the button's
// (when not mrNone) before OnClick.
class TButton : public TButtonControl {
public:
  // A push button owned by owner, which deletes it.
  explicit TButton(TComponent* owner);
  std::string ClassName() const override { return "TButton"; }
  TAccessibleRole AccessibleRole() const override { return arButton; }

  // The result a click gives the modal form the button lies on (mrNone: none).
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  // Enter on the form works the default button, Escape the cancel button,
  // wherever the focus is (unless the focused control takes the key).
  // Enter on the form works this button.
  bool Default() const { return default_; }
  void SetDefault(bool value) { default_ = value; }
  // Escape on the form works this button.
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }
  // Works the button as a click would.
  void Click() override;

protected:
  void Paint() override;
  void Activate() override { Click(); }
  // The face's content; TBitBtn adds its glyph.
  virtual void PaintContent(const TRect& rect);

private:
  TModalResult modalResult_ = mrNone;
  bool default_ = false;
  bool cancel_ = false;
};

// States of a check box.
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A check box. Every change of State, by the user or the program, fires
// OnClick once; a user's click steps unchecked -> checked (-> grayed with
// AllowGrayed) -> unchecked.
class TCheckBox : public TButtonControl {
public:
  // An unchecked box owned by owner, which deletes it.
  explicit TCheckBox(TComponent* owner);
  std::string ClassName() const override { return "TCheckBox"; }
  TAccessibleRole AccessibleRole() const override { return arCheckBox; }
  int AccessibleChecked() const override { return state_ == cbChecked ? 1 : 0; }

  // Whether the box is checked.
  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
  // Checked, unchecked or grayed.
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState state);
  // Whether a click passes through the grayed state.
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool allow) { allowGrayed_ = allow; }
  // taRightJustify puts the text right of the box, taLeftJustify left of it.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

protected:
  void Paint() override;
  void Activate() override;

private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TAlignment alignment_ = taRightJustify;
};

// A radio button: checking it unchecks the radio buttons beside it (same
// parent). Checking fires OnClick once. The buttons beside each other are
// one Tab stop, the checked one (the first in tab order while none is);
// the arrow keys move to the next or previous one, wrapping round, and
// check it as a click would.
class TRadioButton : public TButtonControl {
public:
  // An unchecked radio button owned by owner, which deletes it.
  explicit TRadioButton(TComponent* owner);
  std::string ClassName() const override { return "TRadioButton"; }
  TAccessibleRole AccessibleRole() const override { return arRadioButton; }
  int AccessibleChecked() const override { return checked_ ? 1 : 0; }
  // The group's one stop: checked, or the first while none is.
  bool StopsTab() const override;

  // Whether the button is checked; checking it unchecks its siblings.
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

protected:
  void Paint() override;
  void Activate() override { SetChecked(true); }
  void KeyDown(std::uint16_t& key, TShiftState shift) override;

private:
  // The radio buttons beside this one (itself included) that can take the
  // focus, in tab order.
  std::vector<TRadioButton*> Group() const;
  bool checked_ = false;
};

// ---- Group box -----------------------------------------------------------------
// A frame with a caption that groups the controls placed on it.
class TCustomGroupBox : public TCustomControl {
public:
  // A group box owned by owner, which deletes it.
  explicit TCustomGroupBox(TComponent* owner);
  std::string ClassName() const override { return "TCustomGroupBox"; }
  TAccessibleRole AccessibleRole() const override { return arGroup; }
  std::string CaptionForAccessibility() const override { return Caption(); }
  TPoint MinimumSize() const override;

  // The text in the frame's top edge.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

protected:
  void Paint() override;
  void AdjustClientRect(TRect& rect) const override;
  // Top of the frame line, half the caption's height.
  int CaptionHeight() const;

private:
  std::string caption_;
};

// A framed group of controls with a caption.
class TGroupBox : public TCustomGroupBox {
public:
  // A group box owned by owner.
  explicit TGroupBox(TComponent* owner) : TCustomGroupBox(owner) {}
  std::string ClassName() const override { return "TGroupBox"; }
  bool FocusesOnClick() const override { return false; }
};

// ---- Edits ---------------------------------------------------------------------
struct TEditData;

// A text edit. Text, SelStart and SelLength count characters. Change (and
// OnChange) follows every change of the text: typing, deleting, cutting,
// pasting and writes by the program (which put the caret at the start).
// KeyPress fires OnKeyPress and then types the key unless it is 0, so an
// override filters a key by setting it to 0 before passing it on; Ctrl+A,
// Ctrl+C, Ctrl+V and Ctrl+X arrive as the characters 1, 3, 22 and 24 and go
// through the same filter. KeyDown moves the caret unless the key was set
// to 0.
class TCustomEdit : public TCustomControl {
public:
  // An empty edit owned by owner, which deletes it.
  explicit TCustomEdit(TComponent* owner);
  ~TCustomEdit() override;
  std::string ClassName() const override { return "TCustomEdit"; }
  bool DrawsFocus() const override { return true; }
  TAccessibleRole AccessibleRole() const override { return arEdit; }
  std::string AccessibleValue() const override { return Text(); }
  // A line of text and a few characters of it.
  TPoint MinimumSize() const override;

  // The text.
  std::string Text() const;
  void SetText(const std::string& text);
  // Start of the selection in characters, 0-based.
  int SelStart() const;
  void SetSelStart(int start);
  // Characters selected.
  int SelLength() const;
  void SetSelLength(int length);
  // The selected text.
  std::string SelText() const;
  // Replaces the selection (a change like typing, ignoring ReadOnly).
  void SetSelText(const std::string& text);
  // Whether the text can only be read.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  // At most this many characters may be typed or pasted (0: no limit).
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length) { maxLength_ = length < 0 ? 0 : length; }
  // The whole text is selected when the edit gets the focus.
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool autoSelect) { autoSelect_ = autoSelect; }
  // Whether the selection is hidden while the edit has no focus.
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool hide);
  // Border of the edit.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  // Set by every change of the text; the program clears it.
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // Selects all text, or deletes the selection.
  void SelectAll();
  // Deletes the selected text.
  void ClearSelection();
  // Empties the text.
  void Clear() { SetText(std::string()); }
  // Copy, cut and paste through the clipboard.
  void CopyToClipboard();
  // Cut and paste through the clipboard.
  void CutToClipboard();
  // Pastes the clipboard's text over the selection.
  void PasteFromClipboard();

  // Fired after the text changes.
  TNotifyEvent OnChange;

protected:
  // Fires OnChange.
  virtual void Change();
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char32_t& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void DblClick() override;
  void DoEnter() override;
  void DoExit() override;
  void Paint() override;
  // Where the text goes inside the control.
  virtual TRect TextArea() const;
  // Whether the text area takes several lines.
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool multiLine) { multiLine_ = multiLine; }

private:
  friend class TMemo;
  void ReplaceSelection(const std::u32string& text, bool byUser);
  void TextChanged();
  int CaretAt(int x, int y);
  void MoveCaret(int to, bool extend);
  int LineStart(int pos) const;
  int LineEnd(int pos) const;

  std::unique_ptr<TEditData> d_;
  bool readOnly_ = false;
  int maxLength_ = 0;
  bool autoSelect_ = true;
  bool hideSelection_ = true;
  TBorderStyle borderStyle_ = bsSingle;
  bool modified_ = false;
  bool multiLine_ = false;
};

// A one-line text input.
class TEdit : public TCustomEdit {
public:
  // An empty edit owned by owner.
  explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
  std::string ClassName() const override { return "TEdit"; }
};

// A multi-line edit; lines end with CR LF in Text. Lines mirrors the text.
class TMemo : public TCustomEdit {
public:
  // An empty text area owned by owner, which deletes it.
  explicit TMemo(TComponent* owner);
  ~TMemo() override;
  std::string ClassName() const override { return "TMemo"; }

  // The text as lines (owned).
  TStringList* Lines() const { return lines_.get(); }
  // Enter breaks the line (when false, the key is left to the form).
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool want) { wantReturns_ = want; }

protected:
  void Change() override;
  void KeyPress(char32_t& key) override;

private:
  std::unique_ptr<TStringList> lines_;
  bool wantReturns_ = true;
  bool syncing_ = false;
};

// ---- Combo box -----------------------------------------------------------------
// A combo box with an edit, a list always shown, a list only, or items the program draws.
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// States of an item the program draws.
enum TOwnerDrawStateFlag : unsigned {
  odSelected = 1u << 0,
  odGrayed = 1u << 1,
  odDisabled = 1u << 2,
  odChecked = 1u << 3,
  odFocused = 1u << 4,
  odComboBoxEdit = 1u << 12,
};
// A set of TOwnerDrawStateFlag bits.
using TOwnerDrawState = unsigned;

// Asks the program to draw item index in rect.
using TDrawItemEvent =
    std::function<void(TWinControl* control, int index, const TRect& rect, TOwnerDrawState state)>;

struct TComboData;

// A list of items with an edit part (csDropDown, csSimple) or a fixed face
// (the others); the owner-draw styles draw items through DrawItem in
// ItemHeight rows. A user's choice from the list or by the arrow keys fires
// Click and then Change; typing in the edit part fires Change; the program's
// writes of ItemIndex and Text fire nothing.
class TCustomComboBox : public TCustomControl {
public:
  // An empty combo box owned by owner, which deletes it.
  explicit TCustomComboBox(TComponent* owner);
  ~TCustomComboBox() override;
  std::string ClassName() const override { return "TCustomComboBox"; }
  bool DrawsFocus() const override { return true; }
  TAccessibleRole AccessibleRole() const override { return arComboBox; }
  std::string AccessibleValue() const override { return Text(); }
  TPoint MinimumSize() const override;

  // Kind of the combo box.
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style);
  // The items (owned).
  TStringList* Items() const { return items_.get(); }
  // -1 when nothing is chosen; out-of-range values count as -1.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  // The edit part's text, or the chosen item's; writing selects the item with
  // that text (in the list styles none when there is no such item).
  std::string Text() const;
  void SetText(const std::string& text);
  // Items shown by the drop-down list.
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int count) { dropDownCount_ = count < 1 ? 1 : count; }
  // Height of an item in pixels.
  int ItemHeight() const;
  void SetItemHeight(int height);
  // Opening runs DropDown (OnDropDown) before the list appears; closing runs
  // CloseUp (OnCloseUp).
  bool DroppedDown() const;
  void SetDroppedDown(bool dropped);
  // The open list (nullptr while closed); tests drive it as the user would.
  TWinControl* DropDownList() const;

  // Where DrawItem draws: the face while the face paints, the list while
  // the list paints.
  TCanvas* Canvas() const;

  // Fired after a change of the text or the chosen item, as the list drops down and closes, and per item the program draws.
  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;

protected:
  // Fire OnChange, OnDropDown and OnCloseUp.
  virtual void Change();
  // Called as the list drops down and closes.
  virtual void DropDown();
  // Called as the list closes.
  virtual void CloseUp();
  // Draws item index into rect of Canvas(); the brush and font are already
  // in the colours of the state. OnDrawItem when set, else the item's text.
  virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char32_t& key) override;
  void DoEnter() override;
  void DoExit() override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;

private:
  friend class TComboListBox;
  bool Editable() const { return style_ == csDropDown || style_ == csSimple; }
  bool OwnerDraw() const { return style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable; }
  void ChooseByUser(int index);
  void DrawItemIn(TBitmap& target, int index, const TRect& rect, TOwnerDrawState state);
  void ItemsChanged();

  std::unique_ptr<TStringList> items_;
  std::unique_ptr<TComboData> d_;
  TComboBoxStyle style_ = csDropDown;
  int itemIndex_ = -1;
  int dropDownCount_ = 8;
  int itemHeight_ = 0;
};

// A drop-down list with an optional text input.
class TComboBox : public TCustomComboBox {
public:
  // A combo box owned by owner.
  explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
  std::string ClassName() const override { return "TComboBox"; }
};

// ---- Scroll bar ----------------------------------------------------------------
// Orientation of a scroll bar.
enum TScrollBarKind { sbHorizontal, sbVertical };

// Position runs from Min to Max (vertical: Min at the top). Every change of
// Position, by the user or the program, fires OnChange once. Arrows step by
// SmallChange, the track by LargeChange; the thumb follows a drag. Until a
// program sets LargeChange, a page is a tenth of the range (at least 1).
class TScrollBar : public TCustomControl {
public:
  // A horizontal scroll bar of 0..100 owned by owner, which deletes it.
  explicit TScrollBar(TComponent* owner);
  std::string ClassName() const override { return "TScrollBar"; }
  bool DrawsFocus() const override { return true; }
  TAccessibleRole AccessibleRole() const override { return arScrollBar; }
  std::string AccessibleValue() const override { return std::to_string(Position()); }
  // Both arrows and a thumb.
  TPoint MinimumSize() const override;
  bool AccessibleRange(double& low, double& high) const override;

  // Orientation.
  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind kind);
  // Lowest position.
  int Min() const { return min_; }
  void SetMin(int min) { SetParams(position_, min, max_); }
  // Highest position.
  int Max() const { return max_; }
  void SetMax(int max) { SetParams(position_, min_, max); }
  // The position.
  int Position() const { return position_; }
  void SetPosition(int position) { SetParams(position, min_, max_); }
  // Max below Min becomes Min; the position is clamped into the range.
  void SetParams(int position, int min, int max);
  // Step of an arrow click or key.
  int SmallChange() const { return smallChange_; }
  void SetSmallChange(int change) { smallChange_ = change; }
  // Step of a click beside the thumb or a page key: unless set, a tenth of
  // the range, at least 1.
  int LargeChange() const { return largeChange_ > 0 ? largeChange_ : std::max((max_ - min_) / 10, 1); }
  void SetLargeChange(int change) { largeChange_ = change; }

  // Fired after the position changes.
  TNotifyEvent OnChange;

protected:
  // Fires OnChange.
  virtual void Change();
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  void DoEnter() override;
  void DoExit() override;

private:
  struct TGeometry {
    int length, button, thumbStart, thumbSize;
  };
  TGeometry Geometry() const;
  int Along(int x, int y) const { return kind_ == sbHorizontal ? x : y; }

  TScrollBarKind kind_ = sbHorizontal;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int smallChange_ = 1;
  int largeChange_ = 0;  // 0: a tenth of the range
  int dragOffset_ = -1;
};

}  // namespace vrk

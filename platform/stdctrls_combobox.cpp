/*
 * Implements a combo box that draws itself: a face with a drop button, a drop-down list shown in a
 * separate Qt popup window, and an optional editable text. The private TComboData block holds the
 * state shared by these parts: the item canvas, the lazily created list, the dropped flag, the
 * typed text and whether that text is wholly selected. SetDroppedDown(true) fires OnDropDown, then
 * opens the list and places its popup under the face. A choice made in the list, or by keys on a
 * closed box, goes through ChooseByUser, which closes the list, stores the index and text, and
 * fires Click then Change. TPopupCloser closes the list when the popup hides. Items on both the
 * face and the list are drawn through DrawItemIn and then DrawItem, so owner drawing serves both.
 */
#include "platform/stdctrls.h"

#include "platform/controlhost.h"
#include "platform/graphics_p.h"
#include "platform/stdctrls_p.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace vrk {

// ---- Combo box ----------------------------------------------------------------------------

namespace {
// Width of the drop button at the right of the face, in pixels.
constexpr int kDropButton = 17;
}  // namespace

// The list that drops down under a combo box; its owner draws the items.
class TComboListBox final : public TCustomControl {
public:
  explicit TComboListBox(TCustomComboBox* combo) : TCustomControl(combo), combo_(combo)
  {
    TCustomControl::SetVisible(false);
    SetColor(clWindow);
    SetControlStyle(ControlStyle() & ~csAcceptsControls);
  }

  int Rows() const
  {
    // Example: 30 items with DropDownCount 8 give 8 rows; an empty list still gets 1 row.
    return std::max(std::min(combo_->Items()->Count(), combo_->DropDownCount()), 1);
  }

  void Open()
  {
    const int count = combo_->Items()->Count();
    const int rows = Rows();
    hot_ = combo_->ItemIndex();
    // Scrolls so the selected item is the last visible row where possible. Example: count 20, rows
    // 8, hot 12 gives top 5 (rows 5..12); hot -1 gives top 0.
    top_ = std::clamp(hot_ - rows + 1, 0, std::max(count - rows, 0));
    SetFont(combo_->Font());
    // The extra 2 pixels are the 1-pixel frame on each side that AdjustClientRect removes.
    SetBounds(0, 0, combo_->Width(), rows * combo_->ItemHeight() + 2);
    // The scroll bar is created only when items exceed the visible rows, is reused on later opens,
    // and is deleted when it is no longer needed.
    if (count > rows) {
      if (!bar_) {
        bar_ = new TScrollBar(this);
        bar_->SetKind(sbVertical);
        bar_->SetWidth(16);
        bar_->SetAlign(alRight);
        bar_->SetParent(this);
        bar_->OnChange = [this](TObject*) {
          top_ = bar_->Position();
          Invalidate();
        };
      }
      // The scroll range runs from 0 to count-rows, the same limit ScrollTo clamps to.
      bar_->SetParams(top_, 0, count - rows);
      bar_->SetLargeChange(rows);
    } else if (bar_) {
      delete std::exchange(bar_, nullptr);
    }
    SetVisible(true);
    Invalidate();
  }

  void MoveHot(int to)
  {
    const int count = combo_->Items()->Count();
    if (count == 0)
      return;
    hot_ = std::clamp(to, 0, count - 1);
    const int rows = Rows();
    // Scrolls just enough to bring hot_ into view. Example: top 0, rows 8, hot 9 scrolls to top 2.
    if (hot_ < top_)
      ScrollTo(hot_);
    else if (hot_ >= top_ + rows)
      ScrollTo(hot_ - rows + 1);
    Invalidate();
  }

  void ScrollTo(int top)
  {
    top_ = std::clamp(top, 0, std::max(combo_->Items()->Count() - Rows(), 0));
    if (bar_)
      bar_->SetPosition(top_);
    Invalidate();
  }

  int Hot() const { return hot_; }

protected:
  void AdjustClientRect(TRect& rect) const override { InflateRect(rect, -1, -1); }

  void Paint() override
  {
    TCanvas& canvas = *Canvas();
    TRect r = ClientRect();
    DrawFrame(canvas, r, clBlack, clBlack);
    const int ih = combo_->ItemHeight();
    const int right = bar_ ? r.Right - bar_->Width() : r.Right;
    // Each row is drawn by the combo into this list's bitmap, from top_ until the items or the
    // client area run out.
    for (int i = top_, y = r.Top; i < combo_->Items()->Count() && y < r.Bottom; ++i, y += ih)
      combo_->DrawItemIn(*ControlBitmap(), i, Rect(r.Left, y, right, y + ih), i == hot_ ? TOwnerDrawState{odSelected} : 0u);
  }

  int IndexAt(int x, int y) const
  {
    // Returns -1 over the 1-pixel frame, over the scroll bar or below the last item. Example: item
    // height 17 and y = 40 gives top_ + 2.
    const int right = bar_ ? Width() - 1 - bar_->Width() : Width() - 1;
    if (x < 1 || x >= right || y < 1 || y >= Height() - 1)
      return -1;
    const int index = top_ + (y - 1) / combo_->ItemHeight();
    return index < combo_->Items()->Count() ? index : -1;
  }

  void MouseMove(TShiftState shift, int x, int y) override
  {
    const int index = IndexAt(x, y);
    if (index >= 0 && index != hot_) {
      hot_ = index;
      Invalidate();
    }
    TCustomControl::MouseMove(shift, x, y);
  }

  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override
  {
    TCustomControl::MouseUp(button, shift, x, y);
    const int index = IndexAt(x, y);
    // A choice is made on the left button's release, not its press.
    if (button == mbLeft && index >= 0)
      combo_->ChooseByUser(index);
  }

  void KeyDown(std::uint16_t& key, TShiftState shift) override
  {
    TCustomControl::KeyDown(key, shift);
    switch (key) {
    case VK_UP:
      MoveHot(hot_ - 1);
      break;
    case VK_DOWN:
      MoveHot(hot_ + 1);
      break;
    case VK_PRIOR:
      MoveHot(hot_ - Rows());
      break;
    case VK_NEXT:
      MoveHot(hot_ + Rows());
      break;
    case VK_RETURN:
      // Return chooses the hot item, or just closes the list when no item is hot.
      if (hot_ >= 0)
        combo_->ChooseByUser(hot_);
      else
        combo_->SetDroppedDown(false);
      break;
    case VK_ESCAPE:
      combo_->SetDroppedDown(false);
      break;
    default:
      // Other keys are left as they are for the caller; the handled keys are consumed below.
      return;
    }
    key = 0;
  }

  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override
  {
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
      return true;
    // Example: a delta of 120 scrolls three rows up; a negative delta scrolls down.
    ScrollTo(top_ - wheelDelta / 40);
    return true;
  }

private:
  TCustomComboBox* combo_;
  TScrollBar* bar_ = nullptr;
  int top_ = 0;
  int hot_ = -1;
};

namespace {

// Closes the combo box's list when its popup window goes away (a click
// elsewhere); later, as the window is still inside its own event.
class TPopupCloser final : public QObject {
public:
  explicit TPopupCloser(TCustomComboBox* combo) : combo_(combo) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() == QEvent::Hide)
      QTimer::singleShot(0, this, [this] {
        if (combo_->DroppedDown())
          combo_->SetDroppedDown(false);
      });
    return QObject::eventFilter(watched, event);
  }

private:
  TCustomComboBox* combo_;
};

}  // namespace

// Private state of a combo box. editSelected means the whole typed text is selected, so the next
// typed character replaces it.
struct TComboData {
  TCanvas canvas;
  TComboListBox* list = nullptr;
  bool dropped = false;
  std::string editText;
  bool editSelected = false;
  std::unique_ptr<TPopupCloser> closer;
};

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TCustomControl(owner), items_(std::make_unique<TStringList>()), d_(std::make_unique<TComboData>())
{
  SetBounds(0, 0, 145, 21);
  SetColor(clWindow);
  SetTabStop(true);
  // Click means a choice from the list, not a press on the face.
  SetControlStyle(ControlStyle() & ~(csAcceptsControls | csClickEvents));
  // Any change to the items is routed to ItemsChanged.
  items_->OnChange = [this](TObject*) { ItemsChanged(); };
  d_->closer = std::make_unique<TPopupCloser>(this);
}

TCustomComboBox::~TCustomComboBox()
{
  // The handler captures this and is cleared before items_ is destroyed after this body runs, so
  // the list cannot call back into a combo box that is being destroyed.
  items_->OnChange = nullptr;
}

void TCustomComboBox::SetStyle(TComboBoxStyle style)
{
  style_ = style;
  Invalidate();
}

void TCustomComboBox::ItemsChanged()
{
  // An index that is now out of range is dropped, and an open list is reopened to recompute its
  // rows, scroll position and scroll bar.
  if (itemIndex_ >= items_->Count())
    itemIndex_ = -1;
  if (d_->dropped)
    d_->list->Open();
  Invalidate();
}

void TCustomComboBox::SetItemIndex(int index)
{
  // Any out-of-range index becomes -1. An editable box also replaces its text with the item's
  // string, but no Change is fired.
  if (index < 0 || index >= items_->Count())
    index = -1;
  itemIndex_ = index;
  if (Editable())
    d_->editText = index >= 0 ? items_->Strings(index) : std::string();
  Invalidate();
  AccessibilityChanged(aeValueChanged);
}

std::string TCustomComboBox::Text() const
{
  // An editable box returns the typed text, which may match no item; otherwise it returns the
  // selected item's string, or empty when nothing is selected.
  if (Editable())
    return d_->editText;
  return itemIndex_ >= 0 ? items_->Strings(itemIndex_) : std::string();
}

void TCustomComboBox::SetText(const std::string& text)
{
  // A non-editable box can only show an item, so the text only selects whatever IndexOf finds. An
  // editable box keeps the text as given, and the index follows any match.
  if (!Editable()) {
    SetItemIndex(items_->IndexOf(text));
    return;
  }
  d_->editText = text;
  itemIndex_ = items_->IndexOf(text);
  Invalidate();
}

int TCustomComboBox::ItemHeight() const
{
  // Uses the explicit height if it is positive; otherwise one text line plus 2 pixels. A negative
  // value given to SetItemHeight is stored as 0, which means the automatic height.
  if (itemHeight_ > 0)
    return itemHeight_;
  return LineHeight(*const_cast<TCustomComboBox*>(this)->ControlBitmap()->Canvas()) + 2;
}

void TCustomComboBox::SetItemHeight(int height)
{
  itemHeight_ = std::max(height, 0);
  Invalidate();
}

bool TCustomComboBox::DroppedDown() const
{
  return d_->dropped;
}

TWinControl* TCustomComboBox::DropDownList() const
{
  return d_->dropped ? d_->list : nullptr;
}

TCanvas* TCustomComboBox::Canvas() const
{
  // The private canvas is bound to the control's bitmap, with its font, the first time it is asked
  // for. DrawItem and owner-draw handlers draw through it.
  if (!CanvasImage(d_->canvas)) {
    auto* self = const_cast<TCustomComboBox*>(this);
    BindCanvasToBitmap(d_->canvas, *self->ControlBitmap());
    d_->canvas.SetFont(Font());
  }
  return &d_->canvas;
}

void TCustomComboBox::SetDroppedDown(bool dropped)
{
  if (dropped == d_->dropped)
    return;
  // On closing, the flag is cleared first, and the list is hidden both as a control and as a host
  // widget before OnCloseUp runs.
  if (!dropped) {
    d_->dropped = false;
    d_->list->SetVisible(false);
    if (QWidget* w = ControlWidget(d_->list))
      w->hide();
    Invalidate();
    CloseUp();
    return;
  }
  // A disabled box never opens.
  if (!IsEnabledInTree())
    return;
  // OnDropDown fires before the list is opened, so a handler can fill Items before the rows and
  // height are computed.
  DropDown();
  if (!d_->list)
    d_->list = new TComboListBox(this);
  d_->dropped = true;
  d_->list->Open();
  Invalidate();
  QWidget* face = ControlWidget(this);
  // Without a face widget, or when windows cannot be shown, the list counts as dropped but no
  // popup appears.
  if (!face || !CanShowWindows())
    return;
  QWidget* popup = ControlWidget(d_->list);
  // The popup window is created once and watched by the closer so that a click elsewhere closes
  // the list.
  if (!popup) {
    popup = CreateHostWidget(d_->list, nullptr);
    popup->setWindowFlags(Qt::Popup);
    popup->installEventFilter(d_->closer.get());
  }
  popup->resize(d_->list->Width(), d_->list->Height());
  // Places the popup directly under the face, in screen coordinates.
  popup->move(face->mapToGlobal(QPoint(0, Height())));
  popup->show();
}

void TCustomComboBox::ChooseByUser(int index)
{
  // The list is closed first; an invalid index does nothing more.
  SetDroppedDown(false);
  if (index < 0 || index >= items_->Count())
    return;
  itemIndex_ = index;
  // The text is copied even when the box is not editable, and is marked selected so that typing
  // replaces it.
  d_->editText = items_->Strings(index);
  d_->editSelected = true;
  Invalidate();
  Click();
  Change();
}

TPoint TCustomComboBox::MinimumSize() const
{
  // Two characters, the frame and the drop-down button.
  const TPoint text = TextExtent("00");
  // Adds 6 pixels for the frame and 17 for the drop button to the width of two characters.
  return Point(text.X + 6 + 17, text.Y + 4);
}

void TCustomComboBox::Change()
{
  AccessibilityChanged(aeValueChanged);
  if (OnChange)
    OnChange(this);
}

void TCustomComboBox::DropDown()
{
  if (OnDropDown)
    OnDropDown(this);
}

void TCustomComboBox::CloseUp()
{
  if (OnCloseUp)
    OnCloseUp(this);
}

void TCustomComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
  // OnDrawItem replaces the default drawing only when the style is owner-draw and a handler is
  // set.
  if (OwnerDraw() && OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  TCanvas& canvas = *Canvas();
  canvas.FillRect(rect);
  // The text is drawn with a clear brush so it does not paint over the fill, and the solid brush
  // is restored afterwards.
  canvas.Brush()->SetStyle(bsClear);
  canvas.TextRect(rect, rect.Left + 2, rect.Top + (rect.Height() - LineHeight(canvas)) / 2, items_->Strings(index));
  canvas.Brush()->SetStyle(bsSolid);
}

void TCustomComboBox::DrawItemIn(TBitmap& target, int index, const TRect& rect, TOwnerDrawState state)
{
  TCanvas& canvas = *Canvas();
  // Binds the shared item canvas to the face's or the list's bitmap and sets the selection and
  // disabled colours for DrawItem.
  BindCanvasToBitmap(canvas, target);
  canvas.ResetClip();
  canvas.SetFont(Font());
  const bool selected = (state & odSelected) != 0;
  canvas.Brush()->SetColor(selected ? clHighlight : Color());
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Font()->SetColor(selected ? clHighlightText : Font()->Color());
  if (!IsEnabledInTree()) {
    state |= odDisabled;
    canvas.Font()->SetColor(clGrayText);
  }
  struct TRebind {
    TCustomComboBox* combo;
    // The guard's destructor binds the canvas back to the combo's own bitmap after DrawItem
    // returns, including when it exits by an exception.
    ~TRebind() { BindCanvasToBitmap(combo->d_->canvas, *combo->ControlBitmap()); }
  } rebind{this};
  DrawItem(index, rect, state);
}

void TCustomComboBox::Paint()
{
  TCanvas& canvas = *TCustomControl::Canvas();
  TRect r = ClientRect();
  DrawBevel(canvas, r, false);
  const bool enabled = IsEnabledInTree();
  FillColor(canvas, r, Color());
  TRect button = Rect(r.Right - kDropButton, r.Top, r.Right, r.Bottom);
  TRect face = Rect(r.Left, r.Top, button.Left, r.Bottom);
  TRect b = button;
  // While the list is open, the drop button is drawn flat with a shadow frame so it looks pressed.
  if (d_->dropped)
    DrawFrame(canvas, b, clBtnShadow, clBtnShadow);
  else
    DrawBevel(canvas, b, true);
  FillColor(canvas, b, clBtnFace);
  DrawArrow(canvas, button, TArrow::Down, enabled ? clBtnText : clGrayText);
  if (Editable()) {
    const int lh = LineHeight(canvas);
    const int y = face.Top + (face.Height() - lh) / 2;
    const int w = canvas.TextWidth(d_->editText);
    canvas.SetClipRect(face);
    // When focused, selected text gets a highlight band; unselected text gets a 1-pixel caret
    // after it instead.
    if (Focused() && d_->editSelected && !d_->editText.empty())
      FillColor(canvas, Rect(face.Left + 1, y, face.Left + 2 + w, y + lh), clHighlight);
    canvas.Font()->SetColor(!enabled ? clGrayText : Focused() && d_->editSelected ? clHighlightText : Font()->Color());
    canvas.Brush()->SetStyle(bsClear);
    canvas.TextOut(face.Left + 2, y, d_->editText);
    canvas.Font()->SetColor(Font()->Color());
    if (Focused() && !d_->editSelected)
      FillColor(canvas, Rect(face.Left + 2 + w, y, face.Left + 3 + w, y + lh), Font()->Color());
    canvas.ResetClip();
    return;
  }
  InflateRect(face, -1, -1);
  // The selection is shown on the face only while focused and closed.
  const bool focusShown = Focused() && !d_->dropped;
  if (itemIndex_ >= 0)
    DrawItemIn(*ControlBitmap(), itemIndex_, face, odComboBoxEdit | (focusShown ? odSelected | odFocused : 0));
  // Owner drawing (a colour bar) may not show the selection, and an empty
  // box has nothing to show it on: a frame says where the keys go.
  const bool ownerDrawn = style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable;
  if (focusShown && (ownerDrawn || itemIndex_ < 0)) {
    canvas.Brush()->SetColor(clHighlight);
    canvas.FrameRect(face);
  }
}

void TCustomComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  if (CanFocus() && !Focused())
    SetFocus();
  // A left click anywhere toggles a non-editable box; an editable box toggles only at its right
  // edge. Example: with a width of 145 that is x >= 126.
  if (button == mbLeft && (!Editable() || x >= Width() - 2 - kDropButton))
    SetDroppedDown(!d_->dropped);
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomComboBox::KeyDown(std::uint16_t& key, TShiftState shift)
{
  TCustomControl::KeyDown(key, shift);
  // Keys the base handler consumed are ignored.
  if (key == 0)
    return;
  if (d_->dropped) {
    // While dropped, F4 or Alt+Up closes the list and every other key goes to the list.
    if (key == VK_F4 || (key == VK_UP && (shift & ssAlt))) {
      SetDroppedDown(false);
      key = 0;
      return;
    }
    d_->list->HandleKeyDown(key, shift);
    return;
  }
  if (key == VK_F4 || ((key == VK_DOWN || key == VK_UP) && (shift & ssAlt))) {
    SetDroppedDown(true);
    key = 0;
    return;
  }
  int to = itemIndex_;
  switch (key) {
  case VK_UP:
    to = itemIndex_ - 1;
    break;
  case VK_DOWN:
    to = itemIndex_ + 1;
    break;
  case VK_HOME:
    // Home and End jump to the ends only when the box is not editable; in an editable box they
    // leave the index unchanged.
    to = Editable() ? itemIndex_ : 0;
    break;
  case VK_END:
    to = Editable() ? itemIndex_ : items_->Count() - 1;
    break;
  default:
    return;
  }
  key = 0;
  to = std::clamp(to, 0, items_->Count() - 1);
  // Only a real change is chosen. Example: Up at index 0 clamps back to 0 and does nothing, while
  // Down from -1 chooses item 0.
  if (items_->Count() > 0 && to != itemIndex_)
    ChooseByUser(to);
}

void TCustomComboBox::KeyPress(char32_t& key)
{
  TCustomControl::KeyPress(key);
  if (key == 0 || !Editable())
    return;
  // Enter while dropped goes to the list.
  if (key == 13 && d_->dropped) {
    d_->list->HandleKeyPress(key);
    return;
  }
  // Selected text is discarded, so the first typed character replaces it. Backspace removes the
  // last code point, and control characters and DEL are ignored.
  std::u32string text = d_->editSelected ? std::u32string() : ToU32(d_->editText);
  if (key == 8) {
    if (!text.empty())
      text.pop_back();
  } else if (key >= 32 && key != 127) {
    text += key;
  } else {
    return;
  }
  d_->editSelected = false;
  d_->editText = FromU32(text);
  // The index follows an exact match of the typed text, and Change fires on every edit.
  itemIndex_ = items_->IndexOf(d_->editText);
  Invalidate();
  Change();
}

void TCustomComboBox::DoEnter()
{
  Invalidate();
  TCustomControl::DoEnter();
}

void TCustomComboBox::DoExit()
{
  SetDroppedDown(false);
  // Leaving closes the list and marks the text selected, so typing after the next return replaces
  // it.
  d_->editSelected = true;
  Invalidate();
  TCustomControl::DoExit();
}

bool TCustomComboBox::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
    return true;
  // While dropped, the wheel scrolls the list. When closed it is reported as unhandled, so the
  // selection does not change.
  if (d_->dropped) {
    d_->list->HandleMouseWheel(shift, wheelDelta, 1, 1);
    return true;
  }
  return false;
}

}  // namespace vrk

/*
 * Implements a timer, a bevelled panel, a splitter bar and a radio group on top of the platform's
 * control classes. TTimer keeps a QTimer in TTimerData; its setters and Loaded all go through
 * UpdateTimer, which stops the QTimer and restarts it only when it is enabled, has a nonzero
 * interval and is neither loading nor designing. Timeouts pass through Fire, which hands
 * exceptions to the application. TPanel's bevels and border both shrink the area given to aligned
 * children and are painted from the outside in. TSplitter finds its neighbour on a left press,
 * resizes it while the mouse moves and fires OnMoved on release.
 */
#include "platform/extctrls.h"

#include "platform/forms.h"
#include "platform/stdctrls_p.h"

#include <QTimer>

#include <algorithm>

namespace vrk {

// The header only forward-declares this struct, so QTimer stays out of it.
struct TTimerData {
  QTimer timer;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), d_(std::make_unique<TTimerData>())
{
  // PreciseTimer asks Qt to keep millisecond accuracy instead of coarsening the interval.
  d_->timer.setTimerType(Qt::PreciseTimer);
  // The QTimer lives in d_ and is destroyed with this object, so the captured this is not used
  // after destruction.
  QObject::connect(&d_->timer, &QTimer::timeout, [this] { Fire(); });
  // Starts at once with the defaults of enabled and 1000 ms, unless IsLoading or IsDesigning
  // already holds.
  UpdateTimer();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled)
{
  // Skipping an unchanged value keeps a running period from restarting, because UpdateTimer always
  // stops first.
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned milliseconds)
{
  // An unchanged interval likewise leaves the current period running.
  if (milliseconds == interval_)
    return;
  interval_ = milliseconds;
  UpdateTimer();
}

void TTimer::Loaded()
{
  TComponent::Loaded();
  // While loading, UpdateTimer kept the timer stopped; once loading ends, the timer may start
  // here.
  UpdateTimer();
}

void TTimer::Timer()
{
  if (OnTimer)
    OnTimer(this);
}

void TTimer::UpdateTimer()
{
  // Stopping first makes every call restart the period from zero, which is how SetInterval starts
  // it afresh.
  d_->timer.stop();
  // A timer on a form being loaded or designed must not tick yet.
  if (!enabled_ || interval_ == 0 || IsLoading() || IsDesigning())
    return;
  // QTimer takes an int, so the interval is capped: 4000000000 ms becomes 2147483647 ms.
  d_->timer.start(static_cast<int>(std::min<unsigned>(interval_, 0x7FFFFFFF)));
}

void TTimer::Fire()
{
  // OnTimer is a plain member, so whether it is set is seen only here.
  if (!OnTimer)
    return;
  try {
    // Goes through the virtual Timer, so a subclass override also runs.
    Timer();
  } catch (...) {
    // The exception goes to the application and the QTimer keeps running for the next tick.
    Application().HandleException(this);
  }
}

}  // namespace vrk

namespace vrk {

// ---- TPanel --------------------------------------------------------------------------

TPanel::TPanel(TComponent* owner) : TCustomControl(owner)
{
  // Default size is 185 by 41 pixels.
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TPanel::Changed()
{
  // Bevel and border changes alter what AdjustClientRect returns, so aligned children are laid out
  // again before the repaint.
  Realign();
  Invalidate();
}

void TPanel::SetCaption(const std::string& caption)
{
  caption_ = caption;
  // Caption and alignment only affect drawing, so they repaint without a Realign.
  Invalidate();
}

void TPanel::SetAlignment(TAlignment alignment)
{
  alignment_ = alignment;
  Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut bevel)
{
  bevelOuter_ = bevel;
  Changed();
}

void TPanel::SetBevelInner(TBevelCut bevel)
{
  bevelInner_ = bevel;
  Changed();
}

void TPanel::SetBevelWidth(int width)
{
  // A width of 0 or below becomes 1.
  bevelWidth_ = std::max(width, 1);
  Changed();
}

void TPanel::SetBorderWidth(int width)
{
  // A negative width becomes 0.
  borderWidth_ = std::max(width, 0);
  Changed();
}

void TPanel::AdjustClientRect(TRect& rect) const
{
  // Example: border 2, both bevels set, bevel width 1 gives an inset of 4 per side, so a 185x41
  // client area leaves 177x33.
  int inset = borderWidth_;
  if (bevelOuter_ != bvNone)
    inset += bevelWidth_;
  if (bevelInner_ != bvNone)
    inset += bevelWidth_;
  InflateRect(rect, -inset, -inset);
}

namespace {

// rect is passed by reference, so the caller goes on inside whatever the bevel used up; bvSpace
// draws nothing and only insets by one pixel per step.
void DrawPanelBevel(TCanvas& canvas, TRect& rect, TBevelCut bevel, int width)
{
  if (bevel == bvNone)
    return;
  for (int i = 0; i < width; ++i) {
    if (bevel == bvRaised)
      DrawFrame(canvas, rect, clBtnHighlight, clBtnShadow);
    else if (bevel == bvLowered)
      DrawFrame(canvas, rect, clBtnShadow, clBtnHighlight);
    else
      InflateRect(rect, -1, -1);
  }
}

}  // namespace

void TPanel::Paint()
{
  TCanvas& canvas = *Canvas();
  // Same order as AdjustClientRect: outer bevel, border gap, inner bevel; the caption is drawn in
  // what remains, vertically centred.
  TRect r = ClientRect();
  DrawPanelBevel(canvas, r, bevelOuter_, bevelWidth_);
  InflateRect(r, -borderWidth_, -borderWidth_);
  DrawPanelBevel(canvas, r, bevelInner_, bevelWidth_);
  if (!caption_.empty())
    DrawTextLines(canvas, {DisplayCaption(caption_, true)}, r, alignment_, tlCenter, IsEnabledInTree());
}

// ---- TSplitter -----------------------------------------------------------------------

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner)
{
  // A 3-pixel bar aligned left, with the horizontal split cursor.
  SetBounds(0, 0, 3, 100);
  SetAlign(alLeft);
  SetCursor(crHSplit);
}

// Returns the first visible sibling with the same alignment whose edge meets the splitter's edge;
// for alLeft, a control at Left 0 with Width 100 touches a splitter at Left 100.
TControl* TSplitter::FindNeighbour() const
{
  TWinControl* parent = Parent();
  if (!parent)
    return nullptr;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align())
      continue;
    const bool touches = (Align() == alLeft && c->Left() + c->Width() == Left()) ||
                         (Align() == alRight && c->Left() == Left() + Width()) ||
                         (Align() == alTop && c->Top() + c->Height() == Top()) ||
                         (Align() == alBottom && c->Top() == Top() + Height());
    if (touches)
      return c;
  }
  return nullptr;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft)
    return;
  neighbour_ = FindNeighbour();
  if (!neighbour_)
    return;
  // Stored in parent coordinates, so the offset stays correct while the splitter itself moves
  // during the drag.
  downAt_ = Horizontal() ? y + Top() : x + Left();
  startSize_ = Horizontal() ? neighbour_->Height() : neighbour_->Width();
  moved_ = false;
}

void TSplitter::MouseMove(TShiftState shift, int x, int y)
{
  TGraphicControl::MouseMove(shift, x, y);
  if (!neighbour_ || !(shift & ssLeft) || !Parent())
    return;
  int delta = (Horizontal() ? y + Top() : x + Left()) - downAt_;
  // For right and bottom splitters, moving towards the origin enlarges the neighbour, so the sign
  // flips.
  if (Align() == alRight || Align() == alBottom)
    delta = -delta;
  // What the neighbour may take: all but MinSize of the space beyond the splitter.
  const int extent = Horizontal() ? Parent()->ClientHeight() : Parent()->ClientWidth();
  int beyond = 0;
  switch (Align()) {
  case alLeft:
    beyond = extent - (Left() + Width());
    break;
  case alRight:
    beyond = Left();
    break;
  case alTop:
    beyond = extent - (Top() + Height());
    break;
  default:
    beyond = Top();
    break;
  }
  const int current = Horizontal() ? neighbour_->Height() : neighbour_->Width();
  // Example: a left splitter at Left 100, Width 3, in a 400-wide client, with a 100-wide neighbour
  // and MinSize 30: beyond 297, maxSize 367. The max with minSize_ keeps clamp's upper bound at
  // least its lower one when space is tight.
  const int maxSize = std::max(current + beyond - minSize_, minSize_);
  const int size = std::clamp(startSize_ + delta, minSize_, maxSize);
  // An unchanged size causes no relayout and leaves moved_ as it was.
  if (size == current)
    return;
  if (Horizontal())
    neighbour_->SetHeight(size);
  else
    neighbour_->SetWidth(size);
  moved_ = true;
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  TGraphicControl::MouseUp(button, shift, x, y);
  if (button != mbLeft || !neighbour_)
    return;
  // Clearing the neighbour ends the drag; later moves do nothing until the next left press.
  neighbour_ = nullptr;
  if (moved_ && OnMoved)
    OnMoved(this);
}

void TSplitter::Paint()
{
  TCanvas& canvas = *Canvas();
  canvas.Brush()->SetColor(clBtnFace);
  canvas.FillRect(ClientRect());
}

// ---- TRadioGroup -------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* owner) : TCustomGroupBox(owner), items_(std::make_unique<TStringList>())
{
  // SetItemIndex fires Click itself, so the generic click and double-click events are turned off
  // to keep OnClick to one per change.
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
  SetTabStop(true);
  // When items shrink below the selection, the index drops to -1 without firing Click.
  items_->OnChange = [this](TObject*) {
    if (itemIndex_ >= items_->Count())
      itemIndex_ = -1;
    Invalidate();
  };
}

TRadioGroup::~TRadioGroup()
{
  // Removes the handler that captures this before items_ is destroyed after the destructor body.
  items_->OnChange = nullptr;
}

void TRadioGroup::SetItemIndex(int index)
{
  // Example: with 3 items, 7 becomes 2 and -5 becomes -1; with no items every index becomes -1.
  index = std::clamp(index, -1, items_->Count() - 1);
  if (index == itemIndex_)
    return;
  itemIndex_ = index;
  Invalidate();
  Click();
}

void TRadioGroup::SetColumns(int columns)
{
  // Limited to 1 through 16.
  columns_ = std::clamp(columns, 1, 16);
  Invalidate();
}

TRect TRadioGroup::ItemRect(int index) const
{
  const int count = items_->Count();
  if (index < 0 || index >= count)
    return {};
  TRect area = ClientRect();
  AdjustClientRect(area);
  // Items fill each column top to bottom: 5 items in 2 columns give 3 rows, so item 4 is column 1,
  // row 1.
  const int rows = (count + columns_ - 1) / columns_;
  const int column = index / rows;
  const int row = index % rows;
  const int columnWidth = area.Width() / columns_;
  const int top = area.Top + row * area.Height() / rows;
  const int bottom = area.Top + (row + 1) * area.Height() / rows;
  // Each item is indented 6 pixels from its column's left edge and reaches the column's right
  // edge.
  return Rect(area.Left + 6 + column * columnWidth, top, area.Left + (column + 1) * columnWidth, bottom);
}

void TRadioGroup::Paint()
{
  TCustomGroupBox::Paint();
  TCanvas& canvas = *Canvas();
  const bool enabled = IsEnabledInTree();
  for (int i = 0; i < items_->Count(); ++i) {
    const TRect r = ItemRect(i);
    DrawRadioItem(canvas, r, DisplayCaption(items_->Strings(i), true), i == itemIndex_, enabled, false);
    // With no selection, the focus frame is drawn around the first item.
    if (Focused() && i == std::max(itemIndex_, 0)) {
      canvas.Brush()->SetColor(clGray);
      // The frame starts 16 pixels in and is the text width plus 3, capped to the room left in the
      // item.
      const int w = std::min(canvas.TextWidth(DisplayCaption(items_->Strings(i), true)) + 3, r.Width() - 16);
      const int h = canvas.TextHeight("Wg");
      const int top = r.Top + (r.Height() - h) / 2;
      canvas.FrameRect(Rect(r.Left + 16, top - 1, r.Left + 16 + w, top + h + 1));
    }
  }
}

void TRadioGroup::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  // Any button press takes focus before an item is chosen.
  if (CanFocus() && !Focused())
    SetFocus();
  if (button == mbLeft)
    for (int i = 0; i < items_->Count(); ++i)
      if (PtInRect(ItemRect(i), Point(x, y)))
        SetItemIndex(i);
  TCustomGroupBox::MouseDown(button, shift, x, y);
}

void TRadioGroup::DoEnter()
{
  // Repaints so the focus frame appears or disappears.
  Invalidate();
  TCustomGroupBox::DoEnter();
}

void TRadioGroup::DoExit()
{
  Invalidate();
  TCustomGroupBox::DoExit();
}

void TRadioGroup::KeyDown(std::uint16_t& key, TShiftState shift)
{
  TCustomGroupBox::KeyDown(key, shift);
  if (items_->Count() == 0)
    return;
  const int n = items_->Count();
  // Example: with 4 items, Up from 0 gives 3; with no selection, Up gives the last item and Down
  // gives (-1+1)%4 = 0.
  if (key == VK_UP || key == VK_LEFT)
    SetItemIndex(itemIndex_ < 0 ? n - 1 : (itemIndex_ + n - 1) % n);
  else if (key == VK_DOWN || key == VK_RIGHT)
    SetItemIndex((itemIndex_ + 1) % n);
  else
    return;
  // Zeroing the key marks it as handled.
  key = 0;
}

TPoint TPanel::MinimumSize() const
{
  // Example: border 0 and a raised outer bevel of width 1 give edge 2.
  const int edge = 2 * (borderWidth_ + (bevelOuter_ != bvNone ? bevelWidth_ : 0) +
                        (bevelInner_ != bvNone ? bevelWidth_ : 0));
  // An empty caption still reserves an 8x8 area.
  const TPoint text = caption_.empty() ? Point(8, 8) : TextExtent(caption_);
  return Point(text.X + edge + 4, text.Y + edge + 2);
}

TPoint TSplitter::MinimumSize() const { return Point(3, 3); }

}  // namespace vrk

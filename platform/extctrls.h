#pragma once

#include "platform/classes.h"
#include "platform/controls.h"
#include "platform/stdctrls.h"

#include <memory>
#include <string>

namespace vrk {

struct TTimerData;

// Fires OnTimer every Interval milliseconds from the event loop while it is
// Enabled, the interval is above 0 and OnTimer is set. An exception from
// OnTimer goes to Application().HandleException and the timer goes on.
class TTimer : public TComponent {
public:
  // A timer owned by owner, which deletes it.
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  std::string ClassName() const override { return "TTimer"; }

  // Whether the timer runs.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Milliseconds between ticks.
  unsigned Interval() const { return interval_; }
  // Setting the interval starts the period afresh.
  void SetInterval(unsigned milliseconds);

  // Fired on each tick.
  TNotifyEvent OnTimer;

protected:
  void Loaded() override;
  // Runs OnTimer.
  virtual void Timer();

private:
  void UpdateTimer();
  void Fire();

  bool enabled_ = true;
  unsigned interval_ = 1000;
  std::unique_ptr<TTimerData> d_;
};

// ---- TPanel --------------------------------------------------------------------
// Bevel of a panel's edge: none, sunk, raised, or a gap.
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A raised (by default) area holding controls, with an optional caption in
// the middle. Aligned children share what the bevels and the border leave.
class TPanel : public TCustomControl {
public:
  // A panel owned by owner, which deletes it.
  explicit TPanel(TComponent* owner);
  std::string ClassName() const override { return "TPanel"; }
  // Smallest size: its caption inside the bevels and the border.
  TPoint MinimumSize() const override;
  std::string CaptionForAccessibility() const override { return Caption(); }
  bool FocusesOnClick() const override { return false; }

  // Text in the middle of the panel.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // Horizontal alignment of the text.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  // Outer bevel.
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut bevel);
  // Inner bevel.
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut bevel);
  // Width of each bevel in pixels.
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int width);
  // Gap between the bevels in pixels.
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);

protected:
  void Paint() override;
  void AdjustClientRect(TRect& rect) const override;

private:
  void Changed();
  std::string caption_;
  TAlignment alignment_ = taCenter;
  TBevelCut bevelOuter_ = bvRaised;
  TBevelCut bevelInner_ = bvNone;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
};

// ---- TSplitter -----------------------------------------------------------------
// A bar between an aligned control and the rest: dragging it resizes the
// control it is aligned against, keeping MinSize on both sides. OnMoved
// follows a drag that changed the size.
class TSplitter : public TGraphicControl {
public:
  // A splitter owned by owner, which deletes it.
  explicit TSplitter(TComponent* owner);
  std::string ClassName() const override { return "TSplitter"; }
  // Smallest size: a bar a mouse can still take hold of.
  TPoint MinimumSize() const override;

  // Least size in pixels the splitter leaves the control it sizes.
  int MinSize() const { return minSize_; }
  void SetMinSize(int size) { minSize_ = size < 1 ? 1 : size; }

  // Fired after the user moved the splitter.
  TNotifyEvent OnMoved;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  TControl* FindNeighbour() const;
  bool Horizontal() const { return Align() == alTop || Align() == alBottom; }

  int minSize_ = 30;
  TControl* neighbour_ = nullptr;
  int downAt_ = 0;
  int startSize_ = 0;
  bool moved_ = false;
};

// ---- TRadioGroup ---------------------------------------------------------------
// A group box of radio items in Columns columns, filled by column. Every
// change of ItemIndex, by the user or the program, fires OnClick once. The
// group is one Tab stop; the arrow keys choose the next or previous item,
// wrapping round.
class TRadioGroup : public TCustomGroupBox {
public:
  // An empty radio group owned by owner, which deletes it.
  explicit TRadioGroup(TComponent* owner);
  ~TRadioGroup() override;
  std::string ClassName() const override { return "TRadioGroup"; }
  bool DrawsFocus() const override { return true; }

  // The buttons' captions (owned); one button per item.
  TStringList* Items() const { return items_.get(); }
  // -1 for none; values outside the items are taken as the nearest valid one.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  // Columns the buttons are laid out in.
  int Columns() const { return columns_; }
  void SetColumns(int columns);
  // Where item index is drawn (tests click there).
  TRect ItemRect(int index) const;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;

private:
  std::unique_ptr<TStringList> items_;
  int itemIndex_ = -1;
  int columns_ = 1;
};

}  // namespace vrk

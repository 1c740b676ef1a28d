#pragma once

#include "platform/controls.h"
#include "platform/datetime.h"
#include "platform/stdctrls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vrk {

class TPageControl;

// One page of a page control; the controls of the page go into it.
class TTabSheet : public TCustomControl {
public:
  // An empty page owned by owner, which deletes it.
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;
  std::string ClassName() const override { return "TTabSheet"; }
  std::string CaptionForAccessibility() const override { return Caption(); }
  bool FocusesOnClick() const override { return false; }

  // Text of the page's tab.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // The page control holding the page, nullptr for none.
  TPageControl* PageControl() const { return pageControl_; }
  // Puts the sheet into a page control (as its last page) or takes it out.
  void SetPageControl(TPageControl* pageControl);
  int PageIndex() const;
  // A sheet without a visible tab cannot be chosen.
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool visible);

private:
  friend class TPageControl;
  std::string caption_;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
};

// Asked before another page is shown; clear allowChange to refuse.
using TTabChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;

// Pages behind a row of tabs. A click on a tab asks OnChanging, then shows
// the page and fires OnChange; the program's choice of page fires nothing.
// The row of tabs is one Tab stop: Left, Right, Home and End choose a tab
// while it has the focus, and Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and
// Ctrl+PgUp go round the pages from anywhere within the control, as a click
// would. Focus on a page that goes moves to the new page's first Tab stop
// (the tabs when it has none).
class TPageControl : public TCustomControl {
public:
  // An empty page control owned by owner, which deletes it.
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;
  std::string ClassName() const override { return "TPageControl"; }
  // Smallest size: the row of tabs and a little of the page under it.
  TPoint MinimumSize() const override;
  bool DrawsFocus() const override { return true; }
  TAccessibleRole AccessibleRole() const override { return arPageTabs; }
  // Ctrl+Tab and its kin pressed in a control on a page.
  bool AreaKeyDown(std::uint16_t& key, TShiftState shift) override;

  // Number of pages.
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int index) const;  // zero-based; EListError out of range
  // The page shown.
  TTabSheet* ActivePage() const { return active_; }
  void SetActivePage(TTabSheet* page);
  // Index of the page shown, -1 for none.
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  // The tab of page index (empty for a hidden tab); tests click there.
  TRect TabRect(int index) const;

  // Fired after another page is shown, and asked before.
  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

protected:
  void Paint() override;
  void AdjustClientRect(TRect& rect) const override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;

private:
  friend class TTabSheet;
  friend class TTabbedNotebook;
  // The visible tab step tabs from the active one, wrapping round or
  // stopping at either end; nullptr for none.
  TTabSheet* TabAfter(int step, bool wrap) const;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void ChangeByUser(TTabSheet* page);
  int TabHeight() const;

  std::vector<TTabSheet*> pages_;
  TTabSheet* active_ = nullptr;
  // Asked before OnChanging with the page a click chooses.
  std::function<void(int newIndex, bool& allowChange)> beforeChange_;
};

// Asked before page newTab is shown; clear allowChange to refuse.
using TPageChangeEvent = std::function<void(TObject* sender, int newTab, bool& allowChange)>;

// Named pages behind tabs: Pages holds the names, one page per name, and
// Page(i) is where the controls of page i go. A click on a tab asks OnChange
// and then shows the page; PageIndex and ActivePage written by the program
// fire nothing.
class TTabbedNotebook : public TCustomControl {
public:
  // A notebook owned by owner, which deletes it.
  explicit TTabbedNotebook(TComponent* owner);
  ~TTabbedNotebook() override;
  std::string ClassName() const override { return "TTabbedNotebook"; }
  // Smallest size: the row of tabs and a little of the page under it.
  TPoint MinimumSize() const override;

  // Names of the pages (owned); a name per page.
  TStringList* Pages() const { return names_.get(); }
  // The page of an index.
  TTabSheet* Page(int index) const;
  // Index of the page shown.
  int PageIndex() const;
  void SetPageIndex(int index);
  // The name of the page shown; writing an unknown name changes nothing.
  std::string ActivePage() const;
  void SetActivePage(const std::string& name);
  // The control that shows the tabs (tests click its tabs).
  TPageControl* TabControl() const { return pages_; }

  // Asked before another page is shown.
  TPageChangeEvent OnChange;

private:
  void NamesChanged();
  std::unique_ptr<TStringList> names_;
  TPageControl* pages_;
};

// ---- Date and time picker ------------------------------------------------------
// Whether the picker edits a date or a time of day.
enum TDateTimeKind { dtkDate, dtkTime };

// A date (or time) shown in Format, whose tokens are d dd ddd dddd (day),
// M MM MMM MMMM (month), y yy yyyy (year), h hh (12-hour), H HH (24-hour),
// m mm (minute), s ss (second), t tt (A/P, AM/PM) and 'quoted text'; an
// empty Format shows yyyy-MM-dd (or HH:mm:ss for dtkTime). The field under the caret
// is chosen by a click or Left/Right and stepped by Up/Down, wrapping round;
// every change of the value, by the user or the program, fires OnChange.
class TDateTimePicker : public TCustomControl {
public:
  // A date picker showing now, owned by owner, which deletes it.
  explicit TDateTimePicker(TComponent* owner);
  std::string ClassName() const override { return "TDateTimePicker"; }
  // Smallest size: a date with its drop-down button.
  TPoint MinimumSize() const override;
  bool DrawsFocus() const override { return true; }
  std::string AccessibleValue() const override { return Text(); }

  // The date and time.
  TDateTime DateTime() const { return dateTime_; }
  void SetDateTime(TDateTime value);
  // Its date part.
  TDateTime Date() const;
  void SetDate(TDateTime date);
  // Its time part.
  TDateTime Time() const;
  void SetTime(TDateTime time);
  // Display format; empty for the default.
  const std::string& Format() const { return format_; }
  void SetFormat(const std::string& format);
  // Date or time.
  TDateTimeKind Kind() const { return kind_; }
  void SetKind(TDateTimeKind kind);
  // The text shown.
  std::string Text() const;

  // Fired after the user changes the value.
  TNotifyEvent OnChange;

protected:
  // Fires OnChange.
  virtual void Change();
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;

private:
  void Step(int delta);

  TDateTime dateTime_ = 0;
  std::string format_;
  TDateTimeKind kind_ = dtkDate;
  int field_ = 0;  // index of the chosen field among the format's fields
};

// Formats value by the picker's tokens (see TDateTimePicker).
std::string FormatPickerDateTime(const std::string& format, TDateTime value);

}  // namespace vrk

/*
 * Implements the tab controls and the date and time picker. A TPageControl keeps an ordered list
 * of TTabSheet pointers and the active one; sheets join and leave only through InsertPage and
 * RemovePage, which keep each sheet's back pointer in step with the list. Clicks and tab keys go
 * through ChangeByUser, which asks beforeChange_ and OnChanging before SetActivePage and fires
 * OnChange after, while a page chosen by the program fires nothing. TTabbedNotebook keeps one
 * sheet per name in its string list and rebuilds them on every list change. The picker re-parses
 * its format on each paint, click, key and step into literal and field parts, and field_ counts
 * field parts only.
 */
#include "platform/comctrls.h"

#include "platform/stdctrls_p.h"

#include <algorithm>
#include <cmath>

namespace vrk {

namespace {

// Text height in the control's bitmap canvas; "Wg" spans an ascender and a descender.
int TextLineHeight(TControl& control)
{
  return control.ControlBitmap()->Canvas()->TextHeight("Wg");
}

}  // namespace

// ---- TTabSheet -----------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner) : TCustomControl(owner)
{
  SetColor(clBtnFace);
  // A sheet starts hidden; it is shown only when SetActivePage makes it the active page.
  TCustomControl::SetVisible(false);
}

TTabSheet::~TTabSheet()
{
  // Leaves the control's list so no dangling pointer stays there; the page control's destructor
  // clears pageControl_ first, which skips this.
  if (pageControl_)
    pageControl_->RemovePage(this);
}

void TTabSheet::SetCaption(const std::string& caption)
{
  caption_ = caption;
  if (pageControl_)
    pageControl_->Invalidate();
}

void TTabSheet::SetPageControl(TPageControl* pageControl)
{
  // Re-joining the same control does nothing, so a sheet is never listed twice.
  if (pageControl == pageControl_)
    return;
  // The old control is left before the new one is joined; InsertPage appends, so the sheet becomes
  // the last page.
  if (pageControl_)
    pageControl_->RemovePage(this);
  if (pageControl)
    pageControl->InsertPage(this);
}

int TTabSheet::PageIndex() const
{
  if (!pageControl_)
    return -1;
  const auto& pages = pageControl_->pages_;
  // A set pageControl_ means the sheet is in that list, so find does not reach the end.
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetTabVisible(bool visible)
{
  tabVisible_ = visible;
  if (pageControl_)
    pageControl_->Invalidate();
}

// ---- TPageControl ----------------------------------------------------------------------

TPageControl::TPageControl(TComponent* owner) : TCustomControl(owner)
{
  SetBounds(0, 0, 289, 193);
  SetColor(clBtnFace);
  SetTabStop(true);
}

TPageControl::~TPageControl()
{
  // The sheets go with the children; they must not call back into this.
  for (TTabSheet* page : pages_)
    page->pageControl_ = nullptr;
  pages_.clear();
}

TTabSheet* TPageControl::Pages(int index) const
{
  // A negative or too large index throws rather than reading past the vector.
  if (index < 0 || index >= PageCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return pages_[static_cast<std::size_t>(index)];
}

void TPageControl::InsertPage(TTabSheet* page)
{
  // The back pointer is set before SetActivePage, which ignores a page whose pageControl_ is not
  // this.
  pages_.push_back(page);
  page->pageControl_ = this;
  page->SetParent(this);
  page->SetAlign(alClient);
  // The first page inserted becomes active; later ones stay hidden.
  if (!active_)
    SetActivePage(page);
  else
    page->SetVisible(false);
  Invalidate();
}

void TPageControl::RemovePage(TTabSheet* page)
{
  pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
  page->pageControl_ = nullptr;
  page->SetParent(nullptr);
  // active_ is cleared first so the removed sheet is not hidden as the old page, and stays null
  // when no remaining sheet has a visible tab; otherwise the first visible one is shown.
  if (active_ == page) {
    active_ = nullptr;
    for (TTabSheet* other : pages_)
      if (other->tabVisible_) {
        SetActivePage(other);
        break;
      }
  }
  Invalidate();
}

void TPageControl::SetActivePage(TTabSheet* page)
{
  // Choosing the active page again, or a sheet of another control, does nothing; nullptr hides the
  // current page and leaves none active.
  if (page == active_ || (page && page->pageControl_ != this))
    return;
  TTabSheet* old = active_;
  TWinControl* focused = FocusedControl();
  // The focus counts as on the old page when it is the page itself or any control inside it.
  const bool focusOnOld = old && focused && (focused == old || old->ContainsControl(focused));
  // The control losing its page is told (OnExit) before the page hides.
  if (focusOnOld && CanFocus())
    SetFocus();
  active_ = page;
  if (page)
    page->SetVisible(true);
  if (old)
    old->SetVisible(false);
  // The focus, parked on the page control above, moves to the new page's first Tab stop; when the
  // control could not take it, it is left alone.
  if (focusOnOld && page && Focused())
    page->SelectFirst(true);
  Invalidate();
  AccessibilityChanged(aeSelectionChanged);
}

int TPageControl::ActivePageIndex() const
{
  return active_ ? active_->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int index)
{
  // An out-of-range index passes nullptr, which leaves no page active.
  SetActivePage(index >= 0 && index < PageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr);
}

int TPageControl::TabHeight() const
{
  // One text line plus 6 pixels; const_cast because TextLineHeight takes a non-const control.
  return TextLineHeight(*const_cast<TPageControl*>(this)) + 6;
}

TRect TPageControl::TabRect(int index) const
{
  // A hidden tab or a bad index gives an empty rect, which Paint skips and no click hits.
  if (index < 0 || index >= PageCount() || !pages_[static_cast<std::size_t>(index)]->tabVisible_)
    return {};
  const TCanvas& canvas = *const_cast<TPageControl*>(this)->ControlBitmap()->Canvas();
  // Tabs run left to right from x = 2, each as wide as its caption plus 12, and hidden tabs take
  // no room: captions 30 and 40 pixels wide put tab 1 from 44 to 96.
  int x = 2;
  for (int i = 0; i < index; ++i)
    if (pages_[static_cast<std::size_t>(i)]->tabVisible_)
      x += canvas.TextWidth(DisplayCaption(pages_[static_cast<std::size_t>(i)]->caption_, true)) + 12;
  const int w = canvas.TextWidth(DisplayCaption(pages_[static_cast<std::size_t>(index)]->caption_, true)) + 12;
  return Rect(x, 2, x + w, TabHeight());
}

void TPageControl::AdjustClientRect(TRect& rect) const
{
  // The aligned sheets go below the tab row and 3 pixels inside the frame.
  rect.Top += TabHeight();
  InflateRect(rect, -3, -3);
}

void TPageControl::Paint()
{
  TCanvas& canvas = *Canvas();
  TRect frame = Rect(0, TabHeight() - 1, Width(), Height());
  DrawFrame(canvas, frame, clBtnHighlight, cl3DDkShadow);
  DrawFrame(canvas, frame, Color(), clBtnShadow);
  const bool enabled = IsEnabledInTree();
  for (int i = 0; i < PageCount(); ++i) {
    TRect tab = TabRect(i);
    if (IsRectEmpty(tab))
      continue;
    const bool active = pages_[static_cast<std::size_t>(i)] == active_;
    // The active tab is drawn 2 pixels wider on each side, 2 higher and 1 lower than the others.
    if (active) {
      InflateRect(tab, 2, 0);
      tab.Top -= 2;
      tab.Bottom += 1;
    }
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(tab);
    // Left and top edges in highlight, the right edge in dark shadow with shadow just inside it;
    // the bottom edge is not drawn.
    canvas.Brush()->SetColor(clBtnHighlight);
    canvas.FillRect(Rect(tab.Left, tab.Top + 1, tab.Left + 1, tab.Bottom));
    canvas.FillRect(Rect(tab.Left + 1, tab.Top, tab.Right - 1, tab.Top + 1));
    canvas.Brush()->SetColor(cl3DDkShadow);
    canvas.FillRect(Rect(tab.Right - 1, tab.Top + 1, tab.Right, tab.Bottom));
    canvas.Brush()->SetColor(clBtnShadow);
    canvas.FillRect(Rect(tab.Right - 2, tab.Top + 1, tab.Right - 1, tab.Bottom));
    DrawTextLines(canvas, {DisplayCaption(pages_[static_cast<std::size_t>(i)]->caption_, true)}, tab, taCenter,
                  tlCenter, enabled);
    // The focus rect goes on the active tab only while the control is focused; DoEnter and DoExit
    // repaint so it follows the focus.
    if (active && Focused()) {
      TRect focus = tab;
      InflateRect(focus, -3, -3);
      canvas.Brush()->SetColor(clGray);
      canvas.FrameRect(focus);
    }
  }
}

void TPageControl::ChangeByUser(TTabSheet* page)
{
  // A null page or the page already shown fires no events.
  if (!page || page == active_)
    return;
  bool allow = true;
  // beforeChange_, set by TTabbedNotebook, is asked first with the new index; once either hook
  // clears allow, the page stays and OnChange is not fired.
  if (beforeChange_)
    beforeChange_(page->PageIndex(), allow);
  if (allow && OnChanging)
    OnChanging(this, allow);
  if (!allow)
    return;
  SetActivePage(page);
  if (OnChange)
    OnChange(this);
}

void TPageControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  // Only a left click on a visible tab changes the page, and the control takes the focus first;
  // every button still reaches the base handler.
  if (button == mbLeft)
    for (int i = 0; i < PageCount(); ++i)
      if (PtInRect(TabRect(i), Point(x, y))) {
        if (CanFocus() && !Focused())
          SetFocus();
        ChangeByUser(pages_[static_cast<std::size_t>(i)]);
        break;
      }
  TCustomControl::MouseDown(button, shift, x, y);
}

TTabSheet* TPageControl::TabAfter(int step, bool wrap) const
{
  // Walks at most n steps from the active index, skipping hidden tabs; without wrap it stops at
  // either end, with wrap (i + n) % n folds the index round. Example: 3 pages, active 2, step 1,
  // wrap gives i = 3, folded to 0. With no page active i starts at -1, so step 1 lands on page 0.
  const int n = PageCount();
  int i = ActivePageIndex();
  for (int k = 0; k < n; ++k) {
    i += step;
    if (i < 0 || i >= n) {
      if (!wrap)
        return nullptr;
      i = (i + n) % n;
    }
    TTabSheet* page = pages_[static_cast<std::size_t>(i)];
    if (page->tabVisible_)
      return page == active_ ? nullptr : page;
  }
  return nullptr;
}

void TPageControl::KeyDown(std::uint16_t& key, TShiftState shift)
{
  // The base handler runs first; of the four tab keys, each is zeroed even when no other tab
  // exists, so it goes no further.
  TCustomControl::KeyDown(key, shift);
  TTabSheet* to = nullptr;
  switch (key) {
  case VK_LEFT: to = TabAfter(-1, false); break;
  case VK_RIGHT: to = TabAfter(1, false); break;
  case VK_HOME:
  case VK_END: {
    // Home and End take the first and last visible tab; when the forward search finds none, the
    // backward one finds none too.
    const auto first = std::find_if(pages_.begin(), pages_.end(), [](TTabSheet* p) { return p->tabVisible_; });
    const auto last = std::find_if(pages_.rbegin(), pages_.rend(), [](TTabSheet* p) { return p->tabVisible_; });
    if (first != pages_.end())
      to = key == VK_HOME ? *first : *last;
    break;
  }
  default: return;
  }
  if (to)
    ChangeByUser(to);
  key = 0;
}

bool TPageControl::AreaKeyDown(std::uint16_t& key, TShiftState shift)
{
  // Ctrl must be down and Alt up; Shift may be either.
  if ((shift & (ssCtrl | ssAlt)) != ssCtrl)
    return false;
  int step = 0;
  // Ctrl+Tab steps forward and Ctrl+Shift+Tab back; Ctrl+Shift with PgDn or PgUp leaves step at 0.
  if (key == VK_TAB)
    step = (shift & ssShift) ? -1 : 1;
  else if ((key == VK_NEXT || key == VK_PRIOR) && !(shift & ssShift))
    step = key == VK_NEXT ? 1 : -1;
  // With a single page the keys go on (Ctrl+Tab then leaves the control).
  TTabSheet* to = step != 0 ? TabAfter(step, true) : nullptr;
  // A key that chooses no page returns false so the caller passes it on; a handled key is zeroed.
  if (!to)
    return false;
  ChangeByUser(to);
  key = 0;
  return true;
}

void TPageControl::DoEnter()
{
  // Repaints so the focus rect on the active tab follows the focus.
  Invalidate();
  TCustomControl::DoEnter();
}

void TPageControl::DoExit()
{
  Invalidate();
  TCustomControl::DoExit();
}

// ---- TTabbedNotebook ---------------------------------------------------------------------

TTabbedNotebook::TTabbedNotebook(TComponent* owner)
    : TCustomControl(owner), names_(std::make_unique<TStringList>()), pages_(new TPageControl(this))
{
  SetBounds(0, 0, 300, 250);
  SetColor(clBtnFace);
  pages_->SetParent(this);
  pages_->SetAlign(alClient);
  // The notebook's OnChange runs through beforeChange_, so it fires only for changes made by the
  // user, before OnChanging.
  pages_->beforeChange_ = [this](int newIndex, bool& allow) {
    if (OnChange)
      OnChange(this, newIndex, allow);
  };
  // Every change of the name list rebuilds the sheets through NamesChanged.
  names_->OnChange = [this](TObject*) { NamesChanged(); };
}

TTabbedNotebook::~TTabbedNotebook()
{
  // Unhooks the list so no change notice reaches NamesChanged while the notebook is torn down.
  names_->OnChange = nullptr;
}

void TTabbedNotebook::NamesChanged()
{
  // New sheets are owned by the notebook and appended; surplus ones are deleted from the end, each
  // destructor taking its sheet out of the control; then every name is copied onto its tab.
  // Example: 3 names and 5 sheets delete sheets 4 and 3 and recaption 0 to 2.
  while (pages_->PageCount() < names_->Count())
    (new TTabSheet(this))->SetPageControl(pages_);
  while (pages_->PageCount() > names_->Count())
    delete pages_->Pages(pages_->PageCount() - 1);
  for (int i = 0; i < names_->Count(); ++i)
    pages_->Pages(i)->SetCaption(names_->Strings(i));
}

TTabSheet* TTabbedNotebook::Page(int index) const
{
  return pages_->Pages(index);
}

int TTabbedNotebook::PageIndex() const
{
  return pages_->ActivePageIndex();
}

void TTabbedNotebook::SetPageIndex(int index)
{
  // An out-of-range index changes nothing.
  if (index >= 0 && index < pages_->PageCount())
    pages_->SetActivePageIndex(index);
}

std::string TTabbedNotebook::ActivePage() const
{
  const int index = PageIndex();
  return index >= 0 ? names_->Strings(index) : std::string();
}

void TTabbedNotebook::SetActivePage(const std::string& name)
{
  SetPageIndex(names_->IndexOf(name));
}

// ---- Date and time picker --------------------------------------------------------------

namespace {

// One piece of a parsed format: a run of one field letter, or merged literal text.
struct TPickerPart {
  std::string text;  // the token, or the literal text
  char field = 0;    // 'd', 'M', 'y', 'h', 'H', 'm', 's', 't'; 0 for literal text
};

std::vector<TPickerPart> ParsePickerFormat(const std::string& format)
{
  std::vector<TPickerPart> parts;
  // Adjacent literal characters share one part; a new literal part starts only after a field.
  auto literal = [&](char c) {
    if (parts.empty() || parts.back().field != 0)
      parts.push_back({});
    parts.back().text += c;
  };
  for (std::size_t i = 0; i < format.size();) {
    const char c = format[i];
    // Quoted text is literal, a doubled quote inside gives one quote and an unclosed quote runs to
    // the end: 'o''clock' gives o'clock.
    if (c == '\'') {
      ++i;
      while (i < format.size()) {
        if (format[i] == '\'' && i + 1 < format.size() && format[i + 1] == '\'') {
          literal('\'');
          i += 2;
        } else if (format[i] == '\'') {
          ++i;
          break;
        } else {
          literal(format[i++]);
        }
      }
      continue;
    }
    // Any character outside the eight field letters is literal.
    if (std::string_view("dMyhHmst").find(c) == std::string_view::npos) {
      literal(c);
      ++i;
      continue;
    }
    // A field token is the whole run of one letter, so yyyy is one part and dM is two.
    std::size_t end = i;
    while (end < format.size() && format[end] == c)
      ++end;
    parts.push_back({format.substr(i, end - i), c});
    i = end;
  }
  return parts;
}

// Pads with leading zeros up to width and never cuts: Padded(2024, 2) stays 2024.
std::string Padded(int value, int width)
{
  std::string s = std::to_string(value);
  while (static_cast<int>(s.size()) < width)
    s.insert(s.begin(), '0');
  return s;
}

std::string FormatPart(const TPickerPart& part, TDateTime value)
{
  if (part.field == 0)
    return part.text;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  const int n = static_cast<int>(part.text.size());
  // Hours 0 and 12 show as 12, hour 13 as 1.
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  switch (part.field) {
  case 'd':
    if (n >= 4)
      return LongDayName(DayOfWeek(value));
    if (n == 3)
      return ShortDayName(DayOfWeek(value));
    return Padded(day, n);
  case 'M':
    if (n >= 4)
      return LongMonthName(month);
    if (n == 3)
      return ShortMonthName(month);
    return Padded(month, n);
  case 'y':
    // Three or more y's show four digits; one or two show year % 100, so 2005 gives 5 for y and 05
    // for yy.
    return n >= 3 ? Padded(year, 4) : Padded(year % 100, n);
  case 'h':
    // Width is capped at 2, so hhh pads like hh.
    return Padded(hour12, std::min(n, 2));
  case 'H':
    return Padded(hour, std::min(n, 2));
  case 'm':
    return Padded(minute, std::min(n, 2));
  case 's':
    return Padded(second, std::min(n, 2));
  case 't':
    return n >= 2 ? (hour < 12 ? "AM" : "PM") : (hour < 12 ? "A" : "P");
  default:
    return part.text;
  }
}

// Folds value into [low, high] circularly; the added span keeps the remainder non-negative below
// low. Example: Wrap(0, 1, 12) gives 12 and Wrap(13, 1, 12) gives 1.
int Wrap(int value, int low, int high)
{
  const int span = high - low + 1;
  return low + ((value - low) % span + span) % span;
}

}  // namespace

std::string FormatPickerDateTime(const std::string& format, TDateTime value)
{
  std::string text;
  for (const TPickerPart& part : ParsePickerFormat(format))
    text += FormatPart(part, value);
  return text;
}

TDateTimePicker::TDateTimePicker(TComponent* owner) : TCustomControl(owner), dateTime_(vrk::Now())
{
  SetBounds(0, 0, 186, 21);
  SetColor(clWindow);
  SetTabStop(true);
  // The picker takes no child controls.
  SetControlStyle(ControlStyle() & ~csAcceptsControls);
}

namespace {
std::string EffectiveFormat(const std::string& format, TDateTimeKind kind)
{
  // Kind picks the default only when no format is set.
  if (!format.empty())
    return format;
  return kind == dtkDate ? "yyyy-MM-dd" : "HH:mm:ss";
}
}  // namespace

std::string TDateTimePicker::Text() const
{
  return FormatPickerDateTime(EffectiveFormat(format_, kind_), dateTime_);
}

void TDateTimePicker::SetDateTime(TDateTime value)
{
  // NaN and infinities throw; an unchanged value neither repaints nor fires OnChange.
  if (!std::isfinite(value))
    throw EConvertError("Invalid date and time");
  if (value == dateTime_)
    return;
  dateTime_ = value;
  Invalidate();
  Change();
}

TDateTime TDateTimePicker::Date() const
{
  // Truncates toward zero: -1.25 gives -1.
  return std::trunc(dateTime_);
}

void TDateTimePicker::SetDate(TDateTime date)
{
  const double day = std::trunc(date);
  // The time fraction moves away from zero on either side: day -3 with time 0.25 gives -3.25.
  SetDateTime(day < 0 ? day - Time() : day + Time());
}

TDateTime TDateTimePicker::Time() const
{
  // The fraction's magnitude: -1.25 gives 0.25, matching how SetDate and SetTime rebuild negative
  // values.
  return std::abs(dateTime_ - std::trunc(dateTime_));
}

void TDateTimePicker::SetTime(TDateTime time)
{
  const double day = Date();
  // Whole days in time are dropped: 2.5 keeps 0.5.
  const double fraction = std::abs(time - std::trunc(time));
  SetDateTime(day < 0 ? day - fraction : day + fraction);
}

void TDateTimePicker::SetFormat(const std::string& format)
{
  format_ = format;
  // Back to the first field, as the new format may have fewer fields.
  field_ = 0;
  Invalidate();
}

void TDateTimePicker::SetKind(TDateTimeKind kind)
{
  kind_ = kind;
  field_ = 0;
  Invalidate();
}

void TDateTimePicker::Change()
{
  if (OnChange)
    OnChange(this);
}

void TDateTimePicker::Step(int delta)
{
  // Only field parts count; field_ is clamped into their range and that one component moves by
  // delta. Year clamps to 1..9999, the others wrap without carrying, so minute 59 plus 1 gives
  // minute 0 of the same hour.
  std::vector<TPickerPart> fields;
  for (const TPickerPart& part : ParsePickerFormat(EffectiveFormat(format_, kind_)))
    if (part.field != 0)
      fields.push_back(part);
  if (fields.empty())
    return;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(dateTime_, year, month, day);
  DecodeTime(dateTime_, hour, minute, second, msec);
  switch (fields[static_cast<std::size_t>(std::clamp(field_, 0, static_cast<int>(fields.size()) - 1))].field) {
  case 'y':
    year = std::clamp(year + delta, 1, 9999);
    break;
  case 'M':
    month = Wrap(month + delta, 1, 12);
    break;
  case 'd':
    day = Wrap(day + delta, 1, DaysInAMonth(year, month));
    break;
  case 'h':
  case 'H':
    // Both hour tokens step the 24-hour hour.
    hour = Wrap(hour + delta, 0, 23);
    break;
  case 'm':
    minute = Wrap(minute + delta, 0, 59);
    break;
  case 's':
    second = Wrap(second + delta, 0, 59);
    break;
  case 't':
    // The AM/PM field flips by 12 hours whatever delta is.
    hour = (hour + 12) % 24;
    break;
  default:
    return;
  }
  // After a year or month step the day is clamped to the new month: 31 January stepped to February
  // 2023 becomes 28.
  day = std::min(day, DaysInAMonth(year, month));
  SetDateTime(EncodeDateTime(year, month, day, hour, minute, second, msec));
}

void TDateTimePicker::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  // Any button takes the focus.
  if (CanFocus() && !Focused())
    SetFocus();
  // Part widths are measured from x = 4, as Paint draws them; a click in a literal part chooses
  // the field after it, and a click past the end keeps the last field.
  if (button == mbLeft) {
    const TCanvas& canvas = *ControlBitmap()->Canvas();
    int left = 4;
    int index = 0;
    for (const TPickerPart& part : ParsePickerFormat(EffectiveFormat(format_, kind_))) {
      const int right = left + canvas.TextWidth(FormatPart(part, dateTime_));
      if (part.field != 0) {
        if (x < right) {
          field_ = index;
          break;
        }
        field_ = index;
        ++index;
      }
      left = right;
    }
    Invalidate();
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TDateTimePicker::KeyDown(std::uint16_t& key, TShiftState shift)
{
  TCustomControl::KeyDown(key, shift);
  // Counted on each key, as the format may change; Right stops at the last field, Left at 0.
  int fieldCount = 0;
  for (const TPickerPart& part : ParsePickerFormat(EffectiveFormat(format_, kind_)))
    fieldCount += part.field != 0;
  switch (key) {
  case VK_LEFT:
    field_ = std::max(field_ - 1, 0);
    Invalidate();
    break;
  case VK_RIGHT:
    field_ = std::min(field_ + 1, std::max(fieldCount - 1, 0));
    Invalidate();
    break;
  case VK_UP:
    Step(1);
    break;
  case VK_DOWN:
    Step(-1);
    break;
  // Any other key returns before being zeroed.
  default:
    return;
  }
  key = 0;
}

void TDateTimePicker::DoEnter()
{
  Invalidate();
  TCustomControl::DoEnter();
}

void TDateTimePicker::DoExit()
{
  Invalidate();
  TCustomControl::DoExit();
}

void TDateTimePicker::Paint()
{
  TCanvas& canvas = *Canvas();
  TRect r = ClientRect();
  DrawBevel(canvas, r, false);
  canvas.Brush()->SetColor(Color());
  canvas.FillRect(r);
  const bool enabled = IsEnabledInTree();
  const int lh = canvas.TextHeight("Wg");
  // Text is centred vertically and starts at x = 4, matching MouseDown's hit test.
  const int y = (Height() - lh) / 2;
  int x = 4;
  int index = 0;
  for (const TPickerPart& part : ParsePickerFormat(EffectiveFormat(format_, kind_))) {
    const std::string text = FormatPart(part, dateTime_);
    const int w = canvas.TextWidth(text);
    // The chosen field is highlighted only while focused; index counts field parts only, like
    // field_.
    const bool chosen = part.field != 0 && index == field_ && Focused();
    if (chosen) {
      canvas.Brush()->SetColor(clHighlight);
      canvas.FillRect(Rect(x, y, x + w, y + lh));
    }
    // A clear brush keeps the highlight under the text; the solid style is restored for the next
    // fill.
    canvas.Brush()->SetStyle(bsClear);
    canvas.Font()->SetColor(!enabled ? clGrayText : chosen ? clHighlightText : Font()->Color());
    canvas.TextOut(x, y, text);
    canvas.Brush()->SetStyle(bsSolid);
    index += part.field != 0;
    x += w;
  }
  canvas.Font()->SetColor(Font()->Color());
}

TPoint TPageControl::MinimumSize() const
{
  // The first tab whole, and a line of a page.
  const TRect tab = TabRect(0);
  // The first tab's right edge, already including the 2-pixel margin, when visible; else the width
  // of "Page" plus 14.
  const int tabWidth = tab.Right > tab.Left ? tab.Right : TextExtent("Page").X + 14;
  // The tab row plus one text line and 8 pixels.
  return Point(tabWidth + 4, TabHeight() + TextExtent("Mg").Y + 8);
}

TPoint TTabbedNotebook::MinimumSize() const { return pages_->MinimumSize(); }

TPoint TDateTimePicker::MinimumSize() const
{
  // Fits a default-format date, plus a square of text height for the button; height is a line plus
  // 6.
  const TPoint text = TextExtent("0000-00-00");
  return Point(text.X + text.Y + 12, text.Y + 6);
}

}  // namespace vrk

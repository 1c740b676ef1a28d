/*
 * Builds and runs a modal editor for one row of a report list view, with a control for each column
 * chosen by that column's edit format. ParseRLEditFormat splits a format such as
 * "[#c:5][150]a|b|c" into kind, read-only flag, width and default text, and StrToDateByFormat
 * reads date cells by a picker-style format to seed date pickers. EditRowEntriesIntern checks
 * every column's format first, then builds the labels and controls, shows the form modally and
 * writes changed or proposed values back on OK. While the dialog is open, rowEditorForm_ points at
 * it so the OK, Cancel and key handlers can end it; afterwards every component named with kPrefix
 * is deleted and the members are cleared.
 */
#include <algorithm>
#include <map>

#include "base/filesys.h"
#include "base/streams.h"
#include "base/stringl.h"
#include "controls/numio.h"
#include "controls/replist.h"
#include "platform/buttons.h"
#include "platform/comctrls.h"
#include "platform/stdctrls.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// Every component made here gets this name prefix, so the cleanup can delete just those from a
// form the caller supplied.
constexpr std::string_view kPrefix = "runtime_rlre_";
// A run of one of these letters forms a token; any other character outside quotes is matched
// literally.
constexpr std::string_view kFormatLetters = "HMdhmsty";

bool IsFormatLetter(char c) { return kFormatLetters.find(c) != std::string_view::npos; }

// Reads exactly n digits. If the text is short or holds a non-digit, it sets error -3, returns 0
// and leaves text unconsumed. Example: "07:30" with n=2 gives 7 and leaves ":30".
int ReadFixed(std::string_view& text, std::size_t n, int& error)
{
  if (text.size() < n) {
    error = -3;
    return 0;
  }
  int value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') {
      error = -3;
      return 0;
    }
    value = value * 10 + (c - '0');
  }
  text.remove_prefix(n);
  return value;
}

// Takes up to 9 leading digits, so the value stays within int (999999999 at most), then reads them
// through ReadFixed; "123abc" gives 123 and leaves "abc".
int ReadNumber(std::string_view& text, int& error)
{
  std::size_t n = 0;
  while (n < text.size() && n < 9 && text[n] >= '0' && text[n] <= '9')
    ++n;
  if (n == 0) {
    error = -3;
    return 0;
  }
  return ReadFixed(text, n, error);
}

// The index (1-based) of the name from list that begins text, else 0.
int NameAt(std::string_view text, const std::string_view* names, int count, bool exact3)
{
  // Names are indexed 1..count, so names[0] is never read, and empty names are skipped. In exact3
  // mode only the first three letters are compared, case-insensitively, and text must be at least
  // three long.
  const std::string lower = LowerCase(text);
  for (int i = 1; i <= count; ++i) {
    const std::string name = LowerCase(names[i]);
    if (name.empty())
      continue;
    if (exact3 ? lower.substr(0, 3) == name.substr(0, 3) && lower.size() >= 3 : lower.starts_with(name))
      return i;
  }
  return 0;
}

}  // namespace

// Walks the format left to right, consuming text as it goes. Error -1 means a literal mismatch, -2
// a letter run that is no known token (e.g. "yyy"), and -3 a bad number or name; on any error it
// returns 0.
TDateTime StrToDateByFormat(std::string_view text, std::string_view format, TLanguage language, int& error)
{
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool twelve = false, pm = false;
  error = 0;
  // Keeps the language index inside the name tables.
  const int lg = std::clamp<int>(language, 0, kLanguageCount - 1);
  while (!format.empty() && error == 0) {
    const char f = format[0];
    // A quoted literal: a doubled quote stands for one quote, so 'o''clock' must match o'clock; an
    // unclosed quote runs to the end of the format.
    if (f == '\'') {
      std::string literal;
      std::size_t i = 1;
      while (i < format.size()) {
        if (format[i] == '\'') {
          if (i + 1 < format.size() && format[i + 1] == '\'') {
            literal += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        literal += format[i++];
      }
      format.remove_prefix(i);
      if (!text.starts_with(literal)) {
        error = -1;
        break;
      }
      text.remove_prefix(literal.size());
      continue;
    }
    // An unquoted literal runs until the next quote or format letter, e.g. "/" or ", ".
    if (!IsFormatLetter(f)) {
      std::size_t i = 0;
      while (i < format.size() && format[i] != '\'' && !IsFormatLetter(format[i]))
        ++i;
      const std::string_view literal = format.substr(0, i);
      format.remove_prefix(i);
      if (!text.starts_with(literal)) {
        error = -1;
        break;
      }
      text.remove_prefix(literal.size());
      continue;
    }
    // The length of the run decides the token, so "MM" reads two digits while "MMMM" reads a full
    // month name.
    std::size_t n = 0;
    while (n < format.size() && format[n] == f)
      ++n;
    format.remove_prefix(n);
    const std::string token(n, f);
    if (token == "yyyy") {
      year = ReadFixed(text, 4, error);
    } else if (token == "yy") {
      year = ReadFixed(text, 2, error);
      // The current century is added, then the year is moved by 100 so it ends up within 50 years
      // of the current year.
      int cy = 0, cm = 0, cd = 0;
      DecodeDate(Date(), cy, cm, cd);
      year += cy / 100 * 100;
      if (year > cy + 50)
        year -= 100;
      else if (year <= cy - 50)
        year += 100;
    } else if (token == "MMMM") {
      // The full name is matched as a prefix of the text and consumed by its own length.
      const int m = NameAt(text, MonthLong[lg], 12, false);
      if (m == 0)
        error = -3;
      else {
        text.remove_prefix(MonthLong[lg][m].size());
        month = m;
      }
    } else if (token == "MMM") {
      // Only three characters are consumed, however long the short name is.
      const int m = NameAt(text, MonthShort[lg], 12, true);
      if (m == 0)
        error = -3;
      else {
        text.remove_prefix(3);
        month = m;
      }
    } else if (token == "MM") {
      month = ReadFixed(text, 2, error);
    } else if (token == "dd") {
      day = ReadFixed(text, 2, error);
    } else if (token == "HH") {
      hour = ReadFixed(text, 2, error);
    } else if (token == "hh") {
      hour = ReadFixed(text, 2, error);
      twelve = true;
    } else if (token == "mm") {
      minute = ReadFixed(text, 2, error);
    } else if (token == "ss") {
      second = ReadFixed(text, 2, error);
    } else if (token == "M") {
      month = ReadNumber(text, error);
    } else if (token == "d") {
      day = ReadNumber(text, error);
    } else if (token == "H") {
      hour = ReadNumber(text, error);
    } else if (token == "h") {
      hour = ReadNumber(text, error);
      twelve = true;
    } else if (token == "m") {
      minute = ReadNumber(text, error);
    } else if (token == "s") {
      second = ReadNumber(text, error);
    } else if (token == "dddd" || token == "ddd") {
      const std::string_view* names = token == "dddd" ? WeekDayLong[lg] : WeekDayShort[lg];
      const int d = NameAt(text, names, 7, false);
      if (d == 0)
        error = -3;
      else
        text.remove_prefix(names[d].size());
    } else if (token == "t" || token == "tt") {
      // AM only when the text shows "a" or "am" in any case; anything else, including empty text,
      // counts as PM. At most k characters are consumed.
      twelve = true;
      const std::size_t k = token.size();
      const std::string head = LowerCase(text.substr(0, k));
      pm = !(k == 1 ? head == "a" : head == "am");
      text.remove_prefix(std::min(k, text.size()));
    } else {
      error = -2;
    }
  }
  if (error != 0)
    return 0;
  // 12-hour conversion: 12 AM becomes 0, 1 PM becomes 13, 12 PM stays 12.
  if (twelve) {
    if (!pm && hour == 12)
      hour = 0;
    else if (pm && hour != 12)
      hour += 12;
  }
  // Out-of-range fields are left to EncodeTime and EncodeDate; the row editor catches
  // EConvertError around this call.
  const TDateTime time = EncodeTime(hour, minute, second, 0);
  // A format with no date fields returns just the time; if any date field was read, a missing one
  // stays 0 and goes to EncodeDate as is.
  if (year != 0 || month != 0 || day != 0)
    return EncodeDate(year, month, day) + time;
  return time;
}

// Positions given to ScanDecimal count from 1, as in the other calls here: colon+2 is the
// character after the colon.
TRLEditFormat ParseRLEditFormat(std::string_view format)
{
  TRLEditFormat f;
  const std::size_t open = format.find('[');
  const std::size_t close = format.find(']');
  std::string_view rest = format;
  // Without a first bracket pair the whole string becomes Default and the other fields keep their
  // initial values.
  if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
    std::string kind(format.substr(open + 1, close - open - 1));
    rest = format.substr(close + 1);
    if (!kind.empty() && kind[0] == '#') {
      f.ReadOnly = true;
      kind.erase(0, 1);
    }
    if (!kind.empty()) {
      f.Kind = kind[0];
      if (f.Kind == 'c' || f.Kind == 'l') {
        if (const std::size_t colon = kind.find(':'); colon != std::string::npos) {
          int pos = static_cast<int>(colon) + 2;
          f.DropDownCount = ScanDecimal(kind, pos);
        }
      } else if (f.Kind == 'd') {
        // For 'd' the rest of the bracket is the picker format: "[ddd/MM/yyyy]" gives
        // "dd/MM/yyyy".
        f.DateFormat = kind.substr(1);
      }
    }
    // A width bracket is read only after a kind bracket; a width below 1 becomes 200.
    const std::size_t o2 = rest.find('[');
    const std::size_t c2 = rest.find(']');
    if (o2 != std::string_view::npos && c2 != std::string_view::npos && o2 < c2) {
      int pos = 1;
      const int w = ScanDecimal(rest.substr(o2 + 1, c2 - o2 - 1), pos);
      f.Width = w < 1 ? 200 : w;
      rest = rest.substr(c2 + 1);
    }
  }
  // Whatever follows is the default: an item list for combos, default text, or a "rix"/"$pwd$"
  // pattern.
  f.Default = std::string(rest);
  return f;
}

// Uses a form made here, with default captions.
TModalResult TReportListView::EditRowEntries(int row, int x, int y)
{
  return EditRowEntriesIntern(row, nullptr, x, y, "Editing Row " + IntToStr(row), "OK", "Cancel");
}

TModalResult TReportListView::EditRowEntries(int row, int x, int y, const std::string& caption,
                                             const std::string& okCaption, const std::string& cancelCaption)
{
  return EditRowEntriesIntern(row, nullptr, x, y, caption, okCaption, cancelCaption);
}

// Controls go into the caller's form at offset x, y. No buttons are added and the caption is
// cleared, so the three empty strings are not used.
TModalResult TReportListView::EditRowEntries(int row, TForm* form, int x, int y)
{
  return EditRowEntriesIntern(row, form, x, y, "", "", "");
}

// Does nothing when no row editor is open.
void TReportListView::EdRowOKClick(TObject*)
{
  if (rowEditorForm_)
    rowEditorForm_->SetModalResult(mrOk);
}

void TReportListView::EdRowCancelClick(TObject*)
{
  if (rowEditorForm_)
    rowEditorForm_->SetModalResult(mrCancel);
}

// Enter in any editable field acts as OK.
void TReportListView::EdRowKeyPress(TObject* sender, char32_t& key)
{
  if (key == U'\r')
    EdRowOKClick(sender);
}

TModalResult TReportListView::EditRowEntriesIntern(int row, TForm* form, int x, int y, const std::string& caption,
                                                   const std::string& okCaption, const std::string& cancelCaption)
{
  const int cols = NrOfColumns();
  std::vector<TRLEditFormat> formats;
  // Columns count from 1. OnRequestEditFormat may change a column's format for this row. Every
  // format is checked before anything is created, so the early return leaves nothing behind.
  for (int h = 1; h <= cols; ++h) {
    std::string format = GetColumnFormat(h);
    if (OnRequestEditFormat)
      OnRequestEditFormat(this, h, row, format);
    formats.push_back(ParseRLEditFormat(format));
    const TRLEditFormat& f = formats.back();
    // A date without a year cannot be shown by the picker: say so before building anything.
    if (f.Kind == 'd' && f.DateFormat.find('y') == std::string::npos &&
        f.DateFormat.find_first_of("Md") != std::string::npos) {
      MessageDlg("Column " + IntToStr(h) + " (" + GetColName(h) + "): the date format \"" + f.DateFormat +
                     "\" has no year; the row cannot be edited.",
                 mtError, TMsgDlgButtons{mbOK});
      return mrCancel;
    }
  }

  // An own form is placed at x, y and its fields start at 45, below the buttons at the top.
  const bool own = form == nullptr;
  int xoff = x, top = y;
  if (own) {
    form = new TForm(this);
    form->SetBounds(x, y, 200, 100);
    xoff = 0;
    top = 45;
  }
  rowEditorForm_ = form;
  TCanvas& cv = *form->Canvas();
  int labelWidth = 0;
  for (int h = 1; h <= cols; ++h)
    labelWidth = std::max(labelWidth, cv.TextWidth(GetColName(h)));
  // The label column is as wide as the widest column name, plus 8 pixels.
  labelWidth += 8;

  struct Initial {
    std::string value;
    bool proposed;
  };
  // Holds, for each control, the text shown on opening and whether that text was a proposed
  // default. After OK only controls found here are read, so labels, buttons and the caller's
  // controls are skipped.
  std::map<TComponent*, Initial> initial;
  int widest = 0;
  const std::string hs = "";
  for (int h = 1; h <= cols; ++h) {
    const TRLEditFormat& f = formats[h - 1];
    // Each column takes a 25-pixel row.
    const int rowTop = top + (h - 1) * 25;
    auto* label = new TLabel(form);
    label->SetName(std::string(kPrefix) + "Label" + IntToStr(h));
    label->SetParent(form);
    label->SetAutoSize(false);
    label->SetAlignment(taRightJustify);
    label->SetCaption(GetColName(h) + ":");
    label->SetBounds(xoff + 8, rowTop + 3, labelWidth, 17);
    label->SetTag(h);
    const std::string cell = GetElem(h, row);
    TWinControl* control = nullptr;
    std::string value;
    bool proposed = false;  // an empty cell shows the format's default
    switch (f.Kind) {
    case 'c':
    case 'l': {
      auto* cb = new TComboBox(form);
      cb->SetName(std::string(kPrefix) + "CBox" + IntToStr(h));
      cb->SetParent(form);
      cb->SetStyle(f.Kind == 'c' ? csDropDown : csDropDownList);
      cb->SetDropDownCount(f.DropDownCount);
      // Default is a '|'-separated item list; a closing bar is added so the last item is taken
      // too: "a|b" becomes "a|b|", giving a and b.
      std::string items = f.Default;
      if (items.empty() || items.back() != '|')
        items += '|';
      std::size_t start = 0;
      for (std::size_t bar; (bar = items.find('|', start)) != std::string::npos; start = bar + 1)
        cb->Items()->Add(items.substr(start, bar - start));
      // An editable combo shows the cell text as it is; a list combo selects the item equal to the
      // cell.
      if (f.Kind == 'c')
        cb->SetText(cell);
      else
        cb->SetItemIndex(cb->Items()->IndexOf(cell));
      value = cb->Text();
      control = cb;
      break;
    }
    case 'd': {
      auto* dp = new TDateTimePicker(form);
      dp->SetName(std::string(kPrefix) + "DtPick" + IntToStr(h));
      dp->SetParent(form);
      if (!f.DateFormat.empty())
        dp->SetFormat(f.DateFormat);
      // An empty cell falls back to the default, always parsed with English names; it counts as
      // proposed only when it parses.
      const std::string source = !cell.empty() ? cell : f.Default;
      if (!source.empty()) {
        int error = 0;
        try {
          const TDateTime d = StrToDateByFormat(source, f.DateFormat, lgEnglish, error);
          if (error == 0) {
            dp->SetDateTime(d);
            proposed = cell.empty();
          }
        } catch (const EConvertError&) {
          // An impossible date leaves the picker as it is.
        }
      }
      value = dp->Text();
      control = dp;
      break;
    }
    case 'e':
    case 'f':
    case 'h':
    case 'i': {
      auto* ni = new TNumIO(form);
      ni->SetName(std::string(kPrefix) + "NumIO" + IntToStr(h));
      ni->SetParent(form);
      ni->SetRangeLow(-1.7e308);
      ni->SetRangeHigh(1.7e308);
      ni->SetInputFormat(f.Kind == 'e' ? itDynamic : f.Kind == 'f' ? itFloat : f.Kind == 'h' ? itHex : itInt);
      std::string text = cell;
      if (text.empty()) {
        text = f.Default;
        // A default such as "rix4" proposes a value built from the row number, with the clamped
        // number after "rix" passed to Hex, DecStr or strff.
        if (LowerCase(f.Default).find("rix") != std::string::npos) {
          int pos = 4;
          const int n = std::clamp(ScanDecimal(f.Default, pos), 0, 64);
          text = f.Kind == 'h' ? Hex(row, n) : f.Kind == 'i' ? DecStr(row, n) : strff(row, 1, n);
        }
      }
      double v = 0;
      // Text the control cannot convert is shown empty and is not proposed.
      const bool readable = ni->ConvertNumString(text, v);
      ni->SetEditText(readable ? text : std::string());
      proposed = cell.empty() && readable && !text.empty();
      value = ni->Text();
      control = ni;
      break;
    }
    case 's': {
      auto* ed = new TEdit(form);
      ed->SetName(std::string(kPrefix) + "Edit" + IntToStr(h));
      ed->SetParent(form);
      std::string text = cell;
      if (text.empty()) {
        text = f.Default;
        // A "$pwd$" default followed by a length (clamped to 0..255) proposes an invented password
        // of that length.
        if (LowerCase(f.Default).find("$pwd$") != std::string::npos) {
          int pos = 6;
          text = InventPassword(std::clamp(ScanDecimal(f.Default, pos), 0, 255));
        }
      }
      ed->SetText(text);
      proposed = cell.empty() && !text.empty();
      value = ed->Text();
      control = ed;
      break;
    }
    default:
      break;
    }
    // An unknown kind gets a label but no control, and that column is never written back.
    if (!control)
      continue;
    control->SetTag(h);
    label->SetFocusControl(control);  // names the field for screen readers
    control->SetBounds(labelWidth + xoff + 12, rowTop, f.Width, 21);
    widest = std::max(widest, f.Width);
    // A read-only field gets no key handlers, yet it is still in the map, so a proposed default is
    // written on OK.
    if (f.ReadOnly) {
      control->SetEnabled(false);
      control->SetColor(0xE0E0E0);
      control->Font()->SetColor(clGray);
    } else {
      control->OnKeyPress = [this](TObject* s, char32_t& key) { EdRowKeyPress(s, key); };
      // Escape leaves the row as it was, from whichever control has the focus.
      control->OnKeyDown = [this](TObject* s, std::uint16_t& key, TShiftState) {
        if (key != VK_ESCAPE)
          return;
        key = 0;
        EdRowCancelClick(s);
      };
    }
    initial[control] = Initial{value, proposed};
  }

  // The width needed by the fields and labels; an own form adds 28 for margins, and its height is
  // the rows plus 45 at the top and 38 at the bottom.
  const int w = widest + labelWidth;
  if (own) {
    form->SetClientWidth(w + 28);
    form->SetClientHeight(cols * 25 + 45 + 38);
    form->SetBorderStyle(bsDialog);
    // OK first: Tab goes from the fields to the buttons as they stand, left to right.
    auto* ok = new TSpeedButton(form);
    ok->SetName(std::string(kPrefix) + "OK");
    ok->SetParent(form);
    ok->SetCaption(okCaption);
    ok->SetBounds(w - 154, 4, 81, 29);
    ok->OnClick = [this](TObject* s) { EdRowOKClick(s); };
    auto* cancel = new TSpeedButton(form);
    cancel->SetName(std::string(kPrefix) + "Cancel");
    cancel->SetParent(form);
    cancel->SetCaption(cancelCaption);
    cancel->SetBounds(w - 69, 4, 81, 29);
    cancel->OnClick = [this](TObject* s) { EdRowCancelClick(s); };
    // Set only for an own form; cleared again after the dialog ends.
    rowEditorCancel_ = cancel;
  } else {
    // A caller's form only grows, never shrinks.
    form->SetClientWidth(std::max(form->Width(), w + 28));
    form->SetClientHeight(std::max(form->Height(), cols * 25 + 38));
  }
  form->SetCaption(own ? caption : std::string());
  // Clears any earlier result so ShowModal waits for this dialog's OK or Cancel.
  form->SetModalResult(mrNone);
  const TModalResult result = form->ShowModal();

  if (result == mrOk) {
    // suppressPaint_ is held across all the writes, and Invalidate repaints once afterwards.
    suppressPaint_ = true;
    for (int i = 0; i < form->ComponentCount(); ++i) {
      TComponent* comp = form->Components(i);
      const auto it = initial.find(comp);
      if (it == initial.end())
        continue;
      std::string now;
      // The picker is tested first, then the combo, then any TCustomEdit; a control that matches
      // none of them leaves now empty.
      if (auto* dp = dynamic_cast<TDateTimePicker*>(comp))
        now = dp->Text();
      else if (auto* cb = dynamic_cast<TComboBox*>(comp))
        now = cb->Text();
      else if (auto* ed = dynamic_cast<TCustomEdit*>(comp))
        now = ed->Text();
      // Only what the user changed, or a proposed default, is written back.
      if (now != it->second.value || it->second.proposed)
        data_->SetElem(static_cast<int>(comp->Tag()), row, now);
    }
    suppressPaint_ = false;
    Invalidate();
  }
  // Goes backwards so a deletion does not shift the indexes still to visit; only prefixed
  // components are deleted, so a caller's form keeps its own controls.
  for (int i = form->ComponentCount() - 1; i >= 0; --i) {
    TComponent* comp = form->Components(i);
    if (comp->Name().find(kPrefix) != std::string::npos)
      delete comp;
  }
  rowEditorCancel_ = nullptr;
  rowEditorForm_ = nullptr;
  // A form the caller supplied is left for the caller to free.
  if (own)
    delete form;
  return result;
}

}  // namespace vrk

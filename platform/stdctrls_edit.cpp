/*
 * Implements a text edit control and a memo built on it. The text is kept as code points in a
 * private TEditData, and the selection is the range between an anchor and a caret index. Keyboard,
 * mouse and clipboard commands all end in MoveCaret or ReplaceSelection. Every text change goes
 * through TextChanged, which repaints and calls the virtual Change. Line layout is rebuilt from
 * the text on each use by splitting at line feeds. Paint also updates the scroll offset and top
 * line that CaretAt later uses to map points back to positions.
 */
#include "platform/stdctrls.h"

#include "platform/clipbrd.h"
#include "platform/controls_p.h"
#include "platform/stdctrls_p.h"

#include <algorithm>
#include <utility>

namespace vrk {

// ---- TCustomEdit -----------------------------------------------------------------

struct TEditData {
  std::u32string text;
  // The end of the selection that stays put while the caret moves; anchor and caret may be in
  // either order, and the selection is empty when they are equal.
  int anchor = 0;
  int caret = 0;
  // Horizontal pixel offset subtracted from each line's x; Paint moves it to keep the caret in
  // view, and CaretAt adds it back.
  int scrollX = 0;
  int topLine = 0;
  // Set by a left-button press and cleared by a move without the left button, a double-click or
  // loss of focus; only while it is set does mouse movement extend the selection.
  bool selecting = false;
};

namespace {

struct TLineSpan {
  int start;
  int end;  // behind the last character, before the line break
};

// A carriage return just before a line feed is left out of the line, so "ab\r\ncd" gives {0,2} and
// {4,6}. The result is never empty, and text ending in a line feed gets an empty last line.
std::vector<TLineSpan> LinesOf(const std::u32string& text)
{
  std::vector<TLineSpan> lines;
  int start = 0;
  const int n = static_cast<int>(text.size());
  for (int i = 0; i < n; ++i) {
    if (text[static_cast<std::size_t>(i)] != U'\n')
      continue;
    const int end = i > start && text[static_cast<std::size_t>(i - 1)] == U'\r' ? i - 1 : i;
    lines.push_back({start, end});
    start = i + 1;
  }
  lines.push_back({start, n});
  return lines;
}

int LineIndexOf(const std::vector<TLineSpan>& lines, int pos)
{
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
    if (pos >= lines[static_cast<std::size_t>(i)].start)
      return i;
  return 0;
}

bool IsWordChar(char32_t c)
{
  return c > U' ' && c != U',' && c != U';' && c != U'.';
}

}  // namespace

TCustomEdit::TCustomEdit(TComponent* owner) : TCustomControl(owner), d_(std::make_unique<TEditData>())
{
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
  SetTabStop(true);
  SetCursor(crIBeam);
  SetControlStyle(ControlStyle() & ~csAcceptsControls);
}

TCustomEdit::~TCustomEdit() = default;

std::string TCustomEdit::Text() const
{
  return FromU32(d_->text);
}

// Equal text does nothing: the caret stays and no change is reported. Otherwise caret, selection,
// scroll and top line return to 0, modified_ is cleared and Change still fires, which TMemo uses
// to refill its lines.
void TCustomEdit::SetText(const std::string& text)
{
  std::u32string u = ToU32(text);
  if (u == d_->text)
    return;
  d_->text = std::move(u);
  d_->anchor = d_->caret = 0;
  d_->scrollX = 0;
  d_->topLine = 0;
  modified_ = false;
  TextChanged();
}

int TCustomEdit::SelStart() const
{
  return std::min(d_->anchor, d_->caret);
}

void TCustomEdit::SetSelStart(int start)
{
  MoveCaret(start, false);
}

int TCustomEdit::SelLength() const
{
  return std::abs(d_->caret - d_->anchor);
}

// The selection runs forward from SelStart; a negative length counts as 0 and the end is clamped.
// With 5 characters, start 3 and length 10, the caret goes to 5 and SelLength becomes 2.
void TCustomEdit::SetSelLength(int length)
{
  const int start = SelStart();
  d_->anchor = start;
  d_->caret = std::clamp(start + std::max(length, 0), 0, static_cast<int>(d_->text.size()));
  Invalidate();
}

std::string TCustomEdit::SelText() const
{
  return FromU32(d_->text.substr(static_cast<std::size_t>(SelStart()), static_cast<std::size_t>(SelLength())));
}

void TCustomEdit::SetSelText(const std::string& text)
{
  ReplaceSelection(ToU32(text), false);
}

void TCustomEdit::SetReadOnly(bool readOnly)
{
  readOnly_ = readOnly;
  Invalidate();
}

void TCustomEdit::SetHideSelection(bool hide)
{
  hideSelection_ = hide;
  Invalidate();
}

void TCustomEdit::SetBorderStyle(TBorderStyle style)
{
  borderStyle_ = style == bsNone ? bsNone : bsSingle;
  Invalidate();
}

void TCustomEdit::SelectAll()
{
  d_->anchor = 0;
  d_->caret = static_cast<int>(d_->text.size());
  Invalidate();
}

void TCustomEdit::ClearSelection()
{
  if (SelLength() > 0)
    ReplaceSelection(std::u32string(), false);
}

void TCustomEdit::CopyToClipboard()
{
  if (SelLength() > 0)
    Clipboard().SetAsText(SelText());
}

// Read-only text is neither copied nor cut here; otherwise the selection is copied, then removed
// as a user edit, which sets modified_ and fires Change.
void TCustomEdit::CutToClipboard()
{
  if (SelLength() == 0 || readOnly_)
    return;
  CopyToClipboard();
  ReplaceSelection(std::u32string(), true);
}

void TCustomEdit::PasteFromClipboard()
{
  if (readOnly_)
    return;
  std::u32string text = ToU32(Clipboard().AsText());
  if (!multiLine_) {
    // A single line takes the first line of the clipboard.
    const std::size_t end = text.find_first_of(U"\r\n");
    if (end != std::u32string::npos)
      text.resize(end);
  }
  ReplaceSelection(text, true);
}

// Leaves an empty selection just after the inserted text. User edits obey readOnly_ and are cut to
// the room left under maxLength_; programmatic ones such as SetSelText ignore both.
void TCustomEdit::ReplaceSelection(const std::u32string& text, bool byUser)
{
  if (byUser && readOnly_)
    return;
  const int start = SelStart();
  const int length = SelLength();
  std::u32string insert = text;
  if (byUser && maxLength_ > 0) {
    // Room is the limit minus the characters that stay: with a limit of 10, 8 characters and 2
    // selected, room is 4, so a 6-character paste keeps its first 4.
    const int room = std::max(maxLength_ - (static_cast<int>(d_->text.size()) - length), 0);
    if (static_cast<int>(insert.size()) > room)
      insert.resize(static_cast<std::size_t>(room));
  }
  if (insert.empty() && length == 0)
    return;
  d_->text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(length), insert);
  d_->anchor = d_->caret = start + static_cast<int>(insert.size());
  modified_ = true;
  TextChanged();
}

void TCustomEdit::TextChanged()
{
  Invalidate();
  Change();
}

TPoint TCustomEdit::MinimumSize() const
{
  // Three digits and the frame.
  const TPoint text = TextExtent("000");
  return Point(text.X + 6, text.Y + 4);
}

void TCustomEdit::Change()
{
  AccessibilityChanged(aeValueChanged);
  if (OnChange)
    OnChange(this);
}

void TCustomEdit::MoveCaret(int to, bool extend)
{
  d_->caret = std::clamp(to, 0, static_cast<int>(d_->text.size()));
  if (!extend)
    d_->anchor = d_->caret;
  Invalidate();
}

int TCustomEdit::LineStart(int pos) const
{
  const auto lines = LinesOf(d_->text);
  return lines[static_cast<std::size_t>(LineIndexOf(lines, pos))].start;
}

int TCustomEdit::LineEnd(int pos) const
{
  const auto lines = LinesOf(d_->text);
  return lines[static_cast<std::size_t>(LineIndexOf(lines, pos))].end;
}

void TCustomEdit::KeyDown(std::uint16_t& key, TShiftState shift)
{
  TCustomControl::KeyDown(key, shift);
  const bool extend = (shift & ssShift) != 0;
  const bool ctrl = (shift & ssCtrl) != 0;
  const std::u32string& t = d_->text;
  const int caret = d_->caret;
  // True when a "\r\n" pair starts at i, so the arrow keys and Delete step over the pair as one
  // character.
  auto isBreakAt = [&](int i) { return i >= 0 && i + 1 < static_cast<int>(t.size()) && t[i] == U'\r' && t[i + 1] == U'\n'; };
  switch (key) {
  case VK_LEFT:
    if (!extend && SelLength() > 0)
      MoveCaret(SelStart(), false);
    else
      MoveCaret(isBreakAt(caret - 2) ? caret - 2 : caret - 1, extend);
    break;
  case VK_RIGHT:
    if (!extend && SelLength() > 0)
      MoveCaret(SelStart() + SelLength(), false);
    else
      MoveCaret(isBreakAt(caret) ? caret + 2 : caret + 1, extend);
    break;
  case VK_HOME:
    // Multi-line edits go to the current line's bounds unless Ctrl is held; single-line edits
    // always use the whole text.
    MoveCaret(multiLine_ && !ctrl ? LineStart(caret) : 0, extend);
    break;
  case VK_END:
    MoveCaret(multiLine_ && !ctrl ? LineEnd(caret) : static_cast<int>(t.size()), extend);
    break;
  case VK_UP:
  case VK_DOWN: {
    if (!multiLine_)
      break;
    const auto lines = LinesOf(t);
    const int line = LineIndexOf(lines, caret);
    const int target = line + (key == VK_UP ? -1 : 1);
    if (target < 0 || target >= static_cast<int>(lines.size()))
      break;
    // The column counts code points and is cut at the target line's end: from column 5 into a
    // 2-character line, the caret lands before that line's break.
    const int column = caret - lines[static_cast<std::size_t>(line)].start;
    const TLineSpan& to = lines[static_cast<std::size_t>(target)];
    MoveCaret(std::min(to.start + column, to.end), extend);
    break;
  }
  case VK_DELETE:
    if (extend) {
      CutToClipboard();
      break;
    }
    if (readOnly_)
      break;
    // With no selection the anchor is set one character past the caret (two over "\r\n"), so
    // ReplaceSelection deletes exactly that character.
    if (SelLength() == 0) {
      if (caret >= static_cast<int>(t.size()))
        break;
      d_->anchor = isBreakAt(caret) ? caret + 2 : caret + 1;
    }
    ReplaceSelection(std::u32string(), true);
    break;
  case VK_INSERT:
    if (ctrl)
      CopyToClipboard();
    else if (extend)
      PasteFromClipboard();
    break;
  default:
    break;
  }
}

void TCustomEdit::KeyPress(char32_t& key)
{
  TCustomControl::KeyPress(key);
  // Codes 1, 3, 22 and 24 run select all, copy, paste and cut and insert nothing.
  switch (key) {
  case 0:
    return;
  case 1:
    SelectAll();
    return;
  case 3:
    CopyToClipboard();
    return;
  case 22:
    PasteFromClipboard();
    return;
  case 24:
    CutToClipboard();
    return;
  case 8: {
    if (readOnly_)
      return;
    // Code 8 deletes the character before the caret, or both characters of a "\r\n" pair; at
    // position 0 it does nothing.
    if (SelLength() == 0) {
      const int caret = d_->caret;
      if (caret == 0)
        return;
      const bool lineBreak = caret >= 2 && d_->text[caret - 2] == U'\r' && d_->text[caret - 1] == U'\n';
      d_->anchor = caret - (lineBreak ? 2 : 1);
    }
    ReplaceSelection(std::u32string(), true);
    return;
  }
  case 13:
    if (multiLine_)
      ReplaceSelection(U"\r\n", true);
    return;
  default:
    if (key < 32 || key == 127)
      return;
    ReplaceSelection(std::u32string(1, key), true);
  }
}

TRect TCustomEdit::TextArea() const
{
  TRect r = ClientRect();
  if (borderStyle_ == bsSingle)
    InflateRect(r, -2, -2);
  InflateRect(r, -2, multiLine_ ? -1 : 0);
  return r;
}

int TCustomEdit::CaretAt(int x, int y)
{
  const TCanvas& canvas = *ControlBitmap()->Canvas();
  const TRect area = TextArea();
  const auto lines = LinesOf(d_->text);
  int line = 0;
  if (multiLine_)
    line = std::clamp((y - area.Top) / std::max(LineHeight(canvas), 1) + d_->topLine, 0,
                      static_cast<int>(lines.size()) - 1);
  const TLineSpan span = lines[static_cast<std::size_t>(line)];
  const int target = x - area.Left + d_->scrollX;
  int best = span.start;
  int bestDistance = std::abs(target);
  for (int i = span.start + 1; i <= span.end; ++i) {
    const int w = canvas.TextWidth(FromU32(d_->text.substr(static_cast<std::size_t>(span.start),
                                                           static_cast<std::size_t>(i - span.start))));
    if (std::abs(target - w) < bestDistance) {
      best = i;
      bestDistance = std::abs(target - w);
    }
  }
  return best;
}

void TCustomEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  if (CanFocus() && !Focused())
    SetFocus();
  if (button == mbLeft) {
    MoveCaret(CaretAt(x, y), (shift & ssShift) != 0);
    d_->selecting = true;
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomEdit::MouseMove(TShiftState shift, int x, int y)
{
  if ((shift & ssLeft) && d_->selecting)
    MoveCaret(CaretAt(x, y), true);
  else
    d_->selecting = false;
  TCustomControl::MouseMove(shift, x, y);
}

// Extends both ways from the caret over word characters: in "ab,cd" with the caret at 4 the
// selection becomes 3 to 5; between two non-word characters it stays empty.
void TCustomEdit::DblClick()
{
  const std::u32string& t = d_->text;
  int start = d_->caret;
  int end = d_->caret;
  while (start > 0 && IsWordChar(t[static_cast<std::size_t>(start - 1)]))
    --start;
  while (end < static_cast<int>(t.size()) && IsWordChar(t[static_cast<std::size_t>(end)]))
    ++end;
  d_->anchor = start;
  d_->caret = end;
  d_->selecting = false;
  Invalidate();
  TCustomControl::DblClick();
}

void TCustomEdit::DoEnter()
{
  if (autoSelect_ && !multiLine_)
    SelectAll();
  Invalidate();
  TCustomControl::DoEnter();
}

void TCustomEdit::DoExit()
{
  d_->selecting = false;
  Invalidate();
  TCustomControl::DoExit();
}

void TCustomEdit::Paint()
{
  TCanvas& canvas = *Canvas();
  TRect frame = ClientRect();
  if (borderStyle_ == bsSingle)
    DrawBevel(canvas, frame, false);
  const bool enabled = IsEnabledInTree();
  FillColor(canvas, frame, Color());
  const TRect area = TextArea();
  const int lh = LineHeight(canvas);
  const auto lines = LinesOf(d_->text);
  const int caretLine = LineIndexOf(lines, d_->caret);
  auto widthOf = [&](int from, int to) {
    return canvas.TextWidth(FromU32(d_->text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))));
  };
  // Keep the caret in view.
  const int caretX = widthOf(lines[static_cast<std::size_t>(caretLine)].start, d_->caret);
  // With a 100-pixel text area, a caret 150 pixels into its line and no scroll, 150 exceeds 99, so
  // scrollX becomes 51 and the caret sits in the last column.
  if (caretX - d_->scrollX > area.Width() - 1)
    d_->scrollX = caretX - area.Width() + 1;
  if (caretX < d_->scrollX)
    d_->scrollX = caretX;
  const int visibleLines = std::max(area.Height() / std::max(lh, 1), 1);
  if (multiLine_) {
    d_->topLine = std::clamp(d_->topLine, caretLine - visibleLines + 1, caretLine);
  }
  canvas.SetClipRect(area);
  const TColor ink = enabled ? Font()->Color() : clGrayText;
  const bool showSelection = SelLength() > 0 && (Focused() || !hideSelection_);
  const int selStart = SelStart();
  const int selEnd = selStart + SelLength();
  int y = multiLine_ ? area.Top : area.Top + (area.Height() - lh) / 2;
  for (int i = multiLine_ ? d_->topLine : 0; i < static_cast<int>(lines.size()); ++i) {
    const TLineSpan span = lines[static_cast<std::size_t>(i)];
    const int x = area.Left - d_->scrollX;
    canvas.Brush()->SetStyle(bsClear);
    canvas.Font()->SetColor(ink);
    canvas.TextOut(x, y, FromU32(d_->text.substr(static_cast<std::size_t>(span.start),
                                                 static_cast<std::size_t>(span.end - span.start))));
    // Each line is first drawn in normal ink, then the selected part on it is filled with the
    // highlight colour and its text redrawn; line breaks lie outside every span and are never
    // highlighted.
    const int from = std::max(selStart, span.start);
    const int to = std::min(selEnd, span.end);
    if (showSelection && from < to) {
      const int x1 = x + widthOf(span.start, from);
      const int x2 = x + widthOf(span.start, to);
      FillColor(canvas, Rect(x1, y, x2, y + lh), clHighlight);
      canvas.Brush()->SetStyle(bsClear);
      canvas.Font()->SetColor(clHighlightText);
      canvas.TextOut(x1, y, FromU32(d_->text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))));
    }
    if (Focused() && enabled && i == caretLine)
      FillColor(canvas, Rect(area.Left + caretX - d_->scrollX, y, area.Left + caretX - d_->scrollX + 1, y + lh),
                Font()->Color());
    y += lh;
    if (!multiLine_ || y >= area.Bottom)
      break;
  }
  canvas.Font()->SetColor(Font()->Color());
  canvas.Brush()->SetStyle(bsSolid);
  canvas.ResetClip();
}

// ---- TMemo -----------------------------------------------------------------------------

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner), lines_(std::make_unique<TStringList>())
{
  SetMultiLine(true);
  SetBounds(0, 0, 185, 89);
  // Changes to the list are copied into the edit. syncing_ stops the resulting Change from copying
  // the text back into the list. SetText also moves the caret to 0 and clears modified_.
  lines_->OnChange = [this](TObject*) {
    if (syncing_)
      return;
    std::string text = lines_->Text();
    if (text.size() >= 2)
      text.resize(text.size() - 2);  // no line break after the last line
    TFlagScope syncing(syncing_);
    SetText(text);
  };
}

TMemo::~TMemo()
{
  // The callback captures this, so it is cleared before the members are destroyed.
  lines_->OnChange = nullptr;
}

void TMemo::Change()
{
  // Copies the edit's text into the list unless the change came from the list, then notifies as
  // any edit does.
  if (!syncing_) {
    TFlagScope syncing(syncing_);
    lines_->SetText(Text());
  }
  TCustomEdit::Change();
}

void TMemo::KeyPress(char32_t& key)
{
  // Without wantReturns_, code 13 skips the edit's handling and goes straight to TWinControl, so
  // no line break is inserted.
  if (key == 13 && !wantReturns_) {
    TWinControl::KeyPress(key);
    return;
  }
  TCustomEdit::KeyPress(key);
}

}  // namespace vrk

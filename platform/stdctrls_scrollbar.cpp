#include "platform/stdctrls.h"

#include "platform/clipbrd.h"
#include "platform/controlhost.h"
#include "platform/controls_p.h"
#include "platform/graphics_p.h"
#include "platform/stdctrls_p.h"

#include <QEvent>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace vrk {

// ---- Shared drawing --------------------------------------------------------------

namespace {

void FillColor(TCanvas& canvas, const TRect& rect, TColor color)
{
  canvas.Brush()->SetColor(color);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.FillRect(rect);
}

std::u32string ToU32(const std::string& s)
{
  return QString::fromStdString(s).toStdU32String();
}

std::string FromU32(const std::u32string& s)
{
  return QString::fromStdU32String(s).toStdString();
}

int LineHeight(const TCanvas& canvas)
{
  return canvas.TextHeight("Wg");
}

}  // namespace

void DrawFrame(TCanvas& canvas, TRect& rect, TColor topLeft, TColor bottomRight)
{
  if (rect.Width() <= 0 || rect.Height() <= 0)
    return;
  FillColor(canvas, Rect(rect.Left, rect.Top, rect.Right, rect.Top + 1), topLeft);
  FillColor(canvas, Rect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom), topLeft);
  FillColor(canvas, Rect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom), bottomRight);
  FillColor(canvas, Rect(rect.Right - 1, rect.Top, rect.Right, rect.Bottom), bottomRight);
  InflateRect(rect, -1, -1);
}

void DrawBevel(TCanvas& canvas, TRect& rect, bool raised)
{
  if (raised) {
    DrawFrame(canvas, rect, clBtnHighlight, cl3DDkShadow);
    DrawFrame(canvas, rect, cl3DLight, clBtnShadow);
    return;
  }
  DrawFrame(canvas, rect, clBtnShadow, clBtnHighlight);
  DrawFrame(canvas, rect, cl3DDkShadow, cl3DLight);
}

void DrawEtchedFrame(TCanvas& canvas, const TRect& rect)
{
  TRect outer = Rect(rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1);
  TRect inner = Rect(rect.Left + 1, rect.Top + 1, rect.Right, rect.Bottom);
  canvas.Brush()->SetColor(clBtnHighlight);
  canvas.FrameRect(inner);
  canvas.Brush()->SetColor(clBtnShadow);
  canvas.FrameRect(outer);
}

void DrawArrow(TCanvas& canvas, const TRect& rect, TArrow direction, TColor color)
{
  const int size = std::max(2, std::min(rect.Width(), rect.Height()) / 4);
  const int cx = (rect.Left + rect.Right) / 2;
  const int cy = (rect.Top + rect.Bottom) / 2;
  for (int i = 0; i < size; ++i) {
    const int half = size - 1 - i;  // row i of the triangle, from its base
    switch (direction) {
    case TArrow::Down:
      FillColor(canvas, Rect(cx - half, cy - size / 2 + i, cx + half + 1, cy - size / 2 + i + 1), color);
      break;
    case TArrow::Up:
      FillColor(canvas, Rect(cx - half, cy + size / 2 - i, cx + half + 1, cy + size / 2 - i + 1), color);
      break;
    case TArrow::Right:
      FillColor(canvas, Rect(cx - size / 2 + i, cy - half, cx - size / 2 + i + 1, cy + half + 1), color);
      break;
    case TArrow::Left:
      FillColor(canvas, Rect(cx + size / 2 - i, cy - half, cx + size / 2 - i + 1, cy + half + 1), color);
      break;
    }
  }
}

std::string DisplayCaption(const std::string& caption, bool accelerators)
{
  if (!accelerators)
    return caption;
  std::string shown;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      shown += caption[i];
      continue;
    }
    if (i + 1 < caption.size() && caption[i + 1] == '&') {
      shown += '&';
      ++i;
    }
  }
  return shown;
}

std::vector<std::string> WrapLines(const TCanvas& canvas, const std::string& text, int width)
{
  std::vector<std::string> paragraphs(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    if (text[i] == '\n' || text[i] == '\r')
      paragraphs.emplace_back();
    else
      paragraphs.back() += text[i];
  }
  if (width <= 0)
    return paragraphs;
  std::vector<std::string> lines;
  for (const std::string& paragraph : paragraphs) {
    std::string line;
    std::size_t pos = 0;
    do {
      std::size_t end = paragraph.find(' ', pos);
      if (end == std::string::npos)
        end = paragraph.size();
      const std::string word = paragraph.substr(pos, end - pos);
      const std::string candidate = line.empty() ? word : line + ' ' + word;
      if (!line.empty() && canvas.TextWidth(candidate) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      pos = end + 1;
    } while (pos <= paragraph.size());
    lines.push_back(line);
  }
  return lines;
}

void DrawTextLines(TCanvas& canvas, const std::vector<std::string>& lines, const TRect& rect, int alignment,
                   int layout, bool enabled)
{
  const int lh = LineHeight(canvas);
  const int total = lh * static_cast<int>(lines.size());
  int y = rect.Top;
  if (layout == 1)
    y = rect.Top + (rect.Height() - total) / 2;
  else if (layout == 2)
    y = rect.Bottom - total;
  const TColor ink = canvas.Font()->Color();
  canvas.Brush()->SetStyle(bsClear);
  for (const std::string& line : lines) {
    const int w = canvas.TextWidth(line);
    int x = rect.Left;
    if (alignment == taRightJustify)
      x = rect.Right - w;
    else if (alignment == taCenter)
      x = rect.Left + (rect.Width() - w) / 2;
    if (enabled) {
      canvas.TextOut(x, y, line);
    } else {
      canvas.Font()->SetColor(clBtnHighlight);
      canvas.TextOut(x + 1, y + 1, line);
      canvas.Font()->SetColor(clGrayText);
      canvas.TextOut(x, y, line);
      canvas.Font()->SetColor(ink);
    }
    y += lh;
  }
  canvas.Brush()->SetStyle(bsSolid);
}

void DrawGlyph(TCanvas& canvas, int x, int y, const TBitmap& glyph, int numGlyphs, int cell)
{
  QImage* target = CanvasImage(canvas);
  if (!target || glyph.Empty())
    return;
  numGlyphs = std::max(numGlyphs, 1);
  const int w = glyph.Width() / numGlyphs;
  const QImage source = GraphicToImage(glyph);
  const QRgb clear = ToQRgb(glyph.TransparentColor()) & 0xFFFFFF;
  const TRect clip = canvas.ClipRect();
  for (int row = 0; row < source.height(); ++row)
    for (int col = 0; col < w; ++col) {
      const QRgb pixel = source.pixel(cell * w + col, row);
      const int tx = x + col;
      const int ty = y + row;
      if ((pixel & 0xFFFFFF) == clear || !PtInRect(clip, Point(tx, ty)) || tx >= target->width() ||
          ty >= target->height())
        continue;
      target->setPixel(tx, ty, pixel | 0xFF000000u);
    }
}

// ---- TCustomLabel ----------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner)
{
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
}

void TCustomLabel::SetCaption(const std::string& caption)
{
  if (caption == caption_)
    return;
  caption_ = caption;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetAlignment(TAlignment alignment)
{
  alignment_ = alignment;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout layout)
{
  layout_ = layout;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool wordWrap)
{
  wordWrap_ = wordWrap;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool autoSize)
{
  autoSize_ = autoSize;
  AdjustBounds();
}

void TCustomLabel::SetTransparent(bool transparent)
{
  transparent_ = transparent;
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool show)
{
  showAccelChar_ = show;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::CMFontChanged()
{
  AdjustBounds();
}

void TCustomLabel::Loaded()
{
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TCustomLabel::AdjustBounds()
{
  if (!autoSize_ || IsLoading())
    return;
  const TCanvas& canvas = *ControlBitmap()->Canvas();
  const std::vector<std::string> lines =
      WrapLines(canvas, DisplayCaption(caption_, showAccelChar_), wordWrap_ ? Width() : 0);
  int w = 0;
  for (const std::string& line : lines)
    w = std::max(w, canvas.TextWidth(line));
  const int h = LineHeight(canvas) * static_cast<int>(lines.size());
  SetBounds(Left(), Top(), wordWrap_ ? Width() : w, h);
}

void TCustomLabel::Paint()
{
  TCanvas& canvas = *Canvas();
  if (!transparent_)
    FillColor(canvas, ClientRect(), Color());
  const std::vector<std::string> lines =
      WrapLines(canvas, DisplayCaption(caption_, showAccelChar_), wordWrap_ ? Width() : 0);
  DrawTextLines(canvas, lines, ClientRect(), alignment_, layout_, IsEnabledInTree());
}

// ---- Buttons -----------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* owner) : TCustomControl(owner)
{
  // Presses are counted here, so that a double click is a second click.
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks | csAcceptsControls));
  SetTabStop(true);
}

void TButtonControl::SetCaption(const std::string& caption)
{
  caption_ = caption;
  Invalidate();
}

void TButtonControl::SetPressed(bool pressed)
{
  if (pressed == pressed_)
    return;
  pressed_ = pressed;
  Invalidate();
}

void TButtonControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  if (button == mbLeft) {
    if (CanFocus() && !Focused())
      SetFocus();
    mouseDown_ = true;
    SetPressed(true);
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TButtonControl::MouseMove(TShiftState shift, int x, int y)
{
  if (mouseDown_)
    SetPressed(PtInRect(ClientRect(), Point(x, y)));
  TCustomControl::MouseMove(shift, x, y);
}

void TButtonControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  if (button == mbLeft) {
    const bool complete = mouseDown_ && PtInRect(ClientRect(), Point(x, y));
    mouseDown_ = false;
    SetPressed(false);
    if (complete)
      Activate();
  }
  TCustomControl::MouseUp(button, shift, x, y);
}

void TButtonControl::KeyDown(std::uint16_t& key, TShiftState shift)
{
  TCustomControl::KeyDown(key, shift);
  if (key == VK_SPACE)
    SetPressed(true);
}

void TButtonControl::KeyUp(std::uint16_t& key, TShiftState shift)
{
  TCustomControl::KeyUp(key, shift);
  if (key != VK_SPACE || !pressed_)
    return;
  SetPressed(false);
  Activate();
}

void TButtonControl::DoEnter()
{
  Invalidate();  // the focus frame
  TCustomControl::DoEnter();
}

void TButtonControl::DoExit()
{
  Invalidate();
  mouseDown_ = false;
  SetPressed(false);
  TCustomControl::DoExit();
}

TButton::TButton(TComponent* owner) : TButtonControl(owner)
{
  SetBounds(0, 0, 75, 25);
  SetColor(clBtnFace);
}

void TButton::Click()
{
  if (modalResult_ != mrNone)
    if (TForm* form = GetParentForm(this))
      form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::Paint()
{
  TCanvas& canvas = *Canvas();
  TRect r = ClientRect();
  if (Focused())
    DrawFrame(canvas, r, clBlack, clBlack);
  if (Pressed())
    DrawFrame(canvas, r, clBtnShadow, clBtnShadow);
  else
    DrawBevel(canvas, r, true);
  if (Pressed())
    OffsetRect(r, 1, 1);
  PaintContent(r);
}

void TButton::PaintContent(const TRect& rect)
{
  DrawTextLines(*Canvas(), {DisplayCaption(Caption(), true)}, rect, taCenter, tlCenter, IsEnabledInTree());
}

// ---- Check box and radio button -------------------------------------------------

namespace {

constexpr int kBoxSize = 13;

TRect BoxRect(const TControl& control, TAlignment alignment)
{
  const int top = (control.Height() - kBoxSize) / 2;
  const int left = alignment == taLeftJustify ? control.Width() - kBoxSize : 0;
  return Bounds(left, top, kBoxSize, kBoxSize);
}

TRect CaptionRect(const TControl& control, TAlignment alignment)
{
  if (alignment == taLeftJustify)
    return Rect(0, 0, control.Width() - kBoxSize - 4, control.Height());
  return Rect(kBoxSize + 4, 0, control.Width(), control.Height());
}

void DrawCheckMark(TCanvas& canvas, const TRect& box, TColor color)
{
  // A tick three pixels thick.
  const int x = box.Left + 3;
  const int y = box.Top + 5;
  for (int i = 0; i < 7; ++i) {
    const int dy = i < 2 ? i : 4 - i;  // down two, then up
    FillColor(canvas, Rect(x + i, y + dy + (i < 2 ? 0 : 0), x + i + 1, y + dy + 3), color);
  }
}

}  // namespace

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner)
{
  SetBounds(0, 0, 97, 17);
  SetParentColor(true);
}

void TCheckBox::SetState(TCheckBoxState state)
{
  if (state == state_)
    return;
  state_ = state;
  Invalidate();
  Click();
}

void TCheckBox::SetAlignment(TAlignment alignment)
{
  alignment_ = alignment;
  Invalidate();
}

void TCheckBox::Activate()
{
  switch (state_) {
  case cbUnchecked:
    SetState(cbChecked);
    break;
  case cbChecked:
    SetState(allowGrayed_ ? cbGrayed : cbUnchecked);
    break;
  case cbGrayed:
    SetState(cbUnchecked);
    break;
  }
}

void TCheckBox::Paint()
{
  TCanvas& canvas = *Canvas();
  TRect box = BoxRect(*this, alignment_);
  DrawBevel(canvas, box, false);
  const bool enabled = IsEnabledInTree();
  FillColor(canvas, box, state_ == cbGrayed || Pressed() || !enabled ? clBtnFace : clWindow);
  if (state_ != cbUnchecked)
    DrawCheckMark(canvas, BoxRect(*this, alignment_), state_ == cbGrayed || !enabled ? clBtnShadow : clWindowText);
  const TRect text = CaptionRect(*this, alignment_);
  DrawTextLines(canvas, {DisplayCaption(Caption(), true)}, text, taLeftJustify, tlCenter, enabled);
  if (Focused()) {
    canvas.Brush()->SetColor(clGray);
    const int w = std::min(canvas.TextWidth(DisplayCaption(Caption(), true)) + 2, text.Width());
    const int lh = LineHeight(canvas);
    const int top = (Height() - lh) / 2;
    canvas.FrameRect(Rect(text.Left - 1, top - 1, text.Left + w, top + lh + 1));
  }
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner)
{
  SetBounds(0, 0, 113, 17);
  SetParentColor(true);
}

void TRadioButton::SetChecked(bool checked)
{
  if (checked == checked_)
    return;
  checked_ = checked;
  Invalidate();
  if (!checked)
    return;
  if (TWinControl* parent = Parent())
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i)); sibling && sibling != this)
        sibling->SetChecked(false);
  Click();
}

void TRadioButton::Paint()
{
  DrawRadioItem(*Canvas(), ClientRect(), DisplayCaption(Caption(), true), checked_, IsEnabledInTree(), Pressed());
}

void DrawRadioItem(TCanvas& canvas, const TRect& rect, const std::string& caption, bool checked, bool enabled,
                   bool pressed)
{
  const int top = rect.Top + (rect.Height() - kBoxSize) / 2;
  const TRect box = Bounds(rect.Left, top, kBoxSize - 1, kBoxSize - 1);
  canvas.Pen()->SetColor(clBtnShadow);
  canvas.Brush()->SetColor(pressed || !enabled ? clBtnFace : clWindow);
  canvas.Ellipse(box);
  if (checked) {
    canvas.Pen()->SetColor(enabled ? clWindowText : clBtnShadow);
    canvas.Brush()->SetColor(enabled ? clWindowText : clBtnShadow);
    canvas.Ellipse(box.Left + 3, box.Top + 3, box.Right - 3, box.Bottom - 3);
  }
  canvas.Pen()->SetColor(clBlack);
  DrawTextLines(canvas, {caption}, Rect(rect.Left + kBoxSize + 4, rect.Top, rect.Right, rect.Bottom), taLeftJustify,
                tlCenter, enabled);
}

// ---- Group box ---------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner)
{
  SetBounds(0, 0, 185, 105);
  SetParentColor(true);
}

void TCustomGroupBox::SetCaption(const std::string& caption)
{
  caption_ = caption;
  Invalidate();
}

int TCustomGroupBox::CaptionHeight() const
{
  return LineHeight(*const_cast<TCustomGroupBox*>(this)->ControlBitmap()->Canvas());
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) const
{
  rect.Top += CaptionHeight();
  InflateRect(rect, -2, -2);
}

void TCustomGroupBox::Paint()
{
  TCanvas& canvas = *Canvas();
  const int h = CaptionHeight();
  DrawEtchedFrame(canvas, Rect(0, h / 2, Width(), Height()));
  const std::string text = DisplayCaption(caption_, true);
  if (text.empty())
    return;
  const int w = canvas.TextWidth(text);
  FillColor(canvas, Rect(6, 0, 8 + w + 2, h), Color());
  DrawTextLines(canvas, {text}, Rect(8, 0, 8 + w, h), taLeftJustify, tlTop, IsEnabledInTree());
}

// ---- TCustomEdit -----------------------------------------------------------------

struct TEditData {
  std::u32string text;
  int anchor = 0;
  int caret = 0;
  int scrollX = 0;
  int topLine = 0;
  bool selecting = false;
};

namespace {

struct TLineSpan {
  int start;
  int end;  // behind the last character, before the line break
};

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

void TCustomEdit::ReplaceSelection(const std::u32string& text, bool byUser)
{
  if (byUser && readOnly_)
    return;
  const int start = SelStart();
  const int length = SelLength();
  std::u32string insert = text;
  if (byUser && maxLength_ > 0) {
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

void TCustomEdit::Change()
{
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
  lines_->OnChange = nullptr;
}

void TMemo::Change()
{
  if (!syncing_) {
    TFlagScope syncing(syncing_);
    lines_->SetText(Text());
  }
  TCustomEdit::Change();
}

void TMemo::KeyPress(char32_t& key)
{
  if (key == 13 && !wantReturns_) {
    TWinControl::KeyPress(key);
    return;
  }
  TCustomEdit::KeyPress(key);
}

// ---- Combo box ----------------------------------------------------------------------------

namespace {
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
    return std::max(std::min(combo_->Items()->Count(), combo_->DropDownCount()), 1);
  }

  void Open()
  {
    const int count = combo_->Items()->Count();
    const int rows = Rows();
    hot_ = combo_->ItemIndex();
    top_ = std::clamp(hot_ - rows + 1, 0, std::max(count - rows, 0));
    SetFont(combo_->Font());
    SetBounds(0, 0, combo_->Width(), rows * combo_->ItemHeight() + 2);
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
    for (int i = top_, y = r.Top; i < combo_->Items()->Count() && y < r.Bottom; ++i, y += ih)
      combo_->DrawItemIn(*ControlBitmap(), i, Rect(r.Left, y, right, y + ih), i == hot_ ? odSelected : 0);
  }

  int IndexAt(int x, int y) const
  {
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
      if (hot_ >= 0)
        combo_->ChooseByUser(hot_);
      else
        combo_->SetDroppedDown(false);
      break;
    case VK_ESCAPE:
      combo_->SetDroppedDown(false);
      break;
    default:
      return;
    }
    key = 0;
  }

  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override
  {
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
      return true;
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
  items_->OnChange = [this](TObject*) { ItemsChanged(); };
  d_->closer = std::make_unique<TPopupCloser>(this);
}

TCustomComboBox::~TCustomComboBox()
{
  items_->OnChange = nullptr;
}

void TCustomComboBox::SetStyle(TComboBoxStyle style)
{
  style_ = style;
  Invalidate();
}

void TCustomComboBox::ItemsChanged()
{
  if (itemIndex_ >= items_->Count())
    itemIndex_ = -1;
  if (d_->dropped)
    d_->list->Open();
  Invalidate();
}

void TCustomComboBox::SetItemIndex(int index)
{
  if (index < 0 || index >= items_->Count())
    index = -1;
  itemIndex_ = index;
  if (Editable())
    d_->editText = index >= 0 ? items_->Strings(index) : std::string();
  Invalidate();
}

std::string TCustomComboBox::Text() const
{
  if (Editable())
    return d_->editText;
  return itemIndex_ >= 0 ? items_->Strings(itemIndex_) : std::string();
}

void TCustomComboBox::SetText(const std::string& text)
{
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
  if (!CanvasImage(d_->canvas)) {
    auto* self = const_cast<TCustomComboBox*>(this);
    BindCanvas(d_->canvas, &BitmapImage(*self->ControlBitmap()));
    d_->canvas.SetFont(Font());
  }
  return &d_->canvas;
}

void TCustomComboBox::SetDroppedDown(bool dropped)
{
  if (dropped == d_->dropped)
    return;
  if (!dropped) {
    d_->dropped = false;
    d_->list->SetVisible(false);
    if (QWidget* w = ControlWidget(d_->list))
      w->hide();
    Invalidate();
    CloseUp();
    return;
  }
  if (!IsEnabledInTree())
    return;
  DropDown();
  if (!d_->list)
    d_->list = new TComboListBox(this);
  d_->dropped = true;
  d_->list->Open();
  Invalidate();
  QWidget* face = ControlWidget(this);
  if (!face || !CanShowWindows())
    return;
  QWidget* popup = ControlWidget(d_->list);
  if (!popup) {
    popup = CreateHostWidget(d_->list, nullptr);
    popup->setWindowFlags(Qt::Popup);
    popup->installEventFilter(d_->closer.get());
  }
  popup->resize(d_->list->Width(), d_->list->Height());
  popup->move(face->mapToGlobal(QPoint(0, Height())));
  popup->show();
}

void TCustomComboBox::ChooseByUser(int index)
{
  SetDroppedDown(false);
  if (index < 0 || index >= items_->Count())
    return;
  itemIndex_ = index;
  d_->editText = items_->Strings(index);
  d_->editSelected = true;
  Invalidate();
  Click();
  Change();
}

void TCustomComboBox::Change()
{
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
  if (OwnerDraw() && OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  TCanvas& canvas = *Canvas();
  canvas.FillRect(rect);
  canvas.Brush()->SetStyle(bsClear);
  canvas.TextRect(rect, rect.Left + 2, rect.Top + (rect.Height() - LineHeight(canvas)) / 2, items_->Strings(index));
  canvas.Brush()->SetStyle(bsSolid);
}

void TCustomComboBox::DrawItemIn(TBitmap& target, int index, const TRect& rect, TOwnerDrawState state)
{
  TCanvas& canvas = *Canvas();
  BindCanvas(canvas, &BitmapImage(target));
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
    ~TRebind() { BindCanvas(combo->d_->canvas, &BitmapImage(*combo->ControlBitmap())); }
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
  if (itemIndex_ < 0)
    return;
  InflateRect(face, -1, -1);
  const TOwnerDrawState state = odComboBoxEdit | (Focused() && !d_->dropped ? odSelected | odFocused : 0);
  DrawItemIn(*ControlBitmap(), itemIndex_, face, state);
}

void TCustomComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  if (CanFocus() && !Focused())
    SetFocus();
  if (button == mbLeft && (!Editable() || x >= Width() - 2 - kDropButton))
    SetDroppedDown(!d_->dropped);
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomComboBox::KeyDown(std::uint16_t& key, TShiftState shift)
{
  TCustomControl::KeyDown(key, shift);
  if (key == 0)
    return;
  if (d_->dropped) {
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
  if (items_->Count() > 0 && to != itemIndex_)
    ChooseByUser(to);
}

void TCustomComboBox::KeyPress(char32_t& key)
{
  TCustomControl::KeyPress(key);
  if (key == 0 || !Editable())
    return;
  if (key == 13 && d_->dropped) {
    d_->list->HandleKeyPress(key);
    return;
  }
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
  d_->editSelected = true;
  Invalidate();
  TCustomControl::DoExit();
}

bool TCustomComboBox::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
    return true;
  if (d_->dropped) {
    d_->list->HandleMouseWheel(shift, wheelDelta, 1, 1);
    return true;
  }
  return false;
}

// ---- TScrollBar ----------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* owner) : TCustomControl(owner)
{
  SetBounds(0, 0, 121, 17);
  SetColor(clBtnFace);
  SetTabStop(true);
  SetControlStyle(ControlStyle() & ~(csAcceptsControls | csDoubleClicks));
}

void TScrollBar::SetKind(TScrollBarKind kind)
{
  if (kind == kind_)
    return;
  kind_ = kind;
  if (!IsLoading())
    SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

void TScrollBar::SetParams(int position, int min, int max)
{
  max = std::max(max, min);
  position = std::clamp(position, min, max);
  const bool changed = position != position_;
  min_ = min;
  max_ = max;
  position_ = position;
  Invalidate();
  if (changed)
    Change();
}

void TScrollBar::Change()
{
  if (OnChange)
    OnChange(this);
}

TScrollBar::TGeometry TScrollBar::Geometry() const
{
  TGeometry g{};
  const int thickness = kind_ == sbHorizontal ? Height() : Width();
  g.length = kind_ == sbHorizontal ? Width() : Height();
  g.button = std::min(thickness, g.length / 2);
  const int track = g.length - 2 * g.button;
  g.thumbSize = track >= 8 && max_ > min_ ? std::min(std::max(thickness, 8), track) : 0;
  g.thumbStart = g.button;
  if (max_ > min_)
    g.thumbStart += static_cast<int>(static_cast<long long>(track - g.thumbSize) * (position_ - min_) / (max_ - min_));
  return g;
}

void TScrollBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  if (CanFocus() && !Focused())
    SetFocus();
  if (button == mbLeft) {
    const TGeometry g = Geometry();
    const int a = Along(x, y);
    if (a < g.button)
      SetPosition(position_ - smallChange_);
    else if (a >= g.length - g.button)
      SetPosition(position_ + smallChange_);
    else if (g.thumbSize > 0 && a >= g.thumbStart && a < g.thumbStart + g.thumbSize)
      dragOffset_ = a - g.thumbStart;
    else if (a < g.thumbStart)
      SetPosition(position_ - largeChange_);
    else
      SetPosition(position_ + largeChange_);
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TScrollBar::MouseMove(TShiftState shift, int x, int y)
{
  if (dragOffset_ >= 0 && (shift & ssLeft)) {
    const TGeometry g = Geometry();
    const int free = g.length - 2 * g.button - g.thumbSize;
    if (free > 0) {
      const int start = Along(x, y) - dragOffset_ - g.button;
      const double fraction = static_cast<double>(start) / free;
      SetPosition(min_ + static_cast<int>(std::lround(fraction * (max_ - min_))));
    }
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TScrollBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  if (button == mbLeft)
    dragOffset_ = -1;
  TCustomControl::MouseUp(button, shift, x, y);
}

void TScrollBar::KeyDown(std::uint16_t& key, TShiftState shift)
{
  TCustomControl::KeyDown(key, shift);
  const std::uint16_t back = kind_ == sbHorizontal ? VK_LEFT : VK_UP;
  const std::uint16_t forward = kind_ == sbHorizontal ? VK_RIGHT : VK_DOWN;
  if (key == back)
    SetPosition(position_ - smallChange_);
  else if (key == forward)
    SetPosition(position_ + smallChange_);
  else if (key == VK_PRIOR)
    SetPosition(position_ - largeChange_);
  else if (key == VK_NEXT)
    SetPosition(position_ + largeChange_);
  else if (key == VK_HOME)
    SetPosition(min_);
  else if (key == VK_END)
    SetPosition(max_);
  else
    return;
  key = 0;
}

bool TScrollBar::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
    return true;
  const int steps = wheelDelta / 120;
  if (steps == 0)
    return false;
  SetPosition(position_ - steps * smallChange_);
  return true;
}

void TScrollBar::DoEnter()
{
  Invalidate();
  TCustomControl::DoEnter();
}

void TScrollBar::DoExit()
{
  dragOffset_ = -1;
  Invalidate();
  TCustomControl::DoExit();
}

void TScrollBar::Paint()
{
  TCanvas& canvas = *Canvas();
  const TGeometry g = Geometry();
  const bool horizontal = kind_ == sbHorizontal;
  auto part = [&](int from, int to) {
    return horizontal ? Rect(from, 0, to, Height()) : Rect(0, from, Width(), to);
  };
  FillColor(canvas, part(g.button, g.length - g.button), clScrollBar);
  const bool enabled = IsEnabledInTree() && max_ > min_;
  const TColor arrow = enabled ? clBtnText : clGrayText;
  const TRect first = part(0, g.button);
  const TRect last = part(g.length - g.button, g.length);
  for (const TRect& button : {first, last}) {
    TRect r = button;
    DrawBevel(canvas, r, true);
    FillColor(canvas, r, clBtnFace);
  }
  DrawArrow(canvas, first, horizontal ? TArrow::Left : TArrow::Up, arrow);
  DrawArrow(canvas, last, horizontal ? TArrow::Right : TArrow::Down, arrow);
  if (g.thumbSize > 0 && IsEnabledInTree()) {
    TRect thumb = part(g.thumbStart, g.thumbStart + g.thumbSize);
    DrawBevel(canvas, thumb, true);
    FillColor(canvas, thumb, clBtnFace);
  }
  if (Focused()) {
    canvas.Brush()->SetColor(clGray);
    TRect focus = part(g.thumbStart, g.thumbStart + g.thumbSize);
    InflateRect(focus, -3, -3);
    if (g.thumbSize > 0)
      canvas.FrameRect(focus);
  }
}

}  // namespace vrk

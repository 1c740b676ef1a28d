/*
 * Shows mark symbols with codes 0..47 in a grid of cells and lets the user pick one with the mouse
 * or the keyboard. The visible codes fill the cells in code order; LayOut turns the control's
 * size, the grid and the visible set into cell sizes and per-code centres, and every drawing, hit
 * test and key move reads those centres. Cells are drawn through DrawCell in three looks: normal,
 * selected, and the pointer highlight tracked in lastHiLite_. That highlight is drawn straight
 * onto the screen canvas between full repaints. Code 0 is always visible, because SetVis and the
 * show and hide methods touch only codes 1..47.
 */
#include "controls/marksel.h"

#include <algorithm>
#include <limits>

namespace vrk {

namespace {
constexpr int kLastMark = 47;
bool IsMark(int code) { return code >= 0 && code <= kLastMark; }
}  // namespace

TMarkSel::TMarkSel(TComponent* owner) : TCustomControl(owner)
{
  SetTabStop(true);
  visible_.fill(true);
  SetBounds(Left(), Top(), 236, 178);
  LayOut();
}

TMarkSel::~TMarkSel() = default;

void TMarkSel::SetNrCols(int value)
{
  // Columns, like rows, range from 1 to the last code.
  if (value < 1 || value > kLastMark || value == nrCols_)
    return;
  nrCols_ = value;
  Repaint();
}

void TMarkSel::SetNrRows(int value)
{
  if (value < 1 || value > kLastMark || value == nrRows_)
    return;
  nrRows_ = value;
  Repaint();
}

void TMarkSel::ChangeColor(TColor& field, TColor value)
{
  if (field == value)
    return;
  field = value;
  Repaint();
}

void TMarkSel::SetColorBackGnd(TColor value) { ChangeColor(colorBackGnd_, value); }
void TMarkSel::SetColorMarks(TColor value) { ChangeColor(colorMarks_, value); }
void TMarkSel::SetColorHiLiteBG(TColor value) { ChangeColor(colorHiLiteBG_, value); }
void TMarkSel::SetColorHiLiteSymbol(TColor value) { ChangeColor(colorHiLiteSymbol_, value); }
void TMarkSel::SetColorSelBG(TColor value) { ChangeColor(colorSelBG_, value); }
void TMarkSel::SetColorSelFG(TColor value) { ChangeColor(colorSelFG_, value); }

void TMarkSel::SetFrameStyle(TFrameStyle value)
{
  if (value == frameStyle_)
    return;
  frameStyle_ = value;
  Repaint();
}

void TMarkSel::SetSelected(int value)
{
  // -1 stands for no selection.
  if (value < -1 || value > kLastMark || value == selected_)
    return;
  selected_ = value;
  Repaint();
  AccessibilityChanged(aeValueChanged);
}

std::string TMarkSel::AccessibleValue() const
{
  return selected_ < 0 ? std::string("none") : "symbol " + std::to_string(selected_);
}

TPoint TMarkSel::MinimumSize() const
{
  // A symbol is drawn about 8 pixels across; the cells keep a little room
  // round it and the frame takes 2 pixels each side.
  constexpr int kCell = 14;
  return Point(4 + nrCols_ * kCell, 4 + nrRows_ * kCell);
}

// Codes out of range read code 0's flag, which is always set.
bool TMarkSel::GetVis(int code) const { return visible_[IsMark(code) ? code : 0]; }

void TMarkSel::SetVis(int code, bool visible)
{
  if (code < 1 || code > kLastMark)
    return;
  visible_[code] = visible;
  Repaint();
}

void TMarkSel::ShowAllMarks()
{
  for (int i = 1; i <= kLastMark; ++i)
    visible_[i] = true;
  Repaint();
}

void TMarkSel::HideAllMarks()
{
  for (int i = 1; i <= kLastMark; ++i)
    visible_[i] = false;
  Repaint();
}

// Cell sizes and centres follow the size, the grid and the visible set; they
// are computed on every drawing so that the mouse always meets the picture.
void TMarkSel::LayOut()
{
  // For example, a width of 236 with 8 columns gives cells (236 - 4) / 8 = 29 pixels wide, with
  // centres at 14, 43, 72 and so on.
  cellW_ = std::max(0, (Width() - 4) / nrCols_);
  cellH_ = std::max(0, (Height() - 4) / nrRows_);
  halfW_ = cellW_ / 2;
  halfH_ = cellH_ / 2;
  int k = 0;
  for (int code = 0; code <= kLastMark; ++code) {
    if (!visible_[code])
      continue;
    // The k-th visible code goes to column k % nrCols_ and row k / nrCols_; hidden codes keep
    // stale centres, which every reader skips.
    centres_[code] = TPoint{(k % nrCols_) * cellW_ + halfW_, (k / nrCols_) * cellH_ + halfH_};
    ++k;
  }
}

std::vector<int> TMarkSel::VisibleCodes() const
{
  std::vector<int> codes;
  for (int code = 0; code <= kLastMark; ++code)
    if (visible_[code])
      codes.push_back(code);
  return codes;
}

TRect TMarkSel::CellRect(int code) const
{
  const TPoint c = centres_[code];
  return Rect(c.X - halfW_ + 3, c.Y - halfH_ + 3, c.X + halfW_ + 3, c.Y + halfH_ + 3);
}

int TMarkSel::NearestMark(int x, int y) const
{
  int best = 0;
  // Squared distances are compared in long long, so large coordinates cannot overflow; on a tie
  // the lower code wins because of the strict <.
  long long bestDist = std::numeric_limits<long long>::max();
  for (int code = 0; code <= kLastMark; ++code) {
    if (!visible_[code])
      continue;
    const long long dx = centres_[code].X - x;
    const long long dy = centres_[code].Y - y;
    const long long d = dx * dx + dy * dy;
    if (d < bestDist) {
      bestDist = d;
      best = code;
    }
  }
  // Code 0 is always visible, so it is always a candidate and the default is never a hidden code.
  return best;
}

// A cell in its normal look (hilite false) or highlighted.
void TMarkSel::DrawCell(TCanvas& canvas, int code, bool hilite)
{
  if (!IsMark(code) || !visible_[code])
    return;
  const int x = centres_[code].X;
  const int y = centres_[code].Y;
  TColor symbol = colorMarks_;
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetMode(pmCopy);
  canvas.Brush()->SetStyle(bsSolid);
  if (hilite) {
    canvas.Pen()->SetColor(colorHiLiteBG_);
    canvas.Brush()->SetColor(colorHiLiteBG_);
    // Inset one pixel from the normal cell's rectangle, so the highlight leaves a thin border of
    // background colour.
    canvas.Rectangle(x - halfW_ + 4, y - halfH_ + 4, x + halfW_ + 2, y + halfH_ + 2);
    symbol = colorHiLiteSymbol_;
  } else {
    const bool sel = code == selected_;
    canvas.Pen()->SetColor(sel ? colorSelFG_ : colorBackGnd_);
    canvas.Brush()->SetColor(sel ? colorSelBG_ : colorBackGnd_);
    canvas.Rectangle(x - halfW_ + 3, y - halfH_ + 3, x + halfW_ + 3, y + halfH_ + 3);
    symbol = sel ? colorSelFG_ : colorMarks_;
  }
  canvas.Pen()->SetColor(symbol);
  if (code > 0) {
    DrawMarkOnCanvas(canvas, static_cast<std::uint8_t>(code), x + 2, y + 2);
    return;
  }
  // Code 0 has no shape of its own: a cross in the first cell stands for it.
  canvas.MoveTo(4, 4);
  // Code 0 is always visible and the lowest code, so it always takes the first cell, whose fixed
  // coordinates these are.
  canvas.LineTo(cellW_ + 1, cellH_ + 1);
  canvas.MoveTo(4, cellH_);
  canvas.LineTo(cellW_ + 1, 3);
}

void TMarkSel::DrawMarks(TBitmap& bitmap)
{
  // Resized only when needed, since the caller's bitmap may already match.
  if (bitmap.Width() != Width() || bitmap.Height() != Height()) {
    bitmap.SetWidth(Width());
    bitmap.SetHeight(Height());
  }
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(colorBackGnd_);
  canvas.FillRect(Rect(0, 0, Width(), Height()));
  // The layout is rebuilt before each full drawing, so the size, grid and visible set are current.
  LayOut();
  for (int code = 0; code <= kLastMark; ++code)
    DrawCell(canvas, code, false);
  DrawFrame(canvas, frameStyle_, 0, 0, Width() - 1, Height() - 1, clWhite, TColor(0xC0C0C0), TColor(0x808080),
            clBlack, colorMarks_);
}

void TMarkSel::Paint()
{
  TBitmap bitmap(Width(), Height());
  // At the screen's ratio, or the marks would be their 1x picture enlarged.
  bitmap.SetDevicePixelRatio(Canvas()->DevicePixelRatio());
  DrawMarks(bitmap);
  Canvas()->Draw(0, 0, &bitmap);
  // The keyboard's place: the selected cell, else the first one.
  if (Focused()) {
    const std::vector<int> codes = VisibleCodes();
    // Code 0 is always visible, so codes is never empty.
    const int code = selected_ >= 0 && visible_[selected_] ? selected_ : codes.front();
    TRect r = CellRect(code);
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->Brush()->SetColor(colorHiLiteBG_);
    // Two nested frames drawn one pixel apart give a focus outline two pixels thick.
    for (int i = 0; i < 2; ++i) {
      Canvas()->FrameRect(r);
      InflateRect(r, -1, -1);
    }
  }
  if (OnPaint)
    OnPaint(this);
}

void TMarkSel::HiLite(int code)
{
  if (!IsMark(code))
    return;
  // Flushes any pending repaint first, so it cannot later paint over this direct drawing.
  Update();
  DrawCell(*Canvas(), code, true);
  lastHiLite_ = code;
}

void TMarkSel::ResetLastHiLite()
{
  Update();
  DrawCell(*Canvas(), lastHiLite_, false);
}

void TMarkSel::MouseMove(TShiftState shift, int x, int y)
{
  TCustomControl::MouseMove(shift, x, y);
  Update();
  const int nearest = NearestMark(x, y);
  // Only a change of the nearest symbol redraws, which avoids flicker while the pointer stays near
  // one symbol.
  if (nearest == lastHiLite_)
    return;
  ResetLastHiLite();
  HiLite(nearest);
}

void TMarkSel::MarkClicked(int x, int y, const TMarkClickEvent& event)
{
  // The point (-1, -1) is ignored.
  if (x == -1 && y == -1)
    return;
  Update();
  const int mark = NearestMark(x, y);
  SetSelected(mark);
  if (event)
    event(this, x, y, mark);
  // The full repaint draws every cell in its normal look, so the highlight is drawn again
  // afterwards.
  Repaint();
  HiLite(mark);
}

void TMarkSel::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  TCustomControl::MouseUp(button, shift, x, y);
  if (button == mbLeft)
    MarkClicked(x, y, OnMarkClick);
}

void TMarkSel::KeyDown(std::uint16_t& key, TShiftState shift)
{
  TCustomControl::KeyDown(key, shift);
  // Keys with Ctrl or Alt, and keys already handled (0), are left alone.
  if (key == 0 || (shift & (ssCtrl | ssAlt)))
    return;
  // Updates the centres, because OnMarkClick is passed them below.
  LayOut();
  const std::vector<int> codes = VisibleCodes();
  const int count = static_cast<int>(codes.size());
  const auto at = std::find(codes.begin(), codes.end(), selected_);
  // The position in visible order, or -1 when the selection is none or hidden.
  const int index = at == codes.end() ? -1 : static_cast<int>(at - codes.begin());
  if (key == VK_RETURN) {
    if (index < 0 || !OnMarkDblClick)
      return;  // the form's default button takes it
    key = 0;
    OnMarkDblClick(this, centres_[selected_].X, centres_[selected_].Y, selected_);
    return;
  }
  int next = index;
  switch (key) {
  case VK_LEFT: next = index - 1; break;
  case VK_RIGHT: next = index + 1; break;
  // Each row holds nrCols_ visible codes, so moving up or down shifts the index by a whole row:
  // with 8 columns, Up from index 10 goes to 2.
  case VK_UP: next = index - nrCols_; break;
  case VK_DOWN: next = index + nrCols_; break;
  case VK_HOME: next = 0; break;
  case VK_END: next = count - 1; break;
  default: return;
  }
  // Nothing chosen yet: an arrow starts at the first symbol.
  if (index < 0 && key != VK_HOME && key != VK_END)
    next = 0;
  // The key is consumed even when the move would leave the range and nothing changes.
  key = 0;
  if (next < 0 || next >= count)
    return;
  const int code = codes[static_cast<std::size_t>(next)];
  SetSelected(code);
  if (OnMarkClick)
    OnMarkClick(this, centres_[code].X, centres_[code].Y, code);
}

// The platform reports the second press of a double click as a press with
// ssDouble.
void TMarkSel::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  TCustomControl::MouseDown(button, shift, x, y);
  if (button == mbLeft && CanFocus() && !Focused())
    SetFocus();
  // The press that ends a double click fires OnMarkDblClick here; its release still fires
  // OnMarkClick through MouseUp.
  if (button == mbLeft && (shift & ssDouble))
    MarkClicked(x, y, OnMarkDblClick);
}

}  // namespace vrk

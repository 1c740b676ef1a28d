/*
 * Implements a scroll bar whose position lies between min_ and max_. Geometry derives the arrow
 * buttons and the thumb's size and offset from the control's size and the position. The mouse
 * handlers and Paint all work from that layout. A press on the thumb records dragOffset_, which
 * MouseMove uses until MouseUp or loss of focus sets it back to -1. Keyboard, wheel and click
 * steps all go through SetPosition with the small or large change.
 */
#include "platform/stdctrls.h"

#include "platform/stdctrls_p.h"

#include <algorithm>
#include <cmath>

namespace vrk {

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
  // Swapping width and height turns the bar a quarter turn; while loading, the stored bounds are
  // kept.
  if (!IsLoading())
    SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

void TScrollBar::SetParams(int position, int min, int max)
{
  // A max below min is raised to min, and the position is clamped: SetParams(150, 0, 100) stores
  // 100. Change fires only for a new position, not for a new range alone.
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

TPoint TScrollBar::MinimumSize() const
{
  // Both arrows and the smallest thumb along, the thumb across.
  constexpr int kThumb = 8;
  // Horizontal and 17 high, the minimum is 2 * 17 + 8 = 42 by 8.
  const int thickness = std::max(kind_ == sbHorizontal ? Height() : Width(), kThumb);
  const int length = 2 * thickness + kThumb;
  return kind_ == sbHorizontal ? Point(length, kThumb) : Point(kThumb, length);
}

bool TScrollBar::AccessibleRange(double& low, double& high) const
{
  low = min_;
  high = max_;
  return true;
}

void TScrollBar::Change()
{
  AccessibilityChanged(aeValueChanged);
  if (OnChange)
    OnChange(this);
}

TScrollBar::TGeometry TScrollBar::Geometry() const
{
  TGeometry g{};
  const int thickness = kind_ == sbHorizontal ? Height() : Width();
  g.length = kind_ == sbHorizontal ? Width() : Height();
  // A button is as long as the bar is thick, but at most half its length. The thumb is as long as
  // the bar is thick, at least 8 and at most the track, and 0 when the track is under 8 or the
  // range is empty. At 121 by 17 horizontal, buttons are 17, the track is 87 and the thumb 17, so
  // position 50 of 0..100 puts it at 17 + 70 * 50 / 100 = 52. The product is taken in 64 bits.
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
    // Arrow buttons step by smallChange_. A press on the thumb starts a drag, remembering where in
    // the thumb it grabbed. A press on the track before or after the thumb pages by LargeChange.
    if (a < g.button)
      SetPosition(position_ - smallChange_);
    else if (a >= g.length - g.button)
      SetPosition(position_ + smallChange_);
    else if (g.thumbSize > 0 && a >= g.thumbStart && a < g.thumbStart + g.thumbSize)
      dragOffset_ = a - g.thumbStart;
    else if (a < g.thumbStart)
      SetPosition(position_ - LargeChange());
    else
      SetPosition(position_ + LargeChange());
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TScrollBar::MouseMove(TShiftState shift, int x, int y)
{
  if (dragOffset_ >= 0 && (shift & ssLeft)) {
    const TGeometry g = Geometry();
    const int free = g.length - 2 * g.button - g.thumbSize;
    if (free > 0) {
      // The thumb's start over the free travel gives the fraction of the range, rounded: with 70
      // free pixels and the start 35 pixels past the first button, position becomes min_ plus half
      // the range.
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
    SetPosition(position_ - LargeChange());
  else if (key == VK_NEXT)
    SetPosition(position_ + LargeChange());
  else if (key == VK_HOME)
    SetPosition(min_);
  else if (key == VK_END)
    SetPosition(max_);
  else
    return;
  // Only keys the bar acted on are consumed.
  key = 0;
}

bool TScrollBar::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
    return true;
  // Each whole 120 units of delta is one small step, with positive deltas moving towards min_;
  // smaller deltas are left unhandled.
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
  // Arrows are grey when disabled or when the range is empty; the thumb is drawn only when it
  // exists and the control is enabled.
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

/*
 * Handles the chart's mouse work: a ring of 16 zoom-history slots per layer, an armed window
 * selection, rubber-band zoom windows, pan and zoom drags, dragging of cross hairs and text
 * labels, and the cursor shown for each mouse action. MouseDown starts a selection or a zoom band.
 * MouseMove captures the ranges on the first move with the left button held, then pans, zooms or
 * drags, redraws the XOR bands and reports the world position. MouseUp ends the selection and
 * applies the zoom band to each mouse-controlled layer inside one history batch; after a pan or
 * drag zoom it records a history slot. All of this state lives in the TDAdiveMouse behind mouse_.
 */
#include "charting/dadive.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/vrkcolors.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

#include "charting/dadive_p.h"

namespace vrk {

// ---- Zoom history ----------------------------------------------------------------------

void TCustomDAdive::RecordZoomHistory()
{
  // While loading, no slot is written and the index does not advance.
  if (IsLoading())
    return;
  TDAdiveMouse& m = *mouse_;
  // historyIndex is the 1-based slot written next; the vector grows only as far as the slots
  // written so far.
  const auto index = static_cast<std::size_t>(m.historyIndex - 1);
  if (m.history.size() <= index)
    m.history.resize(index + 1);
  auto& slot = m.history[index];
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    const TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
    const TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
    // Stored as Left = x low, Top = y high, Right = x high, Bottom = y low, the same layout
    // capturedRanges uses.
    slot[static_cast<std::size_t>(n)] = {xs.RangeLow(), ys.RangeHigh(), xs.RangeHigh(), ys.RangeLow()};
  }
  // Wraps 16 back to 1: index 16 gives 16 % 16 + 1 = 1, and index 5 gives 6.
  m.historyIndex = m.historyIndex % 16 + 1;
}

void TCustomDAdive::ClearZoomHistory()
{
  mouse_->history.clear();
  mouse_->historyIndex = 1;
  // After clearing, slot 1 holds the current ranges and the index becomes 2, unless loading keeps
  // it at 1.
  RecordZoomHistory();
}

int TCustomDAdive::ZoomHistoryIndex() const { return mouse_->historyIndex; }

TRectDouble TCustomDAdive::ZoomHistory(int slot, int layer) const
{
  const auto index = static_cast<std::size_t>(slot - 1);
  // A slot out of 1..16, or one never written, gives an empty rectangle.
  if (slot < 1 || slot > 16 || index >= mouse_->history.size())
    return {};
  return mouse_->history[index][static_cast<std::size_t>(ClampLayer(layer))];
}

bool TCustomDAdive::RestoreZoomHistory(int stepsBack)
{
  if (stepsBack < 0 || stepsBack > 15)
    return false;
  // The slot written last is historyIndex - 1, and stepsBack counts back from it. The + 32 keeps
  // the result positive, because % keeps the dividend's sign. For example, index 3 with stepsBack
  // 0 gives slot 2. Index 1 with stepsBack 0 gives (-1 + 32) % 16 + 1 = 16, the ring's last slot.
  const int slot = ((mouse_->historyIndex - 2 - stepsBack) % 16 + 32) % 16 + 1;
  const auto index = static_cast<std::size_t>(slot - 1);
  if (index >= mouse_->history.size())
    return false;  // never written: all ranges empty
  // Read by index: a range applied may record a slot, and the history grow.
  const auto range = [&](int n) -> const TRectDouble& { return mouse_->history[index][static_cast<std::size_t>(n)]; };
  bool any = false;
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    const TRectDouble& r = range(n);
    // A slot whose every layer has zero width and zero height counts as unrecorded, and nothing is
    // applied.
    any = any || r.Left != r.Right || r.Top != r.Bottom;
  }
  if (!any)
    return false;
  const bool suspended = suspended_;
  // Raised across all the layers, then restored to its earlier value rather than to false, so a
  // caller that had set it keeps it.
  suspended_ = true;
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    const TRectDouble r = range(n);
    // Passed as x low, y low, x high, y high.
    ApplyLayerRange(n, r.Left, r.Bottom, r.Right, r.Top, false, false);
  }
  suspended_ = suspended;
  // Going back through the history ends the pause that a pan or zoom set.
  followPaused_ = false;
  RepaintIfAuto();
  return true;
}

// ---- Mouse -----------------------------------------------------------------------------

double TCustomDAdive::MousePosX() const { return mouse_->posX; }
double TCustomDAdive::MousePosY() const { return mouse_->posY; }

void TCustomDAdive::ArmWindowSelection() { mouse_->selState = 1; }

bool TCustomDAdive::WindowSelectionDone(TRect& selection) const
{
  const TDAdiveMouse& m = *mouse_;
  if (m.selState != 3)
    return false;
  // The corners come back as they were dragged, not ordered. The state stays 3, so later calls
  // report the same rectangle.
  selection = {m.selStart.X, m.selStart.Y, m.selEnd.X, m.selEnd.Y};
  return true;
}

bool TCustomDAdive::InDataArea(int x, int y) const
{
  // Inclusive bounds; the right and bottom edges lose the shadow width as well as the margin.
  return x >= marginLeft_ && x <= Width() - marginRight_ - shadowWidth_ && y >= marginTop_ &&
         y <= Height() - marginBottom_ - shadowWidth_;
}

// A rubber band drawn twice leaves the picture as it was.
void TCustomDAdive::XorBand(int x1, int y1, int x2, int y2)
{
  TCanvas& canvas = *Canvas();
  canvas.Pen()->SetColor(clWhite);
  canvas.Pen()->SetMode(pmXor);
  canvas.Brush()->SetStyle(bsClear);
  // The white pen in XOR mode means a second identical rectangle restores the pixels; copy mode
  // and a solid brush are put back after.
  canvas.Rectangle(x1, y1, x2, y2);
  canvas.Pen()->SetMode(pmCopy);
  canvas.Brush()->SetStyle(bsSolid);
}

void TCustomDAdive::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  TCustomControl::MouseDown(button, shift, x, y);
  TDAdiveMouse& m = *mouse_;
  // An armed selection is cancelled by the right button; any other button starts it at the press
  // point.
  if (m.selState == 1) {
    if (button == mbRight) {
      m.selState = 0;
    } else {
      m.selStart = m.selLast = {x, y};
      m.selState = 2;
    }
  }
  const bool zoomMode = mouseAction_ == maZoomWind || mouseAction_ == maZoomWindPos;
  // A zoom band starts only with the left button, inside the data area, and while no band is
  // already open.
  if (zoomMode && !m.zooming && button == mbLeft && InDataArea(x, y)) {
    m.zooming = true;
    m.zoomStart = m.zoomLast = {x, y};
  }
}

TPoint TCustomDAdive::LabelAnchor(const TTextLabel& l) const
{
  int wx = 0;
  int wy = 0;
  WorldToScreen(l.Layer(), l.PosX(), l.PosY(), wx, wy);
  const int px = Nint(l.PosX());
  const int py = Nint(l.PosY());
  // tlamNone keeps both coordinates as pixels; XOnly takes x from the world mapping and y as a
  // pixel, and YOnly the reverse.
  switch (l.AttachToData()) {
    case tlamNone: return {px, py};
    case tlamXOnly: return {wx, py};
    case tlamYOnly: return {px, wy};
    case tlamBoth: break;
  }
  return {wx, wy};
}

// Pan and zoom drag: every mouse-controlled layer moves from the ranges
// captured at the first move.
void TCustomDAdive::DragRanges(int x, int y)
{
  TDAdiveMouse& m = *mouse_;
  const double a = DataWidth();
  const double b = DataHeight();
  followPaused_ = true;  // the user's view stays until the user goes back
  const bool suspended = suspended_;
  suspended_ = true;
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    if (!LayerMouseControlled(n))
      continue;
    const TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
    const TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
    const TRectDouble& c = m.capturedRanges[static_cast<std::size_t>(n)];
    double xl = c.Left, xh = c.Right, yl = c.Bottom, yh = c.Top;
    if (mouseAction_ == maZoomDrag) {
      // Moving right by a quarter of the width gives fx = 0.75, so the span shrinks to 75%. Moving
      // left widens it, and moving down raises fy. An isometric chart uses fx on both axes.
      const double fx = 1 - static_cast<double>(x - m.captured.X) / Width();
      const double fy = isometric_ ? fx : static_cast<double>(y - m.captured.Y) / Height() + 1;
      // A logarithmic axis zooms about the middle of its logarithms, so both ends stay positive.
      const auto zoom = [](double& lo, double& hi, double f, bool log) {
        const double l = log ? std::log(lo) : lo;
        const double h = log ? std::log(hi) : hi;
        // Log example: lo 1, hi 100, f 0.5. The logs' midpoint is 2.303 and half the new span is
        // 1.151, so the range becomes about 3.16 to 31.6.
        const double mid = (l + h) / 2;
        const double half = (h - l) * f / 2;
        lo = log ? std::exp(mid - half) : mid - half;
        hi = log ? std::exp(mid + half) : mid + half;
      };
      zoom(xl, xh, fx, xs.Logarithmic());
      zoom(yl, yh, fy, ys.Logarithmic());
    } else {
      if (mouseAction_ != maPanVert) {
        if (xs.Logarithmic()) {
          // Multiplies both ends by one factor, taken from the current range rather than the
          // captured one. A move one data width to the left scales them by RangeHigh / RangeLow.
          const double f = std::exp(std::log(xs.RangeHigh() / xs.RangeLow()) * (m.captured.X - x) / a);
          xl *= f;
          xh *= f;
        } else {
          // A drag right by a quarter of the data width moves the range down by a quarter of its
          // span, so the data follows the mouse. y adds instead, because screen y grows downward.
          const double shiftX = (xs.RangeHigh() - xs.RangeLow()) * (x - m.captured.X) / a;
          xl -= shiftX;
          xh -= shiftX;
        }
      } else {
        // A vertical pan leaves x at the current range, not the captured one; the horizontal case
        // below does the same for y.
        xl = xs.RangeLow();
        xh = xs.RangeHigh();
      }
      if (mouseAction_ != maPanHoriz) {
        if (ys.Logarithmic()) {
          const double f = std::exp(std::log(ys.RangeHigh() / ys.RangeLow()) * (y - m.captured.Y) / b);
          yl *= f;
          yh *= f;
        } else {
          const double shiftY = (ys.RangeHigh() - ys.RangeLow()) * (y - m.captured.Y) / b;
          yl += shiftY;
          yh += shiftY;
        }
      } else {
        yl = ys.RangeLow();
        yh = ys.RangeHigh();
      }
    }
    // Each layer's new range goes in as x low, y low, x high, y high, always computed from the
    // captured ranges, so moves do not add up.
    JointStep(n, xl, yl, xh, yh, false, true);
  }
  suspended_ = suspended;
  Repaint();
  if (OnZoomPan)
    OnZoomPan(this);
}

void TCustomDAdive::DragCrossHair(int x, int y)
{
  // The index was picked at the drag's first move.
  TCrossHair& c = *crossHairs_[static_cast<std::size_t>(mouse_->crossHair)];
  double wx = 0;
  double wy = 0;
  ScreenToWorld(c.Layer(), x, y, wx, wy);
  const TNotifyEvent onChange = c.OnChange;
  // OnChange is detached while both coordinates are set, then put back; the single Repaint below
  // stands for both.
  c.OnChange = nullptr;  // one paint per move
  c.SetCrossHPosX(wx);
  c.SetCrossHPosY(wy);
  c.OnChange = onChange;
  Repaint();
  if (OnCrossHairMove)
    OnCrossHairMove(this, &c);
}

void TCustomDAdive::DragLabel(int x, int y)
{
  TTextLabel& l = TextLabelAt(mouse_->label);
  double wx = 0;
  double wy = 0;
  ScreenToWorld(l.Layer(), x, y, wx, wy);
  // A coordinate attached to data takes the world value; the other keeps the pixel.
  const bool xWorld = l.AttachToData() == tlamXOnly || l.AttachToData() == tlamBoth;
  const bool yWorld = l.AttachToData() == tlamYOnly || l.AttachToData() == tlamBoth;
  const TNotifyEvent onChange = l.OnChange;
  l.OnChange = nullptr;
  l.SetTxtLblPosX(xWorld ? wx : x);
  l.SetTxtLblPosY(yWorld ? wy : y);
  l.OnChange = onChange;
  Repaint();
  if (OnTextLabelMove)
    OnTextLabelMove(this, &l);
}

// The cursor is the chart's own: the rest of the application keeps its cursor.
void TCustomDAdive::SetMouseCursor(int x, int y)
{
  TDAdiveMouse& m = *mouse_;
  // ownCursor is taken only while no action cursor is showing, so it keeps the application's
  // cursor and never one set here.
  if (!m.actionCursor)
    m.ownCursor = Cursor();
  const auto show = [&](TCursor cursor) {
    m.actionCursor = true;
    SetCursor(cursor);
  };
  // Outside the data area, or when the cursor is fixed, the application's cursor comes back.
  if (!InDataArea(x, y) || mouseCursorFixed_) {
    RestoreOwnCursor();
    return;
  }
  switch (mouseAction_) {
    case maNone: show(crCross); break;
    case maPan:
    case maPanHoriz:
    case maPanVert: show(1); break;
    case maZoomWind: show(2); break;
    case maZoomDrag: show(3); break;
    case maZoomWindPos: show(4); break;
    case maDragCrossH:
    // Dragging a cross hair or a label shows the application's own cursor.
    case maDragLabel: RestoreOwnCursor(); break;
    default: break;
  }
}

void TCustomDAdive::RestoreOwnCursor()
{
  TDAdiveMouse& m = *mouse_;
  if (!m.actionCursor)
    return;
  m.actionCursor = false;
  SetCursor(m.ownCursor);
}

void TCustomDAdive::MouseLeave()
{
  RestoreOwnCursor();
  TCustomControl::MouseLeave();
}

void TCustomDAdive::MouseMove(TShiftState shift, int x, int y)
{
  TCustomControl::MouseMove(shift, x, y);
  TDAdiveMouse& m = *mouse_;
  const int right = Width() - marginRight_ - shadowWidth_;
  const int bottom = Height() - marginBottom_ - shadowWidth_;
  if (m.selState == 2) {
    const int cx = std::clamp(x, marginLeft_, right);
    const int cy = std::clamp(y, marginTop_, bottom);
    // The old band is erased by drawing it again, then the new one is drawn, its end clamped into
    // the data area.
    XorBand(m.selStart.X, m.selStart.Y, m.selLast.X, m.selLast.Y);
    XorBand(m.selStart.X, m.selStart.Y, cx, cy);
    m.selLast = {cx, cy};
  }
  const bool dragMode = mouseAction_ == maPan || mouseAction_ == maPanHoriz || mouseAction_ == maPanVert ||
                        mouseAction_ == maZoomDrag || mouseAction_ == maDragCrossH || mouseAction_ == maDragLabel;
  // Any move without the left button resets dragState, so the next held move captures afresh.
  if (dragMode && (shift & ssLeft) == 0) {
    m.dragState = 0;
  } else if (dragMode && m.dragState == 0) {
    m.dragState = 1;
    // The first held move captures the position and every layer's ranges; later moves act from
    // these.
    m.captured = {x, y};
    for (int n = 1; n <= kDAdiveLayers; ++n) {
      const TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
      const TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
      m.capturedRanges[static_cast<std::size_t>(n)] = {xs.RangeLow(), ys.RangeHigh(), xs.RangeHigh(), ys.RangeLow()};
    }
    if (mouseAction_ == maDragCrossH) {
      // Vertical lines compete by x distance, horizontal ones by y distance, and chBoth by either;
      // chOff is skipped. With none left, index 1 stays.
      double best = std::numeric_limits<double>::max();
      m.crossHair = 1;
      for (int n = 1; n <= kDAdiveCrossHairs; ++n) {
        const TCrossHair& c = *crossHairs_[static_cast<std::size_t>(n)];
        if (c.Mode() == chOff)
          continue;
        int cx = 0;
        int cy = 0;
        WorldToScreen(c.Layer(), c.PosX(), c.PosY(), cx, cy);
        const double dx = static_cast<double>(cx) - x;
        const double dy = static_cast<double>(cy) - y;
        if ((c.Mode() == chVert || c.Mode() == chBoth) && dx * dx < best) {
          best = dx * dx;
          m.crossHair = n;
        }
        if ((c.Mode() == chHoriz || c.Mode() == chBoth) && dy * dy < best) {
          best = dy * dy;
          m.crossHair = n;
        }
      }
    } else if (mouseAction_ == maDragLabel) {
      // Nearest by squared distance to the anchor; empty, off or hidden labels are skipped, and
      // index 1 stays when none is left.
      double best = std::numeric_limits<double>::max();
      m.label = 1;
      for (int n = 1; n <= kDAdiveTextLabels; ++n) {
        const TTextLabel* l = labels_[static_cast<std::size_t>(n)].get();
        if (l == nullptr || l->Mode() == tlOff || !l->Visible())
          continue;
        const TPoint p = LabelAnchor(*l);
        const double dx = static_cast<double>(p.X) - x;
        const double dy = static_cast<double>(p.Y) - y;
        if (dx * dx + dy * dy < best) {
          best = dx * dx + dy * dy;
          m.label = n;
        }
      }
    }
  } else if (dragMode) {
    // Dragging starts from the second held move; range drags act only inside the data area.
    if (mouseAction_ == maDragCrossH)
      DragCrossHair(x, y);
    else if (mouseAction_ == maDragLabel)
      DragLabel(x, y);
    else if (InDataArea(x, y))
      DragRanges(x, y);
  }
  if ((mouseAction_ == maZoomWind || mouseAction_ == maZoomWindPos) && m.zooming) {
    const int cx = std::clamp(x, marginLeft_, right);
    int cy = y;
    // Forces a square band whose vertical side follows y's side of the start. Start (100, 100), cx
    // 150, y 80: the product -1000 is below 1, so cy = 50.
    if (isometric_)
      cy = (y - m.zoomStart.Y) * (cx - m.zoomStart.X) < 1 ? m.zoomStart.Y + m.zoomStart.X - cx
                                                           : m.zoomStart.Y + cx - m.zoomStart.X;
    cy = std::clamp(cy, marginTop_, bottom);
    XorBand(m.zoomStart.X, m.zoomStart.Y, m.zoomLast.X, m.zoomLast.Y);
    XorBand(m.zoomStart.X, m.zoomStart.Y, cx, cy);
    m.zoomLast = {cx, cy};
  }
  double wx = 0;
  double wy = 0;
  ScreenToWorld(currentLayer_, x, y, wx, wy);
  // posX and posY change only inside the data area; the event gets the world values either way.
  const bool inChart = InDataArea(x, y);
  if (inChart) {
    m.posX = wx;
    m.posY = wy;
  }
  SetMouseCursor(x, y);
  if (OnMouseMoveInChart)
    OnMouseMoveInChart(this, inChart, shift, wx, wy);
}

void TCustomDAdive::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  TCustomControl::MouseUp(button, shift, x, y);
  TDAdiveMouse& m = *mouse_;
  // The right button cancels; any other button ends at the release point, unclamped. The band is
  // erased in both cases.
  if (m.selState == 2) {
    if (button == mbRight) {
      m.selState = 0;
    } else {
      m.selEnd = {x, y};
      m.selState = 3;
    }
    XorBand(m.selStart.X, m.selStart.Y, m.selLast.X, m.selLast.Y);
  }
  const bool zoomMode = mouseAction_ == maZoomWind || mouseAction_ == maZoomWindPos;
  if (zoomMode && m.zooming) {
    m.zooming = false;
    // The right button erases the band without zooming.
    if (button == mbRight)
      XorBand(m.zoomStart.X, m.zoomStart.Y, m.zoomLast.X, m.zoomLast.Y);
    // A band of zero width or height zooms nothing.
    if (button == mbLeft && m.zoomStart.X != m.zoomLast.X && m.zoomStart.Y != m.zoomLast.Y) {
      const bool suspended = suspended_;
      suspended_ = true;
      followPaused_ = true;
      {
        // Zoom history requests made while this batch lives are recorded once, when the outermost
        // batch closes at the end of this block.
        const THistoryBatch batch(historyBatch_, historyPending_, *this);
        for (int n = 1; n <= kDAdiveLayers; ++n) {
          if (!LayerMouseControlled(n))
            continue;
          double xl = 0, yl = 0, xh = 0, yh = 0;
          ScreenToWorld(n, m.zoomStart.X, m.zoomStart.Y, xl, yl);
          ScreenToWorld(n, m.zoomLast.X, m.zoomLast.Y, xh, yh);
          // maZoomWindPos swaps corners dragged against an axis's direction; maZoomWind keeps them
          // as dragged.
          if (mouseAction_ == maZoomWindPos) {
            const TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
            const TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
            if ((xh < xl) != (xs.RangeHigh() < xs.RangeLow()))
              std::swap(xl, xh);
            if ((yh < yl) != (ys.RangeHigh() < ys.RangeLow()))
              std::swap(yl, yh);
          }
          if (isometric_)
            yh = yl + IsometricHeight(xh - xl);
          JointStep(n, xl, yl, xh, yh, true, false);
        }
      }
      if (OnZoomPan)
        OnZoomPan(this);
      suspended_ = suspended;
      Repaint();
    }
  }
  const bool dragRanges = mouseAction_ == maPan || mouseAction_ == maPanHoriz || mouseAction_ == maPanVert ||
                          mouseAction_ == maZoomDrag;
  // A pan or drag zoom records one slot on any button's release.
  if (dragRanges)
    RecordZoomHistory();
}


}  // namespace vrk

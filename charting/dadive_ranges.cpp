/*
 * Keeps each layer's axis ranges in step with three things: which layer's axes follow which other
 * layer, the pan limits, and the extent of the items. SetRange and AutoRange run their steps
 * through StepsPaintedOnce, which holds suspended_ so the chart repaints once at the end. Each
 * step goes through JointStep, which calls ApplyLayerRange on the layer and then on every layer
 * that follows it. ApplyLayerRange clamps the ends, writes both scales, records history through
 * historyBatch_ and historyPending_, and recomputes the coefficients. TJointLayers holds the
 * follow maps that JointStep reads.
 */
#include "charting/dadive.h"

#include <algorithm>
#include <cmath>

#include "base/univconst.h"
#include "base/vrkcolors.h"
#include "platform/sysutils.h"

#include "charting/dadive_p.h"

namespace vrk {

// ---- TJointLayers ----------------------------------------------------------------------

TJointLayers::TJointLayers()
{
  // Every index, 0 included, starts as its own controller; a map entry equal to its index is what
  // marks a layer as unjoined.
  for (int n = 0; n <= kDAdiveLayers; ++n)
    x_[static_cast<std::size_t>(n)] = y_[static_cast<std::size_t>(n)] = n;
}

int TJointLayers::XControlledBy(int layer) const { return x_[static_cast<std::size_t>(ClampLayer(layer))]; }
int TJointLayers::YControlledBy(int layer) const { return y_[static_cast<std::size_t>(ClampLayer(layer))]; }
void TJointLayers::SetXControlledBy(int layer, int controller) { Join(x_, layer, controller); }
void TJointLayers::SetYControlledBy(int layer, int controller) { Join(y_, layer, controller); }

void TJointLayers::Join(std::array<int, 17>& map, int layer, int controller)
{
  const auto n = static_cast<std::size_t>(ClampLayer(layer));
  // The layer itself is clamped, but a controller out of range throws.
  if (controller < 1 || controller > kDAdiveLayers)
    throw EVRKDAdiveError("Destination layer " + IntToStr(controller) + " is out of range");
  const auto c = static_cast<std::size_t>(controller);
  // Joining a layer to itself undoes its join and fires no events.
  if (c == n) {
    map[n] = static_cast<int>(n);
    return;
  }
  // Joins are one step deep: the controller must not follow another layer, so with 3 following 1,
  // joining 5 to 3 throws.
  if (map[c] != controller)
    throw EVRKDAdiveError("Destination layer " + IntToStr(controller) + " is already joined");
  std::string joiners;
  // Collects the layers that follow n, e.g. "5, 7"; n cannot follow another layer while it leads
  // any of them.
  for (int k = 1; k <= kDAdiveLayers; ++k)
    if (static_cast<std::size_t>(k) != n && map[static_cast<std::size_t>(k)] == static_cast<int>(n))
      joiners += (joiners.empty() ? "" : ", ") + IntToStr(k);
  if (!joiners.empty())
    throw EVRKDAdiveError("Layer " + IntToStr(static_cast<int>(n)) + " is joined by other layers (" + joiners + ")");
  map[n] = controller;
  if (onJoined_)
    onJoined_(static_cast<int>(n));
  if (OnChange)
    OnChange(this);
}

void TJointLayers::AssignTo(TPersistent* dest) const
{
  auto* other = dynamic_cast<TJointLayers*>(dest);
  if (other == nullptr) {
    TPersistent::AssignTo(dest);
    return;
  }
  // Both maps are copied whole.
  other->x_ = x_;
  other->y_ = y_;
  if (OnChange)
    OnChange(const_cast<TJointLayers*>(this));
}

namespace {

// Keeps one axis inside [limLo, limHi]; while panning the span moves along.
// An axis without a real interval of limits is free, and a clamp that would
// collapse the axis leaves its current range.
void HoldInside(double& lo, double& hi, double limLo, double limHi, bool panning, double curLo, double curHi)
{
  if (!(limLo < limHi))
    return;
  const double d = hi - lo;
  // With limits [0, 10], lo -2 and hi 3: a pan gives [0, 5] and keeps the span of 5, while a zoom
  // gives [0, 3].
  if (lo < limLo) {
    lo = limLo;
    if (panning)
      hi = limLo + d;
  }
  if (lo > limHi) {
    lo = limHi;
    if (panning)
      hi = limHi + d;
  }
  if (hi < limLo) {
    hi = limLo;
    if (panning)
      lo = limLo - d;
  }
  if (hi > limHi) {
    hi = limHi;
    if (panning)
      lo = limHi - d;
  }
  // Without panning, [12, 15] against [0, 10] clamps to 10 at both ends, so the axis keeps its
  // current range.
  if (lo == hi) {
    lo = curLo;
    hi = curHi;
  }
}

bool LogEndsValid(const TScaleProps& s, double lo, double hi)
{
  return !s.Logarithmic() || (lo >= kLogFloor && hi >= kLogFloor);
}

bool AxisValid(const TScaleProps& s)
{
  // An axis counts as valid only when its log ends are allowed and its span is at least MinRange.
  return LogEndsValid(s, s.RangeLow(), s.RangeHigh()) && std::fabs(s.RangeHigh() - s.RangeLow()) >= s.MinRange();
}

}  // namespace


double TCustomDAdive::IsometricHeight(double xSpan) const
{
  // The data area has DataWidth()+1 by DataHeight()+1 pixels: at 201 by 101 with a 1:1 aspect, an
  // x span of 10 gives about 5.02.
  return xSpan * (DataHeight() + 1) / (DataWidth() + 1) * aspectY_ / aspectX_;
}

void TCustomDAdive::MakeIsometric()
{
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
    TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
    // Only the high end moves; this writes the fields directly, so it mirrors nothing, records no
    // history and leaves the coefficients as they are.
    ys.rangeHigh_ = ys.rangeLow_ + IsometricHeight(xs.rangeHigh_ - xs.rangeLow_);
  }
}

void TCustomDAdive::SetPanLimits(double xLow, double yLow, double xHigh, double yHigh)
{
  // Only stored here; they take effect when ApplyLayerRange is called with applyLimits.
  panXLow_ = xLow;
  panYLow_ = yLow;
  panXHigh_ = xHigh;
  panYHigh_ = yHigh;
}

void TCustomDAdive::ApplyLayerRange(int layer, double xLow, double yLow, double xHigh, double yHigh,
                                    bool addHistory, bool applyLimits)
{
  const auto n = static_cast<std::size_t>(ClampLayer(layer));
  TScaleProps& xs = *xProps_[n];
  TScaleProps& ys = *yProps_[n];
  // A logarithmic axis cannot show ends at or below zero: it keeps its range.
  if (!LogEndsValid(xs, xLow, xHigh)) {
    xLow = xs.rangeLow_;
    xHigh = xs.rangeHigh_;
  }
  if (!LogEndsValid(ys, yLow, yHigh)) {
    yLow = ys.rangeLow_;
    yHigh = ys.rangeHigh_;
  }
  if (applyLimits) {
    // The current mouse action decides which axes pan and keep their span; the others are clamped
    // and can shrink.
    const bool panX = mouseAction_ == maPan || mouseAction_ == maPanHoriz;
    const bool panY = mouseAction_ == maPan || mouseAction_ == maPanVert;
    HoldInside(xLow, xHigh, panXLow_, panXHigh_, panX, xs.rangeLow_, xs.rangeHigh_);
    HoldInside(yLow, yHigh, panYLow_, panYHigh_, panY, ys.rangeLow_, ys.rangeHigh_);
  }
  xs.rangeLow_ = xLow;
  xs.rangeHigh_ = xHigh;
  ys.rangeLow_ = yLow;
  ys.rangeHigh_ = yHigh;
  MirrorLayer(static_cast<int>(n));
  // History is recorded only when at least one of the two axes is valid afterwards.
  if (addHistory && (AxisValid(xs) || AxisValid(ys))) {
    const THistoryBatch batch(historyBatch_, historyPending_, *this);
    historyPending_ = true;
  }
  // The mapping to screen coordinates follows every change of range.
  CalcCoefficients();
}

void TCustomDAdive::JointStep(int layer, double xLow, double yLow, double xHigh, double yHigh, bool addHistory,
                              bool applyLimits)
{
  const int n = ClampLayer(layer);
  const bool suspended = suspended_;
  // Suspended so that the layer and its followers do not each repaint; restoring the earlier state
  // repaints only if the chart was not suspended before.
  suspended_ = true;
  {
    const THistoryBatch batch(historyBatch_, historyPending_, *this);
    const TJointLayers& j = *jointLayers_;
    // An axis that follows another layer keeps its current range: only its controller moves it.
    if (j.XControlledBy(n) != n) {
      xLow = LayerXProps(n)->RangeLow();
      xHigh = LayerXProps(n)->RangeHigh();
    }
    if (j.YControlledBy(n) != n) {
      yLow = LayerYProps(n)->RangeLow();
      yHigh = LayerYProps(n)->RangeHigh();
    }
    ApplyLayerRange(n, xLow, yLow, xHigh, yHigh, addHistory, applyLimits);
    // A layer that follows n on either axis takes both of its axes from their controllers.
    for (int k = 1; k <= kDAdiveLayers; ++k) {
      if (k == n || (j.XControlledBy(k) != n && j.YControlledBy(k) != n))
        continue;
      const TScaleProps& xc = *LayerXProps(j.XControlledBy(k));
      const TScaleProps& yc = *LayerYProps(j.YControlledBy(k));
      // Followers record only when the change itself does: a pan must not fill the history.
      ApplyLayerRange(k, xc.RangeLow(), yc.RangeLow(), xc.RangeHigh(), yc.RangeHigh(), addHistory, false);
    }
  }
  SuspendRepaint(suspended);
}

void TCustomDAdive::SetLayerRange(int layer, double xLow, double yLow, double xHigh, double yHigh, bool addHistory,
                                  bool applyLimits)
{
  const TScaleProps& xs = *LayerXProps(ClampLayer(layer));
  const TScaleProps& ys = *LayerYProps(ClampLayer(layer));
  // A zero span is widened by MinRange around the point: x at 5 with MinRange 2 becomes [4, 6].
  if (xLow == xHigh) {
    xLow -= xs.MinRange() / 2;
    xHigh += xs.MinRange() / 2;
  }
  if (yLow == yHigh) {
    yLow -= ys.MinRange() / 2;
    yHigh += ys.MinRange() / 2;
  }
  if (isometric_)
    yHigh = yLow + IsometricHeight(xHigh - xLow);
  JointStep(layer, xLow, yLow, xHigh, yHigh, addHistory, applyLimits);
}

void TCustomDAdive::SetRange(int layer, double xLow, double yLow, double xHigh, double yHigh)
{
  // Layer 0 stands for all layers.
  const int first = layer == 0 ? 1 : ClampLayer(layer);
  const int last = layer == 0 ? kDAdiveLayers : first;
  // Each layer set records its own history slot, so that every layer's step can be gone back.
  StepsPaintedOnce([&] {
    for (int n = first; n <= last; ++n)
      SetLayerRange(n, xLow, yLow, xHigh, yHigh, true, false);
  });
}

// A layer's joint step paints as it resumes the chart, and AutoRedraw painted
// the same picture again after the last: held suspended, the steps are painted
// once, when the chart resumes (not at all while the caller keeps it suspended).
void TCustomDAdive::StepsPaintedOnce(const std::function<void()>& steps)
{
  const bool suspended = suspended_;
  suspended_ = true;
  try {
    steps();
  } catch (...) {
    suspended_ = suspended;
    throw;
  }
  SuspendRepaint(suspended);
}

void TCustomDAdive::ItemBounds(int layer, double margin, double minSpan, double& xLow, double& yLow, double& xHigh,
                               double& yHigh) const
{
  const auto n = static_cast<std::size_t>(ClampLayer(layer));
  const bool xLog = xProps_[n]->Logarithmic();
  const bool yLog = yProps_[n]->Logarithmic();
  const double big = static_cast<double>(uc_MaxDouble);
  // The extremes start inverted, so the first value counted sets both ends; if no value counts, lo
  // stays above hi.
  xLow = yLow = big;
  xHigh = yHigh = -big;
  // A logarithmic axis has no place for values at or below zero: they do not count.
  const auto addX = [&](double v) {
    if (xLog && !(v > 0))
      return;
    xLow = std::min(xLow, v);
    xHigh = std::max(xHigh, v);
  };
  const auto addY = [&](double v) {
    if (yLog && !(v > 0))
      return;
    yLow = std::min(yLow, v);
    yHigh = std::max(yHigh, v);
  };
  const TDAdiveItems& list = *items_;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TDAdiveAttr& a = list.attrAt(i);
    // Items on other layers are skipped, and so are items of kinds 12 and 13.
    if (a.Layer != n || a.Kind == 12 || a.Kind == 13)
      continue;
    const TDAdiveXY& p = list.xy[i];
    // For kind 9 the second pair gives distances on each side of X1, Y1 rather than a second
    // point.
    if (a.Kind == 9) {
      const TDAdiveCold& c = list.coldAt(i);
      addX(p.X1 - c.X2);
      addX(p.X1 + c.X2);
      addY(p.Y1 - c.Y2);
      addY(p.Y1 + c.Y2);
      continue;
    }
    addX(p.X1);
    addY(p.Y1);
    // These kinds carry a second point, which counts as well.
    if (a.Kind == 2 || a.Kind == 4 || a.Kind == 5 || a.Kind == 6 || a.Kind == 14) {
      const TDAdiveCold& c = list.coldAt(i);
      addX(c.X2);
      addY(c.Y2);
    }
  }
  const auto finish = [&](double& lo, double& hi, bool log) {
    if (lo > hi) {
      lo = hi = 0;
    } else if (log) {
      // The margin is a percentage of the span in log terms: [1, 100] with margin 10 becomes about
      // [0.631, 158.5].
      const double l = std::log(hi / lo);
      hi = lo * std::exp((margin / 100 + 1) * l);
      lo = lo * std::exp(-margin * l / 100);
    } else {
      // [0, 50] with margin 10 becomes [-5, 55].
      const double d = (hi - lo) * margin / 100;
      lo -= d;
      hi += d;
    }
    // minSpan is a percentage of the midpoint, and c is added on each side; AutoRange passes 0, so
    // this never widens its ranges.
    const double c = minSpan * ((lo + hi) / 2) / 100;
    if (c > std::fabs(hi - lo)) {
      lo -= c;
      hi += c;
    }
    // A range that is still empty, such as the 0, 0 left when no item counts, becomes [-1, 1].
    if (lo == hi) {
      lo -= 1;
      hi += 1;
    }
  };
  finish(xLow, xHigh, xLog);
  finish(yLow, yHigh, yLog);
}

void TCustomDAdive::AutoRange(int layer, double margin)
{
  // Called first so that the bounds cover items that are still to be built.
  ItemsNeeded();
  const int first = layer == 0 ? 1 : ClampLayer(layer);
  const int last = layer == 0 ? kDAdiveLayers : first;
  StepsPaintedOnce([&] {
    const THistoryBatch batch(historyBatch_, historyPending_, *this);
    for (int n = first; n <= last; ++n) {
      double xLow = 0, yLow = 0, xHigh = 0, yHigh = 0;
      ItemBounds(n, margin, 0, xLow, yLow, xHigh, yHigh);
      // The isometric height is centred on the middle of the item bounds instead of starting at
      // their low end.
      if (isometric_) {
        const double h = IsometricHeight(xHigh - xLow);
        const double mid = (yLow + yHigh) / 2;
        yLow = mid - h / 2;
        yHigh = mid + h / 2;
      }
      JointStep(n, xLow, yLow, xHigh, yHigh, true, false);
    }
  });
}


}  // namespace vrk

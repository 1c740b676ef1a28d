/*
 * Keeps the per-layer axis settings of the chart and copies them onto scale controls that are
 * built only when a layer needs them. TScaleProps holds one axis's settings, and every setter,
 * including changes inside its lazily made font and date format, ends in Changed so the owner
 * hears of it. MakeLayerScales, MirrorLayer and MirrorScales build the x/y TScale pair of a layer
 * and push every TScaleProps value onto it. FindComponent builds a pair on demand when it is
 * looked up by name. SetStandardLayout fills margins, chart caption and layers 1..4 from fixed
 * tables, hides the other layers, then mirrors once.
 */
#include "charting/dadive.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/stringl.h"
#include "base/vrkcolors.h"
#include "platform/forms.h"

#include "charting/dadive_p.h"

namespace vrk {

// ---- TScaleProps -----------------------------------------------------------------------

TScaleProps::TScaleProps() = default;

// Clears the callbacks so the owned objects, which are destroyed after this body runs, keep no
// handler that calls back into this object.
TScaleProps::~TScaleProps()
{
  if (dateFormat_ != nullptr)
    dateFormat_->OnChange = nullptr;
  if (font_ != nullptr)
    font_->OnChange = nullptr;
}

// A changed font or date format is a change of the settings.
TDTLabel* TScaleProps::DateFormat() const
{
  // Made on first use. The defaults are set before OnChange is attached, so setting them up fires
  // no change.
  if (dateFormat_ == nullptr) {
    auto d = std::make_unique<TDTLabel>();
    d->SetTimeFormat(tfHHMMSS);
    d->SetDateSeparator('-');
    d->SetTimeSeparator(':');
    d->SetYearLength(ylYYYY);
    d->SetMonthName(true);
    d->SetDateForTime(dtOnePerDay);
    d->SetDAteOrder(doDDMMYY);
    auto* self = const_cast<TScaleProps*>(this);
    d->OnChange = [self](TObject*) { self->Changed(); };
    dateFormat_ = std::move(d);
  }
  return dateFormat_.get();
}

// Made on first use, like DateFormat; from then on any change to the font calls Changed.
TFont* TScaleProps::Font() const
{
  if (font_ == nullptr) {
    auto f = std::make_unique<TFont>();
    auto* self = const_cast<TScaleProps*>(this);
    f->OnChange = [self](TObject*) { self->Changed(); };
    font_ = std::move(f);
  }
  return font_.get();
}

void TScaleProps::Changed()
{
  if (OnChange)
    OnChange(this);
}

namespace {

// Stores the value and fires even when it equals the old one, so each setter built on it always
// notifies.
template <typename T>
void StoreAndFire(T& field, const T& value, TScaleProps& props, void (TScaleProps::*fire)())
{
  field = value;
  (props.*fire)();
}

}  // namespace

void TScaleProps::SetCaption(const std::string& value) { StoreAndFire(caption_, value, *this, &TScaleProps::Changed); }
void TScaleProps::SetCaptionPosX(int value) { StoreAndFire(captionPosX_, value, *this, &TScaleProps::Changed); }
void TScaleProps::SetCaptionPosY(int value) { StoreAndFire(captionPosY_, value, *this, &TScaleProps::Changed); }
void TScaleProps::SetCaptionAlignment(TAlignment value)
{
  StoreAndFire(captionAlignment_, value, *this, &TScaleProps::Changed);
}
void TScaleProps::SetCaptionAnchor(TScaleUnitAnchor value)
{
  StoreAndFire(captionAnchor_, value, *this, &TScaleProps::Changed);
}
void TScaleProps::SetMinTicks(int value) { StoreAndFire(minTicks_, value, *this, &TScaleProps::Changed); }
void TScaleProps::SetShortTicks(bool value) { StoreAndFire(shortTicks_, value, *this, &TScaleProps::Changed); }
void TScaleProps::SetScaleInscript(const std::string& value)
{
  StoreAndFire(scaleInscript_, value, *this, &TScaleProps::Changed);
}
void TScaleProps::SetUserTickText(const std::string& value)
{
  StoreAndFire(userTickText_, value, *this, &TScaleProps::Changed);
}
void TScaleProps::SetDecPlaces(int value)
{
  // Out-of-range values are pinned rather than refused, e.g. 20 is stored as 12 and -5 as -3.
  StoreAndFire(decPlaces_, std::clamp(value, -3, 12), *this, &TScaleProps::Changed);
}

void TScaleProps::SetDateFormat(const TDTLabel* value)
{
  // A copy, not the caller's object: the settings own their date format.
  if (value != nullptr && value != dateFormat_.get())
    DateFormat()->Assign(value);  // fires OnChange through the owned object
}

void TScaleProps::SetFont(const TFont* value)
{
  if (value != nullptr && value != font_.get())
    Font()->Assign(value);
}

void TScaleProps::SetLabelType(TFigType value)
{
  // The fields are written directly so the whole update fires a single Changed.
  labelType_ = value;
  // Date/time labels cannot be logarithmic. SetLogarithmic also refuses to turn it back on while
  // the label type is ftDateTime.
  if (value == ftDateTime)
    logarithmic_ = false;
  // ftTime forces 4 decimal places, bypassing the clamp in SetDecPlaces.
  if (value == ftTime)
    decPlaces_ = 4;
  Changed();
}

// Horizontal and vertical positions are stored apart, and Horizontal() picks the one that is read
// or written.
int TScaleProps::ScalePos() const { return Horizontal() ? scalePosHoriz_ : scalePosVert_; }

void TScaleProps::SetScalePos(int value)
{
  (Horizontal() ? scalePosHoriz_ : scalePosVert_) = value;
  Changed();
}

void TScaleProps::SetRangeLow(double value)
{
  // A low end closer to the high end than minRange_ moves the high end along, e.g. minRange_ 1,
  // high 10, value 9.5 gives 9.5..10.5. This branch is taken before the logarithmic check.
  if (std::fabs(rangeHigh_ - value) < minRange_) {
    rangeLow_ = value;
    rangeHigh_ = value + minRange_;
  } else if (!(logarithmic_ && value < kLogFloor)) {
    rangeLow_ = value;
  }
  Changed();
}

void TScaleProps::SetRangeHigh(double value)
{
  // Mirrors SetRangeLow: with minRange_ 1, low 2 and value 2.4, the result is 1.4..2.4.
  if (std::fabs(rangeLow_ - value) < minRange_) {
    rangeHigh_ = value;
    rangeLow_ = value - minRange_;
  } else if (!(logarithmic_ && value < kLogFloor)) {
    rangeHigh_ = value;
  }
  Changed();
}

void TScaleProps::SetMinRange(double value)
{
  // Values at or below kLogFloor are ignored.
  if (value <= kLogFloor)
    return;
  minRange_ = value;
  // A range already as wide as the new minimum is kept, and no change fires.
  if (std::fabs(rangeHigh_ - rangeLow_) >= value)
    return;
  // Otherwise the range grows about its middle, e.g. 4..5 with value 4 becomes 2.5..6.5.
  const double mid = (rangeLow_ + rangeHigh_) / 2;
  rangeLow_ = mid - value / 2;
  rangeHigh_ = mid + value / 2;
  Changed();
}

void TScaleProps::SetLogarithmic(bool value)
{
  // Turning logarithmic on is refused unless both range ends are at least kLogFloor and the labels
  // are not date/time. While loading_ is set it is accepted as stored. Turning it off is always
  // accepted.
  if (value && !loading_ && !(rangeLow_ >= kLogFloor && rangeHigh_ >= kLogFloor && labelType_ != ftDateTime))
    return;
  logarithmic_ = value;
  Changed();
}

void TScaleProps::SetColorScale(TColor value)
{
  colorScale_ = value;
  Changed();
}

void TScaleProps::SetVisible(bool value)
{
  visible_ = value;
  Changed();
}

void TScaleProps::Assign(const TPersistent* source)
{
  const auto* src = dynamic_cast<const TScaleProps*>(source);
  if (src == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Self-assignment would copy nothing and would fire a change needlessly.
  if (src == this)
    return;
  // The owned font and date format would each fire on their own: one change at the end.
  TNotifyEvent onChange = std::move(OnChange);
  OnChange = nullptr;
  caption_ = src->caption_;
  captionPosX_ = src->captionPosX_;
  captionPosY_ = src->captionPosY_;
  captionAlignment_ = src->captionAlignment_;
  captionAnchor_ = src->captionAnchor_;
  colorScale_ = src->colorScale_;
  // Two never read are both the defaults.
  if (dateFormat_ != nullptr || src->dateFormat_ != nullptr)
    DateFormat()->Assign(src->DateFormat());
  decPlaces_ = src->decPlaces_;
  if (font_ != nullptr || src->font_ != nullptr)
    Font()->Assign(src->Font());
  labelType_ = src->labelType_;
  logarithmic_ = src->logarithmic_;
  minTicks_ = src->minTicks_;
  minRange_ = src->minRange_;
  rangeLow_ = src->rangeLow_;
  rangeHigh_ = src->rangeHigh_;
  shortTicks_ = src->shortTicks_;
  scaleInscript_ = src->scaleInscript_;
  scalePosHoriz_ = src->scalePosHoriz_;
  scalePosVert_ = src->scalePosVert_;
  userTickText_ = src->userTickText_;
  visible_ = src->visible_;
  // The placement of a horizontal axis means nothing to a vertical one, so it is copied only
  // between like orientations.
  if (Horizontal() == src->Horizontal())
    placement_ = src->placement_;
  OnChange = std::move(onChange);
  Changed();
}

void TScalePropsHoriz::SetScaleLocation(TScaleLocationHoriz value)
{
  // The mapping runs opposite to the names: slTop stores sctXB. MirrorLayer's sctXB case sets a
  // large bottom margin, which keeps the scale near the plot's top edge.
  placement_ = value == slTop ? sctXB : sctXT;
  Changed();
}

void TScalePropsVert::SetScaleLocation(TScaleLocationVert value)
{
  // Likewise slRight stores sctYL, whose large left margin in MirrorLayer keeps the scale at the
  // plot's right edge.
  placement_ = value == slRight ? sctYL : sctYR;
  Changed();
}

// ---- Scales ----------------------------------------------------------------------------

// Made on a layer's first use, not with the chart: most charts show one or
// two of their sixteen layers, and a scale is a control with a font of its
// own (about 1.2 KB). Made later, a scale takes the settings it would have
// followed all along, since mirroring sets every one of them.
void TCustomDAdive::MakeLayerScales(int layer)
{
  const auto n = static_cast<std::size_t>(layer);
  // The x and y scales are made together, so the x slot alone tells whether the layer is built.
  if (xScales_[n] != nullptr)
    return;
  for (TScale** slot : {&xScales_[n], &yScales_[n]}) {
    auto* scale = new TScale(this);
    // These names are the ones FindComponent recognises to build a layer on demand.
    scale->SetName((slot == &xScales_[n] ? "RC_FScale_X_" : "RC_FScale_Y_") + IntToStr(layer));
    // The background stays the scale's own default, which is the chart's
    // WindColor at construction.
    scale->SetTransparent(true);
    scale->SetFrameStyle(fsNone);
    // scaleCanvas_ is whatever TargetScales last set, so a scale made later draws on the same
    // canvas as the others.
    scale->SetTargetCanvas(scaleCanvas_, 0, 0);
    // Re-raises the tick event with the chart, not the scale, as the sender.
    scale->OnScaleTickDrawn = [this](TObject*, TCanvas*& canvas, TScaleType type, double pos, int x, int y) {
      if (OnScaleTickDrawn)
        OnScaleTickDrawn(this, canvas, type, pos, x, y);
    };
    *slot = scale;
  }
}

TComponent* TCustomDAdive::FindComponent(const std::string& name) const
{
  for (const char* prefix : {"RC_FScale_X_", "RC_FScale_Y_"}) {
    const std::string_view p(prefix);
    // The name must be longer than the prefix, so "RC_FScale_X_" on its own matches nothing.
    if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0)
      continue;
    const std::string number = name.substr(p.size());
    // Only layers 2..kDAdiveLayers are built here. E.g. "RC_FScale_Y_3" builds layer 3 before the
    // base lookup, so the lookup then finds it.
    for (int n = 2; n <= kDAdiveLayers; ++n)
      if (number == IntToStr(n) && xScales_[static_cast<std::size_t>(n)] == nullptr)
        const_cast<TCustomDAdive*>(this)->MirrorLayer(n, true);
  }
  return TComponent::FindComponent(name);
}

void TCustomDAdive::TargetScales(TCanvas* canvas)
{
  // Stored so that scales made after this call target the same canvas.
  scaleCanvas_ = canvas;
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    for (TScale* scale : {xScales_[static_cast<std::size_t>(n)], yScales_[static_cast<std::size_t>(n)]})
      if (scale != nullptr)
        scale->SetTargetCanvas(canvas, 0, 0);
  }
}

// A scale never made is hidden, and a hidden scale draws nothing.
void TCustomDAdive::PaintScales()
{
  for (const auto* scales : {&xScales_, &yScales_})
    for (int n = 1; n <= kDAdiveLayers; ++n)
      if (TScale* scale = (*scales)[static_cast<std::size_t>(n)])
        scale->ForceRepaint();
}

void TCustomDAdive::MirrorLayer(int layer, bool make)
{
  const auto n = static_cast<std::size_t>(layer);
  if (xScales_[n] == nullptr) {
    // Unless make is set, a layer whose two axes are both hidden stays unbuilt. Once built, a
    // layer is mirrored on every call.
    if (!make && !xProps_[n]->Visible() && !yProps_[n]->Visible())
      return;
    MakeLayerScales(layer);
  }
  // Each scale covers the whole chart and is placed through its margins. With h 300, marginTop_ 24
  // and pos 0, sctXB gets a bottom margin of 275, so its edge is at y 25. A positive pos moves the
  // scale further out from the plot.
  const int w = Width();
  const int h = Height();
  const auto mirror = [&](TScale& scale, const TScaleProps& props) {
    // Suspended while some twenty settings change; it is resumed once they are all in.
    scale.SuspendRepaint(true);
    scale.SetBounds(0, 0, w, h);
    scale.SetScaleType(props.Placement());
    const int pos = props.ScalePos();
    switch (props.Placement()) {
      case sctXB: scale.SetMarginBottom(pos + h - marginTop_ - 1); break;
      case sctXT: scale.SetMarginTop(pos + h - marginBottom_ - shadowWidth_); break;
      case sctYL: scale.SetMarginLeft(pos + w - marginRight_ - shadowWidth_); break;
      case sctYR: scale.SetMarginRight(pos + w - marginLeft_ - 1); break;
    }
    // The side across the axis follows the plot area, with the shadow added on the right or bottom
    // side.
    if (props.Placement() == sctXB || props.Placement() == sctXT) {
      scale.SetMarginLeft(marginLeft_);
      scale.SetMarginRight(marginRight_ + shadowWidth_ - 1);
    } else {
      scale.SetMarginTop(marginTop_);
      scale.SetMarginBottom(marginBottom_ + shadowWidth_ - 1);
    }
    scale.SetRangeLow(props.RangeLow());
    scale.SetRangeHigh(props.RangeHigh());
    scale.SetLogarithmic(props.Logarithmic());
    scale.SetVisible(props.Visible());
    scale.SetCaption(props.Caption());
    scale.SetCaptionPosX(props.CaptionPosX());
    scale.SetCaptionPosY(props.CaptionPosY());
    scale.SetCaptionAlignment(props.CaptionAlignment());
    scale.SetCaptionAnchor(props.CaptionAnchor());
    scale.SetColorScale(props.ColorScale());
    scale.SetDecPlaces(props.DecPlaces());
    scale.SetLabelType(props.LabelType());
    scale.SetShortTicks(props.ShortTicks());
    scale.SetMinTicks(props.MinTicks());
    scale.SetScaleInscript(props.ScaleInscript());
    scale.SetUserTickText(props.UserTickText());
    scale.SetFont(props.Font());
    scale.SetDateFormat(props.DateFormat());
    scale.SuspendRepaint(false);
  };
  mirror(*xScales_[n], *xProps_[n]);
  mirror(*yScales_[n], *yProps_[n]);
}

void TCustomDAdive::MirrorScales()
{
  for (int n = 1; n <= kDAdiveLayers; ++n)
    MirrorLayer(n);
}

namespace {

// One row per TrcLayout value, which SetStandardLayout indexes: plot margins in left, right, top,
// bottom order, then the chart caption's offset, alignment and horizontal anchor.
struct TLayoutRow {
  int margins[4];
  int captionX, captionY;
  TAlignment captionAlignment;
  TCaptionAnchorHoriz anchorHoriz;
};

// Caption settings, scale offset (pos) and visibility for one layer's axis. far picks the top or
// right side in SetStandardLayout.
struct TScaleCaption {
  int x, y;
  TAlignment alignment;
  TScaleUnitAnchor anchor;
  int pos;
  bool visible;
  bool far;  // top or right
};

constexpr TLayoutRow kLayouts[] = {
    {{50, 20, 20, 40}, 0, -16, taRightJustify, cahChartRight},
    {{100, 20, 24, 40}, 0, -16, taRightJustify, cahChartRight},
    {{150, 20, 24, 40}, 0, -16, taRightJustify, cahChartRight},
    {{200, 20, 24, 40}, 0, -16, taRightJustify, cahChartRight},
    {{50, 50, 24, 40}, 0, -20, taCenter, cahChartCenter},
    {{100, 20, 24, 70}, 0, -16, taRightJustify, cahChartRight},
    {{50, 50, 48, 40}, 0, -46, taCenter, cahChartCenter},
};

constexpr TScaleCaption kXHidden{10, 100, taCenter, uaSclCenter, 0, false, false};
constexpr TScaleCaption kYHidden{10, 100, taRightJustify, uaSclTopLft, 0, false, false};

// The x (axis 0) or y (axis 1) scale of layer 1..4 in a layout.
TScaleCaption LayoutScale(TrcLayout layout, int axis, int layer)
{
  // The default x scale: layer 1 along the bottom, every other layer hidden.
  const TScaleCaption xBottom{0, 22, taCenter, uaSclCenter, 0, true, false};
  if (axis == 0) {
    if (layout == rcl_X2Bottom_Y2Left && layer <= 2)
      return {-20, 7, taRightJustify, uaSclTopLft, layer == 1 ? 0 : 30, true, false};
    if (layout == rcl_X2Both_Y2Both && layer <= 2)
      return layer == 1 ? TScaleCaption{-20, 7, taRightJustify, uaSclTopLft, 0, true, false}
                        : TScaleCaption{-20, -24, taRightJustify, uaSclTopLft, 0, true, true};
    return layer == 1 ? xBottom : kXHidden;
  }
  // How many stacked left y scales each layout shows, indexed by layout. E.g. with an entry of 3,
  // layer 3 sits at pos 100 (50 per layer) and layer 4 is hidden.
  const int leftScales[] = {1, 2, 3, 4, 1, 2, 1};
  switch (layout) {
    case rcl_X1Bottom_Y1Left:
      return layer == 1 ? TScaleCaption{0, -16, taLeftJustify, uaSclTopLft, 0, true, false} : kYHidden;
    case rcl_X1Bottom_Y2Both:
      if (layer == 2)
        return {0, -23, taLeftJustify, uaSclTopLft, 0, true, true};
      break;
    case rcl_X2Both_Y2Both:
      if (layer == 1)
        return {0, -40, taRightJustify, uaSclTopLft, 0, true, false};
      if (layer == 2)
        return {0, -40, taLeftJustify, uaSclTopLft, 0, true, true};
      return {0, -23, taRightJustify, uaSclTopLft, 0, false, false};
    default: break;
  }
  if (layer > leftScales[layout])
    return kYHidden;
  return {0, -23, taRightJustify, uaSclTopLft, layout == rcl_X1Bottom_Y2Both ? 0 : 50 * (layer - 1), true, false};
}

}  // namespace

void TCustomDAdive::SetStandardLayout(TrcLayout layout)
{
  // Values past the last table row are ignored.
  if (layout > rcl_X2Both_Y2Both)
    return;
  standardLayout_ = layout;
  const TLayoutRow& row = kLayouts[layout];
  // The caller's suspension state is put back at the end rather than simply cleared.
  const bool suspended = suspended_;
  suspended_ = true;
  // The per-setting changes below are counted as one batch. propsDirty_ is then cleared because
  // MirrorScales pushes every setting anyway.
  ++propsBatch_;
  SetMarginLeft(row.margins[0]);
  SetMarginRight(row.margins[1]);
  SetMarginTop(row.margins[2]);
  SetMarginBottom(row.margins[3]);
  captionPosX_ = row.captionX;
  captionPosY_ = row.captionY;
  captionAlignment_ = row.captionAlignment;
  captionAnchorHoriz_ = row.anchorHoriz;
  captionAnchorVert_ = cavChartTop;
  const auto apply = [](TScaleProps& p, const TScaleCaption& c) {
    p.SetCaptionPosX(c.x);
    p.SetCaptionPosY(c.y);
    p.SetCaptionAlignment(c.alignment);
    p.SetCaptionAnchor(c.anchor);
    p.SetScalePos(c.pos);
    p.SetVisible(c.visible);
  };
  for (int n = 1; n <= 4; ++n) {
    TScalePropsHoriz& xs = *xProps_[static_cast<std::size_t>(n)];
    TScalePropsVert& ys = *yProps_[static_cast<std::size_t>(n)];
    const TScaleCaption xc = LayoutScale(layout, 0, n);
    const TScaleCaption yc = LayoutScale(layout, 1, n);
    xs.SetScaleLocation(xc.far ? slTop : slBottom);
    apply(xs, xc);
    ys.SetScaleLocation(yc.far ? slRight : slLeft);
    apply(ys, yc);
  }
  // Layers beyond the first four are always hidden by a standard layout.
  for (int n = 5; n <= kDAdiveLayers; ++n) {
    xProps_[static_cast<std::size_t>(n)]->SetVisible(false);
    yProps_[static_cast<std::size_t>(n)]->SetVisible(false);
  }
  --propsBatch_;
  propsDirty_ = false;
  // Mirroring comes after all props are set, so each scale takes the final settings. Hidden,
  // never-built layers stay unbuilt.
  MirrorScales();
  CalcCoefficients();
  SuspendRepaint(suspended);
}

}  // namespace vrk

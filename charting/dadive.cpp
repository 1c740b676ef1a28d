/*
 * Builds, sizes and tears down the layered chart, and implements its layer, label, mapping and
 * look settings. Each layer's x and y settings objects report changes through OnChange to
 * PropsChanged. That mirrors the scales, runs JointStep for every layer and recomputes coef_ with
 * CalcCoefficients. WorldToScreen, WorldToScreenF and ScreenToWorld read coef_. Look setters store
 * their value and call RepaintIfAuto, which paints only with AutoRedraw or at design time, and
 * never while suspended_. suspended_ starts true, and ResumeUnpainted lets the chart paint.
 * propsBatch_ defers PropsChanged and MarginsChanged so that a batch of changes is handled once at
 * its end.
 */
#include "charting/dadive.h"

#include <algorithm>
#include <cmath>

#include "base/stringl.h"
#include "base/vrkcolors.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

#include "charting/dadive_p.h"

namespace vrk {

// ---- Construction ----------------------------------------------------------------------

TCustomDAdive::TCustomDAdive(TComponent* owner)
    : TCustomControl(owner),
      items_(std::make_shared<TDAdiveItems>()),
      backGroundImg_(std::make_unique<TBakGndImg>()),
      picture_(std::make_unique<TDAdiveBackground>()),
      dataBmp_(std::make_unique<TBitmap>()),
      ctrlBmp_(std::make_unique<TBitmap>()),
      jointLayers_(std::make_unique<TJointLayers>()),
      mouse_(std::make_unique<TDAdiveMouse>()),
      stream_(std::make_unique<TDAdiveStream>())
{
  // Paint covers the whole picture, so the platform need not clear it first.
  SetControlStyle(ControlStyle() | csOpaque);
  // A stop of the keyboard's round, for its keys and for screen readers.
  SetTabStop(true);
  // Every layer and class starts visible, and only layer 1 follows the mouse. The arrays have
  // kDAdiveLayers + 1 entries so that layer numbers 1..16 index them directly.
  layerVisible_.fill(true);
  classVisible_.fill(true);
  mouseControlled_[1] = true;
  // Square pixels: the platform's screens report equal aspects.
  aspectX_ = aspectY_ = picture_->bitmap.Canvas()->PixelsPerInch();

  // One handler, shared by the crosshairs, the background image and the joint layers, so that a
  // change in any of them repaints when AutoRedraw allows.
  const auto onChange = [this](TObject*) { RepaintIfAuto(); };
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    xProps_[n] = std::make_unique<TScalePropsHoriz>();
    yProps_[n] = std::make_unique<TScalePropsVert>();
    // Layer n takes entry n - 1 of PredefinedColors for both of its axes.
    xProps_[n]->colorScale_ = PredefinedColors[static_cast<std::size_t>(n - 1)];
    yProps_[n]->colorScale_ = PredefinedColors[static_cast<std::size_t>(n - 1)];
  }
  // Scales made now, and any made later, draw onto the control bitmap's canvas.
  scaleCanvas_ = ctrlBmp_->Canvas();
  // Only layer 1's scales are made here. SetCurrentLayer makes another layer's scales when it
  // first becomes current.
  MakeLayerScales(1);
  for (int n = 1; n <= kDAdiveCrossHairs; ++n) {
    crossHairs_[n] = std::make_unique<TCrossHair>();
    TCrossHair& c = *crossHairs_[n];
    c.SetCrossHLayer(n);
    c.SetCrossHColor(clBlack);
    c.SetCrossHMode(chOff);
    c.SetCrossHLineType(psSolid);
    c.SetCrossHLineWid(1);
    c.OnChange = onChange;
  }
  backGroundImg_->OnChange = onChange;
  jointLayers_->OnChange = onChange;
  // A newly joined layer copies its x range from its x controller and its y range from its y
  // controller. It passes false twice, so no zoom history entry is added and no limits are
  // applied.
  jointLayers_->onJoined_ = [this](int n) {
    const TScaleProps& xc = *LayerXProps(jointLayers_->XControlledBy(n));
    const TScaleProps& yc = *LayerYProps(jointLayers_->YControlledBy(n));
    ApplyLayerRange(n, xc.RangeLow(), yc.RangeLow(), xc.RangeHigh(), yc.RangeHigh(), false, false);
  };
  // The four named cursor resources go into screen cursor slots 1..4, in the order listed.
  static const char* const kCursors[] = {"CURHAND", "CURZOOMW", "CURZOOMD", "CURZOOMP"};
  for (int n = 1; n <= 4; ++n)
    Screen().SetCursors(n, LoadCursorResource(kCursors[n - 1]));

  // Calls the base SetBounds directly, bypassing this class's override with its minimum size and
  // rescaling. SetStandardLayout below computes the mirroring and coefficients.
  TCustomControl::SetBounds(Left(), Top(), 280, 200);
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    // While a stored form is being read, loading_ stays true until Loaded clears it.
    if (!IsLoading()) {
      xProps_[n]->loading_ = false;
      yProps_[n]->loading_ = false;
    }
    // The handlers are hooked only now. From here on, every settings change runs PropsChanged,
    // including those made by SetStandardLayout.
    xProps_[n]->OnChange = [this](TObject*) { PropsChanged(); };
    yProps_[n]->OnChange = [this](TObject*) { PropsChanged(); };
  }
  // Mirrors the scales and sets the coefficients.
  SetStandardLayout(rcl_X1Bottom_Y1Left);
  // The first zoom history slot holds the starting ranges. A chart being loaded skips this.
  if (!IsLoading())
    RecordZoomHistory();
}

TCustomDAdive::~TCustomDAdive()
{
  // Nobody may keep pointing at a chart that is gone: a sharer leaves its
  // group, an owner leaves each sharer a list of its own.
  LeaveGroup();
  // Each sharer gets its own copy of this chart's items and stops pointing at it.
  for (TCustomDAdive* sharer : sharers_) {
    sharer->owner_ = nullptr;
    sharer->items_ = std::make_shared<TDAdiveItems>(*items_);
  }
  sharers_.clear();
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    // Unhooked so that a settings change during teardown cannot reach PropsChanged.
    xProps_[n]->OnChange = nullptr;
    yProps_[n]->OnChange = nullptr;
  }
  // The scales are owned components and go with the chart; they must not
  // call back into a chart half torn down.
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    for (TScale* scale : {xScales_[n], yScales_[n]}) {
      if (scale == nullptr)
        continue;
      scale->OnScaleTickDrawn = nullptr;
      scale->SetTargetCanvas(nullptr, 0, 0);
    }
  }
}

// Once the stored properties are read, the settings leave loading mode. The mirroring and
// coefficients that CalcCoefficients skipped while loading are then done, and the chart paints.
void TCustomDAdive::Loaded()
{
  TCustomControl::Loaded();
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    xProps_[n]->loading_ = false;
    yProps_[n]->loading_ = false;
  }
  MirrorScales();
  CalcCoefficients();
  Repaint();
}

void TCustomDAdive::SetBounds(int left, int top, int width, int height)
{
  // The previous flag is saved so that the nested steps paint nothing and the caller's suspended
  // state comes back afterwards.
  const bool suspended = suspended_;
  suspended_ = true;
  // The data area keeps at least 20 pixels of height and 80 of width. Example: margins 20 and 40
  // with no shadow give a height of at least 80; margins 50 and 20 give a width of at least 150.
  height = std::max(height, marginTop_ + marginBottom_ + shadowWidth_ + 20);
  width = std::max(width, marginLeft_ + shadowWidth_ + marginRight_ + 80);
  // This first call lets MakeIsometric and MirrorScales see the new Width and Height.
  TCustomControl::SetBounds(left, top, width, height);
  if (isometric_)
    MakeIsometric();
  MirrorScales();
  TCustomControl::SetBounds(left, top, width, height);
  CalcCoefficients();
  suspended_ = suspended;
}

TDAdive::TDAdive(TComponent* owner) : TCustomDAdive(owner)
{
  // There is no window to wait for: the chart may paint from now on.
  ResumeUnpainted();
}

// A chart made and sized before it is shown paints nothing and holds no
// bitmaps until then.
void TCustomDAdive::ResumeUnpainted()
{
  // Does nothing when painting is already running.
  if (!suspended_)
    return;
  // The hook runs while the chart is still suspended, so anything it changes does not paint. The
  // flag then clears and Invalidate requests a single paint.
  RepaintResuming();
  suspended_ = false;
  Invalidate();
}

TBitmap* TCustomDAdive::ControlBitmap()
{
  // Only the first request paints a stale picture; later calls return the bitmap as it is.
  if (!pictureAsked_) {
    pictureAsked_ = true;
    PaintIfStale();
  }
  return TCustomControl::ControlBitmap();
}

// ---- Layers and classes ----------------------------------------------------------------

void TCustomDAdive::SetCurrentLayer(int layer)
{
  // Layer numbers outside 1..16 leave the current layer unchanged.
  if (layer < 1 || layer > kDAdiveLayers)
    return;
  currentLayer_ = layer;
  // The grid reads the current layer's scales.
  if (xScales_[static_cast<std::size_t>(layer)] == nullptr)
    MirrorLayer(layer, true);
}

bool TCustomDAdive::LayerVisible(int layer) const
{
  // Out-of-range layers, such as 0 or 17, report false rather than indexing the array.
  return layer >= 1 && layer <= kDAdiveLayers && layerVisible_[static_cast<std::size_t>(layer)];
}

void TCustomDAdive::SetLayerVisible(int layer, bool visible)
{
  if (layer >= 1 && layer <= kDAdiveLayers)
    layerVisible_[static_cast<std::size_t>(layer)] = visible;
}

// A uint8_t index covers 0..255, which is exactly the array's size, so no range check is needed.
void TCustomDAdive::SetClassVisible(std::uint8_t classNo, bool visible) { classVisible_[classNo] = visible; }

bool TCustomDAdive::LayerMouseControlled(int layer) const
{
  return layer >= 1 && layer <= kDAdiveLayers && mouseControlled_[static_cast<std::size_t>(layer)];
}

void TCustomDAdive::SetLayerMouseControlled(int layer, bool controlled)
{
  if (layer >= 1 && layer <= kDAdiveLayers)
    mouseControlled_[static_cast<std::size_t>(layer)] = controlled;
}

TScalePropsHoriz* TCustomDAdive::LayerXProps(int n) const
{
  // Out-of-range numbers fall back to layer 1. For example, LayerXProps(0) and LayerXProps(17)
  // both return layer 1's x settings.
  return xProps_[static_cast<std::size_t>(n >= 1 && n <= kDAdiveLayers ? n : 1)].get();
}

TScalePropsVert* TCustomDAdive::LayerYProps(int n) const
{
  return yProps_[static_cast<std::size_t>(n >= 1 && n <= kDAdiveLayers ? n : 1)].get();
}

TCrossHair* TCustomDAdive::CrossHair(int index) const
{
  if (index < 1 || index > kDAdiveCrossHairs)
    throw EVRKDAdiveError("Component \"" + Name() + "\": invalid index into CrossHair array");
  return crossHairs_[static_cast<std::size_t>(index)].get();
}

TTextLabel* TCustomDAdive::GetTextLabel(int index) const
{
  if (index < 1 || index > kDAdiveTextLabels)
    throw EVRKDAdiveError("Component \"" + Name() + "\": invalid index into TextLabel array");
  // const_cast is needed because TextLabelAt may create the label on first access.
  return &const_cast<TCustomDAdive*>(this)->TextLabelAt(index);
}

// Made on first use: a chart places a few of its thirty labels, if any.
TTextLabel& TCustomDAdive::TextLabelAt(int index)
{
  // A label slot stays null until it is asked for. A fresh label is hidden, in mode tlOff, at (0,
  // 0) on layer 1.
  auto& slot = labels_[static_cast<std::size_t>(index)];
  if (slot != nullptr)
    return *slot;
  slot = std::make_unique<TTextLabel>();
  TTextLabel& l = *slot;
  l.SetTxtLblPosX(0);
  l.SetTxtLblPosY(0);
  l.SetTxtLblLayer(1);
  l.SetTxtLblScreenPos(tlamBoth);
  l.SetTxtLblAlignment(taCenter);
  l.SetTxtLblVertAlignment(vaBottom);
  l.SetTxtLblColorBkg(clWhite);
  l.SetTxtLblColorBrd(clBlack);
  l.SetTxtLblShadowDx(3);
  l.SetTxtLblShadowDy(3);
  l.SetTxtLblColorShadow(0x808080);
  l.SetTxtLblTranspar(false);
  l.SetTxtLblCaption("");
  // The font a label made with the chart copied: the chart's own then, a fresh one.
  const TFont font;
  l.SetTxtLblFont(&font);
  l.SetTxtLblVisible(false);
  l.SetTxtLblMode(tlOff);
  l.OnChange = [this](TObject*) { RepaintIfAuto(); };
  return l;
}

int TCustomDAdive::PlaceTextLabel(double x, double y, TColor color, const std::string& caption, int templ)
{
  int index = 0;
  // Takes the first slot that was never made or whose label is in mode tlOff. The result is 0 when
  // all thirty are in use.
  for (int n = 1; n <= kDAdiveTextLabels && index == 0; ++n)
    if (labels_[static_cast<std::size_t>(n)] == nullptr || labels_[static_cast<std::size_t>(n)]->Mode() == tlOff)
      index = n;
  if (index == 0)
    return 0;
  TTextLabel& l = TextLabelAt(index);
  const TNotifyEvent onChange = l.OnChange;
  l.OnChange = nullptr;  // one repaint at the end, not one per setting
  l.SetTxtLblPosX(x);
  l.SetTxtLblPosY(y);
  l.SetTxtLblLayer(currentLayer_);
  // A template 1..30 gives its look. TextLabelAt creates the template with defaults if it was
  // never made. A template in mode tlOff still yields tlsimple.
  if (templ >= 1 && templ <= kDAdiveTextLabels) {
    const TTextLabel& t = TextLabelAt(templ);
    l.SetTxtLblScreenPos(t.AttachToData());
    l.SetTxtLblAlignment(t.Alignment());
    l.SetTxtLblShadowDx(t.ShadowDx());
    l.SetTxtLblShadowDy(t.ShadowDy());
    l.SetTxtLblColorShadow(t.ColorShadow());
    l.SetTxtLblColorBkg(t.ColorBkg());
    l.SetTxtLblColorBrd(t.ColorBorder());
    l.SetTxtLblTranspar(t.Transparent());
    l.SetTxtLblMode(t.Mode() == tlOff ? tlsimple : t.Mode());
  } else {
    l.SetTxtLblScreenPos(tlamBoth);
    l.SetTxtLblAlignment(taCenter);
    l.SetTxtLblShadowDx(0);
    l.SetTxtLblShadowDy(0);
    l.SetTxtLblColorShadow(0x808080);
    l.SetTxtLblColorBkg(chartColor_);
    l.SetTxtLblColorBrd(chartFrameColor_);
    l.SetTxtLblTranspar(false);
    l.SetTxtLblMode(tlsimple);
  }
  l.SetTxtLblCaption(caption);
  l.Font()->SetColor(color);
  l.SetTxtLblVisible(true);
  // The handler is restored before Changed, so the label reports once after all its settings are
  // in place.
  l.OnChange = onChange;
  l.Changed();
  return index;
}

// ---- Mapping ---------------------------------------------------------------------------

int TCustomDAdive::DataWidth() const { return Width() - marginLeft_ - marginRight_ - shadowWidth_; }
// Example: height 200, margins 20 and 40, no shadow give a data height of 140.
int TCustomDAdive::DataHeight() const { return Height() - marginTop_ - marginBottom_ - shadowWidth_; }

namespace {

// k and d of pixel = k * v + d such that lo maps to pixLo and hi to pixHi.
void LinearMap(long double lo, long double hi, long double pixLo, long double pixHi, long double& k,
               long double& d)
{
  // Example: lo 0, hi 100, pixLo 40, pixHi 440 give k = 4 and d = 40, so 50 maps to 240. A zero,
  // infinite or NaN span gives k = 0 and puts every value in the middle.
  const long double span = hi - lo;
  if (span == 0 || !std::isfinite(span)) {
    // A degenerate range puts everything in the middle rather than dividing by zero.
    k = 0;
    d = (pixLo + pixHi) / 2;
    return;
  }
  k = (pixHi - pixLo) / span;
  d = (pixLo * hi - pixHi * lo) / span;
}

}  // namespace

void TCustomDAdive::CalcCoefficients()
{
  // Skipped while loading. Loaded calls it once the stored ranges are in.
  if (IsLoading())
    return;
  const int w = Width();
  const int h = Height();
  const int a = DataWidth();
  const int b = DataHeight();
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    Coefficients& c = coef_[static_cast<std::size_t>(n)];
    const TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
    const TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
    // A logarithmic axis is mapped linearly in natural-log space.
    const auto axisValue = [](const TScaleProps& s, double v) -> long double {
      return s.Logarithmic() ? std::log(static_cast<long double>(v)) : static_cast<long double>(v);
    };
    // A data area with no width puts every x at the control's horizontal middle, with kx 0.
    if (a <= 0) {
      c.kx = 0;
      c.dx = w / 2.0L;
    } else {
      LinearMap(axisValue(xs, xs.RangeLow()), axisValue(xs, xs.RangeHigh()), marginLeft_,
                w - marginRight_ - shadowWidth_, c.kx, c.dx);
    }
    if (b <= 0) {
      c.ky = 0;
      c.dy = h / 2.0L;
    } else {
      // The y low end maps to the bottom edge and the high end to marginTop, so ky is negative for
      // an ascending range. Example: height 200 and margins 20 and 40 send the low end to 160 and
      // the high end to 20.
      LinearMap(axisValue(ys, ys.RangeLow()), axisValue(ys, ys.RangeHigh()), h - marginBottom_ - shadowWidth_,
                marginTop_, c.ky, c.dy);
    }
  }
}

void TCustomDAdive::WorldToScreen(int layer, double x, double y, int& xPix, int& yPix) const
{
  const auto n = static_cast<std::size_t>(ClampLayer(layer));
  const Coefficients& c = coef_[n];
  const TScaleProps& xs = *xProps_[n];
  const TScaleProps& ys = *yProps_[n];
  // The last AxisMap field is the same per-direction edge that WorldToScreenF's position uses for
  // log values: 0 or Width for x, and Height or 0 for y, depending on whether the range ascends.
  xPix = AxisMap{c.kx, c.dx, xs.Logarithmic(), xs.RangeHigh() >= xs.RangeLow() ? 0 : Width()}.Pixel(x);
  yPix = AxisMap{c.ky, c.dy, ys.Logarithmic(), ys.RangeHigh() >= ys.RangeLow() ? Height() : 0}.Pixel(y);
}

void TCustomDAdive::WorldToScreenF(int layer, double x, double y, double& xPix, double& yPix) const
{
  const auto n = static_cast<std::size_t>(ClampLayer(layer));
  const Coefficients& c = coef_[n];
  const auto position = [](long double k, long double d, bool log, int low, double v) {
    if (!log)
      return static_cast<double>(k * v + d);
    // On a log axis, values at or below kLogFloor are not logged. They go to the edge pixel passed
    // in as low.
    return v > kLogFloor ? static_cast<double>(k * std::log(static_cast<long double>(v)) + d) : low;
  };
  const TScaleProps& xs = *xProps_[n];
  const TScaleProps& ys = *yProps_[n];
  xPix = position(c.kx, c.dx, xs.Logarithmic(), xs.RangeHigh() >= xs.RangeLow() ? 0 : Width(), x);
  yPix = position(c.ky, c.dy, ys.Logarithmic(), ys.RangeHigh() >= ys.RangeLow() ? Height() : 0, y);
}

void TCustomDAdive::ScreenToWorld(int layer, int xPix, int yPix, double& x, double& y) const
{
  const auto n = static_cast<std::size_t>(ClampLayer(layer));
  const Coefficients& c = coef_[n];
  const TScaleProps& xs = *xProps_[n];
  const TScaleProps& ys = *yProps_[n];
  // An empty data area has no scale to invert: the low end stands for it.
  if (c.kx == 0) {
    x = xs.RangeLow();
  } else {
    const long double v = (xPix - c.dx) / c.kx;
    x = static_cast<double>(xs.Logarithmic() ? std::exp(v) : v);
  }
  if (c.ky == 0) {
    y = ys.RangeLow();
  } else {
    const long double v = (yPix - c.dy) / c.ky;
    y = static_cast<double>(ys.Logarithmic() ? std::exp(v) : v);
  }
}

// ---- Look --------------------------------------------------------------------------

void TCustomDAdive::RepaintIfAuto()
{
  // A suspended chart paints nothing; it stays stale for the resumption.
  if ((autoRedraw_ || IsDesigning()) && !suspended_)
    Repaint();
}

namespace {

template <typename T>
void Store(T& field, T value)
{
  field = value;
}

}  // namespace

void TCustomDAdive::SetMarginLeft(int value)
{
  // Like the other three margins, this only stores the value and leaves the rest to
  // MarginsChanged.
  marginLeft_ = value;
  MarginsChanged();
}

void TCustomDAdive::SetMarginRight(int value)
{
  marginRight_ = value;
  MarginsChanged();
}

void TCustomDAdive::SetMarginTop(int value)
{
  marginTop_ = value;
  MarginsChanged();
}

void TCustomDAdive::SetMarginBottom(int value)
{
  marginBottom_ = value;
  MarginsChanged();
}

void TCustomDAdive::SetShadowWidth(int value)
{
  // Example: 40 becomes 32 and -5 becomes 0. Unlike the margins, the shadow ignores isometry and
  // batches.
  shadowWidth_ = std::clamp(value, 0, 32);
  FollowDataBitmap();
  MirrorScales();
  CalcCoefficients();
  RepaintIfAuto();
}

// The data bitmap is made by the first picture; until then there is nothing to size.
void TCustomDAdive::FollowDataBitmap()
{
  // The bitmap is resized only once it has contents.
  if (!dataBmp_->Empty())
    SizeDataBitmap(false);
}

void TCustomDAdive::MarginsChanged()
{
  FollowDataBitmap();
  // The isometric ranges follow every margin change, even inside a batch.
  if (isometric_)
    MakeIsometric();
  // A layout sets all four margins and mirrors the scales once at the end.
  if (propsBatch_ > 0)
    return;
  MirrorScales();
  CalcCoefficients();
  RepaintIfAuto();
}

// Every settings object reports here. All scales follow, and the joined
// layers take their controllers' ranges again.
void TCustomDAdive::PropsChanged()
{
  // Inside a batch, the change is only noted. The code that ends the batch must call PropsChanged
  // itself.
  if (propsBatch_ > 0) {
    propsDirty_ = true;
    return;
  }
  const bool suspended = suspended_;
  // Suspended so that the mirroring and JointStep calls paint nothing. The single RepaintIfAuto
  // comes after the flag is restored.
  suspended_ = true;
  MirrorScales();
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    const TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
    const TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
    JointStep(n, xs.RangeLow(), ys.RangeLow(), xs.RangeHigh(), ys.RangeHigh(), false, false);
  }
  CalcCoefficients();
  suspended_ = suspended;
  RepaintIfAuto();
}

void TCustomDAdive::SetIsometric(bool value)
{
  isometric_ = value;
  // Turning isometry off only clears the flag and leaves the ranges as they are.
  if (!value)
    return;
  // Inside the batch, each SetRangeHigh's OnChange only marks the settings dirty. The dirty flag
  // is then dropped and PropsChanged runs once for all sixteen layers.
  ++propsBatch_;
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
    TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
    // The y low end stays put, and the high end moves so that the y span is IsometricHeight of the
    // x span.
    ys.SetRangeHigh(ys.RangeLow() + IsometricHeight(xs.RangeHigh() - xs.RangeLow()));
  }
  --propsBatch_;
  propsDirty_ = false;
  PropsChanged();
  RecordZoomHistory();
}


// Each generated setter stores its value unchecked and repaints when AutoRedraw allows.
#define VRK_DADIVE_REPAINT_WRITER(Setter, Type, field) \
  void TCustomDAdive::Setter(Type value)              \
  {                                                   \
    Store(field, value);                              \
    RepaintIfAuto();                                  \
  }

VRK_DADIVE_REPAINT_WRITER(SetShadowStyle, TShadowStyle, shadowStyle_)
VRK_DADIVE_REPAINT_WRITER(SetShadowColor, TColor, shadowColor_)
VRK_DADIVE_REPAINT_WRITER(SetShadowBakColor, TColor, shadowBakColor_)
VRK_DADIVE_REPAINT_WRITER(SetWindColor, TColor, windColor_)
VRK_DADIVE_REPAINT_WRITER(SetChartColor, TColor, chartColor_)
VRK_DADIVE_REPAINT_WRITER(SetChartFrameColor, TColor, chartFrameColor_)
VRK_DADIVE_REPAINT_WRITER(SetGridColor, TColor, gridColor_)
VRK_DADIVE_REPAINT_WRITER(SetGridStyle, GridStyleType, gridStyle_)
VRK_DADIVE_REPAINT_WRITER(SetCaption, const std::string&, caption_)
VRK_DADIVE_REPAINT_WRITER(SetCaptionPosX, int, captionPosX_)
VRK_DADIVE_REPAINT_WRITER(SetCaptionPosY, int, captionPosY_)
VRK_DADIVE_REPAINT_WRITER(SetCaptionAlignment, TAlignment, captionAlignment_)
VRK_DADIVE_REPAINT_WRITER(SetCaptionAnchorHoriz, TCaptionAnchorHoriz, captionAnchorHoriz_)
VRK_DADIVE_REPAINT_WRITER(SetCaptionAnchorVert, TCaptionAnchorVert, captionAnchorVert_)
VRK_DADIVE_REPAINT_WRITER(SetTextFontStyle, TFontStyles, textFontStyle_)
VRK_DADIVE_REPAINT_WRITER(SetTextBkStyle, TTextBkg, textBkStyle_)
VRK_DADIVE_REPAINT_WRITER(SetTextBkColor, TColor, textBkColor_)
VRK_DADIVE_REPAINT_WRITER(SetTextAlignment, TAlignment, textAlignment_)

#undef VRK_DADIVE_REPAINT_WRITER

void TCustomDAdive::SetGridDx(double value)
{
  // -3 and above are stored. Anything lower, for example -4, is ignored with no repaint.
  if (value < -3)
    return;
  gridDx_ = value;
  RepaintIfAuto();
}

void TCustomDAdive::SetGridDy(double value)
{
  // The same -3 lower bound as SetGridDx, applied to the y spacing.
  if (value < -3)
    return;
  gridDy_ = value;
  RepaintIfAuto();
}


}  // namespace vrk

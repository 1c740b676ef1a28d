// Appending to what is on screen: items added since the data bitmap was
// drawn whole are drawn onto it alone, as long as nothing else the picture
// depends on has changed. A live curve then costs its new segments per frame.
#include "charting/dadive.h"

#include "charting/dadive_p.h"

namespace vrk {

namespace {

// Draw-to and move-to only, with a thin solid pen: they leave no state but
// the pen's position, and lines going on from it light the pixels one
// polyline would. A dash pattern or a wide pen's joins follow the polyline.
bool Continues(const TDAdiveAttr& a)
{
  return (a.Kind == 3 || a.Kind == 8) && a.PenStyle == psSolid && a.LineWidth <= 1;
}

}  // namespace

// Everything besides the items that the data bitmap's pixels depend on.
std::vector<double> TCustomDAdive::PictureKey() const
{
  std::vector<double> key{double(dataBmp_->Width()), double(dataBmp_->Height()), dataBmp_->DevicePixelRatio(),
                          double(smooth_), double(Width()), double(Height()), double(marginLeft_),
                          double(marginTop_), double(chartColor_), double(lineWidth_),
                          // drawn under the items; their writers repaint, but not while suspended
                          double(chartFrameColor_), double(gridColor_), double(gridStyle_), gridDx_, gridDy_,
                          double(currentLayer_)};
  for (std::size_t n = 1; n <= kDAdiveLayers; ++n) {
    const Coefficients& k = coef_[n];
    const TScaleProps& xs = *xProps_[n];
    const TScaleProps& ys = *yProps_[n];
    key.insert(key.end(), {double(k.kx), double(k.dx), double(k.ky), double(k.dy), xs.RangeLow(), xs.RangeHigh(),
                           double(xs.Logarithmic()), ys.RangeLow(), ys.RangeHigh(), double(ys.Logarithmic()),
                           double(layerVisible_[n])});
  }
  for (bool shown : classVisible_)
    key.push_back(double(shown));
  return key;
}

void TCustomDAdive::NoteShown()
{
  TDAdivePicture& p = stream_->picture;
  p.valid = true;
  p.items = items_.get();
  p.size = items_->size();
  p.appended = items_->appended;
  p.key = PictureKey();
}

// False when the picture must be drawn whole: items went or changed, the
// view or its look changed, or something is drawn over the items (labels,
// OnDataRendered) that new segments would wrongly cover.
bool TCustomDAdive::ShowAppended()
{
  ItemsNeeded();
  TDAdivePicture& p = stream_->picture;
  const TDAdiveItems& list = *items_;
  if (!p.valid || p.items != &list || p.size == 0 || list.size() <= p.size ||
      list.size() - p.size != list.appended - p.appended)
    return false;
  if (OnBeforeRenderData || OnDataRendered)
    return false;
  for (int n = 1; n <= kDAdiveTextLabels; ++n) {
    const TTextLabel* l = labels_[static_cast<std::size_t>(n)].get();
    if (l != nullptr && l->Mode() != tlOff && l->Visible())
      return false;
  }
  // The pen must stand where the item before the new ones left it.
  const TDAdiveAttr& before = list.attrAt(p.size - 1);
  if (!Continues(before) || !classVisible_[before.ClassNo] || before.Layer < 1 ||
      before.Layer > kDAdiveLayers || !layerVisible_[before.Layer])
    return false;
  for (std::size_t r = list.runOf(p.size); r < list.runs.size(); ++r)
    if (!Continues(list.runAttr[r]))
      return false;
  FollowControlBitmap();
  if (PictureKey() != p.key)
    return false;
  // The frame round the data area is drawn over the items: the new ones
  // stay inside it. They go where the data area's pixels live.
  const int a = dataInPicture_ ? marginLeft_ : 0;
  const int b = dataInPicture_ ? marginTop_ : 0;
  TBitmap& target = dataInPicture_ ? *TCustomControl::ControlBitmap() : *dataBmp_;
  TCanvas& canvas = *target.Canvas();
  {
    const TDataAreaScope scope(canvas, Rect(a + 1, b + 1, a + DataWidth(), b + DataHeight()), {a, b});
    DrawAppended(canvas, a, b, p.size);
  }
  p.size = list.size();
  p.appended = list.appended;
  CrossHairsAndCopy(target, dataInPicture_ ? 0 : marginLeft_, dataInPicture_ ? 0 : marginTop_);
  return true;
}

}  // namespace vrk

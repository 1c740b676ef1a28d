#include "charting/dadive.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <numbers>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/stringl.h"
#include "base/univconst.h"
#include "base/vrkcolors.h"
#include "platform/clipbrd.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

namespace vrk {

// ---- Item list -------------------------------------------------------------------------

// The items, shared with the charts that show the same data. What every item
// has is kept per item: its first point and its mark (17 bytes). The
// attributes drawing reads are kept once per run of items that share them,
// with where each run starts. The rest (second point, frame, tag, text...),
// which the one-point kinds leave at their defaults, sits in a side table of
// only the items that set any of it, ordered by index. Drawing a long
// draw-to run then streams through 16 bytes per item, and a million points
// take about 17 MB. The arrays grow geometrically; `capacity` is the size
// counted in AllocSize steps that callers see.
struct TDAdiveXY {
  double X1 = 0;
  double Y1 = 0;
};

struct TDAdiveAttr {
  TColor Color = 0;
  TColor FillColor = 0;
  std::int32_t LineWidth = 0;
  std::uint8_t Kind = 0;
  std::uint8_t ClassNo = 0;
  std::uint8_t Layer = 0;
  std::uint8_t PenStyle = 0;
  friend bool operator==(const TDAdiveAttr&, const TDAdiveAttr&) = default;
};

struct TDAdiveCold {
  double X2 = 0;
  double Y2 = 0;
  TColor FrameColorDark = 0;
  TColor FrameColorLight = 0;
  std::int32_t Tag = 0;
  std::int32_t KindValue = 0;
  std::int32_t KindValue2 = 0;
  bool Transparent = false;
  TFrameStyle FrameStyle = fsNone;
  std::string Text;
  friend bool operator==(const TDAdiveCold&, const TDAdiveCold&) = default;
};

// An array of plain values that grows through realloc: a large block then
// grows in place or is remapped, not copied into fresh pages that the system
// must first supply, which is most of the cost of adding items one by one.
template <typename T>
class TDAdivePod {
  static_assert(std::is_trivially_copyable_v<T>);

public:
  TDAdivePod() = default;
  TDAdivePod(const TDAdivePod& other) { *this = other; }
  TDAdivePod& operator=(const TDAdivePod& other)
  {
    if (this != &other) {
      reserve(other.size_);
      if (other.size_ != 0)
        std::memcpy(data_, other.data_, other.size_ * sizeof(T));
      size_ = other.size_;
    }
    return *this;
  }
  TDAdivePod(TDAdivePod&& other) noexcept { swap(other); }
  TDAdivePod& operator=(TDAdivePod&& other) noexcept
  {
    TDAdivePod(std::move(other)).swap(*this);
    return *this;
  }
  ~TDAdivePod() { std::free(data_); }

  std::size_t size() const { return size_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

  void push_back(const T& value)
  {
    if (size_ == capacity_)
      reserve(capacity_ < 16 ? 16 : 2 * capacity_);
    data_[size_++] = value;
  }
  void pop_back() { --size_; }
  // Shrinks only.
  void resize(std::size_t n) { size_ = std::min(size_, n); }

  void swap(TDAdivePod& other) noexcept
  {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

private:
  void reserve(std::size_t n)
  {
    if (n <= capacity_)
      return;
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
      throw std::bad_alloc();
    void* grown = std::realloc(data_, n * sizeof(T));
    if (grown == nullptr)
      throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = n;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct TDAdiveItems {
  TDAdivePod<TDAdiveXY> xy;
  TDAdivePod<std::uint8_t> mark;
  std::vector<std::size_t> runs;     // first index of each run of equal attributes
  std::vector<TDAdiveAttr> runAttr;  // the attributes of each run
  std::vector<std::pair<std::size_t, TDAdiveCold>> cold;  // by item index, ascending
  int capacity = 0;

  std::size_t size() const { return xy.size(); }

  // Index of the run that holds item i.
  std::size_t runOf(std::size_t i) const
  {
    return static_cast<std::size_t>(std::upper_bound(runs.begin(), runs.end(), i) - runs.begin()) - 1;
  }
  // End of run r.
  std::size_t runEnd(std::size_t r) const { return r + 1 < runs.size() ? runs[r + 1] : size(); }

  const TDAdiveAttr& attrAt(std::size_t i) const { return runAttr[runOf(i)]; }

  const TDAdiveCold& coldAt(std::size_t i) const
  {
    static const TDAdiveCold none;
    const auto it = std::lower_bound(cold.begin(), cold.end(), i,
                                     [](const auto& entry, std::size_t index) { return entry.first < index; });
    return it != cold.end() && it->first == i ? it->second : none;
  }

  void push_back(const TDAdiveItem& it)
  {
    const TDAdiveAttr a{it.Color, it.FillColor, it.LineWidth, it.Kind, it.ClassNo,
                        static_cast<std::uint8_t>(it.Layer), static_cast<std::uint8_t>(it.PenStyle)};
    const std::size_t n = size();
    const bool newRun = n == 0 || !(runAttr.back() == a);
    // By the bits, so that -0 and NaN come back as they went in.
    const auto zero = [](double v) { return std::bit_cast<std::uint64_t>(v) == 0; };
    const bool hasCold = !zero(it.X2) || !zero(it.Y2) || it.FrameColorDark != 0 || it.FrameColorLight != 0 ||
                         it.Tag != 0 || it.KindValue != 0 || it.KindValue2 != 0 || it.Transparent ||
                         it.FrameStyle != fsNone || !it.Text.empty();
    try {
      if (newRun) {
        runs.push_back(n);
        runAttr.push_back(a);
      }
      if (hasCold)
        cold.emplace_back(n, TDAdiveCold{it.X2, it.Y2, it.FrameColorDark, it.FrameColorLight, it.Tag,
                                         it.KindValue, it.KindValue2, it.Transparent, it.FrameStyle, it.Text});
      xy.push_back({it.X1, it.Y1});
      mark.push_back(it.Mark);
    } catch (...) {
      xy.resize(n);
      mark.resize(n);
      if (hasCold && !cold.empty() && cold.back().first == n)
        cold.pop_back();
      if (newRun && !runs.empty() && runs.back() == n) {
        runs.pop_back();
        runAttr.resize(runs.size());
      }
      throw;
    }
  }

  TDAdiveItem operator[](std::size_t i) const
  {
    const TDAdiveAttr& a = attrAt(i);
    const TDAdiveCold& c = coldAt(i);
    TDAdiveItem it;
    it.X1 = xy[i].X1;
    it.Y1 = xy[i].Y1;
    it.X2 = c.X2;
    it.Y2 = c.Y2;
    it.Color = a.Color;
    it.FillColor = a.FillColor;
    it.FrameColorDark = c.FrameColorDark;
    it.FrameColorLight = c.FrameColorLight;
    it.PenStyle = static_cast<TPenStyle>(a.PenStyle);
    it.Tag = c.Tag;
    it.LineWidth = a.LineWidth;
    it.ClassNo = a.ClassNo;
    it.Kind = a.Kind;
    it.Layer = a.Layer;
    it.Transparent = c.Transparent;
    it.FrameStyle = c.FrameStyle;
    it.Text = c.Text;
    it.KindValue = c.KindValue;
    it.KindValue2 = c.KindValue2;
    it.Mark = mark[i];
    return it;
  }

  void pop_back()
  {
    xy.pop_back();
    mark.pop_back();
    const std::size_t n = size();
    if (!cold.empty() && cold.back().first == n)
      cold.pop_back();
    if (!runs.empty() && runs.back() == n) {
      runs.pop_back();
      runAttr.pop_back();
    }
  }

  // Keeps the items for which keep(index) holds, in their order.
  template <typename Keep>
  void filter(Keep keep)
  {
    const std::size_t n = size();
    std::vector<bool> kept(n);
    for (std::size_t i = 0; i < n; ++i)
      kept[i] = keep(i);
    std::vector<std::size_t> newRuns;
    std::vector<TDAdiveAttr> newAttr;
    std::size_t count = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      for (std::size_t i = runs[r]; i < runEnd(r); ++i) {
        if (!kept[i])
          continue;
        if (newAttr.empty() || !(newAttr.back() == runAttr[r])) {
          newRuns.push_back(count);
          newAttr.push_back(runAttr[r]);
        }
        xy[count] = xy[i];
        mark[count] = mark[i];
        ++count;
      }
    }
    // The side table follows the items it belongs to.
    std::size_t keptCold = 0;
    std::size_t rank = 0;  // kept items before cold[c]'s item
    std::size_t scanned = 0;
    for (std::size_t c = 0; c < cold.size(); ++c) {
      const std::size_t index = cold[c].first;
      for (; scanned < index; ++scanned)
        rank += kept[scanned] ? 1 : 0;
      if (!kept[index])
        continue;
      cold[keptCold] = {rank, std::move(cold[c].second)};
      ++keptCold;
    }
    cold.resize(keptCold);
    xy.resize(count);
    mark.resize(count);
    runs = std::move(newRuns);
    runAttr = std::move(newAttr);
  }

  void release()
  {
    TDAdivePod<TDAdiveXY>().swap(xy);
    TDAdivePod<std::uint8_t>().swap(mark);
    std::vector<std::size_t>().swap(runs);
    std::vector<TDAdiveAttr>().swap(runAttr);
    std::vector<std::pair<std::size_t, TDAdiveCold>>().swap(cold);
    capacity = 0;
  }
};

// Mouse drags, rubber bands and the zoom history.
struct TDAdiveMouse {
  int dragState = 0;  // 0 until the first move with the left button held
  TPoint captured;
  std::array<TRectDouble, kDAdiveLayers + 1> capturedRanges{};  // Left/Right x, Bottom/Top y
  int crossHair = 1;
  int label = 1;
  bool zooming = false;
  TPoint zoomStart;
  TPoint zoomLast;
  int selState = 0;  // 0 idle, 1 armed, 2 dragging, 3 done
  TPoint selStart;
  TPoint selEnd;
  TPoint selLast;
  double posX = 0;
  double posY = 0;
  std::array<std::array<TRectDouble, kDAdiveLayers + 1>, 17> history{};
  int historyIndex = 1;
  // The cursor the application gave the chart, shown again where no mouse action's cursor applies.
  bool actionCursor = false;
  TCursor ownCursor = crDefault;
};

// The decoded background picture, kept until its name or file changes.
struct TDAdiveBackground {
  TBitmap bitmap{10, 10};
  std::string name;
  std::filesystem::file_time_type stamp{};
  std::uintmax_t size = 0;
  bool loaded = false;
};

namespace {

constexpr double kLogFloor = 1e-100;
constexpr int kClipLimit = 30000;
constexpr int kPolylinePoints = 200;

int ClampLayer(int layer) { return std::clamp(layer, 1, kDAdiveLayers); }

// A world value to a pixel: rounded to a double, saturated and taken to the
// nearest integer (halves to even). NaN maps to 0.
int PixelOf(long double v)
{
  double d = static_cast<double>(v);
  if (d != d)
    return 0;
  d = std::clamp(d, -2147483647.0, 2147483647.0);
#if defined(__SSE2__)
  return _mm_cvtsd_si32(_mm_set_sd(d));  // the default rounding mode: halves to even
#else
  return static_cast<int>(std::nearbyint(d));
#endif
}

// One axis of one layer: pixel = k * v + d, v the value or its logarithm;
// values at or below 1e-100 on a logarithmic axis go to `low`.
struct AxisMap {
  long double k = 0;
  long double d = 0;
  bool log = false;
  int low = 0;

  int Pixel(double v) const
  {
    if (!log)
      return PixelOf(k * v + d);
    if (v > kLogFloor)
      return PixelOf(k * std::log(static_cast<long double>(v)) + d);
    return low;
  }
};

int ClipCoord(int v) { return std::clamp(v, -kClipLimit, kClipLimit); }

int Nint(double v) { return RoundInt(v); }

std::string FirstCharacters(const std::string& text, int count)
{
  std::size_t pos = 0;
  for (int n = 0; n < count && pos < text.size(); ++n) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
      ++pos;
  }
  return text.substr(0, pos);
}

std::vector<std::string> SplitLines(const std::string& s)
{
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = s.find('\n', start);
    lines.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos)
      return lines;
    start = nl + 1;
  }
}

bool RowCopyable(const TBitmap& a, const TBitmap& b)
{
  const TPixelFormat f = a.PixelFormat();
  return f == b.PixelFormat() && (f == pfDevice || f == pf32bit);
}

// src onto dst at (x, y) row by row: the pixels of a plain block transfer,
// without its per-pixel work. False when the bitmaps do not allow it.
bool CopyRows(TBitmap& dst, int x, int y, const TBitmap& src)
{
  TCanvas& canvas = *dst.Canvas();
  if (!RowCopyable(dst, src) || canvas.HasClip() || canvas.CopyMode() != cmSrcCopy)
    return false;
  const int from = std::max(0, -x);
  const int to = std::min(src.Width(), dst.Width() - x);
  if (to <= from)
    return true;
  for (int r = std::max(0, -y); r < src.Height() && y + r < dst.Height(); ++r)
    std::memcpy(dst.ScanLine(y + r) + 4 * (x + from), src.ScanLine(r) + 4 * from, 4 * static_cast<std::size_t>(to - from));
  return true;
}

// FillRect of a whole bitmap: one row through the canvas, copied to the others.
void FillBitmap(TBitmap& bitmap)
{
  TCanvas& canvas = *bitmap.Canvas();
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  if (w <= 0 || h <= 0)
    return;
  if (!RowCopyable(bitmap, bitmap) || canvas.HasClip()) {
    canvas.FillRect(Rect(0, 0, w, h));
    return;
  }
  canvas.FillRect(Rect(0, 0, w, 1));
  for (int r = 1; r < h; ++r)
    std::memcpy(bitmap.ScanLine(r), bitmap.ScanLine(0), 4 * static_cast<std::size_t>(w));
}

TRect Ordered(int x1, int y1, int x2, int y2)
{
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

}  // namespace

// ---- TScaleProps -----------------------------------------------------------------------

TScaleProps::TScaleProps() : dateFormat_(std::make_unique<TDTLabel>()), font_(std::make_unique<TFont>())
{
  TDTLabel& d = *dateFormat_;
  d.SetTimeFormat(tfHHMMSS);
  d.SetDateSeparator('-');
  d.SetTimeSeparator(':');
  d.SetYearLength(ylYYYY);
  d.SetMonthName(true);
  d.SetDateForTime(dtOnePerDay);
  d.SetDAteOrder(doDDMMYY);
  d.OnChange = [this](TObject*) { Changed(); };
  font_->OnChange = [this](TObject*) { Changed(); };
}

TScaleProps::~TScaleProps()
{
  dateFormat_->OnChange = nullptr;
  font_->OnChange = nullptr;
}

void TScaleProps::Changed()
{
  if (OnChange)
    OnChange(this);
}

namespace {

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
  StoreAndFire(decPlaces_, std::clamp(value, -3, 12), *this, &TScaleProps::Changed);
}

void TScaleProps::SetDateFormat(const TDTLabel* value)
{
  // A copy, not the caller's object: the settings own their date format.
  if (value != nullptr && value != dateFormat_.get())
    dateFormat_->Assign(value);  // fires OnChange through the owned object
}

void TScaleProps::SetFont(const TFont* value)
{
  if (value != nullptr && value != font_.get())
    font_->Assign(value);
}

void TScaleProps::SetLabelType(TFigType value)
{
  labelType_ = value;
  if (value == ftDateTime)
    logarithmic_ = false;
  if (value == ftTime)
    decPlaces_ = 4;
  Changed();
}

int TScaleProps::ScalePos() const { return Horizontal() ? scalePosHoriz_ : scalePosVert_; }

void TScaleProps::SetScalePos(int value)
{
  (Horizontal() ? scalePosHoriz_ : scalePosVert_) = value;
  Changed();
}

void TScaleProps::SetRangeLow(double value)
{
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
  if (value <= kLogFloor)
    return;
  minRange_ = value;
  if (std::fabs(rangeHigh_ - rangeLow_) >= value)
    return;
  const double mid = (rangeLow_ + rangeHigh_) / 2;
  rangeLow_ = mid - value / 2;
  rangeHigh_ = mid + value / 2;
  Changed();
}

void TScaleProps::SetLogarithmic(bool value)
{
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
  dateFormat_->Assign(src->dateFormat_.get());
  decPlaces_ = src->decPlaces_;
  font_->Assign(src->font_.get());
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
  if (Horizontal() == src->Horizontal())
    placement_ = src->placement_;
  OnChange = std::move(onChange);
  Changed();
}

void TScalePropsHoriz::SetScaleLocation(TScaleLocationHoriz value)
{
  placement_ = value == slTop ? sctXB : sctXT;
  Changed();
}

void TScalePropsVert::SetScaleLocation(TScaleLocationVert value)
{
  placement_ = value == slRight ? sctYL : sctYR;
  Changed();
}

// ---- TBakGndImg ------------------------------------------------------------------------

void TBakGndImg::Changed()
{
  if (OnChange)
    OnChange(this);
}

void TBakGndImg::SetName(const std::string& value)
{
  name_ = includePath_ ? value : std::filesystem::path(value).filename().string();
  Changed();
}

void TBakGndImg::SetIncludePath(bool value)
{
  includePath_ = value;
  if (!value)
    name_ = std::filesystem::path(name_).filename().string();
  Changed();
}

void TBakGndImg::SetFillMode(TBkgFill value)
{
  fillMode_ = value;
  Changed();
}

void TBakGndImg::SetAreaMode(TBGAreaMode value)
{
  areaMode_ = value;
  Changed();
}

void TBakGndImg::SetAreaColor(TColor value)
{
  areaColor_ = value;
  Changed();
}

void TBakGndImg::SetAreaLeft(double value)
{
  areaLeft_ = value;
  Changed();
}

void TBakGndImg::SetAreaRight(double value)
{
  areaRight_ = value;
  Changed();
}

void TBakGndImg::SetAreaTop(double value)
{
  areaTop_ = value;
  Changed();
}

void TBakGndImg::SetAreaBottom(double value)
{
  areaBottom_ = value;
  Changed();
}

// ---- TJointLayers ----------------------------------------------------------------------

TJointLayers::TJointLayers()
{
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
  if (controller < 1 || controller > kDAdiveLayers)
    throw EVRKDAdiveError("Destination layer " + IntToStr(controller) + " is out of range");
  const auto c = static_cast<std::size_t>(controller);
  if (c == n) {
    map[n] = static_cast<int>(n);
    return;
  }
  if (map[c] != controller)
    throw EVRKDAdiveError("Destination layer " + IntToStr(controller) + " is already joined");
  std::string joiners;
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
  other->x_ = x_;
  other->y_ = y_;
  if (OnChange)
    OnChange(const_cast<TJointLayers*>(this));
}

// ---- Construction ----------------------------------------------------------------------

TCustomDAdive::TCustomDAdive(TComponent* owner)
    : TCustomControl(owner),
      items_(std::make_shared<TDAdiveItems>()),
      backGroundImg_(std::make_unique<TBakGndImg>()),
      picture_(std::make_unique<TDAdiveBackground>()),
      dataBmp_(std::make_unique<TBitmap>()),
      ctrlBmp_(std::make_unique<TBitmap>()),
      jointLayers_(std::make_unique<TJointLayers>()),
      mouse_(std::make_unique<TDAdiveMouse>())
{
  // Paint covers the whole picture, so the platform need not clear it first.
  SetControlStyle(ControlStyle() | csOpaque);
  layerVisible_.fill(true);
  classVisible_.fill(true);
  mouseControlled_[1] = true;
  // Square pixels: the platform's screens report equal aspects.
  aspectX_ = aspectY_ = picture_->bitmap.Canvas()->PixelsPerInch();

  const auto onChange = [this](TObject*) { RepaintIfAuto(); };
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    xProps_[n] = std::make_unique<TScalePropsHoriz>();
    yProps_[n] = std::make_unique<TScalePropsVert>();
    xProps_[n]->colorScale_ = PredefinedColors[static_cast<std::size_t>(n - 1)];
    yProps_[n]->colorScale_ = PredefinedColors[static_cast<std::size_t>(n - 1)];
    for (TScale** slot : {&xScales_[n], &yScales_[n]}) {
      auto* scale = new TScale(this);
      scale->SetName((slot == &xScales_[n] ? "RC_FScale_X_" : "RC_FScale_Y_") + IntToStr(n));
      scale->SetTransparent(true);
      scale->SetFrameStyle(fsNone);
      scale->SetColorBackGnd(windColor_);
      scale->SetTargetCanvas(ctrlBmp_->Canvas(), 0, 0);
      scale->OnScaleTickDrawn = [this](TObject*, TCanvas*& canvas, TScaleType type, double pos, int x, int y) {
        if (OnScaleTickDrawn)
          OnScaleTickDrawn(this, canvas, type, pos, x, y);
      };
      *slot = scale;
    }
  }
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
  for (int n = 1; n <= kDAdiveTextLabels; ++n) {
    labels_[n] = std::make_unique<TTextLabel>();
    TTextLabel& l = *labels_[n];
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
    l.SetTxtLblFont(Font());
    l.SetTxtLblVisible(false);
    l.SetTxtLblMode(tlOff);
    l.OnChange = onChange;
  }
  backGroundImg_->OnChange = onChange;
  jointLayers_->OnChange = onChange;
  jointLayers_->onJoined_ = [this](int n) {
    const TScaleProps& xc = *LayerXProps(jointLayers_->XControlledBy(n));
    const TScaleProps& yc = *LayerYProps(jointLayers_->YControlledBy(n));
    ApplyLayerRange(n, xc.RangeLow(), yc.RangeLow(), xc.RangeHigh(), yc.RangeHigh(), false, false);
  };
  static const char* const kCursors[] = {"CURHAND", "CURZOOMW", "CURZOOMD", "CURZOOMP"};
  for (int n = 1; n <= 4; ++n)
    Screen().SetCursors(n, LoadCursorResource(kCursors[n - 1]));

  TCustomControl::SetBounds(Left(), Top(), 280, 200);
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    if (!IsLoading()) {
      xProps_[n]->loading_ = false;
      yProps_[n]->loading_ = false;
    }
    xProps_[n]->OnChange = [this](TObject*) { PropsChanged(); };
    yProps_[n]->OnChange = [this](TObject*) { PropsChanged(); };
  }
  SetStandardLayout(rcl_X1Bottom_Y1Left);
  MirrorScales();
  CalcCoefficients();
  if (!IsLoading())
    RecordZoomHistory();
}

TCustomDAdive::~TCustomDAdive()
{
  // Nobody may keep pointing at a chart that is gone: a sharer leaves its
  // group, an owner leaves each sharer a list of its own.
  LeaveGroup();
  for (TCustomDAdive* sharer : sharers_) {
    sharer->owner_ = nullptr;
    sharer->items_ = std::make_shared<TDAdiveItems>(*items_);
  }
  sharers_.clear();
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    xProps_[n]->OnChange = nullptr;
    yProps_[n]->OnChange = nullptr;
  }
  // The scales are owned components and go with the chart; they must not
  // call back into a chart half torn down.
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    xScales_[n]->OnScaleTickDrawn = nullptr;
    yScales_[n]->OnScaleTickDrawn = nullptr;
    xScales_[n]->SetTargetCanvas(nullptr, 0, 0);
    yScales_[n]->SetTargetCanvas(nullptr, 0, 0);
  }
}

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
  const bool suspended = suspended_;
  suspended_ = true;
  height = std::max(height, marginTop_ + marginBottom_ + shadowWidth_ + 20);
  width = std::max(width, marginLeft_ + shadowWidth_ + marginRight_ + 80);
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
  SuspendRepaint(false);
}

// ---- Item list -------------------------------------------------------------------------

void TCustomDAdive::SetAllocSize(int value)
{
  if (value >= 1 && value <= 1000000)
    allocSize_ = value;
}

int TCustomDAdive::NumItems() const { return static_cast<int>(items_->size()); }
int TCustomDAdive::ItemCapacity() const { return items_->capacity; }

void TCustomDAdive::SetClassDefault(std::uint8_t value)
{
  if (value != 255)
    classDefault_ = value;
}

TDAdiveItem TCustomDAdive::NewItem(std::uint8_t kind) const
{
  TDAdiveItem item;
  item.Kind = kind;
  item.Layer = currentLayer_;
  item.ClassNo = classDefault_;
  item.Color = dataColor_;
  item.PenStyle = penStyle_;
  item.Tag = itemTag_;
  item.LineWidth = lineWidth_;
  return item;
}

void TCustomDAdive::Append(const TDAdiveItem& item)
{
  TDAdiveItems& list = *items_;
  try {
    if (static_cast<int>(list.size()) >= list.capacity)
      list.capacity += allocSize_;
    list.push_back(item);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Component \"" + Name() + "\": not enough memory");
  }
  PropagateItems();
}

// The whole group refers to the list of the chart that changed it.
void TCustomDAdive::PropagateItems()
{
  if (owner_ != nullptr) {
    owner_->items_ = items_;
    for (TCustomDAdive* sharer : owner_->sharers_)
      sharer->items_ = items_;
  }
  for (TCustomDAdive* sharer : sharers_)
    sharer->items_ = items_;
}

TDAdiveItem TCustomDAdive::NewPointItem(std::uint8_t kind, double x, double y) const
{
  TDAdiveItem item = NewItem(kind);
  item.X1 = x;
  item.Y1 = y;
  return item;
}

// Lines, boxes, ellipses, bars and arrows: two points and the current fill colour.
TDAdiveItem TCustomDAdive::NewTwoPointItem(std::uint8_t kind, double x1, double y1, double x2,
                                           double y2) const
{
  TDAdiveItem item = NewPointItem(kind, x1, y1);
  item.X2 = x2;
  item.Y2 = y2;
  item.FillColor = fillColor_;
  return item;
}

void TCustomDAdive::MoveTo(double x, double y)
{
  Append(NewPointItem(8, x, y));
}

void TCustomDAdive::DrawTo(double x, double y)
{
  TDAdiveItem item = NewPointItem(3, x, y);
  item.FillColor = fillColor_;
  Append(item);
}

void TCustomDAdive::AddLine(double x1, double y1, double x2, double y2)
{
  Append(NewTwoPointItem(2, x1, y1, x2, y2));
}

void TCustomDAdive::AddRectangle(double x1, double y1, double x2, double y2)
{
  TDAdiveItem item = NewTwoPointItem(4, x1, y1, x2, y2);
  item.Transparent = transparentItems_;
  Append(item);
}

void TCustomDAdive::AddEllipse(double xc, double yc, double rx, double ry)
{
  TDAdiveItem item = NewTwoPointItem(9, xc, yc, rx, ry);
  item.Transparent = transparentItems_;
  Append(item);
}

void TCustomDAdive::AddMark(double x, double y, std::uint8_t mark)
{
  TDAdiveItem item = NewPointItem(1, x, y);
  item.Mark = mark;
  Append(item);
}

void TCustomDAdive::AddText(double x, double y, int size, const std::string& text)
{
  TDAdiveItem item = NewPointItem(7, x, y);
  item.KindValue = size;
  item.Text = FirstCharacters(text, 15);
  Append(item);
}

void TCustomDAdive::AddFramedRect(double x1, double y1, double x2, double y2, TFrameStyle style,
                                  TColor colorDark, TColor colorLight)
{
  TDAdiveItem item = NewTwoPointItem(5, x1, y1, x2, y2);
  item.FrameStyle = style;
  item.FrameColorDark = colorDark;
  item.FrameColorLight = colorLight;
  Append(item);
}

void TCustomDAdive::AddBar3D(double x1, double y1, double x2, double y2, int angle, int depth)
{
  TDAdiveItem item = NewTwoPointItem(6, x1, y1, x2, y2);
  item.KindValue = angle;
  item.KindValue2 = depth;
  Append(item);
}

void TCustomDAdive::MoveRel(int dx, int dy)
{
  Append(NewPointItem(12, dx, dy));
}

void TCustomDAdive::DrawRel(int dx, int dy)
{
  TDAdiveItem item = NewPointItem(13, dx, dy);
  item.FillColor = fillColor_;
  Append(item);
}

void TCustomDAdive::AddArrow(double x1, double y1, double x2, double y2, int headLength, bool openHead)
{
  TDAdiveItem item = NewTwoPointItem(14, x1, y1, x2, y2);
  item.KindValue = headLength;
  item.Transparent = openHead;
  Append(item);
}

void TCustomDAdive::ClearItems()
{
  DrawBackground(*dataBmp_->Canvas(), 0, 0);
  items_->release();
  PropagateItems();
}

void TCustomDAdive::RemoveLastItem()
{
  TDAdiveItems& list = *items_;
  if (list.size() == 0)
    return;
  list.pop_back();
  if (list.size() == 0)
    list.release();
  PropagateItems();
}

int TCustomDAdive::RemoveItemsOfClass(std::uint8_t classNo)
{
  TDAdiveItems& list = *items_;
  const std::size_t before = list.size();
  list.filter([&](std::size_t i) { return list.attrAt(i).ClassNo != classNo; });
  const int removed = static_cast<int>(before - list.size());
  PropagateItems();
  return removed;
}

void TCustomDAdive::GetItem(int index, TDAdiveItem& item) const
{
  if (index < 0 || index >= NumItems())
    throw EVRKDAdiveError("Component \"" + Name() + "\": invalid index into item list");
  item = (*items_)[static_cast<std::size_t>(index)];
}

std::uint8_t TCustomDAdive::LastItemKind() const
{
  return items_->size() == 0 ? 0 : items_->runAttr.back().Kind;
}

int TCustomDAdive::FindNearestItem(double x, double y, std::uint8_t kind, std::uint8_t classNo, double& dist)
{
  double best = static_cast<double>(uc_MaxDouble);
  dist = std::sqrt(best);
  if (kind == 0)
    return -1;
  int px = 0;
  int py = 0;
  WorldToScreen(currentLayer_, x, y, px, py);
  int found = -1;
  const TDAdiveItems& list = *items_;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TDAdiveAttr& it = list.attrAt(i);
    const bool kindMatches = kind == 10 || (kind == 11 ? it.Kind != 8 : it.Kind == kind);
    if (!kindMatches || (classNo != 255 && it.ClassNo != classNo))
      continue;
    int ix = 0;
    int iy = 0;
    WorldToScreen(currentLayer_, list.xy[i].X1, list.xy[i].Y1, ix, iy);
    const double ddx = static_cast<double>(ix) - px;
    const double ddy = static_cast<double>(iy) - py;
    const double d2 = ddx * ddx + ddy * ddy;
    if (d2 < best) {
      best = d2;
      found = static_cast<int>(i);
    }
  }
  dist = std::sqrt(best);
  return found;
}

// ---- Layers and classes ----------------------------------------------------------------

void TCustomDAdive::SetCurrentLayer(int layer)
{
  if (layer >= 1 && layer <= kDAdiveLayers)
    currentLayer_ = layer;
}

bool TCustomDAdive::LayerVisible(int layer) const
{
  return layer >= 1 && layer <= kDAdiveLayers && layerVisible_[static_cast<std::size_t>(layer)];
}

void TCustomDAdive::SetLayerVisible(int layer, bool visible)
{
  if (layer >= 1 && layer <= kDAdiveLayers)
    layerVisible_[static_cast<std::size_t>(layer)] = visible;
}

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
  return labels_[static_cast<std::size_t>(index)].get();
}

int TCustomDAdive::PlaceTextLabel(double x, double y, TColor color, const std::string& caption, int templ)
{
  int index = 0;
  for (int n = 1; n <= kDAdiveTextLabels && index == 0; ++n)
    if (labels_[static_cast<std::size_t>(n)]->Mode() == tlOff)
      index = n;
  if (index == 0)
    return 0;
  TTextLabel& l = *labels_[static_cast<std::size_t>(index)];
  const TNotifyEvent onChange = l.OnChange;
  l.OnChange = nullptr;  // one repaint at the end, not one per setting
  l.SetTxtLblPosX(x);
  l.SetTxtLblPosY(y);
  l.SetTxtLblLayer(currentLayer_);
  if (templ >= 1 && templ <= kDAdiveTextLabels) {
    const TTextLabel& t = *labels_[static_cast<std::size_t>(templ)];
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
  l.OnChange = onChange;
  l.Changed();
  return index;
}

// ---- Mapping ---------------------------------------------------------------------------

int TCustomDAdive::DataWidth() const { return Width() - marginLeft_ - marginRight_ - shadowWidth_; }
int TCustomDAdive::DataHeight() const { return Height() - marginTop_ - marginBottom_ - shadowWidth_; }

namespace {

// k and d of pixel = k * v + d such that lo maps to pixLo and hi to pixHi.
void LinearMap(long double lo, long double hi, long double pixLo, long double pixHi, long double& k,
               long double& d)
{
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
    const auto axisValue = [](const TScaleProps& s, double v) -> long double {
      return s.Logarithmic() ? std::log(static_cast<long double>(v)) : static_cast<long double>(v);
    };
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
  xPix = AxisMap{c.kx, c.dx, xs.Logarithmic(), xs.RangeHigh() >= xs.RangeLow() ? 0 : Width()}.Pixel(x);
  yPix = AxisMap{c.ky, c.dy, ys.Logarithmic(), ys.RangeHigh() >= ys.RangeLow() ? Height() : 0}.Pixel(y);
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

namespace {

// Keeps one axis inside [limLo, limHi]; while panning the span moves along.
// An axis without a real interval of limits is free, and a clamp that would
// collapse the axis leaves its current range.
void HoldInside(double& lo, double& hi, double limLo, double limHi, bool panning, double curLo, double curHi)
{
  if (!(limLo < limHi))
    return;
  const double d = hi - lo;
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
  return LogEndsValid(s, s.RangeLow(), s.RangeHigh()) && std::fabs(s.RangeHigh() - s.RangeLow()) >= s.MinRange();
}

}  // namespace

// Gathers zoom history requests so that one user operation records once.
class THistoryBatch {
public:
  explicit THistoryBatch(int& depth, bool& pending, TCustomDAdive& chart)
      : depth_(depth), pending_(pending), chart_(chart)
  {
    ++depth_;
  }
  ~THistoryBatch()
  {
    if (--depth_ == 0 && pending_) {
      pending_ = false;
      chart_.RecordZoomHistory();
    }
  }
  THistoryBatch(const THistoryBatch&) = delete;
  THistoryBatch& operator=(const THistoryBatch&) = delete;

private:
  int& depth_;
  bool& pending_;
  TCustomDAdive& chart_;
};

double TCustomDAdive::IsometricHeight(double xSpan) const
{
  return xSpan * (DataHeight() + 1) / (DataWidth() + 1) * aspectY_ / aspectX_;
}

void TCustomDAdive::MakeIsometric()
{
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
    TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
    ys.rangeHigh_ = ys.rangeLow_ + IsometricHeight(xs.rangeHigh_ - xs.rangeLow_);
  }
}

void TCustomDAdive::SetPanLimits(double xLow, double yLow, double xHigh, double yHigh)
{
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
  if (addHistory && (AxisValid(xs) || AxisValid(ys))) {
    const THistoryBatch batch(historyBatch_, historyPending_, *this);
    historyPending_ = true;
  }
  CalcCoefficients();
}

void TCustomDAdive::JointStep(int layer, double xLow, double yLow, double xHigh, double yHigh, bool addHistory,
                              bool applyLimits)
{
  const int n = ClampLayer(layer);
  const bool suspended = suspended_;
  suspended_ = true;
  {
    const THistoryBatch batch(historyBatch_, historyPending_, *this);
    const TJointLayers& j = *jointLayers_;
    if (j.XControlledBy(n) != n) {
      xLow = LayerXProps(n)->RangeLow();
      xHigh = LayerXProps(n)->RangeHigh();
    }
    if (j.YControlledBy(n) != n) {
      yLow = LayerYProps(n)->RangeLow();
      yHigh = LayerYProps(n)->RangeHigh();
    }
    ApplyLayerRange(n, xLow, yLow, xHigh, yHigh, addHistory, applyLimits);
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
  const int first = layer == 0 ? 1 : ClampLayer(layer);
  const int last = layer == 0 ? kDAdiveLayers : first;
  // Each layer set records its own history slot, so that every layer's step can be gone back.
  for (int n = first; n <= last; ++n)
    SetLayerRange(n, xLow, yLow, xHigh, yHigh, true, false);
  if (!IsLoading())
    RepaintIfAuto();
}

void TCustomDAdive::ItemBounds(int layer, double margin, double minSpan, double& xLow, double& yLow, double& xHigh,
                               double& yHigh) const
{
  const auto n = static_cast<std::size_t>(ClampLayer(layer));
  const bool xLog = xProps_[n]->Logarithmic();
  const bool yLog = yProps_[n]->Logarithmic();
  const double big = static_cast<double>(uc_MaxDouble);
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
    if (a.Layer != n || a.Kind == 12 || a.Kind == 13)
      continue;
    const TDAdiveXY& p = list.xy[i];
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
      const double l = std::log(hi / lo);
      hi = lo * std::exp((margin / 100 + 1) * l);
      lo = lo * std::exp(-margin * l / 100);
    } else {
      const double d = (hi - lo) * margin / 100;
      lo -= d;
      hi += d;
    }
    const double c = minSpan * ((lo + hi) / 2) / 100;
    if (c > std::fabs(hi - lo)) {
      lo -= c;
      hi += c;
    }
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
  const int first = layer == 0 ? 1 : ClampLayer(layer);
  const int last = layer == 0 ? kDAdiveLayers : first;
  {
    const THistoryBatch batch(historyBatch_, historyPending_, *this);
    for (int n = first; n <= last; ++n) {
      double xLow = 0, yLow = 0, xHigh = 0, yHigh = 0;
      ItemBounds(n, margin, 0, xLow, yLow, xHigh, yHigh);
      if (isometric_) {
        const double h = IsometricHeight(xHigh - xLow);
        const double mid = (yLow + yHigh) / 2;
        yLow = mid - h / 2;
        yHigh = mid + h / 2;
      }
      JointStep(n, xLow, yLow, xHigh, yHigh, true, false);
    }
  }
  RepaintIfAuto();
}

// ---- Scales ----------------------------------------------------------------------------

void TCustomDAdive::MirrorLayer(int layer)
{
  const int w = Width();
  const int h = Height();
  const auto n = static_cast<std::size_t>(layer);
  const auto mirror = [&](TScale& scale, const TScaleProps& props) {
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

// ---- Look --------------------------------------------------------------------------

void TCustomDAdive::RepaintIfAuto()
{
  if (autoRedraw_ || IsDesigning())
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
  shadowWidth_ = std::clamp(value, 0, 32);
  SizeDataBitmap(false);
  MirrorScales();
  CalcCoefficients();
  RepaintIfAuto();
}

void TCustomDAdive::MarginsChanged()
{
  SizeDataBitmap(false);
  if (isometric_)
    MakeIsometric();
  MirrorScales();
  CalcCoefficients();
  RepaintIfAuto();
}

// Every settings object reports here. All scales follow, and the joined
// layers take their controllers' ranges again.
void TCustomDAdive::PropsChanged()
{
  if (propsBatch_ > 0) {
    propsDirty_ = true;
    return;
  }
  const bool suspended = suspended_;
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
  if (!value)
    return;
  ++propsBatch_;
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
    TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
    ys.SetRangeHigh(ys.RangeLow() + IsometricHeight(xs.RangeHigh() - xs.RangeLow()));
  }
  --propsBatch_;
  propsDirty_ = false;
  PropsChanged();
  RecordZoomHistory();
}

namespace {

struct TLayoutRow {
  int margins[4];
  int captionX, captionY;
  TAlignment captionAlignment;
  TCaptionAnchorHoriz anchorHoriz;
};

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
  const TScaleCaption xBottom{0, 22, taCenter, uaSclCenter, 0, true, false};
  if (axis == 0) {
    if (layout == rcl_X2Bottom_Y2Left && layer <= 2)
      return {-20, 7, taRightJustify, uaSclTopLft, layer == 1 ? 0 : 30, true, false};
    if (layout == rcl_X2Both_Y2Both && layer <= 2)
      return layer == 1 ? TScaleCaption{-20, 7, taRightJustify, uaSclTopLft, 0, true, false}
                        : TScaleCaption{-20, -24, taRightJustify, uaSclTopLft, 0, true, true};
    return layer == 1 ? xBottom : kXHidden;
  }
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
  if (layout > rcl_X2Both_Y2Both)
    return;
  standardLayout_ = layout;
  const TLayoutRow& row = kLayouts[layout];
  const bool suspended = suspended_;
  suspended_ = true;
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
  for (int n = 5; n <= kDAdiveLayers; ++n) {
    xProps_[static_cast<std::size_t>(n)]->SetVisible(false);
    yProps_[static_cast<std::size_t>(n)]->SetVisible(false);
  }
  --propsBatch_;
  propsDirty_ = false;
  MirrorScales();
  CalcCoefficients();
  SuspendRepaint(suspended);
}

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
  if (value < -3)
    return;
  gridDx_ = value;
  RepaintIfAuto();
}

void TCustomDAdive::SetGridDy(double value)
{
  if (value < -3)
    return;
  gridDy_ = value;
  RepaintIfAuto();
}

// ---- Painting --------------------------------------------------------------------------

void TCustomDAdive::SuspendRepaint(bool suspend)
{
  if (suspend == suspended_)
    return;
  suspended_ = suspend;
  if (!suspend)
    Repaint();
}

void TCustomDAdive::Paint()
{
  if ((!Visible() && !IsDesigning()) || IsLoading() || suspended_)
    return;
  DrawControlFrame(*ctrlBmp_->Canvas());
  DrawBackground(*dataBmp_->Canvas(), 0, 0);
  DrawItems(*dataBmp_->Canvas(), 0, 0, false, false);
  if (!CopyRows(*ctrlBmp_, marginLeft_, marginTop_, *dataBmp_))
    ctrlBmp_->Canvas()->Draw(marginLeft_, marginTop_, dataBmp_.get());
  CrossHairsAndCopy(*ctrlBmp_, 0, 0);
}

void TCustomDAdive::ShowItems()
{
  if (Visible()) {
    PropagateItems();
    if (!autoRedraw_) {
      Repaint();
    } else {
      DrawBackground(*dataBmp_->Canvas(), 0, 0);
      DrawItems(*dataBmp_->Canvas(), 0, 0, false, false);
      CrossHairsAndCopy(*dataBmp_, marginLeft_, marginTop_);
    }
  }
  RepaintGroup();
}

void TCustomDAdive::DrawControlFrame(TCanvas& canvas)
{
  const int w = Width();
  const int h = Height();
  const int s = shadowWidth_;
  ctrlBmp_->SetSize(w, h);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetMode(pmCopy);
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetColor(windColor_);
  canvas.Brush()->SetColor(windColor_);
  canvas.FillRect(Rect(0, 0, w, h));
  if (s > 0) {
    canvas.Brush()->SetColor(shadowBakColor_);
    canvas.FillRect(Rect(w - s, 0, w, s));
    canvas.FillRect(Rect(0, h - s, s, h));
    canvas.Brush()->SetColor(shadowColor_);
    const int e = shadowStyle_ == ssFlying ? s - 1 : 0;
    canvas.Pen()->SetColor(shadowStyle_ == ssFlying ? shadowColor_ : clBlack);
    canvas.Polygon({{e, h - s}, {s - 1, h - 1}, {w - 1, h - 1}, {w - s, h - s}});
    canvas.Polygon({{w - s, h - s}, {w - 1, h - 1}, {w - 1, s - 1}, {w - s, e}});
    canvas.Pen()->SetColor(clBlack);
    canvas.Polyline({{0, 0}, {w - s, 0}, {w - s, h - s}, {0, h - s}, {0, 0}});
  }
  canvas.Pen()->SetColor(chartFrameColor_);
  canvas.Brush()->SetStyle(bsClear);
  canvas.SetFont(Font());
  if (canvas.IsPrinter()) {
    canvas.Font()->SetPixelsPerInch(canvas.PixelsPerInch());
    canvas.Font()->SetSize(Font()->Size());
  }
  if (!caption_.empty()) {
    int x = captionPosX_;
    switch (captionAnchorHoriz_) {
      case cahControlLeft: break;
      case cahChartLeft: x += marginLeft_; break;
      case cahChartCenter: x += marginLeft_ + DataWidth() / 2; break;
      case cahChartRight: x += w - marginRight_ - s; break;
      case cahControlRight: x += w; break;
    }
    int y = captionPosY_;
    switch (captionAnchorVert_) {
      case cavControlTop: break;
      case cavChartTop: y += marginTop_; break;
      case cavChartCenter: y += marginTop_ + DataHeight() / 2; break;
      case cavChartBottom: y += h - marginBottom_; break;
      case cavControlBottom: y += h; break;
    }
    if (captionAlignment_ == taRightJustify)
      x -= canvas.TextWidth(caption_);
    else if (captionAlignment_ == taCenter)
      x -= canvas.TextWidth(caption_) / 2;
    canvas.TextOut(x, y, caption_);
  }
  canvas.Brush()->SetStyle(bsSolid);
  CalcCoefficients();
  for (int n = 1; n <= kDAdiveLayers; ++n)
    xScales_[static_cast<std::size_t>(n)]->ForceRepaint();
  for (int n = 1; n <= kDAdiveLayers; ++n)
    yScales_[static_cast<std::size_t>(n)]->ForceRepaint();
  if (OnScalesRendered) {
    TCanvas* target = &canvas;
    OnScalesRendered(this, target, 0, 0);
  }
}

void TCustomDAdive::SizeDataBitmap(bool printer)
{
  const int extra = printer ? 0 : 1;
  dataBmp_->SetSize(std::max(DataWidth() + extra, 0), std::max(DataHeight() + extra, 0));
}

void TCustomDAdive::CrossHairsAndCopy(TBitmap& bitmap, int a, int b)
{
  TCanvas& canvas = *bitmap.Canvas();
  TPen saved;
  saved.Assign(canvas.Pen());
  const int right = Width() - marginRight_ - shadowWidth_;
  const int bottom = Height() - marginBottom_ - shadowWidth_;
  for (int n = 1; n <= kDAdiveCrossHairs; ++n) {
    const TCrossHair& c = *crossHairs_[static_cast<std::size_t>(n)];
    if (c.Mode() == chOff)
      continue;
    int x = 0;
    int y = 0;
    WorldToScreen(c.Layer(), c.PosX(), c.PosY(), x, y);
    canvas.Pen()->SetColor(c.Color());
    canvas.Pen()->SetWidth(c.LineWid());
    canvas.Pen()->SetStyle(c.LineType());
    canvas.Brush()->SetColor(chartColor_);
    const int d = c.LineWid() / 2;
    if ((c.Mode() == chHoriz || c.Mode() == chBoth) && marginTop_ + d < y && y < bottom - d) {
      canvas.MoveTo(marginLeft_ + d + 1 - a, y - b);
      canvas.LineTo(right - d - a, y - b);
    }
    if ((c.Mode() == chVert || c.Mode() == chBoth) && marginLeft_ + d < x && x < right - d) {
      canvas.MoveTo(x - a, marginTop_ + d + 1 - b);
      canvas.LineTo(x - a, bottom - d - b);
    }
  }
  canvas.SetPen(&saved);
  TCanvas* screen = Canvas();  // also tells the host that the picture changes
  if (!CopyRows(*ControlBitmap(), a, b, bitmap))
    screen->Draw(a, b, &bitmap);
}

// ---- Background ------------------------------------------------------------------------

namespace {

// Loads the picture unless the kept one still matches the file; false when
// the file cannot be read as a picture or holds none.
bool LoadPicture(TDAdiveBackground& pic, const std::string& name)
{
  std::error_code ec;
  const auto stamp = std::filesystem::last_write_time(name, ec);
  const auto size = ec ? 0 : std::filesystem::file_size(name, ec);
  if (ec) {
    pic.loaded = false;
    return false;
  }
  if (pic.loaded && pic.name == name && pic.stamp == stamp && pic.size == size)
    return true;
  pic.loaded = false;
  try {
    pic.bitmap.LoadFromFile(name);
  } catch (const Exception&) {
    return false;
  }
  if (pic.bitmap.Empty() || pic.bitmap.Width() <= 0 || pic.bitmap.Height() <= 0)
    return false;
  pic.name = name;
  pic.stamp = stamp;
  pic.size = size;
  pic.loaded = true;
  return true;
}

}  // namespace

void TCustomDAdive::DrawBackground(TCanvas& canvas, int left, int top)
{
  SizeDataBitmap(canvas.IsPrinter());
  const int w = dataBmp_->Width();
  const int h = dataBmp_->Height();
  const TRect area = Bounds(left, top, w, h);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetMode(pmCopy);
  canvas.Pen()->SetWidth(1);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(chartColor_);
  canvas.Pen()->SetColor(chartFrameColor_);
  TBakGndImg& img = *backGroundImg_;
  if (!img.Name().empty()) {
    if (!LoadPicture(*picture_, img.Name())) {
      canvas.FillRect(area);
      img.name_.clear();  // forgotten quietly: no repaint from inside the drawing
      return;
    }
    const TBitmap& pic = picture_->bitmap;
    const bool hadClip = canvas.HasClip();
    const TRect oldClip = canvas.ClipRect();
    TRect clip = area;
    if (hadClip)
      IntersectRect(clip, area, oldClip);
    canvas.SetClipRect(clip);
    switch (img.FillMode()) {
      case bfSimple:
        canvas.FillRect(area);
        canvas.Draw(left, top, &pic);
        break;
      case bfStretch: canvas.StretchDraw(area, &pic); break;
      case bfTile:
        for (int col = 0; col <= (w - 1) / pic.Width(); ++col)
          for (int row = 0; row <= (h - 1) / pic.Height(); ++row)
            canvas.Draw(left + col * pic.Width(), top + row * pic.Height(), &pic);
        break;
    }
    if (hadClip)
      canvas.SetClipRect(oldClip);
    else
      canvas.ResetClip();
    return;
  }
  if (&canvas == dataBmp_->Canvas() && left == 0 && top == 0)
    FillBitmap(*dataBmp_);
  else
    canvas.FillRect(area);
  if (img.AreaMode() == bamNone)
    return;
  canvas.Brush()->SetColor(img.AreaColor());
  canvas.Pen()->SetColor(img.AreaColor());
  int xl = 0, yt = 0, xr = 0, yb = 0;
  WorldToScreen(1, img.AreaLeft(), img.AreaTop(), xl, yt);
  WorldToScreen(1, img.AreaRight(), img.AreaBottom(), xr, yb);
  xl = ClipCoord(xl) - marginLeft_;
  xr = ClipCoord(xr) - marginLeft_;
  yt = ClipCoord(yt) - marginTop_;
  yb = ClipCoord(yb) - marginTop_;
  TRect r;
  switch (img.AreaMode()) {
    case bamNone: return;
    case bamLeft: r = Ordered(0, 0, xl, h); break;
    case bamRight: r = Ordered(xr, 0, w, h); break;
    case bamTop: r = Ordered(0, 0, w, yt); break;
    case bamBottom: r = Ordered(0, yb, w, h); break;
    case bamVStripe: r = Ordered(xl, 0, xr, h); break;
    case bamHStripe: r = Ordered(0, yt, w, yb); break;
    case bamRect: r = Ordered(xl, yt, xr, yb); break;
  }
  OffsetRect(r, left, top);
  IntersectRect(r, r, area);
  canvas.FillRect(r);
}

// ---- Items -----------------------------------------------------------------------------

// One DrawItems run: the canvas-state cache, the polyline buffer and the
// pixel conversion of the chart's layers.
struct TDAdiveRenderer {
  TCustomDAdive& chart;
  TCanvas& canvas;
  int left;
  int top;
  bool bw;
  int shiftX;  // control pixels to canvas pixels
  int shiftY;
  TRect dataRect;

  TColor penColor = 0;
  TPenStyle penStyle = psSolid;
  int penWidth = 1;
  TColor brushColor = 0;
  TBrushStyle brushStyle = bsSolid;
  TColor fontColor = 0;
  TPoint penPos;

  // Draw-to runs: the exact buffer for styled or wide pens, where the pattern
  // restarts with every polyline; the column-collapsing path for thin solid pens.
  std::vector<TPoint> buffer;
  bool collapsing = false;
  struct Column {
    bool active = false;
    int x = 0;
    TPoint first, last;
    int yMin = 0, yMax = 0;        // all points of the column
    int prevMin = 0, prevMax = 0;  // all but the last
    int count = 0;
  } column;
  std::vector<TPoint> out;

  // Further points of a run that fall in the pixel column of the point before
  // them on a linear layer: only their extremes and the last one matter, and
  // rounding keeps the order of values, so they are summed up in world units.
  struct Pending {
    bool active = false;
    int layer = 0;
    int col = 0;  // canvas column
    double xLo = 0, xHi = 0;  // world x surely within that column
    double yMin = 0, yMax = 0, yLast = 0;
    std::size_t from = 0, to = 0;
    int count = 0;
  } pend;

  std::array<AxisMap, kDAdiveLayers + 1> xMap;
  std::array<AxisMap, kDAdiveLayers + 1> yMap;

  TDAdiveRenderer(TCustomDAdive& c, TCanvas& cv, int l, int t, bool blackAndWhite)
      : chart(c), canvas(cv), left(l), top(t), bw(blackAndWhite)
  {
    for (std::size_t n = 1; n <= kDAdiveLayers; ++n) {
      const auto& k = c.coef_[n];
      const TScaleProps& xs = *c.xProps_[n];
      const TScaleProps& ys = *c.yProps_[n];
      xMap[n] = {k.kx, k.dx, xs.Logarithmic(), xs.RangeHigh() >= xs.RangeLow() ? 0 : c.Width()};
      yMap[n] = {k.ky, k.dy, ys.Logarithmic(), ys.RangeHigh() >= ys.RangeLow() ? c.Height() : 0};
    }
    shiftX = l - c.marginLeft_;
    shiftY = t - c.marginTop_;
    dataRect = Bounds(l, t, std::max(c.DataWidth() + 1, 0), std::max(c.DataHeight() + 1, 0));
    buffer.reserve(kPolylinePoints);
  }

  TPoint Pixel(int layer, double x, double y) const
  {
    const auto n = static_cast<std::size_t>(ClampLayer(layer));
    return {ClipCoord(xMap[n].Pixel(x)) + shiftX, ClipCoord(yMap[n].Pixel(y)) + shiftY};
  }

  void SetPenColor(TColor c)
  {
    if (c != penColor) {
      penColor = c;
      canvas.Pen()->SetColor(c);
    }
  }
  void SetPenStyle(TPenStyle s)
  {
    if (s != penStyle) {
      penStyle = s;
      canvas.Pen()->SetStyle(s);
    }
  }
  void SetPenWidth(int w)
  {
    if (w != penWidth) {
      penWidth = w;
      canvas.Pen()->SetWidth(w);
    }
  }
  void SetBrush(TColor c, TBrushStyle s)
  {
    if (c != brushColor) {
      brushColor = c;
      canvas.Brush()->SetColor(c);
      brushStyle = bsSolid;  // the platform turns a clear brush solid with a new colour
    }
    if (s != brushStyle) {
      brushStyle = s;
      canvas.Brush()->SetStyle(s);
    }
  }
  void SetFontColor(TColor c)
  {
    if (c != fontColor) {
      fontColor = c;
      canvas.Font()->SetColor(c);
    }
  }

  void Begin()
  {
    SetPenWidthForce(chart.lineWidth_);
    penPos = {left, top};
    canvas.MoveTo(left, top);
    penColor = chart.chartColor_;
    canvas.Pen()->SetColor(penColor);
    penStyle = psSolid;
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetMode(pmCopy);
    brushColor = chart.chartColor_;
    brushStyle = bsSolid;
    canvas.Brush()->SetColor(brushColor);
    canvas.Brush()->SetStyle(bsSolid);
    fontColor = canvas.Font()->Color();
  }

  void SetPenWidthForce(int w)
  {
    penWidth = std::max(w, 1);
    canvas.Pen()->SetWidth(penWidth);
  }

  // ---- draw-to runs ----
  void Add(TPoint p)
  {
    if (collapsing) {
      if (!column.active)
        Collapse(penPos);
      Collapse(p);
      return;
    }
    if (buffer.empty())
      buffer.push_back(penPos);
    buffer.push_back(p);
    if (static_cast<int>(buffer.size()) == kPolylinePoints)
      Flush();
  }

  void Emit(TPoint p)
  {
    if (out.empty() || !(out.back() == p))
      out.push_back(p);
  }

  void Collapse(TPoint p)
  {
    Column& c = column;
    if (c.active && p == c.last)
      return;  // a step of no length draws nothing
    if (c.active && p.X == c.x) {
      c.prevMin = c.count == 1 ? c.last.Y : std::min(c.prevMin, c.last.Y);
      c.prevMax = c.count == 1 ? c.last.Y : std::max(c.prevMax, c.last.Y);
      c.last = p;
      c.yMin = std::min(c.yMin, p.Y);
      c.yMax = std::max(c.yMax, p.Y);
      ++c.count;
      return;
    }
    if (c.active)
      EmitColumn(false);
    c.active = true;
    c.x = p.X;
    c.first = c.last = p;
    c.yMin = c.yMax = p.Y;
    c.count = 1;
  }

  // The points of one pixel column: its whole vertical run, then on to the
  // next column. As the end of a polyline its last point stays undrawn, so
  // the span leaves that pixel out when no other point of the run covers it.
  void EmitColumn(bool final)
  {
    const Column& c = column;
    Emit(c.first);
    if (c.count == 1)
      return;
    if (!final) {
      Emit({c.x, c.yMin});
      Emit({c.x, c.yMax});
      Emit(c.last);
      return;
    }
    if (c.last.Y > c.prevMax) {
      Emit({c.x, c.prevMin});
    } else if (c.last.Y < c.prevMin) {
      Emit({c.x, c.prevMax});
    } else {
      Emit({c.x, c.yMin});
      Emit({c.x, c.yMax + 1});  // excluded end: covers yMax itself
      return;
    }
    Emit(c.last);
  }

  bool Shown(const TDAdiveAttr& h) const
  {
    return chart.classVisible_[h.ClassNo] && h.Layer >= 1 && h.Layer <= kDAdiveLayers &&
           chart.layerVisible_[h.Layer];
  }

  int CanvasY(int layer, double y) const
  {
    return ClipCoord(yMap[static_cast<std::size_t>(layer)].Pixel(y)) + shiftY;
  }

  void StartPending(int layer, int rawX, std::size_t next)
  {
    pend.active = false;
    pend.count = 0;
    const AxisMap& mx = xMap[static_cast<std::size_t>(layer)];
    if (mx.log || yMap[static_cast<std::size_t>(layer)].log || mx.k == 0 || std::abs(rawX) >= kClipLimit ||
        !(std::fabs(mx.d) < 1e9L))
      return;
    long double a = (rawX - 0.5L - mx.d) / mx.k;
    long double b = (rawX + 0.5L - mx.d) / mx.k;
    if (a > b)
      std::swap(a, b);
    // Well inside the column: far beyond any rounding of the mapping or of the bounds.
    const long double margin = 1e-6L / std::fabs(mx.k) + 1e-14L * (std::fabs(a) + std::fabs(b));
    a += margin;
    b -= margin;
    if (!(a < b))
      return;
    pend.active = true;
    pend.layer = layer;
    pend.col = ClipCoord(rawX) + shiftX;
    pend.xLo = static_cast<double>(a);
    pend.xHi = static_cast<double>(b);
    pend.from = next;
  }

  // Sums up the points from i on that stay in the pending column; returns
  // the index of the first that does not.
  std::size_t PendRun(const TDAdiveXY* xy, std::size_t i, std::size_t end)
  {
    const double lo = pend.xLo;
    const double hi = pend.xHi;
    double yMin = pend.count > 0 ? pend.yMin : HUGE_VAL;
    double yMax = pend.count > 0 ? pend.yMax : -HUGE_VAL;
    std::size_t j = i;
    for (; j < end; ++j) {
      const double x = xy[j].X1;
      const double y = xy[j].Y1;
      if (!(x >= lo && x <= hi) || y != y)
        break;
      yMin = std::min(yMin, y);
      yMax = std::max(yMax, y);
    }
    if (j == i)
      return j;
    pend.count += static_cast<int>(j - i);
    pend.yMin = yMin;
    pend.yMax = yMax;
    pend.yLast = xy[j - 1].Y1;
    pend.to = j - 1;
    return j;
  }

  // Hands the pending points on to the column. Within a run their extremes
  // and last point say all; at the end of a polyline the column is rebuilt
  // from its points, as whether its last pixel is drawn depends on them all.
  void SettlePending(bool final)
  {
    if (!pend.active || pend.count == 0) {
      pend.active = false;
      return;
    }
    pend.active = false;
    if (!final) {
      Collapse({pend.col, CanvasY(pend.layer, pend.yMin)});
      Collapse({pend.col, CanvasY(pend.layer, pend.yMax)});
      Collapse({pend.col, CanvasY(pend.layer, pend.yLast)});
      return;
    }
    const TDAdiveItems& list = *chart.items_;
    for (std::size_t j = pend.from; j <= pend.to; ++j) {
      const TDAdiveAttr& h = list.attrAt(j);
      if (h.Kind == 3 && h.Layer == pend.layer && Shown(h))
        Collapse(Pixel(h.Layer, list.xy[j].X1, list.xy[j].Y1));
    }
  }

  void Flush()
  {
    if (collapsing) {
      SettlePending(true);
      if (!column.active)
        return;
      EmitColumn(true);
      const TPoint last = column.last;
      column.active = false;
      if (out.size() >= 2)
        canvas.Polyline(out);
      out.clear();
      penPos = last;
      canvas.MoveTo(last.X, last.Y);
      return;
    }
    if (buffer.empty())
      return;
    canvas.Polyline(buffer);
    penPos = buffer.back();
    canvas.MoveTo(penPos.X, penPos.Y);
    buffer.clear();
  }

  void UpdateCollapsing()
  {
    collapsing = penStyle == psSolid && penWidth <= 1;
  }

  // ---- single items ----
  bool Outside(const TRect& r) const
  {
    TRect common;
    return !IntersectRect(common, r, dataRect);
  }

  void Pixel1(TPoint p, TColor c) { canvas.SetPixels(p.X, p.Y, c); }

  // Pen and brush of a two-point stroke and its end pixels; a stroke on one
  // pixel is drawn as that pixel here, and false comes back.
  bool StrokeEnds(const TDAdiveItem& it, TColor color, TColor fill, TBrushStyle style, TPoint& p1, TPoint& p2)
  {
    SetPenColor(color);
    SetPenStyle(it.PenStyle);
    SetBrush(fill, style);
    p1 = Pixel(it.Layer, it.X1, it.Y1);
    p2 = Pixel(it.Layer, it.X2, it.Y2);
    if (p1 != p2)
      return true;
    Pixel1(p1, color);
    return false;
  }

  // Pen and solid brush of a filled rectangle item and its pixel rectangle.
  TRect SolidRect(const TDAdiveItem& it, TColor penColor, TColor fill)
  {
    SetPenColor(penColor);
    SetBrush(fill, bsSolid);
    SetPenStyle(it.PenStyle);
    const TPoint p1 = Pixel(it.Layer, it.X1, it.Y1);
    const TPoint p2 = Pixel(it.Layer, it.X2, it.Y2);
    return Ordered(p1.X, p1.Y, p2.X, p2.Y);
  }

  void Line(const TDAdiveItem& it, TColor color, TColor fill)
  {
    TPoint p1;
    TPoint p2;
    if (!StrokeEnds(it, color, fill, brushStyle, p1, p2))
      return;
    canvas.MoveTo(p1.X, p1.Y);
    canvas.LineTo(p2.X, p2.Y);
  }

  void Box(const TDAdiveItem& it, TColor color, TColor fill, TPoint p1, TPoint p2, bool ellipse)
  {
    SetPenColor(color);
    SetBrush(fill, it.Transparent ? bsClear : bsSolid);
    SetPenStyle(it.PenStyle);
    if (p1 == p2) {
      Pixel1(p1, color);
      return;
    }
    const TRect r = Ordered(p1.X, p1.Y, p2.X, p2.Y);
    if (ellipse)
      canvas.Ellipse(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
    else
      canvas.Rectangle(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
  }

  void FramedRect(const TDAdiveItem& it, TColor fill)
  {
    const TRect r = SolidRect(it, fill, fill);
    if (r.Left == r.Right && r.Top == r.Bottom)
      Pixel1({r.Left, r.Top}, fill);
    else
      canvas.FillRect(r);
    const int l = r.Left, t = r.Top, rt = r.Right, b = r.Bottom;
    const auto path = [&](TColor c, std::vector<TPoint> pts) {
      SetPenColor(c);
      canvas.Polyline(pts);
    };
    switch (it.FrameStyle) {
      case fsLowered:
      case fsRaised: {
        const bool lowered = it.FrameStyle == fsLowered;
        path(lowered ? it.FrameColorDark : it.FrameColorLight, {{l, b}, {l, t}, {rt, t}});
        path(lowered ? it.FrameColorLight : it.FrameColorDark, {{rt, t}, {rt, b}, {l, b}});
        break;
      }
      case fsEmbossed:
      case fsEngraved: {
        const bool embossed = it.FrameStyle == fsEmbossed;
        path(embossed ? it.FrameColorDark : it.FrameColorLight,
             {{l + 1, b}, {l + 1, t + 1}, {rt, t + 1}, {rt, b}, {l + 1, b}});
        path(embossed ? it.FrameColorLight : it.FrameColorDark,
             {{l, b - 1}, {l, t}, {rt - 1, t}, {rt - 1, b - 1}, {l, b - 1}});
        break;
      }
      default: break;
    }
  }

  void Bar(const TDAdiveItem& it, TColor color, TColor fill)
  {
    const TRect r = SolidRect(it, color, fill);
    const double angle = it.KindValue * std::numbers::pi / 180;
    const int a = Nint(std::cos(angle) * it.KindValue2);
    const int b = -Nint(std::sin(angle) * it.KindValue2);
    int x1 = r.Left;
    int x2 = r.Right;
    if (it.KindValue > 90)
      std::swap(x1, x2);
    const int yTop = r.Top;
    const int yBottom = r.Bottom;
    canvas.Polygon({{x1, yTop}, {x1 + a, yTop + b}, {x2 + a, yTop + b}, {x2, yTop}});
    canvas.Polygon({{x2 + a, yTop + b}, {x2, yTop}, {x2, yBottom}, {x2 + a, yBottom + b}});
    canvas.Rectangle(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
  }

  void Text(const TDAdiveItem& it, TColor color)
  {
    const TPoint p = Pixel(it.Layer, it.X1, it.Y1);
    TFont& font = *canvas.Font();
    if (canvas.IsPrinter())
      font.SetPixelsPerInch(canvas.PixelsPerInch());
    if (font.Style() != chart.textFontStyle_)
      font.SetStyle(chart.textFontStyle_);
    if (font.Size() != it.KindValue)
      font.SetSize(it.KindValue);
    const TSize size = canvas.TextExtent(it.Text);
    int x = p.X;
    if (chart.textAlignment_ == taRightJustify)
      x -= size.cx;
    else if (chart.textAlignment_ == taCenter)
      x -= size.cx / 2;
    const int y = p.Y - size.cy / 2;
    if (Outside(Bounds(x, y, size.cx, size.cy)))
      return;
    SetFontColor(color);
    SetBrush(chart.textBkColor_, chart.textBkStyle_ == tbSolid ? bsSolid : bsClear);
    canvas.TextOut(x, y, it.Text);
  }

  void Mark(const TDAdiveItem& it, TColor color)
  {
    const TPoint p = Pixel(it.Layer, it.X1, it.Y1);
    if (canvas.IsPrinter() && it.Mark > 47) {
      canvas.Font()->SetPixelsPerInch(canvas.PixelsPerInch());
      canvas.Font()->SetSize(it.KindValue);
    }
    // Fixed shapes stay within a few pixels; a character mark within its cell.
    int reach = 16;
    if (it.Mark > 47)
      reach = std::max(reach, 2 * canvas.TextHeight("W"));
    TRect r = Bounds(p.X, p.Y, 1, 1);
    InflateRect(r, reach, reach);
    if (Outside(r))
      return;
    SetPenColor(color);
    SetPenStyle(it.PenStyle);
    DrawMarkOnCanvas(canvas, it.Mark, p.X, p.Y);
    if (it.Mark > 47)
      fontColor = canvas.Font()->Color();
  }

  void MoveTo(TPoint p)
  {
    penPos = p;
    canvas.MoveTo(p.X, p.Y);
  }

  void RelLine(const TDAdiveItem& it, TColor color, TColor fill)
  {
    const TPoint target{penPos.X + Nint(it.X1), penPos.Y + Nint(it.Y1)};
    SetPenColor(color);
    SetPenStyle(it.PenStyle);
    SetBrush(fill, brushStyle);
    canvas.MoveTo(penPos.X, penPos.Y);
    canvas.LineTo(target.X, target.Y);
    Pixel1(target, color);
    MoveTo(target);
  }

  void Arrow(const TDAdiveItem& it, TColor color, TColor fill)
  {
    TPoint p1;
    TPoint p2;
    if (!StrokeEnds(it, color, fill, it.Transparent ? bsClear : bsSolid, p1, p2))
      return;
    // The line takes in its end pixel; the head follows the true direction.
    canvas.MoveTo(p1.X, p1.Y);
    canvas.LineTo(p2.X, p2.Y);
    Pixel1(p2, color);
    if (it.KindValue < 1)
      return;
    const double dx = p2.X - p1.X;
    const double dy = p2.Y - p1.Y;
    double a;
    if (dx == 0)
      a = dy >= 1 ? std::numbers::pi : 0;
    else
      a = std::atan(dy / dx) + (dx < 0 ? 3 * std::numbers::pi / 2 : std::numbers::pi / 2);
    const double spread = 20 * std::numbers::pi / 180;
    const double l = it.KindValue;
    const TPoint h1{p2.X - Nint(std::sin(a + spread) * l), p2.Y + Nint(std::cos(a + spread) * l)};
    const TPoint h2{p2.X - Nint(std::sin(a - spread) * l), p2.Y + Nint(std::cos(a - spread) * l)};
    if (it.Transparent) {
      canvas.MoveTo(p2.X, p2.Y);
      canvas.LineTo(h1.X, h1.Y);
      canvas.MoveTo(p2.X, p2.Y);
      canvas.LineTo(h2.X, h2.Y);
      return;
    }
    canvas.Polygon({p2, h1, h2});
  }

  void DrawItem(const TDAdiveItem& it, TColor color, TColor fill)
  {
    switch (it.Kind) {
      case 1: Mark(it, color); break;
      case 2: Line(it, color, fill); break;
      case 4: Box(it, color, fill, Pixel(it.Layer, it.X1, it.Y1), Pixel(it.Layer, it.X2, it.Y2), false); break;
      case 5: FramedRect(it, fill); break;
      case 6: Bar(it, color, fill); break;
      case 7: Text(it, color); break;
      case 8: MoveTo(Pixel(it.Layer, it.X1, it.Y1)); break;
      case 9:
        Box(it, color, fill, Pixel(it.Layer, it.X1 - it.X2, it.Y1 + it.Y2),
            Pixel(it.Layer, it.X1 + it.X2, it.Y1 - it.Y2), true);
        break;
      case 12: MoveTo({penPos.X + Nint(it.X1), penPos.Y + Nint(it.Y1)}); break;
      case 13: RelLine(it, color, fill); break;
      case 14: Arrow(it, color, fill); break;
      default: break;
    }
  }

  void Items()
  {
    const TDAdiveItems& list = *chart.items_;
    const std::size_t count = list.size();
    UpdateCollapsing();
    for (std::size_t r = 0; r < list.runs.size(); ++r) {
      const std::size_t first = list.runs[r];
      const std::size_t end = r + 1 < list.runs.size() ? list.runs[r + 1] : count;
      const TDAdiveAttr& a = list.runAttr[r];
      if (!Shown(a))
        continue;
      const TColor color = bw ? clBlack : a.Color;
      const TColor fill = bw ? clSilver : a.FillColor;
      const int width = std::max(a.LineWidth, 1);
      if (width != penWidth) {
        Flush();
        SetPenWidth(width);
        UpdateCollapsing();
      }
      if (a.Kind != 3) {
        for (std::size_t i = first; i < end; ++i) {
          Flush();
          DrawItem(list[i], color, fill);
          UpdateCollapsing();
        }
        continue;
      }
      const auto style = static_cast<TPenStyle>(a.PenStyle);
      if (color != penColor || style != penStyle || fill != brushColor) {
        Flush();
        SetPenColor(color);
        SetPenStyle(style);
        SetBrush(fill, brushStyle);
        UpdateCollapsing();
      }
      DrawToRun(a.Layer, list.xy.data(), first, end);
    }
    Flush();
    SetPenWidthForce(1);
  }

  void DrawToRun(int layer, const TDAdiveXY* xy, std::size_t first, std::size_t end)
  {
    const AxisMap& mx = xMap[static_cast<std::size_t>(layer)];
    for (std::size_t i = first; i < end; ++i) {
      if (collapsing && pend.active && pend.layer == layer) {
        i = PendRun(xy, i, end);
        if (i == end)
          break;
      }
      SettlePending(false);
      const int rawX = mx.Pixel(xy[i].X1);
      Add({ClipCoord(rawX) + shiftX, CanvasY(layer, xy[i].Y1)});
      if (collapsing)
        StartPending(layer, rawX, i + 1);
    }
  }

  // ---- grid ----
  struct GridAxis {
    double lo = 0, hi = 0;
    double g = 0;
    bool log = false;
    const TScale* scale = nullptr;
  };

  static double SnappedLog10(double v)
  {
    const double l = std::log10(v);
    const double r = std::round(l);
    return std::fabs(l - r) < 1e-14 ? r : l;
  }

  static double First(const GridAxis& a)
  {
    if (a.g == 0) {
      if (a.scale->NumTicks() >= 1)
        return a.scale->TickValue(1);
      return std::min(a.scale->RangeLow(), a.scale->RangeHigh());
    }
    if (!a.log || a.g > 0)
      return std::ceil(a.lo / a.g) * a.g;
    const double l = SnappedLog10(a.lo);
    const double e = std::floor(l);
    const double m = static_cast<double>(Nint(std::pow(10.0, l - e)));
    if (a.g == -1)
      return std::pow(10.0, std::ceil(l));
    if (a.g == -2)
      return std::pow(10.0, e) * (m <= 2 ? 2 : m <= 5 ? 5 : 10);
    if (a.g == -3)
      return std::pow(10.0, e) * m;
    return a.lo;
  }

  static double Next(const GridAxis& a, double v, int k)
  {
    if (a.g == 0) {
      if (k < 1 || k > a.scale->NumTicks())
        return std::max(a.scale->RangeLow(), a.scale->RangeHigh());
      return a.scale->TickValue(k);
    }
    if (!a.log || a.g > 0)
      return v + std::fabs(a.g);
    if (a.g == -1)
      return 10 * v;
    const double l = SnappedLog10(v);
    const double e = std::floor(l);
    const double m = static_cast<double>(Nint(std::pow(10.0, l - e)));
    if (a.g == -2)
      return std::pow(10.0, e) * (m < 2 ? 2 : m < 5 ? 5 : 10);
    return std::pow(10.0, e) * (m + 1);
  }

  // The grid values below the larger range end, at most 1000.
  static std::vector<double> Values(const GridAxis& a)
  {
    std::vector<double> v;
    if (a.log && !(a.lo > 0))
      return v;
    double x = First(a);
    for (int k = 2; v.size() < 1000 && std::isfinite(x) && x < a.hi; ++k) {
      v.push_back(x);
      x = Next(a, x, k);
    }
    return v;
  }

  void Grid()
  {
    const int layer = chart.currentLayer_;
    const TScaleProps& xs = *chart.xProps_[static_cast<std::size_t>(layer)];
    const TScaleProps& ys = *chart.yProps_[static_cast<std::size_t>(layer)];
    GridAxis ax{std::min(xs.RangeLow(), xs.RangeHigh()), std::max(xs.RangeLow(), xs.RangeHigh()), chart.gridDx_,
                xs.Logarithmic(), chart.xScales_[static_cast<std::size_t>(layer)]};
    GridAxis ay{std::min(ys.RangeLow(), ys.RangeHigh()), std::max(ys.RangeLow(), ys.RangeHigh()), chart.gridDy_,
                ys.Logarithmic(), chart.yScales_[static_cast<std::size_t>(layer)]};
    canvas.Pen()->SetColor(chart.gridColor_);
    canvas.Brush()->SetColor(chart.chartColor_);
    canvas.Brush()->SetStyle(bsSolid);
    const GridStyleType style = chart.gridStyle_;
    const std::vector<double> xv = Values(ax);
    const std::vector<double> yv = Values(ay);
    if (style == gsPoints) {
      int drawn = 0;
      for (double x : xv)
        for (double y : yv)
          if (drawn++ < 1000)
            Pixel1(Pixel(layer, x, y), chart.gridColor_);
      return;
    }
    const bool dotted = style == gsHorizDotLines || style == gsVertDotLines || style == gsDotLines;
    canvas.Pen()->SetStyle(dotted ? psDot : psSolid);
    const bool vert = style == gsVertLines || style == gsVertDotLines || style == gsLines || style == gsDotLines;
    const bool horiz = style == gsHorizLines || style == gsHorizDotLines || style == gsLines || style == gsDotLines;
    if (vert) {
      for (double x : xv) {
        const TPoint a = Pixel(layer, x, ys.RangeLow());
        const TPoint b = Pixel(layer, x, ys.RangeHigh());
        canvas.MoveTo(a.X, a.Y);
        canvas.LineTo(b.X, b.Y);
      }
    }
    if (horiz) {
      for (double y : yv) {
        const TPoint a = Pixel(layer, xs.RangeLow(), y);
        const TPoint b = Pixel(layer, xs.RangeHigh(), y);
        canvas.MoveTo(a.X, a.Y);
        canvas.LineTo(b.X, b.Y);
      }
    }
    canvas.Pen()->SetStyle(psSolid);
  }

  // ---- text labels ----
  void Label(const TTextLabel& l)
  {
    int x = Nint(l.PosX());
    int y = Nint(l.PosY());
    if (l.AttachToData() != tlamNone) {
      int px = 0;
      int py = 0;
      chart.WorldToScreen(l.Layer(), l.PosX(), l.PosY(), px, py);
      if (l.AttachToData() != tlamYOnly)
        x = px;
      if (l.AttachToData() != tlamXOnly)
        y = py;
    }
    x = ClipCoord(x) + shiftX;
    y = ClipCoord(y) + shiftY;
    canvas.SetFont(l.Font());
    if (canvas.IsPrinter()) {
      canvas.Font()->SetPixelsPerInch(canvas.PixelsPerInch());
      canvas.Font()->SetSize(l.Font()->Size());
    }
    canvas.Pen()->SetColor(l.ColorBorder());
    canvas.Pen()->SetStyle(psSolid);
    canvas.Brush()->SetColor(l.ColorBkg());
    canvas.Brush()->SetStyle(l.Transparent() ? bsClear : bsSolid);
    const std::vector<std::string> lines = SplitLines(l.Caption());
    const int n = static_cast<int>(lines.size());
    int w = 0;
    for (const std::string& s : lines)
      w = std::max(w, canvas.TextWidth(s));
    if (w == 0)
      w = canvas.TextWidth(l.Caption());
    const int h = canvas.TextHeight(l.Caption());
    if (l.VerticalAlignment() == vaTop)
      y += h;
    else if (l.VerticalAlignment() == vaCenter)
      y += h / 2;
    if (l.Alignment() == taRightJustify)
      x -= w;
    else if (l.Alignment() == taCenter)
      x -= w / 2;
    const TRect r{x - 4, y - h * n - 2, x + w + 4, y + 2};
    const auto fillBox = [&]() {
      if (l.Transparent())
        return;
      canvas.Pen()->SetColor(l.ColorBkg());
      canvas.Rectangle(r);
      canvas.Pen()->SetColor(l.ColorBorder());
    };
    switch (l.Mode()) {
      case tlsimple: fillBox(); break;
      case tlBox: canvas.Rectangle(r); break;
      case tlUnderline:
        fillBox();
        canvas.MoveTo(x, y);
        canvas.LineTo(x + w, y);
        break;
      case tlShadow: {
        TRect s = r;
        OffsetRect(s, l.ShadowDx(), l.ShadowDy());
        canvas.Pen()->SetColor(l.ColorShadow());
        canvas.Brush()->SetColor(l.ColorShadow());
        canvas.Rectangle(s);
        canvas.Pen()->SetColor(l.ColorBorder());
        canvas.Brush()->SetColor(l.ColorBkg());
        canvas.Brush()->SetStyle(l.Transparent() ? bsClear : bsSolid);
        canvas.Rectangle(r);
        break;
      }
      default: break;
    }
    if (n == 1) {
      canvas.TextOut(x, y - h, l.Caption());
      return;
    }
    for (int k = 0; k < n; ++k) {
      const std::string& s = lines[static_cast<std::size_t>(k)];
      int dx = 0;
      if (l.Alignment() == taRightJustify)
        dx = w - canvas.TextWidth(s);
      else if (l.Alignment() == taCenter)
        dx = (w - canvas.TextWidth(s)) / 2;
      canvas.TextOut(x + dx, y - h * (n - k), s);
    }
  }

  void Labels()
  {
    for (int n = kDAdiveTextLabels; n >= 1; --n) {
      const TTextLabel& l = *chart.labels_[static_cast<std::size_t>(n)];
      if (l.Mode() == tlOff || !l.Visible() || !chart.LayerVisible(l.Layer()))
        continue;
      Label(l);
    }
  }
};

void TCustomDAdive::DrawItems(TCanvas& canvas, int left, int top, bool blackAndWhite, bool noGrid)
{
  const int eventLeft = marginLeft_ - left;
  const int eventTop = marginTop_ - top;
  if (OnBeforeRenderData) {
    const TColor brush = canvas.Brush()->Color();
    const TColor pen = canvas.Pen()->Color();
    TCanvas* target = &canvas;
    OnBeforeRenderData(this, target, eventTop, eventLeft);
    canvas.Brush()->SetColor(brush);
    canvas.Pen()->SetColor(pen);
  }
  TDAdiveRenderer r(*this, canvas, left, top, blackAndWhite);
  if (gridStyle_ != gsNone && !noGrid)
    r.Grid();
  r.Begin();
  r.Items();
  r.Labels();
  if (OnDataRendered) {
    TCanvas* target = &canvas;
    OnDataRendered(this, target, eventTop, eventLeft);
  }
  const int a = DataWidth();
  const int b = DataHeight();
  canvas.Pen()->SetColor(chartFrameColor_);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetWidth(1);
  canvas.Polyline({{left, top}, {left + a, top}, {left + a, top + b}, {left, top + b}, {left, top}});
}

// ---- Zoom history ----------------------------------------------------------------------

void TCustomDAdive::RecordZoomHistory()
{
  if (IsLoading())
    return;
  TDAdiveMouse& m = *mouse_;
  auto& slot = m.history[static_cast<std::size_t>(m.historyIndex)];
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    const TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
    const TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
    slot[static_cast<std::size_t>(n)] = {xs.RangeLow(), ys.RangeHigh(), xs.RangeHigh(), ys.RangeLow()};
  }
  m.historyIndex = m.historyIndex % 16 + 1;
}

void TCustomDAdive::ClearZoomHistory()
{
  mouse_->history = {};
  mouse_->historyIndex = 1;
  RecordZoomHistory();
}

int TCustomDAdive::ZoomHistoryIndex() const { return mouse_->historyIndex; }

TRectDouble TCustomDAdive::ZoomHistory(int slot, int layer) const
{
  if (slot < 1 || slot > 16)
    return {};
  return mouse_->history[static_cast<std::size_t>(slot)][static_cast<std::size_t>(ClampLayer(layer))];
}

bool TCustomDAdive::RestoreZoomHistory(int stepsBack)
{
  if (stepsBack < 0 || stepsBack > 15)
    return false;
  const int slot = ((mouse_->historyIndex - 2 - stepsBack) % 16 + 32) % 16 + 1;
  const auto& ranges = mouse_->history[static_cast<std::size_t>(slot)];
  bool any = false;
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    const TRectDouble& r = ranges[static_cast<std::size_t>(n)];
    any = any || r.Left != r.Right || r.Top != r.Bottom;
  }
  if (!any)
    return false;
  const bool suspended = suspended_;
  suspended_ = true;
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    const TRectDouble& r = ranges[static_cast<std::size_t>(n)];
    ApplyLayerRange(n, r.Left, r.Bottom, r.Right, r.Top, false, false);
  }
  suspended_ = suspended;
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
  selection = {m.selStart.X, m.selStart.Y, m.selEnd.X, m.selEnd.Y};
  return true;
}

bool TCustomDAdive::InDataArea(int x, int y) const
{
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
  canvas.Rectangle(x1, y1, x2, y2);
  canvas.Pen()->SetMode(pmCopy);
  canvas.Brush()->SetStyle(bsSolid);
}

void TCustomDAdive::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  TCustomControl::MouseDown(button, shift, x, y);
  TDAdiveMouse& m = *mouse_;
  if (m.selState == 1) {
    if (button == mbRight) {
      m.selState = 0;
    } else {
      m.selStart = m.selLast = {x, y};
      m.selState = 2;
    }
  }
  const bool zoomMode = mouseAction_ == maZoomWind || mouseAction_ == maZoomWindPos;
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
      const double fx = 1 - static_cast<double>(x - m.captured.X) / Width();
      const double fy = isometric_ ? fx : static_cast<double>(y - m.captured.Y) / Height() + 1;
      // A logarithmic axis zooms about the middle of its logarithms, so both ends stay positive.
      const auto zoom = [](double& lo, double& hi, double f, bool log) {
        const double l = log ? std::log(lo) : lo;
        const double h = log ? std::log(hi) : hi;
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
          const double f = std::exp(std::log(xs.RangeHigh() / xs.RangeLow()) * (m.captured.X - x) / a);
          xl *= f;
          xh *= f;
        } else {
          const double shiftX = (xs.RangeHigh() - xs.RangeLow()) * (x - m.captured.X) / a;
          xl -= shiftX;
          xh -= shiftX;
        }
      } else {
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
    JointStep(n, xl, yl, xh, yh, false, true);
  }
  suspended_ = suspended;
  Repaint();
  if (OnZoomPan)
    OnZoomPan(this);
}

void TCustomDAdive::DragCrossHair(int x, int y)
{
  TCrossHair& c = *crossHairs_[static_cast<std::size_t>(mouse_->crossHair)];
  double wx = 0;
  double wy = 0;
  ScreenToWorld(c.Layer(), x, y, wx, wy);
  const TNotifyEvent onChange = c.OnChange;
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
  TTextLabel& l = *labels_[static_cast<std::size_t>(mouse_->label)];
  double wx = 0;
  double wy = 0;
  ScreenToWorld(l.Layer(), x, y, wx, wy);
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
  if (!m.actionCursor)
    m.ownCursor = Cursor();
  const auto show = [&](TCursor cursor) {
    m.actionCursor = true;
    SetCursor(cursor);
  };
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
    XorBand(m.selStart.X, m.selStart.Y, m.selLast.X, m.selLast.Y);
    XorBand(m.selStart.X, m.selStart.Y, cx, cy);
    m.selLast = {cx, cy};
  }
  const bool dragMode = mouseAction_ == maPan || mouseAction_ == maPanHoriz || mouseAction_ == maPanVert ||
                        mouseAction_ == maZoomDrag || mouseAction_ == maDragCrossH || mouseAction_ == maDragLabel;
  if (dragMode && (shift & ssLeft) == 0) {
    m.dragState = 0;
  } else if (dragMode && m.dragState == 0) {
    m.dragState = 1;
    m.captured = {x, y};
    for (int n = 1; n <= kDAdiveLayers; ++n) {
      const TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
      const TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
      m.capturedRanges[static_cast<std::size_t>(n)] = {xs.RangeLow(), ys.RangeHigh(), xs.RangeHigh(), ys.RangeLow()};
    }
    if (mouseAction_ == maDragCrossH) {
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
      double best = std::numeric_limits<double>::max();
      m.label = 1;
      for (int n = 1; n <= kDAdiveTextLabels; ++n) {
        const TTextLabel& l = *labels_[static_cast<std::size_t>(n)];
        if (l.Mode() == tlOff || !l.Visible())
          continue;
        const TPoint p = LabelAnchor(l);
        const double dx = static_cast<double>(p.X) - x;
        const double dy = static_cast<double>(p.Y) - y;
        if (dx * dx + dy * dy < best) {
          best = dx * dx + dy * dy;
          m.label = n;
        }
      }
    }
  } else if (dragMode) {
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
    if (button == mbRight)
      XorBand(m.zoomStart.X, m.zoomStart.Y, m.zoomLast.X, m.zoomLast.Y);
    if (button == mbLeft && m.zoomStart.X != m.zoomLast.X && m.zoomStart.Y != m.zoomLast.Y) {
      const bool suspended = suspended_;
      suspended_ = true;
      {
        const THistoryBatch batch(historyBatch_, historyPending_, *this);
        for (int n = 1; n <= kDAdiveLayers; ++n) {
          if (!LayerMouseControlled(n))
            continue;
          double xl = 0, yl = 0, xh = 0, yh = 0;
          ScreenToWorld(n, m.zoomStart.X, m.zoomStart.Y, xl, yl);
          ScreenToWorld(n, m.zoomLast.X, m.zoomLast.Y, xh, yh);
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
  if (dragRanges)
    RecordZoomHistory();
}

// ---- Sharing ---------------------------------------------------------------------------

void TCustomDAdive::LeaveGroup()
{
  if (owner_ == nullptr)
    return;
  auto& list = owner_->sharers_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  owner_ = nullptr;
  // The items stay on show, now as a list of this chart's own.
  items_ = std::make_shared<TDAdiveItems>(*items_);
}

void TCustomDAdive::SetUseDataOf(TCustomDAdive* chart)
{
  if (chart == this) {
    ShowInformation("DAdive: Cannot share data with myself");
    return;
  }
  if (!sharers_.empty()) {
    ShowInformation("DAdive: Cannot use foreign data. Other DAdives are using my own data.");
    return;
  }
  if (chart == owner_ && chart != nullptr)
    return;
  if (chart == nullptr) {
    if (owner_ == nullptr)
      return;
    LeaveGroup();
    RepaintIfAuto();
    return;
  }
  TCustomDAdive* owner = chart->owner_ != nullptr ? chart->owner_ : chart;
  if (owner == owner_)
    return;
  if (owner->sharers_.size() >= 4) {
    ShowInformation("DAdive: Max. number of data shares exceeded");
    return;
  }
  LeaveGroup();
  owner_ = owner;
  items_ = owner->items_;
  owner->sharers_.push_back(this);
  RepaintIfAuto();
}

void TCustomDAdive::RepaintGroup()
{
  TCustomDAdive* owner = owner_ != nullptr ? owner_ : nullptr;
  if (owner != nullptr) {
    owner->RepaintIfAuto();
    for (TCustomDAdive* sharer : owner->sharers_)
      sharer->RepaintIfAuto();
  }
  for (TCustomDAdive* sharer : sharers_)
    sharer->RepaintIfAuto();
}

// ---- Clipboard -------------------------------------------------------------------------

void TCustomDAdive::CopyToClipboard(bool blackAndWhite)
{
  struct TSavedColors {
    TColor wind, chart, frame, font, shadow, shadowBak;
    std::array<TColor, 2 * (kDAdiveLayers + 1)> scales{};
  };
  TSavedColors saved{windColor_, chartColor_, chartFrameColor_, Font()->Color(), shadowColor_, shadowBakColor_, {}};
  const bool suspended = suspended_;
  suspended_ = true;  // the swaps must not show on screen
  const auto restore = [&] {
    if (!blackAndWhite)
      return;
    windColor_ = saved.wind;
    chartColor_ = saved.chart;
    chartFrameColor_ = saved.frame;
    shadowColor_ = saved.shadow;
    shadowBakColor_ = saved.shadowBak;
    Font()->SetColor(saved.font);
    for (int n = 1; n <= kDAdiveLayers; ++n) {
      xProps_[static_cast<std::size_t>(n)]->colorScale_ = saved.scales[static_cast<std::size_t>(2 * n)];
      yProps_[static_cast<std::size_t>(n)]->colorScale_ = saved.scales[static_cast<std::size_t>(2 * n + 1)];
    }
    MirrorScales();
  };
  try {
    TBitmap temp(dataBmp_->Width(), dataBmp_->Height());
    if (blackAndWhite) {
      windColor_ = clWhite;
      chartColor_ = clWhite;
      chartFrameColor_ = clBlack;
      shadowColor_ = clSilver;
      shadowBakColor_ = clWhite;
      Font()->SetColor(clBlack);
      for (int n = 1; n <= kDAdiveLayers; ++n) {
        TScaleProps& xs = *xProps_[static_cast<std::size_t>(n)];
        TScaleProps& ys = *yProps_[static_cast<std::size_t>(n)];
        saved.scales[static_cast<std::size_t>(2 * n)] = xs.colorScale_;
        saved.scales[static_cast<std::size_t>(2 * n + 1)] = ys.colorScale_;
        xs.colorScale_ = clBlack;
        ys.colorScale_ = clBlack;
      }
      MirrorScales();
    }
    DrawControlFrame(*ctrlBmp_->Canvas());
    DrawBackground(*temp.Canvas(), 0, 0);
    DrawItems(*temp.Canvas(), 0, 0, blackAndWhite, false);
    ctrlBmp_->Canvas()->Draw(marginLeft_, marginTop_, &temp);
    Clipboard().Assign(ctrlBmp_.get());
  } catch (...) {
    restore();
    suspended_ = suspended;
    throw;
  }
  restore();
  suspended_ = suspended;
}


// ---- Smith chart -----------------------------------------------------------------------

namespace {

struct SmithEntry {
  double value;
  double halfAngle;  // of the gap left in the resistance circle at (1, 0)
  double aim;        // real-axis point where the reactance arc stops
  int threshold;     // lowest density that labels the value
  bool dark;
};

constexpr std::array<SmithEntry, 20> kSmithTable{{
    {0, 3.142, 0, 1, true},       {0.1, 0.829, 0.2, 3, false},  {0.2, 0.578, 0.33, 1, true},
    {0.3, 0.957, 0.498, 3, false}, {0.4, 1.019, 0.18, 3, false}, {0.5, 0.42, 0.819, 1, true},
    {0.6, 1.14, 0.15, 5, false},  {0.7, 0.801, 0.133, 2, false}, {0.8, 1.248, 0.48, 5, false},
    {0.9, 1.296, 0.084, 5, false}, {1, 0.395, 1, 1, true},       {1.2, 0.834, 0.45, 3, false},
    {1.5, 0.921, 0.645, 2, false}, {2, 1.073, 0.625, 1, true},   {2.5, 0.673, 0.81, 4, false},
    {3, 1.036, 0.558, 3, false},  {4, 0.92, 0.669, 4, false},   {7, 1.35, 0.7, 4, false},
    {10, 3.142, 1, 1, true},      {5, 3.142, 0.95, 1, true},
}};

std::string SmithLabel(double value)
{
  const double frac = std::fabs(value - std::round(value));
  return strff(value, 1, frac <= 0.01 ? 0 : 1);
}

}  // namespace

TSmithChart::TSmithChart(TComponent* owner) : TCustomDAdive(owner)
{
  SetIsometric(true);
  SetGridStyle(gsPoints);
  SetGridDx(0);
  SetGridDy(0);
  TCustomDAdive::SetRange(1, -1.2, -1.2, 1.2, 1.2);
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    LayerXProps(n)->SetVisible(false);
    LayerYProps(n)->SetVisible(false);
  }
  // There is no window to wait for: the chart may paint from now on.
  SuspendRepaint(false);
}

void TSmithChart::SetGridColorLight(TColor value)
{
  if (value == gridColorLight_)
    return;
  gridColorLight_ = value;
  Repaint();
}

void TSmithChart::SetGridColorDark(TColor value)
{
  if (value == gridColorDark_)
    return;
  gridColorDark_ = value;
  Repaint();
}

void TSmithChart::SetDiagramColor(TColor value)
{
  if (value == diagramColor_)
    return;
  diagramColor_ = value;
  Repaint();
}

double TSmithChart::RangeXLow() const { return LayerXProps(1)->RangeLow(); }
double TSmithChart::RangeXHigh() const { return LayerXProps(1)->RangeHigh(); }
double TSmithChart::RangeYLow() const { return LayerYProps(1)->RangeLow(); }
double TSmithChart::RangeYHigh() const { return LayerYProps(1)->RangeHigh(); }

namespace {

// Writes one range end with painting held back, then lets the y range follow
// the x span again so that the diagram stays circular.
template <typename Write>
void WriteSmithRange(TSmithChart& chart, Write write)
{
  chart.SuspendRepaint(true);
  write();
  chart.SetIsometric(true);
  chart.SuspendRepaint(false);
}

}  // namespace

void TSmithChart::SetRangeXLow(double value)
{
  WriteSmithRange(*this, [&] { LayerXProps(1)->SetRangeLow(value); });
}

void TSmithChart::SetRangeXHigh(double value)
{
  WriteSmithRange(*this, [&] { LayerXProps(1)->SetRangeHigh(value); });
}

void TSmithChart::SetRangeYLow(double value)
{
  WriteSmithRange(*this, [&] { LayerYProps(1)->SetRangeLow(value); });
}

void TSmithChart::CenterRanges()
{
  const double dx = RangeXHigh() - RangeXLow();
  const double dy = RangeYHigh() - RangeYLow();
  SetRange(-dx / 2, -dy / 2, dx / 2, dy / 2);
}

double TSmithChart::ReflToResistance(double u, double v)
{
  const double d = (u - 1) * (u - 1) + v * v;
  if (d == 0)
    return static_cast<double>(uc_MaxReal);
  return (1 - u * u - v * v) / d;
}

double TSmithChart::ReflToReactance(double u, double v)
{
  const double d = (u - 1) * (u - 1) + v * v;
  if (d == 0)
    return static_cast<double>(uc_MaxReal);
  return 2 * v / d;
}

void TSmithChart::DrawBackground(TCanvas& canvas, int left, int top)
{
  TCustomDAdive::DrawBackground(canvas, left, top);
  const int shiftX = left - MarginLeft();
  const int shiftY = top - MarginTop();
  const auto pix = [&](double x, double y) {
    int px = 0, py = 0;
    WorldToScreen(x, y, px, py);
    return TPoint{ClipCoord(px) + shiftX, ClipCoord(py) + shiftY};
  };
  const auto arc = [&](double x1, double y1, double x2, double y2, TPoint from, TPoint to) {
    const TPoint a = pix(x1, y2);
    const TPoint b = pix(x2, y1);
    canvas.Arc(a.X, a.Y, b.X, b.Y, from.X, from.Y, to.X, to.Y);
  };
  const auto penFor = [&](const SmithEntry& e) {
    canvas.Pen()->SetColor(e.dark ? gridColorDark_ : gridColorLight_);
  };
  const auto centredText = [&](int x, int y, const std::string& text) {
    canvas.TextOut(x - canvas.TextWidth(text) / 2, y - canvas.TextHeight(text) / 2, text);
  };

  canvas.Pen()->SetColor(gridColorDark_);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(diagramColor_);
  canvas.SetFont(Font());
  if (canvas.IsPrinter()) {
    canvas.Font()->SetPixelsPerInch(canvas.PixelsPerInch());
    canvas.Font()->SetSize(Font()->Size());
  }
  const TPoint topLeft = pix(-1, 1);
  const TPoint bottomRight = pix(1, -1);
  canvas.Ellipse(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y);
  const TPoint west = pix(-1, 0);
  const TPoint east = pix(1, 0);
  canvas.MoveTo(west.X, west.Y);
  canvas.LineTo(east.X, east.Y);

  const double span = std::hypot(east.X - west.X, east.Y - west.Y);
  int density = 1;
  for (const double limit : {300.0, 500.0, 750.0, 900.0})
    density += span > limit ? 1 : 0;

  canvas.Brush()->SetStyle(bsClear);
  for (const SmithEntry& e : kSmithTable) {
    const double c = e.value / (e.value + 1);
    const double r = 1 / (e.value + 1);
    penFor(e);
    arc(c - r, -r, c + r, r, pix(c + std::cos(e.halfAngle), std::sin(e.halfAngle)),
        pix(c + std::cos(e.halfAngle), -std::sin(e.halfAngle)));
  }

  // A label sits 10 pixels outside the unit circle, on the line from the centre.
  const TPoint centre = pix(0, 0);
  const auto outward = [&](TPoint p, bool upper) {
    const double dx = p.X - centre.X;
    const double dy = p.Y - centre.Y;
    const double len = std::hypot(dx, dy);
    if (len < 1e-9)
      return TPoint{p.X, p.Y + (upper ? -10 : 10)};
    return TPoint{p.X + RoundInt(10 * dx / len), p.Y + RoundInt(10 * dy / len)};
  };
  for (std::size_t i = 1; i < kSmithTable.size(); ++i) {
    const SmithEntry& e = kSmithTable[i];
    const double w = 1 / e.value;
    const double px = (1 - w * w) / (1 + w * w);
    const double py = 2 * w / (1 + w * w);
    penFor(e);
    const TPoint upper = pix(px, py);
    const TPoint lower = pix(px, -py);
    const TPoint aim = pix(e.aim, 0);
    arc(1 - w, 0, 1 + w, 2 * w, upper, aim);
    arc(1 - w, -2 * w, 1 + w, 0, aim, lower);
    if (e.threshold > density)
      continue;
    const TPoint a = outward(upper, true);
    centredText(a.X, a.Y, SmithLabel(e.value));
    const TPoint b = outward(lower, false);
    centredText(b.X, b.Y, SmithLabel(-e.value));
  }

  for (std::size_t i = kSmithTable.size(); i-- > 0;) {
    const SmithEntry& e = kSmithTable[i];
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(diagramColor_);
    if (e.threshold > density)
      continue;
    const TPoint p = pix((e.value - 1) / (e.value + 1), 0);
    centredText(p.X, p.Y, SmithLabel(e.value));
  }
}

}  // namespace vrk

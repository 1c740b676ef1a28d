#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/vrkcolors.h"

#include "dadive_fixture.h"

using namespace vrk;

// Helpers of their own name: the folder's sources are compiled together.
namespace dadive_differential {

struct Point {
  std::uint8_t kind;  // 3 draw-to, 8 move-to
  double x;
  double y;
  std::uint8_t classNo = 0;
};

// What a chart keeps, applied to a list as the chart applies it.
struct Kept {
  int items = 0;  // 0: no limit
  double span = HUGE_VAL;
  bool on = false;
};

// The items a group of charts shares, as the chart should hold them.
struct Model {
  std::deque<Point> points;

  void Apply(const Kept& k)
  {
    if (!k.on || points.empty())
      return;
    std::size_t drop = 0;
    const std::size_t n = points.size();
    if (k.items > 0 && n > static_cast<std::size_t>(k.items))
      drop = n - static_cast<std::size_t>(k.items);
    const double last = points.back().x;
    if (k.span < HUGE_VAL && last == last)
      while (drop + 1 < n && points[drop].x < last - k.span)
        ++drop;
    if (drop == 0)
      return;
    points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(drop));
    if (points.front().kind == 3)
      points.front().kind = 8;
  }
};

// A chart made afresh with the points, to be drawn with every point walked.
std::unique_ptr<TDAdive> WalkedChart(const std::deque<Point>& points, int w, int h, double ratio)
{
  auto chart = vrk::test::MakeChart(w, h);
  chart->ControlBitmap()->SetDevicePixelRatio(ratio);
  chart->SetDataColor(clRed);
  for (std::size_t i = 0; i < points.size(); ++i)
    vrk::test::AddCurvePoint(*chart, i, points[i].x, points[i].y, points[i].kind == 8, true);
  return chart;
}

// A seeded sequence of operations on a chart (and charts sharing its
// items), its picture compared with the walked one after each few.
class Run {
public:
  Run(unsigned seed, int w, int h, std::size_t maxPoints, double xOffset, double yOffset)
      : rng_(seed), w_(w), h_(h), maxPoints_(maxPoints), x_(xOffset), yOffset_(yOffset)
  {
    range_[0] = xOffset;
    range_[1] = yOffset;
    range_[2] = xOffset + 100;
    range_[3] = yOffset + 100;
    main_ = NewChart("Main");
  }

  // false once a difference was found (reported).
  bool Step(int step)
  {
    const int op = Pick(100);
    // Items gone since the last picture, then more appended: where the
    // picture must be drawn whole, not only what came since.
    const bool gone = gone_;
    gone_ = op >= 45 && op < 60;
    if (op < 30)
      AppendOneByOne();
    else if (op < 45)
      AppendPosted();
    else if (op < 52)
      ChangeKept();
    else if (op < 56)
      Clear();
    else if (op < 59)
      RemoveLast();
    else if (op < 60)
      RemoveClass();
    else if (op < 67)
      Share();
    else if (op < 84)
      ChangeRange();
    else if (op < 88)
      ChangeRatio();
    else if (op < 90)
      Follow();
    else
      ShowNow();
    if (step % 2 == 1 || (gone && op < 45))
      return Compare();
    return true;
  }

  std::string Log() const { return log_.str(); }

private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  double Uniform() { return std::uniform_real_distribution<double>(0, 1)(rng_); }

  std::unique_ptr<TDAdive> NewChart(const std::string& name)
  {
    auto chart = vrk::test::MakeChart(w_, h_, name);
    chart->ControlBitmap()->SetDevicePixelRatio(ratio_);
    chart->SetDataColor(clRed);
    chart->SetRange(1, range_[0], range_[1], range_[2], range_[3]);
    return chart;
  }

  // The chart points are appended through: the main chart or, in a group, either.
  TDAdive& Appender(Kept*& kept)
  {
    if (sharer_ && Pick(2) == 0) {
      kept = &sharerKept_;
      return *sharer_;
    }
    kept = &mainKept_;
    return *main_;
  }

  // How a batch of points goes: sorted and finite (spikes aside), with a
  // rare gap, or with falling x, undefined and infinite values often.
  enum Flavour { kClean, kGappy, kRough, kSpiky };
  Flavour NewBatch(std::size_t n)
  {
    // A few points, often a spike among them: the newest, which no finished bucket holds yet.
    if (n < 64 && Pick(2) == 0) {
      log_ << " spiky";
      return kSpiky;
    }
    const int k = Pick(20);
    const Flavour f = k < 10 ? kClean : k < 17 ? kGappy : kRough;
    log_ << (f == kClean ? " clean" : f == kGappy ? " gappy" : " rough");
    return f;
  }

  // The next point of the walk: mostly rising x and a wandering y, now and
  // then a repeated x or a spike; in a rough batch falling x (then often a
  // new line), undefined x and y and infinite y.
  Point NextPoint(Flavour f)
  {
    Point p{3, 0, 0};
    const int e = Pick(100000);
    if (f == kRough && e < 300) {
      x_ -= 1 + Pick(200);  // x stops being sorted
      p.kind = Pick(2) ? 8 : 3;
    } else if (e >= 6000) {
      x_ += 0.5 + Uniform();
    }  // else the same x again
    y_ = std::clamp(y_ + (Uniform() - 0.5) * 3, 5.0, 95.0);
    p.x = x_;
    p.y = y_;
    const int s = Pick(100000);
    const int gaps = f == kClean ? 0 : f == kGappy ? 5 : 300;
    if (s < gaps / 2)
      p.y = std::nan("");
    else if (s < gaps)
      p.y = Pick(2) ? HUGE_VAL : -HUGE_VAL;
    else if (s < (f == kSpiky ? 10000 : 150))
      p.y = Pick(2) ? 300 : -200;
    else if (s < 200)
      p.y = 99.5;
    const int odd = f == kRough ? Pick(100000) : 100;
    if (odd < 5)
      p.x = std::nan("");
    else if (odd < 7)
      p.x = HUGE_VAL;
    else if (odd < 9)
      p.x = -HUGE_VAL;
    p.y += yOffset_;
    return p;
  }

  std::size_t Room() const { return maxPoints_ > model_.points.size() ? maxPoints_ - model_.points.size() : 0; }

  void AppendOneByOne()
  {
    Kept* kept = nullptr;
    TDAdive& chart = Appender(kept);
    std::size_t n = Pick(4) == 0 ? 1 + Pick(70) : 1 + Pick(60000);
    n = std::min(n, Room());
    log_ << "one by one " << n << " via " << chart.Name();
    const Flavour f = NewBatch(n);
    const std::uint8_t classNo = NewClass(chart);
    log_ << "\n";
    for (std::size_t i = 0; i < n; ++i) {
      Point p = NextPoint(f);
      if (model_.points.empty() || Pick(100000) == 0)
        p.kind = 8;
      p.classNo = classNo;
      if (p.kind == 8)
        chart.MoveTo(p.x, p.y);
      else
        chart.DrawTo(p.x, p.y);
      model_.points.push_back(p);
      model_.Apply(*kept);
    }
    if (Pick(3) == 0)
      chart.ShowItems();
  }

  void AppendPosted()
  {
    Kept* kept = nullptr;
    TDAdive& chart = Appender(kept);
    std::size_t n = Pick(3) == 0 ? 1 + Pick(100) : 1 + Pick(300000);
    n = std::min(n, Room());
    log_ << "posted " << n << " via " << chart.Name();
    const Flavour f = NewBatch(n);
    const std::uint8_t classNo = NewClass(chart);
    log_ << "\n";
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < n; ++i) {
      const Point p = NextPoint(f);
      xs.push_back(p.x);
      ys.push_back(p.y);
      if (!std::isfinite(p.x) || !std::isfinite(p.y))
        continue;
      const bool line = !model_.points.empty() && (model_.points.back().kind == 3 || model_.points.back().kind == 8);
      model_.points.push_back({static_cast<std::uint8_t>(line ? 3 : 8), p.x, p.y, classNo});
    }
    chart.PostPoints(xs.data(), ys.data(), n);
    chart.DrainPosted();  // the limits once for the batch
    model_.Apply(*kept);
    if (&chart == main_.get() && main_->FollowNewest()) {
      // The range moved to the newest point.
      range_[0] = main_->LayerXProps(1)->RangeLow();
      range_[2] = main_->LayerXProps(1)->RangeHigh();
      if (sharer_)
        sharer_->SetRange(1, range_[0], range_[1], range_[2], range_[3]);
    }
  }

  // Mostly class 0; now and then a batch of class 1, which RemoveClass takes out.
  std::uint8_t NewClass(TDAdive& chart)
  {
    const std::uint8_t classNo = Pick(6) == 0 ? 1 : 0;
    chart.SetClassDefault(classNo);
    if (classNo != 0)
      log_ << " class " << int(classNo);
    return classNo;
  }

  void RemoveClass()
  {
    Kept* kept = nullptr;
    TDAdive& chart = Appender(kept);
    log_ << "remove class 1 via " << chart.Name() << "\n";
    const int removed = chart.RemoveItemsOfClass(1);
    const std::size_t before = model_.points.size();
    std::erase_if(model_.points, [](const Point& p) { return p.classNo == 1; });
    EXPECT_EQ(removed, static_cast<int>(before - model_.points.size()));
  }

  void Follow()
  {
    const bool on = !main_->FollowNewest();
    log_ << "follow newest " << on << "\n";
    main_->SetFollowNewest(on);
  }

  void ChangeKept()
  {
    Kept* kept = nullptr;
    TDAdive& chart = Appender(kept);
    const int k = Pick(4);
    if (k == 0) {
      log_ << "keep all via " << chart.Name() << "\n";
      chart.KeepAllItems();
      *kept = Kept{};
      return;
    }
    if (k == 1) {
      const double span = 10 + Uniform() * 100000;
      log_ << "keep span " << span << " via " << chart.Name() << "\n";
      chart.KeepLastSpan(span);
      *kept = Kept{0, span, true};
    } else {
      const int items = k == 2 ? 1 + Pick(5000) : 1 + Pick(300000);
      log_ << "keep " << items << " via " << chart.Name() << "\n";
      chart.KeepLastItems(items);
      *kept = Kept{items, HUGE_VAL, true};
    }
    model_.Apply(*kept);
  }

  void Clear()
  {
    Kept* kept = nullptr;
    TDAdive& chart = Appender(kept);
    log_ << "clear via " << chart.Name() << "\n";
    chart.ClearItems();
    model_.points.clear();
  }

  void RemoveLast()
  {
    Kept* kept = nullptr;
    TDAdive& chart = Appender(kept);
    const int n = 1 + Pick(Pick(2) ? 3 : 100);
    log_ << "remove last " << n << " via " << chart.Name() << "\n";
    for (int i = 0; i < n; ++i) {
      chart.RemoveLastItem();
      if (!model_.points.empty())
        model_.points.pop_back();
    }
  }

  void Share()
  {
    if (!sharer_) {
      log_ << "share\n";
      sharer_ = NewChart("Sharer" + std::to_string(++names_));
      sharer_->SetUseDataOf(main_.get());
      sharerKept_ = Kept{};
      return;
    }
    const int k = Pick(3);
    if (k == 0) {
      log_ << "sharer leaves\n";
      sharer_->SetUseDataOf(nullptr);
    } else if (k == 1) {
      // The sharer goes on with a copy of its own.
      log_ << "owner destroyed\n";
      main_ = std::move(sharer_);
      mainKept_ = sharerKept_;
    } else {
      log_ << "sharer goes on alone after leaving\n";
      sharer_->SetUseDataOf(nullptr);
      main_ = std::move(sharer_);
      mainKept_ = sharerKept_;
    }
    sharer_.reset();
  }

  // Finite x of the points, lowest and highest.
  bool XBounds(double& lo, double& hi) const
  {
    lo = HUGE_VAL;
    hi = -HUGE_VAL;
    for (const Point& p : model_.points)
      if (std::isfinite(p.x)) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
      }
    return lo < hi;
  }

  void ChangeRange()
  {
    double lo = 0, hi = 0;
    const int k = Pick(20);
    double* r = range_;
    if (!XBounds(lo, hi)) {
      lo = 0;
      hi = 100;
    }
    if (k < 6) {  // all
      r[0] = lo;
      r[2] = hi;
    } else if (k < 8 && !model_.points.empty()) {  // a few points
      const Point& p = model_.points[static_cast<std::size_t>(Pick(static_cast<int>(model_.points.size())))];
      if (std::isfinite(p.x)) {
        r[0] = p.x - 1 - Uniform() * 3;
        r[2] = p.x + 1 + Uniform() * 3;
      }
    } else if (k < 11) {  // pan
      const double d = (r[2] - r[0]) * (Uniform() - 0.5) * (Pick(5) == 0 ? 4 : 1);
      r[0] += d;
      r[2] += d;
    } else if (k < 16) {  // a part: columns of some to thousands of points
      const double width = (hi - lo) * (0.003 + Uniform() * 0.7);
      r[0] = lo + Uniform() * (hi - lo - width);
      r[2] = r[0] + width;
    } else if (k < 18) {  // turned round
      std::swap(r[0], r[2]);
    } else {  // y
      const double ys[][2] = {{0, 100}, {40, 60}, {-250, 350}, {100, 0}};
      const auto& y = ys[Pick(4)];
      r[1] = y[0] + yOffset_;
      r[3] = y[1] + yOffset_;
    }
    log_ << "range " << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << "\n";
    for (TDAdive* c : {main_.get(), sharer_.get()})
      if (c != nullptr)
        c->SetRange(1, r[0], r[1], r[2], r[3]);
  }

  void ChangeRatio()
  {
    ratio_ = ratio_ == 1 ? 2 : 1;
    log_ << "ratio " << ratio_ << "\n";
    for (TDAdive* c : {main_.get(), sharer_.get()})
      if (c != nullptr)
        c->ControlBitmap()->SetDevicePixelRatio(ratio_);
  }

  void ShowNow()
  {
    log_ << "show\n";
    main_->ShowItems();
  }

  bool Items(TDAdive& chart)
  {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const std::size_t n = model_.points.size();
    EXPECT_EQ(chart.NumItems(), static_cast<int>(n)) << chart.Name();
    if (chart.NumItems() != static_cast<int>(n))
      return false;
    if (n == 0)
      return true;
    std::vector<std::size_t> at{0, n - 1};
    for (int k = 0; k < 200; ++k)
      at.push_back(static_cast<std::size_t>(Pick(static_cast<int>(n))));
    for (const std::size_t i : at) {
      if (i >= n)
        continue;
      const TDAdiveItem it = vrk::test::ItemAt(chart, static_cast<int>(i));
      const Point& p = model_.points[i];
      if (it.Kind != p.kind || bits(it.X1) != bits(p.x) || bits(it.Y1) != bits(p.y)) {
        ADD_FAILURE() << chart.Name() << " item " << i << ": kind " << int(it.Kind) << " (" << it.X1 << ", "
                      << it.Y1 << "), the model's kind " << int(p.kind) << " (" << p.x << ", " << p.y << ")";
        return false;
      }
    }
    return true;
  }

  // The pictures in the view (as the chart shows it after the steps
  // before), then in the whole x range and in a part of it, the views where
  // columns hold the most points.
  bool Compare()
  {
    if (!Items(*main_) || (sharer_ && !Items(*sharer_)))
      return false;
    auto walked = WalkedChart(model_.points, w_, h_, ratio_);
    const double kept[4] = {range_[0], range_[1], range_[2], range_[3]};
    double lo = 0, hi = 0;
    const bool spread = XBounds(lo, hi);
    for (int view = 0; view < (spread ? 3 : 1); ++view) {
      if (view == 1) {
        range_[0] = lo;
        range_[2] = hi;
      } else if (view == 2) {
        const double width = (hi - lo) * (0.2 + 0.8 * Uniform());
        range_[0] = lo + Uniform() * (hi - lo - width);
        range_[2] = range_[0] + width;
      }
      if (view > 0)
        log_ << "  view " << range_[0] << " " << range_[2] << "\n";
      walked->SetRange(1, range_[0], range_[1], range_[2], range_[3]);
      walked->ShowItems();
      const std::vector<std::uint32_t> want = vrk::test::DevicePixels(*walked);
      for (TDAdive* c : {main_.get(), sharer_.get()}) {
        if (c == nullptr)
          continue;
        if (view > 0)
          c->SetRange(1, range_[0], range_[1], range_[2], range_[3]);
        c->ShowItems();
        if (!Same(*c, want))
          return false;
      }
    }
    std::copy(kept, kept + 4, range_);
    for (TDAdive* c : {main_.get(), sharer_.get()})
      if (c != nullptr)
        c->SetRange(1, range_[0], range_[1], range_[2], range_[3]);
    return true;
  }

  bool Same(TDAdive& chart, const std::vector<std::uint32_t>& want)
  {
    const std::vector<std::uint32_t> got = vrk::test::DevicePixels(chart);
    if (got.size() != want.size()) {
      ADD_FAILURE() << chart.Name() << ": " << got.size() << " pixels, the walked picture " << want.size();
      return false;
    }
    std::size_t differ = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < want.size(); ++i)
      if (got[i] != want[i] && differ++ == 0)
        first = i;
    if (differ == 0)
      return true;
    const std::size_t stride = want.size() / static_cast<std::size_t>(std::lround((h_ - 59) * ratio_));
    ADD_FAILURE() << chart.Name() << ": " << differ << " pixels differ from the walked picture, the first at ("
                  << first % stride << ", " << first / stride << ")";
    return false;
  }

  bool gone_ = false;
  std::mt19937 rng_;
  int w_, h_;
  std::size_t maxPoints_;
  double ratio_ = 1;
  double range_[4];
  double x_;
  double y_ = 50;
  double yOffset_;
  Model model_;
  std::unique_ptr<TDAdive> main_;
  std::unique_ptr<TDAdive> sharer_;
  Kept mainKept_;
  Kept sharerKept_;
  int names_ = 0;
  std::ostringstream log_;
};

}  // namespace dadive_differential

// Random sequences of appends (one by one and posted, with falling and
// repeated x, undefined and infinite y, spikes), kept limits, clearing,
// removing, sharing and leaving, ranges and device pixel ratios: after each
// two steps, and after appends that follow a removal, the chart (and its
// sharer) holds the items a plain list would and draws the picture of
// walking every one of them, in its view, in the whole x range and in a part.
TEST(DAdiveDifferential, RandomOperationsDrawAsEveryPointWalked)
{
  // VRK_DIFFERENTIAL_SEEDS=first:count runs other seeds (a longer hunt).
  std::vector<unsigned> seeds{8, 10};
  if (const char* env = std::getenv("VRK_DIFFERENTIAL_SEEDS")) {
    unsigned first = 0, count = 0;
    std::sscanf(env, "%u:%u", &first, &count);
    seeds.clear();
    for (unsigned seed = first; seed < first + count; ++seed)
      seeds.push_back(seed);
  }
  for (const unsigned seed : seeds) {
    SCOPED_TRACE(seed);
    // The narrowest chart (80 pixels of data area) and a wider one; up to
    // 1.2 million points, 15 000 a column; x and y near zero or far from it.
    const int width = 150 + 40 * static_cast<int>(seed % 2);
    const std::size_t points = seed % 3 == 0 ? 400000 : 1200000;
    const double xOffset = seed % 5 == 0 ? 1e9 : seed % 5 == 1 ? -3e5 : 0;
    const double yOffset = seed % 7 == 0 ? 1e7 : 0;
    dadive_differential::Run run(seed, width, 120, points, xOffset, yOffset);
    for (int step = 0; step < 30; ++step)
      if (!run.Step(step)) {
        ADD_FAILURE() << "seed " << seed << ", step " << step << ":\n" << run.Log();
        break;
      }
  }
}

/*
 * Tests the scale settings of a TDAdive chart: the defaults of fresh horizontal and vertical
 * settings, the limits their setters enforce, and copying through Assign and the chart's
 * SetScaleNX/SetCrossHair2 writers. Most tests change settings reached through
 * LayerXProps/LayerYProps and then read the chart's TScale components, which are found by name
 * with ScaleOf, to see the values mirrored there. CountPaints hooks the event fired after the
 * scales are drawn, so tests can count repaints per change.
 */
#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace vrk;

namespace {

TScale& ScaleOf(TDAdive& chart, const std::string& name)
{
  // dynamic_cast yields null both for a missing name and for a component of another type, and the
  // name is streamed into the failure message.
  auto* scale = dynamic_cast<TScale*>(chart.FindComponent(name));
  EXPECT_NE(scale, nullptr) << name;
  return *scale;
}

// Counts full paints through the event fired after the scales are drawn.
int* CountPaints(TDAdive& chart)
{
  // The shared counter lives inside the handler, so the returned pointer stays valid while the
  // chart keeps this handler.
  auto count = std::make_shared<int>(0);
  // Replaces any handler set earlier, so only paints after this call are counted.
  chart.OnScalesRendered = [count](TObject*, TCanvas*&, int, int) { ++*count; };
  return count.get();
}

}  // namespace

TEST(DAdiveProps, FreshScaleSettings)
{
  TScalePropsHoriz x;
  EXPECT_EQ(x.Caption(), "");
  EXPECT_EQ(x.CaptionAlignment(), taCenter);
  EXPECT_EQ(x.CaptionAnchor(), uaSclTopLft);
  EXPECT_EQ(x.DecPlaces(), -2);
  EXPECT_EQ(x.LabelType(), ftNum);
  EXPECT_EQ(x.MinTicks(), 3);
  EXPECT_DOUBLE_EQ(x.MinRange(), 1e-10);
  EXPECT_TRUE(x.ShortTicks());
  EXPECT_FALSE(x.Visible());
  EXPECT_EQ(x.ScaleLocation(), slBottom);
  EXPECT_EQ(x.DateFormat()->DateSeparator(), '-');
  EXPECT_EQ(x.DateFormat()->TimeSeparator(), ':');
  EXPECT_EQ(x.DateFormat()->YearLength(), ylYYYY);
  EXPECT_TRUE(x.DateFormat()->MonthName());
  EXPECT_EQ(x.DateFormat()->DateForTime(), dtOnePerDay);
  EXPECT_EQ(x.DateFormat()->DateOrder(), doDDMMYY);
  TScalePropsVert y;
  EXPECT_EQ(y.ScaleLocation(), slLeft);
  EXPECT_EQ(y.Placement(), sctYR);
}

TEST(DAdiveProps, ScaleSettingWriters)
{
  TDAdive chart(nullptr);
  // The x settings of layer 3, used through the base type so the shared setters are tested.
  TScaleProps& s = *chart.LayerXProps(3);
  int changes = 0;
  // The chart's own handler is kept and called from the wrapper; dropping it would stop the chart
  // from reacting to the changes counted here.
  const TNotifyEvent chartHandler = s.OnChange;
  s.OnChange = [&](TObject* sender) {
    ++changes;
    chartHandler(sender);
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    double low, high;
  };
  // Traces: high 5 and then low 5 gives 5..5+1e-10, the default MinRange. Range 0..1 with MinRange
  // 4 widens about the middle 0.5, giving 0.5±2 = -1.5..2.5. A MinRange of 1e-101 leaves 4 in
  // place. High 0 over low -1.5 spans only 1.5 < 4, so low moves to 0-4 = -4.
  const Case cases[] = {
      {"RangeLow onto RangeHigh", [&] { s.SetRangeHigh(5); s.SetRangeLow(5); }, 5, 5 + 1e-10},
      {"MinRange widens about the middle", [&] { s.SetRangeLow(0); s.SetRangeHigh(1); s.SetMinRange(4); }, -1.5, 2.5},
      {"tiny MinRange ignored", [&] { s.SetMinRange(1e-101); }, -1.5, 2.5},
      {"RangeHigh below RangeLow by less than MinRange", [&] { s.SetRangeHigh(0); }, -4, 0},
  };
  // The cases run in order, each starting from the state the one before left.
  for (const Case& c : cases) {
    c.act();
    EXPECT_DOUBLE_EQ(s.RangeLow(), c.low) << c.name;
    EXPECT_DOUBLE_EQ(s.RangeHigh(), c.high) << c.name;
  }
  // Confirms that the 1e-101 request left MinRange unchanged.
  EXPECT_DOUBLE_EQ(s.MinRange(), 4);

  s.SetMinRange(1e-10);
  s.SetRangeLow(0);
  // The range is now 0..1, so logarithmic is refused.
  s.SetLogarithmic(true);
  EXPECT_FALSE(s.Logarithmic()) << "range reaching 0";
  s.SetRangeLow(1);
  s.SetRangeHigh(100);
  s.SetLogarithmic(true);
  EXPECT_TRUE(s.Logarithmic());
  // On a logarithmic axis a low end of -5 is refused and 1 remains.
  s.SetRangeLow(-5);
  EXPECT_DOUBLE_EQ(s.RangeLow(), 1) << "logarithmic end below 1e-100";
  // Switching to date/time labels also turns an active logarithmic mode off.
  s.SetLabelType(ftDateTime);
  EXPECT_FALSE(s.Logarithmic());
  s.SetLogarithmic(true);
  EXPECT_FALSE(s.Logarithmic()) << "date/time labels";
  // Time labels set DecPlaces to 4; explicit values are clamped to -3..12, so 20 gives 12 and -9
  // gives -3.
  s.SetLabelType(ftTime);
  EXPECT_EQ(s.DecPlaces(), 4);
  s.SetDecPlaces(20);
  EXPECT_EQ(s.DecPlaces(), 12);
  s.SetDecPlaces(-9);
  EXPECT_EQ(s.DecPlaces(), -3);

  // ScalePos is kept per placement direction.
  s.SetScalePos(30);
  // The y settings of the same layer keep their own ScalePos, separate from the x settings.
  TScalePropsVert& v = *chart.LayerYProps(3);
  v.SetScalePos(7);
  EXPECT_EQ(s.ScalePos(), 30);
  EXPECT_EQ(v.ScalePos(), 7);

  // Expects three changes: the font size, the date separator and SetFont.
  changes = 0;
  s.Font()->SetSize(17);
  s.DateFormat()->SetDateSeparator('/');
  TFont big;
  big.SetSize(30);
  s.SetFont(&big);
  EXPECT_EQ(changes, 3) << "owned font and date format report their changes";
  EXPECT_EQ(s.Font()->Size(), 30);
}

TEST(DAdiveProps, LogarithmicIsAcceptedWhileLoading)
{
  // Settings carry their loading flag until the chart has loaded: a form
  // description may name the axis logarithmic before its range.
  TScalePropsHoriz loading;
  loading.SetLogarithmic(true);
  EXPECT_TRUE(loading.Logarithmic());
  TDAdive chart(nullptr);
  chart.LayerXProps(2)->SetLogarithmic(true);
  // Once owned by a constructed chart, the same request is checked and refused.
  EXPECT_FALSE(chart.LayerXProps(2)->Logarithmic());
}

TEST(DAdiveProps, SettingsAreMirroredIntoTheScales)
{
  TDAdive chart(nullptr);
  TScalePropsHoriz& s = *chart.LayerXProps(2);
  s.SetCaption("Time");
  s.SetCaptionPosX(4);
  s.SetCaptionPosY(5);
  s.SetCaptionAlignment(taLeftJustify);
  s.SetCaptionAnchor(uaSclBotRgt);
  s.SetColorScale(clRed);
  s.SetDecPlaces(3);
  s.SetMinTicks(6);
  s.SetShortTicks(false);
  s.SetScaleInscript("& s");
  s.SetUserTickText("a|b");
  s.SetVisible(true);
  s.SetScaleLocation(slTop);
  s.SetScalePos(12);
  s.Font()->SetSize(15);
  // Scale components follow the name pattern RC_FScale_<axis>_<layer>.
  const TScale& scale = ScaleOf(chart, "RC_FScale_X_2");
  EXPECT_EQ(scale.Caption(), "Time");
  EXPECT_EQ(scale.CaptionPosX(), 4);
  EXPECT_EQ(scale.CaptionPosY(), 5);
  EXPECT_EQ(scale.CaptionAlignment(), taLeftJustify);
  EXPECT_EQ(scale.CaptionAnchor(), uaSclBotRgt);
  EXPECT_EQ(scale.ColorScale(), clRed);
  EXPECT_EQ(scale.DecPlaces(), 3);
  EXPECT_EQ(scale.MinTicks(), 6);
  EXPECT_FALSE(scale.ShortTicks());
  EXPECT_EQ(scale.ScaleInscript(), "& s");
  EXPECT_EQ(scale.UserTickText(), "a|b");
  EXPECT_TRUE(scale.Visible());
  // slTop set on the x settings shows up in the scale as sctXB.
  EXPECT_EQ(scale.ScaleType(), sctXB);
  EXPECT_EQ(scale.Font()->Size(), 15);
  // Top placement: the far margin puts the axis ScalePos above the data area.
  EXPECT_EQ(scale.MarginBottom(), 12 + chart.Height() - chart.MarginTop() - 1);
  EXPECT_EQ(scale.MarginLeft(), chart.MarginLeft());
  EXPECT_EQ(scale.MarginRight(), chart.MarginRight() - 1);
}

TEST(DAdiveProps, StandardLayouts)
{
  struct Case {
    TrcLayout layout;
    // Left, right, top and bottom chart margins.
    int margins[4];
    int captionY;
    TAlignment captionAlignment;
    // Per layer 1..4 of the x and the y settings: -1 hidden, else 0 near / 1 far side and ScalePos.
    int x[4][2];
    int y[4][2];
  };
  // For example, rcl_X1Bottom_Y3Left gives a left margin of 150 and places y layers 2 and 3 at
  // ScalePos 50 and 100 on the near side.
  const Case cases[] = {
      {rcl_X1Bottom_Y1Left, {50, 20, 20, 40}, -16, taRightJustify,
       {{0, 0}, {-1, 0}, {-1, 0}, {-1, 0}}, {{0, 0}, {-1, 0}, {-1, 0}, {-1, 0}}},
      {rcl_X1Bottom_Y2Left, {100, 20, 24, 40}, -16, taRightJustify,
       {{0, 0}, {-1, 0}, {-1, 0}, {-1, 0}}, {{0, 0}, {0, 50}, {-1, 0}, {-1, 0}}},
      {rcl_X1Bottom_Y3Left, {150, 20, 24, 40}, -16, taRightJustify,
       {{0, 0}, {-1, 0}, {-1, 0}, {-1, 0}}, {{0, 0}, {0, 50}, {0, 100}, {-1, 0}}},
      {rcl_X1Bottom_Y4Left, {200, 20, 24, 40}, -16, taRightJustify,
       {{0, 0}, {-1, 0}, {-1, 0}, {-1, 0}}, {{0, 0}, {0, 50}, {0, 100}, {0, 150}}},
      {rcl_X1Bottom_Y2Both, {50, 50, 24, 40}, -20, taCenter,
       {{0, 0}, {-1, 0}, {-1, 0}, {-1, 0}}, {{0, 0}, {1, 0}, {-1, 0}, {-1, 0}}},
      {rcl_X2Bottom_Y2Left, {100, 20, 24, 70}, -16, taRightJustify,
       {{0, 0}, {0, 30}, {-1, 0}, {-1, 0}}, {{0, 0}, {0, 50}, {-1, 0}, {-1, 0}}},
      {rcl_X2Both_Y2Both, {50, 50, 48, 40}, -46, taCenter,
       {{0, 0}, {1, 0}, {-1, 0}, {-1, 0}}, {{0, 0}, {1, 0}, {-1, 0}, {-1, 0}}},
  };
  for (const Case& c : cases) {
    TDAdive chart(nullptr);
    chart.LayerXProps(9)->SetVisible(true);
    chart.SetStandardLayout(c.layout);
    const std::string name = "layout " + std::to_string(c.layout);
    EXPECT_EQ(chart.StandardLayout(), c.layout);
    EXPECT_EQ(chart.MarginLeft(), c.margins[0]) << name;
    EXPECT_EQ(chart.MarginRight(), c.margins[1]) << name;
    EXPECT_EQ(chart.MarginTop(), c.margins[2]) << name;
    EXPECT_EQ(chart.MarginBottom(), c.margins[3]) << name;
    EXPECT_EQ(chart.CaptionPosY(), c.captionY) << name;
    EXPECT_EQ(chart.CaptionAlignment(), c.captionAlignment) << name;
    for (int n = 1; n <= 4; ++n) {
      const TScalePropsHoriz& xs = *chart.LayerXProps(n);
      const TScalePropsVert& ys = *chart.LayerYProps(n);
      const int* x = c.x[n - 1];
      const int* y = c.y[n - 1];
      EXPECT_EQ(xs.Visible(), x[0] >= 0) << name << " x" << n;
      EXPECT_EQ(ys.Visible(), y[0] >= 0) << name << " y" << n;
      if (x[0] >= 0) {
        EXPECT_EQ(xs.ScaleLocation(), x[0] == 1 ? slTop : slBottom) << name << " x" << n;
        EXPECT_EQ(xs.ScalePos(), x[1]) << name << " x" << n;
      }
      if (y[0] >= 0) {
        EXPECT_EQ(ys.ScaleLocation(), y[0] == 1 ? slRight : slLeft) << name << " y" << n;
        EXPECT_EQ(ys.ScalePos(), y[1]) << name << " y" << n;
      }
    }
    EXPECT_FALSE(chart.LayerXProps(9)->Visible()) << name;
  }
  // The y scales of three layers stand 0, 50 and 100 pixels left of the data area.
  TDAdive chart(nullptr);
  chart.SetStandardLayout(rcl_X1Bottom_Y3Left);
  // With margin left 150 and chart width W, the y scales' MarginRight values are W-151, W-101 and
  // W-51 for layers 1 to 3.
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(ScaleOf(chart, "RC_FScale_Y_" + std::to_string(n)).MarginRight(),
              50 * (n - 1) + chart.Width() - 150 - 1);
}

TEST(DAdiveProps, BatchesOfSettingsRepaintOnce)
{
  TDAdive chart(nullptr);
  const int* paints = CountPaints(chart);
  // Each setter call below adds exactly one paint, and none once AutoRedraw is off.
  chart.SetStandardLayout(rcl_X2Both_Y2Both);
  EXPECT_EQ(*paints, 1) << "standard layout";
  chart.LayerXProps(1)->SetCaption("x");
  EXPECT_EQ(*paints, 2) << "one settings change";
  chart.SetIsometric(true);
  EXPECT_EQ(*paints, 3) << "isometric";
  chart.SetAutoRedraw(false);
  chart.LayerXProps(1)->SetCaption("y");
  EXPECT_EQ(*paints, 3) << "AutoRedraw off";
}

TEST(DAdiveProps, MarginsShadowAndSize)
{
  TDAdive chart(nullptr);
  // The values a stored form leaves out are those a fresh chart has.
  EXPECT_EQ(chart.MarginLeft(), kDAdiveDefaultMarginLeft);
  EXPECT_EQ(chart.MarginRight(), kDAdiveDefaultMarginRight);
  EXPECT_EQ(chart.MarginTop(), kDAdiveDefaultMarginTop);
  EXPECT_EQ(chart.MarginBottom(), kDAdiveDefaultMarginBottom);
  // LRim reads the same value as MarginLeft, and SetBRim writes MarginBottom.
  EXPECT_EQ(chart.LRim(), chart.MarginLeft());
  chart.SetBRim(33);
  EXPECT_EQ(chart.MarginBottom(), 33);

  // ShadowWidth is clamped to 0..32.
  chart.SetShadowWidth(50);
  EXPECT_EQ(chart.ShadowWidth(), 32);
  chart.SetShadowWidth(-1);
  EXPECT_EQ(chart.ShadowWidth(), 0);
  chart.SetShadowWidth(5);
  // The shadow widens the scales' far margins: MarginRight + 5 - 1 for the x scale, MarginBottom +
  // 5 - 1 for the y scale.
  EXPECT_EQ(ScaleOf(chart, "RC_FScale_X_1").MarginRight(), chart.MarginRight() + 5 - 1);
  EXPECT_EQ(ScaleOf(chart, "RC_FScale_Y_1").MarginBottom(), chart.MarginBottom() + 5 - 1);

  // A 10×10 request is raised. Width becomes margins 50+20, plus shadow 5, plus 80. Height becomes
  // top 20, plus bottom 33, plus shadow 5, plus 20.
  chart.SetBounds(0, 0, 10, 10);
  EXPECT_EQ(chart.Width(), 50 + 20 + 5 + 80);
  EXPECT_EQ(chart.Height(), 20 + 33 + 5 + 20);
  EXPECT_EQ(ScaleOf(chart, "RC_FScale_X_1").Width(), chart.Width());
}

TEST(DAdiveProps, WrittenCrossHairIsCopiedAndShown)
{
  TDAdive chart(nullptr);
  const int* paints = CountPaints(chart);
  TCrossHair value;
  value.SetCrossHMode(chBoth);
  value.SetCrossHLayer(3);
  value.SetCrossHColor(clRed);
  chart.SetCrossHair2(&value);
  // The chart stores its own cross-hair, so the address differs while mode, layer and colour
  // match.
  EXPECT_NE(chart.CrossHair2(), &value);
  EXPECT_EQ(chart.CrossHair2()->Mode(), chBoth);
  EXPECT_EQ(chart.CrossHair2()->Layer(), 3);
  EXPECT_EQ(chart.CrossHair2()->Color(), clRed);
  EXPECT_EQ(*paints, 1);
}

TEST(DAdiveProps, WrittenScaleSettingsAreCopiedAndShown)
{
  TDAdive chart(nullptr);
  // A known size makes the world-to-screen mapping below predictable.
  chart.SetBounds(0, 0, 300, 200);
  TScalePropsVert value;
  value.SetCaption("volts");
  value.SetDecPlaces(3);
  value.SetMinRange(0.5);
  value.SetRangeLow(2);
  value.SetRangeHigh(8);
  value.SetScaleLocation(slRight);
  value.SetScalePos(12);
  value.SetUserTickText("a|b");
  value.SetVisible(true);
  value.Font()->SetSize(14);
  value.DateFormat()->SetDateSeparator('/');
  int changes = 0;
  // The same wrapper as in ScaleSettingWriters, here on the chart's layer 2 y settings.
  TScalePropsVert& owned = *chart.Scale2Y();
  const TNotifyEvent chartHandler = owned.OnChange;
  owned.OnChange = [&](TObject* sender) {
    ++changes;
    chartHandler(sender);
  };
  const int* paints = CountPaints(chart);

  // The whole copy must report a single change and cause a single repaint.
  chart.SetScale2Y(&value);
  EXPECT_NE(chart.Scale2Y(), &value) << "the chart keeps its own settings";
  EXPECT_EQ(changes, 1) << "one change for the whole copy";
  EXPECT_EQ(*paints, 1);
  EXPECT_EQ(owned.Caption(), "volts");
  EXPECT_EQ(owned.DecPlaces(), 3);
  EXPECT_DOUBLE_EQ(owned.MinRange(), 0.5);
  EXPECT_DOUBLE_EQ(owned.RangeLow(), 2);
  EXPECT_DOUBLE_EQ(owned.RangeHigh(), 8);
  EXPECT_EQ(owned.ScaleLocation(), slRight);
  EXPECT_EQ(owned.ScalePos(), 12);
  EXPECT_EQ(owned.UserTickText(), "a|b");
  EXPECT_EQ(owned.Font()->Size(), 14);
  // The font is a separate object, though its size was copied.
  EXPECT_NE(owned.Font(), value.Font());
  EXPECT_EQ(owned.DateFormat()->DateSeparator(), '/');
  // The chart mirrors the copy into its scale and maps the layer with it.
  TScale& scale = ScaleOf(chart, "RC_FScale_Y_2");
  EXPECT_TRUE(scale.Visible());
  EXPECT_EQ(scale.ScaleType(), sctYL);
  EXPECT_EQ(scale.Caption(), "volts");
  EXPECT_DOUBLE_EQ(scale.RangeHigh(), 8);
  int x = 0, yLow = 0, yHigh = 0;
  // With range 2..8 on layer 2, y 2 maps to the data area's bottom edge and y 8 to its top edge.
  chart.WorldToScreen(2, 0, 2, x, yLow);
  chart.WorldToScreen(2, 0, 8, x, yHigh);
  EXPECT_EQ(yLow, chart.Height() - chart.MarginBottom());
  EXPECT_EQ(yHigh, chart.MarginTop());

  // Later changes of the value written are not the chart's.
  value.SetCaption("amperes");
  EXPECT_EQ(owned.Caption(), "volts");
  // Puts back the chart's own handler, because the chart, destroyed after `changes`, must not keep
  // a lambda referring to it.
  owned.OnChange = chartHandler;
}

TEST(DAdiveProps, ScaleSettingsCopyTheirLocationOnlyAlongTheSameDirection)
{
  TDAdive chart(nullptr);
  TScalePropsHoriz horizontal;
  horizontal.SetScaleLocation(slTop);
  horizontal.SetCaption("time");
  horizontal.SetScalePos(7);
  // Along the same direction, both location and ScalePos are copied.
  chart.SetScale3X(&horizontal);
  EXPECT_EQ(chart.Scale3X()->ScaleLocation(), slTop);
  EXPECT_EQ(chart.Scale3X()->ScalePos(), 7);
  // A y axis may take the settings of an x axis but stays vertical.
  chart.Scale3Y()->Assign(&horizontal);
  EXPECT_EQ(chart.Scale3Y()->Caption(), "time");
  EXPECT_EQ(chart.Scale3Y()->Placement(), sctYR);
  // Anything else than scale settings refuses.
  TCrossHair crossHair;
  EXPECT_THROW(chart.Scale1X()->Assign(&crossHair), EAssignError);
  // A null source throws the same error as a foreign type.
  EXPECT_THROW(chart.SetScale1X(nullptr), EAssignError);
}

// The font and date format of a scale's settings are made when first read:
// a copy between settings read or never read gives the source's, with one
// change reported, and a later change of either is reported too.
TEST(DAdiveProps, FontAndDateFormatCopiedWhetherReadOrNot)
{
  // The three states each side can be in before the copy; the two loops below try all nine pairs.
  const std::pair<const char*, std::function<void(TScaleProps&)>> states[] = {
      {"never read", [](TScaleProps&) {}},
      {"read", [](TScaleProps& p) { p.Font(); p.DateFormat(); }},
      {"changed",
       [](TScaleProps& p) {
         p.Font()->SetSize(17);
         p.Font()->SetColor(clRed);
         p.DateFormat()->SetDateSeparator('/');
       }},
  };
  // Builds a comparison key from font name, size and colour plus the date separator, reading both
  // objects and so creating them if needed.
  const auto font = [](const TScaleProps& p) {
    return p.Font()->Name() + "," + std::to_string(p.Font()->Size()) + "," + std::to_string(p.Font()->Color()) +
           "," + p.DateFormat()->DateSeparator();
  };
  for (const auto& [fromName, from] : states) {
    for (const auto& [toName, to] : states) {
      const std::string what = std::string(fromName) + " into " + toName;
      TScalePropsVert source;
      TScalePropsVert target;
      from(source);
      to(target);
      int changes = 0;
      // Set after the states are prepared, so setup changes are not counted.
      target.OnChange = [&](TObject*) { ++changes; };
      target.Assign(&source);
      EXPECT_EQ(changes, 1) << what;
      EXPECT_EQ(font(target), font(source)) << what;
      target.Font()->SetSize(9);
      target.DateFormat()->SetDateSeparator('.');
      // One change for Assign plus one each for the two writes that follow.
      EXPECT_EQ(changes, 3) << what;
    }
  }
}

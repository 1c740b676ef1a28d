/*
 * Checks that a chart defers work until first use: painting, its data bitmap, each layer's pair of
 * scales and its thirty text labels. Most tests build two charts, one whose parts were made or
 * painted early and one left lazy. Both get the same changes, and then their scale readings, label
 * readings, coordinates and whole bitmaps must match. SamePicture compares bitmaps row by row, and
 * Fill gives a chart some items to show.
 */
#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/clipbrd.h"

using namespace vrk;

namespace {

// Pixel for pixel, as the rows lie in memory (ratio 1).
::testing::AssertionResult SamePicture(const TBitmap& a, const TBitmap& b)
{
  // A size mismatch is reported with both sizes before any bytes are compared.
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return ::testing::AssertionFailure() << a.Width() << "x" << a.Height() << " against " << b.Width() << "x"
                                         << b.Height();
  // An empty picture fails, so two charts that never painted cannot pass as alike.
  if (a.Empty())
    return ::testing::AssertionFailure() << "no picture";
  // Each row is compared as Width()*4 bytes, that is four bytes per pixel, so a 300-pixel row is
  // 1200 bytes. The first row that differs is named.
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(a.Width()) * 4) != 0)
      return ::testing::AssertionFailure() << "row " << y << " differs";
  return ::testing::AssertionSuccess();
}

// Draws a red line from (10, 10) to (90, 70) and a rectangle, so that ShowItems has items to draw.
void Fill(TDAdive& chart)
{
  chart.SetDataColor(clRed);
  chart.MoveTo(10, 10);
  chart.DrawTo(90, 70);
  chart.AddRectangle(20, 20, 60, 60);
}

}  // namespace

// A chart made holds no data bitmap and paints nothing until it is asked
// for its picture or shown (the host widget paints a stale picture).
TEST(DAdiveConstruct, MadeWithoutPaintingOrBitmaps)
{
  // Two ways of first needing the picture: reading the control bitmap, or the paint the host
  // widget triggers.
  const std::pair<const char*, std::function<void(TDAdive&)>> firsts[] = {
      {"asked", [](TDAdive& c) { c.ControlBitmap(); }},
      {"shown", [](TDAdive& c) { c.PaintIfStale(); }},
  };
  for (const auto& [name, first] : firsts) {
    TDAdive chart(nullptr);
    int painted = 0;
    // Each paint is counted through OnScalesRendered.
    chart.OnScalesRendered = [&](TObject*, TCanvas*&, int, int) { ++painted; };
    chart.SetBounds(0, 0, 300, 220);
    // Setting the bounds alone must leave the data bitmap empty and paint nothing.
    EXPECT_TRUE(chart.DataBitmap()->Empty()) << name;
    EXPECT_EQ(painted, 0) << name;
    first(chart);
    EXPECT_EQ(painted, 1) << name;
    EXPECT_FALSE(chart.DataBitmap()->Empty()) << name;
    // Once the picture is current, asking for it or showing it again must not paint a second time.
    chart.ControlBitmap();
    chart.PaintIfStale();
    EXPECT_EQ(painted, 1) << name;  // asked again, the picture is current
  }
}

// Whatever first asks for the picture of a chart never painted (reading it,
// ShowItems) gets the picture of a chart painted as soon as it was set up.
TEST(DAdiveConstruct, FirstPictureEqualsOnePaintedAtOnce)
{
  struct Case {
    const char* name;
    std::function<void(TDAdive&)> setUp;  // after the chart is made
    bool showItems;
  };
  const auto resize = [](TDAdive& c) { c.SetBounds(0, 0, 170, 160); };
  const Case cases[] = {
      {"as made", [](TDAdive&) {}, false},
      {"resized", resize, false},
      {"resized, items shown", resize, true},
      {"shadow, items shown", [](TDAdive& c) { c.SetShadowWidth(6); }, true},
      {"ranged, items shown", [](TDAdive& c) { c.SetRange(1, 0, 0, 100, 100); }, true},
  };
  // Both charts get the same set-up, but only painted is repainted at once, while lazy paints
  // first when it is asked below.
  for (const Case& c : cases) {
    TDAdive lazy(nullptr);
    TDAdive painted(nullptr);
    c.setUp(lazy);
    c.setUp(painted);
    painted.Repaint();
    // Items are added after the eager paint, so the lazy chart meets them before its first paint.
    for (TDAdive* chart : {&lazy, &painted})
      if (c.showItems) {
        Fill(*chart);
        chart->ShowItems();
      }
    EXPECT_TRUE(SamePicture(*lazy.ControlBitmap(), *painted.ControlBitmap())) << c.name;
    EXPECT_TRUE(SamePicture(*lazy.DataBitmap(), *painted.DataBitmap())) << c.name;
  }
}

// A chart copied before it was ever painted copies its data area too.
TEST(DAdiveConstruct, CopyBeforeTheFirstPicture)
{
  TBitmap copies[2];
  // Index 0 is never painted before the copy and index 1 is repainted first. Each copy lands in
  // copies[painted].
  for (int painted = 0; painted <= 1; ++painted) {
    TDAdive chart(nullptr);
    chart.SetBounds(0, 0, 170, 160);
    if (painted)
      chart.Repaint();
    Clipboard().Clear();
    chart.CopyToClipboard(false);
    ASSERT_TRUE(Clipboard().GetBitmap(copies[painted]));
  }
  // The pixel at (100, 70) must hold a default chart's background colour, which shows the data
  // area was drawn into a copy from a chart never painted.
  EXPECT_EQ(copies[0].Canvas()->Pixels(100, 70), ColorToRGB(TDAdive(nullptr).ChartColor()));
  EXPECT_TRUE(SamePicture(copies[0], copies[1]));
}

namespace {

// Each public reading of a scale, as text.
const std::pair<const char*, std::function<std::string(const TScale&)>> kScaleReadings[] = {
    {"Caption", [](const TScale& s) { return s.Caption(); }},
    {"CaptionPos", [](const TScale& s) { return std::to_string(s.CaptionPosX()) + "," + std::to_string(s.CaptionPosY()); }},
    {"CaptionAlignment", [](const TScale& s) { return std::to_string(s.CaptionAlignment()); }},
    {"CaptionAnchor", [](const TScale& s) { return std::to_string(s.CaptionAnchor()); }},
    {"ColorBackGnd", [](const TScale& s) { return std::to_string(s.ColorBackGnd()); }},
    {"ColorScale", [](const TScale& s) { return std::to_string(s.ColorScale()); }},
    {"ColorScheme", [](const TScale& s) { return std::to_string(s.ColorScheme()); }},
    {"DateFormat",
     [](const TScale& s) {
       // Every date-format field is joined into one string, so any field that differs fails the
       // comparison.
       const TDTLabel& d = *s.DateFormat();
       return std::to_string(d.TimeFormat()) + d.DateSeparator() + d.TimeSeparator() +
              std::to_string(d.YearLength()) + std::to_string(d.MonthName()) + std::to_string(d.DateOrder()) +
              std::to_string(d.DateForTime());
     }},
    {"DecPlaces", [](const TScale& s) { return std::to_string(s.DecPlaces()); }},
    {"FrameStyle", [](const TScale& s) { return std::to_string(s.FrameStyle()); }},
    {"LabelType", [](const TScale& s) { return std::to_string(s.LabelType()); }},
    {"Logarithmic", [](const TScale& s) { return std::to_string(s.Logarithmic()); }},
    {"Margins",
     [](const TScale& s) {
       return std::to_string(s.MarginLeft()) + "," + std::to_string(s.MarginTop()) + "," +
              std::to_string(s.MarginRight()) + "," + std::to_string(s.MarginBottom());
     }},
    {"MinTicks", [](const TScale& s) { return std::to_string(s.MinTicks()); }},
    {"Range", [](const TScale& s) { return std::to_string(s.RangeLow()) + ".." + std::to_string(s.RangeHigh()); }},
    {"ShortTicks", [](const TScale& s) { return std::to_string(s.ShortTicks()); }},
    {"ShowBaseLine", [](const TScale& s) { return std::to_string(s.ShowBaseLine()); }},
    {"ScaleInscript", [](const TScale& s) { return s.ScaleInscript(); }},
    {"ScaleType", [](const TScale& s) { return std::to_string(s.ScaleType()); }},
    {"Transparent", [](const TScale& s) { return std::to_string(s.Transparent()); }},
    {"UserTickText", [](const TScale& s) { return s.UserTickText(); }},
    {"Ticks",
     [](const TScale& s) {
       // The tick count comes first, then each TickValue from 1 to NumTicks.
       std::string t = std::to_string(s.NumTicks());
       for (int i = 1; i <= s.NumTicks(); ++i)
         t += " " + std::to_string(s.TickValue(i));
       return t;
     }},
    {"Visible", [](const TScale& s) { return std::to_string(s.Visible()); }},
    {"Bounds",
     [](const TScale& s) {
       return std::to_string(s.Left()) + "," + std::to_string(s.Top()) + "," + std::to_string(s.Width()) + "," +
              std::to_string(s.Height());
     }},
    {"Font",
     [](const TScale& s) {
       return s.Font()->Name() + "," + std::to_string(s.Font()->Size()) + "," + std::to_string(s.Font()->Color());
     }},
    {"Owner", [](const TScale& s) { return std::string(s.Owner() != nullptr ? s.Owner()->Name() : "none"); }},
};

}  // namespace

// A layer's scales are made on its first use. A layer used only after a
// chart's settings changed must read and draw as one used from the start:
// each scale reading of the layer, and the whole picture, against a chart
// whose layer was used before the same changes.
TEST(DAdiveConstruct, ALayerFirstUsedLateIsOneUsedFromTheStart)
{
  // Each change takes the layer number so it can touch that layer's properties. It runs on both
  // charts before SetRange.
  const std::pair<const char*, std::function<void(TDAdive&, int)>> changes[] = {
      {"none", [](TDAdive&, int) {}},
      {"size", [](TDAdive& c, int) { c.SetBounds(0, 0, 420, 310); }},
      {"margins and shadow",
       [](TDAdive& c, int) {
         c.SetMarginLeft(70);
         c.SetMarginBottom(55);
         c.SetShadowWidth(6);
       }},
      {"layout of three y scales and back",
       [](TDAdive& c, int) {
         c.SetStandardLayout(rcl_X1Bottom_Y3Left);
         c.SetStandardLayout(rcl_X1Bottom_Y1Left);
       }},
      {"the layer's hidden settings",
       [](TDAdive& c, int n) {
         // These settings go through LayerXProps and LayerYProps of a layer the late chart has
         // never used, so they must reach its scales when they are made.
         c.LayerXProps(n)->SetRangeLow(1);
         c.LayerXProps(n)->SetRangeHigh(1000);
         c.LayerXProps(n)->SetLogarithmic(true);
         c.LayerXProps(n)->Font()->SetSize(15);
         c.LayerXProps(n)->DateFormat()->SetDateSeparator('/');
         c.LayerYProps(n)->SetCaption("volts");
         c.LayerYProps(n)->SetDecPlaces(3);
       }},
      {"shown, drawn and hidden",
       [](TDAdive& c, int n) {
         // The layer is shown, forced to draw through ControlBitmap, then hidden again before it
         // is compared.
         c.LayerYProps(n)->SetVisible(true);
         c.ControlBitmap();
         c.LayerYProps(n)->SetVisible(false);
       }},
      {"isometric", [](TDAdive& c, int) { c.SetIsometric(true); }},
  };
  // Layers 2, 5 and 16 are each tested with every change.
  for (const int layer : {2, 5, 16}) {
    for (const auto& [name, change] : changes) {
      const std::string what = std::string(name) + ", layer " + std::to_string(layer);
      TDAdive early(nullptr);
      TDAdive late(nullptr);
      // Making the layer current and then going back to layer 1 makes its scales early. The late
      // chart first touches the layer inside change, or at the comparison below.
      early.SetCurrentLayer(layer);
      early.SetCurrentLayer(1);
      for (TDAdive* chart : {&early, &late}) {
        chart->SetName("Chart");
        chart->SetBounds(0, 0, 300, 220);
        change(*chart, layer);
        // Layer 1 gets the range 0..10 on both axes after each change, so its mapping is the same
        // in both charts.
        chart->SetRange(1, 0, 0, 10, 10);
      }
      EXPECT_TRUE(SamePicture(*early.ControlBitmap(), *late.ControlBitmap())) << what;
      int x[2] = {}, y[2] = {};
      // World point (7, 7) on the tested layer must map to the same screen pixel in both charts.
      early.WorldToScreen(layer, 7, 7, x[0], y[0]);
      late.WorldToScreen(layer, 7, 7, x[1], y[1]);
      EXPECT_EQ(x[0], x[1]) << what;
      EXPECT_EQ(y[0], y[1]) << what;
      // Scales are found by name, for example RC_FScale_X_16 for layer 16, and every entry of
      // kScaleReadings is compared.
      for (const char* axis : {"RC_FScale_X_", "RC_FScale_Y_"}) {
        const auto* a = dynamic_cast<const TScale*>(early.FindComponent(axis + std::to_string(layer)));
        const auto* b = dynamic_cast<const TScale*>(late.FindComponent(axis + std::to_string(layer)));
        ASSERT_NE(a, nullptr) << what;
        ASSERT_NE(b, nullptr) << what;
        for (const auto& [reading, read] : kScaleReadings)
          EXPECT_EQ(read(*a), read(*b)) << what << ": " << axis << " " << reading;
      }
      // Made late, the layer draws as before.
      for (TDAdive* chart : {&early, &late}) {
        // Only now is the layer made current and its X scale shown in both charts, so its drawing
        // is compared as well.
        chart->SetCurrentLayer(layer);
        chart->LayerXProps(layer)->SetVisible(true);
      }
      EXPECT_TRUE(SamePicture(*early.ControlBitmap(), *late.ControlBitmap())) << what << ", shown";
    }
  }
}

// The heap an empty chart holds: a chart made scales only for the layers it
// shows, asked for or made current.
TEST(DAdiveConstruct, ScalesAreMadeForTheLayersUsedOnly)
{
  // Lists TScale component names in component order, each followed by a space, so the expected
  // strings also fix the order in which scales were made.
  const auto scales = [](const TDAdive& chart) {
    std::string names;
    for (int i = 0; i < chart.ComponentCount(); ++i)
      if (dynamic_cast<const TScale*>(chart.Components(i)) != nullptr)
        names += chart.Components(i)->Name() + " ";
    return names;
  };
  const std::pair<const char*, std::function<std::string(TDAdive&)>> uses[] = {
      {"fresh", [](TDAdive&) { return "RC_FScale_X_1 RC_FScale_Y_1 "; }},
      {"drawn with a hidden layer's settings",
       [](TDAdive& c) {
         // Changing layer 3's X properties, ranging layer 4 and drawing are expected to make no
         // scales beyond layer 1's.
         c.LayerXProps(3)->SetRangeHigh(50);
         c.SetRange(4, 0, 0, 5, 5);
         c.ControlBitmap();
         return "RC_FScale_X_1 RC_FScale_Y_1 ";
       }},
      {"layout of three y scales",
       [](TDAdive& c) {
         // This layout is expected to make scale pairs for layers 2 and 3.
         c.SetStandardLayout(rcl_X1Bottom_Y3Left);
         return "RC_FScale_X_1 RC_FScale_Y_1 RC_FScale_X_2 RC_FScale_Y_2 RC_FScale_X_3 RC_FScale_Y_3 ";
       }},
      {"current layer",
       [](TDAdive& c) {
         c.SetCurrentLayer(9);
         return "RC_FScale_X_1 RC_FScale_Y_1 RC_FScale_X_9 RC_FScale_Y_9 ";
       }},
      {"asked for by name",
       [](TDAdive& c) {
         // A lookup for RC_FScale_Y_12 is expected to make both scales of layer 12. The lookups
         // for RC_FScale_Y_17 and RC_FScale_X_02 are expected to make none.
         c.FindComponent("RC_FScale_Y_12");
         c.FindComponent("RC_FScale_Y_17");
         c.FindComponent("RC_FScale_X_02");
         return "RC_FScale_X_1 RC_FScale_Y_1 RC_FScale_X_12 RC_FScale_Y_12 ";
       }},
      {"asked for by name through a component pointer",
       [](TDAdive& c) {
         // The lookup goes through a const TComponent reference and must still make layer 4's
         // pair.
         const TComponent& owner = c;
         owner.FindComponent("RC_FScale_X_4");
         return "RC_FScale_X_1 RC_FScale_Y_1 RC_FScale_X_4 RC_FScale_Y_4 ";
       }},
      {"shown", [](TDAdive& c) {
         // Showing layer 7's Y scale is expected to make its X scale too.
         c.LayerYProps(7)->SetVisible(true);
         return "RC_FScale_X_1 RC_FScale_Y_1 RC_FScale_X_7 RC_FScale_Y_7 ";
       }},
  };
  for (const auto& [name, use] : uses) {
    TDAdive chart(nullptr);
    // use runs on the chart before the scales are listed, and it returns the names it expects.
    const std::string expected = use(chart);
    EXPECT_EQ(scales(chart), expected) << name;
  }
}

// The thirty text labels are made on first use too: one first used after the
// chart changed reads, places and draws as one made with the chart.
TEST(DAdiveConstruct, ALabelFirstUsedLateIsOneMadeWithTheChart)
{
  const std::pair<const char*, std::function<std::string(const TTextLabel&)>> readings[] = {
      {"Pos", [](const TTextLabel& l) { return std::to_string(l.PosX()) + "," + std::to_string(l.PosY()); }},
      {"Layer", [](const TTextLabel& l) { return std::to_string(l.Layer()); }},
      {"Shadow",
       [](const TTextLabel& l) {
         return std::to_string(l.ShadowDx()) + "," + std::to_string(l.ShadowDy()) + "," +
                std::to_string(l.ColorShadow());
       }},
      {"Alignment",
       [](const TTextLabel& l) { return std::to_string(l.Alignment()) + "," + std::to_string(l.VerticalAlignment()); }},
      {"AttachToData", [](const TTextLabel& l) { return std::to_string(l.AttachToData()); }},
      {"Colors",
       [](const TTextLabel& l) { return std::to_string(l.ColorBkg()) + "," + std::to_string(l.ColorBorder()); }},
      {"Transparent", [](const TTextLabel& l) { return std::to_string(l.Transparent()); }},
      {"Caption", [](const TTextLabel& l) { return l.Caption(); }},
      {"Font",
       [](const TTextLabel& l) {
         const TFont& f = *l.Font();
         return f.Name() + "," + std::to_string(f.Size()) + "," + std::to_string(f.Color()) + "," +
                std::to_string(f.Style()) + "," + std::to_string(f.Orientation());
       }},
      {"Mode", [](const TTextLabel& l) { return std::to_string(l.Mode()); }},
      {"Visible", [](const TTextLabel& l) { return std::to_string(l.Visible()); }},
  };
  const std::pair<const char*, std::function<void(TDAdive&)>> changes[] = {
      {"none", [](TDAdive&) {}},
      {"the chart's font",
       [](TDAdive& c) {
         c.Font()->SetSize(19);
         c.Font()->SetColor(clBlue);
       }},
      {"colours and layer",
       [](TDAdive& c) {
         c.SetChartColor(clYellow);
         c.SetChartFrameColor(clGreen);
         c.SetCurrentLayer(3);
       }},
      {"labels placed and taken off",
       [](TDAdive& c) {
         c.PlaceTextLabel(10, 20, clRed, "one", 0);
         c.PlaceTextLabel(30, 40, clRed, "two", 0);
         c.GetTextLabel(1)->SetTxtLblMode(tlOff);
       }},
  };
  for (const auto& [name, change] : changes) {
    TDAdive early(nullptr);
    TDAdive late(nullptr);
    // The early chart makes all thirty labels before any change. The late chart makes each one
    // only when it is read.
    for (int n = 1; n <= 30; ++n)
      early.GetTextLabel(n);
    for (TDAdive* chart : {&early, &late}) {
      chart->SetBounds(0, 0, 300, 220);
      change(*chart);
    }
    // Labels 1, 2, 7 and 30 are compared on every reading after the changes.
    for (const int n : {1, 2, 7, 30})
      for (const auto& [reading, read] : readings)
        EXPECT_EQ(read(*early.GetTextLabel(n)), read(*late.GetTextLabel(n))) << name << ", label " << n << ": " << reading;
    // The first label off is placed, with a template and without, and drawn alike.
    EXPECT_EQ(early.PlaceTextLabel(50, 50, clRed, "three", 0), late.PlaceTextLabel(50, 50, clRed, "three", 0)) << name;
    // The index the early chart returns is used to read both charts, which holds only because the
    // two indices are checked equal first.
    const int early4 = early.PlaceTextLabel(70, 30, clNavy, "four", 29);
    EXPECT_EQ(early4, late.PlaceTextLabel(70, 30, clNavy, "four", 29)) << name;
    for (const auto& [reading, read] : readings)
      EXPECT_EQ(read(*early.GetTextLabel(early4)), read(*late.GetTextLabel(early4))) << name << ": " << reading;
    // The whole picture, including labels placed on both charts, must be the same.
    EXPECT_TRUE(SamePicture(*early.ControlBitmap(), *late.ControlBitmap())) << name;
  }
}

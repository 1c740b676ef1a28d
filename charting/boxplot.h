#pragma once

// TBoxPlot: a box-and-whisker chart of the columns of a data table. Each
// column with numbers gets a box from the lower to the upper quartile, with
// whiskers to the minimum and maximum and optional marks or bars for median,
// mean and the 10th and 90th percentiles, all drawn as chart items on layer
// 1; the first thirty columns are labelled with their names. The plot follows
// the table's changes. TBoxPlotLabel is the template of the column labels.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/vrkbase.h"
#include "charting/dadive.h"
#include "numerics/datatable.h"

namespace vrk {

// Boxes along the x axis (horizontal) or the y axis (vertical).
enum TBoxPlotOrientation : std::uint8_t { bpltHorizontal, bpltVertical };
// The grid drawn behind the boxes.
enum TBoxPlotGridStyle : std::uint8_t { bpgsNone, bpgsLines, bpgsDotLines };

// The handler may change the colours of the box of one column (1-based).
using TOnBeforeBoxDrawEvent =
    std::function<void(TObject* sender, int column, TColor& colorLines, TColor& colorBody, TColor& colorMinMax,
                       TColor& color90Perc, TColor& colorMean, TColor& colorMedian)>;

// The template of the box plot's column labels.
class TBoxPlotLabel : public TCustomTextLabel {
public:
  // A label with the default settings; ClassName gives "TBoxPlotLabel".
  TBoxPlotLabel();
  std::string ClassName() const override { return "TBoxPlotLabel"; }
  // Copies the settings of another text label (and the position of a box
  // plot label), then reports one change.
  void Assign(const TPersistent* source) override;

  // Pixels between the labels and the chart's bottom (vertical boxes) or
  // right (horizontal boxes) edge inside the margin; negative values count
  // from the top or left edge.
  int Position() const { return position_; }
  void SetPosition(int value);

private:
  int position_ = 8;
};

// A box-and-whisker chart of the columns of a data table (SetDataTable), following the
// table's changes; ShowMean, ShowMedian and BoxWidth set what a box shows, OnBeforeBoxDraw lets
// the program change each box.
class TBoxPlot : public TCustomDAdive {
public:
  // An empty box plot owned by owner, which deletes it.
  explicit TBoxPlot(TComponent* owner);
  ~TBoxPlot() override;
  std::string ClassName() const override { return "TBoxPlot"; }
  // The columns shown, by name.
  std::string AccessibleDescription() const override;
  void SetBounds(int left, int top, int width, int height) override;

  // Shows an application's table from now on and follows its changes; the
  // plot never frees it. The plot's own random table is freed. nullptr is
  // ignored. Either the plot or the table may be destroyed first.
  void SetDataTable(TDataTable* table);
  // The table shown: the plot's own, the application's, or nullptr once the
  // application's table is gone.
  TDataTable* DataTable() const;
  // Rebuilds the items from the current statistics and repaints.
  void Redraw();
  // Ranges the items with the margin, then widens the value range where the
  // column labels lie, so that no box, whisker or mark lies under a label.
  void AutoRange(double margin);
  // Sets layer 1's ranges and repaints.
  void SetRange(double xLow, double yLow, double xHigh, double yHigh)
  {
    TCustomDAdive::SetRange(1, xLow, yLow, xHigh, yHigh);
  }

  // Whether the boxes stand along x or along y.
  TBoxPlotOrientation Orientation() const { return orientation_; }
  void SetOrientation(TBoxPlotOrientation value);
  // In data units; clamped into 0..1.
  double BoxWidth() const { return boxWidth_; }
  void SetBoxWidth(double value);
  // Fill of the box between the quartiles.
  TColor ColorBody() const { return colorBody_; }
  void SetColorBody(TColor value);
  // Frame of the boxes and the whiskers.
  TColor ColorLines() const { return colorLines_; }
  void SetColorLines(TColor value);
  // Colour of the median's mark or bar.
  TColor ColorMedian() const { return colorMedian_; }
  void SetColorMedian(TColor value);
  // Colour of the mean's mark or bar.
  TColor ColorMean() const { return colorMean_; }
  void SetColorMean(TColor value);
  // Colour of the 10th and 90th percentiles' marks or bars.
  TColor Color90Perc() const { return color90Perc_; }
  void SetColor90Perc(TColor value);
  // Colour of the minimum and maximum marks.
  TColor ColorMinMax() const { return colorMinMax_; }
  void SetColorMinMax(TColor value);
  // Whether the minimum and maximum are marked.
  bool ShowMinMax() const { return showMinMax_; }
  void SetShowMinMax(bool value);
  // Whether the mean is shown.
  bool ShowMean() const { return showMean_; }
  void SetShowMean(bool value);
  // Whether the median is shown.
  bool ShowMedian() const { return showMedian_; }
  void SetShowMedian(bool value);
  // Whether the 10th and 90th percentiles are shown.
  bool Show90Perc() const { return show90Perc_; }
  void SetShow90Perc(bool value);
  // Marker codes; 48 and above are refused. 0 for median, mean and the
  // percentiles draws a bar instead of a mark.
  std::uint8_t SymbolMin() const { return symbolMin_; }
  void SetSymbolMin(std::uint8_t value);
  // Marker of the maximum.
  std::uint8_t SymbolMax() const { return symbolMax_; }
  void SetSymbolMax(std::uint8_t value);
  // Marker of the mean.
  std::uint8_t SymbolMean() const { return symbolMean_; }
  void SetSymbolMean(std::uint8_t value);
  // Marker of the median.
  std::uint8_t SymbolMedian() const { return symbolMedian_; }
  void SetSymbolMedian(std::uint8_t value);
  // Marker of the 10th and 90th percentiles.
  std::uint8_t Symbol90Perc() const { return symbol90Perc_; }
  void SetSymbol90Perc(std::uint8_t value);
  // Hides the chart's grid style, which follows this one.
  TBoxPlotGridStyle GridStyle() const { return gridStyle_; }
  void SetGridStyle(TBoxPlotGridStyle value);
  // Owned; the writer copies the given label's settings.
  TBoxPlotLabel* Labels() const { return labels_.get(); }
  void SetLabels(const TCustomTextLabel* value);

  // The chart's first crosshair and the scales of layer 1, the layer the boxes are drawn on.
  TCrossHair* CrossHair1() const { return CrossHair(1); }
  void SetCrossHair1(const TCrossHair* value) { CrossHair(1)->Assign(value); }
  // The scales of layer 1 (owned); the setters copy the given settings.
  TScalePropsHoriz* Scale1X() const { return LayerXProps(1); }
  TScalePropsVert* Scale1Y() const { return LayerYProps(1); }
  void SetScale1X(const TScalePropsHoriz* value) { LayerXProps(1)->Assign(value); }
  void SetScale1Y(const TScalePropsVert* value) { LayerYProps(1)->Assign(value); }

  // Fired before each box is drawn, with its column and statistics; the colours may be changed.
  TOnBeforeBoxDrawEvent OnBeforeBoxDraw;

private:
  struct TColumnStats {
    bool hasNumbers = false;
    double min = 0, max = 0;
    double q1 = 0, median = 0, q3 = 0;
    double p10 = 0, p90 = 0;
    double mean = 0;
  };

  void CalcStatistics();
  void TableChanged();
  void ShowColumnNames();
  void RepaintResuming() override;
  void ItemsNeeded() const override;
  void Listen(TDataTable& table);
  void PlaceLabels();
  void KeepClearOfLabels();
  void ShowScalesAndLabels();
  void DrawBox(int column, const TColumnStats& stats);
  template <typename T>
  void Store(T& field, T value);

  std::unique_ptr<TDataTable> ownTable_;
  TDataTableSubscription subscription_;
  std::vector<TColumnStats> stats_;  // one per column
  std::unique_ptr<TBoxPlotLabel> labels_;
  bool constructed_ = false;
  bool statsStale_ = false;  // the table changed since the statistics were computed

  TBoxPlotOrientation orientation_ = bpltVertical;
  double boxWidth_ = 0.5;
  TColor colorBody_ = 0xE9E9E9;
  TColor colorLines_ = clBlack;
  TColor colorMedian_ = clBlack;
  TColor colorMean_ = 0xFF0000;
  TColor color90Perc_ = 0xFF0000;
  TColor colorMinMax_ = clBlack;
  bool showMinMax_ = true;
  bool showMean_ = true;
  bool showMedian_ = true;
  bool show90Perc_ = false;
  std::uint8_t symbolMin_ = 26;
  std::uint8_t symbolMax_ = 26;
  std::uint8_t symbolMean_ = 5;
  std::uint8_t symbolMedian_ = 0;
  std::uint8_t symbol90Perc_ = 0;
  TBoxPlotGridStyle gridStyle_ = bpgsNone;
  struct TSortedColumns;
  std::unique_ptr<TSortedColumns> sorted_;  // the columns' numbers, kept sorted between computations
};

}  // namespace vrk

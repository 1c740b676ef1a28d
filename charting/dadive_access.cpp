// What the chart tells layouts (its smallest useful size) and screen readers
// (a description of what it shows).
#include "charting/boxplot.h"
#include "charting/dadive.h"
#include "charting/smithchart.h"
#include "numerics/datatable.h"
#include "platform/sysutils.h"

#include <string>

namespace vrk {

namespace {

// The smallest data area still worth drawing.
constexpr int kMinDataWidth = 40;
constexpr int kMinDataHeight = 30;

std::string AxisText(const char* axis, const TScaleProps& props)
{
  // Gives text such as x axis "Time" from 0 to 10. The quoted caption is left out when it is
  // empty.
  std::string text = std::string(axis) + " axis";
  if (!props.Caption().empty())
    text += " \"" + props.Caption() + "\"";
  return text + " from " + FloatToStr(props.RangeLow()) + " to " + FloatToStr(props.RangeHigh());
}

std::string ItemCount(int items)
{
  // Only a count of exactly one is singular: 1 item, but 0 items and 2 items.
  return std::to_string(items) + (items == 1 ? " item" : " items");
}

}  // namespace

TPoint TCustomDAdive::MinimumSize() const
{
  // The margins on both sides plus the smallest data area. For example, margins of 50 left, 10
  // right, 10 top and 40 bottom give 100 by 80.
  return Point(MarginLeft() + MarginRight() + kMinDataWidth, MarginTop() + MarginBottom() + kMinDataHeight);
}

std::string TCustomDAdive::AccessibleDescription() const
{
  // With layer 3 also shown, the result reads Chart "T": x axis …, y axis …; layer 3: x axis …, y
  // axis …; 5 items.
  std::string text = Caption().empty() ? std::string("Chart") : "Chart \"" + Caption() + "\"";
  // Layer 1 always; the others where an axis of theirs is shown.
  for (int layer = 1; layer <= 16; ++layer) {
    const TScalePropsHoriz& x = *LayerXProps(layer);
    const TScalePropsVert& y = *LayerYProps(layer);
    if (layer > 1 && !x.Visible() && !y.Visible())
      continue;
    text += layer == 1 ? ": " : "; layer " + std::to_string(layer) + ": ";
    text += AxisText("x", x) + ", " + AxisText("y", y);
  }
  return text + "; " + ItemCount(NumItems());
}

std::string TSmithChart::AccessibleDescription() const
{
  const std::string caption = Caption().empty() ? std::string() : " \"" + Caption() + "\"";
  return "Smith chart" + caption + " of reflection coefficients; " + ItemCount(NumItems());
}

std::string TBoxPlot::AccessibleDescription() const
{
  const TDataTable* table = DataTable();
  // A missing table and a table with no columns both give the fallback text.
  if (!table || table->NrOfColumns() == 0)
    return "Box plot without data";
  std::string text = "Box plot of " + std::to_string(table->NrOfColumns()) + " columns:";
  for (int c = 1; c <= table->NrOfColumns(); ++c)
    text += (c == 1 ? " " : ", ") + (table->GetColName(c).empty() ? "column " + std::to_string(c) : table->GetColName(c));
  return text;
}

}  // namespace vrk

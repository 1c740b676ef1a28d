#pragma once

// Checks of a program's form shared by the program tests: every control
// whole inside its parent, and the smallest size the form lets itself be
// given.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "charting/dadive.h"
#include "controls/numlab.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/menus.h"
#include "platform/stdctrls.h"

namespace vrk::test {

namespace detail {

inline void ReportCut(TWinControl& parent, std::ostringstream& out)
{
  TBitmap probe(1, 1);
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl& c = *parent.Controls(i);
    if (!c.Visible())
      continue;
    const std::string where = "\n  " + (c.Name().empty() ? c.ClassName() : c.Name()) + " (" + std::to_string(c.Left()) + ", " +
                              std::to_string(c.Top()) + ", " + std::to_string(c.Width()) + " x " +
                              std::to_string(c.Height()) + ") in " + parent.Name() + " of " +
                              std::to_string(parent.ClientWidth()) + " x " + std::to_string(parent.ClientHeight());
    if (c.Left() < 0 || c.Top() < 0 || c.Left() + c.Width() > parent.ClientWidth() ||
        c.Top() + c.Height() > parent.ClientHeight())
      out << where << ": sticks out";
    const TPoint least = c.MinimumSize();
    if (c.Width() < least.X || c.Height() < least.Y)
      out << where << ": below its minimum of " << least.X << " x " << least.Y;
    probe.Canvas()->SetFont(c.Font());
    if (auto* label = dynamic_cast<TCustomLabel*>(&c); label && !label->WordWrap() &&
                                                        probe.Canvas()->TextWidth(label->Caption()) > c.Width())
      out << where << ": caption \"" << label->Caption() << "\" cut";
    if (auto* box = dynamic_cast<TCheckBox*>(&c); box && probe.Canvas()->TextWidth(box->Caption()) + 20 > c.Width())
      out << where << ": caption \"" << box->Caption() << "\" cut";
    // A numeric label's frame reaches two pixels past its field.
    if (auto* number = dynamic_cast<TNumLab*>(&c); number && number->LeftSpace() + number->LabelWidth() + 2 > c.Width())
      out << where << ": number field's frame cut";
    if (auto* child = dynamic_cast<TWinControl*>(&c))
      ReportCut(*child, out);
  }
}

}  // namespace detail

// Asks whether every visible control inside parent, at any depth, lies whole
// inside its own parent, has at least its minimum size, and shows its whole
// caption where it is a label or a check box and its whole frame where it is
// a numeric label.
inline ::testing::AssertionResult NothingCut(TWinControl& parent)
{
  std::ostringstream out;
  detail::ReportCut(parent, out);
  if (!out.str().empty())
    return ::testing::AssertionFailure() << "cut at " << parent.Width() << " x " << parent.Height() << ":"
                                         << out.str();
  return ::testing::AssertionSuccess();
}

// Paints the chart and asks whether the tick labels of each of its visible
// scales keep a few pixels apart and clear of the scale's caption: a chart
// squeezed too far writes them over each other.
inline ::testing::AssertionResult ScaleTextsApart(TCustomDAdive& chart)
{
  // Two texts closer than this run together for the eye.
  constexpr int kGap = 4;
  chart.Repaint();
  std::ostringstream out;
  for (int i = 0; i < chart.ComponentCount(); ++i) {
    const auto* scale = dynamic_cast<const TScale*>(chart.Components(i));
    if (!scale || !scale->Visible())
      continue;
    const auto& texts = scale->DrawnTexts();
    const auto& rects = scale->DrawnTextRects();
    const std::size_t n = std::min(texts.size(), rects.size());
    TRect both;
    for (std::size_t a = 0; a < n; ++a) {
      TRect near = rects[a];
      InflateRect(near, kGap, kGap);
      for (std::size_t b = a + 1; b < n; ++b)
        if (IntersectRect(both, near, rects[b]))
          out << "\n  " << scale->Name() << ": \"" << texts[a] << "\" and \"" << texts[b] << "\"";
      // The caption's line follows the labels' closely, but must not cross them.
      if (!scale->Caption().empty() && IntersectRect(both, rects[a], scale->CaptionRect()))
        out << "\n  " << scale->Name() << ": \"" << texts[a] << "\" and the caption";
    }
  }
  if (!out.str().empty())
    return ::testing::AssertionFailure() << "scale texts of " << chart.Name() << " at " << chart.Width() << " x "
                                         << chart.Height() << " run together:" << out.str();
  return ::testing::AssertionSuccess();
}

// Asks the form for a size of 1 x 1 and whether it stopped at its minimum
// size, width by height.
inline ::testing::AssertionResult StopsAtItsMinimum(TForm& form, int width, int height)
{
  form.SetBounds(form.Left(), form.Top(), 1, 1);
  if (form.Width() != width || form.Height() != height)
    return ::testing::AssertionFailure() << "shrunk to " << form.Width() << " x " << form.Height() << ", not "
                                         << width << " x " << height;
  return ::testing::AssertionSuccess();
}

// Chooses item from control's popup menu, opened by a right click in the
// control, answers the save dialog with folder/name.svg, .pdf and .png in
// turn, and asks whether each file was written in its format.
inline ::testing::AssertionResult SavesFiguresFromItsMenu(TControl& control, TMenuItem* item,
                                                          const std::filesystem::path& folder,
                                                          const std::string& name = "figure")
{
  std::string file, filter;
  TDialogHookScope dialog([&](TCommonDialog& d) {
    auto& save = dynamic_cast<TSaveDialog&>(d);
    filter = save.Filter();
    save.SetFileName(file);
    return true;
  });
  TPopupMenuHookScope menu([item](TPopupMenu&, int, int) { return item; });
  const struct {
    const char* extension;
    std::string start;
  } kinds[] = {{".svg", "<?xml"}, {".pdf", "%PDF"}, {".png", "\x89PNG"}};
  std::ostringstream out;
  for (const auto& kind : kinds) {
    file = (folder / (name + kind.extension)).string();
    filter.clear();
    control.HandleMouseDown(mbRight, ssRight, control.Width() / 2, control.Height() / 2);
    control.HandleMouseUp(mbRight, 0, control.Width() / 2, control.Height() / 2);
    if (filter.find("*.svg") == std::string::npos || filter.find("*.pdf") == std::string::npos ||
        filter.find("*.png") == std::string::npos)
      out << "\n  the dialog offered \"" << filter << "\"";
    std::ifstream in(file, std::ios::binary);
    std::string head(kind.start.size(), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (!in || head != kind.start)
      out << "\n  " << file << " is missing or not " << kind.extension;
  }
  if (!out.str().empty())
    return ::testing::AssertionFailure() << control.Name() << ":" << out.str();
  return ::testing::AssertionSuccess();
}

}  // namespace vrk::test

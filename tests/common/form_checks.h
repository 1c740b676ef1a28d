#pragma once

// Checks of a program's form shared by the program tests: every control
// whole inside its parent, the smallest size the form lets itself be given,
// a keyboard user's Tab lap, and saving a figure through the form's menus and
// save dialog.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "charting/dadive.h"
#include "common/dialoganswers.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/menus.h"
#include "platform/stdctrls.h"

namespace vrk::testsupport {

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
    if (auto* child = dynamic_cast<TWinControl*>(&c))
      ReportCut(*child, out);
  }
}

}  // namespace detail

// Asks whether every visible control inside parent, at any depth, lies whole
// inside its own parent, has at least its minimum size, and shows its whole
// caption where it is a label or a check box.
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

// Shrinks form as far as it goes (then restores its size): it must stop at
// minWidth x minHeight with nothing cut there.
inline ::testing::AssertionResult NothingCutAtMinimum(TForm& form, int minWidth, int minHeight)
{
  const int width = form.Width(), height = form.Height();
  ::testing::AssertionResult stops = StopsAtItsMinimum(form, minWidth, minHeight);
  ::testing::AssertionResult whole = NothingCut(form);
  form.SetBounds(form.Left(), form.Top(), width, height);
  if (!stops)
    return stops << " (" << form.Name() << ")";
  return whole;
}

// The device pixels of control's picture, painted afresh.
inline std::vector<std::uint8_t> Picture(TControl& control)
{
  control.Update();
  const TBitmap& bitmap = *control.ControlBitmap();
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < bitmap.Height(); ++y)
    bytes.insert(bytes.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.BytesPerLine());
  return bytes;
}

// Shows form and goes once round its Tab chain: lap gets the stops in order. Each stop must show that it holds the focus, in its own
// picture or through the frame its host widget draws, and stop showing it
// when the focus moves on.
inline ::testing::AssertionResult EveryTabStopShowsItsFocus(TForm& form, std::vector<TWinControl*>& lap)
{
  form.Show();
  if (!form.FocusedControl())
    form.SelectFirst(true);
  TWinControl* first = form.FocusedControl();
  std::string faults;
  lap.clear();
  for (TWinControl* stop = first; stop && lap.size() < 200;) {
    lap.push_back(stop);
    const std::string name = stop->Name().empty() ? stop->ClassName() + " " + std::to_string(lap.size()) : stop->Name();
    // Drawn by the host: a control of its own window, or a child that the
    // click focuses, whose widget then takes Qt's focus.
    const bool framedByHost = !stop->DrawsFocus() && (stop->Parent() == nullptr || stop->FocusesOnClick());
    std::vector<std::uint8_t> focused;
    if (!framedByHost)
      focused = Picture(*stop);
    if (!stop->DrawsFocus() && !framedByHost)
      faults += " " + name + " (nothing draws its focus)";
    form.SelectNext(stop, true, true);
    TWinControl* next = form.FocusedControl();
    if (!framedByHost && stop->DrawsFocus() && next != stop && Picture(*stop) == focused)
      faults += " " + name + " (looks the same focused)";
    if (next == first || next == stop)
      break;
    stop = next;
  }
  if (!faults.empty())
    return ::testing::AssertionFailure() << "focus not shown by" << faults;
  return ::testing::AssertionSuccess();
}

// A right click in the middle of control, answering the popup menu that
// opens with item; false when no menu opened.
inline bool ChooseFromPopup(TControl& control, TMenuItem* item)
{
  bool opened = false;
  TPopupMenuHookScope hook([&](TPopupMenu&, int, int) {
    opened = true;
    return item;
  });
  const int x = control.Width() / 2, y = control.Height() / 2;
  control.HandleMouseDown(mbRight, ssRight, x, y);
  control.HandleMouseUp(mbRight, 0, x, y);
  return opened;
}

// Runs choose (which opens the save dialog, e.g. through the chart's popup
// menu) once per answer and checks that the file is of the kind its name or
// the chosen filter asks for, a PNG at the size chosen, that another
// extension is refused with a message, that an existing file is replaced only
// when the user agrees, and that a cancelled dialog writes nothing.
inline void CheckFigureSaves(const std::function<void()>& choose, const TControl& control,
                             const std::filesystem::path& dir)
{
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  struct Case {
    const char* answer;
    int filterIndex;      // as chosen in the dialog
    const char* written;  // "" when nothing may be written
    const char* start;
    double scale;  // of a PNG
  };
  const Case cases[] = {
      {"fig.svg", 1, "fig.svg", "<?xml", 1},        {"fig.PDF", 1, "fig.PDF", "%PDF", 1},
      {"fig.png", 3, "fig.png", "\x89PNG", 1},      {"plain", 1, "plain.svg", "<?xml", 1},
      {"plain", 2, "plain.pdf", "%PDF", 1},          {"plain", 3, "plain.png", "\x89PNG", 1},
      {"twice", 4, "twice.png", "\x89PNG", 2},      {"print.png", 5, "print.png", "\x89PNG", 300.0 / 96},
      {"notes.txt", 1, "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " with filter " + std::to_string(c.filterIndex));
    std::string filter;
    TMessageLog messages;
    TDialogHookScope hook([&](TCommonDialog& d) {
      auto& save = dynamic_cast<TSaveDialog&>(d);
      filter = save.Filter();
      save.SetFileName((dir / c.answer).string());
      save.SetFilterIndex(c.filterIndex);
      return true;
    });
    const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    choose();
    EXPECT_EQ(filter, "SVG Picture|*.svg|PDF Document|*.pdf|PNG Picture|*.png|PNG Picture at twice the size|*.png|"
                      "PNG Picture at 300 dpi|*.png");
    if (*c.written == 0) {
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before);
      ASSERT_EQ(messages.texts.size(), 1u);
      EXPECT_NE(messages.texts[0].find("notes.txt"), std::string::npos) << messages.texts[0];
      continue;
    }
    EXPECT_TRUE(messages.texts.empty());
    std::ifstream in(dir / c.written, std::ios::binary);
    ASSERT_TRUE(in) << c.answer << " wrote no " << c.written;
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.rfind(c.start, 0), 0u) << c.written;
    if (std::string(c.start) == "\x89PNG" && bytes.size() >= 24) {
      const auto at = [&](std::size_t i) {
        return (static_cast<unsigned char>(bytes[i]) << 24) | (static_cast<unsigned char>(bytes[i + 1]) << 16) |
               (static_cast<unsigned char>(bytes[i + 2]) << 8) | static_cast<unsigned char>(bytes[i + 3]);
      };
      EXPECT_EQ(static_cast<int>(at(16)), static_cast<int>(std::round(control.Width() * c.scale)));
      EXPECT_EQ(static_cast<int>(at(20)), static_cast<int>(std::round(control.Height() * c.scale)));
    }
  }

  // Saving over fig.svg asks first: "No" keeps it, "Yes" replaces it.
  for (const TModalResult answer : {mrNo, mrYes}) {
    { std::ofstream(dir / "fig.svg") << "old"; }
    TMessageLog messages;
    messages.answer = answer;
    TDialogHookScope hook([&](TCommonDialog& d) {
      dynamic_cast<TSaveDialog&>(d).SetFileName((dir / "fig.svg").string());
      return true;
    });
    choose();
    EXPECT_EQ(messages.texts.size(), 1u);
    std::ifstream in(dir / "fig.svg", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes == "old", answer == mrNo);
  }

  const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  TDialogHookScope cancel([&](TCommonDialog& d) {
    dynamic_cast<TSaveDialog&>(d).SetFileName((dir / "never.svg").string());
    return false;
  });
  choose();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before);
}

// CheckFigureSaves through item of control's popup menu, opened by a right
// click in the control.
inline void SavesFiguresFromItsMenu(TControl& control, TMenuItem* item, const std::filesystem::path& dir)
{
  CheckFigureSaves([&] { EXPECT_TRUE(ChooseFromPopup(control, item)) << control.Name() << ": no popup menu"; },
                   control, dir);
}

// A folder of this process's own under the temporary folder, empty at first
// and removed with its holder.
struct TTempFolder {
  explicit TTempFolder(const std::string& name)
      : path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid())))
  {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TTempFolder()
  {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::filesystem::path path;
};

}  // namespace vrk::testsupport

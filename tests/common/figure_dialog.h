#pragma once

// A program's "save the picture" command answered in place of the user: the
// save dialog offers SVG, PDF and PNG, and the name given decides what is
// written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/menus.h"

namespace vrk::testsupport {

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
// menu) once per answer and checks that the file is of the kind its name
// asks for, a PNG at the control's size, and that a cancelled dialog writes
// nothing.
inline void CheckFigureSaves(const std::function<void()>& choose, const TControl& control,
                             const std::filesystem::path& dir)
{
  namespace fs = std::filesystem;
  struct Case {
    const char* answer;
    const char* written;  // the name defaults to SVG when it has no extension of a figure
    const char* start;
  };
  const Case cases[] = {
      {"fig.svg", "fig.svg", "<?xml"},        {"fig.PDF", "fig.PDF", "%PDF"},
      {"fig.png", "fig.png", "\x89PNG"},      {"plain", "plain.svg", "<?xml"},
      {"notes.txt", "notes.txt.svg", "<?xml"},
  };
  for (const Case& c : cases) {
    std::string filter;
    TDialogHookScope hook([&](TCommonDialog& d) {
      auto& save = dynamic_cast<TSaveDialog&>(d);
      filter = save.Filter();
      save.SetFileName((dir / c.answer).string());
      return true;
    });
    choose();
    EXPECT_EQ(filter, "SVG Picture|*.svg|PDF Document|*.pdf|PNG Picture|*.png") << c.answer;
    std::ifstream in(dir / c.written, std::ios::binary);
    ASSERT_TRUE(in) << c.answer << " wrote no " << c.written;
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.rfind(c.start, 0), 0u) << c.written;
    if (std::string(c.start) == "\x89PNG" && bytes.size() >= 24) {
      const auto at = [&](std::size_t i) {
        return (static_cast<unsigned char>(bytes[i]) << 24) | (static_cast<unsigned char>(bytes[i + 1]) << 16) |
               (static_cast<unsigned char>(bytes[i + 2]) << 8) | static_cast<unsigned char>(bytes[i + 3]);
      };
      EXPECT_EQ(static_cast<int>(at(16)), control.Width());
      EXPECT_EQ(static_cast<int>(at(20)), control.Height());
    }
  }

  const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  TDialogHookScope cancel([&](TCommonDialog& d) {
    dynamic_cast<TSaveDialog&>(d).SetFileName((dir / "never.svg").string());
    return false;
  });
  choose();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before);
}

}  // namespace vrk::testsupport

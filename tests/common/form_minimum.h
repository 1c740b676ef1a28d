#pragma once

// A program's form at its smallest: asked to shrink to nothing it stops at
// its minimum size, and there every shown control lies whole inside its
// parent and keeps at least its own minimum size.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/controls.h"
#include "platform/forms.h"

namespace vrk::testsupport {

inline void FindCutControls(const TWinControl& parent, std::ostringstream& out)
{
  const TRect inside = parent.ClientRect();
  for (int i = 0; i < parent.ControlCount(); ++i) {
    const TControl& c = *parent.Controls(i);
    if (!c.Visible())
      continue;
    const TRect r = c.BoundsRect();
    const TPoint least = c.MinimumSize();
    if (r.Left < inside.Left || r.Top < inside.Top || r.Right > inside.Right || r.Bottom > inside.Bottom ||
        c.Width() < least.X || c.Height() < least.Y)
      out << "\n  " << c.Name() << " (" << c.ClassName() << ") at (" << r.Left << ", " << r.Top << ")-(" << r.Right
          << ", " << r.Bottom << ") needing " << least.X << " x " << least.Y << " in " << parent.Name() << " of "
          << inside.Right << " x " << inside.Bottom;
    if (const auto* container = dynamic_cast<const TWinControl*>(&c))
      FindCutControls(*container, out);
  }
}

// Shrinks form as far as it goes (then restores its size) and reports a
// control cut there; the minimum must be the one given.
inline ::testing::AssertionResult NothingCutAtMinimum(TForm& form, int minWidth, int minHeight)
{
  const int width = form.Width(), height = form.Height();
  form.SetBounds(form.Left(), form.Top(), 1, 1);
  std::ostringstream out;
  if (form.Width() != minWidth || form.Height() != minHeight)
    out << "\n  the form shrinks to " << form.Width() << " x " << form.Height() << ", not " << minWidth << " x "
        << minHeight;
  FindCutControls(form, out);
  form.SetBounds(form.Left(), form.Top(), width, height);
  if (!out.str().empty())
    return ::testing::AssertionFailure() << form.Name() << " at its smallest:" << out.str();
  return ::testing::AssertionSuccess();
}

}  // namespace vrk::testsupport

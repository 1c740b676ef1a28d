#pragma once

// The Qt widget that shows a hosted control, for tests that press real keys
// into it or read its accessibility interface.

#include "platform/controlhost.h"

#include <QApplication>
#include <QWidget>

namespace vrk::testsupport {

inline QWidget* WidgetOf(const TControl* control)
{
  for (QWidget* w : QApplication::allWidgets())
    if (HostedControl(w) == control)
      return w;
  return nullptr;
}

}  // namespace vrk::testsupport

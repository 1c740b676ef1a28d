#pragma once

// Private to the platform layer: how a control talks to the widget that
// shows it, and the Qt cursors behind TCursor values.

#include "platform/controls.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>

namespace vrk {

class TControlHostLink {
public:
  virtual ~TControlHostLink() = default;
  // The control moved or changed size.
  virtual void BoundsChanged() = 0;
  virtual void VisibleChanged() = 0;
  virtual void EnabledChanged() = 0;
  // The picture changed and wants showing soon.
  virtual void PictureChanged() = 0;
  // Only rect (client pixels) changed.
  virtual void PictureChangedIn(const TRect& /*rect*/) { PictureChanged(); }
  virtual void CursorChanged() = 0;
  virtual void HintChanged() = 0;
  virtual void FocusRequested() = 0;
  virtual void ChildAdded(TControl* child) = 0;
  // The control goes away; the widget must let go of it.
  virtual void ControlDestroyed() = 0;
  // Top left of the client area in global coordinates.
  virtual TPoint GlobalOrigin() const = 0;
  // Screen readers are to hear of a change.
  virtual void AccessibilityChanged(TAccessibleEvent what) = 0;
};

// Lets Qt's accessibility ask hosted controls for their role, name, value,
// description and cells; installed once, by the first host widget.
void InstallHostAccessibility();

// Sends the screen readers' event for a change of the control shown by
// widget (nothing while no screen reader listens).
void SendAccessibilityEvent(QWidget* widget, TAccessibleEvent what);

// For the length of a modal window (or of a shown form that takes the
// keyboard): when it closes, the window that was active when it opened is
// activated again and the widget that had the keyboard gets it back. A window
// manager does this for Qt's own dialogs; without one nobody would, and keys
// would go nowhere until a click.
class TKeyboardReturn {
public:
  TKeyboardReturn();
  ~TKeyboardReturn();
  // Gives nothing back at the end: the keyboard went elsewhere meanwhile.
  void Forget()
  {
    window_ = nullptr;
    widget_ = nullptr;
  }
  TKeyboardReturn(const TKeyboardReturn&) = delete;
  TKeyboardReturn& operator=(const TKeyboardReturn&) = delete;

private:
  QPointer<QWidget> window_;
  QPointer<QWidget> widget_;
};

// Set while a popup menu is asked for from the keyboard (Menu key,
// Shift+F10) rather than by a right click.
bool& PopupByKeys();

// Sets a flag for a scope and clears it at the end, also by an exception.
class TFlagScope {
public:
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& flag_;
};

// The Qt cursor for a TCursor: the suite's own images for the common ones,
// Qt's shapes for the rest, Screen().Cursors for positive slots.
QCursor ToQCursor(TCursor cursor);
QCursor ToQCursor(HCURSOR cursor);

}  // namespace vrk

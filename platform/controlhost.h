#pragma once

class QWidget;

namespace vrk {

class TControl;

// A Qt widget that shows control's picture and hands it mouse, keys, focus,
// enter and leave, and size changes; the control's children get child
// widgets. Any Qt layout can hold it. An exception from the control's
// handlers goes to Application().HandleException. Its Qt parent (or the
// caller, without one) owns the widget; a control destroyed first takes its
// widget along (guard it with a QPointer), a widget destroyed first leaves
// the control working without a window. A control that already had a widget
// moves to the new one.
QWidget* CreateHostWidget(TControl* control, QWidget* parent = nullptr);

// The control a host widget shows (nullptr for other widgets or once the
// control is gone).
TControl* HostedControl(const QWidget* widget);

}  // namespace vrk

#pragma once

#include "platform/classes.h"
#include "platform/graphics.h"
#include "platform/sysutils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vrk {

class TWinControl;
class TPopupMenu;
class TControlHostLink;

// ---- Input vocabulary ----------------------------------------------------------
// Mouse buttons.
enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Keys and buttons held during an input event.
enum TShiftStateFlag : unsigned {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
  ssDouble = 1u << 6,
};
// A set of TShiftStateFlag bits.
using TShiftState = unsigned;

// Virtual-key codes with the platform's values; '0'..'9' and 'A'..'Z' are
// their ASCII codes.
constexpr std::uint16_t VK_BACK = 0x08;
constexpr std::uint16_t VK_TAB = 0x09;
constexpr std::uint16_t VK_RETURN = 0x0D;
constexpr std::uint16_t VK_SHIFT = 0x10;
constexpr std::uint16_t VK_CONTROL = 0x11;
constexpr std::uint16_t VK_MENU = 0x12;
constexpr std::uint16_t VK_PAUSE = 0x13;
constexpr std::uint16_t VK_CAPITAL = 0x14;
constexpr std::uint16_t VK_ESCAPE = 0x1B;
constexpr std::uint16_t VK_APPS = 0x5D;  // the context-menu key
constexpr std::uint16_t VK_SPACE = 0x20;
constexpr std::uint16_t VK_PRIOR = 0x21;
constexpr std::uint16_t VK_NEXT = 0x22;
constexpr std::uint16_t VK_END = 0x23;
constexpr std::uint16_t VK_HOME = 0x24;
constexpr std::uint16_t VK_LEFT = 0x25;
constexpr std::uint16_t VK_UP = 0x26;
constexpr std::uint16_t VK_RIGHT = 0x27;
constexpr std::uint16_t VK_DOWN = 0x28;
constexpr std::uint16_t VK_INSERT = 0x2D;
constexpr std::uint16_t VK_DELETE = 0x2E;
constexpr std::uint16_t VK_NUMPAD0 = 0x60;  // VK_NUMPAD1..9 follow
constexpr std::uint16_t VK_MULTIPLY = 0x6A;
constexpr std::uint16_t VK_ADD = 0x6B;
constexpr std::uint16_t VK_SUBTRACT = 0x6D;
constexpr std::uint16_t VK_DECIMAL = 0x6E;
constexpr std::uint16_t VK_DIVIDE = 0x6F;
constexpr std::uint16_t VK_F1 = 0x70;
constexpr std::uint16_t VK_F2 = 0x71;
constexpr std::uint16_t VK_F3 = 0x72;
constexpr std::uint16_t VK_F4 = 0x73;
constexpr std::uint16_t VK_F5 = 0x74;
constexpr std::uint16_t VK_F6 = 0x75;
constexpr std::uint16_t VK_F7 = 0x76;
constexpr std::uint16_t VK_F8 = 0x77;
constexpr std::uint16_t VK_F9 = 0x78;
constexpr std::uint16_t VK_F10 = 0x79;
constexpr std::uint16_t VK_F11 = 0x7A;
constexpr std::uint16_t VK_F12 = 0x7B;
constexpr std::uint16_t VK_OEM_1 = 0xBA;       // ;:
constexpr std::uint16_t VK_OEM_PLUS = 0xBB;    // =+
constexpr std::uint16_t VK_OEM_COMMA = 0xBC;   // ,<
constexpr std::uint16_t VK_OEM_MINUS = 0xBD;   // -_
constexpr std::uint16_t VK_OEM_PERIOD = 0xBE;  // .>
constexpr std::uint16_t VK_OEM_2 = 0xBF;       // /?
constexpr std::uint16_t VK_OEM_3 = 0xC0;       // `~
constexpr std::uint16_t VK_OEM_4 = 0xDB;       // [{
constexpr std::uint16_t VK_OEM_5 = 0xDC;       // \|
constexpr std::uint16_t VK_OEM_6 = 0xDD;       // ]}
constexpr std::uint16_t VK_OEM_7 = 0xDE;       // '"

// ---- Cursors -------------------------------------------------------------------
// Negative values are the platform's stock cursors; positive values are slots
// of Screen().Cursors that a program fills (LoadCursorResource).
using TCursor = int;
// The stock cursors; crDefault leaves the choice to the control.
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = crSizeAll;

// A cursor image loaded from the suite's resources; the resource cache owns it.
struct TCursorImage;
// A cursor image that Screen().Cursors holds.
using HCURSOR = const TCursorImage*;

// The named cursor shipped with the suite ("CURHAND", "CURZOOMW", "CURZOOMD",
// "CURZOOMP", "CURZOOM"); nullptr when there is none by that name.
HCURSOR LoadCursorResource(const std::string& name);

// A resource that a program asks for by name and that does not exist.
class EResNotFound : public Exception {
public:
  using Exception::Exception;
};

// Fills bitmap with the named glyph shipped with the suite ("CROSS",
// "CHECKMRK", "POINTR", "ZOOMIN"); EResNotFound ("Resource X not found") when
// there is none by that name.
void LoadBitmapResource(TBitmap& bitmap, const std::string& name);

// An operation the control's state does not allow (focusing a hidden
// control, a parent loop).
class EInvalidOperation : public Exception {
public:
  using Exception::Exception;
};

// Where a control docks in its parent: not at all, along a side, or over the whole client area.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// How a control behaves, as a bit set. Without csClickEvents a press and
// release make no Click; without csDoubleClicks a double click arrives as a
// plain press; with csOpaque the picture is not cleared before Paint, as
// the control covers all of it.
enum TControlStyleFlag : unsigned {
  csAcceptsControls = 1u << 0,
  csCaptureMouse = 1u << 1,
  csDesignInteractive = 1u << 2,
  csClickEvents = 1u << 3,
  csFramed = 1u << 4,
  csSetCaption = 1u << 5,
  csOpaque = 1u << 6,
  csDoubleClicks = 1u << 7,
  csFixedWidth = 1u << 8,
  csFixedHeight = 1u << 9,
  csNoDesignVisible = 1u << 10,
  csReplicatable = 1u << 11,
  csNoStdEvents = 1u << 12,
};
// A set of control style bits.
using TControlStyle = unsigned;

// Opens a popup menu at a screen point. The unit that implements TPopupMenu
// installs it; until then a right click opens no menu.
using TPopupMenuHandler = std::function<void(TPopupMenu* menu, int screenX, int screenY)>;
// Routes every control's popup menu to handler (tests answer menus this way).
void SetPopupMenuHandler(TPopupMenuHandler handler);

// Mouse button, mouse move and wheel events, with the keys held and the client position.
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled)>;
// Key down and up events with the virtual-key code, which the handler may change or set to 0.
using TKeyEvent = std::function<void(TObject* sender, std::uint16_t& key, TShiftState shift)>;
// A character typed, which the handler may change or set to 0.
using TKeyPressEvent = std::function<void(TObject* sender, char32_t& key)>;
// A context menu asked for at mousePos; set handled to show none.
using TContextPopupEvent = std::function<void(TObject* sender, TPoint mousePos, bool& handled)>;

// What a control is, as told to screen readers.
enum TAccessibleRole {
  arClient,
  arButton,
  arCheckBox,
  arRadioButton,
  arLabel,
  arEdit,
  arSpinBox,
  arComboBox,
  arGroup,
  arScrollBar,
  arPageTabs,
  arTable,
  arChart,
  arGraphic,
  arProgressBar,
  arMeter,
  arLink,
};

// What a screen reader is told as it happens.
enum TAccessibleEvent {
  aeValueChanged,      // AccessibleValue changed
  aeSelectionChanged,  // the chosen item, row or cells changed
  aeNameChanged,       // AccessibleName changed
  aeCurrentCellMoved,  // a grid's current cell moved
};

// ---- TControl ------------------------------------------------------------------
// A rectangle on its parent that draws into an off-screen bitmap of its own
// size and takes mouse input through the Handle* entry points. It works
// without any window; a host widget (controlhost.h) shows the bitmap and
// feeds the entry points.
class TControl : public TComponent {
public:
  // A control owned by owner, shown once it has a parent.
  explicit TControl(TComponent* owner);
  ~TControl() override;
  std::string ClassName() const override { return "TControl"; }

  // The control that holds this one; nullptr while it has none.
  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  // Style bits of the control.
  TControlStyle ControlStyle() const { return controlStyle_; }
  void SetControlStyle(TControlStyle style) { controlStyle_ = style; }

  // Left edge in the parent's client area.
  int Left() const { return left_; }
  // Top edge in the parent's client area.
  int Top() const { return top_; }
  // Width in pixels.
  int Width() const { return width_; }
  // Height in pixels.
  int Height() const { return height_; }
  // Move or size the control; negative sizes count as 0.
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  // Move or size the control, keeping the other edges.
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  // Width in pixels.
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  // Height in pixels.
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
  // Negative sizes count as 0.
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  // The area inside the frame, from (0, 0).
  virtual TRect ClientRect() const { return Rect(0, 0, width_, height_); }
  // Width and height of ClientRect.
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  // Converts between client and screen pixels.
  TPoint ClientToScreen(const TPoint& p) const;
  TPoint ScreenToClient(const TPoint& p) const;

  // Whether the control is shown when its parent is.
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  // Set Visible.
  void Show() { SetVisible(true); }
  // Hide the control.
  void Hide() { SetVisible(false); }
  // Visible here and in every parent.
  bool IsShowing() const;
  // Whether the control takes input.
  bool Enabled() const { return enabled_; }
  // Enables or disables the control.
  virtual void SetEnabled(bool enabled);
  // Enabled here and in every parent: only then does input arrive.
  bool IsEnabledInTree() const;

  // How the control docks in its parent.
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  // Background colour.
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // Whether Color follows the parent's.
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool parentColor);
  // The font (owned); the setter copies the given one.
  TFont* Font() const { return font_.get(); }
  void SetFont(const TFont* font);
  // Whether Font follows the parent's.
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parentFont);

  // Text of the tooltip.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  // Whether the tooltip is shown.
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool showHint);
  // Whether ShowHint follows the parent's.
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool parentShowHint);
  // ShowHint as it applies, following the parents while ParentShowHint is set.
  bool HintShown() const;

  // Cursor over the control.
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  // Menu shown on a right click, nullptr for none.
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }

  // Invalidate marks the picture stale; Update paints a stale picture at
  // once; Repaint does both.
  virtual void Invalidate();
  // Paints now what was invalidated, or the whole control.
  void Update();
  // Paints the whole control now.
  void Repaint();
  // Marks only rect stale: the next paint clips to the part still stale, so
  // a Paint that skips what lies outside its canvas's ClipRect draws no more.
  void InvalidateRect(const TRect& rect);
  // What the last paint drew: the whole control, or the part InvalidateRect marked.
  TRect PaintedRect() const { return painted_; }
  // The same as Repaint.
  void Refresh() { Repaint(); }

  // The control's picture, kept at its size. A host widget shows it; tests
  // read it. Drawing into it outside a paint shows at the next paint.
  TBitmap* ControlBitmap();

  // ---- Input entry points (the host widget and tests call these) ----------
  // Disabled controls ignore them. Coordinates are client pixels.
  void HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void HandleMouseMove(TShiftState shift, int x, int y);
  // A left press and release inside the client area make a Click, which
  // comes before the MouseUp. A right release then asks for the context
  // menu: OnContextPopup, and unless that handles it, the PopupMenu of the
  // control or of its nearest parent that has one.
  void HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y);
  // The second press of a double click: DblClick (left button), then
  // MouseDown with ssDouble.
  void HandleDblClick(TMouseButton button, TShiftState shift, int x, int y);
  // Unhandled wheel turns go on to the parent; true when someone handled
  // one. OnMouseWheel gets the position in screen pixels, as the platform
  // gives it.
  bool HandleMouseWheel(TShiftState shift, int wheelDelta, int x, int y);
  void HandleMouseEnter();
  void HandleMouseLeave();

  // Fired on clicks, mouse buttons, moves and the wheel, as the mouse enters and leaves, and after a resize.
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;
  TContextPopupEvent OnContextPopup;  // mousePos in client pixels; (-1, -1) from the keyboard
  // The context-menu key: OnContextPopup with (-1, -1), else the popup menu
  // at the middle of the control.
  void HandleContextMenuKey();

  // ---- Layout and screen readers --------------------------------------------
  // The smallest size at which the control still draws all it has to show;
  // a host widget offers it to Qt's layouts as the minimum size hint.
  virtual TPoint MinimumSize() const { return Point(0, 0); }
  // The name a screen reader announces: the one the program set, else the
  // control's own caption, else the caption of a label whose FocusControl it
  // is.
  std::string AccessibleName() const;
  void SetAccessibleName(const std::string& name);
  // The control a label names for screen readers (nullptr for others).
  virtual const TControl* LabelledControl() const { return nullptr; }
  // Tells screen readers of a change; controls call it as their value,
  // selection or caption changes.
  void AccessibilityChanged(TAccessibleEvent what);
  virtual TAccessibleRole AccessibleRole() const { return arClient; }
  // The current value as text, where the control has one.
  virtual std::string AccessibleValue() const { return {}; }
  // What a picture shows, in words (a chart's axes and ranges).
  virtual std::string AccessibleDescription() const { return {}; }
  // Where a numeric value can lie (a bar's Min and Max); false for controls
  // without one.
  virtual bool AccessibleRange(double& /*low*/, double& /*high*/) const { return false; }
  // Check-box cells and boxes: 0 unchecked, 1 checked, -1 no check box.
  virtual int AccessibleChecked() const { return -1; }

  // The host widget showing this control (nullptr when none); for the
  // platform layer only.
  TControlHostLink* HostLink() const { return host_; }
  void SetHostLink(TControlHostLink* link) { host_ = link; }
  // Paints a stale picture; for the host widget's paint.
  void PaintIfStale();

  // What the control shows, saved as a figure: SVG and PDF as paths and text
  // (pictures it shows stay images) at 96 pixels per inch, at the control's
  // size or drawn by the control at width x height (margins, ticks and labels
  // laid out again, fonts at their point size); PNG at the control's size
  // times scale (300 / 96 for a 300 dpi page, which the file records), as a
  // screen of that device pixel ratio shows it. EInvalidGraphicOperation for a
  // side below 1 or above 32768 pixels; EFCreateError or EWriteError when the
  // file cannot be written, a previous file being kept as it was.
  void SaveToSvg(const std::string& fileName, int width = 0, int height = 0);
  void SaveToPdf(const std::string& fileName, int width = 0, int height = 0);
  void SaveToPng(const std::string& fileName, double scale = 1);
  // As the three above by the name's extension (.svg, .pdf, .png in any
  // case) at the control's size; false for another extension.
  bool SaveFigure(const std::string& fileName);

protected:
  // Input handlers: each fires its event; a control overrides them to react itself.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  // A click and a double click.
  virtual void Click();
  virtual void DblClick();
  // The wheel turned by wheelDelta; true when handled.
  virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
  // The mouse entering and leaving, and the control resized.
  virtual void MouseEnter();
  virtual void MouseLeave();
  // Called after the size changed.
  virtual void Resize();
  // A context menu asked for; set handled to show none.
  virtual void DoContextPopup(TPoint mousePos, bool& handled);
  // The name a screen reader takes when the program gave none.
  virtual std::string CaptionForAccessibility() const { return {}; }
  // Width and height of text in the control's font (for MinimumSize).
  TPoint TextExtent(const std::string& text) const;
  // Draws the control into Canvas(); the picture has been cleared with the
  // background colour before.
  virtual void Paint() {}
  // Draws the control's picture onto canvas, a canvas of the control's size on
  // another device (a vector file, a larger image). By default Paint runs
  // with Canvas() standing for canvas.
  virtual void PaintFigure(TCanvas& canvas);
  // A change of Font(), from the program or inherited from the parent.
  // Override this rather than replacing Font()->OnChange.
  virtual void CMFontChanged() {}
  // Called after the colour, Enabled or Visible changed.
  virtual void CMColorChanged() {}
  // Called after Enabled changed.
  virtual void CMEnabledChanged() {}
  // Called after Visible changed.
  virtual void CMVisibleChanged() {}
  // Colour that clears the picture before Paint.
  virtual TColor BackgroundColor() const { return color_; }
  // The canvas of ControlBitmap(), in the control's font (set again when
  // Font() changes); drawing outside Paint is shown at the next paint of the
  // host widget.
  TCanvas* ControlCanvas();
  // Whether Paint is running.
  bool Painting() const { return painting_; }

private:
  friend class TWinControl;
  virtual void SizeChanged() {}
  virtual void ForEachChild(const std::function<void(TControl*)>& /*action*/) {}
  void InvalidateDescendants();
  TPoint ClientOrigin() const;
  void DetachHost();
  void LayOutForFigure(int width, int height);  // controls_figure.cpp
  void FontChangedInternally();
  void ColorChangedInternally();
  void ParentFontChanged();
  void ParentColorChanged();
  void NotifyHost(void (TControlHostLink::*what)());
  void HandleContextPopup(TPoint mousePos, TPoint menuAt);

  TWinControl* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  TAlign align_ = alNone;
  TColor color_ = clWindow;
  bool parentColor_ = false;
  std::unique_ptr<TFont> font_;
  bool parentFont_ = true;
  bool inheritingFont_ = false;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TCursor cursor_ = crDefault;
  TPopupMenu* popupMenu_ = nullptr;
  TControlStyle controlStyle_ = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  std::string accessibleName_;

  std::unique_ptr<TBitmap> bitmap_;
  bool stale_ = true;
  bool partlyStale_ = false;  // only damage_ is stale
  TRect damage_{};
  TRect painted_{};
  bool painting_ = false;
  TCanvas* figureCanvas_ = nullptr;  // stands for the bitmap's canvas while a figure is painted
  bool leftPressed_ = false;
  TControlHostLink* host_ = nullptr;
};

// ---- TWinControl ---------------------------------------------------------------
// A control that holds child controls, lays out the aligned ones, and can
// take the keyboard focus. The focus is tracked per top-level control (the
// one without a parent), so it works without windows.
class TWinControl : public TControl {
public:
  // A control that holds others and takes the keyboard focus, owned by owner.
  explicit TWinControl(TComponent* owner);
  // Destroys the child controls that are still inside.
  ~TWinControl() override;
  std::string ClassName() const override { return "TWinControl"; }

  // Number of child controls.
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const;  // zero-based; EListError out of range
  // Whether control lies within this one, at any depth.
  bool ContainsControl(const TControl* control) const;

  // Lays the aligned children out in the client area again.
  void Realign();

  // Raises EInvalidOperation ("Cannot focus a disabled or invisible window")
  // when CanFocus is false.
  virtual void SetFocus();
  bool Focused() const;
  virtual bool CanFocus() const;
  // The control of this tree that has the focus (nullptr when none).
  TWinControl* FocusedControl() const;
  // Whether Tab stops at the control.
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop) { tabStop_ = tabStop; }
  // Whether Tab stops at the control now: TabStop, unless the control
  // shares its stop with others (the radio buttons of a group).
  virtual bool StopsTab() const { return tabStop_; }
  // Position among the parent's focusable children; -1 without a parent.
  int TabOrder() const;
  void SetTabOrder(int order);
  // Focuses the control after (or before) current in the tab order of this
  // control's descendants, wrapping round; with checkTabStop only controls
  // with TabStop qualify.
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

  // ---- Key entry points -----------------------------------------------------
  // A Tab that the control neither consumes (Key set to 0) nor wants for
  // itself (WantTabs) moves the focus on, Shift+Tab back; in a tree shown by
  // a host widget, past the last control (first, going back) it is left in
  // Key for the widget to move on in its window.
  void HandleKeyDown(std::uint16_t& key, TShiftState shift);
  void HandleKeyPress(char32_t& key);
  void HandleKeyUp(std::uint16_t& key, TShiftState shift);
  // Focus gained through the host widget: the control takes it (OnEnter
  // again after every HandleFocusOut).
  void HandleFocusIn();
  // The window's focus went to a widget outside this tree: the focused
  // control is told (OnExit) and shows no focus until it comes back.
  void HandleFocusOut();
  // Focuses the first (going back, the last) control of this tree with
  // TabStop; false when there is none.
  bool SelectFirst(bool goForward);
  // The control that had the focus when it last left the tree, while it
  // still can take it again (nullptr otherwise).
  TWinControl* LastFocusedControl() const;
  // Whether a click on the control gives it the focus; containers such as
  // panels pass it on to nothing, as they take no keys themselves.
  virtual bool FocusesOnClick() const { return true; }
  // A key the focused control of this tree left unconsumed, offered to the
  // top control (a form works its default and cancel buttons with it).
  virtual void UnhandledKeyDown(std::uint16_t& /*key*/, TShiftState /*shift*/) {}

  // Offered every key of the tree's controls before the control sees it (a
  // form with KeyPreview takes this); true when the key was consumed (set to 0).
  virtual bool PreviewKeyDown(std::uint16_t& /*key*/, TShiftState /*shift*/) { return false; }
  virtual bool PreviewKeyPress(char32_t& /*key*/) { return false; }
  virtual bool PreviewKeyUp(std::uint16_t& /*key*/, TShiftState /*shift*/) { return false; }
  // Offered each key of this control and of the controls within it (the
  // focused control first, then its containers outwards) before the focused
  // control's KeyDown, for keys that work a whole area, such as a page
  // control's Ctrl+Tab; true when the key was consumed (set to 0).
  virtual bool AreaKeyDown(std::uint16_t& /*key*/, TShiftState /*shift*/) { return false; }

  // True for controls that show the focus themselves (a caret, a focus
  // rectangle, a current cell); the host widget frames the others.
  virtual bool DrawsFocus() const { return false; }

  // Fired on keys down, characters typed and keys up, and as the focus comes and goes.
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

protected:
  // Key handlers: each fires its event; a control overrides them to react itself.
  virtual void KeyDown(std::uint16_t& key, TShiftState shift);
  // A character typed, and a key released.
  virtual void KeyPress(char32_t& key);
  // A key released.
  virtual void KeyUp(std::uint16_t& key, TShiftState shift);
  // The focus coming and going.
  virtual void DoEnter();
  // The focus going.
  virtual void DoExit();
  // True for controls that take the Tab key themselves.
  virtual bool WantTabs() const { return false; }
  // The part of the client area that aligned children share.
  virtual void AdjustClientRect(TRect& /*rect*/) const {}
  // Drops the tree's focus (and the memory of it) if it is on control or
  // within it, telling nobody.
  void ForgetFocusWithin(const TControl* control);

private:
  friend class TControl;
  void SizeChanged() override;
  void ForEachChild(const std::function<void(TControl*)>& action) override;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  TWinControl* Root();
  const TWinControl* Root() const;
  void MoveFocus(TWinControl* to, bool fromHost);
  void CollectTabOrder(std::vector<TWinControl*>& list) const;
  TWinControl* NextInTabOrder(TWinControl* current, bool goForward, bool checkTabStop, bool wrap) const;
  void AlignChildren();

  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabList_;
  bool tabStop_ = false;
  bool aligning_ = false;
  TWinControl* focused_ = nullptr;      // meaningful on the root only
  TWinControl* lastFocused_ = nullptr;  // likewise
  bool dialogKeyTaken_ = false;         // likewise
};

// ---- Self-drawn controls ---------------------------------------------------------
// A control without a focus of its own. Its picture is cleared with the
// parent's colour before Paint, as if drawn on the parent.
class TGraphicControl : public TControl {
public:
  // A control owned by owner that draws itself but takes no focus.
  explicit TGraphicControl(TComponent* owner) : TControl(owner) {}
  std::string ClassName() const override { return "TGraphicControl"; }
  // The canvas of the control's picture.
  TCanvas* Canvas() { return ControlCanvas(); }

protected:
  TColor BackgroundColor() const override;
};

// A control that can have the focus and children. Its picture is cleared
// with its own Color before Paint.
class TCustomControl : public TWinControl {
public:
  // A control owned by owner that draws itself, takes the focus and holds children.
  explicit TCustomControl(TComponent* owner) : TWinControl(owner) { SetControlStyle(ControlStyle() | csAcceptsControls); }
  std::string ClassName() const override { return "TCustomControl"; }
  // The canvas of the control's picture.
  TCanvas* Canvas() { return ControlCanvas(); }
};

}  // namespace vrk

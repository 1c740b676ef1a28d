#include "platform/controlhost.h"

#include "platform/controls.h"
#include "platform/controls_p.h"
#include "platform/forms.h"
#include "platform/graphics_p.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <QWheelEvent>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <array>
#include <utility>

namespace vrk {

namespace {

// Host widgets inside an event handler anywhere; a widget whose control
// goes away meanwhile is deleted later, as a handler further up the stack
// may still be using it.
int g_handlerDepth = 0;

class TDepthScope {
public:
  TDepthScope() { ++g_handlerDepth; }
  ~TDepthScope() { --g_handlerDepth; }
  TDepthScope(const TDepthScope&) = delete;
  TDepthScope& operator=(const TDepthScope&) = delete;
};

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier)
    shift |= ssShift;
  if (modifiers & Qt::ControlModifier)
    shift |= ssCtrl;
  if (modifiers & Qt::AltModifier)
    shift |= ssAlt;
  if (buttons & Qt::LeftButton)
    shift |= ssLeft;
  if (buttons & Qt::RightButton)
    shift |= ssRight;
  if (buttons & Qt::MiddleButton)
    shift |= ssMiddle;
  return shift;
}

bool ButtonOf(Qt::MouseButton qtButton, TMouseButton& button)
{
  switch (qtButton) {
  case Qt::LeftButton:
    button = mbLeft;
    return true;
  case Qt::RightButton:
    button = mbRight;
    return true;
  case Qt::MiddleButton:
    button = mbMiddle;
    return true;
  default:
    return false;
  }
}

std::uint16_t KeypadKey(int key)
{
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return static_cast<std::uint16_t>(VK_NUMPAD0 + (key - Qt::Key_0));
  switch (key) {
  case Qt::Key_Asterisk:
    return VK_MULTIPLY;
  case Qt::Key_Plus:
    return VK_ADD;
  case Qt::Key_Minus:
    return VK_SUBTRACT;
  case Qt::Key_Period:
  case Qt::Key_Comma:
    return VK_DECIMAL;
  case Qt::Key_Slash:
    return VK_DIVIDE;
  default:
    return 0;
  }
}

// Qt names the character a key makes; the platform names the key. Shifted
// symbols go back to the key of a US layout that makes them.
std::uint16_t SymbolKey(int key)
{
  switch (key) {
  case Qt::Key_Exclam: return '1';
  case Qt::Key_At: return '2';
  case Qt::Key_NumberSign: return '3';
  case Qt::Key_Dollar: return '4';
  case Qt::Key_Percent: return '5';
  case Qt::Key_AsciiCircum: return '6';
  case Qt::Key_Ampersand: return '7';
  case Qt::Key_Asterisk: return '8';
  case Qt::Key_ParenLeft: return '9';
  case Qt::Key_ParenRight: return '0';
  case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
  case Qt::Key_Equal: case Qt::Key_Plus: return VK_OEM_PLUS;
  case Qt::Key_Comma: case Qt::Key_Less: return VK_OEM_COMMA;
  case Qt::Key_Minus: case Qt::Key_Underscore: return VK_OEM_MINUS;
  case Qt::Key_Period: case Qt::Key_Greater: return VK_OEM_PERIOD;
  case Qt::Key_Slash: case Qt::Key_Question: return VK_OEM_2;
  case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VK_OEM_3;
  case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
  case Qt::Key_Backslash: case Qt::Key_Bar: return VK_OEM_5;
  case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
  case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
  default: return 0;
  }
}

std::uint16_t VirtualKeyOf(const QKeyEvent& event)
{
  const int key = event.key();
  if (event.modifiers() & Qt::KeypadModifier)
    if (std::uint16_t k = KeypadKey(key))
      return k;
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return static_cast<std::uint16_t>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    return static_cast<std::uint16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return static_cast<std::uint16_t>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
  case Qt::Key_Backspace: return VK_BACK;
  case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
  case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
  case Qt::Key_Shift: return VK_SHIFT;
  case Qt::Key_Control: return VK_CONTROL;
  case Qt::Key_Alt: return VK_MENU;
  case Qt::Key_Pause: return VK_PAUSE;
  case Qt::Key_CapsLock: return VK_CAPITAL;
  case Qt::Key_Escape: return VK_ESCAPE;
  case Qt::Key_Space: return VK_SPACE;
  case Qt::Key_PageUp: return VK_PRIOR;
  case Qt::Key_PageDown: return VK_NEXT;
  case Qt::Key_End: return VK_END;
  case Qt::Key_Home: return VK_HOME;
  case Qt::Key_Left: return VK_LEFT;
  case Qt::Key_Up: return VK_UP;
  case Qt::Key_Right: return VK_RIGHT;
  case Qt::Key_Down: return VK_DOWN;
  case Qt::Key_Insert: return VK_INSERT;
  case Qt::Key_Delete: return VK_DELETE;
  case Qt::Key_Menu: return VK_APPS;
  default: return SymbolKey(key);
  }
}

class TControlHostWidget final : public QWidget, public TControlHostLink {
public:
  TControlHostWidget(TControl* control, QWidget* parent, bool childOfParentHost)
      : QWidget(parent), control_(control), child_(childOfParentHost)
  {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Qt's focus chain enters a control tree at its top widget only; the tree
    // moves the focus among its own controls.
    if (auto* win = dynamic_cast<TWinControl*>(control))
      setFocusPolicy(win->FocusesOnClick() ? (child_ ? Qt::ClickFocus : Qt::StrongFocus)
                                           : (child_ ? Qt::NoFocus : Qt::TabFocus));
    else
      // A picture shown on its own is a stop of the window's chain, so that
      // the keyboard reaches what a screen reader reads of it.
      setFocusPolicy(!child_ && control->AccessibleRole() == arGraphic ? Qt::StrongFocus : Qt::NoFocus);
    if (TControlHostLink* previous = control->HostLink()) {
      control->SetHostLink(nullptr);
      previous->ControlDestroyed();
    }
    control->SetHostLink(this);
    if (child_)
      setGeometry(control->Left(), control->Top(), control->Width(), control->Height());
    else
      resize(control->Width(), control->Height());
    CursorChanged();
    HintChanged();
    if (auto* win = dynamic_cast<TWinControl*>(control))
      for (int i = 0; i < win->ControlCount(); ++i)
        new TControlHostWidget(win->Controls(i), this, true);
    if (child_)
      setVisible(control->Visible());
  }

  ~TControlHostWidget() override
  {
    if (control_)
      control_->SetHostLink(nullptr);
  }

  TControl* Control() const { return control_; }

  // ---- What the control tells the widget ----
  void BoundsChanged() override
  {
    if (syncing_ || !control_)
      return;
    TFlagScope syncing(syncing_);
    if (child_)
      setGeometry(control_->Left(), control_->Top(), control_->Width(), control_->Height());
    else
      resize(control_->Width(), control_->Height());
    updateGeometry();
  }

  void VisibleChanged() override
  {
    if (!control_)
      return;
    if (child_) {
      setVisible(control_->Visible());
      return;
    }
    // A widget of its own is shown by whoever made it; the control shows it
    // again only after hiding it.
    if (!control_->Visible() && isVisible()) {
      hide();
      hiddenByControl_ = true;
    } else if (control_->Visible() && hiddenByControl_) {
      show();
      hiddenByControl_ = false;
    }
  }

  void EnabledChanged() override { update(); }
  void PictureChanged() override { update(); }
  void PictureChangedIn(const TRect& r) override { update(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

  void CursorChanged() override
  {
    if (!control_)
      return;
    if (control_->Cursor() == crDefault)
      unsetCursor();
    else
      setCursor(ToQCursor(control_->Cursor()));
  }

  void HintChanged() override
  {
    if (control_)
      setToolTip(control_->HintShown() ? QString::fromStdString(control_->Hint()) : QString());
  }

  void FocusRequested() override { setFocus(Qt::OtherFocusReason); }

  void AccessibilityChanged(TAccessibleEvent what) override { SendAccessibilityEvent(this, what); }

  void ChildAdded(TControl* child) override
  {
    auto* widget = new TControlHostWidget(child, this, true);
    widget->raise();
  }

  void ControlDestroyed() override
  {
    control_ = nullptr;
    hide();
    if (g_handlerDepth > 0)
      deleteLater();
    else
      delete this;
  }

  TPoint GlobalOrigin() const override
  {
    const QPoint p = mapToGlobal(QPoint(0, 0));
    return Point(p.x(), p.y());
  }

  // ---- Size hints: the control's size, never below its own minimum ----
  QSize sizeHint() const override
  {
    return control_ ? QSize(control_->Width(), control_->Height()).expandedTo(minimumSizeHint()) : QSize();
  }

  QSize minimumSizeHint() const override
  {
    if (!control_)
      return {};
    const TPoint minimum = control_->MinimumSize();
    return QSize(minimum.X, minimum.Y);
  }

protected:
  bool event(QEvent* event) override
  {
    // Tab goes to the control first (TabPressed), not straight to Qt's chain.
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        keyPressEvent(key);
        return true;
      }
    }
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint)
      PaintFocusFrame();
    return handled;
  }

  void paintEvent(QPaintEvent*) override
  {
    if (!control_)
      return;
    Guard([&] {
      MatchPixelRatio();
      control_->PaintIfStale();
    });
    if (!control_)
      return;
    ShowBitmap();
  }

  // The control's bitmap follows the ratio of the screen the widget is on;
  // a change (another screen, another scale) redraws at the new ratio.
  void MatchPixelRatio()
  {
    TBitmap* bitmap = control_->ControlBitmap();
    const double ratio = devicePixelRatioF();
    if (bitmap->DevicePixelRatio() == ratio)
      return;
    bitmap->SetDevicePixelRatio(ratio);
    control_->Invalidate();
  }

  // The bitmap's device pixels land one for one on the widget's.
  void ShowBitmap()
  {
    QPainter painter(this);
    const TBitmap& bitmap = *control_->ControlBitmap();
    const QImage& image = BitmapImage(bitmap);
    if (bitmap.Width() != width() || bitmap.Height() != height())
      painter.fillRect(rect(), palette().window());
    painter.drawImage(QRectF(0, 0, bitmap.Width(), bitmap.Height()), image);
  }

  void resizeEvent(QResizeEvent*) override { SyncBounds(); }
  void moveEvent(QMoveEvent*) override { SyncBounds(); }

  void mousePressEvent(QMouseEvent* e) override { DeliverButton(*e, TButtonEvent::Down); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { DeliverButton(*e, TButtonEvent::DoubleClick); }
  void mouseReleaseEvent(QMouseEvent* e) override { DeliverButton(*e, TButtonEvent::Up); }

  void mouseMoveEvent(QMouseEvent* e) override
  {
    const QPoint p = e->position().toPoint();
    Guard([&] { control_->HandleMouseMove(ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
  }

  void wheelEvent(QWheelEvent* e) override
  {
    // The control tree passes an unhandled turn to the parents itself.
    e->accept();
    const QPoint p = e->position().toPoint();
    Guard([&] {
      control_->HandleMouseWheel(ShiftOf(e->modifiers(), e->buttons()), e->angleDelta().y(), p.x(), p.y());
    });
  }

  void enterEvent(QEnterEvent*) override
  {
    Guard([&] {
      Application().SetHint(control_->Hint());
      control_->HandleMouseEnter();
    });
  }

  void leaveEvent(QEvent*) override
  {
    Guard([&] {
      Application().SetHint(std::string());
      control_->HandleMouseLeave();
    });
  }

  void focusInEvent(QFocusEvent* e) override
  {
    update();  // the focus frame
    Guard([&] {
      auto* win = dynamic_cast<TWinControl*>(control_);
      if (!win)
        return;
      // A tree entered from the window's chain starts at its first control
      // (its last, going back) or at the one that had the focus before.
      if (!child_ && e->reason() != Qt::MouseFocusReason) {
        const bool tab = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
        if (TWinControl* last = win->LastFocusedControl(); last && !tab && last != win) {
          last->SetFocus();
          return;
        }
        if (win->SelectFirst(e->reason() != Qt::BacktabFocusReason))
          return;
      }
      win->HandleFocusIn();
    });
  }

  void focusOutEvent(QFocusEvent* e) override
  {
    update();
    // A window put behind another or a menu opened keeps its focus widget;
    // otherwise the tree is told when the focus went to a widget outside it.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
      return;
    QWidget* tree = TreeWidget();
    QWidget* now = QApplication::focusWidget();
    if (now && (now == tree || tree->isAncestorOf(now)))
      return;
    Guard([&] {
      if (auto* win = dynamic_cast<TWinControl*>(control_))
        win->HandleFocusOut();
    });
  }

  void keyPressEvent(QKeyEvent* e) override
  {
    auto* win = dynamic_cast<TWinControl*>(control_);
    const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    if (!win) {
      if (tab)
        LeaveTree(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
      return;
    }
    if (tab) {
      TabPressed(*win, *e);
      return;
    }
    std::uint16_t key = VirtualKeyOf(*e);
    const TShiftState shift = ShiftOf(e->modifiers(), QGuiApplication::mouseButtons());
    bool focusMoved = false;
    Guard([&] {
      TWinControl* before = win->FocusedControl();
      if (key != 0)
        win->HandleKeyDown(key, shift);
      focusMoved = control_ && win->FocusedControl() != before;
    });
    // A key that moved the focus makes no character.
    if (focusMoved)
      return;
    if (key == VK_APPS || (key == VK_F10 && shift == ssShift)) {
      Guard([&] { control_->HandleContextMenuKey(); });
      return;
    }
    for (char32_t ch : e->text().toUcs4()) {
      if (!control_ || ch == 0x7F)
        return;
      Guard([&] { win->HandleKeyPress(ch); });
    }
  }

  void keyReleaseEvent(QKeyEvent* e) override
  {
    auto* win = dynamic_cast<TWinControl*>(control_);
    if (!win)
      return;
    std::uint16_t key = VirtualKeyOf(*e);
    if (key == 0)
      return;
    Guard([&] { win->HandleKeyUp(key, ShiftOf(e->modifiers(), QGuiApplication::mouseButtons())); });
  }

private:
  // ---- Keyboard focus ----
  // The control takes Tab and Shift+Tab first (a grid moving between its
  // cells, a tree moving between its controls, a page control switching
  // pages on Ctrl+Tab); one it leaves unconsumed moves on in the window's
  // focus chain, as Qt's widgets do.
  void TabPressed(TWinControl& win, const QKeyEvent& e)
  {
    const bool forward = e.key() == Qt::Key_Tab && !(e.modifiers() & Qt::ShiftModifier);
    if (!(e.modifiers() & Qt::AltModifier)) {
      std::uint16_t key = VK_TAB;
      bool moved = false;
      Guard([&] {
        TWinControl* before = win.FocusedControl();
        win.HandleKeyDown(key, ShiftOf(e.modifiers(), QGuiApplication::mouseButtons()));
        moved = control_ && win.FocusedControl() != before;
      });
      if (!control_ || moved || key != VK_TAB)
        return;
    }
    LeaveTree(forward);
  }

  // The widget showing the top control of this tree.
  QWidget* TreeWidget()
  {
    TControlHostWidget* host = this;
    while (host->child_)
      if (auto* up = dynamic_cast<TControlHostWidget*>(host->parentWidget()))
        host = up;
      else
        break;
    return host;
  }

  // Focuses the next (previous) widget of the window's focus chain outside
  // the widgets of this control tree; a tree that makes up its window alone
  // wraps round to its own first (last) control.
  void LeaveTree(bool forward)
  {
    QWidget* tree = TreeWidget();
    for (QWidget* w = forward ? tree->nextInFocusChain() : tree->previousInFocusChain(); w != tree;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
      if (tree->isAncestorOf(w) || w->window() != window() || !(w->focusPolicy() & Qt::TabFocus) ||
          !w->isEnabled() || !w->isVisible())
        continue;
      w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
    if (auto* root = dynamic_cast<TWinControl*>(HostedControl(tree)))
      Guard([&] { root->SelectFirst(forward); });
  }

  // A dotted frame just inside the focused widget of a control that does not
  // show the focus itself, drawn over the control's picture.
  void PaintFocusFrame()
  {
    auto* win = dynamic_cast<TWinControl*>(control_);
    // A window with the focus itself shows it in its title bar, not round its edge.
    if (!control_ || !hasFocus() || isWindow() || (win && win->DrawsFocus()) || width() < 3 || height() < 3)
      return;
    QPainter painter(this);
    // The ratio of what the painter really draws into (a grab or print may
    // differ from the screen's).
    const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    const QColor color = palette().color(QPalette::Highlight);
    if (focusStrips_[0].isNull() || focusFrameSize_ != size() || focusFrameRatio_ != ratio ||
        focusFrameColor_ != color.rgba()) {
      // Dashing the frame costs more than drawing a whole picture does, and a
      // control that repaints at every screen frame pays it each time: the
      // dots are drawn once per size, ratio and colour, and the four strips
      // along the edges that hold them (the inside is clear) kept.
      QImage frame(qCeil(width() * ratio), qCeil(height() * ratio), QImage::Format_ARGB32_Premultiplied);
      frame.setDevicePixelRatio(ratio);
      frame.fill(Qt::transparent);
      {
        QPainter dots(&frame);
        // One logical pixel wide on the widget's edge, so that at a device
        // pixel ratio above 1 the frame does not shrink to a hairline.
        QPen pen(color, 1, Qt::DotLine);
        pen.setCosmetic(false);
        dots.setPen(pen);
        dots.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
      }
      const int w = frame.width();
      const int h = frame.height();
      const int band = std::min({qCeil(2 * ratio), w, h});
      const QRect strips[] = {QRect(0, 0, w, band), QRect(0, h - band, w, band), QRect(0, band, band, h - 2 * band),
                              QRect(w - band, band, band, h - 2 * band)};
      for (std::size_t k = 0; k < focusStrips_.size(); ++k) {
        focusStrips_[k] = strips[k].isEmpty() ? QImage() : frame.copy(strips[k]);
        focusStrips_[k].setDevicePixelRatio(1);
        focusAt_[k] = strips[k].topLeft();
      }
      focusFrameSize_ = size();
      focusFrameRatio_ = ratio;
      focusFrameColor_ = color.rgba();
    }
    // In device pixels, copied one for one (a scaled draw takes Qt's slow
    // path even at a whole ratio); transparent ones leave the picture as it is.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    for (std::size_t k = 0; k < focusStrips_.size(); ++k)
      if (!focusStrips_[k].isNull())
        painter.drawImage(QPointF(focusAt_[k]), focusStrips_[k]);
  }

  // Runs a call into the control; an exception goes to the application's
  // report and the program goes on.
  template <class F>
  void Guard(F&& call)
  {
    if (!control_)
      return;
    TDepthScope depth;
    try {
      call();
    } catch (...) {
      Application().HandleException(control_);
    }
  }

  enum class TButtonEvent { Down, DoubleClick, Up };

  void DeliverButton(const QMouseEvent& e, TButtonEvent kind)
  {
    TMouseButton button = mbLeft;
    if (!ButtonOf(e.button(), button))
      return;
    const QPoint p = e.position().toPoint();
    const TShiftState shift = ShiftOf(e.modifiers(), e.buttons());
    Guard([&] {
      switch (kind) {
      case TButtonEvent::Down:
        control_->HandleMouseDown(button, shift, p.x(), p.y());
        break;
      case TButtonEvent::DoubleClick:
        control_->HandleDblClick(button, shift, p.x(), p.y());
        break;
      case TButtonEvent::Up:
        control_->HandleMouseUp(button, shift, p.x(), p.y());
        break;
      }
    });
  }

  void SyncBounds()
  {
    if (syncing_ || !control_)
      return;
    TFlagScope syncing(syncing_);
    const int left = child_ ? x() : control_->Left();
    const int top = child_ ? y() : control_->Top();
    Guard([&] { control_->SetBounds(left, top, width(), height()); });
  }

  TControl* control_;
  bool child_;
  bool syncing_ = false;
  bool hiddenByControl_ = false;
  // The dotted focus frame's edges in device pixels, drawn once per size, ratio and colour.
  std::array<QImage, 4> focusStrips_;
  std::array<QPoint, 4> focusAt_;
  QSize focusFrameSize_;
  qreal focusFrameRatio_ = 0;
  QRgb focusFrameColor_ = 0;
};

}  // namespace

QWidget* CreateHostWidget(TControl* control, QWidget* parent)
{
  if (!control)
    return nullptr;
  InstallHostAccessibility();
  return new TControlHostWidget(control, parent, false);
}

TControl* HostedControl(const QWidget* widget)
{
  const auto* host = dynamic_cast<const TControlHostWidget*>(widget);
  return host ? host->Control() : nullptr;
}

}  // namespace vrk

/*
 * Tests the bridge that hosts a control tree in Qt widgets through CreateHostWidget. A grab of the
 * widget must show the control's drawn bitmap. Qt mouse, wheel, enter, leave and key events must
 * reach the control as its own input, and focus, geometry and visibility must follow in both
 * directions. Child controls gain and lose widgets, Qt layouts may size the control, and handler
 * exceptions go to Application().OnException. Either side may be destroyed first, and cursor and
 * tooltip come from the control. TPainter logs its input as strings and paints a frame plus a mark
 * at the last press. Events are sent with QApplication::sendEvent, so each takes effect before the
 * next line.
 */
#include "platform/controlhost.h"

#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/graphics_p.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// Paints a blue frame and a red square at the last press; logs its input.
class TPainter : public TCustomControl {
public:
  // The 60x40 size and white colour give the grab checks known pixels: a blue frame, a white
  // interior and red only where a press landed.
  explicit TPainter(TComponent* owner) : TCustomControl(owner)
  {
    SetBounds(0, 0, 60, 40);
    SetColor(clWhite);
  }
  std::vector<std::string> log;
  // (-1,-1) means no press yet, so Paint draws no square.
  TPoint mark{-1, -1};

protected:
  void Paint() override
  {
    Canvas()->Brush()->SetColor(clBlue);
    Canvas()->FrameRect(Rect(0, 0, Width(), Height()));
    if (mark.X >= 0) {
      Canvas()->Brush()->SetColor(clRed);
      Canvas()->FillRect(Rect(mark.X, mark.Y, mark.X + 3, mark.Y + 3));
    }
  }
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override
  {
    // Logged as "down <button> <shift> x,y", with the button and shift state as numbers.
    log.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) + "," +
                  std::to_string(y));
    mark = Point(x, y);
    // Repaints at once, so a grab right after the press shows the red square.
    Repaint();
    // Calling the base keeps the control's own handling, such as OnMouseDown, running after the
    // log.
    TCustomControl::MouseDown(b, s, x, y);
  }
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override
  {
    log.push_back("up " + std::to_string(b) + " " + std::to_string(s));
    TCustomControl::MouseUp(b, s, x, y);
  }
  void Click() override
  {
    log.push_back("click");
    TCustomControl::Click();
  }
  void KeyDown(std::uint16_t& key, TShiftState shift) override
  {
    log.push_back("key " + std::to_string(key) + " " + std::to_string(shift));
    TCustomControl::KeyDown(key, shift);
  }
  void KeyPress(char32_t& key) override
  {
    log.push_back("char " + std::to_string(static_cast<unsigned>(key)));
    TCustomControl::KeyPress(key);
  }
};

// Drops the alpha byte, so an opaque 0xFF0000FF compares equal to a colour given as 0x0000FF.
QRgb PixelAt(const QImage& image, int x, int y)
{
  return image.pixel(x, y) & 0xFFFFFF;
}

QRgb Rgb(TColor c)
{
  return ToQRgb(c) & 0xFFFFFF;
}

void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
  // Local and global positions are both given, with the global one mapped from the widget.
  QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, modifiers);
  QApplication::sendEvent(w, &event);
}

void SendKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
  // Only a press is sent; the tests check KeyDown and KeyPress, which come from the press.
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(w, &press);
}

}  // namespace

TEST(ControlHost, GrabShowsWhatTheControlDrew)
{
  TPainter control(nullptr);
  // Declared after the control, the widget is destroyed first, while the control still exists.
  std::unique_ptr<QWidget> widget(CreateHostWidget(&control));
  EXPECT_EQ(HostedControl(widget.get()), &control);
  // The widget takes the control's 60x40 size.
  EXPECT_EQ(widget->size(), QSize(60, 40));
  const QImage shown = widget->grab().toImage();
  const QImage& drawn = BitmapImage(*control.ControlBitmap());
  ASSERT_EQ(shown.size(), drawn.size());
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      ASSERT_EQ(PixelAt(shown, x, y), PixelAt(drawn, x, y)) << x << "," << y;
  // (0,0) is on the blue frame and (5,5) is on the white interior.
  EXPECT_EQ(PixelAt(shown, 0, 0), Rgb(clBlue));
  EXPECT_EQ(PixelAt(shown, 5, 5), Rgb(clWhite));

  // Drawing outside a paint shows at the next paint of the widget.
  control.Canvas()->SetPixels(7, 7, clLime);
  EXPECT_EQ(PixelAt(widget->grab().toImage(), 7, 7), Rgb(clLime));
}

TEST(ControlHost, MouseEventsReachTheControlAndItRepaints)
{
  TPainter control(nullptr);
  std::unique_ptr<QWidget> widget(CreateHostWidget(&control));
  int clicks = 0;
  control.OnClick = [&](TObject*) { ++clicks; };
  SendMouse(widget.get(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(20, 10),
            Qt::ShiftModifier);
  SendMouse(widget.get(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(21, 11));
  SendMouse(widget.get(), QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(3, 4));
  SendMouse(widget.get(), QEvent::MouseButtonPress, Qt::BackButton, Qt::BackButton, QPoint(3, 4));
  // Expected trace: the Shift+left press logs its combined shift state. The release one pixel away
  // still clicks, and "click" comes before "up". The right press logs button 1. The back button
  // has no mapping and logs nothing.
  const std::vector<std::string> expected = {
      "down 0 " + std::to_string(ssShift | ssLeft) + " 20,10", "click", "up 0 0",
      "down 1 " + std::to_string(ssRight) + " 3,4"};
  EXPECT_EQ(control.log, expected);
  EXPECT_EQ(clicks, 1);
  // The red 3x3 square drawn at (3,4) covers (4,5).
  EXPECT_EQ(PixelAt(widget->grab().toImage(), 4, 5), Rgb(clRed));

  std::vector<std::string> seen;
  control.OnMouseEnter = [&](TObject*) { seen.push_back("enter"); };
  control.OnMouseLeave = [&](TObject*) { seen.push_back("leave"); };
  control.OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint, bool& handled) {
    seen.push_back("wheel " + std::to_string(delta));
    handled = true;
  };
  control.SetHint("the probe");
  // Entering shows the control's hint in Application().Hint(), and leaving clears it.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(widget->mapToGlobal(QPoint(5, 5))));
  QApplication::sendEvent(widget.get(), &enter);
  EXPECT_EQ(Application().Hint(), "the probe");
  // A wheel turn down by one notch arrives as a delta of -120, and the handler marks it handled.
  QWheelEvent wheel(QPointF(5, 5), QPointF(widget->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget.get(), &wheel);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(widget.get(), &leave);
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "wheel -120", "leave"}));
  EXPECT_EQ(Application().Hint(), "");
}

TEST(ControlHost, KeysArriveAsVirtualKeysAndCharacters)
{
  struct Case {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::vector<std::string> expected;
  };
  const std::string shift = std::to_string(ssShift);
  // Keys are reported by the key that carries them. A shifted '$' gives 52, its digit key, and '+'
  // with Shift gives 187. Keypad keys have their own codes, distinct from the main keys. Delete
  // and the arrow and function keys make no character. Ctrl+C types character 3, and an unknown
  // key still types its text with no key-down.
  const std::vector<Case> cases = {
      {"letter", Qt::Key_A, Qt::NoModifier, "a", {"key 65 0", "char 97"}},
      {"shifted digit names the digit key", Qt::Key_Dollar, Qt::ShiftModifier, "$", {"key 52 " + shift, "char 36"}},
      {"keypad digit", Qt::Key_5, Qt::KeypadModifier, "5", {"key 101 0", "char 53"}},
      {"keypad point", Qt::Key_Period, Qt::KeypadModifier, ".", {"key 110 0", "char 46"}},
      {"period", Qt::Key_Period, Qt::NoModifier, ".", {"key 190 0", "char 46"}},
      {"plus", Qt::Key_Plus, Qt::ShiftModifier, "+", {"key 187 " + shift, "char 43"}},
      {"return", Qt::Key_Return, Qt::NoModifier, "\r", {"key 13 0", "char 13"}},
      {"backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", {"key 8 0", "char 8"}},
      {"delete makes no character", Qt::Key_Delete, Qt::NoModifier, "\x7f", {"key 46 0"}},
      {"arrow", Qt::Key_Left, Qt::NoModifier, "", {"key 37 0"}},
      {"function key", Qt::Key_F5, Qt::NoModifier, "", {"key 116 0"}},
      {"ctrl letter", Qt::Key_C, Qt::ControlModifier, "\x03", {"key 67 " + std::to_string(ssCtrl), "char 3"}},
      {"unknown key still types", Qt::Key_unknown, Qt::NoModifier, "\u00e9", {"char 233"}},
  };
  for (const Case& c : cases) {
    // A new control per case keeps the logs apart.
    TPainter control(nullptr);
    std::unique_ptr<QWidget> widget(CreateHostWidget(&control));
    SendKey(widget.get(), c.qtKey, c.modifiers, c.text);
    EXPECT_EQ(control.log, c.expected) << c.name;
  }
}

TEST(ControlHost, TabMovesTheFocusThroughTheControlTree)
{
  TPainter form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* first = new TPainter(&form);
  auto* second = new TPainter(&form);
  for (TPainter* p : {first, second}) {
    p->SetParent(&form);
    p->SetTabStop(true);
  }
  second->SetLeft(100);
  std::unique_ptr<QWidget> widget(CreateHostWidget(&form));
  first->SetFocus();
  // The assert checks that the first child widget really hosts the first control before the key is
  // sent to it.
  QWidget* firstWidget = widget->findChildren<QWidget*>()[0];
  ASSERT_EQ(HostedControl(firstWidget), first);
  SendKey(firstWidget, Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_TRUE(second->Focused());
  // A Tab that moved the focus produces no KeyPress.
  EXPECT_EQ(first->log, std::vector<std::string>{"key 9 0"});  // no character for a Tab that moved on
}

TEST(ControlHost, FocusFollowsBetweenQtAndTheControlTree)
{
  TPainter form(nullptr);
  auto* first = new TPainter(&form);
  auto* second = new TPainter(&form);
  std::vector<std::string> log;
  for (TPainter* p : {first, second}) {
    p->SetParent(&form);
    p->OnEnter = [&log, p, first](TObject*) { log.push_back(p == first ? "enter first" : "enter second"); };
  }
  std::unique_ptr<QWidget> widget(CreateHostWidget(&form));
  // Qt moves focus only within an active window, so the window is shown, activated and its events
  // are processed first.
  widget->show();
  widget->activateWindow();
  QApplication::processEvents();
  QWidget* firstWidget = nullptr;
  QWidget* secondWidget = nullptr;
  for (QWidget* w : widget->findChildren<QWidget*>())
    (HostedControl(w) == first ? firstWidget : secondWidget) = w;

  first->SetFocus();  // the tree moves Qt's focus
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), firstWidget);
  secondWidget->setFocus(Qt::OtherFocusReason);  // Qt moves the tree's focus
  QApplication::processEvents();
  EXPECT_TRUE(second->Focused());
  // OnEnter fires once for each move, whichever side started it.
  EXPECT_EQ(log, (std::vector<std::string>{"enter first", "enter second"}));
}

TEST(ControlHost, GeometryStaysInStep)
{
  TPainter form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* top = new TPainter(&form);
  top->SetHeight(25);
  top->SetAlign(alTop);
  top->SetParent(&form);
  int resizes = 0;
  form.OnResize = [&](TObject*) { ++resizes; };
  std::unique_ptr<QWidget> widget(CreateHostWidget(&form));
  QWidget* topWidget = widget->findChildren<QWidget*>()[0];
  EXPECT_EQ(topWidget->geometry(), QRect(0, 0, 200, 25));
  widget->show();  // Qt holds back the resize events of hidden widgets

  // After a resize from Qt, OnResize fires once and the alTop child stretches to the new width.
  widget->resize(300, 150);  // from Qt: the control and its aligned child follow
  EXPECT_EQ(form.Width(), 300);
  EXPECT_EQ(form.Height(), 150);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(topWidget->geometry(), QRect(0, 0, 300, 25));

  form.SetBounds(0, 0, 120, 80);  // from the control: the widget follows
  EXPECT_EQ(widget->size(), QSize(120, 80));
  form.Hide();
  EXPECT_FALSE(widget->isVisible());
  form.Show();
  EXPECT_TRUE(widget->isVisible());
  top->Hide();
  // Hiding a child control hides its widget as well.
  EXPECT_TRUE(topWidget->isHidden());

  // Children added later get widgets; removed ones lose them.
  auto* late = new TPainter(&form);
  late->SetBounds(30, 40, 20, 10);
  late->SetParent(&form);
  // A QPointer turns null when its widget is deleted, which the removal check below relies on.
  QPointer<QWidget> lateWidget;
  for (QWidget* w : widget->findChildren<QWidget*>())
    if (HostedControl(w) == late)
      lateWidget = w;
  ASSERT_TRUE(lateWidget);
  EXPECT_EQ(lateWidget->geometry(), QRect(30, 40, 20, 10));
  const QPoint global = lateWidget->mapToGlobal(QPoint(2, 3));
  // Screen coordinates from the control agree with Qt's own mapping of the child widget.
  EXPECT_EQ(late->ClientToScreen(Point(2, 3)), Point(global.x(), global.y()));
  const QImage shown = widget->grab().toImage();
  EXPECT_EQ(PixelAt(shown, 30, 40), Rgb(clBlue));  // the child's frame
  EXPECT_EQ(PixelAt(shown, 35, 45), Rgb(clWhite));
  // Taking the control off its parent deletes its widget.
  late->SetParent(nullptr);
  EXPECT_FALSE(lateWidget);
  delete late;
}

TEST(ControlHost, QtLayoutsPlaceTheControl)
{
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  TPainter control(nullptr);
  layout->addWidget(CreateHostWidget(&control));
  window.resize(400, 300);
  window.show();
  QApplication::processEvents();
  EXPECT_GT(control.Width(), 60);
  EXPECT_GT(control.Height(), 40);
  // The control's bitmap is resized along with the control.
  EXPECT_EQ(control.ControlBitmap()->Width(), control.Width());
}

TEST(ControlHost, ExceptionsFromHandlersAreReportedAndInputGoesOn)
{
  std::vector<std::string> reports;
  TObject* reportedSender = nullptr;
  // Application() is shared, so the handler is cleared again before the test ends.
  Application().OnException = [&](TObject* sender, const std::exception& e) {
    reportedSender = sender;
    reports.push_back(e.what());
  };
  TPainter control(nullptr);
  std::unique_ptr<QWidget> widget(CreateHostWidget(&control));
  control.OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) { throw EConvertError("bad"); };
  SendMouse(widget.get(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(1, 1));
  SendMouse(widget.get(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(1, 1));
  Application().OnException = nullptr;
  EXPECT_EQ(reports, std::vector<std::string>{"bad"});
  EXPECT_EQ(reportedSender, &control);
  // The exception from OnMouseDown is reported with the control as sender, and the following
  // release is still handled.
  EXPECT_EQ(control.log.back(), "up 0 0");  // the program went on
}

TEST(ControlHost, EitherSideMayGoFirst)
{
  auto* control = new TPainter(nullptr);
  QPointer<QWidget> widget = CreateHostWidget(control);
  delete control;
  // Deleting the control deletes its widget.
  EXPECT_FALSE(widget);

  TPainter kept(nullptr);
  auto* child = new TPainter(&kept);
  child->SetParent(&kept);
  QWidget* host = CreateHostWidget(&kept);
  // Deleting the widget unlinks the control and its children, and their later paint requests reach
  // no widget.
  delete host;
  kept.Repaint();  // the control lives on without its widget
  child->Invalidate();
  EXPECT_EQ(kept.HostLink(), nullptr);
  EXPECT_EQ(child->HostLink(), nullptr);

  // The focused control goes: nothing calls back into it on the way out.
  TPainter form(nullptr);
  auto* focused = new TPainter(&form);
  auto* other = new TPainter(&form);
  for (TPainter* p : {focused, other}) {
    p->SetParent(&form);
    p->SetTabStop(true);
  }
  std::unique_ptr<QWidget> formWidget(CreateHostWidget(&form));
  formWidget->show();
  formWidget->activateWindow();
  QApplication::processEvents();
  focused->SetFocus();
  int exits = 0;
  focused->OnExit = [&](TObject*) { ++exits; };
  // Deleting the focused control fires no OnExit on it.
  delete focused;
  EXPECT_EQ(exits, 0);
  // Qt may hand its focus on, within the tree to its top widget (the only one
  // in Qt's focus chain); the tree follows or has none.
  EXPECT_TRUE(form.FocusedControl() == nullptr || form.FocusedControl() == other || form.FocusedControl() == &form);
  other->SetFocus();
  EXPECT_TRUE(other->Focused());

  // A handler that frees its own control: the widget goes once the event is over.
  auto* doomed = new TPainter(nullptr);
  QPointer<QWidget> doomedWidget = CreateHostWidget(doomed);
  // The handler frees its own control while the event is still running.
  doomed->OnMouseUp = [doomed](TObject*, TMouseButton, TShiftState, int, int) { delete doomed; };
  SendMouse(doomedWidget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(1, 1));
  SendMouse(doomedWidget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(1, 1));
  // The widget is deleted later through a deferred delete, which is delivered here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(doomedWidget);
}

TEST(ControlHost, CursorAndHintAreTheControlsOwn)
{
  TPainter control(nullptr);
  std::unique_ptr<QWidget> widget(CreateHostWidget(&control));
  control.SetCursor(crCross);
  EXPECT_TRUE(widget->testAttribute(Qt::WA_SetCursor));
  // Only this widget's cursor changes; no application-wide override cursor is set. Standard
  // cursors map to Qt shapes.
  EXPECT_EQ(widget->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  control.SetCursor(crIBeam);
  EXPECT_EQ(widget->cursor().shape(), Qt::IBeamCursor);
  control.SetCursor(crDefault);
  EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor);

  control.SetHint("value");
  // The hint becomes the tooltip only once ShowHint is on.
  EXPECT_TRUE(widget->toolTip().isEmpty());
  control.SetShowHint(true);
  EXPECT_EQ(widget->toolTip(), QString("value"));
}

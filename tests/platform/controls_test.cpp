/*
 * Tests the platform control classes by feeding them synthetic mouse, key, focus and paint calls
 * with no real window system, then checking what reaches the controls. TProbe is a TCustomControl
 * that writes each mouse, click and focus hook into an optional shared string vector and paints a
 * red square at its last press, so a test can compare that log or read pixels from its
 * ControlBitmap. Table-driven tests build a fresh probe or TFocusForm for each case, so a setup
 * step cannot carry into the next case. Children are freed by the parent they are set into, so
 * most tests create them with new and never delete them.
 */
#include "platform/controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// Any button other than left or right gives "M", so mbMiddle logs as "M".
std::string ButtonName(TMouseButton b)
{
  return b == mbLeft ? "L" : b == mbRight ? "R" : "M";
}

// A self-drawn control that logs what reaches it and paints a red square at
// the last press.
class TProbe : public TCustomControl {
public:
  // The log may be null, in which case Log drops every entry; the 40 x 30 white default is what
  // the pixel and bounds tests below rely on.
  explicit TProbe(TComponent* owner, std::vector<std::string>* log = nullptr) : TCustomControl(owner), log_(log)
  {
    SetBounds(0, 0, 40, 30);
    SetColor(clWhite);
  }
  // Incremented on each Paint call, so tests can count real paints apart from requests that were
  // only queued.
  int paints = 0;
  // (-1, -1) means no press yet, and Paint then draws nothing over the background.
  TPoint mark{-1, -1};
  bool wantTabs = false;
  // When set, the destructor flags it, so a test can see that a parent freed a child it never
  // deleted itself.
  bool* destroyed = nullptr;
  ~TProbe() override
  {
    if (destroyed)
      *destroyed = true;
  }

protected:
  // Fills a 4 x 4 square from the press point: a press at (10, 12) turns pixels (10..13, 12..15)
  // red, and (14, 16) stays white because the rect's right and bottom edges are exclusive.
  void Paint() override
  {
    ++paints;
    if (mark.X >= 0) {
      Canvas()->Brush()->SetColor(clRed);
      Canvas()->FillRect(Rect(mark.X, mark.Y, mark.X + 4, mark.Y + 4));
    }
  }
  // Logs before calling the base class and repaints at once, so the bitmap already shows the mark
  // when HandleMouseDown returns.
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override
  {
    Log("down " + ButtonName(b) + ((s & ssDouble) ? " double" : ""));
    mark = Point(x, y);
    Repaint();
    TCustomControl::MouseDown(b, s, x, y);
  }
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override
  {
    Log("up " + ButtonName(b));
    TCustomControl::MouseUp(b, s, x, y);
  }
  void MouseMove(TShiftState s, int x, int y) override
  {
    Log("move " + std::to_string(x) + "," + std::to_string(y));
    TCustomControl::MouseMove(s, x, y);
  }
  void Click() override
  {
    Log("click");
    TCustomControl::Click();
  }
  void DblClick() override
  {
    Log("dblclick");
    TCustomControl::DblClick();
  }
  void DoEnter() override
  {
    Log("enter " + Name());
    TCustomControl::DoEnter();
  }
  void DoExit() override
  {
    Log("exit " + Name());
    TCustomControl::DoExit();
  }
  // Returning true keeps the Tab key for this control instead of letting it move the focus.
  bool WantTabs() const override { return wantTabs; }

private:
  void Log(const std::string& s)
  {
    if (log_)
      log_->push_back(s);
  }
  std::vector<std::string>* log_;
};

class TBox : public TGraphicControl {
public:
  explicit TBox(TComponent* owner) : TGraphicControl(owner) {}
};

using TAction = std::function<void(TProbe&)>;

}  // namespace

// ---- Mouse ---------------------------------------------------------------------

TEST(ControlMouse, SequencesMakeClicksAsThePlatformDoes)
{
  // Each case runs its actions in order on a new probe and expects exactly this log, in this
  // order.
  struct Case {
    const char* name;
    std::vector<TAction> actions;
    std::vector<std::string> expected;
  };
  // In "release outside" the x of 40 lies just past the 40-wide client area, whose x runs from 0
  // to 39. The double-click case shows HandleDblClick logging "dblclick" before the press, which
  // then carries ssDouble. Disabling and enabling again between press and release drops the
  // pending click, while the release itself is still logged.
  const std::vector<Case> cases = {
      {"press and release inside clicks before the up",
       {[](TProbe& p) { p.HandleMouseDown(mbLeft, ssLeft, 5, 5); },
        [](TProbe& p) { p.HandleMouseUp(mbLeft, 0, 6, 6); }},
       {"down L", "click", "up L"}},
      {"release outside makes no click",
       {[](TProbe& p) { p.HandleMouseDown(mbLeft, ssLeft, 5, 5); },
        [](TProbe& p) { p.HandleMouseUp(mbLeft, 0, 40, 6); }},
       {"down L", "up L"}},
      {"right button makes no click",
       {[](TProbe& p) { p.HandleMouseDown(mbRight, ssRight, 5, 5); },
        [](TProbe& p) { p.HandleMouseUp(mbRight, 0, 5, 5); }},
       {"down R", "up R"}},
      {"release without a press makes no click", {[](TProbe& p) { p.HandleMouseUp(mbLeft, 0, 5, 5); }}, {"up L"}},
      {"double click",
       {[](TProbe& p) { p.HandleMouseDown(mbLeft, ssLeft, 5, 5); },
        [](TProbe& p) { p.HandleMouseUp(mbLeft, 0, 5, 5); },
        [](TProbe& p) { p.HandleDblClick(mbLeft, ssLeft, 5, 5); },
        [](TProbe& p) { p.HandleMouseUp(mbLeft, 0, 5, 5); }},
       {"down L", "click", "up L", "dblclick", "down L double", "up L"}},
      {"moves pass the position",
       {[](TProbe& p) { p.HandleMouseMove(0, 3, 4); }, [](TProbe& p) { p.HandleMouseMove(ssLeft, -2, 50); }},
       {"move 3,4", "move -2,50"}},
      {"without click events there is no click",
       {[](TProbe& p) { p.SetControlStyle(p.ControlStyle() & ~csClickEvents); },
        [](TProbe& p) { p.HandleMouseDown(mbLeft, ssLeft, 5, 5); }, [](TProbe& p) { p.HandleMouseUp(mbLeft, 0, 5, 5); }},
       {"down L", "up L"}},
      {"without double clicks the second press is a plain one",
       {[](TProbe& p) { p.SetControlStyle(p.ControlStyle() & ~csDoubleClicks); },
        [](TProbe& p) { p.HandleDblClick(mbLeft, ssLeft, 5, 5); }, [](TProbe& p) { p.HandleMouseUp(mbLeft, 0, 5, 5); }},
       {"down L", "click", "up L"}},
      {"disabled control hears nothing",
       {[](TProbe& p) { p.SetEnabled(false); }, [](TProbe& p) { p.HandleMouseDown(mbLeft, ssLeft, 5, 5); },
        [](TProbe& p) { p.HandleMouseUp(mbLeft, 0, 5, 5); }, [](TProbe& p) { p.HandleMouseMove(0, 1, 1); }},
       {}},
      {"disabling between press and release drops the click",
       {[](TProbe& p) { p.HandleMouseDown(mbLeft, ssLeft, 5, 5); }, [](TProbe& p) { p.SetEnabled(false); },
        [](TProbe& p) { p.SetEnabled(true); }, [](TProbe& p) { p.HandleMouseUp(mbLeft, 0, 5, 5); }},
       {"down L", "up L"}},
  };
  // A new probe and log for each case stop control styles or the enabled state set by one case
  // from reaching the next.
  for (const Case& c : cases) {
    std::vector<std::string> log;
    TProbe probe(nullptr, &log);
    for (const TAction& a : c.actions)
      a(probe);
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

TEST(ControlMouse, EventsCarryButtonShiftAndPosition)
{
  TProbe probe(nullptr);
  std::vector<std::string> events;
  // The sender must be the probe itself; the shift state is logged as its number, so the expected
  // strings are built with the same std::to_string.
  probe.OnMouseDown = [&](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    EXPECT_EQ(s, &probe);
    events.push_back("down " + ButtonName(b) + " " + std::to_string(sh) + " " + std::to_string(x) + "," +
                     std::to_string(y));
  };
  probe.OnMouseUp = [&](TObject*, TMouseButton b, TShiftState sh, int x, int y) {
    events.push_back("up " + ButtonName(b) + " " + std::to_string(sh) + " " + std::to_string(x) + "," +
                     std::to_string(y));
  };
  probe.OnClick = [&](TObject*) { events.push_back("click"); };
  probe.OnMouseEnter = [&](TObject*) { events.push_back("enter"); };
  probe.OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
  // Enter and leave go through their own handlers and only bracket the press and release, as the
  // expected list shows.
  probe.HandleMouseEnter();
  probe.HandleMouseDown(mbMiddle, ssMiddle | ssCtrl, 7, 8);
  probe.HandleMouseUp(mbMiddle, ssCtrl, 9, 10);
  probe.HandleMouseLeave();
  const std::vector<std::string> expected = {"enter",
                                             "down M " + std::to_string(ssMiddle | ssCtrl) + " 7,8",
                                             "up M " + std::to_string(ssCtrl) + " 9,10", "leave"};
  EXPECT_EQ(events, expected);
}

TEST(ControlMouse, WheelGoesToTheParentUnlessHandled)
{
  // Parent at (100, 50) and child at (10, 20) inside it, so the child's client point (1, 2) is the
  // screen point (111, 72).
  TProbe parent(nullptr);
  parent.SetBounds(100, 50, 200, 200);
  auto* child = new TProbe(&parent);
  child->SetParent(&parent);
  child->SetBounds(10, 20, 50, 50);
  std::vector<std::string> log;
  bool childHandles = false;
  child->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint pos, bool& handled) {
    log.push_back("child " + std::to_string(delta) + " " + std::to_string(pos.X) + "," + std::to_string(pos.Y));
    // The first wheel call leaves handled false, so the parent gets the same screen point next;
    // once the child handles the second call, the parent is not asked.
    handled = childHandles;
  };
  parent.OnMouseWheel = [&](TObject*, TShiftState, int, TPoint pos, bool& handled) {
    log.push_back("parent " + std::to_string(pos.X) + "," + std::to_string(pos.Y));
    handled = true;
  };
  // The event's position is in screen coordinates, the same point for both.
  EXPECT_TRUE(child->HandleMouseWheel(0, -120, 1, 2));
  childHandles = true;
  EXPECT_TRUE(child->HandleMouseWheel(0, 120, 1, 2));
  const std::vector<std::string> expected = {"child -120 111,72", "parent 111,72", "child 120 111,72"};
  EXPECT_EQ(log, expected);
}

TEST(ControlMouse, RightReleaseAsksForTheContextMenu)
{
  int menuStandIn = 0;
  auto* menu = reinterpret_cast<TPopupMenu*>(&menuStandIn);
  std::vector<std::string> opened;
  // The global handler gets the menu and the screen point; it is cleared again at the end of the
  // test, since later tests would still see it.
  SetPopupMenuHandler([&](TPopupMenu* m, int x, int y) {
    EXPECT_EQ(m, menu);
    opened.push_back(std::to_string(x) + "," + std::to_string(y));
  });
  TProbe parent(nullptr);
  // The child has no menu of its own, so a right release uses its parent's; child client (3, 4)
  // plus offsets (100 + 10, 100 + 10) gives (113, 114).
  parent.SetBounds(100, 100, 200, 200);
  parent.SetPopupMenu(menu);
  auto* child = new TProbe(&parent);
  child->SetParent(&parent);
  child->SetBounds(10, 10, 50, 50);

  // The left release that follows opens nothing, so only one entry comes from these two calls.
  child->HandleMouseUp(mbRight, 0, 3, 4);  // the parent's menu, at the screen point
  child->HandleMouseUp(mbLeft, 0, 3, 4);
  bool handle = true;
  child->OnContextPopup = [&](TObject*, TPoint at, bool& handled) {
    opened.push_back("event " + std::to_string(at.X) + "," + std::to_string(at.Y));
    handled = handle;
  };
  // OnContextPopup gets the client point, not the screen point, and setting handled to true stops
  // the menu from opening.
  child->HandleMouseUp(mbRight, 0, 3, 4);  // handled: no menu
  handle = false;
  child->HandleMouseUp(mbRight, 0, 5, 6);
  SetPopupMenuHandler(nullptr);
  // The event still fires without a global handler, which is why a second "event 5,6" appears
  // without a point after it.
  child->HandleMouseUp(mbRight, 0, 5, 6);  // no menu unit: nothing opens
  EXPECT_EQ(opened, (std::vector<std::string>{"113,114", "event 3,4", "event 5,6", "115,116", "event 5,6"}));
}

// ---- Painting ------------------------------------------------------------------

TEST(ControlPaint, RepaintDrawsAtOnceAndInvalidateWaitsForUpdate)
{
  TProbe probe(nullptr);
  // Repaint calls Paint at once, while Invalidate only marks the control stale until the next
  // Update.
  probe.Repaint();
  EXPECT_EQ(probe.paints, 1);
  probe.Invalidate();
  EXPECT_EQ(probe.paints, 1);
  probe.Update();
  EXPECT_EQ(probe.paints, 2);
  probe.Update();  // nothing stale
  EXPECT_EQ(probe.paints, 2);
}

TEST(ControlPaint, AskingForAPaintFromInsidePaintDoesNotLoop)
{
  // Paint asks for another paint both ways, to check that requests made from inside Paint are
  // dropped.
  struct TRestless : TCustomControl {
    using TCustomControl::TCustomControl;
    int paints = 0;
    void Paint() override
    {
      ++paints;
      Invalidate();
      Repaint();
    }
  };
  TRestless control(nullptr);
  control.SetBounds(0, 0, 10, 10);
  control.Repaint();
  control.Update();
  // One paint in total means neither the nested Repaint nor the Invalidate made during Paint was
  // acted on by the later Update.
  EXPECT_EQ(control.paints, 1);
}

TEST(ControlPaint, SyntheticPressRepaintsTheBitmap)
{
  TProbe probe(nullptr);
  probe.Repaint();
  // The bitmap canvas is read directly, since HandleMouseDown repaints through MouseDown with no
  // Update.
  TCanvas* c = probe.ControlBitmap()->Canvas();
  EXPECT_EQ(c->Pixels(10, 12), clWhite);
  probe.HandleMouseDown(mbLeft, ssLeft, 10, 12);
  EXPECT_EQ(c->Pixels(10, 12), clRed);
  EXPECT_EQ(c->Pixels(13, 15), clRed);
  EXPECT_EQ(c->Pixels(14, 16), clWhite);
}

TEST(ControlPaint, BackgroundIsOwnColourOrTheParentsForGraphicControls)
{
  // A TBox is a graphic control, so it shows the parent's yellow even with its own colour set to
  // blue, while the custom-control child paints its own green.
  TProbe parent(nullptr);
  parent.SetColor(clYellow);
  auto* box = new TBox(&parent);
  box->SetParent(&parent);
  box->SetBounds(0, 0, 8, 8);
  box->SetColor(clBlue);
  // No bounds are set, so inner keeps the 40 x 30 from TProbe's constructor, and (3, 3) lies
  // inside it.
  auto* inner = new TProbe(&parent);
  inner->SetParent(&parent);
  inner->SetColor(clGreen);
  box->Repaint();
  inner->Repaint();
  EXPECT_EQ(box->ControlBitmap()->Canvas()->Pixels(3, 3), clYellow);
  EXPECT_EQ(inner->ControlBitmap()->Canvas()->Pixels(3, 3), clGreen);
}

TEST(ControlPaint, DrawingOutsidePaintStaysUntilTheNextPaint)
{
  TProbe probe(nullptr);
  probe.Repaint();
  // Xor with white over the white background gives black, so the line proves that drawing outside
  // Paint reaches the bitmap. The Repaint that follows clears the background again and removes the
  // line.
  probe.Canvas()->Pen()->SetMode(pmXor);
  probe.Canvas()->Pen()->SetColor(clWhite);
  probe.Canvas()->MoveTo(0, 5);
  probe.Canvas()->LineTo(20, 5);
  probe.Canvas()->Pen()->SetMode(pmCopy);
  EXPECT_EQ(probe.ControlBitmap()->Canvas()->Pixels(10, 5), clBlack);
  probe.Repaint();
  EXPECT_EQ(probe.ControlBitmap()->Canvas()->Pixels(10, 5), clWhite);
}

TEST(ControlPaint, CanvasWritesInTheControlsFont)
{
  TProbe probe(nullptr);
  // The canvas takes the control's font size even before a paint, and later style changes go
  // through as well.
  probe.Font()->SetSize(20);
  EXPECT_EQ(probe.Canvas()->Font()->Size(), 20);  // also before any paint
  probe.Font()->SetStyle(fsBold);
  EXPECT_EQ(probe.Canvas()->Font()->Style(), TFontStyles(fsBold));
}

TEST(ControlPaint, OpaqueControlsAreNotClearedBeforePaint)
{
  TProbe probe(nullptr);
  probe.Repaint();
  // A lime pixel drawn outside Paint is cleared by the next Repaint unless csOpaque is set; then
  // the background is not cleared and Paint, which draws nothing there with no press, leaves it.
  probe.Canvas()->SetPixels(20, 20, clLime);
  probe.Repaint();
  EXPECT_EQ(probe.ControlBitmap()->Canvas()->Pixels(20, 20), clWhite);
  probe.Canvas()->SetPixels(20, 20, clLime);
  probe.SetControlStyle(probe.ControlStyle() | csOpaque);
  probe.Repaint();
  EXPECT_EQ(probe.ControlBitmap()->Canvas()->Pixels(20, 20), clLime);
}

TEST(ControlPaint, BitmapFollowsTheSizeAndResizeFiresOnSizeChangesOnly)
{
  TProbe probe(nullptr);
  int resizes = 0;
  probe.OnResize = [&](TObject*) { ++resizes; };
  // Same 40 x 30 size as the constructor, so only the position changes and OnResize does not fire.
  probe.SetBounds(5, 5, 40, 30);  // moved only
  EXPECT_EQ(resizes, 0);
  probe.SetBounds(5, 5, 64, 48);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(probe.ControlBitmap()->Width(), 64);
  EXPECT_EQ(probe.ControlBitmap()->Height(), 48);
  // A negative width is clamped to 0, and the client rect becomes (0, 0, 0, 10).
  probe.SetBounds(5, 5, -3, 10);
  EXPECT_EQ(probe.Width(), 0);
  probe.Repaint();  // an empty picture paints nothing and does not fail
  EXPECT_EQ(probe.ClientRect(), Rect(0, 0, 0, 10));
}

// ---- Parents, fonts, colours ------------------------------------------------

TEST(ControlTree, ParentsHoldTheirChildrenAndFreeThem)
{
  bool destroyed = false;
  {
    TProbe parent(nullptr);
    // Created with no owner, so only the parent's destruction at the end of this block can set
    // destroyed.
    auto* child = new TProbe(nullptr);
    child->destroyed = &destroyed;
    child->SetParent(&parent);
    ASSERT_EQ(parent.ControlCount(), 1);
    EXPECT_EQ(parent.Controls(0), child);
    // Index 1 is past the one child, and parenting a control to its own child or to itself would
    // make a cycle; both raise errors.
    EXPECT_THROW(parent.Controls(1), EListError);
    EXPECT_TRUE(parent.ContainsControl(child));
    EXPECT_THROW(parent.SetParent(child), EInvalidOperation);
    EXPECT_THROW(parent.SetParent(&parent), EInvalidOperation);
  }
  EXPECT_TRUE(destroyed);

  TProbe parent(nullptr);
  auto* child = new TProbe(&parent);
  child->SetParent(&parent);
  // Deleting a parented child takes it out of its parent's list, so the parent does not free it a
  // second time.
  delete child;
  EXPECT_EQ(parent.ControlCount(), 0);
}

TEST(ControlTree, FontAndColourFollowTheParentUntilSetOwn)
{
  TProbe parent(nullptr);
  auto* child = new TProbe(&parent);
  // A child follows the parent's font by default, but its colour only after SetParentColor(true).
  child->SetParentColor(true);
  child->SetParent(&parent);
  parent.Font()->SetSize(14);
  parent.SetColor(clAqua);
  EXPECT_EQ(child->Font()->Size(), 14);
  EXPECT_EQ(child->Color(), clAqua);
  EXPECT_TRUE(child->ParentFont());

  // Setting any font property of its own, here the name, turns ParentFont off; setting a colour
  // turns ParentColor off in the same way.
  child->Font()->SetName("DejaVu Serif");
  EXPECT_FALSE(child->ParentFont());
  child->SetColor(clRed);
  EXPECT_FALSE(child->ParentColor());
  parent.Font()->SetSize(20);
  parent.SetColor(clNavy);
  EXPECT_EQ(child->Font()->Size(), 14);
  EXPECT_EQ(child->Color(), clRed);

  // Turning ParentFont back on takes the parent's current size of 20, not the 14 the child had
  // before.
  child->SetParentFont(true);
  EXPECT_EQ(child->Font()->Size(), 20);
}

TEST(ControlTree, HintShowsAsTheParentSaysUntilSetOwn)
{
  TProbe parent(nullptr);
  auto* child = new TProbe(&parent);
  child->SetParent(&parent);
  parent.SetShowHint(true);
  EXPECT_TRUE(child->HintShown());
  // The child's own setting overrides the parent's true.
  child->SetShowHint(false);
  EXPECT_FALSE(child->HintShown());
}

TEST(ControlTree, ClientToScreenAddsTheParentsOffsets)
{
  TProbe root(nullptr);
  // Child client (1, 2) plus root (100, 200) and child (10, 20) gives (111, 222); ScreenToClient
  // undoes it.
  root.SetBounds(100, 200, 300, 300);
  auto* child = new TProbe(&root);
  child->SetParent(&root);
  child->SetBounds(10, 20, 50, 50);
  EXPECT_EQ(child->ClientToScreen(Point(1, 2)), Point(111, 222));
  EXPECT_EQ(child->ScreenToClient(Point(111, 222)), Point(1, 2));
}

// ---- Align ---------------------------------------------------------------------

TEST(ControlAlign, ChildrenShareTheClientAreaSideBySide)
{
  struct Child {
    TAlign align;
    TRect start;
    TRect expected;  // in a 200 x 100 parent
    TRect afterResize;  // in a 300 x 150 parent
  };
  // Children are laid out in the order added, each taking a strip off what is left. In 200 x 100,
  // top takes height 20 and bottom takes y 90 to 100. Left and right get the band y 20 to 90, so
  // their height is 70, and right starts at 200 - 40 = 160. Client gets x 30 to 160 and y 20 to
  // 90, which is 130 x 70. alNone keeps its start bounds.
  const std::vector<Child> children = {
      {alTop, Bounds(0, 0, 10, 20), Bounds(0, 0, 200, 20), Bounds(0, 0, 300, 20)},
      {alBottom, Bounds(0, 0, 10, 10), Bounds(0, 90, 200, 10), Bounds(0, 140, 300, 10)},
      {alLeft, Bounds(0, 0, 30, 5), Bounds(0, 20, 30, 70), Bounds(0, 20, 30, 120)},
      {alRight, Bounds(0, 0, 40, 5), Bounds(160, 20, 40, 70), Bounds(260, 20, 40, 120)},
      {alClient, Bounds(0, 0, 1, 1), Bounds(30, 20, 130, 70), Bounds(30, 20, 230, 120)},
      {alNone, Bounds(7, 8, 9, 10), Bounds(7, 8, 9, 10), Bounds(7, 8, 9, 10)},
  };
  TProbe parent(nullptr);
  parent.SetBounds(0, 0, 200, 100);
  std::vector<TControl*> made;
  for (const Child& c : children) {
    auto* control = new TBox(&parent);
    control->SetBoundsRect(c.start);
    control->SetAlign(c.align);
    control->SetParent(&parent);
    made.push_back(control);
  }
  for (std::size_t i = 0; i < children.size(); ++i)
    EXPECT_EQ(made[i]->BoundsRect(), children[i].expected) << "child " << i;
  // After resizing to 300 x 150 every aligned child is laid out again. Bottom moves to y 140, the
  // side band grows to height 120, right moves to x 260, and client widens to 230.
  parent.SetBounds(0, 0, 300, 150);
  for (std::size_t i = 0; i < children.size(); ++i)
    EXPECT_EQ(made[i]->BoundsRect(), children[i].afterResize) << "child " << i;
}

TEST(ControlAlign, HiddenChildrenGiveUpTheirPlaceAndOrderFollowsPosition)
{
  TProbe parent(nullptr);
  parent.SetBounds(0, 0, 100, 100);
  auto* lower = new TBox(&parent);
  // lower is added first but sits at y 50, below upper at y -5, so upper is stacked first. That
  // gives upper y 0 to 15, lower y 15 to 25, and client the remaining 75.
  lower->SetBounds(0, 50, 10, 10);
  lower->SetAlign(alTop);
  lower->SetParent(&parent);
  auto* upper = new TBox(&parent);
  upper->SetBounds(0, -5, 10, 15);
  upper->SetAlign(alTop);
  upper->SetParent(&parent);
  auto* client = new TBox(&parent);
  client->SetAlign(alClient);
  client->SetParent(&parent);
  EXPECT_EQ(upper->BoundsRect(), Bounds(0, 0, 100, 15));
  EXPECT_EQ(lower->BoundsRect(), Bounds(0, 15, 100, 10));
  EXPECT_EQ(client->BoundsRect(), Bounds(0, 25, 100, 75));

  // With upper hidden, lower moves up to y 0 and client grows to y 10 to 100.
  upper->Hide();
  EXPECT_EQ(lower->BoundsRect(), Bounds(0, 0, 100, 10));
  EXPECT_EQ(client->BoundsRect(), Bounds(0, 10, 100, 90));

  lower->SetHeight(30);  // an aligned child that grows pushes the others
  EXPECT_EQ(client->BoundsRect(), Bounds(0, 30, 100, 70));
}

TEST(ControlAlign, NestedAndMovedChildrenFollow)
{
  TProbe form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  // Owned by the form but parented to it too, so the form frees it unless it is taken out, as
  // happens further down.
  auto* panel = new TProbe(&form);
  panel->SetWidth(50);
  panel->SetAlign(alLeft);
  panel->SetParent(&form);
  auto* inner = new TBox(&form);
  inner->SetAlign(alClient);
  inner->SetParent(panel);
  // A child aligned inside an aligned panel gets the panel's whole client area, 50 x 100, and
  // follows when the form grows to 150.
  EXPECT_EQ(inner->BoundsRect(), Bounds(0, 0, 50, 100));
  form.SetHeight(150);
  EXPECT_EQ(inner->BoundsRect(), Bounds(0, 0, 50, 150));

  // Moving the aligned child to the form gives the panel's place back.
  auto* rest = new TBox(&form);
  rest->SetAlign(alClient);
  rest->SetParent(&form);
  EXPECT_EQ(rest->BoundsRect(), Bounds(50, 0, 150, 150));
  // Unparenting the panel leaves rest as the form's only child, so rest grows to the full 200 x
  // 150. The panel is then deleted by hand while its owner is still alive.
  panel->SetParent(nullptr);
  EXPECT_EQ(rest->BoundsRect(), Bounds(0, 0, 200, 150));
  EXPECT_EQ(form.ControlCount(), 1);
  delete panel;
}

// ---- Focus and keys --------------------------------------------------------------

namespace {

// A root with three tab-stop children a, b and c added in that order, all logging into the same
// vector, so enter and exit order can be read from one list.
struct TFocusForm {
  std::vector<std::string> log;
  TProbe root{nullptr, &log};
  TProbe* a;
  TProbe* b;
  TProbe* c;
  TFocusForm()
  {
    root.SetName("root");
    a = Add("a");
    b = Add("b");
    c = Add("c");
  }
  TProbe* Add(const std::string& name)
  {
    auto* p = new TProbe(&root, &log);
    p->SetName(name);
    p->SetTabStop(true);
    p->SetParent(&root);
    return p;
  }
  // Gives "none" when the root reports no focused control, so cases can compare plain strings.
  std::string FocusName() const { return root.FocusedControl() ? root.FocusedControl()->Name() : "none"; }
};

}  // namespace

TEST(ControlFocus, SetFocusEntersAndExits)
{
  TFocusForm f;
  // Moving the focus logs the old control's exit before the new one's enter.
  f.a->SetFocus();
  f.b->SetFocus();
  EXPECT_TRUE(f.b->Focused());
  EXPECT_FALSE(f.a->Focused());
  EXPECT_EQ(f.log, (std::vector<std::string>{"enter a", "exit a", "enter b"}));

  f.c->Hide();
  // A hidden control, or one inside a disabled root, cannot take the focus and raises instead.
  EXPECT_THROW(f.c->SetFocus(), EInvalidOperation);
  f.root.SetEnabled(false);
  EXPECT_THROW(f.a->SetFocus(), EInvalidOperation);
  f.root.SetEnabled(true);

  f.b->Hide();  // the focus leaves a control that is hidden
  EXPECT_EQ(f.FocusName(), "none");
  f.a->SetFocus();
  // Deleting the focused control also clears the root's focused control.
  delete f.a;
  EXPECT_EQ(f.FocusName(), "none");
}

TEST(ControlFocus, TabOrderSkipsWhatCannotTakeTheFocus)
{
  struct Case {
    const char* name;
    std::function<void(TFocusForm&)> setup;
    bool forward;
    std::string from;
    std::string expected;
  };
  // "tab order moved" puts c first, giving c, a, b, so next from c is a. "tab order clamped" sends
  // a's 99 to the last place, giving b, c, a, so next from a wraps to b. With every other child
  // hidden, the search comes back to a.
  const std::vector<Case> cases = {
      {"next", [](TFocusForm&) {}, true, "a", "b"},
      {"wraps round", [](TFocusForm&) {}, true, "c", "a"},
      {"back", [](TFocusForm&) {}, false, "a", "c"},
      {"skips no tab stop", [](TFocusForm& f) { f.b->SetTabStop(false); }, true, "a", "c"},
      {"skips disabled", [](TFocusForm& f) { f.b->SetEnabled(false); }, true, "a", "c"},
      {"skips hidden", [](TFocusForm& f) { f.b->Hide(); }, true, "a", "c"},
      {"tab order moved", [](TFocusForm& f) { f.c->SetTabOrder(0); }, true, "c", "a"},
      {"tab order clamped", [](TFocusForm& f) { f.a->SetTabOrder(99); }, true, "a", "b"},
      {"alone stays", [](TFocusForm& f) { f.b->Hide(); f.c->Hide(); }, true, "a", "a"},
  };
  for (const Case& c : cases) {
    TFocusForm f;
    c.setup(f);
    // Each case looks up its start control by name through the root, because the setup may have
    // changed the tab order.
    auto* from = dynamic_cast<TWinControl*>(f.root.FindComponent(c.from));
    from->SetFocus();
    f.root.SelectNext(from, c.forward, true);
    EXPECT_EQ(f.FocusName(), c.expected) << c.name;
  }
  TFocusForm f;
  f.c->SetTabOrder(0);
  EXPECT_EQ(f.c->TabOrder(), 0);
  EXPECT_EQ(f.a->TabOrder(), 1);
  // The root has no parent, so it has no place in a tab order and reports -1.
  EXPECT_EQ(f.root.TabOrder(), -1);
}

TEST(ControlFocus, TabKeyMovesTheFocusUnlessTheControlKeepsIt)
{
  struct Case {
    const char* name;
    std::function<void(TFocusForm&)> setup;
    TShiftState shift;
    std::string expected;
    std::uint16_t keyAfter;
  };
  // A Tab that moves the focus is cleared to 0. Ctrl+Tab, a control that wants tabs, and a handler
  // that moves the focus itself all leave VK_TAB in place. A handler that zeroes the key stops the
  // move.
  const std::vector<Case> cases = {
      {"tab", [](TFocusForm&) {}, 0, "b", 0},
      {"shift tab", [](TFocusForm&) {}, ssShift, "c", 0},
      {"ctrl tab stays", [](TFocusForm&) {}, ssCtrl, "a", VK_TAB},
      {"consumed", [](TFocusForm& f) { f.a->OnKeyDown = [](TObject*, std::uint16_t& k, TShiftState) { k = 0; }; },
       0, "a", 0},
      {"wanted", [](TFocusForm& f) { f.a->wantTabs = true; }, 0, "a", VK_TAB},
      // A handler that moves on itself must not be followed by a second move.
      {"moved by handler",
       [](TFocusForm& f) {
         // Captures the form by reference; it outlives the call, since the handler runs inside
         // HandleKeyDown in the same loop pass.
         f.a->OnKeyDown = [&f](TObject*, std::uint16_t&, TShiftState) { f.root.SelectNext(f.a, true, true); };
       },
       0, "b", VK_TAB},
  };
  for (const Case& c : cases) {
    TFocusForm f;
    c.setup(f);
    f.a->SetFocus();
    std::uint16_t key = VK_TAB;
    // The key is passed by reference, so its value after the call shows whether the control
    // consumed it.
    f.a->HandleKeyDown(key, c.shift);
    EXPECT_EQ(f.FocusName(), c.expected) << c.name;
    EXPECT_EQ(key, c.keyAfter) << c.name;
  }
}

TEST(ControlKeys, HandlersSeeAndChangeKeys)
{
  TProbe probe(nullptr);
  std::vector<std::string> log;
  // Changing the key in place changes what the caller sees, so Return comes back as Down.
  probe.OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState shift) {
    log.push_back("down " + std::to_string(key) + " " + std::to_string(shift));
    if (key == VK_RETURN)
      key = VK_DOWN;
  };
  probe.OnKeyPress = [&](TObject*, char32_t& key) {
    log.push_back("press " + std::to_string(static_cast<unsigned>(key)));
    key = U'X';
  };
  probe.OnKeyUp = [&](TObject*, std::uint16_t& key, TShiftState) { log.push_back("up " + std::to_string(key)); };
  std::uint16_t key = VK_RETURN;
  probe.HandleKeyDown(key, ssShift);
  EXPECT_EQ(key, VK_DOWN);
  char32_t ch = U'\u00e9';
  probe.HandleKeyPress(ch);
  EXPECT_EQ(ch, U'X');
  key = 'A';
  probe.HandleKeyUp(key, 0);
  // A disabled control gets no key events, so the 'B' press is not in the log.
  probe.SetEnabled(false);
  key = 'B';
  probe.HandleKeyDown(key, 0);
  // The log holds the key numbers as they arrived: VK_RETURN with the shift state as a number,
  // U+00E9 as 233, and 'A' as 65.
  const std::vector<std::string> expected = {"down 13 1", "press 233", "up 65"};
  EXPECT_EQ(log, expected);
}

// ---- Resources -------------------------------------------------------------------

TEST(ControlResources, NamedCursorsAndGlyphsLoad)
{
  // Names are matched without regard to case, so "curhand" loads too.
  for (const char* name : {"CURHAND", "CURZOOMW", "CURZOOMD", "CURZOOMP", "CURZOOM", "curhand"})
    EXPECT_NE(LoadCursorResource(name), nullptr) << name;
  // Both spellings give the same pointer, so a lookup returns the same cursor object however the
  // name is written.
  EXPECT_EQ(LoadCursorResource("CURHAND"), LoadCursorResource("curHand"));
  EXPECT_EQ(LoadCursorResource("NOSUCH"), nullptr);

  struct Glyph {
    const char* name;
    int width;
    int height;
    TPoint inked;
    TColor ink;
    TPoint background;
    TColor paper;
  };
  // Each glyph is checked for its size, one inked pixel and one background pixel.
  const std::vector<Glyph> glyphs = {
      {"CROSS", 16, 16, Point(7, 7), clRed, Point(0, 0), clWhite},
      {"CHECKMRK", 16, 16, Point(6, 11), clBlue, Point(15, 0), clWhite},
      {"POINTR", 32, 16, Point(4, 1), clBlack, Point(0, 15), clSilver},
      {"ZOOMIN", 32, 16, Point(6, 6), clBlack, Point(0, 15), clSilver},
  };
  for (const Glyph& g : glyphs) {
    TBitmap bitmap;
    LoadBitmapResource(bitmap, g.name);
    EXPECT_EQ(bitmap.Width(), g.width) << g.name;
    EXPECT_EQ(bitmap.Height(), g.height) << g.name;
    EXPECT_EQ(bitmap.Canvas()->Pixels(g.inked.X, g.inked.Y), g.ink) << g.name;
    EXPECT_EQ(bitmap.Canvas()->Pixels(g.background.X, g.background.Y), g.paper) << g.name;
  }
  TBitmap bitmap;
  // A missing bitmap throws EResNotFound with the name in its message; ADD_FAILURE marks the case
  // where nothing is thrown.
  try {
    LoadBitmapResource(bitmap, "NOSUCH");
    ADD_FAILURE() << "no exception";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource NOSUCH not found");
  }
}

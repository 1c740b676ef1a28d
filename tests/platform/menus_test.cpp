/*
 * Checks menu items kept as a tree, popup menus whose choice comes from a hook, and how right
 * clicks and keys open a control's popup menu. TPopupMenuHookScope installs, for its own lifetime,
 * a function that is handed the menu and the popup point and returns the item to run, or nullptr.
 * With that function in place, Popup returns without waiting for a user. The tests log OnPopup and
 * OnClick calls into a vector and compare the order of the entries.
 */
#include "platform/menus.h"

#include "platform/controlhost.h"
#include "platform/controls.h"
#include "platform/forms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// Creates an item owned by owner and appends it under parent. When log is given, clicking the item
// appends its caption, so a test can see which item ran.
TMenuItem* AddItem(TComponent* owner, TMenuItem* parent, const std::string& caption, std::vector<std::string>* log)
{
  auto* item = new TMenuItem(owner);
  item->SetCaption(caption);
  if (log)
    item->OnClick = [log, caption](TObject*) { log->push_back(caption); };
  parent->Add(item);
  return item;
}

// Exposes TCustomControl's constructors so a test can build a plain control that takes a popup
// menu and mouse events.
class TPanelStandIn : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
};

}  // namespace

TEST(MenuItem, TreeOperations)
{
  // The owner holds the popup menu and every item made here. Its component count at the end shows
  // which items were freed.
  TComponent owner(nullptr);
  TPopupMenu menu(&owner);
  TMenuItem* root = menu.Items();
  TMenuItem* copy = AddItem(&owner, root, "&Copy", nullptr);
  TMenuItem* mark = AddItem(&owner, root, "Mark as type A", nullptr);
  TMenuItem* range = AddItem(&owner, mark, "Range", nullptr);
  auto* first = new TMenuItem(&owner);
  root->Insert(0, first);
  EXPECT_EQ(root->Count(), 3);
  EXPECT_EQ(root->Items(0), first);
  // Inserting first at index 0 shifts copy from index 0 to index 1.
  EXPECT_EQ(copy->MenuIndex(), 1);
  EXPECT_EQ(range->Parent(), mark);
  EXPECT_EQ(root->Find("copy"), copy);  // accelerators and case ignored
  EXPECT_EQ(root->Find("Range"), nullptr);  // only this level
  // After the insert the root holds three items, so index 3 is one past the end.
  EXPECT_THROW(root->Items(3), EListError);
  // Adding mark under its own child would make a cycle, so it is refused.
  EXPECT_THROW(range->Add(mark), EInvalidOperation);

  mark->Add(copy);  // moves
  EXPECT_EQ(root->Count(), 2);
  EXPECT_EQ(copy->Parent(), mark);
  // Remove detaches the item without freeing it. first stays owned by owner, which is why it is
  // still counted at the end.
  root->Remove(first);
  EXPECT_EQ(first->Parent(), nullptr);
  EXPECT_EQ(root->Count(), 1);
  delete range;  // its owner frees it first: it leaves the menu
  EXPECT_EQ(mark->Count(), 1);
  // Delete frees the item at that index together with its subitems. Here that is mark and copy,
  // which leave the owner's count.
  root->Delete(0);  // frees mark with copy inside
  EXPECT_EQ(root->Count(), 0);
  EXPECT_EQ(owner.ComponentCount(), 2);  // the menu and the removed item
}

TEST(PopupMenu, HookChoosesAndTheItemRunsAfterOnPopup)
{
  TPopupMenu menu(nullptr);
  std::vector<std::string> log;
  TMenuItem* rotate = AddItem(&menu, menu.Items(), "Rotate", &log);
  TMenuItem* zoom = AddItem(&menu, menu.Items(), "Zoom", &log);
  TMenuItem* copy = AddItem(&menu, menu.Items(), "Copy", nullptr);
  TMenuItem* toFile = AddItem(&menu, copy, "To BMP File", &log);
  // OnPopup runs before any chosen item and disables zoom on every popup. Choosing zoom therefore
  // logs only "popup".
  menu.OnPopup = [&](TObject*) {
    log.push_back("popup");
    zoom->SetEnabled(false);
  };
  struct Case {
    TMenuItem* chosen;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {rotate, {"popup", "Rotate"}},
      {toFile, {"popup", "To BMP File"}},
      {zoom, {"popup"}},  // disabled by OnPopup
      {nullptr, {"popup"}},
  };
  for (const Case& c : cases) {
    log.clear();
    TPoint at;
    // The hook lives only for this iteration. It records the point it was given and returns the
    // case's item; nullptr means nothing was chosen.
    TPopupMenuHookScope hook([&](TPopupMenu& m, int x, int y) {
      EXPECT_EQ(&m, &menu);
      at = Point(x, y);
      return c.chosen;
    });
    menu.Popup(40, 50);
    EXPECT_EQ(log, c.expected);
    // The hook receives Popup's coordinates unchanged, and PopupPoint keeps them after the menu
    // closes.
    EXPECT_EQ(at, Point(40, 50));
    EXPECT_EQ(menu.PopupPoint(), Point(40, 50));
  }
  // Offscreen and without a hook nothing is chosen and nothing waits.
  log.clear();
  menu.Popup(1, 1);
  EXPECT_EQ(log, std::vector<std::string>{"popup"});
}

TEST(PopupMenu, RightClickOpensTheMenuOfTheControlOrItsNearestParent)
{
  TPanelStandIn form(nullptr);
  auto* inner = new TPanelStandIn(&form);
  inner->SetParent(&form);
  inner->SetBounds(10, 20, 50, 50);
  TPopupMenu formMenu(nullptr);
  TPopupMenu ownMenu(nullptr);
  form.SetPopupMenu(&formMenu);
  std::vector<TPopupMenu*> opened;
  TPopupMenuHookScope hook([&](TPopupMenu& m, int, int) {
    opened.push_back(&m);
    return nullptr;
  });
  // inner has no menu of its own, so this right click is expected to open the form's menu.
  inner->HandleMouseDown(mbRight, ssRight, 5, 5);
  inner->HandleMouseUp(mbRight, 0, 5, 5);
  inner->SetPopupMenu(&ownMenu);  // the application's menu replaces the inherited one
  inner->HandleMouseUp(mbRight, 0, 5, 5);
  // With AutoPopup off, the next release opens nothing, which leaves exactly two entries in
  // opened.
  ownMenu.SetAutoPopup(false);
  inner->HandleMouseUp(mbRight, 0, 5, 5);
  EXPECT_EQ(opened, (std::vector<TPopupMenu*>{&formMenu, &ownMenu}));
  EXPECT_EQ(formMenu.PopupPoint(), Point(15, 25));  // screen position of the click
}

// A menu asked for by keys is told so (it then opens at its first item);
// one opened by a click is not, also right after one opened by keys.
TEST(PopupMenu, KnowsWhetherTheKeyboardOpenedIt)
{
  TPanelStandIn control(nullptr);
  control.SetBounds(0, 0, 60, 40);
  TPopupMenu menu(nullptr);
  control.SetPopupMenu(&menu);
  // Wraps the control in a QWidget so that real Qt key and mouse events reach it. The unique_ptr
  // deletes the widget at the end of the test.
  std::unique_ptr<QWidget> widget(CreateHostWidget(&control));
  const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, k, modifiers);
    QApplication::sendEvent(widget.get(), &press);
  };
  // Sends a right-button press and then a release at widget point (5, 5), with the global position
  // mapped from the widget.
  const auto rightClick = [&] {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                    type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(widget.get(), &e);
    }
  };
  struct Case {
    const char* what;
    std::function<void()> send;
    int opened;  // how many times the menu opened
    bool byKeys;
  };
  // Keyboard and click cases alternate, so a click right after a keyboard popup must report ByKeys
  // as false. Plain F10 and Ctrl+Shift+F10 must not open the menu at all.
  const Case cases[] = {
      {"Menu key", [&] { key(Qt::Key_Menu, Qt::NoModifier); }, 1, true},
      {"right click", rightClick, 1, false},
      {"Shift+F10", [&] { key(Qt::Key_F10, Qt::ShiftModifier); }, 1, true},
      {"right click", rightClick, 1, false},
      {"F10 alone", [&] { key(Qt::Key_F10, Qt::NoModifier); }, 0, false},
      {"Ctrl+Shift+F10", [&] { key(Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier); }, 0, false},
  };
  for (const Case& c : cases) {
    // Both results are reset for each case, and the hook is installed per case, so nothing carries
    // over from the previous case.
    int opened = 0;
    bool byKeys = false;
    TPopupMenuHookScope hook([&](TPopupMenu& m, int, int) {
      ++opened;
      byKeys = m.ByKeys();
      return nullptr;
    });
    c.send();
    EXPECT_EQ(opened, c.opened) << c.what;
    EXPECT_EQ(byKeys, c.byKeys) << c.what;
  }
}

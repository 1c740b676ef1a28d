/*
 * Builds menus as trees of TMenuItem and shows them when a popup opens. Each item keeps raw
 * pointers to its sub-items and a back-pointer to its parent. Inserting an item takes it out of
 * its old parent first, and destroying an item takes it out of its parent and deletes its
 * sub-items. TPopupMenu::Popup records the point and whether the keyboard asked, fires OnPopup,
 * and then gets a choice. The choice comes from the process-wide hook if one is set, otherwise
 * from a modal QMenu built from the visible items. The chosen item is clicked only after the menu
 * has closed.
 */
#include "platform/menus.h"

#include "platform/controls.h"
#include "platform/controls_p.h"
#include "platform/graphics_p.h"
#include "platform/stdctrls_p.h"
#include "platform/sysutils.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <map>
#include <utility>

namespace vrk {

// ---- TMenuItem -------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

// Leaving the parent first keeps a dangling pointer out of the parent's list.
TMenuItem::~TMenuItem()
{
  if (parent_)
    parent_->Remove(this);
  // Each child's destructor calls Remove on this item, which shrinks items_, so Clear's loop ends.
  Clear();
}

// Copies the picture into an owned bitmap through Assign; the caller keeps its own. A null
// argument drops the picture.
void TMenuItem::SetBitmap(const TBitmap* bitmap)
{
  if (!bitmap) {
    bitmap_.reset();
    return;
  }
  if (!bitmap_)
    bitmap_ = std::make_unique<TBitmap>();
  bitmap_->Assign(bitmap);
}

TMenuItem* TMenuItem::Items(int index) const
{
  if (index < 0 || index >= Count())
    throw EListError("Menu index out of range (" + std::to_string(index) + ")");
  return items_[static_cast<std::size_t>(index)];
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
  const auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TMenuItem* TMenuItem::Find(const std::string& caption) const
{
  // Both the wanted caption and each stored caption go through DisplayCaption(…, true) before the
  // case-insensitive AnsiSameText, so both are compared in the same form.
  const std::string wanted = DisplayCaption(caption, true);
  for (TMenuItem* item : items_)
    if (AnsiSameText(DisplayCaption(item->caption_, true), wanted))
      return item;
  return nullptr;
}

void TMenuItem::Add(TMenuItem* item)
{
  Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
  if (!item)
    return;
  // The walk goes up from this item through every ancestor, because holding any of them would make
  // a cycle. For example, if A holds B, then B->Insert(0, A) meets A as B's parent and throws.
  for (const TMenuItem* p = this; p; p = p->parent_)
    if (p == item)
      throw EInvalidOperation("A menu item cannot hold itself");
  // Removal happens before the index is used. With the list [X, Y, Z], Insert(3, X) leaves [Y, Z],
  // clamps 3 to 2 and gives [Y, Z, X].
  if (item->parent_)
    item->parent_->Remove(item);
  // An index out of range is clamped rather than rejected: -5 becomes 0.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item)
{
  const auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end())
    return;
  items_.erase(it);
  item->parent_ = nullptr;
}

void TMenuItem::Delete(int index)
{
  // Items throws EListError for a bad index. The item's destructor takes it out of this list.
  delete Items(index);
}

void TMenuItem::Clear()
{
  // Deleting the back item makes its destructor remove it from items_, so the loop never erases
  // entries itself.
  while (!items_.empty())
    delete items_.back();
}

void TMenuItem::Click()
{
  if (enabled_ && OnClick)
    OnClick(this);
}

// ---- Showing a menu ----------------------------------------------------------------------

namespace {

// A function-local static, so one hook is shared by the whole process and exists from its first
// use.
TPopupMenuHook& Hook()
{
  static TPopupMenuHook hook;
  return hook;
}

QIcon IconOf(const TBitmap& bitmap)
{
  // A pixel whose RGB matches the bitmap's transparent colour becomes fully clear (value 0). Alpha
  // is masked off on both sides of the comparison.
  QImage image = GraphicToImage(bitmap).convertToFormat(QImage::Format_ARGB32);
  const QRgb clear = ToQRgb(bitmap.TransparentColor()) & 0xFFFFFF;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == clear)
        image.setPixel(x, y, 0);
  return QIcon(QPixmap::fromImage(image));
}

// Recurses into sub-items. Hidden items are skipped, and an item with children becomes a submenu,
// so its own OnClick cannot be reached from the window. Only leaf items get actions, and only
// those go into the map.
void FillMenu(QMenu& menu, const TMenuItem& parent, std::map<QAction*, TMenuItem*>& actions)
{
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem* item = parent.Items(i);
    if (!item->Visible())
      continue;
    if (item->IsLine()) {
      menu.addSeparator();
      continue;
    }
    const QString text = QString::fromStdString(item->Caption());
    if (item->Count() > 0) {
      QMenu* sub = menu.addMenu(text);
      sub->setEnabled(item->Enabled());
      FillMenu(*sub, *item, actions);
      continue;
    }
    QAction* action = menu.addAction(text);
    action->setEnabled(item->Enabled());
    // Only checked items are made checkable, so unchecked items show no indicator.
    action->setCheckable(item->Checked());
    action->setChecked(item->Checked());
    if (item->Bitmap() && !item->Bitmap()->Empty())
      action->setIcon(IconOf(*item->Bitmap()));
    actions[action] = item;
  }
}

TMenuItem* ShowMenuWindow(TPopupMenu& popup, int x, int y)
{
  QMenu menu;
  std::map<QAction*, TMenuItem*> actions;
  FillMenu(menu, *popup.Items(), actions);
  // With no leaf action there is nothing to choose, so the menu is never shown.
  if (actions.empty())
    return nullptr;
  QPoint at(x, y);
  const int width = menu.sizeHint().width();
  // paRight puts the menu's right edge at x: with x 500 and width 180 the left edge is 320.
  // paCenter puts the left edge at 410.
  if (popup.Alignment() == paRight)
    at.rx() -= width;
  else if (popup.Alignment() == paCenter)
    at.rx() -= width / 2;
  // As in any Qt menu opened by keys, the first item is ready for Enter;
  // set once the menu is up, as opening it clears the highlight.
  if (popup.ByKeys())
    QTimer::singleShot(0, &menu, [&menu] {
      for (QAction* action : menu.actions())
        if (action->isEnabled() && !action->isSeparator()) {
          menu.setActiveAction(action);
          return;
        }
    });
  // exec blocks until the menu closes and returns nullptr when it is dismissed; that null is not
  // in the map, so nullptr comes back.
  QAction* chosen = menu.exec(at);
  const auto it = actions.find(chosen);
  return it == actions.end() ? nullptr : it->second;
}

// A right click on a control opens its popup menu.
void OpenOnRightClick(TPopupMenu* menu, int x, int y)
{
  // A menu with AutoPopup off ignores right clicks but can still be opened by Popup.
  if (menu && menu->AutoPopup())
    menu->Popup(x, y);
}

}  // namespace

TPopupMenuHook SetPopupMenuHook(TPopupMenuHook hook)
{
  // Returns the old hook so that a scope can put it back.
  return std::exchange(Hook(), std::move(hook));
}

// ---- TPopupMenu ------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr))
{
  // Installed with the first menu, as only a menu gives a right click work.
  SetPopupMenuHandler(OpenOnRightClick);
}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int x, int y)
{
  // Both values are set before OnPopup, so the handler can read PopupPoint and ByKeys.
  popupPoint_ = Point(x, y);
  byKeys_ = PopupByKeys();
  if (OnPopup)
    OnPopup(this);
  TMenuItem* chosen = nullptr;
  // A hook takes precedence over a window, even when windows can be shown. With neither, no item
  // is chosen.
  if (Hook())
    chosen = Hook()(*this, x, y);
  else if (CanShowWindows())
    chosen = ShowMenuWindow(*this, x, y);
  // Click skips disabled items, which a hook might return.
  if (chosen)
    chosen->Click();
}

}  // namespace vrk

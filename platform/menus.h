#pragma once

#include "platform/classes.h"
#include "platform/graphics.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vrk {

// One entry of a menu; with items of its own it opens a submenu. A caption of
// "-" makes a separator line. An item frees the items inside it; freed by its
// owner first, it leaves its parent's list.
class TMenuItem : public TComponent {
public:
  // An item owned by owner, which deletes it.
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;
  std::string ClassName() const override { return "TMenuItem"; }

  // Text of the item; "-" makes a separator.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  // Whether the item can be chosen.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // Whether the item shows a check mark.
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }
  // Whether the item is shown.
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  // Text shown as the item is highlighted.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  // The picture beside the caption (empty: none); its bottom-left colour is
  // transparent.
  TBitmap* Bitmap() const { return bitmap_.get(); }
  void SetBitmap(const TBitmap* bitmap);
  // Whether the item is a separator.
  bool IsLine() const { return caption_ == "-"; }

  // The item holding this one, nullptr at the top.
  TMenuItem* Parent() const { return parent_; }
  // Number of sub-items.
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const;  // zero-based; EListError out of range
  // Index of a sub-item, -1 when it is not one.
  int IndexOf(const TMenuItem* item) const;
  // Index of this item in its parent, -1 at the top.
  int MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }
  // The first item of this level with the caption (accelerators ignored).
  TMenuItem* Find(const std::string& caption) const;
  // Appends a sub-item (owned).
  void Add(TMenuItem* item);
  // Inserts a sub-item at index.
  void Insert(int index, TMenuItem* item);
  // Takes the item out without freeing it.
  void Remove(TMenuItem* item);
  // Takes item index out and frees it.
  void Delete(int index);
  // Removes every sub-item.
  void Clear();

  // Fires OnClick of an enabled item.
  virtual void Click();
  TNotifyEvent OnClick;

private:
  std::string caption_;
  std::string hint_;
  bool enabled_ = true;
  bool checked_ = false;
  bool visible_ = true;
  std::unique_ptr<TBitmap> bitmap_;
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
};

// Where a popup menu appears beside the point.
enum TPopupAlignment { paLeft, paRight, paCenter };

// A menu that opens at a point of the screen: by Popup, or by a right click
// on a control whose PopupMenu (or its nearest parent's) it is. The chosen
// item's OnClick runs before Popup returns.
class TPopupMenu : public TComponent {
public:
  // An empty popup menu owned by owner, which deletes it.
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;
  std::string ClassName() const override { return "TPopupMenu"; }

  // The top item, which holds the menu's items.
  TMenuItem* Items() const { return items_.get(); }
  // Where the menu appears beside the point.
  TPopupAlignment Alignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment alignment) { alignment_ = alignment; }
  // Whether a right click opens the menu.
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool autoPopup) { autoPopup_ = autoPopup; }
  // Where the menu last opened, in screen pixels.
  TPoint PopupPoint() const { return popupPoint_; }

  // Whether the menu was last asked for from the keyboard (Menu key,
  // Shift+F10) rather than by a click or a call of Popup; a menu so opened
  // starts with its first enabled item highlighted.
  bool ByKeys() const { return byKeys_; }

  // OnPopup, then the menu.
  virtual void Popup(int x, int y);
  TNotifyEvent OnPopup;

private:
  std::unique_ptr<TMenuItem> items_;
  TPopupAlignment alignment_ = paLeft;
  bool autoPopup_ = true;
  TPoint popupPoint_;
  bool byKeys_ = false;
};

// Answers popup menus in place of a window: the hook gets the menu after
// OnPopup and returns the item to click (nullptr for none). Without a hook on
// the offscreen platform no item is chosen.
using TPopupMenuHook = std::function<TMenuItem*(TPopupMenu& menu, int x, int y)>;
// Answers every popup menu (tests) instead of showing it; returns the previous hook.
TPopupMenuHook SetPopupMenuHook(TPopupMenuHook hook);

// Answers popup menus automatically while it lives (for tests).
class TPopupMenuHookScope {
public:
  // Puts hook in force until the scope ends.
  explicit TPopupMenuHookScope(TPopupMenuHook hook) : previous_(SetPopupMenuHook(std::move(hook))) {}
  ~TPopupMenuHookScope() { SetPopupMenuHook(std::move(previous_)); }
  TPopupMenuHookScope(const TPopupMenuHookScope&) = delete;
  TPopupMenuHookScope& operator=(const TPopupMenuHookScope&) = delete;

private:
  TPopupMenuHook previous_;
};

}  // namespace vrk

#pragma once

// A form holding one table editor that tests drive as a user would: mouse
// presses on cells, typed keys, and menu choices answered by a hook.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ntabed.h"
#include "platform/forms.h"
#include "platform/menus.h"

namespace vrk::test {

struct TabEdForm {
  std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
  TNTabEd* ed = nullptr;
  int changes = 0;
  int setups = 0;
  int headings = 0;
  // Menus that opened: component name and screen point.
  struct Opened {
    std::string menu;
    TPoint at;
  };
  std::vector<Opened> opened;
  // The items to choose, in the order menus open (nullptr: close the menu).
  std::vector<std::function<TMenuItem*(TPopupMenu&)>> choices;
  TPopupMenuHookScope hook{[this](TPopupMenu& menu, int x, int y) -> TMenuItem* {
    opened.push_back({menu.Name(), Point(x, y)});
    if (choices.empty())
      return nullptr;
    auto choose = choices.front();
    choices.erase(choices.begin());
    return choose ? choose(menu) : nullptr;
  }};

  TabEdForm()
  {
    form->SetBounds(0, 0, 700, 500);
    ed = new TNTabEd(form.get());
    ed->SetParent(form.get());
    ed->SetBounds(10, 10, 600, 400);
    ed->OnChange = [this](TObject*) { ++changes; };
    ed->OnChangeSetup = [this](TObject*) { ++setups; };
    ed->OnHeadingChanged = [this](TObject*) { ++headings; };
  }

  void ResetCounts() { changes = setups = headings = 0; }

  // Presses and releases at the centre-left of a grid cell.
  void Press(int gc, int gr, TMouseButton button = mbLeft, TShiftState shift = 0)
  {
    const TRect r = ed->CellRect(gc, gr);
    const int x = r.Left + 4;
    const int y = (r.Top + r.Bottom) / 2;
    ed->HandleMouseDown(button, shift, x, y);
    ed->HandleMouseUp(button, shift, x, y);
  }
  // The data cell (table column c, row r).
  void Click(int c, int r, TMouseButton button = mbLeft, TShiftState shift = 0)
  {
    Press(c + (ed->AttribRowVisible() ? 1 : 0), r + (ed->AttribColVisible() ? 1 : 0), button, shift);
  }
  void Drag(int c0, int r0, int c1, int r1)
  {
    const int h = ed->AttribRowVisible() ? 1 : 0;
    const int v = ed->AttribColVisible() ? 1 : 0;
    const TRect a = ed->CellRect(c0 + h, r0 + v);
    const TRect b = ed->CellRect(c1 + h, r1 + v);
    ed->HandleMouseDown(mbLeft, 0, a.Left + 4, a.Top + 4);
    ed->HandleMouseMove(ssLeft, b.Left + 4, b.Top + 4);
    ed->HandleMouseUp(mbLeft, 0, b.Left + 4, b.Top + 4);
  }
  // Keys go where the focus is: the open editor or the grid.
  void Type(const std::string& text, TWinControl* target = nullptr)
  {
    for (unsigned char ch : text) {
      char32_t k = ch;
      TWinControl* to = target ? target : ed->InplaceEditor() ? ed->InplaceEditor() : ed;
      to->HandleKeyPress(k);
    }
  }
  void Key(std::uint16_t key, TShiftState shift = 0)
  {
    TWinControl* to = ed->InplaceEditor() ? ed->InplaceEditor() : ed;
    to->HandleKeyDown(key, shift);
  }

  // A data-menu item, 1-based, and a submenu item of items 1..4.
  void ChooseData(int item, int sub = 0)
  {
    choices.push_back([item, sub](TPopupMenu& m) {
      TMenuItem* it = m.Items()->Items(item - 1);
      return sub > 0 ? it->Items(sub - 1) : it;
    });
  }
  void ChooseHeading(int item)
  {
    choices.push_back([item](TPopupMenu& m) { return m.Items()->Items(item - 1); });
  }
  void CloseMenu() { choices.push_back(nullptr); }
};

}  // namespace vrk::test

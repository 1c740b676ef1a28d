#pragma once

// What the demonstration programs share: building their forms in code and
// their main.

#include <functional>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/platforminit.h"

namespace vrk {

// A new control owned by the form, on parent at the given place.
template <class T>
T* Place(TForm& form, TWinControl* parent, int left, int top, int width, int height)
{
  auto* control = new T(&form);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

// Turns on smooth drawing in the form's controls of the given kinds; the
// programs draw smoothly, their forms' tests keep the exact pixels.
template <class... TKinds>
void SmoothDrawing(TComponent& form)
{
  for (int i = 0; i < form.ComponentCount(); ++i) {
    TComponent* c = form.Components(i);
    (
        [c] {
          if (auto* control = dynamic_cast<TKinds*>(c))
            control->SetSmooth(true);
        }(),
        ...);
  }
}

// Asks where to save what control shows and saves it as an SVG or PDF figure
// or a PNG picture, by the extension chosen (SVG when there is none).
inline void SaveFigureWithDialog(TSaveDialog& dialog, TControl& control)
{
  // The dialog may serve other saves of the program: they keep their settings.
  const std::string filter = dialog.Filter(), ext = dialog.DefaultExt();
  dialog.SetFilter("SVG Picture|*.svg|PDF Document|*.pdf|PNG Picture|*.png");
  dialog.SetFilterIndex(1);
  dialog.SetDefaultExt("svg");
  dialog.SetFileName("");
  const bool chosen = dialog.Execute();
  dialog.SetFilter(filter);
  dialog.SetDefaultExt(ext);
  if (!chosen)
    return;
  if (!control.SaveFigure(dialog.FileName()))
    control.SaveToSvg(dialog.FileName() + ".svg");
}

// Adds "Save as SVG, PDF or PNG..." to control's popup menu (a new menu,
// owned by form, when it has none): the item saves what control shows
// through dialog.
inline TMenuItem* AddFigureItem(TForm& form, TControl& control, TSaveDialog& dialog)
{
  TPopupMenu* menu = control.PopupMenu();
  if (!menu) {
    menu = new TPopupMenu(&form);
    control.SetPopupMenu(menu);
  } else {
    auto* line = new TMenuItem(&form);
    line->SetCaption("-");
    menu->Items()->Add(line);
  }
  auto* item = new TMenuItem(&form);
  item->SetCaption("Save as SVG, PDF or PNG...");
  item->OnClick = [&dialog, &control](TObject*) { SaveFigureWithDialog(dialog, control); };
  menu->Items()->Add(item);
  return item;
}

// Shows the program's main form and runs until the user closes it.
inline void RunMainForm(TForm& form)
{
  Application().SetMainForm(&form);
  form.Show();
  Application().Run();
}

// A program's main: run makes its forms and calls RunMainForm while the
// platform stands; the forms go before the platform does.
inline int RunDemo(int argc, char** argv, const std::function<void()>& run)
{
  InitPlatform(argc, argv);
  run();
  ShutdownPlatform();
  return 0;
}

// The main of a program of one form, drawing the controls of the kinds
// TSmooth smoothly.
template <class TMainForm, class... TSmooth>
int RunDemo(int argc, char** argv)
{
  return RunDemo(argc, argv, [] {
    TMainForm form(nullptr);
    SmoothDrawing<TSmooth...>(form);
    RunMainForm(form);
  });
}

}  // namespace vrk

#pragma once

// What the demonstration programs share: building their forms in code and
// their main.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/fileutils.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/menus.h"
#include "platform/platforminit.h"
#include "platform/stdctrls.h"
#include "platform/sysutils.h"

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

// The figures the dialog offers, in its filter's order.
struct TFigureKind {
  const char* filter;  // description|pattern
  const char* ext;
  TExportCanvas::TFormat format;
  double scale;  // of a PNG picture
};

inline const std::vector<TFigureKind>& FigureKinds()
{
  static const std::vector<TFigureKind> kinds = {
      {"SVG Picture|*.svg", "svg", TExportCanvas::efSvg, 1},
      {"PDF Document|*.pdf", "pdf", TExportCanvas::efPdf, 1},
      {"PNG Picture|*.png", "png", TExportCanvas::efPng, 1},
      {"PNG Picture at twice the size|*.png", "png", TExportCanvas::efPng, 2},
      {"PNG Picture at 300 dpi|*.png", "png", TExportCanvas::efPng, 300.0 / 96},
  };
  return kinds;
}

// Shows how a figure that takes longer than half a second goes on, with a
// button that cancels it; the program's windows take no input meanwhile.
class TFigureProgress {
public:
  TFigureProgress(TControl& control, const std::string& name)
      : control_(control), name_(name), start_(std::chrono::steady_clock::now())
  {
    previous_ = TExportCanvas::SetWatch([this](long long shapes) { return Watch(shapes); });
  }
  ~TFigureProgress()
  {
    TExportCanvas::SetWatch(std::move(previous_));
    if (blocked_)
      blocked_->SetEnabled(true);
  }
  TFigureProgress(const TFigureProgress&) = delete;
  TFigureProgress& operator=(const TFigureProgress&) = delete;

private:
  bool Watch(long long shapes)
  {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (now - start_ < milliseconds(500) || now - shown_ < milliseconds(100))
      return !cancelled_;
    if (!form_) {
      TWinControl* top = control_.Parent();
      while (top && top->Parent())
        top = top->Parent();
      if (top && top->Enabled()) {
        blocked_ = top;
        top->SetEnabled(false);
      }
      form_ = std::make_unique<TForm>(nullptr);
      form_->SetCaption("Saving figure");
      form_->SetBorderStyle(bsDialog);
      form_->SetPosition(poScreenCenter);
      form_->SetBounds(0, 0, 360, 110);
      label_ = Place<TLabel>(*form_, form_.get(), 16, 16, 330, 20);
      auto* cancel = Place<TButton>(*form_, form_.get(), 264, 48, 80, 26);
      cancel->SetCaption("Cancel");
      cancel->OnClick = [this](TObject*) { cancelled_ = true; };
      form_->Show();
    }
    shown_ = now;
    const long long seconds = duration_cast<std::chrono::seconds>(now - start_).count();
    label_->SetCaption(ExtractFileName(name_) + ": " + std::to_string(shapes) + " shapes drawn, " +
                       std::to_string(seconds) + " s");
    Application().ProcessMessages();
    return !cancelled_;
  }

  TControl& control_;
  std::string name_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point shown_{};
  TExportCanvas::TWatch previous_;
  std::unique_ptr<TForm> form_;
  TLabel* label_ = nullptr;
  TWinControl* blocked_ = nullptr;
  bool cancelled_ = false;
};

// Asks where to save what control shows and saves it as an SVG or PDF figure
// or a PNG picture at one of three sizes. A name without extension takes the
// type chosen in the dialog; an extension other than .svg, .pdf or .png is
// refused with a message; an existing file is replaced only when the user
// agrees.
inline void SaveFigureWithDialog(TSaveDialog& dialog, TControl& control)
{
  // The dialog may serve other saves of the program: they keep their settings.
  const std::string filter = dialog.Filter(), ext = dialog.DefaultExt();
  const TOpenOptions options = dialog.Options();
  std::string figures;
  for (const TFigureKind& k : FigureKinds())
    figures += (figures.empty() ? "" : "|") + std::string(k.filter);
  dialog.SetFilter(figures);
  dialog.SetFilterIndex(1);
  dialog.SetDefaultExt("");
  // The question comes below, once the name has its extension.
  dialog.SetOptions(options & ~static_cast<TOpenOptions>(ofOverwritePrompt));
  dialog.SetFileName("");
  const bool chosen = dialog.Execute();
  const int index = dialog.FilterIndex();
  dialog.SetFilter(filter);
  dialog.SetDefaultExt(ext);
  dialog.SetOptions(options);
  if (!chosen)
    return;
  const std::vector<TFigureKind>& kinds = FigureKinds();
  TFigureKind kind = kinds[static_cast<std::size_t>(index >= 1 && index <= static_cast<int>(kinds.size()) ? index - 1 : 0)];
  std::string name = dialog.FileName();
  const std::string given = LowerCase(ExtractFileExt(name));
  if (given.empty()) {
    name += "." + std::string(kind.ext);
  } else if (given != "." + std::string(kind.ext)) {
    const auto it = std::find_if(kinds.begin(), kinds.end(),
                                 [&](const TFigureKind& k) { return given == "." + std::string(k.ext); });
    if (it == kinds.end()) {
      MessageDlg("\"" + ExtractFileName(name) + "\" cannot be saved: a figure is an SVG, PDF or PNG file (.svg, .pdf, .png).",
                 mtError, {mbOK});
      return;
    }
    kind = *it;
  }
  if (FileExists(name) &&
      MessageDlg(ExtractFileName(name) + " already exists. Do you want to replace it?", mtConfirmation, {mbYes, mbNo}) !=
          mrYes)
    return;
  TFigureProgress progress(control, name);
  try {
    switch (kind.format) {
      case TExportCanvas::efSvg: control.SaveToSvg(name); break;
      case TExportCanvas::efPdf: control.SaveToPdf(name); break;
      case TExportCanvas::efPng: control.SaveToPng(name, kind.scale); break;
    }
  } catch (const EFigureCancelled&) {
    // Nothing written: a file of that name is as it was.
  }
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

#pragma once

#include "platform/classes.h"
#include "platform/graphics.h"

#include <functional>
#include <memory>
#include <string>

namespace vrk {

// A dialog shown by Execute, true when the user confirmed it. Shown as the
// platform's own dialog; a hook (below) answers it instead.
class TCommonDialog : public TComponent {
public:
  // A dialog owned by owner, which deletes it.
  explicit TCommonDialog(TComponent* owner) : TComponent(owner) {}
  std::string ClassName() const override { return "TCommonDialog"; }

  // Shows the dialog; true when the user accepted it.
  virtual bool Execute() = 0;
};

// Option bits of the file dialogs.
enum TOpenOption : unsigned {
  ofReadOnly = 1u << 0,
  ofOverwritePrompt = 1u << 1,
  ofHideReadOnly = 1u << 2,
  ofNoChangeDir = 1u << 3,
  ofAllowMultiSelect = 1u << 4,
  ofPathMustExist = 1u << 5,
  ofFileMustExist = 1u << 6,
  ofCreatePrompt = 1u << 7,
  ofNoReadOnlyReturn = 1u << 8,
  ofEnableSizing = 1u << 9,
};
// A set of TOpenOption bits.
using TOpenOptions = unsigned;

// Filter: pairs of description and patterns, all separated by "|", the
// patterns of one pair by ";" ("Data (ASC Format)|*.asc|All|*.*"); FilterIndex
// counts the pairs from 1. On confirmation a file name without extension
// gets DefaultExt. A file name with wildcards ("*.bmp") is a filter, never a
// file: Execute shows an empty name with the filter holding that pattern
// chosen (added to Filter while it is shown when none holds it); a pattern
// or an empty name confirmed counts as cancelled.
class TOpenDialog : public TCommonDialog {
public:
  // A file dialog owned by owner, which deletes it.
  explicit TOpenDialog(TComponent* owner);
  ~TOpenDialog() override;
  std::string ClassName() const override { return "TOpenDialog"; }

  // The file chosen, or proposed.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  // Every chosen file with ofAllowMultiSelect, else the one.
  TStringList* Files() const { return files_.get(); }
  // File types offered: "description|pattern|description|pattern".
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& filter) { filter_ = filter; }
  // The type chosen, 1-based.
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int index) { filterIndex_ = index; }
  // Extension added to a name typed without one.
  const std::string& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const std::string& ext) { defaultExt_ = ext; }
  // Folder shown first.
  const std::string& InitialDir() const { return initialDir_; }
  void SetInitialDir(const std::string& dir) { initialDir_ = dir; }
  // Title of the dialog.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  // Option bits.
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions options) { options_ = options; }

  // Shows the dialog; true when a file was chosen.
  bool Execute() override;
  // Whether this is a dialog that saves (TSaveDialog).
  virtual bool Saving() const { return false; }

private:
  bool ShowWindow();
  void Accept();
  bool UseNameAsFilter();

  std::string fileName_;
  std::unique_ptr<TStringList> files_;
  std::string filter_;
  int filterIndex_ = 1;
  std::string defaultExt_;
  std::string initialDir_;
  std::string title_;
  TOpenOptions options_ = ofHideReadOnly | ofEnableSizing;
};

// Asks before overwriting only with ofOverwritePrompt.
class TSaveDialog : public TOpenDialog {
public:
  // A save dialog owned by owner.
  explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
  std::string ClassName() const override { return "TSaveDialog"; }
  bool Saving() const override { return true; }
};

// The colour dialog: Execute shows it, Color is the colour chosen.
class TColorDialog : public TCommonDialog {
public:
  // A colour dialog owned by owner.
  explicit TColorDialog(TComponent* owner) : TCommonDialog(owner) {}
  std::string ClassName() const override { return "TColorDialog"; }

  // Shown preselected; the chosen colour afterwards (as RGB).
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }

  // Shows the dialog; true when a colour was chosen.
  bool Execute() override;

private:
  TColor color_ = clBlack;
};

// Option bits of the print dialog.
enum TPrintDialogOption : unsigned {
  poPrintToFile = 1u << 0,
  poPageNums = 1u << 1,
  poSelection = 1u << 2,
  poWarning = 1u << 3,
  poDisablePrintToFile = 1u << 4,
};
// A set of TPrintDialogOption bits.
using TPrintDialogOptions = unsigned;

// Confirming sets up Printer(): printing into the file chosen when
// PrintToFile is on, to the printer otherwise.
class TPrintDialog : public TCommonDialog {
public:
  // A print dialog owned by owner.
  explicit TPrintDialog(TComponent* owner) : TCommonDialog(owner) {}
  std::string ClassName() const override { return "TPrintDialog"; }

  // Option bits.
  TPrintDialogOptions Options() const { return options_; }
  void SetOptions(TPrintDialogOptions options) { options_ = options; }
  // Whether the user asked to print to a file.
  bool PrintToFile() const { return printToFile_; }
  void SetPrintToFile(bool printToFile) { printToFile_ = printToFile; }
  // The file printed into with PrintToFile.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  // Number of copies, at least 1.
  int Copies() const { return copies_; }
  void SetCopies(int copies) { copies_ = copies < 1 ? 1 : copies; }

  // Shows the dialog; true when the user chose to print.
  bool Execute() override;

private:
  TPrintDialogOptions options_ = 0;
  bool printToFile_ = false;
  std::string fileName_;
  int copies_ = 1;
};

// Answers every dialog's Execute in place of a window: the hook gets the
// dialog (with the settings the program made), may fill in the answer
// (FileName, Color, ...) and returns whether it was confirmed. Without a hook
// on the offscreen platform a dialog counts as cancelled.
using TDialogHook = std::function<bool(TCommonDialog& dialog)>;
// Answers every dialog for the program (tests) instead of showing it; returns the previous hook.
TDialogHook SetDialogHook(TDialogHook hook);

// Answers the common dialogs automatically while it lives (for tests).
class TDialogHookScope {
public:
  // Puts hook in force until the scope ends.
  explicit TDialogHookScope(TDialogHook hook) : previous_(SetDialogHook(std::move(hook))) {}
  ~TDialogHookScope() { SetDialogHook(std::move(previous_)); }
  TDialogHookScope(const TDialogHookScope&) = delete;
  TDialogHookScope& operator=(const TDialogHookScope&) = delete;

private:
  TDialogHook previous_;
};

}  // namespace vrk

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
  explicit TCommonDialog(TComponent* owner) : TComponent(owner) {}
  std::string ClassName() const override { return "TCommonDialog"; }

  virtual bool Execute() = 0;
};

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
  explicit TOpenDialog(TComponent* owner);
  ~TOpenDialog() override;
  std::string ClassName() const override { return "TOpenDialog"; }

  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  // Every chosen file with ofAllowMultiSelect, else the one.
  TStringList* Files() const { return files_.get(); }
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& filter) { filter_ = filter; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int index) { filterIndex_ = index; }
  const std::string& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const std::string& ext) { defaultExt_ = ext; }
  const std::string& InitialDir() const { return initialDir_; }
  void SetInitialDir(const std::string& dir) { initialDir_ = dir; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions options) { options_ = options; }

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
  explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
  std::string ClassName() const override { return "TSaveDialog"; }
  bool Saving() const override { return true; }
};

// The colour dialog: Execute shows it, Color is the colour chosen.
class TColorDialog : public TCommonDialog {
public:
  explicit TColorDialog(TComponent* owner) : TCommonDialog(owner) {}
  std::string ClassName() const override { return "TColorDialog"; }

  // Shown preselected; the chosen colour afterwards (as RGB).
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }

  bool Execute() override;

private:
  TColor color_ = clBlack;
};

enum TPrintDialogOption : unsigned {
  poPrintToFile = 1u << 0,
  poPageNums = 1u << 1,
  poSelection = 1u << 2,
  poWarning = 1u << 3,
  poDisablePrintToFile = 1u << 4,
};
using TPrintDialogOptions = unsigned;

// Confirming sets up Printer(): printing into the file chosen when
// PrintToFile is on, to the printer otherwise.
class TPrintDialog : public TCommonDialog {
public:
  explicit TPrintDialog(TComponent* owner) : TCommonDialog(owner) {}
  std::string ClassName() const override { return "TPrintDialog"; }

  TPrintDialogOptions Options() const { return options_; }
  void SetOptions(TPrintDialogOptions options) { options_ = options; }
  bool PrintToFile() const { return printToFile_; }
  void SetPrintToFile(bool printToFile) { printToFile_ = printToFile; }
  // The file printed into with PrintToFile.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  int Copies() const { return copies_; }
  void SetCopies(int copies) { copies_ = copies < 1 ? 1 : copies; }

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
TDialogHook SetDialogHook(TDialogHook hook);

// Answers the common dialogs automatically while it lives (for tests).
class TDialogHookScope {
public:
  explicit TDialogHookScope(TDialogHook hook) : previous_(SetDialogHook(std::move(hook))) {}
  ~TDialogHookScope() { SetDialogHook(std::move(previous_)); }
  TDialogHookScope(const TDialogHookScope&) = delete;
  TDialogHookScope& operator=(const TDialogHookScope&) = delete;

private:
  TDialogHook previous_;
};

}  // namespace vrk

#pragma once

// Work a user made in a program and has not saved yet: the program asks
// before it would be lost, on exit or on loading over it.

#include <functional>
#include <string>
#include <utility>

#include "platform/forms.h"

namespace vrk {

// Asks question with Save, Discard and Cancel; true when the caller may go
// on: the work was saved by save (which may ask where and tells whether it
// did) or discarded.
inline bool SaveOrDiscard(const std::string& question, const std::function<bool()>& save)
{
  switch (MessageDlg(question, mtConfirmation, mbSaveDiscardCancel)) {
  case mrYes:
    return save();
  case mrNo:
    return true;
  default:
    return false;
  }
}

// What a program keeps of the user's work: whether it changed since it was
// last saved or loaded, and the question before it is lost.
class TUnsavedWork {
public:
  // what names the work as the question does ("the edited rows"); save is
  // the program's own save, true when it saved (it clears the mark).
  TUnsavedWork(std::string what, std::function<bool()> save) : what_(std::move(what)), save_(std::move(save)) {}

  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // Before the work is lost by action ("closing", "loading another file"):
  // true when nothing is unsaved or the user saved or discarded it. The
  // work stays modified after Discard: a load that then fails loses nothing,
  // and the program clears the mark once the new work is in.
  bool MayLose(const std::string& action)
  {
    return !modified_ || SaveOrDiscard("Save " + what_ + " before " + action + "?", save_);
  }

  // The form asks before it closes, by its Exit button or its window's.
  void AskBeforeClosing(TForm& form)
  {
    form.OnCloseQuery = [this](TObject*, bool& canClose) { canClose = canClose && MayLose("closing"); };
  }

private:
  std::string what_;
  std::function<bool()> save_;
  bool modified_ = false;
};

}  // namespace vrk

#pragma once

// Message boxes and file dialogs answered in place of the user, for the
// tests of forms.
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/forms.h"

namespace vrk::testsupport {

// Records the texts of the message boxes shown while it lives and answers
// each with answer.
struct TMessageLog {
  std::vector<std::string> texts;
  TModalResult answer = mrOk;
  TMessageBoxHookScope hook{[this](const TMessageBoxRequest& r) {
    texts.push_back(r.Text);
    return answer;
  }};
};

// Answers the file dialogs shown while the scope lives with fileName; an
// empty name cancels them.
inline TDialogHookScope AnswerFileDialogs(const std::string& fileName)
{
  return TDialogHookScope([fileName](TCommonDialog& d) {
    if (fileName.empty())
      return false;
    dynamic_cast<TOpenDialog&>(d).SetFileName(fileName);
    return true;
  });
}

}  // namespace vrk::testsupport

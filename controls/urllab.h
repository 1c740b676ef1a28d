#pragma once

// TUrlLab: a label that works as a hyperlink. While the pointer is over it
// the text shows in FontActive; a click opens URL: a web address or a
// "file:" address with the desktop's handler, or a program started with
// TaskParams.

#include <memory>
#include <string>

#include "base/vrkbase.h"
#include "platform/graphics.h"
#include "platform/stdctrls.h"

namespace vrk {

class EVRKURLLabError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// A label that works as a hyperlink: a click opens URL with the desktop's handler.
class TUrlLab : public TCustomLabel {
public:
  // An empty link label owned by owner, which deletes it.
  explicit TUrlLab(TComponent* owner);
  ~TUrlLab() override;
  std::string ClassName() const override { return "TUrlLab"; }
  TAccessibleRole AccessibleRole() const override { return arLink; }

  // Stored without leading and trailing blanks.
  const std::string& URL() const { return url_; }
  void SetURL(const std::string& url);
  // Parameters of a program the link starts.
  const std::string& TaskParams() const { return taskParams_; }
  void SetTaskParams(const std::string& params);
  // Owned; the writer copies the given font.
  TFont* FontActive() const { return fontActive_.get(); }
  void SetFontActive(const TFont* font);

  // Opens the target without a click; what Click does before OnClick.
  // EVRKURLLabError when URL names nothing that can be opened or opening fails.
  void OpenTarget();

protected:
  void Loaded() override;
  void Click() override;
  void MouseEnter() override;
  void MouseLeave() override;
  void CMFontChanged() override;
  void CMEnabledChanged() override;

private:
  void ShowFont(const TFont& font);
  [[noreturn]] void Fail(const std::string& what) const;

  std::string url_;
  std::string taskParams_;
  std::unique_ptr<TFont> fontActive_;
  // The font to return to when the pointer leaves.
  std::unique_ptr<TFont> fontNormal_;
  bool hovering_ = false;
  bool followedParentFont_ = false;
  bool swapping_ = false;
};

}  // namespace vrk

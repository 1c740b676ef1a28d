#include "controls/urllab.h"

#include <cerrno>

#include "base/stringl.h"
#include "platform/forms.h"
#include "platform/shellopen.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// Addresses the desktop opens; anything else must be a program.
constexpr std::string_view kAddressSchemes[] = {"http://", "https://", "file://"};

bool IsAddress(const std::string& lowerUrl)
{
  for (std::string_view scheme : kAddressSchemes)
    if (lowerUrl.starts_with(scheme))
      return true;
  return false;
}

// The application-starting cursor while the desktop takes the address over,
// the previous one afterwards, also when opening fails.
class TBusyCursor {
public:
  TBusyCursor() : previous_(Screen().Cursor()) { Screen().SetCursor(crAppStart); }
  ~TBusyCursor() { Screen().SetCursor(previous_); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
  TCursor previous_;
};

}  // namespace

TUrlLab::TUrlLab(TComponent* owner)
    : TCustomLabel(owner), fontActive_(std::make_unique<TFont>()), fontNormal_(std::make_unique<TFont>())
{
  SetShowAccelChar(false);
  fontActive_->Assign(Font());
  fontNormal_->Assign(Font());
}

TUrlLab::~TUrlLab() = default;

void TUrlLab::SetURL(const std::string& url)
{
  url_ = StripLTBlanks(url);
  if (Visible())
    Invalidate();
}

void TUrlLab::SetTaskParams(const std::string& params)
{
  taskParams_ = StripLTBlanks(params);
  if (Visible())
    Invalidate();
}

void TUrlLab::SetFontActive(const TFont* font)
{
  if (!font)
    return;
  fontActive_->Assign(font);
  if (hovering_)
    ShowFont(*fontActive_);
  if (Visible())
    Invalidate();
}

void TUrlLab::Loaded()
{
  TCustomLabel::Loaded();
  if (!hovering_)
    fontNormal_->Assign(Font());
}

// A font the program sets (or the parent passes on) is the one to return to,
// however the label was made; only the hover swap itself is not.
void TUrlLab::CMFontChanged()
{
  TCustomLabel::CMFontChanged();
  if (swapping_)
    return;
  fontNormal_->Assign(Font());
  followedParentFont_ = ParentFont();
}

void TUrlLab::ShowFont(const TFont& font)
{
  swapping_ = true;
  try {
    Font()->Assign(&font);
  } catch (...) {
    swapping_ = false;
    throw;
  }
  swapping_ = false;
}

void TUrlLab::MouseEnter()
{
  TCustomLabel::MouseEnter();
  if (!Enabled() || hovering_)
    return;
  followedParentFont_ = ParentFont();
  hovering_ = true;
  ShowFont(*fontActive_);
}

void TUrlLab::MouseLeave()
{
  TCustomLabel::MouseLeave();
  if (!Enabled() || !hovering_)
    return;
  hovering_ = false;
  ShowFont(*fontNormal_);
  if (followedParentFont_)
    SetParentFont(true);
}

// A label disabled under the pointer hears no leave: it must not keep the
// hover font for good.
void TUrlLab::CMEnabledChanged()
{
  TCustomLabel::CMEnabledChanged();
  if (Enabled() || !hovering_)
    return;
  hovering_ = false;
  ShowFont(*fontNormal_);
  if (followedParentFont_)
    SetParentFont(true);
}

void TUrlLab::Fail(const std::string& what) const
{
  throw EVRKURLLabError("Component \"" + Name() + "\": " + what);
}

void TUrlLab::OpenTarget()
{
  if (url_.empty())
    return;
  const std::string lower = LowerCase(url_);
  if (IsAddress(lower)) {
    TShellResult result;
    {
      TBusyCursor busy;
      Application().ProcessMessages();
      result = ShellOpenUrl(url_);
    }
    if (result.ErrorNumber == ENOENT)
      Fail("No program is set up to open web addresses. The address is:\n" + url_);
    if (!result.Succeeded())
      Fail("Cannot open URL (errnum=" + std::to_string(result.ErrorNumber) + ")");
    return;
  }
  if (!lower.ends_with(".exe") && !IsProgram(url_))
    Fail("URL of URLLab is invalid");
  const TShellResult result = ShellStartProgram(url_, taskParams_);
  if (!result.Succeeded())
    Fail("Cannot start executable (errnum=" + std::to_string(result.ErrorNumber) + ")");
}

void TUrlLab::Click()
{
  OpenTarget();
  TCustomLabel::Click();
}

}  // namespace vrk

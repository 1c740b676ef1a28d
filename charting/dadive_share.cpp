/*
 * Lets charts share one item list: an owner keeps the list and up to four sharers point at it
 * through owner_, while the owner lists them in sharers_. SetUseDataOf joins or leaves a group,
 * LeaveGroup detaches a chart and gives it its own copy of the items, and RepaintGroup repaints
 * the members.
 */
#include "charting/dadive.h"

#include <algorithm>

#include "platform/forms.h"

#include "charting/dadive_p.h"

namespace vrk {

// ---- Sharing ---------------------------------------------------------------------------

void TCustomDAdive::LeaveGroup()
{
  if (owner_ == nullptr)
    return;
  auto& list = owner_->sharers_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  owner_ = nullptr;
  // The items stay on show, now as a list of this chart's own.
  items_ = std::make_shared<TDAdiveItems>(*items_);
}

void TCustomDAdive::SetUseDataOf(TCustomDAdive* chart)
{
  if (chart == this) {
    ShowInformation("DAdive: Cannot share data with myself");
    return;
  }
  // A chart that is an owner cannot become a sharer, so groups stay one level deep.
  if (!sharers_.empty()) {
    ShowInformation("DAdive: Cannot use foreign data. Other DAdives are using my own data.");
    return;
  }
  if (chart == owner_ && chart != nullptr)
    return;
  if (chart == nullptr) {
    if (owner_ == nullptr)
      return;
    LeaveGroup();
    RepaintIfAuto();
    return;
  }
  // Joining a sharer joins its owner: if C asks for B's data and B shares A's, A becomes C's
  // owner.
  TCustomDAdive* owner = chart->owner_ != nullptr ? chart->owner_ : chart;
  if (owner == owner_)
    return;
  if (owner->sharers_.size() >= 4) {
    ShowInformation("DAdive: Max. number of data shares exceeded");
    return;
  }
  LeaveGroup();
  owner_ = owner;
  items_ = owner->items_;
  owner->sharers_.push_back(this);
  RepaintIfAuto();
}

void TCustomDAdive::RepaintGroup()
{
  TCustomDAdive* owner = owner_ != nullptr ? owner_ : nullptr;
  if (owner != nullptr) {
    owner->RepaintIfAuto();
    for (TCustomDAdive* sharer : owner->sharers_)
      sharer->RepaintIfAuto();
  }
  for (TCustomDAdive* sharer : sharers_)
    sharer->RepaintIfAuto();
}


}  // namespace vrk

#include "platform/classes.h"

#include "platform/sysutils.h"

#include <algorithm>

namespace vrk {

// ---- TPersistent -----------------------------------------------------------

void TPersistent::Assign(const TPersistent* source)
{
  if (source) {
    source->AssignTo(this);
    return;
  }
  throw EAssignError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* dest) const
{
  throw EAssignError("Cannot assign a " + ClassName() + " to a " +
                     (dest ? dest->ClassName() : std::string("nil")));
}

// ---- TComponent ------------------------------------------------------------

namespace {
void EraseOne(std::vector<TComponent*>& list, TComponent* item)
{
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end())
    list.erase(it);
}
}  // namespace

TComponent::TComponent(TComponent* owner)
{
  if (owner)
    owner->InsertComponent(this);
}

TComponent::~TComponent()
{
  state_ |= csDestroying;
  // Tell everyone who refers to us, then forget them both ways.
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    EraseOne(other->freeNotifies_, this);
    other->Notification(this, TOperation::opRemove);
  }
  // Owned components go last-created first.
  while (!components_.empty()) {
    TComponent* child = components_.back();
    RemoveComponent(child);
    delete child;
  }
  if (owner_)
    owner_->RemoveComponent(this);
}

void TComponent::SetName(const std::string& name)
{
  name_ = name;
}

TComponent* TComponent::Components(int index) const
{
  if (index < 0 || index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return components_[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
  if (name.empty())
    return nullptr;
  for (TComponent* c : components_)
    if (c->name_ == name)
      return c;
  return nullptr;
}

void TComponent::BeginLoading()
{
  state_ |= csLoading;
  for (TComponent* c : components_)
    c->BeginLoading();
}

void TComponent::EndLoading()
{
  state_ &= ~static_cast<TComponentState>(csLoading);
  Loaded();
  for (TComponent* c : components_)
    if (c->IsLoading())
      c->EndLoading();
}

void TComponent::SetDesigning(bool designing)
{
  if (designing)
    state_ |= csDesigning;
  else
    state_ &= ~static_cast<TComponentState>(csDesigning);
}

void TComponent::InsertComponent(TComponent* component)
{
  if (!component || component->owner_ == this)
    return;
  if (component->owner_)
    component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
  if (!component || component->owner_ != this)
    return;
  Notification(component, TOperation::opRemove);
  EraseOne(components_, component);
  component->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* component)
{
  if (!component || component == this)
    return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
    freeNotifies_.push_back(component);
  if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
      component->freeNotifies_.end())
    component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
  if (!component)
    return;
  EraseOne(freeNotifies_, component);
  EraseOne(component->freeNotifies_, this);
}

void TComponent::Loaded() {}

void TComponent::Notification(TComponent*, TOperation) {}

}  // namespace vrk

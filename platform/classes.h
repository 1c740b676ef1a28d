#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vrk {

class TObject;
class TPersistent;
class TComponent;

using TNotifyEvent = std::function<void(TObject* sender)>;

// Root of the object model: a run-time class name for messages.
class TObject {
public:
  virtual ~TObject() = default;
  virtual std::string ClassName() const { return "TObject"; }
};

// An object whose published state can be copied from another one.
class TPersistent : public TObject {
public:
  std::string ClassName() const override { return "TPersistent"; }

  // Copies source's state into this object; when this class does not know
  // source, source's AssignTo is asked, and failing that EAssignError is raised.
  virtual void Assign(const TPersistent* source);

protected:
  virtual void AssignTo(TPersistent* dest) const;
};

enum class TOperation { opInsert, opRemove };

enum TComponentStateFlag : std::uint32_t {
  csLoading = 1u << 0,
  csReading = 1u << 1,
  csWriting = 1u << 2,
  csDestroying = 1u << 3,
  csDesigning = 1u << 4,
};
using TComponentState = std::uint32_t;

// A component is created with an owner, which destroys it. A component that
// refers to another asks it for FreeNotification and hears opRemove before the
// other goes away, so no pointer dangles.
class TComponent : public TPersistent {
public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string ClassName() const override { return "TComponent"; }

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  virtual void SetName(const std::string& name);
  std::intptr_t Tag() const { return tag_; }
  void SetTag(std::intptr_t tag) { tag_ = tag; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;  // zero-based
  TComponent* FindComponent(const std::string& name) const;

  TComponentState ComponentState() const { return state_; }
  bool IsLoading() const { return (state_ & csLoading) != 0; }
  bool IsDesigning() const { return (state_ & csDesigning) != 0; }
  bool IsDestroying() const { return (state_ & csDestroying) != 0; }

  // Property assignment in bulk: between BeginLoading and EndLoading the
  // component is csLoading; EndLoading clears it and calls Loaded on it and on
  // every component it owns.
  void BeginLoading();
  void EndLoading();
  void SetDesigning(bool designing);

  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

protected:
  virtual void Loaded();
  virtual void Notification(TComponent* component, TOperation operation);

private:
  TComponent* owner_ = nullptr;
  std::string name_;
  std::intptr_t tag_ = 0;
  TComponentState state_ = 0;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};

}  // namespace vrk

/*
 * Tests component ownership, free notification and the loading phase, plus the error raised when
 * assigning between unrelated persistents. Probe counts its own destruction through a shared
 * counter and clears its watched pointer when told of that component's removal. LoadWatcher
 * records the order of Loaded calls and whether anything in its tree still loads at that moment.
 * Spawner creates more components from inside Loaded. Each test declares its counter or log before
 * the components, so it outlives them.
 */
#include "platform/classes.h"
#include "platform/sysutils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrk {
namespace {

class Probe : public TComponent {
public:
  // The counter pointer is dereferenced in the destructor, so the counter must outlive the probe.
  Probe(TComponent* owner, int* destroyed) : TComponent(owner), destroyed_(destroyed) {}
  ~Probe() override { ++*destroyed_; }
  TComponent* watched = nullptr;
  int loadedCalls = 0;

protected:
  void Loaded() override { ++loadedCalls; }
  void Notification(TComponent* c, TOperation op) override
  {
    // Only the removal of the watched component clears the pointer; other notifications are
    // ignored.
    if (op == TOperation::opRemove && c == watched)
      watched = nullptr;
  }

private:
  int* destroyed_;
};

TEST(TComponent, OwnerFreesWhatItOwns)
{
  int destroyed = 0;
  auto* root = new Probe(nullptr, &destroyed);
  auto* a = new Probe(root, &destroyed);
  // The grandchild is owned by a rather than root. Root therefore counts one component, yet
  // deleting root frees all three.
  new Probe(a, &destroyed);
  a->SetName("a");
  EXPECT_EQ(root->ComponentCount(), 1);
  EXPECT_EQ(root->FindComponent("a"), a);
  EXPECT_EQ(a->Owner(), root);
  delete root;
  EXPECT_EQ(destroyed, 3);
}

TEST(TComponent, ChildDeletedFirstLeavesItsOwner)
{
  int destroyed = 0;
  Probe root(nullptr, &destroyed);
  auto* a = new Probe(&root, &destroyed);
  // A child deleted first leaves its owner's list, so index 0 is then out of range.
  delete a;
  EXPECT_EQ(root.ComponentCount(), 0);
  EXPECT_THROW(root.Components(0), EListError);
}

TEST(TComponent, FreeNotificationClearsReferences)
{
  int destroyed = 0;
  Probe holder(nullptr, &destroyed);
  auto* target = new Probe(nullptr, &destroyed);
  holder.watched = target;
  // The holder does not own the target, yet it still hears of the target's destruction and drops
  // its pointer.
  target->FreeNotification(&holder);
  delete target;
  EXPECT_EQ(holder.watched, nullptr);
}

TEST(TComponent, LoadingCallsLoadedOnceEach)
{
  int destroyed = 0;
  Probe root(nullptr, &destroyed);
  auto* child = new Probe(&root, &destroyed);
  // Loading spreads from the owner to what it owns, and ending it calls each component's Loaded
  // once.
  root.BeginLoading();
  EXPECT_TRUE(child->IsLoading());
  root.EndLoading();
  EXPECT_FALSE(child->IsLoading());
  EXPECT_EQ(root.loadedCalls, 1);
  EXPECT_EQ(child->loadedCalls, 1);
}

// Records, at its Loaded, whether anything in its owner's tree still loads.
class LoadWatcher : public TComponent {
public:
  LoadWatcher(TComponent* owner, std::vector<std::string>* order) : TComponent(owner), order_(order) {}
  bool sawLoadingPart = false;

protected:
  void Loaded() override
  {
    order_->push_back(Name());
    const TComponent* top = this;
    // Climbs to the topmost owner so that the search covers the whole tree, not just this
    // component's subtree.
    while (top->Owner())
      top = top->Owner();
    sawLoadingPart = AnyLoading(top);
  }

private:
  static bool AnyLoading(const TComponent* c)
  {
    if (c->IsLoading())
      return true;
    for (int i = 0; i < c->ComponentCount(); ++i)
      if (AnyLoading(c->Components(i)))
        return true;
    return false;
  }
  std::vector<std::string>* order_;
};

TEST(TComponent, PartsCreatedWhileLoadingAreLoadedWithTheirOwnerAndBeforeIt)
{
  std::vector<std::string> order;
  LoadWatcher form(nullptr, &order);
  form.SetName("form");
  form.BeginLoading();
  // Components created after BeginLoading join the loading state of their owner.
  auto* chart = new LoadWatcher(&form, &order);  // built after loading began
  chart->SetName("chart");
  auto* scale = new LoadWatcher(chart, &order);
  scale->SetName("scale");
  EXPECT_TRUE(chart->IsLoading());
  EXPECT_TRUE(scale->IsLoading());
  form.EndLoading();
  // Loaded runs from the deepest part up. No Loaded sees a part still loading, so every loading
  // flag is cleared before any Loaded runs.
  EXPECT_EQ(order, (std::vector<std::string>{"scale", "chart", "form"}));
  EXPECT_FALSE(form.sawLoadingPart);
  EXPECT_FALSE(chart->sawLoadingPart) << "a chart's Loaded must not meet its scales still loading";
  EXPECT_FALSE(scale->sawLoadingPart);
}

// A component whose Loaded creates further components of its owner, as a
// control may do when its stored properties are all in.
class Spawner : public TComponent {
public:
  using TComponent::TComponent;
  int loadedCalls = 0;

protected:
  // Each Loaded adds 20 plain components to its owner.
  void Loaded() override
  {
    ++loadedCalls;
    for (int i = 0; i < 20; ++i)
      new TComponent(Owner());
  }
};

TEST(TComponent, LoadedMayCreateComponents)
{
  TComponent root(nullptr);
  auto* first = new Spawner(&root);
  auto* second = new Spawner(&root);
  root.BeginLoading();
  root.EndLoading();
  // Components added during EndLoading are not given a further Loaded, and each Spawner runs its
  // Loaded once. That leaves 2 spawners plus 40 new components, 42 in all.
  EXPECT_EQ(first->loadedCalls, 1);
  EXPECT_EQ(second->loadedCalls, 1);
  EXPECT_EQ(root.ComponentCount(), 42);
}

TEST(TPersistent, AssignBetweenStrangersRaises)
{
  TPersistent a, b;
  try {
    a.Assign(&b);
    FAIL() << "no exception";
  } catch (const EAssignError& e) {
    // The message names the source class and then the target class.
    EXPECT_EQ(e.Message(), "Cannot assign a TPersistent to a TPersistent");
  }
}

}  // namespace
}  // namespace vrk

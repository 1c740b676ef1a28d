#include "numerics/datatable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vrk {
namespace {

// A listening object that keeps its subscription as a member, as the chart
// and the table editor do.
struct Watcher {
  explicit Watcher(TDataTable& table, std::vector<std::string>* log = nullptr, std::string name = {})
      : log_(log), name_(std::move(name))
  {
    TDataTableListener l;
    l.OnChange = [this](TObject* sender) {
      ++changes;
      last = sender;
      if (log_)
        log_->push_back(name_);
    };
    l.OnResize = [this](TObject*, int oc, int orows, int nc, int nr) {
      resizes.push_back({oc, orows, nc, nr});
    };
    l.OnSortExchange = [this](TObject*, std::uint8_t, int, int, int, int) { ++exchanges; };
    sub = table.Subscribe(std::move(l));
  }
  int changes = 0;
  int exchanges = 0;
  TObject* last = nullptr;
  std::vector<std::vector<int>> resizes;
  std::vector<std::string>* log_;
  std::string name_;
  TDataTableSubscription sub;
};

TEST(DataTableListeners, EveryListenerAndTheSingleUserHearEveryEventInOrder)
{
  TDataTable t(nullptr);
  std::vector<std::string> log;
  t.OnChange = [&](TObject*) { log.push_back("user"); };
  Watcher a(t, &log, "a");
  Watcher b(t, &log, "b");

  t.SetElem(1, 1, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"user", "a", "b"}));
  EXPECT_EQ(a.last, &t);

  t.Resize(2, 3);
  EXPECT_EQ(a.resizes, (std::vector<std::vector<int>>{{1, 1, 2, 3}}));
  EXPECT_EQ(b.resizes, a.resizes);

  t.SetElem(1, 1, 3);
  t.SetElem(1, 2, 1);
  t.SetElem(1, 3, 2);
  t.Matrix()->SortRows(1, true, 1, 1, 2, 3);
  EXPECT_GT(a.exchanges, 0);
  EXPECT_EQ(a.exchanges, b.exchanges);
}

TEST(DataTableListeners, AssigningOnChangeDoesNotTakeOverTheListeners)
{
  TDataTable t(nullptr);
  Watcher a(t);
  int user = 0;
  t.OnChange = [&](TObject*) { ++user; };
  t.OnChange = [&](TObject*) { user += 10; };  // a second user replaces the first
  t.SetCellState(1, 1, 0);
  EXPECT_EQ(user, 10);
  EXPECT_EQ(a.changes, 1);
}

TEST(DataTableListeners, DestructionInEitherOrderIsSafe)
{
  // Listener first: the table goes on without calling it.
  {
    auto table = std::make_unique<TDataTable>(nullptr);
    auto a = std::make_unique<Watcher>(*table);
    Watcher b(*table);
    a.reset();
    table->SetElem(1, 1, 2);
    EXPECT_EQ(b.changes, 1);
  }
  // Table first: the subscription is left disconnected and unhooks nothing.
  {
    auto a = std::make_unique<Watcher>(*std::make_unique<TDataTable>(nullptr));
    EXPECT_FALSE(a->sub.Connected());
    a->sub.Reset();
  }
  {
    auto table = std::make_unique<TDataTable>(nullptr);
    Watcher a(*table);
    EXPECT_EQ(a.sub.Table(), table.get());
    table.reset();
    EXPECT_EQ(a.sub.Table(), nullptr);
  }
}

TEST(DataTableListeners, UnhookingDuringANotificationIsSafe)
{
  TDataTable t(nullptr);
  auto second = std::make_unique<Watcher>(t);
  int firstCalls = 0;
  // The first listener destroys the second one while the table notifies.
  TDataTableListener l;
  l.OnChange = [&](TObject*) {
    ++firstCalls;
    second.reset();
  };
  TDataTableSubscription first = t.Subscribe(std::move(l));
  // Subscribed after the second, so it would run after the first: make the
  // first come first by subscribing the second again behind it.
  second = std::make_unique<Watcher>(t);
  t.SetElem(1, 1, 1);
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(second, nullptr);

  // A listener that unhooks itself from inside its own call.
  TDataTableSubscription self;
  int selfCalls = 0;
  TDataTableListener once;
  once.OnChange = [&](TObject*) {
    ++selfCalls;
    self.Reset();
  };
  self = t.Subscribe(std::move(once));
  t.SetElem(1, 1, 2);
  t.SetElem(1, 1, 3);
  EXPECT_EQ(selfCalls, 1);
  EXPECT_FALSE(self.Connected());
}

TEST(DataTableListeners, AListenerThatFreesTheTableEndsTheRound)
{
  auto table = std::make_unique<TDataTable>(nullptr);
  int later = 0;
  TDataTableListener freeing;
  freeing.OnChange = [&](TObject*) { table.reset(); };
  TDataTableListener after;
  after.OnChange = [&](TObject*) { ++later; };
  auto a = table->Subscribe(std::move(freeing));
  auto b = table->Subscribe(std::move(after));
  table->SetElem(1, 1, 1);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(later, 0);
  EXPECT_FALSE(b.Connected());
}

TEST(DataTableListeners, MovedSubscriptionKeepsListeningAndResetUnhooks)
{
  TDataTable t(nullptr);
  int calls = 0;
  TDataTableListener l;
  l.OnChange = [&](TObject*) { ++calls; };
  TDataTableSubscription moved;
  {
    TDataTableSubscription s = t.Subscribe(std::move(l));
    moved = std::move(s);
  }
  t.SetElem(1, 1, 1);
  EXPECT_EQ(calls, 1);
  moved.Reset();
  t.SetElem(1, 1, 2);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vrk

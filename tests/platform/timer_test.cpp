/*
 * Tests TTimer by running the application's modal loop, so ticks arrive only while that loop
 * processes events. RunUntil ends the loop when a predicate holds or when a single-shot QTimer
 * guard fires. RunFor uses the guard alone to let a fixed time pass.
 */
#include "platform/extctrls.h"

#include "platform/forms.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace vrk;

namespace {

// Runs the event loop until done() or the time is up; false on time-out.
bool RunUntil(const std::function<bool()>& done, int milliseconds = 2000)
{
  QElapsedTimer clock;
  clock.start();
  bool timedOut = false;
  QTimer guard;
  guard.setSingleShot(true);
  // The guard is what ends the loop when done() never becomes true.
  QObject::connect(&guard, &QTimer::timeout, [&] { timedOut = true; });
  guard.start(milliseconds);
  Application().ModalLoop([&] { return done() || timedOut; });
  return !timedOut;
}

// Lets the event loop run for a while.
void RunFor(int milliseconds)
{
  // done() never holds, so the loop always ends on the guard and the false result is dropped.
  RunUntil([] { return false; }, milliseconds);
}

}  // namespace

TEST(Timer, FiresInsideTheEventLoop)
{
  TTimer timer(nullptr);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
  int ticks = 0;
  timer.OnTimer = [&](TObject* sender) {
    EXPECT_EQ(sender, &timer);
    ++ticks;
  };
  // At 5 ms, three ticks need about 15 ms, well inside RunUntil's 2000 ms default.
  timer.SetInterval(5);
  EXPECT_TRUE(RunUntil([&] { return ticks >= 3; }));
}

TEST(Timer, StaysQuietWhenItShouldNotRun)
{
  struct Case {
    const char* name;
    std::function<void(TTimer&)> setup;
  };
  const std::vector<Case> cases = {
      {"disabled", [](TTimer& t) { t.SetEnabled(false); }},
      {"interval 0", [](TTimer& t) { t.SetInterval(0); }},
      {"loading",
       [](TTimer& t) {
         t.BeginLoading();
         t.SetInterval(2);
       }},
      {"designing",
       [](TTimer& t) {
         t.SetDesigning(true);
         t.SetInterval(2);  // re-arming sees the state
       }},
  };
  for (const Case& c : cases) {
    TTimer timer(nullptr);
    timer.SetInterval(1);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    c.setup(timer);
    // 30 ms spans many 1 or 2 ms intervals, so any arming would show up as ticks.
    RunFor(30);
    EXPECT_EQ(ticks, 0) << c.name;
  }
}

TEST(Timer, StartsAfterLoadingAndStopsWhenDisabledFromItsHandler)
{
  TTimer timer(nullptr);
  timer.BeginLoading();
  timer.SetInterval(2);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) {
    if (++ticks == 2)
      timer.SetEnabled(false);
  };
  // Interval and handler are set while loading, and only EndLoading lets the timer start.
  timer.EndLoading();
  EXPECT_TRUE(RunUntil([&] { return ticks >= 2; }));
  RunFor(30);
  // Disabling on the second tick must stop the timer before a third tick comes.
  EXPECT_EQ(ticks, 2);
}

TEST(Timer, ExceptionFromTheHandlerIsReportedAndTheTimerGoesOn)
{
  std::vector<std::string> reports;
  Application().OnException = [&](TObject* sender, const std::exception& e) { reports.push_back(e.what()); };
  TTimer timer(nullptr);
  timer.SetInterval(2);
  timer.OnTimer = [](TObject*) { throw EMathError("Invalid floating point operation"); };
  const bool ok = RunUntil([&] { return reports.size() >= 3; });
  // Cleared before any check, since the handler holds reports by reference and that vector dies
  // with this test.
  Application().OnException = nullptr;
  EXPECT_TRUE(ok);
  EXPECT_EQ(reports.front(), "Invalid floating point operation");
}

TEST(Timer, OwnerTakesItsTimerAlong)
{
  int ticks = 0;
  {
    TComponent owner(nullptr);
    auto* timer = new TTimer(&owner);
    timer->SetInterval(1);
    timer->OnTimer = [&](TObject*) { ++ticks; };
  }
  RunFor(20);
  EXPECT_EQ(ticks, 0);
}

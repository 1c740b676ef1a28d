#pragma once

#include "platform/classes.h"

#include <memory>
#include <string>

namespace vrk {

struct TTimerData;

// Fires OnTimer every Interval milliseconds from the event loop while it is
// Enabled, the interval is above 0 and OnTimer is set. An exception from
// OnTimer goes to Application().HandleException and the timer goes on.
class TTimer : public TComponent {
public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  std::string ClassName() const override { return "TTimer"; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_; }
  // Setting the interval starts the period afresh.
  void SetInterval(unsigned milliseconds);

  TNotifyEvent OnTimer;

protected:
  void Loaded() override;
  // Runs OnTimer.
  virtual void Timer();

private:
  void UpdateTimer();
  void Fire();

  bool enabled_ = true;
  unsigned interval_ = 1000;
  std::unique_ptr<TTimerData> d_;
};

}  // namespace vrk

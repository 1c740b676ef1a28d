#include "platform/extctrls.h"

#include "platform/forms.h"

#include <QTimer>

#include <algorithm>

namespace vrk {

struct TTimerData {
  QTimer timer;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), d_(std::make_unique<TTimerData>())
{
  d_->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&d_->timer, &QTimer::timeout, [this] { Fire(); });
  UpdateTimer();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled)
{
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned milliseconds)
{
  if (milliseconds == interval_)
    return;
  interval_ = milliseconds;
  UpdateTimer();
}

void TTimer::Loaded()
{
  TComponent::Loaded();
  UpdateTimer();
}

void TTimer::Timer()
{
  if (OnTimer)
    OnTimer(this);
}

void TTimer::UpdateTimer()
{
  d_->timer.stop();
  // A timer on a form being loaded or designed must not tick yet.
  if (!enabled_ || interval_ == 0 || IsLoading() || IsDesigning())
    return;
  d_->timer.start(static_cast<int>(std::min<unsigned>(interval_, 0x7FFFFFFF)));
}

void TTimer::Fire()
{
  // OnTimer is a plain member, so whether it is set is seen only here.
  if (!OnTimer)
    return;
  try {
    Timer();
  } catch (...) {
    Application().HandleException(this);
  }
}

}  // namespace vrk

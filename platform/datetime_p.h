#pragma once

#include "platform/datetime.h"

#include <ctime>

namespace vrk::detail {

// Seconds and nanoseconds since the Unix epoch as a local TDateTime.
TDateTime UnixToLocalDateTime(std::time_t seconds, long nanoseconds);

}  // namespace vrk::detail

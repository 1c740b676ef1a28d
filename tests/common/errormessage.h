#pragma once

#include <exception>
#include <functional>
#include <string>

namespace vrk::test {

// What f raises, or "no error": tests compare the messages users read.
inline std::string Message(const std::function<void()>& f)
{
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace vrk::test

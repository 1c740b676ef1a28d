#pragma once

// Shared by the sources of base/dstruct.h; not installed.

#include "base/dstruct.h"

#include <new>
#include <stdexcept>

namespace vrk::dstruct_detail {

inline constexpr char kNoHeapMemory[] = "not enough memory on heap";

[[noreturn]] inline void RaiseFor(const TComponent& component, const char* text)
{
  throw EVRKDStructError("Component \"" + component.Name() + "\": " + text);
}

// Runs an allocating step and turns its failure into the unit's error.
template <typename Step>
void Allocate(const TComponent& component, const char* text, Step step)
{
  try {
    step();
  } catch (const std::bad_alloc&) {
    RaiseFor(component, text);
  } catch (const std::length_error&) {
    RaiseFor(component, text);
  }
}

}  // namespace vrk::dstruct_detail

#pragma once

// A control made by a test form, owned by the form and placed on a parent.

#include "platform/controls.h"
#include "platform/forms.h"

namespace vrk::testsupport {

template <class T>
T* PlaceControl(TForm& owner, TWinControl* parent, int top, int height)
{
  auto* c = new T(&owner);
  c->SetParent(parent);
  c->SetBounds(8, top, 120, height);
  return c;
}

}  // namespace vrk::testsupport

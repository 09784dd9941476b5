// Registered: the window or report that a button reaches through its global pointer. A global
// that the program's registration left unset raises an error naming it, so that a button never
// silently does nothing.
#pragma once

#include <string>

#include "platform/rtl/exceptions.h"

namespace kw {

template <class TWindow>
TWindow& Registered(TWindow* window, const char* name) {
  if (!window) throw rtl::Exception(std::string("Das Fenster ") + name + " ist nicht eingerichtet.");
  return *window;
}

}  // namespace kw

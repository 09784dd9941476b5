// Registered: the window or report that a button reaches through its global pointer. A global
// that the program's registration left unset raises an error naming it, so that a button never
// silently does nothing.
// ShowModalIfThere: the window of a button that the program may leave out.
#pragma once

#include <string>

#include "platform/rtl/exceptions.h"

namespace kw {

template <class TWindow>
TWindow& Registered(TWindow* window, const char* name) {
  if (!window) throw rtl::Exception(std::string("Das Fenster ") + name + " ist nicht eingerichtet.");
  return *window;
}

// Opens a window modally when the program has it; a window the program may leave out (a help
// text, an optional tool) is no error.
template <class TWindow>
void ShowModalIfThere(TWindow* window) {
  if (window != nullptr) window->ShowModal();
}

}  // namespace kw

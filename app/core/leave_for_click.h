// A button whose click works on what its window shows (a save, an OK) is clicked from a field too
// (Return on the default button, its Alt key): the focus goes to the button first, so that the
// field left runs its exit, its check, as on a click with the mouse.
#pragma once

#include <functional>

#include "platform/ui/control.h"
#include "platform/ui/form.h"

namespace kw {

// Moves the focus from the control that has it to `button`. The click goes on only when this is
// true: the control left let the focus go (its exit did not keep it, refusing the value), and
// leaving it did not bring another record into the window, as an exit that looks a typed number
// up does; `shown` tells which record the window shows (nothing: the window has one only).
bool LeaveForClick(ui::TForm& form, ui::TControl& button, const std::function<unsigned()>& shown = {});

}  // namespace kw

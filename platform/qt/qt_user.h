// What a user does to the real Qt widgets of the program's windows, for tests that drive the
// Qt front end with real widget events (no Qt types here, so the program's tests can use it).
#pragma once

#include <functional>
#include <string>

namespace ui {
class TControl;
}

namespace qtfe {

// Runs `steps` once the event loop runs next (inside the modal window shown after this call).
void Soon(std::function<void()> steps);
// A left mouse click (press and release) in the middle of the control's widget; false when the
// control has no widget (its window was never shown under Qt).
bool MouseClick(ui::TControl& control);
// Whether the control's widget (a check box or a radio button) shows a tick.
bool WidgetChecked(const ui::TControl& control);
// The text that the control's widget shows (a label, an edit or a button), as the user sees it.
std::string WidgetText(const ui::TControl& control);

}  // namespace qtfe

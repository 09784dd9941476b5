// What the Qt tests of a key held down on a button that asks share: Return held on the button (its
// press, the window system's auto-repeats and its release, as at the keyboard), then the question
// that its press asked, as it stands once the key is up, answered with Esc.
#pragma once

#include <string>

#include "app/core/message_box.h"
#include "platform/qt/qt_user.h"
#include "platform/ui/control.h"

namespace kwtest {

struct THeldReturn {
  // The question still open once the key is up: the first line of the program's box or the text
  // of the platform's; empty when none is open.
  std::string asked;
  // Esc closed it.
  bool closed_by_esc = false;
};

inline THeldReturn HoldReturnOn(ui::TControl& button) {
  THeldReturn held;
  qtfe::FocusControl(button);
  qtfe::HoldAtKeyboard("\r", 10, [&held] {
    const auto open = [] {
      return (kw::FNR && kw::FNR->Showing()) || !qtfe::ShownMessageText().empty();
    };
    if (kw::FNR && kw::FNR->Showing())
      held.asked = kw::FNR->MNR.Lines().Count() > 0 ? kw::FNR->MNR.Lines()[0] : std::string();
    else
      held.asked = qtfe::ShownMessageText();
    if (!open()) return;
    qtfe::TypeAtKeyboard("\x1b");
    held.closed_by_esc = !open();
  });
  return held;
}

}  // namespace kwtest

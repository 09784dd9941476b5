// What the keyboard tables of the entry windows add to the shared ones: the ways of a window whose
// "Ende" is clicked or refused, and the program's own message box answered like the platform's.
#pragma once

#include <gtest/gtest.h>

#include "app/core/message_box.h"
#include "platform/qt/qt_keyboard_table_support.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"

namespace kwtest {

// The ways a user leaves a field: the shared ones (the first eight, as in TWay), a click on "Ende",
// such a click that the window refuses followed by Alt+S, and Shift+Tab followed by Alt+S.
enum class TLeave {
  kTab,
  kShiftTab,
  kReturn,
  kClickElsewhere,
  kAltS,
  kClickSave,
  kCancel,
  kClose,
  kClickClose,
  kRefusedCloseThenSave,
  kShiftTabThenSave,
};
static_assert(static_cast<int>(TLeave::kClose) == static_cast<int>(TWay::kAltEnd));

inline std::string LeaveName(TLeave leave) {
  switch (leave) {
    case TLeave::kClickClose:
      return "Klick auf Ende";
    case TLeave::kRefusedCloseThenSave:
      return "Ende verweigert, dann Alt+S";
    case TLeave::kShiftTabThenSave:
      return "Shift+Tab, dann Alt+S";
    default:
      return WayName(static_cast<TWay>(leave));
  }
}

// Leaves the focused field the way `leave` says, with real keys and clicks: `elsewhere` is the
// control a click elsewhere goes to, `save` and `close` are the window's "Speichern" and "Ende".
inline void Leave(TLeave leave, ui::TControl& elsewhere, ui::TControl& save, ui::TControl& close) {
  switch (leave) {
    case TLeave::kClickClose:
      EXPECT_TRUE(qtfe::MouseClick(close));
      break;
    case TLeave::kRefusedCloseThenSave:
      EXPECT_TRUE(qtfe::MouseClick(close));
      qtfe::PressAlt('s');
      break;
    case TLeave::kShiftTabThenSave:
      ShiftTab();
      qtfe::PressAlt('s');
      break;
    default:
      Leave(static_cast<TWay>(leave), elsewhere, save);
      break;
  }
}

// Every message shown, the program's box `box` among them, noted and answered with Return.
class TMessageAnswers : public TBoxAnswers {
 public:
  explicit TMessageAnswers(kw::TFNR& box) : TBoxAnswers(box, [&box] { return box.MNR.Text(); }) {}
};

// The shared showing of a table's rows, every message answered meanwhile.
class TTableShow : public TKeyboardShowing {
 public:
  explicit TTableShow(kw::TFNR& box) : answers_(box) {}
  TMessageAnswers& Answers() { return answers_; }

 private:
  TMessageAnswers answers_;
};

}  // namespace kwtest

// What the Qt tests of windows shown again share: a window whose show handler puts the focus on
// a control is shown twice in one run of the Qt front end, opened from another window as the
// program's menus open theirs, and the keys typed at each showing are checked where they went.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/front_end.h"
#include "platform/qt/qt_user.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kwtest {

// One window of a table: its show handler puts the focus on `focus`.
struct TShowFocusRow {
  const char* name;
  ui::TForm& window;
  ui::TControl& focus;
  // Typed at the keyboard as soon as the window has it; then `holds` reads what they gave (the
  // focused control's text when it is empty).
  const char* keys;
  std::function<std::string()> holds;
  std::string expected;
  // Moves the focus elsewhere and closes the window, as a user does (nothing when the keys
  // did both).
  std::function<void()> leave;
  // Before each showing, as the caller does.
  std::function<void()> prepare = {};
};

// The window the tested one is opened from, as the main window or a menu: it gets the keyboard
// back when the tested window closes, so that the next showing is a window activated anew.
class TOpeningWindow : public ui::TForm {
 public:
  TOpeningWindow() : ui::TForm("FOeffnendes") { SetCaption("Menü"); }
  const char* ClassName() const override { return "TOpeningWindow"; }
};

// Both showings under one front end, as in the program: the window's widgets are the same ones
// the second time, Qt's focus standing where the user left it. Each showing must start on the
// show handler's control, an edit's whole text selected, so that the keys typed replace it.
inline void ShowTwice(const TShowFocusRow& row) {
  qtfe::TQtFrontEnd front_end;
  TOpeningWindow opener;
  opener.Show();
  // The opening window has the keyboard whenever the tested one is opened from it, as the user
  // clicks there to open it (a display without a window manager hands it over only then).
  auto* opening = dynamic_cast<QWidget*>(opener.Peer());
  if (opening) opening->activateWindow();
  const auto opening_has_the_keyboard = [opening] {
    for (QDeadlineTimer deadline(10000);
         QApplication::activeWindow() != opening && !deadline.hasExpired();)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  };
  qtfe::TModalWatch watch(10000);
  const bool edit = dynamic_cast<ui::TCustomEdit*>(&row.focus) != nullptr;
  for (int showing = 1; showing <= 2; ++showing) {
    std::string focus = "(keines)", selected, shown, held;
    opening_has_the_keyboard();
    if (row.prepare) row.prepare();
    qtfe::WhenShown(row.window, [&] {
      if (const ui::TControl* c = qtfe::FocusedControl()) focus = c->Name();
      if (edit) {
        selected = qtfe::SelectedWidgetText(row.focus);
        shown = qtfe::WidgetText(row.focus);
      }
      qtfe::TypeAtKeyboard(row.keys);
      held = row.holds ? row.holds() : row.focus.Text();
      if (row.leave) row.leave();
    });
    row.window.ShowModal();
    EXPECT_EQ(focus, row.focus.Name()) << row.name << ", showing " << showing;
    EXPECT_EQ(selected, shown) << row.name << ", showing " << showing;
    EXPECT_EQ(held, row.expected) << row.name << ", showing " << showing;
  }
  EXPECT_EQ(watch.Closed(), std::vector<std::string>{}) << row.name;
  opener.Hide();
}

}  // namespace kwtest

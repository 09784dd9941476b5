// What the Qt tests of the windows that put the focus into a field as they show share: each
// window shown twice, left as a user leaves it, the focus moved elsewhere first. Every showing
// must put Qt's focus into the field its show handler chose, with the field's text selected, so
// that the keys typed replace it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/qt/qt_user.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kwtest {

struct TShowingFocusRow {
  const char* name;
  ui::TForm& window;
  ui::TEdit& focus;
  // Typed as the window has the keyboard; the field holds them alone afterwards.
  std::string keys;
  // Moves the focus elsewhere and closes the window, as a user does.
  std::function<void()> leave;
};

inline void ExpectEveryShowingTakesItsFocus(const std::vector<TShowingFocusRow>& rows) {
  for (const TShowingFocusRow& row : rows) {
    for (int showing = 1; showing <= 2; ++showing) {
      const ui::TControl* focus = nullptr;
      std::string selected, shown, typed;
      const std::vector<std::string> closed = qtfe::ShowAndRun(row.window, [&] {
        focus = qtfe::FocusedControl();
        selected = qtfe::SelectedWidgetText(row.focus);
        shown = qtfe::WidgetText(row.focus);
        qtfe::TypeAtKeyboard(row.keys);
        typed = row.focus.Text();
        row.leave();
      });
      EXPECT_EQ(focus, &row.focus) << row.name << ", showing " << showing;
      EXPECT_EQ(selected, shown) << row.name << ", showing " << showing;
      EXPECT_EQ(typed, row.keys) << row.name << ", showing " << showing;
      EXPECT_EQ(closed, std::vector<std::string>{}) << row.name << ", showing " << showing;
    }
  }
}

}  // namespace kwtest

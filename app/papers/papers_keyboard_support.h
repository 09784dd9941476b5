// What the papers' keyboard tables share beyond the platform's table support.
#pragma once

#include <QApplication>
#include <QWidget>

#include "platform/qt/qt_keyboard_table_support.h"

namespace kwtest {

// A message or a window closed at once may leave, on a display without a window manager, the
// keyboard with the closed one or with none for a moment: the window is given it back, as a
// desktop does, before the focus is read.
inline void BackToWindow(ui::TForm& window) {
  auto* shown = dynamic_cast<QWidget*>(window.Peer());
  if (window.Showing() && shown && QApplication::activeWindow() != shown) GiveKeyboard(shown);
}

}  // namespace kwtest

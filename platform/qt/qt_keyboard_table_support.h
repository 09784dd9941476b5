// What the windows' keyboard tables share: each row shows the window anew under one Qt front end,
// does what a user does there with real key events and clicks, and then checks where the focus
// is, how many boxes came up and what the tables hold.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/front_end.h"
#include "platform/qt/qt_focus_test_support.h"
#include "platform/qt/qt_user.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace kwtest {

// While it lives, every box that comes up above `window` (a platform message box or a window of
// the program's own, other than the windows `worked_in` that the row's steps work in) is noted
// and closed at once, unanswered, so that a row counts its messages without waiting for them.
class TBoxCounter {
 public:
  explicit TBoxCounter(const ui::TForm& window, std::vector<const ui::TForm*> worked_in = {}) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &window, worked_in] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts_.push_back(box->text().toStdString());
        box->done(QMessageBox::Abort);  // hidden at once: not seen again
        return;
      }
      const auto& stack = ui::Application().ModalStack();
      // A box told to close is on the stack until its loop ends; one shown again is new.
      if (stack.empty() || stack.back() == &window || stack.back()->ModalResult() != ui::mrNone) return;
      for (const ui::TForm* own : worked_in)
        if (stack.back() == own) return;
      ui::TForm* form = stack.back();
      texts_.push_back(std::string(form->ClassName()) + ": " + form->Caption());
      form->SetModalResult(ui::mrAbort);
    });
    timer_.start(5);
  }
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  QTimer timer_;
  std::vector<std::string> texts_;
};

// One row: `prepare` sets the data before the window is shown, `act` works in the shown window;
// then the focus stands on `focus` ("(zu)" when the window closed), `messages` boxes came up and
// the window's `stored` reading gives `holds`.
struct TKeyboardRow {
  std::string name;
  std::function<void()> prepare;
  std::function<void()> act;
  std::string focus;
  int messages = 0;
  std::string holds;
};

// Runs the rows, each in a showing of its own; `leave` closes the window after a row that left it
// open; `worked_in` are the windows opened from it that rows work in (a search). Each row's
// outcome is compared as one line, so a failure names the row.
inline void RunKeyboardTable(ui::TForm& window, const std::vector<TKeyboardRow>& rows,
                             const std::function<std::string()>& stored, const std::function<void()>& leave,
                             const std::vector<const ui::TForm*>& worked_in = {}) {
  qtfe::TQtFrontEnd front_end;
  TOpeningWindow opener;
  opener.Show();
  auto* opening = dynamic_cast<QWidget*>(opener.Peer());
  qtfe::TModalWatch watch(10000);
  for (const TKeyboardRow& row : rows) {
    if (opening) {
      opening->activateWindow();
      for (QDeadlineTimer deadline(10000); QApplication::activeWindow() != opening && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    if (row.prepare) row.prepare();
    std::string focus;
    std::vector<std::string> boxes;
    qtfe::WhenShown(window, [&] {
      {
        TBoxCounter counter(window, worked_in);
        row.act();
        boxes = counter.Texts();
        // A box closed at once by the counter leaves no window active under the offscreen
        // platform when it came up in a mouse click: the window is given the keyboard back, as a
        // desktop does, before the focus is read.
        auto* shown = dynamic_cast<QWidget*>(window.Peer());
        if (window.Showing() && shown && !QApplication::activeWindow()) {
          shown->activateWindow();
          for (QDeadlineTimer deadline(10000); QApplication::activeWindow() != shown && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        const ui::TControl* c = qtfe::FocusedControl();
        focus = !window.Showing() ? "(zu)" : c ? c->Name() : "(keines)";
        // Whatever leaving asks is closed unanswered as well, and not counted.
        if (window.Showing()) leave();
      }
    });
    window.ShowModal();
    const auto line = [](const std::string& f, std::size_t n, const std::string& s) {
      return "focus " + f + ", " + std::to_string(n) + " messages, holds " + s;
    };
    EXPECT_EQ(line(focus, boxes.size(), stored()), line(row.focus, row.messages, row.holds))
        << row.name << "; messages: " << ::testing::PrintToString(boxes);
  }
  EXPECT_EQ(watch.Closed(), std::vector<std::string>{});
  opener.Hide();
}

inline void Tab() { qtfe::TypeAtKeyboard("\t"); }
inline void ShiftTab() { qtfe::PressShiftTab(); }
inline void Return() { qtfe::TypeAtKeyboard("\r"); }

// The ways a field of a window with "&Speichern", "&Abbrechen" (or "&Abbruch") and "&Ende" is
// left or saved from.
enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kAltSave, kClickSave, kAltCancel, kAltEnd };
inline constexpr TWay kWays[] = {TWay::kTab,      TWay::kShiftTab,  TWay::kReturn,     TWay::kClickElsewhere,
                                 TWay::kAltSave,  TWay::kClickSave, TWay::kAltCancel,  TWay::kAltEnd};
inline std::string WayName(TWay way) {
  const char* const names[] = {"Tab", "Shift+Tab", "Return", "Klick woanders", "Alt+S", "Klick Speichern",
                               "Alt+A", "Alt+E"};
  return names[static_cast<int>(way)];
}
// Does it at the keyboard or with the mouse: `elsewhere` is the control a click away goes to.
inline void Leave(TWay way, ui::TControl& elsewhere, ui::TControl& save) {
  switch (way) {
    case TWay::kTab: Tab(); break;
    case TWay::kShiftTab: ShiftTab(); break;
    case TWay::kReturn: Return(); break;
    case TWay::kClickElsewhere: qtfe::MouseClick(elsewhere); break;
    case TWay::kAltSave: qtfe::PressAlt('s'); break;
    case TWay::kClickSave: qtfe::MouseClick(save); break;
    case TWay::kAltCancel: qtfe::PressAlt('a'); break;
    case TWay::kAltEnd: qtfe::PressAlt('e'); break;
  }
}

// A table row's cells as one text, "|" between them.
inline std::string JoinCells(const std::vector<std::string>& cells) {
  std::string s;
  for (std::size_t i = 0; i < cells.size(); ++i) s += (i == 0 ? "" : "|") + cells[i];
  return s;
}

// A click on the window's close box: the form decides there and then whether it goes, and any
// box its check brings comes up before this returns.
inline void CloseBox(ui::TForm& window) {
  if (auto* shown = dynamic_cast<QWidget*>(window.Peer())) shown->close();
}

}  // namespace kwtest

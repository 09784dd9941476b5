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
// the program's own) is noted and closed at once, unanswered, so that a row counts its messages
// without waiting for them.
class TBoxCounter {
 public:
  explicit TBoxCounter(const ui::TForm& window) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &window] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        if (box == last_) return;
        last_ = box;
        texts_.push_back(box->text().toStdString());
        box->done(QMessageBox::Abort);
        return;
      }
      const auto& stack = ui::Application().ModalStack();
      if (stack.empty() || stack.back() == &window || stack.back() == last_) return;
      ui::TForm* form = stack.back();
      last_ = form;
      texts_.push_back(std::string(form->ClassName()) + ": " + form->Caption());
      form->SetModalResult(ui::mrAbort);
    });
    timer_.start(5);
  }
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  QTimer timer_;
  const void* last_ = nullptr;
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
// open. Each row's outcome is compared as one line, so a failure names the row.
inline void RunKeyboardTable(ui::TForm& window, const std::vector<TKeyboardRow>& rows,
                             const std::function<std::string()>& stored, const std::function<void()>& leave) {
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
        TBoxCounter counter(window);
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
      }
      if (window.Showing()) leave();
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

// The ways a field is left or its window's buttons are reached, as the rows name them.
inline void Tab() { qtfe::TypeAtKeyboard("\t"); }
inline void ShiftTab() { qtfe::PressShiftTab(); }
inline void Return() { qtfe::TypeAtKeyboard("\r"); }
inline void Escape() { qtfe::TypeAtKeyboard("\x1b"); }

}  // namespace kwtest

// What the keyboard tables of the entry windows share: the ways a field is left or a window's data
// saved, cancelled or closed, and the messages that come up meanwhile, each answered with Return
// as soon as it has the keyboard and counted.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "platform/qt/front_end.h"
#include "platform/qt/qt_focus_test_support.h"
#include "platform/qt/qt_user.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"

namespace kwtest {

// The ways a user leaves a field: on to another control, or to save, cancel or close the window.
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
  // A close that the window refuses, then Alt+S.
  kRefusedCloseThenSave,
  // Shift+Tab, then Alt+S from the control reached.
  kShiftTabThenSave,
};

inline const char* LeaveName(TLeave leave) {
  switch (leave) {
    case TLeave::kTab:
      return "Tab";
    case TLeave::kShiftTab:
      return "Shift+Tab";
    case TLeave::kReturn:
      return "Return";
    case TLeave::kClickElsewhere:
      return "Klick woandershin";
    case TLeave::kAltS:
      return "Alt+S";
    case TLeave::kClickSave:
      return "Klick auf Speichern";
    case TLeave::kCancel:
      return "Alt+A";
    case TLeave::kClose:
      return "Alt+E";
    case TLeave::kClickClose:
      return "Klick auf Ende";
    case TLeave::kRefusedCloseThenSave:
      return "Ende verweigert, dann Alt+S";
    case TLeave::kShiftTabThenSave:
      return "Shift+Tab, dann Alt+S";
  }
  return "?";
}

// Leaves the focused field the way `leave` says, with real keys and clicks: `elsewhere` is the
// control a click elsewhere goes to, `save` and `close` are the window's "Speichern" and "Ende".
inline void Leave(TLeave leave, ui::TControl& elsewhere, ui::TControl& save, ui::TControl& close) {
  switch (leave) {
    case TLeave::kTab:
      qtfe::TypeAtKeyboard("\t");
      break;
    case TLeave::kShiftTab:
      qtfe::PressShiftTab();
      break;
    case TLeave::kReturn:
      qtfe::TypeAtKeyboard("\r");
      break;
    case TLeave::kClickElsewhere:
      EXPECT_TRUE(qtfe::MouseClick(elsewhere));
      break;
    case TLeave::kAltS:
      qtfe::PressAlt('s');
      break;
    case TLeave::kClickSave:
      EXPECT_TRUE(qtfe::MouseClick(save));
      break;
    case TLeave::kCancel:
      qtfe::PressAlt('a');
      break;
    case TLeave::kClose:
      qtfe::PressAlt('e');
      break;
    case TLeave::kClickClose:
      EXPECT_TRUE(qtfe::MouseClick(close));
      break;
    case TLeave::kRefusedCloseThenSave:
      EXPECT_TRUE(qtfe::MouseClick(close));
      qtfe::PressAlt('s');
      break;
    case TLeave::kShiftTabThenSave:
      qtfe::PressShiftTab();
      qtfe::PressAlt('s');
      break;
  }
}

// The control that has the keyboard once `window` has it back (after a message, say; at most a
// few seconds), by name; "(keines)" when none has.
inline std::string FocusName(const ui::TForm& window) {
  auto* widget = dynamic_cast<QWidget*>(window.Peer());
  for (QDeadlineTimer deadline(3000); widget && widget->isVisible() &&
                                      QApplication::activeWindow() != widget &&
                                      !deadline.hasExpired();)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  const ui::TControl* focus = qtfe::FocusedControl();
  return focus ? focus->Name() : "(keines)";
}

// The control that has the keyboard, by name; "(keines)" when none has.
inline std::string FocusName() {
  const ui::TControl* focus = qtfe::FocusedControl();
  return focus ? focus->Name() : "(keines)";
}

// Shows `window` modally, opened from `opener` as a menu opens it (the opener has the keyboard
// first, as the user clicked there), and runs `steps` once the window has the keyboard.
inline void OpenFrom(ui::TForm& opener, ui::TForm& window, std::function<void()> steps) {
  auto* opening = dynamic_cast<QWidget*>(opener.Peer());
  if (opening) opening->activateWindow();
  for (QDeadlineTimer deadline(10000);
       opening && QApplication::activeWindow() != opening && !deadline.hasExpired();)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  qtfe::WhenShown(window, std::move(steps));
  window.ShowModal();
}

// While it lives, every message shown (the program's own box `box` and the platform's) is noted
// and answered with Return once it has the keyboard.
class TMessageAnswers : public QObject {
 public:
  explicit TMessageAnswers(kw::TFNR& box) : box_(box) { qApp->installEventFilter(this); }
  ~TMessageAnswers() override { qApp->removeEventFilter(this); }
  TMessageAnswers(const TMessageAnswers&) = delete;
  TMessageAnswers& operator=(const TMessageAnswers&) = delete;

  const std::vector<std::string>& Texts() const { return texts_; }
  void Clear() { texts_.clear(); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow()) return false;
    if (auto* message = qobject_cast<QMessageBox*>(widget)) {
      texts_.push_back(message->text().toStdString());
    } else if (widget == dynamic_cast<QWidget*>(box_.Peer())) {
      texts_.push_back(box_.MNR.Text());
    } else {
      return false;
    }
    Answer(widget);
    return false;
  }

 private:
  // The program's box is answered once it is the topmost modal window and has the keyboard, the
  // platform's once it has the keyboard.
  void Answer(QWidget* window) {
    if (window == dynamic_cast<QWidget*>(box_.Peer())) {
      qtfe::WhenShown(box_, [] { qtfe::TypeAtKeyboard("\r"); });
      return;
    }
    QTimer::singleShot(10, [this, window] {
      if (!window->isVisible()) return;
      if (QApplication::activeWindow() != window) {
        window->activateWindow();
        Answer(window);
        return;
      }
      qtfe::TypeAtKeyboard("\r");
    });
  }

  kw::TFNR& box_;
  std::vector<std::string> texts_;
};

// One Qt front end for a table's rows, every message answered: the tested window is opened from a
// window of its own as often as the rows need, and no window may be left for the watch to close.
class TTableShow {
 public:
  explicit TTableShow(kw::TFNR& box) : answers_(box) { opener_.Show(); }
  ~TTableShow() {
    EXPECT_EQ(watch_.Closed(), std::vector<std::string>{});
    opener_.Hide();
  }
  TTableShow(const TTableShow&) = delete;
  TTableShow& operator=(const TTableShow&) = delete;

  TMessageAnswers& Answers() { return answers_; }
  // Opens `window` modally and runs `steps` once it has the keyboard; returns when it is closed.
  void Open(ui::TForm& window, std::function<void()> steps) {
    OpenFrom(opener_, window, std::move(steps));
  }

 private:
  qtfe::TQtFrontEnd front_end_;
  qtfe::TModalWatch watch_{10000};
  TMessageAnswers answers_;
  TOpeningWindow opener_;
};

}  // namespace kwtest

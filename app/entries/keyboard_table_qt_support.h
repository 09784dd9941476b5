// What the keyboard tables of the entry windows share: the ways a field is left or a window's data
// saved, cancelled or closed, and the messages that come up meanwhile, each answered with Return
// as soon as it has the keyboard and counted.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "app/core/message_box.h"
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
  // A close that the window refuses, then Alt+S.
  kRefusedCloseThenSave,
  // Shift+Tab, then Alt+S from the control reached.
  kShiftTabThenSave,
};

inline const char* LeaveName(TLeave leave) {
  switch (leave) {
    case TLeave::kTab: return "Tab";
    case TLeave::kShiftTab: return "Shift+Tab";
    case TLeave::kReturn: return "Return";
    case TLeave::kClickElsewhere: return "Klick woandershin";
    case TLeave::kAltS: return "Alt+S";
    case TLeave::kClickSave: return "Klick auf Speichern";
    case TLeave::kCancel: return "Abbrechen";
    case TLeave::kClose: return "Ende";
    case TLeave::kRefusedCloseThenSave: return "Ende verweigert, dann Alt+S";
    case TLeave::kShiftTabThenSave: return "Shift+Tab, dann Alt+S";
  }
  return "?";
}

// The control that has the keyboard once `window` has it back (after a message, say; at most a
// few seconds), by name; "(keines)" when none has.
inline std::string FocusName(const ui::TForm& window) {
  auto* widget = dynamic_cast<QWidget*>(window.Peer());
  for (QDeadlineTimer deadline(3000); widget && widget->isVisible() && QApplication::activeWindow() != widget &&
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

}  // namespace kwtest

#include "platform/qt/key_hold.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

#include "platform/ui/application.h"

namespace qtfe {

namespace {

// The physical key: its scan code where the window system gives one (Shift let go before the key
// changes the key code of its release, never the scan code), else Qt's key code.
std::int64_t KeyId(const QKeyEvent* event) {
  if (const quint32 scan = event->nativeScanCode(); scan != 0)
    return (std::int64_t{1} << 32) | scan;
  return event->key();
}

// The press being handed on now that KeyHold knew as a repeat although Qt did not mark it.
const QEvent* unmarked_repeat = nullptr;
ulong unmarked_repeat_at = 0;

// Whether a press, come to `widget`, presses a button where Qt handles it: a button's shortcut
// (an Alt combination, which never types), a focused button's own keys, a dialog's Return or Esc
// (its default or escape button). The program's windows take Return and Esc from their fields
// before the window hears them, and hand them to the form.
bool PressesButton(const QKeyEvent* event, const QWidget* widget) {
  const int key = event->key();
  if (IsAltCombination(event)) {
    const QString text = event->text();
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z) ||
           (!text.isEmpty() && text[0].isPrint());
  }
  const bool return_key = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (qobject_cast<const QAbstractButton*>(widget)) return return_key || key == Qt::Key_Space || key == Qt::Key_Select;
  if (qobject_cast<const QDialog*>(widget)) return return_key || key == Qt::Key_Escape;
  return false;
}

}  // namespace

bool IsAltCombination(const QKeyEvent* event) {
  const Qt::KeyboardModifiers m = event->modifiers();
  return (m & Qt::AltModifier) && !(m & Qt::ControlModifier);
}

bool IsAutoRepeat(const QKeyEvent* event) {
  return event->isAutoRepeat() || (event == unmarked_repeat && event->timestamp() == unmarked_repeat_at);
}

KeyHold::KeyHold() {
  QCoreApplication::instance()->installEventFilter(this);
}

KeyHold::~KeyHold() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool KeyHold::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return false;
  // Each key event reaches a window's own widgets after the window system's window: it is judged
  // there, where the window it came to is known.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  auto* key_event = static_cast<QKeyEvent*>(event);
  if (!Swallow(key_event, widget)) return false;
  // Taken: no widget, no shortcut and no parent hears it.
  key_event->accept();
  return true;
}

bool KeyHold::Swallow(QKeyEvent* event, QWidget* widget) {
  QWidget* window = widget->window();
  const std::int64_t id = KeyId(event);
  const std::uint64_t takeovers = ui::Application().KeyboardTakeovers();
  const bool press = event->type() != QEvent::KeyRelease;
  const ulong at = event->timestamp();
  auto it = held_.find(id);
  // The window system repeats a held key as a release and a press at the same moment. Qt marks
  // the two as a repeat only when it has both at hand; else they come as the key let go and
  // pressed anew, and the press is known by the moment it shares with the release.
  const bool repeat =
      event->isAutoRepeat() || (it != held_.end() && at != 0 && at == it->second.released_at);
  unmarked_repeat = press && repeat && !event->isAutoRepeat() ? event : nullptr;
  unmarked_repeat_at = at;
  if (press && !repeat) {
    // A key going down: it belongs to this window. The same press handed on to a parent widget,
    // or a shortcut's look at it followed by the press, keeps the hold it began.
    if (it == held_.end() || it->second.press != event || it->second.pressed_at != at)
      held_[id] = THeld{window, takeovers, event, at, false, 0};
    return false;
  }
  if (it == held_.end()) return true;  // it went down before any window of ours had the keyboard
  THeld& held = it->second;
  if (held.window != window || held.takeovers != takeovers) held.spent = true;
  if (!press && !event->isAutoRepeat()) {
    held.press = nullptr;  // the next press is a new one, wherever Qt puts its event
    held.released_at = at;
  }
  return held.spent || (press && PressesButton(event, widget));
}

}  // namespace qtfe

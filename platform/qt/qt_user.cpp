#include "platform/qt/qt_user.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <algorithm>
#include <QMouseEvent>
#include <QTimer>

#include "platform/qt/control_peers.h"
#include "platform/qt/form_window.h"
#include "platform/ui/application.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"

namespace qtfe {

namespace {

QWidget* WidgetOf(const ui::TControl& control) {
  auto* peer = dynamic_cast<ControlPeer*>(control.Peer());
  return peer ? peer->Widget() : nullptr;
}

// Where a key goes: the focused widget, else the active window.
QWidget* KeyboardTarget() {
  if (QWidget* w = QApplication::focusWidget()) return w;
  return QApplication::activeWindow();
}

void SendKey(QEvent::Type type, int key, const QString& text) {
  QWidget* target = KeyboardTarget();
  if (!target) return;
  QKeyEvent event(type, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &event);
}

}  // namespace

void TypeAtKeyboard(const std::string& keys) {
  for (char32_t ch : QString::fromStdString(keys).toUcs4()) {
    int key = 0;
    if (ch == U'\r') {
      key = Qt::Key_Return;
    } else if (ch == U'\t') {
      key = Qt::Key_Tab;
    } else if (ch >= U'a' && ch <= U'z') {
      key = Qt::Key_A + static_cast<int>(ch - U'a');
    } else {
      key = static_cast<int>(QChar::toUpper(ch));
    }
    const QString text = QString::fromUcs4(&ch, 1);
    SendKey(QEvent::KeyPress, key, text);
    SendKey(QEvent::KeyRelease, key, text);
  }
}

const ui::TControl* FocusedControl() {
  QWidget* focus = QApplication::focusWidget();
  auto* window = focus ? dynamic_cast<FormWindow*>(focus->window()) : nullptr;
  ControlPeer* peer = window ? window->PeerOf(focus) : nullptr;
  return peer ? peer->Control() : nullptr;
}

TModalWatch::TModalWatch(int interval_ms) : timer_(std::make_unique<QTimer>()) {
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    // A platform message box first: it runs above the program's windows.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      closed_.push_back("Meldung: " + box->text().toStdString());
      box->done(QMessageBox::Abort);
      return;
    }
    const auto& stack = ui::Application().ModalStack();
    if (stack.empty()) return;
    ui::TForm* top = stack.back();
    closed_.push_back(std::string(top->ClassName()) + ": " + top->Caption());
    top->SetModalResult(ui::mrAbort);
  });
  timer_->start(interval_ms);
}

TModalWatch::~TModalWatch() = default;

void Soon(std::function<void()> steps) { QTimer::singleShot(0, std::move(steps)); }

void WhenShown(const ui::TForm& form, std::function<void()> steps) {
  QTimer::singleShot(10, [&form, steps = std::move(steps)]() mutable {
    const auto& stack = ui::Application().ModalStack();
    auto* window = dynamic_cast<QWidget*>(form.Peer());
    const bool on_top = !stack.empty() && stack.back() == &form && window && window->isVisible();
    // The window on top has the keyboard, as a desktop gives it to a window just opened.
    if (on_top && QApplication::activeWindow() != window) window->activateWindow();
    if (on_top && QApplication::activeWindow() == window)
      steps();
    else
      WhenShown(form, std::move(steps));
  });
}

bool MouseClick(ui::TControl& control) {
  QWidget* widget = WidgetOf(control);
  if (!widget) return false;
  // A check box or radio button takes clicks on its mark and caption only, which sit at its left.
  QPointF local = QRectF(widget->rect()).center();
  if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) local.setX(std::min(6.0, local.x()));
  const QPointF global = widget->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
  return true;
}

bool WidgetChecked(const ui::TControl& control) {
  auto* button = qobject_cast<QAbstractButton*>(WidgetOf(control));
  return button && button->isChecked();
}

std::string WidgetText(const ui::TControl& control) {
  QWidget* widget = WidgetOf(control);
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
  return {};
}

int WidgetTop(const ui::TControl& control) {
  QWidget* widget = WidgetOf(control);
  if (!widget) return -1;
  // Where the widget stands once the layouts have taken the last changes (each nested layout
  // asks its parent's in turn).
  for (int level = 0; level < 8; ++level) QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  return widget->mapTo(widget->window(), QPoint(0, 0)).y();
}

}  // namespace qtfe

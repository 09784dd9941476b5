#include "platform/qt/qt_user.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableWidget>
#include <algorithm>
#include <QMouseEvent>
#include <QTimer>

#if __has_include(<QTest>)
#include <QTest>
#define KW_QT_HAVE_QTEST 1
#else
#define KW_QT_HAVE_QTEST 0
#endif

#include "platform/qt/control_peers.h"
#include "platform/qt/form_window.h"
#include "platform/qt/front_end.h"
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

void ClickKey(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = KeyboardTarget();
  if (!target) return;
#if KW_QT_HAVE_QTEST
  QTest::sendKeyEvent(QTest::Press, target, key, text, modifiers);
  // The press may have moved the focus or closed the window: the key comes up where it is now.
  if (QWidget* now = KeyboardTarget()) QTest::sendKeyEvent(QTest::Release, now, key, text, modifiers);
#else
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  if (QWidget* now = KeyboardTarget()) {
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(now, &release);
  }
#endif
}

// A left mouse button pressed and released at `local` in `widget`.
void ClickAt(QWidget* widget, QPointF local) {
  const QPointF global = widget->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

}  // namespace

void TypeAtKeyboard(const std::string& keys) {
  for (char32_t ch : QString::fromStdString(keys).toUcs4()) {
    Qt::Key key;
    QString text = QString::fromUcs4(&ch, 1);
    if (ch == U'\r') {
      key = Qt::Key_Return;
    } else if (ch == U'\t') {
      key = Qt::Key_Tab;
    } else if (ch == U'\x1b') {
      key = Qt::Key_Escape;
    } else if (ch >= U'a' && ch <= U'z') {
      key = static_cast<Qt::Key>(Qt::Key_A + static_cast<int>(ch - U'a'));
    } else {
      key = static_cast<Qt::Key>(QChar::toUpper(ch));
    }
    ClickKey(key, text);
  }
}

void PressAlt(char letter) {
  const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  ClickKey(static_cast<Qt::Key>(Qt::Key_A + (upper - 'A')), QString(QChar(letter)), Qt::AltModifier);
}

std::string SelectedWidgetText(const ui::TControl& control) {
  auto* edit = qobject_cast<QLineEdit*>(WidgetOf(control));
  return edit ? edit->selectedText().toStdString() : std::string();
}

int WidgetCaret(const ui::TControl& control) {
  auto* edit = qobject_cast<QLineEdit*>(WidgetOf(control));
  return edit ? edit->cursorPosition() : -1;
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
  ClickAt(widget, local);
  return true;
}

bool MouseClickCell(ui::TControl& grid, int col, int row) {
  auto* table = qobject_cast<QTableWidget*>(WidgetOf(grid));
  QTableWidgetItem* item = table ? table->item(row, col) : nullptr;
  if (!item) return false;
  const QRect cell = table->visualItemRect(item);
  if (!cell.isValid() || !table->viewport()->rect().contains(cell.center())) return false;
  ClickAt(table->viewport(), QRectF(cell).center());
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

std::vector<std::string> ShowAndRun(ui::TForm& form, std::function<void()> steps, int watch_ms) {
  TQtFrontEnd front_end;
  TModalWatch watch(watch_ms);
  WhenShown(form, std::move(steps));
  form.ShowModal();
  return watch.Closed();
}

}  // namespace qtfe

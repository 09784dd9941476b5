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
#include <QTableWidget>
#include <QTimer>
#include <cctype>

#include "platform/qt/control_peers.h"
#include "platform/qt/form_window.h"
#include "platform/ui/application.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"
#include "platform/ui/string_grid.h"

// Qt's own way into its shortcut map, as its test library takes it: a key is offered to the
// shortcuts first, as the window system's keys are.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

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

void SendKey(QEvent::Type type, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = KeyboardTarget();
  if (!target) return;
  QKeyEvent event(type, key, modifiers, text);
  QApplication::sendEvent(target, &event);
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// The table of a string grid and the middle of one of its cells, in its viewport's coordinates.
QTableWidget* TableOf(const ui::TStringGrid& grid) { return qobject_cast<QTableWidget*>(WidgetOf(grid)); }
QPoint CellCentre(const QTableWidget& table, int col, int row) {
  return table.visualRect(table.model()->index(row, col)).center();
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

bool MouseClickCell(ui::TStringGrid& grid, int col, int row) {
  QTableWidget* table = TableOf(grid);
  if (!table) return false;
  const QPoint at = CellCentre(*table, col, row);
  SendMouse(table->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  SendMouse(table->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  return true;
}

bool MouseDragCell(ui::TStringGrid& grid, int from_col, int from_row, int to_col, int to_row) {
  QTableWidget* table = TableOf(grid);
  if (!table) return false;
  const QPoint from = CellCentre(*table, from_col, from_row);
  const QPoint to = CellCentre(*table, to_col, to_row);
  SendMouse(table->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(table->viewport(), QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  SendMouse(table->viewport(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  SendMouse(table->viewport(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  return true;
}

void PressAltKey(char letter) {
  QWidget* target = KeyboardTarget();
  if (!target) return;
  const int key = Qt::Key_A + (std::toupper(static_cast<unsigned char>(letter)) - 'A');
  const QString text(QChar::fromLatin1(letter));
  if (qt_sendShortcutOverrideEvent(target, 0, key, Qt::AltModifier, text, false, 1)) return;
  SendKey(QEvent::KeyPress, key, text, Qt::AltModifier);
  SendKey(QEvent::KeyRelease, key, text, Qt::AltModifier);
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

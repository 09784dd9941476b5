#include "platform/qt/qt_user.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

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
#include "platform/ui/string_grid.h"

#if !KW_QT_HAVE_QTEST
// Qt's own way into its shortcut map, as its test library takes it: a key is offered to the
// shortcuts first, as the window system's keys are.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);
#endif

namespace qtfe {

namespace {

// Counts the keys and mouse events this driver has sent: a watch takes a window that saw one
// since its last look as still being worked in.
std::uint64_t sent_inputs = 0;

QWidget* WidgetOf(const ui::TControl& control) {
  auto* peer = dynamic_cast<ControlPeer*>(control.Peer());
  return peer ? peer->Widget() : nullptr;
}

// Where a key goes: the focused widget, else the active window. A key comes after what the
// window system has queued before it (a window handed the keyboard when another one closed).
QWidget* KeyboardTarget() {
  if (!QApplication::activeWindow()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (QWidget* w = QApplication::focusWidget()) return w;
  return QApplication::activeWindow();
}

void ClickKey(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = KeyboardTarget();
  if (!target) return;
  ++sent_inputs;
#if KW_QT_HAVE_QTEST
  QTest::sendKeyEvent(QTest::Press, target, key, text, modifiers);
  // The press may have moved the focus or closed the window: the key comes up where it is now.
  if (QWidget* now = KeyboardTarget()) QTest::sendKeyEvent(QTest::Release, now, key, text, modifiers);
#else
  // The shortcuts are offered the key first, as the window system's keys are.
  if (qt_sendShortcutOverrideEvent(target, 0, key, modifiers, text, false, 1)) return;
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  if (QWidget* now = KeyboardTarget()) {
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(now, &release);
  }
#endif
}

// One key event of a key held down (a press or a release, marked as the window system's repeat or
// not) to `target`, at the moment `at`; a press is offered to the shortcuts first, as at the keyboard.
void SendKeyEvent(QWidget* target, bool press, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers,
                  bool autorep, ulong at) {
  ++sent_inputs;
  QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, text, autorep);
  event.setTimestamp(at);
  // Sent, not spontaneous: Qt offers a press to the shortcuts itself.
  QApplication::sendEvent(target, &event);
}

// The key of a character typed at the keyboard ("\r" Return, "\t" Tab, "\x1b" Esc).
Qt::Key KeyOfTyped(char32_t ch) {
  if (ch == U'\r') return Qt::Key_Return;
  if (ch == U'\t') return Qt::Key_Tab;
  if (ch == U'\x1b') return Qt::Key_Escape;
  if (ch >= U'a' && ch <= U'z') return static_cast<Qt::Key>(Qt::Key_A + static_cast<int>(ch - U'a'));
  return static_cast<Qt::Key>(QChar::toUpper(ch));
}

// A key held down, between its press and its release.
struct THold {
  Qt::Key key;
  QString text;
  Qt::KeyboardModifiers modifiers;
  int repeats;
  std::function<void()> after_release;
  ulong at;      // the moment of the press; each repeat comes a moment later
  int sent = 0;  // repeats sent so far
  bool done = false;
  QDeadlineTimer settle{10000};
};

// The moments of the keys held down: later than any before, as the window system's clock.
ulong NextMoment() {
  static ulong moment = 1000;
  return ++moment;
}

// The hold's next event, from the event loop: a repeat, or at last the release. It waits until a
// modal window that came up has the keyboard, as the window system sends its repeats there then.
// The repeats come as Qt hands them on: marked as repeats, or, every other one, as a release and a
// press of one moment, unmarked, as Qt passes a repeat on whose press it had not yet received.
void HoldStep(const std::shared_ptr<THold>& hold) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && QApplication::activeWindow() != modal && !hold->settle.hasExpired()) {
    QTimer::singleShot(10, [hold] { HoldStep(hold); });
    return;
  }
  const ulong at = NextMoment();
  if (hold->sent < hold->repeats) {
    const bool marked = hold->sent % 2 == 1;
    ++hold->sent;
    if (QWidget* target = KeyboardTarget())
      SendKeyEvent(target, false, hold->key, hold->text, hold->modifiers, marked, at);
    if (QWidget* target = KeyboardTarget())
      SendKeyEvent(target, true, hold->key, hold->text, hold->modifiers, marked, at);
    QTimer::singleShot(0, [hold] { HoldStep(hold); });
    return;
  }
  if (QWidget* target = KeyboardTarget()) SendKeyEvent(target, false, hold->key, hold->text, hold->modifiers, false, at);
  hold->done = true;
  hold->after_release();
}

void SendMouse(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons held) {
  ++sent_inputs;
  QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// A left mouse button pressed and released at `local` in `widget`.
void ClickAt(QWidget* widget, QPointF local) {
  SendMouse(widget, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
}

// The middle of a grid's cell in its table's viewport; nothing when the grid has no table or the
// cell is not in view.
std::optional<QPointF> CellCentre(const ui::TControl& grid, int col, int row, QTableWidget** table_out) {
  auto* table = qobject_cast<QTableWidget*>(WidgetOf(grid));
  if (!table) return std::nullopt;
  const QRect cell = table->visualRect(table->model()->index(row, col));
  if (!cell.isValid() || !table->viewport()->rect().contains(cell.center())) return std::nullopt;
  *table_out = table;
  return QRectF(cell).center();
}

// Holds the key down: its press now, its repeats and release from the event loop (HoldStep).
void HoldKey(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers, int repeats,
             std::function<void()> after_release) {
  auto hold = std::make_shared<THold>(THold{key, text, modifiers, repeats, std::move(after_release), NextMoment()});
  QTimer::singleShot(0, [hold] { HoldStep(hold); });
  if (QWidget* target = KeyboardTarget()) SendKeyEvent(target, true, hold->key, hold->text, modifiers, false, hold->at);
  while (!hold->done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

// The key of a letter pressed with Alt.
Qt::Key AltKey(char letter) {
  const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  return static_cast<Qt::Key>(Qt::Key_A + (upper - 'A'));
}

Qt::Key ArrowKey(TArrow arrow) {
  static constexpr Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
  return keys[static_cast<int>(arrow)];
}

}  // namespace

void TypeAtKeyboard(const std::string& keys) {
  for (char32_t ch : QString::fromStdString(keys).toUcs4()) ClickKey(KeyOfTyped(ch), QString::fromUcs4(&ch, 1));
}

void HoldAtKeyboard(const std::string& key, int repeats, std::function<void()> after_release) {
  const std::u32string keys = QString::fromStdString(key).toStdU32String();
  if (keys.empty()) return;
  const char32_t ch = keys.front();
  HoldKey(KeyOfTyped(ch), QString::fromUcs4(&ch, 1), Qt::NoModifier, repeats, std::move(after_release));
}

void HoldAltAtKeyboard(char letter, int repeats, std::function<void()> after_release) {
  HoldKey(AltKey(letter), QString(QChar(letter)), Qt::AltModifier, repeats, std::move(after_release));
}

void HoldArrowAtKeyboard(TArrow arrow, int repeats, std::function<void()> after_release) {
  HoldKey(ArrowKey(arrow), QString(), Qt::NoModifier, repeats, std::move(after_release));
}

void PressAlt(char letter) { ClickKey(AltKey(letter), QString(QChar(letter)), Qt::AltModifier); }

void PressShiftTab() { ClickKey(Qt::Key_Backtab, QString(), Qt::ShiftModifier); }

void PressArrow(TArrow arrow) { ClickKey(ArrowKey(arrow), QString()); }

void TypeWithAltGr(const std::string& character) {
  const QString text = QString::fromStdString(character);
  if (text.isEmpty()) return;
  ClickKey(static_cast<Qt::Key>(text[0].unicode()), text, Qt::ControlModifier | Qt::AltModifier);
}

std::string SelectedWidgetText(const ui::TControl& control) {
  auto* edit = qobject_cast<QLineEdit*>(WidgetOf(control));
  return edit ? edit->selectedText().toStdString() : std::string();
}

int WidgetCaret(const ui::TControl& control) {
  auto* edit = qobject_cast<QLineEdit*>(WidgetOf(control));
  return edit ? edit->cursorPosition() : -1;
}

void FocusControl(ui::TControl& control) {
  RunUserEvent([&] { control.SetFocus(); });
  if (auto* window = dynamic_cast<FormWindow*>(control.ParentForm() ? control.ParentForm()->Peer() : nullptr))
    window->SyncFocus();
}

const ui::TControl* FocusedControl() {
  QWidget* focus = QApplication::focusWidget();
  auto* window = focus ? dynamic_cast<FormWindow*>(focus->window()) : nullptr;
  ControlPeer* peer = window ? window->PeerOf(focus) : nullptr;
  return peer ? peer->Control() : nullptr;
}

void WhenMessageShown(std::function<void()> steps) {
  QTimer::singleShot(10, [steps = std::move(steps)]() mutable {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box && box->isVisible() && QApplication::activeWindow() != box) box->activateWindow();
    if (box && box->isVisible() && QApplication::activeWindow() == box)
      steps();
    else
      WhenMessageShown(std::move(steps));
  });
}

std::string ShownMessageText() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  return box && box->isVisible() ? box->text().toStdString() : std::string();
}

TModalWatch::TModalWatch(int interval_ms) : timer_(std::make_unique<QTimer>()) {
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    // A platform message box or dialog (a file, font or print dialog) first: it runs above the
    // program's windows.
    QWidget* modal = QApplication::activeModalWidget();
    auto* box = qobject_cast<QMessageBox*>(modal);
    auto* dialog = box ? nullptr : qobject_cast<QDialog*>(modal);
    const auto& stack = ui::Application().ModalStack();
    for (const ui::TForm* form : stack)
      if (dialog && dynamic_cast<QWidget*>(form->Peer()) == dialog) dialog = nullptr;
    const void* top = box      ? static_cast<const void*>(box)
                      : dialog ? static_cast<const void*>(dialog)
                      : stack.empty() ? nullptr
                                      : stack.back();
    // Only a window left alone since the last look is closed: one that came up since, or that
    // took the test's keys or clicks meanwhile, is being worked in, however slow the machine.
    const bool still = top && top == last_top_ && sent_inputs == last_inputs_;
    last_top_ = top;
    last_inputs_ = sent_inputs;
    if (!still) return;
    last_top_ = nullptr;
    if (box) {
      closed_.push_back("Meldung: " + box->text().toStdString());
      box->done(QMessageBox::Abort);
      return;
    }
    if (dialog) {
      closed_.push_back("Dialog: " + dialog->windowTitle().toStdString());
      dialog->reject();
      return;
    }
    ui::TForm* form = stack.back();
    closed_.push_back(std::string(form->ClassName()) + ": " + form->Caption());
    form->SetModalResult(ui::mrAbort);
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
  QTableWidget* table = nullptr;
  const std::optional<QPointF> at = CellCentre(grid, col, row, &table);
  if (!at) return false;
  ClickAt(table->viewport(), *at);
  return true;
}

bool MouseDragCell(ui::TControl& grid, int from_col, int from_row, int to_col, int to_row) {
  QTableWidget* table = nullptr;
  const std::optional<QPointF> from = CellCentre(grid, from_col, from_row, &table);
  const std::optional<QPointF> to = CellCentre(grid, to_col, to_row, &table);
  if (!from || !to) return false;
  QWidget* viewport = table->viewport();
  SendMouse(viewport, QEvent::MouseButtonPress, *from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(viewport, QEvent::MouseMove, (*from + *to) / 2, Qt::NoButton, Qt::LeftButton);
  SendMouse(viewport, QEvent::MouseMove, *to, Qt::NoButton, Qt::LeftButton);
  SendMouse(viewport, QEvent::MouseButtonRelease, *to, Qt::LeftButton, Qt::NoButton);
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

std::vector<std::string> ShowAndRun(ui::TForm& form, std::function<void()> steps, int watch_ms) {
  TQtFrontEnd front_end;
  TModalWatch watch(watch_ms);
  WhenShown(form, std::move(steps));
  form.ShowModal();
  return watch.Closed();
}

}  // namespace qtfe

#include "platform/qt/form_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcutEvent>
#include <map>

#include "platform/qt/key_hold.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace qtfe {

namespace {

// Width and Height of a form are its outer size on the classic desktop: frame and title
// bar take this much of it.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 27;

ui::TShiftState ShiftOf(const QKeyEvent* e) {
  return ui::TShiftState{(e->modifiers() & Qt::ShiftModifier) != 0, (e->modifiers() & Qt::ControlModifier) != 0,
                         (e->modifiers() & Qt::AltModifier) != 0};
}

// The printable text a key types into a field: none with Ctrl alone or in an Alt combination.
QString TypedText(const QKeyEvent* e) {
  const QString text = e->text();
  const Qt::KeyboardModifiers m = e->modifiers();
  const bool ctrl_only = (m & Qt::ControlModifier) && !(m & Qt::AltModifier);
  if (text.isEmpty() || !text[0].isPrint() || ctrl_only || IsAltCombination(e)) return {};
  return text;
}

// The letter of a key pressed with Alt, as the key code the window's shortcuts go by; 0 for others.
std::uint16_t AltLetter(const QKeyEvent* e) {
  if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) return static_cast<std::uint16_t>('A' + (e->key() - Qt::Key_A));
  const QString text = e->text();
  return text.size() == 1 ? ui::KeyOfChar(text[0].toLower().unicode()) : 0;
}

// A key pressed in the form: a held key's repeats press none of its buttons.
void PressKeyIn(ui::TForm& form, const QKeyEvent* event, std::uint16_t key, ui::TShiftState shift) {
  if (IsAutoRepeat(event))
    form.RepeatKey(key, shift);
  else
    form.PressKey(key, shift);
}

bool TakesTypedText(const ui::TControl* c) {
  return dynamic_cast<const ui::TCustomEdit*>(c) || dynamic_cast<const ui::TStringGrid*>(c);
}

// Controls whose rows or items the arrow keys move through in the model.
bool NavigatesByKeys(const ui::TControl* c) {
  return dynamic_cast<const ui::TDBGrid*>(c) || dynamic_cast<const ui::TStringGrid*>(c) ||
         dynamic_cast<const ui::TListBox*>(c);
}

}  // namespace

void RunUserEvent(const std::function<void()>& action) {
  try {
    action();
  } catch (const rtl::Exception& e) {
    ui::Application().HandleException(e);
  }
  ui::Application().Host().AfterEvent();
}

FormWindow::FormWindow(ui::TForm& form) : QDialog(nullptr), form_(&form) {
  setObjectName(QString::fromStdString(form.Name()));
  LayoutChildren(form, *this, this);
  form.SetPeer(this);
  Sync();
}

FormWindow::~FormWindow() {
  if (form_ && form_->Peer() == this) form_->SetPeer(nullptr);
  peers_.clear();
}

void FormWindow::AddPeer(std::unique_ptr<ControlPeer> peer) {
  peer->Widget()->installEventFilter(this);
  peers_.push_back(std::move(peer));
}

ControlPeer* FormWindow::PeerOf(const QWidget* widget) const {
  for (const QWidget* w = widget; w && w != this; w = w->parentWidget()) {
    for (const auto& p : peers_)
      if (p->Widget() == w) return p.get();
  }
  return nullptr;
}

ControlPeer* FormWindow::PeerOf(const ui::TControl* control) const {
  for (const auto& p : peers_)
    if (p->Control() == control) return p.get();
  return nullptr;
}

void FormWindow::Sync() {
  if (!form_) return;
  setWindowTitle(QString::fromStdString(form_->Caption()));
  QPalette p = palette();
  p.setColor(QPalette::Window, ToQColor(form_->Color()));
  setPalette(p);
  setAutoFillBackground(true);
  setFont(ToQFont(form_->Font()));
  if (form_->Width() > 0 && form_->Height() > 0)
    resize(std::max(80, form_->Width() - kFrameWidth), std::max(40, form_->Height() - kFrameHeight));
  if (isVisible() && !positioned_) Centre();
  if (!form_->Showing() && isVisible()) hide();
}

void FormWindow::Centre() {
  positioned_ = true;
  if (form_->Position() == ui::poDesigned) return;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - rect().center());
  }
}

void FormWindow::SyncFocus() {
  if (!form_ || !form_->Showing()) return;
  // The focused button shows its mark however the focus came to it, as on the classic desktop.
  setAttribute(Qt::WA_KeyboardFocusChange);
  if (ControlPeer* peer = PeerOf(form_->ActiveControl())) {
    // Also while the window is hidden or inactive: Qt hands the focus to this widget when the
    // window gets the keyboard, not to the one that had it at the last showing.
    if (!peer->Widget()->hasFocus()) peer->Widget()->setFocus(Qt::OtherFocusReason);
  }
}

void FormWindow::TakeFocusFrom(QWidget* leaving) {
  QWidget* focus = focusWidget();
  if (!focus || (focus != leaving && !leaving->isAncestorOf(focus))) return;
  QWidget* target = this;
  if (ControlPeer* peer = form_ ? PeerOf(form_->ActiveControl()) : nullptr) {
    QWidget* w = peer->Widget();
    if (w != leaving && !leaving->isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled()) target = w;
  }
  target->setFocus(Qt::OtherFocusReason);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // The close box is the form's Close; the form decides whether the window goes.
  event->ignore();
  if (!form_) return;
  ui::TForm* form = form_;
  RunUserEvent([form] { form->Close(); });
}

void FormWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The window getting the keyboard puts Qt's focus where the form has it, also when Qt last had
  // it on the window itself (its field was disabled or hidden while another window was on top).
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) SyncFocus();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  if (!form_) return;
  ui::TForm* form = form_;
  std::uint16_t key = 0;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: key = ui::VK_RETURN; break;
    case Qt::Key_Escape: key = ui::VK_ESCAPE; break;
    default: QDialog::keyPressEvent(event); return;
  }
  RunUserEvent([&] { PressKeyIn(*form, event, key, ShiftOf(event)); });
  SyncFocus();
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  if (!form_) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  ControlPeer* peer = widget ? PeerOf(widget) : nullptr;
  if (!peer || !peer->Control()) return false;
  ui::TForm* form = form_;
  ui::TControl* control = peer->Control();
  if (event->type() == QEvent::Resize) {
    peer->Resized();
    return false;
  }
  // A disabled control takes no click: Qt passes the mouse through its filters all the same.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
      event->type() == QEvent::MouseButtonDblClick) {
    if (!widget->isEnabled() || !control->EnabledInTree()) return false;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    peer->NoteMousePress();
    return false;
  }
  // An edit field is clicked when the mouse comes up on it (a field picked by mouse, such as a
  // prize's short name), once its press has taken the focus; an OnExit that kept the focus
  // elsewhere stops the click, as it does for a button.
  if (event->type() == QEvent::MouseButtonRelease && watched == peer->Widget() &&
      dynamic_cast<ui::TCustomEdit*>(control) != nullptr && peer->TakeMousePress()) {
    if (!peer->FocusTakenSincePress())
      RunUserEvent([&] { form->UserClick(*control); });  // an inactive window: the click moves the focus
    else if (form->ActiveControl() == control)
      RunUserEvent([&] { control->Click(); });
    SyncFocus();
    return false;
  }
  // A button's Alt shortcut clicks it where it stands, at once: Qt would first animate the press
  // and click only when the event loop runs again, after the keys typed next.
  if (event->type() == QEvent::Shortcut && watched == peer->Widget() && dynamic_cast<ui::TButton*>(control) &&
      !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
    RunUserEvent([&] { control->Click(); });
    SyncFocus();
    return true;
  }
  if (event->type() == QEvent::Enter && watched == peer->Widget()) {
    RunUserEvent([&] { control->DoMouseEnter(); });
    return false;
  }
  if (event->type() == QEvent::FocusIn) {
    peer->NoteFocusIn();
    // The window getting the keyboard (back) gives the focus to the widget that had it last:
    // the form's own focus stands, whatever its show handler chose.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
      if (form->ActiveControl() != control) SyncFocus();
      return false;
    }
    if (control->Focusable() && form->ActiveControl() != control && form->Showing()) {
      RunUserEvent([&] { form->MoveFocus(control); });
      SyncFocus();
    }
    return false;
  }
  if (event->type() == QEvent::KeyRelease) {
    // A typed character's key coming up: the program's OnKeyUp moves on from a full field. It
    // comes to the widget that has the focus now; the form hands it only to the control the key
    // was pressed in. Enter, Esc, Tab and the navigation keys were released by PressKey already.
    auto* key_event = static_cast<QKeyEvent*>(event);
    const QString text = TypedText(key_event);
    if (key_event->isAutoRepeat() || text.isEmpty()) return false;
    const ui::TShiftState shift = ShiftOf(key_event);
    for (char32_t ch : text.toUcs4()) RunUserEvent([&] { form->ReleaseKey(ui::KeyOfChar(ch), shift); });
    SyncFocus();
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key_event = static_cast<QKeyEvent*>(event);
  ui::TShiftState shift = ShiftOf(key_event);
  std::uint16_t key = 0;
  switch (key_event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: key = ui::VK_RETURN; break;
    case Qt::Key_Escape: key = ui::VK_ESCAPE; break;
    case Qt::Key_Tab: key = ui::VK_TAB; break;
    case Qt::Key_Backtab: key = ui::VK_TAB; break;
    case Qt::Key_Backspace:
      if (TakesTypedText(control)) key = ui::VK_BACK;
      break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      if (NavigatesByKeys(control)) {
        static const std::map<int, std::uint16_t> keys = {
            {Qt::Key_Up, ui::VK_UP},       {Qt::Key_Down, ui::VK_DOWN},     {Qt::Key_Left, ui::VK_LEFT},
            {Qt::Key_Right, ui::VK_RIGHT}, {Qt::Key_PageUp, ui::VK_PRIOR}, {Qt::Key_PageDown, ui::VK_NEXT},
            {Qt::Key_Home, ui::VK_HOME},   {Qt::Key_End, ui::VK_END}};
        key = keys.at(key_event->key());
      }
      break;
    default: break;
  }
  if (key_event->key() == Qt::Key_Backtab) shift.Shift = true;
  if (key != 0) {
    peer->PullSelection();
    RunUserEvent([&] { PressKeyIn(*form, key_event, key, shift); });
    SyncFocus();
    return true;
  }
  // An Alt combination that no shortcut took presses the window's control of that letter, or
  // nothing: it never types into the field.
  if (IsAltCombination(key_event) && !key_event->text().isEmpty() && key_event->text()[0].isPrint()) {
    if (const std::uint16_t letter = AltLetter(key_event); letter >= 'A' && letter <= 'Z') {
      peer->PullSelection();
      RunUserEvent([&] { PressKeyIn(*form, key_event, letter, shift); });
      SyncFocus();
    }
    return true;
  }
  const QString text = TypedText(key_event);
  if (!text.isEmpty() && TakesTypedText(control)) {
    peer->PullSelection();
    for (char32_t ch : text.toUcs4()) RunUserEvent([&] { form->TypeChar(ch); });
    SyncFocus();
    return true;
  }
  return false;
}

}  // namespace qtfe

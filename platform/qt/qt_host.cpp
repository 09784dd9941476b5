#include "platform/qt/qt_host.h"

#include <QApplication>
#include <QKeyEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/control_peers.h"
#include "platform/rtl/paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/timer.h"

namespace qtfe {

namespace {

// "Textdateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*" -> "Textdateien (*.txt);;Alle Dateien (*)"
QString QtFilter(const std::string& filter) {
  QStringList parts = Q(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ').replace("*.*", "*");
    out << parts[i].section('(', 0, 0).trimmed() + " (" + patterns + ")";
  }
  return out.join(";;");
}

// The keys of a box without a default button (a question whose "Ja" may do harm): Enter and Space
// answer nothing until the user has moved to a button (Tab, the arrows); they then press the
// button that has the focus. Esc is the box's own.
class TNoDefaultKeys : public QObject {
 public:
  explicit TNoDefaultKeys(QMessageBox& box) : box_(box) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const bool press = event->type() == QEvent::KeyPress;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
        if (press) moved_ = true;
        return false;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (press && moved_)
          if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
              button && button->window() == &box_)
            button->click();
        return true;
      case Qt::Key_Space:
        return !moved_;
      default:
        return false;
    }
  }

 private:
  QMessageBox& box_;
  bool moved_ = false;
};

}  // namespace

TQtHost::TQtHost() { previous_ = ui::Application().SetHost(this); }

TQtHost::~TQtHost() {
  ui::Application().SetHost(previous_);
  timers_.clear();
  windows_.clear();
}

FormWindow& TQtHost::WindowOf(ui::TForm& form) {
  auto& slot = windows_[&form];
  // A window left by a form that no longer exists must not serve a new one at its address.
  if (!slot || slot->Form() != &form) slot = std::make_unique<FormWindow>(form);
  return *slot;
}

void TQtHost::RunModal(ui::TForm& form) {
  FormWindow& window = WindowOf(form);
  AfterEvent();
  if (!form.Showing()) return;
  window.Sync();
  window.setWindowModality(Qt::ApplicationModal);
  window.SyncFocus();
  window.show();
  window.Sync();
  window.SyncFocus();
  Present(window);
  while (form.Showing()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    AfterEvent();
  }
  window.hide();
  HandBack(&window);
}

void TQtHost::FormShownChanged(ui::TForm& form) {
  FormWindow& window = WindowOf(form);
  window.setWindowModality(Qt::NonModal);
  window.SyncFocus();
  window.setVisible(form.Showing());
  window.Sync();
  window.SyncFocus();
  if (form.Showing())
    Present(window);
  else
    HandBack(&window);
}

void TQtHost::Present(QWidget& window) {
  std::erase(shown_, &window);
  shown_.push_back(&window);
  // A window shown again keeps its old place in the display's stack of windows, which a display
  // without a window manager does not change on its own: it is raised, and takes the keyboard,
  // which on such a display Qt hands it itself.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) window.raise();  // no stack there
  window.activateWindow();
}

void TQtHost::HandBack(const QWidget* closed) {
  std::erase_if(shown_, [closed](const QPointer<QWidget>& w) { return !w || w == closed; });
  // The window below gets the keyboard back, also on a display without a window manager to hand
  // it on: the modal window now on top, as no other takes keys while it is open, else the one of
  // the program's windows on screen that was shown last (the main window, at the end).
  QWidget* back = nullptr;
  const auto& stack = ui::Application().ModalStack();
  if (!stack.empty())
    if (const auto below = windows_.find(stack.back()); below != windows_.end() && below->second->isVisible())
      back = below->second.get();
  for (auto it = shown_.rbegin(); !back && it != shown_.rend(); ++it)
    if ((*it)->isVisible()) back = *it;
  if (back && back != closed) back->activateWindow();
}

ui::TModalResult TQtHost::ShowMessageBox(const ui::TMessageRequest& request) {
  QMessageBox box;
  box.setWindowTitle(Q(request.caption));
  box.setText(Q(request.text));
  switch (request.type) {
    case ui::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case ui::mtError: box.setIcon(QMessageBox::Critical); break;
    case ui::mtInformation: box.setIcon(QMessageBox::Information); break;
    case ui::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case ui::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
  }
  std::map<QAbstractButton*, ui::TModalResult> answers;
  TNoDefaultKeys no_default(box);
  const bool has_default = request.default_button != ui::mrNone;
  for (ui::TModalResult r : request.buttons) {
    QPushButton* b = box.addButton(Q(ui::ButtonCaption(r)), QMessageBox::ActionRole);
    answers[b] = r;
    if (r == request.default_button) box.setDefaultButton(b);
    if (r == request.cancel_button) box.setEscapeButton(b);
    if (!has_default) {
      b->setAutoDefault(false);
      b->installEventFilter(&no_default);
    }
  }
  if (!has_default) {
    // No button has the focus at first: the user moves to one.
    box.installEventFilter(&no_default);
    box.setFocusPolicy(Qt::StrongFocus);
    QTimer::singleShot(0, &box, [&box] { box.setFocus(Qt::OtherFocusReason); });
  }
  box.exec();
  HandBack(&box);
  auto it = answers.find(box.clickedButton());
  return it != answers.end() ? it->second : request.cancel_button;
}

void TQtHost::Beep(unsigned) { QApplication::beep(); }

void TQtHost::TimerChanged(ui::TTimer& timer) {
  auto& slot = timers_[&timer];
  if (!slot) {
    slot = std::make_unique<QTimer>();
    ui::TTimer* t = &timer;
    QObject::connect(slot.get(), &QTimer::timeout, [t] { t->Tick(); });
  }
  slot->stop();
  if (timer.Enabled() && timer.Interval() > 0) slot->start(static_cast<int>(timer.Interval()));
}

void TQtHost::TimerDestroyed(ui::TTimer& timer) { timers_.erase(&timer); }

void TQtHost::ProcessMessages() { QCoreApplication::processEvents(); }

bool TQtHost::ExecuteDialog(ui::TCommonDialog& dialog) {
  // The platform's dialog gone, the window it was opened from takes the keyboard again.
  struct THandBack {
    TQtHost& host;
    ~THandBack() { host.HandBack(nullptr); }
  } hand_back{*this};
  if (auto* save = dynamic_cast<ui::TSaveDialog*>(&dialog)) {
    QString name = QFileDialog::getSaveFileName(nullptr, Q(save->Title), Q(rtl::MapPath(save->InitialDir)),
                                                QtFilter(save->Filter));
    if (name.isEmpty()) return false;
    save->FileName = name.toStdString();
    return true;
  }
  if (auto* open = dynamic_cast<ui::TOpenDialog*>(&dialog)) {
    QString name = QFileDialog::getOpenFileName(nullptr, Q(open->Title), Q(rtl::MapPath(open->InitialDir)),
                                                QtFilter(open->Filter));
    if (name.isEmpty()) return false;
    open->FileName = name.toStdString();
    return true;
  }
  if (auto* font = dynamic_cast<ui::TFontDialog*>(&dialog)) {
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, ToQFont(font->Font));
    if (!ok) return false;
    font->Font.Name = chosen.family().toStdString();
    font->Font.Size = chosen.pointSize();
    font->Font.Bold = chosen.bold();
    font->Font.Italic = chosen.italic();
    font->Font.Underline = chosen.underline();
    return true;
  }
  if (auto* printer = dynamic_cast<ui::TPrinterSetupDialog*>(&dialog)) {
    QPrinter qprinter;
    QPrintDialog print_dialog(&qprinter);
    if (print_dialog.exec() != QDialog::Accepted) return false;
    printer->PrinterName = qprinter.printerName().toStdString();
    return true;
  }
  return false;
}

void TQtHost::AfterEvent() { ui::Application().CloseFinishedModal(); }

}  // namespace qtfe

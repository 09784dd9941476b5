// TQtHost: the application's host when Kammwerk runs with a screen. Windows become Qt
// dialogs run modally, message boxes QMessageBox, timers QTimer.
#pragma once

#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

#include "platform/qt/form_window.h"
#include "platform/qt/key_hold.h"
#include "platform/ui/application.h"

namespace qtfe {

class TQtHost : public ui::TUiHost {
 public:
  TQtHost();
  ~TQtHost() override;

  // The window of a form, created on first use.
  FormWindow& WindowOf(ui::TForm& form);

  void RunModal(ui::TForm& form) override;
  void FormShownChanged(ui::TForm& form) override;
  ui::TModalResult ShowMessageBox(const ui::TMessageRequest& request) override;
  void Beep(unsigned type) override;
  void TimerChanged(ui::TTimer& timer) override;
  void TimerDestroyed(ui::TTimer& timer) override;
  void ProcessMessages() override;
  bool ExecuteDialog(ui::TCommonDialog& dialog) override;
  void AfterEvent() override;

 private:
  // Puts a window just shown on top of the others, with the keyboard.
  void Present(QWidget& window);
  // `closed` (a window, a message box or nullptr for a platform dialog) has gone: the window
  // below it gets the keyboard back.
  void HandBack(const QWidget* closed);

  std::map<ui::TForm*, std::unique_ptr<FormWindow>> windows_;
  // The program's windows on screen (main window, modal windows), in the order they were shown.
  std::vector<QPointer<QWidget>> shown_;
  std::map<ui::TTimer*, std::unique_ptr<QTimer>> timers_;
  ui::TUiHost* previous_ = nullptr;
  // A key acts only in the window it went down in, whichever window or box opens meanwhile.
  KeyHold key_hold_;
};

}  // namespace qtfe

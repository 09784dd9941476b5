// FormWindow: the Qt dialog of one TForm, created on its first showing and kept for the
// run like the form itself.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "platform/qt/control_peers.h"
#include "platform/ui/form.h"

namespace qtfe {

class FormWindow : public QDialog, public ui::TControlPeer {
 public:
  explicit FormWindow(ui::TForm& form);
  ~FormWindow() override;

  ui::TForm* Form() const { return form_; }
  void AddPeer(std::unique_ptr<ControlPeer> peer);
  ControlPeer* PeerOf(const QWidget* widget) const;
  ControlPeer* PeerOf(const ui::TControl* control) const;

  // ui::TControlPeer
  void Sync() override;
  void Detach() override {
    form_ = nullptr;
    hide();
  }

  // Runs `action` as a user's event: errors go to the application's message box, and a
  // modal window whose result was set closes afterwards.
  template <typename F>
  void UserEvent(F&& action);
  // Puts Qt's focus where the form says it is.
  void SyncFocus();
  // `leaving` is about to be hidden or disabled: when it holds Qt's focus, the focus goes where
  // the form says it is (the window itself when the form names no other control), before Qt
  // would move it on to the next widget and the form would take that for the user's move.
  void TakeFocusFrom(QWidget* leaving);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Centre();

  ui::TForm* form_;
  std::vector<std::unique_ptr<ControlPeer>> peers_;
  bool positioned_ = false;
};

void RunUserEvent(const std::function<void()>& action);

template <typename F>
void FormWindow::UserEvent(F&& action) {
  RunUserEvent(std::function<void()>(std::forward<F>(action)));
}

}  // namespace qtfe

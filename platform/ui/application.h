// The application object, the host that shows windows, and the message boxes.
//
// Every modal showing and every message box goes through the host: the headless driver
// in tests, the Qt front end for users. Without a host the layer refuses to show anything.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_types.h"

namespace ui {

class TForm;
class TTimer;
class TCommonDialog;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// The buttons of MessageDlg, as a set of these bits.
using TMsgDlgButtons = unsigned;
inline constexpr TMsgDlgButtons mbYes = 1u << 0;
inline constexpr TMsgDlgButtons mbNo = 1u << 1;
inline constexpr TMsgDlgButtons mbOK = 1u << 2;
inline constexpr TMsgDlgButtons mbCancel = 1u << 3;
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// Flags and answers of Application.MessageBox (the Win32 values).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// One message box as the host receives it.
struct TMessageRequest {
  enum Kind { kShowMessage, kMessageDlg, kMessageBox, kException };
  Kind kind = kShowMessage;
  TMsgDlgType type = mtInformation;
  std::string caption;
  std::string text;
  std::vector<TModalResult> buttons;  // in the order shown
  TModalResult default_button = mrOk;
  TModalResult cancel_button = mrNone;  // what Esc or the close box answers (mrNone: no escape)
};

// The button text the platform shows for a modal result ("&Ja", "&Nein", "OK", "Abbrechen").
std::string ButtonCaption(TModalResult result);

class TUiHost {
 public:
  virtual ~TUiHost() = default;
  // Runs `form`, already begun with BeginModal, until it is no longer shown.
  virtual void RunModal(TForm& form) = 0;
  // A window was shown or hidden without a modal loop.
  virtual void FormShownChanged(TForm& form) = 0;
  virtual TModalResult ShowMessageBox(const TMessageRequest& request) = 0;
  virtual void Beep(unsigned type) = 0;
  virtual void TimerChanged(TTimer& timer) = 0;
  virtual void TimerDestroyed(TTimer& timer) = 0;
  virtual void ProcessMessages() = 0;
  // Runs a standard dialog; true when the user confirmed it.
  virtual bool ExecuteDialog(TCommonDialog& dialog) = 0;
  // Called after a user action or a timer: the modal window on top may have to close.
  virtual void AfterEvent() {}
};

class TApplication {
 public:
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  // Creates nothing: registers a window (the first one is the main window) and raises
  // its OnCreate.
  void CreateForm(TForm& form);
  TForm* MainForm() const { return main_form_; }
  const std::vector<TForm*>& Forms() const { return forms_; }
  void ForgetForm(TForm& form);

  // Lets timers, repaints and input run (the long loops of the program call it).
  void ProcessMessages();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  void ResetTerminated() { terminated_ = false; }

  // The buttons and the preselected one as the flags say; Esc answers a Yes/No box "Nein".
  int MessageBox(std::string_view text, std::string_view caption, unsigned flags);
  // Shows an exception that no handler caught (silent for EAbort).
  void HandleException(const std::exception& error);

  // The windows shown modally, innermost last.
  const std::vector<TForm*>& ModalStack() const { return modal_stack_; }
  void PushModal(TForm& form);
  void PopModal(TForm& form);
  // What every host does after a user's event or a timer: the modal window on top closes
  // when its ModalResult was set.
  void CloseFinishedModal();

  // Counts the windows, message boxes and dialogs shown: each takes the keyboard, so a key
  // held down before is released there, not in the window it was pressed in.
  std::uint64_t KeyboardTakeovers() const { return keyboard_takeovers_; }
  void NoteKeyboardTakeover() { ++keyboard_takeovers_; }
  // Shows a message box through the host (every box of the platform goes this way).
  TModalResult ShowMessageBox(const TMessageRequest& request);

  TUiHost& Host() const;
  // Installs a host and returns the previous one (nullptr: none).
  TUiHost* SetHost(TUiHost* host);

 private:
  std::string title_ = "Kammwerk";
  std::vector<TForm*> forms_;
  std::vector<TForm*> modal_stack_;
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
  TUiHost* host_ = nullptr;
  std::uint64_t keyboard_takeovers_ = 0;
};

TApplication& Application();

void ShowMessage(std::string_view text);
// Yes/No boxes preselect "Nein", and Esc answers "Nein"; the others preselect their first button.
TModalResult MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons);
// The warning sound (recorded by the headless driver).
void Beep();
void MessageBeep(unsigned type);

}  // namespace ui

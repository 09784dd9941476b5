/*
 * Keeps the registered windows, the stack of modal ones and the installed host, and turns each way
 * of showing a message into a request for that host. ShowMessage, MessageDlg, MessageBox and
 * HandleException fill a TMessageRequest and hand it to TApplication::ShowMessageBox, which counts
 * the keyboard takeover and passes it on. Until SetHost installs a host, a fallback one throws for
 * windows, boxes and dialogs and ignores beeps and timers. Forms and host are held as plain
 * pointers and never deleted here, so a form must go through ForgetForm before it dies.
 */
#include "platform/ui/application.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/ui/form.h"

namespace ui {

namespace {

// With no host installed nothing can be shown; saying so is better than hanging.
class TNoScreenHost : public TUiHost {
 public:
  void RunModal(TForm& form) override { Refuse(form.Caption()); }
  void FormShownChanged(TForm&) override {}
  TModalResult ShowMessageBox(const TMessageRequest& request) override {
    Refuse(request.caption + ": " + request.text);
  }
  void Beep(unsigned) override {}
  void TimerChanged(TTimer&) override {}
  void TimerDestroyed(TTimer&) override {}
  void ProcessMessages() override {}
  bool ExecuteDialog(TCommonDialog&) override { Refuse("dialog"); }

 private:
  // Being noreturn lets ShowMessageBox and ExecuteDialog above end without returning a value.
  [[noreturn]] static void Refuse(const std::string& what) {
    throw rtl::EInvalidOperation("Kein Bildschirm: " + what + " kann nicht angezeigt werden");
  }
};

TNoScreenHost& NoScreenHost() {
  static TNoScreenHost host;
  return host;
}

}  // namespace

// A result without a text of its own gives an empty string. The ampersand marks the access key.
std::string ButtonCaption(TModalResult result) {
  switch (result) {
    case mrOk: return "OK";
    case mrCancel: return "Abbrechen";
    case mrAbort: return "&Abbrechen";
    case mrRetry: return "&Wiederholen";
    case mrIgnore: return "&Ignorieren";
    case mrYes: return "&Ja";
    case mrNo: return "&Nein";
    default: return "";
  }
}

TApplication& Application() {
  static TApplication app;
  return app;
}

// The form is listed before DoCreate runs, so its OnCreate already finds it in Forms() and
// MainForm(). A second call adds no duplicate but runs DoCreate again.
void TApplication::CreateForm(TForm& form) {
  if (std::find(forms_.begin(), forms_.end(), &form) == forms_.end()) forms_.push_back(&form);
  if (!main_form_) main_form_ = &form;
  form.DoCreate();
}

// Clears the form from all three places that point to it. No other form moves up as main window:
// MainForm() stays null until the next CreateForm.
void TApplication::ForgetForm(TForm& form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), &form), forms_.end());
  modal_stack_.erase(std::remove(modal_stack_.begin(), modal_stack_.end(), &form), modal_stack_.end());
  if (main_form_ == &form) main_form_ = nullptr;
}

void TApplication::ProcessMessages() { Host().ProcessMessages(); }

int TApplication::MessageBox(std::string_view text, std::string_view caption, unsigned flags) {
  TMessageRequest r;
  r.kind = TMessageRequest::kMessageBox;
  r.caption = std::string(caption);
  r.text = std::string(text);
  // The low four bits choose the buttons; MB_OK and values not listed give a single OK.
  switch (flags & 0xF) {
    case MB_OKCANCEL: r.buttons = {mrOk, mrCancel}; r.cancel_button = mrCancel; break;
    case MB_YESNOCANCEL: r.buttons = {mrYes, mrNo, mrCancel}; r.cancel_button = mrCancel; break;
    case MB_YESNO: r.buttons = {mrYes, mrNo}; r.cancel_button = mrNo; break;  // Esc answers no
    default: r.buttons = {mrOk}; r.cancel_button = mrOk; break;
  }
  switch (flags & 0xF0) {
    case MB_ICONERROR: r.type = mtError; break;
    case MB_ICONQUESTION: r.type = mtConfirmation; break;
    case MB_ICONWARNING: r.type = mtWarning; break;
    case MB_ICONINFORMATION: r.type = mtInformation; break;
    default: r.type = mtCustom; break;
  }
  const size_t default_index = (flags & MB_DEFBUTTON2) ? 1 : 0;
  // The index is capped at the last button: MB_YESNO | MB_DEFBUTTON2 gives index 1, mrNo, while
  // MB_OK | MB_DEFBUTTON2 falls back to index 0, mrOk.
  r.default_button = r.buttons[std::min(default_index, r.buttons.size() - 1)];
  // A question is answered only by the user's choice: one whose "Ja" comes first has no default
  // button, so that Enter answers it nothing until the user has moved to a button.
  if (r.default_button == mrYes) r.default_button = mrNone;
  return ShowMessageBox(r);
}

// EAbort and anything derived from it ends silently.
void TApplication::HandleException(const std::exception& error) {
  if (dynamic_cast<const rtl::EAbort*>(&error)) return;
  TMessageRequest r;
  r.kind = TMessageRequest::kException;
  r.type = mtError;
  r.caption = title_;
  r.text = error.what();
  r.buttons = {mrOk};
  r.default_button = mrOk;
  r.cancel_button = mrOk;
  ShowMessageBox(r);
}

void TApplication::PushModal(TForm& form) { modal_stack_.push_back(&form); }

// A form that ForgetForm has already taken off the stack is no error here.
void TApplication::PopModal(TForm& form) {
  auto it = std::find(modal_stack_.begin(), modal_stack_.end(), &form);
  if (it != modal_stack_.end()) modal_stack_.erase(it);
}

// Looks only at the innermost window; an outer one whose ModalResult is set waits until those
// above it are gone.
void TApplication::CloseFinishedModal() {
  if (modal_stack_.empty()) return;
  TForm* top = modal_stack_.back();
  if (top->ModalResult() != mrNone) top->TryCloseModal();
}

// The takeover is counted before the host runs, so it is already noted while the box is open, and
// also when the host throws.
TModalResult TApplication::ShowMessageBox(const TMessageRequest& request) {
  NoteKeyboardTakeover();
  return Host().ShowMessageBox(request);
}

TUiHost& TApplication::Host() const { return host_ ? *host_ : NoScreenHost(); }

// The caller can pass the returned pointer back later to restore the earlier host; nullptr brings
// back the one that refuses.
TUiHost* TApplication::SetHost(TUiHost* host) {
  TUiHost* previous = host_;
  host_ = host;
  return previous;
}

void ShowMessage(std::string_view text) {
  TMessageRequest r;
  r.kind = TMessageRequest::kShowMessage;
  r.caption = Application().Title();
  r.text = std::string(text);
  r.buttons = {mrOk};
  r.cancel_button = mrOk;
  Application().ShowMessageBox(r);
}

// For mbYesNo | mbCancel the buttons are Yes, No, Cancel, the default is No and Esc answers
// Cancel.
TModalResult MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons) {
  TMessageRequest r;
  r.kind = TMessageRequest::kMessageDlg;
  r.type = type;
  switch (type) {
    case mtWarning: r.caption = "Warnung"; break;
    case mtError: r.caption = "Fehler"; break;
    case mtInformation: r.caption = "Information"; break;
    case mtConfirmation: r.caption = "Bestätigen"; break;
    case mtCustom: r.caption = Application().Title(); break;
  }
  r.text = std::string(text);
  // The order of these tests is the order shown, whatever way the caller combined the bits. An
  // empty set becomes a single OK.
  if (buttons & mbYes) r.buttons.push_back(mrYes);
  if (buttons & mbNo) r.buttons.push_back(mrNo);
  if (buttons & mbOK) r.buttons.push_back(mrOk);
  if (buttons & mbCancel) r.buttons.push_back(mrCancel);
  if (r.buttons.empty()) r.buttons.push_back(mrOk);
  // A question whose "Ja" may do harm starts on "Nein".
  r.default_button = (buttons & mbNo) ? mrNo : r.buttons.front();
  // Cancel takes precedence over No. Several buttons with neither of them, such as mbYes | mbOK,
  // leave mrNone, so Esc does not answer the box.
  if (buttons & mbCancel) {
    r.cancel_button = mrCancel;
  } else if (buttons & mbNo) {
    r.cancel_button = mrNo;  // Esc answers a question no
  } else if (r.buttons.size() == 1) {
    r.cancel_button = r.buttons.front();
  }
  return Application().ShowMessageBox(r);
}

void Beep() { Application().Host().Beep(0); }
void MessageBeep(unsigned type) { Application().Host().Beep(type); }

}  // namespace ui

/*
 * Builds the window for the outgoing mail settings and moves one settings record between its
 * fields and the store. Showing the window resets the fields, then fills them from what the store
 * reads. Saving parses the port, writes the record and sets the modal result only when both
 * succeeded. The cipher and the store are created anew for each read and each write, and
 * exceptions go to the application's handler.
 */
#include "app/masterdata/email_settings.h"

#include <exception>
#include <initializer_list>
#include <string>

#include "app/masterdata/email_settings_store.h"
#include "platform/rtl/convert.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// Outgoing-mail servers of well-known providers, offered as examples.
constexpr const char* kExampleServers[] = {
    "smtp.gmail.com",      "smtp.office365.com", "smtp-mail.outlook.com", "mail.gmx.net",
    "smtp.web.de",         "securesmtp.t-online.de", "smtp.ionos.de",    "smtp.strato.de",
    "smtp.freenet.de",     "smtp.mail.yahoo.com", "smtp.mail.me.com",    "smtp.aol.com",
    "posteo.de",           "smtp.mailbox.org",   "smtp.1und1.de"};

// Fills a memo as a read-only hint that Tab skips. The height follows the number of strings
// passed, at 17 per line plus 10: three lines give 3 * 17 + 10 = 61.
void Explain(ui::TMemo& memo, std::initializer_list<const char*> lines) {
  memo.SetReadOnly(true);
  memo.SetTabStop(false);
  memo.SetColor(ui::clYellow);
  memo.SetHeight(static_cast<int>(lines.size()) * 17 + 10);
  for (const char* line : lines) memo.Lines().Add(line);
}

}  // namespace

TFStamm_EMail::TFStamm_EMail(TShowDatabases& databases) : ui::TForm("FStamm_EMail"), databases_(databases) {
  SetCaption("Stammdaten - Pflichtfelder für den Versand von E-Mails");
  SetPosition(ui::poScreenCenter);
  SetWidth(620);
  SetHeight(560);
  LSMTPServer.SetCaption("SMTP-Server");
  // This style keeps the text editable, so a server that is not among the examples can be typed
  // in.
  CBSMTPServer.SetStyle(ui::csDropDown);
  CBSMTPServer.SetMaxLength(50);
  CBSMTPServer.SetDataColumn(std::string(TEmailSettingsStore::kAlias) + ":EMAIL.EML_SMTPSERVER");
  CBSMTPServer.SetDropDownCount(15);
  for (const char* server : kExampleServers) CBSMTPServer.Items().Add(server);
  Explain(MSMTPServer, {"Einige Beispiele für SMTP-Server können aus der Liste ausgewählt werden,",
                        "andere können eingetippt werden (zu finden z.B. mit der Internet-Suche",
                        "nach einer Liste von SMTP-Servern)."});
  LSender.SetCaption("Absender (E-Mail-Adresse)");
  EdSender.SetMaxLength(50);
  EdSender.SetDataColumn(std::string(TEmailSettingsStore::kAlias) + ":EMAIL.EML_SENDER");
  Explain(MSender, {"die zum SMTP-Server gehörige E-Mail-Adresse"});
  LPasswort.SetCaption("Passwort");
  EdPasswort.SetMaxLength(50);
  EdPasswort.SetPasswordChar(U'*');
  Explain(MPasswort, {"das Passwort für E-Mail-Programme zu dieser E-Mail-Adresse",
                      "(einige Anbieter vergeben dafür ein eigenes Passwort)"});
  LPort.SetCaption("Port");
  EdPort.SetWidth(80);
  Explain(MPort, {"Standardmäßig: 587  oder  465",
                  "andere Ports nennt der Anbieter des E-Mail-Kontos in seiner Hilfe zu E-Mail-Programmen"});
  BtnSpeichern.SetCaption("Speichern und Beenden");
  BtnSpeichern.SetHeight(30);
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { FormClose(); };
  if (!FStamm_EMail) FStamm_EMail = this;
}

TFStamm_EMail::~TFStamm_EMail() {
  // A window that never took the global pointer leaves it to the one that did.
  if (FStamm_EMail == this) FStamm_EMail = nullptr;
}

void TFStamm_EMail::FormShow() {
  // The defaults come first, so that a failed read leaves them standing and not the entries of an
  // earlier showing. The "0" is a number, so a save with the port untouched gets past the
  // conversion.
  CBSMTPServer.SetText("");
  EdSender.SetText("");
  EdPasswort.SetText("");
  EdPort.SetText("0");
  try {
    TSmtpPasswordCipher cipher;
    TEmailSettingsStore store(databases_.Executor(), cipher);
    TEmailSettings settings = store.Read();
    CBSMTPServer.SetText(settings.server);
    EdSender.SetText(settings.sender);
    // A password the key does not open stays empty: it is typed again and sealed anew.
    EdPasswort.SetText(settings.password.Text());
    EdPort.SetText(std::to_string(settings.port));
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

void TFStamm_EMail::FormClose() {
  // The window keeps no password between showings.
  EdPasswort.SetText("");
}

void TFStamm_EMail::BtnSpeichernClick() {
  TEmailSettings settings;
  settings.server = CBSMTPServer.Text();
  settings.sender = EdSender.Text();
  settings.password = TSecretText(EdPasswort.Text());
  // The port is converted in a try of its own, before the store is touched: "" or "4x5" raises
  // here with nothing written, while "465" goes on to the write.
  try {
    settings.port = rtl::StrToInt(EdPort.Text());
  } catch (const std::exception& error) {
    // A port that is not a number is corrected where it was typed.
    ui::Application().HandleException(error);
    EdPort.SetFocus();
    return;
  }
  // When the write fails, the return skips the modal result, so the window stays open with the
  // entries still in its fields.
  try {
    TSmtpPasswordCipher cipher;
    TEmailSettingsStore(databases_.Executor(), cipher).Write(settings);
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
    return;
  }
  // Ends the modal showing. It has to come after the write, since closing runs FormClose, which
  // empties the password field.
  SetModalResult(ui::mrOk);
}

}  // namespace kw

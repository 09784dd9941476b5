/*
 * Builds, previews and sends the confirmation mail of one entry form. Opening the window checks
 * that a mail server is stored, then loads the saved subject and text and the two fee names the
 * attachment needs. A send passes a chain of checks, and the first that fails ends it; the
 * attachment file is written before the settings are read and the background job starts. The
 * recipient field and that file carry the result of AnhangSchreiben to the sending code. The click
 * waits for the job behind the wait window, and closing joins it again.
 */
#include "app/entries/email_window.h"

#include <exception>
#include <fstream>
#include <iterator>

#include "app/core/aliases.h"
#include "app/core/message_box.h"
#include "app/core/wait_window.h"
#include "app/entries/confirmation.h"
#include "app/entries/confirmation_mail_store.h"
#include "app/entries/entry_fees.h"
#include "app/masterdata/email_settings_store.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// Joins the lines with CRLF between them and none after the last: "a", "", "b" give "a\r\n\r\nb".
// FormShow splits a stored text at the same breaks, so a saved message comes back with the same
// lines.
std::string MemoText(ui::TMemo& memo) {
  std::string text;
  for (int i = 0; i < memo.Lines().Count(); ++i) text += (i ? "\r\n" : "") + memo.Lines()[i];
  return text;
}

// A subject and a message are needed to send and to be kept: without either, one message, and
// the keyboard goes to the empty field.
bool TextMissing(ui::TEdit& subject, ui::TMemo& message) {
  const bool no_subject = subject.Text().empty();
  if (!no_subject && !MemoText(message).empty()) return false;
  ShowNR({"Bitte einen Betreff und den Text für die Nachricht eingeben"});
  if (no_subject) subject.SetFocus();
  else message.SetFocus();
  return true;
}

}  // namespace

TFEMailErzeugen::TFEMailErzeugen(TSqlExecutor& executor)
    : ui::TForm("FEMailErzeugen"), executor_(executor), FSchluesseldatei(DefaultPasswordKeyFile()) {
  SetCaption("E-Mail erzeugen und versenden");
  SetPosition(ui::poScreenCenter);
  SetWidth(640);
  SetHeight(560);
  GBEmpfaenger.SetCaption("Empfänger-Daten");
  GBEmpfaenger.SetAlign(ui::alTop);
  GBEmpfaenger.SetLayoutKind(ui::lkRow);
  LAusnr.SetCaption("Melde-Nr.:");
  EdAusnr.SetReadOnly(true);
  EdAusnr.SetWidth(70);
  LEmpfaenger.SetCaption("Empfänger:");
  EdEmpfaenger.SetReadOnly(true);
  EdEmpfaenger.SetWidth(300);  // an address of the header's 40 characters
  LBetreff.SetCaption("Betreff:");
  LBetreff.SetAlign(ui::alTop);
  EdBetreff.SetAlign(ui::alTop);
  EdBetreff.SetText("Meldebstätigung / Korrekturbogen");
  EdBetreff.SetMaxLength(100);
  EdBetreff.SetDataColumn(std::string(kAliasShow) + ":EMAIL.EML_BETREFF");
  LMailtext.SetCaption("Nachricht:");
  LMailtext.SetAlign(ui::alTop);
  MMailtext.SetAlign(ui::alTop);
  MMailtext.SetHeight(110);
  // The empty last line makes MemoText end in a line break after "Ihre AL".
  for (const char* line : {"Bitte prüfen Sie diese Meldebestätigung.",
                           "Wenn die Daten korrekt sind, bitte nicht antworten.",
                           "Mit freundlichen Grüßen", "Ihre AL", ""})
    MMailtext.Lines().Add(line);
  MAnhang.SetAlign(ui::alClient);
  MAnhang.SetReadOnly(true);
  MAnhang.SetScrollBars(ui::ssVertical);  // an attachment of many positions
  // This is a local copy of the font, so the new name takes effect only through SetFont.
  ui::TFont courier = MAnhang.Font();
  courier.Name = "Courier New";  // the attachment's columns line up as in the file
  MAnhang.SetFont(courier);
  // The element type is spelled out because edits and a memo are mixed, and bare braces would find
  // no common type. The hidden server, sender and port fields are still filled by ServerMissing.
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&EdSMTPServer, &EdSender, &EdPasswort,
                                                              &EdPort, &MTimerDauer})
    c->SetVisible(false);
  for (ui::TEdit* e : {&EdSMTPServer, &EdSender, &EdPasswort, &EdPort}) e->SetReadOnly(true);
  MTimerDauer.Lines().Add("MTimerDauer");
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnEMailSenden.SetCaption("Senden");
  BtnAnhang.SetCaption("nur Anhang");
  BtnEMailNichtSenden.SetCaption("nicht Senden");
  BtnBetreff.SetCaption("Betreff und Nachricht speichern");
  BtnEnde.SetCaption("&Ende");

  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { FormClose(); };
  BtnEMailSenden.OnClick = [this](ui::TObject&) { BtnEMailSendenClick(); };
  BtnAnhang.OnClick = [this](ui::TObject&) { BtnAnhangClick(); };
  BtnBetreff.OnClick = [this](ui::TObject&) { BtnBetreffClick(); };
  BtnEMailNichtSenden.OnClick = [this](ui::TObject&) { Close(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first window made becomes the global one and a further instance leaves it alone. The
  // destructor therefore clears the pointer only if it names the instance being destroyed.
  if (!FEMailErzeugen) FEMailErzeugen = this;
}

TFEMailErzeugen::~TFEMailErzeugen() {
  if (FEMailErzeugen == this) FEMailErzeugen = nullptr;
}

// A row with an empty server name counts as missing, just like no row. The call also refreshes the
// hidden fields, and it runs at the opening and again before a send, as the settings may have
// changed in between.
bool TFEMailErzeugen::ServerMissing() {
  const std::optional<TMailServer> server = TConfirmationMailStore(executor_).Server();
  if (!server || server->server.empty()) {
    ShowNR({kNoServer[0], kNoServer[1], kNoServer[2]});
    return true;
  }
  EdSMTPServer.SetText(server->server);
  EdSender.SetText(server->sender);
  EdPort.SetText(std::to_string(server->port));
  return false;
}

void TFEMailErzeugen::FormShow() {
  rtl::ForceDirectories(rtl::MapPath("C:\\ZRW\\Veradirad\\Export"));
  rtl::ForceDirectories(rtl::MapPath("C:\\ZRW\\Veradirad\\Tools"));
  // Without a server the texts, the attachment view and the fee names stay as they were.
  if (ServerMissing()) return;
  // Without a saved row the texts at rest stand.
  if (const std::optional<TMailText> text = TConfirmationMailStore(executor_).Text()) {
    EdBetreff.SetText(text->subject);
    MMailtext.Lines().Clear();
    const std::string& body = text->message;
    std::size_t start = 0;
    // Splits at LF and drops a CR before it: "a\r\nb" is cut at 2 into "a", then from 3 the rest
    // "b" ends the loop. A text ending in a break yields a last empty line, and an empty text
    // yields one empty line.
    while (true) {
      const std::size_t at = body.find('\n', start);
      std::string line =
          body.substr(start, at == std::string::npos ? std::string::npos : at - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      MMailtext.Lines().Add(line);
      if (at == std::string::npos) break;
      start = at + 1;
    }
  }
  MAnhang.Lines().Clear();
  const TGebuehren fees = ReadFees(executor_);
  fee_name1_ = rtl::TrimRight(fees.DIVK_TEXT[0]);
  fee_name2_ = rtl::TrimRight(fees.DIVK_TEXT[1]);
}

void TFEMailErzeugen::FormClose() {
  // The job is a member of this window, so closing waits until it has ended.
  job_.Join();
  MAnhang.Lines().Clear();
}

void TFEMailErzeugen::BtnBetreffClick() {
  if (TextMissing(EdBetreff, MMailtext)) return;
  try {
    // A failed save only brings up the message; the window stays open with the typed text.
    TConfirmationMailStore(executor_).SaveText({EdBetreff.Text(), MemoText(MMailtext)});
  } catch (const std::exception& e) {
    ui::ShowMessage("Betreff und Nachricht konnten nicht gespeichert werden\n" +
                    std::string(e.what()));
  }
}

// Serves both buttons. When no form is found, the send reports it, while the attachment button
// only empties the recipient field. After true, the recipient field, the file and the preview all
// belong to the same form.
bool TFEMailErzeugen::AnhangSchreiben(bool need_email) {
  // Text that is no number is looked up as form 0.
  const int ausnr = rtl::StrToIntDef(EdAusnr.Text(), 0);
  const auto form = ReadConfirmation(executor_, ausnr);
  if (!form) {
    if (need_email) {
      ShowNR({"Es ist keine E-Mail-Adresse vorhanden"});
      return false;
    }
    EdEmpfaenger.SetText("");
    return false;
  }
  EdEmpfaenger.SetText(form->email);
  const std::vector<std::string> lines =
      ConfirmationLines(*form, FAusstellung, FVeranstalter, fee_name1_, fee_name2_);
  try {
    // The file is written before the preview is touched: if writing throws, MAnhang keeps its
    // former lines, although the recipient has already changed.
    const std::string path = rtl::MapPath(kAttachmentPath);
    rtl::ForceDirectories(rtl::ExtractFilePath(path));
    WriteConfirmationFile(path, lines);
  } catch (const std::exception& e) {
    ui::ShowMessage(e.what());
    return false;
  }
  MAnhang.Lines().Clear();
  for (const std::string& line : lines) MAnhang.Lines().Add(line);
  return true;
}

void TFEMailErzeugen::BtnAnhangClick() {
  if (!job_.Finished()) return;  // the running job's attachment stays as it is
  AnhangSchreiben(false);
}

// The order of steps matters: AnhangSchreiben must run before the content is put together, because
// it fills EdEmpfaenger and writes the file read further down. Until the job has started, each
// early return leaves the window open for another try.
void TFEMailErzeugen::BtnEMailSendenClick() {
  if (TextMissing(EdBetreff, MMailtext)) return;
  // While a job runs the click does nothing. A finished or never started job passes and is joined
  // before Start is called again.
  if (!job_.Finished()) return;
  job_.Join();
  if (ServerMissing()) return;
  if (!AnhangSchreiben(true)) return;
  // Asked before the cipher gets the key file, so a refusal is shown in its own words and not as
  // settings that cannot be read.
  if (const auto refusal = KeyFileRefusal(FSchluesseldatei)) {
    ShowNR({*refusal});
    return;
  }
  TSmtpAccount account;
  try {
    TSmtpPasswordCipher cipher(FSchluesseldatei);
    TEmailSettings settings = TEmailSettingsStore(executor_, cipher).Read();
    account.server = settings.server;
    account.port = settings.port;
    // The kind of encryption follows from the port alone; the account takes no separate setting
    // for it.
    account.implicit_tls = UsesImplicitTls(settings.port);
    account.sender = settings.sender;
    account.password = std::move(settings.password);
  } catch (const std::exception& e) {
    ui::ShowMessage("Die Verbindungsdaten für den E-Mail-Versand können nicht gelesen werden\n" +
                    std::string(e.what()));
    return;
  }
  account.trusted_certificates = FVertrauteZertifikate;
  TMailContent content;
  content.from = account.sender;
  content.to = EdEmpfaenger.Text();
  content.subject = EdBetreff.Text();
  content.text = MemoText(MMailtext);
  content.attachment_name = "Meldedaten.txt";
  content.date = MailDate();
  content.message_id = NewMessageId(account.sender);
  // If both addresses fail, the message names the recipient; the sender is named only when the
  // recipient passes.
  if (!IsPlainAddress(content.to) || !IsPlainAddress(content.from)) {
    ShowNR({"Die E-Mail-Adresse \"" + (IsPlainAddress(content.to) ? content.from : content.to) +
                "\" ist keine einfache Adresse (ohne Leerzeichen, <, >, Komma oder Semikolon)",
            "die E-Mail wird nicht verschickt"});
    return;
  }
  try {
    // The attachment as the file holds it.
    std::ifstream in(rtl::MapPath(kAttachmentPath), std::ios::binary);
    content.attachment.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    job_.Start(std::move(account), content);
  } catch (const std::exception& e) {
    ui::ShowMessage(e.what());
    return;
  }
  if (FNRInfo) {
    FNRInfo->LInfo.SetCaption("E-Mail wird erzeugt für:");
    FNRInfo->FModus = "EMail";
    FNRInfo->FEmpfaenger = EdEmpfaenger.Text();
    // The callback holds a pointer to this window, so it is emptied as soon as ShowModal returns
    // and the wait window cannot call into a window that is gone.
    FNRInfo->FJobFehler = [this] { return job_.Failure(); };
    FNRInfo->ShowModal();
    FNRInfo->FJobFehler = nullptr;
  }
  // Without a wait window this is the only wait for the job. The window closes after a failed send
  // too, and Close leads to FormClose, which joins once more.
  job_.Join();
  MAnhang.Lines().Clear();
  Close();
}

}  // namespace kw

// TFEMailErzeugen: "E-Mail erzeugen und versenden", the confirmation of an entry form. It writes
// the attachment "Meldedaten.txt" and sends it with the subject and text of the show file's
// EMAIL row through the SMTP settings of the address file, which are read at every send (a
// corrected password takes effect at once). The send runs as a background job (mail_job.h)
// while the wait window polls its marker; nothing is written as a script or command file, and
// the password stays out of every file, field and message.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/entries/mail_job.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFEMailErzeugen : public ui::TForm {
 public:
  explicit TFEMailErzeugen(TSqlExecutor& executor);
  ~TFEMailErzeugen() override;
  const char* ClassName() const override { return "TFEMailErzeugen"; }

  ui::TGroupBox GBEmpfaenger{this, "GBEmpfaenger"};
  ui::TLabel LAusnr{&GBEmpfaenger, "LAusnr"};
  ui::TEdit EdAusnr{&GBEmpfaenger, "EdAusnr"};
  ui::TLabel LEmpfaenger{&GBEmpfaenger, "LEmpfaenger"};
  ui::TEdit EdEmpfaenger{&GBEmpfaenger, "EdEmpfaenger"};
  ui::TLabel LBetreff{this, "LBetreff"};
  ui::TEdit EdBetreff{this, "EdBetreff"};
  ui::TLabel LMailtext{this, "LMailtext"};
  ui::TMemo MMailtext{this, "MMailtext"};
  ui::TMemo MAnhang{this, "MAnhang"};
  ui::TEdit EdSMTPServer{this, "EdSMTPServer"};
  ui::TEdit EdSender{this, "EdSender"};
  // Stays empty: the password is opened only for a send, inside the job.
  ui::TEdit EdPasswort{this, "EdPasswort"};
  ui::TEdit EdPort{this, "EdPort"};
  ui::TMemo MTimerDauer{this, "MTimerDauer"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnEMailSenden{&PnlKnoepfe, "BtnEMailSenden"};
  ui::TButton BtnAnhang{&PnlKnoepfe, "BtnAnhang"};
  ui::TButton BtnEMailNichtSenden{&PnlKnoepfe, "BtnEMailNichtSenden"};
  ui::TButton BtnBetreff{&PnlKnoepfe, "BtnBetreff"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  std::string FAusstellung, FVeranstalter;
  // A certificate file trusted in place of the system's store for the SMTP server (empty: the
  // system's store).
  std::string FVertrauteZertifikate;
  // The key file of the sealed SMTP password.
  std::string FSchluesseldatei;

  void FormShow();
  void FormClose();
  void BtnEMailSendenClick();
  void BtnAnhangClick();
  void BtnBetreffClick();

  static constexpr const char* kAttachmentPath =
      "C:\\ZRW\\Veradirad\\Schriftverkehr\\Meldedaten.txt";
  static constexpr const char* kNoServer[] = {
      "Zum Versand der E_Mail bitte die Verbindungsdaten für den E-Mail-Versand eintragen.",
      "Bitte tragen Sie Ihre E-Mail Adresse im Formular \"Stammdaten verwalten\" mit der Funktion:",
      "\"E-Mail-Verbindungsdaten verwalten\" ein"};

 private:
  bool ServerMissing();
  // Writes the attachment for EdAusnr; false (after telling the user) when it cannot.
  bool AnhangSchreiben(bool need_email);

  TSqlExecutor& executor_;
  std::string fee_name1_, fee_name2_;
  TMailJob job_;
};

inline TFEMailErzeugen* FEMailErzeugen = nullptr;

}  // namespace kw

// TFStamm_EMail: "Stammdaten - Pflichtfelder für den Versand von E-Mails". The SMTP server (free
// text with examples to pick), the sender's address, the password (masked; kept sealed, see
// email_settings_password.h) and the sending port of the address file's EMAIL row.
// "Speichern und Beenden" saves and closes; a port that is not a number shows the conversion
// error, saves nothing and keeps the window open, as does a failed write.
#pragma once

#include <string>

#include "app/core/show_databases.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFStamm_EMail : public ui::TForm {
 public:
  explicit TFStamm_EMail(TShowDatabases& databases);
  ~TFStamm_EMail() override;
  const char* ClassName() const override { return "TFStamm_EMail"; }

  ui::TLabel LSMTPServer{this, "LSMTPServer"};
  ui::TComboBox CBSMTPServer{this, "CBSMTPServer"};
  ui::TMemo MSMTPServer{this, "MSMTPServer"};
  ui::TLabel LSender{this, "LSender"};
  ui::TEdit EdSender{this, "EdSender"};
  ui::TMemo MSender{this, "MSender"};
  ui::TLabel LPasswort{this, "LPasswort"};
  ui::TEdit EdPasswort{this, "EdPasswort"};
  ui::TMemo MPasswort{this, "MPasswort"};
  ui::TLabel LPort{this, "LPort"};
  ui::TEdit EdPort{this, "EdPort"};
  ui::TMemo MPort{this, "MPort"};
  ui::TButton BtnSpeichern{this, "BtnSpeichern"};

  void FormShow();
  void FormClose();
  void BtnSpeichernClick();

 private:
  TShowDatabases& databases_;
};

inline TFStamm_EMail* FStamm_EMail = nullptr;

}  // namespace kw

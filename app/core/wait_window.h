// TFNRInfo: the wait window. Shown modally while the background e-mail job runs, it polls
// the job's marker file once a second and closes as soon as the job has removed it; when
// the marker is still there after 61 polls it shows an error and waits for OK. Shown
// without blocking ("Scripts erweitern"), it asks the user to wait during the upgrade.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timer.h"

namespace kw {

class TFNRInfo : public ui::TForm {
 public:
  TFNRInfo();
  ~TFNRInfo() override;
  const char* ClassName() const override { return "TFNRInfo"; }

  ui::TLabel LInfo{this, "LInfo"};
  ui::TMemo MMeldung{this, "MMeldung"};
  ui::TPanel Panel1{this, "Panel1"};
  ui::TButton BtnOK{&Panel1, "BtnOK"};
  ui::TTimer Timer1{"Timer1"};

  // "EMail" or "Scripts erweitern", set by the caller.
  std::string FModus;
  // The recipient shown in the e-mail mode; the e-mail window fills it before the showing.
  std::string FEmpfaenger;
  // In the e-mail mode: the job's recorded failure, asked at every poll; a reason ends the wait
  // at once with the error and that reason (the job leaves its marker behind when it fails).
  std::function<std::optional<std::string>()> FJobFehler;

  int PollCount() const { return poll_count_; }

  void FormShow();
  void FormClose(ui::TCloseAction& action);
  void Timer1Timer();
  void BtnOKClick();

  static constexpr const char* kMarkerFile = "C:\\ZRW\\Veradirad\\Tools\\TimerEMail.txt";
  static constexpr const char* kErrorText =
      "Es ist ein Fehler aufgetreten, die E-Mail konnte nicht verschickt werden!";

 private:
  void Fehler(const std::string& reason);

  int poll_count_ = 0;
};

inline TFNRInfo* FNRInfo = nullptr;

}  // namespace kw

/*
 * Shows a message while other work runs and polls for its end. FormShow resets the window and,
 * depending on FModus, starts the timer, so the caller must set the mode and recipient before the
 * showing. Each tick then waits on, closes the window or hands over to Fehler, which leaves it
 * open for OK.
 */
#include "app/core/wait_window.h"

#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"

namespace kw {

TFNRInfo::TFNRInfo() : ui::TForm("FNRInfo") {
  SetCaption("Information");
  SetPosition(ui::poScreenCenter);
  SetWidth(420);
  SetHeight(220);
  LInfo.SetAlign(ui::alTop);
  LInfo.SetAlignment(ui::taCenter);
  LInfo.SetFontBold(true);
  LInfo.SetFontSize(10);
  MMeldung.SetAlign(ui::alClient);
  MMeldung.SetReadOnly(true);
  MMeldung.SetFontSize(10);
  Panel1.SetAlign(ui::alBottom);
  Panel1.SetLayoutKind(ui::lkRow);
  Panel1.SetHeight(41);
  BtnOK.SetCaption("OK");
  BtnOK.SetWidth(75);
  BtnOK.SetHeight(25);
  BtnOK.SetVisible(false);
  BtnOK.SetDefault(true);
  // The timer stays off until FormShow starts it, so no poll runs before the showing.
  Timer1.SetEnabled(false);
  Timer1.SetInterval(1000);
  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction& action) { FormClose(action); };
  Timer1.OnTimer = [this](ui::TObject&) { Timer1Timer(); };
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  if (!FNRInfo) FNRInfo = this;
}

TFNRInfo::~TFNRInfo() {
  if (FNRInfo == this) FNRInfo = nullptr;
}

void TFNRInfo::FormShow() {
  BtnOK.SetVisible(false);
  poll_count_ = 0;
  MMeldung.SetColor(ui::clWindow);
  MMeldung.Lines().Clear();
  if (FModus == "EMail") {
    MMeldung.Lines().Add(FEmpfaenger);
    Timer1.SetEnabled(true);
  } else if (FModus == "Scripts erweitern") {
    MMeldung.Lines().Add("update - Bitte warten");
    Timer1.SetEnabled(true);
  }
}

void TFNRInfo::Timer1Timer() {
  // The count runs from 0 to 60 here, which allows 61 polls; the 62nd tick falls through to the
  // error.
  if (poll_count_ <= 60) {
    ++poll_count_;
    // Asked before the marker, since a failed job leaves its marker and the wait would otherwise
    // run to its limit.
    if (FModus == "EMail" && FJobFehler)
      if (const auto reason = FJobFehler()) return Fehler(*reason);
    if (rtl::FileExists(rtl::MapPath(kMarkerFile))) return;
    Timer1.SetEnabled(false);
    Close();
    return;
  }
  Fehler("");
}

void TFNRInfo::Fehler(const std::string& reason) {
  // Stopped first, or the next tick would add the error text again.
  Timer1.SetEnabled(false);
  MMeldung.SetColor(ui::clRed);
  MMeldung.Lines().Add(kErrorText);
  if (!reason.empty()) MMeldung.Lines().Add(reason);
  BtnOK.SetVisible(true);
  // The error waits for OK, which has the focus: Enter confirms it.
  if (BtnOK.CanFocus()) BtnOK.SetFocus();
}

void TFNRInfo::BtnOKClick() { Close(); }

void TFNRInfo::FormClose(ui::TCloseAction&) {
  Timer1.SetEnabled(false);
  LInfo.SetCaption("");
  MMeldung.Lines().Clear();
}

}  // namespace kw

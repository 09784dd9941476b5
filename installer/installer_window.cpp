/*
 * Runs an installation from the window's button clicks. BtnInstallClick asks for a medium, runs a
 * TInstallation inside the click handler and keeps its report, failure flag and final message in
 * members, because the installation object is local to that call. Messages go through ShowLines
 * into the box that kw::FNR points to. Without a medium or after a refusal BackToStart ends the
 * click; otherwise BtnEnde is enabled, and its click shows the stored final message.
 */
#include "installer/installer_window.h"

#include "app/core/splash_window.h"
#include "installer/medium_location.h"
#include "platform/ui/application.h"

namespace kl {

// An empty `find_medium` is replaced by FindMedium here, so BtnInstallClick can call the member
// without testing it.
TFHaupt::TFHaupt(kw::TEngineDatabases& databases, TMediumFinder find_medium)
    : ui::TForm("FHaupt"), databases_(databases), find_medium_(find_medium ? std::move(find_medium) : FindMedium) {
  SetCaption("Installation Kammwerk");
  SetPosition(ui::poScreenCenter);
  SetWidth(640);
  SetHeight(300);
  SetColor(ui::clBlue);
  Label1.SetCaption("Installation Kammwerk");
  Label1.SetFontSize(20);
  Label1.SetFontBold(true);
  Label1.SetFontColor(ui::clWhite);
  Label1.SetHeight(60);
  LInstText.SetCaption(kStartText);
  LInstText.SetFontColor(ui::clWhite);
  LInstText.SetHeight(40);
  LInstAnzeige.SetColor(ui::clWhite);
  LInstAnzeige.SetHeight(28);
  for (ui::TLabel* l : {&Label1, &LInstText, &LInstAnzeige}) {
    l->SetAlign(ui::alTop);
    l->SetAlignment(ui::taCenter);
  }
  LInstText.SetFontSize(11);
  LInstText.SetFontBold(true);
  LInstAnzeige.SetFontSize(10);
  PnlButtons.SetAlign(ui::alBottom);
  PnlButtons.SetLayoutKind(ui::lkRow);
  PnlButtons.SetHeight(50);
  BtnInstall.SetCaption("Installieren");
  BtnAbbrechen.SetCaption("Abbrechen");
  BtnEnde.SetCaption("Beenden");
  for (ui::TButton* b : {&BtnInstall, &BtnAbbrechen, &BtnEnde}) {
    b->SetWidth(120);
    b->SetHeight(30);
    b->SetFontBold(true);
  }
  BtnEnde.SetEnabled(false);
  LBDateien.SetVisible(false);
  LDrive.SetVisible(false);
  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnInstall.OnClick = [this](ui::TObject&) { BtnInstallClick(); };
  BtnAbbrechen.OnClick = [this](ui::TObject&) { BtnAbbrechenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  // The first window made keeps the global; the destructor clears it only if it points to this
  // window.
  if (!FHaupt) FHaupt = this;
}

TFHaupt::~TFHaupt() {
  if (FHaupt == this) FHaupt = nullptr;
}

void TFHaupt::FormShow() {
  if (kw::FLogoHaupt) kw::FLogoHaupt->ShowModal();
  LInstAnzeige.SetCaption("");
}

void TFHaupt::ShowLines(const std::vector<std::string>& lines) {
  if (!kw::FNR) return;
  // Lines are appended without clearing, so the memo has to be empty when this is called.
  for (const std::string& line : lines) kw::FNR->MNR.Lines().Add(line);
  // A report of many lines is as wide as the screen allows a path to be read.
  if (lines.size() > 6) {
    kw::FNR->MNR.SetWidth(900);
    kw::FNR->SetWidth(944);
  }
  kw::FNR->ShowModal();
}

// BtnEnde needs no reset, since BtnInstallClick enables it only after both early exits.
void TFHaupt::BackToStart() {
  LInstText.SetCaption(kStartText);
  LInstAnzeige.SetCaption("");
  BtnInstall.SetEnabled(true);
  BtnAbbrechen.SetEnabled(true);
}

void TFHaupt::BtnInstallClick() {
  // Both buttons go off before any work: the progress callback processes messages, so a click
  // during the run could otherwise start a second installation or close the window.
  BtnAbbrechen.SetEnabled(false);
  BtnInstall.SetEnabled(false);
  LInstText.SetCaption("Installiert wird die Komponente:");
  const std::optional<std::string> medium = find_medium_();
  if (!medium) {
    ShowLines({"Kein Installationsmedium gefunden: weder der aktuelle Ordner noch der Ordner des Programms "
               "enthält \"ZRW/Veradirad\".",
               "Es wurde nichts verändert."});
    return BackToStart();
  }
  FQuellverzeichnis = *medium;
  LDrive.SetCaption(FQuellverzeichnis);
  TInstallation installation(FQuellverzeichnis, databases_);
  installation.OnProgress = [this](const std::string& text) {
    LInstAnzeige.SetCaption(text);
    // Run() does not return to the message loop between steps, so the new caption is painted from
    // here.
    ui::Application().ProcessMessages();
  };
  // Only a refusal goes back to the start; a run with failed steps still shows its report and ends
  // with BtnEnde.
  if (installation.Run() == TInstallation::TOutcome::kRefused) {
    ShowLines({installation.RefusalText()});
    return BackToStart();
  }
  report_ = installation.Lines();
  failed_ = installation.Failed();
  final_message_ = FinalMessage(installation);
  std::vector<std::string> lines;
  for (const TReportLine& line : report_) lines.push_back(line.Text());
  ShowLines(lines);
  LInstText.SetCaption("Zum Beenden der Installation klicken Sie jetzt den Button Beenden an");
  LInstText.SetColor(ui::clYellow);
  LInstText.SetFontColor(ui::clBlack);
  LInstAnzeige.SetCaption("");
  BtnEnde.SetEnabled(true);
}

void TFHaupt::InstallationsMeldung() { ShowLines(final_message_); }

void TFHaupt::BtnEndeClick() {
  InstallationsMeldung();
  Close();
}

void TFHaupt::BtnAbbrechenClick() { Close(); }

}  // namespace kl

// Kammlader's windows: the main window TFHaupt, which runs the installation, and its own message
// box TFNR.
//
// TFHaupt starts with "Installieren" and "Abbrechen" enabled and "Beenden" disabled; while the
// installation runs all three are disabled, its report is shown in TFNR, and at the end only
// "Beenden" is enabled. "Beenden" shows the final message and closes the window (ending the
// program); "Abbrechen" closes it before an installation. An installation that is refused (Kammwerk
// runs) or finds no medium says so and leaves the window as it was at the start.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "installer/installation.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {
class TEngineDatabases;
}

namespace kl {

// The installer's message box: the program's box with the caption "Meldungen für den Bediener",
// a base height of 130, the height 270 after closing, and no reset of the window colour or the
// default button on closing.
class TFNR : public kw::TFNR {
 public:
  static constexpr TStyle kInstallerStyle{"Meldungen für den Bediener", 130, 270, false};
  TFNR() : kw::TFNR(kInstallerStyle) {}
};

class TFHaupt : public ui::TForm {
 public:
  using TMediumFinder = std::function<std::optional<std::string>()>;

  // `find_medium` answers the medium when "Installieren" is clicked (FindMedium by default).
  explicit TFHaupt(kw::TEngineDatabases& databases, TMediumFinder find_medium = {});
  ~TFHaupt() override;
  const char* ClassName() const override { return "TFHaupt"; }

  ui::TLabel Label1{this, "Label1"};
  ui::TLabel LInstText{this, "LInstText"};
  ui::TLabel LInstAnzeige{this, "LInstAnzeige"};
  ui::TPanel PnlButtons{this, "PnlButtons"};
  ui::TButton BtnInstall{&PnlButtons, "BtnInstall"};
  ui::TButton BtnAbbrechen{&PnlButtons, "BtnAbbrechen"};
  ui::TButton BtnEnde{&PnlButtons, "BtnEnde"};
  ui::TListBox LBDateien{this, "LBDateien"};
  ui::TLabel LDrive{this, "LDrive"};

  static constexpr const char* kStartText =
      "Um das Programm zu installieren, klicken Sie bitte auf den Button  Installieren";

  // The medium of the last installation (also in LDrive).
  std::string FQuellverzeichnis;

  void FormShow();
  void BtnInstallClick();
  void BtnEndeClick();
  void BtnAbbrechenClick();
  void InstallationsMeldung();

  // The report of the last installation.
  const std::vector<TReportLine>& Report() const { return report_; }
  bool Failed() const { return failed_; }

 private:
  void ShowLines(const std::vector<std::string>& lines);
  void BackToStart();

  kw::TEngineDatabases& databases_;
  TMediumFinder find_medium_;
  std::vector<TReportLine> report_;
  std::vector<std::string> final_message_;
  bool failed_ = false;
};

inline TFHaupt* FHaupt = nullptr;

}  // namespace kl

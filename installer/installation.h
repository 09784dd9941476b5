// TInstallation: sets up a user's data folder (the mapped "C:\ZRW") from an installation medium
// (a folder that holds "ZRW/Veradirad"), step by step, and says what each step did.
//
// What it installs, in this order:
//   folders   ZRW, Veradirad, Ausgelagert, Ausgelagert\Musterschau with its Vorlagen, Beschreibung,
//             Vorlagen, Bilder, ZGBilder, Inst, and EMail (created when missing, mode 0755)
//   the menu entry of the package on the user's desktop, when both are there
//   Rassen.vlt, RBBDaten.vlt, PRDaten.vlt   only when absent: the user's own entries stay
//   Adressen.vlt   only when absent; beside an older show file its addresses are taken over
//   Daten.vlt      the working show only when absent; Inst\Daten.vlt (the empty-show template)
//                  and the sample show always (both are the medium's, not the user's data);
//                  EMail\Daten.vlt only when absent
//   every file of Beschreibung, Bilder and ZGBilder (replacing the installed ones)
//
// Database files go through the engine's copy routine, other files are written under a temporary
// name and renamed into place; every copy ends up 0644. Every folder and file gets one line of the
// report; a failed step is reported and the installation goes on with the next one. Nothing runs
// while Kammwerk holds its instance marker on the same data folder: the installation holds the
// marker itself while it works, so no Kammwerk starts on a half-installed folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kw {
class TEngineDatabases;
}

namespace kl {

// What a line says of its folder or file.
enum class TStepResult { kCreated, kCopied, kReplaced, kKept, kMissingOnMedium, kFailed, kNote };

struct TReportLine {
  std::string path;  // the folder or file on this machine
  TStepResult result = TStepResult::kNote;
  std::string detail;  // the reason of a failure, or the text of a note

  bool Failed() const { return result == TStepResult::kFailed || result == TStepResult::kMissingOnMedium; }
  // "<path>: kopiert", "<path>: Fehler: <reason>" ...
  std::string Text() const;
};

class TInstallation {
 public:
  enum class TOutcome { kDone, kRefused };

  // `medium`: the folder that holds "ZRW/Veradirad". `databases`: the program's connections of
  // the data folder (DB and DBADR are used for the address take-over).
  TInstallation(std::string medium, kw::TEngineDatabases& databases);

  // The component being installed ("die Datenbank", a file's path, an address's name), for the
  // window's progress label; and each line of the report as it is written.
  std::function<void(const std::string&)> OnProgress;
  std::function<void(const TReportLine&)> OnLine;

  // Runs every step. kRefused when Kammwerk runs on the data folder (or its marker cannot be
  // taken): then nothing was changed and RefusalText says why.
  TOutcome Run();

  const std::vector<TReportLine>& Lines() const { return lines_; }
  bool Failed() const;
  const std::string& RefusalText() const { return refusal_; }
  // True when this run put the package's menu entry on the user's desktop as a launcher.
  bool LauncherPlaced() const { return launcher_placed_; }

 private:
  void Report(std::string path, TStepResult result, std::string detail = {});
  void Progress(const std::string& text);
  bool MakeFolder(const std::string& windows_path);
  // Copies a database file of the medium when the target is absent (or always).
  void CopyDatabase(const std::string& medium_file, const std::string& windows_target, bool always);
  void CopyFile(const std::string& source, const std::string& target, bool executable = false);
  void CopyFolderFiles(const std::string& medium_folder, const std::string& windows_target);
  void CopyDesktopEntry();
  void TakeAddressesOver();
  std::string MediumPath(const std::string& relative) const;

  std::string medium_;
  kw::TEngineDatabases& databases_;
  std::vector<TReportLine> lines_;
  std::string refusal_;
  bool launcher_placed_ = false;
};

// The final message: the closing lines, headed by the line of success only when nothing failed,
// else by "Die Installation wurde mit Fehlern beendet." and the failed steps. They name the
// desktop's application menu, where the package's entry "Kammwerk" is, and the launcher on the
// desktop only when this run put one there.
std::vector<std::string> FinalMessage(const TInstallation& installation);

}  // namespace kl

/*
 * Carries out the installation as a fixed sequence of steps that write their outcome into a shared
 * list of report lines. Run takes the instance marker, makes the folders, copies databases and
 * plain files, and lets the marker go at the end. Sources are given as paths relative to the
 * medium, targets as Windows paths that rtl::MapPath turns into local ones. Some steps read the
 * last report line to learn how the copy before them went, so the order of reports matters as much
 * as the order of copies. FinalMessage later builds the closing text from the same list.
 */
#include "installer/installation.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/connect/engine_databases.h"
#include "app/core/instance_marker.h"
#include "engine/components/database_component.h"
#include "app/core/schema_upgrade.h"
#include "installer/address_takeover.h"
#include "installer/medium_location.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Set with chmod after each copy, so that neither the umask nor a read-only file on the medium
// decides the rights of the installed file.
constexpr mode_t kFileMode = 0644;
constexpr mode_t kExecutableMode = 0755;
constexpr mode_t kFolderMode = 0755;

// The folders in the order they are created; each is made alone, after its parent.
constexpr const char* kFolders[] = {
    "C:\\ZRW",
    "C:\\ZRW\\Veradirad",
    "C:\\ZRW\\Veradirad\\Ausgelagert",
    "C:\\ZRW\\Veradirad\\Ausgelagert\\Musterschau",
    "C:\\ZRW\\Veradirad\\Ausgelagert\\Musterschau\\Vorlagen",
    "C:\\ZRW\\Veradirad\\Beschreibung",
    "C:\\ZRW\\Veradirad\\Vorlagen",
    "C:\\ZRW\\Veradirad\\Bilder",
    "C:\\ZRW\\Veradirad\\ZGBilder",
    "C:\\ZRW\\Veradirad\\Inst",
    "C:\\ZRW\\EMail",
};

constexpr const char* kAddressFile = "C:\\ZRW\\Veradirad\\Adressen.vlt";

// The text for kFailed ends in a colon and a blank because TReportLine::Text appends the detail
// directly; the note's text is empty, so its detail stands alone after the path.
const char* ResultText(TStepResult result) {
  switch (result) {
    case TStepResult::kCreated: return "angelegt";
    case TStepResult::kCopied: return "kopiert";
    case TStepResult::kReplaced: return "ersetzt";
    case TStepResult::kKept: return "vorhanden - behalten";
    case TStepResult::kMissingOnMedium: return "fehlt auf dem Medium";
    case TStepResult::kFailed: return "Fehler: ";
    case TStepResult::kNote: return "";
  }
  return "";
}

// Looks at the entry itself and does not follow a link. A link whose target is gone therefore
// counts as present, and a file that is only copied when absent is not written over it.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Must be called straight after the failing call, before anything else can change errno.
std::string ErrnoText() { return rtl::SysErrorMessage(errno); }

}  // namespace

std::string TReportLine::Text() const { return path + ": " + ResultText(result) + detail; }

TInstallation::TInstallation(std::string medium, kw::TEngineDatabases& databases)
    : medium_(std::move(medium)), databases_(databases) {}

// A file missing on the medium counts as a failure too, through TReportLine::Failed.
bool TInstallation::Failed() const {
  for (const TReportLine& line : lines_)
    if (line.Failed()) return true;
  return false;
}

// The line is stored before the listener hears of it. The listener gets a reference into the
// vector, which a later push_back may invalidate, so it must copy what it wants to keep.
void TInstallation::Report(std::string path, TStepResult result, std::string detail) {
  lines_.push_back({std::move(path), result, std::move(detail)});
  if (OnLine) OnLine(lines_.back());
}

void TInstallation::Progress(const std::string& text) {
  if (OnProgress) OnProgress(text);
}

std::string TInstallation::MediumPath(const std::string& relative) const {
  return (fs::path(medium_) / relative).string();
}

// Clears the results of an earlier run first, so one object can run again. After the marker is
// held, a failed step only adds a line and the next step still runs; the outcome kDone therefore
// says that all steps were tried, and Failed tells whether they worked.
TInstallation::TOutcome TInstallation::Run() {
  lines_.clear();
  refusal_.clear();
  launcher_placed_ = false;
  kw::TInstanceMarker marker;
  const std::string marker_path = rtl::MapPath(kw::TInstanceMarker::kPath);
  // Without the folder ZRW no Kammwerk can run on it; with it, the marker tells.
  if (rtl::DirectoryExists(rtl::MapPath("C:\\ZRW"))) {
    // The marker file lies inside ZRW, so it can be taken here only when that folder is already
    // there; on a fresh machine this waits until the folder loop has made it.
    switch (marker.Acquire()) {
      case kw::TInstanceMarker::TResult::kRunning:
        refusal_ = "Kammwerk ist gestartet (" + marker_path +
                   "). Bitte beenden Sie Kammwerk und starten Sie die Installation danach erneut; "
                   "es wurde nichts verändert.";
        return TOutcome::kRefused;
      case kw::TInstanceMarker::TResult::kFailed:
        refusal_ = "Die Datei \"Kammwerk_gestartet\" kann nicht angelegt werden: " + marker.ErrorText() +
                   "; es wurde nichts verändert.";
        return TOutcome::kRefused;
      case kw::TInstanceMarker::TResult::kAcquired: break;
    }
  }

  Progress("die Ordner");
  for (const char* folder : kFolders) {
    // The list has parents before children and mkdir makes one level, so a parent that fails
    // brings a failed line for each folder below it as well.
    MakeFolder(folder);
    // Held from the moment its folder exists, so that no Kammwerk starts on a half-made folder.
    if (!marker.Held() && folder == kFolders[0] && rtl::DirectoryExists(rtl::MapPath(folder)) &&
        marker.Acquire() != kw::TInstanceMarker::TResult::kAcquired) {
      // ZRW exists by now and has its line in the report, which is why this text, unlike the two
      // above, does not say that nothing was changed.
      refusal_ = "Kammwerk ist während der Installation gestartet worden (" + marker_path + ").";
      return TOutcome::kRefused;
    }
  }

  Progress("die Verknüpfung zum Programm");
  CopyDesktopEntry();

  Progress("die Stammdaten");
  for (const char* file : {"Rassen.vlt", "RBBDaten.vlt", "PRDaten.vlt"})
    CopyDatabase(std::string("ZRW/Veradirad/") + file, std::string("C:\\ZRW\\Veradirad\\") + file, false);

  Progress("die Adressen");
  // Has to be asked before the copy, which creates the very file it looks for.
  const bool first_address_book = !Exists(rtl::MapPath(kAddressFile));
  CopyDatabase("ZRW/Veradirad/Adressen.vlt", kAddressFile, false);
  // The last line is the one CopyDatabase has just written, as it reports exactly once on each
  // path. The test for the show file must come before the copy of Daten.vlt below, or the medium's
  // empty show would pass for an older one.
  if (first_address_book && !lines_.back().Failed() && Exists(rtl::MapPath(kShowFile))) TakeAddressesOver();
  std::string reason;
  // Both connections are let go before the show files are copied; a reason given here is not
  // reported.
  databases_.Disconnect(kw::kAliasShow, reason);
  databases_.Disconnect(kw::kAliasAddresses, reason);

  Progress("die Datenbank");
  CopyDatabase("ZRW/Veradirad/Daten.vlt", kShowFile, false);
  // One medium file serves two targets: as the working show it is kept once present, as the
  // template in Inst it is replaced on each run.
  CopyDatabase("ZRW/Veradirad/Daten.vlt", "C:\\ZRW\\Veradirad\\Inst\\Daten.vlt", true);
  CopyDatabase("ZRW/Veradirad/Ausgelagert/Musterschau/Daten.vlt",
               "C:\\ZRW\\Veradirad\\Ausgelagert\\Musterschau\\Daten.vlt", true);
  CopyDatabase("ZRW/EMail/Daten.vlt", "C:\\ZRW\\EMail\\Daten.vlt", false);

  for (const char* folder : {"Beschreibung", "Bilder", "ZGBilder"})
    CopyFolderFiles(std::string("ZRW/Veradirad/") + folder, std::string("C:\\ZRW\\Veradirad\\") + folder);

  Progress("");
  // Held until the last copy is done, so Kammwerk stays locked out for the whole sequence.
  marker.Release();
  return TOutcome::kDone;
}

// An existing folder keeps its mode; only a new one gets kFolderMode.
bool TInstallation::MakeFolder(const std::string& windows_path) {
  const std::string path = rtl::MapPath(windows_path);
  if (rtl::DirectoryExists(path)) {
    Report(path, TStepResult::kKept);
    return true;
  }
  // mkdir applies the umask, so chmod sets the mode again: with a umask of 077, 0755 would come
  // out as 0700.
  if (::mkdir(path.c_str(), kFolderMode) != 0 || ::chmod(path.c_str(), kFolderMode) != 0) {
    Report(path, TStepResult::kFailed, ErrnoText());
    return false;
  }
  Report(path, TStepResult::kCreated);
  return true;
}

// Asks for the target before the source: a kept file is reported as kept even when the medium
// lacks it. Each way out writes exactly one line, on which Run relies, and a missing source is
// reported under its path on the medium instead of the target's.
void TInstallation::CopyDatabase(const std::string& medium_file, const std::string& windows_target, bool always) {
  const std::string source = MediumPath(medium_file);
  const std::string target = rtl::MapPath(windows_target);
  const bool existed = Exists(target);
  if (existed && !always) return Report(target, TStepResult::kKept);
  if (!rtl::FileExists(source)) return Report(source, TStepResult::kMissingOnMedium);
  try {
    // An exception of the engine becomes a failed line here, so it does not end the whole run.
    databases_.CopyDatabaseFile(source, target);
  } catch (const std::exception& error) {
    return Report(target, TStepResult::kFailed, error.what());
  }
  if (::chmod(target.c_str(), kFileMode) != 0) return Report(target, TStepResult::kFailed, ErrnoText());
  Report(target, existed ? TStepResult::kReplaced : TStepResult::kCopied);
}

void TInstallation::CopyFile(const std::string& source, const std::string& target, bool executable) {
  // Noted before the copy, since afterwards the target exists in either case.
  const bool existed = Exists(target);
  if (!rtl::CopyFile(source, target, false) || ::chmod(target.c_str(), executable ? kExecutableMode : kFileMode) != 0)
    return Report(target, TStepResult::kFailed, ErrnoText());
  Report(target, existed ? TStepResult::kReplaced : TStepResult::kCopied);
}

// Copies one level only and removes nothing: files in the target that the medium does not have
// stay. A missing source folder gives a single line for the folder.
void TInstallation::CopyFolderFiles(const std::string& medium_folder, const std::string& windows_target) {
  const std::string source = MediumPath(medium_folder);
  if (!rtl::DirectoryExists(source)) return Report(source, TStepResult::kMissingOnMedium);
  const std::string target = rtl::MapPath(windows_target);
  for (const rtl::FoundFile& file : rtl::FindFiles(source, "*.*")) {
    if ((file.attributes & rtl::kFileAttributeDirectory) != 0) continue;
    const std::string path = (fs::path(target) / file.name).string();
    Progress(path);
    CopyFile((fs::path(source) / file.name).string(), path);
  }
}

// Without a menu entry or a desktop folder this adds no line, so the final message then names only
// the application menu.
void TInstallation::CopyDesktopEntry() {
  const auto entry = DesktopEntryOf(medium_);
  const auto desktop = DesktopFolder();
  if (!entry || !desktop) return;
  // A launcher on the desktop must be executable to be started from there.
  CopyFile(*entry, (fs::path(*desktop) / "kammwerk.desktop").string(), true);
  // Reads the line that CopyFile has just added.
  launcher_placed_ = !lines_.back().Failed();
}

// Whatever goes wrong here ends as one failed line on the address book, and Run goes on with the
// databases.
void TInstallation::TakeAddressesOver() {
  const std::string show = rtl::MapPath(kShowFile);
  const std::string book = rtl::MapPath(kAddressFile);
  std::string reason;
  // The old show file is only read.
  databases_.Database(kw::kAliasShow).ReadOnly = true;
  try {
    if (!databases_.Connect(kw::kAliasShow, reason)) throw std::runtime_error(reason);
    const auto count = AdressenUebernehmen(databases_.Executor(), [&](const std::string& name) { Progress(name); });
    // Tests whether there is a count, not whether it is zero: a show file with an empty ADRESSE is
    // reported as 0 addresses taken over.
    if (!count) Report(book, TStepResult::kNote, "keine Adressen in " + show);
    else Report(book, TStepResult::kNote, std::to_string(*count) + " Adressen aus " + show + " übernommen");
  } catch (const std::exception& error) {
    Report(book, TStepResult::kFailed, "keine Adressen aus " + show + " übernommen: " + error.what());
  }
  // Reached after success and failure alike. The connection belongs to the caller's databases, so
  // it is closed and made writable again for whoever uses it next.
  databases_.Disconnect(kw::kAliasShow, reason);
  databases_.Database(kw::kAliasShow).ReadOnly = false;
}

// Success without a launcher gives three lines, with one four. Two failed steps and no launcher
// give six: the headline, both steps, an empty line and the two closing lines.
std::vector<std::string> FinalMessage(const TInstallation& installation) {
  std::vector<std::string> lines;
  if (!installation.Failed()) {
    lines.push_back("Die Installation des Ausstellungsprogrammes für Geflügelausstellungen war erfolgreich.");
  } else {
    lines.push_back("Die Installation wurde mit Fehlern beendet.");
    for (const TReportLine& line : installation.Lines())
      if (line.Failed()) lines.push_back(line.Text());
    lines.push_back("");
  }
  lines.push_back("Sie können das Programm über:");
  if (!installation.LauncherPlaced()) {
    lines.push_back("das Anwendungsmenü des Desktops - Kammwerk anwählen.");
    return lines;
  }
  lines.push_back("das Anwendungsmenü des Desktops - Kammwerk");
  lines.push_back("oder über die Verknüpfung auf dem Desktop anwählen.");
  return lines;
}

}  // namespace kl

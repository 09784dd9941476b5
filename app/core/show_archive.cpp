#include "app/core/show_archive.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/core/schema_upgrade.h"
#include "app/core/show_folder_rules.h"
#include "app/core/show_settings.h"
#include "app/core/sql_executor.h"
#include "platform/rtl/paths.h"

namespace kw {
namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

// The archive's copy beside the working show while it is read.
constexpr const char* kCheckedCopySuffix = ".wiederherstellen";

}  // namespace

TShowArchive::TArchived TShowArchive::Archive(const std::string& show_name) {
  verified_.clear();
  TArchived result;
  std::string problem;
  const std::optional<std::string> folder = ArchiveFolder(show_name, &problem);
  if (!folder) {
    result.error = problem;
    return result;
  }
  std::string reason;
  if (!databases_.Disconnect(kAliasShow, reason)) {
    result.error = "Die aktive Datenbank konnte nicht geschlossen werden";
    return result;
  }
  const std::string archive_root = rtl::MapPath(kArchiveRoot);
  const std::string templates = rtl::MapPath(kTemplatesFolder);
  for (const std::string& f : {archive_root, templates, *folder, Join(*folder, "Vorlagen")}) {
    std::error_code ignored;  // an existing folder is normal; a missing one fails the copies below
    std::filesystem::create_directories(f, ignored);
  }
  const std::string show_file = databases_.FilePath(kAliasShow);
  const std::string copy = Join(*folder, kShowFileName);
  std::string failure;
  try {
    databases_.CopyDatabaseFile(show_file, copy);
    // The connection is closed: the show file cannot change while its copy is compared.
    VerifyCopy(show_file, copy, &failure);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  result.reopen_failed = !databases_.Connect(kAliasShow, reason);
  const std::string templates_failure = CopyOrdinaryFiles(templates, Join(*folder, "Vorlagen"));
  if (!templates_failure.empty()) failure += (failure.empty() ? "" : "\n") + templates_failure;
  if (!failure.empty()) {
    result.error = "Die Ausstellung konnte nicht vollständig ausgelagert werden:\n" + failure;
    return result;
  }
  verified_ = *folder;
  result.folder = *folder;
  return result;
}

std::optional<TShowArchive::TRefusal> TShowArchive::DeleteRefusal(const std::string& show_name) {
  std::string problem;
  const std::optional<std::string> folder = ArchiveFolder(show_name, &problem);
  const auto files = folder ? OrdinaryFiles(*folder) : std::nullopt;
  if (!files)
    return TRefusal{"Diese Ausstellung kann nicht gelöscht werden, weil keine Auslagerungsdatei erzeugt erden konnte!",
                    problem};
  if (files->empty()) return TRefusal{kNoArchiveFile, ""};
  // Only the show whose archive was just verified can be deleted.
  if (*folder != verified_)
    return TRefusal{kNoArchiveFile, "Die Auslagerung dieser Ausstellung wurde nicht geprüft - bitte erst auslagern."};
  return std::nullopt;
}

TShowArchive::TDeleted TShowArchive::Delete(const std::string& show_name) {
  TDeleted result;
  std::string reason;
  if (!databases_.Disconnect(kAliasShow, reason)) {
    result.disconnect_failure = reason;
    return result;
  }
  const std::optional<std::string> folder = ArchiveFolder(show_name);
  const std::string show_file = databases_.FilePath(kAliasShow);
  const std::string empty_show = rtl::MapPath(kEmptyShowFile);
  // The archive must still hold the show as it is now, and the empty show must be a database.
  std::string failure;
  if (!folder) {
    failure = "Der Ordner der Auslagerung fehlt.";
  } else if (!VerifyCopy(show_file, Join(*folder, kShowFileName), &failure)) {
  } else if (!databases_.IsDatabaseFile(empty_show)) {
    failure = "Die leere Ausstellung " + empty_show + " fehlt oder ist keine Datenbank.";
  } else {
    try {
      databases_.CopyDatabaseFile(empty_show, show_file);
    } catch (const std::exception& error) {
      failure = error.what();
    }
  }
  verified_.clear();
  if (!failure.empty()) {
    databases_.Connect(kAliasShow, reason);
    result.refusal = TRefusal{kNoArchiveFile, failure};
    return result;
  }
  const std::string templates = rtl::MapPath(kTemplatesFolder);
  for (const std::string& name : OrdinaryFiles(templates).value_or(std::vector<std::string>{})) {
    std::error_code ignored;  // a file that stays is copied over by the next restore
    std::filesystem::remove(Join(templates, name), ignored);
  }
  result.deleted = true;
  return result;
}

TShowArchive::TRestored TShowArchive::Restore(const std::string& folder, const std::function<void()>& copying) {
  TRestored result;
  const std::string source = folder.empty() ? std::string() : Join(folder, kShowFileName);
  if (folder.empty() || !IsInsideArchive(folder)) {
    result.failure =
        "Der gewählte Ordner ist kein Ordner einer ausgelagerten Ausstellung in " + rtl::MapPath(kArchiveRoot) + ".";
    return result;
  }
  if (!databases_.IsDatabaseFile(source)) {
    result.failure = "Im gewählten Ordner gibt es keine Ausstellungsdatenbank " + std::string(kShowFileName) + ".";
    return result;
  }
  std::string reason;
  if (!databases_.Disconnect(kAliasShow, reason) || !databases_.Disconnect(kAliasJudges, reason)) {
    result.disconnect_failed = true;
    return result;
  }
  if (copying) copying();
  // The archive may be damaged (copied incompletely, bytes changed on the way): it is copied
  // beside the working show and read whole there, and only a copy that reads replaces the
  // working show. Until then the working show and its templates stay as they were.
  const std::string show_file = databases_.FilePath(kAliasShow);
  const std::string checked = show_file + kCheckedCopySuffix;
  std::string failure;
  try {
    databases_.CopyDatabaseFile(source, checked);
    // The copy must hold the tables of its own layout: those the upgrade would not make again.
    const std::vector<std::string> required = TablesBeforeUpgrade(
        kAliasShow, databases_.FileColumns(checked, "KONDA4").value_or(std::vector<TColumnInfo>{}), std::nullopt);
    if (const std::string damage = databases_.ReadWholeFile(checked, required); !damage.empty())
      failure = "Die ausgelagerte Ausstellung " + source + " ist nicht lesbar:\n" + damage;
    else if (const auto name = databases_.QueryFile(checked, "select AUSSTELLUNG from KONDA4");
             !name.empty() && name.front().at(0) == kDefaultShowName)
      failure = "Die ausgelagerte Ausstellung " + source + " ist die leere Ausstellung \"" +
                kDefaultShowName + "\" ohne eigene Daten.";
  } catch (const std::exception& error) {
    failure = "Die ausgelagerte Ausstellung " + source + " lässt sich nicht kopieren:\n" + error.what();
  }
  if (failure.empty()) {
    try {
      databases_.CopyDatabaseFile(checked, show_file);
    } catch (const std::exception& error) {
      failure = "Die aktuelle Ausstellung " + show_file + " lässt sich nicht ersetzen:\n" + error.what();
    }
  }
  std::error_code ignored;
  std::filesystem::remove(checked, ignored);
  if (!failure.empty()) {
    databases_.Connect(kAliasShow, reason);
    result.failure = failure + "\nDie aktuelle Ausstellung ist unverändert.";
    return result;
  }
  const std::string templates = rtl::MapPath(kTemplatesFolder);
  std::filesystem::create_directories(templates, ignored);
  result.templates_failure = CopyOrdinaryFiles(Join(folder, "Vorlagen"), templates);
  result.restored = true;
  return result;
}

}  // namespace kw

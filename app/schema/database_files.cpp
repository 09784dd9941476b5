/*
 * Ties each database alias to its fixed file path and its creation scripts, and loads a script's
 * text from a folder the caller names.
 */
#include "app/schema/database_files.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "app/core/aliases.h"
#include "platform/rtl/file_ops.h"

namespace kw {

const std::vector<TDatabaseFile>& DatabaseFiles() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<TDatabaseFile> files = {
      {kAliasShow, "C:\\ZRW\\Veradirad\\Daten.vlt", "daten.sql", nullptr},
      {kAliasAddresses, "C:\\ZRW\\Veradirad\\Adressen.vlt", "adressen.sql", nullptr},
      {kAliasBreeds, "C:\\ZRW\\Veradirad\\Rassen.vlt", "rassen.sql", "rassen_beispiel.sql"},
      {kAliasBankCodes, "C:\\ZRW\\Veradirad\\RBBDaten.vlt", "rbbdaten.sql", "rbbdaten_beispiel.sql"},
      {kAliasJudges, "C:\\ZRW\\Veradirad\\PRDaten.vlt", "prdaten.sql", "prdaten_beispiel.sql"},
      {kAliasMail, "C:\\ZRW\\EMail\\Daten.vlt", "email_daten.sql", nullptr},
  };
  return files;
}

std::string ReadSchemaScript(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  // Binary mode keeps line endings as they are on disk, without translation on Windows.
  std::ifstream in(path, std::ios::binary);
  if (!in) rtl::RaiseOSError("Das Skript " + path + " kann nicht gelesen werden", errno ? errno : ENOENT);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kw

// A TShowDatabases for tests: models of the shipped base files of the show, address and breed
// databases behind a counting executor.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/core/schema_upgrade.h"
#include "app/core/show_databases.h"
#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"

namespace kw {

// Stands in for the real databases with one schema model per alias, all reached through the same
// executor. Tests steer it through the public sets and flags, such as failing or corrupt_copies,
// and read back what was called from the recording lists and counters. File operations work on
// real files on disk, but the tables and rows reported for them come from the models.
class FakeDatabases : public TShowDatabases {
 public:
  // Each model must have run its schema script before a test queries it; a fresh object therefore
  // starts with the tables the scripts create.
  FakeDatabases() {
    show.Run(ReadSchemaScript(KW_SCHEMA_DIR, "daten.sql"));
    addresses.Run(ReadSchemaScript(KW_SCHEMA_DIR, "adressen.sql"));
    breeds.Run(ReadSchemaScript(KW_SCHEMA_DIR, "rassen.sql"));
    executor.Attach(kAliasShow, show);
    executor.Attach(kAliasAddresses, addresses);
    executor.Attach(kAliasBreeds, breeds);
  }
  bool Available() const override { return true; }
  bool Connect(const std::string& alias, std::string& reason) override {
    // Recorded before the outcome is decided, so the list also shows failed attempts, in call
    // order and with repeats. The reason is written only on failure.
    connected.push_back(alias);
    if (!failing.count(alias)) return true;
    reason = "Cannot open database '" + alias + "'";
    return false;
  }
  TSqlExecutor& Executor() override { return executor; }
  // Only the calls are counted; no address file is touched.
  void KeepAddressCopy() override { ++copies_kept; }
  void DropAddressCopy() override { ++copies_dropped; }
  // The files are plain files here: a "database" is one that starts with kMagic.
  std::string FilePath(const std::string& alias) const override {
    for (const TDatabaseFile& file : DatabaseFiles())
      if (alias == file.alias) return rtl::MapPath(file.path);
    // An alias missing from DatabaseFiles raises instead of giving an empty path that a later file
    // operation would use.
    throw rtl::Exception("Unbekannte Datenbank-Verbindung '" + alias + "'");
  }
  bool Disconnect(const std::string& alias, std::string& reason) override {
    disconnected.push_back(alias);
    if (!failing_disconnect.count(alias)) return true;
    reason = "Cannot close database '" + alias + "'";
    return false;
  }
  void CopyDatabaseFile(const std::string& source, const std::string& target) override {
    // Noted before the copying, so a copy that throws, for instance because the source does not
    // exist, is still in the list.
    copied.push_back({source, target});
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    // Appending one byte leaves the header intact: IsDatabaseFile still accepts the copy, and only
    // a comparison with the source, such as by size, shows the damage.
    if (corrupt_copies) std::ofstream(target, std::ios::binary | std::ios::app) << "x";
  }
  bool IsDatabaseFile(const std::string& native_path) override {
    std::ifstream in(native_path, std::ios::binary);
    // The array's size includes the terminating null, so one is taken off: 7 - 1 = 6 bytes are
    // read.
    std::string head(sizeof(kMagic) - 1, '\0');
    // A file that is missing or shorter than the header makes the read fail, which gives false
    // rather than an exception.
    return in.read(head.data(), static_cast<std::streamsize>(head.size())) && head == kMagic;
  }
  // Every database file holds the model's show.
  std::string ReadWholeFile(const std::string& native_path, const std::vector<std::string>& required) override {
    return IsDatabaseFile(native_path) ? CheckTables(kAliasShow, required) : "no database header";
  }
  std::string ReadWholeDatabase(const std::string& alias, const std::vector<std::string>& required) override {
    return unreadable.count(alias) ? "Error reading record" : CheckTables(alias, required);
  }
  // The models' tables; the other files hold every table.
  std::string CheckTables(const std::string& alias, const std::vector<std::string>& required) override {
    // Aliases without a model give a null pointer and are reported below as having nothing
    // missing.
    const schema::TSchemaModel* model =
        alias == kAliasShow ? &show : alias == kAliasAddresses ? &addresses : alias == kAliasBreeds ? &breeds : nullptr;
    if (!model) return "";
    std::vector<std::string> tables;
    for (const schema::TModelTable& table : model->Tables()) tables.push_back(table.name);
    return MissingTable(tables, required);
  }
  // Every database file holds the model's show.
  std::vector<TSqlRow> QueryFile(const std::string&, const std::string& select) override {
    return executor.Query(kAliasShow, select);
  }
  std::optional<std::vector<TColumnInfo>> FileColumns(const std::string&, const std::string& table) override {
    return executor.Columns(kAliasShow, table);
  }
  static void WriteDatabaseFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    // An existing file is replaced. The header goes first, so whatever the content, even an empty
    // one, the file counts as a database.
    std::ofstream(path, std::ios::binary) << kMagic << content;
  }
  // An array rather than a pointer, because IsDatabaseFile takes the header's length from sizeof.
  static constexpr char kMagic[] = "FAKEDB";

  schema::TSchemaModel show, addresses, breeds;
  schema::TModelExecutor executor;
  std::vector<std::string> connected;
  std::set<std::string> failing;
  std::set<std::string> unreadable;  // aliases whose files cannot be read whole
  std::vector<std::string> disconnected;
  std::set<std::string> failing_disconnect;
  std::vector<std::pair<std::string, std::string>> copied;
  bool corrupt_copies = false;  // every copy gets one byte more than its source
  int copies_kept = 0;
  int copies_dropped = 0;
};

}  // namespace kw

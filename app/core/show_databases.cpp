/*
 * Checks the three database files of the start through whatever TShowDatabases it is given, and
 * supplies the answers of TNoDatabases. ReadStartFilesWhole belongs before the upgrade and
 * CheckUpgradedFiles after it, because each asks for the tables of its own side of the upgrade.
 * Both walk the same list in the same order and stop at the first file with a reason. With
 * TNoDatabases the first reports the show file as not built in, while the second finds nothing to
 * object to.
 */
#include "app/core/show_databases.h"

#include <algorithm>

#include "app/core/aliases.h"
#include "app/core/schema_upgrade.h"
#include "platform/rtl/exceptions.h"

namespace kw {
namespace {

constexpr const char* kNotBuiltIn = "Die Datenbank-Anbindung ist in diesem Programmstand noch nicht eingebaut";

// Answers every call with the same refusal.
class TNoExecutor : public TSqlExecutor {
 public:
  void Execute(const std::string&, const std::string&, const TSqlParams&) override { Refuse(); }
  bool Probe(const std::string&, const std::string&) override { return false; }
  std::optional<std::vector<TColumnInfo>> Columns(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::vector<TSqlRow> Query(const std::string&, const std::string&, const TSqlParams&) override { Refuse(); }
  void StartTransaction(const std::string&) override { Refuse(); }
  void Commit(const std::string&) override { Refuse(); }
  void Rollback(const std::string&) override { Refuse(); }

 private:
  // Being noreturn, it lets Query end without a return value.
  [[noreturn]] static void Refuse() { throw rtl::Exception(kNotBuiltIn); }
};

// The order decides which file is named when several cannot serve: the show comes first.
constexpr const char* kStartFiles[] = {kAliasShow, kAliasAddresses, kAliasBreeds};

}  // namespace

std::string MissingTable(const std::vector<std::string>& tables, const std::vector<std::string>& required) {
  for (const std::string& table : required)
    if (std::none_of(tables.begin(), tables.end(), [&](const std::string& t) { return SameSqlName(t, table); }))
      return "Die Datei enthält keine Tabelle " + table + ".";
  return {};
}

std::optional<TUnusableFile> ReadStartFilesWhole(TShowDatabases& databases) {
  // The markers of the steps done are read once, as the upgrade reads them.
  const std::vector<TColumnInfo> konda4 =
      databases.Executor().Columns(kAliasShow, "KONDA4").value_or(std::vector<TColumnInfo>{});
  // Unlike KONDA4 above, a KONST that cannot be read stays nothing and is not turned into an empty
  // list, so TablesBeforeUpgrade can tell the two apart.
  const std::optional<std::vector<TColumnInfo>> konst = databases.Executor().Columns(kAliasAddresses, "KONST");
  for (const char* alias : kStartFiles)
    if (std::string reason = databases.ReadWholeDatabase(alias, TablesBeforeUpgrade(alias, konda4, konst));
        !reason.empty())
      return TUnusableFile{alias, std::move(reason)};
  return std::nullopt;
}

std::optional<TUnusableFile> CheckUpgradedFiles(TShowDatabases& databases) {
  for (const char* alias : kStartFiles)
    if (std::string reason = databases.CheckTables(alias, TablesAfterUpgrade(alias)); !reason.empty())
      return TUnusableFile{alias, std::move(reason)};
  return std::nullopt;
}

void TNoDatabases::CopyDatabaseFile(const std::string&, const std::string&) { throw rtl::Exception(kNotBuiltIn); }

std::string TNoDatabases::ReadWholeFile(const std::string&, const std::vector<std::string>&) { return kNotBuiltIn; }

std::string TNoDatabases::ReadWholeDatabase(const std::string&, const std::vector<std::string>&) {
  return kNotBuiltIn;
}

std::vector<TSqlRow> TNoDatabases::QueryFile(const std::string&, const std::string&) {
  throw rtl::Exception(kNotBuiltIn);
}

TSqlExecutor& TNoDatabases::Executor() {
  // One executor serves every TNoDatabases; it holds no state, so sharing it is harmless.
  static TNoExecutor executor;
  return executor;
}

}  // namespace kw

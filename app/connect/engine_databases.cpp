#include "app/connect/engine_databases.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/core/aliases.h"
#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "app/schema/show_generator.h"
#include "engine/components/database_component.h"
#include "engine/components/engine_startup.h"
#include "engine/components/query_component.h"
#include "engine/components/table_component.h"
#include "engine/disk/database_copy.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/storage/local_session.h"
#include "platform/db/field.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"

namespace kw {
namespace {

constexpr const char* kAddressCopySuffix = ".vor_umstellung";

bool IsTextField(const db::TField& field) {
  return field.DataType() == db::ftString || field.DataType() == db::ftWideString ||
         field.DataType() == db::ftFixedChar || field.DataType() == db::ftFixedWideChar;
}

// The rows of the open query as text, NULL as the empty text; the query is closed afterwards,
// also when reading fails (a prepared query is opened again by its next run).
std::vector<TSqlRow> ReadRows(krb::TKRBQuery& q) {
  std::vector<TSqlRow> rows;
  try {
    for (q.First(); !q.Eof(); q.Next()) {
      TSqlRow row;
      for (int i = 0; i < q.FieldCount(); ++i) {
        const db::TField& f = q.Fields()[i];
        row.push_back(f.IsNull() ? std::string() : f.AsString());
      }
      rows.push_back(std::move(row));
    }
  } catch (...) {
    q.Close();
    throw;
  }
  q.Close();
  return rows;
}

// The columns of the query, opened and closed again here.
std::vector<TColumnInfo> OpenColumns(krb::TKRBQuery& q) {
  q.Open();
  std::vector<TColumnInfo> columns;
  for (int i = 0; i < q.FieldCount(); ++i) {
    const db::TField& f = q.Fields()[i];
    columns.push_back({f.FieldName(), IsTextField(f) ? f.Size() : 0});
  }
  q.Close();
  return columns;
}

// Whether the statement text begins with INSERT, UPDATE or DELETE (after blanks and comments).
// Changes of structure are not among them: the engine refuses them inside a transaction, and
// they commit with a flush of their own.
bool ChangesData(std::string_view sql) {
  std::size_t i = 0;
  while (i < sql.size()) {
    if (std::isspace(static_cast<unsigned char>(sql[i]))) {
      ++i;
    } else if (sql.substr(i, 2) == "--") {
      i = sql.find('\n', i);
      if (i == std::string_view::npos) return false;
    } else if (sql.substr(i, 2) == "/*") {
      i = sql.find("*/", i + 2);
      if (i == std::string_view::npos) return false;
      i += 2;
    } else {
      break;
    }
  }
  std::string word;
  for (; i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])); ++i)
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
  return word == "INSERT" || word == "UPDATE" || word == "DELETE";
}

// Runs a statement; one that changes data while the connection has no transaction open runs in
// a transaction of its own, committed with a flush and rolled back when it fails. A commit
// without a flush can leave the file damaged after a power loss; this way the statement's
// change is there whole or not at all.
template <typename Run>
void RunFlushed(krb::TKRBDatabase& database, bool changes_data, Run run) {
  if (!changes_data) return run();
  if (!database.Connected()) database.Open();
  if (database.InTransaction()) return run();
  database.StartTransaction();
  try {
    run();
    database.Commit(true);
  } catch (...) {
    try {
      if (database.InTransaction()) database.Rollback();
    } catch (...) {
      // The statement's own failure is the one to report.
    }
    throw;
  }
}

}  // namespace

struct TEngineDatabases::TConnection {
  std::string alias;
  std::string path;  // native
  std::unique_ptr<krb::TKRBDatabase> database;
};

// One query component kept prepared; each run sets the parameters and executes or opens it.
struct TPreparedStatement : TSqlStatement {
  TPreparedStatement(krb::TKRBDatabase& database, bool changes_data)
      : database(database), changes_data(changes_data) {}
  void Execute(const TSqlParams& params) override {
    for (const auto& [name, value] : params) query.ParamByName(name).SetAsString(value);
    RunFlushed(database, changes_data, [this] { query.ExecSQL(); });
  }
  std::vector<TSqlRow> Query(const TSqlParams& params) override {
    for (const auto& [name, value] : params) query.ParamByName(name).SetAsString(value);
    query.Open();
    return ReadRows(query);
  }
  krb::TKRBDatabase& database;
  const bool changes_data;
  krb::TKRBQuery query;
};

// Each call runs one query component on the named connection and frees it again, so that no
// dataset of the program's start stays open on a connection the archive has to close.
class TQueryExecutor : public TSqlExecutor {
 public:
  explicit TQueryExecutor(TEngineDatabases& databases) : databases_(databases) {}

  void Execute(const std::string& alias, const std::string& sql, const TSqlParams& params) override {
    krb::TKRBQuery q;
    Setup(q, alias, sql, params);
    RunFlushed(databases_.Database(alias), ChangesData(sql), [&q] { q.ExecSQL(); });
  }
  bool Probe(const std::string& alias, const std::string& select) override {
    try {
      krb::TKRBQuery q;
      Setup(q, alias, select, {});
      q.Open();
      q.Close();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  std::optional<std::vector<TColumnInfo>> Columns(const std::string& alias, const std::string& table) override {
    try {
      krb::TKRBQuery q;
      Setup(q, alias, "select * from " + table, {});
      return OpenColumns(q);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  std::vector<TSqlRow> Query(const std::string& alias, const std::string& select, const TSqlParams& params) override {
    krb::TKRBQuery q;
    Setup(q, alias, select, params);
    q.Open();
    return ReadRows(q);
  }
  std::unique_ptr<TSqlStatement> Prepare(const std::string& alias, const std::string& sql) override {
    auto statement = std::make_unique<TPreparedStatement>(databases_.Database(alias), ChangesData(sql));
    Setup(statement->query, alias, sql, {});
    statement->query.Prepare();
    return statement;
  }
  void StartTransaction(const std::string& alias) override { Connected(alias).StartTransaction(); }
  void Commit(const std::string& alias) override { Connected(alias).Commit(); }
  void Rollback(const std::string& alias) override { Connected(alias).Rollback(); }

 private:
  void Setup(krb::TKRBQuery& q, const std::string& alias, const std::string& sql, const TSqlParams& params) {
    databases_.Database(alias);  // an unknown alias is refused before the engine would make one up
    q.SetDatabaseName(alias);
    q.SetSQL(sql);
    for (const auto& [name, value] : params) q.ParamByName(name).SetAsString(value);
  }
  krb::TKRBDatabase& Connected(const std::string& alias) {
    krb::TKRBDatabase& d = databases_.Database(alias);
    if (!d.Connected()) d.Open();
    return d;
  }

  TEngineDatabases& databases_;
};

TEngineDatabases::TEngineDatabases() {
  krb::StartEngine();
  for (const TDatabaseFile& file : DatabaseFiles()) {
    auto c = std::make_unique<TConnection>();
    c->alias = file.alias;
    c->path = rtl::MapPath(file.path);
    // The components' defaults are the program's settings: shared, on disk, no encryption,
    // 16 ms x 20000 lock retries, 4096-byte pages, 8 pages per extent, 367 sessions.
    c->database = std::make_unique<krb::TKRBDatabase>();
    c->database->SetDatabaseName(c->alias);
    c->database->SetDatabaseFileName(c->path);
    connections_.push_back(std::move(c));
  }
  executor_ = std::make_unique<TQueryExecutor>(*this);
}

TEngineDatabases::~TEngineDatabases() {
  try {
    CloseAll();
  } catch (...) {
    // The components close themselves once more as they go.
  }
}

TEngineDatabases::TConnection& TEngineDatabases::Find(const std::string& alias) const {
  for (const auto& c : connections_)
    if (c->alias == alias) return *c;
  throw rtl::Exception("Unbekannte Datenbank-Verbindung '" + alias + "'");
}

krb::TKRBDatabase& TEngineDatabases::Database(const std::string& alias) { return *Find(alias).database; }

std::string TEngineDatabases::FilePath(const std::string& alias) const { return Find(alias).path; }

bool TEngineDatabases::Connect(const std::string& alias, std::string& reason) {
  try {
    krb::TKRBDatabase& d = Database(alias);
    if (!d.Connected()) d.Open();
    return true;
  } catch (const std::exception& error) {
    reason = error.what();
    return false;
  }
}

bool TEngineDatabases::Disconnect(const std::string& alias, std::string& reason) {
  try {
    krb::TKRBDatabase& d = Database(alias);
    d.CloseDataSets();
    if (d.Connected()) d.Close();
    return true;
  } catch (const std::exception& error) {
    reason = error.what();
    return false;
  }
}

void TEngineDatabases::CopyDatabaseFile(const std::string& source, const std::string& target) {
  krb::CopyDatabaseFile(source, target);
}

bool TEngineDatabases::IsDatabaseFile(const std::string& native_path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(native_path, ec)) return false;
  krb::TKRBDiskPageManager probe(krb::TKRBRetryParams{});
  try {
    return probe.IsDatabaseFile(native_path);
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// One read bracket of a table around its count and its walk: no other workstation changes the
// table in between, and the rows are read without a lock of their own each.
struct TReadBracket {
  explicit TReadBracket(krb::TKRBTable& table) : table(table) { table.BeginRead(); }
  ~TReadBracket() {
    try {
      table.EndRead();
    } catch (...) {
      // The table is closed next, which ends what is left of the bracket.
    }
  }
  krb::TKRBTable& table;
};

// The pages a walk of one table keeps in the file's cache: the rows' pages and the pages of their
// texts written with them, read once each, are given up as the walk goes on.
constexpr std::int32_t kWalkPages = 256;

// Every row of every table of the open database `alias`: why it cannot serve (a table of
// `required` missing, a table whose rows do not all read, or the engine's error), empty when it
// can. A row reads when the cursor reaches it and its BLOB values (stored apart) read; the other
// values stand in the row itself. A damaged page of rows may end the walk early or read as empty,
// so the rows reached are compared with the count the engine keeps for the table. Nothing of the
// rows is kept.
std::string ReadAllTables(krb::TKRBDatabase& d, const std::string& alias, const std::vector<std::string>& required) {
  try {
    std::vector<std::string> tables;
    d.SessionObject()->GetTableNames(tables);
    if (std::string missing = MissingTable(tables, required); !missing.empty()) return missing;
    for (const std::string& table : tables) {
      krb::TKRBTable t;
      t.SetDatabaseName(alias);
      t.SetTableName(table);
      t.SetReadOnly(true);
      t.Open();
      std::vector<const db::TField*> blobs;
      for (int i = 0; i < t.FieldCount(); ++i)
        if (t.Fields()[i].IsBlob()) blobs.push_back(&t.Fields()[i]);
      std::int64_t kept = 0;
      std::int64_t read = 0;
      {
        krb::TKRBPageCacheLimit few_pages(t, kWalkPages);
        TReadBracket bracket(t);
        kept = t.RecordCount();
        for (t.First(); !t.Eof(); t.Next()) {
          for (const db::TField* blob : blobs) blob->AsString();
          ++read;
        }
      }
      t.Close();
      if (read != kept)
        return "Die Tabelle " + table + " zählt " + std::to_string(kept) + " Datensätze, gelesen wurden " +
               std::to_string(read) + ".";
    }
    return "";
  } catch (const std::exception& error) {
    return error.what();
  }
}

// A connection of its own on a file nobody else has open (a copy), with few lock retries.
struct TOwnConnection {
  explicit TOwnConnection(const std::string& native_path) {
    static int opened = 0;
    alias = "GANZ_LESEN_" + std::to_string(++opened);
    database.SetDatabaseName(alias);
    database.SetDatabaseFileName(native_path);
    database.LockParams.SetRetryCount(3);
    database.LockParams.SetDelay(1);
    database.Open();
  }
  std::string alias;
  krb::TKRBDatabase database;
};

}  // namespace

std::string TEngineDatabases::ReadWholeFile(const std::string& native_path, const std::vector<std::string>& required) {
  try {
    TOwnConnection own(native_path);
    std::string damage = ReadAllTables(own.database, own.alias, required);
    own.database.Close();
    return damage;
  } catch (const std::exception& error) {
    return error.what();
  }
}

std::string TEngineDatabases::ReadWholeDatabase(const std::string& alias, const std::vector<std::string>& required) {
  try {
    krb::TKRBDatabase& d = Database(alias);
    if (!d.Connected()) d.Open();
    return ReadAllTables(d, alias, required);
  } catch (const std::exception& error) {
    return error.what();
  }
}

std::string TEngineDatabases::CheckTables(const std::string& alias, const std::vector<std::string>& required) {
  try {
    krb::TKRBDatabase& d = Database(alias);
    if (!d.Connected()) d.Open();
    std::vector<std::string> tables;
    d.SessionObject()->GetTableNames(tables);
    return MissingTable(tables, required);
  } catch (const std::exception& error) {
    return error.what();
  }
}

std::optional<std::vector<TColumnInfo>> TEngineDatabases::FileColumns(const std::string& native_path,
                                                                     const std::string& table) {
  try {
    TOwnConnection own(native_path);
    krb::TKRBQuery q;
    q.SetDatabaseName(own.alias);
    q.SetSQL("select * from " + table);
    std::vector<TColumnInfo> columns = OpenColumns(q);
    own.database.Close();
    return columns;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<TSqlRow> TEngineDatabases::QueryFile(const std::string& native_path, const std::string& select) {
  TOwnConnection own(native_path);
  krb::TKRBQuery q;
  q.SetDatabaseName(own.alias);
  q.SetSQL(select);
  q.Open();
  std::vector<TSqlRow> rows = ReadRows(q);
  own.database.Close();
  return rows;
}

void TEngineDatabases::CloseAll() {
  for (const auto& c : connections_) {
    c->database->CloseDataSets();
    if (c->database->Connected()) c->database->Close();
  }
}

void TEngineDatabases::KeepAddressCopy() {
  const std::string path = FilePath(kAliasAddresses);
  const std::string copy = path + kAddressCopySuffix;
  std::error_code ec;
  if (std::filesystem::exists(copy, ec)) return;
  krb::TKRBDatabase& d = Database(kAliasAddresses);
  const bool was_connected = d.Connected();
  if (was_connected) {
    d.CloseDataSets();
    d.Close();
  }
  krb::CopyDatabaseFile(path, copy);
  if (was_connected) d.Open();
}

void TEngineDatabases::DropAddressCopy() {
  const std::string copy = FilePath(kAliasAddresses) + kAddressCopySuffix;
  std::error_code ec;
  std::filesystem::remove(copy, ec);
  if (ec) rtl::RaiseOSError("Die Kopie " + copy + " kann nicht gelöscht werden", ec.value());
}

void CreateDatabaseFiles(const std::string& schema_folder) {
  TEngineDatabases databases;
  for (const TDatabaseFile& file : DatabaseFiles()) {
    const std::string path = databases.FilePath(file.alias);
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
      throw rtl::Exception("Die Datenbank " + path + " gibt es schon; sie wird nicht überschrieben");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) rtl::RaiseOSError("Der Ordner für " + path + " kann nicht angelegt werden", ec.value());
    krb::TKRBDatabase& d = databases.Database(file.alias);
    d.CreateDatabase();
    databases.Executor().Execute(file.alias, ReadSchemaScript(schema_folder, file.schema_script));
    if (file.sample_script != nullptr)
      databases.Executor().Execute(file.alias, ReadSchemaScript(schema_folder, file.sample_script));
    d.Close();
  }
}

void CreateInstallationMedium(const std::string& schema_folder, const TShowShape& sample) {
  CreateDatabaseFiles(schema_folder);
  const std::filesystem::path veradirad = rtl::MapPath("C:\\ZRW\\Veradirad");
  const std::filesystem::path sample_folder = veradirad / "Ausgelagert" / "Musterschau";
  for (const std::filesystem::path& folder :
       {veradirad / "Inst", veradirad / "Vorlagen", sample_folder / "Vorlagen", veradirad / "Beschreibung",
        veradirad / "Bilder", veradirad / "ZGBilder"}) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) rtl::RaiseOSError("Der Ordner " + folder.string() + " kann nicht angelegt werden", ec.value());
  }
  const std::string show_file = (veradirad / "Daten.vlt").string();
  for (const std::filesystem::path& target : {veradirad / "Inst" / "Daten.vlt", sample_folder / "Daten.vlt"}) {
    std::error_code ec;
    if (std::filesystem::exists(target, ec))
      throw rtl::Exception("Die Datenbank " + target.string() + " gibt es schon; sie wird nicht überschrieben");
    krb::CopyDatabaseFile(show_file, target.string());
  }
  schema::TSchemaModel breeds;
  breeds.Run(ReadSchemaScript(schema_folder, "rassen.sql"));
  breeds.Run(ReadSchemaScript(schema_folder, "rassen_beispiel.sql"));
  const std::string sql = GenerateShowSql(sample, BreedColours(breeds));
  krb::TKRBDatabase show;
  show.SetDatabaseName("MUSTERSCHAU");
  show.SetDatabaseFileName((sample_folder / "Daten.vlt").string());
  show.Open();
  {
    krb::TKRBQuery q;
    q.SetDatabaseName("MUSTERSCHAU");
    q.SetSQL(sql);
    q.ExecSQL();
  }
  show.Close();
}

}  // namespace kw

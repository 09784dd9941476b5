// The runs of START TRANSACTION, COMMIT, ROLLBACK, CREATE DATABASE and DROP DATABASE on the
// dataset components: the transactions on the query's database component, the database files
// through a database component.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "engine/base/krb_exception.h"
#include "engine/components/component_errors.h"
#include "engine/components/database_component.h"
#include "engine/components/session_component.h"
#include "engine/components/sql_statement_runs.h"
#include "engine/sql/sql_database_statements.h"
#include "engine/sql/sql_statement_executor.h"
#include "engine/sql/structure_version.h"
#include "engine/storage/database_data.h"
#include "platform/rtl/codepage.h"

namespace krb {

namespace {

// The component connects the database that the statement names.
bool IsSameDatabase(const TKRBDatabase& d, const TKRBDatabaseManagement& s) {
  if (d.InMemory() != s.InMemory) return false;
  if (s.InMemory) return SameName(d.DatabaseName(), s.DatabaseName);
  std::error_code error;
  if (std::filesystem::equivalent(d.DatabaseFileName(), s.FileName, error)) return true;
  return d.DatabaseFileName() == s.FileName;
}

// The database component of the query: the one registered under its database name in its
// session.
TKRBDatabase& QueryDatabase(TKRBSQLCommand& s) {
  TKRBSession* session = Sessions().FindSession(s.Query->SessionName());
  TKRBDatabase* database = session != nullptr ? session->FindDatabase(s.Query->DatabaseName()) : nullptr;
  if (database == nullptr)
    RaiseEngineError("Database '%s' has no database component for this statement", {s.Query->DatabaseName()},
                     30444);
  return *database;
}

void RunTransaction(TKRBTransactionStatement& s) {
  TKRBDatabase& database = QueryDatabase(s);
  switch (s.Action) {
    case TKRBTransactionAction::Start: database.StartTransaction(); break;
    case TKRBTransactionAction::Commit: database.Commit(s.Flush); break;
    case TKRBTransactionAction::Rollback: database.Rollback(); break;
  }
}

void CreateDatabase(TKRBDatabaseManagement& s) {
  // A new database never replaces a file that is there already.
  if (!s.InMemory && std::filesystem::exists(std::filesystem::path(s.FileName)))
    RaiseEngineError("Cannot create database: file '%s' already exists", {s.FileName}, 30443);
  TKRBDatabase database;
  database.SetInMemory(s.InMemory);
  database.SetDatabaseName(s.DatabaseName);
  if (!s.InMemory) database.SetDatabaseFileName(s.FileName);
  if (s.MaxSessionCount > 0) database.Options.SetMaxSessionCount(s.MaxSessionCount);
  if (s.PageSize > 0) database.Options.SetPageSize(s.PageSize);
  database.CreateDatabase();
}

void DropDatabase(TKRBDatabaseManagement& s) {
  const TKRBStructureChange structure_change;
  TKRBDataSet* query = QueryComponentOf(s);
  TKRBDatabase* own = query != nullptr ? query->Database() : nullptr;
  // The query's own database component serves only when it is the database being dropped:
  // another database's drop must not disconnect and rename the query's connection.
  if (own != nullptr && !IsSameDatabase(*own, s)) own = nullptr;
  std::unique_ptr<TKRBDatabase> made;
  if (own != nullptr) {
    own->RemoveDataSet(query);
    own->SetConnected(false);
  } else {
    made = std::make_unique<TKRBDatabase>();
    own = made.get();
  }
  own->SqlDriven = true;
  own->SetInMemory(s.InMemory);
  own->SetDatabaseName(s.DatabaseName);
  if (!s.InMemory) {
    own->SetDatabaseFileName(s.FileName);
    // A file that sessions have open is not deleted under them.
    InitializeDatabaseDataList();
    auto& list = DatabaseDataList();
    std::lock_guard<std::recursive_mutex> guard(list.Mutex);
    TKRBDatabaseData* data = FindDatabaseData(false, false, s.FileName, rtl::Utf8ToUtf16(s.FileName));
    if (data != nullptr && data->GetSessionCount() > 0)
      RaiseComponentError(TKRBComponentError::DatabaseUsedByOthers, {s.DatabaseName});
  }
  own->DeleteDatabase();
}

// CREATE DATABASE and DROP DATABASE.
void RunDatabaseStatement(TKRBDatabaseManagement& s) {
  if (s.Create)
    CreateDatabase(s);
  else
    DropDatabase(s);
}

}  // namespace

// Transactions and the database files.
void RegisterDatabaseStatements() {
  InstallStatementRun(&RunTransaction);
  InstallStatementRun(&RunDatabaseStatement);
}

}  // namespace krb

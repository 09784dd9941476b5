#include "engine/components/sql_statement_execution.h"

#include <exception>
#include <string>

#include "engine/components/sql_statement_runs.h"
#include "engine/sql/sql_statement_executor.h"
#include "platform/rtl/exceptions.h"

namespace krb {

// The query component that runs the statement, when there is one.
TKRBDataSet* QueryComponentOf(TKRBSQLCommand& s) {
  if (s.Query == nullptr) return nullptr;
  if (TKRBSQLQueryComponentLink* link = s.Query->QueryComponentLink()) return link->QueryComponent();
  return dynamic_cast<TKRBDataSet*>(s.Query);
}

// The target table of a statement as an internal table component (not yet open).
void SetupTable(TKRBSQLCommand& s, TKRBTable& t) {
  if (s.InMemory) t.SetInMemory(true);
  if (!s.DatabaseName.empty()) t.SetDatabaseName(s.DatabaseName);
  t.SetTableName(s.TableName);
  const std::string session = s.Query->SessionName();
  if (!session.empty() && s.Query->DatabaseName() == t.DatabaseName()) t.SetSessionName(session);
  // The query component (when it is a dataset) is the Sender of the record events.
  if (TKRBDataSet* sender = QueryComponentOf(s)) t.EventSender = sender;
}

// The message of the failure being handled.
std::string CurrentMessage() {
  try {
    throw;
  } catch (const rtl::Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

namespace {

void InstallExecutor() {
  RegisterDataChangeStatements();
  RegisterDefinitionStatements();
  RegisterDatabaseStatements();
}

}  // namespace

void RegisterSQLStatementExecutor() {
  // Once, whichever comes first: the call from StartEngine or the initializer below.
  static const bool installed = (InstallExecutor(), true);
  (void)installed;
}

namespace {
// Linking this file installs the runs; RegisterSQLStatementExecutor (called by StartEngine)
// makes it explicit.
const bool registered = (RegisterSQLStatementExecutor(), true);
}  // namespace

}  // namespace krb

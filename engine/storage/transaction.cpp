#include "engine/storage/transaction.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"
#include "engine/storage/table_data.h"

namespace krb {

namespace {

// Lock types and their place among the counters (X, IS, S, IRW, RW).
constexpr std::int32_t kIS = 0;
constexpr std::int32_t kIRW = 2;
constexpr std::int32_t kRW = 3;
constexpr std::int32_t kX = 5;

std::int32_t CounterIndex(std::int32_t type) {
  switch (type) {
    case kX: return 0;
    case kIS: return 1;
    case 1: return 2;
    case kIRW: return 3;
    default: return 4;
  }
}

std::string Upper(const std::string& name) {
  std::string s = name;
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

[[noreturn]] void RaiseLock(const char* mode, const std::string& table, std::int32_t session, int code) {
  RaiseEngineError("Error - cannot lock table in '%s' mode, table name = '%s', SessionID = %d",
                   {mode, table, session}, code);
}

}  // namespace

namespace {
std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}
}  // namespace

TKRBTransaction::TKRBTransaction(TKRBLocalSession& session, TKRBDatabaseData& database)
    : session_(session), session_id_(session.SessionID), database_(database), serial_(NextSerial()) {
  // A read bracket, a write in progress or an edit's record lock cannot become part of a
  // transaction.
  const std::string locked = database_.TableLockedAgainstTransaction(session_id_);
  if (!locked.empty())
    RaiseEngineError("Cannot start transaction due to remaining table locks in table '%s'", {locked}, 10824);
  std::vector<TKRBTableData*> tables;
  try {
    // Every table the session has open joins now; later ones join when their cursor opens.
    std::vector<std::pair<std::string, bool>> open;
    {
      TKRBLockGuard guard(database_.ThreadSync, false);
      std::vector<TKRBLocalCursor*> mine;
      for (TKRBTableData* t : database_.Tables) {
        if (t == nullptr) continue;
        mine.clear();
        t->CursorsOfSession(session_id_, mine);
        if (!mine.empty()) open.emplace_back(t->TableName, mine.front()->Exclusive);
      }
    }
    for (const auto& [name, exclusive] : open) AddTable(name, exclusive);
    tables = SessionTables();
    // A table that cannot join would be written outside the transaction: its failure fails the
    // start, which takes back what joined before.
    for (TKRBTableData* t : tables) t->BeginTransaction(session_id_);
    SaveCursorStates();
  } catch (...) {
    // A start that fails keeps no lock and leaves no table inside a transaction. The start's
    // error is the one to report: a table whose state cannot be re-read was marked to read it
    // again first, and a lock not given back stays the session's until its locks are removed.
    for (TKRBTableData* t : tables) IgnoreCleanupFailure([&] { t->RollbackTransaction(session_id_); });
    finished_ = true;
    database_.TransactionEnded(session_id_);
    IgnoreCleanupFailure([&] { UnlockAll(); });
    throw;
  }
}

TKRBTransaction::~TKRBTransaction() noexcept(false) {
  if (!finished_ && std::uncaught_exceptions() == 0) throw EKRBException("Transaction is not finished", 10819);
}

TKRBTransaction::Entry* TKRBTransaction::Find(const std::string& table_name) {
  // Each entry holds its name as Upper made it: compared character by character the same way,
  // without a copy of the name per row written.
  const auto same = [&](const std::string& upper) {
    if (upper.size() != table_name.size()) return false;
    for (std::size_t i = 0; i < upper.size(); ++i) {
      const char c = table_name[i];
      if (c != upper[i] && upper[i] != static_cast<char>(std::toupper(static_cast<unsigned char>(c)))) return false;
    }
    return true;
  };
  for (Entry& e : entries_)
    if (same(e.TableName)) return &e;
  return nullptr;
}

bool TKRBTransaction::LockType(Entry& entry, std::int32_t type) {
  return database_.LockTable(entry.TableName, session_id_, entry.Counts, type);
}

void TKRBTransaction::AddTable(const std::string& table_name, bool exclusive) {
  Entry* entry = Find(table_name);
  if (entry == nullptr) {
    entries_.push_back(Entry{Upper(table_name), {0, 0, 0, 0, 0}});
    entry = &entries_.back();
  }
  if (exclusive) {
    if (entry->Counts[CounterIndex(kX)] == 0 && !LockType(*entry, kX))
      RaiseLock("X", table_name, session_id_, 10827);
    return;
  }
  if (entry->Counts[CounterIndex(kIS)] == 0 && !LockType(*entry, kIS))
    RaiseLock("IS", table_name, session_id_, 10828);
  if (entry->Counts[CounterIndex(kIRW)] == 0 && !LockType(*entry, kIRW))
    RaiseLock("IRW", table_name, session_id_, 10829);
}

void TKRBTransaction::LockTableForWrite(const std::string& table_name) {
  Entry* entry = Find(table_name);
  if (entry == nullptr) RaiseEngineError("Error - table '%s' is not opened", {table_name}, 10830);
  if (entry->Counts[CounterIndex(kIRW)] > 0) return;
  if (!LockType(*entry, kIRW)) RaiseLock("IRW", table_name, session_id_, 10831);
  // A table held with X joined without IRW: its first write makes this transaction its writer.
  // A refusal for the table written is reported (another transaction writes it); the session's
  // other tables are only read by this transaction, so another writer there is no conflict.
  for (TKRBTableData* t : SessionTables()) {
    if (SameName(t->TableName, table_name))
      t->SetActiveTransaction(session_id_);
    else
      IgnoreCleanupFailure([&] { t->SetActiveTransaction(session_id_); });
  }
}

std::vector<TKRBTableData*> TKRBTransaction::SessionTables() {
  std::vector<TKRBTableData*> tables;
  TKRBLockGuard guard(database_.ThreadSync, false);
  std::vector<TKRBLocalCursor*> mine;
  for (TKRBTableData* t : database_.Tables) {
    if (t == nullptr) continue;
    mine.clear();
    t->CursorsOfSession(session_id_, mine);
    if (!mine.empty()) tables.push_back(t);
  }
  return tables;
}

void TKRBTransaction::Commit(bool flush) {
  if (finished_) throw EKRBException("Transaction is not active", 10819);
  // Writers wait here until no other session reads or writes the tables they changed.
  bool relocked = true;
  for (Entry& e : entries_) {
    if (e.Counts[CounterIndex(kIRW)] > 0 && !LockType(e, kRW)) {
      relocked = false;
      break;
    }
  }
  if (!relocked) {
    Rollback();
    throw EKRBException(
        "Commit operation failed - rollback called. Some of modified tables are locked by other sessions", 10826);
  }
  // Each table forgets what it cached under the transaction's locks; that only clears memory
  // and cannot leave a table half committed.
  for (TKRBTableData* t : SessionTables()) IgnoreCleanupFailure([&] { t->CommitTransaction(session_id_); });
  TKRBPageManager* pm = database_.PageManager;
  try {
    if (pm == nullptr) throw EKRBException("Nil pointer occured", 10822);
    pm->CommitPages(session_id_, flush);  // with a flush, durable when it returns
  } catch (...) {
    // A commit that cannot be written is a rollback, never a half-written success.
    std::exception_ptr failure = std::current_exception();
    IgnoreCleanupFailure([this] { Rollback(); });
    std::rethrow_exception(failure);
  }
  ForgetCursorStates();
  finished_ = true;
  database_.TransactionEnded(session_id_);
  // The commit is final: a lock not given back stays the session's until its locks are removed,
  // and reporting it would call a written commit failed.
  IgnoreCleanupFailure([this] { UnlockAll(); });
}

void TKRBTransaction::Rollback() {
  std::exception_ptr failure;
  try {
    if (database_.PageManager != nullptr) database_.PageManager->RollbackPages(session_id_);
  } catch (...) {
    failure = std::current_exception();
  }
  // A table whose state cannot be re-read was marked to read it again first.
  for (TKRBTableData* t : SessionTables()) IgnoreCleanupFailure([&] { t->RollbackTransaction(session_id_); });
  RestoreCursorStates();
  finished_ = true;
  database_.TransactionEnded(session_id_);
  UnlockAll();
  if (failure) std::rethrow_exception(failure);
}

std::vector<TKRBLocalCursor*> TKRBTransaction::SessionCursors() {
  std::vector<TKRBLocalCursor*> cursors;
  TKRBLockGuard guard(database_.ThreadSync, false);
  for (TKRBTableData* t : database_.Tables)
    if (t != nullptr) t->CursorsOfSession(session_id_, cursors);
  return cursors;
}

void TKRBTransaction::SaveCursorStates() {
  for (TKRBLocalCursor* c : SessionCursors()) c->SaveState();
}

void TKRBTransaction::RestoreCursorStates() {
  for (TKRBLocalCursor* c : SessionCursors()) c->RestoreState();
}

void TKRBTransaction::ForgetCursorStates() {
  for (TKRBLocalCursor* c : SessionCursors()) c->FreeSavedState();
}

void TKRBTransaction::UnlockAll() {
  for (Entry& e : entries_) {
    if (!database_.UnlockTable(e.TableName, session_id_, e.Counts))
      RaiseEngineError("Cannot unlock table '%s' in transaction, SessionID = %d", {e.TableName, session_id_}, 10825);
    std::fill(std::begin(e.Counts), std::end(e.Counts), 0);
  }
  entries_.clear();
}

}  // namespace krb

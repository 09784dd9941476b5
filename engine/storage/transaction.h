// A session's transaction on one database file. The tables it includes hold IS and IRW (or X for
// an exclusive open) from the moment they join until the end; their writes stay in the session's
// private pages. Commit upgrades every written table to RW (waiting for readers), makes the
// session's pages the shared versions and releases the locks; Rollback drops the pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krb {

class TKRBDatabaseData;
class TKRBLocalCursor;
class TKRBLocalSession;
class TKRBTableData;

class TKRBTransaction {
 public:
  // The counters that the database's LockTable and UnlockTable take: X, IS, S, IRW, RW.
  struct Entry {
    std::string TableName;  // upper-cased
    std::int32_t Counts[5] = {0, 0, 0, 0, 0};
  };

  // Starts the transaction. A start that fails gives back every lock it took.
  TKRBTransaction(TKRBLocalSession& session, TKRBDatabaseData& database);
  // Raises 10819 ("Transaction is not finished") when neither committed nor rolled back.
  ~TKRBTransaction() noexcept(false);
  TKRBTransaction(const TKRBTransaction&) = delete;
  TKRBTransaction& operator=(const TKRBTransaction&) = delete;

  void Commit(bool flush);
  void Rollback();
  void AddTable(const std::string& table_name, bool exclusive);
  void LockTableForWrite(const std::string& table_name);
  bool Finished() const { return finished_; }
  // Unique among the transactions of the process (an object's address may be reused).
  std::uint64_t Serial() const { return serial_; }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  Entry* Find(const std::string& table_name);
  bool LockType(Entry& entry, std::int32_t type);
  // The table objects with a cursor of this session, collected under the database's read lock.
  std::vector<TKRBTableData*> SessionTables();
  void UnlockAll();
  std::vector<TKRBLocalCursor*> SessionCursors();
  // Every cursor of the session keeps its record and buffer at the start; a rollback puts them
  // back, a commit forgets them.
  void SaveCursorStates();
  void RestoreCursorStates();
  void ForgetCursorStates();

  TKRBLocalSession& session_;
  std::int32_t session_id_;
  TKRBDatabaseData& database_;
  bool finished_ = false;
  std::uint64_t serial_;
  std::vector<Entry> entries_;
};

}  // namespace krb

// The session's pool of result tables and read cursors: what a finished statement leaves open for
// the next statement of the session, so that one with a result of the same shape, or a read of
// the same memory table, takes it instead of creating and opening one anew.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/components/table_component.h"
#include "engine/sql/algebra_seams.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/table_data.h"

namespace krb {

// The result tables (without a sort index) of finished statements of one session, emptied and
// pooled open by their columns, so that the next statement (of any query of the session) with a
// result of that shape takes one instead of creating and opening a new temporary table. At most
// kPooledResultTables are pooled (the oldest goes first); whatever is still pooled when the pool
// is cleared or goes is dropped.
//
// The pool also holds the engine cursors (closed) of memory tables that statements of the
// session read, with their table components (not connected): a statement that reads the same
// table again opens that cursor again, which reads the table's definitions into the lists it
// already has instead of creating cursor, lists and component anew. At most kPooledCursors.
class TKRBResultTablePool {
 public:
  TKRBResultTablePool();
  ~TKRBResultTablePool();
  TKRBResultTablePool(const TKRBResultTablePool&) = delete;
  TKRBResultTablePool& operator=(const TKRBResultTablePool&) = delete;

  // An open, empty table of that shape, its cursor before the first row, or null.
  std::unique_ptr<TKRBTable> Take(const std::string& shape);
  // Takes an open temporary table, empties it and pools it; drops a table that cannot be
  // emptied for another statement.
  void Keep(const std::string& shape, std::unique_ptr<TKRBTable> table);
  // Drops every pooled table and cursor (the session closes).
  void Clear();
  // A pooled closed cursor and its table component for `key`; false when none is pooled.
  bool TakeCursor(const std::string& key, std::unique_ptr<TKRBTable>& table, std::unique_ptr<TKRBLocalCursor>& cursor);
  // Pools a closed cursor of a memory table and its table component, connected no more.
  void KeepCursor(std::string key, std::unique_ptr<TKRBTable> table, std::unique_ptr<TKRBLocalCursor> cursor);

  static constexpr std::size_t kPooledResultTables = 8;
  static constexpr std::size_t kPooledCursors = 8;

 private:
  struct PooledCursor {
    std::string Key;
    std::unique_ptr<TKRBTable> Table;
    std::unique_ptr<TKRBLocalCursor> Cursor;
  };
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::unique_ptr<TKRBTable>>> tables_;
  // Held in place (room for all made with the pool): a statement pools its cursor without a
  // block of its own.
  std::vector<PooledCursor> cursors_;
};

// The columns a result table is created with, but for their names, as one text (never empty):
// a pooled table of that shape takes a statement's names (TakePooledTable).
std::string ResultShape(const std::vector<TKRBAOColumnDef>& columns);

// A pooled result table of the columns' shape under the columns' names, or null.
std::unique_ptr<TKRBTable> TakePooledTable(TKRBResultTablePool& pool, const std::string& shape,
                                         const std::vector<TKRBAOColumnDef>& columns);

// A cursor a component restricted, projected or ordered is not reused, nor a table with BLOB
// columns (a stream may still be open on it): only a table in its first state is.
[[gnu::always_inline]] inline bool ReusableAsCreated(TKRBTable& table, TKRBLocalCursor* cursor) {
  return table.Temporary() && table.Active() && cursor != nullptr && cursor->Table() != nullptr &&
         !cursor->Table()->HasBlobs && !cursor->IsRestricted() && cursor->IndexName.empty() &&
         cursor->VisibleFieldDefs.GetCount() == cursor->FieldDefs.GetCount();
}

// Empties an open result table for another run and puts its cursor before the first row; false
// when the table is not in the state it was created in.
bool EmptyForReuse(TKRBTable& table, TKRBLocalCursor* cursor);

}  // namespace krb

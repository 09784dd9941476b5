// Which session's transaction writes each table of a database file, for all table objects of the
// process: every cursor has a table object of its own, so the table's transaction state cannot
// live in one of them.
//
// A table's state: the sessions whose transactions include it and the active one (-1 when none),
// the only session whose transaction may write the table. The first session to join makes itself
// active; later joins are only counted. A session leaves a table when its transaction commits or
// rolls back, and leaves every table when its transaction ends or the session disconnects, so a
// table whose cursors were closed inside the transaction is freed all the same.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace krb {

class TKRBTableTransactions {
 public:
  void Join(std::int32_t table_id, std::int32_t session_id);
  // Raises 11616 while another session's transaction is the table's active one.
  void SetActive(std::int32_t table_id, const std::string& table_name, std::int32_t session_id);
  void Leave(std::int32_t table_id, std::int32_t session_id);
  void LeaveAll(std::int32_t session_id);
  // -1 when no transaction writes the table.
  std::int32_t ActiveSession(std::int32_t table_id) const;
  std::int32_t TransactionCount(std::int32_t table_id) const;

 private:
  struct State {
    std::int32_t Active = -1;
    std::vector<std::int32_t> Sessions;
  };
  void LeaveLocked(std::map<std::int32_t, State>::iterator it, std::int32_t session_id);

  mutable std::mutex mutex_;
  std::map<std::int32_t, State> tables_;
};

}  // namespace krb

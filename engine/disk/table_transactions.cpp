/*
 * Keeps one entry per table in a map, and each public method takes the mutex for its whole body,
 * so a check and the change that follows it are one step. Join and SetActive create the entry on
 * first use; Leave and LeaveAll shrink it through LeaveLocked, which drops it with its last
 * session. Between calls, an active session is also in its entry's session list.
 */
#include "engine/disk/table_transactions.h"

#include <algorithm>

#include "engine/base/krb_exception.h"

namespace krb {

void TKRBTableTransactions::Join(std::int32_t table_id, std::int32_t session_id) {
  std::lock_guard<std::mutex> guard(mutex_);
  State& state = tables_[table_id];
  if (std::find(state.Sessions.begin(), state.Sessions.end(), session_id) != state.Sessions.end()) return;
  // Only an empty list makes the joiner active. If 5 joins, then 7, and 5 leaves, the table has no
  // active session until SetActive names one; a further Join does not.
  if (state.Sessions.empty()) state.Active = session_id;
  state.Sessions.push_back(session_id);
}

void TKRBTableTransactions::SetActive(std::int32_t table_id, const std::string& table_name,
                                      std::int32_t session_id) {
  std::lock_guard<std::mutex> guard(mutex_);
  State& state = tables_[table_id];
  if (state.Active != -1 && state.Active != session_id) {
    const std::int32_t active = state.Active;
    RaiseEngineError("Cannot set active transaction for table '%s'. FActiveTransactionSessionID = %d, aSessionID = %d",
                     {table_name, active, session_id}, 11616);
  }
  state.Active = session_id;
  if (std::find(state.Sessions.begin(), state.Sessions.end(), session_id) == state.Sessions.end())
    state.Sessions.push_back(session_id);
}

void TKRBTableTransactions::LeaveLocked(std::map<std::int32_t, State>::iterator it, std::int32_t session_id) {
  State& state = it->second;
  if (state.Active == session_id) state.Active = -1;
  state.Sessions.erase(std::remove(state.Sessions.begin(), state.Sessions.end(), session_id), state.Sessions.end());
  // Erasing invalidates the iterator and the state reference, so this must stay the last step. The
  // caller already holds the mutex, which cannot be locked twice.
  if (state.Sessions.empty()) tables_.erase(it);
}

void TKRBTableTransactions::Leave(std::int32_t table_id, std::int32_t session_id) {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = tables_.find(table_id);
  if (it != tables_.end()) LeaveLocked(it, session_id);
}

void TKRBTableTransactions::LeaveAll(std::int32_t session_id) {
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto it = tables_.begin(); it != tables_.end();) {
    // Taken before the call because LeaveLocked may erase the current entry; erasing from a
    // std::map leaves other iterators valid.
    auto next = std::next(it);
    LeaveLocked(it, session_id);
    it = next;
  }
}

std::int32_t TKRBTableTransactions::ActiveSession(std::int32_t table_id) const {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = tables_.find(table_id);
  return it == tables_.end() ? -1 : it->second.Active;
}

std::int32_t TKRBTableTransactions::TransactionCount(std::int32_t table_id) const {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = tables_.find(table_id);
  return it == tables_.end() ? 0 : static_cast<std::int32_t>(it->second.Sessions.size());
}

}  // namespace krb

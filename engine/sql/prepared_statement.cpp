#include "engine/sql/prepared_statement.h"

#include <cassert>

#include "engine/sql/sql_cursor_command.h"

namespace krb {

void TKRBPreparedStatement::Expect([[maybe_unused]] State state) const { assert(state_ == state); }

void TKRBPreparedStatement::Begin() {
  Expect(State::Empty);
  version_ = TKRBStructureVersion::Current();
  state_ = State::Running;
}

void TKRBPreparedStatement::Add(std::unique_ptr<TKRBSQLCommand> statement) {
  Expect(State::Running);
  if (auto* query = statement->AsCursorCommand()) {
    query->Owner = this;
    queries_.push_back(query);
  }
  statements_.push_back(std::move(statement));
}

void TKRBPreparedStatement::EndRun() {
  Expect(State::Running);
  state_ = State::Closed;
}

[[gnu::hot]] bool TKRBPreparedStatement::ReadyForRun(bool read_follows) {
  // Empty: a text without parameters keeps nothing and is parsed for each run.
  if (state_ != State::Closed || Stale()) return false;
  // A kept read opens its tables again first, whatever the other statements do (and then
  // without the S of a read that follows at once). A query without one builds its tree anew
  // from its parse at each run, where its parse can serve again.
  for (TKRBSQLCursorCommand* query : queries_) {
    if (query->Kept != nullptr) query->Kept->Reopen(read_follows);
    query->RunAgainChecked = query->CanRunAgain();
    if (!query->RunAgainChecked) return false;
  }
  state_ = State::Running;
  return true;
}

void ReleaseStatement(std::unique_ptr<TKRBSQLCommand>& statement) noexcept {
  try {
    statement.reset();
  } catch (...) {
    statement.release();
  }
}

void TKRBPreparedStatement::Release() {
  for (auto& statement : statements_) ReleaseStatement(statement);
  statements_.clear();
  queries_.clear();
  state_ = State::Empty;
}

}  // namespace krb

#include "engine/sql/sql_processor.h"

#include <algorithm>

#include "engine/base/krb_exception.h"
#include "engine/sql/sql_cursor_command.h"
#include "engine/sql/sql_data_change.h"

namespace krb {

TKRBLocalSQLProcessor::~TKRBLocalSQLProcessor() { FreeStatements(); }

void TKRBLocalSQLProcessor::FreeStatements() {
  // A statement's destructor must not end the others' release.
  auto release = [](std::unique_ptr<TKRBSQLCommand>& statement) {
    try {
      statement.reset();
    } catch (...) {
      statement.release();
    }
  };
  release(current_);
  for (auto& statement : kept_) release(statement);
  kept_.clear();
}

TKRBAODataSet* TKRBLocalSQLProcessor::Execute() {
  // A kept read of a table of a database file opens its table again first (kept_table_read.h).
  if (!NeedsParse)
    for (auto& statement : kept_)
      if (auto* query = statement->AsCursorCommand(); query != nullptr && query->Kept != nullptr)
        query->Kept->Reopen();
  // Kept statements hold the values they were parsed with; new values are taken by parsing the
  // text again, so a changed value can never be missed.
  if (!NeedsParse && Params.GetCount() > 0 && !Params.HasSameValues(last_values_) && !TakeNewValues()) {
    FreeStatements();
    NeedsParse = true;
  }
  // A query builds its tree anew for each run from its parse (or reruns the kept read of its
  // one table, kept_table_read.h); it is parsed again once a change of structure or index let
  // its parse go, or when an expression of it could not be copied for the tree.
  const bool used_query = std::any_of(kept_.begin(), kept_.end(), [](const auto& statement) {
    auto* query = statement->AsCursorCommand();
    return query != nullptr && !query->CanRunAgain();
  });
  if (!NeedsParse && used_query) {
    FreeStatements();
    NeedsParse = true;
  }
  RowsAffected = 0;
  TKRBAODataSet* result = nullptr;
  try {
    result = NeedsParse ? ParseAndRun() : RunKept();
  } catch (...) {
    FreeStatements();
    NeedsParse = true;
    throw;
  }
  if (Params.GetCount() > 0) last_values_.Assign(Params);
  // A result that is not a result table (a table read live) is always read here: reading its
  // first row may fail, and the failure belongs to the run.
  if (result != nullptr && (PositionResult || !result->IsTemporary())) result->First();
  return result;
}

bool TKRBLocalSQLProcessor::TakeNewValues() {
  // An INSERT ... VALUES, UPDATE or DELETE takes new values without parsing when their types
  // and null states are those it was parsed with; all statements do, or none.
  if (kept_.empty()) return false;
  // The lists are looked at once and kept for the next run's (a run allocates none).
  if (constant_lists_.size() < kept_.size()) constant_lists_.resize(kept_.size());
  taken_.clear();
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    const auto* constants = CanTakeNewParameterValues(*kept_[i], last_values_, Params, constant_lists_[i]);
    if (constants == nullptr) return false;
    taken_.push_back(constants);
  }
  for (const auto* constants : taken_) TakeNewParameterValues(*constants, Params);
  return true;
}

TKRBAODataSet* TKRBLocalSQLProcessor::ParseAndRun() {
  FreeStatements();
  const bool keep = Params.GetCount() > 0;
  TKRBLexer lexer(SQL, &Params);
  TKRBAODataSet* result = nullptr;
  while (lexer.NextCommand()) {
    if (!keep) current_.reset();
    std::unique_ptr<TKRBSQLCommand> statement = ClassifyCommand(lexer).Create(lexer, Query);
    TKRBSQLCommand& running = *statement;
    if (auto* query = running.AsCursorCommand()) query->KeepForRuns = keep;
    if (keep)
      kept_.push_back(std::move(statement));
    else
      current_ = std::move(statement);
    running.Execute(true, ReadOnly, RequestLive);
    RowsAffected += running.RowsAffected;
    result = running.GetResultDataSet();
  }
  NeedsParse = false;
  return result;
}

TKRBAODataSet* TKRBLocalSQLProcessor::RunKept() {
  TKRBAODataSet* result = nullptr;
  for (auto& statement : kept_) {
    statement->Reexecute(RequestLive, ReadOnly);
    RowsAffected += statement->RowsAffected;
    result = statement->GetResultDataSet();
  }
  return result;
}

}  // namespace krb

#include "engine/sql/sql_processor.h"

#include "engine/base/krb_exception.h"
#include "engine/sql/sql_cursor_command.h"
#include "engine/sql/sql_data_change.h"

namespace krb {

TKRBLocalSQLProcessor::~TKRBLocalSQLProcessor() { FreeStatements(); }

void TKRBLocalSQLProcessor::FreeStatements() {
  ReleaseStatement(current_);
  prepared_.Release();
  bound_.clear();
  bound_versions_.clear();
  binding_ = Binding::Unknown;
}

[[gnu::hot]] TKRBAODataSet* TKRBLocalSQLProcessor::Execute() {
  // Kept statements hold the values they were parsed with; new values are taken without parsing
  // only where the parse cannot have depended on them, so a changed value can never be missed.
  // Whether they serve again at all is decided in one place, ReadyForRun.
  if (!NeedsParse &&
      (!prepared_.ReadyForRun(prepared_.Statements().size() == 1) || (Params.GetCount() > 0 && !TakeNewValues()))) {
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
  if (prepared_.CurrentState() == TKRBPreparedStatement::State::Running) prepared_.EndRun();
  if (Params.GetCount() > 0) RememberParams();
  // A result that is not a result table (a table read live) is always read here: reading its
  // first row may fail, and the failure belongs to the run.
  if (result != nullptr && (PositionResult || !result->IsTemporary())) result->First();
  return result;
}

[[gnu::always_inline]] inline bool TKRBLocalSQLProcessor::TakeNewValues() {
  if (binding_ == Binding::Bound)
    for (std::size_t i = 0; i < prepared_.Queries().size(); ++i)
      if (prepared_.Queries()[i]->ConstantsVersion() != bound_versions_[i]) {
        binding_ = Binding::Unknown;
        break;
      }
  if (binding_ == Binding::Unknown) binding_ = BindConstants() ? Binding::Bound : Binding::Unbindable;
  if (binding_ == Binding::Unbindable) return last_values_kept_ && Params.HasSameValues(last_values_);
  // The parse chose its nodes by each value's type and null state: all statements take the new
  // values, or none.
  const std::int32_t count = Params.GetCount();
  if (static_cast<std::size_t>(count) != shapes_.size()) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    const TKRBSQLParam& now = Params.Item(i);
    const ParamShape& was = shapes_[static_cast<std::size_t>(i)];
    if (now.NameHashValue() != was.NameHash || now.DataType() != was.DataType || now.IsNull() != was.Null)
      return false;
  }
  for (const BoundConstant& bound : bound_) bound.Constant->AssignParameterValue(Params.Item(bound.Param));
  return true;
}

bool TKRBLocalSQLProcessor::BindConstants() {
  bound_.clear();
  bound_versions_.clear();
  // A constant names its parameter by the hash of the name.
  const std::int32_t count = Params.GetCount();
  for (std::int32_t i = 0; i < count; ++i)
    for (std::int32_t j = 0; j < i; ++j)
      if (Params.Item(j).NameHashValue() == Params.Item(i).NameHashValue()) return false;
  std::vector<TKRBExprNodeConst*> own;
  for (const auto& statement : prepared_.Statements()) {
    const std::vector<TKRBExprNodeConst*>* constants = StatementParameterConstants(*statement, own);
    if (constants == nullptr) return false;
    for (TKRBExprNodeConst* constant : *constants) {
      const std::int32_t param = Params.IndexOfNameHash(constant->ParamNameHash);
      if (param < 0) return false;
      bound_.push_back({constant, param});
    }
  }
  for (TKRBSQLCursorCommand* query : prepared_.Queries()) bound_versions_.push_back(query->ConstantsVersion());
  return true;
}

void TKRBLocalSQLProcessor::RememberParams() {
  // Statements that take new values through their bound constants ran with the shape they were
  // bound with; the others compare the next run's values with these.
  if (binding_ == Binding::Bound) {
    last_values_kept_ = false;
    return;
  }
  last_values_.Assign(Params);
  last_values_kept_ = true;
  shapes_.clear();
  for (std::int32_t i = 0; i < Params.GetCount(); ++i) {
    const TKRBSQLParam& param = Params.Item(i);
    shapes_.push_back({param.NameHashValue(), param.DataType(), param.IsNull()});
  }
}

TKRBAODataSet* TKRBLocalSQLProcessor::ParseAndRun() {
  FreeStatements();
  const bool keep = Params.GetCount() > 0;
  if (keep) prepared_.Begin();
  TKRBLexer lexer(SQL, &Params);
  TKRBAODataSet* result = nullptr;
  while (lexer.NextCommand()) {
    if (!keep) current_.reset();
    std::unique_ptr<TKRBSQLCommand> statement = ClassifyCommand(lexer).Create(lexer, Query);
    TKRBSQLCommand& running = *statement;
    if (!keep)
      if (TKRBSQLCursorCommand* query = running.AsCursorCommand()) query->RunsOnce = true;
    if (keep)
      prepared_.Add(std::move(statement));
    else
      current_ = std::move(statement);
    running.Execute(true, ReadOnly, RequestLive);
    RowsAffected += running.RowsAffected;
    result = running.GetResultDataSet();
  }
  NeedsParse = false;
  return result;
}

[[gnu::always_inline]] inline TKRBAODataSet* TKRBLocalSQLProcessor::RunKept() {
  // A text of one query with a kept read (the usual prepared lookup) runs that read straight.
  const auto& statements = prepared_.Statements();
  if (statements.size() == 1 && prepared_.Queries().size() == 1) {
    TKRBSQLCursorCommand& query = *prepared_.Queries().front();
    if (query.RunKeptRead(ReadOnly, RequestLive)) return query.Kept->Result();
  }
  TKRBAODataSet* result = nullptr;
  for (const auto& statement : statements) {
    statement->Reexecute(RequestLive, ReadOnly);
    RowsAffected += statement->RowsAffected;
    result = statement->GetResultDataSet();
  }
  return result;
}

}  // namespace krb

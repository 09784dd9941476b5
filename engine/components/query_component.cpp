#include "engine/components/query_component.h"

#include <cstring>
#include <limits>
#include <typeinfo>

#include "engine/base/cleanup.h"
#include "engine/components/component_errors.h"
#include "engine/components/sql_run_context.h"
#include "engine/components/sql_table_dataset.h"
#include "engine/foundation/field_types.h"
#include "engine/sql/sql_params.h"
#include "engine/sql/sql_processor.h"
#include "platform/db/database_error.h"
#include "platform/rtl/codepage.h"

namespace krb {

namespace {

// The engine value of a query parameter.
void ParamToEngineValue(const db::TParam& param, TKRBVariant& value) {
  if (param.IsNull()) {
    value.SetNull();
    return;
  }
  switch (param.DataType()) {
    case db::ftBlob:
    case db::ftMemo:
    case db::ftGraphic:
    case db::ftFmtMemo: {
      std::string bytes = param.DataType() == db::ftBlob || param.DataType() == db::ftGraphic ? param.AsString()
                                                                                              : param.AsCp1252();
      value.Clear(param.DataType() == db::ftBlob || param.DataType() == db::ftGraphic ? bftBlob : bftMemo);
      value.SetData(reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::int32_t>(bytes.size()),
                    value.DataType(), true, false);
      return;
    }
    case db::ftWideString: value.SetAsWideString(rtl::Utf8ToUtf16(param.AsString())); return;
    case db::ftLargeint: value.SetAsLargeInt(param.AsLargeInt()); return;
    case db::ftString: value.SetAsString(param.AsCp1252()); return;
    case db::ftDate: {
      value.SetTimeStampAsDateTime(param.AsDateTime());
      value.CastTo(bftDate);
      return;
    }
    case db::ftTime: {
      value.SetTimeStampAsDateTime(param.AsDateTime());
      value.CastTo(bftTime);
      return;
    }
    default:
      // A 64-bit number set on a parameter whose type an earlier value fixed (a prepared
      // statement's later run) is the number it is, as a fresh parameter takes it.
      if (param.Value().VarType() == db::varInt64) {
        value.SetAsLargeInt(param.Value().AsInt64());
        return;
      }
      value.SetAsVariant(param.Value());
      return;
  }
}

template <typename T>
bool OverwriteBytes(TKRBVariant& value, std::uint8_t type, T v) {
  if (value.DataType() != type || value.DataSize() != static_cast<std::int32_t>(sizeof(T))) return false;
  std::memcpy(value.Data(), &v, sizeof(T));
  return true;
}

// A value that ParamToEngineValue gives an Integer, Int64 or Double is written over the bytes of
// the engine value when that holds one of the same type (a prepared query's key, run after run);
// false, the value untouched, for any other.
bool OverwriteEngineValue(const db::TParam& param, TKRBVariant& value) {
  if (param.IsNull() || value.IsNull() || value.External()) return false;
  switch (param.DataType()) {
    case db::ftLargeint: return OverwriteBytes<std::int64_t>(value, bftInt64, param.AsLargeInt());
    case db::ftBlob:
    case db::ftMemo:
    case db::ftGraphic:
    case db::ftFmtMemo:
    case db::ftWideString:
    case db::ftString:
    case db::ftDate:
    case db::ftTime: return false;
    default: break;
  }
  const db::Variant& v = param.Value();
  if (v.VarType() == db::varInteger)
    return OverwriteBytes<std::int32_t>(value, bftInteger, static_cast<std::int32_t>(v.AsInt64()));
  if (v.VarType() == db::varDouble) return OverwriteBytes<double>(value, bftDouble, v.AsFloat());
  return false;
}

}  // namespace

TKRBQuery::TKRBQuery() {
  sql_.OnChange = [this](db::TStrings&) { QueryChanged(); };
}

TKRBQuery::~TKRBQuery() {
  // A destructor raises nothing; the statements and their tables go with the processor.
  IgnoreCleanupFailure([this] { Disconnect(); });
  sql_.OnChange = nullptr;
}

void TKRBQuery::SetSQL(const std::string& text) {
  if (sql_.Text() == text) return;
  Disconnect();
  sql_.BeginUpdate();
  sql_.SetText(text);
  sql_.EndUpdate();
}

void TKRBQuery::SetRequestLive(bool value) {
  CheckInactive();
  request_live_ = value;
}

void TKRBQuery::Disconnect() {
  Close();
  UnPrepare();
}

void TKRBQuery::Prepare() {
  SetConnectionFlag(cfPrepare, true);
  SetPrepared(true);
}

void TKRBQuery::UnPrepare() {
  SetPrepared(false);
  SetConnectionFlag(cfPrepare, false);
}

bool TKRBQuery::AnyConnectionFlag() const {
  for (int flag = 0; flag < 16; ++flag)
    if (HasConnectionFlag(flag)) return true;
  return false;
}

void TKRBQuery::SetConnectionFlag(int flag, bool value) {
  // The last flag going unprepares the query.
  if (!value && HasConnectionFlag(flag) && (ConnectionFlags() & ~(1u << flag)) == 0) SetPrepared(false);
  TKRBDataSet::SetConnectionFlag(flag, value);
}

std::int32_t TKRBQuery::RowsAffected() const {
  if (!prepared_ || run_ == nullptr) return unprepared_rows_affected_;
  const std::int64_t rows = run_->Processor.RowsAffected;
  if (rows > std::numeric_limits<std::int32_t>::max() || rows < std::numeric_limits<std::int32_t>::min())
    throw rtl::ERangeError("Range check error");
  return static_cast<std::int32_t>(rows);
}

void TKRBQuery::SetPrepared(bool value) {
  if (value && cursor_ != nullptr) RaiseComponentError(TKRBComponentError::QueryIsOpen);
  if (prepared_ == value) return;
  if (value) {
    unprepared_rows_affected_ = -1;
    no_result_ = true;
    const std::string text = sql_.Text();
    if (text.size() < 2) RaiseComponentError(TKRBComponentError::SQLTextTooShort);
    auto run = std::make_unique<TKRBSQLRun>(DatabaseName(), SessionName(), InMemory(), request_live_);
    TKRBLocalSQLProcessor& processor = run->Processor;
    processor.RequestLive = request_live_;
    processor.InMemory = InMemory();
    // The dataset reads the result from its start when it opens.
    processor.PositionResult = false;
    // The program writes UTF-8; the engine reads its SQL text, literals included, in cp1252.
    processor.SQL = rtl::Utf8ToCp1252(text);
    run->Context.SetQueryComponent(this);
    run_ = std::move(run);
  } else {
    if (no_result_ && run_ != nullptr) unprepared_rows_affected_ = RowsAffected();
    cursor_ = nullptr;
    run_.reset();
  }
  prepared_ = value;
}

[[gnu::always_inline]] inline TKRBCursor* TKRBQuery::RunProcessor(bool want_cursor) {
  TKRBSQLParams& list = run_->Processor.Params;
  // The engine's parameters of the last run are taken again: a number of the last run's type is
  // written over its bytes, any other value goes into a fresh NULL (a fixed-size value keeps its
  // buffer for a new value of the same size).
  if (list.GetCount() != params_.Count()) {
    list.Clear();
    for (int i = 0; i < params_.Count(); ++i) list.Add();
  }
  for (int i = 0; i < params_.Count(); ++i) {
    TKRBSQLParam& param = list.Item(i);
    const db::TParam& source = params_[i];
    if (param.Name() != source.Name()) param.SetName(source.Name());
    if (OverwriteEngineValue(source, param)) continue;
    if (source.IsNull())
      param.Clear(0);
    else
      param.ClearKeepingBuffer();
    ParamToEngineValue(source, param);
  }
  TKRBAODataSet* result = run_->Processor.Execute();
  if (!want_cursor) return nullptr;
  SetReadOnly(run_->Processor.ReadOnly);
  // The rows of a table (the class is final) have a cursor to show; other results have none.
  if (result == nullptr || typeid(*result) != typeid(TKRBSQLTableDataSet)) return nullptr;
  return static_cast<TKRBSQLTableDataSet*>(result)->Cursor();
}

[[gnu::hot]] TKRBCursor* TKRBQuery::ExecuteQuery(bool want_cursor) {
  if (sql_.Count() == 0) RaiseComponentError(TKRBComponentError::NoSQLStatement);
  if (Database() != nullptr && Database()->BeforeExecuteSQL) {
    bool abort = false;
    Database()->BeforeExecuteSQL(*this, abort);
    if (abort) db::DatabaseError("Execute SQL script is blocked by database event");
  }
  if (!prepared_ || cursor_ != nullptr) SetPrepared(true);
  if (DataSource() != nullptr) SetParamsFromCursor();
  TKRBCursor* result = RunProcessor(want_cursor);
  if (Database() != nullptr && Database()->AfterExecuteSQL) Database()->AfterExecuteSQL(*this);
  no_result_ = result == nullptr;
  return result;
}

void TKRBQuery::SetParamsFromCursor() {
  db::TDataSet* master = DataSource() != nullptr ? DataSource()->DataSet() : nullptr;
  if (master == nullptr) return;
  master->FieldDefs().Update();
  for (int i = 0; i < params_.Count(); ++i) {
    db::TParam& param = params_[i];
    if (param.Bound()) continue;
    const db::TField& field = master->FieldByName(param.Name());
    param.SetDataType(field.DataType());
    param.SetValue(field.Value());
    param.SetBound(false);  // it follows the master's next record as well
  }
}

void TKRBQuery::RefreshParams() {
  DisableControls();
  try {
    db::TDataSet* master = DataSource() != nullptr ? DataSource()->DataSet() : nullptr;
    if (master != nullptr && master->Active() && master->State() != db::dsSetKey) {
      Close();
      Open();
    }
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

[[gnu::hot]] void TKRBQuery::ExecSQL() {
  CheckInactive();
  SetConnectionFlag(cfExecSQL, true);
  try {
    ExecuteQuery(false);
  } catch (...) {
    SetConnectionFlag(cfExecSQL, false);
    throw;
  }
  SetConnectionFlag(cfExecSQL, false);
}

void TKRBQuery::OpenCursor(bool info_query) {
  if (cursor_ == nullptr) {
    ChangeConnectionFlag(cfOpen, true);
    try {
      cursor_ = ExecuteQuery(true);
      if (cursor_ == nullptr) RaiseComponentError(TKRBComponentError::QueryWithoutResult);
    } catch (...) {
      cursor_ = nullptr;
      SetConnectionFlag(cfOpen, false);
      throw;
    }
  }
  TKRBDataSet::OpenCursor(info_query);
}

void TKRBQuery::DestroyCursor() {
  // The result cursor belongs to the processor's statement.
  cursor_ = nullptr;
  if (params_.Count() == 0) {
    run_.reset();
    prepared_ = false;
  }
}

void TKRBQuery::RewriteQuestionMarks(std::string& text) {
  if (text.find('?') == std::string::npos) return;
  // A text the lexer cannot read stays as written: its error comes when the query runs, not
  // from the change of a line.
  std::string rewritten;
  try {
    rewritten = RewritePositionalParams(text);
  } catch (const EKRBException&) {
    return;
  }
  if (rewritten == text) return;
  rewriting_params_ = true;
  try {
    sql_.SetText(rewritten);
  } catch (...) {
    rewriting_params_ = false;
    throw;
  }
  rewriting_params_ = false;
  text = sql_.Text();
}

void TKRBQuery::QueryChanged() {
  Disconnect();
  // The text is joined from its lines once for both.
  std::string text = sql_.Text();
  if (!rewriting_params_) RewriteQuestionMarks(text);
  if (ParamCheck) {
    db::TParams fresh;
    fresh.ParseSQL(text, true);
    fresh.AssignValues(params_);
    params_ = fresh;
  }
}

}  // namespace krb

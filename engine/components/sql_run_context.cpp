/*
 * Gives SQL statements their tables: result tables, INTO targets, opened base tables and sub-query
 * rows, each handed out as a TKRBAODataSet the caller owns. Result tables and engine cursors are
 * first looked for in a pool shared with the session, and a return target is set on the wrapper so
 * that they can serve again. Sub-queries run through a nested TKRBSQLRun with the same settings
 * and a copy of the parameters. SetParams has to come before a statement that uses parameters,
 * since both the expression reader and the sub-queries take them from there.
 */
#include "engine/components/sql_run_context.h"

#include <atomic>
#include <typeinfo>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/components/definition_lists.h"
#include "engine/components/session_component.h"
#include "engine/components/sql_table_dataset.h"
#include "engine/sql/sql_processor.h"
#include "engine/sql/sql_union.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"

namespace krb {

namespace {

// The names whose flag is set, as a field list.
std::string JoinFlaggedNames(const std::vector<std::string>& names, const std::vector<bool>& flags) {
  // With names A, B, C and flags true, false, true the result is "A;C"; with no flag set it is
  // empty. The flags are read by the position of the name, so there must be at least one for each
  // name.
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!flags[i]) continue;
    if (!text.empty()) text += ";";
    text += names[i];
  }
  return text;
}

// A text column whose size an expression cannot tell still holds its values.
constexpr std::int32_t kUnsizedTextColumn = 8000;

// Copies the column list into the table's field definitions, in the same order. It only describes
// the table: the caller creates it afterwards.
void AddColumns(TKRBTable& table, const std::vector<TKRBAOColumnDef>& columns) {
  for (const TKRBAOColumnDef& column : columns) {
    TKRBAdvFieldDef& def = table.AdvFieldDefs.Add();
    def.Name = column.Name;
    // An expression whose type is unknown gets a varchar column; the size rule below then sees the
    // type chosen here, not the unknown one.
    def.DataType = column.DataType == aftUnknown ? static_cast<std::uint8_t>(aftVarchar) : column.DataType;
    def.Size = column.Size;
    const bool text = def.DataType == aftChar || def.DataType == aftVarchar || def.DataType == aftWideChar ||
                      def.DataType == aftWideVarchar || def.DataType == aftBytes || def.DataType == aftVarBytes;
    // A varchar with size 0 becomes 8000, while an integer with size 0 keeps its 0. Sizes above
    // zero stay as they are.
    if (text && def.Size <= 0) def.Size = kUnsizedTextColumn;
    def.BlobCompressionAlgorithm = column.BlobCompressionAlgorithm;
    def.BlobCompressionMode = column.BlobCompressionMode;
    // Without a block size of its own the column keeps the one the new field definition came with.
    if (column.BlobBlockSize > 0) def.BlobBlockSize = column.BlobBlockSize;
  }
}

std::string NewResultTableName() {
  // The counter is shared by all contexts of the process and atomic, so runs on different threads
  // never get the same name.
  static std::atomic<std::int64_t> counter{0};
  return "KRB_SQL_RESULT_" + std::to_string(++counter);
}

// The result of a sub-query in FROM: the rows of its statement, which lives as long as they do.
class TKRBSubQueryDataSet : public TKRBAODataSet {
 public:
  // The rows are only borrowed from the run: run_ has to be held for as long as rows_ is used,
  // which is why both sit in this object.
  TKRBSubQueryDataSet(std::unique_ptr<TKRBSQLRun> run, TKRBAODataSet* rows) : run_(std::move(run)), rows_(*rows) {}
  std::int32_t FieldCount() override { return rows_.FieldCount(); }
  TKRBAOColumnDef FieldDef(std::int32_t field_no) override { return rows_.FieldDef(field_no); }
  // A sub-query's columns are those it shows.
  std::int32_t RecordFieldCount() override { return rows_.FieldCount(); }
  TKRBAOColumnDef RecordFieldDef(std::int32_t field_no) override { return rows_.FieldDef(field_no); }
  std::string TableName() override { return rows_.TableName(); }
  void First() override { rows_.First(); }
  void Next() override { rows_.Next(); }
  bool Eof() override { return rows_.Eof(); }
  std::int64_t RecordCount() override { return rows_.RecordCount(); }
  void GetFieldValue(TKRBVariant& value, std::int32_t field_no) override { rows_.GetFieldValue(value, field_no); }
  // Record fields and shown fields are the same list here, so a record field number goes to
  // GetFieldValue, in step with RecordFieldCount and RecordFieldDef.
  void GetRecordValue(TKRBVariant& value, std::int32_t field_no) override { rows_.GetFieldValue(value, field_no); }
  void Append() override { rows_.Append(); }
  void SetFieldValue(const TKRBVariant& value, std::int32_t field_no) override { rows_.SetFieldValue(value, field_no); }
  void Post() override { rows_.Post(); }
  void ApplyProjection(const std::vector<std::string>& field_names,
                       const std::vector<std::string>& display_names) override {
    rows_.ApplyProjection(field_names, display_names);
  }
  void SetFilterCondition(TKRBAOExpression* condition) override { rows_.SetFilterCondition(condition); }
  bool TakeFilterCondition(TKRBAOExpression& condition) override { return rows_.TakeFilterCondition(condition); }
  std::string FindIndexForOrder(const TKRBAOSortOrder& order) override { return rows_.FindIndexForOrder(order); }
  bool HasIndex(const std::string& index_name) override { return rows_.HasIndex(index_name); }
  void SetIndexName(const std::string& index_name) override { rows_.SetIndexName(index_name); }
  void SetKeyLookup(const std::vector<std::int32_t>& record_fields,
                    const std::vector<const TKRBVariant*>& values, bool by_index) override {
    rows_.SetKeyLookup(record_fields, values, by_index);
  }
  void ClearKeyLookup() override { rows_.ClearKeyLookup(); }
  bool HasUsableIndex(const std::vector<std::string>& field_names, bool unique_only) override {
    return rows_.HasUsableIndex(field_names, unique_only);
  }
  std::int64_t CurrentRowId() override { return rows_.CurrentRowId(); }
  // Answered as true whatever the inner rows are; the read brackets below likewise do nothing and
  // are not passed on to them.
  bool IsTemporary() override { return true; }
  void BeginRead() override {}
  void EndRead() override {}

 private:
  std::unique_ptr<TKRBSQLRun> run_;
  TKRBAODataSet& rows_;
};

}  // namespace

// The session is looked up once, here. The reader gets copies of the settings and points back to
// this object as its sub-query runner, so the context must outlive what the reader is used for.
TKRBSQLRunContext::TKRBSQLRunContext(std::string database_name, std::string session_name, bool in_memory,
                                     bool request_live)
    : database_name_(std::move(database_name)),
      session_name_(std::move(session_name)),
      in_memory_(in_memory),
      request_live_(request_live) {
  // The result tables are the session's: a statement's table serves the session's next
  // statement with a result of its shape.
  if (TKRBSession* session = Sessions().FindSession(session_name_))
    result_tables_ = session->ResultTables();
  else
    result_tables_ = std::make_shared<TKRBResultTablePool>();
  reader_.SubQueryRunner = this;
  reader_.DatabaseName = database_name_;
  reader_.SessionName = session_name_;
  reader_.InMemory = in_memory_;
}

TKRBSQLRunContext::~TKRBSQLRunContext() = default;

// Only the pointer is kept, in two places that must agree: params_ feeds the sub-queries and
// reader_ the expressions. The caller keeps the object alive while the context uses it.
void TKRBSQLRunContext::SetParams(const TKRBSQLParams* params) {
  params_ = params;
  reader_.Params = params;
}

std::unique_ptr<TKRBAODataSet> TKRBSQLRunContext::CreateTemporaryTable(const std::vector<TKRBAOColumnDef>& columns,
                                                                      const TKRBAOSortOrder& order) {
  // Only a result without a sort index is pooled between runs.
  std::string shape = order.Empty() ? ResultShape(columns) : std::string();
  // An empty shape means "do not pool": nothing is taken here, and no return is arranged for the
  // new table below.
  if (std::unique_ptr<TKRBTable> pooled = shape.empty() ? nullptr : TakePooledTable(*result_tables_, shape, columns)) {
    auto rows = std::make_unique<TKRBSQLTableDataSet>(std::move(pooled));
    rows->ReturnTo(result_tables_, std::move(shape));
    return rows;
  }
  auto table = std::make_unique<TKRBTable>();
  table->SetSessionName(session_name_);
  table->SetTemporary(true);
  table->SetTableName(NewResultTableName());
  AddColumns(*table, columns);
  if (!order.Empty()) {
    // The three lists speak of the same fields: for the order Name, Id descending the index is on
    // "Name;Id" and its descending list is "Id".
    db::TIndexDef& index = table->IndexDefs().Add("SORT", JoinNames(order.Fields), {});
    index.SetDescFields(JoinFlaggedNames(order.Fields, order.Descending));
    index.SetCaseInsFields(JoinFlaggedNames(order.Fields, order.NoCase));
  }
  // A temporary table lives as long as its connection.
  table->SetConnectionFlag(cfPrepare, true);
  try {
    table->CreateTable();
    // The index is chosen before the table opens, so the rows are read in the requested order from
    // the start.
    if (!order.Empty()) table->SetIndexName("SORT");
    table->Open();
  } catch (...) {
    // Undoes the flag set before the try, so a failed creation does not leave the connection held.
    table->SetConnectionFlag(cfPrepare, false);
    throw;
  }
  auto rows = std::make_unique<TKRBSQLTableDataSet>(std::move(table));
  if (!shape.empty()) rows->ReturnTo(result_tables_, std::move(shape));
  return rows;
}

// False tells the caller that the rows were not emptied, either because they are of another class
// or because the table declined.
bool TKRBSQLRunContext::EmptyTemporaryTable(TKRBAODataSet& rows) {
  // The class is final: its objects are told by their type alone.
  return typeid(rows) == typeid(TKRBSQLTableDataSet) && static_cast<TKRBSQLTableDataSet&>(rows).EmptyForNextRun();
}

std::unique_ptr<TKRBAODataSet> TKRBSQLRunContext::CreateIntoTable(const std::vector<TKRBAOColumnDef>& columns,
                                                                 bool in_memory, const std::string& database_name,
                                                                 const std::string& table_name) {
  auto table = std::make_unique<TKRBTable>();
  table->SetSessionName(session_name_);
  // In-memory is only taken when no other database is named: with in_memory set, "" and "MEMORY"
  // give a memory table, while "Sales" gives a table in that database.
  if (in_memory && (database_name.empty() || database_name == "MEMORY"))
    table->SetInMemory(true);
  else
    table->SetDatabaseName(database_name.empty() ? database_name_ : database_name);
  table->SetTableName(table_name);
  AddColumns(*table, columns);
  table->CreateNewTable();
  table->Open();
  return std::make_unique<TKRBSQLTableDataSet>(std::move(table));
}

std::unique_ptr<TKRBAODataSet> TKRBSQLRunContext::OpenTable(const std::string& database_name,
                                                           const std::string& session_name,
                                                           const std::string& table_name, bool in_memory) {
  // The same rule as in CreateIntoTable. For a memory table the database name is then left empty.
  const bool memory = in_memory && (database_name.empty() || database_name == "MEMORY");
  const std::string& session = session_name.empty() ? session_name_ : session_name;
  const std::string database = memory ? std::string() : (database_name.empty() ? database_name_ : database_name);
  // A memory table read by an earlier statement of the session: its cursor opens again.
  std::string key;
  // The 2 stands for the separators: session, newline, newline, table for a memory table, or
  // session, newline, database, tab, table otherwise. The differing second separator keeps the two
  // kinds of key apart.
  key.reserve(session.size() + database.size() + table_name.size() + 2);
  key.append(session).append(1, '\n');
  if (memory)
    key.append(1, '\n');
  else
    key.append(database).append(1, '\t');
  key.append(table_name);
  std::unique_ptr<TKRBTable> table;
  std::unique_ptr<TKRBLocalCursor> cursor;
  if (result_tables_->TakeCursor(key, table, cursor)) {
    // Turns true only when the cursor reopened on an in-memory table. A null database, a missing
    // session object or an exception leaves it false, and the table is opened afresh below.
    bool opened = false;
    try {
      table->SetConnectionFlag(cfPrepare, true);
      // The database may have been closed and opened again since: the cursor takes its session
      // object now, as a new cursor would.
      TKRBDatabase* connected = table->Database();
      if (connected != nullptr && connected->SessionObject() != nullptr) {
        cursor->Session = connected->SessionObject();
        // Read-only as a new table component is: when its database or table is now.
        table->SetReadOnly(false);
        table->ReopenEngineCursorKeepingDefinitions(*cursor);
        // A database of that name in a file now: opened as a new cursor.
        opened = cursor->IsInMemoryTable();
        if (!opened) cursor->CloseTable();
      }
    } catch (...) {
      // The table changed or went: opened as a new statement would, which reports it.
    }
    if (opened) {
      auto rows = std::make_unique<TKRBSQLTableDataSet>(std::move(table), std::move(cursor));
      rows->ReturnCursorTo(result_tables_, std::move(key));
      return rows;
    }
    // The cursor goes before the connection it worked on is let go. A failure in letting go is
    // ignored, as the new open does not depend on it.
    cursor.reset();
    IgnoreCleanupFailure([&table] { table->SetConnectionFlag(cfPrepare, false); });
  }
  table = std::make_unique<TKRBTable>();
  table->SetSessionName(session);
  if (memory)
    table->SetInMemory(true);
  else
    table->SetDatabaseName(database);
  table->SetTableName(table_name);
  // Only the engine cursor is opened: the operators never read the table component's fields.
  table->SetConnectionFlag(cfPrepare, true);
  try {
    cursor = table->OpenEngineCursor();
  } catch (...) {
    table->SetConnectionFlag(cfPrepare, false);
    throw;
  }
  auto rows = std::make_unique<TKRBSQLTableDataSet>(std::move(table), std::move(cursor));
  // The key is still whole here, because the only other move of it is in the branch that returns.
  rows->ReturnCursorTo(result_tables_, std::move(key));
  return rows;
}

// Empty names fall back to this context's own, and the sub-query never asks for a live result.
std::unique_ptr<TKRBAODataSet> TKRBSQLRunContext::OpenSubQuery(const std::string& sql_text,
                                                              const std::string& database_name,
                                                              const std::string& session_name, bool in_memory) {
  auto run = std::make_unique<TKRBSQLRun>(database_name.empty() ? database_name_ : database_name,
                                          session_name.empty() ? session_name_ : session_name, in_memory, false);
  // The parameters are copied into the nested processor, whose context already points to them, and
  // this must happen before Execute evaluates anything.
  if (params_ != nullptr) run->Processor.Params.Assign(*params_);
  run->Processor.SQL = sql_text;
  TKRBAODataSet* rows = run->Processor.Execute();
  // Execute gives null for a statement without rows, which cannot stand in a FROM clause or supply
  // a value.
  if (rows == nullptr) RaiseEngineError("Error parsing sub-query - invalid SQL statement: \r\n%s", {sql_text}, 11656);
  return std::make_unique<TKRBSubQueryDataSet>(std::move(run), rows);
}

void TKRBSQLRunContext::Prepare(const std::string& sql_text) {
  // The sub-query is parsed (not run) while the outer statement is: its errors come at once,
  // whether or not a row ever asks for its value.
  TKRBSQLRunContext context(database_name_, session_name_, in_memory_, false);
  // The lexer takes a parameter object it may change, so it gets a local copy and the caller's
  // stays untouched. With no parameters set the copy is empty.
  TKRBSQLParams params;
  if (params_ != nullptr) params.Assign(*params_);
  context.SetParams(&params);
  TKRBLexer lexer(sql_text, &params);
  if (!lexer.NextCommand()) RaiseEngineError("Blank SQL command", {}, 30146);
  if (!ClassifyCommand(lexer).QueryExpression)
    RaiseEngineError("Error parsing sub-query - invalid SQL statement: \r\n%s", {sql_text}, 11656);
  // Constructing the union does the parsing; the object is then dropped without being run.
  TKRBSQLUnion statement(lexer, context);
}

// Appends one value per row and does not clear the list first. No rows add nothing, which lets the
// caller tell an empty result from a row holding a null.
void TKRBSQLRunContext::Run(const std::string& sql_text, std::vector<std::unique_ptr<TKRBVariant>>& first_column) {
  std::unique_ptr<TKRBAODataSet> rows = OpenSubQuery(sql_text, database_name_, session_name_, in_memory_);
  for (rows->First(); !rows->Eof(); rows->Next()) {
    auto value = std::make_unique<TKRBVariant>();
    // A row without fields still adds an entry, left as a default variant, so the count of entries
    // matches the count of rows.
    if (rows->FieldCount() > 0) rows->GetFieldValue(*value, 0);
    first_column.push_back(std::move(value));
  }
}

}  // namespace krb

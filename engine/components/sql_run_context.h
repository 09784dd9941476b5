// The run context of an SQL text: the settings its statements are parsed and run with, and the
// factory through which they reach tables, result tables (from the session's pool) and
// sub-queries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/components/result_table_pool.h"
#include "engine/sql/algebra_seams.h"
#include "engine/sql/sql_ao_expression.h"
#include "engine/sql/sql_command.h"
#include "engine/sql/sql_params.h"
#include "engine/sql/sql_processor.h"
#include "engine/sql/sql_statement_executor.h"

namespace krb {

class TKRBDataSet;

// The settings one SQL text runs with, and what its statements reach: tables, result tables,
// expressions and sub-queries. A query component keeps one while it is prepared; a sub-query
// runs with a copy of its settings.
class TKRBSQLRunContext : public TKRBSQLQueryContext,
                          public TKRBAODataSetFactory,
                          public TKRBSubQueryRunner,
                          public TKRBSQLQueryComponentLink {
 public:
  TKRBSQLRunContext(std::string database_name, std::string session_name, bool in_memory, bool request_live);
  ~TKRBSQLRunContext() override;

  // ---- TKRBSQLQueryComponentLink: the query component that runs the text (may be null) ----
  TKRBDataSet* QueryComponent() override { return query_component_; }
  void SetQueryComponent(TKRBDataSet* query) { query_component_ = query; }

  // ---- TKRBSQLQueryContext ----
  std::string DatabaseName() override { return database_name_; }
  std::string SessionName() override { return session_name_; }
  bool InMemory() override { return in_memory_; }
  bool RequestLive() override { return request_live_; }
  const TKRBSQLParams* Params() override { return params_; }
  TKRBAODataSetFactory& DataSets() override { return *this; }
  TKRBExpressionReader& Expressions() override { return reader_; }
  TKRBSubQueryRunner* SubQueryRunner() override { return this; }
  TKRBSQLQueryComponentLink* QueryComponentLink() override { return this; }
  void SetParams(const TKRBSQLParams* params);

  // ---- TKRBAODataSetFactory ----
  std::unique_ptr<TKRBAODataSet> CreateTemporaryTable(const std::vector<TKRBAOColumnDef>& columns,
                                                      const TKRBAOSortOrder& order) override;
  bool EmptyTemporaryTable(TKRBAODataSet& rows) override;
  std::unique_ptr<TKRBAODataSet> CreateIntoTable(const std::vector<TKRBAOColumnDef>& columns, bool in_memory,
                                                 const std::string& database_name,
                                                 const std::string& table_name) override;
  std::unique_ptr<TKRBAODataSet> OpenTable(const std::string& database_name, const std::string& session_name,
                                           const std::string& table_name, bool in_memory) override;
  std::unique_ptr<TKRBAODataSet> OpenSubQuery(const std::string& sql_text, const std::string& database_name,
                                              const std::string& session_name, bool in_memory) override;

  // ---- TKRBSubQueryRunner ----
  void Prepare(const std::string& sql_text) override;
  void Run(const std::string& sql_text, std::vector<std::unique_ptr<TKRBVariant>>& first_column) override;

 private:
  std::string database_name_;
  std::string session_name_;
  bool in_memory_;
  bool request_live_;
  const TKRBSQLParams* params_ = nullptr;
  TKRBSQLExpressionReader reader_;
  TKRBDataSet* query_component_ = nullptr;
  // The session's pool (a pool of this context's own when the session is not found).
  std::shared_ptr<TKRBResultTablePool> result_tables_;
};

// One run of an SQL text: its context and the processor that runs it with the context's
// parameters, made together in one block and freed together (the processor first: it refers
// to the context).
struct TKRBSQLRun {
  TKRBSQLRun(std::string database_name, std::string session_name, bool in_memory, bool request_live)
      : Context(std::move(database_name), std::move(session_name), in_memory, request_live), Processor(Context) {
    Context.SetParams(&Processor.Params);
  }
  TKRBSQLRun(const TKRBSQLRun&) = delete;
  TKRBSQLRun& operator=(const TKRBSQLRun&) = delete;

  TKRBSQLRunContext Context;
  TKRBLocalSQLProcessor Processor;
};

}  // namespace krb

// The SQL processor of one query component: splits the SQL text into commands, builds one
// statement object per command by its first keyword, runs them in order, sums the rows they
// affect and hands back the result of the last one. A text with parameters keeps its
// statements so that a prepared query runs again without parsing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/sql_command.h"
#include "engine/sql/sql_params.h"

namespace krb {

class TKRBExprNodeConst;

class TKRBLocalSQLProcessor {
 public:
  explicit TKRBLocalSQLProcessor(TKRBSQLQueryContext& query) : Query(query) {}
  ~TKRBLocalSQLProcessor();
  TKRBLocalSQLProcessor(const TKRBLocalSQLProcessor&) = delete;
  TKRBLocalSQLProcessor& operator=(const TKRBLocalSQLProcessor&) = delete;

  // Runs the text; the result rows of the last command (on their first row), or null when
  // the last command returns none. A failure frees every statement of the text, leaves earlier
  // commands done and propagates unchanged.
  TKRBAODataSet* Execute();

  TKRBSQLQueryContext& Query;
  std::string SQL;
  TKRBSQLParams Params;
  bool RequestLive = false;
  bool InMemory = false;
  bool ReadOnly = true;
  std::int64_t RowsAffected = 0;
  bool NeedsParse = true;
  // Cleared by a caller that positions the result itself (a query component's dataset reads it
  // from the start): a result table then comes back where its filling left it.
  bool PositionResult = true;

 private:
  TKRBAODataSet* ParseAndRun();
  TKRBAODataSet* RunKept();
  // The kept statements take Params in place of last_values_ without parsing; false (nothing
  // changed) when one of them cannot.
  bool TakeNewValues();
  void FreeStatements();

  // Without parameters: the last statement, kept alive for its result.
  std::unique_ptr<TKRBSQLCommand> current_;
  // With parameters: every statement of the text, in order.
  std::vector<std::unique_ptr<TKRBSQLCommand>> kept_;
  // The parameter values of the last successful run.
  TKRBSQLParams last_values_;
  // TakeNewValues's lists of the kept statements' parameter constants, reused run after run.
  std::vector<std::vector<TKRBExprNodeConst*>> constant_lists_;
  std::vector<const std::vector<TKRBExprNodeConst*>*> taken_;
};

}  // namespace krb

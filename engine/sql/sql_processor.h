// The SQL processor of one query component: splits the SQL text into commands, builds one
// statement object per command by its first keyword, runs them in order, sums the rows they
// affect and hands back the result of the last one. A text with parameters keeps its
// statements (a TKRBPreparedStatement) so that a prepared query runs again without parsing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/prepared_statement.h"
#include "engine/sql/sql_command.h"
#include "engine/sql/sql_params.h"

namespace krb {

class TKRBExprNodeConst;
class TKRBSQLCursorCommand;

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
  // The kept statements take Params without parsing; false when one of them cannot.
  bool TakeNewValues();
  // Finds every parameter constant of the kept statements in Params; false when a statement
  // cannot take new values (the text is parsed again for them) or two parameters share a hash.
  bool BindConstants();
  void RememberParams();
  void FreeStatements();

  // Without parameters: the last statement, which lives on for its result.
  std::unique_ptr<TKRBSQLCommand> current_;
  // With parameters: every statement of the text, in order, with all they keep between runs.
  TKRBPreparedStatement prepared_;

  // What the parse of a kept statement depended on: each parameter's name, type and null state at
  // the last successful run.
  struct ParamShape {
    std::uint32_t NameHash;
    std::uint8_t DataType;
    bool Null;
  };
  std::vector<ParamShape> shapes_;
  // The kept statements' parameter constants, each with the position of its parameter, found
  // once for the statements' parse; stale once a query's ConstantsVersion moves on.
  enum class Binding { Unknown, Bound, Unbindable };
  struct BoundConstant {
    TKRBExprNodeConst* Constant;
    std::int32_t Param;
  };
  Binding binding_ = Binding::Unknown;
  std::vector<BoundConstant> bound_;
  std::vector<std::uint32_t> bound_versions_;
  // Statements that cannot take new values run again only with the values of the last run.
  TKRBSQLParams last_values_;
  bool last_values_kept_ = false;
};

}  // namespace krb

// TSqlExecutor: the little the program's start-up needs of the engine's query component,
// named by connection alias ("DB", "DBADR", "DBRAS"). The engine's implementation wraps a
// TKRBQuery per call; tests put a schema model underneath.
//
// Every call that fails raises the engine's error (an rtl::Exception whose message is the
// engine's text), except Probe and Columns, whose failure is an answer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kw {

struct TColumnInfo {
  std::string name;
  int size = 0;  // characters of a text column, 0 for the other types
};

// Parameters by name (without the colon), as text; the query converts them to the column types.
using TSqlParams = std::vector<std::pair<std::string, std::string>>;
// A result row as text; NULL reads as the empty text, as everywhere in the dialect.
using TSqlRow = std::vector<std::string>;

// A statement prepared once and run many times with new parameter values (a row-by-row write
// or read by key): the engine parses and plans it once.
class TSqlStatement {
 public:
  virtual ~TSqlStatement() = default;
  virtual void Execute(const TSqlParams& params) = 0;
  // The rows of a prepared select, as TSqlExecutor::Query gives them.
  virtual std::vector<TSqlRow> Query(const TSqlParams& params) = 0;
};

class TSqlExecutor {
 public:
  virtual ~TSqlExecutor() = default;
  // Executes a statement text; several statements are separated by ";".
  virtual void Execute(const std::string& alias, const std::string& sql, const TSqlParams& params = {}) = 0;
  // Opens the select as a dataset and closes it again: true when it could be opened.
  virtual bool Probe(const std::string& alias, const std::string& select) = 0;
  // The columns of a table as "select * from <table>" shows them; nothing when it cannot be opened.
  virtual std::optional<std::vector<TColumnInfo>> Columns(const std::string& alias, const std::string& table) = 0;
  // The rows of a select; `params` as for Execute.
  virtual std::vector<TSqlRow> Query(const std::string& alias, const std::string& select,
                                     const TSqlParams& params = {}) = 0;
  // The statement prepared for repeated runs; by default each run is an Execute of the text, so
  // an executor without statements of its own (a model, a wrapper) serves it unchanged.
  virtual std::unique_ptr<TSqlStatement> Prepare(const std::string& alias, const std::string& sql);
  virtual void StartTransaction(const std::string& alias) = 0;
  virtual void Commit(const std::string& alias) = 0;
  virtual void Rollback(const std::string& alias) = 0;
};

class TTextStatement : public TSqlStatement {
 public:
  TTextStatement(TSqlExecutor& executor, std::string alias, std::string sql)
      : executor_(executor), alias_(std::move(alias)), sql_(std::move(sql)) {}
  void Execute(const TSqlParams& params) override { executor_.Execute(alias_, sql_, params); }
  std::vector<TSqlRow> Query(const TSqlParams& params) override { return executor_.Query(alias_, sql_, params); }

 private:
  TSqlExecutor& executor_;
  std::string alias_;
  std::string sql_;
};

inline std::unique_ptr<TSqlStatement> TSqlExecutor::Prepare(const std::string& alias, const std::string& sql) {
  return std::make_unique<TTextStatement>(*this, alias, sql);
}

// A transaction that is rolled back unless committed, so that no failure path leaves the
// connection with a transaction open ("Transaction already started" at the next write).
class TTransactionGuard {
 public:
  TTransactionGuard(TSqlExecutor& executor, std::string alias) : executor_(executor), alias_(std::move(alias)) {
    executor_.StartTransaction(alias_);
  }
  ~TTransactionGuard() {
    if (open_) {
      try {
        executor_.Rollback(alias_);
      } catch (...) {
        // The failure that brought us here is the one to report.
      }
    }
  }
  TTransactionGuard(const TTransactionGuard&) = delete;
  TTransactionGuard& operator=(const TTransactionGuard&) = delete;

  void Commit() {
    executor_.Commit(alias_);
    open_ = false;
  }

 private:
  TSqlExecutor& executor_;
  std::string alias_;
  bool open_ = true;
};

}  // namespace kw

// TKRBQuery: the dataset component that runs SQL text. It keeps its text as lines (each change
// closes and unprepares the query; parameter values of the same names survive), rewrites
// positional "?" parameters into named ones, hands its text and parameters to the SQL
// processor and, for a statement with rows, shows the processor's result cursor as its own:
// a result table, or the base table itself read live (editable with RequestLive).
//
//   TKRBQuery q;
//   q.SetDatabaseName("DB");
//   q.SQL().Add("select NAME from ADRESSE where ORT = :ORT");
//   q.ParamByName("ORT").SetAsString("Bonn");
//   q.Open();
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/components/dataset_component.h"
#include "platform/db/data_source.h"
#include "platform/db/param.h"
#include "platform/db/strings.h"

namespace krb {

struct TKRBSQLRun;

class TKRBQuery : public TKRBDataSet {
 public:
  TKRBQuery();
  ~TKRBQuery() override;

  db::TStrings& SQL() { return sql_; }
  // Replaces the whole text (one change notification) when it differs.
  void SetSQL(const std::string& text);
  db::TParams& Params() { return params_; }
  db::TParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }
  bool RequestLive() const { return request_live_; }
  void SetRequestLive(bool value);
  bool ParamCheck = true;

  // Runs the text without opening a result; the platform's error when the query is open.
  void ExecSQL();
  void Prepare();
  void UnPrepare();
  bool Prepared() const { return prepared_; }
  // While prepared the processor's count, otherwise the count of the last execution without
  // result; -1 after a query with a result.
  std::int32_t RowsAffected() const;

  void Disconnect() override;
  void SetConnectionFlag(int flag, bool value) override;

  // The master source: each parameter the program left unbound takes the value of the
  // master's field of its name, and the query runs again when the master moves. A source
  // linked back to this query raises "Circular datalinks are not allowed".
  db::TDataSource* DataSource() const { return data_link_.DataSource(); }
  void SetDataSource(db::TDataSource* source) { data_link_.SetDataSource(source); }
  db::TDataSource* GetDataSource() const override { return data_link_.DataSource(); }

 protected:
  void OpenCursor(bool info_query) override;
  void DestroyCursor() override;

 private:
  TKRBCursor* ExecuteQuery(bool want_cursor);
  void SetPrepared(bool value);
  TKRBCursor* RunProcessor(bool want_cursor);
  void QueryChanged();
  // Rewrites the ? of `text` (the SQL text's lines joined) into named parameters; `text` is
  // then the new text.
  void RewriteQuestionMarks(std::string& text);
  bool AnyConnectionFlag() const;
  void SetParamsFromCursor();
  void RefreshParams();

  // The link to the master source.
  class TKRBQueryDataLink final : public db::TDetailDataLink {
   public:
    explicit TKRBQueryDataLink(TKRBQuery& query) : query_(query) {}
    db::TDataSet* GetDetailDataSet() override { return &query_; }

   protected:
    void ActiveChanged() override {
      if (query_.Active()) query_.RefreshParams();
    }
    void RecordChanged(db::TField* field) override {
      if (field == nullptr && query_.Active()) query_.RefreshParams();
    }
    void CheckBrowseMode() override {
      if (query_.Active()) query_.CheckBrowseMode();
    }

   private:
    TKRBQuery& query_;
  };

  db::TStrings sql_;
  db::TParams params_;
  // The prepared text's context and processor (null while not prepared).
  std::unique_ptr<TKRBSQLRun> run_;
  bool prepared_ = false;
  std::int32_t unprepared_rows_affected_ = -1;
  bool request_live_ = false;
  bool no_result_ = true;
  bool rewriting_params_ = false;
  TKRBQueryDataLink data_link_{*this};
};

}  // namespace krb

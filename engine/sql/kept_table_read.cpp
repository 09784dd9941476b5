#include "engine/sql/kept_table_read.h"

#include <algorithm>

#include "engine/base/cleanup.h"
#include "engine/sql/expression_node.h"
#include "engine/sql/join_operator.h"
#include "engine/sql/sql_ao_expression.h"
#include "engine/sql/table_operator.h"

namespace krb {

namespace {

bool HasSubQuery(const TKRBExprNode& node) {
  if (dynamic_cast<const TKRBExprNodeSubQuery*>(&node) != nullptr) return true;
  return std::any_of(node.Children.begin(), node.Children.end(),
                     [](const std::unique_ptr<TKRBExprNode>& child) { return HasSubQuery(*child); });
}

// The parsed expression of an operator expression without sub-queries; null otherwise.
TKRBSQLExpression* PlainExpression(TKRBAOExpression* expression) {
  TKRBSQLExpression* e = TKRBSQLAOExpression::Of(expression);
  if (e == nullptr || e->Root == nullptr || HasSubQuery(*e->Root)) return nullptr;
  return e;
}

// A base table that can be closed between runs and opened again.
bool KeepableTable(TKRBAODataSet* base) { return base != nullptr && base->MayCloseBetweenRuns(); }

// A top-level result that is not live, written row by row as the rows come, whose columns are
// the select list's and either read a table's field or compute a plain expression.
bool CopiesPlainColumns(TKRBAO& root) {
  if (root.RequestLive || !root.Writer.WritesRowsAsTheyCome() || root.HasAggregates) return false;
  if (root.VisibleFields.empty() || root.SelectCount != static_cast<std::int32_t>(root.VisibleFields.size()))
    return false;
  for (std::int32_t link_no : root.VisibleFields) {
    const TKRBFieldLink& link = root.FieldLinks[static_cast<std::size_t>(link_no)];
    if (link.IsExpression && PlainExpression(link.Expression.get()) == nullptr) return false;
  }
  return root.Condition == nullptr || PlainExpression(root.Condition.get()) != nullptr;
}

// The tree copies the rows of one base table as they are (TKRBAOTable::MustCopy for a top-level
// result that is not live), with nothing that needs the tree executed.
bool IsPlainTableCopy(TKRBAO& root) {
  auto* table = dynamic_cast<TKRBAOTable*>(&root);
  if (table == nullptr || table->IsSubQuery() || root.Left != nullptr || root.Right != nullptr) return false;
  TKRBAODataSet* base = root.Result();
  if (!CopiesPlainColumns(root) || !KeepableTable(base)) return false;
  for (std::int32_t link_no : root.VisibleFields) {
    const TKRBFieldLink& link = root.FieldLinks[static_cast<std::size_t>(link_no)];
    if (!link.IsExpression && link.DataSet != base) return false;
  }
  return true;
}

// An input of a kept join: a base table read live, through its pushed-down conjuncts.
bool IsPlainJoinInput(TKRBAO& side) {
  auto* table = dynamic_cast<TKRBAOTable*>(&side);
  if (table == nullptr || table->IsSubQuery() || side.Left != nullptr || side.Right != nullptr) return false;
  if (!side.Writer.WritesRowsAsTheyCome() || side.HasExpressions || !KeepableTable(side.Result())) return false;
  return side.Condition == nullptr || PlainExpression(side.Condition.get()) != nullptr;
}

// The tree joins two base tables and copies the joined rows as they come.
bool IsPlainJoin(TKRBAO& root) {
  auto* join = dynamic_cast<TKRBAOJoin*>(&root);
  if (join == nullptr || root.Left == nullptr || root.Right == nullptr) return false;
  if (!CopiesPlainColumns(root) || !IsPlainJoinInput(*root.Left) || !IsPlainJoinInput(*root.Right)) return false;
  return join->OnResidual() == nullptr || PlainExpression(join->OnResidual()) != nullptr;
}

void CollectConstants(TKRBAOExpression* expression, std::vector<TKRBExprNodeConst*>& list) {
  if (expression != nullptr) TKRBSQLAOExpression::Of(expression)->CollectParameterConstants(list);
}

void ResetExpression(TKRBAOExpression* expression) {
  if (expression != nullptr) TKRBSQLAOExpression::Of(expression)->ResetForExecution();
}

}  // namespace

std::unique_ptr<TKRBKeptTableRead> TKRBKeptTableRead::FromTree(std::unique_ptr<TKRBAO>& tree,
                                                               TKRBAODataSetFactory& factory) {
  if (tree == nullptr) return nullptr;
  const bool join = IsPlainJoin(*tree);
  if (!join && !IsPlainTableCopy(*tree)) return nullptr;
  std::unique_ptr<TKRBKeptTableRead> read(new TKRBKeptTableRead(std::move(tree), factory));
  TKRBAO& root = *read->tree_;
  read->join_ = join;
  root.TopLevel = true;
  for (std::int32_t link_no : root.VisibleFields) {
    const TKRBFieldLink& link = root.FieldLinks[static_cast<std::size_t>(link_no)];
    if (link.IsExpression) CollectConstants(link.Expression.get(), read->constants_);
  }
  CollectConstants(root.Condition.get(), read->constants_);
  if (join) {
    // The inputs' conjuncts become their cursors' filters at the first run (TKRBAOTable's live
    // read); their constants stay the same nodes there.
    CollectConstants(static_cast<TKRBAOJoin&>(root).OnResidual(), read->constants_);
    for (TKRBAO* side : {root.Left.get(), root.Right.get()}) {
      CollectConstants(side->Condition.get(), read->constants_);
      read->bases_.push_back(side->Result());
    }
  } else {
    TKRBAODataSet& base = *root.Result();
    read->bases_.push_back(&base);
    // As the tree's own copy does: the condition binds to the operator, then becomes the
    // cursor's filter (served by the table's indexes).
    if (root.Condition != nullptr) {
      root.Condition->BindToOperator(&root);
      if (base.TakeFilterCondition(*root.Condition)) root.Condition.reset();
    }
    if (root.Condition == nullptr) read->fields_read_ = static_cast<TKRBAOTable&>(root).ColumnFieldsOf(&base);
  }
  read->columns_ = root.ResultColumns();
  // A column is copied as the tree copies it (TKRBAO::GetFieldValue): an expression's value, or
  // the table's field as the record holds it.
  for (std::size_t i = 0; i < root.VisibleFields.size(); ++i) {
    read->values_.push_back(std::make_unique<TKRBVariant>());
    const TKRBFieldLink& link = root.FieldLinks[static_cast<std::size_t>(root.VisibleFields[i])];
    read->copies_.push_back(link.IsExpression || join ? TKRBAODataSet::CopiedField{}
                                                      : TKRBAODataSet::CopiedField{root.Result(), link.FieldNo});
    if (link.IsExpression) read->expressions_.push_back(i);
  }
  return read;
}

TKRBKeptTableRead::TKRBKeptTableRead(std::unique_ptr<TKRBAO> tree, TKRBAODataSetFactory& factory)
    : tree_(std::move(tree)), factory_(factory) {}

TKRBKeptTableRead::~TKRBKeptTableRead() {
  // The result goes first: it may be a kept result table of the factory's pool.
  result_.reset();
  tree_.reset();
}

void TKRBKeptTableRead::Release() {
  if (running_) return;
  constants_.clear();
  sources_.clear();
  bases_.clear();
  tree_.reset();
}

bool TKRBKeptTableRead::ReopenTables(bool read_follows) {
  // A change of structure closed a memory table's cursor meanwhile: built anew.
  bool same = idle_mark_.Resume();
  for (std::size_t i = 0; i < bases_.size() && same; ++i) {
    try {
      same = bases_[i]->ReopenForRun(read_follows);
    } catch (...) {
      // Not lost: the statement parsed again meets the same failure and raises it.
      same = false;
    }
  }
  // A table gone, locked or with its definitions read anew (changed here or by another process):
  // the statement is parsed again, and fails or reads as a new one would.
  if (!same) Release();
  return same;
}

TKRBAODataSet* TKRBKeptTableRead::Run() {
  TKRBAO& root = *tree_;
  running_ = true;
  // The tables are closed again after the run: nothing is held between runs. A join whose inputs
  // could not be set up is let go (the next run parses again).
  struct Done {
    TKRBKeptTableRead& read;
    ~Done() {
      read.running_ = false;
      // As a dataset's end does: a failure to give a table back is not raised from here (the
      // run's rows are in the result; the next run opens the table again or parses anew).
      TKRBIdleMark& mark = read.idle_mark_;
      for (TKRBAODataSet* base : read.bases_) IgnoreCleanupFailure([&mark, base] { base->CloseBetweenRuns(mark); });
      mark.Idle();
      if (read.broken_) read.Release();
    }
  } done{*this};
  // The last run's result table is emptied for this one where it can be; a point lookup's one
  // row is written over by the next run's.
  const bool overwrite = result_ != nullptr && result_->OverwriteNextRun();
  if (!overwrite && (result_ == nullptr || !factory_.EmptyTemporaryTable(*result_))) {
    result_.reset();
    result_ = factory_.CreateTemporaryTable(columns_, TKRBAOSortOrder{});
  }
  TKRBAODataSet& target = *result_;
  // Each run evaluates its expressions afresh (a running sum starts again).
  for (const std::size_t i : expressions_)
    ResetExpression(root.FieldLinks[static_cast<std::size_t>(root.VisibleFields[i])].Expression.get());
  ResetExpression(root.Condition.get());
  if (join_) ResetExpression(static_cast<TKRBAOJoin&>(root).OnResidual());
  root.BeginRead();
  try {
    for (TKRBAODataSet* base : bases_) base->RefreshFilter();
    if (join_)
      CopyJoinRows(target);
    else
      CopyTableRows(target);
  } catch (...) {
    root.EndRead();
    // No row of the last run stays behind a failed one.
    if (overwrite) IgnoreCleanupFailure([&] { target.EndOverwrite(); });
    throw;
  }
  root.EndRead();
  // A run without rows leaves no row of the last run; a table that cannot be emptied is left
  // for a new one.
  if (overwrite && !target.EndOverwrite()) {
    result_.reset();
    result_ = factory_.CreateTemporaryTable(columns_, TKRBAOSortOrder{});
  }
  return result_.get();
}

[[gnu::always_inline]] inline void TKRBKeptTableRead::CopyTableRows(TKRBAODataSet& target) {
  TKRBAO& root = *tree_;
  TKRBAODataSet& base = *bases_.front();
  const bool columns = expressions_.size() < copies_.size();
  // A table that does not limit its reads (its rows lie in memory) is not asked again.
  const bool limited = !fields_read_.empty() && base.ReadFieldsOnly(fields_read_);
  if (!limited) fields_read_.clear();
  struct EveryField {
    TKRBAODataSet& base;
    bool limited;
    ~EveryField() {
      if (limited) IgnoreCleanupFailure([this] { base.ReadFieldsOnly({}); });
    }
  } every_field{base, limited};
  for (base.First(); !base.Eof(); base.Next()) {
    if (root.Condition != nullptr && !root.Condition->GetBooleanResult()) continue;
    // Only columns of the table: the target may write their bytes straight into its rows.
    if (expressions_.empty()) {
      target.AppendCopiedRow(copies_);
      continue;
    }
    for (const std::size_t i : expressions_) root.GetFieldValue(*values_[i], root.VisibleFields[i], true);
    target.Append();
    if (columns) target.SetFieldsFrom(copies_);
    for (const std::size_t i : expressions_) target.SetFieldValue(*values_[i], static_cast<std::int32_t>(i));
    target.Post();
  }
}

void TKRBKeptTableRead::CopyJoinRows(TKRBAODataSet& target) {
  TKRBAO& root = *tree_;
  if (!set_up_) {
    // The join's own execution without its result: the inputs are read live through their
    // filters, the conditions bound; the joined rows are read as they are made.
    broken_ = true;
    root.Streamed = true;
    root.Execute(true);
    // A column that is no dataset's field read through the join is computed as the tree's
    // own copy computes it.
    for (std::size_t i = 0; i < root.VisibleFields.size(); ++i) {
      sources_.push_back(root.FindColumnSource(root.VisibleFields[i]));
      if (sources_.back().DataSet == nullptr && std::find(expressions_.begin(), expressions_.end(), i) == expressions_.end())
        expressions_.push_back(i);
    }
    set_up_ = true;
    broken_ = false;
  }
  const bool columns = expressions_.size() < copies_.size();
  for (root.StreamFirst(); !root.StreamEof(); root.StreamNext()) {
    for (const std::size_t i : expressions_) root.GetFieldValue(*values_[i], root.VisibleFields[i], true);
    // A column of the side an outer join extended with NULLs is NULL in this row.
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      const TKRBAO::ColumnSource& source = sources_[i];
      if (source.DataSet == nullptr) continue;
      const bool null = source.IsNullNow();
      copies_[i] = {null ? nullptr : source.DataSet, source.FieldNo, null};
    }
    target.Append();
    if (columns) target.SetFieldsFrom(copies_);
    for (const std::size_t i : expressions_) target.SetFieldValue(*values_[i], static_cast<std::int32_t>(i));
    target.Post();
  }
}

}  // namespace krb

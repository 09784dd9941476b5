#include "engine/sql/kept_table_read.h"

#include <algorithm>

#include "engine/base/cleanup.h"
#include "engine/sql/expression_node.h"
#include "engine/sql/sql_ao_expression.h"
#include "engine/sql/table_operator.h"

namespace krb {

namespace {

// Every session's registry, for a change of structure that lets all kept reads go. Never
// destroyed: the sessions that leave it go at the process's end, after any static list would.
std::mutex& RegistriesMutex() {
  static std::mutex* const mutex = new std::mutex;
  return *mutex;
}
std::vector<TKRBKeptReadRegistry*>& Registries() {
  static std::vector<TKRBKeptReadRegistry*>* const registries = new std::vector<TKRBKeptReadRegistry*>;
  return *registries;
}

// The registry of the reads whose factory names no session.
std::shared_ptr<TKRBKeptReadRegistry> ProcessRegistry() {
  static const std::shared_ptr<TKRBKeptReadRegistry> registry = std::make_shared<TKRBKeptReadRegistry>();
  return registry;
}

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

// The tree copies the rows of one base table as they are (TKRBAOTable::MustCopy for a top-level
// result that is not live), with nothing that needs the tree executed.
bool IsPlainTableCopy(TKRBAO& root) {
  auto* table = dynamic_cast<TKRBAOTable*>(&root);
  if (table == nullptr || table->IsSubQuery() || root.Left != nullptr || root.Right != nullptr) return false;
  if (root.RequestLive || !root.Writer.WritesRowsAsTheyCome() || root.HasAggregates) return false;
  TKRBAODataSet* base = root.Result();
  if (base == nullptr || (!base->MayStayOpen() && !base->MayCloseBetweenRuns())) return false;
  if (root.VisibleFields.empty() || root.SelectCount != static_cast<std::int32_t>(root.VisibleFields.size()))
    return false;
  for (std::int32_t link_no : root.VisibleFields) {
    const TKRBFieldLink& link = root.FieldLinks[static_cast<std::size_t>(link_no)];
    if (link.IsExpression ? PlainExpression(link.Expression.get()) == nullptr : link.DataSet != base) return false;
  }
  return root.Condition == nullptr || PlainExpression(root.Condition.get()) != nullptr;
}

}  // namespace

std::unique_ptr<TKRBKeptTableRead> TKRBKeptTableRead::FromTree(std::unique_ptr<TKRBAO>& tree,
                                                               TKRBAODataSetFactory& factory) {
  if (tree == nullptr || !IsPlainTableCopy(*tree)) return nullptr;
  std::unique_ptr<TKRBKeptTableRead> read(new TKRBKeptTableRead(std::move(tree), factory));
  TKRBAO& root = *read->tree_;
  TKRBAODataSet& base = *root.Result();
  root.TopLevel = true;
  for (std::int32_t link_no : root.VisibleFields) {
    const TKRBFieldLink& link = root.FieldLinks[static_cast<std::size_t>(link_no)];
    if (link.IsExpression) TKRBSQLAOExpression::Of(link.Expression.get())->CollectParameterConstants(read->constants_);
  }
  // As the tree's own copy does: the condition binds to the operator, then becomes the
  // cursor's filter (served by the table's indexes).
  if (root.Condition != nullptr) {
    root.Condition->BindToOperator(&root);
    TKRBSQLAOExpression::Of(root.Condition.get())->CollectParameterConstants(read->constants_);
    if (base.TakeFilterCondition(*root.Condition)) root.Condition.reset();
  }
  read->closes_ = !base.MayStayOpen();
  read->columns_ = root.ResultColumns();
  // A column is copied as the tree copies it (TKRBAO::GetFieldValue): an expression's value, or
  // the table's field as the record holds it.
  for (std::size_t i = 0; i < root.VisibleFields.size(); ++i) {
    read->values_.push_back(std::make_unique<TKRBVariant>());
    const TKRBFieldLink& link = root.FieldLinks[static_cast<std::size_t>(root.VisibleFields[i])];
    read->copies_.push_back(link.IsExpression ? TKRBAODataSet::CopiedField{}
                                              : TKRBAODataSet::CopiedField{&base, link.FieldNo});
    if (link.IsExpression) read->expressions_.push_back(i);
  }
  return read;
}

TKRBKeptReadRegistry::TKRBKeptReadRegistry() {
  std::lock_guard<std::mutex> guard(RegistriesMutex());
  Registries().push_back(this);
}

TKRBKeptReadRegistry::~TKRBKeptReadRegistry() {
  std::lock_guard<std::mutex> guard(RegistriesMutex());
  std::erase(Registries(), this);
}

void TKRBKeptReadRegistry::Add(TKRBKeptState* state) {
  std::lock_guard<std::mutex> guard(mutex_);
  states_.push_back(state);
}

void TKRBKeptReadRegistry::Remove(TKRBKeptState* state) {
  std::lock_guard<std::mutex> guard(mutex_);
  std::erase(states_, state);
}

void TKRBKeptReadRegistry::MoveTo(TKRBKeptState& state, std::thread::id thread) {
  std::lock_guard<std::mutex> guard(mutex_);
  state.thread_ = thread;
}

void TKRBKeptReadRegistry::ReleaseAll() {
  std::vector<TKRBKeptState*> own;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    for (TKRBKeptState* state : states_) {
      if (state->thread_ == self)
        own.push_back(state);
      else
        state->released_elsewhere_.store(true, std::memory_order_relaxed);
    }
  }
  // A state of this thread goes only with its statement, which this thread runs.
  for (TKRBKeptState* state : own) state->Release();
}

TKRBKeptState::TKRBKeptState(TKRBAODataSetFactory& factory) : registry_(factory.KeptReads()) {
  if (registry_ == nullptr) registry_ = ProcessRegistry();
  registry_->Add(this);
}

TKRBKeptState::~TKRBKeptState() { Unregister(); }

void TKRBKeptState::Unregister() {
  if (registry_ == nullptr) return;
  registry_->Remove(this);
  registry_.reset();
}

bool TKRBKeptState::TakeOverAndCheckReleased() {
  if (registry_ == nullptr) return true;
  // The state is used on this thread from now on (a release reads the thread under the lock).
  if (const std::thread::id self = std::this_thread::get_id(); thread_ != self) registry_->MoveTo(*this, self);
  // Read before it is exchanged: the exchange is a locked instruction, which costs a prepared
  // point lookup several percent when it runs with every run, and a mark is rare.
  return released_elsewhere_.load(std::memory_order_relaxed) &&
         released_elsewhere_.exchange(false, std::memory_order_relaxed);
}

TKRBKeptTableRead::TKRBKeptTableRead(std::unique_ptr<TKRBAO> tree, TKRBAODataSetFactory& factory)
    : TKRBKeptState(factory), tree_(std::move(tree)), factory_(factory) {}

TKRBKeptTableRead::~TKRBKeptTableRead() {
  Unregister();
  // The result goes first: it may be a kept result table of the factory's pool.
  result_.reset();
  tree_.reset();
}

void TKRBKeptTableRead::Release() {
  if (running_) return;
  constants_.clear();
  tree_.reset();
}

bool TKRBKeptTableRead::Reopen() {
  if (tree_ == nullptr) return false;
  if (TakeOverAndCheckReleased()) {
    Release();
    return false;
  }
  if (!closes_) return true;
  bool same = false;
  try {
    same = tree_->Result()->ReopenForRun();
  } catch (...) {
    // Not lost: the statement parsed again meets the same failure and raises it.
    same = false;
  }
  // A table gone, locked or changed: the statement is parsed again, and fails or reads as a new
  // one would.
  if (!same) Release();
  return same;
}

TKRBAODataSet* TKRBKeptTableRead::Run() {
  TKRBAO& root = *tree_;
  TKRBAODataSet& base = *root.Result();
  running_ = true;
  // A table of a database file is closed again after the run: no lock stays between runs.
  struct Done {
    bool& flag;
    TKRBAODataSet& base;
    bool close;
    ~Done() {
      flag = false;
      // As a dataset's end does: a failure to give the table back is not raised from here (the
      // run's rows are in the result; the next run opens the table again or parses anew).
      if (close) IgnoreCleanupFailure([this] { base.CloseBetweenRuns(); });
    }
  } done{running_, base, closes_};
  // The last run's result table is emptied for this one where it can be.
  if (result_ == nullptr || !factory_.EmptyTemporaryTable(*result_)) {
    result_.reset();
    result_ = factory_.CreateTemporaryTable(columns_, TKRBAOSortOrder{});
  }
  TKRBAODataSet& target = *result_;
  const bool columns = expressions_.size() < copies_.size();
  // Each run evaluates its expressions afresh (a running sum starts again).
  for (const std::size_t i : expressions_)
    TKRBSQLAOExpression::Of(root.FieldLinks[static_cast<std::size_t>(root.VisibleFields[i])].Expression.get())
        ->ResetForExecution();
  if (root.Condition != nullptr) TKRBSQLAOExpression::Of(root.Condition.get())->ResetForExecution();
  root.BeginRead();
  try {
    base.RefreshFilter();
    for (base.First(); !base.Eof(); base.Next()) {
      if (root.Condition != nullptr && !root.Condition->GetBooleanResult()) continue;
      for (const std::size_t i : expressions_) root.GetFieldValue(*values_[i], root.VisibleFields[i], true);
      target.Append();
      if (columns) target.SetFieldsFrom(copies_);
      for (const std::size_t i : expressions_) target.SetFieldValue(*values_[i], static_cast<std::int32_t>(i));
      target.Post();
    }
  } catch (...) {
    root.EndRead();
    throw;
  }
  root.EndRead();
  return result_.get();
}

void ReleaseKeptTableReads() {
  std::lock_guard<std::mutex> guard(RegistriesMutex());
  for (TKRBKeptReadRegistry* registry : Registries()) registry->ReleaseAll();
}

}  // namespace krb

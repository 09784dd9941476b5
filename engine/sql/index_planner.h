// The index planner of an SQL expression: which conjuncts of a WHERE (or a filter) an index of
// the cursor serves, as key conditions and ranges of its search, and which stay to be evaluated
// on every record. The expression answers the storage layer's questions (AnalyseForIndexes,
// UniqueKeyEquality, RestoreComparison) through its planner, which keeps the plan, the keys and
// the comparisons lent to a search between runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/foundation/cursor.h"
#include "engine/foundation/expression.h"
#include "engine/sql/expression_node.h"

namespace krb {

// A Boolean AND node: its children are conjuncts of their own. (The class is final: its type
// is compared as it is, without the cost of a cast through the hierarchy.)
inline bool IsAndNode(const TKRBExprNode& node) {
  return node.Kind == ekAnd && typeid(node) == typeid(TKRBExprNodeBoolean);
}

// What the index analysis of one set of conjuncts decided: the keys it builds (each lent with a
// conjunct, some also an index condition) and the conjuncts it takes out. A plan that no value
// of a constant decided is saved, with what it was made from, and serves the next analysis of the
// same conjuncts over the same indexes: only the keys are built again from the constants' values
// of the moment.
class TKRBSQLExpression;

class TKRBIndexPlanner {
 public:
  // Plans for `expression` (which owns the planner).
  explicit TKRBIndexPlanner(TKRBSQLExpression& expression);
  ~TKRBIndexPlanner();
  TKRBIndexPlanner(const TKRBIndexPlanner&) = delete;
  TKRBIndexPlanner& operator=(const TKRBIndexPlanner&) = delete;

  // An equality of a text field with a constant longer than the field: no record can match.
  static bool HasImpossibleEquality(const std::vector<TKRBExprNode*>& conjuncts);
  // The index conditions and the analysis entries of the expression's conjuncts: their keys are
  // built and the conjuncts an index serves are taken out of the tree (lent) until
  // RestoreComparison gives them back.
  void AnalyseForIndexes(const TKRBIndexDefs& index_defs, TKRBScanSearchConditionArray& conditions,
                         TKRBScanAnalysisList& list);
  void RestoreComparison(TKRBExpressionNode* comparison);
  // The saved plan's one search of a unique index, its key built from the constants' values of
  // the moment; false, with nothing done, when there is none.
  bool UniqueKeyEquality(const TKRBIndexDefs& index_defs, TKRBScanSearchCondition& condition);
  // The tree was replaced: the saved plan no longer applies.
  void ForgetPlan() { plan_.reset(); }

 private:
  struct IndexPlan;
  // The analysis: a plan of the keys to build and the conjuncts to take (PlanIndexConditions),
  // then the keys built from the constants' values and the conjuncts taken (ApplyIndexPlan:
  // false, with nothing done, when a value no longer makes its key). A plan no value decided is
  // saved in plan_ for the next analysis of the same conjuncts over the same indexes.
  void PlanIndexConditions(const TKRBIndexDefs& index_defs, const std::vector<TKRBExprNode*>& conjuncts,
                           IndexPlan& plan);
  void PlanKeyEqualities(const TKRBIndexDefs& index_defs, const std::vector<TKRBExprNode*>& conjuncts,
                         IndexPlan& plan);
  void PlanBetweenRange(const TKRBIndexDefs& index_defs, TKRBExprNode* node, IndexPlan& plan);
  bool ApplyIndexPlan(const IndexPlan& plan, TKRBScanSearchConditionArray& conditions, TKRBScanAnalysisList& list);
  // The values of the constants of `plan` as its fields hold them, in key_values_ in the order of
  // its steps' parts; false when one no longer makes a key.
  bool TakeKeyValues(const IndexPlan& plan);
  // Notes in the saved plan the conjuncts as they stand with nothing lent.
  void RememberConjuncts();
  // The key buffers of the index conditions, reused from one analysis to the next and lent to the
  // analysis entries; an analysis made while they are out (a search within a search) builds
  // keys of its own.
  struct KeyBuffer {
    void* Buffer = nullptr;
    std::int32_t Size = 0;
  };
  void* LendKey(std::size_t step, TKRBCursor* cursor);

  TKRBSQLExpression& expression_;
  std::unique_ptr<IndexPlan> plan_;
  std::vector<std::unique_ptr<TKRBVariant>> key_values_;
  std::vector<KeyBuffer> key_buffers_;
  int key_buffers_out_ = 0;
  // Comparisons lent to an index scan, until RestoreComparison gives them back.
  std::vector<std::unique_ptr<TKRBExprNode>> lent_;
};

struct TKRBIndexPlanner::IndexPlan {
  struct Part {
    TKRBExprNodeField* Field;
    TKRBExprNodeConst* Constant;
  };
  struct Step {
    TKRBExprNode* Node;       // the conjunct the key is lent with
    TKRBCursor* Cursor;       // whose record buffer the key is
    std::vector<Part> Parts;  // the columns the key holds (none: every column NULL)
    bool Condition;           // the key is also an index condition
    std::uint8_t Kind;
    std::int32_t KeyFieldCount;
    std::int32_t IndexID;
  };
  // A field the analysis looked at, bound as it was then.
  struct FieldState {
    TKRBExprNodeField* Field;
    TKRBCursor* Cursor;
    std::int32_t FieldNo;
    std::int32_t CursorIndex;
  };
  std::vector<Step> Steps;
  std::vector<TKRBExprNode*> Taken;
  // Made from these: the conjuncts (with their operands), the indexes and the fields.
  const TKRBIndexDefs* Defs = nullptr;
  std::vector<std::pair<const TKRBIndexDef*, std::int32_t>> Indexes;
  std::vector<TKRBExprNode*> Conjuncts;
  std::vector<TKRBExprNode*> Operands;
  std::vector<FieldState> Fields;
  // A constant's value decided something (NULL, or a key the field cannot hold exactly).
  bool ValueDecided = false;
  // The step of the plan's one index condition when it is "=" over every column of a unique
  // index and every conjunct is taken: the search reads at most one record (UniqueKeyEquality).
  std::int32_t UniqueKeyStep = -1;

  void Look(TKRBExprNodeField* field) {
    for (const FieldState& f : Fields)
      if (f.Field == field) return;
    Fields.push_back({field, field->Cursor, field->FieldNo, field->Cursor != nullptr ? field->Cursor->IndexID : -1});
  }
  // The constant's value, as the field holds it, can be a key.
  bool TakesValue(TKRBExprNodeField* field, TKRBExprNodeConst* constant, TKRBVariant& key_value);
  // Made from the conjuncts of the tree under `root` (as Conjuncts gives them) over these indexes.
  bool MadeFrom(const TKRBIndexDefs& index_defs, const TKRBExprNode* root) const;
  void NoteUniqueKeyStep(const TKRBIndexDefs& index_defs, std::size_t conjunct_count);
};

}  // namespace krb

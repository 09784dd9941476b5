// The index planner of the SQL expressions: which conjuncts of a WHERE (or a filter) an index
// of the cursor serves, as key conditions and ranges of its search, and which stay to be
// evaluated on every record (TKRBSQLExpression::AnalyseForIndexes, UniqueKeyEquality,
// RestoreComparison). This header holds the plan the analysis keeps between runs; the planning
// itself is in index_planner.cpp.
#pragma once

#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/foundation/cursor.h"
#include "engine/sql/sql_expression.h"

namespace krb {

// A Boolean AND node: its children are conjuncts of their own. (The class is final: its type
// is compared as it is, without the cost of a cast through the hierarchy.)
inline bool IsAndNode(const TKRBExprNode& node) {
  return node.Kind == ekAnd && typeid(node) == typeid(TKRBExprNodeBoolean);
}

// What the index analysis of one set of conjuncts decided: the keys it builds (each lent with a
// conjunct, some also an index condition) and the conjuncts it takes out. A plan that no value
// of a constant decided is kept, with what it was made from, and serves the next analysis of the
// same conjuncts over the same indexes: only the keys are built again from the constants' values
// of the moment.
struct TKRBSQLExpression::IndexPlan {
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

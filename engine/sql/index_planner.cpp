#include "engine/sql/index_planner.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "engine/base/krb_exception.h"
#include "engine/foundation/cursor.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/metadata.h"
#include "engine/foundation/metadata_constraints.h"
#include "engine/foundation/metadata_lists.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/scan_conditions.h"
#include "engine/sql/sql_expression.h"
#include "platform/rtl/codepage.h"

namespace krb {

TKRBIndexPlanner::TKRBIndexPlanner(TKRBSQLExpression& expression) : expression_(expression) {}

TKRBIndexPlanner::~TKRBIndexPlanner() {
  for (KeyBuffer& key : key_buffers_)
    if (key.Buffer != nullptr) MemoryManager().FreeAndNillMem(key.Buffer);
}

// ---- the storage layer's questions ----

namespace {

// The field and constant operands of a comparison (the field left after mirroring), or false.
bool FieldAndConstant(TKRBExprNode* node, TKRBExprNodeField*& field, TKRBExprNodeConst*& constant, bool& mirrored) {
  if (node->Children.size() != 2) return false;
  auto* f0 = AsFieldNode(node->Child(0));
  auto* f1 = AsFieldNode(node->Child(1));
  auto* c0 = AsConstNode(node->Child(0));
  auto* c1 = AsConstNode(node->Child(1));
  if (f0 != nullptr && c1 != nullptr) {
    field = f0;
    constant = c1;
    mirrored = false;
    return true;
  }
  if (c0 != nullptr && f1 != nullptr) {
    field = f1;
    constant = c0;
    mirrored = true;
    return true;
  }
  return false;
}

std::uint8_t Mirror(std::uint8_t kind) {
  switch (kind) {
    case ekLess: return ekGreater;
    case ekGreater: return ekLess;
    case ekLessOrEqual: return ekGreaterOrEqual;
    case ekGreaterOrEqual: return ekLessOrEqual;
    default: return kind;
  }
}

std::uint8_t ScanKind(std::uint8_t kind, bool descending) {
  switch (kind) {
    case ekEqual: return sckEqual;
    case ekLess: return descending ? sckGreater : sckLess;
    case ekGreater: return descending ? sckLess : sckGreater;
    case ekLessOrEqual: return descending ? sckGreaterOrEqual : sckLessOrEqual;
    case ekGreaterOrEqual: return descending ? sckLessOrEqual : sckGreaterOrEqual;
    default: return sckExpression;
  }
}

}  // namespace

bool TKRBIndexPlanner::HasImpossibleEquality(const std::vector<TKRBExprNode*>& conjuncts) {
  for (TKRBExprNode* c : conjuncts) {
    if (c->Kind != ekEqual || dynamic_cast<TKRBExprNodeComparison*>(c) == nullptr) continue;
    TKRBExprNodeField* field;
    TKRBExprNodeConst* constant;
    bool mirrored;
    if (!FieldAndConstant(c, field, constant, mirrored)) continue;
    if (!IsStringType(field->BaseType) || constant->Value.IsNull()) continue;
    const auto* data = reinterpret_cast<const char*>(constant->Value.Data());
    const std::size_t length = strnlen(data, static_cast<std::size_t>(constant->Value.DataSize()));
    if (static_cast<std::int64_t>(length) > field->DataSize) return true;
  }
  return false;
}

namespace {

// A record buffer of the field's cursor with every column NULL, for the keys of index conditions.
void* NullRecord(TKRBCursor* cursor) {
  void* key = cursor->AllocRecordBuffer();
  std::memset(key, 0xFF, static_cast<std::size_t>((cursor->FieldDefs.GetCount() + 7) / 8));
  return key;
}

// A key holding `value` in the field's column (every other column NULL), or null when the
// field cannot hold the value; `exact` also refuses a value that the field's type would change
// (100.5 in an integer column).
// The value as the field holds it; false when the field cannot hold it (or, `exact`, not
// without a change).
bool KeyValue(TKRBExprNodeField* field, const TKRBVariant& value, bool exact, TKRBVariant& key_value) {
  key_value.Assign(value, 1);
  // An integer of the field's own type is its key as it is (the common prepared lookup).
  if (value.DataType() == field->BaseType && field->BaseType >= bftShortInt && field->BaseType <= bftCardinal)
    return true;
  try {
    key_value.CastTo(field->BaseType);
    if (exact && key_value.Compare(value, false, false, false) != cmpEqual) return false;
  } catch (const rtl::Exception&) {
    return false;
  }
  // A text longer than the column is cut in the key, and the cut key finds other rows (and the
  // collation's levels make no range of it safe): the comparison stays a condition of each row.
  if (exact && IsTextBaseType(field->BaseType) && field->DataSize > 0 && !key_value.IsNull() &&
      key_value.GetTextLength() > field->DataSize)
    return false;
  return true;
}

// Types whose order in an index is the order in which BETWEEN compares their values (texts are
// left out: BETWEEN ignores case whatever the index's collation).
bool IsRangeType(std::uint8_t base_type) {
  return (base_type >= bftShortInt && base_type <= bftCardinal) || base_type == bftDouble ||
         (base_type >= bftDate && base_type <= bftDateTime);
}

// The index column is the field's column (names compared in cp1252 without regard to case).
bool IsColumnOf(const TKRBIndexColumn& column, TKRBExprNodeField* field) {
  const std::string& name = field->Cursor->FieldDefs.GetFieldDef(field->FieldNo)->Name();
  if (column.Name.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (rtl::Cp1252Upper(static_cast<unsigned char>(column.Name[i])) !=
        rtl::Cp1252Upper(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

// The index whose leading column is the field: the cursor's own index when it is one, else the
// first; null when none.
const TKRBIndexDef* LeadingIndex(const TKRBIndexDefs& index_defs, TKRBExprNodeField* field) {
  const TKRBIndexDef* found = nullptr;
  for (std::int32_t i = 0; i < index_defs.GetCount(); ++i) {
    const TKRBIndexDef* index = index_defs.GetIndexDef(i);
    if (index->GetColumnCount() == 0) RaiseEngineError("Invalid index for search", {}, 20057);
    if (!IsColumnOf(index->GetColumn(0), field)) continue;
    if (index->ObjectID == field->Cursor->IndexID) return index;
    if (found == nullptr) found = index;
  }
  return found;
}

}  // namespace

namespace {

void CollectOperands(const std::vector<TKRBExprNode*>& conjuncts, std::vector<TKRBExprNode*>& operands) {
  operands.clear();
  for (TKRBExprNode* c : conjuncts)
    for (const auto& child : c->Children) operands.push_back(child.get());
}

void SnapshotIndexes(const TKRBIndexDefs& index_defs, std::vector<std::pair<const TKRBIndexDef*, std::int32_t>>& out) {
  out.clear();
  for (std::int32_t i = 0; i < index_defs.GetCount(); ++i) {
    const TKRBIndexDef* index = index_defs.GetIndexDef(i);
    out.emplace_back(index, index->ObjectID);
  }
}

}  // namespace

bool TKRBIndexPlanner::IndexPlan::TakesValue(TKRBExprNodeField* field, TKRBExprNodeConst* constant,
                                               TKRBVariant& key_value) {
  if (constant->Value.IsNull() || !KeyValue(field, constant->Value, true, key_value)) {
    ValueDecided = true;
    return false;
  }
  return true;
}

// Inlined into both callers: a prepared lookup asks it at every run.
[[gnu::always_inline]] inline bool TKRBIndexPlanner::IndexPlan::MadeFrom(const TKRBIndexDefs& index_defs,
                                                                          const TKRBExprNode* root) const {
  if (&index_defs != Defs) return false;
  const std::int32_t index_count = index_defs.GetCount();
  if (index_count != static_cast<std::int32_t>(Indexes.size())) return false;
  for (std::int32_t i = 0; i < index_count; ++i) {
    // GetItem is GetIndexDef without its call.
    const TKRBMetaObjectDef* index = index_defs.GetItem(i);
    const auto& planned = Indexes[static_cast<std::size_t>(i)];
    if (index != planned.first || index->ObjectID != planned.second) return false;
  }
  // The conjuncts and their operands, compared in place (no list of them is made).
  std::size_t k = 0, n = 0;
  const auto same_conjunct = [&](const TKRBExprNode* c) {
    if (k >= Conjuncts.size() || Conjuncts[k++] != c) return false;
    for (const auto& child : c->Children)
      if (n >= Operands.size() || Operands[n++] != child.get()) return false;
    return true;
  };
  if (root != nullptr) {
    if (IsAndNode(*root)) {
      for (const auto& c : root->Children)
        if (!same_conjunct(c.get())) return false;
    } else if (!same_conjunct(root)) {
      return false;
    }
  }
  if (k != Conjuncts.size() || n != Operands.size()) return false;
  for (const FieldState& f : Fields)
    if (f.Field->Cursor != f.Cursor || f.Field->FieldNo != f.FieldNo ||
        (f.Cursor != nullptr && f.Cursor->IndexID != f.CursorIndex))
      return false;
  return true;
}

void TKRBIndexPlanner::IndexPlan::NoteUniqueKeyStep(const TKRBIndexDefs& index_defs, std::size_t conjunct_count) {
  UniqueKeyStep = -1;
  if (ValueDecided || Taken.size() != conjunct_count) return;
  std::int32_t found = -1;
  for (std::size_t i = 0; i < Steps.size(); ++i) {
    if (!Steps[i].Condition) continue;
    if (found >= 0) return;
    found = static_cast<std::int32_t>(i);
  }
  if (found < 0) return;
  const Step& step = Steps[static_cast<std::size_t>(found)];
  if (step.Kind != sckEqual) return;
  for (std::int32_t i = 0; i < index_defs.GetCount(); ++i) {
    const TKRBIndexDef* index = index_defs.GetIndexDef(i);
    if (index->ObjectID != step.IndexID) continue;
    if ((index->Unique || index->Primary) && index->GetColumnCount() == step.KeyFieldCount) UniqueKeyStep = found;
    return;
  }
}

void TKRBIndexPlanner::AnalyseForIndexes(const TKRBIndexDefs& index_defs, TKRBScanSearchConditionArray& conditions,
                                          TKRBScanAnalysisList& list) {
  if (plan_ != nullptr && plan_->MadeFrom(index_defs, expression_.Root.get()) && ApplyIndexPlan(*plan_, conditions, list)) return;
  plan_.reset();
  const std::vector<TKRBExprNode*> conjuncts = expression_.Conjuncts();
  auto plan = std::make_unique<IndexPlan>();
  PlanIndexConditions(index_defs, conjuncts, *plan);
  ApplyIndexPlan(*plan, conditions, list);
  if (plan->ValueDecided) return;
  plan->Defs = &index_defs;
  SnapshotIndexes(index_defs, plan->Indexes);
  plan->NoteUniqueKeyStep(index_defs, conjuncts.size());
  plan_ = std::move(plan);
  // The plan is checked against the conjuncts as they stand once the taken ones came back.
  RememberConjuncts();
}

namespace {

// Writes the constant's value into the key when it is an integer of its field's own type and
// size (the prepared lookup's common case: the field holds it as it is); false otherwise.
bool WriteOwnTypeKeyValue(TKRBExprNodeField* field, const TKRBVariant& value, void* key) {
  const std::uint8_t type = field->BaseType;
  if (value.IsNull() || value.DataType() != type || type < bftShortInt || type > bftCardinal) return false;
  const TKRBFieldDefs& defs = field->Cursor->FieldDefs;
  if (field->FieldNo < 0 || field->FieldNo >= defs.GetCount()) return false;
  const TKRBFieldDef& def = *defs.GetFieldDef(field->FieldNo);
  if (def.BaseType != type || value.DataSize() != def.DataSize) return false;
  SetBufferBit(false, field->FieldNo, key);
  std::uint8_t* to = static_cast<std::uint8_t*>(key) + def.BufferOffset;
  // A copy of a known size is a move of a register, not a call.
  switch (def.DataSize) {
    case 2: std::memcpy(to, value.Data(), 2); break;
    case 4: std::memcpy(to, value.Data(), 4); break;
    case 8: std::memcpy(to, value.Data(), 8); break;
    default: std::memcpy(to, value.Data(), static_cast<std::size_t>(def.DataSize));
  }
  return true;
}

// Sets `n` bytes to 0xFF; up to 8 by two stores that may overlap instead of a call.
void FillOnes(void* p, std::size_t n) {
  auto* b = static_cast<std::uint8_t*>(p);
  if (n > 8) {
    std::memset(b, 0xFF, n);
  } else if (n >= 4) {
    std::memset(b, 0xFF, 4);
    std::memset(b + n - 4, 0xFF, 4);
  } else if (n >= 2) {
    std::memset(b, 0xFF, 2);
    std::memset(b + n - 2, 0xFF, 2);
  } else if (n == 1) {
    *b = 0xFF;
  }
}

}  // namespace

bool TKRBIndexPlanner::UniqueKeyEquality(const TKRBIndexDefs& index_defs, TKRBScanSearchCondition& condition) {
  // Keys out or conjuncts lent: an analysis of this expression is under way (a search within a
  // search); its keys are left alone.
  if (plan_ == nullptr || plan_->UniqueKeyStep < 0 || key_buffers_out_ != 0 || !lent_.empty() ||
      !plan_->MadeFrom(index_defs, expression_.Root.get()))
    return false;
  const auto step_no = static_cast<std::size_t>(plan_->UniqueKeyStep);
  const IndexPlan::Step& step = plan_->Steps[step_no];
  void* key = LendKey(step_no, step.Cursor);
  bool own_types = true;
  for (const IndexPlan::Part& part : step.Parts)
    if (!WriteOwnTypeKeyValue(part.Field, part.Constant->Value, key)) {
      own_types = false;
      break;
    }
  if (!own_types) {
    // As the full analysis makes the key: every value as its field holds it, or no shortcut.
    if (!TakeKeyValues(*plan_)) return false;
    std::size_t n = 0;
    for (std::size_t i = 0; i < step_no; ++i) n += plan_->Steps[i].Parts.size();
    for (const IndexPlan::Part& part : step.Parts)
      step.Cursor->SetFieldValue(*key_values_[n++], part.Field->FieldNo, key, true);
  }
  condition.Kind = sckEqual;
  condition.KeyBuffer = key;
  condition.KeyFieldCount = step.KeyFieldCount;
  condition.IndexID = step.IndexID;
  condition.Expression = nullptr;
  return true;
}

void TKRBIndexPlanner::RememberConjuncts() {
  if (plan_ == nullptr || !plan_->Conjuncts.empty() || !lent_.empty()) return;
  plan_->Conjuncts = expression_.Conjuncts();
  CollectOperands(plan_->Conjuncts, plan_->Operands);
}

void TKRBIndexPlanner::PlanIndexConditions(const TKRBIndexDefs& index_defs, const std::vector<TKRBExprNode*>& conjuncts,
                                            IndexPlan& plan) {
  PlanKeyEqualities(index_defs, conjuncts, plan);
  TKRBVariant key_value;
  for (TKRBExprNode* c : conjuncts) {
    if (std::find(plan.Taken.begin(), plan.Taken.end(), c) != plan.Taken.end()) continue;
    if (c->Kind == ekBetween) {
      PlanBetweenRange(index_defs, c, plan);
      continue;
    }
    auto* comparison = dynamic_cast<TKRBExprNodeComparison*>(c);
    if (comparison == nullptr || comparison->Partial) continue;
    if (c->Kind < ekEqual || c->Kind > ekLessOrEqual || c->Kind == ekNotEqual) continue;
    TKRBExprNodeField* field;
    TKRBExprNodeConst* constant;
    bool mirrored;
    if (!FieldAndConstant(c, field, constant, mirrored)) continue;
    if (field->Cursor == nullptr) RaiseEngineError("Pointer is nil", {}, 20054);
    plan.Look(field);
    // No comparison with NULL holds; such a condition is left to the evaluation.
    if (constant->Value.IsNull()) {
      plan.ValueDecided = true;
      continue;
    }
    const std::uint8_t kind = mirrored ? Mirror(c->Kind) : c->Kind;
    for (std::int32_t i = 0; i < index_defs.GetCount(); ++i) {
      const TKRBIndexDef* index = index_defs.GetIndexDef(i);
      if (index->GetColumnCount() == 0) RaiseEngineError("Invalid index for search", {}, 20057);
      const TKRBIndexColumn& column = index->GetColumn(0);
      if (!IsColumnOf(column, field)) continue;
      if (IsTextBaseType(field->BaseType) && column.CaseInsensitive != comparison->CaseInsensitive) continue;
      // A constant the field cannot hold as it is (1.5 for an integer field) is evaluated
      // record by record instead: a key rounded to the field would find other rows.
      if (!plan.TakesValue(field, constant, key_value)) break;
      plan.Steps.push_back({c, field->Cursor, {{field, constant}}, true, ScanKind(kind, column.Descending), 1,
                            index->ObjectID});
      if (kind != ekEqual) {
        // NULLs sort before every value in an index, yet no comparison holds for them: a
        // second bound keeps the scan off the NULL keys.
        plan.Steps.push_back(
            {c, field->Cursor, {}, true, column.Descending ? sckLess : sckGreater, 1, index->ObjectID});
      }
      plan.Taken.push_back(c);
      break;
    }
  }
}

// `field BETWEEN low AND high` with two constants on the leading column of an index: the search
// reads only the keys from low to high. With both bounds in the search the range decides the
// BETWEEN alone (no NULL key lies in it), so it is lent to the scan like a taken comparison;
// with one bound it stays in the expression, tested on every record of that range. Anything in
// doubt (texts, a constant the column's type would change) is left to the evaluation of every
// record.
void TKRBIndexPlanner::PlanBetweenRange(const TKRBIndexDefs& index_defs, TKRBExprNode* node, IndexPlan& plan) {
  if (node->Children.size() != 3) return;
  auto* field = AsFieldNode(node->Child(0));
  auto* low = AsConstNode(node->Child(1));
  auto* high = AsConstNode(node->Child(2));
  if (field == nullptr || low == nullptr || high == nullptr || field->Cursor == nullptr) return;
  plan.Look(field);
  if (!IsRangeType(field->BaseType)) return;
  if (low->Value.IsNull() || high->Value.IsNull()) {
    plan.ValueDecided = true;
    return;
  }
  const TKRBIndexDef* index = LeadingIndex(index_defs, field);
  if (index == nullptr) return;
  const bool descending = index->GetColumn(0).Descending;
  TKRBVariant key_value;
  if (!plan.TakesValue(field, low, key_value)) return;
  plan.Steps.push_back(
      {node, field->Cursor, {{field, low}}, true, ScanKind(ekGreaterOrEqual, descending), 1, index->ObjectID});
  if (!plan.TakesValue(field, high, key_value)) return;
  plan.Steps.push_back(
      {node, field->Cursor, {{field, high}}, true, ScanKind(ekLessOrEqual, descending), 1, index->ObjectID});
  plan.Taken.push_back(node);
}

// Equalities with constants on the two or more leading columns of one index (the most columns)
// become one index condition over a key of those columns; every conjunct it stands for is lent
// to the scan with a step of its own.
void TKRBIndexPlanner::PlanKeyEqualities(const TKRBIndexDefs& index_defs, const std::vector<TKRBExprNode*>& conjuncts,
                                          IndexPlan& plan) {
  struct Part {
    TKRBExprNode* Node;
    TKRBExprNodeField* Field;
    TKRBExprNodeConst* Constant;
  };
  TKRBVariant key_value;
  // The equality conjunct with a constant that the index column can serve, not among `parts`.
  const auto equality_on = [&](const TKRBIndexColumn& column, std::vector<Part>& parts) {
    for (TKRBExprNode* c : conjuncts) {
      auto* comparison = dynamic_cast<TKRBExprNodeComparison*>(c);
      if (comparison == nullptr || c->Kind != ekEqual || comparison->Partial) continue;
      if (std::any_of(parts.begin(), parts.end(), [c](const Part& p) { return p.Node == c; })) continue;
      TKRBExprNodeField* field;
      TKRBExprNodeConst* constant;
      bool mirrored;
      if (!FieldAndConstant(c, field, constant, mirrored) || field->Cursor == nullptr) continue;
      plan.Look(field);
      if (constant->Value.IsNull()) {
        plan.ValueDecided = true;
        continue;
      }
      if (!IsColumnOf(column, field)) continue;
      if (IsTextBaseType(field->BaseType) && column.CaseInsensitive != comparison->CaseInsensitive) continue;
      if (!plan.TakesValue(field, constant, key_value)) continue;
      parts.push_back({c, field, constant});
      return true;
    }
    return false;
  };
  const TKRBIndexDef* best = nullptr;
  std::vector<Part> best_parts;
  std::vector<Part> parts;
  for (std::int32_t i = 0; i < index_defs.GetCount(); ++i) {
    const TKRBIndexDef* index = index_defs.GetIndexDef(i);
    parts.clear();
    for (std::int32_t k = 0; k < index->GetColumnCount() && equality_on(index->GetColumn(k), parts); ++k) {
    }
    if (parts.size() >= 2 && parts.size() > best_parts.size()) {
      best = index;
      best_parts = parts;
    }
  }
  if (best == nullptr) return;
  TKRBCursor* cursor = best_parts.front().Field->Cursor;
  IndexPlan::Step key{best_parts.front().Node, cursor, {}, true, sckEqual,
                      static_cast<std::int32_t>(best_parts.size()), best->ObjectID};
  for (const Part& part : best_parts) key.Parts.push_back({part.Field, part.Constant});
  plan.Steps.push_back(std::move(key));
  for (std::size_t k = 1; k < best_parts.size(); ++k)
    plan.Steps.push_back({best_parts[k].Node, cursor, {}, false, sckExpression, 0, -1});
  for (const Part& part : best_parts) plan.Taken.push_back(part.Node);
}

bool TKRBIndexPlanner::TakeKeyValues(const IndexPlan& plan) {
  std::size_t n = 0;
  for (const IndexPlan::Step& step : plan.Steps) {
    for (const IndexPlan::Part& part : step.Parts) {
      if (key_values_.size() <= n) key_values_.push_back(std::make_unique<TKRBVariant>());
      TKRBVariant& value = *key_values_[n++];
      if (part.Constant->Value.IsNull() || !KeyValue(part.Field, part.Constant->Value, true, value)) return false;
    }
  }
  return true;
}

bool TKRBIndexPlanner::ApplyIndexPlan(const IndexPlan& plan, TKRBScanSearchConditionArray& conditions,
                                       TKRBScanAnalysisList& list) {
  // Every key value first: a value that no longer makes a key leaves everything untouched.
  if (!TakeKeyValues(plan)) return false;
  std::size_t n = 0;
  const bool lend = key_buffers_out_ == 0;
  std::size_t step_no = 0;
  for (const IndexPlan::Step& step : plan.Steps) {
    // Each key belongs to an entry of `list` at once, which frees it or gives it back.
    void* key = lend ? LendKey(step_no++, step.Cursor) : NullRecord(step.Cursor);
    list.push_back(std::make_unique<TKRBScanAnalysisEntry>(key, step.Node, &expression_));
    if (lend) {
      list.back()->KeyLender = &key_buffers_out_;
      ++key_buffers_out_;
    }
    for (const IndexPlan::Part& part : step.Parts) step.Cursor->SetFieldValue(*key_values_[n++], part.Field->FieldNo, key, true);
    if (!step.Condition) continue;
    TKRBScanSearchCondition condition;
    condition.Kind = step.Kind;
    condition.KeyBuffer = key;
    condition.KeyFieldCount = step.KeyFieldCount;
    condition.IndexID = step.IndexID;
    conditions.AddCondition(condition);
  }
  for (TKRBExprNode* c : plan.Taken) lent_.push_back(expression_.TakeConjunct(c, 20059));
  return true;
}

[[gnu::always_inline]] inline void* TKRBIndexPlanner::LendKey(std::size_t step, TKRBCursor* cursor) {
  if (key_buffers_.size() <= step) key_buffers_.resize(step + 1);
  KeyBuffer& key = key_buffers_[step];
  if (key.Buffer == nullptr || key.Size != cursor->RecordBufferSize) {
    if (key.Buffer != nullptr) MemoryManager().FreeAndNillMem(key.Buffer);
    key.Buffer = MemoryManager().GetMem(cursor->RecordBufferSize);
    key.Size = cursor->RecordBufferSize;
  }
  // As a fresh key (NullRecord): every column NULL.
  FillOnes(key.Buffer, static_cast<std::size_t>((cursor->FieldDefs.GetCount() + 7) / 8));
  return key.Buffer;
}


void TKRBIndexPlanner::RestoreComparison(TKRBExpressionNode* comparison) {
  auto it = std::find_if(lent_.begin(), lent_.end(), [&](const auto& c) { return c.get() == comparison; });
  if (it == lent_.end()) return;  // given back already (a range lends one comparison twice)
  std::unique_ptr<TKRBExprNode> node = std::move(*it);
  lent_.erase(it);
  expression_.AddCondition(std::move(node));
  RememberConjuncts();
}

}  // namespace krb

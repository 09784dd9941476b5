#include "engine/sql/sql_expression.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/cursor.h"
#include "engine/foundation/field_types.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/metadata.h"
#include "engine/foundation/metadata_constraints.h"
#include "engine/foundation/metadata_lists.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/scan_conditions.h"
#include "engine/sql/sql_params.h"
#include "platform/rtl/codepage.h"

namespace krb {

TKRBSQLExpression::TKRBSQLExpression() = default;

TKRBSQLExpression::TKRBSQLExpression(std::unique_ptr<TKRBExprNode> root) : Root(std::move(root)) {}

TKRBSQLExpression::~TKRBSQLExpression() = default;

void TKRBSQLExpression::AssignSettings(const TKRBSQLExpression& source) {
  Lexer = source.Lexer;
  CaseInsensitive = source.CaseInsensitive;
  PartialCompare = source.PartialCompare;
  NullsDistinct = source.NullsDistinct;
  InMemory = source.InMemory;
  DatabaseName = source.DatabaseName;
  SessionName = source.SessionName;
  SubQueryRunner = source.SubQueryRunner;
  if (source.Params != nullptr) {
    if (!OwnParams) OwnParams = std::make_unique<TKRBSQLParams>();
    OwnParams->Assign(*source.Params);
    Params = OwnParams.get();
  } else {
    OwnParams.reset();
    Params = nullptr;
  }
}

void TKRBSQLExpression::FlattenRootAnd() {
  ForgetFieldNodes();
  if (!Root || Root->Kind != ekAnd || dynamic_cast<TKRBExprNodeBoolean*>(Root.get()) == nullptr) return;
  bool again = true;
  while (again) {
    again = false;
    std::vector<std::unique_ptr<TKRBExprNode>> kept, appended;
    for (auto& c : Root->Children) {
      if (c->Kind == ekAnd && dynamic_cast<TKRBExprNodeBoolean*>(c.get()) != nullptr) {
        for (auto& g : c->Children) appended.push_back(std::move(g));
        again = true;
      } else {
        kept.push_back(std::move(c));
      }
    }
    for (auto& a : appended) kept.push_back(std::move(a));
    Root->Children = std::move(kept);
  }
}

void TKRBSQLExpression::InitLocate(TKRBCursor* cursor, const std::vector<std::string>& field_names,
                                   const std::vector<TKRBVariant*>& key_values, bool case_insensitive,
                                   bool partial_key) {
  Clear();
  Cursor = cursor;
  NullsDistinct = false;
  if (field_names.size() != key_values.size())
    RaiseEngineError("Count of FieldNames (%d) not equal counts of KeyValues (%d)",
                     {static_cast<std::int64_t>(field_names.size()), static_cast<std::int64_t>(key_values.size())},
                     30112);
  std::vector<std::unique_ptr<TKRBExprNode>> comparisons;
  for (std::size_t i = 0; i < field_names.size(); ++i) {
    auto field = std::make_unique<TKRBExprNodeField>(cursor, "", field_names[i]);
    auto constant = std::make_unique<TKRBExprNodeConst>();
    if (key_values[i] != nullptr) constant->Value.Assign(*key_values[i], 1);
    comparisons.push_back(std::make_unique<TKRBExprNodeComparison>(ekEqual, std::move(field), std::move(constant),
                                                                   false, case_insensitive, partial_key));
  }
  if (comparisons.size() == 1) {
    Root = std::move(comparisons[0]);
  } else if (!comparisons.empty()) {
    Root = std::make_unique<TKRBExprNodeBoolean>(ekAnd);
    for (auto& c : comparisons) Root->AddChild(std::move(c));
  }
  if (Cursor != nullptr && Root) Root->AdjustConstantTypes();
}

namespace {

std::unique_ptr<TKRBExprNode> KeyEquality(TKRBCursor* cursor, const std::string& field_name, const TKRBVariant& value,
                                          bool nulls_distinct) {
  auto field = std::make_unique<TKRBExprNodeField>(cursor, "", field_name);
  auto constant = std::make_unique<TKRBExprNodeConst>();
  constant->Value.Assign(value, 1);
  return std::make_unique<TKRBExprNodeComparison>(ekEqual, std::move(field), std::move(constant), nulls_distinct,
                                                  false, false);
}

}  // namespace

void TKRBSQLExpression::InitForeignKeyLookup(TKRBCursor* parent_cursor, TKRBCursor* cursor,
                                             const TKRBIndexDef* primary_index,
                                             const TKRBConstraintDefForeignKey* foreign_key) {
  Clear();
  Cursor = parent_cursor;
  NullsDistinct = false;
  for (std::size_t i = 0; i < foreign_key->Columns.size(); ++i) {
    const std::int32_t fi = cursor->FieldDefs.IndexOfID(foreign_key->Columns[i].FieldID);
    if (fi < 0) continue;
    TKRBVariant v;
    cursor->GetFieldValue(v, fi, true, true);
    if (v.IsNull()) continue;
    AddCondition(KeyEquality(parent_cursor, primary_index->GetColumn(static_cast<std::int32_t>(i)).Name, v, false));
  }
  if (Root) Root->AdjustConstantTypes();
}

void TKRBSQLExpression::InitKeyLookup(TKRBCursor* child_cursor, TKRBCursor* parent_cursor,
                                      const TKRBIndexDef* primary_index,
                                      const TKRBConstraintDefForeignKeyAction* action) {
  Clear();
  Cursor = child_cursor;
  const bool partial_match = action->MatchType == 2;
  NullsDistinct = partial_match;
  for (std::size_t i = 0; i < action->Columns.size(); ++i) {
    const std::int32_t pi =
        parent_cursor->FieldDefs.IndexOfName(primary_index->GetColumn(static_cast<std::int32_t>(i)).Name);
    if (pi < 0) continue;
    TKRBVariant v;
    parent_cursor->GetFieldValue(v, pi, true, true);
    if (v.IsNull() && !partial_match) continue;
    AddCondition(KeyEquality(child_cursor, action->Columns[i].Name, v, NullsDistinct));
  }
  if (Root) Root->AdjustConstantTypes();
}

void TKRBSQLExpression::AddCondition(std::unique_ptr<TKRBExprNode> node) {
  ForgetFieldNodes();
  if (!Root) {
    Root = std::move(node);
  } else if (Root->Kind == ekAnd && dynamic_cast<TKRBExprNodeBoolean*>(Root.get()) != nullptr) {
    Root->AddChild(std::move(node));
  } else {
    auto a = std::make_unique<TKRBExprNodeBoolean>(ekAnd);
    a->AddChild(std::move(Root));
    a->AddChild(std::move(node));
    Root = std::move(a);
  }
}

TKRBVariant* TKRBSQLExpression::Evaluate(bool keep_null) {
  if (!Root) return nullptr;
  TKRBVariant& v = Root->Evaluate();
  if (v.IsNull() && !keep_null) v.SetAsBoolean(false);
  return &v;
}

bool TKRBSQLExpression::GetBooleanResult() {
  if (!Root) RaiseEngineError("Value is Null", {}, 30110);
  TKRBVariant& v = Root->Evaluate();
  if (v.IsNull()) return false;
  if (v.DataType() == bftBoolean && v.DataSize() == 2) {  // the conditions' own results
    std::int16_t raw;
    std::memcpy(&raw, v.Data(), sizeof raw);
    return raw != 0;
  }
  return v.AsBoolean();
}

void TKRBSQLExpression::SetRecordBuffer(const void* buffer) {
  if (!Root) return;
  // The constants are adjusted to their fields by each comparison as it runs, not here: a
  // filter hands over every record it reads.
  bool known = fields_root_ == Root.get() && fields_top_.size() == Root->Children.size();
  for (std::size_t i = 0; known && i < fields_top_.size(); ++i) known = fields_top_[i] == Root->Children[i].get();
  if (!known) FindFieldNodes();
  for (TKRBExprNodeField* f : field_nodes_) f->SetRecordBuffer(buffer);
}

void TKRBSQLExpression::FindFieldNodes() {
  field_nodes_.clear();
  fields_top_.clear();
  // Only field nodes take the buffer (every other node passes it to its children).
  auto collect = [this](auto& self, TKRBExprNode* node) -> void {
    if (auto* f = dynamic_cast<TKRBExprNodeField*>(node)) field_nodes_.push_back(f);
    for (auto& c : node->Children) self(self, c.get());
  };
  collect(collect, Root.get());
  for (auto& c : Root->Children) fields_top_.push_back(c.get());
  fields_root_ = Root.get();
}

void TKRBSQLExpression::BindToCursor(TKRBCursor* cursor) {
  Cursor = cursor;
  if (!Root) return;
  Root->BindToCursor(cursor);
  Root->AdjustConstantTypes();
}

void TKRBSQLExpression::BindToOperator(TKRBExprOperator* op) {
  if (!Root) return;
  Root->BindToOperator(op);
  Root->AdjustConstantTypes();
}

std::uint8_t TKRBSQLExpression::GetDataType() { return Root ? Root->GetDataType() : 0; }
std::int32_t TKRBSQLExpression::GetDataSize() { return Root ? Root->GetDataSize() : 0; }
std::int32_t TKRBSQLExpression::GetSecondarySize() { return Root ? Root->GetSecondarySize() : 0; }
bool TKRBSQLExpression::ContainsAggregate() { return Root && Root->ContainsAggregate(); }
bool TKRBSQLExpression::ContainsCountAll() { return Root && Root->ContainsCountAll(); }

void TKRBSQLExpression::InitAggregates() {
  if (Root) Root->InitAggregate();
}

void TKRBSQLExpression::SelectAggregateGroup(std::size_t group) {
  if (Root) Root->SelectAggregateGroup(group);
}

void TKRBSQLExpression::AccumulateAggregates(std::int64_t row_count) {
  if (Root) Root->AccumulateAggregate(row_count);
}

bool TKRBSQLExpression::IsField() const { return dynamic_cast<TKRBExprNodeField*>(Root.get()) != nullptr; }
bool TKRBSQLExpression::IsConstant() const { return dynamic_cast<TKRBExprNodeConst*>(Root.get()) != nullptr; }
bool TKRBSQLExpression::IsNullConstant() const { return IsConstant() && Root->Value.IsNull(); }

void TKRBSQLExpression::GetFieldName(std::string& table_name, std::string& field_name) const {
  auto* f = dynamic_cast<TKRBExprNodeField*>(Root.get());
  if (f == nullptr) RaiseEngineError("Node is not field", {}, 30198);
  table_name = f->TableName;
  field_name = f->FieldName;
}

void TKRBSQLExpression::CollectParameterConstants(std::vector<TKRBExprNodeConst*>& list) {
  if (Root) Root->CollectParameterConstants(list);
}

void TKRBSQLExpression::ValidateFields() {
  if (Root) Root->ValidateFields();
}

void TKRBSQLExpression::ResetForExecution() {
  if (Root) Root->ResetForExecution();
}

// ---- the storage layer's questions ----

namespace {

// The field and constant operands of a comparison (the field left after mirroring), or false.
bool FieldAndConstant(TKRBExprNode* node, TKRBExprNodeField*& field, TKRBExprNodeConst*& constant, bool& mirrored) {
  if (node->Children.size() != 2) return false;
  auto* f0 = dynamic_cast<TKRBExprNodeField*>(node->Child(0));
  auto* f1 = dynamic_cast<TKRBExprNodeField*>(node->Child(1));
  auto* c0 = dynamic_cast<TKRBExprNodeConst*>(node->Child(0));
  auto* c1 = dynamic_cast<TKRBExprNodeConst*>(node->Child(1));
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

bool TKRBSQLExpression::HasImpossibleEquality() const {
  for (TKRBExprNode* c : Conjuncts()) {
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
  try {
    key_value.CastTo(field->BaseType);
    if (exact && key_value.Compare(value, false, false, false) != cmpEqual) return false;
  } catch (const rtl::Exception&) {
    return false;
  }
  return true;
}

void* FieldKey(TKRBExprNodeField* field, const TKRBVariant& value, bool exact) {
  TKRBVariant key_value;
  if (!KeyValue(field, value, exact, key_value)) return nullptr;
  TKRBCursor* cursor = field->Cursor;
  void* key = NullRecord(cursor);
  try {
    cursor->SetFieldValue(key_value, field->FieldNo, key, true);
  } catch (...) {
    cursor->FreeRecordBuffer(key);
    throw;
  }
  return key;
}

// Types whose order in an index is the order in which BETWEEN compares their values (texts are
// left out: BETWEEN ignores case whatever the index's collation).
bool IsRangeType(std::uint8_t base_type) {
  return (base_type >= bftShortInt && base_type <= bftCardinal) || base_type == bftDouble ||
         (base_type >= bftDate && base_type <= bftDateTime);
}

// The index whose leading column is the field: the cursor's own index when it is one, else the
// first; null when none.
const TKRBIndexDef* LeadingIndex(const TKRBIndexDefs& index_defs, TKRBExprNodeField* field) {
  const std::string name = rtl::Cp1252UpperCase(field->Cursor->FieldDefs.GetFieldDef(field->FieldNo)->Name());
  const TKRBIndexDef* found = nullptr;
  for (std::int32_t i = 0; i < index_defs.GetCount(); ++i) {
    const TKRBIndexDef* index = index_defs.GetIndexDef(i);
    if (index->GetColumnCount() == 0) RaiseEngineError("Invalid index for search", {}, 20057);
    if (rtl::Cp1252UpperCase(index->GetColumn(0).Name) != name) continue;
    if (index->ObjectID == field->Cursor->IndexID) return index;
    if (found == nullptr) found = index;
  }
  return found;
}

// `field BETWEEN low AND high` with two constants on the leading column of an index: the search
// reads only the keys from low to high, and the BETWEEN stays in the expression, tested on
// every record of that range. Anything in doubt (texts, a constant the column's type would
// change) is left to the evaluation of every record.
template <typename Add>
void AddBetweenRange(const TKRBIndexDefs& index_defs, TKRBExprNode* node, const Add& add) {
  if (node->Children.size() != 3) return;
  auto* field = dynamic_cast<TKRBExprNodeField*>(node->Child(0));
  auto* low = dynamic_cast<TKRBExprNodeConst*>(node->Child(1));
  auto* high = dynamic_cast<TKRBExprNodeConst*>(node->Child(2));
  if (field == nullptr || low == nullptr || high == nullptr || field->Cursor == nullptr) return;
  if (!IsRangeType(field->BaseType) || low->Value.IsNull() || high->Value.IsNull()) return;
  const TKRBIndexDef* index = LeadingIndex(index_defs, field);
  if (index == nullptr) return;
  const bool descending = index->GetColumn(0).Descending;
  void* low_key = FieldKey(field, low->Value, true);
  if (low_key == nullptr) return;
  add(node, index, low_key, ScanKind(ekGreaterOrEqual, descending));
  void* high_key = FieldKey(field, high->Value, true);
  if (high_key == nullptr) return;
  add(node, index, high_key, ScanKind(ekLessOrEqual, descending));
}

}  // namespace

void TKRBSQLExpression::AnalyseForIndexes(const TKRBIndexDefs& index_defs, TKRBScanSearchConditionArray& conditions,
                                          TKRBScanAnalysisList& list) {
  // Each key made here belongs to an entry of `list` at once, which frees it.
  const auto add = [&](TKRBExprNode* node, const TKRBIndexDef* index, void* key, std::uint8_t kind) {
    list.push_back(std::make_unique<TKRBScanAnalysisEntry>(key, node, this));
    TKRBScanSearchCondition condition;
    condition.Kind = kind;
    condition.KeyBuffer = key;
    condition.KeyFieldCount = 1;
    condition.IndexID = index->ObjectID;
    conditions.AddCondition(condition);
  };
  std::vector<TKRBExprNode*> taken;
  const std::vector<TKRBExprNode*> conjuncts = Conjuncts();
  TakeKeyEqualities(index_defs, conjuncts, conditions, list, taken);
  for (TKRBExprNode* c : conjuncts) {
    if (std::find(taken.begin(), taken.end(), c) != taken.end()) continue;
    if (c->Kind == ekBetween) {
      AddBetweenRange(index_defs, c, add);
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
    // No comparison with NULL holds; such a condition is left to the evaluation.
    if (constant->Value.IsNull()) continue;
    const std::uint8_t kind = mirrored ? Mirror(c->Kind) : c->Kind;
    for (std::int32_t i = 0; i < index_defs.GetCount(); ++i) {
      const TKRBIndexDef* index = index_defs.GetIndexDef(i);
      if (index->GetColumnCount() == 0) RaiseEngineError("Invalid index for search", {}, 20057);
      const TKRBIndexColumn& column = index->GetColumn(0);
      if (rtl::Cp1252UpperCase(column.Name) !=
          rtl::Cp1252UpperCase(field->Cursor->FieldDefs.GetFieldDef(field->FieldNo)->Name()))
        continue;
      if (IsTextBaseType(field->BaseType) && column.CaseInsensitive != comparison->CaseInsensitive) continue;
      // A constant the field cannot hold as it is (1.5 for an integer field) is evaluated
      // record by record instead: a key rounded to the field would find other rows.
      void* key = FieldKey(field, constant->Value, true);
      if (key == nullptr) break;
      add(c, index, key, ScanKind(kind, column.Descending));
      if (kind != ekEqual) {
        // NULLs sort before every value in an index, yet no comparison holds for them: a
        // second bound keeps the scan off the NULL keys.
        add(c, index, NullRecord(field->Cursor), column.Descending ? sckLess : sckGreater);
      }
      taken.push_back(c);
      break;
    }
  }
  for (TKRBExprNode* c : taken) lent_.push_back(TakeConjunct(c, 20059));
}

void TKRBSQLExpression::TakeKeyEqualities(const TKRBIndexDefs& index_defs, const std::vector<TKRBExprNode*>& conjuncts,
                                          TKRBScanSearchConditionArray& conditions, TKRBScanAnalysisList& list,
                                          std::vector<TKRBExprNode*>& taken) {
  struct Part {
    TKRBExprNode* Node;
    TKRBExprNodeField* Field;
    std::unique_ptr<TKRBVariant> Value;
  };
  // The equality conjunct with a constant that the index column can serve, not among `parts`.
  const auto equality_on = [&](const TKRBIndexColumn& column, std::vector<Part>& parts) {
    for (TKRBExprNode* c : conjuncts) {
      auto* comparison = dynamic_cast<TKRBExprNodeComparison*>(c);
      if (comparison == nullptr || c->Kind != ekEqual || comparison->Partial) continue;
      if (std::any_of(parts.begin(), parts.end(), [c](const Part& p) { return p.Node == c; })) continue;
      TKRBExprNodeField* field;
      TKRBExprNodeConst* constant;
      bool mirrored;
      if (!FieldAndConstant(c, field, constant, mirrored) || field->Cursor == nullptr || constant->Value.IsNull())
        continue;
      if (rtl::Cp1252UpperCase(column.Name) !=
          rtl::Cp1252UpperCase(field->Cursor->FieldDefs.GetFieldDef(field->FieldNo)->Name()))
        continue;
      if (IsTextBaseType(field->BaseType) && column.CaseInsensitive != comparison->CaseInsensitive) continue;
      Part part{c, field, std::make_unique<TKRBVariant>()};
      if (!KeyValue(field, constant->Value, true, *part.Value)) continue;
      parts.push_back(std::move(part));
      return true;
    }
    return false;
  };
  const TKRBIndexDef* best = nullptr;
  std::vector<Part> best_parts;
  for (std::int32_t i = 0; i < index_defs.GetCount(); ++i) {
    const TKRBIndexDef* index = index_defs.GetIndexDef(i);
    std::vector<Part> parts;
    for (std::int32_t k = 0; k < index->GetColumnCount() && equality_on(index->GetColumn(k), parts); ++k) {
    }
    if (parts.size() >= 2 && parts.size() > best_parts.size()) {
      best = index;
      best_parts = std::move(parts);
    }
  }
  if (best == nullptr) return;
  // One key over the leading columns; every conjunct it stands for is lent to the scan with an
  // entry of its own (each entry frees its key buffer).
  TKRBCursor* cursor = best_parts.front().Field->Cursor;
  void* key = NullRecord(cursor);
  list.push_back(std::make_unique<TKRBScanAnalysisEntry>(key, best_parts.front().Node, this));
  for (std::size_t k = 1; k < best_parts.size(); ++k)
    list.push_back(std::make_unique<TKRBScanAnalysisEntry>(NullRecord(cursor), best_parts[k].Node, this));
  for (Part& part : best_parts) cursor->SetFieldValue(*part.Value, part.Field->FieldNo, key, true);
  TKRBScanSearchCondition condition;
  condition.Kind = sckEqual;
  condition.KeyBuffer = key;
  condition.KeyFieldCount = static_cast<std::int32_t>(best_parts.size());
  condition.IndexID = best->ObjectID;
  conditions.AddCondition(condition);
  for (const Part& part : best_parts) taken.push_back(part.Node);
}

std::unique_ptr<TKRBExprNode> TKRBSQLExpression::TakeConjunct(TKRBExprNode* node, int error_code) {
  ForgetFieldNodes();
  if (Root.get() == node) return std::move(Root);
  auto& children = Root->Children;
  auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == node; });
  if (Root->Kind != ekAnd || it == children.end()) RaiseEngineError("Invalid index No (IndexOf)", {}, error_code);
  std::unique_ptr<TKRBExprNode> taken = std::move(*it);
  children.erase(it);
  if (children.empty()) Root.reset();
  return taken;
}

void TKRBSQLExpression::RestoreComparison(TKRBExpressionNode* comparison) {
  auto it = std::find_if(lent_.begin(), lent_.end(), [&](const auto& c) { return c.get() == comparison; });
  if (it == lent_.end()) return;  // given back already (a range lends one comparison twice)
  std::unique_ptr<TKRBExprNode> node = std::move(*it);
  lent_.erase(it);
  AddCondition(std::move(node));
}

// ---- unit routines ----

std::uint8_t FieldTypeFromSQLName(const std::string& name) { return SQLNameToAdvancedType(name); }

std::string GetFieldTypeSQLName(std::uint8_t type) {
  for (const TSQLFieldType& t : SQLFieldTypes)
    if (t.AdvancedType == type) return t.Name;
  return "";
}

std::vector<std::string> SplitLocateFieldNames(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(';', start);
    std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const auto b = piece.find_first_not_of(" \t\r\n");
    const auto e = piece.find_last_not_of(" \t\r\n");
    piece = b == std::string::npos ? std::string() : piece.substr(b, e - b + 1);
    out.push_back(rtl::Cp1252UpperCase(piece));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

namespace {
std::unique_ptr<TKRBExpression> MakeSQLExpression() { return std::make_unique<TKRBSQLExpression>(); }
// Linking this file registers the factory; RegisterSQLExpressions makes it explicit.
const bool registered = (SetExpressionFactory(&MakeSQLExpression), true);
}  // namespace

void RegisterSQLExpressions() {
  (void)registered;
  SetExpressionFactory(&MakeSQLExpression);
}

}  // namespace krb

namespace krb {

std::vector<TKRBExprNode*> TKRBSQLExpression::Conjuncts() const {
  std::vector<TKRBExprNode*> out;
  if (!Root) return out;
  if (Root->Kind == ekAnd && dynamic_cast<TKRBExprNodeBoolean*>(Root.get()) != nullptr) {
    for (auto& c : Root->Children) out.push_back(c.get());
  } else {
    out.push_back(Root.get());
  }
  return out;
}

void TKRBSQLExpression::SplitForOperators(TKRBExprOperator* op, bool no_descend) {
  if (op == nullptr) return;
  bool left = true, right = true;
  switch (op->JoinKind()) {
    case TKRBJoinKind::FullOuter: left = right = false; break;
    case TKRBJoinKind::LeftOuter: right = false; break;
    case TKRBJoinKind::RightOuter: left = false; break;
    default: break;
  }
  if (no_descend) left = right = false;
  if (left && op->LeftInput() != nullptr) SplitForOperators(op->LeftInput(), no_descend);
  if (right && op->RightInput() != nullptr) SplitForOperators(op->RightInput(), no_descend);
  if (!Root) return;
  std::unique_ptr<TKRBExprNode> target;
  if (TKRBSQLExpression* previous = op->Condition()) {
    target = std::move(previous->Root);
    previous->ForgetFieldNodes();
  }
  bool joined = false;
  for (TKRBExprNode* c : Conjuncts()) {
    if (!c->DependsOnlyOn(op)) continue;
    std::unique_ptr<TKRBExprNode> node = TakeConjunct(c, 20059);
    joined = true;
    if (!target) {
      target = std::move(node);
    } else if (target->Kind == ekAnd && dynamic_cast<TKRBExprNodeBoolean*>(target.get()) != nullptr) {
      target->AddChild(std::move(node));
    } else {
      auto a = std::make_unique<TKRBExprNodeBoolean>(ekAnd);
      a->AddChild(std::move(target));
      a->AddChild(std::move(node));
      target = std::move(a);
    }
  }
  if (!joined && op->Condition() == nullptr) return;
  if (!target) {
    op->SetCondition(nullptr);
    return;
  }
  auto condition = std::make_unique<TKRBSQLExpression>(std::move(target));
  condition->AssignSettings(*this);
  op->SetCondition(std::move(condition));
}

std::int32_t TKRBSQLExpression::ExtractJoinFields(TKRBExprOperator* left, TKRBExprOperator* right,
                                                  std::vector<TKRBFieldName>& first_fields,
                                                  std::vector<TKRBFieldName>& second_fields) {
  std::int32_t pairs = 0;
  for (TKRBExprNode* c : Conjuncts()) {
    if (!c->IsJoinCondition(left, right)) continue;
    auto* a = static_cast<TKRBExprNodeField*>(c->Child(0));
    auto* b = static_cast<TKRBExprNodeField*>(c->Child(1));
    first_fields.push_back({a->TableName, a->FieldName});
    second_fields.push_back({b->TableName, b->FieldName});
    TakeConjunct(c, 20059);  // freed: the join matches on the pair instead
    ++pairs;
  }
  return pairs;
}

std::unique_ptr<TKRBSQLExpression> TKRBSQLExpression::ExtractTableCondition(TKRBExprOperator* table_operator) {
  std::vector<std::unique_ptr<TKRBExprNode>> taken;
  for (TKRBExprNode* c : Conjuncts())
    if (c->BelongsTo(table_operator)) taken.push_back(TakeConjunct(c, 20059));
  if (taken.empty()) return nullptr;
  auto result = std::make_unique<TKRBSQLExpression>();
  result->AssignSettings(*this);
  if (taken.size() == 1) {
    result->Root = std::move(taken[0]);
  } else {
    result->Root = std::make_unique<TKRBExprNodeBoolean>(ekAnd);
    for (auto& t : taken) result->Root->AddChild(std::move(t));
  }
  result->BindToCursor(table_operator->TableCursor());
  return result;
}

}  // namespace krb

/*
 * Owns one expression tree and works on it as a whole: it builds key searches for locates and
 * foreign keys, decides whether a record matches, and cuts an AND root into terms that operators,
 * joins and table scans take over. Conjuncts lists the top-level terms and TakeConjunct moves one
 * out, which the splitting methods do in turn. SetRecordBuffer keeps a list of field nodes from
 * one record to the next, so methods that move nodes call ForgetFieldNodes first. Constants are
 * adjusted only after the fields are bound, as their types follow from those fields.
 */
#include "engine/sql/sql_expression.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "engine/foundation/cursor.h"
#include "engine/foundation/field_types.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/metadata.h"
#include "engine/foundation/metadata_constraints.h"
#include "engine/foundation/metadata_lists.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/scan_conditions.h"
#include "engine/sql/index_planner.h"
#include "engine/sql/sql_params.h"
#include "platform/rtl/codepage.h"

namespace krb {

TKRBSQLExpression::TKRBSQLExpression() = default;

TKRBSQLExpression::TKRBSQLExpression(std::unique_ptr<TKRBExprNode> root) : Root(std::move(root)) {}

TKRBSQLExpression::~TKRBSQLExpression() = default;

void TKRBSQLExpression::Clear() {
  Root.reset();
  ForgetFieldNodes();
  // The planner itself is kept for the next tree; its plan belonged to the nodes just freed.
  if (planner_ != nullptr) planner_->ForgetPlan();
}

// ---- the index planner's questions (index_planner.h) ----

bool TKRBSQLExpression::HasImpossibleEquality() const { return TKRBIndexPlanner::HasImpossibleEquality(Conjuncts()); }

void TKRBSQLExpression::AnalyseForIndexes(const TKRBIndexDefs& index_defs, TKRBScanSearchConditionArray& conditions,
                                          TKRBScanAnalysisList& list) {
  // Made at the first analysis. Until then RestoreComparison does nothing and UniqueKeyEquality
  // answers false.
  if (planner_ == nullptr) planner_ = std::make_unique<TKRBIndexPlanner>(*this);
  planner_->AnalyseForIndexes(index_defs, conditions, list);
}

void TKRBSQLExpression::RestoreComparison(TKRBExpressionNode* comparison) {
  if (planner_ != nullptr) planner_->RestoreComparison(comparison);
}

bool TKRBSQLExpression::UniqueKeyEquality(const TKRBIndexDefs& index_defs, TKRBScanSearchCondition& condition) {
  return planner_ != nullptr && planner_->UniqueKeyEquality(index_defs, condition);
}

// Moves a top-level term out to the caller, who then owns it. `node` has to be Root itself or a
// direct child of an AND root; a deeper node raises `error_code`. Taking a from AND(a, b) leaves
// AND(b), and taking b as well leaves no Root.
std::unique_ptr<TKRBExprNode> TKRBSQLExpression::TakeConjunct(TKRBExprNode* node, int error_code) {
  ForgetFieldNodes();
  if (Root.get() == node) return std::move(Root);
  auto& children = Root->Children;
  auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == node; });
  if (Root->Kind != ekAnd || it == children.end()) RaiseEngineError("Invalid index No (IndexOf)", {}, error_code);
  std::unique_ptr<TKRBExprNode> taken = std::move(*it);
  children.erase(it);
  // An AND without children has nothing to evaluate, so an emptied root becomes the usual "no
  // condition".
  if (children.empty()) Root.reset();
  return taken;
}


// Copies everything but the tree, for a condition cut out of `source`.
void TKRBSQLExpression::AssignSettings(const TKRBSQLExpression& source) {
  Lexer = source.Lexer;
  CaseInsensitive = source.CaseInsensitive;
  PartialCompare = source.PartialCompare;
  NullsDistinct = source.NullsDistinct;
  InMemory = source.InMemory;
  DatabaseName = source.DatabaseName;
  SessionName = source.SessionName;
  SubQueryRunner = source.SubQueryRunner;
  // The receiver gets a parameter list of its own, filled from the source's, so it does not point
  // into an expression that may be destroyed first. An existing OwnParams is refilled.
  if (source.Params != nullptr) {
    if (!OwnParams) OwnParams = std::make_unique<TKRBSQLParams>();
    OwnParams->Assign(*source.Params);
    Params = OwnParams.get();
  } else {
    OwnParams.reset();
    Params = nullptr;
  }
}

std::unique_ptr<TKRBSQLExpression> TKRBSQLExpression::Clone() const {
  auto copy = std::make_unique<TKRBSQLExpression>();
  // A tree that cannot be cloned gives null for the whole expression, so callers have to test the
  // result. Cursor and the planner are not carried over.
  if (Root != nullptr && (copy->Root = Root->Clone()) == nullptr) return nullptr;
  copy->Lexer = Lexer;
  copy->CaseInsensitive = CaseInsensitive;
  copy->PartialCompare = PartialCompare;
  copy->NullsDistinct = NullsDistinct;
  copy->InMemory = InMemory;
  copy->DatabaseName = DatabaseName;
  copy->SessionName = SessionName;
  copy->SubQueryRunner = SubQueryRunner;
  if (OwnParams != nullptr) {
    copy->OwnParams = std::make_unique<TKRBSQLParams>();
    copy->OwnParams->Assign(*OwnParams);
    copy->Params = copy->OwnParams.get();
  } else {
    // A borrowed list is shared by the original and the clone; only an owned one is duplicated
    // above.
    copy->Params = Params;
  }
  return copy;
}

// Lifts nested ANDs into the root, because Conjuncts looks one level deep and would hand out a
// nested AND as a single term. Each pass lifts one level, until a pass finds none. The lifted
// terms go behind the others: AND(AND(a, b), c) becomes AND(c, a, b).
void TKRBSQLExpression::FlattenRootAnd() {
  ForgetFieldNodes();
  if (!Root || !IsAndNode(*Root)) return;
  bool again = true;
  while (again) {
    again = false;
    std::vector<std::unique_ptr<TKRBExprNode>> remaining, appended;
    for (auto& c : Root->Children) {
      if (IsAndNode(*c)) {
        for (auto& g : c->Children) appended.push_back(std::move(g));
        again = true;
      } else {
        remaining.push_back(std::move(c));
      }
    }
    for (auto& a : appended) remaining.push_back(std::move(a));
    Root->Children = std::move(remaining);
  }
}

void TKRBSQLExpression::InitLocate(TKRBCursor* cursor, const std::vector<std::string>& field_names,
                                   const std::vector<TKRBVariant*>& key_values, bool case_insensitive,
                                   bool partial_key) {
  Clear();
  Cursor = cursor;
  NullsDistinct = false;
  // Names and values pair by position, so two names with one value raise 30112 before any node is
  // built.
  if (field_names.size() != key_values.size())
    RaiseEngineError("Count of FieldNames (%d) not equal counts of KeyValues (%d)",
                     {static_cast<std::int64_t>(field_names.size()), static_cast<std::int64_t>(key_values.size())},
                     30112);
  std::vector<std::unique_ptr<TKRBExprNode>> comparisons;
  for (std::size_t i = 0; i < field_names.size(); ++i) {
    auto field = std::make_unique<TKRBExprNodeField>(cursor, "", field_names[i]);
    auto constant = std::make_unique<TKRBExprNodeConst>();
    // A null pointer leaves the constant as constructed, with no value assigned.
    if (key_values[i] != nullptr) constant->Value.Assign(*key_values[i], 1);
    comparisons.push_back(std::make_unique<TKRBExprNodeComparison>(ekEqual, std::move(field), std::move(constant),
                                                                   false, case_insensitive, partial_key));
  }
  // One field needs no AND around it. Without fields Root stays null, and evaluating the
  // expression then raises 30110.
  if (comparisons.size() == 1) {
    Root = std::move(comparisons[0]);
  } else if (!comparisons.empty()) {
    Root = std::make_unique<TKRBExprNodeBoolean>(ekAnd);
    for (auto& c : comparisons) Root->AddChild(std::move(c));
  }
  if (Cursor != nullptr && Root) Root->AdjustConstantTypes();
}

namespace {

// Builds one "field = value" term for the two key lookups below. The last two flags are off, so
// keys are compared with case and in full.
std::unique_ptr<TKRBExprNode> KeyEquality(TKRBCursor* cursor, const std::string& field_name, const TKRBVariant& value,
                                          bool nulls_distinct) {
  auto field = std::make_unique<TKRBExprNodeField>(cursor, "", field_name);
  auto constant = std::make_unique<TKRBExprNodeConst>();
  constant->Value.Assign(value, 1);
  return std::make_unique<TKRBExprNodeComparison>(ekEqual, std::move(field), std::move(constant), nulls_distinct,
                                                  false, false);
}

}  // namespace

// Builds the search for the parent row of the record `cursor` stands on. The values come from
// `cursor`, while the comparisons read `parent_cursor`; column i of the foreign key pairs with
// column i of the primary index.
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
    // A null column adds no term. If this leaves no term at all, Root is null and there is nothing
    // to evaluate.
    if (v.IsNull()) continue;
    AddCondition(KeyEquality(parent_cursor, primary_index->GetColumn(static_cast<std::int32_t>(i)).Name, v, false));
  }
  if (Root) Root->AdjustConstantTypes();
}

// The opposite direction: from the record of `parent_cursor` to the child rows that refer to it.
// The parent field is found by the index column's name, the child field by the name in the action.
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
    // With partial matching a null key value becomes a term too, compared with NullsDistinct set;
    // otherwise the column is left out of the search.
    if (v.IsNull() && !partial_match) continue;
    AddCondition(KeyEquality(child_cursor, action->Columns[i].Name, v, NullsDistinct));
  }
  if (Root) Root->AdjustConstantTypes();
}

// Grows the tree without nesting: a, then b, then c gives AND(a, b, c). A node that is itself an
// AND is added whole and stays nested until FlattenRootAnd.
void TKRBSQLExpression::AddCondition(std::unique_ptr<TKRBExprNode> node) {
  ForgetFieldNodes();
  if (!Root) {
    Root = std::move(node);
  } else if (IsAndNode(*Root)) {
    Root->AddChild(std::move(node));
  } else {
    auto a = std::make_unique<TKRBExprNodeBoolean>(ekAnd);
    a->AddChild(std::move(Root));
    a->AddChild(std::move(node));
    Root = std::move(a);
  }
}

bool TKRBSQLExpression::GetBooleanResult() {
  if (!Root) RaiseEngineError("Value is Null", {}, 30110);
  TKRBVariant& v = Root->Evaluate();
  // A null result counts as not matching, as in a WHERE.
  if (v.IsNull()) return false;
  if (v.DataType() == bftBoolean && v.DataSize() == 2) {  // the conditions' own results
    std::int16_t raw;
    // Read as two raw bytes, where any non-zero value means true.
    std::memcpy(&raw, v.Data(), sizeof raw);
    return raw != 0;
  }
  return v.AsBoolean();
}

bool TKRBSQLExpression::MatchesRecord(const void* buffer) {
  bool result = false;
  // When DecideForRecord returns true, `result` is final and the general evaluation is skipped, so
  // the field nodes are not given this buffer here. Without a Root the call ends in the error of
  // GetBooleanResult.
  if (Root != nullptr && Root->DecideForRecord(buffer, result)) return result;
  SetRecordBuffer(buffer);
  return GetBooleanResult();
}

void TKRBSQLExpression::SetRecordBuffer(const void* buffer) {
  if (!Root) return;
  // The constants are adjusted to their fields by each comparison as it runs, not here: a
  // filter hands over every record it reads.
  bool known = fields_root_ == Root.get() && fields_top_.size() == Root->Children.size();
  // Root and its direct children are compared by address, which notices a replaced root or
  // top-level term. A change deeper in the tree is not seen here and needs ForgetFieldNodes.
  for (std::size_t i = 0; known && i < fields_top_.size(); ++i) known = fields_top_[i] == Root->Children[i].get();
  if (!known) FindFieldNodes();
  for (TKRBExprNodeField* f : field_nodes_) f->SetRecordBuffer(buffer);
}

void TKRBSQLExpression::FindFieldNodes() {
  field_nodes_.clear();
  fields_top_.clear();
  // Only field nodes take the buffer (every other node passes it to its children).
  auto collect = [this](auto& self, TKRBExprNode* node) -> void {
    if (auto* f = AsFieldNode(node)) field_nodes_.push_back(f);
    for (auto& c : node->Children) self(self, c.get());
  };
  // The lambda is passed to itself because it has no name to recurse by. Root must not be null
  // here.
  collect(collect, Root.get());
  for (auto& c : Root->Children) fields_top_.push_back(c.get());
  fields_root_ = Root.get();
}

void TKRBSQLExpression::BindToCursor(TKRBCursor* cursor) {
  Cursor = cursor;
  if (!Root) return;
  Root->BindToCursor(cursor);
  // Has to follow the binding: a field knows its type only once it is bound, and the constants
  // compared with it are adjusted to that type.
  Root->AdjustConstantTypes();
}

void TKRBSQLExpression::BindToOperator(TKRBExprOperator* op) {
  if (!Root) return;
  Root->BindToOperator(op);
  Root->AdjustConstantTypes();
}

// An empty expression answers 0 or false to these questions instead of raising an error.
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

bool TKRBSQLExpression::IsField() const { return AsFieldNode(Root.get()) != nullptr; }
bool TKRBSQLExpression::IsConstant() const { return AsConstNode(Root.get()) != nullptr; }
// The order matters: Value is read only once Root is known to be a constant.
bool TKRBSQLExpression::IsNullConstant() const { return IsConstant() && Root->Value.IsNull(); }

void TKRBSQLExpression::GetFieldName(std::string& table_name, std::string& field_name) const {
  auto* f = AsFieldNode(Root.get());
  // Only a bare field has a name to give; an expression such as a + 1 raises 30198, so IsField is
  // the question to ask first.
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

void TKRBSQLExpression::RunSubQueriesAhead() {
  if (Root) Root->RunSubQueriesAhead();
}

// ---- unit routines ----

std::uint8_t FieldTypeFromSQLName(const std::string& name) { return SQLNameToAdvancedType(name); }

// The first entry of the table with this type wins, and a type without an entry gives an empty
// string.
std::string GetFieldTypeSQLName(std::uint8_t type) {
  for (const TSQLFieldType& t : SQLFieldTypes)
    if (t.AdvancedType == type) return t.Name;
  return "";
}

// " name ;City" gives NAME and CITY. Empty pieces are kept, so the result has one entry more than
// the text has semicolons ("a;;b" gives three), and positions still line up with the key values.
std::vector<std::string> SplitLocateFieldNames(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(';', start);
    std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const auto b = piece.find_first_not_of(" \t\r\n");
    const auto e = piece.find_last_not_of(" \t\r\n");
    // A blank piece has no first character to start from and becomes empty. For " City " the
    // bounds are 1 and 4, which gives four characters.
    piece = b == std::string::npos ? std::string() : piece.substr(b, e - b + 1);
    out.push_back(rtl::Cp1252UpperCase(piece));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

namespace {
// Code that knows only TKRBExpression creates its expressions through this function.
std::unique_ptr<TKRBExpression> MakeSQLExpression() { return std::make_unique<TKRBSQLExpression>(); }
// Linking this file registers the factory; RegisterSQLExpressions makes it explicit.
const bool registered = (SetExpressionFactory(&MakeSQLExpression), true);
}  // namespace

// A linker may leave an object file out of a static library when nothing refers to it, and its
// initialisers with it. Calling this function pulls the file in and sets the factory whatever the
// order of static initialisation.
void RegisterSQLExpressions() {
  (void)registered;
  SetExpressionFactory(&MakeSQLExpression);
}

}  // namespace krb

namespace krb {

// The list is a snapshot of pointers it does not own, so callers can take terms out of the tree
// while looping over it. AND(a, b) gives a and b; a root that is an OR gives just itself.
std::vector<TKRBExprNode*> TKRBSQLExpression::Conjuncts() const {
  std::vector<TKRBExprNode*> out;
  if (!Root) return out;
  if (IsAndNode(*Root)) {
    for (auto& c : Root->Children) out.push_back(c.get());
  } else {
    out.push_back(Root.get());
  }
  return out;
}

// Moves each top-level term down to the deepest operator that has all it depends on. The inputs
// are served first, and `op` then takes what is left and depends only on it; terms that fit
// nowhere remain in Root.
void TKRBSQLExpression::SplitForOperators(TKRBExprOperator* op, bool no_descend) {
  if (op == nullptr) return;
  bool left = true, right = true;
  // An operator without a join kind is treated like an inner join. Terms are not pushed into the
  // side an outer join fills with nulls: for a LEFT JOIN b, a test on b.x below the join would
  // turn removed rows into rows of nulls instead of dropping them, so it stays at the join.
  switch (op->JoinKind().value_or(TKRBJoinKind::kInner)) {
    case TKRBJoinKind::kFull: left = right = false; break;
    case TKRBJoinKind::kLeft: right = false; break;
    case TKRBJoinKind::kRight: left = false; break;
    default: break;
  }
  if (no_descend) left = right = false;
  if (left && op->LeftInput() != nullptr) SplitForOperators(op->LeftInput(), no_descend);
  if (right && op->RightInput() != nullptr) SplitForOperators(op->RightInput(), no_descend);
  // The inputs may have taken the last term.
  if (!Root) return;
  std::unique_ptr<TKRBExprNode> target;
  if (TKRBSQLExpression* previous = op->Condition()) {
    // The operator's earlier terms are moved out to be joined with the new ones, which leaves its
    // old condition empty until SetCondition replaces it below.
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
    } else if (IsAndNode(*target)) {
      target->AddChild(std::move(node));
    } else {
      auto a = std::make_unique<TKRBExprNodeBoolean>(ekAnd);
      a->AddChild(std::move(target));
      a->AddChild(std::move(node));
      target = std::move(a);
    }
  }
  if (!joined && op->Condition() == nullptr) return;
  // Reached only when the operator already held a condition without a tree; that is removed.
  if (!target) {
    op->SetCondition(nullptr);
    return;
  }
  auto condition = std::make_unique<TKRBSQLExpression>(std::move(target));
  // The settings and parameters of this expression apply to the merged condition, including the
  // terms the operator had before.
  condition->AssignSettings(*this);
  op->SetCondition(std::move(condition));
}

// Turns the equalities between the two inputs into pairs of field names and removes them from the
// tree. From l.id = r.id AND l.x > 5 it takes one pair, returns 1 and leaves l.x > 5 in Root; 0
// means that no pair was found.
std::int32_t TKRBSQLExpression::ExtractJoinFields(TKRBExprOperator* left, TKRBExprOperator* right,
                                                  std::vector<TKRBFieldName>& first_fields,
                                                  std::vector<TKRBFieldName>& second_fields) {
  std::int32_t pairs = 0;
  for (TKRBExprNode* c : Conjuncts()) {
    if (!c->IsJoinCondition(left, right)) continue;
    // These casts are unchecked: they rely on IsJoinCondition accepting only comparisons of two
    // fields.
    auto* a = static_cast<TKRBExprNodeField*>(c->Child(0));
    auto* b = static_cast<TKRBExprNodeField*>(c->Child(1));
    first_fields.push_back({a->TableName, a->FieldName});
    second_fields.push_back({b->TableName, b->FieldName});
    TakeConjunct(c, 20059);  // freed: the join matches on the pair instead
    ++pairs;
  }
  return pairs;
}

// Moves the terms that belong to one table into a new expression and returns null when there are
// none. The terms are gone from this tree afterwards, so the caller has to apply the result or
// those tests are lost.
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
  // Bound last, with the tree complete, so that its fields read the table's own cursor and the
  // constants take their types.
  result->BindToCursor(table_operator->TableCursor());
  return result;
}

}  // namespace krb

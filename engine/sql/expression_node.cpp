/*
 * Evaluates SQL expressions as a tree of nodes, where a node computes its result into its own
 * Value and hands back a reference to it, so a result lasts until that node is evaluated again.
 * Field nodes must first be bound, either to a cursor, whose record buffer is then set for each
 * row, or to an operator that supplies column values. Questions and commands about the whole tree
 * (types, binding, aggregates, resets) are passed from parent to children by the base class and
 * answered by the nodes that override them. Comparisons and ANDs can also decide integer
 * conditions straight from record bytes, bypassing the values. Sub-query nodes keep their result
 * after the first evaluation and can run their query ahead of it.
 */
#include "engine/sql/expression_node.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "engine/base/coding.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/cursor.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/like.h"
#include "engine/foundation/variant_convert.h"
#include "engine/sql/function_registry.h"

namespace krb {

// Kinds without a case of their own are looked up in the function registry, and one that is not
// found there, or has no display name, gives "unknown". The error messages for unsupported
// operators rely on this, so it must return a name for whatever kind it gets.
std::string ExprKindName(std::uint8_t kind) {
  switch (kind) {
    case ekEqual: return "=";
    case ekNotEqual: return "<>";
    case ekGreater: return ">";
    case ekLess: return "<";
    case ekGreaterOrEqual: return ">=";
    case ekLessOrEqual: return "<=";
    case ekNot: return "NOT";
    case ekAnd: return "AND";
    case ekOr: return "OR";
    case ekLike: return "LIKE";
    case ekNotLike: return "NOT LIKE";
    case ekIsNullFunction: return "ISNULL";
    case ekIsNull: return "IS NULL";
    case ekIsNotNull: return "IS NOT NULL";
    case ekAdd: return "+";
    case ekNegate: return "-";
    case ekMultiply: return "*";
    case ekDivide: return "/";
    case ekConcat: return "||";
    default: {
      const TKRBFunction* function = FindFunctionKind(kind);
      return function != nullptr && !function->DisplayName.empty() ? std::string(function->DisplayName) : "unknown";
    }
  }
}

// NULLs, BLOBs and empty values go through Assign, because the SetData route needs a real run of
// bytes with a positive size.
void CopyValue(TKRBVariant& target, const TKRBVariant& source) {
  if (source.IsNull() || IsBLOBBaseType(source.DataType()) || source.DataSize() <= 0) {
    target.Assign(source, 1);
    return;
  }
  // The first flag makes the target keep its own copy of the bytes, where field nodes pass false
  // to point into a record. The const_cast only satisfies the parameter type.
  target.SetData(const_cast<unsigned char*>(source.Data()), source.DataSize(), source.DataType(), true, false);
}

// ---- base ----

TKRBExprNode::TKRBExprNode(std::uint8_t kind, bool case_insensitive, bool partial)
    : Kind(kind), CaseInsensitive(case_insensitive), Partial(partial) {}

TKRBExprNode::~TKRBExprNode() = default;

void TKRBExprNode::AdjustConstantTypes() {
  for (auto& c : Children) c->AdjustConstantTypes();
}

// A node without children that keeps this default answers true, so it never stops its parent from
// belonging to an operator.
bool TKRBExprNode::BelongsTo(TKRBExprOperator* table_operator) {
  for (auto& c : Children)
    if (!c->BelongsTo(table_operator)) return false;
  return true;
}

// One resolvable child is enough here, whereas BelongsTo and DependsOnlyOn need all of them. A
// childless node with this default answers false.
bool TKRBExprNode::IsResolvableIn(TKRBExprOperator* op) {
  for (auto& c : Children)
    if (c->IsResolvableIn(op)) return true;
  return false;
}

bool TKRBExprNode::ContainsAggregate() {
  for (auto& c : Children)
    if (c->ContainsAggregate()) return true;
  return false;
}

bool TKRBExprNode::ContainsCountAll() {
  for (auto& c : Children)
    if (c->ContainsCountAll()) return true;
  return false;
}

// The base has no aggregate state of its own and only passes this call, the accumulation and the
// group choice down the tree. An override on a node with children has to keep passing them on, or
// aggregates below it are missed.
void TKRBExprNode::InitAggregate() {
  for (auto& c : Children) c->InitAggregate();
}

void TKRBExprNode::AccumulateAggregate(std::int64_t row_count) {
  for (auto& c : Children) c->AccumulateAggregate(row_count);
}

void TKRBExprNode::SelectAggregateGroup(std::size_t group) {
  for (auto& c : Children) c->SelectAggregateGroup(group);
}

void TKRBExprNode::BindToOperator(TKRBExprOperator* op) {
  for (auto& c : Children) c->BindToOperator(op);
}

void TKRBExprNode::BindToCursor(TKRBCursor* cursor) {
  for (auto& c : Children) c->BindToCursor(cursor);
}

void TKRBExprNode::SetRecordBuffer(const void* buffer) {
  for (auto& c : Children) c->SetRecordBuffer(buffer);
}

// The type is folded from left to right: the first child's type is taken as it is, then combined
// with each next one. No children, or a fold that ends in 0, raises an error.
std::uint8_t TKRBExprNode::GetDataType() {
  std::uint8_t type = 0;
  for (std::size_t i = 0; i < Children.size(); ++i) {
    const std::uint8_t t = Children[i]->GetDataType();
    type = i == 0 ? t : static_cast<std::uint8_t>(CommonAdvancedType(type, t));
  }
  if (type == 0) RaiseEngineError("Cannot determine expression type", {}, 30283);
  return type;
}

// Adds up the children's sizes for a text result and gives 0 for any other type. A child of
// unknown size counts as 1024, and so does every child when the result is a var-string type. For
// example, sizes 10 and 0 give 1034 in a plain text type, while two children of a var-string
// result give 2048 whatever their own sizes are.
std::int32_t SummedTextSize(TKRBExprNode& node) {
  const std::uint8_t base = AdvancedToBaseType(node.GetDataType());
  if (!IsTextBaseType(base)) return 0;
  std::int32_t size = 0;
  for (auto& c : node.Children) {
    const std::int32_t s = c->GetDataSize();
    size += (s <= 0 || IsVarStringBaseType(base)) ? 1024 : s;
  }
  return size;
}

std::int32_t TKRBExprNode::GetDataSize() {
  switch (Kind) {
    case ekAdd: case ekConcat: case ekCast: return SummedTextSize(*this);
    default:
      GetDataType();  // a node whose type cannot be told raises 30283 here too
      return 0;
  }
}

// Used with IsResolvableIn of the field nodes, this is true when each field below resolves in op;
// nodes without fields do not count against it.
bool TKRBExprNode::DependsOnlyOn(TKRBExprOperator* op) {
  for (auto& c : Children)
    if (!c->DependsOnlyOn(op)) return false;
  return true;
}

bool TKRBExprNode::IsJoinCondition(TKRBExprOperator*, TKRBExprOperator*) { return false; }

void TKRBExprNode::CollectFieldNames(std::vector<std::string>& list) {
  for (auto& c : Children) c->CollectFieldNames(list);
}

void TKRBExprNode::CollectParameterConstants(std::vector<TKRBExprNodeConst*>& list) {
  for (auto& c : Children) c->CollectParameterConstants(list);
}

void TKRBExprNode::ValidateFields() {
  for (auto& c : Children) c->ValidateFields();
}

[[gnu::hot]] void TKRBExprNode::ResetForExecution() {
  for (auto& c : Children) c->ResetForExecution();
}

void TKRBExprNode::RunSubQueriesAhead() {
  for (auto& c : Children) c->RunSubQueriesAhead();
}

// CopyNode makes a node of the right derived class with that class's own members, and this method
// fills in the base members and copies the children recursively. A null from any node below makes
// the whole clone null, so a caller gets a complete tree or nothing. A member added to a derived
// class must be copied in its CopyNode.
std::unique_ptr<TKRBExprNode> TKRBExprNode::Clone() const {
  std::unique_ptr<TKRBExprNode> copy = CopyNode();
  if (copy == nullptr) return nullptr;
  copy->Kind = Kind;
  copy->CaseInsensitive = CaseInsensitive;
  copy->Partial = Partial;
  copy->FromParameter = FromParameter;
  copy->ParamNameHash = ParamNameHash;
  copy->Value.Assign(Value, 1);
  // Clearing with the source's type gives the copy a NULL of that same type, which constant nodes
  // need because their type is read from Value.
  if (Value.IsNull()) copy->Value.Clear(Value.DataType());
  // A class whose constructor takes its operands made empty places for them.
  copy->Children.clear();
  for (const auto& child : Children) {
    std::unique_ptr<TKRBExprNode> c = child->Clone();
    if (c == nullptr) return nullptr;
    copy->Children.push_back(std::move(c));
  }
  return copy;
}

// ---- constant ----

std::uint8_t TKRBExprNodeConst::GetDataType() { return BaseToAdvancedType(Value.DataType()); }

// The size is in bytes, so wide text counts two per character: "abc" gives 3 as narrow text and 6
// as wide text. NULLs and values that are not text give 0.
std::int32_t TKRBExprNodeConst::GetDataSize() {
  if (Value.IsNull() || !Value.IsText()) return 0;
  return Value.IsWideText() ? Value.GetTextLength() * 2 : Value.GetTextLength();
}

// A NULL parameter still passes on its data type, since GetDataType of this node reads the type
// from Value.
void TKRBExprNodeConst::AssignOtherParameterValue(const TKRBVariant& param) {
  Value.Assign(param, 1);
  if (param.IsNull()) Value.Clear(param.DataType());
}

// The list gets bare pointers into the tree, so they are valid only while the tree lives and these
// nodes stay in it.
void TKRBExprNodeConst::CollectParameterConstants(std::vector<TKRBExprNodeConst*>& list) {
  if (FromParameter) list.push_back(this);
}

// ---- field reference ----

TKRBExprNodeField::TKRBExprNodeField(TKRBCursor* cursor, std::string table_name, std::string field_name)
    : TKRBExprNode(ekNone), TableName(std::move(table_name)), FieldName(std::move(field_name)) {
  if (cursor != nullptr) BindToCursor(cursor);
}

// The null cursor keeps the constructor from binding, and the finished binding is copied instead
// of being looked up again. The record buffer is not carried over, so a copy bound to a cursor
// needs SetRecordBuffer before it is evaluated.
std::unique_ptr<TKRBExprNode> TKRBExprNodeField::CopyNode() const {
  auto copy = std::make_unique<TKRBExprNodeField>(nullptr, TableName, FieldName);
  copy->Cursor = Cursor;
  copy->Operator = Operator;
  copy->FieldNo = FieldNo;
  copy->DataType = DataType;
  copy->BaseType = BaseType;
  copy->DataSize = DataSize;
  return copy;
}

// Binds to a cursor and drops any operator, as a field node reads from one source or the other.
// The position, type and size are stored here, so the node must be bound again if the cursor's
// field definitions change.
void TKRBExprNodeField::BindToCursor(TKRBCursor* cursor) {
  if (cursor == nullptr) RaiseEngineError("Value is Null", {}, 30202);
  Operator = nullptr;
  Cursor = cursor;
  std::int32_t no = cursor->FieldDefs.IndexOfName(FieldName);
  if (no < 0) {
    // A name missing from the table's own definitions may still be a visible field under another
    // name. Its TableFieldNo leads back to the table field, because FieldNo must index FieldDefs
    // and the NULL bits of the record.
    const std::int32_t visible = cursor->VisibleFieldDefs.IndexOfName(FieldName);
    if (visible >= 0) no = cursor->VisibleFieldDefs.GetFieldDef(visible)->TableFieldNo;
  }
  if (no < 0 || no >= cursor->FieldDefs.GetCount())
    RaiseEngineError("Field '%s' not found", {FieldName}, 30115);
  FieldNo = no;
  const TKRBFieldDef* def = cursor->FieldDefs.GetFieldDef(no);
  DataType = def->AdvancedType;
  DataSize = def->Size;
  BaseType = AdvancedToBaseType(DataType);
  // The cursor's present buffer is taken at once, so the node can be evaluated for the current
  // record without a separate call.
  SetRecordBuffer(cursor->CurrentBuffer);
}

// The counterpart of BindToCursor: the cursor and buffer are dropped first, because Evaluate asks
// the operator only while RecordBuffer is null. A null op leaves the node unbound.
void TKRBExprNodeField::BindToOperator(TKRBExprOperator* op) {
  Cursor = nullptr;
  RecordBuffer = nullptr;
  Operator = op;
  if (op == nullptr) return;
  const std::vector<std::int32_t> columns = op->FindField(TableName, FieldName, true, true);
  // Anything but exactly one matching column raises the same error, whether the name is missing or
  // ambiguous.
  if (columns.size() != 1) RaiseEngineError("Field '%s' not found", {TableName + "." + FieldName}, 30197);
  FieldNo = columns[0];
  DataType = op->ColumnDataType(FieldNo);
  DataSize = op->ColumnDataSize(FieldNo);
  BaseType = AdvancedToBaseType(DataType);
}

// Three routes lead to the value: bytes in the record for a cursor field that is not a BLOB, the
// operator when there is no record buffer, and the cursor's own read for BLOB fields.
TKRBVariant& TKRBExprNodeField::Evaluate() {
  if (RecordBuffer != nullptr && Cursor != nullptr && !IsBLOBBaseType(BaseType)) {
    // The hot path of every filter: the value points into the record buffer, as the cursor's
    // own read of a table field would.
    if (GetBufferBit(FieldNo, RecordBuffer)) {
      // A set bit marks the field as NULL, and the bytes at its offset are then not looked at.
      Value.Clear(BaseType);
    } else {
      const TKRBFieldDef* def = Cursor->FieldDefs.GetFieldDef(FieldNo);
      // Nothing is copied, so the value holds only as long as the record buffer keeps this row. A
      // caller that needs it longer must take a copy.
      Value.SetData(static_cast<std::uint8_t*>(const_cast<void*>(RecordBuffer)) + def->BufferOffset, def->DataSize,
                    def->BaseType, false, false);
    }
    return Value;
  }
  if (RecordBuffer == nullptr) {
    if (Operator == nullptr || FieldNo == -1) {
      Value.Clear(BaseType);
      RaiseEngineError("Dataset and AO not assigned", {}, 30196);
    }
    // Every operator sets the whole value; the buffer the last row's value left is taken again by
    // a value of its size, so a row read through the operators takes no memory. A NULL is made as
    // Clear makes it.
    Operator->GetFieldValue(FieldNo, Value);
    if (Value.IsNull()) Value.Clear(BaseType);
    return Value;
  }
  Value.Clear(BaseType);
  if (GetBufferBit(FieldNo, RecordBuffer)) return Value;
  if (Cursor == nullptr) RaiseEngineError("Nil pointer occured", {}, 11300);
  // The cursor reads from its CurrentBuffer, so the node's buffer is lent to it for this one read.
  // The old pointer must be put back on the error path too, or the cursor would stay on a foreign
  // record.
  void* saved = Cursor->CurrentBuffer;
  Cursor->CurrentBuffer = const_cast<void*>(RecordBuffer);
  try {
    Cursor->GetFieldValue(Value, FieldNo, false, true);
  } catch (...) {
    Cursor->CurrentBuffer = saved;
    throw;
  }
  Cursor->CurrentBuffer = saved;
  return Value;
}

std::uint8_t TKRBExprNodeField::GetDataType() {
  if (DataType == 0) RaiseEngineError("Cannot determine expression type", {}, 30284);
  return DataType;
}

// The operator must be the very one this node is bound to and must also have the name as a table
// field.
bool TKRBExprNodeField::BelongsTo(TKRBExprOperator* table_operator) {
  return Operator != nullptr && Operator == table_operator && table_operator->IsTableField(FieldName);
}

// An ambiguous name counts as not resolvable: two matches give false, just as none does, and the
// final arguments differ from those of the binding lookup.
bool TKRBExprNodeField::IsResolvableIn(TKRBExprOperator* op) {
  return op != nullptr && op->FindField(TableName, FieldName, false, false).size() == 1;
}

bool TKRBExprNodeField::DependsOnlyOn(TKRBExprOperator* op) { return IsResolvableIn(op); }

// A field node always refuses, so a tree passes this check only when no field reference is reached
// in it.
void TKRBExprNodeField::ValidateFields() { RaiseEngineError("Field '%s' not found", {FieldName}, 11764); }

namespace {
// Declared ahead because the comparison nodes call it before its definition further down.
inline void SetBooleanResult(TKRBVariant& value, bool result);
}  // namespace

// ---- comparison ----

TKRBExprNodeComparison::TKRBExprNodeComparison(std::uint8_t kind, std::unique_ptr<TKRBExprNode> left,
                                               std::unique_ptr<TKRBExprNode> right, bool nulls_distinct,
                                               bool case_insensitive, bool partial)
    : TKRBExprNode(kind, case_insensitive, partial), NullsDistinct(nulls_distinct) {
  AddChild(std::move(left));
  AddChild(std::move(right));
  Value.SetNull();
}

// Finds the field and constant operands once and keeps bare pointers to them, so the children must
// not be replaced afterwards. A wide constant against a Char or Varchar field is turned into
// narrow text, so that both sides are compared in the field's kind of text.
void TKRBExprNodeComparison::AdjustConstantTypes() {
  if (!operands_known_) {
    for (auto& c : Children) {
      // With two field operands the later one is kept, and constant_operand_ stays unset, which
      // turns off the paths meant for a field with a constant.
      if (auto* f = AsFieldNode(c.get())) field_operand_ = f;
      if (auto* k = AsConstNode(c.get())) constant_operand_ = k;
    }
    operands_known_ = true;
  }
  TKRBExprNodeField* field = field_operand_;
  TKRBExprNodeConst* constant = constant_operand_;
  if (field == nullptr || constant == nullptr) return;
  const std::uint8_t ft = field->DataType;
  if ((ft == aftChar || ft == aftVarchar) && IsWideAdvancedType(constant->GetDataType()) && !constant->Value.IsNull())
    constant->Value.CastTo(bftString);
}

// Every path that returns writes TRUE or FALSE and never leaves the result NULL, so what a NULL
// operand means in a comparison rests on the code Compare returns. The integer shortcuts must give
// the same codes as Compare does for two integers.
TKRBVariant& TKRBExprNodeComparison::Evaluate() {
  // A constant compared with a text field is adjusted before each comparison (it may have been
  // given a new value since): once the operands are known, a few loads.
  if (!operands_known_ || (field_operand_ != nullptr && constant_operand_ != nullptr)) AdjustConstantTypes();
  if (Kind == ekIsNull || Kind == ekIsNotNull) {
    const bool null = Children[0]->Evaluate().IsNull();
    SetBooleanResult(Value, Kind == ekIsNull ? null : !null);
    return Value;
  }
  int code;
  if (IntegerFieldWithConstant(code)) {
    SetBooleanResult(Value, CodeSatisfies(code));
    return Value;
  }
  TKRBVariant& left = Children[0]->Evaluate();
  TKRBVariant& right = Children[1]->Evaluate();
  // At least four bytes are required on both sides, because the loads below read a full 32-bit
  // integer from each.
  if (left.DataType() == bftInteger && right.DataType() == bftInteger && !left.IsNull() && !right.IsNull() &&
      left.DataSize() >= 4 && right.DataSize() >= 4) {
    // Two Integers, the most common filter: compared as Compare would, without its dispatch.
    const auto a = LoadLE<std::int32_t>(left.Data());
    const auto b = LoadLE<std::int32_t>(right.Data());
    code = a < b ? cmpLess : (b < a ? cmpGreater : cmpEqual);
  } else {
    code = left.Compare(right, NullsDistinct, CaseInsensitive, Partial);
  }
  SetBooleanResult(Value, CodeSatisfies(code));
  return Value;
}

// Returns whether the record could be decided from its bytes; result is set only then. On false
// the caller has to evaluate the node in the normal way. The field node keeps the given buffer in
// either case.
bool TKRBExprNodeComparison::DecideForRecord(const void* buffer, bool& result) {
  // CodeSatisfies raises an error for these two kinds, so they must be turned away before it is
  // reached.
  if (Kind == ekIsNull || Kind == ekIsNotNull) return false;
  // The constant adjustment Evaluate makes first touches text fields only.
  if (!operands_known_) AdjustConstantTypes();
  if (field_operand_ == nullptr) return false;
  field_operand_->SetRecordBuffer(buffer);
  int code;
  if (!IntegerFieldWithConstant(code)) return false;
  result = CodeSatisfies(code);
  return true;
}

// Turns a comparison code, always seen from the left operand, into the answer for this operator.
// Any code except cmpEqual satisfies <>, even one that is neither less nor greater.
bool TKRBExprNodeComparison::CodeSatisfies(int code) const {
  switch (Kind) {
    case ekEqual: return code == cmpEqual;
    case ekNotEqual: return code != cmpEqual;
    case ekGreater: return code == cmpGreater;
    case ekLess: return code == cmpLess;
    case ekGreaterOrEqual: return code == cmpEqual || code == cmpGreater;
    case ekLessOrEqual: return code == cmpEqual || code == cmpLess;
    default: RaiseEngineError("Unknown operator: '%s'", {ExprKindName(Kind)}, 30117);
  }
  return false;
}

// Tells whether the comparison is an integer field of a cursor against a non-NULL integer
// constant, and returns the field's definition if so, null otherwise. Both sides must have at
// least four bytes, which the callers count on when they load 32-bit values.
const TKRBFieldDef* TKRBExprNodeComparison::IntegerOperandDef() const {
  const TKRBExprNodeField* field = field_operand_;
  const TKRBExprNodeConst* constant = constant_operand_;
  if (field == nullptr || constant == nullptr || field->Cursor == nullptr || field->BaseType != bftInteger)
    return nullptr;
  const TKRBVariant& k = constant->Value;
  if (k.DataType() != bftInteger || k.IsNull() || k.DataSize() < 4) return nullptr;
  const TKRBFieldDef* def = field->Cursor->FieldDefs.GetFieldDef(field->FieldNo);
  return def->BaseType == bftInteger && def->DataSize >= 4 ? def : nullptr;
}

// The code is set only when true is returned. It is seen from the first operand whichever side the
// field is on: for 5 > f with f = 3, a is 5 and b is 3, so the code is cmpGreater and the
// condition holds.
bool TKRBExprNodeComparison::IntegerFieldWithConstant(int& code) const {
  // A filter's Integer field against an Integer constant: the field's bytes are read where they
  // lie in the record, without first making them the field node's value. A NULL field and every
  // other type take the general path.
  const TKRBExprNodeField* field = field_operand_;
  if (field == nullptr || field->RecordBuffer == nullptr) return false;
  const TKRBFieldDef* def = IntegerOperandDef();
  if (def == nullptr || GetBufferBit(field->FieldNo, field->RecordBuffer)) return false;
  const auto f = LoadLE<std::int32_t>(static_cast<const std::uint8_t*>(field->RecordBuffer) + def->BufferOffset);
  const auto c = LoadLE<std::int32_t>(constant_operand_->Value.Data());
  const bool field_first = Children[0].get() == field;
  const std::int32_t a = field_first ? f : c;
  const std::int32_t b = field_first ? c : f;
  code = a < b ? cmpLess : (b < a ? cmpGreater : cmpEqual);
  return true;
}

// Turns the comparison into a test that needs only a NULL bit, an offset and a constant. The
// constant is read now, so the test does not follow a later change of its value and has to be
// built again for the next search.
bool TKRBExprNodeComparison::AddIntegerTests(TKRBRecordIntegerTests& tests) {
  // The same decision as DecideForRecord's, its operands looked at once for the whole search.
  if (Kind < ekEqual || Kind > ekLessOrEqual) return false;
  if (!operands_known_) AdjustConstantTypes();
  const TKRBFieldDef* def = IntegerOperandDef();
  if (def == nullptr) return false;
  // The outcome of the field against the constant, seen from the field: a constant written
  // first turns it round.
  const bool field_first = Children[0].get() == field_operand_;
  TKRBRecordIntegerTest t;
  t.NullBit = field_operand_->FieldNo;
  t.Offset = def->BufferOffset;
  t.Constant = LoadLE<std::int32_t>(constant_operand_->Value.Data());
  // Bits 0, 1 and 2 of Accepts stand for a field less than, equal to and greater than the
  // constant. In 5 < f the constant comes first, so the outcomes are cmpGreater, cmpEqual,
  // cmpLess; only the last satisfies <, which sets bit 2, and the test accepts a field greater
  // than 5.
  const int outcomes[3] = {field_first ? cmpLess : cmpGreater, cmpEqual, field_first ? cmpGreater : cmpLess};
  for (int i = 0; i < 3; ++i)
    if (CodeSatisfies(outcomes[i])) t.Accepts = static_cast<std::uint8_t>(t.Accepts | (1u << i));
  tests.push_back(t);
  return true;
}

// True for an equality of two fields where one side resolves in the left operator and the other in
// the right. A name found more than once across both operators raises an error, and one found in
// neither gives false.
bool TKRBExprNodeComparison::IsJoinCondition(TKRBExprOperator* left, TKRBExprOperator* right) {
  if (Kind != ekEqual) return false;
  auto* a = AsFieldNode(Children[0].get());
  auto* b = AsFieldNode(Children[1].get());
  if (a == nullptr || b == nullptr) return false;
  const std::size_t a_left = left->FindField(a->TableName, a->FieldName, true, false).size();
  const std::size_t a_right = right->FindField(a->TableName, a->FieldName, true, false).size();
  if (a_left + a_right > 1) RaiseEngineError("Ambiguous field reference to '%s'", {a->FieldName}, 10404);
  const std::size_t b_left = left->FindField(b->TableName, b->FieldName, true, false).size();
  const std::size_t b_right = right->FindField(b->TableName, b->FieldName, true, false).size();
  if (b_left + b_right > 1) RaiseEngineError("Ambiguous field reference to '%s'", {b->FieldName}, 10405);
  // Each count is now 0 or 1, so different left counts mean opposite sides. With a in left and b
  // in right they are 1 and 0, a join; with both in left they are 1 and 1, which is a filter on
  // one input.
  return a_left + a_right == 1 && b_left + b_right == 1 && a_left != b_left;
}

// ---- Boolean logic ----

namespace {

// A Boolean result into a node's value: written in place once the value holds one (the value is
// then exactly what SetAsBoolean leaves), through SetAsBoolean the first time.
inline void SetBooleanResult(TKRBVariant& value, bool result) {
  std::int16_t raw = result ? -1 : 0;
  if (value.DataType() == bftBoolean && value.DataSize() == 2 && value.Data() != nullptr && !value.External())
    value.SetData(&raw, 2, bftBoolean, true, false);
  else
    value.SetAsBoolean(result);
}

// Whether a Boolean result is TRUE; `unknown` tells a NULL apart.
bool Truth(TKRBVariant& v, bool& unknown) {
  unknown = v.IsNull();
  if (unknown) return false;
  if (v.DataType() == bftBoolean && v.DataSize() >= 2) {
    // The bytes are copied out because the value's data need not be aligned for a 16-bit read.
    std::int16_t raw;
    std::memcpy(&raw, v.Data(), sizeof raw);
    return raw != 0;
  }
  return v.AsBoolean();
}

}  // namespace

// Operands add their tests as they are visited, so after a false return the list may hold those of
// the earlier operands. It describes the condition only when true is returned.
bool TKRBExprNodeBoolean::AddIntegerTests(TKRBRecordIntegerTests& tests) {
  // Where no operand is NULL, an AND holds exactly when each of its operands does.
  if (Kind != ekAnd || Children.empty()) return false;
  for (auto& c : Children)
    if (c == nullptr || !c->AddIntegerTests(tests)) return false;
  return true;
}

TKRBVariant& TKRBExprNodeBoolean::Evaluate() {
  // The result starts as NULL, so every return that sets nothing means UNKNOWN. NOT, for one,
  // leaves it this way when its operand is NULL.
  Value.SetNull();
  bool unknown = false;
  switch (Kind) {
    case ekNot: {
      const bool t = Truth(Children[0]->Evaluate(), unknown);
      if (!unknown) SetBooleanResult(Value, !t);
      return Value;
    }
    case ekAnd: {
      bool any_unknown = false;
      // A NULL operand does not end the loop, because a later FALSE still decides: NULL AND FALSE
      // is FALSE, NULL AND TRUE is NULL. The first FALSE ends it, and the operands after it are
      // not evaluated.
      for (auto& c : Children) {
        const bool t = Truth(c->Evaluate(), unknown);
        if (unknown) {
          any_unknown = true;
        } else if (!t) {
          SetBooleanResult(Value, false);
          return Value;
        }
      }
      if (!any_unknown) SetBooleanResult(Value, true);
      return Value;
    }
    case ekOr: {
      bool any_unknown = false;
      // The mirror of AND: the first TRUE ends the loop, and a NULL counts only if no operand is
      // TRUE, so NULL OR TRUE is TRUE and NULL OR FALSE is NULL.
      for (auto& c : Children) {
        const bool t = Truth(c->Evaluate(), unknown);
        if (unknown) {
          any_unknown = true;
        } else if (t) {
          SetBooleanResult(Value, true);
          return Value;
        }
      }
      if (!any_unknown) SetBooleanResult(Value, false);
      return Value;
    }
    case ekIn: case ekNotIn: {
      TKRBVariant& tested = Children[0]->Evaluate();
      if (tested.IsNull()) return Value;
      bool found = false;
      // The list starts at child 1, as child 0 is the tested value, and elements after the first
      // match are not evaluated. The element's Value may be read for the NULL test only because
      // its Evaluate has already run on the left of the &&.
      for (std::size_t i = 1; i < Children.size() && !found; ++i)
        found = tested.Compare(Children[i]->Evaluate(), false, false, false) == cmpEqual &&
                !Children[i]->Value.IsNull();
      SetBooleanResult(Value, Kind == ekIn ? found : !found);
      return Value;
    }
    case ekBetween: case ekNotBetween: {
      // Both bounds are inclusive: 5 BETWEEN 1 AND 5 gives cmpGreater and cmpEqual, hence TRUE.
      // The references to the tested value and the bounds can be held together because each child
      // has a Value of its own.
      TKRBVariant& v = Children[0]->Evaluate();
      if (v.IsNull()) return Value;
      TKRBVariant& low = Children[1]->Evaluate();
      if (low.IsNull()) return Value;
      const int lc = v.Compare(low, false, CaseInsensitive, false);
      TKRBVariant& high = Children[2]->Evaluate();
      if (high.IsNull()) return Value;
      const int hc = v.Compare(high, false, CaseInsensitive, false);
      const bool in = (lc == cmpEqual || lc == cmpGreater) && (hc == cmpEqual || hc == cmpLess);
      SetBooleanResult(Value, Kind == ekBetween ? in : !in);
      return Value;
    }
    case ekLike: case ekNotLike: {
      TKRBVariant& v = Children[0]->Evaluate();
      if (v.IsNull()) return Value;
      TKRBVariant& pattern = Children[1]->Evaluate();
      if (pattern.IsNull()) return Value;
      const std::uint8_t common = CommonType(v.DataType(), pattern.DataType());
      if (!IsTextBaseType(common)) RaiseEngineError("Not string argument in function '%s'", {"LIKE"}, 30120);
      // Wide text on either side makes both wide. Plain strings are matched in place without
      // copies; their views are built from bare pointers, so they depend on a terminating zero and
      // end at the first one.
      bool match;
      if (IsWideTextBaseType(common))
        match = LikeMatchWide(v.AsWideString(), pattern.AsWideString(), CaseInsensitive);
      else if (v.DataType() == bftString || v.DataType() == bftFixedChar)
        match = LikeMatch(std::string_view(reinterpret_cast<const char*>(v.Data())),
                          pattern.IsText() && !pattern.IsWideText()
                              ? std::string_view(reinterpret_cast<const char*>(pattern.Data()))
                              : std::string_view(pattern.AsString()),
                          CaseInsensitive);
      else
        match = LikeMatch(v.AsString(), pattern.AsString(), CaseInsensitive);
      SetBooleanResult(Value, Kind == ekLike ? match : !match);
      return Value;
    }
    case ekIsNull: case ekIsNotNull: {
      const bool null = Children[0]->Evaluate().IsNull();
      SetBooleanResult(Value, Kind == ekIsNull ? null : !null);
      return Value;
    }
    default: RaiseEngineError("Unknown operator: '%s'", {ExprKindName(Kind)}, 30116);
  }
}

// ---- ISNULL ----

std::unique_ptr<TKRBExprNode> TKRBExprNodeIsNullFunction::CopyNode() const {
  // The argument types already found are carried over, so the clone need not work them out again.
  auto copy = std::make_unique<TKRBExprNodeIsNullFunction>();
  copy->FirstType = FirstType;
  copy->SecondType = SecondType;
  return copy;
}

// With one argument this is a NULL test with a Boolean result. With two it gives the first value,
// or the second when the first is NULL.
TKRBVariant& TKRBExprNodeIsNullFunction::Evaluate() {
  if (Children.size() == 1) {
    Value.SetAsBoolean(Children[0]->Evaluate().IsNull());
    return Value;
  }
  Value.Assign(Children[0]->Evaluate(), 1);
  if (!Value.IsNull()) return Value;
  // A type of 0 means the types have not been found yet. They are looked up on the first row that
  // needs the second argument and kept, so an incompatible pair raises its error only once such a
  // row comes.
  if (FirstType == 0) {
    FirstType = Children[0]->GetDataType();
    SecondType = Children[1]->GetDataType();
  }
  if (FirstType != SecondType && !(IsSimpleAdvancedType(FirstType) && IsSimpleAdvancedType(SecondType)))
    RaiseEngineError("Types mismatches in SQL function %s: %d, %d", {"ISNULL", FirstType, SecondType}, 11600);
  Value.Assign(Children[1]->Evaluate(), 1);
  // The replacement takes the first argument's type, even as a NULL, so the result does not change
  // type from row to row.
  if (!Value.IsNull()) Value.CastTo(AdvancedToBaseType(FirstType));
  else Value.Clear(AdvancedToBaseType(FirstType));
  return Value;
}

std::uint8_t TKRBExprNodeIsNullFunction::GetDataType() {
  return Children.size() == 1 ? static_cast<std::uint8_t>(aftBoolean) : TKRBExprNode::GetDataType();
}

// Either argument may become the result, so the larger size has to fit. The one-argument form is
// Boolean and reports 0.
std::int32_t TKRBExprNodeIsNullFunction::GetDataSize() {
  if (Children.size() < 2) return 0;
  return std::max(Children[0]->GetDataSize(), Children[1]->GetDataSize());
}

// ---- sub-queries ----

TKRBExprNodeSubQuery::TKRBExprNodeSubQuery(std::string sql_text, TKRBSubQueryRunner* runner, bool negated)
    : TKRBExprNode(ekNone), SQLText(std::move(sql_text)), Runner(runner), Negated(negated) {
  if (Runner != nullptr) Runner->Prepare(SQLText);
}

// Leaves the rows in rows_, either from a run made ahead or by running the query now. A run made
// ahead is used up by this call, and if it failed, its kept error is raised here and dropped.
void TKRBExprNodeSubQuery::RunQuery() {
  Evaluated = true;
  if (ran_ahead_) {
    ran_ahead_ = false;
    if (failed_ahead_) std::rethrow_exception(std::exchange(failed_ahead_, nullptr));
    return;
  }
  if (Runner == nullptr) RaiseEngineError("Nil pointer occured", {}, 10851);
  rows_.clear();
  Runner->Run(SQLText, rows_);
}

void TKRBExprNodeSubQuery::RunSubQueriesAhead() {
  // Children go first, so that sub-queries inside an operand, such as the tested value of an IN,
  // are run ahead too.
  TKRBExprNode::RunSubQueriesAhead();
  if (Evaluated || ran_ahead_ || Runner == nullptr) return;
  // A run that fails (a sub-query naming a column of the outer statement's table cannot run on
  // its own) keeps its error for the evaluation, which raises it where it did before: a filter
  // that never asks this node raises nothing. The evaluation runs under the table's data lock,
  // where running the sub-query again would open its tables against the lock order.
  rows_.clear();
  failed_ahead_ = nullptr;
  try {
    Runner->Run(SQLText, rows_);
  } catch (...) {
    rows_.clear();
    failed_ahead_ = std::current_exception();
  }
  ran_ahead_ = true;
}

// Used as a single value, the sub-query must give exactly one row. The value is kept, and later
// calls return it without running the query again.
TKRBVariant& TKRBExprNodeSubQuery::Evaluate() {
  if (!Evaluated) {
    RunQuery();
    if (rows_.empty()) RaiseEngineError("Subquery returns no rows", {}, 10848);
    if (rows_.size() > 1) RaiseEngineError("Subquery returns multiple rows", {}, 10849);
    // The value is copied out before the rows are cleared, since the row it comes from does not
    // survive that.
    Value.Assign(*rows_[0], 1);
    rows_.clear();
  }
  return Value;
}

// The type is known only from the result, so asking for it may run the query and raise the query's
// errors.
std::uint8_t TKRBExprNodeSubQuery::GetDataType() {
  if (!Evaluated) Evaluate();
  return BaseToAdvancedType(Value.DataType());
}

// Defined here, where TKRBRecordComparison is a complete type, as deleting the object held by
// hashed_rows_ requires.
TKRBExprNodeSubQueryIN::~TKRBExprNodeSubQueryIN() = default;

// The rows are fetched once and kept for all later tests. They are searched through a hash when
// all share one kind of key and the tested value has that kind too, and by binary search
// otherwise.
TKRBVariant& TKRBExprNodeSubQueryIN::Evaluate() {
  if (Children.empty()) RaiseEngineError("Error parsing subquery with IN - no argumnet passed", {}, 10850);
  TKRBVariant& tested = Children[0]->Evaluate();
  Value.SetNull();
  if (tested.IsNull()) return Value;  // NULL IN (...) is UNKNOWN
  if (!Evaluated) {
    RunQuery();
    // NULL rows are removed before anything else, so neither the key kind nor the sort order has
    // to deal with them, and a result of NULLs alone acts like an empty one.
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [](const auto& row) { return row->IsNull(); }),
                rows_.end());
    hashed_rows_.reset();
    sorted_ = false;
    hashed_kind_ = rows_.empty() ? 0 : TKRBRecordComparison::KeyKind(rows_.front()->DataType());
    // One row of a different kind sets the kind to 0, and with 0 no hash is built.
    for (const auto& row : rows_)
      if (TKRBRecordComparison::KeyKind(row->DataType()) != hashed_kind_) hashed_kind_ = 0;
    if (hashed_kind_ != 0) {
      hashed_rows_ = std::make_unique<TKRBRecordComparison>(1, static_cast<std::int64_t>(rows_.size()),
                                                            TKRBKeyEquality::Collation);
      for (const auto& row : rows_) {
        hashed_rows_->SetFieldValue(*row, 0);
        // Called for its effect of entering the row into the set. The answer is not needed,
        // because a duplicate changes nothing for a membership test.
        hashed_rows_->IsNewRow();
      }
    }
  }
  if (hashed_rows_ != nullptr && TKRBRecordComparison::KeyKind(tested.DataType()) == hashed_kind_) {
    hashed_rows_->SetFieldValue(tested, 0);
    // Comparing with Negated flips the answer for NOT IN: a value that is found gives true !=
    // true, which is FALSE.
    Value.SetAsBoolean(hashed_rows_->ContainsRow() != Negated);
    return Value;
  }
  // The rows are sorted once; each test is a binary search, not a scan.
  if (!sorted_) {
    std::stable_sort(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) {
      return a->Compare(*b, false, false, false) == cmpLess;
    });
    sorted_ = true;
  }
  // Finds the first row not less than the tested value, so an equal row, if there is one, is
  // there. With rows 2, 4, 7 and the value 5 it stops at 7, which is not equal. The ordering must
  // stay the same as that of the sort.
  const auto at = std::lower_bound(rows_.begin(), rows_.end(), tested, [](const auto& row, const TKRBVariant& v) {
    return row->Compare(v, false, false, false) == cmpLess;
  });
  const bool found = at != rows_.end() && tested.Compare(**at, false, false, false) == cmpEqual;
  Value.SetAsBoolean(found != Negated);
  return Value;
}

TKRBVariant& TKRBExprNodeSubQueryExists::Evaluate() {
  if (!Evaluated) {
    RunQuery();
    // EXISTS with three rows compares false with false and gives TRUE; NOT EXISTS with no rows
    // compares true with true and also gives TRUE. Only the presence of rows matters, so they are
    // dropped at once.
    Value.SetAsBoolean(rows_.empty() == Negated);
    rows_.clear();
  }
  return Value;
}

}  // namespace krb

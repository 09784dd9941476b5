// The nodes of a parsed SQL expression. Every node computes its result into its own Value and
// hands that object out; a parent reads a child's result right after asking for it. Truth
// values are Boolean values; a null Boolean is the third truth value, UNKNOWN.
//
// Rules of the dialect that the nodes carry (the program relies on them):
// - An empty text is NULL: x = '' is x IS NULL, while ' ' is an ordinary value.
// - A comparison that meets a NULL is FALSE and "<>" TRUE (with NullsDistinct); without it
//   NULL sorts below every value and equals NULL (Locate and key lookups).
// - AND: FALSE wins over UNKNOWN, UNKNOWN over TRUE; OR the other way round.
// - Only BETWEEN, MIN and MAX compare text without regard to case; "=", "<", IN and LIKE
//   follow the expression's CaseInsensitive flag (set only by filters and Locate).
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/foundation/date_pattern.h"
#include "engine/foundation/expression.h"
#include "engine/foundation/variant.h"
#include "engine/sql/join_kind.h"
#include "engine/sql/record_comparison.h"
#include "platform/rtl/exceptions.h"

namespace krb {

class TKRBCursor;
class TKRBFieldDef;
class TKRBExprNode;
class TKRBSQLParams;
class TKRBSQLExpression;

// Node kinds (a byte); constants and field references are 0.
enum TKRBExprKind : std::uint8_t {
  ekNone = 0,
  ekEqual = 1, ekNotEqual, ekGreater, ekLess, ekGreaterOrEqual, ekLessOrEqual,
  ekNot = 7, ekAnd, ekOr,
  ekIn = 10, ekNotIn, ekBetween, ekNotBetween, ekLike, ekNotLike,
  ekIsNullFunction = 16, ekIsNull = 17, ekIsNotNull = 18,
  ekAdd = 21, ekNegate, ekMultiply, ekDivide,
  ekConcat = 25, ekUpper, ekLower, ekTrim, ekLTrim, ekRTrim,
  ekLength = 31, ekPosition, ekSubstring,
  ekSum = 34, ekAvg, ekMin, ekMax, ekCount, ekCountAll,
  ekCurrentDateTime = 40, ekCurrentDate, ekCurrentTime, ekToDate, ekToString,
  ekYear = 45, ekQuarter, ekMonth, ekDay, ekWeekday, ekDayOfWeek, ekDayName, ekMonthName,
  ekHour, ekMinute, ekSecond, ekMSecond,
  ekAbs = 57, ekCeil, ekFloor, ekMod, ekPower, ekRandom, ekRound, ekSign, ekTrunc,
  ekBitNot = 66, ekBitAnd, ekBitOr, ekShiftLeft, ekShiftRight, ekBitXor,
  ekHex = 72, ekCast, ekLastAutoInc, ekToBlob, ekCumSum, ekCumProd, ekGroupConcat,
  // A registered function without a kind of its own (function_registry.h).
  ekFunction = 79,
};

// The display name of a kind used in messages (a function's from its registry entry); "unknown"
// for kinds without one.
std::string ExprKindName(std::uint8_t kind);

// Runs `f`, an arithmetic step of an expression; an overflow, range or division failure of the
// platform's arithmetic becomes the engine error 30124 "Arithmetic error: %s" with its message.
template <class F>
decltype(auto) WithArithmeticErrors(F&& f);

// The declared size of a text made of the node's children: their sizes summed, 1024 for one of
// unknown size or a variable-length result; 0 when the node's type is no text.
std::int32_t SummedTextSize(TKRBExprNode& node);

// target.Assign(source, 1), keeping target's buffer when it already has the size.
void CopyValue(TKRBVariant& target, const TKRBVariant& source);

// What an expression needs of a relational operator of a SELECT: the operator tree implements
// it. The push-down part has defaults that suit an operator without inputs or condition.
class TKRBExprOperator {
 public:
  virtual ~TKRBExprOperator() = default;
  // Column numbers of the field; `by_qualifier` also matches the qualifier, `collect` gathers
  // every match instead of stopping at the first.
  virtual std::vector<std::int32_t> FindField(const std::string& table_name, const std::string& field_name,
                                              bool by_qualifier, bool collect) = 0;
  virtual void GetFieldValue(std::int32_t column, TKRBVariant& value) = 0;
  virtual std::uint8_t ColumnDataType(std::int32_t column) = 0;
  virtual std::int32_t ColumnDataSize(std::int32_t column) = 0;

  virtual TKRBExprOperator* LeftInput() { return nullptr; }
  virtual TKRBExprOperator* RightInput() { return nullptr; }
  // The kind of a join operator; none for any other operator.
  virtual std::optional<TKRBJoinKind> JoinKind() const { return std::nullopt; }
  // The operator's own condition (null when none); the setter takes ownership.
  virtual TKRBSQLExpression* Condition() { return nullptr; }
  virtual void SetCondition(std::unique_ptr<TKRBSQLExpression> condition) { (void)condition; }
  // A table operator: whether the name is a field of its table, and the cursor of its table.
  virtual bool IsTableField(const std::string& field_name) {
    (void)field_name;
    return false;
  }
  virtual TKRBCursor* TableCursor() { return nullptr; }
};

class TKRBExprNode : public TKRBExpressionNode {
 public:
  explicit TKRBExprNode(std::uint8_t kind, bool case_insensitive = false, bool partial = false);
  ~TKRBExprNode() override;
  TKRBExprNode(const TKRBExprNode&) = delete;
  TKRBExprNode& operator=(const TKRBExprNode&) = delete;

  void AddChild(std::unique_ptr<TKRBExprNode> child) { Children.push_back(std::move(child)); }
  TKRBExprNode* Child(std::size_t i) const { return Children[i].get(); }
  std::size_t ChildCount() const { return Children.size(); }

  // Virtual operations with the behaviour of the base.
  virtual void AdjustConstantTypes();
  virtual bool BelongsTo(TKRBExprOperator* table_operator);
  virtual bool IsResolvableIn(TKRBExprOperator* op);
  virtual TKRBVariant& Evaluate() = 0;
  virtual bool ContainsAggregate();
  virtual bool ContainsCountAll();
  virtual void InitAggregate();
  virtual void AccumulateAggregate(std::int64_t row_count);
  // The aggregates below take rows into, and answer from, their state of group `group`.
  virtual void SelectAggregateGroup(std::size_t group);
  virtual void BindToOperator(TKRBExprOperator* op);
  virtual void BindToCursor(TKRBCursor* cursor);
  virtual void SetRecordBuffer(const void* buffer);
  // The declared field type of the result; 30283 when it cannot be told.
  virtual std::uint8_t GetDataType();
  virtual std::int32_t GetDataSize();
  virtual std::int32_t GetSecondarySize() { return 0; }
  virtual bool DependsOnlyOn(TKRBExprOperator* op);
  virtual bool IsJoinCondition(TKRBExprOperator* left, TKRBExprOperator* right);
  virtual void CollectFieldNames(std::vector<std::string>& list);
  virtual void CollectParameterConstants(std::vector<class TKRBExprNodeConst*>& list);
  virtual void ValidateFields();
  // Starts a new execution of a statement: nodes that keep a result for one execution
  // (scalar and EXISTS sub-queries) forget it.
  virtual void ResetForExecution();
  // Runs the sub-queries of the tree that have not run in this execution, keeping their rows
  // for the first evaluation. A filter is evaluated under its table's data lock, and a
  // sub-query's run opens tables, which takes the locks above that one (engine/disk/
  // disk_database.h): whoever hands a tree to the storage as a filter runs them first.
  virtual void RunSubQueriesAhead();
  // A filter's decision for the record in `buffer` without evaluating the tree, where the node
  // can make it at once (`result`, NULL as FALSE); false leaves it to SetRecordBuffer and
  // Evaluate.
  virtual bool DecideForRecord(const void* /*buffer*/, bool& /*result*/) { return false; }
  // Appends the node's decision as Integer comparisons of a record (TKRBExpression::IntegerTests);
  // false for a node that is none.
  virtual bool AddIntegerTests(TKRBRecordIntegerTests& /*tests*/) { return false; }
  // A copy of the node and its children as the parse left them, for an operator tree that takes
  // its conditions apart: the same values (a parameter constant keeps its parameter), bound to
  // nothing and without the state of an evaluation. Null when a node cannot be copied.
  std::unique_ptr<TKRBExprNode> Clone() const;

  std::vector<std::unique_ptr<TKRBExprNode>> Children;
  std::uint8_t Kind;
  TKRBVariant Value;
  bool CaseInsensitive;
  bool Partial;
  bool FromParameter = false;
  std::uint32_t ParamNameHash = 0;

 protected:
  // The node of the same class with the fields of its own (Clone copies the base's fields and
  // the children); null for a class that cannot be copied.
  virtual std::unique_ptr<TKRBExprNode> CopyNode() const { return nullptr; }
};

class TKRBExprNodeConst final : public TKRBExprNode {
 public:
  TKRBExprNodeConst() : TKRBExprNode(ekNone) {}
  TKRBVariant& Evaluate() override { return Value; }
  std::uint8_t GetDataType() override;
  std::int32_t GetDataSize() override;
  bool DependsOnlyOn(TKRBExprOperator*) override { return true; }
  void CollectParameterConstants(std::vector<TKRBExprNodeConst*>& list) override;
  void AssignParameterValue(const TKRBVariant& param) {
    // A value of the last one's type and size goes over its bytes (a prepared statement's key, run
    // after run); a text keeps its terminator behind its bytes and a BLOB its own size, so they do
    // not.
    if (param.DataType() == Value.DataType() && !param.IsNull() && !Value.IsNull() && !Value.External() &&
        param.DataSize() == Value.DataSize() && !Value.IsText() && !Value.IsBLOB()) {
      // The usual keys (integers, dates, floats) as copies of a known size.
      switch (param.DataSize()) {
        case 4: std::memcpy(Value.Data(), param.Data(), 4); break;
        case 8: std::memcpy(Value.Data(), param.Data(), 8); break;
        default: std::memcpy(Value.Data(), param.Data(), static_cast<std::size_t>(param.DataSize()));
      }
      return;
    }
    AssignOtherParameterValue(param);
  }

 protected:
  std::unique_ptr<TKRBExprNode> CopyNode() const override { return std::make_unique<TKRBExprNodeConst>(); }

 private:
  // AssignParameterValue of a value of another type, size or null state: assigned anew.
  void AssignOtherParameterValue(const TKRBVariant& param);
};

// The node as a constant, or null. The class has no subclasses (final), so the type's identity
// answers what a cast would search the hierarchy for: the parser asks for every operand.
inline TKRBExprNodeConst* AsConstNode(TKRBExprNode* node) {
  return node != nullptr && typeid(*node) == typeid(TKRBExprNodeConst) ? static_cast<TKRBExprNodeConst*>(node)
                                                                        : nullptr;
}

class TKRBExprNodeField final : public TKRBExprNode {
 public:
  TKRBExprNodeField(TKRBCursor* cursor, std::string table_name, std::string field_name);
  void BindToCursor(TKRBCursor* cursor) override;
  void BindToOperator(TKRBExprOperator* op) override;
  void SetRecordBuffer(const void* buffer) override { RecordBuffer = buffer; }
  TKRBVariant& Evaluate() override;
  std::uint8_t GetDataType() override;
  std::int32_t GetDataSize() override { return DataSize; }
  bool BelongsTo(TKRBExprOperator* table_operator) override;
  bool IsResolvableIn(TKRBExprOperator* op) override;
  bool DependsOnlyOn(TKRBExprOperator* op) override;
  void CollectFieldNames(std::vector<std::string>& list) override { list.push_back(FieldName); }
  void ValidateFields() override;

  TKRBCursor* Cursor = nullptr;
  TKRBExprOperator* Operator = nullptr;
  const void* RecordBuffer = nullptr;
  std::string TableName;
  std::string FieldName;
  std::int32_t FieldNo = -1;
  std::uint8_t DataType = 0;
  std::uint8_t BaseType = 0;
  std::int32_t DataSize = 0;

 protected:
  std::unique_ptr<TKRBExprNode> CopyNode() const override;
};

// The node as a field reference, or null: told by the final type's identity as AsConstNode is
// (every select-list item and condition operand is asked).
inline TKRBExprNodeField* AsFieldNode(TKRBExprNode* node) {
  return node != nullptr && typeid(*node) == typeid(TKRBExprNodeField) ? static_cast<TKRBExprNodeField*>(node)
                                                                        : nullptr;
}

class TKRBExprNodeComparison : public TKRBExprNode {
 public:
  TKRBExprNodeComparison(std::uint8_t kind, std::unique_ptr<TKRBExprNode> left, std::unique_ptr<TKRBExprNode> right,
                         bool nulls_distinct, bool case_insensitive, bool partial);
  void AdjustConstantTypes() override;
  TKRBVariant& Evaluate() override;
  // An Integer field against an Integer constant, the field not NULL.
  bool DecideForRecord(const void* buffer, bool& result) override;
  bool AddIntegerTests(TKRBRecordIntegerTests& tests) override;
  bool IsJoinCondition(TKRBExprOperator* left, TKRBExprOperator* right) override;
  std::uint8_t GetDataType() override { return aftBoolean; }

  bool NullsDistinct;

 protected:
  std::unique_ptr<TKRBExprNode> CopyNode() const override {
    return std::make_unique<TKRBExprNodeComparison>(Kind, nullptr, nullptr, NullsDistinct, CaseInsensitive, Partial);
  }

 private:
  // The field and the constant among the two operands (the operands never change once the node
  // is built), found once: the adjustment runs for every record a filter reads.
  bool operands_known_ = false;
  // Whether the comparison's outcome `code` (cmpLess, cmpEqual, cmpGreater) fulfils its kind.
  bool CodeSatisfies(int code) const;
  // The outcome for an Integer field of a record against an Integer constant; false for any
  // other pair, which the general comparison decides.
  bool IntegerFieldWithConstant(int& code) const;
  // The Integer field's definition when the operands are an Integer field of a cursor and a
  // non-NULL Integer constant, both of four bytes or more; null otherwise.
  const TKRBFieldDef* IntegerOperandDef() const;
  TKRBExprNodeField* field_operand_ = nullptr;
  TKRBExprNodeConst* constant_operand_ = nullptr;
};

// NOT, AND, OR, IN and NOT IN lists, BETWEEN, LIKE, IS NULL and IS NOT NULL.
class TKRBExprNodeBoolean final : public TKRBExprNode {
 public:
  explicit TKRBExprNodeBoolean(std::uint8_t kind, bool case_insensitive = true, bool partial = false)
      : TKRBExprNode(kind, case_insensitive, partial) {}
  TKRBVariant& Evaluate() override;
  // An AND of nodes that each give their tests.
  bool AddIntegerTests(TKRBRecordIntegerTests& tests) override;
  std::uint8_t GetDataType() override { return aftBoolean; }

 protected:
  std::unique_ptr<TKRBExprNode> CopyNode() const override {
    return std::make_unique<TKRBExprNodeBoolean>(Kind, CaseInsensitive, Partial);
  }
};

// ISNULL(x) (one child: a truth value) and ISNULL(x, replacement).
class TKRBExprNodeIsNullFunction : public TKRBExprNode {
 public:
  TKRBExprNodeIsNullFunction() : TKRBExprNode(ekIsNullFunction) {}
  TKRBVariant& Evaluate() override;
  std::uint8_t GetDataType() override;
  std::int32_t GetDataSize() override;

  std::uint8_t FirstType = 0;
  std::uint8_t SecondType = 0;

 protected:
  std::unique_ptr<TKRBExprNode> CopyNode() const override;
};

// Runs the text of a sub-query for its node. The query component implements it; the
// expression hands the same runner to every sub-query node it parses.
class TKRBSubQueryRunner {
 public:
  virtual ~TKRBSubQueryRunner() = default;
  // Checks the text while the outer expression is parsed (raises its errors).
  virtual void Prepare(const std::string& sql_text) = 0;
  // The first column of every row of the result.
  virtual void Run(const std::string& sql_text, std::vector<std::unique_ptr<TKRBVariant>>& first_column) = 0;
};

// What LASTAUTOINC (functions_other.cpp) reads: the last autoincrement value of a table's field.
// The dataset components implement it on a read-only table component and register it
// (SetAutoincReaderFactory); the table is opened when the node is built, so a table or field
// that is missing fails the parse.
struct TKRBAutoincTarget {
  std::string SessionName;
  std::string DatabaseName;
  std::string TableName;
  std::string FieldName;
  bool InMemory = false;
};

class TKRBAutoincReader {
 public:
  virtual ~TKRBAutoincReader() = default;
  // The field's declared type.
  virtual std::uint8_t FieldType() const = 0;
  virtual std::int64_t LastValue() = 0;
};

using TKRBAutoincReaderFactory = std::unique_ptr<TKRBAutoincReader> (*)(const TKRBAutoincTarget& target);
void SetAutoincReaderFactory(TKRBAutoincReaderFactory factory);

// A scalar sub-query; its subclasses are IN and EXISTS. The text is rebuilt from tokens with
// every quote doubled, so a literal stays one literal. A result is held for one execution of
// the statement only (ResetForExecution forgets it), so new parameter values take effect.
class TKRBExprNodeSubQuery : public TKRBExprNode {
 public:
  TKRBExprNodeSubQuery(std::string sql_text, TKRBSubQueryRunner* runner, bool negated);
  TKRBVariant& Evaluate() override;
  void ResetForExecution() override {
    TKRBExprNode::ResetForExecution();
    Evaluated = false;
    ran_ahead_ = false;
    failed_ahead_ = nullptr;
  }
  void RunSubQueriesAhead() override;
  std::uint8_t GetDataType() override;

  std::string SQLText;
  TKRBSubQueryRunner* Runner;
  bool Negated;
  bool Evaluated = false;

 protected:
  std::unique_ptr<TKRBExprNode> CopyNode() const override { return CopyAs<TKRBExprNodeSubQuery>(); }
  // A node of class T with the text, runner and negation (the text was checked when this one
  // was built).
  template <class T>
  std::unique_ptr<TKRBExprNode> CopyAs() const {
    auto copy = std::make_unique<T>(SQLText, nullptr, Negated);
    copy->Runner = Runner;
    return copy;
  }
  // The rows of the run, made now unless RunSubQueriesAhead made them.
  void RunQuery();
  std::vector<std::unique_ptr<TKRBVariant>> rows_;

 private:
  bool ran_ahead_ = false;
  std::exception_ptr failed_ahead_;  // the error of a run ahead that failed
};

// value [NOT] IN (SELECT ...): the tested value is child 0. A NULL tested value is UNKNOWN. The
// rows are found by hashing when they are all of one kind with a canonical key (integers,
// texts, dates or times) and the tested value is of that kind too; otherwise by a binary search
// of the rows sorted by Compare. Neither scans the rows for each test.
class TKRBExprNodeSubQueryIN : public TKRBExprNodeSubQuery {
 public:
  using TKRBExprNodeSubQuery::TKRBExprNodeSubQuery;
  ~TKRBExprNodeSubQueryIN() override;
  TKRBVariant& Evaluate() override;
  std::uint8_t GetDataType() override { return aftBoolean; }

 protected:
  std::unique_ptr<TKRBExprNode> CopyNode() const override { return CopyAs<TKRBExprNodeSubQueryIN>(); }

 private:
  std::unique_ptr<TKRBRecordComparison> hashed_rows_;
  int hashed_kind_ = 0;
  bool sorted_ = false;
};

class TKRBExprNodeSubQueryExists : public TKRBExprNodeSubQuery {
 public:
  using TKRBExprNodeSubQuery::TKRBExprNodeSubQuery;
  TKRBVariant& Evaluate() override;
  std::uint8_t GetDataType() override { return aftBoolean; }

 protected:
  std::unique_ptr<TKRBExprNode> CopyNode() const override { return CopyAs<TKRBExprNodeSubQueryExists>(); }
};

// The arithmetic operators: "+", negation, "*", "/", MOD and the bit operators
// (functions_numbers.cpp).
class TKRBExprNodeArithmetic : public TKRBExprNode {
 public:
  explicit TKRBExprNodeArithmetic(std::uint8_t kind) : TKRBExprNode(kind) {}
  TKRBVariant& Evaluate() override;
  std::uint8_t GetDataType() override;

 protected:
  std::unique_ptr<TKRBExprNode> CopyNode() const override { return std::make_unique<TKRBExprNodeArithmetic>(Kind); }

 private:
  TKRBVariant& EvaluateArithmetic();
};

class TKRBExprNodeCast : public TKRBExprNode {
 public:
  TKRBExprNodeCast(std::unique_ptr<TKRBExprNode> operand, std::uint8_t target_type);
  TKRBVariant& Evaluate() override;
  std::uint8_t GetDataType() override { return TargetType; }

  std::uint8_t TargetType;

 protected:
  std::unique_ptr<TKRBExprNode> CopyNode() const override {
    return std::make_unique<TKRBExprNodeCast>(nullptr, TargetType);
  }
};

// The concatenation "||" (functions_text.cpp).
class TKRBExprNodeConcat : public TKRBExprNode {
 public:
  TKRBExprNodeConcat() : TKRBExprNode(ekConcat) {}
  TKRBVariant& Evaluate() override;
  std::int32_t GetDataSize() override;

 protected:
  std::unique_ptr<TKRBExprNode> CopyNode() const override { return std::make_unique<TKRBExprNodeConcat>(); }
};

template <class F>
decltype(auto) WithArithmeticErrors(F&& f) {
  try {
    return f();
  } catch (const rtl::EIntOverflow& e) {
    throw EKRBException("Arithmetic error: " + e.Message(), 30124);
  } catch (const rtl::ERangeError& e) {
    throw EKRBException("Arithmetic error: " + e.Message(), 30124);
  } catch (const rtl::EOverflow& e) {
    throw EKRBException("Arithmetic error: " + e.Message(), 30124);
  } catch (const rtl::EZeroDivide& e) {
    throw EKRBException("Arithmetic error: " + e.Message(), 30124);
  } catch (const rtl::EInvalidOp& e) {
    throw EKRBException("Arithmetic error: " + e.Message(), 30124);
  }
}

}  // namespace krb

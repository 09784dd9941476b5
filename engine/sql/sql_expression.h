// One parsed expression of the engine's SQL dialect: a tree of nodes under one root with the
// settings it was built with. It serves the statements (select lists, WHERE, HAVING, ON,
// values), the operators of a SELECT, the cursor's filters and Locate, and the storage layer's
// key lookups and index analysis (through the foundation's TKRBExpression interface).
//
// Entry points for the cursor (each replaces the tree):
//   expr.ParseFilter(cursor, "NAME = 'Mei*' AND ORT <> ''", case_insensitive, partial);
//   expr.InitLocate(cursor, {"NAME", "ORT"}, {&name, &ort}, case_insensitive, partial_key);
// then, per record: expr.SetRecordBuffer(buffer); expr.GetBooleanResult().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/expression.h"
#include "engine/sql/expression_node.h"
#include "engine/sql/lexer.h"

namespace krb {

class TKRBIndexPlanner;
class TKRBSQLParams;

// A (qualifier, field name) pair, as join fields are handed to the join.
struct TKRBFieldName {
  std::string TableName;
  std::string FieldName;
};

class TKRBSQLExpression : public TKRBExpression {
 public:
  TKRBSQLExpression();
  // Takes ownership of a ready tree (CreateWithRoot).
  explicit TKRBSQLExpression(std::unique_ptr<TKRBExprNode> root);
  ~TKRBSQLExpression() override;

  void Clear();
  // Copies the flags and the parameter values (not the tree: Root is left as it is).
  void AssignSettings(const TKRBSQLExpression& source);
  // A copy of the settings and the tree as parsed (TKRBExprNode::Clone) that shares the
  // parameters the expression reads; null when a node cannot be copied.
  std::unique_ptr<TKRBSQLExpression> Clone() const;

  // Reads a condition from the lexer's current token; the caller reads on where it stopped.
  void ParseCondition(TKRBLexer& lexer);
  // Reads a value; Root stays null when none can be read.
  void ParseValue(TKRBLexer& lexer);
  void ParseFilter(TKRBCursor* cursor, const std::string& text, bool case_insensitive,
                   bool partial_compare) override;
  void InitLocate(TKRBCursor* cursor, const std::vector<std::string>& field_names,
                  const std::vector<TKRBVariant*>& key_values, bool case_insensitive, bool partial_key) override;
  // `InitForeignKeyLookup(Cursor, SourceCursor, ...)`: does a referenced row exist?
  void InitForeignKeyLookup(TKRBCursor* parent_cursor, TKRBCursor* cursor, const TKRBIndexDef* primary_index,
                            const TKRBConstraintDefForeignKey* foreign_key) override;
  // `InitKeyLookup(Cursor, SourceCursor, ...)`: do referencing rows exist? The foreign key is
  // given by its action (columns and match option).
  void InitKeyLookup(TKRBCursor* child_cursor, TKRBCursor* parent_cursor, const TKRBIndexDef* primary_index,
                     const TKRBConstraintDefForeignKeyAction* action) override;
  // Adds a conjunct: appended to a root AND, else the root becomes AND [root, node].
  void AddCondition(std::unique_ptr<TKRBExprNode> node);

  // The root's value; NULL becomes FALSE unless keep_null. Null without a root. Inline: a
  // prepared statement's run asks each of its values once per row.
  TKRBVariant* Evaluate(bool keep_null) {
    if (!Root) return nullptr;
    TKRBVariant& v = Root->Evaluate();
    if (!keep_null && v.IsNull()) v.SetAsBoolean(false);
    return &v;
  }
  // NULL counts as FALSE; an empty expression raises 30110.
  bool GetBooleanResult() override;
  bool IsEmpty() const override { return Root == nullptr; }
  void SetRecordBuffer(const void* buffer) override;
  bool MatchesRecord(const void* buffer) override;
  bool IntegerTests(TKRBRecordIntegerTests& tests) override { return Root != nullptr && Root->AddIntegerTests(tests); }
  void BindToCursor(TKRBCursor* cursor);
  void BindToOperator(TKRBExprOperator* op);
  std::uint8_t GetDataType();
  std::int32_t GetDataSize();
  std::int32_t GetSecondarySize();
  bool ContainsAggregate();
  bool ContainsCountAll();
  bool IsCountAll() const { return Root != nullptr && Root->Kind == ekCountAll; }
  void InitAggregates();
  void AccumulateAggregates(std::int64_t row_count);
  void SelectAggregateGroup(std::size_t group);
  bool IsField() const;
  bool IsConstant() const;
  bool IsNullConstant() const;
  void GetFieldName(std::string& table_name, std::string& field_name) const;
  void CollectParameterConstants(std::vector<TKRBExprNodeConst*>& list);
  void ValidateFields();
  // A new execution of the statement: sub-queries run again with the current parameters.
  void ResetForExecution() {
    if (Root) Root->ResetForExecution();
  }
  // Runs the sub-queries before the expression becomes a cursor's filter (TKRBExprNode).
  void RunSubQueriesAhead();

  // Push-down. Moves every conjunct that depends only on an operator of the subtree to that
  // operator's condition, the deepest first, the left input before the right; a full outer
  // join passes nothing down, a left outer join only to its left input, a right outer join
  // only to its right; with no_descend only the operator itself takes conjuncts.
  void SplitForOperators(TKRBExprOperator* op, bool no_descend);
  // Takes out every equality of a field of `left` with a field of `right` as a pair of join
  // fields (first operand into first_fields, in the order written); the number of pairs.
  std::int32_t ExtractJoinFields(TKRBExprOperator* left, TKRBExprOperator* right,
                                 std::vector<TKRBFieldName>& first_fields, std::vector<TKRBFieldName>& second_fields);
  // Takes out the conjuncts that belong to the table operator as a new expression bound to its
  // table's cursor (a live filter); null when none.
  std::unique_ptr<TKRBSQLExpression> ExtractTableCondition(TKRBExprOperator* table_operator);

  // `HasOverlongTextEquality`.
  bool HasImpossibleEquality() const override;
  // `ExtractScanConditions`.
  void AnalyseForIndexes(const TKRBIndexDefs& index_defs, TKRBScanSearchConditionArray& conditions,
                         TKRBScanAnalysisList& list) override;
  void RestoreComparison(TKRBExpressionNode* comparison) override;
  bool UniqueKeyEquality(const TKRBIndexDefs& index_defs, TKRBScanSearchCondition& condition) override;

  TKRBLexer* Lexer = nullptr;
  // The parser's current token (read in place while the expression is parsed).
  TKRBCurrentToken Token;
  TKRBCursor* Cursor = nullptr;
  // The tree. Its shape changes only through this class's operations, which tell the record
  // hand-over (SetRecordBuffer) to look for the field nodes again.
  std::unique_ptr<TKRBExprNode> Root;
  bool CaseInsensitive = false;
  bool PartialCompare = false;
  bool NullsDistinct = true;
  bool InMemory = false;
  std::string DatabaseName;
  std::string SessionName;
  // The statement's parameters (not owned), or this expression's own copy.
  const TKRBSQLParams* Params = nullptr;
  std::unique_ptr<TKRBSQLParams> OwnParams;
  // Runs sub-queries (not owned); the query component sets it before parsing.
  TKRBSubQueryRunner* SubQueryRunner = nullptr;

 private:
  friend class TKRBExpressionParser;
  friend class TKRBIndexPlanner;
  // The children of a root AND, or the root itself.
  std::vector<TKRBExprNode*> Conjuncts() const;
  void FlattenRootAnd();
  // Removes a conjunct from the tree without freeing it.
  std::unique_ptr<TKRBExprNode> TakeConjunct(TKRBExprNode* node, int error_code);

  // Plans the index use of the conjuncts and keeps their plan, keys and lent comparisons; made
  // by the first analysis.
  std::unique_ptr<TKRBIndexPlanner> planner_;

  // The field nodes of the tree: SetRecordBuffer, which a filter calls for every record it
  // reads, hands the buffer to them without walking the tree. Found again after every change of
  // the tree's shape, and whenever the root or its children are not the ones they were found under.
  void ForgetFieldNodes() { fields_root_ = nullptr; }
  void FindFieldNodes();
  std::vector<TKRBExprNodeField*> field_nodes_;
  const TKRBExprNode* fields_root_ = nullptr;
  std::vector<const TKRBExprNode*> fields_top_;
};

// The declared field type of an SQL type name (one of the 58 of the type table), 0 when none;
// and the first SQL name of a declared type, "" when none.
std::uint8_t FieldTypeFromSQLName(const std::string& name);
std::string GetFieldTypeSQLName(std::uint8_t type);
// The ";"-separated pieces of text, trimmed and upper-cased.
std::vector<std::string> SplitLocateFieldNames(const std::string& text);

// Makes this subsystem's expressions the ones the storage layer builds (NewExpression).
void RegisterSQLExpressions();

}  // namespace krb

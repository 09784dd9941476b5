/*
 * Parses one SELECT statement and builds the tree of operators that runs it. The constructor reads
 * the text clause by clause into the statement's fields; each parsing step starts on its clause's
 * current token and stops on the first token it does not use. BuildAlgebraTree later turns the
 * table references into table and join operators, moves conditions to where they can be tested,
 * and puts grouping, select list and order on top. It works on copies of the parsed expressions,
 * so that one parse can serve several runs; where no copy is made, ParseIntact is cleared.
 */
#include "engine/sql/sql_select.h"

#include <algorithm>

#include "engine/base/krb_exception.h"
#include "engine/foundation/value_text.h"
#include "engine/sql/group_operator.h"
#include "engine/sql/join_operator.h"
#include "engine/sql/sql_ao_expression.h"
#include "engine/sql/table_operator.h"

namespace krb {

namespace {

const char* const kUnexpectedToken = "Unexpected token '%s' found at line %d, column %d";
const char* const kTableNameExpected = "Table name expected, but '%s' found at line %d, column %d";
const char* const kPseudonymExpected = "Field pseudonym expected, but '%s' found at line %d, column %d";

// The value of an integer token (TOP, ORDER BY column numbers); a text that is no integer of 32
// bits (a parameter's value, too many digits) raises `code`.
std::int32_t TokenInteger(const TToken& token, int code) {
  std::int32_t value = 0;
  if (!valuetext::TryTextToInt32(token.Text, value))
    RaiseAtToken("Integer expected, but '%s' found at line %d, column %d", token, code);
  return value;
}

// A token as it is written again in the rebuilt text of a sub-query.
std::string TokenText(const TToken& token) {
  // The token's text comes without its delimiters, so they are put back here. Otherwise a quoted
  // string would be read as a name when the rebuilt text is parsed.
  switch (token.Kind) {
    case tktQuotedString: {
      std::string text = "'";
      // An inner quote is doubled again: the text O'B is written as 'O''B'.
      for (char c : token.Text) text += c == '\'' ? std::string("''") : std::string(1, c);
      return text + "'";
    }
    case tktBracketedString: return "[" + token.Text + "]";
    case tktBackQuotedString: return "`" + token.Text + "`";
    case tktParameter: return ":" + token.Text;
    default: return token.Text;
  }
}

}  // namespace

// Turns this reference into a join in place: its former content moves into a new left operand, and
// `right` becomes the other one. The caller's pointer stays the top of the tree, so repeated calls
// for a, b and c give ((a, b), c).
void TKRBTableReference::MakeJoin(std::unique_ptr<TKRBTableReference> right, TKRBJoinKind join_kind,
                                  std::unique_ptr<TKRBAOExpression> on_condition,
                                  std::vector<std::string> using_columns, bool natural) {
  auto left = std::make_unique<TKRBTableReference>();
  left->Kind = Kind;
  left->SessionName = SessionName;
  left->DatabaseName = DatabaseName;
  left->TableName = TableName;
  left->SubQuerySQL = std::move(SubQuerySQL);
  left->Alias = std::move(Alias);
  left->InMemory = InMemory;
  left->Natural = Natural;
  // This node may be a join already, so its join kind, operands and conditions must move down with
  // it before they are overwritten below.
  left->JoinKind = JoinKind;
  left->Left = std::move(Left);
  left->Right = std::move(Right);
  left->UsingColumns = std::move(UsingColumns);
  left->OnCondition = std::move(OnCondition);
  Kind = kJoin;
  // A moved-from string has no guaranteed content, so both are emptied explicitly.
  SubQuerySQL.clear();
  Alias.clear();
  Left = std::move(left);
  Right = std::move(right);
  JoinKind = join_kind;
  OnCondition = std::move(on_condition);
  UsingColumns = std::move(using_columns);
  Natural = natural;
}

// Parsing happens during construction, so a syntax error leaves no half-read statement behind.
// RequestLive is handed to the table operators when the tree is built.
TKRBSQLSelect::TKRBSQLSelect(TKRBLexer& lexer, TKRBSQLQueryContext& query) : TKRBSQLCursorCommand(lexer, query) {
  RequestLive = query.RequestLive();
  Parse();
}

namespace {

// A field reference without qualifier that names the alias of a plain field of the select list
// reads that field (the last such item wins).
void ResolveSelectListAliases(TKRBExprNode& node, const std::vector<TKRBSelectListItem>& items) {
  if (auto* field = AsFieldNode(&node); field != nullptr && field->TableName.empty()) {
    const TKRBSelectListItem* match = nullptr;
    // There is no early exit: with SELECT A AS X, B AS X a condition on X reads B. Expressions and
    // T.* items are passed over, as they have no single field name to put in.
    for (const TKRBSelectListItem& item : items)
      if (!item.IsExpression && !item.IsAllFields && !item.Alias.empty() && SameName(item.Alias, field->FieldName))
        match = &item;
    // The new name is not looked up again. With SELECT A AS B, B AS A, a condition on B reads A
    // and does not turn back into B.
    if (match != nullptr) {
      field->FieldName = match->FieldName;
      field->TableName = match->TableName;
    }
  }
  for (const auto& child : node.Children) ResolveSelectListAliases(*child, items);
}

}  // namespace

// Reads a condition from the current token on, for WHERE, HAVING and ON alike. The select list
// stands before all three in the text, so its aliases are complete by now.
std::unique_ptr<TKRBAOExpression> TKRBSQLSelect::ParseConditionHere() {
  std::unique_ptr<TKRBAOExpression> condition = Query->Expressions().ParseCondition(*Lexer);
  // The expression reader moves the lexer on its own, so the current token has to be fetched again
  // before the next clause is tested.
  GetToken();
  if (!SelectAll && condition != nullptr)
    if (TKRBSQLExpression* sql = TKRBSQLAOExpression::Of(condition.get()); sql != nullptr && sql->Root != nullptr)
      ResolveSelectListAliases(*sql->Root, SelectList);
  return condition;
}

// Reads the clauses in one fixed order, each tested once at its place. The select list must come
// before the conditions because they resolve its aliases.
void TKRBSQLSelect::Parse() {
  if (!GetToken()) RaiseEngineError("Blank SQL command", 30155);
  if (!AtKeyword(kw::Select)) RaiseAtToken("SQL token expected, but '%s' found at line %d, column %d", Token(), 30156);
  NextToken();
  if (AtKeyword(kw::All)) {
    NextToken();
  } else if (AtKeyword(kw::Distinct)) {
    Distinct = true;
    NextToken();
  }
  // The count comes first and the first row second: TOP 10, 21 sets TopCount to 10 and TopFirstRow
  // to 21. Without the comma TopFirstRow keeps its initial value.
  if (AtKeyword(kw::Top)) {
    ExpectNextToken({tktInt}, 30158, "Integer expected, but '%s' found at line %d, column %d");
    TopCount = TokenInteger(Token(), 30158);
    if (NextToken() && Token().Kind == tktComma) {
      ExpectNextToken({tktInt}, 30159, "Integer expected, but '%s' found at line %d, column %d");
      TopFirstRow = TokenInteger(Token(), 30159);
      NextToken();
    }
  }
  ParseSelectList();
  if (AtKeyword(kw::Into)) {
    ExpectNextToken(kNameOrKeywordKinds, 30165, kTableNameExpected);
    // The name lands in the statement's general table fields. It is moved to the INTO fields and
    // the general ones are cleared, so that the target is not taken for a table being read.
    ParseTableName();
    IntoTableName = TableName;
    IntoDatabaseName = DatabaseName;
    IntoInMemory = InMemory;
    TableName.clear();
    DatabaseName.clear();
    InMemory = false;
  }
  ParseFrom();
  // An INTO that follows the tables gets its own error with its position.
  if (AtKeyword(kw::Into))
    RaiseEngineError("INTO clause should be before FROM, line %d, column %d",
                     {static_cast<int>(Token().Line), static_cast<int>(Token().Column)}, 11337);
  if (AtKeyword(kw::Where)) {
    NextToken();
    WhereCondition = ParseConditionHere();
  }
  if (AtKeyword(kw::Group)) {
    if (!NextToken() || !AtKeyword(kw::By)) RaiseTokenExpected("BY", Token(), 30185);
    // Each item must be a single field reference: [qualifier "."] name.
    bool after_comma = false;
    // On entry to each round the current token is BY or a comma, so the round begins by stepping
    // to the item. The flag picks the error: 10409 for a missing first field, 10410 for one
    // missing after a comma.
    do {
      if (!NextToken() || !IsTokenKindIn(Token().Kind, kNameOrKeywordKinds))
        RaiseAtToken(after_comma ? "Unexpected token '%s' found at line %d, column %d"
                                 : "Field name expected, but '%s' found at line %d, column %d",
                     Token(), after_comma ? 10410 : 10409);
      after_comma = true;
      std::string table, field = Token().Text;
      // Peeking leaves a plain name as the current token, so the loop's own NextToken finds the
      // comma. For T.A the first name turns out to be the qualifier and the second becomes the
      // field.
      const TToken& after = Lexer->PeekNext();
      if (after.Kind == tktDot) {
        NextToken();
        if (!NextToken() || !IsTokenKindIn(Token().Kind, kNameOrKeywordKinds))
          RaiseAtToken("Field name expected, but '%s' found at line %d, column %d", Token(), 10409);
        table = field;
        field = Token().Text;
      }
      GroupByFields.Add(table, field);
    } while (NextToken() && Token().Kind == tktComma);
  }
  if (AtKeyword(kw::Having)) {
    NextToken();
    HavingCondition = ParseConditionHere();
  }
  if (AtKeyword(kw::Order)) ParseOrderBy();
}

// Fills SelectList, or sets SelectAll and leaves the list empty for a lone star. The token kind is
// tested with the text so that a quoted or bracketed * still counts as a name. Nothing can follow
// the lone star: SELECT *, A fails at the comma, where FROM is expected.
void TKRBSQLSelect::ParseSelectList() {
  if (Token().Text == "*" && Token().Kind == tktString) {
    SelectAll = true;
    NextToken();
    return;
  }
  for (;;) {
    TKRBSelectListItem item;
    if (IsTokenKindIn(Token().Kind, kNameOrKeywordKinds) && Lexer->PeekNext().Kind == tktDot) {
      // Telling T.* from T.A takes a look two tokens ahead. The pointer is null when the text ends
      // before that.
      const TToken* probe = Lexer->TokenAt(Lexer->GetPosition() + 2);
      if (probe != nullptr && probe->Text == "*" && probe->Kind == tktString) {
        item.TableName = Token().Text;
        item.IsAllFields = true;
        item.FieldName = "*";
        // Steps over the qualifier, the dot and the star.
        NextToken();
        NextToken();
        NextToken();
      }
    }
    if (!item.IsAllFields) {
      const TToken& start = Token();
      std::unique_ptr<TKRBAOExpression> expression = Query->Expressions().ParseValue(*Lexer);
      GetToken();
      if (expression == nullptr)
        RaiseAtToken("Expression expected, but '%s' found at line %d, column %d", start, 30160);
      // A plain field is kept by its names alone and its expression is dropped. This is what lets
      // conditions refer to it by alias; other items keep their expression.
      if (expression->IsField()) {
        expression->GetFieldName(item.TableName, item.FieldName);
      } else {
        item.IsExpression = true;
        item.Expression = std::move(expression);
      }
      if (AtKeyword(kw::As)) {
        ExpectNextToken(kNameKinds, 30162, kPseudonymExpected);
        item.Alias = Token().Text;
        NextToken();
      } else if (IsTokenKindIn(Token().Kind, kNameKinds) && Token().Text != "*") {
        // An alias may also stand without AS. The test for "*" is needed because a star has the
        // kind of an ordinary name.
        item.Alias = Token().Text;
        NextToken();
      }
    }
    SelectList.push_back(std::move(item));
    if (Token().Kind != tktComma) break;
    NextToken();
  }
}

// Items separated by commas stay separate entries of From; BuildAlgebraTree joins them later with
// the help of WHERE. Explicit joins are folded into one entry by ParseTableReference.
void TKRBSQLSelect::ParseFrom() {
  if (!AtKeyword(kw::From)) RaiseTokenExpected("FROM", Token(), 30184);
  const TTokenKinds first_kinds = {tktString, tktQuotedString, tktBracketedString, tktBackQuotedString,
                                   tktReservedWord, tktLeftParenthesis};
  ExpectNextToken(first_kinds, 30180, kTableNameExpected);
  std::unique_ptr<TKRBTableReference> reference = ParseTableReference();
  if (reference == nullptr) RaiseAtToken(kTableNameExpected, Token(), 30183);
  From.push_back(std::move(reference));
  while (Token().Kind == tktComma) {
    ExpectNextToken(first_kinds, 30181, kTableNameExpected);
    reference = ParseTableReference();
    if (reference == nullptr) RaiseAtToken(kTableNameExpected, Token(), 30182);
    From.push_back(std::move(reference));
  }
}

// Reads one table and all joins chained to it. Each round wraps what has been read so far as the
// left operand, so a LEFT JOIN b JOIN c is an inner join of (a LEFT JOIN b) with c.
std::unique_ptr<TKRBTableReference> TKRBSQLSelect::ParseTableReference() {
  std::unique_ptr<TKRBTableReference> reference = ParseTablePrimary();
  if (reference == nullptr) return nullptr;
  while (HasToken()) {
    TKRBJoinKind kind = TKRBTableReference::kInner;
    bool natural = false;
    // Set once a word that belongs to a join has been read. From then on a missing JOIN is an
    // error; before that, it just means that the reference ends here.
    bool announced = false;
    if (AtKeyword(kw::Cross)) {
      // CROSS takes neither NATURAL nor OUTER: this branch expects JOIN next.
      kind = TKRBTableReference::kCross;
      announced = true;
      ExpectNextToken({tktReservedWord}, 30168, kUnexpectedToken);
    } else {
      if (AtKeyword(kw::Natural)) {
        natural = announced = true;
        ExpectNextToken({tktReservedWord}, 30169, kUnexpectedToken);
      }
      // Each keyword goes with its join kind and the error code for a wrong token after it. With
      // none of them the kind stays inner, so a bare JOIN is an inner join.
      const std::pair<std::int16_t, std::pair<TKRBJoinKind, int>> kinds[] = {
          {kw::Inner, {TKRBTableReference::kInner, 30170}},
          {kw::Left, {TKRBTableReference::kLeft, 30171}},
          {kw::Right, {TKRBTableReference::kRight, 30172}},
          {kw::Full, {TKRBTableReference::kFull, 30173}}};
      for (const auto& [id, what] : kinds) {
        if (!AtKeyword(id)) continue;
        kind = what.first;
        announced = true;
        ExpectNextToken({tktReservedWord}, what.second, kUnexpectedToken);
        break;
      }
      // OUTER does not alter the kind: LEFT OUTER JOIN and LEFT JOIN give the same reference.
      if (AtKeyword(kw::Outer)) {
        announced = true;
        ExpectNextToken({tktReservedWord}, 30174, kUnexpectedToken);
      }
    }
    if (!AtKeyword(kw::Join)) {
      if (announced) RaiseTokenExpected("JOIN", Token(), 30175);
      break;
    }
    NextToken();
    // The right operand is a single table, sub-query or parenthesised group, not a whole chain. A
    // chain read here would group the joins to the right instead of the left.
    std::unique_ptr<TKRBTableReference> right = ParseTablePrimary();
    if (right == nullptr) RaiseAtToken(kTableNameExpected, Token(), 30176);
    std::unique_ptr<TKRBAOExpression> on;
    std::vector<std::string> using_columns;
    if (AtKeyword(kw::On)) {
      NextToken();
      on = ParseConditionHere();
    } else if (AtKeyword(kw::Using)) {
      if (!NextToken() || Token().Kind != tktLeftParenthesis) RaiseTokenExpected("(", Token(), 30167);
      NextToken();
      ParseNameList(using_columns);
      if (Token().Kind == tktRightParenthesis) NextToken();
    }
    reference->MakeJoin(std::move(right), kind, std::move(on), std::move(using_columns), natural);
  }
  return reference;
}

// Reads a named table, a sub-query in parentheses or a parenthesised group of joins. It returns
// null when the token starts none of these, and the caller raises the error with the code for its
// own place.
std::unique_ptr<TKRBTableReference> TKRBSQLSelect::ParseTablePrimary() {
  if (IsTokenKindIn(Token().Kind, kNameOrKeywordKinds)) {
    auto reference = std::make_unique<TKRBTableReference>();
    // The MEMORY word overrides the query's own database and in-memory setting for this table
    // alone.
    if (AtKeyword(kw::Memory)) {
      reference->InMemory = true;
      reference->DatabaseName = "MEMORY";
      ExpectNextToken(kNameKinds, 30230, kTableNameExpected);
    } else {
      reference->InMemory = Query->InMemory();
      reference->DatabaseName = Query->DatabaseName();
    }
    reference->TableName = Token().Text;
    // The first name is taken for the table until a dot and another name follow: Db.T is first
    // read as table Db, which then becomes the database of table T. The peek leaves the dot unread
    // when no name stands behind it.
    if (NextToken() && Token().Kind == tktDot) {
      const TToken& after = Lexer->PeekNext();
      if (IsTokenKindIn(after.Kind, kNameKinds)) {
        NextToken();
        reference->DatabaseName = reference->TableName;
        reference->TableName = Token().Text;
        NextToken();
      }
    }
    if (AtKeyword(kw::As)) {
      ExpectNextToken(kNameKinds, 30177, kPseudonymExpected);
      reference->Alias = Token().Text;
      NextToken();
    } else if (IsTokenKindIn(Token().Kind, kNameKinds)) {
      reference->Alias = Token().Text;
      NextToken();
    }
    if (AtKeyword(kw::Password)) {
      // Passwords in SQL text are not taken: the text would carry the secret in the clear. The
      // message never repeats it.
      RaiseEngineError("PASSWORD clause is not supported, line %d, column %d",
                       {static_cast<int>(Token().Line), static_cast<int>(Token().Column)}, 30178);
    }
    // The query's session applies to tables of the query's own database. This has to wait until
    // the qualifier is read, as Db.T may have changed the database.
    if (!Query->SessionName().empty() && Query->DatabaseName() == reference->DatabaseName)
      reference->SessionName = Query->SessionName();
    return reference;
  }
  if (Token().Kind != tktLeftParenthesis) return nullptr;
  const TToken& after = Lexer->PeekNext();
  // SELECT after the parenthesis means a sub-query; anything else is read as a group of joins.
  if (after.Kind == tktReservedWord && after.KeywordID == kw::Select) {
    auto reference = std::make_unique<TKRBTableReference>();
    reference->Kind = TKRBTableReference::kSubQuery;
    reference->DatabaseName = Query->DatabaseName();
    reference->SessionName = Query->SessionName();
    reference->InMemory = Query->InMemory();
    ParseSubQueryText(*reference);
    return reference;
  }
  NextToken();
  // The recursion reads a whole chain, so a JOIN (b JOIN c) keeps b and c together as one right
  // operand.
  std::unique_ptr<TKRBTableReference> reference = ParseTableReference();
  if (reference == nullptr) RaiseAtToken("Field name expected, but '%s' found at line %d, column %d", Token(), 30179);
  if (Token().Kind == tktRightParenthesis) NextToken();
  return reference;
}

// Must be called on the opening parenthesis with SELECT next. The sub-query is not parsed here:
// its tokens are written out again, separated by blanks, up to the matching parenthesis, and kept
// as text for the table operator.
void TKRBSQLSelect::ParseSubQueryText(TKRBTableReference& reference) {
  NextToken();  // SELECT
  std::string text = "SELECT";
  int depth = 1;
  bool first = true;
  for (;;) {
    const TToken& last = Token();
    if (!NextToken()) {
      if (first) RaiseEngineError("Error parsing sub-query - invalid SQL statement: \r\n%s", {text}, 11656);
      RaiseEngineError("Missing symbol ')' at line %d, column %d",
                       {static_cast<int>(last.Line), static_cast<int>(last.Column)}, 11657);
    }
    first = false;
    // Inner parentheses are counted and written along. In (SELECT A FROM (SELECT B FROM t)) the
    // depth goes 1, 2, 1, 0, and the last one ends the text without being part of it.
    if (Token().Kind == tktLeftParenthesis) ++depth;
    if (Token().Kind == tktRightParenthesis && --depth == 0) break;
    text += " " + TokenText(Token());
  }
  const TToken& close = Token();
  // The command has to go on after the closing parenthesis; a text that ends there raises 11658.
  if (!NextToken())
    RaiseEngineError("Missing symbol ')' at line %d, column %d",
                     {static_cast<int>(close.Line), static_cast<int>(close.Column)}, 11658);
  reference.SubQuerySQL = text;
  if (AtKeyword(kw::As)) {
    ExpectNextToken(kNameKinds, 11659, kPseudonymExpected, 11659);
    reference.Alias = Token().Text;
    NextToken();
  } else if (IsTokenKindIn(Token().Kind, kNameKinds)) {
    reference.Alias = Token().Text;
    NextToken();
  }
}

// Reads either INDEX and one index name, which ends the clause, or a list of sort items. An item
// is a column number or a field name, then an optional direction, then an optional NOCASE, in that
// order.
void TKRBSQLSelect::ParseOrderBy() {
  if (!NextToken() || !AtKeyword(kw::By)) RaiseTokenExpected("BY", Token(), 30188);
  NextToken();
  if (AtKeyword(kw::Index)) {
    ExpectNextToken(kNameOrKeywordKinds, 11244, kUnexpectedToken);
    OrderByIndexName = Token().Text;
    NextToken();
    return;
  }
  const TTokenKinds item_kinds = {tktString, tktQuotedString, tktBracketedString, tktBackQuotedString,
                                  tktReservedWord, tktInt};
  if (!IsTokenKindIn(Token().Kind, item_kinds))
    RaiseAtToken("Field name expected, but '%s' found at line %d, column %d", Token(), 30187);
  for (;;) {
    TKRBSortSpecification spec;
    if (Token().Kind == tktInt) {
      spec.ColumnNumber = TokenInteger(Token(), 30187);
    } else {
      spec.FieldName = Token().Text;
    }
    if (NextToken() && Token().Kind == tktDot) {
      ExpectNextToken(kNameOrKeywordKinds, 30186, kUnexpectedToken);
      // A dot shows that the first part was a qualifier, even if it was read as a number: 7
      // followed by .A gives table "7" and field A. The column number goes back to -1 so that the
      // item is no longer taken as a position.
      spec.TableName = spec.ColumnNumber >= 0 ? std::to_string(spec.ColumnNumber) : spec.FieldName;
      spec.ColumnNumber = -1;
      spec.FieldName = Token().Text;
      NextToken();
    }
    if (AtKeyword(kw::Asc)) {
      NextToken();
    } else if (AtKeyword(kw::Desc)) {
      spec.Descending = true;
      NextToken();
    }
    if (AtKeyword(kw::NoCase)) {
      spec.NoCase = true;
      NextToken();
    }
    SortSpecifications.push_back(std::move(spec));
    if (Token().Kind != tktComma) break;
    ExpectNextToken(item_kinds, 30189, kUnexpectedToken);
  }
}

namespace {

// The name that qualifies a join operand's columns: its alias, else its table name; empty for
// a join (its columns are found unqualified).
std::string QualifierOf(const TKRBTableReference& reference) {
  if (reference.Kind == TKRBTableReference::kJoin) return {};
  return reference.Alias.empty() ? reference.TableName : reference.Alias;
}

// The push-down's picture of an operator tree: each view stands for one operator, reports its
// join kind and inputs, and keeps the conjuncts the push-down hands it as the operator's
// condition.
class TKRBPushDownView : public TKRBExprOperator {
 public:
  // Builds a view for each operator below this one as well, so the view has the shape of the tree.
  // It holds references and owns no operator: the tree must outlive it and keep its shape
  // meanwhile.
  explicit TKRBPushDownView(TKRBAO& op) : op_(op) {
    if (op.Left != nullptr) left_ = std::make_unique<TKRBPushDownView>(*op.Left);
    if (op.Right != nullptr) right_ = std::make_unique<TKRBPushDownView>(*op.Right);
  }
  std::vector<std::int32_t> FindField(const std::string& table_name, const std::string& field_name, bool by_qualifier,
                                      bool collect) override {
    return op_.FindField(table_name, field_name, by_qualifier, collect);
  }
  void GetFieldValue(std::int32_t column, TKRBVariant& value) override { op_.GetFieldValue(column, value); }
  std::uint8_t ColumnDataType(std::int32_t column) override { return op_.ColumnDataType(column); }
  std::int32_t ColumnDataSize(std::int32_t column) override { return op_.ColumnDataSize(column); }
  TKRBExprOperator* LeftInput() override { return left_.get(); }
  TKRBExprOperator* RightInput() override { return right_.get(); }
  std::optional<TKRBJoinKind> JoinKind() const override {
    // An operator that is no join reports no kind, which sets it apart from an inner join.
    const auto* join = dynamic_cast<const TKRBAOJoin*>(&op_);
    if (join == nullptr) return std::nullopt;
    return join->Kind;
  }
  TKRBSQLExpression* Condition() override { return TKRBSQLAOExpression::Of(op_.Condition.get()); }
  void SetCondition(std::unique_ptr<TKRBSQLExpression> condition) override {
    // A null condition clears the one the operator had. Others are wrapped, because operators hold
    // the general expression type and not the parsed SQL form.
    if (condition == nullptr)
      op_.SetCondition(std::shared_ptr<TKRBAOExpression>());
    else
      op_.SetCondition(std::make_shared<TKRBSQLAOExpression>(std::move(condition)));
  }

 private:
  TKRBAO& op_;
  std::unique_ptr<TKRBPushDownView> left_;
  std::unique_ptr<TKRBPushDownView> right_;
};

// Entries with the same index form one pair, so `second` needs at least as many entries as
// `first`. The pairs are appended, and those already in the lists stay.
void AddPairs(const std::vector<TKRBFieldName>& first, const std::vector<TKRBFieldName>& second, TKRBFields& a,
              TKRBFields& b) {
  for (std::size_t i = 0; i < first.size(); ++i) {
    a.Add(first[i].TableName, first[i].FieldName);
    b.Add(second[i].TableName, second[i].FieldName);
  }
}

}  // namespace

std::unique_ptr<TKRBAO> TKRBSQLSelect::JoinOperators(std::unique_ptr<TKRBAO> left, std::unique_ptr<TKRBAO> right,
                                                     TKRBJoinKind kind, bool natural, TKRBFields& first,
                                                     TKRBFields& second, std::shared_ptr<TKRBAOExpression> residual) {
  // An inner join over no key pair is a cross join whose ON condition filters the pairs.
  if (kind == TKRBTableReference::kInner && !natural && first.Count() == 0) kind = TKRBTableReference::kCross;
  auto join = std::make_unique<TKRBAOJoin>(Query->DataSets(), std::move(left), std::move(right), kind, natural,
                                           &first, &second);
  // The residual is what is left of ON once its key pairs are taken out. A cross join can test it
  // as an ordinary condition on its rows. On an outer join that would also filter the
  // NULL-extended rows, so there it goes in as part of the match.
  if (residual != nullptr) {
    if (kind == TKRBTableReference::kCross)
      join->SetCondition(std::move(residual));
    else
      join->SetOnResidual(std::move(residual));
  }
  return join;
}

// Gives the tree an expression it may change. A statement that runs once skips the copy, and if
// Clone yields nothing the original is used; both cases clear ParseIntact. The original is then
// shared between the statement and the tree.
std::shared_ptr<TKRBAOExpression> TKRBSQLSelect::CopyForTree(const std::shared_ptr<TKRBAOExpression>& parsed) {
  if (parsed == nullptr) return nullptr;
  if (!RunsOnce)
    if (std::shared_ptr<TKRBAOExpression> copy = parsed->Clone()) return copy;
  // The tree takes the statement's own expression apart: the statement is parsed again.
  ParseIntact = false;
  return parsed;
}

// Same rule for an expression the statement owns alone. Without a copy, ownership passes to the
// tree and `parsed` is null afterwards, so a caller must test it before this call.
std::shared_ptr<TKRBAOExpression> TKRBSQLSelect::CopyForTree(std::unique_ptr<TKRBAOExpression>& parsed) {
  if (parsed == nullptr) return nullptr;
  if (!RunsOnce)
    if (std::shared_ptr<TKRBAOExpression> copy = parsed->Clone()) return copy;
  ParseIntact = false;
  return std::shared_ptr<TKRBAOExpression>(std::move(parsed));
}

// Builds the operators for one reference from the leaves up. Both inputs must exist before the
// join, since its key fields are looked up in them. `where` is shared by the whole recursion and
// shrinks as joins take equalities out of it.
std::unique_ptr<TKRBAO> TKRBSQLSelect::BuildOperator(TKRBTableReference& reference, TKRBAOExpression* where) {
  if (reference.Kind != TKRBTableReference::kJoin) {
    const std::string database = reference.DatabaseName.empty() ? Query->DatabaseName() : reference.DatabaseName;
    return std::make_unique<TKRBAOTable>(Query->DataSets(), database, reference.SessionName, reference.TableName,
                                         reference.Alias, reference.SubQuerySQL, reference.InMemory, RequestLive);
  }
  std::unique_ptr<TKRBAO> left = BuildOperator(*reference.Left, where);
  std::unique_ptr<TKRBAO> right = BuildOperator(*reference.Right, where);
  TKRBFields first, second;
  std::shared_ptr<TKRBAOExpression> residual;
  const TKRBJoinKind kind = reference.JoinKind;
  // A natural join hands over its flag and no pairs, and a cross join has no pairs at all.
  if (!reference.Natural && kind != TKRBTableReference::kCross) {
    if (!reference.UsingColumns.empty()) {
      // USING (Id) between a and b pairs a.Id with b.Id.
      for (const std::string& column : reference.UsingColumns) {
        first.Add(QualifierOf(*reference.Left), column);
        second.Add(QualifierOf(*reference.Right), column);
      }
    } else {
      std::vector<TKRBFieldName> a, b;
      std::shared_ptr<TKRBAOExpression> on = CopyForTree(reference.OnCondition);
      if (TKRBSQLExpression* parsed_on = TKRBSQLAOExpression::Of(on.get())) {
        // Moves the field equalities between the two inputs from ON into the key lists. With a.Id
        // = b.Id AND a.N > 5, the first part becomes a pair and the second stays in Root as the
        // residual; a null Root means that nothing is left to test.
        parsed_on->ExtractJoinFields(left.get(), right.get(), a, b);
        if (parsed_on->Root != nullptr) residual = std::move(on);
      } else if (on != nullptr) {
        // An expression without the parsed SQL form cannot be taken apart, so all of it becomes
        // the residual.
        residual = std::move(on);
      }
      // WHERE equalities join an inner join only: for an outer join they filter its result.
      if (kind == TKRBTableReference::kInner)
        if (TKRBSQLExpression* parsed_where = TKRBSQLAOExpression::Of(where))
          parsed_where->ExtractJoinFields(left.get(), right.get(), a, b);
      AddPairs(a, b, first, second);
    }
  }
  return JoinOperators(std::move(left), std::move(right), kind, reference.Natural, first, second,
                       std::move(residual));
}

// The order of the steps matters: joins take their equalities out of WHERE first, the rest of
// WHERE is pushed down, and only then is grouping put on top. Select list, HAVING and order are
// set on the operator that is the root by then.
std::unique_ptr<TKRBAO> TKRBSQLSelect::BuildAlgebraTree() {
  // HAVING without GROUP BY: a select list of aggregates only makes the whole input one group;
  // with anything else there is no group for the condition to test.
  if (HavingCondition != nullptr && GroupByFields.Count() == 0) {
    const bool only_aggregates =
        !SelectAll && std::all_of(SelectList.begin(), SelectList.end(), [](const TKRBSelectListItem& item) {
          // IsExpression is tested first because plain fields and T.* items carry no expression to
          // ask.
          return item.IsExpression && item.Expression->ContainsAggregate();
        });
    if (!only_aggregates) RaiseEngineError("Search condition is not applicable", {}, 30144);
  }
  // The tree takes its join fields and pushed-down conditions out of copies of the expressions:
  // the statement keeps them as parsed for the next run's tree.
  const std::shared_ptr<TKRBAOExpression> where_condition = CopyForTree(WhereCondition);
  TKRBSQLExpression* where = TKRBSQLAOExpression::Of(where_condition.get());
  std::unique_ptr<TKRBAO> root = BuildOperator(*From.front(), where_condition.get());
  for (std::size_t i = 1; i < From.size(); ++i) {
    std::unique_ptr<TKRBAO> next = BuildOperator(*From[i], where_condition.get());
    std::vector<TKRBFieldName> a, b;
    // In FROM a, b WHERE a.X = b.Y the equality is taken out of WHERE and makes an inner join on X
    // and Y. When no equality links the new table to those before it, the two are cross joined and
    // WHERE filters the pairs.
    if (where != nullptr) where->ExtractJoinFields(root.get(), next.get(), a, b);
    TKRBFields first, second;
    AddPairs(a, b, first, second);
    root = JoinOperators(std::move(root), std::move(next),
                         first.Count() > 0 ? TKRBTableReference::kInner : TKRBTableReference::kCross, false, first,
                         second, nullptr);
  }
  if (where_condition != nullptr) {
    // A condition without the parsed SQL form cannot be split, so the root tests it as a whole. A
    // null Root further down means that the joins have used up all of WHERE.
    if (where == nullptr) {
      root->SetCondition(where_condition);
    } else if (where->Root != nullptr) {
      // Each conjunct goes to the lowest operator that can evaluate it; an outer join passes
      // nothing to its NULL-extended side, so a WHERE conjunct is applied after that join.
      TKRBPushDownView view(*root);
      where->SplitForOperators(&view, false);
      // A conjunct left over found no operator that can evaluate it. The run stops, since dropping
      // it would return rows that WHERE excludes.
      if (where->Root != nullptr) {
        where->ValidateFields();
        RaiseEngineError("Search condition is not applicable", {}, 30144);
      }
    }
  }
  // An aggregate in the select list needs the group operator even without GROUP BY: SELECT
  // COUNT(*) FROM t groups over an empty field list.
  bool grouping = GroupByFields.Count() > 0;
  if (!SelectAll)
    for (const TKRBSelectListItem& item : SelectList)
      if (item.IsExpression && item.Expression->ContainsAggregate()) grouping = true;
  if (grouping) root = std::make_unique<TKRBAOGroupBy>(Query->DataSets(), std::move(root), &GroupByFields);
  // A negative TopCount means no limit, while TOP 0 is a limit and is passed on.
  if (TopCount >= 0) root->SetRowLimits(TopFirstRow, TopCount);
  // The list is copied so that the expressions swapped in below do not replace the statement's
  // own. An empty list stands for SELECT *.
  std::vector<TKRBSelectListItem> items = SelectAll ? std::vector<TKRBSelectListItem>{} : SelectList;
  for (TKRBSelectListItem& item : items)
    if (item.IsExpression) item.Expression = CopyForTree(item.Expression);
  root->BuildSelectList(items, Distinct);
  // The root is the group operator here, so HAVING tests the groups and does not overwrite a WHERE
  // condition set on an operator below.
  if (grouping && HavingCondition != nullptr) root->SetCondition(CopyForTree(HavingCondition));
  if (!SortSpecifications.empty() || !OrderByIndexName.empty()) root->SetOrderBy(SortSpecifications, OrderByIndexName);
  return root;
}

// Walks the statement's own expressions and not the copies in a tree, so values put into these
// constants reach the trees built afterwards. The list is added to, not cleared. A sub-query is
// held as text and adds nothing here.
void TKRBSQLSelect::CollectParameterConstants(std::vector<TKRBExprNodeConst*>& list) {
  auto collect = [&list](TKRBAOExpression* expression) {
    if (TKRBSQLExpression* parsed = TKRBSQLAOExpression::Of(expression)) parsed->CollectParameterConstants(list);
  };
  collect(WhereCondition.get());
  collect(HavingCondition.get());
  for (const TKRBSelectListItem& item : SelectList) collect(item.Expression.get());
  // The lambda gets itself as an argument because it cannot call itself by name. It visits a
  // join's own ON condition first, then the left and the right operand.
  auto on_conditions = [&](auto& self, TKRBTableReference& reference) -> void {
    collect(reference.OnCondition.get());
    if (reference.Left != nullptr) self(self, *reference.Left);
    if (reference.Right != nullptr) self(self, *reference.Right);
  };
  for (auto& reference : From) on_conditions(on_conditions, *reference);
}

}  // namespace krb

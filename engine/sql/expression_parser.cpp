// The expression parser: a recursive descent with backtracking over the lexer's tokens. A rule
// remembers the token position, tries its forms in order and steps back when a form does not
// match; a form that has recognised its own keyword and then meets a malformed rest raises.
//
// Precedence from loose to tight: OR; AND; NOT; comparisons and the other predicates; "+" and
// "-"; "*", "/", MOD and the bit operators (one level, left-associative); unary sign.
#include <charconv>

#include "engine/foundation/cursor.h"
#include "engine/foundation/keywords.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/name_routines.h"
#include "engine/sql/function_registry.h"
#include "engine/sql/sql_expression.h"

namespace krb {

namespace {

using NodePtr = std::unique_ptr<TKRBExprNode>;

// The numbers are computed at compile time, so testing a token for a keyword costs no text lookup
// while parsing.
constexpr std::int32_t kwAnd = KeywordOf("AND"), kwOr = KeywordOf("OR"), kwNot = KeywordOf("NOT"),
                       kwIs = KeywordOf("IS"), kwTrue = KeywordOf("TRUE"), kwFalse = KeywordOf("FALSE"),
                       kwUnknown = KeywordOf("UNKNOWN"), kwNull = KeywordOf("NULL"), kwLike = KeywordOf("LIKE"),
                       kwBetween = KeywordOf("BETWEEN"), kwIn = KeywordOf("IN"), kwExists = KeywordOf("EXISTS"),
                       kwSelect = KeywordOf("SELECT"), kwIsNull = KeywordOf("ISNULL"), kwMod = KeywordOf("MOD"),
                       kwShl = KeywordOf("SHL"), kwShr = KeywordOf("SHR"), kwXor = KeywordOf("XOR"),
                       kwCast = KeywordOf("CAST"), kwAs = KeywordOf("AS");

// Operators and other symbols are words of the lexer but never names.
bool IsSymbolText(const std::string& s) {
  // Parentheses, the comma and the dot are left out because the parser tells them by checks of
  // their own.
  static const char* const symbols[] = {"=",  "<",  ">",  "<>", "!=", "<=", ">=", "==", "+", "-", "*", "/",
                                        "%",  "&",  "|",  "||", "&&", "^",  "~",  "!",  "<<", ">>", "?"};
  for (const char* x : symbols)
    if (s == x) return true;
  return false;
}

}  // namespace

// A rule that returns null means "not this form". Some rules leave the token position moved when
// they do (Sum and FieldReference, for example), so a caller that wants to try another form has to
// save Pos() first and call Back. Nodes are held by unique_ptr, so a form given up halfway frees
// what it had built.
class TKRBExpressionParser final : public TKRBFunctionParser {
 public:
  // Dereferences e.Lexer, so the expression's Lexer must be set before the parser is constructed,
  // as ParseCondition and ParseValue do.
  explicit TKRBExpressionParser(TKRBSQLExpression& e) : TKRBFunctionParser(*e.Lexer, e.Token), e_(e) {}

  // Each further OR wraps what was read so far, so a OR b OR c becomes OR(OR(a, b), c).
  // Conjunction, in contrast, gathers its operands under one node.
  NodePtr Condition() {
    NodePtr left = Conjunction();
    if (!left) return nullptr;
    while (Kw(kwOr)) {
      Move();
      NodePtr right = Conjunction();
      if (!right) FoundError(30070, "Boolean expression expected, but '%s' found at line %d, column %d");
      auto node = std::make_unique<TKRBExprNodeBoolean>(ekOr);
      node->AddChild(std::move(left));
      node->AddChild(std::move(right));
      left = std::move(node);
    }
    return left;
  }

  // Rule 9: a value.
  NodePtr Value() override {
    // The arithmetic form goes first and doubles as the test for text. Sum gives up when a "+" is
    // followed by a quoted text or when "||" comes next, and StringOperand then reads the same
    // tokens again as a concatenation. So name + 1 is an addition, while name + 'x' and name ||
    // 'x' become a TKRBExprNodeConcat.
    const std::int32_t start = Pos();
    if (NodePtr n = Sum()) return n;
    Back(start);
    if (NodePtr n = StringOperand()) return n;
    Back(start);
    if (const TKRBFunction* f = FunctionAt(TKRBFunctionPlace::Value)) {
      if (NodePtr n = Call(*f)) return n;
    } else if (Token().Kind == tktParameter && Token().Value != nullptr && Token().Value->IsDateTime()) {
      return ParameterConstant();
    }
    Back(start);
    if (NodePtr n = TruthConstant()) return n;
    Back(start);
    if (Kw(kwNull)) {
      Move();
      return NullConstant();
    }
    return nullptr;
  }

  NodePtr TextOperand() override { return StringOperand(); }
  const TKRBSQLExpression& Expression() const override { return e_; }

 private:
  // ---- functions ----
  // The registry's function of the current token when it may stand at `place`.
  const TKRBFunction* FunctionAt(TKRBFunctionPlace place) const {
    // A function registered for another place gives null here, which leaves it to the rule that
    // asks for that place.
    const TKRBFunction* f = FindFunction(Token());
    return f != nullptr && f->Place == place ? f : nullptr;
  }
  NodePtr Call(const TKRBFunction& f) { return f.Parse != nullptr ? f.Parse(*this, f) : ParseStandardCall(*this, f); }
  NodePtr Function(TKRBFunctionPlace place) {
    const TKRBFunction* f = FunctionAt(place);
    return f != nullptr ? Call(*f) : nullptr;
  }

  // NULL carries no type of its own, so it is given Integer. Clear sets the type and leaves the
  // value null.
  static NodePtr NullConstant() {
    auto c = std::make_unique<TKRBExprNodeConst>();
    c->Value.Clear(bftInteger);
    return c;
  }

  // ---- conditions ----
  NodePtr Conjunction() {
    NodePtr first = Negation();
    if (!first) return nullptr;
    // A lone operand is returned as it is, so an AND node has at least two children. a AND b AND c
    // gives one node with three children.
    if (!(Kw(kwAnd) || Sym("&&"))) return first;
    auto node = std::make_unique<TKRBExprNodeBoolean>(ekAnd);
    node->AddChild(std::move(first));
    // The AND inside a BETWEEN is not seen here, because Predicate has already taken it. In x
    // BETWEEN 1 AND 5 AND y = 2 the loop starts at the second AND.
    while (Kw(kwAnd) || Sym("&&")) {
      Move();
      NodePtr next = Negation();
      if (!next) FoundError(30069, "Boolean expression expected, but '%s' found at line %d, column %d");
      node->AddChild(std::move(next));
    }
    return node;
  }

  NodePtr Negation() {
    // Must come before the test for NOT: Exists takes the NOT of NOT EXISTS into its own node, and
    // steps back over it when no EXISTS follows.
    if (NodePtr e = Exists()) return e;
    if (Kw(kwNot) || Sym("!")) {
      Move();
      // NOT covers one truth test, comparison included: NOT a = 1 AND b = 2 is AND(NOT(a = 1), b =
      // 2). The result needs no null check, since TruthTest raises when it finds no condition.
      NodePtr inner = TruthTest();
      auto node = std::make_unique<TKRBExprNodeBoolean>(ekNot);
      node->AddChild(std::move(inner));
      return node;
    }
    NodePtr t = TruthTest();
    if (!t) FoundError(30068, "Boolean expression expected, but '%s' found at line %d, column %d");
    return t;
  }

  NodePtr TruthTest() {
    if (Kw(kwIsNull)) {
      NodePtr f = IsNullFunction();
      if (f) return f;
    }
    NodePtr primary = ConditionPrimary();
    if (!primary) FoundError(30066, "Boolean expression expected, but '%s' found at line %d, column %d");
    // IS NULL after a plain value has been taken by Predicate together with its operand. What is
    // left for this place is a test of a whole condition, such as (a = 1) IS UNKNOWN, which
    // becomes IS NULL over the comparison's truth value.
    if (!Kw(kwIs)) return primary;
    Move();
    bool negated = false;
    if (Kw(kwNot) || Sym("!")) {
      negated = true;
      Move();
    }
    std::uint8_t wrap;
    // 0 stands for "no extra node". IS TRUE and IS NOT FALSE hand back the condition itself, while
    // IS FALSE and IS NOT TRUE put a NOT over it.
    if (Kw(kwTrue)) wrap = negated ? ekNot : 0;
    else if (Kw(kwFalse)) wrap = negated ? 0 : ekNot;
    else if (Kw(kwUnknown)) wrap = negated ? ekIsNotNull : ekIsNull;
    else TokenError(30067, "TRUE, FALSE or UNKNOWN");
    Move();
    if (wrap == 0) return primary;
    auto node = std::make_unique<TKRBExprNodeBoolean>(wrap);
    node->AddChild(std::move(primary));
    return node;
  }

  NodePtr ConditionPrimary() {
    if (LeftParen()) {
      Move();
      NodePtr inner = Condition();
      if (!inner) return nullptr;
      if (!RightParen()) TokenError(30139, ")");
      Move();
      return inner;
    }
    return Predicate();
  }

  // NULL is caught before Value gets to see it. Value would reach StringPrimary, which makes a
  // text NULL of it, while a comparison operand is to be the Integer NULL of NullConstant.
  NodePtr CompOperand() {
    if (Kw(kwNull)) {
      Move();
      return NullConstant();
    }
    return Value();
  }

  // The lexer delivers operators as plain tktString words, so they are told by their text. 0 can
  // mean "none" because the comparison kinds start at 1.
  std::uint8_t ComparisonOperator() const {
    if (Token().Kind != tktString) return 0;
    const std::string& s = Token().Text;
    if (s == "<") return ekLess;
    if (s == ">") return ekGreater;
    if (s == "=" || s == "==") return ekEqual;
    if (s == "<>" || s == "!=") return ekNotEqual;
    if (s == "<=") return ekLessOrEqual;
    if (s == ">=") return ekGreaterOrEqual;
    return 0;
  }

  // A text constant ending in "*" makes a filter comparison partial; the star goes.
  bool TakePartialStar(TKRBExprNode* operand) {
    // Field references have the kind ekNone too, so the kind is just a quick filter and
    // AsConstNode decides.
    if (!e_.PartialCompare || operand->Kind != ekNone) return false;
    auto* c = AsConstNode(operand);
    if (c == nullptr || c->Value.GetTextLength() == -1 || c->Value.IsNull()) return false;
    // A BLOB merely reports its star. Its bytes stay as they are, unlike in the two text forms
    // below.
    if (c->Value.IsBLOB()) return c->Value.GetTextLength() > 0 && c->Value.Data()[c->Value.DataSize() - 1] == '*';
    if (c->Value.IsWideText()) {
      std::u16string w = c->Value.AsWideString();
      if (w.empty() || w.back() != u'*') return false;
      w.pop_back();
      // The type is read before Clear and given back to it, so that the shortened constant keeps
      // its declared text type. 'Smi*' becomes 'Smi' and the comparison is marked partial.
      const std::uint8_t type = c->Value.DataType();
      c->Value.Clear(type);
      c->Value.SetAsWideString(w);
      return true;
    }
    std::string s = c->Value.AsString();
    if (s.empty() || s.back() != '*') return false;
    s.pop_back();
    const std::uint8_t type = c->Value.DataType();
    c->Value.Clear(type);
    c->Value.SetAsString(s);
    return true;
  }

  // Reads one value and lets the token after it choose the form. Null means that no form matched,
  // with the position back at the first token. LIKE and IN raise once their keyword is read,
  // whereas an incomplete BETWEEN or comparison steps back.
  NodePtr Predicate() {
    const std::int32_t start = Pos();
    if (NodePtr truth = TruthConstant()) return truth;
    Back(start);
    NodePtr left = CompOperand();
    if (!left) {
      Back(start);
      return nullptr;
    }
    // b. comparison
    if (const std::uint8_t op = ComparisonOperator()) {
      Move();
      std::uint8_t kind = op;
      // Looks at the token of the right operand before CompOperand consumes it. Just the kind
      // changes: the node stays a comparison and still gets both operands as children. A NULL or
      // '' on the left side does not switch the kind.
      if ((op == ekEqual || op == ekNotEqual) && (Kw(kwNull) || IsEmptyStringToken(Token())))
        kind = op == ekEqual ? ekIsNull : ekIsNotNull;
      NodePtr right = CompOperand();
      if (!right) {
        Back(start);
        return nullptr;
      }
      bool partial = false;
      if (kind != ekIsNull && kind != ekIsNotNull) {
        partial = TakePartialStar(left.get());
        // The call stands before "||" on purpose. With partial first, a star found on the left
        // would cut the evaluation short and the right constant would keep its star.
        partial = TakePartialStar(right.get()) || partial;
      }
      return std::make_unique<TKRBExprNodeComparison>(kind, std::move(left), std::move(right), e_.NullsDistinct,
                                                      e_.CaseInsensitive, partial);
    }
    // Remembered so that a NOT that turns out to belong to none of LIKE, BETWEEN and IN can be
    // given back before IS is tried.
    const std::int32_t after_left = Pos();
    bool negated = false;
    if (Kw(kwNot)) {
      negated = true;
      Move();
    }
    // c. LIKE
    if (Kw(kwLike)) {
      Move();
      NodePtr pattern = CompOperand();
      if (!pattern) FoundError(30072, "Expression expected, but '%s' found at line %d, column %d");
      auto node = std::make_unique<TKRBExprNodeBoolean>(negated ? ekNotLike : ekLike, e_.CaseInsensitive, false);
      node->AddChild(std::move(left));
      node->AddChild(std::move(pattern));
      return node;
    }
    // e. BETWEEN
    if (Kw(kwBetween)) {
      Move();
      NodePtr low = CompOperand();
      // CompOperand stops at AND, since no value rule takes that word. The first AND after the low
      // bound therefore belongs to BETWEEN and a later one to Conjunction.
      if (low && Kw(kwAnd)) {
        Move();
        NodePtr high = CompOperand();
        if (high) {
          // No flag is passed, so the constructor's default of case_insensitive = true applies.
          // This is how BETWEEN ignores case whatever the filter's setting.
          auto node = std::make_unique<TKRBExprNodeBoolean>(negated ? ekNotBetween : ekBetween);
          node->AddChild(std::move(left));
          node->AddChild(std::move(low));
          node->AddChild(std::move(high));
          return node;
        }
      }
      Back(start);
      return nullptr;
    }
    // f. IN
    if (Kw(kwIn)) {
      Move();
      const std::int32_t list_start = Pos();
      // left is moved inside the callback, and SubQueryText runs that after it has read the
      // sub-query up to its closing parenthesis. When it returns null instead, left is still owned
      // here and goes into the list node below.
      if (NodePtr sub = SubQueryText([&](std::string text) -> NodePtr {
            auto node = std::make_unique<TKRBExprNodeSubQueryIN>(std::move(text), e_.SubQueryRunner, negated);
            node->AddChild(std::move(left));
            return node;
          }))
        return sub;
      Back(list_start);
      if (!LeftParen()) TokenError(30087, "(");
      Move();
      auto node = std::make_unique<TKRBExprNodeBoolean>(negated ? ekNotIn : ekIn, true, false);
      node->AddChild(std::move(left));
      // The tested value is child 0 and the list elements follow from child 1 on. At least one
      // element is required: IN () raises 30072.
      while (true) {
        NodePtr element = Value();
        if (!element) FoundError(30072, "Expression expected, but '%s' found at line %d, column %d");
        node->AddChild(std::move(element));
        if (Comma()) {
          Move();
          continue;
        }
        if (!RightParen()) TokenError(30087, ")");
        Move();
        return node;
      }
    }
    // d. IS [NOT] NULL
    Back(after_left);
    if (Kw(kwIs)) {
      const std::int32_t is_pos = Pos();
      Move();
      bool not_null = false;
      if (Kw(kwNot) || Sym("!")) {
        not_null = true;
        Move();
      }
      if (Kw(kwNull)) {
        Move();
        auto node = std::make_unique<TKRBExprNodeBoolean>(not_null ? ekIsNotNull : ekIsNull);
        node->AddChild(std::move(left));
        return node;
      }
      Back(is_pos);
    }
    // A value followed by none of the forms is no condition, so the whole of it is given back.
    Back(start);
    return nullptr;
  }

  NodePtr Exists() {
    const std::int32_t start = Pos();
    bool negated = false;
    if (Kw(kwNot)) {
      negated = true;
      Move();
    }
    if (!Kw(kwExists)) {
      Back(start);
      return nullptr;
    }
    Move();
    NodePtr sub = SubQueryText([&](std::string text) -> NodePtr {
      return std::make_unique<TKRBExprNodeSubQueryExists>(std::move(text), e_.SubQueryRunner, negated);
    });
    // Goes back over EXISTS and a NOT before it, so that Negation sees the tokens untouched.
    if (!sub) Back(start);
    return sub;
  }

  NodePtr TruthConstant() {
    if (Kw(kwTrue) || Kw(kwFalse)) {
      auto c = std::make_unique<TKRBExprNodeConst>();
      // The keyword has to be asked for before Move, which replaces the current token.
      c->Value.SetAsBoolean(Kw(kwTrue));
      Move();
      return c;
    }
    if (Token().Kind == tktParameter && Token().Value != nullptr && Token().Value->DataType() == bftBoolean)
      return ParameterConstant();
    return nullptr;
  }

  // The caller has checked that the token carries a value. The node takes a copy of it, and the
  // flag and the name's hash mark it as a parameter, so that it can be told from a literal and
  // matched to its parameter again. Both the value and the name are read before Move.
  NodePtr ParameterConstant() {
    auto c = std::make_unique<TKRBExprNodeConst>();
    c->AssignParameterValue(*Token().Value);
    c->FromParameter = true;
    c->ParamNameHash = NameHash(Token().Text);
    Move();
    return c;
  }

  // "(" SELECT ... ")": the text is rebuilt from the tokens with every quote doubled.
  template <typename Make>
  NodePtr SubQueryText(Make make) {
    // The word after the parenthesis is peeked at, so an ordinary parenthesised value or an IN
    // list is turned down without moving. On success, make receives the text without the outer
    // parentheses.
    const std::int32_t start = Pos();
    if (!LeftParen()) return nullptr;
    if (!IsKeywordToken(Peek(), kwSelect)) return nullptr;
    Move();
    std::string text;
    // Counts the open parentheses, starting at 1 for the one just passed. In (SELECT MAX(a) FROM
    // t) it goes 1, 2, 1, 0, and the loop ends at 0 before the outer closing one is added to the
    // text.
    int depth = 1;
    bool glue = true;
    while (true) {
      // The tokens ended before the parenthesis was closed: the form is given up and nothing is
      // built.
      if (Token().Kind == tktNone) {
        Back(start);
        return nullptr;
      }
      if (Token().Kind == tktLeftParenthesis) ++depth;
      if (Token().Kind == tktRightParenthesis && --depth == 0) break;
      // Tokens are joined by one blank, except around a dot and before the first. The tokens of
      // SELECT t.a FROM t come out as "SELECT t.a FROM t", with the qualified name in one piece.
      if (!glue && Token().Kind != tktDot) text += ' ';
      glue = Token().Kind == tktDot;
      switch (Token().Kind) {
        case tktQuotedString: text += QuotedTokenText(Token().Text, '\'', '\''); break;
        case tktBracketedString: text += QuotedTokenText(Token().Text, '[', ']'); break;
        case tktBackQuotedString: text += QuotedTokenText(Token().Text, '`', '`'); break;
        // A parameter goes into the text by its name and not by its present value, so the
        // sub-query can be run again with new values.
        case tktParameter: text += ":" + QuotedTokenText(Token().Text, '`', '`'); break;
        default: text += Token().Text; break;
      }
      Move();
    }
    Move();
    return make(std::move(text));
  }

  // ---- values ----
  bool IsSumSign() const { return Sym("+") || Sym("-"); }

  NodePtr Sum() override {
    NodePtr first = Term();
    if (!first) return nullptr;
    if (IsSumSign()) {
      auto node = std::make_unique<TKRBExprNodeArithmetic>(ekAdd);
      node->AddChild(std::move(first));
      while (IsSumSign()) {
        // The sign is not skipped here, because Factor reads it as the sign of its operand.
        // Subtraction thus becomes the addition of a negated term: 10 - 2 * 3 gives Add(10,
        // Multiply(Negate(2), 3)) = 10 + (-6) = 4.
        NodePtr next = Term();
        if (!next) return nullptr;
        node->AddChild(std::move(next));
      }
      first = std::move(node);
    }
    // "||" after a complete sum means the operands were meant as text, so Value is sent on to
    // StringOperand.
    if (Sym("||")) return nullptr;
    return first;
  }

  std::uint8_t MultiplicativeOperator() const {
    // A reserved word is compared by its number and cannot be one of the symbols below, so the
    // answer for it is final.
    if (Token().Kind == tktReservedWord) {
      if (Kw(kwMod)) return ekMod;
      if (Kw(kwShl)) return ekShiftLeft;
      if (Kw(kwShr)) return ekShiftRight;
      if (Kw(kwXor)) return ekBitXor;
      return 0;
    }
    if (Sym("*")) return ekMultiply;
    if (Sym("/")) return ekDivide;
    if (Sym("%")) return ekMod;
    if (Sym("&")) return ekBitAnd;
    if (Sym("|")) return ekBitOr;
    if (Sym("<<")) return ekShiftLeft;
    if (Sym(">>")) return ekShiftRight;
    if (Sym("^")) return ekBitXor;
    return 0;
  }

  NodePtr Term() {
    const std::int32_t start = Pos();
    if (Sym("!")) {
      Move();
      if (NodePtr f = Factor()) {
        auto node = std::make_unique<TKRBExprNodeBoolean>(ekNot);
        node->AddChild(std::move(f));
        return node;
      }
      Back(start);
    }
    const bool tilde = Sym("~");
    if (tilde) Move();
    NodePtr left = Factor();
    if (!left) {
      Back(start);
      return nullptr;
    }
    if (tilde) {
      auto node = std::make_unique<TKRBExprNodeArithmetic>(ekBitNot);
      node->AddChild(std::move(left));
      return node;
    }
    // The operators share one level and group from the left, so 6 & 3 * 2 is (6 & 3) * 2 = 2 * 2 =
    // 4. Once an operator has been read, a missing right operand raises instead of stepping back.
    while (const std::uint8_t op = MultiplicativeOperator()) {
      Move();
      NodePtr right = Factor();
      if (!right) FoundError(30072, "Expression expected, but '%s' found at line %d, column %d");
      auto node = std::make_unique<TKRBExprNodeArithmetic>(op);
      node->AddChild(std::move(left));
      node->AddChild(std::move(right));
      left = std::move(node);
    }
    return left;
  }

  // Takes at most one sign. A "+" leaves no node behind, and a "-" wraps the operand in a
  // negation.
  NodePtr Factor() {
    const std::int32_t start = Pos();
    bool minus = false;
    if (Sym("+") || Sym("-")) {
      minus = Sym("-");
      Move();
    }
    NodePtr operand = NumericOperand();
    if (!operand) {
      Back(start);
      return nullptr;
    }
    if (!minus) return operand;
    auto node = std::make_unique<TKRBExprNodeArithmetic>(ekNegate);
    node->AddChild(std::move(operand));
    return node;
  }

  NodePtr NumericOperand() {
    // A quoted text is never a numeric operand (it names no function either): it is not made
    // into a constant only to be dropped again.
    if (Token().Kind == tktQuotedString) return nullptr;
    const std::int32_t start = Pos();
    if (NodePtr p = Primary()) {
      // A parameter is an operand whatever this run's value: the next run may give a number.
      if (p->Kind == ekNone && AsConstNode(p.get()) != nullptr && !p->FromParameter &&
          !(p->Value.IsNumeric() || p->Value.DataType() == bftBytes)) {
        // A text in parentheses, such as ('abc'), passes the check at the top and is turned down
        // here, so that StringOperand reads it. A field reference is let through whatever its
        // type.
        Back(start);
        return nullptr;
      }
      return p;
    }
    Back(start);
    if (NodePtr f = Function(TKRBFunctionPlace::NumberOperand)) return f;
    if (Kw(kwIsNull)) return IsNullFunction();
    return nullptr;
  }

  NodePtr Literal() {
    switch (Token().Kind) {
      case tktInt: {
        auto c = std::make_unique<TKRBExprNodeConst>();
        std::int64_t v = 0;
        const std::string& s = Token().Text;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        // The whole token must be used up and fit 64 bits. A partial read or an overflow raises
        // 30143 instead of giving a shortened number.
        if (r.ec != std::errc() || r.ptr != s.data() + s.size())
          RaiseEngineError("'%s' is not a valid integer value at line %d, column %d", {s, Token().Line, Token().Column}, 30143);
        // The smallest fitting type is chosen: 2147483647 stays an Integer and 2147483648 becomes
        // a LargeInt.
        if (v >= INT32_MIN && v <= INT32_MAX) c->Value.SetAsInteger(static_cast<std::int32_t>(v));
        else c->Value.SetAsLargeInt(v);
        Move();
        return c;
      }
      case tktFloat: {
        auto c = std::make_unique<TKRBExprNodeConst>();
        double v = 0;
        const std::string& s = Token().Text;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size())
          RaiseEngineError("'%s' is not a valid floating point value at line %d, column %d", {s, Token().Line, Token().Column},
                           30143);
        c->Value.SetAsDouble(v);
        Move();
        return c;
      }
      case tktQuotedString: {
        auto c = std::make_unique<TKRBExprNodeConst>();
        c->Value.Clear(bftString);
        c->Value.SetAsString(Token().Text);
        Move();
        return c;
      }
      case tktParameter: {
        // A parameter that was given no value at all raises, while one whose value is NULL is
        // accepted below.
        if (Token().Value == nullptr) RaiseEngineError("Value for parameter '%s' not found", {Token().Text}, 30358);
        const TKRBVariant& v = *Token().Value;
        // Truth and date values too: ":k * 1.5" is an arithmetic value whatever k's type.
        if (v.IsNull() || v.IsNumeric() || v.DataType() == bftBytes || v.IsText() || v.DataType() == bftBoolean ||
            v.IsDateTime())
          return ParameterConstant();
        return nullptr;
      }
      default: return nullptr;
    }
  }

  // The order matters. FieldReference refuses a name followed by "(", which leaves it to the
  // function rule, and a "(" is tried as a sub-query before it is read as a parenthesised value.
  NodePtr Primary() {
    const std::int32_t start = Pos();
    if (NodePtr c = Literal()) return c;
    Back(start);
    if (NodePtr f = FieldReference()) return f;
    Back(start);
    if (NodePtr s = SubQueryText([&](std::string text) -> NodePtr {
          return std::make_unique<TKRBExprNodeSubQuery>(std::move(text), e_.SubQueryRunner, false);
        }))
      return s;
    Back(start);
    if (NodePtr a = Function(TKRBFunctionPlace::Operand)) return a;
    Back(start);
    if (LeftParen()) {
      Move();
      NodePtr v = Value();
      if (v) {
        if (!RightParen()) TokenError(30071, ")");
        Move();
        return v;
      }
      Back(start);
    }
    return Cast();
  }

  bool IsNameToken() const {
    // A name in brackets or back quotes is accepted whatever its text, so a column called + can be
    // written [+].
    return (Token().Kind == tktString && !IsSymbolText(Token().Text)) || Token().Kind == tktBracketedString ||
           Token().Kind == tktBackQuotedString;
  }

  NodePtr FieldReference() {
    if (!IsNameToken() && Token().Kind != tktReservedWord) return nullptr;
    // The reference is read after the Moves below, so Token() has to hand out a token that stays
    // in place when the lexer goes on. Otherwise the field would get the text of a later token.
    const TToken& first = Token();
    Move();
    std::string table, field;
    if (Token().Kind == tktDot) {
      Move();
      if (!IsNameToken()) return nullptr;
      table = first.Text;
      field = Token().Text;
      Move();
    } else {
      // A reserved word may serve as a table qualifier before a dot, but does not stand for a
      // field by itself.
      if (first.Kind == tktReservedWord) return nullptr;
      field = first.Text;
    }
    if (LeftParen()) return nullptr;
    return std::make_unique<TKRBExprNodeField>(e_.Cursor, table, field);
  }

  NodePtr Cast() {
    const std::int32_t start = Pos();
    if (!Kw(kwCast)) return nullptr;
    Move();
    if (!LeftParen()) {
      Back(start);
      return nullptr;
    }
    Move();
    NodePtr operand;
    if (Kw(kwNull)) {
      Move();
      operand = NullConstant();
    } else {
      operand = Value();
    }
    // The type may follow AS or a comma: CAST(x AS t) and CAST(x, t) read alike. Up to this point
    // a mismatch steps back, after it an error is raised.
    if (!operand || !(Comma() || Kw(kwAs))) {
      Back(start);
      return nullptr;
    }
    Move();
    const std::uint8_t type = FieldTypeFromSQLName(Token().Text);
    if (type < 1 || type > 28) {
      const std::string name = type == 0 ? std::string("Unknown") : GetFieldTypeSQLName(type);
      RaiseEngineError("Cannot convert an expression to specified type: '%s'", {name}, 30077);
    }
    Move();
    if (!RightParen()) TokenError(30076, ")");
    Move();
    return std::make_unique<TKRBExprNodeCast>(std::move(operand), type);
  }

  // ---- string operands and functions ----
  NodePtr StringOperand() {
    const std::int32_t start = Pos();
    NodePtr first = StringPrimary();
    if (!first) {
      Back(start);
      return nullptr;
    }
    // "+" joins texts as well, because Value comes here after Sum has declined the tokens. 'a' ||
    // b || 'c' becomes one node with three children.
    if (!(Sym("||") || Sym("+"))) return first;
    auto node = std::make_unique<TKRBExprNodeConcat>();
    node->AddChild(std::move(first));
    while (Sym("||") || Sym("+")) {
      Move();
      const std::int32_t at = Pos();
      if (NodePtr next = StringPrimary()) node->AddChild(std::move(next));
      else Back(at);
    }
    return node;
  }

  // A string primary; the keyword NULL counts as one, so 'a' || NULL || 'b' and UPPER(NULL) read.
  NodePtr StringPrimary() {
    const std::int32_t start = Pos();
    if (Kw(kwNull)) {
      Move();
      auto c = std::make_unique<TKRBExprNodeConst>();
      c->Value.Clear(bftString);
      return c;
    }
    // Literals, fields and sub-queries come first. Functions registered as text operands are asked
    // last, from the same token.
    if (NodePtr p = Primary()) return p;
    Back(start);
    return Function(TKRBFunctionPlace::TextOperand);
  }

  // Entered with ISNULL as the current token. It either returns a node or raises, so callers need
  // not step back.
  NodePtr IsNullFunction() {
    Move();
    if (!LeftParen()) FoundError(11597, "'(' symbol expected, but '%s' found at line %d, column %d");
    Move();
    NodePtr tested = Value();
    if (!tested) ArgError(11598, "ISNULL");
    auto node = std::make_unique<TKRBExprNodeIsNullFunction>();
    node->AddChild(std::move(tested));
    if (Comma()) {
      Move();
      NodePtr replacement = Value();
      if (!replacement) ArgError(11598, "ISNULL");
      node->AddChild(std::move(replacement));
    }
    if (!RightParen()) RaiseEngineError("Missing symbol ')' at line %d, column %d", {Token().Line, Token().Column}, 11599);
    Move();
    return node;
  }

  TKRBSQLExpression& e_;
};

// Reads one condition and stops at the first token that does not belong to it. What may follow is
// for the caller to check, as ParseFilter does.
void TKRBSQLExpression::ParseCondition(TKRBLexer& lexer) {
  Clear();
  Lexer = &lexer;
  if (!lexer.GetToken(Token))
    RaiseEnd(Token.Get(), 30118);
  TKRBExpressionParser parser(*this);
  Root = parser.Condition();
  FlattenRootAnd();  // the tree's shape changed: the field nodes are looked for again
  // Constants are fitted to the other operands just when a cursor is set.
  if (Cursor != nullptr && Root) Root->AdjustConstantTypes();
}

void TKRBSQLExpression::ParseValue(TKRBLexer& lexer) {
  Clear();
  Lexer = &lexer;
  if (!lexer.GetToken(Token))
    RaiseEnd(Token.Get(), 30136);
  TKRBExpressionParser parser(*this);
  const std::int32_t start = lexer.GetPosition();
  Root = parser.Value();
  ForgetFieldNodes();
  // No value is not an error here: Root stays null and the lexer returns to the first token, so
  // the caller can read it in another way.
  if (!Root) lexer.SetPosition(start, Token);
}

void TKRBSQLExpression::ParseFilter(TKRBCursor* cursor, const std::string& text, bool case_insensitive,
                                    bool partial_compare) {
  Clear();
  // ParseCondition calls Clear a second time after these fields are set, so Clear must leave the
  // cursor and both flags alone.
  Cursor = cursor;
  CaseInsensitive = case_insensitive;
  PartialCompare = partial_compare;
  TKRBLexer lexer(text, nullptr);
  if (!lexer.NextCommand()) RaiseEngineError("Blank SQL command", {}, 30119);
  ParseCondition(lexer);
  // The lexer is local to this call, so the pointer to it must not outlive the call.
  Lexer = nullptr;
  // A token left over means that just the beginning of the text was a condition. The tree is
  // dropped before the error is raised, so the beginning cannot be used as the filter.
  if (lexer.GetToken(Token)) {
    Clear();
    RaiseEngineError("End of expression expected, but '%s' found at line %d, column %d",
                     {Token.Get().Text, Token.Get().Line, Token.Get().Column}, 30088);
  }
}

}  // namespace krb

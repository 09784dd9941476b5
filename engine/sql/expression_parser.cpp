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
#include "engine/sql/functions_aggregate.h"
#include "engine/sql/sql_expression.h"

namespace krb {

namespace {

using NodePtr = std::unique_ptr<TKRBExprNode>;

const std::int32_t kwAnd = KeywordId("AND"), kwOr = KeywordId("OR"), kwNot = KeywordId("NOT"),
                   kwIs = KeywordId("IS"), kwTrue = KeywordId("TRUE"), kwFalse = KeywordId("FALSE"),
                   kwUnknown = KeywordId("UNKNOWN"), kwNull = KeywordId("NULL"), kwLike = KeywordId("LIKE"),
                   kwBetween = KeywordId("BETWEEN"), kwIn = KeywordId("IN"), kwExists = KeywordId("EXISTS"),
                   kwSelect = KeywordId("SELECT"), kwIsNull = KeywordId("ISNULL"), kwMod = KeywordId("MOD"),
                   kwShl = KeywordId("SHL"), kwShr = KeywordId("SHR"), kwXor = KeywordId("XOR"),
                   kwCount = KeywordId("COUNT"), kwAvg = KeywordId("AVG"), kwMax = KeywordId("MAX"),
                   kwMin = KeywordId("MIN"), kwSum = KeywordId("SUM"), kwGroupConcat = KeywordId("GROUP_CONCAT"),
                   kwDistinct = KeywordId("DISTINCT"), kwAsc = KeywordId("ASC"), kwDesc = KeywordId("DESC"),
                   kwCast = KeywordId("CAST"), kwAs = KeywordId("AS"), kwFrom = KeywordId("FROM"),
                   kwFor = KeywordId("FOR"), kwToBlob = KeywordId("TOBLOB"), kwHex = KeywordId("HEX"),
                   kwMime64 = KeywordId("MIME64"), kwExtract = KeywordId("EXTRACT"), kwToDate = KeywordId("TODATE"),
                   kwToString = KeywordId("TOSTRING"), kwSubstring = KeywordId("SUBSTRING"),
                   kwPosition = KeywordId("POSITION"), kwPos = KeywordId("POS"), kwLength = KeywordId("LENGTH"),
                   kwRandom = KeywordId("RANDOM"), kwRand = KeywordId("RAND"),
                   kwLastAutoInc = KeywordId("LASTAUTOINC"), kwMemory = KeywordId("MEMORY");

struct KeywordKind {
  std::int32_t id;
  std::uint8_t kind;
};

const KeywordKind OneArgFunctions[] = {
    {KeywordId("ABS"), ekAbs},     {KeywordId("CEIL"), ekCeil},       {KeywordId("CEILING"), ekCeil},
    {KeywordId("FLOOR"), ekFloor}, {KeywordId("SIGN"), ekSign},       {KeywordId("CUMSUM"), ekCumSum},
    {KeywordId("CUMPROD"), ekCumProd},
};
const KeywordKind TwoArgFunctions[] = {
    {KeywordId("MOD"), ekMod}, {KeywordId("POWER"), ekPower}, {KeywordId("POW"), ekPower}};
const KeywordKind OptionalSecondArgFunctions[] = {
    {KeywordId("ROUND"), ekRound}, {KeywordId("TRUNCATE"), ekTrunc}, {KeywordId("TRUNC"), ekTrunc},
    {KeywordId("HEX"), ekHex}};
const KeywordKind TextFunctions[] = {
    {KeywordId("UPPER"), ekUpper}, {KeywordId("LOWER"), ekLower}, {KeywordId("TRIM"), ekTrim},
    {KeywordId("LTRIM"), ekLTrim}, {KeywordId("RTRIM"), ekRTrim}};
const KeywordKind DateParts[] = {
    {KeywordId("YEAR"), ekYear},         {KeywordId("QUARTER"), ekQuarter},     {KeywordId("MONTH"), ekMonth},
    {KeywordId("DAY"), ekDay},           {KeywordId("WEEKDAY"), ekWeekday},     {KeywordId("DAYOFWEEK"), ekDayOfWeek},
    {KeywordId("DAYNAME"), ekDayName},   {KeywordId("MONTHNAME"), ekMonthName}, {KeywordId("HOUR"), ekHour},
    {KeywordId("MINUTE"), ekMinute},     {KeywordId("SECOND"), ekSecond},       {KeywordId("MSECOND"), ekMSecond}};
const KeywordKind CurrentDateTimes[] = {
    {KeywordId("SYSDATE"), ekCurrentDateTime},     {KeywordId("NOW"), ekCurrentDateTime},
    {KeywordId("CURRENT_TIMESTAMP"), ekCurrentDateTime}, {KeywordId("CURRENT_TIME"), ekCurrentTime},
    {KeywordId("CURRENT_DATE"), ekCurrentDate}};

template <std::size_t N>
std::uint8_t KindOf(const TToken& t, const KeywordKind (&table)[N]) {
  if (t.Kind != tktReservedWord) return 0;
  for (const KeywordKind& k : table)
    if (k.id == t.KeywordID) return k.kind;
  return 0;
}

// Operators and other symbols are words of the lexer but never names.
bool IsSymbolText(const std::string& s) {
  static const char* const symbols[] = {"=",  "<",  ">",  "<>", "!=", "<=", ">=", "==", "+", "-", "*", "/",
                                        "%",  "&",  "|",  "||", "&&", "^",  "~",  "!",  "<<", ">>", "?"};
  for (const char* x : symbols)
    if (s == x) return true;
  return false;
}

std::string QuoteIn(const std::string& text, char open, char close) {
  std::string out(1, open);
  for (const char c : text) {
    out += c;
    if (c == close) out += c;
  }
  out += close;
  return out;
}

}  // namespace

class TKRBExpressionParser {
 public:
  explicit TKRBExpressionParser(TKRBSQLExpression& e) : e_(e), lx_(*e.Lexer), t_(e.Token) {}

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
  NodePtr Value() {
    const std::int32_t start = Pos();
    if (NodePtr n = Sum()) return n;
    Back(start);
    if (NodePtr n = StringOperand()) return n;
    Back(start);
    if (NodePtr n = ToBlob()) return n;
    Back(start);
    if (NodePtr n = DateTimeValue()) return n;
    Back(start);
    if (NodePtr n = TruthConstant()) return n;
    Back(start);
    if (Kw(kwNull)) {
      Move();
      return NullConstant();
    }
    return nullptr;
  }

 private:
  // ---- token handling ----
  void Move() { lx_.GetNextToken(t_); }
  std::int32_t Pos() const { return lx_.GetPosition(); }
  void Back(std::int32_t p) { lx_.SetPosition(p, t_); }
  bool Kw(std::int32_t id) const { return IsKeywordToken(t_, id); }
  bool Sym(const char* s) const { return t_.Kind == tktString && t_.Text == s; }
  bool LeftParen() const { return t_.Kind == tktLeftParenthesis; }
  bool RightParen() const { return t_.Kind == tktRightParenthesis; }
  bool Comma() const { return t_.Kind == tktComma; }

  [[noreturn]] void FoundError(int code, const char* format) {
    RaiseEngineError(format, {t_.Text, t_.Line, t_.Column}, code);
  }
  [[noreturn]] void TokenError(int code, const std::string& expected) {
    RaiseEngineError("Token '%s' expected, but '%s' found at line %d, column %d",
                     {expected, t_.Text, t_.Line, t_.Column}, code);
  }
  [[noreturn]] void ArgError(int code, const std::string& name) {
    RaiseEngineError("Argument expected for function '%s' at line %d, column %d", {name, t_.Line, t_.Column}, code);
  }
  void ExpectLeft(int code) {
    if (!LeftParen()) TokenError(code, "(");
    Move();
  }
  void ExpectRight(int code) {
    if (!RightParen()) TokenError(code, ")");
    Move();
  }

  static NodePtr NullConstant() {
    auto c = std::make_unique<TKRBExprNodeConst>();
    c->Value.Clear(bftInteger);
    return c;
  }

  // ---- conditions ----
  NodePtr Conjunction() {
    NodePtr first = Negation();
    if (!first) return nullptr;
    if (!(Kw(kwAnd) || Sym("&&"))) return first;
    auto node = std::make_unique<TKRBExprNodeBoolean>(ekAnd);
    node->AddChild(std::move(first));
    while (Kw(kwAnd) || Sym("&&")) {
      Move();
      NodePtr next = Negation();
      if (!next) FoundError(30069, "Boolean expression expected, but '%s' found at line %d, column %d");
      node->AddChild(std::move(next));
    }
    return node;
  }

  NodePtr Negation() {
    if (NodePtr e = Exists()) return e;
    if (Kw(kwNot) || Sym("!")) {
      Move();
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
    if (!Kw(kwIs)) return primary;
    Move();
    bool negated = false;
    if (Kw(kwNot) || Sym("!")) {
      negated = true;
      Move();
    }
    std::uint8_t wrap;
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

  NodePtr CompOperand() {
    if (Kw(kwNull)) {
      Move();
      return NullConstant();
    }
    return Value();
  }

  std::uint8_t ComparisonOperator() const {
    if (t_.Kind != tktString) return 0;
    const std::string& s = t_.Text;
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
    if (!e_.PartialCompare || operand->Kind != ekNone) return false;
    auto* c = dynamic_cast<TKRBExprNodeConst*>(operand);
    if (c == nullptr || c->Value.GetTextLength() == -1 || c->Value.IsNull()) return false;
    if (c->Value.IsBLOB()) return c->Value.GetTextLength() > 0 && c->Value.Data()[c->Value.DataSize() - 1] == '*';
    if (c->Value.IsWideText()) {
      std::u16string w = c->Value.AsWideString();
      if (w.empty() || w.back() != u'*') return false;
      w.pop_back();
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
      if ((op == ekEqual || op == ekNotEqual) && (Kw(kwNull) || IsEmptyStringToken(t_)))
        kind = op == ekEqual ? ekIsNull : ekIsNotNull;
      NodePtr right = CompOperand();
      if (!right) {
        Back(start);
        return nullptr;
      }
      bool partial = false;
      if (kind != ekIsNull && kind != ekIsNotNull) {
        partial = TakePartialStar(left.get());
        partial = TakePartialStar(right.get()) || partial;
      }
      return std::make_unique<TKRBExprNodeComparison>(kind, std::move(left), std::move(right), e_.NullsDistinct,
                                                      e_.CaseInsensitive, partial);
    }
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
      if (low && Kw(kwAnd)) {
        Move();
        NodePtr high = CompOperand();
        if (high) {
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
    if (!sub) Back(start);
    return sub;
  }

  NodePtr TruthConstant() {
    if (Kw(kwTrue) || Kw(kwFalse)) {
      auto c = std::make_unique<TKRBExprNodeConst>();
      c->Value.SetAsBoolean(Kw(kwTrue));
      Move();
      return c;
    }
    if (t_.Kind == tktParameter && t_.Value != nullptr && t_.Value->DataType() == bftBoolean)
      return ParameterConstant();
    return nullptr;
  }

  NodePtr ParameterConstant() {
    auto c = std::make_unique<TKRBExprNodeConst>();
    c->AssignParameterValue(*t_.Value);
    c->FromParameter = true;
    c->ParamNameHash = NameHash(t_.Text);
    Move();
    return c;
  }

  // "(" SELECT ... ")": the text is rebuilt from the tokens with every quote doubled.
  template <typename Make>
  NodePtr SubQueryText(Make make) {
    const std::int32_t start = Pos();
    if (!LeftParen()) return nullptr;
    TToken next;
    if (!lx_.PeekNextToken(next) || !IsKeywordToken(next, kwSelect)) return nullptr;
    Move();
    std::string text;
    int depth = 1;
    bool glue = true;
    while (true) {
      if (t_.Kind == tktNone) {
        Back(start);
        return nullptr;
      }
      if (t_.Kind == tktLeftParenthesis) ++depth;
      if (t_.Kind == tktRightParenthesis && --depth == 0) break;
      if (!glue && t_.Kind != tktDot) text += ' ';
      glue = t_.Kind == tktDot;
      switch (t_.Kind) {
        case tktQuotedString: text += QuoteIn(t_.Text, '\'', '\''); break;
        case tktBracketedString: text += QuoteIn(t_.Text, '[', ']'); break;
        case tktBackQuotedString: text += QuoteIn(t_.Text, '`', '`'); break;
        case tktParameter: text += ":" + QuoteIn(t_.Text, '`', '`'); break;
        default: text += t_.Text; break;
      }
      Move();
    }
    Move();
    return make(std::move(text));
  }

  // ---- values ----
  bool IsSumSign() const { return Sym("+") || Sym("-"); }

  NodePtr Sum() {
    NodePtr first = Term();
    if (!first) return nullptr;
    if (IsSumSign()) {
      auto node = std::make_unique<TKRBExprNodeArithmetic>(ekAdd);
      node->AddChild(std::move(first));
      while (IsSumSign()) {
        NodePtr next = Term();
        if (!next) return nullptr;
        node->AddChild(std::move(next));
      }
      first = std::move(node);
    }
    if (Sym("||")) return nullptr;
    return first;
  }

  std::uint8_t MultiplicativeOperator() const {
    if (t_.Kind == tktReservedWord) {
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
    const std::int32_t start = Pos();
    if (NodePtr p = Primary()) {
      // A parameter is an operand whatever this run's value: the next run may give a number.
      if (p->Kind == ekNone && dynamic_cast<TKRBExprNodeConst*>(p.get()) != nullptr && !p->FromParameter &&
          !(p->Value.IsNumeric() || p->Value.DataType() == bftBytes)) {
        Back(start);
        return nullptr;
      }
      return p;
    }
    Back(start);
    if (Kw(kwPosition) || Kw(kwPos)) return Position();
    if (Kw(kwLength)) return Length();
    if (Kw(kwLastAutoInc)) return LastAutoInc();
    if (Kw(kwIsNull)) return IsNullFunction();
    return nullptr;
  }

  // LASTAUTOINC ( [MEMORY] [database] table , field )
  NodePtr LastAutoInc() {
    Move();
    ExpectLeft(30086);
    TKRBAutoincTarget target;
    target.SessionName = e_.SessionName;
    target.DatabaseName = e_.DatabaseName;
    target.InMemory = e_.InMemory;
    if (Kw(kwMemory)) {
      target.InMemory = true;
      Move();
    }
    auto name = [&](int code, const char* expected) {
      if (t_.Kind != tktString && t_.Kind != tktBracketedString && t_.Kind != tktBackQuotedString &&
          t_.Kind != tktReservedWord)
        TokenError(code, expected);
      std::string text = t_.Text;
      Move();
      return text;
    };
    target.TableName = name(30334, ",");
    if (!Comma()) {
      target.DatabaseName = target.TableName;
      target.TableName = name(30334, ",");
    }
    if (!Comma()) TokenError(30334, ",");
    Move();
    target.FieldName = name(30089, ")");
    if (!RightParen()) TokenError(30089, ")");
    Move();
    return std::make_unique<TKRBExprNodeSystem>(target);
  }

  NodePtr Literal() {
    switch (t_.Kind) {
      case tktInt: {
        auto c = std::make_unique<TKRBExprNodeConst>();
        std::int64_t v = 0;
        const std::string& s = t_.Text;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size())
          RaiseEngineError("'%s' is not a valid integer value at line %d, column %d", {s, t_.Line, t_.Column}, 30143);
        if (v >= INT32_MIN && v <= INT32_MAX) c->Value.SetAsInteger(static_cast<std::int32_t>(v));
        else c->Value.SetAsLargeInt(v);
        Move();
        return c;
      }
      case tktFloat: {
        auto c = std::make_unique<TKRBExprNodeConst>();
        double v = 0;
        const std::string& s = t_.Text;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size())
          RaiseEngineError("'%s' is not a valid floating point value at line %d, column %d", {s, t_.Line, t_.Column},
                           30143);
        c->Value.SetAsDouble(v);
        Move();
        return c;
      }
      case tktQuotedString: {
        auto c = std::make_unique<TKRBExprNodeConst>();
        c->Value.Clear(bftString);
        c->Value.SetAsString(t_.Text);
        Move();
        return c;
      }
      case tktParameter: {
        if (t_.Value == nullptr) RaiseEngineError("Value for parameter '%s' not found", {t_.Text}, 30358);
        const TKRBVariant& v = *t_.Value;
        // Truth and date values too: ":k * 1.5" is an arithmetic value whatever k's type.
        if (v.IsNull() || v.IsNumeric() || v.DataType() == bftBytes || v.IsText() || v.DataType() == bftBoolean ||
            v.IsDateTime())
          return ParameterConstant();
        return nullptr;
      }
      default: return nullptr;
    }
  }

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
    if (NodePtr a = AggregateOrFunction()) return a;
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
    return (t_.Kind == tktString && !IsSymbolText(t_.Text)) || t_.Kind == tktBracketedString ||
           t_.Kind == tktBackQuotedString;
  }

  NodePtr FieldReference() {
    if (!IsNameToken() && t_.Kind != tktReservedWord) return nullptr;
    TToken first = t_;
    Move();
    std::string table, field;
    if (t_.Kind == tktDot) {
      Move();
      if (!IsNameToken()) return nullptr;
      table = first.Text;
      field = t_.Text;
      Move();
    } else {
      if (first.Kind == tktReservedWord) return nullptr;
      field = first.Text;
    }
    if (LeftParen()) return nullptr;
    return std::make_unique<TKRBExprNodeField>(e_.Cursor, table, field);
  }

  NodePtr AggregateOrFunction() {
    if (t_.Kind != tktReservedWord) return nullptr;
    if (Kw(kwCount)) {
      const std::int32_t start = Pos();
      Move();
      if (LeftParen()) {
        Move();
        if (Sym("*")) {
          Move();
          if (!RightParen()) TokenError(30073, ")");
          Move();
          return std::make_unique<TKRBExprNodeAggregated>(ekCountAll);
        }
      }
      Back(start);
    }
    if (Kw(kwCount) || Kw(kwAvg) || Kw(kwMax) || Kw(kwMin) || Kw(kwSum) || Kw(kwGroupConcat)) return Aggregate();
    if (const std::uint8_t kind = KindOf(t_, OneArgFunctions)) return ArithmeticFunction(kind, 1, 1);
    if (const std::uint8_t kind = KindOf(t_, TwoArgFunctions)) {
      TToken next;
      if (!lx_.PeekNextToken(next) || next.Kind != tktLeftParenthesis) {
        // MOD without "(" is the operator of a term, not a function.
        if (kind == ekMod) return nullptr;
      }
      return ArithmeticFunction(kind, 2, 2);
    }
    if (const std::uint8_t kind = KindOf(t_, OptionalSecondArgFunctions)) return ArithmeticFunction(kind, 1, 2);
    if (Kw(kwRandom) || Kw(kwRand)) {
      Move();
      auto node = std::make_unique<TKRBExprNodeArithmetic>(ekRandom);
      if (!LeftParen()) return node;
      Move();
      NodePtr v = Value();
      if (!v) ArgError(11640, ExprKindName(ekRandom));
      node->AddChild(std::move(v));
      if (!RightParen()) FoundError(11644, "')' symbol expected, but '%s' found at line %d, column %d");
      Move();
      return node;
    }
    return nullptr;
  }

  NodePtr ArithmeticFunction(std::uint8_t kind, int min_args, int max_args) {
    Move();
    if (!LeftParen()) FoundError(11639, "'(' symbol expected, but '%s' found at line %d, column %d");
    Move();
    auto node = std::make_unique<TKRBExprNodeArithmetic>(kind);
    NodePtr first = Value();
    if (!first) ArgError(11640, ExprKindName(kind));
    node->AddChild(std::move(first));
    if (max_args == 2) {
      if (Comma()) {
        Move();
        NodePtr second = Value();
        if (!second) ArgError(min_args == 2 ? 11642 : 11643, ExprKindName(kind));
        node->AddChild(std::move(second));
      } else if (min_args == 2) {
        TokenError(11641, ",");
      }
    }
    if (!RightParen()) FoundError(11644, "')' symbol expected, but '%s' found at line %d, column %d");
    Move();
    return node;
  }

  NodePtr Aggregate() {
    std::uint8_t kind = Kw(kwCount) ? ekCount : Kw(kwAvg) ? ekAvg : Kw(kwMax) ? ekMax : Kw(kwMin) ? ekMin
                        : Kw(kwSum) ? ekSum : ekGroupConcat;
    Move();
    bool distinct = false, descending = false;
    if (Kw(kwDistinct)) {
      distinct = true;
      Move();
    }
    if (!LeftParen()) TokenError(30074, "(");
    Move();
    if (Kw(kwDistinct)) {
      distinct = true;
      Move();
    }
    if (Kw(kwAsc)) Move();
    if (Kw(kwDesc)) {
      descending = true;
      Move();
    }
    NodePtr operand = Value();
    if (!operand) ArgError(30102, ExprKindName(kind));
    NodePtr separator;
    if (kind == ekGroupConcat && Comma()) {
      Move();
      separator = Value();
      if (!separator) ArgError(11769, ExprKindName(kind));
    }
    if (!RightParen()) TokenError(30075, ")");
    Move();
    return std::make_unique<TKRBExprNodeAggregated>(kind, descending, std::move(operand), distinct,
                                                    std::move(separator));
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
    if (!operand || !(Comma() || Kw(kwAs))) {
      Back(start);
      return nullptr;
    }
    Move();
    const std::uint8_t type = FieldTypeFromSQLName(t_.Text);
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
    if (!(Sym("||") || Sym("+"))) return first;
    auto node = std::make_unique<TKRBExprNodeStringFunction>(ekConcat);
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
    if (NodePtr p = Primary()) return p;
    Back(start);
    if (const std::uint8_t kind = KindOf(t_, TextFunctions)) return TextFunction(kind);
    if (Kw(kwSubstring)) return Substring();
    if (Kw(kwToString)) return ToStringFunction();
    return nullptr;
  }

  NodePtr TextFunction(std::uint8_t kind) {
    Move();
    if (!LeftParen()) TokenError(30090, "(");
    Move();
    NodePtr arg = StringOperand();
    if (!arg)
      RaiseEngineError("String argument expected for function '%s', but '%s' found at line %d, column %d",
                       {ExprKindName(kind), t_.Text, t_.Line, t_.Column}, 30092);
    if (!RightParen()) TokenError(30091, ")");
    Move();
    auto node = std::make_unique<TKRBExprNodeStringFunction>(kind);
    node->AddChild(std::move(arg));
    return node;
  }

  NodePtr Substring() {
    Move();
    if (!LeftParen()) TokenError(30098, "(");
    Move();
    auto node = std::make_unique<TKRBExprNodeStringFunction>(ekSubstring);
    NodePtr text = StringOperand();
    if (!text) ArgError(30099, ExprKindName(ekSubstring));
    node->AddChild(std::move(text));
    if (!(Comma() || Kw(kwFrom))) TokenError(30100, ",' or 'from");
    Move();
    NodePtr start = Sum();
    if (!start) ArgError(30101, ExprKindName(ekSubstring));
    node->AddChild(std::move(start));
    if (Comma() || Kw(kwFor)) {
      Move();
      NodePtr length = Sum();
      if (!length) ArgError(30101, ExprKindName(ekSubstring));
      node->AddChild(std::move(length));
    } else if (!RightParen()) {
      TokenError(30103, ")' or ',' or 'FOR");
    }
    ExpectRight(30104);
    return node;
  }

  NodePtr ToStringFunction() {
    Move();
    ExpectLeft(30093);
    NodePtr value = Value();
    if (!value) ArgError(30094, ExprKindName(ekToString));
    if (!(Comma() || Kw(kwFrom))) TokenError(30095, ",");
    Move();
    if (t_.Kind != tktQuotedString)
      FoundError(30096, "Const DateFormat string expected, but '%s' found at line %d, column %d");
    const std::string format = t_.Text;
    Move();
    ExpectRight(30097);
    return std::make_unique<TKRBExprNodeDateFunction>(ekToString, format, std::move(value));
  }

  NodePtr Position() {
    Move();
    ExpectLeft(30078);
    auto node = std::make_unique<TKRBExprNodeStringFunction>(ekPosition);
    NodePtr needle = StringOperand();
    if (!needle) ArgError(30079, "POS");
    node->AddChild(std::move(needle));
    if (!(Comma() || Kw(kwIn))) TokenError(30080, ",' or 'IN");
    Move();
    NodePtr hay = StringOperand();
    if (!hay) ArgError(30081, "POS");
    node->AddChild(std::move(hay));
    ExpectRight(30082);
    return node;
  }

  NodePtr Length() {
    Move();
    ExpectLeft(30083);
    NodePtr arg = StringOperand();
    if (!arg) ArgError(30085, "LENGTH");
    ExpectRight(30084);
    auto node = std::make_unique<TKRBExprNodeStringFunction>(ekLength);
    node->AddChild(std::move(arg));
    return node;
  }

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
    if (!RightParen()) RaiseEngineError("Missing symbol ')' at line %d, column %d", {t_.Line, t_.Column}, 11599);
    Move();
    return node;
  }

  NodePtr ToBlob() {
    if (!Kw(kwToBlob)) return nullptr;
    Move();
    ExpectLeft(11345);
    if (t_.Kind != tktQuotedString)
      FoundError(11346, "Const BLOB value as quoted string expected, but '%s' found at line %d, column %d");
    const std::string text = t_.Text;
    Move();
    bool hex = false;
    if (Comma()) {
      Move();
      if (Kw(kwHex)) hex = true;
      else if (!Kw(kwMime64)) FoundError(11347, "BLOB value format expected, but '%s' found at line %d, column %d");
      Move();
    }
    ExpectRight(11348);
    return std::make_unique<TKRBExprNodeBLOBFunction>(hex, text);
  }

  NodePtr DateTimeValue() {
    if (const std::uint8_t kind = KindOf(t_, CurrentDateTimes)) {
      Move();
      return std::make_unique<TKRBExprNodeDateFunction>(kind);
    }
    if (Kw(kwToDate)) {
      Move();
      ExpectLeft(30105);
      NodePtr text = StringOperand();
      if (!text) ArgError(30107, "ToDate");
      if (!Comma()) TokenError(30108, ",");
      Move();
      if (t_.Kind != tktQuotedString)
        FoundError(30109, "Const DateFormat string expected, but '%s' found at line %d, column %d");
      const std::string format = t_.Text;
      Move();
      ExpectRight(30106);
      return std::make_unique<TKRBExprNodeDateFunction>(ekToDate, format, std::move(text));
    }
    if (Kw(kwExtract)) {
      Move();
      ExpectLeft(11601);
      const std::uint8_t kind = KindOf(t_, DateParts);
      if (kind == 0) return nullptr;
      Move();
      if (!(Kw(kwFrom) || Comma()))
        FoundError(11602, "FROM or ',' expected, but '%s' found at line %d, column %d");
      Move();
      return DatePartRest(kind);
    }
    if (const std::uint8_t kind = KindOf(t_, DateParts)) {
      Move();
      ExpectLeft(11603);
      return DatePartRest(kind);
    }
    if (t_.Kind == tktParameter && t_.Value != nullptr && t_.Value->IsDateTime()) return ParameterConstant();
    return nullptr;
  }

  NodePtr DatePartRest(std::uint8_t kind) {
    NodePtr value = Value();
    if (!value) ArgError(11604, ExprKindName(kind));
    ExpectRight(11605);
    auto node = std::make_unique<TKRBExprNodeDateFunction>(kind);
    node->AddChild(std::move(value));
    return node;
  }

  TKRBSQLExpression& e_;
  TKRBLexer& lx_;
  TToken& t_;
};

void TKRBSQLExpression::ParseCondition(TKRBLexer& lexer) {
  Clear();
  Lexer = &lexer;
  if (!lexer.GetToken(Token))
    RaiseEngineError("Unexpected end of SQL command found at line %d, column %d", {Token.Line, Token.Column}, 30118);
  TKRBExpressionParser parser(*this);
  Root = parser.Condition();
  FlattenRootAnd();  // the tree's shape changed: the field nodes are looked for again
  if (Cursor != nullptr && Root) Root->AdjustConstantTypes();
}

void TKRBSQLExpression::ParseValue(TKRBLexer& lexer) {
  Clear();
  Lexer = &lexer;
  if (!lexer.GetToken(Token))
    RaiseEngineError("Unexpected end of SQL command found at line %d, column %d", {Token.Line, Token.Column}, 30136);
  TKRBExpressionParser parser(*this);
  const std::int32_t start = lexer.GetPosition();
  Root = parser.Value();
  ForgetFieldNodes();
  if (!Root) lexer.SetPosition(start, Token);
}

void TKRBSQLExpression::ParseFilter(TKRBCursor* cursor, const std::string& text, bool case_insensitive,
                                    bool partial_compare) {
  Clear();
  Cursor = cursor;
  CaseInsensitive = case_insensitive;
  PartialCompare = partial_compare;
  TKRBLexer lexer(text, nullptr);
  if (!lexer.NextCommand()) RaiseEngineError("Blank SQL command", {}, 30119);
  ParseCondition(lexer);
  Lexer = nullptr;
  if (lexer.GetToken(Token)) {
    Clear();
    RaiseEngineError("End of expression expected, but '%s' found at line %d, column %d",
                     {Token.Text, Token.Line, Token.Column}, 30088);
  }
}

}  // namespace krb

// The text functions and the node of the concatenation.
#include "engine/base/krb_exception.h"
#include "engine/foundation/keywords.h"
#include "engine/foundation/variant_convert.h"
#include "engine/sql/expression_node.h"
#include "engine/sql/function_registry.h"
#include "platform/rtl/codepage.h"

namespace krb {

namespace {

// Leaves target as a text or NULL, which the functions below rely on when they test IsNull and
// IsWideText. A text keeps its own type, wide or not; a NULL that is not of a text type becomes a
// bftString one, and other values are cast to bftString.
void TakeText(TKRBVariant& target, TKRBVariant& source) {
  target.Assign(source, 1);
  if (target.IsText()) return;
  if (target.IsNull()) target.Clear(bftString);
  else target.CastTo(bftString);
}

// Control characters such as tab (9) and line feed (10) count as blanks along with the space. The
// parameter is unsigned so that bytes from 128 up are not taken for negative numbers and trimmed.
bool IsTrimmed(unsigned char c) { return c <= ' '; }

// The kept part is the half-open range from b to e. For "  ab " b stops at 2 and e at 4, giving
// "ab". The second loop ends at b, so a text of blanks gives an empty result instead of crossing
// over.
std::string TrimText(const std::string& s, bool left, bool right) {
  std::size_t b = 0, e = s.size();
  if (left)
    while (b < e && IsTrimmed(static_cast<unsigned char>(s[b]))) ++b;
  if (right)
    while (e > b && IsTrimmed(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

void SetTextLike(TKRBVariant& v, bool wide, const std::string& ansi, const std::u16string& wide_text) {
  if (wide) v.SetAsWideString(wide_text);
  else v.SetAsString(ansi);
}

}  // namespace

// ---- the concatenation ----

TKRBVariant& TKRBExprNodeConcat::Evaluate() {
  // The first operand settles the text type that Value starts with; the others are added to it in
  // order. At least one child is required.
  TakeText(Value, Children[0]->Evaluate());
  for (std::size_t i = 1; i < Children.size(); ++i) Value.Add(Children[i]->Evaluate());
  return Value;
}

// The declared size is the sum of the operands' sizes: sizes 10 and 20 give 30.
std::int32_t TKRBExprNodeConcat::GetDataSize() {
  std::int32_t size = 0;
  for (auto& c : Children) size += c->GetDataSize();
  return size;
}

// ---- the text functions ----

namespace {

using Node = TKRBExprNodeFunction;

// Wide text is changed unit by unit in place, so its length stays the same; other text is
// converted as a whole by the code page 1252 tables. NULL passes through unchanged.
template <bool Upper>
TKRBVariant& ChangeCase(Node& n) {
  TKRBVariant& value = n.Value;
  TakeText(value, n.Children[0]->Evaluate());
  if (value.IsNull()) return value;
  if (value.IsWideText()) {
    std::u16string w = value.AsWideString();
    for (char16_t& c : w) c = Upper ? rtl::WideUpper(c) : rtl::WideLower(c);
    value.SetAsWideString(w);
  } else {
    const std::string s = value.AsString();
    value.SetAsString(Upper ? rtl::Cp1252UpperCase(s) : rtl::Cp1252LowerCase(s));
  }
  return value;
}

// The two flags choose the ends to trim: TRIM sets both, LTRIM the left one, RTRIM the right one.
template <bool Left, bool Right>
TKRBVariant& Trim(Node& n) {
  TKRBVariant& value = n.Value;
  TakeText(value, n.Children[0]->Evaluate());
  if (value.IsNull()) return value;
  const bool wide = value.IsWideText();
  // Noted before Clear and the assignments below overwrite value, since a wide result has to get
  // this type back.
  const std::uint8_t type = value.DataType();
  std::string s = value.AsString();
  s = TrimText(s, Left, Right);
  value.Clear(wide ? type : static_cast<std::uint8_t>(bftString));
  if (wide) {
    TKRBVariant a;
    a.SetAsString(s);
    if (!a.IsNull()) a.CastTo(type);
    value.Assign(a, 1);
    // When a is NULL it was not cast, so the wide type is set on the result again.
    if (a.IsNull()) value.Clear(type);
  } else {
    value.SetAsString(s);
  }
  return value;
}

// The text is taken into a local because n.Value holds the integer result. The length of NULL is
// 0, not NULL.
TKRBVariant& Length(Node& n) {
  TKRBVariant v;
  TakeText(v, n.Children[0]->Evaluate());
  n.Value.SetAsInteger(v.IsNull() ? 0 : v.GetTextLength());
  return n.Value;
}

// Positions count from 1, and 0 means not found; a NULL on either side also gives 0. Looking for
// 'b' in 'abc', find returns 1 and the result is 2. The search compares exact characters, so case
// matters.
TKRBVariant& Position(Node& n) {
  TKRBVariant needle, hay;
  TakeText(needle, n.Children[0]->Evaluate());
  TakeText(hay, n.Children[1]->Evaluate());
  if (needle.IsNull() || hay.IsNull()) {
    n.Value.SetAsInteger(0);
    return n.Value;
  }
  std::size_t at;
  // One wide side is enough for both to be read as wide, since find needs two strings of the same
  // kind.
  if (needle.IsWideText() || hay.IsWideText()) at = hay.AsWideString().find(needle.AsWideString());
  else at = hay.AsString().find(needle.AsString());
  n.Value.SetAsInteger(at == std::string::npos ? 0 : static_cast<std::int32_t>(at) + 1);
  return n.Value;
}

TKRBVariant& Substring(Node& n) {
  TKRBVariant& value = n.Value;
  const TKRBVariant& s = n.Children[1]->Evaluate();
  // A NULL start becomes 0 here and is then raised to 1 below, so it means the beginning of the
  // text.
  std::int64_t start = s.IsNull() ? 0 : s.AsInteger();
  std::int64_t length;
  if (n.Children.size() > 2) {
    const TKRBVariant& l = n.Children[2]->Evaluate();
    length = l.IsNull() ? 0 : l.AsInteger();
  } else {
    // Without a length the whole text's length is used, and substr cuts it off at the end:
    // 'abcdef' from 3 has length 6 and gives "cdef". The text operand is evaluated once more below
    // for the result.
    TKRBVariant t;
    TakeText(t, n.Children[0]->Evaluate());
    length = t.IsNull() ? 0 : t.GetTextLength();
  }
  TakeText(value, n.Children[0]->Evaluate());
  if (value.IsNull()) return value;
  // Raising the start keeps start - 1 from turning into a huge unsigned offset. The length is not
  // shortened in return: start -3 with length 5 gives the first five characters.
  if (start < 1) start = 1;
  if (length < 0) length = 0;
  if (value.IsWideText()) {
    const std::u16string w = value.AsWideString();
    const auto from = static_cast<std::size_t>(start - 1);
    SetTextLike(value, true, {},
                from >= w.size() ? std::u16string() : w.substr(from, static_cast<std::size_t>(length)));
    // An empty wide result is left as a cleared bftWideString value.
    if (from >= w.size() || length == 0) value.Clear(bftWideString);
  } else {
    const std::string a = value.AsString();
    const auto from = static_cast<std::size_t>(start - 1);
    // The offset is tested first because substr throws when it lies beyond the end of the string.
    value.SetAsString(from >= a.size() ? std::string() : a.substr(from, static_cast<std::size_t>(length)));
  }
  return value;
}

// A text function's result has its text argument's type and size; a position or length is an
// Integer.
std::uint8_t ArgumentType(TKRBExprNode& n) { return n.Children.empty() ? 0 : n.Children[0]->GetDataType(); }
// For SUBSTRING and the trims this is the size of the full argument, which the shorter result fits
// into. The text has to be child 0 for this to hold.
std::int32_t ArgumentSize(TKRBExprNode& n) { return n.Children.empty() ? 0 : n.Children[0]->GetDataSize(); }

constexpr std::int32_t kwFrom = KeywordOf("FROM"), kwFor = KeywordOf("FOR"), kwIn = KeywordOf("IN");

using NodePtr = std::unique_ptr<TKRBExprNode>;

// UPPER ( text ) and the like.
NodePtr ParseTextCall(TKRBFunctionParser& p, const TKRBFunction& f) {
  // Shared by UPPER, LOWER and the trims; f.Kind supplies the name used in the error for a missing
  // argument.
  p.Move();
  if (!p.LeftParen()) p.TokenError(30090, "(");
  p.Move();
  NodePtr arg = p.TextOperand();
  if (!arg)
    RaiseEngineError("String argument expected for function '%s', but '%s' found at line %d, column %d",
                     {ExprKindName(f.Kind), p.Token().Text, p.Token().Line, p.Token().Column}, 30092);
  if (!p.RightParen()) p.TokenError(30091, ")");
  p.Move();
  auto node = std::make_unique<Node>(f);
  node->AddChild(std::move(arg));
  return node;
}

// SUBSTRING ( text , start [, length] ) or ( text FROM start [FOR length] ).
NodePtr ParseSubstring(TKRBFunctionParser& p, const TKRBFunction& f) {
  p.Move();
  if (!p.LeftParen()) p.TokenError(30098, "(");
  p.Move();
  auto node = std::make_unique<Node>(f);
  NodePtr text = p.TextOperand();
  if (!text) p.ArgError(30099, ExprKindName(f.Kind));
  node->AddChild(std::move(text));
  // Comma and FROM are interchangeable, and the choice does not bind the next separator: (s FROM
  // 2, 3) is accepted as well.
  if (!(p.Comma() || p.Kw(kwFrom))) p.TokenError(30100, ",' or 'from");
  p.Move();
  NodePtr start = p.Sum();
  if (!start) p.ArgError(30101, ExprKindName(f.Kind));
  node->AddChild(std::move(start));
  if (p.Comma() || p.Kw(kwFor)) {
    p.Move();
    NodePtr length = p.Sum();
    if (!length) p.ArgError(30101, ExprKindName(f.Kind));
    // The length is the third child when present; Substring recognises the short form by there
    // being two children.
    node->AddChild(std::move(length));
  } else if (!p.RightParen()) {
    p.TokenError(30103, ")' or ',' or 'FOR");
  }
  p.ExpectRight(30104);
  return node;
}

// POSITION ( needle , text ) or ( needle IN text ).
NodePtr ParsePosition(TKRBFunctionParser& p, const TKRBFunction& f) {
  p.Move();
  p.ExpectLeft(30078);
  auto node = std::make_unique<Node>(f);
  NodePtr needle = p.TextOperand();
  if (!needle) p.ArgError(30079, "POS");
  // Both forms give the needle first, so it is child 0 and the searched text child 1, as Position
  // expects.
  node->AddChild(std::move(needle));
  if (!(p.Comma() || p.Kw(kwIn))) p.TokenError(30080, ",' or 'IN");
  p.Move();
  NodePtr hay = p.TextOperand();
  if (!hay) p.ArgError(30081, "POS");
  node->AddChild(std::move(hay));
  p.ExpectRight(30082);
  return node;
}

// LENGTH ( text ).
NodePtr ParseLength(TKRBFunctionParser& p, const TKRBFunction& f) {
  p.Move();
  p.ExpectLeft(30083);
  NodePtr arg = p.TextOperand();
  if (!arg) p.ArgError(30085, "LENGTH");
  p.ExpectRight(30084);
  auto node = std::make_unique<Node>(f);
  node->AddChild(std::move(arg));
  return node;
}

}  // namespace

// The place follows the result: functions that give a text register as text operands, those that
// give an integer as number operands.
void RegisterTextFunctions(TKRBFunctionRegistry& r) {
  constexpr TKRBFunctionPlace kText = TKRBFunctionPlace::TextOperand, kNumber = TKRBFunctionPlace::NumberOperand;
  r.Add({.Name = "UPPER", .Kind = ekUpper, .DisplayName = "UPPER", .Place = kText, .Parse = &ParseTextCall,
         .Evaluate = &ChangeCase<true>, .ResultType = &ArgumentType, .ResultSize = &ArgumentSize});
  r.Add({.Name = "LOWER", .Kind = ekLower, .DisplayName = "LOWER", .Place = kText, .Parse = &ParseTextCall,
         .Evaluate = &ChangeCase<false>, .ResultType = &ArgumentType, .ResultSize = &ArgumentSize});
  r.Add({.Name = "TRIM", .Kind = ekTrim, .DisplayName = "TRIM", .Place = kText, .Parse = &ParseTextCall,
         .Evaluate = &Trim<true, true>, .ResultType = &ArgumentType, .ResultSize = &ArgumentSize});
  r.Add({.Name = "LTRIM", .Kind = ekLTrim, .DisplayName = "LTRIM", .Place = kText, .Parse = &ParseTextCall,
         .Evaluate = &Trim<true, false>, .ResultType = &ArgumentType, .ResultSize = &ArgumentSize});
  r.Add({.Name = "RTRIM", .Kind = ekRTrim, .DisplayName = "RTRIM", .Place = kText, .Parse = &ParseTextCall,
         .Evaluate = &Trim<false, true>, .ResultType = &ArgumentType, .ResultSize = &ArgumentSize});
  r.Add({.Name = "SUBSTRING", .Kind = ekSubstring, .Place = kText, .Parse = &ParseSubstring, .Evaluate = &Substring,
         .ResultType = &ArgumentType, .ResultSize = &ArgumentSize});
  // Both spellings share one kind, parser and evaluator; errors about their arguments name POS in
  // either case.
  for (std::string_view name : {"POSITION", "POS"})
    r.Add({.Name = name, .Kind = ekPosition, .Place = kNumber, .Parse = &ParsePosition, .Evaluate = &Position,
           .ResultType = &IntegerType, .ResultSize = &NoSize});
  r.Add({.Name = "LENGTH", .Kind = ekLength, .Place = kNumber, .Parse = &ParseLength, .Evaluate = &Length,
         .ResultType = &IntegerType, .ResultSize = &NoSize});
}

}  // namespace krb

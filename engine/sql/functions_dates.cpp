// The date and time functions.
#include <cmath>

#include "engine/base/krb_exception.h"
#include "engine/foundation/keywords.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/variant_convert.h"
#include "engine/sql/expression_node.h"
#include "engine/sql/function_registry.h"
#include "platform/rtl/datetime.h"

namespace krb {

namespace {

// A value read as a date-time (days since 30.12.1899).
double AsDateTime(const TKRBVariant& v) {
  // Each kind has its own reader, so dates, times and date-times are read directly. Any other
  // type, such as a text, goes through the default branch and is converted by a cast.
  switch (v.DataType()) {
    case bftDate: return v.DateAsDateTime();
    case bftTime: return v.TimeAsDateTime();
    case bftDateTime: return v.TimeStampAsDateTime();
    default: {
      // CastTo changes the variant it is called on, and `v` is const and belongs to the caller, so
      // the conversion works on a local copy.
      TKRBVariant copy;
      copy.Assign(v, 1);
      copy.CastTo(bftDateTime);
      return copy.TimeStampAsDateTime();
    }
  }
}

}  // namespace

namespace {

using Node = TKRBExprNodeFunction;
using NodePtr = std::unique_ptr<TKRBExprNode>;

// The date format of TODATE and TOSTRING, parsed once.
struct Format : Node::State {
  // Building the formatter here means the pattern is parsed when the node is created, and every
  // row then reuses the result.
  explicit Format(const std::string& pattern) : Formatter(pattern) {}
  TDateFormater Formatter;
};

// The cast is unchecked, so this may only be called on nodes whose SavedState is a Format.
// FormattedRest sets it for TODATE and TOSTRING; any new function using this helper must do the
// same.
const TDateFormater& FormatterOf(const Node& n) { return static_cast<const Format&>(*n.SavedState).Formatter; }

// The clock is read at each evaluation and nothing is kept between calls, so two evaluations of
// one node can give different moments.
TKRBVariant& CurrentDateTime(Node& n) {
  n.Value.Clear(bftDateTime);
  n.Value.SetTimeStampAsDateTime(rtl::Now());
  return n.Value;
}

TKRBVariant& CurrentDate(Node& n) {
  n.Value.Clear(bftDate);
  n.Value.SetDateAsDateTime(rtl::Date());
  return n.Value;
}

TKRBVariant& CurrentTime(Node& n) {
  n.Value.Clear(bftTime);
  n.Value.SetTimeAsDateTime(rtl::Time());
  return n.Value;
}

// The result's type follows the parsed number, not the format: 0.25 has no whole days and becomes
// a Time, 45000.0 has no fraction and becomes a Date, and 45000.5 stays a DateTime. A NULL text
// gives a NULL DateTime.
TKRBVariant& ToDate(Node& n) {
  TKRBVariant& v = n.Children[0]->Evaluate();
  TKRBVariant& value = n.Value;
  value.Clear(bftDateTime);
  if (v.IsNull()) return value;
  const double dt = FormatterOf(n).StrToDateTime(v.AsString());
  const double days = std::trunc(dt);
  // The test for `dt != 0` keeps day zero out of this branch: 0.0 falls through to the next one
  // and becomes the Date 30.12.1899 instead of a Time.
  if (dt != 0 && days == 0) {
    value.Clear(bftTime);
    value.SetTimeAsDateTime(dt);
  } else if (dt == days) {
    value.Clear(bftDate);
    value.SetDateAsDateTime(dt);
  } else {
    value.SetTimeStampAsDateTime(dt);
  }
  return value;
}

// The argument may be any type AsDateTime can read, so a text is first cast to a date-time and
// then written in the node's format. NULL gives a NULL String.
TKRBVariant& ToString(Node& n) {
  TKRBVariant& v = n.Children[0]->Evaluate();
  n.Value.Clear(bftString);
  if (v.IsNull()) return n.Value;
  n.Value.SetAsString(FormatterOf(n).DateTimeToStr(AsDateTime(v)));
  return n.Value;
}

// The parts of a date and time value.
struct DateParts {
  // Decode fills these only when it returns true; after a NULL argument they keep their zeros and
  // must not be used, least of all as array positions.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  int sunday_first = 0;  // 1 = Sunday
};

// The argument's parts; false (and the node's value a NULL of `null_type`) for a NULL argument.
bool Decode(Node& n, std::uint8_t null_type, DateParts& parts) {
  // Checked before Children[0] is touched, since a node without children would otherwise be read
  // out of bounds.
  if (n.Children.empty()) RaiseEngineError("Argument expected in SQL function %s", {ExprKindName(n.Kind)}, 11606);
  TKRBVariant& v = n.Children[0]->Evaluate();
  if (v.IsNull()) {
    n.Value.Clear(null_type);
    return false;
  }
  const double dt = AsDateTime(v);
  // 01.01.0001 to 31.12.9999: the range that dates decode in.
  if (!(dt >= -693593.0 && dt < 2958466.0))
    RaiseEngineError("Invalid date value in SQL function %s", {ExprKindName(n.Kind)}, 30145);
  // The range check above must come first. Its upper bound is exclusive, so 2958465.99, late on
  // 31.12.9999, still passes, and being written as a negated condition it also rejects NaN, for
  // which both comparisons are false.
  rtl::DecodeDate(dt, parts.year, parts.month, parts.day);
  rtl::DecodeTime(dt, parts.hour, parts.minute, parts.second, parts.ms);
  parts.sunday_first = rtl::DayOfWeek(dt);
  return true;
}

// A number part of a date or time: a Word.
template <int (*Part)(const DateParts&)>
TKRBVariant& NumberPart(Node& n) {
  // `Part` is a template argument, so each instantiation is a plain function with the evaluator
  // signature and can be put straight into the registry. The largest part, the year 9999, fits the
  // 16 bits of a Word.
  DateParts parts;
  if (!Decode(n, bftWord, parts)) return n.Value;
  n.Value.Clear(bftWord);
  n.Value.SetAsWord(static_cast<std::uint16_t>(Part(parts)));
  return n.Value;
}

// A name part of a date: a String.
template <bool Day>
TKRBVariant& NamePart(Node& n) {
  DateParts parts;
  if (!Decode(n, bftString, parts)) return n.Value;
  n.Value.Clear(bftString);
  // Both parts count from 1 and the name tables from 0, hence the subtraction: Sunday is 1 and
  // reads entry 0, December is 12 and reads entry 11.
  n.Value.SetAsString(Day ? EnglishDayNames[parts.sunday_first - 1] : EnglishMonthNames[parts.month - 1]);
  return n.Value;
}

int Year(const DateParts& d) { return d.year; }
// Integer division groups the months by three: May gives (5 - 1) / 3 + 1 = 2 and December (12 - 1)
// / 3 + 1 = 4.
int Quarter(const DateParts& d) { return (d.month - 1) / 3 + 1; }
int Month(const DateParts& d) { return d.month; }
int Day(const DateParts& d) { return d.day; }
int Weekday(const DateParts& d) { return d.sunday_first; }
// Renumbers the week to start on Monday: Monday goes from 2 to 1, Saturday from 7 to 6, and Sunday
// from 1 to 7. WEEKDAY keeps the Sunday-first number.
int DayOfWeek(const DateParts& d) { return d.sunday_first == 1 ? 7 : d.sunday_first - 1; }
int Hour(const DateParts& d) { return d.hour; }
int Minute(const DateParts& d) { return d.minute; }
int SecondOf(const DateParts& d) { return d.second; }
int MSecond(const DateParts& d) { return d.ms; }

std::uint8_t DateTimeType(TKRBExprNode&) { return aftDateTime; }
std::uint8_t VarcharType(TKRBExprNode&) { return aftVarchar; }
std::uint8_t WordType(TKRBExprNode&) { return aftWord; }
// The longest English names, Wednesday and September, have nine letters.
std::int32_t NameSize(TKRBExprNode&) { return 9; }
// The declared size comes from the parsed format, so the node's SavedState must be in place before
// the size is asked for.
std::int32_t FormattedSize(TKRBExprNode& n) { return FormatterOf(static_cast<Node&>(n)).GetMaxLength(); }

constexpr std::int32_t kwFrom = KeywordOf("FROM");

// NOW and the like: the name alone.
NodePtr ParseName(TKRBFunctionParser& p, const TKRBFunction& f) {
  // Only the name is consumed; a following parenthesis is left to the caller.
  p.Move();
  return std::make_unique<Node>(f);
}

// The rest of TODATE and TOSTRING after their separator: 'format' ")" (errors `format_code` and
// `right_code`); the node gets the operand and the parsed format.
NodePtr FormattedRest(TKRBFunctionParser& p, const TKRBFunction& f, NodePtr operand, int format_code, int right_code) {
  if (p.Token().Kind != tktQuotedString)
    p.FoundError(format_code, "Const DateFormat string expected, but '%s' found at line %d, column %d");
  auto node = std::make_unique<Node>(f);
  // The text is copied before Move, because the current token is a different one afterwards.
  const std::string format = p.Token().Text;
  p.Move();
  p.ExpectRight(right_code);
  node->SavedState = std::make_unique<Format>(format);
  node->AddChild(std::move(operand));
  return node;
}

// TODATE ( text , 'format' ).
NodePtr ParseToDate(TKRBFunctionParser& p, const TKRBFunction& f) {
  // The text is read with TextOperand, while TOSTRING reads its operand with Value. Only a comma
  // separates text and format here; FROM is not accepted.
  p.Move();
  p.ExpectLeft(30105);
  NodePtr text = p.TextOperand();
  if (!text) p.ArgError(30107, "ToDate");
  if (!p.Comma()) p.TokenError(30108, ",");
  p.Move();
  return FormattedRest(p, f, std::move(text), 30109, 30106);
}

// TOSTRING ( value , 'format' ) or ( value FROM 'format' ).
NodePtr ParseToString(TKRBFunctionParser& p, const TKRBFunction& f) {
  p.Move();
  p.ExpectLeft(30093);
  NodePtr value = p.Value();
  if (!value) p.ArgError(30094, ExprKindName(f.Kind));
  // Comma and FROM lead to the same node, so both spellings evaluate alike.
  if (!(p.Comma() || p.Kw(kwFrom))) p.TokenError(30095, ",");
  p.Move();
  return FormattedRest(p, f, std::move(value), 30096, 30097);
}

// The rest of a date part after its "(": value ")".
NodePtr DatePartRest(TKRBFunctionParser& p, const TKRBFunction& f) {
  // Shared by YEAR(x) and EXTRACT(YEAR FROM x). The caller has already consumed everything up to
  // the value, and `f` must be the part's own entry, since the node takes its kind and evaluator
  // from it.
  NodePtr value = p.Value();
  if (!value) p.ArgError(11604, ExprKindName(f.Kind));
  p.ExpectRight(11605);
  auto node = std::make_unique<Node>(f);
  node->AddChild(std::move(value));
  return node;
}

// YEAR ( value ) and the other parts.
NodePtr ParseDatePart(TKRBFunctionParser& p, const TKRBFunction& f) {
  p.Move();
  p.ExpectLeft(11603);
  return DatePartRest(p, f);
}

// EXTRACT ( part FROM value ) or ( part , value ).
NodePtr ParseExtract(TKRBFunctionParser& p, const TKRBFunction&) {
  p.Move();
  p.ExpectLeft(11601);
  const TKRBFunction* part = p.Token().Kind == tktReservedWord ? FindFunction(p.Token()) : nullptr;
  // A name counts as a part when its registry entry is parsed by ParseDatePart. This admits
  // DAYNAME and MONTHNAME as well as the number parts, and a new part registered with that parser
  // works in EXTRACT without a change here.
  if (part == nullptr || part->Parse != &ParseDatePart) return nullptr;
  p.Move();
  if (!(p.Kw(kwFrom) || p.Comma())) p.FoundError(11602, "FROM or ',' expected, but '%s' found at line %d, column %d");
  p.Move();
  // Passing `*part` instead of EXTRACT's own entry makes EXTRACT(MONTH FROM x) build the same node
  // as MONTH(x).
  return DatePartRest(p, *part);
}

}  // namespace

void RegisterDateFunctions(TKRBFunctionRegistry& r) {
  constexpr TKRBFunctionPlace kValue = TKRBFunctionPlace::Value;
  // The three names share one kind and one evaluator, so they differ only in spelling.
  for (std::string_view name : {"SYSDATE", "NOW", "CURRENT_TIMESTAMP"})
    r.Add({.Name = name, .Kind = ekCurrentDateTime, .Place = kValue, .Parse = &ParseName, .Evaluate = &CurrentDateTime,
           .ResultType = &DateTimeType, .ResultSize = &NoSize});
  r.Add({.Name = "CURRENT_TIME", .Kind = ekCurrentTime, .Place = kValue, .Parse = &ParseName, .Evaluate = &CurrentTime,
         .ResultType = &DateTimeType, .ResultSize = &NoSize});
  // The declared type is DateTime, while the evaluated value is a Date; CURRENT_TIME likewise
  // yields a Time.
  r.Add({.Name = "CURRENT_DATE", .Kind = ekCurrentDate, .Place = kValue, .Parse = &ParseName, .Evaluate = &CurrentDate,
         .ResultType = &DateTimeType, .ResultSize = &NoSize});
  r.Add({.Name = "TODATE", .Kind = ekToDate, .Place = kValue, .Parse = &ParseToDate, .Evaluate = &ToDate,
         .ResultType = &DateTimeType, .ResultSize = &NoSize});
  r.Add({.Name = "TOSTRING", .Kind = ekToString, .Place = TKRBFunctionPlace::TextOperand, .Parse = &ParseToString,
         .Evaluate = &ToString, .ResultType = &VarcharType, .ResultSize = &FormattedSize});
  // EXTRACT reads a part's name and builds that part's node; it is never a node itself.
  r.Add({.Name = "EXTRACT", .Kind = ekFunction, .Place = kValue, .Parse = &ParseExtract});
  struct Part {
    std::string_view name;
    std::uint8_t kind;
    TKRBFunctionEvaluate evaluate;
  };
  // Each row pairs a name with its own NumberPart instantiation. All of them are parsed by
  // ParseDatePart, which is also what makes them usable inside EXTRACT.
  for (const Part& part : {Part{"YEAR", ekYear, &NumberPart<Year>}, Part{"QUARTER", ekQuarter, &NumberPart<Quarter>},
                           Part{"MONTH", ekMonth, &NumberPart<Month>}, Part{"DAY", ekDay, &NumberPart<Day>},
                           Part{"WEEKDAY", ekWeekday, &NumberPart<Weekday>},
                           Part{"DAYOFWEEK", ekDayOfWeek, &NumberPart<DayOfWeek>}, Part{"HOUR", ekHour, &NumberPart<Hour>},
                           Part{"MINUTE", ekMinute, &NumberPart<Minute>}, Part{"SECOND", ekSecond, &NumberPart<SecondOf>},
                           Part{"MSECOND", ekMSecond, &NumberPart<MSecond>}})
    r.Add({.Name = part.name, .Kind = part.kind, .Place = kValue, .Parse = &ParseDatePart, .Evaluate = part.evaluate,
           .ResultType = &WordType, .ResultSize = &NoSize});
  r.Add({.Name = "DAYNAME", .Kind = ekDayName, .Place = kValue, .Parse = &ParseDatePart, .Evaluate = &NamePart<true>,
         .ResultType = &VarcharType, .ResultSize = &NameSize});
  r.Add({.Name = "MONTHNAME", .Kind = ekMonthName, .Place = kValue, .Parse = &ParseDatePart,
         .Evaluate = &NamePart<false>, .ResultType = &VarcharType, .ResultSize = &NameSize});
}

}  // namespace krb

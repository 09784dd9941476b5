// The date nodes of the expression tree.
#include <cmath>

#include "engine/base/krb_exception.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/variant_convert.h"
#include "engine/sql/expression_node.h"
#include "platform/rtl/datetime.h"

namespace krb {

// ---- date functions ----

namespace {

// A value read as a date-time (days since 30.12.1899).
double AsDateTime(const TKRBVariant& v) {
  switch (v.DataType()) {
    case bftDate: return v.DateAsDateTime();
    case bftTime: return v.TimeAsDateTime();
    case bftDateTime: return v.TimeStampAsDateTime();
    default: {
      TKRBVariant copy;
      copy.Assign(v, 1);
      copy.CastTo(bftDateTime);
      return copy.TimeStampAsDateTime();
    }
  }
}

}  // namespace

TKRBExprNodeDateFunction::TKRBExprNodeDateFunction(std::uint8_t kind, const std::string& format,
                                                   std::unique_ptr<TKRBExprNode> operand)
    : TKRBExprNode(kind), Formatter(std::make_unique<TDateFormater>(format)) {
  AddChild(std::move(operand));
}

TKRBVariant& TKRBExprNodeDateFunction::Evaluate() {
  switch (Kind) {
    case ekCurrentDateTime:
      Value.Clear(bftDateTime);
      Value.SetTimeStampAsDateTime(rtl::Now());
      return Value;
    case ekCurrentDate:
      Value.Clear(bftDate);
      Value.SetDateAsDateTime(rtl::Date());
      return Value;
    case ekCurrentTime:
      Value.Clear(bftTime);
      Value.SetTimeAsDateTime(rtl::Time());
      return Value;
    case ekToDate: {
      TKRBVariant& v = Children[0]->Evaluate();
      Value.Clear(bftDateTime);
      if (v.IsNull()) return Value;
      const double dt = Formatter->StrToDateTime(v.AsString());
      const double days = std::trunc(dt);
      if (dt != 0 && days == 0) {
        Value.Clear(bftTime);
        Value.SetTimeAsDateTime(dt);
      } else if (dt == days) {
        Value.Clear(bftDate);
        Value.SetDateAsDateTime(dt);
      } else {
        Value.SetTimeStampAsDateTime(dt);
      }
      return Value;
    }
    case ekToString: {
      TKRBVariant& v = Children[0]->Evaluate();
      Value.Clear(bftString);
      if (v.IsNull()) return Value;
      Value.SetAsString(Formatter->DateTimeToStr(AsDateTime(v)));
      return Value;
    }
    default: break;
  }
  if (Kind < ekYear || Kind > ekMSecond) RaiseEngineError("Unknown operator: '%s'", {ExprKindName(Kind)}, 30130);
  if (Children.empty()) RaiseEngineError("Argument expected in SQL function %s", {ExprKindName(Kind)}, 11606);
  TKRBVariant& v = Children[0]->Evaluate();
  if (v.IsNull()) {
    Value.Clear(Kind == ekDayName || Kind == ekMonthName ? bftString : bftWord);
    return Value;
  }
  const double dt = AsDateTime(v);
  // 01.01.0001 to 31.12.9999: the range that dates decode in.
  if (!(dt >= -693593.0 && dt < 2958466.0))
    RaiseEngineError("Invalid date value in SQL function %s", {ExprKindName(Kind)}, 30145);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  rtl::DecodeDate(dt, year, month, day);
  rtl::DecodeTime(dt, hour, minute, second, ms);
  const int sunday_first = rtl::DayOfWeek(dt);
  int part = 0;
  switch (Kind) {
    case ekYear: part = year; break;
    case ekQuarter: part = (month - 1) / 3 + 1; break;
    case ekMonth: part = month; break;
    case ekDay: part = day; break;
    case ekWeekday: part = sunday_first; break;
    case ekDayOfWeek: part = sunday_first == 1 ? 7 : sunday_first - 1; break;
    case ekDayName: case ekMonthName:
      Value.Clear(bftString);
      Value.SetAsString(Kind == ekDayName ? EnglishDayNames[sunday_first - 1] : EnglishMonthNames[month - 1]);
      return Value;
    case ekHour: part = hour; break;
    case ekMinute: part = minute; break;
    case ekSecond: part = second; break;
    default: part = ms; break;
  }
  Value.Clear(bftWord);
  Value.SetAsWord(static_cast<std::uint16_t>(part));
  return Value;
}

std::uint8_t TKRBExprNodeDateFunction::GetDataType() {
  switch (Kind) {
    case ekCurrentDateTime: case ekCurrentDate: case ekCurrentTime: case ekToDate: return aftDateTime;
    case ekToString: case ekDayName: case ekMonthName: return aftVarchar;
    default:
      if (Kind >= ekYear && Kind <= ekMSecond) return aftWord;
      RaiseEngineError("Unknown operator: '%s'", {ExprKindName(Kind)}, 30287);
  }
}

std::int32_t TKRBExprNodeDateFunction::GetDataSize() {
  if (Kind == ekToString) return Formatter->GetMaxLength();
  if (Kind == ekDayName || Kind == ekMonthName) return 9;
  return 0;
}

}  // namespace krb

// Arithmetic, CAST, string, date and BLOB nodes of the expression tree.
#include <atomic>
#include <cmath>

#include "engine/base/krb_exception.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/variant_convert.h"
#include "engine/sql/expression_node.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"

namespace krb {

// ---- arithmetic ----

namespace {

void CheckCumulativeArgument(const TKRBExprNode& node) {
  if (node.Children.empty())
    RaiseEngineError(
        "Invalid number of parameters in expression. Operator = %s, Children.Count = %d, Expected Children.Count = %d",
        {ExprKindName(node.Kind), 0, 1}, node.Kind == ekCumSum ? 11766 : 11767);
}

}  // namespace

TKRBVariant& TKRBExprNodeArithmetic::Evaluate() {
  return WithArithmeticErrors([this]() -> TKRBVariant& { return EvaluateArithmetic(); });
}

TKRBVariant& TKRBExprNodeArithmetic::EvaluateArithmetic() {
  switch (Kind) {
    case ekRandom:
      if (Children.size() == 1) {
        TKRBVariant range;
        range.Assign(Children[0]->Evaluate(), 1);
        Value.Random(&range);
      } else {
        Value.Random(nullptr);
      }
      return Value;
    case ekCumSum: case ekCumProd: {
      CheckCumulativeArgument(*this);
      TKRBVariant& v = Children[0]->Evaluate();
      if (!v.IsNull() && !v.IsNumeric())
        RaiseEngineError("Not numeric argument in numeric operator '%s'", {Kind == ekCumSum ? "CUMSUM" : "CUMPROD"},
                         Kind == ekCumSum ? 11765 : 11768);
      if (!Running) {
        Running = std::make_unique<TKRBVariant>();
        Running->Assign(v, 1);
        if (!v.IsNull()) {
          Value.Assign(v, 1);
        } else {
          const int start = Kind == ekCumSum ? 0 : 1;
          if (v.IsInteger()) Value.SetAsLargeInt(start);
          else Value.SetAsExtended(start);
        }
        return Value;
      }
      if (v.IsNull()) return Value;
      Running->Assign(v, 1);
      if (Kind == ekCumSum) Value.Add(*Running);
      else Value.Multiply(*Running);
      return Value;
    }
    default: break;
  }
  if (Children.empty())
    RaiseEngineError("Argument expected in SQL function %s", {ExprKindName(Kind)}, 11606);
  Value.Assign(Children[0]->Evaluate(), 1);
  TKRBVariant second;
  const bool has_second = Children.size() > 1;
  auto Second = [&]() -> TKRBVariant& {
    second.Assign(Children[1]->Evaluate(), 1);
    return second;
  };
  switch (Kind) {
    case ekAdd:
      for (std::size_t i = 1; i < Children.size(); ++i) Value.Add(Children[i]->Evaluate());
      break;
    case ekMultiply:
      for (std::size_t i = 1; i < Children.size(); ++i) Value.Multiply(Children[i]->Evaluate());
      break;
    case ekNegate: Value.Negate(); break;
    case ekDivide: Value.Divide(Second()); break;
    case ekAbs: Value.Abs(); break;
    case ekCeil: Value.Ceil(); break;
    case ekFloor: Value.Floor(); break;
    case ekSign: Value.Sign(); break;
    case ekMod: Value.Modulo(Second()); break;
    case ekPower: Value.Power(Second()); break;
    case ekRound: Value.Round(has_second ? &Second() : nullptr); break;
    case ekTrunc: Value.Trunc(has_second ? &Second() : nullptr); break;
    case ekBitNot: Value.BitNot(); break;
    case ekBitAnd: Value.BitAnd(Second()); break;
    case ekBitOr: Value.BitOr(Second()); break;
    case ekBitXor: Value.BitXor(Second()); break;
    case ekShiftLeft: Value.ShiftLeft(Second()); break;
    case ekShiftRight: Value.ShiftRight(Second()); break;
    case ekHex: {
      const TKRBVariant& style = has_second ? Second() : second;
      Value.ToHex(static_cast<std::uint8_t>(style.IsNull() ? 0 : style.AsInteger()));
      break;
    }
    default: RaiseEngineError("Unknown operator: '%s'", {ExprKindName(Kind)}, 30121);
  }
  return Value;
}

std::uint8_t TKRBExprNodeArithmetic::GetDataType() {
  switch (Kind) {
    case ekMod: return aftLargeInt;
    case ekHex: return aftChar;
    case ekRound: case ekTrunc: return Children.size() > 1 ? aftExtended : aftLargeInt;
    case ekRandom: return Children.size() == 1 ? aftInteger : aftExtended;
    case ekCeil: case ekFloor: return aftInteger;
    case ekPower:
      return IsIntegerBaseType(AdvancedToBaseType(Children[0]->GetDataType())) ? aftLargeInt : aftExtended;
    case ekCumSum: case ekCumProd: {
      if (Children.empty()) return 0;
      const std::uint8_t t = Children[0]->GetDataType();
      return (t == aftSingle || t == aftDouble || t == aftExtended || t == aftCurrency) ? t : static_cast<std::uint8_t>(aftLargeInt);
    }
    default: return TKRBExprNode::GetDataType();
  }
}

// ---- CAST ----

TKRBExprNodeCast::TKRBExprNodeCast(std::unique_ptr<TKRBExprNode> operand, std::uint8_t target_type)
    : TKRBExprNode(ekCast), TargetType(target_type) {
  AddChild(std::move(operand));
}

TKRBVariant& TKRBExprNodeCast::Evaluate() {
  Value.Assign(Children[0]->Evaluate(), 1);
  const std::uint8_t base = AdvancedToBaseType(TargetType);
  if (Value.IsNull()) Value.Clear(base);
  else Value.CastTo(base);
  return Value;
}

// ---- string functions ----

namespace {

void TakeText(TKRBVariant& target, TKRBVariant& source) {
  target.Assign(source, 1);
  if (target.IsText()) return;
  if (target.IsNull()) target.Clear(bftString);
  else target.CastTo(bftString);
}

bool IsTrimmed(unsigned char c) { return c <= ' '; }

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

TKRBVariant& TKRBExprNodeStringFunction::Evaluate() {
  switch (Kind) {
    case ekConcat:
      TakeText(Value, Children[0]->Evaluate());
      for (std::size_t i = 1; i < Children.size(); ++i) Value.Add(Children[i]->Evaluate());
      return Value;
    case ekUpper: case ekLower: {
      TakeText(Value, Children[0]->Evaluate());
      if (Value.IsNull()) return Value;
      if (Value.IsWideText()) {
        std::u16string w = Value.AsWideString();
        for (char16_t& c : w) c = Kind == ekUpper ? rtl::WideUpper(c) : rtl::WideLower(c);
        Value.SetAsWideString(w);
      } else {
        const std::string s = Value.AsString();
        Value.SetAsString(Kind == ekUpper ? rtl::Cp1252UpperCase(s) : rtl::Cp1252LowerCase(s));
      }
      return Value;
    }
    case ekTrim: case ekLTrim: case ekRTrim: {
      TakeText(Value, Children[0]->Evaluate());
      if (Value.IsNull()) return Value;
      const bool wide = Value.IsWideText();
      const std::uint8_t type = Value.DataType();
      std::string s = Value.AsString();
      s = TrimText(s, Kind != ekRTrim, Kind != ekLTrim);
      Value.Clear(wide ? type : static_cast<std::uint8_t>(bftString));
      if (wide) {
        TKRBVariant a;
        a.SetAsString(s);
        if (!a.IsNull()) a.CastTo(type);
        Value.Assign(a, 1);
        if (a.IsNull()) Value.Clear(type);
      } else {
        Value.SetAsString(s);
      }
      return Value;
    }
    case ekLength: {
      TKRBVariant v;
      TakeText(v, Children[0]->Evaluate());
      Value.SetAsInteger(v.IsNull() ? 0 : v.GetTextLength());
      return Value;
    }
    case ekPosition: {
      TKRBVariant needle, hay;
      TakeText(needle, Children[0]->Evaluate());
      TakeText(hay, Children[1]->Evaluate());
      if (needle.IsNull() || hay.IsNull()) {
        Value.SetAsInteger(0);
        return Value;
      }
      std::size_t at;
      if (needle.IsWideText() || hay.IsWideText()) at = hay.AsWideString().find(needle.AsWideString());
      else at = hay.AsString().find(needle.AsString());
      Value.SetAsInteger(at == std::string::npos ? 0 : static_cast<std::int32_t>(at) + 1);
      return Value;
    }
    case ekSubstring: {
      const TKRBVariant& s = Children[1]->Evaluate();
      std::int64_t start = s.IsNull() ? 0 : s.AsInteger();
      std::int64_t length;
      if (Children.size() > 2) {
        const TKRBVariant& l = Children[2]->Evaluate();
        length = l.IsNull() ? 0 : l.AsInteger();
      } else {
        TKRBVariant t;
        TakeText(t, Children[0]->Evaluate());
        length = t.IsNull() ? 0 : t.GetTextLength();
      }
      TakeText(Value, Children[0]->Evaluate());
      if (Value.IsNull()) return Value;
      if (start < 1) start = 1;
      if (length < 0) length = 0;
      if (Value.IsWideText()) {
        const std::u16string w = Value.AsWideString();
        const auto from = static_cast<std::size_t>(start - 1);
        SetTextLike(Value, true, {},
                    from >= w.size() ? std::u16string() : w.substr(from, static_cast<std::size_t>(length)));
        if (from >= w.size() || length == 0) Value.Clear(bftWideString);
      } else {
        const std::string a = Value.AsString();
        const auto from = static_cast<std::size_t>(start - 1);
        Value.SetAsString(from >= a.size() ? std::string() : a.substr(from, static_cast<std::size_t>(length)));
      }
      return Value;
    }
    default: RaiseEngineError("Unknown operator: '%s'", {ExprKindName(Kind)}, 30131);
  }
}

std::uint8_t TKRBExprNodeStringFunction::GetDataType() {
  switch (Kind) {
    case ekLength: case ekPosition: return aftInteger;
    case ekConcat: return TKRBExprNode::GetDataType();
    default: return Children.empty() ? 0 : Children[0]->GetDataType();
  }
}

std::int32_t TKRBExprNodeStringFunction::GetDataSize() {
  switch (Kind) {
    case ekConcat: {
      std::int32_t size = 0;
      for (auto& c : Children) size += c->GetDataSize();
      return size;
    }
    case ekLength: case ekPosition: return 0;
    default: return Children.empty() ? 0 : Children[0]->GetDataSize();
  }
}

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

// ---- TOBLOB ----

TKRBExprNodeBLOBFunction::TKRBExprNodeBLOBFunction(bool is_hex, const std::string& text) : TKRBExprNode(ekToBlob) {
  RawBlock block;
  try {
    block = is_hex ? HexToBuffer(text) : MIME64ToBuffer(text);
  } catch (const EKRBException&) {
    throw;
  } catch (const rtl::Exception&) {
    RaiseEngineError("Error - cannot convert BLOB value \"%s\", format = %d", {text, is_hex ? 1 : 0}, 11344);
  }
  Value.Clear(bftBlob);
  if (block.Data != nullptr && block.Size > 0) Value.AttachBuffer(std::move(block.Data), block.Size);
}

TKRBVariant& TKRBExprNodeBLOBFunction::Evaluate() {
  if (Kind != ekToBlob) RaiseEngineError("Unknown operator: '%s'", {ExprKindName(Kind)}, 11343);
  return Value;
}

// ---- LASTAUTOINC ------------------------------------------------------------------------------

namespace {
std::atomic<TKRBAutoincReaderFactory> autoinc_reader_factory{nullptr};
}  // namespace

void SetAutoincReaderFactory(TKRBAutoincReaderFactory factory) { autoinc_reader_factory.store(factory); }

TKRBExprNodeSystem::TKRBExprNodeSystem(const TKRBAutoincTarget& target) : TKRBExprNode(ekLastAutoInc), Target(target) {
  const TKRBAutoincReaderFactory factory = autoinc_reader_factory.load();
  if (factory == nullptr) throw EKRBException("Nil pointer occured", 30336);
  Reader = factory(Target);
  DataType = Reader->FieldType();
}

TKRBVariant& TKRBExprNodeSystem::Evaluate() {
  Value.Clear(0);
  Value.SetAsLargeInt(Reader->LastValue());
  return Value;
}

}  // namespace krb

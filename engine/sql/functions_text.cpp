// The string nodes of the expression tree.
#include "engine/base/krb_exception.h"
#include "engine/foundation/variant_convert.h"
#include "engine/sql/expression_node.h"
#include "platform/rtl/codepage.h"

namespace krb {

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

}  // namespace krb

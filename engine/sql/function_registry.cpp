/*
 * Keeps the one table of SQL functions and the code that works from its entries. The table fills
 * itself at the first lookup, when its constructor runs the families' Register routines, and is
 * only read afterwards. The Find functions search it by name, token or node kind and hand out
 * pointers into it. ParseStandardCall reads a plain argument list for such an entry, and the node
 * it builds asks the same entry for its type and size.
 */
#include "engine/sql/function_registry.h"

#include <array>
#include <deque>
#include <stdexcept>
#include <unordered_map>

#include "engine/base/krb_exception.h"
#include "engine/foundation/keywords.h"

namespace krb {

namespace {

class Registry final : public TKRBFunctionRegistry {
 public:
  Registry() {
    RegisterNumberFunctions(*this);
    RegisterTextFunctions(*this);
    RegisterDateFunctions(*this);
    RegisterAggregateFunctions(*this);
    RegisterOtherFunctions(*this);
  }

  // A deque does not move its elements as it grows at the end, so the pointers kept in the three
  // indexes stay valid. The name index holds views, not copies: the characters behind Name must
  // live as long as the registry.
  void Add(const TKRBFunction& function) override {
    const TKRBFunction& entry = entries_.emplace_back(function);
    if (!entry.Name.empty()) {
      if (!by_name_.emplace(entry.Name, &entry).second)
        throw std::logic_error("SQL function registered twice: " + std::string(entry.Name));
      const std::int32_t id = KeywordId(entry.Name);
      if (id >= 0) by_keyword_[static_cast<std::size_t>(id)] = &entry;
    }
    // Several names may share a kind (CEIL and CEILING): the first one stands for it.
    if (entry.Kind != ekNone && entry.Kind != ekFunction && by_kind_[entry.Kind] == nullptr) by_kind_[entry.Kind] = &entry;
  }

  // Folds ASCII letters to upper case in a local buffer, so a lookup allocates nothing. A name of
  // more than 64 characters finds nothing.
  const TKRBFunction* ByName(std::string_view name) const {
    char upper[64];
    if (name.size() > sizeof upper) return nullptr;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const auto found = by_name_.find(std::string_view(upper, name.size()));
    return found != by_name_.end() ? found->second : nullptr;
  }
  const TKRBFunction* ByKeyword(std::int32_t id) const {
    return id >= 0 && id < SQLKeywordCount ? by_keyword_[static_cast<std::size_t>(id)] : nullptr;
  }
  const TKRBFunction* ByKind(std::uint8_t kind) const { return by_kind_[kind]; }

 private:
  std::deque<TKRBFunction> entries_;
  std::unordered_map<std::string_view, const TKRBFunction*> by_name_;
  std::array<const TKRBFunction*, SQLKeywordCount> by_keyword_{};
  std::array<const TKRBFunction*, 256> by_kind_{};
};

// Built at the first call, so lookups do not depend on the order in which files initialise their
// statics. A Register routine must not call a Find function, which would enter this initialisation
// again.
const Registry& Functions() {
  static const Registry registry;
  return registry;
}

}  // namespace

const TKRBFunction* FindFunction(std::string_view name) { return Functions().ByName(name); }

const TKRBFunction* FindFunction(const TToken& token) {
  if (token.Kind == tktReservedWord) return Functions().ByKeyword(token.KeywordID);
  // A plain word (not an operator, which the lexer reads as a word too).
  if (token.Kind == tktString && !token.Text.empty()) {
    const char c = token.Text[0];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return Functions().ByName(token.Text);
  }
  return nullptr;
}

const TKRBFunction* FindFunctionKind(std::uint8_t kind) { return Functions().ByKind(kind); }

void TKRBFunctionParser::FoundError(int code, const char* format) const {
  RaiseEngineError(format, {Token().Text, Token().Line, Token().Column}, code);
}

void TKRBFunctionParser::TokenError(int code, const std::string& expected) const {
  RaiseTokenExpected(expected, Token(), code);
}

void TKRBFunctionParser::ArgError(int code, const std::string& name) const {
  RaiseEngineError("Argument expected for function '%s' at line %d, column %d", {name, Token().Line, Token().Column}, code);
}

// Reads at least one argument, whatever MinArgs says. With MinArgs 2 and MaxArgs 3, a missing
// first comma raises 11641, a missing second one ends the list, and a third comma is met where ')'
// is due and raises 11644.
std::unique_ptr<TKRBExprNode> ParseStandardCall(TKRBFunctionParser& p, const TKRBFunction& f) {
  p.Move();
  if (!p.LeftParen()) p.FoundError(11639, "'(' symbol expected, but '%s' found at line %d, column %d");
  p.Move();
  auto node = std::make_unique<TKRBExprNodeFunction>(f);
  std::unique_ptr<TKRBExprNode> first = p.Value();
  if (!first) p.ArgError(11640, ExprKindName(f.Kind));
  node->AddChild(std::move(first));
  for (int i = 1; i < f.MaxArgs; ++i) {
    if (!p.Comma()) {
      if (i < f.MinArgs) p.TokenError(11641, ",");
      break;
    }
    p.Move();
    std::unique_ptr<TKRBExprNode> next = p.Value();
    if (!next) p.ArgError(i < f.MinArgs ? 11642 : 11643, ExprKindName(f.Kind));
    node->AddChild(std::move(next));
  }
  if (!p.RightParen()) p.FoundError(11644, "')' symbol expected, but '%s' found at line %d, column %d");
  p.Move();
  return node;
}

std::uint8_t TKRBExprNodeFunction::GetDataType() {
  return Function->ResultType != nullptr ? Function->ResultType(*this) : TKRBExprNode::GetDataType();
}

std::int32_t TKRBExprNodeFunction::GetDataSize() {
  return Function->ResultSize != nullptr ? Function->ResultSize(*this) : TKRBExprNode::GetDataSize();
}

}  // namespace krb

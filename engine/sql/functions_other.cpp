// TOBLOB and LASTAUTOINC, and the node of CAST.
#include <atomic>

#include "engine/base/krb_exception.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/variant_convert.h"
#include "engine/foundation/keywords.h"
#include "engine/sql/expression_node.h"
#include "engine/sql/function_registry.h"
#include "engine/sql/sql_expression.h"

namespace krb {

// ---- CAST ----

TKRBExprNodeCast::TKRBExprNodeCast(std::unique_ptr<TKRBExprNode> operand, std::uint8_t target_type)
    : TKRBExprNode(ekCast), TargetType(target_type) {
  // Evaluate finds the operand as Children[0], so it has to stay the first child of this node.
  AddChild(std::move(operand));
}

// The operand's result goes into this node's own Value first, and the conversion then runs on that
// Value.
TKRBVariant& TKRBExprNodeCast::Evaluate() {
  Value.Assign(Children[0]->Evaluate(), 1);
  // TargetType may be an advanced type, while CastTo and Clear work here with base types, so it is
  // reduced first.
  const std::uint8_t base = AdvancedToBaseType(TargetType);
  // A NULL operand is not converted; Clear gives Value the target's base type instead, so the
  // result still has the type that was asked for.
  if (Value.IsNull()) Value.Clear(base);
  else Value.CastTo(base);
  return Value;
}

// ---- TOBLOB and LASTAUTOINC ----

namespace {

using Node = TKRBExprNodeFunction;
using NodePtr = std::unique_ptr<TKRBExprNode>;

// Null until SetAutoincReaderFactory is called. It is atomic because it is global state that one
// thread may set while another is parsing.
std::atomic<TKRBAutoincReaderFactory> autoinc_reader_factory{nullptr};

// TOBLOB's value is decoded once, when parsed.
TKRBVariant& Decoded(Node& n) { return n.Value; }
// The advanced blob type is reported here, while the node's Value carries the base type bftBlob.
std::uint8_t BlobType(TKRBExprNode&) { return aftBlob; }

constexpr std::int32_t kwHex = KeywordOf("HEX"), kwMime64 = KeywordOf("MIME64"), kwMemory = KeywordOf("MEMORY");

// TOBLOB ( 'text' [, HEX | MIME64] ).
NodePtr ParseToBlob(TKRBFunctionParser& p, const TKRBFunction& f) {
  // The parser still stands on the function's name here, so the first Move steps over it.
  p.Move();
  p.ExpectLeft(11345);
  // An expression cannot be accepted here, because the value is decoded during parsing, before
  // there is a row to evaluate it for.
  if (p.Token().Kind != tktQuotedString)
    p.FoundError(11346, "Const BLOB value as quoted string expected, but '%s' found at line %d, column %d");
  // The text is copied before Move takes the parser to the next token.
  const std::string text = p.Token().Text;
  p.Move();
  // MIME64 is the default: hex stays false both without a second argument and with an explicit
  // MIME64.
  bool hex = false;
  if (p.Comma()) {
    p.Move();
    if (p.Kw(kwHex)) hex = true;
    else if (!p.Kw(kwMime64)) p.FoundError(11347, "BLOB value format expected, but '%s' found at line %d, column %d");
    p.Move();
  }
  p.ExpectRight(11348);
  RawBlock block;
  try {
    block = hex ? HexToBuffer(text) : MIME64ToBuffer(text);
  } catch (const EKRBException&) {
    // An engine error passes on with its own code. This handler stands before the one for
    // rtl::Exception so that such an error is not reported again as 11344.
    throw;
  } catch (const rtl::Exception&) {
    RaiseEngineError("Error - cannot convert BLOB value \"%s\", format = %d", {text, hex ? 1 : 0}, 11344);
  }
  auto node = std::make_unique<Node>(f);
  node->Value.Clear(bftBlob);
  // The variant takes over the decoded buffer. A literal that decodes to no bytes attaches nothing
  // and leaves Value as Clear set it.
  if (block.Data != nullptr && block.Size > 0) node->Value.AttachBuffer(std::move(block.Data), block.Size);
  return node;
}

// LASTAUTOINC's table, opened through the registered reader when the node is built.
struct Autoinc : Node::State {
  std::unique_ptr<TKRBAutoincReader> Reader;
  // Taken from the reader once, at parsing, so that asking for the result type does not go back to
  // the reader.
  std::uint8_t DataType = 0;
};

// The reader is asked at each evaluation, so nothing is kept from parsing but the reader itself.
// The unchecked cast relies on ParseLastAutoinc having stored an Autoinc in SavedState.
TKRBVariant& LastAutoinc(Node& n) {
  n.Value.Clear(0);
  n.Value.SetAsLargeInt(static_cast<Autoinc&>(*n.SavedState).Reader->LastValue());
  return n.Value;
}

std::uint8_t AutoincType(TKRBExprNode& n) { return static_cast<Autoinc&>(*static_cast<Node&>(n).SavedState).DataType; }

// LASTAUTOINC ( [MEMORY] [database] table , field ); "Nil pointer occured" without a reader.
NodePtr ParseLastAutoinc(TKRBFunctionParser& p, const TKRBFunction& f) {
  p.Move();
  p.ExpectLeft(30086);
  const TKRBSQLExpression& e = p.Expression();
  // The target starts with the expression's own session, database and memory setting; MEMORY and
  // an explicit database name override them below.
  TKRBAutoincTarget target;
  target.SessionName = e.SessionName;
  target.DatabaseName = e.DatabaseName;
  target.InMemory = e.InMemory;
  if (p.Kw(kwMemory)) {
    target.InMemory = true;
    p.Move();
  }
  // Reserved words are accepted as names too, so a table or field called like a keyword needs no
  // quoting. The text is copied before Move because t refers to the parser's current token.
  auto name = [&](int code, const char* expected) {
    const TToken& t = p.Token();
    if (t.Kind != tktString && t.Kind != tktBracketedString && t.Kind != tktBackQuotedString &&
        t.Kind != tktReservedWord)
      p.TokenError(code, expected);
    std::string text = t.Text;
    p.Move();
    return text;
  };
  target.TableName = name(30334, ",");
  // The first name counts as the table until no comma follows it; then it was the database. For
  // (sales orders, id), "sales" moves to DatabaseName and "orders" becomes the table, while
  // (orders, id) keeps the expression's database.
  if (!p.Comma()) {
    target.DatabaseName = target.TableName;
    target.TableName = name(30334, ",");
  }
  if (!p.Comma()) p.TokenError(30334, ",");
  p.Move();
  target.FieldName = name(30089, ")");
  if (!p.RightParen()) p.TokenError(30089, ")");
  p.Move();
  // Loaded once into a local, so that the null check and the call use the same pointer even if the
  // factory is replaced in between.
  const TKRBAutoincReaderFactory factory = autoinc_reader_factory.load();
  if (factory == nullptr) throw EKRBException("Nil pointer occured", 30336);
  auto state = std::make_unique<Autoinc>();
  state->Reader = factory(target);
  state->DataType = state->Reader->FieldType();
  auto node = std::make_unique<Node>(f);
  node->SavedState = std::move(state);
  return node;
}

}  // namespace

// Takes effect for calls parsed afterwards; nodes already built keep the reader they were given.
void SetAutoincReaderFactory(TKRBAutoincReaderFactory factory) { autoinc_reader_factory.store(factory); }

void RegisterOtherFunctions(TKRBFunctionRegistry& r) {
  r.Add({.Name = "TOBLOB", .Kind = ekToBlob, .Place = TKRBFunctionPlace::Value, .Parse = &ParseToBlob,
         .Evaluate = &Decoded, .ResultType = &BlobType, .ResultSize = &NoSize});
  r.Add({.Name = "LASTAUTOINC", .Kind = ekLastAutoInc, .Place = TKRBFunctionPlace::NumberOperand,
         .Parse = &ParseLastAutoinc, .Evaluate = &LastAutoinc, .ResultType = &AutoincType, .ResultSize = &NoSize});
}

}  // namespace krb

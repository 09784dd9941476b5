// The CAST, TOBLOB and LASTAUTOINC nodes of the expression tree.
#include <atomic>

#include "engine/base/krb_exception.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/variant_convert.h"
#include "engine/sql/expression_node.h"

namespace krb {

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

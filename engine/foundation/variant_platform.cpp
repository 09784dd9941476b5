/*
 * Carries values between the engine's typed variant and the platform's variant, and reads single
 * elements out of platform arrays. Going out, the engine type selects the platform form; coming
 * in, the platform kind selects the setter. Text is recoded on the way, since the engine holds
 * cp1252 or UTF-16 and the platform UTF-8. A round trip can change the type: a Byte leaves as a
 * plain platform integer and comes back as an Integer.
 */
#include "engine/foundation/variant_platform.h"

#include "engine/foundation/date_routines.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/variant.h"
#include "platform/rtl/codepage.h"

namespace krb {

// Null is treated by type. A null Bytes value gives an empty variant, a null of a type without a
// case gives Null, and a null integer raises from its getter.
db::Variant TKRBVariant::AsVariant() const {
  switch (DataType()) {
    case bftFixedChar:
    case bftString:
    case bftBlob:
      return db::Variant(rtl::Cp1252ToUtf8(AsString()));
    case bftFixedWideChar:
    case bftWideString:
      return db::Variant::WideString(rtl::Utf16ToUtf8(AsWideString()));
    case bftShortInt:
    case bftSmallInt:
    case bftInteger:
    case bftByte:
    case bftWord:
      // These five types all fit in 32 bits, so the cast loses nothing.
      return db::Variant(static_cast<int>(AsLargeInt()));
    case bftCardinal:
      // The bits of a Cardinal above 2147483647 read as a negative integer.
      return db::Variant(static_cast<int>(static_cast<std::int32_t>(AsCardinal())));
    case bftSingle:
    case bftDouble:
    case bftExtended:
    case bftCurrency:
      return db::Variant(static_cast<double>(AsExtended()));
    case bftDate:
      return db::Variant(DateAsDateTime());
    case bftTime:
      return db::Variant(TimeAsDateTime());
    case bftDateTime:
      return db::Variant::DateTime(TimeStampAsDateTime());
    case bftBoolean:
      return db::Variant(AsBoolean());
    case bftBytes: {
      // This test must come before the buffer is read, because a null value may have no data to
      // point at.
      if (IsNull()) return db::Variant();
      const auto* p = static_cast<const std::uint8_t*>(Data());
      return db::Variant::Bytes(std::vector<std::uint8_t>(p, p + DataSize()));
    }
    default:
      // LargeInt has no case above and ends here: a null one crosses as Null, while one that holds
      // a number raises 30114.
      if (IsNull()) return db::Variant::Null();
      RaiseEngineError("Unsupported Variant Type %s", {BaseTypeName(DataType())}, 30114);
  }
}

namespace {
// The engine type of a platform integer's kind.
std::uint8_t IntegerKindType(std::uint16_t var_type) {
  switch (var_type) {
    case db::varSmallint: return bftSmallInt;
    case db::varInteger: return bftInteger;
    case db::varShortInt: return bftShortInt;
    case db::varByte: return bftByte;
    case db::varWord: return bftWord;
    case db::varLongWord: return bftCardinal;
    // Doubles as the mark for "not one of these integer kinds", which lets the caller skip its
    // range check.
    default: return bftUnknown;
  }
}
}  // namespace

// The setters convert into the type this value already has, so the platform kind decides how the
// source is read and not necessarily the type that results.
void TKRBVariant::SetAsVariant(const db::Variant& v) {
  const std::uint16_t type = v.VarType();
  // A platform integer holds any 64-bit number whatever its kind: one its kind cannot hold is
  // taken as the number it is, never as the kind's low-order bits.
  if (const std::uint8_t kind = IntegerKindType(type);
      kind != bftUnknown && !FitsIntegerType(v.AsInt64(), kind)) {
    // For example, a varByte holding 300 is stored as 300, not as 44, its low eight bits.
    SetAsLargeInt(v.AsInt64());
    return;
  }
  // The integer casts below lose nothing, because numbers that do not fit their kind have already
  // been handled above.
  switch (type) {
    // Passing the current type keeps it, so a null Integer is still an Integer.
    case db::varNull: SetNull(DataType()); return;
    case db::varSmallint: SetAsSmallInt(static_cast<std::int16_t>(v.AsInt64())); return;
    case db::varInteger: SetAsInteger(static_cast<std::int32_t>(v.AsInt64())); return;
    case db::varSingle: SetAsSingle(static_cast<float>(v.AsFloat())); return;
    case db::varDouble: SetAsDouble(v.AsFloat()); return;
    case db::varCurrency: SetAsCurrency(v.AsFloat()); return;
    case db::varDate: SetTimeStampAsDateTime(v.AsDateTime()); return;
    case db::varOleStr: SetAsWideString(rtl::Utf8ToUtf16(v.AsString())); return;
    case db::varBoolean: SetAsBoolean(v.AsBoolean()); return;
    case db::varShortInt: SetAsShortInt(static_cast<std::int8_t>(v.AsInt64())); return;
    case db::varByte: SetAsByte(static_cast<std::uint8_t>(v.AsInt64())); return;
    case db::varWord: SetAsWord(static_cast<std::uint16_t>(v.AsInt64())); return;
    case db::varLongWord: SetAsCardinal(static_cast<std::uint32_t>(v.AsInt64())); return;
    case db::varArray | db::varByte: {
      const std::vector<std::uint8_t>& bytes = v.AsBytes();
      // The bytes belong to v, so they are copied; a shared pointer would dangle once v is gone.
      // The const_cast only satisfies the parameter type.
      SetData(const_cast<std::uint8_t*>(bytes.data()), static_cast<std::int32_t>(bytes.size()), bftBytes, true, false);
      return;
    }
    default:
      // The string kinds: 72, 256, 257 and 272..2047.
      if (type == 72 || type == 256 || type == 257 || (type >= 272 && type <= 2047)) {
        SetAsString(rtl::Utf8ToCp1252(v.AsString()));
        return;
      }
      // An empty variant and the platform's 64-bit integer kind both end up here.
      RaiseEngineError("Unsupported Variant Type %s", {std::to_string(type)}, 30113);
  }
}

// The checks run in a fixed order: array kind, number of indices, then bounds. Target is assigned
// only after all of them pass, so it keeps its old value when one raises.
void VarArrayGet(db::Variant& target, const db::Variant& source, const std::vector<std::int32_t>& indices) {
  if (!source.IsArray()) throw EKRBException("Not a variant array", 10433);
  const std::int64_t dims = 1;
  const auto count = static_cast<std::int64_t>(indices.size());
  if (count != dims)
    RaiseEngineError("Invalid variant array bounds. DimCount = %d, IndexCount = %d", {dims, count}, 10435);
  // The mask strips the array flag, leaving the kind of the elements.
  const bool of_variants = (source.VarType() & 0x0FFF) == db::varVariant;
  // Reading the first index is valid only because the count was just found to be one.
  const std::int32_t i = indices[0];
  if (of_variants) {
    const std::vector<db::Variant>& items = source.Items();
    // Indices count from zero. A negative one is rejected before the cast, which would turn it
    // into a huge unsigned number.
    if (i < 0 || static_cast<std::size_t>(i) >= items.size())
      RaiseEngineError("Invalid variant array bounds. DimCount = %d, IndexCount = %d", {dims, count}, 10436);
    target = items[static_cast<std::size_t>(i)];
    return;
  }
  const std::vector<std::uint8_t>& bytes = source.AsBytes();
  if (i < 0 || static_cast<std::size_t>(i) >= bytes.size())
    RaiseEngineError("Invalid variant array bounds. DimCount = %d, IndexCount = %d", {dims, count}, 10438);
  // A byte array stores raw bytes, not variants, so the element is wrapped as a varByte: index 1
  // of {9, 8} gives a varByte of 8.
  target = db::Variant::OfType(db::varByte, bytes[static_cast<std::size_t>(i)]);
}

}  // namespace krb

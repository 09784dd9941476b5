// The stream form of a typed value (layout in variant.h).
#include <cstring>

#include "engine/foundation/field_types.h"
#include "engine/foundation/stream_utils.h"
#include "engine/foundation/variant.h"

namespace krb {

void TKRBVariant::SaveToStream(TKRBStream& stream) const {
  WriteStreamValue<uint8_t>(stream, data_type_, 10179);
  // A value without a buffer is null whatever its state byte says.
  const uint8_t null_state = IsNull() ? (null_state_ != 0 ? null_state_ : 255) : 0;
  WriteStreamValue<uint8_t>(stream, null_state, 10180);
  if (null_state != 0) return;
  WriteStreamValue<int32_t>(stream, data_size_, 10181);
  WriteStreamBuffer(data_, data_size_, stream, 10182);
}

void TKRBVariant::LoadFromStream(TKRBStream& stream) {
  Clear(0);
  const uint8_t type = ReadStreamValue<uint8_t>(stream, 10183);
  data_type_ = type;
  const uint8_t null_state = ReadStreamValue<uint8_t>(stream, 10184);
  if (null_state != 0) return;
  const int32_t size = ReadStreamValue<int32_t>(stream, 10185);
  // A stored size that the stream does not hold is a damaged stream, not an allocation.
  CheckStreamRemaining(stream, size > 0 ? size : -1, 10186);
  BlockPtr block = AllocBlock(size, false);
  ReadStreamBuffer(block.get(), size, stream, 10186);
  // Readers of a value trust its size to match its type (a Double is 8 bytes, a text ends in
  // its terminator), so a value that does not is damage.
  if (!IsValidValueData(type, block.get(), size)) CheckStreamRemaining(stream, -1, 10186);
  data_ = block.release();
  data_size_ = size;
  capacity_ = size;
  null_state_ = 0;
}

}  // namespace krb

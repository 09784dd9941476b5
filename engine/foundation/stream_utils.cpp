#include "engine/foundation/stream_utils.h"

#include "engine/crypto/crc32.h"
#include "engine/base/krb_exception.h"

namespace krb {

void WriteStreamBuffer(const void* buffer, std::int64_t count, TKRBStream& stream, int native_code) {
  std::int64_t position = stream.Position();
  std::int64_t written = count > 0 ? stream.Write(buffer, count) : 0;
  if (written < count)
    RaiseEngineError("Cannot write to stream. Position = %d, Stream size = %d, Block size = %d, Bytes Write = %d",
                     {position, stream.Size(), count, written}, native_code);
}

void ReadStreamBuffer(void* buffer, std::int64_t count, TKRBStream& stream, int native_code) {
  std::int64_t position = stream.Position();
  std::int64_t read = count > 0 ? stream.Read(buffer, count) : 0;
  if (read < count)
    RaiseEngineError("Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                     {position, stream.Size(), count, read}, native_code);
}

void SetStreamPosition(TKRBStream& stream, int native_code, std::int64_t position) {
  std::int64_t old_position = stream.Position();
  stream.SetPosition(position);
  if (stream.Position() != position)
    RaiseEngineError("Cannot set stream position to %d. Position = %d, Size = %d",
                     {position, old_position, stream.Size()}, native_code);
}

void CheckStreamRemaining(TKRBStream& stream, std::int64_t count, int native_code) {
  std::int64_t position = stream.Position();
  std::int64_t size = stream.Size();
  std::int64_t remaining = size > position ? size - position : 0;
  if (count < 0 || count > remaining)
    RaiseEngineError("Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                     {position, size, count, remaining}, native_code);
}

std::uint32_t UpdateCRC32(std::uint32_t start, const void* data, std::int32_t length) {
  return ChecksumCRC32(start, data, length);
}

}  // namespace krb

// The PPM coder behind the engine's third BLOB compression.
//
// Compressed stream (numbers little-endian):
//
//   OFFSET  SIZE  MEANING
//   0       4     header word: bits 0..3 maximum model order - 1, bits 4..11 model memory
//                 in MB - 1, bits 12..15 the variant tag 6, bits 16..31 zero
//   4       4     length of the uncompressed data
//   8       4     CRC-32 (standard form) of the uncompressed data
//   12      n     range coder output: the data, then the end marker, then 4 flush bytes
//
// The 12-byte header is a deliberate decision of this format: a bare 4-byte header word would
// let a truncated or damaged stream decode to wrong bytes without notice. The length and the
// CRC let the decoder refuse such a stream, and the length is checked against the room the
// caller has before anything is decoded. The model order and memory travel in the header, so a stream
// decodes without knowing the level it was written at.
//
// Each coder object owns its model memory; nothing is shared between objects, so separate
// objects may run on separate threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace krb {

inline constexpr std::uint32_t kPPMVariantTag = 6;  // "G" - "A"
inline constexpr std::int32_t kPPMHeaderSize = 12;
inline constexpr std::int32_t kPPMMaxOrder = 16;
inline constexpr std::int32_t kPPMMaxMemoryMB = 256;

// The destination size the compression may use: in_size + in_size / 20 + 50.
std::int64_t PPMCompressBound(std::int64_t in_size);

class TPPMCoder {
 public:
  TPPMCoder();
  ~TPPMCoder();
  TPPMCoder(const TPPMCoder&) = delete;
  TPPMCoder& operator=(const TPPMCoder&) = delete;

  // Compresses `in_size` bytes into `out`, which has room for `out_capacity` bytes.
  // Returns the bytes written, or 0 when the arguments are out of range (order 1..16,
  // memory 1..256 MB), the model memory cannot be had, or the result does not fit.
  std::int64_t Compress(const void* in, std::int64_t in_size, void* out, std::int64_t out_capacity,
                        std::int32_t model_memory_mb, std::int32_t model_order);

  // Decompresses a stream into `out` (room for `out_capacity` bytes). Returns false for
  // another variant, a stream that is truncated or damaged, data that would not fit, or
  // model memory that cannot be had; `out_size` is then 0.
  bool Decompress(const void* in, std::int64_t in_size, void* out, std::int64_t out_capacity,
                  std::int64_t& out_size);

  // The same into `out`, which grows as bytes are decoded (never beyond the stream's own
  // length, which must not exceed `max_size`).
  bool Decompress(const void* in, std::int64_t in_size, std::int64_t max_size, std::vector<std::uint8_t>& out);

  // How often the model ran out of memory and started afresh during the last call.
  std::uint32_t LastRestarts() const { return last_restarts_; }

 private:
  std::uint8_t* ModelMemory(std::size_t size);
  template <typename Room>
  bool Decode(const void* in, std::int64_t in_size, std::int64_t out_capacity, Room&& room, std::int64_t& out_size,
              std::uint32_t& crc);

  std::unique_ptr<std::uint8_t[]> memory_;
  std::size_t memory_size_ = 0;
  std::uint32_t last_restarts_ = 0;
};

// The engine's entry points; each call uses a coder of its own.
// PPMCompress: the caller provides PPMCompressBound(in_size) bytes at out_buf; result 0 means
// failure (the caller then stores the data uncompressed).
std::int32_t PPMCompress(const void* in_buf, std::int32_t in_size, void* out_buf, std::int32_t model_memory_mb,
                         std::int32_t model_order);
// PPMDecompress: out_size is the room at out_buf (the expected uncompressed length); result
// is the decompressed length, 0 for a stream that is not a sound PPM stream of that size.
std::int32_t PPMDecompress(const void* in_buf, std::int32_t in_size, void* out_buf, std::int32_t out_size);
// PPMDecompressGrowing: the same into `out`, which grows as data is decoded, so a stream that
// announces more than it holds allocates no more than it decodes. False for an unsound stream
// or one longer than max_size.
bool PPMDecompressGrowing(const void* in_buf, std::int32_t in_size, std::int32_t max_size, std::vector<std::uint8_t>& out);

}  // namespace krb

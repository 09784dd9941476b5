#include "engine/crypto/ppm_coder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/crypto/crc32.h"
#include "engine/base/coding.h"
#include "engine/crypto/ppm_model.h"
#include "engine/crypto/ppm_range_coder.h"

namespace krb {

namespace {

std::uint32_t StandardCRC32(const std::uint8_t* data, std::int64_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  while (size > 0) {
    std::int32_t piece = size > (1 << 30) ? (1 << 30) : static_cast<std::int32_t>(size);
    crc = ChecksumCRC32(crc, data, piece);
    data += piece;
    size -= piece;
  }
  return ~crc;
}

}  // namespace

std::int64_t PPMCompressBound(std::int64_t in_size) { return in_size + in_size / 20 + 50; }

TPPMCoder::TPPMCoder() = default;
TPPMCoder::~TPPMCoder() = default;

std::uint8_t* TPPMCoder::ModelMemory(std::size_t size) {
  if (memory_ && memory_size_ == size) return memory_.get();
  memory_.reset();
  memory_size_ = 0;
  // Not zero-filled: the model writes every byte before it reads it, and pages that a small
  // input never reaches are never touched.
  memory_.reset(new (std::nothrow) std::uint8_t[size]);
  if (memory_) memory_size_ = size;
  return memory_.get();
}

std::int64_t TPPMCoder::Compress(const void* in, std::int64_t in_size, void* out, std::int64_t out_capacity,
                                 std::int32_t model_memory_mb, std::int32_t model_order) {
  last_restarts_ = 0;
  if (in_size < 0 || in_size > 0xFFFFFFFFll || (in_size > 0 && in == nullptr) || out == nullptr) return 0;
  if (model_order < 1 || model_order > kPPMMaxOrder) return 0;
  if (model_memory_mb < 1 || model_memory_mb > kPPMMaxMemoryMB) return 0;
  if (out_capacity < kPPMHeaderSize) return 0;
  std::uint8_t* memory = ModelMemory(std::size_t(model_memory_mb) << 20);
  if (memory == nullptr) return 0;

  auto* dst = static_cast<std::uint8_t*>(out);
  const auto* src = static_cast<const std::uint8_t*>(in);
  std::uint32_t header = (kPPMVariantTag << 12) | (std::uint32_t(model_memory_mb - 1) << 4) |
                         std::uint32_t(model_order - 1);
  StoreLE32(dst, header);
  StoreLE32(dst + 4, static_cast<std::uint32_t>(in_size));
  StoreLE32(dst + 8, StandardCRC32(src, in_size));

  ppm::RangeEncoder coder(dst + kPPMHeaderSize, static_cast<std::size_t>(out_capacity - kPPMHeaderSize));
  ppm::Model model(memory, memory_size_, model_order);
  for (std::int64_t i = 0; i < in_size; ++i) {
    model.EncodeSymbol(coder, src[i]);
    if (coder.Overflowed()) return 0;
  }
  model.EncodeSymbol(coder, ppm::kEndMarker);
  coder.Flush();
  last_restarts_ = model.Restarts();
  if (coder.Overflowed()) return 0;
  return kPPMHeaderSize + static_cast<std::int64_t>(coder.Written());
}

// The decoding loop behind both forms of Decompress. `room(n)` answers where byte n goes, after
// making room for it; the header's length has been checked against the caller's limit. The
// caller checks the decoded bytes against `crc`.
template <typename Room>
bool TPPMCoder::Decode(const void* in, std::int64_t in_size, std::int64_t out_capacity, Room&& room,
                       std::int64_t& out_size, std::uint32_t& crc) {
  out_size = 0;
  last_restarts_ = 0;
  if (in == nullptr || in_size < kPPMHeaderSize || out_capacity < 0) return false;
  const auto* src = static_cast<const std::uint8_t*>(in);
  std::uint32_t header = LoadLE32(src);
  if ((header >> 12) != kPPMVariantTag) return false;
  std::int32_t model_order = static_cast<std::int32_t>(header & 0x0F) + 1;
  std::int32_t model_memory_mb = static_cast<std::int32_t>((header >> 4) & 0xFF) + 1;
  std::int64_t length = LoadLE32(src + 4);
  crc = LoadLE32(src + 8);
  if (length > out_capacity) return false;
  std::uint8_t* memory = ModelMemory(std::size_t(model_memory_mb) << 20);
  if (memory == nullptr) return false;

  std::size_t payload = static_cast<std::size_t>(in_size - kPPMHeaderSize);
  ppm::RangeDecoder coder(src + kPPMHeaderSize, payload);
  ppm::Model model(memory, memory_size_, model_order);
  std::int64_t produced = 0;
  for (;;) {
    int symbol = model.DecodeSymbol(coder);
    if (symbol == ppm::kEndMarker) break;
    // More symbols than the stream announced: damaged. Checked before the write.
    if (produced >= length) return false;
    std::uint8_t* at = room(produced);
    if (at == nullptr) return false;
    *at = static_cast<std::uint8_t>(symbol);
    ++produced;
    // A stream cut short reads as 0xFF bytes; beyond the 4 flush bytes it cannot be sound.
    if (coder.Overrun() > 4) return false;
  }
  last_restarts_ = model.Restarts();
  if (produced != length || coder.Overrun() > 0) return false;
  out_size = produced;
  return true;
}

bool TPPMCoder::Decompress(const void* in, std::int64_t in_size, void* out, std::int64_t out_capacity,
                           std::int64_t& out_size) {
  auto* dst = static_cast<std::uint8_t*>(out);
  std::uint32_t crc = 0;
  if (!Decode(in, in_size, out_capacity, [dst](std::int64_t n) { return dst == nullptr ? nullptr : dst + n; },
              out_size, crc))
    return false;
  if (StandardCRC32(dst, out_size) == crc) return true;
  out_size = 0;
  return false;
}

bool TPPMCoder::Decompress(const void* in, std::int64_t in_size, std::int64_t max_size, std::vector<std::uint8_t>& out) {
  out.clear();
  std::int64_t produced = 0;
  std::uint32_t crc = 0;
  const std::int64_t start = std::max<std::int64_t>(4096, in_size * 8);
  bool ok = Decode(in, in_size, max_size,
                   [&out, start, max_size](std::int64_t n) {
                     if (n == static_cast<std::int64_t>(out.size()))
                       out.resize(static_cast<std::size_t>(std::min(max_size, std::max(start, n * 2))));
                     return out.data() + n;
                   },
                   produced, crc);
  ok = ok && StandardCRC32(out.data(), produced) == crc;
  out.resize(ok ? static_cast<std::size_t>(produced) : 0);
  return ok;
}

std::int32_t PPMCompress(const void* in_buf, std::int32_t in_size, void* out_buf, std::int32_t model_memory_mb,
                         std::int32_t model_order) {
  if (in_size < 0) return 0;
  TPPMCoder coder;
  std::int64_t bound = PPMCompressBound(in_size);
  if (bound > 0x7FFFFFFF) return 0;
  return static_cast<std::int32_t>(coder.Compress(in_buf, in_size, out_buf, bound, model_memory_mb, model_order));
}

std::int32_t PPMDecompress(const void* in_buf, std::int32_t in_size, void* out_buf, std::int32_t out_size) {
  if (in_size < 0 || out_size < 0) return 0;
  TPPMCoder coder;
  std::int64_t produced = 0;
  if (!coder.Decompress(in_buf, in_size, out_buf, out_size, produced)) return 0;
  return static_cast<std::int32_t>(produced);
}

bool PPMDecompressGrowing(const void* in_buf, std::int32_t in_size, std::int32_t max_size, std::vector<std::uint8_t>& out) {
  out.clear();
  if (in_size < 0 || max_size < 0) return false;
  TPPMCoder coder;
  return coder.Decompress(in_buf, in_size, max_size, out);
}

}  // namespace krb

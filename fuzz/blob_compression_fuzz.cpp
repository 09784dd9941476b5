// Input: a stored compressed BLOB value, or one block for the compression dispatch.
//   byte 0: bits 0-1 the algorithm (0 none, 1 zlib, 2 bzip2, 3 PPM); bit 2 set: the dispatch
//           (DecompressBuffer) instead of the BLOB stream;
//   byte 1: the mode; byte 2: the descriptor's block count (BLOB stream) or, with byte 3, the
//           expected size in KB (dispatch);
//   the rest: the stored form (20-byte block headers, each followed by its data) or the block.
// The BLOB stream is read whole in 4 KB pieces, as a field value would be.
#include "engine/foundation/blob_stream.h"
#include "engine/foundation/compression.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_stream.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace krb;
constexpr std::size_t kPrefix = 4;

kwfuzz::Bytes Text(std::size_t n) {
  kwfuzz::Bytes v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>("Zwerghuhn Kaefig 17 "[i % 20] + (i / 333) % 5);
  return v;
}

}  // namespace

std::vector<kwfuzz::Bytes> kwfuzz::MakeSeeds() {
  std::vector<Bytes> seeds;
  const Bytes data = Text(700);
  for (std::uint8_t algorithm : {0, 1, 2, 3}) {
    const std::uint8_t mode = algorithm == 3 ? 1 : 6;
    TKRBMemoryStream base;
    TKRBBLOBDescriptor d;
    d.BlockSize = 256;
    d.Algorithm = static_cast<TCompressionAlgorithm>(algorithm);
    d.Mode = mode;
    {
      TKRBCompressedBLOBStream blob(base, false, true, d);
      blob.Write(data.data(), static_cast<std::int64_t>(data.size()));
      d = blob.Descriptor();
    }
    Bytes seed{algorithm, mode, static_cast<std::uint8_t>(d.BlockCount), 0};
    seed.insert(seed.end(), base.Memory(), base.Memory() + base.Size());
    seeds.push_back(seed);
    std::vector<std::uint8_t> packed;
    if (algorithm != 0 && CompressBuffer(d.Algorithm, mode, data.data(), static_cast<std::int32_t>(data.size()), packed)) {
      Bytes block{static_cast<std::uint8_t>(algorithm | 4), mode, 1, 0};
      block.insert(block.end(), packed.begin(), packed.end());
      seeds.push_back(block);
    }
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kPrefix) return 0;
  const auto algorithm = static_cast<TCompressionAlgorithm>(data[0] & 3);
  const std::uint8_t mode = data[1];
  const std::uint8_t* body = data + kPrefix;
  const auto body_size = static_cast<std::int32_t>(size - kPrefix);
  if (data[0] & 4) {
    std::vector<std::uint8_t> out;
    const std::int32_t expected = (data[2] | data[3] << 8) * 1024;
    DecompressBuffer(algorithm, body, body_size, expected, out);
    if (out.size() > static_cast<std::size_t>(expected) + 1) __builtin_trap();
    return 0;
  }
  TKRBMemoryStream base;
  base.Write(body, body_size);
  base.SetPosition(0);
  TKRBBLOBDescriptor d;
  d.BlockCount = data[2];
  d.BlockSize = 64;
  d.Size = 336;
  d.Algorithm = algorithm;
  d.Mode = mode;
  try {
    TKRBCompressedBLOBStream blob(base, false, false, d);
    std::uint8_t piece[4096];
    for (int i = 0; i < 1024 && blob.Read(piece, sizeof piece) > 0; ++i) {
    }
  } catch (const EKRBException&) {
  }
  return 0;
}

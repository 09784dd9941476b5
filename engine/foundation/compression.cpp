#include "engine/foundation/compression.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <array>

#if __has_include("engine/crypto/ppm_coder.h")
#include "engine/crypto/ppm_coder.h"
#define KRB_HAVE_PPM 1
#else
#define KRB_HAVE_PPM 0
#endif

namespace krb {

namespace {

constexpr std::array<std::string_view, 4> AlgorithmNames = {"NONE", "ZLIB", "BZIP", "PPM"};

std::int64_t InitialCompressCapacity(std::int32_t in_size) {
  std::int64_t size = static_cast<std::int64_t>(in_size) + in_size / 10 + 12;
  return (size + 255) / 256 * 256;
}

bool ZlibCompress(int level, const std::uint8_t* in, std::int32_t in_size, std::vector<std::uint8_t>& out) {
  if (level > 9) return false;
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) return false;
  out.resize(static_cast<std::size_t>(InitialCompressCapacity(in_size)));
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(in_size);
  int rc;
  do {
    if (z.total_out == out.size()) out.resize(out.size() + 256);
    z.next_out = out.data() + z.total_out;
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    rc = deflate(&z, Z_FINISH);
  } while (rc == Z_OK || rc == Z_BUF_ERROR);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END;
}

// The output grows as data arrives, up to `limit` bytes: a declared size is never allocated
// before the stored bytes have produced it.
void GrowOutput(std::vector<std::uint8_t>& out, std::size_t in_size, std::size_t limit) {
  const std::size_t want = out.empty() ? std::max<std::size_t>(4096, in_size * 4) : out.size() * 2;
  out.resize(std::min(want, limit));
}

bool ZlibDecompress(const std::uint8_t* in, std::int32_t in_size, std::size_t limit, std::vector<std::uint8_t>& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(in_size);
  int rc = Z_OK;
  while (z.total_out < limit) {
    if (z.total_out == out.size()) GrowOutput(out, static_cast<std::size_t>(in_size), limit);
    z.next_out = out.data() + z.total_out;
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    rc = inflate(&z, Z_NO_FLUSH);
    // Room left after a call means the input is used up (or the stream ended or is bad).
    if (rc != Z_OK || z.avail_out > 0) break;
  }
  std::size_t produced = z.total_out;
  inflateEnd(&z);
  out.resize(produced);
  // A full buffer means the data is longer than expected: hand back expected + 1 bytes.
  return rc == Z_STREAM_END || (produced == limit && rc == Z_OK);
}

bool BzipCompress(int block_size, const std::uint8_t* in, std::int32_t in_size, std::vector<std::uint8_t>& out) {
  if (block_size < 1 || block_size > 9) return false;
  bz_stream bz{};
  if (BZ2_bzCompressInit(&bz, block_size, 0, 0) != BZ_OK) return false;
  out.resize(static_cast<std::size_t>(InitialCompressCapacity(in_size)));
  bz.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(in));
  bz.avail_in = static_cast<unsigned>(in_size);
  std::size_t produced = 0;
  int rc;
  do {
    if (produced == out.size()) out.resize(out.size() + 256);
    bz.next_out = reinterpret_cast<char*>(out.data() + produced);
    bz.avail_out = static_cast<unsigned>(out.size() - produced);
    rc = BZ2_bzCompress(&bz, BZ_FINISH);
    produced = out.size() - bz.avail_out;
  } while (rc == BZ_FINISH_OK);
  out.resize(produced);
  BZ2_bzCompressEnd(&bz);
  return rc == BZ_STREAM_END;
}

bool BzipDecompress(const std::uint8_t* in, std::int32_t in_size, std::size_t limit, std::vector<std::uint8_t>& out) {
  bz_stream bz{};
  if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return false;
  bz.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(in));
  bz.avail_in = static_cast<unsigned>(in_size);
  std::size_t produced = 0;
  int rc = BZ_OK;
  while (produced < limit) {
    if (produced == out.size()) GrowOutput(out, static_cast<std::size_t>(in_size), limit);
    bz.next_out = reinterpret_cast<char*>(out.data() + produced);
    bz.avail_out = static_cast<unsigned>(out.size() - produced);
    rc = BZ2_bzDecompress(&bz);
    produced = out.size() - bz.avail_out;
    if (rc != BZ_OK || bz.avail_out > 0) break;
  }
  BZ2_bzDecompressEnd(&bz);
  out.resize(produced);
  return rc == BZ_STREAM_END || (rc == BZ_OK && produced == limit);
}

}  // namespace

TCompressionAlgorithm CompressionAlgorithmByName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (std::size_t i = 0; i < AlgorithmNames.size(); ++i)
    if (upper == AlgorithmNames[i]) return static_cast<TCompressionAlgorithm>(i);
  return TCompressionAlgorithm::caNone;
}

std::string CompressionAlgorithmName(TCompressionAlgorithm algorithm) {
  auto i = static_cast<std::size_t>(algorithm);
  return i < AlgorithmNames.size() ? std::string(AlgorithmNames[i]) : std::string();
}

bool PPMParametersForMode(std::uint8_t mode, TPPMParameters& out) {
  // {memory in MB, maximum order}; level 1 writes the stream header word 0x6011, level 9 0x663F.
  static constexpr TPPMParameters table[9] = {{2, 2},   {3, 3},   {7, 4},    {16, 5},  {30, 7},
                                              {30, 8},  {45, 10}, {100, 13}, {100, 16}};
  if (mode < 1 || mode > 9) return false;
  out = table[mode - 1];
  return true;
}

bool CompressBuffer(TCompressionAlgorithm algorithm, std::uint8_t mode, const void* in_buf, std::int32_t in_size,
                    std::vector<std::uint8_t>& out) {
  out.clear();
  if (algorithm == TCompressionAlgorithm::caNone || in_size <= 0 || !in_buf) return false;
  const auto* in = static_cast<const std::uint8_t*>(in_buf);
  bool ok = false;
  try {
    switch (algorithm) {
      case TCompressionAlgorithm::caZLIB:
        ok = ZlibCompress(mode, in, in_size, out);
        break;
      case TCompressionAlgorithm::caBZIP:
        ok = BzipCompress(mode, in, in_size, out);
        break;
      case TCompressionAlgorithm::caPPM: {
        TPPMParameters p;
        if (!PPMParametersForMode(mode, p)) break;
#if KRB_HAVE_PPM
        out.assign(static_cast<std::size_t>(in_size) + static_cast<std::size_t>(in_size / 20) + 50, 0);
        std::int32_t n = PPMCompress(in, in_size, out.data(), p.memory_mb, p.order);
        out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        ok = n > 0;
#endif
        break;
      }
      default:
        break;
    }
  } catch (...) {
    ok = false;
  }
  if (!ok) out.clear();
  return ok && !out.empty();
}

bool DecompressBuffer(TCompressionAlgorithm algorithm, const void* in_buf, std::int32_t in_size,
                      std::int32_t expected_size, std::vector<std::uint8_t>& out) {
  out.clear();
  if (algorithm == TCompressionAlgorithm::caNone || in_size <= 0 || !in_buf || expected_size < 0) return false;
  const auto* in = static_cast<const std::uint8_t*>(in_buf);
  const std::size_t limit = static_cast<std::size_t>(expected_size) + 1;
  bool ok = false;
  try {
    switch (algorithm) {
      case TCompressionAlgorithm::caZLIB:
        ok = ZlibDecompress(in, in_size, limit, out);
        break;
      case TCompressionAlgorithm::caBZIP:
        ok = BzipDecompress(in, in_size, limit, out);
        break;
      case TCompressionAlgorithm::caPPM: {
#if KRB_HAVE_PPM
        ok = PPMDecompressGrowing(in, in_size, expected_size, out) && !out.empty();
#endif
        break;
      }
      default:
        break;
    }
  } catch (...) {
    ok = false;
  }
  if (!ok) out.clear();
  return ok && !out.empty();
}

}  // namespace krb

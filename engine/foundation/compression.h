// Compression dispatch for BLOB blocks, long field values and saved memory tables: one pair
// of routines that compress and decompress a memory buffer with the algorithm a BLOB field or
// a compressed row names (zlib, bzip2 or the engine's PPM coder). They never raise: every
// failure is the result false, and the callers raise their own errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krb {

enum class TCompressionAlgorithm : std::uint8_t { caNone = 0, caZLIB = 1, caBZIP = 2, caPPM = 3 };

// "NONE", "ZLIB", "BZIP", "PPM" (index = value); an unknown name is caNone.
TCompressionAlgorithm CompressionAlgorithmByName(std::string_view name);
std::string CompressionAlgorithmName(TCompressionAlgorithm algorithm);

// Model memory in MB and maximum model order of the PPM coder for modes 1 to 9:
//   mode           1  2  3   4   5   6   7    8    9
//   maximum order  2  3  4   5   7   8  10   13   16
//   memory (MB)    2  3  7  16  30  30  45  100  100
struct TPPMParameters {
  std::int32_t memory_mb;
  std::int32_t order;
};
bool PPMParametersForMode(std::uint8_t mode, TPPMParameters& out);

// Mode: zlib level 0-9; bzip2 block size in 100 KB units 1-9; PPM parameter index 1-9.
// On success `out` holds the compressed bytes (non-empty).
bool CompressBuffer(TCompressionAlgorithm algorithm, std::uint8_t mode, const void* in_buf, std::int32_t in_size,
                    std::vector<std::uint8_t>& out);

// `expected_size` is the uncompressed size the caller expects. The output grows as the stored
// bytes decode, never beyond expected_size + 1 bytes, so a damaged or hostile size cannot make
// it allocate more than the data holds; a result of expected_size + 1 bytes means "longer than
// expected" and the caller refuses it.
bool DecompressBuffer(TCompressionAlgorithm algorithm, const void* in_buf, std::int32_t in_size,
                      std::int32_t expected_size, std::vector<std::uint8_t>& out);

}  // namespace krb

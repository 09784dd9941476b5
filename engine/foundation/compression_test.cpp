#include "engine/foundation/compression.h"

#include <gtest/gtest.h>

#include <vector>

namespace krb {
namespace {

using A = TCompressionAlgorithm;

std::vector<std::uint8_t> Text(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>("Kammwerk Geflügel "[i % 18] + (i / 997) % 3);
  return v;
}

TEST(Compression, RoundTripsPerAlgorithmAndMode) {
  struct Case {
    A algorithm;
    std::uint8_t mode;
    std::size_t size;
  } cases[] = {{A::caZLIB, 6, 100000}, {A::caZLIB, 0, 5000}, {A::caZLIB, 9, 1},
               {A::caBZIP, 1, 100000}, {A::caBZIP, 9, 7}, {A::caPPM, 1, 20000}, {A::caPPM, 9, 100000}};
  for (const auto& c : cases) {
    auto data = Text(c.size);
    std::vector<std::uint8_t> packed, unpacked;
    ASSERT_TRUE(CompressBuffer(c.algorithm, c.mode, data.data(), static_cast<std::int32_t>(data.size()), packed))
        << static_cast<int>(c.algorithm) << "/" << int(c.mode);
    ASSERT_TRUE(DecompressBuffer(c.algorithm, packed.data(), static_cast<std::int32_t>(packed.size()),
                                 static_cast<std::int32_t>(data.size()), unpacked));
    EXPECT_EQ(unpacked, data);
  }
  std::vector<std::uint8_t> zeros(100000, 0), packed;
  ASSERT_TRUE(CompressBuffer(A::caZLIB, 6, zeros.data(), 100000, packed));
  EXPECT_LT(packed.size(), 1000u);
}

TEST(Compression, RefusedRequestsAnswerFalse) {
  auto data = Text(1000);
  std::vector<std::uint8_t> out{1, 2, 3};
  struct Case {
    A algorithm;
    std::uint8_t mode;
    std::int32_t size;
  } cases[] = {{A::caNone, 1, 1000}, {A::caZLIB, 6, 0},  {A::caZLIB, 10, 1000}, {A::caBZIP, 0, 1000},
               {A::caBZIP, 10, 1000}, {A::caPPM, 0, 1000}, {A::caPPM, 10, 1000},
               {static_cast<A>(4), 1, 1000}};
  for (const auto& c : cases) {
    EXPECT_FALSE(CompressBuffer(c.algorithm, c.mode, data.data(), c.size, out)) << int(c.algorithm) << "/" << int(c.mode);
    EXPECT_TRUE(out.empty());
  }
}

TEST(Compression, DecompressionStopsOneByteBeyondTheExpectedSize) {
  auto data = Text(50000);
  for (A algorithm : {A::caZLIB, A::caBZIP}) {
    std::vector<std::uint8_t> packed, out;
    ASSERT_TRUE(CompressBuffer(algorithm, 6, data.data(), 50000, packed));
    // Told to expect less: the result holds expected + 1 bytes so that the caller sees the lie.
    ASSERT_TRUE(DecompressBuffer(algorithm, packed.data(), static_cast<std::int32_t>(packed.size()), 1000, out));
    EXPECT_EQ(out.size(), 1001u);
    // Told to expect more: the true size comes back.
    ASSERT_TRUE(DecompressBuffer(algorithm, packed.data(), static_cast<std::int32_t>(packed.size()), 60000, out));
    EXPECT_EQ(out.size(), 50000u);
    // Damaged input fails.
    std::vector<std::uint8_t> bad(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
    for (std::size_t i = 0; i < bad.size(); i += 7) bad[i] ^= 0x55;
    EXPECT_FALSE(DecompressBuffer(algorithm, bad.data(), static_cast<std::int32_t>(bad.size()), 50000, out));
  }
}

TEST(Compression, PPMRefusesAStreamOfAnotherSize) {
  auto data = Text(5000);
  std::vector<std::uint8_t> packed, out;
  ASSERT_TRUE(CompressBuffer(A::caPPM, 3, data.data(), 5000, packed));
  EXPECT_FALSE(DecompressBuffer(A::caPPM, packed.data(), static_cast<std::int32_t>(packed.size()), 4999, out));
  ASSERT_TRUE(DecompressBuffer(A::caPPM, packed.data(), static_cast<std::int32_t>(packed.size()), 5000, out));
  EXPECT_EQ(out, data);
}

TEST(Compression, AlgorithmNamesAndPPMParameters) {
  struct Case {
    const char* name;
    A algorithm;
  } cases[] = {{"zlib", A::caZLIB}, {"BZIP", A::caBZIP}, {"Ppm", A::caPPM}, {"NONE", A::caNone}, {"LZMA", A::caNone}};
  for (const auto& c : cases) EXPECT_EQ(CompressionAlgorithmByName(c.name), c.algorithm) << c.name;
  EXPECT_EQ(CompressionAlgorithmName(A::caBZIP), "BZIP");
  EXPECT_EQ(CompressionAlgorithmName(A::caPPM), "PPM");

  TPPMParameters p;
  const TPPMParameters table[9] = {{2, 2}, {3, 3}, {7, 4}, {16, 5}, {30, 7}, {30, 8}, {45, 10}, {100, 13}, {100, 16}};
  for (std::uint8_t mode = 1; mode <= 9; ++mode) {
    ASSERT_TRUE(PPMParametersForMode(mode, p));
    EXPECT_EQ(p.memory_mb, table[mode - 1].memory_mb) << int(mode);
    EXPECT_EQ(p.order, table[mode - 1].order) << int(mode);
  }
  EXPECT_FALSE(PPMParametersForMode(0, p));
  EXPECT_FALSE(PPMParametersForMode(10, p));
}


// What the dispatch writes for a PPM mode is the stream's header word: mode 1 is order 2 with
// 2 MB, mode 9 order 16 with 100 MB.
TEST(Compression, PPMModesWriteTheirHeaderWords) {
  auto data = Text(300);
  for (auto [mode, word] : {std::pair<std::uint8_t, std::uint32_t>{1, 0x6011}, {9, 0x663F}}) {
    std::vector<std::uint8_t> packed;
    ASSERT_TRUE(CompressBuffer(A::caPPM, mode, data.data(), 300, packed));
    ASSERT_GE(packed.size(), 4u);
    EXPECT_EQ(packed[0] | packed[1] << 8 | packed[2] << 16 | std::uint32_t{packed[3]} << 24, word) << int(mode);
  }
}

// A block that declares far more than its bytes hold allocates only what they decode to and
// is refused by its size.
TEST(Compression, DeclaredSizeIsNotAllocatedBeforeTheDataArrives) {
  auto data = Text(3000);
  for (A algorithm : {A::caZLIB, A::caBZIP, A::caPPM}) {
    std::vector<std::uint8_t> packed, out;
    ASSERT_TRUE(CompressBuffer(algorithm, 5, data.data(), 3000, packed));
    if (algorithm == A::caPPM) {  // the stream's own length agrees with the lie
      packed[4] = 0xF0, packed[5] = 0xFF, packed[6] = 0xFF, packed[7] = 0x7F;
      EXPECT_FALSE(DecompressBuffer(algorithm, packed.data(), static_cast<std::int32_t>(packed.size()), 0x7FFFFFF0, out));
    } else {
      ASSERT_TRUE(DecompressBuffer(algorithm, packed.data(), static_cast<std::int32_t>(packed.size()), 0x7FFFFFF0, out));
      EXPECT_EQ(out, data);
    }
    EXPECT_LT(out.capacity(), 1u << 20) << int(algorithm);
  }
}

}  // namespace
}  // namespace krb

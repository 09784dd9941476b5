#include "engine/crypto/crc32.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace krb {
namespace {

TEST(CRC32, StandardCheckValueIsComplementOfRawFormFromAllOnes) {
  const char* s = "123456789";
  EXPECT_EQ(~ChecksumCRC32(0xFFFFFFFFu, s, 9), 0xCBF43926u);
  EXPECT_EQ(~BufferCRC32(0xFFFFFFFFu, s, 9), 0xCBF43926u);
}

TEST(CRC32, RawFormFromZeroAsTheEngineUsesIt) {
  // No inversion on entry or exit: the engine's hashes and stored checks use this value.
  EXPECT_EQ(ChecksumCRC32(0, "abc", 3), 0xCA6598D0u);
  EXPECT_EQ(BufferCRC32(0, "abc", 3), 0xCA6598D0u);
}

TEST(CRC32, EmptyNullAndNegativeLengthReturnTheStartValue) {
  EXPECT_EQ(ChecksumCRC32(0, "", 0), 0u);
  EXPECT_EQ(ChecksumCRC32(0x12345678u, nullptr, 10), 0x12345678u);
  EXPECT_EQ(ChecksumCRC32(0x12345678u, "abc", -1), 0x12345678u);
  EXPECT_EQ(BufferCRC32(7, nullptr, 3), 7u);
}

TEST(CRC32, SplitComputationEqualsWholeBuffer) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i * 37 + 11));
  for (int cut : {0, 1, 499, 999, 1000}) {
    const std::uint32_t first = ChecksumCRC32(0, data.data(), cut);
    EXPECT_EQ(ChecksumCRC32(first, data.data() + cut, 1000 - cut), ChecksumCRC32(0, data.data(), 1000))
        << "cut " << cut;
  }
}

// Lengths across the eight-byte steps and the folding of long buffers (64-byte blocks, then
// 16-byte blocks, then single bytes).
TEST(CRC32, EveryLengthAndAlignmentMatchesTheBytewiseDefinition) {
  unsigned char data[330];
  for (int i = 0; i < 330; ++i) data[i] = static_cast<unsigned char>(i * 151 + 7);
  for (int offset = 0; offset < 8; ++offset) {
    for (int length = 0; length + offset <= 330; ++length) {
      std::uint32_t expected = 0x9E3779B9u;
      for (int i = 0; i < length; ++i) expected = (expected >> 8) ^ CRC32Table()[(expected ^ data[offset + i]) & 0xFF];
      ASSERT_EQ(ChecksumCRC32(0x9E3779B9u, data + offset, length), expected) << offset << " " << length;
    }
  }
}

TEST(CRC32, JournalSizedPagesMatchTheBytewiseDefinition) {
  std::string page(4108, '\0');
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>((i * i * 31 + i) >> 3);
  for (std::uint32_t start : {0u, 0xFFFFFFFFu, 0x5A17C0DEu}) {
    std::uint32_t expected = start;
    for (unsigned char c : page) expected = (expected >> 8) ^ CRC32Table()[(expected ^ c) & 0xFF];
    EXPECT_EQ(ChecksumCRC32(start, page.data(), static_cast<std::int32_t>(page.size())), expected)
        << start;
  }
}

}  // namespace
}  // namespace krb

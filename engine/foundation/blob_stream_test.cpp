#include "engine/foundation/blob_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/stream_utils.h"
#include "engine/foundation/test_data.h"

namespace krb {
namespace {

using A = TCompressionAlgorithm;

std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed = 9) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i % 97) * 3 + seed + (i / 4099));
  return v;
}

TKRBBLOBDescriptor Zlib(std::int32_t block_size, std::uint8_t mode = 6) {
  TKRBBLOBDescriptor d;
  d.BlockSize = block_size;
  d.Algorithm = A::caZLIB;
  d.Mode = mode;
  return d;
}

std::vector<std::uint8_t> Bytes(TKRBMemoryStream& s) { return {s.Memory(), s.Memory() + s.Size()}; }

std::vector<std::uint8_t> ReadAll(TKRBCompressedBLOBStream& blob) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(blob.Size()));
  blob.SetPosition(0);
  EXPECT_EQ(blob.Read(out.data(), blob.Size()), blob.Size());
  return out;
}

template <typename F>
int NativeCodeOf(F&& f) {
  try {
    f();
  } catch (const EKRBException& e) {
    return e.NativeError();
  }
  return 0;
}

TEST(CompressedBLOBStream, StoredFormOfASmallValueIsByteExact) {
  TKRBMemoryStream base;
  TKRBCompressedBLOBStream blob(base, false, true, Zlib(0, 6));
  EXPECT_EQ(blob.Write("abc", 3), 3);
  const std::vector<std::uint8_t> expected = {
      0x0B, 0x00, 0x00, 0x00,                          // compressed size 11
      0x03, 0x00, 0x00, 0x00,                          // uncompressed size 3
      0xD0, 0x98, 0x65, 0xCA,                          // raw CRC-32 of "abc" from 0
      0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // distance 11 + 20
      0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27};
  EXPECT_EQ(Bytes(base), expected);
  EXPECT_EQ(blob.Descriptor().BlockCount, 1);
  EXPECT_EQ(blob.Descriptor().Size, 3);
  EXPECT_EQ(blob.Descriptor().BlockSize, 1048576);  // by mode 6
}

TEST(CompressedBLOBStream, NewBlockSizeFollowsTheMode) {
  struct Case {
    std::int32_t given;
    std::uint8_t mode;
    std::int32_t block_size;
  } cases[] = {{0, 0, 102400}, {0, 1, 524288},  {0, 3, 524288},   {0, 4, 1048576},
               {0, 5, 1048576}, {0, 7, 1572864}, {0, 9, 1572864}, {4096, 5, 4096}};
  for (const auto& c : cases) {
    TKRBMemoryStream base;
    TKRBCompressedBLOBStream blob(base, false, true, Zlib(c.given, c.mode));
    EXPECT_EQ(blob.BlockSize, c.block_size) << int(c.mode);
  }
}

TEST(CompressedBLOBStream, BlocksAppendAndReopenWithTheStoredBlockSize) {
  TKRBMemoryStream base;
  auto data = Pattern(250010);
  TKRBBLOBDescriptor d;
  {
    TKRBCompressedBLOBStream blob(base, false, true, Zlib(102400));
    EXPECT_EQ(blob.Write(data.data(), 250000), 250000);
    const auto& blocks = blob.Blocks();
    ASSERT_EQ(blocks.Count(), 3);
    const std::int32_t sizes[] = {102400, 102400, 45200};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(blocks.Header(i).UncompressedSize, sizes[i]);
      EXPECT_EQ(blocks.Header(i).Distance, blocks.Header(i).CompressedSize + 20);
      EXPECT_EQ(blocks.Header(i).Crc32, UpdateCRC32(0, data.data() + i * 102400, sizes[i]));
    }
    EXPECT_EQ(blocks.Position(1), blocks.Header(0).Distance);
    auto first = TKRBCompressedStreamBlockHeader::Load(base.Memory() + blocks.Position(1));
    EXPECT_EQ(first.UncompressedSize, 102400);
    EXPECT_EQ(base.Size(), blocks.Position(2) + blocks.Header(2).Distance);

    // Appending rewrites only the last block.
    auto before = Bytes(base);
    const std::int64_t third = blocks.Position(2);
    EXPECT_EQ(blob.Write(data.data() + 250000, 10), 10);
    EXPECT_EQ(blocks.Header(2).UncompressedSize, 45210);
    EXPECT_EQ(0, std::memcmp(base.Memory(), before.data(), static_cast<std::size_t>(third)));
    d = blob.Descriptor();
    EXPECT_EQ(d.BlockCount, 3);
    EXPECT_EQ(d.Size, 250010);
  }
  // The field's block size has changed since: the stored blocks decide.
  d.BlockSize = 50000;
  TKRBCompressedBLOBStream again(base, false, false, d);
  EXPECT_EQ(again.BlockSize, 102400);
  EXPECT_EQ(ReadAll(again), data);
  again.SetPosition(102395);
  std::uint8_t across[10];
  ASSERT_EQ(again.Read(across, 10), 10);
  EXPECT_EQ(0, std::memcmp(across, data.data() + 102395, 10));
}

TEST(CompressedBLOBStream, WritesInsideOrBeyondTheValue) {
  TKRBMemoryStream base;
  TKRBCompressedBLOBStream blob(base, false, true, Zlib(300));
  auto data = Pattern(1000);
  blob.Write(data.data(), 1000);

  // Inside the value: the bytes are overwritten, nothing is lost.
  blob.SetPosition(100);
  EXPECT_EQ(blob.Write("XYZ", 3), 3);
  EXPECT_EQ(blob.Position(), 103);
  std::memcpy(data.data() + 100, "XYZ", 3);
  EXPECT_EQ(ReadAll(blob), data);
  blob.SetPosition(990);
  auto more = Pattern(30, 1);
  EXPECT_EQ(blob.Write(more.data(), 30), 30);
  data.resize(990);
  data.insert(data.end(), more.begin(), more.end());
  EXPECT_EQ(ReadAll(blob), data);

  // Beyond the end: zeros fill the gap.
  blob.SetPosition(2000);
  EXPECT_EQ(blob.Write("E", 1), 1);
  auto all = ReadAll(blob);
  ASSERT_EQ(all.size(), 2001u);
  EXPECT_EQ(std::vector<std::uint8_t>(all.begin() + 1020, all.begin() + 2000), std::vector<std::uint8_t>(980, 0));
  EXPECT_EQ(all[2000], 'E');
  EXPECT_EQ(blob.Descriptor().BlockCount, 7);
}

TEST(CompressedBLOBStream, ShrinkingKeepsWholeBlocksAndCutsTheBaseStream) {
  auto data = Pattern(250000);
  struct Case {
    std::int64_t new_size;
    std::int64_t blocks;
    std::int32_t last_block;
  } cases[] = {{150000, 2, 47600}, {102400, 1, 102400}, {5, 1, 5}, {0, 0, 0}};
  for (const auto& c : cases) {
    TKRBMemoryStream base;
    TKRBCompressedBLOBStream blob(base, false, true, Zlib(102400));
    blob.Write(data.data(), 250000);
    blob.SetSize(c.new_size);
    EXPECT_EQ(blob.Size(), c.new_size);
    EXPECT_EQ(blob.Position(), c.new_size);
    ASSERT_EQ(blob.Blocks().Count(), c.blocks);
    if (c.blocks > 0) {
      EXPECT_EQ(blob.Blocks().Header(c.blocks - 1).UncompressedSize, c.last_block);
    }
    // Nothing stale stays behind the last block.
    std::int64_t end = c.blocks == 0 ? 0 : blob.Blocks().Position(c.blocks - 1) + blob.Blocks().Header(c.blocks - 1).Distance;
    EXPECT_EQ(base.Size(), end) << c.new_size;
    auto back = ReadAll(blob);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin())) << c.new_size;

    TKRBCompressedBLOBStream reopened(base, false, false, blob.Descriptor());
    EXPECT_EQ(reopened.Size(), c.new_size);
  }
}

TEST(CompressedBLOBStream, CorruptStoredFormsRaiseEngineErrors) {
  TKRBMemoryStream good;
  TKRBBLOBDescriptor d;
  auto data = Pattern(5000);
  {
    TKRBCompressedBLOBStream blob(good, false, true, Zlib(4096));
    blob.Write(data.data(), 5000);
    d = blob.Descriptor();
  }
  const auto pristine = Bytes(good);
  const std::int32_t first_size = TKRBCompressedStreamBlockHeader::Load(pristine.data()).CompressedSize;

  auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); };
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    int code;
  } cases[] = {
      {"a byte inside the compressed data", [](auto& b) { b[30] ^= 0xFF; }, -1},
      {"the CRC", [](auto& b) { b[8] ^= 0x01; }, 10089},
      {"a smaller uncompressed size", [&](auto& b) { put32(b, 4, 4000); }, 10088},
      {"a larger uncompressed size", [&](auto& b) { put32(b, 4, 4097); }, 10088},
      {"a last block longer than the first", [&](auto& b) { put32(b, static_cast<std::size_t>(first_size) + 24, 5000); }, 10084},
      {"a compressed size beyond the stream",
       [&](auto& b) {
         put32(b, 0, 100000);
         std::int64_t dist = 100020;
         std::memcpy(b.data() + 12, &dist, 8);
       },
       10082},
      {"a distance that does not match", [](auto& b) { b[12] ^= 0x04; }, 10084},
      {"a negative compressed size", [&](auto& b) { put32(b, 0, -5); }, 10084},
      {"a cut-off stream", [&](auto& b) { b.resize(static_cast<std::size_t>(first_size) + 20 + 10); }, 10082},
  };
  for (const auto& c : cases) {
    auto bytes = pristine;
    c.damage(bytes);
    TKRBMemoryStream base;
    base.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    base.SetPosition(0);
    int code = NativeCodeOf([&] {
      TKRBCompressedBLOBStream blob(base, false, false, d);
      ReadAll(blob);
    });
    if (c.code < 0) EXPECT_TRUE(code == 10087 || code == 10088 || code == 10089) << c.what << ": " << code;
    else EXPECT_EQ(code, c.code) << c.what;
  }
}

// Stored blocks whose header declares gigabytes for a few compressed bytes: the read decodes
// what is there and refuses the size, without taking the declared size first.
TEST(CompressedBLOBStream, DeclaredBlockSizesFromDamagedFilesAreRefused) {
  struct Case {
    const char* file;
    A algorithm;
    std::uint8_t mode;
    int code;
  } cases[] = {{"ppm-block-declared-size", A::caPPM, 1, 10087}, {"zlib-block-declared-size", A::caZLIB, 6, 10088}};
  for (const auto& c : cases) {
    auto bytes = ReadTestData(c.file);
    TKRBMemoryStream base;
    base.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    TKRBBLOBDescriptor d;
    d.BlockCount = 1;
    d.BlockSize = 64;
    d.Size = 336;
    d.Algorithm = c.algorithm;
    d.Mode = c.mode;
    EXPECT_EQ(NativeCodeOf([&] {
                TKRBCompressedBLOBStream blob(base, false, false, d);
                std::uint8_t piece[64];
                blob.Read(piece, sizeof piece);
              }),
              c.code)
        << c.file;
  }
}

TEST(CompressedBLOBStream, UncompressedValues) {
  TKRBMemoryStream base;
  {
    TKRBBLOBDescriptor d;
    TKRBCompressedBLOBStream blob(base, false, true, d);
    EXPECT_EQ(blob.Write("0123456789", 10), 10);
    EXPECT_EQ(blob.Descriptor().Size, 10);
    EXPECT_EQ(blob.Descriptor().BlockCount, 0);
    blob.SetSize(8);
    EXPECT_EQ(base.Size(), 8);
    EXPECT_EQ(blob.Seek(-3, soFromEnd), 5);
    char buf[8];
    EXPECT_EQ(blob.Read(buf, 8), 3);
    EXPECT_EQ(0, std::memcmp(buf, "567", 3));
  }
  TKRBMemoryStream short_base;
  short_base.Write("01234", 5);
  TKRBBLOBDescriptor d;
  d.Size = 10;
  try {
    TKRBCompressedBLOBStream blob(short_base, false, false, d);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.Message(), "Stream size = 5 too small. Should be at least = 10 - Native error: 10081");
  }
  TKRBCompressedBLOBStream tolerant(short_base, true, false, d);
  EXPECT_EQ(tolerant.Size(), 10);
}

}  // namespace
}  // namespace krb

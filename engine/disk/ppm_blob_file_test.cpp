// PPM-compressed BLOB values kept in a database file: the stored form of a compressed BLOB
// stream is written into an internal file, the file is closed and opened again, and the value
// is read back through the stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/crypto/ppm_coder.h"
#include "engine/disk/database_format.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/disk/disk_test_util.h"
#include "engine/disk/internal_file.h"
#include "engine/foundation/blob_stream.h"
#include "engine/foundation/compression.h"
#include "engine/foundation/memory_stream.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace disktest;

using disktest::kFastRetry;
using disktest::kSession;

// Show-catalogue-like text mixed with runs of noise: compressible, but with enough distinct
// contexts that a small model fills up.
std::vector<std::uint8_t> Catalogue(std::size_t size, std::uint32_t seed) {
  static const char* const words[] = {"Zwerg",   "Huhn",   "Hahn",      "Henne",  "Rasse", "Farbenschlag",
                                      "Kamm",    "Ring",   "Bewertung", "sg",     "hv",    "v",
                                      "Preis",   "Kaefig", "Aussteller", "Verein", "Ente",  "Taube"};
  std::vector<std::uint8_t> out;
  out.reserve(size);
  std::uint32_t state = seed;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  while (out.size() < size) {
    const std::uint32_t r = next();
    if (r % 7 == 0) {
      for (int i = 0; i < 24 && out.size() < size; ++i) out.push_back(static_cast<std::uint8_t>(next() >> 24));
    } else {
      const std::string w = std::string(words[(r >> 8) % (sizeof words / sizeof *words)]) + " " +
                            std::to_string((r >> 16) % 1000) + (r % 5 == 0 ? "\n" : " ");
      for (char c : w) {
        if (out.size() == size) break;
        out.push_back(static_cast<std::uint8_t>(c));
      }
    }
  }
  return out;
}

class PPMBlobFileTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = dir_.File("blobs.vlt"); }

  // Compresses `value` into a BLOB stream's stored form and keeps it in a new internal file
  // of a new database file, which is then closed.
  void Store(const std::vector<std::uint8_t>& value, std::uint8_t mode, std::int32_t block_size) {
    TKRBMemoryStream stored;
    TKRBBLOBDescriptor d;
    d.Algorithm = TCompressionAlgorithm::caPPM;
    d.Mode = mode;
    d.BlockSize = block_size;
    {
      TKRBCompressedBLOBStream blob(stored, false, true, d);
      ASSERT_EQ(blob.Write(value.data(), static_cast<std::int64_t>(value.size())),
                static_cast<std::int64_t>(value.size()));
      descriptor_ = blob.Descriptor();
    }
    ASSERT_LT(stored.Size(), static_cast<std::int64_t>(value.size()));  // it did compress
    stored_.assign(stored.Memory(), stored.Memory() + stored.Size());

    TKRBDiskPageManager pm(kFastRetry);
    pm.CryptoInfo = key_;
    pm.CreateDatabaseFile(path_, 8, 4096);
    TKRBInternalDBFile file(pm, nullptr, PageTypeIDTableDataLarge);
    file.CreateInternalFile(kSession, 7);
    file.SetBufferSize(static_cast<std::int32_t>(stored_.size()));
    std::memcpy(file.Buffer(), stored_.data(), stored_.size());
    file.WriteFile(kSession);
    pm.CommitPages(kSession);
    first_page_ = file.FirstPage();
    pm.CloseDatabaseFile();
  }

  // The internal file's bytes, read from the file opened again.
  std::vector<std::uint8_t> ReadStored() {
    TKRBDiskPageManager pm(kFastRetry);
    pm.CryptoInfo = key_;
    bool read_only = true;
    pm.OpenDatabaseFile(path_, false, false, read_only);
    TKRBInternalDBFile file(pm, nullptr, PageTypeIDTableDataLarge);
    file.OpenInternalFile(first_page_, false);
    file.ReadFile(kSession);
    return {file.Buffer(), file.Buffer() + file.Size()};
  }

  void Rewrite(const std::vector<std::uint8_t>& bytes) {
    TKRBDiskPageManager pm(kFastRetry);
    pm.CryptoInfo = key_;
    bool read_only = false;
    pm.OpenDatabaseFile(path_, false, false, read_only);
    TKRBInternalDBFile file(pm, nullptr, PageTypeIDTableDataLarge);
    file.OpenInternalFile(first_page_, false);
    file.ReadFile(kSession);
    file.SetBufferSize(static_cast<std::int32_t>(bytes.size()));
    std::memcpy(file.Buffer(), bytes.data(), bytes.size());
    file.WriteFile(kSession);
    pm.CommitPages(kSession);
    pm.CloseDatabaseFile();
  }

  // The value, read through the BLOB stream over the stored form.
  std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& stored) {
    TKRBMemoryStream base;
    base.Write(stored.data(), static_cast<std::int64_t>(stored.size()));
    base.SetPosition(0);
    TKRBCompressedBLOBStream blob(base, false, false, descriptor_);
    std::vector<std::uint8_t> value(static_cast<std::size_t>(blob.Size()));
    EXPECT_EQ(blob.Read(value.data(), blob.Size()), blob.Size());
    return value;
  }

  std::vector<std::uint8_t> Load() {
    const auto stored = ReadStored();
    EXPECT_EQ(stored, stored_);
    return Decode(stored);
  }

  kwtest::ScopedTempFolder dir_;
  std::string path_;
  TKRBCryptoInfo key_;
  TKRBBLOBDescriptor descriptor_;
  std::vector<std::uint8_t> stored_;
  std::int32_t first_page_ = -1;
};

TEST_F(PPMBlobFileTest, LevelsRoundTripThroughAClosedAndReopenedFile) {
  struct Case {
    std::uint8_t mode;
    std::size_t size;
    std::int32_t block_size;  // 0: the mode's own
    std::uint8_t cipher;      // 0: a plain file
  } cases[] = {
      {1, 200000, 0, 0},
      {5, 450000, 196608, 0},  // three blocks, the last one short
      {9, 250000, 0, 0},
      {9, 200000, 131072, 5},  // enciphered pages under the compressed blocks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.mode) + ", cipher " + std::to_string(c.cipher));
    key_ = TKRBCryptoInfo();
    key_.CryptoAlgorithm = c.cipher;
    if (c.cipher) key_.Password = "Seidenhuhn";
    const auto value = Catalogue(c.size, c.mode * 17u + c.cipher);
    Store(value, c.mode, c.block_size);
    EXPECT_EQ(Load(), value);
  }
}

// At level 1 the model has 2 MB; a block that needs more makes the coder start its model
// afresh, possibly several times, and the value must still come back byte for byte.
TEST_F(PPMBlobFileTest, BlocksLargerThanTheModelMemoryStillRoundTrip) {
  constexpr std::int32_t kBlock = 2 * 1024 * 1024 + 300000;
  const auto value = Catalogue(kBlock + 200000, 4711);
  TPPMParameters p{};
  ASSERT_TRUE(PPMParametersForMode(1, p));
  ASSERT_EQ(p.memory_mb, 2);
  {
    TPPMCoder coder;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(PPMCompressBound(kBlock)));
    ASSERT_GT(coder.Compress(value.data(), kBlock, out.data(), static_cast<std::int64_t>(out.size()), p.memory_mb,
                             p.order),
              0);
    ASSERT_GT(coder.LastRestarts(), 0u) << "the test data no longer fills the model";
  }
  Store(value, 1, kBlock);
  ASSERT_EQ(descriptor_.BlockCount, 2);
  EXPECT_EQ(Load(), value);
}

TEST_F(PPMBlobFileTest, ADamagedPPMBlockRaisesAnEngineError) {
  const auto value = Catalogue(200000, 3);
  Store(value, 5, 0);
  const auto first = TKRBCompressedStreamBlockHeader::Load(stored_.data());
  ASSERT_GT(first.CompressedSize, kPPMHeaderSize + 100);
  struct Case {
    const char* what;
    std::size_t at;  // in the stored form; the block header is 20 bytes
  } cases[] = {
      {"a byte in the middle of the coded data", 20 + static_cast<std::size_t>(first.CompressedSize) / 2},
      {"the variant tag of the PPM header word", 20 + 1},
      {"the length in the PPM header", 20 + 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto damaged = stored_;
    damaged[c.at] ^= 0x40;
    // The damaged form goes into the file like any other, so the error comes from reading.
    Rewrite(damaged);
    const auto read = ReadStored();
    EXPECT_EQ(read, damaged);
    // The PPM stream's own length and checksum catch it: the block does not decompress.
    EXPECT_ENGINE_ERROR(Decode(read), 10087);
  }
  Rewrite(stored_);
  EXPECT_EQ(Load(), value);
}

}  // namespace
}  // namespace krb

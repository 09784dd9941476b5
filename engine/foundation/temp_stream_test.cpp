#include "engine/foundation/temp_stream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/foundation/constants.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/temp_path.h"

namespace krb {
namespace {

std::vector<std::uint8_t> TempPattern(std::size_t n, std::uint8_t seed = 3) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + seed + i / 253);
  return v;
}

std::vector<std::uint8_t> FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool FileExists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

// A length-preserving stand-in for the buffer cipher: each call starts afresh, like the real
// one, so a block enciphered in one call must be deciphered in one call of the same length.
class TestCipher : public TKRBBlockCipher {
 public:
  void Encrypt(std::uint8_t* data, std::int32_t size) override {
    for (std::int32_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(data[i] ^ Key(i, size));
  }
  void Decrypt(std::uint8_t* data, std::int32_t size) override { Encrypt(data, size); }

 private:
  static std::uint8_t Key(std::int32_t i, std::int32_t size) { return static_cast<std::uint8_t>(0xA5 + i * 13 + size); }
};

class EncryptionUsedScope {
 public:
  EncryptionUsedScope() : was_(EncryptionUsed) { EncryptionUsed = true; }
  ~EncryptionUsedScope() { EncryptionUsed = was_; }

 private:
  bool was_;
};

TEST(TempFileStream, ReadsWritesAcrossBlocksAndRemovesItsFile) {
  std::string name;
  {
    TKRBTempFileStream s;
    name = s.FileName();
    EXPECT_EQ(name.rfind(TempFolder() + "/KRB", 0), 0u);
    EXPECT_TRUE(FileExists(name));
    EXPECT_FALSE(s.Enciphers());

    auto data = TempPattern(100000);
    EXPECT_EQ(s.Write(data.data(), 100000), 100000);
    EXPECT_EQ(s.Size(), 100000);
    // Two writes into one block, then a read of another block, then the first block again.
    s.SetPosition(40000);
    s.Write("AAAA", 4);
    s.SetPosition(40100);
    s.Write("BBBB", 4);
    s.SetPosition(5);
    std::uint8_t buf[200];
    EXPECT_EQ(s.Read(buf, 10), 10);
    EXPECT_EQ(0, std::memcmp(buf, data.data() + 5, 10));
    s.SetPosition(40000);
    ASSERT_EQ(s.Read(buf, 104), 104);
    EXPECT_EQ(0, std::memcmp(buf, "AAAA", 4));
    EXPECT_EQ(0, std::memcmp(buf + 100, "BBBB", 4));

    s.SetSize(100);
    s.SetPosition(90);
    EXPECT_EQ(s.Read(buf, 100), 10);
    EXPECT_EQ(0, std::memcmp(buf, data.data() + 90, 10));
    // Growing again yields zeros, not bytes of the cut-off part.
    s.SetSize(40000);
    s.SetPosition(100);
    ASSERT_EQ(s.Read(buf, 50), 50);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 50), std::vector<std::uint8_t>(50, 0));
  }
  EXPECT_FALSE(FileExists(name));
}

TEST(TempFileStream, EnciphersEveryBlockAndReadsBackAfterShrinking) {
  EncryptionUsedScope scope;
  TKRBTempFileStream s(std::make_unique<TestCipher>());
  ASSERT_TRUE(s.Enciphers());
  auto data = TempPattern(40000);
  s.Write(data.data(), 40000);
  s.Flush();
  auto stored = FileBytes(s.FileName());
  ASSERT_EQ(stored.size(), 40000u);
  std::size_t same = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) same += stored[i] == data[i];
  EXPECT_LT(same, 40000u / 100);

  s.SetSize(35000);
  EXPECT_EQ(FileBytes(s.FileName()).size(), 35000u);
  std::vector<std::uint8_t> back(35000);
  s.SetPosition(0);
  ASSERT_EQ(s.Read(back.data(), 35000), 35000);
  EXPECT_EQ(0, std::memcmp(back.data(), data.data(), 35000));

  // Growing enciphers the old last block again as a full block.
  s.SetSize(70000);
  s.SetPosition(34990);
  std::uint8_t tail[10];
  ASSERT_EQ(s.Read(tail, 10), 10);
  EXPECT_EQ(0, std::memcmp(tail, data.data() + 34990, 10));
  s.SetPosition(69990);
  s.Write("0123456789", 10);
  s.SetPosition(0);
  ASSERT_EQ(s.Read(back.data(), 1000), 1000);
  EXPECT_EQ(0, std::memcmp(back.data(), data.data(), 1000));
  s.SetPosition(69990);
  ASSERT_EQ(s.Read(tail, 10), 10);
  EXPECT_EQ(0, std::memcmp(tail, "0123456789", 10));
}

TEST(TempFileStream, TheBuiltInCipherRoundTripsEveryBlockLength) {
  EncryptionUsedScope scope;
  TKRBTempFileStream s;
  ASSERT_TRUE(s.Enciphers());
  auto data = TempPattern(70000);
  s.Write(data.data(), 70000);
  s.Flush();
  auto stored = FileBytes(s.FileName());
  ASSERT_EQ(stored.size(), 70000u);
  EXPECT_NE(0, std::memcmp(stored.data(), data.data(), 70000));
  std::vector<std::uint8_t> back(70000);
  for (std::int64_t size : {69999, 65537, 40000, 32771, 32768, 9, 3, 1}) {
    s.SetSize(size);
    s.SetPosition(0);
    ASSERT_EQ(s.Read(back.data(), size), size);
    EXPECT_EQ(0, std::memcmp(back.data(), data.data(), static_cast<std::size_t>(size))) << size;
  }
  // Growing again yields zeros behind the old end.
  s.SetSize(40000);
  s.SetPosition(0);
  ASSERT_EQ(s.Read(back.data(), 40000), 40000);
  EXPECT_EQ(back[0], data[0]);
  EXPECT_EQ(std::vector<std::uint8_t>(back.begin() + 1, back.begin() + 40000), std::vector<std::uint8_t>(39999, 0));

  // A second stream has a key of its own.
  TKRBTempFileStream other;
  other.Write(data.data(), 1000);
  other.Flush();
  EXPECT_NE(FileBytes(other.FileName()), std::vector<std::uint8_t>(stored.begin(), stored.begin() + 1000));
}

TEST(TemporaryStream, MovesToAFileOnlyWhenItsSizeIsSetBeyondOneMegabyte) {
  TKRBTemporaryStream s;
  auto data = TempPattern(2 * 1048576);
  s.Write(data.data(), static_cast<std::int64_t>(data.size()));
  EXPECT_TRUE(s.InMemory());  // writes do not move it
  s.SetSize(1048576);
  EXPECT_TRUE(s.InMemory());
  s.SetPosition(1000);
  s.SetSize(1048577);
  ASSERT_FALSE(s.InMemory());
  std::string name = s.FileStream()->FileName();
  EXPECT_TRUE(FileExists(name));
  EXPECT_EQ(s.Position(), 1000);
  EXPECT_EQ(s.Size(), 1048577);
  std::vector<std::uint8_t> back(1048576);
  s.SetPosition(0);
  ASSERT_EQ(s.Read(back.data(), 1048576), 1048576);
  EXPECT_EQ(0, std::memcmp(back.data(), data.data(), 1048576));
  s.SetSize(10);  // it stays in the file
  EXPECT_FALSE(s.InMemory());
  EXPECT_EQ(s.Position(), 10);
}

}  // namespace
}  // namespace krb

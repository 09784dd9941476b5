// Encrypted database files end to end: created with a password or a raw key, written through
// the page cache and an internal file, closed, opened again with the right and a wrong key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/crypto/engine_crypt.h"
#include "engine/crypto/key_check.h"
#include "engine/disk/database_format.h"
#include "engine/disk/disk_database.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/disk/disk_test_util.h"
#include "engine/foundation/session_test_support.h"
#include "engine/disk/internal_file.h"
#include "engine/foundation/constants.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace disktest;

using disktest::kFastRetry;
constexpr std::int32_t kPageSize = 4096;
constexpr std::int32_t kDataPages = 4;
constexpr std::int32_t kFileSize = 10000;  // spans three pages of the internal file
const std::string kMarker = "Zwerghuhn 1,0 Bankivafarbig ";

class EncryptedTestSession : public testing_support::TKRBStubSession {
 public:
  explicit EncryptedTestSession(const std::string& file) {
    DatabaseFileName = file;
    LockRetryCount = 5;
    LockDelay = 1;
    Options = {kPageSize, 8, 16, 4};
  }
};

using disktest::TestDatabase;

// Restores the process-wide flag that an open sets for good.
class EncryptionUsedReset {
 public:
  EncryptionUsedReset() : was_(EncryptionUsed) { EncryptionUsed = false; }
  ~EncryptionUsedReset() { EncryptionUsed = was_; }

 private:
  bool was_;
};

// Plain text that is easy to find in a file: the marker over and over, with a running number
// so that no two pages are the same.
std::vector<std::uint8_t> Plain(std::size_t size, int salt) {
  std::vector<std::uint8_t> out(size);
  const std::string text = kMarker + std::to_string(salt) + " ";
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(text[i % text.size()]);
  return out;
}

bool Contains(const std::vector<std::uint8_t>& haystack, const std::string& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TKRBKeyCheckBlock KeyCheckBlockOf(const std::vector<std::uint8_t>& file) {
  TKRBKeyCheckBlock block;
  std::copy_n(file.begin() + HdrKeyCheck, block.size(), block.begin());
  return block;
}

struct CipherCase {
  const char* name;
  std::uint8_t algorithm;
  std::uint8_t mode;  // 0 CTS, 1 CBC
  bool password;      // false: a raw key
  bool init_vector;
};

std::string CaseName(const ::testing::TestParamInfo<CipherCase>& info) { return info.param.name; }

class EncryptedDatabaseTest : public ::testing::TestWithParam<CipherCase> {
 protected:
  void SetUp() override {
    const CipherCase& c = GetParam();
    key_.CryptoAlgorithm = c.algorithm;
    key_.CryptoMode = c.mode;
    if (c.password) {
      key_.Password = "Brahma-Zwerge 2026";
    } else {
      for (std::size_t i = 0; i < key_.Key.size(); ++i) key_.Key[i] = static_cast<std::uint8_t>(31 * i + 7);
      key_.KeyLength = 32;
    }
    if (c.init_vector) {
      key_.UseInitVector = true;
      for (std::size_t i = 0; i < key_.InitVector.size(); ++i) key_.InitVector[i] = static_cast<std::uint8_t>(i);
    }
    wrong_ = key_;
    if (c.password) wrong_.Password = "brahma-Zwerge 2026";
    else wrong_.Key[0] ^= 0x80;  // not the low bit: DES takes it for parity
    path_ = dir_.File("schau.vlt");
  }

  // Creates the file with its system files, then writes kDataPages pages and an internal file
  // with known plain text through a second opener, and closes.
  void CreateAndFill() {
    EncryptedTestSession creator(path_);
    creator.CryptoInfo = key_;
    TestDatabase db;
    db.CreateDatabase(&creator);

    TKRBDiskPageManager pm(kFastRetry);
    pm.CryptoInfo = key_;
    bool read_only = false;
    pm.OpenDatabaseFile(path_, false, false, read_only);
    for (int i = 0; i < kDataPages; ++i) {
      auto page = pm.NewPage(1);
      const auto plain = Plain(static_cast<std::size_t>(page->GetDataSize()), i);
      std::memcpy(page->GetData(), plain.data(), plain.size());
      page->Dirty = true;
      pages_.push_back(page->PageNo);
      pm.ReleasePage(page);
    }
    TKRBInternalDBFile file(pm, nullptr, KRBPageTypeIDTableMetadata);
    file.CreateInternalFile(1, 7);
    const auto plain = Plain(kFileSize, 99);
    file.SetBufferSize(kFileSize);
    std::memcpy(file.Buffer(), plain.data(), plain.size());
    file.WriteFile(1);
    pm.CommitPages(1);
    file_page_ = file.FirstPage();
    pm.CloseDatabaseFile();
  }

  kwtest::ScopedTempFolder dir_;
  std::string path_;
  TKRBCryptoInfo key_;
  TKRBCryptoInfo wrong_;
  std::vector<std::int32_t> pages_;
  std::int32_t file_page_ = -1;
};

TEST_P(EncryptedDatabaseTest, RoundTripsWithTheKeyAndLeavesNoPlainTextInTheFile) {
  EncryptionUsedReset flag;
  CreateAndFill();
  EncryptionUsed = false;  // the filling open set it

  const auto bytes = ReadAll(path_);
  EXPECT_FALSE(Contains(bytes, kMarker.substr(0, 12)));
  // Page headers are enciphered with the rest of the page: no page starts with its signature.
  const std::int64_t pages = (static_cast<std::int64_t>(bytes.size()) - 298) / kPageSize;
  ASSERT_GE(pages, 3 + kDataPages + 3);
  for (std::int64_t n = 0; n < pages; ++n)
    EXPECT_NE(std::memcmp(bytes.data() + 298 + n * kPageSize, "KRSP", 4), 0) << "page " << n;

  // A page is one message under the database key; a free-space map page is enciphered twice.
  auto raw_page = [&](std::int32_t n) {
    const auto* at = bytes.data() + 298 + static_cast<std::int64_t>(n) * kPageSize;
    return std::vector<std::uint8_t>(at, at + kPageSize);
  };
  auto data_page = raw_page(pages_[0]);
  DecryptBuffer(key_, data_page.data(), kPageSize);
  EXPECT_EQ(std::memcmp(data_page.data(), "KRSP", 4), 0);
  const auto plain = Plain(kPageSize - PageHeaderSize, 0);
  EXPECT_EQ(std::memcmp(data_page.data() + PageHeaderSize, plain.data(), plain.size()), 0);
  auto pfs_page = raw_page(0);
  DecryptBuffer(key_, pfs_page.data(), kPageSize);
  DecryptBuffer(key_, pfs_page.data(), kPageSize);
  EXPECT_EQ(std::memcmp(pfs_page.data(), "KRSP", 4), 0);
  EXPECT_EQ(LoadLE16(pfs_page.data() + PhType), PageTypeIDPFS);

  // The header itself stays readable; its key-check block names cipher, mode and key source.
  EXPECT_EQ(std::memcmp(bytes.data(), "KRS2", 4), 0);
  EXPECT_EQ(bytes[HdrCryptoAlgorithm], GetParam().algorithm);
  EXPECT_EQ(bytes[HdrCryptoMode], GetParam().mode);
  EXPECT_EQ(bytes[HdrKeyCheck + 262], GetParam().password ? 1 : 0);
  for (int i = 263; i < 268; ++i) EXPECT_EQ(bytes[HdrKeyCheck + i], 0) << i;
  const TKRBKeyCheckBlock block = KeyCheckBlockOf(bytes);
  EXPECT_TRUE(VerifyKeyCheckBlock(block, key_));
  EXPECT_FALSE(VerifyKeyCheckBlock(block, wrong_));

  // A wrong key is refused before anything is read, and the flag stays as it was.
  {
    EncryptedTestSession intruder(path_);
    intruder.CryptoInfo = wrong_;
    TestDatabase db;
    try {
      db.ConnectSession(&intruder);
      ADD_FAILURE() << "opened with a wrong key";
    } catch (const EKRBException& e) {
      EXPECT_EQ(e.NativeError(), 10712);
      EXPECT_EQ(e.Message(),
                "Error opening database file '" + path_ + "', invalid encryption key - Native error: 10712");
      if (!wrong_.Password.empty()) {
        EXPECT_EQ(e.Message().find(wrong_.Password), std::string::npos);
      }
    }
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(EncryptionUsed);
    EXPECT_TRUE(db.IsEncrypted(&intruder));
    EXPECT_EQ(db.IsKeyFromPassword(&intruder), GetParam().password);
    EXPECT_FALSE(db.IsPasswordValid(&intruder));
    EXPECT_FALSE(EncryptionUsed);  // the password test reads the header without the key check
  }

  // The right key opens it; pages and the internal file come back as written.
  EncryptedTestSession owner(path_);
  owner.CryptoInfo = key_;
  owner.CryptoInfo.CryptoMode = 3;  // the header's algorithm and mode win over the session's
  TestDatabase db;
  EXPECT_TRUE(db.IsPasswordValid(&owner));
  db.ConnectSession(&owner);
  EXPECT_TRUE(EncryptionUsed);
  EXPECT_EQ(owner.CryptoInfo.CryptoAlgorithm, GetParam().algorithm);
  EXPECT_EQ(owner.CryptoInfo.CryptoMode, GetParam().mode);
  EXPECT_TRUE(db.IsPasswordValid(&owner));
  TKRBDiskPageManager& pm = *db.DiskPageManager();
  for (int i = 0; i < kDataPages; ++i) {
    auto page = pm.GetPage(owner.SessionID, pages_[i]);
    EXPECT_EQ(std::memcmp(page->GetBuffer() + PhSignature, "KRSP", 4), 0);
    const auto plain = Plain(static_cast<std::size_t>(page->GetDataSize()), i);
    EXPECT_EQ(std::memcmp(page->GetData(), plain.data(), plain.size()), 0) << "page " << pages_[i];
    pm.ReleasePage(page);
  }
  TKRBInternalDBFile file(pm, nullptr, KRBPageTypeIDTableMetadata);
  file.OpenInternalFile(file_page_, false);
  file.ReadFile(owner.SessionID);
  ASSERT_EQ(file.Size(), kFileSize);
  EXPECT_EQ(std::vector<std::uint8_t>(file.Buffer(), file.Buffer() + kFileSize), Plain(kFileSize, 99));
  db.DisconnectSession(&owner);
  EXPECT_FALSE(db.IsOpen());
}

// Every cipher family, both chaining modes that databases use, password and raw key; block
// sizes 8, 16 and 24 bytes.
INSTANTIATE_TEST_SUITE_P(
    Ciphers, EncryptedDatabaseTest,
    ::testing::Values(CipherCase{"Rijndael128_CTS_Password", 1, 0, true, false},
                      CipherCase{"Rijndael256_CBC_Password", 2, 1, true, true},
                      CipherCase{"Rijndael256_CTS_RawKey", 2, 0, false, false},
                      CipherCase{"Blowfish_CTS_Password", 3, 0, true, false},
                      CipherCase{"Blowfish_CBC_RawKey", 3, 1, false, true},
                      CipherCase{"Twofish128_CBC_Password", 4, 1, true, false},
                      CipherCase{"Twofish256_CTS_RawKey", 5, 0, false, true},
                      CipherCase{"Square_CBC_Password", 6, 1, true, false},
                      CipherCase{"DESSingle8_CTS_Password", 7, 0, true, false},
                      CipherCase{"DESTriple8_CBC_RawKey", 10, 1, false, false},
                      CipherCase{"DESTriple24_CTS_Password", 12, 0, true, true}),
    CaseName);

TEST(EncryptedDatabase, SwitchingTheInitVectorFlagIsAWrongKey) {
  kwtest::ScopedTempFolder dir;
  EncryptedTestSession s(dir.File("iv.vlt"));
  s.CryptoInfo.CryptoAlgorithm = 1;
  s.CryptoInfo.Password = "Sebright";
  s.CryptoInfo.UseInitVector = true;
  s.CryptoInfo.InitVector.fill(0x5A);
  TestDatabase db;
  db.CreateDatabase(&s);
  EXPECT_TRUE(db.IsPasswordValid(&s));
  s.CryptoInfo.UseInitVector = false;
  EXPECT_FALSE(db.IsPasswordValid(&s));
  EXPECT_ENGINE_ERROR(db.ConnectSession(&s), 10712);
}

// Opening an encrypted file with no password and no key bytes is a wrong key like any other.
TEST(EncryptedDatabase, NoKeyAtAllIsAWrongKey) {
  kwtest::ScopedTempFolder dir;
  EncryptedTestSession s(dir.File("nokey.vlt"));
  s.CryptoInfo.CryptoAlgorithm = 2;
  s.CryptoInfo.Password = "Sebright";
  TestDatabase db;
  db.CreateDatabase(&s);
  EncryptedTestSession bare(s.DatabaseFileName);
  EXPECT_FALSE(db.IsPasswordValid(&bare));
  EXPECT_ENGINE_ERROR(db.ConnectSession(&bare), 10712);
  EXPECT_FALSE(db.IsOpen());
}

// A setting that names a cipher but gives no key cannot make a database; a file that already
// stands under the name is not touched.
TEST(EncryptedDatabase, CreatingWithoutAKeyLeavesAnExistingFileAlone) {
  kwtest::ScopedTempFolder dir;
  EncryptedTestSession s(dir.File("old.vlt"));
  TestDatabase db;
  db.CreateDatabase(&s);
  const auto before = ReadAll(s.DatabaseFileName);
  s.CryptoInfo.CryptoAlgorithm = 4;
  EXPECT_ANY_THROW(db.CreateDatabase(&s));
  EXPECT_EQ(ReadAll(s.DatabaseFileName), before);
  EncryptedTestSession fresh(dir.File("new.vlt"));
  fresh.CryptoInfo.CryptoAlgorithm = 4;
  EXPECT_ANY_THROW(db.CreateDatabase(&fresh));
  EXPECT_FALSE(std::filesystem::exists(fresh.DatabaseFileName));
}

// The cipher and mode bytes of the header are outside input: values no cipher stands for are
// refused with an engine error on open, and the password test does not confirm anything.
TEST(EncryptedDatabase, UnknownCipherOrModeInTheHeaderIsRefused) {
  kwtest::ScopedTempFolder dir;
  EncryptedTestSession s(dir.File("odd.vlt"));
  s.CryptoInfo.CryptoAlgorithm = 1;
  s.CryptoInfo.Password = "Sebright";
  TestDatabase db;
  db.CreateDatabase(&s);
  const auto pristine = ReadAll(s.DatabaseFileName);
  for (const auto& [offset, value, code] : {std::tuple{HdrCryptoAlgorithm, 13, 10700},
                                            std::tuple{HdrCryptoAlgorithm, 255, 10700},
                                            std::tuple{HdrCryptoMode, 5, 10702}}) {
    auto bytes = pristine;
    bytes[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value);
    WriteAll(s.DatabaseFileName, bytes);
    EXPECT_ENGINE_ERROR(db.ConnectSession(&s), code) << offset << " = " << value;
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(db.IsPasswordValid(&s));
  }
}

TEST(EncryptedDatabase, PasswordTestOfFilesThatCannotBeOpenedIsFalse) {
  kwtest::ScopedTempFolder dir;
  EncryptedTestSession missing(dir.File("missing.vlt"));
  missing.CryptoInfo.CryptoAlgorithm = 2;
  missing.CryptoInfo.Password = "Sebright";
  TestDatabase db;
  EXPECT_FALSE(db.IsPasswordValid(&missing));
  EXPECT_FALSE(db.IsEncrypted(&missing));

  EncryptedTestSession garbage(dir.File("garbage.vlt"));
  garbage.CryptoInfo = missing.CryptoInfo;
  WriteAll(garbage.DatabaseFileName, std::vector<std::uint8_t>(5000, 0x4B));
  EXPECT_FALSE(db.IsPasswordValid(&garbage));

  // An unencrypted file accepts any password: there is nothing to check it against.
  EncryptedTestSession plain(dir.File("plain.vlt"));
  TestDatabase creator;
  creator.CreateDatabase(&plain);
  plain.CryptoInfo = missing.CryptoInfo;
  EXPECT_TRUE(db.IsPasswordValid(&plain));
  EXPECT_FALSE(db.IsEncrypted(&plain));
}

TEST(EncryptedDatabase, OnlyAnOpenWithTheKeyCheckSetsEncryptionUsed) {
  EncryptionUsedReset flag;
  kwtest::ScopedTempFolder dir;
  const std::string path = dir.File("plain.vlt");
  {
    TKRBDiskPageManager pm(kFastRetry);
    pm.CreateDatabaseFile(path, 8, kPageSize);
  }
  EXPECT_FALSE(EncryptionUsed);  // creating checks no key
  bool read_only = true;
  {
    TKRBDiskPageManager pm(kFastRetry);
    pm.OpenDatabaseFile(path, true, false, read_only);
  }
  EXPECT_FALSE(EncryptionUsed);
  {
    TKRBDiskPageManager pm(kFastRetry);
    pm.OpenDatabaseFile(path, false, false, read_only);
  }
  EXPECT_TRUE(EncryptionUsed);  // every database passes the check of an unencrypted setting
}

// A fresh page of an encrypted file is random filler under its header fields; the filler is
// what a later reader finds in the parts nobody wrote.
TEST(EncryptedDatabase, FreshPagesAreFilledWithRandomBytes) {
  kwtest::ScopedTempFolder dir;
  const std::string path = dir.File("fresh.vlt");
  TKRBCryptoInfo key;
  key.CryptoAlgorithm = 5;
  key.Password = "Federfuessige Zwerghuehner";
  std::int32_t page_no = -1;
  std::vector<std::uint8_t> written;
  {
    TKRBDiskPageManager pm(kFastRetry);
    pm.CryptoInfo = key;
    pm.CreateDatabaseFile(path, 8, kPageSize);
    auto a = pm.NewPage(1);
    auto b = pm.NewPage(1);
    const std::uint8_t* p = a->GetBuffer();
    EXPECT_EQ(std::memcmp(p + PhSignature, "KRSP", 4), 0);
    EXPECT_EQ(LoadLE32(p + 4), 0u);
    EXPECT_EQ(LoadLE16(p + PhType), PageTypeIDEmpty);
    EXPECT_EQ(LoadLEInt32(p + PhNextPage), -1);
    EXPECT_EQ(LoadLEInt32(p + PhOwner), OwnerNone);
    // Random data areas: not zero, not like each other (a chance of 2^-32768 each).
    const std::vector<std::uint8_t> zero(static_cast<std::size_t>(a->GetDataSize()), 0);
    EXPECT_NE(std::memcmp(a->GetData(), zero.data(), zero.size()), 0);
    EXPECT_NE(std::memcmp(a->GetData(), b->GetData(), zero.size()), 0);
    std::memcpy(a->GetData(), "Zwerg", 5);  // only the first bytes of the data area are written
    a->Dirty = true;
    written.assign(a->GetBuffer(), a->GetBuffer() + kPageSize);
    page_no = a->PageNo;
    pm.ReleasePage(a);
    pm.ReleasePage(b);
    pm.CommitPages(1);
  }
  TKRBDiskPageManager pm(kFastRetry);
  pm.CryptoInfo = key;
  bool read_only = false;
  pm.OpenDatabaseFile(path, false, false, read_only);
  auto page = pm.GetPage(1, page_no);
  EXPECT_EQ(std::vector<std::uint8_t>(page->GetBuffer(), page->GetBuffer() + kPageSize), written);
  pm.ReleasePage(page);

  // The same page of an unencrypted file is zero where nobody wrote.
  TKRBDiskPageManager plain(kFastRetry);
  plain.CreateDatabaseFile(dir.File("plain.vlt"), 8, kPageSize);
  auto z = plain.NewPage(1);
  EXPECT_TRUE(std::all_of(z->GetData(), z->GetData() + z->GetDataSize(), [](std::uint8_t v) { return v == 0; }));
  plain.ReleasePage(z);
}

}  // namespace
}  // namespace krb

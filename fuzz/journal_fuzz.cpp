// Input: a database file and the journal beside it, played back as an open does.
//   byte 0:    bit 0 set: the harness mends the journal's checksums and stamps the database
//              file's identity into it, so that inputs reach the playback itself; bit 1 set: a
//              new database file is created in the file's place instead of an open, which must
//              leave no journal beside it and write nothing into the new file; else bit 2 set:
//              the file is deleted, which leaves neither the file nor a journal beside its name,
//              or refuses and leaves the file; else bit 3 set: another file is copied over it,
//              which leaves the copy's bytes under the name and no journal beside it;
//   bytes 1-2: length n of the database file (little-endian);
//   then n bytes of the database file, then the journal.
// Playback may only cut the file: a file that grew is a finding.
#include <sys/stat.h>

#include <cstring>

#include "engine/crypto/crc32.h"
#include "engine/disk/database_copy.h"
#include "engine/disk/database_format.h"
#include "engine/disk/journal.h"
#include "engine/base/krb_exception.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace krb;
using Bytes = kwfuzz::Bytes;

template <typename T>
T Load(const Bytes& b, std::size_t at) {
  T v{};
  if (at + sizeof(T) <= b.size()) std::memcpy(&v, b.data() + at, sizeof(T));
  return v;
}
template <typename T>
void Store(Bytes& b, std::size_t at, T v) {
  if (at + sizeof(T) <= b.size()) std::memcpy(b.data() + at, &v, sizeof(T));
}

// The journal's layout (journal.h): fixed header of 48 bytes (format 1) or 64 (formats 2 and 3,
// with the database file's device and inode at 48 and 56), the saved header bytes, the entries.
void Mend(Bytes& j, const std::string& database) {
  const std::size_t fixed = Load<std::uint16_t>(j, 4) == 1 ? 48 : 64;
  if (j.size() < fixed) return;
  struct stat st {};
  if (fixed == 64 && ::stat(database.c_str(), &st) == 0) {
    Store<std::uint64_t>(j, 48, st.st_dev);
    Store<std::uint64_t>(j, 56, st.st_ino);
  }
  const std::uint32_t header_length = Load<std::uint32_t>(j, 32);
  if (header_length > 4096 || fixed + header_length > j.size()) return;
  Store<std::uint32_t>(j, 40, 0);
  std::uint32_t crc = ChecksumCRC32(0, j.data(), 40);
  crc = ChecksumCRC32(crc, j.data() + 48, static_cast<std::int32_t>(fixed - 48));
  crc = ChecksumCRC32(crc, j.data() + fixed, static_cast<std::int32_t>(header_length));
  Store<std::uint32_t>(j, 40, crc);
  const std::int32_t page = Load<std::int32_t>(j, 8);
  const std::uint32_t salt = Load<std::uint32_t>(j, 36);
  if (page <= 0 || page > 65536) return;
  std::uint8_t salt_bytes[4];
  std::memcpy(salt_bytes, &salt, 4);
  for (std::size_t at = fixed + header_length; at + 8 + page + 4 <= j.size(); at += 8 + page + 4) {
    std::uint32_t e = ChecksumCRC32(ChecksumCRC32(0, salt_bytes, 4), j.data() + at, 8 + page);
    Store<std::uint32_t>(j, at + 8 + page, e);
  }
}

// A sealed journal as a commit of the engine leaves it: pages 0 and 2 saved, then overwritten.
// `header_size`: the database header's bytes ahead of the pages; a journal that records its
// commit count (`counted`) saves a whole database header, which the recovery compares.
Bytes Seed(bool restore_structure, std::size_t header_size = 16, bool counted = false) {
  const std::string db = kwfuzz::Scratch().File("seed.db");
  Bytes original(header_size, 0);
  std::memcpy(original.data(), counted ? "KRS2" : "DBH1", 4);
  if (counted) Store<std::uint32_t>(original, HdrChangeCounter, 7u << 16);
  for (char c : {'a', 'b', 'c'}) original.insert(original.end(), 64, static_cast<std::uint8_t>(c));
  kwfuzz::WriteFile(db, original.data(), original.size());
  {
    auto& fs = rtl::DefaultFileEnv();
    auto file = fs.OpenFile(db, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite, rtl::FileCreation::kOpenExisting);
    TKRBJournal journal(fs, *file);
    TKRBJournalStart start;
    start.PageSize = 64;
    start.OriginalSize = static_cast<std::int64_t>(original.size());
    start.Header.assign(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(header_size));
    start.RestoreStructure = restore_structure;
    start.RecordsCommitCount = counted;
    journal.Begin(start, false);
    journal.AddPage(static_cast<std::int64_t>(header_size));
    journal.AddPage(static_cast<std::int64_t>(header_size) + 128);
    journal.Seal(false);
  }
  Bytes j = kwfuzz::ReadFile(JournalFileName(db));
  std::filesystem::remove(JournalFileName(db));
  Bytes input{1, static_cast<std::uint8_t>(original.size()), static_cast<std::uint8_t>(original.size() >> 8)};
  input.insert(input.end(), original.begin(), original.end());
  input.insert(input.end(), j.begin(), j.end());
  return input;
}

// The journal of a file whose commit died, beside a file that is created in its place.
Bytes CreatedInPlaceSeed() {
  Bytes input = Seed(false, DatabaseHeaderSize, true);
  input[0] = 3;
  return input;
}

// The same journal as the previous format (2) wrote it; the harness mends its checksum.
Bytes PreviousFormatSeed() {
  Bytes input = Seed(true);
  const std::size_t version_at = 3 + (input[1] | static_cast<std::size_t>(input[2]) << 8) + 4;
  Store<std::uint16_t>(input, version_at, 2);
  return input;
}

// The journal of a file whose commit died, beside a file that is deleted (4) or copied over (8).
Bytes ReplacedSeed(std::uint8_t how) {
  Bytes input = Seed(false, DatabaseHeaderSize, true);
  input[0] = static_cast<std::uint8_t>(1 | how);
  return input;
}

}  // namespace

std::vector<kwfuzz::Bytes> kwfuzz::MakeSeeds() {
  return {Seed(false),       Seed(true),      PreviousFormatSeed(), Seed(false, DatabaseHeaderSize, true),
          CreatedInPlaceSeed(), ReplacedSeed(4), ReplacedSeed(8)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t n = data[1] | static_cast<std::size_t>(data[2]) << 8;
  if (3 + n > size) return 0;
  const std::string db = kwfuzz::Scratch().File("input.db");
  const std::string journal_name = JournalFileName(db);
  kwfuzz::WriteFile(db, data + 3, n);
  Bytes journal(data + 3 + n, data + size);
  if (data[0] & 1) Mend(journal, db);
  kwfuzz::WriteFile(journal_name, journal.data(), journal.size());
  auto& fs = rtl::DefaultFileEnv();
  if (data[0] & 2) {
    auto created = fs.OpenFile(db, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone, rtl::FileCreation::kCreateAlways);
    ClearFormerJournal(fs, *created);
    if (HasJournalBeside(fs, db) || created->Size() != 0) __builtin_trap();
  } else if (data[0] & 4) {
    try {
      DeleteDatabaseFile(db, fs);
      if (std::filesystem::exists(db) || HasJournalBeside(fs, db)) __builtin_trap();
    } catch (const EKRBException&) {
      if (!std::filesystem::exists(db)) __builtin_trap();
    }
  } else if (data[0] & 8) {
    const std::string source = kwfuzz::Scratch().File("source.db");
    const std::uint8_t copied[] = "the file copied over the one whose journal lies beside it";
    kwfuzz::WriteFile(source, copied, sizeof copied);
    CopyDatabaseFile(source, db, fs, TKRBJournalWait{1, 1});
    if (kwfuzz::ReadFile(db) != Bytes(copied, copied + sizeof copied) || HasJournalBeside(fs, db)) __builtin_trap();
  } else {
    try {
      RecoverDatabaseFile(fs, db, TKRBJournalWait{1, 1});
    } catch (const EKRBException&) {
    }
    if (std::filesystem::file_size(db) > n) __builtin_trap();
  }
  std::error_code ec;
  std::filesystem::remove(journal_name, ec);
  std::filesystem::remove(ForeignJournalFileName(db), ec);
  std::filesystem::remove(StaleJournalFileName(db), ec);
  return 0;
}

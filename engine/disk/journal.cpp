#include "engine/disk/journal.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "engine/base/cleanup.h"
#include "engine/base/coding.h"
#include "engine/base/krb_exception.h"
#include "engine/crypto/crc32.h"
#include "engine/disk/database_format.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/threads.h"

namespace krb {

namespace {

constexpr std::uint8_t kMagic[4] = {'K', 'R', 'S', 'J'};
constexpr std::uint16_t kFormatVersion = 3;
constexpr std::uint16_t kFormatSyncedApart = 2;  // header synced apart from (after) its entries
constexpr std::uint16_t kFormatWithoutIdentity = 1;
constexpr std::uint16_t kFlagRestoreStructure = 1;
constexpr std::uint16_t kFlagCommitCount = 2;
constexpr std::uint32_t kStateSealed = 1;
constexpr std::int64_t kFixedHeaderSize = 64;
constexpr std::int64_t kFixedHeaderSizeWithoutIdentity = 48;
constexpr std::uint32_t kMaxHeaderBytes = 4096;
constexpr std::int32_t kMaxPageSize = 65536;
constexpr std::int64_t kEntryOverhead = 12;  // offset before, checksum behind the bytes

// Field offsets of the fixed header.
constexpr int kOffVersion = 4, kOffFlags = 6, kOffPageSize = 8, kOffEntryCount = 12, kOffOriginalSize = 16,
              kOffHeaderOffset = 24, kOffHeaderLength = 32, kOffSalt = 36, kOffChecksum = 40, kOffState = 44,
              kOffDevice = 48, kOffInode = 56;

std::uint32_t Checksum(std::uint32_t start, const std::uint8_t* data, std::size_t length) {
  // The CRC routine takes 32-bit lengths; pages and headers are far below that.
  return ChecksumCRC32(start, data, static_cast<std::int32_t>(length));
}

// `fixed_size`: 64, or 48 for a journal of format 1.
std::uint32_t HeaderChecksum(const std::uint8_t* fixed, std::int64_t fixed_size, const std::uint8_t* header,
                             std::size_t header_length) {
  std::uint32_t crc = Checksum(0, fixed, kOffChecksum);  // bytes 0..39
  crc = Checksum(crc, fixed + kFixedHeaderSizeWithoutIdentity, static_cast<std::size_t>(fixed_size - 48));
  return Checksum(crc, header, header_length);
}

std::uint32_t EntryChecksum(std::uint32_t salt, const std::uint8_t* entry, std::int32_t page_size) {
  std::uint8_t salt_bytes[4];
  StoreLE(salt_bytes, salt);
  std::uint32_t crc = Checksum(0, salt_bytes, 4);
  return Checksum(crc, entry, 8 + static_cast<std::size_t>(page_size));
}

[[noreturn]] void RaiseIO(const std::string& file, const std::string& what) {
  throw EKRBException::CreateFmt("Journal error on file '%s': %s", {file, what}, kJournalIOErrorCode);
}

[[noreturn]] void RaiseDamaged(const std::string& journal, const std::string& what) {
  throw EKRBException::CreateFmt(
      "Journal '%s' of an unfinished commit is damaged (%s); the database file is not opened", {journal, what},
      kJournalDamagedErrorCode);
}

// Runs a file operation and turns a system failure into the engine's error.
template <typename F>
auto Guard(const std::string& file, F&& operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const rtl::EOSError& e) {
    RaiseIO(file, e.Message());
  }
}

void ReadExactly(rtl::FileHandle& file, std::int64_t offset, std::uint8_t* buffer, std::size_t count,
                 const std::string& what) {
  std::size_t got = Guard(file.Path(), [&] { return file.ReadAt(offset, buffer, count); });
  if (got != count) RaiseIO(file.Path(), what);
}

std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}


// A journal as read back: its fixed header fields, once the header has verified.
struct SealedJournal {
  std::uint16_t flags = 0;
  std::int32_t page_size = 0;
  std::uint32_t entry_count = 0;
  std::int64_t original_size = 0;
  std::int64_t header_offset = 0;
  std::uint32_t salt = 0;
  std::int64_t entries_start = 0;
  // Entries whose bytes the journal file holds (all of them, unless the journal is not whole).
  std::uint32_t entries_in_file = 0;
  // Format 3: header and entries were made durable by one sync, so a journal that is not whole
  // was never durable. Before, the entries were synced ahead of the sealed header.
  bool synced_at_once = false;
  bool has_identity = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::vector<std::uint8_t> header;
};

// Reads and checks the journal's header. Answers false when the journal is not hot: shorter than
// its header, not a journal, torn (checksum) or still open. A complete header of another format
// version is damage, and so are entries missing behind a header of format 1 or 2.
bool ReadSealedHeader(rtl::FileHandle& journal, SealedJournal& out) {
  const std::string& name = journal.Path();
  std::int64_t size = Guard(name, [&] { return journal.Size(); });
  if (size < kFixedHeaderSizeWithoutIdentity) return false;
  std::uint8_t fixed[kFixedHeaderSize] = {};
  ReadExactly(journal, 0, fixed, kFixedHeaderSizeWithoutIdentity, "journal header cannot be read");
  if (std::memcmp(fixed, kMagic, 4) != 0) return false;
  const std::uint16_t version = LoadLE<std::uint16_t>(fixed + kOffVersion);
  const std::int64_t fixed_size = version == kFormatWithoutIdentity ? kFixedHeaderSizeWithoutIdentity : kFixedHeaderSize;
  if (size < fixed_size) return false;
  if (fixed_size > kFixedHeaderSizeWithoutIdentity) {
    ReadExactly(journal, kFixedHeaderSizeWithoutIdentity, fixed + kFixedHeaderSizeWithoutIdentity,
                static_cast<std::size_t>(fixed_size - kFixedHeaderSizeWithoutIdentity), "journal header cannot be read");
  }
  std::uint32_t header_length = LoadLE<std::uint32_t>(fixed + kOffHeaderLength);
  if (header_length > kMaxHeaderBytes || fixed_size + header_length > size) return false;
  out.header.resize(header_length);
  ReadExactly(journal, fixed_size, out.header.data(), header_length, "journal header cannot be read");
  if (HeaderChecksum(fixed, fixed_size, out.header.data(), header_length) != LoadLE<std::uint32_t>(fixed + kOffChecksum)) {
    return false;
  }
  if (LoadLE<std::uint32_t>(fixed + kOffState) != kStateSealed) return false;
  if (version != kFormatVersion && version != kFormatSyncedApart && version != kFormatWithoutIdentity)
    RaiseDamaged(name, "unknown format version");
  out.entries_start = fixed_size + header_length;
  out.synced_at_once = version == kFormatVersion;
  out.has_identity = version != kFormatWithoutIdentity;
  out.device = LoadLE<std::uint64_t>(fixed + kOffDevice);
  out.inode = LoadLE<std::uint64_t>(fixed + kOffInode);
  out.flags = LoadLE<std::uint16_t>(fixed + kOffFlags);
  out.page_size = LoadLE<std::int32_t>(fixed + kOffPageSize);
  out.entry_count = LoadLE<std::uint32_t>(fixed + kOffEntryCount);
  out.original_size = LoadLE<std::int64_t>(fixed + kOffOriginalSize);
  out.header_offset = LoadLE<std::int64_t>(fixed + kOffHeaderOffset);
  out.salt = LoadLE<std::uint32_t>(fixed + kOffSalt);
  if (out.page_size <= 0 || out.page_size > kMaxPageSize) RaiseDamaged(name, "invalid page size");
  if (out.original_size < 0 || out.header_offset < 0 ||
      out.header_offset > out.original_size - static_cast<std::int64_t>(header_length)) {
    RaiseDamaged(name, "invalid file size or header offset");
  }
  std::int64_t entry_size = out.page_size + kEntryOverhead;
  std::int64_t entries_end = out.entries_start + static_cast<std::int64_t>(out.entry_count) * entry_size;
  out.entries_in_file = out.entry_count;
  if (entries_end > size) {
    if (!out.synced_at_once) RaiseDamaged(name, "entries missing");
    out.entries_in_file = static_cast<std::uint32_t>((size - out.entries_start) / entry_size);
  }
  return true;
}

// Writes a sealed journal's saved bytes back into the database file and syncs it. Every entry is
// verified before the first byte is written, so a damaged journal changes nothing.
// `check_owner`, when given, runs after every entry has verified and before the first write: a
// journal found beside the file must belong to it; the journal of this process's own failed
// commit is known to. Answers the pages restored, or kNeverDurable for a journal of format 3
// that is not whole while the database still holds every page it verifiably saved: the commit
// never wrote the database, and nothing is written.
struct ForeignJournal {
  std::string reason;
};
struct StaleJournal {};

constexpr std::int32_t kNeverDurable = -1;

std::int32_t PlayBack(rtl::FileHandle& journal, rtl::FileHandle& database, const SealedJournal& sealed,
                      const std::function<void()>& check_owner) {
  const std::string& name = journal.Path();
  const std::int64_t entry_size = sealed.page_size + kEntryOverhead;
  const std::int64_t first = sealed.entries_start;
  std::vector<std::uint8_t> entry(static_cast<std::size_t>(entry_size));
  // Playback puts pages back into the file and may cut it to its original size; it never
  // makes the file larger. So every entry lies inside the file as it is now, and a journal
  // that restores the size names one no larger than the file.
  const std::int64_t database_size = Guard(database.Path(), [&] { return database.Size(); });
  if ((sealed.flags & kFlagRestoreStructure) && sealed.original_size > database_size) {
    RaiseDamaged(name, "its original size " + std::to_string(sealed.original_size) +
                           " lies beyond the end of the database file");
  }
  // Reads entry i into `entry`; answers whether its checksum holds (a journal of format 1 or 2
  // must verify throughout). A verified entry outside the database file is damage in any format.
  auto read_entry = [&](std::uint32_t i, std::int64_t& offset) -> bool {
    ReadExactly(journal, first + i * entry_size, entry.data(), entry.size(), "journal entry cannot be read");
    offset = LoadLE<std::int64_t>(entry.data());
    std::uint32_t stored = LoadLE<std::uint32_t>(entry.data() + 8 + sealed.page_size);
    if (EntryChecksum(sealed.salt, entry.data(), sealed.page_size) != stored) {
      if (!sealed.synced_at_once) RaiseDamaged(name, "checksum of entry " + std::to_string(i) + " does not match");
      return false;
    }
    if (offset < 0 || offset > sealed.original_size - sealed.page_size || offset > database_size - sealed.page_size) {
      RaiseDamaged(name, "entry " + std::to_string(i) + " lies outside the database file");
    }
    return true;
  };
  std::int64_t offset = 0;
  bool whole = sealed.entries_in_file == sealed.entry_count;
  for (std::uint32_t i = 0; i < sealed.entries_in_file; ++i) {
    if (!read_entry(i, offset)) whole = false;
  }

  if (!whole) {
    // Format 3 and not whole: the one sync of header and entries never returned, unless the
    // database shows otherwise -- a page it no longer holds as the journal verifiably saved it.
    std::vector<std::uint8_t> page(static_cast<std::size_t>(sealed.page_size));
    for (std::uint32_t i = 0; i < sealed.entries_in_file; ++i) {
      if (!read_entry(i, offset)) continue;
      const std::size_t got = Guard(database.Path(), [&] { return database.ReadAt(offset, page.data(), page.size()); });
      if (got != page.size() || std::memcmp(page.data(), entry.data() + 8, page.size()) != 0) {
        if (check_owner) check_owner();
        RaiseDamaged(name, "entries are missing or do not verify, yet the database file was written");
      }
    }
    return kNeverDurable;
  }

  if (check_owner) check_owner();

  for (std::uint32_t i = 0; i < sealed.entry_count; ++i) {
    read_entry(i, offset);
    Guard(database.Path(), [&] { database.WriteAt(offset, entry.data() + 8, static_cast<std::size_t>(sealed.page_size)); });
  }
  if (sealed.flags & kFlagRestoreStructure) {
    Guard(database.Path(), [&] {
      if (!sealed.header.empty()) database.WriteAt(sealed.header_offset, sealed.header.data(), sealed.header.size());
      database.SetEndOfFile(sealed.original_size);
    });
  }
  Guard(database.Path(), [&] { database.FlushData(); });
  return static_cast<std::int32_t>(sealed.entry_count);
}

// Cuts the journal to nothing (durably), closes and removes it. A zero-length journal is never
// hot, so once the cut is synced the commit or playback is final, whether or not the removal
// reaches the disk.
void InvalidateAndRemove(rtl::FileEnv& fs, std::unique_ptr<rtl::FileHandle>& journal,
                         const std::string& name, bool flush, bool keep = false) {
  if (!flush && !keep) {
    // Without a sync the cut would be no more durable than the removal itself: the journal is
    // removed while still open, and cut only when the removal fails, so that no hot journal
    // stays behind a final commit.
    bool removed = false;
    IgnoreCleanupFailure([&] {
      fs.RemoveFile(name);
      removed = true;
    });
    if (removed) {
      journal.reset();
      return;
    }
  }
  Guard(name, [&] {
    journal->SetEndOfFile(0);
    if (flush) journal->FlushData();
  });
  journal.reset();
  if (keep) return;  // empty under its durable name, for the next commit
  // Ignoring a failed removal is safe: the empty journal left behind is dead, the next commit's
  // Begin and the next open remove it. Raising here would report a final commit as failed.
  IgnoreCleanupFailure([&] { fs.RemoveFile(name); });
}

}  // namespace

std::string JournalFileName(const std::string& database_file) { return database_file + "-journal"; }

std::string FileBehindLinks(const std::string& path) {
  std::filesystem::path file(path);
  // As many links as the system follows in one open; a longer chain or a loop is left to the
  // open to report.
  for (int links = 0; links < 40; ++links) {
    std::error_code error;
    if (!std::filesystem::is_symlink(file, error)) break;
    const std::filesystem::path target = std::filesystem::read_symlink(file, error);
    if (error) break;
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  return file.string();
}

bool NameLeadsTo(rtl::FileEnv& fs, rtl::FileHandle& file) {
  std::uint64_t device = 0, inode = 0, named_device = 0, named_inode = 0;
  return file.Identity(device, inode) && fs.FileIdentity(file.Path(), named_device, named_inode) &&
         device == named_device && inode == named_inode;
}

std::string ForeignJournalFileName(const std::string& database_file) {
  return JournalFileName(database_file) + ".foreign";
}

std::string StaleJournalFileName(const std::string& database_file) { return JournalFileName(database_file) + ".stale"; }

namespace {

// A fresh salt per journal: the system's random source is asked once per process (setting up
// a std::random_device costs more than the rest of a small commit's journal, a call per commit
// is one of its larger costs), then mixed with a count and the clock, which also keeps a
// forked process from repeating its parent's salts.
std::uint32_t NewSalt() {
  static const std::uint64_t seed = [] {
    std::uint64_t s = 0;
    if (::getrandom(&s, sizeof s, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof s)) return s;
    return (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  }();
  static std::atomic<std::uint64_t> count{0};
  const auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // splitmix64's finaliser: every input bit reaches every output bit.
  std::uint64_t z =
      seed + (count.fetch_add(1, std::memory_order_relaxed) + 1) * 0x9E3779B97F4A7C15u + now;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return static_cast<std::uint32_t>(z ^ (z >> 31));
}

}  // namespace

// --- TKRBJournal ---

TKRBJournal::TKRBJournal(rtl::FileEnv& file_system, rtl::FileHandle& database)
    : fs_(file_system), database_(database), journal_name_(JournalFileName(database.Path())) {}

TKRBJournal::~TKRBJournal() {
  if (state_ == State::kOpen) {
    // The database was not touched yet: the journal is of no use to anyone. A Seal that failed
    // after the header may have left a sealed header before missing entries, which only
    // recovery would judge; cut to nothing, a journal left behind by a failed removal is
    // plainly dead (the next Begin or open removes it).
    IgnoreCleanupFailure([&] { file_->SetEndOfFile(0); });
    file_.reset();
    IgnoreCleanupFailure([&] { fs_.RemoveFile(journal_name_); });
  }
  // A sealed journal stays: it is hot, and the next open of the database plays it back.
}

void TKRBJournal::CheckState(State expected, const char* operation) const {
  if (state_ != expected) {
    throw EKRBException::CreateFmt("Journal '%s': %s out of order", {journal_name_, std::string(operation)},
                                   kJournalStateErrorCode);
  }
}

void TKRBJournal::Begin(const TKRBJournalStart& start, bool flush) {
  Start(start, flush, false);
}

bool TKRBJournal::BeginUnlessBeside(const TKRBJournalStart& start, bool flush) {
  return Start(start, flush, true);
}

bool TKRBJournal::Start(const TKRBJournalStart& start, bool flush, bool yield_to_journal_beside) {
  CheckState(State::kIdle, "Begin");
  if (start.PageSize <= 0 || start.PageSize > kMaxPageSize || start.OriginalSize < 0 || start.HeaderOffset < 0 ||
      start.Header.size() > kMaxHeaderBytes) {
    throw EKRBException::CreateFmt("Journal '%s': invalid page size, file size or header", {journal_name_},
                                   kJournalStateErrorCode);
  }
  // Commits are serialised, so a journal found here is either dead (cut to zero, only its
  // removal failed) or was left by a commit that could not roll back: creating that one anew
  // would destroy the only copy of the pages it saved.
  if (!start.NoJournalBeside && !yield_to_journal_beside && fs_.FileExists(journal_name_)) {
    auto stale = Guard(journal_name_, [&] {
      return fs_.OpenFile(journal_name_, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone,
                          rtl::FileCreation::kOpenExisting);
    });
    SealedJournal sealed;
    if (ReadSealedHeader(*stale, sealed)) {
      throw EKRBException::CreateFmt("Journal '%s' of an unfinished commit is in the way of a new commit",
                                     {journal_name_}, kJournalStateErrorCode);
    }
    stale.reset();
    Guard(journal_name_, [&] { fs_.RemoveFile(journal_name_); });
  }
  // Before-images are read through the system's cache. After commits that did not flush, the
  // disk may hold older bytes than that cache; a playback after a power loss would then put
  // the newer bytes of some pages over the older bytes of others. Syncing the database first
  // makes the journaled bytes the durable ones -- unless the caller knows they are already.
  if (flush && !start.DatabaseSynced) Guard(database_.Path(), [&] { database_.FlushData(); });
  // The journal names the file the handle has open: a look-up of its name could find another
  // file that was put in its place meanwhile.
  device_ = inode_ = 0;
  if (!database_.Identity(device_, inode_))
    RaiseIO(database_.Path(), "the file's device and inode numbers cannot be had");
  if (!OpenJournal(start, yield_to_journal_beside)) return false;
  start_ = start;
  salt_ = NewSalt();
  entry_count_ = 0;
  // The header's room leads the entries gathered: a small commit writes header and entries
  // with one call (WriteHeader).
  end_ = 0;
  saved_.clear();
  pending_.resize(static_cast<std::size_t>(kFixedHeaderSize) + start.Header.size());
  // Nothing is written yet: an empty journal, or one without its header, is never hot.
  state_ = State::kOpen;
  return true;
}

// Opens the journal file for a commit: the one a commit kept empty beside the file, or a new one.
// Answers false (with nothing open) when a journal with content lies beside the file and the
// caller asked to recover it itself.
bool TKRBJournal::OpenJournal(const TKRBJournalStart& start, bool yield_to_journal_beside) {
  name_durable_ = false;
  kept_ = false;
  journal_device_ = journal_inode_ = 0;
  const bool reuse = start.KeepEmpty && yield_to_journal_beside;
  if (reuse && start.KeptBeside) {
    const KeptJournal kept = OpenKeptJournal(start);
    if (kept != KeptJournal::kMissing) return kept == KeptJournal::kOpened;
  }
  try {
    file_ = fs_.OpenFile(journal_name_, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone,
                         rtl::FileCreation::kCreateNew);
  } catch (const rtl::EOSError& e) {
    if (!yield_to_journal_beside || e.ErrorCode() != EEXIST) RaiseIO(journal_name_, e.Message());
    // The name is taken: a journal kept empty (by this process or another) serves the commit;
    // one with content, or one gone again before it could be opened, the caller recovers first.
    return reuse && OpenKeptJournal(start) == KeptJournal::kOpened;
  }
  return true;
}

TKRBJournal::KeptJournal TKRBJournal::OpenKeptJournal(const TKRBJournalStart& start) {
  std::unique_ptr<rtl::FileHandle> found;
  try {
    found = fs_.OpenFile(journal_name_, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone,
                         rtl::FileCreation::kOpenExisting);
  } catch (const rtl::EOSError& e) {
    // Held by another process under the commit lock byte this commit holds: by one that died in
    // its commit and has not let go of it yet. The caller recovers it, waiting as for a lock.
    if (e.ErrorCode() == rtl::kSharingViolation) return KeptJournal::kWithContent;
    if (e.ErrorCode() != ENOENT) RaiseIO(journal_name_, e.Message());
    return KeptJournal::kMissing;
  }
  // Anything in it was left by a commit that did not finish: the caller plays it back or drops
  // it first. An empty one is dead, and serves this commit.
  if (Guard(journal_name_, [&] { return found->Size(); }) != 0) return KeptJournal::kWithContent;
  std::uint64_t device = 0, inode = 0;
  name_durable_ = start.KeptInode != 0 && fs_.FileIdentity(journal_name_, device, inode) &&
                  device == start.KeptDevice && inode == start.KeptInode;
  if (name_durable_) {
    journal_device_ = device;
    journal_inode_ = inode;
  }
  file_ = std::move(found);
  return KeptJournal::kOpened;
}

void TKRBJournal::WriteHeader() {
  const std::size_t size = static_cast<std::size_t>(kFixedHeaderSize) + start_.Header.size();
  // Into its room ahead of the entries while none is written yet; written alone otherwise.
  std::vector<std::uint8_t> alone(end_ == 0 ? 0 : size);
  std::uint8_t* fixed = end_ == 0 ? pending_.data() : alone.data();
  std::memset(fixed, 0, size);
  std::memcpy(fixed, kMagic, 4);
  StoreLE<std::uint16_t>(fixed + kOffVersion, kFormatVersion);
  StoreLE<std::uint16_t>(fixed + kOffFlags, static_cast<std::uint16_t>(
                                                (start_.RestoreStructure ? kFlagRestoreStructure : 0) |
                                                (start_.RecordsCommitCount ? kFlagCommitCount : 0)));
  StoreLE<std::int32_t>(fixed + kOffPageSize, start_.PageSize);
  StoreLE<std::uint32_t>(fixed + kOffEntryCount, static_cast<std::uint32_t>(entry_count_));
  StoreLE<std::int64_t>(fixed + kOffOriginalSize, start_.OriginalSize);
  StoreLE<std::int64_t>(fixed + kOffHeaderOffset, start_.HeaderOffset);
  StoreLE<std::uint32_t>(fixed + kOffHeaderLength, static_cast<std::uint32_t>(start_.Header.size()));
  StoreLE<std::uint32_t>(fixed + kOffSalt, salt_);
  StoreLE<std::uint32_t>(fixed + kOffState, kStateSealed);
  StoreLE<std::uint64_t>(fixed + kOffDevice, device_);
  StoreLE<std::uint64_t>(fixed + kOffInode, inode_);
  if (!start_.Header.empty()) std::memcpy(fixed + kFixedHeaderSize, start_.Header.data(), start_.Header.size());
  StoreLE<std::uint32_t>(fixed + kOffChecksum,
                       HeaderChecksum(fixed, kFixedHeaderSize, fixed + kFixedHeaderSize, start_.Header.size()));
  if (end_ != 0) Guard(journal_name_, [&] { file_->WriteAt(0, alone.data(), alone.size()); });
}

bool TKRBJournal::AddPage(std::int64_t offset, const std::uint8_t* held) {
  CheckState(State::kOpen, "AddPage");
  if (offset < 0) {
    throw EKRBException::CreateFmt("Journal '%s': invalid page offset %d", {journal_name_, offset},
                                   kJournalStateErrorCode);
  }
  if (offset > start_.OriginalSize - start_.PageSize || saved_.count(offset) != 0) return false;
  // Entries are gathered and written together (a commit of one row saves several pages): each
  // write is a system call, and nothing counts before Seal writes them out first.
  const std::size_t entry_size = static_cast<std::size_t>(start_.PageSize + kEntryOverhead);
  if (pending_.size() + entry_size > kPendingLimit) {
    // Entries written ahead of the seal go out behind a header of zeros, which is no journal;
    // Seal writes the sealed header over it.
    if (end_ == 0) std::memset(pending_.data(), 0, static_cast<std::size_t>(kFixedHeaderSize) + start_.Header.size());
    WritePending();
  }
  const std::size_t at = pending_.size();
  // Room for a small commit's pages at once: grown an entry at a time, the buffer was moved and
  // copied three times for a commit of six pages.
  if (pending_.capacity() < at + entry_size)
    pending_.reserve(std::max({2 * pending_.capacity(), at + entry_size, 8 * entry_size}));
  pending_.resize(at + entry_size);
  std::uint8_t* entry = pending_.data() + at;
  StoreLE<std::int64_t>(entry, offset);
  if (held != nullptr) {
    std::memcpy(entry + 8, held, static_cast<std::size_t>(start_.PageSize));
  } else {
    try {
      ReadExactly(database_, offset, entry + 8, static_cast<std::size_t>(start_.PageSize),
                  "page lies beyond the end of the database file");
    } catch (...) {
      pending_.resize(at);
      throw;
    }
  }
  StoreLE<std::uint32_t>(entry + 8 + start_.PageSize, EntryChecksum(salt_, entry, start_.PageSize));
  ++entry_count_;
  saved_.insert(offset);
  CheckInvariants();
  return true;
}

void TKRBJournal::WritePending() {
  if (pending_.empty()) return;
  Guard(journal_name_, [&] { file_->WriteAt(end_, pending_.data(), pending_.size()); });
  end_ += static_cast<std::int64_t>(pending_.size());
  pending_.clear();
}

void TKRBJournal::CheckInvariants() const {
#ifndef NDEBUG
  // Each saved page once, entries packed behind the header, nothing saved while idle.
  assert(static_cast<std::size_t>(entry_count_) == saved_.size());
  assert(state_ != State::kIdle || (entry_count_ == 0 && !file_));
  assert(state_ == State::kIdle ||
         end_ + static_cast<std::int64_t>(pending_.size()) ==
             kFixedHeaderSize + static_cast<std::int64_t>(start_.Header.size()) +
                 static_cast<std::int64_t>(entry_count_) * (start_.PageSize + kEntryOverhead));
  assert(state_ == State::kOpen || pending_.empty());
#endif
}

void TKRBJournal::Seal(bool flush) {
  CheckState(State::kOpen, "Seal");
  CheckInvariants();
  // Header and entries are made durable by one sync: the header's entry count and the salted
  // checksum of every entry let recovery tell a journal that the sync did not finish (dropped:
  // the database was not written yet) from a whole one. Header and entries go out in one write
  // where the entries were all gathered (a crash test's fault that strikes at it leaves the
  // sealed header with part of its entries, the torn journal recovery must drop); to a disk,
  // writes ahead of one sync have no order anyway. Entries written earlier lie behind a header
  // of zeros, which the sealed one overwrites.
  // Then the folder, for the journal's name, unless it is durable already (a journal kept
  // from this process's last commit). Both before the first database write.
  WriteHeader();
  WritePending();
  if (flush) {
    Guard(journal_name_, [&] {
      file_->FlushData();
      if (!name_durable_) {
        fs_.SyncFolder(FolderOf(journal_name_));
        name_durable_ = fs_.FileIdentity(journal_name_, journal_device_, journal_inode_);
      }
    });
  }
  state_ = State::kSealed;
}

void TKRBJournal::Invalidate(bool flush, bool keep) {
  assert(state_ != State::kIdle);
  // A failed cut raises with the journal still open and in its state: RollBack can still play
  // it back. Once the cut is done the handle is gone and the journal idle.
  if (keep && !file_->Identity(kept_device_, kept_inode_)) keep = false;
  InvalidateAndRemove(fs_, file_, journal_name_, flush, keep);
  kept_ = keep;
  state_ = State::kIdle;
  saved_.clear();
  pending_.clear();
  entry_count_ = 0;
  CheckInvariants();
}

void TKRBJournal::Finish(bool flush) {
  if (state_ == State::kIdle) CheckState(State::kSealed, "Finish");
  if (state_ == State::kSealed && flush) Guard(database_.Path(), [&] { database_.FlushData(); });
  // A flushed commit keeps it only with its name durable: the next commit then needs no sync of
  // the folder. An unflushed one leaves that to the next flushed commit, which finds no sync
  // known to vouch for the name (TKRBJournalStart::DatabaseSynced) and syncs the folder.
  Invalidate(flush, start_.KeepEmpty && state_ == State::kSealed && (!flush || name_durable_));
}

bool TKRBJournal::Kept(std::uint64_t& device, std::uint64_t& inode, bool& durable) const {
  if (!kept_) return false;
  device = kept_device_;
  inode = kept_inode_;
  durable = name_durable_ && journal_device_ == kept_device_ && journal_inode_ == kept_inode_;
  return true;
}

void TKRBJournal::RollBack() {
  if (state_ == State::kIdle) return;
  if (state_ == State::kSealed) {
    SealedJournal sealed;
    if (!ReadSealedHeader(*file_, sealed)) RaiseDamaged(journal_name_, "its header no longer verifies");
    PlayBack(*file_, database_, sealed, nullptr);  // a journal never durable writes nothing
  }
  Invalidate(true, false);
}

// --- recovery ---

bool HasJournalBeside(rtl::FileEnv& fs, const std::string& database_file) {
  return fs.FileSize(JournalFileName(database_file)) > 0;
}

bool HasSealedJournal(rtl::FileEnv& fs, const std::string& database_file) {
  const std::string journal_name = JournalFileName(database_file);
  if (!fs.FileExists(journal_name)) return false;
  std::unique_ptr<rtl::FileHandle> journal;
  try {
    journal = fs.OpenFile(journal_name, rtl::FileAccess::kRead, rtl::FileShare::kReadWrite,
                          rtl::FileCreation::kOpenExisting);
  } catch (const rtl::EOSError& e) {
    if (e.ErrorCode() == ENOENT) return false;
    RaiseIO(journal_name, e.Message());
  }
  SealedJournal sealed;
  try {
    return ReadSealedHeader(*journal, sealed);
  } catch (const EKRBException& e) {
    if (e.NativeError() == kJournalDamagedErrorCode) return true;
    throw;
  }
}

void RaiseJournalNeedsWriteAccess(const std::string& database_file) {
  throw EKRBException::CreateFmt(
      "Database file '%s' has the journal of an unfinished commit, which cannot be played back without write access",
      {database_file}, kJournalReadOnlyErrorCode);
}

TKRBRecoveryResult RecoverDatabaseFile(rtl::FileEnv& fs, const std::string& database_file,
                                       const TKRBJournalWait& wait) {
  TKRBRecoveryResult result;
  const std::string journal_name = JournalFileName(database_file);
  const std::int64_t journal_size = fs.FileSize(journal_name);
  if (journal_size < 0) return result;
  result.JournalFound = true;
  if (journal_size == 0) {
    // Never hot: a commit cut it (or kept it empty for its next commit, while the file is open
    // elsewhere). Removed only when the file can be had alone at once; under another process
    // it may be the journal of the commit that process is beginning. The same goes once the
    // name leads to another file than the one had alone, and for a journal other than the one
    // seen empty.
    IgnoreCleanupFailure([&] {
      std::uint64_t device = 0, inode = 0;
      if (!fs.FileIdentity(journal_name, device, inode)) return;
      auto alone = fs.OpenFile(database_file, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone,
                               rtl::FileCreation::kOpenExisting);
      std::uint64_t now_device = 0, now_inode = 0;
      if (NameLeadsTo(fs, *alone) && fs.FileSize(journal_name) == 0 &&
          fs.FileIdentity(journal_name, now_device, now_inode) && now_device == device && now_inode == inode)
        fs.RemoveFile(journal_name);
    });
    return result;
  }

  // Only a process that has the database file to itself may decide that a journal is hot: while
  // anyone else has the file open, the journal may belong to a commit in progress.
  std::unique_ptr<rtl::FileHandle> database;
  for (std::int32_t attempt = 0;; ++attempt) {
    try {
      database = fs.OpenFile(database_file, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone,
                             rtl::FileCreation::kOpenExisting);
      break;
    } catch (const rtl::EOSError& e) {
      if (e.ErrorCode() == ENOENT) return result;  // the open itself reports the missing file
      if (e.ErrorCode() == EACCES || e.ErrorCode() == EROFS) RaiseJournalNeedsWriteAccess(database_file);
      if (e.ErrorCode() != rtl::kSharingViolation) RaiseIO(database_file, e.Message());
    }
    // The other process finished its commit: its journal is gone, or cut to nothing and kept
    // for its next commit.
    if (fs.FileSize(journal_name) <= 0) return result;
    if (attempt + 1 >= wait.Attempts) {
      throw EKRBException::CreateFmt(
          "Database file '%s' has the journal of an unfinished commit and is open in another process",
          {database_file}, kJournalInUseErrorCode);
    }
    rtl::Sleep(static_cast<std::uint32_t>(wait.DelayMs < 1 ? 1 : wait.DelayMs));
  }

  return RecoverLockedDatabaseFile(fs, *database, wait, std::move(result));
}

namespace {

// Renames a journal that is not played back to the name it is kept under (over one kept there
// before, so that at most one of each kind lies beside a file), durably.
void SetAside(rtl::FileEnv& fs, const std::string& journal_name, const std::string& aside) {
  Guard(journal_name, [&] {
    fs.RenameFile(journal_name, aside);
    fs.SyncFolder(FolderOf(journal_name));
  });
}

// Whether the journal is sealed and names the file of that identity. Reads its header only,
// sharing it with anyone: a journal being written reads as not sealed.
bool JournalNames(rtl::FileEnv& fs, const std::string& journal_name, std::uint64_t device, std::uint64_t inode) {
  std::unique_ptr<rtl::FileHandle> journal;
  try {
    journal = fs.OpenFile(journal_name, rtl::FileAccess::kRead, rtl::FileShare::kReadWrite,
                          rtl::FileCreation::kOpenExisting);
    SealedJournal sealed;
    return ReadSealedHeader(*journal, sealed) && sealed.has_identity && sealed.device == device &&
           sealed.inode == inode;
  } catch (const rtl::EOSError& e) {
    if (e.ErrorCode() == ENOENT) return false;
    RaiseIO(journal_name, e.Message());
  } catch (const EKRBException& e) {
    if (e.NativeError() == kJournalDamagedErrorCode) return false;  // whoever it is of, not this file
    throw;
  }
}

}  // namespace

void ClearFormerJournal(rtl::FileEnv& fs, rtl::FileHandle& database, const std::string& held_name) {
  const std::string& name = held_name.empty() ? database.Path() : held_name;
  if (!HasJournalBeside(fs, name)) return;
  const std::string journal_name = JournalFileName(name);
  std::uint64_t device = 0, inode = 0, named_device = 0, named_inode = 0;
  if (!database.Identity(device, inode))
    RaiseIO(database.Path(), "the file's device and inode numbers cannot be had");
  if (!fs.FileIdentity(name, named_device, named_inode) || named_device != device || named_inode != inode) return;
  if (HasSealedJournal(fs, name) && !JournalNames(fs, journal_name, device, inode)) {
    SetAside(fs, journal_name, ForeignJournalFileName(name));
  } else {
    Guard(journal_name, [&] {
      fs.RemoveFile(journal_name);
      fs.SyncFolder(FolderOf(journal_name));
    });
  }
}

TKRBRecoveryResult RecoverLockedDatabaseFile(rtl::FileEnv& fs, rtl::FileHandle& database,
                                             const TKRBJournalWait& wait, TKRBRecoveryResult result,
                                             std::optional<std::uint64_t> commit_count) {
  const std::string journal_name = JournalFileName(database.Path());
  if (!fs.FileExists(journal_name)) return result;
  std::uint64_t device = 0, inode = 0;
  if (!database.Identity(device, inode))
    RaiseIO(database.Path(), "the file's device and inode numbers cannot be had");
  if (!NameLeadsTo(fs, database)) {
    // Another file was put in this one's place (or the name removed): the journal beside the
    // name is that file's. Played back here it would put another file's pages into this one;
    // taken away, that file's half commit would stay for good. It is left to the file it names.
    // One that names this file was left by a commit of it that died: it cannot be played back
    // here either, since the other file's commits use its name, so this file is not read on.
    result.JournalFound = true;
    if (JournalNames(fs, journal_name, device, inode)) {
      throw EKRBException::CreateFmt(
          "Database file '%s' was replaced or removed while open, and a commit of it did not finish; open the "
          "database again",
          {database.Path()}, kDatabaseMovedErrorCode);
    }
    return result;
  }
  // The process whose commit died may not have let go of its journal yet: the commit lock byte
  // goes with its database file, which a dying process may close before the journal. Waited
  // for as a lock is.
  std::unique_ptr<rtl::FileHandle> journal;
  for (std::int32_t attempt = 0;; ++attempt) {
    try {
      journal = fs.OpenFile(journal_name, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone,
                            rtl::FileCreation::kOpenExisting);
      break;
    } catch (const rtl::EOSError& e) {
      if (e.ErrorCode() == ENOENT) return result;
      if (e.ErrorCode() != rtl::kSharingViolation) RaiseIO(journal_name, e.Message());
      if (attempt + 1 >= wait.Attempts) {
        throw EKRBException::CreateFmt("Journal '%s' of an unfinished commit is in use by another process",
                                       {journal_name}, kJournalInUseErrorCode);
      }
    }
    rtl::Sleep(static_cast<std::uint32_t>(wait.DelayMs < 1 ? 1 : wait.DelayMs));
  }
  result.JournalFound = true;
  SealedJournal sealed;
  if (ReadSealedHeader(*journal, sealed)) {
    // The journal must name this file (format 2) and agree with its header's signature.
    auto check_owner = [&] {
      if (!sealed.has_identity) throw ForeignJournal{"it does not name its database file"};
      if (device != sealed.device || inode != sealed.inode) throw ForeignJournal{"it was written for another file"};
      if (sealed.header.size() >= 4) {
        std::uint8_t signature[4] = {};
        std::size_t got = Guard(database.Path(), [&] { return database.ReadAt(sealed.header_offset, signature, 4); });
        if (got == 4 && std::memcmp(signature, sealed.header.data(), 4) != 0)
          throw ForeignJournal{"the file's header differs"};
      }
      if ((sealed.flags & kFlagCommitCount) && sealed.header.size() >= static_cast<std::size_t>(DatabaseHeaderSize)) {
        if (!commit_count) {
          std::uint8_t header[DatabaseHeaderSize] = {};
          const std::size_t got =
              Guard(database.Path(), [&] { return database.ReadAt(sealed.header_offset, header, sizeof header); });
          if (got != sizeof header) throw ForeignJournal{"the file is shorter than its header"};
          commit_count = HeaderCommitCount(header);
        }
        // Below the saved count is no sign: a power loss may take the bump (it is not synced on
        // its own) and keep the journal.
        if (*commit_count > HeaderCommitCount(sealed.header.data())) throw StaleJournal{};
      }
    };
    try {
      const std::int32_t restored = PlayBack(*journal, database, sealed, check_owner);
      result.PlayedBack = restored != kNeverDurable;
      result.PagesRestored = result.PlayedBack ? restored : 0;
    } catch (const ForeignJournal& foreign) {
      journal.reset();
      const std::string aside = ForeignJournalFileName(database.Path());
      SetAside(fs, journal_name, aside);
      throw EKRBException::CreateFmt(
          "Journal '%s' does not belong to database file '%s' (%s); it was not played back and is kept as '%s'",
          {journal_name, database.Path(), foreign.reason, aside}, kJournalForeignErrorCode);
    } catch (const StaleJournal&) {
      journal.reset();
      const std::string aside = StaleJournalFileName(database.Path());
      SetAside(fs, journal_name, aside);
      throw EKRBException::CreateFmt(
          "Journal '%s' is older than the last commits of database file '%s' (they were made under another name "
          "of the file; or the file was overwritten with a copy that went on since, or the journal was put back; "
          "or the power failed while commits were made without a flush); it was not played back and is kept as "
          "'%s'",
          {journal_name, database.Path(), aside}, kJournalStaleErrorCode);
    }
  }
  InvalidateAndRemove(fs, journal, journal_name, true);
  return result;
}

}  // namespace krb

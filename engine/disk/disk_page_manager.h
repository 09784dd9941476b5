// The page manager of one open database file: the page cache of the storage core on top of the
// file's header, pages, free-space maps, change counter and lock bytes (layout in
// database_format.h). One object exists per database file and process; all sessions of the
// process share it.
//
// Lock order (the whole order is in disk_database.h): the manager lock (a page cache operation),
// then the commit mutex and commit byte (a journaled commit), then the free-space lock byte
// (between processes and sessions), then the header lock (between threads of the process);
// released in reverse. The header lock serialises header
// I/O, whole-page I/O, the free-space manager's work and the direct I/O of the locked internal
// files, because the file has one position per handle only in spirit: every call is a pread or
// pwrite, but a page written half by one thread and read by another must not interleave.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/crypto/crypto_info.h"
#include "engine/disk/database_file.h"
#include "engine/disk/database_format.h"
#include "engine/disk/journal.h"
#include "engine/storage/page_manager.h"
#include "engine/storage/page_number_map.h"
#include "platform/rtl/threads.h"

namespace krb {

class TKRBDatabaseFreeSpaceManager;

// The manager lock: re-entrant, and entered again by the thread that holds it for the price of
// a compare and a count (no atomic read-modify-write, no call into the thread library). A record
// write holds it across the steps of its row (TKRBPageManager::LockScope), so that the dozens of page
// takes and releases of one row do not take it each time (their scopes inside the write's enter
// nothing at all, LockScope; an entry by another way in counts). It is taken only
// by BeginLock and given back by EndLock, and the analysis follows it as the page cache's lock
// (TKRBPageManager::CacheLock), which those two enter and leave with it.
class TKRBManagerLock {
 public:
  TKRBManagerLock() = default;
  TKRBManagerLock(const TKRBManagerLock&) = delete;
  TKRBManagerLock& operator=(const TKRBManagerLock&) = delete;

  void Enter() {
    const std::thread::id self = std::this_thread::get_id();
    // Only this thread ever stores its own id: reading it back means it holds the lock.
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    mutex_.lock();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }
  void Leave() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
  }

 private:
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // written by the owner only
};

// The bytes the database file holds for the pages this process's commits wrote last, as they
// were written (enciphered where the file is): the journal takes a page's before-image from
// here instead of reading it back from the file (a system call per page; a commit of one row
// journals six pages, most of which the commit before wrote). Holds at most kLimit pages; a
// page written again is marked recent, and the one replaced is the first unmarked one a clock
// hand comes to. The owner drops a page's copy when anything but a commit writes or frees it,
// and all of them when the file may have changed otherwise (TKRBDiskPageManager::written_).
class TKRBWrittenPages {
 public:
  static constexpr std::size_t kLimit = 64;

  void Keep(std::int32_t page_no, const std::uint8_t* bytes, std::int32_t size);
  // The copy of the page, or nullptr.
  const std::uint8_t* Find(std::int32_t page_no) const {
    const std::size_t* slot = index_.Find(page_no);
    return slot != nullptr ? slots_[*slot].Bytes.get() : nullptr;
  }
  void Drop(std::int32_t page_no);
  void Clear();

 private:
  struct Slot {
    std::int32_t PageNo = -1;  // -1: free
    bool Recent = false;
    std::unique_ptr<std::uint8_t[]> Bytes;
  };
  std::vector<Slot> slots_;
  TKRBPageNumberMap<std::size_t> index_;
  std::size_t hand_ = 0;
  std::int32_t size_ = 0;  // bytes of every copy
};

// Native code of a failed sync of a new database file's folder.
inline constexpr int kFolderSyncErrorCode = 11786;

// The change counter with the rounds of its commit part as one value, the rounds in the high half.
std::uint64_t ChangeState(std::uint32_t counter, std::uint32_t rounds);

class TKRBDiskPageManager : public TKRBPageManager {
 public:
  // `env`: the file environment of the database file, its journal and its folder (tests pass
  // a fault-injecting one); the default is the real file system.
  explicit TKRBDiskPageManager(const TKRBRetryParams& retry_params, rtl::FileEnv* env = nullptr);
  ~TKRBDiskPageManager() override;

  // --- page cache slots ---
  void BeginLock(bool write) override ACQUIRE(CacheLock());
  void EndLock() override RELEASE(CacheLock());
  std::int32_t GetPageCount() override;
  std::int32_t BumpChangeCounter(std::int32_t kind) override;
  std::int32_t GetChangeCounter() override;
  // The counter alone, read without the free-space byte: for a table's look at the file's
  // state under its own lock (Refresh). A commit writes the header while another process reads
  // it: each byte read is the old or the new one. The one-byte parts are thus either value; the
  // committed-pages part may come out as neither, which only counts as a change. Every commit
  // bumps the counter before it writes a page, so a value read before the bump landed is as if
  // read just before it. Answers the counter with its commit rounds (ChangeState), which does
  // not come round in practice.
  std::uint64_t LookAtChangeCounter();
  // The counter and rounds as this process last saw or made them, as one value (ChangeState).
  std::uint64_t KnownChangeState() const;
  bool ChangeCounterDiffers(std::int32_t a, std::int32_t b, std::int32_t kind) override;
  void InitNewPage(TKRBPage& page) override;
  void AllocatePage(TKRBPage& page) override;
  void FreePage(std::int32_t page_no) override;
  void ReadPage(TKRBPage& page) override;
  // A scope validated by its table skips the look for a dead commit's journal: the table's
  // validation looked once after its lock was granted (CheckDeadCommit).
  void ReadPageInScope(TKRBPage& page, bool scope_validated) override;
  // From the owner in the page header: free-space maps kind 0, the table list kind 1, every
  // other page kind 2 (the parts of the change counter, database_format.h).
  std::uint8_t PageVersionKind(const TKRBPage& page) const override;
  void WritePage(TKRBPage& page) override;
  void Flush() override;

  rtl::FileEnv& Env() const { return *env_; }

  // --- file ---
  // Writes a new file: header, key-check block from CryptoInfo, free-space pages 0..2, synced
  // together with its folder. The file stays open exclusively for the owner's set-up.
  void CreateDatabaseFile(const std::string& file_name, std::int32_t extent_page_count, std::int32_t page_size);
  void OpenDatabaseFile(const std::string& file_name, bool skip_key_check, bool exclusive, bool& read_only);
  void CloseDatabaseFile();
  // Answers whether the file holds a database (at its start or appended to a host file).
  bool IsDatabaseFile(const std::string& file_name);
  // Cuts an appended database off its host file. A plain database file (header at offset 0) is
  // refused: cutting it would leave an empty file.
  void RemoveFromFile(const std::string& file_name);

  // The header's copy in memory (header_) is read and written under the header lock: a reader
  // holds it from the read of the file to its last look at the copy (TKRBFreeSpaceScope, then
  // ReadHeader(true)), so that another thread's read cannot change the copy under it.
  void ResetHeader() REQUIRES(header_lock_);
  void ReadHeader(bool already_locked);
  void WriteHeader(bool already_locked);
  std::int64_t GetPageOffset(std::int32_t page_no) const;
  // Count bytes at data-area offset `offset` of the page (down to -40 for the page header);
  // enciphered databases encipher exactly this range as one buffer.
  void ReadPagePart(void* buffer, std::int32_t page_no, std::int32_t count, std::int32_t offset);
  void WritePagePart(const void* buffer, std::int32_t page_no, std::int32_t count, std::int32_t offset);
  std::int32_t AllocatePageNo();
  void AddPages(std::int32_t count) REQUIRES(header_lock_);
  // Whether the page carries a page header (a freed page's is wiped, one never written has none).
  bool PageInUse(std::int32_t page_no) REQUIRES(header_lock_);
  void SetPageCount(std::int32_t last_page_no) REQUIRES(header_lock_);
  bool IsHeaderAt(std::int64_t offset);
  std::int64_t FindHeaderOffset();
  std::int32_t GetFreePageCount();
  // The page count as last read or written when it already covers `page_no`; read afresh from
  // the header otherwise. For bound checks of page numbers a locked table hands out: its pages
  // stay below every count seen since they were allocated (only free pages are cut off the end).
  std::int32_t PageCountCovering(std::int32_t page_no) override;

  // Plays back (or removes) the journal of a commit that died, if one lies beside the file. A
  // table calls it once its lock keeps the table's other writers out; pages it then reads in
  // that scope need no look of their own (ReadPageInScope). One look at the file system when
  // there is none.
  void CheckDeadCommit() { RecoverDeadCommit(); }
  // A commit of this process could not roll back: its journal is still beside the file.
  bool JournalLeft() const { return journal_left_.load(); }

  // --- lock bytes ---
  bool LockFreeSpaceByte();
  bool UnlockFreeSpaceByte();
  bool LockCommitByte();
  bool UnlockCommitByte();
  bool LockTablesByte(bool exclusive);
  bool UnlockTablesByte(bool exclusive);
  bool LockPageByte(std::int32_t page_no, std::int32_t byte_offset, bool exclusive);
  bool UnlockPageByte(std::int32_t page_no, std::int32_t byte_offset, bool exclusive);
  bool IsPageByteLocked(std::int32_t page_no, std::int32_t byte_offset);
  bool IsPageRegionLocked(std::int32_t page_no, std::int32_t byte_offset, std::int32_t count);

  // --- state ---
  TKRBDatabaseFile& DatabaseFile() { return file_; }
  const std::string& FileName() const { return file_.FileName(); }
  const std::array<std::uint8_t, DatabaseHeaderSize>& Header() const REQUIRES(header_lock_) { return header_; }
  std::int32_t HeaderPageCount() const REQUIRES(header_lock_);
  std::int32_t ExtentPageCount() const REQUIRES(header_lock_);
  std::uint32_t ChangeCounter() const REQUIRES(header_lock_);
  std::uint32_t CommitRounds() const REQUIRES(header_lock_);
  double FormatVersion() const REQUIRES(header_lock_);
  std::int64_t HeaderOffset() const { return header_offset_; }
  std::int64_t DataOffset() const { return data_offset_; }
  bool IsEncrypted() const { return CryptoInfo.CryptoAlgorithm != 0; }
  bool ReadOnly() const { return read_only_; }
  const TKRBRetryParams& RetryParams() const { return retry_params_; }
  rtl::CriticalSection& HeaderLock() RETURN_CAPABILITY(header_lock_) { return header_lock_; }

  // The owner copies its settings in before creating or opening; an open replaces algorithm
  // and mode by the header's.
  TKRBCryptoInfo CryptoInfo;

 protected:
  const char* ClassName() const override { return "TKRBDiskPageManager"; }
  // A commit is atomic through the rollback journal (journal.h): under the commit lock byte the
  // before-images of the pages that existed are journaled and sealed, the pages written, then
  // the journal finished -- all before the commit frees pages or trims the file. The sequence
  // and its syncs are written down at BeforeWritePages.
  void BeforeWritePages(const std::vector<std::int32_t>& existing_pages, bool flush) override;
  void AfterWritePages(bool flush) override;
  void AbortWritePages() noexcept override;
  // Gives back the page numbers allocated ahead and not handed out.
  void AfterCommitOrRollback() noexcept override;

 private:
  friend class TKRBDatabaseFreeSpaceManager;
  // Checks the fields that everything else derives offsets from; a damaged header raises.
  void CheckHeader() REQUIRES(header_lock_);
  [[noreturn]] void RaiseDamaged(const std::string& what) const;
  void CheckPageNo(std::int32_t page_no, int native_code) const;
  // Reads (and deciphers) the page's bytes from the file.
  void ReadPageBytes(TKRBPage& page);
  // Before a page is read from the file: a journal beside it that no live commit owns was left
  // by a process that died while committing; it is played back (or removed) first.
  void RecoverDeadCommit();
  // With the commit lock byte held (or the file exclusive): plays back or removes a journal.
  // `commit_state`: the file's change state before this process's own bump under the byte
  // (nullopt: as the file shows it), by which the journal's currency is judged.
  void RecoverLockedJournal(std::optional<std::uint64_t> commit_state = std::nullopt);
  // Gives back the commit lock byte and the commit mutex, whichever the commit holds.
  void RemoveEmptyJournal() noexcept;
  void EndCommit() noexcept;
  // Makes the file's name durable in its folder (through the file environment).
  void SyncFolderOf(const std::string& file_name);
  // Frees the pages of reserve_ in one operation; they stay reserved when that fails.
  void GiveBackReservedPages() noexcept;
  // Wipes the header of a page that is being freed: it then reads as never written.
  void WipeHeader(std::int32_t page_no) REQUIRES(header_lock_);
  // Under the commit lock byte (or with the file exclusive): whether the copies in written_
  // are still the file's bytes; they are dropped otherwise.
  bool WrittenPagesHold() REQUIRES(header_lock_);

  TKRBManagerLock manager_lock_;
  // Allocation ahead. A session that allocates many pages before its commit (a big
  // transaction) gets them in runs of up to kMaxAllocationRun pages per locked operation on the
  // maps instead of one operation per page; the numbers a run took and AllocatePageNo has not
  // handed out yet wait here, lowest last, and are given back when a commit or rollback ends
  // and when the file is closed. The maps count them as used meanwhile, as they count the pages
  // a transaction allocated; a crash leaves both allocated.
  static constexpr std::int32_t kAllocationRunsFrom = 16;
  static constexpr std::int32_t kMaxAllocationRun = 64;
  std::vector<std::int32_t> reserve_ GUARDED_BY(CacheLock());
  std::int32_t handed_out_ GUARDED_BY(CacheLock()) = 0;  // pages since the last commit or rollback
  rtl::CriticalSection header_lock_;
  std::unique_ptr<TKRBDatabaseFreeSpaceManager> free_space_;
  TKRBDatabaseFile file_;
  std::array<std::uint8_t, DatabaseHeaderSize> header_ GUARDED_BY(header_lock_){};
  std::uint16_t tail_size_ = DatabaseTailSize;
  std::int64_t data_offset_ = 0;
  std::int64_t header_offset_ = 0;
  TKRBRetryParams retry_params_;
  bool read_only_ = false;
  bool geometry_set_ = false;
  std::int32_t verified_room_ = 0;  // the largest page count found to fit into the file
  std::atomic<std::int32_t> known_page_count_{0};  // the header's page count as last read or set
  rtl::FileEnv* env_;
  std::unique_ptr<rtl::FileHandle> journal_target_;  // the database file as the journal sees it
  std::unique_ptr<TKRBJournal> journal_;               // of the commit in progress
  bool commit_locked_ = false;
  // Held by a journaled commit from its journal's creation to its removal, and by the check
  // for a dead commit's journal: a thread of this process never mistakes the journal of a
  // commit of its own process for a dead one (the commit byte does not tell, its lock belongs
  // to the whole process).
  rtl::CriticalSection commit_mutex_;
  bool commit_mutex_held_ = false;
  // A commit of this process could not roll back; its journal stays hot beside the file.
  std::atomic<bool> journal_left_{false};
  // The change counter as the commit in progress found it and as its bump left it; and the
  // bump of this process's last commit that synced the file, if any (BeforeWritePages: whether
  // the file holds a commit not yet durable).
  // All three with their commit rounds (ChangeState).
  std::uint64_t commit_counter_before_ GUARDED_BY(header_lock_) = 0;
  std::uint64_t commit_counter_ GUARDED_BY(header_lock_) = 0;
  std::uint64_t synced_commit_counter_ GUARDED_BY(header_lock_) = 0;
  bool synced_commit_known_ GUARDED_BY(header_lock_) = false;
  // The file's modification time as the commit in progress found it, and as this process's
  // last synced commit left it (taken once the commit's frees are written, -1: unknown). Shared
  // files only: there another process's commits could bring the counter round.
  // The journal this process's last commit kept empty beside the file (TKRBJournal::Kept); 0/0:
  // none. Its name is durable when a flushed commit has synced its folder.
  std::uint64_t kept_journal_device_ = 0;
  std::uint64_t kept_journal_inode_ = 0;
  bool kept_journal_durable_ = false;
  std::int64_t commit_stamp_before_ GUARDED_BY(header_lock_) = -1;
  std::int64_t synced_stamp_ GUARDED_BY(header_lock_) = -1;
  bool stamp_after_commit_ GUARDED_BY(header_lock_) = false;
  // The pages this process's commits wrote, for the journal's before-images. A copy is the
  // file's bytes while no one else has committed since it was written: this process's own
  // commits keep each copy current (WritePage), its writes outside commits and its frees drop
  // the page's copy, a playback of a journal drops them all. Another process's commit bumps
  // the change counter before it writes a page: one seen before this commit's bump moved the
  // cache generation on (written_generation_ is the one the copies were made under), one since
  // shows in the counter as the commit finds it under the commit lock byte.
  TKRBWrittenPages written_ GUARDED_BY(header_lock_);
  std::uint32_t written_generation_ GUARDED_BY(header_lock_) = 0;
};

// Holds the free-space lock byte (unless the manager is exclusive) and then the header lock for
// one scope; raises with the given codes when the byte cannot be had or given back.
class SCOPED_CAPABILITY TKRBFreeSpaceScope {
 public:
  TKRBFreeSpaceScope(TKRBDiskPageManager& manager, int lock_code, int unlock_code) ACQUIRE(manager.HeaderLock());
  ~TKRBFreeSpaceScope() noexcept(false) RELEASE();
  TKRBFreeSpaceScope(const TKRBFreeSpaceScope&) = delete;
  TKRBFreeSpaceScope& operator=(const TKRBFreeSpaceScope&) = delete;

 private:
  TKRBDiskPageManager& manager_;
  int unlock_code_;
};

}  // namespace krb

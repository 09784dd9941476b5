// The rollback journal that makes a commit to a database file atomic: before a commit overwrites
// anything in the database file, the original bytes of every page it will overwrite, the header
// and the file size are saved in a side file, "<database file>-journal"; when the commit has
// written everything, the journal is invalidated and removed. A crash in between leaves a hot
// journal, which the next open plays back (RecoverDatabaseFile) before anything is read; a
// process that has the file open already plays it back (RecoverLockedDatabaseFile, under the
// commit lock byte) before it reads a page again.
//
// Journal file (all integers little-endian):
//
//   OFFSET      SIZE  MEANING
//   0           4     magic "KRSJ"
//   4           2     word: journal format version, 3 (2: the same, but its header was written
//                     and synced apart from its entries; 1: as 2 without bytes 48..63)
//   6           2     word: flags; bit 0 = playback also restores the header bytes and cuts the
//                     database file back to its original size; bit 1 = the header bytes are the
//                     database header as the commit's bump of its change counter left it
//                     (TKRBJournalStart::RecordsCommitCount)
//   8           4     dword: database page size P (size of every before-image)
//   12          4     dword: entry count N
//   16          8     int64: original size of the database file
//   24          8     int64: offset of the database header in the database file
//   32          4     dword: length L of the saved header bytes (at most 4096)
//   36          4     dword: salt, random per journal; part of every checksum, so entries left
//                     behind by an older journal never verify
//   40          4     dword: checksum of bytes 0..39, 48..63 and the header bytes
//   44          4     dword: state; 1 = sealed. Format 3 writes its header once, sealed; a
//                     journal of format 1 or 2 with 0 (open) was still being written
//   48          8     qword: device number of the database file at the commit's start
//   56          8     qword: inode number of the database file at the commit's start
//   64          L     the original header bytes
//   64+L+i*(P+12)     entry i:
//               8       int64: offset of the page in the database file
//               P       the page's original bytes (as stored, enciphered or not)
//               4       dword: checksum of the salt, the offset and the bytes
//
// Identity: the device and inode numbers name the database file the journal was written for,
// without any change to the database file's format. Both the commit and the recovery take them
// from the open file, never from its name. A copy, a restore or a file put in its place by a
// rename is another file; a journal that does not name the file beside it (or one of format 1,
// which names none, or whose saved header's signature differs) is never played: it is renamed
// to "<journal>.foreign" and the open raises kJournalForeignErrorCode. The journal lies beside
// the file itself, not beside a symbolic link to it (FileBehindLinks); a second hard link is a
// second name with a journal of its own.
//
// Currency: a journal whose flags' bit 1 is set belongs to the file's state as its commit found
// it, which the saved header's commit count names (HeaderCommitCount, database_format.h). Every
// commit bumps that count under the commit lock byte, and only once the journal beside the name
// it came by is played back: a playback that does not finish (the journal held too long, an
// error, the process killed) leaves the journal whole and the count as it was. So while a dead
// commit's journal lies beside a name, the count moves beyond the journal's only by commits
// through another name of the file (a second hard link), which never saw the journal and built
// on the file as they found it; or the journal was put back beside a file that went on since, or
// the file overwritten in place with a copy that did; or the power failed while commits did not
// flush (neither their journals' cuts nor their bumps are durable: an older journal may come
// back beside a later count). Every process that opens the file looks for a journal once it
// holds the file (exclusively: once it has it alone), and a file created under the name never
// takes over the journal of the file before it (ClearFormerJournal). Such a journal is stale:
// played back, it would undo commits that were reported done. (A count below the journal's is
// no sign: the bump is not synced on its own, and a power loss may take it and keep the
// journal.) A stale journal is never played: it is renamed to "<journal>.stale", over the one
// set aside before (one per file), the open or commit that found it raises
// kJournalStaleErrorCode, and from then on the file is read as it is. A journal without the bit
// (of an earlier version) is played back as before.
//
// Protocol of one commit (TKRBJournal; the database file's whole commit sequence, and why
// each of its syncs is needed, is written down at TKRBDiskPageManager::BeforeWritePages):
//   1. Begin: the journal is created, empty -- or, for a caller that keeps it between commits
//      (TKRBJournalStart::KeepEmpty), the empty journal its last commit left is opened again.
//      When the commit flushes and the caller cannot vouch that the database file holds no
//      commit written since its last sync (TKRBJournalStart::DatabaseSynced), the database is
//      synced first.
//   2. AddPage for every page the commit overwrites that existed before the commit: its bytes
//      are read from the database file (or handed in by a caller that holds them for sure,
//      see TKRBDiskPageManager's written pages) and appended (gathered in memory, up to 1 MiB, and
//      written with one call). Pages beyond the original size are not journaled: playback cuts
//      them off (or they were allocated and only leak).
//   3. Seal: write the header (sealed, with the entry count), then the entries still gathered;
//      (flush: one sync of the journal, then one of its folder for the new name, unless the
//      name is the kept journal's and durable already). Nothing in the database file is
//      written before Seal has returned.
//   4. The caller writes the pages (growing the file first: extend, new pages, header count).
//   5. Finish: (flush: sync the database file,) invalidate the journal by cutting it to zero
//      bytes (flush: and syncing that), then remove it -- or, kept, leave it empty under its
//      name (durable, when flushed). The commit is durable from here on. An empty journal is never
//      hot: recovery, copies and readers look for a journal with content (HasJournalBeside).
//   6. Only then does the caller free pages and trim the file: header first, (flush: sync,)
//      then truncate -- without the sync a disk may keep the cut and lose the header, which then
//      counts pages beyond the end. A crash there leaks pages, it never loses any.
//
// Invariants that recovery rests on (checked in debug builds where the state lives):
//   - the database file is untouched until the journal's one sync has returned -- so a journal
//     that is not whole (bad magic, bad header checksum, shorter than its header, an entry
//     missing or not verifying) was never durable, and the database holds what the commit
//     found: such a journal is dropped. A sealed header reaching the disk ahead of its entries
//     is how a power loss during that one sync leaves it; the entry count and each entry's
//     salted checksum tell it from a whole journal;
//   - the journaled bytes are the durable ones: no commit wrote the file since its last sync
//     (step 1). So a journal that is not whole, yet one of whose verified entries the database
//     no longer holds, proves the database written after all: that is damage, not a torn
//     write, and the open refuses with an engine error instead of guessing. Format 2 synced
//     its entries before its sealed header, so any bad entry of a sealed format-2 journal is
//     damage;
//   - each page is journaled once, with the bytes it had before the commit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/win_file.h"

namespace krb {

// Native codes of the journal's errors.
inline constexpr int kJournalIOErrorCode = 11780;       // a journal file operation failed
inline constexpr int kJournalInUseErrorCode = 11781;    // hot journal, file open elsewhere
inline constexpr int kJournalDamagedErrorCode = 11782;  // sealed journal that does not verify
inline constexpr int kJournalStateErrorCode = 11783;    // protocol step out of order
inline constexpr int kJournalReadOnlyErrorCode = 11784; // hot journal, file not writable
inline constexpr int kJournalCommitLockErrorCode = 11785;  // commit lock byte not had in time
inline constexpr int kJournalForeignErrorCode = 11788;     // journal of another file, set aside
inline constexpr int kDatabaseMovedErrorCode = 11787;      // the file's name leads to another file
inline constexpr int kJournalStaleErrorCode = 11792;       // journal older than the file, set aside

// The name of the journal of a database file.
std::string JournalFileName(const std::string& database_file);

// The name under which a journal that does not belong to its database file is set aside.
std::string ForeignJournalFileName(const std::string& database_file);

// The name under which a stale journal is set aside ("<journal>.stale"; the last one only).
std::string StaleJournalFileName(const std::string& database_file);

// The file that `path` leads to through symbolic links (`path` itself when it is none), by the
// names the links give: every process finds its journal beside it, whichever name it opened.
std::string FileBehindLinks(const std::string& path);

// Whether the handle's name (its Path) still leads to the file it has open: false once another
// file was put in its place, or the name was removed. One look at the file system.
bool NameLeadsTo(rtl::FileEnv& file_system, rtl::FileHandle& file);

// What the journal saves of the database file when a commit begins.
struct TKRBJournalStart {
  std::int32_t PageSize = 0;
  std::int64_t OriginalSize = 0;  // the database file's size before the commit
  std::int64_t HeaderOffset = 0;
  std::vector<std::uint8_t> Header;  // the header bytes at HeaderOffset, before the commit
  // Playback also writes the header bytes back and cuts the file to OriginalSize. Only for a
  // commit that is the sole writer of the header and the file size while it runs (it holds the
  // free-space lock throughout); otherwise another writer's allocations would be undone.
  bool RestoreStructure = false;
  // Header is the database header as this commit's bump of the change counter left it, under
  // the commit lock byte that every bump is made under: recovery plays the journal back only
  // while the file still counts that many commits (Currency, above).
  bool RecordsCommitCount = false;
  // The caller looked for a journal beside the database file under the commit lock and found
  // none: Begin does not look again.
  bool NoJournalBeside = false;
  // No commit (of any process) has written to the database file since it was last synced, so
  // the bytes read for the journal are the durable ones: a flushing Begin does not sync the
  // database first. Writes outside commits (header, free-space maps) do not count: they are
  // never journaled.
  bool DatabaseSynced = false;
  // Finish leaves the journal beside the database file, cut to nothing, instead of removing
  // it, for the caller's next commit (Kept answers which file it is): opening an empty file
  // costs the system less than creating one and removing it. Unflushed, the cut is no more
  // durable than a removal would be.
  bool KeepEmpty = false;
  // The journal the caller's last flushed commit kept, when nothing has touched the database
  // file since (no commit of anyone else): found again under its name, empty and the same file,
  // its name is durable already and the commit syncs no folder for it. 0/0: none.
  std::uint64_t KeptDevice = 0;
  std::uint64_t KeptInode = 0;
  // The caller's last commit kept its journal (whatever happened since): Begin opens the one
  // beside the file before it tries to create one. Otherwise it creates first, and opens a kept
  // journal only when the name is taken. Either order finds the same journal; guessing wrong
  // costs a failed open and the exception that reports it.
  bool KeptBeside = false;
};

// One commit's journal. Not thread-safe: the owner serialises commits (the page manager's lock
// within the process, a commit lock between processes).
class TKRBJournal {
 public:
  TKRBJournal(rtl::FileEnv& file_system, rtl::FileHandle& database);
  // A journal still open or sealed is closed and left on disk: it is hot, and the next open of
  // the database plays it back.
  ~TKRBJournal();
  TKRBJournal(const TKRBJournal&) = delete;
  TKRBJournal& operator=(const TKRBJournal&) = delete;

  void Begin(const TKRBJournalStart& start, bool flush);
  // Begin, except that a journal already beside the database file (one that creating the
  // journal finds) is left as it is, with nothing done: the answer is then false. For a caller
  // that would look for that journal first (a system call per commit) and recover it.
  bool BeginUnlessBeside(const TKRBJournalStart& start, bool flush);
  // Saves the page at `offset` unless it lies beyond the original size or is saved already.
  // Answers whether it was saved now. Its PageSize bytes are read from the database file, or
  // taken from `held`: the bytes the file holds there now, as a caller knows them for sure
  // (the page manager's copies of the pages its commits wrote).
  bool AddPage(std::int64_t offset, const std::uint8_t* held = nullptr);
  void Seal(bool flush);
  // The commit has written everything: (flush: sync the database,) invalidate and remove.
  void Finish(bool flush);
  // The commit failed after Seal: writes the saved bytes back (and the header and size when
  // the journal restores them), syncs the database, then invalidates. Before Seal the database
  // is untouched and the journal is only dropped.
  void RollBack();
  // After a Finish that kept the journal (TKRBJournalStart::KeepEmpty): true, with the device
  // and inode numbers of the journal file left empty under its name, and whether that name is
  // durable (its folder synced since the file was created, which a flushed commit sees to).
  bool Kept(std::uint64_t& device, std::uint64_t& inode, bool& durable) const;

  bool IsActive() const { return state_ != State::kIdle; }
  bool IsSealed() const { return state_ == State::kSealed; }
  std::int32_t EntryCount() const { return entry_count_; }
  const std::string& FileName() const { return journal_name_; }

 private:
  enum class State { kIdle, kOpen, kSealed };
  bool Start(const TKRBJournalStart& start, bool flush, bool yield_to_journal_beside);
  bool OpenJournal(const TKRBJournalStart& start, bool yield_to_journal_beside);
  enum class KeptJournal { kMissing, kOpened, kWithContent };
  KeptJournal OpenKeptJournal(const TKRBJournalStart& start);
  void WriteHeader();  // sealed, with the entry count
  void WritePending();
  void Invalidate(bool flush, bool keep);
  void CheckState(State expected, const char* operation) const;
  void CheckInvariants() const;  // debug builds only

  rtl::FileEnv& fs_;
  rtl::FileHandle& database_;
  std::string journal_name_;
  std::unique_ptr<rtl::FileHandle> file_;
  State state_ = State::kIdle;
  TKRBJournalStart start_;
  std::uint32_t salt_ = 0;
  std::uint64_t device_ = 0;  // the database file's identity at Begin
  std::uint64_t inode_ = 0;
  std::int32_t entry_count_ = 0;
  std::int64_t end_ = 0;  // where the entries not yet written go
  // The journal's name is durable (its folder synced since it was created); its identity.
  bool name_durable_ = false;
  std::uint64_t journal_device_ = 0;
  std::uint64_t journal_inode_ = 0;
  bool kept_ = false;  // the last Finish left the journal beside the file, empty
  std::uint64_t kept_device_ = 0;  // the identity of the file it left there
  std::uint64_t kept_inode_ = 0;
  std::set<std::int64_t> saved_;
  // Entries saved but not yet written, at most kPendingLimit bytes. Growing it leaves the new
  // room as it is (each entry is filled whole before it counts): zeroed first, a page's room
  // cost as much as copying the page into it.
  template <typename T>
  struct UnfilledAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = UnfilledAllocator<U>;
    };
    template <typename U>
    void construct(U* at) noexcept {
      ::new (static_cast<void*>(at)) U;
    }
  };
  static constexpr std::size_t kPendingLimit = std::size_t{1} << 20;
  std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>> pending_;
};

// How long an open waits for another process that has the database file open while a journal
// lies beside it.
struct TKRBJournalWait {
  std::int32_t Attempts = 200;
  std::int32_t DelayMs = 16;  // at least 1 ms is slept
};

struct TKRBRecoveryResult {
  bool JournalFound = false;  // a journal file was there
  bool PlayedBack = false;    // it was sealed and whole, and its pages were written back
  std::int32_t PagesRestored = 0;
};

// Whether a journal with anything in it lies beside the file: an empty one (cut by a commit that
// finished, or kept for the next commit) is never hot. One look at the file system.
bool HasJournalBeside(rtl::FileEnv& file_system, const std::string& database_file);

// Whether a sealed journal (one that recovery would play back or refuse) lies beside the file.
// Reads only the journal's header, so a journal of format 3 whose entries turn out not whole
// (which recovery drops) counts as well; takes no lock.
bool HasSealedJournal(rtl::FileEnv& file_system, const std::string& database_file);

// Run while a database file is held alone under a name (opened there with no sharing, so no
// process can commit to it, and no file be created or put under the name meanwhile) and before
// it writes anything: a journal with content beside the name cannot be that file's. It was left
// by a commit of the file that stood under the name before, which died; played back, it would
// write that file's pages into the one held, and the identity it names does not tell (an emptied
// file keeps its device and inode numbers, and a file system gives a removed file's inode number
// to the next file it creates). One that names `database`'s identity, or that was never sealed,
// goes with the file it belonged to: that file's contents are gone. Any other (a journal naming
// another file, which may live on under another name, or a damaged one) is set aside as a
// foreign journal. Either is made durable before the call returns, so that the held file's first
// writes cannot outlast it. `name` is the name the file is held under, its handle's own when
// empty (a copy put in place by a rename keeps the handle of its former name); when that name
// does not lead to the held file, the journal beside it is another file's and is left alone.
void ClearFormerJournal(rtl::FileEnv& file_system, rtl::FileHandle& database, const std::string& name = {});

// Raises kJournalReadOnlyErrorCode: a sealed journal lies beside the file, which the caller
// cannot play back (it has no write access).
[[noreturn]] void RaiseJournalNeedsWriteAccess(const std::string& database_file);

// Run before a database file is opened and read. When a journal with content lies beside the
// file: once no other process has the file open, a sealed journal is verified entry by entry and
// played back, the database synced, and the journal removed; an open or torn journal (one that
// was never durable, see the invariants above) is only removed. While other processes keep the
// file open (one of them may be committing), waits as `wait` says -- until the journal is gone
// or empty, as a finished commit leaves it -- and then raises kJournalInUseErrorCode. A sealed
// journal that does not verify raises kJournalDamagedErrorCode and is left in place.
TKRBRecoveryResult RecoverDatabaseFile(rtl::FileEnv& file_system, const std::string& database_file,
                                       const TKRBJournalWait& wait = {});

// The same for a database file that is open, by a caller that has made sure no commit is in
// progress (it holds the commit lock byte, which a committer keeps from before its journal is
// created until after it is removed): a journal found now was left by a commit whose process
// died. A sealed one is verified and played back through `database` and removed, an open or torn
// one removed. Nothing is done when there is no journal. When the name leads to another file now,
// the journal beside it is left to that file; one that names `database`'s own file raises
// kDatabaseMovedErrorCode. A journal that another process still has open (one dying with it) is
// waited for as `wait` says, then raises kJournalInUseErrorCode. A stale journal is set aside
// and kJournalStaleErrorCode raised (Currency, above); `commit_count` is the file's count of
// commits as its current state, when the caller has bumped it since (nullopt: as the file's
// header shows it).
TKRBRecoveryResult RecoverLockedDatabaseFile(rtl::FileEnv& file_system, rtl::FileHandle& database,
                                             const TKRBJournalWait& wait = {}, TKRBRecoveryResult result = {},
                                             std::optional<std::uint64_t> commit_count = std::nullopt);

}  // namespace krb

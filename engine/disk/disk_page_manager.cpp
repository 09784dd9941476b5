#include "engine/disk/disk_page_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "engine/crypto/crypto_util.h"
#include "engine/crypto/engine_crypt.h"
#include "engine/crypto/key_check.h"
#include "engine/base/cleanup.h"
#include "engine/base/coding.h"
#include "engine/disk/free_space_manager.h"
#include "engine/disk/journal.h"
#include "engine/foundation/constants.h"
#include "engine/base/krb_exception.h"
#include "platform/rtl/exceptions.h"

namespace krb {


namespace {

// A scratch copy of page bytes. It holds plain text of an encrypted database at some point of
// its life (before enciphering, after deciphering, or when the cipher raised in between), so
// its memory is wiped before it goes back.
class WipedPageCopy {
 public:
  explicit WipedPageCopy(std::int32_t size) : bytes_(static_cast<std::size_t>(size)) {}
  WipedPageCopy(const void* from, std::int32_t size)
      : bytes_(static_cast<const std::uint8_t*>(from), static_cast<const std::uint8_t*>(from) + size) {}
  ~WipedPageCopy() { SecureWipe(bytes_.data(), bytes_.size()); }
  WipedPageCopy(const WipedPageCopy&) = delete;
  WipedPageCopy& operator=(const WipedPageCopy&) = delete;
  std::uint8_t* data() { return bytes_.data(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Without a password and without key bytes no cipher can be set up; for an encrypted file that
// is a wrong key like any other.
bool HasNoKey(const TKRBCryptoInfo& info) {
  return info.CryptoAlgorithm != 0 && info.Password.empty() && info.KeyLength == 0;
}

}  // namespace

// The change counter with the rounds of its commit part (database_format.h) as one value: the
// rounds in the high half. Compared whole or by its commit part (CommitPartDiffers).
std::uint64_t ChangeState(std::uint32_t counter, std::uint32_t rounds) {
  return (std::uint64_t{rounds} << 32) | counter;
}

namespace {

// The bytes from the change counter up to the end of the commit rounds: one read takes both.
constexpr std::int32_t kChangeStateBytes = HdrCommitRounds + 4 - HdrChangeCounter;

std::uint64_t ChangeStateAt(const std::uint8_t* from_counter) {
  return ChangeState(LoadLE32(from_counter), LoadLE32(from_counter + (HdrCommitRounds - HdrChangeCounter)));
}

bool CommitPartDiffers(std::uint64_t a, std::uint64_t b) {
  return (a >> 32) != (b >> 32) || (a >> 16 & 0xFFFF) != (b >> 16 & 0xFFFF);
}

}  // namespace

void BuildPageHeader(std::uint8_t* header, std::uint16_t type, std::int32_t next_page, std::int32_t owner) {
  std::memset(header, 0, PageHeaderSize);
  std::memcpy(header + PhSignature, "KRSP", 4);
  StoreLE16(header + PhType, type);
  StoreLE32(header + PhNextPage, next_page);
  StoreLE32(header + PhOwner, owner);
}

void TKRBWrittenPages::Keep(std::int32_t page_no, const std::uint8_t* bytes, std::int32_t size) {
  if (size != size_) {
    Clear();
    slots_.clear();
    size_ = size;
  }
  std::size_t at;
  if (const std::size_t* slot = index_.Find(page_no)) {
    at = *slot;
  } else if (slots_.size() < kLimit) {
    at = slots_.size();
    slots_.push_back(Slot{page_no, false, std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size])});
    index_.Set(page_no, at);
  } else {
    while (slots_[hand_].Recent) {
      slots_[hand_].Recent = false;
      hand_ = (hand_ + 1) % kLimit;
    }
    at = hand_;
    hand_ = (hand_ + 1) % kLimit;
    if (slots_[at].PageNo >= 0) index_.Erase(slots_[at].PageNo);
    slots_[at].PageNo = page_no;
    index_.Set(page_no, at);
  }
  slots_[at].Recent = true;
  std::memcpy(slots_[at].Bytes.get(), bytes, static_cast<std::size_t>(size));
}

void TKRBWrittenPages::Drop(std::int32_t page_no) {
  const std::size_t* slot = index_.Find(page_no);
  if (slot == nullptr) return;
  slots_[*slot].PageNo = -1;
  slots_[*slot].Recent = false;
  index_.Erase(page_no);
}

void TKRBWrittenPages::Clear() {
  if (index_.Size() == 0) return;
  for (Slot& slot : slots_) {
    slot.PageNo = -1;
    slot.Recent = false;
  }
  index_.Clear();
}

TKRBFreeSpaceScope::TKRBFreeSpaceScope(TKRBDiskPageManager& manager, int lock_code, int unlock_code)
    : manager_(manager), unlock_code_(unlock_code) {
  if (!manager.Exclusive && !RetryLock(manager.RetryParams(), [&manager] { return manager.LockFreeSpaceByte(); }))
    RaiseEngineError("Error locking FreeSpaceManager in database '%s'", {manager.FileName()}, lock_code);
  manager.HeaderLock().Enter();
}

TKRBFreeSpaceScope::~TKRBFreeSpaceScope() noexcept(false) {
  manager_.HeaderLock().Leave();
  if (!manager_.Exclusive && !manager_.UnlockFreeSpaceByte() && !std::uncaught_exceptions())
    RaiseEngineError("Error unlocking FreeSpaceManager in database '%s'", {manager_.FileName()}, unlock_code_);
}

namespace {

// The database file as a plain file handle, for the journal: its reads and writes take the
// header lock as whole-page I/O does.
class JournalTarget final : public rtl::FileHandle {
 public:
  JournalTarget(TKRBDatabaseFile& file, rtl::CriticalSection& lock) : file_(file), lock_(lock) {}
  const std::string& Path() const override { return file_.FileName(); }
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override {
    rtl::CriticalSectionGuard guard(lock_);
    return static_cast<std::size_t>(file_.ReadUpTo(buffer, 10466, offset, static_cast<std::int64_t>(count)));
  }
  void WriteAt(std::int64_t offset, const void* buffer, std::size_t count) override {
    rtl::CriticalSectionGuard guard(lock_);
    file_.WriteBuffer(buffer, 10469, offset, static_cast<std::int64_t>(count));
  }
  void Flush() override { file_.FlushFileBuffers(); }
  void FlushData() override { file_.FlushFileBuffers(true); }
  void SetEndOfFile(std::int64_t size) override {
    rtl::CriticalSectionGuard guard(lock_);
    file_.SetSize(size);
  }
  std::int64_t Size() override { return file_.GetSize(); }
  bool Identity(std::uint64_t& device, std::uint64_t& inode) override { return file_.Identity(device, inode); }
  bool LockRange(std::int64_t offset, std::int64_t length, bool exclusive) override {
    return file_.LockByte(length, exclusive, offset);
  }
  bool UnlockRange(std::int64_t offset, std::int64_t length) override {
    return file_.UnlockByte(length, true, offset);
  }

 private:
  TKRBDatabaseFile& file_;
  rtl::CriticalSection& lock_;
};

}  // namespace

TKRBDiskPageManager::TKRBDiskPageManager(const TKRBRetryParams& retry_params, rtl::FileEnv* env)
    : file_(env),
      retry_params_(retry_params),
      env_(env != nullptr ? env : &rtl::DefaultFileEnv()),
      journal_target_(std::make_unique<JournalTarget>(file_, header_lock_)) {
  ObservesCounterReads = true;
  TakesLock = true;
  BumpsCounterBeforeWritePages = true;
  rtl::CriticalSectionGuard guard(header_lock_);
  ResetHeader();
}

TKRBDiskPageManager::~TKRBDiskPageManager() {
  try {
    CloseDatabaseFile();
  } catch (...) {
    // Nothing can be reported from a destructor; the handle is closed by the file object.
  }
  std::fill(CryptoInfo.Password.begin(), CryptoInfo.Password.end(), '\0');
  CryptoInfo = TKRBCryptoInfo();
}

// The manager lock is held from BeginLock to EndLock, which the page cache pairs in one scope
// (LockScope); the analysis follows it as the page cache's lock.
void TKRBDiskPageManager::BeginLock(bool) {
  manager_lock_.Enter();
  CacheLock().Enter();
}
void TKRBDiskPageManager::EndLock() {
  CacheLock().Leave();
  manager_lock_.Leave();
}

void TKRBDiskPageManager::ResetHeader() {
  header_.fill(0);
  std::memcpy(header_.data() + HdrSignature, "KRS2", 4);
  StoreLE16(header_.data() + HdrHeaderSize, DatabaseHeaderSize);
  StoreLEDouble(header_.data() + HdrVersion, DatabaseFormatVersion);
  tail_size_ = DatabaseTailSize;
}

std::int32_t TKRBDiskPageManager::HeaderPageCount() const { return LoadLEInt32(header_.data() + HdrPageCount); }
std::int32_t TKRBDiskPageManager::ExtentPageCount() const { return LoadLE16(header_.data() + HdrExtentPageCount); }
std::uint32_t TKRBDiskPageManager::ChangeCounter() const { return LoadLE32(header_.data() + HdrChangeCounter); }
std::uint32_t TKRBDiskPageManager::CommitRounds() const { return LoadLE32(header_.data() + HdrCommitRounds); }
double TKRBDiskPageManager::FormatVersion() const { return LoadLEDouble(header_.data() + HdrVersion); }

void TKRBDiskPageManager::RaiseDamaged(const std::string& what) const {
  RaiseEngineError("Invalid database file %s - damaged header: %s", {file_.FileName(), what}, 10990);
}

void TKRBDiskPageManager::CheckHeader() {
  const std::uint16_t header_size = LoadLE16(header_.data() + HdrHeaderSize);
  if (header_size != DatabaseHeaderSize) RaiseDamaged("header size " + std::to_string(header_size));
  if (tail_size_ != DatabaseTailSize) RaiseDamaged("tail size " + std::to_string(tail_size_));
  const std::int32_t page_size = LoadLE16(header_.data() + HdrPageSize);
  const std::int32_t extent = ExtentPageCount();
  if (page_size < MinPageSize) RaiseDamaged("page size " + std::to_string(page_size));
  if (extent < MinExtentPageCount || extent > 8 * (page_size - PageHeaderSize))
    RaiseDamaged("extent page count " + std::to_string(extent));
  if (geometry_set_ && page_size != PageSize) RaiseDamaged("page size changed to " + std::to_string(page_size));
  const std::int32_t count = HeaderPageCount();
  if (count < 0) RaiseDamaged("page count " + std::to_string(count));
  // The file's size is asked only for a count above the largest one already found to fit: the
  // header is read for every look at the change counter, and a file only shrinks after its
  // header counts fewer pages.
  if (geometry_set_ && count > verified_room_) {
    const std::int64_t size = file_.GetSize();
    const std::int64_t room = size < data_offset_ ? 0 : (size - data_offset_) / page_size;
    if (count > room)
      RaiseDamaged("page count " + std::to_string(count) + " beyond the file's " + std::to_string(room) + " pages");
    verified_room_ = count;
  }
}

// `already_locked`: the caller holds the header lock and the free-space byte; a condition the
// thread-safety analysis cannot follow.
void TKRBDiskPageManager::ReadHeader(bool already_locked) NO_THREAD_SAFETY_ANALYSIS {
  if (!file_.IsOpen()) RaiseEngineError("Error - database file is not opened.", 10459);
  const bool take_byte = !already_locked && !Exclusive;
  if (take_byte && !RetryLock(retry_params_, [this] { return LockFreeSpaceByte(); }))
    RaiseEngineError("Error locking FreeSpaceManager in database '%s'", {file_.FileName()}, 11702);
  bool released = false;
  auto release = [&]() NO_THREAD_SAFETY_ANALYSIS {
    if (released) return;
    released = true;
    if (!already_locked) header_lock_.Leave();
    if (take_byte && !UnlockFreeSpaceByte())
      RaiseEngineError("Error unlocking FreeSpaceManager in database '%s'", {file_.FileName()}, 11703);
  };
  if (!already_locked) header_lock_.Enter();
  try {
    // Header and tail in one read where the header has its usual size (it is read for every
    // look at the change counter); the tail alone again otherwise.
    std::uint8_t head[DatabaseHeaderSize + 2];
    file_.ReadBuffer(head, 10464, header_offset_, sizeof head);
    std::memcpy(header_.data(), head, DatabaseHeaderSize);
    std::uint8_t tail[2] = {head[DatabaseHeaderSize], head[DatabaseHeaderSize + 1]};
    const std::uint16_t header_size = LoadLE16(header_.data() + HdrHeaderSize);
    if (header_size != DatabaseHeaderSize) file_.ReadBuffer(tail, 10465, header_offset_ + header_size, 2);
    tail_size_ = LoadLE16(tail);
    if (geometry_set_) CheckHeader();
    known_page_count_.store(HeaderPageCount(), std::memory_order_release);
    ObserveChangeCounter(ChangeCounter(), CommitRounds());
  } catch (...) {
    // The read's error is the one to report; a lock byte not given back goes with the handle.
    IgnoreCleanupFailure(release);
    throw;
  }
  release();
}

// `already_locked` as for ReadHeader.
void TKRBDiskPageManager::WriteHeader(bool already_locked) NO_THREAD_SAFETY_ANALYSIS {
  if (read_only_) return;
  if (!file_.IsOpen()) RaiseEngineError("Error - database file is not opened.", 10460);
  const bool take_byte = !already_locked && !Exclusive;
  if (take_byte && !RetryLock(retry_params_, [this] { return LockFreeSpaceByte(); }))
    RaiseEngineError("Error locking FreeSpaceManager in database '%s'", {file_.FileName()}, 11704);
  if (!already_locked) header_lock_.Enter();
  std::exception_ptr failure;
  try {
    // Header and tail in one write.
    std::uint8_t head[DatabaseHeaderSize + 2];
    std::memcpy(head, header_.data(), DatabaseHeaderSize);
    StoreLE16(head + DatabaseHeaderSize, tail_size_);
    file_.WriteBuffer(head, 10462, header_offset_, sizeof head);
    // A file with pages reaches beyond the tail (its pages are added before the header counts
    // them); only a file without any is sized here.
    const std::int64_t least = header_offset_ + DatabaseHeaderSize + 2 + tail_size_;
    if (HeaderPageCount() <= 0 && file_.GetSize() < least) file_.SetSize(least);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!already_locked) header_lock_.Leave();
  const bool unlocked = !take_byte || UnlockFreeSpaceByte();
  if (failure) std::rethrow_exception(failure);
  if (!unlocked) RaiseEngineError("Error unlocking FreeSpaceManager in database '%s'", {file_.FileName()}, 11705);
}

void TKRBDiskPageManager::CheckPageNo(std::int32_t page_no, int native_code) const {
  if (page_no < 0) RaiseEngineError("Invalid PageNo = %d", {page_no}, native_code);
}

std::int64_t TKRBDiskPageManager::GetPageOffset(std::int32_t page_no) const {
  CheckPageNo(page_no, 10471);
  return data_offset_ + static_cast<std::int64_t>(page_no) * PageSize;
}

void TKRBDiskPageManager::ReadPagePart(void* buffer, std::int32_t page_no, std::int32_t count, std::int32_t offset) {
  if (count < 0 || offset < -PageHeaderSize || count + offset + PageHeaderSize > PageSize)
    RaiseEngineError("Error - invalid page offset = %d, page size = %d", {count + offset + PageHeaderSize, PageSize},
                     10476);
  const std::int64_t at = GetPageOffset(page_no) + PageHeaderSize + offset;
  file_.ReadBuffer(buffer, IsEncrypted() ? 10724 : 10474, at, count);
  if (IsEncrypted()) DecryptBuffer(CryptoInfo, buffer, count);
}

void TKRBDiskPageManager::WritePagePart(const void* buffer, std::int32_t page_no, std::int32_t count,
                                        std::int32_t offset) {
  if (count < 0 || offset < -PageHeaderSize || count + offset + PageHeaderSize > PageSize)
    RaiseEngineError("Error - invalid page offset = %d, page size = %d", {count + offset + PageHeaderSize, PageSize},
                     10477);
  const std::int64_t at = GetPageOffset(page_no) + PageHeaderSize + offset;
  {
    rtl::CriticalSectionGuard guard(header_lock_);
    written_.Drop(page_no);  // written outside a commit
  }
  if (!IsEncrypted()) {
    file_.WriteBuffer(buffer, 10475, at, count);
    return;
  }
  WipedPageCopy copy(buffer, count);
  EncryptBuffer(CryptoInfo, copy.data(), count);
  file_.WriteBuffer(copy.data(), 10725, at, count);
}

std::int32_t TKRBDiskPageManager::GetPageCount() {
  if (!file_.IsOpen()) RaiseEngineError("Error - database file is not opened.", 10459);
  TKRBFreeSpaceScope scope(*this, 11702, 11703);
  ReadHeader(true);
  PageCount = HeaderPageCount();
  return PageCount;
}

std::int32_t TKRBDiskPageManager::PageCountCovering(std::int32_t page_no) {
  const std::int32_t known = known_page_count_.load(std::memory_order_acquire);
  return page_no >= 0 && page_no < known ? known : GetPageCount();
}

std::int32_t TKRBDiskPageManager::GetChangeCounter() {
  if (!file_.IsOpen()) RaiseEngineError("Error - database file is not opened.", 10459);
  TKRBFreeSpaceScope scope(*this, 11702, 11703);
  ReadHeader(true);
  return static_cast<std::int32_t>(ChangeCounter());
}

std::uint64_t TKRBDiskPageManager::LookAtChangeCounter() {
  if (!file_.IsOpen()) RaiseEngineError("Error - database file is not opened.", 10459);
  std::uint8_t bytes[kChangeStateBytes];
  {
    rtl::CriticalSectionGuard guard(header_lock_);
    file_.ReadBuffer(bytes, 10464, header_offset_ + HdrChangeCounter, sizeof bytes);
  }
  const std::uint64_t state = ChangeStateAt(bytes);
  ObserveChangeCounter(static_cast<std::uint32_t>(state), static_cast<std::uint32_t>(state >> 32));
  return state;
}

std::uint64_t TKRBDiskPageManager::KnownChangeState() const {
  return ChangeState(KnownChangeCounter(), KnownChangeRounds());
}

bool TKRBDiskPageManager::ChangeCounterDiffers(std::int32_t a, std::int32_t b, std::int32_t kind) {
  const auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
  switch (kind) {
    case 0: return ((ua >> 8) & 0xFF) != ((ub >> 8) & 0xFF);
    case 1: return (ua & 0xFF) != (ub & 0xFF);
    case 2: return (ua >> 16) != (ub >> 16);
    default: return false;
  }
}

// Adds one to the part of the counter that `kind` names; the other parts stay as they are.
static std::uint32_t NextCounter(std::uint32_t counter, std::int32_t kind) {
  switch (kind) {
    case 0: return (counter & 0xFFFF00FFu) | ((((counter >> 8) + 1) & 0xFF) << 8);
    case 1: return (counter & 0xFFFFFF00u) | ((counter + 1) & 0xFF);
    case 2: return (counter & 0x0000FFFFu) | ((((counter >> 16) + 1) & 0xFFFF) << 16);
    default: return counter;
  }
}

std::int32_t TKRBDiskPageManager::BumpChangeCounter(std::int32_t kind) {
  // A commit's bump is its first write. Under a name that leads to another file now, the
  // commit's journal would lie beside that file, where an open of it would play this file's
  // pages back into it (or a crash of this commit would go unnoticed): refused before anything
  // is written. (Should the name move on after this look, the journal still names this file by
  // its open handle, and is set aside, never played, beside the other one.)
  if (kind == 2 && !read_only_ && file_.IsOpen() && !NameLeadsTo(*env_, *journal_target_))
    RaiseEngineError(
        "The name of database file '%s' leads to another file now (the file was replaced or removed while open); "
        "nothing is written to it. Open the database again",
        {file_.FileName()}, kDatabaseMovedErrorCode);
  TKRBFreeSpaceScope scope(*this, 10638, 10639);
  ReadHeader(true);
  const std::uint32_t next = NextCounter(ChangeCounter(), kind);
  // The commit part carries into its rounds when it comes round.
  const std::uint32_t rounds = CommitRounds() + (kind == 2 && (next >> 16) == 0 ? 1 : 0);
  if (kind == 2) {
    // A commit's bump (BeforeWritePages, under the commit lock byte); a commit that fails after
    // it leaves the counter changed, which only ever costs a sync.
    commit_counter_before_ = ChangeState(ChangeCounter(), CommitRounds());
    commit_counter_ = ChangeState(next, rounds);
    // The file's time only serves to vouch for a sync known (BeforeWritePages); after a commit
    // that did not flush there is none to vouch for, and the look is spared (-1: not synced).
    commit_stamp_before_ = Exclusive ? 0 : synced_commit_known_ ? file_.ModifiedStamp() : -1;
  }
  StoreLE32(header_.data() + HdrChangeCounter, next);
  StoreLE32(header_.data() + HdrCommitRounds, rounds);
  // Only the counter changed: tail and file size are as just read, so the header bytes alone
  // are written (WriteHeader would write the tail again and ask for the size).
  if (!read_only_) file_.WriteBuffer(header_.data(), 10462, header_offset_, DatabaseHeaderSize);
  // The value before was observed just now under the same lock: what the cache holds is as
  // current as before, and this process made the new value.
  AdoptChangeCounter(next, rounds);
  return static_cast<std::int32_t>(next);
}

void TKRBDiskPageManager::InitNewPage(TKRBPage& page) {
  // A buffer allocated here comes zero-filled.
  const bool fresh = !page.GetBuffer() || page.GetBufferSize() < PageSize;
  if (fresh) page.AllocBuffer();
  std::uint8_t* buffer = page.GetBuffer();
  if (IsEncrypted()) {
    FillRandomBytes(buffer, PageSize);
  } else {
    if (!fresh) std::memset(buffer, 0, static_cast<std::size_t>(PageSize));
    StoreLE32(buffer + PhReserved26, -1);
  }
  std::memcpy(buffer + PhSignature, "KRSP", 4);
  StoreLE32(buffer + 4, 0);
  StoreLE16(buffer + PhType, PageTypeIDEmpty);
  StoreLE32(buffer + PhNextPage, -1);
  StoreLE32(buffer + PhOwner, OwnerNone);
}

void TKRBDiskPageManager::AllocatePage(TKRBPage& page) {
  page.PageNo = AllocatePageNo();
  InitNewPage(page);
}

std::int32_t TKRBDiskPageManager::AllocatePageNo() {
  if (!free_space_) RaiseEngineError("Error - database file is not opened.", 10459);
  LockScope guard(*this);
  if (reserve_.empty()) {
    const std::int32_t run =
        handed_out_ < kAllocationRunsFrom ? 1 : std::min(kMaxAllocationRun, handed_out_ / 2);
    std::vector<std::int32_t> pages;
    free_space_->AllocatePages(run, pages);
    reserve_.assign(pages.rbegin(), pages.rend());
  }
  const std::int32_t page_no = reserve_.back();
  reserve_.pop_back();
  ++handed_out_;
  std::int32_t page_count;
  {
    rtl::CriticalSectionGuard guard(header_lock_);
    page_count = HeaderPageCount();
  }
  if (page_no < 0 || page_no >= page_count) RaiseEngineError("Invalid PageNo = %d", {page_no}, 10707);
  return page_no;
}

void TKRBDiskPageManager::GiveBackReservedPages() noexcept {
  LockScope guard(*this);
  if (reserve_.empty() || !free_space_ || !file_.IsOpen()) return;
  // The pages stay reserved when the maps cannot be had now; the next commit, rollback or the
  // close tries again, and a process that never could leaves them allocated, as a crash does.
  // The lambda runs under the guard above, which the analysis does not follow into it.
  IgnoreCleanupFailure([&]() NO_THREAD_SAFETY_ANALYSIS {
    free_space_->FreePages(reserve_);
    reserve_.clear();
  });
}

void TKRBDiskPageManager::AfterCommitOrRollback() noexcept {
  {
    LockScope guard(*this);
    handed_out_ = 0;
  }
  GiveBackReservedPages();
  rtl::CriticalSectionGuard guard(header_lock_);
  if (stamp_after_commit_) {
    stamp_after_commit_ = false;
    synced_stamp_ = Exclusive ? 0 : file_.ModifiedStamp();
  }
}

void TKRBDiskPageManager::FreePage(std::int32_t page_no) {
  if (!free_space_) RaiseEngineError("Error - database file is not opened.", 10459);
  LockScope guard(*this);
  {
    // Free, the page may be cut off the file, grown back zeroed or written outside commits.
    rtl::CriticalSectionGuard header(header_lock_);
    written_.Drop(page_no);
  }
  if (reserve_.empty()) {
    free_space_->FreePages({page_no}, 1);
    return;
  }
  // The pages allocated ahead go back with it, so that the next allocation and the cut of free
  // pages at the file's end see the maps as single allocations would have left them.
  std::vector<std::int32_t> pages{page_no};
  pages.insert(pages.end(), reserve_.rbegin(), reserve_.rend());
  free_space_->FreePages(pages, 1);
  reserve_.clear();
}

void TKRBDiskPageManager::WipeHeader(std::int32_t page_no) {
  if (read_only_) return;
  // Zeros, without the signature: B-tree pages keep a new page's header (type empty), so a wiped
  // page must not look like one.
  if (!IsEncrypted()) {
    const std::uint8_t header[PageHeaderSize] = {};
    file_.WriteBuffer(header, 10475, GetPageOffset(page_no), PageHeaderSize);
    return;
  }
  // An enciphered page is only ever deciphered whole.
  WipedPageCopy page(PageSize);
  FillRandomBytes(page.data(), PageSize);
  std::memset(page.data(), 0, PageHeaderSize);
  EncryptBuffer(CryptoInfo, page.data(), PageSize);
  file_.WriteBuffer(page.data(), 10715, GetPageOffset(page_no), PageSize);
}

bool TKRBDiskPageManager::PageInUse(std::int32_t page_no) {
  WipedPageCopy page(PageSize);
  file_.ReadBuffer(page.data(), IsEncrypted() ? 10716 : 10466, GetPageOffset(page_no),
                   IsEncrypted() ? PageSize : PageHeaderSize);
  if (IsEncrypted()) DecryptBuffer(CryptoInfo, page.data(), PageSize);
  return StoredPageType(page.data()) != PageTypeIDUnknown;
}

std::int32_t TKRBDiskPageManager::GetFreePageCount() {
  if (!free_space_) RaiseEngineError("Error - database file is not opened.", 10459);
  LockScope guard(*this);
  // Pages allocated ahead are free for this process: nothing uses them yet.
  return free_space_->GetFreePageCount() + static_cast<std::int32_t>(reserve_.size());
}

void TKRBDiskPageManager::ReadPage(TKRBPage& page) {
  RecoverDeadCommit();
  ReadPageBytes(page);
}

void TKRBDiskPageManager::ReadPageInScope(TKRBPage& page, bool scope_validated) {
  if (!scope_validated || journal_left_) RecoverDeadCommit();
  ReadPageBytes(page);
}

std::uint8_t TKRBDiskPageManager::PageVersionKind(const TKRBPage& page) const {
  const std::uint8_t* b = page.GetBuffer();
  if (!b || page.GetBufferSize() < PageHeaderSize || std::memcmp(b + PhSignature, "KRSP", 4) != 0) return 2;
  const std::int32_t owner = LoadLEInt32(b + PhOwner);
  return owner == OwnerFreeSpaceMap ? 0 : owner == OwnerTableList ? 1 : 2;
}

void TKRBDiskPageManager::ReadPageBytes(TKRBPage& page) {
  rtl::CriticalSectionGuard guard(header_lock_);
  if (!page.GetBuffer()) page.AllocBuffer();
  const std::int64_t at = GetPageOffset(page.PageNo);
  if (!IsEncrypted()) {
    file_.ReadBuffer(page.GetBuffer(), 10466, at, PageSize);
    return;
  }
  WipedPageCopy temp(PageSize);
  file_.ReadBuffer(temp.data(), 10716, at, PageSize);
  DecryptBuffer(CryptoInfo, temp.data(), PageSize);
  std::memcpy(page.GetBuffer(), temp.data(), static_cast<std::size_t>(PageSize));
}

void TKRBDiskPageManager::WritePage(TKRBPage& page) {
  rtl::CriticalSectionGuard guard(header_lock_);
  const std::int64_t at = GetPageOffset(page.PageNo);
  // Only commits write whole pages; a commit that fails after a write drops every copy
  // (AbortWritePages).
  if (!IsEncrypted()) {
    file_.WriteBuffer(page.GetBuffer(), 10469, at, PageSize);
    written_.Keep(page.PageNo, page.GetBuffer(), PageSize);
    return;
  }
  WipedPageCopy temp(page.GetBuffer(), PageSize);
  EncryptBuffer(CryptoInfo, temp.data(), PageSize);
  file_.WriteBuffer(temp.data(), 10715, at, PageSize);
  written_.Keep(page.PageNo, temp.data(), PageSize);  // enciphered, as the journal saves it
}

void TKRBDiskPageManager::Flush() {
  if (!read_only_ && file_.IsOpen()) file_.FlushFileBuffers();
}

void TKRBDiskPageManager::RecoverLockedJournal(std::optional<std::uint64_t> commit_state) {
  {
    rtl::CriticalSectionGuard guard(header_lock_);
    written_.Clear();  // a playback writes pages back
  }
  std::optional<std::uint64_t> commit_count;
  if (commit_state) commit_count = (*commit_state >> 32 << 16) | (*commit_state >> 16 & 0xFFFF);
  RecoverLockedDatabaseFile(*env_, *journal_target_, TKRBJournalWait{retry_params_.RetryCount, retry_params_.Delay},
                            {}, commit_count);
  journal_left_ = false;
}

bool TKRBDiskPageManager::WrittenPagesHold() {
  // The copies were made under an older generation: a commit of another process was seen since.
  if (written_generation_ != CacheGeneration()) {
    written_.Clear();
    written_generation_ = CacheGeneration();
    return false;
  }
  if (Exclusive) return true;
  // Every commit bumps the counter under the commit lock byte, which this commit holds since its
  // own bump: a count other than that bump's is a commit this process did not see (of a program
  // that bumps outside the byte), which may have written pages since.
  std::uint8_t bytes[kChangeStateBytes];
  file_.ReadBuffer(bytes, 10464, header_offset_ + HdrChangeCounter, sizeof bytes);
  if (!CommitPartDiffers(ChangeStateAt(bytes), commit_counter_)) return true;
  written_.Clear();
  return false;
}

// A committing process holds the commit lock byte from before it creates its journal until
// after it has removed it. So a journal found while the byte can be had was left by a process
// that died in its commit, possibly with pages half written: it is played back before this
// process reads a page again. While the byte is held, the commit is alive, and its table locks
// keep this process away from the pages it writes; the reader waits for the commit to end (at
// most as long as a lock would) rather than read beside a journal it cannot judge. The cheap
// path is one look for the journal file: an empty one (kept for a commit) is never hot.
void TKRBDiskPageManager::RecoverDeadCommit() {
  if (!file_.IsOpen() || (Exclusive && !journal_left_)) return;
  if (!HasJournalBeside(*env_, file_.FileName())) return;
  rtl::CriticalSectionGuard commit(commit_mutex_);  // a commit of this process ends first
  if (commit_locked_ || !HasJournalBeside(*env_, file_.FileName())) return;
  if (Exclusive) {
    RecoverLockedJournal();
    return;
  }
  if (read_only_) {
    // Without write access the byte can only be probed (a shared lock is had when no commit
    // holds it), and a dead commit's journal cannot be played back.
    bool probed = RetryLock(retry_params_, [this] {
      return !HasJournalBeside(*env_, file_.FileName()) || file_.LockByte(1, false, CommitLockOffset);
    });
    if (!probed)
      RaiseEngineError("Error locking the commit of database '%s'", {file_.FileName()}, kJournalCommitLockErrorCode);
    if (!HasJournalBeside(*env_, file_.FileName())) return;
    const bool hot = HasSealedJournal(*env_, file_.FileName());
    file_.UnlockByte(1, false, CommitLockOffset);
    if (hot) RaiseJournalNeedsWriteAccess(file_.FileName());
    return;  // an open or torn journal: the database was not touched
  }
  if (!RetryLock(retry_params_, [this] {
        return !HasJournalBeside(*env_, file_.FileName()) || LockCommitByte();
      }))
    RaiseEngineError("Error locking the commit of database '%s'", {file_.FileName()}, kJournalCommitLockErrorCode);
  if (!HasJournalBeside(*env_, file_.FileName())) {
    // Gone while waiting: the commit finished. The byte may or may not be ours; giving it back
    // unheld is harmless for a byte lock.
    UnlockCommitByte();
    return;
  }
  std::exception_ptr failure;
  try {
    RecoverLockedJournal();
  } catch (...) {
    failure = std::current_exception();
  }
  UnlockCommitByte();
  if (failure) std::rethrow_exception(failure);
}

// The commit of a database file, step by step. The page cache's CommitPages drives it through
// BeforeWritePages, its own page writes and AfterWritePages; the journal's side of it is in
// journal.h. [n] marks the system calls of a commit with a flush that wait for the disk.
//
//   1. Under the commit lock byte a journal that a dead commit left is played back, then the
//      change counter in the header is bumped, so that other processes see their cached pages
//      go stale, and the journal records the count of commits the bump left (journal.h,
//      Currency). Not synced: the header is never journaled, after a power loss no cache is
//      left to tell apart, and a journal counting more commits than the file is played back all
//      the same.
//   2. Still under the byte the journal is opened -- the one this process's last
//      commit kept empty beside the file, or a new one -- and the before-image of every page
//      the commit overwrites is appended. (The database is synced first only when a commit
//      since its last sync may not be durable yet; see below.)
//   3. Seal: the journal's sealed header and its entries, [1] one fdatasync of the journal,
//      and [2] an fsync of its folder when the journal's name is new. Why: from the next step
//      on the database is overwritten in place, and after a power loss the journal must be
//      there, whole and under its name, to undo a half-written commit.
//   4. The pages are written in place (the file grown first where the commit allocated).
//   5. [3] fdatasync of the database file. Why: the journal may only go once every page it
//      protects is durable; gone before, a power loss could leave some pages new, some old and
//      nothing to undo them.
//   6. The journal is cut to zero bytes and [4] fdatasync'ed, and kept beside the file for the
//      next commit (an unflushed commit cuts it unsynced and keeps it too: its name is left
//      for the next flushed commit to make durable). Why: the cut is the commit point, as a
//      zero-length journal is never hot; without its sync a power loss could bring the whole
//      journal back, and its playback would undo a commit already reported durable.
//   7. The pages the commit freed go back to the free-space maps, and the file may be trimmed
//      (SetPageCount: header, sync, cut). Nothing else is synced: a free lost to a power loss
//      only leaks its page, and the next commit's step 5 makes it durable.
// A commit that overwrites no page that existed before it has no journal: step 1, then steps 4
// and 5.
//
// The folder's sync, step by step. Recovery finds a hot journal by its name. The fdatasync of
// the journal makes its bytes and its size durable, but not its name: that is an entry in the
// folder, the folder's own data. Were the name new and the folder not synced, a power loss
// after the first page write of step 4 could keep the pages and lose the name -- the journal's
// bytes on the disk, unreachable, and nothing to undo a half-written commit. So the name must
// be durable before step 4: once for each name. A journal created anew (the first commit after
// the open, or after anyone removed it) syncs the folder. A journal kept from this process's
// last flushed commit was synced under its name then, and has stayed under it when it is found
// again as the same file (device and inode) with no commit of anyone since (the change counter
// and the file's time, as for the database's own sync below): no process removes a journal
// outside a commit except under the commit lock byte (a close, a recovery), and one created
// again in its place came with a commit. Such a journal needs no folder sync.
//
// Three syncs per commit in the steady state (four after the journal was created): the journal,
// the pages, the commit point; a rollback journal that is created and removed each time needs
// four. Left out, because the argument above does not need them:
//   - a sync of the database ahead of the journal. It is needed when the before-images read in
//     step 2 may not be the durable bytes, that is when some commit (one that did not flush, of
//     this or of another process) wrote the file after its last sync: a playback would then
//     put that commit's bytes back on some pages while a power loss took them from others.
//     Every commit bumps the change counter before it writes a page, so when the counter as
//     this commit found it is the one this process's last synced commit left behind, no
//     commit came in between, and the file is not synced again. The counter's commit part has
//     16 bits: 65,536 commits in between bring it round to the same value. So the counter is
//     not trusted alone. A commit of this process that does not flush forgets the synced state
//     outright. Another process's commits can only be seen in the file: on a shared file the
//     skip also wants the file's modification time unchanged since this process's last synced
//     commit and its frees were written (any write moves it on; 65,536 commits cannot all fall
//     within one tick of the clock, the few that could are told by the counter). A write of
//     this process's own since then (an allocation's maps) costs the sync as well. A file
//     opened exclusively has no other writer: the counter and this process's own record tell.
//   - a sync of the journal's entries apart from its header: the header's entry count and each
//     entry's salted checksum tell recovery whether the one sync finished (journal.h);
//   - a sync of the database after the journal's cut: nothing that needs to be durable is
//     written after step 5 (step 7 above).
// A power loss between any two steps leaves the file as it was before the commit (up to the
// sync in step 6) or after it (from then on). The crash campaigns (journal_crash_bench,
// journal_table_crash_bench) end a commit at each of its writes and keep only what was synced,
// or a random part of the rest.
//
// The commit mutex is held from here to AfterWritePages or AbortWritePages (EndCommit), across
// calls of the page cache's commit, which the thread-safety analysis cannot follow.
void TKRBDiskPageManager::BeforeWritePages(const std::vector<std::int32_t>& existing_pages,
                                           bool flush) NO_THREAD_SAFETY_ANALYSIS {
  if (read_only_ || !file_.IsOpen()) {
    BumpChangeCounter(2);
    return;
  }
  if (journal_) RaiseEngineError("Journal '%s': commit begun twice", {journal_->FileName()}, kJournalStateErrorCode);
  commit_mutex_.Enter();
  commit_mutex_held_ = true;
  if (!Exclusive && !RetryLock(retry_params_, [this] { return LockCommitByte(); })) {
    commit_mutex_held_ = false;
    commit_mutex_.Leave();
    RaiseEngineError("Error locking the commit of database '%s'", {file_.FileName()}, kJournalCommitLockErrorCode);
  }
  commit_locked_ = true;
  try {
    // Every commit bumps the counter under the byte, so that a dead commit's journal, which
    // records the count its bump left, tells by the count whether the file went on without it
    // (journal.h, Currency). A journal with content found now under the byte was left by a
    // commit that died (or by this process's rollback that failed): it is played back before
    // the bump. Bumped first, a playback that did not finish (the journal held too long, an
    // error, this process killed during it) would leave the file counting a commit that never
    // passed the journal, and the next commit or open would take the journal for stale and
    // leave the dead commit's pages half written. A playback cut short leaves the journal whole
    // and the count as it was, for the next one to play back from the start. A file had
    // exclusively can only have a journal of this process's own: its open looked for any other
    // once it had the file alone.
    if ((!Exclusive || journal_left_) && HasJournalBeside(*env_, file_.FileName())) RecoverLockedJournal();
    BumpChangeCounter(2);
    std::uint64_t found_state;
    {
      rtl::CriticalSectionGuard guard(header_lock_);
      found_state = commit_counter_before_;
    }
    if (existing_pages.empty()) {
      // A commit that only writes pages allocated since the session's last commit overwrites
      // nothing that anyone could read: a crash only leaks those pages. It needs no journal,
      // and no byte once its bump is made.
      {
        // The pages it writes are kept as the file's bytes under the generation as it is now.
        rtl::CriticalSectionGuard guard(header_lock_);
        if (written_generation_ != CacheGeneration()) {
          written_.Clear();
          written_generation_ = CacheGeneration();
        }
      }
      EndCommit();
      return;
    }
    auto describe = [this] {
      TKRBJournalStart start;
      start.PageSize = PageSize;
      start.HeaderOffset = header_offset_;
      {
        // The header as this commit's counter bump read and wrote it just before, under the
        // commit lock byte: the journal's playback checks its commit count (journal.h).
        rtl::CriticalSectionGuard guard(header_lock_);
        start.OriginalSize = file_.GetSize();
        start.Header.assign(header_.begin(), header_.end());
        start.DatabaseSynced = synced_commit_known_ && commit_counter_before_ == synced_commit_counter_ &&
                               (Exclusive || (commit_stamp_before_ >= 0 && commit_stamp_before_ == synced_stamp_));
      }
      // Header and size are not restored by a playback: pages are allocated and freed outside
      // the commit (under the free-space lock), and the commit changes neither.
      start.RestoreStructure = false;
      start.RecordsCommitCount = true;
      start.KeepEmpty = true;
      start.KeptBeside = kept_journal_inode_ != 0;
      if (start.DatabaseSynced && kept_journal_durable_) {
        start.KeptDevice = kept_journal_device_;
        start.KeptInode = kept_journal_inode_;
      }
      return start;
    };
    journal_ = std::make_unique<TKRBJournal>(*env_, *journal_target_);
    // Creating the journal may still find one there: held by a process that died in its
    // commit before the commit wrote anything into it (an empty journal is no journal to the
    // look above). It is waited for and removed; having nothing to play back, it leaves no
    // count behind that could misjudge it.
    if (!journal_->BeginUnlessBeside(describe(), flush)) {
      RecoverLockedJournal(found_state);
      journal_->Begin(describe(), flush);
    }
    {
      // The pages this process's commits wrote last are taken from their copies, while no one
      // else can have written them since; the others are read from the file.
      rtl::CriticalSectionGuard guard(header_lock_);
      const bool hold = WrittenPagesHold();
      for (std::int32_t page_no : existing_pages)
        journal_->AddPage(GetPageOffset(page_no), hold ? written_.Find(page_no) : nullptr);
    }
    journal_->Seal(flush);
  } catch (...) {
    journal_.reset();  // an open journal is removed: the database is untouched
    EndCommit();
    throw;
  }
}

void TKRBDiskPageManager::EndCommit() noexcept NO_THREAD_SAFETY_ANALYSIS {
  if (commit_locked_) {
    commit_locked_ = false;
    // A lock byte that cannot be given back goes with the handle.
    if (!Exclusive) IgnoreCleanupFailure([this] { UnlockCommitByte(); });
  }
  if (commit_mutex_held_) {
    commit_mutex_held_ = false;
    commit_mutex_.Leave();
  }
}

void TKRBDiskPageManager::AfterWritePages(bool flush) {
  if (read_only_ || !file_.IsOpen()) return;
  if (journal_) {
    journal_->Finish(flush);  // a failure here is taken back by AbortWritePages
    if (!journal_->Kept(kept_journal_device_, kept_journal_inode_, kept_journal_durable_))
      kept_journal_device_ = kept_journal_inode_ = 0;
    journal_.reset();
    EndCommit();
  } else if (flush) {
    file_.FlushFileBuffers(true);
  }
  rtl::CriticalSectionGuard guard(header_lock_);
  if (flush) {
    // Every commit that bumped the counter before this one is durable now; one that bumped it
    // since has changed it, so the next commit does not mistake the file for synced. The
    // file's time is taken once the commit's frees are written (AfterCommitOrRollback).
    synced_commit_counter_ = commit_counter_;
    synced_commit_known_ = true;
    synced_stamp_ = -1;
    stamp_after_commit_ = true;
  } else {
    // Not durable: whatever the counter shows later, the next flushed commit syncs first.
    synced_commit_known_ = false;
  }
}

void TKRBDiskPageManager::AbortWritePages() noexcept {
  {
    rtl::CriticalSectionGuard guard(header_lock_);
    synced_commit_known_ = false;
    // Pages may be half written, played back or, when the playback fails, neither.
    written_.Clear();
  }
  kept_journal_device_ = kept_journal_inode_ = 0;
  if (journal_) {
    try {
      journal_->RollBack();
    } catch (...) {
      // The journal stays hot beside the file; it is played back before this process reads or
      // commits again, or by the next open of the database.
      journal_left_ = true;
    }
    journal_.reset();
  }
  EndCommit();
}

void TKRBDiskPageManager::CreateDatabaseFile(const std::string& file_name, std::int32_t extent_page_count,
                                             std::int32_t page_size) {
  if (file_.IsOpen()) RaiseEngineError("Error - database file %s is in use.", {file_.FileName()}, 10461);
  if (page_size < MinPageSize || page_size > 65535)
    RaiseEngineError("Error - invalid page size = %d", {page_size}, 10991);
  if (extent_page_count < MinExtentPageCount) RaiseEngineError("Error - Too small ExtentPageCount: < 4", 50028);
  const std::string file = FileBehindLinks(file_name);
  // Extents must not straddle a PFS page boundary: the maps could not record them.
  if ((8 * (page_size - PageHeaderSize)) % extent_page_count != 0)
    RaiseEngineError("Error - ExtentPageCount = %d does not divide the pages of a map page = %d",
                     {extent_page_count, 8 * (page_size - PageHeaderSize)}, 50029);
  // Built before the file: a setting the cipher refuses (no key) must not cost a file that
  // already stands under this name its contents.
  TKRBKeyCheckBlock block{};
  BuildKeyCheckBlock(CryptoInfo, block);
  file_.CreateFile(file);
  try {
    // A dead commit's journal of the file that stood under this name before is never the new
    // file's (journal.h).
    ClearFormerJournal(*env_, *journal_target_);
    {
      rtl::CriticalSectionGuard guard(header_lock_);
      ResetHeader();
      StoreLE16(header_.data() + HdrPageSize, static_cast<std::uint16_t>(page_size));
      StoreLE16(header_.data() + HdrExtentPageCount, static_cast<std::uint16_t>(extent_page_count));
      std::memcpy(header_.data() + HdrKeyCheck, block.data(), block.size());
      SetGeometry(page_size, PageHeaderSize);
      header_offset_ = 0;
      data_offset_ = DatabaseHeaderSize + 2 + tail_size_;
      read_only_ = false;
      Exclusive = true;
      geometry_set_ = true;
      WriteHeader(true);
    }
    free_space_ = std::make_unique<TKRBDatabaseFreeSpaceManager>(*this, retry_params_);
    free_space_->InitNewFile();
    // The new file's bytes, then its name in the folder, are durable before the creation is
    // reported: otherwise a power loss could take the whole file, whatever was committed to it.
    file_.FlushFileBuffers();
    SyncFolderOf(file);
  } catch (...) {
    free_space_.reset();
    geometry_set_ = false;
    file_.CloseFile();
    throw;
  }
}

void TKRBDiskPageManager::SyncFolderOf(const std::string& file_name) {
  std::string folder = std::filesystem::path(file_name).parent_path().string();
  if (folder.empty()) folder = ".";
  try {
    env_->SyncFolder(folder);
  } catch (const rtl::EOSError& e) {
    RaiseEngineError("Cannot sync the folder of database file '%s': %s", {file_name, e.Message()},
                     kFolderSyncErrorCode);
  }
}

void TKRBDiskPageManager::OpenDatabaseFile(const std::string& name, bool skip_key_check, bool exclusive,
                                           bool& read_only) {
  Exclusive = exclusive;
  read_only_ = read_only;
  if (file_.IsOpen()) RaiseEngineError("Error - database file %s is in use.", {file_.FileName()}, 10462);
  std::uint8_t share = exclusive ? 0 : 1;
  std::uint8_t access = read_only ? 0 : 1;
  // Opened by the file's own name: whichever symbolic link a process came by, its journal lies
  // beside the same file.
  const std::string file_name = FileBehindLinks(name);
  // A commit that a crash cut short is undone before anything is read (journal.h); waits as
  // long as a lock would while another process has the file open. An exclusive open looks once
  // more when it has the file alone (below).
  RecoverDatabaseFile(*env_, file_name,
                      TKRBJournalWait{retry_params_.RetryCount, retry_params_.Delay});
  {
    // Nothing is known of this file's syncs yet.
    rtl::CriticalSectionGuard guard(header_lock_);
    synced_commit_known_ = false;
  }
  // Another process's open may have the file alone for as long as it looks for a journal.
  file_.OpenFile(file_name, share, access, &retry_params_);
  try {
    read_only_ = access == 0;
    read_only = read_only_;
    // A process that had the file open after the look above may have died in a commit before
    // this open had the file alone. A shared manager looks for such a journal before every
    // read and commit (RecoverDeadCommit, BeforeWritePages); an exclusive one never looks again,
    // since no other process can commit to the file while it has it: it looks here once.
    if (exclusive && HasJournalBeside(*env_, file_name)) {
      if (!read_only_) {
        RecoverLockedJournal();
      } else if (HasSealedJournal(*env_, file_name)) {
        RaiseJournalNeedsWriteAccess(file_name);
      }
    }
    geometry_set_ = false;
    verified_room_ = 0;
    header_offset_ = FindHeaderOffset();
    if (header_offset_ < 0)
      RaiseEngineError("Invalid database file %s - Korbis signature not found", {file_name}, 11289);
    // The header is checked against the file's size under the free-space byte it was read
    // under: another process trims the file only while it holds the byte, after its header
    // counts fewer pages. The key is checked with the byte given back (a key derivation may
    // take long).
    TKRBKeyCheckBlock block;
    {
      TKRBFreeSpaceScope scope(*this, 11702, 11703);
      ReadHeader(true);
      CryptoInfo.CryptoAlgorithm = header_[HdrCryptoAlgorithm];
      CryptoInfo.CryptoMode = header_[HdrCryptoMode];
      if (std::memcmp(header_.data(), "KRS2", 4) != 0)
        RaiseEngineError("Invalid signature = %s. Should be %s",
                         {std::string(reinterpret_cast<const char*>(header_.data()), 4), "KRS2"}, 10470);
      const double version = FormatVersion();
      if (!(version >= MinFormatVersion && version <= MaxFormatVersion))
        RaiseEngineError("Invalid version number = %f. Should be %f", {version, DatabaseFormatVersion}, 10637);
      std::memcpy(block.data(), header_.data() + HdrKeyCheck, block.size());
      CheckHeader();
      data_offset_ = header_offset_ + DatabaseHeaderSize + 2 + tail_size_;
      SetGeometry(LoadLE16(header_.data() + HdrPageSize), PageHeaderSize);
      geometry_set_ = true;
      CheckHeader();
      PageCount = HeaderPageCount();
    }
    if (!skip_key_check) {
      if (HasNoKey(CryptoInfo) || !VerifyKeyCheckBlock(block, CryptoInfo))
        RaiseEngineError("Error opening database file '%s', invalid encryption key", {file_name}, 10712);
      EncryptionUsed = true;
    }
    free_space_ = std::make_unique<TKRBDatabaseFreeSpaceManager>(*this, retry_params_);
  } catch (...) {
    // A file that could not be opened as a database is not left open behind the caller's back.
    geometry_set_ = false;
    file_.CloseFile();
    throw;
  }
}

// The journal kept empty beside the file for the next commit goes at the close (one that a crash
// left goes at the next open that has the file alone, RecoverDatabaseFile). Only under the commit
// lock byte: another process may be beginning a commit in it. Not synced: an empty journal that
// comes back is dead.
void TKRBDiskPageManager::RemoveEmptyJournal() noexcept NO_THREAD_SAFETY_ANALYSIS {
  const std::uint64_t device = kept_journal_device_, inode = kept_journal_inode_;
  kept_journal_device_ = kept_journal_inode_ = 0;
  if (inode == 0 || read_only_ || !file_.IsOpen()) return;
  const std::string name = JournalFileName(file_.FileName());
  // Only the journal this process kept, as it left it; another process's stays for its next
  // commit. Left in place when the byte cannot be had now or the removal fails: an empty
  // journal is never hot, and its next commit or the next open alone deals with it.
  // The commit lock byte keeps out only the commits of the file this manager has open: once its
  // name leads to another file, that file's commits may be beginning in the journal.
  auto same = [&] {
    std::uint64_t d = 0, i = 0;
    return env_->FileSize(name) == 0 && env_->FileIdentity(name, d, i) && d == device && i == inode &&
           NameLeadsTo(*env_, *journal_target_);
  };
  IgnoreCleanupFailure([&] {
    if (!same() || !LockCommitByte()) return;
    std::exception_ptr failure;
    try {
      if (same()) env_->RemoveFile(name);
    } catch (...) {
      failure = std::current_exception();
    }
    UnlockCommitByte();
    if (failure) std::rethrow_exception(failure);
  });
}

void TKRBDiskPageManager::CloseDatabaseFile() {
  if (file_.IsOpen()) {
    if (!read_only_) GiveBackReservedPages();
    RemoveEmptyJournal();
    Flush();
    file_.CloseFile();
  }
  {
    // Numbers that could not be given back stay allocated in the file, as after a crash.
    LockScope guard(*this);
    reserve_.clear();
    handed_out_ = 0;
  }
  {
    rtl::CriticalSectionGuard guard(header_lock_);
    written_.Clear();
  }
  free_space_.reset();
  geometry_set_ = false;
  verified_room_ = 0;
}

void TKRBDiskPageManager::AddPages(std::int32_t count) {
  if (count < 1) return;
  const std::int32_t pages = HeaderPageCount() + count;
  // The file is extended before the header names the new pages, so a header never counts pages
  // that the file does not have.
  const std::int64_t size = data_offset_ + static_cast<std::int64_t>(pages) * PageSize;
  if (file_.GetSize() < size) file_.SetSize(size);
  // Only counted in memory: the caller writes the new map pages, syncs, and then writes the
  // header, so neither a crash nor a power loss leaves a header that counts pages the file
  // lacks or a map page not yet written (the file could not be opened or its maps read). A
  // crash before the header only leaves map bits beyond the count, which the next growth sets
  // again.
  StoreLE32(header_.data() + HdrPageCount, pages);
  PageCount = pages;
  known_page_count_.store(pages, std::memory_order_release);
}

void TKRBDiskPageManager::SetPageCount(std::int32_t last_page_no) {
  const std::int32_t pages = last_page_no + 1;
  verified_room_ = 0;
  StoreLE32(header_.data() + HdrPageCount, pages);
  PageCount = pages;
  known_page_count_.store(pages, std::memory_order_release);
  // The header is written before the file is cut, so it never counts pages the file lacks; and
  // synced before the cut, since a disk that reorders its writes may otherwise keep the cut and
  // lose the header across a power loss, leaving a file that cannot be opened.
  WriteHeader(true);
  const std::int64_t size = data_offset_ + static_cast<std::int64_t>(pages) * PageSize;
  if (file_.GetSize() != size) {
    if (!read_only_) file_.FlushFileBuffers();
    file_.SetSize(size);
  }
}

bool TKRBDiskPageManager::IsHeaderAt(std::int64_t offset) {
  const std::int64_t size = file_.GetSize();
  if (offset < 0 || offset + DatabaseHeaderSize >= size) return false;
  std::uint8_t head[HdrVersion + 8];
  file_.ReadBuffer(head, 11295, offset, sizeof head);
  if (std::memcmp(head, "KRS2", 4) != 0) return false;
  const double version = LoadLEDouble(head + HdrVersion);
  return version >= MinFormatVersion && version < MaxFormatVersion;
}

std::int64_t TKRBDiskPageManager::FindHeaderOffset() {
  if (IsHeaderAt(0)) return 0;
  constexpr std::int64_t kWindow = 65535;
  const std::int64_t size = file_.GetSize();
  std::vector<std::uint8_t> window(kWindow);
  for (std::int64_t start = 0; start < size; start += kWindow) {
    const std::int64_t n = std::min(kWindow, size - start);
    file_.ReadBuffer(window.data(), 11293, start, n);
    // A signature that straddles two windows is not looked for (the stored search never did).
    for (std::int64_t w = 0; w + 4 <= n; ++w) {
      if (window[w] != 'K' || std::memcmp(&window[w], "KRS2", 4) != 0) continue;
      if (IsHeaderAt(start + w)) return start + w;
    }
  }
  return -1;
}

bool TKRBDiskPageManager::IsDatabaseFile(const std::string& file_name) {
  if (file_.IsOpen()) {
    if (FileBehindLinks(file_name) != file_.FileName())
      RaiseEngineError("Invalid parameter DatabaseFileName = %s, FDatabaseFile.FileName = %s",
                       {file_name, file_.FileName()}, 11296);
    return FindHeaderOffset() >= 0;
  }
  std::uint8_t share = 1, access = 0;
  file_.OpenFile(file_name, share, access);
  bool found = false;
  try {
    found = FindHeaderOffset() >= 0;
  } catch (...) {
    file_.CloseFile();
    throw;
  }
  file_.CloseFile();
  return found;
}

void TKRBDiskPageManager::RemoveFromFile(const std::string& file_name) {
  const bool opened_here = !file_.IsOpen();
  if (opened_here) {
    if (::access(file_name.c_str(), F_OK) != 0) return;
    std::uint8_t share = 0, access = 1;
    file_.OpenFile(file_name, share, access);
  }
  try {
    const std::int64_t offset = opened_here ? FindHeaderOffset() : header_offset_;
    if (offset == 0)
      RaiseEngineError("Error - database file '%s' is not appended to another file", {file_name}, 10992);
    if (offset > 0) file_.SetSize(offset);
  } catch (...) {
    if (opened_here) file_.CloseFile();
    throw;
  }
  if (opened_here) file_.CloseFile();
}

bool TKRBDiskPageManager::LockFreeSpaceByte() {
  return Exclusive || file_.LockByte(1, true, FreeSpaceLockOffset);
}
bool TKRBDiskPageManager::UnlockFreeSpaceByte() {
  return Exclusive || file_.UnlockByte(1, true, FreeSpaceLockOffset);
}
bool TKRBDiskPageManager::LockCommitByte() { return Exclusive || file_.LockByte(1, true, CommitLockOffset); }
bool TKRBDiskPageManager::UnlockCommitByte() { return Exclusive || file_.UnlockByte(1, true, CommitLockOffset); }
bool TKRBDiskPageManager::LockTablesByte(bool exclusive) {
  return Exclusive || file_.LockByte(1, exclusive, TablesLockOffset);
}
bool TKRBDiskPageManager::UnlockTablesByte(bool exclusive) {
  return Exclusive || file_.UnlockByte(1, exclusive, TablesLockOffset);
}
bool TKRBDiskPageManager::LockPageByte(std::int32_t page_no, std::int32_t byte_offset, bool exclusive) {
  return file_.LockByte(1, exclusive, GetPageOffset(page_no) + byte_offset);
}
bool TKRBDiskPageManager::UnlockPageByte(std::int32_t page_no, std::int32_t byte_offset, bool exclusive) {
  return file_.UnlockByte(1, exclusive, GetPageOffset(page_no) + byte_offset);
}
bool TKRBDiskPageManager::IsPageByteLocked(std::int32_t page_no, std::int32_t byte_offset) {
  return file_.IsByteLocked(GetPageOffset(page_no) + byte_offset);
}
bool TKRBDiskPageManager::IsPageRegionLocked(std::int32_t page_no, std::int32_t byte_offset, std::int32_t count) {
  return file_.IsRegionLocked(count, GetPageOffset(page_no) + byte_offset);
}

}  // namespace krb

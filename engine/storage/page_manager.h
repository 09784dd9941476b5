// The page cache of one storage, with per-session dirty pages.
//
// A page manager hands out the pages of one storage (a database file, a memory table, a
// temporary table). It keeps one shared cache of committed page versions and, per session,
// the pages that session changed and has not committed, with the numbers it allocated and
// freed since its last commit. A session sees its own dirty pages first and the committed
// version of every other page; CommitPages makes a session's pages the shared versions,
// RollbackPages drops them.
//
// The storage itself sits below the virtual operations (AllocatePage, FreePage, ReadPage,
// WritePage, InitNewPage and the change counter): the disk, memory and temporary page
// managers implement them; everything in this class is common code.
//
// The invariants of the lists are written beside them (below) and checked in debug builds.
// Page objects are shared: a holder keeps its page alive even after the manager dropped it
// from its lists (a B-tree page deleted while held, a cache copy replaced by a commit).
//
// Staleness of cached pages. Only another process can change a committed page behind the cache,
// and every commit bumps the storage's change counter. The manager remembers the counter value
// it last saw (ObserveChangeCounter, on every read of it) or produced itself
// (AdoptChangeCounter, for its own bump: the pages it wrote are the cached ones). A value other
// than the remembered one in the part that commits bump (kind 2) means somebody else committed:
// the cache generation goes up, and every clean cached page of an older generation is read
// again when it is next taken; allocations and table-list saves alone (kinds 0 and 1) leave it.
// So a process's own commits never make it re-read its cache, and one look at the counter
// validates all cached pages at once. A caller that holds a table lock excluding other writers
// and has validated the cache at the start of its scope passes a refresh test that answers
// False, and takes its pages without looking at the counter again. The counter part that commits
// bump has 16 bits, which come round after 65536 commits; a storage shared between processes
// counts its rounds beside it (the `rounds` of ObserveChangeCounter), so that no number of commits
// of others between two looks goes unseen.
//
// Sessions of one process. A page's holder changes it in place (it marks it Dirty while it
// holds it, without the manager's lock), so a cached page is held by one session at a time: the
// session that took it last names it while its use count is above zero. Another session that
// asks for the page meanwhile gets a private copy of the committed version, read from the
// storage (the cached copy may be half changed); given back clean, the copy is dropped, given
// back changed, it becomes that session's dirty page. A storage whose pages are its own memory
// (written in place) has nothing else to read: there another session's take of a page held
// changed is refused (20090), as it is by a manager that alone changes its pages (Exclusive).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/stream.h"
#include "engine/storage/page.h"
#include "engine/storage/page_number_map.h"
#include "platform/rtl/thread_annotations.h"

namespace krb {

// The page cache's lock as the thread-safety analysis sees it: held from BeginLock to EndLock.
// The storage takes whatever lock it needs there (the disk's manager lock); a memory or
// temporary storage, which one thread uses at a time, takes none. Entering and leaving this
// object does nothing at run time.
class CAPABILITY("page cache") TKRBPageCacheLock {
 public:
  void Enter() ACQUIRE() {}
  void Leave() RELEASE() {}
  // Tells the analysis, within a callable it cannot follow, that the caller holds the lock.
  void Held() const ASSERT_CAPABILITY(this) {}
};

// The staleness test of a table: answers whether a cached page with this version stamp must
// be compared with the storage's change counter.
using TKRBPageRefreshTest = std::function<bool(std::uint32_t version_stamp)>;

class TKRBSessionPages {
 public:
  explicit TKRBSessionPages(std::int32_t session_id) : SessionID(session_id) {}

  std::int32_t SessionID;
  std::list<TKRBPagePtr> DirtyPages;  // in the order they became dirty
  TKRBPageNumberMap<std::list<TKRBPagePtr>::iterator> DirtyIndex;
  TKRBIntegerArray AddedPages{0, 10, 100};
  TKRBIntegerArray FreedPages{0, 10, 100};
  // The session's private copies of committed pages that it holds (TKRBPageList::Private).
  TKRBPageNumberMap<TKRBPagePtr> PrivateIndex;
};

class TKRBPageManager {
 public:
  TKRBPageManager();
  // Destructors never raise: an owner that wants the checks of a proper shutdown calls
  // Destroy first.
  virtual ~TKRBPageManager();
  TKRBPageManager(const TKRBPageManager&) = delete;
  TKRBPageManager& operator=(const TKRBPageManager&) = delete;

  // Virtual operations, in slot order. An override takes the storage's lock and enters
  // CacheLock() after it (leaves it before giving the storage's lock back).
  virtual void BeginLock(bool write) ACQUIRE(cache_lock_);
  virtual void EndLock() RELEASE(cache_lock_);
  TKRBPageCacheLock& CacheLock() RETURN_CAPABILITY(cache_lock_) { return cache_lock_; }
  // Brackets a scope with BeginLock(true) / EndLock, also on failure. The page cache brackets
  // each public operation with it; a caller may hold it across several operations (a record
  // write across the steps of its row). A scope inside one that the same thread holds on the
  // same manager enters nothing: the lock is held until the outer scope ends, and only
  // LockScope ever calls BeginLock and EndLock. The thread notes the manager of its innermost
  // entered scope; a scope on another manager in between enters that one and notes it until it
  // ends. A manager without a lock of its own (TakesLock) is not entered at all.
  class SCOPED_CAPABILITY LockScope {
   public:
    explicit LockScope(TKRBPageManager& manager) ACQUIRE(manager.cache_lock_) : manager_(manager) {
      if (!manager.TakesLock || held_here_ == &manager) return;
      manager_.BeginLock(true);
      outer_ = held_here_;
      held_here_ = &manager;
      entered_ = true;
    }
    ~LockScope() RELEASE() {
      if (!entered_) return;
      held_here_ = outer_;
      manager_.EndLock();
    }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

   private:
    TKRBPageManager& manager_;
    TKRBPageManager* outer_ = nullptr;
    bool entered_ = false;
    // The manager whose lock this thread entered in its innermost entered scope.
    static inline thread_local TKRBPageManager* held_here_ = nullptr;
  };
  virtual std::int32_t GetPageCount();
  virtual std::int32_t BumpChangeCounter(std::int32_t kind);
  virtual std::int32_t GetChangeCounter();
  virtual bool ChangeCounterDiffers(std::int32_t a, std::int32_t b, std::int32_t kind);
  virtual void LoadFromStream(TKRBStream& stream);
  virtual void SaveToStream(TKRBStream& stream);
  virtual void InitNewPage(TKRBPage& page);
  virtual void AllocatePage(TKRBPage& page) = 0;
  virtual void FreePage(std::int32_t page_no) = 0;
  virtual void ReadPage(TKRBPage& page) = 0;
  virtual void WritePage(TKRBPage& page) = 0;
  virtual void Flush();
  // A page count at least as large as `page_no` + 1 when the storage knows one without asking
  // (a bound check of a page number it handed out); GetPageCount otherwise.
  virtual std::int32_t PageCountCovering(std::int32_t page_no);

  TKRBPagePtr NewPage(std::int32_t session_id);
  void DeletePage(std::int32_t session_id, std::int32_t page_no);
  // A cached clean page is checked against the change counter (ValidateCache) unless the
  // refresh test answers False, and read again when its generation is older than the cache's.
  TKRBPagePtr GetPage(std::int32_t session_id, std::int32_t page_no,
                      const TKRBPageRefreshTest* refresh_test = nullptr);
  void ReleasePage(const TKRBPagePtr& page);
  // GetPage and ReleasePage within a LockScope the caller holds, for a walk over several pages
  // (a search down a tree) that takes the lock once. The page taken stays in the manager's
  // lists, and the reference stays good, until it is given back under the same scope.
  const TKRBPagePtr& TakePage(std::int32_t session_id, std::int32_t page_no,
                              const TKRBPageRefreshTest* refresh_test) REQUIRES(cache_lock_) {
    // Taken without a call: the session's own changed page (a transaction's or a write's pages
    // after their first change, nothing to validate), and a clean page of the cache of a manager
    // that alone changes its pages (a memory table's walk).
    TKRBSessionPages* session = nullptr;  // the session, its changed pages looked at
    if (last_session_ != nullptr && last_session_->SessionID == session_id) {
      session = last_session_;
      if (auto* d = session->DirtyIndex.Find(page_no)) {
        const TKRBPagePtr& taken = **d;
        taken->SessionID = session_id;
        ++taken->UseCount;
        return taken;
      }
      if (CacheSlot* c = Exclusive ? cache_index_.Find(page_no) : nullptr; c != nullptr && !c->Page->Dirty) {
        TKRBPage& page = *c->Page;
        page.Taken = true;
        page.SessionID = session_id;
        ++page.UseCount;
        return c->Page;
      }
    }
    return TakeAnyPage(session_id, page_no, refresh_test, session);
  }
  void GiveBack(TKRBPage& page) REQUIRES(cache_lock_) {
    // A clean page of the cache taken by a walk, the common case, is given back without a call;
    // so is a page of a session's dirty list, which stays there (a transaction's pages after
    // their first change). The cache's test comes first: a memory table's walk pays only it.
    if (page.UseCount > 0 && page.PageNo != -1 &&
        ((page.List == TKRBPageList::Cache && !page.Dirty &&
          static_cast<std::int32_t>(cache_.size()) <= CacheCapacity) ||
         page.List == TKRBPageList::Dirty)) {
      --page.UseCount;
#ifndef NDEBUG
      CheckPageInvariantsInDebug(page);
#endif
      return;
    }
    GiveBackAnyPage(page);
  }
  // The same for a scope's end while an error may be on its way (the page holders of the
  // storage formats). Giving a page back fails only when the cache's own bookkeeping is broken
  // (a page released more often than taken), which the debug build's invariant checks catch;
  // the error on its way is the one to report.
  void ReleasePageOnCleanup(const TKRBPagePtr& page) noexcept;
  // `flush`: the commit is made durable (synced) before it returns, where the storage can; with
  // nothing to commit, the storage is synced all the same.
  void CommitPages(std::int32_t session_id, bool flush = false);
  void RollbackPages(std::int32_t session_id);
  // Whether the session has anything a CommitPages would write or give back (pages dirty,
  // allocated or freed since its last commit).
  bool HasPagesToCommit(std::int32_t session_id);
  void ClearCache();
  // Sets CacheCapacity (at least 1) and gives up at once the cached pages beyond it that nobody
  // holds; returns the capacity before.
  std::int32_t SetCacheCapacity(std::int32_t pages);
  // Looks at the storage's change counter once; a change by somebody else marks every cached
  // page for re-reading.
  void ValidateCache();
  // Reads a clean page again when its generation is older than the cache's.
  void RefreshIfStale(TKRBPage& page) { RefreshIfStale(page, false); }
  std::uint32_t CacheGeneration() const { return cache_generation_.load(std::memory_order_acquire); }
  // The change counter as this process last saw or produced it.
  std::uint32_t KnownChangeCounter() const { return known_counter_.load(std::memory_order_acquire); }
  // The rounds of the counter's commit part that went with it (0 for a storage that keeps none).
  std::uint32_t KnownChangeRounds() const { return known_rounds_.load(std::memory_order_acquire); }
  // Pages read from the storage for GetPage (misses and refreshes); tests watch it.
  std::int64_t PageReadCount() const { return page_reads_.load(std::memory_order_relaxed); }
  // The checks made when the manager is given up: uncommitted pages raise 20097 with the
  // class name (subclasses add their own checks first). Nothing is freed when it raises.
  virtual void Destroy();

  std::int32_t GetPageSize() const { return PageSize; }
  std::int32_t GetHeaderSize() const { return HeaderSize; }
  std::int32_t GetPageDataSize() const { return PageDataSize; }
  std::int32_t CachedPageCount() {
    LockScope lock(*this);
    return static_cast<std::int32_t>(cache_.size());
  }
  bool IsCached(std::int32_t page_no) {
    LockScope lock(*this);
    return cache_index_.Contains(page_no);
  }
  std::int32_t DirtyPageCount(std::int32_t session_id);
  // Throws std::logic_error when the invariants of the lists (below) do not hold.
  void CheckInvariants() {
    LockScope lock(*this);
    CheckListInvariants();
  }

  std::int32_t CacheCapacity;
  bool Exclusive = false;

 protected:
  // Settles the geometry: HeaderSize bytes of generic page header, the data area behind.
  void SetGeometry(std::int32_t page_size, std::int32_t header_size);
  virtual const char* ClassName() const { return "TKRBPageManager"; }
  // The storage's counter as just read: a value other than the known one is somebody else's
  // commit. Subclasses call both under the lock that orders their counter reads and writes.
  // `rounds`: the times the commit part came round, where the storage counts them.
  void ObserveChangeCounter(std::uint32_t counter, std::uint32_t rounds = 0);
  // The counter this process has just written (it saw the value before under the same lock).
  void AdoptChangeCounter(std::uint32_t counter, std::uint32_t rounds = 0);
  // Set by a storage whose GetChangeCounter observes the value itself, under its own lock.
  bool ObservesCounterReads = false;
  // Set by a storage whose BeginLock and EndLock take and give back a lock of its own (the
  // disk's manager lock). LockScope calls them only for such a storage: the page cache's own
  // pair enters nothing at run time.
  bool TakesLock = false;
  // Set by a storage whose pages point into the storage's own memory (a page that owns no
  // buffer is written the moment it changes, and WritePage has nothing to do for it): such a
  // page taken from the cache and changed is clean again when its last holder releases it,
  // instead of going to the session's dirty list for the next commit.
  bool PagesWrittenInPlace = false;

  // Commit hooks of a storage that makes a commit atomic (the disk page manager's journal); the
  // base does nothing. CommitPages calls BeforeWritePages after the change counter is bumped
  // and before the first page is written, with the numbers of the dirty pages that existed
  // before the commit (not allocated by the session since its last commit); AfterWritePages
  // once every page is written, before any page is freed; AbortWritePages instead of it when a
  // write failed after BeforeWritePages, and it must not raise.
  virtual void BeforeWritePages(const std::vector<std::int32_t>& existing_pages, bool flush);
  // False for a storage whose BeforeWritePages does not look at the existing pages (memory and
  // temporary pages): CommitPages then hands it an empty list without collecting one.
  bool WantsExistingPages = true;
  // Set by a storage whose BeforeWritePages bumps the commit part of the change counter itself
  // (the disk, under the lock that orders the commits of all processes); CommitPages then does
  // not bump it first, and stamps the pages with the counter as BeforeWritePages left it.
  bool BumpsCounterBeforeWritePages = false;
  // The part of the change counter (its kind) that a page just read from the storage belongs
  // to; the storage reads it from its page header. The base: 2, the pages committed.
  virtual std::uint8_t PageVersionKind(const TKRBPage& page) const;
  // Reads a page for GetPage (a miss or a stale copy). `scope_validated`: the caller's refresh
  // test answered that its lock scope has validated the storage already, so a storage may skip
  // the checks that validation made (the disk's look for a dead commit's journal). The base
  // reads it.
  virtual void ReadPageInScope(TKRBPage& page, bool scope_validated);
  virtual void AfterWritePages(bool flush);
  virtual void AbortWritePages() noexcept;
  // At the end of a CommitPages or RollbackPages that found the session, once its pages are
  // written or dropped and the ones it freed are given back (the disk gives back the page
  // numbers it allocated ahead). The commit or rollback is done: it must not raise.
  virtual void AfterCommitOrRollback() noexcept;

  bool HasPageHeader = false;
  std::int32_t PageSize = 0;
  std::int32_t HeaderSize = 0;
  std::int32_t PageDataSize = 0;
  std::int32_t PageCount = 0;

 private:
  using PageList = std::list<TKRBPagePtr>;

  // The session of the last look first (every take of a page asks): inline.
  TKRBSessionPages* FindSession(std::int32_t session_id) REQUIRES(cache_lock_) {
    if (last_session_ && last_session_->SessionID == session_id) return last_session_;
    return FindOtherSession(session_id);
  }
  TKRBSessionPages& FindOrAddSession(std::int32_t session_id) REQUIRES(cache_lock_) {
    if (last_session_ && last_session_->SessionID == session_id) return *last_session_;
    return AddOrFindOtherSession(session_id);
  }
  TKRBSessionPages* FindOtherSession(std::int32_t session_id) REQUIRES(cache_lock_);
  TKRBSessionPages& AddOrFindOtherSession(std::int32_t session_id) REQUIRES(cache_lock_);
  // A session lists the page (changed or its own copy), or a holder has it from the cache: a
  // number the storage hands out as free must be none of them.
  bool PageHeld(std::int32_t page_no) REQUIRES(cache_lock_);
  void AppendDirty(TKRBSessionPages& session, const TKRBPagePtr& page) REQUIRES(cache_lock_);
  void RemoveDirty(TKRBSessionPages& session, std::int32_t page_no) REQUIRES(cache_lock_);
  void AppendToCache(const TKRBPagePtr& page) REQUIRES(cache_lock_);
  // Moves a page between the cache and a session's dirty list by relinking its list node.
  void MoveCachedToDirty(TKRBSessionPages& session, std::int32_t page_no) REQUIRES(cache_lock_);
  void MoveDirtyToCache(TKRBSessionPages& session, PageList::iterator pos) REQUIRES(cache_lock_);
  // The session's dirty pages that existed before its last commit (not allocated since).
  void CollectExistingPages(const TKRBSessionPages& session, std::vector<std::int32_t>& existing)
      REQUIRES(cache_lock_);
  void RemoveFromCache(std::int32_t page_no) REQUIRES(cache_lock_);
  void TrimCache() REQUIRES(cache_lock_);
  // TakePage of any page (the others than its inline case). `looked_at`: the session when
  // TakePage has found the page not among its changed ones, else nullptr.
  const TKRBPagePtr& TakeAnyPage(std::int32_t session_id, std::int32_t page_no,
                                 const TKRBPageRefreshTest* refresh_test, TKRBSessionPages* looked_at)
      REQUIRES(cache_lock_);
  // A page read from the storage for TakeAnyPage (a miss, or a private copy).
  TKRBPagePtr ReadNewPage(std::int32_t session_id, std::int32_t page_no, const TKRBPageRefreshTest* refresh_test)
      REQUIRES(cache_lock_);
  // GiveBack of any page (the others than its inline case).
  void GiveBackAnyPage(TKRBPage& page) REQUIRES(cache_lock_);
  void RefreshIfStale(TKRBPage& page, bool scope_validated);
  void CheckListInvariants() const REQUIRES(cache_lock_);
  // Debug builds only: CheckInvariants, or the invariants of one page given back.
  void CheckInvariantsInDebug() const REQUIRES(cache_lock_);
  void CheckPageInvariantsInDebug(const TKRBPage& page) const REQUIRES(cache_lock_);

  // Invariants of the lists (CheckInvariants; in debug builds checked after every commit and
  // rollback, and for the page given back after every release):
  //  1. A page object is in at most one list: the shared cache, or the dirty list or private
  //     copies of the session that owns it (TKRBPage::List says which); a page number occurs at
  //     most once per list.
  //  2. A page in a session's dirty list is Dirty and belongs to that session.
  //  3. A page in the cache is the committed version, except while a session holds it
  //     (UseCount > 0) and has marked it dirty.
  //  4. cache_index_ holds exactly the page numbers of cache_, each with its page and its
  //     position; a session's DirtyIndex likewise for its DirtyPages.
  //  5. A session's private copy is held (UseCount > 0), belongs to it, and its page number is
  //     neither in the session's dirty list nor among its other private copies.
  // Eviction is least recently taken, approximated as a clock does it: a hit only marks the page
  // (TKRBPage::Taken) and leaves the list alone, and a trim gives a marked page at the front one
  // more round at the back instead of evicting it. A hit so touches the index slot and the page
  // and no list nodes.
  struct CacheSlot {
    TKRBPagePtr Page;
    PageList::iterator Pos;
  };
  TKRBPageCacheLock cache_lock_;
  PageList cache_ GUARDED_BY(cache_lock_);  // the front is the next to evict, unless taken since
  TKRBPageNumberMap<CacheSlot> cache_index_ GUARDED_BY(cache_lock_);
  std::vector<std::unique_ptr<TKRBSessionPages>> sessions_ GUARDED_BY(cache_lock_);
  std::unordered_map<std::int32_t, TKRBSessionPages*> session_index_ GUARDED_BY(cache_lock_);
  TKRBSessionPages* last_session_ GUARDED_BY(cache_lock_) = nullptr;
  std::atomic<std::uint32_t> cache_generation_{0};
  std::atomic<std::uint32_t> known_counter_{0};
  std::atomic<std::uint32_t> known_rounds_{0};
  std::atomic<bool> counter_known_{false};
  std::atomic<std::int64_t> page_reads_{0};
  // Kept between commits so that a commit of one row's pages allocates nothing.
  std::vector<std::int32_t> commit_existing_ GUARDED_BY(cache_lock_);
  std::vector<std::int32_t> commit_added_ GUARDED_BY(cache_lock_);
};

}  // namespace krb

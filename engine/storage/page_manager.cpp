#include "engine/storage/page_manager.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <algorithm>

#include "engine/foundation/constants.h"
#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"

namespace krb {


// The cache's index starts small and grows with the cache: a temporary result table of a few
// pages must not pay for a map sized for a full cache.
TKRBPageManager::TKRBPageManager() : CacheCapacity(PageCacheCapacity) {}

TKRBPageManager::~TKRBPageManager() = default;

void TKRBPageManager::SetGeometry(std::int32_t page_size, std::int32_t header_size) {
  PageSize = page_size;
  HeaderSize = header_size;
  PageDataSize = page_size - header_size;
  HasPageHeader = header_size > 0;
}

void TKRBPageManager::ReleasePageOnCleanup(const TKRBPagePtr& page) noexcept {
  if (page) IgnoreCleanupFailure([&] { ReleasePage(page); });
}

void TKRBPageManager::BeginLock(bool) { cache_lock_.Enter(); }
void TKRBPageManager::EndLock() { cache_lock_.Leave(); }
std::int32_t TKRBPageManager::GetPageCount() { return PageCount; }
std::int32_t TKRBPageManager::BumpChangeCounter(std::int32_t) { return 0; }
std::int32_t TKRBPageManager::GetChangeCounter() { return 0; }
bool TKRBPageManager::ChangeCounterDiffers(std::int32_t a, std::int32_t b, std::int32_t) { return a != b; }
void TKRBPageManager::LoadFromStream(TKRBStream&) {}
void TKRBPageManager::SaveToStream(TKRBStream&) {}
void TKRBPageManager::InitNewPage(TKRBPage&) {}
void TKRBPageManager::Flush() {}
std::int32_t TKRBPageManager::PageCountCovering(std::int32_t) { return GetPageCount(); }
void TKRBPageManager::BeforeWritePages(const std::vector<std::int32_t>&, bool) {}
void TKRBPageManager::AfterWritePages(bool) {}
void TKRBPageManager::AbortWritePages() noexcept {}
void TKRBPageManager::AfterCommitOrRollback() noexcept {}
void TKRBPageManager::ReadPageInScope(TKRBPage& page, bool) { ReadPage(page); }
std::uint8_t TKRBPageManager::PageVersionKind(const TKRBPage&) const { return 2; }

TKRBSessionPages* TKRBPageManager::FindOtherSession(std::int32_t session_id) {
  auto it = session_index_.find(session_id);
  if (it == session_index_.end()) return nullptr;
  last_session_ = it->second;
  return last_session_;
}

TKRBSessionPages& TKRBPageManager::AddOrFindOtherSession(std::int32_t session_id) {
  if (TKRBSessionPages* s = FindOtherSession(session_id)) return *s;
  sessions_.push_back(std::make_unique<TKRBSessionPages>(session_id));
  TKRBSessionPages* s = sessions_.back().get();
  session_index_[session_id] = s;
  last_session_ = s;
  return *s;
}

std::int32_t TKRBPageManager::DirtyPageCount(std::int32_t session_id) {
  LockScope lock(*this);
  auto it = session_index_.find(session_id);
  return it == session_index_.end() ? 0 : static_cast<std::int32_t>(it->second->DirtyPages.size());
}

void TKRBPageManager::AppendDirty(TKRBSessionPages& session, const TKRBPagePtr& page) {
  session.DirtyPages.push_back(page);
  session.DirtyIndex.Set(page->PageNo, std::prev(session.DirtyPages.end()));
  page->List = TKRBPageList::Dirty;
}

void TKRBPageManager::RemoveDirty(TKRBSessionPages& session, std::int32_t page_no) {
  auto* it = session.DirtyIndex.Find(page_no);
  if (!it) return;
  (**it)->List = TKRBPageList::None;
  session.DirtyPages.erase(*it);
  session.DirtyIndex.Erase(page_no);
}

void TKRBPageManager::AppendToCache(const TKRBPagePtr& page) {
  cache_.push_back(page);
  cache_index_.Set(page->PageNo, CacheSlot{page, std::prev(cache_.end())});
  page->List = TKRBPageList::Cache;
  page->Taken = false;
}

void TKRBPageManager::RemoveFromCache(std::int32_t page_no) {
  auto* slot = cache_index_.Find(page_no);
  if (!slot) return;
  slot->Page->List = TKRBPageList::None;
  cache_.erase(slot->Pos);
  cache_index_.Erase(page_no);
}

void TKRBPageManager::MoveCachedToDirty(TKRBSessionPages& session, std::int32_t page_no) {
  auto* slot = cache_index_.Find(page_no);
  const PageList::iterator pos = slot->Pos;
  // The list node moves as it is: no page pointer is copied and no node made or freed.
  session.DirtyPages.splice(session.DirtyPages.end(), cache_, pos);
  cache_index_.Erase(page_no);
  session.DirtyIndex.Set(page_no, pos);
  (*pos)->List = TKRBPageList::Dirty;
}

void TKRBPageManager::MoveDirtyToCache(TKRBSessionPages& session, PageList::iterator pos) {
  TKRBPage& page = **pos;
  session.DirtyIndex.Erase(page.PageNo);
  cache_.splice(cache_.end(), session.DirtyPages, pos);
  cache_index_.Set(page.PageNo, CacheSlot{*pos, pos});
  page.List = TKRBPageList::Cache;
  page.Taken = false;
}

void TKRBPageManager::CollectExistingPages(const TKRBSessionPages& session, std::vector<std::int32_t>& existing) {
  existing.clear();
  const std::int32_t added_count = session.AddedPages.Count();
  // The numbers allocated since the last commit, sorted for the look-ups.
  commit_added_.clear();
  for (std::int32_t i = 0; i < added_count; ++i) commit_added_.push_back(session.AddedPages[i]);
  std::sort(commit_added_.begin(), commit_added_.end());
  for (const TKRBPagePtr& page : session.DirtyPages)
    if (!std::binary_search(commit_added_.begin(), commit_added_.end(), page->PageNo))
      existing.push_back(page->PageNo);
}

void TKRBPageManager::TrimCache() {
  auto over = [this]() REQUIRES(cache_lock_) { return static_cast<std::int32_t>(cache_.size()) > CacheCapacity; };
  // The first round looks at each page once: one taken since the last look goes to the back
  // unmarked, the first unmarked page not in use is evicted. Should every page have been
  // taken, the second round evicts in the order the first one left.
  for (int round = 0; round < 2 && over(); ++round) {
    std::size_t left = cache_.size();
    for (auto it = cache_.begin(); it != cache_.end() && left > 0 && over(); --left) {
      TKRBPage& page = **it;
      if (page.UseCount > 0) {
        ++it;
      } else if (page.Taken && round == 0) {
        page.Taken = false;
        auto next = std::next(it);
        cache_.splice(cache_.end(), cache_, it);
        it = next;
      } else {
        page.List = TKRBPageList::None;
        cache_index_.Erase(page.PageNo);
        it = cache_.erase(it);
      }
    }
  }
}

std::int32_t TKRBPageManager::SetCacheCapacity(std::int32_t pages) {
  LockScope lock(*this);
  const std::int32_t before = CacheCapacity;
  CacheCapacity = std::max(pages, 1);
  if (static_cast<std::int32_t>(cache_.size()) > CacheCapacity) TrimCache();
  return before;
}

bool TKRBPageManager::PageHeld(std::int32_t page_no) {
  for (const auto& s : sessions_)
    if (s->DirtyIndex.Find(page_no) != nullptr || s->PrivateIndex.Find(page_no) != nullptr) return true;
  const CacheSlot* cached = cache_index_.Find(page_no);
  return cached != nullptr && cached->Page->UseCount > 0;
}

TKRBPagePtr TKRBPageManager::NewPage(std::int32_t session_id) {
  LockScope lock(*this);
  TKRBSessionPages& session = FindOrAddSession(session_id);
  auto page = std::make_shared<TKRBPage>(this);
  if (session.FreedPages.Count() == 0) {
    AllocatePage(*page);
    if (page->PageNo == -1) RaiseEngineError("Invalid page number", 20064);
    if (PageHeld(page->PageNo))
      RaiseEngineError("Invalid page number %d: handed out as free while in use (damaged free-space map)",
                       {page->PageNo}, 20064);
    page->UseCount = 1;
    page->Dirty = true;
    page->SessionID = session_id;
    AppendDirty(session, page);
    session.AddedPages.Append(page->PageNo);
  } else {
    std::int32_t last = session.FreedPages.Count() - 1;
    page->PageNo = session.FreedPages[last];
    session.FreedPages.Delete(last);
    page->UseCount = 1;
    page->Dirty = true;
    page->SessionID = session_id;
    // The number may still have a dirty page of this session that a holder keeps; the new page
    // replaces it in the list.
    RemoveDirty(session, page->PageNo);
    AppendDirty(session, page);
    InitNewPage(*page);
  }
  return page;
}

void TKRBPageManager::DeletePage(std::int32_t session_id, std::int32_t page_no) {
  LockScope lock(*this);
  TKRBSessionPages& session = FindOrAddSession(session_id);
  session.FreedPages.Append(page_no);
  if (auto* it = session.DirtyIndex.Find(page_no)) (**it)->Deleted = true;
  RemoveDirty(session, page_no);
  if (TKRBPagePtr* own = session.PrivateIndex.Find(page_no)) {
    (*own)->Deleted = true;
    (*own)->List = TKRBPageList::None;
    session.PrivateIndex.Erase(page_no);
  }
  // A cached page the session took may have been changed on its way out (a B-tree node merged
  // away gives up its entries first): it leaves the cache, so that a rollback, which keeps the
  // page, reads it from the storage again, and a commit does not write a page it frees. Pages
  // written in place have no other copy to read.
  if (PagesWrittenInPlace) return;
  if (CacheSlot* cached = cache_index_.Find(page_no); cached != nullptr && cached->Page->SessionID == session_id) {
    if (cached->Page->UseCount > 0) cached->Page->Deleted = true;
    RemoveFromCache(page_no);
  }
}

[[gnu::hot]] TKRBPagePtr TKRBPageManager::GetPage(std::int32_t session_id, std::int32_t page_no,
                                                  const TKRBPageRefreshTest* refresh_test) {
  LockScope lock(*this);
  return TakePage(session_id, page_no, refresh_test);
}

TKRBPagePtr TKRBPageManager::ReadNewPage(std::int32_t session_id, std::int32_t page_no,
                                         const TKRBPageRefreshTest* refresh_test) {
  auto page = std::make_shared<TKRBPage>(this);
  page->PageNo = page_no;
  page->SessionID = session_id;
  // Stamped before the read: a change seen later makes the copy older than the cache.
  page->Generation = CacheGeneration();
  page->VersionStamp = KnownChangeCounter();
  ReadPageInScope(*page, refresh_test && *refresh_test && !(*refresh_test)(page->VersionStamp));
  page_reads_.fetch_add(1, std::memory_order_relaxed);
  page->VersionKind = PageVersionKind(*page);
  return page;
}

const TKRBPagePtr& TKRBPageManager::TakeAnyPage(std::int32_t session_id, std::int32_t page_no,
                                                const TKRBPageRefreshTest* refresh_test,
                                                TKRBSessionPages* looked_at) {
  TKRBSessionPages& session = looked_at != nullptr ? *looked_at : FindOrAddSession(session_id);
  const TKRBPagePtr* taken;
  if (auto* d = looked_at != nullptr ? nullptr : session.DirtyIndex.Find(page_no)) {
    taken = &**d;
  } else if (auto* own = session.PrivateIndex.Find(page_no)) {
    taken = own;
  } else if (auto* c = cache_index_.Find(page_no)) {
    TKRBPage* page = c->Page.get();
    // Use count and owner change under this lock only; Dirty is the holder's to change, so it
    // is looked at only once the page is known not to be another session's.
    if (page->UseCount > 0 && page->SessionID != session_id) {
      if (PagesWrittenInPlace || Exclusive) {
        if (page->Dirty) RaiseEngineError("Page is used by other session", 20090);
      } else {
        TKRBPagePtr copy = ReadNewPage(session_id, page_no, refresh_test);
        copy->List = TKRBPageList::Private;
        session.PrivateIndex.Set(page_no, std::move(copy));
        taken = session.PrivateIndex.Find(page_no);
        ++(*taken)->UseCount;
        return *taken;
      }
    }
    taken = &c->Page;
    page->Taken = true;  // spares it at the next trim (eviction, page_manager.h)
    // A page some session holds dirty keeps its changes; it is that session's own.
    if (!Exclusive && !page->Dirty) {
      const bool validated = refresh_test && *refresh_test && !(*refresh_test)(page->VersionStamp);
      if (!validated) ValidateCache();
      RefreshIfStale(*page, validated);
    }
  } else {
    AppendToCache(ReadNewPage(session_id, page_no, refresh_test));
    taken = &cache_.back();
  }
  TKRBPage* page = taken->get();
  page->SessionID = session_id;
  ++page->UseCount;
  return *taken;
}

[[gnu::hot]] void TKRBPageManager::ReleasePage(const TKRBPagePtr& page) {
  LockScope lock(*this);
  GiveBack(*page);
}

[[gnu::hot]] void TKRBPageManager::GiveBackAnyPage(TKRBPage& page) {
  if (page.PageNo == -1) RaiseEngineError("Invalid page number", 20065);
  if (page.List == TKRBPageList::Private) {
    if (--page.UseCount > 0) return;
    TKRBSessionPages& owner = FindOrAddSession(page.SessionID);
    TKRBPagePtr* own = owner.PrivateIndex.Find(page.PageNo);
    if (own == nullptr || own->get() != &page) RaiseEngineError("Used page was released too early", 20040);
    TKRBPagePtr copy = std::move(*own);
    owner.PrivateIndex.Erase(page.PageNo);
    // Changed: the session's own version until it commits, as a cached page given back changed.
    if (page.Dirty) AppendDirty(owner, copy);
    else page.List = TKRBPageList::None;
    CheckPageInvariantsInDebug(page);
    return;
  }
  if (page.List == TKRBPageList::None) {
    TKRBSessionPages* s = FindSession(page.SessionID);
    if (page.Deleted || (s && s->FreedPages.Contains(page.PageNo))) {
      // Deleted while held: the holder gives it back, nobody else knows it any more.
      --page.UseCount;
      return;
    }
    RaiseEngineError("Used page was released too early", 20040);
  }
  --page.UseCount;
  if (page.UseCount < 0)
    throw EKRBException::CreateFmt("Error - invalid use count = %d, pageNo = %d",
                                   {page.UseCount, page.PageNo}, 10665);
  if (page.List == TKRBPageList::Cache) {
    if (page.UseCount == 0 && page.Dirty && PagesWrittenInPlace && !page.OwnsBuffer) {
      // The change is in the storage already and a commit would only mark the page clean: it
      // is clean from its last release on, and stays in the cache.
      page.Dirty = false;
    } else if (page.UseCount == 0 && page.Dirty) {
      TKRBSessionPages& owner = FindOrAddSession(page.SessionID);
      // A page of this number already in the owner's list cannot be: GetPage returns it first.
      MoveCachedToDirty(owner, page.PageNo);
      CheckPageInvariantsInDebug(page);
      return;
    }
    if (static_cast<std::int32_t>(cache_.size()) > CacheCapacity) TrimCache();
  }
  CheckPageInvariantsInDebug(page);
}

void TKRBPageManager::CommitPages(std::int32_t session_id, bool flush) {
  LockScope lock(*this);
  TKRBSessionPages* session = FindSession(session_id);
  if (!session) {
    // Nothing of the session's to write; a flush still makes the storage's earlier writes durable.
    if (flush) Flush();
    return;
  }
  std::uint32_t stamp = BumpsCounterBeforeWritePages ? 0 : static_cast<std::uint32_t>(BumpChangeCounter(2));
  // Every page is checked and written before the lists change: a commit that fails leaves the
  // session's pages dirty and (through AbortWritePages) the storage as it was.
  for (const TKRBPagePtr& page : session->DirtyPages) {
    if (!page->Dirty)
      throw EKRBException::CreateFmt("Page is not dirty, pageNo = %d", {page->PageNo}, 10822);
    if (page->UseCount > 0)
      throw EKRBException::CreateFmt("Cannot remove used page, pageNo = %d, UseCount = %d",
                                     {page->PageNo, page->UseCount}, 10823);
  }
  if (WantsExistingPages) {
    CollectExistingPages(*session, commit_existing_);
  } else {
    commit_existing_.clear();
  }
  BeforeWritePages(commit_existing_, flush);
  if (BumpsCounterBeforeWritePages) stamp = KnownChangeCounter();
  try {
    for (const TKRBPagePtr& page : session->DirtyPages) WritePage(*page);
    AfterWritePages(flush);
  } catch (...) {
    AbortWritePages();
    throw;
  }
  const std::uint32_t generation = CacheGeneration();
  while (!session->DirtyPages.empty()) {
    TKRBPage& page = *session->DirtyPages.front();
    page.Dirty = false;
    page.VersionStamp = stamp;
    page.Generation = generation;
    // No cached copy of a page can exist beside a dirty one (GetPage hands out the dirty one),
    // but a commit does not rely on it.
    RemoveFromCache(page.PageNo);
    MoveDirtyToCache(*session, session->DirtyPages.begin());
  }
  for (std::int32_t i = 0; i < session->FreedPages.Count(); ++i) {
    std::int32_t page_no = session->FreedPages[i];
    FreePage(page_no);
    RemoveDirty(*session, page_no);
    RemoveFromCache(page_no);
  }
  session->FreedPages.SetCount(0);
  session->AddedPages.SetCount(0);
  if (static_cast<std::int32_t>(cache_.size()) > CacheCapacity) TrimCache();
  AfterCommitOrRollback();
  CheckInvariantsInDebug();
}

[[gnu::hot]] bool TKRBPageManager::HasPagesToCommit(std::int32_t session_id) {
  LockScope lock(*this);
  const TKRBSessionPages* session = FindSession(session_id);
  return session != nullptr && (!session->DirtyPages.empty() || session->AddedPages.Count() > 0 ||
                                session->FreedPages.Count() > 0);
}

void TKRBPageManager::RollbackPages(std::int32_t session_id) {
  LockScope lock(*this);
  TKRBSessionPages* session = FindSession(session_id);
  if (!session) return;
  for (std::int32_t i = 0; i < session->AddedPages.Count(); ++i) FreePage(session->AddedPages[i]);
  session->AddedPages.SetCount(0);
  while (!session->DirtyPages.empty()) {
    const TKRBPagePtr& page = session->DirtyPages.front();
    if (!page->Dirty)
      throw EKRBException::CreateFmt("Page is not dirty, pageNo = %d", {page->PageNo}, 10820);
    if (page->UseCount > 0)
      throw EKRBException::CreateFmt("Cannot remove used page, pageNo = %d, UseCount = %d",
                                     {page->PageNo, page->UseCount}, 10821);
    // The first page leaves the list whatever the index says: were a number listed twice (a
    // damaged map handed out a page in use), removing by number could miss it and never end.
    auto* indexed = session->DirtyIndex.Find(page->PageNo);
    if (indexed != nullptr && *indexed == session->DirtyPages.begin()) session->DirtyIndex.Erase(page->PageNo);
    page->List = TKRBPageList::None;
    session->DirtyPages.pop_front();
  }
  session->FreedPages.SetCount(0);
  AfterCommitOrRollback();
  CheckInvariantsInDebug();
}

void TKRBPageManager::ClearCache() {
  LockScope lock(*this);
  for (auto& p : cache_) p->List = TKRBPageList::None;
  cache_.clear();
  cache_index_.Clear();
}

void TKRBPageManager::ObserveChangeCounter(std::uint32_t counter, std::uint32_t rounds) {
  // Pages cached before the first look are not known to be current either. Only a commit
  // writes pages, and it bumps the part of the counter for committed pages (kind 2) before it
  // writes the first one: a change of the other parts alone (pages allocated or freed, the
  // table list saved) leaves every cached page as it is in the storage.
  const std::uint32_t known = known_counter_.load(std::memory_order_acquire);
  if (!counter_known_.load(std::memory_order_acquire) ||
      ChangeCounterDiffers(static_cast<std::int32_t>(counter), static_cast<std::int32_t>(known), 2) ||
      rounds != known_rounds_.load(std::memory_order_acquire))
    cache_generation_.fetch_add(1, std::memory_order_acq_rel);
  known_counter_.store(counter, std::memory_order_release);
  known_rounds_.store(rounds, std::memory_order_release);
  counter_known_.store(true, std::memory_order_release);
}

void TKRBPageManager::AdoptChangeCounter(std::uint32_t counter, std::uint32_t rounds) {
  known_counter_.store(counter, std::memory_order_release);
  known_rounds_.store(rounds, std::memory_order_release);
  counter_known_.store(true, std::memory_order_release);
}

void TKRBPageManager::ValidateCache() {
  if (Exclusive) return;
  const auto counter = static_cast<std::uint32_t>(GetChangeCounter());
  if (!ObservesCounterReads) ObserveChangeCounter(counter);
}

void TKRBPageManager::RefreshIfStale(TKRBPage& page, bool scope_validated) {
  const std::uint32_t generation = CacheGeneration();
  if (page.Dirty || page.Generation == generation) return;
  page.Generation = generation;
  page.VersionStamp = KnownChangeCounter();
  page.Checked.store(false, std::memory_order_relaxed);
  try {
    ReadPageInScope(page, scope_validated);
  } catch (...) {
    page.Generation = generation - 1;  // still stale: the next take tries again
    throw;
  }
  page_reads_.fetch_add(1, std::memory_order_relaxed);
}

void TKRBPageManager::Destroy() {
  LockScope lock(*this);
  for (const auto& s : sessions_)
    if (!s->DirtyPages.empty())
      throw EKRBException::CreateFmt("Cannot free not commited pages, page manager classname = %s",
                                     {ClassName()}, 20097);
}

void TKRBPageManager::CheckInvariantsInDebug() const {
#ifndef NDEBUG
  CheckListInvariants();
#endif
}

void TKRBPageManager::CheckPageInvariantsInDebug(const TKRBPage& page) const {
#ifndef NDEBUG
  auto fail = [](const std::string& what) { throw std::logic_error("page cache invariant: " + what); };
  switch (page.List) {
    case TKRBPageList::Cache: {
      auto* it = cache_index_.Find(page.PageNo);
      if (!it || it->Page.get() != &page || it->Pos->get() != &page) fail("cache index entry");  // 1, 4
      if (page.Dirty && page.UseCount == 0) fail("released dirty page left in the cache");  // 3
      break;
    }
    case TKRBPageList::Dirty: {
      auto s = session_index_.find(page.SessionID);
      if (s == session_index_.end() || !page.Dirty) fail("dirty list page not dirty");  // 2
      auto* it = s->second->DirtyIndex.Find(page.PageNo);
      if (!it || (*it)->get() != &page) fail("dirty index entry");  // 1, 4
      break;
    }
    case TKRBPageList::Private: {
      auto s = session_index_.find(page.SessionID);
      auto* it = s == session_index_.end() ? nullptr : s->second->PrivateIndex.Find(page.PageNo);
      if (!it || it->get() != &page || page.UseCount <= 0) fail("private copy entry");  // 1, 5
      break;
    }
    case TKRBPageList::None:
      break;
  }
#else
  (void)page;
#endif
}

void TKRBPageManager::CheckListInvariants() const {
  auto fail = [](const std::string& what) { throw std::logic_error("page cache invariant: " + what); };
  if (cache_.size() != cache_index_.Size()) fail("cache index size");  // 1, 4
  // A held page's Dirty is its holder's to change without this lock (see the head comment): it is
  // looked at only for pages nobody holds.
  for (const auto& p : cache_) {
    if (p->List != TKRBPageList::Cache) fail("cache page not marked as cached");  // 1
    auto* it = cache_index_.Find(p->PageNo);
    if (!it || it->Page != p || *it->Pos != p) fail("cache index entry");  // 1, 4
    if (p->UseCount == 0 && p->Dirty) fail("released dirty page left in the cache");  // 3
  }
  for (const auto& s : sessions_) {
    if (s->DirtyPages.size() != s->DirtyIndex.Size()) fail("dirty index size");  // 1, 4
    for (const auto& p : s->DirtyPages) {
      if (p->List != TKRBPageList::Dirty || (p->UseCount == 0 && !p->Dirty)) fail("dirty list page not dirty");  // 1, 2
      if (p->SessionID != s->SessionID) fail("dirty page of another session");  // 2
      auto* it = s->DirtyIndex.Find(p->PageNo);
      if (!it || **it != p) fail("dirty index entry");  // 1, 4
      if (s->PrivateIndex.Contains(p->PageNo)) fail("private copy beside a dirty page");  // 5
    }
  }
}

}  // namespace krb

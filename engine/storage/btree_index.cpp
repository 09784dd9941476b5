#include "engine/storage/btree_index.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "engine/base/cleanup.h"
#include "engine/base/coding.h"
#include "engine/base/krb_exception.h"
#include "engine/storage/memory_page_manager.h"

namespace krb {

// ---------------------------------------------------------------------------------------------
// Key path cache

TKRBKeyPath TKRBKeyPathCache::GetKeyPath(std::int32_t session_id, const TKRBRecordID& id, bool reset) {
  rtl::CriticalSectionGuard guard(mutex_);
  for (Entry& e : entries_) {
    if (e.SessionID != session_id) continue;
    if (reset || !(e.RecordID == id)) e.Path.Clear();
    return e.Path;
  }
  entries_.push_back(Entry{session_id, id, TKRBKeyPath{}});
  filled_.store(true, std::memory_order_release);
  return TKRBKeyPath{};
}

void TKRBKeyPathCache::StoreKeyPath(std::int32_t session_id, const TKRBRecordID& id, const TKRBKeyPath& path) {
  rtl::CriticalSectionGuard guard(mutex_);
  for (Entry& e : entries_) {
    if (e.SessionID != session_id) continue;
    e.RecordID = id;
    e.Path = path;
    return;
  }
  throw EKRBException::CreateFmt(
      "Index error - cannot find the key path: SessionID = %d, RecordID.PageNo = %d, RecordID.PageItemNo = %d, "
      "Items.Count = %d",
      {session_id, id.PageNo, id.ItemNo, static_cast<std::int64_t>(entries_.size())}, 11630);
}

void TKRBKeyPathCache::Clear(std::int32_t session_id) {
  if (!filled_.load(std::memory_order_acquire)) return;
  rtl::CriticalSectionGuard guard(mutex_);
  if (session_id == -1) entries_.clear();
  else std::erase_if(entries_, [&](const Entry& e) { return e.SessionID == session_id; });
  filled_.store(!entries_.empty(), std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// Pages

TKRBBTreeIndex::TKRBBTreeIndex(TKRBIndexHost* host) : TKRBIndex(host) {}

TKRBBTreeIndex::~TKRBBTreeIndex() noexcept {
  // Every leaf hold gives its leaves back when it ends; a leaf still kept here was taken while
  // an error left the hold, and the page manager forgets it with the failed write's pages.
  IgnoreCleanupFailure([&] { DropKeptLeaf(); });
}

[[gnu::hot]] void TKRBBTreeIndex::DropKeptLeaf() {
  if (!kept_leaf_) return;
  // The view on the stack gives the page back; the emptied one in the slot has nothing to give.
  TKRBBTreePage leaf(std::move(*kept_leaf_));
  kept_leaf_.reset();
}

[[gnu::hot]] void TKRBBTreeIndex::TakeLeaf(TKRBBTreePage& leaf) {
  DropKeptLeaf();
  kept_leaf_.emplace(std::move(leaf));
}

TKRBBTreePage* TKRBBTreeIndex::KeptLeaf(std::int32_t page_no) {
  return kept_leaf_ && kept_leaf_->GetPageNo() == page_no ? &*kept_leaf_ : nullptr;
}

[[gnu::always_inline]] inline void TKRBBTreeIndex::KeepInsertedLeaf(TKRBBTreePage& leaf, std::uint64_t scope) {
  // Only memory pages (TKRBMemoryPageManager): they are written in place, so a page held on is
  // the stored page and needs no commit of its own (a database file's changed page is committed
  // after its release). A page in a buffer of its own (grown for a split) is not one, nor is a
  // page new since the last commit: the commit of the row's write wants it given back.
  const TKRBPage& page = *leaf.Page();
  if (!last_insert_.Valid || last_insert_.Place.LeafPageNo != leaf.GetPageNo() || scope != 1 ||
      !scope_pages_in_memory_ || !host_->HoldsLeaves() || page.OwnsBuffer || page.List != TKRBPageList::Cache) {
    if (KeptLeaf(leaf.GetPageNo()) == &leaf) DropKeptLeaf();
    return;
  }
  KeepLeaf(leaf);
}

namespace {

// No operation on a sound tree holds more pages at once (at most 32 levels, a few pages per
// level during a split or merge); a cycle of child links in damaged pages would.
constexpr std::int32_t MaxHeldPages = 256;

[[noreturn]] void RaiseCircular(std::int32_t page_no, std::int32_t entry_no) {
  throw EKRBException::CreateFmt("Index integrity violated. Circular links. PageNo=%d EntryNo=%d",
                                 {page_no, entry_no}, 20032);
}

}  // namespace

void TKRBBTreeIndex::CountLeafStep(std::int32_t& steps, std::int32_t page_no) {
  // A chain of neighbour links never has more pages than the storage.
  if (++steps > host_->GetPageManager().GetPageCount()) RaiseCircular(page_no, 0);
}

TKRBBTreePage TKRBBTreeIndex::NewPage(std::int32_t session_id) {
  TKRBPagePtr page = host_->GetPageManager().NewPage(session_id);
  ++held_pages_;
  return TKRBBTreePage(*this, std::move(page));
}

[[gnu::hot]] TKRBBTreePage TKRBBTreeIndex::GetPage(std::int32_t session_id, std::int32_t page_no) {
  TKRBPageManager& pm = host_->GetPageManager();
  if (held_pages_ >= MaxHeldPages) RaiseCircular(page_no, held_pages_);
  TKRBPagePtr page = pm.GetPage(session_id, page_no, host_->GetPageRefreshTest());
  // A page that cannot be a node of this index (damaged storage) is refused before use.
  const std::uint8_t* d = page->GetData();
  if (!BTreeNodeHeaderFits(d, page->GetBufferSize() - page->HeaderSize, key_ref_.KeySize)) {
    const std::int32_t count = LoadLE16(d + kNodeEntryCount);
    pm.ReleasePage(page);
    RaiseNodeHeaderDamaged(page_no, count);
  }
  ++held_pages_;
  return TKRBBTreePage(*this, std::move(page));
}

void TKRBBTreeIndex::ReleasePage(TKRBBTreePage& page) {
  --held_pages_;
  // The manager the page was taken from.
  page.Page()->Manager->ReleasePage(page.Page());
}

void TKRBBTreeIndex::FreePage(std::int32_t session_id, std::int32_t page_no) {
  host_->GetPageManager().DeletePage(session_id, page_no);
}

std::int32_t TKRBBTreeIndex::LeafCapacity() const {
  std::int32_t data = host_->GetPageManager().GetPageDataSize();
  return (data - BTreeNodeHeaderSize) / (key_ref_.KeySize + key_ref_.LeafDataSize);
}

void TKRBBTreeIndex::PrepareKeyRef() {
  if (!host_) RaiseEngineError("Pointer is nil", 20044);
  key_ref_.Init(*index_def_, host_->GetFieldDefs());
  key_ref_.LeafDataSize = 6;
  // A split halves a page; with fewer than three entries per page a half can be empty and an
  // entry would be lost, so such a key is refused up front.
  if (LeafCapacity() < 3)
    throw EKRBException::CreateFmt("Index key is too long for the page size: key size = %d, page size = %d",
                                   {key_ref_.KeySize, host_->GetPageManager().GetPageSize()}, 20046);
}

void TKRBBTreeIndex::CreateRoot(std::int32_t session_id, TKRBIndexDef* also) {
  if (!index_def_) RaiseEngineError("Pointer is nil", 20044);  // neither built nor opened
  ++changes_;
  TKRBBTreePage root = NewPage(session_id);
  root.InitRootLeaf();
  root.SetDirty(true);
  index_def_->RootPage = root.GetPageNo();
  if (also) also->RootPage = root.GetPageNo();
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void TKRBBTreeIndex::ClearKeyPathCache(std::int32_t session_id) { key_path_cache_.Clear(session_id); }

void TKRBBTreeIndex::Build(const TKRBIndexCursor& cursor, TKRBIndexDef& index_def) {
  ++changes_;
  DropKeptLeaf();
  TKRBIndex::Build(cursor, index_def);
  PrepareKeyRef();
  CreateRoot(cursor.GetSessionID(), &index_def);
  std::unique_ptr<TKRBTableScanCursor> scan = host_->AttachScanCursor(cursor);
  while (scan->GetRecord(grmNext) == grrRead) InsertKey(*scan);
}

void TKRBBTreeIndex::Open(const TKRBIndexDef& index_def) {
  ++changes_;
  DropKeptLeaf();
  TKRBIndex::Open(index_def);
  PrepareKeyRef();
}

void TKRBBTreeIndex::FreePages(std::int32_t session_id) {
  ++changes_;
  DropKeptLeaf();
  if (RootPage() == -1) return;
  TKRBBTreePage root = GetPage(session_id, RootPage());
  root.FreeAll(session_id);
  key_path_cache_.Clear(-1);
}

void TKRBBTreeIndex::CheckIntegrity(std::int32_t session_id) {
  if (RootPage() == -1) return;
  TKRBBTreePage root = GetPage(session_id, RootPage());
  TKRBKeyPath path;
  root.CheckIntegrity(session_id, path);
}

// ---------------------------------------------------------------------------------------------
// Key maintenance

[[gnu::hot]] void TKRBBTreeIndex::LocateKey(std::int32_t session_id, const std::uint8_t* key,
                                            const std::uint8_t* id, TKRBBTreeInsertPlace& place,
                                            std::uint64_t scope) {
  if (LocateAtLastInsert(session_id, key, id, place, scope)) return;
  place.Path.Clear();
  place.SeparatorEqual = false;
  place.HasLower = false;
  place.HasUpper = false;
  place.FromLastInsert = false;
  // A place scope that has seen an insert of this index sees more (a memory table's, or a write
  // of many rows): the way's separators are noted for the next insert to start from the leaf.
  // A database file's write of one row has a scope of its own, where nothing starts from them.
  place.NoteBounds = scope != 0 && scope == insert_scope_;
  TKRBBTreePage root = GetPage(session_id, RootPage());
  root.Locate(session_id, key, id, place);
}

[[gnu::always_inline]] inline bool TKRBBTreeIndex::LocateAtLastInsert(std::int32_t session_id, const std::uint8_t* key, const std::uint8_t* id,
                                        TKRBBTreeInsertPlace& place, std::uint64_t scope) {
  TKRBLastInsert& last = last_insert_;
  if (!last.Valid || last.SessionID != session_id || last.Changes != changes_ || scope == 0 || last.Scope != scope)
    return false;
  // Strictly between the separators around the way: every node on it sends the key the same
  // way (none of them has changed), and no separator equals it.
  const TKRBBTreeInsertPlace& at = last.Place;
  if (at.HasLower && key_ref_.CompareKeysInline(key, at.Lower.data()) <= 0) return false;
  if (at.HasUpper && key_ref_.CompareKeysInline(key, at.Upper.data()) >= 0) return false;
  const auto locate_in = [&](TKRBBTreePage& leaf) {
    if (!leaf.IsLeaf() || leaf.EntryCount() != at.LeafEntryCount) {
      last.Valid = false;
      return false;
    }
    place.Path = at.Path;
    place.SeparatorEqual = false;
    place.FromLastInsert = true;
    leaf.Locate(session_id, key, id, place);
    return true;
  };
  // The leaf the last insert kept is searched where it is.
  if (TKRBBTreePage* kept = KeptLeaf(at.LeafPageNo)) return locate_in(*kept);
  TKRBBTreePage leaf = GetPage(session_id, at.LeafPageNo);
  return locate_in(leaf);
}

[[gnu::always_inline]] inline void TKRBBTreeIndex::NoteLastInsert(std::int32_t session_id, TKRBBTreeInsertPlace& place, bool leaf_kept,
                                    std::uint64_t scope) {
  TKRBLastInsert& last = last_insert_;
  insert_scope_ = scope;
  const bool same_leaf = last.Valid && last.Place.LeafPageNo == place.LeafPageNo;
  if (!leaf_kept || place.SeparatorEqual || scope == 0 || (place.FromLastInsert && !same_leaf) ||
      (!place.FromLastInsert && !place.NoteBounds)) {
    last.Valid = false;
    return;
  }
  if (!place.FromLastInsert) {
    last.Place.Path = place.Path;
    last.Place.HasLower = place.HasLower;
    last.Place.HasUpper = place.HasUpper;
    // The place's bounds are not read again: they move over.
    if (place.HasLower) last.Place.Lower.swap(place.Lower);
    if (place.HasUpper) last.Place.Upper.swap(place.Upper);
    last.Place.LeafPageNo = place.LeafPageNo;
  }
  last.Place.LeafEntryCount = place.LeafEntryCount + 1;
  last.Valid = true;
  last.Scope = scope;
  last.SessionID = session_id;
  last.Changes = changes_;
}

[[gnu::hot]] std::uint64_t TKRBBTreeIndex::CurrentPlaceScope() const {
  // Only pages that nobody but this process changes keep a place current while this index has
  // not changed: a memory table's always, a database file's only within one locked write (its
  // pages may change in another process between a test outside the table's lock and the insert).
  const TKRBPageManager* pm = &host_->GetPageManager();
  if (pm != scope_pages_) {
    scope_pages_ = pm;
    scope_pages_in_memory_ = dynamic_cast<const TKRBMemoryPageManager*>(pm) != nullptr;
  }
  if (scope_pages_in_memory_) return 1;
  return host_->PlaceScope();
}

[[gnu::always_inline]] inline bool TKRBBTreeIndex::TakeRememberedPlace(std::int32_t session_id, const std::uint8_t* record_buffer,
                                         std::uint64_t scope) {
  TKRBRememberedPlace& r = remembered_;
  const bool current = r.Valid && r.SessionID == session_id && r.Changes == changes_ && r.Scope != 0 &&
                       r.Scope == scope &&
                       r.Key.size() == static_cast<std::size_t>(key_ref_.KeySize) &&
                       key_ref_.IsKeyOfRecord(record_buffer, r.Key.data());
  r.Valid = false;
  return current;
}

[[gnu::hot]] void TKRBBTreeIndex::InsertKeyFor(std::int32_t session_id,
                                               const std::uint8_t* record_buffer,
                                               const TKRBRecordID& id) {
  if (RootPage() == -1) CreateRoot(session_id, nullptr);
  std::uint8_t data[RecordIDSize];
  StoreRecordID(data, id);
  const std::uint64_t scope = CurrentPlaceScope();
  // The key the free-key test built serves when the record still holds it; else it is built
  // into a buffer the index keeps: a row written allocates and clears none.
  const bool remembered = TakeRememberedPlace(session_id, record_buffer, scope);
  const std::uint8_t* key = remembered_.Key.data();
  if (!remembered) {
    insert_key_.resize(static_cast<std::size_t>(key_ref_.KeySize));
    key_ref_.BuildKey(record_buffer, insert_key_.data());
    key = insert_key_.data();
  }
  // The leaf is the one the place names when it still has the entries it had then. A leaf
  // that takes the entry without a split stays the place of the next insert.
  const auto insert_into = [&](TKRBBTreePage& leaf, TKRBBTreeInsertPlace& place) __attribute__((always_inline)) {
    if (!leaf.IsLeaf() || leaf.EntryCount() != place.LeafEntryCount) return false;
    leaf.Leaf().InsertAt(session_id, key, place.Path, data, place.Position);
    NoteLastInsert(session_id, place, leaf.IsLeaf() && leaf.EntryCount() == place.LeafEntryCount + 1, scope);
    KeepInsertedLeaf(leaf, scope);
    return true;
  };
  const auto insert_at = [&](TKRBBTreeInsertPlace& place) {
    // A leaf still kept (the test's, or the last insert's) is written without being taken again.
    if (TKRBBTreePage* kept = KeptLeaf(place.LeafPageNo)) {
      if (insert_into(*kept, place)) return true;
      DropKeptLeaf();
      return false;
    }
    TKRBBTreePage leaf = GetPage(session_id, place.LeafPageNo);
    return insert_into(leaf, place);
  };
  ++changes_;
  if (remembered && insert_at(remembered_.Place)) return;
  TKRBBTreeInsertPlace& place = remembered_.Place;  // free again: the way down is found anew
  LocateKey(session_id, key, data, place, scope);
  if (!insert_at(place)) RaiseNodeHeaderDamaged(place.LeafPageNo, place.LeafEntryCount);
}

bool TKRBBTreeIndex::FindInOrder(std::int32_t session_id, const std::uint8_t* key, const TKRBRecordID& id,
                                 TKRBKeyPath& path) {
  std::uint8_t wanted[RecordIDSize];
  StoreRecordID(wanted, id);
  path.Clear();
  std::int32_t page_no = RootPage();
  for (;;) {
    TKRBBTreePage page = GetPage(session_id, page_no);
    const std::int32_t n = page.EntryCount();
    if (n == 0) return false;
    if (page.IsLeaf()) {
      const std::int32_t i = page.EntryBound(key, wanted);
      if (i >= n || page.CompareEntry(key, wanted, i) != 0) return false;
      path.AddItem(page_no, i, n);
      return true;
    }
    bool separator_equal;
    const std::int32_t child = page.Node().ChildFor(session_id, key, wanted, separator_equal);
    path.AddItem(page_no, child, n);  // 11660 beyond 32 levels: a cycle of damaged links
    page_no = page.ChildPage(child);
  }
}

bool TKRBBTreeIndex::DeleteKeyFor(std::int32_t session_id, const std::uint8_t* key, const TKRBRecordID& id) {
  ++changes_;
  DropKeptLeaf();
  if (RootPage() == -1) return false;
  TKRBKeyPath path;
  if (FindInOrder(session_id, key, id, path)) {
    const TKRBKeyPath::Item at = path.Last();
    path.RemoveLastItem();  // the nodes above the leaf, as a merge of the leaf needs them
    TKRBBTreePage leaf = GetPage(session_id, at.PageNo);
    leaf.Leaf().DeleteAt(session_id, path, at.EntryNo);
    return true;
  }
  // Equal keys in another order (written before they were kept in record ID order): the walk.
  path.Clear();
  TKRBBTreePage root = GetPage(session_id, RootPage());
  return root.Delete(session_id, key, path, id);
}

[[gnu::hot]] void TKRBBTreeIndex::InsertKey(const TKRBIndexCursor& cursor) {
  key_path_cache_.Clear(-1);
  InsertKeyFor(cursor.GetSessionID(), cursor.GetRecordBuffer(), cursor.GetRecordID());
}

void TKRBBTreeIndex::DeleteKey(const TKRBIndexCursor& cursor) {
  key_path_cache_.Clear(-1);
  TKRBKeyBuffer key(key_ref_);
  key_ref_.BuildKey(cursor.GetRecordBuffer(), key.get());
  if (!DeleteKeyFor(cursor.GetSessionID(), key.get(), cursor.GetRecordID()))
    RaiseEngineError("Index error: cannot delete entry. Entry not found", 20027);
}

void TKRBBTreeIndex::UpdateKey(const TKRBIndexCursor& cursor) {
  key_path_cache_.Clear(-1);
  TKRBKeyBuffer old_key(key_ref_), new_key(key_ref_);
  key_ref_.BuildKey(cursor.GetOldRecordBuffer(), old_key.get());
  key_ref_.BuildKey(cursor.GetRecordBuffer(), new_key.get());
  if (key_ref_.CompareKeys(old_key.get(), new_key.get()) == 0) return;
  if (!DeleteKeyFor(cursor.GetSessionID(), old_key.get(), cursor.GetRecordID()))
    RaiseEngineError("Index error: cannot delete entry. Entry not found", 20027);
  InsertKeyFor(cursor.GetSessionID(), cursor.GetRecordBuffer(), cursor.GetRecordID());
}

// ---------------------------------------------------------------------------------------------
// Positions

bool TKRBBTreeIndex::GoFirst(std::int32_t session_id, TKRBKeyPath& path) {
  if (RootPage() == -1) return false;
  path.Clear();
  TKRBBTreePage root = GetPage(session_id, RootPage());
  return root.GoFirst(session_id, path);
}

bool TKRBBTreeIndex::GoLast(std::int32_t session_id, TKRBKeyPath& path) {
  if (RootPage() == -1) return false;
  path.Clear();
  TKRBBTreePage root = GetPage(session_id, RootPage());
  return root.GoLast(session_id, path);
}

bool TKRBBTreeIndex::GoNext(std::int32_t session_id, TKRBKeyPath& path) {
  if (path.Count == 0) RaiseEngineError("Index error: invalid position", 20069);
  std::int32_t level = path.Count - 1;
  while (level >= 0 && path.At(level).EntryNo >= path.At(level).EntryCount - 1) --level;
  if (level < 0) return false;
  ++path.At(level).EntryNo;
  for (std::int32_t deeper = level + 1; deeper < path.Count; ++deeper) {
    std::int32_t next_no;
    {
      TKRBBTreePage page = GetPage(session_id, path.At(deeper).PageNo);
      next_no = page.NextPage();
    }
    if (next_no == -1) RaiseEngineError("Index error: invalid page number", 20070);
    TKRBBTreePage next = GetPage(session_id, next_no);
    path.At(deeper) = TKRBKeyPath::Item{next_no, 0, next.EntryCount()};
  }
  return true;
}

bool TKRBBTreeIndex::GoPrior(std::int32_t session_id, TKRBKeyPath& path) {
  if (path.Count == 0) RaiseEngineError("Index error: invalid position", 20069);
  std::int32_t level = path.Count - 1;
  while (level >= 0 && path.At(level).EntryNo <= 0) --level;
  if (level < 0) return false;
  --path.At(level).EntryNo;
  for (std::int32_t deeper = level + 1; deeper < path.Count; ++deeper) {
    std::int32_t prior_no;
    {
      TKRBBTreePage page = GetPage(session_id, path.At(deeper).PageNo);
      prior_no = page.PriorPage();
    }
    if (prior_no == -1) RaiseEngineError("Index error: invalid page number", 20071);
    TKRBBTreePage prior = GetPage(session_id, prior_no);
    std::int32_t n = prior.EntryCount();
    path.At(deeper) = TKRBKeyPath::Item{prior_no, n - 1, n};
  }
  return true;
}

TKRBRecordID TKRBBTreeIndex::ReadRecordID(std::int32_t session_id, const TKRBKeyPath& path) {
  return ReadEntry(session_id, path, nullptr);
}

TKRBRecordID TKRBBTreeIndex::ReadEntry(std::int32_t session_id, const TKRBKeyPath& path, std::uint8_t* key) {
  if (path.Count == 0) RaiseEngineError("Index error: invalid position", 20068);
  const TKRBKeyPath::Item& leaf = path.Last();
  TKRBBTreePage page = GetPage(session_id, leaf.PageNo);
  if (!page.IsLeaf() || leaf.EntryNo < 0 || leaf.EntryNo >= page.EntryCount())
    RaiseEngineError("Index error: invalid position", 20068);
  if (key != nullptr) std::memcpy(key, page.KeyAddr(leaf.EntryNo), static_cast<std::size_t>(key_ref_.KeySize));
  return page.EntryRecordID(leaf.EntryNo);
}

void TKRBBTreeIndex::CheckRecordOfEntry(const std::uint8_t* entry_key, const TKRBRecordID& id,
                                        const std::uint8_t* record) {
  // The plain comparison of the bytes decides for a key without NULL; any other key, or bytes
  // that differ, are compared as the index orders them (a text's bytes after its end count for
  // nothing there).
  if (key_ref_.IsKeyOfRecord(record, entry_key)) return;
  TKRBKeyBuffer key(key_ref_);
  key_ref_.BuildKey(record, key.get());
  const std::int32_t compared = key_ref_.CompareColumnCount;
  key_ref_.CompareColumnCount = key_ref_.GetColumnCount();
  const bool same = key_ref_.CompareKeys(key.get(), entry_key) == 0;
  key_ref_.CompareColumnCount = compared;
  if (!same) host_->RaiseRecordNotOfEntry(id);
}

bool TKRBBTreeIndex::FindPosition(std::int32_t session_id, const TKRBRecordID& id, TKRBKeyPath& path,
                                  const std::uint8_t* record_buffer) {
  if (RootPage() == -1) return false;
  path.Clear();
  TKRBKeyBuffer key(key_ref_);
  key_ref_.BuildKey(record_buffer, key.get());
  if (FindInOrder(session_id, key.get(), id, path)) return true;
  path.Clear();
  TKRBBTreePage root = GetPage(session_id, RootPage());
  return root.FindExact(session_id, key.get(), path, id);
}

std::int32_t TKRBBTreeIndex::ComparePositions(const TKRBKeyPath* path1, const TKRBKeyPath* path2) {
  if (!path1) RaiseEngineError("Nil pointer occured", 10384);
  if (!path2) RaiseEngineError("Nil pointer occured", 10385);
  return TKRBKeyPath::Compare(*path1, *path2);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TKRBBTreeIndex::GetRecord(std::int32_t session_id, TKRBNavigationInfo& nav) {
  if (nav.Mode == grmCurrent) RaiseEngineError("Invalid get record mode for index: grmCurrent", 20053);
  if (RootPage() == -1) {
    nav.Result = grrEOF;
    return;
  }
  TKRBKeyPath path = key_path_cache_.GetKeyPath(session_id, nav.RecordID, nav.Bof || nav.Eof);
  bool found, stepped;
  if (nav.Bof || nav.Eof) {
    // From either end an index without entries behaves as one without root: the step fails.
    found = true;
    stepped = nav.Bof ? GoFirst(session_id, path) : GoLast(session_id, path);
  } else {
    found = path.Count > 0 || FindPosition(session_id, nav.RecordID, path, nav.Buffer);
    stepped = found && (nav.Mode == grmNext ? GoNext(session_id, path) : GoPrior(session_id, path));
  }
  if (!found) {
    nav.Result = grrNotFound;
    return;
  }
  if (stepped) {
    nav.Result = grrRead;
    nav.Bof = false;
    nav.Eof = false;
    TKRBKeyBuffer entry(key_ref_);
    nav.RecordID = ReadEntry(session_id, path, entry.get());
    host_->ReadRecord(session_id, nav.RecordID, nav.Buffer);
    CheckRecordOfEntry(entry.get(), nav.RecordID, nav.Buffer);
    key_path_cache_.StoreKeyPath(session_id, nav.RecordID, path);
  } else if (nav.Mode == grmNext) {
    nav.Result = grrEOF;
    nav.Eof = true;
    nav.Bof = false;
  } else {
    nav.Result = grrBOF;
    nav.Bof = true;
    nav.Eof = false;
  }
}

std::int64_t TKRBBTreeIndex::GetRecNo(std::int32_t session_id, const TKRBRecordID& id, const TKRBRecordSet* record_set,
                                      const std::uint8_t* record_buffer) {
  TKRBKeyPath path;
  if (!FindPosition(session_id, id, path, record_buffer)) return -1;
  bool filtered = record_set && record_set->IsBuilt();
  std::int64_t count = 0;
  std::int32_t page_no = path.Last().PageNo;
  std::int32_t last_entry = path.Last().EntryNo;
  std::int32_t steps = 0;
  while (page_no != -1) {
    CountLeafStep(steps, page_no);
    TKRBBTreePage leaf = GetPage(session_id, page_no);
    std::int32_t upto = last_entry >= 0 ? last_entry : leaf.EntryCount() - 1;
    if (!filtered) {
      count += upto + 1;
    } else {
      for (std::int32_t i = 0; i <= upto; ++i)
        if (record_set->Contains(leaf.EntryRecordID(i))) ++count;
    }
    last_entry = -1;
    page_no = leaf.PriorPage();
  }
  return count;
}

void TKRBBTreeIndex::SetRecNo(std::int32_t session_id, const TKRBRecordSet* record_set, TKRBRecordID& id,
                              std::int64_t rec_no) {
  TKRBKeyPath path;
  if (!GoFirst(session_id, path)) RaiseEngineError("Cannot retreive record from empty index", 20074);
  bool filtered = record_set && record_set->IsBuilt();
  std::int64_t count = 0;
  std::int32_t page_no = path.Last().PageNo;
  std::int32_t steps = 0;
  while (page_no != -1) {
    CountLeafStep(steps, page_no);
    TKRBBTreePage leaf = GetPage(session_id, page_no);
    std::int32_t n = leaf.EntryCount();
    if (!filtered) {
      if (count + n >= rec_no && rec_no - 1 - count >= 0) {
        id = leaf.EntryRecordID(static_cast<std::int32_t>(rec_no - 1 - count));
        return;
      }
      count += n;
    } else {
      for (std::int32_t i = 0; i < n; ++i) {
        TKRBRecordID entry = leaf.EntryRecordID(i);
        if (!record_set->Contains(entry)) continue;
        if (count == rec_no - 1) {
          id = entry;
          return;
        }
        ++count;
      }
    }
    page_no = leaf.NextPage();
  }
  RaiseEngineError("Cannot set RecNo greater than RecordCount", 20075);
}

void TKRBBTreeIndex::KeepFirstPerKey(std::int32_t session_id, TKRBRecordSet* record_set) {
  if (!record_set) RaiseEngineError("Pointer is nil", 20076);
  TKRBKeyPath path;
  if (!GoFirst(session_id, path)) return;
  TKRBKeyBuffer kept(key_ref_);
  bool have_kept = false;
  std::int32_t page_no = path.Last().PageNo;
  std::int32_t steps = 0;
  while (page_no != -1) {
    CountLeafStep(steps, page_no);
    TKRBBTreePage leaf = GetPage(session_id, page_no);
    for (std::int32_t i = 0; i < leaf.EntryCount(); ++i) {
      TKRBRecordID entry = leaf.EntryRecordID(i);
      if (!record_set->Contains(entry)) continue;
      if (have_kept && key_ref_.CompareKeys(kept.get(), leaf.KeyAddr(i)) == 0) {
        record_set->Remove(entry);
      } else {
        std::memcpy(kept.get(), leaf.KeyAddr(i), static_cast<std::size_t>(key_ref_.KeySize));
        have_kept = true;
      }
    }
    page_no = leaf.NextPage();
  }
}

// ---------------------------------------------------------------------------------------------
// Key searches

bool TKRBBTreeIndex::SearchFromRoot(std::int32_t session_id, bool forward, TKRBKeyPath& path,
                                    const TKRBScanSearchCondition& c) {
  if (RootPage() == -1) return false;
  path.Clear();
  TKRBKeyBuffer key(key_ref_);
  const std::uint8_t* key_ptr = nullptr;
  std::int32_t count = key_ref_.GetColumnCount();
  if (c.KeyBuffer) {
    key_ref_.BuildKey(static_cast<const std::uint8_t*>(c.KeyBuffer), key.get());
    key_ptr = key.get();
    if (c.KeyFieldCount > 0 && c.KeyFieldCount < count) count = c.KeyFieldCount;
  }
  TKRBCompareColumnScope scope(key_ref_, count);
  TKRBBTreePage root = GetPage(session_id, RootPage());
  return root.Search(session_id, forward, path, c.Kind, key_ptr);
}

bool TKRBBTreeIndex::EqualRunEndsInLeaf(const TKRBKeyPath& start, TKRBKeyPath& end,
                                        std::optional<TKRBRecordID>& start_id) const {
  const TKRBEqualRun& run = equal_run_;
  if (!run.Seen || run.End < 0 || start.Count == 0 || run.PageNo != start.Last().PageNo ||
      run.Start != start.Last().EntryNo)
    return false;
  // The path to the run's end is the start's, which reaches the same leaf, with that entry's
  // number.
  end = start;
  end.Last().EntryNo = run.End;
  start_id = run.StartID;
  return true;
}

bool TKRBBTreeIndex::PositionStart(std::int32_t session_id, bool first, TKRBIndexSearchState& state,
                                   const TKRBRecordID& id, const std::uint8_t* record_buffer,
                                   const TKRBScanSearchCondition* start_condition, bool forward) {
  TKRBKeyPath& current = state.CurrentPath;
  if (!start_condition) {
    if (first) return forward ? GoFirst(session_id, current) : GoLast(session_id, current);
    return FindPosition(session_id, id, current, record_buffer);
  }
  if (!SearchFromRoot(session_id, forward, current, *start_condition)) return false;
  if (first) return true;
  TKRBKeyPath position;
  if (!FindPosition(session_id, id, position, record_buffer)) return false;
  std::int32_t d = TKRBKeyPath::Compare(position, current);
  if (forward ? d >= 0 : d <= 0) {
    current = position;
    return true;
  }
  // The cursor stands before the start entry in the scan direction: the next record is the
  // start entry itself, so the path stays there and the step is left out.
  skip_step_ = true;
  return true;
}

bool TKRBBTreeIndex::FindKey(std::int32_t session_id, bool first, TKRBIndexSearchState* state, TKRBRecordID& id,
                             const std::uint8_t* record_buffer, const TKRBScanSearchCondition* end_condition,
                             const TKRBScanSearchCondition* start_condition, bool forward) {
  if (!state) RaiseEngineError("Pointer is nil", 20077);
  if (first && state->Started) RaiseEngineError("Index error: invalid params", 20078);
  skip_step_ = false;
  bool found = true;
  std::optional<TKRBRecordID> start_id;  // read with the run's end from the same leaf
  equal_run_ = TKRBEqualRun{};
  equal_run_.Wanted = first && !state->Started && !end_condition && start_condition &&
                      start_condition->Kind == bskEqual && start_condition->KeyBuffer;
  if (first || !state->Started)
    found = PositionStart(session_id, first, *state, id, record_buffer, start_condition, forward);
  equal_run_.Wanted = false;  // what the leaf saw belongs to this search only (reset above)
  if (found && !state->Started) {
    state->HasEnd = false;
    if (start_condition) {
      state->HasEnd = true;
      state->EndPath.Clear();
      const TKRBScanSearchCondition& c = end_condition ? *end_condition : *start_condition;
      if (end_condition || !first ||
          !EqualRunEndsInLeaf(state->CurrentPath, state->EndPath, start_id))
        found = SearchFromRoot(session_id, !forward, state->EndPath, c);
    }
  }
  if (found && !first && !skip_step_)
    found = forward ? GoNext(session_id, state->CurrentPath) : GoPrior(session_id, state->CurrentPath);
  if (found && state->HasEnd) {
    std::int32_t d = ComparePositions(&state->CurrentPath, &state->EndPath);
    found = forward ? d <= 0 : d >= 0;
  }
  if (found) {
    // The first step stays on the start entry.
    id = first && start_id ? *start_id : ReadRecordID(session_id, state->CurrentPath);
    if (!state->Started) {
      state->Forward = forward;
      state->Started = true;
    }
  }
  return found;
}

bool TKRBBTreeIndex::FindKeysInLeaf(std::int32_t session_id, TKRBIndexSearchState& state,
                                    std::vector<TKRBRecordID>& ids) {
  if (!state.Started) RaiseEngineError("Index error: invalid params", 20078);
  TKRBKeyPath& path = state.CurrentPath;
  const bool forward = state.Forward;
  // The step FindKey makes first; within the leaf the steps below are the ones it would make.
  if (!(forward ? GoNext(session_id, path) : GoPrior(session_id, path))) return false;
  TKRBKeyPath::Item& leaf = path.At(path.Count - 1);
  TKRBBTreePage page = GetPage(session_id, leaf.PageNo);
  if (!page.IsLeaf()) RaiseEngineError("Index error: invalid position", 20068);
  const std::int32_t count = page.EntryCount();
  const std::size_t before = ids.size();
  for (;;) {
    if (state.HasEnd) {
      const std::int32_t d = ComparePositions(&path, &state.EndPath);
      if (forward ? d > 0 : d < 0) return ids.size() > before;
    }
    if (leaf.EntryNo < 0 || leaf.EntryNo >= count) RaiseEngineError("Index error: invalid position", 20068);
    ids.push_back(page.EntryRecordID(leaf.EntryNo));
    // The leaf's last key in the walk's direction: the next call steps to the next leaf.
    if (forward ? leaf.EntryNo >= leaf.EntryCount - 1 : leaf.EntryNo <= 0) return true;
    leaf.EntryNo += forward ? 1 : -1;
  }
}

bool TKRBBTreeIndex::FindUniqueKey(std::int32_t session_id, const TKRBScanSearchCondition& condition,
                                   TKRBRecordID& id) {
  if (condition.Kind != bskEqual || condition.KeyBuffer == nullptr ||
      (condition.KeyFieldCount != 0 && condition.KeyFieldCount != key_ref_.GetColumnCount()))
    RaiseEngineError("Index error: invalid params", 20078);
  if (RootPage() == -1) return false;
  const auto* buffer = static_cast<const std::uint8_t*>(condition.KeyBuffer);
  // NULL equals no value, so a unique index may hold several entries of a key with a NULL
  // column; the first of them is the one found.
  const bool any_in_leaf = !KeyHasNull(buffer);
  if (any_in_leaf && key_ref_.IsSingleInt32() && key_ref_.KeySize == 5) {
    // The key of one integer column without NULL, as BuildKey makes it, without its calls.
    std::uint8_t key[5] = {0};
    std::memcpy(key + 1, buffer + key_ref_.Columns[0].FieldOffset, 4);
    return DescendToUniqueKey(session_id, key, id);
  }
  TKRBKeyBuffer key(key_ref_);
  key_ref_.BuildKey(buffer, key.get());
  if (!any_in_leaf) return FindEqualKeyFrom(session_id, RootPage(), key.get(), id, false);
  return DescendToUniqueKey(session_id, key.get(), id);
}

// Inlined into the descent (as the search of a node is): a call per page costs a point lookup
// more than the page's checks.
[[gnu::always_inline]] inline TKRBBTreeIndex::TKRBUniqueKeyStep TKRBBTreeIndex::UniqueKeyStep(const TKRBPage& page, const std::uint8_t* key,
                                                                TKRBRecordID& id, std::int32_t& child) const {
  const std::uint8_t* d = page.GetData();
  if (!BTreeNodeHeaderFits(d, page.GetBufferSize() - page.HeaderSize, key_ref_.KeySize))
    RaiseNodeHeaderDamaged(page.PageNo, BTreeNodeEntryCount(d));
  const std::int32_t n = BTreeNodeEntryCount(d);
  if (n == 0) return TKRBUniqueKeyStep::Missing;
  const bool leaf = BTreeNodeIsLeaf(d);
  std::uint8_t status;
  std::int32_t first;
  if (key_ref_.IsSingleInt32() || (key_ref_.IsInt32Pair() && key_ref_.CompareColumnCount == 2)) {
    first = BTreeNodeIntegerEntryNotBelow(d, n, leaf ? 0 : 1, key_ref_.IsSingleInt32(), key, status);
  } else {
    // In a leaf any equal entry is the one entry of the key (it has no NULL).
    first = BTreeNodeBinarySearch(d, key_ref_, key, leaf ? 0 : 1, leaf ? bsmAnyEqual : bsmFirstEqual, status);
  }
  if (leaf) {
    if (status != bsFound) return TKRBUniqueKeyStep::Missing;
    id = LoadRecordID(BTreeNodeEntryAddr(d, first) + key_ref_.KeySize);
    return TKRBUniqueKeyStep::Found;
  }
  // Equal keys may lie on both sides of an equal separator: the walk that visits both.
  if (status == bsFound) return TKRBUniqueKeyStep::Walk;
  child = LoadLEInt32(BTreeNodeEntryAddr(d, first - 1) + key_ref_.KeySize);
  return TKRBUniqueKeyStep::Child;
}

bool TKRBBTreeIndex::DescendToUniqueKey(std::int32_t session_id, const std::uint8_t* key, TKRBRecordID& id) {
  TKRBPageManager& pm = host_->GetPageManager();
  const TKRBPageRefreshTest* refresh_test = host_->GetPageRefreshTest();
  std::int32_t page_no = RootPage();
  {
    TKRBPageManager::LockScope lock(pm);
    // Each page is given back before its child is taken: the levels stand for the views the
    // walk from the root would hold at once.
    for (std::int32_t level = held_pages_;; ++level) {
      if (level >= MaxHeldPages) RaiseCircular(page_no, level);
      TKRBPage& page = *pm.TakePage(session_id, page_no, refresh_test);
      TKRBUniqueKeyStep step;
      std::int32_t child = -1;
      try {
        step = UniqueKeyStep(page, key, id, child);
      } catch (...) {
        // The error on its way (a damaged node) is the one to report; the page is given back
        // as a view's destructor gives it back while an error unwinds.
        IgnoreCleanupFailure([&] {
          pm.CacheLock().Held();
          pm.GiveBack(page);
        });
        throw;
      }
      pm.GiveBack(page);
      if (step == TKRBUniqueKeyStep::Found) return true;
      if (step == TKRBUniqueKeyStep::Missing) return false;
      if (step == TKRBUniqueKeyStep::Walk) break;
      page_no = child;
    }
  }
  return FindEqualKeyFrom(session_id, page_no, key, id, true);
}

bool TKRBBTreeIndex::FindEqualKeyFrom(std::int32_t session_id, std::int32_t page_no, const std::uint8_t* key,
                                      TKRBRecordID& id, bool any_in_leaf) {
  TKRBBTreePage page = GetPage(session_id, page_no);
  const std::int32_t n = page.EntryCount();
  if (n == 0) return false;
  std::uint8_t status;
  if (page.IsLeaf()) {
    // The plain search fetches no line ahead; the ordered one fetches every line of the page
    // first, which costs a point lookup more instructions than the probes themselves.
    const std::int32_t i = page.BinarySearch(key, 0, any_in_leaf ? bsmAnyEqual : bsmFirstEqual, status);
    if (status != bsFound) return false;
    id = page.EntryRecordID(i);
    return true;
  }
  // The children a search for equal keys visits, in order: the one left of the first separator
  // not less than the key, then the one right of each separator equal to it.
  for (std::int32_t child = page.BinarySearch(key, 1, bsmFirstEqual, status) - 1;; ++child) {
    if (FindEqualKeyFrom(session_id, page.ChildPage(child), key, id, any_in_leaf)) return true;
    if (child + 1 >= n || key_ref_.CompareKeys(key, page.KeyAddr(child + 1)) != 0) return false;
  }
}

std::int32_t TKRBBTreeIndex::CompareKeys(const std::uint8_t* buffer1, const std::uint8_t* buffer2,
                                         std::int32_t column_count) {
  TKRBKeyBuffer k1(key_ref_), k2(key_ref_);
  key_ref_.BuildKey(buffer1, k1.get());
  key_ref_.BuildKey(buffer2, k2.get());
  std::int32_t count = column_count > 0 && column_count < key_ref_.GetColumnCount() ? column_count
                                                                                    : key_ref_.GetColumnCount();
  TKRBCompareColumnScope scope(key_ref_, count);
  return key_ref_.CompareKeys(k1.get(), k2.get());
}

std::int32_t TKRBBTreeIndex::GetSearchDirection(const TKRBScanSearchCondition& condition) {
  switch (condition.Kind) {
    case bskGreater:
    case bskGreaterOrEqual: return -1;
    case bskLess:
    case bskLessOrEqual: return 1;
    default: return 0;
  }
}

std::int64_t TKRBBTreeIndex::CountKeysInRange(std::int32_t session_id, const TKRBScanSearchCondition* condition1,
                                              const TKRBScanSearchCondition* condition2, std::int64_t record_count) {
  if (RootPage() == -1 || !condition1 || !condition2) return 0;
  const TKRBScanSearchCondition& start = GetSearchDirection(*condition1) < 0 ? *condition1 : *condition2;
  const TKRBScanSearchCondition& end = &start == condition1 ? *condition2 : *condition1;
  TKRBKeyPath path;
  if (!SearchFromRoot(session_id, true, path, start)) return 0;
  double p1 = path.GetRelativePosition();
  if (!SearchFromRoot(session_id, false, path, end)) return 0;
  double p2 = path.GetRelativePosition();
  double estimate = std::nearbyint((p2 - p1) * static_cast<double>(record_count));
  if (estimate < 0) return 0;
  if (estimate > static_cast<double>(record_count)) return record_count;
  return static_cast<std::int64_t>(estimate);
}

bool TKRBBTreeIndex::KeyHasNull(const std::uint8_t* record_buffer) const {
  for (const TKRBBTreeKeyRef::Column& c : key_ref_.Columns)
    if (GetBufferBit(c.FieldNo, record_buffer)) return true;
  return false;
}

bool TKRBBTreeIndex::KeyFieldsEqual(const std::uint8_t* buffer1, const std::uint8_t* buffer2) const {
  for (const TKRBBTreeKeyRef::Column& c : key_ref_.Columns) {
    const bool null1 = GetBufferBit(c.FieldNo, buffer1);
    if (null1 != GetBufferBit(c.FieldNo, buffer2)) return false;
    if (null1) continue;
    // The key holds the field's data after a null flag byte. A number of four or eight bytes is
    // compared as such, not by a library call for each key column of every changed row.
    const std::uint8_t* a = buffer1 + c.FieldOffset;
    const std::uint8_t* b = buffer2 + c.FieldOffset;
    const std::size_t size = static_cast<std::size_t>(c.Size - 1);
    if (size == 4 ? LoadLE32(a) != LoadLE32(b)
                  : (size == 8 ? LoadLE64(a) != LoadLE64(b) : std::memcmp(a, b, size) != 0))
      return false;
  }
  return true;
}

[[gnu::hot]] bool TKRBBTreeIndex::IsKeyFree(std::int32_t session_id,
                                            const std::uint8_t* record_buffer) {
  if (RootPage() == -1 || !index_def_ || !(index_def_->Unique || index_def_->Primary)) return true;
  if (!index_def_->Primary && KeyHasNull(record_buffer)) return true;
  TKRBRememberedPlace& r = remembered_;
  r.Valid = false;
  // A leaf still kept (the last insert's) serves the search when it is the key's. BuildKey
  // writes every byte of the key: the buffer is not cleared first.
  r.Key.resize(static_cast<std::size_t>(key_ref_.KeySize));
  key_ref_.BuildKey(record_buffer, r.Key.data());
  const std::uint64_t scope = CurrentPlaceScope();
  // Within a leaf hold the leaf stays taken for the insert that follows (KeepLeaf).
  r.Place.KeepLeaf = scope != 0 && host_->HoldsLeaves();
  try {
    LocateKey(session_id, r.Key.data(), nullptr, r.Place, scope);
  } catch (...) {
    r.Place.KeepLeaf = false;
    throw;
  }
  r.Place.KeepLeaf = false;
  bool free = !r.Place.KeyInLeaf;
  // Below separators that differ from the key only the way's own leaf can hold it; an equal
  // separator may have equal keys on its left as well.
  if (free && r.Place.SeparatorEqual) {
    TKRBKeyPath path;
    TKRBBTreePage root = GetPage(session_id, RootPage());
    free = !root.Search(session_id, true, path, bskEqual, r.Key.data());
  }
  if (free && scope != 0) {
    r.Valid = true;
    r.Scope = scope;
    r.SessionID = session_id;
    r.Changes = changes_;
  } else {
    DropKeptLeaf();
  }
  return free;
}

bool TKRBBTreeIndex::IsUniqueKept(std::int32_t session_id, const std::uint8_t* buffer1, const std::uint8_t* buffer2) {
  if (CompareKeys(buffer1, buffer2, key_ref_.GetColumnCount()) != 0) return IsKeyFree(session_id, buffer2);
  return true;
}

}  // namespace krb

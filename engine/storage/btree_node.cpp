/*
 * Searches and changes the pages of a B-tree index, from the binary search within a page to the
 * splits and merges that span several. A page view holds one page and gives it back on
 * destruction; its leaf and node controllers do the work and reach lower levels through the views
 * of child pages. In an inner page the entries from 1 on carry separator keys, while entry 0
 * counts as having none. A TKRBKeyPath records the way down, and splits and merges step its ItemNo
 * back up to find the parent. Prior and next links chain the pages of a level and change with
 * them.
 */
#include "engine/storage/btree_node.h"

#include <exception>

#include "engine/base/krb_exception.h"
#include "engine/storage/btree_index.h"

namespace krb {

// ---------------------------------------------------------------------------------------------
// Page view

TKRBBTreePage::TKRBBTreePage(TKRBBTreeIndex& index, TKRBPagePtr page)
    : TKRBPageController(std::move(page)), index_(index), leaf_(*this), node_(*this) {}

// The controllers refer to their own view, so they are bound to the new object instead of being
// taken over from the old one.
TKRBBTreePage::TKRBBTreePage(TKRBBTreePage&& other) noexcept
    : TKRBPageController(std::move(other.page_)), index_(other.index_), leaf_(*this), node_(*this) {}

// Giving the page back can fail, and a destructor is noexcept by default: without noexcept(false)
// the rethrow below would end the program. A view whose page_ is empty has nothing to give back.
TKRBBTreePage::~TKRBBTreePage() noexcept(false) {
  if (!page_) return;
  try {
    index_.ReleasePage(*this);
  } catch (...) {
    // While an error unwinds through this view, giving the page back must not raise a second
    // one (the first is the one to report); asked only on failure, so a view costs nothing.
    if (std::uncaught_exceptions() > 0) return;
    throw;
  }
}

TKRBBTreeKeyRef& TKRBBTreePage::KeyRef() const { return index_.KeyRef(); }

void TKRBBTreePage::SetEntryCount(std::int32_t n) {
  // The count is stored in 16 bits, so a larger one would wrap, 65536 to 0, and a full page would
  // look empty.
  if (n < 0 || n > 65535) throw rtl::ERangeError("Range check error");
  SetDirty(true);
  StoreLE16(D() + kNodeEntryCount, static_cast<std::uint16_t>(n));
}

std::int32_t TKRBBTreePage::ChildPage(std::int32_t i) const { return LoadLEInt32(DataAddr(i)); }

void RaiseNodeHeaderDamaged(std::int32_t page_no, std::int32_t entry_count) {
  throw EKRBException::CreateFmt("Index integrity violated. PageNo=%d EntryNo=%d", {page_no, entry_count}, 20028);
}

void TKRBBTreePage::CheckHeader() const {
  if (!BTreeNodeHeaderFits(D(), page_->GetBufferSize() - page_->HeaderSize, KeyRef().KeySize))
    RaiseNodeHeaderDamaged(GetPageNo(), EntryCount());
}

bool TKRBBTreePage::CanMergeWith(const TKRBBTreePage& other) const {
  // An emptied page always goes: nothing moves, and an empty page must not stay in the tree.
  if (EntryCount() == 0) return true;
  // The joined entries must stay strictly below the sibling's capacity: 10 entries here and 20
  // there, at 16 bytes each, need 480 bytes plus the entry start.
  return (EntryCount() + other.EntryCount()) * EntrySize() + EntryStart() < other.Capacity();
}

std::int32_t TKRBBTreePage::BinarySearch(const std::uint8_t* key, std::int32_t low, std::uint8_t mode,
                                         std::uint8_t& status) const {
  return BTreeNodeBinarySearch(D(), KeyRef(), key, low, mode, status);
}

namespace {

// The search with `compare(entry key)` as the order of the key against an entry's key.
template <typename Compare>
[[gnu::always_inline]] inline std::int32_t SearchNode(const std::uint8_t* node, std::int32_t n, std::int32_t low,
                                                      std::uint8_t mode, std::uint8_t& status, Compare compare) {
  // Returns the index of the entry found or, with bsNotFound, the index where the key would go.
  // Entries before low are not probed; inner pages pass 1 to leave out entry 0.
  const std::uint8_t* entries = BTreeNodeEntryAddr(node, 0);
  const std::int32_t entry_size = BTreeNodeEntrySize(node);
  auto at = [&](std::int32_t i) { return entries + static_cast<std::ptrdiff_t>(i) * entry_size; };
  if (mode == bsmAnyEqual) {
    // The place of a key without a record ID (a unique key's test) is the equal entry this
    // search meets first.
    std::int32_t lo = low, hi = n - 1;
    while (lo <= hi) {
      std::int32_t mid = (lo + hi) / 2;
      int c = compare(at(mid));
      if (c < 0) {
        hi = mid - 1;
      } else if (c > 0) {
        lo = mid + 1;
      } else {
        status = bsFound;
        return mid;
      }
    }
    status = bsNotFound;
    return lo;
  }
  // The first entry not less than the key (first equal) or greater than it (last equal). Every
  // line the search may probe is fetched up front, the first probe's line first: a page of a
  // large index is seldom in the cache, and the waits then overlap instead of following each
  // other.
  const bool after_equal = mode == bsmLastEqual;
  __builtin_prefetch(at(low + (n - low) / 2));
  for (const std::uint8_t* line = at(low), *end = at(n); line < end; line += 64) __builtin_prefetch(line);
  // The range still open is the count entries from lo on. For keys 10, 20, 20, 30 and key 20, the
  // first-equal search ends with lo at 1; the last-equal search ends with lo at 3 and answers one
  // before it, 2.
  std::int32_t lo = low, count = n - low;
  while (count > 0) {
    const std::int32_t half = count / 2;
    const std::int32_t mid = lo + half;
    const int c = compare(at(mid));
    if (c > 0 || (after_equal && c == 0)) {
      lo = mid + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  const std::int32_t candidate = after_equal ? lo - 1 : lo;
  // The loop ends at a boundary without telling whether an equal entry is there, so one more
  // comparison decides. The range test keeps a candidate before low or at n from being read.
  if (candidate >= low && candidate < n && compare(at(candidate)) == 0) {
    status = bsFound;
    return candidate;
  }
  status = bsNotFound;
  return lo;
}

}  // namespace

std::int32_t BTreeNodeBinarySearch(const std::uint8_t* node, const TKRBBTreeKeyRef& kr, const std::uint8_t* key,
                                   std::int32_t low, std::uint8_t mode, std::uint8_t& status) {
  const std::int32_t n = BTreeNodeEntryCount(node);
  if (n == 0) {
    // The 0 returned here ignores low, so a caller that passes 1 and subtracts 1 from the result
    // gets -1 for an empty page.
    status = bsEmpty;
    return 0;
  }
  if (kr.IsSingleInt32() && key[0] == 0) {
    // A key of one ascending integer column, not NULL: the common unique number. Entries with
    // a NULL go the general way.
    const std::int32_t value = LoadLE<std::int32_t>(key + 1);
    return SearchNode(node, n, low, mode, status, [&](const std::uint8_t* entry) {
      if (entry[0] != 0) return kr.CompareKeys(key, entry);
      const std::int32_t other = LoadLE<std::int32_t>(entry + 1);
      return value < other ? -1 : (other < value ? 1 : 0);
    });
  }
  if (kr.IsInt32Pair() && kr.CompareColumnCount == 2 && (key[0] | key[5]) == 0) {
    // A key of two ascending integer columns, neither NULL (a two-part number): both columns
    // order as one 64-bit number, compared once. Entries with a NULL go the general way.
    // (Each value's sign bit flipped: the signed order as the unsigned one.)
    const auto ordinal = [](const std::uint8_t* k) {
      // For example -1 becomes 0x7FFFFFFF and 0 becomes 0x80000000, so -1 still comes first. The
      // first column fills the upper half and so decides before the second.
      return static_cast<std::uint64_t>(LoadLE<std::uint32_t>(k + 1) ^ 0x80000000u) << 32 |
             (LoadLE<std::uint32_t>(k + 6) ^ 0x80000000u);
    };
    const std::uint64_t value = ordinal(key);
    return SearchNode(node, n, low, mode, status, [&](const std::uint8_t* entry) {
      if ((entry[0] | entry[5]) != 0) return kr.CompareKeys(key, entry);
      const std::uint64_t other = ordinal(entry);
      return value < other ? -1 : (other < value ? 1 : 0);
    });
  }
  return SearchNode(node, n, low, mode, status,
                    [&](const std::uint8_t* entry) { return kr.CompareKeysInline(key, entry); });
}

namespace {

// Record IDs as stored (int32 page, uint16 item), in the order of page number, then item number.
int CompareStoredRecordIDs(const std::uint8_t* a, const std::uint8_t* b) {
  // Compared as numbers and not with memcmp: stored low byte first, page 256 begins with a 0 byte
  // and would sort before page 1.
  const std::int32_t page_a = LoadLEInt32(a), page_b = LoadLEInt32(b);
  if (page_a != page_b) return page_a < page_b ? -1 : 1;
  const std::uint16_t item_a = LoadLE16(a + 4), item_b = LoadLE16(b + 4);
  return item_a < item_b ? -1 : (item_a > item_b ? 1 : 0);
}

}  // namespace

// The record ID breaks ties between equal keys. The result is negative when (key, id) belongs
// before entry i, positive when it belongs behind it.
int TKRBBTreePage::CompareEntry(const std::uint8_t* key, const std::uint8_t* id, std::int32_t i) const {
  const int c = KeyRef().CompareKeysInline(key, KeyAddr(i));
  return c != 0 ? c : CompareStoredRecordIDs(id, DataAddr(i));
}

// Returns how many entries lie below (key, id), which is also the place to insert it; that is the
// entry count when none is at or above it. The result relies on equal keys standing in record ID
// order.
std::int32_t TKRBBTreePage::EntryBound(const std::uint8_t* key, const std::uint8_t* id) const {
  const TKRBBTreeKeyRef& kr = KeyRef();
  if (kr.IsIntegerKeyWithoutNull(key) && EntryCount() > 0) {
    // A number key: the search without a branch on each comparison. NULL sorts before every
    // number, in each column; equal keys by record ID.
    const bool single = kr.IsSingleInt32();
    const std::int32_t v1 = LoadLE<std::int32_t>(key + 1);
    const std::int32_t v2 = single ? 0 : LoadLE<std::int32_t>(key + 6);
    const std::int32_t ks = KeySize();
    return BTreeNodeFirstEntryNotBelow(D(), EntryCount(), 0, [&](const std::uint8_t* e) {
      if (e[0] != 0) return true;
      const std::int32_t e1 = LoadLE<std::int32_t>(e + 1);
      if (e1 != v1) return e1 < v1;
      if (!single) {
        if (e[5] != 0) return true;
        const std::int32_t e2 = LoadLE<std::int32_t>(e + 6);
        if (e2 != v2) return e2 < v2;
      }
      return CompareStoredRecordIDs(e + ks, id) < 0;
    });
  }
  const std::uint8_t* entries = EntryAddr(0);
  const std::int32_t entry_size = EntrySize();
  const std::int32_t key_size = KeySize();
  std::int32_t lo = 0, count = EntryCount();
  while (count > 0) {
    const std::int32_t half = count / 2;
    const std::uint8_t* at = entries + static_cast<std::ptrdiff_t>(lo + half) * entry_size;
    int c = kr.CompareKeysInline(key, at);
    if (c == 0) c = CompareStoredRecordIDs(id, at + key_size);
    if (c > 0) {
      lo += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return lo;
}

void TKRBBTreePage::EnsureRoom(std::int32_t entries) {
  std::int64_t needed = EntryStart() + static_cast<std::int64_t>(entries) * EntrySize();
  std::int64_t room = page_->GetBufferSize() - page_->HeaderSize;
  if (needed > room) ResizeBuffer(static_cast<std::int32_t>(page_->HeaderSize + needed));
}

[[gnu::hot]] void TKRBBTreePage::InsertEntry(const std::uint8_t* key, const std::uint8_t* data,
                                             std::int32_t pos) {
  // The header is read once for the sizes.
  const std::int32_t n = EntryCount();
  const std::int32_t key_size = KeySize();
  const std::int32_t data_size = DataPartSize();
  const std::int32_t es = key_size + data_size + (HasRecordIDs() ? BTreeRecordIDSize : 0);
  const std::int32_t start = EntryStart();
  // A full page takes one entry above its capacity in a grown buffer until it is split.
  if ((n + 1) * es + start > Capacity()) EnsureRoom(n + 1);
  // Taken only after EnsureRoom, since an address from before a resize could point into the old
  // buffer.
  std::uint8_t* at = D() + start + pos * es;
  // The entries from pos on move up by one and overlap their new place, hence memmove. With pos ==
  // n nothing moves.
  if (pos < n) std::memmove(at + es, at, static_cast<std::size_t>((n - pos) * es));
  const auto ks = static_cast<std::size_t>(key_size);
  if (!key) {
    // SplitRoot passes no key for the first child of the root; the key bytes are zeroed so that
    // nothing old stays in them.
    std::memset(at, 0, ks);
  } else if (ks >= 8 && ks <= 16) {
    // A short key (one or two numbers) in two overlapping words, without a call.
    std::uint64_t head, tail;
    // For a 10-byte key, two integer columns, the words cover bytes 0 to 7 and 2 to 9. At 8 bytes
    // they coincide, and at 16 they just meet.
    std::memcpy(&head, key, 8);
    std::memcpy(&tail, key + ks - 8, 8);
    std::memcpy(at, &head, 8);
    std::memcpy(at + ks - 8, &tail, 8);
  } else {
    std::memcpy(at, key, ks);
  }
  if (data_size == BTreeLeafDataSize) std::memcpy(at + key_size, data, BTreeLeafDataSize);
  else std::memcpy(at + key_size, data, BTreeNodeDataSize);
  SetEntryCount(n + 1);
}

void TKRBBTreePage::DeleteEntry(std::int32_t pos) {
  std::int32_t n = EntryCount();
  if (n < 1) RaiseEngineError("Index error: page is empty", 20025);
  std::int32_t es = EntrySize();
  // With 5 entries, deleting position 1 moves 3 entries down by one. Deleting the last one moves
  // nothing and only lowers the count.
  if (pos < n - 1) std::memmove(EntryAddr(pos), EntryAddr(pos + 1), static_cast<std::size_t>((n - 1 - pos) * es));
  SetEntryCount(n - 1);
}

void TKRBBTreePage::ClearHeader() {
  SetDirty(true);
  std::uint8_t* d = D();
  d[kNodeIsRoot] = 0;
  d[kNodeIsLeaf] = 0;
  SetPriorPage(-1);
  SetNextPage(-1);
  d[kNodeRootLeafFlag] = 0;
  d[kNodeHasRecordIDs] = 0;
  StoreLE16(d + kNodeKeySize, 0);
  StoreLE16(d + kNodeEntryCount, 0);
  StoreLE16(d + kNodeExtraSize, 0);
}

void TKRBBTreePage::InitRootLeaf() {
  // Has to come first, as it would wipe the flags and the key size set below.
  ClearHeader();
  SetIsRoot(true);
  SetIsLeaf(true);
  D()[kNodeRootLeafFlag] = 1;
  StoreLE16(D() + kNodeKeySize, static_cast<std::uint16_t>(KeyRef().KeySize));
}

void TKRBBTreePage::CopyEntriesFrom(const TKRBBTreePage& source, std::int32_t start, std::int32_t n) {
  std::int32_t header = source.EntryStart();
  // The header comes over first because the entry addresses and sizes of this page are worked out
  // from it. It also brings the source's root flag and links, which SplitRoot and Split replace
  // afterwards.
  std::memcpy(D(), source.D(), static_cast<std::size_t>(header));
  SetEntryCount(0);
  EnsureRoom(n);
  std::int32_t es = source.EntrySize();
  std::memcpy(EntryAddr(0), source.EntryAddr(start), static_cast<std::size_t>(n * es));
  SetEntryCount(n);
}

// Both pages must have the same entry size, as siblings of one level do, and the entries added
// must not sort before the last one here.
void TKRBBTreePage::AppendEntriesFrom(const TKRBBTreePage& source, std::int32_t start, std::int32_t n) {
  if (n <= 0) return;
  std::int32_t count = EntryCount();
  EnsureRoom(count + n);
  std::memcpy(EntryAddr(count), source.EntryAddr(start), static_cast<std::size_t>(n * EntrySize()));
  SetEntryCount(count + n);
}

void TKRBBTreePage::PrependEntriesFrom(const TKRBBTreePage& source, std::int32_t start, std::int32_t n) {
  if (n <= 0) return;
  std::int32_t count = EntryCount();
  std::int32_t es = EntrySize();
  EnsureRoom(count + n);
  // The present entries move up before the copy takes their place. With 3 entries here and 2
  // coming, the old entry 0 ends at position 2.
  std::memmove(EntryAddr(n), EntryAddr(0), static_cast<std::size_t>(count * es));
  std::memcpy(EntryAddr(0), source.EntryAddr(start), static_cast<std::size_t>(n * es));
  SetEntryCount(count + n);
}

void TKRBBTreePage::SetEntryKey(std::int32_t i, const std::uint8_t* key) {
  SetDirty(true);
  // The data part of the entry is left alone, so a separator can change while its child stays the
  // same.
  std::memcpy(KeyAddr(i), key, static_cast<std::size_t>(KeySize()));
}

// ---------------------------------------------------------------------------------------------
// Splits and merges (common to leaves and nodes)

void TKRBBTreePageController::SplitPage(std::int32_t session_id, TKRBKeyPath& path) {
  // A split root keeps its page number and gets two new children, so the tree grows by a level at
  // the top. Another page gets one new neighbour on its right.
  if (page_.IsRoot()) SplitRoot(session_id);
  else Split(session_id, path);
}

void TKRBBTreePageController::SplitRoot(std::int32_t session_id) {
  TKRBBTreeIndex& index = page_.Index();
  TKRBBTreePage left = index.NewPage(session_id);
  TKRBBTreePage right = index.NewPage(session_id);
  std::int32_t n = page_.EntryCount();
  std::int32_t h = n / 2;
  left.CopyEntriesFrom(page_, 0, h);
  right.CopyEntriesFrom(page_, h, n - h);
  left.SetIsRoot(false);
  right.SetIsRoot(false);
  left.SetPriorPage(-1);
  left.SetNextPage(right.GetPageNo());
  right.SetPriorPage(left.GetPageNo());
  right.SetNextPage(-1);
  left.SetDirty(true);
  right.SetDirty(true);
  // The root becomes an inner page before the inserts, as InsertChild on a leaf raises 20020. Its
  // entries were copied out above, so the count can drop to 0.
  page_.SetIsLeaf(false);
  page_.SetEntryCount(0);
  TKRBKeyPath unused;
  // With fewer than two entries InsertChild takes the count as the position, 0 and then 1, and
  // does not read the path, so an empty one will do.
  page_.InsertChild(session_id, nullptr, left.GetPageNo(), unused);
  // If the old root was an inner page, entry 0 of the right page still holds the separator it had
  // as entry h. That is a real key whenever h is at least 1.
  page_.InsertChild(session_id, right.KeyAddr(0), right.GetPageNo(), unused);
  page_.SetDirty(true);
}

void TKRBBTreePageController::Split(std::int32_t session_id, TKRBKeyPath& path) {
  TKRBBTreeIndex& index = page_.Index();
  TKRBBTreePage fresh = index.NewPage(session_id);
  std::int32_t n = page_.EntryCount();
  std::int32_t h = n / 2;
  // The upper half goes to the new page and the lower half stays in place, so the parent's
  // separator for this page remains right.
  fresh.CopyEntriesFrom(page_, h, n - h);
  fresh.SetIsRoot(false);
  // Read before this page's own link is turned to the new page, or the old neighbour would drop
  // out of the chain.
  fresh.SetNextPage(page_.NextPage());
  fresh.SetPriorPage(page_.GetPageNo());
  fresh.SetDirty(true);
  if (fresh.NextPage() != -1) {
    TKRBBTreePage next = index.GetPage(session_id, fresh.NextPage());
    next.SetPriorPage(fresh.GetPageNo());
    next.SetDirty(true);
  }
  page_.SetNextPage(fresh.GetPageNo());
  page_.SetEntryCount(h);
  page_.SetDirty(true);
  // ItemNo stands at the level of the page being split: a leaf below the root and one node has
  // ItemNo 2, and its parent is item 1. It is put back once the parent is done, while Count stays
  // as it was.
  --path.ItemNo;
  {
    TKRBBTreePage parent = index.GetPage(session_id, path.At(path.ItemNo).PageNo);
    parent.InsertChild(session_id, fresh.KeyAddr(0), fresh.GetPageNo(), path);
    parent.SetDirty(true);
  }
  ++path.ItemNo;
}

bool TKRBBTreePageController::TryMerge(std::int32_t session_id, TKRBKeyPath& path) {
  if (page_.IsRoot()) return false;
  bool merged = false;
  if (page_.PriorPage() != -1) merged = MergeWithSibling(session_id, path, page_.PriorPage());
  // Tried only if the prior page did not take the entries: after a merge this page is freed, and
  // its links must not be followed.
  if (!merged && page_.NextPage() != -1) merged = MergeWithSibling(session_id, path, page_.NextPage());
  return merged;
}

bool TKRBBTreePageController::MergeWithSibling(std::int32_t session_id, TKRBKeyPath& path, std::int32_t sibling_no) {
  TKRBBTreeIndex& index = page_.Index();
  // The sibling comes from the chain of the level and may belong to another parent; RemoveChild
  // handles that case.
  TKRBBTreePage sibling = index.GetPage(session_id, sibling_no);
  if (!page_.CanMergeWith(sibling)) return false;
  if (sibling_no == page_.PriorPage()) MergeIntoPrior(session_id, path, sibling);
  else MergeIntoNext(session_id, path, sibling);
  // By now the entries are in the sibling, and the links and separators no longer lead here.
  // Returning true tells the caller that the page is gone and must not be marked dirty.
  index.FreePage(session_id, page_.GetPageNo());
  return true;
}

void TKRBBTreePageController::MergeIntoPrior(std::int32_t session_id, TKRBKeyPath& path, TKRBBTreePage& prior) {
  TKRBBTreeIndex& index = page_.Index();
  if (page_.NextPage() != -1) {
    TKRBBTreePage next = index.GetPage(session_id, page_.NextPage());
    next.SetPriorPage(page_.PriorPage());
    next.SetDirty(true);
  }
  // Unlike in Split, ItemNo is left at the parent's level: RemoveChild reads its entry there, and
  // a merge of the parent steps up once more.
  --path.ItemNo;
  TKRBBTreePage parent = index.GetPage(session_id, path.At(path.ItemNo).PageNo);
  std::int32_t n = page_.EntryCount();
  if (!page_.IsLeaf() && n > 0) {
    // Entry 0 stops being a first entry: it needs a real separator.
    TKRBKeyBuffer smallest(page_.KeyRef());
    // Fetched from the leftmost leaf below, and before the append, so that the entry is copied
    // together with its key.
    page_.GetSmallestKey(session_id, smallest.get());
    page_.SetEntryKey(0, smallest.get());
  }
  prior.AppendEntriesFrom(page_, 0, n);
  prior.SetNextPage(page_.NextPage());
  prior.SetDirty(true);
  parent.RemoveChild(session_id, path, true);
}

void TKRBBTreePageController::MergeIntoNext(std::int32_t session_id, TKRBKeyPath& path, TKRBBTreePage& next) {
  TKRBBTreeIndex& index = page_.Index();
  if (page_.PriorPage() != -1) {
    TKRBBTreePage prior = index.GetPage(session_id, page_.PriorPage());
    prior.SetNextPage(page_.NextPage());
    prior.SetDirty(true);
  }
  --path.ItemNo;
  TKRBBTreePage parent = index.GetPage(session_id, path.At(path.ItemNo).PageNo);
  std::int32_t n = page_.EntryCount();
  // Here entry 0 of the receiving page moves to position n and becomes an ordinary entry, so it is
  // the one that needs a key. With n == 0 it stays first and needs none.
  if (!next.IsLeaf() && n > 0) {
    TKRBKeyBuffer smallest(page_.KeyRef());
    next.GetSmallestKey(session_id, smallest.get());
    next.SetEntryKey(0, smallest.get());
  }
  next.PrependEntriesFrom(page_, 0, n);
  next.SetPriorPage(page_.PriorPage());
  next.SetDirty(true);
  parent.RemoveChild(session_id, path, false);
}

// ---------------------------------------------------------------------------------------------
// Leaf controller

std::int32_t TKRBBTreeLeafController::FindEntry(const std::uint8_t* key, const TKRBRecordID& id) {
  std::int32_t n = page_.EntryCount();
  std::uint8_t wanted[RecordIDSize];
  StoreRecordID(wanted, id);
  if (!key) {
    for (std::int32_t i = 0; i < n; ++i)
      if (TKRBBTreeKeyRef::SameBytes(page_.DataAddr(i), wanted, RecordIDSize)) return i;
    return -1;
  }
  // Where the entry stands when its equal keys are in record ID order.
  std::int32_t i = page_.EntryBound(key, wanted);
  if (i < n && page_.CompareEntry(key, wanted, i) == 0) return i;
  // Else the walk over the equal keys (a run in another order, written before).
  std::uint8_t status;
  i = page_.BinarySearch(key, 0, bsmFirstEqual, status);
  if (status != bsFound) return -1;
  const TKRBBTreeKeyRef& kr = page_.KeyRef();
  // The run ends at the first different key or at the end of the leaf. Equal keys in other leaves
  // are left to the calling node, which tries its other children.
  for (; i < n && kr.CompareKeys(key, page_.KeyAddr(i)) == 0; ++i)
    if (TKRBBTreeKeyRef::SameBytes(page_.DataAddr(i), wanted, RecordIDSize)) return i;
  return -1;
}

[[gnu::hot]] void TKRBBTreeLeafController::Locate(std::int32_t, const std::uint8_t* key,
                                                  const std::uint8_t* id,
                                                  TKRBBTreeInsertPlace& place) {
  const std::int32_t n = page_.EntryCount();
  const TKRBBTreeKeyRef& kr = page_.KeyRef();
  const auto key_at = [&](std::int32_t i) __attribute__((always_inline)) {
    return kr.CompareKeysInline(key, page_.KeyAddr(i));
  };
  // Rows in key order go behind the leaf's last entry: one comparison says so (a key without
  // a record ID is then above that entry's key).
  if (n > 0 && (id ? page_.CompareEntry(key, id, n - 1) : key_at(n - 1)) > 0) {
    place.Position = n;
    // Without a record ID the comparison above was on the key alone, so a greater result already
    // means that the key is not here.
    place.KeyInLeaf = id && key_at(n - 1) == 0;
  } else if (id) {
    // Among equal keys, in record ID order.
    const std::int32_t i = page_.EntryBound(key, id);
    place.Position = i;
    // The place can fall before, within or after the run of equal keys, so both sides are looked
    // at. With 5, 5, 8 stored and a record ID above those of both fives, i is 2 and entry 1 shows
    // the key.
    place.KeyInLeaf = (i < n && key_at(i) == 0) || (i > 0 && key_at(i - 1) == 0);
  } else {
    // A unique key's test: a sound leaf holds at most one entry equal to a key without NULL,
    // so the first one not below the key is the place either way.
    std::uint8_t status;
    if (kr.IsIntegerKeyWithoutNull(key))
      place.Position = BTreeNodeIntegerEntryNotBelow(page_.GetData(), n, 0, kr.IsSingleInt32(), key, status);
    else
      place.Position = page_.BinarySearch(key, 0, bsmAnyEqual, status);
    place.KeyInLeaf = status == bsFound;
  }
  place.LeafPageNo = page_.GetPageNo();
  place.LeafEntryCount = page_.EntryCount();
  if (place.KeepLeaf) page_.Index().KeepLeaf(page_);
}

bool TKRBBTreeLeafController::Delete(std::int32_t session_id, const std::uint8_t* key, TKRBKeyPath& path,
                                     const TKRBRecordID& id) {
  std::int32_t i = FindEntry(key, id);
  if (i < 0) return false;
  DeleteAt(session_id, path, i);
  return true;
}

void TKRBBTreeLeafController::DeleteAt(std::int32_t session_id, TKRBKeyPath& path, std::int32_t i) {
  page_.DeleteEntry(i);
  bool merged = page_.IsUnderfull() && TryMerge(session_id, path);
  // A merged page has already been freed, so only a page that stays is marked dirty.
  if (!merged) page_.SetDirty(true);
}

void TKRBBTreeLeafController::FreeAll(std::int32_t session_id) {
  if (page_.GetPageNo() != -1) page_.Index().FreePage(session_id, page_.GetPageNo());
}

void TKRBBTreeLeafController::CheckIntegrity(std::int32_t, TKRBKeyPath&) {
  const TKRBBTreeKeyRef& kr = page_.KeyRef();
  // Equal neighbours pass, since a key may occur more than once. The error names the second entry
  // of the pair.
  for (std::int32_t i = 1; i < page_.EntryCount(); ++i)
    if (kr.CompareKeys(page_.KeyAddr(i - 1), page_.KeyAddr(i)) > 0)
      throw EKRBException::CreateFmt("Index integrity violated. PageNo=%d EntryNo=%d", {page_.GetPageNo(), i}, 20028);
}

bool TKRBBTreeLeafController::FindExact(std::int32_t, const std::uint8_t* key, TKRBKeyPath& path, const TKRBRecordID& id) {
  std::int32_t i = FindEntry(key, id);
  if (i < 0) return false;
  // The leaf adds itself only on success, so a node that gets false has just its own item to
  // remove.
  path.AddItem(page_.GetPageNo(), i, page_.EntryCount());
  return true;
}

bool TKRBBTreeLeafController::GoFirst(std::int32_t, TKRBKeyPath& path) {
  std::int32_t n = page_.EntryCount();
  if (n > 0) path.AddItem(page_.GetPageNo(), 0, n);
  return n > 0;
}

bool TKRBBTreeLeafController::GoLast(std::int32_t, TKRBKeyPath& path) {
  std::int32_t n = page_.EntryCount();
  if (n > 0) path.AddItem(page_.GetPageNo(), n - 1, n);
  return n > 0;
}

bool TKRBBTreeLeafController::Search(std::int32_t, bool forward, TKRBKeyPath& path, std::uint8_t kind,
                                     const std::uint8_t* key) {
  std::int32_t n = page_.EntryCount();
  if (n == 0) return false;
  const TKRBBTreeKeyRef& kr = page_.KeyRef();
  std::int32_t chosen = -1;
  std::uint8_t status;
  if (!key) kind = bskNone;
  // The first match is chosen going forward, the last going backward. For keys 10, 20, 20, 30 and
  // key 20, forward gives 1 for bskEqual, 0 for bskLess, 3 for bskGreater and 1 for
  // bskGreaterOrEqual.
  switch (kind) {
    case bskNone:
      chosen = forward ? 0 : n - 1;
      break;
    case bskEqual: {
      std::int32_t i = page_.BinarySearch(key, 0, forward ? bsmFirstEqual : bsmLastEqual, status);
      if (status == bsFound) {
        chosen = i;
        if (page_.Index().EqualRun().Wanted) NoteEqualRun(forward, i, key);
      }
      break;
    }
    case bskLess:
      if (forward) {
        if (kr.CompareKeys(page_.KeyAddr(0), key) < 0) chosen = 0;
      } else {
        // The entry before the first equal one or before the insertion point. If that place is 0
        // the result is -1, and no entry is lower.
        chosen = page_.BinarySearch(key, 0, bsmFirstEqual, status) - 1;
      }
      break;
    case bskGreater:
      if (forward) {
        std::int32_t i = page_.BinarySearch(key, 0, bsmLastEqual, status);
        // After a hit the next entry is the first greater one; after a miss the insertion point
        // already is. At n the leaf holds no greater key.
        chosen = status == bsFound ? i + 1 : i;
        if (chosen >= n) chosen = -1;
      } else if (kr.CompareKeys(page_.KeyAddr(n - 1), key) > 0) {
        chosen = n - 1;
      }
      break;
    case bskLessOrEqual:
      if (forward) {
        if (kr.CompareKeys(page_.KeyAddr(0), key) <= 0) chosen = 0;
      } else {
        std::int32_t i = page_.BinarySearch(key, 0, bsmLastEqual, status);
        chosen = status == bsFound ? i : i - 1;
      }
      break;
    case bskGreaterOrEqual:
      if (forward) {
        chosen = page_.BinarySearch(key, 0, bsmFirstEqual, status);
        if (chosen >= n) chosen = -1;
      } else if (kr.CompareKeys(page_.KeyAddr(n - 1), key) >= 0) {
        chosen = n - 1;
      }
      break;
    default:
      return false;
  }
  if (chosen < 0) return false;
  path.AddItem(page_.GetPageNo(), chosen, n);
  return true;
}

void TKRBBTreeLeafController::NoteEqualRun(bool forward, std::int32_t start,
                                           const std::uint8_t* key) {
  TKRBBTreeIndex::TKRBEqualRun& run = page_.Index().EqualRun();
  const std::int32_t n = page_.EntryCount();
  // Most runs are one key long: the start's neighbour ends them.
  const std::int32_t beyond = forward ? start + 1 : start - 1;
  // Stays -1 when this leaf cannot show where the run ends. Keys 10, 20, 20, 30 taken forward from
  // entry 1 give End 2; without the 30 the last equal entry is at the leaf's edge and End is -1.
  std::int32_t end = -1;
  if (beyond >= 0 && beyond < n) {
    if (page_.KeyRef().CompareKeys(key, page_.KeyAddr(beyond)) != 0) {
      end = start;
    } else {
      std::uint8_t status;
      const std::int32_t i =
          page_.BinarySearch(key, 0, forward ? bsmLastEqual : bsmFirstEqual, status);
      // An end at the leaf's edge may go on in the neighbour.
      if (status == bsFound && (forward ? i < n - 1 : i > 0)) end = i;
    }
  }
  run.Seen = true;
  run.PageNo = page_.GetPageNo();
  run.Start = start;
  run.End = end;
  run.StartID = page_.EntryRecordID(start);
}

void TKRBBTreeLeafController::GetSmallestKey(std::int32_t, std::uint8_t* buffer) {
  // An empty leaf leaves the buffer as it was, so callers pass a zeroed one or check the entry
  // count.
  if (page_.EntryCount() > 0) std::memcpy(buffer, page_.KeyAddr(0), static_cast<std::size_t>(page_.KeySize()));
}

void TKRBBTreeLeafController::GetLargestKey(std::int32_t, std::uint8_t* buffer) {
  std::int32_t n = page_.EntryCount();
  if (n > 0) std::memcpy(buffer, page_.KeyAddr(n - 1), static_cast<std::size_t>(page_.KeySize()));
}

void TKRBBTreeLeafController::InsertChild(std::int32_t, const std::uint8_t*, std::int32_t, TKRBKeyPath&) {
  RaiseEngineError("Internal index error", 20020);
}

void TKRBBTreeLeafController::RemoveChild(std::int32_t, TKRBKeyPath&, bool) {
  RaiseEngineError("Internal index error", 20024);
}

// ---------------------------------------------------------------------------------------------
// Node controller

void TKRBBTreeNodeController::ChildRange(const std::uint8_t* key, std::uint8_t kind, std::int32_t& lo, std::int32_t& hi) {
  // Gives the children lo to hi that can hold a match, though some of them may turn out to have
  // none. Separator i is a lower bound for child i, and child i - 1 may still end in keys equal to
  // it.
  std::int32_t n = page_.EntryCount();
  lo = 0;
  hi = n - 1;
  if (!key || kind == bskNone) return;
  std::uint8_t status;
  std::int32_t first = page_.BinarySearch(key, 1, bsmFirstEqual, status);
  bool found = status == bsFound;
  std::int32_t last = found ? page_.BinarySearch(key, 1, bsmLastEqual, status) : first;
  // Not found: `first` is the insertion point.
  switch (kind) {
    case bskEqual:
      if (found) {
        // With separators 20, 20, 40 at entries 1 to 3 and key 20, first is 1 and last is 2:
        // children 0 to 2, as child 0 may end in 20. Key 30 is not found, first is 3, and child 2
        // alone remains.
        lo = first - 1;
        hi = last;
      } else {
        lo = hi = first - 1;
      }
      break;
    case bskLess:
      lo = 0;
      hi = first - 1;
      break;
    case bskGreater:
      // Children before `last` end no higher than its separator, which equals the key, so greater
      // keys begin in child `last` at the earliest.
      lo = found ? last : first - 1;
      hi = n - 1;
      break;
    case bskLessOrEqual:
      lo = 0;
      hi = found ? last : first - 1;
      break;
    case bskGreaterOrEqual:
      lo = first - 1;
      hi = n - 1;
      break;
    default:
      break;
  }
  // An empty node gives first = 0 and so a lo of -1. With hi at -1 too, raising lo to 0 makes the
  // range empty, and the callers' loops do not run.
  if (lo < 0) lo = 0;
}

[[gnu::hot]] void TKRBBTreeNodeController::Locate(std::int32_t session_id, const std::uint8_t* key,
                                                  const std::uint8_t* id,
                                                  TKRBBTreeInsertPlace& place) {
  std::uint8_t status;
  std::int32_t n = page_.EntryCount();
  const TKRBBTreeKeyRef& kr = page_.KeyRef();
  // A number key: the separator above it found without a branch on each comparison. An equal
  // separator is taken as the general search meets it, so that the way down stays the same.
  const bool number = n > 0 && kr.IsIntegerKeyWithoutNull(key);
  std::int32_t i = number ? BTreeNodeIntegerEntryNotBelow(page_.GetData(), n, 1, kr.IsSingleInt32(), key, status)
                          : page_.BinarySearch(key, 1, bsmAnyEqual, status);
  if (number && status == bsFound) i = page_.BinarySearch(key, 1, bsmAnyEqual, status);
  if (status == bsFound) {
    // Stays set for the levels below, where NoteBounds is then skipped: a separator equal to the
    // key is no strict bound.
    place.SeparatorEqual = true;
    // Equal keys may span several children: the one that holds the record ID's place.
    if (id) i = ChildFor(session_id, key, id, place.SeparatorEqual);
  } else {
    // Separator i is the first one above the key, so the child before it has the range. Separators
    // 10, 20, 30 at entries 1 to 3 and key 25 give i = 3 and then child 2.
    i = i - 1;
  }
  // Catches, among others, a node without entries, where i is -1, before a child number is read
  // from it.
  if (i < 0 || i >= n)
    throw EKRBException::CreateFmt("Index integrity violated. PageNo=%d EntryNo=%d", {page_.GetPageNo(), i}, 20029);
  if (!place.SeparatorEqual && place.NoteBounds) NoteBounds(i, place);
  // Added before going down, so that the items stand in level order and a later split finds the
  // parent one item up.
  place.Path.AddItem(page_.GetPageNo(), i, n);
  TKRBBTreePage child = page_.Index().GetPage(session_id, page_.ChildPage(i));
  child.Locate(session_id, key, id, place);
}

std::int32_t TKRBBTreeNodeController::ChildFor(std::int32_t session_id, const std::uint8_t* key,
                                               const std::uint8_t* id, bool& separator_equal) {
  std::uint8_t status;
  const TKRBBTreeKeyRef& kr = page_.KeyRef();
  const std::int32_t n = page_.EntryCount();
  // The first separator not below the key (the search without a branch for a number key).
  const std::int32_t first = n > 0 && kr.IsIntegerKeyWithoutNull(key)
                                 ? BTreeNodeIntegerEntryNotBelow(page_.GetData(), n, 1, kr.IsSingleInt32(), key, status)
                                 : page_.BinarySearch(key, 1, bsmFirstEqual, status);
  separator_equal = status == bsFound;
  // No separator equals the key: one child's range holds it.
  if (!separator_equal) return first - 1;
  const std::int32_t last = page_.BinarySearch(key, 1, bsmLastEqual, status);
  // Children first - 1 .. last may hold the key; each from `first` on starts at or above it.
  // Their first entries ascend when the run is in record ID order: the last child whose first
  // entry is not above (key, record ID) holds its place.
  TKRBBTreeIndex& index = page_.Index();
  const auto starts_above = [&](std::int32_t child) {
    // Goes down through first children to a leaf, as only there does a record ID stand beside the
    // key. The depth limit ends the walk when damaged links form a circle.
    std::int32_t page_no = page_.ChildPage(child);
    for (std::int32_t depth = 0;; ++depth) {
      if (depth > TKRBKeyPath::MaxLevels)
        throw EKRBException::CreateFmt("Index integrity violated. Circular links. PageNo=%d EntryNo=%d",
                                       {page_no, child}, 20032);
      TKRBBTreePage page = index.GetPage(session_id, page_no);
      if (page.EntryCount() == 0) return true;
      if (page.IsLeaf()) return page.CompareEntry(key, id, 0) < 0;
      page_no = page.ChildPage(0);
    }
  };
  // The child before `first` is the answer when no later one starts low enough. If children 3, 4
  // and 5 start with this key and record pages 10, 20 and 30, a record on page 25 takes 4, rejects
  // 5 and ends with 4.
  std::int32_t lo = first, hi = last, chosen = first - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (starts_above(mid)) {
      hi = mid - 1;
    } else {
      chosen = mid;
      lo = mid + 1;
    }
  }
  return chosen;
}

[[gnu::hot]] void TKRBBTreeNodeController::NoteBounds(std::int32_t child,
                                                      TKRBBTreeInsertPlace& place) {
  const TKRBBTreeKeyRef& kr = page_.KeyRef();
  const auto size = static_cast<std::size_t>(kr.KeySize);
  // Separator `child` is below the key and `child` + 1 above it (entry 0 has no key); a deeper
  // node's separators are kept only where they are tighter than those above.
  if (child >= 1) {
    const std::uint8_t* lower = page_.KeyAddr(child);
    if (!place.HasLower || kr.CompareKeysInline(lower, place.Lower.data()) > 0) {
      place.Lower.assign(lower, lower + size);
      place.HasLower = true;
    }
  }
  // The last child has no separator to its right, so an upper bound noted at a higher level stays
  // in force.
  if (child + 1 < page_.EntryCount()) {
    const std::uint8_t* upper = page_.KeyAddr(child + 1);
    if (!place.HasUpper || kr.CompareKeysInline(upper, place.Upper.data()) < 0) {
      place.Upper.assign(upper, upper + size);
      place.HasUpper = true;
    }
  }
}

bool TKRBBTreeNodeController::Delete(std::int32_t session_id, const std::uint8_t* key, TKRBKeyPath& path,
                                     const TKRBRecordID& id) {
  std::int32_t lo, hi;
  ChildRange(key, bskEqual, lo, hi);
  std::int32_t n = page_.EntryCount();
  for (std::int32_t i = lo; i <= hi && i < n; ++i) {
    path.AddItem(page_.GetPageNo(), i, n);
    TKRBBTreePage child = page_.Index().GetPage(session_id, page_.ChildPage(i));
    // Returns at once: merges below may have changed or freed this very page, and they have moved
    // the path's ItemNo.
    if (child.Delete(session_id, key, path, id)) return true;
    path.RemoveLastItem();
  }
  return false;
}

void TKRBBTreeNodeController::FreeAll(std::int32_t session_id) {
  if (page_.GetPageNo() == -1) return;
  // The children go first, since their page numbers are read from this page.
  for (std::int32_t i = 0; i < page_.EntryCount(); ++i) {
    TKRBBTreePage child = page_.Index().GetPage(session_id, page_.ChildPage(i));
    child.FreeAll(session_id);
  }
  page_.Index().FreePage(session_id, page_.GetPageNo());
}

void TKRBBTreeNodeController::CheckIntegrity(std::int32_t session_id, TKRBKeyPath& path) {
  TKRBBTreeIndex& index = page_.Index();
  const TKRBBTreeKeyRef& kr = page_.KeyRef();
  std::int32_t n = page_.EntryCount();
  std::int32_t page_no = page_.GetPageNo();
  auto fail = [&](const char* text, std::int32_t i, int code) {
    throw EKRBException::CreateFmt(text, {page_no, i}, code);
  };
  for (std::int32_t i = 0; i < n; ++i) {
    // A page already on the way down from the root would lead the check round in a circle.
    if (path.ContainsPage(page_no)) fail("Index integrity violated. Circular links. PageNo=%d EntryNo=%d", i, 20032);
    path.AddItem(page_no, i, n);
    TKRBBTreePage child = index.GetPage(session_id, page_.ChildPage(i));
    child.CheckHeader();
    // Neighbouring children must name each other. The outer links of the first and the last child
    // lead beyond this node and are not compared here.
    if (i > 0 && child.PriorPage() != page_.ChildPage(i - 1))
      fail("Index integrity violated. Invlaid leaf link. PageNo=%d EntryNo=%d", i, 20033);
    if (i < n - 1 && child.NextPage() != page_.ChildPage(i + 1))
      fail("Index integrity violated. Invlaid leaf link. PageNo=%d EntryNo=%d", i, 20034);
    child.CheckIntegrity(session_id, path);
    path.RemoveLastItem();
  }
  TKRBKeyBuffer probe(kr);
  for (std::int32_t i = 1; i <= n - 2; ++i) {
    if (kr.CompareKeys(page_.KeyAddr(i), page_.KeyAddr(i + 1)) > 0)
      fail("Index integrity violated. PageNo=%d EntryNo=%d", i, 20029);
    {
      TKRBBTreePage child = index.GetPage(session_id, page_.ChildPage(i - 1));
      child.GetLargestKey(session_id, probe.get());
      // An empty child leaves the probe as it was, with zeros or an earlier child's key, hence the
      // test of the count.
      if (child.EntryCount() > 0 && kr.CompareKeys(probe.get(), page_.KeyAddr(i)) > 0)
        fail("Index integrity violated. PageNo=%d EntryNo=%d", i, 20030);
    }
    {
      TKRBBTreePage child = index.GetPage(session_id, page_.ChildPage(i + 1));
      child.GetSmallestKey(session_id, probe.get());
      if (child.EntryCount() > 0 && kr.CompareKeys(probe.get(), page_.KeyAddr(i + 1)) < 0)
        fail("Index integrity violated. PageNo=%d EntryNo=%d", i, 20031);
    }
  }
}

bool TKRBBTreeNodeController::FindExact(std::int32_t session_id, const std::uint8_t* key, TKRBKeyPath& path,
                                        const TKRBRecordID& id) {
  std::int32_t lo, hi;
  ChildRange(key, bskEqual, lo, hi);
  std::int32_t n = page_.EntryCount();
  for (std::int32_t i = lo; i <= hi && i < n; ++i) {
    path.AddItem(page_.GetPageNo(), i, n);
    TKRBBTreePage child = page_.Index().GetPage(session_id, page_.ChildPage(i));
    if (child.FindExact(session_id, key, path, id)) return true;
    // A child that fails has removed what it added, so dropping one item restores the path for the
    // next try.
    path.RemoveLastItem();
  }
  return false;
}

bool TKRBBTreeNodeController::GoFirst(std::int32_t session_id, TKRBKeyPath& path) {
  std::int32_t n = page_.EntryCount();
  if (n == 0) return false;
  path.AddItem(page_.GetPageNo(), 0, n);
  TKRBBTreePage child = page_.Index().GetPage(session_id, page_.ChildPage(0));
  return child.GoFirst(session_id, path);
}

bool TKRBBTreeNodeController::GoLast(std::int32_t session_id, TKRBKeyPath& path) {
  std::int32_t n = page_.EntryCount();
  if (n == 0) return false;
  path.AddItem(page_.GetPageNo(), n - 1, n);
  TKRBBTreePage child = page_.Index().GetPage(session_id, page_.ChildPage(n - 1));
  return child.GoLast(session_id, path);
}

bool TKRBBTreeNodeController::Search(std::int32_t session_id, bool forward, TKRBKeyPath& path, std::uint8_t kind,
                                     const std::uint8_t* key) {
  std::int32_t lo, hi;
  ChildRange(key, kind, lo, hi);
  std::int32_t n = page_.EntryCount();
  if (hi >= n) hi = n - 1;
  for (std::int32_t k = 0; k <= hi - lo; ++k) {
    // Going backward the range is walked from hi down, so the first child to answer holds the last
    // match. More than one may be tried: for keys greater than 20, the first child of the range
    // may itself end at 20.
    std::int32_t i = forward ? lo + k : hi - k;
    path.AddItem(page_.GetPageNo(), i, n);
    TKRBBTreePage child = page_.Index().GetPage(session_id, page_.ChildPage(i));
    if (child.Search(session_id, forward, path, kind, key)) return true;
    path.RemoveLastItem();
  }
  return false;
}

void TKRBBTreeNodeController::GetSmallestKey(std::int32_t session_id, std::uint8_t* buffer) {
  if (page_.EntryCount() == 0) return;
  // Entry 0 of a node has no key to rely on, so the smallest one is fetched from the leftmost leaf
  // below.
  TKRBBTreePage child = page_.Index().GetPage(session_id, page_.ChildPage(0));
  child.GetSmallestKey(session_id, buffer);
}

void TKRBBTreeNodeController::GetLargestKey(std::int32_t session_id, std::uint8_t* buffer) {
  std::int32_t n = page_.EntryCount();
  if (n == 0) return;
  TKRBBTreePage child = page_.Index().GetPage(session_id, page_.ChildPage(n - 1));
  child.GetLargestKey(session_id, buffer);
}

void TKRBBTreeNodeController::InsertChild(std::int32_t session_id, const std::uint8_t* key, std::int32_t child_no,
                                          TKRBKeyPath& path) {
  std::int32_t n = page_.EntryCount();
  // Split has set path.ItemNo to this node's level, and the new child goes right behind the one
  // that was split. With 0 or 1 entries the position is simply the end.
  std::int32_t pos = n >= 2 ? path.At(path.ItemNo).EntryNo + 1 : n;
  std::uint8_t data[BTreeNodeDataSize];
  StoreLE32(data, child_no);
  page_.InsertEntry(key, data, pos);
  // InsertEntry lets a full page grow by one entry, so a split runs with the new child already in
  // its place.
  if (page_.IsOverfull()) SplitPage(session_id, path);
  else page_.SetDirty(true);
}

void TKRBBTreeNodeController::RemoveChild(std::int32_t session_id, TKRBKeyPath& path, bool merged_into_prior) {
  TKRBBTreeIndex& index = page_.Index();
  // The path's entry at this level is the child that merged away. Separators are repaired before
  // DeleteEntry below, while the entries they are copied from still stand at their old positions.
  std::int32_t level = path.ItemNo;
  std::int32_t e = path.At(level).EntryNo;
  std::int32_t n = page_.EntryCount();
  if (merged_into_prior) {
    // With a single entry there is no entry 1 to raise the separator to: this node empties
    // and merges away itself, and its own parent repairs the separator then.
    if (e == 0 && n >= 2) {
      for (std::int32_t up = level - 1; up >= 0; --up) {
        // The nearest level where the way down did not pass through entry 0 holds the separator to
        // the left of this subtree.
        if (path.At(up).EntryNo > 0) {
          TKRBBTreePage ancestor = index.GetPage(session_id, path.At(up).PageNo);
          ancestor.SetEntryKey(path.At(up).EntryNo, page_.KeyAddr(1));
          ancestor.SetDirty(true);
          break;
        }
      }
    }
  } else {
    // The next sibling has received smaller entries, so the separator before it must come down. It
    // is in this node unless the child was the last one; then it is at the nearest level with an
    // entry to the right of the path.
    std::int32_t up = level;
    while (up >= 0 && path.At(up).EntryNo >= path.At(up).EntryCount - 1) --up;
    if (up == level) {
      page_.SetEntryKey(e + 1, page_.KeyAddr(e));
    } else if (up >= 0) {
      const TKRBKeyPath::Item& item = path.At(up);
      TKRBBTreePage ancestor = index.GetPage(session_id, item.PageNo);
      if (e > 0) {
        // If e is 3 in a node of 4 entries and its parent was passed through entry 1 of 3, the
        // parent's separator 2 takes the key of entry 3.
        ancestor.SetEntryKey(item.EntryNo + 1, page_.KeyAddr(e));
        ancestor.SetDirty(true);
      } else {
        // A single-entry node has no real key in entry 0: the separator must come from the
        // merged child itself, whose entries are still in place (none moved: nothing to do).
        TKRBBTreePage child = index.GetPage(session_id, page_.ChildPage(0));
        if (child.EntryCount() > 0) {
          TKRBKeyBuffer smallest(page_.KeyRef());
          child.GetSmallestKey(session_id, smallest.get());
          ancestor.SetEntryKey(item.EntryNo + 1, smallest.get());
          ancestor.SetDirty(true);
        }
      }
    }
  }
  page_.DeleteEntry(e);
  // Losing a child can leave this node underfull too, so merging may go on upward, until a node
  // has enough entries, finds no sibling with room, or is the root.
  if (!page_.IsUnderfull()) {
    page_.SetDirty(true);
  } else if (!TryMerge(session_id, path)) {
    page_.SetDirty(true);
  }
}

}  // namespace krb

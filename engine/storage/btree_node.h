// B-tree node pages: the page view over one taken page and the leaf and node controllers that
// carry out searches, inserts with splits, deletes with merges and the integrity check.
//
// Node layout, at the start of the page's data area (byte 0 of a memory or temporary page,
// behind the 40-byte page header on disk), little-endian; the names are the offsets below:
//   OFFSET  SIZE  MEANING
//   0       1     IsRoot: 1 on the root page                                   kNodeIsRoot
//   1       1     IsLeaf: 1 on leaf pages, 0 on inner node pages               kNodeIsLeaf
//   2       4     int32 PriorPage: left neighbour on the same level, -1 none   kNodePriorPage
//   6       4     int32 NextPage: right neighbour on the same level, -1 none   kNodeNextPage
//   10      1     flag: 1 when a root leaf is created, 0 when a header is      kNodeRootLeafFlag
//                 cleared; not read
//   11      1     HasRecordIDs: written 0; when set every entry is 6 bytes     kNodeHasRecordIDs
//                 longer
//   12      2     uint16 KeySize                                               kNodeKeySize
//   14      2     uint16 EntryCount                                            kNodeEntryCount
//   16      2     uint16 ExtraSize: written 0; entries start at 18 + ExtraSize kNodeExtraSize
// Entries in ascending key order (equal keys placed by this code in ascending record ID order,
// see below), EntrySize = KeySize + DataSize (+ 6 with HasRecordIDs):
//   leaf: key, then the record ID (int32 page, uint16 item)      DataSize 6
//   node: key, then the child's page number (int32)              DataSize 4
// Node entry i >= 1 separates its children: nothing under child i is less than key i and
// nothing under child i-1 is greater. Entry 0's key is never compared while searching.
//
// Equal keys: inserts place an entry among equal keys by its record ID (page number, then item
// number), so that a run of equal keys that this code built is in record ID order and the entry
// of one record is found by a search of (key, record ID). Files written before may hold runs in
// another order (an entry went where a key-only search first met an equal key): the check below
// does not ask for the order, and the search for one record's entry falls back to walking the
// run when the ordered search misses it.
//
// Tree invariants: all leaves on one level; PriorPage / NextPage chain each level in key
// order; the root keeps its page number and the tree never loses height; a page other than
// the root is never left without entries (an emptied page always merges away).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/coding.h"
#include "engine/foundation/containers.h"
#include "engine/storage/btree_key.h"
#include "engine/storage/page.h"

namespace krb {

class TKRBBTreeIndex;
class TKRBBTreePage;

inline constexpr std::int32_t BTreeNodeHeaderSize = 18;
inline constexpr std::int32_t BTreeNodeDataSize = 4;
inline constexpr std::int32_t BTreeLeafDataSize = 6;
inline constexpr std::int32_t BTreeRecordIDSize = 6;

// Offsets of the node header fields (the table above).
inline constexpr std::int32_t kNodeIsRoot = 0;
inline constexpr std::int32_t kNodeIsLeaf = 1;
inline constexpr std::int32_t kNodePriorPage = 2;
inline constexpr std::int32_t kNodeNextPage = 6;
inline constexpr std::int32_t kNodeRootLeafFlag = 10;
inline constexpr std::int32_t kNodeHasRecordIDs = 11;
inline constexpr std::int32_t kNodeKeySize = 12;
inline constexpr std::int32_t kNodeEntryCount = 14;
inline constexpr std::int32_t kNodeExtraSize = 16;

// The one check of a node header read from storage: whether the header at `d` can describe
// a node of an index with keys of `key_size` bytes whose entries fit the `room` bytes of the
// page's data area. Everything else derives entry addresses from these fields.
inline bool BTreeNodeHeaderFits(const std::uint8_t* d, std::int64_t room, std::int32_t key_size) {
  const std::int32_t stored_key_size = LoadLE16(d + kNodeKeySize);
  const std::int64_t count = LoadLE16(d + kNodeEntryCount);
  const std::int64_t entry = stored_key_size + (d[kNodeIsLeaf] ? BTreeLeafDataSize : BTreeNodeDataSize) +
                             (d[kNodeHasRecordIDs] ? BTreeRecordIDSize : 0);
  return stored_key_size == key_size && BTreeNodeHeaderSize + LoadLE16(d + kNodeExtraSize) + count * entry <= room;
}
// Raises 20028 for a node whose header does not fit.
[[noreturn]] void RaiseNodeHeaderDamaged(std::int32_t page_no, std::int32_t entry_count);

// The node header fields of a page's data area `node` (the table above), for a search that
// reads the page without a view on it.
inline std::int32_t BTreeNodeEntryCount(const std::uint8_t* node) { return LoadLE16(node + kNodeEntryCount); }
inline bool BTreeNodeIsLeaf(const std::uint8_t* node) { return node[kNodeIsLeaf] != 0; }
inline std::int32_t BTreeNodeEntrySize(const std::uint8_t* node) {
  return LoadLE16(node + kNodeKeySize) + (node[kNodeIsLeaf] ? BTreeLeafDataSize : BTreeNodeDataSize) +
         (node[kNodeHasRecordIDs] ? BTreeRecordIDSize : 0);
}
inline const std::uint8_t* BTreeNodeEntryAddr(const std::uint8_t* node, std::int32_t i) {
  return node + BTreeNodeHeaderSize + LoadLE16(node + kNodeExtraSize) + i * BTreeNodeEntrySize(node);
}

// Search kinds, in key order (for a descending column "greater" means later in the index).
enum : std::uint8_t { bskNone = 0, bskEqual = 1, bskLess = 2, bskGreater = 3, bskLessOrEqual = 4, bskGreaterOrEqual = 5 };

// BinarySearch statuses and modes.
enum : std::uint8_t { bsFound = 1, bsNotFound = 2, bsEmpty = 5 };
enum : std::uint8_t { bsmFirstEqual = 0, bsmLastEqual = 1, bsmAnyEqual = 2 };

// The search of a node's keys (TKRBBTreePage::BinarySearch) on the data area `node` of a page.
std::int32_t BTreeNodeBinarySearch(const std::uint8_t* node, const TKRBBTreeKeyRef& kr, const std::uint8_t* key,
                                   std::int32_t low, std::uint8_t mode, std::uint8_t& status);

// The first of a node's entries from `low` on that `below` (the entry's key orders before the
// key searched) does not hold for, found as BTreeNodeBinarySearch finds it but without a branch
// on each comparison.
template <typename Below>
[[gnu::always_inline]] inline std::int32_t BTreeNodeFirstEntryNotBelow(const std::uint8_t* node, std::int32_t n,
                                                                       std::int32_t low, Below below) {
  if (low >= n) return low;
  const std::int32_t entry_size = BTreeNodeEntrySize(node);
  const std::uint8_t* const entries = BTreeNodeEntryAddr(node, 0);
  const std::uint8_t* base = entries + static_cast<std::ptrdiff_t>(low) * entry_size;
  // Unsigned: the halving is a shift.
  for (auto count = static_cast<std::uint32_t>(n - low); count > 1;) {
    const std::uint32_t half = count / 2;
    const std::uint8_t* probe = base + static_cast<std::ptrdiff_t>(half) * entry_size;
    base = below(probe) ? probe : base;
    count -= half;
  }
  return static_cast<std::int32_t>((base - entries) / entry_size) + (below(base) ? 1 : 0);
}

// For a key without NULL of one ascending integer column (`single`: IsSingleInt32) or of two
// compared on both (IsInt32Pair): the first of the node's `n` entries from `low` on that is not
// below the key, and whether it equals the key (bsFound).
[[gnu::always_inline]] inline std::int32_t BTreeNodeIntegerEntryNotBelow(const std::uint8_t* node, std::int32_t n,
                                                                         std::int32_t low, bool single,
                                                                         const std::uint8_t* key, std::uint8_t& status) {
  // NULL sorts before every number, in each column.
  const std::int32_t v1 = LoadLE<std::int32_t>(key + 1);
  const auto at = [node](std::int32_t i) { return BTreeNodeEntryAddr(node, i); };
  std::int32_t i;
  bool equal;
  if (single) {
    i = BTreeNodeFirstEntryNotBelow(node, n, low, [v1](const std::uint8_t* e) {
      return (e[0] != 0) | (LoadLE<std::int32_t>(e + 1) < v1);
    });
    equal = i < n && LoadLE<std::int32_t>(at(i) + 1) == v1;
  } else {
    const std::int32_t v2 = LoadLE<std::int32_t>(key + 6);
    i = BTreeNodeFirstEntryNotBelow(node, n, low, [v1, v2](const std::uint8_t* e) {
      if (e[0] != 0) return true;
      const std::int32_t e1 = LoadLE<std::int32_t>(e + 1);
      return e1 < v1 || (e1 == v1 && (e[5] != 0 || LoadLE<std::int32_t>(e + 6) < v2));
    });
    equal = i < n && at(i)[5] == 0 && LoadLE<std::int32_t>(at(i) + 1) == v1 && LoadLE<std::int32_t>(at(i) + 6) == v2;
  }
  status = equal ? bsFound : bsNotFound;
  return i;
}

// Where an insert of a key goes: the way down from the root and the key's place in the leaf at its
// end. With a record ID, among equal keys the place of (key, record ID); without one (a test of a
// unique key), the child of an equal separator or else the one left of the key's place.
struct TKRBBTreeInsertPlace {
  TKRBKeyPath Path;  // the nodes above the leaf, as a split of the leaf needs them
  std::int32_t LeafPageNo = -1;
  std::int32_t LeafEntryCount = 0;
  std::int32_t Position = 0;
  bool KeyInLeaf = false;       // the leaf holds an equal key (at Position)
  bool SeparatorEqual = false;  // a node on the way has a separator equal to the key: equal
                                // keys may also lie left of the way
  // The tightest separators on the way below and above the key (when not SeparatorEqual): a
  // key strictly between them takes the same way down while the nodes on it are unchanged.
  bool HasLower = false;
  bool HasUpper = false;
  // Whether the way down notes those separators: only where a later insert may start from this
  // place (TKRBBTreeIndex::LocateKey says).
  bool NoteBounds = true;
  std::vector<std::uint8_t> Lower;
  std::vector<std::uint8_t> Upper;
  // Found from the index's last insert place (its bounds are there) instead of from the root.
  bool FromLastInsert = false;
  // The leaf found stays taken by the index (TKRBBTreeIndex::KeepLeaf) for the insert to come.
  bool KeepLeaf = false;
};

class TKRBBTreePageController {
 public:
  explicit TKRBBTreePageController(TKRBBTreePage& page) : page_(page) {}
  virtual ~TKRBBTreePageController() = default;

  // Fills `place` for the key from this page down.
  // `id`: the record ID (6 stored bytes) the entry will carry, or none.
  virtual void Locate(std::int32_t session_id, const std::uint8_t* key, const std::uint8_t* id,
                      TKRBBTreeInsertPlace& place) = 0;
  virtual bool Delete(std::int32_t session_id, const std::uint8_t* key, TKRBKeyPath& path, const TKRBRecordID& id) = 0;
  virtual void FreeAll(std::int32_t session_id) = 0;
  virtual void CheckIntegrity(std::int32_t session_id, TKRBKeyPath& path) = 0;
  virtual bool FindExact(std::int32_t session_id, const std::uint8_t* key, TKRBKeyPath& path, const TKRBRecordID& id) = 0;
  virtual bool GoFirst(std::int32_t session_id, TKRBKeyPath& path) = 0;
  virtual bool GoLast(std::int32_t session_id, TKRBKeyPath& path) = 0;
  virtual bool Search(std::int32_t session_id, bool forward, TKRBKeyPath& path, std::uint8_t kind, const std::uint8_t* key) = 0;
  virtual void GetSmallestKey(std::int32_t session_id, std::uint8_t* buffer) = 0;
  virtual void GetLargestKey(std::int32_t session_id, std::uint8_t* buffer) = 0;
  virtual void InsertChild(std::int32_t session_id, const std::uint8_t* key, std::int32_t child_no, TKRBKeyPath& path) = 0;
  virtual void RemoveChild(std::int32_t session_id, TKRBKeyPath& path, bool merged_into_prior) = 0;

 protected:
  void SplitPage(std::int32_t session_id, TKRBKeyPath& path);
  void SplitRoot(std::int32_t session_id);
  void Split(std::int32_t session_id, TKRBKeyPath& path);
  bool TryMerge(std::int32_t session_id, TKRBKeyPath& path);
  bool MergeWithSibling(std::int32_t session_id, TKRBKeyPath& path, std::int32_t sibling_no);
  void MergeIntoPrior(std::int32_t session_id, TKRBKeyPath& path, TKRBBTreePage& prior);
  void MergeIntoNext(std::int32_t session_id, TKRBKeyPath& path, TKRBBTreePage& next);

  TKRBBTreePage& page_;
};

class TKRBBTreeLeafController : public TKRBBTreePageController {
 public:
  using TKRBBTreePageController::TKRBBTreePageController;
  void Locate(std::int32_t session_id, const std::uint8_t* key, const std::uint8_t* id,
              TKRBBTreeInsertPlace& place) override;
  bool Delete(std::int32_t session_id, const std::uint8_t* key, TKRBKeyPath& path, const TKRBRecordID& id) override;
  void FreeAll(std::int32_t session_id) override;
  void CheckIntegrity(std::int32_t session_id, TKRBKeyPath& path) override;
  bool FindExact(std::int32_t session_id, const std::uint8_t* key, TKRBKeyPath& path, const TKRBRecordID& id) override;
  bool GoFirst(std::int32_t session_id, TKRBKeyPath& path) override;
  bool GoLast(std::int32_t session_id, TKRBKeyPath& path) override;
  bool Search(std::int32_t session_id, bool forward, TKRBKeyPath& path, std::uint8_t kind, const std::uint8_t* key) override;
  void GetSmallestKey(std::int32_t session_id, std::uint8_t* buffer) override;
  void GetLargestKey(std::int32_t session_id, std::uint8_t* buffer) override;
  void InsertChild(std::int32_t session_id, const std::uint8_t* key, std::int32_t child_no, TKRBKeyPath& path) override;
  void RemoveChild(std::int32_t session_id, TKRBKeyPath& path, bool merged_into_prior) override;

  // Inserts the entry at `position` of this leaf (found by Locate with `path` the nodes above
  // it) and splits the leaf when it is then overfull.
  void InsertAt(std::int32_t session_id, const std::uint8_t* key, TKRBKeyPath& path, const std::uint8_t* data,
                std::int32_t position);  // (defined after TKRBBTreePage)

  // The entry of exactly this record (key given: among the equal keys), or -1.
  std::int32_t FindEntry(const std::uint8_t* key, const TKRBRecordID& id);
  // Removes entry `i` (the path: the nodes above this leaf) and merges the leaf when it is then
  // underfull.
  void DeleteAt(std::int32_t session_id, TKRBKeyPath& path, std::int32_t i);

 private:
  // For the index's point search: the run of keys equal to `key` from `start`, found first.
  void NoteEqualRun(bool forward, std::int32_t start, const std::uint8_t* key);
};

class TKRBBTreeNodeController : public TKRBBTreePageController {
 public:
  using TKRBBTreePageController::TKRBBTreePageController;
  void Locate(std::int32_t session_id, const std::uint8_t* key, const std::uint8_t* id,
              TKRBBTreeInsertPlace& place) override;
  bool Delete(std::int32_t session_id, const std::uint8_t* key, TKRBKeyPath& path, const TKRBRecordID& id) override;
  void FreeAll(std::int32_t session_id) override;
  void CheckIntegrity(std::int32_t session_id, TKRBKeyPath& path) override;
  bool FindExact(std::int32_t session_id, const std::uint8_t* key, TKRBKeyPath& path, const TKRBRecordID& id) override;
  bool GoFirst(std::int32_t session_id, TKRBKeyPath& path) override;
  bool GoLast(std::int32_t session_id, TKRBKeyPath& path) override;
  bool Search(std::int32_t session_id, bool forward, TKRBKeyPath& path, std::uint8_t kind, const std::uint8_t* key) override;
  void GetSmallestKey(std::int32_t session_id, std::uint8_t* buffer) override;
  void GetLargestKey(std::int32_t session_id, std::uint8_t* buffer) override;
  void InsertChild(std::int32_t session_id, const std::uint8_t* key, std::int32_t child_no, TKRBKeyPath& path) override;
  void RemoveChild(std::int32_t session_id, TKRBKeyPath& path, bool merged_into_prior) override;

  // The children to visit for a search kind (no key: all).
  void ChildRange(const std::uint8_t* key, std::uint8_t kind, std::int32_t& lo, std::int32_t& hi);
  // The child whose range holds (key, record ID) when equal keys are in record ID order: among
  // the children that may hold the key, the last whose first entry is not above it. Sets
  // `separator_equal` when a separator equals the key.
  std::int32_t ChildFor(std::int32_t session_id, const std::uint8_t* key, const std::uint8_t* id,
                        bool& separator_equal);

 private:
  // For an insert's way down through `child`: the separators around it into `place`.
  void NoteBounds(std::int32_t child, TKRBBTreeInsertPlace& place);
};

// A taken page seen as a B-tree node. Created by the index's NewPage / GetPage; the page is
// given back to the page manager when the view is destroyed.
class TKRBBTreePage : public TKRBPageController {
 public:
  TKRBBTreePage(TKRBBTreeIndex& index, TKRBPagePtr page);
  // Takes over the other view's hold of its page: the other gives nothing back when destroyed.
  TKRBBTreePage(TKRBBTreePage&& other) noexcept;
  ~TKRBBTreePage() noexcept(false) override;
  TKRBBTreePage(const TKRBBTreePage&) = delete;
  TKRBBTreePage& operator=(const TKRBBTreePage&) = delete;

  TKRBBTreePageController& Controller() {
    return IsLeaf() ? static_cast<TKRBBTreePageController&>(leaf_) : static_cast<TKRBBTreePageController&>(node_);
  }

  // Dispatching operations.
  void Locate(std::int32_t s, const std::uint8_t* key, const std::uint8_t* id, TKRBBTreeInsertPlace& place) {
    Controller().Locate(s, key, id, place);
  }
  TKRBBTreeLeafController& Leaf() { return leaf_; }
  TKRBBTreeNodeController& Node() { return node_; }
  bool Delete(std::int32_t s, const std::uint8_t* key, TKRBKeyPath& path, const TKRBRecordID& id) { return Controller().Delete(s, key, path, id); }
  void FreeAll(std::int32_t s) { Controller().FreeAll(s); }
  void CheckIntegrity(std::int32_t s, TKRBKeyPath& path) { Controller().CheckIntegrity(s, path); }
  bool FindExact(std::int32_t s, const std::uint8_t* key, TKRBKeyPath& path, const TKRBRecordID& id) { return Controller().FindExact(s, key, path, id); }
  bool GoFirst(std::int32_t s, TKRBKeyPath& path) { return Controller().GoFirst(s, path); }
  bool GoLast(std::int32_t s, TKRBKeyPath& path) { return Controller().GoLast(s, path); }
  bool Search(std::int32_t s, bool forward, TKRBKeyPath& path, std::uint8_t kind, const std::uint8_t* key) {
    return EntryCount() == 0 ? false : Controller().Search(s, forward, path, kind, key);
  }
  void GetSmallestKey(std::int32_t s, std::uint8_t* buffer) { Controller().GetSmallestKey(s, buffer); }
  void GetLargestKey(std::int32_t s, std::uint8_t* buffer) { Controller().GetLargestKey(s, buffer); }
  void InsertChild(std::int32_t s, const std::uint8_t* key, std::int32_t child_no, TKRBKeyPath& path) { Controller().InsertChild(s, key, child_no, path); }
  void RemoveChild(std::int32_t s, TKRBKeyPath& path, bool merged_into_prior) { Controller().RemoveChild(s, path, merged_into_prior); }

  // Header fields.
  bool IsRoot() const { return D()[kNodeIsRoot] != 0; }
  // Every change marks the page dirty before its first byte: a change cut short by an error
  // (a split that finds no page) is dropped with the session's dirty pages at the rollback
  // instead of staying in the cache as if it were stored.
  void SetIsRoot(bool v) {
    SetDirty(true);
    D()[kNodeIsRoot] = v ? 1 : 0;
  }
  bool IsLeaf() const { return D()[kNodeIsLeaf] != 0; }
  void SetIsLeaf(bool v) {
    SetDirty(true);
    D()[kNodeIsLeaf] = v ? 1 : 0;
  }
  std::int32_t PriorPage() const { return LoadLEInt32(D() + kNodePriorPage); }
  void SetPriorPage(std::int32_t v) {
    SetDirty(true);
    StoreLE32(D() + kNodePriorPage, v);
  }
  std::int32_t NextPage() const { return LoadLEInt32(D() + kNodeNextPage); }
  void SetNextPage(std::int32_t v) {
    SetDirty(true);
    StoreLE32(D() + kNodeNextPage, v);
  }
  bool HasRecordIDs() const { return D()[kNodeHasRecordIDs] != 0; }
  std::int32_t KeySize() const { return LoadLE16(D() + kNodeKeySize); }
  std::int32_t EntryCount() const { return LoadLE16(D() + kNodeEntryCount); }
  void SetEntryCount(std::int32_t n);
  std::int32_t EntryStart() const { return BTreeNodeHeaderSize + LoadLE16(D() + kNodeExtraSize); }

  std::int32_t DataPartSize() const { return IsLeaf() ? BTreeLeafDataSize : BTreeNodeDataSize; }
  std::int32_t EntrySize() const { return KeySize() + DataPartSize() + (HasRecordIDs() ? BTreeRecordIDSize : 0); }
  // The room for entries: the page's data area.
  std::int32_t Capacity() const { return GetDataSize(); }
  std::uint8_t* EntryAddr(std::int32_t i) const { return D() + EntryStart() + i * EntrySize(); }
  std::uint8_t* KeyAddr(std::int32_t i) const { return EntryAddr(i); }
  std::uint8_t* DataAddr(std::int32_t i) const { return EntryAddr(i) + KeySize(); }
  std::int32_t ChildPage(std::int32_t i) const;
  TKRBRecordID EntryRecordID(std::int32_t i) const { return LoadRecordID(DataAddr(i)); }

  bool HasRoomForEntry() const { return (EntryCount() + 1) * EntrySize() + EntryStart() <= Capacity(); }
  bool IsOverfull() const { return EntryCount() * EntrySize() + EntryStart() > Capacity(); }
  bool IsUnderfull() const { return !IsRoot() && EntryCount() * EntrySize() < (Capacity() - EntryStart()) / 2; }
  bool CanMergeWith(const TKRBBTreePage& other) const;

  std::int32_t BinarySearch(const std::uint8_t* key, std::int32_t low, std::uint8_t mode, std::uint8_t& status) const;
  // Leaf entries: (key, record ID) against entry i (<0, 0, >0), and the first entry not below
  // (key, record ID) when the leaf's equal keys are in record ID order.
  int CompareEntry(const std::uint8_t* key, const std::uint8_t* id, std::int32_t i) const;
  std::int32_t EntryBound(const std::uint8_t* key, const std::uint8_t* id) const;
  void InsertEntry(const std::uint8_t* key, const std::uint8_t* data, std::int32_t pos);
  void DeleteEntry(std::int32_t pos);
  void ClearHeader();
  void InitRootLeaf();
  void CopyEntriesFrom(const TKRBBTreePage& source, std::int32_t start, std::int32_t n);
  void AppendEntriesFrom(const TKRBBTreePage& source, std::int32_t start, std::int32_t n);
  void PrependEntriesFrom(const TKRBBTreePage& source, std::int32_t start, std::int32_t n);
  void SetEntryKey(std::int32_t i, const std::uint8_t* key);
  // Raises 20028 when the header cannot describe this page (damaged or foreign page).
  void CheckHeader() const;

  TKRBBTreeIndex& Index() const { return index_; }
  TKRBBTreeKeyRef& KeyRef() const;

 private:
  std::uint8_t* D() const { return GetData(); }
  void EnsureRoom(std::int32_t entries);

  TKRBBTreeIndex& index_;
  TKRBBTreeLeafController leaf_;
  TKRBBTreeNodeController node_;
};

inline void TKRBBTreeLeafController::InsertAt(std::int32_t session_id, const std::uint8_t* key, TKRBKeyPath& path,
                                              const std::uint8_t* data, std::int32_t position) {
  page_.InsertEntry(key, data, position);
  if (page_.IsOverfull()) SplitPage(session_id, path);
  else page_.SetDirty(true);
}

}  // namespace krb

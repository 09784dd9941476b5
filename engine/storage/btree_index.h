// The B-tree index: one object per open index of a table. It keeps keys up to date as records
// are inserted, updated and deleted, navigates in key order, searches keys and key ranges for
// scan conditions, translates between record numbers and records, tests uniqueness and
// estimates how many keys a range holds. The tree and its pages are btree_node.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/storage/btree_key.h"
#include "engine/storage/btree_node.h"
#include "engine/storage/index_base.h"
#include "platform/rtl/threads.h"

namespace krb {

// The last position of each session, so that stepping through the index in key order walks
// the leaf chain instead of searching from the root. Cleared as a whole on every key change.
// Sessions reading the index under a shared hold of the table and a writer changing its keys
// reach the cache at once: it guards its entries itself.
class TKRBKeyPathCache {
 public:
  // A copy of the session's cached path (cleared first when Reset or for another record); a
  // session without an entry gets one with an empty path.
  TKRBKeyPath GetKeyPath(std::int32_t session_id, const TKRBRecordID& id, bool reset);
  // 11630 for a session without an entry.
  void StoreKeyPath(std::int32_t session_id, const TKRBRecordID& id, const TKRBKeyPath& path);
  void Clear(std::int32_t session_id);

 private:
  struct Entry {
    std::int32_t SessionID;
    TKRBRecordID RecordID;
    TKRBKeyPath Path;
  };
  rtl::CriticalSection mutex_;
  std::vector<Entry> entries_ GUARDED_BY(mutex_);
  // Whether entries_ may hold anything: a key change clears the cache, and most find it empty
  // without taking the mutex.
  std::atomic<bool> filled_{false};
};

class TKRBBTreeIndex : public TKRBIndex {
 public:
  explicit TKRBBTreeIndex(TKRBIndexHost* host);
  ~TKRBBTreeIndex() noexcept override;

  void ClearKeyPathCache(std::int32_t session_id) override;
  void Build(const TKRBIndexCursor& cursor, TKRBIndexDef& index_def) override;
  void FreePages(std::int32_t session_id) override;
  void Open(const TKRBIndexDef& index_def) override;
  void GetRecord(std::int32_t session_id, TKRBNavigationInfo& nav) override;
  bool FindPosition(std::int32_t session_id, const TKRBRecordID& id, TKRBKeyPath& path,
                    const std::uint8_t* record_buffer) override;
  std::int32_t ComparePositions(const TKRBKeyPath* path1, const TKRBKeyPath* path2) override;
  std::int64_t GetRecNo(std::int32_t session_id, const TKRBRecordID& id, const TKRBRecordSet* record_set,
                        const std::uint8_t* record_buffer) override;
  void SetRecNo(std::int32_t session_id, const TKRBRecordSet* record_set, TKRBRecordID& id,
                std::int64_t rec_no) override;
  void KeepFirstPerKey(std::int32_t session_id, TKRBRecordSet* record_set) override;
  bool FindKey(std::int32_t session_id, bool first, TKRBIndexSearchState* state, TKRBRecordID& id,
               const std::uint8_t* record_buffer, const TKRBScanSearchCondition* end_condition,
               const TKRBScanSearchCondition* start_condition, bool forward) override;
  bool FindKeysInLeaf(std::int32_t session_id, TKRBIndexSearchState& state, std::vector<TKRBRecordID>& ids) override;
  bool FindUniqueKey(std::int32_t session_id, const TKRBScanSearchCondition& condition, TKRBRecordID& id) override;
  std::int32_t CompareKeys(const std::uint8_t* buffer1, const std::uint8_t* buffer2,
                           std::int32_t column_count) override;
  std::int32_t GetSearchDirection(const TKRBScanSearchCondition& condition) override;
  std::int64_t CountKeysInRange(std::int32_t session_id, const TKRBScanSearchCondition* condition1,
                                const TKRBScanSearchCondition* condition2, std::int64_t record_count) override;
  bool KeyHasNull(const std::uint8_t* record_buffer) const override;
  bool KeyFieldsEqual(const std::uint8_t* buffer1, const std::uint8_t* buffer2) const override;
  bool IsKeyFree(std::int32_t session_id, const std::uint8_t* record_buffer) override;
  bool IsUniqueKept(std::int32_t session_id, const std::uint8_t* buffer1, const std::uint8_t* buffer2) override;
  void InsertKey(const TKRBIndexCursor& cursor) override;
  void DeleteKey(const TKRBIndexCursor& cursor) override;
  void UpdateKey(const TKRBIndexCursor& cursor) override;
  void DropKeptLeaf() override;
  // From the leaf search of a free-key test that asked for it (TKRBBTreeInsertPlace::KeepLeaf):
  // the view's hold of its leaf moves to the index, for the insert of the same key.
  void KeepLeaf(TKRBBTreePage& leaf) {
    if (!kept_leaf_ || &*kept_leaf_ != &leaf) TakeLeaf(leaf);
  }

  // Page access for the tree: the views give their page back when destroyed.
  TKRBBTreePage NewPage(std::int32_t session_id);
  TKRBBTreePage GetPage(std::int32_t session_id, std::int32_t page_no);
  void ReleasePage(TKRBBTreePage& page);
  void FreePage(std::int32_t session_id, std::int32_t page_no);

  // Position steps.
  bool GoFirst(std::int32_t session_id, TKRBKeyPath& path);
  bool GoLast(std::int32_t session_id, TKRBKeyPath& path);
  bool GoNext(std::int32_t session_id, TKRBKeyPath& path);
  bool GoPrior(std::int32_t session_id, TKRBKeyPath& path);
  TKRBRecordID ReadRecordID(std::int32_t session_id, const TKRBKeyPath& path);
  // ReadRecordID that also copies the entry's key into `key` (KeySize bytes).
  TKRBRecordID ReadEntry(std::int32_t session_id, const TKRBKeyPath& path, std::uint8_t* key);
  // A record read through an entry holds the entry's key in its columns, or 10999: a row page
  // zeroed or written over whose slots and counts still agree with the page maps (a table of
  // numbers only) reads as rows, which only the entry that led to them tells apart.
  void CheckRecordOfEntry(const std::uint8_t* entry_key, const TKRBRecordID& id, const std::uint8_t* record);

  // The tree's own integrity check (20028 - 20034).
  void CheckIntegrity(std::int32_t session_id);

  TKRBBTreeKeyRef& KeyRef() { return key_ref_; }

  // A point search's run of equal keys as the leaf that finds its start sees it: FindKey asks
  // for it before the search from the root, and the leaf search fills it in, so that the run's
  // end and the start's record ID need no second visit to that leaf.
  struct TKRBEqualRun {
    bool Wanted = false;
    bool Seen = false;
    std::int32_t PageNo = -1;
    std::int32_t Start = -1;
    std::int32_t End = -1;  // -1: the run may go on beyond the leaf
    TKRBRecordID StartID;
  };
  TKRBEqualRun& EqualRun() { return equal_run_; }
  std::int32_t RootPage() const { return index_def_ ? index_def_->RootPage.Get() : -1; }
  // Entries a page of this index holds at most (leaf, node).
  std::int32_t LeafCapacity() const;

 private:
  void PrepareKeyRef();
  // KeepLeaf for a leaf that is not the kept one: the kept one is given back first.
  void TakeLeaf(TKRBBTreePage& leaf);
  void CreateRoot(std::int32_t session_id, TKRBIndexDef* also);
  void InsertKeyFor(std::int32_t session_id, const std::uint8_t* record_buffer, const TKRBRecordID& id);
  // The key's insert place: at the last insert's leaf when the key falls strictly inside that
  // leaf's range, else from the root. `scope`: CurrentPlaceScope as the caller found it.
  // `id`: the stored record ID of the entry to insert, or none (a test of a unique key).
  void LocateKey(std::int32_t session_id, const std::uint8_t* key, const std::uint8_t* id, TKRBBTreeInsertPlace& place,
                 std::uint64_t scope);
  bool LocateAtLastInsert(std::int32_t session_id, const std::uint8_t* key, const std::uint8_t* id,
                          TKRBBTreeInsertPlace& place, std::uint64_t scope);
  // After an insert at `place`: the leaf stays the last insert's place when it took the entry
  // without a split (`leaf_kept`), else there is none.
  void NoteLastInsert(std::int32_t session_id, TKRBBTreeInsertPlace& place, bool leaf_kept, std::uint64_t scope);
  // The kept leaf when it is the leaf `page_no`, else none.
  TKRBBTreePage* KeptLeaf(std::int32_t page_no);
  // After an insert into `leaf` that stays the last insert's place, within a leaf hold: the leaf
  // stays taken for the next row's test or insert, which then does not take it again.
  void KeepInsertedLeaf(TKRBBTreePage& leaf, std::uint64_t scope);
  // Whether the remembered place is the one that the last free-key test found for the key of
  // `record_buffer`, the tree unchanged since (true for one insert only); its key is then the
  // record's.
  bool TakeRememberedPlace(std::int32_t session_id, const std::uint8_t* record_buffer, std::uint64_t scope);
  bool DeleteKeyFor(std::int32_t session_id, const std::uint8_t* key, const TKRBRecordID& id);
  // The path to the entry of (key, record ID) found by one descent that takes, where equal keys
  // span several children, the child that holds its place in record ID order. False when that
  // place does not hold it (equal keys in another order: the caller walks them).
  bool FindInOrder(std::int32_t session_id, const std::uint8_t* key, const TKRBRecordID& id, TKRBKeyPath& path);
  // For a point search (equal keys) from the start of its run: the run's other end as the
  // search from the root would find it, when the start's leaf holds it (no second descent),
  // and the start entry's record ID, both as the leaf search saw them.
  bool EqualRunEndsInLeaf(const TKRBKeyPath& start, TKRBKeyPath& end,
                          std::optional<TKRBRecordID>& start_id) const;
  bool SearchFromRoot(std::int32_t session_id, bool forward, TKRBKeyPath& path, const TKRBScanSearchCondition& c);
  // FindUniqueKey below the page: the first entry equal to the (built) key. `any_in_leaf`: the
  // key holds no NULL, so a leaf holds at most one entry equal to it and the plain search of the
  // leaf finds that one.
  bool FindEqualKeyFrom(std::int32_t session_id, std::int32_t page_no, const std::uint8_t* key, TKRBRecordID& id,
                        bool any_in_leaf);
  // FindUniqueKey for a key without NULL: one way down from the root under one hold of the page
  // manager's lock, each page given back before its child is taken, as long as no separator
  // equals the key (from such a node on, FindEqualKeyFrom).
  bool DescendToUniqueKey(std::int32_t session_id, const std::uint8_t* key, TKRBRecordID& id);
  // One page of that way: the key's entry found (`id`), none, the child to take next (`child`),
  // or the walk from this page on. 20028 for a page that cannot be a node of this index.
  enum class TKRBUniqueKeyStep : std::uint8_t { Found, Missing, Child, Walk };
  TKRBUniqueKeyStep UniqueKeyStep(const TKRBPage& page, const std::uint8_t* key, TKRBRecordID& id,
                                  std::int32_t& child) const;
  bool PositionStart(std::int32_t session_id, bool first, TKRBIndexSearchState& state, const TKRBRecordID& id,
                     const std::uint8_t* record_buffer, const TKRBScanSearchCondition* start_condition, bool forward);

  void CountLeafStep(std::int32_t& steps, std::int32_t page_no);

  TKRBBTreeKeyRef key_ref_;
  TKRBKeyPathCache key_path_cache_;
  std::int32_t held_pages_ = 0;  // page views alive: bounds the descent through damaged links
  bool skip_step_ = false;  // FindKey: the start entry is already the next record
  // Counts the changes of the tree, so that a remembered place is known to be current.
  std::uint64_t changes_ = 0;
  // A write tests a new key and then inserts it under the same hold of its table: the test's
  // way down to the key's place serves the insert, which does not search again (memory pages,
  // or a database file's pages within one locked write of the table: see PlaceScope).
  struct TKRBRememberedPlace {
    bool Valid = false;
    std::uint64_t Scope = 0;
    std::int32_t SessionID = 0;
    std::uint64_t Changes = 0;
    std::vector<std::uint8_t> Key;
    TKRBBTreeInsertPlace Place;
  };
  TKRBRememberedPlace remembered_;
  // The remembered place's leaf or the last insert's, still taken, within a leaf hold of the
  // table (HoldsLeaves).
  std::optional<TKRBBTreePage> kept_leaf_;
  // The leaf of the last insert, the way down to it and the separators around that way: rows
  // that come in key order go to the same leaf until it splits, without a search from the
  // root. Current while the tree has had no other change (Changes) in the same place scope.
  struct TKRBLastInsert {
    bool Valid = false;
    std::uint64_t Scope = 0;
    std::int32_t SessionID = 0;
    std::uint64_t Changes = 0;
    TKRBBTreeInsertPlace Place;
  };
  TKRBLastInsert last_insert_;
  // The place scope of the last insert (0: none yet).
  std::uint64_t insert_scope_ = 0;
  std::vector<std::uint8_t> insert_key_;
  // The scope in which a place found now stays current (0: none).
  std::uint64_t CurrentPlaceScope() const;
  // The page manager CurrentPlaceScope last looked at, and whether it keeps pages in memory.
  mutable const TKRBPageManager* scope_pages_ = nullptr;
  mutable bool scope_pages_in_memory_ = false;
  TKRBEqualRun equal_run_;
};

}  // namespace krb

// The abstract index of a table and the narrow interfaces through which an index reaches the
// table above it: the cursor whose record it indexes, the table's page manager, field
// definitions and records, and the cursor it reads the stored rows with when it is built.
// The table core implements these; tests use fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/containers.h"
#include "engine/foundation/metadata.h"
#include "engine/foundation/metadata_lists.h"
#include "engine/foundation/scan_conditions.h"
#include "engine/storage/btree_key.h"
#include "engine/storage/page_manager.h"

namespace krb {

// The request of every navigation step.
struct TKRBNavigationInfo {
  std::int32_t SessionID = 0;
  std::uint8_t Mode = 0;  // 0 current, 1 next, 2 prior
  std::int32_t IndexID = -1;
  TKRBRecordID RecordID;
  std::uint8_t* Buffer = nullptr;
  bool Bof = false;
  bool Eof = false;
  std::uint8_t Result = 0;  // 0 read, 1 Bof, 2 Eof, 3 not found
  // The table fields the read must fill (bit i: field i, as in a null bitmap); null: every one.
  // A record manager may leave a field outside it null when filling it costs a further read.
  const std::uint8_t* FieldsRead = nullptr;
};

enum : std::uint8_t { grmCurrent = 0, grmNext = 1, grmPrior = 2 };
enum : std::uint8_t { grrRead = 0, grrBOF = 1, grrEOF = 2, grrNotFound = 3 };

// What an index reads of the cursor whose record it maintains.
class TKRBIndexCursor {
 public:
  virtual ~TKRBIndexCursor() = default;
  virtual std::int32_t GetSessionID() const = 0;
  virtual const std::uint8_t* GetRecordBuffer() const = 0;
  // The record as it was before the edit (UpdateKey).
  virtual const std::uint8_t* GetOldRecordBuffer() const = 0;
  virtual TKRBRecordID GetRecordID() const = 0;
};

// An engine-internal cursor over a table's stored rows, placed before the first record.
class TKRBTableScanCursor : public TKRBIndexCursor {
 public:
  // Mode next or prior; 0 record read into the record buffer, 1 Bof, 2 Eof, 3 error.
  virtual std::uint8_t GetRecord(std::uint8_t mode) = 0;
};

// An ordered set of record IDs (a cursor's restriction).
class TKRBRecordSet {
 public:
  virtual ~TKRBRecordSet() = default;
  virtual bool IsBuilt() const = 0;
  virtual bool Contains(const TKRBRecordID& id) const = 0;
  virtual void Remove(const TKRBRecordID& id) = 0;
};

// Reports a page of the table whose contents contradict its header, the table's page maps,
// their counts or the table's index entries: the file is damaged there (10999, naming the table).
[[noreturn]] void RaiseDamagedTablePage(const std::string& table_name, std::int32_t page_no);

// The table side of an index (its index manager and table data).
class TKRBIndexHost {
 public:
  virtual ~TKRBIndexHost() = default;
  virtual TKRBPageManager& GetPageManager() = 0;
  // Nil when the table has no field definitions.
  virtual const TKRBFieldDefs* GetFieldDefs() const = 0;
  // The table's staleness test for cached pages (nil: always compare the change counter).
  virtual const TKRBPageRefreshTest* GetPageRefreshTest() { return nullptr; }
  // Reads the stored record into the buffer (the record manager's read of the current record).
  virtual void ReadRecord(std::int32_t session_id, const TKRBRecordID& id, std::uint8_t* buffer) = 0;
  // The record `id`, read through an index entry, does not hold that entry's key: the row or
  // the index is damaged (10999, naming the table and the row's page).
  [[noreturn]] virtual void RaiseRecordNotOfEntry(const TKRBRecordID& id) { RaiseDamagedTablePage("", id.PageNo); }
  // A cursor of the building cursor's session over the same table data, before the first record.
  virtual std::unique_ptr<TKRBTableScanCursor> AttachScanCursor(const TKRBIndexCursor& building_cursor) = 0;
  // Nonzero while the table's pages change only through this process's own writes (a database
  // file's table within one locked write); each such stretch has a number of its own. 0: pages
  // may change elsewhere at any time.
  virtual std::uint64_t PlaceScope() const { return 0; }
  // Whether a free-key test may keep the leaf it found taken for the insert that follows: only
  // within a hold whose end gives such leaves back (TKRBLeafHold).
  virtual bool HoldsLeaves() const { return false; }
};

// State of one running key search of a cursor; the paths are held inline, so a search on the
// stack takes no memory.
struct TKRBIndexSearchState {
  bool Forward = true;  // the direction of the first successful step
  bool Started = false;
  bool HasEnd = false;  // EndPath bounds the search
  TKRBKeyPath EndPath;
  TKRBKeyPath CurrentPath;
};

class TKRBIndex {
 public:
  explicit TKRBIndex(TKRBIndexHost* host) : host_(host) {}
  virtual ~TKRBIndex() = default;
  TKRBIndex(const TKRBIndex&) = delete;
  TKRBIndex& operator=(const TKRBIndex&) = delete;

  virtual void ClearKeyPathCache(std::int32_t session_id) = 0;
  virtual void Build(const TKRBIndexCursor& cursor, TKRBIndexDef& index_def);
  virtual void FreePages(std::int32_t session_id) = 0;
  virtual void Open(const TKRBIndexDef& index_def);
  virtual void GetRecord(std::int32_t session_id, TKRBNavigationInfo& nav) = 0;
  virtual std::unique_ptr<TKRBKeyPath> CreateKeyPath() { return std::make_unique<TKRBKeyPath>(); }
  virtual void FreeKeyPath(std::unique_ptr<TKRBKeyPath>& path) { path.reset(); }
  virtual bool FindPosition(std::int32_t session_id, const TKRBRecordID& id, TKRBKeyPath& path,
                            const std::uint8_t* record_buffer) = 0;
  virtual std::int32_t ComparePositions(const TKRBKeyPath* path1, const TKRBKeyPath* path2) = 0;
  virtual std::int64_t GetRecNo(std::int32_t session_id, const TKRBRecordID& id, const TKRBRecordSet* record_set,
                                const std::uint8_t* record_buffer) = 0;
  virtual void SetRecNo(std::int32_t session_id, const TKRBRecordSet* record_set, TKRBRecordID& id,
                        std::int64_t rec_no) = 0;
  virtual void KeepFirstPerKey(std::int32_t session_id, TKRBRecordSet* record_set) = 0;
  virtual std::unique_ptr<TKRBIndexSearchState> CreateSearchState() {
    return std::make_unique<TKRBIndexSearchState>();
  }
  virtual void FreeSearchState(std::unique_ptr<TKRBIndexSearchState>& state) { state.reset(); }
  virtual bool FindKey(std::int32_t session_id, bool first, TKRBIndexSearchState* state, TKRBRecordID& id,
                       const std::uint8_t* record_buffer, const TKRBScanSearchCondition* end_condition,
                       const TKRBScanSearchCondition* start_condition, bool forward) = 0;
  // The keys FindKey would find next, one call after another, of a started search (`state`
  // after a successful FindKey), as far as the leaf of the next one holds them: their record IDs
  // appended to `ids`. False, with nothing appended, when the search has found its last key.
  virtual bool FindKeysInLeaf(std::int32_t session_id, TKRBIndexSearchState& state,
                              std::vector<TKRBRecordID>& ids) = 0;
  // The record of the entry whose key equals the condition's over all the index's columns, for
  // a unique index (at most one such entry): one search from the root; false when there is none.
  virtual bool FindUniqueKey(std::int32_t session_id, const TKRBScanSearchCondition& condition, TKRBRecordID& id) = 0;
  virtual std::int32_t CompareKeys(const std::uint8_t* buffer1, const std::uint8_t* buffer2,
                                   std::int32_t column_count) = 0;
  virtual std::int32_t GetSearchDirection(const TKRBScanSearchCondition& condition) = 0;
  virtual std::int64_t CountKeysInRange(std::int32_t session_id, const TKRBScanSearchCondition* condition1,
                                        const TKRBScanSearchCondition* condition2, std::int64_t record_count) = 0;
  // Whether a column of the key `record_buffer` holds is NULL: such a key never collides in a
  // unique index (NULL equals no value, not even NULL); a primary key refuses NULL before.
  virtual bool KeyHasNull(const std::uint8_t* record_buffer) const = 0;
  // Whether the two records hold the same bytes in every column of the key (and the same
  // NULLs): then their keys are equal, and a change of the record leaves its key where it is.
  // False says nothing; the keys may still compare equal.
  virtual bool KeyFieldsEqual(const std::uint8_t* buffer1, const std::uint8_t* buffer2) const = 0;
  virtual bool IsKeyFree(std::int32_t session_id, const std::uint8_t* record_buffer) = 0;
  virtual bool IsUniqueKept(std::int32_t session_id, const std::uint8_t* buffer1, const std::uint8_t* buffer2) = 0;
  virtual void InsertKey(const TKRBIndexCursor& cursor) = 0;
  virtual void DeleteKey(const TKRBIndexCursor& cursor) = 0;
  virtual void UpdateKey(const TKRBIndexCursor& cursor) = 0;
  // Gives back a leaf that a free-key test kept for an insert that did not come.
  virtual void DropKeptLeaf() {}

  const TKRBIndexDef* GetIndexDef() const { return index_def_.get(); }
  TKRBIndexHost* GetHost() const { return host_; }

 protected:
  std::unique_ptr<TKRBIndexDef> index_def_;
  TKRBIndexHost* host_;
};

}  // namespace krb

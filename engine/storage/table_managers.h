// The four managers to which a table object delegates its schema: fields (defaults and
// autoinc values), indexes (definitions, open B-tree objects, keys in step with the rows),
// sequences (autoinc values per session) and constraints (binding, naming, checking).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/metadata_lists.h"
#include "engine/foundation/session.h"
#include "engine/storage/index_base.h"

namespace krb {

class TKRBTableData;
class TKRBDatabaseData;
class TKRBLocalCursor;

inline constexpr double TableFormatVersion = 4.97;

class TKRBBaseSequenceManager {
 public:
  explicit TKRBBaseSequenceManager(TKRBDatabaseData* database) : Database(database) {}
  virtual ~TKRBBaseSequenceManager() = default;

  // "Sequence #%d not found" (30013).
  virtual TKRBSequenceDef* GetSequence(std::int32_t object_id);
  // 30010 without the sequence; the value becomes the session's last value.
  virtual std::int64_t NextValue(TKRBBaseSession* session, std::int32_t object_id);
  // 30011 without the sequence; 30012 when the session has drawn none.
  virtual std::int64_t LastValue(TKRBBaseSession* session, std::int32_t object_id);
  std::string MakeSequenceName(bool is_autoinc, const std::string& field_name, const std::string& table_name) const;

  TKRBSequenceDefs Sequences;
  TKRBDatabaseData* Database;
};

class TKRBBaseFieldManager {
 public:
  TKRBBaseFieldManager(TKRBTableData* table, TKRBBaseSequenceManager* sequences)
      : Table(table), SequenceManager(sequences) {}
  virtual ~TKRBBaseFieldManager() = default;
  virtual void LoadFromStream(TKRBStream& stream);
  virtual void SaveToStream(TKRBStream& stream);
  // Defaults into the null fields of a freshly initialised buffer; with_autoinc draws the next
  // value of every autoinc field. A value that does not fit its field raises 30347.
  void ApplyDefaults(TKRBBaseSession* session, std::uint8_t* buffer, bool with_autoinc);

  TKRBFieldDefs FieldDefs;
  TKRBTableData* Table;
  TKRBBaseSequenceManager* SequenceManager;
  double FormatVersion = TableFormatVersion;
};

class TKRBBaseIndexManager : public TKRBIndexHost {
 public:
  explicit TKRBBaseIndexManager(TKRBTableData* table);
  ~TKRBBaseIndexManager() override;

  virtual void LoadFromStream(TKRBStream& stream);
  virtual void SaveToStream(TKRBStream& stream);
  virtual void SetIndexDefs(const TKRBIndexDefs& index_defs) { IndexDefs.Assign(index_defs); }

  // TKRBIndexHost
  TKRBPageManager& GetPageManager() override;
  const TKRBFieldDefs* GetFieldDefs() const override;
  // The table's IsPageRefreshNeeded.
  const TKRBPageRefreshTest* GetPageRefreshTest() override { return &refresh_test_; }
  void ReadRecord(std::int32_t session_id, const TKRBRecordID& id, std::uint8_t* buffer) override;
  [[noreturn]] void RaiseRecordNotOfEntry(const TKRBRecordID& id) override;
  std::unique_ptr<TKRBTableScanCursor> AttachScanCursor(const TKRBIndexCursor& building_cursor) override;
  std::uint64_t PlaceScope() const override { return place_scope_; }
  bool HoldsLeaves() const override { return holds_leaves_; }
  // The table's locked write begins (after its refresh) and ends: a place an index found in
  // between serves only writes in between.
  void OpenPlaceScope() { place_scope_ = ++place_scopes_; }
  void ClosePlaceScope() { place_scope_ = 0; }
  // A leaf hold (TKRBLeafHold) begins and ends; the end gives back every leaf still kept.
  void BeginLeafHold() { holds_leaves_ = true; }
  void EndLeafHold();

  std::int32_t FindIndexForFields(const std::vector<std::string>& field_names,
                                  const std::vector<std::string>& asc_desc,
                                  const std::vector<std::string>& case_list) const;
  void ClearKeyPathCaches(std::int32_t session_id);
  TKRBIndex* FindOpenIndex(std::int32_t object_id) const;
  TKRBIndex* GetIndex(std::int32_t object_id);
  void OpenIndex(std::int32_t object_id);
  void CloseIndex(std::int32_t object_id);
  std::int32_t AddIndex(TKRBLocalCursor& cursor, TKRBIndexDef& index_def);
  void BuildIndex(TKRBLocalCursor& cursor, TKRBIndexDef& index_def);
  void EmptyIndex(std::int32_t session_id, std::int32_t object_id);
  void DropIndex(std::int32_t session_id, std::int32_t object_id);
  void DropAllIndexes(std::int32_t session_id);
  void EmptyAllIndexes(std::int32_t session_id);
  void NavigateByIndex(std::int32_t session_id, TKRBNavigationInfo& nav);
  // Keys of every index for one record change. A failure part-way takes back the keys already
  // changed for this record, so no index is left out of step with the others.
  void InsertKeys(const TKRBIndexCursor& cursor);
  void UpdateKeys(const TKRBIndexCursor& cursor);
  // Reads the stored record into the cursor's current buffer first; nothing when it is gone.
  void DeleteKeys(TKRBLocalCursor& cursor);
  // The same for a buffer that holds the stored record whole, just read under the same hold of
  // the table (a bulk delete's walk): it is not read again.
  void DeleteKeysOfRead(const TKRBIndexCursor& cursor);
  // Over column_count columns (0: all; "Cannot find index by ID = %d" 11497 for an unknown ID).
  std::int32_t CompareKeys(std::int32_t object_id, const std::uint8_t* key1, const std::uint8_t* key2,
                           std::int32_t column_count);
  bool HasIndexes() const { return IndexDefs.GetCount() > 0; }

  TKRBTableData* Table;
  TKRBIndexDefs IndexDefs;
  // Called before each index takes its part of a key change (tests inject failures here).
  std::function<void(std::int32_t position)> BeforeKeyChange;

 private:
  void SyncRoot(std::int32_t position, TKRBIndex& index);
  // Applies `change` to every index in order; when one fails, `take_back` undoes it on the
  // indexes already changed, and the failure goes on to the caller.
  template <typename Change, typename TakeBack>
  void ChangeKeys(const Change& change, const TakeBack& take_back);
  // A unique or primary index built over rows with equal keys is refused (30320, 30319); keys
  // with a NULL column are not equal in a unique index.
  void RefuseDuplicates(std::int32_t session_id, TKRBIndex& index, const TKRBIndexDef& def);
  std::vector<std::unique_ptr<TKRBIndex>> open_;
  TKRBPageRefreshTest refresh_test_;
  std::uint64_t place_scope_ = 0;
  std::uint64_t place_scopes_ = 1;  // memory pages' places count as scope 1
  bool holds_leaves_ = false;
};

// One write of a record under the table's hold (a memory table's data lock, a database file's
// locked write): the free-key test of a unique index may keep the leaf it found taken, and the
// insert of the key then writes that leaf without taking it from the page manager again. The
// hold's end gives back a leaf no insert took (the row failed another check, or was refused).
class TKRBLeafHold {
 public:
  explicit TKRBLeafHold(TKRBBaseIndexManager* manager) : manager_(manager) {
    if (manager_ != nullptr) manager_->BeginLeafHold();
  }
  ~TKRBLeafHold() noexcept(false) {
    if (manager_ != nullptr) EndAtExit();
  }
  TKRBLeafHold(const TKRBLeafHold&) = delete;
  TKRBLeafHold& operator=(const TKRBLeafHold&) = delete;
  // Ends the hold before the destructor would.
  void End() {
    if (manager_ != nullptr) std::exchange(manager_, nullptr)->EndLeafHold();
  }

 private:
  void EndAtExit();
  TKRBBaseIndexManager* manager_;
};

class TKRBBaseConstraintManager {
 public:
  explicit TKRBBaseConstraintManager(TKRBTableData* table) : Table(table) {}
  virtual ~TKRBBaseConstraintManager() = default;

  void LoadFromStream(TKRBStream& stream);
  void SaveToStream(TKRBStream& stream) { ConstraintDefs.SaveToStream(stream); }
  void PrepareConstraint(TKRBConstraintDef& definition);
  bool PrepareAll();
  void NameUnnamedConstraints();
  void AddIndexConstraint(const TKRBIndexDef& index_def);
  bool DropIndexConstraint(std::int32_t index_object_id);
  TKRBConstraintDefForeignKeyAction* AddForeignKeyAction(const TKRBConstraintDefForeignKey& foreign_key,
                                                         const std::string& child_table_name,
                                                         std::int32_t child_table_id);
  void CheckConstraints(TKRBLocalCursor& cursor, std::int32_t session_id, bool skip_foreign_keys,
                        const TKRBRecordID& record_id, bool is_insert, const std::uint8_t* old_buffer,
                        const std::uint8_t* new_buffer);
  // Only the primary and unique key tests (repeated by the engines under the write lock).
  void CheckKeyConstraints(std::int32_t session_id, const TKRBRecordID& record_id, bool is_insert,
                           const std::uint8_t* old_buffer, const std::uint8_t* new_buffer);

  TKRBConstraintDefs ConstraintDefs;
  TKRBTableData* Table;
  bool NoConstraints = true;
};

}  // namespace krb

// TKRBDataSet: the engine's implementation of the platform dataset. It owns the cursor that
// reads one table (or a query's result), keeps the platform's record buffers in the engine's
// layout, maps bookmarks to record identifiers and raises the database component's record
// events around every insert, update and delete. TKRBTable derives from it.
//
// Record buffer (D = the cursor's record data size):
//   offset   size  content
//   0        D     null bitmap and field values, exactly as the cursor reads and writes them
//   D        6     record identifier: int32 page, uint16 item
//   D + 6    1     bookmark flag: 0 current, 1 before first, 2 after last, 3 inserted
//   D + 7    C     calculated area (the platform's calculated-fields size)
// A bookmark is the 6-byte record identifier (BookmarkSize 7, the seventh byte unused).
//
// Key buffer (D + 6): record data, a modified flag, an exclusive flag, an int32 field count
// (0 = every field of the current index).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/components/component_errors.h"
#include "engine/components/database_component.h"
#include "engine/foundation/cursor.h"
#include "platform/db/dataset.h"

namespace krb {

class TKRBLocalCursor;

// A BLOB value as the cursor reads it holds its terminator inside its size: afterwards the size
// is that of the content, with two zero bytes behind it.
void TrimBlobTerminator(TKRBVariant& value);

// Why a dataset holds its connection to the database (TKRBDataSet::SetConnectionFlag): while any
// flag is set the dataset stays connected. Flag 4 is not used.
enum TKRBConnectionFlag : int {
  cfOpen = 0,       // the dataset is open
  cfPrepare = 1,    // a query is prepared, or a temporary result table is there
  cfExecSQL = 2,    // a query runs a statement without a result
  cfStructure = 3,  // a table's structure is created, read, changed or deleted
  cfIndex = 5,      // an index of a table is added or deleted
};

class TKRBDataSet : public db::TDataSet, public TKRBCursorDataSet {
 public:
  TKRBDataSet();
  ~TKRBDataSet() override;

  // ---- properties ----
  const std::string& DatabaseName() const { return database_name_; }
  // "MEMORY" (or any registered in-memory database) sets InMemory.
  void SetDatabaseName(const std::string& value);
  const std::string& SessionName() const { return session_name_; }
  void SetSessionName(const std::string& value);
  // The name an automatically named session of the owner gives the dataset: taken at once, or,
  // by a dataset in use (open or holding its database), when it lets go of its database.
  void TakeSessionName(const std::string& value);
  bool InMemory() const { return in_memory_; }
  // True also names the database "MEMORY".
  void SetInMemory(bool value);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value) { read_only_ = value; }
  TKRBDatabase* Database() const { return database_; }
  // The form or data module the dataset is on (nullptr: none); a session of it with
  // AutoSessionName names the dataset's session.
  TKRBOwner* Owner() const { return owner_; }
  void SetOwner(TKRBOwner* owner);
  // The engine's format version text (FormatVersionText); setting it is ignored.
  std::string CurrentVersion() const;
  void SetCurrentVersion(const std::string&) {}
  TKRBCursor* Cursor() const { return cursor_; }
  // The dataset passed as Sender to the record events (a statement may put itself there).
  TKRBDataSet* EventSender = this;

  // ---- operations of the dataset family ----
  // Closes the dataset (the database component disconnects its datasets this way).
  virtual void Disconnect();
  // Flags (TKRBConnectionFlag): the first flag set connects through the session, the last one
  // cleared releases the database component.
  // An override acts only where the flag is the first one set or the last one cleared.
  virtual void SetConnectionFlag(int flag, bool value);
  bool HasConnectionFlag(int flag) const { return (connection_flags_ & (1u << flag)) != 0; }
  std::uint32_t ConnectionFlags() const { return connection_flags_; }
  // A new local cursor on the connected database; "Nil pointer occured" without one.
  std::unique_ptr<TKRBLocalCursor> CreateLocalCursor();
  // The record buffer of the current state, or nullptr.
  char* GetActiveRecordBuffer();
  // The record the cursor stands on ("Nil pointer occured" without a cursor).
  TKRBRecordID GetCurrentRecordID() const;
  std::int64_t RecordDataSize() const { return data_size_; }

  // ---- overrides of the platform's dataset ----
  void SetActive(bool value) override;
  void SetRecNo(int value) override;
  bool BookmarkValid(const db::TBookmark& bookmark) override;
  int CompareBookmarks(const db::TBookmark& a, const db::TBookmark& b) override;
  void ReadIndexDefs(TKRBCursor& cursor) override;
  // Locate and Lookup: by the cursor over the key fields (";"-separated); a failed search
  // leaves the current record where it was.
  bool Locate(std::string_view key_fields, const db::Variant& key_values, db::TLocateOptions options) override;
  db::Variant Lookup(std::string_view key_fields, const db::Variant& key_values,
                     std::string_view result_fields) override;
  // FindFirst, FindLast, FindNext, FindPrior: the next or prior record (from the ends with
  // `restart`) that passes the filter text, which an unfiltered dataset applies for the search.
  bool FindRecord(bool restart, bool go_forward) override;
  // Filters: a filter text goes to the cursor (the expression evaluator reads it); the
  // record-filter event runs for each candidate record, and an exception it raises fails the
  // read that asked for the record.
  void SetFilter(std::string text) override;
  void SetFiltered(bool value) override;
  void SetFilterOptions(db::TFilterOptions options) override;
  void SetOnFilterRecord(TFilterRecordEvent handler) override;

  // ---- BLOB fields ----
  // A stream over the field's BLOB; a mode other than read needs edit or insert state and a
  // dataset that is not read-only. A second writer of the same field is refused by the cursor.
  std::unique_ptr<db::TStream> CreateBlobStream(db::TField* field, db::TBlobStreamMode mode) override;
  TKRBStream* OpenBlobForField(const db::TField* field, db::TBlobStreamMode mode);
  void CloseBlob(const db::TField* field);

  // ---- engine-side access (the statements and operators) ----
  // Field `field_index` (0-based; visible fields, or all fields with `all_fields`) of the
  // active record. A BLOB's bytes come with two zero bytes after them that the size leaves out;
  // an empty BLOB reads as null.
  void GetFieldValue(TKRBVariant& value, int field_index, bool copy_data, bool all_fields);
  void SetFieldValue(TKRBVariant& value, int field_index, bool all_fields);
  void SetFilterExpression(TKRBExpression* expression);
  // Deletes every record the cursor shows. Without `resync` the records shown stay as they were
  // until the next First (for an internal table whose rows nobody reads afterwards).
  void DeleteAllRecords(bool resync = true);
  // Sets the fields to the values in every record the cursor shows; an integer value a field's
  // column cannot hold raises the field's range error first. `fields`, when the caller has found
  // them, are the fields of the names in their order.
  void UpdateAllRecords(const std::vector<std::string>& field_names,
                        const std::vector<TKRBVariant*>& values,
                        const db::TField* const* fields = nullptr);
  // The cursor's part of Edit and Post for the record the cursor stands on, with the errors
  // Edit and Post raise: a statement that changes rows one by one without record events works
  // on the cursor's own buffer and leaves the dataset's records as they were shown.
  void BeginCursorEdit();
  void PostCursorEdit();
  std::int32_t BeginRead();
  std::int32_t EndRead();
  // See TKRBCursor::SetPageCacheCapacity; TKRBPageCacheLimit sets and restores it.
  std::int32_t SetPageCacheCapacity(std::int32_t pages);

 protected:
  // The cursor to read; the base has none.
  virtual std::unique_ptr<TKRBCursor> CreateCursor() { return nullptr; }
  virtual void DestroyCursor();
  // Called at the end of opening (the table applies its master range).
  virtual void CheckMasterRange() {}
  TKRBDatabase* FindDatabase();
  // A database component of the dataset's alias that waits in the default session for the
  // dataset's session (named before that session existed) moves into it.
  void BindDatabaseToSession();
  // Index information of the named index of the cursor ("Cannot find index %s").
  void GetIndexInfo(const std::string& index_name);
  // GetIndexInfo of a named index of the open cursor.
  void ReadIndexFieldNos(const std::string& index_name);
  void SwitchToIndex(const std::string& index_name);
  bool ResetCursorRange();
  // SetConnectionFlag, where another flag holds the connection before and after without the
  // call: then only the flag changes.
  void ChangeConnectionFlag(int flag, bool value) {
    const auto bit = static_cast<std::uint16_t>(1u << flag);
    if ((connection_flags_ & ~bit) == 0) {
      SetConnectionFlag(flag, value);
      return;
    }
    connection_flags_ = value ? static_cast<std::uint16_t>(connection_flags_ | bit)
                              : static_cast<std::uint16_t>(connection_flags_ & ~bit);
  }
  // The cursor's search (cursor slot 42); a search that finds nothing, or fails, leaves the
  // cursor where it was.
  bool LocateOnCursor(const std::vector<std::string>& names, const std::vector<TKRBVariant*>& values,
                      const TKRBLocateOptions& options);
  void ReadDefsFromCursor(TKRBCursor& cursor);

  db::TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(db::TRecordBuffer& buffer) override;
  int GetRecordSize() const override;
  std::size_t KeptRecordBufferSize() const override;
  void OpenCursor(bool info_query) override;
  void CloseCursor() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return cursor_ != nullptr; }
  void InternalInitFieldDefs() override;
  db::TGetResult GetRecord(db::TRecordBuffer buffer, db::TGetMode mode, bool do_check) override;
  void InternalFirst() override;
  void InternalLast() override;
  void InitRecord(db::TRecordBuffer buffer) override;
  void InternalInitRecord(db::TRecordBuffer buffer) override;
  void ClearCalcFields(db::TRecordBuffer buffer) override;
  void GetBookmarkData(db::TRecordBuffer buffer, void* data) override;
  void SetBookmarkData(db::TRecordBuffer buffer, const void* data) override;
  db::TBookmarkFlag GetBookmarkFlag(db::TRecordBuffer buffer) override;
  void SetBookmarkFlag(db::TRecordBuffer buffer, db::TBookmarkFlag flag) override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalSetToRecord(db::TRecordBuffer buffer) override;
  void InternalEdit() override;
  void InternalCancel() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalAddRecord(db::TRecordBuffer buffer, bool append) override;
  void InternalRefresh() override;
  bool GetFieldData(const db::TField* field, void* buffer) override;
  void SetFieldData(db::TField* field, const void* buffer) override;
  bool GetCanModify() const override { return !read_only_; }
  int GetRecordCount() override;
  int GetRecNo() override;
  bool GetCurrentRecord(db::TRecordBuffer buffer) override;

  // Key buffers: lookup, range start, range end, current range start, current range end, save.
  enum KeyIndex { kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiSave };
  // The key buffers are made at the first use after an open (most opens never use them).
  char* KeyBuffer(int index) {
    if (key_buffers_.empty()) AllocKeyBuffers();
    return key_buffers_[static_cast<std::size_t>(index)].data();
  }
  void InitKeyBuffer(char* buffer);
  char* key_buffer_ = nullptr;  // the one edited in set-key state
  std::vector<std::uint16_t> index_field_nos_;
  std::int32_t index_field_count_ = 0;

  std::unique_ptr<TKRBCursor> owned_cursor_;
  TKRBCursor* cursor_ = nullptr;
  TKRBDatabase* database_ = nullptr;
  bool cursor_positioned_ = false;
  bool holds_posted_record_ = false;

 private:
  bool LocateRecord(std::string_view key_fields, const db::Variant& key_values, db::TLocateOptions options);
  void ApplyFilter();
  // The field definitions of the cursor's visible columns, made anew unless they describe them.
  void DescribeColumns(const TKRBCursor& cursor);
  void DoFilterRecord(bool& accept);
  // Copies the cursor's current record (its first bytes) into the spare buffer the dsFilter state reads.
  void FillSpareBuffer(std::int32_t bytes);
  void AllocKeyBuffers();
  void FreeKeyBuffers();
  void LoadCursorBuffer(const char* buffer);
  void CheckBulkOperation();
  // Runs `f` with the cursor's current buffer pointing at the active record buffer.
  template <typename F>
  void OnActiveRecord(F&& f);
  void PositionCursorOn(const char* buffer);
  const TKRBFieldDef& EngineField(int field_no) const;
  bool HasUpdateHandlers() const;
  bool HasInsertHandlers() const;
  bool HasDeleteHandlers() const;
  void FillFieldValues(TKRBArrayOfTKRBVariant& values);
  void ClearFieldValues(TKRBArrayOfTKRBVariant& values);
  std::string EventTableName() const;
  [[noreturn]] void EditError(const std::string& text) const;
  // Runs a cursor edit operation: what it raises becomes the platform's database error with
  // `raised_prefix` before the engine's text, a failed outcome (EditStatus) one with
  // `status_prefix` before EditErrorText; the outcome of a temporary result table raises its
  // component error.
  // A template, not a std::function: an UPDATE of many rows runs two of these a row.
  template <class Operation>
  void RunCursorEdit(const Operation& operation, const char* raised_prefix, const char* status_prefix,
                     std::int32_t temporary_status = 0,
                     TKRBComponentError temporary_error = TKRBComponentError::NilPointer);

  std::string database_name_;
  std::string session_name_;
  // Given by TakeSessionName while the dataset was in use; taken once it lets go of its database.
  std::optional<std::string> pending_session_name_;
  void TakePendingSessionName();
  // SetConnectionFlag where the flag is the first one set or the last one cleared.
  void ConnectOrLetGo(std::uint16_t bit, bool value);
  friend class TKRBOwner;
  TKRBOwner* owner_ = nullptr;
  bool in_memory_ = false;
  bool read_only_ = false;
  std::uint16_t connection_flags_ = 0;
  std::int32_t data_size_ = 0;
  std::vector<char> old_record_;
  std::vector<char> filter_buffer_;
  std::vector<std::vector<char>> key_buffers_;
  TKRBArrayOfTKRBVariant old_field_values_;
  TKRBArrayOfTKRBVariant new_field_values_;
  bool field_values_changed_ = false;
  // A value list was filled since the lists were last made empty.
  bool field_values_filled_ = false;
  // The advanced types of the columns the field definitions of that generation describe.
  std::vector<std::uint8_t> described_types_;
  std::uint32_t described_generation_ = 0;
};

// A walk that reads every row of a table once (a check of a whole file) keeps few of its pages:
// while the limit lives, the page cache of the table's storage holds at most `pages` pages, each
// page read given up again as the walk goes on instead of filling the cache with pages nobody
// reads again. The capacity before is set again when the limit ends, which must be before the
// dataset closes.
class TKRBPageCacheLimit {
 public:
  TKRBPageCacheLimit(TKRBDataSet& dataset, std::int32_t pages);
  ~TKRBPageCacheLimit();
  TKRBPageCacheLimit(const TKRBPageCacheLimit&) = delete;
  TKRBPageCacheLimit& operator=(const TKRBPageCacheLimit&) = delete;

 private:
  TKRBDataSet& dataset_;
  std::int32_t before_;
};

}  // namespace krb

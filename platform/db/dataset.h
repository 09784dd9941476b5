// TDataSet: the dataset interface that the engine's components implement and that the
// program's windows, grids and reports read and edit records through.
//
// A concrete dataset supplies the cursor through the protected hooks below (open and close
// the cursor, describe the columns, allocate record buffers, read the current, next or
// prior record into a buffer, position by bookmark, edit, post, cancel, delete). TDataSet
// drives them in a fixed order and keeps the platform's buffer window: BufferCount buffers
// (the most rows any attached grid shows, at least one) plus one spare, of which
// RecordCount are filled; ActiveRecord is the current row, CurrentRecord the buffer the
// cursor stands on (-1 when unknown).
//
// Invariants: 0 <= record_count_ <= buffer_count_; active_record_ < max(record_count_, 1);
// current_record_ is -1 or < record_count_; the buffers exist exactly while the cursor is open.
//
// A derived class must call Destroying() in its destructor: closing calls its hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database_error.h"
#include "platform/db/db_types.h"
#include "platform/db/field.h"
#include "platform/db/field_def.h"
#include "platform/db/variant.h"

namespace db {

class TDataSource;
class TDataLink;
class TStream;

using TRecordBuffer = char*;
// A bookmark's bytes (BookmarkSize of them); empty means none.
using TBookmark = std::vector<char>;

class TDataSet {
 public:
  using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
  using TDataSetErrorEvent = std::function<void(TDataSet&, EDatabaseError&, TDataAction&)>;
  using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;

  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // The component name that prefixes this dataset's error messages.
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Opening and closing.
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return state_ != dsInactive; }
  virtual void SetActive(bool value);
  TDataSetState State() const { return state_; }

  // Navigation.
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return active_record_ >= record_count_; }
  int RecordCount() { return GetRecordCount(); }
  int RecNo() { return GetRecNo(); }
  // Moves to the record of that number (1-based); the base has no record numbers.
  virtual void SetRecNo(int /*value*/) {}
  void Refresh();

  // Editing. Edit on an empty dataset inserts; Delete in insert state cancels.
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  bool Modified() const { return modified_; }
  bool CanModify() const { return GetCanModify(); }
  void CheckBrowseMode() {
    // Browsing with no source attached and controls enabled: nothing to post and no one to
    // tell, which is every step of a plain read loop.
    if (state_ == dsBrowse && data_sources_.empty() && disable_count_ == 0) return;
    CheckAndLeaveEditing();
  }
  void UpdateRecord();

  // Fields.
  TFields& Fields() { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  TField* FindField(std::string_view name) const { return fields_.FindField(name); }
  TField& FieldByName(std::string_view name) const { return fields_.FieldByName(name); }
  TFieldDefs& FieldDefs() { return field_defs_; }
  // Adds a persistent field (the dataset must be closed); raises on a duplicate name.
  TField& AddField(std::unique_ptr<TField> field);
  template <typename F, typename... Args>
  F& AddField(Args&&... args) {
    return static_cast<F&>(AddField(std::make_unique<F>(std::forward<Args>(args)...)));
  }

  // Bookmarks.
  int BookmarkSize() const { return bookmark_size_; }
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  virtual bool BookmarkValid(const TBookmark& bookmark);
  // -1, 0 or 1 by record order; an empty bookmark sorts after a valid one.
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);

  // Finding. Several key fields are separated by ";" and take a Variant::Array of values.
  virtual bool Locate(std::string_view key_fields, const Variant& key_values, TLocateOptions options);
  virtual Variant Lookup(std::string_view key_fields, const Variant& key_values, std::string_view result_fields);
  virtual bool FindRecord(bool restart, bool go_forward);
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool Found() const { return found_; }

  // Filtering.
  const std::string& Filter() const { return filter_text_; }
  virtual void SetFilter(std::string text);
  bool Filtered() const { return filtered_; }
  virtual void SetFiltered(bool value);
  TFilterOptions FilterOptions() const { return filter_options_; }
  virtual void SetFilterOptions(TFilterOptions options);
  const TFilterRecordEvent& OnFilterRecord() const { return on_filter_record_; }
  virtual void SetOnFilterRecord(TFilterRecordEvent handler);

  // Attached controls.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ != 0; }
  // Whether `source` leads, through master links, back to this dataset.
  bool IsLinkedTo(const TDataSource* source) const;
  // The master data source of a detail dataset.
  virtual TDataSource* GetDataSource() const { return nullptr; }
  bool IsDestroying() const { return destroying_; }

  // Field data: the layer's calls that TField uses; native false converts through DataConvert.
  // (A dataset that overrides the two-argument hooks hides these names in its own scope.)
  bool GetFieldData(const TField* field, void* buffer, bool native);
  void SetFieldData(TField* field, const void* buffer, bool native);
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);
  // Sends a data event to the attached data sources (info: a TField* for field events,
  // a distance for scroll events).
  void DataEvent(TDataEvent event, std::intptr_t info) {
    // Opening, closing and every read of a record send events: with no source attached and
    // controls enabled only field and property changes have something to do.
    if (data_sources_.empty() && disable_count_ == 0 && event != deFieldChange && event != dePropertyChange) return;
    SendDataEvent(event, info);
  }

  // Events.
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;
  bool AutoCalcFields = true;

 protected:
  // ---- hooks of a concrete dataset ----
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  virtual int GetRecordSize() const = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual void GetBookmarkData(TRecordBuffer buffer, void* data) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const void* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
  virtual void InternalGotoBookmark(const void* bookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalPost() = 0;
  virtual void InternalCancel() {}
  virtual void InternalDelete() = 0;
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  virtual void InternalRefresh() {}
  virtual void InternalHandleException();
  virtual bool GetFieldData(const TField* field, void* buffer) = 0;
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  virtual void DataConvert(const TField* field, const void* source, void* dest, bool to_native);
  virtual bool GetCanModify() const { return true; }
  virtual int GetRecordCount() { return -1; }
  virtual int GetRecNo() { return -1; }
  virtual bool GetCurrentRecord(TRecordBuffer /*buffer*/) { return false; }
  // The bytes of each record buffer when a closed dataset may keep its buffers for the next open
  // of the same size; 0: it gives them back at every close. A kept buffer comes back as the last
  // open left it, not zeroed as AllocRecordBuffer gives one: a dataset keeps buffers only when
  // it writes all of a buffer's bytes (GetRecord, InitRecord) before anything reads them; the
  // window reads only buffers that hold a record, the spare one is only written into.
  virtual std::size_t KeptRecordBufferSize() const { return 0; }

  // Opening and closing steps, in the platform's order (see dataset.cpp).
  virtual void OpenCursor(bool info_query);
  virtual void CloseCursor();
  virtual void InitRecord(TRecordBuffer buffer);
  virtual void ClearCalcFields(TRecordBuffer /*buffer*/) {}
  virtual void CalculateFields(TRecordBuffer buffer);
  void GetCalcFields(TRecordBuffer buffer);
  void InitFieldDefs();
  // True when it took back the fields kept by the last close, bound already to these definitions
  // (BindFields need not run for them).
  bool CreateFields();
  void DestroyFields() {
    // Gone from the dataset's fields as before; kept only for the next open to take back.
    kept_fields_as_made_ = fields_.Generation() == made_fields_generation_;
    fields_.TakeAll(kept_fields_);
  }
  void BindFields(bool binding) {
    if (binding) {
      BindFieldsToDefs();
      return;
    }
    calc_fields_size_ = 0;
    for (int i = 0; i < fields_.Count(); ++i) fields_[i].field_no_ = 0;
  }
  bool DefaultFields() const { return default_fields_; }
  int CalcFieldsSize() const { return calc_fields_size_; }
  void CheckRequiredFields();
  void FreeFieldBuffers();

  // Event raisers; derived datasets may add to them.
  virtual void DoBeforeOpen() { Fire(BeforeOpen); }
  virtual void DoAfterOpen() { Fire(AfterOpen); }
  virtual void DoBeforeClose() { Fire(BeforeClose); }
  virtual void DoAfterClose() { Fire(AfterClose); }
  virtual void DoBeforeInsert() { Fire(BeforeInsert); }
  virtual void DoAfterInsert() { Fire(AfterInsert); }
  virtual void DoBeforeEdit() { Fire(BeforeEdit); }
  virtual void DoAfterEdit() { Fire(AfterEdit); }
  virtual void DoBeforePost() { Fire(BeforePost); }
  virtual void DoAfterPost() { Fire(AfterPost); }
  virtual void DoBeforeCancel() { Fire(BeforeCancel); }
  virtual void DoAfterCancel() { Fire(AfterCancel); }
  virtual void DoBeforeDelete() { Fire(BeforeDelete); }
  virtual void DoAfterDelete() { Fire(AfterDelete); }
  virtual void DoBeforeScroll() { Fire(BeforeScroll); }
  virtual void DoAfterScroll() { Fire(AfterScroll); }
  virtual void DoBeforeRefresh() { Fire(BeforeRefresh); }
  virtual void DoAfterRefresh() { Fire(AfterRefresh); }
  virtual void DoOnNewRecord() { Fire(OnNewRecord); }
  virtual void DoOnCalcFields() { Fire(OnCalcFields); }

  // ---- the buffer window ----
  TRecordBuffer ActiveBuffer() const { return buffers_.empty() ? nullptr : buffers_[static_cast<size_t>(active_record_)]; }
  // The spare buffer after the window, for scratch reads.
  TRecordBuffer TempBuffer() const { return buffers_.empty() ? nullptr : buffers_.back(); }
  TRecordBuffer CalcBuffer() const { return calc_buffer_; }
  int BufferCount() const { return buffer_count_; }
  // Buffer `index` of the window (0 .. BufferCount; the last one is the spare).
  TRecordBuffer Buffer(int index) const { return buffers_.at(static_cast<size_t>(index)); }
  int WindowRecordCount() const { return record_count_; }
  int ActiveRecord() const { return active_record_; }
  int CurrentRecord() const { return current_record_; }
  void SetBookmarkSize(int size) { bookmark_size_ = size; }
  // Re-reads the window around the cursor's record (exact: it must exist; center: it
  // goes to the middle of the window).
  void Resync(TResyncMode mode);
  // Puts the cursor on the active record when it stands elsewhere.
  void UpdateCursorPos();
  // Tells the window that the cursor moved on its own.
  void CursorPosChanged() { current_record_ = -1; }
  void SetCurrentRecord(int index);
  void UpdateBufferCount();

  void SetState(TDataSetState value);
  TDataSetState SetTempState(TDataSetState value);
  void RestoreState(TDataSetState saved);
  void SetModified(bool value) { modified_ = value; }
  void CheckActive() const;
  void CheckAndLeaveEditing();
  void CheckInactive() const;
  void CheckCanModify() const;
  [[noreturn]] void Error(std::string_view message) const { DatabaseError(message, name_); }
  // Closes the dataset without its close events; the destructor of a concrete dataset calls it.
  void Destroying();

  std::string filter_text_;
  bool filtered_ = false;
  TFilterOptions filter_options_;
  TFilterRecordEvent on_filter_record_;
  bool found_ = false;

 private:
  friend class TDataSource;
  friend class TDataLink;
  friend class TFieldDefs;

  void Fire(const TDataSetNotifyEvent& handler) {
    if (handler) handler(*this);
  }
  void SendDataEvent(TDataEvent event, std::intptr_t info);
  void BindFieldsToDefs();
  // CreateFields where no kept field serves: new fields of the definitions.
  void MakeFields();
  void DoInternalOpen();
  void OpenCursorComplete();
  void SetBufferCount(int value);
  // The open's window of `count` buffers from the kept ones (as many), when they are of the size
  // the dataset's buffers have now; false (nothing done) when not.
  bool TakeKeptWindow(int count);
  // Reads the records of a new or grown window.
  void FillWindow();
  void FreeBuffers();
  // A buffer for the window: a kept one when there is one of `size` bytes, else a new one.
  TRecordBuffer TakeRecordBuffer(std::size_t size);
  void FreeKeptBuffers();
  void ClearBuffers();
  void ActivateBuffers();
  void MoveBuffer(int from, int to);
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  bool BookmarkAvailable();
  void BeginInsertAppend();
  void EndInsertAppend();
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& on_error);
  void AdjustFirstRecords(int delta);
  // Asserts the window's invariants (debug builds).
  void CheckWindow() const;

  std::string name_;
  TDataSetState state_ = dsInactive;
  bool modified_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool internal_open_complete_ = false;
  bool default_fields_ = false;
  bool destroying_ = false;
  int bookmark_size_ = 0;
  int calc_fields_size_ = 0;

  std::vector<TRecordBuffer> buffers_;  // buffer_count_ + 1 while open, else empty
  // The window's buffers of the last open, kept by the close (see KeptRecordBufferSize).
  std::vector<TRecordBuffer> kept_buffers_;
  std::size_t kept_buffer_size_ = 0;
  int buffer_count_ = 0;
  int record_count_ = 0;
  int active_record_ = 0;
  int current_record_ = -1;
  TRecordBuffer calc_buffer_ = nullptr;

  int disable_count_ = 0;
  TDataSetState disable_state_ = dsInactive;
  TDataEvent enable_event_ = deDataSetChange;
  std::vector<TDataSource*> data_sources_;

  TFields fields_;
  TFieldDefs field_defs_;
  // The default fields of the last open, kept by the close: the next open of the same
  // definitions takes them back unless a setting of theirs changed (a prepared query opened
  // for each run makes no fields).
  std::vector<std::unique_ptr<TField>> kept_fields_;
  // The generations of the definitions and of the field list when the default fields were last
  // made or taken back, and whether the kept fields are that list unchanged: then only their
  // settings can differ from what the same definitions make.
  std::uint32_t made_defs_generation_ = 0;
  std::uint32_t made_fields_generation_ = 0;
  bool kept_fields_as_made_ = false;
};

}  // namespace db

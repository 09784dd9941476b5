// The temporary database "TEMP": the engine's scratch tables (query results, sort copies).
// Rows are append-only and numbered 0, 1, 2, ... in insertion order: they fill memory up to
// MaxMemoryRecords, further rows go through a write buffer into a spill file. The memory rows
// lie in blocks that are never moved: block 0 holds MemAllocStep rows, block k >= 1 the next
// MemAllocStep * 2^(k-1) (the last one only up to MaxMemoryRecords), so the capacity doubles
// as the table grows without a row being copied. BLOB
// values of all rows are appended to one temporary stream of the table; index pages live in a
// temporary page manager. A table belongs to the cursor that made it and goes away with its
// last cursor.
//
// Record ID of a temporary record: its number R as a 48-bit little-endian value (low 32 bits in
// PageNo, high 16 in ItemNo).
//
// BLOB entry in the BLOB stream: int32 block count, int64 uncompressed size, int64 stored
// length L, then L bytes; a BLOB slot's first 8 bytes hold the entry's position.
//
// Saved form: field definitions; index definitions and the page manager's pages; the record
// store (int32 record size, int64 count, int32 buffer records, int32 buffer bytes, int32
// memory count, int32 memory capacity, int32 max memory records, int32 memory step, the memory
// records, int64 spill size and the spill file's bytes); int64 BLOB stream size and its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/foundation/temp_stream.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/record_manager.h"
#include "engine/storage/table_data.h"
#include "engine/storage/temp_page_manager.h"

namespace krb {

class TKRBTemporaryRecordManager : public TKRBBaseRecordManager {
 public:
  // memory_limit: bytes the memory block may take; below 0 a tenth of the available memory.
  // "Invalid record size = 0" (10124).
  TKRBTemporaryRecordManager(std::int32_t record_size, std::int32_t buffer_records, std::int32_t mem_alloc_step,
                             std::int64_t memory_limit = -1);
  ~TKRBTemporaryRecordManager() override;

  void EmptyTable(std::int32_t session_id) override;
  // Empties the store as EmptyTable does, but keeps the first memory block for the next rows when
  // it takes no more than kKeptFirstBlockBytes and the engine has no memory limit (a result table
  // emptied for the next run of its statement).
  void EmptyForMoreRows();
  static constexpr std::int64_t kKeptFirstBlockBytes = std::int64_t{64} << 10;
  bool InsertRecord(const std::uint8_t* buffer, TKRBRecordID& id, std::int32_t session_id) override;
  // Adds a row as InsertRecord does and hands back its place in memory for the caller to fill at
  // once (RecordSize bytes), `id` set; null, and nothing added, once the rows go to the spill
  // file or memory for them runs out.
  std::uint8_t* AppendInMemory(TKRBRecordID& id) {
    if (MemCount >= MaxMemoryRecords || RecordCount != MemCount) return nullptr;
    if (MemCount == MemCapacity && !AddMemBlockForAppend()) return nullptr;
    std::uint8_t* row = MemRecord(MemCount);
    ++MemCount;
    id = MakeID(RecordCount);
    ++RecordCount;
    return row;
  }
  // Takes back the row the last AppendInMemory gave (its caller could not fill it after all). What
  // was written of it is wiped: the room beyond the rows holds nothing (Empty wipes the rows only).
  void TakeBackLastAppend() {
    --MemCount;
    --RecordCount;
    std::memset(MemRecord(MemCount), 0, static_cast<std::size_t>(RecordSize));
  }
  bool RecordExists(const TKRBRecordID& id, std::int32_t session_id) override;
  void GetRecord(TKRBNavigationInfo& nav) override;
  std::int64_t GetRecNo(const TKRBRecordID& id, std::int32_t session_id) override;
  void LoadFromStream(TKRBStream& stream) override;
  void SaveToStream(TKRBStream& stream) override;

  static std::int64_t RecordNumber(const TKRBRecordID& id) {
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(id.PageNo)) |
           (static_cast<std::int64_t>(id.ItemNo) << 32);
  }
  static TKRBRecordID MakeID(std::int64_t r) {
    return TKRBRecordID{static_cast<std::int32_t>(static_cast<std::uint32_t>(r & 0xFFFFFFFF)),
                        static_cast<std::uint16_t>((r >> 32) & 0xFFFF)};
  }
  void ReadRecordAt(std::int64_t r, std::uint8_t* buffer);
  // Row r where it lies in memory; null for a row of the spill file or none.
  const std::uint8_t* MemoryRow(std::int64_t r) const { return r >= 0 && r < MemCount ? MemRecord(r) : nullptr; }
  // Memory row r (r < MemCount) to be written anew in place.
  std::uint8_t* MemoryRowToWrite(std::int64_t r) {
    return r < MemAllocStep ? mem_blocks_.front() + r * RecordSize : MemRecord(r);
  }
  // Writes memory row r (r < MemCount) anew.
  void OverwriteMemRecord(std::int64_t r, const std::uint8_t* buffer);
  // Puts the rows in the order `order` gives (row order[i] becomes row i) when all of them lie
  // in memory and `order` holds each row number once; false, nothing moved, otherwise.
  bool ReorderRows(std::span<const std::uint32_t> order);
  bool HasSpillFile() const { return spill_ != nullptr; }

  std::int32_t BufferRecords;
  std::int32_t BufferBytes;
  std::int32_t MemCount = 0;
  std::int32_t MemCapacity = 0;
  std::int32_t BufferedCount = 0;
  std::int32_t MaxMemoryRecords;
  std::int32_t MemAllocStep;

 private:
  void FlushBuffer();
  void Empty(bool keep_first_block);
  // Adds the next memory block (MemCapacity < MaxMemoryRecords).
  void AddMemBlock();
  // AddMemBlock for AppendInMemory: false, nothing added, where memory for it runs out.
  bool AddMemBlockForAppend();
  // The memory row r (r < MemCapacity).
  std::uint8_t* MemRecord(std::int64_t r) const {
    const auto offset = static_cast<std::uint64_t>(r - cached_first_);
    if (offset < cached_rows_) return cached_block_ + static_cast<std::int64_t>(offset) * RecordSize;
    return FindMemRecord(r);
  }
  // MemRecord of a row outside the block it found last; that block becomes the one found.
  std::uint8_t* FindMemRecord(std::int64_t r) const;
  // The block MemRecord found last: its first row, its count of rows (0: none) and its memory.
  // Rows are written and read mostly in order, many in one block; Empty forgets the block.
  mutable std::int64_t cached_first_ = 0;
  mutable std::uint64_t cached_rows_ = 0;
  mutable std::uint8_t* cached_block_ = nullptr;
  // Calls f(block, rows) for the blocks holding the first `count` memory rows, in order.
  template <typename F>
  void ForEachMemBlock(std::int64_t count, F f) const;
  std::vector<std::uint8_t*> mem_blocks_;
  std::uint8_t* spill_buffer_ = nullptr;
  std::unique_ptr<TKRBTempFileStream> spill_;
};

class TKRBTemporaryTableData final : public TKRBTableData {
 public:
  TKRBTemporaryTableData(TKRBDatabaseData* database, std::int64_t memory_limit);
  ~TKRBTemporaryTableData() override;

  TKRBPageManager* GetPageManager() override { return page_manager_.get(); }
  void CreateRecordManager() override;
  // Temporary tables belong to one cursor: nothing to lock.
  void LockData(bool) ACQUIRE(DataSync) NO_THREAD_SAFETY_ANALYSIS override {}
  void UnlockData() RELEASE(DataSync) NO_THREAD_SAFETY_ANALYSIS override {}
  void CreateTable(TKRBLocalCursor& cursor, TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs,
                   TKRBConstraintDefs& constraint_defs) override;
  void DeleteTable(TKRBBaseSession* session, bool cascade, bool force) override;
  // Emptied tables keep a BLOB stream, so BLOB values can be stored again afterwards.
  void EmptyTable(TKRBLocalCursor* cursor, bool ignore_actions) override;
  void OpenCursor(TKRBLocalCursor& cursor) override;
  void CloseCursor(TKRBLocalCursor& cursor) override;
  void AddIndex(TKRBIndexDef& index_def, TKRBLocalCursor& cursor) override;
  std::int64_t RecordIDToBookmark(const TKRBRecordID& id) override {
    return TKRBTemporaryRecordManager::RecordNumber(id);
  }
  TKRBRecordID BookmarkToRecordID(std::int64_t bookmark) override {
    return TKRBTemporaryRecordManager::MakeID(bookmark & 0xFFFFFFFFFFFFLL);
  }
  int CompareRecordIDs(const TKRBRecordID& a, const TKRBRecordID& b) override {
    const std::int64_t x = TKRBTemporaryRecordManager::RecordNumber(a);
    const std::int64_t y = TKRBTemporaryRecordManager::RecordNumber(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  TKRBLocalBLOBStream* OpenBlob(TKRBLocalCursor& cursor, bool new_value, bool read_existing,
                                std::int32_t field_no) override;
  void WriteBlob(TKRBLocalCursor& cursor, std::int32_t field_no, TKRBLocalBLOBStream& blob) override;
  void FreeBlob(std::uint8_t*, std::int32_t) override {}
  bool InsertRecord(TKRBLocalCursor& cursor) override;
  // A cursor that reads every row in row order (no index, filter or range) reads the row store
  // directly.
  std::int32_t GetRecord(TKRBLocalCursor& cursor, std::int32_t mode) override;
  // GetRecord(grmNext) of such a cursor where the next row lies in memory, the usual read of a
  // result: the row copied into the cursor's buffer and the cursor stood on it. False, nothing
  // done, where GetRecord reads the general way.
  bool ReadNextMemoryRow(TKRBLocalCursor& cursor) {
    if (cursor.Eof || cursor.IsRestricted() || cursor.HasIndex() || cursor.CurrentBuffer == nullptr || !RecordManager ||
        IndexManager == nullptr)
      return false;
    TKRBTemporaryRecordManager& records = Records();
    const std::int64_t r = cursor.Bof ? 0 : TKRBTemporaryRecordManager::RecordNumber(cursor.RecordID) + 1;
    const std::uint8_t* row = records.MemoryRow(r);
    if (row == nullptr) return false;
    std::memcpy(cursor.CurrentBuffer, row, static_cast<std::size_t>(records.RecordSize));
    cursor.RecordID = TKRBTemporaryRecordManager::MakeID(r);
    cursor.Bof = false;
    return true;
  }
  bool DeleteRecord(TKRBLocalCursor&) override { return false; }
  bool UpdateRecord(TKRBLocalCursor&) override { return false; }
  void DeleteRecords(TKRBLocalCursor& cursor) override;
  void SetPhysicalRecNo(TKRBLocalCursor& cursor, std::int64_t rec_no) override;
  std::int64_t GetPhysicalRecNo(TKRBLocalCursor& cursor) override;
  std::int64_t GetRecordCount() override;
  void SaveToStream(TKRBLocalCursor& cursor, TKRBStream& stream, std::uint8_t algorithm, std::uint8_t mode,
                    std::int32_t size_argument, bool allow_attached) override;
  void LoadFromStream(TKRBLocalCursor& cursor, TKRBStream& stream) override;

  TKRBTemporaryRecordManager& Records() { return static_cast<TKRBTemporaryRecordManager&>(*RecordManager); }
  // Gives the fields the names `name_of(0)` .. `name_of(count - 1)`, one per field in order (a
  // result table taken again for a statement whose columns are named otherwise); the table's
  // cursors show them at once. False, nothing renamed, for a table with indexes or another number
  // of names. The names are read where they stand: every statement with a result comes here.
  bool RenameFields(std::size_t count, const std::function<const std::string&(std::size_t)>& name_of);
  TKRBTemporaryStream* BlobStream() { return blob_stream_.get(); }

  std::int32_t BufferRecords = 10;
  std::int32_t MemAllocStep = 1000;
  std::int64_t MemoryLimit;

 private:
  std::unique_ptr<TKRBTemporaryStream> blob_stream_;
  std::unique_ptr<TKRBTemporaryPageManager> page_manager_;
};

// The table as a temporary table, or null; told by its type alone, as the class is final.
inline TKRBTemporaryTableData* AsTemporaryTableData(TKRBTableData* table) {
  return table != nullptr && typeid(*table) == typeid(TKRBTemporaryTableData) ? static_cast<TKRBTemporaryTableData*>(table)
                                                                              : nullptr;
}

// What the cursor's GetRecord(grmNext) does where it walks a temporary table's rows in memory
// (ReadNextMemoryRow), without the calls between: the row read into the cursor's buffer and
// marked there. For a dataset reading a result forward; false, nothing done, for any other
// cursor or read, which then goes the general way.
inline bool ReadNextTemporaryRow(TKRBLocalCursor& cursor) {
  if (!cursor.IsTemporaryTable()) return false;
  if (!static_cast<TKRBTemporaryTableData*>(cursor.Table())->ReadNextMemoryRow(cursor)) return false;
  cursor.MarkBuffer(kBookmarkCurrent);
  return true;
}

class TKRBTemporaryDatabaseData : public TKRBDatabaseData {
 public:
  TKRBTemporaryDatabaseData();
  // Sessions get their own IDs here too: -1 would read as "every session" to the page cache.
  void ConnectSession(TKRBBaseSession* session) override;
  TKRBTableData* CreateTableData(TKRBLocalCursor& cursor) override;
  // A loaded temporary table takes a name of its own as it is read.
  std::unique_ptr<TKRBTableData> CreateUnlistedTableData(TKRBLocalCursor& cursor) override;

  // Bytes the memory part of each new table may take (below 0: a tenth of the available
  // memory); injectable for tests.
  std::int64_t MemoryLimit = -1;
  std::int32_t LastSessionID = 0;
};

}  // namespace krb

// The abstract row store of one table. The disk, memory and temporary engines implement it;
// the table object calls nothing else to read and write rows. A record manager has no lock of
// its own: its table calls it under the table's data lock (a temporary table is its session's
// alone).
#pragma once

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/foundation/stream.h"
#include "engine/storage/index_base.h"

namespace krb {

class TKRBBaseRecordManager {
 public:
  explicit TKRBBaseRecordManager(std::int32_t record_size) : RecordSize(record_size) {}
  virtual ~TKRBBaseRecordManager() = default;
  TKRBBaseRecordManager(const TKRBBaseRecordManager&) = delete;
  TKRBBaseRecordManager& operator=(const TKRBBaseRecordManager&) = delete;

  virtual std::int64_t GetRecordCount() { return RecordCount; }
  virtual void EmptyTable(std::int32_t session_id) = 0;
  virtual bool InsertRecord(const std::uint8_t* buffer, TKRBRecordID& id, std::int32_t session_id) = 0;
  virtual bool UpdateRecord(std::uint8_t* /*buffer*/, const TKRBRecordID& /*id*/, std::int32_t /*session_id*/) {
    return false;
  }
  virtual bool DeleteRecord(TKRBRecordID& /*id*/, std::int32_t /*session_id*/) { return false; }
  virtual bool RecordExists(const TKRBRecordID& id, std::int32_t session_id) = 0;
  // Moves from BOF, EOF or nav.RecordID by nav.Mode and reads the record into nav.Buffer.
  virtual void GetRecord(TKRBNavigationInfo& nav) = 0;
  // A store whose rows lie in memory as records lends them: GetStoredRecord moves as GetRecord
  // does and answers where the record lies instead of copying it, or null when nav.Result is not
  // grrRead (it sets nav.Buffer to null). The bytes hold until the table's rows next change.
  virtual bool LendsStoredRecords() const { return false; }
  virtual const std::uint8_t* GetStoredRecord(TKRBNavigationInfo& /*nav*/) { return nullptr; }
  // Lends up to `max` records forward from nav (from the first when nav.Bof), as that many
  // GetStoredRecord calls with grmNext would: their places into `rows`, their IDs into `ids`,
  // nav left on the last one. The count, 0 at the end (nav.Result then tells why).
  virtual std::int32_t LendNextRecords(TKRBNavigationInfo& nav, const std::uint8_t** rows, TKRBRecordID* ids,
                                       std::int32_t max) {
    std::int32_t n = 0;
    while (n < max) {
      nav.Mode = grmNext;
      const std::uint8_t* row = GetStoredRecord(nav);
      if (nav.Result != grrRead) break;
      nav.Bof = nav.Eof = false;
      rows[n] = row;
      ids[n++] = nav.RecordID;
    }
    return n;
  }
  virtual std::int64_t GetRecNo(const TKRBRecordID& id, std::int32_t session_id) = 0;
  virtual void LoadFromStream(TKRBStream& /*stream*/) {}
  virtual void SaveToStream(TKRBStream& /*stream*/) {}
  virtual void AppendLoadedRecord(const std::uint8_t* /*buffer*/, std::int32_t& /*slot*/) {}

  std::int32_t RecordSize;
  std::int64_t RecordCount = 0;
  bool RepairRead = false;
};

}  // namespace krb

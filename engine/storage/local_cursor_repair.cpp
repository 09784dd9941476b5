// TKRBLocalCursor: rebuilding a damaged disk table from every record that can be read.
//
// The readable records are copied into a fresh table. Only when every record came across whole does
// the fresh table take the place of the old one; otherwise the old table stays in the file under
// a backup name (named in the log), the fresh one takes the table's name, and the answer is False.
#include <cstring>
#include <map>

#include "engine/foundation/containers.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/stream_utils.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/table_data.h"

namespace krb {

namespace {

struct RepairCopy {
  TKRBLocalCursor& from;
  TKRBLocalCursor& to;
  std::string& log;
  bool complete = true;
  std::int64_t copied = 0;
  // The largest value seen per autoincrement field that does not cycle (smallest when counting down).
  std::map<std::int32_t, std::int64_t> autoinc;

  void Log(const std::string& text) { log += text + kLineBreak; }

  void NoteAutoinc() {
    for (std::int32_t i = 0; i < from.FieldDefs.GetCount(); ++i) {
      const TKRBFieldDef& f = *from.FieldDefs.GetFieldDef(i);
      if (!f.IsAutoInc() || f.AutoincCycled) continue;
      TKRBVariant v;
      from.GetFieldValue(v, i, true, true);
      if (v.IsNull()) continue;
      const std::int64_t value = v.AsLargeInt();
      auto it = autoinc.find(i);
      if (it == autoinc.end()) autoinc[i] = value;
      else if (f.AutoincIncrement < 0 ? value < it->second : value > it->second) it->second = value;
    }
  }

  void CopyBlob(std::int32_t field_no) {
    TKRBStream* target = to.OpenTableFieldBlob(1, field_no, 0);
    try {
      TKRBStream* source = from.OpenTableFieldBlob(0, field_no, 1);
      const std::int64_t size = source != nullptr ? source->Size() : 0;
      std::string bytes(static_cast<std::size_t>(size), '\0');
      if (size > 0) {
        source->SetPosition(0);
        ReadStreamBuffer(bytes.data(), size, *source, 11167);
        target->Write(bytes.data(), size);
      }
    } catch (const rtl::Exception& e) {
      // An unreadable value is stored empty so that the rest of the record is kept, but the
      // value is lost: the original stays.
      target->SetSize(0);
      complete = false;
      Log("Error during table repairing. Cannot read BLOB field '" + from.FieldDefs.GetFieldDef(field_no)->Name() +
          "', table: " + from.TableName + kLineBreak + e.Message());
    }
    from.CloseTableFieldBlob(field_no);
    to.CloseTableFieldBlob(field_no);
  }

  void CopyCurrent() {
    std::memcpy(to.CurrentBuffer, from.CurrentBuffer, static_cast<std::size_t>(from.RecordDataSize));
    to.BeginInsert();
    try {
      for (std::int32_t i = 0; i < from.FieldDefs.GetCount(); ++i)
        if (IsBLOBBaseType(from.FieldDefs.GetFieldDef(i)->BaseType)) CopyBlob(i);
      to.PostRecord(true);
      if (to.Status != kEditOk) throw EKRBException(to.LastError, 11167);
      NoteAutoinc();
      ++copied;
    } catch (const rtl::Exception& e) {
      complete = false;
      Log("Error during table repairing. Cannot insert recird, table:" + from.TableName + kLineBreak + e.Message());
    }
    from.FreeBlobs(false);
    to.FreeBlobs(false);
  }

  [[noreturn]] void Unreadable(int code) {
    RaiseEngineError("Error during table repairing. Cannot get record, PageNo = %d, PageItemNo = %d, talbeName = ",
                     {from.RecordID.PageNo, from.RecordID.ItemNo}, code);
  }

  void Run() {
    bool forward_failed = false;
    bool forward_read_any = false;
    TKRBRecordID failed_at;
    try {
      from.SetBOF();
      for (;;) {
        const std::int32_t result = from.GetRecord(1);
        if (result == 2 || result == 1) break;
        if (result == 3) Unreadable(11167);
        forward_read_any = true;
        CopyCurrent();
      }
    } catch (const rtl::Exception& e) {
      forward_failed = true;
      complete = false;
      failed_at = from.RecordID;
      Log("Error during table repairing. Cannot get records from first, table: " + from.TableName + kLineBreak +
          e.Message());
    }
    if (!forward_failed) return;
    try {
      from.SetEOF();
      for (;;) {
        const std::int32_t result = from.GetRecord(2);
        if (result == 1 || result == 2) break;
        if (result == 3) Unreadable(11168);
        if (forward_read_any && from.RecordID == failed_at) break;
        CopyCurrent();
      }
    } catch (const rtl::Exception& e) {
      Log("Error during table repairing. Cannot get records from last, table: " + from.TableName + kLineBreak +
          e.Message());
    }
  }

  void SetAutoincValues() {
    if (copied == 0) return;
    for (const auto& [field_no, value] : autoinc) {
      try {
        to.SetLastAutoincValue(field_no, value);
      } catch (const rtl::Exception& e) {
        complete = false;
        Log(e.Message());
      }
    }
  }
};

bool TableExistsIn(TKRBLocalCursor& cursor, const std::string& name) {
  TKRBDatabaseData* db = cursor.GetDatabase();
  return db != nullptr && db->TableExists(name);
}

}  // namespace

bool TKRBLocalCursor::RepairTable(std::string& log, TKRBBaseSession* session) {
  if (InMemory || Temporary) return true;
  if (!Exclusive) RaiseEngineError("Error - table '%s' is not opened in exclusive mode", {TableName}, 11165);
  // The name is held from before the copy until the fresh table has it: between the copy and the
  // drop no other session opens the original (and writes what the drop would take with it), nor
  // puts a table under the name before the fresh one takes it.
  const TKRBTableHold hold(GetDatabase(), TableName, Session, IdentityHoldMode());
  try {
    OpenTable(nullptr, nullptr, nullptr);
    ReadTableMetadata();
  } catch (const rtl::Exception&) {
    return false;
  }

  TKRBLocalCursor fresh;
  fresh.Session = session != nullptr ? session : Session;
  fresh.Exclusive = true;
  do {
    fresh.TableName = MakeUniqueName(TableName + "_REPAIRED_");
  } while (TableExistsIn(fresh, fresh.TableName));
  try {
    TKRBFieldDefs fields;
    TKRBIndexDefs indexes;
    TKRBConstraintDefs constraints;
    fields.Assign(FieldDefs);
    indexes.Assign(IndexDefs);
    CopyConstraintDefs(ConstraintDefs, constraints);
    fresh.CreateTable(fields, indexes, constraints);
    fresh.OpenTable(nullptr, nullptr, nullptr);
    fresh.ReadTableMetadata();
  } catch (const rtl::Exception& e) {
    log += "Error - repair table failed. Cannot create new table: " + fresh.TableName + kLineBreak;
    (void)e;
    return false;
  }

  RepairCopy copy{*this, fresh, log, true, 0, {}};
  Repair = true;
  try {
    copy.Run();
  } catch (...) {
    Repair = false;
    throw;
  }
  Repair = false;

  const std::string name = TableName;
  fresh.CloseTable();
  CloseTable();
  // The sequences are set through a shared open: the table's own writer takes the table for that.
  try {
    fresh.Exclusive = false;
    fresh.OpenTable(nullptr, nullptr, nullptr);
    copy.SetAutoincValues();
    fresh.CloseTable();
  } catch (const rtl::Exception& e) {
    copy.complete = false;
    log += e.Message() + kLineBreak;
    fresh.CloseTable();
  }
  try {
    if (copy.complete) {
      DeleteTable(false);
    } else {
      // Something was lost: the original stays, out of the way, for whoever can read more of it.
      std::string backup;
      do {
        backup = MakeUniqueName(name + "_ORIGINAL_");
      } while (TableExistsIn(*this, backup));
      RenameTable(backup);
      log += "Error during table repairing. Not every record could be copied; the original table is kept as " +
             backup + kLineBreak;
    }
    fresh.RenameTable(name);
  } catch (const rtl::Exception& e) {
    log += "Error - repair table failed: " + e.Message() + kLineBreak;
    TableName = name;
    return false;
  }
  TableName = name;
  return copy.complete;
}

}  // namespace krb

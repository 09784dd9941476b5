// What the parts of the disk table (disk_table*.cpp) share: the scopes of one operation (the
// table's structure lock, the busy mark, the read bracket) and small helpers. Not for use outside
// engine/disk.
#pragma once

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

#include "engine/base/cleanup.h"
#include "engine/disk/disk_table.h"

namespace krb::disk_table_detail {

inline const char* ModeName(std::uint8_t type) {
  switch (type) {
    case ltIS: return "IS";
    case ltS: return "S";
    case ltIRW: return "IRW";
    case ltRW: return "RW";
    case ltX: return "X";
    default: return "?";
  }
}

using DataLock = TKRBTableDataLock;

class SCOPED_CAPABILITY StructureLock {
 public:
  explicit StructureLock(TKRBTableData& t) ACQUIRE(t.StructureSync) : t_(t) { t_.LockStructure(); }
  ~StructureLock() RELEASE() { t_.UnlockStructure(); }
  StructureLock(const StructureLock&) = delete;
  StructureLock& operator=(const StructureLock&) = delete;

 private:
  TKRBTableData& t_;
};

// Marks the object as in use for the duration of an operation, so the database does not free it.
class BusyScope {
 public:
  explicit BusyScope(TKRBDiskTableData& t) : t_(t) { t_.SetBusy(true); }
  ~BusyScope() { t_.SetBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  TKRBDiskTableData& t_;
};

// A wait of `session` at the table `name`, known to the looks of the gate from its first look
// on and ended with the scope: for another session's hold of the name (HoldLook), or for the
// other sessions' cursors on the table while their locks refuse an X (CursorsGiveWay). A cycle
// through another process is not seen: that wait runs its course.
class GateWait {
 public:
  GateWait(TKRBDatabaseData& database, const TKRBBaseSession* session, const std::string& name)
      : database_(database), session_(session), name_(name) {}
  ~GateWait() { Done(); }
  // The session no longer waits.
  void Done() {
    End(hold_order_);
    End(cursor_order_);
  }
  GateWait(const GateWait&) = delete;
  GateWait& operator=(const GateWait&) = delete;
  // The look at the name's holds (TKRBDatabaseData::LookAtHoldWaiting); the fast answer Free
  // while no name is held at all.
  // A wait keeps its place among the waits (its order) for as long as it lasts.
  TKRBDatabaseData::HoldLook HoldLook() {
    if (database_.NoTableHeld() && hold_order_ == 0) return TKRBDatabaseData::HoldLook::Free;
    std::lock_guard<std::recursive_mutex> gate(database_.TableGate());
    const TKRBDatabaseData::HoldLook look = database_.LookAtHoldWaiting(name_, session_, false, hold_order_);
    End(look == TKRBDatabaseData::HoldLook::Free ? hold_order_ : cursor_order_);
    return look;
  }
  // True where the wait for the cursors closes a cycle of waits among the process's sessions
  // and `session` is the one of it to give way.
  bool CursorsGiveWay() {
    if (session_ == nullptr) return false;
    std::lock_guard<std::recursive_mutex> gate(database_.TableGate());
    End(hold_order_);
    return database_.WaitForCursorsGivesWay(name_, session_, cursor_order_);
  }

 private:
  void End(std::uint64_t& order) {
    if (order != 0) IgnoreCleanupFailure([&] { database_.EndWait(order); });
    order = 0;
  }
  TKRBDatabaseData& database_;
  const TKRBBaseSession* session_;
  const std::string& name_;
  std::uint64_t hold_order_ = 0;
  std::uint64_t cursor_order_ = 0;
};

inline TKRBDiskFieldLayout::Kind StorageKindOf(const TKRBFieldDef& f) {
  if (IsBLOBBaseType(f.BaseType)) return TKRBDiskFieldLayout::Blob;
  if (f.BaseType == bftString) return TKRBDiskFieldLayout::String;
  if (f.BaseType == bftWideString) return TKRBDiskFieldLayout::WideString;
  return TKRBDiskFieldLayout::Fixed;
}

// A field definition whose slot starts at the given address: the BLOB helpers of the table core
// address slots through a buffer and a field.
inline TKRBFieldDef& SlotField() {
  thread_local TKRBFieldDef field;
  field.BufferOffset = 0;
  return field;
}

}  // namespace krb::disk_table_detail

namespace krb {

// The read bracket of one operation: S and the file's current state unless the table is
// exclusive or a read is already open. An S lock not had in time, or not given back, raises
// the operation's own codes (by default those of BeginRead and EndRead).
class TKRBDiskTableScope {
 public:
  TKRBDiskTableScope(TKRBDiskTableData& t, std::int32_t session, int lock_code = 11699, int unlock_code = 11700)
      : t_(t), session_(session), unlock_code_(unlock_code) {
    if (!t_.exclusive_ && t_.ReadNesting == 0) {
      t_.BeginRead(session_, lock_code);
      opened_ = true;
    }
  }
  ~TKRBDiskTableScope() noexcept(false) {
    if (!opened_) return;
    if (std::uncaught_exceptions() > 0) {
      // The error on its way is the one to report; an S not given back stays the session's
      // until its locks are removed.
      IgnoreCleanupFailure([this] { t_.EndRead(session_, unlock_code_); });
    } else {
      t_.EndRead(session_, unlock_code_);
    }
  }
  TKRBDiskTableScope(const TKRBDiskTableScope&) = delete;
  TKRBDiskTableScope& operator=(const TKRBDiskTableScope&) = delete;

 private:
  TKRBDiskTableData& t_;
  std::int32_t session_;
  int unlock_code_;
  bool opened_ = false;
};

}  // namespace krb

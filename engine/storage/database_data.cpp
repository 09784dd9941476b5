#include "engine/storage/database_data.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/value_text.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/memory_engine.h"
#include "engine/storage/table_data.h"
#include "engine/storage/temp_engine.h"
#include "platform/rtl/codepage.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/wait_cancel.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/threads.h"

namespace krb {

bool SameName(const std::string& a, const std::string& b) { return SameNameText(a, b); }

std::string CanonicalFilePath(const std::u16string& file_name) {
  const std::filesystem::path path(rtl::Utf16ToUtf8(file_name));
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  if (error) canonical = std::filesystem::absolute(path, error).lexically_normal();
  if (error) return path.lexically_normal().string();
  return canonical.string();
}

const std::string& TKRBDatabaseData::CanonicalFileName() {
  if (canonical_of_ != DatabaseFileName || canonical_file_name_.empty()) {
    canonical_file_name_ = CanonicalFilePath(DatabaseFileName);
    canonical_of_ = DatabaseFileName;
  }
  return canonical_file_name_;
}

TKRBDatabaseData::TKRBDatabaseData() {
  ThreadSync.SetOwner(this);
  ObjectIDSequence.SetName("ObjectID");
}

TKRBDatabaseData::~TKRBDatabaseData() {
  FreeAllTableData();
  auto& list = DatabaseDataList();
  std::lock_guard<std::recursive_mutex> guard(list.Mutex);
  list.Items.erase(std::remove(list.Items.begin(), list.Items.end(), this), list.Items.end());
}

// The mode is chosen at run time, which the thread-safety analysis cannot follow.
void TKRBDatabaseData::Lock(bool write) NO_THREAD_SAFETY_ANALYSIS {
  if (write) ThreadSync.BeginWrite();
  else ThreadSync.BeginRead();
}

void TKRBDatabaseData::Unlock() NO_THREAD_SAFETY_ANALYSIS { ThreadSync.EndReadWrite(); }

void TKRBDatabaseData::GetTableNames(std::vector<std::string>& list) {
  TKRBLockGuard guard(ThreadSync, false);
  for (TKRBTableData* t : Tables)
    if (t != nullptr) list.push_back(t->TableName);
}

TKRBTableData* TKRBDatabaseData::FindTableByName(const std::string& table_name) {
  TKRBLockGuard guard(ThreadSync, false);
  return FindListedTable(table_name);
}

TKRBTableData* TKRBDatabaseData::FindListedTable(const std::string& table_name) const {
  if (table_name.empty()) return nullptr;
  const std::uint32_t hash = NameHash(table_name);
  for (TKRBTableData* t : Tables)
    if (t != nullptr && t->TableNameHash == hash && SameName(t->TableName, table_name)) return t;
  return nullptr;
}

bool TKRBDatabaseData::RetryUnderGate(const TKRBBaseSession* session, const std::function<bool()>& attempt,
                                      const std::function<void()>& between) {
  const std::int64_t total = session != nullptr ? static_cast<std::int64_t>(std::max(session->LockRetryCount, 0)) *
                                                      std::max(session->LockDelay, 0)
                                                : 0;
  const std::uint32_t wait = static_cast<std::uint32_t>(std::min<std::int64_t>(total, 0xFFFFFFFFLL));
  // Never a bare yield: every pause sleeps at least 1 ms.
  const std::uint32_t delay = session != nullptr ? static_cast<std::uint32_t>(std::max(session->LockDelay, 1)) : 1;
  const std::uint32_t start = rtl::GetTickCount();
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> gate(table_gate_);
      if (attempt()) return true;
    }
    if (between) between();
    if (TickDifference(rtl::GetTickCount(), start) >= wait || WaitCancelled()) return false;
    rtl::Sleep(delay);
  }
}

TKRBDatabaseData::HoldLook TKRBDatabaseData::LookAtHold(const std::string& name, const TKRBBaseSession* session) {
  const TKRBBaseSession* holder = nullptr;
  for (const TableHold& h : holds_)
    if (h.Holder != session && SameName(h.Name, name)) holder = h.Holder;
  if (holder == nullptr) return HoldLook::Free;
  // The objects are read under the list's lock: a thread that frees an idle table object takes
  // it off the list under that lock first. A database file may have several objects of a name.
  TKRBLockGuard guard(ThreadSync, false);
  for (const TableHold& h : holds_) {
    if (h.Holder != holder) continue;
    const std::uint32_t hash = NameHash(h.Name);
    for (TKRBTableData* t : Tables)
      if (t != nullptr && t->TableNameHash == hash && SameName(t->TableName, h.Name) && t->InUseBySession(session))
        return HoldLook::HolderWaitsForSession;
  }
  return HoldLook::Held;
}

bool TKRBDatabaseData::HoldTable(const std::string& name, const TKRBBaseSession* session) {
  return WhenNotHeld(name, session, [&] {
    for (TableHold& h : holds_) {
      if (h.Holder == session && SameName(h.Name, name)) {
        ++h.Count;
        return;
      }
    }
    holds_.push_back({name, session, 1});
    held_count_.fetch_add(1, std::memory_order_acq_rel);
  });
}

bool TKRBDatabaseData::WaitForOtherSessions(const std::string& name, const TKRBBaseSession* session) {
  std::vector<TKRBLocalCursor*> idle;
  return RetryUnderGate(
      session,
      [&] {
        TKRBTableData* table = FindTableByName(name);
        if (table == nullptr) return true;
        if (!table->IsInMemory) return !table->OpenInOtherSession(session);
        // A memory table adds and removes cursors under its structure lock, and a cursor's close
        // runs under it to its end: with none of another session seen here, none is still
        // using the object either.
        bool others = false;
        table->LockStructure();
        for (TKRBLocalCursor* open : table->Cursors) {
          if (open->Session == session) continue;
          if (open->YieldToStructureChange()) idle.push_back(open);
          else others = true;
        }
        table->UnlockStructure();
        return !others && idle.empty();
      },
      [&] {
        // Closed outside the gate and the structure lock (closing takes the latter again).
        for (TKRBLocalCursor* open : idle) {
          IgnoreCleanupFailure([open] { open->CloseTable(); });
          open->FinishYield();
        }
        idle.clear();
      });
}

void TKRBDatabaseData::ReleaseTable(const std::string& name, const TKRBBaseSession* session) {
  std::lock_guard<std::recursive_mutex> gate(table_gate_);
  for (auto it = holds_.begin(); it != holds_.end(); ++it) {
    if (it->Holder != session || !SameName(it->Name, name)) continue;
    if (--it->Count == 0) {
      holds_.erase(it);
      held_count_.fetch_sub(1, std::memory_order_acq_rel);
    }
    return;
  }
}

void RaiseTableLockError(const char* mode, const std::string& table, std::int32_t session_id, int native_code) {
  RaiseEngineError("Error - cannot lock table in '%s' mode, table name = '%s', SessionID = %d",
                   {mode, table, session_id}, native_code);
}

TKRBTableHold::TKRBTableHold(TKRBDatabaseData* database, const std::string& name, const TKRBBaseSession* session,
                             bool alone)
    : database_(database), name_(name), session_(session) {
  if (database_ == nullptr) return;
  bool had = database_->HoldTable(name_, session_);
  if (had && alone && !database_->WaitForOtherSessions(name_, session_)) {
    database_->ReleaseTable(name_, session_);
    had = false;
  }
  if (!had) {
    database_ = nullptr;
    RaiseTableLockError("X", name, session != nullptr ? session->SessionID : -1, 10799);
  }
}

TKRBTableHolds::TKRBTableHolds(TKRBDatabaseData* database, const std::vector<std::string>& names,
                               const TKRBBaseSession* session) {
  for (const std::string& name : names) holds_.emplace_back(database, name, session, true);
}

TKRBTableHold::~TKRBTableHold() {
  if (database_ != nullptr) database_->ReleaseTable(name_, session_);
}

bool TKRBDatabaseData::TableExists(const std::string& table_name) {
  if (table_name.empty()) return false;
  return FindTableByName(table_name) != nullptr;
}

void TKRBDatabaseData::LoadFromStream(TKRBBaseSession*, TKRBStream&) {
  throw EKRBException("Error - operation is not supported", 11392);
}

void TKRBDatabaseData::SaveToStream(TKRBBaseSession*, TKRBStream&, std::uint8_t, std::uint8_t, std::int32_t) {
  throw EKRBException("Error - operation is not supported", 11392);
}

TKRBTableData* TKRBDatabaseData::FindTableData(const TKRBLocalCursor& cursor) {
  return FindTableByName(cursor.TableName);
}

TKRBTableData* TKRBDatabaseData::GetTableData(TKRBLocalCursor& cursor) {
  if (TKRBTableData* t = FindTableData(cursor)) return t;
  return CreateTableData(cursor);
}

void TKRBDatabaseData::AddSession(TKRBBaseSession* session) {
  TKRBLockGuard guard(ThreadSync, true);
  Sessions.push_back(session);
}

void TKRBDatabaseData::RemoveSession(TKRBBaseSession* session) {
  TKRBLockGuard guard(ThreadSync, true);
  Sessions.erase(std::remove(Sessions.begin(), Sessions.end(), session), Sessions.end());
}

void TKRBDatabaseData::AddTableData(TKRBTableData* table) {
  TKRBLockGuard guard(ThreadSync, true);
  Tables.push_back(table);
}

void TKRBDatabaseData::RemoveTableData(TKRBTableData* table) {
  TKRBLockGuard guard(ThreadSync, true);
  Tables.erase(std::remove(Tables.begin(), Tables.end(), table), Tables.end());
}

void TKRBDatabaseData::FreeTableData(TKRBTableData* table) {
  {
    TKRBLockGuard guard(ThreadSync, true);
    Tables.erase(std::remove(Tables.begin(), Tables.end(), table), Tables.end());
    table->DetachedFromList = true;
  }
  delete table;
}

std::int32_t TKRBDatabaseData::GetSessionCount() {
  TKRBLockGuard guard(ThreadSync, false);
  return static_cast<std::int32_t>(Sessions.size());
}

std::int32_t TKRBDatabaseData::GetFreeSessionID() {
  TKRBLockGuard guard(ThreadSync, false);
  for (std::int32_t id = 1;; ++id) {
    bool taken = false;
    for (auto* s : Sessions)
      if (s->SessionID == id) taken = true;
    if (!taken) return id;
  }
}

void TKRBDatabaseData::FreeAllTableData() {
  TKRBLockGuard guard(ThreadSync, true);
  while (!Tables.empty()) {
    TKRBTableData* t = Tables.front();
    if (t == nullptr) {
      Tables.erase(Tables.begin());
      continue;
    }
    t->DetachedFromList = true;
    // Freeing a table object only frees memory; the list is emptied whatever one of them does.
    IgnoreCleanupFailure([&] { delete t; });
    // The destructor takes the object out; make sure the loop moves on regardless.
    if (!Tables.empty() && Tables.front() == t) Tables.erase(Tables.begin());
  }
}

std::int32_t TKRBDatabaseData::NextObjectID() {
  std::lock_guard<std::mutex> guard(object_id_mutex_);
  const std::int64_t v = ObjectIDSequence.GetNextValue();
  if (v < INT32_MIN || v > INT32_MAX) throw rtl::ERangeError("Range check error");
  return static_cast<std::int32_t>(v);
}

void TKRBDatabaseData::KeepObjectIDsAbove(std::int64_t largest) {
  std::lock_guard<std::mutex> guard(object_id_mutex_);
  if (ObjectIDSequence.CurrentValue < largest) ObjectIDSequence.CurrentValue = largest;
}

void TKRBDatabaseData::ClearPageCache() {
  if (PageManager != nullptr) PageManager->ClearCache();
}

TKRBDatabaseDataList& DatabaseDataList() {
  // Lives for the whole process, like the database objects it holds.
  static TKRBDatabaseDataList& list = *new TKRBDatabaseDataList();
  return list;
}

void InitializeDatabaseDataList() {
  auto& list = DatabaseDataList();
  std::lock_guard<std::recursive_mutex> guard(list.Mutex);
  static bool done = false;
  if (done) return;
  done = true;
  // The built-in databases live for the whole process.
  auto* memory = new TKRBMemoryDatabaseData();
  memory->DatabaseName = "MEMORY";
  list.Items.push_back(memory);
  auto* temp = new TKRBTemporaryDatabaseData();
  list.Items.push_back(temp);
}

namespace {
std::atomic<TKRBDiskDatabaseFactory> disk_database_factory{nullptr};
}  // namespace

void SetDiskDatabaseFactory(TKRBDiskDatabaseFactory factory) { disk_database_factory.store(factory); }
TKRBDiskDatabaseFactory GetDiskDatabaseFactory() { return disk_database_factory.load(); }

TKRBDatabaseData* FindDatabaseData(bool in_memory, bool temporary, const std::string& database_name,
                                   const std::u16string& database_file_name) {
  if (in_memory && temporary) return nullptr;
  const bool by_file = !in_memory && !temporary && !database_file_name.empty();
  const std::string file_name = by_file ? CanonicalFilePath(database_file_name) : std::string();
  auto& list = DatabaseDataList();
  std::lock_guard<std::recursive_mutex> guard(list.Mutex);
  for (TKRBDatabaseData* d : list.Items) {
    if (d == nullptr) continue;
    if (in_memory) {
      if (!d->InMemory) continue;
    } else if (temporary) {
      if (!d->Temporary) continue;
    }
    if (by_file) {
      if (d->InMemory || d->Temporary || d->DatabaseFileName.empty()) continue;
      if (d->CanonicalFileName() == file_name) return d;
    } else if (SameNameText(d->DatabaseName, database_name)) {
      return d;
    }
  }
  return nullptr;
}

}  // namespace krb

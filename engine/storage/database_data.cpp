#include "engine/storage/database_data.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <tuple>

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
  object_ids_.SetName("ObjectID");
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

TKRBDatabaseData::HoldLook TKRBDatabaseData::LookAtHold(const std::string& name, const TKRBBaseSession* session,
                                                        bool shared_too) {
  bool held = false;
  for (const TableHold& h : holds_) held = held || (h.Holder != session && SameName(h.Name, name));
  if (shared_too && !held)
    for (const TableHold& h : shared_holds_) held = held || (h.Holder != session && SameName(h.Name, name));
  if (!held) return HoldLook::Free;
  return GivesWay({session, name, false, 0, shared_too}) ? HoldLook::WaitsInACycle : HoldLook::Held;
}

TKRBDatabaseData::HoldLook TKRBDatabaseData::LookAtHoldWaiting(const std::string& name,
                                                               const TKRBBaseSession* session, bool shared_too,
                                                               std::uint64_t& waiting) {
  const HoldLook look = LookAtHold(name, session, shared_too);
  if (look == HoldLook::Held && waiting == 0) waiting = BeginWait({session, name, false, 0, shared_too});
  return look;
}

std::uint64_t TKRBDatabaseData::BeginWait(Wait wait) {
  wait.Order = ++wait_order_;
  waits_.push_back(std::move(wait));
  return wait_order_;
}

bool TKRBDatabaseData::WaitForCursorsGivesWay(const std::string& name, const TKRBBaseSession* session,
                                              std::uint64_t& waiting) {
  if (waiting == 0) waiting = BeginWait({session, name, true, 0});
  return GivesWay({session, name, true, 0});
}

bool TKRBDatabaseData::WaitForLockGivesWay(const std::string& name, const TKRBBaseSession* session,
                                           std::uint8_t lock_type, std::uint64_t& waiting) {
  Wait wait{session, name, false, 0};
  wait.ForLock = true;
  wait.LockType = lock_type;
  if (waiting == 0) waiting = BeginWait(wait);
  return GivesWay(wait);
}

const TKRBBaseSession* TKRBDatabaseData::SessionByID(std::int32_t session_id) {
  TKRBLockGuard guard(ThreadSync, false);
  for (const TKRBBaseSession* s : Sessions)
    if (s != nullptr && s->SessionID == session_id) return s;
  return nullptr;
}

void TKRBDatabaseData::ForEachNamed(const std::string& name, const std::function<void(TKRBTableData&)>& visit) {
  TKRBLockGuard guard(ThreadSync, false);
  const std::uint32_t hash = NameHash(name);
  for (TKRBTableData* t : Tables)
    if (t != nullptr && t->TableNameHash == hash && SameName(t->TableName, name)) visit(*t);
}

bool TKRBDatabaseData::OpenInSession(const std::string& name, const TKRBBaseSession* session) {
  bool open = false;
  ForEachNamed(name, [&](TKRBTableData& t) { open = open || t.OpenInSession(session); });
  return open;
}

void TKRBDatabaseData::EndWait(std::uint64_t order) {
  std::lock_guard<std::recursive_mutex> gate(table_gate_);
  waits_.erase(std::remove_if(waits_.begin(), waits_.end(), [order](const Wait& w) { return w.Order == order; }),
               waits_.end());
}

void TKRBDatabaseData::SessionsUsing(const std::string& name, const TKRBBaseSession* session,
                                     std::vector<const TKRBBaseSession*>& out) {
  ForEachNamed(name, [&](TKRBTableData& t) { t.SessionsInUse(session, out); });
}

bool TKRBDatabaseData::GivesWay(const Wait& asked) {
  const TKRBBaseSession* session = asked.Session;
  if (session == nullptr) return false;
  // The sessions that wait, or will, for one another: a session waits for the other holders of
  // the name it waits to hold (shared holders too where its wait counts them, every holder of a
  // name where it waits for all), for the other sessions' cursors on the table it waits to have
  // free, and for those on each table it holds alone (it waits for them now or once it comes to
  // it), and for the other sessions whose table locks refuse the lock it waits for. The
  // sessions are found from `session` on; a session's rank says which of a cycle gives way: a
  // wait for a hold or a table lock before a session that is not waiting yet, and that before a
  // wait for cursors; then the later wait.
  struct Node {
    const TKRBBaseSession* Session;
    std::vector<std::size_t> Next;
    int Rank;
    std::uint64_t Order;
    bool ReachesSession;
  };
  std::vector<Node> nodes;
  std::vector<const TKRBBaseSession*> next;
  auto node_of = [&](const TKRBBaseSession* s) {
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].Session == s) return i;
    nodes.push_back({s, {}, 1, 0, false});
    return nodes.size() - 1;
  };
  node_of(session);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const TKRBBaseSession* s = nodes[i].Session;
    const Wait* wait = nullptr;
    for (const Wait& w : waits_)
      if (w.Session == s) wait = &w;
    if (s == session) {
      nodes[i].Order = wait != nullptr ? wait->Order : wait_order_ + 1;
      wait = &asked;
    } else if (wait != nullptr) {
      nodes[i].Order = wait->Order;
    }
    const bool for_hold = wait != nullptr && !wait->ForCursors && !wait->ForLock;
    if (wait != nullptr) nodes[i].Rank = wait->ForCursors ? 0 : 2;
    next.clear();
    // A wait for the cursors waits for an X: the other sessions' table locks refuse it as well,
    // a transaction's without a cursor among them.
    if (wait != nullptr && wait->ForCursors) {
      SessionsUsing(wait->Name, s, next);
      SessionsRefusingLock(wait->Name, s, kExclusiveLock, next);
    }
    if (wait != nullptr && wait->ForLock) SessionsRefusingLock(wait->Name, s, wait->LockType, next);
    for (const TableHold& h : holds_) {
      if (h.Holder == s && h.AloneCount > 0) SessionsUsing(h.Name, s, next);
      if (for_hold && h.Holder != s && (wait->AnyName || SameName(h.Name, wait->Name))) next.push_back(h.Holder);
    }
    if (for_hold && wait->SharedToo)
      for (const TableHold& h : shared_holds_)
        if (h.Holder != s && SameName(h.Name, wait->Name)) next.push_back(h.Holder);
    for (const TKRBBaseSession* n : next) {
      const std::size_t k = node_of(n);
      nodes[i].Next.push_back(k);
    }
  }
  // Which of them lead back to `session`.
  for (bool more = true; more;) {
    more = false;
    for (Node& n : nodes) {
      if (n.ReachesSession) continue;
      for (const std::size_t k : n.Next) {
        if (k == 0 || nodes[k].ReachesSession) {
          n.ReachesSession = true;
          more = true;
          break;
        }
      }
    }
  }
  if (!nodes[0].ReachesSession) return false;
  const Node* gives_way = &nodes[0];
  for (const Node& n : nodes)
    if (n.ReachesSession && std::tie(n.Rank, n.Order) > std::tie(gives_way->Rank, gives_way->Order)) gives_way = &n;
  return gives_way == &nodes[0];
}

bool TKRBDatabaseData::HoldTable(const std::string& name, const TKRBBaseSession* session, bool alone) {
  return WhenNotHeld(name, session, [&] {
    for (TableHold& h : holds_) {
      if (h.Holder == session && SameName(h.Name, name)) {
        ++h.Count;
        if (alone) ++h.AloneCount;
        return;
      }
    }
    holds_.push_back({name, session, 1, alone ? 1 : 0});
    held_count_.fetch_add(1, std::memory_order_acq_rel);
  }, true);
}

bool TKRBDatabaseData::HoldAllTablesShared(const TKRBBaseSession* session, std::vector<std::string>& names,
                                           std::string& held) {
  std::uint64_t waiting = 0;
  bool refused = false;
  const bool done = RetryUnderGate(session, [&] {
    // A change of structure may have a table under another name (a restructure's copy and
    // backup): the names are listed only while no other session changes a table's structure.
    for (const TableHold& h : holds_) {
      if (h.Holder != session) {
        held = h.Name;
        // A wait for every other session's hold; the holder may be waiting for this session's
        // cursors.
        const Wait wait{session, {}, false, 0, false, true};
        if (waiting == 0) waiting = BeginWait(wait);
        refused = GivesWay(wait);
        return refused;
      }
    }
    names.clear();
    GetTableNames(names);
    for (const std::string& name : names) {
      auto it = std::find_if(shared_holds_.begin(), shared_holds_.end(),
                             [&](const TableHold& h) { return h.Holder == session && SameName(h.Name, name); });
      if (it != shared_holds_.end()) ++it->Count;
      else shared_holds_.push_back({name, session, 1, 0});
    }
    return true;
  });
  if (waiting != 0) EndWait(waiting);
  return done && !refused;
}

void TKRBDatabaseData::ReleaseSharedTables(const std::vector<std::string>& names, const TKRBBaseSession* session) {
  std::lock_guard<std::recursive_mutex> gate(table_gate_);
  for (const std::string& name : names) {
    auto it = std::find_if(shared_holds_.begin(), shared_holds_.end(),
                           [&](const TableHold& h) { return h.Holder == session && SameName(h.Name, name); });
    if (it != shared_holds_.end() && --it->Count == 0) shared_holds_.erase(it);
  }
}

TKRBAllTablesHold::TKRBAllTablesHold(TKRBDatabaseData* database, const TKRBBaseSession* session)
    : database_(database), session_(session) {
  std::string held;
  if (!database_->HoldAllTablesShared(session_, names_, held)) {
    names_.clear();
    RaiseTableLockError("IS", held, session != nullptr ? session->SessionID : -1, 10800);
  }
}

TKRBAllTablesHold::~TKRBAllTablesHold() { database_->ReleaseSharedTables(names_, session_); }

bool TKRBDatabaseData::WaitForOtherSessions(const std::string& name, const TKRBBaseSession* session) {
  std::vector<TKRBLocalCursor*> idle;
  std::uint64_t waiting = 0;
  bool refused = false;
  const bool done = RetryUnderGate(
      session,
      [&] {
        TKRBTableData* table = FindTableByName(name);
        if (table == nullptr) return true;
        bool others = false;
        if (!table->IsInMemory) {
          others = table->OpenInOtherSession(session);
        } else {
          // A memory table adds and removes cursors under its structure lock, and a cursor's
          // close runs under it to its end: with none of another session seen here, none is
          // still using the object either.
          table->LockStructure();
          for (TKRBLocalCursor* open : table->Cursors) {
            if (open->Session == session) continue;
            if (open->YieldToStructureChange()) idle.push_back(open);
            else others = true;
          }
          table->UnlockStructure();
        }
        if (!others) return idle.empty();
        refused = WaitForCursorsGivesWay(name, session, waiting);
        return refused;
      },
      [&] {
        // Closed outside the gate and the structure lock (closing takes the latter again).
        for (TKRBLocalCursor* open : idle) {
          IgnoreCleanupFailure([open] { open->CloseTable(); });
          open->FinishYield();
        }
        idle.clear();
      });
  if (waiting != 0) EndWait(waiting);
  return done && !refused;
}

void TKRBDatabaseData::ReleaseTable(const std::string& name, const TKRBBaseSession* session, bool alone) {
  std::lock_guard<std::recursive_mutex> gate(table_gate_);
  for (auto it = holds_.begin(); it != holds_.end(); ++it) {
    if (it->Holder != session || !SameName(it->Name, name)) continue;
    if (alone) --it->AloneCount;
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
                             TKRBHoldMode mode)
    : database_(database), name_(name), session_(session), alone_(mode != TKRBHoldMode::Name) {
  if (database_ == nullptr) return;
  bool had = database_->HoldTable(name_, session_, alone_);
  if (had && mode == TKRBHoldMode::Alone && !database_->WaitForOtherSessions(name_, session_)) {
    database_->ReleaseTable(name_, session_, alone_);
    had = false;
  }
  if (!had) {
    database_ = nullptr;
    RaiseTableLockError("X", name, session != nullptr ? session->SessionID : -1, 10799);
  }
}

TKRBTableHolds::TKRBTableHolds(TKRBDatabaseData* database, const std::vector<std::string>& names,
                               const TKRBBaseSession* session) {
  for (const std::string& name : names) holds_.emplace_back(database, name, session, TKRBHoldMode::Alone);
}

TKRBTableHold::~TKRBTableHold() {
  if (database_ != nullptr) database_->ReleaseTable(name_, session_, alone_);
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

std::unique_ptr<TKRBTableData> TKRBDatabaseData::CreateUnlistedTableData(TKRBLocalCursor&) {
  throw EKRBException("Error - operation is not supported", 11668);
}

void TKRBDatabaseData::ReplaceTables(TKRBBaseSession* session, std::vector<std::unique_ptr<TKRBTableData>>& tables) {
  for (std::size_t i = tables.size(); i-- > 0;)
    for (std::size_t later = i + 1; later < tables.size(); ++later)
      if (SameName(tables[i]->TableName, tables[later]->TableName)) {
        tables.erase(tables.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
  std::vector<std::string> names;
  for (const auto& table : tables) names.push_back(table->TableName);
  const TKRBTableHolds holds(this, names, session);
  std::vector<TKRBTableData*> olds;
  for (const std::string& name : names) {
    TKRBTableData* old = FindTableByName(name);
    // Under the holds only the session's own cursors can still be open on it.
    if (old != nullptr && !old->Cursors.empty())
      RaiseEngineError("Cannot delete table '%s'. Table is open by another dataset", {name}, 20017);
    olds.push_back(old);
  }
  // An old table's cascade delete takes the keys out of the tables linked to it: those are held
  // alone too, before the first table goes, so that a refusal of one leaves every table and key
  // as it was.
  std::vector<std::string> linked;
  for (TKRBTableData* old : olds)
    if (old != nullptr && old->ConstraintManager != nullptr)
      for (std::string& name : TKRBTableData::LinkedTableNames(old->ConstraintDefs(), old->TableName))
        linked.push_back(std::move(name));
  const TKRBTableHolds linked_holds(this, linked, session);
  std::size_t gone = 0;
  try {
    for (; gone < olds.size(); ++gone)
      if (olds[gone] != nullptr) olds[gone]->DeleteTable(session, true, false);
  } catch (...) {
    for (std::size_t i = 0; i < gone; ++i) AddTableData(tables[i].release());
    tables.clear();
    throw;
  }
  for (auto& table : tables) AddTableData(table.release());
  tables.clear();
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
  const std::int64_t v = object_ids_.GetNextValue();
  if (v < INT32_MIN || v > INT32_MAX) throw rtl::ERangeError("Range check error");
  return static_cast<std::int32_t>(v);
}

std::int64_t TKRBDatabaseData::LastObjectID() {
  std::lock_guard<std::mutex> guard(object_id_mutex_);
  return object_ids_.CurrentValue;
}

void TKRBDatabaseData::KeepObjectIDsAbove(std::int64_t largest) {
  std::lock_guard<std::mutex> guard(object_id_mutex_);
  if (object_ids_.CurrentValue < largest) object_ids_.CurrentValue = largest;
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

/*
 * Connects sessions to a database file and hands their table, lock and header requests to the page
 * manager and the internal files built on it. The first ConnectSession opens the file and the last
 * DisconnectSession closes it; sessions between them share one page manager, one table list and
 * one lock manager. Questions about the header can also be put while nothing is open, in which
 * case the file is opened for that one answer. Table list access goes through TKRBTableListLock,
 * which pairs a mutex for this process's threads with a byte lock in the file for other processes.
 */
#include "engine/disk/disk_database.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>

#include "engine/crypto/key_check.h"
#include "engine/base/cleanup.h"
#include "engine/base/coding.h"
#include "engine/base/krb_exception.h"

namespace krb {

namespace {

// The session limit of an exclusive database, whose sessions take no slots, and an upper bound on
// the slot count of a shared one.
constexpr std::int32_t kSessionLimit = 1000000;

// The count is read under the header lock, so callers must not rely on it being guarded after the
// return.
std::int32_t ExtentPagesOf(TKRBDiskPageManager& pm) {
  rtl::CriticalSectionGuard header(pm.HeaderLock());
  return pm.ExtentPageCount();
}

void CopyLockParams(const TKRBBaseSession& session, std::int32_t& retry_count, std::int32_t& delay) {
  retry_count = session.LockRetryCount;
  delay = session.LockDelay;
}

// The counters of the transaction as a block of five int32 in the order X, IS, S, IRW, RW.
TKRBLockCounters LoadCounters(const std::int32_t* c) {
  TKRBLockCounters counters;
  counters.X = c[0];
  counters.IS = c[1];
  counters.S = c[2];
  counters.IRW = c[3];
  counters.RW = c[4];
  return counters;
}

// The block has room for the five counts alone; the RecordLocked flag of the counters does not
// travel through it.
void StoreCounters(const TKRBLockCounters& counters, std::int32_t* c) {
  c[0] = counters.X;
  c[1] = counters.IS;
  c[2] = counters.S;
  c[3] = counters.IRW;
  c[4] = counters.RW;
}

}  // namespace

TKRBDiskDatabaseData::TKRBDiskDatabaseData() = default;

TKRBDiskDatabaseData::~TKRBDiskDatabaseData() {
  // A destructor cannot report; what a failed close leaves (a session slot, a lock byte) goes
  // with the file handle, and the next open finds the slot's owner gone.
  IgnoreCleanupFailure([this] { CloseDatabase(); });
  crypto_.Wipe();
}

// Builds the layers from the bottom up: page manager, system directory, then the internal files
// found through the directory, then the locks. Each takes the page manager by reference. The
// session supplies name, key and modes, and gets back whether the file could be opened for
// writing.
void TKRBDiskDatabaseData::OpenDatabase(TKRBBaseSession* session) {
  if (page_manager_) RaiseEngineError("Error - database file %s is in use.", {file_name_}, 10498);
  CopyLockParams(*session, retry_count_, delay_);
  file_name_ = session->DatabaseFileName;
  crypto_ = session->CryptoInfo;
  exclusive_ = session->Exclusive;
  try {
    page_manager_ = page_manager_factory_ ? page_manager_factory_(LockParams())
                                          : std::make_unique<TKRBDiskPageManager>(LockParams());
    page_manager_->CryptoInfo = crypto_;
    bool read_only = session->ReadOnly;
    page_manager_->OpenDatabaseFile(file_name_, false, exclusive_, read_only);
    // The open may change the flag, so the session is told the mode it really has.
    session->ReadOnly = read_only;
    // Cipher and mode are taken over from the page manager after the open, not from what the
    // session asked for; with algorithm 0 the mode is set to 0 as well.
    crypto_.CryptoAlgorithm = page_manager_->CryptoInfo.CryptoAlgorithm;
    crypto_.CryptoMode = crypto_.CryptoAlgorithm == 0 ? 0 : page_manager_->CryptoInfo.CryptoMode;
    PageManager = page_manager_.get();
    directory_ = std::make_unique<TKRBSystemDirectory>(*page_manager_);
    directory_->Load();
    sessions_file_ = std::make_unique<TKRBActiveSessionsFile>(*page_manager_);
    if (!sessions_file_->OpenSessionsFile(directory_->FindFile(SystemFileActiveSessions)))
      RaiseEngineError("Error - cannot open internal file, type = %d, pageNo = %d",
                       {static_cast<int>(PageTypeIDActiveSessionList), directory_->FindFile(SystemFileActiveSessions)},
                       10697);
    table_list_ = std::make_unique<TKRBTableListFile>(*page_manager_);
    table_list_->OpenListFile(directory_->FindFile(SystemFileTableList));
    locks_ = std::make_unique<TKRBTableLocksManager>(*page_manager_, exclusive_, LockParams());
    locks_->SetWaitLook(this);
  } catch (...) {
    // The page manager goes last, since the others hold references to it. With the members empty
    // again, a later connect can try the open afresh.
    locks_.reset();
    sessions_file_.reset();
    table_list_.reset();
    directory_.reset();
    page_manager_.reset();
    PageManager = nullptr;
    throw;
  }
  // Session count, page size and extent size come from the opened file; the random search retry
  // count is the one option here that the session decides.
  options_.MaxSessionCount = sessions_file_->SlotCount();
  options_.PageSize = page_manager_->GetPageSize();
  options_.ExtentPageCount = ExtentPagesOf(*page_manager_);
  options_.RandomSearchRetryCount = session->Options.RandomSearchRetryCount;
  SeedObjectIDs();
}

std::atomic<std::uint64_t>& TKRBDiskDatabaseData::LocalTableWritesOf(std::int32_t table_id) {
  // The mutex covers the lookup alone. The caller goes on using the returned count without it,
  // which works because the count is atomic.
  std::lock_guard<std::mutex> guard(local_writes_mutex_);
  return local_writes_[table_id];  // a new count starts at 0
}

// Takes the layers down with the page manager last. The destructor calls this again after a normal
// close, so every step must bear being run with nothing open.
void TKRBDiskDatabaseData::CloseDatabase() {
  FreeParkedTables();
  locks_.reset();
  sessions_file_.reset();
  table_list_.reset();
  directory_.reset();
  if (page_manager_) {
    // The member is emptied before the file is closed. Should the close raise, the object already
    // counts as closed and a second call does not close the file again.
    std::unique_ptr<TKRBDiskPageManager> pm = std::move(page_manager_);
    PageManager = nullptr;
    pm->CloseDatabaseFile();
  }
}

void RegisterDiskDatabaseEngine() {
  SetDiskDatabaseFactory([]() -> TKRBDatabaseData* { return new TKRBDiskDatabaseData(); });
}

// Opens the database if this is its first session, gives the session an ID and copies the file's
// real settings into it. Any failure after the open undoes what this call did and passes the error
// on.
void TKRBDiskDatabaseData::ConnectSession(TKRBBaseSession* session) {
  const bool opened_here = !page_manager_;
  if (opened_here) OpenDatabase(session);
  std::int32_t slot = -1;
  try {
    if (exclusive_) {
      // An exclusive database has no other process to share numbers with, so the ID is chosen
      // locally; otherwise the slot taken in the sessions file is the ID.
      session->SessionID = GetFreeSessionID();
    } else {
      slot = sessions_file_->AcquireSlot();
      session->SessionID = slot;
    }
    const std::int32_t limit = exclusive_ ? kSessionLimit : std::min(sessions_file_->SlotCount(), kSessionLimit);
    session->Options.MaxSessionCount = sessions_file_->SlotCount();
    session->Options.PageSize = page_manager_->GetPageSize();
    session->Options.ExtentPageCount = ExtentPagesOf(*page_manager_);
    session->CryptoInfo = crypto_;
    // The session is not yet in the list, hence >=: with a limit of 10 the tenth session finds 9
    // and is added, the eleventh finds 10 and is refused.
    if (GetSessionCount() >= limit)
      RaiseEngineError("Cannot connect session, maximum number of connections exceeded. MaxSessionCount = %d",
                       {limit}, 10843);
    if (session->SessionID > limit)
      RaiseEngineError("Cannot connect session, maximum number of connections exceeded. MaxSessionCount = %d",
                       {limit}, 11334);
    AddSession(session);
  } catch (...) {
    // A refused session gives its slot back at once, not only when the file is closed.
    // The refusal is the error to report; a slot not given back is freed with the file handle.
    if (slot >= 0 && sessions_file_) IgnoreCleanupFailure([&] { sessions_file_->ReleaseSlot(slot); });
    session->SessionID = -1;
    // The database is closed only if this call opened it; otherwise other sessions are still
    // working with it.
    if (opened_here) CloseDatabase();
    throw;
  }
}

void TKRBDiskDatabaseData::DisconnectSession(TKRBBaseSession* session) {
  // The session leaves the list first, so that the count further down is 0 when it was the last
  // one.
  RemoveSession(session);
  transactions_.LeaveAll(session->SessionID);
  std::exception_ptr failure;
  if (!exclusive_ && sessions_file_) {
    try {
      sessions_file_->ReleaseSlot(session->SessionID);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // The close runs to its end before a release failure is reported.
  if (GetSessionCount() == 0) CloseDatabase();
  if (failure) std::rethrow_exception(failure);
}

bool TKRBDiskDatabaseData::LockTables(bool exclusive) { return page_manager_->LockTablesByte(exclusive); }
bool TKRBDiskDatabaseData::UnlockTables(bool exclusive) { return page_manager_->UnlockTablesByte(exclusive); }

void TKRBDiskDatabaseData::GetTableNames(std::vector<std::string>& list) {
  TKRBTableListLock tables(*this, false, 10612);
  table_list_->GetTableNames(list);
  // The explicit Release reports a failed unlock under its own code; left to the destructor, that
  // failure would be swallowed.
  tables.Release(10613);
}

bool TKRBDiskDatabaseData::TableExists(const std::string& table_name) {
  TKRBTableListLock tables(*this, false, 10614);
  const bool exists = table_list_->TableExists(table_name);
  tables.Release(10615);
  return exists;
}

bool TKRBDiskDatabaseData::FindTableEntry(const std::string& name, TKRBTableListEntry& entry) {
  // This guard holds off the threads of this process. The list's lock byte in the file is not
  // taken here.
  rtl::CriticalSectionGuard list_guard(table_list_mutex_);
  return table_list_->FindEntry(name, entry);
}

// Works on a page manager of its own and closes the file at the end, so the new database is not
// open afterwards and sessions still have to connect.
void TKRBDiskDatabaseData::CreateDatabase(TKRBBaseSession* session) {
  CopyLockParams(*session, retry_count_, delay_);
  crypto_ = session->CryptoInfo;
  options_ = session->Options;
  file_name_ = session->DatabaseFileName;
  TKRBDiskPageManager pm(LockParams());
  pm.CryptoInfo = crypto_;
  pm.CreateDatabaseFile(file_name_, options_.ExtentPageCount, options_.PageSize);
  try {
    CreateDatabaseSystemFiles(pm, options_.MaxSessionCount);
  } catch (...) {
    // The file is closed on both ways out, and the error that stopped the setup is passed on.
    pm.CloseDatabaseFile();
    throw;
  }
  pm.CloseDatabaseFile();
}

void TKRBDiskDatabaseData::FlushBuffers() {
  if (page_manager_) page_manager_->Flush();
}

// Copies the header while it is guarded and runs `answer` on the copy after the guards are gone,
// so a slow answer, such as a password check, holds up nobody. An open database is read through
// its own page manager; otherwise a temporary one opens the file read-only and shared, and goes
// away with the block.
template <typename F>
auto TKRBDiskDatabaseData::WithHeader(TKRBBaseSession* session, F&& answer)
    -> decltype(answer(std::declval<const HeaderBytes&>())) {
  HeaderBytes header;
  if (page_manager_) {
    TKRBFreeSpaceScope scope(*page_manager_, 11702, 11703);
    // The header is read afresh inside the free-space scope because other processes may have
    // changed it since the last read.
    page_manager_->ReadHeader(true);
    header = page_manager_->Header();
  } else {
    TKRBRetryParams params{session->LockRetryCount, session->LockDelay};
    TKRBDiskPageManager pm(params);
    bool read_only = true;
    pm.OpenDatabaseFile(session->DatabaseFileName, true, false, read_only);
    rtl::CriticalSectionGuard guard(pm.HeaderLock());
    header = pm.Header();
  }
  return answer(header);
}

double TKRBDiskDatabaseData::GetFormatVersion(TKRBBaseSession* session) {
  return WithHeader(session, [](const HeaderBytes& header) { return LoadLEDouble(header.data() + HdrVersion); });
}

std::int32_t TKRBDiskDatabaseData::GetPageCount(TKRBBaseSession* session) {
  return WithHeader(session, [](const HeaderBytes& header) { return LoadLEInt32(header.data() + HdrPageCount); });
}

std::int32_t TKRBDiskDatabaseData::GetFreePageCount(TKRBBaseSession*) {
  // Unlike the page count, this does not open a closed database: the answer is then 0.
  return page_manager_ ? page_manager_->GetFreePageCount() : 0;
}

bool TKRBDiskDatabaseData::IsEncrypted(TKRBBaseSession* session) {
  try {
    return WithHeader(session, [](const HeaderBytes& header) { return header[HdrCryptoAlgorithm] != 0; });
  } catch (const EKRBException&) {
    // False also covers a file whose header could not be had, so it does not by itself mean that
    // the file is a plain database.
    return false;
  }
}

bool TKRBDiskDatabaseData::IsKeyFromPassword(TKRBBaseSession* session) {
  try {
    // This is byte 288 of the header, between the cipher mode at 287 and the commit rounds at 289.
    return WithHeader(session, [](const HeaderBytes& header) { return header[HdrKeyCheck + 262] == 1; });
  } catch (const EKRBException&) {
    return false;
  }
}

bool TKRBDiskDatabaseData::IsPasswordValid(TKRBBaseSession* session) {
  try {
    return WithHeader(session, [session](const HeaderBytes& header) {
      // Without encryption there is nothing to check, and any password passes.
      if (header[HdrCryptoAlgorithm] == 0) return true;
      // No password and no key bytes: no cipher can be set up, so nothing opens the file.
      if (session->CryptoInfo.Password.empty() && session->CryptoInfo.KeyLength == 0) return false;
      // The check runs on a copy that takes algorithm and mode from the file, so the session's own
      // settings stay as they are even when they name another cipher.
      TKRBCryptoInfo info = session->CryptoInfo;
      info.CryptoAlgorithm = header[HdrCryptoAlgorithm];
      info.CryptoMode = header[HdrCryptoMode];
      TKRBKeyCheckBlock block;
      std::memcpy(block.data(), header.data() + HdrKeyCheck, block.size());
      const bool valid = VerifyKeyCheckBlock(block, info);
      info.Wipe();
      return valid;
    });
  } catch (const EKRBException&) {
    return false;
  }
}

// An open database answers true without a look at the disk, and a missing file answers false
// before a page manager is made.
bool TKRBDiskDatabaseData::IsDatabaseFile(TKRBBaseSession* session) {
  if (page_manager_) return true;
  if (::access(session->DatabaseFileName.c_str(), F_OK) != 0) return false;
  TKRBDiskPageManager pm({session->LockRetryCount, session->LockDelay});
  return pm.IsDatabaseFile(session->DatabaseFileName);
}

void TKRBDiskDatabaseData::AppendToFile(TKRBBaseSession* session, const std::string& source,
                                        const std::string& target) {
  // The temporary name lies beside the target, so the rename below stays within one file system.
  const std::string target_tmp = target + ".tmp";
  {
    std::ofstream out(target_tmp, std::ios::binary | std::ios::trunc);
    std::ifstream host(source, std::ios::binary);
    std::ifstream db(session->DatabaseFileName, std::ios::binary);
    if (!out || !host || !db)
      RaiseEngineError("Cannot create file: '%s' Error code: %d. ErrorMessage: %s", {target, errno, "cannot copy"},
                       30361);
    // The host's bytes come first, so the database header ends up at an offset equal to the host's
    // size: behind a host of 1000 bytes it starts at 1000.
    out << host.rdbuf() << db.rdbuf();
    out.flush();
    if (!out) RaiseEngineError("Cannot create file: '%s' Error code: %d. ErrorMessage: %s", {target, errno, "write"}, 30361);
  }
  // The target appears whole or not at all.
  if (std::rename(target_tmp.c_str(), target.c_str()) != 0)
    RaiseEngineError("Cannot create file: '%s' Error code: %d. ErrorMessage: %s", {target, errno, "rename"}, 30361);
}

void TKRBDiskDatabaseData::RemoveFromFile(TKRBBaseSession* session) {
  TKRBDiskPageManager pm({session->LockRetryCount, session->LockDelay});
  pm.RemoveFromFile(session->DatabaseFileName);
}

// Gives the name of the first table on which the session holds S, IRW or RW, or has a record
// locked. X and IS counts do not matter here, and an empty string means that no such table was
// found.
std::string TKRBDiskDatabaseData::TableLockedAgainstTransaction(std::int32_t session_id) {
  std::vector<TKRBTableLockEntry> held;
  GetSessionTableLocks(session_id, held);
  for (const TKRBTableLockEntry& e : held)
    if (e.Counters.S > 0 || e.Counters.IRW > 0 || e.Counters.RW > 0 || e.Counters.RecordLocked) return e.TableName;
  return {};
}

void TKRBDiskDatabaseData::GetSessionTableLocks(std::int32_t session_id, std::vector<TKRBTableLockEntry>& list) {
  if (locks_) locks_->GetSessionTableLocks(session_id, list);
}

bool TKRBDiskDatabaseData::LockTableCounted(const std::string& table_name, std::int32_t session_id,
                                            TKRBLockCounters* counters, std::uint8_t lock_type) {
  TKRBTableListEntry entry;
  // An unknown table answers false just as a refused lock does, so the caller cannot tell the two
  // apart from the result.
  if (!FindTableEntry(table_name, entry)) return false;
  return locks_->LockTable(entry, table_name, counters, lock_type, session_id);
}

bool TKRBDiskDatabaseData::LockTable(const std::string& table_name, std::int32_t session_id,
                                     std::int32_t* counters, std::int32_t lock_type) {
  if (!counters) return LockTableCounted(table_name, session_id, nullptr, static_cast<std::uint8_t>(lock_type));
  TKRBLockCounters c = LoadCounters(counters);
  const bool granted = LockTableCounted(table_name, session_id, &c, static_cast<std::uint8_t>(lock_type));
  // The counts are written back whether or not the lock was granted, so the caller's block matches
  // what the lock manager left in them.
  StoreCounters(c, counters);
  return granted;
}

bool TKRBDiskDatabaseData::UnlockTable(const std::string& table_name, std::int32_t session_id,
                                       std::int32_t* counters) {
  if (!counters) return locks_->UnlockTable(table_name, session_id, nullptr);
  TKRBLockCounters c = LoadCounters(counters);
  const bool ok = locks_->UnlockTable(table_name, session_id, &c);
  StoreCounters(c, counters);
  return ok;
}

void TKRBDiskDatabaseData::RemoveSessionLocks(std::int32_t session_id) {
  // Nothing is open before the first connect and after the last disconnect; there are no locks to
  // remove then.
  if (locks_) locks_->RemoveSessionLocks(session_id);
}

// Lock types cross the base class interface as plain numbers, so its exclusive value must stay
// equal to ltX.
static_assert(ltX == TKRBDatabaseData::kExclusiveLock);

void TKRBDiskDatabaseData::SessionsRefusingLock(const std::string& name, const TKRBBaseSession* session,
                                                std::uint8_t lock_type, std::vector<const TKRBBaseSession*>& out) {
  if (!locks_ || session == nullptr) return;
  std::vector<std::int32_t> ids;
  locks_->SessionsRefusing(name, session->SessionID, lock_type, ids);
  // The lock manager answers with session IDs. Those that SessionByID does not find are left out,
  // as is the asking session itself; `out` is added to, not cleared.
  for (const std::int32_t id : ids)
    if (const TKRBBaseSession* other = SessionByID(id); other != nullptr && other != session) out.push_back(other);
}

bool TKRBDiskDatabaseData::LockWaitGivesWay(const std::string& table, std::int32_t session, std::uint8_t type,
                                            std::uint64_t& waiting) {
  // The gate is tried, not waited for, so that a session already waiting for a lock does not block
  // on it as well. While another thread has it the answer is false, as it is when the session is
  // not known here.
  std::unique_lock<std::recursive_mutex> gate(TableGate(), std::try_to_lock);
  if (!gate.owns_lock()) return false;
  const TKRBBaseSession* waiter = SessionByID(session);
  return waiter != nullptr && WaitForLockGivesWay(table, waiter, type, waiting);
}

// ---- TKRBTableListLock ----

TKRBTableListLock::TKRBTableListLock(TKRBDiskDatabaseData& database, bool exclusive, int lock_code)
    : database_(database), exclusive_(exclusive) {
  // The mutex is entered before the byte is asked for, and is held during all the retries; other
  // threads of this process wait on it meanwhile.
  database_.TableListMutex().Enter();
  if (!Take()) {
    // A constructor that throws gets no destructor call, so the mutex must be left by hand here.
    database_.TableListMutex().Leave();
    RaiseEngineError("Error locking Tables in database '%s'", {database_.FileName()}, lock_code);
  }
}

TKRBTableListLock::TKRBTableListLock(TKRBDiskDatabaseData& database, bool exclusive, std::try_to_lock_t)
    : database_(database), exclusive_(exclusive) {
  // Despite the tag, this waits with the same retries as the other constructor. What differs is
  // that a refusal raises nothing: the scope then stands with the mutex but without the byte, and
  // the destructor leaves the mutex.
  database_.TableListMutex().Enter();
  Take();
}

bool TKRBTableListLock::Take() {
  held_ = RetryLock(database_.LockParams(), [this] { return database_.LockTables(exclusive_); });
  return held_;
}

void TKRBTableListLock::Release(int unlock_code) {
  if (!held_) return;
  // Cleared before the unlock, so that a failed unlock is reported once and not tried again by the
  // destructor. The mutex stays held until the scope ends.
  held_ = false;
  if (!database_.UnlockTables(exclusive_))
    RaiseEngineError("Error unlocking Tables in database '%s'", {database_.FileName()}, unlock_code);
}

TKRBTableListLock::~TKRBTableListLock() {
  // The byte goes back before the mutex, the reverse of taking them, so the next thread does not
  // ask for the byte while this one still has it.
  if (held_) GiveBackQuietly();
  database_.TableListMutex().Leave();
}

void TKRBTableListLock::GiveBackQuietly() noexcept {
  // A scope left without Release (by an error, or a reader that does without the list when the
  // byte is not had): a byte not given back goes with the file handle when the database closes,
  // and an error on its way is the one the caller must see.
  IgnoreCleanupFailure([this] { database_.UnlockTables(exclusive_); });
}

}  // namespace krb

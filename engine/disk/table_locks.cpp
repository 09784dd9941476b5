/*
 * Grants table and record locks to sessions in two layers. The manager counts each session's locks
 * per table in memory under lock_, which settles conflicts inside this process. Unless the
 * database is open exclusively, a grant that needs it also goes through the table's locks file,
 * where byte locks settle conflicts with other processes. There each type but X has a region with
 * one byte per slot, and a lock on the whole file, the guard, serves both as a short mutex and as
 * the X lock. Waiting is done by retry loops that sleep outside the mutex.
 */
#include "engine/disk/table_locks.h"

#include <algorithm>

#include "engine/disk/database_format.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/wait_cancel.h"

namespace krb {

namespace {

constexpr std::int32_t kLockFileRegions = 11;  // 5 one-byte regions + 6 bytes of record ID

constexpr std::uint8_t Bit(std::uint8_t type) { return static_cast<std::uint8_t>(1u << type); }

void CheckType(std::uint8_t type, int code) {
  if (type > ltX || type == ltRecord) RaiseEngineError("Error - invalid lock type = %d", {type}, code);
}


// The types that, held in the file, refuse other processes every request S refuses (RW, X).
constexpr std::uint8_t kCoversShared = Bit(ltIRW) | Bit(ltRW);

// Whether a new lock of `type` is covered by what `in_file` already holds in the file.
bool CoveredInFile(std::uint8_t in_file, std::uint8_t type) {
  // S alone can be covered. With RW held in the file, a new S needs no byte of its own; an IS
  // request under RW still gets one.
  return type == ltS && (in_file & kCoversShared) != 0;
}

}  // namespace

// ---------------------------------------------------------------- locks file

TKRBTableLocksFile::TKRBTableLocksFile(TKRBDiskPageManager& pm, const TKRBRetryParams& lock_params)
    : pm_(pm), file_(pm, PageTypeIDTableLocks), lock_params_(lock_params) {}

// Three slots make a file of 33 bytes: five regions of three lock bytes, then three record IDs of
// six bytes. The file is made through a separate object, so this one stays unopened until OpenFile
// is called with the returned page.
std::int32_t TKRBTableLocksFile::CreateFile(std::int32_t slot_count, std::int32_t table_id) {
  TKRBInternalLockedDBFile created(pm_, PageTypeIDTableLocks);
  created.CreateLockedFile(kLockFileRegions * slot_count, table_id);
  return created.FirstPage();
}

bool TKRBTableLocksFile::OpenFile(std::int32_t first_page) {
  slots_ = 0;
  // Another process holding X on the table holds the file's guard. Opening tries once: the caller's
  // lock loop retries by its own retry settings, sleeping outside the manager's lock and heeding a
  // cancel, rather than freezing every session of this process for up to ten minutes here.
  if (!file_.OpenLockedFile(first_page, 0)) return false;
  slots_ = file_.Size() / kLockFileRegions;
  return true;
}

// Tells whether the open object still fits the table's current locks page. An error while reading
// counts as no, which makes LockInFile drop the object and open the file afresh.
bool TKRBTableLocksFile::IsCurrent(std::int32_t first_page, std::int32_t table_id) {
  try {
    return file_.IsOnePageFileAt(first_page, table_id);
  } catch (const EKRBException&) {
    return false;
  }
}

void TKRBTableLocksFile::DeleteFile(std::int32_t session) { file_.DeleteFile(session); }

// Regions are laid out by type value, each slots_ bytes long: with three slots, type 2 and slot 1
// give byte 2 * 3 + 1 = 7. The record IDs follow from byte 15.
std::int32_t TKRBTableLocksFile::GetByteOffset(std::uint8_t type, std::int32_t slot) const {
  return static_cast<std::int32_t>(type) * slots_ + slot;
}

// Leaves out the slot's own byte, which must not count against its own request: with five slots
// and slot 2 it asks about bytes 0 to 1 and 3 to 4 of the region. A slot at either end skips the
// empty side, and a number out of range asks about the whole region.
bool TKRBTableLocksFile::OtherSlotHolds(std::uint8_t type, std::int32_t slot) {
  const std::int32_t base = GetByteOffset(type, 0);
  if (slot < 0 || slot >= slots_) return file_.IsRegionLocked(base, slots_);
  if (slot > 0 && file_.IsRegionLocked(base, slot)) return true;
  return slot + 1 < slots_ && file_.IsRegionLocked(base + slot + 1, slots_ - slot - 1);
}

bool TKRBTableLocksFile::OtherSlotHoldsAny(std::uint8_t first, std::uint8_t last, std::int32_t slot,
                                           std::uint8_t own) {
  // The S, IRW and RW regions lie one after another. While the slot holds no byte of them, one
  // query over the whole range answers for every other slot at once.
  bool mine = false;
  for (std::uint8_t t = first; t <= last; ++t) mine = mine || (own & Bit(t)) != 0;
  // For RW the range is S to RW, so with three slots one query covers nine bytes. This relies on
  // own naming the bytes the slot really holds.
  if (!mine) return file_.IsRegionLocked(GetByteOffset(first, 0), (last - first + 1) * slots_);
  for (std::uint8_t t = first; t <= last; ++t)
    if (OtherSlotHolds(t, slot)) return true;
  return false;
}

// A guard left locked would look like an X lock to other processes, so a failed unlock is raised
// and not returned.
void TKRBTableLocksFile::ReleaseGuard(int native_code) {
  if (!file_.UnlockFile(true)) RaiseEngineError("Error - cannot unlock table locks file", native_code);
}

// Takes S without locking the guard, so readers do not hold each other up. False means the byte
// was not available, the guard was locked or another slot holds RW; the caller may try again.
bool TKRBTableLocksFile::LockShared(std::int32_t slot, std::uint8_t own) {
  if (slot < 0 || slot >= slots_) RaiseEngineError("Error - invalid session ID = %d", {slot}, 10809);
  // The byte first, the look after it. A request for RW or X makes its look under the guard and
  // sets its byte before it lets the guard go (X keeps it): whichever of the two looks comes
  // second sees the other's byte or the guard, so the two are never both granted.
  const std::int32_t at = GetByteOffset(ltS, slot);
  if (!file_.LockByte(at)) return false;
  bool granted = false;
  try {
    // While the slot holds no RW byte of its own, the guard and every RW byte are one question.
    if ((own & Bit(ltRW)) == 0)
      granted = !file_.IsFileOrRegionLocked(GetByteOffset(ltRW, 0), slots_);
    else
      granted = !file_.IsFileLocked() && !OtherSlotHoldsAny(ltRW, ltRW, slot, own);
  } catch (...) {
    file_.UnlockByte(at);
    throw;
  }
  if (!granted && !file_.UnlockByte(at)) RaiseEngineError("Error - cannot unlock table locks file", 10752);
  return granted;
}

// Makes one attempt and reports false both for a conflicting lock and for a busy guard, since the
// retry loop in LockTable treats them alike. own tells which bytes the slot already holds.
bool TKRBTableLocksFile::LockTableType(std::int32_t slot, std::uint8_t type, std::uint8_t own) {
  if (type == ltS) return LockShared(slot, own);
  if (!file_.LockFile(true)) return false;
  bool granted = false;
  try {
    if (type == ltX) {
      // Every kind of lock another slot holds stands against X, not only IS: a session of another
      // process may hold IRW, RW or a record lock without IS.
      granted = true;
      for (std::uint8_t t : {ltIS, ltS, ltIRW, ltRW, ltRecord}) {
        if (OtherSlotHolds(t, slot)) {
          granted = false;
          break;
        }
      }
      if (granted) return true;  // the guard stays locked while X is held
    } else {
      if (slot < 0 || slot >= slots_) RaiseEngineError("Error - invalid session ID = %d", {slot}, 10809);
      CheckType(type, 10753);
      // RW is refused by S, IRW and RW of others; IRW by IRW and RW; IS by X only.
      const std::uint8_t first = type == ltRW ? static_cast<std::uint8_t>(ltS) : type;
      // IS needs no look at the bytes: getting the guard has already shown that no other process
      // holds X.
      granted = type == ltIS || !OtherSlotHoldsAny(first, ltRW, slot, own);
      if (granted) granted = file_.LockByte(GetByteOffset(type, slot));
    }
  } catch (...) {
    file_.UnlockFile(true);
    throw;
  }
  ReleaseGuard(10752);
  return granted;
}

bool TKRBTableLocksFile::UnlockTableType(std::int32_t slot, std::uint8_t type) {
  // X is the guard itself and has no byte, so its release is the unlocking of the whole file.
  if (type == ltX) return file_.UnlockFile(true);
  if (slot < 0 || slot >= slots_) RaiseEngineError("Error - invalid session ID = %d", {slot}, 10809);
  return file_.UnlockByte(GetByteOffset(type, slot));
}

// The caller must hold the guard, or a byte could be seen locked before its record ID is written.
// The first query spares reading any ID when no other slot has a record locked.
bool TKRBTableLocksFile::RecordLockedByOtherUnguarded(std::int32_t slot, const TKRBRecordID& id) {
  if (!OtherSlotHolds(ltRecord, slot)) return false;
  for (std::int32_t s = 0; s < slots_; ++s) {
    // An ID counts while its byte is locked. UnlockRecord leaves the old ID in the file, so
    // without this test records long released would be found.
    if (s == slot || !file_.IsByteLocked(GetByteOffset(ltRecord, s))) continue;
    std::uint8_t stored[RecordIDSize];
    file_.DirectReadBuffer(stored, RecordIDSize, 5 * slots_ + RecordIDSize * s);
    if (LoadRecordID(stored) == id) return true;
  }
  return false;
}

// busy separates two kinds of false. Set, it means the guard could not be had and nothing is
// known, so the caller may try again; clear, it means the lock was refused.
bool TKRBTableLocksFile::LockRecord(std::int32_t slot, const TKRBRecordID& id, bool& busy) {
  busy = !file_.LockFile(true);
  if (busy) return false;
  bool granted = false;
  try {
    if (slot < 0 || slot >= slots_) RaiseEngineError("Error - invalid session ID = %d", {slot}, 10809);
    // Byte and ID are set under one guard, so other slots see both or neither. There is room for
    // one ID per slot, hence one locked record per session and table.
    if (!RecordLockedByOtherUnguarded(slot, id) && file_.LockByte(GetByteOffset(ltRecord, slot))) {
      std::uint8_t stored[RecordIDSize];
      StoreRecordID(stored, id);
      file_.DirectWriteBuffer(stored, RecordIDSize, 5 * slots_ + RecordIDSize * slot);
      granted = true;
    }
  } catch (...) {
    file_.UnlockFile(true);
    throw;
  }
  ReleaseGuard(10771);
  return granted;
}

bool TKRBTableLocksFile::UnlockRecord(std::int32_t slot, bool& busy) {
  busy = !file_.LockFile(true);
  if (busy) return false;
  bool ok = false;
  try {
    if (slot < 0 || slot >= slots_) RaiseEngineError("Error - invalid session ID = %d", {slot}, 10809);
    ok = file_.UnlockByte(GetByteOffset(ltRecord, slot));
  } catch (...) {
    file_.UnlockFile(true);
    throw;
  }
  ReleaseGuard(10772);
  return ok;
}

bool TKRBTableLocksFile::IsRecordLockedByOther(std::int32_t slot, const TKRBRecordID& id, bool& busy) {
  busy = !file_.LockFile(true);
  if (busy) return false;
  bool locked = false;
  try {
    locked = RecordLockedByOtherUnguarded(slot, id);
  } catch (...) {
    file_.UnlockFile(true);
    throw;
  }
  ReleaseGuard(10773);
  return locked;
}

// ---------------------------------------------------------------- manager

TKRBTableLocksManager::TKRBTableLocksManager(TKRBDiskPageManager& pm, bool exclusive,
                                             const TKRBRetryParams& lock_params)
    : pm_(pm), exclusive_(exclusive), lock_params_(lock_params) {
  // Computed in 64 bits and capped, as the product may not fit in 32: 100 retries of 50 ms allow
  // 5000 ms in all. Negative settings count as zero.
  const std::int64_t total = static_cast<std::int64_t>(std::max(lock_params.RetryCount, 0)) *
                             std::max(lock_params.Delay, 0);
  total_wait_ = static_cast<std::uint32_t>(std::min<std::int64_t>(total, 0xFFFFFFFFLL));
  // Never a bare yield: every pause sleeps at least 1 ms.
  delays_[0] = static_cast<std::uint32_t>(std::max(lock_params.Delay, 1));
  // With a delay of 50 the three stages are 50, 25 and 1 ms. The 0 for an exclusive database is
  // raised to 1 by GetWaitDelay.
  delays_[1] = exclusive ? 0u : static_cast<std::uint32_t>(std::max(lock_params.Delay / 2, 1));
  delays_[2] = 1;
}

TKRBTableLocksManager::~TKRBTableLocksManager() = default;

// Locks still held are dropped first and reported afterwards, so the manager ends up empty even
// when this raises.
void TKRBTableLocksManager::Destroy() {
  rtl::CriticalSectionGuard guard(lock_);
  const bool remained = std::any_of(items_.begin(), items_.end(), [](const auto& item) { return !item->Entries.empty(); });
  items_.clear();
  last_found_ = nullptr;
  if (remained)
    RaiseEngineError("Error - not all locks were removed from database file '%s'", {pm_.FileName()}, 10811);
}

TKRBTableLocksManager::Item* TKRBTableLocksManager::FindTableItem(const std::string& name) {
  // Every lock and unlock looks its table up, mostly the one looked up last: the names are
  // compared in place, without a hash or upper-cased copies.
  if (last_found_ != nullptr && SameNameText(last_found_->Name, name)) return last_found_;
  for (auto& item : items_) {
    if (SameNameText(item->Name, name)) {
      last_found_ = item.get();
      return last_found_;
    }
  }
  return nullptr;
}

// Does not look for an existing item, so callers try FindTableItem first. Items are held by
// pointer, which keeps their addresses valid when the vector grows.
TKRBTableLocksManager::Item& TKRBTableLocksManager::AddTableItem(const std::string& name) {
  auto item = std::make_unique<Item>();
  item->Name = name;
  item->Hash = NameHash(name);
  items_.push_back(std::move(item));
  return *items_.back();
}

void TKRBTableLocksManager::FreeTableItem(Item* item) {
  // Otherwise the next lookup would read a freed item.
  if (item == last_found_) last_found_ = nullptr;
  items_.erase(std::remove_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; }),
               items_.end());
}

// An item whose locks file is open is kept and marked idle, so the table's next lock may not have
// to open the file again. An item without a file is freed, and the caller's pointer is then dead.
void TKRBTableLocksManager::ReleaseUnusedItem(Item* item) {
  if (!item->Entries.empty()) return;
  if (item->File) item->FileIdle = true;
  else FreeTableItem(item);
}

TKRBTableLocksManager::SessionEntry* TKRBTableLocksManager::FindSessionEntry(Item& item, std::int32_t session) {
  for (auto& e : item.Entries)
    if (e->SessionID == session) return e.get();
  return nullptr;
}

// Keeps the removed entry's memory in spare_entry_ for TryLockTable to reuse. Callers must not
// touch the entry afterwards.
void TKRBTableLocksManager::RemoveSessionEntry(Item& item, SessionEntry* entry) {
  auto at = std::find_if(item.Entries.begin(), item.Entries.end(), [entry](const auto& p) { return p.get() == entry; });
  if (at == item.Entries.end()) return;
  spare_entry_ = std::move(*at);
  item.Entries.erase(at);
}

std::int32_t& TKRBTableLocksManager::Counter(TKRBLockCounters& c, std::uint8_t type, int native_code) {
  switch (type) {
    case ltIS: return c.IS;
    case ltS: return c.S;
    case ltIRW: return c.IRW;
    case ltRW: return c.RW;
    case ltX: return c.X;
    default: RaiseEngineError("Error - invalid lock type = %d", {type}, native_code);
  }
}

std::int32_t TKRBTableLocksManager::GetCounter(const TKRBLockCounters& c, std::uint8_t type) {
  return Counter(const_cast<TKRBLockCounters&>(c), type, 10775);
}

// o holds the locks of another session. IS goes with all but X, and RW goes with IS alone. X is
// refused whatever o holds, so in CanGrant any other session's entry stops it, even one that
// merely waits or holds a record.
bool TKRBTableLocksManager::IsCompatible(std::uint8_t type, const TKRBLockCounters& o) {
  switch (type) {
    case ltIS: return o.X == 0;
    case ltS: return o.X == 0 && o.RW == 0;
    case ltIRW: return o.X == 0 && o.IRW == 0 && o.RW == 0;
    case ltRW: return o.X == 0 && o.S == 0 && o.IRW == 0 && o.RW == 0;
    case ltX: return false;
    default: RaiseEngineError("Error - invalid lock type = %d", {type}, 10775);
  }
}

// A type the session already holds is granted again by counting. Its own other locks are passed
// over, so it can go from S to RW as soon as no other session stands against it.
bool TKRBTableLocksManager::CanGrant(Item& item, SessionEntry& entry, std::uint8_t type) {
  if (GetCounter(entry.Counters, type) > 0) return true;
  for (auto& other : item.Entries)
    if (other.get() != &entry && !IsCompatible(type, other->Counters)) return false;
  return true;
}

std::uint8_t TKRBTableLocksManager::GetWaitAge(const SessionEntry& entry) const {
  return entry.Waiting ? WaitProgress(entry.WaitStart, total_wait_) : 0;
}

// Waiters ask more often as time runs out. With a total of 5000 ms and a delay of 50 in a shared
// database, they pause 50 ms until 2500 ms have passed, 25 ms until 3750 ms, and 1 ms after that.
std::uint32_t TKRBTableLocksManager::GetWaitDelay(std::uint32_t start) const {
  const std::uint32_t elapsed = TickDifference(rtl::GetTickCount(), start);
  const std::uint32_t half = total_wait_ / 2;
  const std::uint32_t d = elapsed < half ? delays_[0] : elapsed < half + half / 2 ? delays_[1] : delays_[2];
  return std::max<std::uint32_t>(d, 1);
}

// entry gives way to an older waiter if that one's request could live with what entry holds; if it
// could not, stepping back would help neither. At equal age neither gives way, so two waiters do
// not defer to each other.
bool TKRBTableLocksManager::LetsGoFirst(const SessionEntry& entry, std::uint8_t age, const SessionEntry& other) const {
  return &other != &entry && other.Waiting && IsCompatible(other.RequestedType, entry.Counters) &&
         GetWaitAge(other) > age;
}

bool TKRBTableLocksManager::OlderWaiterFirst(Item& item, SessionEntry& entry) {
  const std::uint8_t mine = GetWaitAge(entry);
  // Near the end of its wait a session stops giving way, so that it gets real attempts before it
  // times out.
  if (mine >= 254) return false;
  for (auto& other : item.Entries)
    if (LetsGoFirst(entry, mine, *other)) return true;
  return false;
}

// Opens the table's locks file if need be and tries the lock once. Engine errors are handed back
// in failure and not thrown, because LockTable must first tidy the waiting entry.
bool TKRBTableLocksManager::LockInFile(Item& item, const TKRBTableListEntry& table_entry, std::int32_t session,
                                       std::uint8_t type, std::uint8_t own, bool entry_current,
                                       std::exception_ptr& failure) {
  try {
    // A file kept while unused may have gone with its table meanwhile (unless nothing was
    // committed since it was last used at the entry's page).
    const bool known = entry_current && item.File && item.File->FirstPage() == table_entry.LocksPage();
    if (item.File && item.FileIdle && !known && !item.File->IsCurrent(table_entry.LocksPage(), table_entry.TableID()))
      item.File.reset();
    if (!item.File) {
      auto file = std::make_unique<TKRBTableLocksFile>(pm_, lock_params_);
      if (!file->OpenFile(table_entry.LocksPage())) return false;
      item.File = std::move(file);
    }
    item.FileIdle = false;
    return item.File->LockTableType(session, type, own);
  } catch (const EKRBException&) {
    // A locks file that cannot be used (its page destroyed) is reported at once, not after the
    // lock wait: waiting mends nothing.
    failure = std::current_exception();
    return false;
  }
}

bool TKRBTableLocksManager::UnlockInFile(Item& item, std::int32_t session, std::uint8_t type) {
  if (!item.File) RaiseEngineError("Nil pointer occured", 10762);
  try {
    return item.File->UnlockTableType(session, type);
  } catch (const EKRBException&) {
    return false;
  }
}

// Called before the session gives up an IRW or RW byte that may also stand for its S. Example: RW
// is taken in the file, then S is counted without a byte; before RW goes, the S byte is locked, so
// other processes see no gap. On false the covering lock has to stay.
bool TKRBTableLocksManager::KeepCoveredInFile(Item& item, SessionEntry& entry, std::uint8_t type) {
  if ((kCoversShared & Bit(type)) == 0 || entry.Counters.S == 0) return true;
  const std::uint8_t rest = static_cast<std::uint8_t>(entry.InFile & ~Bit(type));
  if ((rest & (Bit(ltS) | Bit(ltX))) != 0 || CoveredInFile(rest, ltS)) return true;
  if (!item.File) return false;
  try {
    // One attempt, as every try under the manager's mutex: the caller reports the unlock failed
    // and the covering lock stays held.
    if (!item.File->LockTableType(entry.SessionID, ltS, entry.InFile)) return false;
  } catch (const EKRBException&) {
    return false;
  }
  entry.InFile |= Bit(ltS);
  return true;
}

// Makes one attempt under the mutex: older waiters pass first, then the other sessions are checked
// in memory, and last the locks file is asked. A refused entry stays marked as waiting, so other
// sessions can see it and give way.
bool TKRBTableLocksManager::TryLockTable(const TKRBTableListEntry& table_entry, const std::string& name,
                                         TKRBLockCounters* counters, std::uint8_t type, std::int32_t session,
                                         std::uint32_t& wait_start, bool entry_current,
                                         std::exception_ptr& failure) {
  rtl::CriticalSectionGuard guard(lock_);
  Item* item = FindTableItem(name);
  if (!item) item = &AddTableItem(name);
  SessionEntry* entry = FindSessionEntry(*item, session);
  if (!entry) {
    // A session's entry comes and goes with each lock it alone holds: the last one's memory serves.
    item->Entries.push_back(spare_entry_ ? std::move(spare_entry_) : std::make_unique<SessionEntry>());
    entry = item->Entries.back().get();
    *entry = SessionEntry{};
    entry->SessionID = session;
  }
  // A retry keeps the first WaitStart, so the wait's age grows across attempts; wait_start is set
  // back to it below.
  if (!entry->Waiting) {
    entry->Waiting = true;
    entry->WaitStart = wait_start;
    entry->RequestedType = type;
  }
  const bool holds = GetCounter(entry->Counters, type) > 0;
  bool granted = holds || !OlderWaiterFirst(*item, *entry);
  if (granted) granted = CanGrant(*item, *entry, type);
  // The file is skipped if the session has X, because the guard is already locked, if the type is
  // merely counted up, or if a byte already held covers it.
  if (granted && !exclusive_ && entry->Counters.X == 0 && !holds && !CoveredInFile(entry->InFile, type)) {
    granted = LockInFile(*item, table_entry, session, type, entry->InFile, entry_current, failure);
    if (granted) entry->InFile |= Bit(type);
  }
  if (granted) {
    ++Counter(entry->Counters, type, 10776);
    // counters is the caller's own tally, kept beside the session's total; UnlockLockType later
    // gives back that many.
    if (counters) ++Counter(*counters, type, 10776);
    entry->Waiting = false;
  }
  wait_start = entry->WaitStart;
  return granted;
}

// Repeats TryLockTable until the lock is granted, an error comes up, the wait is cancelled or told
// to give way, or total_wait_ is used up; with wait false it tries once. An unusable locks file is
// thrown after the tidying below.
bool TKRBTableLocksManager::LockTable(const TKRBTableListEntry& table_entry, const std::string& table_name,
                                      TKRBLockCounters* counters, std::uint8_t type, std::int32_t session,
                                      bool entry_current, bool wait) {
  CheckType(type, 10776);
  std::uint32_t wait_start = rtl::GetTickCount();
  std::exception_ptr failure;
  // The wait is known to the look from its first refusal to its end.
  struct LookedWait {
    TKRBLockWaitLook* Look;
    std::uint64_t Order = 0;
    ~LookedWait() {
      if (Order != 0) Look->EndLockWait(Order);
    }
  } looked{look_};
  for (;;) {
    if (TryLockTable(table_entry, table_name, counters, type, session, wait_start, entry_current, failure))
      return true;
    if (failure || !wait || TickDifference(rtl::GetTickCount(), wait_start) >= total_wait_ || WaitCancelled()) break;
    if (looked.Look != nullptr && looked.Look->LockWaitGivesWay(table_name, session, type, looked.Order)) break;
    rtl::Sleep(GetWaitDelay(wait_start));  // outside the manager's mutex
  }
  // The refusal is the answer; tidying the waiter's entry only saves memory, and an entry left
  // behind is reused by the session's next lock.
  IgnoreCleanupFailure([&] {
    rtl::CriticalSectionGuard guard(lock_);
    if (Item* item = FindTableItem(table_name)) {
      if (SessionEntry* entry = FindSessionEntry(*item, session)) {
        if (entry->Counters.Empty() && !entry->Counters.RecordLocked) RemoveSessionEntry(*item, entry);
        else entry->Waiting = false;
      }
      ReleaseUnusedItem(item);
    }
  });
  if (failure) std::rethrow_exception(failure);
  return false;
}

// Lists the sessions that keep this lock from being granted in memory: those holding an
// incompatible lock and the older waiters that go first. It adds to out without clearing it.
void TKRBTableLocksManager::SessionsRefusing(const std::string& table_name, std::int32_t session, std::uint8_t type,
                                             std::vector<std::int32_t>& out) {
  rtl::CriticalSectionGuard guard(lock_);
  Item* item = FindTableItem(table_name);
  if (item == nullptr) return;
  // A session that only tried the lock (an X tried under the structure mutex) has no entry.
  SessionEntry* entry = FindSessionEntry(*item, session);
  if (entry != nullptr && GetCounter(entry->Counters, type) > 0) return;
  // 254 shuts off the check for older waiters below, which would otherwise use the missing entry.
  const std::uint8_t mine = entry != nullptr ? GetWaitAge(*entry) : 254;
  for (auto& other : item->Entries) {
    if (other.get() == entry || other->SessionID == session) continue;
    // A waiter that holds nothing keeps the lock out only while it waits, for what its own wait
    // says.
    const bool holds = !other->Counters.Empty() || other->Counters.RecordLocked;
    if ((holds && !IsCompatible(type, other->Counters)) || (mine < 254 && LetsGoFirst(*entry, mine, *other)))
      out.push_back(other->SessionID);
  }
}

// Gives back the caller's count of this type, one if counters is null, or the whole count if all
// is set. With 3 held and 2 in counters, 1 remains and the file is untouched; the byte goes with
// the last count.
bool TKRBTableLocksManager::UnlockLockType(const std::string& table_name, std::int32_t session, bool all,
                                           TKRBLockCounters* counters, std::uint8_t type) {
  rtl::CriticalSectionGuard guard(lock_);
  CheckType(type, 10777);
  if (!all && counters && counters->Empty() && !counters->RecordLocked) return true;
  Item* item = FindTableItem(table_name);
  if (!item || !FindSessionEntry(*item, session))
    RaiseEngineError("Invalid item number - ItemNo = %d, ItemCount = %d", {-1, items_.size()}, 10754);
  SessionEntry* entry = FindSessionEntry(*item, session);
  const std::int32_t n = counters ? GetCounter(*counters, type) : 1;
  std::int32_t& held = Counter(entry->Counters, type, 10777);
  if (!all && held < n)
    RaiseEngineError("Error - invalid lock counter = %d, lock type = %d, table name = '%s'", {held, type, table_name},
                     10757);
  const bool still_held = all ? held == 0 : held - n > 0;
  bool ok = true;
  if (!still_held && held > 0 && (entry->InFile & Bit(type)) != 0) {
    // The S byte is secured before the covering byte is dropped; the other order would leave a
    // moment in which another process could get RW.
    ok = KeepCoveredInFile(*item, *entry, type) && UnlockInFile(*item, session, type);
    if (ok) entry->InFile &= static_cast<std::uint8_t>(~Bit(type));
  }
  // Counts change after the file step succeeded, so memory does not show as free what other
  // processes still see locked.
  if (ok) {
    held = all ? 0 : held - n;
    if (counters) {
      std::int32_t& c = Counter(*counters, type, 10777);
      c = all ? 0 : c - n;
    }
  }
  if (entry->Counters.Empty() && !entry->Counters.RecordLocked && !entry->Waiting) {
    RemoveSessionEntry(*item, entry);
    ReleaseUnusedItem(item);
  }
  return ok;
}

bool TKRBTableLocksManager::UnlockTable(const std::string& table_name, std::int32_t session,
                                        TKRBLockCounters* counters) {
  rtl::CriticalSectionGuard guard(lock_);
  // S goes first, so that releasing IRW or RW need not lock an S byte just to drop it. X goes
  // last, which keeps other processes out until the bytes are gone.
  for (std::uint8_t type : {ltS, ltIRW, ltRW, ltIS, ltX}) {
    // Looked up on each pass, as UnlockLockType may have freed both entry and item. It also takes
    // lock_ again, so the critical section must be re-entrant.
    Item* item = FindTableItem(table_name);
    if (!item || !FindSessionEntry(*item, session)) break;
    if (counters && GetCounter(*counters, type) == 0) continue;
    if (!counters && GetCounter(FindSessionEntry(*item, session)->Counters, type) == 0) continue;
    UnlockLockType(table_name, session, counters == nullptr, counters, type);
  }
  return true;
}

// Looks through this process's sessions first, the asking one included, and then asks the locks
// file about other processes. A guard that stays busy for total_wait_ raises an error, because
// false would claim the record is free.
bool TKRBTableLocksManager::IsRecordLocked(const std::string& table_name, std::int32_t session,
                                           const TKRBRecordID& id) {
  rtl::CriticalSectionGuard guard(lock_);
  Item* item = FindTableItem(table_name);
  if (!item || item->Entries.empty())
    RaiseEngineError("Invalid item number - ItemNo = %d, ItemCount = %d", {-1, items_.size()}, 10770);
  for (auto& e : item->Entries)
    if (e->Counters.RecordLocked && e->Counters.Record == id) return true;
  SessionEntry* mine = FindSessionEntry(*item, session);
  if (exclusive_ || (mine && mine->Counters.X > 0) || !item->File) return false;
  const std::uint32_t start = rtl::GetTickCount();
  for (;;) {
    bool busy = false;
    const bool locked = item->File->IsRecordLockedByOther(session, id, busy);
    if (!busy) return locked;
    if (TickDifference(rtl::GetTickCount(), start) >= total_wait_)
      RaiseEngineError("Error - cannot lock table locks file", 10774);
    // The mutex is let go while sleeping so that other sessions can work; the item may be freed
    // meanwhile and is therefore looked up again.
    lock_.Leave();
    rtl::Sleep(delays_[0]);
    lock_.Enter();
    item = FindTableItem(table_name);
    if (!item || !item->File) return false;
  }
}

// The session must already have an entry for the table, and may hold one record per table. A
// record held by another is refused at once; a busy guard alone is retried, until the time runs
// out or the wait is cancelled.
bool TKRBTableLocksManager::LockRecord(const std::string& table_name, std::int32_t session, const TKRBRecordID& id) {
  const std::uint32_t start = rtl::GetTickCount();
  for (;;) {
    {
      rtl::CriticalSectionGuard guard(lock_);
      Item* item = FindTableItem(table_name);
      if (!item || item->Entries.empty())
        RaiseEngineError("Invalid item number - ItemNo = %d, ItemCount = %d", {-1, items_.size()}, 10765);
      SessionEntry* entry = FindSessionEntry(*item, session);
      if (!entry) RaiseEngineError("Cannot find session %d for locking table '%s'", {session, table_name}, 10766);
      if (entry->Counters.RecordLocked)
        RaiseEngineError(
            "Canot lock record - already locked, tableName = '%s', pageNo = %d, pageItemNo = %d, SessionID = %d, "
            "locked pageNo = %d, locked pageItemNo = %d",
            {table_name, id.PageNo, id.ItemNo, session, entry->Counters.Record.PageNo, entry->Counters.Record.ItemNo},
            10767);
      for (auto& e : item->Entries)
        if (e->Counters.RecordLocked && e->Counters.Record == id) return false;
      bool granted = true, busy = false;
      if (!exclusive_ && entry->Counters.X == 0) {
        if (!item->File) return false;  // no table lock taken through the file yet
        granted = item->File->LockRecord(session, id, busy);
      }
      if (!busy) {
        if (granted) {
          entry->Counters.RecordLocked = 1;
          entry->Counters.Record = id;
        }
        return granted;
      }
    }
    if (TickDifference(rtl::GetTickCount(), start) >= total_wait_ || WaitCancelled()) return false;
    rtl::Sleep(delays_[0]);
  }
}

// The record ID is not needed, as a session holds at most one record per table. A busy guard is
// retried as in LockRecord, but without heeding a cancel.
bool TKRBTableLocksManager::UnlockRecord(const std::string& table_name, std::int32_t session, const TKRBRecordID&) {
  const std::uint32_t start = rtl::GetTickCount();
  for (;;) {
    {
      rtl::CriticalSectionGuard guard(lock_);
      Item* item = FindTableItem(table_name);
      if (!item || item->Entries.empty())
        RaiseEngineError("Invalid item number - ItemNo = %d, ItemCount = %d", {-1, items_.size()}, 10768);
      SessionEntry* entry = FindSessionEntry(*item, session);
      if (!entry) RaiseEngineError("Cannot find session %d for locking table '%s'", {session, table_name}, 10769);
      if (!entry->Counters.RecordLocked) return false;
      bool ok = true, busy = false;
      if (!exclusive_ && entry->Counters.X == 0 && item->File) ok = item->File->UnlockRecord(session, busy);
      if (!busy) {
        if (ok) entry->Counters.RecordLocked = 0;
        // The record lock can be the last thing that kept the entry alive.
        if (entry->Counters.Empty() && !entry->Counters.RecordLocked && !entry->Waiting) {
          RemoveSessionEntry(*item, entry);
          ReleaseUnusedItem(item);
        }
        return ok;
      }
    }
    if (TickDifference(rtl::GetTickCount(), start) >= total_wait_) return false;
    rtl::Sleep(delays_[0]);
  }
}

void TKRBTableLocksManager::GetSessionTableLocks(std::int32_t session, std::vector<TKRBTableLockEntry>& list) {
  rtl::CriticalSectionGuard guard(lock_);
  for (auto& item : items_)
    if (SessionEntry* e = FindSessionEntry(*item, session)) list.push_back({item->Name, item->Hash, e->Counters});
}

// Works from a copy, since unlocking removes entries and items. An error is collected and the loop
// goes on to the next table, so one bad table does not keep the others locked.
void TKRBTableLocksManager::RemoveSessionLocks(std::int32_t session) {
  std::vector<TKRBTableLockEntry> held;
  GetSessionTableLocks(session, held);
  std::string log;
  for (const auto& entry : held) {
    try {
      if (entry.Counters.RecordLocked) UnlockRecord(entry.TableName, session, entry.Counters.Record);
      UnlockTable(entry.TableName, session, nullptr);
    } catch (const rtl::Exception& e) {
      log += e.Message() + "\r\n";
    } catch (...) {
      log += "Error unlocking table item for table " + entry.TableName + "\r\n";
    }
  }
  if (!log.empty())
    RaiseEngineError("Error removing all locks for session %d. Error log:\r\n%s", {session, log}, 11570);
}

// A shared database matches by the locks page, so a table is found even if it was locked under
// another name; idle files are passed over, as their page may be out of date. The answer is the
// name used for locking, or empty if the session has no X.
std::string TKRBTableLocksManager::ExclusiveHolding(std::int32_t locks_page, const std::string& table_name,
                                                    std::int32_t session) {
  rtl::CriticalSectionGuard guard(lock_);
  for (auto& item : items_) {
    const bool same = exclusive_ ? SameNameText(item->Name, table_name)
                                 : item->File != nullptr && !item->FileIdle && item->File->FirstPage() == locks_page;
    if (!same) continue;
    SessionEntry* entry = FindSessionEntry(*item, session);
    if (entry != nullptr && entry->Counters.X > 0) return item->Name;
  }
  return {};
}

// True for an idle file as well, which stays open after the last lock is gone.
bool TKRBTableLocksManager::HasLocksFile(const std::string& table_name) {
  rtl::CriticalSectionGuard guard(lock_);
  Item* item = FindTableItem(table_name);
  return item && item->File;
}

}  // namespace krb

// In-process locks of the engine's shared objects. Locks between processes are byte-range
// locks on the database file, not these.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/foundation/containers.h"
#include "platform/rtl/threads.h"

namespace krb {

// The readable name of a class.
std::string ClassNameOf(const std::type_info& type);

class CAPABILITY("read/write sync") TKRBReadWriteThreadSync {
 public:
  virtual ~TKRBReadWriteThreadSync() = default;
  virtual void BeginRead() ACQUIRE_SHARED() = 0;
  virtual void BeginWrite() ACQUIRE() = 0;
  // Undoes one BeginRead or BeginWrite of the calling thread.
  virtual void EndReadWrite() RELEASE_GENERIC() = 0;

  // Keeps the owner's type as it is now (in a base class constructor: that base); its name is
  // made only when asked, since every table, record manager and stream sets an owner.
  template <typename T>
  void SetOwner(const T* owner) {
    owner_ = owner;
    owner_type_ = owner ? &typeid(*owner) : nullptr;
  }
  void SetOwner(std::nullptr_t) {
    owner_ = nullptr;
    owner_type_ = nullptr;
  }
  const void* Owner() const { return owner_; }
  std::string OwnerClassName() const { return owner_type_ ? ClassNameOf(*owner_type_) : "NULL Pointer"; }

 private:
  const void* owner_ = nullptr;
  const std::type_info* owner_type_ = nullptr;
};

// A re-entrant reader/writer lock that counts per thread how deeply it holds the lock.
//
// Invariants (guarded by mutex_):
//  1. state_ == 0: nobody holds the lock and holders_ is empty;
//     state_ > 0: state_ distinct threads hold it, all of them reading;
//     state_ == -1: the one thread in holders_ holds it for writing.
//  2. holders_[i].nesting >= 1 is the number of unmatched begins of holders_[i].thread.
//  3. upgrade_waiters_ counts holders that wait in BeginWrite for the others to leave.
//  4. sleepers_ counts the threads asleep on released_ (or about to be): a release wakes them
//     only when there are any, so an uncontended lock never signals.
// Rules: a thread may nest any mix of reads and writes; a reader that is the only holder is
// upgraded at once and the lock stays in write mode until its outermost EndReadWrite; new
// readers enter whenever no other thread writes; a writer waits until every other holder
// has left. Waiting threads sleep on a condition variable.
//
// Two readers that both wait to upgrade would wait for each other for ever; the second one
// to ask is refused with error 11637 instead (it still holds its read lock).
class TKRBReadWriteThreadSyncByCriticalSections : public TKRBReadWriteThreadSync {
 public:
  TKRBReadWriteThreadSyncByCriticalSections();
  void BeginRead() ACQUIRE_SHARED() override;
  void BeginWrite() ACQUIRE() override;
  void EndReadWrite() RELEASE_GENERIC() override;

  // For tests and diagnostics.
  std::int32_t State() const;
  std::int32_t HolderCount() const;
  std::int32_t UpgradeWaiters() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::int32_t state_ = 0;
  struct Holder {
    std::int32_t thread;
    std::int64_t nesting;
  };
  // The holders in the order they came; its memory stays between locks (a lock taken and given
  // back per row allocates nothing).
  std::vector<Holder> holders_;
  std::int32_t upgrade_waiters_ = 0;
  std::int32_t sleepers_ = 0;

  std::int32_t IndexOf(std::int32_t thread) const;
  // released_.wait with the sleeper counted (mutex_ held by `guard`).
  template <typename Ready>
  void WaitUntil(std::unique_lock<std::mutex>& guard, Ready ready) {
    ++sleepers_;
    released_.wait(guard, ready);
    --sleepers_;
  }
};

// An exclusive lock: reads and writes both take one re-entrant critical section.
class TKRBReadWriteThreadSyncBySingleCriticalSection : public TKRBReadWriteThreadSync {
 public:
  // The one section serves readers and writers alike; the analysis sees the sync, not it.
  void BeginRead() ACQUIRE_SHARED() NO_THREAD_SAFETY_ANALYSIS override { section_.Enter(); }
  void BeginWrite() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS override { section_.Enter(); }
  void EndReadWrite() RELEASE_GENERIC() NO_THREAD_SAFETY_ANALYSIS override { section_.Leave(); }

 private:
  rtl::CriticalSection section_;
};

// Holds a read or write lock for one scope. The analysis counts it as shared: data that needs
// the write lock is reached through functions that say so.
class SCOPED_CAPABILITY TKRBLockGuard {
 public:
  TKRBLockGuard(TKRBReadWriteThreadSync& lock, bool for_write) ACQUIRE_SHARED(lock) NO_THREAD_SAFETY_ANALYSIS
      : lock_(lock) {
    if (for_write) lock_.BeginWrite();
    else lock_.BeginRead();
  }
  ~TKRBLockGuard() RELEASE() NO_THREAD_SAFETY_ANALYSIS { lock_.EndReadWrite(); }
  TKRBLockGuard(const TKRBLockGuard&) = delete;
  TKRBLockGuard& operator=(const TKRBLockGuard&) = delete;

 private:
  TKRBReadWriteThreadSync& lock_;
};

}  // namespace krb

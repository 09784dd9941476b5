#include "engine/foundation/rw_lock.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/base/krb_exception.h"

namespace krb {

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                    &std::free);
  std::string full = status == 0 && name ? name.get() : type.name();
  std::size_t colon = full.rfind("::");
  return colon == std::string::npos ? full : full.substr(colon + 2);
}

TKRBReadWriteThreadSyncByCriticalSections::TKRBReadWriteThreadSyncByCriticalSections() { holders_.reserve(4); }

std::int32_t TKRBReadWriteThreadSyncByCriticalSections::IndexOf(std::int32_t thread) const {
  for (std::size_t i = 0; i < holders_.size(); ++i)
    if (holders_[i].thread == thread) return static_cast<std::int32_t>(i);
  return -1;
}

void TKRBReadWriteThreadSyncByCriticalSections::BeginRead() {
  const std::int32_t me = CurrentThreadId();
  std::unique_lock<std::mutex> guard(mutex_);
  std::int32_t pos = state_ != 0 ? IndexOf(me) : -1;
  if (pos < 0) {
    WaitUntil(guard, [&] { return state_ >= 0; });
    holders_.push_back({me, 1});
    ++state_;
    return;
  }
  ++holders_[static_cast<std::size_t>(pos)].nesting;
}

void TKRBReadWriteThreadSyncByCriticalSections::BeginWrite() {
  const std::int32_t me = CurrentThreadId();
  std::unique_lock<std::mutex> guard(mutex_);
  auto known = [&] { return state_ != 0 && IndexOf(me) >= 0; };
  auto busy = [&] { return state_ != 0 && !(known() && holders_.size() == 1); };
  if (busy()) {
    if (known()) {
      // A reader waiting to upgrade waits for every other holder to leave; a second one doing
      // the same would never be left alone.
      if (upgrade_waiters_ > 0)
        RaiseEngineError("Cannot upgrade read lock to write lock while another reader waits to upgrade. "
                         "ThreadID = %d, Readers = %d",
                         {me, static_cast<std::int32_t>(holders_.size())}, 11637);
      ++upgrade_waiters_;
      WaitUntil(guard, [&] { return !busy(); });
      --upgrade_waiters_;
    } else {
      WaitUntil(guard, [&] { return !busy(); });
    }
  }
  std::int32_t pos = state_ != 0 ? IndexOf(me) : -1;
  state_ = -1;
  if (pos >= 0) ++holders_[static_cast<std::size_t>(pos)].nesting;
  else holders_.push_back({me, 1});
}

void TKRBReadWriteThreadSyncByCriticalSections::EndReadWrite() {
  const std::int32_t me = CurrentThreadId();
  std::unique_lock<std::mutex> guard(mutex_);
  const std::int32_t pos = IndexOf(me);
  if (pos < 0)
    RaiseEngineError("Invalid item number - ItemNo = %d, ItemCount = %d",
                     {me, static_cast<std::int32_t>(holders_.size())}, 11638);
  if (--holders_[static_cast<std::size_t>(pos)].nesting <= 0) {
    holders_.erase(holders_.begin() + pos);
    state_ = state_ > 0 ? state_ - 1 : 0;
    // A thread that starts to wait after this sees the new state before it sleeps.
    const bool wake = sleepers_ > 0;
    guard.unlock();
    if (wake) released_.notify_all();
  }
}

std::int32_t TKRBReadWriteThreadSyncByCriticalSections::State() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return state_;
}

std::int32_t TKRBReadWriteThreadSyncByCriticalSections::HolderCount() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return static_cast<std::int32_t>(holders_.size());
}

std::int32_t TKRBReadWriteThreadSyncByCriticalSections::UpgradeWaiters() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return upgrade_waiters_;
}

}  // namespace krb

// Threads and clocks as the engine's locks and lock retries use them: a re-entrant critical
// section, the calling thread's id, a 32-bit millisecond tick count that wraps like the one
// the engine's stored tick differences were computed with, Sleep and a high-resolution counter.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/rtl/thread_annotations.h"

namespace rtl {

// A mutex the owning thread may enter again; every Enter needs its Leave.
class CAPABILITY("mutex") CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() ACQUIRE() { mutex_.lock(); }
  void Leave() RELEASE() { mutex_.unlock(); }
  // Enters at once when the section is free or already held by this thread; never waits.
  bool TryEnter() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds a critical section for the lifetime of the guard.
class SCOPED_CAPABILITY CriticalSectionGuard {
 public:
  explicit CriticalSectionGuard(CriticalSection& section) ACQUIRE(section) : section_(section) { section_.Enter(); }
  ~CriticalSectionGuard() RELEASE() { section_.Leave(); }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

 private:
  CriticalSection& section_;
};

// The kernel's id of the calling thread (unique among the live threads of the machine).
std::uint32_t CurrentThreadId();

// Milliseconds of the monotonic clock, cut to 32 bits: the count wraps to 0 after about 49.7
// days, so callers compare two readings by their unsigned difference.
std::uint32_t GetTickCount();

// Adds a constant to every later GetTickCount reading, so that tests can put the wrap of the
// 32-bit count a few milliseconds ahead. 0 restores the plain clock.
void SetTickCountBiasForTesting(std::uint32_t bias);

// Suspends the calling thread for at least `milliseconds`; Sleep(0) only gives up the rest of
// the time slice.
void Sleep(std::uint32_t milliseconds);

// A high-resolution monotonic counter and its ticks per second.
std::int64_t QueryPerformanceCounter();
std::int64_t QueryPerformanceFrequency();

}  // namespace rtl

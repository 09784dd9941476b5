#include "platform/rtl/threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace rtl {
namespace {

std::atomic<std::uint32_t> tick_bias{0};

std::int64_t MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

namespace {

// Counts forks in the child, so that a thread's cached ID is asked again in a forked process.
std::atomic<std::uint32_t> fork_count{0};
void CountFork() { fork_count.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

// Every re-entrant lock asks for it, so it is kept per thread instead of one system call each.
std::uint32_t CurrentThreadId() {
  static const int registered = ::pthread_atfork(nullptr, nullptr, &CountFork);
  (void)registered;
  thread_local std::uint32_t id = 0;
  thread_local std::uint32_t seen_forks = ~0u;
  const std::uint32_t forks = fork_count.load(std::memory_order_relaxed);
  if (seen_forks != forks) {
    id = static_cast<std::uint32_t>(::gettid());
    seen_forks = forks;
  }
  return id;
}

std::uint32_t GetTickCount() {
  const auto ms = static_cast<std::uint64_t>(MonotonicNanoseconds() / 1000000);
  return static_cast<std::uint32_t>(ms) + tick_bias.load(std::memory_order_relaxed);
}

void SetTickCountBiasForTesting(std::uint32_t bias) {
  tick_bias.store(bias, std::memory_order_relaxed);
}

void Sleep(std::uint32_t milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  // An absolute deadline keeps the total at least the time asked, however often a signal
  // interrupts the wait.
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

std::int64_t QueryPerformanceCounter() { return MonotonicNanoseconds(); }

std::int64_t QueryPerformanceFrequency() { return 1000000000; }

}  // namespace rtl

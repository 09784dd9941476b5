#include "platform/rtl/fd_io.h"
#include "platform/rtl/file_sync.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace rtl {

bool ReadFullyAt(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t& done) {
  auto* out = static_cast<char*>(buffer);
  done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, out + done, count - done, offset + static_cast<std::int64_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteFullyAt(int fd, const void* buffer, std::size_t count, std::int64_t offset) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::pwrite(fd, in + done, count - done, offset + static_cast<std::int64_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool WriteFully(int fd, const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  while (count > 0) {
    const ssize_t put = ::write(fd, in, count);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    in += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

bool ReadToEnd(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    out.append(buffer, static_cast<std::size_t>(got));
  }
}

bool TruncateFd(int fd, std::int64_t size) {
  while (::ftruncate(fd, size) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

namespace {
std::atomic<bool> files_synced{true};
}  // namespace

bool FilesSynced() { return files_synced.load(std::memory_order_relaxed); }

ScopedFilesUnsynced::ScopedFilesUnsynced() : before_(files_synced.exchange(false)) {}
ScopedFilesUnsynced::~ScopedFilesUnsynced() { files_synced.store(before_); }

bool SyncFd(int fd) { return !FilesSynced() || ::fsync(fd) == 0; }
bool SyncDataFd(int fd) { return !FilesSynced() || ::fdatasync(fd) == 0; }

}  // namespace rtl

#include "app/core/instance_marker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"

namespace kw {

TInstanceMarker::~TInstanceMarker() {
  if (fd_ >= 0) ::close(fd_);
}

TInstanceMarker::TResult TInstanceMarker::Acquire() {
  const std::string path = rtl::MapPath(kPath);
  // A program that ends deletes the file before it lets go of the lock; a start that locked the
  // old, deleted file tries again on the new one.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      error_ = path + ": " + rtl::SysErrorMessage(errno);
      return TResult::kFailed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return TResult::kRunning;
      error_ = path + ": " + rtl::SysErrorMessage(error);
      return TResult::kFailed;
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev) {
      ::close(fd);
      continue;
    }
    static const char kLine[] = "XY\r\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, kLine, sizeof kLine - 1, 0) != sizeof kLine - 1) {
      error_ = path + ": " + rtl::SysErrorMessage(errno);
      ::close(fd);
      return TResult::kFailed;
    }
    fd_ = fd;
    return TResult::kAcquired;
  }
  error_ = path + ": die Datei wird fortwährend ersetzt";
  return TResult::kFailed;
}

void TInstanceMarker::Release() {
  if (fd_ < 0) return;
  ::unlink(rtl::MapPath(kPath).c_str());
  ::close(fd_);
  fd_ = -1;
}

}  // namespace kw

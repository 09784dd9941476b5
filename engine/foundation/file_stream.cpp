#include "engine/foundation/file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/krb_exception.h"
#include "platform/rtl/exceptions.h"

namespace krb {

TKRBFileStream::TKRBFileStream(const std::string& file_name, std::uint16_t mode)
    : file_name_(file_name) {
  BlockSize = 102400;
  if (mode == fmCreate) {
    handle_ = ::open(file_name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (handle_ < 0) RaiseEngineError("Cannot create file. FileName = %s", {file_name}, 10104);
    return;
  }
  int access = O_RDONLY;
  if ((mode & 3) == fmOpenWrite) access = O_WRONLY;
  else if ((mode & 3) == fmOpenReadWrite) access = O_RDWR;
  handle_ = ::open(file_name.c_str(), access | O_CLOEXEC);
  if (handle_ < 0) RaiseEngineError("Cannot open file. FileName = %s, Mode = %d", {file_name, mode}, 10105);
}

TKRBFileStream::TKRBFileStream(int handle, const std::string& file_name)
    : handle_(handle), file_name_(file_name) {
  BlockSize = 102400;
  if (handle_ < 0) RaiseEngineError("Cannot create file. FileName = %s", {file_name}, 10104);
}

TKRBFileStream::~TKRBFileStream() {
  if (handle_ >= 0) ::close(handle_);
}

std::int64_t TKRBFileStream::Read(void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    ssize_t n = ::read(handle_, static_cast<std::uint8_t*>(buffer) + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TKRBFileStream::Write(const void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    ssize_t n = ::write(handle_, static_cast<const std::uint8_t*>(buffer) + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TKRBFileStream::Seek(std::int64_t offset, int origin) {
  int whence = origin == soFromCurrent ? SEEK_CUR : origin == soFromEnd ? SEEK_END : SEEK_SET;
  if (origin != soFromBeginning && origin != soFromCurrent && origin != soFromEnd) {
    offset = 0;
    whence = SEEK_CUR;
  }
  off_t result = ::lseek(handle_, static_cast<off_t>(offset), whence);
  if (result < 0) return ::lseek(handle_, 0, SEEK_CUR);
  return result;
}

void TKRBFileStream::SetSize(std::int64_t new_size) {
  std::int64_t old_position = Position();
  if (::ftruncate(handle_, static_cast<off_t>(new_size)) != 0) {
    int error = errno;
    throw rtl::EOSError(std::strerror(error), error);
  }
  Seek(old_position > new_size ? new_size : old_position, soFromBeginning);
}

}  // namespace krb

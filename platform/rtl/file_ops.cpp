#include "platform/rtl/file_ops.h"
#include "platform/rtl/fd_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"

namespace rtl {
namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

bool IsReadOnly(const struct stat& st) { return (st.st_mode & kAnyWrite) == 0; }

std::chrono::system_clock::time_point ToTimePoint(const timespec& ts) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
}

// Keeps errno of the failure across the clean-up calls that follow it.
class ErrnoKeeper {
 public:
  ErrnoKeeper() : saved_(errno) {}
  ~ErrnoKeeper() { errno = saved_; }

 private:
  int saved_;
};

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ErrnoKeeper keep;
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool CopyContents(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    if (!WriteFully(to, buffer.data(), static_cast<std::size_t>(got))) return false;
  }
}

// rename() that refuses an existing target, also on file systems without RENAME_NOREPLACE.
bool RenameNoReplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st{};
  if (::lstat(to, &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from, to) == 0;
}

void SyncFolderOf(const std::string& path) {
  ErrnoKeeper keep;
  std::string folder = ExtractFilePath(path);
  if (folder.empty()) folder = ".";
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) SyncFd(dir.get());
}

}  // namespace

std::string SysErrorMessage(int error_code) {
  char buffer[256];
  // The GNU form returns the text, which may or may not live in the buffer.
  return ::strerror_r(error_code, buffer, sizeof buffer);
}

void RaiseOSError(const std::string& context, int error_code) {
  throw EOSError(context + ": " + SysErrorMessage(error_code), error_code);
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) RaiseOSError("Cannot create directory ''", ENOENT);
  std::string prefix;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    prefix = path.substr(0, next);
    if (!prefix.empty() && !DirectoryExists(prefix)) {
      if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    pos = next + 1;
  }
  if (!DirectoryExists(path)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

bool CopyFile(const std::string& source, const std::string& target, bool fail_if_exists) {
  Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return false;
  struct stat src{};
  if (::fstat(in.get(), &src) != 0) return false;
  if (S_ISDIR(src.st_mode)) {
    errno = EISDIR;
    return false;
  }
  struct stat dst{};
  if (::stat(target.c_str(), &dst) == 0) {
    if (fail_if_exists) {
      errno = EEXIST;
      return false;
    }
    if (S_ISDIR(dst.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (IsReadOnly(dst)) {
      errno = EACCES;
      return false;
    }
  }
  // A short hidden name, so that a target name near the length limit still has room.
  std::string temp = ExtractFilePath(target) + ".kwcopy-XXXXXX";
  Descriptor out(::mkostemp(temp.data(), O_CLOEXEC));
  if (out.get() < 0) return false;
  const timespec times[2] = {src.st_atim, src.st_mtim};
  const bool written = CopyContents(in.get(), out.get()) && ::fchmod(out.get(), src.st_mode & 07777) == 0 &&
                       ::futimens(out.get(), times) == 0 && SyncFd(out.get()) && out.Close();
  const bool placed = written && (fail_if_exists ? RenameNoReplace(temp.c_str(), target.c_str())
                                                 : ::rename(temp.c_str(), target.c_str()) == 0);
  if (!placed) {
    ErrnoKeeper keep;
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolderOf(target);
  return true;
}

void WriteFileReplacing(const std::string& path, std::string_view bytes, const std::string& shown_name) {
  const std::string temp = path + ".kwtmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw EOSError("Datei " + shown_name + " kann nicht erstellt werden", errno);
  const bool written = WriteFully(fd, bytes.data(), bytes.size()) && SyncFd(fd);
  const int write_error = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = !written ? write_error : errno;
    ::unlink(temp.c_str());
    throw EOSError("Datei " + shown_name + " kann nicht erstellt werden", error);
  }
}

bool DeleteFile(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (S_ISREG(st.st_mode) && IsReadOnly(st)) {
    errno = EACCES;
    return false;
  }
  return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& old_name, const std::string& new_name) {
  return RenameNoReplace(old_name.c_str(), new_name.c_str());
}

bool RemoveDir(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

std::uint32_t GetFileAttributes(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return kInvalidFileAttributes;
  std::uint32_t attributes = 0;
  if (IsReadOnly(st)) attributes |= kFileAttributeReadOnly;
  const std::string name = ExtractFileName(path);
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= kFileAttributeHidden;
  if (S_ISDIR(st.st_mode)) attributes |= kFileAttributeDirectory;
  return attributes == 0 ? kFileAttributeNormal : attributes;
}

bool SetFileAttributes(const std::string& path, std::uint32_t attributes) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return false;
  // Windows does not enforce read-only on folders; here it would forbid creating files in them.
  if (S_ISDIR(st.st_mode)) return true;
  mode_t mode = st.st_mode & 07777;
  if (attributes & kFileAttributeReadOnly) {
    mode &= ~kAnyWrite;
  } else if (IsReadOnly(st)) {
    mode |= S_IWUSR;
  }
  return mode == (st.st_mode & 07777) || ::chmod(path.c_str(), mode) == 0;
}

std::int64_t FileSize(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  return st.st_size;
}

std::optional<std::chrono::system_clock::time_point> FileAge(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return ToTimePoint(st.st_mtim);
}

namespace {

// Windows matching: '?' takes one character but never a '.', and where the name has a '.' or
// has ended it may take none (so "file?.txt" also finds "file.txt").
bool MatchFolded(const std::u32string& name, const std::u32string& pattern) {
  const std::size_t n = name.size();
  const std::size_t m = pattern.size();
  // matches[i][j]: name from i on matches pattern from j on; filled from the end.
  std::vector<std::vector<char>> matches(n + 1, std::vector<char>(m + 1, 0));
  matches[n][m] = 1;
  for (std::size_t j = m; j-- > 0;) {
    for (std::size_t i = n + 1; i-- > 0;) {
      const char32_t p = pattern[j];
      bool ok = false;
      if (p == U'*') {
        ok = matches[i][j + 1] || (i < n && matches[i + 1][j]);
      } else if (p == U'?') {
        ok = (i < n && name[i] != U'.' && matches[i + 1][j + 1]) ||
             ((i == n || name[i] == U'.') && matches[i][j + 1]);
      } else {
        ok = i < n && name[i] == p && matches[i + 1][j + 1];
      }
      matches[i][j] = ok;
    }
  }
  return matches[0][0] != 0;
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view pattern) {
  const std::u32string folded_name = FoldFileName(name);
  std::u32string folded = FoldFileName(pattern);
  if (folded.size() >= 2 && folded.ends_with(U".*")) {
    // "x*.*" also finds names without a dot.
    if (MatchFolded(folded_name, folded)) return true;
    folded.resize(folded.size() - 2);
    return MatchFolded(folded_name, folded);
  }
  if (!folded.empty() && folded.back() == U'.') {
    folded.pop_back();
    const bool pattern_has_dot = folded.find(U'.') != std::u32string::npos;
    return MatchFolded(folded_name, folded) &&
           (pattern_has_dot || folded_name.find(U'.') == std::u32string::npos);
  }
  return MatchFolded(folded_name, folded);
}

std::vector<FoundFile> FindFiles(const std::string& folder, std::string_view pattern) {
  std::vector<FoundFile> found;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) return found;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || !MatchesMask(name, pattern)) continue;
    FoundFile file;
    file.name = name;
    const std::string full = folder.empty() ? name : (folder.back() == '/' ? folder + name : folder + "/" + name);
    struct stat st{};
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;  // vanished meanwhile
    file.attributes = GetFileAttributes(full);
    if (file.attributes == kInvalidFileAttributes) file.attributes = kFileAttributeNormal;
    file.size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    file.modified = ToTimePoint(st.st_mtim);
    found.push_back(std::move(file));
  }
  std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return found;
}

}  // namespace rtl

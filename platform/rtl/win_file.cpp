#include "platform/rtl/win_file.h"
#include "platform/rtl/fd_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_ops.h"

namespace rtl {
namespace {

// The process-wide table of open handles and their byte-range locks, per file.
//
// Invariants (under Registry::mutex):
// 1. A file (device, inode) has a Node exactly while a handle of this process has it open.
// 2. For every handle, the OFD locks on its descriptor cover exactly the union of its ranges in
//    Node::locks (with the lock type of the entries covering each byte).
// 3. No two entries overlap where either is exclusive (the Windows rule), so every byte of a
//    handle is covered either by one exclusive entry or by shared ones only.

struct OpenEntry {
  std::uint64_t handle;
  FileAccess access;
  FileShare share;
};

struct LockEntry {
  std::uint64_t handle;
  std::int64_t offset;
  std::int64_t length;
  bool exclusive;
};

struct Node {
  std::vector<OpenEntry> opens;
  std::vector<LockEntry> locks;
};

struct HandleEntry {
  std::pair<dev_t, ino_t> file;
  int fd;
};

struct Registry {
  std::mutex mutex;
  std::map<std::pair<dev_t, ino_t>, Node> nodes;
  std::map<std::uint64_t, HandleEntry> handles;
  std::uint64_t next_handle = 1;
};

// Counts the forks this process came from; a handle opened under another count belongs to the
// parent and is closed in the child.
std::atomic<std::uint64_t> fork_generation{0};

Registry& TheRegistry();

void LockBeforeFork() { TheRegistry().mutex.lock(); }
void UnlockInParent() { TheRegistry().mutex.unlock(); }
// The child is another process and, as on Windows, does not inherit the parent's handles:
// its copies of their descriptors are closed, so that they cannot keep the parent's locks and
// share modes alive after the parent closes them.
void ResetInChild() {
  Registry& registry = TheRegistry();
  for (const auto& [id, handle] : registry.handles) ::close(handle.fd);
  registry.nodes.clear();
  registry.handles.clear();
  fork_generation.fetch_add(1);
  registry.mutex.unlock();
}

Registry& TheRegistry() {
  static Registry* registry = [] {
    auto* r = new Registry;  // never destroyed: handles may close during static destruction
    pthread_atfork(LockBeforeFork, UnlockInParent, ResetInChild);
    return r;
  }();
  return *registry;
}

bool Reads(FileAccess a) { return a != FileAccess::kWrite; }
bool Writes(FileAccess a) { return a != FileAccess::kRead; }
bool SharesRead(FileShare s) { return s == FileShare::kRead || s == FileShare::kReadWrite; }
bool SharesWrite(FileShare s) { return s == FileShare::kWrite || s == FileShare::kReadWrite; }

bool Compatible(const OpenEntry& open, FileAccess access, FileShare share) {
  if (Reads(access) && !SharesRead(open.share)) return false;
  if (Writes(access) && !SharesWrite(open.share)) return false;
  if (Reads(open.access) && !SharesRead(share)) return false;
  if (Writes(open.access) && !SharesWrite(share)) return false;
  return true;
}

bool Overlap(std::int64_t a_offset, std::int64_t a_length, std::int64_t b_offset, std::int64_t b_length) {
  return a_length > 0 && b_length > 0 && a_offset < b_offset + b_length && b_offset < a_offset + a_length;
}

struct Range {
  std::int64_t offset;
  std::int64_t length;
};

[[gnu::always_inline]] inline bool OverlapsAny(std::int64_t offset, std::int64_t length, std::initializer_list<Range> ranges) {
  for (const Range& range : ranges) {
    if (Overlap(offset, length, range.offset, range.length)) return true;
  }
  return false;
}

// The table entry of the file a handle of this process has open (under Registry::mutex).
Node& NodeOf(Registry& registry, std::uint64_t handle) {
  return registry.nodes.at(registry.handles.at(handle).file);
}

// Whether a lock of this process, of any handle of the file (the asking one included), stands in
// the way of a lock of the kind asked on one of the ranges: an exclusive lock meets every
// overlapping lock, a shared one only the overlapping exclusive ones.
[[gnu::always_inline]] inline bool ProcessLockMeets(const Node& node, bool exclusive, std::initializer_list<Range> ranges) {
  for (const LockEntry& lock : node.locks) {
    if ((lock.exclusive || exclusive) && OverlapsAny(lock.offset, lock.length, ranges)) return true;
  }
  return false;
}

// One OFD lock call; never waits. False when another descriptor holds a conflicting lock.
bool SetOfdLock(int fd, short type, std::int64_t offset, std::int64_t length, int& error) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  fl.l_pid = 0;  // required by F_OFD_SETLK
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    error = errno;
    return false;
  }
}

bool FlockNoWait(int fd, int operation) {
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Closes a descriptor on the way out of a failed open.
class DescriptorGuard {
 public:
  explicit DescriptorGuard(int fd) : fd_(fd) {}
  ~DescriptorGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  DescriptorGuard(const DescriptorGuard&) = delete;
  DescriptorGuard& operator=(const DescriptorGuard&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

[[noreturn]] void RaiseSharingViolation(const std::string& path) {
  throw EOSError("Cannot open file '" + path + "': the file is in use by another process (sharing violation)",
                 kSharingViolation);
}

}  // namespace

WinFile::WinFile(const std::string& path, FileAccess access, FileShare share, FileCreation creation)
    : path_(path), access_(access) {
  if (path.empty()) RaiseOSError("Cannot open a file with an empty name", ENOENT);
  int flags = O_CLOEXEC;
  switch (creation) {
    case FileCreation::kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case FileCreation::kCreateAlways:
    case FileCreation::kOpenAlways: flags |= O_CREAT; break;
    case FileCreation::kOpenExisting: break;
  }
  // Read-write where the file allows it, so that the descriptor can carry both kinds of lock
  // whatever access was asked for (see the header).
  int fd = ::open(path.c_str(), flags | O_RDWR, 0666);
  if (fd >= 0) {
    fd_reads_ = fd_writes_ = true;
  } else {
    const int error = errno;
    // Only a permission problem of the wider open is worth a second try with the access asked.
    const bool retry = access != FileAccess::kReadWrite &&
                       (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY);
    if (!retry) RaiseOSError("Cannot open file '" + path + "'", error);
    fd = ::open(path.c_str(), flags | (access == FileAccess::kWrite ? O_WRONLY : O_RDONLY), 0666);
    if (fd < 0) {
      const int last_error = errno;
      RaiseOSError("Cannot open file '" + path + "'", last_error);
    }
    fd_reads_ = access == FileAccess::kRead;
    fd_writes_ = access == FileAccess::kWrite;
  }
  DescriptorGuard guard_fd(fd);
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    const int last_error = errno;
    RaiseOSError("Cannot open file '" + path + "'", last_error);
  }
  if (S_ISDIR(st.st_mode)) RaiseOSError("Cannot open file '" + path + "'", EISDIR);
  // Windows refuses write access to a file with the read-only attribute, even to its owner.
  if (Writes(access) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    RaiseOSError("Cannot open file '" + path + "' for writing", EACCES);
  }

  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  const auto key = std::make_pair(st.st_dev, st.st_ino);
  if (auto found = registry.nodes.find(key); found != registry.nodes.end()) {
    for (const OpenEntry& open : found->second.opens) {
      if (!Compatible(open, access, share)) RaiseSharingViolation(path);
    }
  }
  bool share_taken = false;
  if (creation == FileCreation::kCreateAlways) {
    // Empty the file only while nobody else has it open.
    if (FlockNoWait(fd, LOCK_EX)) {
      if (::ftruncate(fd, 0) != 0) {
        const int last_error = errno;
        RaiseOSError("Cannot empty file '" + path + "'", last_error);
      }
      share_taken = share == FileShare::kNone || FlockNoWait(fd, LOCK_SH);
    }
  } else {
    share_taken = FlockNoWait(fd, share == FileShare::kNone ? LOCK_EX : LOCK_SH);
  }
  if (!share_taken) {
    if (errno == EWOULDBLOCK) RaiseSharingViolation(path);
    const int last_error = errno;
    RaiseOSError("Cannot open file '" + path + "'", last_error);
  }
  fd = guard_fd.release();
  fd_ = fd;
  device_ = static_cast<std::uint64_t>(st.st_dev);
  inode_ = static_cast<std::uint64_t>(st.st_ino);
  id_ = registry.next_handle++;
  generation_ = fork_generation.load();
  registry.nodes[key].opens.push_back(OpenEntry{id_, access, share});
  registry.handles[id_] = HandleEntry{key, fd};
}

WinFile::~WinFile() {
  try {
    Close();
  } catch (const EOSError&) {
    // The descriptor is gone either way; a destructor has nobody to tell.
  }
}

bool WinFile::IsOpen() const { return fd_ >= 0 && generation_ == fork_generation.load(); }

void WinFile::Close() {
  if (fd_ < 0) return;
  if (generation_ != fork_generation.load()) {
    fd_ = -1;  // inherited from the parent: the fork already closed the descriptor
    return;
  }
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  if (auto handle = registry.handles.find(id_); handle != registry.handles.end()) {
    auto node = registry.nodes.find(handle->second.file);
    if (node != registry.nodes.end()) {
      std::erase_if(node->second.opens, [&](const OpenEntry& e) { return e.handle == id_; });
      std::erase_if(node->second.locks, [&](const LockEntry& e) { return e.handle == id_; });
      if (node->second.opens.empty()) registry.nodes.erase(node);
    }
    registry.handles.erase(handle);
  }
  // Closed under the registry lock, so no other handle sees the table free while the
  // descriptor's OFD locks still stand.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) {
    const int last_error = errno;
    RaiseOSError("Cannot close file '" + path_ + "'", last_error);
  }
}

void WinFile::CheckOpen(const char* operation) const {
  if (!IsOpen()) {
    throw EOSError(std::string("Cannot perform this operation (") + operation + ") on a closed file", EBADF);
  }
}

void WinFile::Fail(const std::string& what, int error) const { RaiseOSError(what + " '" + path_ + "'", error); }

std::size_t WinFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  CheckOpen("ReadAt");
  if (offset < 0) Fail("Cannot read at a negative offset in file", EINVAL);
  if (!Reads(access_)) Fail("Cannot read from file opened for writing only:", EBADF);
  std::size_t done = 0;
  if (!ReadFullyAt(fd_, buffer, count, offset, done)) Fail("Cannot read from file", errno);
  return done;
}

void WinFile::WriteAt(std::int64_t offset, const void* buffer, std::size_t count) {
  CheckOpen("WriteAt");
  if (offset < 0) Fail("Cannot write at a negative offset in file", EINVAL);
  if (!Writes(access_)) Fail("Cannot write to file opened for reading only:", EBADF);
  if (!WriteFullyAt(fd_, buffer, count, offset)) Fail("Cannot write to file", errno);
}

void WinFile::Flush() {
  CheckOpen("Flush");
  if (!SyncFd(fd_)) {
    const int last_error = errno;
    Fail("Cannot flush file buffers for file", last_error);
  }
}

void WinFile::FlushData() {
  CheckOpen("FlushData");
  if (!SyncDataFd(fd_)) {
    const int last_error = errno;
    Fail("Cannot flush file buffers for file", last_error);
  }
}

void WinFile::SetEndOfFile(std::int64_t size) {
  CheckOpen("SetEndOfFile");
  if (size < 0) Fail("Cannot set a negative size for file", EINVAL);
  if (!Writes(access_)) Fail("Cannot change the size of file opened for reading only:", EBADF);
  if (!TruncateFd(fd_, size)) Fail("Cannot set the end of file", errno);
}

void WinFile::Stat(const char* operation, const char* failure, struct stat& st) const {
  CheckOpen(operation);
  if (::fstat(fd_, &st) != 0) {
    const int last_error = errno;
    Fail(failure, last_error);
  }
}

std::int64_t WinFile::Size() {
  struct stat st{};
  Stat("Size", "Cannot get the size of file", st);
  return st.st_size;
}

std::int64_t WinFile::ModifiedStamp() {
  struct stat st{};
  Stat("ModifiedStamp", "Cannot get the modification time of file", st);
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// An open file keeps its device and inode numbers: the ones its open found need no system call.
bool WinFile::Identity(std::uint64_t& device, std::uint64_t& inode) {
  if (!IsOpen()) return false;
  device = device_;
  inode = inode_;
  return true;
}

bool WinFile::LockRange(std::int64_t offset, std::int64_t length, bool exclusive) {
  CheckOpen("LockRange");
  CheckRange(offset, length, "Cannot lock a range outside the file offsets of");
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  Node& node = NodeOf(registry, id_);
  if (ProcessLockMeets(node, exclusive, {{offset, length}})) return false;
  if (length > 0) {
    // A descriptor that cannot carry the asked type carries the other (see the header).
    const bool write_lock = exclusive ? fd_writes_ : !fd_reads_;
    int error = 0;
    if (!SetOfdLock(fd_, write_lock ? F_WRLCK : F_RDLCK, offset, length, error)) {
      if (error == EAGAIN || error == EACCES) return false;
      Fail("Cannot lock a range of file", error);
    }
  }
  node.locks.push_back(LockEntry{id_, offset, length, exclusive});
  return true;
}

void FileHandle::FlushData() { Flush(); }

std::int64_t FileHandle::ModifiedStamp() { return -1; }

bool FileHandle::IsRangeLocked(std::int64_t offset, std::int64_t length, bool exclusive) {
  if (!LockRange(offset, length, exclusive)) return true;
  UnlockRange(offset, length);
  return false;
}

bool FileHandle::IsEitherRangeLocked(std::int64_t first_offset, std::int64_t first_length, std::int64_t second_offset,
                                     std::int64_t second_length, bool exclusive) {
  return IsRangeLocked(first_offset, first_length, exclusive) || IsRangeLocked(second_offset, second_length, exclusive);
}

void WinFile::CheckRange(std::int64_t offset, std::int64_t length, const char* failure) const {
  if (offset < 0 || length < 0 || length > std::numeric_limits<std::int64_t>::max() - offset) Fail(failure, EINVAL);
}

bool WinFile::OtherDescriptorHolds(std::int64_t offset, std::int64_t length, bool exclusive, std::int64_t* found_begin,
                                   std::int64_t* found_end) const {
  // The system names a lock that would conflict with the one LockRange takes (the locks of this
  // descriptor never conflict, and the registry covers them).
  struct flock fl{};
  fl.l_type = static_cast<short>((exclusive ? fd_writes_ : !fd_reads_) ? F_WRLCK : F_RDLCK);
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  fl.l_pid = 0;
  for (;;) {
    if (::fcntl(fd_, F_OFD_GETLK, &fl) == 0) break;
    if (errno == EINTR) continue;
    const int last_error = errno;
    Fail("Cannot test a range of file", last_error);
  }
  if (fl.l_type == F_UNLCK) return false;
  if (found_begin != nullptr) *found_begin = fl.l_start;
  // A length of 0 names a lock to the end of every offset.
  if (found_end != nullptr) *found_end = fl.l_len == 0 ? std::numeric_limits<std::int64_t>::max() : fl.l_start + fl.l_len;
  return true;
}

bool WinFile::IsRangeLocked(std::int64_t offset, std::int64_t length, bool exclusive) {
  CheckOpen("IsRangeLocked");
  CheckRange(offset, length, "Cannot test a range outside the file offsets of");
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  // The handles of this process, this one included, as LockRange sees them.
  if (ProcessLockMeets(NodeOf(registry, id_), exclusive, {{offset, length}})) return true;
  return length != 0 && OtherDescriptorHolds(offset, length, exclusive);
}

bool WinFile::IsEitherRangeLocked(std::int64_t first_offset, std::int64_t first_length, std::int64_t second_offset,
                                  std::int64_t second_length, bool exclusive) {
  CheckOpen("IsRangeLocked");
  CheckRange(first_offset, first_length, "Cannot test a range outside the file offsets of");
  CheckRange(second_offset, second_length, "Cannot test a range outside the file offsets of");
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  const std::initializer_list<Range> ranges = {{first_offset, first_length},
                                               {second_offset, second_length}};
  if (ProcessLockMeets(NodeOf(registry, id_), exclusive, ranges)) return true;
  if (first_length == 0 || second_length == 0) {
    return (first_length != 0 && OtherDescriptorHolds(first_offset, first_length, exclusive)) ||
           (second_length != 0 && OtherDescriptorHolds(second_offset, second_length, exclusive));
  }
  // Nothing of another process in the whole stretch means nothing in either range: one call in
  // place of two. A lock met between the ranges says nothing about them; they are then asked
  // one by one, and for a while without the stretch, as other processes' locks there tend to stay.
  constexpr std::uint32_t kApartAfterAMiss = 64;
  if (ranges_asked_apart_ == 0) {
    const std::int64_t begin = std::min(first_offset, second_offset);
    const std::int64_t end = std::max(first_offset + first_length, second_offset + second_length);
    std::int64_t found_begin = 0;
    std::int64_t found_end = 0;
    if (!OtherDescriptorHolds(begin, end - begin, exclusive, &found_begin, &found_end)) return false;
    if (OverlapsAny(found_begin, found_end - found_begin, ranges)) return true;
    ranges_asked_apart_ = kApartAfterAMiss;
  } else {
    --ranges_asked_apart_;
  }
  return OtherDescriptorHolds(first_offset, first_length, exclusive) ||
         OtherDescriptorHolds(second_offset, second_length, exclusive);
}

bool WinFile::UnlockRange(std::int64_t offset, std::int64_t length) {
  CheckOpen("UnlockRange");
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  Node& node = NodeOf(registry, id_);
  auto match = std::find_if(node.locks.begin(), node.locks.end(), [&](const LockEntry& e) {
    return e.handle == id_ && e.offset == offset && e.length == length;
  });
  if (match == node.locks.end()) return false;
  node.locks.erase(match);
  if (length == 0) return true;
  // Release only the bytes no other lock of this handle still covers (those can only be
  // shared ones, invariant 3, and their OFD lock stays as it is).
  std::vector<std::pair<std::int64_t, std::int64_t>> still;  // [begin, end) of remaining cover
  for (const LockEntry& e : node.locks) {
    if (e.handle == id_ && Overlap(e.offset, e.length, offset, length)) {
      still.emplace_back(std::max(e.offset, offset), std::min(e.offset + e.length, offset + length));
    }
  }
  std::sort(still.begin(), still.end());
  std::int64_t cursor = offset;
  const std::int64_t end = offset + length;
  auto release = [&](std::int64_t from, std::int64_t to) {
    int error = 0;
    if (from < to && !SetOfdLock(fd_, F_UNLCK, from, to - from, error)) Fail("Cannot unlock a range of file", error);
  };
  for (const auto& [begin, stop] : still) {
    release(cursor, begin);
    cursor = std::max(cursor, stop);
  }
  release(cursor, end);
  return true;
}

void FileEnv::RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int error = errno;
    throw EOSError("Cannot rename '" + from + "' to '" + to + "': " + SysErrorMessage(error), error);
  }
}

void FileEnv::RenameFileNoReplace(const std::string& from, const std::string& to) {
  if (rtl::RenameFile(from, to)) return;
  const int error = errno;
  throw EOSError("Cannot rename '" + from + "' to '" + to + "': " + SysErrorMessage(error), error);
}

std::int64_t FileEnv::FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool FileEnv::FileIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& inode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  device = static_cast<std::uint64_t>(st.st_dev);
  inode = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

namespace {

class RealFileEnv final : public FileEnv {
 public:
  std::unique_ptr<FileHandle> OpenFile(const std::string& path, FileAccess access, FileShare share,
                                       FileCreation creation) override {
    return std::make_unique<WinFile>(path, access, share, creation);
  }
  bool FileExists(const std::string& path) override { return rtl::FileExists(path); }
  void RemoveFile(const std::string& path) override {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      const int error = errno;
      throw EOSError("Cannot remove '" + path + "': " + SysErrorMessage(error), error);
    }
  }
  void SyncFolder(const std::string& folder) override {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      throw EOSError("Cannot open folder '" + folder + "': " + SysErrorMessage(error), error);
    }
    const int rc = SyncFd(fd) ? 0 : -1;
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder (EINVAL); their entries are as durable as they get.
    if (rc != 0 && error != EINVAL)
      throw EOSError("Cannot sync folder '" + folder + "': " + SysErrorMessage(error), error);
  }
};

}  // namespace

FileEnv& DefaultFileEnv() {
  static RealFileEnv env;
  return env;
}

}  // namespace rtl

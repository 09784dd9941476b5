// The open file that the engine's disk storage reads, writes and locks: Windows file-handle
// behaviour on Linux descriptors.
//
// Share modes. An open names the access it wants and what it lets others do at the same time.
// Between handles of this process the Windows rules hold exactly (an open is refused when it
// wants an access that an open handle does not share, or refuses to share an access that an
// open handle has). Between processes they are carried by flock: a share-none open holds the
// file exclusively, every other open holds it shared, so an exclusive open is refused while
// anyone has the file open and every open is refused while someone holds it exclusively.
// Create-always empties the file only when nobody else has it open; otherwise the open is
// refused and the file keeps its contents.
//
// Byte-range locks, with the Windows semantics the engine relies on:
// - an exclusive lock conflicts with every overlapping lock, a shared one with every overlapping
//   exclusive lock — including locks of the same handle, and of other handles of this process
//   just as of other processes;
// - shared locks stack: each one taken needs its own unlock;
// - an unlock names exactly the offset and length of a lock this handle holds, else it fails;
// - attempts never wait: a refused lock answers false;
// - a range may lie beyond the end of the file;
// - locks go when the handle closes or the process ends, however it ends.
// Between processes the locks are Linux open-file-description locks (F_OFD_SETLK), which belong
// to the handle's own descriptor and vanish with it; a table per file, shared by all handles of
// this process, adds the rules OFD locks do not have (conflicts within a handle, stacking, exact
// unlocks). A lock of length 0 is recorded (and must be unlocked) but conflicts with nothing,
// as on Windows.
//
// Locks are advisory: reads and writes are not checked against them; the engine's protocol
// respects them. A handle belongs to the process that opened it: a child made by fork() does
// not inherit it (its copy of the descriptor is closed at once and the handle counts as closed
// there), so the child cannot keep the parent's locks alive. Every descriptor is close-on-exec.
//
// A handle opened for reading only still takes exclusive locks (Windows allows it): its
// descriptor is opened for reading and writing when the file permits, and WriteAt refuses. On a
// file this process may not write, an exclusive lock is held as a shared one towards other
// processes (it still excludes this process's other handles).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct stat;  // <sys/stat.h>

namespace rtl {

enum class FileAccess { kRead, kWrite, kReadWrite };
enum class FileShare { kNone, kRead, kWrite, kReadWrite };
enum class FileCreation {
  kCreateNew,     // fails (EEXIST) when the file exists
  kCreateAlways,  // creates, or empties an existing file
  kOpenExisting,  // fails (ENOENT) when the file is missing
  kOpenAlways,    // opens, or creates a missing file
};

// errno of an open refused because of another open of the file (Windows' sharing violation).
inline constexpr int kSharingViolation = EBUSY;

// What the disk storage needs of an open file, so that tests can put a fake underneath.
// Offsets and lengths are 64-bit and must not be negative (EOSError with EINVAL otherwise);
// every failure of the system raises EOSError with errno and a text naming the file.
class FileHandle {
 public:
  virtual ~FileHandle() = default;

  virtual const std::string& Path() const = 0;
  // Reads up to `count` bytes at `offset`; fewer only at the end of the file (the answer says
  // how many).
  virtual std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) = 0;
  // Writes all `count` bytes at `offset`; writing past the end extends the file.
  virtual void WriteAt(std::int64_t offset, const void* buffer, std::size_t count) = 0;
  // Writes the file's data through to the disk (fsync).
  virtual void Flush() = 0;
  // The same without the metadata that reading the data back does not need, such as the
  // modification time (fdatasync); a change of the file's size is still made durable. The
  // default is Flush.
  virtual void FlushData();
  // Sets the end of the file at `size`: grows it with zero bytes or cuts it off.
  virtual void SetEndOfFile(std::int64_t size) = 0;
  virtual std::int64_t Size() = 0;
  // When the file's bytes last changed, in nanoseconds (its modification time): every write or
  // cut of any process moves it on, within the clock's granularity. -1 when it cannot be had;
  // the default.
  virtual std::int64_t ModifiedStamp();
  // The device and inode numbers of the file this handle has open (false when they cannot be
  // had). Unlike a look-up of the path, they stay those of this file when its name is given to
  // another one.
  virtual bool Identity(std::uint64_t& device, std::uint64_t& inode) = 0;
  virtual bool LockRange(std::int64_t offset, std::int64_t length, bool exclusive) = 0;
  virtual bool UnlockRange(std::int64_t offset, std::int64_t length) = 0;
  // Answers whether LockRange(offset, length, exclusive) would be refused now, without taking
  // the lock. The default tries it and gives it back; a handle that can ask the system
  // directly does so in one call.
  virtual bool IsRangeLocked(std::int64_t offset, std::int64_t length, bool exclusive);
  // Answers whether either range is locked as IsRangeLocked would, for a caller that needs both
  // answers at once. The default asks for each in turn.
  virtual bool IsEitherRangeLocked(std::int64_t first_offset, std::int64_t first_length, std::int64_t second_offset,
                                   std::int64_t second_length, bool exclusive);
};

// The real file.
class WinFile final : public FileHandle {
 public:
  // Opens `path` (a native path). Raises EOSError: ENOENT, EEXIST, EACCES (also for write
  // access to a read-only file), EISDIR, kSharingViolation, or whatever the system answers.
  WinFile(const std::string& path, FileAccess access, FileShare share, FileCreation creation);
  ~WinFile() override;
  WinFile(const WinFile&) = delete;
  WinFile& operator=(const WinFile&) = delete;

  bool IsOpen() const;
  // Releases the handle's locks and share mode. Raises EOSError if the descriptor cannot be
  // closed (the handle is closed all the same).
  void Close();

  const std::string& Path() const override { return path_; }
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override;
  void WriteAt(std::int64_t offset, const void* buffer, std::size_t count) override;
  void Flush() override;
  void FlushData() override;
  void SetEndOfFile(std::int64_t size) override;
  std::int64_t Size() override;
  std::int64_t ModifiedStamp() override;
  bool Identity(std::uint64_t& device, std::uint64_t& inode) override;
  bool LockRange(std::int64_t offset, std::int64_t length, bool exclusive) override;
  bool UnlockRange(std::int64_t offset, std::int64_t length) override;
  bool IsRangeLocked(std::int64_t offset, std::int64_t length, bool exclusive) override;
  // Asks the system once for the stretch from one range to the other while no other process
  // holds a lock between them, as a lone process never does; twice otherwise.
  bool IsEitherRangeLocked(std::int64_t first_offset, std::int64_t first_length, std::int64_t second_offset,
                           std::int64_t second_length, bool exclusive) override;

 private:
  // Whether another descriptor holds a lock that LockRange(offset, length, exclusive) would
  // meet; the first such lock's stretch into `found_begin`, `found_end` when asked for.
  bool OtherDescriptorHolds(std::int64_t offset, std::int64_t length, bool exclusive,
                            std::int64_t* found_begin = nullptr, std::int64_t* found_end = nullptr) const;
  // Raises EINVAL for a range outside the file offsets.
  void CheckRange(std::int64_t offset, std::int64_t length, const char* failure) const;
  void CheckOpen(const char* operation) const;
  void Stat(const char* operation, const char* failure, struct stat& st) const;
  [[noreturn]] void Fail(const std::string& what, int error) const;

  int fd_ = -1;
  std::uint64_t id_ = 0;          // this handle in the process-wide table
  std::uint64_t generation_ = 0;  // the fork generation of the process that opened it
  std::uint64_t device_ = 0;      // the open file's identity, as the open found it
  std::uint64_t inode_ = 0;
  std::string path_;
  FileAccess access_;
  bool fd_reads_ = false;   // the descriptor can take shared OFD locks
  bool fd_writes_ = false;  // the descriptor can take exclusive OFD locks
  // Questions for two ranges still asked range by range after another process's lock was met
  // between them (under the registry's mutex).
  std::uint32_t ranges_asked_apart_ = 0;
};

// Opens files; the disk storage takes one so that tests can hand it a fake.
class FileEnv {
 public:
  virtual ~FileEnv() = default;
  virtual std::unique_ptr<FileHandle> OpenFile(const std::string& path, FileAccess access, FileShare share,
                                               FileCreation creation) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // Removes the file; a missing file is not an error. Raises EOSError otherwise.
  virtual void RemoveFile(const std::string& path) = 0;
  // Makes the folder's entries (files created or removed in it) durable. Raises EOSError.
  virtual void SyncFolder(const std::string& folder) = 0;
  // Renames a file, replacing what the new name held. Raises EOSError.
  virtual void RenameFile(const std::string& from, const std::string& to);
  // Renames a file only to a free name: raises EOSError (EEXIST) when the new name is taken.
  virtual void RenameFileNoReplace(const std::string& from, const std::string& to);
  // The device and inode numbers of the file at `path` (false when they cannot be had).
  virtual bool FileIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& inode);
  // The size of the file at `path`; -1 when there is none.
  virtual std::int64_t FileSize(const std::string& path);
};

// The environment of real files (WinFile, unlink, fsync of the folder).
FileEnv& DefaultFileEnv();

}  // namespace rtl

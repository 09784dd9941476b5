// Fault injection for the file layer: a file system that counts the write and sync system calls
// of everything opened through it and, at a chosen write, ends the process the way a crash or a
// power loss would. The crash tests run their workload in a child process (RunInChildProcess)
// and check in the parent what the files look like afterwards.
//
// Writes are WriteAt, SetEndOfFile and RemoveFile; syncs are Flush, FlushData and SyncFolder.
// - Crash: the k-th write is done half (a torn write: the first half of its bytes, nothing for a
//   truncation or removal), then the process ends at once (_exit, no destructors). Everything
//   written before stays, as the system's cache keeps it when a process dies.
// - Power loss: at the k-th write every name touched through this file system is put back as
//   it was made durable. Names and files are apart, as on the disk: a name leads to the file
//   (inode) it led to at the last SyncFolder of its folder, and a file holds its bytes as of its
//   last Flush. So a name made since vanishes, a removed name comes back, and a name removed and
//   made again (or renamed onto) since leads to the file it led to before, whatever was synced
//   into the new file. Then the process ends.
// - Partial power loss: as a power loss, but each write since a file's last sync survives or not
//   by a coin (seeded by the fault's position), as a disk that reorders its cache may leave it.
// - I/O error: the k-th write raises the system's error (EIO) with nothing written, and the
//   process goes on, as a failing disk leaves it.
// Names and their files are recorded as durable when first touched; a file that another process
// put under a name since counts as durable with what it holds when this one sees it. Not
// thread-safe; one workload per process.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/disk/journal.h"

namespace krb {

enum class TKRBFault { kNone, kCrash, kPowerLoss, kPartialPowerLoss, kIOError };

// A crash workload's dry run reports its count of writes above this base, apart from the step
// numbers it reports below it.
inline constexpr std::int64_t kWriteCountBase = std::int64_t{1} << 40;

// A file handle that hands every call to the file it wraps; a test's file system overrides the
// calls it watches.
class TKRBForwardingFileHandle : public rtl::FileHandle {
 public:
  explicit TKRBForwardingFileHandle(std::unique_ptr<rtl::FileHandle> base) : base_(std::move(base)) {}
  const std::string& Path() const override { return base_->Path(); }
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override {
    return base_->ReadAt(offset, buffer, count);
  }
  void WriteAt(std::int64_t offset, const void* buffer, std::size_t count) override {
    base_->WriteAt(offset, buffer, count);
  }
  void Flush() override { base_->Flush(); }
  void FlushData() override { base_->FlushData(); }
  void SetEndOfFile(std::int64_t size) override { base_->SetEndOfFile(size); }
  std::int64_t Size() override { return base_->Size(); }
  std::int64_t ModifiedStamp() override { return base_->ModifiedStamp(); }
  bool LockRange(std::int64_t offset, std::int64_t length, bool exclusive) override {
    return base_->LockRange(offset, length, exclusive);
  }
  bool UnlockRange(std::int64_t offset, std::int64_t length) override { return base_->UnlockRange(offset, length); }
  bool IsRangeLocked(std::int64_t offset, std::int64_t length, bool exclusive) override {
    return base_->IsRangeLocked(offset, length, exclusive);
  }
  bool IsEitherRangeLocked(std::int64_t first_offset, std::int64_t first_length, std::int64_t second_offset,
                           std::int64_t second_length, bool exclusive) override {
    return base_->IsEitherRangeLocked(first_offset, first_length, second_offset, second_length, exclusive);
  }
  bool Identity(std::uint64_t& device, std::uint64_t& inode) override { return base_->Identity(device, inode); }

 protected:
  rtl::FileHandle& Base() { return *base_; }

 private:
  std::unique_ptr<rtl::FileHandle> base_;
};

// Exit code of a child process that its fault ended.
inline constexpr int kFaultExitCode = 86;

// The real file system, with `before_open` run ahead of every open: a test's or a campaign's
// hook on the moment a file is opened (how, by its share and creation mode).
class TKRBOpenWatchingFileSystem final : public rtl::FileEnv {
 public:
  using Hook = std::function<void(const std::string& path, rtl::FileShare share, rtl::FileCreation creation)>;
  explicit TKRBOpenWatchingFileSystem(Hook before_open) : before_open_(std::move(before_open)) {}
  std::unique_ptr<rtl::FileHandle> OpenFile(const std::string& path, rtl::FileAccess access, rtl::FileShare share,
                                            rtl::FileCreation creation) override {
    before_open_(path, share, creation);
    return base_.OpenFile(path, access, share, creation);
  }
  bool FileExists(const std::string& path) override { return base_.FileExists(path); }
  void RemoveFile(const std::string& path) override { base_.RemoveFile(path); }
  void SyncFolder(const std::string& folder) override { base_.SyncFolder(folder); }

 private:
  rtl::FileEnv& base_ = rtl::DefaultFileEnv();
  Hook before_open_;
};

class TKRBFaultInjectionFileSystem final : public rtl::FileEnv {
 public:
  explicit TKRBFaultInjectionFileSystem(rtl::FileEnv& base = rtl::DefaultFileEnv());

  // The fault strikes at the `at_write`-th write counted from now (1 = the next one).
  void Arm(TKRBFault fault, std::int64_t at_write);
  // Takes every name and file this file system has seen as durable with what it holds now
  // (another process's writes included), as a system that has written its cache back leaves them.
  void TakeAllAsDurable();
  // Whether syncs reach the disk. Off (the default), the record of what was synced is all the
  // power-loss model needs, and crash tests run fast.
  void SetPassSyncs(bool pass) { pass_syncs_ = pass; }
  std::int64_t WriteCount() const { return writes_; }
  std::int64_t SyncCount() const { return syncs_; }

  std::unique_ptr<rtl::FileHandle> OpenFile(const std::string& path, rtl::FileAccess access, rtl::FileShare share,
                                            rtl::FileCreation creation) override;
  bool FileExists(const std::string& path) override;
  std::int64_t FileSize(const std::string& path) override;
  void RemoveFile(const std::string& path) override;
  void SyncFolder(const std::string& folder) override;
  // A write of the folder, as a removal is: a crash leaves it done or not done.
  void RenameFile(const std::string& from, const std::string& to) override;
  void RenameFileNoReplace(const std::string& from, const std::string& to) override;
  bool FileIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& inode) override;

 private:
  friend class FaultFile;
  struct Pending {  // a write since the file's last sync
    std::int64_t offset = 0;
    std::vector<std::uint8_t> bytes;
    std::int64_t new_size = -1;  // a truncation or extension instead
  };
  // A file (an inode) as the disk keeps it: its bytes as of its last sync, and the writes since.
  struct File {
    std::uint64_t device = 0;  // its identity while a name leads to it; 0/0 after
    std::uint64_t inode = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<Pending> pending;
  };
  // A name in a folder: the file it leads to now, and the one its folder's last sync recorded
  // (0: none).
  struct Name {
    std::uint64_t now = 0;
    std::uint64_t durable = 0;
  };
  // Counts a write; at the armed one ends the process (after `torn`, the half write, in a crash).
  void CountWrite(const std::function<void()>& torn);
  void CountSync() { ++syncs_; }
  // The record of a name, brought up to what the file system shows (see the header comment).
  Name& Track(const std::string& path);
  // The file of that identity, recorded with `durable_bytes` when it is new to the model.
  std::uint64_t FileOf(std::uint64_t device, std::uint64_t inode,
                       const std::function<std::vector<std::uint8_t>()>& durable_bytes);
  // The name no longer leads to `file`; a file no name leads to loses its identity, which the
  // system may give to a file made later.
  void Unname(Name& name);
  void Rename(const std::string& from, const std::string& to, bool replace);
  void RecordPending(std::uint64_t file, Pending pending);
  void RecordFileSynced(std::uint64_t file, rtl::FileHandle& handle);
  [[noreturn]] void LosePower();

  rtl::FileEnv& base_;
  TKRBFault fault_ = TKRBFault::kNone;
  std::int64_t fault_at_ = 0;
  std::int64_t writes_ = 0;
  std::int64_t syncs_ = 0;
  bool pass_syncs_ = false;
  std::map<std::string, Name> names_;
  std::map<std::uint64_t, File> files_;
  std::uint64_t next_file_ = 1;
};

// How a child process ended.
struct TKRBChildOutcome {
  bool Completed = false;  // the body returned
  bool Faulted = false;    // the fault ended it
  std::string Failure;     // otherwise: what went wrong (exception text or signal)
  std::vector<std::int64_t> Reports;  // the values the body reported, in order
};

using TKRBReportFunction = std::function<void(std::int64_t)>;

// Runs `body` in a child process made by fork() and waits for it. The body reports progress
// (for instance each committed transaction) through the function it is given; the parent
// receives every value reported before the child ended, however it ended.
TKRBChildOutcome RunInChildProcess(const std::function<void(const TKRBReportFunction&)>& body);

}  // namespace krb

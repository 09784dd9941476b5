/*
 * Keeps a model of what the disk would hold beside the real files and, at an armed write, raises
 * an error or ends the process. A removal or rename first brings its names up to date with Track,
 * then passes CountWrite, acts on the base file system and last updates the model, so a fault
 * finds the model as it was before that write. names_ leads from a path to file ids and files_
 * from an id to the synced bytes; LosePower rewrites the real files from both. RunInChildProcess
 * gives a workload a process of its own to lose and collects its reports through a pipe.
 */
#include "engine/testing/fault_injection.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/rtl/exceptions.h"

namespace krb {

namespace {

// A bare file name belongs to ".", so SyncFolder(".") covers it. The result has no trailing slash
// below the root: "data/a" gives "data", which would not match "data/".
std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

// write may take fewer bytes than asked or be interrupted by a signal, so it goes on from where
// the last call stopped.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Reads past the model, so nothing is counted. A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file opened through the fault-injecting file system; `file` names it in the model.
class FaultFile final : public TKRBForwardingFileHandle {
 public:
  // The id is fixed at the open and stays valid after a rename or removal, since entries of files_
  // are never erased. The file system must outlive its handles.
  FaultFile(TKRBFaultInjectionFileSystem& fs, std::unique_ptr<rtl::FileHandle> base, std::uint64_t file)
      : TKRBForwardingFileHandle(std::move(base)), fs_(fs), file_(file) {}

  void WriteAt(std::int64_t offset, const void* buffer, std::size_t count) override {
    // The half write runs only for an armed crash: of 4097 bytes 2048 are written, of a single
    // byte none.
    fs_.CountWrite([&] {
      if (count > 1) Base().WriteAt(offset, buffer, count / 2);
    });
    Base().WriteAt(offset, buffer, count);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // A new_size of -1 marks a write of data; SetEndOfFile records 0 or more with no bytes, and
    // LosePower tells them apart by the sign.
    fs_.RecordPending(file_, {offset, std::vector<std::uint8_t>(bytes, bytes + count), -1});
  }
  void Flush() override {
    fs_.CountSync();
    // The model is updated even when the real sync is skipped, because a power loss is played from
    // the model alone.
    if (fs_.pass_syncs_) Base().Flush();
    fs_.RecordFileSynced(file_, Base());
  }
  // The size is durable with the data, as fdatasync makes it: the model keeps no other metadata.
  void FlushData() override {
    fs_.CountSync();
    if (fs_.pass_syncs_) Base().FlushData();
    fs_.RecordFileSynced(file_, Base());
  }
  void SetEndOfFile(std::int64_t size) override {
    fs_.CountWrite([] {});
    Base().SetEndOfFile(size);
    fs_.RecordPending(file_, {0, {}, size});
  }

 private:
  TKRBFaultInjectionFileSystem& fs_;
  std::uint64_t file_;
};

TKRBFaultInjectionFileSystem::TKRBFaultInjectionFileSystem(rtl::FileEnv& base) : base_(base) {}

// With 10 writes counted, at_write 3 sets fault_at_ to 13. Arm a partial power loss before the
// writes it is to replay, as RecordPending keeps none until then.
void TKRBFaultInjectionFileSystem::Arm(TKRBFault fault, std::int64_t at_write) {
  fault_ = fault;
  fault_at_ = writes_ + at_write;
}

// Ids start at 1, so 0 can stand for no file. durable_bytes is called only for a new file; a known
// one keeps its synced bytes, even when reached by a second name.
std::uint64_t TKRBFaultInjectionFileSystem::FileOf(std::uint64_t device, std::uint64_t inode,
                                                   const std::function<std::vector<std::uint8_t>()>& durable_bytes) {
  for (const auto& [id, file] : files_) {
    if (file.inode == inode && file.device == device && inode != 0) return id;
  }
  const std::uint64_t id = next_file_++;
  files_[id] = File{device, inode, durable_bytes(), {}};
  return id;
}

// The name is cleared before the search so that it does not find itself. The entry stays in files_
// because a durable name may still lead to it; only its identity goes, so that a reused inode
// number gets a new id.
void TKRBFaultInjectionFileSystem::Unname(Name& name) {
  const std::uint64_t file = std::exchange(name.now, 0);
  if (file == 0) return;
  for (const auto& [path, other] : names_) {
    if (other.now == file) return;
  }
  files_.at(file).device = files_.at(file).inode = 0;
}

TKRBFaultInjectionFileSystem::Name& TKRBFaultInjectionFileSystem::Track(const std::string& path) {
  std::uint64_t device = 0, inode = 0;
  const bool exists = base_.FileIdentity(path, device, inode);
  auto read_now = [&] { return ReadBytes(path); };
  auto found = names_.find(path);
  // On first sight the present file is also the durable one. Later changes below move only `now`;
  // `durable` waits for SyncFolder or TakeAllAsDurable.
  if (found == names_.end()) {
    Name name;
    if (exists) name.now = name.durable = FileOf(device, inode, read_now);
    return names_.emplace(path, name).first->second;
  }
  Name& name = found->second;
  const File* file = name.now != 0 ? &files_.at(name.now) : nullptr;
  if (exists && file != nullptr && file->device == device && file->inode == inode) return name;
  // Removed, or put there, by another process (or by the system's calls outside this model).
  Unname(name);
  if (exists) name.now = FileOf(device, inode, read_now);
  return name;
}

void TKRBFaultInjectionFileSystem::TakeAllAsDurable() {
  for (auto& [path, name] : names_) {
    Track(path);
    if (name.now != 0) {
      File& file = files_.at(name.now);
      file.bytes = ReadBytes(path);
      file.pending.clear();
    }
    name.durable = name.now;
  }
}

// Reads the whole file back through the handle, so writes made through other handles count as
// synced too. The pending writes are then part of these bytes and must not be replayed.
void TKRBFaultInjectionFileSystem::RecordFileSynced(std::uint64_t file, rtl::FileHandle& handle) {
  File& state = files_.at(file);
  state.bytes.resize(static_cast<std::size_t>(handle.Size()));
  std::size_t got = state.bytes.empty() ? 0 : handle.ReadAt(0, state.bytes.data(), state.bytes.size());
  state.bytes.resize(got);
  state.pending.clear();
}

void TKRBFaultInjectionFileSystem::RecordPending(std::uint64_t file, Pending pending) {
  // Only the partial power loss replays writes; the others need no record of them.
  if (fault_ != TKRBFault::kPartialPowerLoss) return;
  files_.at(file).pending.push_back(std::move(pending));
}

void TKRBFaultInjectionFileSystem::CountWrite(const std::function<void()>& torn) {
  ++writes_;
  // The test is for equality, so an I/O error strikes once and the writes after it go through.
  if (fault_ == TKRBFault::kNone || writes_ != fault_at_) return;
  if (fault_ == TKRBFault::kIOError) throw rtl::EOSError("Input/output error (injected)", EIO);
  if (fault_ == TKRBFault::kCrash) {
    torn();
    ::_exit(kFaultExitCode);
  }
  LosePower();
}

void TKRBFaultInjectionFileSystem::LosePower() {
  // Each file's bytes as the disk keeps them.
  std::uint64_t coin = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(fault_at_ + 1);
  // Under a plain power loss the pending lists are empty and the bytes stay as last synced. The
  // seed is an odd number times a nonzero one, so it is never zero, a state the shifts below could
  // not leave. The same fault position and writes give the same coins.
  for (auto& [id, file] : files_) {
    for (const Pending& write : file.pending) {
      coin ^= coin << 13;
      coin ^= coin >> 7;
      coin ^= coin << 17;
      if ((coin & 1) == 0) continue;  // this write never reached the disk
      if (write.new_size >= 0) {
        file.bytes.resize(static_cast<std::size_t>(write.new_size), 0);
        continue;
      }
      // A write that survives beyond the end leaves zeros in the gap: 50 bytes at offset 200 of a
      // 100-byte file make it 250 long, with zeros from 100 to 199.
      std::size_t end = static_cast<std::size_t>(write.offset) + write.bytes.size();
      if (file.bytes.size() < end) file.bytes.resize(end, 0);
      std::memcpy(file.bytes.data() + write.offset, write.bytes.data(), write.bytes.size());
    }
  }
  // Straight through the system: the process's own handles may hold share modes and locks. A
  // name that leads to its durable file is rewritten in place (a handle another process has
  // open on it sees the result); any other goes first, so that no file is written under two
  // names.
  for (const auto& [path, name] : names_) {
    // After an unsynced rename of a onto b both names differ from their durable files. Both go
    // before either is written, so a gets its old file back and b its own.
    if (name.now != name.durable) ::unlink(path.c_str());
  }
  for (const auto& [path, name] : names_) {
    if (name.durable == 0) continue;
    const std::vector<std::uint8_t>& bytes = files_.at(name.durable).bytes;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // This exit code differs from the fault's own, so the parent reports a failure instead of a
    // fault.
    if (fd < 0 || !WriteAll(fd, bytes.data(), bytes.size())) ::_exit(kFaultExitCode + 1);
    ::close(fd);
  }
  ::_exit(kFaultExitCode);
}

std::unique_ptr<rtl::FileHandle> TKRBFaultInjectionFileSystem::OpenFile(const std::string& path,
                                                                        rtl::FileAccess access,
                                                                        rtl::FileShare share,
                                                                        rtl::FileCreation creation) {
  // Must come before the open, which may empty the file: Track records the bytes of a file not
  // seen before.
  const bool existed = Track(path).now != 0;
  auto file = base_.OpenFile(path, access, share, creation);
  // Emptying an existing file is a write of its own.
  if (existed && creation == rtl::FileCreation::kCreateAlways) CountWrite([] {});
  std::uint64_t device = 0, inode = 0;
  file->Identity(device, inode);
  // A file this open made has no durable bytes yet.
  Name& name = names_.at(path);
  // An existing file emptied by the open keeps its id and synced bytes. A new one changes only
  // `now`, so its name vanishes in a power loss until the folder is synced.
  const std::uint64_t id = FileOf(device, inode, [] { return std::vector<std::uint8_t>(); });
  if (name.now != id) {
    Unname(name);
    name.now = id;
  }
  return std::make_unique<FaultFile>(*this, std::move(file), id);
}

bool TKRBFaultInjectionFileSystem::FileExists(const std::string& path) {
  // Even a question records the name. One found absent is durable as absent.
  Track(path);
  return base_.FileExists(path);
}

std::int64_t TKRBFaultInjectionFileSystem::FileSize(const std::string& path) {
  Track(path);
  return base_.FileSize(path);
}

bool TKRBFaultInjectionFileSystem::FileIdentity(const std::string& path, std::uint64_t& device,
                                                std::uint64_t& inode) {
  return base_.FileIdentity(path, device, inode);
}

void TKRBFaultInjectionFileSystem::RemoveFile(const std::string& path) {
  Track(path);
  CountWrite([] {});
  base_.RemoveFile(path);
  Unname(names_.at(path));
}

void TKRBFaultInjectionFileSystem::RenameFile(const std::string& from, const std::string& to) {
  Rename(from, to, true);
}

void TKRBFaultInjectionFileSystem::RenameFileNoReplace(const std::string& from, const std::string& to) {
  Rename(from, to, false);
}

void TKRBFaultInjectionFileSystem::Rename(const std::string& from, const std::string& to, bool replace) {
  Track(from);
  Track(to);
  CountWrite([] {});
  if (replace) {
    base_.RenameFile(from, to);
  } else {
    base_.RenameFileNoReplace(from, to);
  }
  Name& source = names_.at(from);
  Name& target = names_.at(to);
  const std::uint64_t moved = source.now;
  // Unname here would wipe the identity of the moved file, which has no other name at this moment.
  source.now = 0;  // the file keeps a name: its identity stays
  Unname(target);
  target.now = moved;
}

void TKRBFaultInjectionFileSystem::SyncFolder(const std::string& folder) {
  CountSync();
  if (pass_syncs_) base_.SyncFolder(folder);
  // Paths are compared as given: the workloads name a file and its folder the same way.
  for (auto& [path, name] : names_) {
    if (FolderOf(path) != folder) continue;
    // Only the name becomes durable. A new file written but never flushed comes back empty after a
    // plain power loss.
    name.durable = Track(path).now;
  }
}

// --- child processes ---

TKRBChildOutcome RunInChildProcess(const std::function<void(const TKRBReportFunction&)>& body) {
  int channel[2];
  if (::pipe(channel) != 0) throw rtl::EOSError("Cannot create a pipe", errno);
  int error_channel[2];
  if (::pipe(error_channel) != 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    throw rtl::EOSError("Cannot create a pipe", errno);
  }
  pid_t child = ::fork();
  if (child < 0) {
    int error = errno;
    for (int fd : {channel[0], channel[1], error_channel[0], error_channel[1]}) ::close(fd);
    throw rtl::EOSError("Cannot fork", error);
  }
  if (child == 0) {
    ::close(channel[0]);
    ::close(error_channel[0]);
    int report_fd = channel[1];
    // Each value goes straight to the pipe as raw bytes, with no buffer that _exit could lose.
    auto report = [report_fd](std::int64_t value) {
      WriteAll(report_fd, reinterpret_cast<const std::uint8_t*>(&value), sizeof value);
    };
    // Each way out ends in _exit, so the child never returns into the caller's code or runs its
    // destructors and exit handlers.
    try {
      body(report);
    } catch (const std::exception& e) {
      std::string text = e.what();
      WriteAll(error_channel[1], reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
      ::_exit(2);
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  ::close(error_channel[1]);
  TKRBChildOutcome outcome;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[4096];
  // The parent has closed its own write ends; otherwise the read would not see the end of the pipe
  // when the child ends.
  for (;;) {
    ssize_t n = ::read(channel[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  // Reads may split a value, so the bytes are cut up only once all are there. An incomplete last
  // value is dropped: 20 bytes give two values.
  for (std::size_t at = 0; at + sizeof(std::int64_t) <= bytes.size(); at += sizeof(std::int64_t)) {
    std::int64_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    outcome.Reports.push_back(value);
  }
  for (;;) {
    ssize_t n = ::read(error_channel[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    outcome.Failure.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
  }
  ::close(channel[0]);
  ::close(error_channel[0]);
  int status = 0;
  // Waiting comes after draining the pipes, since a child blocked on a full pipe would never end.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    int code = WEXITSTATUS(status);
    outcome.Completed = code == 0;
    outcome.Faulted = code == kFaultExitCode;
    if (!outcome.Completed && !outcome.Faulted && outcome.Failure.empty()) {
      outcome.Failure = "child ended with exit code " + std::to_string(code);
    }
  } else if (WIFSIGNALED(status)) {
    outcome.Failure = "child ended by signal " + std::to_string(WTERMSIG(status));
  }
  return outcome;
}

}  // namespace krb

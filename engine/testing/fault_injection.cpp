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

#include "platform/rtl/exceptions.h"

namespace krb {

namespace {

std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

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

// A file opened through the fault-injecting file system.
class FaultFile final : public TKRBForwardingFileHandle {
 public:
  FaultFile(TKRBFaultInjectionFileSystem& fs, std::unique_ptr<rtl::FileHandle> base)
      : TKRBForwardingFileHandle(std::move(base)), fs_(fs) {}

  void WriteAt(std::int64_t offset, const void* buffer, std::size_t count) override {
    fs_.CountWrite([&] {
      if (count > 1) Base().WriteAt(offset, buffer, count / 2);
    });
    Base().WriteAt(offset, buffer, count);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    fs_.RecordPending(Path(), {offset, std::vector<std::uint8_t>(bytes, bytes + count), -1});
  }
  void Flush() override {
    fs_.CountSync();
    if (fs_.pass_syncs_) Base().Flush();
    fs_.RecordFileSynced(Path(), Base());
  }
  // The size is durable with the data, as fdatasync makes it: the model keeps no other metadata.
  void FlushData() override {
    fs_.CountSync();
    if (fs_.pass_syncs_) Base().FlushData();
    fs_.RecordFileSynced(Path(), Base());
  }
  void SetEndOfFile(std::int64_t size) override {
    fs_.CountWrite([] {});
    Base().SetEndOfFile(size);
    fs_.RecordPending(Path(), {0, {}, size});
  }

 private:
  TKRBFaultInjectionFileSystem& fs_;
};

TKRBFaultInjectionFileSystem::TKRBFaultInjectionFileSystem(rtl::FileEnv& base) : base_(base) {}

void TKRBFaultInjectionFileSystem::Arm(TKRBFault fault, std::int64_t at_write) {
  fault_ = fault;
  fault_at_ = writes_ + at_write;
}

void TKRBFaultInjectionFileSystem::Track(const std::string& path) {
  if (durable_.count(path) != 0) return;
  Durable state;
  std::ifstream in(path, std::ios::binary);
  if (in) {
    state.exists = true;
    state.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  durable_.emplace(path, std::move(state));
}

void TKRBFaultInjectionFileSystem::RecordFileSynced(const std::string& path, rtl::FileHandle& file) {
  Track(path);
  Durable& state = durable_[path];
  state.bytes.resize(static_cast<std::size_t>(file.Size()));
  std::size_t got = state.bytes.empty() ? 0 : file.ReadAt(0, state.bytes.data(), state.bytes.size());
  state.bytes.resize(got);
  state.pending.clear();
}

void TKRBFaultInjectionFileSystem::RecordPending(const std::string& path, Pending pending) {
  // Only the partial power loss replays writes; the others need no record of them.
  if (fault_ != TKRBFault::kPartialPowerLoss) return;
  Track(path);
  durable_[path].pending.push_back(std::move(pending));
}

void TKRBFaultInjectionFileSystem::CountWrite(const std::function<void()>& torn) {
  ++writes_;
  if (fault_ == TKRBFault::kNone || writes_ != fault_at_) return;
  if (fault_ == TKRBFault::kCrash) {
    torn();
    ::_exit(kFaultExitCode);
  }
  LosePower();
}

void TKRBFaultInjectionFileSystem::LosePower() {
  std::uint64_t coin = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(fault_at_ + 1);
  for (auto& [path, state] : durable_) {
    if (!state.exists) {
      ::unlink(path.c_str());
      continue;
    }
    for (const Pending& write : state.pending) {
      coin ^= coin << 13;
      coin ^= coin >> 7;
      coin ^= coin << 17;
      if ((coin & 1) == 0) continue;  // this write never reached the disk
      if (write.new_size >= 0) {
        state.bytes.resize(static_cast<std::size_t>(write.new_size), 0);
        continue;
      }
      std::size_t end = static_cast<std::size_t>(write.offset) + write.bytes.size();
      if (state.bytes.size() < end) state.bytes.resize(end, 0);
      std::memcpy(state.bytes.data() + write.offset, write.bytes.data(), write.bytes.size());
    }
    // Straight through the system: the process's own handles may hold share modes and locks.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || !WriteAll(fd, state.bytes.data(), state.bytes.size())) ::_exit(kFaultExitCode + 1);
    ::close(fd);
  }
  ::_exit(kFaultExitCode);
}

std::unique_ptr<rtl::FileHandle> TKRBFaultInjectionFileSystem::OpenFile(const std::string& path,
                                                                        rtl::FileAccess access,
                                                                        rtl::FileShare share,
                                                                        rtl::FileCreation creation) {
  Track(path);
  bool existed = base_.FileExists(path);
  auto file = base_.OpenFile(path, access, share, creation);
  // Emptying an existing file is a write of its own.
  if (existed && creation == rtl::FileCreation::kCreateAlways) CountWrite([] {});
  return std::make_unique<FaultFile>(*this, std::move(file));
}

bool TKRBFaultInjectionFileSystem::FileExists(const std::string& path) {
  Track(path);
  return base_.FileExists(path);
}

std::int64_t TKRBFaultInjectionFileSystem::FileSize(const std::string& path) {
  Track(path);
  return base_.FileSize(path);
}

void TKRBFaultInjectionFileSystem::RemoveFile(const std::string& path) {
  Track(path);
  CountWrite([] {});
  base_.RemoveFile(path);
}

void TKRBFaultInjectionFileSystem::SyncFolder(const std::string& folder) {
  CountSync();
  if (pass_syncs_) base_.SyncFolder(folder);
  // Paths are compared as given: the workloads name a file and its folder the same way.
  for (auto& [path, state] : durable_) {
    if (FolderOf(path) != folder) continue;
    // The name's durability; the bytes are the file's own (its last Flush, or none).
    state.exists = base_.FileExists(path);
    if (!state.exists) state.bytes.clear();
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
    auto report = [report_fd](std::int64_t value) {
      WriteAll(report_fd, reinterpret_cast<const std::uint8_t*>(&value), sizeof value);
    };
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
  for (;;) {
    ssize_t n = ::read(channel[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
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

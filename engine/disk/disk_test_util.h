// Helpers of the disk storage tests: a fresh folder per test, raw file access for golden bytes
// and for damaging files on purpose, and child processes.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/coding.h"
#include "engine/base/krb_exception.h"
#include "engine/disk/database_file.h"
#include "engine/disk/disk_database.h"
#include "platform/testing/temp_folder.h"

namespace krb::disktest {

// Lock retries short enough that a test of a held lock fails quickly.
inline constexpr TKRBRetryParams kFastRetry{5, 1};
inline constexpr std::int32_t kSession = 1;

// The disk table layer supplies table objects; the tests of the file alone open no tables.
class TestDatabase : public TKRBDiskDatabaseData {
 public:
  TKRBTableData* CreateTableData(TKRBLocalCursor&) override { return nullptr; }
};

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs `body` in a child process; the child's exit status is what body returns (an exception
// gives 99). Returns the child's pid; WaitChild collects the status.
inline pid_t StartChild(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
      code = 98;
    }
    ::_exit(code);
  }
  return pid;
}

inline int WaitChild(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Kills and reaps a child that a failed assertion left waiting.
class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  ~ChildGuard() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    WaitChild(pid_);
  }
  int Wait() {
    const int code = WaitChild(pid_);
    pid_ = -1;
    return code;
  }

 private:
  pid_t pid_;
};

// A pipe the parent and child step each other with.
class Pipe {
 public:
  Pipe() {
    if (::pipe(fds_) != 0) std::abort();
  }
  ~Pipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void Send(char c) { (void)!::write(fds_[1], &c, 1); }
  // '\0' when nothing comes within a minute (or `timeout_ms`): a partner that died before it
  // sent makes the test fail instead of hang.
  char Receive(int timeout_ms = 60000) {
    pollfd p{fds_[0], POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) != 1) return '\0';
    char c = 0;
    return ::read(fds_[0], &c, 1) == 1 ? c : '\0';
  }

 private:
  int fds_[2];
};

}  // namespace krb::disktest

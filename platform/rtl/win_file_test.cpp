#include "platform/rtl/win_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/testing/temp_folder.h"

namespace rtl {
namespace {

namespace fs = std::filesystem;

// A second process for the multi-process rules. The child runs `body` and talks to the test
// through two pipes, one line per message, so every step is sequenced by the pipes alone. The
// child ends with _exit (no test-framework clean-up in a forked copy); a test that stops early
// kills it.
class ChildProcess {
 public:
  // The child's side of the pipes.
  class Channel {
   public:
    Channel(int in, int out) : in_(in), out_(out) {}
    void Send(const std::string& line) const {
      const std::string data = line + "\n";
      if (::write(out_, data.data(), data.size()) != static_cast<ssize_t>(data.size())) ::_exit(4);
    }
    void Answer(bool value) const { Send(std::string(value ? "yes" : "no")); }
    // The test's next line; the child ends when the test has gone.
    std::string Receive() const {
      std::string line;
      char c;
      while (::read(in_, &c, 1) == 1) {
        if (c == '\n') return line;
        line += c;
      }
      ::_exit(3);
    }

   private:
    int in_;
    int out_;
  };

  explicit ChildProcess(const std::function<void(const Channel&)>& body) {
    int to_child[2];
    int to_parent[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(to_parent, O_CLOEXEC) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      ::close(to_child[1]);
      ::close(to_parent[0]);
      int code = 0;
      try {
        body(Channel(to_child[0], to_parent[1]));
      } catch (const std::exception& e) {
        Channel(to_child[0], to_parent[1]).Send(std::string("exception: ") + e.what());
        code = 2;
      }
      ::_exit(code);
    }
    ::close(to_child[0]);
    ::close(to_parent[1]);
    out_ = to_child[1];
    in_ = to_parent[0];
  }

  ~ChildProcess() {
    Kill();
    ::close(in_);
    ::close(out_);
  }

  void Send(const std::string& line) const {
    const std::string data = line + "\n";
    ASSERT_EQ(::write(out_, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  }

  // The child's next line; "<ended>" when it ended, "<timeout>" after 20 s of silence.
  std::string Receive() const {
    std::string line;
    for (;;) {
      pollfd p{in_, POLLIN, 0};
      if (::poll(&p, 1, 20000) != 1) return "<timeout>";
      char c;
      if (::read(in_, &c, 1) != 1) return "<ended>";
      if (c == '\n') return line;
      line += c;
    }
  }

  // Sends a command and returns the child's answer.
  std::string Ask(const std::string& command) const {
    Send(command);
    return Receive();
  }

  // Ends the child the hard way: no destructor, no close, no unlock runs in it.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // Waits for a child that finishes on its own; its exit code.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
};

// The errno of an open, or 0 when it succeeds (the handle is closed again at once).
int OpenError(const std::string& path, FileAccess access, FileShare share,
              FileCreation creation = FileCreation::kOpenExisting) {
  try {
    WinFile file(path, access, share, creation);
    return 0;
  } catch (const EOSError& e) {
    return e.ErrorCode();
  }
}

class WinFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ + "/Daten.vlt";
    WinFile create(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kCreateNew);
    create.WriteAt(0, "data", 4);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, ignored);
  }

  // A child that opens the test file with share read-write and then obeys commands:
  // "lock <offset> <length> <x|s>", "unlock <offset> <length>", "close", "open".
  ChildProcess LockingChild() {
    return ChildProcess([path = path_](const ChildProcess::Channel& ch) {
      auto file = std::make_unique<WinFile>(path, FileAccess::kReadWrite, FileShare::kReadWrite,
                                            FileCreation::kOpenExisting);
      ch.Send("ready");
      for (;;) {
        const std::string command = ch.Receive();
        long long offset = 0;
        long long length = 0;
        char kind = 0;
        if (std::sscanf(command.c_str(), "lock %lld %lld %c", &offset, &length, &kind) == 3) {
          ch.Answer(file->LockRange(offset, length, kind == 'x'));
        } else if (std::sscanf(command.c_str(), "unlock %lld %lld", &offset, &length) == 2) {
          ch.Answer(file->UnlockRange(offset, length));
        } else if (command == "close") {
          file.reset();
          ch.Send("closed");
        } else if (command == "open") {
          file = std::make_unique<WinFile>(path, FileAccess::kReadWrite, FileShare::kReadWrite,
                                           FileCreation::kOpenExisting);
          ch.Send("opened");
        } else {
          return;
        }
      }
    });
  }

  kwtest::ScopedTempFolder folder_{"winfile"};
  std::string dir_ = folder_.Path();
  std::string path_;
};

TEST_F(WinFileTest, ExclusiveOpenIsRefusedWhileAnotherProcessHasTheFileOpen) {
  ChildProcess child = LockingChild();
  ASSERT_EQ(child.Receive(), "ready");
  EXPECT_EQ(OpenError(path_, FileAccess::kReadWrite, FileShare::kNone), kSharingViolation);
  EXPECT_EQ(OpenError(path_, FileAccess::kRead, FileShare::kReadWrite), 0);
  ASSERT_EQ(child.Ask("close"), "closed");
  {
    WinFile exclusive(path_, FileAccess::kReadWrite, FileShare::kNone, FileCreation::kOpenExisting);
    // And while this process holds it exclusively, the other process cannot open it at all.
    EXPECT_THAT(child.Ask("open"), ::testing::HasSubstr("sharing violation"));
  }
}

TEST_F(WinFileTest, CreateAlwaysNeverEmptiesAFileAnotherProcessHasOpen) {
  ChildProcess child = LockingChild();
  ASSERT_EQ(child.Receive(), "ready");
  EXPECT_EQ(OpenError(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kCreateAlways),
            kSharingViolation);
  EXPECT_EQ(fs::file_size(path_), 4u);
  ASSERT_EQ(child.Ask("close"), "closed");
  WinFile created(path_, FileAccess::kReadWrite, FileShare::kNone, FileCreation::kCreateAlways);
  EXPECT_EQ(created.Size(), 0);
}

TEST_F(WinFileTest, AKilledProcessLeavesNoLocksAndNoShareModeBehind) {
  const std::string other = dir_ + "/Exklusiv.vlt";
  ChildProcess child([&](const ChildProcess::Channel& ch) {
    WinFile shared(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
    WinFile exclusive(other, FileAccess::kReadWrite, FileShare::kNone, FileCreation::kCreateNew);
    ch.Answer(shared.LockRange(296, 1, true) && shared.LockRange(297, 1, false));
    ch.Receive();  // killed while waiting here
  });
  ASSERT_EQ(child.Receive(), "yes");
  WinFile file(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  EXPECT_FALSE(file.LockRange(296, 1, false));
  EXPECT_FALSE(file.LockRange(297, 1, true));
  EXPECT_EQ(OpenError(other, FileAccess::kRead, FileShare::kReadWrite), kSharingViolation);
  child.Kill();
  EXPECT_TRUE(file.LockRange(296, 1, true));
  EXPECT_TRUE(file.LockRange(297, 1, true));
  EXPECT_EQ(OpenError(other, FileAccess::kReadWrite, FileShare::kNone), 0);
}

TEST_F(WinFileTest, LocksOfAnotherProcessConflictByKindAndOverlap) {
  ChildProcess child = LockingChild();
  ASSERT_EQ(child.Receive(), "ready");
  WinFile file(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  ASSERT_TRUE(file.LockRange(100, 10, true));
  ASSERT_TRUE(file.LockRange(200, 10, false));
  struct Case {
    const char* command;
    const char* answer;
  } cases[] = {
      {"lock 105 1 s", "no"},   // inside an exclusive lock
      {"lock 95 6 x", "no"},    // overlapping its first byte
      {"lock 109 5 s", "no"},   // overlapping its last byte
      {"lock 110 5 x", "yes"},  // just after it
      {"lock 90 10 x", "yes"},  // just before it
      {"lock 205 10 s", "yes"}, // shared over shared
      {"lock 209 1 x", "no"},   // exclusive over shared
  };
  for (const Case& c : cases) EXPECT_EQ(child.Ask(c.command), c.answer) << c.command;
  // A test of a range answers as a lock of this handle would, the child's locks and its own
  // alike, and takes nothing.
  struct Probe {
    std::int64_t offset, length;
    bool exclusive, refused;
  } probes[] = {
      {112, 1, false, true},  // the child's exclusive lock
      {210, 1, true, true},   // the child's shared lock
      {212, 3, false, false}, // shared over its shared lock
      {105, 1, false, true},  // this handle's own exclusive lock
      {300, 5, true, false},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(file.IsRangeLocked(p.offset, p.length, p.exclusive), p.refused) << p.offset;
  EXPECT_EQ(child.Ask("lock 300 5 x"), "yes");
  EXPECT_TRUE(file.IsRangeLocked(302, 1, false));
  // And the other way round: the child's locks hold against this process.
  EXPECT_FALSE(file.LockRange(112, 1, false));
  EXPECT_FALSE(file.LockRange(210, 1, true));
  EXPECT_TRUE(file.LockRange(210, 1, false));
}

// The question for two ranges at once answers as the two questions would, whether the other
// process's locks lie in a range, between the two or nowhere, and however often it is asked
// after one between them sent it to asking range by range.
TEST_F(WinFileTest, ATestOfTwoRangesAnswersAsTheTestsOfEach) {
  ChildProcess child = LockingChild();
  ASSERT_EQ(child.Receive(), "ready");
  WinFile file(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  // This handle's own lock between the ranges stands in no range.
  ASSERT_TRUE(file.LockRange(150, 1, true));
  struct Case {
    const char* lock;    // the child's lock for the case, or null
    const char* unlock;
    bool refused;        // for the ranges [100, 101) and [200, 210)
  } cases[] = {
      {nullptr, nullptr, false},
      {"lock 120 5 x", "unlock 120 5", false},   // between the ranges
      {"lock 100 1 x", "unlock 100 1", true},    // the first range
      {"lock 209 3 s", "unlock 209 3", true},    // overlapping the second's last byte
      {"lock 90 10 x", "unlock 90 10", false},   // just before the first
      {"lock 210 4 x", "unlock 210 4", false},   // just after the second
  };
  for (int round = 0; round < 70; ++round) {
    for (const Case& c : cases) {
      if (c.lock != nullptr) {
        ASSERT_EQ(child.Ask(c.lock), "yes") << c.lock;
      }
      EXPECT_EQ(file.IsEitherRangeLocked(100, 1, 200, 10, true), c.refused) << (c.lock ? c.lock : "none");
      EXPECT_EQ(file.IsEitherRangeLocked(200, 10, 100, 1, true), c.refused) << (c.lock ? c.lock : "none");
      if (c.unlock != nullptr) {
        ASSERT_EQ(child.Ask(c.unlock), "yes") << c.unlock;
      }
    }
  }
  // A lock of this process in a range is met as IsRangeLocked meets it.
  EXPECT_TRUE(file.IsEitherRangeLocked(100, 1, 150, 1, true));
  EXPECT_FALSE(file.IsEitherRangeLocked(100, 1, 0, 0, true));
}

TEST_F(WinFileTest, ALockConflictsWithTheSameHandlesOwnLock) {
  WinFile file(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  ASSERT_TRUE(file.LockRange(0, 10, true));
  EXPECT_FALSE(file.LockRange(5, 1, true));
  EXPECT_FALSE(file.LockRange(9, 3, false));
  EXPECT_TRUE(file.LockRange(10, 1, true));
  ASSERT_TRUE(file.LockRange(20, 10, false));
  EXPECT_TRUE(file.LockRange(25, 10, false));
  EXPECT_FALSE(file.LockRange(29, 1, true));
}

TEST_F(WinFileTest, SharedLocksStackAndEachNeedsItsOwnUnlock) {
  ChildProcess child = LockingChild();
  ASSERT_EQ(child.Receive(), "ready");
  WinFile file(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  ASSERT_TRUE(file.LockRange(10, 5, false));
  ASSERT_TRUE(file.LockRange(10, 5, false));
  EXPECT_EQ(child.Ask("lock 10 5 x"), "no");
  EXPECT_TRUE(file.UnlockRange(10, 5));
  EXPECT_EQ(child.Ask("lock 10 5 x"), "no");  // the second shared lock still stands
  EXPECT_TRUE(file.UnlockRange(10, 5));
  EXPECT_EQ(child.Ask("lock 10 5 x"), "yes");
  EXPECT_FALSE(file.UnlockRange(10, 5));  // nothing left to unlock
}

TEST_F(WinFileTest, UnlockingOneOfOverlappingSharedLocksKeepsTheOtherWhole) {
  ChildProcess child = LockingChild();
  ASSERT_EQ(child.Receive(), "ready");
  WinFile file(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  ASSERT_TRUE(file.LockRange(0, 10, false));
  ASSERT_TRUE(file.LockRange(5, 10, false));
  ASSERT_TRUE(file.UnlockRange(0, 10));
  EXPECT_EQ(child.Ask("lock 0 5 x"), "yes");
  EXPECT_EQ(child.Ask("lock 5 1 x"), "no");
  EXPECT_EQ(child.Ask("lock 14 1 x"), "no");
  EXPECT_EQ(child.Ask("lock 15 1 x"), "yes");
}

TEST_F(WinFileTest, AnUnlockMustNameALockedRangeExactly) {
  ChildProcess child = LockingChild();
  ASSERT_EQ(child.Receive(), "ready");
  WinFile file(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  ASSERT_TRUE(file.LockRange(10, 10, true));
  EXPECT_FALSE(file.UnlockRange(10, 5));
  EXPECT_FALSE(file.UnlockRange(12, 10));
  EXPECT_FALSE(file.UnlockRange(0, 100));
  EXPECT_EQ(child.Ask("lock 10 1 s"), "no");  // the failed unlocks released nothing
  EXPECT_EQ(child.Ask("lock 19 1 s"), "no");
  EXPECT_TRUE(file.UnlockRange(10, 10));
  EXPECT_FALSE(file.UnlockRange(10, 10));
  EXPECT_EQ(child.Ask("lock 10 10 x"), "yes");
  // Another process's lock is not this handle's to release.
  EXPECT_FALSE(file.UnlockRange(10, 10));
  EXPECT_FALSE(file.LockRange(15, 1, false));
}

TEST_F(WinFileTest, LocksBeyondTheEndOfTheFileWork) {
  ChildProcess child = LockingChild();
  ASSERT_EQ(child.Receive(), "ready");
  WinFile file(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  const std::int64_t far = std::int64_t{1} << 40;
  ASSERT_TRUE(file.LockRange(far, 1, true));
  EXPECT_EQ(child.Ask("lock " + std::to_string(far) + " 1 s"), "no");
  EXPECT_EQ(file.Size(), 4);
}

TEST_F(WinFileTest, ClosingAHandleReleasesItsLocks) {
  ChildProcess child = LockingChild();
  ASSERT_EQ(child.Receive(), "ready");
  auto file = std::make_unique<WinFile>(path_, FileAccess::kReadWrite, FileShare::kReadWrite,
                                        FileCreation::kOpenExisting);
  ASSERT_TRUE(file->LockRange(0, 1, true));
  ASSERT_TRUE(file->LockRange(1, 1, false));
  ASSERT_TRUE(file->LockRange(1, 1, false));
  EXPECT_EQ(child.Ask("lock 0 2 x"), "no");
  file->Close();
  EXPECT_FALSE(file->IsOpen());
  EXPECT_EQ(child.Ask("lock 0 2 x"), "yes");
}

TEST_F(WinFileTest, ClosingOneHandleKeepsTheLocksOfAnotherHandleOfTheFile) {
  ChildProcess child = LockingChild();
  ASSERT_EQ(child.Receive(), "ready");
  WinFile locker(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  ASSERT_TRUE(locker.LockRange(296, 1, true));
  {
    WinFile reader(path_, FileAccess::kRead, FileShare::kReadWrite, FileCreation::kOpenExisting);
  }
  EXPECT_EQ(child.Ask("lock 296 1 s"), "no");
}

TEST_F(WinFileTest, ALockOfLengthZeroIsRecordedButConflictsWithNothing) {
  ChildProcess child = LockingChild();
  ASSERT_EQ(child.Receive(), "ready");
  WinFile file(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  ASSERT_TRUE(file.LockRange(10, 0, true));
  EXPECT_TRUE(file.LockRange(10, 1, true));
  EXPECT_EQ(child.Ask("lock 0 100 x"), "no");  // only the one-byte lock stands in the way
  EXPECT_EQ(child.Ask("lock 11 100 x"), "yes");
  EXPECT_TRUE(file.UnlockRange(10, 0));
  EXPECT_FALSE(file.UnlockRange(10, 0));
}

TEST_F(WinFileTest, TwoHandlesOfOneProcessConflictLikeTwoProcesses) {
  WinFile first(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  WinFile second(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  ASSERT_TRUE(first.LockRange(0, 4, true));
  EXPECT_FALSE(second.LockRange(3, 1, false));
  EXPECT_FALSE(second.UnlockRange(0, 4));
  ASSERT_TRUE(second.LockRange(4, 4, false));
  EXPECT_TRUE(first.LockRange(4, 4, false));
  EXPECT_FALSE(first.LockRange(7, 1, true));
  ASSERT_TRUE(first.UnlockRange(0, 4));
  EXPECT_TRUE(second.LockRange(0, 4, true));
}

TEST_F(WinFileTest, ThreadsWithTheirOwnHandlesNeverHoldOneByteTogether) {
  std::atomic<int> holders{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> taken{0};
  auto work = [&] {
    WinFile file(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
    for (int i = 0; i < 2000; ++i) {
      if (!file.LockRange(7, 1, true)) continue;
      if (holders.fetch_add(1) != 0) ++overlaps;
      ++taken;
      holders.fetch_sub(1);
      ASSERT_TRUE(file.UnlockRange(7, 1));
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(taken.load(), 0);
}

TEST_F(WinFileTest, AChildOfForkDoesNotInheritHandles) {
  auto file = std::make_unique<WinFile>(path_, FileAccess::kReadWrite, FileShare::kNone,
                                        FileCreation::kOpenExisting);
  ASSERT_TRUE(file->LockRange(0, 1, true));
  ChildProcess child([&](const ChildProcess::Channel& ch) {
    ch.Answer(file->IsOpen());
    ch.Receive();
    ch.Answer(OpenError(path_, FileAccess::kReadWrite, FileShare::kNone) == 0);
  });
  EXPECT_EQ(child.Receive(), "no");
  file.reset();  // the child's copy of the descriptor must not keep the file held
  EXPECT_EQ(child.Ask("go"), "yes");
}

TEST_F(WinFileTest, ShareModesBetweenHandlesOfOneProcessFollowTheWindowsRules) {
  using A = FileAccess;
  using S = FileShare;
  struct Case {
    A first_access;
    S first_share;
    A second_access;
    S second_share;
    bool allowed;
  } cases[] = {
      {A::kRead, S::kRead, A::kRead, S::kRead, true},
      {A::kRead, S::kRead, A::kReadWrite, S::kReadWrite, false},  // the first does not share writing
      {A::kReadWrite, S::kReadWrite, A::kRead, S::kRead, false},  // the second would refuse the first's writing
      {A::kRead, S::kReadWrite, A::kRead, S::kRead, true},
      {A::kWrite, S::kReadWrite, A::kRead, S::kWrite, true},      // the first does not read
      {A::kWrite, S::kWrite, A::kWrite, S::kWrite, true},
      {A::kRead, S::kReadWrite, A::kRead, S::kNone, false},
      {A::kRead, S::kNone, A::kRead, S::kReadWrite, false},
  };
  for (const Case& c : cases) {
    WinFile first(path_, c.first_access, c.first_share, FileCreation::kOpenExisting);
    const int error = OpenError(path_, c.second_access, c.second_share);
    EXPECT_EQ(error, c.allowed ? 0 : kSharingViolation)
        << static_cast<int>(c.first_access) << "/" << static_cast<int>(c.first_share) << " then "
        << static_cast<int>(c.second_access) << "/" << static_cast<int>(c.second_share);
  }
}

TEST_F(WinFileTest, ReadsAndWritesAt64BitOffsets) {
  WinFile file(path_, FileAccess::kReadWrite, FileShare::kNone, FileCreation::kOpenExisting);
  const std::int64_t far = (std::int64_t{5} << 30) + 3;  // past 4 GiB: a sparse file
  file.WriteAt(far, "abcdef", 6);
  EXPECT_EQ(file.Size(), far + 6);
  char buffer[16] = {};
  EXPECT_EQ(file.ReadAt(far + 2, buffer, sizeof buffer), 4u);  // a short read at the end
  EXPECT_EQ(std::string(buffer, 4), "cdef");
  EXPECT_EQ(file.ReadAt(far + 6, buffer, 1), 0u);
  EXPECT_EQ(file.ReadAt(1, buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "ata");
  file.Flush();
  file.SetEndOfFile(2);
  EXPECT_EQ(file.Size(), 2);
  file.SetEndOfFile(10);
  EXPECT_EQ(file.ReadAt(0, buffer, 16), 10u);
  EXPECT_EQ(std::string(buffer, 10), std::string("da") + std::string(8, '\0'));
  EXPECT_THROW(file.ReadAt(-1, buffer, 1), EOSError);
  EXPECT_THROW(file.LockRange(-1, 1, true), EOSError);
  EXPECT_THROW(file.LockRange(std::numeric_limits<std::int64_t>::max(), 2, true), EOSError);
}

TEST_F(WinFileTest, OpenFailuresNameTheFileAndCarryErrno) {
  struct Case {
    std::string path;
    FileAccess access;
    FileCreation creation;
    int error;
  } cases[] = {
      {dir_ + "/fehlt.vlt", FileAccess::kRead, FileCreation::kOpenExisting, ENOENT},
      {path_, FileAccess::kReadWrite, FileCreation::kCreateNew, EEXIST},
      {dir_, FileAccess::kRead, FileCreation::kOpenExisting, EISDIR},
      {dir_ + "/fehlt/x.vlt", FileAccess::kReadWrite, FileCreation::kOpenAlways, ENOENT},
  };
  for (const Case& c : cases) {
    try {
      WinFile file(c.path, c.access, FileShare::kReadWrite, c.creation);
      ADD_FAILURE() << c.path << " opened";
    } catch (const EOSError& e) {
      EXPECT_EQ(e.ErrorCode(), c.error) << c.path;
      EXPECT_THAT(e.Message(), ::testing::HasSubstr(c.path));
    }
  }
  EXPECT_FALSE(fs::exists(dir_ + "/fehlt.vlt"));
}

TEST_F(WinFileTest, AReadOnlyFileOpensForReadingOnlyYetTakesExclusiveLocks) {
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(OpenError(path_, FileAccess::kReadWrite, FileShare::kReadWrite), EACCES);
  EXPECT_EQ(OpenError(path_, FileAccess::kWrite, FileShare::kReadWrite), EACCES);
  WinFile file(path_, FileAccess::kRead, FileShare::kReadWrite, FileCreation::kOpenExisting);
  EXPECT_THROW(file.WriteAt(0, "x", 1), EOSError);
  EXPECT_THROW(file.SetEndOfFile(0), EOSError);
  EXPECT_TRUE(file.LockRange(0, 1, true));
  ChildProcess child([&](const ChildProcess::Channel& ch) {
    WinFile reader(path_, FileAccess::kRead, FileShare::kReadWrite, FileCreation::kOpenExisting);
    ch.Answer(reader.LockRange(0, 1, false));
  });
  // Where this process may still write the file (its owner), the lock holds across processes.
  const std::string answer = child.Receive();
  if (::access(path_.c_str(), W_OK) == 0) {
    EXPECT_EQ(answer, "no");
  }
}

TEST_F(WinFileTest, WriteOnlyHandlesCannotRead) {
  WinFile file(path_, FileAccess::kWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  char c;
  EXPECT_THROW(file.ReadAt(0, &c, 1), EOSError);
  EXPECT_TRUE(file.LockRange(0, 1, false));
}

TEST_F(WinFileTest, DescriptorsAreClosedOnExec) {
  WinFile file(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  int found = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) == fs::path(path_)) {
      const int fd = std::stoi(entry.path().filename().string());
      EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
      ++found;
    }
  }
  EXPECT_EQ(found, 1);
}

TEST_F(WinFileTest, AClosedHandleRefusesWork) {
  WinFile file(path_, FileAccess::kReadWrite, FileShare::kReadWrite, FileCreation::kOpenExisting);
  file.Close();
  file.Close();  // a second close does nothing
  char c;
  EXPECT_THROW(file.ReadAt(0, &c, 1), EOSError);
  EXPECT_THROW(file.LockRange(0, 1, true), EOSError);
}

TEST_F(WinFileTest, TheDefaultEnvOpensRealFiles) {
  auto handle = DefaultFileEnv().OpenFile(path_, FileAccess::kRead, FileShare::kReadWrite,
                                          FileCreation::kOpenExisting);
  char buffer[4];
  EXPECT_EQ(handle->ReadAt(0, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "data");
  EXPECT_EQ(handle->Path(), path_);
}

}  // namespace
}  // namespace rtl

#include "engine/testing/fault_injection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing/temp_folder.h"

namespace krb {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FaultInjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = temp_.Path();
    path_ = temp_.File("data.bin");
  }

  std::unique_ptr<rtl::FileHandle> Create(TKRBFaultInjectionFileSystem& fs, const std::string& path) {
    return fs.OpenFile(path, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone, rtl::FileCreation::kCreateAlways);
  }

  kwtest::ScopedTempFolder temp_{"krbfault-"};
  std::string folder_, path_;
};

TEST_F(FaultInjectionTest, CountsWritesAndSyncs) {
  TKRBFaultInjectionFileSystem fs;
  auto file = Create(fs, path_);
  file->WriteAt(0, "abcd", 4);
  file->SetEndOfFile(2);
  file->Flush();
  fs.SyncFolder(folder_);
  fs.RemoveFile(path_);
  EXPECT_EQ(fs.WriteCount(), 3);
  EXPECT_EQ(fs.SyncCount(), 2);
}

// A crash at write k keeps writes 1 .. k-1 and half of write k, and nothing after it.
TEST_F(FaultInjectionTest, ACrashTearsItsWriteAndEndsTheProcess) {
  TKRBChildOutcome outcome = RunInChildProcess([&](const TKRBReportFunction& report) {
    TKRBFaultInjectionFileSystem fs;
    auto file = Create(fs, path_);
    fs.Arm(TKRBFault::kCrash, 2);
    file->WriteAt(0, "1111", 4);
    report(1);
    file->WriteAt(4, "2222", 4);
    report(2);
    file->WriteAt(8, "3333", 4);
  });
  EXPECT_TRUE(outcome.Faulted);
  EXPECT_EQ(outcome.Reports, std::vector<std::int64_t>{1});
  EXPECT_EQ(ReadAll(path_), "111122");
}

// A power loss keeps what the last syncs made durable: the bytes as of the file's last sync,
// names as of the folder's last sync -- a name leads to the file it led to then, whatever file
// was synced under it since.
TEST_F(FaultInjectionTest, APowerLossDropsEverythingAfterTheLastSync) {
  const std::string kept = folder_ + "/kept.bin";
  const std::string unsynced = folder_ + "/new.bin";
  const std::string made_again = folder_ + "/again.bin";
  const std::string renamed = folder_ + "/renamed.bin";
  const std::string replaced = folder_ + "/replaced.bin";
  for (const auto& [path, text] : {std::pair{kept, "old"}, {made_again, "first"}, {renamed, "moved"},
                                   {replaced, "replaced"}}) {
    std::ofstream(path) << text;
  }
  TKRBChildOutcome outcome = RunInChildProcess([&](const TKRBReportFunction&) {
    TKRBFaultInjectionFileSystem fs;
    auto file = Create(fs, path_);
    file->WriteAt(0, "synced", 6);
    file->Flush();
    fs.SyncFolder(folder_);
    file->WriteAt(0, "SYNCED-AND-MORE", 15);  // never synced
    fs.RemoveFile(kept);                      // removal never synced
    auto other = Create(fs, unsynced);         // name never synced
    other->WriteAt(0, "x", 1);
    other->Flush();
    fs.RemoveFile(made_again);                 // removed and made again, name never synced
    auto again = Create(fs, made_again);
    again->WriteAt(0, "second", 6);
    again->Flush();
    fs.RenameFile(renamed, replaced);          // rename never synced
    fs.Arm(TKRBFault::kPowerLoss, 1);
    file->WriteAt(0, "!", 1);
  });
  EXPECT_TRUE(outcome.Faulted) << outcome.Failure;
  EXPECT_EQ(ReadAll(path_), "synced");
  EXPECT_EQ(ReadAll(kept), "old");
  EXPECT_FALSE(std::filesystem::exists(unsynced));
  EXPECT_EQ(ReadAll(made_again), "first");
  EXPECT_EQ(ReadAll(renamed), "moved");
  EXPECT_EQ(ReadAll(replaced), "replaced");
}

TEST_F(FaultInjectionTest, AChildThatFailsSaysWhy) {
  TKRBChildOutcome outcome = RunInChildProcess([](const TKRBReportFunction& report) {
    report(7);
    throw std::runtime_error("workload broke");
  });
  EXPECT_FALSE(outcome.Completed);
  EXPECT_FALSE(outcome.Faulted);
  EXPECT_EQ(outcome.Failure, "workload broke");
  EXPECT_EQ(outcome.Reports, std::vector<std::int64_t>{7});
  EXPECT_TRUE(RunInChildProcess([](const TKRBReportFunction&) {}).Completed);
}

}  // namespace
}  // namespace krb

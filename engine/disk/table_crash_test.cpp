#include <gtest/gtest.h>

#include "engine/disk/disk_test_util.h"
#include "engine/testing/table_crash_workload.h"

namespace krb {
namespace {

using namespace disktest;

std::string FolderOf(const kwtest::ScopedTempFolder& dir) {
  const std::string name = dir.File("x");
  return name.substr(0, name.size() - 2);
}

TKRBCrashOp Op(TKRBCrashOp::TKind kind, std::int32_t id, std::int32_t blob = -1) {
  TKRBCrashOp op;
  op.Kind = kind;
  op.ID = id;
  op.Name = "HUHN-" + std::to_string((kind == TKRBCrashOp::kUpdate ? 1100 : 1000) + id % 7);
  op.BlobLength = kind == TKRBCrashOp::kInsert && blob < 0 ? 0 : blob;
  op.BlobSeed = static_cast<std::uint32_t>(id * 31 + blob);
  return op;
}

TKRBCrashStep Step(TKRBCrashStep::TKind kind, std::vector<TKRBCrashOp> ops = {},
                   const char* table = "HUEHNER") {
  TKRBCrashStep step;
  step.Kind = kind;
  step.Table = table;
  step.Ops = std::move(ops);
  return step;
}

// A child runs the scripted table workload and is ended at its k-th write; the reopened file
// always holds the state after one step, with every acknowledged (crash) or synced (power loss)
// step in it, readable tables and indexes that agree with their rows.
void ExpectEveryStepWhollyThereOrAbsent(TKRBFault fault, std::uint32_t seed, bool row_by_row) {
  kwtest::ScopedTempFolder dir;
  TKRBTableCrashOptions options;
  options.Steps = 15;
  options.TransactionRows = 24;
  options.Seed = seed;
  // Row-by-row writes do not flush their commits, so a disk that reorders its cache (partial
  // power loss) may keep any part of them.
  options.RowByRow = row_by_row;
  TKRBTableCrashCampaignResult result =
      RunTableCrashCampaign(FolderOf(dir), options, fault, 1, 0, 90);
  EXPECT_GT(result.WritesInWorkload, 500);
  EXPECT_GE(result.CrashPoints, 89);
  EXPECT_GT(result.HotJournals, 0) << "some faults strike while a journal is sealed";
  for (const std::string& failure : result.Failures) ADD_FAILURE() << failure;
}

TEST(TableCrashTest, EveryStepSurvivesACrashWhollyOrNotAtAll) {
  ExpectEveryStepWhollyThereOrAbsent(TKRBFault::kCrash, 1, true);
}

TEST(TableCrashTest, EverySyncedStepSurvivesAPowerLossWhollyOrNotAtAll) {
  ExpectEveryStepWhollyThereOrAbsent(TKRBFault::kPowerLoss, 2, true);
}

TEST(TableCrashTest, FlushedCommitsSurviveAPartialPowerLossWhollyOrNotAtAll) {
  ExpectEveryStepWhollyThereOrAbsent(TKRBFault::kPartialPowerLoss, 3, false);
}

// Row-by-row writes that were never synced, to two tables, then a transaction committed with
// flush over pages of one of them, ended by a power loss at each of its writes: the journal's
// before-images must be the bytes the disk holds, or a playback brings back the later of the
// two row writes without the earlier one.
TEST(TableCrashTest, FlushedCommitAfterUnsyncedWritesSurvivesPowerLoss) {
  TKRBCrashScript script;
  std::vector<TKRBCrashOp> rows;
  for (std::int32_t id = 1; id <= 20; ++id) rows.push_back(Op(TKRBCrashOp::kInsert, id));
  script.Steps.push_back(Step(TKRBCrashStep::kCreate, {}, "HUEHNER"));
  script.Steps.push_back(Step(TKRBCrashStep::kCreate, {}, "TAUBEN"));
  script.Steps.push_back(Step(TKRBCrashStep::kTransaction, rows, "HUEHNER"));
  script.Steps.push_back(Step(TKRBCrashStep::kTransaction, rows, "TAUBEN"));
  script.Steps.push_back(Step(TKRBCrashStep::kRow, {Op(TKRBCrashOp::kInsert, 100)}, "TAUBEN"));
  script.Steps.push_back(Step(TKRBCrashStep::kRow, {Op(TKRBCrashOp::kInsert, 101)}, "HUEHNER"));
  script.Steps.push_back(
      Step(TKRBCrashStep::kTransaction, {Op(TKRBCrashOp::kUpdate, 1)}, "HUEHNER"));
  ReplayCrashScript(script);
  kwtest::ScopedTempFolder dir;
  TKRBTableCrashOptions options;
  options.ProbeWrite = false;
  // Every other write: the commit's page writes span several.
  TKRBTableCrashCampaignResult result =
      RunTableCrashCampaign(FolderOf(dir), script, options, TKRBFault::kPowerLoss, 1, 2);
  EXPECT_EQ(result.CrashPoints, (result.WritesInWorkload + 1) / 2);
  EXPECT_GT(result.HotJournals, 0);
  for (const std::string& failure : result.Failures) ADD_FAILURE() << failure;
}

// A row that gets its first BLOB by an update and is then deleted frees the table's last pages,
// which trims the file below the limit the table's page map covers: the table stays readable
// and writable, also after reopening.
TEST(TableCrashTest, TableStaysUsableWhenFreeingItsLastPagesTrimsTheFile) {
  TKRBCrashScript script;
  script.Steps.push_back(Step(TKRBCrashStep::kCreate));
  script.Steps.push_back(Step(TKRBCrashStep::kRow, {Op(TKRBCrashOp::kInsert, 1)}));
  script.Steps.push_back(Step(TKRBCrashStep::kRow, {Op(TKRBCrashOp::kUpdate, 1, 300)}));
  script.Steps.push_back(Step(TKRBCrashStep::kRow, {Op(TKRBCrashOp::kDelete, 1)}));
  script.Steps.push_back(Step(TKRBCrashStep::kRow, {Op(TKRBCrashOp::kInsert, 2)}));
  ReplayCrashScript(script);
  kwtest::ScopedTempFolder dir;
  TKRBTableCrashOptions options;
  const std::string path = dir.File("trim.vlt");
  CreateTableCrashFile(path, options);
  TKRBFaultInjectionFileSystem fs;
  std::int64_t done = 0;
  RunTableCrashWorkload(fs, path, script, options, [&](std::int64_t step) { done = step; });
  EXPECT_EQ(done, 5);
  TKRBTableCrashCheck check = CheckTableCrashFile(path, script, options, 5, 5);
  EXPECT_TRUE(check.Ok) << check.Problem;
}

// The same workload with the journal switched off leaves files that the check refuses: the
// check sees the damage a commit cut short can do.
TEST(TableCrashTest, WithoutTheJournalCrashesLeaveDamageTheCheckFinds) {
  kwtest::ScopedTempFolder dir;
  TKRBTableCrashOptions options;
  options.Steps = 12;
  options.Seed = 4;
  options.Unjournaled = true;
  options.ProbeWrite = false;
  TKRBTableCrashCampaignResult result =
      RunTableCrashCampaign(FolderOf(dir), options, TKRBFault::kCrash, 1, 0, 60);
  EXPECT_GT(result.CrashPoints, 50);
  EXPECT_GT(result.Failures.size(), 0u);
}

}  // namespace
}  // namespace krb

// The idle mark that a prepared statement's cursors share between runs.
#include "engine/foundation/idle_mark.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace krb {
namespace {

TEST(IdleMarkTest, OnlyAnIdleMarkYieldsAndResumeTellsWhetherACursorWasTaken) {
  TKRBIdleMark mark;
  EXPECT_FALSE(mark.Yield());  // in use: a change leaves the cursor alone
  EXPECT_TRUE(mark.Resume());  // in use already

  mark.Idle();
  EXPECT_TRUE(mark.Resume());  // nobody came
  EXPECT_FALSE(mark.Yield());

  // Two cursors of one read taken while it is idle: one change at a time, and two at once.
  mark.Idle();
  ASSERT_TRUE(mark.Yield());
  mark.FinishYield();
  ASSERT_TRUE(mark.Yield());
  ASSERT_TRUE(mark.Yield());
  mark.FinishYield();
  mark.FinishYield();
  EXPECT_FALSE(mark.Resume());
  EXPECT_FALSE(mark.Yield());  // the owner's again
  mark.Idle();
  EXPECT_TRUE(mark.Resume());  // a new run starts clean
}

TEST(IdleMarkTest, ResumeWaitsForAChangeClosingACursor) {
  TKRBIdleMark mark;
  mark.Idle();
  ASSERT_TRUE(mark.Yield());
  std::atomic<bool> resumed{false};
  bool answer = true;
  std::thread owner([&] {
    answer = mark.Resume();
    resumed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(resumed.load());
  mark.FinishYield();
  owner.join();
  EXPECT_FALSE(answer);
}

}  // namespace
}  // namespace krb

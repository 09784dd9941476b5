// Record locks of edits on disk tables: between sessions, between processes, against writers and
// transactions of other sessions, and what gives a lock back (cancel, post, delete, close, a
// dying process).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "engine/disk/disk_table_fixture.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace disktest;
using ::testing::HasSubstr;

class RecordEditLockTest : public DiskTableFixture {
 protected:
  void SetUp() override {
    DiskTableFixture::SetUp();
    a = &Connect();
    b = &Connect();
    CreateAnimals(*a);
    ca = &Open(*a, "ANIMALS");
    cb = &Open(*b, "ANIMALS");
    ASSERT_EQ(Insert(*ca, 1, "Erna"), 0) << ca->LastError;
    ASSERT_EQ(Insert(*ca, 2, "Anna"), 0) << ca->LastError;
  }
  static std::string EditError(TKRBLocalCursor& c) {
    try {
      c.BeginEdit();
    } catch (const EKRBException& e) {
      return e.Message();
    }
    return {};
  }

  TKRBLocalSession* a = nullptr;
  TKRBLocalSession* b = nullptr;
  TKRBLocalCursor* ca = nullptr;
  TKRBLocalCursor* cb = nullptr;
};

TEST_F(RecordEditLockTest, SecondEditorIsRefusedUntilTheFirstCancelsOrPosts) {
  Goto(*ca, 1);
  ca->BeginEdit();
  Goto(*cb, 1);
  const std::string refused = EditError(*cb);
  EXPECT_THAT(refused, HasSubstr("Error editing record - cannot lock record in 'U' mode. TableName = 'ANIMALS', "
                                 "SessionID = " + std::to_string(b->SessionID) + ", PageNo = "));
  EXPECT_THAT(refused, HasSubstr(" - Native error: 10583"));
  // Other records stay free, and a delete of the edited one is refused as well.
  Goto(*cb, 2);
  cb->BeginEdit();
  cb->CancelEdit(false);
  Goto(*cb, 1);
  cb->DeleteRecord();
  EXPECT_NE(cb->Status, 0);
  EXPECT_THAT(cb->LastError, HasSubstr("10562"));

  ca->CancelEdit(false);
  cb->BeginEdit();  // free after the cancel
  cb->SetField("NAME", *testing_support::Text("Erna II"));
  cb->PostRecord(false);
  ASSERT_EQ(cb->Status, 0) << cb->LastError;
  ca->BeginEdit();  // free after the post
  ca->CancelEdit(false);
  cb->DeleteRecord();
  EXPECT_EQ(cb->Status, 0) << cb->LastError;
  EXPECT_EQ(ca->GetRecordCount(), 1);
  Goto(*ca, 1);
  EXPECT_EQ(EditError(*ca), "");  // the delete gave its lock back
  ca->CancelEdit(false);
}

TEST_F(RecordEditLockTest, ASessionInTheMiddleOfAnEditCannotStartATransaction) {
  Goto(*ca, 1);
  ca->BeginEdit();
  EXPECT_ENGINE_ERROR(a->StartTransaction(), 10824);
  EXPECT_FALSE(a->InTransaction());
  ca->CancelEdit(false);
  a->StartTransaction();
  a->Rollback();
}

TEST_F(RecordEditLockTest, ClosingACursorInTheMiddleOfAnEditReleasesTheRecord) {
  Goto(*ca, 1);
  ca->BeginEdit();
  Close(*ca);
  Goto(*cb, 1);
  EXPECT_EQ(EditError(*cb), "");
  cb->CancelEdit(false);
  // A cancel of an insert has no lock to give back.
  cb->StartNewRecord();
  EXPECT_NO_THROW(cb->CancelEdit(false));
}

TEST_F(RecordEditLockTest, AnotherSessionsWriterOrTransactionRefusesTheEdit) {
  b->StartTransaction();  // b's transaction holds IRW on the table
  Goto(*ca, 1);
  EXPECT_THAT(EditError(*ca), HasSubstr("cannot lock table in 'IRW' mode, table name = 'ANIMALS'"));
  EXPECT_THAT(EditError(*ca), HasSubstr("10552"));
  // Inside its own transaction a session edits without asking for IRW again.
  Goto(*cb, 1);
  cb->BeginEdit();
  cb->SetField("NAME", *testing_support::Text("Berta"));
  cb->PostRecord(false);
  ASSERT_EQ(cb->Status, 0) << cb->LastError;
  b->Commit(false);
  ca->BeginEdit();
  ca->CancelEdit(false);
  Goto(*ca, 1);
  EXPECT_EQ(Name(*ca), "Berta");
}

TEST_F(RecordEditLockTest, EditsAcrossProcessesAndAKilledEditorsLockGoesAway) {
  Pipe to_child;
  Pipe to_parent;
  const pid_t child = StartChild([&] {
    BecomeAnotherProcess();
    TKRBLocalCursor& cc = Open(Connect(), "ANIMALS");
    cc.SetRecNo(1);
    if (cc.GetRecord(grmCurrent) != grrRead) return 1;
    cc.BeginEdit();
    to_parent.Send('e');
    if (to_child.Receive() != 'c') return 2;
    cc.CancelEdit(false);
    to_parent.Send('f');
    if (to_child.Receive() != 'p') return 3;
    // The parent edits now: this process is refused.
    try {
      cc.BeginEdit();
      return 4;
    } catch (const EKRBException& e) {
      if (e.NativeError() != 10583) return 5;
    }
    to_parent.Send('r');
    if (to_child.Receive() != 'k') return 6;
    cc.BeginEdit();
    to_parent.Send('e');
    for (;;) ::pause();  // killed while editing
  });
  ASSERT_EQ(to_parent.Receive(), 'e');
  Goto(*ca, 1);
  EXPECT_ENGINE_ERROR(ca->BeginEdit(), 10583);
  to_child.Send('c');
  ASSERT_EQ(to_parent.Receive(), 'f');
  ca->BeginEdit();
  to_child.Send('p');
  ASSERT_EQ(to_parent.Receive(), 'r');
  ca->SetField("NAME", *testing_support::Text("Hilde"));
  ca->PostRecord(false);
  ASSERT_EQ(ca->Status, 0) << ca->LastError;
  to_child.Send('k');
  ASSERT_EQ(to_parent.Receive(), 'e');
  EXPECT_ENGINE_ERROR(ca->BeginEdit(), 10583);
  ::kill(child, SIGKILL);
  EXPECT_EQ(WaitChild(child), -1);
  ca->BeginEdit();
  ca->CancelEdit(false);
}

}  // namespace
}  // namespace krb

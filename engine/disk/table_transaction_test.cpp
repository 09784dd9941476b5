// The table's active transaction (the one session whose transaction writes it) and object IDs
// of tables in a database file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "engine/disk/disk_table_fixture.h"

namespace krb {
namespace {

using namespace disktest;
using namespace krb::testing_support;

class TableTransactionTest : public DiskTableFixture {
 protected:
  std::int32_t ActiveOn(TKRBLocalCursor& c) {
    return db->TableTransactions().ActiveSession(static_cast<TKRBDiskTableData*>(c.Table())->Entry().TableID());
  }
};

TEST_F(TableTransactionTest, OneSessionsTransactionWritesATableAndEveryEndFreesIt) {
  TKRBLocalSession& a = Connect();
  TKRBLocalSession& b = Connect();
  CreateAnimals(a);
  CreateAnimals(a, "BIRDS");
  TKRBLocalCursor& ca = Open(a, "ANIMALS");
  TKRBLocalCursor& cb = Open(b, "ANIMALS");
  EXPECT_EQ(ActiveOn(ca), -1);
  a.StartTransaction();
  ASSERT_EQ(Insert(ca, 1, "Erna"), 0) << ca.LastError;
  EXPECT_EQ(ActiveOn(ca), a.SessionID);
  // Every table object of the table knows it, not only the one that wrote.
  auto* other_object = static_cast<TKRBDiskTableData*>(cb.Table());
  try {
    other_object->SetActiveTransaction(b.SessionID);
    ADD_FAILURE() << "a second session's transaction became the writer";
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.Message(), "Cannot set active transaction for table 'ANIMALS'. FActiveTransactionSessionID = " +
                               std::to_string(a.SessionID) + ", aSessionID = " + std::to_string(b.SessionID) +
                               " - Native error: 11616");
  }
  a.Commit(false);
  EXPECT_EQ(ActiveOn(ca), -1);
  EXPECT_EQ(db->TableTransactions().TransactionCount(other_object->Entry().TableID()), 0);

  // A table whose cursor closed inside the transaction is freed by the rollback all the same.
  a.StartTransaction();
  TKRBLocalCursor& birds = Open(a, "BIRDS");
  ASSERT_EQ(Insert(birds, 1, "Hilde"), 0) << birds.LastError;
  const std::int32_t birds_id = static_cast<TKRBDiskTableData*>(birds.Table())->Entry().TableID();
  Close(birds);
  EXPECT_EQ(db->TableTransactions().ActiveSession(birds_id), a.SessionID);
  a.Rollback();
  EXPECT_EQ(db->TableTransactions().ActiveSession(birds_id), -1);

  // Then another session's transaction may write; its disconnect frees the table.
  b.StartTransaction();
  ASSERT_EQ(Insert(cb, 2, "Anna"), 0) << cb.LastError;
  EXPECT_EQ(ActiveOn(ca), b.SessionID);
  Close(cb);
  b.SetConnected(false);
  EXPECT_EQ(ActiveOn(ca), -1);
  EXPECT_EQ(ca.GetRecordCount(), 1);
}

// Rows written one after another in a transaction, each insert writing the leaf its key test
// found: a taken key is refused (a row of this transaction's, a committed one, and a free
// primary key beside a taken unique name), leaves split, and a rollback leaves the table and
// both indexes as they were, so that the same keys go in again and stay after the commit.
TEST_F(TableTransactionTest, InsertsOfATransactionKeepTheirIndexesWholeThroughARollback) {
  TKRBLocalSession& a = Connect();
  CreateAnimals(a);
  TKRBLocalCursor& c = Open(a, "ANIMALS");
  ASSERT_EQ(Insert(c, 5000, "committed"), 0) << c.LastError;
  const auto name = [](std::int64_t id) { return "n" + std::to_string(id); };
  for (int round = 0; round < 2; ++round) {
    a.StartTransaction();
    for (std::int64_t i = 0; i < 900; ++i) {
      const std::int64_t id = i * 7 % 900;  // every key once, out of order
      ASSERT_EQ(Insert(c, id, name(id)), 0) << id << ": " << c.LastError;
      if (i % 150 == 0) {
        EXPECT_NE(Insert(c, id, "again"), 0);
        EXPECT_THAT(c.LastError, ::testing::HasSubstr("Primary Key"));
        EXPECT_NE(Insert(c, 900 + i, name(id)), 0);
        EXPECT_THAT(c.LastError, ::testing::HasSubstr("unique"));
        EXPECT_NE(Insert(c, 5000, "again"), 0);
      }
    }
    EXPECT_EQ(c.GetRecordCount(), 901);
    if (round == 0) a.Rollback();
    else a.Commit(false);
    EXPECT_EQ(c.GetRecordCount(), round == 0 ? 1 : 901);
  }
  // Every key is found again through both indexes.
  for (std::int64_t id = 0; id < 900; id += 13) {
    EXPECT_NE(Insert(c, id, "again"), 0) << id;
    EXPECT_NE(Insert(c, 6000 + id, name(id)), 0) << id;
  }
  ASSERT_EQ(Insert(c, 900, name(900)), 0) << c.LastError;
  EXPECT_EQ(c.GetRecordCount(), 902);
}

TEST_F(TableTransactionTest, TableHeldExclusivelyIsWrittenByItsSessionsTransaction) {
  TKRBLocalSession& a = Connect();
  CreateAnimals(a);
  TKRBLocalCursor& x = Open(a, "ANIMALS", true);
  a.StartTransaction();  // joins with X, no IRW yet
  ASSERT_EQ(Insert(x, 1, "Erna"), 0) << x.LastError;
  EXPECT_EQ(ActiveOn(x), a.SessionID);
  a.Commit(true);
  EXPECT_EQ(ActiveOn(x), -1);
  Close(x);
  EXPECT_EQ(Open(Connect(), "ANIMALS").GetRecordCount(), 1);
}

// Every object ID of the open table: fields, indexes, constraints.
std::vector<std::int32_t> ObjectIDs(TKRBLocalCursor& c) {
  TKRBTableData& t = *c.Table();
  std::vector<std::int32_t> ids;
  for (std::int32_t i = 0; i < t.FieldDefs().GetCount(); ++i) ids.push_back(t.FieldDefs().GetItem(i)->ObjectID);
  for (std::int32_t i = 0; i < t.IndexDefs().GetCount(); ++i) ids.push_back(t.IndexDefs().GetItem(i)->ObjectID);
  for (std::int32_t i = 0; i < t.ConstraintDefs().GetCount(); ++i)
    ids.push_back(t.ConstraintDefs().GetItem(i)->ObjectID);
  return ids;
}

void AddNameIndex(TKRBLocalCursor& c, const std::string& name) {
  TKRBIndexDefs defs;
  c.AddIndex(*AddIndex(defs, name, {"NAME", "ID"}));
}

TEST_F(TableTransactionTest, IndexAddedAfterReopeningOrAnotherProcessesCreateGetsANewID) {
  std::int32_t largest = 0;
  {
    TKRBLocalSession& s = Connect();
    CreateAnimals(s);
    for (std::int32_t id : ObjectIDs(Open(s, "ANIMALS"))) largest = std::max(largest, id);
  }
  // A database object that has not handed out IDs yet, as in a program started anew.
  DropDatabaseObject();
  SetUpDatabaseObject();
  TKRBLocalSession& s = Connect();
  {
    TKRBLocalCursor& x = Open(s, "ANIMALS", true);
    AddNameIndex(x, "IX_NAME_ID");
    const std::vector<std::int32_t> ids = ObjectIDs(x);
    EXPECT_GT(x.Table()->IndexDefs().FindByName("IX_NAME_ID")->ObjectID, largest);
    EXPECT_EQ(std::set<std::int32_t>(ids.begin(), ids.end()).size(), ids.size());
    Close(x);
  }
  // A table that another process creates while this one has the file open.
  const pid_t child = StartChild([&] {
    BecomeAnotherProcess();
    CreateAnimals(Connect(), "BIRDS");
    return 0;
  });
  ASSERT_EQ(WaitChild(child), 0);
  TKRBLocalCursor& birds = Open(s, "BIRDS", true);
  AddNameIndex(birds, "IX_NAME_ID");
  const std::vector<std::int32_t> ids = ObjectIDs(birds);
  EXPECT_EQ(std::set<std::int32_t>(ids.begin(), ids.end()).size(), ids.size());
}

}  // namespace
}  // namespace krb

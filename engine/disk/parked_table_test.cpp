// A disk table object keeps what it loaded once its last cursor closes, holding no lock, and
// serves the next open of the table in this process only while nothing was committed meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/disk/disk_table.h"
#include "engine/disk/disk_table_fixture.h"
#include "engine/disk/disk_test_util.h"
#include "engine/storage/local_session.h"
#include "engine/storage/table_test_support.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace disktest;
using namespace krb::testing_support;

class ParkedTableTest : public DiskTableFixture {
 protected:
  // The names of the rows, sorted: the order of the physical walk is not the point here.
  static std::vector<std::string> Names(TKRBLocalCursor& c) {
    std::vector<std::string> names = Walk(c);
    std::sort(names.begin(), names.end());
    return names;
  }
  // ANIMALS again, of another shape: ID and NAME, one index.
  static void CreateOtherAnimals(TKRBLocalSession& s) {
    TKRBFieldDefs fields;
    TKRBIndexDefs indexes;
    TKRBConstraintDefs constraints;
    AddField(fields, "ID", aftInteger);
    AddField(fields, "NAME", aftVarchar, 20);
    AddKeyConstraint(constraints, *AddIndex(indexes, "PK_ANIMALS", {"ID"}, true));
    TKRBLocalCursor creator;
    creator.Session = &s;
    creator.TableName = "ANIMALS";
    creator.CreateTable(fields, indexes, constraints);
  }
  static void Drop(TKRBLocalSession& s, const std::string& table) {
    TKRBLocalCursor k;
    k.Session = &s;
    k.TableName = table;
    k.DeleteTable(false);
  }
};

// Another process writes the table, then (with X, which a parked object never stands against)
// drops it and creates another of the same name while this process has the table parked: each
// next open reads what was committed, rows and structure.
TEST_F(ParkedTableTest, AParkedTableSeesAnotherProcessesCommitsAndStructureChanges) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  ASSERT_EQ(Insert(c, 1, "Erna"), 0) << c.LastError;
  ASSERT_EQ(Names(c), std::vector<std::string>{"Erna"});
  const TKRBTableData* loaded = c.Table();
  Close(c);
  TKRBLocalCursor& again = Open(s, "ANIMALS");
  ASSERT_EQ(again.Table(), loaded);  // nothing was committed: the parked object serves the open
  EXPECT_EQ(Names(again), std::vector<std::string>{"Erna"});
  Close(again);

  Pipe to_child;
  Pipe to_parent;
  ChildGuard child(StartChild([&] {
    BecomeAnotherProcess();
    TKRBLocalSession& cs = Connect();
    TKRBLocalCursor& cc = Open(cs, "ANIMALS");
    if (Insert(cc, 2, "Anna") != 0) return 1;
    Close(cc);
    to_parent.Send('w');
    if (to_child.Receive() != 'd') return 2;
    Drop(cs, "ANIMALS");
    CreateOtherAnimals(cs);
    TKRBLocalCursor& other = Open(cs, "ANIMALS");
    if (Insert(other, 7, "Zora") != 0) return 3;
    Close(other);
    to_parent.Send('c');
    return 0;
  }));
  ASSERT_EQ(to_parent.Receive(), 'w');
  TKRBLocalCursor& written = Open(s, "ANIMALS");
  EXPECT_EQ(Names(written), (std::vector<std::string>{"Anna", "Erna"}));
  Close(written);
  to_child.Send('d');
  ASSERT_EQ(to_parent.Receive(), 'c');
  ASSERT_EQ(child.Wait(), 0);
  TKRBLocalCursor& replaced = Open(s, "ANIMALS");
  EXPECT_EQ(replaced.IndexDefs.GetCount(), 1);
  EXPECT_EQ(Names(replaced), std::vector<std::string>{"Zora"});
  EXPECT_EQ(Insert(replaced, 8, "Anna"), 0) << replaced.LastError;  // the old unique index is gone
}

// Another session of this process renames and drops tables that are parked: the next open finds
// what the table list says, and a parked object of a dropped table never answers for it.
TEST_F(ParkedTableTest, StructureChangesOfAnotherSessionReachTheNextOpen) {
  TKRBLocalSession& s = Connect();
  TKRBLocalSession& t = Connect();
  CreateAnimals(s);
  CreateAnimals(s, "BIRDS");
  for (const char* name : {"ANIMALS", "BIRDS"}) {
    TKRBLocalCursor& c = Open(s, name);
    ASSERT_EQ(Insert(c, 1, name), 0) << c.LastError;
    ASSERT_EQ(Names(c).size(), 1u);
    Close(c);
  }
  TKRBLocalCursor k;
  k.Session = &t;
  k.TableName = "ANIMALS";
  k.RenameTable("HENS");
  Drop(t, "BIRDS");
  EXPECT_ENGINE_ERROR(Open(s, "ANIMALS"), 10797);
  EXPECT_ENGINE_ERROR(Open(s, "BIRDS"), 10797);
  TKRBLocalCursor& hens = Open(s, "HENS");
  EXPECT_EQ(Names(hens), std::vector<std::string>{"ANIMALS"});
}

// An open of a parked table refused by another process's X fails as any open does and leaves
// nothing behind; once the table is free it opens with what was committed under that X.
TEST_F(ParkedTableTest, AnOpenRefusedByAnExclusiveHolderLeavesNothingBehind) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  ASSERT_EQ(Insert(c, 1, "Erna"), 0) << c.LastError;
  ASSERT_EQ(Names(c).size(), 1u);
  Close(c);
  Pipe to_child;
  Pipe to_parent;
  ChildGuard child(StartChild([&] {
    BecomeAnotherProcess();
    TKRBLocalCursor& x = Open(Connect(), "ANIMALS", true);
    if (Insert(x, 2, "Anna") != 0) return 1;
    to_parent.Send('x');
    if (to_child.Receive() != 'r') return 2;
    Close(x);
    to_parent.Send('f');
    return 0;
  }));
  ASSERT_EQ(to_parent.Receive(), 'x');
  EXPECT_ENGINE_ERROR(Open(s, "ANIMALS"), 10800);
  for (TKRBTableData* t : db->Tables) {
    auto* d = dynamic_cast<TKRBDiskTableData*>(t);
    EXPECT_TRUE(d == nullptr || !d->IsLoaded());  // the parked structures went with the failure
  }
  to_child.Send('r');
  ASSERT_EQ(to_parent.Receive(), 'f');
  ASSERT_EQ(child.Wait(), 0);
  TKRBLocalCursor& after = Open(s, "ANIMALS");
  EXPECT_EQ(Names(after), (std::vector<std::string>{"Anna", "Erna"}));
}

// Each statement of a transaction opens its table again: what the transaction's last cursor left
// parked serves the next open of the same transaction, and never an open after its rollback or
// commit (the rolled-back rows and the pages they took are gone; the next writes find room where
// the file has it).
TEST_F(ParkedTableTest, StructuresParkedInATransactionServeOnlyThatTransaction) {
  TKRBLocalSession& s = Connect();
  TKRBLocalSession& t = Connect();
  CreateAnimals(s);
  std::size_t before = 0;
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    s.StartTransaction();
    const TKRBTableData* loaded = nullptr;
    for (int i = 0; i < 300; ++i) {
      TKRBLocalCursor& c = Open(s, "ANIMALS");
      if (loaded != nullptr) ASSERT_EQ(c.Table(), loaded) << i;
      loaded = c.Table();
      ASSERT_EQ(Insert(c, (commit ? 1000 : 0) + i, "Tx" + std::to_string(i)), 0) << c.LastError;
      Close(c);
    }
    TKRBLocalCursor& inside = Open(s, "ANIMALS");
    EXPECT_EQ(Names(inside).size(), before + 300);
    Close(inside);
    // The last statement before the end writes: its structures hold the transaction's pages.
    TKRBLocalCursor& last = Open(s, "ANIMALS");
    ASSERT_EQ(Insert(last, (commit ? 1000 : 0) + 300, "Tx300"), 0) << last.LastError;
    Close(last);
    if (commit)
      s.Commit(true);
    else
      s.Rollback();
    const std::size_t kept = before + (commit ? 301 : 0);
    TKRBLocalCursor& after = Open(s, "ANIMALS");
    EXPECT_EQ(Names(after).size(), kept);
    ASSERT_EQ(Insert(after, 5000 + commit, "After" + std::to_string(commit)), 0) << after.LastError;
    EXPECT_EQ(Names(after).size(), kept + 1);
    Close(after);
    TKRBLocalCursor& seen = Open(t, "ANIMALS");
    EXPECT_EQ(Names(seen).size(), kept + 1);
    Close(seen);
    before = kept + 1;
  }
}

}  // namespace
}  // namespace krb

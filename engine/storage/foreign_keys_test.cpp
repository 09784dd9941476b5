// Foreign keys on memory tables: match kinds, every rule for delete and update, cascade
// chains, adding keys to existing rows and dropping either side of a link.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/storage/database_data.h"
#include "engine/storage/key_link_cursors.h"
#include "engine/storage/memory_engine.h"
#include "engine/storage/table_test_support.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace krb::testing_support;

class ForeignKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { session = MemorySession(FreshName("FK")); }

  // A table with an integer primary key ID and the given further integer fields.
  std::unique_ptr<TKRBLocalCursor> Table(const std::string& name, std::vector<std::string> fields,
                                         std::vector<std::string> key = {"ID"}, TKRBConstraintDefs* extra = nullptr,
                                         std::int64_t default_value = -1) {
    TKRBFieldDefs defs;
    AddField(defs, "ID", aftInteger);
    for (const auto& f : fields) {
      TKRBFieldDef* d = AddField(defs, f, aftInteger);
      if (default_value >= 0) {
        d->DefaultValue.Clear(bftInteger);
        d->DefaultValue.SetAsInteger(static_cast<std::int32_t>(default_value));
      }
    }
    TKRBIndexDefs indexes;
    TKRBIndexDef* pk = indexes.AddIndexDef();
    pk->SetName("PK_" + name);
    pk->Primary = pk->Unique = true;
    pk->SetColumnCount(static_cast<std::int32_t>(key.size()));
    for (std::size_t i = 0; i < key.size(); ++i) pk->GetColumn(static_cast<std::int32_t>(i)).Name = key[i];
    TKRBConstraintDefs constraints;
    AddKeyConstraint(constraints, *pk);
    if (extra != nullptr)
      for (std::int32_t i = 0; i < extra->GetCount(); ++i) {
        TKRBConstraintDefForeignKey* fk = constraints.AddForeignKey();
        fk->Assign(*extra->GetConstraintDef(i));
      }
    auto c = CreateAndOpen(*session, name, defs, indexes, constraints);
    c->Exclusive = true;
    return c;
  }

  static std::unique_ptr<TKRBConstraintDefForeignKey> Key(const std::string& name, const std::string& parent,
                                         std::vector<std::string> columns, std::uint8_t on_delete,
                                         std::uint8_t on_update, std::uint8_t match = 0) {
    auto fk = std::make_unique<TKRBConstraintDefForeignKey>();
    fk->SetName(name);
    fk->Name1 = parent;
    for (const auto& c : columns) fk->Columns.push_back({c, -1});
    fk->OnDelete = on_delete;
    fk->OnUpdate = on_update;
    fk->MatchType = match;
    return fk;
  }

  // Inserts (field, value) pairs, -1 meaning null; returns the status.
  static int Insert(TKRBLocalCursor& c, std::vector<std::pair<std::string, int>> values) {
    c.StartNewRecord();
    for (const auto& [f, v] : values) {
      if (v < 0) c.SetFieldNull(f);
      else c.SetField(f, *Int(v));
    }
    c.PostRecord(true);
    return c.Status;
  }

  static bool Seek(TKRBLocalCursor& c, int id) {
    auto key = Int(id);
    return c.Locate({"ID"}, {key.get()}, {});
  }

  // "id:value" of every row, value -1 for null.
  static std::vector<std::string> Rows(TKRBLocalCursor& c, const std::string& field) {
    std::vector<std::string> rows;
    c.SetBOF();
    while (c.GetRecord(grmNext) == grrRead) {
      TKRBVariant id(bftInteger), v(bftInteger);
      c.GetField("ID", id);
      c.GetField(field, v);
      rows.push_back(std::to_string(id.AsInteger()) + ":" + (v.IsNull() ? "-1" : std::to_string(v.AsInteger())));
    }
    return rows;
  }

  void RenameTable(const std::string& from, const std::string& to) {
    TKRBLocalCursor renamer;
    renamer.Session = session.get();
    renamer.InMemory = true;
    renamer.TableName = from;
    renamer.RenameTable(to);
  }

  std::unique_ptr<TKRBLocalSession> session;
};

TEST_F(ForeignKeyTest, MatchKindsDecideWhichRowsNeedAParent) {
  auto parent = Table("P", {"B"}, {"ID", "B"});
  ASSERT_EQ(Insert(*parent, {{"ID", 1}, {"B", 1}}), 0);
  struct Case {
    std::uint8_t match;
    int a, b;  // -1 null
    bool accepted;
  };
  const Case cases[] = {
      {0, -1, -1, true}, {0, 1, -1, true}, {0, 7, -1, true}, {0, 1, 1, true}, {0, 1, 2, false},
      {1, -1, -1, true}, {1, 1, -1, false}, {1, 1, 1, true}, {1, 2, 2, false},
      {2, -1, -1, true}, {2, 1, -1, true},  {2, 7, -1, false}, {2, 1, 1, true}, {2, 1, 2, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "C" + std::to_string(n++);
    auto child = Table(name, {"A", "B"});
    child->AddForeignKey(*Key("FK_" + name, "P", {"A", "B"}, 0, 0, c.match));
    const int status = Insert(*child, {{"ID", 1}, {"A", c.a}, {"B", c.b}});
    EXPECT_EQ(status == 0, c.accepted) << "match " << int(c.match) << " a " << c.a << " b " << c.b << " "
                                       << child->LastError;
    if (status != 0) {
      EXPECT_NE(child->LastError.find("11420"), std::string::npos) << child->LastError;
    }
  }
}

TEST_F(ForeignKeyTest, EveryRuleOnDeleteAndUpdate) {
  struct Case {
    std::uint8_t rule;
    bool update;
    bool parent_changed;
    std::vector<std::string> children;
  };
  const Case cases[] = {
      {frNoAction, false, false, {"10:1", "11:1", "12:2"}},
      {frNoAction, true, false, {"10:1", "11:1", "12:2"}},
      {frCascade, false, true, {"12:2"}},
      {frCascade, true, true, {"10:5", "11:5", "12:2"}},
      {frSetNull, false, true, {"10:-1", "11:-1", "12:2"}},
      {frSetNull, true, true, {"10:-1", "11:-1", "12:2"}},
      {frSetDefault, false, true, {"10:2", "11:2", "12:2"}},
      {frSetDefault, true, true, {"10:2", "11:2", "12:2"}},
      {frNoRule, false, true, {"10:1", "11:1", "12:2"}},
      {frNoRule, true, true, {"10:1", "11:1", "12:2"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string p = "P" + std::to_string(n), ch = "C" + std::to_string(n);
    ++n;
    auto parent = Table(p, {"X"});
    for (int id : {1, 2}) ASSERT_EQ(Insert(*parent, {{"ID", id}}), 0);
    TKRBConstraintDefs fks;
    fks.AddForeignKey()->Assign(*Key("FK_" + ch, p, {"PID"}, c.rule, c.rule));
    auto child = Table(ch, {"PID"}, {"ID"}, &fks, 2);
    for (auto [id, pid] : {std::pair{10, 1}, {11, 1}, {12, 2}}) ASSERT_EQ(Insert(*child, {{"ID", id}, {"PID", pid}}), 0);
    ASSERT_TRUE(Seek(*parent, 1));
    if (c.update) {
      parent->BeginEdit();
      parent->SetField("ID", *Int(5));
      parent->PostRecord(false);
    } else {
      parent->DeleteRecord();
    }
    EXPECT_EQ(parent->Status == 0, c.parent_changed) << "rule " << int(c.rule) << " " << parent->LastError;
    if (!c.parent_changed) {
      EXPECT_NE(parent->LastError.find(c.update ? "11454" : "11455"), std::string::npos) << parent->LastError;
    }
    EXPECT_EQ(Rows(*child, "PID"), c.children) << "rule " << int(c.rule) << (c.update ? " update" : " delete");
  }
}

TEST_F(ForeignKeyTest, UpdatingAParentWithoutChangingItsKeyRunsNoAction) {
  auto parent = Table("P", {"X"});
  ASSERT_EQ(Insert(*parent, {{"ID", 1}, {"X", 1}}), 0);
  TKRBConstraintDefs fks;
  fks.AddForeignKey()->Assign(*Key("FK_C", "P", {"PID"}, frNoAction, frNoAction));
  auto child = Table("C", {"PID"}, {"ID"}, &fks);
  ASSERT_EQ(Insert(*child, {{"ID", 1}, {"PID", 1}}), 0);
  ASSERT_TRUE(Seek(*parent, 1));
  parent->BeginEdit();
  parent->SetField("X", *Int(2));
  parent->PostRecord(false);
  EXPECT_EQ(parent->Status, 0) << parent->LastError;
}

TEST_F(ForeignKeyTest, AChangedRowIsLookedUpInItsParentOnlyWhenItsKeyColumnsChange) {
  // Row 10's parent goes without a look at its children (rule 4): a change that leaves its key
  // as it was is written all the same; one that changes the key needs the new parent.
  auto parent = Table("P", {"X"});
  for (int id : {1, 2}) ASSERT_EQ(Insert(*parent, {{"ID", id}}), 0);
  TKRBConstraintDefs fks;
  fks.AddForeignKey()->Assign(*Key("FK_C", "P", {"PID"}, frNoRule, frNoAction));
  auto child = Table("C", {"PID", "X"}, {"ID"}, &fks);
  for (auto [id, pid] : {std::pair{10, 1}, {11, 2}}) ASSERT_EQ(Insert(*child, {{"ID", id}, {"PID", pid}}), 0);
  ASSERT_TRUE(Seek(*parent, 1));
  parent->DeleteRecord();
  ASSERT_EQ(parent->Status, 0) << parent->LastError;
  struct Case {
    int row;
    const char* field;
    int value;  // -1 null
    bool accepted;
  };
  const Case cases[] = {
      {10, "X", 5, true},     {10, "PID", 1, true},  {11, "PID", 1, false}, {10, "PID", 3, false},
      {11, "PID", -1, true},  {11, "PID", 2, true},  {10, "PID", 2, true},  {10, "PID", 1, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Seek(*child, c.row));
    child->BeginEdit();
    if (c.value < 0) child->SetFieldNull(c.field);
    else child->SetField(c.field, *Int(c.value));
    child->PostRecord(false);
    EXPECT_EQ(child->Status == 0, c.accepted) << c.row << " " << c.field << " " << c.value << " " << child->LastError;
    if (child->Status != 0) {
      EXPECT_NE(child->LastError.find("11420"), std::string::npos) << child->LastError;
      child->CancelEdit(false);
    }
  }
  EXPECT_EQ(Rows(*child, "PID"), (std::vector<std::string>{"10:2", "11:2"}));
}

TEST_F(ForeignKeyTest, AWritesKeptCheckFindsTheParentAsItIsAtEachRow) {
  // One scope for several writes, as a statement's runs have it: its check of the parent is
  // prepared at the first row and must see every parent written or deleted since.
  auto parent = Table("P", {"X"});
  for (int id : {1, 2}) ASSERT_EQ(Insert(*parent, {{"ID", id}}), 0);
  TKRBConstraintDefs fks;
  fks.AddForeignKey()->Assign(*Key("FK_C", "P", {"PID"}, frNoAction, frNoAction));
  auto child = Table("C", {"PID"}, {"ID"}, &fks);
  const TKRBKeyLinkCursors::Scope statement(session.get());
  EXPECT_EQ(Insert(*child, {{"ID", 10}, {"PID", 1}}), 0) << child->LastError;
  ASSERT_TRUE(Seek(*parent, 2));
  parent->DeleteRecord();
  ASSERT_EQ(parent->Status, 0) << parent->LastError;
  EXPECT_EQ(Insert(*child, {{"ID", 11}, {"PID", 2}}), -8);
  ASSERT_EQ(Insert(*parent, {{"ID", 3}}), 0);
  EXPECT_EQ(Insert(*child, {{"ID", 12}, {"PID", 3}}), 0) << child->LastError;
  ASSERT_TRUE(Seek(*child, 12));
  child->BeginEdit();
  child->SetField("PID", *Int(2));
  child->PostRecord(false);
  EXPECT_NE(child->Status, 0);
  child->CancelEdit(false);
  EXPECT_EQ(Rows(*child, "PID"), (std::vector<std::string>{"10:1", "12:3"}));
}

TEST_F(ForeignKeyTest, CascadeChainsFollowEachTablesOwnRule) {
  auto clubs = Table("CLUBS", {"X"});
  TKRBConstraintDefs member_keys;
  member_keys.AddForeignKey()->Assign(*Key("FK_MEMBER_CLUB", "CLUBS", {"CLUB"}, frCascade, frCascade));
  auto members = Table("MEMBERS", {"CLUB"}, {"ID"}, &member_keys);
  TKRBConstraintDefs animal_keys;
  animal_keys.AddForeignKey()->Assign(*Key("FK_ANIMAL_OWNER", "MEMBERS", {"OWNER"}, frCascade, frCascade));
  auto animals = Table("ANIMALS", {"OWNER"}, {"ID"}, &animal_keys);
  for (int c : {1, 2}) ASSERT_EQ(Insert(*clubs, {{"ID", c}}), 0);
  for (auto [m, c] : {std::pair{10, 1}, {11, 1}, {20, 2}}) ASSERT_EQ(Insert(*members, {{"ID", m}, {"CLUB", c}}), 0);
  for (auto [a, o] : {std::pair{100, 10}, {101, 11}, {102, 11}, {200, 20}})
    ASSERT_EQ(Insert(*animals, {{"ID", a}, {"OWNER", o}}), 0);
  // Renumbering a club carries its members along; their animals keep their owners.
  ASSERT_TRUE(Seek(*clubs, 1));
  clubs->BeginEdit();
  clubs->SetField("ID", *Int(3));
  clubs->PostRecord(false);
  ASSERT_EQ(clubs->Status, 0) << clubs->LastError;
  EXPECT_EQ(Rows(*members, "CLUB"), (std::vector<std::string>{"10:3", "11:3", "20:2"}));
  // Deleting the club deletes its members and, through them, their animals.
  ASSERT_TRUE(Seek(*clubs, 3));
  clubs->DeleteRecord();
  ASSERT_EQ(clubs->Status, 0) << clubs->LastError;
  EXPECT_EQ(Rows(*members, "CLUB"), (std::vector<std::string>{"20:2"}));
  EXPECT_EQ(Rows(*animals, "OWNER"), (std::vector<std::string>{"200:20"}));
  // A child without a parent is refused.
  EXPECT_EQ(Insert(*animals, {{"ID", 300}, {"OWNER", 99}}), -8);
  // Renaming a linked table carries the new name into its links.
  members->RenameTable("MITGLIEDER");
  members = OpenCursor(*session, "MITGLIEDER");
  EXPECT_EQ(Insert(*animals, {{"ID", 301}, {"OWNER", 20}}), 0) << animals->LastError;
  EXPECT_EQ(Insert(*animals, {{"ID", 302}, {"OWNER", 99}}), -8);
  ASSERT_TRUE(Seek(*clubs, 2));
  clubs->DeleteRecord();
  ASSERT_EQ(clubs->Status, 0) << clubs->LastError;
  EXPECT_TRUE(Rows(*animals, "OWNER").empty());
}

TEST_F(ForeignKeyTest, AddingAKeyChecksExistingRowsAndDroppingEitherSideRemovesBoth) {
  auto parent = Table("P", {"X"});
  ASSERT_EQ(Insert(*parent, {{"ID", 1}}), 0);
  auto child = Table("C", {"PID"});
  ASSERT_EQ(Insert(*child, {{"ID", 1}, {"PID", 1}}), 0);
  ASSERT_EQ(Insert(*child, {{"ID", 2}, {"PID", 9}}), 0);
  auto fk = Key("FK_C_P", "P", {"PID"}, frNoAction, frNoAction);
  EXPECT_ENGINE_ERROR(child->AddForeignKey(*fk), 11586);
  EXPECT_FALSE(child->Table()->ConstraintDefs().HasForeignKey);
  EXPECT_FALSE(parent->Table()->ConstraintDefs().HasAction);
  ASSERT_TRUE(Seek(*child, 2));
  child->DeleteRecord();
  child->AddForeignKey(*fk);
  EXPECT_TRUE(parent->Table()->ConstraintDefs().HasAction);
  // The referenced primary key cannot go while it is referenced, unless forced.
  EXPECT_ENGINE_ERROR(parent->DropConstraint("PK_P", false, false), 11483);
  // Dropping the action on the parent's side removes the child's key too.
  parent->DropConstraint("FK_C_P_Action", false, false);
  EXPECT_FALSE(child->Table()->ConstraintDefs().HasForeignKey);
  EXPECT_FALSE(parent->Table()->ConstraintDefs().HasAction);
  child->AddForeignKey(*fk);
  child->DropConstraint("FK_C_P", false, false);
  EXPECT_FALSE(parent->Table()->ConstraintDefs().HasAction);
  child->AddForeignKey(*fk);
  parent->DropConstraint("PK_P", true, false);
  EXPECT_FALSE(child->Table()->ConstraintDefs().HasForeignKey);
  EXPECT_EQ(parent->Table()->IndexDefs().GetCount(), 0);
  // Without a key the child takes any value.
  EXPECT_EQ(Insert(*child, {{"ID", 3}, {"PID", 42}}), 0);
}

TEST_F(ForeignKeyTest, ATableThatReferencesItself) {
  TKRBConstraintDefs fks;
  fks.AddForeignKey()->Assign(*Key("FK_SELF", "TREE", {"UP"}, frCascade, frCascade));
  auto tree = Table("TREE", {"UP"}, {"ID"}, &fks);
  ASSERT_EQ(Insert(*tree, {{"ID", 1}, {"UP", -1}}), 0);
  ASSERT_EQ(Insert(*tree, {{"ID", 2}, {"UP", 1}}), 0);
  ASSERT_EQ(Insert(*tree, {{"ID", 3}, {"UP", 2}}), 0);
  EXPECT_EQ(Insert(*tree, {{"ID", 4}, {"UP", 9}}), -8);
  ASSERT_TRUE(Seek(*tree, 1));
  tree->DeleteRecord();
  ASSERT_EQ(tree->Status, 0) << tree->LastError;
  EXPECT_TRUE(Rows(*tree, "UP").empty());
}

// A restructure gives a foreign key a temporary name while the old key still exists; renaming
// the table it references takes the prefix off both sides of the link.
TEST_F(ForeignKeyTest, RenamingTheReferencedTableStripsTheTemporaryPrefix) {
  auto parent = Table("P", {"X"});
  ASSERT_EQ(Insert(*parent, {{"ID", 1}}), 0);
  auto child = Table("C", {"PID", "QID"});
  child->AddForeignKey(*Key("KRBFKTNP_FK_C_P", "P", {"PID"}, frNoAction, frNoAction));
  child->AddForeignKey(*Key("krbfktnp_FK_SAME", "P", {"QID"}, frNoAction, frNoAction));
  child->AddForeignKey(*Key("FK_SAME", "P", {"QID"}, frNoAction, frNoAction));
  parent->CloseTable();
  child->CloseTable();
  RenameTable("P", "P2");
  child->OpenTable(nullptr, nullptr, nullptr);
  parent->TableName = "P2";
  parent->OpenTable(nullptr, nullptr, nullptr);
  TKRBConstraintDefs& keys = child->Table()->ConstraintDefs();
  ASSERT_GE(keys.IndexOfName("FK_C_P"), 0);
  const auto* fk = static_cast<const TKRBConstraintDefForeignKey*>(keys.GetConstraintDef(keys.IndexOfName("FK_C_P")));
  EXPECT_EQ(fk->Name1, "P2");
  EXPECT_EQ(fk->Name2, "FK_C_P_Action");
  const auto* action = static_cast<const TKRBConstraintDefForeignKeyAction*>(
      parent->Table()->ConstraintDefs().GetConstraintDef(parent->Table()->ConstraintDefs().IndexOfName("FK_C_P_Action")));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->Name2, "FK_C_P");
  // The plain name is taken: the temporary name stays, so two keys never share a name.
  EXPECT_GE(keys.IndexOfName("krbfktnp_FK_SAME"), 0);
  EXPECT_GE(keys.IndexOfName("FK_SAME"), 0);
  // The link still holds under its plain name.
  EXPECT_EQ(Insert(*child, {{"ID", 1}, {"PID", 7}}), -8);
  EXPECT_EQ(Insert(*child, {{"ID", 1}, {"PID", 1}}), 0);
}

TEST_F(ForeignKeyTest, ATemporaryNameOfThePrefixAloneIsRefused) {
  auto parent = Table("P", {"X"});
  auto child = Table("C", {"PID"});
  child->AddForeignKey(*Key("KRBFKTNP_", "P", {"PID"}, frNoAction, frNoAction));
  parent->CloseTable();
  child->CloseTable();
  EXPECT_ENGINE_ERROR(RenameTable("P", "P2"), 11585);
}

// A child written on one thread while its parent table is written on another: the check of the
// child's parent and the parent's look at its children take the two tables' locks in opposite
// directions, so both must come in one order. A deadlock leaves the threads stuck; the watchdog
// then ends the program with a message instead of hanging the run.
TEST_F(ForeignKeyTest, ChildAndParentWrittenOnTwoThreadsFinish) {
  auto parent = Table("P", {"X"});
  for (int id : {1, 2}) ASSERT_EQ(Insert(*parent, {{"ID", id}}), 0);
  TKRBConstraintDefs fks;
  fks.AddForeignKey()->Assign(*Key("FK_C", "P", {"PID"}, frNoAction, frNoAction));
  auto child = Table("C", {"PID"}, {"ID"}, &fks);
  parent->Exclusive = child->Exclusive = false;
  auto other = MemorySession(session->DatabaseName);
  auto other_parent = OpenCursor(*other, "P");
  constexpr int kRounds = 2000;
  std::atomic<int> finished{0};
  std::thread children([&] {
    // A child of parent 1 comes and goes.
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_EQ(Insert(*child, {{"ID", 10}, {"PID", 1}}), 0) << child->LastError;
      ASSERT_TRUE(Seek(*child, 10));
      child->DeleteRecord();
    }
    ++finished;
  });
  std::thread parents([&] {
    // Parent 2 has no children: each delete looks at the child table and succeeds.
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_TRUE(Seek(*other_parent, 2));
      other_parent->DeleteRecord();
      EXPECT_EQ(other_parent->Status, 0) << other_parent->LastError;
      EXPECT_EQ(Insert(*other_parent, {{"ID", 2}}), 0) << other_parent->LastError;
    }
    ++finished;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (finished < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (finished < 2) {
    std::fprintf(stderr, "ChildAndParentWrittenOnTwoThreadsFinish: the writers deadlocked\n");
    std::abort();
  }
  children.join();
  parents.join();
  EXPECT_EQ(Rows(*parent, "X").size(), 2u);
  EXPECT_TRUE(Rows(*child, "PID").empty());
}

TEST_F(ForeignKeyTest, EachNestedHoldOfTheDataLockGoesBackToTheLockItTook) {
  // A table linked by a key holds its database's key lock, another its own: held more deeply
  // than the holds are noted in bits, each is given back to its own, and another thread then
  // writes both tables.
  auto parent = Table("P", {"X"});
  TKRBConstraintDefs fks;
  fks.AddForeignKey()->Assign(*Key("FK_C", "P", {"PID"}, frNoAction, frNoAction));
  auto child = Table("C", {"PID"}, {"ID"}, &fks);
  auto plain = Table("U", {"X"});
  constexpr int kDepth = 70;
  for (TKRBLocalCursor* c : {parent.get(), plain.get()}) {
    TKRBTableData& data = *c->Table();
    for (int i = 0; i < kDepth; ++i) data.LockData(true);
    for (int i = 0; i < kDepth; ++i) data.UnlockData();
  }
  parent->Exclusive = plain->Exclusive = false;
  auto other = MemorySession(session->DatabaseName);
  auto other_parent = OpenCursor(*other, "P");
  auto other_plain = OpenCursor(*other, "U");
  std::atomic<bool> finished{false};
  std::thread writer([&] {
    EXPECT_EQ(Insert(*other_parent, {{"ID", 1}}), 0) << other_parent->LastError;
    EXPECT_EQ(Insert(*other_plain, {{"ID", 1}}), 0) << other_plain->LastError;
    finished = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!finished && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!finished) {
    std::fprintf(stderr, "EachNestedHoldOfTheDataLockGoesBackToTheLockItTook: a lock stayed held\n");
    std::abort();
  }
  writer.join();
  EXPECT_EQ(Rows(*parent, "X").size(), 1u);
  EXPECT_EQ(Rows(*plain, "X").size(), 1u);
}

TEST_F(ForeignKeyTest, AHoldTakenAfterAWriteBeganRefusesItsKeyCheckAtOnce) {
  // A write that began while no name was held opened no linked table ahead; a hold of the
  // parent taken then keeps its key check from opening the parent. Under the data lock the
  // linked tables share, the check does not wait for the hold (whose holder may wait for a
  // cursor whose close needs that lock): it is refused at once, and the row is not written.
  auto parent = Table("P", {"X"});
  TKRBConstraintDefs fks;
  fks.AddForeignKey()->Assign(*Key("FK_C", "P", {"PID"}, frNoAction, frNoAction));
  auto child = Table("C", {"PID"}, {"ID"}, &fks);
  ASSERT_EQ(Insert(*parent, {{"ID", 1}}), 0) << parent->LastError;
  parent->Exclusive = child->Exclusive = false;
  auto other = MemorySession(session->DatabaseName);
  other->LockRetryCount = 60000;  // ten minutes
  other->LockDelay = 10;
  auto other_child = OpenCursor(*other, "C");
  std::atomic<bool> finished{false};
  int status = 0;
  std::thread writer([&] {
    const TKRBLinkedTablesAhead begun(*other_child);
    const TKRBTableHold hold(parent->Table()->Database, "P", session.get());
    status = Insert(*other_child, {{"ID", 1}, {"PID", 1}});
    finished = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!finished && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!finished) {
    std::fprintf(stderr, "AHoldTakenAfterAWriteBeganRefusesItsKeyCheckAtOnce: the key check waited for the hold\n");
    std::abort();
  }
  writer.join();
  EXPECT_NE(status, 0);
  EXPECT_NE(other_child->LastError.find("cannot lock table"), std::string::npos) << other_child->LastError;
  EXPECT_TRUE(Rows(*child, "PID").empty());
  // Once the hold is gone the same write goes through.
  EXPECT_EQ(Insert(*other_child, {{"ID", 1}, {"PID", 1}}), 0) << other_child->LastError;
}

TEST_F(ForeignKeyTest, AConcurrentCreateOfATakenNameNeverKeepsARunOfKeyChecksWaitingUnderTheDataLock) {
  // A run of inserts into a child holds the data lock the linked tables share from row to row;
  // it began while some name was held, so its parent is open ahead. Meanwhile a CREATE of the
  // parent's name (whose key names a table of another link) holds that name and waits for a
  // cursor on that table, whose session is closing it and waits for the data lock. The run's
  // next key check must not wait out its lock wait for the name under that lock.
  auto parent = Table("P", {"X"});
  ASSERT_EQ(Insert(*parent, {{"ID", 1}}), 0) << parent->LastError;
  TKRBConstraintDefs fks;
  fks.AddForeignKey()->Assign(*Key("FK_C", "P", {"PID"}, frNoAction, frNoAction));
  auto child = Table("C", {"PID"}, {"ID"}, &fks);
  // Two tables linked apart from those: their cursors' closes take the same lock.
  auto apart = Table("E", {"X"});
  TKRBConstraintDefs apart_fks;
  apart_fks.AddForeignKey()->Assign(*Key("FK_F", "E", {"EID"}, frNoAction, frNoAction));
  auto apart_child = Table("F", {"EID"}, {"ID"}, &apart_fks);
  for (auto* c : {parent.get(), child.get(), apart.get(), apart_child.get()}) c->CloseTable();
  TKRBDatabaseData* db = FindDatabaseData(true, false, session->DatabaseName, u"");
  ASSERT_NE(db, nullptr);
  auto altering = MemorySession(session->DatabaseName);
  const TKRBTableHold unrelated(db, "ELSEWHERE", altering.get());
  auto writer = MemorySession(session->DatabaseName);
  auto creator = MemorySession(session->DatabaseName);
  auto reader = MemorySession(session->DatabaseName);
  for (TKRBLocalSession* s : {writer.get(), creator.get(), reader.get()}) {
    s->LockRetryCount = 500;  // five seconds
    s->LockDelay = 10;
  }
  auto writer_child = OpenCursor(*writer, "C");
  auto reader_apart = OpenCursor(*reader, "E");
  std::atomic<int> stage{0};
  int first = -1, next = -1;
  std::chrono::steady_clock::duration next_took{};
  std::thread writing([&] {
    TKRBMemoryPostRun run(*writer_child);
    first = Insert(*writer_child, {{"ID", 1}, {"PID", 1}});
    stage = 1;
    while (stage < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    next = Insert(*writer_child, {{"ID", 2}, {"PID", 1}});
    next_took = std::chrono::steady_clock::now() - start;
  });
  while (stage < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int created = -1;
  std::thread creating([&] {
    TKRBFieldDefs defs;
    AddField(defs, "ID", aftInteger);
    AddField(defs, "PID", aftInteger);
    TKRBIndexDefs indexes;
    TKRBConstraintDefs constraints;
    AddKeyConstraint(constraints, *AddIndex(indexes, "PK_P2", {"ID"}, true));
    constraints.AddForeignKey()->Assign(*Key("FK_P2", "E", {"PID"}, frNoAction, frNoAction));
    TKRBLocalCursor c;
    c.Session = creator.get();
    c.InMemory = true;
    c.TableName = "P";
    created = kwtest::EngineErrorCode([&] { c.CreateNewTable(defs, indexes, constraints); });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::thread closing([&] { reader_apart->CloseTable(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stage = 2;
  writing.join();
  creating.join();
  closing.join();
  EXPECT_EQ(first, 0) << writer_child->LastError;
  EXPECT_LT(next_took, std::chrono::seconds(2)) << "the key check waited under the data lock";
  EXPECT_EQ(next, 0) << writer_child->LastError;
  EXPECT_EQ(created, 30394);
}

}  // namespace
}  // namespace krb

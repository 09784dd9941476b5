// A database file with its shared database object for table-level tests: sessions, cursors,
// the ANIMALS table, and a way for a forked child to work on the file as another program would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/disk/disk_table.h"
#include "engine/disk/disk_test_util.h"
#include "engine/storage/local_session.h"
#include "engine/storage/table_test_support.h"

namespace krb::disktest {

class DiskTableFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    file = dir.File("show.vlt");
    InitializeDatabaseDataList();
    SetUpDatabaseObject();
    TKRBLocalSession creator;
    Configure(creator);
    db->CreateDatabase(&creator);
  }
  // A fresh database object, as a process that has not seen the file yet has.
  void SetUpDatabaseObject() {
    db = std::make_unique<TKRBDiskDatabaseData>();
    db->DatabaseName = "SHOW";
    db->DatabaseFileName = std::u16string(file.begin(), file.end());
    auto& list = DatabaseDataList();
    std::lock_guard<std::recursive_mutex> guard(list.Mutex);
    list.Items.push_back(db.get());
  }
  void DropDatabaseObject() {
    cursors.clear();
    sessions.clear();
    auto& list = DatabaseDataList();
    std::lock_guard<std::recursive_mutex> guard(list.Mutex);
    list.Items.erase(std::remove(list.Items.begin(), list.Items.end(), db.get()), list.Items.end());
    db.reset();
  }
  void TearDown() override { DropDatabaseObject(); }

  // In a forked child: the parent's objects are left alone (closing them would touch the
  // parent's locks) and the child gets a database object of its own.
  void BecomeAnotherProcess() {
    TKRBDiskDatabaseData* inherited = db.release();
    {
      auto& list = DatabaseDataList();
      list.Items.erase(std::remove(list.Items.begin(), list.Items.end(), inherited), list.Items.end());
    }
    for (auto& c : cursors) (void)c.release();
    for (auto& p : sessions) (void)p.release();
    cursors.clear();
    sessions.clear();
    SetUpDatabaseObject();
  }

  void Configure(TKRBLocalSession& s) {
    s.DatabaseName = "SHOW";
    s.DatabaseFileName = file;
    s.DatabaseFileNameWide = std::u16string(file.begin(), file.end());
    s.LockRetryCount = lock_retry_count;
    s.LockDelay = 1;
    s.Options = {4096, 8, 367, 4};
  }

  TKRBLocalSession& Connect() {
    auto s = std::make_unique<TKRBLocalSession>();
    Configure(*s);
    s->SetConnected(true);
    std::lock_guard<std::mutex> guard(objects_mutex_);
    sessions.push_back(std::move(s));
    return *sessions.back();
  }

  TKRBLocalCursor& Open(TKRBLocalSession& s, const std::string& table, bool exclusive = false) {
    auto c = std::make_unique<TKRBLocalCursor>();
    c->Session = &s;
    c->TableName = table;
    c->Exclusive = exclusive;
    c->OpenTable(nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> guard(objects_mutex_);
    cursors.push_back(std::move(c));
    return *cursors.back();
  }

  void Close(TKRBLocalCursor& c) {
    c.CloseTable();
    std::lock_guard<std::mutex> guard(objects_mutex_);
    cursors.erase(std::remove_if(cursors.begin(), cursors.end(), [&](auto& p) { return p.get() == &c; }),
                  cursors.end());
  }

  // ANIMALS: ID integer primary key, NAME varchar(20) with a unique index, NOTE memo.
  static void CreateAnimals(TKRBLocalSession& s, const std::string& name = "ANIMALS") {
    using namespace krb::testing_support;
    TKRBFieldDefs fields;
    TKRBIndexDefs indexes;
    TKRBConstraintDefs constraints;
    AddField(fields, "ID", aftInteger);
    AddField(fields, "NAME", aftVarchar, 20);
    AddField(fields, "NOTE", aftMemo)->BlobBlockSize = 64;
    TKRBIndexDef* pk = AddIndex(indexes, "PK_" + name, {"ID"}, true);
    TKRBIndexDef* ux = AddIndex(indexes, "UX_NAME", {"NAME"}, false, true);
    AddKeyConstraint(constraints, *pk);
    AddKeyConstraint(constraints, *ux);
    constraints.AddNotNull()->NameC = "NAME";
    TKRBLocalCursor creator;
    creator.Session = &s;
    creator.TableName = name;
    creator.CreateTable(fields, indexes, constraints);
  }

  static int Insert(TKRBLocalCursor& c, std::int64_t id, const std::string& name, const std::string& note = {}) {
    using namespace krb::testing_support;
    c.StartNewRecord();
    c.SetField("ID", *Int(id));
    c.SetField("NAME", *Text(name));
    if (!note.empty()) {
      TKRBStream* blob = c.OpenBlob(0, 2, 0);
      blob->Write(note.data(), static_cast<std::int64_t>(note.size()));
    }
    // A failure of the table itself reaches the caller of an insert; here it counts as refused.
    try {
      c.PostRecord(true);
    } catch (const EKRBException& e) {
      c.LastError = e.Message();
      return -1;
    }
    return c.Status;
  }

  static std::string Name(TKRBLocalCursor& c) {
    TKRBVariant v(bftString);
    c.GetField("NAME", v);
    return v.IsNull() ? "<null>" : v.AsString();
  }

  // The names of the rows in the cursor's order.
  static std::vector<std::string> Walk(TKRBLocalCursor& c) {
    std::vector<std::string> names;
    c.SetBOF();
    while (c.GetRecord(grmNext) == grrRead) names.push_back(Name(c));
    return names;
  }

  // Stands the cursor on its n-th record in physical order.
  static void Goto(TKRBLocalCursor& c, std::int64_t n) {
    c.SetRecNo(n);
    ASSERT_EQ(c.GetRecord(grmCurrent), grrRead);
  }

  std::int32_t UsedPages(TKRBLocalSession& s) { return db->GetPageCount(&s) - db->GetFreePageCount(&s); }

  // Tries of a lock, 1 ms apart; tests of refusals keep the wait short.
  std::int32_t lock_retry_count = 20;
  kwtest::ScopedTempFolder dir;
  std::string file;
  std::unique_ptr<TKRBDiskDatabaseData> db;
  std::vector<std::unique_ptr<TKRBLocalSession>> sessions;
  std::vector<std::unique_ptr<TKRBLocalCursor>> cursors;

 private:
  std::mutex objects_mutex_;
};

}  // namespace krb::disktest

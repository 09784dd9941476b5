#include "engine/disk/disk_table.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/disk/disk_table_fixture.h"
#include "engine/disk/disk_test_util.h"
#include "engine/testing/fault_injection.h"
#include "engine/disk/journal.h"
#include "engine/storage/local_session.h"
#include "engine/storage/table_test_support.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace disktest;
using namespace krb::testing_support;

// A database file with its shared database object, registered where sessions look for it.
class DiskTableTest : public DiskTableFixture {};

TEST_F(DiskTableTest, CreatedTableKeepsItsDefinitionsAndRowsAcrossReopeningTheFile) {
  {
    TKRBLocalSession& s = Connect();
    CreateAnimals(s);
    EXPECT_TRUE(s.TableExists("animals"));
    TKRBLocalCursor& c = Open(s, "ANIMALS");
    EXPECT_EQ(Insert(c, 3, "Hilde", "Brahma hen"), 0) << c.LastError;
    EXPECT_EQ(Insert(c, 1, "Erna"), 0) << c.LastError;
    EXPECT_EQ(Insert(c, 2, "Berta"), 0) << c.LastError;
    EXPECT_NE(Insert(c, 4, "Erna"), 0);  // unique name
    Close(c);
    sessions.clear();  // the last session closes the file
  }
  ASSERT_FALSE(db->IsOpen());
  TKRBLocalSession& s = Connect();
  TKRBLocalCursor& c = Open(s, "animals");
  EXPECT_EQ(c.TableName, "ANIMALS");
  EXPECT_EQ(c.FieldDefs.GetCount(), 3);
  ASSERT_EQ(c.IndexDefs.GetCount(), 2);
  EXPECT_TRUE(c.IndexDefs.GetIndexDef(0)->Primary);
  EXPECT_EQ(c.ConstraintDefs.GetCount(), 3);
  EXPECT_EQ(c.GetRecordCount(), 3);
  c.SetIndexName("UX_NAME");
  EXPECT_EQ(Walk(c), (std::vector<std::string>{"Berta", "Erna", "Hilde"}));
  c.SetIndexName("PK_ANIMALS");
  EXPECT_EQ(Walk(c), (std::vector<std::string>{"Erna", "Berta", "Hilde"}));
  ASSERT_TRUE(c.Locate({"NAME"}, {Text("Hilde").get()}, {}));
  TKRBStream* blob = c.OpenBlob(0, 2, 1);
  std::string note(static_cast<std::size_t>(blob->Size()), '\0');
  blob->Read(note.data(), blob->Size());
  EXPECT_EQ(note, "Brahma hen");
}

// A read whose S lock is not had in time (another session writes) raises the code of the
// operation that read.
TEST_F(DiskTableTest, ReadsRefusedByAWriteLockRaiseTheirOwnCodes) {
  lock_retry_count = 2;
  TKRBLocalSession& writer = Connect();
  TKRBLocalSession& reader = Connect();
  CreateAnimals(writer);
  TKRBLocalCursor& w = Open(writer, "ANIMALS");
  ASSERT_EQ(Insert(w, 1, "Ente"), 0);
  TKRBLocalCursor& r = Open(reader, "ANIMALS");
  ASSERT_TRUE(db->LockTable("ANIMALS", writer.SessionID, nullptr, ltRW));
  struct Case {
    const char* what;
    std::function<void()> read;
    int code;
  } cases[] = {
      {"GetRecord", [&] { r.GetRecord(grmNext); }, 11699},
      {"GetRecordCount", [&] { r.GetRecordCount(); }, 10589},
      {"SetRecNo", [&] { r.SetRecNo(1); }, 10591},
      {"GetRecNo", [&] { r.GetRecNo(); }, 10593},
      {"IsRecordValid", [&] { r.IsRecordValid(); }, 11281},
  };
  for (const auto& c : cases) EXPECT_EQ(kwtest::EngineErrorCode(c.read), c.code) << c.what;
}

// A cursor opened for one read holds S from its open to its close; its read brackets run under
// that S, and one still running when the cursor closes keeps the table read-locked.
TEST_F(DiskTableTest, AnOpenForOneReadAndItsReadsHoldTheTableAgainstWriters) {
  TKRBLocalSession& reader = Connect();
  CreateAnimals(reader);
  // The cursor that wrote stays open: its IS keeps no writer out.
  ASSERT_EQ(Insert(Open(reader, "ANIMALS"), 1, "Ente"), 0);
  lock_retry_count = 2;
  TKRBLocalSession& writer = Connect();
  auto write_refused = [&] {
    if (!db->LockTable("ANIMALS", writer.SessionID, nullptr, ltRW)) return true;
    db->UnlockTable("ANIMALS", writer.SessionID, nullptr);
    return false;
  };
  TKRBLocalCursor r;
  r.Session = &reader;
  r.TableName = "ANIMALS";
  r.OpenForOneRead = true;
  for (int round = 0; round < 2; ++round) {
    r.OpenTable(nullptr, nullptr, nullptr);
    ASSERT_TRUE(r.SharedOpen);
    EXPECT_TRUE(write_refused());
    r.BeginRead();
    EXPECT_TRUE(write_refused());
    r.SetBOF();
    ASSERT_EQ(r.GetRecord(grmNext), grrRead);
    EXPECT_EQ(Name(r), "Ente");
    r.EndRead();
    EXPECT_TRUE(write_refused());
    r.CloseTable();
    EXPECT_FALSE(write_refused());
  }
  // Closed in the middle of a read: the close reports it, and the read's S stays the session's
  // until its locks are removed.
  r.OpenTable(nullptr, nullptr, nullptr);
  r.BeginRead();
  EXPECT_EQ(kwtest::EngineErrorCode([&] { r.CloseTable(); }), 11246);
  EXPECT_TRUE(write_refused());
  db->UnlockTable("ANIMALS", reader.SessionID, nullptr);
  EXPECT_FALSE(write_refused());
}

TEST_F(DiskTableTest, EachCursorHasItsOwnTableObject) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& a = Open(s, "ANIMALS");
  TKRBLocalCursor& b = Open(s, "ANIMALS");
  EXPECT_NE(a.Table(), b.Table());
  Insert(a, 1, "Erna");
  EXPECT_EQ(b.GetRecordCount(), 1);
  // An exclusive open is refused while another cursor holds the table.
  TKRBLocalCursor x;
  x.Session = &s;
  x.TableName = "ANIMALS";
  x.Exclusive = true;
  TKRBLocalSession& other = Connect();
  x.Session = &other;
  EXPECT_ENGINE_ERROR(x.OpenTable(nullptr, nullptr, nullptr), 10799);
}

TEST_F(DiskTableTest, EmptyRenameAndDropWithIndexesAndConstraints) {
  TKRBLocalSession& s = Connect();
  const std::int32_t before = UsedPages(s);
  CreateAnimals(s);
  CreateAnimals(s, "BIRDS");
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  for (int i = 1; i <= 50; ++i) ASSERT_EQ(Insert(c, i, "N" + std::to_string(i), std::string(300, 'x')), 0);

  Close(c);

  TKRBLocalCursor k;
  k.Session = &s;
  k.TableName = "ANIMALS";
  k.EmptyTable();
  TKRBLocalCursor& e = Open(s, "ANIMALS");
  EXPECT_EQ(e.GetRecordCount(), 0);
  EXPECT_EQ(Insert(e, 1, "N1"), 0) << e.LastError;  // the unique index was emptied too
  Close(e);

  EXPECT_ENGINE_ERROR(k.RenameTable("BIRDS"), 11490);
  TKRBLocalCursor missing;
  missing.Session = &s;
  missing.TableName = "FISH";
  EXPECT_ENGINE_ERROR(missing.RenameTable("CATS"), 10791);
  k.RenameTable("HENS");
  EXPECT_FALSE(s.TableExists("ANIMALS"));
  TKRBLocalCursor& h = Open(s, "HENS");
  EXPECT_EQ(h.GetRecordCount(), 1);
  EXPECT_EQ(h.IndexDefs.GetCount(), 2);
  Close(h);

  k.TableName = "HENS";
  k.DeleteTable(false);
  missing.TableName = "BIRDS";
  missing.DeleteTable(false);
  EXPECT_FALSE(s.TableExists("HENS"));
  EXPECT_ENGINE_ERROR(Open(s, "HENS"), 10797);
  // Rows, BLOB items, index pages and the four internal files of both tables are gone.
  EXPECT_EQ(UsedPages(s), before);
}

// The parent of a foreign key is looked up and locked while the new table is created, and the
// key holds after the file is opened again.
TEST_F(DiskTableTest, ATableWithAForeignKeyIsCreatedAndItsKeyHoldsAfterReopening) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& animals = Open(s, "ANIMALS");
  ASSERT_EQ(Insert(animals, 1, "Hahn"), 0);
  Close(animals);
  {
    TKRBFieldDefs fields;
    TKRBIndexDefs indexes;
    TKRBConstraintDefs constraints;
    AddField(fields, "ID", aftInteger);
    AddField(fields, "ANIMAL", aftInteger);
    AddKeyConstraint(constraints, *AddIndex(indexes, "PK_ENTRIES", {"ID"}, true));
    TKRBConstraintDefForeignKey* fk = constraints.AddForeignKey();
    fk->SetName("FK_ENTRY_ANIMAL");
    fk->Name1 = "ANIMALS";
    fk->Columns.push_back({"ANIMAL", -1});
    fk->OnDelete = fk->OnUpdate = frCascade;
    TKRBLocalCursor creator;
    creator.Session = &s;
    creator.TableName = "ENTRIES";
    creator.CreateTable(fields, indexes, constraints);
  }
  // Nothing of the creation holds the parent.
  Close(Open(s, "ANIMALS", true));

  DropDatabaseObject();
  SetUpDatabaseObject();
  TKRBLocalSession& again = Connect();
  TKRBLocalCursor& entries = Open(again, "ENTRIES");
  auto insert = [&](int id, int animal) {
    entries.StartNewRecord();
    entries.SetField("ID", *Int(id));
    entries.SetField("ANIMAL", *Int(animal));
    entries.PostRecord(true);
    return entries.Status;
  };
  EXPECT_EQ(insert(1, 1), 0) << entries.LastError;
  EXPECT_NE(insert(2, 7), 0) << "no animal 7";
  EXPECT_NE(entries.LastError.find("11420"), std::string::npos) << entries.LastError;
  TKRBLocalCursor& parent = Open(again, "ANIMALS");
  parent.SetBOF();
  ASSERT_EQ(parent.GetRecord(grmNext), grrRead);
  parent.DeleteRecord();
  EXPECT_EQ(parent.Status, 0) << parent.LastError;
  EXPECT_EQ(entries.GetRecordCount(), 0) << "the cascade reached the child";
}

// A file system whose writes fail from the `fail_at`-th on (as a full disk would), raising.
class FailingWrites final : public rtl::FileEnv {
 public:
  explicit FailingWrites(std::int64_t fail_at) : fail_at_(fail_at) {}
  std::int64_t Writes() const { return writes_; }
  std::unique_ptr<rtl::FileHandle> OpenFile(const std::string& path, rtl::FileAccess access, rtl::FileShare share,
                                            rtl::FileCreation creation) override {
    return std::make_unique<Handle>(*this, rtl::DefaultFileEnv().OpenFile(path, access, share, creation));
  }
  bool FileExists(const std::string& path) override { return rtl::DefaultFileEnv().FileExists(path); }
  void RemoveFile(const std::string& path) override {
    Count();
    rtl::DefaultFileEnv().RemoveFile(path);
  }
  void SyncFolder(const std::string& folder) override { rtl::DefaultFileEnv().SyncFolder(folder); }

 private:
  void Count() {
    if (++writes_ >= fail_at_) throw rtl::EOSError("No space left on device", ENOSPC);
  }
  class Handle final : public TKRBForwardingFileHandle {
   public:
    Handle(FailingWrites& fs, std::unique_ptr<rtl::FileHandle> file)
        : TKRBForwardingFileHandle(std::move(file)), fs_(fs) {}
    void WriteAt(std::int64_t offset, const void* buffer, std::size_t count) override {
      fs_.Count();
      Base().WriteAt(offset, buffer, count);
    }
    void SetEndOfFile(std::int64_t size) override {
      fs_.Count();
      Base().SetEndOfFile(size);
    }

   private:
    FailingWrites& fs_;
  };
  std::int64_t fail_at_;
  std::int64_t writes_ = 0;
};

// A create of a referencing table failing at any write leaves the referenced table linked to it
// exactly when the new table exists: never a link to a table that is not there.
TEST_F(DiskTableTest, ACreateFailingAtAnyWriteLeavesNoLinkWithoutItsTable) {
  {
    TKRBLocalSession& s = Connect();
    CreateAnimals(s);
  }
  DropDatabaseObject();
  const std::vector<std::uint8_t> base = disktest::ReadAll(file);
  auto actions = [](TKRBLocalCursor& c) {
    int n = 0;
    const TKRBConstraintDefs& defs = c.Table()->ConstraintDefs();
    for (std::int32_t i = 0; i < defs.GetCount(); ++i) n += defs.GetConstraintDef(i)->ConstraintType == ctForeignKeyAction;
    return n;
  };
  bool completed = false;
  for (std::int64_t k = 1; !completed && k < 500; ++k) {
    std::filesystem::remove(JournalFileName(file));
    disktest::WriteAll(file, base);
    SetUpDatabaseObject();
    FailingWrites fs(k);
    db->SetPageManagerFactory(
        [&fs](const TKRBRetryParams& params) { return std::make_unique<TKRBDiskPageManager>(params, &fs); });
    try {
      TKRBLocalSession& s = Connect();
      TKRBFieldDefs fields;
      TKRBIndexDefs indexes;
      TKRBConstraintDefs constraints;
      AddField(fields, "ID", aftInteger);
      AddField(fields, "ANIMAL", aftInteger);
      TKRBConstraintDefForeignKey* fk = constraints.AddForeignKey();
      fk->SetName("FK_ENTRY_ANIMAL");
      fk->Name1 = "ANIMALS";
      fk->Columns.push_back({"ANIMAL", -1});
      TKRBLocalCursor creator;
      creator.Session = &s;
      creator.TableName = "ENTRIES";
      creator.CreateTable(fields, indexes, constraints);
      completed = true;
    } catch (const rtl::Exception&) {
    }
    DropDatabaseObject();
    SetUpDatabaseObject();
    TKRBLocalSession& again = Connect();
    const bool exists = again.TableExists("ENTRIES");
    TKRBLocalCursor& animals = Open(again, "ANIMALS");
    EXPECT_EQ(actions(animals), exists ? 1 : 0) << "failing at write " << k;
    EXPECT_TRUE(exists || !completed) << "write " << k;
    DropDatabaseObject();
  }
  EXPECT_TRUE(completed);
  SetUpDatabaseObject();  // for the fixture's tear-down
}

// Writes and structure changes that fail give their table lock and the table list back at once.
TEST_F(DiskTableTest, FailedWritesAndStructureChangesGiveTheirLocksBack) {
  TKRBLocalSession& s = Connect();
  TKRBLocalSession& other = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& a = Open(s, "ANIMALS");
  TKRBLocalCursor& b = Open(other, "ANIMALS");
  ASSERT_EQ(Insert(a, 1, "Hahn"), 0) << a.LastError;
  EXPECT_NE(Insert(a, 2, "Hahn"), 0) << "the name is taken";
  EXPECT_EQ(Insert(b, 3, "Ente"), 0) << b.LastError;

  TKRBLocalCursor renamer;
  renamer.Session = &s;
  renamer.TableName = "ANIMALS";
  EXPECT_ENGINE_ERROR(renamer.RenameTable("BIRDS"), 10150);  // the session's own cursor: refused at once
  Close(a);
  EXPECT_ENGINE_ERROR(renamer.RenameTable("BIRDS"), 10792);  // the other's cursor holds IS: no X
  Close(b);
  CreateAnimals(s, "BIRDS");
  EXPECT_ENGINE_ERROR(renamer.RenameTable("BIRDS"), 11490);  // the name is taken
  renamer.RenameTable("HENS");
  EXPECT_TRUE(other.TableExists("HENS"));
  Close(Open(other, "HENS", true));
}

// A new record is checked under the table's write lock, right before it is written: the first
// constraint it breaks is reported as -8 with the check's text, in and outside a transaction, and
// nothing of it is written. When the write lock cannot be had, a record that breaks a constraint
// still reports that rather than the lock.
TEST_F(DiskTableTest, ANewRecordReportsTheFirstConstraintItBreaksBeforeAnyLock) {
  lock_retry_count = 2;
  TKRBLocalSession& s = Connect();
  TKRBLocalSession& reader = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  Open(reader, "ANIMALS");
  ASSERT_EQ(Insert(c, 1, "Erna"), 0) << c.LastError;
  struct Case {
    std::int64_t id;
    const char* name;
    const char* code;
  };
  // Primary key before the unique name, both before NOT NULL (the order of the definitions).
  const Case broken[] = {{1, "Anna", "30319"}, {9, "Erna", "30320"}, {1, "", "30319"}, {9, "", "30026"}};
  const auto refused = [&](const Case& k) {
    EXPECT_EQ(Insert(c, k.id, k.name), kEditConstraintFailed) << k.id << k.name;
    EXPECT_NE(c.LastError.find(k.code), std::string::npos) << c.LastError;
  };
  for (const Case& k : broken) refused(k);
  s.StartTransaction();
  ASSERT_EQ(Insert(c, 2, "Anna"), 0) << c.LastError;
  for (const Case& k : {Case{2, "Berta", "30319"}, Case{3, "Anna", "30320"}}) refused(k);
  ASSERT_EQ(Insert(c, 3, "Berta"), 0) << c.LastError;
  s.Commit(true);
  EXPECT_EQ(Walk(c), (std::vector<std::string>{"Erna", "Anna", "Berta"}));
  // Another session's read holds S: no RW for the insert.
  ASSERT_TRUE(db->LockTable("ANIMALS", reader.SessionID, nullptr, ltS));
  for (const Case& k : broken) refused(k);
  EXPECT_EQ(Insert(c, 4, "Dora"), -1);
  EXPECT_NE(c.LastError.find("10533"), std::string::npos) << c.LastError;
  ASSERT_TRUE(db->UnlockTable("ANIMALS", reader.SessionID, nullptr));
  EXPECT_EQ(Insert(c, 4, "Dora"), 0) << c.LastError;
  EXPECT_EQ(c.GetRecordCount(), 4);
}

// The check under the write lock sees what another process committed since this table object
// last looked at the file.
TEST_F(DiskTableTest, ANewRecordIsCheckedAgainstAnotherProcessesCommit) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  ASSERT_EQ(Insert(c, 1, "Erna"), 0) << c.LastError;
  ChildGuard child(StartChild([&] {
    BecomeAnotherProcess();
    TKRBLocalCursor& cc = Open(Connect(), "ANIMALS");
    return Insert(cc, 2, "Anna") == 0 ? 0 : 1;
  }));
  ASSERT_EQ(child.Wait(), 0);
  for (int round = 0; round < 2; ++round) {
    // Outside a transaction, then inside one that starts after the commit.
    if (round == 1) s.StartTransaction();
    EXPECT_EQ(Insert(c, 2, "Zora"), kEditConstraintFailed);
    EXPECT_NE(c.LastError.find("30319"), std::string::npos) << c.LastError;
    EXPECT_EQ(Insert(c, 3, "Anna"), kEditConstraintFailed);
    EXPECT_NE(c.LastError.find("30320"), std::string::npos) << c.LastError;
  }
  ASSERT_EQ(Insert(c, 3, "Berta"), 0) << c.LastError;
  s.Commit(true);
  c.SetIndexName("UX_NAME");
  EXPECT_EQ(Walk(c), (std::vector<std::string>{"Anna", "Berta", "Erna"}));
}

TEST_F(DiskTableTest, TableInUseRefusesStructureChanges) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  auto* table = static_cast<TKRBDiskTableData*>(c.Table());
  EXPECT_ENGINE_ERROR(table->DeleteTable(&s, false, false), 10782);
  EXPECT_ENGINE_ERROR(table->RenameTable(c, "X"), 10789);
  EXPECT_ENGINE_ERROR(table->EmptyTable(&c, false), 10785);
}

TEST_F(DiskTableTest, FailedCreateLeavesNothingBehindAndNeverReplacesATable) {
  TKRBLocalSession& s = Connect();
  const std::int32_t before = UsedPages(s);
  TKRBFieldDefs bad;
  AddField(bad, "ID", aftInteger);
  AddField(bad, "PIC", aftBlob)->BlobBlockSize = 0;  // refused once the files exist
  TKRBIndexDefs none;
  TKRBConstraintDefs no_constraints;
  TKRBLocalCursor creator;
  creator.Session = &s;
  creator.TableName = "PICS";
  EXPECT_ENGINE_ERROR(creator.CreateTable(bad, none, no_constraints), 10421);
  EXPECT_FALSE(s.TableExists("PICS"));
  EXPECT_EQ(UsedPages(s), before);

  // A create of a listed name (one the caller did not see, as another process may have made
  // it) is refused under the table list's lock, and the table keeps its rows.
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  Insert(c, 1, "Erna");
  Close(c);
  const std::int32_t with_table = UsedPages(s);
  TKRBLocalCursor replacer;
  replacer.Session = &s;
  replacer.TableName = "ANIMALS";
  TKRBFieldDefs good;
  AddField(good, "CODE", aftInteger);
  TKRBTableData* table = db->CreateTableData(replacer);
  EXPECT_ENGINE_ERROR(table->CreateTable(replacer, good, none, no_constraints), 30394);
  EXPECT_EQ(UsedPages(s), with_table);
  TKRBLocalCursor& again = Open(s, "ANIMALS");
  EXPECT_EQ(again.GetRecordCount(), 1);
  EXPECT_EQ(again.FieldDefs.GetCount(), 3);
  Close(again);
}

TEST_F(DiskTableTest, NavigationRecordNumbersAndBookmarks) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  for (int i = 1; i <= 300; ++i) ASSERT_EQ(Insert(c, 301 - i, "N" + std::to_string(1000 + i)), 0) << c.LastError;
  EXPECT_EQ(c.GetRecordCount(), 300);
  // Physical order: insertion order.
  c.SetRecNo(150);
  ASSERT_EQ(c.GetRecord(grmCurrent), grrRead);
  EXPECT_EQ(Name(c), "N1150");
  EXPECT_EQ(c.GetRecNo(), 150);
  // Index order: by ID, the reverse.
  c.SetIndexName("PK_ANIMALS");
  c.SetRecNo(1);
  ASSERT_EQ(c.GetRecord(grmCurrent), grrRead);
  EXPECT_EQ(Name(c), "N1300");
  c.SetRecNo(300);
  ASSERT_EQ(c.GetRecord(grmCurrent), grrRead);
  EXPECT_EQ(Name(c), "N1001");
  EXPECT_EQ(c.GetRecNo(), 300);
  EXPECT_EQ(c.GetRecord(grmNext), grrEOF);

  auto* table = c.Table();
  table->SetPhysicalRecNo(c, 299);
  EXPECT_EQ(table->GetPhysicalRecNo(c), 299);
  const TKRBRecordID id = c.RecordID;
  EXPECT_EQ(table->BookmarkToRecordID(table->RecordIDToBookmark(id)).PageNo, id.PageNo);
  EXPECT_EQ(table->BookmarkToRecordID(table->RecordIDToBookmark(id)).ItemNo, id.ItemNo);
  // Far pages keep their value: the bookmark is computed in 64 bits.
  const TKRBRecordID far{0x7FFF0000, 3};
  EXPECT_GT(table->RecordIDToBookmark(far), std::int64_t{0x7FFF0000});
  EXPECT_EQ(table->BookmarkToRecordID(table->RecordIDToBookmark(far)).PageNo, far.PageNo);
  EXPECT_EQ(table->BookmarkToRecordID(table->RecordIDToBookmark(far)).ItemNo, far.ItemNo);
  EXPECT_ENGINE_ERROR(table->SetPhysicalRecNo(c, 301), 10580);

  // Deleting moves to the next record in order; the last one to the prior; the only one to BOF.
  c.SetRecNo(1);
  ASSERT_EQ(c.GetRecord(grmCurrent), grrRead);
  c.DeleteRecord();
  ASSERT_EQ(c.GetRecord(grmCurrent), grrRead);
  EXPECT_EQ(Name(c), "N1299");
  c.SetRecNo(299);
  ASSERT_EQ(c.GetRecord(grmCurrent), grrRead);
  c.DeleteRecord();
  ASSERT_EQ(c.GetRecord(grmCurrent), grrRead);
  EXPECT_EQ(Name(c), "N1002");
  EXPECT_EQ(c.GetRecordCount(), 298);
}

TEST_F(DiskTableTest, BlobSetToNullIsFreedAndUpdatesReachTheFile) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  ASSERT_EQ(Insert(c, 1, "Erna"), 0);
  const std::int32_t without = UsedPages(s);
  c.SetRecNo(1);
  c.BeginEdit();
  TKRBStream* blob = c.OpenBlob(0, 2, 0);
  const std::string big(40000, 'q');
  blob->Write(big.data(), static_cast<std::int64_t>(big.size()));
  c.PostRecord(false);
  ASSERT_EQ(c.Status, 0) << c.LastError;
  EXPECT_GT(UsedPages(s), without + 5);
  c.SetRecNo(1);
  c.BeginEdit();
  c.OpenBlob(0, 2, 0)->SetSize(0);
  c.SetField("NAME", *Text("Erna II"));
  c.PostRecord(false);
  ASSERT_EQ(c.Status, 0) << c.LastError;
  EXPECT_EQ(UsedPages(s), without);
  c.SetRecNo(1);
  EXPECT_EQ(Name(c), "Erna II");
}

TEST_F(DiskTableTest, TwoSessionsSeeEachOthersWrites) {
  TKRBLocalSession& a = Connect();
  TKRBLocalSession& b = Connect();
  CreateAnimals(a);
  TKRBLocalCursor& ca = Open(a, "ANIMALS");
  TKRBLocalCursor& cb = Open(b, "ANIMALS");
  Insert(ca, 1, "Erna");
  EXPECT_EQ(cb.GetRecordCount(), 1);
  cb.SetIndexName("UX_NAME");
  Insert(cb, 2, "Anna");
  ca.SetIndexName("UX_NAME");
  EXPECT_EQ(Walk(ca), (std::vector<std::string>{"Anna", "Erna"}));
  // The unique index is shared: the other session's key is taken.
  EXPECT_NE(Insert(ca, 3, "Anna"), 0);
}

TEST_F(DiskTableTest, AnotherProcessSeesCommittedWrites) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  Insert(c, 1, "Erna");
  Pipe to_child;
  Pipe to_parent;
  const pid_t child = StartChild([&] {
    // The child opens the file through a database object of its own, as another program would.
    BecomeAnotherProcess();
    TKRBLocalSession& cs = Connect();
    TKRBLocalCursor& cc = Open(cs, "ANIMALS");
    if (cc.GetRecordCount() != 1) return 1;
    if (Insert(cc, 2, "Anna") != 0) return 2;
    to_parent.Send('w');
    if (to_child.Receive() != 'r') return 3;
    cc.SetIndexName("UX_NAME");
    if (Walk(cc) != std::vector<std::string>{"Anna", "Berta", "Erna"}) return 4;
    return 0;
  });
  ASSERT_EQ(to_parent.Receive(), 'w');
  c.SetIndexName("UX_NAME");
  EXPECT_EQ(Walk(c), (std::vector<std::string>{"Anna", "Erna"}));
  EXPECT_EQ(Insert(c, 3, "Berta"), 0) << c.LastError;
  to_child.Send('r');
  EXPECT_EQ(WaitChild(child), 0);
}

TEST_F(DiskTableTest, FailedWriteIsTakenBackWhole) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  ASSERT_EQ(Insert(c, 1, "Erna"), 0);
  c.Table()->IndexManager->BeforeKeyChange = [](std::int32_t position) {
    if (position == 1) throw EKRBException("disk full", 99);
  };
  EXPECT_NE(Insert(c, 2, "Anna"), 0);
  c.Table()->IndexManager->BeforeKeyChange = nullptr;
  // Neither the row nor the first index's key stayed behind.
  TKRBLocalCursor& other = Open(Connect(), "ANIMALS");
  EXPECT_EQ(other.GetRecordCount(), 1);
  EXPECT_EQ(Insert(other, 2, "Anna"), 0) << other.LastError;
  other.SetIndexName("PK_ANIMALS");
  EXPECT_EQ(Walk(other), (std::vector<std::string>{"Erna", "Anna"}));
}

TEST_F(DiskTableTest, TransactionPagesStayPrivateUntilCommitAndRollbackLeavesNoTrace) {
  TKRBLocalSession& a = Connect();
  TKRBLocalSession& b = Connect();
  CreateAnimals(a);
  TKRBLocalCursor& ca = Open(a, "ANIMALS");
  TKRBLocalCursor& cb = Open(b, "ANIMALS");
  a.StartTransaction();
  EXPECT_TRUE(a.InTransaction());
  ASSERT_EQ(Insert(ca, 1, "Erna"), 0) << ca.LastError;
  ASSERT_EQ(Insert(ca, 2, "Anna"), 0) << ca.LastError;
  EXPECT_EQ(ca.GetRecordCount(), 2);
  EXPECT_EQ(cb.GetRecordCount(), 0);
  EXPECT_NE(Insert(cb, 3, "Berta"), 0);  // the transaction holds the table for writing
  a.Commit(true);
  EXPECT_FALSE(a.InTransaction());
  EXPECT_EQ(cb.GetRecordCount(), 2);

  a.StartTransaction();
  ASSERT_EQ(Insert(ca, 4, "Dora"), 0) << ca.LastError;
  ca.SetRecNo(1);
  ca.GetRecord(grmCurrent);
  ca.DeleteRecord();
  EXPECT_EQ(ca.GetRecordCount(), 2);
  a.Rollback();
  EXPECT_EQ(ca.GetRecordCount(), 2);
  EXPECT_EQ(cb.GetRecordCount(), 2);
  ca.SetIndexName("UX_NAME");
  EXPECT_EQ(Walk(ca), (std::vector<std::string>{"Anna", "Erna"}));
  EXPECT_EQ(Insert(cb, 3, "Berta"), 0) << cb.LastError;
  EXPECT_EQ(Insert(ca, 4, "Dora"), 0) << ca.LastError;  // the rolled-back key is free again
  EXPECT_ENGINE_ERROR(a.Commit(true), 10816);
}

TEST_F(DiskTableTest, FailedStartOfATransactionKeepsNoLocks) {
  TKRBLocalSession& a = Connect();
  TKRBLocalSession& b = Connect();
  CreateAnimals(a);
  Open(a, "ANIMALS");
  Open(b, "ANIMALS");
  b.StartTransaction();  // b holds IS and IRW
  EXPECT_ENGINE_ERROR(a.StartTransaction(), 10829);
  EXPECT_FALSE(a.InTransaction());
  std::vector<TKRBTableLockEntry> locks;
  db->GetSessionTableLocks(a.SessionID, locks);
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0].Counters.IS, 1);  // the cursor's own
  EXPECT_EQ(locks[0].Counters.IRW, 0);
  b.Rollback();
  a.StartTransaction();
  a.Rollback();
}

TEST_F(DiskTableTest, TransactionsNeedADatabaseFile) {
  auto memory = MemorySession(FreshName("NOFILE"));
  EXPECT_ENGINE_ERROR(memory->StartTransaction(), 10831);
  EXPECT_ENGINE_ERROR(memory->Commit(true), 10816);
}

TEST_F(DiskTableTest, AnotherProcessSeesACommitAndNeverARollback) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  Pipe to_child;
  Pipe to_parent;
  const pid_t child = StartChild([&] {
    // The child opens the file through a database object of its own, as another program would.
    BecomeAnotherProcess();
    TKRBLocalCursor& cc = Open(Connect(), "ANIMALS");
    to_parent.Send('o');
    if (to_child.Receive() != 'w') return 1;
    if (cc.GetRecordCount() != 0) return 2;  // written, not committed
    to_parent.Send('1');
    if (to_child.Receive() != 'c') return 3;
    if (cc.GetRecordCount() != 1) return 4;  // committed
    to_parent.Send('2');
    if (to_child.Receive() != 'r') return 5;
    if (cc.GetRecordCount() != 1) return 6;  // rolled back
    cc.SetBOF();
    if (cc.GetRecord(grmNext) != grrRead || Name(cc) != "Erna") return 7;
    return 0;
  });
  ASSERT_EQ(to_parent.Receive(), 'o');
  s.StartTransaction();
  ASSERT_EQ(Insert(c, 1, "Erna"), 0) << c.LastError;
  to_child.Send('w');
  ASSERT_EQ(to_parent.Receive(), '1');
  s.Commit(true);
  to_child.Send('c');
  ASSERT_EQ(to_parent.Receive(), '2');
  s.StartTransaction();
  ASSERT_EQ(Insert(c, 2, "Anna"), 0) << c.LastError;
  s.Rollback();
  to_child.Send('r');
  EXPECT_EQ(WaitChild(child), 0);
}

// ---- what a table object and the page cache keep between operations ----------------------

bool Seek(TKRBLocalCursor& c, std::int64_t id) {
  TKRBVariant key(bftInteger);
  key.SetAsInteger(static_cast<std::int32_t>(id));
  return c.Locate({"ID"}, {&key}, {});
}

// A table object loads its definitions and maps under S when its first cursor opens and keeps
// them for its first read while the file's change counter stays. Opened beside another process's
// open transaction it sees only what is committed, then that transaction's commit; opened while
// another process holds RW it waits for the write and sees it whole.
TEST_F(DiskTableTest, ATableOpenedBesideAnotherProcessesWritesSeesEachCommitWhole) {
  lock_retry_count = 5000;  // the open below waits out the child's write
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  Close(([&]() -> TKRBLocalCursor& {
    TKRBLocalCursor& first = Open(s, "ANIMALS");
    EXPECT_EQ(Insert(first, 1, "Erna"), 0) << first.LastError;
    return first;
  })());
  Pipe to_child;
  Pipe to_parent;
  ChildGuard child(StartChild([&] {
    BecomeAnotherProcess();
    TKRBLocalSession& cs = Connect();
    TKRBLocalCursor& cc = Open(cs, "ANIMALS");
    cs.StartTransaction();
    if (Insert(cc, 2, "Anna") != 0) return 1;
    to_parent.Send('w');
    if (to_child.Receive() != 'o') return 2;
    cs.Commit(true);
    to_parent.Send('c');
    if (to_child.Receive() != 'n') return 3;
    auto* table = static_cast<TKRBDiskTableData*>(cc.Table());
    if (!table->LockReadWrite(cc.GetSessionID())) return 4;
    to_parent.Send('l');
    ::usleep(30000);  // the parent's open waits meanwhile
    if (Insert(cc, 3, "Berta") != 0) return 5;
    if (!table->UnlockReadWrite(cc.GetSessionID())) return 6;
    return 0;
  }));
  ASSERT_EQ(to_parent.Receive(), 'w');
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  EXPECT_EQ(Walk(c), std::vector<std::string>{"Erna"});
  to_child.Send('o');
  ASSERT_EQ(to_parent.Receive(), 'c');
  EXPECT_EQ(Walk(c), (std::vector<std::string>{"Erna", "Anna"}));
  Close(c);
  to_child.Send('n');
  ASSERT_EQ(to_parent.Receive(), 'l');
  TKRBLocalCursor& later = Open(s, "ANIMALS");
  EXPECT_EQ(Walk(later), (std::vector<std::string>{"Erna", "Anna", "Berta"}));
  EXPECT_EQ(child.Wait(), 0);
}

int Rename(TKRBLocalCursor& c, std::int64_t id, const std::string& name) {
  if (!Seek(c, id)) return -1;
  c.BeginEdit();
  c.SetField("NAME", *Text(name));
  c.PostRecord(false);
  return c.Status;
}

std::int32_t RootOf(TKRBLocalCursor& c, const std::string& index) {
  return c.Table()->IndexManager->IndexDefs.FindByName(index)->RootPage;
}

std::int32_t MapPages(TKRBLocalCursor& c) {
  return static_cast<TKRBDiskRecordManager&>(*c.Table()->RecordManager).PageMaps().MapFile().Count();
}

// The ANIMALS table, created empty and walked by `index`, which has no root yet.
#define OPEN_EMPTY_ANIMALS(c, index)          \
  TKRBLocalSession& s = Connect();            \
  CreateAnimals(s);                           \
  TKRBLocalCursor& c = Open(s, "ANIMALS");    \
  c.SetIndexName(index);                      \
  ASSERT_TRUE(Walk(c).empty());               \
  ASSERT_EQ(RootOf(c, index), -1)

TEST_F(DiskTableTest, CachedStateFollowsCommitsOfAnotherProcess) {
  OPEN_EMPTY_ANIMALS(c, "PK_ANIMALS");
  Pipe to_child;
  Pipe to_parent;
  auto steps = [&] {
    // The child opens the file through a database object of its own, as another program would.
    BecomeAnotherProcess();
    TKRBLocalCursor& cc = Open(Connect(), "ANIMALS");
    for (auto [id, name] : {std::pair{1, "Erna"}, {2, "Anna"}, {3, "Berta"}})
      if (Insert(cc, id, name) != 0) return 1;
    to_parent.Send('1');
    if (to_child.Receive() != 'g') return 2;
    if (Rename(cc, 1, "Zora") != 0) return 3;  // the contents of pages the parent has cached
    for (std::int64_t id = 4; id < 700; ++id)
      if (Insert(cc, id, "N" + std::to_string(id)) != 0) return 4;
    // Enough pages for the table's second map page.
    const std::string note(1 << 20, 'x');
    for (std::int64_t id = 700; MapPages(cc) < 2; ++id)
      if (id > 720 || Insert(cc, id, "N" + std::to_string(id), note) != 0) return 5;
    to_parent.Send('2');
    return 0;
  };
  ChildGuard child(StartChild([&] {
    int code = 98;
    try {
      code = steps();
    } catch (...) {
    }
    if (code != 0) to_parent.Send('x');  // the parent must not wait for a step that never comes
    return code;
  }));
  ASSERT_EQ(to_parent.Receive(), '1');
  EXPECT_EQ(Walk(c), (std::vector<std::string>{"Erna", "Anna", "Berta"}));
  EXPECT_NE(RootOf(c, "PK_ANIMALS"), -1);  // the roots the child's first keys made
  ASSERT_EQ(MapPages(c), 1);
  const std::int64_t reads = db->DiskPageManager()->PageReadCount();
  to_child.Send('g');
  ASSERT_EQ(to_parent.Receive(), '2');
  ASSERT_EQ(child.Wait(), 0);
  const std::int64_t rows = c.GetRecordCount();
  EXPECT_GT(rows, 700);
  EXPECT_EQ(MapPages(c), 2);
  const std::vector<std::string> by_key = Walk(c);
  ASSERT_EQ(static_cast<std::int64_t>(by_key.size()), rows);
  EXPECT_EQ(by_key[0], "Zora");
  EXPECT_EQ(by_key[699], "N700");
  EXPECT_GT(db->DiskPageManager()->PageReadCount(), reads);
  c.SetIndexName("");
  EXPECT_EQ(static_cast<std::int64_t>(Walk(c).size()), rows);  // every row page through the maps
  EXPECT_EQ(Insert(c, 1000, "Erna"), 0) << c.LastError;           // the old name is free
}

// Another process dies in the middle of a commit to a table this process has cached. The next
// read of the table plays the dead commit's journal back before it takes a page from the file
// (its pages are then read without a look for a journal of their own), so the table reads
// wholly as before the commit or wholly as after it, through the index and through the maps.
TEST_F(DiskTableTest, ACachedTableIsReadOnlyAfterADeadCommitOfAnotherProcessIsUndone) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  constexpr std::int64_t kRows = 60;
  for (std::int64_t id = 1; id <= kRows; ++id) ASSERT_EQ(Insert(c, id, "N" + std::to_string(100 + id)), 0);
  auto names = [&](const char* index) {
    c.SetIndexName(index);
    std::vector<std::string> got = Walk(c);
    std::sort(got.begin(), got.end());
    return got;
  };
  auto all = [&](const char* prefix) {
    std::vector<std::string> want;
    for (std::int64_t id = 1; id <= kRows; ++id) want.push_back(prefix + std::to_string(100 + id));
    std::sort(want.begin(), want.end());
    return want;
  };
  ASSERT_EQ(names("UX_NAME"), all("N"));
  bool completed = false;
  int crashes = 0;
  for (std::int64_t k = 1; !completed && k < 400; ++k) {
    // The child renames every row in one transaction (N... <-> M...) and is killed at its k-th
    // write of the commit, a torn write of the database file or the journal.
    const bool to_m = names("") == all("N");
    ChildGuard child(StartChild([&] {
      BecomeAnotherProcess();
      TKRBFaultInjectionFileSystem fs;
      db->SetPageManagerFactory([&fs](const TKRBRetryParams& params) {
        auto m = std::make_unique<TKRBDiskPageManager>(params, &fs);
        return m;
      });
      TKRBLocalSession& cs = Connect();
      TKRBLocalCursor& cc = Open(cs, "ANIMALS");
      cs.StartTransaction();
      for (std::int64_t id = 1; id <= kRows; ++id)
        if (Rename(cc, id, (to_m ? "M" : "N") + std::to_string(100 + id)) != 0) return 1;
      fs.Arm(TKRBFault::kCrash, k);
      cs.Commit(true);
      return 0;
    }));
    const int code = child.Wait();
    ASSERT_TRUE(code == 0 || code == kFaultExitCode) << "write " << k << ": child ended with " << code;
    completed = code == 0;
    if (!completed) ++crashes;
    const std::vector<std::string> by_scan = names("");
    ASSERT_TRUE(by_scan == all("N") || by_scan == all("M")) << "write " << k;
    // A finished commit is there (a kill after it was durable, while pages are freed, may keep
    // it too).
    if (completed) {
      ASSERT_EQ(by_scan, all(to_m ? "M" : "N")) << "write " << k;
    }
    ASSERT_EQ(names("UX_NAME"), by_scan) << "write " << k;
    // A dead commit's journal is played back; one it cut and kept empty may stay (never hot).
    ASSERT_FALSE(HasJournalBeside(rtl::DefaultFileEnv(), file)) << "write " << k;
  }
  EXPECT_TRUE(completed);
  EXPECT_GE(crashes, 8);  // one for each write of the commit before it completes
}

TEST_F(DiskTableTest, OwnCommitsKeepTheCachedPages) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  TKRBLocalCursor& other = Open(Connect(), "ANIMALS");
  c.SetIndexName("UX_NAME");
  other.SetIndexName("UX_NAME");
  for (std::int64_t id = 1; id <= 50; ++id) ASSERT_EQ(Insert(c, id, "N" + std::to_string(100 + id)), 0);
  ASSERT_EQ(Walk(other).size(), 50u);
  const std::int64_t reads = db->DiskPageManager()->PageReadCount();
  for (std::int64_t id = 51; id <= 60; ++id) {
    ASSERT_EQ(Insert(c, id, "N" + std::to_string(100 + id)), 0);
    ASSERT_EQ(Rename(other, id - 50, "M" + std::to_string(id)), 0) << other.LastError;
    ASSERT_EQ(Walk(c).size(), static_cast<std::size_t>(id));
    ASSERT_EQ(Walk(other).size(), static_cast<std::size_t>(id));
  }
  EXPECT_EQ(db->DiskPageManager()->PageReadCount(), reads);
  EXPECT_EQ(Walk(c).front(), "M51");
}

// Record writes save the most-updated file only when an index root moved. Roots another
// process made reach this one, and this one's writes keep them (and the rows under them).
TEST_F(DiskTableTest, IndexRootsThatRecordWritesMakeReachAnotherProcess) {
  OPEN_EMPTY_ANIMALS(c, "UX_NAME");
  ChildGuard child(StartChild([&] {
    BecomeAnotherProcess();
    TKRBLocalCursor& cc = Open(Connect(), "ANIMALS");
    for (std::int64_t id = 1; id <= 800; ++id)
      if (Insert(cc, id, "M" + std::to_string(1000 + id)) != 0) return 1;
    return 0;
  }));
  ASSERT_EQ(child.Wait(), 0);
  for (std::int64_t id = 801; id <= 1200; ++id) ASSERT_EQ(Insert(c, id, "N" + std::to_string(1000 + id)), 0);
  EXPECT_NE(RootOf(c, "UX_NAME"), -1);
  std::vector<std::string> names = Walk(c);
  ASSERT_EQ(names.size(), 1200u);
  EXPECT_EQ(names.front(), "M1001");
  EXPECT_EQ(names.back(), "N2200");
  ChildGuard reader(StartChild([&] {
    BecomeAnotherProcess();
    TKRBLocalCursor& cc = Open(Connect(), "ANIMALS");
    cc.SetIndexName("UX_NAME");
    const std::vector<std::string> seen = Walk(cc);
    cc.SetIndexName("PK_ANIMALS");
    return seen.size() == 1200u && seen.front() == "M1001" && seen.back() == "N2200" && Walk(cc).size() == 1200u
               ? 0
               : 1;
  }));
  EXPECT_EQ(reader.Wait(), 0);
}

// Two processes insert keys in turn into the same leaves of both unique indexes: a key test
// and its insert see what the other process committed in between (a place found before the
// other's commit never serves an insert), and a key the other process took is refused.
TEST_F(DiskTableTest, KeysInsertedInTurnWithAnotherProcessLandInPlace) {
  OPEN_EMPTY_ANIMALS(c, "UX_NAME");
  const auto name = [](std::int64_t n) { return "K" + std::to_string(10000 + n); };
  Pipe to_child;
  Pipe to_parent;
  ChildGuard child(StartChild([&] {
    BecomeAnotherProcess();
    TKRBLocalCursor& cc = Open(Connect(), "ANIMALS");
    for (std::int64_t n = 0; n < 600; n += 2) {
      if (to_child.Receive() != 'g') return 1;
      if (Insert(cc, n, name(n)) != 0) return 2;
      to_parent.Send('d');
    }
    return 0;
  }));
  for (std::int64_t n = 0; n < 600; n += 2) {
    to_child.Send('g');
    ASSERT_EQ(to_parent.Receive(), 'd');
    EXPECT_NE(Insert(c, 1000 + n, name(n)), 0);  // the name the other process just took
    EXPECT_NE(Insert(c, n, name(n + 1)), 0);     // its key too
    ASSERT_EQ(Insert(c, n + 1, name(n + 1)), 0) << c.LastError;
  }
  ASSERT_EQ(child.Wait(), 0);
  std::vector<std::string> names = Walk(c);
  ASSERT_EQ(names.size(), 600u);
  for (std::int64_t n = 0; n < 600; ++n) ASSERT_EQ(names[static_cast<std::size_t>(n)], name(n));
  c.SetIndexName("PK_ANIMALS");
  EXPECT_EQ(Walk(c), names);
}

TEST_F(DiskTableTest, CursorsOfOneSessionSeeEachOthersWritesInsideATransaction) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& a = Open(s, "ANIMALS");
  TKRBLocalCursor& b = Open(s, "ANIMALS");
  ASSERT_EQ(Insert(a, 1, "Erna"), 0);
  EXPECT_EQ(b.GetRecordCount(), 1);
  s.StartTransaction();
  ASSERT_EQ(Insert(a, 2, "Anna"), 0) << a.LastError;
  EXPECT_EQ(b.GetRecordCount(), 2);
  ASSERT_EQ(Insert(b, 3, "Berta"), 0) << b.LastError;
  EXPECT_NE(Insert(a, 4, "Berta"), 0);  // b's key is there for a
  a.SetIndexName("UX_NAME");
  EXPECT_EQ(Walk(a), (std::vector<std::string>{"Anna", "Berta", "Erna"}));
  s.Rollback();
  EXPECT_EQ(a.GetRecordCount(), 1);
  EXPECT_EQ(b.GetRecordCount(), 1);
  ASSERT_EQ(Insert(b, 3, "Berta"), 0) << b.LastError;
  EXPECT_EQ(Walk(a), (std::vector<std::string>{"Berta", "Erna"}));
}

// Dropping indexes frees their pages and changes the definitions that name them: both reach the
// file in one commit, so a crash cannot leave a definition pointing at freed pages.
TEST_F(DiskTableTest, DroppedIndexesAndTheirDefinitionsAreCommittedTogether) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  const std::int32_t before = UsedPages(s);
  TKRBDiskPageManager& pm = *db->DiskPageManager();
  auto commits = [&] { return static_cast<std::uint32_t>(pm.GetChangeCounter()) >> 16; };
  {
    TKRBLocalCursor& c = Open(s, "ANIMALS", true);
    for (int i = 1; i <= 300; ++i) ASSERT_EQ(Insert(c, i, "N" + std::to_string(i)), 0) << c.LastError;
    TKRBIndexDefs defs;
    c.AddIndex(*AddIndex(defs, "IX_NAME_ID", {"NAME", "ID"}));
    std::uint32_t start = commits();
    c.DeleteIndex("IX_NAME_ID");
    EXPECT_EQ(commits() - start, 1u);
    start = commits();
    c.DeleteAllIndexes();
    EXPECT_EQ(commits() - start, 1u);
    Close(c);
  }
  sessions.clear();
  TKRBLocalSession& again = Connect();
  TKRBLocalCursor& c = Open(again, "ANIMALS");
  EXPECT_EQ(c.IndexDefs.GetCount(), 0);
  EXPECT_EQ(c.GetRecordCount(), 300);
  Close(c);
  EXPECT_GT(UsedPages(again), before);  // the rows stay; only index pages went
}

}  // namespace
}  // namespace krb

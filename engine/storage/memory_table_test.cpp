// Memory tables through the local cursor: constraints, defaults, autoinc, BLOBs, navigation
// in physical and index order, record numbers, ranges and filters, and writes that fail
// part-way.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/name_routines.h"
#include "engine/storage/database_data.h"
#include "engine/storage/memory_engine.h"
#include "engine/storage/table_test_support.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace krb::testing_support;

// ANIMALS: ID autoinc (primary key), NAME varchar(10) not null and unique, POINTS smallint
// with default 93 (given as text) and a check of 90..97, NOTE memo.
class MemoryTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = MemorySession(FreshName("MEMTEST"));
    TKRBFieldDefs fields;
    AddField(fields, "ID", aftAutoIncInteger);
    AddField(fields, "NAME", aftVarchar, 10);
    TKRBFieldDef* points = AddField(fields, "POINTS", aftSmallInt);
    points->DefaultValue.Clear(bftString);
    points->DefaultValue.SetAsString("93");
    TKRBFieldDef* note = AddField(fields, "NOTE", aftMemo);
    note->BlobBlockSize = 64;
    TKRBIndexDefs indexes;
    TKRBIndexDef* pk = AddIndex(indexes, "PK_ANIMALS", {"ID"}, true);
    TKRBIndexDef* ux = AddIndex(indexes, "UX_NAME", {"NAME"}, false, true);
    TKRBConstraintDefs constraints;
    AddKeyConstraint(constraints, *pk);
    AddKeyConstraint(constraints, *ux);
    TKRBConstraintDefNotNull* nn = constraints.AddNotNull();
    nn->NameC = "NAME";
    TKRBConstraintDefCheck* check = constraints.AddCheck();
    check->NameC = "POINTS";
    check->MinValue.Clear(bftInteger);
    check->MinValue.SetAsInteger(90);
    check->MaxValue.Clear(bftInteger);
    check->MaxValue.SetAsInteger(97);
    cursor = CreateAndOpen(*session, "ANIMALS", fields, indexes, constraints);
  }

  // Inserts a record; returns the cursor status.
  int Insert(const std::string& name, int points = -1, const std::string& note = {}) {
    cursor->StartNewRecord();
    if (name.empty()) cursor->SetFieldNull("NAME");
    else cursor->SetField("NAME", *Text(name));
    if (points >= 0) cursor->SetField("POINTS", *Int(points));
    if (!note.empty()) {
      TKRBStream* blob = cursor->OpenBlob(0, 3, 0);
      blob->Write(note.data(), static_cast<std::int64_t>(note.size()));
    }
    cursor->PostRecord(true);
    return cursor->Status;
  }

  std::string Name() {
    TKRBVariant v(bftString);
    cursor->GetField("NAME", v);
    return v.IsNull() ? "<null>" : v.AsString();
  }
  std::int64_t Id() {
    TKRBVariant v(bftInteger);
    cursor->GetField("ID", v);
    return v.AsLargeInt();
  }

  // Names in the cursor's current order.
  std::vector<std::string> Walk() {
    std::vector<std::string> names;
    cursor->SetBOF();
    while (cursor->GetRecord(grmNext) == grrRead) names.push_back(Name());
    return names;
  }

  std::unique_ptr<TKRBLocalSession> session;
  std::unique_ptr<TKRBLocalCursor> cursor;
};

TEST_F(MemoryTableTest, InsertsNavigatesInPhysicalAndIndexOrderWithRecordNumbers) {
  for (const char* n : {"Mara", "Anton", "Zora", "Kurt"}) ASSERT_EQ(Insert(n), 0) << cursor->LastError;
  EXPECT_EQ(cursor->GetRecordCount(), 4);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"Mara", "Anton", "Zora", "Kurt"}));
  cursor->SetIndexName("UX_NAME");
  EXPECT_EQ(Walk(), (std::vector<std::string>{"Anton", "Kurt", "Mara", "Zora"}));
  cursor->SetRecNo(3);
  ASSERT_EQ(cursor->GetRecord(grmCurrent), grrRead);
  EXPECT_EQ(Name(), "Mara");
  EXPECT_EQ(cursor->GetRecNo(), 3);
  // A number beyond the count stands on the last record; below 1 on the first.
  cursor->SetRecNo(99);
  cursor->GetRecord(grmCurrent);
  EXPECT_EQ(Name(), "Zora");
  cursor->SetRecNo(0);
  cursor->GetRecord(grmCurrent);
  EXPECT_EQ(Name(), "Anton");
  cursor->SetEOF();
  ASSERT_EQ(cursor->GetRecord(grmPrior), grrRead);
  EXPECT_EQ(Name(), "Zora");
  EXPECT_EQ(cursor->GetRecord(grmNext), grrEOF);
  EXPECT_EQ(cursor->GetRecNo(), -1);
  cursor->SetIndexName("");
  cursor->SetRecNo(2);
  cursor->GetRecord(grmCurrent);
  EXPECT_EQ(Name(), "Anton");
  EXPECT_EQ(cursor->GetRecNo(), 2);
}

TEST_F(MemoryTableTest, DefaultsAreConvertedAndAutoincValuesDrawnPerSession) {
  ASSERT_EQ(Insert("Anton"), 0);
  TKRBVariant points(bftSmallInt);
  cursor->GetField("POINTS", points);
  EXPECT_EQ(points.AsInteger(), 93);
  EXPECT_EQ(Id(), 1);
  ASSERT_EQ(Insert("Berta"), 0);
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(cursor->GetLastAutoincValue(0), 2);
  auto other = MemorySession(session->DatabaseName);
  auto other_cursor = OpenCursor(*other, "ANIMALS");
  EXPECT_THROW(other_cursor->GetLastAutoincValue(0), EKRBException);
}

TEST_F(MemoryTableTest, ConstraintViolationsAreRefusedAndLeaveTheTableUnchanged) {
  ASSERT_EQ(Insert("Anton"), 0);
  struct Case {
    std::string name;
    int points;
    int code;
  };
  for (const Case& c : {Case{"Anton", -1, 30320}, Case{"", -1, 30026}, Case{"Berta", 89, 30029},
                        Case{"Berta", 98, 30030}}) {
    EXPECT_EQ(Insert(c.name, c.points), -8) << c.name;
    EXPECT_NE(cursor->LastError.find(std::to_string(c.code)), std::string::npos) << cursor->LastError;
  }
  EXPECT_EQ(cursor->GetRecordCount(), 1);
  EXPECT_EQ(Insert("Berta", 97), 0);
  EXPECT_EQ(Insert("Carla", 90), 0);
  // A primary key taken by a value set by hand.
  cursor->StartNewRecord();
  cursor->SetField("ID", *Int(1));
  cursor->SetField("NAME", *Text("Dora"));
  cursor->PostRecord(true);
  EXPECT_EQ(cursor->Status, -8);
  EXPECT_NE(cursor->LastError.find("30319"), std::string::npos);
}

TEST_F(MemoryTableTest, EmptyTextIsNullAndLongTextIsCutToItsColumn) {
  cursor->StartNewRecord();
  cursor->SetField("NAME", *Text(""));
  EXPECT_TRUE(GetBufferBit(1, cursor->CurrentBuffer));
  ASSERT_EQ(Insert("Maximilian-Alexander"), 0);
  EXPECT_EQ(Name(), "Maximilian");  // ten characters and the terminator fill the slot
}

TEST_F(MemoryTableTest, UpdateAndDeleteKeepIndexesAndPositionInStep) {
  for (const char* n : {"Mara", "Anton", "Zora"}) ASSERT_EQ(Insert(n), 0);
  cursor->SetIndexName("UX_NAME");
  cursor->SetBOF();
  cursor->GetRecord(grmNext);  // Anton
  cursor->BeginEdit();
  cursor->SetField("NAME", *Text("Paul"));
  cursor->PostRecord(false);
  ASSERT_EQ(cursor->Status, 0) << cursor->LastError;
  EXPECT_EQ(Walk(), (std::vector<std::string>{"Mara", "Paul", "Zora"}));
  // Updating to a taken name is refused.
  cursor->SetBOF();
  cursor->GetRecord(grmNext);
  cursor->BeginEdit();
  cursor->SetField("NAME", *Text("Zora"));
  cursor->PostRecord(false);
  EXPECT_EQ(cursor->Status, -8);
  // Deleting stands on the next record, or the prior one after the last.
  cursor->SetBOF();
  cursor->GetRecord(grmNext);  // Mara
  cursor->DeleteRecord();
  ASSERT_EQ(cursor->Status, 0) << cursor->LastError;
  cursor->GetRecord(grmCurrent);
  EXPECT_EQ(Name(), "Paul");
  cursor->SetEOF();
  cursor->GetRecord(grmPrior);  // Zora
  cursor->DeleteRecord();
  cursor->GetRecord(grmCurrent);
  EXPECT_EQ(Name(), "Paul");
  EXPECT_EQ(Walk(), (std::vector<std::string>{"Paul"}));
  cursor->SetIndexName("");
  EXPECT_EQ(Walk(), (std::vector<std::string>{"Paul"}));
  EXPECT_EQ(Insert("Mara"), 0);  // the deleted name is free again
}

TEST_F(MemoryTableTest, BlobValuesSurviveInsertUpdateAndRead) {
  const std::string text(300, 'x');
  ASSERT_EQ(Insert("Anton", -1, text), 0) << cursor->LastError;
  ASSERT_EQ(Insert("Berta"), 0);
  cursor->SetBOF();
  cursor->GetRecord(grmNext);
  TKRBVariant v(bftMemo);
  cursor->GetField("NOTE", v);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.Data()), 300), text);
  // Replace the value through an edit.
  cursor->BeginEdit();
  TKRBStream* blob = cursor->OpenBlob(0, 3, 2);
  blob->SetSize(0);
  blob->Write("kurz", 4);
  cursor->PostRecord(false);
  ASSERT_EQ(cursor->Status, 0) << cursor->LastError;
  cursor->GetRecord(grmCurrent);
  TKRBVariant w(bftMemo);
  cursor->GetField("NOTE", w);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.Data()), 4), "kurz");
  cursor->GetRecord(grmNext);
  TKRBVariant n(bftMemo);
  cursor->GetField("NOTE", n);
  EXPECT_TRUE(n.IsNull());
  cursor->DeleteAllRecords();
  EXPECT_EQ(cursor->GetRecordCount(), 0);
}

TEST_F(MemoryTableTest, FilterAndRangeRestrictTheRecordSet) {
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Insert("N" + std::to_string(100 + i), 90 + i % 8), 0);
  auto filter = NewExpression();
  filter->ParseFilter(cursor.get(), "POINTS >= 96", false, false);
  cursor->SetFilterExpression(filter.release());
  EXPECT_EQ(cursor->GetRecordCount(), 4);
  std::vector<std::string> names = Walk();
  EXPECT_EQ(names, (std::vector<std::string>{"N106", "N107", "N114", "N115"}));
  // An inserted record that passes joins the set; one that does not leaves the cursor alone.
  ASSERT_EQ(Insert("N200", 97), 0);
  EXPECT_EQ(cursor->GetRecordCount(), 5);
  cursor->SetFilterExpression(nullptr);
  cursor->SetIndexName("UX_NAME");
  std::vector<std::uint8_t> lo(static_cast<std::size_t>(cursor->RecordBufferSize));
  std::vector<std::uint8_t> hi(lo.size());
  cursor->InitRecord(lo.data(), false);
  cursor->InitRecord(hi.data(), false);
  TKRBTableData::SetRecordFieldData(1, cursor->FieldDefs, "N105", lo.data());
  TKRBTableData::SetRecordFieldData(1, cursor->FieldDefs, "N108", hi.data());
  cursor->SetRange(lo.data(), hi.data(), false, true, 1, 1);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"N105", "N106", "N107"}));
  EXPECT_EQ(cursor->GetRecNo(), -1);
  cursor->SetRecNo(2);
  cursor->GetRecord(grmCurrent);
  EXPECT_EQ(Name(), "N106");
  cursor->CancelRange();
  EXPECT_EQ(cursor->GetRecordCount(), 21);
}

// A filter that is one unique key's equality finds its row by one search of the key's index
// (from the second read on, by the plan the first made); beside a master condition both
// restrict, whichever of the two the key is, and an empty expression restricts nothing.
TEST_F(MemoryTableTest, AUniqueKeyFilterBesideAMasterConditionReadsOnlyRowsOfBoth) {
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Insert("N" + std::to_string(100 + i), 90 + i), 0);
  const auto parse = [&](const std::string& text) {
    auto e = NewExpression();
    if (!text.empty()) e->ParseFilter(cursor.get(), text, false, false);
    return e;
  };
  struct Case {
    std::string filter, master;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"ID = 7", "", {"N106"}},
      {"", "ID = 7", {"N106"}},
      {"ID = 7", "POINTS >= 96", {"N106"}},
      {"ID = 3", "POINTS >= 96", {}},
      {"POINTS >= 96", "ID = 3", {}},
      {"POINTS >= 96", "ID = 8", {"N107"}},
  };
  for (const Case& c : cases) {
    auto filter = parse(c.filter);
    auto master = parse(c.master);
    cursor->FilterExpression = filter.get();
    cursor->MasterExpression = master.get();
    // The first read plans the search; the next reads the key's row by the plan.
    for (int run = 0; run < 2; ++run) {
      cursor->ResetRecordBitmap();
      EXPECT_EQ(Walk(), c.names) << c.filter << " / " << c.master << " run " << run;
    }
    cursor->FilterExpression = nullptr;
    cursor->MasterExpression = nullptr;
    cursor->ResetRecordBitmap();
  }
}

TEST_F(MemoryTableTest, LocateFindsByFieldValues) {
  for (const char* n : {"Mara", "Anton", "Zora"}) ASSERT_EQ(Insert(n), 0);
  auto key = Text("Zora");
  EXPECT_TRUE(cursor->Locate({"NAME"}, {key.get()}, {}));
  EXPECT_EQ(Name(), "Zora");
  auto missing = Text("Otto");
  EXPECT_FALSE(cursor->Locate({"NAME"}, {missing.get()}, {}));
  EXPECT_EQ(Name(), "Zora");
}

// A write that fails part-way leaves neither a row without its keys nor keys without a row.
TEST_F(MemoryTableTest, HalfDoneWriteLeavesNoTrace) {
  ASSERT_EQ(Insert("Anton"), 0);
  TKRBTableData* table = cursor->Table();
  table->IndexManager->BeforeKeyChange = [](std::int32_t position) {
    if (position == 1) throw EKRBException("injected", 1);
  };
  // A failure of the table on insert reaches the caller; on update it is the edit outcome -2.
  EXPECT_THROW(Insert("Berta"), EKRBException);
  EXPECT_EQ(cursor->GetRecordCount(), 1);
  cursor->SetBOF();
  cursor->GetRecord(grmNext);
  cursor->BeginEdit();
  cursor->SetField("NAME", *Text("Carla"));
  cursor->PostRecord(false);
  EXPECT_EQ(cursor->Status, -2);
  table->IndexManager->BeforeKeyChange = nullptr;
  cursor->SetIndexName("PK_ANIMALS");
  EXPECT_EQ(Walk(), (std::vector<std::string>{"Anton"}));
  cursor->SetIndexName("UX_NAME");
  EXPECT_EQ(Walk(), (std::vector<std::string>{"Anton"}));
  // Neither Berta's key nor Carla's stayed behind.
  EXPECT_EQ(Insert("Berta"), 0) << cursor->LastError;
  EXPECT_EQ(Insert("Carla"), 0) << cursor->LastError;
  EXPECT_EQ(Walk(), (std::vector<std::string>{"Anton", "Berta", "Carla"}));
}

// Two sessions that both passed the cursor's check cannot both store the same key.
TEST_F(MemoryTableTest, UniqueKeyIsCheckedAgainUnderTheWriteLock) {
  auto other = MemorySession(session->DatabaseName);
  auto second = OpenCursor(*other, "ANIMALS");
  cursor->StartNewRecord();
  cursor->SetField("NAME", *Text("Anton"));
  second->StartNewRecord();
  second->SetField("NAME", *Text("Anton"));
  TKRBTableData* table = cursor->Table();
  // Both checks pass before either row is stored.
  table->CheckConstraints(*cursor, cursor->GetSessionID(), false, cursor->RecordID, true, nullptr,
                          static_cast<const std::uint8_t*>(cursor->CurrentBuffer));
  table->CheckConstraints(*second, second->GetSessionID(), false, second->RecordID, true, nullptr,
                          static_cast<const std::uint8_t*>(second->CurrentBuffer));
  EXPECT_TRUE(table->InsertRecord(*cursor));
  EXPECT_THROW(table->InsertRecord(*second), EKRBException);
  EXPECT_EQ(table->GetRecordCount(), 1);
}

// Sessions on their own threads posting the same names: each name is stored once, and every
// other post of it is refused by the check (the check and the insert hold the table's lock
// together, so no two checks can pass for one key).
TEST_F(MemoryTableTest, ConcurrentPostsOfOneKeyStoreItOnce) {
  constexpr int kNames = 1000;
  auto post_all = [this](TKRBLocalCursor& c, int& stored) {
    for (int i = 0; i < kNames; ++i) {
      c.StartNewRecord();
      c.SetField("NAME", *Text("N" + std::to_string(i)));
      c.PostRecord(true);
      if (c.Status == 0) ++stored;
    }
  };
  auto other = MemorySession(session->DatabaseName);
  auto second = OpenCursor(*other, "ANIMALS");
  int stored_first = 0, stored_second = 0;
  std::thread worker([&] { post_all(*second, stored_second); });
  post_all(*cursor, stored_first);
  worker.join();
  EXPECT_EQ(stored_first + stored_second, kNames);
  EXPECT_EQ(cursor->GetRecordCount(), kNames);
  cursor->SetIndexName("UX_NAME");
  const std::vector<std::string> names = Walk();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

// An update that leaves a key's columns as they were keeps its entry; one that changes them
// (also to or from NULL) moves it, and the unique check sees the new key.
TEST(MemoryTableEdge, UpdatesMoveChangedKeysAndKeepUnchangedOnes) {
  auto session = MemorySession(FreshName("KEYMOVE"));
  TKRBFieldDefs fields;
  AddField(fields, "K", aftInteger);
  AddField(fields, "V", aftInteger);
  TKRBIndexDefs indexes;
  TKRBIndexDef* ux = AddIndex(indexes, "UX_K", {"K"}, false, true);
  TKRBConstraintDefs constraints;
  AddKeyConstraint(constraints, *ux);
  auto cursor = CreateAndOpen(*session, "KM", fields, indexes, constraints);
  for (int k : {1, 2, 3}) {
    cursor->StartNewRecord();
    cursor->SetField("K", *Int(k));
    cursor->SetField("V", *Int(k));
    cursor->PostRecord(true);
    ASSERT_EQ(cursor->Status, 0) << cursor->LastError;
  }
  cursor->SetIndexName("UX_K");
  auto keys = [&] {
    std::string out;
    cursor->SetBOF();
    while (cursor->GetRecord(grmNext) == grrRead) {
      TKRBVariant v(bftInteger);
      cursor->GetField("K", v);
      out += v.IsNull() ? "N" : v.AsString();
    }
    return out;
  };
  // Edits the row whose V is `v`; returns the post's status.
  auto edit = [&](int v, const std::function<void()>& change) {
    cursor->SetBOF();
    TKRBVariant value(bftInteger);
    while (cursor->GetRecord(grmNext) == grrRead) {
      cursor->GetField("V", value);
      if (value.AsLargeInt() == v) break;
    }
    cursor->BeginEdit();
    change();
    cursor->PostRecord(false);
    return cursor->Status;
  };
  EXPECT_EQ(edit(2, [&] { cursor->SetField("V", *Int(20)); }), 0);
  EXPECT_EQ(keys(), "123");
  EXPECT_EQ(edit(20, [&] { cursor->SetFieldNull("K"); }), 0);
  EXPECT_EQ(keys(), "N13");
  EXPECT_NE(edit(20, [&] { cursor->SetField("K", *Int(3)); }), 0);
  EXPECT_EQ(edit(20, [&] { cursor->SetField("K", *Int(7)); }), 0);
  EXPECT_EQ(keys(), "137");
}

TEST(MemoryTableEdge, AutoincThatDoesNotFitItsFieldRaises) {
  auto session = MemorySession(FreshName("AUTOINC"));
  TKRBFieldDefs fields;
  TKRBFieldDef* id = AddField(fields, "ID", aftAutoIncShortInt);
  id->AutoincInitialValue = 126;
  TKRBIndexDefs indexes;
  TKRBConstraintDefs constraints;
  auto cursor = CreateAndOpen(*session, "SMALL", fields, indexes, constraints);
  cursor->StartNewRecord();
  cursor->PostRecord(true);
  ASSERT_EQ(cursor->Status, 0);
  EXPECT_ENGINE_ERROR(cursor->StartNewRecord(), 30347);
}

TEST(MemoryTableEdge, TransactionsAreRefusedOnMemoryDatabases) {
  auto session = MemorySession(FreshName("NOTX"));
  EXPECT_THROW(session->StartTransaction(), EKRBException);
}

TEST(MemoryTableEdge, TableNamesWithTheSameHashAreDifferentTables) {
  // Two names whose upper-cased CRC-32 collide.
  const std::string a = "T29685295", b = "T32060020";
  ASSERT_EQ(NameHash(a), NameHash(b));
  auto session = MemorySession(FreshName("HASH"));
  TKRBFieldDefs fields;
  AddField(fields, "X", aftInteger);
  TKRBIndexDefs indexes;
  TKRBConstraintDefs constraints;
  auto cursor = CreateAndOpen(*session, a, fields, indexes, constraints);
  EXPECT_TRUE(session->TableExists(a));
  EXPECT_FALSE(session->TableExists(b));
  TKRBLocalCursor probe;
  probe.Session = session.get();
  probe.TableName = b;
  EXPECT_THROW(probe.OpenTable(nullptr, nullptr, nullptr), EKRBException);
}

// A memory table of one Integer column X holding 0 to rows - 1, for its record manager.
struct IntegerRows {
  IntegerRows(const std::string& name, int rows) : session(MemorySession(FreshName(name))) {
    TKRBFieldDefs fields;
    AddField(fields, "X", aftInteger);
    TKRBIndexDefs indexes;
    TKRBConstraintDefs constraints;
    cursor = CreateAndOpen(*session, name, fields, indexes, constraints);
    for (int i = 0; i < rows; ++i) {
      cursor->StartNewRecord();
      cursor->SetField("X", *Int(i));
      cursor->PostRecord(true);
    }
  }
  TKRBMemoryTableData& Table() { return static_cast<TKRBMemoryTableData&>(*cursor->Table()); }
  std::unique_ptr<TKRBLocalSession> session;
  std::unique_ptr<TKRBLocalCursor> cursor;
};

TEST(MemoryRecordManager, SlotsRecordNumbersAndGrowth) {
  IntegerRows rows("SLOTS", 10);
  TKRBMemoryTableData& table = rows.Table();
  TKRBMemoryRecordManager& rm = table.Records();
  EXPECT_EQ(rm.Capacity, 1000);
  TKRBRecordID id{5, 0};
  ASSERT_TRUE(rm.DeleteRecord(id, 0));
  EXPECT_FALSE(rm.RecordExists(TKRBRecordID{5, 0}, 0));
  EXPECT_EQ(rm.RecNoOfSlot(6), 6);
  EXPECT_EQ(rm.SlotOfRecNo(6), 6);
  EXPECT_EQ(rm.SlotOfRecNo(5), 4);
  EXPECT_EQ(rm.GetRecNo(TKRBRecordID{9, 0}, 0), 9);
  EXPECT_EQ(rm.GetRecNo(TKRBRecordID{5, 0}, 0), -1);
  TKRBRecordID last{9, 0};
  ASSERT_TRUE(rm.DeleteRecord(last, 0));
  EXPECT_EQ(rm.MaxSlot, 8);
  EXPECT_EQ(last.PageNo, 8);
  // Emptied, the table keeps its slots for the rows that follow; no old row shows again.
  rm.EmptyTable(0);
  EXPECT_EQ(rm.Capacity, 1000);
  std::vector<std::uint8_t> fresh(static_cast<std::size_t>(rm.RecordSize), 0);
  for (int i = 0; i < 3; ++i) {
    TKRBRecordID r;
    ASSERT_TRUE(rm.InsertRecord(fresh.data(), r, 0));
    EXPECT_EQ(r.PageNo, i);
  }
  EXPECT_EQ(rm.GetRecordCount(), 3);
  EXPECT_FALSE(rm.RecordExists(TKRBRecordID{3, 0}, 0));
  EXPECT_FALSE(rm.RecordExists(TKRBRecordID{6, 0}, 0));
  EXPECT_EQ(rm.SlotOfRecNo(3), 2);
  EXPECT_EQ(rm.SlotOfRecNo(4), -1);
  TKRBNavigationInfo nav;
  nav.Mode = grmNext;
  nav.Bof = true;
  int seen = 0;
  for (rm.GetRecord(nav); nav.Result == grrRead; rm.GetRecord(nav)) ++seen;
  EXPECT_EQ(seen, 3);
  // AllocBy 0 grows one slot at a time.
  TKRBMemoryRecordManager one(&table, 0, 4);
  std::uint8_t row[4] = {};
  for (int i = 1; i <= 3; ++i) {
    TKRBRecordID r;
    ASSERT_TRUE(one.InsertRecord(row, r, 0));
    EXPECT_EQ(one.Capacity, i);
  }
}

// Room reserved ahead of inserts is the record block's alone: the capacity grows by its steps
// and the saved store is the one of a store grown row by row, and the rows stay whole when
// the inserts go past the room (the block grows from there) or a room is reserved again behind
// the last row.
TEST(MemoryRecordManager, ReservedRoomLeavesCapacityAndSavedStoreAsGrownRowByRow) {
  IntegerRows rows("ROOM", 1);
  TKRBMemoryRecordManager grown(&rows.Table(), 10, 8);
  TKRBMemoryRecordManager reserved(&rows.Table(), 10, 8);
  reserved.ReserveRoom(25);
  for (std::int32_t i = 0; i < 70; ++i) {
    if (i == 40) reserved.ReserveRoom(20);
    std::uint8_t row[8] = {};
    std::memcpy(row, &i, sizeof i);
    row[7] = static_cast<std::uint8_t>(i);
    TKRBRecordID a, b;
    ASSERT_TRUE(grown.InsertRecord(row, a, 0));
    ASSERT_TRUE(reserved.InsertRecord(row, b, 0));
    EXPECT_EQ(b.PageNo, a.PageNo);
    ASSERT_EQ(reserved.Capacity, grown.Capacity) << i;
  }
  for (std::int32_t slot = 0; slot < 70; ++slot)
    ASSERT_EQ(std::memcmp(reserved.Slot(slot), grown.Slot(slot), 8), 0) << slot;
  TKRBMemoryStream saved_grown, saved_reserved;
  grown.SaveToStream(saved_grown);
  reserved.SaveToStream(saved_reserved);
  ASSERT_EQ(saved_reserved.Size(), saved_grown.Size());
  EXPECT_EQ(std::memcmp(saved_reserved.Memory(), saved_grown.Memory(), static_cast<std::size_t>(saved_grown.Size())), 0);
}

// A store grown row by row (and one with room reserved ahead) past several large pages keeps every
// row whole, counts its block as the bytes of its slots and gives them back at its end.
TEST(MemoryRecordManager, RowsStayWholeAsTheBlockGrowsPastLargePages) {
  IntegerRows rows("LARGE", 1);
  const std::int64_t before = MemoryManager().CurrentTotal();
  constexpr std::int32_t kRows = 150000;  // 7.2 MB of 48-byte rows
  for (const bool reserve : {false, true}) {
    {
      TKRBMemoryRecordManager store(&rows.Table(), 1000, 48);
      if (reserve) store.ReserveRoom(kRows / 3);
      for (std::int32_t i = 0; i < kRows; ++i) {
        std::uint8_t row[48];
        std::memset(row, i % 253, sizeof row);
        std::memcpy(row, &i, sizeof i);
        TKRBRecordID id;
        ASSERT_TRUE(store.InsertRecord(row, id, 0)) << i;
      }
      std::int32_t wrong = 0;
      for (std::int32_t slot = 0; slot < kRows; ++slot) {
        const std::uint8_t* row = store.Slot(slot);
        std::int32_t value;
        std::memcpy(&value, row, sizeof value);
        wrong += value != slot || row[47] != slot % 253;
      }
      EXPECT_EQ(wrong, 0) << reserve;
      EXPECT_GE(MemoryManager().CurrentTotal() - before, std::int64_t{kRows} * 48) << reserve;
    }
    EXPECT_EQ(MemoryManager().CurrentTotal(), before) << reserve;
  }
}

// The saved bits of the slots a store has never taken are zeros, also where the bitmap's memory
// held other bytes before (the heap's blocks are reused).
TEST(MemoryRecordManager, SavedBitsOfSlotsNeverTakenAreZeros) {
  IntegerRows rows("BITS", 1);
  for (int round = 0; round < 4; ++round) {
    // A block of the bitmap's size freed with ones in it, for the heap to hand out again.
    void* used = MemoryManager().GetMem(2);
    std::memset(used, 0xFF, 2);
    MemoryManager().FreeAndNillMem(used);
    TKRBMemoryRecordManager store(&rows.Table(), 10, 4);
    std::uint8_t row[4] = {};
    TKRBRecordID id;
    ASSERT_TRUE(store.InsertRecord(row, id, 0));
    TKRBMemoryStream saved;
    store.SaveToStream(saved);
    ASSERT_EQ(saved.Size(), 4 + 1 + 4 + 4 + 2);
    EXPECT_EQ(saved.Memory()[13], 0) << round;
    EXPECT_EQ(saved.Memory()[14], 0) << round;
  }
}

// A lent row is the stored one itself, reached by the same moves as the copy GetRecord makes:
// deleted slots at either end and inside are passed over both ways.
TEST(MemoryRecordManager, LentRowsAreTheStoredRowsGetRecordCopies) {
  IntegerRows rows("LENT", 7);
  TKRBMemoryRecordManager& rm = rows.Table().Records();
  ASSERT_TRUE(rm.LendsStoredRecords());
  for (std::int32_t slot : {0, 3, 6}) {
    TKRBRecordID id{slot, 0};
    ASSERT_TRUE(rm.DeleteRecord(id, 0));
  }
  std::vector<std::uint8_t> copy(static_cast<std::size_t>(rm.RecordSize));
  for (const std::uint8_t mode : {grmNext, grmPrior}) {
    TKRBNavigationInfo copied;
    copied.Mode = mode;
    (mode == grmNext ? copied.Bof : copied.Eof) = true;
    copied.Buffer = copy.data();
    TKRBNavigationInfo lent = copied;
    lent.Buffer = nullptr;
    std::vector<std::int32_t> slots;
    for (;;) {
      rm.GetRecord(copied);
      const std::uint8_t* row = rm.GetStoredRecord(lent);
      ASSERT_EQ(lent.Result, copied.Result);
      if (copied.Result != grrRead) {
        EXPECT_EQ(row, nullptr);
        break;
      }
      ASSERT_EQ(lent.RecordID.PageNo, copied.RecordID.PageNo);
      EXPECT_EQ(row, rm.Slot(lent.RecordID.PageNo));
      EXPECT_EQ(std::memcmp(row, copy.data(), copy.size()), 0);
      slots.push_back(lent.RecordID.PageNo);
    }
    const std::vector<std::int32_t> forward{1, 2, 4, 5}, backward{5, 4, 2, 1};
    EXPECT_EQ(slots, mode == grmNext ? forward : backward);
  }
}

}  // namespace
}  // namespace krb

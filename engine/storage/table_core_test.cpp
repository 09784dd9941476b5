// The table core's building blocks: record bitmap, buffer cache, database objects, the checks
// before a table is created, sequences and constraint naming, and adding indexes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/storage/database_data.h"
#include "engine/storage/memory_engine.h"
#include "engine/storage/table_test_support.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace krb::testing_support;

class TableCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = MemorySession(FreshName("CORE"));
    TKRBFieldDefs fields;
    AddField(fields, "A", aftInteger);
    AddField(fields, "B", aftVarchar, 8);
    TKRBIndexDefs indexes;
    TKRBConstraintDefs constraints;
    cursor = CreateAndOpen(*session, "T", fields, indexes, constraints);
    for (int i = 0; i < 5; ++i) {
      cursor->StartNewRecord();
      cursor->SetField("A", *Int(i % 3));
      cursor->PostRecord(true);
    }
  }
  std::unique_ptr<TKRBLocalSession> session;
  std::unique_ptr<TKRBLocalCursor> cursor;
};

TEST_F(TableCoreTest, RecordBitmapAddsNavigatesAndRemoves) {
  TKRBRecordBitmap bitmap(cursor->Table());
  EXPECT_ENGINE_ERROR(TKRBRecordBitmap none(nullptr), 10425);
  bitmap.AdjustGrowSteps();
  EXPECT_EQ(bitmap.IDs().GrowStep(), 10);
  EXPECT_EQ(bitmap.IDs().MaxStep(), 1000);
  bitmap.Add({3, 0});
  EXPECT_ENGINE_ERROR(bitmap.Add({3, 0}), 11328);
  bitmap.Add({1, 0});  // out of order: the set is no longer sorted
  EXPECT_FALSE(bitmap.IDs().Sorted);
  bitmap.Add({3, 0});  // accepted once unsorted
  bitmap.Remove({3, 0});
  bitmap.Add({4, 0});
  TKRBNavigationInfo nav;
  nav.Mode = grmNext;
  bitmap.GetRecord(nav);
  EXPECT_EQ(nav.Result, grrNotFound);  // not built yet
  bitmap.SetBuilt(true);
  nav.Bof = true;
  bitmap.GetRecord(nav);
  EXPECT_EQ(nav.Result, grrRead);
  EXPECT_EQ(nav.RecordID.PageNo, 1);
  nav.Bof = false;
  nav.Mode = grmPrior;
  bitmap.GetRecord(nav);
  EXPECT_EQ(nav.Result, grrBOF);
  EXPECT_EQ(bitmap.GetRecNo({4, 0}), 3);
  EXPECT_EQ(kwtest::EngineErrorCode([&] {
              TKRBRecordID id;
              bitmap.GetRecordID(0, id);
            }),
            11326);
  EXPECT_ENGINE_ERROR(bitmap.Remove({9, 0}), 11327);
  EXPECT_ENGINE_ERROR(bitmap.InsertAfter({5, 0}, {9, 0}, false, false), 11332);
  bitmap.SetBuilt(false);
  EXPECT_EQ(bitmap.GetCount(), 0);
}

// A set dropped while it looks empty must still start over sorted, without the members copy of
// its last build: a set emptied by removes keeps both until it is dropped.
TEST_F(TableCoreTest, RecordBitmapDroppedEmptyStartsOverSorted) {
  TKRBRecordBitmap bitmap(cursor->Table());
  bitmap.Add({5, 0});
  bitmap.Add({2, 0});
  ASSERT_FALSE(bitmap.IDs().Sorted);
  EXPECT_TRUE(bitmap.Contains({2, 0}));  // builds the sorted members copy
  bitmap.Remove({5, 0});
  bitmap.Remove({2, 0});
  ASSERT_EQ(bitmap.GetCount(), 0);
  bitmap.SetBuilt(false);
  EXPECT_TRUE(bitmap.IDs().Sorted);
  bitmap.Add({4, 0});
  EXPECT_ENGINE_ERROR(bitmap.Add({4, 0}), 11328);
  bitmap.SetBuilt(true);
  EXPECT_TRUE(bitmap.Contains({4, 0}));
  EXPECT_FALSE(bitmap.Contains({2, 0}));
  EXPECT_EQ(bitmap.GetRecNo({4, 0}), 1);
  TKRBNavigationInfo nav;
  nav.Mode = grmNext;
  nav.Bof = true;
  bitmap.GetRecord(nav);
  EXPECT_EQ(nav.Result, grrRead);
  EXPECT_EQ(nav.RecordID.PageNo, 4);
  nav.Bof = false;
  bitmap.GetRecord(nav);
  EXPECT_EQ(nav.Result, grrEOF);
  bitmap.SetBuilt(false);
  bitmap.SetBuilt(false);
  EXPECT_EQ(bitmap.GetCount(), 0);
  EXPECT_FALSE(bitmap.Contains({4, 0}));
}

// A set in index order is not sorted by ID: membership holds through removes, inserts and a
// change made through IDs().
TEST_F(TableCoreTest, RecordBitmapInIndexOrderKnowsItsMembers) {
  TKRBRecordBitmap bitmap(cursor->Table());
  for (std::int32_t page : {50, 20, 90, 70, 10, 60, 30, 80, 40, 15, 25, 35}) bitmap.Add({page, 0});
  bitmap.SetBuilt(true);
  ASSERT_FALSE(bitmap.IDs().Sorted);
  const auto members = [&] {
    std::vector<std::int32_t> in;
    for (std::int32_t page = 0; page <= 100; ++page)
      if (bitmap.Contains({page, 0})) in.push_back(page);
    return in;
  };
  EXPECT_EQ(members(), (std::vector<std::int32_t>{10, 15, 20, 25, 30, 35, 40, 50, 60, 70, 80, 90}));
  EXPECT_FALSE(bitmap.Contains({50, 1}));  // same page, other item
  bitmap.Remove({90, 0});
  bitmap.Remove({10, 0});
  bitmap.InsertAfter({45, 0}, {20, 0}, false, false);
  bitmap.InsertAfter({5, 0}, {5, 0}, false, true);
  bitmap.InsertAfter({95, 0}, {95, 0}, true, false);
  EXPECT_EQ(members(), (std::vector<std::int32_t>{5, 15, 20, 25, 30, 35, 40, 45, 50, 60, 70, 80, 95}));
  EXPECT_EQ(bitmap.GetRecNo({45, 0}), 4);  // 5 50 20 45 ...
  bitmap.IDs().Append({99, 0});
  EXPECT_TRUE(bitmap.Contains({99, 0}));
  bitmap.SetBuilt(false);
  EXPECT_FALSE(bitmap.Contains({50, 0}));
}

// Taking a set's IDs hands them over in the set's order, without a copy, and leaves an empty set,
// not built, that compares IDs as the table's sets do (by page alone in memory).
TEST_F(TableCoreTest, RecordBitmapHandsItsIDsOver) {
  TKRBRecordBitmap bitmap(cursor->Table());
  for (std::int32_t page : {7, 3, 9}) bitmap.Add({page, 0});
  bitmap.SetBuilt(true);
  const TKRBRecordID* items = bitmap.IDs().Items();
  const std::unique_ptr<TKRBRecordIDArray> taken = bitmap.TakeIDs();
  EXPECT_EQ(taken->Items(), items);
  ASSERT_EQ(taken->Count(), 3);
  EXPECT_EQ((std::vector<std::int32_t>{(*taken)[0].PageNo, (*taken)[1].PageNo, (*taken)[2].PageNo}),
            (std::vector<std::int32_t>{7, 3, 9}));
  EXPECT_FALSE(bitmap.IsBuilt());
  EXPECT_EQ(bitmap.GetCount(), 0);
  EXPECT_FALSE(bitmap.Contains({7, 0}));
  EXPECT_TRUE(bitmap.IDs().Sorted);
  EXPECT_TRUE(bitmap.IDs().PageOnlyCompare);
  bitmap.Add({4, 0});
  EXPECT_ENGINE_ERROR(bitmap.Add({4, 1}), 11328);  // the same page: the same memory record
}

TEST(RecordBufferCache, ReusesReleasedBuffers) {
  TKRBRecordBufferCache cache(16);
  std::uint8_t* a = cache.GetBuffer();
  std::uint8_t* b = cache.GetBuffer();
  EXPECT_NE(a, b);
  cache.ReleaseBuffer(a);
  cache.ReleaseBuffer(reinterpret_cast<void*>(0x10));  // not ours: nothing changes
  EXPECT_EQ(cache.InUseCount(), 1);
  EXPECT_EQ(cache.GetBuffer(), a);
  EXPECT_EQ(cache.BufferCount(), 2);
}

TEST_F(TableCoreTest, DatabaseObjectsAndLookups) {
  EXPECT_EQ(FindDatabaseData(true, true, "MEMORY", u""), nullptr);
  EXPECT_NE(FindDatabaseData(true, false, "memory", u""), nullptr);
  EXPECT_NE(FindDatabaseData(false, true, "TEMP", u""), nullptr);
  TKRBDatabaseData* db = session->DatabaseData;
  EXPECT_EQ(FindDatabaseData(true, false, session->DatabaseName, u""), db);
  EXPECT_FALSE(db->TableExists(""));
  EXPECT_TRUE(db->TableExists("t"));
  TKRBMemoryDatabaseData other;
  EXPECT_EQ(other.GetFreeSessionID(), 1);
  TKRBLocalSession s1, s2, s4;
  s1.SessionID = 1;
  s2.SessionID = 2;
  s4.SessionID = 4;
  for (auto* s : {&s1, &s2, &s4}) other.AddSession(s);
  EXPECT_EQ(other.GetFreeSessionID(), 3);
  for (auto* s : {&s1, &s2, &s4}) other.RemoveSession(s);
  // Freeing all table objects skips nil entries.
  TKRBLocalCursor c;
  c.TableName = "X";
  other.CreateTableData(c);
  other.Tables.insert(other.Tables.begin(), nullptr);
  other.FreeAllTableData();
  EXPECT_TRUE(other.Tables.empty());
}

TEST_F(TableCoreTest, ChecksBeforeATableIsCreated) {
  auto create = [&](const std::function<void(TKRBFieldDefs&, TKRBIndexDefs&, TKRBConstraintDefs&)>& build) {
    TKRBFieldDefs f;
    TKRBIndexDefs i;
    TKRBConstraintDefs c;
    build(f, i, c);
    TKRBLocalCursor creator;
    creator.Session = session.get();
    creator.TableName = FreshName("NEW");
    return kwtest::EngineErrorCode([&] { creator.CreateTable(f, i, c); });
  };
  EXPECT_EQ(create([](auto&, auto&, auto&) {}), 10025);
  EXPECT_EQ(create([](TKRBFieldDefs& f, auto&, auto&) {
              AddField(f, "Name", aftInteger);
              AddField(f, "NAME", aftInteger);
            }),
            11430);
  EXPECT_EQ(create([](TKRBFieldDefs& f, TKRBIndexDefs& i, auto&) {
              AddField(f, "A", aftInteger);
              AddIndex(i, "P1", {"A"}, true);
              AddIndex(i, "P2", {"A"}, true);
            }),
            11427);
  EXPECT_EQ(create([](TKRBFieldDefs& f, TKRBIndexDefs& i, auto&) {
              AddField(f, "A", aftInteger);
              AddIndex(i, "I", {"A"});
              AddIndex(i, "i", {"A"});
            }),
            11428);
  EXPECT_EQ(create([](TKRBFieldDefs& f, auto&, TKRBConstraintDefs& c) {
              AddField(f, "A", aftInteger);
              c.AddNotNull()->SetName("C");
              c.AddNotNull()->SetName("c");
            }),
            11431);
  EXPECT_EQ(create([](TKRBFieldDefs& f, auto&, auto&) { AddField(f, "M", aftMemo)->BlobBlockSize = 0; }), 10421);
  // Two unnamed NOT NULL constraints are named after their table and field.
  TKRBFieldDefs f;
  AddField(f, "A", aftInteger);
  AddField(f, "B", aftInteger);
  TKRBIndexDefs i;
  TKRBConstraintDefs c;
  c.AddNotNull()->NameC = "A";
  c.AddNotNull()->NameC = "B";
  auto named = CreateAndOpen(*session, "NAMED", f, i, c);
  EXPECT_EQ(named->Table()->ConstraintDefs().GetItem(0)->Name(), "$C_NotNull$NAMED$A");
  EXPECT_EQ(named->Table()->ConstraintDefs().GetItem(1)->Name(), "$C_NotNull$NAMED$B");
}

TEST_F(TableCoreTest, SequencesAreNamedAndKeepEachSessionsLastValue) {
  TKRBBaseSequenceManager sequences(session->DatabaseData);
  EXPECT_EQ(sequences.MakeSequenceName(true, "ID", "T"), "$S_Autoinc$T$ID");
  TKRBSequenceDef* s = sequences.Sequences.AddSequenceDef();
  s->SetName("$S_Autoinc$T$ID");
  s->ObjectID = 77;
  const std::string again = sequences.MakeSequenceName(true, "ID", "T");
  EXPECT_EQ(again.rfind("$S_Autoinc$T$ID", 0), 0u);
  EXPECT_GT(again.size(), std::string("$S_Autoinc$T$ID").size());
  TKRBLocalSession a, b;
  EXPECT_EQ(sequences.NextValue(&a, 77), 1);
  EXPECT_ENGINE_ERROR(sequences.LastValue(&b, 77), 30012);
  EXPECT_EQ(sequences.LastValue(&a, 77), 1);
  EXPECT_ENGINE_ERROR(sequences.NextValue(&a, 78), 30010);
}

TEST_F(TableCoreTest, AddedIndexIsBuiltFromExistingRowsAndAFailedBuildLeavesNoDefinition) {
  TKRBIndexDef unique;
  unique.SetName("UX_A");
  unique.Unique = true;
  unique.SetColumnCount(1);
  unique.GetColumn(0).Name = "A";
  // The rows hold A = 0, 1, 2, 0, 1: a unique index cannot be built over them.
  const int code = kwtest::EngineErrorCode([&] { cursor->AddIndex(unique); });
  EXPECT_EQ(code, 30320);
  EXPECT_EQ(cursor->Table()->IndexDefs().GetCount(), 0);
  TKRBIndexDef plain;
  plain.SetName("IX_A");
  plain.SetColumnCount(1);
  plain.GetColumn(0).Name = "A";
  cursor->AddIndex(plain);
  ASSERT_EQ(cursor->IndexDefs.GetCount(), 1);
  cursor->SetIndexName("IX_A");
  std::vector<int> values;
  cursor->SetBOF();
  while (cursor->GetRecord(grmNext) == grrRead) {
    TKRBVariant v(bftInteger);
    cursor->GetField("A", v);
    values.push_back(v.AsInteger());
  }
  EXPECT_EQ(values, (std::vector<int>{0, 0, 1, 1, 2}));
  cursor->DeleteIndex("IX_A");
  EXPECT_EQ(cursor->IndexID, -1);
  EXPECT_EQ(cursor->Table()->IndexDefs().GetCount(), 0);
}

TEST_F(TableCoreTest, DeletingAnOpenTableIsRefusedAndCursorsShareTheBufferCache) {
  auto second = OpenCursor(*session, "T");
  TKRBTableData* table = cursor->Table();
  EXPECT_ENGINE_ERROR(table->DeleteTable(session.get(), false, false), 20017);
  ASSERT_NE(table->RecordBufferCache, nullptr);
  second->CloseTable();
  EXPECT_NE(table->RecordBufferCache, nullptr);
  cursor->CloseTable();
  EXPECT_EQ(table->RecordBufferCache, nullptr);
  // Closing keeps the memory table and its rows.
  auto again = OpenCursor(*session, "T");
  EXPECT_EQ(again->GetRecordCount(), 5);
  again->DeleteTable(false);
  EXPECT_FALSE(session->TableExists("T"));
}

}  // namespace
}  // namespace krb

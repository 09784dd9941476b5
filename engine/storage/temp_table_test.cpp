// Temporary tables: rows spill to a file beyond a small injected memory limit, read back in
// any order and through an index, with BLOB values; save and load; the table's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/test_data.h"
#include "engine/storage/database_data.h"
#include "engine/storage/table_test_support.h"
#include "engine/storage/temp_engine.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace krb::testing_support;

class TempTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = std::make_unique<TKRBLocalSession>();
    session->Temporary = true;
    session->DatabaseName = "TEMP";
    session->SetConnected(true);
    temp = dynamic_cast<TKRBTemporaryDatabaseData*>(session->DatabaseData);
    ASSERT_NE(temp, nullptr);
    saved_limit = temp->MemoryLimit;
    TKRBFieldDefs fields;
    AddField(fields, "N", aftInteger);
    AddField(fields, "T", aftVarchar, 20);
    AddField(fields, "B", aftBlob)->BlobBlockSize = 16;
    // Ten records in memory, the rest spills (record size 1 + 4 + 21 + 8 = 34 bytes).
    temp->MemoryLimit = 10 * 34;
    TKRBIndexDefs indexes;
    AddIndex(indexes, "IT", {"T"});
    TKRBConstraintDefs constraints;
    cursor = std::make_unique<TKRBLocalCursor>();
    cursor->Session = session.get();
    cursor->Temporary = true;
    cursor->CreateTable(fields, indexes, constraints);
    cursor->OpenTable(nullptr, nullptr, nullptr);
    temp->MemoryLimit = saved_limit;
  }
  void TearDown() override { temp->MemoryLimit = saved_limit; }

  void Fill(int count) {
    for (int i = 0; i < count; ++i) {
      cursor->StartNewRecord();
      cursor->SetField("N", *Int(i));
      cursor->SetField("T", *Text("k" + std::to_string((i * 37) % count + 1000)));
      if (i % 3 == 0) {
        const std::string blob = "blob-" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 40), '#');
        cursor->OpenBlob(0, 2, 0)->Write(blob.data(), static_cast<std::int64_t>(blob.size()));
      }
      cursor->PostRecord(true);
      ASSERT_EQ(cursor->Status, 0) << cursor->LastError;
    }
  }

  std::string Row(TKRBLocalCursor& c) {
    TKRBVariant n(bftInteger), t(bftString), b(bftBlob);
    c.GetField("N", n);
    c.GetField("T", t);
    c.GetField("B", b);
    return std::to_string(n.AsInteger()) + "/" + t.AsString() + "/" +
           (b.IsNull() ? "-" : std::string(reinterpret_cast<const char*>(b.Data()), b.DataSize() - 1));
  }

  std::vector<std::string> Walk(TKRBLocalCursor& c, const std::string& index) {
    c.SetIndexName(index);
    std::vector<std::string> rows;
    c.SetBOF();
    while (c.GetRecord(grmNext) == grrRead) rows.push_back(Row(c));
    return rows;
  }

  std::unique_ptr<TKRBLocalSession> session;
  TKRBTemporaryDatabaseData* temp = nullptr;
  std::int64_t saved_limit = -1;
  std::unique_ptr<TKRBLocalCursor> cursor;
};

TEST_F(TempTableTest, RowsSpillAndReadBackInEveryOrder) {
  Fill(100);
  auto& table = static_cast<TKRBTemporaryTableData&>(*cursor->Table());
  EXPECT_EQ(table.Records().MaxMemoryRecords, 10);
  EXPECT_EQ(table.Records().MemCount, 10);
  EXPECT_TRUE(table.Records().HasSpillFile());
  const auto physical = Walk(*cursor, "");
  ASSERT_EQ(physical.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(physical[i].substr(0, physical[i].find('/')), std::to_string(i));
  EXPECT_EQ(physical[99].substr(physical[99].rfind('/') + 1), "blob-99" + std::string(19, '#'));
  const auto by_index = Walk(*cursor, "IT");
  ASSERT_EQ(by_index.size(), 100u);
  for (std::size_t i = 1; i < by_index.size(); ++i) {
    const auto key = [](const std::string& r) { return r.substr(r.find('/') + 1, 5); };
    EXPECT_LE(key(by_index[i - 1]), key(by_index[i]));
  }
  // Record numbers and backwards reading across the spill boundary.
  cursor->SetIndexName("");
  cursor->SetRecNo(0);
  cursor->GetRecord(grmCurrent);
  EXPECT_EQ(cursor->GetRecNo(), 1);
  cursor->SetRecNo(57);
  ASSERT_EQ(cursor->GetRecord(grmCurrent), grrRead);
  EXPECT_EQ(Row(*cursor).substr(0, 3), "56/");
  cursor->SetEOF();
  std::vector<std::string> backwards;
  while (cursor->GetRecord(grmPrior) == grrRead) backwards.push_back(Row(*cursor));
  EXPECT_EQ(std::vector<std::string>(backwards.rbegin(), backwards.rend()), physical);
}

// A table without index or BLOB (a query's result rows) takes each row straight into its row
// store: the posted row keeps its NULLs, carries its record ID and bookmark in the buffer, and
// the rows spill past the memory limit and read back in the order posted.
TEST_F(TempTableTest, RowsOfAPlainTableGoStraightIntoTheRowStore) {
  TKRBFieldDefs fields;
  AddField(fields, "N", aftInteger);
  AddField(fields, "T", aftVarchar, 20);
  TKRBIndexDefs no_indexes;
  TKRBConstraintDefs no_constraints;
  temp->MemoryLimit = 10 * 26;  // ten rows of 1 + 4 + 21 bytes in memory
  TKRBLocalCursor plain;
  plain.Session = session.get();
  plain.Temporary = true;
  plain.CreateTable(fields, no_indexes, no_constraints);
  plain.OpenTable(nullptr, nullptr, nullptr);
  temp->MemoryLimit = saved_limit;
  for (int i = 0; i < 25; ++i) {
    plain.StartNewRecord();
    plain.SetField("N", *Int(i));
    if (i % 4 != 0) plain.SetField("T", *Text("t" + std::to_string(i)));
    plain.PostRecord(true);
    ASSERT_EQ(plain.Status, 0) << plain.LastError;
    EXPECT_EQ(TKRBTemporaryRecordManager::RecordNumber(plain.RecordID), i);
    const auto* mark = static_cast<const std::uint8_t*>(plain.CurrentBuffer) + plain.RecordDataSize;
    EXPECT_EQ(TKRBTemporaryRecordManager::RecordNumber(LoadRecordID(mark)), i);
    EXPECT_EQ(mark[6], kBookmarkInserted);
  }
  auto& table = static_cast<TKRBTemporaryTableData&>(*plain.Table());
  EXPECT_TRUE(table.Records().HasSpillFile());
  plain.SetBOF();
  int n = 0;
  for (; plain.GetRecord(grmNext) == grrRead; ++n) {
    TKRBVariant number(bftInteger), text(bftString);
    plain.GetField("N", number);
    plain.GetField("T", text);
    EXPECT_EQ(number.AsInteger(), n);
    EXPECT_EQ(text.IsNull(), n % 4 == 0) << n;
    if (!text.IsNull()) {
      EXPECT_EQ(text.AsString(), "t" + std::to_string(n));
    }
  }
  EXPECT_EQ(n, 25);
}

TEST_F(TempTableTest, RecordsCannotBeChangedOneByOne) {
  Fill(3);
  cursor->SetBOF();
  cursor->GetRecord(grmNext);
  cursor->DeleteRecord();
  EXPECT_EQ(cursor->Status, -10);
  EXPECT_ENGINE_ERROR(cursor->DeleteAllRecords(), 11301);
  EXPECT_EQ(cursor->GetRecordCount(), 3);
}

TEST_F(TempTableTest, SavedTableLoadsBackWithSpilledRowsAndBlobs) {
  Fill(40);
  const auto rows = Walk(*cursor, "");
  TKRBMemoryStream stream;
  cursor->Table()->SaveToStream(*cursor, stream, 0, 0, 0, true);
  stream.SetPosition(0);
  TKRBLocalCursor loader;
  loader.Session = session.get();
  loader.Temporary = true;
  loader.Loading = true;
  TKRBTableData* table = temp->CreateTableData(loader);
  table->LoadFromStream(loader, stream);
  loader.Loading = false;
  loader.TableName = table->TableName;
  loader.OpenTable(nullptr, nullptr, nullptr);
  EXPECT_EQ(Walk(loader, ""), rows);
  EXPECT_EQ(Walk(loader, "IT"), Walk(*cursor, "IT"));
}

TEST_F(TempTableTest, EmptiedTableTakesBlobsAgainAndTheLastCursorRemovesIt) {
  Fill(20);
  TKRBTableData* table = cursor->Table();
  const std::string name = cursor->TableName;
  // Emptying needs the table without cursors: a second cursor keeps it alive meanwhile.
  TKRBLocalCursor keeper;
  keeper.Session = session.get();
  keeper.Temporary = true;
  keeper.TableName = name;
  keeper.OpenTable(nullptr, nullptr, nullptr);
  cursor->CloseTable();
  keeper.CloseTable();
  EXPECT_FALSE(session->TableExists(name));
  (void)table;
  // A fresh table: empty it without cursors attached, then store a BLOB again.
  SetUp();
  Fill(5);
  TKRBTableData* fresh = cursor->Table();
  const std::string fresh_name = cursor->TableName;
  TKRBLocalCursor holder;
  holder.Session = session.get();
  holder.Temporary = true;
  holder.Loading = true;  // keeps the table while no cursor is attached
  holder.TableName = fresh_name;
  holder.OpenTable(nullptr, nullptr, nullptr);
  cursor->Loading = true;
  cursor->CloseTable();
  holder.CloseTable();
  ASSERT_TRUE(session->TableExists(fresh_name));
  fresh->EmptyTable(nullptr, false);
  EXPECT_EQ(fresh->GetRecordCount(), 0);
  cursor->Loading = false;
  cursor->TableName = fresh_name;
  cursor->OpenTable(nullptr, nullptr, nullptr);
  Fill(4);
  const auto rows = Walk(*cursor, "");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3].substr(rows[3].rfind('/') + 1), "blob-3###");
  // The emptied table's index pages went with its rows: the index holds the new rows only.
  EXPECT_EQ(Walk(*cursor, "IT").size(), 4u);
}

// The record manager's memory rows lie in blocks of 3, 3, 6 and 8 rows (one step of 3, doubling,
// up to a limit of 20 rows); the rest spills. Every row reads back in place, and a saved store
// loads back into the same blocks, also when its room beyond the rows is more than a step.
TEST(TempRecordManager, RowsInGrowingBlocksReadBackAndLoadBack) {
  constexpr std::int32_t kSize = 8;
  for (const std::int64_t count : {2, 7, 20, 31}) {
    TKRBTemporaryRecordManager records(kSize, 2, 3, 20 * kSize);
    std::uint8_t row[kSize];
    for (std::int64_t r = 0; r < count; ++r) {
      std::memset(row, static_cast<int>(r + 1), kSize);
      TKRBRecordID id;
      ASSERT_TRUE(records.InsertRecord(row, id, 0));
      EXPECT_EQ(TKRBTemporaryRecordManager::RecordNumber(id), r);
    }
    EXPECT_EQ(records.MemCount, std::min<std::int64_t>(count, 20));
    EXPECT_EQ(records.MemCapacity, count <= 3 ? 3 : count <= 6 ? 6 : count <= 12 ? 12 : 20) << count;
    TKRBMemoryStream stream;
    records.SaveToStream(stream);
    stream.SetPosition(0);
    TKRBTemporaryRecordManager loaded(kSize, 2, 1000, 0);
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.MemCapacity, records.MemCapacity);
    for (auto* m : {&records, &loaded}) {
      ASSERT_EQ(m->GetRecordCount(), count);
      for (std::int64_t r = 0; r < count; ++r) {
        m->ReadRecordAt(r, row);
        EXPECT_EQ(row[0], r + 1) << count << " " << r;
        EXPECT_EQ(row[kSize - 1], r + 1) << count << " " << r;
      }
    }
  }
}

// A row handed out by AppendInMemory and taken back leaves nothing: the count is as before and the
// next row gets the same place, wiped.
TEST(TempRecordManager, ARowTakenBackLeavesNothing) {
  constexpr std::int32_t kSize = 8;
  TKRBTemporaryRecordManager records(kSize, 2, 3, 20 * kSize);
  TKRBRecordID id;
  for (int r = 0; r < 3; ++r) std::memset(records.AppendInMemory(id), r + 1, kSize);
  std::uint8_t* taken = records.AppendInMemory(id);  // the first row of the second block
  ASSERT_NE(taken, nullptr);
  std::memset(taken, 0x5A, kSize);
  records.TakeBackLastAppend();
  EXPECT_EQ(records.GetRecordCount(), 3);
  std::uint8_t* again = records.AppendInMemory(id);
  EXPECT_EQ(again, taken);
  EXPECT_EQ(TKRBTemporaryRecordManager::RecordNumber(id), 3);
  EXPECT_EQ(again[0], 0);
  EXPECT_EQ(again[kSize - 1], 0);
  std::uint8_t row[kSize];
  records.ReadRecordAt(2, row);
  EXPECT_EQ(row[0], 3);
}

// A store emptied for more rows keeps its first block only when that block is small and the
// engine has no memory limit; rows written again read back across the kept and the new blocks,
// also after a first filling that ended in the first block, and the emptied store saves and
// loads as an empty one.
TEST(TempRecordManager, EmptiedForMoreRowsKeepsOnlyASmallFirstBlock) {
  constexpr std::int32_t kSize = 8;
  struct Case {
    std::int32_t step;
    std::int64_t limit;
    std::int32_t kept_capacity;
  };
  const std::int32_t large_step = static_cast<std::int32_t>(TKRBTemporaryRecordManager::kKeptFirstBlockBytes / kSize) + 1;
  const std::int64_t limit_before = MemoryManager().MemoryLimit();
  for (const Case& c : {Case{3, 0, 3}, Case{3, std::int64_t{1} << 40, 0}, Case{large_step, 0, 0}})
  for (const int first_rows : {2, 10}) {
    SCOPED_TRACE(c.step);
    SCOPED_TRACE(first_rows);
    TKRBTemporaryRecordManager records(kSize, 2, c.step, std::int64_t{1} << 30);
    std::uint8_t row[kSize];
    auto fill = [&](int count, int first) {
      for (int r = 0; r < count; ++r) {
        std::memset(row, first + r, kSize);
        TKRBRecordID id;
        ASSERT_TRUE(records.InsertRecord(row, id, 0));
      }
    };
    fill(first_rows, 1);
    MemoryManager().SetMemoryLimit(c.limit);
    records.EmptyForMoreRows();
    MemoryManager().SetMemoryLimit(limit_before);
    EXPECT_EQ(records.GetRecordCount(), 0);
    EXPECT_EQ(records.MemCapacity, c.kept_capacity);
    TKRBMemoryStream stream;
    records.SaveToStream(stream);
    stream.SetPosition(0);
    TKRBTemporaryRecordManager loaded(kSize, 2, c.step, std::int64_t{1} << 30);
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.GetRecordCount(), 0);
    fill(10, 50);
    ASSERT_EQ(records.GetRecordCount(), 10);
    for (int r = 0; r < 10; ++r) {
      records.ReadRecordAt(r, row);
      EXPECT_EQ(row[0], 50 + r);
      EXPECT_EQ(row[kSize - 1], 50 + r);
    }
  }
}

// Reordering the rows in place across the growing blocks (steps of 3: blocks of 3, 3, 6 and 8
// rows): every row goes where the order puts it, cycles of every length included. An order that
// is not a permutation of the rows, or a store with rows in its spill file, is refused and
// nothing moves.
TEST(TempRecordManager, RowsAreReorderedInPlaceOnlyWhenAllLieInMemory) {
  constexpr std::int32_t kSize = 5;
  auto fill = [](TKRBTemporaryRecordManager& records, std::int64_t count) {
    std::uint8_t row[kSize];
    for (std::int64_t r = 0; r < count; ++r) {
      std::memset(row, static_cast<int>(r + 1), kSize);
      TKRBRecordID id;
      ASSERT_TRUE(records.InsertRecord(row, id, 0));
    }
  };
  auto first_bytes = [](TKRBTemporaryRecordManager& records) {
    std::vector<int> bytes;
    std::uint8_t row[kSize];
    for (std::int64_t r = 0; r < records.GetRecordCount(); ++r) {
      records.ReadRecordAt(r, row);
      EXPECT_EQ(row[kSize - 1], row[0]);
      bytes.push_back(row[0]);
    }
    return bytes;
  };
  TKRBTemporaryRecordManager records(kSize, 2, 3, 20 * kSize);
  fill(records, 17);
  // One row stays, 2-cycles, a 3-cycle and a cycle through all blocks.
  std::vector<std::uint32_t> order{0, 2, 1, 16, 5, 4, 7, 8, 6, 9, 3, 10, 11, 12, 13, 14, 15};
  ASSERT_TRUE(records.ReorderRows(order));
  std::vector<int> expected;
  for (std::uint32_t from : order) expected.push_back(static_cast<int>(from) + 1);
  EXPECT_EQ(first_bytes(records), expected);

  for (const std::vector<std::uint32_t>& bad : {std::vector<std::uint32_t>{0, 1}, std::vector<std::uint32_t>(17, 0)}) {
    EXPECT_FALSE(records.ReorderRows(bad));
    EXPECT_EQ(first_bytes(records), expected);
  }
  TKRBTemporaryRecordManager spilled(kSize, 2, 3, 4 * kSize);
  fill(spilled, 6);
  EXPECT_FALSE(spilled.ReorderRows(std::vector<std::uint32_t>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(first_bytes(spilled), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(TempDatabase, TablesGetUniqueNames) {
  TKRBLocalSession session;
  session.Temporary = true;
  session.DatabaseName = "TEMP";
  session.SetConnected(true);
  TKRBLocalCursor a, b;
  a.Session = b.Session = &session;
  TKRBTableData* ta = session.DatabaseData->CreateTableData(a);
  TKRBTableData* tb = session.DatabaseData->CreateTableData(b);
  EXPECT_EQ(a.TableName.rfind("TEMPORARY_TABLE_", 0), 0u);
  EXPECT_NE(a.TableName, b.TableName);
  delete ta;
  delete tb;
  EXPECT_GE(session.SessionID, 1);
}

// Saved temporary tables from damaged files: field sizes whose record (or ten of them, the
// write buffer) passes 32 bits, and a record store that claims room for 94 million records.
TEST_F(TempTableTest, DamagedSavedTablesFromFilesAreRefused) {
  struct Case {
    const char* file;
    int code;
  } cases[] = {{"temp-record-size-int-overflow", 10189},
               {"temp-field-sizes-sum-overflow", 10189},
               {"temp-memory-capacity", 11225}};
  for (const auto& c : cases) {
    auto bytes = ReadTestData(c.file);
    TKRBMemoryStream in;
    in.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    in.SetPosition(0);
    TKRBLocalCursor loader;
    loader.Session = session.get();
    loader.Temporary = true;
    loader.Loading = true;
    TKRBTableData* table = temp->CreateTableData(loader);
    try {
      table->LoadFromStream(loader, in);
      ADD_FAILURE() << c.file;
    } catch (const EKRBException& e) {
      EXPECT_EQ(e.NativeError(), c.code) << c.file << ": " << e.Message();
    }
  }
}

}  // namespace
}  // namespace krb

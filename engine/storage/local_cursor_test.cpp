// The local session and cursor on a real database file in a temporary folder and on in-memory
// databases: the edit outcomes, BLOB streams, projection, searches, the table script, stream
// transfer, repair and what a transaction does to the session's cursors.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/disk/disk_database.h"
#include "engine/testing/engine_error.h"
#include "platform/testing/temp_folder.h"
#include "engine/foundation/date_routines.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/wait_cancel.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"
#include "engine/storage/table_data.h"
#include "engine/storage/table_test_support.h"
#include "platform/rtl/datetime.h"

namespace krb {
namespace {

using namespace testing_support;
using TempDir = kwtest::ScopedTempFolder;

template <typename F>
int NativeCodeOf(F&& f) {
  return kwtest::EngineErrorCode(std::forward<F>(f));
}

// BIRDS has nine fields, so its null bitmap takes two bytes.
void DefineBirds(TKRBFieldDefs& f, TKRBIndexDefs& i, TKRBConstraintDefs& c) {
  AddField(f, "ID", aftAutoIncInteger);
  AddField(f, "NAME", aftVarchar, 20);
  AddField(f, "RING", aftChar, 8)->DefaultValue.SetAsString("D-24");
  AddField(f, "BORN", aftDate);
  AddField(f, "SEEN", aftTime);
  AddField(f, "AT", aftDateTime);
  AddField(f, "WEIGHT", aftSingle);
  AddField(f, "NOTE", aftMemo)->BlobBlockSize = 64;
  AddField(f, "PIC", aftBlob)->BlobBlockSize = 64;
  AddKeyConstraint(c, *AddIndex(i, "PK_BIRDS", {"ID"}, true));
  AddKeyConstraint(c, *AddIndex(i, "UX_NAME", {"NAME"}, false, true));
  c.AddNotNull()->NameC = "NAME";
}

class LocalCursorTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    InitializeDatabaseDataList();
    RegisterDiskDatabaseEngine();
    file = dir.File("show.vlt");
    if (Disk()) {
      TKRBLocalSession creator;
      Configure(creator);
      creator.CreateDatabase();
    }
    memory_name = FreshName("BIRDSDB");
  }

  bool Disk() const { return GetParam(); }

  void Configure(TKRBLocalSession& s) {
    s.DatabaseName = "SHOW";
    s.DatabaseFileName = file;
    s.LockRetryCount = 20;
    s.LockDelay = 1;
    s.Options = {4096, 8, 367, 4};
  }

  std::unique_ptr<TKRBLocalSession> Connect() {
    auto s = std::make_unique<TKRBLocalSession>();
    if (Disk()) {
      Configure(*s);
    } else {
      s->InMemory = true;
      s->DatabaseName = memory_name;
    }
    s->SetConnected(true);
    return s;
  }

  std::unique_ptr<TKRBLocalCursor> Cursor(TKRBLocalSession& s, const std::string& table, bool exclusive = false) {
    auto c = std::make_unique<TKRBLocalCursor>();
    c->Session = &s;
    c->InMemory = !Disk();
    c->Exclusive = exclusive;
    c->TableName = table;
    return c;
  }

  std::unique_ptr<TKRBLocalCursor> Birds(TKRBLocalSession& s, bool exclusive = false) {
    TKRBFieldDefs f;
    TKRBIndexDefs i;
    TKRBConstraintDefs c;
    DefineBirds(f, i, c);
    auto creator = Cursor(s, "BIRDS");
    creator->CreateTable(f, i, c);
    auto cursor = Cursor(s, "BIRDS", exclusive);
    cursor->OpenTable(nullptr, nullptr, nullptr);
    return cursor;
  }

  static int Add(TKRBLocalCursor& c, const std::string& name) {
    c.StartNewRecord();
    c.SetField("NAME", *Text(name));
    c.PostRecord(true);
    return c.Status;
  }

  static std::string Name(TKRBLocalCursor& c) {
    TKRBVariant v(bftString);
    c.GetField("NAME", v);
    return v.IsNull() ? "<null>" : v.AsString();
  }

  static std::vector<std::string> Walk(TKRBLocalCursor& c) {
    std::vector<std::string> names;
    c.SetBOF();
    while (c.GetRecord(1) == 0) names.push_back(Name(c));
    return names;
  }

  TempDir dir;
  std::string file;
  std::string memory_name;
};

INSTANTIATE_TEST_SUITE_P(FileAndMemory, LocalCursorTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST_P(LocalCursorTest, EditOutcomesAreReportedAsCodesWithTheEngineText) {
  auto s = Connect();
  auto c = Birds(*s);
  ASSERT_EQ(Add(*c, "Erna"), 0) << c->LastError;
  // A NOT NULL violation is -8 with the constraint's text; the buffer keeps what was filled.
  c->StartNewRecord();
  std::vector<std::uint8_t> before(static_cast<std::size_t>(c->RecordBufferSize));
  std::memcpy(before.data(), c->CurrentBuffer, before.size());
  c->PostRecord(true);
  EXPECT_EQ(c->Status, kEditConstraintFailed);
  EXPECT_NE(c->LastError.find("30026"), std::string::npos) << c->LastError;
  EXPECT_EQ(std::memcmp(before.data(), c->CurrentBuffer, before.size()), 0);
  // A failure of the table on update is -2 with the prefix of an update.
  c->SetBOF();
  ASSERT_EQ(c->GetRecord(1), 0);
  c->BeginEdit();
  c->SetField("NAME", *Text("Anna"));
  c->Table()->IndexManager->BeforeKeyChange = [](std::int32_t) { throw EKRBException("disk full", 99); };
  c->PostRecord(false);
  EXPECT_EQ(c->Status, kEditUpdateFailed);
  EXPECT_EQ(c->LastError.rfind("Error updating record: disk full", 0), 0u) << c->LastError;
  // The same failure on insert reaches the caller and leaves no ID or flag in the buffer.
  c->StartNewRecord();
  c->SetField("NAME", *Text("Berta"));
  std::memcpy(before.data(), c->CurrentBuffer, before.size());
  EXPECT_THROW(c->PostRecord(true), EKRBException);
  EXPECT_EQ(std::memcmp(before.data(), c->CurrentBuffer, before.size()), 0);
  c->Table()->IndexManager->BeforeKeyChange = nullptr;
  c->CancelEdit(true);
  // A successful insert writes the new record's ID and flag 3 behind the data.
  ASSERT_EQ(Add(*c, "Berta"), 0) << c->LastError;
  const auto* b = static_cast<const std::uint8_t*>(c->CurrentBuffer);
  EXPECT_EQ(b[c->RecordDataSize + 6], kBookmarkInserted);
  EXPECT_EQ(LoadRecordID(b + c->RecordDataSize), c->RecordID);
  EXPECT_EQ(Walk(*c), (std::vector<std::string>{"Erna", "Berta"}));
}

TEST_P(LocalCursorTest, TemporaryResultTablesRefuseEditsWithTheirCodes) {
  if (Disk()) GTEST_SKIP() << "result tables live in TEMP";
  TKRBLocalSession temp;
  temp.Temporary = true;
  temp.DatabaseName = "TEMP";
  temp.SetConnected(true);
  TKRBFieldDefs f;
  TKRBIndexDefs i;
  TKRBConstraintDefs k;
  AddField(f, "N", aftInteger);
  TKRBLocalCursor c;
  c.Session = &temp;
  c.Temporary = true;
  c.TableName = MakeUniqueName("TEMPORARY_TABLE_");
  c.CreateTable(f, i, k);
  c.OpenTable(nullptr, nullptr, nullptr);
  c.StartNewRecord();
  c.SetField("N", *Int(7));
  c.PostRecord(true);
  ASSERT_EQ(c.Status, 0) << c.LastError;
  c.SetBOF();
  ASSERT_EQ(c.GetRecord(1), 0);
  struct Case {
    void (*op)(TKRBLocalCursor&);
    std::int32_t status;
  } cases[] = {{[](TKRBLocalCursor& x) { x.BeginEdit(); }, kEditOnTemporaryTable},
               {[](TKRBLocalCursor& x) { x.DeleteRecord(); }, kEditDeleteOnTemporaryTable},
               {[](TKRBLocalCursor& x) { x.CancelEdit(false); }, kEditCancelOnTemporaryTable}};
  for (const Case& k2 : cases) {
    k2.op(c);
    EXPECT_EQ(c.Status, k2.status);
  }
  EXPECT_EQ(c.GetRecordCount(), 1);
}

TEST_P(LocalCursorTest, NewRecordHasEveryNullBitSetAndEngineValuesAfterPost) {
  auto s = Connect();
  auto c = Birds(*s);
  EXPECT_EQ(c->FieldDefs.GetFieldDef(0)->BufferOffset, 2);  // nine fields: two bitmap bytes
  c->InitRecord(c->CurrentBuffer, false);
  for (int field = 0; field < 9; ++field) EXPECT_TRUE(GetBufferBit(field, c->CurrentBuffer)) << field;
  ASSERT_EQ(Add(*c, "Erna"), 0) << c->LastError;
  ASSERT_EQ(Add(*c, "Anna"), 0) << c->LastError;
  // The autoincrement value and the default are in the buffer right after the post.
  TKRBVariant id, ring;
  c->GetField("ID", id);
  c->GetField("RING", ring);
  EXPECT_EQ(id.AsLargeInt(), 2);
  EXPECT_EQ(ring.AsString(), "D-24");
  EXPECT_EQ(c->GetLastAutoincValue(0), 2);
}

TEST_P(LocalCursorTest, DateTimeAndSingleValuesRoundTrip) {
  auto s = Connect();
  auto c = Birds(*s);
  c->StartNewRecord();
  c->SetField("NAME", *Text("Erna"));
  TKRBVariant born, seen, at, weight;
  born.SetAsDate(DateTimeToEngineDate(rtl::EncodeDate(2024, 3, 5)));
  seen.SetAsTime(86399999);  // 23:59:59.999
  at.SetAsTimeStamp({DateTimeToEngineDate(rtl::EncodeDate(1999, 12, 31)), 86399999});
  weight.SetAsSingle(2.7f);
  c->SetField("BORN", born);
  c->SetField("SEEN", seen);
  c->SetField("AT", at);
  c->SetField("WEIGHT", weight);
  c->PostRecord(true);
  ASSERT_EQ(c->Status, 0) << c->LastError;
  auto other = Cursor(*s, "BIRDS");
  other->OpenTable(nullptr, nullptr, nullptr);
  ASSERT_EQ(other->GetRecord(1), 0);
  TKRBVariant v;
  other->GetField("BORN", v);
  EXPECT_EQ(v.AsDate(), born.AsDate());
  other->GetField("SEEN", v);
  EXPECT_EQ(v.AsTime(), 86399999);
  other->GetField("AT", v);
  EXPECT_EQ(v.AsTimeStamp().Time, 86399999);
  EXPECT_EQ(v.AsTimeStamp().Date, at.AsTimeStamp().Date);
  other->GetField("WEIGHT", v);
  EXPECT_EQ(v.AsSingle(), 2.7f);
}

// A value is written padded to its field: a shorter text over a longer one leaves no tail, a
// text of the field's full size stays whole, and a value of another type is converted first.
TEST_P(LocalCursorTest, SetFieldPadsShortValuesAndConvertsOtherTypes) {
  auto s = Connect();
  auto c = Birds(*s);
  c->StartNewRecord();
  c->SetField("NAME", *Text("Annabella"));
  c->SetField("NAME", *Text("Ann"));
  c->SetField("WEIGHT", *Int(3));
  c->PostRecord(true);
  ASSERT_EQ(c->Status, 0) << c->LastError;
  const std::string full(20, 'x');
  ASSERT_EQ(Add(*c, full), 0) << c->LastError;
  auto other = Cursor(*s, "BIRDS");
  other->OpenTable(nullptr, nullptr, nullptr);
  EXPECT_EQ(Walk(*other), (std::vector<std::string>{"Ann", full}));
  other->SetBOF();
  ASSERT_EQ(other->GetRecord(1), 0);  // "Ann", the first record
  TKRBVariant weight;
  other->GetField("WEIGHT", weight);
  EXPECT_EQ(weight.AsSingle(), 3.0f);
}

TEST_P(LocalCursorTest, BlobStreamsAllowManyReadersButOneWriter) {
  auto s = Connect();
  auto c = Birds(*s);
  c->StartNewRecord();
  c->SetField("NAME", *Text("Erna"));
  c->OpenBlob(1, 7, 0)->Write("Zwerg", 5);
  c->CloseBlob(7);
  c->OpenBlob(1, 8, 0);  // written empty: reads as null
  c->CloseBlob(8);
  c->PostRecord(true);
  ASSERT_EQ(c->Status, 0) << c->LastError;
  c->SetBOF();
  ASSERT_EQ(c->GetRecord(1), 0);
  TKRBVariant pic;
  c->GetFieldValue(pic, 8, true, true);
  EXPECT_TRUE(pic.IsNull());
  TKRBStream* r1 = c->OpenBlob(0, 7, 1);
  TKRBStream* r2 = c->OpenBlob(0, 7, 1);
  EXPECT_EQ(r1->Size(), 5);
  EXPECT_EQ(r2->Size(), 5);
  EXPECT_EQ(NativeCodeOf([&] { r1->Write("x", 1); }), 10115);
  c->OpenBlob(0, 7, 2);
  EXPECT_EQ(NativeCodeOf([&] { c->OpenBlob(0, 7, 0); }), 10115);
  EXPECT_EQ(NativeCodeOf([&] { c->OpenBlob(0, 9, 1); }), 10110);
  c->CloseBlob(7);
  EXPECT_EQ(c->OpenBlobCount(), 0);
}

TEST_P(LocalCursorTest, ProjectionShowsChosenFieldsUnderDisplayNames) {
  auto s = Connect();
  auto c = Birds(*s);
  ASSERT_EQ(Add(*c, "Erna"), 0);
  c->SetProjection({"NAME", "RING"}, {"", "X"});
  ASSERT_EQ(c->VisibleFieldDefs.GetCount(), 2);
  EXPECT_EQ(c->VisibleFieldDefs.GetFieldDef(0)->Name(), "NAME");
  EXPECT_EQ(c->VisibleFieldDefs.GetFieldDef(1)->Name(), "X");
  EXPECT_EQ(c->VisibleFieldDefs.GetFieldDef(1)->TableFieldNo, 2);
  c->SetBOF();
  ASSERT_EQ(c->GetRecord(1), 0);
  TKRBVariant v;
  c->GetFieldValue(v, 1, true, false);
  EXPECT_EQ(v.AsString(), "D-24");
  // The dataset's field access goes by visible number to the source field.
  char ring[9] = {};
  EXPECT_TRUE(CursorGetFieldData(*c, 1, ring, c->CurrentBuffer));
  EXPECT_STREQ(ring, "D-24");
  CursorSetFieldData(*c, 1, nullptr, c->CurrentBuffer);
  EXPECT_FALSE(CursorGetFieldData(*c, 1, ring, c->CurrentBuffer));
  EXPECT_EQ(NativeCodeOf([&] { CursorGetFieldData(*c, 2, ring, c->CurrentBuffer); }), 10005);
  EXPECT_EQ(NativeCodeOf([&] { CursorSetFieldData(*c, 2, ring, c->CurrentBuffer); }), 10006);
  EXPECT_EQ(NativeCodeOf([&] { c->SetProjection({"NAME"}, {}); }), 10321);
  EXPECT_EQ(NativeCodeOf([&] { c->SetProjection({}, {}); }), 10322);
  EXPECT_EQ(NativeCodeOf([&] { c->SetProjection({"NAME", "WINGS"}, {"", ""}); }), 10323);
  EXPECT_EQ(c->VisibleFieldDefs.GetCount(), 1);  // cleared, then NAME taken before the failure
}

TEST_P(LocalCursorTest, AProjectionThatHidesABlobStillReadsItByTableField) {
  auto s = Connect();
  auto c = Birds(*s);
  c->StartNewRecord();
  c->SetField("NAME", *Text("Erna"));
  c->OpenBlob(1, 7, 0)->Write("note", 4);
  c->CloseBlob(7);
  c->OpenBlob(1, 8, 0)->Write("picture", 7);
  c->CloseBlob(8);
  c->PostRecord(true);
  ASSERT_EQ(c->Status, 0) << c->LastError;
  // PIC stays visible at position 1; NOTE (table field 7) is hidden.
  c->SetProjection({"NAME", "PIC"}, {"", ""});
  c->SetBOF();
  ASSERT_EQ(c->GetRecord(1), 0);
  for (auto [field, text] : {std::pair{7, std::string("note")}, std::pair{8, std::string("picture")}}) {
    TKRBVariant v;
    c->GetFieldValue(v, field, true, true);
    ASSERT_FALSE(v.IsNull()) << field;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.Data()), text.size()), text) << field;
  }
  EXPECT_EQ(c->OpenBlobCount(), 0);
}

TEST_P(LocalCursorTest, LocateGotoKeyRangesAndRecordNumbers) {
  auto s = Connect();
  auto c = Birds(*s);
  for (const char* n : {"Mara", "Anton", "Zora", "Berta"}) ASSERT_EQ(Add(*c, n), 0) << c->LastError;
  TKRBVariant key(bftString);
  key.SetAsString("be");
  EXPECT_FALSE(c->Locate({"NAME"}, {&key}, {}));
  EXPECT_TRUE(c->Locate({"NAME"}, {&key}, {true, true}));
  EXPECT_EQ(Name(*c), "Berta");
  const TKRBRecordID berta = c->RecordID;
  key.SetAsString("Quentin");
  EXPECT_FALSE(c->Locate({"NAME"}, {&key}, {}));
  EXPECT_EQ(c->RecordID, berta);  // a failed search keeps the position
  // Record numbers follow the index; bookmarks are the record IDs written behind the data.
  c->SetIndexName("UX_NAME");
  c->SetRecNo(3);
  ASSERT_EQ(c->GetRecord(0), 0);
  EXPECT_EQ(Name(*c), "Mara");
  EXPECT_EQ(c->GetRecNo(), 3);
  EXPECT_EQ(LoadRecordID(static_cast<std::uint8_t*>(c->CurrentBuffer) + c->RecordDataSize), c->RecordID);
  // GotoKey over the current index.
  std::vector<std::uint8_t> k(static_cast<std::size_t>(c->RecordBufferSize));  // InitRecord fills a whole record
  c->InitRecord(k.data(), false);
  TKRBTableData::SetRecordFieldData(1, c->FieldDefs, "Zora", k.data());
  c->SearchKey = k.data();
  c->SearchKeyFieldCount = 1;
  EXPECT_TRUE(c->GotoKey(kSearchKeyEqual));
  EXPECT_EQ(Name(*c), "Zora");
  TKRBTableData::SetRecordFieldData(1, c->FieldDefs, "Carl", k.data());
  EXPECT_FALSE(c->GotoKey(kSearchKeyEqual));
  EXPECT_EQ(Name(*c), "Zora");
  EXPECT_TRUE(c->GotoKey(kSearchKeyAtOrAfter));
  EXPECT_EQ(Name(*c), "Mara");
  // A range from "B" to "N" inclusive.
  std::vector<std::uint8_t> lo(k.size()), hi(k.size());
  c->InitRecord(lo.data(), false);
  c->InitRecord(hi.data(), false);
  TKRBTableData::SetRecordFieldData(1, c->FieldDefs, "B", lo.data());
  TKRBTableData::SetRecordFieldData(1, c->FieldDefs, "N", hi.data());
  c->SetRange(lo.data(), hi.data(), false, false, 1, 1);
  EXPECT_EQ(Walk(*c), (std::vector<std::string>{"Berta", "Mara"}));
  EXPECT_EQ(c->GetRecordCount(), 2);
  c->CancelRange();
  EXPECT_EQ(c->GetRecordCount(), 4);
}

TEST_P(LocalCursorTest, IndexesAreAddedAndDroppedByName) {
  auto s = Connect();
  auto c = Birds(*s, true);
  TKRBIndexDefs defs;
  TKRBIndexDef* ring = AddIndex(defs, "IX_RING", {"RING"}, false);
  c->AddIndex(*ring);
  EXPECT_NE(c->IndexDefs.FindByName("IX_RING"), nullptr);
  EXPECT_EQ(NativeCodeOf([&] { c->AddIndex(*ring); }), 20022);
  c->DeleteIndex("IX_RING");
  EXPECT_EQ(c->IndexDefs.FindByName("IX_RING"), nullptr);
  EXPECT_EQ(NativeCodeOf([&] { c->DeleteIndex("IX_RING"); }), 20021);
}

TEST_P(LocalCursorTest, FieldsAreRenamedInTheTableUnlessAnIndexNamesThem) {
  auto s = Connect();
  Birds(*s).reset();
  auto c = Cursor(*s, "BIRDS", true);
  c->RenameField("RING", "RINGNR");
  EXPECT_EQ(NativeCodeOf([&] { c->RenameField("NAME", "N"); }), 11489);
  EXPECT_EQ(NativeCodeOf([&] { c->RenameField("WINGS", "N"); }), 30343);
  c->OpenTable(nullptr, nullptr, nullptr);
  EXPECT_GE(c->FieldDefs.IndexOfName("RINGNR"), 0);
  EXPECT_LT(c->FieldDefs.IndexOfName("RING"), 0);
  ASSERT_EQ(Add(*c, "Erna"), 0) << c->LastError;
  if (Disk()) {
    c->CloseTable();
    s->StartTransaction();
    EXPECT_EQ(NativeCodeOf([&] { c->RenameField("RINGNR", "RING"); }), 11165);
    EXPECT_EQ(NativeCodeOf([&] { c->RenameTable("HENS"); }), 10839);
    EXPECT_FALSE(c->Table());
    s->Rollback();
  }
}

TEST_P(LocalCursorTest, TableScriptIsTheGoldenText) {
  auto s = Connect();
  auto c = Birds(*s);
  c->StartNewRecord();
  c->SetField("NAME", *Text("O'Neil"));
  TKRBVariant at, weight;
  at.SetAsTimeStamp({DateTimeToEngineDate(rtl::EncodeDate(2024, 3, 5)), ((9 * 60 + 7) * 60 + 3) * 1000 + 4});
  weight.SetAsSingle(2.5f);
  c->SetField("AT", at);
  c->SetField("WEIGHT", weight);
  c->OpenBlob(1, 8, 0)->Write("Hahn", 4);
  c->CloseBlob(8);
  c->PostRecord(true);
  ASSERT_EQ(c->Status, 0) << c->LastError;
  std::string text;
  c->GetTableSQLScript(true, false, false, true, true, false, true, text);
  const std::string prefix = Disk() ? "" : "MEMORY ";
  const std::string expected =
      "CREATE TABLE " + prefix + "BIRDS (\r\n"
      "\tID  AUTOINC (AUTOINCINTEGER INITIALVALUE 0 INCREMENT 1 NOMINVALUE NOMAXVALUE NOCYCLED),\r\n"
      "\tNAME STRING (20) NOT NULL,\r\n"
      "\tRING CHAR (8) DEFAULT 'D-24',\r\n"
      "\tBORN DATE,\r\n"
      "\tSEEN TIME,\r\n"
      "\tAT DATETIME,\r\n"
      "\tWEIGHT SINGLE,\r\n"
      "\tNOTE MEMO BLOBBLOCKSIZE 64 BLOBCOMPRESSIONALGORITHM NONE BLOBCOMPRESSIONMODE 0,\r\n"
      "\tPIC BLOB BLOBBLOCKSIZE 64 BLOBCOMPRESSIONALGORITHM NONE BLOBCOMPRESSIONMODE 0,\r\n"
      "PRIMARY KEY PK_BIRDS (ID)\r\n"
      ");\r\n"
      "CREATE UNIQUE INDEX UX_NAME ON " + prefix + "BIRDS (\r\n"
      "\tNAME\r\n"
      ");\r\n"
      "INSERT INTO " + prefix + "BIRDS VALUES (\r\n"
      "\t1,\r\n"
      "\t'O''Neil',\r\n"
      "\t'D-24',\r\n"
      "\tNULL,\r\n"
      "\tNULL,\r\n"
      "\tTODATE('3/5/2024 9:7:3:4','M/D/YYYY H24:N:S:Z'),\r\n"
      "\t2.5,\r\n"
      "\tNULL,\r\n"
      "\tTOBLOB ('SGFobg==',MIME64)\r\n"
      ");\r\n";
  EXPECT_EQ(text, expected);
  // Without BLOB values the INSERT names its other columns.
  c->GetTableSQLScript(false, false, true, false, true, false, false, text);
  EXPECT_EQ(text.rfind("INSERT INTO " + prefix + "[BIRDS] ([ID], [NAME], [RING], [BORN], [SEEN], [AT], [WEIGHT]) "
                       "VALUES (\r\n",
                       0),
            0u)
      << text;
  EXPECT_EQ(Name(*c), "O'Neil");  // the walk left the cursor's record alone
}

TEST_P(LocalCursorTest, AMemoryTableTravelsThroughTheStreamPair) {
  if (Disk()) GTEST_SKIP() << "only in-memory tables are saved to streams";
  auto s = Connect();
  auto c = Birds(*s);
  for (const char* n : {"Erna", "Anna"}) ASSERT_EQ(Add(*c, n), 0);
  TKRBMemoryStream stream;
  TKRBSaveOptions options;
  options.AllowAttached = true;  // the saving cursor itself holds the table
  c->SaveTableToStream(stream, options, false);
  EXPECT_FALSE(c->Table());
  auto other = MemorySession(FreshName("OTHER"));
  auto loaded = Cursor(*other, "");
  stream.SetPosition(0);
  loaded->LoadTableFromStream(stream);
  EXPECT_EQ(loaded->TableName, "BIRDS");
  loaded->OpenTable(nullptr, nullptr, nullptr);
  EXPECT_EQ(Walk(*loaded), (std::vector<std::string>{"Erna", "Anna"}));
  // Loading again replaces the table.
  loaded->CloseTable();
  stream.SetPosition(0);
  loaded->LoadTableFromStream(stream);
  loaded->OpenTable(nullptr, nullptr, nullptr);
  EXPECT_EQ(loaded->GetRecordCount(), 2);
}

// A damaged page loses what is on it: the repaired table takes the name with everything that
// could be read, the original stays under a backup name, and the answer is False. One case
// spoils the pages of a row (and its index entry), one the pages of a memo value only.
TEST_P(LocalCursorTest, RepairThatLosesAnythingKeepsTheOriginal) {
  if (!Disk()) GTEST_SKIP() << "only a file can be damaged";
  constexpr int kRows = 300;
  const std::string note(400, 'N');
  for (const std::string marker : {"Vogel-0150", "NNNNNNNN"}) {
    file = dir.File(marker + ".vlt");
    {
      TKRBLocalSession creator;
      Configure(creator);
      creator.CreateDatabase();
      auto s = Connect();
      auto c = Birds(*s);
      for (int i = 0; i < kRows; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Vogel-%04d", i);
        c->StartNewRecord();
        c->SetField("NAME", *Text(name));
        if (i == 10) c->OpenBlob(1, 7, 0)->Write(note.data(), static_cast<std::int64_t>(note.size()));
        c->PostRecord(true);
        ASSERT_EQ(c->Status, 0) << c->LastError;
      }
    }
    // The page type of every page that holds the marker is spoilt.
    std::string bytes;
    {
      std::FILE* f = std::fopen(file.c_str(), "rb");
      ASSERT_NE(f, nullptr);
      char buffer[65536];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
      std::fclose(f);
    }
    int spoilt = 0;
    for (std::size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at + 4096)) {
      const std::size_t page_start = 298 + (at - 298) / 4096 * 4096;
      if (bytes.compare(page_start, 4, "KRSP") != 0) continue;
      bytes[page_start + 8] = bytes[page_start + 9] = '\x7F';
      ++spoilt;
    }
    ASSERT_GE(spoilt, 1) << marker;
    {
      std::FILE* f = std::fopen(file.c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    auto s = Connect();
    auto repair = Cursor(*s, "BIRDS", true);
    std::string log;
    EXPECT_FALSE(repair->RepairTable(log, nullptr)) << marker;
    EXPECT_NE(log.find("the original table is kept as BIRDS_ORIGINAL_"), std::string::npos) << log;
    repair->CloseTable();
    std::vector<std::string> names;
    s->GetTableNames(names);
    ASSERT_EQ(names.size(), 2u) << marker;
    const std::string backup = names[0] == "BIRDS" ? names[1] : names[0];
    EXPECT_EQ(backup.rfind("BIRDS_ORIGINAL_", 0), 0u) << backup;
    auto after = Cursor(*s, "BIRDS");
    after->OpenTable(nullptr, nullptr, nullptr);
    const std::vector<std::string> kept = Walk(*after);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "Vogel-0000"), 1) << marker;
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "Vogel-0299"), 1) << marker;
    if (marker == "Vogel-0150") {
      EXPECT_GT(kept.size(), 0u);
      EXPECT_LT(kept.size(), static_cast<std::size_t>(kRows));
      EXPECT_EQ(std::count(kept.begin(), kept.end(), "Vogel-0150"), 0);
    } else {
      EXPECT_EQ(kept.size(), static_cast<std::size_t>(kRows));  // the row stays, its memo is empty
    }
    // New rows go on after the largest id copied.
    ASSERT_EQ(Add(*after, "Neu"), 0) << after->LastError;
    TKRBVariant id;
    after->GetField("ID", id);
    EXPECT_EQ(id.AsLargeInt(), kRows + 1) << marker;
  }
}

TEST_P(LocalCursorTest, RepairCopiesEveryRecordAndKeepsTheSequence) {
  auto s = Connect();
  auto c = Birds(*s);
  for (const char* n : {"Erna", "Anna", "Berta"}) ASSERT_EQ(Add(*c, n), 0);
  c->OpenBlob(0, 7, 0);
  c->CloseTable();
  std::string log;
  auto shared = Cursor(*s, "BIRDS");
  if (Disk()) {
    EXPECT_EQ(NativeCodeOf([&] { shared->RepairTable(log, nullptr); }), 11165);
  }
  auto repair = Cursor(*s, "BIRDS", true);
  EXPECT_TRUE(repair->RepairTable(log, nullptr)) << log;
  EXPECT_EQ(log, "");
  repair->CloseTable();
  auto after = Cursor(*s, "BIRDS");
  after->OpenTable(nullptr, nullptr, nullptr);
  EXPECT_EQ(Walk(*after), (std::vector<std::string>{"Erna", "Anna", "Berta"}));
  ASSERT_EQ(Add(*after, "Dora"), 0) << after->LastError;
  TKRBVariant id;
  after->GetField("ID", id);
  EXPECT_EQ(id.AsLargeInt(), 4);
  std::vector<std::string> names;
  s->GetTableNames(names);
  EXPECT_EQ(names.size(), 1u);
}

// Other sessions write the table as soon as they can have it: a row they were told is stored is
// in the repaired table, never dropped with the original, and the repair still ends well.
TEST_P(LocalCursorTest, RepairBesideConcurrentWritersLosesNoAcknowledgedRow) {
  if (!Disk()) GTEST_SKIP() << "a memory table needs no repair";
  {
    auto s = Connect();
    auto c = Birds(*s);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(Add(*c, "Alt-" + std::to_string(i)), 0) << c->LastError;
  }
  auto patient = [&] {
    auto s = std::make_unique<TKRBLocalSession>();
    Configure(*s);
    s->LockRetryCount = 20000;
    s->SetConnected(true);
    return s;
  };
  constexpr int kWriters = 2;
  for (int round = 0; round < 10; ++round) {
    std::atomic<bool> done{false};
    std::vector<std::vector<std::string>> stored(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        auto session = patient();
        for (int n = 0; !done.load(); ++n) {
          try {
            auto c = Cursor(*session, "BIRDS");
            c->OpenTable(nullptr, nullptr, nullptr);
            const std::string name = std::to_string(round) + "-" + std::to_string(w) + "-" + std::to_string(n);
            if (Add(*c, name) == 0) stored[w].push_back(name);
          } catch (const rtl::Exception&) {
            // refused: nothing was stored
          }
        }
      });
    }
    auto s = patient();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto repair = Cursor(*s, "BIRDS", true);
    std::string log;
    const bool repaired = repair->RepairTable(log, nullptr);
    repair->CloseTable();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    done = true;
    for (std::thread& t : writers) t.join();
    EXPECT_TRUE(repaired) << log;
    auto after = Cursor(*s, "BIRDS");
    after->OpenTable(nullptr, nullptr, nullptr);
    const std::vector<std::string> kept = Walk(*after);
    for (const std::vector<std::string>& names : stored)
      for (const std::string& name : names) EXPECT_EQ(std::count(kept.begin(), kept.end(), name), 1) << name;
    std::vector<std::string> names;
    s->GetTableNames(names);
    EXPECT_EQ(names.size(), 1u);
  }
}

// A drop through a cursor still open on the table, of a table linked to another that a second
// session keeps open: the drop waits for that cursor before it takes the database's structure
// mutex, so a concurrent CREATE of another table goes on meanwhile; once the cursor closes, the
// drop goes through.
TEST_P(LocalCursorTest, AConcurrentCreateGoesOnWhileADropThroughAnOpenCursorWaitsForALinkedTable) {
  if (!Disk()) GTEST_SKIP() << "a memory table's change holds no structure mutex";
  // The first connection sets the file's lock wait: 3 s.
  auto s = std::make_unique<TKRBLocalSession>();
  Configure(*s);
  s->LockRetryCount = 3000;
  s->SetConnected(true);
  Birds(*s)->CloseTable();
  {
    TKRBFieldDefs f;
    TKRBIndexDefs i;
    TKRBConstraintDefs c;
    AddField(f, "ID", aftInteger);
    AddField(f, "BIRD", aftInteger);
    AddKeyConstraint(c, *AddIndex(i, "PK_RINGS", {"ID"}, true));
    TKRBConstraintDefForeignKey* fk = c.AddForeignKey();
    fk->SetName("FK_RINGS_BIRDS");
    fk->Name1 = "BIRDS";
    fk->Columns.push_back({"BIRD", -1});
    Cursor(*s, "RINGS")->CreateTable(f, i, c);
  }
  auto keeper = Connect();
  auto kept = Cursor(*keeper, "BIRDS");
  kept->OpenTable(nullptr, nullptr, nullptr);
  std::atomic<bool> drop_done{false};
  int dropped = -1;
  std::thread drop([&] {
    auto session = Connect();
    auto rings = Cursor(*session, "RINGS");
    rings->OpenTable(nullptr, nullptr, nullptr);
    dropped = NativeCodeOf([&] { rings->DeleteTable(true); });
    drop_done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto other = Connect();
  TKRBFieldDefs f;
  TKRBIndexDefs i;
  TKRBConstraintDefs c;
  AddField(f, "ID", aftInteger);
  const int created = NativeCodeOf([&] { Cursor(*other, "OTHER")->CreateTable(f, i, c); });
  EXPECT_FALSE(drop_done.load()) << "the CREATE waited for the drop";
  kept->CloseTable();
  drop.join();
  EXPECT_EQ(created, 0);
  EXPECT_EQ(dropped, 0);
  std::vector<std::string> names;
  s->GetTableNames(names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"BIRDS", "OTHER"}));
}

TEST_P(LocalCursorTest, SessionTableLocksActOnDiskTablesOutsideTransactions) {
  auto s = Connect();
  auto c = Birds(*s);
  if (!Disk()) {
    EXPECT_NO_THROW(c->LockShared(12345));
    EXPECT_TRUE(c->TryLockReadWrite());
    return;
  }
  auto other = Connect();
  auto d = Cursor(*other, "BIRDS");
  d->OpenTable(nullptr, nullptr, nullptr);
  c->LockShared(12345);
  EXPECT_FALSE(d->TryLockReadWrite());
  EXPECT_EQ(NativeCodeOf([&] { d->LockReadWrite(12346); }), 12346);
  try {
    d->LockReadWrite(12346);
  } catch (const EKRBException& e) {
    EXPECT_NE(std::string(e.Message()).find("Error - cannot lock table in 'RW' mode, table name = 'BIRDS'"),
              std::string::npos);
  }
  // A caller's cancel ends a long wait at once.
  other->SetConnected(false);
  other->LockRetryCount = 20000;
  other->LockDelay = 16;
  other->SetConnected(true);
  d = Cursor(*other, "BIRDS");
  d->OpenTable(nullptr, nullptr, nullptr);
  std::atomic<bool> cancel{true};
  TKRBWaitCancelScope scope(cancel);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(d->TryLockReadWrite());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  c->UnlockShared(12347);
  other->StartTransaction();
  EXPECT_TRUE(d->TryLockReadWrite());  // the transaction holds the table its own way
  other->Rollback();
}

TEST_P(LocalCursorTest, RollbackPutsEveryCursorBackAndARefusedCommitEndsRolledBack) {
  if (!Disk()) {
    auto s = Connect();
    EXPECT_EQ(NativeCodeOf([&] { s->StartTransaction(); }), 10831);
    return;
  }
  TKRBLocalSession never;
  EXPECT_EQ(NativeCodeOf([&] { never.StartTransaction(); }), 10813);
  auto s = Connect();
  auto c = Birds(*s);
  for (const char* n : {"Erna", "Anna"}) ASSERT_EQ(Add(*c, n), 0);
  c->SetBOF();
  ASSERT_EQ(c->GetRecord(1), 0);
  const TKRBRecordID erna = c->RecordID;
  s->StartTransaction();
  EXPECT_EQ(NativeCodeOf([&] { s->StartTransaction(); }), 10814);
  ASSERT_EQ(Add(*c, "Berta"), 0) << c->LastError;
  s->Rollback();
  EXPECT_EQ(c->RecordID, erna);
  EXPECT_EQ(Name(*c), "Erna");
  EXPECT_EQ(c->GetRecordCount(), 2);
  // Another session reads: the commit cannot take its write lock and rolls back.
  auto reader = Connect();
  auto r = Cursor(*reader, "BIRDS");
  r->OpenTable(nullptr, nullptr, nullptr);
  s->StartTransaction();
  ASSERT_EQ(Add(*c, "Dora"), 0) << c->LastError;
  r->LockShared(1);
  EXPECT_EQ(NativeCodeOf([&] { s->Commit(true); }), 10826);
  EXPECT_FALSE(s->InTransaction());
  r->UnlockShared(1);
  EXPECT_EQ(c->GetRecordCount(), 2);
  // Leaving in a transaction rolls it back.
  s->StartTransaction();
  ASSERT_EQ(Add(*c, "Emma"), 0) << c->LastError;
  c.reset();
  s->SetConnected(false);
  EXPECT_EQ(r->GetRecordCount(), 2);
}

// A transaction's start and end look for their session's cursors in every table of the file
// while another session's thread opens and closes cursors on the same table: the look must not
// read the table's cursor list while that thread changes it (the thread sanitizer's run of these
// tests sees it; elsewhere a list that grows under the reader may crash it). The opens read the
// table's committed files while the transaction changes their pages, and must not be refused.
TEST_P(LocalCursorTest, TransactionsFindTheirCursorsWhileAnotherThreadOpensCursors) {
  if (!Disk()) GTEST_SKIP() << "transactions are kept for database files only";
  auto s = Connect();
  auto c = Birds(*s);
  ASSERT_EQ(Add(*c, "Erna"), 0) << c->LastError;
  auto other = Connect();
  std::atomic<bool> stop{false};
  std::atomic<int> opens{0};
  std::atomic<bool> ended{false};
  std::string refused;
  std::thread opener([&] {
    try {
      while (!stop) {
        auto d = Cursor(*other, "BIRDS");
        d->OpenTable(nullptr, nullptr, nullptr);
        d->CloseTable();
        ++opens;
      }
    } catch (const EKRBException& e) {
      refused = e.what();
    }
    ended = true;
  });
  // The transactions go on until the other thread has opened a few times among them, however
  // late a busy machine lets it start.
  for (int i = 0; i < 200 || (opens < 20 && !ended); ++i) {
    s->StartTransaction();
    ASSERT_EQ(Add(*c, "T" + std::to_string(i)), 0) << c->LastError;
    s->Rollback();
  }
  stop = true;
  opener.join();
  EXPECT_EQ(refused, "");
  EXPECT_GT(opens, 0);
  EXPECT_EQ(Walk(*c), std::vector<std::string>{"Erna"});
}

TEST_P(LocalCursorTest, SessionsOfOneFileShareItsDatabaseObject) {
  if (!Disk()) GTEST_SKIP() << "the in-memory database stays in the list";
  auto count_objects = [] {
    auto& list = DatabaseDataList();
    std::lock_guard<std::recursive_mutex> guard(list.Mutex);
    return list.Items.size();
  };
  const std::size_t before = count_objects();
  TKRBLocalSession asker;
  Configure(asker);
  EXPECT_FALSE(asker.IsEncrypted());
  EXPECT_EQ(count_objects(), before);  // a borrowed object leaves again
  auto a = Connect();
  auto b = Connect();
  EXPECT_EQ(a->DatabaseData, b->DatabaseData);
  EXPECT_EQ(count_objects(), before + 1);
  TKRBLocalSession creator;
  Configure(creator);
  EXPECT_EQ(NativeCodeOf([&] { creator.CreateDatabase(); }), 20092);
  a->SetConnected(false);
  EXPECT_EQ(count_objects(), before + 1);
  b->SetConnected(false);
  EXPECT_EQ(count_objects(), before);
  EXPECT_TRUE(asker.DatabaseExists());
}

}  // namespace
}  // namespace krb

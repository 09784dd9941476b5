#include "engine/foundation/cursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/session.h"
#include "engine/foundation/session_test_support.h"
#include "engine/foundation/sql_processor_intf.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

// A cursor over one record buffer in memory; BLOB fields read from memory streams.
class TestCursor : public TKRBCursor {
 public:
  TestCursor() {
    AddField("ID", aftInteger, 0);
    AddField("NOTE", aftWideMemo, 0);
    AddField("DATA", aftBlob, 0);
    AddField("NAME", aftVarchar, 3);
    FieldDefs.CalcOffsets();
    RecordBufferSize = FieldDefs.RecordBufferSize();
    CurrentBuffer = AllocRecordBuffer();
    std::memset(CurrentBuffer, 0, static_cast<size_t>(RecordBufferSize));
    TKRBFieldDef* visible = VisibleFieldDefs.AddFieldDef();
    visible->Assign(*FieldDefs.GetFieldDef(3));
    visible->TableFieldNo = 3;
  }
  ~TestCursor() override { FreeRecordBuffer(CurrentBuffer); }

  std::map<int32_t, std::string> blobs;
  std::vector<int32_t> closed;

  void CreateTable(TKRBFieldDefs&, TKRBIndexDefs&, TKRBConstraintDefs&) override {}
  void DeleteTable(bool) override {}
  void EmptyTable() override {}
  void RenameTable(const std::string&) override {}
  bool RepairTable(std::string&, TKRBBaseSession*) override { return false; }
  void AddForeignKey(TKRBConstraintDefForeignKey&) override {}
  void DropConstraint(const std::string&, bool, bool) override {}
  void LoadTableFromStream(TKRBStream&) override {}
  void SaveTableToStream(TKRBStream&, const TKRBSaveOptions&, bool) override {}
  void GetTableSQLScript(bool, bool, bool, bool, bool, bool, bool, std::string&) override {}
  int32_t ReadTableMetadata() override { return 0; }
  void OpenTable(TKRBFieldDefs*, TKRBIndexDefs*, TKRBConstraintDefs*) override {}
  void CloseTable() override {}
  void InitRecord(void*, bool) override {}
  void AddIndex(TKRBIndexDef&) override {}
  void DeleteIndex(const std::string&) override {}
  int32_t DeleteAllIndexes() override { return 0; }
  void FindIndexForFields(const std::vector<std::string>&, const std::vector<std::string>&, std::string&,
                          const std::vector<std::string>&) override {}
  std::string FindIndexNameForFields(const std::vector<std::string>&, const std::vector<std::string>&,
                                     const std::vector<std::string>&) override {
    return {};
  }
  bool IsTemporaryTable() override { return false; }
  bool IsInMemoryTable() override { return true; }
  bool IsRecordValid() override { return true; }
  int64_t GetRecordCount() override { return 1; }
  int32_t GetRecord(int32_t) override { return 0; }
  void SetRecNo(int64_t) override {}
  int64_t GetRecNo() override { return 1; }
  void BeginInsert() override {}
  void BeginEdit() override {}
  void CancelEdit(bool) override {}
  void PostRecord(bool) override {}
  void DeleteRecord() override {}
  int32_t DeleteAllRecords() override { return 0; }
  void UpdateAllRecords(const std::vector<std::string>&, const std::vector<TKRBVariant*>&, bool) override {}
  void ResetRecordBitmap() override {}
  void SetIndexFieldNames(const std::vector<std::string>&, const std::vector<std::string>&,
                          const std::vector<std::string>&) override {}
  void SetProjection(const std::vector<std::string>&, const std::vector<std::string>&) override {}
  void SetFilter(const std::string&, bool, bool) override {}
  void ClearFilter() override {}
  bool Locate(const std::vector<std::string>&, const std::vector<TKRBVariant*>&, TKRBLocateOptions) override {
    return false;
  }
  bool GotoKey(uint8_t) override { return false; }
  void CancelRange() override {}
  void SetRange(void*, void*, bool, bool, int32_t, int32_t) override {}
  void SetFilterExpression(TKRBExpression*) override {}
  // The BLOBs are kept by table field number, hidden fields included.
  TKRBStream* OpenTableFieldBlob(int32_t, int32_t field_no, int32_t) override {
    stream_ = std::make_unique<TKRBMemoryStream>();
    const std::string& data = blobs[field_no];
    if (!data.empty()) stream_->Write(data.data(), static_cast<int64_t>(data.size()));
    return stream_.get();
  }
  void CloseTableFieldBlob(int32_t field_no) override { closed.push_back(field_no); }
  TKRBStream* OpenBlob(int32_t flag, int32_t field_no, int32_t mode) override {
    return OpenTableFieldBlob(flag, VisibleFieldDefs.GetFieldDef(field_no)->TableFieldNo, mode);
  }
  void CloseBlob(int32_t field_no) override { CloseTableFieldBlob(VisibleFieldDefs.GetFieldDef(field_no)->TableFieldNo); }
  void FreeBlobs(bool) override {}
  int64_t GetLastAutoincValue(int32_t) override { return 0; }
  void SetLastAutoincValue(int32_t, int64_t) override {}
  int32_t BeginRead() override { return 0; }
  int32_t EndRead() override { return 0; }
  void LockShared(int32_t) override {}
  void UnlockShared(int32_t) override {}
  void LockIntentReadWrite(int32_t) override {}
  void UnlockIntentReadWrite(int32_t) override {}
  void LockReadWrite(int32_t) override {}
  void UnlockReadWrite(int32_t) override {}
  bool TryLockShared() override { return true; }
  bool TryUnlockShared() override { return true; }
  bool TryLockIntentReadWrite() override { return true; }
  bool TryUnlockIntentReadWrite() override { return true; }
  bool TryLockReadWrite() override { return true; }
  bool TryUnlockReadWrite() override { return true; }

 private:
  void AddField(const char* name, uint8_t type, int32_t size) {
    TKRBFieldDef* f = FieldDefs.AddFieldDef();
    f->SetName(name);
    f->ObjectID = FieldDefs.GetCount();
    f->SetDataType(type, size);
  }
  std::unique_ptr<TKRBMemoryStream> stream_;
};

TEST(Cursor, FieldValuesThroughTheCurrentBuffer) {
  TestCursor c;
  TKRBVariant v(bftInteger);
  v.SetAsInteger(42);
  c.SetFieldValue(v, 0, nullptr, true);
  TKRBVariant back;
  c.GetFieldValue(back, 0, true, true);
  EXPECT_EQ(back.AsInteger(), 42);
  TKRBVariant null_value(bftInteger);
  c.SetFieldValue(null_value, 0, nullptr, true);
  c.GetFieldValue(back, 0, true, true);
  EXPECT_TRUE(back.IsNull());

  TKRBVariant name(bftString);
  name.SetAsString("abcdef");
  c.SetFieldValue(name, 0, nullptr, false);  // visible field 0 is NAME, a VARCHAR(3)
  c.GetFieldValue(back, 0, true, false);
  EXPECT_EQ(back.AsString(), "abc");
  EXPECT_ENGINE_ERROR(c.GetFieldValue(back, 4, true, true), 10317);
  EXPECT_ENGINE_ERROR(c.GetFieldValue(back, 1, true, false), 10737);
  EXPECT_ENGINE_ERROR(c.SetFieldValue(v, 9, nullptr, true), 10318);
  EXPECT_ENGINE_ERROR(c.SetFieldValue(v, 1, nullptr, false), 10738);
}

TEST(Cursor, BlobFields) {
  TestCursor c;
  c.blobs[1] = std::string("a\0b\0c\0", 6);
  TKRBVariant v;
  c.GetFieldValue(v, 1, true, true);
  EXPECT_EQ(v.DataType(), bftWideMemo);
  ASSERT_EQ(v.DataSize(), 8);
  EXPECT_EQ(v.Data()[6], 0);
  EXPECT_EQ(v.Data()[7], 0);
  EXPECT_EQ(v.AsWideString(), u"abc");
  c.GetFieldValue(v, 2, true, true);
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.DataType(), bftBlob);
  EXPECT_EQ(c.closed, (std::vector<int32_t>{1, 2}));

  TKRBVariant null_blob(bftBlob);
  c.SetFieldValue(null_blob, 2, nullptr, true);
  EXPECT_TRUE(GetBufferBit(2, c.CurrentBuffer));
  TKRBVariant value(bftString);
  value.SetAsString("x");
  EXPECT_ENGINE_ERROR(c.SetFieldValue(value, 2, nullptr, true), 11589);
  EXPECT_TRUE(GetBufferBit(2, c.CurrentBuffer));
}

TEST(Cursor, IndexNamePositionAndRename) {
  TestCursor c;
  TKRBIndexDef* index = c.IndexDefs.AddIndexDef();
  index->SetName("BYNAME");
  index->ObjectID = 17;
  c.SetIndexName("byname");
  EXPECT_EQ(c.IndexID, 17);
  c.SetIndexName("nosuch");
  EXPECT_EQ(c.IndexID, -1);
  EXPECT_EQ(c.IndexName, "nosuch");
  EXPECT_FALSE(c.HasIndex());

  c.RecordID = {123456, 7};
  c.SetEOF();
  void* position = c.SavePosition();
  c.SetBOF();
  c.RecordID = {1, 1};
  c.RestorePosition(position);
  c.FreePosition(position);
  EXPECT_EQ(position, nullptr);
  EXPECT_TRUE(c.Eof);
  EXPECT_FALSE(c.Bof);
  EXPECT_EQ(c.RecordID.PageNo, 123456);
  EXPECT_EQ(c.RecordID.ItemNo, 7);

  c.RenameField("id", "KEY");
  EXPECT_EQ(c.FieldDefs.GetFieldDef(0)->Name(), "KEY");
  try {
    c.RenameField("nope", "X");
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_STREQ(e.what(), "Field 'nope' not found - Native error: 30345");
  }
  try {
    c.RenameField("KEY", "note");
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_STREQ(e.what(), "Cannot rename field 'KEY'. Field 'note' already exists - Native error: 30346");
  }
  EXPECT_FALSE(c.IsRestricted());
  c.RangeStartKey = c.CurrentBuffer;
  EXPECT_TRUE(c.IsRestricted());
}

class TestSession : public testing_support::TKRBStubSession {
 public:
  ~TestSession() override { SetConnected(false); }
  bool IsConnected() override { return connected; }
  void SetConnected(bool value) override {
    connected = value;
    if (!value && disconnects != nullptr) ++*disconnects;
  }
  int* disconnects = nullptr;
  double GetFormatVersion() override { return 4.97; }
  bool IsPasswordValid() override { return true; }
  bool DatabaseExists() override { return true; }
  bool connected = false;
};

TEST(Session, NamedSequenceValuesAreCaseSensitive) {
  TestSession s;
  SetSessionSequenceValue(s, "SEQ", 1);
  SetSessionSequenceValue(s, "SEQ", 2);
  EXPECT_EQ(s.NamedObjects.size(), 1u);
  EXPECT_EQ(FindSessionSequenceValue(s, "SEQ")->Value, 2);
  SetSessionSequenceValue(s, "seq", 3);
  EXPECT_EQ(s.NamedObjects.size(), 2u);
  EXPECT_EQ(FindSessionSequenceValue(s, "other"), nullptr);
  EXPECT_ENGINE_ERROR(s.CreateDatabase(), 10888);
  EXPECT_ENGINE_ERROR(s.NoOperation3(), 10889);
  EXPECT_ENGINE_ERROR(s.NoOperation4("x"), 10890);
}

TEST(Session, DestroyedWhileConnectedDisconnectsFirst) {
  int disconnects = 0;
  {
    TestSession s;
    s.disconnects = &disconnects;
    s.SetConnected(true);
    s.CryptoInfo.Password = "geheim";
    s.ConnectParams.CryptoInfo.Password = "geheim";
  }
  EXPECT_EQ(disconnects, 1);
}

class CountingParams : public TKRBSQLParams {
 public:
  int32_t GetCount() const override { return 1; }
  uint32_t GetValuesSignature() const override { return signature; }
  uint32_t signature = 1;
};

class TestProcessor : public TKRBSQLProcessor {
 public:
  TestProcessor() : TKRBSQLProcessor(nullptr, std::make_unique<CountingParams>()) {}
  void Execute() override {
    TKRBSQLProcessor::Execute();
    FirstExecution = false;
  }
  void ApplyParams() override {
    TKRBSQLProcessor::ApplyParams();
    ++applied;
  }
  int applied = 0;
};

TEST(SQLProcessor, ReappliesParametersOnlyWhenAValueChanged) {
  TestProcessor p;
  auto& params = static_cast<CountingParams&>(*p.Params);
  p.RowsAffected = 5;
  p.Execute();
  EXPECT_EQ(p.applied, 0);
  EXPECT_EQ(p.RowsAffected, 0);
  p.Execute();
  EXPECT_EQ(p.applied, 0);
  params.signature = 2;
  p.Execute();
  EXPECT_EQ(p.applied, 1);
  EXPECT_TRUE(p.ParamsApplied);
  p.ExecuteNoResult();
  EXPECT_EQ(p.applied, 1);
  EXPECT_FALSE(p.ParamsApplied);
}

}  // namespace
}  // namespace krb

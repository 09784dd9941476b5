// Input: a saved table. The first byte chooses the reader, the rest is the stream:
//   even: a memory table (KRS1) loaded by LoadTableFromStream into a memory database;
//   odd:  a saved temporary table loaded into the temporary database.
// A table that loads is read whole and saved again.
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_stream.h"
#include "engine/storage/database_data.h"
#include "engine/storage/table_test_support.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace krb;
using namespace krb::testing_support;

// Makes each of the two sessions on first use and keeps it connected for the rest of the process.
// Inputs of the same kind therefore share a database, which LLVMFuzzerTestOneInput empties after
// each one.
TKRBLocalSession& Session(bool temporary) {
  static std::unique_ptr<TKRBLocalSession> memory, temp;
  auto& s = temporary ? temp : memory;
  if (!s) {
    s = std::make_unique<TKRBLocalSession>();
    s->InMemory = !temporary;
    s->Temporary = temporary;
    s->DatabaseName = temporary ? "TEMP" : "FUZZ";
    s->SetConnected(true);
  }
  return *s;
}

// Opens the loaded table by name through a second cursor, as the loading cursor is not used for
// reading. Engine errors pass to the caller.
void ReadAndSave(TKRBLocalSession& session, const std::string& table, bool temporary) {
  TKRBLocalCursor c;
  c.Session = &session;
  c.InMemory = !temporary;
  c.Temporary = temporary;
  c.TableName = table;
  c.OpenTable(nullptr, nullptr, nullptr);
  c.SetBOF();
  for (int rows = 0; rows < 1000 && c.GetRecord(grmNext) == grrRead; ++rows) {
    for (std::int32_t f = 0; f < c.FieldDefs.GetCount(); ++f) {
      TKRBVariant v;
      c.GetFieldValue(v, f, true, true);
    }
  }
  TKRBMemoryStream out;
  c.SaveTableToStream(out, TKRBSaveOptions{0, 0, 0, true}, true);
}

// The order matters: Fill writes its BLOB to field 2, which is B.
void BirdFields(TKRBFieldDefs& fields) {
  AddField(fields, "N", aftInteger);
  AddField(fields, "T", aftVarchar, 20);
  AddField(fields, "B", aftBlob)->BlobBlockSize = 16;
}

void Fill(TKRBLocalCursor& c) {
  for (int i = 0; i < 6; ++i) {
    c.BeginInsert();
    c.SetField("N", *Int(i));
    // Gives k0, k4, k8, k1, k5, k9: six different keys that do not arrive in sorted order, so the
    // index on T has to place k1 between earlier ones.
    c.SetField("T", *Text("k" + std::to_string(i * 37 % 11)));
    // Rows 0, 2 and 4 get BLOBs of 5, 19 and 33 bytes, which lie below 16, above 16 and above 32
    // for a block size of 16. The odd rows leave the field unset.
    if (i % 2 == 0) {
      std::string blob = "blob-" + std::string(static_cast<std::size_t>(i * 7), '#');
      c.OpenBlob(0, 2, 0)->Write(blob.data(), static_cast<std::int64_t>(blob.size()));
    }
    c.PostRecord(true);
  }
}

kwfuzz::Bytes Tagged(std::uint8_t tag, TKRBMemoryStream& s) {
  kwfuzz::Bytes b{tag};
  b.insert(b.end(), s.Memory(), s.Memory() + s.Size());
  return b;
}

}  // namespace

std::vector<kwfuzz::Bytes> kwfuzz::MakeSeeds() {
  std::vector<Bytes> seeds;
  // One seed for each compression algorithm from 0 to 3, each from a session and table of its own.
  for (std::uint8_t algorithm : {0, 1, 2, 3}) {
    auto session = MemorySession(FreshName("SEED"));
    TKRBFieldDefs fields;
    BirdFields(fields);
    TKRBIndexDefs indexes;
    TKRBConstraintDefs constraints;
    AddKeyConstraint(constraints, *AddIndex(indexes, "PK", {"N"}, true));
    AddIndex(indexes, "IT", {"T"});
    auto c = CreateAndOpen(*session, "BIRDS", fields, indexes, constraints);
    Fill(*c);
    TKRBMemoryStream s;
    c->SaveTableToStream(s, TKRBSaveOptions{algorithm, static_cast<std::uint8_t>(algorithm == 3 ? 1 : 6), 7, true}, true);
    seeds.push_back(Tagged(0, s));
  }
  // This is the same session that the odd inputs use later, so the seed table must be closed and
  // freed before returning.
  TKRBLocalSession& temp = Session(true);
  TKRBFieldDefs fields;
  BirdFields(fields);
  TKRBIndexDefs indexes;
  TKRBConstraintDefs constraints;
  AddIndex(indexes, "IT", {"T"});
  TKRBLocalCursor c;
  c.Session = &temp;
  c.Temporary = true;
  c.CreateTable(fields, indexes, constraints);
  c.OpenTable(nullptr, nullptr, nullptr);
  Fill(c);
  TKRBMemoryStream s;
  c.Table()->SaveToStream(c, s, 0, 0, 0, true);
  seeds.push_back(Tagged(1, s));
  c.CloseTable();
  temp.DatabaseData->FreeAllTableData();
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool temporary = (data[0] & 1) != 0;
  TKRBLocalSession& session = Session(temporary);
  TKRBMemoryStream in;
  in.Write(data + 1, static_cast<std::int64_t>(size - 1));
  in.SetPosition(0);
  try {
    TKRBLocalCursor loader;
    loader.Session = &session;
    if (temporary) {
      loader.Temporary = true;
      // Set while the table is created and filled from the stream, and cleared before ReadAndSave
      // opens it.
      loader.Loading = true;
      TKRBTableData* table = session.DatabaseData->CreateTableData(loader);
      table->LoadFromStream(loader, in);
      loader.Loading = false;
      // The name comes from the table data, as no name was set on the loader.
      ReadAndSave(session, table->TableName, true);
    } else {
      loader.InMemory = true;
      loader.LoadTableFromStream(in);
      ReadAndSave(session, loader.TableName, false);
    }
  } catch (const EKRBException&) {
  }
  // Reached after success and after a caught error alike. The cursors are already destroyed by
  // then, and without this call tables would pile up in the session that the next input reuses.
  session.DatabaseData->FreeAllTableData();
  return 0;
}

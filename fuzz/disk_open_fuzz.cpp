// Input: a whole database file. It is opened as a disk database (no password), and the two
// tables of the seed database are read as a program reads them: in physical order, every
// field of every row, BLOBs whole.
#include "engine/base/krb_exception.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"
#include "engine/storage/table_test_support.h"
#include "fuzz/fuzz_database.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace krb;

using kwfuzz::Database;

// An engine error ends the reading of this table and goes no further, so the caller can still try
// the next one.
void ReadTable(TKRBLocalSession& session, const char* table) {
  TKRBLocalCursor cursor;
  try {
    cursor.Session = &session;
    cursor.TableName = table;
    cursor.OpenTable(nullptr, nullptr, nullptr);
    cursor.SetBOF();
    // The cap ends the scan after 1000 rows even if a mutated file makes GetRecord return rows
    // without end.
    for (int rows = 0; rows < 1000 && cursor.GetRecord(grmNext) == grrRead; ++rows) {
      for (std::int32_t f = 0; f < cursor.FieldDefs.GetCount(); ++f) {
        TKRBVariant v;
        cursor.GetFieldValue(v, f, true, true);
      }
    }
  } catch (const EKRBException&) {
  }
}

}  // namespace

std::vector<kwfuzz::Bytes> kwfuzz::MakeSeeds() {
  using namespace krb::testing_support;
  const std::string file = Scratch().File("seed.kdb");
  {
    // Declared before the session and so destroyed after it: the database object stays in the
    // engine's list for as long as the session exists.
    Database db(file);
    TKRBLocalSession s;
    db.Configure(s);
    db.Data().CreateDatabase(&s);
    s.SetConnected(true);
    {
      TKRBFieldDefs fields;
      TKRBIndexDefs indexes;
      TKRBConstraintDefs constraints;
      AddField(fields, "ID", aftInteger);
      AddField(fields, "NAME", aftVarchar, 20);
      TKRBFieldDef* note = AddField(fields, "NOTE", aftMemo);
      note->BlobBlockSize = 64;
      note->BlobCompressionAlgorithm = 1;
      note->BlobCompressionLevel = 6;
      AddKeyConstraint(constraints, *AddIndex(indexes, "PK_ANIMALS", {"ID"}, true));
      TKRBLocalCursor creator;
      creator.Session = &s;
      creator.TableName = "ANIMALS";
      creator.CreateTable(fields, indexes, constraints);
    }
    {
      TKRBFieldDefs fields;
      TKRBIndexDefs indexes;
      TKRBConstraintDefs constraints;
      AddField(fields, "ID", aftInteger);
      AddField(fields, "KIND", aftVarchar, 12);
      AddField(fields, "WEIGHT", aftDouble);
      AddField(fields, "HATCHED", aftDate);
      AddField(fields, "SOLD", aftBoolean);
      TKRBFieldDef* pic = AddField(fields, "PIC", aftBlob);
      pic->BlobBlockSize = 256;
      pic->BlobCompressionAlgorithm = 3;
      pic->BlobCompressionLevel = 1;
      AddIndex(indexes, "IX_KIND", {"KIND"});
      TKRBLocalCursor creator;
      creator.Session = &s;
      creator.TableName = "BIRDS";
      creator.CreateTable(fields, indexes, constraints);
    }
    const char* kinds[] = {"Ente", "Gans", "Huhn", "Taube"};
    for (const char* table : {"ANIMALS", "BIRDS"}) {
      TKRBLocalCursor c;
      c.Session = &s;
      c.TableName = table;
      c.OpenTable(nullptr, nullptr, nullptr);
      for (int i = 0; i < 4; ++i) {
        c.BeginInsert();
        c.SetField("ID", *Int(i + 1));
        c.SetField(table[0] == 'A' ? "NAME" : "KIND", *Text(kinds[i]));
        // The lengths before compression are 30, 70, 110 and 150 bytes: the first is below NOTE's
        // block size of 64 and the others exceed it, while all four stay below PIC's 256.
        std::string blob(static_cast<std::size_t>(30 + 40 * i), static_cast<char>('a' + i));
        // 2 is the position of NOTE in ANIMALS and 5 that of PIC in BIRDS, counted from 0 in the
        // order of the AddField calls, so these numbers must follow any change to that order.
        c.OpenBlob(0, table[0] == 'A' ? 2 : 5, 0)->Write(blob.data(), static_cast<std::int64_t>(blob.size()));
        c.PostRecord(true);
      }
      c.CloseTable();
    }
    s.SetConnected(false);
  }
  // Read after the inner block has ended, when the session is disconnected and destroyed.
  return {ReadFile(file)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = kwfuzz::Scratch().File("input.kdb");
  kwfuzz::WriteFile(file, data, size);
  // Every input reuses the same file name, so a journal left by an earlier run would otherwise lie
  // beside this file when it is opened.
  std::filesystem::remove(file + "-journal");
  Database db(file);
  TKRBLocalSession session;
  db.Configure(session);
  try {
    session.SetConnected(true);
  } catch (const EKRBException&) {
    // Returning here still runs the destructors, the session's first and then that of db, which
    // takes its entry out of the engine's list before the next input adds its own.
    return 0;
  }
  ReadTable(session, "ANIMALS");
  ReadTable(session, "BIRDS");
  return 0;
}

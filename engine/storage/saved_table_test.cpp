// The saved form of memory tables (signature KRS1): round trips with BLOBs and indexes,
// uncompressed and compressed, whole databases, and one stream built byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/test_data.h"
#include "engine/storage/memory_engine.h"
#include "engine/storage/memory_page_manager.h"
#include "engine/storage/table_test_support.h"

namespace krb {
namespace {

using namespace krb::testing_support;

// Builds the shared sample table: five rows, with notes of 40, 42 and 44 bytes on the first, third
// and fifth, each longer than the 32-byte blob block, and no note on the other two. One row is
// then deleted, so callers get four rows and an open cursor.
std::unique_ptr<TKRBLocalCursor> MakeBirds(TKRBLocalSession& session) {
  TKRBFieldDefs fields;
  AddField(fields, "ID", aftAutoIncInteger);
  AddField(fields, "NAME", aftVarchar, 12);
  AddField(fields, "NOTE", aftMemo)->BlobBlockSize = 32;
  TKRBIndexDefs indexes;
  TKRBIndexDef* pk = AddIndex(indexes, "PK", {"ID"}, true);
  AddIndex(indexes, "IX_NAME", {"NAME"});
  TKRBConstraintDefs constraints;
  AddKeyConstraint(constraints, *pk);
  auto cursor = CreateAndOpen(session, "BIRDS", fields, indexes, constraints);
  const char* names[] = {"Taube", "Amsel", "Huhn", "Ente", "Gans"};
  for (int i = 0; i < 5; ++i) {
    cursor->StartNewRecord();
    cursor->SetField("NAME", *Text(names[i]));
    if (i % 2 == 0) {
      const std::string note = std::string(40 + i, static_cast<char>('a' + i));
      cursor->OpenBlob(0, 2, 0)->Write(note.data(), static_cast<std::int64_t>(note.size()));
    }
    cursor->PostRecord(true);
    EXPECT_EQ(cursor->Status, 0) << cursor->LastError;
  }
  cursor->SetBOF();
  cursor->GetRecord(grmNext);
  cursor->GetRecord(grmNext);
  cursor->DeleteRecord();  // a hole in the slots
  return cursor;
}

std::vector<std::string> Rows(TKRBLocalCursor& cursor, const std::string& index) {
  // The index chosen here stays set on the caller's cursor. Each row becomes ID, name and note
  // joined by colons, with "-" for a null note.
  cursor.SetIndexName(index);
  std::vector<std::string> rows;
  cursor.SetBOF();
  while (cursor.GetRecord(grmNext) == grrRead) {
    TKRBVariant id(bftInteger), name(bftString), note(bftMemo);
    cursor.GetField("ID", id);
    cursor.GetField("NAME", name);
    cursor.GetField("NOTE", note);
    rows.push_back(std::to_string(id.AsLargeInt()) + ":" + name.AsString() + ":" +
                   (note.IsNull() ? "-" : std::string(reinterpret_cast<const char*>(note.Data()), note.DataSize() - 1)));
  }
  return rows;
}

TEST(SavedTable, RoundTripsUncompressedAndCompressed) {
  for (std::uint8_t algorithm : {0, 1, 2}) {
    auto source = MemorySession(FreshName("SAVE"));
    auto cursor = MakeBirds(*source);
    const auto by_name = Rows(*cursor, "IX_NAME");
    const auto physical = Rows(*cursor, "");
    TKRBMemoryStream stream;
    cursor->SaveTableToStream(stream, {algorithm, 6, 77, true}, true);
    // The comma operator rewinds the stream first, as the save has moved its position; reading the
    // name moves it again, hence the second rewind before the load.
    EXPECT_EQ(ReadSavedTableName((stream.SetPosition(0), stream)), "BIRDS");
    auto target = MemorySession(FreshName("LOAD"));
    TKRBLocalCursor loader;
    // The loader is given a session but no table name: the table is created under the name the
    // stream carries.
    loader.Session = target.get();
    loader.InMemory = true;
    stream.SetPosition(0);
    loader.LoadTableFromStream(stream);
    auto loaded = OpenCursor(*target, "BIRDS");
    EXPECT_EQ(Rows(*loaded, "IX_NAME"), by_name) << int(algorithm);
    EXPECT_EQ(Rows(*loaded, ""), physical) << int(algorithm);
    // The sequence and the indexes go on working.
    loaded->StartNewRecord();
    loaded->SetField("NAME", *Text("Adler"));
    loaded->PostRecord(true);
    ASSERT_EQ(loaded->Status, 0) << loaded->LastError;
    TKRBVariant id(bftInteger);
    loaded->GetField("ID", id);
    // The source gave out IDs 1 to 5 and one of those rows was deleted; 6 shows that the sequence
    // goes on after the load and the deleted row's ID is not given out again.
    EXPECT_EQ(id.AsLargeInt(), 6);
    // Adler sorts before Amsel, the lowest name a source row can have, so the new row must come
    // first; the eight characters compared are ID and name with their colons.
    EXPECT_EQ(Rows(*loaded, "IX_NAME").front().substr(0, 8), "6:Adler:");
  }
}

TEST(SavedTable, WholeDatabaseRoundTrip) {
  auto source = MemorySession(FreshName("DBSAVE"));
  auto cursor = MakeBirds(*source);
  // Rows are read through PK on both sides, so the comparison also needs the key index to work
  // after a load of the whole database.
  const auto rows = Rows(*cursor, "PK");
  cursor->CloseTable();
  TKRBMemoryStream stream;
  source->SaveToStream(stream, {});
  auto target = MemorySession(FreshName("DBLOAD"));
  stream.SetPosition(0);
  target->LoadFromStream(stream);
  EXPECT_TRUE(target->TableExists("BIRDS"));
  EXPECT_EQ(Rows(*OpenCursor(*target, "BIRDS"), "PK"), rows);
}

// ---- loads from cut streams --------------------------------------------------------------

// A table's fields, indexes, constraints and rows, in one text.
std::string Snapshot(TKRBLocalSession& session, const std::string& table) {
  // A missing table yields a text instead of an error, so comparing two snapshots also shows a
  // table that a load has removed.
  if (!session.TableExists(table)) return table + " missing";
  auto cursor = OpenCursor(session, table);
  cursor->RefreshMetadata();
  std::string text = table + " fields";
  for (std::int32_t i = 0; i < cursor->FieldDefs.GetCount(); ++i) {
    const TKRBFieldDef* f = cursor->FieldDefs.GetFieldDef(i);
    text += " " + f->Name() + "/" + std::to_string(f->AdvancedType) + "/" + std::to_string(f->Size);
  }
  text += "; indexes";
  for (std::int32_t i = 0; i < cursor->IndexDefs.GetCount(); ++i)
    text += " " + cursor->IndexDefs.GetIndexDef(i)->Name();
  text += "; constraints";
  for (std::int32_t i = 0; i < cursor->ConstraintDefs.GetCount(); ++i)
    text += " " + cursor->ConstraintDefs.GetConstraintDef(i)->Name();
  text += "; rows";
  cursor->SetBOF();
  while (cursor->GetRecord(grmNext) == grrRead) {
    text += " [";
    for (std::int32_t i = 0; i < cursor->FieldDefs.GetCount(); ++i) {
      const TKRBFieldDef* f = cursor->FieldDefs.GetFieldDef(i);
      TKRBVariant value(f->BaseType);
      cursor->GetField(f->Name(), value);
      text += (i > 0 ? "|" : "") + (value.IsNull() ? std::string("-") : value.AsString());
    }
    text += "]";
  }
  return text;
}

// A table EGGS beside BIRDS (MakeBirds), with `rows` rows and, with `shell`, a text field.
void MakeEggs(TKRBLocalSession& session, int rows, bool shell) {
  TKRBFieldDefs fields;
  AddField(fields, "EGG", aftInteger);
  // The optional field sits in the middle, so the two shapes differ in field count and in WEIGHT's
  // position, not just in their rows.
  if (shell) AddField(fields, "SHELL", aftVarchar, 8);
  AddField(fields, "WEIGHT", aftInteger);
  TKRBIndexDefs indexes;
  AddIndex(indexes, "IX_EGG", {"EGG"});
  TKRBConstraintDefs constraints;
  auto cursor = CreateAndOpen(session, "EGGS", fields, indexes, constraints);
  for (int i = 0; i < rows; ++i) {
    cursor->StartNewRecord();
    cursor->SetField("EGG", *Int(i));
    if (shell) cursor->SetField("SHELL", *Text("s" + std::to_string(i)));
    cursor->SetField("WEIGHT", *Int(50 + i));
    cursor->PostRecord(true);
    // A fatal assertion leaves only this helper, which must return void for it; the calling test
    // goes on after a failure here.
    ASSERT_EQ(cursor->Status, 0) << cursor->LastError;
  }
}

// A saved table, and a saved whole database, cut short at points across it (in the header, in the
// name, in the definitions, in the rows and BLOBs, one byte short): the load fails, and every
// table the database had is as it was, the one of the stream's name included. The stream's
// tables differ from the database's in structure and rows.
TEST(SavedTable, ALoadFromACutStreamLeavesEveryTableAsItWas) {
  auto source = MemorySession(FreshName("CUTSRC"));
  MakeBirds(*source)->CloseTable();
  MakeEggs(*source, 5, true);
  TKRBMemoryStream table_stream;
  {
    TKRBLocalCursor saver;
    saver.Session = source.get();
    saver.InMemory = true;
    saver.TableName = "BIRDS";
    saver.SaveTableToStream(table_stream, {0, 0, 0, true}, false);
  }
  TKRBMemoryStream compressed_stream;
  {
    TKRBLocalCursor saver;
    saver.Session = source.get();
    saver.InMemory = true;
    saver.TableName = "EGGS";
    saver.SaveTableToStream(compressed_stream, {1, 6, 0, true}, false);
  }
  TKRBMemoryStream database_stream;
  source->SaveToStream(database_stream, {});
  struct Case {
    const char* what;
    TKRBMemoryStream* stream;
    bool whole_database;
  } cases[] = {{"table", &table_stream, false},
               {"compressed table", &compressed_stream, false},
               {"database", &database_stream, true}};
  for (const Case& c : cases) {
    const std::int64_t size = c.stream->Size();
    // The database's stream holds its table count, BIRDS as the table's stream does, then EGGS:
    // there cuts in the second table's definitions and its last row too.
    const std::int64_t second = 4 + table_stream.Size();
    // The fixed cuts follow the header laid out in GoldenStream: in the plain table's stream 20
    // ends just after the record count, and 46 keeps three of the five letters of BIRDS, which
    // start at 43. The fractions scale with the size: 300 bytes would be cut at 100, 150, 225 and
    // 299.
    for (const std::int64_t cut : {std::int64_t{20}, std::int64_t{46}, std::int64_t{90}, size / 3, size / 2,
                                   size * 3 / 4, size - 1, second + 30, second + 90}) {
      // A cut at or past the end would leave the stream whole, and the load would rightly succeed.
      // For the plain table second is size + 4, so its last two cuts are dropped here.
      if (cut >= size) continue;
      // Each cut gets a database of its own, so what one failed load leaves cannot hide or cause a
      // difference in the next.
      auto target = MemorySession(FreshName("CUTDST"));
      {
        TKRBFieldDefs fields;
        AddField(fields, "ID", aftInteger);
        AddField(fields, "WING", aftInteger);
        TKRBIndexDefs indexes;
        TKRBConstraintDefs constraints;
        auto birds = CreateAndOpen(*target, "BIRDS", fields, indexes, constraints);
        birds->StartNewRecord();
        birds->SetField("ID", *Int(9));
        birds->SetField("WING", *Int(31));
        birds->PostRecord(true);
        ASSERT_EQ(birds->Status, 0) << birds->LastError;
      }
      MakeEggs(*target, 2, false);
      const std::string before = Snapshot(*target, "BIRDS") + "\n" + Snapshot(*target, "EGGS");
      TKRBMemoryStream in;
      // Only the first cut bytes are copied, so the source stream stays whole for the next cut and
      // for the full load below.
      in.Write(c.stream->Memory(), cut);
      in.SetPosition(0);
      try {
        if (c.whole_database) {
          target->LoadFromStream(in);
        } else {
          TKRBLocalCursor loader;
          loader.Session = target.get();
          loader.InMemory = true;
          loader.LoadTableFromStream(in);
        }
        // Reached only when the cut stream loaded; the report is not fatal, so the snapshots are
        // still compared afterwards.
        ADD_FAILURE() << c.what << " cut at " << cut << " of " << size << " loaded";
      } catch (const EKRBException&) {
      }
      EXPECT_EQ(Snapshot(*target, "BIRDS") + "\n" + Snapshot(*target, "EGGS"), before)
          << c.what << " cut at " << cut << " of " << size;
      std::vector<std::string> names;
      target->GetTableNames(names);
      // The snapshots look only at the two known names; the count would show a third table created
      // by the failed load.
      EXPECT_EQ(names.size(), 2u) << c.what << " cut at " << cut;
    }
    // The whole stream replaces the tables it holds.
    auto target = MemorySession(FreshName("WHOLE"));
    // Only EGGS exists beforehand, so the full loads cover both replacing a table of another shape
    // and creating BIRDS from nothing.
    MakeEggs(*target, 2, false);
    c.stream->SetPosition(0);
    if (c.whole_database) {
      target->LoadFromStream(*c.stream);
    } else {
      TKRBLocalCursor loader;
      loader.Session = target.get();
      loader.InMemory = true;
      loader.LoadTableFromStream(*c.stream);
    }
    // A single-table stream is compared only for the table it names: the first case checks BIRDS
    // and skips EGGS, the second does the reverse, and the database case checks both.
    for (const char* table : {"BIRDS", "EGGS"})
      if (c.whole_database || SameName(ReadSavedTableName((c.stream->SetPosition(0), *c.stream)), table))
        EXPECT_EQ(Snapshot(*target, table), Snapshot(*source, table)) << c.what;
  }
}

// A table of one Integer field X with two records (7 and null), built byte by byte.
std::vector<std::uint8_t> GoldenStream() {
  std::vector<std::uint8_t> s;
  // put copies a value's bytes as they lie in memory, so numbers in the stream have the byte order
  // of the machine that runs the test.
  auto put = [&s](const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    s.insert(s.end(), b, b + n);
  };
  auto i32 = [&put](std::int32_t v) { put(&v, 4); };
  auto i64 = [&put](std::int64_t v) { put(&v, 8); };
  auto u8 = [&s](std::uint8_t v) { s.push_back(v); };
  put("KRS1", 4);
  // The loader takes this version while 4.98 is refused as too new, and the saver must write the
  // same value for the byte comparison to hold.
  const double version = 4.97;
  put(&version, 8);
  i64(2);  // records
  i64(0);  // uncompressed size
  i64(0);  // reserved
  i32(0);  // size argument
  u8(0);   // no compression
  u8(1);   // mode
  u8(4);   // name length
  put("GOLD", 4);
  i64(100);  // object-ID sequence
  i32(0);    // sequences
  i32(1);    // fields
  u8(1);
  put("X", 1);
  i32(5);  // ObjectID
  u8(bftInteger);
  u8(aftInteger);
  i32(0);  // size
  u8(bftInteger);
  u8(255);  // no default
  i32(0);   // constraints
  i32(0);   // indexes
  TKRBMemoryStream pages;
  // The page section comes from an empty page manager rather than literal bytes, so this part
  // follows that class's own format.
  TKRBMemoryPageManager().SaveToStream(pages);
  put(pages.Memory(), static_cast<std::size_t>(pages.Size()));
  i32(2);  // capacity
  u8(1);   // compact
  i32(0);  // min slot
  i32(1);  // max slot
  u8(0);   // deleted bits
  // Each record is a null flag and a four-byte value, five bytes in all; a null record still
  // carries its value bytes, here zero.
  u8(0);   // record 0: not null, 7
  i32(7);
  u8(1);  // record 1: null
  i32(0);
  return s;
}

TEST(SavedTable, HandBuiltStreamLoadsAndSavesByteForByte) {
  const auto golden = GoldenStream();
  auto session = MemorySession(FreshName("GOLDEN"));
  TKRBMemoryStream in;
  in.Write(golden.data(), static_cast<std::int64_t>(golden.size()));
  in.SetPosition(0);
  TKRBLocalCursor loader;
  loader.Session = session.get();
  loader.InMemory = true;
  loader.LoadTableFromStream(in);
  auto cursor = OpenCursor(*session, "GOLD");
  ASSERT_EQ(cursor->GetRecordCount(), 2);
  cursor->SetBOF();
  ASSERT_EQ(cursor->GetRecord(grmNext), grrRead);
  TKRBVariant x(bftInteger);
  cursor->GetField("X", x);
  EXPECT_EQ(x.AsInteger(), 7);
  ASSERT_EQ(cursor->GetRecord(grmNext), grrRead);
  cursor->GetField("X", x);
  EXPECT_TRUE(x.IsNull());
  TKRBMemoryStream out;
  cursor->SaveTableToStream(out, {0, 0, 0, true}, true);
  // The size must be checked first and fatally: memcmp reads golden.size() bytes from out and
  // would run past the end of a shorter one.
  ASSERT_EQ(out.Size(), static_cast<std::int64_t>(golden.size()));
  EXPECT_EQ(std::memcmp(out.Memory(), golden.data(), golden.size()), 0);
}

TEST(SavedTable, DamagedHeadersAreRefused) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
    int code;
  };
  auto dbl = [](double v) {
    std::vector<std::uint8_t> b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
  };
  // Each patch changes one header field of a stream that otherwise loads: the signature is bytes 0
  // to 3, the version the eight bytes from 4. The error code then tells which check refused it,
  // with three codes for the version alone.
  const Case cases[] = {
      {"signature", 0, {'K', 'R', 'S', '2'}, 10161},
      {"newer version", 4, dbl(4.98), 10162},
      {"old version", 4, dbl(1.02), 10455},
      {"oldest version", 4, dbl(0.5), 10443},
      {"short stream", 99999, {}, 10160},
  };
  for (const Case& c : cases) {
    auto golden = GoldenStream();
    // 99999 is a mark and not an offset: the stream is cut to 20 bytes, signature, version and
    // record count (4 + 8 + 8), and nothing is patched.
    if (c.offset == 99999) golden.resize(20);
    else std::memcpy(golden.data() + c.offset, c.bytes.data(), c.bytes.size());
    auto session = MemorySession(FreshName("DAMAGED"));
    TKRBMemoryStream in;
    in.Write(golden.data(), static_cast<std::int64_t>(golden.size()));
    in.SetPosition(0);
    TKRBLocalCursor loader;
    loader.Session = session.get();
    loader.InMemory = true;
    try {
      loader.LoadTableFromStream(in);
      ADD_FAILURE() << c.what;
    } catch (const EKRBException& e) {
      EXPECT_EQ(e.NativeError(), c.code) << c.what << ": " << e.Message();
    }
    EXPECT_FALSE(session->TableExists("GOLD")) << c.what;
  }
  // A version of 1.0201 is still read.
  auto golden = GoldenStream();
  // This lies just above the refused 1.02, so the two values close in on the lower bound of the
  // versions the loader reads.
  const double old = 1.0201;
  std::memcpy(golden.data() + 4, &old, 8);
  auto session = MemorySession(FreshName("OLDOK"));
  TKRBMemoryStream in;
  in.Write(golden.data(), static_cast<std::int64_t>(golden.size()));
  in.SetPosition(0);
  TKRBLocalCursor loader;
  loader.Session = session.get();
  loader.InMemory = true;
  EXPECT_NO_THROW(loader.LoadTableFromStream(in));
}

// Saved tables from damaged files: declared body sizes far beyond the compressed bytes, and a
// field size that makes the record store's slots gigabytes large. Each is refused before the
// declared size is allocated, and no table is left behind.
TEST(SavedTable, DamagedSavedTablesFromFilesAreRefused) {
  struct Case {
    const char* file;
    int code;
  } cases[] = {{"krs1-declared-body-size", 10160},
               {"krs1-bzip-declared-body-size", 10160},
               {"krs1-field-size-record-store", 10201}};
  for (const auto& c : cases) {
    auto bytes = ReadTestData(c.file);
    auto session = MemorySession(FreshName("DAMAGED"));
    TKRBMemoryStream in;
    in.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    in.SetPosition(0);
    TKRBLocalCursor loader;
    loader.Session = session.get();
    loader.InMemory = true;
    try {
      loader.LoadTableFromStream(in);
      ADD_FAILURE() << c.file;
    } catch (const EKRBException& e) {
      EXPECT_EQ(e.NativeError(), c.code) << c.file << ": " << e.Message();
    }
    // The limit is 67,108,864 bytes. A load that first allocated the declared size and then failed
    // with the right code would pass the check above but not this one.
    EXPECT_LT(MemoryManager().PeakTotal(), std::int64_t{64} << 20) << c.file;
  }
}

}  // namespace
}  // namespace krb

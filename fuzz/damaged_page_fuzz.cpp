// Input: one damaged page of a small sound database file that the target builds itself.
//   byte 0      the page (modulo the file's page count)
//   byte 1      how: 0 the bytes from byte 4 on are written at the offset, 1 zeros, 2 ones,
//               3 every byte inverted (1-3 from the offset to the page's end)
//   bytes 2-3   the offset in the page (little-endian, modulo the page size)
// The file is opened, every row of its tables read (in physical order and in key order, and
// rows looked up by their key), then written: inserts, an update and a delete in one
// transaction, a commit, and a run of inserts that grows the file. It is then opened afresh and
// read again. Engine errors are answers; a finding is a crash, a hang (libFuzzer's -timeout), a
// file cut shorter than the pages of the rows left in it, a row read before the writes that the
// reads after give differently or not at all without an error, or a row read by its key that
// was never written: its key another than the one it was found by or than any written, or its
// values other than the ones written (the values only where the damaged page holds none of the
// table's rows or texts, as without a checksum bytes changed in place read as values).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "engine/base/krb_exception.h"
#include "engine/disk/database_format.h"
#include "engine/storage/local_cursor.h"
#include "engine/sql/sql_expression.h"
#include "engine/storage/local_session.h"
#include "engine/storage/table_test_support.h"
#include "fuzz/fuzz_database.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace krb;

constexpr std::size_t kPageSize = 1024;
constexpr std::size_t kDataOffset = 298;  // the pages follow the file's header
constexpr const char* kTables[] = {"RINGS", "ANIMALS"};

using kwfuzz::Database;

void Create(TKRBLocalSession& s, const char* table, bool fixed) {
  using namespace krb::testing_support;
  TKRBFieldDefs fields;
  TKRBIndexDefs indexes;
  TKRBConstraintDefs constraints;
  AddField(fields, "ID", aftInteger);
  if (fixed) {
    // Rows of 11 bytes: 88 slots on a page, no bit of the slot map left over.
    AddField(fields, "A", aftSmallInt);
    AddField(fields, "B", aftInteger);
  } else {
    AddField(fields, "NAME", aftVarchar, 20);
    AddField(fields, "NOTE", aftMemo)->BlobBlockSize = 64;
  }
  AddKeyConstraint(constraints, *AddIndex(indexes, std::string("PK_") + table, {"ID"}, true));
  TKRBLocalCursor creator;
  creator.Session = &s;
  creator.TableName = table;
  creator.CreateTable(fields, indexes, constraints);
}

void SetRow(TKRBLocalCursor& c, std::int64_t id, std::int64_t salt) {
  using namespace krb::testing_support;
  c.SetField("ID", *Int(id));
  if (c.TableName == "RINGS") {
    c.SetField("A", *Int((id + salt) * 2));
    c.SetField("B", *Int((id + salt) * 7));
  } else {
    c.SetField("NAME", *Text("N" + std::to_string(id + salt)));
    if (id % 3 == 0) {
      const std::string note(static_cast<std::size_t>(20 + id % 150), static_cast<char>('a' + id % 26));
      c.OpenBlob(0, 2, 0)->Write(note.data(), static_cast<std::int64_t>(note.size()));
    }
  }
}

std::string Fields(TKRBLocalCursor& c);

// Per table, the rows of the sound file by ID as they read back (every field, as Fields gives
// them): the values written, a note carried over from the row before included.
std::map<std::string, std::map<std::int64_t, std::string>>& SoundRows() {
  static std::map<std::string, std::map<std::int64_t, std::string>> rows;
  return rows;
}

// The sound file: RINGS of 300 rows (the last of its row pages partly filled), ANIMALS of 40.
const kwfuzz::Bytes& SoundFile() {
  static const kwfuzz::Bytes bytes = [] {
    RegisterSQLExpressions();  // a row is found by its key (Locate)
    const std::string file = kwfuzz::Scratch().File("sound.kdb");
    Database db(file);
    TKRBLocalSession s;
    db.Configure(s);
    db.Data().CreateDatabase(&s);
    s.SetConnected(true);
    Create(s, "RINGS", true);
    Create(s, "ANIMALS", false);
    for (const char* table : kTables) {
      TKRBLocalCursor c;
      c.Session = &s;
      c.TableName = table;
      c.OpenTable(nullptr, nullptr, nullptr);
      const int rows = table[0] == 'R' ? 300 : 40;
      s.StartTransaction();
      for (int id = 1; id <= rows; ++id) {
        c.BeginInsert();
        SetRow(c, id, 0);
        c.PostRecord(true);
      }
      s.Commit(true);
      c.SetBOF();
      while (c.GetRecord(grmNext) == grrRead) {
        TKRBVariant id;
        c.GetField("ID", id);
        SoundRows()[table][id.AsLargeInt()] = Fields(c);
      }
      c.CloseTable();
    }
    s.SetConnected(false);
    return kwfuzz::ReadFile(file);
  }();
  return bytes;
}

struct Row {
  std::int64_t Id = 0;
  std::string Text;  // every field
  std::int32_t PageNo = -1;
};

// What the target wrote into a table, as a row read by its key is checked against it.
struct Written {
  const char* Table;
  std::set<std::int64_t> Ids;      // the IDs of rows written (or maybe written) with salt 0
  std::set<std::int64_t> Salted;   // the IDs that may have been updated with salt 7
  bool ValuesHold = true;          // the damaged page holds none of the table's rows or texts
};

// The IDs of the rows of the sound file.
std::set<std::int64_t> SoundIds(const char* table) {
  std::set<std::int64_t> ids;
  for (std::int64_t id = 1; id <= (table[0] == 'R' ? 300 : 40); ++id) ids.insert(id);
  return ids;
}

[[noreturn]] void Finding(const std::string& what);

// A row read by its key: one written, with the values written where they must hold.
void CheckWritten(TKRBLocalCursor& c, const Written& w) {
  TKRBVariant id_value;
  c.GetField("ID", id_value);
  if (id_value.IsNull()) Finding(std::string("a row of ") + w.Table + " without its key read by key");
  const std::int64_t id = id_value.AsLargeInt();
  if (!w.Ids.count(id) && !w.Salted.count(id))
    Finding(std::string("a row of ") + w.Table + " read by key that was never written: ID " + std::to_string(id));
  if (!w.ValuesHold) return;
  const auto salted = [&](std::int64_t salt) {
    TKRBVariant v;
    if (w.Table[0] == 'R') {
      c.GetField("A", v);
      if (v.IsNull() || v.AsLargeInt() != (id + salt) * 2) return false;
      c.GetField("B", v);
      return !v.IsNull() && v.AsLargeInt() == (id + salt) * 7;
    }
    c.GetField("NAME", v);
    return !v.IsNull() && v.AsString() == "N" + std::to_string(id + salt);
  };
  // A row of the sound file that no write may have changed reads as it was written, field by
  // field; another (inserted or maybe updated here) holds the values its salt gives.
  const auto& sound = SoundRows()[w.Table];
  const auto as_written = sound.find(id);
  const bool unchanged = as_written != sound.end() && !w.Salted.count(id);
  const bool holds = unchanged ? Fields(c) == as_written->second
                               : (w.Ids.count(id) && salted(0)) || (w.Salted.count(id) && salted(7));
  if (!holds)
    Finding(std::string("a row of ") + w.Table + " read by key with values never written: ID " + std::to_string(id) +
            " " + Fields(c));
}

// Every row `w` names looked up by its key: found, it is the row of that key as written.
void LookUpByKey(TKRBLocalSession& s, const Written& w) {
  using namespace krb::testing_support;
  TKRBLocalCursor c;
  try {
    c.Session = &s;
    c.TableName = w.Table;
    c.OpenTable(nullptr, nullptr, nullptr);
    c.SetIndexName((std::string("PK_") + w.Table).c_str());
    for (const std::set<std::int64_t>* ids : {&w.Ids, &w.Salted})
      for (std::int64_t id : *ids) {
        if (!c.Locate({"ID"}, {Int(id).get()}, {})) continue;
        TKRBVariant found;
        c.GetField("ID", found);
        if (found.IsNull() || found.AsLargeInt() != id)
          Finding(std::string("a row of ") + w.Table + " looked up by ID " + std::to_string(id) + " is another: " +
                  Fields(c));
        CheckWritten(c, w);
      }
  } catch (const EKRBException&) {
  }
}

std::string Fields(TKRBLocalCursor& c) {
  std::string text;
  for (std::int32_t f = 0; f < c.FieldDefs.GetCount(); ++f) {
    TKRBVariant v;
    c.GetFieldValue(v, f, true, true);
    text += v.IsNull() ? std::string("<null>") : v.AsString();
    text += '|';
  }
  return text;
}

// The rows of `table` in physical order (`index` empty) or in the index's order, each of the
// latter checked against `written`; false when a read raised an engine error.
bool ReadRows(TKRBLocalSession& s, const char* table, const char* index, std::vector<Row>& rows,
              const Written* written = nullptr) {
  TKRBLocalCursor c;
  try {
    c.Session = &s;
    c.TableName = table;
    c.OpenTable(nullptr, nullptr, nullptr);
    if (*index) c.SetIndexName(index);
    c.SetBOF();
    for (int n = 0; n < 2000 && c.GetRecord(grmNext) == grrRead; ++n) {
      TKRBVariant id;
      c.GetField("ID", id);
      rows.push_back({id.IsNull() ? -1 : id.AsLargeInt(), Fields(c), c.RecordID.PageNo});
      if (*index && written != nullptr) CheckWritten(c, *written);
    }
    return c.Status == 0;
  } catch (const EKRBException&) {
    return false;
  }
}

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

// The writes: in one transaction three inserts, an update and a delete of rows read before; then
// 60 inserts into RINGS that take new pages. The commits are not flushed: a sync per input only
// slows the run. The ids changed or deleted go into `touched`, the rows written into `written`
// before each write (a failed one may still have done part of it).
void Write(TKRBLocalSession& s, const std::vector<Row>& before, const char* table, std::set<std::int64_t>& touched,
           Written& written) {
  TKRBLocalCursor c;
  try {
    c.Session = &s;
    c.TableName = table;
    c.OpenTable(nullptr, nullptr, nullptr);
    c.SetIndexName((std::string("PK_") + table).c_str());
    s.StartTransaction();
    for (std::int64_t id = 5001; id <= 5003; ++id) {
      written.Ids.insert(id);
      c.BeginInsert();
      SetRow(c, id, 0);
      c.PostRecord(true);
    }
    using namespace krb::testing_support;
    for (std::size_t k : {before.size() / 2, before.size() - 1}) {
      if (before.empty()) break;
      const std::int64_t id = before[k].Id;
      touched.insert(id);  // before the change: a failed one may still have done part of it
      if (k != before.size() - 1) written.Salted.insert(id);
      if (!c.Locate({"ID"}, {Int(id).get()}, {})) continue;
      if (k == before.size() - 1) {
        c.DeleteRecord();
      } else {
        c.BeginEdit();
        SetRow(c, id, 7);
        c.PostRecord(false);
      }
    }
    s.Commit(false);
    if (table[0] == 'R') {
      s.StartTransaction();
      for (std::int64_t id = 6001; id <= 6060; ++id) {
        written.Ids.insert(id);
        c.BeginInsert();
        SetRow(c, id, 0);
        c.PostRecord(true);
      }
      s.Commit(false);
    }
  } catch (const EKRBException&) {
    try {
      if (s.InTransaction()) s.Rollback();
    } catch (const EKRBException&) {
    }
  }
}

// Connected: false when the file is refused at its open.
bool Connect(TKRBLocalSession& s) {
  try {
    s.SetConnected(true);
    return true;
  } catch (const EKRBException&) {
    return false;
  }
}

void Disconnect(TKRBLocalSession& s) {
  try {
    s.SetConnected(false);
  } catch (const EKRBException&) {
  }
}

}  // namespace

std::vector<kwfuzz::Bytes> kwfuzz::MakeSeeds() {
  // Page 0's map zeroed behind its header, RINGS' last row page zeroed, a byte of a page changed.
  return {{0, 1, 40, 0}, {9, 1, 40, 0}, {12, 3, 0, 0}, {5, 0, 44, 0, 0xFF, 0x7F}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  kwfuzz::Bytes bytes = SoundFile();
  const std::size_t pages = (bytes.size() - kDataOffset) / kPageSize;
  std::uint8_t* page = bytes.data() + kDataOffset + (data[0] % pages) * kPageSize;
  const std::size_t offset = (data[2] | data[3] << 8) % kPageSize;
  const std::uint8_t how = data[1] % 4;
  if (how == 0) {
    std::copy_n(data + 4, std::min(size - 4, kPageSize - offset), page + offset);
  } else {
    for (std::size_t at = offset; at < kPageSize; ++at)
      page[at] = how == 1 ? 0 : how == 2 ? 0xFF : static_cast<std::uint8_t>(~page[at]);
  }
  // The damaged page's type as the sound file has it: of a row, text or definitions page, the
  // values read by key may be any bytes (no checksum tells them apart), their keys may not.
  const std::uint16_t damaged_type = StoredPageType(SoundFile().data() + (page - bytes.data()));
  const bool values_hold = damaged_type != PageTypeIDTableRows && damaged_type != PageTypeIDTableDataSmall &&
                           damaged_type != PageTypeIDTableDataLarge && damaged_type != KRBPageTypeIDTableMetadata;
  const std::string file = kwfuzz::Scratch().File("input.kdb");
  kwfuzz::WriteFile(file, bytes.data(), bytes.size());
  std::filesystem::remove(file + "-journal");

  // Per table, the rows read before the writes in physical order and in key order.
  std::map<std::string, std::vector<Row>> before[2];
  std::set<std::int64_t> touched[2];
  Written written[2] = {{kTables[0], SoundIds(kTables[0]), {}, values_hold},
                        {kTables[1], SoundIds(kTables[1]), {}, values_hold}};
  {
    Database db(file);
    TKRBLocalSession s;
    db.Configure(s);
    if (!Connect(s)) return 0;
    for (int t = 0; t < 2; ++t) {
      std::vector<Row>& rows = before[0][kTables[t]];
      ReadRows(s, kTables[t], "", rows);
      ReadRows(s, kTables[t], (std::string("PK_") + kTables[t]).c_str(), before[1][kTables[t]], &written[t]);
      LookUpByKey(s, written[t]);
      Write(s, rows, kTables[t], touched[t], written[t]);
    }
    Disconnect(s);
  }
  // No row left in the file lies behind its end.
  const std::size_t length = kwfuzz::ReadFile(file).size();
  for (int t = 0; t < 2; ++t)
    for (const Row& r : before[0][kTables[t]])
      if (!touched[t].count(r.Id) && r.PageNo >= 0 &&
          length < kDataOffset + (static_cast<std::size_t>(r.PageNo) + 1) * kPageSize)
        Finding("the file was cut to " + std::to_string(length) + " bytes before page " + std::to_string(r.PageNo) +
                " of a row of " + kTables[t]);
  Database db(file);
  TKRBLocalSession s;
  db.Configure(s);
  if (!Connect(s)) return 0;
  for (int t = 0; t < 2; ++t) {
    for (int keyed = 0; keyed < 2; ++keyed) {
      std::vector<Row> after;
      const std::string index_name = keyed ? std::string("PK_") + kTables[t] : std::string();
      if (keyed) LookUpByKey(s, written[t]);
      if (!ReadRows(s, kTables[t], index_name.c_str(), after, &written[t])) continue;
      std::multiset<std::string> read;
      for (const Row& r : after) read.insert(r.Text);
      for (const Row& r : before[keyed][kTables[t]])
        if (!touched[t].count(r.Id) && !read.count(r.Text))
          Finding(std::string("a row of ") + kTables[t] + " read before the writes is gone: " + r.Text);
    }
  }
  Disconnect(s);
  return 0;
}

// Input: an SQL script, run by a query component over a small in-memory database (T, U, V with
// a few rows, NULLs and an index). Every command kind the processor knows may appear.
#include <string>

#include "engine/base/krb_exception.h"
#include "engine/components/database_component.h"
#include "engine/components/query_component.h"
#include "engine/components/table_component.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/database_data.h"
#include "fuzz/fuzz_support.h"
#include "platform/db/database_error.h"
#include "platform/db/field.h"

namespace {

using namespace krb;

// Fills six rows from a cycle of four, so that values repeat and both columns get a NULL: A
// becomes 0, 1, 2, 3, NULL, 1 and B becomes x, Y, y, NULL, x, Y. The double 1 gives GROUP BY a
// group with a count of 2, and Y beside y brings letter case into comparisons.
void MakeTable(const std::string& name, bool indexed) {
  TKRBTable t;
  t.SetDatabaseName("FUZZDB");
  t.SetTableName(name);
  TKRBAdvFieldDef& a = t.AdvFieldDefs.Add();
  a.Name = "A";
  a.DataType = aftInteger;
  TKRBAdvFieldDef& b = t.AdvFieldDefs.Add();
  b.Name = "B";
  b.DataType = aftVarchar;
  b.Size = 10;
  if (indexed) t.IndexDefs().Add("IX_" + name, "A", {});
  t.CreateTable();
  t.Open();
  const char* texts[] = {"x", "Y", "y", nullptr};
  for (int i = 0; i < 6; ++i) {
    t.Append();
    // A field that is not set stays NULL in the posted row: A in row 4, B in row 3.
    if (i != 4) t.FieldByName("A").SetAsInteger(i % 4);
    if (texts[i % 4] != nullptr) t.FieldByName("B").SetAsString(texts[i % 4]);
    t.Post();
  }
  t.Close();
}

// Opened at the first call and kept for the whole process through a pointer that is not deleted,
// so the tables outlive a single input.
TKRBDatabase& Database() {
  static TKRBDatabase* database = [] {
    InitializeDatabaseDataList();
    auto* d = new TKRBDatabase();
    d->SetDatabaseName("FUZZDB");
    d->SetInMemory(true);
    d->Open();
    return d;
  }();
  return *database;
}

}  // namespace

std::vector<kwfuzz::Bytes> kwfuzz::MakeSeeds() {
  const char* texts[] = {
      "select * from T",
      "select A, count(*) from T group by A having count(*) > 1 order by 2 desc",
      "select T.A, U.B from T left join U on T.A = U.A where U.B <> '' ",
      "select A from T union select A from U except select A from V intersect select A from T",
      "select top 2, 1 distinct B from T where A in (select A from U) order by B",
      "select * from (select A, B from V) X where exists (select A from T);; select max(A) M from U",
      "select A into W from T; select * from W",
      "select B from T where B >= 'yyyyyyyyyyyy' or B = 'xxxxxxxxxxxx'; select A X from U where X = 1",
      "select T.A, U.B from T join U on T.A = U.B; select B from T union select A from U",
      "select count(*), sum(A) from T having count(*) > 1; delete from V X where X.A = 1 order by A desc",
  };
  std::vector<Bytes> seeds;
  // The length leaves out the closing zero, so a seed holds just the characters of its script.
  for (const char* text : texts) seeds.emplace_back(text, text + std::char_traits<char>::length(text));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Database();
  // Runs for the first input only. T and V have an index on A and U has none, so scripts can meet
  // both kinds of table.
  static bool made = [] {
    MakeTable("T", true);
    MakeTable("U", false);
    MakeTable("V", true);
    return true;
  }();
  (void)made;
  TKRBQuery q;
  q.SetDatabaseName("FUZZDB");
  // Only the two exception types below count as a refusal; anything else thrown leaves the
  // function and libFuzzer reports a crash.
  try {
    // The input has no closing zero and may contain zero bytes, so pointer and size make the text.
    q.SQL().SetText(std::string(reinterpret_cast<const char*>(data), size));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
    }
    q.Close();
  } catch (const EKRBException&) {
  } catch (const db::EDatabaseError&) {
    // the query's own refusals (no SQL text, parameters)
  }
  // A table made by SELECT ... INTO is dropped again, so that each input starts alike.
  TKRBTable w;
  w.SetDatabaseName("FUZZDB");
  w.SetTableName("W");
  try {
    if (w.Exists()) w.DeleteTable();
  } catch (const EKRBException&) {
  }
  return 0;
}

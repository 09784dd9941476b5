// Input: SQL text (cp1252 bytes) after a first byte that chooses (modulo 8) what is made of it:
//   0  every command and token of the lexer (with the parameters :P1 and :P2 known);
//   1  a condition, parsed and evaluated (three-valued) with the parameters;
//   2  a value, parsed and evaluated;
//   3, 4  a filter (case-sensitive, case-insensitive) over a memory table (X integer,
//      N varchar(10), D date, F double, M memo; an index on X), tried on every row, then handed
//      to the index analysis, given back and tried again;
//   5, 6  a Locate on that table (partial, case-insensitive): the text is split at ";" into
//      N's value and a value for X;
//   7  the text as a condition and as a value.
// Malformed text must end in the engine's own error (EKRBException); anything else -- another
// exception, a crash, a sanitizer report, a hang -- is a finding.
#include "engine/base/krb_exception.h"
#include "engine/foundation/scan_conditions.h"
#include "engine/sql/sql_expression.h"
#include "engine/sql/sql_params.h"
#include "engine/storage/table_test_support.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace krb;
using namespace krb::testing_support;

kwfuzz::Bytes Seed(std::uint8_t mode, const std::string& text) {
  kwfuzz::Bytes b{mode};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

TKRBSQLParams& Params() {
  static TKRBSQLParams params = [] {
    TKRBSQLParams p;
    TKRBSQLParam* a = p.Add();
    a->SetName("P1");
    a->Clear(bftInteger);
    a->SetAsInteger(42);
    TKRBSQLParam* b = p.Add();
    b->SetName("P2");
    b->Clear(bftString);
    b->SetAsString("Zwerg");
    return p;
  }();
  return params;
}

// The table of modes 3 and 4, made once.
TKRBLocalCursor& Table() {
  static std::unique_ptr<TKRBLocalSession> session;
  static std::unique_ptr<TKRBLocalCursor> cursor;
  if (cursor) return *cursor;
  RegisterSQLExpressions();
  session = MemorySession("FUZZEXPR");
  TKRBFieldDefs fields;
  TKRBIndexDefs indexes;
  TKRBConstraintDefs constraints;
  AddField(fields, "X", aftInteger);
  AddField(fields, "N", aftVarchar, 10);
  AddField(fields, "D", aftDate);
  AddField(fields, "F", aftDouble);
  AddField(fields, "M", aftMemo);
  AddIndex(indexes, "IX", {"X"});
  cursor = CreateAndOpen(*session, "T", fields, indexes, constraints);
  const struct {
    int x;
    const char* n;
    double d;
  } rows[] = {{1, "Meier", 46005}, {3, "meier", 0}, {5, "Meister", -1}, {-1, "", 2958465}, {9, "Zander", 1.5}};
  for (const auto& r : rows) {
    cursor->BeginInsert();
    if (r.x >= 0) cursor->SetField("X", *Int(r.x));
    if (*r.n) cursor->SetField("N", *Text(r.n));
    TKRBVariant d(bftDate);
    d.SetAsDouble(r.d);
    cursor->SetField("D", d);
    TKRBVariant f(bftDouble);
    f.SetAsDouble(r.d / 7);
    cursor->SetField("F", f);
    cursor->PostRecord(true);
  }
  return *cursor;
}

void Tokens(const std::string& text) {
  TKRBLexer lexer(text, &Params());
  for (int commands = 0; lexer.NextCommand() && commands < 10000; ++commands) {
    TToken token;
    for (bool more = lexer.GetToken(token); more; more = lexer.GetNextToken(token)) {
    }
  }
}

void Evaluate(const std::string& text, bool condition) {
  TKRBLexer lexer(text, &Params());
  if (!lexer.NextCommand()) return;
  TKRBSQLExpression e;
  e.Params = &Params();
  if (condition) e.ParseCondition(lexer);
  else e.ParseValue(lexer);
  if (!e.IsEmpty()) {
    (void)e.Evaluate(true);
    (void)e.GetDataType();
  }
}

void Filter(const std::string& text, bool case_insensitive) {
  TKRBLocalCursor& c = Table();
  TKRBSQLExpression e;
  e.ParseFilter(&c, text, case_insensitive, true);
  if (e.IsEmpty()) return;
  c.SetBOF();
  while (c.GetRecord(grmNext) == grrRead) {
    e.SetRecordBuffer(c.CurrentBuffer);
    (void)e.GetBooleanResult();
  }
  TKRBScanSearchConditionArray conditions;
  TKRBScanAnalysisList lent;
  e.AnalyseForIndexes(c.IndexDefs, conditions, lent);
  TKRBScanSearchConditionArray::ReleaseAnalysis(lent);
  c.SetBOF();
  if (c.GetRecord(grmNext) == grrRead) {
    e.SetRecordBuffer(c.CurrentBuffer);
    (void)e.GetBooleanResult();
  }
}

void Locate(const std::string& text, bool case_insensitive) {
  TKRBLocalCursor& c = Table();
  const std::size_t cut = text.find(';');
  auto n = Text(text.substr(0, cut));
  std::vector<std::string> names{"N"};
  std::vector<TKRBVariant*> values{n.get()};
  std::unique_ptr<TKRBVariant> x;
  if (cut != std::string::npos) {
    x = Text(text.substr(cut + 1));
    names.push_back("X");
    values.push_back(x.get());
  }
  TKRBLocateOptions options;
  options.CaseInsensitive = case_insensitive;
  options.PartialKey = !case_insensitive;
  (void)c.Locate(names, values, options);
}

}  // namespace

std::vector<kwfuzz::Bytes> kwfuzz::MakeSeeds() {
  return {
      Seed(0, "SELECT a!=b, $1E, 0x10, :'quoted name' FROM t -- comment\n/* block */ WHERE x = 'O''Neil'; COMMIT"),
      Seed(1, "(1 < 2) AND NOT (3 BETWEEN 1 AND 2) OR 'abc' LIKE 'a%' AND NULL IS NULL"),
      Seed(1, ":P1 IN (1, 2, 42) AND :P2 = 'Zwerg' AND UPPER(:P2) <> LOWER(:P2)"),
      Seed(2, "ROUND(10 / 3, 2) + TRUNC(2.5) * CAST('7' AS INTEGER) - ABS(-1)"),
      Seed(2, "SUBSTRING('Kammwerk' FROM 0 FOR 4) || TRIM('  x ') || HEX(255) || TOSTRING(TODATE('13.12.2025'))"),
      Seed(2, "CASE WHEN 1 = 1 THEN DAYNAME(46005) ELSE MONTHNAME(1) END"),
      Seed(3, "X > 2 AND N LIKE 'Mei%' AND D IS NOT NULL AND F < 1000"),
      Seed(3, "N = '' OR X BETWEEN 1 AND 4 OR UPPER(N) = 'ZANDER' AND M IS NULL"),
      Seed(4, "mei;3"),
  };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    switch (data[0] % 8) {
      case 0: Tokens(text); break;
      case 1: Evaluate(text, true); break;
      case 2: Evaluate(text, false); break;
      case 3: Filter(text, false); break;
      case 4: Filter(text, true); break;
      case 5: Locate(text, false); break;
      case 6: Locate(text, true); break;
      default: Evaluate(text, true); Evaluate(text, false); break;
    }
  } catch (const EKRBException&) {
  }
  return 0;
}

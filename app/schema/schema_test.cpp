// The scripts of the six database files against the table of every column the program names
// (columns.txt): the base files hold the base columns, the upgrade adds the rest, each with a
// fitting type; the keys and indexes that the program's look-ups need exist; the empty show
// holds its rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "app/core/schema_upgrade.h"
#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "platform/testing/temp_folder.h"

namespace kw::schema {
namespace {

// One expected column, one record per name after expansion. file is the script's name without its
// extension, the same key that base and upgraded use; family is compared as text with FamilyName.
// The tests tell three origins apart: "window" is skipped, "base" must be in the script, and
// anything else must come from the upgrade.
struct TExpectedColumn {
  std::string file, table, origin, family, column;
};

// NAME{1-5} -> NAME1 ... NAME5.
std::vector<std::string> Expand(const std::string& word) {
  // The first group is greedy, so a word with two ranges has just the last one expanded and keeps
  // the first as plain text. A word without a range comes back unchanged.
  static const std::regex range(R"((.*)\{(\d+)-(\d+)\}(.*))");
  std::smatch m;
  if (!std::regex_match(word, m, range)) return {word};
  std::vector<std::string> out;
  // Both ends are included and the text after the brace is kept: A{2-4}_DM gives A2_DM, A3_DM and
  // A4_DM. A range whose start is above its end gives no names at all.
  for (int i = std::stoi(m[2]); i <= std::stoi(m[3]); ++i) out.push_back(m[1].str() + std::to_string(i) + m[4].str());
  return out;
}

// Flattens columns.txt into one record per column name. A file that can't be opened yields an
// empty list instead of an error, so callers must check the size.
std::vector<TExpectedColumn> ExpectedColumns() {
  std::ifstream in(std::string(KW_SCHEMA_DIR) + "/columns.txt");
  std::vector<TExpectedColumn> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    TExpectedColumn c;
    // Four leading words describe the line and whatever follows is a column name. The same record
    // is reused for the whole line: only its column changes before each copy is stored.
    words >> c.file >> c.table >> c.origin >> c.family;
    std::string word;
    while (words >> word)
      for (const std::string& name : Expand(word)) {
        c.column = name;
        out.push_back(c);
      }
  }
  return out;
}

TSchemaModel Load(const char* script) {
  TSchemaModel m;
  m.Run(ReadSchemaScript(KW_SCHEMA_DIR, script));
  return m;
}

class SchemaTest : public ::testing::Test {
 protected:
  // Runs before each test, so a test may change the maps without touching the next one. base keeps
  // the scripts' own result; upgraded is the same after the upgrade.
  void SetUp() override {
    for (const TDatabaseFile& f : DatabaseFiles()) {
      std::string key = f.schema_script;
      // Cuts the four characters of the extension: "rassen.sql" becomes "rassen", the name that
      // columns.txt and the look-up cases use.
      key = key.substr(0, key.size() - 4);
      base[key] = Load(f.schema_script);
    }
    // Copied before the upgrade runs, so base stays without its columns. The executor holds
    // pointers into this map; a std::map doesn't move its elements on insertion, but assigning or
    // clearing it while the executor is in use would pull the models away.
    upgraded = base;
    TModelExecutor executor;
    executor.Attach(kAliasShow, upgraded["daten"]);
    executor.Attach(kAliasAddresses, upgraded["adressen"]);
    executor.Attach(kAliasBreeds, upgraded["rassen"]);
    TUpgradeHooks hooks;
    const TUpgradeResult result = TSchemaUpgrade(executor, hooks).Run();
    EXPECT_TRUE(result.ok) << result.Message();
  }
  kwtest::ScopedKammwerkRoot root_;
  std::map<std::string, TSchemaModel> base, upgraded;
};

TEST_F(SchemaTest, EveryNamedColumnExistsWithAFittingType) {
  const auto expected = ExpectedColumns();
  // Guards against an empty or shortened columns.txt, with which the loop below would check little
  // or nothing and still pass.
  ASSERT_GT(expected.size(), 500u);
  for (const TExpectedColumn& e : expected) {
    if (e.origin == "window") continue;  // created by the window that uses it
    const std::string where = e.file + ":" + e.table + "." + e.column;
    // Must come before base[e.file], which would otherwise add an empty model under a misspelt
    // file name and blame the missing table instead.
    ASSERT_TRUE(base.count(e.file)) << where;
    const TModelTable* before = base[e.file].Table(e.table);
    // A table missing from the base script counts as a missing column, so a table that the upgrade
    // itself creates passes the check for upgrade columns.
    const TModelColumn* in_base = before ? before->Column(e.column) : nullptr;
    if (e.origin == "base") {
      EXPECT_TRUE(in_base) << where << " is missing from the script";
    } else {
      EXPECT_FALSE(in_base) << where << " belongs to the upgrade, not to the base file";
    }
    const TModelTable* after = upgraded[e.file].Table(e.table);
    const TModelColumn* column = after ? after->Column(e.column) : nullptr;
    // Goes on with the next column rather than ending the test, so one run lists all the missing
    // ones; the continue also keeps the null pointer from the checks below.
    if (!column) {
      ADD_FAILURE() << where << " is missing after the upgrade";
      continue;
    }
    EXPECT_EQ(FamilyName(column->family), e.family) << where;
    // A size of 0 is the model's default, so a text column with it was given no length.
    if (column->family == TFamily::Text) {
      EXPECT_GT(column->size, 0) << where;
    }
  }
}

TEST_F(SchemaTest, EveryScriptColumnIsNamedInTheTable) {
  std::map<std::string, bool> named;
  // The opposite direction of the test above: no column may exist that columns.txt doesn't name.
  // Columns of origin "window" are entered too, as their presence here would be no mistake.
  for (const TExpectedColumn& e : ExpectedColumns()) named[e.file + ":" + e.table + "." + e.column] = true;
  for (const auto& [file, model] : upgraded)
    for (const TModelTable& t : model.Tables())
      for (const TModelColumn& c : t.columns)
        EXPECT_TRUE(named.count(file + ":" + t.name + "." + c.name)) << file << ":" << t.name << "." << c.name;
}

// Each look-up of the program's main roads finds a key or an index that begins with its columns.
TEST_F(SchemaTest, LookUpsHaveAKeyOrIndex) {
  struct Case {
    const char* file;
    const char* table;
    std::vector<std::string> columns;
  } cases[] = {
      {"daten", "AUSKOPF", {"AUSNR"}},
      {"daten", "AUSPOS", {"KEY1_AUSNR", "KEY1_POSNR"}},
      {"daten", "AUSPOS", {"KEY3_KAEFIGNR", "KEY3_KAEFIGALPHA"}},
      {"daten", "AUSPOS", {"KEY2_ABT", "KEY2_GRUPPE", "KEY2_RASSE", "KEY2_FARBE", "KEY2_GESCHLECHT", "KEY2_FOLGE"}},
      {"daten", "AUSPOS", {"PR_NAME"}},
      {"daten", "AUSMSTR", {"AUSNR", "POSNR"}},
      {"daten", "ABWPREISGELD", {"ABWID"}},
      {"daten", "ABWPREISGELD", {"ABWAUSNR"}},
      {"daten", "KATUEBSCHR", {"KUABT", "KUGRUPPE", "KURASSE", "KUFARBE"}},
      {"daten", "PREINT", {"PREINT_NAME"}},
      {"daten", "PREINT", {"KAEFIG_VON"}},
      {"daten", "VEREINE", {"VER_NR"}},
      {"daten", "VERKTIERE", {"VTKAEFIGNR", "VTKAEFIGALPHA"}},
      {"daten", "VERKTIERE", {"VTKAEUFERNR"}},
      {"daten", "PRVERPFLICHTET", {"PRV_PRID"}},
      {"daten", "PRPREISE", {"PRP_ID"}},
      {"adressen", "ADRESSE", {"ID"}},
      {"adressen", "ADRESSE", {"NAME", "VORNAME"}},
      {"adressen", "LAND", {"LAN_KUERZEL"}},
      {"rassen", "GRUPPE", {"GRUPPE_KEY1_GRUPPE"}},
      {"rassen", "RASSE", {"RASSE_KEY1_GRUPPE", "RASSE_KEY1_RASSE"}},
      {"rassen", "FARBE", {"FARBE_KEY1_GRUPPE", "FARBE_KEY1_RASSE", "FARBE_KEY1_FARBE"}},
      {"rbbdaten", "REFBLZBIC", {"RBB_BLZ"}},
      {"prdaten", "PREISRICHTER", {"PRR_ID"}},
      {"prdaten", "SONDERVEREIN", {"SOV_ID"}},
  };
  // Order counts: a key on NAME, VORNAME, ORT serves a look-up by NAME, VORNAME, but one on
  // VORNAME, NAME doesn't. The size test must stand first, since std::equal reads as many elements
  // from the key as there are columns.
  auto starts_with = [](const std::vector<std::string>& key, const std::vector<std::string>& columns) {
    return key.size() >= columns.size() && std::equal(columns.begin(), columns.end(), key.begin());
  };
  for (const Case& c : cases) {
    const TModelTable* t = upgraded[c.file].Table(c.table);
    ASSERT_TRUE(t) << c.table;
    // A table without a primary key has an empty list here, which can't match because each case
    // names at least one column; its indexes then decide.
    bool found = starts_with(t->primary_key, c.columns);
    for (const TModelIndex& i : t->indexes) found |= starts_with(i.columns, c.columns);
    EXPECT_TRUE(found) << c.file << ":" << c.table << " has no key or index on " << c.columns.front();
  }
}

TEST_F(SchemaTest, TheEmptyShowHoldsItsRows) {
  const TSchemaModel& show = base["daten"];
  EXPECT_EQ(show.Select("select AUSSTELLUNG from KONDA4"), (std::vector<TSqlRow>{{"Name der Ausstellung"}}));
  EXPECT_EQ(show.Select("select KATALOGISIERT, POSERFKEY1 from KONDA1"), (std::vector<TSqlRow>{{"N", "N"}}));
  EXPECT_EQ(show.Select("select BEZ1, BEZ2 from KONDA2"), (std::vector<TSqlRow>{{"E", "Z"}}));
  // The select has no ORDER BY, so the loop also pins the order of the script's rows: ZEILE 1
  // first, 9 last.
  const auto departments = show.Select("select ZEILE, ABTNR from ABTEILUNG");
  ASSERT_EQ(departments.size(), 9u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(departments[i][0], std::to_string(i + 1));
  EXPECT_TRUE(show.Select("select AUSNR from AUSKOPF").empty());
}

TEST_F(SchemaTest, SampleDataFitsItsFiles) {
  for (const TDatabaseFile& f : DatabaseFiles()) {
    if (!f.sample_script) continue;
    TSchemaModel m = Load(f.schema_script);
    EXPECT_NO_THROW(m.Run(ReadSchemaScript(KW_SCHEMA_DIR, f.sample_script))) << f.sample_script;
    // A text too long for its column is stored cut without raising, so the check above alone
    // wouldn't notice it.
    EXPECT_EQ(m.CutTexts(), std::vector<std::string>{}) << f.sample_script;
  }
  TSchemaModel breeds = Load("rassen.sql");
  breeds.Run(ReadSchemaScript(KW_SCHEMA_DIR, "rassen_beispiel.sql"));
  // Every breed has at least one colour.
  for (const TSqlRow& r : breeds.Select("select RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE from RASSE")) {
    bool coloured = false;
    // Both selects return group and breed in the same order, so comparing whole rows matches the
    // pair. A colour of the same breed number in another group doesn't count.
    for (const TSqlRow& f : breeds.Select("select FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE from FARBE"))
      coloured |= f == r;
    EXPECT_TRUE(coloured) << r[0] << "/" << r[1];
  }
  TSchemaModel banks = Load("rbbdaten.sql");
  banks.Run(ReadSchemaScript(KW_SCHEMA_DIR, "rbbdaten_beispiel.sql"));
  for (const TSqlRow& r : banks.Select("select RBB_BLZ, RBB_BIC from REFBLZBIC")) {
    // A German bank code: eight digits, the first naming a clearing area (1 to 8); its BIC: bank,
    // country DE, location, and the branch (or none).
    EXPECT_TRUE(std::regex_match(r[0], std::regex("[1-8][0-9]{7}"))) << r[0];
    // The whole text must match, which leaves a length of 8 (4 + 2 + 2) or, with the branch, 11.
    EXPECT_TRUE(std::regex_match(r[1], std::regex("[A-Z]{4}DE[A-Z0-9]{2}([A-Z0-9]{3})?"))) << r[1];
  }
}

}  // namespace
}  // namespace kw::schema

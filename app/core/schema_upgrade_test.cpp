// The schema upgrade on models of the shipped base files: every step in order, a second start
// that only looks, the address-book conversion with its name split, and the failure paths.
#include "app/core/schema_upgrade.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <optional>
#include <set>
#include <sstream>

#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "platform/testing/temp_folder.h"

namespace kw {
namespace {

using schema::TModelExecutor;
using schema::TSchemaModel;

class FakeHooks : public TUpgradeHooks {
 public:
  void ShowWait() override { ++waits_shown; }
  void CloseWait() override { ++waits_closed; }
  void KeepAddressCopy() override {
    if (!copy) copy = *addresses;
  }
  void DropAddressCopy() override { copy.reset(); }
  std::string FilePath(const std::string& alias) const override { return "/daten/" + alias + ".vlt"; }

  TSchemaModel* addresses = nullptr;
  std::optional<TSchemaModel> copy;
  int waits_shown = 0;
  int waits_closed = 0;
};

// Everything of a model as text, so that two models can be compared: tables, columns and each
// row's values sorted by name (a marker whose failed ALTER was ignored is added later, at the end).
std::string Dump(const TSchemaModel& model) {
  std::vector<std::string> tables;
  for (const schema::TModelTable& t : model.Tables()) {
    std::vector<std::string> columns;
    for (const auto& c : t.columns) columns.push_back(c.name + ":" + c.type + std::to_string(c.size));
    for (const auto& i : t.indexes) columns.push_back("index " + i.name);
    std::sort(columns.begin(), columns.end());
    std::ostringstream out;
    out << t.name << "(";
    for (const auto& c : columns) out << c << " ";
    out << ")\n";
    for (const auto& r : t.rows) {
      std::vector<std::string> values;
      for (std::size_t i = 0; i < r.size(); ++i) values.push_back(t.columns[i].name + "=" + r[i].value_or("<null>"));
      std::sort(values.begin(), values.end());
      for (const auto& v : values) out << v << "|";
      out << "\n";
    }
    tables.push_back(out.str());
  }
  std::sort(tables.begin(), tables.end());
  std::string all;
  for (const auto& t : tables) all += t;
  return all;
}

class SchemaUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    show = Base("daten.sql");
    addresses = Base("adressen.sql");
    breeds = Base("rassen.sql");
    addresses.Run(
        "insert into ADRESSE (ID, NAME, STRASSE) values (1, 'Müller Hans Peter', 'Lange Straße 1');"
        "insert into ADRESSE (ID, NAME, STRASSE) values (2, 'Schmidt', 'Am Ende der sehr langen Gasse9');"
        "insert into ADRESSE (ID, NAME, STRASSE) values (3, ' Anna Berg', '');");
    hooks.addresses = &addresses;
  }
  static TSchemaModel Base(const char* script) {
    TSchemaModel m;
    m.Run(ReadSchemaScript(KW_SCHEMA_DIR, script));
    return m;
  }
  TUpgradeResult Upgrade(TModelExecutor& executor) {
    executor.Attach(kAliasShow, show);
    executor.Attach(kAliasAddresses, addresses);
    executor.Attach(kAliasBreeds, breeds);
    return TSchemaUpgrade(executor, hooks).Run();
  }
  std::vector<std::string> ColumnNames(const TSchemaModel& m, const char* table) {
    std::vector<std::string> names;
    if (const auto* t = m.Table(table))
      for (const auto& c : t->columns) names.push_back(c.name);
    return names;
  }
  std::vector<std::string> Row(const TSchemaModel& m, const std::string& select) { return m.Select(select).at(0); }
  // The tables of the model of `alias`.
  std::set<std::string> Tables(const std::string& alias) {
    const TSchemaModel& m = alias == kAliasShow ? show : alias == kAliasAddresses ? addresses : breeds;
    std::set<std::string> names;
    for (const schema::TModelTable& t : m.Tables()) names.insert(t.name);
    return names;
  }
  // The tables the file of `alias` must hold before the upgrade, by the markers of the models.
  static std::set<std::string> TablesBefore(TModelExecutor& executor, const std::string& alias) {
    const std::vector<std::string> tables =
        TablesBeforeUpgrade(alias, executor.Columns(kAliasShow, "KONDA4").value_or(std::vector<TColumnInfo>{}),
                            executor.Columns(kAliasAddresses, "KONST"));
    return {tables.begin(), tables.end()};
  }

  kwtest::ScopedKammwerkRoot root_guard_;
  std::filesystem::path root_{root_guard_.Path()};
  TSchemaModel show, addresses, breeds;
  FakeHooks hooks;
};

TEST_F(SchemaUpgradeTest, BaseFilesGainEveryStepInOrderAndASecondStartOnlyLooks) {
  TModelExecutor executor;
  const TUpgradeResult result = Upgrade(executor);
  ASSERT_TRUE(result.ok) << result.Message();
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "ZRW/Veradirad/Schriftverkehr"));

  // The markers stand in KONDA4 in the order of the steps that added them.
  std::vector<std::string> markers;
  for (const std::string& c : ColumnNames(show, "KONDA4"))
    if (c.rfind("SCRIPT_", 0) == 0) markers.push_back(c);
  const std::vector<std::string> expected = {
      "SCRIPT_IBANADR", "SCRIPT_STANDGELDPOS", "SCRIPT_LATEIN", "SCRIPT_MSTRFARBE", "SCRIPT_KATUEB",
      "SCRIPT_GRUPPETEXT", "SCRIPT_KAEFIGGROESSE", "SCRIPT_ABWPG", "SCRIPT_PREINTID", "SCRIPT_ABWAGRF",
      "SCRIPT_EMAIL", "SCRIPT_VPFL", "SCRIPT_BEWZB", "SCRIPT_ABWPRIMAERRASSE", "SCRIPT_PRPREISE",
      "SCRIPT_ALLGAUS", "SCRIPT_BRIEFKOPF", "SCRIPT_AUSSTELLUNG", "SCRIPT_PVVHSS", "SCRIPT_PRBRASSEN",
      "SCRIPT_VPF_FALSCH", "SCRIPT_LAND", "SCRIPT_ABWREIHENFOLGE", "SCRIPT_VORNAME", "SCRIPT_EMAILBETRNACHR",
      "SCRIPT_KEY2FOLGE6"};
  EXPECT_EQ(markers, expected);
  // Step 27 ran in the same start although step 21 had just added its marker; the failure of its
  // marker was ignored.
  EXPECT_EQ(std::count(executor.executed.begin(), executor.executed.end(),
                       "alter Table KONDA4 add (SCRIPT_BRIEFKOPF char(1))"),
            2);
  EXPECT_NE(breeds.Table("RASSE")->Column("RASSE_LATEINTEXT"), nullptr);
  ASSERT_NE(addresses.Table("KONST"), nullptr);
  EXPECT_NE(addresses.Table("KONST")->Column("SCRIPT_EMAILTABELLE"), nullptr);
  EXPECT_EQ(hooks.waits_shown, 1);
  EXPECT_EQ(hooks.waits_closed, 1);
  EXPECT_FALSE(hooks.copy) << "the copy goes once the conversion has finished";

  const std::string before = Dump(show) + Dump(addresses) + Dump(breeds);
  TModelExecutor second;
  ASSERT_TRUE(Upgrade(second).ok);
  EXPECT_EQ(second.executes, 0);
  EXPECT_EQ(second.probes, 2) << "KONDA4's and KONST's columns are read, nothing else";
  EXPECT_EQ(Dump(show) + Dump(addresses) + Dump(breeds), before);
}

// Before the upgrade the base files must hold exactly the tables of their scripts; an upgraded
// file must hold each table the upgrade made, and these are every table of the current layout.
TEST_F(SchemaUpgradeTest, TheTablesAFileMustHoldAreThoseOfItsScriptAndOfTheStepsDone) {
  TModelExecutor base;
  base.Attach(kAliasShow, show);
  base.Attach(kAliasAddresses, addresses);
  base.Attach(kAliasBreeds, breeds);
  const char* files[] = {kAliasShow, kAliasAddresses, kAliasBreeds};
  for (const char* alias : files) EXPECT_EQ(TablesBefore(base, alias), Tables(alias)) << alias;
  TModelExecutor executor;
  ASSERT_TRUE(Upgrade(executor).ok);
  for (const char* alias : files) {
    EXPECT_EQ(TablesBefore(executor, alias), Tables(alias)) << alias;
    const std::vector<std::string> after = TablesAfterUpgrade(alias);
    EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), Tables(alias)) << alias;
  }
}

// An address book of an earlier version beside an upgraded show (put back from a copy, say) lacks
// the tables and columns that the show's steps done made in it: it is not refused but gains them,
// and is converted.
TEST_F(SchemaUpgradeTest, AnAddressBookOlderThanTheShowGainsWhatTheShowsStepsMadeInIt) {
  TModelExecutor first;
  ASSERT_TRUE(Upgrade(first).ok);
  addresses = Base("adressen.sql");
  TModelExecutor before;
  before.Attach(kAliasShow, show);
  before.Attach(kAliasAddresses, addresses);
  for (const std::string& table : TablesBefore(before, kAliasAddresses))
    EXPECT_TRUE(Tables(kAliasAddresses).count(table)) << table << " is required of the earlier address book";
  TModelExecutor executor;
  const TUpgradeResult result = Upgrade(executor);
  ASSERT_TRUE(result.ok) << result.Message();
  const std::vector<std::string> after = TablesAfterUpgrade(kAliasAddresses);
  EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), Tables(kAliasAddresses));
  EXPECT_NE(addresses.Table("ADRESSE")->Column("IBAN"), nullptr);
  // A converted address book has been through those steps: it must hold their tables.
  const std::set<std::string> required = TablesBefore(executor, kAliasAddresses);
  for (const char* table : {"AUSSTELLUNG", "LAND"}) EXPECT_TRUE(required.count(table)) << table;
}

TEST_F(SchemaUpgradeTest, AddressBookConversionSplitsNamesAndKeepsEveryStreet) {
  TModelExecutor executor;
  ASSERT_TRUE(Upgrade(executor).ok);
  const schema::TModelTable& adresse = *addresses.Table("ADRESSE");
  EXPECT_EQ(adresse.Column("STRASSE")->size, 50);
  EXPECT_EQ(adresse.Column("STRASSE30"), nullptr);
  EXPECT_EQ(Row(addresses, "select NAME, VORNAME, STRASSE from ADRESSE"),
            (std::vector<std::string>{"Müller", "Hans Peter", "Lange Straße 1"}));
  const auto rows = addresses.Select("select ID, NAME, VORNAME, STRASSE from ADRESSE");
  EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "Schmidt", "", "Am Ende der sehr langen Gasse9"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"3", "", "Anna Berg", ""}));
  bool name_index = false;
  for (const auto& i : adresse.indexes) name_index |= i.columns == std::vector<std::string>{"NAME", "VORNAME"};
  EXPECT_TRUE(name_index);
}

TEST(SplitNameTest, FirstBlankSeparatesNameAndFirstName) {
  struct Case {
    const char* whole;
    const char* name;
    const char* vorname;
  } cases[] = {{"Müller Hans Peter", "Müller", "Hans Peter"}, {"Schmidt", "Schmidt", ""},
               {" Anna", "", "Anna"}, {"Meier  Karl", "Meier", " Karl"}, {"", "", ""}};
  for (const Case& c : cases) {
    const TNameSplit s = SplitName(c.whole);
    EXPECT_EQ(s.name, c.name) << c.whole;
    EXPECT_EQ(s.vorname, c.vorname) << c.whole;
  }
}

// A failure at any statement of a start, followed by a start without failure, ends in the same
// files as one start without failure; the address file's copy outlives every unfinished conversion.
TEST_F(SchemaUpgradeTest, AFailureAtAnyStatementConvergesAtTheNextStart) {
  TSchemaModel base_show = show, base_addresses = addresses, base_breeds = breeds;
  TModelExecutor reference;
  ASSERT_TRUE(Upgrade(reference).ok);
  const std::string expected = Dump(show) + Dump(addresses) + Dump(breeds);
  const std::vector<std::string> konda4 = ColumnNames(show, "KONDA4");
  const int statements = reference.executes;
  ASSERT_GT(statements, 60);

  for (int k = 1; k <= statements; ++k) {
    show = base_show;
    addresses = base_addresses;
    breeds = base_breeds;
    hooks.copy.reset();
    TModelExecutor failing;
    failing.fail_execute_number = k;
    const TUpgradeResult failed = Upgrade(failing);
    EXPECT_FALSE(failing.InTransaction(kAliasAddresses)) << k;
    if (!failed.ok && failed.failed_step == kAddressConversionStep) {
      ASSERT_TRUE(hooks.copy) << "statement " << k;
      EXPECT_EQ(hooks.copy->Select("select ID, NAME, STRASSE from ADRESSE"),
                base_addresses.Select("select ID, NAME, STRASSE from ADRESSE"))
          << "the copy holds the unconverted names and streets, statement " << k;
    }
    // The next start's read does not refuse the files as they were left: each holds every table it
    // must hold before the upgrade.
    for (const char* alias : {kAliasShow, kAliasAddresses, kAliasBreeds})
      for (const std::string& table : TablesBefore(failing, alias))
        EXPECT_TRUE(Tables(alias).count(table)) << alias << " lacks " << table << ", statement " << k;
    TModelExecutor again;
    const TUpgradeResult result = Upgrade(again);
    ASSERT_TRUE(result.ok) << "statement " << k << ": " << result.Message();
    const std::string got = Dump(show) + Dump(addresses) + Dump(breeds);
    if (got != expected) {
      std::size_t at = 0;
      while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
      ADD_FAILURE() << "failure at statement " << k << " (" << reference.executed[k - 1] << ") differs at: "
                    << got.substr(at > 80 ? at - 80 : 0, 200) << "\n expected: " << expected.substr(at > 80 ? at - 80 : 0, 200);
    }
    // A run that stopped (as a crash stops it) leaves no step half done: the next start adds the
    // markers in the same order. Only an ignored failure of a marker moves it to the end.
    if (!failed.ok) EXPECT_EQ(ColumnNames(show, "KONDA4"), konda4) << "statement " << k;
    EXPECT_FALSE(hooks.copy);
  }
}

TEST_F(SchemaUpgradeTest, AFailedStepIsReportedInGermanAndStopsTheRun) {
  TModelExecutor executor;
  executor.fail_execute_containing = "add (SCRIPT_EMAIL char(1))";
  const TUpgradeResult result = Upgrade(executor);
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(result.failed_step, 15);
  EXPECT_EQ(result.marker, "SCRIPT_EMAIL");
  EXPECT_EQ(result.Message().rfind("Die Aktualisierung der Datenbank /daten/DB.vlt wurde bei Schritt 15 (SCRIPT_EMAIL) "
                                   "abgebrochen:\nDie Tabelle KONDA4 konnte nicht geändert werden.\n"
                                   "Meldung der Datenbank: " + result.reason + "\n",
                                   0),
            0u)
      << result.Message();
  const auto konda4 = ColumnNames(show, "KONDA4");
  EXPECT_NE(std::find(konda4.begin(), konda4.end(), "SCRIPT_ABWAGRF"), konda4.end());
  EXPECT_EQ(std::find(konda4.begin(), konda4.end(), "SCRIPT_EMAIL"), konda4.end());
  EXPECT_EQ(show.Table("PRVERPFLICHTET"), nullptr) << "no later step ran";
  EXPECT_EQ(addresses.Table("KONST"), nullptr);

  TModelExecutor next;
  ASSERT_TRUE(Upgrade(next).ok);
  EXPECT_NE(show.Table("PRVERPFLICHTET"), nullptr);
}

// Each kind of statement of the upgrade, failing, names the file it changes and what it did not do.
TEST_F(SchemaUpgradeTest, AFailedStatementNamesItsFileAndWhatFailed) {
  const struct {
    const char* failing;
    const char* file;
    const char* what;
  } cases[] = {
      {"ALTER TABLE ADRESSE\nADD (BIC", "/daten/DBADR.vlt", "Die Tabelle ADRESSE konnte nicht geändert werden"},
      {"create table KATUEBSCHR", "/daten/DB.vlt", "Die Tabelle KATUEBSCHR konnte nicht angelegt werden"},
      {"create index if not exists ABWAUSNR", "/daten/DB.vlt",
       "Der Index ABWAUSNR der Tabelle ABWPREISGELD konnte nicht angelegt werden"},
      {"alter Table RASSE add", "/daten/DBRAS.vlt", "Die Tabelle RASSE konnte nicht geändert werden"},
      {"update ADRESSE set STRASSE30", "/daten/DBADR.vlt",
       "Die Datensätze der Tabelle ADRESSE konnten nicht geändert werden"},
      {"update ADRESSE set NAME", "/daten/DBADR.vlt",
       "Die Namen der Adressen konnten nicht in Name und Vorname geteilt werden"},
  };
  for (const auto& c : cases) {
    hooks = FakeHooks();
    SetUp();
    TModelExecutor executor;
    executor.fail_execute_containing = c.failing;
    const TUpgradeResult result = Upgrade(executor);
    ASSERT_FALSE(result.ok) << c.failing;
    EXPECT_EQ(result.file, c.file) << c.failing;
    EXPECT_EQ(result.what, c.what) << c.failing;
    EXPECT_NE(result.Message().find(std::string(c.file) + " wurde bei Schritt"), std::string::npos) << result.Message();
  }
}

TEST_F(SchemaUpgradeTest, AFailedNameSplitIsRolledBackAndRepeated) {
  TModelExecutor executor;
  executor.fail_execute_containing = "update ADRESSE set NAME";
  const TUpgradeResult result = Upgrade(executor);
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(result.failed_step, kAddressConversionStep);
  EXPECT_EQ(executor.rollbacks, 1);
  EXPECT_FALSE(executor.InTransaction(kAliasAddresses));
  EXPECT_EQ(Row(addresses, "select NAME from ADRESSE")[0], "Müller Hans Peter");
  EXPECT_EQ(hooks.waits_closed, hooks.waits_shown);

  TModelExecutor next;
  ASSERT_TRUE(Upgrade(next).ok);
  EXPECT_EQ(Row(addresses, "select NAME, VORNAME from ADRESSE"), (std::vector<std::string>{"Müller", "Hans Peter"}));
}

TEST_F(SchemaUpgradeTest, MissingMarkersRunOnlyTheirSteps) {
  TModelExecutor first;
  ASSERT_TRUE(Upgrade(first).ok);

  // A show that has SCRIPT_AUSSTELLUNG but not yet SCRIPT_BRIEFKOPF gets the letterhead column.
  show.Run("alter table KONDA4 drop SCRIPT_BRIEFKOPF; alter table AUSSTELLUNG drop AUS_BRIEFKOPF");
  TModelExecutor executor;
  ASSERT_TRUE(Upgrade(executor).ok);
  EXPECT_NE(show.Table("AUSSTELLUNG")->Column("AUS_BRIEFKOPF"), nullptr);
  EXPECT_EQ(executor.executes, 2);
}

// A show whose PRVERPFLICHTET has an older layout: step 24 drops it and makes it again. A run that
// stops between the two leaves the show without the table although step 16 made it; the next
// start does not refuse the show for it, and its upgrade makes the table.
TEST_F(SchemaUpgradeTest, ATableThatAStepDropsAndMakesAgainIsNotRequiredBeforeTheStepIsDone) {
  TModelExecutor first;
  ASSERT_TRUE(Upgrade(first).ok);
  show.Run("drop table PRVERPFLICHTET; create table PRVERPFLICHTET (PRV_NAME varchar(20));"
           "alter table KONDA4 drop SCRIPT_VPF_FALSCH");
  TModelExecutor failing;
  failing.fail_execute_containing = "create table PRVERPFLICHTET";
  const TUpgradeResult failed = Upgrade(failing);
  ASSERT_EQ(failed.failed_step, 24) << failed.Message();
  ASSERT_EQ(show.Table("PRVERPFLICHTET"), nullptr);
  for (const std::string& table : TablesBefore(failing, kAliasShow))
    EXPECT_TRUE(Tables(kAliasShow).count(table)) << table;
  TModelExecutor again;
  ASSERT_TRUE(Upgrade(again).ok);
  EXPECT_NE(show.Table("PRVERPFLICHTET")->Column("PRV_PRID"), nullptr);
}

TEST_F(SchemaUpgradeTest, ARestoredOlderShowGetsItsStepsAndLeavesTheOtherFilesAlone) {
  TSchemaModel older = show;
  TModelExecutor first;
  ASSERT_TRUE(Upgrade(first).ok);
  const std::string others = Dump(addresses) + Dump(breeds);
  const std::string upgraded_show = Dump(show);

  show = older;
  TModelExecutor executor;
  ASSERT_TRUE(Upgrade(executor).ok);
  EXPECT_EQ(Dump(addresses) + Dump(breeds), others);
  EXPECT_EQ(Dump(show), upgraded_show);
}

}  // namespace
}  // namespace kw

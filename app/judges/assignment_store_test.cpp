/*
 * Exercises the check of typed cage ranges, the flags for gaps and overlaps, and the storing and
 * rebuilding of the judges' assignment. The first two call free functions over tables of cases;
 * the others put rows into PREINT and AUSPOS, run a store method and compare query results as
 * text, with commas between columns and "|" between rows. The executor can be told to fail at a
 * given statement, which shows what a broken transaction leaves behind, and its count shows how
 * much a rebuild writes.
 */
#include "app/core/aliases.h"
#include "app/judges/assignment_store.h"

#include <gtest/gtest.h>

#include "app/judges/assignment_check.h"
#include "app/judges/judges_test_support.h"

namespace kw {
namespace {

class AssignmentStoreTest : public kwtest::TJudgesSuite {
 protected:
  void SetUp() override {
    TJudgesSuite::SetUp();
    TAssignmentStore(Executor()).PrepareTables();
  }
  // PREINT rows as "name:first-last:judge".
  void Range(const std::string& name, int first, int last, int judge) {
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('" + name + "', " +
        std::to_string(first) + ", " + std::to_string(last) + ", " + std::to_string(judge) + ")");
  }
  std::string Names() { return Joined("select KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, PR_NAME from AUSPOS order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA"); }
};

// The cases also fix which message wins. With 101-120 in row 2 and "x" in row 3 the message names
// row 3, so the number check covers every row in use before a missing cage counts. A leading
// "nein" goes before both, and the "x" below it is not reported.
TEST_F(AssignmentStoreTest, CellChecksStopAtTheFirstFaultyRow) {
  const auto exists = [](int cage) { return cage >= 1 && cage <= 100; };
  struct Case {
    std::vector<std::pair<std::string, std::string>> cells;
    bool ok, skip, without;
    std::string message;
  } cases[] = {
      {{{"1", "40"}, {"41", "60"}, {"", ""}}, true, false, false, ""},
      // Typing below the rows in use: refused, never dropped.
      {{{"1", "40"}, {"41", "60"}, {"", "99"}}, false, false, false, "in Zeile 3 fehlt die Käfig-Nummer \"von\""},
      {{{"", ""}, {"1", "40"}}, false, false, false, "in Zeile 1 fehlt die Käfig-Nummer \"von\""},
      {{{"", "1"}, {"40", ""}}, false, false, false, "in Zeile 1 fehlt die Käfig-Nummer \"von\""},
      {{{"1", "40"}, {"", ""}, {"", ""}, {"61", "70"}}, false, false, false, "in Zeile 2 fehlt die Käfig-Nummer \"von\""},
      {{{"nein", ""}, {"1", "x"}}, true, true, false, ""},
      {{{"Nein", ""}}, true, true, false, ""},
      {{{"0", ""}}, true, false, true, ""},
      {{{"1", "40"}, {"4x", "60"}}, false, false, false, "die Eingabe in Zeile 2 ist keine Zahl"},
      {{{"1", "40"}, {"41", ""}}, false, false, false, "die Eingabe in Zeile 2 ist keine Zahl"},
      {{{"1", "40"}, {"101", "120"}, {"x", "1"}}, false, false, false, "die Eingabe in Zeile 3 ist keine Zahl"},
      {{{"1", "40"}, {"101", "120"}}, false, false, false, "Käfig-Nummer in Zeile 2 ist zu hoch"},
      {{{"50", "10"}}, true, false, false, ""},  // reversed: saved, flagged by the check
  };
  for (const Case& c : cases) {
    const TRangeCheck check = CheckRangeCells(c.cells, exists);
    EXPECT_EQ(check.ok, c.ok) << c.message;
    EXPECT_EQ(check.skip, c.skip);
    EXPECT_EQ(check.without_cages, c.without);
    EXPECT_EQ(check.message, c.message);
    // A refused grid hands out no ranges, not even the correct rows above the faulty one, so a
    // caller cannot save half an assignment.
    if (!c.ok) {
      EXPECT_TRUE(check.ranges.empty());
    }
  }
  // `exists` denies cage 0, yet 0-0 comes back as a range: it registers a judge without cages and
  // needs no catalogue row.
  EXPECT_EQ(CheckRangeCells({{"0", "0"}}, exists).ranges, (std::vector<TCageRange>{{0, 0}}));
}

// A row is flagged when it is reversed or does not begin right after the highest cage reached so
// far, counting from 0. In the nested case 31 follows 30 but is flagged, since 100 was reached
// before, and 101 is in order again. In the reversed case 11-5 leaves the highest cage at 10, so
// 12 is flagged as well, because 11 was due.
TEST_F(AssignmentStoreTest, FlagsGapsOverlapsAndTheStart) {
  struct Case {
    std::vector<std::pair<int, int>> ranges;
    std::vector<bool> flags;
  } cases[] = {
      {{{1, 40}, {41, 80}}, {false, false}},
      {{{1, 40}, {42, 80}}, {false, true}},
      {{{1, 40}, {35, 80}}, {false, true}},
      {{{2, 40}}, {true}},
      {{{0, 0}, {1, 30}}, {true, false}},
      {{{1, 100}, {20, 30}, {31, 40}, {101, 120}}, {false, true, true, false}},  // nested ranges
      {{{1, 10}, {11, 5}, {12, 20}}, {false, true, true}},                        // reversed range
  };
  for (const Case& c : cases) {
    std::vector<TAssignmentRow> rows;
    for (auto [first, last] : c.ranges) rows.push_back({"PR", first, last, 1});
    EXPECT_EQ(AssignmentFlags(rows), c.flags);
  }
}

TEST_F(AssignmentStoreTest, LoadsByNumberAndReplacesOnlyTheJudgesRows) {
  // Two judges alike in their first 20 characters, and an older row without a number.
  Range("Mustermann-Schulze K", 1, 40, 7);
  Range("Mustermann-Schulze K", 41, 80, 8);
  // PRID is left out, so this row can be matched by the name alone and turns up for judge 7 and
  // for judge 8.
  Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS) values ('Mustermann-Schulze K', 90, 95)");
  TAssignmentStore store(Executor());
  EXPECT_EQ(store.Ranges(7, "Mustermann-Schulze K"), (std::vector<TCageRange>{{1, 40}, {90, 95}}));
  EXPECT_EQ(store.Ranges(8, "Mustermann-Schulze K"), (std::vector<TCageRange>{{41, 80}, {90, 95}}));
  // Loading writes nothing.
  EXPECT_EQ(Rows("select * from PREINT").size(), 3u);
  // What loading selects is also what a save replaces: 90-95 goes together with the old 1-40, and
  // judge 8, who shared that row, is left with 41-80.
  store.ReplaceRanges(7, "Mustermann-Schulze K", {{1, 30}, {31, 45}});
  EXPECT_EQ(Joined("select KAEFIG_VON, KAEFIG_BIS, PRID from PREINT order by KAEFIG_VON"), "1,30,7|31,45,7|41,80,8");
  store.RemoveRanges(8, "Mustermann-Schulze K");
  EXPECT_EQ(Joined("select KAEFIG_VON, KAEFIG_BIS, PRID from PREINT order by KAEFIG_VON"), "1,30,7|31,45,7");
  // A failing insert keeps the judge's stored ranges.
  Executor().FailAt(3);
  // By the third statement the transaction has already changed the table, so the old ranges can be
  // read back only if all of it is undone.
  EXPECT_THROW(store.ReplaceRanges(7, "Mustermann-Schulze K", {{1, 10}, {11, 20}}), rtl::Exception);
  EXPECT_EQ(store.Ranges(7, "x"), (std::vector<TCageRange>{{1, 30}, {31, 45}}));
}

TEST_F(AssignmentStoreTest, RebuildWritesNamesJudgesAndBreeds) {
  // The key's parts come back in PRBRASSEN: "1 010 020 030" gives PRB_ABT 1, PRB_GRUPPE 010,
  // PRB_RASSE 020 and PRB_FARBE 030. PRB_ID puts the judge's number in four digits before them,
  // here 00011010020030.
  Animals(1, 3, "1 010 020 030");
  Animal(12, 1, 4, "", "1 010 020 040");
  Animal(13, 1, 4, "a", "1 010 020 040");
  Animal(14, 1, 5, "", "1 010 020 030");  // the key recurs after another run
  Animals(6, 8, "5 010 020 030");           // youth department
  Animal(20, 1, 9, "", "1 011 001 001", "Zweiter Zacharias");
  Animal(21, 1, 10, "", "1 011 001 001");
  Animal(22, 1, 11, "", "1 010 020 030");
  Range("Richter Rudi", 1, 6, 1);
  Range("Richter Rudi", 11, 11, 1);      // the key of his first run again, in a second range
  Range("Zweiter Zacharias", 5, 10, 2);  // overlaps 5-6: the later range wins the names
  Range("Dritter Dieter", 20, 15, 3);    // reversed: no catalogue rows
  Range("Nuller Norbert", 0, 0, 4);      // a judge without cages
  int progress = 0;
  const auto notices = TAssignmentStore(Executor()).Rebuild([&](const TAssignmentRow&) { ++progress; });
  EXPECT_EQ(progress, 5);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].name, "Zweiter Zacharias");
  EXPECT_EQ(notices[0].cage, 9);
  EXPECT_EQ(Names(),
            "1,,Richter Rudi|2,,Richter Rudi|3,,Richter Rudi|4,,Richter Rudi|4,a,Richter Rudi|5,,Zweiter Zacharias|"
            "6,,Zweiter Zacharias|7,,Zweiter Zacharias|8,,Zweiter Zacharias|9,,Zweiter Zacharias|10,,Zweiter Zacharias|"
            "11,,Richter Rudi");
  // Catalogue rows are counted, not cage numbers: judge 1 has cages 1 to 6 and 4a, which makes 7,
  // and cage 11 as the eighth. In the breeds below, his key 1 010 020 030 gets 3 + 1 + 1 = 5 from
  // cages 1 to 3, 5 and 11. A judge without catalogue rows still gets one breed row, with count 0
  // and his number alone as its id.
  EXPECT_EQ(Joined("select PRV_PRID, PRV_NAME, PRV_NUMMERN from PRVERPFLICHTET order by PRV_PRID"),
            "1,Richter Rudi,8|2,Zweiter Zacharias,6|3,Dritter Dieter,0|4,Nuller Norbert,0");
  // Both judges count the shared cages 5 and 6; a key recurring in a range adds to its row.
  EXPECT_EQ(Joined("select PRB_ID, PRB_PRID, PRB_ABT, PRB_GRUPPE, PRB_RASSE, PRB_FARBE, PRB_RASSEFARBETEXT, PRB_ANZAHL "
                   "from PRBRASSEN order by PRB_ID"),
            "00011010020030,1,1,010,020,030,Rasse020 Farbe030,5|00011010020040,1,1,010,020,040,Rasse020 Farbe040,2|"
            "00015010020030,1,5,010,020,030,Rasse020 Farbe030,1|00021010020030,2,1,010,020,030,Rasse020 Farbe030,1|"
            "00021011001001,2,1,011,001,001,Rasse001 Farbe001,2|00025010020030,2,5,010,020,030,Rasse020 Farbe030,3|"
            "0003,3,,,,, ,0|0004,4,,,,, ,0");

  // A failure at any statement of a second rebuild leaves every table as the first one left it.
  const std::string names = Names();
  const std::string committed = Joined("select * from PRVERPFLICHTET order by PRV_PRID");
  const std::string breeds = Joined("select * from PRBRASSEN order by PRB_ID");
  // Without judge 1 there are six names to blank (cages 1 to 4, 4a and 11) besides the writes to
  // the derived tables, so the rebuild is long enough to reach statement 8.
  Run("delete from PREINT where PRID = 1");
  // Each failed round must leave the starting state untouched, or the statement numbers of the
  // next round would fall on other writes.
  for (int fail_at : {1, 2, 3, 4, 6, 8}) {
    Executor().FailAt(fail_at);
    EXPECT_THROW(TAssignmentStore(Executor()).Rebuild(), rtl::Exception) << fail_at;
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(Joined("select * from PRVERPFLICHTET order by PRV_PRID"), committed);
    EXPECT_EQ(Joined("select * from PRBRASSEN order by PRB_ID"), breeds);
  }
  Executor().FailAt(0);
  TAssignmentStore(Executor()).Rebuild();
  EXPECT_EQ(Rows("select * from AUSPOS where PR_NAME = 'Richter Rudi'").size(), 0u);
  EXPECT_EQ(Column("select COUNT(*) as N from AUSPOS where PR_NAME = ' '"), (std::vector<std::string>{"6"}));
  EXPECT_EQ(Column("select PRV_PRID from PRVERPFLICHTET order by PRV_PRID"), (std::vector<std::string>{"2", "3", "4"}));
}

TEST_F(AssignmentStoreTest, RebuildWritesOnlyTheNamesThatChange) {
  Animals(1, 4, "1 010 020 030");
  Animal(5, 1, 5, "", "1 010 020 030");
  Animal(6, 1, 5, "b", "1 010 020 030");  // two letters of one cage
  Animal(9, 1, 0, "", "1 010 020 030");   // not numbered yet: no range and no blank reaches it
  Run("update AUSPOS set PR_NAME = NULL where KEY3_KAEFIGNR = 4");
  Run("update AUSPOS set PR_NAME = 'Alt' where KEY3_KAEFIGNR in (0, 2)");
  Run("update AUSPOS set PR_NAME = 'Richter Rudi' where KEY3_KAEFIGNR = 3");
  Range("Richter Rudi", 2, 3, 1);
  Range("Zweiter Zacharias", 5, 5, 2);
  Executor().FailAt(0);
  TAssignmentStore(Executor()).Rebuild();
  EXPECT_EQ(Names(), "0,,Alt|1,, |2,,Richter Rudi|3,,Richter Rudi|4,, |5,,Zweiter Zacharias|5,b,Zweiter Zacharias");
  // Cages 2, 4 (NULL), 5 and 5b; cage 1's blank and cage 3's name stay. Then the two tables:
  // two deletes, two judges, two breed rows.
  EXPECT_EQ(Executor().Executes(), 4 + 2 + 2 + 2);
  Executor().FailAt(0);
  TAssignmentStore(Executor()).Rebuild();
  // No name differs any more, so AUSPOS gets no write. The derived tables are emptied and filled
  // anew by each rebuild, which leaves 6 of the 10 statements.
  EXPECT_EQ(Executor().Executes(), 2 + 2 + 2);
}

TEST_F(AssignmentStoreTest, PrepareTablesBringsAnOlderShowUpToDate) {
  // SetUp has already prepared the tables, so they have to be dropped before an older layout can
  // take their place.
  Run("drop table PRVERPFLICHTET");
  Run("create table PRVERPFLICHTET (PRV_PRID integer, PRV_NAME varchar(20), PRV_VORNAME varchar(20), PRV_STATUS char(1), primary key (PRV_PRID))");
  Run("drop table PRBRASSEN");
  TAssignmentStore(Executor()).PrepareTables();
  EXPECT_TRUE(Folder().databases.Executor().Probe(kw::kAliasShow, "select PRV_NUMMERN from PRVERPFLICHTET"));
  EXPECT_TRUE(Folder().databases.Executor().Probe(kw::kAliasShow, "select PRB_ANZAHL from PRBRASSEN"));
}

}  // namespace
}  // namespace kw

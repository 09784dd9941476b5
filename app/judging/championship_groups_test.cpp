/*
 * Checks the championship numbering and scoring. The first two tests call the counting, numbering
 * and best-five functions on data built in memory. The last one fills the fixture's database and
 * goes through groups, entries and text file in turn, as the file is made from what the earlier
 * steps stored.
 */
#include "app/judging/championship_groups.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/judging/judging_test_support.h"

namespace kw {
namespace {

TEST(ChampionshipRules, BestFiveHoldsBothSexes) {
  TYoungCounts six_and_one{};
  six_and_one[0] = 6;   // 97 1,0
  six_and_one[15] = 1;  // 90 0,1
  EXPECT_EQ(BestFive(six_and_one), 97 * 4 + 90);
  TYoungCounts males{};
  // With only one sex a fifth animal is never kept, so four of the six count: 97 * 3 + 95.
  males[0] = 3;
  males[4] = 3;  // 95 1,0
  EXPECT_EQ(BestFive(males), 97 * 3 + 95);
  TYoungCounts few{};
  // Three animals stay below five, so all of them count: 97 + 94 + 94 = 285.
  few[1] = 1;
  few[6] = 2;  // 94 1,0
  EXPECT_EQ(BestFive(few), 97 + 94 + 94);
  EXPECT_EQ(BestFive(TYoungCounts{}), 0);
}

TEST(ChampionshipRules, ClassesAndGroups) {
  std::vector<TClassAnimal> animals;
  auto add = [&](int n, int exhibitors, const std::string& group, const std::string& breed, const std::string& colour) {
    // Integer division keeps each exhibitor's animals together, as CountClasses needs: for 8
    // animals and 2 exhibitors the first four get 1 and the last four get 2.
    for (int i = 0; i < n; ++i) animals.push_back({1 + i * exhibitors / n, group, breed, colour});
  };
  add(8, 2, "020", "010", "010");  // a group of its own
  add(7, 2, "020", "010", "020");  // too few animals
  add(9, 1, "020", "010", "030");  // one exhibitor
  add(3, 3, "030", "010", "010");  // equal breed key, other group
  const auto classes = CountClasses(animals);
  ASSERT_EQ(classes.size(), 4u);
  EXPECT_EQ(classes[0].exhibitors, 2);
  EXPECT_EQ(classes[2].exhibitors, 1);
  EXPECT_EQ(classes[3].animals, 3);
  const auto numbered = NumberGroups(classes);
  std::vector<int> numbers;
  for (const auto& c : numbered) numbers.push_back(c.group_number);
  // The first class gets 1, the two others of its breed share 2, and the equal breed key in group
  // 030 gets 3.
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 2, 3}));
}

using ChampionshipGroupsTest = kwtest::TJudgingSuite;

TEST_F(ChampionshipGroupsTest, GroupsEntriesAndTheTextFile) {
  AddExhibitor(1);
  AddExhibitor(2);
  int posnr = 0;
  auto animal = [&](int ausnr, const std::string& group, const std::string& colour, const std::string& code, int points) {
    kwtest::TAnimal a;
    a.ausnr = ausnr;
    a.posnr = ++posnr;
    a.group = group;
    a.breed = "010";
    a.colour = colour;
    a.code = code;
    a.points = points;
    Add(a);
  };
  // The exhibitors alternate here, so the expected count of 2 per class depends on the sorting
  // done by the query.
  for (int i = 0; i < 8; ++i) animal(1 + i % 2, "020", "010", "1", 95);
  for (int i = 0; i < 7; ++i) animal(1 + i % 2, "020", "020", "1", 95);
  // The entry's class in the bantams: six 1,0 at 97 and one 0,1 at 90 (best five 478), an old
  // animal that does not count.
  for (int i = 0; i < 6; ++i) animal(1, "040", "010", "1", 97);
  animal(1, "040", "010", "3", 90);
  animal(1, "040", "010", "2", 97);
  Run("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE, AMRASSETEXT, AMFARBETEXT) "
      "values (1, 1, 'DM', '040', '010', '010', 'Zwerg', 'weiß')");
  Run("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE) values (2, 1, 'DM', '040', '010', '010')");
  // ART 'LM' is outside the selection of both methods, so its 9 has to survive.
  Run("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE, MSTRGRP) values (2, 2, 'LM', '040', '010', '010', 9)");
  TChampionshipGroups groups(Executor());
  // The second run must give the same rows, which shows that the table is replaced and not added
  // to.
  for (int run = 0; run < 2; ++run) {
    groups.BuildGroups();
    EXPECT_EQ(Rows("select MG_MSTRGRP, MG_GRUPPE, MG_FARBE, MG_ANZ_TIERE, MG_ANZ_AUSSTELLER from MSTRGRUPPE "
                   "order by MG_MSTRGRP, MG_FARBE"),
              (std::vector<TSqlRow>{{"1", "020", "010", "8", "2"}, {"2", "020", "020", "7", "2"}}));
  }
  // The entries' class lies above group "030", so it has no group.
  EXPECT_EQ(Rows("select MSTRGRP from AUSMSTR order by AUSNR, POSNR"), (std::vector<TSqlRow>{{"0"}, {"0"}, {"9"}}));

  // Makes the run fail part-way; the points must then still be empty.
  Executor().FailAt(2);
  EXPECT_THROW(groups.FillEntries(), rtl::Exception);
  Executor().FailAt(0);
  EXPECT_EQ(Value("select PUNKTE5TIERE from AUSMSTR where AUSNR = 1"), "");
  EXPECT_EQ(groups.FillEntries(), 2);
  // Six animals at 97 with code 1 and one at 90 with code 3 count; the code 2 animal does not
  // raise V10 to 7. Exhibitor 2 has no animals in this class and gets zeros.
  EXPECT_EQ(Rows("select PUNKTE5TIERE, V10, B9001, V01 from AUSMSTR where ART = 'DM' order by AUSNR"),
            (std::vector<TSqlRow>{{"478", "6", "1", "0"}, {"0", "0", "0", "0"}}));

  // 473 goes into the file (which takes 472 and more).
  Run("update AUSMSTR set PUNKTE5TIERE = 473 where AUSNR = 2 and POSNR = 1");
  const auto lines = groups.TextFileLines();
  ASSERT_EQ(lines.size(), 2u);
  // Both entries have group 0 and the same class, so the higher points come first.
  EXPECT_EQ(lines[0].substr(0, 12), "0; 1; 478; N");
  EXPECT_EQ(lines[1].substr(0, 12), "0; 2; 473; N");
  const std::string path = Folder().Root() + "/Meister.txt";
  groups.WriteTextFile(path);
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The byte 0xDF is the single cp1252 character ß; the 6 and 0 after it are V10 and V01.
  EXPECT_NE(bytes.str().find("Zwerg; wei\xdf; 6; 0;"), std::string::npos);
  EXPECT_EQ(bytes.str().substr(bytes.str().size() - 4), "; \r\n");
  EXPECT_FALSE(std::filesystem::exists(path + ".neu"));
  // A folder that is not there: the error names the file, and nothing is left behind.
  EXPECT_THROW(groups.WriteTextFile(Folder().Root() + "/fehlt/Meister.txt"), rtl::Exception);
}

}  // namespace
}  // namespace kw

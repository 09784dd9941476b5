#include "app/core/aliases.h"
#include "app/judging/points_evaluation.h"

#include <gtest/gtest.h>

#include <set>

#include "app/judging/judging_test_support.h"
#include "app/masterdata/generated_test_show.h"

namespace kw {
namespace {

TEST(ClubTotals, BestNPerClub) {
  const std::vector<TClubAnimal> animals = {
      {0, 97, "1"},                                              // club 0 never counts
      {1, 97, "2"}, {1, 96, "1"}, {1, 96, "3"}, {1, 95, "4"}, {1, 94, "1"},  // old ones skipped when young only
      {2, 93, "1"},                                              // fewer than N
      {3, 95, "1"}, {3, 95, "2"}, {3, 95, "3"}};                 // tie at the N-th place: the lower code wins
  EXPECT_EQ(ClubTotals(animals, 3, true), (std::map<int, int>{{1, 96 + 96 + 94}, {2, 93}, {3, 95 + 95}}));
  EXPECT_EQ(ClubTotals(animals, 2, false), (std::map<int, int>{{1, 97 + 96}, {2, 93}, {3, 95 + 95}}));
  EXPECT_EQ(ClubTotals(animals, 0, false), (std::map<int, int>{{1, 0}, {2, 0}, {3, 0}}));
}

TEST(PointsRules, BestNPick) {
  std::array<int, kPointsCounters> c{};
  auto at = [&](int points, int kind) -> int& { return c[(97 - points) * 3 + kind]; };
  at(97, 0) = 4;
  at(92, 1) = 1;
  EXPECT_EQ(BestN(c, 4), 97 + 97 + 97 + 92);
  // N = 1: no single animal may be picked, only aviaries and groups.
  EXPECT_EQ(BestN(c, 1), 0);
  at(93, 2) = 1;
  EXPECT_EQ(BestN(c, 1), 93);
  // Fewer animals than N.
  std::array<int, kPointsCounters> few{};
  few[(97 - 95) * 3] = 1;
  few[(97 - 90) * 3 + 1] = 1;
  EXPECT_EQ(BestN(few, 10), 95 + 90);
  EXPECT_TRUE(ChampionshipKindAllowed(""));
  EXPECT_TRUE(ChampionshipKindAllowed("TM"));
  EXPECT_FALSE(ChampionshipKindAllowed("dm"));
}

TEST(PointsRules, Divisions) {
  struct Case {
    TDivisions ticked;
    const char* condition;
  };
  TDivisions all, lwc, lw, l, w, c, b, p, none;
  all.all = all.large = all.pigeons = true;
  lwc.large = lwc.water = lwc.chickens = lwc.pigeons = true;
  lw.large = lw.water = lw.bantams = true;
  l.large = l.pigeons = true;
  w.water = w.chickens = true;
  c.chickens = c.bantams = true;
  b.bantams = b.pigeons = true;
  p.pigeons = true;
  for (const Case& k : std::initializer_list<Case>{{all, ""},
                                                   {lwc, "and GRUPPE >= '005'and GRUPPE <= '030'"},
                                                   {lw, "and GRUPPE >= '005'and GRUPPE <= '020'"},
                                                   {l, "and GRUPPE = '005'"},
                                                   {w, "and GRUPPE >= '010'and GRUPPE <= '020'"},
                                                   {c, "and GRUPPE = '030'"},
                                                   {b, "and GRUPPE = '040'"},
                                                   {p, "and GRUPPE >= '050'and GRUPPE <= '060'"},
                                                   {none, ""}})
    EXPECT_EQ(DivisionCondition(k.ticked).condition, k.condition);
  const TDivisionChoice choice = DivisionCondition(lwc);
  EXPECT_TRUE(choice.ticked.chickens);
  EXPECT_FALSE(choice.ticked.pigeons);
  EXPECT_FALSE(DivisionCondition(all).ticked.large);
}

class PointsEvaluationTest : public kwtest::TJudgingSuite {
 protected:
  void Animal(int ausnr, const std::string& colour, const std::string& code, int points,
              const std::string& abt = "1", const std::string& flag = " ") {
    kwtest::TAnimal a;
    a.ausnr = ausnr;
    a.posnr = ++posnr_;
    a.cage = posnr_;
    a.colour = colour;
    a.code = code;
    a.points = points;
    a.abt = abt;
    a.flag = flag;
    Add(a);
  }
  std::vector<TSqlRow> Points() {
    return Rows("select AUSNR, GRUPPE, RASSE, FARBE, PUNKTETIERE, V9710, V9701, V97VS, B9001 from PUNKTE "
                "order by AUSNR, GRUPPE, RASSE, FARBE");
  }
  int posnr_ = 0;
};

TEST_F(PointsEvaluationTest, ClubChampionshipWritesEveryTotalOnce) {
  Run("insert into VEREINE (VER_NR, VER_NAME, GESPUNKTE) values (1, 'Eins', 5)");
  Run("insert into VEREINE (VER_NR, VER_NAME, GESPUNKTE) values (2, 'Zwei', 7)");
  Run("insert into VEREINE (VER_NR, VER_NAME, GESPUNKTE) values (3, 'Drei', 9)");
  AddExhibitor(1, 1);
  AddExhibitor(2, 2);
  AddExhibitor(3, 0);
  Animal(1, "010", "2", 97);
  Animal(1, "010", "1", 95);
  Animal(1, "010", "3", 94);
  Animal(1, "010", "1", 93, "1", "f.Kl.");
  Animal(2, "010", "1", 96);
  Animal(3, "010", "1", 97);
  TClubChampionship clubs(Executor());
  Executor().FailAt(2);
  EXPECT_THROW(clubs.Run(0, 9999, 2, true), rtl::Exception);
  EXPECT_EQ(Rows("select GESPUNKTE from VEREINE order by VER_NR"), (std::vector<TSqlRow>{{"5"}, {"7"}, {"9"}}));
  Executor().FailAt(0);
  EXPECT_EQ(clubs.Run(0, 9999, 2, true), 3);
  EXPECT_EQ(Rows("select GESPUNKTE from VEREINE order by VER_NR"),
            (std::vector<TSqlRow>{{"189"}, {"96"}, {"0"}}));
  clubs.Run(2, 9999, 2, false);
  EXPECT_EQ(Rows("select GESPUNKTE from VEREINE order by VER_NR"), (std::vector<TSqlRow>{{"0"}, {"96"}, {"0"}}));
}

TEST_F(PointsEvaluationTest, ThePassesCountPickAndReplace) {
  AddExhibitor(1);
  AddExhibitor(2);
  // Exhibitor 1, colour 010: four 1,0 at 97 (one old), one 0,1 at 92, an aviary at 90.
  Animal(1, "010", "1", 97);
  Animal(1, "010", "1", 97);
  Animal(1, "010", "2", 97);
  Animal(1, "010", "1", 97);
  Animal(1, "010", "3", 92);
  Animal(1, "010", "V", 90);
  // Colour 020 of the same breed, an old animal at 90; a youth animal; an animal below 90.
  Animal(1, "020", "4", 90);
  Animal(1, "020", "3", 0);
  Animal(2, "010", "1", 96, "5");
  TPointsEvaluation evaluation(Executor());
  EXPECT_EQ(evaluation.YouthDepartment(), "5");

  TPointsSettings s;
  s.n = 4;
  s.young_only = false;
  s.with_aviaries = true;
  EXPECT_EQ(evaluation.Run(TPointsPass::BreedAndColour, s), 2);
  // All four 1,0 counted; the pick takes three of them, then the 0,1.
  EXPECT_EQ(Points(), (std::vector<TSqlRow>{{"1", "040", "010", "010", "383", "4", "0", "0", "0"},
                                            {"1", "040", "010", "020", "90", "0", "0", "0", "1"}}));

  // Young only with one old animal allowed: of exhibitor 1's old animals per colour only the
  // best one counts (the 97 in 010, the 90 in 020).
  s.young_only = true;
  s.old_allowed = 1;
  evaluation.Run(TPointsPass::BreedAndColour, s);
  EXPECT_EQ(Points()[0][5], "4");
  EXPECT_EQ(Points()[1][8], "1");
  // In the breed pass all old animals count when the number is above 0 ...
  EXPECT_EQ(evaluation.Run(TPointsPass::Breed, s), 1);
  EXPECT_EQ(Points(), (std::vector<TSqlRow>{{"1", "040", "010", "0", "383", "4", "0", "0", "1"}}));
  // ... none when it is 0.
  s.old_allowed = 0;
  evaluation.Run(TPointsPass::Breed, s);
  EXPECT_EQ(Points(), (std::vector<TSqlRow>{{"1", "040", "010", "0", "383", "3", "0", "0", "0"}}));

  // The youth group, the whole exhibitor, N = 1 picks only aviaries and groups.
  s.youth_group = true;
  s.n = 1;
  evaluation.Run(TPointsPass::Exhibitor, s);
  EXPECT_EQ(Points(), (std::vector<TSqlRow>{{"2", "0", "0", "0", "0", "0", "0", "0", "0"}}));

  // The average over all the exhibitor's selected animals (8 of exhibitor 1), truncated.
  s.youth_group = false;
  s.young_only = false;
  s.n = 99;
  s.average = true;
  evaluation.Run(TPointsPass::Exhibitor, s);
  EXPECT_EQ(Points()[0][4], std::to_string((97 * 4 + 92 + 90 + 90) / 8));

  // A championship kind in the breed pass matches only entries with colour "0".
  Run("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE) values (1, 1, 'DM', '040', '010', '010')");
  s.average = false;
  s.n = 4;
  s.kind = "DM";
  EXPECT_EQ(evaluation.Run(TPointsPass::Breed, s), 0);
  EXPECT_TRUE(Points().empty());
  EXPECT_EQ(evaluation.Run(TPointsPass::BreedAndColour, s), 1);
  Run("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE) values (1, 2, 'DM', '040', '010', '0')");
  EXPECT_EQ(evaluation.Run(TPointsPass::Breed, s), 1);

  // A failing pass leaves the previous rows.
  s.kind.clear();
  Executor().FailAt(2);
  EXPECT_THROW(evaluation.Run(TPointsPass::BreedAndColour, s), rtl::Exception);
  Executor().FailAt(0);
  EXPECT_EQ(Points(), (std::vector<TSqlRow>{{"1", "040", "010", "0", "383", "4", "0", "0", "1"}}));

  // The divisions: only pigeons, of which the show has none.
  s.divisions.pigeons = true;
  EXPECT_EQ(evaluation.Run(TPointsPass::BreedAndColour, s), 0);
  EXPECT_TRUE(Points().empty());
}

TEST_F(PointsEvaluationTest, SpecialColourTextComesFromTheBreedFile) {
  AddExhibitor(1);
  kwtest::TAnimal a;
  a.group = "051";
  a.breed = "065";
  a.colour = "123";
  a.points = 95;
  Add(a);
  Folder().Execute(kw::kAliasBreeds, "insert into FARBE (FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE, FARBE_TEXT_FARBE) "
                            "values ('051', '065', '100', 'Sammelfarbe')");
  TPointsSettings s;
  s.n = 2;
  TPointsEvaluation(Executor()).Run(TPointsPass::BreedAndColour, s);
  EXPECT_EQ(Rows("select PUFARBETEXT, PURASSETEXT from PUNKTE"), (std::vector<TSqlRow>{{"Sammelfarbe", "Rasse 065"}}));
  Folder().Execute(kw::kAliasBreeds, "delete from FARBE where FARBE_KEY1_GRUPPE = '051' and FARBE_KEY1_RASSE = '065' and "
                            "FARBE_KEY1_FARBE = '100'");
}

// A generated show as the medium ships its sample, every animal graded 93: the grand-prize proposal by
// breed and colour has an entry for each colour an exhibitor shows of a breed.
class SampleShowPointsTest : public kwtest::TShowSuite {
 protected:
  static void SetUpTestSuite() {
    TShowSuite::SetUpTestSuite();
    kwtest::UseGeneratedShow(Folder(), {"Musterschau", 20, 400, 3});
  }
};

TEST_F(SampleShowPointsTest, TheGrandPrizeProposalKeepsTheColoursOfABreedApart) {
  Run("update AUSPOS set PUNKTE = 93");
  std::set<TSqlRow> colours, breeds;
  for (const TSqlRow& r : Rows("select KEY1_AUSNR, GRUPPE, RASSE, FARBE from AUSPOS where KEY2_ABT <> '5'")) {
    colours.insert(r);
    breeds.insert({r[0], r[1], r[2]});
  }
  ASSERT_GT(colours.size(), breeds.size()) << "no exhibitor of the show shows two colours of a breed";
  TPointsSettings s;
  s.n = 99;
  s.young_only = false;
  EXPECT_EQ(TPointsEvaluation(Executor()).Run(TPointsPass::BreedAndColour, s), static_cast<int>(colours.size()));
  const auto proposal = Rows("select AUSNR, GRUPPE, RASSE, FARBE from PUNKTE");
  EXPECT_EQ(std::set<TSqlRow>(proposal.begin(), proposal.end()), colours);
}

}  // namespace
}  // namespace kw

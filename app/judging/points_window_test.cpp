#include "app/judging/points_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/judging/judging_test_support.h"
#include "app/judging/points_evaluation.h"
#include "app/judging/points_lists.h"
#include "platform/report/headless_report_host.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

class PointsWindowTest : public kwtest::TJudgingWindowSuite {
 protected:
  void In(const std::function<void()>& act) { InWindow(window, window.BtnEnde, act); }
  void Note(const std::string& line) {
    driver.ExpectWindow("TFNR", [this, line](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], line);
      driver.Enter(box);
    });
  }
  // Every text of every page, with its page number.
  std::vector<std::string> PageTexts() {
    std::vector<std::string> texts;
    for (const rpt::TPage& page : host.Pages())
      for (const std::string& t : page.Texts())
        if (!t.empty()) texts.push_back(std::to_string(page.number) + ":" + t);
    return texts;
  }

  TFVereinsmeister window{Executor()};
  TFQRVereinsmeister club_list;
  TFGrossePreise proposal;
};

TEST_F(PointsWindowTest, ClubListPrintsTheCountedAnimalsTheNoteAndFiveReserves) {
  Run("insert into VEREINE (VER_NR, VER_NAME, GESPUNKTE) values (1, 'Eins', 0)");
  Run("insert into VEREINE (VER_NR, VER_NAME, GESPUNKTE) values (2, 'Zwei', 0)");
  AddExhibitor(1, 1);
  AddExhibitor(2, 2);
  // Club 1: 40 young animals (two pages), a wrong-class animal that counts nowhere, an old one.
  for (int i = 0; i < 40; ++i) {
    kwtest::TAnimal a;
    a.posnr = i + 1;
    a.cage = 101 + i;
    a.points = 97 - i % 8;
    Add(a);
  }
  kwtest::TAnimal wrong;
  wrong.posnr = 50;
  wrong.cage = 150;
  wrong.points = 97;
  wrong.flag = "f.Kl.";
  wrong.prize = "E";
  Add(wrong);
  kwtest::TAnimal old;
  old.posnr = 51;
  old.cage = 151;
  old.points = 97;
  old.code = "2";
  Add(old);
  // Club 2: fewer animals than N.
  kwtest::TAnimal two;
  two.ausnr = 2;
  two.cage = 160;
  two.points = 93;
  Add(two);
  In([&] {
    driver.Type(window.EdAnzahl, "30");
    Note("Punkteliste Meisterschaft der Vereine kann angewählt werden");
    driver.Click(window.BtnGesamtpunkte);
    EXPECT_EQ(window.LZaehler.Caption(), "31");
    driver.Click(window.BtnVorschau);
  });
  const auto texts = PageTexts();
  // 35 animals of club 1: 30 counted and 5 reserves, on pages 1 and 2 with place 1; club 2 on page 3.
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.ends_with(":1,0 jung"); }),
            36);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "1:1"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "2:1"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "3:2"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "1,0 alt"), 0);
  const auto note = std::find_if(texts.begin(), texts.end(),
                                 [](const std::string& t) { return t.ends_with("bisher gedruckten Tieren errechnet"); });
  ASSERT_NE(note, texts.end());
  // The note follows the 30th animal (the 30th "1,0 jung" before it) and does not come for club 2.
  EXPECT_EQ(std::count_if(texts.begin(), note, [](const std::string& t) { return t.ends_with(":1,0 jung"); }), 30);
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.ends_with("bisher gedruckten Tieren errechnet"); }),
            1);
  EXPECT_EQ(Value("select GESPUNKTE from VEREINE where VER_NR = 2"), "93");
}

// The list asked for with its Alt key from "Mindestpunktzahl" checks the number there first: a
// refused one says so once and prints nothing.
TEST_F(PointsWindowTest, TheProposalListNeverReadsARefusedMinimum) {
  AddExhibitor(1);
  kwtest::TAnimal a;
  a.points = 96;
  Add(a);
  In([&] {
    driver.Type(window.EdAnzahltiere, "2");
    Note("Punktetabelle ist aufgebaut - Punkte-Liste Einzelmeister kann angewählt werden");
    driver.Click(window.BtnPunkteRasseundFarbe);
    driver.Type(window.EdMindestpunkte, "x");
    driver.ExpectMessage("'x' ist kein gültiger Integerwert");
    driver.PressKey(window, 'O', ui::TShiftState{false, false, true});
    EXPECT_TRUE(host.Pages().empty());
    EXPECT_EQ(window.ActiveControl(), &window.EdMindestpunkte);
  });
}

TEST_F(PointsWindowTest, PassesFromTheWindowAndTheProposalList) {
  AddExhibitor(1);
  kwtest::TAnimal a;
  a.points = 96;
  Add(a);
  In([&] {
    driver.ExpectMessage("Anzahl Tiere muss erfasst werden");
    driver.Click(window.BtnPunkteRasseundFarbe);
    EXPECT_EQ(window.ActiveControl(), &window.EdAnzahltiere);
    driver.Type(window.EdAnzahltiere, "2");
    driver.Click(window.CBGG);
    driver.Click(window.CBZ);
    driver.ExpectMessage("keine Daten vorhanden");
    driver.Click(window.BtnPunkteRasseundFarbe);
    EXPECT_FALSE(window.CBZ.Checked());
    driver.Click(window.CBGG);
    driver.Click(window.CBZ);
    Note("Punktetabelle ist aufgebaut - Punkte-Liste Einzelmeister kann angewählt werden");
    driver.Click(window.BtnPunkteRasseundFarbe);
    driver.Click(window.BtnVPunktespiegel);
    const auto texts = PageTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1:Name1 Vorname"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1:Ende der Liste"), texts.end());
    driver.Type(window.EdMindestpunkte, "97");
    driver.ExpectMessage("keine Daten vorhanden");
    driver.Click(window.BtnVPunktespiegel);
    // A failing pass keeps the previous table and says why.
    Executor().FailAt(2);
    driver.ExpectWindow("TFNR", [this](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[1], "Error inserting record: injected engine failure");
      driver.Enter(box);
    });
    driver.Click(window.BtnPunktenurRasse);
    Executor().FailAt(0);
    EXPECT_EQ(Value("select FARBE from PUNKTE"), "010");
    driver.Type(window.EdMstrArt, "XX");
    driver.ExpectWindow("TFNR", [this](ui::TForm&) { driver.Enter(box); });
    driver.Tab(window);
    EXPECT_EQ(window.ActiveControl(), &window.EdMstrArt);
    driver.Type(window.EdMstrArt, "DM");
  });
}

// The defaults on opening are "Senioren", "Jungtiere" and "Gesamtleistung", each a choice of its
// own: a breed-and-colour pass (which selects "Gesamtleistung") still counts young animals only,
// and the proposal list's header names that mode.
TEST_F(PointsWindowTest, JungtiereStaysChosenThroughABreedPass) {
  AddExhibitor(1);
  int posnr = 0;
  for (const auto& [code, points] : std::vector<std::pair<std::string, int>>{{"1", 93}, {"3", 92}, {"2", 97}, {"4", 96}}) {
    kwtest::TAnimal a;
    a.posnr = ++posnr;
    a.code = code;
    a.points = points;
    Add(a);
  }
  In([&] {
    EXPECT_TRUE(window.RBSenioren.Checked());
    EXPECT_TRUE(window.RBEinzelJung.Checked());
    EXPECT_TRUE(window.RBGesamtleistung.Checked());
    EXPECT_TRUE(window.RBAbsolut.Checked());
    driver.Type(window.EdAnzahltiere, "2");
    Note("Punktetabelle ist aufgebaut - Punkte-Liste Einzelmeister kann angewählt werden");
    driver.Click(window.BtnPunkteRasseundFarbe);
    EXPECT_TRUE(window.RBEinzelJung.Checked());
    EXPECT_EQ(Value("select PUNKTETIERE from PUNKTE"), "185");  // 93 + 92; with the old animals 97 + 96
    driver.Click(window.BtnVPunktespiegel);
    const auto texts = PageTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1:2 Jungtiere"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1:Senioren"), texts.end());
  });
}

// The proposal list prints on A4 portrait, and each points column's three counters keep to the
// right edge of their points title, as do the column's "1,0" and "0,1" titles.
TEST_F(PointsWindowTest, ProposalListIsPortraitWithEachCounterUnderItsPoints) {
  AddExhibitor(1);
  std::string columns = "AUSNR, GRUPPE, RASSE, FARBE, PURASSETEXT, PUFARBETEXT, PUNKTETIERE";
  std::string values = "1, '001', '010', '010', 'Rasse', 'Farbe', 500";
  // Counter c holds 10 + c: every value is printed once and tells its column.
  for (int c = 0; c < kPointsCounters; ++c) {
    columns += std::string(", ") + PointsCounterColumns()[c];
    values += ", " + std::to_string(10 + c);
  }
  Run("insert into PUNKTE (" + columns + ") values (" + values + ")");
  proposal.Ausgeben(0, false, rpt::TReportOutput::kPreview, [] { ADD_FAILURE() << "no rows"; });
  ASSERT_EQ(host.Pages().size(), 1u);
  const rpt::TPage& page = host.Pages().front();
  EXPECT_LT(page.width, page.height);
  std::map<std::string, double> right;  // each text's right ink edge
  std::multiset<long> titles_10, titles_01;
  for (const rpt::TPageItem& item : page.items)
    if (const auto* t = std::get_if<rpt::TTextItem>(&item)) {
      const double edge = t->ink_x + t->ink_width;
      right[t->text] = edge;
      if (t->text == "1,0") titles_10.insert(std::lround(edge));
      if (t->text == "0,1") titles_01.insert(std::lround(edge));
    }
  std::multiset<long> points_edges;
  for (int i = 0; i < 8; ++i) {
    const std::string points = std::to_string(97 - i);
    ASSERT_TRUE(right.count(points)) << points;
    points_edges.insert(std::lround(right[points]));
    for (int kind = 0; kind < 3; ++kind) {
      const std::string counter = std::to_string(10 + i * 3 + kind);
      ASSERT_TRUE(right.count(counter)) << counter;
      EXPECT_NEAR(right[counter], right[points], 1.0) << points << " / " << counter;
    }
  }
  EXPECT_EQ(titles_10, points_edges);
  EXPECT_EQ(titles_01, points_edges);
}

}  // namespace
}  // namespace kw

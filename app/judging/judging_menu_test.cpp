/*
 * The tests drive the judging menu headlessly: they fill its fields, click its buttons, and read
 * what the report host recorded, the menu's public fields or the stored heading. Test data has to
 * be in the database before a preview runs, and an expected message or window is announced before
 * the click that opens it. The host's pages hold the latest run, so a result needed for a later
 * comparison is copied out before the next preview. Fields keep their text between the steps of a
 * test, so each step builds on the ranges, paper and options set before it.
 */
#include "app/judging/judging_menu.h"

#include <gtest/gtest.h>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/judging/judging_cards.h"
#include "app/judging/judging_test_support.h"
#include "app/judging/points_window.h"
#include "app/judging/prize_money_window.h"
#include "platform/report/headless_report_host.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

class JudgingMenuTest : public kwtest::TJudgingMenuSuite {
 protected:
  void In(const std::function<void()>& act) { InWindow(menu, menu.BtnEnde, act); }
  // The text items of a page whose text is `text`, as "x,y".
  std::vector<std::string> Where(const rpt::TPage& page, const std::string& text) {
    // Coordinates are rounded by adding 0.5 and cutting off the fraction, which is right for
    // positions from 0 upwards. The text must match as a whole, so a label with the text inside a
    // longer line is not found.
    std::vector<std::string> places;
    for (const rpt::TPageItem& item : page.items)
      if (const auto* t = std::get_if<rpt::TTextItem>(&item); t && t->text == text)
        places.push_back(std::to_string(static_cast<int>(t->x + 0.5)) + "," + std::to_string(static_cast<int>(t->y + 0.5)));
    return places;
  }
  // Empty items are dropped, so a label that prints nothing doesn't show up in the expected lists.
  // The page index counts from 0, and at() throws if the run made fewer pages.
  std::vector<std::string> Texts(int page) {
    std::vector<std::string> texts;
    for (std::string t : host.Pages().at(page).Texts())
      if (!t.empty()) texts.push_back(t);
    return texts;
  }
  // Cages 1 ... n; cage 3 a unit "L".
  void Cages(int n) {
    // Cage 2 alone gets a sale price, and cage 3 alone the code "L" that prints as "Stamm". The
    // sticker and card tests count on each appearing once.
    for (int i = 1; i <= n; ++i) {
      kwtest::TAnimal a;
      a.posnr = i;
      a.cage = i;
      a.code = i == 3 ? "L" : "1";
      a.sale_price = i == 2 ? 35 : 0;
      Add(a);
    }
  }

  // The evaluation windows live as long as the fixture, because the callbacks that close them
  // click their end buttons directly.
  TFVereinsmeister points{Executor()};
  TFBewertPG money{Executor()};
};

TEST_F(JudgingMenuTest, NamedA4CardsFourToASheetShiftedByTheMargins) {
  Cages(5);
  In([&] {
    // The paper is checked before the heading: with neither radio button chosen the first click
    // reports the paper, and only after RBA4 does the empty heading get its message.
    driver.ExpectMessage("Bitte Papierformat auswählen");
    driver.Click(menu.BtnBewKartVorschau);
    driver.Click(menu.RBA4);
    driver.Type(menu.EdBewKText, "");
    driver.ExpectMessage("Bitte Bewertungskarten-Überschrift eingeben");
    driver.Click(menu.BtnBewKartVorschau);
    driver.Type(menu.EdBewKText, "Kreisschau 2026");
    driver.Click(menu.BtnBewKartVorschau);
    // A second heading object reads the value through the executor, so this checks what was stored
    // and not just the text in the field.
    EXPECT_EQ(TCardHeading(Executor()).Read(), "Kreisschau 2026");
    ASSERT_EQ(host.Pages().size(), 2u);
    // Column by column: top left, bottom left, top right, bottom right; the fifth top left.
    std::vector<std::string> cards;
    // Each entry is page:column@y. Five cards at four to a sheet give two pages, and the second
    // row of a sheet starts 561 pixels down.
    for (const auto& page : host.Pages())
      for (const auto& band : page.bands)
        cards.push_back(std::to_string(page.number) + ":" + std::to_string(band.column) + "@" +
                        std::to_string(static_cast<int>(band.y + 0.5)));
    EXPECT_EQ(cards, (std::vector<std::string>{"1:0@0", "1:0@561", "1:1@0", "1:1@561", "2:0@0"}));
    // Cage 3 (a unit "L") is the third card: top right.
    EXPECT_EQ(Where(host.Pages()[0], "Stamm"), (std::vector<std::string>{"431,140"}));
    const auto unshifted = Where(host.Pages()[0], "Kreisschau 2026");
    // A margin of 5 moves every label 20 report pixels down; -5 on the left moves them left.
    driver.Type(menu.EdTop, "5");
    driver.Type(menu.EdLeft, "-5");
    // The shift is taken over when a margin field is left. Without this Tab the focus would still
    // be in EdLeft and FRandLinks would not yet be -20.
    driver.Tab(menu);
    EXPECT_EQ(menu.FRandOben, 20);
    EXPECT_EQ(menu.FRandLinks, -20);
    driver.Click(menu.BtnBewKartVorschau);
    // Against the first run, 431,140 becomes 411,160: 20 less in x from the left margin of -5, 20
    // more in y from the top margin of 5.
    EXPECT_EQ(Where(host.Pages()[0], "Stamm"), (std::vector<std::string>{"411,160"}));
    EXPECT_EQ(Where(host.Pages()[0], "Kreisschau 2026").front(), "66,120");
    EXPECT_EQ(unshifted.front(), "86,100");
    // A margin that is no integer keeps the shift.
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(box); });
    driver.Type(menu.EdTop, "x");
    driver.Tab(menu);
    EXPECT_EQ(menu.FRandOben, 20);
    driver.Type(menu.EdTop, "0");
    driver.Type(menu.EdLeft, "0");
    driver.Tab(menu);
    // Continuous forms: one card per form at fixed places, whatever the margins.
    driver.Click(menu.RB6Zoll);
    driver.Click(menu.BtnBewKartVorschau);
    ASSERT_EQ(host.Pages().size(), 5u);
    // Page index 2 is the third form and so cage 3, which is why "Stamm" is among its texts.
    EXPECT_EQ(Texts(2), (std::vector<std::string>{"Kreisschau 2026", "Rasse 010", "Farbe 010", "Stamm", "3"}));
  });
}

TEST_F(JudgingMenuTest, StackPrintNeutralCardsAndAConversionError) {
  Cages(8);
  In([&] {
    driver.Type(menu.EdBewKText, "Kreisschau");
    driver.Click(menu.RBA4);
    driver.Click(menu.CBStapel);
    EXPECT_TRUE(menu.BtnStapel.Enabled());
    driver.Click(menu.BtnStapel);
    EXPECT_EQ(menu.LAnzeige.Caption(), "Vierer Gruppen sind erstellt");
    driver.Click(menu.BtnBewKartVorschau);
    // Sheet 1 carries cages 1, 3, 5, 7, sheet 2 cages 2, 4, 6, 8.
    std::vector<std::string> numbers;
    // One-character digits are taken as cage numbers, which works only while the test stays below
    // cage 10. Once the two sheets are cut, each position gives a pile in sequence: 1 and 2, then
    // 3 and 4, and so on.
    for (int page = 0; page < 2; ++page)
      for (const std::string& t : Texts(page))
        if (t.size() == 1 && t[0] >= '1' && t[0] <= '9') numbers.push_back(t);
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "3", "5", "7", "2", "4", "6", "8"}));
    // Neutral: the heading only, or with the number.
    driver.Click(menu.BtnBewKartNeutralVorschau);
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"Kreisschau", "Kreisschau", "Kreisschau", "Kreisschau"}));
    driver.Click(menu.CBNeutralNum);
    driver.Click(menu.RB6Zoll);
    driver.Click(menu.BtnBewKartNeutralVorschau);
    ASSERT_EQ(host.Pages().size(), 8u);
    EXPECT_EQ(Texts(2), (std::vector<std::string>{"Kreisschau", "3"}));
    // "12a" passes the range check, and the report asks for the conversion.
    driver.Type(menu.EdKaefignr_von, "12a");
    driver.Type(menu.EdKaefignr_bis, "-5");
    driver.Tab(menu);
    // The single beep comes from "-5", which is refused on leaving the field and takes the focus
    // back. "12a" was left before it without a beep.
    EXPECT_EQ(driver.Beeps(), 1);
    EXPECT_EQ(menu.ActiveControl(), &menu.EdKaefignr_bis);
    driver.Type(menu.EdKaefignr_bis, "99");
    driver.ExpectMessage("'12a' ist kein gültiger Integerwert");
    driver.Click(menu.BtnBewKartVorschau);
    // The range 500 to 99 holds no cage, so the run ends in the message, and FAusgabe must be
    // empty afterwards.
    driver.Type(menu.EdKaefignr_von, "500");
    driver.ExpectMessage("keine BewKart-Daten vorhanden");
    driver.Click(menu.BtnBewKartDruck);
    EXPECT_EQ(menu.FAusgabe, "");
  });
}

TEST_F(JudgingMenuTest, OpensTheEvaluationsAndKeepsTheOlderChampionshipsHidden) {
  In([&] {
    EXPECT_FALSE(menu.BtnVDTMeister.Visible());
    // The callback closes the opened window through its own end button, so that control comes back
    // to the menu for the next click.
    driver.ExpectWindow("TFVereinsmeister", [&](ui::TForm&) { driver.Click(points.BtnEnde); });
    driver.Click(menu.BtnMeisterschaft);
    driver.ExpectWindow("TFBewertPG", [&](ui::TForm&) { driver.Click(money.BtnEnde); });
    driver.Click(menu.BtnPG);
  });
}

TEST_F(JudgingMenuTest, StickersAndTheVAnimalList) {
  Cages(3);
  AddExhibitor(1);
  kwtest::TAnimal b;
  b.posnr = 9;
  b.cage = 120;
  b.letter = "a";
  b.points = 97;
  Add(b);
  b.posnr = 10;
  b.letter = "b";
  b.points = 96;
  b.prize = "BAND";
  Add(b);
  // Cage 1 gets 95 points and a blank prize for the last search of this test.
  Run("update AUSPOS set PUNKTE = 95, PREIS = ' ' where KEY3_KAEFIGNR = 1");
  In([&] {
    driver.Type(menu.EdKaefignr_von, "0");
    driver.Type(menu.EdKaefignr_bis, "0");
    driver.Click(menu.BtnBewKartAufklV);
    // A "von" of 0 takes in every cage: 1, 2, 3 and the two animals in cage 120 make five
    // stickers.
    EXPECT_EQ(host.Pages().front().bands.size(), 5u);
    driver.Type(menu.EdKaefignr_von, "120");
    driver.Type(menu.EdKaefignr_bis, "0");
    driver.Click(menu.RBVkPreis);
    driver.Click(menu.BtnBewKartAufklV);
    // A "bis" of 0 means just the cage in "von". Cage 120 holds animals "a" and "b", hence two
    // stickers.
    EXPECT_EQ(host.Pages().front().bands.size(), 2u);
    driver.Type(menu.EdKaefignr_von, "1");
    driver.Type(menu.EdKaefignr_bis, "3");
    driver.Click(menu.CBAusName);
    driver.Click(menu.BtnBewKartAufklV);
    const auto texts = Texts(0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "VK-Preis: 35 €"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Name1 Vorname"), 3);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Farbe 010 Stamm"), 1);

    // The V-animal list: by points, by prize, with a designation.
    driver.Type(menu.EdPunkte, "97");
    driver.Click(menu.BtnVVTiere);
    EXPECT_EQ(menu.FUeberschrift, "Herzlichen Glückwunsch zur Note VORZÜGLICH");
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"Herzlichen Glückwunsch zur Note VORZÜGLICH", "120",
                                                  "Rasse 010 Farbe 010", "Name1 Vorname", "1"}));
    driver.Type(menu.EdPunkte, "96");
    driver.Type(menu.EdBeginnmitSeite, "12");
    driver.Click(menu.BtnVVTiere);
    EXPECT_EQ(Texts(0).front(), "Herzlichen Glückwunsch zur Note HERVORRAGEND");
    EXPECT_EQ(Texts(0).back(), "12");
    driver.Type(menu.EdPreis, "BAND");
    // Entering a prize sets the points back to 0, so the search goes by the prize and not by the
    // 96 typed before.
    EXPECT_EQ(menu.EdPunkte.Text(), "0");
    driver.Type(menu.EdBeginnmitSeite, "0");
    driver.Click(menu.BtnVVTiere);
    // With a first page of 0 no page number is printed, so the list ends with the exhibitor's name
    // instead of a number.
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"Herzlichen Glückwunsch zum BAND", "120", "Rasse 010 Farbe 010",
                                                  "Name1 Vorname"}));
    driver.Type(menu.EdPreisbezeichnung, "Ehrenband");
    driver.Click(menu.BtnVVTiere);
    // The designation takes the place of the prize wording in the heading, although EdPreis still
    // holds "BAND".
    EXPECT_EQ(Texts(0).front(), "Herzlichen Glückwunsch Ehrenband");
    // 95 with an empty prize: '' is NULL to the engine, so nothing is found.
    driver.Type(menu.EdPunkte, "95");
    driver.ExpectMessage("keine BewertungsKarten-Daten vorhanden");
    driver.Click(menu.BtnVVTiere);
    // The heading stays readable after a successful run, as checked above, but a run that finds
    // nothing leaves it empty.
    EXPECT_EQ(menu.FUeberschrift, "");
  });
}

// A sticker's name and first name too long for their line print no smaller than 6 points: what
// does not fit at that size goes on to a second line, every word of it printed.
TEST_F(JudgingMenuTest, AStickersLongNameWrapsRatherThanShrinkingBelowSixPoints) {
  Cages(1);
  AddExhibitor(1);
  const std::string name = "Müller-Lüdenscheidt-Großhäuser",
                    first_name = "Hans-Jürgen Maximilian Ödön";
  // The long name replaces the one AddExhibitor stored, so this must come after that call and
  // before the stickers are printed.
  Executor().Execute(kAliasShow, "update AUSKOPF set NAME = :n, VORNAME = :v where AUSNR = 1",
                     {{"n", name}, {"v", first_name}});
  In([&] {
    driver.Type(menu.EdKaefignr_von, "1");
    driver.Type(menu.EdKaefignr_bis, "1");
    driver.Click(menu.CBAusName);
    driver.Click(menu.BtnBewKartAufklV);
  });
  ASSERT_FALSE(host.Pages().empty());
  std::vector<const rpt::TTextItem*> lines;
  for (const rpt::TPageItem& item : host.Pages().front().items)
    if (const auto* t = std::get_if<rpt::TTextItem>(&item); t && !t->text.empty()) {
      EXPECT_GE(t->font.size, 6) << t->text;
      // Bold text that occurs within the joined name is taken as a piece of it. A trailing blank
      // does no harm, since the joined name has a blank there too.
      if (t->font.bold && (name + " " + first_name).find(t->text) != std::string::npos)
        lines.push_back(t);
    }
  // This has to stop the test on failure, because the checks below index both lines.
  ASSERT_EQ(lines.size(), 2u);
  // A wrapped line keeps the blank it broke at.
  EXPECT_EQ(rtl::TrimRight(lines[0]->text) + " " + lines[1]->text, name + " " + first_name);
  EXPECT_GT(lines[1]->y, lines[0]->y);
}

}  // namespace
}  // namespace kw

// The judging cards, stickers, the V-animal list and the result lists (championships, points,
// prize money) with texts as long as their columns hold: breeds and colours of 40 characters,
// exhibitors' names of 30 with first names of 30, streets of 30, places of 25, banks of 30, clubs
// of 30, show and organiser of 40, umlauts, two exhibitors in two departments and more than a page
// of rows. Every form must keep the layout check, with the test metrics and with the printed fonts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "app/core/aliases.h"
#include "app/judging/championship_lists.h"
#include "app/judging/judging_test_support.h"
#include "app/judging/points_lists.h"
#include "app/judging/points_window.h"
#include "app/judging/prize_money_lists.h"
#include "app/judging/prize_money_window.h"
#include "platform/report/layout_check.h"
#include "platform/testing/long_text.h"

#ifdef KW_HAVE_QT
#include "platform/qt/report_qt_test_support.h"
#include "platform/ui/application.h"
#endif

namespace kw {
namespace {

using kwtest::LongText;

// The longest breeds, colours and addresses of the fixtures.
const std::string kBreeds[] = {LongText("Thüringer Zwerg-Barthühner goldbraun", 40),
                               LongText("Deutsche Langschan schwarz-weißgescheckt", 40)};
const std::string kColours[] = {LongText("Gold-Porzellanfarbig weiß gesäumt", 40),
                                LongText("Millefleurs blau-weiß gescheckt", 40)};

// Name, first name, street and place of an exhibitor; `more` adds further columns.
TSqlParams LongAddress(bool second, TSqlParams more) {
  more.insert(more.end(),
              {{"n", LongText(second ? "Krähenbühl-Schäfer Württemberg" : "Müller-Lüdenscheidt-Großhäuser", 30)},
               {"v", LongText("Hans-Jürgen Maximilian Ödön", 30)},
               {"s", LongText("Große Schäferstraße 123 Hinterhaus", 30)},
               {"o", LongText("Märkische Heide-Süd am See", 25)}});
  return more;
}

using TMorePages = std::function<void(const std::string&, const std::vector<rpt::TPage>&)>;

// Checks the pages of the run just printed (at least `pages` of them) and hands them to `more`.
void CheckRun(const rpt::THeadlessReportHost& host, const std::string& name, const rpt::TQuickRep& report,
              std::size_t pages, const TMorePages& more) {
  SCOPED_TRACE(name);
  EXPECT_GE(host.Pages().size(), pages);
  const auto faults = rpt::CheckLayout(host.Pages(), report.LayoutAllowances());
  EXPECT_TRUE(faults.empty()) << rpt::SummariseFaults(faults);
  EXPECT_EQ(host.SecondRunDifference(), "");
  if (!host.Pages().empty()) more(name, host.Pages());
}

#ifdef KW_HAVE_QT
// Runs `each` with the printed fonts, saving the first page of every run as a PNG to be looked at.
void WithPrintedFonts(ui::THeadlessDriver& driver, const std::function<void(const TMorePages&)>& each) {
  qtfe::testing::TPrintedFonts fonts;
  // The Qt application gives the fonts; the windows stay with the headless driver.
  ui::TUiHost* qt_host = ui::Application().SetHost(&driver);
  struct TBack {
    ui::TUiHost* host;
    ~TBack() { ui::Application().SetHost(host); }
  } back{qt_host};
  each([](const std::string& name, const std::vector<rpt::TPage>& pages) {
    EXPECT_TRUE(qtfe::testing::SaveLongTextPicture(name, pages));
  });
}
#endif

class JudgingLongTextsTest : public kwtest::TJudgingMenuSuite {
 protected:
  void SetUp() override {
    TJudgingMenuSuite::SetUp();
    for (int ausnr : {500, 501}) {
      AddExhibitor(ausnr);
      Set("update AUSKOPF set NAME = :n, VORNAME = :v, STRASSE = :s, ORT = :o, TELEFON = :t where AUSNR = " +
              std::to_string(ausnr),
          LongAddress(ausnr == 501, {{"t", LongText("0171 2345678901", 15)}}));
    }
    // Two departments of two breeds in two colours: 24 cages, five-digit numbers, some lettered.
    for (int i = 0; i < 24; ++i) {
      kwtest::TAnimal a;
      a.ausnr = 500 + i % 2;
      a.posnr = i + 1;
      a.cage = 29701 + i;
      a.letter = i % 5 == 4 ? "a" : " ";
      a.code = i % 6 == 5 ? "L" : (i % 2 ? "3" : "1");
      a.abt = i < 12 ? "1" : "2";
      a.breed = i % 12 < 6 ? "005" : "007";
      a.colour = i % 3 ? "001" : "002";
      a.points = 97;
      a.sale_price = i % 4 == 0 ? 1500 : 0;
      a.judge = LongText("Wöhrle-Schüßler Jörg", 20);
      Add(a);
    }
    Set("update AUSPOS set RASSETEXT = :r where KEY2_RASSE = '005'", {{"r", kBreeds[0]}});
    Set("update AUSPOS set RASSETEXT = :r where KEY2_RASSE = '007'", {{"r", kBreeds[1]}});
    Set("update AUSPOS set FARBETEXT = :f where KEY2_FARBE = '001'", {{"f", kColours[0]}});
    Set("update AUSPOS set FARBETEXT = :f where KEY2_FARBE = '002'", {{"f", kColours[1]}});
    Set("update AUSPOS set NAME = :n, VORNAME = :v",
        {{"n", LongText("Müller-Lüdenscheidt-Großhäuser", 30)}, {"v", LongText("Hans-Jürgen Maximilian Ödön", 30)}});
    Set("update KONDA4 set AUSSTELLUNG = :a, VERANSTALER = :v",
        {{"a", LongText("Kreisschau Bad Königshofen im Grabfeld", 40)},
         {"v", LongText("Kleintierzuchtverein Bad Königshofen e.V.", 40)}});
  }
  void Set(const std::string& sql, const TSqlParams& params) {
    Folder().databases.Executor().Execute(kw::kAliasShow, sql, params);
  }

  // Prints every card, sticker and list from the menu, checks each run's pages and hands them to
  // `more`.
  void EachReport(const TMorePages& more) {
    const auto check = [&](const std::string& name, const rpt::TQuickRep& report, std::size_t pages) {
      CheckRun(host, name, report, pages, more);
    };
    InWindow(menu, menu.BtnEnde, [&] {
      driver.Type(menu.EdBewKText, LongText("Kreisschau für Geflügel in Königshofen", 40));
      driver.Click(menu.RBA4);
      driver.Click(menu.BtnBewKartVorschau);
      check("cards A4", a4.Report, 2);
      driver.Click(menu.BtnBewKartNeutralVorschau);
      check("neutral cards A4", neutral_a4.Report, 2);
      driver.Click(menu.RB6Zoll);
      driver.Click(menu.BtnBewKartVorschau);
      check("cards continuous", continuous.Report, 2);
      driver.Click(menu.CBNeutralNum);
      driver.Click(menu.BtnBewKartNeutralVorschau);
      check("neutral cards continuous", neutral.Report, 2);
      driver.Click(menu.CBAusName);
      driver.Click(menu.BtnBewKartAufklV);
      check("stickers with exhibitor", stickers.Report, 2);
      driver.Click(menu.RBVkPreis);
      driver.Click(menu.BtnBewKartAufklV);
      check("stickers with price", stickers.Report, 2);
      driver.Type(menu.EdPunkte, "97");
      driver.Click(menu.BtnVVTiere);
      check("V animals", list.Report, 1);
    });
  }
};

TEST_F(JudgingLongTextsTest, EveryCardAndStickerKeepsItsTextsApartAndInsideTheirBoxes) {
  EachReport([](const std::string&, const std::vector<rpt::TPage>&) {});
}

// Saving or printing from the preview lays the report out again: the same pages, page counters
// included.
TEST_F(JudgingLongTextsTest, EveryCardAndStickerPrintsTheSamePagesWhenLaidOutASecondTime) {
  host.lay_out_twice = true;
  EachReport([](const std::string&, const std::vector<rpt::TPage>&) {});
}

#ifdef KW_HAVE_QT
// The same pages measured with the fonts they print in, and the first page of each saved as a
// PNG to be looked at.
TEST_F(JudgingLongTextsTest, WithThePrintedFontsAndAsPictures) {
  WithPrintedFonts(driver, [this](const TMorePages& more) { EachReport(more); });
}
#endif

// The result lists read their choices from their windows, which stay closed here.
class JudgingListsLongTextsTest : public kwtest::TJudgingWindowSuite {
 protected:
  void SetUp() override {
    TJudgingWindowSuite::SetUp();
    Run("update KONDA2 set BEZ1 = 'SE-GP', BEZ2 = 'E', BEZ3 = 'BAND'");
    Run("update KONDA1 set PROV_TVK = 10");
    Set("update KONDA4 set AUSSTELLUNG = :a", {{"a", LongText("Kreisschau Bad Königshofen im Grabfeld", 40)}});
    for (int club : {1, 2})
      Set("insert into VEREINE (VER_NR, VER_NAME, GESPUNKTE) values (" + std::to_string(club) + ", :n, 12345)",
          {{"n", LongText(club == 1 ? "Geflügelzuchtverein Württemberg" : "Rassetaubenfreunde Märkisch-Öd", 30)}});
    // Sixty exhibitors of two clubs: more than a page of totals.
    for (int i = 0; i < 60; ++i) {
      const int ausnr = 500 + i;
      AddExhibitor(ausnr, 1 + i % 2);
      Set("update AUSKOPF set NAME = :n, VORNAME = :v, STRASSE = :s, PLZ = '97631', ORT = :o, BANKNAME = :b, "
          "IBAN = 'DE89370400440532013000', BIC = 'COBADEFFXXX', PREISGELD = 12345.67, TVKGELD = 23456.78, "
          "PREISUNDTVKGELD = 35802.45, STANDGELD_ERR = 1234.5 where AUSNR = " + std::to_string(ausnr),
          LongAddress(i % 2, {{"b", LongText("Raiffeisenbank Mömlingen-Großwallstadt", 30)}}));
    }
    // Two exhibitors' animals in two departments, each with a prize, points and a sale.
    for (int i = 0; i < 60; ++i) {
      kwtest::TAnimal a;
      a.ausnr = 500 + i % 2;
      a.posnr = i + 1;
      a.cage = 29701 + i;
      a.code = i % 3 == 2 ? "2" : "1";
      a.abt = i < 30 ? "1" : "2";
      a.breed = i % 4 < 2 ? "005" : "007";
      a.colour = i % 2 ? "001" : "002";
      a.points = 97 - i % 8;
      a.prize = i % 3 ? "SE-GP" : "BAND";
      a.prize_number = 10000 + i;
      a.sale_price = 9999;
      a.sold = i % 4 == 0 ? "J" : "N";
      Add(a);
    }
    Set("update AUSPOS set PREISGELD = 1234.56, NAME = :n, VORNAME = :v",
        {{"n", LongText("Müller-Lüdenscheidt-Großhäuser", 30)}, {"v", LongText("Hans-Jürgen Maximilian Ödön", 30)}});
    for (int k = 0; k < 2; ++k) {
      Set("update AUSPOS set RASSETEXT = :r where KEY2_RASSE = '" + std::string(k ? "007" : "005") + "'",
          {{"r", kBreeds[k]}});
      Set("update AUSPOS set FARBETEXT = :f where KEY2_FARBE = '" + std::string(k ? "002" : "001") + "'",
          {{"f", kColours[k]}});
    }
    Run("insert into ABWPREISGELD (ABWID, ABWBEZ, ABWANZAHL) values (1, 'BAND', 99999)");
    // Championships and points of sixty rows in two groups.
    for (int i = 0; i < 60; ++i) {
      const std::string ausnr = std::to_string(500 + i), breed = kBreeds[i % 2], colour = kColours[i / 2 % 2];
      Set("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE, AMRASSETEXT, AMFARBETEXT, MSTRGRP, "
          "PUNKTE5TIERE) values (" + ausnr + ", 1, 'LM', '040', '010', '010', :r, :f, " + std::to_string(1 + i / 30) +
          ", 485)",
          {{"r", breed}, {"f", colour}});
      Set("insert into MSTRGRUPPE (MG_MSTRGRP, MG_GRUPPE, MG_RASSE, MG_FARBE, MG_ANZ_TIERE, MG_ANZ_AUSSTELLER, "
          "MG_RASSETEXT, MG_FARBETEXT) values (" + std::to_string(1 + i / 30) + ", '040', '010', '010', 99999, 9999, "
          ":r, :f)",
          {{"r", breed}, {"f", colour}});
      std::string columns = "AUSNR, GRUPPE, RASSE, FARBE, PURASSETEXT, PUFARBETEXT, PUNKTETIERE", values;
      for (const char* column : PointsCounterColumns()) {
        columns += std::string(", ") + column;
        values += ", 99";
      }
      Set("insert into PUNKTE (" + columns + ") values (" + ausnr + ", '040', '010', '010', :r, :f, 9999" + values +
              ")",
          {{"r", breed}, {"f", colour}});
    }
    points.EdAnzahl.SetText("30");
    points.EdAnzahltiere.SetText("99");
    points.EdMindestpunkte.SetText("999");
    points.Ed24erlaubt.SetText("99");
    points.CBmitVolieren.SetChecked(true);
    points.CBmitStaemmen.SetChecked(true);
    money.CBSGAbzug.SetChecked(true);
  }
  void Set(const std::string& sql, const TSqlParams& params) {
    Folder().databases.Executor().Execute(kw::kAliasShow, sql, params);
  }

  void EachReport(const TMorePages& more) {
    const auto check = [&](const std::string& name, const rpt::TQuickRep& report, std::size_t pages) {
      CheckRun(host, name, report, pages, more);
    };
    const auto none = [] { ADD_FAILURE() << "no rows"; };
    constexpr auto kPreview = rpt::TReportOutput::kPreview;
    championships.Ausgeben(kPreview, none);
    check("championship list", championships.Report, 2);
    groups.Ausgeben(kPreview, none);
    check("championship groups", groups.Report, 2);
    clubs.Ausgeben(kPreview, none);
    check("club championship", clubs.Report, 2);
    proposal.Ausgeben(0, true, kPreview, none);
    check("grand prizes", proposal.Report, 2);
    positions.Ausgeben(kPreview, none);
    check("prize money", positions.Report, 3);
    totals.Ausgeben(0, 99999, "", false, kPreview, none);
    check("prize money totals", totals.Report, 2);
    overview.Ausgeben(kPreview, none);
    check("prize overview", overview.Report, 1);
  }

  TFVereinsmeister points{Executor()};
  TFBewertPG money{Executor()};
  TFQR_Meisterschaft championships;
  TFQR_MeisterGruppen groups;
  TFQRVereinsmeister clubs;
  TFGrossePreise proposal;
  TFPreisgeld positions;
  TFPreisgeldList totals;
  TFPreisAnzahl overview;
};

TEST_F(JudgingListsLongTextsTest, EveryResultListKeepsItsTextsApartAndInsideTheirColumns) {
  EachReport([](const std::string&, const std::vector<rpt::TPage>&) {});
}

// The same with the result lists: sums and counts start afresh at each run.
TEST_F(JudgingListsLongTextsTest, EveryResultListPrintsTheSamePagesWhenLaidOutASecondTime) {
  host.lay_out_twice = true;
  EachReport([](const std::string&, const std::vector<rpt::TPage>&) {});
}

#ifdef KW_HAVE_QT
TEST_F(JudgingListsLongTextsTest, WithThePrintedFontsAndAsPictures) {
  WithPrintedFonts(driver, [this](const TMorePages& more) { EachReport(more); });
}
#endif

}  // namespace
}  // namespace kw

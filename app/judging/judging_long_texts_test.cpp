// The judging cards, stickers and the V-animal list with texts as long as their columns hold:
// breeds and colours of 40 characters, exhibitors' names of 30 with first names of 30, streets of
// 30, places of 25, show and organiser of 40, umlauts, two exhibitors in two departments and more
// than a page of cages. Every form must keep the layout check, with the test metrics and with the
// printed fonts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "app/core/aliases.h"
#include "app/judging/judging_test_support.h"
#include "platform/report/layout_check.h"
#include "platform/testing/long_text.h"

#ifdef KW_HAVE_QT
#include "platform/qt/report_qt_test_support.h"
#include "platform/ui/application.h"
#endif

namespace kw {
namespace {

using ::testing::IsEmpty;

using kwtest::LongText;

class JudgingLongTextsTest : public kwtest::TJudgingMenuSuite {
 protected:
  void SetUp() override {
    TJudgingMenuSuite::SetUp();
    const std::string breeds[] = {LongText("Thüringer Zwerg-Barthühner goldbraun", 40),
                                  LongText("Deutsche Langschan schwarz-weißgescheckt", 40)};
    const std::string colours[] = {LongText("Gold-Porzellanfarbig weiß gesäumt", 40),
                                   LongText("Millefleurs blau-weiß gescheckt", 40)};
    for (int ausnr : {500, 501}) {
      AddExhibitor(ausnr);
      Set("update AUSKOPF set NAME = :n, VORNAME = :v, STRASSE = :s, ORT = :o, TELEFON = :t where AUSNR = " +
              std::to_string(ausnr),
          {{"n", LongText(ausnr == 500 ? "Müller-Lüdenscheidt-Großhäuser" : "Krähenbühl-Schäfer Württemberg", 30)},
           {"v", LongText("Hans-Jürgen Maximilian Ödön", 30)},
           {"s", LongText("Große Schäferstraße 123 Hinterhaus", 30)},
           {"o", LongText("Märkische Heide-Süd am See", 25)},
           {"t", LongText("0171 2345678901", 15)}});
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
    Set("update AUSPOS set RASSETEXT = :r where KEY2_RASSE = '005'", {{"r", breeds[0]}});
    Set("update AUSPOS set RASSETEXT = :r where KEY2_RASSE = '007'", {{"r", breeds[1]}});
    Set("update AUSPOS set FARBETEXT = :f where KEY2_FARBE = '001'", {{"f", colours[0]}});
    Set("update AUSPOS set FARBETEXT = :f where KEY2_FARBE = '002'", {{"f", colours[1]}});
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
  void EachReport(const std::function<void(const std::string&, const std::vector<rpt::TPage>&)>& more) {
    const auto check = [&](const std::string& name, const rpt::TQuickRep& report, std::size_t pages) {
      SCOPED_TRACE(name);
      EXPECT_GE(host.Pages().size(), pages);
      EXPECT_THAT(rpt::CheckLayout(host.Pages(), report.LayoutAllowances()), IsEmpty());
      if (!host.Pages().empty()) more(name, host.Pages());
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

#ifdef KW_HAVE_QT
// The same pages measured with the fonts they print in, and the first page of each saved as a
// PNG to be looked at.
TEST_F(JudgingLongTextsTest, WithThePrintedFontsAndAsPictures) {
  qtfe::testing::TPrintedFonts fonts;
  // The Qt application gives the fonts; the windows stay with the headless driver.
  ui::TUiHost* qt_host = ui::Application().SetHost(&driver);
  struct TBack {
    ui::TUiHost* host;
    ~TBack() { ui::Application().SetHost(host); }
  } back{qt_host};
  EachReport([](const std::string& name, const std::vector<rpt::TPage>& pages) {
    EXPECT_TRUE(qtfe::testing::SaveLongTextPicture(name, pages));
  });
}
#endif

}  // namespace
}  // namespace kw

// Every printed catalogue page with texts as long as their columns hold: breeds and colours of
// 40 characters, names of 30, headings of 80, umlauts, five-digit cage numbers, two departments
// and more than a page of cages. Each layout and the contents must keep the layout check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "app/catalogue/catalogue_layout.h"
#include "app/catalogue/catalogue_members.h"
#include "app/catalogue/catalogue_print_window.h"
#include "app/catalogue/catalogue_test_support.h"
#include "app/catalogue/contents_list.h"
#include "platform/report/headless_report_host.h"
#include "platform/report/layout_check.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/headless_driver.h"

#ifdef KW_HAVE_QT
#include "platform/qt/front_end.h"
#include "platform/qt/report_font_metrics.h"
#include "platform/qt/report_painter.h"
#include "platform/testing/snapshot_support.h"
#include "platform/testing/temp_folder.h"
#endif

namespace kw {
namespace {

using ::testing::IsEmpty;

// `text` repeated and cut to exactly `n` characters.
std::string Long(const std::string& text, int n) {
  std::string s = text;
  while (rtl::Utf8Length(s) < static_cast<size_t>(n)) s += " " + text;
  return rtl::Utf8LeftStr(s, n);
}

class CatalogueLongTextsTest : public kwtest::TCatalogueSuite {
 protected:
  void SetUp() override {
    Run("delete from AUSPOS");
    Run("delete from ABTEILUNG");
    Run("delete from KATUEBSCHR");
    Run("delete from INHALTVERZ");
    Insert("insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (1, '1', :t)", {{"t", Long("Großgeflügel Hühner", 30)}});
    Insert("insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (2, '2', :t)", {{"t", Long("Jugendabteilung Züchter", 30)}});
    const std::vector<std::string> breeds = {"Thüringer Zwerg-Barthühner goldbraun", "Deutsche Langschan schwarz-weißgescheckt"};
    const std::vector<std::string> colours = {"Gold-Porzellanfarbig weiß gesäumt", "Millefleurs blau-weiß gescheckt"};
    const std::vector<std::string> names = {"Müller-Lüdenscheidt-Großhäuser", "Krähenbühl-Schäfer Württemberg"};
    int cage = 29701, pos = 0;
    for (const char* abt : {"1", "2"}) {
      Heading(abt, "000", "000", "000", Long("Sonderschau der Zwerghühner und Großhühner mit Ehrenpreisen", 80), " ");
      for (int b = 0; b < 2; ++b) {
        const std::string rasse = b == 0 ? "005" : "007";
        Heading(abt, "030", "000", "000", Long("Hühner, Zwerghühner und Großrassen aus Württemberg", 80), " ");
        Heading(abt, "030", rasse.c_str(), "000", Long("Vorstellung der Rasse mit den Zuchtständen Bärbel Größer", 80), " ");
        for (int f = 0; f < 2; ++f) {
          for (int i = 0; i < 32; ++i) {
            const int ausnr = 500 + (i % 2);
            Insert(
                "insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, "
                "KEY2_GESCHLECHT, KEY2_FOLGE, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, ABT, GRUPPE, RASSE, FARBE, RASSETEXT, "
                "FARBETEXT, LATEINTEXT, NAME, VORNAME, PR_NAME, NOTE, PUNKTE, PREIS, PREISNR, F_KLASSE, VK_PREIS, "
                "BEWERT_ZB, KAEFIGGROESSE) values (:a, :p, :abt, '030', :r, :f, :s, '10', :nr, :alpha, :abt, '030', "
                ":r, :f, :rt, :ft, :lt, :name, :vorname, :judge, 'sg', 95, 'VHGWB', 12, 'f.Kl.', 1500, :zb, '050')",
                {{"a", std::to_string(ausnr)},
                 {"p", std::to_string(++pos)},
                 {"abt", abt},
                 {"r", rasse},
                 {"f", f == 0 ? "001" : "002"},
                 {"s", i < 16 ? "1" : "3"},
                 {"nr", std::to_string(cage)},
                 {"alpha", i % 5 == 4 ? "a" : " "},
                 {"rt", Long(breeds[b], 40)},
                 {"ft", Long(colours[f], 40)},
                 {"lt", Long("Gallus gallus domesticus", 40)},
                 {"name", Long(names[i % 2], 30)},
                 {"vorname", Long("Hans-Jürgen Maximilian Ödön", 30)},
                 {"judge", Long("Wöhrle-Schüßler Jörg", 20)},
                 {"zb", Long("ZB-Größe", 10)}});
            if (i % 5 != 3) ++cage;
          }
        }
      }
    }
    window.FormShow();
  }
  void TearDown() override {
    Run("delete from KATUEBSCHR");
    kwtest::TCatalogueSuite::TearDown();
  }

  void Insert(const std::string& sql, const TSqlParams& params) {
    Engine().Execute("DB", sql, params);
  }
  void Heading(const char* abt, const char* g, const char* r, const char* f, const std::string& text, const char* npc) {
    Insert("delete from KATUEBSCHR where KUABT = :a and KUGRUPPE = :g and KURASSE = :r and KUFARBE = :f",
           {{"a", abt}, {"g", g}, {"r", r}, {"f", f}});
    Insert("insert into KATUEBSCHR (KUABT, KUGRUPPE, KURASSE, KUFARBE, KUTEXT, KUNPC) values (:a, :g, :r, :f, :t, :n)",
           {{"a", abt}, {"g", g}, {"r", r}, {"f", f}, {"t", text}, {"n", npc}});
  }

  // Lays out every catalogue layout and then the contents (passed as the three-column layout),
  // checks each run's pages and hands them to `more`.
  void EachReport(const std::function<void(TKatalogLayout, const rpt::TQuickRep&, const std::vector<rpt::TPage>&)>& more) {
    TFKatDinA4 a4(Engine());
    TFKatDinA51spaltig a51(Engine());
    TFKatDinA41spaltig a41(Engine());
    TFKatDinA52spaltig a52(Engine());
    TFKatDinA42spaltig a42(Engine());
    TFKatSchmal schmal(Engine());
    TFInhaltVerz contents(Engine());
    window.EdBeginnmitSeite.SetText("1");
    for (TKatalogLayout layout : {TKatalogLayout::kDinA4, TKatalogLayout::kDinA51spaltig, TKatalogLayout::kDinA41spaltig,
                                  TKatalogLayout::kDinA52spaltig, TKatalogLayout::kDinA42spaltig, TKatalogLayout::kSchmal}) {
      rpt::TQuickRep& report = layout == TKatalogLayout::kDinA4 ? a4.QRKatDinA4 : KatalogMitglied(layout)->Report();
      SCOPED_TRACE(report.Name());
      rpt::THeadlessReportHost host;
      ASSERT_TRUE(window.PrintCatalogue(layout, rpt::TReportOutput::kPreview));
      ASSERT_GE(host.Pages().size(), 2u) << "the fixture runs over a page";
      EXPECT_THAT(rpt::CheckLayout(host.Pages(), report.LayoutAllowances()), IsEmpty());
      more(layout, report, host.Pages());
    }
    SCOPED_TRACE("contents");
    window.BtnInhaltverzClick();
    rpt::THeadlessReportHost host;
    window.BtnInhaltVerzVorschauClick();
    ASSERT_FALSE(host.Pages().empty());
    EXPECT_THAT(rpt::CheckLayout(host.Pages(), contents.QRInhaltVerz.LayoutAllowances()), IsEmpty());
    more(TKatalogLayout::kDinA4, contents.QRInhaltVerz, host.Pages());
  }

  ui::THeadlessDriver driver;
  TFKatalogDruckAufruf window{Engine()};
};

TEST_F(CatalogueLongTextsTest, EveryLayoutKeepsItsTextsApartAndInsideTheirColumns) {
  EachReport([](TKatalogLayout layout, const rpt::TQuickRep&, const std::vector<rpt::TPage>& pages) {
    if (pages.size() < 2) return;  // the contents: one page
    // The page number stands in the middle of the page (the narrow strip's under the strip).
    const rpt::TPage& page = pages[1];
    const rpt::TBandPlacement& footer = page.bands.back();
    ASSERT_EQ(footer.band, "QRBdFooter");
    ASSERT_EQ(footer.item_count, 1u);
    const auto& number = std::get<rpt::TTextItem>(page.items[footer.first_item]);
    EXPECT_EQ(number.text, "2");
    const double middle = layout == TKatalogLayout::kSchmal ? footer.x + 145 : page.width / 2;
    EXPECT_NEAR(number.ink_x + number.ink_width / 2, middle, 1);
  });
}

#ifdef KW_HAVE_QT
// The same pages measured with the fonts they print in, and the first page of each saved as a
// PNG to be looked at.
TEST_F(CatalogueLongTextsTest, WithThePrintedFontsAndAsPictures) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  kwtest::ScopedTempFolder config("kwconfig-");
  kwtest::ScopedEnvironmentVariable xdg("XDG_CONFIG_HOME", config.Path().c_str());
  qtfe::TQtFrontEnd front_end;
  rpt::SetDefaultFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  struct TBack {
    ~TBack() { rpt::SetDefaultFontMetrics(nullptr); }
  } back;
  EachReport([](TKatalogLayout, const rpt::TQuickRep& report, const std::vector<rpt::TPage>& pages) {
    const std::string file = report.Name() + "_lang.png";
    EXPECT_TRUE(qtfe::SaveReportPagePng(pages.at(0), (kwtest::SnapshotDir() / file).string()));
  });
}
#endif

}  // namespace
}  // namespace kw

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
#include "app/catalogue/run_check_report.h"
#include "app/catalogue/show_layout_report.h"
#include "app/core/aliases.h"
#include "platform/report/headless_report_host.h"
#include "platform/report/layout_check.h"
#include "platform/testing/long_text.h"
#include "platform/ui/headless_driver.h"

#ifdef KW_HAVE_QT
#include "platform/qt/report_qt_test_support.h"
#endif

namespace kw {
namespace {

using ::testing::IsEmpty;

using kwtest::LongText;

class CatalogueLongTextsTest : public kwtest::TCatalogueSuite {
 protected:
  void SetUp() override {
    Run("delete from AUSPOS");
    Run("delete from ABTEILUNG");
    Run("delete from KATUEBSCHR");
    Run("delete from INHALTVERZ");
    Insert("insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (1, '1', :t)", {{"t", LongText("Großgeflügel Hühner", 30)}});
    Insert("insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (2, '2', :t)", {{"t", LongText("Jugendabteilung Züchter", 30)}});
    const std::vector<std::string> breeds = {"Thüringer Zwerg-Barthühner goldbraun", "Deutsche Langschan schwarz-weißgescheckt"};
    const std::vector<std::string> colours = {"Gold-Porzellanfarbig weiß gesäumt", "Millefleurs blau-weiß gescheckt"};
    const std::vector<std::string> names = {"Müller-Lüdenscheidt-Großhäuser", "Krähenbühl-Schäfer Württemberg"};
    int cage = 29701, pos = 0;
    for (const char* abt : {"1", "2"}) {
      Heading(abt, "000", "000", "000", LongText("Sonderschau der Zwerghühner und Großhühner mit Ehrenpreisen", 80), " ");
      for (int b = 0; b < 2; ++b) {
        const std::string rasse = b == 0 ? "005" : "007";
        Heading(abt, "030", "000", "000", LongText("Hühner, Zwerghühner und Großrassen aus Württemberg", 80), " ");
        Heading(abt, "030", rasse.c_str(), "000", LongText("Vorstellung der Rasse mit den Zuchtständen Bärbel Größer", 80), " ");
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
                 {"rt", LongText(breeds[b], 40)},
                 {"ft", LongText(colours[f], 40)},
                 {"lt", LongText("Gallus gallus domesticus", 40)},
                 {"name", LongText(names[i % 2], 30)},
                 {"vorname", LongText("Hans-Jürgen Maximilian Ödön", 30)},
                 {"judge", LongText("Wöhrle-Schüßler Jörg", 20)},
                 {"zb", LongText("ZB-Größe", 10)}});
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
    Engine().Execute(kw::kAliasShow, sql, params);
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
      host.lay_out_twice = twice_;
      ASSERT_TRUE(window.PrintCatalogue(layout, rpt::TReportOutput::kPreview));
      ASSERT_GE(host.Pages().size(), 2u) << "the fixture runs over a page";
      EXPECT_THAT(rpt::CheckLayout(host.Pages(), report.LayoutAllowances()), IsEmpty());
      EXPECT_EQ(host.SecondRunDifference(), "");
      more(layout, report, host.Pages());
    }
    SCOPED_TRACE("contents");
    window.BtnInhaltverzClick();
    rpt::THeadlessReportHost host;
    host.lay_out_twice = twice_;
    window.BtnInhaltVerzVorschauClick();
    ASSERT_FALSE(host.Pages().empty());
    EXPECT_THAT(rpt::CheckLayout(host.Pages(), contents.QRInhaltVerz.LayoutAllowances()), IsEmpty());
    EXPECT_EQ(host.SecondRunDifference(), "");
    more(TKatalogLayout::kDinA4, contents.QRInhaltVerz, host.Pages());
  }

  // The show layout (colours alone and broken down by sex), the run check and the count of
  // positions per breed and colour, each checked and handed to `more` with its name. The run check needs runs: exhibitor 500 shows every animal of
  // a class but its first two cages, which go to two further exhibitors.
  void EachFurtherReport(const std::function<void(const std::string&, const std::vector<rpt::TPage>&)>& more) {
    Run("update AUSPOS set GRUPPETEXT = 'Hühner und Zwerghühner Gro', KAEFIGGROESSE = '050', KEY1_AUSNR = 500");
    for (int pos = 1; pos <= 256; pos += 16) {
      Run("update AUSPOS set KEY1_AUSNR = 501 where KEY1_POSNR = " + std::to_string(pos));
      Run("update AUSPOS set KEY1_AUSNR = 502 where KEY1_POSNR = " + std::to_string(pos + 1));
    }
    TFSAS show_layout(Engine());
    TFMehrals3inFolge run_check(Engine());
    TFQR_InhaltverzFarbe counts;
    struct TRun {
      const char* name;
      rpt::TQuickRep& report;
      std::function<bool()> run;
      size_t pages = 2;
    } runs[] = {
        {"QRSAS", show_layout.QRSAS, [&] { show_layout.FGeschlecht = "Nein"; return show_layout.Ausgeben(rpt::TReportOutput::kPreview, {}); }},
        {"QRSAS_Geschlecht", show_layout.QRSAS, [&] { show_layout.FGeschlecht = "Ja"; return show_layout.Ausgeben(rpt::TReportOutput::kPreview, {}); }},
        {"QRMehrals3inFolge", run_check.QRMehrals3inFolge, [&] { return run_check.Ausgeben(rpt::TReportOutput::kPreview, {}); }},
        // Four breeds and colours: one page.
        {"QRInhaltverzFarbe", counts.QRInhaltverzFarbe, [&] { return counts.Ausgeben(rpt::TReportOutput::kPreview, {}); }, 1},
    };
    for (TRun& r : runs) {
      SCOPED_TRACE(r.name);
      rpt::THeadlessReportHost host;
      host.lay_out_twice = twice_;
      ASSERT_TRUE(r.run());
      ASSERT_GE(host.Pages().size(), r.pages) << "the fixture runs over a page";
      const std::vector<std::string> faults = rpt::CheckLayout(host.Pages(), r.report.LayoutAllowances());
      EXPECT_TRUE(faults.empty()) << rpt::SummariseFaults(faults);
      EXPECT_EQ(host.SecondRunDifference(), "");
      more(r.name, host.Pages());
    }
  }

  ui::THeadlessDriver driver;
  TFKatalogDruckAufruf window{Engine()};
  // Every run is laid out a second time, as the preview's saving or printing does.
  bool twice_ = false;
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

TEST_F(CatalogueLongTextsTest, TheShowLayoutAndTheRunCheckKeepTheirTextsApart) {
  EachFurtherReport([](const std::string&, const std::vector<rpt::TPage>&) {});
}

// Saving or printing from the preview lays the report out again: the same pages, page numbers,
// counts and the contents' page references included.
TEST_F(CatalogueLongTextsTest, EveryLayoutAndListPrintsTheSamePagesWhenLaidOutASecondTime) {
  twice_ = true;
  EachReport([](TKatalogLayout, const rpt::TQuickRep&, const std::vector<rpt::TPage>&) {});
  EachFurtherReport([](const std::string&, const std::vector<rpt::TPage>&) {});
}

#ifdef KW_HAVE_QT
// The same pages measured with the fonts they print in, and the first page of each saved as a
// PNG to be looked at.
TEST_F(CatalogueLongTextsTest, WithThePrintedFontsAndAsPictures) {
  qtfe::testing::TPrintedFonts fonts;
  EachReport([](TKatalogLayout, const rpt::TQuickRep& report, const std::vector<rpt::TPage>& pages) {
    EXPECT_TRUE(qtfe::testing::SaveLongTextPicture(report.Name(), pages));
  });
  EachFurtherReport([](const std::string& name, const std::vector<rpt::TPage>& pages) {
    EXPECT_TRUE(qtfe::SaveReportPagePng(pages.at(0), (kwtest::SnapshotDir() / (name + "_lang.png")).string()));
  });
}
#endif

}  // namespace
}  // namespace kw

// The exhibitors' lists and labels with the longest texts their columns hold: seventy long
// exhibitors in two departments, so every list runs over a page, checked for overlapping texts
// and texts over a column's edge or rule, with the test metrics and with the printed fonts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <filesystem>
#include <string>

#include "app/core/aliases.h"
#include "app/papers/papers_test_support.h"
#include "platform/report/layout_check.h"
#include "platform/rtl/paths.h"
#include "platform/testing/snapshot_support.h"
#include "platform/ui/application.h"

#ifdef KW_HAVE_QT
#include "platform/qt/front_end.h"
#include "platform/qt/report_font_metrics.h"
#include "platform/qt/report_painter.h"
#endif

namespace kwtest {
namespace {

// The tables are filled anew before each test; Papers then pairs each report with a way to run it,
// and CheckAll prints and measures them one after another. The runs of a test share the menu and
// the report windows, so a setting made for one paper can still stand when a later one runs.
class PapersLongTextsTest : public TPapersSuite {
 protected:
  static void SetUpTestSuite() {
    // Qt reads this variable when its application object is created, so it has to be set before
    // the suite's own setup; the 1 overwrites a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TPapersSuite::SetUpTestSuite();
  }
  void SetUp() override {
    TPapersSuite::SetUp();
    // Both tables are emptied so that they hold only the rows added below; ADRESSE is reached
    // through its own alias.
    Run("delete from ADRESSE", kw::kAliasAddresses);
    Run("delete from VERKTIERE");
    std::filesystem::create_directories(rtl::MapPath("C:\\ZRW\\Veradirad\\Schriftverkehr"));
    // Numbers 20 to 89 make the seventy exhibitors; the address-book row takes the same number as
    // its ID.
    for (int ausnr = 20; ausnr < 90; ++ausnr) {
      AddLongExhibitor(ausnr);
      // The championship entry of his first breed and colour, and his address in the address book.
      Run("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE, AMRASSETEXT, AMFARBETEXT) values (" +
          std::to_string(ausnr) + ", 1, 'LM', '010', '040', '001', 'Thüringer Zwerg-Barthühner goldbraun wei', "
          "'Millefleurs blau-weiß gescheckt gesäumt')");
      Run("insert into ADRESSE (ID, NAME, VORNAME, STRASSE, PLZ, ORT) values (" + std::to_string(ausnr) +
              ", 'Müller-Lüdenscheidt-Großhäuser', 'Hans-Jürgen Maximilian Ödönä', 'Königsbrücker Landstraße 1234', "
              "'01109', 'Dresden-Weißer Hirsch Süd')",
          kw::kAliasAddresses);
    }
    // Exhibitors 55 to 89 move to the second department, 35 of the seventy. This has to follow the
    // loop, since it changes positions already stored.
    Run("update AUSPOS set ABT = '2', GRUPPE = '050' where KEY1_AUSNR >= 55");
    // Every animal for sale, the first two sold to one buyer of long name and address.
    Run("update AUSPOS set VERKAUFT = 'N', PREISGELD = 0, KEY3_KAEFIGALPHA = ' '");
    // Both rows carry buyer number 1234, which the QRTvkDirektBelegeAL run asks for, while the
    // receipt runs ask for cage 29991. A number changed here must be changed in Papers too.
    for (int cage = 29991; cage <= 29992; ++cage)
      Run("insert into VERKTIERE (VTKAEFIGNR, VTKAEFIGALPHA, VTNAME, VTSTRASSE, VTPLZ, VTORT, VTGEDRUCKT, VTKAEUFERNR) "
          "values (" + std::to_string(cage) + ", ' ', 'Schwarzwälder-Großkäufer Jürgen', 'Überlinger Hauptstraße 1234', "
          "'D-79999', 'Titisee-Neustadt Schwärzenbach', 'N', 1234)");
    Run("update KONDA4 set AUSSTELLUNG = 'Landesverbandsschau Württemberg-Hohenzoll', "
        "VERANSTALER = 'Kleintierzüchterverein Großbottwar-Höpfi', ZEITRAUM = '01.11.2026-02.11.2026', "
        "ABSENDER = 'Kleintierzüchterverein Großbottwar, Hauptstraße 1234, 71723'");
  }

  // One entry of Papers: a report and the call that prints it. It holds references and closures
  // into the fixture, so it must not outlive the test.
  struct TPaper {
    const char* name;
    rpt::TQuickRep& report;
    std::function<bool()> run;  // false: the run printed nothing
    size_t min_pages = 2;
  };
  // A run from the papers menu: its settings, then the exhibitor range of all and the button.
  std::function<bool()> FromMenu(ui::TButton& button, std::function<void()> choose = [] {}) {
    // The button is captured by reference, as it belongs to the menu, but choose by copy, because
    // the returned closure runs after this function's parameters are gone.
    return [this, &button, choose] {
      choose();
      // FormShow puts both range fields back to 0, so a range typed before the menu is shown would
      // be lost; 1 to 9999 takes in the numbers 20 to 89.
      InMenu([&] {
        menu.CBZahlart.SetText("A = Alle");
        driver.Type(menu.EdAusNr_von, "1");
        driver.Type(menu.EdAusNr_bis, "9999");
        driver.Click(button);
      });
      // A click hands back no result, so a menu run reports true even if nothing was found; it is
      // left to CheckAll's page count to notice that.
      return true;
    };
  }
  // Entries that share a control set it themselves: the fee list runs with CBDiverse off and then
  // on, and the two exhibitor label runs choose A4 and Endlos, so neither pair depends on what ran
  // before.
  std::vector<TPaper> Papers() {
    const auto preview = rpt::TReportOutput::kPreview;
    return {
        {"QREinzahlListe", einzahl_liste.QREinzahlListe,
         FromMenu(menu.BtnEinzahlListeVorschau, [&] { menu.CBDiverse.SetChecked(false); })},
        {"QREinzahlListe_Diverse", einzahl_liste.QREinzahlListe,
         FromMenu(menu.BtnEinzahlListeVorschau, [&] { menu.CBDiverse.SetChecked(true); })},
        {"QRAusver", ausver.QRAusver, FromMenu(menu.BtnAusverVorschau)},
        {"QRAusver2spaltig", ausver2.QRAusver, FromMenu(menu.BtnAusver2spaltigV)},
        {"QRAdrAufkl", adr_aufkl.QRAdrAufkl,
         FromMenu(menu.BtnAdrAufklVorschau, [&] { adr_aufkl_format.RBA4.SetChecked(true); })},
        {"QRAdrAufkl_Endlos", adr_aufkl_endlos.QRAdrAufkl,
         FromMenu(menu.BtnAdrAufklVorschau, [&] { adr_aufkl_format.RBEndlos.SetChecked(true); })},
        {"QRAdrAufklStamm", adr_aufkl_stamm.QRAdrAufkl,
         [&] { return adr_aufkl_stamm.Ausgeben(nullptr, preview, [] {}); }},
        {"QRAdrAufklSachPreise", adr_aufkl_sach_preise.QRAdrAufkl,
         [&] { return adr_aufkl_sach_preise.Ausgeben("", preview, [] {}); }},
        {"QRVeterinaerBesch", veterinaer.QRVeterinaerBesch,
         FromMenu(menu.BtnVeterinaerVorschau,
                  [&] { menu.EdVetName1.SetText("Dr. med. vet. Friederike Schäfer-Wöllner"); })},
        {"QRBBogen", bbogen.QRBBogen, FromMenu(menu.BtnBBogenVorschau, [&] {
           menu.CBBankdaten.SetChecked(true);
           menu.CBBewertung.SetChecked(true);
           menu.CBGutschein.SetChecked(true);
         })},
        {"QRRingkarte", ringkarte.QRRingkarte, FromMenu(menu.BtnRingkarteVorschau)},
        {"QRRingkarteMstr", ringkarte_mstr.QRRingkarteMstr, FromMenu(menu.BtnMstrRingkarteV, [&] {
           // LM is the ART stored with the AUSMSTR rows in SetUp. Art and LV-Name must both be
           // filled, or the preview button shows a message window instead of printing.
           menu.EdRKArt.SetText("LM");
           menu.EdRKLVName.SetText("Rassegeflügelzüchter Württemberg-Hohenzol");
           menu.EdRKUeberschrift.SetText("Landesmeisterschaft der Zwerghühner Großb");
           menu.CBBezirk.SetChecked(true);
         })},
        {"QRTvkBelege", windows.tvk_belege.QRTvkBelege,
         [&] { return windows.tvk_belege.Ausgeben({29991, 29991}, preview, [] {}); }},
        {"QRTVKBelegeNeutral", windows.tvk_belege_neutral.QRTvkBelege,
         [&] { return windows.tvk_belege_neutral.Ausgeben({29991, 29991}, preview, [] {}); }},
        {"QRTvkListe", windows.tvk_liste.QRTvkListe,
         [&] { return windows.tvk_liste.Ausgeben({false, true, true, true}, preview, [] {}); }},
        {"QRTvkDirektBelegeA4", windows.tvk_direkt_belege_a4.QRTvkDirektBelegeA4,
         [&] { return windows.tvk_direkt_belege_a4.Drucken({29991, ""}, [] {}); }},
        {"QRTvkDirektBelegeAL", windows.tvk_direkt_belege_al.QRTvkDirektBelegeAL,
         [&] { return windows.tvk_direkt_belege_al.Drucken(1234, [] {}); }},
        {"QRSerienbrief", windows.qr_serienbrief.QRSerienbrief, [&] {
           kw::TFQR_Serienbrief& letter = windows.qr_serienbrief;
           letter.FAnrede = {"Sehr geehrte Damen und Herren,", "Sehr geehrter", true, true, false};
           letter.FAbsender = "Kleintierzüchterverein Großbottwar, Hauptstraße 1234, 71723";
           letter.FAusstellung = "Landesverbandsschau Württemberg-Hohenzoll";
           letter.FOrt = "Titisee-Neustadt Schwärze";
           letter.FDatum = "30. September 2026";
           letter.FBetreff = "Einladung zur Landesverbandsschau der Rassegeflügelzüchter in Württemberg-Hohenzo";
           letter.FBrief = rpt::TRichDocument::FromPlainText("wir laden Sie herzlich ein.", rpt::TFont{});
           return letter.Vorschau(kw::TLetterSource::kExhibitors, 0, {});
         }},
        {"QRDokument", windows.qr_serienbrief.QRDokument, [&] {
           windows.qr_serienbrief.DokumentVorschau(rpt::TRichDocument::FromPlainText(
               "Landesverbandsschau der Rassegeflügelzüchter in Württemberg-Hohenzollern", rpt::TFont{}));
           return true;
         }, 1},
    };
  }
  // Runs every paper and checks the layout of its pages.
  void CheckAll(const std::function<void(rpt::TQuickRep&)>& prepare, const char* snapshot_suffix) {
    for (TPaper& paper : Papers()) {
      SCOPED_TRACE(paper.name);
      // This comes before the run, since the metrics set here must be in place when the report
      // lays out its pages.
      prepare(paper.report);
      // A paper that prints nothing counts as a failure and the loop goes on, so the others are
      // still checked.
      if (!paper.run()) {
        ADD_FAILURE() << "nothing printed";
        continue;
      }
      const std::vector<rpt::TPage>& pages = host.Pages();
      // A failed EXPECT does not stop the loop, so the empty case is left explicitly on the next
      // line; pages.front() below needs at least one page.
      EXPECT_GE(pages.size(), paper.min_pages) << paper.name;
      if (pages.empty()) continue;
      const std::vector<std::string> faults = rpt::CheckLayout(pages, paper.report.LayoutAllowances());
      EXPECT_TRUE(faults.empty()) << rpt::SummariseFaults(faults);
      EXPECT_EQ(host.SecondRunDifference(), "");
#ifdef KW_HAVE_QT
      if (snapshot_suffix != nullptr) {
        const std::string png =
            (SnapshotDir() / (std::string(paper.name) + snapshot_suffix + ".png")).string();
        // Only the first page is saved, for example as QRAusver_lang.png. A failed ASSERT returns
        // from CheckAll, so one picture that cannot be written skips the remaining papers.
        ASSERT_TRUE(qtfe::SaveReportPagePng(pages.front(), png)) << png;
      }
#else
      (void)snapshot_suffix;
#endif
    }
  }
};

TEST_F(PapersLongTextsTest, ListsAndLabelsKeepTheirLayoutWithTheTestMetrics) {
  CheckAll([](rpt::TQuickRep&) {}, nullptr);
}

// Saving or printing from the preview lays the report out again: the same pages, sums and
// running numbers included.
TEST_F(PapersLongTextsTest, EveryPaperPrintsTheSamePagesWhenLaidOutASecondTime) {
  host.lay_out_twice = true;
  CheckAll([](rpt::TQuickRep&) {}, nullptr);
}

#ifdef KW_HAVE_QT
TEST_F(PapersLongTextsTest, ListsAndLabelsKeepTheirLayoutWithThePrintedFonts) {
  qtfe::TQtFrontEnd front_end;
  // The Qt application gives the fonts; the windows stay with the headless driver.
  ui::TUiHost* qt_host = ui::Application().SetHost(&driver);
  // Puts the replaced host back on every way out of the test. Declared after front_end, it is
  // destroyed first, so the application has that host again while front_end shuts down.
  struct TBack {
    ui::TUiHost* host;
    ~TBack() { ui::Application().SetHost(host); }
  } back{qt_host};
  const auto metrics = std::make_shared<qtfe::TQtFontMetrics>();
  CheckAll([&](rpt::TQuickRep& report) { report.SetFontMetrics(metrics); }, "_lang");
}
#endif

}  // namespace
}  // namespace kwtest

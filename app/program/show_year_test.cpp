// A show's year as an organiser runs it, through the program's own windows headless, on a data
// folder that the installer sets up from the build's medium: the general data and fees, three
// entry forms (the breed and colour picked from the search windows; two exhibitors with e-mail
// addresses, whose confirmation goes to the e-mail window), the cage numbering, a judge and his
// cages, the scores, the points of the young animals, the prize money, the B-sheets and the fee
// list, the SEPA debit and transfer and the CSV export. What each exhibitor owes must agree from
// his entry form to his B-sheet, the fee list and the debit, and what he won with the transfer;
// both SEPA files must pass their schemas.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/connect/engine_databases.h"
#include "app/core/aliases.h"
#include "app/papers/export_csv.h"
#include "app/papers/sales_test_support.h"
#include "app/papers/sepa_payments.h"
#include "app/program/program_windows.h"
#include "installer/installation.h"
#include "platform/report/headless_report_host.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/paths.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/application.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The data folder as the installer leaves it on a new computer.
struct TInstalledFolder {
  TInstalledFolder() {
    TEngineDatabases databases;
    kl::TInstallation installation(KW_MEDIUM_DIR, databases);
    outcome = installation.Run();
  }
  kwtest::ScopedKammwerkRoot root;
  kl::TInstallation::TOutcome outcome;
};

// Each transaction's identifying element (`id`, e.g. "MndtId") with its instructed amount.
// The debit names the mandate after the amount, the transfer its end-to-end id before it.
std::map<std::string, std::string> Amounts(const std::string& xml, const std::string& id) {
  std::map<std::string, std::string> amounts;
  const std::string amount = "<InstdAmt Ccy=\"EUR\">([^<]*)</InstdAmt>";
  const std::string key = "<" + id + ">([^<]*)</" + id + ">";
  const bool amount_first = id == "MndtId";
  const std::regex tx(amount_first ? amount + "[\\s\\S]*?" + key : key + "[\\s\\S]*?" + amount);
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tx); it != std::sregex_iterator(); ++it)
    amounts[(*it)[amount_first ? 2 : 1]] = (*it)[amount_first ? 1 : 2];
  return amounts;
}

// The texts of each placement of `band` across the pages of a preview, empty texts included.
std::vector<std::vector<std::string>> BandTexts(const std::vector<rpt::TPage>& pages, const std::string& band) {
  std::vector<std::vector<std::string>> placements;
  for (const rpt::TPage& page : pages)
    for (const rpt::TBandPlacement& placement : page.bands) {
      if (placement.band != band) continue;
      std::vector<std::string>& texts = placements.emplace_back();
      for (size_t i = placement.first_item; i < placement.first_item + placement.item_count; ++i)
        if (const auto* text = std::get_if<rpt::TTextItem>(&page.items[i])) texts.push_back(text->text);
    }
  return placements;
}

// One exhibitor as the organiser types him, and the animals of his entry form: each animal's
// column code (1 = 1,0 young, 2 = 1,0 old, 3 = 0,1 young, 4 = 0,1 old).
struct TExhibitor {
  std::string ausnr, name, vorname, strasse, email, zahlart, iban;
  std::vector<std::string> columns;
};

const std::vector<TExhibitor> kExhibitors = {
    {"1", "Müller-Lüdenscheidt", "Hans-Jürgen Bartholomäus", "Große Bahnhofstraße 117", "hj.mueller@example.org", "B",
     "DE89370400440532013000", {"1", "1", "3"}},
    {"2", "Weiß", "Zoë Ännchen", "Am Gänseanger 3", "zoe.weiss@example.org", "B", "DE12500105170648489890",
     {"2", "2"}},
    {"3", "Großkopf", "Bärbel", "Hühnerstieg 9", "", "S", "", {"1"}},
};

class ShowYearTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application().ResetTerminated();
    rtl::SetClockForTests(rtl::EncodeDate(2026, 10, 1) + rtl::EncodeTime(9, 30, 0, 0));
    driver.OnWindow("TFLogoHaupt", [&](ui::TForm&) { driver.AdvanceTime(3000); });
  }
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty()) << ::testing::PrintToString(driver.Failures());
    EXPECT_TRUE(driver.PendingExpectations().empty()) << ::testing::PrintToString(driver.PendingExpectations());
    ui::Application().ResetTerminated();
    rtl::ResetClockForTests();
  }
  std::vector<TSqlRow> Rows(const std::string& alias, const std::string& select) {
    return databases.Executor().Query(alias, select);
  }
  std::string Value(const std::string& select) { return Rows(kw::kAliasShow, select).at(0).at(0); }
  // Opens the window behind `button` and runs `act` in it; `act` closes it.
  void In(ui::TButton& button, const std::string& window, const std::function<void()>& act) {
    driver.ExpectWindow(window, [act](ui::TForm&) { act(); });
    driver.Click(button);
  }
  // The next TFNR's lines, answered with OK.
  void ExpectNote(std::vector<std::string> lines) {
    driver.ExpectWindow("TFNR", [this, lines](ui::TForm&) {
      std::vector<std::string> shown;
      for (int i = 0; i < windows.nr.MNR.Lines().Count(); ++i) shown.push_back(windows.nr.MNR.Lines()[i]);
      EXPECT_EQ(shown, lines);
      driver.Click(windows.nr.BtnOK);
    });
  }

  TInstalledFolder installed;
  kwtest::ScopedTempFolder config{"kwconfig-"};
  kwtest::ScopedEnvironmentVariable xdg{"XDG_CONFIG_HOME", config.Path()};
  kwtest::ScopedEnvironmentVariable schemas{"KW_TEST_DATA", KW_PAPERS_TEST_DATA};  // the SEPA schemas
  ui::THeadlessDriver driver;
  rpt::THeadlessReportHost reports;  // previews and prints are kept as pages
  TEngineDatabases databases;
  TFVeradirad main{databases};
  TProgramWindows windows{databases, main};
};

TEST_F(ShowYearTest, AShowFromTheEmptyInstallationToThePayments) {
  ASSERT_EQ(installed.outcome, kl::TInstallation::TOutcome::kDone);
  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(windows.nr); });  // the first start's hint
  ui::Application().CreateForm(main);
  ASSERT_TRUE(main.Started());
  for (ui::TForm* form : windows.Forms()) ui::Application().CreateForm(*form);
  main.Show();

  // ---- The general data: the show, its bank, its fees ----
  TSetupWindows& setup = windows.setup;
  In(main.BtnKonst, "TFKonst", [&] {
    In(setup.konst.BtnKonda4, "TFKonda4", [&] {
      driver.Type(setup.konda4.EdAusstellung, "Kreisschau Groß-Umstadt & Umgebung");
      driver.Type(setup.konda4.EdVeranstalter, "Geflügelzuchtverein Groß-Umstadt 1896 e. V.");
      driver.Type(setup.konda4.EdTerminvon, "07.11.2026");
      driver.Type(setup.konda4.EdTerminbis, "08.11.2026");
      driver.Type(setup.konda4.EdIBAN, "DE02120300000000202051");
      driver.Type(setup.konda4.EdBIC, "BYLADEM1001");
      driver.Type(setup.konda4.EdGlaeubID, "DE98ZZZ09999999999");
      driver.Type(setup.konda4.EdAuftraggeber, "GZV Groß-Umstadt");
      driver.Click(setup.konda4.BtnOK);
    });
    In(setup.konst.BtnKonda1, "TFKonda1", [&] {
      driver.Type(setup.konda1.Betrag("KAEFIG_DM"), "3,00");
      driver.Type(setup.konda1.Betrag("UNKOSTEN_DM"), "5,00");
      driver.Type(setup.konda1.Betrag("KATALOG_DM"), "7,50");
      driver.Click(setup.konda1.BtnOK);
    });
    In(setup.konst.BtnKonda2, "TFKonda2", [&] {
      driver.Type(*setup.konda2.EdWert[0], "2,50");
      driver.Click(setup.konda2.BtnSpeichern);
      driver.Click(setup.konda2.BtnEnde);
    });
    driver.Click(setup.konst.BtnEnde);
  });
  ASSERT_FALSE(main.Locked());

  // ---- Three entry forms, the breed and colour chosen from the search windows ----
  TFAuskopf& header = windows.entries.auskopf;
  TFAuspos& animals = windows.entries.auspos;
  // No mail server is set up: the e-mail window says so as it opens, and is closed unsent.
  int email_windows = 0, no_server_notes = 0;
  driver.OnWindow("TFNR", [&](ui::TForm&) {
    EXPECT_EQ(windows.nr.MNR.Lines()[0], TFEMailErzeugen::kNoServer[0]);
    ++no_server_notes;
    driver.Click(windows.nr.BtnOK);
  });
  driver.OnWindow("TFEMailErzeugen", [&](ui::TForm&) {
    ++email_windows;
    driver.Click(windows.entries.email_erzeugen.BtnEnde);
  });
  In(main.BtnABogen, "TFAuskopf", [&] {
    for (const TExhibitor& e : kExhibitors) {
      driver.Type(header.EdAusnr, e.ausnr);
      driver.Click(header.BtnAusNr);
      driver.Type(header.EdAbtNr, "1");
      driver.Type(header.EdName, e.name);
      driver.Type(header.EdVorname, e.vorname);
      driver.Leave(header.EdVorname);
      driver.Type(header.EdStrasse, e.strasse);
      driver.Type(header.EdPLZ, "64823");
      driver.Type(header.EdOrt, "Groß-Umstadt");
      if (!e.email.empty()) driver.Type(header.EdEMail, e.email);
      if (!e.iban.empty()) driver.Type(header.EdIBAN, e.iban);
      driver.Type(header.EdZahlart, e.zahlart);
      // The form's declared total: cages at 3,00, costs 5,00 and the catalogue 7,50.
      driver.Type(header.EdStandgeld, std::to_string(3 * e.columns.size() + 12) + ",50");
      driver.ExpectWindow("TFAuspos", [&](ui::TForm&) {
        driver.Type(animals.EdSuchRasse_Text, "Italiener");
        driver.ExpectWindow("TFRassuch", [&](ui::TForm&) { driver.ClickCell(windows.rassuch.DBGrdRasse, 2, 0); });
        driver.ExpectWindow("TFFarbsuch", [&](ui::TForm&) { driver.ClickCell(windows.farbsuch.DBGrdFarbe, 3, 0); });
        driver.Click(animals.BtnRasseSuchen);
        for (const std::string& column : e.columns) {
          driver.TypeKeys(animals.EdSpalte, column);
          driver.TypeKeys(animals.EdAnzahl, "1");
          driver.Enter(animals);
        }
        driver.Click(animals.BtnFertig);
      });
      driver.Click(header.BtnSpeichern);
    }
    driver.Click(header.BtnEnde);
  });
  const std::vector<TSqlRow> fees = {{"1", "Müller-Lüdenscheidt", "21,5", "21,5", "9"},
                                     {"2", "Weiß", "18,5", "18,5", "6"},
                                     {"3", "Großkopf", "15,5", "15,5", "3"}};
  const auto stored_fees = [&] {
    return Rows(kw::kAliasShow, "select AUSNR, NAME, STANDGELD, STANDGELD_ERR, STANDGELD_POS from AUSKOPF order by AUSNR");
  };
  // The form's close check opens the e-mail window; once that closes, the check does not run
  // again (a second run would find the grid emptied and write the cage fees as 0).
  EXPECT_EQ(email_windows, 2);
  EXPECT_EQ(no_server_notes, 2);
  EXPECT_EQ(stored_fees(), fees);
  // What each owes, as the papers print it.
  const std::map<std::string, std::string> owed = {{"1", "21,50"}, {"2", "18,50"}, {"3", "15,50"}};
  EXPECT_EQ(Rows(kw::kAliasShow, "select distinct GRUPPE, RASSE, RASSETEXT from AUSPOS"),
            (std::vector<TSqlRow>{{"030", "010", "Italiener"}}));

  // ---- Numbering ----
  In(main.BtnKatalog, "TFKatalog", [&] {
    driver.Type(windows.catalogue.katalog.EdKatBeginn_Kaefignr, "1");
    driver.Click(windows.catalogue.katalog.BtnKatalog);
    EXPECT_EQ(windows.catalogue.katalog.EdKaefignr.Text(), "6");
    driver.Click(windows.catalogue.katalog.BtnKatOK);
    driver.Click(windows.catalogue.katalog.BtnEnde);
  });
  EXPECT_EQ(Rows(kw::kAliasShow, "select KEY3_KAEFIGNR from AUSPOS order by KEY3_KAEFIGNR").size(), 6u);
  EXPECT_EQ(Value("select COUNT(*) as N from AUSPOS where KEY3_KAEFIGNR between 1 and 6"), "6");

  // ---- A judge and his cages ----
  In(main.BtnPreisrichter, "TFPreisrichter", [&] {
    In(windows.judges.preisrichter.BtnPRStammdaten, "TFStamm_PRR", [&] {
      driver.Type(windows.judges.stamm_prr.EdName, "Schönfeld-Quadflieg");
      driver.Type(windows.judges.stamm_prr.EdVorname, "Jürgen");
      driver.Type(windows.judges.stamm_prr.EdOrt, "Saarbrücken");
      driver.ChooseItem(windows.judges.stamm_prr.CBPV, 0);
      driver.Click(windows.judges.stamm_prr.BtnSpeichern);
      driver.Click(windows.judges.stamm_prr.BtnEnde);
    });
    In(windows.judges.preisrichter.BtnPreint, "TFPreint", [&] {
      driver.ExpectWindow("TFStamm_PRRSuchen", [&](ui::TForm&) {
        driver.Type(windows.judges.stamm_prr_suchen.EdName, "Schön");
        driver.Click(windows.judges.stamm_prr_suchen.BtnPRSuchen);
        driver.SelectCell(windows.judges.stamm_prr_suchen.DBGrid1, 2, 1);
      });
      driver.Click(windows.judges.preint.BtnPRSuchen);
      windows.judges.preint.SGrdPreint.SetCells(0, 1, "1");
      windows.judges.preint.SGrdPreint.SetCells(1, 1, "6");
      driver.Click(windows.judges.preint.BtnSpeichern);
      driver.Click(windows.judges.preint.BtnEnde);
    });
    driver.Click(windows.judges.preisrichter.BtnEnde);
  });
  EXPECT_EQ(Rows(kw::kAliasShow, "select PR_NAME, COUNT(*) as N from AUSPOS group by PR_NAME"),
            (std::vector<TSqlRow>{{"Schönfeld-Quadflieg ", "6"}}));  // the column's 20 characters

  // ---- Scores: cage by cage; an E for the first two cages of each exhibitor with a bank ----
  const std::map<int, std::string> prizes = {{1, "5"}, {2, "5"}, {4, "5"}};
  In(main.BtnBewertung, "TFBewert", [&] {
    In(windows.judging.bewert.BtnBewertung, "TFBewErf", [&] {
      TFBewErf& scores = windows.judging.bew_erf;
      driver.Type(scores.EdVonKaefig, "1");
      driver.Type(scores.EdBisKaefig, "6");
      driver.Click(scores.BtnSuchen);
      for (int cage = 1; cage <= 6; ++cage) {
        if (cage == 6) ExpectNote({"Für alle Käfig-Nummern sind die Bewertungen erfasst"});
        EXPECT_EQ(scores.EdKaefig.Text(), std::to_string(cage));
        driver.Type(scores.EdPunkte, cage % 2 ? "5" : "4");
        if (prizes.count(cage)) driver.Type(scores.EdPreis, prizes.at(cage));
        driver.Enter(scores);
      }
      driver.Click(scores.BtnEnde);
    });
    driver.Click(windows.judging.bewert.BtnEnde);
  });
  EXPECT_EQ(Rows(kw::kAliasShow, "select KEY3_KAEFIGNR, PUNKTE, PREIS from AUSPOS order by KEY3_KAEFIGNR"),
            (std::vector<TSqlRow>{{"1", "95", "E"}, {"2", "94", "E"}, {"3", "95", " "}, {"4", "94", "E"},
                                  {"5", "95", " "}, {"6", "94", " "}}));

  // ---- Points of the young animals, prize money ----
  In(main.BtnBewertung, "TFBewert", [&] {
    In(windows.judging.bewert.BtnMeisterschaft, "TFVereinsmeister", [&] {
      TFVereinsmeister& points = windows.judging.vereinsmeister;
      driver.Click(points.RBSenioren);
      driver.Click(points.RBEinzelJung);
      driver.Click(points.RBGesamtleistung);
      EXPECT_TRUE(points.RBEinzelJung.Checked());
      driver.Type(points.EdAnzahltiere, "2");
      driver.Click(points.CBAlle);
      ExpectNote({"Punktetabelle ist aufgebaut - Punkte-Liste Einzelmeister kann angewählt werden"});
      driver.Click(points.BtnPunkteRasseundFarbe);
      driver.Click(points.BtnEnde);
    });
    In(windows.judging.bewert.BtnPG, "TFBewertPG", [&] {
      driver.Click(windows.judging.bewert_pg.BtnStart);
      EXPECT_EQ(windows.judging.bewert_pg.LAnzeige.Caption(), "Die Preisgeld-Berechnung ist erfolgt");
      driver.Click(windows.judging.bewert_pg.BtnEnde);
    });
    driver.Click(windows.judging.bewert.BtnEnde);
  });
  // The points count the young animals only (columns 1 and 3): the sum of the grade counters of
  // each exhibitor's row holds his young animals; exhibitor 2 showed old animals alone. The best
  // two take at most one of each sex: exhibitor 1's 1,0 at 95 and his 0,1 at 94.
  std::string counters;
  for (const char* grade : {"V97", "HV96", "SG95", "SG94", "SG93", "G92", "G91", "B90"})
    for (const char* sex : {"10", "01"}) counters += std::string(counters.empty() ? "" : " + ") + grade + sex;
  EXPECT_EQ(Rows(kw::kAliasShow, "select AUSNR, " + counters + " as N, PUNKTETIERE from PUNKTE order by AUSNR"),
            (std::vector<TSqlRow>{{"1", "3", "189"}, {"2", "0", "0"}, {"3", "1", "95"}}));
  // Each E is worth 2,50: exhibitor 1 won two, exhibitor 2 one.
  EXPECT_EQ(Rows(kw::kAliasShow, "select KEY1_AUSNR, COUNT(*) as N from AUSPOS where PREIS = 'E' group by KEY1_AUSNR"),
            (std::vector<TSqlRow>{{"1", "2"}, {"2", "1"}}));
  EXPECT_EQ(Rows(kw::kAliasShow, "select AUSNR, PREISGELD from AUSKOPF order by AUSNR"),
            (std::vector<TSqlRow>{{"1", "5"}, {"2", "2,5"}, {"3", "0"}}));

  // ---- The B-sheets and the fee list, as previewed from the papers menu ----
  std::vector<rpt::TPage> sheets, fee_list;
  In(main.BtnAusPapiere, "TFAusFormulare", [&] {
    TFAusFormulare& papers = windows.papers.aus_formulare;
    driver.Type(papers.EdAusNr_von, "1");
    driver.Type(papers.EdAusNr_bis, "3");
    driver.Click(papers.CBBewertung);
    driver.Click(papers.BtnBBogenVorschau);
    sheets = reports.Pages();
    driver.Type(papers.EdAusNr_von, "1");
    driver.Type(papers.EdAusNr_bis, "3");
    driver.Click(papers.BtnEinzahlListeVorschau);
    fee_list = reports.Pages();
    driver.Click(papers.BtnEnde);
  });
  // Each exhibitor's sheet: his number in the head, the points of his animals, what he owes.
  const auto sheet_heads = BandTexts(sheets, "QRBdColHeader");
  const auto sheet_feet = BandTexts(sheets, "QRBdFuss");
  const auto sheet_ends = BandTexts(sheets, "ChBdStiftung");
  ASSERT_EQ(sheet_heads.size(), 3u);
  ASSERT_EQ(sheet_feet.size(), 3u);
  ASSERT_EQ(sheet_ends.size(), 3u);
  std::map<std::string, std::string> sheet_owed, sheet_points;
  for (size_t i = 0; i < 3; ++i) {
    sheet_owed[sheet_heads[i].at(2)] = sheet_ends[i].at(2);
    sheet_points[sheet_heads[i].at(2)] = sheet_feet[i].at(0);
  }
  EXPECT_EQ(sheet_owed, owed);
  EXPECT_EQ(sheet_points, (std::map<std::string, std::string>{{"1", "283"}, {"2", "189"}, {"3", "95"}}));
  // The fee list's line of each: the cage fees, the computed total and the total the form declared.
  std::map<std::string, std::vector<std::string>> listed;
  for (const std::vector<std::string>& line : BandTexts(fee_list, "QRBdFussAusnr"))
    listed[line.at(0)] = {line.at(4), line.at(line.size() - 2), line.back()};
  EXPECT_EQ(listed, (std::map<std::string, std::vector<std::string>>{{"1", {"9,00", owed.at("1"), owed.at("1")}},
                                                                     {"2", {"6,00", owed.at("2"), owed.at("2")}},
                                                                     {"3", {"3,00", owed.at("3"), owed.at("3")}}}));

  // ---- The SEPA debit of the fees and the transfer of the prize money ----
  In(main.BtnSEPA, "TFSEPA", [&] {
    TFSEPA& sepa = windows.papers.sepa;
    driver.Type(sepa.EdEETT, "01");
    driver.Type(sepa.EdEEMM, "09");
    driver.Type(sepa.EdEEJJJJ, "2026");
    driver.Type(sepa.EdFaellDatum, "20102026");
    driver.Type(sepa.EdLSAusnr_von, "1");
    driver.Type(sepa.EdLSAusnr_bis, "3");
    driver.Click(sepa.BtnSEPALS);
    driver.Type(sepa.EdFaellDatumUebw, "15112026");
    driver.Type(sepa.EdEndToEndIDUebw, "Preisgeld Kreisschau");
    driver.Type(sepa.EdUstrd, "Preisgeld der Kreisschau Groß-Umstadt");
    driver.Type(sepa.EdUWAusnr_von, "1");
    driver.Type(sepa.EdUWAusnr_bis, "3");
    driver.Click(sepa.BtnSEPAUebw);
    driver.Click(sepa.BtnEnde);
  });
  const std::string debit_file = rtl::MapPath(std::string(kSepaFolder) + "\\" + kSepaDebitFile);
  const std::string transfer_file = rtl::MapPath(std::string(kSepaFolder) + "\\" + kSepaTransferFile);
  EXPECT_TRUE(kwtest::ValidAgainst("pain.008.001.02.xsd", debit_file));
  EXPECT_TRUE(kwtest::ValidAgainst("pain.001.001.03.xsd", transfer_file));
  const std::string debit = ReadAll(debit_file);
  const std::string transfer = ReadAll(transfer_file);
  // The fees of the entry forms by direct debit (the cash payer is left out), the prize money by transfer.
  std::map<std::string, std::string> debited;
  for (const TExhibitor& e : kExhibitors)
    if (e.zahlart == "B") debited[e.ausnr] = std::regex_replace(owed.at(e.ausnr), std::regex(","), ".");
  EXPECT_EQ(Amounts(debit, "MndtId"), debited);
  EXPECT_EQ(Amounts(transfer, "EndToEndId"),
            (std::map<std::string, std::string>{{"Preisgeld Kreisschau 1", "5.00"}, {"Preisgeld Kreisschau 2", "2.50"}}));

  // ---- The CSV export of the exhibitors ----
  In(main.BtnExport, "TFExportieren", [&] {
    driver.Click(windows.papers.exportieren.CBAukAusNr);
    driver.Click(windows.papers.exportieren.CBName);
    driver.Click(windows.papers.exportieren.BtnAuskopf);
    driver.Click(windows.papers.exportieren.BtnEnde);
  });
  // The file is in the Windows code page that spreadsheet programs read.
  const std::string csv = ReadAll(rtl::MapPath(std::string(kExportFolder) + "\\" + kExhibitorFile));
  for (const TExhibitor& e : kExhibitors)
    EXPECT_NE(csv.find(rtl::Utf8ToCp1252(e.ausnr + ";" + e.name + " " + e.vorname + ";\r\n")), std::string::npos)
        << e.name;
  driver.Click(main.BtnEnde);
}

}  // namespace
}  // namespace kw

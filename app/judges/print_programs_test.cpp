// The judges' print menu driven headless and its reports on the page model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/judges/judges_test_support.h"
#include "platform/rtl/paths.h"

namespace kw {
namespace {

class PrintProgramsTest : public kwtest::TJudgesWindowSuite {
 protected:
  void SetUp() override {
    TJudgesWindowSuite::SetUp();
    TAssignmentStore(Executor()).PrepareTables();
    Run("update KONDA1 set POSERFKEY1 = 'N'");
  }
  // Assigns cages first..last to the judge and rebuilds the derived tables.
  void Assign(int judge, const std::string& name, int first, int last) {
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('" + name + "', " +
        std::to_string(first) + ", " + std::to_string(last) + ", " + std::to_string(judge) + ")");
  }
  void Rebuild() { TAssignmentStore(Executor()).Rebuild(); }
  std::vector<std::string> PageTexts(std::size_t page) {
    std::vector<std::string> texts;
    for (const std::string& text : host.Pages().at(page).Texts())
      if (!text.empty()) texts.push_back(text);
    return texts;
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  static int Count(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
  }
};

TEST_F(PrintProgramsTest, JudgingListStartsEachBlockOnAPageWithItsHeadings) {
  Animals(101, 140, "1 010 020 030");
  Run("update AUSPOS set KEY2_FARBE = '031', FARBE = '031', FARBETEXT = 'Farbe031' where KEY3_KAEFIGNR >= 130");
  Animal(1201, 2, 120, "a", "1 010 020 030");
  Animals(301, 320, "1 010 040 050");
  Run("update AUSPOS set KEY2_GESCHLECHT = '1'");
  Run("update AUSPOS set KEY2_GESCHLECHT = 'E' where KEY3_KAEFIGNR >= 310");
  Run("update AUSPOS set KEY2_GESCHLECHT = 'L' where KEY3_KAEFIGNR >= 315");
  Animals(141, 145, "1 010 020 030");  // no judge
  Assign(1, "Adler Anton", 101, 140);
  Assign(1, "Adler Anton", 301, 320);
  Assign(2, "Berg Berta", 130, 130);  // another judge's range start inside the block, overridden later
  Run("delete from PREINT where PREINT_NAME = 'Berg Berta'");
  Rebuild();
  // Another judge's range starting at 110 (without his cages) breaks nothing.
  Assign(2, "Berg Berta", 110, 110);
  TJudgePrintSettings settings;
  ASSERT_TRUE(list_a4.Ausgeben(settings, rpt::TReportOutput::kPreview));
  ASSERT_EQ(host.Pages().size(), 2u);
  const auto first = PageTexts(0);
  EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 7),
            (std::vector<std::string>{"Preisrichter-", "Bewertungsliste", "Adler Anton", "Rasse020", "Farbe030",
                                      "1,0 jung", "101"}));
  EXPECT_EQ(Count(first, "Rasse020"), 1);
  EXPECT_EQ(Count(first, "Farbe030"), 1);
  EXPECT_EQ(Count(first, "1,0 jung"), 2);  // again under the new colour
  EXPECT_EQ(Count(first, "Farbe031"), 1);
  EXPECT_EQ(Count(first, "110"), 1);
  EXPECT_FALSE(Has(first, "141"));
  const auto it = std::find(first.begin(), first.end(), "120");
  ASSERT_NE(it, first.end());
  EXPECT_EQ(*(it + 1), "120");
  EXPECT_EQ(*(it + 2), "a");
  const auto second = PageTexts(1);
  EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 7),
            (std::vector<std::string>{"Preisrichter-", "Bewertungsliste", "Adler Anton", "Rasse040", "Farbe050",
                                      "1,0 jung", "301"}));
  EXPECT_TRUE(Has(second, "Eier"));
  EXPECT_TRUE(Has(second, "Stamm"));
  EXPECT_EQ(Count(second, "Rasse040"), 1);

  // The continuous member: 210 x 304.8 mm, only the name in the header.
  ASSERT_TRUE(list_12.Ausgeben(settings, rpt::TReportOutput::kPreview));
  ASSERT_EQ(host.Pages().size(), 2u);
  EXPECT_NEAR(host.Pages()[0].width, PrintMm(210), 0.5);
  EXPECT_NEAR(host.Pages()[0].height, PrintMm(304.8), 0.5);
  EXPECT_EQ(PageTexts(0).front(), "Adler Anton");
  EXPECT_FALSE(Has(PageTexts(0), "Bewertungsliste"));
}

TEST_F(PrintProgramsTest, MenuRunsTheListsAndKeepsItsFields) {
  Animals(1, 10, "1 010 020 030");
  Judge(1, "Adler", "Anton");
  Assign(1, "Adler Anton", 1, 10);
  Rebuild();
  In(print_menu, [&] {
    EXPECT_EQ(print_menu.EdPRName_von.Text(), "A");
    EXPECT_EQ(print_menu.EdPRName_bis.Text(), "Zz");
    EXPECT_FALSE(print_menu.GBSS1.Visible());
    EXPECT_FALSE(print_menu.BtnNaechster.Visible());
    driver.ExpectMessage("Bitte Papierformat auswählen");
    driver.Click(print_menu.BtnPrListeV);
    EXPECT_TRUE(host.Calls().empty());
    driver.Click(print_menu.RBA4);
    driver.Click(print_menu.BtnPrListeD);
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"Druckereinrichtung QRPRList", "Druck QRPRList"}));
    EXPECT_EQ(print_menu.FAusgabe, "");
    // No judge in the range.
    driver.Type(print_menu.EdPRName_von, "X");
    driver.Type(print_menu.EdPRName_bis, "Y");
    driver.ExpectMessage("keine Daten vorhanden");
    driver.Click(print_menu.BtnPrListeV);
    // Leaving "bis" appends a "z" each time.
    driver.Type(print_menu.EdPRName_bis, "Y");
    driver.Type(print_menu.EdPRName_von, "X");
    driver.Type(print_menu.EdPRName_bis, "Yz");
    driver.Type(print_menu.EdPRName_von, "X");
    EXPECT_EQ(print_menu.EdPRName_bis.Text(), "Yzz");
    // An empty "von" widens the range.
    print_menu.EdPRName_von.SetText("");
    EXPECT_EQ(print_menu.Settings().name_to, "Zzz");
    // Without an AUSSTELLUNG row the subject is not stored.
    driver.Type(print_menu.EdBetreff, "Betreff ohne Ausstellung");
    driver.Leave(print_menu.EdBetreff);
    driver.Click(print_menu.BtnEnde);
  });
  EXPECT_TRUE(Rows("select * from AUSSTELLUNG").empty());
  In(print_menu, [&] {
    EXPECT_EQ(print_menu.EdBetreff.Text(), "");
    driver.Click(print_menu.BtnEnde);
  });

  TShowContactStore(Executor()).Save(TShowContact{});
  const std::string subject = std::string(30, 'a') + "Schaubetreff" + std::string(7, 'b') + "ü";  // 50 characters
  In(print_menu, [&] {
    driver.Type(print_menu.EdBetreff, subject);
    driver.Leave(print_menu.EdBetreff);
    driver.Click(print_menu.BtnEnde);
  });
  EXPECT_EQ(Joined("select AUS_REKLTEXT1, AUS_REKLTEXT2 from AUSSTELLUNG"),
            std::string(30, 'a') + "Schaubetre,ff" + std::string(7, 'b') + "ü");
  In(print_menu, [&] {
    EXPECT_EQ(print_menu.EdBetreff.Text(), subject);
    driver.Click(print_menu.BtnEnde);
  });
}

TEST_F(PrintProgramsTest, MakerModeShowsItsControlsAndMailsOneJudgePerClick) {
  Animals(1, 20, "1 010 020 030");
  Judge(1, "Meyer", "Max");
  Judge(2, "Meyerhoff", "Moritz");
  Assign(1, "Meyer Max", 1, 10);
  Assign(2, "Meyerhoff Moritz", 11, 20);
  Rebuild();
  Folder().Execute("DBEML", "insert into EMPFAENGER (EML_ID, EML_NAME) values (99, 'Alt')");
  Run("update KONDA1 set POSERFKEY1 = 'J'");
  In(print_menu, [&] {
    for (ui::TControl* control : std::initializer_list<ui::TControl*>{
             &print_menu.GBSS1, &print_menu.GBSS2, &print_menu.BtnEMailSenden, &print_menu.BtnNaechster,
             &print_menu.BtnPVListeKolmseeV})
      EXPECT_TRUE(control->Visible()) << control->Name();
    driver.Click(print_menu.BtnEMailSenden);
    EXPECT_TRUE(Folder().Rows("DBEML", "select * from EMPFAENGER").empty());
    driver.Click(print_menu.BtnNaechster);
    EXPECT_EQ(print_menu.EdPRName_von.Text() + "|" + print_menu.EdPRName_bis.Text(), "Meyer Max|Meyer Max");
    auto rows = Folder().Rows("DBEML", "select EML_ID, EML_NAME, EML_VORNAME from EMPFAENGER");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (TSqlRow{"1", "Meyer", "Max"}));
    driver.Click(print_menu.BtnNaechster);
    rows = Folder().Rows("DBEML", "select EML_ID from EMPFAENGER");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "2");
    driver.Click(print_menu.BtnNaechster);
    EXPECT_TRUE(Folder().Rows("DBEML", "select * from EMPFAENGER").empty());
    driver.Click(print_menu.BtnEnde);
  });
}

TEST_F(PrintProgramsTest, AnimalsAndPrizesPerJudge) {
  Animals(1, 60, "1 010 020 030");
  Animals(61, 80, "2 010 040 050");
  Animals(81, 82, "1 010 020 030");
  Animals(91, 100, "1 010 020 030");
  Judge(1, "Adler", "Anton");
  Judge(2, "Berg", "Berta");
  Assign(1, "Adler Anton", 1, 80);
  Assign(2, "Berg Berta", 91, 100);
  Rebuild();
  Run("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ANZAHL, PRP_BEZ) values ('1-01', 1, 4, 'E')");
  Run("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ANZAHL, PRP_BEZ) values ('1-02', 1, 0, '')");
  Run("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ANZAHL, PRP_BEZ) values ('1-03', 1, 12, 'Z')");
  Run("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ANZAHL, PRP_BEZ) values ('2-01', 2, 12, 'Z')");
  TJudgePrintSettings settings;
  ASSERT_TRUE(counts.Ausgeben(settings, rpt::TReportOutput::kPreview));
  ASSERT_EQ(host.Pages().size(), 1u);
  auto texts = PageTexts(0);
  const std::vector<std::string> titles = {"PR-ID", "PR-Name", "Tiere je Rasse", "Abteilung", "Tiere Preise %",
                                           "Bezeichnung"};
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 6), titles);
  // Animals without judge first, with id 0; then the judges with their breeds.
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 6, texts.end()),
            (std::vector<std::string>{"0",  " ", "2", "Rasse020", "2", "0", "0%", "1", "Adler Anton",
                                      "60", "1",       "Rasse020", "20", "2",   "Rasse040", "80", "16", "20%",
                                      "4 E, 12 Z, ", "2", "Berg Berta", "10", "1", "Rasse020", "10", "12", "120%",
                                      "12 Z, "}));
  settings.without_breeds = true;
  ASSERT_TRUE(counts.Ausgeben(settings, rpt::TReportOutput::kPreview));
  texts = PageTexts(0);
  EXPECT_FALSE(Has(texts, "Rasse020"));
  EXPECT_TRUE(Has(texts, "20%"));
  Run("delete from AUSPOS");
  driver.ExpectMessage("keine Daten vorhanden");
  EXPECT_FALSE(counts.Ausgeben(settings, rpt::TReportOutput::kPreview));
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST_F(PrintProgramsTest, DirectoryAndItsFile) {
  Animals(1, 30, "1 010 020 030");
  Folder().Execute("DBPR",
                   "insert into PREISRICHTER (PRR_ID, PRR_LVNR, PRR_NAME, PRR_VORNAME, PRR_STRASSE, PRR_PLZ, PRR_ORT,"
                   " PRR_TELEFON, PRR_HANDY, PRR_EMAIL, PRR_PV) values (1, 0, 'Zöller', 'Anton', 'Weg 1; Hof', '11111',"
                   " 'Aheim', '', '0170 1', 'a@x.de', 'Saar')");
  Folder().Execute("DBPR",
                   "insert into PREISRICHTER (PRR_ID, PRR_LVNR, PRR_NAME, PRR_VORNAME, PRR_STRASSE, PRR_PLZ, PRR_ORT,"
                   " PRR_TELEFON, PRR_HANDY, PRR_EMAIL, PRR_PV) values (2, 0, 'Berg', 'Berta', 'Gasse 2', '22222',"
                   " 'Bdorf', '0221 2', '0171 2', '', 'Baden')");
  Assign(1, "Zöller Anton", 1, 5);
  Assign(1, "Zöller Anton", 11, 15);
  Assign(2, "Berg Berta", 16, 30);
  Assign(3, "Fehlt Fritz", 6, 10);  // committed, not in the register
  Rebuild();
  const std::string file = rtl::MapPath(TFPRVerzeichnis::kFile);
  TJudgePrintSettings settings;
  ASSERT_TRUE(directory.Ausgeben(settings, rpt::TReportOutput::kPreview));
  EXPECT_EQ(FileBytes(file), "Berta;Berg;Gasse 2;22222;Bdorf;;;Baden;\r\n"
                             "Anton;Z\xF6ller;\"Weg 1; Hof\";11111;Aheim;;a@x.de;Saar;\r\n");
  auto texts = PageTexts(0);
  EXPECT_EQ(texts, (std::vector<std::string>{"Preisrichter-Verzeichnis", "1", "Berg Berta Gasse 2,  22222 Bdorf", "2",
                                             "Fehlt Fritz", "3", "Zöller Anton Weg 1; Hof,  11111 Aheim"}));

  settings.with_phone_mail = true;
  settings.by_animal_count = true;
  settings.with_blocks = true;
  ASSERT_TRUE(directory.Ausgeben(settings, rpt::TReportOutput::kPreview));
  EXPECT_EQ(FileBytes(file), "Anton;Z\xF6ller;\"Weg 1; Hof\";11111;Aheim;0170 1 ;a@x.de;Saar;\r\n"
                             "Berta;Berg;Gasse 2;22222;Bdorf;0221 2 ;;Baden;\r\n");
  texts = PageTexts(0);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Preisrichter-Verzeichnis", "lfd.Nr.", "Tierzahl", "1", "Fehlt Fritz", "5", "6 - 10; ", "2",
                       "Zöller Anton Weg 1; Hof,  11111 Aheim, Tel: 0170 1 , EMail: a@x.de", "10", "1 - 5; 11 - 15; ",
                       "3", "Berg Berta Gasse 2,  22222 Bdorf, Tel: 0221 2 , EMail: ", "15", "16 - 30; "}));

  // A file that cannot be written: a message, and the older file stays.
  const std::string before = FileBytes(file);
  std::filesystem::create_directory(file + ".neu");
  driver.ExpectMessage("Die Datei " + file + " konnte nicht geschrieben werden");
  directory.Ausgeben(settings, rpt::TReportOutput::kPreview);
  std::filesystem::remove(file + ".neu");
  EXPECT_EQ(FileBytes(file), before);
}

}  // namespace
}  // namespace kw

// The judges' print menu driven headless and its reports on the page model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/aliases.h"
#include "app/judges/judges_test_support.h"
#include "platform/report/jpeg_test_support.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/paths.h"

namespace kw {
namespace {

// Drives the judges' print menu, the text block editor and the judge reports without a screen and
// compares the texts they put on the recorded pages. Tests fill cages, judges and ranges in the
// database, call Rebuild() so the derived tables follow, and then print through a report's
// Ausgeben or through clicks on the menu. The result is read from host, which records calls and
// pages, or from written files. Expected messages and notes are registered on driver before the
// action that raises them. Some tests change shared state, such as a report pointer, the clock or
// a table, and put it back themselves.
class PrintProgramsTest : public kwtest::TJudgesWindowSuite {
 protected:
  // This override replaces the base class version, so the base SetUp has to be called explicitly,
  // and before the printing is prepared on top of it.
  void SetUp() override {
    TJudgesWindowSuite::SetUp();
    PreparePrinting();
  }
  // Writes both text blocks through the editor with its default texts.
  void SaveTextBlocks() {
    In(text_blocks, [&] { driver.Click(text_blocks.BtnSpeichernEnde); });
  }
  // Assigns cages first..last to the judge and rebuilds the derived tables.
  void Assign(int judge, const std::string& name, int first, int last) {
    // Inserts just the PREINT row; the tables derived from it stay as they were until Rebuild()
    // runs, so tests enter their ranges first and rebuild once. The name goes into the statement
    // as it is and must hold no apostrophe.
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('" + name + "', " +
        std::to_string(first) + ", " + std::to_string(last) + ", " + std::to_string(judge) + ")");
  }
  // Needed after the last change to animals or ranges that a report should see. A range inserted
  // later stays in PREINT alone, which the judging list test uses on purpose.
  void Rebuild() { TAssignmentStore(Executor()).Rebuild(); }
  // Empty texts are dropped, so positions in the result count printed texts and not page items. A
  // field that prints nothing shifts the following ones forward, and the expected lists below are
  // written that way. A page that does not exist makes at() throw.
  std::vector<std::string> PageTexts(std::size_t page) {
    std::vector<std::string> texts;
    for (const std::string& text : host.Pages().at(page).Texts())
      if (!text.empty()) texts.push_back(text);
    return texts;
  }
  // Compares whole texts, not parts: "Rasse020" is not found in "Rasse020 Farbe030 (5)".
  static bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  static int Count(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
  }
};

TEST_F(PrintProgramsTest, JudgingListStartsEachBlockOnAPageWithItsHeadings) {
  Animals(101, 140, "1 010 020 030");
  // Splits the block into two colours of one breed: cages 101 to 129 keep Farbe030, 130 to 140
  // become Farbe031. The list must then repeat the "1,0 jung" heading under the second colour but
  // not the breed heading.
  Run("update AUSPOS set KEY2_FARBE = '031', FARBE = '031', FARBETEXT = 'Farbe031' where KEY3_KAEFIGNR >= 130");
  // A second animal in cage 120, told apart by the suffix "a"; it has to follow the plain cage 120
  // on the list.
  Animal(1201, 2, 120, "a", "1 010 020 030");
  Animals(301, 320, "1 010 040 050");
  // The order matters, since each update overrides part of the one before: 301 to 309 end with
  // '1', 310 to 314 with 'E' and 315 to 320 with 'L'. The second page thereby needs the headings
  // "Eier" and "Stamm" too.
  Run("update AUSPOS set KEY2_GESCHLECHT = '1'");
  Run("update AUSPOS set KEY2_GESCHLECHT = 'E' where KEY3_KAEFIGNR >= 310");
  Run("update AUSPOS set KEY2_GESCHLECHT = 'L' where KEY3_KAEFIGNR >= 315");
  Animals(141, 145, "1 010 020 030");  // no judge
  Assign(1, "Adler Anton", 101, 140);
  Assign(1, "Adler Anton", 301, 320);
  Assign(2, "Berg Berta", 130, 130);  // another judge's range start inside the block, overridden later
  Run("delete from PREINT where PREINT_NAME = 'Berg Berta'");
  // Berta's range is already deleted here, so the derived tables know Adler alone. Her two ranges
  // below are added after this call and are present in PREINT without any derived rows.
  Rebuild();
  // Another judge's ranges starting at 110 and at 301 (without his cages) break nothing and list no
  // cage twice.
  Assign(2, "Berg Berta", 110, 110);
  Assign(2, "Berg Berta", 301, 301);
  TJudgePrintSettings settings;
  ASSERT_TRUE(list_a4.Ausgeben(settings, rpt::TReportOutput::kPreview));
  // One page for each of Adler's two ranges, 101 to 140 and 301 to 320, although both would be
  // short enough to need no break for space alone within their own block.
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
  // The first "120" is the cage without a suffix. The next line prints its number and suffix as
  // two separate texts, hence "120", "120", "a". The ASSERT keeps the end iterator from being
  // dereferenced.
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
  EXPECT_EQ(Count(second, "301"), 1);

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
    // Neither paper is chosen at first: the first "Vorschau" asks for one.
    driver.ExpectMessage("Bitte Papierformat auswählen");
    driver.Click(print_menu.BtnPrListeV);
    EXPECT_TRUE(host.Calls().empty());
    driver.Click(print_menu.RBA4);
    driver.Click(print_menu.BtnPrListeD);
    // Printing leaves two calls in this order, the printer setup and then the job. The empty
    // FAusgabe afterwards shows that the menu does not keep the chosen output for the next button.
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
    // The field still shows "Yzz", yet the settings hand out "Zzz": with an empty lower bound the
    // upper bound is replaced too, and the field's own text does not count.
    EXPECT_EQ(print_menu.Settings().name_to, "Zzz");
    // Without an AUSSTELLUNG row the subject is not stored.
    driver.Type(print_menu.EdBetreff, "Betreff ohne Ausstellung");
    // Leaving the field is the moment the subject is stored. With no row to update none is
    // created, so the table stays empty and the reopened menu shows an empty subject.
    driver.Leave(print_menu.EdBetreff);
    driver.Click(print_menu.BtnEnde);
  });
  EXPECT_TRUE(Rows("select * from AUSSTELLUNG").empty());
  In(print_menu, [&] {
    EXPECT_EQ(print_menu.EdBetreff.Text(), "");
    driver.Click(print_menu.BtnEnde);
  });

  // Saving an empty contact creates the AUSSTELLUNG row that the subject is written to from here
  // on.
  TShowContactStore(Executor()).Save(TShowContact{});
  // 30 + 12 + 7 + 1 characters. The first 40 go to AUS_REKLTEXT1, that is the 30 letters and
  // "Schaubetre", and the remaining 10 to AUS_REKLTEXT2. The word is placed across the border so
  // that a wrong split shows, and reopening the menu must join both parts again.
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

TEST_F(PrintProgramsTest, AButtonWhoseReportIsNotRegisteredNamesIt) {
  // The menu reaches its reports through global pointers, and a null one stands for a report that
  // is not registered. The old value is kept because the pointer outlives this test.
  kw::TFQR_PRPreise* const registered = FQR_PRPreise;
  FQR_PRPreise = nullptr;
  In(print_menu, [&] {
    driver.ExpectMessage("FQR_PRPreise");
    driver.Click(print_menu.BtnPrpreiseD);
    EXPECT_TRUE(host.Calls().empty());
    EXPECT_EQ(print_menu.FAusgabe, "");
    driver.Click(print_menu.BtnEnde);
  });
  // The checks above are EXPECTs, which do not leave the function on failure, so a failed one does
  // not skip this restore.
  FQR_PRPreise = registered;
}

TEST_F(PrintProgramsTest, MakerModeShowsItsControlsAndMailsOneJudgePerClick) {
  Animals(1, 20, "1 010 020 030");
  Judge(1, "Meyer", "Max");
  // The second surname begins with the first one. A range that matched by prefix would take both
  // judges, which the one-row checks below would catch.
  Judge(2, "Meyerhoff", "Moritz");
  Assign(1, "Meyer Max", 1, 10);
  Assign(2, "Meyerhoff Moritz", 11, 20);
  Rebuild();
  // A leftover recipient, so that the click on BtnEMailSenden can be seen to empty the list before
  // the first judge is entered.
  Folder().Execute(kw::kAliasMail, "insert into EMPFAENGER (EML_ID, EML_NAME) values (99, 'Alt')");
  // Has to be set before the menu opens. The menu test above, which leaves this field alone, finds
  // GBSS1 and BtnNaechster hidden.
  Run("update KONDA1 set POSERFKEY1 = 'J'");
  // The letter to a judge is refused while the text blocks are absent, so they are written before
  // the mailing starts.
  SaveTextBlocks();
  In(print_menu, [&] {
    for (ui::TControl* control : std::initializer_list<ui::TControl*>{
             &print_menu.GBSS1, &print_menu.GBSS2, &print_menu.BtnEMailSenden, &print_menu.BtnNaechster,
             &print_menu.BtnPVListeKolmseeV})
      EXPECT_TRUE(control->Visible()) << control->Name();
    driver.Click(print_menu.BtnEMailSenden);
    EXPECT_TRUE(Folder().Rows(kw::kAliasMail, "select * from EMPFAENGER").empty());
    driver.Click(print_menu.BtnNaechster);
    // Both bounds become the full name of the current judge, without the "z" that leaving the
    // field would add; "Meyerhoff Moritz" therefore stays outside.
    EXPECT_EQ(print_menu.EdPRName_von.Text() + "|" + print_menu.EdPRName_bis.Text(), "Meyer Max|Meyer Max");
    auto rows = Folder().Rows(kw::kAliasMail, "select EML_ID, EML_NAME, EML_VORNAME from EMPFAENGER");
    // A failing ASSERT returns from this lambda and not from the test, and it guards the access to
    // rows[0].
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (TSqlRow{"1", "Meyer", "Max"}));
    EXPECT_EQ(host.Calls().back(), "Druck QRPRAnzRasseFarbe");
    ASSERT_EQ(host.Pages().size(), 1u);
    EXPECT_TRUE(Has(PageTexts(0), "Max Meyer"));
    // Each click replaces the recipient: the table holds one row with id 2 now, not both judges.
    driver.Click(print_menu.BtnNaechster);
    rows = Folder().Rows(kw::kAliasMail, "select EML_ID from EMPFAENGER");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "2");
    // There is no third judge, so the click after the last one leaves the list empty instead of
    // keeping Meyerhoff in it.
    driver.Click(print_menu.BtnNaechster);
    EXPECT_TRUE(Folder().Rows(kw::kAliasMail, "select * from EMPFAENGER").empty());
    // Without the mailing list "als EMail" says so and does nothing else.
    Folder().Execute(kw::kAliasMail, "drop table EMPFAENGER");
    driver.ExpectMessage("Die Verteilerliste EMPFAENGER in ");
    driver.Click(print_menu.BtnEMailSenden);
    driver.Click(print_menu.BtnEnde);
  });
  // Puts back the table dropped above, with its columns, so that the mail folder has its list
  // again when the test ends.
  Folder().Execute(kw::kAliasMail, "create table EMPFAENGER (EML_ID integer, EML_ANREDE varchar(10), EML_TITEL varchar(15),"
                            " EML_NAME varchar(20), EML_VORNAME varchar(20), EML_STRASSE varchar(40), EML_PLZ char(5),"
                            " EML_ORT varchar(25), EML_EMAIL varchar(50))");
}

TEST_F(PrintProgramsTest, AnimalsAndPrizesPerJudge) {
  Animals(1, 60, "1 010 020 030");
  Animals(61, 80, "2 010 040 050");
  // Cages 81 and 82 lie in no judge's range and feed the line with id 0.
  Animals(81, 82, "1 010 020 030");
  Animals(91, 100, "1 010 020 030");
  Judge(1, "Adler", "Anton");
  Judge(2, "Berg", "Berta");
  Assign(1, "Adler Anton", 1, 80);
  Assign(2, "Berg Berta", 91, 100);
  Rebuild();
  Run("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ANZAHL, PRP_BEZ) values ('1-01', 1, 4, 'E')");
  // A prize line with count 0 and no name: it adds nothing to the sum and must not appear among
  // the names, so Adler shows "4 E, 12 Z, ".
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
  // Ranges, judges and prizes are still there, but without animals the report has nothing to
  // print: it shows the message and returns false.
  Run("delete from AUSPOS");
  driver.ExpectMessage("keine Daten vorhanden");
  EXPECT_FALSE(counts.Ausgeben(settings, rpt::TReportOutput::kPreview));
}

// A breed judged in both departments: each of its lines shows the department of its animals,
// also where the youth cages follow the seniors' directly.
TEST_F(PrintProgramsTest, AnimalsPerJudgeShowEachBreedLineWithItsOwnDepartment) {
  Animals(1, 10, "1 010 020 030");
  Animals(11, 15, "2 010 020 030");
  Animals(16, 20, "1 010 040 050");
  // Same breed and department as cages 11 to 15, but after another breed in cage order. It gets a
  // line of its own with 3 animals instead of being added to the earlier 5.
  Animals(21, 23, "2 010 020 031");
  Judge(1, "Adler", "Anton");
  Assign(1, "Adler Anton", 1, 23);
  Rebuild();
  ASSERT_TRUE(counts.Ausgeben(TJudgePrintSettings{}, rpt::TReportOutput::kPreview));
  const auto texts = PageTexts(0);
  // Four lines in cage order, 10 + 5 + 5 + 3 = 23 animals. A change of department inside one
  // breed, between cages 10 and 11, starts a new line just as a change of breed does.
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 6, texts.end()),
            (std::vector<std::string>{"1", "Adler Anton", "10", "1", "Rasse020", "5", "2", "Rasse020", "5", "1",
                                      "Rasse040", "3", "2", "Rasse020", "23", "0", "0%"}));
}

// Opened in binary so that the line ends \r\n and the single-byte umlauts are compared as they
// stand in the file. A file that cannot be opened gives an empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST_F(PrintProgramsTest, DirectoryAndItsFile) {
  Animals(1, 30, "1 010 020 030");
  // This address contains a semicolon, the separator of the exported file, so that field has to be
  // put in quotes there. On the page it is printed without them.
  Folder().Execute(kw::kAliasJudges,
                   "insert into PREISRICHTER (PRR_ID, PRR_LVNR, PRR_NAME, PRR_VORNAME, PRR_STRASSE, PRR_PLZ, PRR_ORT,"
                   " PRR_TELEFON, PRR_HANDY, PRR_EMAIL, PRR_PV) values (1, 0, 'Zöller', 'Anton', 'Weg 1; Hof', '11111',"
                   " 'Aheim', '', '0170 1', 'a@x.de', 'Saar')");
  Folder().Execute(kw::kAliasJudges,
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
  // Sorted by surname. The umlaut is one byte, \xF6, in the file, while the page texts carry it as
  // in this source. Without with_phone_mail the telephone column stays empty, yet the mail address
  // is written. Fritz, who has no register entry, is missing here but numbered on the page.
  EXPECT_EQ(FileBytes(file), "Berta;Berg;Gasse 2;22222;Bdorf;;;Baden;\r\n"
                             "Anton;Z\xF6ller;\"Weg 1; Hof\";11111;Aheim;;a@x.de;Saar;\r\n");
  auto texts = PageTexts(0);
  EXPECT_EQ(texts, (std::vector<std::string>{"Preisrichter-Verzeichnis", "1", "Berg Berta Gasse 2,  22222 Bdorf", "2",
                                             "Fehlt Fritz", "3", "Zöller Anton Weg 1; Hof,  11111 Aheim"}));

  settings.with_phone_mail = true;
  settings.by_animal_count = true;
  settings.with_blocks = true;
  ASSERT_TRUE(directory.Ausgeben(settings, rpt::TReportOutput::kPreview));
  // Sorted by number of animals, ascending: Fritz 5 (page only), Zöller 5 + 5 = 10, Berg 15.
  // Zöller has no PRR_TELEFON, so his PRR_HANDY is used; Berg has both and the first is taken. The
  // number is followed by a blank.
  EXPECT_EQ(FileBytes(file), "Anton;Z\xF6ller;\"Weg 1; Hof\";11111;Aheim;0170 1 ;a@x.de;Saar;\r\n"
                             "Berta;Berg;Gasse 2;22222;Bdorf;0221 2 ;;Baden;\r\n");
  texts = PageTexts(0);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Preisrichter-Verzeichnis", "lfd.Nr.", "Tierzahl", "1", "Fehlt Fritz", "5", "6 - 10; ", "2",
                       "Zöller Anton Weg 1; Hof,  11111 Aheim, Tel: 0170 1 , EMail: a@x.de", "10", "1 - 5; 11 - 15; ",
                       "3", "Berg Berta Gasse 2,  22222 Bdorf, Tel: 0221 2 , EMail: ", "15", "16 - 30; "}));

  // A file that cannot be written: a message, and the older file stays.
  const std::string before = FileBytes(file);
  // A folder under the name with ".neu" is enough to make the export fail, so the new content goes
  // through that name and the finished file is not opened for writing first.
  std::filesystem::create_directory(file + ".neu");
  driver.ExpectMessage("Die Datei " + file + " konnte nicht geschrieben werden");
  directory.Ausgeben(settings, rpt::TReportOutput::kPreview);
  std::filesystem::remove(file + ".neu");
  EXPECT_EQ(FileBytes(file), before);
}

TEST_F(PrintProgramsTest, TextBlockEditorKeepsItsTwoFiles) {
  In(text_blocks, [&] {
    // substr counts bytes: the expected text has 27 characters, but "ü" takes two bytes in UTF-8,
    // which makes 28. The second text is plain ASCII, 48 characters and 48 bytes.
    EXPECT_EQ(text_blocks.RichEdit1.Text().substr(0, 28), "Wir danken Ihnen für Ihre f");
    EXPECT_EQ(text_blocks.RichEdit2.Text().substr(0, 48), "Textbaustein nach Andruck der zugeteilten Rassen");
    // Leaving the second editor writes the second file only.
    driver.Type(text_blocks.RichEdit2, "Nachher");
    // Deleted while the focus is in the second editor. Typing into the first one then leaves the
    // second, which must write file 2 and must not bring file 1 back.
    std::filesystem::remove(JudgeLetterTextPath(1));
    driver.Type(text_blocks.RichEdit1, "Vorher");
    EXPECT_TRUE(std::filesystem::exists(JudgeLetterTextPath(2)));
    EXPECT_FALSE(std::filesystem::exists(JudgeLetterTextPath(1)));
    // "Schrift ändern": the chosen font for the selection, and the file written.
    driver.OnDialog("FontDialog1", [](ui::TCommonDialog& dialog) {
      static_cast<ui::TFontDialog&>(dialog).Font.Size = 20;
      return true;
    });
    // The font is applied to the selection, so there has to be one before the button is clicked.
    text_blocks.RichEdit1.SelectAll();
    driver.Click(text_blocks.BtnSchrift1);
    EXPECT_EQ(text_blocks.RichEdit1.SelAttributes().Size, 20);
    EXPECT_TRUE(std::filesystem::exists(JudgeLetterTextPath(1)));
    driver.Click(text_blocks.BtnSpeichernEnde);
  });
  // The form object survives closing. Clearing both editors makes sure that the texts found on
  // reopening were read from the files and are not left over from before.
  text_blocks.RichEdit1.SetText("");
  text_blocks.RichEdit2.SetText("");
  In(text_blocks, [&] {
    EXPECT_EQ(text_blocks.RichEdit1.Text(), "Vorher");
    EXPECT_EQ(text_blocks.RichEdit2.Text(), "Nachher");
    driver.Click(text_blocks.BtnSpeichernEnde);
  });
}

TEST_F(PrintProgramsTest, ATextBlockThatCannotBeReadOrWrittenIsSaidAndKeepsTheEditorOpen) {
  // A folder in the first block's place: read, then written.
  std::filesystem::create_directories(JudgeLetterTextPath(1));
  const auto expect_note = [&](const std::string& first_line) {
    // The handler runs later, when the window appears, so it takes first_line by value: the
    // reference parameter may be gone by then. Enter closes the note so that the interrupted
    // action can go on.
    driver.ExpectWindow("TFNR", [this, first_line](ui::TForm&) {
      ASSERT_FALSE(NoteLines().empty());
      EXPECT_EQ(NoteLines().front(), first_line);
      driver.Enter(box);
    });
  };
  // Registered before In, because the block is read while the editor opens.
  expect_note("der Textbaustein konnte nicht gelesen werden:");
  In(text_blocks, [&] {
    expect_note("der Textbaustein wurde nicht gespeichert:");
    driver.Click(text_blocks.BtnSpeichernEnde);
    // The failed save must not close the form, or the text typed into it would be lost. Once the
    // folder is gone the same button saves and closes.
    EXPECT_TRUE(text_blocks.Showing());
    std::filesystem::remove_all(JudgeLetterTextPath(1));
    driver.Click(text_blocks.BtnSpeichernEnde);
  });
  EXPECT_TRUE(std::filesystem::is_regular_file(JudgeLetterTextPath(1)));
  EXPECT_TRUE(std::filesystem::is_regular_file(JudgeLetterTextPath(2)));
}

TEST_F(PrintProgramsTest, LetterTellsEachJudgeHisBreedsBetweenTheTextBlocks) {
  // The letter prints its place and the current date in one line, which is compared literally
  // below, so the clock is fixed.
  rtl::SetClockForTests(rtl::EncodeDate(2026, 11, 3));
  Animals(1, 3, "1 010 020 030");
  Animals(4, 5, "1 010 020 031");
  Animals(6, 6, "1 010 040 050");
  // The same breed and colour as Adler's first cages but in Berg's range; it must not be added to
  // her counts. His page shows these 4.
  Animals(7, 10, "1 010 020 030");
  Folder().Execute(kw::kAliasJudges,
                   "insert into PREISRICHTER (PRR_ID, PRR_LVNR, PRR_ANREDE, PRR_TITEL, PRR_NAME, PRR_VORNAME, PRR_STRASSE,"
                   " PRR_PLZ, PRR_ORT, PRR_LAND) values (1, 0, 'Frau', 'Dr.', 'Adler', 'Anna', 'Amselweg 2', '12345',"
                   " 'Vogelsang', '')");
  // This judge has no address columns at all, and his letter must still be printed.
  Folder().Execute(kw::kAliasJudges,
                   "insert into PREISRICHTER (PRR_ID, PRR_LVNR, PRR_ANREDE, PRR_TITEL, PRR_NAME, PRR_VORNAME) values"
                   " (2, 0, 'Herr', 'von', 'Berg', 'Bodo')");
  Assign(1, "Adler Anna", 1, 6);
  Assign(2, "Berg Bodo", 7, 10);
  Rebuild();
  // No AUS_ABSENDER is given, so the sender line is put together from name, street and place. The
  // empty AUS_EMAIL must suppress the "E-Mail:" label as well.
  Run("insert into AUSSTELLUNG (AUS_NAME, AUS_VORNAME, AUS_STRASSE, AUS_PLZ, AUS_ORT, AUS_EMAIL, AUS_BRIEFKOPF)"
      " values ('Kontakt', 'Karl', 'Hauptstr. 1', '54321', 'Schauort', '', 'Kleintierzuchtverein Schauort')");
  TJudgePrintSettings settings;
  settings.subject = "Ihr Bewertungsauftrag";
  // Without text blocks: the note and no letter.
  ExpectNote({"bitte die Textbausteine für die PR-Benachrichtigung erstellen"});
  EXPECT_FALSE(judge_letter.Ausgeben(settings, rpt::TReportOutput::kPreview));
  EXPECT_TRUE(host.Calls().empty());
  SaveTextBlocks();
  ASSERT_TRUE(judge_letter.Ausgeben(settings, rpt::TReportOutput::kPreview));
  ASSERT_EQ(host.Pages().size(), 2u);
  auto texts = PageTexts(0);
  for (const char* text : {"Karl Kontakt, Hauptstr. 1, 54321 Schauort", "Dr. Anna Adler", "Amselweg 2", "12345",
                           "Vogelsang", "Schauort, 03.11.2026", "Ihr Bewertungsauftrag", "Sehr geehrte Frau Dr. Adler,"})
    EXPECT_TRUE(Has(texts, text)) << text;
  EXPECT_FALSE(Has(texts, "E-Mail:"));
  // The counts between the two text blocks.
  const auto at = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text) - texts.begin(); };
  const auto first_block = at("weiterer Text ist möglich");
  const auto second_block = at("Textbaustein nach Andruck der zugeteilten Rassen");
  ASSERT_LT(second_block, static_cast<long>(texts.size()));
  EXPECT_EQ(std::vector<std::string>(texts.begin() + first_block + 1, texts.begin() + second_block),
            (std::vector<std::string>{"3", "Rasse020  Farbe030", "2", "Rasse020  Farbe031", "5", "Rasse020  gesamt", "1",
                                      "Rasse040  Farbe050", "1", "Rasse040  gesamt", "6", "gesamter Bewertungsauftrag"}));
  EXPECT_TRUE(Has(texts, "Mit freundlichen Grüßen"));
  texts = PageTexts(1);
  // The title "von" goes between first name and surname, whereas "Dr." stands before the first
  // name in Adler's address. In the salutation both come directly before the surname.
  EXPECT_TRUE(Has(texts, "Bodo von Berg"));
  EXPECT_TRUE(Has(texts, "Sehr geehrter Herr von Berg,"));
  EXPECT_TRUE(Has(texts, "4"));

  // The sender line of AUS_ABSENDER, "E-Mail:" with an address, "Hallo"; a damaged text block, logo
  // and signature leave the letter without them.
  Run("update AUSSTELLUNG set AUS_ABSENDER = 'KTZV Schauort, Postfach 1', AUS_EMAIL = 'info@ktzv.de'");
  // RTF with unclosed braces. The first block cannot be used, but the letter is printed and the
  // second block is still on it.
  std::ofstream(JudgeLetterTextPath(1), std::ios::binary | std::ios::trunc) << "{\\rtf1 {\\b kaputt";
  // Plain text in place of the logo, while the signature below is a real JPEG. One picture on the
  // page shows that the unreadable logo was skipped without taking the signature along.
  std::ofstream(JudgeLetterLogoPath(), std::ios::binary) << "kein Bild";
  std::ofstream(SignaturePath(), std::ios::binary) << rpt::testing::MakeJpeg(40, 12);
  settings.salutation = TSalutationKind::kHallo;
  settings.name_from = "Adler";
  // "Adler Anna" lies between "Adler" and "Adlerz" because a blank sorts before "z". Berg is
  // outside, so one page is left.
  settings.name_to = "Adlerz";
  ASSERT_TRUE(judge_letter.Ausgeben(settings, rpt::TReportOutput::kPreview));
  ASSERT_EQ(host.Pages().size(), 1u);
  texts = PageTexts(0);
  for (const char* text : {"KTZV Schauort, Postfach 1", "E-Mail:", "info@ktzv.de", "Hallo Anna,",
                           "Textbaustein nach Andruck der zugeteilten Rassen"})
    EXPECT_TRUE(Has(texts, text)) << text;
  int pictures = 0;
  for (const rpt::TPageItem& item : host.Pages()[0].items) pictures += std::holds_alternative<rpt::TImageItem>(item);
  EXPECT_EQ(pictures, 1);  // the signature
  // No committed judge in the range.
  settings.name_from = "X";
  settings.name_to = "Y";
  driver.ExpectMessage("der ausgewählte Preisrichter wurde nicht verpflichtet, bitte Status prüfen");
  EXPECT_FALSE(judge_letter.Ausgeben(settings, rpt::TReportOutput::kPreview));
  // Gives the clock back, since the fixed time would otherwise still hold for tests that run later
  // in the same process.
  rtl::ResetClockForTests();
}

TEST_F(PrintProgramsTest, PrizeSheetListsEachJudgesPrizes) {
  Animals(1, 10, "1 010 020 030");
  Animals(11, 12, "1 010 020 031");
  Animals(21, 22, "1 010 020 030");
  Judge(1, "Adler", "Anton");
  Judge(2, "Berg", "Berta");
  Assign(1, "Adler Anton", 1, 12);
  Assign(2, "Berg Berta", 21, 22);
  Rebuild();
  // No prize lines: the three-line note.
  ExpectNote({"Den ausgewählten Preisrichtern wurden noch keine Preise zugeteilt", "Bitte im Menü Preisrichter die Funktion",
              "\"Preise für alle PR vorbelegen\" aufrufen"});
  EXPECT_FALSE(prize_sheet.Ausgeben(TJudgePrintSettings{}, rpt::TReportOutput::kPreview));
  // Covers the forms of the number column: 101 to 103 prints "101", "bis", "103"; equal bounds
  // print 55 once without "bis"; 0 prints no number. The line with count 0 is left out altogether.
  for (const char* row : {"('1-01', 1, 3, 'Z', 101, 103, 'Zuschlag')", "('1-02', 1, 1, 'SE', 55, 55, 'Siegerehrenpreis')",
                          "('1-03', 1, 2, 'E', 0, 0, 'Ehrenpreis')", "('1-04', 1, 0, '', 0, 0, '')",
                          "('2-01', 2, 1, 'E', 0, 0, 'Ehrenpreis')"})
    Run(std::string("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ANZAHL, PRP_BEZ, PRP_PREISNR, PRP_PREISNRBIS, PRP_TEXT)"
                    " values ") + row);
  // Takes away Berg's breeds but leaves his prize line. His sheet must still come, with 0 animals
  // and no breed text.
  Run("delete from PRBRASSEN where PRB_PRID = 2");
  ASSERT_TRUE(prize_sheet.Ausgeben(TJudgePrintSettings{}, rpt::TReportOutput::kPreview));
  ASSERT_EQ(host.Pages().size(), 2u);
  EXPECT_EQ(PageTexts(0), (std::vector<std::string>{
                              "Preisrichter: ", "Adler Anton", "Sie bewerten folgende Rassen/Farben: insgesamt", "12",
                              "Tiere.", "Rasse020 Farbe030 (10), Rasse020 Farbe031 (2), ", "Anzahl", "Preis",
                              "Preis-Nr.", "Erklärung", "3", "Z", "101", "bis", "103", "Zuschlag", "1", "SE", "55",
                              "Siegerehrenpreis", "2", "E", "Ehrenpreis"}));
  EXPECT_EQ(PageTexts(1), (std::vector<std::string>{"Preisrichter: ", "Berg Berta",
                                                    "Sie bewerten folgende Rassen/Farben: insgesamt", "0", "Tiere.",
                                                    "Anzahl", "Preis", "Preis-Nr.", "Erklärung", "1", "E", "Ehrenpreis"}));
}

TEST_F(PrintProgramsTest, DistributionListGivesEveryPrizeASlot) {
  Animals(1, 10, "1 010 020 030");
  Judge(1, "Adler", "Anton");
  Judge(2, "Berg", "Berta");
  Assign(1, "Adler Anton", 1, 5);
  Assign(2, "Berg Berta", 6, 10);
  Rebuild();
  // PRP_PREISNRBIS is 0 throughout, so the report has to number the units from the start number
  // and the count: 2 VPR from 11 give "VPR 11" and "VPR 12". A start of 0 stands for no number and
  // prints just the name and a blank.
  const auto line = [&](const std::string& id, int judge, int count, const std::string& bez, int from) {
    Run("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ANZAHL, PRP_BEZ, PRP_PREISNR, PRP_PREISNRBIS, PRP_TEXT) values ('" +
        id + "', " + std::to_string(judge) + ", " + std::to_string(count) + ", '" + bez + "', " + std::to_string(from) +
        ", 0, 'Text " + bez + "')");
  };
  // The worked example for the first judge; 10 + 5 general units and 60 detail units for the second.
  line("1-01", 1, 2, "VPR", 11);
  line("1-02", 1, 3, "E", 21);
  line("1-03", 1, 2, "SE", 0);
  line("1-04", 1, 4, "Z", 301);
  line("2-01", 2, 10, "SP", 1);
  line("2-02", 2, 5, "BP", 51);
  line("2-03", 2, 60, "E", 101);
  TJudgePrintSettings settings;
  ASSERT_TRUE(distribution_list.Ausgeben(settings, rpt::TReportOutput::kPreview));
  // Adler: one page; Berg: GP 1-12, then GP 13-15 with the detail block, then the further page.
  ASSERT_EQ(host.Pages().size(), 4u);
  auto texts = PageTexts(0);
  for (const char* text : {"Adler Anton", "VPR 11", "VPR 12", "E 21", "E 23", "SE ", "Z 301", "Z 304",
                           "Es dürfen nur Preise der AL zurückgegeben werden!"})
    EXPECT_TRUE(Has(texts, text)) << text;
  // Prizes without a number still take one slot per unit, so 2 SE give two equal texts.
  EXPECT_EQ(Count(texts, "SE "), 2);
  std::string all;
  for (std::size_t page = 1; page < 4; ++page)
    for (const std::string& text : PageTexts(page)) all += text + "|";
  for (int number = 51; number <= 55; ++number) EXPECT_NE(all.find("|BP " + std::to_string(number) + "|"), std::string::npos);
  for (int number = 101; number <= 160; ++number) {
    const std::string text = "|E " + std::to_string(number) + "|";
    const auto at = all.find(text);
    EXPECT_NE(at, std::string::npos) << number;
    // The second search starts one character after the first hit, not after its end, because two
    // neighbouring texts share a separator. If the first search failed, npos + 1 wraps to 0 and
    // the search finds nothing again.
    EXPECT_EQ(all.find(text, at + 1), std::string::npos) << number;
  }
  // Berg's 15 general units fill slots in line order: 10 SP and BP 51 and 52 make up the first
  // twelve, so BP 53 to 55 move to the next page, where the E prizes begin.
  EXPECT_TRUE(Has(PageTexts(1), "BP 52"));
  EXPECT_TRUE(Has(PageTexts(2), "BP 53"));
  EXPECT_TRUE(Has(PageTexts(2), "E 101"));
  EXPECT_TRUE(Has(PageTexts(2), "BP 55"));
  EXPECT_TRUE(Has(PageTexts(3), "E 160"));

  // The variant: its own E and Z blocks, continued on further pages like the main list: Adler one
  // page, Berg six (his 60 E prizes ten a page), each naming him; none committed in the range: the
  // message.
  ASSERT_TRUE(distribution_variant.Ausgeben(settings, rpt::TReportOutput::kPreview));
  ASSERT_EQ(host.Pages().size(), 7u);
  texts = PageTexts(0);
  for (const char* text : {"VPR 11", "Text VPR", "E 21", "Z 304", "Rasse020 Farbe030 (5)", "gestiftete Preise", "SE ",
                           "Text SE"})
    EXPECT_TRUE(Has(texts, text)) << text;
  all.clear();
  for (std::size_t page = 1; page < 7; ++page) {
    EXPECT_TRUE(Has(PageTexts(page), "Berg Berta")) << page;
    for (const std::string& text : PageTexts(page)) all += text + "|";
  }
  // The lambda is called on the spot and returns the 75 expected prizes: 10 SP, 5 BP and 60 E. The
  // loop keeps the returned vector alive until it ends. Each prize must occur exactly once over
  // Berg's six pages.
  for (const std::string& prize : [] {
         std::vector<std::string> prizes;
         for (int number = 1; number <= 10; ++number) prizes.push_back("SP " + std::to_string(number));
         for (int number = 51; number <= 55; ++number) prizes.push_back("BP " + std::to_string(number));
         for (int number = 101; number <= 160; ++number) prizes.push_back("E " + std::to_string(number));
         return prizes;
       }()) {
    const auto at = all.find("|" + prize + "|");
    EXPECT_NE(at, std::string::npos) << prize;
    EXPECT_EQ(all.find("|" + prize + "|", at + 1), std::string::npos) << prize;
  }
  settings.name_from = "X";
  settings.name_to = "Y";
  driver.ExpectMessage("der ausgewählte Preisrichter wurde nicht verpflichtet, bitte Status prüfen");
  EXPECT_FALSE(distribution_list.Ausgeben(settings, rpt::TReportOutput::kPreview));
}

// A further page prints only the blocks it fills: no empty general block, and the second general
// block only when its slot 13 is needed, as on the first page.
TEST_F(PrintProgramsTest, DistributionListsFurtherPagesHoldOnlyTheirFilledBlocks) {
  Animals(1, 10, "1 010 020 030");
  Judge(1, "Adler", "Anton");
  Assign(1, "Adler Anton", 1, 10);
  Rebuild();
  // Replaces all prize lines and prints at once, so host holds the pages of the latest call.
  // Numbers start at 1 for each line. The id is built as '1-0' plus one digit, which suits up to
  // nine lines.
  const auto lines = [&](std::initializer_list<std::pair<int, const char*>> counts) {
    Run("delete from PRPREISE");
    int id = 0;
    for (const auto& [count, bez] : counts)
      Run("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ANZAHL, PRP_BEZ, PRP_PREISNR, PRP_PREISNRBIS, PRP_TEXT) values "
          "('1-0" + std::to_string(++id) + "', 1, " + std::to_string(count) + ", '" + bez + "', 1, 0, 'Text')");
    ASSERT_TRUE(distribution_list.Ausgeben(TJudgePrintSettings{}, rpt::TReportOutput::kPreview));
  };
  // Two general slots and 60 detail units: the further page holds the detail slots 52 to 60.
  lines({{2, "VPR"}, {60, "E"}});
  ASSERT_EQ(host.Pages().size(), 2u);
  // A general block prints "BR-Nr." twice, so 2 means one such block and 0 on the next page means
  // none.
  EXPECT_EQ(Count(PageTexts(0), "BR-Nr."), 2);
  EXPECT_TRUE(Has(PageTexts(1), "E 60"));
  EXPECT_EQ(Count(PageTexts(1), "BR-Nr."), 0);
  EXPECT_EQ(Count(PageTexts(1), "Preis / Nr."), 3);  // the detail block's three columns
  // 30 general units: GP 1-12, GP 13-24 with the (empty) detail block, then GP 25-30 alone.
  lines({{30, "GP"}});
  ASSERT_EQ(host.Pages().size(), 3u);
  EXPECT_TRUE(Has(PageTexts(2), "GP 30"));
  // Six units are left after 12 + 12, which one general block holds. Its two columns account for
  // both "Preis / Nr." texts; a detail block would add three more.
  EXPECT_EQ(Count(PageTexts(2), "BR-Nr."), 2);
  EXPECT_EQ(Count(PageTexts(2), "Preis / Nr."), 2);
}

TEST_F(PrintProgramsTest, SpecialShowListsShowOnlyClubsHoldingAShow) {
  // Clears the clubs and shows already in the tables, so that the full page comparisons below see
  // these rows alone.
  Folder().Execute(kw::kAliasJudges, "delete from SONDERVEREIN");
  Run("delete from SONDERSCHAUEN");
  // Entered in an order that is not by number. Club 20 gets no show later on, so Arndt must be
  // missing from both lists although her key 'A00001' sorts first.
  for (const char* club : {"(30, 'B00001', 'Bernd', 'Bauer', 'Weg 3', '33333', 'Cdorf')",
                           "(10, 'C00001', 'Clara', 'Christ', 'Weg 1', '11111', 'Adorf')",
                           "(20, 'A00001', 'Anna', 'Arndt', 'Weg 2', '22222', 'Bdorf')"})
    Folder().Execute(kw::kAliasJudges, std::string("insert into SONDERVEREIN (SOV_ID, SOV_PRIMAERRASSE, SOV_VORNAME, SOV_NAME,"
                                         " SOV_STRASSE, SOV_PLZ, SOV_ORT) values ") + club);
  TJudgePrintSettings settings;
  // Clubs, but no special show: each list's message.
  driver.ExpectMessage("keine Daten vorhanden");
  EXPECT_FALSE(special_shows.Ausgeben(settings, rpt::TReportOutput::kPreview));
  // The two lists report the same situation with different messages, so the expectation is set
  // anew for each.
  driver.ExpectMessage("Es wurde noch keine Sonderschau angemeldet");
  EXPECT_FALSE(special_shows_2.Ausgeben(settings, rpt::TReportOutput::kPreview));
  Run("insert into SONDERSCHAUEN (HSS_SOVID, HSS_SCHAUART, HSS_VEREINNAME) values (10, 'Hauptsonderschau', 'SV Cochin')");
  Run("insert into SONDERSCHAUEN (HSS_SOVID, HSS_SCHAUART, HSS_VEREINNAME) values (30, 'Sonderschau', 'SV Brahma')");
  ASSERT_TRUE(special_shows.Ausgeben(settings, rpt::TReportOutput::kPreview));
  // Brahma comes before Cochin although Cochin's show was inserted first and has the lower club
  // number.
  EXPECT_EQ(PageTexts(0), (std::vector<std::string>{"Sonderschau", "SV Brahma", "Hauptsonderschau", "SV Cochin"}));
  settings.with_address = true;
  ASSERT_TRUE(special_shows_2.Ausgeben(settings, rpt::TReportOutput::kPreview));
  // The second list shortens the kind of show to "SS" or "HSS" and, with with_address, adds the
  // club's contact from SONDERVEREIN.
  EXPECT_EQ(PageTexts(0), (std::vector<std::string>{"Sonder- und Hauptsonderschauen ", "SV Brahma", "SS",
                                                    "Bernd Bauer Weg 3", "33333 Cdorf", "SV Cochin", "HSS",
                                                    "Clara Christ Weg 1", "11111 Adorf"}));
  // Sorting by number turns the order round, 10 before 30, and with_club_number prints that number
  // as the last text of each entry.
  settings.by_club_number = true;
  settings.with_club_number = true;
  ASSERT_TRUE(special_shows_2.Ausgeben(settings, rpt::TReportOutput::kPreview));
  EXPECT_EQ(PageTexts(0), (std::vector<std::string>{"Sonder- und Hauptsonderschauen ", "SV Cochin", "HSS",
                                                    "Clara Christ Weg 1", "11111 Adorf", "10", "SV Brahma", "SS",
                                                    "Bernd Bauer Weg 3", "33333 Cdorf", "30"}));
}

}  // namespace
}  // namespace kw

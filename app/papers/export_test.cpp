/*
 * Clicks through the export form against a small show in the test database and compares the files
 * it writes byte for byte; the line checks and the export class are also called directly. SetUp
 * puts the same rows in place for each test, with the maker mode off, and a test changes rows or
 * the mode before it shows the form through In, because the form reads the mode when it is shown.
 * The rows are chosen for their edge cases: a country and a club without a row, a name that needs
 * quoting, and an animal without its exhibitor.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/aliases.h"
#include "app/papers/export_csv.h"
#include "app/papers/export_filter.h"
#include "app/papers/export_window.h"
#include "app/papers/sales_test_support.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/paths.h"

namespace kw {
namespace {

// Binary mode keeps the CRLF line ends as they stand in the file; a missing file gives an empty
// text.
std::string FileBytes(const char* name) {
  std::ifstream in(rtl::MapPath(std::string(kExportFolder) + "\\" + name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ExportTest : public kwtest::TSalesSuite {
 protected:
  void SetUp() override {
    TSalesSuite::SetUp();
    Run("delete from AUSMSTR");
    Run("delete from VEREINE");
    // With the mode on, the untouched where line would stop the exhibitor export with a note, so
    // the plain tests need it off.
    Run("update KONDA1 set POSERFKEY1 = 'N'");
    Exhibitor({12, "Weiß", "Jürgen", "B", "DE89370400440532013000"});
    Exhibitor({3, "Dupont", "Zoë", "B", "AT611904300234573201"});
    // The semicolon and the quotes force quoting in the file: the whole field is wrapped in quotes
    // and each inner quote is doubled. The empty IBAN must stay an empty field.
    Exhibitor({7, "Semi;Colon", "\"Q\"", "S", ""});
    Run("update AUSKOPF set PLZ = '35390', LAND = 'D', VER_NR = 4711, ORT = 'Gießen' where AUSNR = 12");
    Run("update AUSKOPF set PLZ = '10115', LAND = 'XX', VER_NR = 1 where AUSNR = 3");
    // The postcodes 10115, 35390 and 99999 put the exhibitors in the order 3, 12, 7, which differs
    // from their number order 3, 7, 12, so a file sorted by the wrong column shows.
    Run("update AUSKOPF set PLZ = '99999', LAND = '' where AUSNR = 7");
    Run("insert into VEREINE (VER_NR, VER_NAME) values (4711, 'KTZV Gießen')");
    Run("insert into AUSMSTR (AUSNR, POSNR, ART, AMRASSETEXT, AMFARBETEXT) values (12, 1, 'VM', 'Wyandotten', 'weiß')");
    // Two entries of the same kind for one exhibitor, so that the championship export has to
    // repeat his line.
    Run("insert into AUSMSTR (AUSNR, POSNR, ART, AMRASSETEXT, AMFARBETEXT) values (12, 2, 'VM', 'Amrock', 'gesperbert')");
    // The country table of the address book: "D" is known, "XX" not.
    Folder().Execute(kw::kAliasAddresses, "delete from LAND where LAN_KUERZEL = 'D'");
    // The row of the same key is deleted just before, so that "D" is there exactly once.
    Folder().Execute(kw::kAliasAddresses, "insert into LAND (LAN_KUERZEL, LAN_NAME) values ('D', 'Deutschland')");
    Animal(12, 1, 20, "1", "Wyandotten", "weiß", 25, 95, "SG");
    Animal(3, 1, 10, "S", "Amrock", "gesperbert", 0, 0, " ");
    Animal(99, 1, 30, "3", "Orpington", "gelb", 10, 93, "G");  // no exhibitor row
  }
  // The name is the same for every animal, whatever the entry-form number, which shows where the
  // animal file takes it from: animal 3 belongs to Dupont in AUSKOPF, yet its line reads "Weiß
  // Jürgen".
  void Animal(int ausnr, int posnr, int cage, const std::string& sex, const std::string& breed,
              const std::string& colour, int price, int points, const std::string& note) {
    Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_ABT, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, KEY2_GESCHLECHT,\n"
        " RASSETEXT, FARBETEXT, NAME, VORNAME, VK_PREIS, PUNKTE, NOTE, VERKAUFT)\n"
        "values (:a, :p, '1', :k, ' ', :g, :r, :f, 'Weiß', 'Jürgen', :vk, :pu, :n, 'N')",
        {{"a", std::to_string(ausnr)}, {"p", std::to_string(posnr)}, {"k", std::to_string(cage)}, {"g", sex},
         {"r", breed}, {"f", colour}, {"vk", std::to_string(price)}, {"pu", std::to_string(points)}, {"n", note}});
  }
  TFExportieren window{Executor()};
};

TEST_F(ExportTest, ExhibitorFileByteForByte) {
  const std::string land = "Deutschland";
  In(window, [&] {
    for (ui::TCheckBox* b : {&window.CBAukAusNr, &window.CBName, &window.CBLand, &window.CBIBAN, &window.CBVerein})
      b->SetChecked(true);
    // The progress line takes each line as it is written; the screen catches up at every hundredth.
    std::vector<std::string> shown;
    // Records the label each time the form lets messages through. The file has four lines, and
    // only the first of them meets the hundred-line step, so just the heading is seen.
    driver.OnProcessMessages = [&] { shown.push_back(window.LAnzeige.Caption()); };
    driver.Click(window.BtnAuskopf);
    EXPECT_EQ(shown, (std::vector<std::string>{"Melde-Nr;Name;Land;Landname;Bankname;IBAN;BIC;Ver-Nr.;Verein;"}));
    EXPECT_EQ(window.LAnzeige.Caption(), "ExportDatei (Ausstellerdaten.txt) ist im Ordner " +
                                             rtl::MapPath(kExportFolder) + " erstellt");
  });
  // The masked IBAN keeps characters 1 to 3 and 19 to 22: the German one ends in 3000, while the
  // Austrian one has only 20 characters and ends in 01. "XX" has no country name and club 1 no
  // club name, so these fields are empty but the line keeps its number of columns.
  const std::string expected =
      "Melde-Nr;Name;Land;Landname;Bankname;IBAN;BIC;Ver-Nr.;Verein;\r\n"
      "3;Dupont Zoë;XX;;;AT6XXXXXXXXXXXXXXX01;;1;;\r\n"
      "12;Weiß Jürgen;D;" + land + ";;DE8XXXXXXXXXXXXXXX3000;;4711;KTZV Gießen;\r\n"
      "7;\"Semi;Colon \"\"Q\"\"\";;;;;;0;;\r\n";
  // The expected text is UTF-8 here and the file is cp1252, so it is converted before the bytes
  // are compared.
  EXPECT_EQ(FileBytes(kExhibitorFile), rtl::Utf8ToCp1252(expected));
  // Only the two first boxes, the IBAN in clear, and a championship kind.
  TCsvExport csv(Executor());
  TExhibitorExport o;
  o.ausnr = o.name = true;
  // 32 bytes are the heading (16) and the first line (16), the "ë" counting as two bytes in UTF-8.
  EXPECT_EQ(csv.ExhibitorText(o).substr(0, 32), "Melde-Nr;Name;\r\n3;Dupont Zoë;\r\n");
  o.bank = o.bank_clear = true;
  // A kind adds the column Meisterschaft and gives one line per entry; exhibitors 3 and 7 have no
  // entry and drop out.
  o.championship = "VM";
  EXPECT_EQ(csv.ExhibitorText(o),
            "Melde-Nr;Name;Bankname;IBAN;BIC;Meisterschaft;\r\n"
            "12;Weiß Jürgen;;DE89370400440532013000;;Wyandotten weiß;\r\n"
            "12;Weiß Jürgen;;DE89370400440532013000;;Amrock gesperbert;\r\n");
  // A kind nobody entered is no error: the heading stands alone.
  o.championship = "XY";
  EXPECT_EQ(csv.ExhibitorText(o), "Melde-Nr;Name;Bankname;IBAN;BIC;Meisterschaft;\r\n");
}

TEST_F(ExportTest, AnimalFileByteForByteAndTheSameTwice) {
  In(window, [&] {
    for (ui::TCheckBox* b : {&window.CBAbt, &window.CBAusnr, &window.CBKaefigNr, &window.CBAupName, &window.CBAdresse,
                             &window.CBGeschlecht, &window.CBRasseFarbe, &window.CBVkPreis, &window.CBPunkte,
                             &window.CBNote})
      b->SetChecked(true);
    driver.Click(window.BtnPositionen);
    const std::string first = FileBytes(kAnimalFile);
    // The second export has to replace the file; appended lines would make it differ from the
    // first.
    driver.Click(window.BtnPositionen);
    EXPECT_EQ(FileBytes(kAnimalFile), first);
  });
  // By cage 10, 20, 30. The sex codes become texts ("1" gives "1,0 jung 1", "3" gives "0,1 jung
  // 3", "S" gives "Stamm S") and prices get two decimals after a comma. Number 99 has no exhibitor
  // row, so its address fields are empty while its name is still filled.
  const std::string expected =
      "Abt.;Melde-Nr.;Geschlecht;Rasse;Farbe;Käfig-Nr;Aussteller;Straße;PLZ;Ort;Vk-Preis;Punkte;Note;\r\n"
      "1;3;Stamm S;Amrock;gesperbert;10;Weiß Jürgen;;10115;;0,00;0; ;\r\n"
      "1;12;1,0 jung 1;Wyandotten;weiß;20;Weiß Jürgen;;35390;Gießen;25,00;95;SG;\r\n"
      "1;99;0,1 jung 3;Orpington;gelb;30;Weiß Jürgen;;;;10,00;93;G;\r\n";
  EXPECT_EQ(FileBytes(kAnimalFile), rtl::Utf8ToCp1252(expected));
}

TEST_F(ExportTest, TheSortBoxesOrderTheAnimalFile) {
  // Now the cages are 20 for number 12, 30 for 99 and 40 for 3, and 12 alone is in department 2.
  // By cage this gives 12 99 3; by department and cage 99 and 3 come first, then 12.
  Run("update AUSPOS set KEY3_KAEFIGNR = 40 where KEY1_AUSNR = 3");
  Run("update AUSPOS set KEY2_ABT = '2' where KEY1_AUSNR = 12");
  struct Case {
    std::vector<ui::TCheckBox*> ticked;
    const char* order;  // the entry-form numbers as the lines follow each other
  };
  const Case cases[] = {
      {{}, "12 99 3"},                                          // none: by cage
      {{&window.CBSAusnr}, "3 12 99"},
      {{&window.CBSAbt, &window.CBSKaefigNr}, "99 3 12"},       // department first, then cage
      {{&window.CBSAbt, &window.CBSAusnr}, "3 99 12"},
  };
  In(window, [&] {
    EXPECT_EQ(window.CBSAusnr.Caption(), "Melde-Nr");
    // With this single column ticked, the text before the first ";" of each line is the entry-form
    // number that is compared below.
    window.CBAusnr.SetChecked(true);
    for (const Case& c : cases) {
      // The form stays open over all cases, so the ticks of the case before are cleared first; a
      // click on a box still ticked would untick it.
      for (ui::TCheckBox* b : {&window.CBSAbt, &window.CBSAusnr, &window.CBSKaefigNr, &window.CBSAupName})
        b->SetChecked(false);
      for (ui::TCheckBox* b : c.ticked) driver.Click(*b);
      driver.Click(window.BtnPositionen);
      std::stringstream lines(FileBytes(kAnimalFile));
      std::string line, order;
      std::getline(lines, line);  // heading
      while (std::getline(lines, line) && !line.empty()) order += (order.empty() ? "" : " ") + line.substr(0, line.find(';'));
      EXPECT_EQ(order, c.order);
    }
  });
}

TEST_F(ExportTest, MakerModeLinesAreOneConditionAndOneOrderList) {
  const std::vector<std::string> columns{"AUSNR", "NAME", "PLZ", "VER_NR"};
  for (const char* ok : {"", "where PLZ > '3'", "WHERE (AUSNR between 1 and 10) or NAME like 'W%'",
                         "where VER_NR in (1, 4711) and not NAME is null", "where NAME = 'O''Neil; --'"})
    EXPECT_EQ(WhereRefusal(ok, columns), std::nullopt) << ok;
  // Each line breaks a different rule: no where, a semicolon, an unknown word, a comment mark, an
  // open bracket, an open quote, an unknown column, a slash.
  for (const char* bad : {"PLZ > '3'", "where PLZ > '3'; delete from AUSKOPF", "where 1=1 union select * from ADRESSE",
                          "where PLZ = '3' -- x", "where (PLZ = '3'", "where PLZ = 'open", "where PASSWORT = 1",
                          "where PLZ /* x */ = 1"})
    EXPECT_NE(WhereRefusal(bad, columns), std::nullopt) << bad;
  EXPECT_EQ(OrderRefusal("order by NAME desc, AUSNR", columns), std::nullopt);
  for (const char* bad : {"order by", "order by NAME,", "order by NAME; drop table AUSKOPF", "order by 1", "sort NAME"})
    EXPECT_NE(OrderRefusal(bad, columns), std::nullopt) << bad;

  Run("update KONDA1 set POSERFKEY1 = 'J'");
  // A file left by an earlier test would spoil the check below that a refused line creates none.
  std::filesystem::remove(rtl::MapPath(std::string(kExportFolder) + "\\" + kExhibitorFile));
  In(window, [&] {
    ASSERT_TRUE(window.EdWhereAUK.Visible());
    window.CBAukAusNr.SetChecked(true);
    // The note is announced before the click, because it appears while the click is still being
    // handled.
    ExpectNote({"Bitte die where-Klausel löschen oder eingeben"});
    driver.Click(window.BtnAuskopf);
    window.EdWhereAUK.SetText("where PLZ > '2'; delete from AUSKOPF");
    ExpectNote({"die Datei Ausstellerdaten.txt wurde nicht erstellt:", "die where-Zeile enthält unzulässige Zeichen"});
    driver.Click(window.BtnAuskopf);
    EXPECT_FALSE(std::filesystem::exists(rtl::MapPath(std::string(kExportFolder) + "\\" + kExhibitorFile)));
    window.EdWhereAUK.SetText("where PLZ > '2'");
    window.EdOrderByAUK.SetText("order by AUSNR desc");
    driver.Click(window.BtnAuskopf);
  });
  // The postcode is compared as text: '10115' is below '2', so number 3 drops out, and the typed
  // order puts 12 before 7.
  EXPECT_EQ(FileBytes(kExhibitorFile), "Melde-Nr;\r\n12;\r\n7;\r\n");
  // All three exhibitors are still there, so the delete typed after the semicolon did not run.
  EXPECT_EQ(Value("select COUNT(*) as N from AUSKOPF"), "3");
}

}  // namespace
}  // namespace kw

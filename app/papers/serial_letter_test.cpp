#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/papers/sales_test_support.h"
#include "app/papers/serial_letter.h"
#include "app/papers/serial_letter_report.h"
#include "app/papers/serial_letter_windows.h"
#include "platform/rtl/paths.h"

namespace kw {
namespace {

TEST(SerialLetterSalutationTest, ChoicesCombine) {
  const TLetterRecipient weber{"Weber", "Walter", "", "", "", ""};
  struct Case {
    TSalutationChoice choice;
    const char* expected;
  } cases[] = {
      {{"Sehr geehrte Damen und Herren,", "Sehr geehrter", false, true, false}, "Sehr geehrter Herr Weber"},
      {{"Sehr geehrte Damen und Herren,", "Lieber", true, true, false}, "Lieber Herr Walter Weber"},
      {{"Liebe Mitglieder,", "Sehr geehrter", true, false, false}, "Liebe Mitglieder,"},
      {{"Liebe Mitglieder,", "Sehr geehrter", false, true, true}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Salutation(c.choice, weber), c.expected);
}

class SerialLetterTest : public kwtest::TSalesSuite {
 protected:
  void SetUp() override {
    TSalesSuite::SetUp();
    Folder().Execute("DBADR", "delete from LAND where LAN_KUERZEL = 'D'");
    Folder().Execute("DBADR", "insert into LAND (LAN_KUERZEL, LAN_NAME) values ('D', 'Deutschland')");
    Folder().Execute("DBPR", "delete from PREISRICHTER");
    Folder().Execute("DBPR",
                     "insert into PREISRICHTER (PRR_ID, PRR_NAME, PRR_VORNAME, PRR_STRASSE, PRR_PLZ, PRR_ORT) "
                     "values (5, 'Weber', 'Walter', 'Richterweg 5', '55555', 'Richtstadt')");
    Folder().Execute("DBPR",
                     "insert into PREISRICHTER (PRR_ID, PRR_NAME, PRR_VORNAME, PRR_STRASSE, PRR_PLZ, PRR_ORT) "
                     "values (6, 'Adler', 'Anton', 'Adlerhorst 1', '66666', 'Hochdorf')");
    Run("delete from PRVORVERPFLICHTET");
    Run("delete from PROHNEAUFTRAG");
    Exhibitor({17, "Weber", "Wilhelm"});
    Exhibitor({3, "Meier", "Maria"});
    Run("update AUSKOPF set LAND = 'D', STRASSE = 'Hofweg 1', PLZ = '12345', ORT = 'Hofheim' where AUSNR = 17");
    Run("update KONDA4 set ABSENDER = 'KTZV Schauort, Hauptstraße 1, 12345 Schauort'");
  }
  // The recipients' name lines and the first page's texts of the preview.
  std::vector<std::string> Letters(TLetterSource source, int number) {
    std::vector<std::string> out;
    const std::size_t before = host.Calls().size();
    report.Vorschau(source, number, [&](const std::string& message) { out.push_back("leer: " + message); });
    if (host.Calls().size() == before) return out;
    for (const std::string& page : PageTexts(host)) out.push_back(page);
    return out;
  }

  rpt::THeadlessReportHost host;
  TFQR_Serienbrief report{Executor()};
};

TEST_F(SerialLetterTest, EachRecipientSource) {
  report.FAnrede = {"Sehr geehrte Damen und Herren,", "Sehr geehrter", false, true, false};
  report.FAbsender = "KTZV Schauort";
  report.FOrt = "Schauort";
  report.FDatum = "12. Juni 2026";
  report.FBrief = rpt::TRichDocument::FromPlainText("wir laden Sie ein.", rpt::TFont{});
  std::vector<std::string> pages = Letters(TLetterSource::kExhibitors, 0);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("Meier Maria"), std::string::npos) << pages[0];  // by entry-form number
  EXPECT_EQ(pages[0].find("Deutschland"), std::string::npos) << pages[0];  // no country, no country line
  EXPECT_NE(pages[1].find("Weber Wilhelm|Hofweg 1|"), std::string::npos) << pages[1];
  EXPECT_NE(pages[1].find("12345 Hofheim|Deutschland"), std::string::npos) << pages[1];
  EXPECT_NE(pages[1].find("Sehr geehrter Herr Weber"), std::string::npos) << pages[1];
  EXPECT_NE(pages[1].find("wir laden Sie ein."), std::string::npos) << pages[1];
  EXPECT_NE(pages[1].find("Schauort 12. Juni 2026"), std::string::npos) << pages[1];
  pages = Letters(TLetterSource::kExhibitors, 17);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Weber Wilhelm"), std::string::npos);
  pages = Letters(TLetterSource::kRegister, 5);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Weber Walter|Richterweg 5"), std::string::npos) << pages[0];
  EXPECT_EQ(Letters(TLetterSource::kRegister, 9),
            (std::vector<std::string>{"leer: keine Daten in der PR-Stammdatei für den Druck gefunden"}));
  EXPECT_EQ(Letters(TLetterSource::kCommitments, 0),
            (std::vector<std::string>{"leer: keine Daten für den Druck der Vorverpflichtung gefunden"}));
  EXPECT_EQ(Letters(TLetterSource::kWithoutOrder, 0),
            (std::vector<std::string>{"leer: keine Daten für den Druck der PR ohen Auftrag gefunden"}));
  Run("insert into PRVORVERPFLICHTET (PVV_ID, PVV_PRID, PVV_NAME, PVV_STATUS) values ('0000005', 5, 'Weber', 'J')");
  Run("insert into PRVORVERPFLICHTET (PVV_ID, PVV_PRID, PVV_NAME, PVV_STATUS) values ('0000006', 6, 'Adler', '')");
  Run("insert into PROHNEAUFTRAG (PRO_PRID, PRO_NAME, PRO_VORNAME, PRO_NUMMERN, PRO_FUNKTION) values (6, 'Adler', 'Anton', 0, '')");
  pages = Letters(TLetterSource::kCommitments, 0);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Weber Walter"), std::string::npos);
  pages = Letters(TLetterSource::kWithoutOrder, 0);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Adler Anton|Adlerhorst 1"), std::string::npos) << pages[0];
}

TEST_F(SerialLetterTest, TheViewerListsTheDocumentsAndTheLetterModeStillChoosesRecipients) {
  const std::filesystem::path folder = rtl::MapPath(kDocumentFolder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Anleitung.rtf") << "{\\rtf1\\ansi Bitte zuerst lesen.\\par}";
  std::ofstream(folder / "Notiz.txt") << "nicht gelistet";
  TFTextdatei_erzeugen viewer;
  TFSerienbrief letters(Executor());
  TFBetreffAnrede subject;
  TFFormkopfdatei_erzeugen head;
  viewer.FAufrufer = "FGef";
  In(viewer, [&] {
    ASSERT_TRUE(viewer.FLBBeschreibung.Visible());
    EXPECT_EQ(viewer.FLBBeschreibung.Items().Count(), 1);
    EXPECT_EQ(viewer.FLBBeschreibung.Items()[0], "Anleitung.rtf");
    EXPECT_FALSE(viewer.RBAUK.Visible());
    EXPECT_FALSE(viewer.BtnDateispeichern.Enabled());
    driver.ChooseItem(viewer.FLBBeschreibung, 0);
    EXPECT_EQ(viewer.RESerienbrief.Text(), "Bitte zuerst lesen.");
    EXPECT_FALSE(viewer.FLBBeschreibung.Visible());
    driver.Click(viewer.BtnSerienbriefV);
    EXPECT_EQ(host.Calls().back(), "Vorschau QRDokument");
    EXPECT_NE(PageTexts(host).at(0).find("Bitte zuerst lesen."), std::string::npos);
  });
  EXPECT_EQ(viewer.FAufrufer, "");
  // The serial letter's step 4 opens the editor with its recipient choice.
  In(letters, [&] {
    driver.Click(letters.BtnAbsender);
    EXPECT_EQ(letters.EdAbsender.Text(), "KTZV Schauort, Hauptstraße 1, 12345 Schauort");
    driver.ExpectWindow("TFTextdatei_erzeugen", [&](ui::TForm&) {
      EXPECT_TRUE(viewer.RBAUK.Visible());
      EXPECT_FALSE(viewer.FLBBeschreibung.Visible());
      viewer.RBAUK.SetChecked(true);
      driver.Type(viewer.EdSBAusnr, "17");
      driver.Click(viewer.BtnSerienbriefV);
      viewer.Close();
    });
    driver.Click(letters.BtnSerienbrief);
  });
  const std::string page = PageTexts(host).at(0);
  EXPECT_NE(page.find("KTZV Schauort, Hauptstraße 1, 12345 Schauort"), std::string::npos) << page;
  EXPECT_NE(page.find("Weber Wilhelm"), std::string::npos) << page;
}

TEST_F(SerialLetterTest, DateFormsOfTheSubjectWindow) {
  Clock(2026, 12, 12, 9);
  TFBetreffAnrede subject;
  In(subject, [&] {
    EXPECT_EQ(subject.EdDatum.Text(), "12. Dezember 2026");
    subject.CBMonat.SetItemIndex(1);
    subject.CBMonatExit();
    EXPECT_EQ(subject.EdDatum.Text(), "12.12.2026");
    subject.CBMonat.SetItemIndex(0);
    subject.CBMonatExit();
    EXPECT_EQ(subject.EdDatum.Text(), "12. Dezember 2026");
  });
}

}  // namespace
}  // namespace kw

/*
 * Checks the salutation rules, the letters of each recipient source, and the windows that supply
 * the letter's texts, fonts, picture and files. The fixture lays down a small set of exhibitors
 * and judges before each test and holds a headless host whose pages the tests read. Letters runs
 * the report directly, while PreviewFromTheEditor goes through the editor window's controls.
 * Answers to dialogs and expected windows are registered before the click that brings them up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/aliases.h"
#include "app/papers/sales_test_support.h"
#include "app/papers/serial_letter.h"
#include "app/papers/serial_letter_report.h"
#include "app/papers/serial_letter_windows.h"
#include "platform/report/jpeg_test_support.h"
#include "platform/report/units.h"
#include "platform/rtl/paths.h"

namespace kw {
namespace {

// The flags stand in the order first name, surname, none. The third case ticks the first name
// without the surname and still gets the neutral text; the fourth shows that none overrides a
// ticked surname.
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

// The data behind the expected texts: exhibitors 3 (Meier) and 17 (Weber, with address and
// country), and judges 5 (Weber) and 6 (Adler). Two Webers with different first names show which
// table a letter was filled from.
class SerialLetterTest : public kwtest::TSalesSuite {
 protected:
  void SetUp() override {
    TSalesSuite::SetUp();
    // Deleting first leaves exactly one row for D, whatever the table held before.
    Folder().Execute(kw::kAliasAddresses, "delete from LAND where LAN_KUERZEL = 'D'");
    Folder().Execute(kw::kAliasAddresses, "insert into LAND (LAN_KUERZEL, LAN_NAME) values ('D', 'Deutschland')");
    Folder().Execute(kw::kAliasJudges, "delete from PREISRICHTER");
    Folder().Execute(kw::kAliasJudges,
                     "insert into PREISRICHTER (PRR_ID, PRR_NAME, PRR_VORNAME, PRR_STRASSE, PRR_PLZ, PRR_ORT) "
                     "values (5, 'Weber', 'Walter', 'Richterweg 5', '55555', 'Richtstadt')");
    Folder().Execute(kw::kAliasJudges,
                     "insert into PREISRICHTER (PRR_ID, PRR_NAME, PRR_VORNAME, PRR_STRASSE, PRR_PLZ, PRR_ORT) "
                     "values (6, 'Adler', 'Anton', 'Adlerhorst 1', '66666', 'Hochdorf')");
    // Both judge lists start empty, so a test can see the empty-run messages before it inserts
    // rows of its own.
    Run("delete from PRVORVERPFLICHTET");
    Run("delete from PROHNEAUFTRAG");
    // 17 is created before 3, so finding Meier on the first page shows the sorting by number and
    // not the order of insertion.
    Exhibitor({17, "Weber", "Wilhelm"});
    Exhibitor({3, "Meier", "Maria"});
    // Only 17 gets the country code here; 3 serves as the case without a country line.
    Run("update AUSKOPF set LAND = 'D', STRASSE = 'Hofweg 1', PLZ = '12345', ORT = 'Hofheim' where AUSNR = 17");
    // An update needs an existing row, so this relies on KONDA4 being filled by the time the
    // suite's own SetUp has run.
    Run("update KONDA4 set ABSENDER = 'KTZV Schauort, Hauptstraße 1, 12345 Schauort'");
  }
  // The recipients' name lines and the first page's texts of the preview.
  std::vector<std::string> Letters(TLetterSource source, int number) {
    std::vector<std::string> out;
    // The count of host calls tells whether a preview took place. If it did not grow, only the
    // message is returned, and pages of an earlier preview are not mistaken for new ones.
    const std::size_t before = host.Calls().size();
    report.Vorschau(source, number, [&](const std::string& message) { out.push_back("leer: " + message); });
    if (host.Calls().size() == before) return out;
    for (const std::string& page : PageTexts(host)) out.push_back(page);
    return out;
  }

  // The first text item of the page that begins with `start`.
  static const rpt::TTextItem* Item(const rpt::TPage& page, const std::string& start) {
    // rfind with position 0 matches only at the beginning of the text. The result points into the
    // page, so it must be looked up again after a new preview.
    for (const rpt::TPageItem& item : page.items)
      if (const auto* text = std::get_if<rpt::TTextItem>(&item); text && text->text.rfind(start, 0) == 0) return text;
    return nullptr;
  }
  // Answers the next showings of the dialog with `answer`, which may change it.
  template <typename TDialog>
  void Answer(const std::string& dialog, std::function<bool(TDialog&)> answer) {
    // The callback is stored beyond this call, so it captures the answer by copy. The cast is
    // unchecked: TDialog must be the real type of the dialog with that name. Returning true
    // confirms the dialog, false cancels it.
    driver.OnDialog(dialog, [answer](ui::TCommonDialog& d) { return answer(static_cast<TDialog&>(d)); });
  }
  // The letters to exhibitor 17, previewed from the letter editor as a user does.
  void PreviewFromTheEditor(TFTextdatei_erzeugen& editor) {
    // The source and the number must be set before the click, which starts the preview at once.
    In(editor, [&] {
      editor.RBAUK.SetChecked(true);
      driver.Type(editor.EdSBAusnr, "17");
      driver.Click(editor.BtnSerienbriefV);
    });
  }

  // The host is declared before the report and so outlives it. Both are built before SetUp runs,
  // which works because the report's constructor only sets up queries and bands and asks the store
  // for nothing.
  rpt::THeadlessReportHost host;
  TFQR_Serienbrief report{Executor()};
};

// The order of the steps matters: the messages for empty judge lists are checked while both tables
// are still empty, and the rows for the printed cases are inserted afterwards.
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
  // The texts of a page are joined with "|", so this also checks that the street comes directly
  // after the name.
  EXPECT_NE(pages[1].find("Weber Wilhelm|Hofweg 1|"), std::string::npos) << pages[1];
  EXPECT_NE(pages[1].find("12345 Hofheim|Deutschland"), std::string::npos) << pages[1];
  EXPECT_NE(pages[1].find("Sehr geehrter Herr Weber"), std::string::npos) << pages[1];
  EXPECT_NE(pages[1].find("wir laden Sie ein."), std::string::npos) << pages[1];
  EXPECT_NE(pages[1].find("Schauort 12. Juni 2026"), std::string::npos) << pages[1];
  // A number other than 0 narrows the range to 17 to 17, which leaves Meier out.
  pages = Letters(TLetterSource::kExhibitors, 17);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Weber Wilhelm"), std::string::npos);
  pages = Letters(TLetterSource::kRegister, 5);
  ASSERT_EQ(pages.size(), 1u);
  // The name label puts the surname first. "Walter" shows the row came from the judges, since
  // exhibitor 17 is Wilhelm.
  EXPECT_NE(pages[0].find("Weber Walter|Richterweg 5"), std::string::npos) << pages[0];
  // No judge 9 exists, so the run ends in the callback, with the message that belongs to this
  // source.
  EXPECT_EQ(Letters(TLetterSource::kRegister, 9),
            (std::vector<std::string>{"leer: keine Daten in der PR-Stammdatei für den Druck gefunden"}));
  EXPECT_EQ(Letters(TLetterSource::kCommitments, 0),
            (std::vector<std::string>{"leer: keine Daten für den Druck der Vorverpflichtung gefunden"}));
  EXPECT_EQ(Letters(TLetterSource::kWithoutOrder, 0),
            (std::vector<std::string>{"leer: keine Daten für den Druck der PR ohen Auftrag gefunden"}));
  Run("insert into PRVORVERPFLICHTET (PVV_ID, PVV_PRID, PVV_NAME, PVV_STATUS) values ('0000005', 5, 'Weber', 'J')");
  // Adler's empty status keeps him out of the query, so the two rows give a single letter.
  Run("insert into PRVORVERPFLICHTET (PVV_ID, PVV_PRID, PVV_NAME, PVV_STATUS) values ('0000006', 6, 'Adler', '')");
  // This table's query has no status condition, so the same judge does get a letter here.
  Run("insert into PROHNEAUFTRAG (PRO_PRID, PRO_NAME, PRO_VORNAME, PRO_NUMMERN, PRO_FUNKTION) values (6, 'Adler', 'Anton', 0, '')");
  pages = Letters(TLetterSource::kCommitments, 0);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Weber Walter"), std::string::npos);
  pages = Letters(TLetterSource::kWithoutOrder, 0);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Adler Anton|Adlerhorst 1"), std::string::npos) << pages[0];
}

// One window serves two purposes, and the test uses a single instance for both: first as a viewer
// of stored documents, then as the letter editor opened from the serial letter's window.
TEST_F(SerialLetterTest, TheViewerListsTheDocumentsAndTheLetterModeStillChoosesRecipients) {
  const std::filesystem::path folder = rtl::MapPath(kDocumentFolder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Anleitung.rtf") << "{\\rtf1\\ansi Bitte zuerst lesen.\\par}";
  // A second file with another extension, so that a count of 1 shows the list is filtered.
  std::ofstream(folder / "Notiz.txt") << "nicht gelistet";
  TFTextdatei_erzeugen viewer;
  TFSerienbrief letters(Executor());
  TFBetreffAnrede subject;
  TFFormkopfdatei_erzeugen head;
  // The caller's name puts the window into viewer mode, with the document list shown, the
  // recipient choice hidden and saving disabled.
  viewer.FAufrufer = "FGef";
  In(viewer, [&] {
    ASSERT_TRUE(viewer.FLBBeschreibung.Visible());
    EXPECT_EQ(viewer.FLBBeschreibung.Items().Count(), 1);
    EXPECT_EQ(viewer.FLBBeschreibung.Items()[0], "Anleitung.rtf");
    EXPECT_FALSE(viewer.RBAUK.Visible());
    EXPECT_FALSE(viewer.BtnDateispeichern.Enabled());
    // Choosing an entry loads the document into the editor and hides the list, which makes room
    // for the preview step that follows.
    driver.ChooseItem(viewer.FLBBeschreibung, 0);
    EXPECT_EQ(viewer.RESerienbrief.Text(), "Bitte zuerst lesen.");
    EXPECT_FALSE(viewer.FLBBeschreibung.Visible());
    driver.Click(viewer.BtnSerienbriefV);
    // In viewer mode the same button previews the document report, not the serial letter.
    EXPECT_EQ(host.Calls().back(), "Vorschau QRDokument");
    EXPECT_NE(PageTexts(host).at(0).find("Bitte zuerst lesen."), std::string::npos);
  });
  // The caller is cleared by the time the showing ends. Were it kept, the next showing would come
  // up as a viewer again, without the recipient choice.
  EXPECT_EQ(viewer.FAufrufer, "");
  // The serial letter's step 4 opens the editor with its recipient choice.
  In(letters, [&] {
    // Fetches the sender line from KONDA4 into the edit field; the page checked at the end must
    // carry the same text.
    driver.Click(letters.BtnAbsender);
    EXPECT_EQ(letters.EdAbsender.Text(), "KTZV Schauort, Hauptstraße 1, 12345 Schauort");
    // Registered before the click on BtnSerienbrief that opens the window. The callback closes the
    // window itself, so that the click can come to its end.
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

// Entry 0 writes the month as a name, entry 1 as a number. Going back to 0 shows that the long
// form can be restored from the short one.
TEST_F(SerialLetterTest, DateFormsOfTheSubjectWindow) {
  // The clock is set before the window is built, so its date field starts from this day.
  Clock(2026, 12, 12, 9);
  TFBetreffAnrede subject;
  In(subject, [&] {
    EXPECT_EQ(subject.EdDatum.Text(), "12. Dezember 2026");
    subject.CBMonat.SetItemIndex(1);
    // The handler is called directly, in place of a user leaving the field.
    subject.CBMonatExit();
    EXPECT_EQ(subject.EdDatum.Text(), "12.12.2026");
    subject.CBMonat.SetItemIndex(0);
    subject.CBMonatExit();
    EXPECT_EQ(subject.EdDatum.Text(), "12. Dezember 2026");
  });
}

// Previews twice, before and after fonts are chosen, so that the second result can be told from
// the defaults.
TEST_F(SerialLetterTest, ChosenFontsPrintOnTheLetter) {
  Clock(2026, 6, 12, 9);
  TFBetreffAnrede subject;
  TFTextdatei_erzeugen editor;
  In(subject, [&] {
    // These texts are typed into the subject window but must turn up on a letter previewed from
    // the editor, so subject has to stay alive through both previews.
    driver.Type(subject.EdOrt, "Schauort");
    driver.Type(subject.EdBetreff, "Einladung");
  });
  PreviewFromTheEditor(editor);
  // Nothing chosen: place and date, subject and salutation print in the letter's own font.
  for (const char* start : {"Schauort 12. Juni 2026", "Einladung", "Sehr geehrte Damen und Herren,"}) {
    const rpt::TTextItem* item = Item(host.Pages().at(0), start);
    ASSERT_NE(item, nullptr) << start << "\n" << PageTexts(host).at(0);
    EXPECT_EQ(item->font, (rpt::TFont{"Arial", 12})) << start;
  }
  In(subject, [&] {
    // All three buttons use a dialog of the same name, so each answer has to be registered right
    // before its own click.
    Answer<ui::TFontDialog>("FontDialog1", [](ui::TFontDialog& dialog) {
      EXPECT_EQ(dialog.Font.Name, "Arial");  // offered: the field's font
      dialog.Font = ui::TFont{"Times New Roman", 14, ui::clRed, true};
      return true;
    });
    driver.Click(subject.BtnSchriftOrt);
    // The button for the place changes the date field too, as both end up in one line of the
    // letter.
    EXPECT_EQ(subject.EdDatum.Font().Name, "Times New Roman");
    Answer<ui::TFontDialog>("FontDialog1", [](ui::TFontDialog& dialog) {
      // Only size and italics change, so the offered Arial must survive: the letter is expected to
      // show Arial 16 italic.
      dialog.Font.Size = 16;
      dialog.Font.Italic = true;
      return true;
    });
    driver.Click(subject.BtnSchriftBetreff);
    // A cancelled dialog changes nothing.
    Answer<ui::TFontDialog>("FontDialog1", [](ui::TFontDialog& dialog) {
      // The size is changed although the dialog is cancelled. A field still at 12 shows that the
      // dialog's font is taken over only on confirmation.
      dialog.Font.Size = 30;
      return false;
    });
    driver.Click(subject.BtnSchriftAnrede);
    EXPECT_EQ(subject.EdAnredeM.Font().Size, 12);
  });
  PreviewFromTheEditor(editor);
  const rpt::TPage& page = host.Pages().at(0);
  // Looked up afresh, because the items found earlier belong to the first preview.
  const rpt::TTextItem* place = Item(page, "Schauort 12. Juni 2026");
  ASSERT_NE(place, nullptr);
  // The window's clRed must arrive in the report's font as 0xFF0000, together with the bold flag.
  EXPECT_EQ(place->font, (rpt::TFont{"Times New Roman", 14, true, false, false, 0xFF0000}));
  const rpt::TTextItem* line = Item(page, "Einladung");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->font, (rpt::TFont{"Arial", 16, false, true}));
  const rpt::TTextItem* salutation = Item(page, "Sehr geehrte Damen und Herren,");
  ASSERT_NE(salutation, nullptr);
  // Still the default, which shows that the fonts of the other two lines do not spill over to the
  // salutation.
  EXPECT_EQ(salutation->font, (rpt::TFont{"Arial", 12}));
}

// Both editors open with an explanatory text that names a folder. It has to show the folder as
// mapped for this machine, and the letterhead's explanation must not be printed as if the user had
// written it.
TEST_F(SerialLetterTest, TheEditorsExplanationsNameTheRealFolderAndAreNoLetterhead) {
  TFFormkopfdatei_erzeugen head;
  TFTextdatei_erzeugen editor;
  const std::string folder = rtl::MapPath("C:\\ZRW\\Veradirad\\Schriftverkehr");
  for (const std::string& start : {head.REFormkopf.Text(), editor.RESerienbrief.Text()}) {
    EXPECT_NE(start.find("der Ordner " + folder + " angeboten."), std::string::npos) << start;
    EXPECT_EQ(start.find("C:\\"), std::string::npos) << start;
  }
  // Only the letter's text is replaced. The letterhead editor keeps its explanation, so the
  // preview can show whether that text gets onto the page.
  editor.RESerienbrief.SetText("Liebe Freunde");
  PreviewFromTheEditor(editor);
  ASSERT_EQ(host.Pages().size(), 1u);
  EXPECT_EQ(Item(host.Pages().at(0), "Dieser Briefkopf"), nullptr);
  EXPECT_NE(Item(host.Pages().at(0), "Liebe Freunde"), nullptr);
}

TEST_F(SerialLetterTest, TheLetterheadTakesAPictureAndItsEditorOpensAndSaves) {
  const std::string folder = rtl::MapPath("C:\\ZRW\\Veradirad\\Schriftverkehr");
  std::filesystem::create_directories(folder);
  const std::string logo = folder + "/Logo.jpg";
  // It has to be a readable JPEG: the report catches a failed load and leaves the frame empty, and
  // the picture count at the end would then be 0. Binary mode keeps the bytes unchanged.
  std::ofstream(logo, std::ios::binary) << rpt::testing::MakeJpeg(40, 30);
  TFFormkopfdatei_erzeugen head;
  TFTextdatei_erzeugen editor;
  In(head, [&] {
    // "Bild einfuegen": a JPEG for the frame; cancelling keeps the one chosen.
    Answer<ui::TOpenDialog>("OpenPictureDialog1", [&](ui::TOpenDialog& dialog) {
      dialog.FileName = logo;
      return true;
    });
    driver.Click(head.BtnBild);
    EXPECT_EQ(head.FBild, logo);
    // The second round cancels the dialog, so the path checked below can only be the one chosen
    // before.
    Answer<ui::TOpenDialog>("OpenPictureDialog1", [](ui::TOpenDialog&) { return false; });
    driver.Click(head.BtnBild);
    EXPECT_EQ(head.FBild, logo);
    // The font for the selection.
    head.REFormkopf.SetText("KTZV Schauort");
    // The font button works on the selection, so the text is selected before the click, and
    // SelAttributes reads the size back from that selection.
    head.REFormkopf.SelectAll();
    Answer<ui::TFontDialog>("FontDialog1", [](ui::TFontDialog& dialog) {
      dialog.Font.Size = 20;
      return true;
    });
    driver.Click(head.BtnSchrift);
    EXPECT_EQ(head.REFormkopf.SelAttributes().Size, 20);
    // Saved as rich text under the name chosen, which the open dialog then offers.
    Answer<ui::TSaveDialog>("SaveDialog1", [&](ui::TSaveDialog& dialog) {
      EXPECT_EQ(dialog.FileName, "Briefkopf.doc");
      EXPECT_EQ(dialog.InitialDir, folder);
      dialog.FileName = folder + "/Kopf.rtf";
      return true;
    });
    driver.Click(head.BtnSpeichern);
    // The first five characters are enough to tell rich text from a plain text file.
    std::ifstream saved(folder + "/Kopf.rtf");
    std::string start(5, ' ');
    saved.read(start.data(), 5);
    EXPECT_EQ(start, "{\\rtf");
    // The text is overwritten before reopening, so that finding the old one proves it came from
    // the file. The dialog is confirmed unchanged, which makes it use the name it offers.
    head.REFormkopf.SetText("etwas anderes");
    Answer<ui::TOpenDialog>("OpenDialog1", [](ui::TOpenDialog&) { return true; });
    driver.Click(head.BtnOeffnen);
    EXPECT_EQ(head.REFormkopf.Text(), "KTZV Schauort");
    // The size must come back as well, so the file holds the formatting and not just the words.
    EXPECT_EQ(head.REFormkopf.SelAttributes().Size, 20);
  });
  // The letter prints the letterhead with its font and the picture in its frame.
  PreviewFromTheEditor(editor);
  const rpt::TPage& page = host.Pages().at(0);
  const rpt::TTextItem* text = Item(page, "KTZV Schauort");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->font.size, 20);
  int pictures = 0;
  for (const rpt::TPageItem& item : page.items) {
    const auto* image = std::get_if<rpt::TImageItem>(&item);
    // Image items without a picture are passed over, so the count covers only frames that print
    // something.
    if (!image || !image->picture) continue;
    ++pictures;
    // The 40 by 30 picture takes on the frame's 27.8 by 25.7 mm because the frame stretches it.
    // The tolerance of one unit allows for rounding.
    EXPECT_NEAR(image->width, rpt::MmToUnits(27.8), 1);
    EXPECT_NEAR(image->height, rpt::MmToUnits(25.7), 1);
  }
  EXPECT_EQ(pictures, 1);
  // Opening and cancelling leaves the editor empty.
  In(head, [&] {
    // Unlike the picture dialog, where cancelling keeps the earlier choice, cancelling here
    // empties the text.
    Answer<ui::TOpenDialog>("OpenDialog1", [](ui::TOpenDialog&) { return false; });
    driver.Click(head.BtnOeffnen);
    EXPECT_EQ(head.REFormkopf.Text(), "");
  });
}

TEST_F(SerialLetterTest, TheLetterEditorOpensAndSavesAndClosesAfterASave) {
  const std::string folder = rtl::MapPath(kDocumentFolder);
  std::filesystem::create_directories(folder);
  // A file without the rich text header, kept for the plain text case further down.
  std::ofstream(folder + "/Notiz.txt") << "nur Text";
  TFTextdatei_erzeugen editor;
  editor.RESerienbrief.SetText("Liebe Freunde");
  // "Speichern und Schließen" closes after the save.
  Answer<ui::TSaveDialog>("SaveDialog1", [&](ui::TSaveDialog& dialog) {
    EXPECT_EQ(dialog.FileName, "Serienbrief.doc");
    EXPECT_EQ(dialog.InitialDir, folder);
    dialog.FileName = folder + "/Brief.rtf";
    return true;
  });
  // Has to be registered before ShowModal, which does not return until the window closes. That it
  // returns at all already shows that saving closed the window.
  driver.ExpectWindow("TFTextdatei_erzeugen", [&](ui::TForm&) { driver.Click(editor.BtnDateispeichern); });
  editor.ShowModal();
  EXPECT_FALSE(editor.Showing());
  ASSERT_TRUE(std::filesystem::exists(folder + "/Brief.rtf"));
  In(editor, [&] {
    // A save that fails keeps the window open and says why.
    Answer<ui::TSaveDialog>("SaveDialog1", [&](ui::TSaveDialog& dialog) {
      // The folder "fehlt" is never created, so the file cannot be written.
      dialog.FileName = folder + "/fehlt/Brief.rtf";
      return true;
    });
    // The error message is a window of its own and must be expected before the click that triggers
    // it.
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.Click(editor.BtnDateispeichern);
    EXPECT_TRUE(editor.Showing());
    // A modal result other than mrNone would end the modal showing, so it must still be unset
    // after the failed save.
    EXPECT_EQ(editor.ModalResult(), ui::mrNone);
    // Opening offers the name saved; a file that is not rich text comes as plain text.
    Answer<ui::TOpenDialog>("OpenDialog1", [&](ui::TOpenDialog& dialog) {
      // Still the first name: the path of the failed save has not replaced it.
      EXPECT_EQ(dialog.FileName, folder + "/Brief.rtf");
      EXPECT_EQ(dialog.InitialDir, folder);
      return true;
    });
    // Replaced so that the text checked after opening can only stem from the file.
    editor.RESerienbrief.SetText("weg damit");
    driver.Click(editor.BtnDateioeffnen);
    EXPECT_EQ(editor.RESerienbrief.Text(), "Liebe Freunde");
    Answer<ui::TOpenDialog>("OpenDialog1", [&](ui::TOpenDialog& dialog) {
      dialog.FileName = folder + "/Notiz.txt";
      return true;
    });
    driver.Click(editor.BtnDateioeffnen);
    EXPECT_EQ(editor.RESerienbrief.Text(), "nur Text");
    // As in the letterhead editor, cancelling the open dialog leaves an empty text, not the one
    // loaded before.
    Answer<ui::TOpenDialog>("OpenDialog1", [](ui::TOpenDialog&) { return false; });
    driver.Click(editor.BtnDateioeffnen);
    EXPECT_EQ(editor.RESerienbrief.Text(), "");
  });
}

}  // namespace
}  // namespace kw

// The commitments window driven headless, and the confirmation letter on the page model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/aliases.h"
#include "app/judges/judges_test_support.h"
#include "platform/report/jpeg_test_support.h"

namespace kw {
namespace {

// Runs one judge through the salutation choices. The third row shows that an empty salutation is
// addressed as "Herr"; the fourth that "Hallo" uses the first name and drops the title.
TEST(SalutationTest, FollowsTitleGenderAndChoice) {
  TJudge judge;
  judge.surname = "Vogel";
  judge.first_name = "Vera";
  struct Case {
    std::string salutation, title;
    TSalutationKind kind;
    std::string expected;
  } cases[] = {
      {"Herr", "", TSalutationKind::kFormal, "Sehr geehrter Herr Vogel,"},
      {"Frau", "Dr.", TSalutationKind::kFormal, "Sehr geehrte Frau Dr. Vogel,"},
      {"", "Prof.", TSalutationKind::kFormal, "Sehr geehrter Herr Prof. Vogel,"},
      {"Frau", "Dr.", TSalutationKind::kHallo, "Hallo Vera,"},
      {"Frau", "", TSalutationKind::kNone, ""},
  };
  for (const Case& c : cases) {
    judge.salutation = c.salutation;
    judge.title = c.title;
    EXPECT_EQ(Salutation(judge, c.kind), c.expected);
  }
  // The last row of the table left the title empty, so it is set again before the address name is
  // checked.
  judge.title = "Dr.";
  EXPECT_EQ(JudgeAddressName(judge), "Dr. Vera Vogel");
}

// Gives each test a judge 42 with title, address and association, and no letter or signature file
// on disk.
class CommitmentsWindowTest : public kwtest::TJudgesWindowSuite {
 protected:
  void SetUp() override {
    TJudgesWindowSuite::SetUp();
    // A file left by an earlier test would replace the proposal in the editor or add a picture to
    // the page, and the checks on both would fail.
    std::filesystem::remove(CommitmentLetterPath());
    std::filesystem::remove(SignaturePath());
    Folder().Execute(kw::kAliasJudges,
                     "insert into PREISRICHTER (PRR_ID, PRR_LVNR, PRR_ANREDE, PRR_TITEL, PRR_NAME, PRR_VORNAME, PRR_STRASSE,"
                     " PRR_PLZ, PRR_ORT, PRR_LAND, PRR_PV) values (42, 0, 'Frau', 'Dr.', 'Vogel', 'Vera', 'Amselweg 2',"
                     " '12345', 'Vogelsang', 'XX', 'Saar')");
  }
  // The answer to the search has to be prepared before the click, because the click opens the
  // search modally and returns only when it is closed.
  void Choose() {
    ExpectSearch("Vogel");
    driver.Click(commitments.BtnPRSuchen);
  }
  // Looks at the first page only; at(0) throws when nothing was output, which fails the test
  // instead of reading past the end.
  std::vector<std::string> Texts() { return host.Pages().at(0).Texts(); }
  // Compares whole texts, so "Fax:" does not match a longer text that merely contains it.
  bool Has(const std::string& text) {
    const auto texts = Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  int Pictures() {
    int n = 0;
    // holds_alternative yields a bool, which adds 1 for each image item and 0 for any other.
    for (const rpt::TPageItem& item : host.Pages().at(0).items) n += std::holds_alternative<rpt::TImageItem>(item);
    return n;
  }
};

// Walks one judge through both kinds of commitment, then checks each way in which the letter file
// is written.
TEST_F(CommitmentsWindowTest, StoresOnceTellsWhatIsThereAndKeepsTheLetterFile) {
  // The first half ends in a blank, because the window joins the two halves as they are.
  Run("insert into AUSSTELLUNG (AUS_NAME, AUS_REKLTEXT1, AUS_REKLTEXT2) values ('Kontakt', 'Ihre Zusage für die ', 'Kreisschau')");
  In(commitments, [&] {
    EXPECT_EQ(commitments.EdBetreff.Text(), "Ihre Zusage für die Kreisschau");
    // The letter file was removed in SetUp, so the editor must show the proposal. The first 24
    // bytes are plain ASCII, so the cut splits no character.
    EXPECT_EQ(commitments.RichEdit1.Text().substr(0, 24), "diesen Textvorschlag bit");
    EXPECT_TRUE(commitments.RBPRO.Checked());
    // The letter needs a stored commitment.
    Choose();
    EXPECT_EQ(commitments.LPRName.Caption(), "Dr. Vera Vogel Amselweg 2, 12345 Vogelsang   PV: Saar");
    // Nothing is stored yet, so the preview finds no data. The message must be announced before
    // the click that raises it.
    driver.ExpectMessage("keine Daten für den Druck der Verpflichtung gefunden");
    driver.Click(commitments.BtnVvplV);
    driver.Click(commitments.BtnSpeichern);
    EXPECT_FALSE(commitments.BtnSpeichern.Enabled());
    // Disabled by its own click, the button hands the focus to the field before it, not back to
    // "Vorschau", which the next Return would press.
    EXPECT_EQ(commitments.ActiveControl(), &commitments.EdBetreff);
    // The window starts with RBPRO checked, so the first save goes into the table for commitments
    // without an order.
    EXPECT_EQ(Joined("select * from PROHNEAUFTRAG"), "42,Vogel,Vera,0,");
    // Choosing the same judge again now finds the row: the note appears and deleting is offered.
    ExpectNote({"ist bereits end-verpflichtet"});
    Choose();
    EXPECT_TRUE(commitments.BtnLoeschen.Enabled());
    // No note is announced here: changing the kind looks the judge up again, and he has no
    // pre-commitment yet.
    driver.Click(commitments.RBPVV);
    Choose();
    driver.Click(commitments.BtnSpeichern);
    ExpectNote({"ist bereits vor-verpflichtet"});
    Choose();
    // The key is the judge number padded to seven digits, so 42 is stored as "0000042" beside the
    // plain number.
    EXPECT_EQ(Joined("select PVV_ID, PVV_PRID from PRVORVERPFLICHTET"), "0000042,42");
    // RBPVV is still checked, so the click removes the pre-commitment.
    driver.Click(commitments.BtnLoeschen);
    EXPECT_TRUE(Rows("select * from PRVORVERPFLICHTET").empty());
    // The letter file is written on leaving the text, after "Schrift ändern" and on "Ende".
    driver.Type(commitments.RichEdit1, "X");
    driver.ExpectMessage("keine Daten für den Druck der Vorverpflichtung gefunden");
    driver.Click(commitments.BtnVvplV);  // leaves the text (and finds no commitment)
    // The close box does not go through BtnEndeClick, but it still reaches OnClose and so writes
    // the letter.
    driver.CloseBox(commitments);
  });
  EXPECT_TRUE(std::filesystem::exists(CommitmentLetterPath()));
  // The file is removed before each further step, so finding it again proves that this step wrote
  // it.
  std::filesystem::remove(CommitmentLetterPath());
  In(commitments, [&] {
    // The dialog answers as cancelled, which shows that the text is saved whether or not a font
    // was chosen.
    driver.OnDialog("FontDialog1", [](ui::TCommonDialog&) { return false; });
    driver.Click(commitments.BtnFontSelectRE1);
    EXPECT_TRUE(std::filesystem::exists(CommitmentLetterPath()));
    std::filesystem::remove(CommitmentLetterPath());
    driver.Click(commitments.BtnEnde);
  });
  EXPECT_TRUE(std::filesystem::exists(CommitmentLetterPath()));
}

TEST_F(CommitmentsWindowTest, TheLetterPrintsTheBodyTheWindowShows) {
  // The commitment is written directly into the table, so the letter can be printed without saving
  // in the window first.
  Run("insert into PRVORVERPFLICHTET (PVV_ID, PVV_PRID, PVV_SOVID, PVV_NAME, PVV_VORNAME) values ('0000042', 42, 0, 'Vogel', 'Vera')");
  // Searches within each text, because the proposal's line may be printed together with other
  // words.
  auto body_printed = [&](const std::string& line) {
    for (const std::string& t : Texts())
      if (t.find(line) != std::string::npos) return true;
    return false;
  };
  // No text saved yet: the proposal the window shows, without the field ever being entered.
  In(commitments, [&] {
    // The kind is switched while no judge is chosen, so this click looks nothing up and the note
    // appears once, in Choose.
    driver.Click(commitments.RBPVV);
    ExpectNote({"ist bereits vor-verpflichtet"});
    Choose();
    driver.Click(commitments.BtnVvplV);
    // A phrase from the proposal: it can reach the page only if the preview stored the editor's
    // text before reading the file.
    EXPECT_TRUE(body_printed("Richttag ist <Datum des Bewertungstages>"));
    driver.Click(commitments.BtnEnde);
  });
}

// Previews the same letter with each salutation, then varies signature, fax and country to see
// what appears on the page.
TEST_F(CommitmentsWindowTest, LetterFollowsTheChoicesOnThePage) {
  Run("insert into PRVORVERPFLICHTET (PVV_ID, PVV_PRID, PVV_SOVID, PVV_NAME, PVV_VORNAME) values ('0000042', 42, 0, 'Vogel', 'Vera')");
  // Fax is left out, and 'XX' has no country name at this point; both are added further down to
  // show the difference.
  Run("insert into AUSSTELLUNG (AUS_NAME, AUS_VORNAME, AUS_ORT, AUS_ABSENDER, AUS_BRIEFKOPF) values ('Kontakt', 'Karl', 'Schauort',"
      " 'KTZV Schauort, Postfach 1', 'Kleintierzuchtverein Schauort\nKreisschau')");
  struct Case {
    ui::TRadioButton* choice;
    std::string salutation;
  } cases[] = {{&commitments.RBFoermlich, "Sehr geehrte Frau Dr. Vogel,"},
               {&commitments.RBHallo, "Hallo Vera,"},
               {&commitments.RBohneAnrede, ""}};
  In(commitments, [&] {
    driver.Click(commitments.RBPVV);
    ExpectNote({"ist bereits vor-verpflichtet"});
    Choose();
    // Set after the window has opened, because opening it may fill the field from the contact.
    commitments.EdBetreff.SetText("Zusage Kreisschau");
    for (const Case& c : cases) {
      driver.Click(*c.choice);
      driver.Click(commitments.BtnVvplV);
      EXPECT_EQ(letter.QRLAnrede->Caption(), c.salutation);
    }
    EXPECT_TRUE(Has("Zusage Kreisschau"));
    EXPECT_TRUE(Has("KTZV Schauort, Postfach 1"));
    EXPECT_TRUE(Has("Dr. Vera Vogel"));
    EXPECT_FALSE(Has("Fax:"));              // no fax: neither caption nor value
    EXPECT_EQ(letter.QRLLandname->Caption(), "");  // a country key without a LAND row
    EXPECT_EQ(Pictures(), 1);               // the emblem; no signature file
    // A signature that is no JPEG is left out as well; a good one prints, and so does a fax.
    std::filesystem::create_directories(std::filesystem::path(SignaturePath()).parent_path());
    // The file now exists but cannot be read as a picture, which is a different case from the
    // missing file above. The temporary stream closes it at the end of the statement, before the
    // next click.
    std::ofstream(SignaturePath()) << "kein Bild";
    driver.Click(commitments.BtnVvplV);
    EXPECT_EQ(Pictures(), 1);
    // Binary mode keeps the picture's bytes unchanged on platforms that translate line ends in
    // text files.
    std::ofstream(SignaturePath(), std::ios::binary) << rpt::testing::MakeJpeg(40, 12);
    Run("update AUSSTELLUNG set AUS_FAX = '0123 456'");
    Folder().Execute(kw::kAliasAddresses, "insert into LAND (LAN_KUERZEL, LAN_NAME) values ('XX', 'Irgendland')");
    driver.Click(commitments.BtnVvplD);
    // "Druck" must reach the printer output, where the clicks before it asked for a preview.
    EXPECT_EQ(host.Calls().back(), "Druck QRVvpfl");
    // The emblem and the signature that can now be read.
    EXPECT_EQ(Pictures(), 2);
    EXPECT_TRUE(Has("Fax:"));
    EXPECT_TRUE(Has("0123 456"));
    EXPECT_TRUE(Has("Irgendland"));
    EXPECT_TRUE(Has("Mit freundlichen Grüßen"));
    driver.Click(commitments.BtnEnde);
  });
  // Takes the country row out again, so 'XX' is once more a key without a name.
  Folder().Execute(kw::kAliasAddresses, "delete from LAND where LAN_KUERZEL = 'XX'");
}

}  // namespace
}  // namespace kw

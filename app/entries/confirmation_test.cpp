/*
 * Checks the confirmation in two ways. The layout and file tests work on a TConfirmation built in
 * memory or on plain lines and need no database, while ConfirmationReadTest runs the queries
 * against the suite's tables. Expected lines are compared in full, so a change of one blank in the
 * layout shows up here.
 */
#include "app/entries/confirmation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/entries/entries_test_support.h"
#include "platform/rtl/file_ops.h"
#include "platform/testing/temp_folder.h"

namespace kw {
namespace {

// A form that reaches most branches of the layout: umlauts for the character widths, a breed that
// repeats and then changes, a price of 0 beside one of 25, and a total above 1000 for the
// thousands separator. The championship fee and the second further fee stay 0, so their lines must
// be missing.
TConfirmation Form() {
  TConfirmation f;
  f.ausnr = 17;
  f.name = "Hühnerbein";
  f.vorname = "Jörg";
  f.strasse = "Am Teich 1";
  f.plz = "12345";
  f.ort = "Entenhausen";
  f.telefon = "0123 4567";
  f.email = "joerg@example.org";
  f.bankname = "Sparkasse";
  f.iban = "DE89370400440532013000";
  f.kontoinhaber = "Jörg Hühnerbein";
  f.regvetnr = "276";
  f.sachestatte = "J";
  f.unkosten_dm = 5;
  f.katalog_dm = 7.5f;
  f.standgeld_pos = 1234.5f;
  f.standgeld_err = 1260;
  f.stiftdm1 = 10;
  f.divk1 = 2;
  f.divk1_dm = 3;
  f.positions = {{1, "1", "Italiener", "rebhuhnfarbig", 3, 0},
                 {2, "4", "Italiener", "weiß", 3, 25},
                 {3, "V", "Zwerg-Wyandotten", "schwarz", 8, 0}};
  f.donations = {{2, "SE", "Italiener", "J"}};
  return f;
}

// Comparing the whole list also catches a missing or extra blank line. "Transport" is passed but
// must not appear, since divk2 is 0, and the empty last entry is the line printed before the
// absent championships.
TEST(ConfirmationTest, LinesOfAFullForm) {
  const std::vector<std::string> expected = {
      "Kreisschau",
      "GZV",
      "",
      "Ihre Melde-Nr.:17          Registrierungs-(Veterinär)Nr.: 276",
      "",
      "Ihre Adresse:",
      "Jörg Hühnerbein, Am Teich 1, 12345 Entenhausen",
      "",
      "Telefon-Nr: 0123 4567",
      "E-Mail: joerg@example.org",
      "IBAN: DE8XXXXXXXXXXXXXXX3000    Bank: Sparkasse",
      "Kontoinhaber: Jörg Hühnerbein",
      "",
      "Ich möchte eine Hannover-Medaille statt eines Ehrenpreises",
      "",
      "                                                       Stand- Vk-",
      "Pos Geschl.   Rasse / Farbe                            geld   Preis",
      std::string(69, '-'),
      "",
      "             Italiener",
      "01  1,0 jung  rebhuhnfarbig                            3,00   uvk.",
      "02  0,1 alt   weiß                                     3,00   25",
      "",
      "             Zwerg-Wyandotten",
      "03  Voliere   schwarz                                  8,00   uvk.",
      "",
      "                                Standgeld Tiere:    1.234,50",
      "                                  Kostenbeitrag:        5,00",
      "                                        Katalog:        7,50",
      "                                     Stiftungen:       10,00",
      "                                          2 Porto       3,00",
      "                               Standgeld gesamt:    1.260,00",
      "",
      "     Verwendung der Stiftungen:",
      "     2 SE auf: Italiener in der Jugendgruppe",
      "",
  };
  EXPECT_EQ(ConfirmationLines(Form(), "Kreisschau", "GZV", "Porto", "Transport"), expected);
}

// Reverses the choices of the full form. The donation stays in the list while stiftdm1 becomes 0,
// which shows that the amount alone hides the section.
TEST(ConfirmationTest, OptionalLines) {
  TConfirmation f = Form();
  f.sachestatte = "B";
  f.stiftdm1 = 0;
  f.divk1 = 0;
  f.divk2 = 3;
  f.divk2_dm = 4.5f;
  f.meister_dm = 2.5f;
  f.championships = {{"DM", "Italiener", "weiß"}};
  const auto lines = ConfirmationLines(f, "", "", "Porto", "Transport");
  // Matches complete lines, so the leading blanks and the column of the amount are checked too.
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("Ich möchte ein Blaues Band 2020/2021 statt eines Ehrenpreises"));
  EXPECT_TRUE(has("                                Meisterschaften:        2,50"));
  EXPECT_TRUE(has("                                      3 Transport       4,50"));
  EXPECT_FALSE(has("     Verwendung der Stiftungen:"));
  // With a single championship its heading is the second line from the end.
  EXPECT_EQ(lines[lines.size() - 2], "     Meisterschaften mit folgenden Rassen / Farben:");
  EXPECT_EQ(lines.back(), "     DM Italiener weiß");
}

// Goes through the real file, so the mark, the line ends and the rename are tested together.
TEST(ConfirmationTest, FileIsUtf8WithBomAndCrLfWrittenWhole) {
  kwtest::ScopedKammwerkRoot root;
  const std::string path = root.Path() + "/Meldedaten.txt";
  WriteConfirmationFile(path, {"Grüße", "", "Ende"});
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The literal is split before "e" because a hex escape takes every hex digit that follows, so
  // "\x9Fe" would be read as one escape. The empty line in the middle shows as two CR LF in a row.
  EXPECT_EQ(bytes.str(),
            "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
            "e\r\n\r\nEnde\r\n");
  // After the rename nothing may be left under the temporary name.
  EXPECT_FALSE(rtl::FileExists(path + ".tmp"));
  // A folder that is missing: an error naming the file, the old file untouched elsewhere.
  EXPECT_THROW(WriteConfirmationFile(root.Path() + "/fehlt/Meldedaten.txt", {"x"}), rtl::EOSError);
}

using ConfirmationReadTest = kwtest::TEntriesSuite;

// Position 2 is inserted before position 1, so finding the price 20 at index 0 proves that the
// query sorts by number. Form 602 has no address at all, which makes EMAIL NULL rather than empty,
// and it must still give nothing.
TEST_F(ConfirmationReadTest, ReadsTheFormWithAnEMailOnly) {
  Run("insert into AUSKOPF (AUSNR, NAME, VORNAME, EMAIL, STANDGELD_POS, STIFTDM1, DIVK1, IBAN) "
      "values "
      "(601, 'Huhn', 'Hanna', 'h@example.org', 6, 0, 0, 'DE89370400440532013000')");
  Run("insert into AUSKOPF (AUSNR, NAME) values (602, 'Ohne')");
  Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_GESCHLECHT, RASSETEXT, FARBETEXT, "
      "STANDGELD, VK_PREIS) "
      "values (601, 2, '3', 'Italiener', 'weiß', 3, 0)");
  Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_GESCHLECHT, RASSETEXT, FARBETEXT, "
      "STANDGELD, VK_PREIS) "
      "values (601, 1, '1', 'Italiener', 'weiß', 3, 20)");
  const auto form = ReadConfirmation(Executor(), 601);
  // An assertion that stops the test, because the lines below dereference the result and index its
  // positions.
  ASSERT_TRUE(form);
  EXPECT_EQ(form->email, "h@example.org");
  ASSERT_EQ(form->positions.size(), 2u);
  EXPECT_EQ(form->positions[0].vk_preis, 20);
  EXPECT_FALSE(ReadConfirmation(Executor(), 602));
  Run("delete from AUSPOS where KEY1_AUSNR = 601");
  Run("delete from AUSKOPF where AUSNR in (601, 602)");
}

}  // namespace
}  // namespace kw

/*
 * Drives the exhibitor sheet through the papers menu: a case writes rows to the test database,
 * types a number range, clicks the preview button and reads the calls and pages the host recorded.
 * Menu boxes are set before that click, because the sheet reads them while printing. The second
 * fixture seeds exhibitor 20 with fees and 50 animals, and its cases alter those rows with updates
 * before the preview.
 */
#include "app/core/aliases.h"
#include "app/papers/b_sheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/report/layout_check.h"
#include "platform/report/rtf.h"
#include "platform/rtl/paths.h"

#include "app/papers/papers_test_support.h"

namespace kwtest {
namespace {

class BSheetTest : public TPapersSuite {
 protected:
  // With `bis` left at "0" the lower number alone picks the exhibitor: 12 and 0 give the sheet of
  // 12, so 0 is not taken as a literal upper limit.
  void Preview(const std::string& von, const std::string& bis = "0") {
    driver.Type(menu.EdAusNr_von, von);
    driver.Type(menu.EdAusNr_bis, bis);
    driver.Click(menu.BtnBBogenVorschau);
  }
};

TEST_F(BSheetTest, ExhibitorWithoutAnimalsGetsTheSheetWithItsDonations) {
  // The two amounts give the end sum checked below: 12345.67 + 2.50 = 12348.17, with no stand fees
  // because there are no animals.
  Add(TExhibitor{.ausnr = 12, .katalog = 12345.67, .unkosten = 2.5});
  Run("insert into ABWPREISGELD (ABWID, ABWBEZ, ABWANZAHL, ABWTEXT, ABWABT, ABWAUSNR) values (1, 'E', 2, "
      "'Italiener', 'J', 12)");
  InMenu([&] {
    Preview("12");
    // Resolving the 0 for the query must not write back into the menu field.
    EXPECT_EQ(menu.EdAusNr_bis.Text(), "0");
  });
  ASSERT_EQ(host.Calls(), std::vector<std::string>{"Vorschau QRBBogen"});
  ASSERT_EQ(host.Pages().size(), 1u);
  const rpt::TPage& page = host.Pages()[0];
  EXPECT_TRUE(Has(page, "12")) << PageText(page);
  EXPECT_TRUE(Has(page, "Huhn Hans")) << PageText(page);
  EXPECT_TRUE(Has(page, "12.345,67")) << PageText(page);
  EXPECT_TRUE(Has(page, "12.348,17")) << PageText(page);  // end sum
  EXPECT_TRUE(Has(page, "Verwendung der Stiftungen")) << PageText(page);
  EXPECT_TRUE(Has(page, "2 E auf Italiener in der Jugendgruppe")) << PageText(page);
}

TEST_F(BSheetTest, BothRangesZeroFindNobody) {
  // An exhibitor exists, so the expected message comes from the 0 to 0 range and not from an empty
  // table.
  Add(TExhibitor{.ausnr = 12});
  InMenu([&] {
    driver.ExpectMessage(kw::kNoExhibitorFound);
    driver.Click(menu.BtnBBogenVorschau);
  });
  EXPECT_TRUE(host.Calls().empty());
}

}  // namespace
}  // namespace kwtest

namespace kwtest {
namespace {

class BSheetContentTest : public TPapersSuite {
 protected:
  void SetUp() override {
    TPapersSuite::SetUp();
    // Deleting first keeps the insert from meeting a row already there for this code. The code is
    // characters 5 to 12 of the IBAN given to exhibitor 20.
    Run("delete from REFBLZBIC where RBB_BLZ = '37040044'", kw::kAliasBankCodes);
    Run("insert into REFBLZBIC (RBB_BLZ, RBB_BIC) values ('37040044', 'COBADEFFXXX')", kw::kAliasBankCodes);
    Add(TExhibitor{.ausnr = 20, .iban = "DE89370400440532013000", .katalog = 0, .unkosten = 1});
    // Fee 3 has an amount but no count: summed, not printed; fees 6 to 10 never count.
    Run("update AUSKOPF set DIVK1 = 2, DIVK1_DM = 4, DIVK3 = 0, DIVK3_DM = 5, DIVK6 = 1, DIVK6_DM = 7 where AUSNR = 20");
    Run("update KONDA1 set DIVK1_TEXT = 'Kaefigreinigung', DIVK3_TEXT = 'Futtergeld'");
    // Fifty animals are enough to force a second page. At 1.50 each they make 75.00 of stand fees,
    // and the breed changes at position 26.
    for (int i = 1; i <= 50; ++i)
      Add(TAnimal{.ausnr = 20, .posnr = i, .cage = 100 + i, .breed = i <= 25 ? "020" : "030",
                  .breed_text = i <= 25 ? "Italiener" : "Sebright", .fee = 1.5});
  }
  std::vector<rpt::TPage> Sheets() {
    InMenu([&] {
      driver.Type(menu.EdAusNr_von, "20");
      driver.Click(menu.BtnBBogenVorschau);
    });
    return host.Pages();
  }
  // "Text am Ende" on: the box opens the text-block editor, which is closed unchanged.
  void CheckClosingText() {
    // The expected window is registered before the box is set, because setting it opens the editor
    // at once.
    driver.ExpectWindow("TFTBAusFormulare", [&](ui::TForm& editor) { driver.CloseBox(editor); });
    menu.CBVarText.SetChecked(true);
  }
};

TEST_F(BSheetContentTest, HeadFeesAndPages) {
  menu.CBGutschein.SetChecked(true);
  const std::vector<rpt::TPage> pages = Sheets();
  ASSERT_GE(pages.size(), 2u);
  const rpt::TPage& first = pages.front();
  // Without CBmitIBAN just the first three and last four characters of the IBAN stay readable,
  // while the BIC is still found from the full number.
  EXPECT_TRUE(Has(first, "DE8XXXXXXXXXXXXXXX3000")) << PageText(first);
  EXPECT_TRUE(Has(first, "COBADEFFXXX"));
  EXPECT_FALSE(Has(first, "LV:"));
  const rpt::TPage& last = pages.back();
  EXPECT_TRUE(Has(last, "2 Kaefigreinigung")) << PageText(last);
  EXPECT_FALSE(Has(last, "0 Futtergeld"));
  EXPECT_TRUE(Has(last, "75,00"));  // 50 stand fees of 1,50
  // 75 + 1 + 4 + 5 (fee 3 without count) = 85; fee 6 never.
  EXPECT_TRUE(Has(last, "85,00")) << PageText(last);
  // No voucher with KATALOG_DM 0 even when asked.
  EXPECT_FALSE(Has(last, "Katalog-Gutschein für Melde-Nummer:"));
  // The continuation titles stand on the second page, not on the first.
  int first_titles = 0;
  // The comparison adds 1 for each matching band, so the checks pin the exact number of title
  // bands: none on the first page, one on the second.
  for (const rpt::TBandPlacement& band : first.bands) first_titles += band.band == "QRBdChHeader";
  EXPECT_EQ(first_titles, 0);
  int second_titles = 0;
  for (const rpt::TBandPlacement& band : pages[1].bands) second_titles += band.band == "QRBdChHeader";
  EXPECT_EQ(second_titles, 1);
  EXPECT_TRUE(Has(pages[1], "Pos"));
}

TEST_F(BSheetContentTest, ASecondExhibitorWithLongTextsStartsWithHisHeadAndKeepsTheLayout) {
  AddLongExhibitor(21);
  menu.CBBankdaten.SetChecked(true);
  menu.CBBewertung.SetChecked(true);
  menu.CBGutschein.SetChecked(true);
  InMenu([&] {
    driver.Type(menu.EdAusNr_von, "20");
    driver.Type(menu.EdAusNr_bis, "21");
    driver.Click(menu.BtnBBogenVorschau);
  });
  const std::vector<rpt::TPage>& pages = host.Pages();
  ASSERT_GE(pages.size(), 3u);
  // Titles above the address block belong only to an exhibitor's later pages.
  for (const rpt::TPage& page : pages) {
    bool head = false, continuation = false;
    for (const rpt::TBandPlacement& band : page.bands) {
      head = head || band.band == "QRBdKopf";
      continuation = continuation || band.band == "QRBdChHeader";
    }
    EXPECT_FALSE(head && continuation) << "page " << page.number;
  }
  // The last page must belong to 21, which shows that the long name was reached after the sheets
  // of 20.
  EXPECT_TRUE(Has(pages.back(), "Dr. med. vet. Müller-Lüdenscheidt-Großhäuser Hans-Jürgen Maximilian Ödönä"))
      << PageText(pages.back());
  EXPECT_THAT(rpt::CheckLayout(pages, bbogen.QRBBogen.LayoutAllowances()), ::testing::IsEmpty());
}

TEST_F(BSheetContentTest, WholeIbanClubVoucherAndJudging) {
  Run("update KONDA1 set POSERFKEY1 = 'J'");
  Run("insert into VEREINE (VER_NR, VER_NAME) values (7, 'Rassegefluegel Nord')");
  // A catalogue amount other than 0 is needed for the voucher; the seed has 0.
  Run("update AUSKOPF set VER_NR = 7, KATALOG_DM = 8 where AUSNR = 20");
  // Position 1 stands on the first page, where the 95 points are looked for.
  Run("update AUSPOS set PUNKTE = 95, PREIS = 'E' where KEY1_POSNR = 1");
  menu.CBGutschein.SetChecked(true);
  menu.CBBewertung.SetChecked(true);
  std::vector<rpt::TPage> pages;
  InMenu([&] {
    EXPECT_TRUE(menu.CBmitIBAN.Visible());
    menu.CBmitIBAN.SetChecked(true);
    driver.Type(menu.EdAusNr_von, "20");
    driver.Click(menu.BtnBBogenVorschau);
    pages = host.Pages();
  });
  ASSERT_FALSE(pages.empty());
  EXPECT_TRUE(Has(pages.front(), "DE89370400440532013000"));
  EXPECT_TRUE(Has(pages.front(), "LV:"));
  EXPECT_TRUE(Has(pages.front(), "Rassegefluegel Nord"));
  EXPECT_TRUE(Has(pages.front(), "95"));
  EXPECT_TRUE(Has(pages.back(), "Katalog-Gutschein für Melde-Nummer:"));
  // The voucher's cut: dashes on both sides of "hier  trennen", a scissors at either end.
  const TCutLine cut = CutLineOf(pages.back());
  ASSERT_TRUE(cut.found);
  EXPECT_GT(cut.left_rules, 1);
  EXPECT_GT(cut.right_rules, 1);
  EXPECT_TRUE(cut.gaps);
  EXPECT_EQ(cut.scissors_outside, 2);
}

TEST_F(BSheetContentTest, RefusedMakerLineRunsNothing) {
  Run("update KONDA1 set POSERFKEY1 = 'J'");
  InMenu([&] {
    // The line holds a second statement and must be refused whole. The row counts at the end show
    // that the delete never ran.
    driver.Type(menu.EdSQLBBRK, "and 1 = 1; delete from AUSKOPF");
    driver.Type(menu.EdAusNr_von, "20");
    driver.ExpectMessage("Die SQL-Bedingung wird nicht ausgeführt");
    driver.Click(menu.BtnBBogenVorschau);
    // This condition is accepted and does run: exhibitor 20 has a catalogue amount of 0, so it
    // leaves nobody and the other message appears.
    driver.Type(menu.EdSQLBBRK, "and KATALOG_DM <> 0");
    driver.ExpectMessage(kw::kNoExhibitorFound);
    driver.Click(menu.BtnBBogenVorschau);
  });
  EXPECT_TRUE(host.Calls().empty());
  EXPECT_EQ(Rows("select AUSNR from AUSKOPF").size(), 1u);
  EXPECT_EQ(Rows("select KEY1_AUSNR from AUSPOS").size(), 50u);
}

TEST_F(BSheetContentTest, BoldWordOfTheClosingTextPrintsBold) {
  CheckClosingText();
  rpt::TRichDocument doc;
  rpt::TRichParagraph paragraph;
  rpt::TFont bold;
  bold.bold = true;
  paragraph.runs.push_back({"Bitte ", rpt::TFont{}});
  paragraph.runs.push_back({"pünktlich", bold});
  doc.paragraphs.push_back(paragraph);
  // The text is saved after the editor has closed, so the preview reads this file with its bold
  // run.
  rpt::SaveRtfFile(kw::kTextBlockBBogen, doc);
  const std::vector<rpt::TPage> pages = Sheets();
  bool found = false;
  for (const rpt::TPageItem& item : pages.back().items)
    if (const auto* text = std::get_if<rpt::TTextItem>(&item); text && text->text.find("pünktlich") != std::string::npos) {
      found = true;
      EXPECT_TRUE(text->font.bold);
    }
  // Without this check the loop would pass even if the word were not printed at all.
  EXPECT_TRUE(found) << PageText(pages.back());
}

TEST_F(BSheetContentTest, MissingClosingTextIsAnErrorAndNoSheet) {
  CheckClosingText();
  // The file goes away only after the box is set, so the error arises at the preview. The closing
  // text is loaded before anything is shown, hence no host call.
  std::filesystem::remove(rtl::MapPath(kw::kTextBlockBBogen));
  InMenu([&] {
    driver.Type(menu.EdAusNr_von, "20");
    driver.ExpectMessage("TBBBogen.txt");
    driver.Click(menu.BtnBBogenVorschau);
  });
  EXPECT_TRUE(host.Calls().empty());
}

}  // namespace
}  // namespace kwtest

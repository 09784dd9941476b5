/*
 * Drives the label format window through a test driver and checks the edits, the table and the
 * reports it changes. Windows open modally, so each expected window or message is registered
 * before the action that opens it, and its callback runs while it is open. The fixture starts from
 * an empty table, which makes the window show the default format; the edge case writes its own row
 * by SQL.
 */
#include "app/papers/label_formats.h"

#include <gtest/gtest.h>

#include "app/masterdata/master_data_menu.h"
#include "app/papers/papers_test_support.h"
#include "platform/report/units.h"

namespace kwtest {
namespace {

class LabelFormatsTest : public TPapersSuite {
 protected:
  void SetUp() override {
    TPapersSuite::SetUp();
    // Without stored rows the window falls back to the default format, and the first one added
    // gets number 1.
    Run("delete from ADRAUFKLFORMAT");
  }
  // Runs `act` inside the open window. It closes the window afterwards only if `act` has not done
  // so, as a click on BtnEnde does; otherwise ShowModal would not return.
  void InFormats(const std::function<void()>& act) {
    driver.ExpectWindow("TFAdrAufklFormat", [&](ui::TForm& f) {
      act();
      if (f.Showing()) driver.CloseBox(f);
    });
    adr_aufkl_format.ShowModal();
  }
  // Fills the six fields and computes, which also enables the button for a new format and, if rows
  // exist, the one for a change.
  void Enter(int columns, int rows, const char* top = "0", const char* bottom = "0", const char* left = "0",
             const char* right = "0") {
    driver.Type(adr_aufkl_format.EdRoben, top);
    driver.Type(adr_aufkl_format.EdRunten, bottom);
    driver.Type(adr_aufkl_format.EdRlinks, left);
    driver.Type(adr_aufkl_format.EdRrechts, right);
    driver.Type(adr_aufkl_format.EdSpalten, std::to_string(columns));
    driver.Type(adr_aufkl_format.EdAnzjeSpalte, std::to_string(rows));
    driver.Click(adr_aufkl_format.Berechnen);
  }
  std::string Size() { return adr_aufkl_format.EdBreite.Text() + " x " + adr_aufkl_format.EdHoehe.Text(); }
};

TEST_F(LabelFormatsTest, EmptyTableShowsTheDesignedFormatAndComputesSizes) {
  InFormats([&] {
    // The default margins 10 and 5 leave 195 mm for 3 columns, 65 each; 297 / 7 = 42.43 is shown
    // with one decimal.
    EXPECT_EQ(Size(), "65,0 x 42,4");
    EXPECT_FALSE(adr_aufkl_format.BtnAendern.Enabled());
    EXPECT_FALSE(adr_aufkl_format.BtnLoeschen.Enabled());
    EXPECT_FALSE(adr_aufkl_format.EdFontName.Visible());
    Enter(3, 8);
    // No side margins now: 210 / 3 = 70, and 297 / 8 = 37.125.
    EXPECT_EQ(Size(), "70,0 x 37,1");
    Enter(2, 7);
    EXPECT_EQ(Size(), "105,0 x 42,4");
    driver.Click(adr_aufkl_format.RBEndlos);
    EXPECT_EQ(adr_aufkl_format.EdRoben.Text(), "0");
    EXPECT_EQ(adr_aufkl_format.EdSpalten.Text(), "1");
    EXPECT_TRUE(adr_aufkl_format.EdFontName.Visible());
    driver.Click(adr_aufkl_format.Berechnen);
    // One column without margins takes the whole 210 mm.
    EXPECT_EQ(adr_aufkl_format.EdBreite.Text(), "210,0");
  });
}

// Follows two formats through storing, changing and deleting, with the grid and the hidden number
// checked after each reload.
TEST_F(LabelFormatsTest, NewChangeDeleteAndTheGridBackOnItsFirstRow) {
  InFormats([&] {
    Enter(3, 8);
    driver.Click(adr_aufkl_format.BtnNeuAnlage);
    EXPECT_EQ(Rows("select AKL_NUMMER, AKL_SPALTEN, AKL_ANZJESPALTE, AKL_ENDLOS from ADRAUFKLFORMAT"),
              (std::vector<kw::TSqlRow>{{"1", "3", "8", "N"}}));
    EXPECT_FALSE(adr_aufkl_format.BtnNeuAnlage.Enabled());
    Enter(2, 7);
    driver.Click(adr_aufkl_format.BtnNeuAnlage);
    // The title row plus two formats.
    EXPECT_EQ(adr_aufkl_format.DBGrid1.RowCount(), 3);
    // Grid row 2 is the second format; picking it loads its number and sizes and allows deleting.
    driver.SelectCell(adr_aufkl_format.DBGrid1, 0, 2);
    EXPECT_EQ(adr_aufkl_format.DBEdNummer.Text(), "2");
    EXPECT_EQ(Size(), "105,0 x 42,4");
    EXPECT_TRUE(adr_aufkl_format.BtnLoeschen.Enabled());
    Enter(2, 8);
    driver.Click(adr_aufkl_format.BtnAendern);
    // After a change the grid and the number go back to the first format, although the second was
    // edited.
    EXPECT_EQ(adr_aufkl_format.DBGrid1.Row(), 1);
    EXPECT_EQ(adr_aufkl_format.DBEdNummer.Text(), "1");
    EXPECT_EQ(Rows("select AKL_ANZJESPALTE from ADRAUFKLFORMAT where AKL_NUMMER = 2"), (std::vector<kw::TSqlRow>{{"8"}}));
    // The second format has to be picked again, or the deletion would hit number 1.
    driver.SelectCell(adr_aufkl_format.DBGrid1, 0, 2);
    driver.Click(adr_aufkl_format.BtnLoeschen);
    EXPECT_EQ(Rows("select AKL_NUMMER from ADRAUFKLFORMAT"), (std::vector<kw::TSqlRow>{{"1"}}));
  });
}

TEST_F(LabelFormatsTest, CountsBelowOneAreRefused) {
  InFormats([&] {
    driver.Type(adr_aufkl_format.EdSpalten, "0");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], "Eingabe muss ein Wert > 0 sein");
      driver.Enter(box);
    });
    driver.Leave(adr_aufkl_format.EdSpalten);
    // The refused field keeps the focus, so the user must correct it before moving on.
    EXPECT_EQ(adr_aufkl_format.ActiveControl(), &adr_aufkl_format.EdSpalten);
  });
}

// Each margin gets a text that is no number. One message is expected per field, the text becomes
// 0,0 and the focus stays.
TEST_F(LabelFormatsTest, AMarginThatIsNoNumberIsRefusedOnce) {
  InFormats([&] {
    auto& f = adr_aufkl_format;
    for (ui::TEdit* margin : {&f.EdRoben, &f.EdRunten, &f.EdRlinks, &f.EdRrechts}) {
      driver.Type(*margin, "x");
      driver.ExpectMessage("'x' ist kein gültiger Gleitkommawert");
      driver.Leave(*margin);
      EXPECT_TRUE(driver.PendingExpectations().empty()) << margin->Name();
      EXPECT_EQ(margin->Text(), "0,0") << margin->Name();
      EXPECT_EQ(f.ActiveControl(), margin) << margin->Name();
      // Leaves a valid value behind, so the next margin is tested alone.
      margin->SetText("0");
    }
  });
}

TEST_F(LabelFormatsTest, BackAppliesTheFormatToTheWindowsAndTheReports) {
  // Must exist before the window is closed with BtnEnde, which writes only to the menus it finds.
  kw::TFStammdaten stammdaten;
  EXPECT_EQ(menu.LAdrAufklFormat.Caption(), "65,0 x 42,4");
  InFormats([&] {
    Enter(2, 7, "0", "0", "0", "0");
    driver.Click(adr_aufkl_format.BtnEnde);
  });
  for (const ui::TLabel* label : {&menu.LAdrAufklFormat, &stammdaten.LAdrAufklFormat})
    EXPECT_EQ(label->Caption(), "105,0 x 42,4");
  EXPECT_EQ(stammdaten.LSpalten.Caption(), "2");
  EXPECT_EQ(menu.LAnzjeSpalte.Caption(), "7");
  EXPECT_EQ(adr_aufkl.QRAdrAufkl.Page().Columns(), 2);
  EXPECT_EQ(adr_aufkl_stamm.QRAdrAufkl.Page().left_margin_mm, 0);
  // The tolerance of 1e-6 proves that the exact 297 / 7 arrives; the shown 42,4 would fail.
  EXPECT_NEAR(adr_aufkl.QRAdrAufkl.FindBand("QRBdDetail")->Height(), rpt::MmToUnits(297.0 / 7), 1e-6);
  // The page of this report is one label row long, not a whole sheet.
  EXPECT_NEAR(adr_aufkl_sach_preise.QRAdrAufkl.Page().PaperLengthMm(), 297.0 / 7, 1e-6);
  EXPECT_EQ(adr_aufkl_endlos.QRAdrAufkl.Page().Columns(), 1);  // never changed
}

}  // namespace
}  // namespace kwtest

namespace kwtest {
namespace {

class LabelFormatsEdgeTest : public TPapersSuite {};

// A row with 0 columns, written past the window's own checks, is loaded into the edits and refused
// only when BtnEnde asks for a size. The window still closes, and the reports keep the 3 columns
// they had.
TEST_F(LabelFormatsEdgeTest, StoredZeroCountKeepsThePreviousGeometryAndTheHelpOpens) {
  Run("delete from ADRAUFKLFORMAT");
  Run("insert into ADRAUFKLFORMAT (AKL_NUMMER, AKL_SPALTEN, AKL_ANZJESPALTE, AKL_ROBEN, AKL_RUNTEN, AKL_RLINKS, "
      "AKL_RRECHTS, AKL_BREITE, AKL_HOEHE, AKL_ENDLOS) values (1, 0, 7, 0, 0, 10, 5, 0, 0, 'N')");
  driver.ExpectWindow("TFAdrAufklFormat", [&](ui::TForm& f) {
    // Registered inside the outer callback, because the help opens on top of the format window and
    // must be closed before the next click.
    driver.ExpectWindow("TFHilfe_Etiketten", [&](ui::TForm& help) { driver.Click(static_cast<kw::TFHilfe_Etiketten&>(help).BtnVerstanden); });
    driver.Click(adr_aufkl_format.BtnHilfeEtiketten);
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], "Eingabe muss ein Wert > 0 sein");
      driver.Enter(box);
    });
    driver.Click(adr_aufkl_format.BtnEnde);
    EXPECT_FALSE(f.Showing());
  });
  adr_aufkl_format.ShowModal();
  // The caption is still the default summary, so the refused format was not applied even in part.
  EXPECT_EQ(menu.LAdrAufklFormat.Caption(), "65,0 x 42,4");
  EXPECT_EQ(adr_aufkl.QRAdrAufkl.Page().Columns(), 3);
}

}  // namespace
}  // namespace kwtest

/*
 * Checks the address labels through the windows that start them and by calling the reports
 * directly. The headless host keeps the laid-out pages, from which the tests read names and
 * numbers, while the address file is compared byte for byte on disk. SetUp gives each test an
 * empty address book and an existing target folder.
 */
#include "app/core/aliases.h"
#include "app/papers/address_labels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/masterdata/master_data_menu.h"
#include "app/papers/papers_test_support.h"
#include "platform/rtl/paths.h"

namespace kwtest {
namespace {

class AddressLabelsTest : public TPapersSuite {
 protected:
  // The book then holds only what the test inserts. The folder is made each time because one test
  // removes it and the report does not create it.
  void SetUp() override {
    TPapersSuite::SetUp();
    Run("delete from ADRESSE", kw::kAliasAddresses);
    std::filesystem::create_directories(rtl::MapPath("C:\\ZRW\\Veradirad\\Schriftverkehr"));
  }
  // Read in binary so that line ends and the single-byte umlauts are compared as written. A
  // missing file reads as the empty text.
  static std::string FileText() {
    std::ifstream in(rtl::MapPath(kw::kAddressFile), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Picks out name lines by first name, in page order, so test data must use Hans or Eva.
  std::vector<std::string> NameLines() {
    std::vector<std::string> names;
    for (const rpt::TPage& page : host.Pages())
      for (const std::string& t : page.Texts())
        if (t.find(" Hans") != std::string::npos || t.find(" Eva") != std::string::npos) names.push_back(t);
    return names;
  }
};

// Number order and name order are opposite here (1 Zeller, 2 Anders), so each list shows which
// report ran.
TEST_F(AddressLabelsTest, SheetLabelsByNumberContinuousByName) {
  Add(TExhibitor{.ausnr = 2, .name = "Anders"});
  Add(TExhibitor{.ausnr = 1, .name = "Zeller"});
  InMenu([&] {
    driver.Type(menu.EdAusNr_bis, "9");
    driver.Click(menu.BtnAdrAufklVorschau);
    EXPECT_EQ(NameLines(), (std::vector<std::string>{"Zeller Hans", "Anders Hans"}));
    EXPECT_TRUE(Has(host.Pages().front(), "1"));  // the number at the top right
    adr_aufkl_format.RBEndlos.SetChecked(true);
    driver.Click(menu.BtnAdrAufklVorschau);
    EXPECT_EQ(NameLines(), (std::vector<std::string>{"Anders Hans", "Zeller Hans"}));
    EXPECT_EQ(host.Pages().size(), 2u);  // one label per page
    // Anders is exhibitor 2, and the continuous label carries no number.
    EXPECT_FALSE(Has(host.Pages().front(), "2"));
    driver.Click(menu.BtnAdrAufklDruck);  // the print is always on sheets
    EXPECT_EQ(NameLines(), (std::vector<std::string>{"Zeller Hans", "Anders Hans"}));
    EXPECT_EQ(menu.EdAusNr_bis.Text(), "9");
  });
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"Vorschau QRAdrAufkl", "Vorschau QRAdrAufkl_Endlos",
                                                    "Druckereinrichtung QRAdrAufkl", "Druck QRAdrAufkl"}));
}

// The rows go in out of order, and two share postal code 10000, so NAME has to decide between
// Müller and Unter. Preview and print are two runs, yet each address stands in the file once: the
// second run replaces the file instead of adding to it.
TEST_F(AddressLabelsTest, AddressBookLabelsWriteTheAddressFileOfTheLastRun) {
  Run("insert into ADRESSE (ID, NAME, VORNAME, STRASSE, PLZ, ORT) values (1, 'Ober', 'Eva', 'Weg; 2', '20000', 'B')", kw::kAliasAddresses);
  Run("insert into ADRESSE (ID, NAME, VORNAME, STRASSE, PLZ, ORT) values (2, 'Unter', 'Hans', 'Gasse 1', '10000', 'A')", kw::kAliasAddresses);
  Run("insert into ADRESSE (ID, NAME, VORNAME, STRASSE, PLZ, ORT) values (3, 'Müller', 'Eva', 'Straße 3', '10000', 'C')", kw::kAliasAddresses);
  kw::TFStammdaten stammdaten;
  stammdaten.OnAdrAufkl = [this](rpt::TReportOutput output) {
    adr_aufkl_stamm.Ausgeben(nullptr, output, [] { ui::ShowMessage(kw::kNoExhibitorFound); });
  };
  driver.ExpectWindow("TFStammdaten", [&](ui::TForm& f) {
    driver.Click(stammdaten.BtnVAdrAufkl);
    driver.Click(stammdaten.BtnDAdrAufkl);
    driver.CloseBox(f);
  });
  stammdaten.ShowModal();
  EXPECT_EQ(NameLines(), (std::vector<std::string>{"Müller Eva", "Unter Hans", "Ober Eva"}));  // PLZ, NAME
  // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
  // and "e" is one; "l" after \xFC is not.
  EXPECT_EQ(FileText(), "Name;Vorname;Stra\xDF" "e;PLZ;Ort;\r\n"
                        "M\xFCller;Eva;Stra\xDF" "e 3;10000;C;\r\n"
                        "Unter;Hans;Gasse 1;10000;A;\r\n"
                        "Ober;Eva;\"Weg; 2\";20000;B;\r\n");
  EXPECT_FALSE(std::filesystem::exists(rtl::MapPath(kw::kAddressFile) + ".tmp"));
}

TEST_F(AddressLabelsTest, AFailedRunLeavesThePreviousFile) {
  Run("insert into ADRESSE (ID, NAME, VORNAME, STRASSE, PLZ, ORT) values (1, 'Ober', 'Eva', 'Weg 2', '20000', 'B')", kw::kAliasAddresses);
  std::ofstream(rtl::MapPath(kw::kAddressFile), std::ios::binary) << "alt\r\n";
  // Throws once the first label is out: the temporary file is open by then, but the report's
  // AfterPrint, which renames it, is not reached.
  adr_aufkl_stamm.QRAdrAufkl.FindBand("QRBdDetail")->AfterPrint = [](rpt::TQRCustomBand&, bool) {
    throw rtl::Exception("Druck abgebrochen");
  };
  EXPECT_THROW(adr_aufkl_stamm.Ausgeben(nullptr, rpt::TReportOutput::kPreview, [] {}), rtl::Exception);
  EXPECT_EQ(FileText(), "alt\r\n");
  // A missing folder: the run does not start.
  adr_aufkl_stamm.QRAdrAufkl.FindBand("QRBdDetail")->AfterPrint = nullptr;
  // Without the folder the temporary file cannot be opened, so the report's BeforePrint throws.
  std::filesystem::remove_all(rtl::MapPath("C:\\ZRW\\Veradirad\\Schriftverkehr"));
  EXPECT_THROW(adr_aufkl_stamm.Ausgeben(nullptr, rpt::TReportOutput::kPreview, [] {}), rtl::Exception);
  EXPECT_TRUE(host.Calls().size() <= 2u);
}

// One exhibitor with three animals, two of them with a prize: a label belongs to a prize, so the
// same name must come out twice.
TEST_F(AddressLabelsTest, EachObjectPrizeGetsItsLabel) {
  Add(TExhibitor{.ausnr = 1, .name = "Sieger"});
  Add(TAnimal{.ausnr = 1, .posnr = 1, .cage = 10});
  Add(TAnimal{.ausnr = 1, .posnr = 2, .cage = 11});
  Add(TAnimal{.ausnr = 1, .posnr = 3, .cage = 12});
  Run("update AUSPOS set PREIS = 'SP', PREISGELD = 0 where KEY1_POSNR <= 2");
  ASSERT_TRUE(adr_aufkl_sach_preise.Ausgeben("", rpt::TReportOutput::kPreview, [] {}));
  int labels = 0;
  for (const rpt::TPage& page : host.Pages())
    for (const std::string& t : page.Texts()) labels += t == "Sieger Hans";
  EXPECT_EQ(labels, 2);
  // Cage number and prize stand together in the number field.
  EXPECT_TRUE(Has(host.Pages().front(), "10 SP"));
  bool empty = false;
  // No animal holds this prize, so `on_empty` is called and the answer is false.
  EXPECT_FALSE(adr_aufkl_sach_preise.Ausgeben("E", rpt::TReportOutput::kPreview, [&] { empty = true; }));
  EXPECT_TRUE(empty);
}

}  // namespace
}  // namespace kwtest

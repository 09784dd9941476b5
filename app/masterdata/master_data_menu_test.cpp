// The master-data menu driven headless: every button opens its window modally, the directory's
// choice "nur Rasse" and its range, and the label buttons that wait for their windows.
#include "app/masterdata/master_data_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/masterdata/address_window.h"
#include "app/masterdata/breed_directory.h"
#include "app/masterdata/breed_editor.h"
#include "app/masterdata/breed_latin.h"
#include "app/masterdata/breed_quick_search.h"
#include "app/masterdata/breed_tools.h"
#include "app/masterdata/club_window.h"
#include "app/masterdata/email_settings.h"
#include "app/masterdata/test_master_data.h"
#include "platform/report/headless_report_host.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

// The menu finds its windows through global pointers, so they have to exist as members even where
// no test names them. The databases are shared by the suite, while windows, driver and report host
// are new for each test.
class MasterDataMenuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = new kwtest::TMasterDataFolder(); }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // Catches what a test body cannot see: a message that was announced with ExpectMessage but never
  // came fails here, as does a failure the driver noted.
  void TearDown() override {
    EXPECT_TRUE(driver_.Failures().empty());
    EXPECT_TRUE(driver_.PendingExpectations().empty());
  }
  // Opens the menu, lets `work` act in it, then ends it with "&E N D E".
  void InMenu(const std::function<void()>& work) {
    // Has to be announced before ShowModal, which returns only after the window is closed; `work`
    // therefore runs inside that call, and the click on BtnEnde lets it return.
    driver_.ExpectWindow("TFStammdaten", [&](ui::TForm&) {
      work();
      driver_.Click(menu_.BtnEnde);
    });
    menu_.ShowModal();
  }
  // Looks through the pages the host holds at the moment, which are those of the latest run: after
  // a print without colours it is false even if the preview before had them.
  bool HasColourLine() const {
    for (const rpt::TPage& page : host_.Pages())
      for (const rpt::TBandPlacement& band : page.bands)
        if (band.band == "QRBdFarbe") return true;
    return false;
  }

  static kwtest::TMasterDataFolder* folder_;
  kwtest::ScopedTempFolder config_{"kwconfig-"};
  kwtest::ScopedEnvironmentVariable xdg_{"XDG_CONFIG_HOME", config_.Path()};
  ui::THeadlessDriver driver_;
  rpt::THeadlessReportHost host_;
  // Dereferences folder_ while the fixture is being built; that works because GoogleTest calls
  // SetUpTestSuite before it constructs the first test object.
  TFStamm_EMail email_{folder_->databases};
  TFAdresse adresse_{folder_->databases};
  TFVerein verein_{folder_->databases};
  TFRasseFarbe rasse_farbe_{folder_->databases.Executor()};
  TFRasse rasse_{folder_->databases.Executor()};
  TFRasse_Latein rasse_latein_{folder_->databases.Executor()};
  TFCodieren codieren_{folder_->databases.Executor()};
  TFRasseVerz directory_;
  // Declared last and so destroyed first, while the windows it opens still exist.
  TFStammdaten menu_;
};

kwtest::TMasterDataFolder* MasterDataMenuTest::folder_ = nullptr;

TEST_F(MasterDataMenuTest, EachButtonOpensItsWindowModally) {
  // The two help dialogs at the end have no member in the fixture, since the menu creates them on
  // the click.
  const std::pair<ui::TButton*, const char*> buttons[] = {
      {&menu_.BtnAdresse, "TFAdresse"},
      {&menu_.BtnVereine, "TFVerein"},
      {&menu_.BtnRasse, "TFRasseFarbe"},
      {&menu_.Button2, "TFRasse"},
      {&menu_.Button1, "TFRasse_Latein"},
      {&menu_.BtnCodieren, "TFCodieren"},
      {&menu_.BtnEMail, "TFStamm_EMail"},
      {&menu_.BtnHilfeSpeichern, "TFHilfe_Vereine"},
      {&menu_.BtnHilfeBewerf, "TFHilfe_Rasse"},
  };
  InMenu([&] {
    for (const auto& [button, window] : buttons) {
      // Stays false if the window never comes or is not modal, so one check covers both.
      bool shown = false;
      driver_.ExpectWindow(window, [&](ui::TForm& f) {
        shown = f.Modal();
        // Closing the window lets the click below return, as the menu's handler waits in
        // ShowModal.
        driver_.CloseBox(f);
      });
      driver_.Click(*button);
      EXPECT_TRUE(shown) << window;
      // The menu stays open beneath the window just closed, ready for the next button.
      EXPECT_TRUE(menu_.Showing());
    }
  });
  EXPECT_FALSE(menu_.Showing());
}

TEST_F(MasterDataMenuTest, AddressLabelButtonsCallTheLabelWindowsAndShowTheDesignedFormat) {
  // Checked before the hooks are assigned: the buttons are enabled without them.
  for (ui::TButton* b : {&menu_.BtnVAdrAufkl, &menu_.BtnDAdrAufkl, &menu_.BtnAdrAufklFormat})
    EXPECT_TRUE(b->Enabled()) << b->Name();
  EXPECT_EQ(menu_.LAdrAufklFormat.Caption(), "65,0 x 42,4");
  EXPECT_EQ(menu_.LSpalten.Caption(), "3");
  EXPECT_EQ(menu_.LAnzjeSpalte.Caption(), "7");
  EXPECT_EQ(menu_.LBahnen.Caption(), "Bahnen");
  EXPECT_EQ(menu_.LFormat.Caption(), "Breite x Höhe");
  std::vector<std::string> calls;
  // The hooks stand in for the label windows and note their calls, so the list at the end shows
  // order, number and the output asked for.
  menu_.OnAdrAufkl = [&](rpt::TReportOutput output) {
    calls.push_back(output == rpt::TReportOutput::kPreview ? "Vorschau" : "Druck");
  };
  menu_.OnAdrAufklFormat = [&] { calls.push_back("Format"); };
  InMenu([&] {
    driver_.Click(menu_.BtnVAdrAufkl);
    driver_.Click(menu_.BtnDAdrAufkl);
    driver_.Click(menu_.BtnAdrAufklFormat);
  });
  EXPECT_EQ(calls, (std::vector<std::string>{"Vorschau", "Druck", "Format"}));
}

TEST_F(MasterDataMenuTest, OnlyBreedsIsNAtEveryOpeningAndAcceptsNothingButJOrN) {
  InMenu([&] {
    EXPECT_EQ(menu_.EdnurRasse.Text(), "N");
    driver_.Type(menu_.EdnurRasse, "x");
    // Announced before the field is left, because the message comes up during Leave.
    driver_.ExpectMessage("Bitte geben Sie J oder N ein!");
    driver_.Leave(menu_.EdnurRasse);
    // The refused "x" has been replaced by "J" and the focus is back in the field.
    EXPECT_EQ(menu_.EdnurRasse.Text(), "J");
    EXPECT_EQ(menu_.ActiveControl(), &menu_.EdnurRasse);
    driver_.Leave(menu_.EdnurRasse);  // "J" is accepted
    EXPECT_NE(menu_.ActiveControl(), &menu_.EdnurRasse);
  });
  // The first opening ended with "J", so "N" here comes from the show handler and not from the
  // construction.
  InMenu([&] { EXPECT_EQ(menu_.EdnurRasse.Text(), "N"); });
}

TEST_F(MasterDataMenuTest, DirectoryOfTheChosenGroupsWithOrWithoutColours) {
  InMenu([&] {
    // Both ends belong to the range: 030 to 030 is the one group 030.
    driver_.Type(menu_.EdGruppe_von, "030");
    driver_.Type(menu_.EdGruppe_bis, "030");
    driver_.Click(menu_.BtnVRasseverz);
    // The choice still stands at the "N" of the opening, which means with colours.
    EXPECT_TRUE(HasColourLine());
    driver_.Type(menu_.EdnurRasse, "J");
    driver_.Click(menu_.BtnDRasseverz);
    EXPECT_FALSE(HasColourLine());
    // Leaving out the colours must not leave out the breeds, so a breed's line is looked for as
    // well.
    EXPECT_THAT(host_.Pages().front().Texts(), ::testing::Contains(::testing::StartsWith("Orpington")));
  });
  // The preview makes one call and the print two, printer setup before printing, which gives three
  // in this order.
  EXPECT_THAT(host_.Calls(),
              ::testing::ElementsAre("Vorschau QRRasseVerz", "Druckereinrichtung QRRasseVerz", "Druck QRRasseVerz"));
}

TEST_F(MasterDataMenuTest, EmptyRangeSaysNoBreedFound) {
  InMenu([&] {
    // Both range fields are still empty here, and an empty range finds no breed; 900 to 999 below
    // does the same with a range filled in.
    driver_.ExpectMessage("keine Rasse gefunden");
    driver_.Click(menu_.BtnVRasseverz);
    driver_.Type(menu_.EdGruppe_von, "900");
    driver_.Type(menu_.EdGruppe_bis, "999");
    driver_.ExpectMessage("keine Rasse gefunden");
    driver_.Click(menu_.BtnDRasseverz);
  });
  // With no breed found the host is not called at all, so not even the printer setup opens.
  EXPECT_TRUE(host_.Calls().empty());
}

}  // namespace
}  // namespace kw

/*
 * Drives the championship window through the headless driver, from building the groups to the
 * written text file. One test walks the buttons in the order a user would, because the group list
 * needs the groups built before it. Reports are checked through the pages of the headless host.
 */
#include "app/judging/championship_window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/message_box.h"
#include "app/judging/judging_test_support.h"
#include "platform/report/headless_report_host.h"
#include "platform/rtl/paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

// The two reports are members because the window's list buttons reach them through the global
// pointers; without them those clicks would have no report to call.
class ChampionshipWindowTest : public kwtest::TJudgingWindowSuite {
 protected:
  TFMeisterschaft window{Executor()};
  TFQR_Meisterschaft list;
  TFQR_MeisterGruppen group_list;
};

TEST_F(ChampionshipWindowTest, GroupsListsAndTheTextFile) {
  AddExhibitor(1);
  AddExhibitor(2);
  // Eight animals of one class alternate between exhibitors 1 and 2, four each, with positions 1
  // to 8.
  for (int i = 0; i < 8; ++i) {
    kwtest::TAnimal a;
    a.ausnr = 1 + i % 2;
    a.posnr = i + 1;
    a.group = "020";
    a.points = 97;
    Add(a);
  }
  // The two entries straddle the list's limit of 474: 480 must appear and 473 must not.
  Run("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE, PUNKTE5TIERE, AMRASSETEXT) "
      "values (1, 1, 'LM', '040', '010', '010', 480, 'Zwerg')");
  Run("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE, PUNKTE5TIERE, AMRASSETEXT) "
      "values (2, 1, 'LM', '040', '010', '010', 473, 'Zwerg')");
  // The steps are registered before ShowModal, which blocks until the window closes, and they run
  // while it is open.
  driver.ExpectWindow("TFMeisterschaft", [&](ui::TForm&) {
    // Each stage is named while it runs.
    std::vector<std::string> stages;
    // ProcessMessages runs many times per stage, so a text is recorded only when it differs from
    // the last one.
    driver.OnProcessMessages = [&] {
      if (stages.empty() || stages.back() != window.EdAnzeige_Aufbau.Text())
        stages.push_back(window.EdAnzeige_Aufbau.Text());
    };
    driver.Click(window.BtnMstrgrpermitteln);
    // The hook refers to the local stages vector and must not outlive it.
    driver.OnProcessMessages = nullptr;
    EXPECT_EQ(stages, (std::vector<std::string>{"Meistertabelle wird aufgebaut", "Meistergruppen eine Farbe werden gebildet",
                                                "Meistergruppen mehrere Farben werden gebildet",
                                                "Meistergruppen den Ausstellern zuordnen"}));
    EXPECT_EQ(window.EdAnzeige_Aufbau.Text(), "fertig");
    driver.Click(window.BtnMeisterGruppen);
    // The group band counts for nothing here because its handler suppresses printing.
    EXPECT_EQ(host.Pages().front().bands.size(), 2u);  // title and the one class
    driver.Click(window.BtnMeisterliste);
    const auto texts = host.Pages().front().Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "480"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "473"), texts.end());
    // Cancelled: nothing written; confirmed: the file, and the message.
    driver.OnDialog("SDMeister", [](ui::TCommonDialog&) { return false; });
    driver.Click(window.Button1);
    EXPECT_FALSE(std::filesystem::exists(rtl::MapPath("C:\\ZRW\\Schriftverkehr\\Meister.txt")));
    // The folder is created before the confirmed save, so that the file can be opened in it.
    std::filesystem::create_directories(rtl::MapPath("C:\\ZRW") + "/Schriftverkehr");
    // The handler accepts without changing the file name, so this also covers completing the
    // preset "Meister" with folder and extension.
    driver.OnDialog("SDMeister", [](ui::TCommonDialog&) { return true; });
    driver.ExpectMessage("Textdatei Meister ist erstellt");
    driver.Click(window.Button1);
    EXPECT_TRUE(std::filesystem::exists(rtl::MapPath("C:\\ZRW\\Schriftverkehr\\Meister.txt")));
    // Closes the window, which lets ShowModal return.
    driver.Click(window.BtnEnde);
  });
  window.ShowModal();
}

}  // namespace
}  // namespace kw

// The message box, the wait window and the help dialogs, driven headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/help_dialogs.h"
#include "app/core/message_box.h"
#include "app/core/wait_window.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"
#include "platform/ui/headless_driver.h"
#include "platform/testing/temp_folder.h"

namespace kw {
namespace {

// Both members outlive the test body, so TearDown can still check the failures the driver gathered
// while its handlers ran.
class MessageBoxTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(driver.Failures().empty()); }
  void AddLines(int n) {
    for (int i = 1; i <= n; ++i) box.MNR.Lines().Add("Zeile " + std::to_string(i));
  }
  ui::THeadlessDriver driver;
  TFNR box;
};

// One box shows all the cases, and AddLines only appends, so the counts hold only because closing
// empties the memo. The expected heights add 17 per line to 140 at size 10 (3 lines: 140 + 51 =
// 191) and 19 per line at size 12 (10 lines: 140 + 190 = 330). At 30 lines the box still follows
// this rule (650); at 31 it is expected to be 500.
TEST_F(MessageBoxTest, HeightFollowsLinesAndFontSize) {
  struct Case {
    int lines;
    int font_size;
    int height;
  } cases[] = {{3, 10, 191}, {10, 12, 330}, {30, 10, 650}, {31, 10, 500}, {0, 10, 140}};
  for (const Case& c : cases) {
    AddLines(c.lines);
    // Set only where it differs from 10, so the 30-line case also depends on closing having undone
    // the size 12 before it.
    if (c.font_size != 10) box.MNR.SetFontSize(c.font_size);
    int seen = 0;
    // Registered first, because ShowModal returns only after the box has closed. The height must
    // be read in the handler: afterwards the box is back at kRestHeight.
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      seen = box.Height();
      driver.Enter(box);  // OK is the default button
    });
    box.ShowModal();
    EXPECT_EQ(seen, c.height) << c.lines << " lines at size " << c.font_size;
    EXPECT_EQ(box.Height(), TFNR::kRestHeight);
  }
}

// Moves colours, widths, font and buttons away from their rest values and closes through "Nein"; a
// leftover would otherwise appear in the next message.
TEST_F(MessageBoxTest, ClosingResetsARedWideBoxToTheRestState) {
  box.MNR.Lines().Add("Achtung");
  box.SetColor(ui::clRed);
  box.SetWidth(644);
  box.MNR.SetWidth(600);
  box.MNR.SetColor(ui::clYellow);
  box.MNR.SetFontColor(ui::clRed);
  box.MNR.SetFontSize(12);
  box.BtnJa.SetVisible(true);
  box.BtnNein.SetVisible(true);
  box.BtnOK.SetVisible(false);
  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnNein); });
  box.ShowModal();
  // The answer survives the closing that resets the rest, since callers read it after ShowModal.
  EXPECT_EQ(box.FAntwort, "Nein");

  EXPECT_EQ(box.MNR.Lines().Count(), 0);
  EXPECT_EQ(box.Width(), 444);
  EXPECT_EQ(box.MNR.Width(), 400);
  EXPECT_EQ(box.Color(), ui::clBtnFace);
  EXPECT_EQ(box.MNR.Color(), ui::clWindow);
  EXPECT_EQ(box.MNR.Font().Color, ui::clWindowText);
  EXPECT_EQ(box.MNR.Font().Size, 10);
  EXPECT_TRUE(box.BtnOK.Visible());
  EXPECT_TRUE(box.BtnOK.Default());
  EXPECT_FALSE(box.BtnJa.Visible());
  EXPECT_FALSE(box.BtnNein.Visible());

  // The next box is a plain OK box that Enter closes.
  box.MNR.Lines().Add("Gespeichert");
  driver.ExpectWindow("TFNR", [&](ui::TForm&) {
    // One line gives 140 + 17 = 157, so "Achtung" is no longer counted.
    EXPECT_EQ(box.Height(), 157);
    driver.Enter(box);
  });
  box.ShowModal();
}

TEST_F(MessageBoxTest, AnswerBelongsToOneShowing) {
  // Closing empties the memo and hides both question buttons, so each showing has to set up the
  // question again.
  auto ask = [&] {
    box.MNR.Lines().Add("Soll die Ausstellung gelöscht werden?");
    box.BtnJa.SetVisible(true);
    box.BtnNein.SetVisible(true);
    box.BtnOK.SetVisible(false);
    box.ShowModal();
    return box.FAntwort;
  };
  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnJa); });
  EXPECT_EQ(ask(), "Ja");
  // Closed without a button right after a "Ja": the empty result proves that the earlier answer is
  // not kept.
  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.CloseBox(box); });
  EXPECT_EQ(ask(), "");
  // A question has no default button: Enter answers nothing until the user has moved to a
  // button, then it presses that one, as Space does; Esc answers no while "Nein" is visible.
  const struct {
    std::vector<std::uint16_t> keys;
    const char* answer;
  } keys[] = {
      {{ui::VK_TAB, ui::VK_RETURN}, "Ja"},
      {{ui::VK_TAB, ui::VK_TAB, ui::VK_RETURN}, "Nein"},
      {{ui::VK_TAB, ui::VK_SPACE}, "Ja"},
      {{ui::VK_ESCAPE}, "Nein"},
  };
  for (const auto& row : keys) {
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      // Enter comes first in each row and must leave the box open and unanswered. Then the row's
      // keys run: one Tab reaches "Ja", a second one "Nein".
      driver.Enter(box);
      EXPECT_TRUE(box.Showing());
      EXPECT_EQ(box.FAntwort, "");
      for (std::uint16_t key : row.keys) driver.PressKey(box, key);
    });
    EXPECT_EQ(ask(), row.answer) << row.keys.size() << " keys";
  }
  // In a plain OK box Esc does nothing: "Nein" is hidden.
  box.MNR.Lines().Add("Hinweis");
  driver.ExpectWindow("TFNR", [&](ui::TForm&) {
    driver.Esc(box);
    EXPECT_TRUE(box.Showing());
    driver.Click(box.BtnOK);
  });
  box.ShowModal();
  EXPECT_EQ(box.FAntwort, "");
}

class WaitWindowTest : public ::testing::Test {
 protected:
  // SetUp runs after the members are constructed, so the path is mapped while the temporary root
  // is already in place.
  void SetUp() override { marker = rtl::MapPath(TFNRInfo::kMarkerFile); }
  void TearDown() override { EXPECT_TRUE(driver.Failures().empty()); }
  void WriteMarker() {
    // An ofstream creates no folders, so they have to exist before the marker is written.
    std::filesystem::create_directories(std::filesystem::path(marker).parent_path());
    std::ofstream(marker) << "x";
  }
  // Declared first and therefore destroyed last, after the window and the driver.
  kwtest::ScopedKammwerkRoot kammwerk_root{"kw_wait_"};
  std::string marker;
  ui::THeadlessDriver driver;
  TFNRInfo info;
};

// Five ticks find the marker and keep the window open. It is deleted just after the fifth, so 999
// ms change nothing and the last millisecond brings the sixth tick, which closes the window.
TEST_F(WaitWindowTest, ClosesAtTheFirstTickAfterTheMarkerIsGone) {
  WriteMarker();
  info.FModus = "EMail";
  info.FEmpfaenger = "zuechter@example.org";
  info.LInfo.SetCaption("E-Mail wird erzeugt für:");
  int ticks_seen = 0;
  driver.ExpectWindow("TFNRInfo", [&](ui::TForm&) {
    EXPECT_EQ(info.MMeldung.Lines().Count(), 1);
    EXPECT_EQ(info.MMeldung.Lines()[0], "zuechter@example.org");
    for (int second = 1; second <= 5; ++second) {
      driver.AdvanceTime(1000);
      EXPECT_TRUE(info.Showing()) << second;
    }
    rtl::DeleteFile(marker);
    driver.AdvanceTime(999);
    EXPECT_TRUE(info.Showing());
    driver.AdvanceTime(1);
    ticks_seen = info.PollCount();
  });
  info.ShowModal();
  EXPECT_FALSE(info.Showing());
  EXPECT_EQ(ticks_seen, 6);
  EXPECT_FALSE(info.Timer1.Enabled());
  EXPECT_EQ(info.LInfo.Caption(), "");
}

TEST_F(WaitWindowTest, WithoutMarkerClosesAtTheFirstTick) {
  info.FModus = "EMail";
  driver.ExpectWindow("TFNRInfo", [&](ui::TForm&) { driver.AdvanceTime(1000); });
  info.ShowModal();
  EXPECT_EQ(info.PollCount(), 1);
}

// The marker stays throughout, so 61 ticks only wait and the 62nd reports the error. The window
// leaves the marker in place, which is why the second showing has to delete it to be closed by its
// first tick.
TEST_F(WaitWindowTest, SixtySecondTickReportsTheErrorAndWaitsForOK) {
  WriteMarker();
  info.FModus = "EMail";
  driver.ExpectWindow("TFNRInfo", [&](ui::TForm&) {
    driver.AdvanceTime(61000);
    EXPECT_EQ(info.PollCount(), 61);
    EXPECT_FALSE(info.BtnOK.Visible());
    driver.AdvanceTime(1000);  // the 62nd tick
    EXPECT_TRUE(info.BtnOK.Visible());
    EXPECT_EQ(info.MMeldung.Color(), ui::clRed);
    EXPECT_EQ(info.MMeldung.Lines()[info.MMeldung.Lines().Count() - 1],
              "Es ist ein Fehler aufgetreten, die E-Mail konnte nicht verschickt werden!");
    driver.AdvanceTime(10000);  // stopped: stays open
    EXPECT_TRUE(info.Showing());
    EXPECT_EQ(info.ActiveControl(), &info.BtnOK);  // Enter confirms the error
    driver.Enter(info);
  });
  info.ShowModal();
  EXPECT_TRUE(rtl::FileExists(marker));  // left for the job
  // The next showing starts afresh.
  driver.ExpectWindow("TFNRInfo", [&](ui::TForm&) {
    EXPECT_FALSE(info.BtnOK.Visible());
    EXPECT_EQ(info.MMeldung.Color(), ui::clWindow);
    EXPECT_EQ(info.PollCount(), 0);
    rtl::DeleteFile(marker);
    driver.AdvanceTime(1000);
  });
  info.ShowModal();
}

TEST_F(WaitWindowTest, ARecordedJobFailureIsShownAtTheNextPoll) {
  WriteMarker();
  info.FModus = "EMail";
  std::optional<std::string> failure;
  // Captures by reference, so the text assigned in the handler below is seen at the third poll,
  // long before the 62nd tick.
  info.FJobFehler = [&] { return failure; };
  driver.ExpectWindow("TFNRInfo", [&](ui::TForm&) {
    driver.AdvanceTime(2000);
    EXPECT_FALSE(info.BtnOK.Visible());
    failure = "Anmeldung: Login denied";
    driver.AdvanceTime(1000);
    EXPECT_EQ(info.PollCount(), 3);
    EXPECT_TRUE(info.BtnOK.Visible());
    // The general error text comes first and the recorded reason follows as the last line.
    const int n = info.MMeldung.Lines().Count();
    EXPECT_EQ(info.MMeldung.Lines()[n - 2], TFNRInfo::kErrorText);
    EXPECT_EQ(info.MMeldung.Lines()[n - 1], "Anmeldung: Login denied");
    driver.Click(info.BtnOK);
  });
  info.ShowModal();
}

TEST_F(WaitWindowTest, UpgradeModeShowsWithoutBlocking) {
  info.FModus = "Scripts erweitern";
  info.LInfo.SetCaption("Datenbankfelder werden erweitert");
  // Show returns at once, so no handler is registered and the test drives the open window itself.
  info.Show();
  ui::Application().ProcessMessages();
  EXPECT_TRUE(info.Showing());
  EXPECT_EQ(info.MMeldung.Lines()[0], "update - Bitte warten");
  // A tick during the conversion finds no marker and closes the window early ...
  driver.AdvanceTime(1000);
  EXPECT_FALSE(info.Showing());
  // ... and the conversion's own close at its end does no harm.
  info.Close();
  EXPECT_FALSE(info.Showing());
}

TEST(HelpDialogTest, EveryHelpDialogShowsItsTextAndCloses) {
  ui::THeadlessDriver driver;
  // The order matters: the checks after the loop pick dialogs by index, 7 for TFHilfe_Konda2, 9
  // for TFHilfe_Reihenfg and 11 for TFHilfe_Manuell.
  std::unique_ptr<THilfeDialog> dialogs[] = {
      std::make_unique<TFHilfe_Konda1AusNr>(), std::make_unique<TFHilfe_AusNr>(),
      std::make_unique<TFHilfe_Pruefsumme>(),  std::make_unique<TFHilfe_Stiftung>(),
      std::make_unique<TFHilfe_Vereine>(),     std::make_unique<TFHilfe_Spalte>(),
      std::make_unique<TFHilfe_RasseSuchen>(), std::make_unique<TFHilfe_Konda2>(),
      std::make_unique<TFHilfe_Rasse>(),       std::make_unique<TFHilfe_Reihenfg>(),
      std::make_unique<TFHilfe_Tauschen>(),    std::make_unique<TFHilfe_Manuell>()};
  for (auto& d : dialogs) {
    EXPECT_EQ(d->MHilfe.Color(), ui::clYellow);
    EXPECT_TRUE(d->MHilfe.ReadOnly());
    EXPECT_GT(d->MHilfe.Lines().Count(), 3);
    EXPECT_EQ(d->BtnVerstanden.Caption(), "Verstanden");
    driver.ExpectWindow(d->ClassName(), [&](ui::TForm&) { driver.Click(d->BtnVerstanden); });
    d->ShowModal();
    EXPECT_FALSE(d->Showing());
  }
  EXPECT_EQ(dialogs[11]->Caption(), "Hilfe Käfig-Nummern dazwischen schieben");
  EXPECT_EQ(dialogs[9]->Caption(), "Reihenfolge verändern");
  EXPECT_NE(dialogs[7]->MHilfe.Lines().Text().find("E, SE, Z, SZ, LVE, LVP, BAND, VPR, Krug usw."), std::string::npos);
  // There is no fixture here, so the driver's failures are checked by hand.
  EXPECT_TRUE(driver.Failures().empty());
}

}  // namespace
}  // namespace kw

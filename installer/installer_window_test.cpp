// Kammlader's window driven headless (the buttons before, during and after an installation, the
// report and the final message in its own message box, a refusal), and rendered under Qt's
// offscreen platform before and after an installation.
#include "installer/installer_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/connect/engine_databases.h"
#include "app/core/instance_marker.h"
#include "app/core/splash_window.h"
#include "installer/test_installer_support.h"
#include "platform/ui/application.h"
#include "platform/ui/headless_driver.h"

#ifdef KW_HAVE_QT
#include "platform/qt/front_end.h"
#endif

namespace kl {
namespace {

namespace fs = std::filesystem;

// Copies the memo's text, so that a test can still compare it after the box has closed.
std::vector<std::string> Lines(const ui::TMemo& memo) {
  std::vector<std::string> lines;
  for (int i = 0; i < memo.Lines().Count(); ++i) lines.push_back(memo.Lines()[i]);
  return lines;
}

// The window holds a reference to `databases`, so `haupt` is declared last and destroyed first.
// `box` is the one that ShowLines fills through kw::FNR.
class InstallerWindowTest : public kltest::InstallerTest {
 protected:
  // The application object is shared by the tests of this process, and these tests close the main
  // window; the terminated state is therefore reset before and after each one.
  InstallerWindowTest() { ui::Application().ResetTerminated(); }
  ~InstallerWindowTest() override {
    // Checked while the driver still lives: a window that was expected but never appeared fails
    // the test here.
    EXPECT_TRUE(driver.Failures().empty());
    EXPECT_TRUE(driver.PendingExpectations().empty());
    ui::Application().ResetTerminated();
  }
  // "Installieren", "Abbrechen", "Beenden": which are enabled.
  std::string Buttons() const {
    // Gives "IA-" at the start, "---" during a run and "--B" after it.
    return std::string(haupt.BtnInstall.Enabled() ? "I" : "-") + (haupt.BtnAbbrechen.Enabled() ? "A" : "-") +
           (haupt.BtnEnde.Enabled() ? "B" : "-");
  }

  ui::THeadlessDriver driver;
  kw::TEngineDatabases databases;
  TFNR box;
  // The medium is looked up at the click, not when the window is made.
  TFHaupt haupt{databases, [this] { return std::optional<std::string>(Medium().string()); }};
};

TEST_F(InstallerWindowTest, TheButtonsTheReportAndTheFinalMessage) {
  // The splash has to exist before Show(), because FormShow skips it when kw::FLogoHaupt is null.
  kw::TFLogoHaupt logo("Das Installations-Programm zur Verwaltung von ");
  int splashes = 0;
  // Modal windows are answered by handlers registered beforehand, since Show() and Click() return
  // only after the window has closed.
  driver.ExpectWindow("TFLogoHaupt", [&](ui::TForm&) {
    ++splashes;
    EXPECT_EQ(logo.Label1.Caption(), "Das Installations-Programm zur Verwaltung von ");
    EXPECT_EQ(logo.Label2.Caption(), "Geflügelausstellungen wird geladen");
    // The handler closes nothing itself; moving the driver's time on lets the splash end.
    driver.AdvanceTime(3000);
  });
  haupt.Show();
  EXPECT_EQ(splashes, 1);
  EXPECT_EQ(haupt.Caption(), "Installation Kammwerk");
  EXPECT_EQ(haupt.LInstText.Caption(), "Um das Programm zu installieren, klicken Sie bitte auf den Button  Installieren");
  EXPECT_EQ(haupt.LInstAnzeige.Caption(), "");
  EXPECT_EQ(Buttons(), "IA-");

  std::vector<std::string> report;
  driver.ExpectWindow("TFNR", [&](ui::TForm&) {
    // The report comes while the installation is still under way.
    EXPECT_EQ(Buttons(), "---");
    EXPECT_EQ(haupt.LInstText.Caption(), "Installiert wird die Komponente:");
    EXPECT_EQ(box.Caption(), "Meldungen für den Bediener");
    report = Lines(box.MNR);
    // Each line adds 17 to the base height of 130, so the three lines of the final message below
    // give 181.
    EXPECT_EQ(box.Height(), static_cast<int>(report.size()) * 17 + 130);
    driver.Click(box.BtnOK);
  });
  driver.Click(haupt.BtnInstall);
  // An assertion that stops the test: had the box never appeared, `report` would be empty and
  // front() below invalid.
  ASSERT_EQ(report.size(), haupt.Report().size());
  EXPECT_EQ(report.front(), fs::path(root_.Path()).append("ZRW").string() + ": angelegt");
  EXPECT_NE(std::find(report.begin(), report.end(), (fs::path(root_.Path()) / "ZRW/EMail/Daten.vlt").string() + ": kopiert"),
            report.end());
  // rfind with position 0 matches only at the beginning, so this tests the prefix and leaves the
  // rest of the line open.
  EXPECT_EQ(report.back().rfind((fs::path(root_.Path()) / "ZRW/Veradirad/Beschreibung").string(), 0), 0u) << report.back();
  EXPECT_EQ(box.Height(), 270) << "the box's height after closing";
  EXPECT_EQ(haupt.FQuellverzeichnis, Medium().string());
  EXPECT_EQ(haupt.LDrive.Caption(), Medium().string());
  EXPECT_EQ(Buttons(), "--B");
  EXPECT_EQ(haupt.LInstText.Caption(), "Zum Beenden der Installation klicken Sie jetzt den Button Beenden an");
  EXPECT_EQ(haupt.LInstText.Color(), ui::clYellow);
  EXPECT_EQ(haupt.LInstAnzeige.Caption(), "");
  EXPECT_TRUE(fs::is_regular_file(Veradirad() / "Daten.vlt"));

  driver.ExpectWindow("TFNR", [&](ui::TForm&) {
    EXPECT_EQ(Lines(box.MNR), (std::vector<std::string>{
                                  "Die Installation des Ausstellungsprogrammes für Geflügelausstellungen war erfolgreich.",
                                  "Sie können das Programm über:", "das Anwendungsmenü des Desktops - Kammwerk anwählen."}));
    EXPECT_EQ(box.Height(), 3 * 17 + 130);
    // Closes the box by the Enter key this time, where the report was closed by a click.
    driver.Enter(box);
  });
  driver.Click(haupt.BtnEnde);
  EXPECT_FALSE(haupt.Showing());
}

TEST_F(InstallerWindowTest, ARefusalLeavesTheWindowAsAtTheStartAndAbbrechenEndsIt) {
  // The marker file lies in ZRW, so that folder must exist before Acquire(). `running` stays in
  // scope to the end, which keeps the marker held during the click.
  fs::create_directories(fs::path(root_.Path()) / "ZRW");
  kw::TInstanceMarker running;  // Kammwerk on the same data folder
  ASSERT_EQ(running.Acquire(), kw::TInstanceMarker::TResult::kAcquired);
  haupt.Show();
  driver.ExpectWindow("TFNR", [&](ui::TForm&) {
    ASSERT_EQ(box.MNR.Lines().Count(), 1);
    EXPECT_EQ(box.MNR.Lines()[0].rfind("Kammwerk ist gestartet (", 0), 0u) << box.MNR.Lines()[0];
    driver.Click(box.BtnOK);
  });
  driver.Click(haupt.BtnInstall);
  EXPECT_EQ(Buttons(), "IA-");
  EXPECT_EQ(haupt.LInstText.Caption(), TFHaupt::kStartText);
  // ZRW was made by the test itself, so the absence of the folder below it shows that the refusal
  // came before any installing.
  EXPECT_FALSE(fs::exists(Veradirad()));
  driver.Click(haupt.BtnAbbrechen);
  EXPECT_FALSE(haupt.Showing());
}

#ifdef KW_HAVE_QT
TEST_F(InstallerWindowTest, RendersAsPngBeforeAndAfterAnInstallation) {
  // Has to be set before the first front end is made, as Qt reads its platform when the
  // application starts.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The environment variable takes precedence over the build's macro of the same name.
  const fs::path dir = std::getenv("KW_SNAPSHOT_DIR") ? std::getenv("KW_SNAPSHOT_DIR") : KW_SNAPSHOT_DIR;
  fs::create_directories(dir);
  {
    // The front end lives only for the snapshot; the installation between the two pictures is
    // driven headless again.
    qtfe::TQtFrontEnd front_end;
    ASSERT_TRUE(front_end.SaveSnapshot(haupt, (dir / "TFHaupt_vorher.png").string()));
    haupt.Hide();
  }
  std::vector<std::string> report;
  driver.ExpectWindow("TFNR", [&](ui::TForm&) {
    report = Lines(box.MNR);
    driver.Click(box.BtnOK);
  });
  // This test makes no splash window, so FormShow goes straight on and only the report box needs a
  // handler.
  haupt.Show();
  driver.Click(haupt.BtnInstall);
  haupt.Hide();
  {
    qtfe::TQtFrontEnd front_end;
    ASSERT_TRUE(front_end.SaveSnapshot(haupt, (dir / "TFHaupt_nachher.png").string()));
    haupt.Hide();
    // The box is filled again from the copy and given the widths that ShowLines uses for more than
    // six lines, because this picture is taken outside ShowLines.
    for (const std::string& line : report) box.MNR.Lines().Add(line);
    box.MNR.SetWidth(900);
    box.SetWidth(944);
    ASSERT_TRUE(front_end.SaveSnapshot(box, (dir / "TFNR_Installationsbericht.png").string()));
    box.Close();
  }
  // Checks only that each picture was written and is larger than 1000 bytes; its content is not
  // compared.
  for (const char* png : {"TFHaupt_vorher.png", "TFHaupt_nachher.png", "TFNR_Installationsbericht.png"})
    EXPECT_GT(fs::file_size(dir / png), 1000u) << png;
}
#endif

}  // namespace
}  // namespace kl

// The program kammlader without its window, as Kammwerk's first start calls it:
// started in a medium folder, started from an installed program beside its medium, and started
// where there is no medium.
#include <gtest/gtest.h>


#include "installer/test_installer_support.h"

namespace kl {
namespace {

using kltest::Mode;
using kltest::ReadFile;
using kltest::WriteFile;
namespace fs = std::filesystem;

using kltest::TRun;

// Runs `executable --ohne-fenster` in `folder` with this process's environment.
TRun RunKammlader(const fs::path& executable, const fs::path& folder) {
  return kltest::RunCommand("cd '" + folder.string() + "' && '" + executable.string() + "' --ohne-fenster 2>&1");
}

class KammladerTest : public kltest::InstallerTest {
 protected:
  fs::path DataShow() const { return Veradirad() / "Daten.vlt"; }
};

TEST_F(KammladerTest, StartedInAMediumFolderItInstallsFromThere) {
  const TRun run = RunKammlader(KW_KAMMLADER, Medium());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(DataShow().string() + ": kopiert\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\nDie Installation des Ausstellungsprogrammes für Geflügelausstellungen war erfolgreich.\n"),
            std::string::npos);
  EXPECT_EQ(ReadFile(DataShow()), ReadFile(MediumVeradirad() / "Daten.vlt"));

  // A failed step: the rest is installed, the status says so.
  fs::remove_all(MediumVeradirad() / "Bilder");
  const TRun again = RunKammlader(KW_KAMMLADER, Medium());
  EXPECT_EQ(again.status, 1) << again.output;
  EXPECT_NE(again.output.find(DataShow().string() + ": vorhanden - behalten\n"), std::string::npos);
  EXPECT_NE(again.output.find("\nDie Installation wurde mit Fehlern beendet.\n" +
                              (MediumVeradirad() / "Bilder").string() + ": fehlt auf dem Medium\n"),
            std::string::npos)
      << again.output;
}

TEST_F(KammladerTest, AnInstalledProgramFindsItsMediumAndPutsItsEntryOnTheDesktop) {
  // The package's layout: <prefix>/bin/kammlader, <prefix>/share/kammwerk/medium and the menu entry.
  kwtest::ScopedTempFolder prefix("klprefix-");
  const fs::path bin = fs::path(prefix.Path()) / "bin";
  fs::create_directories(bin);
  std::error_code ec;
  fs::create_hard_link(KW_KAMMLADER, bin / "kammlader", ec);
  if (ec) fs::copy_file(KW_KAMMLADER, bin / "kammlader");
  fs::create_directories(fs::path(prefix.Path()) / "share/kammwerk");
  fs::rename(Medium(), fs::path(prefix.Path()) / "share/kammwerk/medium");
  WriteFile(fs::path(prefix.Path()) / "share/applications/kammwerk.desktop", "[Desktop Entry]\nName=Kammwerk\n");
  fs::create_directories(fs::path(home_.Path()) / "Desktop");

  const TRun run = RunKammlader(bin / "kammlader", home_.Path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::is_regular_file(DataShow()));
  const fs::path launcher = fs::path(home_.Path()) / "Desktop/kammwerk.desktop";
  EXPECT_EQ(ReadFile(launcher), "[Desktop Entry]\nName=Kammwerk\n");
  EXPECT_EQ(Mode(launcher), 0755u);
  EXPECT_NE(run.output.find(launcher.string() + ": kopiert\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\ndas Anwendungsmenü des Desktops - Kammwerk\noder über die Verknüpfung auf dem Desktop anwählen.\n"),
            std::string::npos)
      << run.output;
}

TEST_F(KammladerTest, WithoutAMediumNothingIsChanged) {
  // Neither the home folder nor the data folder's own root is a medium for the program of the build.
  const TRun run = RunKammlader(KW_KAMMLADER, home_.Path());
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("kein Installationsmedium gefunden"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(fs::path(root_.Path()) / "ZRW"));

  ASSERT_EQ(RunKammlader(KW_KAMMLADER, Medium()).status, 0);
  const auto installed = kltest::Tree(root_.Path());
  EXPECT_EQ(RunKammlader(KW_KAMMLADER, root_.Path()).status, 2);
  EXPECT_EQ(kltest::Tree(root_.Path()), installed);
}

}  // namespace
}  // namespace kl

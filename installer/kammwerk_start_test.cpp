// Kammwerk's start as a user meets it, with the programs of the build: without a display it ends
// before it takes the instance marker; on a data folder without a show it sets the folder up from
// the medium wherever one is (beside the program in the build, installed with it, or named by
// KAMMWERK_MEDIUM) and shows its main window; with no medium anywhere it names where it looked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "installer/test_installer_support.h"

namespace kl {
namespace {

using kltest::WriteFile;
namespace fs = std::filesystem;

using kltest::TRun;

// Runs `program args` with no display and no Qt platform, the data folder `root`, and `environment`
// ("NAME=value ..." for env) on top; a program that does not end within a minute is stopped (124).
TRun Start(const fs::path& program, const std::string& args, const fs::path& root, const std::string& environment = "") {
  return kltest::RunCommand("cd / && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u KAMMWERK_MEDIUM "
                            "KAMMWERK_ROOT='" + root.string() + "' " + environment + " '" + program.string() + "' " +
                            args + " 2>&1");
}

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

class KammwerkStartTest : public kltest::InstallerTest {
 protected:
  // "<prefix>/bin/kammwerk" and kammlader beside it, as the package installs them.
  fs::path InstalledPrograms() {
    const fs::path bin = fs::path(prefix_.Path()) / "bin";
    fs::create_directories(bin);
    for (const auto& [from, to] : {std::pair{KW_KAMMWERK, "kammwerk"}, std::pair{KW_KAMMLADER, "kammlader"}}) {
      std::error_code ec;
      fs::create_hard_link(from, bin / to, ec);
      if (ec) fs::copy_file(from, bin / to);
    }
    return bin / "kammwerk";
  }
  fs::path Folder(const std::string& name) const { return fs::path(root_.Path()) / name; }

  kwtest::ScopedTempFolder prefix_{"kwprefix-"};
};

TEST_F(KammwerkStartTest, WithoutADisplayTheWindowsEndBeforeTheMarkerAndTheInstallerRunsWithoutOne) {
  // The installer's form without a window needs no display: it sets the folder up, so that only
  // the missing display stops Kammwerk below.
  const std::string in_medium = "cd '" + Medium().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                std::string(KW_KAMMLADER) + "' --ohne-fenster >/dev/null 2>&1";
  ASSERT_EQ(std::system(in_medium.c_str()), 0);
  ASSERT_TRUE(fs::is_regular_file(Veradirad() / "Daten.vlt"));
  const fs::path marker = fs::path(root_.Path()) / "ZRW/Kammwerk_gestartet";

  const struct {
    const char* program;
    const char* args;
    const char* begins;
  } cases[] = {{KW_KAMMWERK, "", "Kammwerk: keine Anzeige vorhanden"},
               {KW_KAMMLADER, "", "Kammlader: keine Anzeige vorhanden"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const TRun run = Start(c.program, c.args, root_.Path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output.rfind(c.begins, 0), 0u) << run.output;
    EXPECT_EQ(LineCount(run.output), 1u) << run.output;
    EXPECT_FALSE(fs::exists(marker));
  }
}

TEST_F(KammwerkStartTest, AFolderWithoutAShowIsSetUpFromTheMediumWhereverItIs) {
  const fs::path installed = InstalledPrograms();
  const struct {
    const char* place;
    std::function<fs::path()> program;  // prepares the place, gives the program to start
    std::string environment;
  } cases[] = {
      {"neben dem Programm im Build", [] { return fs::path(KW_KAMMWERK); }, ""},
      {"mit dem Programm installiert",
       [&] {
         fs::create_directories(fs::path(prefix_.Path()) / "share/kammwerk");
         fs::copy(Medium(), fs::path(prefix_.Path()) / "share/kammwerk/medium", fs::copy_options::recursive);
         return installed;
       },
       ""},
      {"von KAMMWERK_MEDIUM genannt",
       [&] {
         fs::remove_all(fs::path(prefix_.Path()) / "share");
         return installed;
       },
       "KAMMWERK_MEDIUM='" + Medium().string() + "'"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    const fs::path folder = Folder("daten" + std::to_string(++n));
    fs::create_directories(folder);
    const TRun run = Start(c.program(), "--start-pruefen", folder, "QT_QPA_PLATFORM=offscreen " + c.environment);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find((folder / "ZRW/Veradirad/Daten.vlt").string() + ": kopiert\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Kammwerk: das Hauptfenster wird gezeigt.\n"), std::string::npos) << run.output;
    // The documents that the main window points to came with it.
    for (const char* document : {"Programmbeschreibung.pdf", "Programmbeschreibung.rtf", "A-Bogen-Vorschlag.pdf",
                                 "A-Bogen-Vorschlag.rtf"})
      EXPECT_TRUE(fs::is_regular_file(folder / "ZRW/Veradirad/Beschreibung" / document)) << document;
  }
}

// A first start on a data folder that does not exist yet makes it and sets it up.
TEST_F(KammwerkStartTest, ADataFolderThatDoesNotExistYetIsMade) {
  const fs::path folder = Folder("neu/daten");
  const TRun run = Start(KW_KAMMWERK, "--start-pruefen", folder, "QT_QPA_PLATFORM=offscreen");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("No such file or directory"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Kammwerk: das Hauptfenster wird gezeigt.\n"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::is_regular_file(folder / "ZRW/Veradirad/Daten.vlt"));
}

TEST_F(KammwerkStartTest, WithoutAMediumItNamesThePlacesItLookedAtAndChangesNothing) {
  const fs::path program = InstalledPrograms();
  const fs::path prefix = prefix_.Path();
  const fs::path empty = Folder("leer");
  fs::create_directories(empty);
  const struct {
    std::string environment;
    std::string looked;
  } cases[] = {
      {"", "$KAMMWERK_MEDIUM (nicht gesetzt), " + (prefix / "medium").string() + ", " +
               (prefix / "share/kammwerk/medium").string() + "."},
      {"KAMMWERK_MEDIUM='" + empty.string() + "'", empty.string() + " ($KAMMWERK_MEDIUM), " +
                                                      (prefix / "medium").string() + ", " +
                                                      (prefix / "share/kammwerk/medium").string() + "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    const TRun run = Start(program, "", root_.Path(), "QT_QPA_PLATFORM=offscreen " + c.environment);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(LineCount(run.output), 1u) << run.output;
    EXPECT_NE(run.output.find("kein Installationsmedium"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("gesucht in: " + c.looked), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(fs::path(root_.Path()) / "ZRW"));
  }
}

}  // namespace
}  // namespace kl

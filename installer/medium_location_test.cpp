// Where the user's desktop is, as the XDG user-dirs file names it.
#include "installer/medium_location.h"

#include <gtest/gtest.h>

#include "installer/test_installer_support.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

TEST(DesktopFolderTest, TheUserDirsFileNamesIt) {
  kwtest::ScopedTempFolder home("klhome-");
  kwtest::ScopedEnvironmentVariable home_env("HOME", home.Path());
  kwtest::ScopedEnvironmentVariable config_env("XDG_CONFIG_HOME", nullptr);
  const fs::path dirs = fs::path(home.Path()) / ".config/user-dirs.dirs";
  struct TCase {
    const char* user_dirs;  // nullptr: no file
    const char* folder;     // the folder that exists, below the home folder
    const char* expected;   // below the home folder; nullptr: none
  };
  const TCase cases[] = {
      {nullptr, "Desktop", "Desktop"},
      {nullptr, nullptr, nullptr},
      {"# Kommentar\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "Schreibtisch", "Schreibtisch"},
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "Desktop", nullptr},  // named, but not there
      {"XDG_DESKTOP_DIR=\"Schreibtisch\"\n", "Desktop", "Desktop"},      // not a path: the default
  };
  for (const TCase& c : cases) {
    fs::remove_all(home.Path());
    fs::create_directories(home.Path());
    if (c.user_dirs) kltest::WriteFile(dirs, c.user_dirs);
    if (c.folder) fs::create_directories(fs::path(home.Path()) / c.folder);
    const auto found = DesktopFolder();
    if (c.expected) EXPECT_EQ(found, (fs::path(home.Path()) / c.expected).string()) << c.expected;
    else EXPECT_EQ(found, std::nullopt) << (c.user_dirs ? c.user_dirs : "(keine Datei)");
  }
}

}  // namespace
}  // namespace kl

#include "platform/rtl/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/temp_folder.h"

namespace rtl {
namespace {

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
 protected:
  void Touch(const std::string& relative) {
    fs::create_directories(fs::path(root_ + "/" + relative).parent_path());
    std::ofstream(root_ + "/" + relative) << "x";
  }

  kwtest::ScopedKammwerkRoot kammwerk_root_{"kwroot"};
  const std::string root_ = kammwerk_root_.Path();
};

TEST_F(PathsTest, WindowsPathsMapIntoTheRootFolder) {
  struct Case {
    const char* windows;
    std::string native;
  } cases[] = {
      {"C:\\ZRW\\Veradirad\\Daten.vlt", root_ + "/ZRW/Veradirad/Daten.vlt"},
      {"c:/ZRW/Kammwerk_gestartet", root_ + "/ZRW/Kammwerk_gestartet"},
      {"C:\\ZRW\\Veradirad\\", root_ + "/ZRW/Veradirad/"},
      {"C:\\", root_},
      {"C:", root_},
      {"C:ZRW", root_ + "/ZRW"},
      {"\\ZRW\\Inst", root_ + "/ZRW/Inst"},
      {"C:\\ZRW\\\\Tools\\.\\x.cmd", root_ + "/ZRW/Tools/x.cmd"},
      {"C:\\ZRW\\Ausgelagert\\..\\Vorlagen", root_ + "/ZRW/Vorlagen"},
      // ".." stops at the drive's root, as on Windows: a mapped path never leaves the root.
      {"C:\\ZRW\\..\\..\\..\\etc\\passwd", root_ + "/etc/passwd"},
      {"D:\\Kammwerk\\Setup.exe", "/mnt/d/Kammwerk/Setup.exe"},
      {"/var/lib/x\\y", "/var/lib/x\\y"},  // native paths stay as they are
      {"Vorlagen\\Ringkarte.rtf", "Vorlagen/Ringkarte.rtf"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToNativePath(c.windows), c.native) << c.windows;
}

TEST_F(PathsTest, TheRootIsTheHomeFolderWhenNotSet) {
  kwtest::ScopedEnvironmentVariable home("HOME", "/home/zuechter/");
  {
    kwtest::ScopedEnvironmentVariable unset("KAMMWERK_ROOT", nullptr);
    EXPECT_EQ(DriveRoot(), "/home/zuechter");
    EXPECT_EQ(ToNativePath("C:\\ZRW"), "/home/zuechter/ZRW");
  }
  kwtest::ScopedEnvironmentVariable empty("KAMMWERK_ROOT", "");
  EXPECT_EQ(DriveRoot(), "/home/zuechter");
}

TEST_F(PathsTest, ExistingNamesAreFoundWhateverTheirCase) {
  Touch("ZRW/Veradirad/Daten.vlt");
  Touch("ZRW/Vorlagen/Müller Ähre.rtf");
  EXPECT_EQ(MapPath("c:\\zrw\\VERADIRAD\\daten.VLT"), root_ + "/ZRW/Veradirad/Daten.vlt");
  EXPECT_EQ(MapPath("C:\\zrw\\vorlagen\\MÜLLER äHRE.RTF"), root_ + "/ZRW/Vorlagen/Müller Ähre.rtf");
  // New names keep the case given, under the existing folders found on the way.
  EXPECT_EQ(MapPath("C:\\zrw\\veradirad\\Neu.TXT"), root_ + "/ZRW/Veradirad/Neu.TXT");
  EXPECT_EQ(MapPath("C:\\zrw\\Neuer Ordner\\Veradirad\\x"), root_ + "/ZRW/Neuer Ordner/Veradirad/x");
  EXPECT_EQ(MapPath("C:\\zrw\\veradirad\\"), root_ + "/ZRW/Veradirad/");
}

TEST_F(PathsTest, OfNamesDifferingOnlyInCaseTheExactOneWinsThenTheFirstInOrder) {
  Touch("Liste.txt");
  Touch("LISTE.txt");
  EXPECT_EQ(MapPath("C:\\Liste.txt"), root_ + "/Liste.txt");
  EXPECT_EQ(MapPath("C:\\liste.TXT"), root_ + "/LISTE.txt");
}

TEST(FileNames, CompareIgnoringTheCaseOfLatinLetters) {
  EXPECT_TRUE(SameFileName("Daten.VLT", "daten.vlt"));
  EXPECT_TRUE(SameFileName("ÄÖÜÀÉÔÑÇÆ", "äöüàéôñçæ"));
  EXPECT_TRUE(SameFileName("ŠŽŒŸ", "šžœÿ"));
  EXPECT_FALSE(SameFileName("Straße", "STRASSE"));  // no expansion, as in Windows file names
  EXPECT_FALSE(SameFileName("Daten.vlt", "Daten.vl"));
  EXPECT_FALSE(SameFileName("a\xC3", "a\xE3"));  // malformed bytes compare as themselves
}

TEST(FileNames, DelphiHelpersSplitWindowsAndNativeNames) {
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
    const char* ext;
  } cases[] = {
      {"C:\\ZRW\\Veradirad\\Daten.vlt", "Daten.vlt", "C:\\ZRW\\Veradirad\\", ".vlt"},
      {"/home/x/archiv.tar.gz", "archiv.tar.gz", "/home/x/", ".gz"},
      {"C:Daten.vlt", "Daten.vlt", "C:", ".vlt"},
      {"Daten", "Daten", "", ""},
      {"C:\\ZRW.alt\\Daten", "Daten", "C:\\ZRW.alt\\", ""},
      {"C:\\ZRW\\", "", "C:\\ZRW\\", ""},
      {".profile", ".profile", "", ".profile"},
      {"ab:c.d", "ab:c.d", "", ".d"},  // only a drive letter ends at ':'
      {"Daten.", "Daten.", "", "."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
  }
}

TEST(FileNames, ChangeFileExtAndTrailingDelimiter) {
  EXPECT_EQ(ChangeFileExt("C:\\ZRW\\Daten.vlt", ".bak"), "C:\\ZRW\\Daten.bak");
  EXPECT_EQ(ChangeFileExt("C:\\ZRW.alt\\Daten", ".vlt"), "C:\\ZRW.alt\\Daten.vlt");
  EXPECT_EQ(ChangeFileExt("a.b.c", ""), "a.b");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\ZRW"), "C:\\ZRW\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:"), "C:\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\ZRW\\"), "C:\\ZRW\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "\\");
}

}  // namespace
}  // namespace rtl

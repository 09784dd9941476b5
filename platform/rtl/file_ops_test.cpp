#include "platform/rtl/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/testing/temp_folder.h"

namespace rtl {
namespace {

namespace fs = std::filesystem;

class FileOpsTest : public ::testing::Test {
 protected:
  // Tests take rights away; the folder is only removable with them back.
  void TearDown() override {
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      std::error_code ignored;
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  kwtest::ScopedTempFolder folder_{"fileops"};
  std::string dir_ = folder_.Path();
};

TEST_F(FileOpsTest, ExistsTellsFilesFromFolders) {
  Write("Daten.vlt", "x");
  fs::create_directory(Path("Vorlagen"));
  EXPECT_TRUE(FileExists(Path("Daten.vlt")));
  EXPECT_FALSE(DirectoryExists(Path("Daten.vlt")));
  EXPECT_TRUE(DirectoryExists(Path("Vorlagen")));
  EXPECT_FALSE(FileExists(Path("Vorlagen")));
  EXPECT_FALSE(FileExists(Path("fehlt")));
  EXPECT_FALSE(DirectoryExists(Path("fehlt")));
}

TEST_F(FileOpsTest, ForceDirectoriesCreatesEveryMissingFolder) {
  EXPECT_TRUE(ForceDirectories(Path("ZRW/Veradirad/Ausgelagert/Musterschau")));
  EXPECT_TRUE(DirectoryExists(Path("ZRW/Veradirad/Ausgelagert/Musterschau")));
  EXPECT_TRUE(ForceDirectories(Path("ZRW/Veradirad/")));  // existing, with a trailing slash
  Write("Datei", "x");
  EXPECT_FALSE(ForceDirectories(Path("Datei/Unter")));
  EXPECT_THROW(ForceDirectories(""), EOSError);
}

TEST_F(FileOpsTest, CopyFileCopiesContentsPermissionsAndTime) {
  Write("quelle.vlt", std::string(200000, 'q'));
  fs::permissions(Path("quelle.vlt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("quelle.vlt").c_str(), times, 0), 0);
  ASSERT_TRUE(CopyFile(Path("quelle.vlt"), Path("ziel.vlt"), true));
  EXPECT_EQ(Read("ziel.vlt"), std::string(200000, 'q'));
  EXPECT_EQ(fs::status(Path("ziel.vlt")).permissions(), fs::status(Path("quelle.vlt")).permissions());
  struct stat st{};
  ASSERT_EQ(::stat(Path("ziel.vlt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(Names(), (std::vector<std::string>{"quelle.vlt", "ziel.vlt"}));
}

TEST_F(FileOpsTest, CopyFileKeepsOrReplacesAnExistingTarget) {
  Write("quelle", "neu");
  Write("ziel", "alt");
  errno = 0;
  EXPECT_FALSE(CopyFile(Path("quelle"), Path("ziel"), true));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Read("ziel"), "alt");
  EXPECT_TRUE(CopyFile(Path("quelle"), Path("ziel"), false));
  EXPECT_EQ(Read("ziel"), "neu");
  // A read-only target is not replaced, as on Windows.
  Write("schreibgeschuetzt", "alt");
  ASSERT_TRUE(SetFileAttributes(Path("schreibgeschuetzt"), kFileAttributeReadOnly));
  errno = 0;
  EXPECT_FALSE(CopyFile(Path("quelle"), Path("schreibgeschuetzt"), false));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(Read("schreibgeschuetzt"), "alt");
}

TEST_F(FileOpsTest, AFailedCopyLeavesTheTargetAsItWasAndNoTemporaryFile) {
  Write("ziel", "alt");
  errno = 0;
  EXPECT_FALSE(CopyFile(Path("fehlt"), Path("ziel"), false));
  EXPECT_EQ(errno, ENOENT);
  // Opening works but reading fails with EIO part-way: the copy must not replace the target.
  EXPECT_FALSE(CopyFile("/proc/self/mem", Path("ziel"), false));
  EXPECT_EQ(Read("ziel"), "alt");
  fs::create_directory(Path("ordner"));
  EXPECT_FALSE(CopyFile(Path("ordner"), Path("ziel"), false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"ordner", "ziel"}));
}

TEST_F(FileOpsTest, DeleteFileRefusesFoldersAndReadOnlyFiles) {
  Write("weg", "x");
  EXPECT_TRUE(DeleteFile(Path("weg")));
  EXPECT_FALSE(FileExists(Path("weg")));
  errno = 0;
  EXPECT_FALSE(DeleteFile(Path("weg")));
  EXPECT_EQ(errno, ENOENT);
  fs::create_directory(Path("ordner"));
  EXPECT_FALSE(DeleteFile(Path("ordner")));
  Write("fest", "x");
  ASSERT_TRUE(SetFileAttributes(Path("fest"), kFileAttributeReadOnly));
  errno = 0;
  EXPECT_FALSE(DeleteFile(Path("fest")));
  EXPECT_EQ(errno, EACCES);
  ASSERT_TRUE(SetFileAttributes(Path("fest"), kFileAttributeNormal));
  EXPECT_TRUE(DeleteFile(Path("fest")));
}

TEST_F(FileOpsTest, RenameFileNeverOverwritesAndRemoveDirOnlyEmptyFolders) {
  Write("a", "A");
  Write("b", "B");
  errno = 0;
  EXPECT_FALSE(RenameFile(Path("a"), Path("b")));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Read("a"), "A");
  EXPECT_EQ(Read("b"), "B");
  EXPECT_TRUE(RenameFile(Path("a"), Path("c")));
  EXPECT_EQ(Read("c"), "A");
  fs::create_directory(Path("voll"));
  Write("voll/x", "x");
  EXPECT_TRUE(RenameFile(Path("voll"), Path("Schau 2026")));
  EXPECT_FALSE(RemoveDir(Path("Schau 2026")));
  ASSERT_TRUE(DeleteFile(Path("Schau 2026/x")));
  EXPECT_TRUE(RemoveDir(Path("Schau 2026")));
  EXPECT_FALSE(DirectoryExists(Path("Schau 2026")));
}

TEST_F(FileOpsTest, AttributesSizeAndAge) {
  Write("normal.txt", "12345");
  Write(".versteckt", "");
  fs::create_directory(Path("ordner"));
  EXPECT_EQ(GetFileAttributes(Path("normal.txt")), kFileAttributeNormal);
  EXPECT_EQ(GetFileAttributes(Path(".versteckt")), kFileAttributeHidden);
  EXPECT_EQ(GetFileAttributes(Path("ordner")), kFileAttributeDirectory);
  EXPECT_EQ(GetFileAttributes(Path("fehlt")), kInvalidFileAttributes);

  ASSERT_TRUE(SetFileAttributes(Path("normal.txt"), kFileAttributeReadOnly));
  EXPECT_EQ(GetFileAttributes(Path("normal.txt")), kFileAttributeReadOnly);
  EXPECT_EQ(fs::status(Path("normal.txt")).permissions() & fs::perms::all & (fs::perms::owner_write |
            fs::perms::group_write | fs::perms::others_write), fs::perms::none);
  ASSERT_TRUE(SetFileAttributes(Path("normal.txt"), 0));
  EXPECT_EQ(GetFileAttributes(Path("normal.txt")), kFileAttributeNormal);
  EXPECT_FALSE(SetFileAttributes(Path("fehlt"), 0));
  ASSERT_TRUE(SetFileAttributes(Path("ordner"), kFileAttributeReadOnly));
  EXPECT_EQ(GetFileAttributes(Path("ordner")), kFileAttributeDirectory);  // folders stay writable

  EXPECT_EQ(FileSize(Path("normal.txt")), 5);
  EXPECT_EQ(FileSize(Path("fehlt")), -1);
  const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("normal.txt").c_str(), times, 0), 0);
  ASSERT_TRUE(FileAge(Path("normal.txt")).has_value());
  EXPECT_EQ(std::chrono::system_clock::to_time_t(*FileAge(Path("normal.txt"))), 1700000000);
  EXPECT_FALSE(FileAge(Path("fehlt")).has_value());
}

TEST(FileMasks, WindowsWildcardsIgnoringCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"Daten.vlt", "*.vlt", true},
      {"DATEN.VLT", "*.vlt", true},
      {"Daten.vltx", "*.vlt", false},
      {"Daten.vlt.bak", "*.vlt", false},
      {"Müller.txt", "MÜLLER.*", true},
      {"Liste", "*.*", true},
      {"Liste", "Li*.*", true},
      {"Liste.txt", "*.", false},
      {"Liste", "*.", true},
      {"Schau1.vlt", "Schau?.vlt", true},
      {"Schau.vlt", "Schau?.vlt", true},  // '?' before a dot may match nothing
      {"Schau12.vlt", "Schau?.vlt", false},
      {"a.b", "a?b", false},  // '?' never takes the dot
      {"abc", "*b*", true},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

TEST_F(FileOpsTest, FindFilesListsMatchingEntriesSortedWithTheirAttributes) {
  Write("Daten.vlt", "1234");
  Write("ARCHIV.VLT", "");
  Write("notizen.txt", "");
  Write("Daten.vltx", "");
  Write(".alt.vlt", "");
  fs::create_directory(Path("ordner.vlt"));
  const auto found = FindFiles(dir_, "*.vlt");
  std::vector<std::string> names;
  for (const auto& f : found) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{".alt.vlt", "ARCHIV.VLT", "Daten.vlt", "ordner.vlt"}));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].attributes, kFileAttributeHidden);
  EXPECT_EQ(found[2].size, 4);
  EXPECT_EQ(found[3].attributes, kFileAttributeDirectory);
  EXPECT_TRUE(FindFiles(Path("fehlt"), "*").empty());
}

TEST(SysErrors, RaiseOSErrorCarriesTheSystemText) {
  try {
    RaiseOSError("Cannot open file 'x'", ENOENT);
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOENT);
    EXPECT_EQ(e.Message(), "Cannot open file 'x': " + SysErrorMessage(ENOENT));
    EXPECT_THAT(SysErrorMessage(ENOENT), ::testing::HasSubstr("No such file"));
  }
}

}  // namespace
}  // namespace rtl

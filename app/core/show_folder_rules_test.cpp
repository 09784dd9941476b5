/*
 * Tries the folder rules on real files and links below a temporary root. The names run through
 * both ShowNameProblem and ArchiveFolder, which must agree; links and nested folders then test the
 * place in the file system, and small files that differ in one respect each test the comparison of
 * copies.
 */
#include "app/core/show_folder_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/testing/temp_folder.h"

namespace kw {
namespace {

class ShowFolderRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = root_ / "ZRW/Veradirad/Ausgelagert";
    std::filesystem::create_directories(archive_);
  }
  void Write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

  // The guard must be declared before root_, whose initialiser asks it for the path; members are
  // initialised in the order of declaration.
  kwtest::ScopedKammwerkRoot root_guard_;
  std::filesystem::path root_{root_guard_.Path()};
  std::filesystem::path archive_;
};

TEST_F(ShowFolderRulesTest, NamesThatCannotBeAFolderAreRefused) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"Kreisschau Musterstadt 2026", true}, {"Jungtierschau 2026 (Bezirk)", true}, {"Schau.2026", true},
      {"Lokalschau Köln-Süd", true},         {"", false},                          {".", false},
      {"..", false},                         {".versteckt", false},                {"Schau.", false},
      {" Schau", false},                     {"Schau ", false},                    {"Schau\tA", false},
      {std::string("Schau\nB"), false},      {"Schau/../..", false},               {"..\\..\\Windows", false},
      {"a:b", false},                        {"Schau?", false},                    {"CON", false},
      {"nul", false},                        {"Com1", false},                      {"LPT9.txt", false},
      {"aux .doc", false},                   {"COM0", true},                       {"CONSOLE", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShowNameProblem(c.name).empty(), c.ok) << "'" << c.name << "'";
    std::string problem;
    const auto folder = ArchiveFolder(c.name, &problem);
    EXPECT_EQ(folder.has_value(), c.ok) << "'" << c.name << "'";
    if (folder) {
      // Compared with the canonical archive path because ArchiveFolder resolves links, and the
      // temporary root may itself lie behind one.
      EXPECT_EQ(std::filesystem::path(*folder).parent_path(), std::filesystem::canonical(archive_)) << c.name;
    } else {
      EXPECT_FALSE(problem.empty());
    }
  }
}

TEST_F(ShowFolderRulesTest, AFolderThatLeadsOutOfTheArchiveIsRefused) {
  std::filesystem::create_directories(root_ / "anderswo");
  // "Umweg" is an acceptable name, so only resolving the link can reveal that its folder lies in
  // "anderswo".
  std::filesystem::create_directory_symlink(root_ / "anderswo", archive_ / "Umweg");
  std::string problem;
  EXPECT_FALSE(ArchiveFolder("Umweg", &problem));
  EXPECT_NE(problem.find("Ausgelagert"), std::string::npos);
  EXPECT_FALSE(IsInsideArchive(archive_.string()));
  EXPECT_FALSE(IsInsideArchive((archive_ / "a/b").string()));
  // This folder does not exist: the rule concerns where it would lie, as an archive needs before
  // it creates one.
  EXPECT_TRUE(IsInsideArchive((archive_ / "Musterschau").string()));
}

TEST_F(ShowFolderRulesTest, ACopyCountsOnlyWithTheSameSizeAndChecksum) {
  Write(root_ / "a", "Kreisschau 2026");
  Write(root_ / "same", "Kreisschau 2026");
  Write(root_ / "shorter", "Kreisschau 202");
  // As long as the original at 15 bytes, so the size test passes and only the checksum can find
  // the changed digit. "shorter" has 14 bytes and fails on the size already.
  Write(root_ / "changed", "Kreisschau 2027");
  std::string problem;
  EXPECT_TRUE(VerifyCopy((root_ / "a").string(), (root_ / "same").string(), &problem));
  EXPECT_FALSE(VerifyCopy((root_ / "a").string(), (root_ / "shorter").string(), &problem));
  EXPECT_NE(problem.find("Bytes"), std::string::npos);
  EXPECT_FALSE(VerifyCopy((root_ / "a").string(), (root_ / "changed").string(), &problem));
  EXPECT_NE(problem.find("Prüfsumme"), std::string::npos);
  // A missing file fails on either side, as the copy here and as the source below.
  EXPECT_FALSE(VerifyCopy((root_ / "a").string(), (root_ / "fehlt").string(), &problem));
  EXPECT_FALSE(VerifyCopy((root_ / "fehlt").string(), (root_ / "a").string(), &problem));
  EXPECT_EQ(CheckFile((root_ / "a").string()).size, 15);
}

}  // namespace
}  // namespace kw

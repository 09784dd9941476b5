#include "platform/rtl/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/testing/temp_folder.h"

namespace rtl {
namespace {

namespace fs = std::filesystem;

class TempFileTest : public ::testing::Test {
 protected:
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  kwtest::ScopedTempFolder folder_{"tempfile"};
  std::string dir_ = folder_.Path();
  kwtest::ScopedEnvironmentVariable tmpdir_{"TMPDIR", dir_ + "/"};
};

TEST_F(TempFileTest, LivesInTmpdirWithThePrefixUntilItsOwnerGoes) {
  EXPECT_EQ(TempFolder(), dir_);
  std::string path;
  {
    TempFile file;
    path = file.Path();
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir_));
    EXPECT_EQ(fs::path(path).filename().string().rfind("KRB", 0), 0u);
    EXPECT_TRUE(fs::exists(path));
    TempFile second;
    EXPECT_NE(second.Path(), path);
    EXPECT_EQ(FilesInFolder(), 2u);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(TempFileTest, ReadsWritesAndSizesAtOffsets) {
  TempFile file;
  file.WriteAt(90, "0123456789", 10);
  EXPECT_EQ(file.Size(), 100);
  char buffer[100];
  EXPECT_EQ(file.ReadAt(90, buffer, 100), 10u);  // at the end: only what is there
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_EQ(file.ReadAt(0, buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), std::string(2, '\0'));
  file.Truncate(95);
  EXPECT_EQ(file.Size(), 95);
  EXPECT_EQ(file.ReadAt(90, buffer, 100), 5u);
}

TEST_F(TempFileTest, CloseRemovesAndAMoveHandsOverOwnership) {
  TempFile first;
  const std::string path = first.Path();
  TempFile moved(std::move(first));
  EXPECT_FALSE(first.IsOpen());
  EXPECT_TRUE(fs::exists(path));
  moved.Close();
  EXPECT_FALSE(fs::exists(path));
  char c;
  EXPECT_THROW(moved.ReadAt(0, &c, 1), EOSError);
}

TEST_F(TempFileTest, TheDescriptorIsClosedOnExec) {
  TempFile file;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) == fs::path(file.Path())) {
      EXPECT_TRUE(::fcntl(std::stoi(entry.path().filename().string()), F_GETFD) & FD_CLOEXEC);
      ++checked;
    }
  }
  EXPECT_EQ(checked, 1);
}

TEST_F(TempFileTest, MakeTempFileNameCreatesAnEmptyFileForTheCaller) {
  const std::string a = MakeTempFileName();
  const std::string b = MakeTempFileName();
  EXPECT_NE(a, b);
  EXPECT_EQ(fs::path(a).filename().string().rfind("KRB", 0), 0u);
  EXPECT_EQ(fs::file_size(a), 0u);
  EXPECT_TRUE(fs::exists(b));
}

TEST_F(TempFileTest, AMissingFolderIsAnError) {
  ::setenv("TMPDIR", (dir_ + "/fehlt").c_str(), 1);
  EXPECT_THROW(TempFile(), EOSError);
  EXPECT_THROW(MakeTempFileName(), EOSError);
}

}  // namespace
}  // namespace rtl

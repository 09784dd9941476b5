// What the installer's tests share: a fresh data folder (KAMMWERK_ROOT) and home folder per case,
// a writable copy of the build's medium that a case can change, and a picture of a folder tree.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/testing/temp_folder.h"

namespace kltest {

namespace fs = std::filesystem;

// A shell command's exit status and what it wrote (stdout and stderr when it says "2>&1").
struct TRun {
  int status = -1;
  std::string output;
};

inline TRun RunCommand(const std::string& command) {
  TRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) run.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline unsigned Mode(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Every entry below `root` with its mode and, for a file, its bytes.
inline std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  if (!fs::exists(root, ec)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    tree[name] = std::to_string(Mode(entry.path())) + (entry.is_regular_file() ? ":" + ReadFile(entry.path()) : "/");
  }
  return tree;
}

class InstallerTest : public ::testing::Test {
 protected:
  InstallerTest() {
    fs::copy(KW_MEDIUM_DIR, medium_.Path(), fs::copy_options::recursive);
    fs::create_directories(home_.Path());
  }

  fs::path Medium() const { return medium_.Path(); }
  fs::path Veradirad() const { return fs::path(root_.Path()) / "ZRW/Veradirad"; }
  fs::path MediumVeradirad() const { return Medium() / "ZRW/Veradirad"; }

  kwtest::ScopedKammwerkRoot root_;
  kwtest::ScopedTempFolder medium_{"klmedium-"};
  kwtest::ScopedTempFolder home_{"klhome-"};
  kwtest::ScopedEnvironmentVariable home_env_{"HOME", home_.Path()};
  kwtest::ScopedEnvironmentVariable config_env_{"XDG_CONFIG_HOME", nullptr};
};

}  // namespace kltest

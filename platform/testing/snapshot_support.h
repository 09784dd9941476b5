// Helpers of the Qt smoke tests: the folder the pictures go to ($KW_SNAPSHOT_DIR, else the
// build's snapshot folder that the test target names in KW_SNAPSHOT_DIR), and the output of a
// command such as pdftotext.
#pragma once

#include <stdio.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace kwtest {

#ifdef KW_SNAPSHOT_DIR
inline std::filesystem::path SnapshotDir() {
  const std::filesystem::path dir = std::getenv("KW_SNAPSHOT_DIR") ? std::getenv("KW_SNAPSHOT_DIR") : KW_SNAPSHOT_DIR;
  std::filesystem::create_directories(dir);
  return dir;
}
#endif

inline std::string RunCommand(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  return out;
}

}  // namespace kwtest

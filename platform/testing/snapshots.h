// What the smoke tests share: the folder their PNG and PDF snapshots go to ($KW_SNAPSHOT_DIR, or
// the build's folder compiled in), and the output of a command they read a file back with.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace kwtest {

inline std::filesystem::path SnapshotFolder(const char* built_in) {
  const char* chosen = std::getenv("KW_SNAPSHOT_DIR");
  const std::filesystem::path dir = chosen ? chosen : built_in;
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string CommandOutput(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  return out;
}

}  // namespace kwtest

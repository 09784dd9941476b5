// Helpers of the Qt smoke tests: the folder the pictures go to ($KW_SNAPSHOT_DIR, else the
// build's snapshot folder that the test target names in KW_SNAPSHOT_DIR), and the output of a
// command such as pdftotext.
#pragma once

#include <stdio.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Width and height of a PNG file as its header gives them (0, 0 when it is no PNG): the size a
// window was drawn in.
struct TPngSize {
  int width = 0, height = 0;
};
inline TPngSize PngSize(const std::filesystem::path& png) {
  std::ifstream in(png, std::ios::binary);
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[1] != 'P' || header[2] != 'N') return {};
  auto big_endian = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  return {big_endian(16), big_endian(20)};
}

}  // namespace kwtest

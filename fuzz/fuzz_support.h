// What the fuzz targets share: a scratch folder for file inputs, and the seed corpus that each
// target makes with the engine itself (MakeSeeds, defined by the target). Run a target as
//   KW_FUZZ_SEEDS=<corpus folder> fuzz_<name> <corpus folder> [libFuzzer options]
// and it writes its seeds into the folder before libFuzzer reads it.
//
// A target catches only the engine's own error (EKRBException): any other exception, a crash,
// a sanitizer report, or an allocation past libFuzzer's -malloc_limit_mb is a finding.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kwfuzz {

using Bytes = std::vector<std::uint8_t>;

// Defined by each target: a handful of sound inputs made by the engine.
std::vector<Bytes> MakeSeeds();

inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of its own under $TMPDIR, removed when the process ends normally.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kwfuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline ScratchDir& Scratch() {
  static ScratchDir dir;
  return dir;
}

}  // namespace kwfuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("KW_FUZZ_SEEDS");
  if (folder == nullptr || *folder == '\0') return 0;
  std::filesystem::create_directories(folder);
  int n = 0;
  for (const auto& seed : kwfuzz::MakeSeeds())
    kwfuzz::WriteFile(std::string(folder) + "/seed-" + std::to_string(++n), seed.data(), seed.size());
  std::fprintf(stderr, "wrote %d seeds to %s\n", n, folder);
  return 0;
}

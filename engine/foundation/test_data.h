// Fixture files of the tests. Every test program runs with KW_TEST_DATA set to the testdata/
// folder beside its sources; the damaged inputs there are byte for byte what a reader received.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace krb {

inline std::string TestDataPath(const std::string& name) {
  const char* folder = std::getenv("KW_TEST_DATA");
  return std::string(folder != nullptr ? folder : "testdata") + "/" + name;
}

inline std::vector<std::uint8_t> ReadTestData(const std::string& name) {
  std::ifstream in(TestDataPath(name), std::ios::binary);
  if (!in) throw std::runtime_error("missing test data file " + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace krb

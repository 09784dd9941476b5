// medium_erzeugen MEDIUM [schema folder]: builds the installation medium in the folder MEDIUM
// (MEDIUM/ZRW/...: the six database files, the empty-show template, the sample show "Musterschau"
// and the folders). The folder must not hold a medium yet: nothing existing is overwritten.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "app/connect/engine_databases.h"
#include "app/schema/show_generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Aufruf: medium_erzeugen MEDIENORDNER [SCHEMAORDNER]\n");
    return 2;
  }
  const char* schema = argc > 2 ? argv[2] : KW_SCHEMA_DIR;
  try {
    std::filesystem::create_directories(argv[1]);
    // The medium's "C:" is the medium folder.
    setenv("KAMMWERK_ROOT", std::filesystem::absolute(argv[1]).c_str(), 1);
    kw::CreateInstallationMedium(schema, kw::TShowShape{});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "medium_erzeugen: %s\n", error.what());
    return 1;
  }
  return 0;
}

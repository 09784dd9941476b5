// datenbanken_erzeugen [schema folder]: creates the six database files of the program under the
// program folder ("C:\ZRW", that is $KAMMWERK_ROOT/ZRW) from the schema scripts. An existing file
// is never overwritten: the command then ends with an error and changes nothing further.
#include <cstdio>
#include <exception>

#include "app/connect/engine_databases.h"

int main(int argc, char** argv) {
  const char* schema = argc > 1 ? argv[1] : KW_SCHEMA_DIR;
  try {
    kw::CreateDatabaseFiles(schema);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "datenbanken_erzeugen: %s\n", error.what());
    return 1;
  }
  return 0;
}

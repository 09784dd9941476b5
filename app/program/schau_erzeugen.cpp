// schau_erzeugen: writes a show of any size as SQL for the base layout of Daten.vlt, over the
// sample breeds, to standard output.
//
//   schau_erzeugen [--name NAME] [--aussteller N] [--tiere N] [--seed N]
//
// Defaults: the sample show "Musterschau" (12 exhibitors, 100 animals, seed 1). The reference
// size of the benchmarks is --aussteller 1500 --tiere 30000.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "app/schema/show_generator.h"

int main(int argc, char** argv) {
  kw::TShowShape shape;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--name") {
      shape.name = value;
    } else if (option == "--aussteller") {
      shape.exhibitors = std::atoi(value);
    } else if (option == "--tiere") {
      shape.animals = std::atoi(value);
    } else if (option == "--seed") {
      shape.seed = std::strtoull(value, nullptr, 10);
    } else {
      std::cerr << "unbekannte Angabe: " << option << "\n";
      return 2;
    }
  }
  try {
    kw::schema::TSchemaModel breeds;
    breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen.sql"));
    breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen_beispiel.sql"));
    std::cout << kw::GenerateShowSql(shape, kw::BreedColours(breeds));
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}

// A program that only uses the components: nothing is registered by hand, yet database files
// open and filters are read from text.
#include <gtest/gtest.h>

#include "engine/components/component_test_support.h"

namespace krb::componenttest {
namespace {

TEST(EngineStartup, ComponentsAloneGetDiskDatabasesAndFiltersFromText) {
  kwtest::ScopedTempFolder dir;
  TKRBDatabase database;
  database.SetDatabaseName("STARTUP");
  database.SetDatabaseFileName(dir.File("startup.vlt"));
  database.CreateDatabase();
  database.Open();
  CreateAnimals("STARTUP", "ANIMALS");
  TKRBTable t;
  UseTable(t, "STARTUP", "ANIMALS");
  t.Open();
  AddAnimal(t, "Kiki", 93);
  AddAnimal(t, "Bella", 95);
  AddAnimal(t, "Hansi", 90);
  t.SetFilter("POINTS > 91 AND NAME <> 'Bella'");
  t.SetFiltered(true);
  t.First();
  ASSERT_FALSE(t.Eof());
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Kiki");
  t.Next();
  EXPECT_TRUE(t.Eof());
  t.Close();
  database.Close();
}

}  // namespace
}  // namespace krb::componenttest

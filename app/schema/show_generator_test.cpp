#include "app/schema/show_generator.h"

#include <gtest/gtest.h>

#include <map>

#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "platform/rtl/exceptions.h"

namespace kw::schema {
namespace {

std::vector<TBreedColour> SampleBreeds() {
  TSchemaModel breeds;
  breeds.Run(ReadSchemaScript(KW_SCHEMA_DIR, "rassen.sql"));
  breeds.Run(ReadSchemaScript(KW_SCHEMA_DIR, "rassen_beispiel.sql"));
  return BreedColours(breeds);
}

TSchemaModel Show(const TShowShape& shape) {
  TSchemaModel show;
  show.Run(ReadSchemaScript(KW_SCHEMA_DIR, "daten.sql"));
  show.Run(GenerateShowSql(shape, SampleBreeds()));
  return show;
}

TEST(ShowGeneratorTest, TheSampleShowFitsTheEmptyShowAndAddsUp) {
  const TSchemaModel show = Show({});
  EXPECT_EQ(show.Select("select AUSSTELLUNG from KONDA4"), (std::vector<TSqlRow>{{"Musterschau"}}));
  const auto forms =
      show.Select("select AUSNR, STANDGELD_ERR, KATALOG_DM, UNKOSTEN_DM, STANDGELD, STANDGELD_POS, VORNAME from AUSKOPF");
  ASSERT_EQ(forms.size(), 12u);
  const auto animals = show.Select("select KEY1_AUSNR, KEY1_POSNR, STANDGELD, RASSETEXT, KEY2_GESCHLECHT from AUSPOS");
  ASSERT_EQ(animals.size(), 100u);
  // Positions run 1..n per form, and each form's total is its cage fees, costs and catalogue.
  std::map<std::string, int> last_pos;
  std::map<std::string, double> fees;
  for (const TSqlRow& a : animals) {
    EXPECT_EQ(std::stoi(a[1]), ++last_pos[a[0]]) << "form " << a[0];
    fees[a[0]] += std::stod(a[2]);
    EXPECT_FALSE(a[3].empty());
    EXPECT_TRUE(a[4] >= "1" && a[4] <= "4");
  }
  for (const TSqlRow& f : forms) {
    EXPECT_GE(last_pos[f[0]], 1);
    EXPECT_NEAR(std::stod(f[1]), fees[f[0]] + std::stod(f[2]) + std::stod(f[3]), 0.001) << "form " << f[0];
    EXPECT_EQ(f[1], f[4]);
    // The cage fees' sum as the entry form stores it beside the total.
    EXPECT_NEAR(std::stod(f[5]), fees[f[0]], 0.001) << "form " << f[0];
    EXPECT_FALSE(f[6].empty());
  }
}

// Every text of a generated show fits its column, as the engine would otherwise store it cut
// (the organiser's name on every paper, a breed text in the catalogue).
TEST(ShowGeneratorTest, EveryTextFitsItsColumn) {
  for (const TShowShape& shape : {TShowShape{}, TShowShape{"Bundesschau", 60, 900, 11}}) {
    const TSchemaModel show = Show(shape);
    EXPECT_EQ(show.CutTexts(), std::vector<std::string>{}) << shape.name;
  }
}

TEST(ShowGeneratorTest, TheSameSeedGivesTheSameShow) {
  const auto breeds = SampleBreeds();
  EXPECT_EQ(GenerateShowSql({"A", 20, 300, 7}, breeds), GenerateShowSql({"A", 20, 300, 7}, breeds));
  EXPECT_NE(GenerateShowSql({"A", 20, 300, 7}, breeds), GenerateShowSql({"A", 20, 300, 8}, breeds));
  EXPECT_THROW(GenerateShowSql({"A", 5, 4, 1}, breeds), rtl::Exception);
  EXPECT_THROW(GenerateShowSql({"A", 5, 10, 1}, {}), rtl::Exception);
}

}  // namespace
}  // namespace kw::schema

/*
 * Previews the certificate through the papers menu and searches the printed page for names, counts
 * and the total; a range without animals must give a message instead.
 */
#include "app/papers/veterinary.h"

#include <gtest/gtest.h>

#include "app/papers/papers_test_support.h"

namespace kwtest {
namespace {

class VeterinaryTest : public TPapersSuite {};

TEST_F(VeterinaryTest, CountsPerColourAndTotalPerExhibitor) {
  Add(TExhibitor{.ausnr = 3, .name = "Tierfreund"});
  int pos = 0;
  // These five keep the default breed and colour of TAnimal, so they form one group, expected as
  // "2,3".
  for (const char* sex : {"1", "2", "3", "4", "4"}) Add(TAnimal{.ausnr = 3, .posnr = ++pos, .geschlecht = sex});
  Add(TAnimal{.ausnr = 3, .posnr = ++pos, .geschlecht = "V", .group = "050", .breed = "100", .breed_text = "Tauben",
              .colour_text = "blau"});
  Add(TAnimal{.ausnr = 3, .posnr = ++pos, .geschlecht = "E", .group = "010", .breed = "090", .breed_text = "Eierrasse",
              .colour_text = "weiss"});
  InMenu([&] {
    driver.Type(menu.EdVetName1, "Dr. Vet");
    driver.Type(menu.EdAusNr_von, "3");
    driver.Click(menu.BtnVeterinaerVorschau);
    // The upper number reads 0 after the preview although exhibitor 3 is printed, so the range is
    // settled without writing it back to the field.
    EXPECT_EQ(menu.EdAusNr_bis.Text(), "0");
  });
  ASSERT_EQ(host.Pages().size(), 1u);
  const rpt::TPage& page = host.Pages()[0];
  EXPECT_TRUE(Has(page, "Dr. Vet"));
  EXPECT_TRUE(Has(page, "Tierfreund"));
  EXPECT_TRUE(Has(page, "2,3")) << PageText(page);
  EXPECT_TRUE(Has(page, "Italiener rebhuhnfarbig"));
  EXPECT_TRUE(Has(page, "4,4"));
  EXPECT_TRUE(Has(page, "0,0"));
  EXPECT_TRUE(Has(page, "13"));  // 5 + 8 + 0
}

TEST_F(VeterinaryTest, NoAnimalsInTheRange) {
  // An exhibitor alone is not enough, as the report's query starts from the animals in AUSPOS.
  Add(TExhibitor{.ausnr = 3});
  InMenu([&] {
    driver.ExpectMessage(kw::kNoExhibitorFound);
    driver.Click(menu.BtnVeterinaerVorschau);
  });
}

}  // namespace
}  // namespace kwtest

#include "app/masterdata/breed_latin.h"

#include <gtest/gtest.h>

#include "app/masterdata/breed_search.h"
#include "app/masterdata/breed_test_support.h"

namespace kw {
namespace {

class BreedLatinTest : public kwtest::TBreedWindowSuite {
 protected:
  // Chooses the breed whose name begins with `name` (the first the list shows).
  void Choose(const std::string& name) {
    driver.Type(latin.EdRassetext, name);
    driver.ExpectWindow("TFRassuch", [this](ui::TForm&) { driver.Enter(rassuch); });
    driver.Click(latin.BtnRasseSuchen);
  }
  std::string StoredLatin() { return TBreedStore(Executor()).FindBreed("020", "010")->latin; }

  TFRassuch rassuch;
  TFRasse_Latein latin{Executor()};
};

TEST_F(BreedLatinTest, LatinNameIsShownAgainWhenTheBreedIsNextChosen) {
  In(latin, [&] {
    Choose("Pek");
    EXPECT_EQ(latin.EdRassetext.Text(), "Pekingenten");
    EXPECT_EQ(latin.EdLateintext.Text(), "");
    EXPECT_EQ(latin.ActiveControl(), &latin.EdLateintext);
    driver.Type(latin.EdLateintext, "Anas platyrhynchos f. domestica");
    driver.Click(latin.BtnSpeichern);
    EXPECT_EQ(latin.EdRassetext.Text() + latin.EdLateintext.Text(), "");
    Choose("Pek");
    EXPECT_EQ(latin.EdLateintext.Text(), "Anas platyrhynchos f. domestica");
    // A failed write is shown, changes nothing and keeps what was typed.
    driver.Type(latin.EdLateintext, "Anas");
    Executor().FailAt(1);
    driver.ExpectMessage("injected engine failure");
    driver.Click(latin.BtnSpeichern);
    Executor().FailAt(0);
    EXPECT_EQ(latin.EdLateintext.Text(), "Anas");
    EXPECT_EQ(StoredLatin(), "Anas platyrhynchos f. domestica");
    // A name typed over the chosen breed's is no choice: nothing is written, and the note says why.
    driver.Type(latin.EdRassetext, "Orpington");
    ExpectNote({"Bitte erst eine Rasse suchen und dann speichern"});
    driver.Click(latin.BtnSpeichern);
    EXPECT_EQ(latin.ActiveControl(), &latin.EdRassetext);
    EXPECT_EQ(latin.EdLateintext.Text(), "Anas");
    driver.Click(latin.BtnEnde);
  });
  In(latin, [&] {
    // Without a chosen breed nothing is written either.
    driver.Type(latin.EdLateintext, "Anas");
    ExpectNote({"Bitte erst eine Rasse suchen und dann speichern"});
    driver.Click(latin.BtnSpeichern);
    driver.Click(latin.BtnEnde);
  });
  EXPECT_EQ(StoredLatin(), "Anas platyrhynchos f. domestica");
}

}  // namespace
}  // namespace kw

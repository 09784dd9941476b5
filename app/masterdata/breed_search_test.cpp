#include "app/masterdata/breed_search.h"

#include <gtest/gtest.h>

#include "app/masterdata/breed_test_support.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

class BreedSearchTest : public kwtest::TBreedSuite {
 protected:
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty()) << ::testing::PrintToString(driver.Failures());
    kwtest::TBreedSuite::TearDown();
  }
  // The names the breed list shows, in order.
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (rassuch.QRassuch.First(); !rassuch.QRassuch.Eof(); rassuch.QRassuch.Next())
      names.push_back(rtl::TrimRight(rassuch.QRassuch.FieldByName("RASSE_KEY2_TEXT_RASSE").AsString()));
    rassuch.QRassuch.First();
    return names;
  }
  // Shows the breed list with `text` and `mode`, runs `act` in it, and returns the names it listed.
  std::vector<std::string> Search(const std::string& text, int mode, const std::function<void()>& act) {
    std::vector<std::string> names;
    rassuch.FRasseText = text;
    rassuch.FSuchArt = mode;
    driver.ExpectWindow("TFRassuch", [&](ui::TForm&) {
      names = Listed();
      act();
    });
    rassuch.ShowModal();
    return names;
  }
  ui::THeadlessDriver driver;
  TFRassuch rassuch;
  TFFarbsuch farbsuch;
  TFGruppenAnz gruppen;
};

using Names = std::vector<std::string>;

TEST_F(BreedSearchTest, BeginningListsFromTheNameOnAndPartListsWhatContainsIt) {
  auto cancel = [&] { driver.Click(rassuch.BtnAbbrechen); };
  EXPECT_EQ(Search("Pek", 0, cancel),
            (Names{"Pekingenten", "Strasser", "Wyandotten", "Zwerg-Cochin", "Zwerg-Wyandotten"}));
  // Case does not matter in either search.
  EXPECT_EQ(Search("zwerg", 0, cancel), (Names{"Zwerg-Cochin", "Zwerg-Wyandotten"}));
  EXPECT_EQ(Search("wyandotten", 1, cancel), (Names{"Wyandotten", "Zwerg-Wyandotten"}));
  EXPECT_EQ(Search("ente", 1, cancel), (Names{"Laufenten", "Pekingenten"}));
  // A contains search takes "%" and "_" as the characters they are.
  EXPECT_EQ(Search("%", 1, cancel), Names{});
  EXPECT_EQ(Search("L_uf", 1, cancel), Names{});
  // Empty text: everything.
  EXPECT_EQ(Search("", 0, cancel).size(), 10u);
  // The search buttons take the field's text and set the mode, which the window keeps.
  Search("", 0, [&] {
    driver.Type(rassuch.EdRassetext, "Modeneser");
    driver.Click(rassuch.BtnSuchenTeil);
    EXPECT_EQ(Listed(), Names{"Deutsche Modeneser"});
    driver.Click(rassuch.BtnSuchenBeginn);
    EXPECT_EQ(Listed(), (Names{"Orpington", "Pekingenten", "Strasser", "Wyandotten", "Zwerg-Cochin", "Zwerg-Wyandotten"}));
    driver.Click(rassuch.BtnSuchenTeil);
    driver.Click(rassuch.BtnAbbrechen);
  });
  EXPECT_EQ(rassuch.FSuchArt, 1);
}

TEST_F(BreedSearchTest, GroupFilterListsTheGroupInNameOrderOnce) {
  rassuch.FGruppeFilter = "040";
  // Whatever the mode and text, the filter lists the whole group.
  EXPECT_EQ(Search("Wyandotten", 1, [&] { driver.Click(rassuch.BtnAbbrechen); }),
            (Names{"Zwerg-Cochin", "Zwerg-Wyandotten"}));
  EXPECT_EQ(rassuch.FGruppeFilter, "");
  EXPECT_EQ(Search("Zwerg-Wyandotten", 0, [&] { driver.Click(rassuch.BtnAbbrechen); }), (Names{"Zwerg-Wyandotten"}));
}

TEST_F(BreedSearchTest, ChoiceCancelAndNothingStale) {
  Search("Orp", 0, [&] { driver.ClickCell(rassuch.DBGrdRasse, 2, 3); });
  EXPECT_EQ(rassuch.FGruppe, "030");
  EXPECT_EQ(rassuch.FRasse, "030");
  EXPECT_EQ(rassuch.FRasseText, "Wyandotten");
  // Cancelled, or closed by the title bar: "000" keys and no name, not the last choice.
  Search("Orp", 0, [&] { driver.Click(rassuch.BtnAbbrechen); });
  EXPECT_EQ(rassuch.FGruppe + rassuch.FRasse + rassuch.FRasseText, "000000");
  Search("Orp", 0, [&] { driver.Enter(rassuch); });
  EXPECT_EQ(rassuch.FRasseText, "Orpington");
  Search("Orp", 0, [&] { driver.CloseBox(rassuch); });
  EXPECT_EQ(rassuch.FGruppe + rassuch.FRasse + rassuch.FRasseText, "000000");
  // OK on an empty list: empty keys and name.
  Search("Kuckuck", 1, [&] { driver.Click(rassuch.BtnOK); });
  EXPECT_EQ(rassuch.FGruppe + rassuch.FRasse + rassuch.FRasseText, "");
}

TEST_F(BreedSearchTest, ColourListChoosesOrCancels) {
  farbsuch.FGruppe = "030";
  farbsuch.FRasse = "010";
  farbsuch.Rasse_Text.SetText("Italiener");
  farbsuch.EdBemerkung.SetText("");
  std::vector<std::string> colours;
  driver.ExpectWindow("TFFarbsuch", [&](ui::TForm&) {
    for (int row = 0; row < farbsuch.DBGrdFarbe.RowCount(); ++row)
      colours.push_back(rtl::TrimRight(farbsuch.DBGrdFarbe.CellText(3, row)));
    EXPECT_EQ(farbsuch.DBGrdFarbe.CurrentRow(), 0);
    driver.ClickCell(farbsuch.DBGrdFarbe, 3, 1);
  });
  farbsuch.ShowModal();
  EXPECT_EQ(colours.front(), "rebhuhnfarbig");  // ordered by name
  EXPECT_EQ(farbsuch.FFarbe + " " + farbsuch.FFarbeText, "010 weiß");
  EXPECT_EQ(farbsuch.EdBemerkung.Color(), ui::clWhite);
  farbsuch.EdBemerkung.SetText("seltene Rasse");
  driver.ExpectWindow("TFFarbsuch", [&](ui::TForm&) { driver.Esc(farbsuch); });
  farbsuch.ShowModal();
  EXPECT_EQ(farbsuch.FFarbe, "000");
  EXPECT_EQ(farbsuch.FFarbeText, "");
  EXPECT_EQ(farbsuch.EdBemerkung.Color(), ui::clYellow);
  EXPECT_EQ(farbsuch.DBGrdFarbe.Columns()[4].Color, ui::clWhite) << "no colour of the breed has a remark";
  // One remark turns the remark column yellow; the list still stands on its first row.
  Run("update FARBE set FARBE_BEMERKUNG = 'selten' where FARBE_KEY1_GRUPPE = '030' and FARBE_KEY1_RASSE = '010' "
      "and FARBE_KEY1_FARBE = '010'");
  driver.ExpectWindow("TFFarbsuch", [&](ui::TForm&) {
    EXPECT_EQ(farbsuch.DBGrdFarbe.Columns()[4].Color, ui::clYellow);
    EXPECT_EQ(farbsuch.DBGrdFarbe.CurrentRow(), 0);
    driver.Esc(farbsuch);
  });
  farbsuch.ShowModal();
  Run("update FARBE set FARBE_BEMERKUNG = '' where FARBE_KEY1_GRUPPE = '030' and FARBE_KEY1_RASSE = '010' "
      "and FARBE_KEY1_FARBE = '010'");
}

TEST_F(BreedSearchTest, GroupListReturnsTheClickedGroup) {
  driver.ExpectWindow("TFGruppenAnz", [&](ui::TForm&) {
    EXPECT_EQ(rtl::TrimRight(gruppen.DBGrdGruppe.CellText(1, 2)), "Hühner");
    driver.ClickCell(gruppen.DBGrdGruppe, 0, 2);
  });
  gruppen.ShowModal();
  EXPECT_EQ(gruppen.FGruppe, "030");
  driver.ExpectWindow("TFGruppenAnz", [&](ui::TForm&) { driver.CloseBox(gruppen); });
  gruppen.ShowModal();
  EXPECT_EQ(gruppen.FGruppe, "000");
}

}  // namespace
}  // namespace kw

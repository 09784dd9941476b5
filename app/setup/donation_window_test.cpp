// The two donation windows driven headless: the prize-table lookup by short name, a use per
// donation, insert, update, delete, the exhibitors' donations, negative counts, and the special
// clubs' window with its club, its kind of show and its refusals; and an amount too large for its
// column in each amount field of the set-up.
#include "app/core/aliases.h"
#include "app/setup/donation_window.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/masterdata/breed_search.h"
#include "app/masterdata/special_club_search.h"
#include "app/setup/fees_window.h"
#include "app/setup/prize_table_window.h"
#include "app/setup/setup_test_support.h"
#include "app/setup/special_club_donation_window.h"
#include "app/setup/use_picker.h"
#include "platform/ui/form.h"

namespace kw {
namespace {

class DonationWindowTest : public kwtest::TSetupSuite {
 protected:
  void SetUp() override {
    TSetupSuite::SetUp();
    Run("update KONDA2 set BEZ4 = 'SE', WERT4 = 5, BEZ5 = 'SE', WERT5 = 7.5, BEZ6 = 'sz', WERT6 = 3, BEZ20 = '', "
        "WERT20 = 1.25");
  }
  // Picks the fixed use behind `button` in the use picker.
  void PickUse(ui::TButton& open, const std::string& button) {
    driver.ExpectWindow("TFAbwPreisgeldVW", [this, button](ui::TForm&) { driver.Click(*picker.Knopf(button)); });
    driver.Click(open);
  }
  std::string Stored(int id, const std::string& columns) {
    const auto rows = Rows("select " + columns + " from ABWPREISGELD where ABWID = " + std::to_string(id));
    if (rows.empty()) return "<none>";
    std::string text;
    for (const std::string& cell : rows.front()) text += (text.empty() ? "" : "|") + rtl::TrimRight(cell);
    return text;
  }

  TFRassuch rassuch;
  TFFarbsuch farbsuch;
  TFAbwPreisgeldVW picker;
  TFStamm_VereinSuchen clubs;
  TFAbwPreisgeld window{Executor()};
  TFAbwPreisgeldSV sv{Executor()};
};

TEST_F(DonationWindowTest, ShortNameTakesTheValueOfTheLastMatchingLine) {
  In(window, [&] {
    const struct {
      const char* typed;
      const char* value;
    } cases[] = {{"SE", "7,50"}, {"sz", "7,50"}, {"", "1,25"}, {"E", "0,00"}};
    for (const auto& c : cases) {
      driver.Type(window.EdAbwBez, c.typed);
      if (*c.typed == '\0') window.EdAbwBez.Clear();
      driver.Leave(window.EdAbwBez);
      EXPECT_EQ(window.EdAbwWert.Text(), c.value) << c.typed;
    }
    EXPECT_EQ(window.EdAbwBez.Text(), "E");
    driver.Click(window.BtnEnde);
  });
}

TEST_F(DonationWindowTest, AUsePerDonationAndInsertUpdateDelete) {
  In(window, [&] {
    driver.Type(window.EdAbwName, "GZV Musterstadt");
    driver.Type(window.EdAbwText, "Pokal");
    driver.Type(window.EdAbwBez, "SE");
    driver.Type(window.EdAbwAnzahl, "2");
    driver.Click(window.BtnSpeichern);
    // Without a pick: seniors, any animal, the typed text.
    EXPECT_EQ(Stored(1, "ABWNAME, ABWTEXT, ABWBEZ, ABWANZAHL, ABWWERT, ABWABT, ABWGRUPPE, ABWRASSE, ABWFARBE, "
                        "ABWAUSNR, ABWSOVNR, ABWVERGEBEN, ABWDRUFO"),
              "GZV Musterstadt|Pokal|SE|2|7,5|S|000|000|000|0|0|0|0");
    EXPECT_EQ(window.EdAbwBez.Text() + "|" + window.EdAbwWert.Text() + "|" + window.EdAbwAnzahl.Text(), "|0|1");
    EXPECT_EQ(window.EdAbwName.Text(), "GZV Musterstadt");
    // The next piece of the same donor, for the youth's chickens.
    driver.ExpectWindow("TFAbwPreisgeldVW", [this](ui::TForm&) {
      driver.Click(picker.RBJugend);
      driver.Click(*picker.Knopf("BtnHuehner"));
    });
    driver.Click(window.BtnStiftVW);
    EXPECT_EQ(window.EdAbwText.Text(), "Hühner");
    EXPECT_FALSE(window.BtnEnde.Enabled());
    driver.Type(window.EdAbwBez, "E");
    driver.Click(window.BtnSpeichern);
    EXPECT_TRUE(window.BtnEnde.Enabled());
    EXPECT_EQ(Stored(2, "ABWTEXT, ABWABT, ABWGRUPPE, ABWRASSE, ABWFARBE"), "Hühner|J|030|000|000");
    ASSERT_EQ(window.Rows().size(), 2u);
    EXPECT_EQ(window.Rows().front().id, 2);
    EXPECT_EQ(window.DBGrid1.Cells(0, 0), "Name und Ort des Spenders");
    // A changed donation keeps its use unless a new one is picked.
    driver.SelectCell(window.DBGrid1, 0, 1);
    EXPECT_EQ(window.FAbwID, 2);
    EXPECT_EQ(window.ActiveControl(), &window.BtnSpeichern);
    driver.Type(window.EdAbwAnzahl, "4");
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(Stored(2, "ABWANZAHL, ABWTEXT, ABWABT, ABWGRUPPE"), "4|Hühner|J|030");
    // A use text corrected by hand is saved; the use key stays.
    driver.SelectCell(window.DBGrid1, 0, 1);
    driver.Type(window.EdAbwText, "Hühner, nur Zwerghühner-Jugend");
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(Stored(2, "ABWTEXT, ABWABT, ABWGRUPPE"), "Hühner, nur Zwerghühner-Jugend|J|030");
    driver.SelectCell(window.DBGrid1, 0, 1);
    PickUse(window.BtnStiftVW, "BtnFreieVerfuegung");
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(Stored(2, "ABWTEXT, ABWABT, ABWGRUPPE"), " zur freien Verfügung|S|000");
    // A negative count is refused: its range would run backwards.
    driver.SelectCell(window.DBGrid1, 0, 1);
    driver.Type(window.EdAbwAnzahl, "-1");
    ExpectNote({"Die Anzahl darf nicht kleiner als 0 sein"});
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(Stored(2, "ABWANZAHL"), "4");
    // A failed save is shown and stores nothing.
    driver.Type(window.EdAbwAnzahl, "5");
    Executor().FailAt(1);
    driver.ExpectMessage("injected engine failure");
    driver.Click(window.BtnSpeichern);
    Executor().FailAt(0);
    EXPECT_EQ(Stored(2, "ABWANZAHL"), "4");
    driver.Click(window.BtnLoeschen);
    EXPECT_EQ(Stored(2, "ABWID"), "<none>");
    EXPECT_EQ(window.Rows().size(), 1u);
    driver.Click(window.BtnEnde);
  });
}

TEST_F(DonationWindowTest, ABreedAndColourLongerThanTheUseTextShowWhatIsSaved) {
  Folder().Execute(kAliasBreeds, "insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE) "
                                 "values ('030', '098', 'Zz Deutsche Zwerg-Reichshühner')");
  Folder().Execute(kAliasBreeds, "insert into FARBE (FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE, "
                                 "FARBE_TEXT_FARBE) values ('030', '098', '001', 'silber-schwarzgesäumt')");
  In(window, [&] {
    driver.Type(window.EdAbwName, "GZV Musterstadt");
    driver.ExpectWindow("TFAbwPreisgeldVW", [&](ui::TForm&) {
      driver.ExpectWindow("TFRassuch", [&](ui::TForm&) {
        driver.Type(rassuch.EdRassetext, "Zz Deutsche");
        driver.Click(rassuch.BtnSuchenBeginn);
        driver.Click(rassuch.BtnOK);
      });
      driver.ExpectWindow("TFFarbsuch", [&](ui::TForm&) { driver.Enter(farbsuch); });
      driver.Click(picker.BtnFarbe);
    });
    driver.Click(window.BtnStiftVW);
    // 52 characters of breed and colour; the column holds 40.
    EXPECT_EQ(window.EdAbwText.Text(), "Zz Deutsche Zwerg-Reichshühner silber-sc");
    driver.Type(window.EdAbwBez, "SE");
    driver.Click(window.BtnSpeichern);
    driver.Click(window.BtnEnde);
  });
  EXPECT_EQ(Stored(1, "ABWTEXT, ABWGRUPPE, ABWRASSE, ABWFARBE"), "Zz Deutsche Zwerg-Reichshühner silber-sc|030|098|001");
}

TEST_F(DonationWindowTest, ExhibitorsDonationsKeepTheirNumberOnEdit) {
  Run("insert into ABWPREISGELD (ABWID, ABWNAME, ABWBEZ, ABWANZAHL, ABWWERT, ABWPREISNRVON, ABWPREISNRBIS, "
      "ABWAUSNR, ABWSOVNR, ABWABT, ABWGRUPPE, ABWRASSE, ABWFARBE) values (7, 'Meier, Anton', 'SE', 1, 0, 0, 0, 17, "
      "0, 'S', '000', '000', '000')");
  In(window, [&] {
    EXPECT_TRUE(window.Rows().empty());
    driver.Click(window.CBmitAusstellern);
    ASSERT_EQ(window.Rows().size(), 1u);
    driver.SelectCell(window.DBGrid1, 0, 1);
    driver.Type(window.EdAbwAnzahl, "3");
    driver.Click(window.BtnSpeichern);
    driver.Click(window.BtnEnde);
  });
  EXPECT_EQ(Stored(7, "ABWANZAHL, ABWAUSNR"), "3|17");
}

TEST_F(DonationWindowTest, SpecialClubsDonations) {
  const auto choose_club = [&](int row) {
    driver.ExpectWindow("TFStamm_VereinSuchen", [this, row](ui::TForm&) {
      driver.ClickCell(clubs.DBGrid1, 0, row);
    });
    driver.Click(sv.BtnSVSuchen);
  };
  In(sv, [&] {
    // Nothing is stored without a club chosen in this showing.
    ExpectNote({"Bitte zuerst einen Sonderverein suchen"});
    driver.Click(sv.BtnSpeichern);
    choose_club(0);
    EXPECT_EQ(sv.Verein().id, 101);
    EXPECT_EQ(sv.EdSVName.Text(), "Beispiel-Sonderverein der Italienerzüchter");
    ExpectNote({"bitte HSS oder SS anklicken"});
    driver.Click(sv.BtnSpeichern);
    driver.Click(sv.CBSS);
    EXPECT_EQ(Value("select HSS_SCHAUART from SONDERSCHAUEN where HSS_SOVID = 101"), "Sonderschau");
    driver.Click(sv.CBHSS);
    EXPECT_TRUE(sv.CBHSS.Checked() && sv.CBSS.Checked());
    EXPECT_EQ(Value("select HSS_SCHAUART from SONDERSCHAUEN where HSS_SOVID = 101"), "Hauptsonderschau");
    // Neither box ticked keeps the stored kind.
    driver.Click(sv.CBSS);
    driver.Click(sv.CBHSS);
    EXPECT_EQ(Value("select HSS_SCHAUART from SONDERSCHAUEN where HSS_SOVID = 101"), "Hauptsonderschau");
    EXPECT_EQ(Value("select HSS_PRIMAERRASSE from SONDERSCHAUEN where HSS_SOVID = 101"), "030010");
    driver.Click(sv.CBHSS);
    driver.Type(sv.EdAbwBez, "SE");
    ExpectNote({"bitte Verwendung auswählen"});
    driver.Click(sv.BtnSpeichern);
    EXPECT_EQ(sv.ActiveControl(), &sv.BtnStiftVW);
    PickUse(sv.BtnStiftVW, "BtnZwerghuehner");
    EXPECT_EQ(sv.LSchluessel.Caption(), "040000000");
    driver.Type(sv.EdAbwBez, "SE");
    driver.Click(sv.BtnSpeichern);
    EXPECT_EQ(Stored(1, "ABWSOVNR, ABWAUSNR, ABWNAME, ABWPRIMAERRASSE, ABWTEXT, ABWGRUPPE, ABWWERT"),
              "101|0|Beispiel-Sonderverein der Ital|030010|Zwerghühner|040|7,5");
    // A value edit keeps the use; a use text typed over without a pick is stored with the stored use.
    driver.SelectCell(sv.DBGrid1, 0, 1);
    EXPECT_EQ(sv.FAbwID, 1);
    driver.Type(sv.EdAbwWert, "9");
    driver.Click(sv.BtnSpeichern);
    EXPECT_EQ(Stored(1, "ABWWERT, ABWTEXT, ABWGRUPPE"), "9|Zwerghühner|040");
    driver.SelectCell(sv.DBGrid1, 0, 1);
    driver.Type(sv.EdAbwText, "Zwerghühner, nur Jungtiere");
    driver.Click(sv.BtnSpeichern);
    EXPECT_EQ(Stored(1, "ABWWERT, ABWTEXT, ABWABT, ABWGRUPPE, ABWRASSE"), "9|Zwerghühner, nur Jungtiere|S|040|000");
    // A club gone from the register takes nothing more.
    Run("delete from SONDERVEREIN where SOV_ID = 101", kw::kAliasJudges);
    PickUse(sv.BtnStiftVW, "BtnEnten");
    ExpectNote({"Bitte zuerst einen Sonderverein suchen"});
    driver.Click(sv.BtnSpeichern);
    Run("insert into SONDERVEREIN (SOV_ID, SOV_VEREINNAME, SOV_PRIMAERRASSE) values (101, "
        "'Beispiel-Sonderverein der Italienerzüchter', '030010')",
        kw::kAliasJudges);
    EXPECT_EQ(Value("select count(*) from ABWPREISGELD"), "1");
    driver.Click(sv.BtnEnde);
  });
  // The next showing starts without a club and with both boxes unticked.
  In(sv, [&] {
    EXPECT_EQ(sv.Verein().id, 0);
    EXPECT_FALSE(sv.CBHSS.Checked() || sv.CBSS.Checked());
    EXPECT_EQ(sv.EdSVName.Text(), "");
    EXPECT_TRUE(sv.Rows().empty());
    choose_club(0);
    EXPECT_TRUE(sv.CBHSS.Checked());
    EXPECT_EQ(sv.Rows().size(), 1u);
    driver.Click(sv.BtnEnde);
  });
}

// An amount beyond what the amount columns hold, typed into any amount field of the set-up, is
// refused in German when saving, and the stored value stays.
TEST_F(DonationWindowTest, AnAmountTooLargeForItsColumnIsRefusedBeforeSaving) {
  Run("update KONDA1 set KAEFIG_DM = 3, DIVK1_DM = 4, PROV_TVK = 5");
  TFKonda1 fees{Executor()};
  TFKonda2 prizes{Executor()};
  const struct {
    ui::TForm& form;
    ui::TEdit& field;
    std::function<void()> save;
    const char* select;
    const char* stored;
  } rows[] = {
      {fees, fees.Betrag("KAEFIG_DM"), [&] { driver.CloseBox(fees); }, "select KAEFIG_DM from KONDA1", "3"},
      {fees, fees.Betrag("DIVK1_DM"), [&] { driver.Click(fees.BtnOK); }, "select DIVK1_DM from KONDA1", "4"},
      {fees, fees.EdProvTVK, [&] { driver.Click(fees.BtnOK); }, "select PROV_TVK from KONDA1", "5"},
      {prizes, *prizes.EdWert[3], [&] { driver.Click(prizes.BtnSpeichern); prizes.Close(); },
       "select WERT4 from KONDA2", "5"},
      {window, window.EdAbwWert, [&] { driver.Click(window.BtnSpeichern); window.Close(); },
       "select count(*) from ABWPREISGELD", "0"},
  };
  // 1e39 is beyond single precision as well.
  for (const char* typed : {"1e308", "-1e308", "1e39"}) {
    for (const auto& row : rows) {
      In(row.form, [&] {
        if (&row.form == &window) driver.Type(window.EdAbwName, "Spender");
        row.field.SetText(typed);
        driver.ExpectMessage("Der Betrag " + std::string(typed) + " ist zu groß (höchstens 999.999.999,99)");
        row.save();
      });
      EXPECT_EQ(Value(row.select), row.stored) << row.select << " " << typed;
    }
  }
}

}  // namespace
}  // namespace kw

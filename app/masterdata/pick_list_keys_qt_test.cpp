// The pick lists of addresses and of the breed standard under Qt with real key events: a line
// chosen in the list with the arrows and taken with Return, as a double click takes it; then what
// the list gives its caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masterdata/address_search.h"
#include "app/masterdata/address_test_support.h"
#include "app/masterdata/breed_search.h"
#include "app/masterdata/breed_store.h"
#include "app/masterdata/breed_test_support.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
void DownAndReturn() {
  qtfe::PressArrow(qtfe::TArrow::kDown);
  kwtest::Return();
}

class AddressPickKeysQtTest : public kwtest::TMasterDataSuite {};

TEST_F(AddressPickKeysQtTest, ReturnOnTheListTakesTheLineChosen) {
  kwtest::TMasterDataFolder& data = Data();
  TFAdrSuch window;
  const auto prepare = [&] {
    data.Execute(kAliasAddresses, "delete from ADRESSE");
    data.Execute(kAliasAddresses, "insert into ADRESSE (ID, NAME, VORNAME) values (41, 'Buchfink', 'Anna')");
    data.Execute(kAliasAddresses, "insert into ADRESSE (ID, NAME, VORNAME) values (42, 'Buchfink', 'Bernd')");
    window.FName = "Buchfink";
    window.FVorname.clear();
  };
  // "OK" has the focus as the list opens: Shift+Tab goes back to the list.
  kwtest::RunKeyboardTable(window,
                           {{"Umschalt+Tab zur Liste, Pfeil runter, Return", prepare,
                             [] {
                               kwtest::ShiftTab();
                               DownAndReturn();
                             },
                             "(zu)", 0, "42"}},
                           [&] { return std::to_string(window.FAdrNr) + (window.FKeiner ? " keiner" : ""); },
                           [] { qtfe::PressAlt('k'); });
}

class BreedPickKeysQtTest : public kwtest::TBreedWindowSuite {};

TEST_F(BreedPickKeysQtTest, ReturnOnTheListTakesTheLineChosen) {
  const auto prepare = [this] {
    Run("delete from FARBE where FARBE_KEY1_GRUPPE = '030' and FARBE_KEY1_RASSE in ('800', '801')");
    Run("delete from RASSE where RASSE_KEY1_GRUPPE = '030' and RASSE_KEY1_RASSE in ('800', '801')");
    TBreedStore store(Executor());
    store.SaveBreed({"030", "800", "Zzorloff", "", "060", ""});
    store.SaveBreed({"030", "801", "Zzorloff Zwerg", "", "040", ""});
    store.SaveColour({"030", "800", "010", "rot", ""});
    store.SaveColour({"030", "800", "020", "weiß", ""});
  };
  // The breed list opens on the breeds from the name handed over, with the focus in the list.
  TFRassuch rassuch;
  kwtest::RunKeyboardTable(rassuch,
                           {{"Rassen ab \"Zzorloff\", Pfeil runter, Return",
                             [&] {
                               prepare();
                               rassuch.FRasseText = "Zzorloff";
                             },
                             DownAndReturn, "(zu)", 0, "030/801 Zzorloff Zwerg"}},
                           [&] { return rassuch.FGruppe + "/" + rassuch.FRasse + " " + rassuch.FRasseText; },
                           [] { kwtest::Escape(); });
  // The colour and group lists open with the focus in the list.
  TFFarbsuch farbsuch;
  kwtest::RunKeyboardTable(farbsuch,
                           {{"Farben der Rasse, Pfeil runter, Return",
                             [&] {
                               prepare();
                               farbsuch.FGruppe = "030";
                               farbsuch.FRasse = "800";
                             },
                             DownAndReturn, "(zu)", 0, "020 weiß"}},
                           [&] { return farbsuch.FFarbe + " " + farbsuch.FFarbeText; }, [] { kwtest::Escape(); });
  TFGruppenAnz gruppen;
  const std::vector<TSqlRow> groups = Rows("select GRUPPE_KEY1_GRUPPE from GRUPPE order by GRUPPE_KEY1_GRUPPE");
  ASSERT_GE(groups.size(), 2u);
  kwtest::RunKeyboardTable(gruppen, {{"Pfeil runter, Return", nullptr, DownAndReturn, "(zu)", 0, groups[1][0]}},
                           [&] { return gruppen.FGruppe; }, [&] { qtfe::MouseClick(gruppen.BtnOK); });
}
#endif

}  // namespace
}  // namespace kw

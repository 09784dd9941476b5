// The address, club and country windows under Qt's offscreen platform, each saved as a PNG into
// the snapshot folder with a few rows in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/masterdata/address_search.h"
#include "app/masterdata/address_test_support.h"
#include "app/masterdata/address_window.h"
#include "app/masterdata/club_search.h"
#include "app/masterdata/club_window.h"
#include "app/masterdata/country_window.h"
#include "app/masterdata/special_club_search.h"
#include "platform/ui/headless_driver.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_smoke_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class AddressQtSmokeTest : public kwtest::TMasterDataSuite {};

// Fills the tables, builds all six windows, then shows, fills, snapshots and hides them one after
// another. The files are measured only after the front end is gone.
TEST_F(AddressQtSmokeTest, AddressClubAndCountryWindowsRenderAsPng) {
  const std::filesystem::path dir = kwtest::OffscreenSnapshotDir();
  kwtest::TMasterDataFolder& data = Data();
  // The tables are emptied before the inserts so that the fixed IDs cannot collide with rows
  // already there.
  data.Execute(kAliasAddresses, "delete from ADRESSE");
  data.Execute(kAliasAddresses,
               "insert into ADRESSE (ID, NAME, VORNAME, STRASSE, LAND, PLZ, ORT, EMAIL, TELEFON, BANKNAME, IBAN, KREIS) "
               "values (1, 'Müller', 'Jürgen', 'Hauptstraße 1', 'D', '12345', 'Musterstadt', 'jm@example.org', "
               "'0123 4567', 'Sparkasse', 'DE89370400440532013000', 'Musterkreis')");
  data.Execute(kAliasAddresses, "insert into ADRESSE (ID, NAME, VORNAME, ORT) values (2, 'Müllerschön', 'Eva', 'Beispielhausen')");
  data.Execute(kAliasAddresses, "delete from LAND");
  for (const char* values : {"('D', 'DEUTSCHLAND')", "('A', 'ÖSTERREICH')", "('CH', 'SCHWEIZ')"})
    data.Execute(kAliasAddresses, std::string("insert into LAND (LAN_KUERZEL, LAN_NAME) values ") + values);
  data.Execute(kAliasShow, "delete from VEREINE");
  data.Execute(kAliasShow, "insert into VEREINE (VER_NR, VER_NAME) values (3, 'GZV Müllerstadt')");
  data.Execute(kAliasShow, "insert into VEREINE (VER_NR, VER_NAME) values (7, 'KTZV Zwergenhausen')");

  ui::THeadlessDriver driver;
  TFAdrSuch pick;
  TFAdresse address(data.databases);
  TFVerein club(data.databases);
  TFVerein_Suchen club_search;
  TFStamm_VereinSuchen special;
  TFStamm_Laender countries(data.databases);
  // The snapshots below pick their file by index, so the order here must follow the order in which
  // the windows are shown.
  const char* names[] = {"TFAdresse.png", "TFAdrSuch.png", "TFVerein.png", "TFVerein_Suchen.png",
                         "TFStamm_VereinSuchen.png", "TFStamm_Laender.png"};
  {
    // The front end has its own block, so it is destroyed before the windows, which are declared
    // outside it.
    qtfe::TQtFrontEnd front_end;
    address.Show();
    // The texts are set directly, not loaded from the table, and nothing is saved: the snapshot
    // just needs filled fields.
    address.EdName.SetText("Müller");
    address.EdVorname.SetText("Jürgen");
    address.EdPLZ.SetText("12345");
    address.EdOrt.SetText("Musterstadt");
    address.EdIBAN.SetText("DE89370400440532013000");
    address.EdLand.SetText("D");
    EXPECT_TRUE(front_end.SaveSnapshot(address, (dir / names[0]).string()));
    address.Hide();

    // Must be set before Show, because FormShow builds the search from it. With no first name
    // given, "Mül" is a prefix and finds both Müller and Müllerschön, so the grid has two rows.
    pick.FName = "Mül";
    pick.Show();
    EXPECT_TRUE(front_end.SaveSnapshot(pick, (dir / names[1]).string()));
    pick.Hide();

    club.Show();
    // Number and name repeat the second VEREINE row inserted above.
    club.Ed_nr.SetText("7");
    club.Ed_Name.SetText("KTZV Zwergenhausen");
    EXPECT_TRUE(front_end.SaveSnapshot(club, (dir / names[2]).string()));
    club.Hide();

    club_search.Show();
    club_search.EdVereinname.SetText("Müller");
    // The handler is called directly, in place of a mouse click, so that the search has run before
    // the snapshot is taken.
    club_search.BtnSuchenClick();
    EXPECT_TRUE(front_end.SaveSnapshot(club_search, (dir / names[3]).string()));
    club_search.Hide();

    special.Show();
    EXPECT_TRUE(front_end.SaveSnapshot(special, (dir / names[4]).string()));
    special.Hide();

    countries.Show();
    // Called directly as well, to put the window in the state after a click on the grid.
    countries.DBGrid1CellClick();
    EXPECT_TRUE(front_end.SaveSnapshot(countries, (dir / names[5]).string()));
    countries.Hide();
  }
  // A size above 1000 bytes rules out an empty or stub file but says nothing about the picture.
  // file_size throws when a file is missing, which fails the test too.
  for (const char* name : names) EXPECT_GT(std::filesystem::file_size(dir / name), 1000u) << name;
}
#endif

}  // namespace
}  // namespace kw

// Test support of the entry forms: one data folder per suite with a small fixture show (fees,
// a club, a country, a preferred breed), the executor that fails at a chosen statement, and the
// check that no write leaves a transaction open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/aliases.h"
#include "app/entries/entry_fees.h"
#include "app/masterdata/show_test_suite.h"
#include "app/masterdata/test_master_data.h"
#include "platform/ui/headless_driver.h"

namespace kwtest {

// The fees of the fixture show: cage 3.00 (youth 2.00), aviary 8.00, ornamental 4.00, new breed
// 5.00, group 9.00, eggs 6.00, cost contribution 5.00 (youth 3.00), catalogue 7.50 (youth 4.00),
// further fees 1.00 / 1.50 / 2.00 / 0 / 0 ("Porto", "Transport"), championships DM 2.00,
// LM 1.00, JM 0.50.
inline void WriteFixtureFees(TMasterDataFolder& folder) {
  folder.Execute(
      kw::kAliasShow,
      "update KONDA1 set KAEFIG_DM = 3, JUG_KAEFIG_DM = 2, VOLIERE_DM = 8, ZIERGEF_DM = 4, "
      "NEUZUCHT_DM = 5, STAMM_DM = 9, EIER_DM = 6, UNKOSTEN_DM = 5, JUG_UNKOSTEN_DM = 3, "
      "KATALOG_DM = 7.5, "
      "JUG_KATALOG_DM = 4, DIVK1_DM = 1, DIVK2_DM = 1.5, DIVK3_DM = 2, DIVK4_DM = 0, DIVK5_DM = 0, "
      "DIVK1_TEXT = 'Porto', DIVK2_TEXT = 'Transport', DEUTSCHM_DM = 2, LANDM_DM = 1, JUGM_DM = "
      "0.5");
  folder.Execute(
      kw::kAliasShow,
      "update KONDA4 set AUSSTELLUNG = 'Kreisschau Musterstadt', VERANSTALER = 'GZV Musterstadt'");
  folder.Execute(kw::kAliasShow, "insert into VEREINE (VER_NR, VER_NAME) values (12, 'GZV Musterstadt')");
}

class TEntriesSuite : public TShowSuite {
 protected:
  static void SetUpTestSuite() {
    TShowSuite::SetUpTestSuite();
    WriteFixtureFees(Folder());
  }

  kw::TGebuehren Fees() { return kw::ReadFees(Engine()); }
  // A colour key of the breed 030 010 of the master data.
  std::string Colour() {
    return Rows("select FARBE_KEY1_FARBE from FARBE where FARBE_KEY1_GRUPPE = '030' and "
                "FARBE_KEY1_RASSE = '010'",
                kw::kAliasBreeds)
        .at(0)
        .at(0);
  }
};

// Maker mode in the animal or championship window: group, breed and colour key typed into the
// key fields, each full key moving the focus on, the last to "S&uchen".
template <typename TWindow>
void TypeBreedKeys(ui::THeadlessDriver& driver, TWindow& window, const std::string& colour) {
  EXPECT_EQ(window.ActiveControl(), &window.EdSuchGruppe);
  driver.TypeKeys(window.EdSuchGruppe, "030");
  EXPECT_EQ(window.ActiveControl(), &window.EdSuchRasse);
  driver.TypeKeys(window.EdSuchRasse, "010");
  EXPECT_EQ(window.ActiveControl(), &window.EdSuchFarbe);
  driver.TypeKeys(window.EdSuchFarbe, colour);
  EXPECT_EQ(window.ActiveControl(), &window.BtnDirektSuchen);
  driver.Enter(window);
  EXPECT_FALSE(window.BtnDirektSuchen.Enabled());
  EXPECT_FALSE(window.EdFarbe_Text.Text().empty());
}

}  // namespace kwtest

// A key held down in the entry form under Qt with real key events: Return held on "Löschen" asks
// whether the whole form is to be deleted, and its repeats and its release never answer; Esc
// answers "Nein", and the form and its animals stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/entries/entries_test_support.h"
#include "app/entries/header_window.h"

#ifdef KW_HAVE_QT
#include "app/core/held_key_test_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class HeldKeyQtTest : public kwtest::TEntriesSuite {};

TEST_F(HeldKeyQtTest, AReturnHeldOnLoeschenAsksAndLeavesTheForm) {
  Run("insert into AUSKOPF (AUSNR, ADRNR, ABTJUG, NAME, STANDGELD) values (7905, 1, '1', 'Ente', "
      "5)");
  Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, NOTE) values (7905, 1, ' ')");
  Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, NOTE) values (7905, 2, ' ')");
  TFNR box;
  TFAuskopf header(Executor());
  std::string loaded;
  kwtest::THeldReturn held;
  const auto closed = qtfe::ShowAndRun(
      header,
      [&] {
        qtfe::TypeAtKeyboard("7905");
        EXPECT_TRUE(qtfe::MouseClick(header.BtnAusNr));
        loaded = header.EdName.Text();
        held = kwtest::HoldReturnOn(header.BtnLoeschen);
        EXPECT_TRUE(qtfe::MouseClick(header.BtnEnde));
      },
      3000);
  EXPECT_EQ(loaded, "Ente");
  EXPECT_EQ(held.asked, "komplette Meldung wirklich löschen?");
  EXPECT_TRUE(held.closed_by_esc);
  EXPECT_EQ(Rows("select AUSNR from AUSKOPF where AUSNR = 7905").size(), 1u);
  EXPECT_EQ(Rows("select KEY1_POSNR from AUSPOS where KEY1_AUSNR = 7905").size(), 2u);
  EXPECT_EQ(closed, std::vector<std::string>{});
  Run("delete from AUSPOS where KEY1_AUSNR = 7905");
  Run("delete from AUSKOPF where AUSNR = 7905");
}
#endif

}  // namespace
}  // namespace kw

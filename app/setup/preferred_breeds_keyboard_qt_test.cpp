// The preferred breeds window's keyboard paths under Qt with real key events: the search field,
// empty, with another text and with the name of the breed clicked in the list, with a breed
// clicked and without, left in each way a user has or "Löschen" asked from it; then where the
// focus is, how many messages came (the delete question among them, left unanswered) and what the
// list holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/masterdata/show_test_suite.h"
#include "app/setup/preferred_breeds_window.h"

#ifdef KW_HAVE_QT
#include "app/setup/setup_keyboard_rows.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class PreferredBreedsKeyboardQtTest : public kwtest::TShowSuite {};

using kwtest::TWay;

TEST_F(PreferredBreedsKeyboardQtTest, TheSearchFieldLeftOrDeletedFromInEveryWay) {
  TFNR box;
  TFFn fn;
  TFKonda3 window(Executor());
  auto& w = window;
  Run("delete from KONDA3");
  Run("insert into KONDA3 (K3GRUPPE, K3RASSE, K3RASSETEXT) values ('030', '010', 'Italiener')");
  Run("insert into KONDA3 (K3GRUPPE, K3RASSE, K3RASSETEXT) values ('040', '020', "
      "'Zwerg-Wyandotten')");
  const auto stored = [] {
    return kwtest::JoinLines(Rows("select K3RASSETEXT from KONDA3 order by K3RASSETEXT"));
  };
  const std::string kept = "Italiener/Zwerg-Wyandotten";
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool clicked : {false, true}) {
    for (const std::string value : {"", "Zwerg", "Italiener"}) {
      for (const TWay how : kwtest::kWays) {
        // Alt+S and Alt+A mark no button here.
        if (how == TWay::kAltSave || how == TWay::kAltCancel) continue;
        kwtest::TKeyboardRow row;
        // A click elsewhere would search or close: Alt+L asks for "Löschen" in its place.
        row.name = std::string(clicked ? "geklickt, " : "") + "\"" + value + "\", " +
                   (how == TWay::kClickElsewhere ? "Alt+L"
                    : how == TWay::kClickSave    ? "Klick Löschen"
                                                 : kwtest::WayName(how));
        row.act = [&w, value, how, clicked] {
          if (clicked) qtfe::MouseClickCell(w.GrdRassen, 0, 1);
          qtfe::MouseClick(w.EdRassetext);
          w.EdRassetext.SetText("");
          qtfe::TypeAtKeyboard(value);
          if (how == TWay::kClickElsewhere) return qtfe::PressAlt('l');
          kwtest::Leave(how, w.EdRassetext, w.BtnLoeschen);
        };
        // "Löschen" asks about the clicked breed only while the field shows its name.
        const bool deletes = clicked && value == "Italiener" &&
                             (how == TWay::kClickElsewhere || how == TWay::kClickSave);
        row.holds = kept;
        row.messages = deletes ? 1 : 0;
        row.focus = how == TWay::kTab        ? w.BtnSuchenBeginn.Name()
                    : how == TWay::kShiftTab ? w.BtnEnde.Name()
                    : how == TWay::kAltEnd   ? "(zu)"
                                             : w.EdRassetext.Name();
        rows.push_back(row);
      }
    }
  }
  // Return on the list chooses its line as a click or a double click does: "Löschen" then asks
  // about that breed (the question left unanswered).
  rows.push_back({"Tab zur Liste, Return, Alt+L", nullptr,
                  [] {
                    qtfe::TypeAtKeyboard("\t\t\t");
                    kwtest::Return();
                    qtfe::PressAlt('l');
                  },
                  w.EdRassetext.Name(), 1, kept, "Diese Rasse als bevorzugte Rasse wirklich löschen?"});
  // Return held on "Löschen" asks once.
  rows.push_back(kwtest::HeldReturn({"geklickt, \"Italiener\", Return auf Löschen", nullptr,
                                     [&w] {
                                       qtfe::MouseClickCell(w.GrdRassen, 0, 1);
                                       qtfe::MouseClick(w.EdRassetext);
                                       w.EdRassetext.SetText("");
                                       qtfe::TypeAtKeyboard("Italiener");
                                       qtfe::FocusControl(w.BtnLoeschen);
                                       kwtest::Return();
                                     },
                                     w.EdRassetext.Name(), 1, kept,
                                     "Diese Rasse als bevorzugte Rasse wirklich löschen?"}));
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

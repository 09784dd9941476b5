// The special clubs' donations window's keyboard paths under Qt with real key events: the short
// name and the pieces of a new donation (its club and use chosen) and of one clicked in the grid,
// empty, refused where the field is left, refused by the save and valid, each left or saved from
// in each way a user has; then where the focus is, how many messages came and what the club's
// donations hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/masterdata/show_test_suite.h"
#include "app/masterdata/special_club_search.h"
#include "app/setup/special_club_donation_window.h"
#include "app/setup/use_picker.h"

#ifdef KW_HAVE_QT
#include "app/setup/setup_keyboard_rows.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class SpecialClubDonationKeyboardQtTest : public kwtest::TShowSuite {};

using kwtest::TWay;

TEST_F(SpecialClubDonationKeyboardQtTest,
       ShortNameAndPiecesOfANewAndAClickedDonationLeftOrSavedInEveryWay) {
  TFNR box;
  TFFn fn;
  TFStamm_VereinSuchen clubs;
  TFAbwPreisgeldVW picker;
  TFAbwPreisgeldSV window(Executor());
  auto& w = window;
  Run("update KONDA2 set BEZ4 = 'SE', WERT4 = 5");
  Run("delete from SONDERVEREIN", kAliasJudges);
  Run("insert into SONDERVEREIN (SOV_ID, SOV_VEREINNAME, SOV_PRIMAERRASSE) values (101, 'SV der "
      "Italiener', "
      "'030010')",
      kAliasJudges);
  Run("delete from SONDERSCHAUEN");
  Run("insert into SONDERSCHAUEN (HSS_SOVID, HSS_SCHAUART, HSS_VEREINNAME, HSS_PRIMAERRASSE) "
      "values (101, "
      "'Sonderschau', 'SV der Italiener', '030010')");
  // Each donation as short name, value and pieces; "/" between them.
  const auto stored = [] {
    return kwtest::JoinLines(
        Rows("select ABWBEZ, ABWWERT, ABWANZAHL from ABWPREISGELD order by ABWID"));
  };
  const std::vector<std::string> clicked = {"SZ", "3", "2"};
  const auto prepare_for = [](bool existing) {
    return [existing] {
      Run("delete from ABWPREISGELD");
      if (existing)
        Run("insert into ABWPREISGELD (ABWID, ABWNAME, ABWBEZ, ABWWERT, ABWANZAHL, ABWPREISNRVON, "
            "ABWPREISNRBIS, ABWAUSNR, ABWSOVNR, ABWABT, ABWGRUPPE, ABWRASSE, ABWFARBE, ABWTEXT) "
            "values (1, 'SV der Italiener', 'SZ', 3, 2, 0, 0, 0, 101, 'S', '040', '000', '000', "
            "'Zwerghühner')");
    };
  };
  const std::vector<kwtest::TField> fields = {
      {w.EdAbwBez, 0, w.EdAbwText, w.EdAbwPreisNrvon, kwtest::ShortNameValues()},
      {w.EdAbwAnzahl, 2, w.EdAbwWert, w.BtnStiftVW, kwtest::PiecesValues()},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool existing : {false, true}) {
    // A new donation: its club chosen and a use picked, its fields as the window starts them.
    const std::vector<std::string> fresh = {"", "0", "1"};
    const std::vector<std::string>& before = existing ? clicked : fresh;
    // A refusal where a field is left is the warning sound with the focus kept; a save's refusal
    // goes to the pieces, a stored donation leaves the focus on the short name for the next one.
    // After a use was picked, "Ende" is disabled until the save.
    // A clicked donation (no use picked for it) left without short name and value gives nothing:
    // refused, with the focus on the short name.
    const kwtest::TSaveWindow saving{w.BtnSpeichern, &w.EdAbwBez, &w.EdAbwAnzahl, 1, existing, &w.EdAbwBez};
    for (const kwtest::TField& field : fields) {
      ui::TEdit& elsewhere = &field.edit == &w.EdAbwBez ? w.EdAbwAnzahl : w.EdAbwBez;
      for (kwtest::TValue value : field.values) {
        if (existing && &field.edit == &w.EdAbwBez && value.typed.empty()) value.kind = kwtest::TKind::kNothingGiven;
        for (const TWay how : kwtest::kWays) {
          // Alt+S belongs to "Sonderverein suchen", the first of the two buttons that mark S;
          // Alt+A picks a use.
          if (how == TWay::kAltSave || how == TWay::kAltCancel) continue;
          kwtest::TKeyboardRow row;
          row.name = std::string(existing ? "geklickt, " : "neu, ") + field.edit.Name() + " \"" +
                     value.typed + "\", " + kwtest::WayName(how);
          row.prepare = prepare_for(existing);
          row.act = [&, &edit = field.edit, typed = value.typed, how, existing] {
            qtfe::WhenShown(clubs, [&clubs] { qtfe::MouseClickCell(clubs.DBGrid1, 0, 0); });
            qtfe::MouseClick(w.BtnSVSuchen);
            if (existing) {
              qtfe::MouseClickCell(w.DBGrid1, 0, 1);
            } else {
              qtfe::WhenShown(picker,
                              [&picker] { qtfe::MouseClick(*picker.Knopf("BtnZwerghuehner")); });
              qtfe::MouseClick(w.BtnStiftVW);
            }
            qtfe::MouseClick(edit);
            edit.SetText("");
            qtfe::TypeAtKeyboard(typed);
            kwtest::Leave(how, elsewhere, w.BtnSpeichern);
          };
          std::vector<std::string> after = before;
          after[field.column] = value.saved;
          if (&field.edit == &w.EdAbwBez) after[1] = value.typed.empty() ? "0" : "5";
          kwtest::SetOutcome(row, saving, field, value, how, elsewhere,
                             existing ? kwtest::JoinCells(clicked) : "", kwtest::JoinCells(after));
          rows.push_back(row);
          // Return held where it saves stores the donation once.
          if (how == TWay::kReturn) rows.push_back(kwtest::HeldReturn(row));
        }
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { kwtest::CloseBox(w); }, {&clubs, &picker});
}
#endif

}  // namespace
}  // namespace kw

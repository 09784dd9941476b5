// The show's donations window's keyboard paths under Qt with real key events: the short name,
// the value, the pieces and the first prize number of a new donation and of one clicked in the
// grid, empty, refused where the field is left, refused by the save and valid, each left or saved
// from in each way a user has; then where the focus is, how many messages came and what the
// donations hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/masterdata/show_test_suite.h"
#include "app/setup/donation_window.h"
#include "app/setup/use_picker.h"

#ifdef KW_HAVE_QT
#include "app/setup/setup_keyboard_rows.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class DonationKeyboardQtTest : public kwtest::TShowSuite {};

using kwtest::TKind;
using kwtest::TWay;

TEST_F(DonationKeyboardQtTest, FieldsOfANewAndAClickedDonationLeftOrSavedInEveryWay) {
  TFNR box;
  TFFn fn;
  TFAbwPreisgeld window(Executor());
  auto& w = window;
  Run("update KONDA2 set BEZ4 = 'SE', WERT4 = 5");
  // Each donation as name, short name, value, pieces and first number; "/" between them.
  const auto stored = [] {
    return kwtest::JoinLines(
        Rows("select ABWNAME, ABWBEZ, ABWWERT, ABWANZAHL, ABWPREISNRVON from ABWPREISGELD order by "
             "ABWID"));
  };
  const std::vector<std::string> clicked = {"Spender", "SZ", "3", "2", "7"};
  const auto prepare_for = [](bool existing) {
    return [existing] {
      Run("delete from ABWPREISGELD");
      if (existing)
        Run("insert into ABWPREISGELD (ABWID, ABWNAME, ABWBEZ, ABWWERT, ABWANZAHL, ABWPREISNRVON, "
            "ABWPREISNRBIS, ABWAUSNR, ABWSOVNR, ABWABT, ABWGRUPPE, ABWRASSE, ABWFARBE) "
            "values (1, 'Spender', 'SZ', 3, 2, 7, 8, 0, 0, 'S', '000', '000', '000')");
    };
  };
  const std::vector<kwtest::TField> fields = {
      {w.EdAbwBez, 1, w.EdAbwText, w.EdAbwWert, kwtest::ShortNameValues()},
      {w.EdAbwWert,
       2,
       w.EdAbwBez,
       w.EdAbwAnzahl,
       {{"", TKind::kValid, "0"}, {"x", TKind::kLeftRefused, ""}, {"2,5", TKind::kValid, "2,5"}}},
      {w.EdAbwAnzahl, 3, w.EdAbwWert, w.EdAbwPreisNrvon, kwtest::PiecesValues()},
      {w.EdAbwPreisNrvon,
       4,
       w.EdAbwAnzahl,
       w.EdAbwPreisNrbis,
       {{"x", TKind::kLeftRefused, ""}, {"12", TKind::kValid, "12"}}},
  };
  // A refusal where a field is left is the warning sound with the focus kept; a save's refusal
  // goes to the pieces.
  // A donation that gives nothing (no short name, value 0, no use picked) is refused, with the
  // focus on the short name.
  const kwtest::TSaveWindow saving{w.BtnSpeichern, nullptr, &w.EdAbwAnzahl, 1, true, &w.EdAbwBez};
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool existing : {false, true}) {
    // A new donation: its name and short name typed, its other fields as the window starts them.
    const std::vector<std::string> fresh = {"Neu", "SZ", "0", "1", "0"};
    const std::vector<std::string>& before = existing ? clicked : fresh;
    for (const kwtest::TField& field : fields) {
      ui::TEdit& elsewhere = &field.edit == &w.EdAbwPreisNrvon ? w.EdAbwWert : w.EdAbwPreisNrvon;
      for (kwtest::TValue value : field.values) {
        if (&field.edit == &w.EdAbwBez && value.typed.empty()) value.kind = TKind::kNothingGiven;
        for (const TWay how : kwtest::kWays) {
          // No cancel: Alt+A picks a use.
          if (how == TWay::kAltCancel) continue;
          kwtest::TKeyboardRow row;
          row.name = std::string(existing ? "geklickt, " : "neu, ") + field.edit.Name() + " \"" +
                     value.typed + "\", " + kwtest::WayName(how);
          row.prepare = prepare_for(existing);
          row.act = [&w, &edit = field.edit, &elsewhere, typed = value.typed, how, existing] {
            if (existing) {
              qtfe::MouseClickCell(w.DBGrid1, 0, 1);
            } else {
              qtfe::MouseClick(w.EdAbwName);
              qtfe::TypeAtKeyboard("Neu");
              qtfe::MouseClick(w.EdAbwBez);
              qtfe::TypeAtKeyboard("SZ");
            }
            qtfe::MouseClick(edit);
            edit.SetText("");
            qtfe::TypeAtKeyboard(typed);
            kwtest::Leave(how, elsewhere, w.BtnSpeichern);
          };
          std::vector<std::string> after = before;
          after[field.column] = value.saved;
          if (&field.edit == &w.EdAbwBez) after[2] = value.typed.empty() ? "0" : "5";
          kwtest::SetOutcome(row, saving, field, value, how, elsewhere,
                             existing ? kwtest::JoinCells(clicked) : "", kwtest::JoinCells(after));
          rows.push_back(row);
          // Return held where it saves stores the donation once.
          if (how == TWay::kReturn) rows.push_back(kwtest::HeldReturn(row));
        }
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}

// A donor and a use chosen, one donation typed, and Return held on "Speichern" (20 auto-repeats):
// one donation is stored, and the window waits with the donor and the use for the next piece.
TEST_F(DonationKeyboardQtTest, AReturnHeldOnSpeichernStoresOneDonation) {
  TFNR box;
  TFFn fn;
  TFAbwPreisgeldVW picker;
  TFAbwPreisgeld window(Executor());
  auto& w = window;
  Run("update KONDA2 set BEZ4 = 'SE', WERT4 = 5");
  const auto stored = [&w] {
    return kwtest::JoinLines(Rows("select ABWNAME, ABWTEXT, ABWBEZ, ABWWERT, ABWANZAHL, ABWGRUPPE from ABWPREISGELD "
                                  "order by ABWID")) +
           " / Felder " + w.EdAbwName.Text() + "|" + w.EdAbwText.Text() + "|" + w.EdAbwBez.Text();
  };
  kwtest::TKeyboardRow row;
  row.name = "Spender, Zwerghühner, SE, Speichern";
  row.prepare = [] { Run("delete from ABWPREISGELD"); };
  row.act = [&] {
    qtfe::MouseClick(w.EdAbwName);
    qtfe::TypeAtKeyboard("Geflügelhof");
    qtfe::WhenShown(picker, [&picker] { qtfe::MouseClick(*picker.Knopf("BtnZwerghuehner")); });
    qtfe::MouseClick(w.BtnStiftVW);
    qtfe::TypeAtKeyboard("SE");
    qtfe::FocusControl(w.BtnSpeichern);
    kwtest::Return();
  };
  row.focus = w.BtnSpeichern.Name();
  row.holds = "Geflügelhof|Zwerghühner|SE|5|1|040 / Felder Geflügelhof|Zwerghühner|";
  kwtest::RunKeyboardTable(window, {row, kwtest::HeldReturn(row)}, stored, [] { qtfe::PressAlt('e'); }, {&picker});
}
#endif

}  // namespace
}  // namespace kw

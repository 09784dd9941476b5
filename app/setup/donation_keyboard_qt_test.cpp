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

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class DonationKeyboardQtTest : public kwtest::TShowSuite {};

using kwtest::TWay;

TEST_F(DonationKeyboardQtTest, FieldsOfANewAndAClickedDonationLeftOrSavedInEveryWay) {
  TFNR box;
  TFFn fn;
  TFAbwPreisgeld window(Executor());
  auto& w = window;
  Run("update KONDA2 set BEZ4 = 'SE', WERT4 = 5");
  // Each donation as name, short name, value, pieces and first number; "/" between them.
  const auto stored = [] {
    std::string text;
    for (const auto& line :
         Rows("select ABWNAME, ABWBEZ, ABWWERT, ABWANZAHL, ABWPREISNRVON from ABWPREISGELD order by ABWID"))
      text += (text.empty() ? "" : "/") + kwtest::JoinCells(line);
    return text;
  };
  const std::vector<std::string> clicked = {"Spender", "SZ", "3", "2", "7"};
  const auto prepare_for = [](bool existing) {
    return [existing] {
      Run("delete from ABWPREISGELD");
      if (existing)
        Run("insert into ABWPREISGELD (ABWID, ABWNAME, ABWBEZ, ABWWERT, ABWANZAHL, ABWPREISNRVON, ABWPREISNRBIS, "
            "ABWAUSNR, ABWSOVNR, ABWABT, ABWGRUPPE, ABWRASSE, ABWFARBE) values (1, 'Spender', 'SZ', 3, 2, 7, 8, 0, "
            "0, 'S', '000', '000', '000')");
    };
  };
  enum class TKind { kLeftRefused, kSaveRefused, kValid };
  struct TValue {
    std::string typed;
    TKind kind;
    std::string saved;  // the cell a save stores
  };
  struct TField {
    ui::TEdit& edit;
    int column;  // of the stored donation
    ui::TControl& previous;
    ui::TControl& next;
    std::vector<TValue> values;
  };
  const std::vector<TField> fields = {
      // Leaving the short name brings its value from the prize table: 0 for an empty one.
      {w.EdAbwBez, 1, w.EdAbwText, w.EdAbwWert, {{"", TKind::kValid, ""}, {"SE", TKind::kValid, "SE"}}},
      {w.EdAbwWert,
       2,
       w.EdAbwBez,
       w.EdAbwAnzahl,
       {{"", TKind::kValid, "0"}, {"x", TKind::kLeftRefused, ""}, {"2,5", TKind::kValid, "2,5"}}},
      {w.EdAbwAnzahl,
       3,
       w.EdAbwWert,
       w.EdAbwPreisNrvon,
       {{"x", TKind::kLeftRefused, ""}, {"-1", TKind::kSaveRefused, ""}, {"4", TKind::kValid, "4"}}},
      {w.EdAbwPreisNrvon, 4, w.EdAbwAnzahl, w.EdAbwPreisNrbis, {{"x", TKind::kLeftRefused, ""}, {"12", TKind::kValid, "12"}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool existing : {false, true}) {
    // A new donation: its name typed, its fields as the window starts them.
    const std::vector<std::string> fresh = {"Neu", "", "0", "1", "0"};
    const std::vector<std::string>& before = existing ? clicked : fresh;
    for (const TField& field : fields) {
      ui::TEdit& elsewhere = &field.edit == &w.EdAbwPreisNrvon ? w.EdAbwWert : w.EdAbwPreisNrvon;
      for (const TValue& value : field.values) {
        for (const TWay how : kwtest::kWays) {
          // No cancel: Alt+A picks a use.
          if (how == TWay::kAltCancel) continue;
          kwtest::TKeyboardRow row;
          row.name = std::string(existing ? "geklickt, " : "neu, ") + field.edit.Name() + " \"" + value.typed +
                     "\", " + kwtest::WayName(how);
          row.prepare = prepare_for(existing);
          row.act = [&w, &edit = field.edit, &elsewhere, typed = value.typed, how, existing] {
            if (existing) {
              qtfe::MouseClickCell(w.DBGrid1, 0, 1);
            } else {
              qtfe::MouseClick(w.EdAbwName);
              qtfe::TypeAtKeyboard("Neu");
            }
            qtfe::MouseClick(edit);
            edit.SetText("");
            qtfe::TypeAtKeyboard(typed);
            kwtest::Leave(how, elsewhere, w.BtnSpeichern);
          };
          std::vector<std::string> after = before;
          after[field.column] = value.saved;
          if (&field.edit == &w.EdAbwBez) after[2] = value.typed.empty() ? "0" : "5";
          const bool left_refused = value.kind == TKind::kLeftRefused;
          row.holds = existing ? kwtest::JoinCells(clicked) : "";
          row.messages = 0;
          switch (how) {
            // A refusal where the field is left is the warning sound with the focus kept.
            case TWay::kTab: row.focus = left_refused ? field.edit.Name() : field.next.Name(); break;
            case TWay::kShiftTab: row.focus = left_refused ? field.edit.Name() : field.previous.Name(); break;
            case TWay::kClickElsewhere: row.focus = left_refused ? field.edit.Name() : elsewhere.Name(); break;
            // Return clicks the default "Speichern" where the focus stands. A save from a field
            // runs the field's check and lookup first: a value the field or the save refuses
            // gives one message and stores nothing; a click that the field's refusal keeps
            // from the button is no save.
            case TWay::kReturn:
            case TWay::kAltSave:
            case TWay::kClickSave:
              if (how == TWay::kClickSave && left_refused) {
                row.focus = field.edit.Name();
                break;
              }
              row.messages = value.kind == TKind::kValid ? 0 : 1;
              row.focus = value.kind == TKind::kSaveRefused ? w.EdAbwAnzahl.Name()
                          : how == TWay::kClickSave         ? w.BtnSpeichern.Name()
                                                            : field.edit.Name();
              if (value.kind == TKind::kValid) row.holds = kwtest::JoinCells(after);
              break;
            // "Ende" leaves without a save.
            case TWay::kAltEnd:
            case TWay::kAltCancel: row.focus = "(zu)"; break;
          }
          rows.push_back(row);
        }
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

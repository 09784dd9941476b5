// The departments window's keyboard paths under Qt with real key events: the numbers of a line
// in use and of an empty line and the names of both, empty, refused where the field is left,
// refused by the save (a number given twice, a name without a number) and valid, each left or
// saved from in each way a user has; then where the focus is, how many messages came and what
// the two lines hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/masterdata/show_test_suite.h"
#include "app/setup/department_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class DepartmentKeyboardQtTest : public kwtest::TShowSuite {};

using kwtest::TWay;

TEST_F(DepartmentKeyboardQtTest, NumbersAndNamesLeftOrSavedInEveryWay) {
  TFNR box;
  TFFn fn;
  TFAbteilung window(Executor());
  auto& w = window;
  const auto stored = [] {
    std::vector<std::string> cells;
    for (const auto& line : Rows("select ABTNR, TEXT from ABTEILUNG where ZEILE in (6, 7) order by ZEILE"))
      for (const auto& cell : line) cells.push_back(cell);
    return kwtest::JoinCells(cells);
  };
  // Line 6 in use, line 7 empty.
  const std::vector<std::string> known = {"6", "Bruteier", "0", ""};
  const auto prepare = [] {
    Run("update ABTEILUNG set ABTNR = '6', TEXT = 'Bruteier' where ZEILE = 6");
    Run("update ABTEILUNG set ABTNR = '0', TEXT = '' where ZEILE = 7");
  };
  enum class TKind { kLeftRefused, kSaveRefused, kValid };
  struct TValue {
    std::string typed;
    TKind kind;
  };
  struct TField {
    ui::TEdit& edit;
    int column;  // of the stored cells
    ui::TControl& previous;
    ui::TControl& next;
    std::vector<TValue> values;
  };
  const std::vector<TField> fields = {
      {*w.EdAbtNr[5],
       0,
       *w.EdAbtText[5],
       *w.EdAbtText[6],
       {{"", TKind::kLeftRefused}, {"x", TKind::kLeftRefused}, {"1", TKind::kSaveRefused}, {"8", TKind::kValid}}},
      {*w.EdAbtNr[6], 2, *w.EdAbtText[6], *w.EdAbtText[7], {{"x", TKind::kLeftRefused}, {"8", TKind::kValid}}},
      {*w.EdAbtText[5], 1, *w.EdAbtNr[4], *w.EdAbtNr[5], {{"", TKind::kValid}, {"Eier", TKind::kValid}}},
      // A name needs a number.
      {*w.EdAbtText[6], 3, *w.EdAbtNr[5], *w.EdAbtNr[6], {{"Eier", TKind::kSaveRefused}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    ui::TEdit& elsewhere = &field.edit == w.EdAbtText[5].get() ? *w.EdAbtText[8] : *w.EdAbtText[5];
    for (const TValue& value : field.values) {
      for (const TWay how : kwtest::kWays) {
        if (how == TWay::kAltCancel) continue;  // the window has no cancel
        kwtest::TKeyboardRow row;
        row.name = field.edit.Name() + " \"" + value.typed + "\", " + kwtest::WayName(how);
        row.prepare = prepare;
        row.act = [&w, &edit = field.edit, &elsewhere, typed = value.typed, how] {
          qtfe::MouseClick(edit);
          edit.SetText("");
          qtfe::TypeAtKeyboard(typed);
          kwtest::Leave(how, elsewhere, w.BtnSpeichern);
        };
        const bool left_refused = value.kind == TKind::kLeftRefused;
        std::vector<std::string> after = known;
        after[field.column] = value.typed;
        row.holds = kwtest::JoinCells(known);
        row.messages = 0;
        switch (how) {
          // A number refused where it is left gives its message and keeps the focus.
          case TWay::kTab:
          case TWay::kShiftTab:
          case TWay::kClickElsewhere:
            row.messages = left_refused ? 1 : 0;
            row.focus = left_refused            ? field.edit.Name()
                        : how == TWay::kTab      ? field.next.Name()
                        : how == TWay::kShiftTab ? field.previous.Name()
                                                 : elsewhere.Name();
            break;
          // Return clicks the default "Speichern" where the focus stands. A save from a field
          // runs its check: whatever the field or the save refuses gives one message and
          // stores nothing; a click that the field's refusal keeps from the button is no save.
          case TWay::kReturn:
          case TWay::kAltSave:
          case TWay::kClickSave:
            row.messages = value.kind == TKind::kValid ? 0 : 1;
            row.focus = how == TWay::kClickSave && !left_refused ? w.BtnSpeichern.Name() : field.edit.Name();
            if (value.kind == TKind::kValid) row.holds = kwtest::JoinCells(after);
            break;
          // "Ende" leaves without a save and without the field's check.
          case TWay::kAltEnd:
          case TWay::kAltCancel:
            row.focus = "(zu)";
            break;
        }
        rows.push_back(row);
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

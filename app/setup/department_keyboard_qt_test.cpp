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
#include "app/setup/setup_keyboard_rows.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class DepartmentKeyboardQtTest : public kwtest::TShowSuite {};

using kwtest::TKind;
using kwtest::TWay;

TEST_F(DepartmentKeyboardQtTest, NumbersAndNamesLeftOrSavedInEveryWay) {
  TFNR box;
  TFFn fn;
  TFAbteilung window(Executor());
  auto& w = window;
  const auto stored = [] {
    std::vector<std::string> cells;
    for (const auto& line :
         Rows("select ABTNR, TEXT from ABTEILUNG where ZEILE in (6, 7) order by ZEILE"))
      for (const auto& cell : line) cells.push_back(cell);
    return kwtest::JoinCells(cells);
  };
  // Line 6 in use, line 7 empty.
  const std::vector<std::string> known = {"6", "Bruteier", "0", ""};
  const auto prepare = [] {
    Run("update ABTEILUNG set ABTNR = '6', TEXT = 'Bruteier' where ZEILE = 6");
    Run("update ABTEILUNG set ABTNR = '0', TEXT = '' where ZEILE = 7");
  };
  // A number refused where it is left gives its message and keeps the focus.
  const kwtest::TSaveWindow saving{w.BtnSpeichern, nullptr, nullptr, 1};
  const std::vector<kwtest::TField> fields = {
      {*w.EdAbtNr[5],
       0,
       *w.EdAbtText[5],
       *w.EdAbtText[6],
       {{"", TKind::kLeftRefused},
        {"x", TKind::kLeftRefused},
        {"1", TKind::kSaveRefused},
        {"8", TKind::kValid}}},
      {*w.EdAbtNr[6],
       2,
       *w.EdAbtText[6],
       *w.EdAbtText[7],
       {{"x", TKind::kLeftRefused}, {"8", TKind::kValid}}},
      {*w.EdAbtText[5],
       1,
       *w.EdAbtNr[4],
       *w.EdAbtNr[5],
       {{"", TKind::kValid}, {"Eier", TKind::kValid}}},
      // A name needs a number.
      {*w.EdAbtText[6], 3, *w.EdAbtNr[5], *w.EdAbtNr[6], {{"Eier", TKind::kSaveRefused}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const kwtest::TField& field : fields) {
    ui::TEdit& elsewhere = &field.edit == w.EdAbtText[5].get() ? *w.EdAbtText[8] : *w.EdAbtText[5];
    for (const kwtest::TValue& value : field.values) {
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
        std::vector<std::string> after = known;
        after[field.column] = value.typed;
        kwtest::SetOutcome(row, saving, field, value, how, elsewhere, kwtest::JoinCells(known),
                           kwtest::JoinCells(after));
        rows.push_back(row);
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

// The assignment window under Qt with real key events: a range's "von" and "bis" cell, each with an
// empty, a refused and a valid number, typed for a judge without ranges and below a judge's loaded
// ranges, then left or saved from in each way a user has; then where the focus is, how many
// messages came and what PREINT holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/judges/assignment_store.h"
#include "app/judges/assignment_window.h"
#include "app/judges/judge_search.h"
#include "app/judges/judges_test_support.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class AssignmentKeyboardQtTest : public kwtest::TJudgesSuite {};

TEST_F(AssignmentKeyboardQtTest, EveryCellLeftOrSavedInEveryWay) {
  TFNR box;
  TFPreint window(Executor());
  TFStamm_PRRSuchen search(Executor());
  auto& w = window;
  auto& grid = w.SGrdPreint;
  const auto prepare = [this] {
    Run("delete from AUSPOS");
    Run("delete from PREINT");
    Run("delete from PREISRICHTER", kAliasJudges);
    TAssignmentStore(Executor()).PrepareTables();
    Animals(1, 30, "1 010 020 030");
    Judge(1, "Adler", "Anton");
    Judge(2, "Berg", "Berta");
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Adler Anton', 1, 10, 1)");
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Adler Anton', 21, 25, 1)");
  };
  const auto stored = [this] {
    std::string s;
    for (const TSqlRow& row : Rows("select PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID from PREINT order by KAEFIG_VON"))
      s += "[" + kwtest::JoinCells(row) + "]";
    return s;
  };
  const std::string before = "[Adler Anton|1|10|1][Adler Anton|21|25|1]";

  // The ways a cell is left or saved from; the window has no "Abbrechen" and no Alt key for
  // "Ende": its close is the close box, which saves and can refuse.
  enum class TWay {
    kTab, kShiftTab, kReturn, kClickElsewhere, kAltSave, kClickSave, kClose, kRefusedCloseThenSave, kReturnOnSave
  };
  const char* const way_names[] = {"Tab",           "Shift+Tab",         "Return",          "Klick andere Zelle",
                                   "Alt+S",         "Klick Speichern",   "Schließen",       "Schließen, dann Alt+S",
                                   "Return auf Speichern"};
  struct TValue {
    std::string text;
    bool refused;
  };
  // The cells of a range, each with the values typed into it; the other cell holds a valid number.
  struct TCell {
    int col;
    std::vector<TValue> values;
  };
  const std::vector<TCell> cells = {
      {0, {{"", true}, {"x", true}, {"99", true}, {"26", false}}},
      {1, {{"", true}, {"x", true}, {"30", false}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool loaded : {false, true}) {
    // A judge without ranges types into row 1, the loaded one below his two ranges.
    const int grid_row = loaded ? 3 : 1;
    const std::string judge = loaded ? "Adler Anton" : "Berg Berta";
    for (const TCell& cell : cells) {
      for (const TValue& value : cells[&cell - cells.data()].values) {
        // Return held once on a typed cell, which its press ends (a repeat must not save), and once
        // on "Speichern", which saves once.
        const bool held = !loaded && !value.refused;
        for (int way = 0; way < (held && cell.col == 1 ? 9 : 8); ++way) {
          const TWay how = static_cast<TWay>(way);
          const std::string von = cell.col == 0 ? value.text : "26";
          const std::string bis = cell.col == 1 ? value.text : "30";
          kwtest::TKeyboardRow row;
          row.name = std::string(loaded ? "geladen, " : "neu, ") + (cell.col == 0 ? "von" : "bis") + " \"" +
                     value.text + "\", " + way_names[way];
          row.prepare = prepare;
          row.act = [&w, &grid, &search, loaded, grid_row, col = cell.col, von, bis, how] {
            qtfe::WhenShown(search, [&search, loaded] {
              qtfe::TypeAtKeyboard(loaded ? "Adl" : "Berg");
              qtfe::MouseClick(search.BtnPRSuchen);
              qtfe::TypeAtKeyboard("\r");
            });
            qtfe::PressAlt('p');
            // The other cell first, the cell under test last, so that it is the one left.
            const int other = 1 - col;
            qtfe::MouseClickCell(grid, other, grid_row);
            qtfe::TypeAtKeyboard(other == 0 ? von : bis);
            qtfe::MouseClickCell(grid, col, grid_row);
            qtfe::TypeAtKeyboard(col == 0 ? von : bis);
            switch (how) {
              case TWay::kTab: kwtest::Tab(); break;
              case TWay::kShiftTab: kwtest::ShiftTab(); break;
              case TWay::kReturn: kwtest::Return(); break;
              case TWay::kClickElsewhere: qtfe::MouseClickCell(grid, 0, 8); break;
              case TWay::kAltSave: qtfe::PressAlt('s'); break;
              case TWay::kClickSave: qtfe::MouseClick(w.BtnSpeichern); break;
              case TWay::kReturnOnSave:
                qtfe::FocusControl(w.BtnSpeichern);
                kwtest::Return();
                break;
              case TWay::kClose: kwtest::CloseBox(w); break;
              case TWay::kRefusedCloseThenSave:
                kwtest::CloseBox(w);
                if (w.Showing()) qtfe::PressAlt('s');
                break;
            }
          };
          // Return in a cell being typed in ends its typing; with nothing typed it presses the
          // default button, "Speichern".
          const bool saves = how == TWay::kAltSave || how == TWay::kClickSave || how == TWay::kClose ||
                             how == TWay::kReturnOnSave ||
                             how == TWay::kRefusedCloseThenSave || (how == TWay::kReturn && value.text.empty());
          const std::string range = "[" + judge + "|" + von + "|" + bis + "|" + (loaded ? "1" : "2") + "]";
          row.holds = before;
          row.messages = 0;
          // Shift+Tab from the grid's first cell leaves it.
          row.focus = how == TWay::kShiftTab && grid_row == 1 && cell.col == 0 ? w.BtnPRSuchen.Name() : grid.Name();
          if (saves) {
            if (value.refused) {
              // One message for each refusal: the close refused, and the save after it again.
              row.messages = how == TWay::kRefusedCloseThenSave ? 2 : 1;
              row.focus = how == TWay::kClose ? grid.Name() : w.BtnPRSuchen.Name();
            } else {
              row.holds = loaded ? "[Adler Anton|1|10|1][Adler Anton|21|25|1]" + range : before + range;
              row.focus = how == TWay::kClose || how == TWay::kRefusedCloseThenSave ? "(zu)" : w.BtnPRSuchen.Name();
            }
          }
          if (how != TWay::kReturnOnSave) rows.push_back(row);
          if ((held && cell.col == 0 && how == TWay::kReturn) || how == TWay::kReturnOnSave)
            rows.push_back(kwtest::HeldReturn(row));
        }
      }
    }
  }
  // A window left open leaves without a save: "nein" in the first cell, then "Ende".
  kwtest::RunKeyboardTable(
      window, rows, stored,
      [&w, &grid] {
        for (int r = 1; r < 10; ++r)
          for (int c = 0; c < 2; ++c) grid.SetCells(c, r, r == 1 && c == 0 ? "nein" : "");
        qtfe::MouseClick(w.BtnEnde);
      },
      {&search});
}
#endif

}  // namespace
}  // namespace kw

// The correction of a judge's prizes under Qt with real key events: a cell of a slot that holds a
// prize and of an empty one, each with an empty, a refused and a valid value, left or saved from
// in each way a user has; then where the focus is, how many messages came and what the two slots
// hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/judges/judges_test_support.h"
#include "app/judges/prize_correction_window.h"
#include "app/judges/prize_dialogs.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class PrizeCorrectionKeyboardQtTest : public kwtest::TJudgesSuite {};

TEST_F(PrizeCorrectionKeyboardQtTest, EveryCellLeftOrSavedInEveryWay) {
  TFNR box;
  TFPRPreisVerteilung window(Executor());
  TFPreintSuch search(Executor());
  auto& w = window;
  auto& grid = w.SGrdPreise;
  const auto prepare = [this] {
    SetUp();
    JudgesOnTwoBreeds(20, 30, 21);
  };
  // Slot 11 holds "E" twice; slot 3 is empty.
  const auto stored = [this] {
    std::string s;
    for (const TSqlRow& r : Rows("select PRP_ID, PRP_BEZ, PRP_ANZAHL, PRP_PREISNR, PRP_PREISNRBIS from PRPREISE "
                                 "where PRP_ID in ('0001003', '0001011') order by PRP_ID"))
      s += "[" + kwtest::JoinCells(r) + "]";
    return s;
  };
  const std::string before = "[0001003||0|0|0][0001011|E|2|0|0]";
  enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kAltSave, kClickSave, kCloseBox };
  const char* const way_names[] = {"Tab", "Shift+Tab", "Return", "Klick andere Zelle", "Alt+S", "Klick Speichern",
                                   "Schließen"};
  struct TCase {
    int row, col;
    std::string value;
    bool refused;
    std::string saved;  // the two slots after a save
  };
  const std::vector<TCase> cases = {
      {11, 2, "", true, ""},
      {11, 2, "x", true, ""},
      {11, 2, "0", true, ""},
      {11, 2, "3", false, "[0001003||0|0|0][0001011|E|3|0|0]"},
      {11, 3, "x", true, ""},
      {11, 3, "7", false, "[0001003||0|0|0][0001011|E|2|7|0]"},
      {11, 4, "x", true, ""},
      {11, 4, "8", false, "[0001003||0|0|0][0001011|E|2|0|8]"},
      // A count in an empty slot without a designation, and the designation that makes it one.
      {3, 2, "2", true, ""},
      {3, 1, "VPR", false, "[0001003|VPR|2|0|0][0001011|E|2|0|0]"},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TCase& c : cases) {
    for (int way = 0; way < 7; ++way) {
      const TWay how = static_cast<TWay>(way);
      kwtest::TKeyboardRow row;
      row.name = "Zeile " + std::to_string(c.row) + ", " + grid.Cells(c.col, 0) + std::to_string(c.col) + " \"" +
                 c.value + "\", " + way_names[way];
      row.prepare = prepare;
      row.act = [&w, &grid, &search, c, how] {
        qtfe::WhenShown(search, [&search] { qtfe::MouseClickCell(search.DBGrid1, 0, 1); });
        qtfe::TypeAtKeyboard("Adler\r");
        // The designation typed with a count of 2 in the slot first.
        if (c.col == 1) {
          qtfe::MouseClickCell(grid, 2, c.row);
          qtfe::TypeAtKeyboard("2");
        }
        qtfe::MouseClickCell(grid, c.col, c.row);
        grid.SetCells(c.col, c.row, "");
        qtfe::TypeAtKeyboard(c.value);
        switch (how) {
          case TWay::kTab: kwtest::Tab(); break;
          case TWay::kShiftTab: kwtest::ShiftTab(); break;
          case TWay::kReturn: kwtest::Return(); break;
          case TWay::kClickElsewhere: qtfe::MouseClickCell(grid, 5, 20); break;
          case TWay::kAltSave: qtfe::PressAlt('s'); break;
          case TWay::kClickSave: qtfe::MouseClick(w.BtnSpeichern); break;
          case TWay::kCloseBox: kwtest::CloseBox(w); break;
        }
      };
      // Return in a cell being typed in ends its typing; with nothing typed it presses the
      // default button, "Speichern".
      const bool saves = how == TWay::kAltSave || how == TWay::kClickSave || (how == TWay::kReturn && c.value.empty());
      row.holds = before;
      row.messages = 0;
      // Tab and Shift+Tab leave the grid.
      row.focus = how == TWay::kTab ? w.DBGridABW.Name() : how == TWay::kShiftTab ? w.EdName.Name() : grid.Name();
      if (saves) {
        // A refused save keeps the focus where it was, the grid or the button clicked; a save
        // goes back to the judge's name for the next one.
        row.messages = c.refused ? 1 : 0;
        row.holds = c.refused ? before : c.saved;
        row.focus = !c.refused ? w.EdName.Name() : how == TWay::kClickSave ? w.BtnSpeichern.Name() : grid.Name();
      } else if (how == TWay::kCloseBox) {
        // The question whether to save, left unanswered: nothing saved, the window closes.
        row.messages = 1;
        row.focus = "(zu)";
      }
      rows.push_back(row);
    }
  }
  // A window left open is left without a save: the question on closing is left unanswered.
  kwtest::RunKeyboardTable(
      window, rows, stored, [&w] { kwtest::CloseBox(w); }, {&search});
}
#endif

}  // namespace
}  // namespace kw

// The score entry's edit line under Qt with real key events: "f.Kl." with no flag, a refused and
// an allowed letter, left or saved from in each way a user has; then where the focus is, how many
// messages came, what the first cage holds and what the grid shows for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/judging/judging_test_support.h"
#include "app/judging/score_entry_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class ScoreEntryKeyboardQtTest : public kwtest::TJudgingSuite {};

TEST_F(ScoreEntryKeyboardQtTest, TheFlagIsCheckedHoweverTheLineIsSaved) {
  TFNR box;
  TFFn fn;
  TFBewErf window(Executor());
  auto& w = window;
  enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kAltOk, kClickOk, kClickAbort };
  const char* const way_names[] = {"Tab", "Shift+Tab", "Return", "Klick Preis-Nr", "Alt+O", "Klick OK",
                                   "Klick Erfassung abbrechen"};
  std::string grid;
  const auto stored = [&] {
    const auto rows = Rows("select NOTE, PUNKTE, F_KLASSE from AUSPOS where KEY3_KAEFIGNR = 1");
    return kwtest::JoinCells(rows.at(0)) + ", Gitter \"" + grid + "\"";
  };
  // The grid shows a cage not judged yet with the blank flag it holds.
  const std::string not_judged = " |0| , Gitter \" \"";
  std::vector<kwtest::TKeyboardRow> rows;
  for (const auto& [flag, refused, kept] : std::vector<std::tuple<std::string, bool, std::string>>{
           {"", false, " "}, {"x", true, " "}, {"k", false, "f.Kl."}}) {
    for (int way = 0; way < 7; ++way) {
      const TWay how = static_cast<TWay>(way);
      kwtest::TKeyboardRow row;
      row.name = "f.Kl. \"" + flag + "\", " + way_names[way];
      row.prepare = [this, &grid] {
        Empty();
        AddCages(3);
        grid.clear();
      };
      row.act = [&w, &grid, flag = flag, how] {
        // Cages 1 to 3 (leaving "bis" shows them); 5 points, "5" for the prize, on to f.Kl.
        qtfe::TypeAtKeyboard("1\t3\t55\t");
        qtfe::MouseClick(w.EdFKl);
        qtfe::TypeAtKeyboard(flag);
        switch (how) {
          case TWay::kTab: kwtest::Tab(); break;
          case TWay::kShiftTab: kwtest::ShiftTab(); break;
          case TWay::kReturn: kwtest::Return(); break;
          case TWay::kClickElsewhere: qtfe::MouseClick(w.EdPreisNr); break;
          case TWay::kAltOk: qtfe::PressAlt('o'); break;
          case TWay::kClickOk: qtfe::MouseClick(w.BtnOK); break;
          case TWay::kClickAbort: qtfe::MouseClick(w.BtnFertig); break;
        }
        grid = w.SGrdBewErf.Cells(6, 1);
      };
      const bool saves = how == TWay::kReturn || how == TWay::kAltOk || how == TWay::kClickOk;
      const bool leaves = how == TWay::kTab || how == TWay::kShiftTab || how == TWay::kClickElsewhere;
      // A refused letter brings its message once, whichever way the line is left or saved; it
      // is kept as no flag, and the grid shows what is kept.
      row.messages = refused && (saves || leaves) ? 1 : 0;
      row.holds = saves                        ? "sg|95|" + kept + ", Gitter \"" + (flag == "k" ? "fK" : "") + "\""
                  : how == TWay::kClickAbort ? " |0| , Gitter \"\""  // the list put away
                                             : not_judged;
      switch (how) {
        case TWay::kTab: row.focus = w.BtnOK.Name(); break;
        case TWay::kShiftTab:
        case TWay::kClickElsewhere: row.focus = w.EdPreisNr.Name(); break;
        case TWay::kClickAbort: row.focus = w.EdVonKaefig.Name(); break;
        default: row.focus = w.EdPunkte.Name(); break;  // the next cage's line
      }
      rows.push_back(row);
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::MouseClick(w.BtnEnde); });
}
#endif

}  // namespace
}  // namespace kw

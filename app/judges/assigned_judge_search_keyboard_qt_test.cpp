// The search among the assigned judges under Qt with real key events: the name empty, one that
// finds a judge and one that finds none, left, searched or chosen in each way a user has; then
// where the focus is, how many messages came, what the dialog gives its caller and what it lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/judges/judges_test_support.h"
#include "app/judges/prize_dialogs.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class AssignedJudgeSearchKeyboardQtTest : public kwtest::TJudgesSuite {};

TEST_F(AssignedJudgeSearchKeyboardQtTest, EveryNameSearchedOrChosenInEveryWay) {
  TFNR box;
  TFPreintSuch window(Executor());
  auto& w = window;
  // Adler Anton (judge 1) and Berg Berta (judge 2); the caller hands over an empty name.
  const auto prepare = [this, &w] {
    SetUp();
    JudgesOnTwoBreeds(20, 30, 21);
    w.EdName.SetText("");
  };
  // The judge given to the caller, the name the dialog shows, and the names it lists.
  const auto given = [&w] {
    std::string listed;
    for (int r = 1; r < w.DBGrid1.RowCount(); ++r) listed += (r > 1 ? "," : "") + w.DBGrid1.Cells(0, r);
    return std::to_string(w.FPRID) + "|" + w.EdName.Text() + "|" + listed;
  };
  enum class TWay {
    kTab, kShiftTab, kReturn, kClickSearch, kAltOk, kClickOk, kAltNone, kClickRow, kArrowReturn, kEscape, kCloseBox
  };
  const char* const way_names[] = {"Tab",      "Shift+Tab", "Return",        "Klick Suchen",
                                   "Alt+O",    "Klick OK",  "Alt+K",         "Klick Zeile 1",
                                   "Tab, Tab zur Liste, Pfeil runter, Return", "Escape", "Schließen"};
  struct TCase {
    std::string value;
    std::string found;  // the names a search for the value lists
  };
  const std::string both = "Adler Anton,Berg Berta";
  const std::vector<TCase> cases = {{"", both}, {"Berg", "Berg Berta"}, {"Zorro", ""}};
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TCase& c : cases) {
    for (int way = 0; way < 11; ++way) {
      const TWay how = static_cast<TWay>(way);
      kwtest::TKeyboardRow row;
      row.name = "\"" + c.value + "\", " + way_names[way];
      row.prepare = prepare;
      row.act = [&w, c, how] {
        qtfe::TypeAtKeyboard(c.value);
        switch (how) {
          case TWay::kTab: kwtest::Tab(); break;
          case TWay::kShiftTab: kwtest::ShiftTab(); break;
          case TWay::kReturn: kwtest::Return(); break;
          case TWay::kClickSearch: qtfe::MouseClick(w.BtnSuchen); break;
          case TWay::kAltOk: qtfe::PressAlt('o'); break;
          case TWay::kClickOk: qtfe::MouseClick(w.BtnOK); break;
          case TWay::kAltNone: qtfe::PressAlt('k'); break;
          case TWay::kClickRow: qtfe::MouseClickCell(w.DBGrid1, 0, 1); break;
          case TWay::kArrowReturn:
            qtfe::TypeAtKeyboard("\t\t");
            qtfe::PressArrow(qtfe::TArrow::kDown);
            kwtest::Return();
            break;
          case TWay::kEscape: kwtest::Escape(); break;
          case TWay::kCloseBox: kwtest::CloseBox(w); break;
        }
      };
      // Shown, the dialog lists every judge from the name it was handed.
      row.holds = "0|" + c.value + "|" + both;
      switch (how) {
        case TWay::kTab: row.focus = w.BtnSuchen.Name(); break;
        case TWay::kShiftTab: row.focus = w.BtnKeiner.Name(); break;
        case TWay::kClickSearch:
          row.focus = w.BtnSuchen.Name();
          row.holds = "0|" + c.value + "|" + c.found;
          break;
        case TWay::kReturn:
        case TWay::kAltOk:
        case TWay::kClickOk:
          if (c.value.empty()) {
            // The list is that of the name shown: its line is taken.
            row.focus = "(zu)";
            row.holds = "1|Adler Anton|" + both;
          } else {
            // A name typed since the list was filled is searched first, and the dialog stays
            // open for the choice among what it finds.
            row.focus = how == TWay::kClickOk ? w.BtnOK.Name() : w.EdName.Name();
            row.holds = "0|" + c.value + "|" + c.found;
          }
          break;
        case TWay::kAltNone:
          row.focus = "(zu)";
          row.holds = "0||" + both;
          break;
        case TWay::kClickRow:
          // A click chooses the line clicked, whatever was typed.
          row.focus = "(zu)";
          row.holds = "1|Adler Anton|" + both;
          break;
        case TWay::kArrowReturn:
          // Return on the list takes the line chosen at the keyboard, as a click or a double click
          // on it does, whatever was typed.
          row.focus = "(zu)";
          row.holds = "2|Berg Berta|" + both;
          break;
        case TWay::kEscape: row.focus = w.EdName.Name(); break;
        case TWay::kCloseBox: row.focus = "(zu)"; break;
      }
      rows.push_back(row);
    }
  }
  kwtest::RunKeyboardTable(window, rows, given, [&w] { kwtest::CloseBox(w); });
}
#endif

}  // namespace
}  // namespace kw

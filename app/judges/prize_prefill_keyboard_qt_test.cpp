// The pre-fill of the judges' prizes under Qt with real key events: the first line's designation
// and count and the E per 80 numbers, each with an empty, a refused and a valid value, left or
// run from in each way a user has; then where the focus is, how many messages came and what the
// first judge's first, second and eleventh slot hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/judges/judges_test_support.h"
#include "app/judges/prize_prefill_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class PrizePrefillKeyboardQtTest : public kwtest::TJudgesSuite {};

TEST_F(PrizePrefillKeyboardQtTest, EveryFieldLeftOrRunInEveryWay) {
  TFNR box;
  TFFn fn;
  TFPRPreisVorbelegung window(Executor());
  auto& w = window;
  // Adler judges 20 animals: 8 E per 80 numbers give him 2; "VPR" once in the first line.
  const auto prepare = [this] {
    SetUp();
    JudgesOnTwoBreeds(20, 30, 21);
  };
  const auto stored = [this] {
    std::string s;
    for (const TSqlRow& r : Rows("select PRP_BEZ, PRP_ANZAHL from PRPREISE where PRP_ID in ('0001001', '0001002', '0001011') "
                                 "order by PRP_ID"))
      s += "[" + kwtest::JoinCells(r) + "]";
    return s;
  };
  const std::string before = "[|0][|0][E|2]";
  enum class TWay { kTab, kShiftTab, kClickElsewhere, kClickRun, kEscape, kAltEnd };
  const char* const way_names[] = {"Tab", "Shift+Tab", "Klick Erklärung 2", "Klick zuordnen", "Escape", "Alt+E"};
  struct TCase {
    ui::TEdit& edit;
    ui::TControl& next;
    ui::TControl& previous;
    std::string value;
    int refusals;       // messages of a run with this value
    std::string saved;  // after a run that goes through
  };
  // The line holds "VPR" and a count of 1 but for the field under test.
  const std::vector<TCase> cases = {
      // Leaving an empty designation empties its count: the line is left out.
      {w.EdPrBez1, w.EdPrErkl1, w.EdAnzahlZje80, "", 0, "[|0][|0][E|2]"},
      {w.EdPrBez1, w.EdPrErkl1, w.EdAnzahlZje80, "VPR", 0, "[VPR|1][|0][E|2]"},
      // A designation without a count: a prize given per judge later.
      {w.EdPrAnz1, w.EdPrBez2, w.EdPrErkl1, "", 0, "[VPR|0][|0][E|2]"},
      {w.EdPrAnz1, w.EdPrBez2, w.EdPrErkl1, "x", 1, ""},
      {w.EdPrAnz1, w.EdPrBez2, w.EdPrErkl1, "0", 0, "[VPR|0][|0][E|2]"},
      // A count without a designation is refused, as the correction refuses it.
      {w.EdPrAnz2, w.EdPrBez3, w.EdPrErkl2, "2", 1, ""},
      {w.EdPrAnz1, w.EdPrBez2, w.EdPrErkl1, "3", 0, "[VPR|3][|0][E|2]"},
      // The count per 80 numbers reads "0" when left empty; one that is no number is put to
      // "0" and keeps the focus, without a word.
      {w.EdAnzahlEje80, w.EdAnzahlZje80, w.BtnEnde, "", 0, "[VPR|1][|0][E|0]"},
      {w.EdAnzahlEje80, w.EdAnzahlZje80, w.BtnEnde, "x", 0, ""},
      {w.EdAnzahlEje80, w.EdAnzahlZje80, w.BtnEnde, "16", 0, "[VPR|1][|0][E|4]"},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TCase& c : cases) {
    for (int way = 0; way < 6; ++way) {
      const TWay how = static_cast<TWay>(way);
      kwtest::TKeyboardRow row;
      row.name = std::string(c.edit.Name()) + " \"" + c.value + "\", " + way_names[way];
      row.prepare = prepare;
      row.act = [&w, c, how] {
        qtfe::MouseClick(w.EdAnzahlEje80);
        w.EdAnzahlEje80.SetText("");
        qtfe::TypeAtKeyboard("8\t");
        w.EdAnzahlZje80.SetText("");
        qtfe::TypeAtKeyboard("8");
        qtfe::MouseClick(w.EdPrBez1);
        qtfe::TypeAtKeyboard("VPR");
        qtfe::MouseClick(w.EdPrAnz1);
        w.EdPrAnz1.SetText("");
        qtfe::TypeAtKeyboard("1");
        qtfe::MouseClick(c.edit);
        c.edit.SetText("");
        qtfe::TypeAtKeyboard(c.value);
        switch (how) {
          case TWay::kTab: kwtest::Tab(); break;
          case TWay::kShiftTab: kwtest::ShiftTab(); break;
          case TWay::kClickElsewhere: qtfe::MouseClick(w.EdPrErkl2); break;
          case TWay::kClickRun: qtfe::MouseClick(w.BtnPRPreiseAL); break;
          case TWay::kEscape: qtfe::TypeAtKeyboard("\x1b"); break;
          case TWay::kAltEnd: qtfe::PressAlt('e'); break;
        }
      };
      row.holds = before;
      row.messages = 0;
      if (&c.edit == &w.EdAnzahlEje80 && c.value == "x" && how != TWay::kEscape && how != TWay::kAltEnd) {
        // A count that is no number is refused once, wherever the field is left for.
        row.focus = c.edit.Name();
        row.messages = 1;
        rows.push_back(row);
        continue;
      }
      switch (how) {
        case TWay::kTab: row.focus = c.next.Name(); break;
        case TWay::kShiftTab: row.focus = c.previous.Name(); break;
        case TWay::kClickElsewhere: row.focus = w.EdPrErkl2.Name(); break;
        case TWay::kClickRun:
          // A refusal, or the note that the pre-fill is done.
          row.messages = 1;
          row.focus = c.refusals ? w.EdAnzahlEje80.Name() : w.BtnPRPreiseAL.Name();
          if (!c.refusals) row.holds = c.saved;
          break;
        case TWay::kEscape:
        case TWay::kAltEnd: row.focus = "(zu)"; break;
      }
      rows.push_back(row);
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

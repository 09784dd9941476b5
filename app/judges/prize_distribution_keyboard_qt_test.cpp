// The distribution of donated prizes under Qt with real key events: the group typed for "nur
// Gruppe", left in each way a user has, with an empty, a refused and a valid group; then "nur
// Gruppe" ticked and the first judge clicked; then where the focus is, how many messages came and
// which prize went to whom.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/judges/judges_test_support.h"
#include "app/judges/prize_distribution_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class PrizeDistributionKeyboardQtTest : public kwtest::TJudgesSuite {};

using kwtest::TWay;

TEST_F(PrizeDistributionKeyboardQtTest, TheGroupLeftInEveryWayThenGiven) {
  TFNR box;
  TFPRPreisverStiftung window(Executor());
  auto& w = window;
  // Adler Anton judges group 010, Berg Berta group 011; one prize donated for each group.
  const auto prepare = [this] {
    SetUp();
    JudgesOnTwoBreeds(20, 30, 21);
    Donated(5, "GP", 1, 0, "010 000 000");
    Donated(6, "GP", 1, 0, "011 000 000");
  };
  const auto stored = [this] {
    std::string s;
    for (const TSqlRow& r : Rows("select A.ABWID, P.PRP_ID from ABWPREISGELD A, PRPREISE P "
                                 "where P.PRP_ABWID = A.ABWID order by A.ABWID"))
      s += "[" + kwtest::JoinCells(r) + "]";
    return s.empty() ? "nichts vergeben" : s;
  };
  struct TCase {
    std::string group;
    int messages;       // "bei dieser Auswahl sind keine Preise zu vergeben"
    std::string given;  // prize and the judge's slot
  };
  // Without a group every group's prizes are open, the first being group 010's.
  const std::vector<TCase> cases = {
      {"", 0, "[5|0001001]"}, {"x", 1, "nichts vergeben"}, {"010", 0, "[5|0001001]"}, {"011", 0, "[6|0002001]"}};
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TCase& c : cases) {
    for (const TWay how : {TWay::kTab, TWay::kShiftTab, TWay::kReturn, TWay::kClickElsewhere}) {
      rows.push_back({"\"" + c.group + "\", " + kwtest::WayName(how), prepare,
                      [&w, group = c.group, how] {
                        qtfe::MouseClick(w.EdnurGruppe);
                        w.EdnurGruppe.SetText("");
                        qtfe::TypeAtKeyboard(group);
                        kwtest::Leave(how, w.DBGridABW, w.BtnEnde);
                        qtfe::MouseClick(w.CBGruppe);
                        qtfe::MouseClickCell(w.DBGridPRBTEMP, 3, 1);
                      },
                      w.DBGridPRBTEMP.Name(), c.messages, c.given});
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::MouseClick(w.BtnEnde); });
}
#endif

}  // namespace
}  // namespace kw

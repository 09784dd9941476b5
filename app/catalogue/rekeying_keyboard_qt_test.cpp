// The rekeying window under Qt with real key events: the old department and group typed, the new
// department empty or typed, the new group typed, and that field left or rekeyed from in each way
// a user has; then where the focus is, how many messages came and which group the animals hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catalogue/catalogue_qt_test_support.h"
#include "app/catalogue/rekeying_window.h"
#include "app/core/message_box.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class RekeyingKeyboardQtTest : public kwtest::TCatalogueQtSuite {};

TEST_F(RekeyingKeyboardQtTest, AnEmptyNewDepartmentIsRefusedHoweverTheRekeyingIsAskedFor) {
  TFNR box;
  TFReihenfg window(Engine());
  auto& w = window;
  const auto stored = [] {
    return "029: " + Rows("select count(*) from AUSPOS where KEY2_GRUPPE = '029'").at(0).at(0) +
           ", 030: " + Rows("select count(*) from AUSPOS where KEY2_GRUPPE = '030'").at(0).at(0);
  };
  // Group 030 holds nine animals, eight of them in department 1.
  const std::string before = "029: 0, 030: 9";
  enum class TWay { kTab, kShiftTab, kClickElsewhere, kAltRekey, kClickRekey, kAltCancel, kAltEnd };
  const char* const way_names[] = {"Tab", "Shift+Tab", "Klick Gruppe alt", "Alt+U", "Klick Umstellen", "Alt+A",
                                   "Alt+E"};
  struct TCase {
    ui::TEdit& edit;
    std::string value;
    bool refused;
  };
  // The new department, and the new group typed last with the department empty or "1".
  const std::vector<TCase> cases = {{w.EdAbtneu, "", true}, {w.EdAbtneu, "1", false}, {w.EdGruppeneu, "029", false}};
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool department : {false, true}) {
    for (const TCase& c : cases) {
      if (&c.edit == &w.EdAbtneu && !department) continue;
      for (int way = 0; way < 7; ++way) {
        const TWay how = static_cast<TWay>(way);
        // The department typed, or left empty when the group is the field left.
        const std::string abt = &c.edit == &w.EdAbtneu ? c.value : (department ? "1" : "");
        const bool refused = abt.empty();
        kwtest::TKeyboardRow row;
        row.name = std::string(c.edit.Name()) + " \"" + c.value + "\" (Abteilung \"" + abt + "\"), " + way_names[way];
        row.prepare = [] { PutFixture(); };
        row.act = [&w, &c, abt, how] {
          qtfe::MouseClick(w.EdAbtalt);
          qtfe::TypeAtKeyboard("1");
          qtfe::MouseClick(w.EdGruppealt);
          qtfe::TypeAtKeyboard("030");
          qtfe::MouseClick(w.EdGruppeneu);
          qtfe::TypeAtKeyboard("029");
          qtfe::MouseClick(w.EdAbtneu);
          qtfe::TypeAtKeyboard(abt);
          qtfe::MouseClick(c.edit);
          switch (how) {
            case TWay::kTab: kwtest::Tab(); break;
            case TWay::kShiftTab: kwtest::ShiftTab(); break;
            case TWay::kClickElsewhere: qtfe::MouseClick(w.EdGruppealt); break;
            case TWay::kAltRekey: qtfe::PressAlt('u'); break;
            case TWay::kClickRekey: qtfe::MouseClick(w.BtnUmstellen); break;
            case TWay::kAltCancel: qtfe::PressAlt('a'); break;
            case TWay::kAltEnd: qtfe::PressAlt('e'); break;
          }
        };
        row.holds = before;
        row.messages = 0;
        const bool in_department = &c.edit == &w.EdAbtneu;
        switch (how) {
          case TWay::kTab: row.focus = in_department ? w.EdGruppeneu.Name() : w.EdRasseneu.Name(); break;
          case TWay::kShiftTab: row.focus = in_department ? w.EdFarbealt.Name() : w.EdAbtneu.Name(); break;
          case TWay::kClickElsewhere: row.focus = w.EdGruppealt.Name(); break;
          case TWay::kAltRekey:
          case TWay::kClickRekey:
            // Refused once with the keyboard in the empty department; rekeyed and emptied.
            row.messages = refused ? 1 : 0;
            row.focus = refused ? w.EdAbtneu.Name() : w.EdAbtalt.Name();
            if (!refused) row.holds = "029: 8, 030: 1";
            break;
          case TWay::kAltCancel: row.focus = w.EdAbtalt.Name(); break;
          case TWay::kAltEnd:
            // The note that the catalogue must be numbered again.
            row.messages = 1;
            row.focus = "(zu)";
            break;
        }
        rows.push_back(row);
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

// The catalogue's preparation window under Qt with real key events: the number of cage tiers for
// the mixing, and in the maker mode the condition that restricts it, empty, refused and valid,
// left in each way a user has or mixed from; then where the focus is, how many messages came and
// what order the mixing gave the class of six.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catalogue/catalogue_qt_test_support.h"
#include "app/catalogue/preparation_window.h"
#include "app/core/message_box.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class PreparationKeyboardQtTest : public kwtest::TCatalogueQtSuite {};

TEST_F(PreparationKeyboardQtTest, TheMixingTakesOnlyWhatItsFieldsAllow) {
  TFNR box;
  TFKatalogVorarbeiten window(Engine());
  auto& w = window;
  // The positions of the class of six (exhibitors 101, 102 and 103) in exhibitor order.
  const auto stored = [] {
    std::string s;
    for (const TSqlRow& r : Rows("select KEY2_FOLGE from AUSPOS where KEY2_GRUPPE = '030' and KEY2_FARBE = '012' "
                                 "and KEY2_ABT = '1' order by KEY1_AUSNR, KEY1_POSNR"))
      s += (s.empty() ? "" : " ") + r[0];
    return s;
  };
  const std::string before = "10 10 10 10 10 10";
  const std::string one_tier = "0020 0040 0060 0030 0060 0030";
  const std::string two_tiers = "0020 0020 0040 0030 0030 0030";
  enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kClickMix, kEscape, kClickEnd, kReturnOnMix };
  const char* const way_names[] = {"Tab",           "Shift+Tab", "Return", "Klick Nein", "Klick Mischen",
                                   "Escape", "Klick fertig zurück", "Return auf Mischen"};
  // A value, the one message that refuses it when the mixing starts ("" when none; "TFNR" for the
  // program's own box, which takes the user back to the tiers) and what the mixing gives then.
  struct TValue {
    std::string text;
    std::string says;
    std::string mixed;
  };
  struct TField {
    ui::TEdit& edit;
    bool maker;
    std::string after_tab, after_shift_tab;
    std::vector<TValue> values;
  };
  const std::vector<TField> fields = {
      {w.EdMischen,
       false,
       w.BtnMischen.Name(),
       w.BtnReihenfolgeRueck.Name(),
       {{"", "'' ist kein gültiger Integerwert", before},
        {"0", "TFNR", before},
        {"3", "TFNR", before},
        {"x", "TFNR", before},
        {"-", "'-' ist kein gültiger Integerwert", before},
        {"1", "", one_tier},
        {"2", "", two_tiers}}},
      // With one tier typed first; exhibitor 101 alone takes the class's positions 1 to 3.
      {w.EdSQLAUPMischenWhere,
       true,
       w.RBGeschlechtJa.Name(),
       w.BtnMischen.Name(),
       {{"", "", one_tier},
        {"KEY1_AUSNR = 101; delete from AUSPOS", "Die Bedingung zum Mischen kann nicht verwendet werden", before},
        {"where KEY1_AUSNR = 101", "", "0010 0020 0030 10 10 10"}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    for (const TValue& value : field.values) {
      // Return held on "Mischen" once, for a mixing that starts: it mixes once and leaves "OK"
      // waiting.
      const bool held = &field == &fields.front() && value.text == "1";
      for (int way = 0; way < (held ? 8 : 7); ++way) {
        const TWay how = static_cast<TWay>(way);
        kwtest::TKeyboardRow row;
        row.name = field.edit.Name() + " \"" + value.text + "\", " + way_names[way];
        row.prepare = [&w, maker = field.maker] {
          PutFixture();
          if (maker) Run("update KONDA1 set POSERFKEY1 = 'J'");
          w.EdSQLAUPMischenWhere.SetText("EdSQLAUPMischenWhere");
          w.RBGeschlechtNein.SetChecked(true);
        };
        row.act = [&w, &field, value, how] {
          if (field.maker) {
            qtfe::MouseClick(w.EdMischen);
            w.EdMischen.SetText("");
            qtfe::TypeAtKeyboard("1");
          }
          qtfe::MouseClick(field.edit);
          field.edit.SetText("");
          qtfe::TypeAtKeyboard(value.text);
          switch (how) {
            case TWay::kTab: kwtest::Tab(); break;
            case TWay::kShiftTab: kwtest::ShiftTab(); break;
            case TWay::kReturn: kwtest::Return(); break;
            case TWay::kClickElsewhere: qtfe::MouseClick(w.RBGeschlechtNein); break;
            case TWay::kClickMix: qtfe::MouseClick(w.BtnMischen); break;
            case TWay::kReturnOnMix:
              qtfe::FocusControl(w.BtnMischen);
              kwtest::Return();
              break;
            case TWay::kEscape: kwtest::Escape(); break;
            case TWay::kClickEnd: qtfe::MouseClick(w.BtnEnde); break;
          }
        };
        row.holds = before;
        switch (how) {
          case TWay::kTab: row.focus = field.after_tab; break;
          case TWay::kShiftTab: row.focus = field.after_shift_tab; break;
          // Nothing is checked where a field is left: the mixing checks what it is given. The
          // window has no default button; a choice clicked takes no focus.
          case TWay::kReturn:
          case TWay::kClickElsewhere: row.focus = field.edit.Name(); break;
          case TWay::kClickMix:
          case TWay::kReturnOnMix:
            // Refused: said once, by the program's box with the user taken back to the tiers,
            // or by the platform's where the button stays; mixed: OK waits.
            row.holds = value.mixed;
            row.messages = value.says.empty() ? 0 : 1;
            row.says = value.says;
            row.focus = value.says.empty()    ? w.BtnMischenOK.Name()
                        : value.says == "TFNR" ? w.EdMischen.Name()
                                               : w.BtnMischen.Name();
            break;
          case TWay::kEscape:
          case TWay::kClickEnd: row.focus = "(zu)"; break;
        }
        rows.push_back(how == TWay::kReturnOnMix ? kwtest::HeldReturn(row) : row);
      }
    }
  }
  // A mixing waiting for its OK is confirmed, then the window left with its cancel button.
  kwtest::RunKeyboardTable(window, rows, stored, [&w] {
    if (w.BtnMischenOK.Enabled()) qtfe::MouseClick(w.BtnMischenOK);
    kwtest::Escape();
  });
}
#endif

}  // namespace
}  // namespace kw

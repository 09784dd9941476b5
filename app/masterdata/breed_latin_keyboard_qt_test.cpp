// The latin names' window under Qt with real key events: the breed's name or its latin name gets
// an empty, a refused or a valid value and is left or saved from in each way a user has, with a
// breed chosen by the search and without one; then where the focus is, how many messages came and
// what the breeds' latin names are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masterdata/breed_latin.h"
#include "app/masterdata/breed_search.h"
#include "app/masterdata/breed_test_support.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class BreedLatinKeyboardQtTest : public kwtest::TBreedWindowSuite {};

TEST_F(BreedLatinKeyboardQtTest, OnlyTheBreedTheSearchChoseAndTheFieldShowsGetsTheName) {
  TFRassuch rassuch;
  TFRasse_Latein window(Executor());
  auto& w = window;
  // Only the names this table writes are read; the ducks' breed 020/010 has one before each row.
  const auto prepare = [] {
    Run("update RASSE set RASSE_LATEINTEXT = '' where RASSE_LATEINTEXT like 'Anas%'");
    Run("update RASSE set RASSE_LATEINTEXT = 'Anas alt' where RASSE_KEY1_GRUPPE = '020' and RASSE_KEY1_RASSE = '010'");
  };
  const auto stored = [] {
    std::string s;
    for (const TSqlRow& r : Rows("select RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_LATEINTEXT from RASSE "
                                 "where RASSE_LATEINTEXT like 'Anas%' order by RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE"))
      s += "[" + kwtest::JoinCells(r) + "]";
    return s;
  };
  const std::string before = "[020|010|Anas alt]";
  using kwtest::TWay;
  // A value, whether a save from it is refused with the breed chosen, and what it stores then;
  // without a chosen breed every save is refused.
  struct TValue {
    std::string text;
    bool refused;
    std::string saved;
  };
  struct TField {
    ui::TEdit& edit;
    ui::TControl& elsewhere;
    std::string after_tab, after_shift_tab;
    std::vector<TValue> values;
  };
  const std::vector<TField> fields = {
      {w.EdRassetext,
       w.EdLateintext,
       w.EdLateintext.Name(),
       w.BtnEnde.Name(),
       {{"", true, before}, {"Orpington", true, before}, {"Pekingenten", false, "[020|010|Anas neu]"}}},
      {w.EdLateintext,
       w.EdRassetext,
       w.BtnRasseSuchen.Name(),
       w.EdRassetext.Name(),
       {{"", false, ""}, {"Anas getippt", false, "[020|010|Anas getippt]"}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool chosen : {false, true}) {
    for (const TField& field : fields) {
      for (const TValue& value : field.values) {
        for (const TWay how : kwtest::kWaysWithoutSaveKey) {
          kwtest::TKeyboardRow row;
          row.name = std::string(chosen ? "gesucht, " : "neu, ") + field.edit.Name() + " \"" + value.text + "\", " +
                     kwtest::WayName(how);
          row.prepare = prepare;
          row.act = [&w, &rassuch, &field, value, how, chosen] {
            if (chosen) {
              // "Pek" searched and the first breed found taken with Return.
              qtfe::MouseClick(w.EdRassetext);
              qtfe::TypeAtKeyboard("Pek");
              qtfe::WhenShown(rassuch, [] { kwtest::Return(); });
              qtfe::MouseClick(w.BtnRasseSuchen);
              ASSERT_EQ(w.FRasse, "010");
            }
            qtfe::MouseClick(w.EdLateintext);
            w.EdLateintext.SetText("");
            qtfe::TypeAtKeyboard("Anas neu");
            qtfe::MouseClick(field.edit);
            field.edit.SetText("");
            qtfe::TypeAtKeyboard(value.text);
            kwtest::Leave(how, field.elsewhere, w.BtnSpeichern);
          };
          row.holds = before;
          switch (how) {
            case TWay::kTab: row.focus = field.after_tab; break;
            case TWay::kShiftTab: row.focus = field.after_shift_tab; break;
            case TWay::kReturn: row.focus = field.edit.Name(); break;
            case TWay::kClickElsewhere: row.focus = field.elsewhere.Name(); break;
            case TWay::kClickSave:
              // Saved or refused, the next try starts at the breed's name.
              row.focus = w.EdRassetext.Name();
              if (chosen && !value.refused)
                row.holds = value.saved;
              else
                row.messages = 1;
              break;
            case TWay::kAltEnd: row.focus = "(zu)"; break;
            default: break;  // not ways of this window
          }
          rows.push_back(row);
        }
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::PressAlt('e'); }, {&rassuch});
}
#endif

}  // namespace
}  // namespace kw

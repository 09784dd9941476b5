// The sales desk under Qt with real key events: an animal is shown and the buyer's name typed, then
// the cage number or the name is changed to an empty, a refused or a valid value and left, shown
// or bought from in each way a user has; then where the focus is, how many messages came and
// what the sales hold. A cage that two animals share is refused as one that does not exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/papers/sale_desk.h"
#include "app/papers/sales_test_support.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class SaleDeskKeyboardQtTest : public kwtest::TSalesSuite {};

TEST_F(SaleDeskKeyboardQtTest, TheDeskSellsOnlyTheAnimalItShowsToANamedBuyer) {
  TFNR box;
  TFFn fn;
  TFTvkDirekt window(Executor());
  auto& w = window;
  const auto prepare = [this] {
    for (const char* table : {"AUSPOS", "VERKTIERE"}) Run(std::string("delete from ") + table);
    Run("update KONDA1 set KAEUFERNR = 100, PROV_TVK = 10");
    SaleAnimal(12, " ", 25);
    SaleAnimal(1234, " ", 40);
    SaleAnimal(13, " ", 0);
    // Cage 77 given to two animals before cages were checked: shown, it would be sold to either.
    SaleAnimal(77, " ", 30, "N", 1);
    SaleAnimal(77, " ", 30, "N", 2);
  };
  const auto stored = [this] {
    std::string s;
    for (const TSqlRow& r : Rows("select VTKAEFIGNR, VTNAME from VERKTIERE order by VTKAEFIGNR"))
      s += "[" + kwtest::JoinCells(r) + "]";
    return s + " verkauft " + Value("select count(*) from AUSPOS where VERKAUFT = 'J'");
  };
  enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kAltShow, kClickBuy, kAltEnd, kReturnBuy };
  const char* const way_names[] = {"Tab",   "Shift+Tab", "Return", "Klick Telefon", "Alt+A", "Klick Besitzurkunde",
                                   "Alt+E", "Return auf Besitzurkunde"};
  struct TValue {
    std::string text;
    bool refused;
  };
  struct TField {
    ui::TEdit& edit;
    std::vector<TValue> values;
  };
  const std::vector<TField> fields = {
      {w.EdKaefigNr, {{"", true}, {"x", true}, {"99", true}, {"13", true}, {"77", true}, {"1234", false}}},
      {w.EdName, {{"", true}, {"Karl", false}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    for (const TValue& value : field.values) {
      // Return held on "Besitzurkunde" once, for a sale: the animal is sold once.
      const bool held = &field.edit == &w.EdName && !value.refused;
      for (int way = 0; way < (held ? 8 : 7); ++way) {
        const TWay how = static_cast<TWay>(way);
        const bool cage = &field.edit == &w.EdKaefigNr;
        kwtest::TKeyboardRow row;
        row.name = std::string(field.edit.Name()) + " \"" + value.text + "\", " + way_names[way];
        row.prepare = prepare;
        row.act = [&w, &edit = field.edit, value, how] {
          // Cage 12 shown with Return on "Anzeigen", a buyer's name, then the field changed.
          qtfe::TypeAtKeyboard("12\r");
          qtfe::TypeAtKeyboard("Käufer");
          qtfe::MouseClick(edit);
          edit.SetText("");
          qtfe::TypeAtKeyboard(value.text);
          switch (how) {
            case TWay::kTab: kwtest::Tab(); break;
            case TWay::kShiftTab: kwtest::ShiftTab(); break;
            case TWay::kReturn: kwtest::Return(); break;
            case TWay::kClickElsewhere: qtfe::MouseClick(w.EdTelefon); break;
            case TWay::kAltShow: qtfe::PressAlt('a'); break;
            case TWay::kClickBuy: qtfe::MouseClick(w.BtnKaufen); break;
            case TWay::kReturnBuy:
              qtfe::FocusControl(w.BtnKaufen);
              kwtest::Return();
              break;
            case TWay::kAltEnd: qtfe::PressAlt('e'); break;
          }
        };
        // The cage field refuses a text that is no number once, shows "0" and keeps the focus; an
        // empty one reads "0", a cage that "Anzeigen" refuses.
        const bool not_a_number = cage && value.text == "x";
        row.holds = " verkauft 0";
        row.messages = not_a_number ? 1 : 0;
        switch (how) {
          case TWay::kTab:
            row.focus = cage ? (not_a_number ? w.EdKaefigNr.Name() : w.EdKaefigAlpha.Name()) : w.EdStrasse.Name();
            break;
          case TWay::kShiftTab:
            // Back to "Ende": the number is not checked on the way out.
            row.focus = cage ? w.BtnEnde.Name() : w.BtnSuchen.Name();
            row.messages = 0;
            break;
          case TWay::kClickElsewhere:
            // Leaving the cage number leads to "Anzeigen".
            row.focus = cage ? (not_a_number ? w.EdKaefigNr.Name() : w.BtnSuchen.Name()) : w.EdTelefon.Name();
            break;
          case TWay::kReturn:
          case TWay::kAltShow:
            // "Anzeigen": the cage shown, or refused once.
            row.focus = cage && value.refused ? w.EdKaefigNr.Name() : w.EdName.Name();
            row.messages = cage && value.refused ? 1 : 0;
            break;
          case TWay::kClickBuy:
          case TWay::kReturnBuy:
            if (cage) {
              // A cage other than the one shown is shown first (or refused once), not bought.
              row.focus = value.refused ? w.EdKaefigNr.Name() : w.EdName.Name();
              row.messages = value.refused ? 1 : 0;
            } else if (value.refused) {
              row.focus = w.EdName.Name();
              row.messages = 1;
            } else {
              row.focus = w.EdKaefigNr.Name();
              row.holds = "[12|" + value.text + "] verkauft 1";
            }
            break;
          case TWay::kAltEnd:
            row.focus = "(zu)";
            row.messages = 0;
            break;
        }
        rows.push_back(how == TWay::kReturnBuy ? kwtest::HeldReturn(row) : row);
      }
    }
  }
  // Cage 12 shown, 1234 typed and left through its letter: the purchase shows 1234 first, with
  // its price, and buys nothing while the labels show cage 12.
  rows.push_back({"EdKaefigNr \"1234\", Tab, Klick Besitzurkunde", prepare,
                  [&w] {
                    qtfe::TypeAtKeyboard("12\rKäufer");
                    qtfe::MouseClick(w.EdKaefigNr);
                    w.EdKaefigNr.SetText("");
                    qtfe::TypeAtKeyboard("1234\t");
                    qtfe::MouseClick(w.BtnKaufen);
                    EXPECT_EQ(w.LVKPreis.Caption(), "40,00");
                  },
                  w.EdName.Name(), 0, " verkauft 0"});
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

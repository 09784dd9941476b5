// The catalogue hub's start number under Qt with real key events: an empty, a refused and a valid
// number, for a show not numbered yet and for one numbered already, left or numbered from in each
// way a user has; then where the focus is, how many messages came and what the cages hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catalogue/catalogue_hub.h"
#include "app/catalogue/catalogue_qt_test_support.h"
#include "app/core/message_box.h"
#include "platform/ui/application.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class HubKeyboardQtTest : public kwtest::TCatalogueQtSuite {};

TEST_F(HubKeyboardQtTest, TheStartNumberIsCheckedHoweverTheNumberingIsAskedFor) {
  TFNR box;
  TFKatalog window(Engine());
  auto& w = window;
  const auto stored = [this] {
    const auto cages = Rows("select min(KEY3_KAEFIGNR), max(KEY3_KAEFIGNR) from AUSPOS where KEY3_KAEFIGNR > 0");
    return Flag() + "|" + kwtest::JoinCells(cages.at(0));
  };
  enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kClickNumber, kTabReturnOnNumber, kEscape, kAltEnd };
  const char* const way_names[] = {"Tab",          "Shift+Tab",        "Return", "Klick Gesamte Ausstellung",
                                   "Klick katalogisieren", "Tab, Return", "Escape", "Alt+E"};
  struct TValue {
    std::string text;
    bool refused;
  };
  const std::vector<TValue> values = {{"", true}, {"0", true}, {"x", true}, {"-5", true}, {"501", false}};
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool numbered : {false, true}) {
    for (const TValue& value : values) {
      for (int way = 0; way < 8; ++way) {
        const TWay how = static_cast<TWay>(way);
        kwtest::TKeyboardRow row;
        row.name = std::string(numbered ? "nummeriert, " : "neu, ") + "\"" + value.text + "\", " + way_names[way];
        row.prepare = [numbered] {
          TFKatalog::FKatalogDruckAufrufZeigen = nullptr;
          PutFixture();
          if (numbered) {
            Run("update AUSPOS set KEY3_KAEFIGNR = 1 where KEY1_AUSNR = 101 and KEY1_POSNR = 1");
            Run("update KONDA1 set KATALOGISIERT = 'J'");
          }
        };
        row.act = [&w, value, how] {
          qtfe::MouseClick(w.EdKatBeginn_Kaefignr);
          w.EdKatBeginn_Kaefignr.SetText("");
          qtfe::TypeAtKeyboard(value.text);
          switch (how) {
            case TWay::kTab: kwtest::Tab(); break;
            case TWay::kShiftTab: kwtest::ShiftTab(); break;
            case TWay::kReturn: kwtest::Return(); break;
            case TWay::kClickElsewhere: qtfe::MouseClick(w.RBKomplett); break;
            case TWay::kClickNumber: qtfe::MouseClick(w.BtnKatalog); break;
            case TWay::kTabReturnOnNumber:
              kwtest::Tab();
              kwtest::Return();
              break;
            case TWay::kEscape: qtfe::TypeAtKeyboard("\x1b"); break;
            case TWay::kAltEnd: qtfe::PressAlt('e'); break;
          }
        };
        const bool numbers = how == TWay::kClickNumber || how == TWay::kTabReturnOnNumber;
        row.holds = numbered ? "J|1|1" : "N||";
        row.messages = 0;
        switch (how) {
          case TWay::kTab: row.focus = w.BtnKatalog.Name(); break;
          case TWay::kShiftTab: row.focus = w.RBTeilweise.Name(); break;
          // The choice ticked already: the click changes nothing, the field keeps the keyboard.
          case TWay::kClickElsewhere: row.focus = w.EdKatBeginn_Kaefignr.Name(); break;
          case TWay::kReturn: row.focus = w.EdKatBeginn_Kaefignr.Name(); break;
          case TWay::kEscape:
          case TWay::kAltEnd: row.focus = "(zu)"; break;
          default: break;
        }
        if (numbers) {
          // A refused start says so once and takes the user back to it, before anything else
          // is asked; a numbered show asks its lock question (left unanswered: nothing numbered).
          row.messages = 1;
          if (value.refused || numbered) {
            row.focus = value.refused ? w.EdKatBeginn_Kaefignr.Name() : w.BtnKatalog.Name();
          } else {
            row.focus = w.BtnKatOK.Name();
            row.messages = 0;
            row.holds = "J|501|512";
          }
        }
        rows.push_back(row);
        // Return held on the numbering starts it once: no repeat confirms on OK and goes on to
        // the catalogue's print window.
        if (how == TWay::kTabReturnOnNumber) {
          kwtest::TKeyboardRow held = kwtest::HeldReturn(row);
          held.prepare = [prepare = row.prepare] {
            prepare();
            TFKatalog::FKatalogDruckAufrufZeigen = [] { ui::ShowMessage("Katalog drucken"); };
          };
          rows.push_back(held);
        }
      }
    }
  }
  // A window left open is confirmed where it waits for OK, then left with "E N D E".
  kwtest::RunKeyboardTable(window, rows, stored, [&w] {
    if (w.BtnKatOK.Enabled()) qtfe::MouseClick(w.BtnKatOK);
    qtfe::PressAlt('e');
  });
  TFKatalog::FKatalogDruckAufrufZeigen = nullptr;
}
#endif

}  // namespace
}  // namespace kw

// The partial-range window of the catalogue under Qt with real key events: a department chosen,
// then the start cage number empty, refused and valid, left in each way a user has or handed to
// the hub while the start or the end of the range is chosen; then where the focus is, how many
// messages came and what the hub was handed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catalogue/catalogue_hub.h"
#include "app/catalogue/catalogue_qt_test_support.h"
#include "app/core/field_routines.h"
#include "app/core/message_box.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class PartialRangeKeyboardQtTest : public kwtest::TCatalogueQtSuite {};

TEST_F(PartialRangeKeyboardQtTest, TheStartNumberIsCheckedBeforeTheRangeIsHandedOver) {
  TFNR box;
  TFFn fn;
  TFKatalog hub(Engine());
  TFKatalogisieren window;
  auto& w = window;
  // What the hub holds: its range and start number.
  const auto stored = [&hub] {
    return hub.FAbtVon + "-" + hub.FAbtBis + "/" + hub.FGruppeVon + "-" + hub.FGruppeBis + "/" + hub.FRasseVon +
           "-" + hub.FRasseBis + "/" + hub.FFarbeVon + "-" + hub.FFarbeBis + ", Beginn " +
           hub.EdKatBeginn_Kaefignr.Text();
  };
  const std::string before = "-/-/-/-, Beginn 1";
  const std::string department_2 = "2-2/000-999/000-999/000-999";
  enum class TWay {
    kTab, kShiftTab, kReturn, kClickElsewhere, kClickDone, kClickCancel, kAltEnd, kEscape, kReturnOnDone
  };
  const char* const way_names[] = {"Tab",           "Shift+Tab",      "Return", "Klick Regeln",
                                   "Klick Auswahl", "Klick Abbrechen", "Alt+E",  "Escape", "Return auf Auswahl"};
  struct TValue {
    std::string typed;
    std::string says;   // what leaving the field says; "" where it takes the value
    std::string shows;  // what the field shows once it is left
  };
  const std::vector<TValue> values = {
      {"", "", "0"}, {"x", "'x' ist kein gültiger Integerwert", "0"}, {"0", "", "0"}, {"501", "", "501"}};
  std::vector<kwtest::TKeyboardRow> rows;
  for (int phase : {0, 1}) {
    for (const TValue& value : values) {
      // Return held on each "Auswahl" once, for a start that is taken: it is done once.
      const bool held = value.typed == "501";
      for (int way = 0; way < (held ? 9 : 8); ++way) {
        const TWay how = static_cast<TWay>(way);
        kwtest::TKeyboardRow row;
        row.name = std::string(phase == 0 ? "VON, " : "BIS, ") + "\"" + value.typed + "\", " + way_names[way];
        row.prepare = [&hub] {
          hub.FAbtVon = hub.FAbtBis = hub.FGruppeVon = hub.FGruppeBis = "";
          hub.FRasseVon = hub.FRasseBis = hub.FFarbeVon = hub.FFarbeBis = "";
          hub.EdKatBeginn_Kaefignr.SetText("1");
        };
        ui::TButton& done = phase == 0 ? w.BtnAuswahlVon : w.BtnAuswahlBis;
        row.act = [&w, &done, phase, value, how] {
          // Department 2 as a whole; in the end phase its note ("Die gesamte ausgewählte
          // Abteilung ...") is the first message.
          qtfe::MouseClickCell(w.DBGridAbteilung, 0, 1);
          if (phase == 1) qtfe::MouseClick(w.BtnAuswahlVon);
          kwtest::AwaitKeyboardBack(w);
          qtfe::MouseClick(w.EdKatBeginn_Kaefignr);
          w.EdKatBeginn_Kaefignr.SetText("");
          qtfe::TypeAtKeyboard(value.typed);
          switch (how) {
            case TWay::kTab: kwtest::Tab(); break;
            case TWay::kShiftTab: kwtest::ShiftTab(); break;
            case TWay::kReturn: kwtest::Return(); break;
            case TWay::kClickElsewhere: qtfe::MouseClick(w.MRegeln); break;
            case TWay::kClickDone: qtfe::MouseClick(done); break;
            case TWay::kReturnOnDone:
              qtfe::FocusControl(done);
              kwtest::Return();
              break;
            case TWay::kClickCancel: qtfe::MouseClick(w.BtnAbbruch); break;
            case TWay::kAltEnd: qtfe::PressAlt('e'); break;
            case TWay::kEscape: kwtest::Escape(); break;
          }
        };
        const bool refused = !value.says.empty();
        row.holds = before;
        row.messages = phase + (refused ? 1 : 0);
        if (refused) row.says = value.says;
        switch (how) {
          case TWay::kTab: row.focus = refused ? w.EdKatBeginn_Kaefignr.Name() : w.MRegeln.Name(); break;
          // While the end is chosen the department list is disabled, and so are the lists below a
          // whole department: Shift+Tab comes round to "Ende".
          case TWay::kShiftTab:
            row.focus = refused ? w.EdKatBeginn_Kaefignr.Name() : phase == 0 ? w.DBGridFarbe.Name() : w.BtnEnde.Name();
            break;
          case TWay::kClickElsewhere: row.focus = refused ? w.EdKatBeginn_Kaefignr.Name() : w.MRegeln.Name(); break;
          // No default button and no cancel button: Return and Escape stay in the field, which is
          // not left.
          case TWay::kReturn:
          case TWay::kEscape:
            row.focus = w.EdKatBeginn_Kaefignr.Name();
            row.messages = phase;
            row.says = "";
            break;
          // The start of the range is done: its note comes, the end is chosen next (the button,
          // disabled, hands the keyboard back to the field). The end is done: a start that is
          // refused or 0 keeps the user in the field with one message; otherwise the hub takes the
          // range and the start and the window closes.
          case TWay::kClickDone:
          case TWay::kReturnOnDone:
            if (refused) {
              row.focus = w.EdKatBeginn_Kaefignr.Name();
            } else if (phase == 0) {
              row.focus = w.EdKatBeginn_Kaefignr.Name();
              row.messages = 1;
            } else if (value.shows == "0") {
              row.focus = w.EdKatBeginn_Kaefignr.Name();
              row.messages = 2;
            } else {
              row.focus = "(zu)";
              row.holds = department_2 + ", Beginn " + value.shows;
            }
            break;
          // "Abbrechen" starts the choice anew; the field's check comes first.
          case TWay::kClickCancel: row.focus = refused ? w.EdKatBeginn_Kaefignr.Name() : w.BtnAbbruch.Name(); break;
          // Closing skips the field's check.
          case TWay::kAltEnd:
            row.focus = "(zu)";
            row.messages = phase;
            row.says = "";
            break;
        }
        rows.push_back(how == TWay::kReturnOnDone ? kwtest::HeldReturn(row) : row);
      }
    }
  }
  // The range's displays and the rules take no typing: what they show is the range handed over.
  const auto rules = w.MRegeln.Lines().Text();
  for (ui::TCustomEdit* shown : std::initializer_list<ui::TCustomEdit*>{
           &w.EdAbt_von, &w.EdGruppe_von, &w.EdRasse_von, &w.EdFarbe_von, &w.EdAbt_bis, &w.EdGruppe_bis,
           &w.EdRasse_bis, &w.EdFarbe_bis, &w.MRegeln}) {
    rows.push_back({shown->Name() + " getippt, dann Auswahl bis Beginn 501", rows.front().prepare,
                    [&w, shown, rules] {
                      qtfe::MouseClickCell(w.DBGridAbteilung, 0, 1);
                      const std::string before = shown->Text();
                      qtfe::MouseClick(*shown);
                      qtfe::TypeAtKeyboard("9\b\r");
                      EXPECT_EQ(shown->Text(), before) << shown->Name();
                      EXPECT_EQ(w.MRegeln.Lines().Text(), rules);
                      qtfe::MouseClick(w.BtnAuswahlVon);
                      kwtest::AwaitKeyboardBack(w);
                      qtfe::MouseClick(w.EdKatBeginn_Kaefignr);
                      w.EdKatBeginn_Kaefignr.SetText("");
                      qtfe::TypeAtKeyboard("501");
                      qtfe::MouseClick(w.BtnAuswahlBis);
                    },
                    "(zu)", 1, department_2 + ", Beginn 501"});
  }
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

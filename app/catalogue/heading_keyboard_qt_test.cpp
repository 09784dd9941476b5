// The catalogue headings window under Qt with real key events: a department's heading (a row
// there is already) and a breed's (a new row), empty and typed, left or saved from in each way a
// user has; then where the focus is, how many messages came and what the headings hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catalogue/catalogue_qt_test_support.h"
#include "app/catalogue/heading_window.h"
#include "app/core/message_box.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class HeadingKeyboardQtTest : public kwtest::TCatalogueQtSuite {};

TEST_F(HeadingKeyboardQtTest, AHeadingIsSavedForTheRowChosen) {
  TFNR box;
  TFKatUeb window(Engine());
  auto& w = window;
  const auto stored = [] {
    std::string s;
    for (const TSqlRow& r :
         Rows("select KUGRUPPE, KUTEXT from KATUEBSCHR where KUABT = '2' order by KUGRUPPE, KURASSE"))
      s += (s.empty() ? "" : " ") + (r[0] == "000" ? std::string("Abteilung") : "Rasse " + r[0]) + ":" + r[1];
    return s;
  };
  // The second department's own row, made when the window is shown; its first breed has none.
  const std::string before = "Abteilung:Volieren";
  enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kClickSave, kAltEnd, kEscape };
  const char* const way_names[] = {"Tab", "Shift+Tab", "Return", "Klick neue Seite", "Klick Speichern", "Alt+E",
                                   "Escape"};
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool breed : {false, true}) {
    for (const std::string& text : {std::string(), std::string("Große Hühner")}) {
      for (int way = 0; way < 7; ++way) {
        const TWay how = static_cast<TWay>(way);
        kwtest::TKeyboardRow row;
        row.name = std::string(breed ? "Rasse (neu)" : "Abteilung") + ", \"" + text + "\", " + way_names[way];
        row.prepare = [] { Run("delete from KATUEBSCHR"); };
        row.act = [&w, breed, text, how] {
          qtfe::MouseClickCell(w.DBGridAbteilung, 1, 1);
          if (breed) qtfe::MouseClickCell(w.DBGridRasse, 1, 1);
          qtfe::MouseClick(w.EdUebschr);
          w.EdUebschr.SetText("");
          qtfe::TypeAtKeyboard(text);
          switch (how) {
            case TWay::kTab: kwtest::Tab(); break;
            case TWay::kShiftTab: kwtest::ShiftTab(); break;
            case TWay::kReturn: kwtest::Return(); break;
            case TWay::kClickElsewhere: qtfe::MouseClick(w.CBSeite); break;
            case TWay::kClickSave: qtfe::MouseClick(w.BtnSpeichern); break;
            case TWay::kAltEnd: qtfe::PressAlt('e'); break;
            case TWay::kEscape: kwtest::Escape(); break;
          }
        };
        row.holds = before;
        switch (how) {
          case TWay::kTab: row.focus = w.CBSpalte.Name(); break;
          case TWay::kShiftTab: row.focus = w.DBGridRasse.Name(); break;
          case TWay::kReturn: row.focus = w.EdUebschr.Name(); break;
          // The box is ticked where it stands, the field keeps the keyboard.
          case TWay::kClickElsewhere: row.focus = w.EdUebschr.Name(); break;
          case TWay::kClickSave:
            // Saved for the row chosen, the window ready for the next choice.
            row.focus = w.BtnSpeichern.Name();
            row.holds = breed ? before + " Rasse 150:" + text : "Abteilung:" + text;
            break;
          case TWay::kAltEnd:
          case TWay::kEscape: row.focus = "(zu)"; break;
        }
        rows.push_back(row);
      }
    }
  }
  // The next breed reached with the arrow key is the one chosen: the heading typed then is saved
  // for it, not for the breed clicked before.
  rows.push_back({"Rasse per Pfeil gewechselt, Klick Speichern", [] { Run("delete from KATUEBSCHR"); },
                  [&w] {
                    qtfe::MouseClickCell(w.DBGridAbteilung, 1, 1);
                    qtfe::MouseClickCell(w.DBGridRasse, 1, 0);
                    qtfe::MouseClick(w.EdUebschr);
                    kwtest::ShiftTab();
                    qtfe::PressArrow(qtfe::TArrow::kDown);
                    qtfe::MouseClick(w.EdUebschr);
                    w.EdUebschr.SetText("");
                    qtfe::TypeAtKeyboard("Neu");
                    qtfe::MouseClick(w.BtnSpeichern);
                  },
                  w.BtnSpeichern.Name(), 0, before + " Rasse 150:Neu"});
  // Nothing chosen: the save says so once and writes nothing.
  rows.push_back({"nichts gewählt, Klick Speichern", [] { Run("delete from KATUEBSCHR"); },
                  [&w] {
                    qtfe::MouseClick(w.EdUebschr);
                    qtfe::TypeAtKeyboard("Tauben");
                    qtfe::MouseClick(w.BtnSpeichern);
                  },
                  w.BtnSpeichern.Name(), 1, before});
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

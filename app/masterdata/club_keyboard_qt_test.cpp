// The club window's keyboard paths under Qt with real key events: the number empty, refused (not
// a number), new and of a club the show holds, and a name, each left or saved from in each way a
// user has; then where the focus is, how many messages came and what the clubs are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masterdata/address_test_support.h"
#include "app/masterdata/club_search.h"
#include "app/masterdata/club_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class ClubKeyboardQtTest : public kwtest::TMasterDataSuite {};

using kwtest::TWay;

TEST_F(ClubKeyboardQtTest, TheNumberAndTheNameLeftOrSavedInEveryWay) {
  kwtest::TMasterDataFolder& data = Data();
  TFVerein window(data.databases);
  TFVerein_Suchen search;
  auto& w = window;
  const auto prepare = [&] {
    data.Execute(kAliasShow, "delete from VEREINE");
    data.Execute(kAliasShow, "insert into VEREINE (VER_NR, VER_NAME) values (3, 'GZV Altdorf')");
  };
  const auto stored = [&] {
    std::string s;
    for (const TSqlRow& row : data.Rows(kAliasShow, "select VER_NR, VER_NAME from VEREINE order by VER_NR"))
      s += "[" + kwtest::JoinCells(row) + "]";
    return s;
  };
  const std::string before = "[3|GZV Altdorf]";
  // The number typed (after "Neu" in the name), and what it is.
  enum class TNumber { kEmpty, kLetters, kNew, kKnown };
  const std::vector<std::pair<std::string, TNumber>> numbers = {
      {"", TNumber::kEmpty}, {"ab", TNumber::kLetters}, {"7", TNumber::kNew}, {"3", TNumber::kKnown}};
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool from_name : {false, true}) {
    for (const auto& [number, kind] : numbers) {
      // From the name only with a number that leaving it has taken already.
      if (from_name && kind != TNumber::kNew && kind != TNumber::kKnown) continue;
      ui::TEdit& field = from_name ? w.Ed_Name : w.Ed_nr;
      ui::TEdit& elsewhere = from_name ? w.Ed_nr : w.Ed_Name;
      for (const TWay how : kwtest::kWays) {
        kwtest::TKeyboardRow row;
        row.name = std::string(from_name ? "Name, Nr \"" : "Nr \"") + number + "\", " + kwtest::WayName(how);
        row.prepare = prepare;
        row.act = [&w, &field, &elsewhere, from_name, number = number, how] {
          qtfe::MouseClick(w.Ed_Name);
          qtfe::TypeAtKeyboard("Neu");
          qtfe::MouseClick(w.Ed_nr);
          w.Ed_nr.SetText("");
          qtfe::TypeAtKeyboard(number);
          if (from_name) {
            // Leaving the number fills in a known club's name, which is typed over.
            qtfe::MouseClick(w.Ed_Name);
            w.Ed_Name.SetText("");
            qtfe::TypeAtKeyboard("Neu");
          }
          kwtest::Leave(how, elsewhere, w.Btn_Speichern);
        };
        const bool letters = kind == TNumber::kLetters;
        // Leaving the number of a known club fills in its name: a save from the number shows it
        // first, a click on "Speichern" (which leaves the number) saves it as it is.
        const bool shows_known = !from_name && kind == TNumber::kKnown;
        const std::string saved = kind == TNumber::kNew ? before + "[7|Neu]"
                                  : from_name           ? "[3|Neu]"
                                                        : before;
        row.holds = before;
        row.messages = 0;
        switch (how) {
          case TWay::kTab: row.focus = letters ? w.Ed_nr.Name() : from_name ? "DBGrid1" : w.Ed_Name.Name(); break;
          // Shift+Tab from the number reaches "Ende", which is never kept from its click: the
          // letters are left for the save to refuse.
          case TWay::kShiftTab: row.focus = from_name ? w.Ed_nr.Name() : w.Btn_Ende.Name(); break;
          case TWay::kClickElsewhere: row.focus = letters ? w.Ed_nr.Name() : elsewhere.Name(); break;
          case TWay::kReturn:
          case TWay::kAltSave:
          case TWay::kClickSave:
            if (kind == TNumber::kEmpty) {
              row.focus = how == TWay::kClickSave ? w.Btn_Speichern.Name() : w.Ed_nr.Name();
              row.messages = 1;
            } else if (letters) {
              row.focus = w.Ed_nr.Name();
            } else if (shows_known && how != TWay::kClickSave) {
              row.focus = w.Ed_nr.Name();
            } else {
              row.focus = w.Ed_nr.Name();
              row.holds = saved;
            }
            break;
          case TWay::kAltCancel: row.focus = w.Ed_nr.Name(); break;
          case TWay::kAltEnd: row.focus = "(zu)"; break;
        }
        // Letters in the number bring the conversion error once, however the number is left
        // or saved from; "Abbruch" and "Ende" go through without it.
        if (letters && how != TWay::kAltCancel && how != TWay::kAltEnd && how != TWay::kShiftTab) row.messages = 1;
        rows.push_back(row);
        // Return held where it saves stores once: no repeat saves the emptied form.
        if (how == TWay::kReturn) rows.push_back(kwtest::HeldReturn(row));
      }
    }
  }
  // Return on a list takes its line as a double click does. The club window's grid fills in the
  // club, whose name is then changed and saved; the search's list (after a search by Return in
  // its field) gives the club it shows at the keyboard.
  rows.push_back({"Tab zur Liste, Return, Name geändert, Alt+S", prepare,
                  [&w] {
                    qtfe::TypeAtKeyboard("\t\t");
                    kwtest::Return();
                    qtfe::MouseClick(w.Ed_Name);
                    w.Ed_Name.SetText("");
                    qtfe::TypeAtKeyboard("GZV Altdorf 1900");
                    qtfe::PressAlt('s');
                  },
                  w.Ed_nr.Name(), 0, "[3|GZV Altdorf 1900]"});
  rows.push_back({"Verein suchen, Pfeil runter in der Liste, Return, Name geändert, Alt+S",
                  [&] {
                    prepare();
                    data.Execute(kAliasShow, "insert into VEREINE (VER_NR, VER_NAME) values (5, 'GZV Bergheim')");
                  },
                  [&w, &search] {
                    qtfe::WhenShown(search, [] {
                      qtfe::TypeAtKeyboard("GZV\r\t\t");
                      qtfe::PressArrow(qtfe::TArrow::kDown);
                      kwtest::Return();
                    });
                    qtfe::PressAlt('v');
                    qtfe::MouseClick(w.Ed_Name);
                    w.Ed_Name.SetText("");
                    qtfe::TypeAtKeyboard("GZV Bergheim 1900");
                    qtfe::PressAlt('s');
                  },
                  w.Ed_nr.Name(), 0, before + "[5|GZV Bergheim 1900]"});
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); }, {&search});
}
#endif

}  // namespace
}  // namespace kw

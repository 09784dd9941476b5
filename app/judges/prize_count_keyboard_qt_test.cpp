// The count dialog of the prize windows under Qt with real key events: the number empty, refused,
// 0 and valid, left or confirmed in each way a user has; then where the focus is, how many
// messages came, and what the dialog gives its caller and shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/judges/prize_dialogs.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
TEST(PrizeCountKeyboardQtTest, TheNumberIsCheckedHoweverTheDialogIsLeft) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // unless the run names another
  TFNR box;
  TFFn fn;
  TFEingaben window;
  auto& w = window;
  // What the caller reads, and what the field shows.
  const auto given = [&w] { return std::to_string(w.FAnzahl) + "|" + w.EdAnzahl.Text(); };
  enum class TWay { kTab, kShiftTab, kReturn, kClickOk, kEscape, kCloseBox, kAgainAfterValid };
  const char* const way_names[] = {"Tab", "Shift+Tab", "Return", "Klick OK", "Escape", "Schließen",
                                   "erst 5 und Tab, dann Return"};
  struct TCase {
    std::string value;
    std::string shown;  // what the field shows once it was left
    std::string says;   // the one message of a refused number (the program's box by its name)
  };
  const std::vector<TCase> cases = {
      {"", "0", "TFNR"},  // "Wert 0 ist nicht erlaubt"
      {"x", "0", "kein gültiger Integerwert"},
      {"0", "0", "TFNR"},
      {"-2", "-2", "TFNR"},
      {"3", "3", ""},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TCase& c : cases) {
    const bool refused = !c.says.empty();
    for (int way = 0; way < 7; ++way) {
      const TWay how = static_cast<TWay>(way);
      kwtest::TKeyboardRow row;
      row.name = "\"" + c.value + "\", " + way_names[way];
      row.act = [&w, c, how] {
        // A valid number confirmed by Tab first, then the number typed anew and confirmed at once.
        if (how == TWay::kAgainAfterValid) {
          w.EdAnzahl.SetText("");
          qtfe::TypeAtKeyboard("5\t");
          qtfe::MouseClick(w.EdAnzahl);
        }
        w.EdAnzahl.SetText("");
        qtfe::TypeAtKeyboard(c.value);
        switch (how) {
          case TWay::kTab: kwtest::Tab(); break;
          case TWay::kShiftTab: kwtest::ShiftTab(); break;
          case TWay::kReturn:
          case TWay::kAgainAfterValid: kwtest::Return(); break;
          case TWay::kClickOk: qtfe::MouseClick(w.BtnOK); break;
          case TWay::kEscape: kwtest::Escape(); break;
          case TWay::kCloseBox: kwtest::CloseBox(w); break;
        }
      };
      row.messages = 0;
      row.holds = "0|" + c.value;
      switch (how) {
        case TWay::kTab:
        case TWay::kShiftTab:
          // Left, the number is checked; the one other control is "OK".
          row.messages = refused ? 1 : 0;
          row.focus = refused ? w.EdAnzahl.Name() : w.BtnOK.Name();
          row.holds = "0|" + c.shown;
          break;
        case TWay::kReturn:
        case TWay::kClickOk:
        case TWay::kAgainAfterValid:
          // "OK" (the default button) checks the number the field shows and gives it.
          row.messages = refused ? 1 : 0;
          row.focus = refused ? w.EdAnzahl.Name() : "(zu)";
          row.holds = (refused ? "0|" : c.value + "|") + c.shown;
          break;
        case TWay::kEscape:
          // Without a cancel button Escape does nothing.
          row.focus = w.EdAnzahl.Name();
          break;
        case TWay::kCloseBox:
          // Closed, the dialog gives nothing, and a refused number says nothing.
          row.focus = "(zu)";
          break;
      }
      row.says = row.messages ? c.says : "";
      rows.push_back(row);
      // Held, Return gives the number once and closes the dialog.
      if (how == TWay::kReturn && !refused) rows.push_back(kwtest::HeldReturn(row));
    }
  }
  kwtest::RunKeyboardTable(window, rows, given, [&w] { kwtest::CloseBox(w); });
}

// The note on a refused 0 is answered only by a key typed in it: Return held down on the field
// opens it once, and its repeats leave it open; Return typed in it then answers it, and the
// field has the focus again.
TEST(PrizeCountKeyboardQtTest, AHeldReturnNeverAnswersTheNoteItOpened) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // unless the run names another
  TFNR box;
  TFFn fn;
  TFEingaben window;
  std::string after_release, focus;
  bool still_open = false;
  {
    kwtest::TKeyboardShowing showing;
    showing.Open(window, [&] {
      window.EdAnzahl.SetText("");
      qtfe::TypeAtKeyboard("0");
      qtfe::HoldAtKeyboard("\r", 5, [&] {
        after_release = box.Showing() ? "offen" : "beantwortet";
        if (box.Showing()) kwtest::Return();
      });
      focus = kwtest::FocusName(window);
      still_open = window.Showing();
      kwtest::CloseBox(window);
    });
  }
  EXPECT_EQ(after_release, "offen");
  EXPECT_EQ(focus, window.EdAnzahl.Name());
  EXPECT_TRUE(still_open);
  EXPECT_EQ(window.FAnzahl, 0);
}
#endif

}  // namespace
}  // namespace kw

// The show's contact window under Qt with real key events: each field, typed with a valid value
// and each rate also with a refused one, left or saved from in each way a user has, with and
// without contact data kept; then where the focus is, how many messages came and what is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/judges/judges_test_support.h"
#include "app/judges/show_contact.h"
#include "app/judges/show_contact_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class ShowContactKeyboardQtTest : public kwtest::TJudgesSuite {};

// Builds the table of rows first and runs it at the end. The 11 text fields have one value and the
// 7 rates two, which makes 25 values; with 7 ways and 2 starting states that is 350 rows. Each row
// states its expected focus, messages and stored cells.
TEST_F(ShowContactKeyboardQtTest, EveryFieldLeftOrSavedInEveryWay) {
  TFNR box;
  TFAusstellung window(Executor());
  auto& w = window;
  // In tab order, which the expected focus after Tab and Shift+Tab is taken from. The columns
  // below and kept_cells follow the same order, so one index serves all three; the rates begin at
  // index 11.
  const std::vector<ui::TEdit*> edits = {&w.EdBewertungstag, &w.EdName,     &w.EdVorname,      &w.EdStrasse,
                                         &w.EdPLZ,           &w.EdOrt,      &w.EdTelefon,      &w.EdFax,
                                         &w.EdHandy,         &w.EdEMail,    &w.EdAbsender,     &w.EdEURPRPKW,
                                         &w.EdEURPRMIF,      &w.EdEURPRTag_voll, &w.EdEURPRTag_halb,
                                         &w.EdEURPRUebNacht, &w.EdEURPRbis80,    &w.EdEURPRab81};
  constexpr const char* kColumns =
      "AUS_BEWERTUNGSTAG, AUS_NAME, AUS_VORNAME, AUS_STRASSE, AUS_PLZ, AUS_ORT, AUS_TELEFON, AUS_FAX, AUS_HANDY, "
      "AUS_EMAIL, AUS_ABSENDER, AUS_EURPRPKW, AUS_EURPRMIF, AUS_EURPRTAGVOLL, AUS_EURPRTAGHALB, AUS_EURPRUEBNACHT, "
      "AUS_EURPRBIS80, AUS_EURPRAB81";
  // Returns an empty string when the table has no row, which is what a row starting without
  // contact data expects if nothing was saved.
  const auto stored = [kColumns] {
    std::string s;
    for (const TSqlRow& r : Rows(std::string("select ") + kColumns + " from AUSSTELLUNG"))
      s += "[" + kwtest::JoinCells(r) + "]";
    return s;
  };
  // The contact kept before a row, and as the window shows it.
  const std::vector<std::string> kept_cells = {"Sa", "Alt", "Anna", "Weg 1", "11111", "Altdorf", "1", "2", "3",
                                               "a@b.de", "AL", "0,3", "0,1", "20", "10", "40", "30", "0,5"};
  // Kept as the program keeps it.
  const auto prepare = [this](bool kept) {
    // The outer call fixes the starting state, and the function it returns runs later, before its
    // row. It deletes first, so that no row sees what an earlier one stored.
    return [this, kept] {
      Run("delete from AUSSTELLUNG");
      if (!kept) return;
      TShowContact c;
      c.judging_days = "Sa", c.surname = "Alt", c.first_name = "Anna", c.street = "Weg 1", c.postcode = "11111";
      c.town = "Altdorf", c.telephone = "1", c.fax = "2", c.mobile = "3", c.email = "a@b.de", c.sender = "AL";
      // In the order of TShowContact::rates, where the night rate of 40 stands last; in kept_cells
      // it comes before the 30 and the 0,5, as in the window.
      c.rates = ParseRates({"0,3", "0,1", "20", "10", "30", "0,5", "40"});
      TShowContactStore(Executor()).Save(c);
    };
  };
  const auto saved = [](const std::vector<std::string>& cells) { return "[" + kwtest::JoinCells(cells) + "]"; };
  // The values index way_names and are produced by the loop from 0 to 6, so a new way needs an
  // entry in both and a higher loop limit.
  enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kAltSave, kClickSave, kAltEnd };
  const char* const way_names[] = {"Tab", "Shift+Tab", "Return", "Klick woanders", "Alt+S", "Klick Speichern",
                                   "Alt+E"};
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool kept : {false, true}) {
    for (std::size_t f = 0; f < edits.size(); ++f) {
      ui::TEdit& edit = *edits[f];
      const bool rate = f >= 11;
      // Has to be a different field from the one under test, or the click would not leave it.
      ui::TEdit& elsewhere = &edit == &w.EdName ? w.EdOrt : w.EdName;
      std::vector<std::pair<std::string, bool>> values = {{rate ? "1,5" : "Neu", false}};
      // Only the rates get a refused value, since they alone are read as numbers.
      if (rate) values.push_back({"x", true});
      for (const auto& [value, refused] : values) {
        for (int way = 0; way < 7; ++way) {
          const TWay how = static_cast<TWay>(way);
          kwtest::TKeyboardRow row;
          row.name = std::string(kept ? "gespeichert, " : "neu, ") + edit.Name() + " \"" + value + "\", " +
                     way_names[way];
          row.prepare = prepare(kept);
          // Runs after the loops have ended, so value and how are copied. The references lead to
          // controls of the window, which outlives the table.
          row.act = [&w, &edit, &elsewhere, value = value, how] {
            qtfe::MouseClick(edit);
            // Empties the field so that the typed text replaces a kept value and isn't added to
            // it.
            edit.SetText("");
            qtfe::TypeAtKeyboard(value);
            switch (how) {
              case TWay::kTab: kwtest::Tab(); break;
              case TWay::kShiftTab: kwtest::ShiftTab(); break;
              case TWay::kReturn: kwtest::Return(); break;
              case TWay::kClickElsewhere: qtfe::MouseClick(elsewhere); break;
              case TWay::kAltSave: qtfe::PressAlt('s'); break;
              case TWay::kClickSave: qtfe::MouseClick(w.BtnSpeichern); break;
              case TWay::kAltEnd: qtfe::PressAlt('e'); break;
            }
          };
          // The cells expected after a save. Without kept data the untouched texts are empty and
          // the untouched rates "0", because an empty rate is stored as zero.
          std::vector<std::string> shown =
              kept ? kept_cells
                   : std::vector<std::string>{"", "", "", "", "", "", "", "", "", "", "", "0", "0", "0", "0", "0", "0", "0"};
          shown[f] = value;
          // What is stored if the row doesn't save: the kept contact or no row at all.
          const std::string before = kept ? saved(kept_cells) : "";
          const bool saves = how == TWay::kReturn || how == TWay::kAltSave || how == TWay::kClickSave;
          // For a new contact with "1,5" in the first rate, Alt+S stores eleven empty texts, "1,5"
          // and six zeros; Tab stores nothing.
          row.holds = saves && !refused ? saved(shown) : before;
          // A rate is checked only when saving: leaving the field with "x" brings no message.
          row.messages = saves && refused ? 1 : 0;
          switch (how) {
            // Past the last rate comes the letterhead memo.
            case TWay::kTab: row.focus = f + 1 < edits.size() ? edits[f + 1]->Name() : w.MBriefkopf.Name(); break;
            // Going back from the first field wraps round to the last button.
            case TWay::kShiftTab: row.focus = f > 0 ? edits[f - 1]->Name() : w.BtnEnde.Name(); break;
            case TWay::kClickElsewhere: row.focus = elsewhere.Name(); break;
            // The mouse click moves the focus to the button, while Return and Alt+S leave it in
            // the field, whether the value is saved or refused.
            case TWay::kClickSave: row.focus = w.BtnSpeichern.Name(); break;
            case TWay::kReturn:
            case TWay::kAltSave: row.focus = edit.Name(); break;
            case TWay::kAltEnd: row.focus = "(zu)"; break;
          }
          rows.push_back(row);
        }
      }
    }
  }
  // The function passed last closes the window with Alt+E.
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

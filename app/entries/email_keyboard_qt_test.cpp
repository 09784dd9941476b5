// The e-mail window under Qt with real key events: the subject and the message, each emptied or
// typed anew, with a subject and message kept from before and without one, left or saved from in
// each way a user has; then where the focus is, how many messages came and what is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/entries/email_window.h"
#include "app/entries/entries_test_support.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class EMailKeyboardQtTest : public kwtest::TEntriesSuite {};

TEST_F(EMailKeyboardQtTest, AnEmptySubjectOrMessageIsNeverKept) {
  TFNR box;
  TFEMailErzeugen window(Executor());
  auto& w = window;
  const auto stored = [] {
    std::string s;
    for (const TSqlRow& r : Rows("select EML_BETREFF, EML_NACHRICHT from EMAIL")) s += "[" + kwtest::JoinCells(r) + "]";
    return s;
  };
  enum class TWay { kTab, kShiftTab, kClickElsewhere, kClickSave, kClickNotSend, kAltEnd };
  const char* const way_names[] = {"Tab", "Shift+Tab", "Klick woanders", "Klick speichern", "Klick nicht Senden",
                                   "Alt+E"};
  struct TField {
    ui::TCustomEdit& edit;
    ui::TControl& next;
    ui::TControl& elsewhere;
    std::vector<std::string> values;
  };
  const std::vector<TField> fields = {
      {w.EdBetreff, w.MMailtext, w.MMailtext, {"", "Neuer Betreff"}},
      {w.MMailtext, w.MAnhang, w.EdBetreff, {"", "Hallo"}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool kept : {false, true}) {
    for (const TField& field : fields) {
      for (const std::string& value : field.values) {
        for (int way = 0; way < 6; ++way) {
          const TWay how = static_cast<TWay>(way);
          const bool subject = &field.edit == &w.EdBetreff;
          kwtest::TKeyboardRow row;
          row.name = std::string(kept ? "gespeichert, " : "neu, ") + field.edit.Name() + " \"" + value + "\", " +
                     way_names[way];
          row.prepare = [&w, kept] {
            // Each row as at the window's first opening: its own subject until one is kept.
            w.EdBetreff.SetText("Meldebstätigung / Korrekturbogen");
            Run("delete from EMAIL", kAliasAddresses);
            Run("insert into EMAIL (EML_SMTPSERVER, EML_SENDER, EML_PORT_SEND) values ('127.0.0.1', "
                "'al@example.org', 25)",
                kAliasAddresses);
            Run("delete from EMAIL");
            if (kept) Run("insert into EMAIL (EML_BETREFF, EML_NACHRICHT) values ('Alt', 'Text')");
          };
          row.act = [&w, &field, value, how] {
            qtfe::MouseClick(field.edit);
            field.edit.SetText("");
            qtfe::TypeAtKeyboard(value);
            switch (how) {
              case TWay::kTab: kwtest::Tab(); break;
              case TWay::kShiftTab: kwtest::ShiftTab(); break;
              case TWay::kClickElsewhere: qtfe::MouseClick(field.elsewhere); break;
              case TWay::kClickSave: qtfe::MouseClick(w.BtnBetreff); break;
              case TWay::kClickNotSend: qtfe::MouseClick(w.BtnEMailNichtSenden); break;
              case TWay::kAltEnd: qtfe::PressAlt('e'); break;
            }
          };
          const std::string before = kept ? "[Alt|Text]" : "";
          // The subject and message the window shows: kept ones, or its own.
          const std::string shown_subject = kept ? "Alt" : "Meldebstätigung / Korrekturbogen";
          const std::string shown_text = kept ? "Text"
                                              : "Bitte prüfen Sie diese Meldebestätigung.\r\nWenn die Daten korrekt "
                                                "sind, bitte nicht antworten.\r\nMit freundlichen Grüßen\r\nIhre "
                                                "AL\r\n";
          row.holds = before;
          row.messages = 0;
          switch (how) {
            case TWay::kTab: row.focus = field.next.Name(); break;
            case TWay::kShiftTab: row.focus = subject ? w.BtnEnde.Name() : w.EdBetreff.Name(); break;
            case TWay::kClickElsewhere: row.focus = field.elsewhere.Name(); break;
            case TWay::kClickSave:
              if (value.empty()) {
                // Refused once; the keyboard goes back to the empty field.
                row.messages = 1;
                row.focus = field.edit.Name();
              } else {
                row.focus = w.BtnBetreff.Name();
                row.holds = "[" + (subject ? value : shown_subject) + "|" + (subject ? shown_text : value) + "]";
              }
              break;
            case TWay::kClickNotSend:
            case TWay::kAltEnd: row.focus = "(zu)"; break;
          }
          rows.push_back(row);
        }
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

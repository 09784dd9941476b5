// The judges' register under Qt with real key events: every field, left or saved from in each way
// a user has, with an empty, a refused and a valid value, for a new judge and for one loaded
// through the search; then where the focus is, how many messages came and what the register holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/judges/judge_search.h"
#include "app/judges/judges_test_support.h"
#include "app/judges/register_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class RegisterKeyboardQtTest : public kwtest::TJudgesSuite {};

constexpr const char* kColumns =
    "PRR_ANREDE, PRR_NAME, PRR_VORNAME, PRR_STRASSE, PRR_PLZ, PRR_ORT, PRR_PV, PRR_TELEFON, PRR_FAX, PRR_HANDY, "
    "PRR_EMAIL, PRR_HTTPWWW, PRR_BANKNAME, PRR_IBAN, PRR_BIC, PRR_GRUPPEN";

using kwtest::TWay;

TEST_F(RegisterKeyboardQtTest, EveryFieldLeftOrSavedInEveryWay) {
  TFNR box;
  TFStamm_PRR window(Executor());
  TFStamm_PRRSuchen search(Executor());
  auto& w = window;
  ASSERT_GT(w.CBPV.Items().Count(), 0);
  const std::string association = w.CBPV.Items()[0];
  // The judge the register holds before each row, found by the search for "Alt".
  const std::vector<std::string> known = {"Herr", "Alt",  "Anna", "Weg 1", "11111", "Altdorf", association, "0111",
                                          "0112", "0113", "a@example.org", "www.alt.de", "Altbank",
                                          "DE02120300000000202051", "ALTBIC", "1,2"};
  // The fields in tab order, each with the values a row types into it.
  struct TField {
    ui::TCustomEdit& edit;
    int column;  // in `known`
    std::vector<std::pair<std::string, bool>> values;  // text, refused
  };
  const std::vector<TField> fields = {
      {w.EdAnrede, 0, {{"Frau", false}}},
      {w.EdName, 1, {{"", true}, {"Neuer", false}}},
      {w.EdVorname, 2, {{"Nora", false}}},
      {w.EdStrasse, 3, {{"Ring 2", false}}},
      {w.EdPLZ, 4, {{"", false}, {"54321", false}}},
      {w.EdOrt, 5, {{"Trier", false}}},
      {w.CBPV, 6, {{"x", true}}},
      {w.EdTelefon, 7, {{"0651 1", false}}},
      {w.EdFax, 8, {{"0651 2", false}}},
      {w.EdHandy, 9, {{"0170 3", false}}},
      {w.EdEMail, 10, {{"n@example.org", false}}},
      {w.EdHTTPWWW, 11, {{"www.neu.de", false}}},
      {w.EdBankname, 12, {{"Neubank", false}}},
      {w.EdIBAN, 13, {{"DE89370400440532013000", false}}},
      {w.EdBIC, 14, {{"NEUBIC", false}}},
      {w.EdGruppen, 15, {{"3", false}}},
  };
  const auto name_at = [&](int i) -> std::string {
    if (i < 0) return w.BtnEnde.Name();
    if (i >= static_cast<int>(fields.size())) return w.MSR.Name();
    return fields[i].edit.Name();
  };
  const auto prepare = [&] {
    Run("delete from PREISRICHTER", kAliasJudges);
    std::string values;
    for (const std::string& v : known) values += (values.empty() ? "'" : ", '") + v + "'";
    Run(std::string("insert into PREISRICHTER (PRR_ID, PRR_LVNR, ") + kColumns + ") values (1, 0, " + values + ")",
        kAliasJudges);
  };
  const auto stored = [&] {
    std::string s;
    for (const TSqlRow& row : Rows(std::string("select ") + kColumns + " from PREISRICHTER order by PRR_ID", kAliasJudges))
      s += "[" + kwtest::JoinCells(row) + "]";
    return s;
  };
  const std::string before = "[" + kwtest::JoinCells(known) + "]";

  std::vector<kwtest::TKeyboardRow> rows;
  for (bool loaded : {false, true}) {
    for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
      ui::TCustomEdit& edit = fields[f].edit;
      ui::TCustomEdit& elsewhere = &edit == &w.EdTelefon ? static_cast<ui::TCustomEdit&>(w.EdOrt) : w.EdTelefon;
      for (const auto& [value, refused] : fields[f].values) {
        for (const TWay how : kwtest::kWays) {
          kwtest::TKeyboardRow row;
          row.name = std::string(loaded ? "geladen, " : "neu, ") + edit.Name() + " \"" + value + "\", " + kwtest::WayName(how);
          row.prepare = prepare;
          row.act = [&w, &search, &edit, &elsewhere, association, loaded, value = value, how] {
            if (loaded) {
              // The judge is looked up as a user does: "Preisrichter suchen", a part of the
              // name, "Suchen" and Return on "OK".
              qtfe::WhenShown(search, [&search] {
                qtfe::TypeAtKeyboard("Alt");
                qtfe::MouseClick(search.BtnPRSuchen);
                qtfe::TypeAtKeyboard("\r");
              });
              qtfe::PressAlt('p');
            } else {
              qtfe::TypeAtKeyboard("Neumann\tNina");
              w.CBPV.SetItemIndex(0);
            }
            qtfe::MouseClick(edit);
            edit.SetText("");
            qtfe::TypeAtKeyboard(value);
            kwtest::Leave(how, elsewhere, w.BtnSpeichern);
          };
          std::vector<std::string> judge =
              loaded ? known : std::vector<std::string>{"", "Neumann", "Nina", "", "", "", association, "", "", "", "", "", "", "", "", ""};
          // A letter typed into the association's list empties it.
          judge[fields[f].column] = &edit == &w.CBPV ? "" : value;
          const bool cbpv = &edit == &w.CBPV;
          const int typed_refusals = cbpv ? 1 : 0;
          const std::string saved = loaded ? "[" + kwtest::JoinCells(judge) + "]" : before + "[" + kwtest::JoinCells(judge) + "]";
          row.holds = before;
          row.messages = typed_refusals;
          switch (how) {
            case TWay::kTab: row.focus = name_at(f + 1); break;
            case TWay::kShiftTab: row.focus = name_at(f - 1); break;
            case TWay::kClickElsewhere: row.focus = elsewhere.Name(); break;
            case TWay::kReturn:
            case TWay::kAltSave:
            case TWay::kClickSave:
              if (judge[1].empty()) {
                row.focus = w.EdName.Name();
                ++row.messages;
              } else if (judge[6].empty()) {
                row.focus = w.CBPV.Name();
                ++row.messages;
              } else {
                row.focus = w.EdName.Name();
                row.holds = saved;
              }
              break;
            case TWay::kAltCancel: row.focus = w.EdName.Name(); break;
            case TWay::kAltEnd: row.focus = "(zu)"; break;
          }
          rows.push_back(row);
          // Return held where it saves stores once: no repeat saves the emptied form.
          if (how == TWay::kReturn) rows.push_back(kwtest::HeldReturn(row));
        }
      }
    }
  }
  // A postcode and a town typed in one go: the letter after the full postcode is the town's.
  rows.push_back({"neu, \"12345Bonn\", Alt+S", prepare,
                  [&w] {
                    qtfe::TypeAtKeyboard("Neumann\tNina");
                    w.CBPV.SetItemIndex(0);
                    qtfe::MouseClick(w.EdPLZ);
                    qtfe::TypeAtKeyboard("12345B");
                    EXPECT_EQ(qtfe::WidgetText(w.EdOrt), "B");
                    qtfe::TypeAtKeyboard("onn");
                    qtfe::PressAlt('s');
                  },
                  w.EdName.Name(), 0,
                  before + "[|Neumann|Nina||12345|Bonn|" + association + "|||||||||]"});
  // The judge found is chosen in the search's list at the keyboard: Return there takes the line,
  // as a double click does.
  {
    std::vector<std::string> judge = known;
    judge[5] = "Trier";
    rows.push_back({"geladen mit Return in der Liste, Ort \"Trier\", Alt+S", prepare,
                    [&w, &search] {
                      qtfe::WhenShown(search, [&search] {
                        qtfe::TypeAtKeyboard("Alt");
                        qtfe::MouseClick(search.BtnPRSuchen);
                        kwtest::ShiftTab();
                        kwtest::Return();
                      });
                      qtfe::PressAlt('p');
                      qtfe::MouseClick(w.EdOrt);
                      w.EdOrt.SetText("");
                      qtfe::TypeAtKeyboard("Trier");
                      qtfe::PressAlt('s');
                    },
                    w.EdName.Name(), 0, "[" + kwtest::JoinCells(judge) + "]"});
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::PressAlt('e'); }, {&search});
}
#endif

}  // namespace
}  // namespace kw

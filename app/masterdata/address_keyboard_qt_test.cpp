// The address window's keyboard paths under Qt with real key events: every field, left or saved
// from in each way a user has, with an empty, a refused and a valid value, in a new and in a
// loaded address; then where the focus is, how many messages came and what the book holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masterdata/address_test_support.h"
#include "app/masterdata/address_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class AddressKeyboardQtTest : public kwtest::TMasterDataSuite {};

constexpr const char* kColumns = "NAME, VORNAME, STRASSE, PLZ, ORT, TELEFON, EMAIL, BANKNAME, IBAN, REGVETNR";
// The address the book holds before each row: typing its name loads it.
const std::vector<std::string> kKnown = {"Alt", "Anna", "Weg 1", "11111", "Altdorf", "0111", "a@example.org",
                                         "Altbank", "DE02120300000000202051", "RV-1"};

using kwtest::TWay;

TEST_F(AddressKeyboardQtTest, EveryFieldLeftOrSavedInEveryWay) {
  kwtest::TMasterDataFolder& data = Data();
  TFAdresse window(data.databases);
  auto& w = window;
  // The fields in tab order ("Land" is passed by), each with the values a row types into it.
  struct TField {
    ui::TEdit& edit;
    std::vector<std::pair<std::string, bool>> values;  // text, refused
  };
  const std::vector<TField> fields = {
      {w.EdName, {{"", false}, {"Neuer", false}}},
      {w.EdVorname, {{"Nora", false}}},
      {w.EdStrasse, {{"Ring 2", false}}},
      {w.EdPLZ, {{"", false}, {"1234", true}, {"54321", false}}},
      {w.EdOrt, {{"Trier", false}}},
      {w.EdTelefon, {{"0651 1", false}}},
      {w.EdEMail, {{"n@example.org", false}}},
      {w.EdBankname, {{"Neubank", false}}},
      {w.EdIBAN, {{"DE89370400440532013000", false}}},
      {w.EdRegVetNr, {{"RV-2", false}}},
  };
  const auto name_at = [&](int i) -> std::string {
    if (i < 0) return w.BtnEnde.Name();
    if (i >= static_cast<int>(fields.size())) return w.BtnSuchen.Name();
    return fields[i].edit.Name();
  };
  const auto prepare = [&] {
    data.Execute(kAliasAddresses, "delete from ADRESSE");
    std::string values;
    for (const std::string& v : kKnown) values += (values.empty() ? "'" : ", '") + v + "'";
    data.Execute(kAliasAddresses, std::string("insert into ADRESSE (ID, ") + kColumns + ") values (1, " + values + ")");
  };
  const auto stored = [&] {
    std::string s;
    for (const TSqlRow& row : data.Rows(kAliasAddresses, std::string("select ") + kColumns + " from ADRESSE order by ID"))
      s += "[" + kwtest::JoinCells(row) + "]";
    return s;
  };

  std::vector<kwtest::TKeyboardRow> rows;
  for (bool loaded : {false, true}) {
    for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
      ui::TEdit& edit = fields[f].edit;
      ui::TEdit& elsewhere = &edit == &w.EdTelefon ? w.EdOrt : w.EdTelefon;
      for (const auto& [value, refused] : fields[f].values) {
        for (const TWay how : kwtest::kWays) {
          kwtest::TKeyboardRow row;
          row.name = std::string(loaded ? "geladen, " : "neu, ") + edit.Name() + " \"" + value + "\", " + kwtest::WayName(how);
          row.prepare = prepare;
          row.act = [&w, &edit, &elsewhere, loaded, value = value, how] {
            // A loaded address: its name typed, leaving "Vorname" loads it. A new one: a name the
            // book does not hold.
            qtfe::TypeAtKeyboard(loaded ? "Alt\tAnna\t" : "Neumann\tNina\t");
            qtfe::MouseClick(edit);
            edit.SetText("");
            qtfe::TypeAtKeyboard(value);
            kwtest::Leave(how, elsewhere, w.BtnSpeichern);
          };
          // What the window's rules make of it.
          std::vector<std::string> address = loaded ? kKnown : std::vector<std::string>{"Neumann", "Nina", "", "", "", "", "", "", "", ""};
          address[f] = value;
          const std::string before = "[" + kwtest::JoinCells(kKnown) + "]";
          const std::string saved = loaded ? "[" + kwtest::JoinCells(address) + "]" : before + "[" + kwtest::JoinCells(address) + "]";
          // Leaving "Vorname" of a new address for a field goes on to the street.
          const bool to_street = !loaded && &edit == &w.EdVorname;
          row.messages = 0;
          row.holds = before;
          switch (how) {
            case TWay::kTab:
              row.focus = refused ? edit.Name() : name_at(f + 1);
              row.messages = refused;
              break;
            case TWay::kShiftTab:
              row.focus = refused ? edit.Name() : to_street ? w.EdStrasse.Name() : name_at(f - 1);
              row.messages = refused;
              break;
            case TWay::kClickElsewhere:
              row.focus = refused ? edit.Name() : to_street ? w.EdStrasse.Name() : elsewhere.Name();
              row.messages = refused;
              break;
            case TWay::kReturn:
            case TWay::kAltSave:
            case TWay::kClickSave:
              row.focus = refused ? edit.Name() : w.EdName.Name();
              row.messages = refused;
              if (!refused) row.holds = saved;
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
  rows.push_back({"neu, \"12345\" dann \"B\"", prepare,
                  [&w] {
                    qtfe::TypeAtKeyboard("Neumann\tNina\t");
                    qtfe::MouseClick(w.EdPLZ);
                    qtfe::TypeAtKeyboard("12345B");
                    EXPECT_EQ(w.EdOrt.Text(), "B");
                    EXPECT_EQ(qtfe::WidgetText(w.EdOrt), "B");
                  },
                  w.EdOrt.Name(), 0, "[" + kwtest::JoinCells(kKnown) + "]"});
  rows.push_back({"neu, \"55284Altenbach\", Alt+S", prepare,
                  [&w] {
                    qtfe::TypeAtKeyboard("Neumann\tNina\t");
                    qtfe::MouseClick(w.EdPLZ);
                    qtfe::TypeAtKeyboard("55284Altenbach");
                    qtfe::PressAlt('s');
                  },
                  w.EdName.Name(), 0, "[" + kwtest::JoinCells(kKnown) + "][Neumann|Nina||55284|Altenbach|||||]"});
  rows.push_back({"geladen, PLZ geleert, \"35390Giessen\", Return", prepare,
                  [&w] {
                    qtfe::TypeAtKeyboard("Alt\tAnna\t");
                    qtfe::MouseClick(w.EdPLZ);
                    w.EdPLZ.SetText("");
                    qtfe::TypeAtKeyboard("35390Giessen\r");
                  },
                  w.EdName.Name(), 0,
                  "[Alt|Anna|Weg 1|35390|Giessen|0111|a@example.org|Altbank|DE02120300000000202051|RV-1]"});
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

// The country window's keyboard paths under Qt with real key events: both fields, left or saved
// from in each way a user has, with an empty, a refused and a valid value, for a new country and
// for one clicked in the grid; then where the focus is, how many messages came and what the
// countries are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/masterdata/address_test_support.h"
#include "app/masterdata/country_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class CountryKeyboardQtTest : public kwtest::TMasterDataSuite {};

using kwtest::TWay;

// The countries before each row, by code.
const std::vector<std::pair<std::string, std::string>> kCountries = {
    {"A", "ÖSTERREICH"}, {"CH", "SCHWEIZ"}, {"D", "DEUTSCHLAND"}};

std::string Listed(std::vector<std::pair<std::string, std::string>> countries) {
  std::sort(countries.begin(), countries.end());
  std::string s;
  for (const auto& [code, name] : countries) s += "[" + code + "|" + name + "]";
  return s;
}

TEST_F(CountryKeyboardQtTest, EveryFieldLeftOrSavedInEveryWay) {
  kwtest::TMasterDataFolder& data = Data();
  TFNR box;
  TFStamm_Laender window(data.databases);
  auto& w = window;
  // The fields in tab order, each with the values a row types into it: a code that is there
  // already and an empty one are refused, each with one message.
  struct TField {
    ui::TEdit& edit;
    std::vector<std::string> values;
  };
  const std::vector<TField> fields = {{w.EdLanKurz, {"", "D", "f"}}, {w.EdLanName, {"", "frankreich"}}};
  const auto prepare = [&] {
    data.Execute(kAliasAddresses, "delete from LAND");
    for (const auto& [code, name] : kCountries)
      data.Execute(kAliasAddresses, "insert into LAND (LAN_KUERZEL, LAN_NAME) values ('" + code + "', '" + name + "')");
  };
  const auto stored = [&] {
    std::string s;
    for (const TSqlRow& row : data.Rows(kAliasAddresses, "select LAN_KUERZEL, LAN_NAME from LAND order by LAN_KUERZEL"))
      s += "[" + kwtest::JoinCells(row) + "]";
    return s;
  };
  const std::string before = Listed(kCountries);
  const auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };

  std::vector<kwtest::TKeyboardRow> rows;
  for (bool loaded : {false, true}) {
    for (std::size_t f = 0; f < fields.size(); ++f) {
      ui::TEdit& edit = fields[f].edit;
      ui::TEdit& elsewhere = f == 0 ? w.EdLanName : w.EdLanKurz;
      for (const std::string& value : fields[f].values) {
        for (const TWay how : kwtest::kWays) {
          kwtest::TKeyboardRow row;
          row.name = std::string(loaded ? "geklickt, " : "neu, ") + edit.Name() + " \"" + value + "\", " +
                     kwtest::WayName(how);
          row.prepare = prepare;
          row.act = [&w, &edit, &elsewhere, loaded, value, how] {
            if (loaded) {
              // "ÖSTERREICH" is the grid's first row: it is ordered by name.
              ASSERT_TRUE(qtfe::MouseClickCell(w.DBGrid1, 1, 1));
              ASSERT_EQ(w.LoadedCode(), "A");
            } else {
              qtfe::MouseClick(w.EdLanKurz);
              qtfe::TypeAtKeyboard("i\titalien");
            }
            qtfe::MouseClick(edit);
            edit.SetText("");
            qtfe::TypeAtKeyboard(value);
            kwtest::Leave(how, elsewhere, w.BtnSpeichern);
          };
          std::pair<std::string, std::string> country = loaded ? kCountries[0] : std::pair{"I", "ITALIEN"};
          (f == 0 ? country.first : country.second) = upper(value);
          // A code typed over the clicked country's is a new country; the clicked one stays.
          auto after = kCountries;
          if (loaded && country.first == "A")
            after[0] = country;
          else
            after.push_back(country);
          const bool taken = country.first == "D";
          row.holds = before;
          switch (how) {
            case TWay::kTab: row.focus = f == 0 ? w.EdLanName.Name() : w.BtnSpeichern.Name(); break;
            case TWay::kShiftTab: row.focus = f == 0 ? w.DBGrid1.Name() : w.EdLanKurz.Name(); break;
            case TWay::kClickElsewhere: row.focus = elsewhere.Name(); break;
            case TWay::kReturn:
            case TWay::kAltSave:
            case TWay::kClickSave:
              if (country.first.empty()) {
                row.focus = w.EdLanKurz.Name();
                row.messages = 1;
              } else if (taken) {
                row.focus = edit.Name();
                row.messages = 1;
                row.says = "Länder-Kürzel D schon vergeben";
              } else {
                row.focus = w.EdLanKurz.Name();
                row.holds = Listed(after);
              }
              break;
            case TWay::kAltCancel: row.focus = edit.Name(); break;
            case TWay::kAltEnd: row.focus = "(zu)"; break;
          }
          rows.push_back(row);
          // Return held where it saves stores once: no repeat saves the emptied form.
          if (how == TWay::kReturn) rows.push_back(kwtest::HeldReturn(row));
        }
      }
    }
  }
  // Escape leaves nothing and stores nothing: the window has no cancel key.
  for (ui::TEdit* edit : {&w.EdLanKurz, &w.EdLanName})
    rows.push_back({std::string("neu, ") + edit->Name() + ", Esc", prepare,
                    [&w, edit] {
                      qtfe::MouseClick(w.EdLanKurz);
                      qtfe::TypeAtKeyboard("i\titalien");
                      qtfe::MouseClick(*edit);
                      kwtest::Escape();
                    },
                    edit->Name(), 0, before});
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

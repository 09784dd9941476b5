// The e-mail settings window's keyboard paths under Qt with real key events: every field, left or
// saved from in each way a user has, with an empty, a refused and a valid value, with settings
// stored before and without; then where the focus is, how many messages came and what is stored.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/masterdata/address_test_support.h"
#include "app/masterdata/email_settings.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class EmailSettingsKeyboardQtTest : public kwtest::TMasterDataSuite {};

using kwtest::TWay;

// The ways a field of this window is left or saved from: it has one button, "Speichern und
// Beenden", and is closed without saving by its close box (no way: nullopt).
const std::pair<const char*, std::optional<TWay>> kExits[] = {
    {"Tab", TWay::kTab},         {"Shift+Tab", TWay::kShiftTab},         {"Return", TWay::kReturn},
    {"Klick woanders", TWay::kClickElsewhere}, {"Klick Speichern", TWay::kClickSave}, {"Schließfeld", std::nullopt}};

// The settings stored before a row: server, sender, port.
const std::vector<std::string> kKnown = {"smtp.alt.de", "alt@example.org", "587"};

TEST_F(EmailSettingsKeyboardQtTest, EveryFieldLeftOrSavedInEveryWay) {
  kwtest::TMasterDataFolder& data = Data();
  TFStamm_EMail window(data.databases);
  auto& w = window;
  // The fields in tab order, each with the values a row types into it.
  struct TField {
    ui::TCustomEdit& edit;
    std::vector<std::pair<std::string, bool>> values;  // text, refused
  };
  const std::vector<TField> fields = {
      {w.CBSMTPServer, {{"", false}, {"smtp.neu.de", false}}},
      {w.EdSender, {{"neu@example.org", false}}},
      {w.EdPasswort, {{"geheim", false}}},
      {w.EdPort, {{"", true}, {"4x5", true}, {"465", false}}},
  };
  const auto name_at = [&](int i) -> std::string {
    const int n = static_cast<int>(fields.size());
    if (i < 0) return w.BtnSpeichern.Name();
    if (i > n) return fields[0].edit.Name();
    return i == n ? w.BtnSpeichern.Name() : fields[i].edit.Name();
  };
  const auto prepare_with = [&](bool stored_before) {
    return [&data, stored_before] {
      data.Execute(kAliasAddresses, "delete from EMAIL");
      if (stored_before)
        data.Execute(kAliasAddresses, "insert into EMAIL (EML_SMTPSERVER, EML_SENDER, EML_PORT_SEND) values ('" +
                                          kKnown[0] + "', '" + kKnown[1] + "', '" + kKnown[2] + "')");
    };
  };
  const auto stored = [&] {
    std::string s;
    for (const TSqlRow& row :
         data.Rows(kAliasAddresses, "select EML_SMTPSERVER, EML_SENDER, EML_PORT_SEND from EMAIL"))
      s += "[" + kwtest::JoinCells(row) + "]";
    return s;
  };

  std::vector<kwtest::TKeyboardRow> rows;
  for (bool stored_before : {false, true}) {
    for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
      ui::TCustomEdit& edit = fields[f].edit;
      ui::TCustomEdit& elsewhere = &edit == &w.EdSender ? static_cast<ui::TCustomEdit&>(w.EdPort) : w.EdSender;
      for (const auto& [value, refused] : fields[f].values) {
        for (const auto& [way_name, how] : kExits) {
          kwtest::TKeyboardRow row;
          row.name = std::string(stored_before ? "gespeichert, " : "neu, ") + edit.Name() + " \"" + value + "\", " +
                     way_name;
          row.prepare = prepare_with(stored_before);
          row.act = [&w, &edit, &elsewhere, value = value, how = how] {
            qtfe::MouseClick(edit);
            edit.SetText("");
            qtfe::TypeAtKeyboard(value);
            if (how)
              kwtest::Leave(*how, elsewhere, w.BtnSpeichern);
            else
              kwtest::CloseBox(w);
          };
          std::vector<std::string> settings = stored_before ? kKnown : std::vector<std::string>{"", "", "0"};
          if (&edit != &w.EdPasswort) settings[&edit == &w.EdPort ? 2 : f] = value;
          const std::string before = stored_before ? "[" + kwtest::JoinCells(kKnown) + "]" : "";
          row.holds = before;
          switch (how.value_or(TWay::kAltEnd)) {
            case TWay::kTab: row.focus = name_at(f + 1); break;
            case TWay::kShiftTab: row.focus = name_at(f - 1); break;
            case TWay::kClickElsewhere: row.focus = elsewhere.Name(); break;
            case TWay::kReturn: row.focus = edit.Name(); break;
            case TWay::kClickSave:
              if (refused) {
                row.focus = w.EdPort.Name();
                row.messages = 1;
              } else {
                row.focus = "(zu)";
                row.holds = "[" + kwtest::JoinCells(settings) + "]";
              }
              break;
            default: row.focus = "(zu)"; break;  // the close box
          }
          rows.push_back(row);
        }
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { kwtest::CloseBox(w); });
}
#endif

}  // namespace
}  // namespace kw

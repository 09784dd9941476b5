// The master-data menu under Qt with real key events: the breed directory's group range and its
// choice "nur Rasse", each empty, refused and valid, left in each way a user has or printed from;
// then where the focus is, how many messages came and what the directory was given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masterdata/breed_directory.h"
#include "app/masterdata/master_data_menu.h"
#include "app/masterdata/test_master_data.h"
#include "platform/report/headless_report_host.h"
#include "platform/testing/temp_folder.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class MasterDataMenuKeyboardQtTest : public ::testing::Test {
 protected:
  kwtest::TMasterDataFolder folder_;
  kwtest::ScopedTempFolder config_{"kwconfig-"};
  kwtest::ScopedEnvironmentVariable xdg_{"XDG_CONFIG_HOME", config_.Path()};
};

TEST_F(MasterDataMenuKeyboardQtTest, TheDirectoryGetsWhatTheFieldsShow) {
  TFRasseVerz directory;
  TFStammdaten window;
  auto& w = window;
  std::unique_ptr<rpt::THeadlessReportHost> host;
  // What the directory was asked and given: its calls, the group range, and whether the colour
  // lines printed.
  const auto stored = [&] {
    if (host->Calls().empty()) return std::string("nichts gedruckt");
    std::string s;
    for (const std::string& call : host->Calls()) s += (s.empty() ? "" : ", ") + call;
    bool colours = false;
    for (const rpt::TPage& page : host->Pages())
      for (const rpt::TBandPlacement& band : page.bands) colours = colours || band.band == "QRBdFarbe";
    return s + ": " + directory.QRasseVerz.ParamByName("pagruppe_von").AsString() + "-" +
           directory.QRasseVerz.ParamByName("pagruppe_bis").AsString() + (colours ? " mit Farben" : " ohne Farben");
  };
  const std::string with = "030-030 mit Farben";
  struct TValue {
    std::string typed;
    std::string refusal;  // what leaving the field says; "" where it takes the value
    std::string run;      // what the directory is given; "" where it finds nothing
  };
  struct TField : kwtest::TPrintField {
    std::vector<TValue> values;
  };
  const std::string refused = "Bitte geben Sie J oder N ein!";
  const std::vector<TField> fields = {
      {{w.EdGruppe_von, w.BtnHilfeBewerf, w.EdGruppe_bis, w.EdGruppe_bis},
       {{"", "", ""}, {"031", "", ""}, {"030", "", with}}},
      {{w.EdGruppe_bis, w.EdGruppe_von, w.EdnurRasse, w.EdGruppe_von}, {{"", "", ""}, {"030", "", with}}},
      {{w.EdnurRasse, w.EdGruppe_bis, w.BtnVRasseverz, w.EdGruppe_von},
       {{"", refused, ""}, {"x", refused, ""}, {"j", refused, ""}, {"N", "", with}, {"J", "", "030-030 ohne Farben"}}},
  };
  using TWay = kwtest::TPrintWay;
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    for (const TValue& value : field.values) {
      for (const TWay how : kwtest::kPrintWays) {
        kwtest::TKeyboardRow row;
        row.name = field.edit.Name() + ", \"" + value.typed + "\", " + kwtest::WayName(how);
        row.prepare = [&host] {
          host.reset();
          host = std::make_unique<rpt::THeadlessReportHost>();
        };
        row.act = [&w, &field, value, how] {
          // The directory of group 030 with its colours.
          w.EdGruppe_von.SetText("030");
          w.EdGruppe_bis.SetText("030");
          qtfe::MouseClick(field.edit);
          field.edit.SetText("");
          qtfe::TypeAtKeyboard(value.typed);
          kwtest::Leave(how, field.elsewhere, w.BtnVRasseverz, w.BtnDRasseverz);
        };
        const bool refusal = !value.refusal.empty();
        row.holds = "nichts gedruckt";
        switch (how) {
          case TWay::kTab:
          case TWay::kShiftTab:
          case TWay::kClickElsewhere:
            row.focus = field.FocusAfter(how, refusal);
            row.messages = refusal ? 1 : 0;
            row.says = value.refusal;
            break;
          // No default button and no cancel button: Return and Escape stay in the field, which
          // is not left.
          case TWay::kReturn:
          case TWay::kEscape: row.focus = field.edit.Name(); break;
          // A refused choice says so once and keeps the user in the field; nothing is printed.
          // Otherwise the directory gets the range and the choice, or says it found nothing.
          case TWay::kClickPreview:
          case TWay::kClickPrint: {
            const bool preview = how == TWay::kClickPreview;
            row.focus = refusal ? field.edit.Name() : (preview ? w.BtnVRasseverz : w.BtnDRasseverz).Name();
            row.messages = refusal || value.run.empty() ? 1 : 0;
            row.says = refusal ? value.refusal : value.run.empty() ? "keine Rasse gefunden" : "";
            if (!refusal && !value.run.empty())
              row.holds = (preview ? "Vorschau QRRasseVerz" : "Druckereinrichtung QRRasseVerz, Druck QRRasseVerz") +
                          std::string(": ") + value.run;
            break;
          }
          case TWay::kAltEnd: row.focus = "(zu)"; break;
        }
        rows.push_back(row);
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

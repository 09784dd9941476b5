// The fees window's keyboard paths under Qt with real key events: an amount of the seniors, a
// further fee, the commission and the buyer number, empty, refused and valid, each left or saved
// from in each way a user has, the title bar's close among them; then where the focus is, how
// many messages came and what the row holds. Every close of the window saves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/masterdata/show_test_suite.h"
#include "app/setup/fees_window.h"

#ifdef KW_HAVE_QT
#include "app/setup/setup_keyboard_rows.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class FeesKeyboardQtTest : public kwtest::TShowSuite {};

using kwtest::TExit;

TEST_F(FeesKeyboardQtTest, AmountsAndBuyerNumberLeftOrSavedInEveryWay) {
  TFNR box;
  TFFn fn;
  TFKonda1 window(Executor());
  auto& w = window;
  const auto stored = [] {
    return kwtest::JoinCells(
        Rows("select KAEFIG_DM, DIVK1_DM, PROV_TVK, KAEUFERNR from KONDA1").at(0));
  };
  const std::vector<std::string> known = {"3", "4", "5", "12"};
  const auto prepare = [] {
    Run("update KONDA1 set KAEFIG_DM = 3, DIVK1_DM = 4, PROV_TVK = 5, KAEUFERNR = 12");
  };
  struct TField {
    ui::TEdit& edit;
    int column;  // of the stored line
    ui::TControl& previous;
    ui::TControl& next;
    std::vector<std::pair<std::string, std::string>> values;  // typed, stored ("" refused)
  };
  const std::vector<std::pair<std::string, std::string>> amounts = {
      {"", "0"}, {"999", ""}, {"x", ""}, {"2,345", "2,35"}};
  const std::vector<TField> fields = {
      {w.Betrag("KAEFIG_DM"), 0, w.BtnOK, w.Betrag("VOLIERE_DM"), amounts},
      {w.Betrag("DIVK1_DM"), 1, w.Bezeichnung(1), w.Bezeichnung(2), amounts},
      {w.EdProvTVK, 2, w.EdAusnr, w.EdKatalogisiert, amounts},
      {w.EdAusnr,
       3,
       w.Betrag("JUG_KATALOG_DM"),
       w.EdProvTVK,
       {{"", "0"}, {"x1", ""}, {"77", "77"}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    ui::TEdit& elsewhere = &field.edit == &w.EdAusnr ? w.Betrag("KAEFIG_DM") : w.EdAusnr;
    for (const auto& [value, saved] : field.values) {
      for (const TExit how : kwtest::kExits) {
        kwtest::TKeyboardRow row;
        row.name = field.edit.Name() + " \"" + value + "\", " + kwtest::ExitName(how);
        row.prepare = prepare;
        row.act = [&w, &edit = field.edit, &elsewhere, value = value, how] {
          qtfe::MouseClick(edit);
          edit.SetText("");
          qtfe::TypeAtKeyboard(value);
          kwtest::Leave(how, w, elsewhere, w.BtnOK);
        };
        // Every close saves (the row's own close that ends it as well): a refused value keeps
        // the row as it was, a taken one is stored as its field shows it.
        const bool refused = saved.empty();
        std::vector<std::string> after = known;
        if (!refused) after[field.column] = saved;
        row.holds = kwtest::JoinCells(after);
        row.messages = 0;
        // A refusal where the field is left is one message with the focus kept; a save asked
        // from the field runs its check the same way.
        switch (how) {
          case TExit::kTab:
            row.focus = refused ? field.edit.Name() : field.next.Name();
            row.messages = refused ? 1 : 0;
            break;
          case TExit::kShiftTab:
            row.focus = refused ? field.edit.Name() : field.previous.Name();
            row.messages = refused ? 1 : 0;
            break;
          case TExit::kClickElsewhere:
            row.focus = refused ? field.edit.Name() : elsewhere.Name();
            row.messages = refused ? 1 : 0;
            break;
          case TExit::kReturn:
          case TExit::kEscape:
            row.focus = field.edit.Name();
            break;
          case TExit::kAltSave:
          case TExit::kClickSave:
            row.focus = refused ? field.edit.Name() : "(zu)";
            row.messages = refused ? 1 : 0;
            break;
          // The title bar's close goes through; a refused value is named and nothing stored.
          case TExit::kCloseBox:
            row.focus = "(zu)";
            row.messages = refused ? 1 : 0;
            break;
        }
        rows.push_back(row);
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { kwtest::CloseBox(w); });
}
#endif

}  // namespace
}  // namespace kw

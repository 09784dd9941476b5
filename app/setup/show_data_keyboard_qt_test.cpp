// The show data window's keyboard paths under Qt with real key events: the show's two dates,
// refused and valid, in a show whose data are set, each left or saved from in each way a user
// has; then where the focus is, how many messages came and what the show's row holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/masterdata/show_test_suite.h"
#include "app/setup/show_data_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class ShowDataKeyboardQtTest : public kwtest::TShowSuite {};

using kwtest::TWay;

TEST_F(ShowDataKeyboardQtTest, TheDatesLeftOrSavedInEveryWay) {
  TFNR box;
  TFFn fn;
  TFKonda4 window(Executor());
  auto& w = window;
  const auto stored = [] {
    return kwtest::JoinCells(Rows("select AUSSTELLUNG, ZEITRAUM from KONDA4").at(0));
  };
  const std::string known = "Kreisschau|01.11.2026-02.11.2026";
  const auto prepare = [] {
    Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau', ZEITRAUM = '01.11.2026-02.11.2026'");
  };
  struct TField {
    ui::TEdit& edit;
    ui::TEdit& previous;
    ui::TEdit& next;
    std::vector<std::pair<std::string, bool>> values;  // text, refused
  };
  const std::vector<TField> fields = {
      {w.EdTerminvon, w.EdVeranstalter, w.EdTerminbis, {{"32.13.2026", true}, {"031126", false}}},
      {w.EdTerminbis,
       w.EdTerminvon,
       w.EdAusstellungsort,
       {{"32.13.2026", true}, {"04.11.2026", false}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    ui::TEdit& elsewhere = &field.edit == &w.EdTerminbis ? w.EdAusstellungsort : w.EdTerminbis;
    for (const auto& [value, refused] : field.values) {
      for (const TWay how : kwtest::kWays) {
        if (how == TWay::kAltCancel || how == TWay::kAltEnd) continue;  // the window has neither
        kwtest::TKeyboardRow row;
        row.name = field.edit.Name() + " \"" + value + "\", " + kwtest::WayName(how);
        row.prepare = prepare;
        row.act = [&w, &edit = field.edit, &elsewhere, value = value, how] {
          qtfe::MouseClick(edit);
          edit.SetText("");
          qtfe::TypeAtKeyboard(value);
          kwtest::Leave(how, elsewhere, w.BtnOK);
        };
        const bool saves = how == TWay::kAltSave || how == TWay::kClickSave || how == TWay::kReturn;
        const bool from = &field.edit == &w.EdTerminvon;
        // Leaving a date field shows a date it cannot read and goes on; a save refuses it.
        row.holds = known;
        row.messages = refused ? 1 : 0;
        if (how == TWay::kTab) row.focus = field.next.Name();
        if (how == TWay::kShiftTab) row.focus = field.previous.Name();
        if (how == TWay::kClickElsewhere) row.focus = elsewhere.Name();
        if (saves) {
          row.focus = !refused                  ? "(zu)"
                      : how == TWay::kClickSave ? w.BtnOK.Name()
                                                : field.edit.Name();
          if (!refused)
            row.holds =
                from ? "Kreisschau|03.11.2026-02.11.2026" : "Kreisschau|01.11.2026-04.11.2026";
        }
        rows.push_back(row);
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { w.Close(); });
}
#endif

}  // namespace
}  // namespace kw

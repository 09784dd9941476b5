// The prize money window's form number range under Qt with real key events: "von" and "bis"
// empty, refused and valid, left in each way a user has or the list asked for with a refused
// number; then where the focus is, how many messages came and what the fields show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/judging/judging_test_support.h"
#include "app/judging/prize_money_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class PrizeMoneyKeyboardQtTest : public kwtest::TJudgingSuite {};

TEST_F(PrizeMoneyKeyboardQtTest, TheRangeIsCheckedHoweverItIsLeft) {
  TFNR box;
  TFFn fn;
  TFBewertPG window(Executor());
  auto& w = window;
  const auto shown = [&w] { return w.EdAusnr_von.Text() + "-" + w.EdAusnr_bis.Text(); };
  using kwtest::TWay;
  // "Vorschau" of the list stands where a save would: its click is the way the range is used.
  const TWay ways[] = {TWay::kTab, TWay::kShiftTab, TWay::kReturn, TWay::kClickElsewhere, TWay::kClickSave,
                       TWay::kAltEnd};
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool to : {false, true}) {
    ui::TEdit& field = to ? w.EdAusnr_bis : w.EdAusnr_von;
    ui::TControl& elsewhere = to ? static_cast<ui::TControl&>(w.EdAusnr_von) : w.EdAusnr_bis;
    for (const auto& [value, refused] :
         std::vector<std::pair<std::string, bool>>{{"", false}, {"x", true}, {"7", false}}) {
      for (const TWay how : ways) {
        // A list asked for with a valid range is printed: the refused number's path only.
        if (how == TWay::kClickSave && !refused) continue;
        kwtest::TKeyboardRow row;
        row.name = std::string(to ? "bis" : "von") + " \"" + value + "\", " + kwtest::WayName(how);
        row.act = [&w, &field, &elsewhere, value = value, how] {
          w.EdAusnr_von.SetText("1");
          w.EdAusnr_bis.SetText("9999");
          qtfe::MouseClick(field);
          field.SetText("");
          qtfe::TypeAtKeyboard(value);
          kwtest::Leave(how, elsewhere, w.BtnVPreisgeldListe);
        };
        // Left, an empty number reads 0; a refused one says so once, shows 0 and keeps the focus.
        const std::string typed = value.empty() || refused ? "0" : value;
        const bool leaves = how != TWay::kReturn && how != TWay::kAltEnd;
        row.holds = !leaves ? (to ? "1-" + value : value + "-9999") : to ? "1-" + typed : typed + "-9999";
        row.messages = refused && leaves ? 1 : 0;
        switch (how) {
          case TWay::kTab: row.focus = refused ? field.Name() : to ? w.RBAlle.Name() : w.EdAusnr_bis.Name(); break;
          case TWay::kShiftTab: row.focus = refused ? field.Name() : to ? w.EdAusnr_von.Name() : w.RBAlpha.Name(); break;
          case TWay::kReturn: row.focus = field.Name(); break;
          case TWay::kClickElsewhere: row.focus = refused ? field.Name() : elsewhere.Name(); break;
          case TWay::kClickSave: row.focus = field.Name(); break;
          default: row.focus = "(zu)"; break;
        }
        rows.push_back(row);
      }
    }
  }
  // Return held on "Start" runs the calculation once (the button, disabled for the program's
  // run, hands the keyboard on); last, as the run is once per program run.
  rows.push_back(kwtest::HeldReturn({"Return auf Start", nullptr,
                                     [&w] {
                                       w.EdAusnr_von.SetText("1");
                                       w.EdAusnr_bis.SetText("9999");
                                       qtfe::FocusControl(w.BtnStart);
                                       kwtest::Return();
                                       EXPECT_EQ(w.LAnzeige.Caption(), "Die Preisgeld-Berechnung ist erfolgt");
                                     },
                                     w.EdAusnr_bis.Name(), 0, "1-9999"}));
  kwtest::RunKeyboardTable(window, rows, shown, [] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

// The manual cage numbers window under Qt with real key events: the form number (empty, refused,
// valid) loaded in each way, and a loaded form's cage number and letter (empty, refused, valid)
// taken over, left or abandoned in each way; then where the focus is, how many messages came and
// what the form's cages hold. The take-over writes only the form whose number the window shows,
// and never a cage that another animal holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catalogue/catalogue_qt_test_support.h"
#include "app/catalogue/post_numbering_menu.h"
#include "app/core/message_box.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class ManualNumbersKeyboardQtTest : public kwtest::TCatalogueQtSuite {};

TEST_F(ManualNumbersKeyboardQtTest, OnlyTheShownFormsCheckedNumbersAreTakenOver) {
  TFNR box;
  TFManuell window(Engine());
  auto& w = window;
  // The fixture's breeds and colours, named as the standard names them.
  for (const char* key : {"030|005|012", "030|005|013", "150|007|001"}) {
    const std::string g(key, 3), r(key + 4, 3), f(key + 8, 3);
    Engine().Execute(kAliasBreeds, "delete from RASSE where RASSE_KEY1_GRUPPE = :g and RASSE_KEY1_RASSE = :r",
                     {{"g", g}, {"r", r}});
    Engine().Execute(kAliasBreeds, "insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE) "
                                   "values (:g, :r, 'Rasse')", {{"g", g}, {"r", r}});
    Engine().Execute(kAliasBreeds, "delete from FARBE where FARBE_KEY1_GRUPPE = :g and FARBE_KEY1_RASSE = :r and "
                                   "FARBE_KEY1_FARBE = :f", {{"g", g}, {"r", r}, {"f", f}});
    Engine().Execute(kAliasBreeds, "insert into FARBE (FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE, "
                                   "FARBE_TEXT_FARBE) values (:g, :r, :f, 'Farbe')", {{"g", g}, {"r", r}, {"f", f}});
  }
  // Form 101's cages are 11 to 14, the show's highest is 61.
  const auto prepare = [] {
    Run("update AUSPOS set KEY3_KAEFIGNR = 10 + KEY1_POSNR + 10 * (KEY1_AUSNR - 101), KEY3_KAEFIGALPHA = ' '");
  };
  const auto stored = [] {
    std::string s;
    for (const TSqlRow& r : Rows("select KEY1_POSNR, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA from AUSPOS where KEY1_AUSNR "
                                 "in (101, 102) and KEY1_POSNR < 3 order by KEY1_AUSNR, KEY1_POSNR"))
      s += (s.empty() ? "" : " ") + r[1] + r[2];
    return s;
  };
  const std::string unchanged = "11  12  21  22 ";
  std::vector<kwtest::TKeyboardRow> rows;
  // The form number, loaded by Return (OK is its default), Alt+O or a click on OK.
  enum class TLoad { kReturn, kAltOk, kClickOk, kTab, kAltEnd, kEscape };
  const char* const load_names[] = {"Return", "Alt+O", "Klick OK", "Tab", "Alt+E", "Escape"};
  for (const auto& [number, valid] : std::vector<std::pair<std::string, bool>>{
           {"", false}, {"0", false}, {"x", false}, {"101", true}}) {
    for (int way = 0; way < 6; ++way) {
      const TLoad how = static_cast<TLoad>(way);
      kwtest::TKeyboardRow row;
      row.name = "Melde-Nr \"" + number + "\", " + load_names[way];
      row.prepare = prepare;
      row.act = [&w, number = number, how] {
        w.EdAusnr.SetText("");
        qtfe::TypeAtKeyboard(number);
        switch (how) {
          case TLoad::kReturn: kwtest::Return(); break;
          case TLoad::kAltOk: qtfe::PressAlt('o'); break;
          case TLoad::kClickOk: qtfe::MouseClick(w.BtnOK); break;
          case TLoad::kTab: kwtest::Tab(); break;
          case TLoad::kAltEnd: qtfe::PressAlt('e'); break;
          case TLoad::kEscape: kwtest::Escape(); break;
        }
      };
      const bool loads = how == TLoad::kReturn || how == TLoad::kAltOk || how == TLoad::kClickOk;
      row.holds = unchanged;
      row.messages = loads && !valid ? 1 : 0;
      row.focus = how == TLoad::kAltEnd || how == TLoad::kEscape ? "(zu)"
                  : how == TLoad::kTab                           ? w.BtnOK.Name()
                  : how == TLoad::kClickOk && valid              ? w.BtnOK.Name()
                                                                 : w.EdAusnr.Name();
      rows.push_back(row);
      // Held, Return loads the form once.
      if (how == TLoad::kReturn && valid) rows.push_back(kwtest::HeldReturn(row));
    }
  }
  // Form 101 loaded, then its first cage number or letter typed and the take-over asked for (or
  // the window left); the grid's cell is typed afresh.
  enum class TTake { kClickTake, kTab, kAltEnd, kOtherNumber, kReturnTake };
  const char* const take_names[] = {"Klick übernehmen", "Tab", "Alt+E", "Melde-Nr 102 getippt, Klick übernehmen",
                                    "Return auf übernehmen"};
  struct TCell {
    int col;
    std::string value;
    std::string holds;  // after the take-over; empty: refused
  };
  // 21 is form 102's first cage, 12 the form's own second one: both refused.
  const std::vector<TCell> cells = {{7, "", ""},   {7, "x", ""},  {7, "33", "33  12  21  22 "}, {7, "21", ""},
                                    {7, "12", ""}, {8, "ab", ""}, {8, "b", "11b 12  21  22 "}};
  for (const TCell& cell : cells) {
    // Return held on "übernehmen" once, for numbers taken over: they are taken once.
    const bool held = cell.value == "33";
    for (int way = 0; way < (held ? 5 : 4); ++way) {
      const TTake how = static_cast<TTake>(way);
      kwtest::TKeyboardRow row;
      row.name = std::string(cell.col == 7 ? "KäfigNr" : "abc") + " \"" + cell.value + "\", " + take_names[way];
      row.prepare = prepare;
      row.act = [&w, cell, how] {
        w.EdAusnr.SetText("");
        qtfe::TypeAtKeyboard("101\r");
        qtfe::MouseClickCell(w.SGrdAuspos, cell.col, 1);
        w.SGrdAuspos.SetCells(cell.col, 1, "");
        qtfe::TypeAtKeyboard(cell.value);
        switch (how) {
          case TTake::kClickTake: qtfe::MouseClick(w.BtnUebernehmen); break;
          case TTake::kReturnTake:
            qtfe::FocusControl(w.BtnUebernehmen);
            kwtest::Return();
            break;
          case TTake::kTab: kwtest::Tab(); break;
          case TTake::kAltEnd: qtfe::PressAlt('e'); break;
          case TTake::kOtherNumber:
            qtfe::MouseClick(w.EdAusnr);
            w.EdAusnr.SetText("");
            qtfe::TypeAtKeyboard("102");
            qtfe::MouseClick(w.BtnUebernehmen);
            break;
        }
      };
      row.holds = unchanged;
      row.messages = 0;
      switch (how) {
        case TTake::kClickTake:
        case TTake::kReturnTake:
          // Taken over: the window is ready for the next form; refused: one message.
          row.messages = cell.holds.empty() ? 1 : 0;
          row.holds = cell.holds.empty() ? unchanged : cell.holds;
          row.focus = cell.holds.empty() ? w.BtnUebernehmen.Name() : w.EdAusnr.Name();
          break;
        case TTake::kTab: row.focus = w.SGrdAuspos.Name(); break;
        case TTake::kAltEnd: row.focus = "(zu)"; break;
        // The grid shows form 101, the number 102: nothing is written, and the window says so.
        case TTake::kOtherNumber:
          row.messages = 1;
          row.focus = w.EdAusnr.Name();
          break;
      }
      rows.push_back(how == TTake::kReturnTake ? kwtest::HeldReturn(row) : row);
    }
  }
  // Shown anew after a form was loaded and changed but not taken over: nothing of it is left to
  // take over.
  rows.push_back({"abc \"b\", Alt+E", prepare,
                  [&w] {
                    w.EdAusnr.SetText("");
                    qtfe::TypeAtKeyboard("101\r");
                    qtfe::MouseClickCell(w.SGrdAuspos, 8, 1);
                    qtfe::TypeAtKeyboard("b");
                    qtfe::PressAlt('e');
                  },
                  "(zu)", 0, unchanged});
  rows.push_back({"nach Ende neu gezeigt, Klick übernehmen", prepare,
                  [&w] { qtfe::MouseClick(w.BtnUebernehmen); }, w.EdAusnr.Name(), 1, unchanged});
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

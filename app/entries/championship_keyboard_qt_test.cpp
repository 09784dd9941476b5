// The championship window's grid under Qt with real key events: a kind typed into the "Art" cell
// of an entry taken over passes the check of the "Art" field before "Meister fertig" stores it,
// and a refused one keeps the window open until it is put right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/entries/championship_window.h"
#include "app/entries/entries_test_support.h"
#include "app/entries/header_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class ChampionshipKeyboardQtTest : public kwtest::TEntriesSuite {};

TEST_F(ChampionshipKeyboardQtTest, AKindTypedIntoTheGridPassesTheFieldsCheck) {
  TFNR box;
  TFAuskopf header(Executor());
  header.FGebuehren = Fees();
  header.FName = "Huhn";
  header.FVorname = "Hanna";
  header.FAusnr = 901;
  TFAusmstr window(Executor(), header);
  auto& w = window;
  constexpr int kArt = 2, kLkz = 0;
  const auto stored = [&] {
    std::string s;
    for (const TSqlRow& r : Rows("select POSNR, ART from AUSMSTR where AUSNR = 901 order by POSNR"))
      s += "[" + kwtest::JoinCells(r) + "]";
    return s;
  };
  // An entry taken over with "DM" typed into the field; then a cell of its grid row typed into.
  const auto take_and_type = [&w](int col, const std::string& keys) {
    w.EdSuchGruppe.SetText("030");
    w.EdSuchRasse.SetText("010");
    w.EdSuchRasse_Text.SetText("Italiener");
    qtfe::MouseClick(w.EdArt);
    qtfe::TypeAtKeyboard("DM");
    qtfe::MouseClick(w.BtnUebernehmen);
    qtfe::MouseClickCell(w.SGrdAusmstr, col, 1);
    w.SGrdAusmstr.SetCells(col, 1, "");
    qtfe::TypeAtKeyboard(keys);
  };
  const auto finish_with_alt = [] { qtfe::PressAlt('m'); };
  const auto finish_with_click = [&w] { qtfe::MouseClick(w.BtnFertig); };
  const struct {
    const char* name;
    int col;
    const char* keys;
    std::function<void()> finish;
    const char* focus;
    int messages;
    const char* holds;
  } cases[] = {
      {"Art \"XX\", Alt+M", kArt, "XX", finish_with_alt, "SGrdAusmstr", 1, "[1|DM]"},
      {"Art \"XX\", Klick Meister fertig", kArt, "XX", finish_with_click, "SGrdAusmstr", 1, "[1|DM]"},
      {"Art leer, Alt+M", kArt, "", finish_with_alt, "SGrdAusmstr", 1, "[1|DM]"},
      {"Art \"jm\", Alt+M", kArt, "jm", finish_with_alt, "(zu)", 0, "[1|JM]"},
      {"Art \"LM\", Klick Meister fertig", kArt, "LM", finish_with_click, "(zu)", 0, "[1|LM]"},
      {"LKZ \"L\", Alt+M", kLkz, "L", finish_with_alt, "(zu)", 0, ""},
      // A refused close, the kind put right and "Meister fertig" again.
      {"Art \"XX\", Alt+M, dann \"SM\", Alt+M", kArt, "XX",
       [&w] {
         qtfe::PressAlt('m');
         qtfe::MouseClickCell(w.SGrdAusmstr, 2, 1);
         w.SGrdAusmstr.SetCells(2, 1, "");
         qtfe::TypeAtKeyboard("SM");
         qtfe::PressAlt('m');
       },
       "(zu)", 1, "[1|SM]"},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const auto& c : cases) {
    rows.push_back({c.name, [this] { Run("delete from AUSMSTR"); },
                    [&take_and_type, c] {
                      take_and_type(c.col, c.keys);
                      c.finish();
                    },
                    c.focus, c.messages, c.holds});
  }
  // A window left open is closed with the kind put right, as the user must.
  kwtest::RunKeyboardTable(window, rows, stored, [&w] {
    w.SGrdAusmstr.SetCells(2, 1, "DM");
    qtfe::PressAlt('m');
  });
}
#endif

}  // namespace
}  // namespace kw

// The score entry's edit line under Qt with real key events: "f.Kl." with no flag, a refused and
// an allowed letter, left or saved from in each way a user has; then where the focus is, how many
// messages came, what the first cage holds and what the grid shows for it. The range likewise,
// also over a cage that two animals share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/judging/judging_test_support.h"
#include "app/judging/score_entry_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class ScoreEntryKeyboardQtTest : public kwtest::TJudgingSuite {};

// The ways the edit line is left or saved from.
enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kAltOk, kClickOk, kClickAbort };
std::string WayName(TWay way, const char* click_elsewhere) {
  const char* const names[] = {"Tab", "Shift+Tab", "Return", click_elsewhere, "Alt+O", "Klick OK",
                               "Klick Erfassung abbrechen"};
  return names[static_cast<int>(way)];
}
void Leave(TFBewErf& w, TWay way, ui::TControl& elsewhere) {
  switch (way) {
    case TWay::kTab: kwtest::Tab(); break;
    case TWay::kShiftTab: kwtest::ShiftTab(); break;
    case TWay::kReturn: kwtest::Return(); break;
    case TWay::kClickElsewhere: qtfe::MouseClick(elsewhere); break;
    case TWay::kAltOk: qtfe::PressAlt('o'); break;
    case TWay::kClickOk: qtfe::MouseClick(w.BtnOK); break;
    case TWay::kClickAbort: qtfe::MouseClick(w.BtnFertig); break;
  }
}

TEST_F(ScoreEntryKeyboardQtTest, TheFlagIsCheckedHoweverTheLineIsSaved) {
  TFNR box;
  TFFn fn;
  TFBewErf window(Executor());
  auto& w = window;
  std::string grid;
  const auto stored = [&] {
    const auto rows = Rows("select NOTE, PUNKTE, F_KLASSE from AUSPOS where KEY3_KAEFIGNR = 1");
    return kwtest::JoinCells(rows.at(0)) + ", Gitter \"" + grid + "\"";
  };
  // The grid shows a cage not judged yet with the blank flag it holds.
  const std::string not_judged = " |0| , Gitter \" \"";
  std::vector<kwtest::TKeyboardRow> rows;
  for (const auto& [flag, refused, kept] : std::vector<std::tuple<std::string, bool, std::string>>{
           {"", false, " "}, {"x", true, " "}, {"k", false, "f.Kl."}}) {
    for (int way = 0; way < 7; ++way) {
      const TWay how = static_cast<TWay>(way);
      kwtest::TKeyboardRow row;
      row.name = "f.Kl. \"" + flag + "\", " + WayName(how, "Klick Preis-Nr");
      row.prepare = [this, &grid] {
        Empty();
        AddCages(3);
        grid.clear();
      };
      row.act = [&w, &grid, flag = flag, how] {
        // Cages 1 to 3 (leaving "bis" shows them); 5 points, "5" for the prize, on to f.Kl.
        qtfe::TypeAtKeyboard("1\t3\t55\t");
        qtfe::MouseClick(w.EdFKl);
        qtfe::TypeAtKeyboard(flag);
        Leave(w, how, w.EdPreisNr);
        grid = w.SGrdBewErf.Cells(6, 1);
      };
      const bool saves = how == TWay::kReturn || how == TWay::kAltOk || how == TWay::kClickOk;
      const bool leaves = how == TWay::kTab || how == TWay::kShiftTab || how == TWay::kClickElsewhere;
      // A refused letter brings its message once, whichever way the line is left or saved; it
      // is kept as no flag, and the grid shows what is kept.
      row.messages = refused && (saves || leaves) ? 1 : 0;
      row.holds = saves                        ? "sg|95|" + kept + ", Gitter \"" + (flag == "k" ? "fK" : "") + "\""
                  : how == TWay::kClickAbort ? " |0| , Gitter \"\""  // the list put away
                                             : not_judged;
      switch (how) {
        case TWay::kTab: row.focus = w.BtnOK.Name(); break;
        case TWay::kShiftTab:
        case TWay::kClickElsewhere: row.focus = w.EdPreisNr.Name(); break;
        case TWay::kClickAbort: row.focus = w.EdVonKaefig.Name(); break;
        default: row.focus = w.EdPunkte.Name(); break;  // the next cage's line
      }
      rows.push_back(row);
      // Held, Return saves the line once: its repeats do not save the next cage's line.
      if (how == TWay::kReturn && flag == "k") rows.push_back(kwtest::HeldReturn(row));
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::MouseClick(w.BtnEnde); });
}

// "Punkte" and "Preis-Nr" with an empty, a refused and a valid value, left or saved from in each
// way: a refused value brings one message and is never stored, whichever way the line is left.
TEST_F(ScoreEntryKeyboardQtTest, PointsAndPrizeNumberAreCheckedHoweverTheLineIsLeft) {
  TFNR box;
  TFFn fn;
  TFBewErf window(Executor());
  auto& w = window;
  std::string grid;
  const auto stored = [&] {
    const auto rows = Rows("select NOTE, PUNKTE, PREIS, PREISNR from AUSPOS where KEY3_KAEFIGNR = 1");
    return kwtest::JoinCells(rows.at(0)) + ", Gitter \"" + grid + "\"";
  };
  struct TCase {
    bool points;  // else the prize number
    std::string value;
    bool refused;
  };
  const std::vector<TCase> cases = {{true, "", false},  {true, "x", true},  {true, "5", false},
                                    {false, "", false}, {false, "x", true}, {false, "12", false}};
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TCase& c : cases) {
    for (int way = 0; way < 7; ++way) {
      const TWay how = static_cast<TWay>(way);
      kwtest::TKeyboardRow row;
      row.name = std::string(c.points ? "Punkte" : "Preis-Nr") + " \"" + c.value + "\", " + WayName(how, "Klick woanders");
      row.prepare = [this, &grid] {
        Empty();
        AddCages(3);
        grid.clear();
      };
      // Where a click away goes: from the prize number to f.Kl., else to the prize number.
      ui::TEdit& elsewhere = c.points ? w.EdPreisNr : w.EdFKl;
      row.act = [&w, &grid, &elsewhere, c, how] {
        qtfe::TypeAtKeyboard("1\t3\t");
        if (c.points) {
          qtfe::TypeAtKeyboard(c.value);
        } else {
          // 5 points and "E", then the prize number typed afresh.
          qtfe::TypeAtKeyboard("55");
          qtfe::MouseClick(w.EdPreisNr);
          w.EdPreisNr.SetText("");
          qtfe::TypeAtKeyboard(c.value);
        }
        Leave(w, how, elsewhere);
        grid = w.SGrdBewErf.Cells(2, 1) + "|" + w.SGrdBewErf.Cells(5, 1);
      };
      const bool saves = how == TWay::kReturn || how == TWay::kAltOk || how == TWay::kClickOk;
      const std::string not_judged = " |0| |0, Gitter \"0|\"";
      // A valid key in "Punkte" moves on to "Preis" at once: the ways leave that field.
      const bool in_prize = c.points && !c.value.empty() && !c.refused;
      const bool stores = saves && !c.refused && !(c.points && c.value.empty());
      row.messages = c.refused && (c.points || saves) ? 1 : 0;
      row.holds = !stores                    ? (how == TWay::kClickAbort ? " |0| |0, Gitter \"|\"" : not_judged)
                  : c.points                 ? "sg|95| |0, Gitter \"95|\""
                  : c.value.empty()          ? "sg|95|E|0, Gitter \"95|\""
                                             : "sg|95|E|" + c.value + ", Gitter \"95|" + c.value + "\"";
      switch (how) {
        case TWay::kTab:
          row.focus = c.points ? (in_prize ? w.EdPreisNr.Name() : w.EdPreis.Name()) : w.EdFKl.Name();
          break;
        case TWay::kShiftTab:
          // From the edit line's first field, back to the range panel's last control.
          row.focus = c.points ? (in_prize ? w.EdPunkte.Name() : w.BtnHilfeBewerf.Name()) : w.EdPreis.Name();
          break;
        case TWay::kClickElsewhere: row.focus = elsewhere.Name(); break;
        case TWay::kClickAbort: row.focus = w.EdVonKaefig.Name(); break;
        default:
          // Saved: the next cage's line; refused: the field at fault.
          row.focus = stores || c.points ? w.EdPunkte.Name() : w.EdPreisNr.Name();
          break;
      }
      rows.push_back(row);
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::MouseClick(w.BtnEnde); });
}
// The range's "von" and "bis" with an empty, a refused and a valid number, left or shown from in
// each way: a refused number brings one message and shows nothing; "Anzeigen" shows the range
// from either field, at the keyboard (Alt+A) as with the mouse.
TEST_F(ScoreEntryKeyboardQtTest, TheRangeIsCheckedHoweverItIsShown) {
  TFNR box;
  TFFn fn;
  TFBewErf window(Executor());
  auto& w = window;
  std::string grid;
  const auto stored = [&] { return "Gitter \"" + grid + "\""; };
  enum class TRangeWay { kTab, kReturn, kClickShow, kAltShow, kAltEnd };
  const char* const way_names[] = {"Tab", "Return", "Klick Anzeigen", "Alt+A", "Alt+E"};
  const auto show = [&w](TRangeWay how) {
    switch (how) {
      case TRangeWay::kTab: kwtest::Tab(); break;
      case TRangeWay::kReturn: kwtest::Return(); break;
      case TRangeWay::kClickShow: qtfe::MouseClick(w.BtnSuchen); break;
      case TRangeWay::kAltShow: qtfe::PressAlt('a'); break;
      case TRangeWay::kAltEnd: qtfe::PressAlt('e'); break;
    }
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool to : {false, true}) {
    ui::TEdit& field = to ? w.EdBisKaefig : w.EdVonKaefig;
    for (const auto& [value, refused] :
         std::vector<std::pair<std::string, bool>>{{"", false}, {"x", true}, {to ? "3" : "2", false}}) {
      for (int way = 0; way < 5; ++way) {
        const TRangeWay how = static_cast<TRangeWay>(way);
        kwtest::TKeyboardRow row;
        row.name = std::string(to ? "bis" : "von") + " \"" + value + "\", " + way_names[way];
        row.prepare = [this, &grid] {
          Empty();
          AddCages(3);
          grid.clear();
        };
        row.act = [&w, &grid, &field, &show, to, value = value, how] {
          // "von" is typed with "bis" at 3 already; "bis" after "von" 1.
          if (to) {
            qtfe::TypeAtKeyboard("1\t");
          } else {
            w.EdBisKaefig.SetText("3");
          }
          field.SetText("");
          qtfe::TypeAtKeyboard(value);
          show(how);
          grid = w.SGrdBewErf.Cells(0, 1) + "-" + w.SGrdBewErf.Cells(0, 2 + (to ? 1 : 0));
        };
        // What the list shows: "von" 2 to "bis" 3, 1 to 3, or, with an empty number (0), none.
        const std::string shown = value.empty() ? (to ? "-" : "1-2") : to ? "1-3" : "2-3";
        row.holds = "Gitter \"-\"";
        row.messages = refused ? 1 : 0;
        if (how == TRangeWay::kAltEnd) {
          // Ending asks whether to list the cages not judged yet, and is not held by a field.
          row.focus = "(zu)";
          row.messages = 1;
        } else if (refused) {
          row.focus = field.Name();
        } else if (to || how == TRangeWay::kAltShow) {
          // The list is shown and the first cage's line waits for its points.
          row.focus = w.EdPunkte.Name();
          row.holds = "Gitter \"" + shown + "\"";
        } else {
          row.focus = w.EdBisKaefig.Name();
        }
        rows.push_back(row);
      }
    }
  }
  // A range refused as a whole, over cage 2, which two animals hold (a show numbered before cages
  // were checked), or wider than a list: one message however it is shown, and no list, so no line
  // waits to be written to either animal.
  for (const std::string to : {"3", "70"}) {
    for (int way = 0; way < 4; ++way) {
      const TRangeWay how = static_cast<TRangeWay>(way);
      const std::string refusal = to == "70" ? "über 60" : "Käfig 2 zweimal";
      rows.push_back({"bis \"" + to + "\" (" + refusal + "), " + way_names[way],
                      [this, &grid] {
                        Empty();
                        AddCages(3);
                        kwtest::TAnimal other;
                        other.ausnr = 2;
                        other.cage = 2;
                        Add(other);
                        grid.clear();
                      },
                      [&w, &grid, &show, to, how] {
                        qtfe::TypeAtKeyboard("1\t" + to);
                        show(how);
                        grid = w.SGrdBewErf.Cells(0, 1) + "-" + w.EdKaefig.Text();
                      },
                      w.EdVonKaefig.Name(), 1, "Gitter \"-\""});
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::MouseClick(w.BtnEnde); });
}
#endif

}  // namespace
}  // namespace kw

// The points window's keyboard paths under Qt with real key events: the club championship's and
// the points passes' numbers and the championship kind, empty, refused and valid, left or acted
// from in each way a user has; then where the focus is, how many messages came and what the
// club's points and the points table hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/judging/judging_test_support.h"
#include "app/judging/points_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class PointsKeyboardQtTest : public kwtest::TJudgingSuite {};

// The ways a field is left or its action asked for: `act` is the action's button.
enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kAltAct, kClickAct, kAltEnd };
const char* const kWayNames[] = {"Tab", "Shift+Tab", "Return", "Klick woanders", "Alt+Taste", "Klick Knopf", "Alt+E"};

TEST_F(PointsKeyboardQtTest, NumbersAndKindAreCheckedHoweverAnActionIsAskedFor) {
  TFNR box;
  TFFn fn;
  TFVereinsmeister window(Executor());
  auto& w = window;
  // Club 1 with one exhibitor and three young animals.
  Run("insert into VEREINE (VER_NR, VER_NAME, GESPUNKTE) values (1, 'Eins', 0)");
  AddExhibitor(1, 1);
  for (int i = 0; i < 3; ++i) {
    kwtest::TAnimal a;
    a.posnr = i + 1;
    a.cage = i + 1;
    a.points = 95 - i;
    Add(a);
  }
  // Its breed and colour entered for the championships "LM" and, as an old file might hold it,
  // "XX", which the kind's field refuses.
  Run("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE) values (1, 1, 'LM', '040', '010', '010')");
  Run("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE) values (1, 2, 'XX', '040', '010', '010')");
  // The club's points, the count of clubs the window shows, and the points table's rows.
  const auto stored = [this, &w] {
    return "Verein " + Rows("select GESPUNKTE from VEREINE").at(0).at(0) + ", Zähler \"" + w.LZaehler.Caption() +
           "\", Punkte " + Rows("select count(*) from PUNKTE").at(0).at(0);
  };
  const std::string before = "Verein 0, Zähler \"\", Punkte 0";
  struct TField {
    ui::TEdit& edit;
    char alt;              // the action's key
    ui::TButton& action;
    ui::TControl& next;    // after Tab
    ui::TControl& previous;
    std::string valid;
    std::string refused;
    std::string after;     // what the action stores with the valid value
    std::string after_empty;  // with the empty value, read as 0 or no kind
  };
  const std::vector<TField> fields = {
      {w.EdAnzahl, 'v', w.BtnGesamtpunkte, w.RBVereinJung, w.BtnEnde, "2", "x", "Verein 189, Zähler \"2\", Punkte 0",
       "Verein 0, Zähler \"0\", Punkte 0"},
      {w.EdVerNr_bis, 'v', w.BtnGesamtpunkte, w.BtnGesamtpunkte, w.EdVerNr_von, "5", "x",
       "Verein 189, Zähler \"2\", Punkte 0", "Verein 0, Zähler \"0\", Punkte 0"},
      {w.Ed24erlaubt, 'f', w.BtnPunkteRasseundFarbe, w.CBAlle, w.RBEinzelJung, "1", "x",
       "Verein 0, Zähler \"\", Punkte 1", "Verein 0, Zähler \"\", Punkte 1"},
      {w.EdMstrArt, 'f', w.BtnPunkteRasseundFarbe, w.RBGesamtleistung, w.CBT, "LM", "XX",
       "Verein 0, Zähler \"\", Punkte 1", "Verein 0, Zähler \"\", Punkte 1"},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    for (const std::string& value : {std::string(), field.valid, field.refused}) {
      const bool refused = value == field.refused;
      for (int way = 0; way < 7; ++way) {
        const TWay how = static_cast<TWay>(way);
        kwtest::TKeyboardRow row;
        row.name = field.edit.Name() + " \"" + value + "\", " + kWayNames[way];
        row.prepare = [this] {
          Run("update VEREINE set GESPUNKTE = 0");
          Run("delete from PUNKTE");
        };
        ui::TEdit& elsewhere = &field.edit == &w.EdAnzahl ? w.EdVerNr_von : w.EdAnzahl;
        row.act = [&w, &field, &elsewhere, value, how] {
          // Two animals of each club from every club number, two best animals per exhibitor.
          w.EdAnzahl.SetText("2");
          w.EdVerNr_von.SetText("0");
          w.EdVerNr_bis.SetText("9999");
          w.EdAnzahltiere.SetText("2");
          w.Ed24erlaubt.SetText("0");
          w.EdMstrArt.SetText("");
          w.LZaehler.SetCaption("");
          qtfe::MouseClick(field.edit);
          field.edit.SetText("");
          qtfe::TypeAtKeyboard(value);
          switch (how) {
            case TWay::kTab: kwtest::Tab(); break;
            case TWay::kShiftTab: kwtest::ShiftTab(); break;
            case TWay::kReturn: kwtest::Return(); break;
            case TWay::kClickElsewhere: qtfe::MouseClick(elsewhere); break;
            case TWay::kAltAct: qtfe::PressAlt(field.alt); break;
            case TWay::kClickAct: qtfe::MouseClick(field.action); break;
            case TWay::kAltEnd: qtfe::PressAlt('e'); break;
          }
        };
        row.holds = before;
        row.messages = refused ? 1 : 0;
        switch (how) {
          case TWay::kTab: row.focus = refused ? field.edit.Name() : field.next.Name(); break;
          case TWay::kShiftTab: row.focus = refused ? field.edit.Name() : field.previous.Name(); break;
          case TWay::kClickElsewhere: row.focus = refused ? field.edit.Name() : elsewhere.Name(); break;
          // No default button: Return stays in the field, which is not left.
          case TWay::kReturn:
            row.focus = field.edit.Name();
            row.messages = 0;
            break;
          // The action checks the field as leaving it does: a refused value brings one message
          // and nothing runs; otherwise the action runs and says so.
          case TWay::kAltAct:
          case TWay::kClickAct:
            row.focus = refused || how == TWay::kAltAct ? field.edit.Name() : field.action.Name();
            if (!refused) {
              row.holds = value.empty() ? field.after_empty : field.after;
              row.messages = 1;
            }
            break;
          case TWay::kAltEnd:
            row.focus = "(zu)";
            row.messages = 0;
            break;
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

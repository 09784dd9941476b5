// The breed copy tool under Qt with real key events: a breed found by the search, then the step of
// the colours' numbering, a field of the copy or a colour's name in the grid gets an empty, a
// refused or a valid value and is left, acted on ("erzeugen", "Speichern", "Kopieren") or given up
// in each way a user has; then where the focus is, how many messages came and what the breeds,
// their colours and the grid hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/masterdata/breed_search.h"
#include "app/masterdata/breed_store.h"
#include "app/masterdata/breed_test_support.h"
#include "app/masterdata/breed_tools.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class BreedToolsKeyboardQtTest : public kwtest::TBreedWindowSuite {};

TEST_F(BreedToolsKeyboardQtTest, EveryFieldIsCheckedBeforeItsValueIsActedOn) {
  TFFn fn;
  TFRassuch rassuch;
  TFRasse window(Executor());
  auto& w = window;
  const auto prepare = [this] {
    Run("delete from FARBE where FARBE_KEY1_RASSE in ('900', '901')");
    Run("delete from RASSE where RASSE_KEY1_RASSE in ('900', '901')");
    TBreedStore store(Executor());
    store.SaveBreed({"051", "900", "Testkröpfer", "", "045", ""});
    store.SaveColour({"051", "900", "010", "weiß", ""});
    store.SaveColour({"051", "900", "020", "blau", ""});
  };
  // The breed's colours, its copy (with its number of colours) and the grid's named rows.
  const auto stored = [&w] {
    std::string s;
    for (const TSqlRow& r : Rows("select FARBE_KEY1_FARBE, FARBE_TEXT_FARBE from FARBE where FARBE_KEY1_GRUPPE = "
                                 "'051' and FARBE_KEY1_RASSE = '900' order by FARBE_KEY1_FARBE"))
      s += "[" + kwtest::JoinCells(r) + "]";
    for (const TSqlRow& r : Rows("select RASSE_KEY1_GRUPPE, RASSE_KEY2_TEXT_RASSE, RASSE_KAEFIGGROESSE from RASSE "
                                 "where RASSE_KEY1_RASSE = '901'"))
      s += " Kopie [" + kwtest::JoinCells(r) + "|" +
           Rows("select count(*) from FARBE where FARBE_KEY1_GRUPPE = '" + r[0] + "' and FARBE_KEY1_RASSE = '901'")
               .at(0)
               .at(0) +
           "]";
    s += " Raster ";
    for (const TColourRow& r : w.GridRows())
      if (!r.name.empty()) s += "[" + r.key + "|" + r.name + "]";
    return s;
  };
  const std::string before = "[010|weiß][020|blau]";
  const std::string loaded = before + " Raster [010|weiß][020|blau]";
  const std::string reset = before + " Raster ";
  // Finds the breed with "Rasse suchen", the first breed found taken with Return.
  const auto choose = [&w, &rassuch] {
    qtfe::MouseClick(w.EdSuchRasse_Text);
    qtfe::TypeAtKeyboard("Testkr");
    qtfe::WhenShown(rassuch, [] { qtfe::TypeAtKeyboard("\r"); });
    qtfe::MouseClick(w.BtnRasseSuchen);
    ASSERT_EQ(w.FRasse, "900");
  };
  // Under an X server a box closed gives the keyboard back to the window a moment later: the
  // focus is read once the window has it.
  const auto settle = [&w] { kwtest::FocusName(w); };
  // The ways a field is left here: its action, "Alles Abbrechen" (the default button, which
  // Return presses too) and "Ende" go through whatever the field holds.
  enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kClickAction, kClickCancel, kAltEnd, kReturnOnAction };
  const char* const way_names[] = {"Tab",          "Shift+Tab", "Return", "Klick woanders", "Klick Aktion",
                                   "Klick Alles Abbrechen", "Alt+E", "Return auf Aktion"};
  // A value: `says` the one message that refuses it where the field is left ("" when nothing
  // is checked there) or where the action acts on it; `acted` what the action leaves.
  struct TValue {
    std::string text;
    std::string left_says;
    std::string action_says;
    std::string acted;
    std::string focus_after = "";  // after the action ("" when it keeps the focus where it went)
  };
  struct TField {
    ui::TEdit& edit;
    ui::TButton& action;
    ui::TControl& elsewhere;
    std::string after_tab, after_shift_tab;
    std::vector<TValue> values;
  };
  // The program's own box is counted by its name.
  const std::string step = "TFNR";
  const std::string copied = before + " Kopie [051|Kopie|050|2] Raster ";
  const std::vector<TField> fields = {
      // The step numbers the grid with "erzeugen"; "Speichern" stores the grid as it stands.
      {w.EdSchritt,
       w.BtnErzeugen,
       w.EdKopieRasse_Text,
       w.SGrdFarbe.Name(),
       w.EdKopieKaefiggroesse.Name(),
       {{"", step, step, loaded},
        {"x", "'x' ist kein gültiger Integerwert", "'x' ist kein gültiger Integerwert", loaded},
        {"11", step, step, loaded},
        {"5", "", "", before + " Raster [005|weiß][010|blau]", w.BtnErzeugen.Name()}}},
      {w.EdSchritt,
       w.BtnSpeichern,
       w.EdKopieRasse_Text,
       w.SGrdFarbe.Name(),
       w.EdKopieKaefiggroesse.Name(),
       {{"x", "'x' ist kein gültiger Integerwert", "'x' ist kein gültiger Integerwert", loaded},
        {"5", "", "TFNR", reset, w.EdSuchRasse_Text.Name()}}},
      // The copy's fields are checked by "Kopieren" only; a copy done empties the window.
      {w.EdKopieRasse,
       w.BtnKopieren,
       w.EdSchritt,
       w.EdKopieRasse_Text.Name(),
       w.EdKopieGruppe.Name(),
       {{"", "", "TFNR", loaded},
        {"9", "", "TFNR", loaded},
        {"900", "", "TFNR", reset, w.EdSuchRasse_Text.Name()},
        // Typing the key brings the breed's cage size into the copy again.
        {"901", "", "", before + " Kopie [051|Kopie|045|2] Raster ", w.EdSuchRasse_Text.Name()}}},
      // A group the standard lacks is refused by the copy.
      {w.EdKopieGruppe,
       w.BtnKopieren,
       w.EdSchritt,
       w.EdKopieRasse.Name(),
       w.BtnRasseSuchen.Name(),
       {{"", "", "TFNR", reset, w.EdSuchRasse_Text.Name()},
        {"052", "", "TFNR", reset, w.EdSuchRasse_Text.Name()},
        {"040", "", "", before + " Kopie [040|Kopie|050|2] Raster ", w.EdSuchRasse_Text.Name()}}},
      {w.EdKopieRasse_Text,
       w.BtnKopieren,
       w.EdSchritt,
       w.EdKopieKaefiggroesse.Name(),
       w.EdKopieRasse.Name(),
       {{"", "", "TFNR", loaded},
        {"Kopie", "", "", copied, w.EdSuchRasse_Text.Name()}}},
      {w.EdKopieKaefiggroesse,
       w.BtnKopieren,
       w.EdSchritt,
       w.BtnKopieren.Name(),
       w.EdKopieRasse_Text.Name(),
       {{"", "", "TFNR", loaded},
        {"45", "", "TFNR", loaded},
        {"050", "", "", copied, w.EdSuchRasse_Text.Name()}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  // Return held on each action once, with the first field's last value: it acts once.
  std::vector<const ui::TButton*> held_on;
  for (const TField& field : fields) {
    for (const TValue& value : field.values) {
      const bool held = &value == &field.values.back() &&
                        std::find(held_on.begin(), held_on.end(), &field.action) == held_on.end();
      if (held) held_on.push_back(&field.action);
      for (int way = 0; way < (held ? 8 : 7); ++way) {
        const TWay how = static_cast<TWay>(way);
        // The step's ways are walked once, with "erzeugen"; with "Speichern" only its click.
        if (&field.action == &w.BtnSpeichern && how != TWay::kClickAction && how != TWay::kReturnOnAction) continue;
        kwtest::TKeyboardRow row;
        row.name = field.edit.Name() + " \"" + value.text + "\", " +
                   (how == TWay::kClickAction      ? "Klick " + field.action.Caption()
                    : how == TWay::kReturnOnAction ? "Return auf " + field.action.Caption()
                                                   : way_names[way]);
        row.prepare = prepare;
        row.act = [&w, &field, value, how, choose, settle] {
          choose();
          // For a copy its key, name and cage size, as a user types them (a name typed takes
          // "erzeugen" and "Speichern" away); then the field's value.
          if (&field.action == &w.BtnKopieren) {
            qtfe::MouseClick(w.EdKopieRasse);
            qtfe::TypeAtKeyboard("901");
            qtfe::MouseClick(w.EdKopieRasse_Text);
            qtfe::TypeAtKeyboard("Kopie");
            qtfe::MouseClick(w.EdKopieKaefiggroesse);
            w.EdKopieKaefiggroesse.SetText("");
            qtfe::TypeAtKeyboard("050");
          }
          qtfe::MouseClick(field.edit);
          field.edit.SetText("");
          qtfe::TypeAtKeyboard(value.text);
          switch (how) {
            case TWay::kTab: kwtest::Tab(); break;
            case TWay::kShiftTab: kwtest::ShiftTab(); break;
            case TWay::kReturn: kwtest::Return(); break;
            case TWay::kClickElsewhere: qtfe::MouseClick(field.elsewhere); break;
            case TWay::kClickAction: qtfe::MouseClick(field.action); break;
            case TWay::kReturnOnAction:
              qtfe::FocusControl(field.action);
              kwtest::Return();
              break;
            case TWay::kClickCancel: qtfe::MouseClick(w.BtnAllesAbbrechen); break;
            case TWay::kAltEnd: qtfe::PressAlt('e'); break;
          }
          settle();
        };
        const bool left_refused = !value.left_says.empty();
        row.holds = loaded;
        switch (how) {
          case TWay::kTab:
          case TWay::kShiftTab:
          case TWay::kClickElsewhere:
            row.focus = left_refused            ? field.edit.Name()
                        : how == TWay::kTab      ? field.after_tab
                        : how == TWay::kShiftTab ? field.after_shift_tab
                                                 : field.elsewhere.Name();
            row.messages = left_refused ? 1 : 0;
            row.says = value.left_says;
            break;
          case TWay::kClickAction:
          case TWay::kReturnOnAction:
            // A value its field refuses keeps the focus there; the action's own refusal leaves
            // it on the button.
            row.messages = value.action_says.empty() ? 0 : 1;
            row.says = value.action_says;
            row.holds = value.acted;
            row.focus = left_refused                ? field.edit.Name()
                        : !value.focus_after.empty() ? value.focus_after
                                                     : field.action.Name();
            break;
          case TWay::kReturn:
          case TWay::kClickCancel:
            row.focus = w.EdSuchRasse_Text.Name();
            row.holds = reset;
            break;
          case TWay::kAltEnd: row.focus = "(zu)"; break;
        }
        rows.push_back(how == TWay::kReturnOnAction ? kwtest::HeldReturn(row) : row);
      }
    }
  }
  // A colour typed into the grid reaches the breed only through the save's check: without its
  // key it is refused once; numbered by "erzeugen" it is saved.
  const auto type_colour = [&w, choose] {
    choose();
    ASSERT_TRUE(qtfe::MouseClickCell(w.SGrdFarbe, 1, 3));
    qtfe::TypeAtKeyboard("rot");
    kwtest::Return();
  };
  rows.push_back({"Farbe im Raster ohne Schlüssel, Klick Speichern", prepare,
                  [&w, type_colour, settle] {
                    type_colour();
                    qtfe::MouseClick(w.BtnSpeichern);
                    settle();
                  },
                  w.BtnSpeichern.Name(), 1, before + " Raster [010|weiß][020|blau][|rot]",
                  "TFNR"});
  rows.push_back({"Farbe im Raster, erzeugen, Speichern", prepare,
                  [&w, type_colour, settle] {
                    type_colour();
                    qtfe::MouseClick(w.BtnErzeugen);
                    qtfe::MouseClick(w.BtnSpeichern);
                    settle();
                  },
                  w.EdSuchRasse_Text.Name(), 1, "[010|weiß][020|blau][030|rot] Raster ",
                  "TFNR"});
  rows.push_back({"Farbe im Raster zu lang, erzeugen", prepare,
                  [&w, choose, settle] {
                    choose();
                    ASSERT_TRUE(qtfe::MouseClickCell(w.SGrdFarbe, 1, 3));
                    qtfe::TypeAtKeyboard(std::string(41, 'g'));
                    qtfe::MouseClick(w.BtnErzeugen);
                    qtfe::MouseClick(w.BtnSpeichern);
                    settle();
                  },
                  w.BtnSpeichern.Name(), 2, before + " Raster [010|weiß][020|blau][030|" + std::string(41, 'g') + "]",
                  "TFNR"});
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); }, {&rassuch});
}
#endif

}  // namespace
}  // namespace kw

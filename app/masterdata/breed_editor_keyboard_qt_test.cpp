// The breed editor under Qt with real key events: a breed found by the search, then one of its
// fields or of a new or a clicked colour gets an empty, a refused or a valid value and is left or
// saved from in each way a user has; then where the focus is, how many messages came and what the
// breed and its colours are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masterdata/breed_editor.h"
#include "app/masterdata/breed_search.h"
#include "app/masterdata/breed_test_support.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class BreedEditorKeyboardQtTest : public kwtest::TBreedWindowSuite {};

TEST_F(BreedEditorKeyboardQtTest, EveryFieldOfBreedAndColourLeftOrSavedInEveryWay) {
  TFRassuch rassuch;
  TFRasseFarbe window(Executor());
  auto& w = window;
  const auto prepare = [this] {
    Run("delete from FARBE where FARBE_KEY1_GRUPPE = '030' and FARBE_KEY1_RASSE in ('800', '801')");
    Run("delete from RASSE where RASSE_KEY1_GRUPPE = '030' and RASSE_KEY1_RASSE in ('800', '801')");
    TBreedStore store(Executor());
    store.SaveBreed({"030", "800", "Orloff", "rar", "060", ""});
    store.SaveColour({"030", "800", "010", "rot", ""});
  };
  const auto stored = [] {
    std::string s;
    for (const TSqlRow& r : Rows("select RASSE_KEY2_TEXT_RASSE, RASSE_BEMERKUNG, RASSE_KAEFIGGROESSE from RASSE "
                                 "where RASSE_KEY1_GRUPPE = '030' and RASSE_KEY1_RASSE in ('800', '801') "
                                 "order by RASSE_KEY1_RASSE"))
      s += "[" + kwtest::JoinCells(r) + "]";
    for (const TSqlRow& r : Rows("select FARBE_KEY1_FARBE, FARBE_TEXT_FARBE from FARBE "
                                 "where FARBE_KEY1_GRUPPE = '030' and FARBE_KEY1_RASSE = '800' order by FARBE_KEY1_FARBE"))
      s += "[" + kwtest::JoinCells(r) + "]";
    return s;
  };
  const std::string before = "[Orloff|rar|060][010|rot]";
  using kwtest::TWay;
  // A value: `refused` when leaving the field refuses it, with `messages` (one note, after a beep
  // where it is no number); a save from it stores `holds` (the breed as before where the save
  // refuses it).
  struct TValue {
    std::string text;
    bool refused;
    int messages;
    std::string holds;
  };
  // Where a row starts: the breed found with a new colour proposed, a colour of it clicked in the
  // grid, or a new breed of its group ("neue Rasse") with its name and cage size typed.
  enum class TStart { kNewColour, kClickedColour, kNewBreed };
  struct TField {
    ui::TEdit& edit;
    TStart start;
    ui::TButton& save;
    ui::TControl& elsewhere;
    std::string after_tab, after_shift_tab, after_save;
    std::vector<TValue> values;
  };
  const std::vector<TField> fields = {
      {w.EdRassetext,
       TStart::kNewColour,
       w.BtnRasseSpeichern,
       w.EdRassebemerkung,
       w.EdRassebemerkung.Name(),
       w.BtnRassenDerGruppe.Name(),
       w.EdFarbetext.Name(),
       {{"", false, 0, "[|rar|060][010|rot]"}, {"Orloff neu", false, 0, "[Orloff neu|rar|060][010|rot]"}}},
      {w.EdKaefiggroesse,
       TStart::kNewColour,
       w.BtnRasseSpeichern,
       w.EdRassebemerkung,
       w.BtnRasseSuchen.Name(),
       w.EdRassebemerkung.Name(),
       w.EdFarbetext.Name(),
       {{"", true, 1, before},
        {"x", true, 1, before},
        {"12", true, 1, before},
        {"075", false, 0, "[Orloff|rar|075][010|rot]"}}},
      // A new colour's key, once accepted, hands the focus to its name whichever way it is left.
      {w.EdFarbe,
       TStart::kNewColour,
       w.BtnFarbeSpeichern,
       w.EdFarbetext,
       w.EdFarbetext.Name(),
       w.EdFarbetext.Name(),
       w.EdFarbetext.Name(),
       {{"", true, 1, before}, {"x", true, 1, before}, {"5", true, 1, before}, {"030", false, 0, before + "[030|gelb]"}}},
      {w.EdFarbetext,
       TStart::kNewColour,
       w.BtnFarbeSpeichern,
       w.EdFarbebemerkung,
       w.EdFarbebemerkung.Name(),
       w.EdFarbe.Name(),
       w.EdFarbetext.Name(),
       {{"", false, 1, before}, {"blau", false, 0, before + "[020|blau]"}}},
      {w.EdFarbetext,
       TStart::kClickedColour,
       w.BtnFarbeSpeichern,
       w.EdFarbebemerkung,
       w.EdFarbebemerkung.Name(),
       w.BtnRasseLoeschen.Name(),
       w.EdFarbetext.Name(),
       {{"", false, 1, before}, {"hellrot", false, 0, "[Orloff|rar|060][010|hellrot]"}}},
      // A new breed's key, once accepted, hands the focus to its name whichever way it is left.
      {w.EdRasse,
       TStart::kNewBreed,
       w.BtnRasseSpeichern,
       w.EdRassetext,
       w.EdRassetext.Name(),
       w.EdRassetext.Name(),
       w.EdFarbetext.Name(),
       {{"", true, 1, before},
        {"1a", true, 1, before},
        {"12", true, 1, before},
        {"801", false, 0, "[Orloff|rar|060][Neu||070][010|rot]"}}},
  };
  // "Orl" searched and the breed found taken with Return; the row's start made and its value typed.
  const auto typed = [&w, &rassuch](const TField& field, const TValue& value) {
    qtfe::MouseClick(w.EdRassetext);
    qtfe::TypeAtKeyboard("Orl");
    qtfe::WhenShown(rassuch, [] { qtfe::TypeAtKeyboard("\r"); });
    qtfe::MouseClick(w.BtnRasseSuchen);
    ASSERT_EQ(w.EdRasse.Text(), "800");
    switch (field.start) {
      case TStart::kNewColour:
        qtfe::MouseClick(w.EdFarbetext);
        qtfe::TypeAtKeyboard("gelb");
        break;
      case TStart::kClickedColour:
        ASSERT_TRUE(qtfe::MouseClickCell(w.DBGrdFarbe, 1, 0));
        ASSERT_EQ(w.EdFarbe.Text(), "010");
        break;
      case TStart::kNewBreed:
        qtfe::MouseClick(w.BtnNeueRasse);
        ASSERT_EQ(w.EdRasse.Text(), "000");
        qtfe::MouseClick(w.EdKaefiggroesse);
        qtfe::TypeAtKeyboard("070");
        qtfe::MouseClick(w.EdRassetext);
        qtfe::TypeAtKeyboard("Neu");
        break;
    }
    qtfe::MouseClick(field.edit);
    field.edit.SetText("");
    qtfe::TypeAtKeyboard(value.text);
  };
  const char* const starts[] = {"", "Farbe geklickt, ", "neue Rasse, "};
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    for (const TValue& value : field.values) {
      for (const TWay how : kwtest::kWaysWithoutSaveKey) {
        kwtest::TKeyboardRow row;
        row.name = starts[static_cast<int>(field.start)] + field.edit.Name() + " \"" + value.text + "\", " +
                   kwtest::WayName(how);
        row.prepare = prepare;
        row.act = [&w, &typed, &field, value, how] {
          typed(field, value);
          kwtest::Leave(how, field.elsewhere, field.save);
          // Under an X server a note closed gives the keyboard back to the window a moment
          // later: the focus is read once the window has it.
          kwtest::FocusName(w);
        };
        row.holds = before;
        const bool stays = value.refused;
        switch (how) {
          case TWay::kTab: row.focus = stays ? field.edit.Name() : field.after_tab; break;
          case TWay::kShiftTab: row.focus = stays ? field.edit.Name() : field.after_shift_tab; break;
          case TWay::kClickElsewhere: row.focus = stays ? field.edit.Name() : field.elsewhere.Name(); break;
          // The window has no default button while a breed is loaded: Return does nothing. Once a
          // cage size is accepted it presses the colour's save, which refuses a colour without a key.
          case TWay::kReturn:
            row.focus = field.edit.Name();
            row.messages = field.start == TStart::kNewBreed ? 1 : 0;
            break;
          case TWay::kClickSave:
            row.focus = stays || value.messages > 0 ? field.edit.Name() : field.after_save;
            row.holds = value.holds;
            break;
          // Ende goes without checking the field: the breed has its colour.
          case TWay::kAltEnd: row.focus = "(zu)"; break;
          default: break;  // not ways of this window
        }
        if ((stays && how != TWay::kAltEnd && how != TWay::kReturn) || how == TWay::kClickSave)
          row.messages = value.messages;
        rows.push_back(row);
        // Return held on the breed's and the colour's save once: each saves once.
        if (how == TWay::kClickSave && field.start == TStart::kNewColour && !value.refused && value.messages == 0 &&
            (&field.edit == &w.EdRassetext || &field.edit == &w.EdFarbetext) && &value == &field.values.back()) {
          row.name = field.edit.Name() + " \"" + value.text + "\", Return auf " + field.save.Name();
          row.act = [&w, &typed, &field, value] {
            typed(field, value);
            qtfe::FocusControl(field.save);
            kwtest::Return();
            kwtest::FocusName(w);
          };
          rows.push_back(kwtest::HeldReturn(row));
        }
      }
    }
  }
  // Return held on the colour's delete deletes once; on the breed's, which asks first, it asks once.
  // The breed has a second colour here, so that it may be left without the one deleted.
  const TField& clicked = fields[4];
  const auto with_second = [this, prepare] {
    prepare();
    TBreedStore(Executor()).SaveColour({"030", "800", "020", "grün", ""});
  };
  for (ui::TButton* button : {&w.BtnFarbeLoeschen, &w.BtnRasseLoeschen}) {
    const bool colour = button == &w.BtnFarbeLoeschen;
    rows.push_back(kwtest::HeldReturn({std::string(starts[1]) + "Return auf " + button->Name(), with_second,
                                       [&w, &typed, &clicked, button] {
                                         typed(clicked, clicked.values.back());
                                         qtfe::FocusControl(*button);
                                         kwtest::Return();
                                         kwtest::FocusName(w);
                                       },
                                       button->Name(), colour ? 0 : 1,
                                       colour ? "[Orloff|rar|060][020|grün]" : before + "[020|grün]"}));
  }
  // A breed saved without a colour cannot be left: it is given one (not read) before Ende.
  const auto leave = [] {
    Run("insert into FARBE (FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE, FARBE_TEXT_FARBE) "
        "values ('030', '801', '010', 'weiß')");
    qtfe::PressAlt('e');
  };
  kwtest::RunKeyboardTable(window, rows, stored, leave, {&rassuch});
}
#endif

}  // namespace
}  // namespace kw

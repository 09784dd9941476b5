// The animal window's keyboard paths under Qt with real key events, one table: "Spalte" and
// "Anzahl" with an empty, a refused and a valid value, on a new sheet and on one with stored
// animals, left by Tab, Shift+Tab, Return, a click elsewhere, a click on "Übernehmen" and Alt+B
// ("&Bogen ist fertig", which saves the sheet and closes the window; it never refuses an empty
// field).
// Each row checks where the keyboard is, how many messages came up and how many animals the
// form holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/entries/animal_window.h"
#include "app/entries/entries_test_support.h"
#include "app/entries/header_window.h"

#ifdef KW_HAVE_QT
#include "app/entries/keyboard_table_qt_support.h"
#include "platform/qt/qt_smoke_support.h"
#include "platform/qt/qt_user.h"
#endif

namespace kw::animal_keys {

#ifdef KW_HAVE_QT
using kwtest::TLeave;

// What "Übernehmen" does with a value: takes `taken` animals over, or refuses it with `says`
// messages (a count that is no number only beeps).
struct TSample {
  const char* kind;
  const char* text;
  int taken;
  std::size_t says;
};

struct TField {
  ui::TEdit* edit;
  std::vector<TSample> samples;
  ui::TControl* tab;
  ui::TControl* back;
};

class AnimalKeysQtTest : public kwtest::TEntriesSuite {};

TEST_F(AnimalKeysQtTest, SpalteAndAnzahlLeftEveryWayKeepTheFocusMessagesAndAnimalsRight) {
  kwtest::OffscreenSnapshotDir();
  Run("delete from KONDA3");  // no preferred breed: the keys below stand
  TFNR box;
  TFAuskopf header(Executor());
  TFAuspos animals(Executor(), header);
  auto& a = animals;
  header.FGebuehren = Fees();
  header.FAbtNr = {"1", "2", "3", "4", "5", "6", "0", "0", "0"};
  header.EdAbtNr.SetText("1");
  header.FName = "Huhn";
  header.FVorname = "Hanna";
  const std::string colour = Colour();
  const std::vector<TField> fields = {
      {&a.EdSpalte,
       {{"leer", "", 0, 1}, {"verkehrt", "x", 0, 1}, {"richtig", "3", 2, 0}},
       &a.EdAnzahl,
       &a.BtnRasseFragmentSuchen},
      {&a.EdAnzahl,
       {{"leer", "", 0, 0}, {"verkehrt", "x", 0, 0}, {"richtig", "3", 3, 0}},
       &a.BtnUebernehmen,  // enabled by the count typed before
       &a.EdSpalte},
  };
  const TLeave leaves[] = {TLeave::kTab,       TLeave::kShiftTab,
                           TLeave::kReturn,    TLeave::kClickElsewhere,
                           TLeave::kClickSave, TLeave::kClose};
  struct TRow {
    std::string name;
    const TField* field;
    const TSample* sample;
    TLeave leave;
    bool stored;
    int number;
  };
  std::vector<TRow> rows;
  int number = 4000;
  for (const TField& f : fields)
    for (const TSample& s : f.samples)
      for (const bool stored : {false, true})
        for (const TLeave leave : leaves) {
          const int n = ++number;
          rows.push_back({std::string(f.edit->Name()) + " " + s.kind +
                              (stored ? ", mit Tieren, " : ", neu, ") +
                              (leave == TLeave::kClickSave ? "Klick auf Übernehmen"
                               : leave == TLeave::kClose   ? "Alt+B"
                                                           : kwtest::LeaveName(leave)),
                          &f, &s, leave, stored, n});
          if (stored)
            Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_GESCHLECHT, KEY3_KAEFIGNR, "
                "KEY3_KAEFIGALPHA, "
                "RASSETEXT, FARBETEXT, VK_PREIS, STANDGELD) values (" +
                std::to_string(n) + ", 1, '1', 0, ' ', 'Italiener', 'rebhuhnfarbig', 0, 3)");
        }
  const auto count = [&](const TRow& row) {
    return std::stoi(
        Rows("select count(*) from AUSPOS where KEY1_AUSNR = " + std::to_string(row.number))
            .at(0)
            .at(0));
  };

  const auto run_row = [&](const TRow& row, kwtest::TMessageAnswers& answers) {
    const TField& f = *row.field;
    const TSample& s = *row.sample;
    const int before = count(row);
    // The breed and colour by their keys, and a take-over typed as the user does: the code moves
    // on to the count, the count on to "Übernehmen", which it enables.
    a.EdSuchGruppe.SetText("030");
    a.EdSuchRasse.SetText("010");
    a.EdSuchFarbe.SetText(colour);
    EXPECT_TRUE(qtfe::MouseClick(a.EdSpalte)) << row.name;
    qtfe::TypeAtKeyboard("12");
    EXPECT_EQ(kwtest::FocusName(), "BtnUebernehmen") << row.name;
    EXPECT_TRUE(qtfe::MouseClick(*f.edit)) << row.name;
    f.edit->SetText(s.text);
    answers.Clear();
    // The window is closed by "&Bogen ist fertig", which saves the sheet.
    if (row.leave == TLeave::kClose)
      qtfe::PressAlt('b');
    else
      kwtest::Leave(row.leave, a.EdSuchRasse_Text, a.BtnUebernehmen, a.BtnFertig);
    const bool closed = !a.Visible();
    const std::string focus = closed ? "(geschlossen)" : kwtest::FocusName(a);
    const std::size_t messages = answers.Texts().size();

    std::string want_focus;
    std::size_t want_messages = 0;
    int want_count = before;
    switch (row.leave) {
      case TLeave::kTab:
        want_focus = f.tab->Name();
        break;
      case TLeave::kShiftTab:
        want_focus = f.back->Name();
        break;
      case TLeave::kClickElsewhere:
        want_focus = a.EdSuchRasse_Text.Name();
        break;
      case TLeave::kReturn:
        // The window has no default button: Return in a field leaves everything as it is, the
        // take-over is "Übernehmen", to which the count typed leads.
        want_focus = f.edit->Name();
        break;
      case TLeave::kClickSave:
        // Taken over, the keyboard in "Spalte" for the next; refused, in the field refused.
        want_focus = s.taken > 0 ? a.EdSpalte.Name() : f.edit->Name();
        want_messages = s.says;
        want_count = before + s.taken;
        break;
      default:
        want_focus = "(geschlossen)";
        break;
    }
    EXPECT_EQ(focus, want_focus) << row.name;
    EXPECT_EQ(messages, want_messages)
        << row.name << ": " << testing::PrintToString(answers.Texts());
    EXPECT_EQ(count(row), want_count) << row.name;
    if (!closed) qtfe::PressAlt('b');
    EXPECT_FALSE(a.Visible()) << row.name << ": Alt+B closes the window";
    EXPECT_EQ(count(row), want_count) << row.name << ": after Alt+B";
  };

  kwtest::TTableShow show(box);
  for (const TRow& row : rows) {
    header.FAusnr = row.number;
    header.FMeldungVorhanden = row.stored;
    header.FSummeLautBogen =
        row.stored ? 3 : 0;  // the stored animal's fee: no difference to report
    header.FSummeErrechnet = 0;
    show.Open(animals, [&] { run_row(row, show.Answers()); });
  }
}
#endif

}  // namespace kw::animal_keys

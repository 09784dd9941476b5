// The animal window's keyboard paths under Qt with real key events, in tables: "Spalte" and
// "Anzahl" with an empty, a refused and a valid value, on a new sheet and on one with stored
// animals, left by Tab, Shift+Tab, Return, a click elsewhere, a click on "Übernehmen", Escape,
// Alt+B and a click on "&Bogen ist fertig" (which saves the sheet and closes the window; it never
// refuses an empty field); the grid's typed cells and the breed and colour keys, each refused value with one
// message and nothing stored.
// Each row checks where the keyboard is, how many messages came up and what the form holds.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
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

class AnimalKeysQtTest : public kwtest::TEntriesSuite {
 protected:
  // The header of an exhibitor's form in department 1, shown under Qt without a preferred breed,
  // so that the breed and colour keys typed stand.
  void PrepareSheet(TFAuskopf& header) {
    kwtest::OffscreenSnapshotDir();
    Run("delete from KONDA3");
    header.FGebuehren = Fees();
    header.FAbtNr = {"1", "2", "3", "4", "5", "6", "0", "0", "0"};
    header.EdAbtNr.SetText("1");
    header.FName = "Huhn";
    header.FVorname = "Hanna";
  }
  // The header stands on form `form`, stored with one animal (StoreOneAnimal) or new; the fee
  // declared is the stored animal's, so there is no difference to report.
  void ForForm(TFAuskopf& header, int form, bool stored) {
    header.FAusnr = form;
    header.FMeldungVorhanden = stored;
    header.FSummeLautBogen = stored ? 3 : 0;
    header.FSummeErrechnet = 0;
  }
  // Form `form` holds one animal, its fee 3.
  void StoreOneAnimal(int form) {
    Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_GESCHLECHT, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, "
        "RASSETEXT, FARBETEXT, VK_PREIS, STANDGELD) values (" +
        std::to_string(form) + ", 1, '1', 0, ' ', 'Italiener', 'rebhuhnfarbig', 0, 3)");
  }
};

TEST_F(AnimalKeysQtTest, SpalteAndAnzahlLeftEveryWayKeepTheFocusMessagesAndAnimalsRight) {
  TFNR box;
  TFAuskopf header(Executor());
  TFAuspos animals(Executor(), header);
  auto& a = animals;
  PrepareSheet(header);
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
  // The window has no "Abbrechen": Escape stands in the place of Alt+A.
  const TLeave leaves[] = {TLeave::kTab,       TLeave::kShiftTab, TLeave::kReturn, TLeave::kClickElsewhere,
                           TLeave::kClickSave, TLeave::kClose,    TLeave::kClickClose, TLeave::kCancel};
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
                               : leave == TLeave::kCancel  ? "Escape"
                               : leave == TLeave::kClickClose ? "Klick auf Bogen ist fertig"
                                                           : kwtest::LeaveName(leave)),
                          &f, &s, leave, stored, n});
          if (stored)
            StoreOneAnimal(n);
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
    else if (row.leave == TLeave::kCancel)
      kwtest::Escape();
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
      case TLeave::kCancel:
        // Without a cancel button Escape leaves the field and what it holds as they are.
        want_focus = f.edit->Name();
        EXPECT_EQ(f.edit->Text(), s.text) << row.name;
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
    ForForm(header, row.number, row.stored);
    show.Open(animals, [&] { run_row(row, show.Answers()); });
  }
}
// The grid's typed cells ("Vk-Preis", "Standgeld" and a sex column) of a stored animal and of one
// taken over in the showing, left by Alt+B, a click on "Bogen ist fertig" and Return held down on
// it: a refused value gives one message, keeps the window open on the grid and stores nothing; an
// accepted one is stored.
TEST_F(AnimalKeysQtTest, TypedGridCellsRefusedGiveOneMessageAndStoreNothing) {
  TFNR box;
  TFAuskopf header(Executor());
  TFAuspos animals(Executor(), header);
  auto& a = animals;
  PrepareSheet(header);
  const std::string colour = Colour();
  // The grid's typed cells by their headings, as the window shows them; a sample's value is
  // refused, or stored as `holds` (the start of the column's stored text).
  struct TSample {
    const char* text;
    bool refused;
    const char* holds;
  };
  struct TCell {
    std::string heading;
    const char* column_name;
    std::vector<TSample> samples;
    int column = -1;
  };
  std::vector<TCell> cells = {
      {"Vk-Preis", "VK_PREIS", {{"", false, "0"}, {"12,5", true, ""}, {"-5", true, ""}, {"15", false, "15"}}},
      {"Standgeld", "STANDGELD", {{"drei", true, ""}, {"1e308", true, ""}, {"4,50", false, "4,5"}}},
      // The sex of a "1,0 jung": no sign or a letter that is none is refused, a small "x" taken.
      {"1,0j", "KEY2_GESCHLECHT", {{"", true, ""}, {"Q", true, ""}, {"x", false, "1"}}},
  };
  for (TCell& c : cells)
    for (int col = 0; col < a.SGrdAuspos.ColCount(); ++col)
      if (a.SGrdAuspos.Cells(col, 0) == c.heading) c.column = col;
  struct TRow {
    std::string name;
    const TCell* cell;
    const TSample* sample;
    bool stored;
    int way;  // 0 Alt+B, 1 a click on "Bogen ist fertig", 2 Return held down on it
    int number;
  };
  std::vector<TRow> rows;
  int number = 5000;
  for (const TCell& c : cells)
    for (const TSample& sample : c.samples)
      for (const bool stored : {false, true})
        for (const int way : {0, 1, 2}) {
          const int n = ++number;
          const char* const ways[] = {"Alt+B", "Klick auf Bogen ist fertig", "Return gehalten auf Bogen ist fertig"};
          rows.push_back({c.heading + " \"" + sample.text + "\"" + (stored ? ", gespeichert, " : ", neu, ") +
                              ways[way],
                          &c, &sample, stored, way, n});
          if (stored)
            StoreOneAnimal(n);
        }
  for (const TCell& c : cells) ASSERT_GE(c.column, 0) << c.heading;
  const auto held = [&](const TRow& row) {
    return Rows("select count(*), max(" + std::string(row.cell->column_name) +
                ") from AUSPOS where KEY1_AUSNR = " + std::to_string(row.number));
  };

  kwtest::TTableShow show(box);
  for (const TRow& row : rows) {
    ForForm(header, row.number, row.stored);
    std::vector<TSqlRow> before;
    show.Open(animals, [&] {
      if (!row.stored) {
        a.EdSuchGruppe.SetText("030");
        a.EdSuchRasse.SetText("010");
        a.EdSuchFarbe.SetText(colour);
        EXPECT_TRUE(qtfe::MouseClick(a.EdSpalte)) << row.name;
        qtfe::TypeAtKeyboard("11");
        qtfe::TypeAtKeyboard(" ");  // "Übernehmen", which the count led to
      }
      before = held(row);
      EXPECT_EQ(before.at(0).at(0), "1") << row.name << ": one animal before";
      EXPECT_TRUE(qtfe::MouseClickCell(a.SGrdAuspos, row.cell->column, 1)) << row.name;
      const std::string was = a.SGrdAuspos.Cells(row.cell->column, 1);
      a.SGrdAuspos.SetCells(row.cell->column, 1, row.sample->text);
      show.Answers().Clear();
      if (row.way == 1) {
        EXPECT_TRUE(qtfe::MouseClick(a.BtnFertig)) << row.name;
      } else if (row.way == 2) {
        // Its repeats never answer the refusal, nor press the button again behind it.
        qtfe::FocusControl(a.BtnFertig);
        qtfe::HoldAtKeyboard("\r", 12, [] {});
      } else {
        qtfe::PressAlt('b');
      }
      const bool closed = !a.Visible();
      const std::string focus = closed ? "(geschlossen)" : kwtest::FocusName(a);
      // The fee's difference to the declared total is a message of its own after an accepted save.
      std::vector<std::string> refusals;
      for (const std::string& t : show.Answers().Texts())
        if (t.rfind("Differenz", 0) != 0) refusals.push_back(t);
      const bool refused = row.sample->refused;
      EXPECT_EQ(focus, refused ? std::string("SGrdAuspos") : "(geschlossen)") << row.name;
      EXPECT_EQ(refusals.size(), refused ? 1u : 0u) << row.name << ": " << testing::PrintToString(refusals);
      if (refused) {
        EXPECT_EQ(held(row), before) << row.name << ": nothing stored";
        a.SGrdAuspos.SetCells(row.cell->column, 1, was);
        qtfe::PressAlt('b');
      } else {
        const std::string want = row.sample->holds;
        EXPECT_EQ(held(row).at(0).at(1).substr(0, want.size()), want) << row.name;
      }
      EXPECT_FALSE(a.Visible()) << row.name << ": Alt+B closes the window";
    });
  }
}
// The breed and colour keys typed by the user: a key that names no breed or colour is refused by
// "Übernehmen" (a click on it or Space once the count led there) with one message and nothing taken
// over, nor stored by Alt+B after it; a known one takes the animals over and stores them.
TEST_F(AnimalKeysQtTest, KeysNamingNoBreedOrColourGiveOneMessageAndTakeNothingOver) {
  TFNR box;
  TFAuskopf header(Executor());
  TFAuspos animals(Executor(), header);
  auto& a = animals;
  PrepareSheet(header);
  const std::string colour = Colour();
  struct TKey {
    ui::TEdit* edit;
    std::string right;
  };
  const std::vector<TKey> keys = {{&a.EdSuchGruppe, "030"}, {&a.EdSuchRasse, "010"}, {&a.EdSuchFarbe, colour}};
  struct TRow {
    std::string name;
    const TKey* key;
    std::string text;
    bool refused;
    bool stored;
    bool click;
    int number;
  };
  std::vector<TRow> rows;
  int number = 6000;
  for (const TKey& k : keys)
    for (const auto& [kind, text, refused] : std::vector<std::tuple<const char*, std::string, bool>>{
             {"leer", "", true}, {"verkehrt", "999", true}, {"richtig", k.right, false}})
      for (const bool stored : {false, true})
        for (const bool click : {false, true}) {
          const int n = ++number;
          rows.push_back({std::string(k.edit->Name()) + " " + kind + (stored ? ", mit Tieren, " : ", neu, ") +
                              (click ? "Klick auf Übernehmen" : "Leertaste auf Übernehmen"),
                          &k, text, refused, stored, click, n});
          if (stored)
            StoreOneAnimal(n);
        }
  const auto count = [&](const TRow& row) {
    return std::stoi(Rows("select count(*) from AUSPOS where KEY1_AUSNR = " + std::to_string(row.number)).at(0).at(0));
  };

  kwtest::TTableShow show(box);
  for (const TRow& row : rows) {
    ForForm(header, row.number, row.stored);
    const int before = count(row);
    show.Open(animals, [&] {
      for (const TKey& k : keys) k.edit->SetText(&k == row.key ? row.text : k.right);
      EXPECT_TRUE(qtfe::MouseClick(a.EdSpalte)) << row.name;
      qtfe::TypeAtKeyboard("12");
      EXPECT_EQ(kwtest::FocusName(), "BtnUebernehmen") << row.name;
      show.Answers().Clear();
      if (row.click)
        EXPECT_TRUE(qtfe::MouseClick(a.BtnUebernehmen)) << row.name;
      else
        qtfe::TypeAtKeyboard(" ");
      kwtest::FocusName(a);
      EXPECT_EQ(show.Answers().Texts().size(), row.refused ? 1u : 0u)
          << row.name << ": " << testing::PrintToString(show.Answers().Texts());
      EXPECT_EQ(count(row), before + (row.refused ? 0 : 2)) << row.name << ": taken over at once";
      EXPECT_EQ(a.SGrdAuspos.Cells(2, before + 1).empty(), row.refused) << row.name << ": taken over";
      show.Answers().Clear();
      qtfe::PressAlt('b');
      EXPECT_FALSE(a.Visible()) << row.name << ": Alt+B closes the window";
    });
    EXPECT_EQ(count(row), before + (row.refused ? 0 : 2)) << row.name << ": after Alt+B";
  }
}
#endif

}  // namespace kw::animal_keys

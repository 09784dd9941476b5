// The donations window's keyboard paths under Qt with real key events, one table: each field with
// an empty, a refused and a valid value, for a new donation and for a listed one being edited,
// left by Tab, Shift+Tab, Return, a click elsewhere, Alt+S, a click on "Speichern", Alt+E, a click
// on "Ende", and Shift+Tab followed by Alt+S. Each row checks where the keyboard is, how many
// messages came up and what the donation's row holds. The window never refuses to close.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/entries/donation_window.h"
#include "app/entries/entries_test_support.h"
#include "app/entries/header_window.h"

#ifdef KW_HAVE_QT
#include "app/entries/keyboard_table_qt_support.h"
#include "platform/qt/qt_smoke_support.h"
#include "platform/qt/qt_user.h"
#endif

namespace kw::donation_keys {

#ifdef KW_HAVE_QT
using kwtest::TLeave;

// A value of a field: whether leaving the field takes it (a number field refuses with one message
// and holds 0 then), and the row's designation, amount and count after a save from the field.
struct TSample {
  const char* kind;
  const char* text;
  bool refused;
  std::vector<std::string> stored;
};

struct TField {
  ui::TEdit* edit;
  std::vector<TSample> samples;
  ui::TControl* tab;
  ui::TControl* back;
};

struct TRow {
  std::string name;
  const TField* field;
  const TSample* sample;
  TLeave leave;
  bool listed;  // the form's listed donation is edited; else a new one is typed
  int number;
};

class DonationKeysQtTest : public kwtest::TEntriesSuite {};

TEST_F(DonationKeysQtTest, EveryFieldLeftEveryWayKeepsTheFocusMessagesAndRowRight) {
  kwtest::OffscreenSnapshotDir();
  TFNR box;
  TFFn fn;
  TFAuskopf header(Executor());
  header.EdName.SetText("Huhn");
  header.EdVorname.SetText("Hanna");
  TFAusStiftungen window(Executor(), header);
  auto& w = window;
  const std::vector<TField> fields = {
      {&w.EdStiftBez,
       {{"leer", "", false, {"", "4", "3"}}, {"richtig", "SZ", false, {"SZ", "4", "3"}}},
       &w.EdStiftBetrag,
       &w.BtnEnde},  // Shift+Tab goes round to the window's last button
      {&w.EdStiftBetrag,
       {{"leer", "", false, {"SE", "0", "3"}},
        {"verkehrt", "abc", true, {"SE", "0", "3"}},
        {"richtig", "7,50", false, {"SE", "7,5", "3"}}},
       &w.EdStiftAnzahl,
       &w.EdStiftBez},
      {&w.EdStiftAnzahl,
       {{"leer", "", false, {"SE", "4", "0"}},
        {"verkehrt", "x", true, {"SE", "4", "0"}},
        {"richtig", "2", false, {"SE", "4", "2"}}},
       &w.BtnStiftVW,
       &w.EdStiftBetrag},
  };
  const TLeave leaves[] = {TLeave::kTab,
                           TLeave::kShiftTab,
                           TLeave::kReturn,
                           TLeave::kClickElsewhere,
                           TLeave::kAltS,
                           TLeave::kClickSave,
                           TLeave::kClose,
                           TLeave::kClickClose,
                           TLeave::kShiftTabThenSave};
  // The listed donations' rows first: a showing with listed donations makes "Ende" the default
  // button, which the rows of the new donations after them must not inherit.
  std::vector<TRow> rows;
  int number = 3000;
  for (const bool listed : {true, false})
    for (const TField& f : fields)
      for (const TSample& s : f.samples)
        for (const TLeave leave : leaves) {
          const int n = ++number;
          rows.push_back({std::string(f.edit->Name()) + " " + s.kind +
                              (listed ? ", bearbeitet, " : ", neu, ") + kwtest::LeaveName(leave),
                          &f, &s, leave, listed, n});
          if (listed)
            Run("insert into ABWPREISGELD (ABWID, ABWAUSNR, ABWBEZ, ABWWERT, ABWANZAHL, ABWTEXT, "
                "ABWABT) values (" +
                std::to_string(n) + ", " + std::to_string(n) + ", 'SE', 4, 3, 'Zwerghühner', 'S')");
        }
  const auto stored = [&](const TRow& row) {
    return Rows("select ABWBEZ, ABWWERT, ABWANZAHL from ABWPREISGELD where ABWAUSNR = " +
                std::to_string(row.number));
  };

  // Runs one row in the window shown anew; true when it closed the window.
  const auto run_row = [&](const TRow& row, kwtest::TMessageAnswers& answers) {
    const TField& f = *row.field;
    const TSample& s = *row.sample;
    const std::vector<TSqlRow> before = stored(row);
    if (row.listed) {
      EXPECT_TRUE(qtfe::MouseClickCell(w.DBGrid1, 0, 1)) << row.name;
    } else {
      // What a save needs, in the fields the row does not test.
      w.EdStiftBez.SetText("SE");
      w.EdStiftBetrag.SetText("4");
      w.EdStiftAnzahl.SetText("3");
    }
    EXPECT_TRUE(qtfe::MouseClick(*f.edit)) << row.name;
    f.edit->SetText(s.text);
    answers.Clear();
    ui::TControl& elsewhere =
        f.edit == &w.EdStiftBez ? static_cast<ui::TControl&>(w.EdStiftAnzahl) : w.EdStiftBez;
    kwtest::Leave(row.leave, elsewhere, w.BtnSpeichern, w.BtnEnde);
    const bool closed = !w.Visible();
    const std::string focus = closed ? "(geschlossen)" : kwtest::FocusName(w);
    const std::size_t messages = answers.Texts().size();

    // What the row should give: nothing saved, no message, the window closed, unless said below.
    std::string want_focus = "(geschlossen)";
    // An amount or a count refused says so once, wherever its field is left for.
    std::size_t want_messages = 0;
    std::vector<TSqlRow> want_rows = before;
    // Saved: a listed donation is updated, a new one added; the fields are emptied for the next,
    // the keyboard in "Betrag".
    const auto saved = [&] {
      want_focus = "EdStiftBetrag";
      want_rows = {s.stored};
    };
    switch (row.leave) {
      case TLeave::kTab:
      case TLeave::kShiftTab:
      case TLeave::kClickElsewhere: {
        ui::TControl* to = row.leave == TLeave::kTab        ? f.tab
                           : row.leave == TLeave::kShiftTab ? f.back
                                                            : &elsewhere;
        want_focus = s.refused ? f.edit->Name() : to->Name();
        break;
      }
      case TLeave::kReturn:
        // No button is the default once a field has the keyboard, whatever an earlier showing
        // made it: Return leaves the window open with what is typed.
        want_focus = f.edit->Name();
        break;
      case TLeave::kAltS:
      case TLeave::kClickSave:
        // A value refused: the field says so, keeps the keyboard, and nothing is saved.
        if (s.refused)
          want_focus = f.edit->Name();
        else
          saved();
        break;
      case TLeave::kClose:
      case TLeave::kClickClose:
        break;
      case TLeave::kShiftTabThenSave:
        // A number refused shows 0 after its message: that is what is saved.
        saved();
        break;
      default:
        break;
    }
    if (s.refused && row.leave != TLeave::kReturn && row.leave != TLeave::kClose && row.leave != TLeave::kClickClose)
      want_messages = 1;
    EXPECT_EQ(focus, want_focus) << row.name;
    EXPECT_EQ(messages, want_messages)
        << row.name << ": " << testing::PrintToString(answers.Texts());
    EXPECT_EQ(stored(row), want_rows) << row.name;
    if (!closed) qtfe::PressAlt('e');
    EXPECT_FALSE(w.Visible()) << row.name << ": Ende closes the window";
    return true;
  };

  kwtest::TTableShow show(box);
  for (const TRow& row : rows) {
    header.FAusnr = row.number;
    show.Open(window, [&] { run_row(row, show.Answers()); });
  }
}

// A use picked ("Speichern" then the default button), a donation typed, and Return held in the
// amount (20 auto-repeats): one donation is stored, and no repeat saves the emptied fields again
// (which the window would refuse with a message).
TEST_F(DonationKeysQtTest, AReturnHeldAfterAPickedUseStoresOneDonation) {
  TFNR box;
  TFFn fn;
  TFAuskopf header(Executor());
  header.EdName.SetText("Huhn");
  header.EdVorname.SetText("Hanna");
  header.FAusnr = 4001;
  TFAusStiftungen window(Executor(), header);
  auto& w = window;
  w.PickUse = [] { return std::optional<TDonationUse>(TDonationUse{"Zwerghühner", "S", "040000000"}); };
  const auto stored = [] {
    std::string lines;
    for (const auto& line : Rows("select ABWBEZ, ABWWERT, ABWANZAHL, ABWTEXT from ABWPREISGELD where ABWAUSNR = 4001"))
      lines += (lines.empty() ? "" : "/") + kwtest::JoinCells(line);
    return lines;
  };
  kwtest::TKeyboardRow row;
  row.name = "Zwerghühner, SE 4, Return im Betrag";
  row.prepare = [] { Run("delete from ABWPREISGELD where ABWAUSNR = 4001"); };
  row.act = [&w] {
    qtfe::MouseClick(w.BtnStiftVW);
    qtfe::MouseClick(w.EdStiftBez);
    qtfe::TypeAtKeyboard("SE");
    qtfe::MouseClick(w.EdStiftBetrag);
    w.EdStiftBetrag.SetText("");
    qtfe::TypeAtKeyboard("4");
    kwtest::Return();
  };
  row.focus = w.EdStiftBetrag.Name();
  row.holds = "SE|4|1|Zwerghühner";
  kwtest::RunKeyboardTable(window, {row, kwtest::HeldReturn(row)}, stored, [] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace kw::donation_keys

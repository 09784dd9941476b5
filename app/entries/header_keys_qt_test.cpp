// The entry header's keyboard paths under Qt with real key events, one table: each field with an
// empty, a refused and a valid value, in a new and in a stored form, left by Tab, Shift+Tab,
// Return, a click elsewhere, Alt+S, a click on "Speichern", Alt+A, Alt+E, a click on "Ende", a
// click on "Ende" that the form refuses (donations changed) followed by Alt+S, and Shift+Tab
// followed by Alt+S. Each row checks where the keyboard is, how many messages came up and what
// the form's row holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/message_box.h"
#include "app/entries/entries_test_support.h"
#include "app/entries/header_window.h"

#ifdef KW_HAVE_QT
#include "app/entries/keyboard_table_qt_support.h"
#include "platform/qt/qt_smoke_support.h"
#include "platform/qt/qt_user.h"
#endif

namespace kw::header_keys {

#ifdef KW_HAVE_QT
using kwtest::TLeave;

// What a field does with a value.
enum class TTake {
  kAccepted,
  kRefused,      // leaving the field refuses it and keeps the focus in the field
  kEmptied,      // leaving the field says why and empties it, the focus goes on
  kSaveRefuses,  // the field takes it; saving says why and saves nothing
};

struct TSample {
  const char* kind;  // "leer", "verkehrt", "richtig"
  const char* text;
  TTake take;
  const char* stored = nullptr;  // the column's value after a save
  // A refusal: the messages it shows, and what the field holds
  // after it when that is another value (nullptr: the value refused stays).
  std::size_t says = 1;
  const TSample* then = nullptr;
};

// What saving a field's value gives: the messages, where the keyboard is, and the column.
struct TOutcome {
  std::size_t messages;
  std::string focus;
  std::optional<std::string> column;
};

struct TField {
  ui::TEdit* edit;
  const char* column;  // of AUSKOPF
  std::vector<TSample> samples;
  bool new_only = false;
  // Where the keyboard goes when the field is left by Tab, Shift+Tab and a click elsewhere (the
  // field's exit may move it on); nullptr: the next and the previous field of the table, and
  // the control clicked.
  ui::TControl* tab = nullptr;
  ui::TControl* back = nullptr;
  ui::TControl* click = nullptr;
  // Where a save that its checks refuse leaves the keyboard; nullptr: "Speichern".
  ui::TControl* save_refused = nullptr;
  // How the user gets into the field; nullptr: a click into it.
  std::function<void()> reach = {};
  // The same in a new form, and Shift+Tab in a stored one (whose department is fixed), where
  // they differ.
  ui::TControl* click_new = nullptr;
  ui::TControl* back_stored = nullptr;
  // Shift+Tab goes round to "Ende", which the field's check waits for: it runs when the field is
  // left again or the form saved.
  bool back_skips_check = false;
};

struct TRow {
  std::string name;
  const TField* field;
  const TSample* sample;
  TLeave leave;
  bool stored_form;
  int number;
  bool held = false;  // each Return held down
};

// A stored form with a valid value in every field, and donations of 5.00 that the form has not
// saved yet when `donations`.
constexpr const char* kStoredColumns =
    "AUSNR, ADRNR, ABTJUG, NAME, VORNAME, STRASSE, LAND, PLZ, ORT, TELEFON, EMAIL, BANKNAME, IBAN, "
    "KONTOINHABER, REGVETNR, KATALOG, UNKOSTEN, STANDGELD, DIVK1, DIVK2, DIVK3, DIVK4, DIVK5, "
    "ZAHLART, SACHESTATTE, VER_NR, STIFTDM1";
std::string StoredValues(int number) {
  return std::to_string(number) +
         ", 0, '1', 'Alt', 'Anton', 'Altweg 1', 'D', '11111', 'Altdorf', '0911', "
         "'alt@example.org', "
         "'Altbank', '', 'Anton Alt', 'RV 1', 'J', 'J', 10, 0, 0, 0, 0, 0, 'S', 'N', 0, 0";
}

class HeaderKeysQtTest : public kwtest::TEntriesSuite {};

TEST_F(HeaderKeysQtTest, EveryFieldLeftEveryWayKeepsTheFocusMessagesAndRowRight) {
  kwtest::OffscreenSnapshotDir();
  TFNR box;
  TFAuskopf header(Executor());
  auto& h = header;
  const auto account = [&h] {
    EXPECT_TRUE(qtfe::MouseClick(h.EdIBAN));
    qtfe::TypeAtKeyboard("k");
    h.EdBLZ.SetText("37040044");
    EXPECT_TRUE(qtfe::MouseClick(h.EdKontoNr));
  };
  const TSample empty_ok{"leer", "", TTake::kAccepted, ""};
  const auto plain = [&](ui::TEdit& edit, const char* column, const char* valid) {
    return TField{&edit, column, {empty_ok, {"richtig", valid, TTake::kAccepted, valid}}};
  };
  const auto count = [](ui::TEdit& edit, const char* column, ui::TControl* refused) {
    return TField{&edit,
                  column,
                  {{"leer", "", TTake::kAccepted, "0"},
                   {"verkehrt", "x", TTake::kSaveRefuses, nullptr},
                   {"richtig", "2", TTake::kAccepted, "2"}},
                  false,
                  nullptr,
                  nullptr,
                  nullptr,
                  refused};
  };
  // "Katalog" and "Kostenbeitrag" put "J" in place of a value they refuse.
  const TSample yes{"J", "J", TTake::kAccepted, "J"};
  const auto yes_no = [&yes](ui::TEdit& edit, const char* column) {
    return TField{&edit,
                  column,
                  {{"leer", "", TTake::kRefused, nullptr, 1, &yes},
                   {"verkehrt", "X", TTake::kRefused, nullptr, 1, &yes},
                   {"richtig", "N", TTake::kAccepted, "N"}}};
  };
  // A number field refused says so and holds 0.
  const TSample zero{"0", "0,00", TTake::kSaveRefuses};
  // The fields in the order Tab goes through them.
  std::vector<TField> fields = {
      {&h.EdAbtNr,
       "ABTJUG",
       {{"leer", "", TTake::kRefused, nullptr},
        {"verkehrt", "9", TTake::kRefused, nullptr},
        {"richtig", "2", TTake::kAccepted, "2"}},
       true,
       &h.EdName,
       &h.BtnEnde,
       &h.EdName},
      plain(h.EdName, "NAME", "Hahn"),
      plain(h.EdVorname, "VORNAME", "Gustav"),
      plain(h.EdStrasse, "STRASSE", "Am Teich 1"),
      plain(h.EdLand, "LAND", "A"),
      plain(h.EdPLZ, "PLZ", "12345"),
      plain(h.EdOrt, "ORT", "Musterstadt"),
      plain(h.EdTelefon, "TELEFON", "0815"),
      {&h.EdEMail,
       "EMAIL",
       {empty_ok,
        {"verkehrt", "ab.de", TTake::kRefused, nullptr},
        {"richtig", "a@b.de", TTake::kAccepted, "a@b.de"}}},
      plain(h.EdBankname, "BANKNAME", "Kreissparkasse"),
      {&h.EdIBAN,
       "IBAN",
       {empty_ok,
        {"verkehrt", "FR7630006000011234567890189", TTake::kEmptied, ""},
        {"richtig", "DE89370400440532013000", TTake::kAccepted, "DE89370400440532013000"}}},
      {&h.EdKontoNr,
       "IBAN",
       {empty_ok, {"richtig", "532013000", TTake::kAccepted, "DE89370400440532013000"}},
       false,
       &h.EdRegVetNr,
       &h.EdRegVetNr,
       &h.EdRegVetNr,
       nullptr,
       account},
      {&h.EdKontoinhaber,
       "KONTOINHABER",
       {{"richtig", "Greta Hahn", TTake::kAccepted, "Greta Hahn"}}},
      plain(h.EdRegVetNr, "REGVETNR", "DE 09 123"),
      yes_no(h.EdKatalog, "KATALOG"),
      yes_no(h.EdUnkosten, "UNKOSTEN"),
      {&h.EdStandgeld,
       "STANDGELD",
       {{"leer", "", TTake::kSaveRefuses, nullptr},
        {"verkehrt", "abc", TTake::kRefused, nullptr, 1, &zero},
        {"richtig", "12,50", TTake::kAccepted, "12,5"}},
       false,
       nullptr,
       nullptr,
       nullptr,
       &h.EdStandgeld},
      count(h.EdDivK1, "DIVK1", nullptr),
      count(h.EdDivK2, "DIVK2", nullptr),
      count(h.EdDivK3, "DIVK3", nullptr),
      count(h.EdDivK4, "DIVK4", nullptr),
      count(h.EdDivK5, "DIVK5", nullptr),
      plain(h.EdZahlart, "ZAHLART", "B"),
      {&h.EdSachestattE,
       "SACHESTATTE",
       {empty_ok,
        {"verkehrt", "X", TTake::kRefused, nullptr},
        {"richtig", "J", TTake::kAccepted, "J"}}},
      {&h.EdVer_Nr,
       "VER_NR",
       {{"leer", "", TTake::kAccepted, "0"},
        {"verkehrt", "x", TTake::kSaveRefuses, nullptr},
        {"richtig", "12", TTake::kAccepted, "12"}}},
  };
  const auto field = [&fields](ui::TEdit& edit) -> TField& {
    return *std::find_if(fields.begin(), fields.end(),
                         [&edit](const TField& f) { return f.edit == &edit; });
  };
  field(h.EdAbtNr).back_skips_check = true;
  field(h.EdName).back_stored = &h.BtnEnde;
  field(h.EdVorname).click_new =
      &h.EdStrasse;  // a name not in the address book goes on to the street
  // The next and previous field by Tab, passing the account number, which only "k" shows.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    TField& f = fields[i];
    if (f.reach) continue;
    std::size_t next = i + 1, previous = i;
    while (next < fields.size() && fields[next].reach) ++next;
    while (previous > 0 && fields[previous - 1].reach) --previous;
    if (!f.tab) {
      f.tab =
          next < fields.size() ? static_cast<ui::TControl*>(fields[next].edit) : &h.BtnSpeichern;
    }
    if (!f.back && previous > 0) {
      f.back = fields[previous - 1].edit;
    }
  }

  const TLeave leaves[] = {TLeave::kTab,
                           TLeave::kShiftTab,
                           TLeave::kReturn,
                           TLeave::kClickElsewhere,
                           TLeave::kAltS,
                           TLeave::kClickSave,
                           TLeave::kCancel,
                           TLeave::kClose,
                           TLeave::kClickClose,
                           TLeave::kRefusedCloseThenSave,
                           TLeave::kShiftTabThenSave};
  std::vector<TRow> rows;
  int number = 2000;
  for (const TField& f : fields)
    for (const TSample& s : f.samples)
      for (const bool stored : {false, true}) {
        if (stored && f.new_only) continue;
        for (const TLeave leave : leaves) {
          const int n = ++number;
          rows.push_back({std::string(f.edit->Name()) + " " + s.kind +
                              (stored ? ", gespeichert, " : ", neu, ") + kwtest::LeaveName(leave),
                          &f, &s, leave, stored, n});
          if (stored)
            Run(std::string("insert into AUSKOPF (") + kStoredColumns + ") values (" +
                StoredValues(n) + ")");
          if (leave == TLeave::kRefusedCloseThenSave)
            Run("insert into ABWPREISGELD (ABWID, ABWAUSNR, ABWBEZ, ABWWERT, ABWANZAHL, ABWTEXT, "
                "ABWABT) values (" +
                std::to_string(n) + ", " + std::to_string(n) + ", 'SE', 5, 1, 'Zwerghühner', 'S')");
        }
        // Held, Return saves a new form once from a field ("Speichern" is the default button).
        if (f.edit == &h.EdName && &s == &f.samples.back() && !stored)
          rows.push_back({std::string(f.edit->Name()) + " " + s.kind + ", neu, Return gehalten", &f, &s,
                          TLeave::kReturn, false, ++number, true});
      }

  // What a row's column held before it ran: the stored form's value, or no row.
  const auto column_of = [&](const TRow& row) -> std::optional<std::string> {
    const auto found = Rows(std::string("select ") + row.field->column +
                            " from AUSKOPF where AUSNR = " + std::to_string(row.number));
    if (found.empty()) return std::nullopt;
    return found.at(0).at(0);
  };

  const auto run_row = [&](const TRow& row, kwtest::TMessageAnswers& answers) {
    const TField& f = *row.field;
    const TSample& s = *row.sample;
    const std::optional<std::string> before = column_of(row);
    EXPECT_EQ(kwtest::FocusName(), "EdAusnr") << row.name << ": before the row";
    h.EdAbtNr.SetText(f.edit == &h.EdAbtNr ? "" : "1");
    qtfe::TypeAtKeyboard(std::to_string(row.number) + "\r");
    if (!row.stored_form) {
      // A new form: what a save needs, in the fields the row does not test.
      h.EdName.SetText("Neu" + std::to_string(row.number));
      h.EdStandgeld.SetText("10");
      if (row.leave == TLeave::kRefusedCloseThenSave) {
        // Donations captured for the new form: "erfassen / verwalten" sums them.
        if (f.edit == &h.EdAbtNr) h.EdAbtNr.SetText("1");
        EXPECT_TRUE(qtfe::MouseClick(h.BtnStiftVW)) << row.name;
        if (f.edit == &h.EdAbtNr) {
          EXPECT_TRUE(qtfe::MouseClick(h.EdAbtNr)) << row.name;
        }
      }
    }
    if (f.reach)
      f.reach();
    else if (qtfe::FocusedControl() != f.edit) {
      EXPECT_TRUE(qtfe::MouseClick(*f.edit)) << row.name;
    }
    EXPECT_EQ(kwtest::FocusName(), f.edit->Name()) << row.name << ": the field has the keyboard";
    f.edit->SetText(s.text);
    answers.Clear();
    ui::TControl& elsewhere =
        f.edit == &h.EdTelefon ? static_cast<ui::TControl&>(h.EdStrasse) : h.EdTelefon;
    const auto leave = [&] { kwtest::Leave(row.leave, elsewhere, h.BtnSpeichern, h.BtnEnde); };
    if (row.held)
      kwtest::WithReturnHeld(leave);
    else
      leave();
    const bool closed = !h.Visible();
    const std::string focus = closed ? "(geschlossen)" : kwtest::FocusName(h);
    const auto messages = answers.Texts();
    if (!closed && !h.EdAusnr.Enabled()) {
      // The form put aside for the next row; unsaved donations do not hold it.
      h.FStiftGespeichert = h.FStiftSumme;
      qtfe::PressAlt('a');
    }
    // What the row should give.
    const auto save = [&](const TSample& value) -> TOutcome {
      switch (value.take) {
        case TTake::kAccepted:
          return {0, "EdAusnr", value.stored};
        case TTake::kEmptied:
          return {1, "EdAusnr", value.stored};
        case TTake::kRefused:
          return {value.says, f.edit->Name(), before};
        case TTake::kSaveRefuses:
          return {1, f.save_refused ? f.save_refused->Name() : "BtnSpeichern", before};
      }
      return {};
    };
    TOutcome want{0, "EdAusnr", before};
    switch (row.leave) {
      case TLeave::kTab:
      case TLeave::kShiftTab:
      case TLeave::kClickElsewhere: {
        ui::TControl* to = f.tab;
        if (row.leave == TLeave::kShiftTab)
          to = row.stored_form && f.back_stored ? f.back_stored : f.back;
        if (row.leave == TLeave::kClickElsewhere)
          to = !row.stored_form && f.click_new ? f.click_new : f.click ? f.click : &elsewhere;
        const bool checked = !(row.leave == TLeave::kShiftTab && f.back_skips_check);
        if (checked && s.take == TTake::kRefused)
          want = {s.says, f.edit->Name(), before};
        else
          want = {checked && s.take == TTake::kEmptied ? 1u : 0u, to ? to->Name() : "?", before};
        break;
      }
      case TLeave::kReturn:
      case TLeave::kAltS:
      case TLeave::kClickSave:
        want = save(s);
        break;
      case TLeave::kCancel:
        break;
      case TLeave::kClose:
      case TLeave::kClickClose:
        want.focus = "(geschlossen)";
        break;
      case TLeave::kShiftTabThenSave:
        if (s.take == TTake::kRefused && !f.back_skips_check) {
          want = save(s.then ? *s.then : s);
          want.messages += s.says;
        } else {
          // Saved from the control reached; a field passed by without its check is checked now.
          want = save(s);
        }
        break;
      case TLeave::kRefusedCloseThenSave:
        if (s.take == TTake::kRefused) {
          // The field keeps the keyboard: the click never reaches "Ende", and Alt+S saves what the
          // field holds after its refusal.
          want = save(s.then ? *s.then : s);
          want.messages += s.says;
        } else {
          // "Ende" says that the donations are not saved; Alt+S saves.
          want = save(s);
          want.messages += 1;
        }
        break;
    }
    const std::string want_focus = want.focus;
    const std::size_t want_messages = want.messages;
    const std::optional<std::string> want_column = want.column;
    EXPECT_EQ(focus, want_focus) << row.name;
    EXPECT_EQ(messages.size(), want_messages)
        << row.name << ": " << testing::PrintToString(messages);
    EXPECT_EQ(column_of(row), want_column) << row.name;
    return closed;
  };

  // The window is shown again after a row closes it.
  kwtest::TTableShow show(box);
  for (std::size_t next = 0; next < rows.size();) {
    show.Open(header, [&] {
      while (next < rows.size())
        if (run_row(rows[next++], show.Answers())) return;
      qtfe::PressAlt('e');
    });
  }
}
// The entry number is disabled while a form is shown: a click into it leaves the keyboard where it
// is. Where it is open all the same (as the window was seen with it under an X server), leaving it
// by Return, Alt+S or a click on "Speichern" looks the number typed up as Tab does, and nothing
// else: the form that was shown is not saved, and the one looked up neither.
TEST_F(HeaderKeysQtTest, TheEntryNumberLeftForASaveLooksTheNumberUpAndSavesNothing) {
  kwtest::OffscreenSnapshotDir();
  TFNR box;
  TFAuskopf h(Executor());
  const auto prepare = [&](bool stored) {
    return [&, stored] {
      Run("delete from AUSKOPF where AUSNR in (31, 32)");
      if (stored)
        Run(std::string("insert into AUSKOPF (") + kStoredColumns + ") values (" + StoredValues(32) + ")");
      h.EdAbtNr.SetText("");
    };
  };
  // Form 31, new and untouched, on screen; the number opened again and 32 typed into it.
  const auto typed_32 = [&] {
    qtfe::TypeAtKeyboard("31\r");
    h.EdAusnr.SetEnabled(true);
    h.EdAusnr.SetText("");
    EXPECT_TRUE(qtfe::MouseClick(h.EdAusnr));
    qtfe::TypeAtKeyboard("32");
  };
  // What the window shows once the row's steps are done, and the forms stored.
  std::string shown;
  const auto note_shown = [&] {
    shown = "Nr " + h.EdAusnr.Text() + " (" + (h.EdAusnr.Enabled() ? "offen" : "gesperrt") + "), Abteilung " +
            h.EdAbtNr.Text();
  };
  const auto holds = [&] {
    const auto name = [&](int number) {
      const auto found = Rows("select NAME from AUSKOPF where AUSNR = " + std::to_string(number));
      return found.empty() ? std::string("-") : found.at(0).at(0);
    };
    return shown + ", 31 " + name(31) + ", 32 " + name(32);
  };
  std::vector<kwtest::TKeyboardRow> rows = {
      {"Klick in die gesperrte Melde-Nummer einer neuen Meldung", prepare(false),
       [&] {
         qtfe::TypeAtKeyboard("31\r");
         EXPECT_TRUE(qtfe::MouseClick(h.EdAusnr));
         qtfe::TypeAtKeyboard("1");
         note_shown();
       },
       "EdAbtNr", 0, "Nr 31 (gesperrt), Abteilung 1, 31 -, 32 -"},
  };
  const std::pair<const char*, std::function<void()>> leaves[] = {
      {"Tab", [] { kwtest::Tab(); }},
      {"Return", [] { kwtest::Return(); }},
      {"Alt+S", [] { qtfe::PressAlt('s'); }},
      {"Klick auf Speichern", [&] { EXPECT_TRUE(qtfe::MouseClick(h.BtnSpeichern)); }},
  };
  for (const bool stored : {false, true})
    for (const auto& [way, leave] : leaves)
      rows.push_back({std::string("32 ") + (stored ? "gespeichert" : "neu") + " in der offenen Melde-Nummer, " + way,
                      prepare(stored),
                      [&, leave = leave] {
                        typed_32();
                        leave();
                        note_shown();
                      },
                      stored ? "BtnSpeichern" : "EdAbtNr", 0,
                      std::string("Nr 32 (gesperrt), Abteilung ") + (stored ? "1, 31 -, 32 Alt" : ", 31 -, 32 -")});
  kwtest::RunKeyboardTable(h, rows, holds, [] {
    qtfe::PressAlt('a');
    qtfe::PressAlt('e');
  });
}
#endif

}  // namespace kw::header_keys

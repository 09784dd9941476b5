// The show data window's keyboard paths under Qt with real key events: the show's two dates,
// refused and valid, in a show whose data are set, each left or saved from in each way a user
// has; then where the focus is, how many messages came and what the show's row holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/masterdata/show_test_suite.h"
#include "app/setup/show_data_window.h"

#ifdef KW_HAVE_QT
#include "app/setup/setup_keyboard_rows.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class ShowDataKeyboardQtTest : public kwtest::TShowSuite {
 protected:
  // The show's name and dates as stored.
  static std::string Stored() {
    return kwtest::JoinCells(Rows("select AUSSTELLUNG, ZEITRAUM from KONDA4").at(0));
  }
};

using kwtest::TExit;
using kwtest::TWay;

TEST_F(ShowDataKeyboardQtTest, TheDatesLeftOrSavedInEveryWay) {
  TFNR box;
  TFFn fn;
  TFKonda4 window(Executor());
  auto& w = window;
  const std::string known = "Kreisschau|01.11.2026-02.11.2026";
  const auto prepare = [] {
    Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau', ZEITRAUM = '01.11.2026-02.11.2026'");
  };
  struct TField {
    ui::TEdit& edit;
    ui::TEdit& previous;
    ui::TEdit& next;
    std::vector<std::pair<std::string, bool>> values;  // text, refused
  };
  const std::vector<TField> fields = {
      {w.EdTerminvon, w.EdVeranstalter, w.EdTerminbis, {{"32.13.2026", true}, {"031126", false}}},
      {w.EdTerminbis,
       w.EdTerminvon,
       w.EdAusstellungsort,
       {{"32.13.2026", true}, {"04.11.2026", false}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    ui::TEdit& elsewhere = &field.edit == &w.EdTerminbis ? w.EdAusstellungsort : w.EdTerminbis;
    for (const auto& [value, refused] : field.values) {
      for (const TWay how : kwtest::kWays) {
        if (how == TWay::kAltCancel || how == TWay::kAltEnd) continue;  // the window has neither
        kwtest::TKeyboardRow row;
        row.name = field.edit.Name() + " \"" + value + "\", " + kwtest::WayName(how);
        row.prepare = prepare;
        row.act = [&w, &edit = field.edit, &elsewhere, value = value, how] {
          qtfe::MouseClick(edit);
          edit.SetText("");
          qtfe::TypeAtKeyboard(value);
          kwtest::Leave(how, elsewhere, w.BtnOK);
        };
        const bool saves = how == TWay::kAltSave || how == TWay::kClickSave || how == TWay::kReturn;
        const bool from = &field.edit == &w.EdTerminvon;
        // Leaving a date field shows a date it cannot read and goes on; a save refuses it.
        row.holds = known;
        row.messages = refused ? 1 : 0;
        if (how == TWay::kTab) row.focus = field.next.Name();
        if (how == TWay::kShiftTab) row.focus = field.previous.Name();
        if (how == TWay::kClickElsewhere) row.focus = elsewhere.Name();
        if (saves) {
          row.focus = !refused                  ? "(zu)"
                      : how == TWay::kClickSave ? w.BtnOK.Name()
                                                : field.edit.Name();
          if (!refused)
            row.holds =
                from ? "Kreisschau|03.11.2026-02.11.2026" : "Kreisschau|01.11.2026-04.11.2026";
        }
        rows.push_back(row);
        if (how == TWay::kReturn) rows.push_back(kwtest::HeldReturn(row));
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, Stored, [&w] { w.Close(); });
}

// The organiser's IBAN, wrong and right, in a show whose data are set: a wrong one is warned
// about once, whichever way the field is left or the save asked, and stored as typed.
TEST_F(ShowDataKeyboardQtTest, TheIbanWarnedAboutOnceAndStoredInEveryWay) {
  TFNR box;
  TFFn fn;
  TFKonda4 window(Executor());
  auto& w = window;
  const auto stored = [] { return Value("select IBAN from KONDA4"); };
  const auto prepare = [] {
    Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau', ZEITRAUM = '01.11.2026-02.11.2026', IBAN = "
        "''");
  };
  const std::pair<std::string, bool> values[] = {{"DE00370400440532013000", true},
                                                 {"DE89370400440532013000", false}};
  std::vector<kwtest::TKeyboardRow> rows;
  for (const auto& [value, wrong] : values) {
    for (const TExit how : kwtest::kExits) {
      if (how == TExit::kShiftTab || how == TExit::kEscape) continue;  // as Tab; nothing
      kwtest::TKeyboardRow row;
      row.name = "EdIBAN \"" + value + "\", " + kwtest::ExitName(how);
      row.prepare = prepare;
      row.act = [&w, value = value, how] {
        qtfe::MouseClick(w.EdIBAN);
        qtfe::TypeAtKeyboard(value);
        kwtest::Leave(how, w, w.EdAusstellungsort, w.BtnOK);
      };
      const bool saves =
          how == TExit::kReturn || how == TExit::kAltSave || how == TExit::kClickSave;
      row.messages = wrong && how != TExit::kCloseBox ? 1 : 0;
      row.focus = saves || how == TExit::kCloseBox ? "(zu)"
                  : how == TExit::kTab             ? w.EdBIC.Name()
                                                   : w.EdAusstellungsort.Name();
      row.holds = saves ? value : "";
      rows.push_back(row);
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { w.Close(); });
}

// A new show: the default name and no dates. Each refusal gives one message, whichever way the
// field is left or the save asked; the title bar's close warns about the default name alone.
TEST_F(ShowDataKeyboardQtTest, ANewShowsNameAndDateGiveOneMessagePerRefusal) {
  TFNR box;
  TFFn fn;
  TFKonda4 window(Executor());
  auto& w = window;
  const std::string fresh = "Name der Ausstellung|";
  const auto prepare = [] {
    Run("update KONDA4 set AUSSTELLUNG = 'Name der Ausstellung', ZEITRAUM = ''");
  };
  struct TField {
    ui::TEdit& edit;
    ui::TEdit& next;
    std::vector<std::pair<std::string, bool>> values;  // text, refused where it is left
  };
  const std::vector<TField> fields = {
      {w.EdAusstellung,
       w.EdVeranstalter,
       {{"Name der Ausstellung", true}, {"a:b", true}, {"Kreisschau", false}}},
      {w.EdTerminvon, w.EdTerminbis, {{"", true}, {"031126", false}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    const bool name = &field.edit == &w.EdAusstellung;
    ui::TEdit& elsewhere = w.EdAusstellungsort;
    for (const auto& [value, refused] : field.values) {
      for (const TExit how : kwtest::kExits) {
        if (how == TExit::kShiftTab || how == TExit::kEscape) continue;
        kwtest::TKeyboardRow row;
        row.name = field.edit.Name() + " \"" + value + "\", " + kwtest::ExitName(how);
        row.prepare = prepare;
        row.act = [&w, &edit = field.edit, &elsewhere, value = value, how, name] {
          // The default name keeps the focus until it is changed.
          if (!name) qtfe::TypeAtKeyboard("Kreisschau");
          qtfe::MouseClick(edit);
          edit.SetText("");
          qtfe::TypeAtKeyboard(value);
          kwtest::Leave(how, w, elsewhere, w.BtnOK);
        };
        // Nothing is saved: the name or a date is missing.
        row.holds = fresh;
        row.messages = 1;
        switch (how) {
          case TExit::kTab:
          case TExit::kClickElsewhere:
            row.messages = refused ? 1 : 0;
            row.focus = refused              ? field.edit.Name()
                        : how == TExit::kTab ? field.next.Name()
                                             : elsewhere.Name();
            break;
          // A save from the name checks it first; then the first missing date is asked for.
          case TExit::kClickSave:
          case TExit::kReturn:
          case TExit::kAltSave:
            row.focus = refused && (name || how == TExit::kClickSave) ? field.edit.Name()
                        : !name && !value.empty()                     ? w.EdTerminbis.Name()
                                                                      : w.EdTerminvon.Name();
            break;
          // The close goes through: only the default name is warned about.
          case TExit::kCloseBox:
            row.focus = "(zu)";
            row.messages = name && value == "Name der Ausstellung" ? 1 : 0;
            break;
          case TExit::kShiftTab:
          case TExit::kEscape:
            break;  // not walked here
        }
        rows.push_back(row);
      }
    }
  }
  // Closed by the title bar, the window warns of the default name there and then.
  kwtest::RunKeyboardTable(window, rows, Stored, [&w] { kwtest::CloseBox(w); });
}
#endif

}  // namespace
}  // namespace kw

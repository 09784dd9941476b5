// The prize table window's keyboard paths under Qt with real key events: a kind's name and the
// values of the first, a middle and the last kind, empty, refused (letters, beyond the largest
// amount) and valid, in an empty table and in one that holds kinds, each left or saved from in
// each way a user has; then where the focus is, how many messages came and what the table holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/masterdata/show_test_suite.h"
#include "app/setup/prize_table_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class PrizeTableKeyboardQtTest : public kwtest::TShowSuite {};

using kwtest::TWay;

TEST_F(PrizeTableKeyboardQtTest, NamesAndValuesLeftOrSavedInEveryWay) {
  TFNR box;
  TFFn fn;
  TFKonda2 window(Executor());
  auto& w = window;
  // The kinds' fields in tab order: name and value of each line, the fixed names of E and Z
  // passed by.
  std::vector<ui::TEdit*> order;
  for (int i = 0; i < 20; ++i) {
    if (i >= 2) order.push_back(w.EdBez[i].get());
    order.push_back(w.EdWert[i].get());
  }
  const auto index_of = [&](const ui::TEdit& edit) {
    for (std::size_t i = 0; i < order.size(); ++i)
      if (order[i] == &edit) return static_cast<int>(i);
    return -1;
  };
  // Before the first kind's value lies "Ende", after the last the first control of the numbering.
  const auto name_at = [&](int i) -> std::string {
    if (i < 0) return w.BtnEnde.Name();
    return i < static_cast<int>(order.size()) ? order.at(i)->Name() : w.CBnurSachpreise.Name();
  };
  const auto stored = [] {
    return kwtest::JoinCells(Rows("select BEZ3, WERT1, WERT3, WERT20 from KONDA2").at(0));
  };
  // A table without kinds beyond E and Z, and one that holds a third kind.
  const std::string blank = "|0|0|0";
  const std::string known = "SE|4|5|6";
  const auto prepare_for = [](bool holds) {
    return [holds] {
      Run(holds ? "update KONDA2 set BEZ3 = 'SE', WERT1 = 4, WERT3 = 5, WERT20 = 6"
                : "update KONDA2 set BEZ3 = '', WERT1 = 0, WERT3 = 0, WERT20 = 0");
    };
  };
  enum class TValue { kEmpty, kLetters, kTooLarge, kValid };
  struct TField {
    ui::TEdit& edit;
    int column;  // of the stored line
    std::vector<std::pair<std::string, TValue>> values;
  };
  const std::vector<TField> fields = {
      {*w.EdBez[2], 0, {{"", TValue::kEmpty}, {"SV", TValue::kValid}}},
      {*w.EdWert[0],
       1,
       {{"", TValue::kEmpty},
        {"x", TValue::kLetters},
        {"2000000000", TValue::kTooLarge},
        {"2,5", TValue::kValid}}},
      // A grouped "1.250" is no amount to the field's check, nor to the save.
      {*w.EdWert[2],
       2,
       {{"", TValue::kEmpty}, {"x", TValue::kLetters}, {"1.250", TValue::kLetters}, {"2,5", TValue::kValid}}},
      {*w.EdWert[19], 3, {{"", TValue::kEmpty}, {"x", TValue::kLetters}, {"2,5", TValue::kValid}}},
  };
  const auto split = [](const std::string& line) {
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
      cells.push_back(line.substr(from, bar - from));
    cells.push_back(line.substr(from));
    return cells;
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool holds : {false, true}) {
    const std::string before = holds ? known : blank;
    for (const TField& field : fields) {
      const int at = index_of(field.edit);
      ui::TEdit& elsewhere = at == index_of(*w.EdWert[0]) ? *w.EdBez[2] : *w.EdWert[0];
      for (const auto& [value, kind] : field.values) {
        for (const TWay how : kwtest::kWays) {
          kwtest::TKeyboardRow row;
          row.name = std::string(holds ? "filled, " : "blank, ") + field.edit.Name() + " \"" +
                     value + "\", " + kwtest::WayName(how);
          row.prepare = prepare_for(holds);
          row.act = [&w, &edit = field.edit, &elsewhere, value = value, how] {
            qtfe::MouseClick(edit);
            edit.SetText("");
            qtfe::TypeAtKeyboard(value);
            kwtest::Leave(how, elsewhere, w.BtnSpeichern);
          };
          // What a save stores: the typed value in its column, an empty value as nothing.
          std::vector<std::string> after = split(before);
          after[field.column] = kind == TValue::kValid ? (field.column == 0 ? value : "2,5")
                                : field.column == 0    ? ""
                                                       : "0";
          const bool letters = kind == TValue::kLetters;
          const bool too_large = kind == TValue::kTooLarge;
          row.holds = before;
          row.messages = 0;
          switch (how) {
            // Letters are refused where the field is left, with one message: it shows 0,00 and
            // keeps the focus, and nothing is stored.
            case TWay::kTab:
              row.focus = letters ? field.edit.Name() : name_at(at + 1);
              row.messages = letters ? 1 : 0;
              break;
            case TWay::kShiftTab:
              row.focus = letters ? field.edit.Name() : name_at(at - 1);
              row.messages = letters ? 1 : 0;
              break;
            case TWay::kClickElsewhere:
              row.focus = letters ? field.edit.Name() : elsewhere.Name();
              row.messages = letters ? 1 : 0;
              break;
            case TWay::kReturn:
              row.focus = field.edit.Name();
              break;
            // A save stays in the field it was asked from at the keyboard; a value the field or
            // the save refuses gives one message and stores nothing.
            case TWay::kAltSave:
            case TWay::kClickSave:
              row.focus = how == TWay::kAltSave || letters || too_large ? field.edit.Name()
                                                                        : w.BtnSpeichern.Name();
              if (letters || too_large)
                row.messages = 1;
              else
                row.holds = kwtest::JoinCells(after);
              break;
            case TWay::kAltCancel:
              row.focus = field.edit.Name();
              break;
            case TWay::kAltEnd:
              row.focus = "(zu)";
              break;
          }
          rows.push_back(row);
        }
      }
    }
  }
  // Return held on each button that saves or starts work: it acts once, and the message it ends
  // with, or the question "Preis-Nr. auf 0" asks first (closed unanswered), comes once.
  const auto held_on = [&w](ui::TButton& button) {
    return [&w, &button] {
      qtfe::MouseClick(*w.EdWert[0]);
      w.EdWert[0]->SetText("");
      qtfe::TypeAtKeyboard("2,5");
      qtfe::FocusControl(button);
      kwtest::Return();
    };
  };
  rows.push_back(kwtest::HeldReturn({"blank, EdWert1 \"2,5\", Return auf Speichern", prepare_for(false),
                                     held_on(w.BtnSpeichern), w.BtnSpeichern.Name(), 0, "|2,5|0|0"}));
  rows.push_back(kwtest::HeldReturn({"blank, EdWert1 \"2,5\", Return auf Nummerierung", prepare_for(false),
                                     held_on(w.BtnAUSNum), w.BtnAUSNum.Name(), 1, blank}));
  rows.push_back(kwtest::HeldReturn({"blank, EdWert1 \"2,5\", Return auf Preis-Nr. auf 0", prepare_for(false),
                                     held_on(w.BtnAbwNull), w.BtnAbwNull.Name(), 1, blank}));
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw

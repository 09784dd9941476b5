// What the set-up windows' keyboard tables share: a field with the values typed into it, and what
// leaving it or saving from it comes to in a window whose default button is "Speichern" and
// whose "Ende" leaves without a save.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/qt_keyboard_table_support.h"
#include "platform/ui/std_controls.h"

namespace kwtest {

// The ways a field is left or saved from in a window that saves with "Speichern + Beenden"
// (Alt+S) and has no cancel: the title bar's close among them; Escape does nothing there.
enum class TExit {
  kTab,
  kShiftTab,
  kReturn,
  kClickElsewhere,
  kAltSave,
  kClickSave,
  kCloseBox,
  kEscape
};
inline constexpr TExit kExits[] = {
    TExit::kTab,     TExit::kShiftTab,  TExit::kReturn,   TExit::kClickElsewhere,
    TExit::kAltSave, TExit::kClickSave, TExit::kCloseBox, TExit::kEscape};
inline std::string ExitName(TExit how) {
  const char* const names[] = {"Tab",   "Shift+Tab",       "Return",    "Klick woanders",
                               "Alt+S", "Klick Speichern", "Schließen", "Escape"};
  return names[static_cast<int>(how)];
}
// Does it at the keyboard or with the mouse: `elsewhere` is the control a click away goes to.
inline void Leave(TExit how, ui::TForm& window, ui::TControl& elsewhere, ui::TControl& save) {
  switch (how) {
    case TExit::kTab:
      Tab();
      break;
    case TExit::kShiftTab:
      ShiftTab();
      break;
    case TExit::kReturn:
      Return();
      break;
    case TExit::kClickElsewhere:
      qtfe::MouseClick(elsewhere);
      break;
    case TExit::kAltSave:
      qtfe::PressAlt('s');
      break;
    case TExit::kClickSave:
      qtfe::MouseClick(save);
      break;
    case TExit::kCloseBox:
      CloseBox(window);
      break;
    case TExit::kEscape:
      Escape();
      break;
  }
}

// Where a value is refused: where its field is left, by the save, by the save as a donation that
// gives nothing (no value, no short name, no use picked for it), or nowhere.
enum class TKind { kLeftRefused, kSaveRefused, kNothingGiven, kValid };
struct TValue {
  std::string typed;
  TKind kind;
  std::string saved = {};  // the cell a save stores
};
struct TField {
  ui::TEdit& edit;
  int column;  // of the stored cells
  ui::TControl& previous;
  ui::TControl& next;
  std::vector<TValue> values;
};

// The values of the two donation windows' fields: the short name, whose leaving brings its
// value from the prize table (0 for an empty one, 5 for "SE" in the tables' prize table), and
// the pieces, which the save refuses below 0.
inline std::vector<TValue> ShortNameValues() {
  return {{"", TKind::kValid, ""}, {"SE", TKind::kValid, "SE"}};
}
inline std::vector<TValue> PiecesValues() {
  return {{"x", TKind::kLeftRefused}, {"-1", TKind::kSaveRefused}, {"4", TKind::kValid, "4"}};
}

// Stored lines as one text: "|" between cells, "/" between lines.
template <class TLines>
std::string JoinLines(const TLines& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "/") + JoinCells(line);
  return text;
}

// The window's side of a row: its "Speichern", where a save puts the focus and where the save's
// own refusal does (nullptr: where it was, the field at the keyboard, the button after a click),
// how many messages a field's refusal on leaving gives, and whether "Ende" closes it.
struct TSaveWindow {
  ui::TButton& save;
  const ui::TControl* after_save = nullptr;
  const ui::TControl* after_refusal = nullptr;
  int left_messages = 0;
  bool ende_closes = true;
  // Where the save's refusal of a donation that gives nothing puts the focus.
  const ui::TControl* after_nothing = nullptr;
};

// Sets the outcome of `row`: typing `value` into `field` and leaving it `how` (a click goes to
// `elsewhere`), the window holding `before` and a save storing `after`. The focus goes on unless
// the field refuses where it is left; a save from the field runs the field's check first, so
// that whatever the field or the save refuses gives one message and stores nothing, and a click
// that the field's refusal keeps from the button is no save; "Ende" leaves without a save.
inline void SetOutcome(TKeyboardRow& row, const TSaveWindow& window, const TField& field,
                       const TValue& value, TWay how, const ui::TControl& elsewhere,
                       const std::string& before, const std::string& after) {
  const bool left_refused = value.kind == TKind::kLeftRefused;
  const auto where = [&](const ui::TControl* after_save) {
    if (after_save) return after_save->Name();
    return how == TWay::kClickSave ? window.save.Name() : field.edit.Name();
  };
  row.holds = before;
  row.messages = 0;
  switch (how) {
    case TWay::kTab:
    case TWay::kShiftTab:
    case TWay::kClickElsewhere:
      row.messages = left_refused ? window.left_messages : 0;
      row.focus = left_refused             ? field.edit.Name()
                  : how == TWay::kTab      ? field.next.Name()
                  : how == TWay::kShiftTab ? field.previous.Name()
                                           : elsewhere.Name();
      break;
    case TWay::kReturn:
    case TWay::kAltSave:
    case TWay::kClickSave:
      if (how == TWay::kClickSave && left_refused) {
        row.messages = window.left_messages;
        row.focus = field.edit.Name();
        break;
      }
      row.messages = value.kind == TKind::kValid ? 0 : 1;
      // A value its field refuses, saved at the keyboard, keeps the focus in the field.
      row.focus = value.kind == TKind::kValid          ? where(window.after_save)
                  : value.kind == TKind::kSaveRefused  ? where(window.after_refusal)
                  : value.kind == TKind::kNothingGiven ? where(window.after_nothing)
                                                       : field.edit.Name();
      if (value.kind == TKind::kValid) row.holds = after;
      break;
    case TWay::kAltEnd:
    case TWay::kAltCancel:
      row.focus = window.ende_closes ? "(zu)" : field.edit.Name();
      break;
  }
}

}  // namespace kwtest

// The rules of the show set-up that need no data: the amount check of the fee fields, the
// show-name check, the department check, the donation use keys, the prize-table lookup by short
// name, the prize-number ranges and the kind of a special show. The windows call them and show
// what they answer; tests run them as tables.
#pragma once

#include "app/core/field_routines.h"
#include "app/core/show_settings.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kw {

// --- Fees and control data -------------------------------------------------------------------

// The amount check of a fee field: the typed value (decimal comma) held in single precision,
// refused above 99, below the amount columns' range (AmountProblem) or when unreadable; otherwise
// rounded to the cent (a half to the even cent) and shown in its shortest form. An empty text
// reads as "0". Nothing when refused.
std::optional<std::string> VK2NK2(const std::string& text);
// The buyer number: empty reads as "0"; a whole number from 0 to 9999. Nothing when refused.
std::optional<std::string> BuyerNumberCheck(const std::string& text);
// An amount field's text as a number, thousands dots ignored (1.250,00); empty reads as 0.
// Raises the platform's conversion error for a text that is no number, and one in German for an
// amount too large for the amount columns (AmountProblem).
double AmountOfField(const std::string& text);
// A stored number (German or plain notation) as a double; empty reads as 0.
double NumberOf(const std::string& text);
// A number as an SQL parameter text (the dialect casts text to a number with a decimal point).
std::string SqlNumber(double value);

// --- General show data (kDefaultShowName: app/core/show_settings.h) ---------------------------

// The answer of the show-name check: usable, or the lines that say why not.
struct TNameCheck {
  bool ok = true;
  std::vector<std::string> lines;
};
// The name check of the general show data: the default or empty name, a trailing blank, the
// nine characters no folder name may hold, and then everything else the archive refuses for
// its folder ("." and "..", a leading blank or dot, a trailing dot, control characters, device
// names), each with its reason.
TNameCheck CheckShowName(const std::string& name);

// --- Departments -----------------------------------------------------------------------------

struct TDepartment {
  std::string number;  // "0" to "9"; "0" = the line is not in use
  std::string name;
};
inline constexpr const char* kDepartmentDigitsOnly = "nur Eingabe 0 bis 9 erlaubt";
bool IsDepartmentNumber(const std::string& text);
// The save check of the nine lines: the first fault's message, nothing when all pass.
std::optional<std::string> CheckDepartments(const std::array<TDepartment, 9>& lines);

// --- Donations -------------------------------------------------------------------------------

inline constexpr const char* kAnyUse = "000000000";

// A button of the use picker that ends the choice with a fixed key and text.
struct TUseButton {
  const char* control;  // the button's name in the picker
  const char* caption;
  const char* key;
  const char* text;
};
// The group buttons, "zur freien Verfügung" and "wird manuell erfasst", in the picker's order.
const std::vector<TUseButton>& UseButtons();
// New breeds get no donations: "007", "015", "025", "035", "045" and "070" to "080".
bool IsNewBreedGroup(const std::string& group);

// The use key split as ABWGRUPPE, ABWRASSE, ABWFARBE; a part that is empty becomes "000".
struct TUseKey {
  std::string group = "000";
  std::string breed = "000";
  std::string colour = "000";
  std::string Joined() const { return group + breed + colour; }
};
TUseKey SplitUseKey(const std::string& key);

// The twenty prize kinds of the prize table.
struct TPrizeTable {
  std::array<std::string, 20> names;
  std::array<double, 20> values{};
};
// The value the short name takes from the prize table: the last line with the same name wins;
// nothing when no line has it.
std::optional<double> PrizeValueFor(const TPrizeTable& table, const std::string& short_name);

// The prize numbers a donation of `pieces` gets from `next` on, and the next number after it.
struct TPrizeRange {
  int from = 0;
  int to = 0;
  int next = 0;
};
TPrizeRange NumberDonation(int next, int pieces);

// The kind of a special show as the two boxes set it; with neither ticked the stored kind stays.
std::string SpecialShowKind(bool main_show, bool special_show, const std::string& stored);

}  // namespace kw

// The rules of the breed standard's windows, kept apart from the windows so that they can be
// tested on their own: the checks of the three-digit keys, the next colour key of a breed, the
// "Zwerg-" shorthand of breed names, and the numbering of a breed's colours in a new order.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kw {

// The key that stands for "none" (and for "any").
inline constexpr const char* kNoKey = "000";

// A key as the windows write it: three digits with leading zeros ("%3.3d").
std::string ThreeDigitKey(int value);

enum class TKeyCheck { kOk, kNotNumber, kTooShort };
// A key field's text on leaving it: digits only (else kNotNumber), and three of them (else
// kTooShort, also for more than three digits, which the 3-character fields never hold).
TKeyCheck CheckKey(const std::string& text);
// Whether `text` is a three-digit key.
bool IsThreeDigitKey(const std::string& text);

// The colour key proposed for a breed's next colour, given the keys its colours have now.
struct TColourKeyProposal {
  // The key to propose; empty when none can be proposed (every key up to 999 is behind the
  // highest one and 999 itself is taken).
  std::string key;
  // The proposal reached the end of the three digits: the user is told in red that a colour
  // key has only three digits.
  bool capped = false;
};
// "010" for a breed without colours, otherwise the highest key plus 10; a sum of 1000 or more
// proposes "999" unless that is taken already (a proposal never names an existing colour).
TColourKeyProposal NextColourKey(const std::vector<std::string>& existing_keys);

// A breed name that is just "Z" is the start of a dwarf breed's name: "Zwerg-".
std::string ExpandDwarfPrefix(const std::string& name);

// One row of a breed's colours in the order the user gives them.
struct TColourRow {
  std::string name;
  std::string key;
  // The key the colour was stored under when the rows were loaded (empty for a new row), so that
  // what belongs to the colour (its remark) moves with it.
  std::string stored_key;
};

// The step of the colour numbering, from the step field: 1 to 10, nothing otherwise.
std::optional<int> ColourStep(const std::string& text);

// Numbers the rows that have a name, top to bottom, with `step`, 2 x `step`, ... ("%3.3d");
// rows without a name keep no key.
void NumberColours(std::vector<TColourRow>& rows, int step);

// The first fault of the rows before they are stored: a name longer than 40 characters, or a
// named row whose key is not three digits (rows count from 1). Empty when the rows are fine.
std::string CheckColourRows(const std::vector<TColourRow>& rows, bool& too_long);

// The longest name of a colour or breed (characters).
inline constexpr std::size_t kNameLength = 40;

}  // namespace kw

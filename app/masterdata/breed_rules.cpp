/*
 * Checks and produces the three-digit keys of breeds and colours with plain functions that keep no
 * state. A list of colours is numbered by NumberColours first and then judged by CheckColourRows,
 * which also catches keys that outgrew three digits.
 */
#include "app/masterdata/breed_rules.h"

#include <algorithm>

#include "platform/rtl/convert.h"
#include "platform/rtl/format.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

constexpr int kColourKeyStep = 10;
constexpr int kHighestKey = 999;

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The width is a minimum: 7 gives "007", but 1000 keeps its four digits, and CheckColourRows
// relies on that.
std::string ThreeDigitKey(int value) { return rtl::Format("%3.3d", {value}); }

TKeyCheck CheckKey(const std::string& text) {
  if (!AllDigits(text)) return TKeyCheck::kNotNumber;
  return text.size() == 3 ? TKeyCheck::kOk : TKeyCheck::kTooShort;
}

bool IsThreeDigitKey(const std::string& text) { return CheckKey(text) == TKeyCheck::kOk; }

TColourKeyProposal NextColourKey(const std::vector<std::string>& existing_keys) {
  int highest = 0;
  bool taken_999 = false;
  for (const std::string& key : existing_keys) {
    int value = 0;
    // A key that is no number is skipped and does not affect the proposal.
    if (!rtl::TryStrToInt(key, value)) continue;
    highest = std::max(highest, value);
    taken_999 = taken_999 || value == kHighestKey;
  }
  const int next = highest + kColourKeyStep;
  // 985 gives 995, while 990 would give 1000 and is capped to 999.
  if (next <= kHighestKey) return {ThreeDigitKey(next), false};
  return {taken_999 ? std::string() : ThreeDigitKey(kHighestKey), true};
}

std::string ExpandDwarfPrefix(const std::string& name) { return name == "Z" ? "Zwerg-" : name; }

std::optional<int> ColourStep(const std::string& text) {
  int value = 0;
  if (!rtl::TryStrToInt(rtl::Trim(text), value) || value < 1 || value > 10) return std::nullopt;
  return value;
}

void NumberColours(std::vector<TColourRow>& rows, int step) {
  int next = step;
  for (TColourRow& row : rows) {
    // A nameless row uses up no number: with step 10, a named, a nameless and a named row get
    // "010", "" and "020".
    if (row.name.empty()) {
      row.key.clear();
      continue;
    }
    row.key = ThreeDigitKey(next);
    next += step;
  }
}

std::string CheckColourRows(const std::vector<TColourRow>& rows, bool& too_long) {
  too_long = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string row = std::to_string(i + 1);
    // Counts characters, not bytes, so an umlaut counts once.
    if (rtl::Utf8Length(rows[i].name) > kNameLength) {
      too_long = true;
      return "Farbbezeichnung in Zeile " + row + " ist zu lang";
    }
    // More colours than three digits can number give four-digit keys: refused like short ones.
    if (!rows[i].name.empty() && !IsThreeDigitKey(rows[i].key)) return "Farbschlüssel ist nicht 3-stellig in Zeile " + row;
  }
  return {};
}

}  // namespace kw

/*
 * Translates between the signs in the animal grid and the position codes, and checks the grid
 * before it is saved. CheckPositionGrid walks the rows in order and settles sale price, fee and
 * signs of each, rewriting the cells as it goes; the first problem ends the walk with a refusal
 * that names row and column. CodeOfSigns reads a code from the four sign columns, SignColumn and
 * SignOf go the other way. The checked positions are what TPositionStore::Finish saves.
 */
#include "app/entries/position_rules.h"

#include "app/core/field_routines.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/float_format.h"

namespace kw {

bool IsPositionCode(const std::string& code) {
  static const char* const kCodes[] = {"1", "2", "3", "4", "V", "Z", "S", "P", "L", "A", "E"};
  for (const char* c : kCodes)
    if (code == c) return true;
  return false;
}

std::string PositionDepartment(const std::string& code, const std::string& form_department,
                               const std::array<std::string, 9>& departments) {
  if (code == "V") return departments[1];
  if (code == "Z") return departments[2];
  if (code == "S" || code == "P" || code == "L" || code == "A") return departments[3];
  if (code == "E") return departments[5];
  // The codes "1" to "4" end here, and so does any unknown code.
  return form_department;
}

std::string CodeText(const std::string& code) {
  static const std::pair<const char*, const char*> kTexts[] = {
      {"1", "1,0 jung"}, {"2", "1,0 alt"}, {"3", "0,1 jung"}, {"4", "0,1 alt"},
      {"V", "Voliere"},  {"Z", "Paar"},    {"S", "Stamm ZB"}, {"P", "Stamm PR"},
      {"L", "Stamm RL"}, {"A", "Stamm"},   {"E", "Eier"}};
  for (const auto& [c, text] : kTexts)
    if (code == c) return text;
  return {};
}

// `first` is the first free row: with 298 rows and first = 290, rows 290 to 298 are left, so the
// text says 9.
std::string FormFullText(int first) {
  return "Der Bogen hat nur " + std::to_string(kPositionGridRows) + " Zeilen: es können noch " +
         std::to_string(kPositionGridRows - first + 1) + " Positionen übernommen werden";
}

int SignColumn(const std::string& code) {
  if (code == "2") return kSign2;
  if (code == "3") return kSign3;
  if (code == "4") return kSign4;
  // Code "1" and the letter codes share the first sign column; SignOf tells them apart by "X" or
  // the letter.
  return kSign1;
}

std::string SignOf(const std::string& code) {
  return code == "1" || code == "2" || code == "3" || code == "4" ? "X" : code;
}

namespace {

std::string Upper(std::string s, const std::string& letters) {
  for (char& c : s)
    if (letters.find(c) != std::string::npos) c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The code that the signs of columns 3 to 6 give, put together as the grid holds them.
std::optional<std::string> CodeOfSigns(const TPositionCells& cells) {
  // Joining the cells makes two signs in one row fail by themselves: "X" and "X" give "XX", which
  // matches nothing, and so do four empty cells.
  const std::string joined = cells[kSign1] + cells[kSign2] + cells[kSign3] + cells[kSign4];
  static const std::pair<const char*, const char*> kAllowed[] = {
      {"V", "V"}, {"Z", "Z"}, {"S", "S"}, {"P", "P"}, {"L", "L"}, {"A", "A"}, {"E", "E"}};
  for (const auto& [signs, code] : kAllowed)
    if (joined == signs) return std::string(code);
  // One "X": the column it stands in gives the sex and age class.
  if (joined == "X" || joined == " X" || joined == "  X" || joined == "   X") {
    // The column counts, not the place in the joined text: an "X" in kSign4 after three empty
    // cells joins to "X" and gives 6 - 3 + 1 = 4.
    for (int col = kSign1; col <= kSign4; ++col)
      if (cells[col].find('X') != std::string::npos) return std::to_string(col - kSign1 + 1);
  }
  return std::nullopt;
}

}  // namespace

// A refused row may already be partly rewritten, because its price is normalised before fee and
// signs are looked at. The positions collected before a refusal stay in the result, so a caller
// must look at `refusal` first.
TGridCheck CheckPositionGrid(std::vector<TPositionCells>& rows) {
  TGridCheck check;
  // The first row with an empty "Pos" ends the list, even if filled rows follow.
  for (std::size_t i = 0; i < rows.size() && !rows[i][kPos].empty(); ++i) {
    TPositionCells& cells = rows[i];
    const int r = static_cast<int>(i) + 1;
    if (cells[kVkPreis].empty()) cells[kVkPreis] = "0";
    int vk = 0;
    if (!rtl::TryStrToInt(cells[kVkPreis], vk)) {
      check.refusal = TGridRefusal{r, kVkPreis,
                                   "Verkaufs-Preis in Zeile " + std::to_string(r) +
                                       " ist verkehrt, Kommastellen sind nicht erlaubt",
                                   true};
      return check;
    }
    if (vk < 0) {
      // 0 means "not for sale"; below it no price can be meant.
      check.refusal = TGridRefusal{r, kVkPreis,
                                   "Verkaufs-Preis in Zeile " + std::to_string(r) + " darf nicht kleiner als 0 sein",
                                   true};
      return check;
    }
    cells[kVkPreis] = std::to_string(vk);
    // Stays unset for an empty cell, which keeps "no fee typed" apart from a typed 0.
    std::optional<float> typed;
    if (!cells[kStandgeld].empty()) {
      double fee = 0;
      if (!rtl::TryStrToFloat(cells[kStandgeld], fee)) {
        check.refusal = TGridRefusal{r, kStandgeld,
                                     "Standgeld in Zeile " + std::to_string(r) + " verkehrt", true};
        return check;
      }
      // The amount is checked while it is still a double; a value such as 1e308 does not fit into
      // the float below.
      if (std::string problem = AmountProblem("Standgeld in Zeile " + std::to_string(r), fee); !problem.empty()) {
        check.refusal = TGridRefusal{r, kStandgeld, problem, true};
        return check;
      }
      cells[kStandgeld] = rtl::FloatToStrF(fee, rtl::ffFixed, 15, 2);
      typed = static_cast<float>(fee);
    }
    // Must come before delete_flag is read, so that a small "l" flags the row as well.
    if (cells[kLkz] == "l") cells[kLkz] = "L";
    cells[kSign1] = Upper(cells[kSign1], "vzsplaex");
    for (int col = kSign2; col <= kSign4; ++col) cells[col] = Upper(cells[col], "x");
    const bool delete_flag = cells[kLkz] == "L";
    const auto code = CodeOfSigns(cells);
    // A row flagged for deletion may lack a valid sign, but its price and fee have been checked
    // all the same. Its code is then empty, and Finish keeps the stored code if it refuses the
    // deletion.
    if (!code && !delete_flag) {
      check.refusal = TGridRefusal{
          r, kSign1, "Geschlecht in Zeile " + std::to_string(r) + "ist falsch oder nicht eindeutig",
          false};
      return check;
    }
    // Saving goes by the number in "Pos", while the refusals above name the grid row r.
    int pos = r;
    rtl::TryStrToInt(cells[kPos], pos);
    check.positions.push_back({pos, delete_flag, code.value_or(""), vk, typed});
  }
  return check;
}

}  // namespace kw
